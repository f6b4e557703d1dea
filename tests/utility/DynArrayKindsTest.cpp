// Item kinds of wrapped arrays: the kinds guessed from the element type, forced
// kinds (dates, Windows-1252 and raw-byte texts, wide strings), their JSON and
// binary forms, and the options of the JSON writer and reader.

#include "utility/DynArray.h"
#include "utility/JsonSerializers.h"
#include "utility/QulException.h"
#include "utility/TypedJson.h"

#include "UtilityTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace qul;
using utiltest::Hex;

namespace {

// Its leading int32_t comes before the text, so the plain guess keys it by that number.
struct TKindPoint {
    int32_t X = 0;
    std::string Name;
};
const TRecordType& QulRecordType(const TKindPoint*)
{
    static const TRecordType& type =
        TRecordType::Make<TKindPoint>("TKindPoint", "X:integer Name:RawUTF8", &TKindPoint::X, &TKindPoint::Name);
    return type;
}

// A record led by a text, so both the guessed kind and a forced djRawUTF8 key it by Name.
struct TKindNamed {
    std::string Name;
    double Weight = 0;
};
const TRecordType& QulRecordType(const TKindNamed*)
{
    static const TRecordType& type = TRecordType::Make<TKindNamed>("TKindNamed", "Name:RawUTF8 Weight:double",
                                                                   &TKindNamed::Name, &TKindNamed::Weight);
    return type;
}

// Two int32_t fields make eight plain bytes, which the guess maps to djInt64.
struct TKindPair {
    int32_t A = 0;
    int32_t B = 0;
};
const TRecordType& QulRecordType(const TKindPair*)
{
    static const TRecordType& type =
        TRecordType::Make<TKindPair>("TKindPair", "A,B:integer", &TKindPair::A, &TKindPair::B);
    return type;
}

// The 32-bit layout puts B at offset 1, C++ at offset 2: no leading kind.
struct TKindPacked {
    uint8_t A = 0;
    uint16_t B = 0;
    std::string N;
};
const TRecordType& QulRecordType(const TKindPacked*)
{
    static const TRecordType& type = TRecordType::Make<TKindPacked>(
        "TKindPacked", "A:byte B:word N:RawUTF8", &TKindPacked::A, &TKindPacked::B, &TKindPacked::N);
    return type;
}

enum class TKindTone : uint8_t { ktLow, ktMid, ktHigh };
// Names of the enum values in order, written when the JSON writer is asked for names instead of
// ordinals.
const TEnumTypeInfo KindToneType{"TKindTone", {"ktLow", "ktMid", "ktHigh"}};

struct TKindToned {
    TKindTone Tone = TKindTone::ktLow;
    int32_t N = 0;
};
const TRecordType& QulRecordType(const TKindToned*)
{
    // The lambda runs once, when the static is first initialized: it registers the enum type
    // first, then makes the record whose text names TKindTone and registers that record for JSON.
    static const TRecordType& type = [] () -> const TRecordType& {
        RegisterCustomJSONSerializerFromTextSimpleType(KindToneType);
        const TRecordType& t = TRecordType::Make<TKindToned>("TKindToned", "Tone:TKindTone N:integer",
                                                             &TKindToned::Tone, &TKindToned::N);
        RegisterCustomJSONSerializerFromText(t);
        return t;
    }();
    return type;
}

template <typename T>
TDynArrayKind Guessed(bool exactType = false)
{
    std::vector<T> v;
    // An empty vector is enough, since only the guessed kind is read; with exactType the record
    // types that the plain guess maps to a leading field give djNone.
    return TDynArray<T>(v).GuessKnownType(exactType);
}

// Writes the items with the kind, reads that JSON back, and the binary form too.
template <typename T>
void ExpectKindForms(TDynArrayKind kind, std::vector<T> items, const std::string& json)
{
    const std::string what(DynArrayKindName(kind));
    // items is taken by value, so the wrapper works on the test's own copy.
    TDynArray<T> a(items, kind);
    EXPECT_EQ(a.SaveToJSON(), json) << what;
    std::vector<T> back;
    TDynArray<T> b(back, kind);
    ASSERT_TRUE(b.LoadFromJSON(json)) << what;
    // Passing true compares the items themselves rather than through any custom comparison.
    EXPECT_TRUE(b.Equals(a, true)) << what;
    // Clearing back first makes the binary check independent of what the JSON load left there.
    back.clear();
    ASSERT_TRUE(b.LoadFromBinary(a.SaveTo())) << what;
    EXPECT_TRUE(b.Equals(a, true)) << what;
}

template <size_t N, typename H>
H CountingBytes()
{
    // Each byte holds its own index, so the written text shows the byte order: byte N-1 comes
    // first and byte 0 last.
    H h{};
    for (size_t i = 0; i < N; ++i)
        h.b[i] = uint8_t(i);
    return h;
}

} // namespace

// A hash item of another length than its digits need reads as zeros.
TEST(DynArrayKinds, HashTextsOfTheWrongLengthAreZeros)
{
    const std::string digits64 = "1f1e1d1c1b1a191817161514131211100f0e0d0c0b0a09080706050403020100";
    const std::pair<std::string, bool> cases[] = {
        {digits64, true}, {digits64.substr(1), false}, {digits64 + "0", false}, {"", false}};
    // Every load succeeds; only the exact 64 digits give the counting bytes, while 63, 65 or no
    // digits give a hash of zeros.
    for (const auto& [text, whole] : cases) {
        std::vector<THash256> hashes;
        ASSERT_TRUE(TDynArray<THash256>(hashes, djHash256).LoadFromJSON("[\"" + text + "\"]")) << text;
        ASSERT_EQ(hashes.size(), 1u);
        const THash256 expected = whole ? CountingBytes<32, THash256>() : THash256{};
        EXPECT_EQ(std::memcmp(hashes[0].b, expected.b, 32), 0) << text;
    }
}

TEST(DynArrayKinds, GuessedFromTheElementType)
{
    struct Case {
        const char* type;
        TDynArrayKind guessed, exact;
    };
    // Kinds are compared by their names so that a failure prints readable text; long double and
    // the nested vector have no kind and expect djNone.
    const Case cases[] = {
        {"bool", Guessed<bool>(), djBoolean},
        {"uint16_t", Guessed<uint16_t>(), djWord},
        {"int32_t", Guessed<int32_t>(), djInteger},
        {"uint32_t", Guessed<uint32_t>(), djCardinal},
        {"uint64_t", Guessed<uint64_t>(), djQWord},
        {"double", Guessed<double>(), djDouble},
        {"Currency", Guessed<Currency>(), djCurrency},
        {"TGUID", Guessed<TGUID>(), djHash128},
        {"THash256", Guessed<THash256>(), djHash256},
        {"THash512", Guessed<THash512>(), djHash512},
        {"long double", Guessed<long double>(), djNone},
        {"std::string", Guessed<std::string>(), djRawUTF8},
        {"std::u16string", Guessed<std::u16string>(), djString},
        {"TVariant", Guessed<TVariant>(), djVariant},
        {"nested", Guessed<std::vector<int32_t>>(), djNone},
        // Records: the plain bytes before the first text, or the leading text.
        {"TKindPoint", Guessed<TKindPoint>(), djInteger},
        {"TKindPoint exact", Guessed<TKindPoint>(true), djNone},
        {"TKindNamed", Guessed<TKindNamed>(), djRawUTF8},
        {"TKindPair", Guessed<TKindPair>(), djInt64},
        {"TKindPacked", Guessed<TKindPacked>(), djNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DynArrayKindName(c.guessed), DynArrayKindName(c.exact)) << c.type;

    std::vector<TKindPoint> points;
    TDynArray<TKindPoint> p(points);
    // Guessing from TKindPoint sets djInteger, whose item size is four bytes.
    p.GuessKnownType();
    EXPECT_EQ(p.KnownSize(), 4);
}

TEST(DynArrayKinds, JSONAndBinaryFormsByKind)
{
    // Currency is stored scaled by 10000: 12345 is written 1.2345 and -50000 as -5; an int64_t
    // array forced to djCurrency uses the same scale, 15000 being 1.5.
    ExpectKindForms<Currency>(djCurrency, {{12345}, {-50000}, {0}}, "[1.2345,-5,0]");
    ExpectKindForms<int64_t>(djCurrency, {15000}, "[1.5]");
    ExpectKindForms<TTimeLog>(djTimeLog, {135836261191}, R"(["2024-02-29T13:45:07"])");
    // A value below one has no date part and is written as a time only, and zero as an empty
    // string; both read back equal.
    ExpectKindForms<TDateTime>(djDateTime, {45351.5, 0.75, 0}, R"(["2024-02-29T12:00:00","T18:00:00",""])");
    // The added quarter second shows as .250 with the milliseconds kind.
    ExpectKindForms<TDateTime>(djDateTimeMS, {45351.5 + 0.25 / 86400}, R"(["2024-02-29T12:00:00.250"])");
    // Windows-1252 e acute and the euro sign, as UTF-8 in JSON.
    ExpectKindForms<std::string>(djWinAnsi, {"caf\xE9", "\x80"}, "[\"caf\xC3\xA9\",\"\xE2\x82\xAC\"]");
    // Raw bytes as Base64 with the magic: a zero byte and invalid UTF-8 come back.
    ExpectKindForms<std::string>(djRawByteString, {std::string("\x01\xFF\x00z", 4), "", "x"},
                                 "[\"\xEF\xBF\xB0" "Af8Aeg==\",null,\"\xEF\xBF\xB0" "eA==\"]");
    std::vector<std::string> bytes;
    ASSERT_TRUE(TDynArray<std::string>(bytes, djRawByteString).LoadFromJSON("[\"plain\",\"\xEF\xBF\xB0!!\"]"));
    EXPECT_EQ(bytes, (std::vector<std::string>{"plain", ""})); // text without the magic; malformed Base64
    // The wide string is written as UTF-8 JSON with its quote escaped.
    ExpectKindForms<std::u16string>(djWideString, {u"a\"\u00E9"}, "[\"a\\\"\xC3\xA9\"]");
    ExpectKindForms<THash256>(djHash256, {CountingBytes<32, THash256>()},
                              "[\"1f1e1d1c1b1a191817161514131211100f0e0d0c0b0a09080706050403020100\"]");
    ExpectKindForms<THash512>(djHash512, {CountingBytes<64, THash512>()},
                              "[\"3f3e3d3c3b3a393837363534333231302f2e2d2c2b2a29282726252423222120"
                              "1f1e1d1c1b1a191817161514131211100f0e0d0c0b0a09080706050403020100\"]");
    // The largest uint64_t is written as an unsigned number.
    ExpectKindForms<uint64_t>(djQWord, {UINT64_MAX}, "[18446744073709551615]");
    // A plain type without a kind of its size: one Base64 string of the binary form.
    std::vector<long double> wide = {1.5L};
    EXPECT_EQ(TDynArray<long double>(wide).SaveToJSON().substr(0, 5), "[\"\xEF\xBF\xB0");
}

TEST(DynArrayKinds, ReadingRefusesTheOtherForm)
{
    struct Case {
        TDynArrayKind kind;
        const char* json;
    };
    // Each kind is given the form of another: a date and a time log as bare numbers, currency and
    // QWord as quoted texts, a hash as a number and a Windows-1252 text as a number.
    const Case cases[] = {
        {djDateTime, "[45351.5]"},  {djTimeLog, "[1]"},   {djCurrency, "[\"1.5\"]"},
        {djHash256, "[12]"},        {djQWord, "[\"1\"]"}, {djWinAnsi, "[1]"},
    };
    for (const Case& c : cases) {
        std::vector<double> doubles;
        std::vector<int64_t> ints;
        std::vector<std::string> texts;
        std::vector<THash256> hashes;
        bool ok = true;
        // The element type is chosen per kind so that the constructor accepts it; a mismatched
        // pair would raise instead of returning false.
        if (c.kind == djDateTime)
            ok = TDynArray<double>(doubles, c.kind).LoadFromJSON(c.json);
        else if (c.kind == djWinAnsi)
            ok = TDynArray<std::string>(texts, c.kind).LoadFromJSON(c.json);
        else if (c.kind == djHash256)
            ok = TDynArray<THash256>(hashes, c.kind).LoadFromJSON(c.json);
        else
            ok = TDynArray<int64_t>(ints, c.kind).LoadFromJSON(c.json);
        EXPECT_FALSE(ok) << DynArrayKindName(c.kind) << " " << c.json;
    }
    // A wide-string array has its own kind byte: a UTF-16 string form is refused.
    std::vector<std::u16string> texts = {u"a"};
    const std::string utf16Form = TDynArray<std::u16string>(texts).SaveTo();
    const std::string wideForm = TDynArray<std::u16string>(texts, djWideString).SaveTo();
    EXPECT_EQ(Hex(utf16Form).substr(0, 4), "0412");
    EXPECT_EQ(Hex(wideForm).substr(0, 4), "040b");
    std::vector<std::u16string> back;
    // The two forms differ in their head bytes; a djWideString wrapper refuses the form saved with
    // the guessed kind and accepts its own.
    EXPECT_FALSE(TDynArray<std::u16string>(back, djWideString).LoadFromBinary(utf16Form));
    EXPECT_TRUE(TDynArray<std::u16string>(back, djWideString).LoadFromBinary(wideForm));
}

TEST(DynArrayKinds, ForcedKindsDecideComparison)
{
    std::vector<std::string> names = {"b", "A", "c"};
    // Forced djRawUTF8 with the case flag sorts A before b and finds C at the index of c.
    TDynArray<std::string> a(names, djRawUTF8, nullptr, true);
    a.Sort();
    EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "c"}));
    EXPECT_EQ(a.Find("C"), 2);
    // Records keyed by their leading text.
    std::vector<TKindNamed> named = {{"x", 1}, {"y", 2}};
    TDynArray<TKindNamed> n(named, djRawUTF8);
    // Find compares Name only, so {"y", 0} matches the record whose weight is 2.
    EXPECT_EQ(n.Find({"y", 0}), 1);
    std::string first;
    // CopyFirstField copies the leading text field of the given record into first.
    EXPECT_TRUE(n.CopyFirstField(named[1], &first));
    EXPECT_EQ(first, "y");

    struct Case {
        const char* what;
        std::function<void()> init;
        const char* message;
    };
    // Each init forces a kind that the element type can't take, and the constructor raises
    // EQulException naming the container type and the kind; djNone and djCustom are refused even
    // for a plain number.
    const Case wrong[] = {
        {"none", [] { std::vector<int32_t> v; TDynArray<int32_t>(v, djNone); },
         "TDynArray.InitSpecific(std::vector<int>) wrong aKind=djNone"},
        {"custom", [] { std::vector<int32_t> v; TDynArray<int32_t>(v, djCustom); },
         "TDynArray.InitSpecific(std::vector<int>) wrong aKind=djCustom"},
        {"date in a text", [] { std::vector<std::string> v; TDynArray<std::string>(v, djDateTime); },
         "TDynArray.InitSpecific(std::vector<std::string>) wrong aKind=djDateTime"},
        {"text in a number", [] { std::vector<int64_t> v; TDynArray<int64_t>(v, djRawUTF8); },
         "TDynArray.InitSpecific(std::vector<long>) wrong aKind=djRawUTF8"},
        {"text in a record of a number", [] { std::vector<TKindPoint> v; TDynArray<TKindPoint>(v, djRawUTF8); },
         "TDynArray.InitSpecific(std::vector<TKindPoint>) wrong aKind=djRawUTF8"},
    };
    for (const Case& c : wrong) {
        std::string message;
        try {
            c.init();
        } catch (const EQulException& e) {
            message = e.what();
        }
        // If nothing is raised, the message stays empty and this comparison fails.
        EXPECT_EQ(message, c.message) << c.what;
    }
}

TEST(DynArrayKinds, WriterAndReaderOptions)
{
    std::vector<TKindToned> toned = {{TKindTone::ktHigh, 1}};
    TDynArray<TKindToned> t(toned);
    // By default the enum field is written as its ordinal, 2 for ktHigh; passing true writes the
    // value's name.
    EXPECT_EQ(t.SaveToJSON(), R"([{"Tone":2,"N":1}])");
    EXPECT_EQ(t.SaveToJSON(true), R"([{"Tone":"ktHigh","N":1}])");
    std::string text;
    // The human-readable format breaks lines with CR LF, and the reader takes that layout back.
    t.SaveToJSON(text, false, TTextWriterJSONFormat::jsonHumanReadable);
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    std::vector<TKindToned> back;
    TDynArray<TKindToned> b(back);
    ASSERT_TRUE(b.LoadFromJSON(text));
    EXPECT_EQ(back[0].Tone, TKindTone::ktHigh);

    // The separator after the last item; variants with the options given.
    std::string json = R"([{"a":1},2] tail)";
    std::vector<TVariant> values;
    TDynArray<TVariant> v(values);
    char end = 0;
    // With the end pointer, the loader also reports the character that closed the array and
    // returns a pointer just past it.
    char* after = v.LoadFromJSON(json.data(), &end);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(end, ']');
    EXPECT_STREQ(after, " tail");
    ASSERT_NE(values[0].DocPtr(), nullptr);
    // Variants read without options get documents with JSON_OPTIONS_FAST set; when options are
    // passed, only the given option remains set within those bits.
    EXPECT_EQ(values[0].DocPtr()->VOptions & JSON_OPTIONS_FAST, JSON_OPTIONS_FAST);
    ASSERT_TRUE(v.LoadFromJSON(R"([{"a":1}])", uint16_t(dvoReturnNullForUnknownProperty)));
    ASSERT_NE(values[0].DocPtr(), nullptr);
    EXPECT_EQ(values[0].DocPtr()->VOptions & JSON_OPTIONS_FAST, uint16_t(dvoReturnNullForUnknownProperty));
}

namespace {

struct TPadded16 {
    int32_t A;
    double B; // four bytes of padding before it
};
struct TPadded8 {
    int32_t A;
    char C; // three bytes of padding after it
};
// Four int32_t fields, the same sixteen bytes as TPadded16 but without padding.
struct TUnpadded16 {
    int32_t A, B, C, D;
};

template <typename T>
std::string JSONOfFilled(T item)
{
    // The padding holds bytes the program never set.
    std::vector<T> items(1);
    // The 0xAB fill covers every byte before the copy overwrites them.
    std::memset(static_cast<void*>(&items[0]), 0xAB, sizeof(T));
    std::memcpy(static_cast<void*>(&items[0]), &item, sizeof(T)); // copies members and padding alike
    return TDynArray<T>(items).SaveToJSON();
}

} // namespace

// Plain records are written as one hash or number text by their size only when
// no padding bytes are among their bytes; others as the one-string binary form.
TEST(DynArrayKinds, PaddingIsNeverWrittenAsAHashOrNumber)
{
    TPadded16 p16;
    // Filling the whole record first keeps the padding nonzero once the members are set.
    std::memset(static_cast<void*>(&p16), 0xAB, sizeof p16);
    p16.A = 1;
    p16.B = 2;
    const std::string padded16 = JSONOfFilled(p16);
    EXPECT_EQ(padded16.substr(0, 5), "[\"\xEF\xBF\xB0") << padded16;
    std::vector<TPadded16> back;
    // Reading the binary string back restores both members.
    ASSERT_TRUE(TDynArray<TPadded16>(back).LoadFromJSON(padded16));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].A, 1);
    EXPECT_EQ(back[0].B, 2);

    TPadded8 p8;
    std::memset(static_cast<void*>(&p8), 0xAB, sizeof p8);
    p8.A = 7;
    p8.C = 'c';
    const std::string padded8 = JSONOfFilled(p8);
    EXPECT_EQ(padded8.substr(0, 5), "[\"\xEF\xBF\xB0") << padded8;

    // Without padding the size still gives the kind.
    EXPECT_EQ(JSONOfFilled(TUnpadded16{1, 2, 3, 4}), "[\"00000004000000030000000200000001\"]");
}

// Infinities and not-a-number are written as the quoted texts and read back from
// them; a number too large for a double is read as infinity.
TEST(DynArrayKinds, SpecialFloatValuesRoundTrip)
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> doubles = {1.5, inf, -inf, std::numeric_limits<double>::quiet_NaN()};
    // Infinities and NaN are written as quoted texts and read back as the same values; NaN is
    // checked with isnan, since it never equals itself.
    const std::string json = TDynArray<double>(doubles).SaveToJSON();
    EXPECT_EQ(json, R"([1.5,"Infinity","-Infinity","NaN"])");
    std::vector<double> back;
    ASSERT_TRUE(TDynArray<double>(back).LoadFromJSON(json));
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[0], 1.5);
    EXPECT_EQ(back[1], inf);
    EXPECT_EQ(back[2], -inf);
    EXPECT_TRUE(std::isnan(back[3]));

    std::vector<float> singles = {-std::numeric_limits<float>::infinity(), 2.5f};
    // float arrays use the same quoted texts and read back equal.
    const std::string singleJSON = TDynArray<float>(singles).SaveToJSON();
    EXPECT_EQ(singleJSON, R"(["-Infinity",2.5])");
    std::vector<float> singlesBack;
    ASSERT_TRUE(TDynArray<float>(singlesBack).LoadFromJSON(singleJSON));
    EXPECT_EQ(singlesBack, singles);

    struct Case {
        const char* json;
        bool ok;
        double first;
    };
    // Only the exact text Infinity is accepted; Inf and a quoted ordinary number are refused.
    const Case cases[] = {
        // Beyond the largest double: refused, not stored as an infinity.
        {"[1e999]", false, 0},           {"[-1e999]", false, 0},      {R"(["Infinity"])", true, inf},
        {R"(["Inf"])", false, 0},        {R"(["1.5"])", false, 0},
    };
    for (const Case& c : cases) {
        std::vector<double> v;
        EXPECT_EQ(TDynArray<double>(v).LoadFromJSON(c.json), c.ok) << c.json;
        // The guard keeps an accepted load that gave no items from being indexed.
        if (c.ok && !v.empty())
            EXPECT_EQ(v[0], c.first) << c.json;
    }
}
