// Records described by a text definition bound to member pointers: binary form,
// equality, JSON layouts and the serializer registry.

#include "utility/DocVariant.h"
#include "utility/DynArray.h"
#include "utility/Json.h"
#include "utility/QulException.h"
#include "utility/RecordJson.h"
#include "utility/TextWriter.h"
#include "utility/Variant.h"

#include "UtilityTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace qul;
using utiltest::Bytes;
using utiltest::Hex;

namespace {

// Tests records whose layout is given as a text definition bound to member pointers by
// TRecordType::Make, covering binary save and load, RecordEquals, the JSON writer and reader, and
// custom types registered by name. Each type is built once in a function-local static and reused
// by later tests. Nested records and arrays of records take their inner type through Nested.
// Binary checks use RecordSave, RecordSaveLength and RecordLoad, whose returned end pointer or
// null shows how far the read got. JSON checks compare exact text and what RecordLoadJSON leaves
// in the record after success or failure.
struct TPoint {
    int32_t X = 0;
    double Y = 0;
};

// Mixes plain members with managed ones (UTF-8 and UTF-16 text, a nested record, arrays of
// integers and of records, a variant), so one record covers both kinds in save, load, equality and
// JSON.
struct TSample {
    int32_t A = 0;
    std::string B;
    uint16_t C = 0;
    std::u16string W;
    TPoint P;
    std::vector<int32_t> L;
    std::vector<TPoint> Pts;
    TVariant V;
};

const TRecordType& PointType()
{
    // Names and kinds in the text pair up in order with the member pointers; a kind whose size
    // does not fit its member makes Make throw, as BindingIsChecked shows.
    static const TRecordType& t = TRecordType::Make<TPoint>("TPoint", "X:integer Y:double", &TPoint::X, &TPoint::Y);
    return t;
}

const TRecordType& SampleType()
{
    // A nested record is written {…} and an array of records […]; both hand the inner type to
    // Nested, so the point's own binding is reused.
    static const TRecordType& t = TRecordType::Make<TSample>(
        "TSample", "A:integer B:RawUTF8 C:word W:UnicodeString P:{X:integer Y:double} L:array of integer "
                   "Pts:[X:integer Y:double] V:variant",
        &TSample::A, &TSample::B, &TSample::C, &TSample::W, Nested(&TSample::P, PointType()), &TSample::L,
        Nested(&TSample::Pts, PointType()), &TSample::V);
    return t;
}

// C is int16_t bound as word, a kind of the same 2-byte size.
struct TPlain {
    int32_t A = 0;
    std::string B;
    int16_t C = 0;
};

const TRecordType& PlainType()
{
    static const TRecordType& t =
        TRecordType::Make<TPlain>("TPlain", "A:integer B:RawUTF8 C:word", &TPlain::A, &TPlain::B, &TPlain::C);
    return t;
}

} // namespace

TEST(RecordBinary, TextFieldBetweenPlainBytes)
{
    // Little-endian plain bytes around a length-prefixed text: 4 + (1 + 3) + 2 = 10 bytes.
    TPlain r{0x01020304, "abc", 0x0506};
    const std::string saved = RecordSave(&r, PlainType());
    // The 4 bytes before the text, the var-string, the 2 bytes after it.
    EXPECT_EQ(Hex(saved), "04030201" "03616263" "0605");
    EXPECT_EQ(RecordSaveLength(&r, PlainType()), saved.size());
    EXPECT_EQ(PlainType().Size, 10);

    // Empty text saves as a lone zero length byte: 4 + 1 + 2 = 7 bytes.
    TPlain empty{7, "", 0};
    EXPECT_EQ(Hex(RecordSave(&empty, PlainType())), "07000000" "00" "0000");

    // back starts with other values, so the load is seen to overwrite them; RecordEquals then
    // checks all three members.
    TPlain back{1, "old", 2};
    EXPECT_TRUE(RecordLoad(&back, RecordSave(&empty, PlainType()), PlainType()));
    EXPECT_EQ(back.A, 7);
    EXPECT_EQ(back.B, "");
    EXPECT_TRUE(RecordEquals(&back, &empty, PlainType()));

    // An end that cuts the text's bytes fails.
    const auto* p = reinterpret_cast<const uint8_t*>(saved.data());
    // Six bytes hold A, the length byte and only one of the three text bytes, so the text cannot
    // be read and null comes back.
    EXPECT_EQ(RecordLoad(&back, p, p + 6, PlainType()), nullptr);
    // With the whole range the returned pointer is the end of what was read, here the end of the
    // buffer.
    EXPECT_EQ(RecordLoad(&back, p, p + saved.size(), PlainType()), p + saved.size());
    EXPECT_EQ(back.B, "abc");
}

// Without a source nothing is read: the managed members are let go, the plain
// ones keep their values, and the call fails.
TEST(RecordBinary, NoSourceReleasesTheManagedMembers)
{
    // Every member is set, so the test can tell which ones the failed load clears.
    TSample s;
    s.A = 3;
    s.B = "text";
    s.W = u"wide";
    s.P = {5, 0.5};
    s.L = {1, 2};
    s.Pts = {{1, 1.5}};
    s.V = TVariant::UTF8("abc");
    EXPECT_EQ(RecordLoad(&s, nullptr, nullptr, SampleType()), nullptr);
    EXPECT_EQ(s.A, 3);
    EXPECT_EQ(s.P.X, 5);
    EXPECT_TRUE(s.B.empty());
    EXPECT_TRUE(s.W.empty());
    EXPECT_TRUE(s.L.empty());
    EXPECT_TRUE(s.Pts.empty());
    EXPECT_TRUE(s.V.IsEmptyOrNull());

    // The string_view overload returns a bool; an empty view fails the same way and leaves the
    // plain members as they were.
    TPlain plain{1, "old", 2};
    EXPECT_FALSE(RecordLoad(&plain, std::string_view(), PlainType()));
    EXPECT_EQ(plain.A, 1);
    EXPECT_EQ(plain.C, 2);
}

TEST(RecordBinary, ManagedMembersRoundTripAndCompare)
{
    // Each managed kind gets content: a non-ASCII wide character, a two-element record array, a
    // text variant.
    TSample s;
    s.A = -2;
    s.B = "x";
    s.C = 0x1234;
    s.W = u"\u00e9z";
    s.P = {5, 0.5};
    s.L = {1, 2, 3};
    s.Pts = {{1, 1.5}, {2, 2.5}};
    s.V = TVariant::UTF8("abc");
    const std::string saved = RecordSave(&s, SampleType());
    EXPECT_EQ(RecordSaveLength(&s, SampleType()), saved.size());

    // Wide text: byte count, then UTF-16 little-endian units.
    EXPECT_NE(saved.find(Bytes("04 e900 7a00")), std::string::npos);
    // The integer array has the wrapper's own form.
    std::vector<int32_t> l = s.L;
    // Saving a copy of L through TDynArray gives the bytes the record embeds for it, so they can
    // be found by value.
    const std::string arrayForm = TDynArray<int32_t>(l).SaveTo();
    EXPECT_NE(saved.find(arrayForm), std::string::npos);
    // The variant is the last member: type code 256, var-string.
    EXPECT_EQ(Hex(saved.substr(saved.size() - 6)), "000103616263");

    TSample back;
    ASSERT_TRUE(RecordLoad(&back, saved, SampleType()));
    EXPECT_TRUE(RecordEquals(&s, &back, SampleType()));
    EXPECT_EQ(back.Pts.size(), 2u);
    EXPECT_EQ(back.Pts[1].Y, 2.5);
    EXPECT_EQ(back.W, s.W);
    // A record also compares equal to itself.
    EXPECT_TRUE(RecordEquals(&s, &s, SampleType()));

    // Members that differ, one at a time.
    const std::function<void(TSample&)> edits[] = {
        [](TSample& r) { r.B = "y"; },         [](TSample& r) { r.W = u"\u00e9Z"; },
        [](TSample& r) { r.P.Y = 0.25; },      [](TSample& r) { r.L.push_back(4); },
        [](TSample& r) { r.Pts[0].X = 9; },    [](TSample& r) { r.V = TVariant::UTF8("ABC"); },
        [](TSample& r) { r.C = 0; }};
    // Each edit changes one member on a copy of back, which was just shown equal to s, so any
    // inequality comes from that member alone.
    for (const auto& edit : edits) {
        TSample other = back;
        edit(other);
        EXPECT_FALSE(RecordEquals(&s, &other, SampleType()));
    }

    // Every truncation fails cleanly, and a flipped array byte fails the checksum.
    for (size_t n = 0; n < saved.size(); ++n) {
        // Every prefix from 0 to size - 1 bytes must fail; the length is printed so a failing one
        // is named.
        TSample t;
        const auto* p = reinterpret_cast<const uint8_t*>(saved.data());
        EXPECT_EQ(RecordLoad(&t, p, p + n, SampleType()), nullptr) << n;
    }
    std::string flipped = saved;
    // Flips the low bit of the last byte of the array's form, which lies after its checksum, so
    // the stored checksum no longer matches.
    flipped[saved.find(arrayForm) + arrayForm.size() - 1] ^= 1;
    EXPECT_FALSE(RecordLoad(&back, flipped, SampleType()));
}

TEST(RecordBinary, AVariantWithoutABinaryFormFailsTheSave)
{
    // A document nested deeper than JSON allows has no JSON text, so no binary form:
    // the save must fail rather than write a record that leaves it out.
    std::string path = "a";
    // JSON_MAX_DEPTH + 10 path parts give a document deeper than the JSON limit.
    for (int i = 1; i < JSON_MAX_DEPTH + 10; ++i)
        path += ".a";
    TDocVariantData deep;
    deep.InitObjectFromPath(path, TVariant::Integer(1), JSON_OPTIONS_FAST);
    TSample s;
    s.V = TVariant::Doc(std::move(deep));
    // The deep variant sits between two items that do have a binary form, so the array saves fail
    // because of it alone.
    std::vector<TVariant> items{TVariant::Integer(5), s.V, TVariant::UTF8("after")};
    TDynArray<TVariant> array(items);
    // Whole-record, whole-array and single-item saves must all throw for the same variant.
    const std::pair<const char*, std::function<void()>> saves[] = {
        {"RecordSave", [&] { (void)RecordSave(&s, SampleType()); }},
        {"TDynArray::SaveTo", [&] { (void)array.SaveTo(); }},
        {"TDynArray::SaveItem", [&] { (void)array.SaveItem(items[1]); }},
    };
    for (const auto& [name, save] : saves)
        EXPECT_THROW(save(), EQulException) << name;
    // The length query does not throw; it reports 0 for a record that cannot be saved.
    EXPECT_EQ(RecordSaveLength(&s, SampleType()), 0u);

    // Appended to a caller's buffer, the failed record leaves none of its bytes.
    std::string dest = "PREFIX";
    EXPECT_THROW(RecordSave(&s, SampleType(), dest), EQulException);
    EXPECT_EQ(dest, "PREFIX");
}

TEST(RecordBinary, HugeArrayCountIsRefusedBeforeAllocating)
{
    // Element size 4, plain kind, a count of 2^32-1, checksum, then 4 bytes.
    TSample s;
    // A default record saves L empty; that short form is replaced by a header with a huge count
    // followed by only one element's worth of bytes.
    std::string saved = RecordSave(&s, SampleType());
    const std::string emptyL = Bytes("040000");
    const size_t at = saved.find(emptyL);
    ASSERT_NE(at, std::string::npos);
    saved.replace(at, emptyL.size(), Bytes("0400ffffffff0f 00000000 01000000"));
    TSample back;
    // The remaining bytes cannot back that count, so the load fails instead of reserving room for
    // it.
    EXPECT_FALSE(RecordLoad(&back, saved, SampleType()));
}

TEST(RecordBinary, ArraysOfOneByteRecordsLoadBack)
{
    // Each element saves as its one byte: the count check must not ask for more.
    struct TByteRec {
        uint8_t B = 0;
    };
    struct TBytes {
        std::vector<TByteRec> Items;
    };
    // Local types declared inside the test; the static references still build each type once.
    static const TRecordType& item = TRecordType::Make<TByteRec>("TByteRec", "B:byte", &TByteRec::B);
    static const TRecordType& type =
        TRecordType::Make<TBytes>("TBytes", "Items:[B:byte]", Nested(&TBytes::Items, item));
    TBytes r;
    r.Items = {{1}, {2}};
    TBytes back;
    ASSERT_TRUE(RecordLoad(&back, RecordSave(&r, type), type));
    EXPECT_TRUE(RecordEquals(&r, &back, type));
}

TEST(RecordType, BindingIsChecked)
{
    // A is 8 bytes, fitting Int64 but not integer; B is std::string, fitting RawUTF8 but not
    // UnicodeString.
    struct TBad {
        int64_t A;
        std::string B;
    };
    struct TFew {
        int32_t A;
    };
    // Each case pairs a bad binding with text its exception message must contain; the third
    // defines two members but passes one pointer. A Make that does not throw is itself a failure.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[] { TRecordType::Make<TBad>("TBad", "A:integer B:RawUTF8", &TBad::A, &TBad::B); }, "member A (4 bytes)"},
        {[] { TRecordType::Make<TBad>("TBad", "A:Int64 B:UnicodeString", &TBad::A, &TBad::B); }, "member B"},
        {[] { TRecordType::Make<TFew>("TFew", "A:integer B:integer", &TFew::A); }, "defines 2 members but 1"},
    };
    for (const auto& [make, text] : cases) {
        try {
            make();
            ADD_FAILURE() << text;
        } catch (const EQulException& e) {
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
        }
    }
}

namespace {

// Lower-case member names, so ReadsObjects can show that names match without case.
struct TAB {
    int32_t a = 0;
    std::string b;
};

const TRecordType& ABType()
{
    static const TRecordType& t = TRecordType::Make<TAB>("TAB", "a:integer b:RawUTF8", &TAB::a, &TAB::b);
    return t;
}

// One member per kind the JSON writer handles; Bin is bound to the custom type registered by name
// in KindsType.
struct TKinds {
    bool Flag = false;
    uint8_t Small = 0;
    int64_t Big = 0;
    uint64_t Huge = 0;
    int64_t Money = 0;
    double When = 0;
    TGUID Id{};
    std::string Blob;
    std::string Raw;
    std::u16string Wide;
    uint32_t Bin = 0;
    std::vector<std::string> Names;
    TVariant Any;
};

const TRecordType& KindsType()
{
    // Registers the custom type on first call, before Make parses a definition that names it; the
    // two statics start in declaration order, which this relies on.
    static const bool added = [] {
        JSONSerializerFromTextSimpleTypeAdd("TRecordTestBin4", 4, 4);
        return true;
    }();
    (void)added;
    static const TRecordType& t = TRecordType::Make<TKinds>(
        "TKinds",
        "Flag:boolean Small:byte Big:Int64 Huge:QWord Money:currency When:TDateTime Id:TGUID Blob:RawByteString "
        "Raw:RawJSON Wide:UnicodeString Bin:TRecordTestBin4 Names:array of RawUTF8 Any:variant",
        &TKinds::Flag, &TKinds::Small, &TKinds::Big, &TKinds::Huge, &TKinds::Money, &TKinds::When, &TKinds::Id,
        &TKinds::Blob, &TKinds::Raw, &TKinds::Wide, &TKinds::Bin, &TKinds::Names, &TKinds::Any);
    return t;
}

} // namespace

TEST(RecordJson, WritesLayouts)
{
    TAB r{1, "x"};
    EXPECT_EQ(RecordSaveJSON(&r, ABType()), R"({"a":1,"b":"x"})");
    // Human-readable layout: CRLF line ends, one tab per level and a space after each colon.
    EXPECT_EQ(RecordSaveJSON(&r, ABType(), soWriteHumanReadable), "{\r\n\t\"a\": 1,\r\n\t\"b\": \"x\"\r\n}");
    TAB zero;
    // With soWriteIgnoreDefault a zero integer and an empty text are both left out, leaving an
    // empty object.
    EXPECT_EQ(RecordSaveJSON(&zero, ABType(), soWriteIgnoreDefault), "{}");
    // A null record writes the JSON literal null.
    EXPECT_EQ(RecordSaveJSON(nullptr, ABType()), "null");

    TSample s;
    s.A = 3;
    s.P = {1, 0.5};
    s.L = {1, 2, 3};
    s.Pts = {{2, 1.5}};
    s.V = TVariant::Integer(7);
    s.W = u"\u00e9";
    // Defaults are written too; the nested record becomes an object, the record array an array of
    // objects, and the variant its plain value.
    EXPECT_EQ(RecordSaveJSON(&s, SampleType()),
              R"({"A":3,"B":"","C":0,"W":"é","P":{"X":1,"Y":0.5},"L":[1,2,3],"Pts":[{"X":2,"Y":1.5}],"V":7})");

    TKinds k;
    k.Flag = true;
    k.Small = 200;
    k.Big = -5;
    // The largest 64-bit unsigned value is written whole, not as a signed or floating number.
    k.Huge = 18446744073709551615ull;
    k.Money = 12345; // 1.2345
    k.When = 45000.5;
    k.Id = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
    k.Blob = "ab";
    k.Raw = "[1,{\"x\":2}]";
    // A zero custom member is written as empty text; a nonzero one as eight lower-case hex digits,
    // as checked further down.
    k.Bin = 0;
    k.Names = {"p", "q"};
    EXPECT_EQ(RecordSaveJSON(&k, KindsType()),
              "{\"Flag\":true,\"Small\":200,\"Big\":-5,\"Huge\":18446744073709551615,\"Money\":1.2345,"
              "\"When\":\"2023-03-15T12:00:00\",\"Id\":\"01020304-0506-0708-090A-0B0C0D0E0F10\","
              "\"Blob\":\"\xEF\xBF\xB0YWI=\",\"Raw\":[1,{\"x\":2}],\"Wide\":\"\",\"Bin\":\"\","
              "\"Names\":[\"p\",\"q\"],\"Any\":null}");
    k.Bin = 0x0A0B0C0D;
    // Empty blob and raw JSON members are written as null rather than as empty texts.
    k.Blob.clear();
    k.Raw.clear();
    const std::string json = RecordSaveJSON(&k, KindsType());
    EXPECT_NE(json.find("\"Bin\":\"0a0b0c0d\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"Blob\":null,\"Raw\":null"), std::string::npos) << json;
}

// Left out by soWriteIgnoreDefault: a nested record whose bytes are all zero,
// custom members included; one written keeps its custom members.
TEST(RecordJson, IgnoreDefaultLeavesOutAZeroNestedRecord)
{
    struct TInner {
        uint32_t B = 0;
        int32_t N = 0;
    };
    struct TOuter {
        TInner in;
    };
    static const bool added = [] {
        JSONSerializerFromTextSimpleTypeAdd("TRecordTestInnerBin4", 4, 4);
        return true;
    }();
    ASSERT_TRUE(added);
    static const TRecordType& inner =
        TRecordType::Make<TInner>("TInner", "B:TRecordTestInnerBin4 N:integer", &TInner::B, &TInner::N);
    static const TRecordType& outer = TRecordType::Make<TOuter>("TOuter", "in:{B:TRecordTestInnerBin4 N:integer}",
                                                                Nested(&TOuter::in, inner));
    // Only an all-zero inner record is dropped; a nonzero N keeps the record and writes the zero
    // custom member as empty text, while a nonzero B alone leaves out the zero N.
    const struct {
        TInner in;
        const char* json;
    } cases[] = {
        {{0, 0}, "{}"},
        {{0, 5}, R"({"in":{"B":"","N":5}})"},
        {{0x0A, 0}, R"({"in":{"B":"0000000a"}})"},
    };
    for (const auto& c : cases) {
        const TOuter r{c.in};
        EXPECT_EQ(RecordSaveJSON(&r, outer, soWriteIgnoreDefault), c.json);
    }
}

TEST(RecordJson, ReadsObjects)
{
    struct Case {
        const char* json;
        uint8_t options;
        bool ok;
        int32_t a;
        const char* b;
    };
    // Each case starts from {9, "old"}; the expected a and b show what a failing parse has already
    // stored before it stopped, e.g. an unknown member stops it after a = 2 but before b.
    const Case cases[] = {
        {R"({"a":2,"b":"y"})", 0, true, 2, "y"},
        {R"({"b":"y","a":2})", 0, true, 2, "y"},             // out of order
        {R"({"A":2,"B":"y"})", 0, true, 2, "y"},             // names without case
        {R"({"a":2,"c":1,"b":"y"})", 0, false, 2, "old"},   // unknown member
        {R"({"a":2,"c":1,"b":"y"})", soReadIgnoreUnknownFields, true, 2, "y"},
        {R"({"a":2,"b":"y","c":[1,{"d":2}]})", soReadIgnoreUnknownFields, true, 2, "y"},
        {R"({"a":2,"b":"y","c":1})", 0, false, 2, "y"},
        {R"({"a":5})", 0, true, 5, "old"},                  // b unchanged
        {R"({})", 0, true, 9, "old"},
        {"null", 0, true, 9, "old"},
        {R"({"a":null,"b":null})", 0, true, 0, ""},          // nulls store zero values
        {R"({"a":"2","b":"y"})", 0, false, 9, "old"},        // string for an integer
        {R"({"a":2,"b":3})", 0, false, 2, "old"},            // number for a text
        {R"({"a":2,"b":"y")", 0, false, 2, "y"},             // unclosed
        {R"([1])", 0, false, 9, "old"},
        {R"({"a":2,"b":"y"} x)", 0, false, 2, "y"},          // trailing text
    };
    for (const auto& c : cases) {
        TAB r{9, "old"};
        EXPECT_EQ(RecordLoadJSON(&r, c.json, ABType(), c.options), c.ok) << c.json;
        EXPECT_EQ(r.a, c.a) << c.json;
        EXPECT_EQ(r.b, c.b) << c.json;
    }
}

TEST(RecordJson, ArraysNestedRecordsAndKinds)
{
    TSample s;
    s.L = {7};
    // Each text replaces L entirely: null and [] both give an empty array, and spaces inside the
    // brackets are allowed.
    const std::pair<const char*, size_t> arrays[] = {{"[1,2,3]", 3}, {"[]", 0}, {"null", 0}, {"[ 4 ]", 1}};
    for (const auto& [text, n] : arrays) {
        s.L = {7};
        ASSERT_TRUE(RecordLoadJSON(&s, std::string(R"({"L":)") + text + "}", SampleType())) << text;
        EXPECT_EQ(s.L.size(), n) << text;
    }
    // The last text loaded was "[ 4 ]".
    EXPECT_EQ(s.L, std::vector<int32_t>{4});
    EXPECT_FALSE(RecordLoadJSON(&s, R"({"L":[1,"2"]})", SampleType()));
    EXPECT_TRUE(s.L.empty()); // a failed array is released

    // Members may come in any order; Pts[0] gets no Y, and V takes a document variant for the
    // object.
    ASSERT_TRUE(RecordLoadJSON(&s, R"({"P":{"Y":2.5,"X":4},"Pts":[{"X":1},{"X":2,"Y":3}],"V":{"k":[1]}})",
                               SampleType()));
    EXPECT_EQ(s.P.X, 4);
    EXPECT_EQ(s.P.Y, 2.5);
    ASSERT_EQ(s.Pts.size(), 2u);
    EXPECT_EQ(s.Pts[1].Y, 3);
    ASSERT_NE(s.V.DocPtr(), nullptr);
    EXPECT_EQ(s.V.DocPtr()->ToJSON(), R"({"k":[1]})");

    // A written record reads back equal.
    TKinds k;
    k.Flag = true;
    k.Huge = 1ull << 63;
    k.Money = -12345;
    k.When = 45000.25;
    k.Id = {0xA1B2C3D4, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    k.Blob = std::string("\0\xff", 2);
    k.Raw = R"({"x":[1,2]})";
    k.Wide = u"\u00e9\u4e2d";
    k.Bin = 0x01020304;
    k.Names = {"a", "b"};
    k.Any = TVariant::UTF8("v");
    TKinds back;
    ASSERT_TRUE(RecordLoadJSON(&back, RecordSaveJSON(&k, KindsType()), KindsType()));
    // The JSON of back is printed on failure, so a member that did not round trip can be seen.
    EXPECT_TRUE(RecordEquals(&k, &back, KindsType())) << RecordSaveJSON(&back, KindsType());
    // The custom member reads empty text as zero and a plain number as its value, but refuses the
    // text "123".
    EXPECT_TRUE(RecordLoadJSON(&back, R"({"Bin":""})", KindsType()));
    EXPECT_EQ(back.Bin, 0u);
    EXPECT_TRUE(RecordLoadJSON(&back, R"({"Bin":258})", KindsType()));
    EXPECT_EQ(back.Bin, 258u);
    EXPECT_FALSE(RecordLoadJSON(&back, R"({"Bin":"123"})", KindsType()));
    // A GUID given as a number and a plain text for the blob are both refused.
    EXPECT_FALSE(RecordLoadJSON(&back, R"({"Id":12})", KindsType()));
    EXPECT_FALSE(RecordLoadJSON(&back, R"({"Blob":"abc"})", KindsType()));
}

TEST(RecordJson, LongArraysGrowFromTheirFirstRoom)
{
    // More than the look-ahead: the count is not known in advance.
    std::string json = R"({"L":[)";
    // 40000 items of seven characters each (six digits and a comma) give about 280000 bytes, past
    // 131072.
    const int n = 40000;
    for (int i = 0; i < n; ++i)
        json += std::to_string(100000 + i) + ",";
    // Turns the trailing comma into the closing bracket.
    json.back() = ']';
    json += "}";
    ASSERT_GT(json.size(), 131072u);
    TSample s;
    ASSERT_TRUE(RecordLoadJSON(&s, json, SampleType()));
    ASSERT_EQ(s.L.size(), size_t(n));
    EXPECT_EQ(s.L.back(), 100000 + n - 1);
}

// Member names are escaped when written and matched unescaped when read.
TEST(RecordJson, NamesWithQuotesAndBackslashesRoundTrip)
{
    struct TQuoted {
        int32_t a = 0;
        int32_t b = 0;
    };
    // Quoting a name in the definition lets it hold a double quote or a backslash.
    static const TRecordType& type =
        TRecordType::Make<TQuoted>("TQuotedNames", R"('x"y':integer 'back\slash':integer)", &TQuoted::a, &TQuoted::b);
    const TQuoted q{1, 2};
    const std::string json = RecordSaveJSON(&q, type);
    // Written names escape the quote and the backslash as JSON strings do.
    EXPECT_EQ(json, R"({"x\"y":1,"back\\slash":2})");
    EXPECT_EQ(RecordSaveJSON(&q, type, soWriteHumanReadable), "{\r\n\t\"x\\\"y\": 1,\r\n\t\"back\\\\slash\": 2\r\n}");
    TQuoted back;
    ASSERT_TRUE(RecordLoadJSON(&back, json, type));
    EXPECT_EQ(back.a, 1);
    EXPECT_EQ(back.b, 2);
}

// Without quotes (twoForceJSONExtended) only names that read back as one
// identifier are written bare; any other name keeps its quotes.
TEST(RecordJson, ExtendedNamesReadBack)
{
    struct TNames {
        int32_t a = 0, b = 0, c = 0, d = 0;
    };
    // Inside a quoted name two single quotes stand for one, so 'it''s' names it's.
    static const TRecordType& type = TRecordType::Make<TNames>(
        "TExtendedNames", "'it''s':integer 'my name':integer 'a:b':integer plain_1:integer", &TNames::a,
        &TNames::b, &TNames::c, &TNames::d);
    const TNames n{1, 2, 3, 4};
    auto w = TTextWriter::CreateOwnedStream();
    w->CustomOptions() |= twoForceJSONExtended;
    RecordWriteJSON(*w, &n, type);
    const std::string json = w->Text();
    // Only plain_1 is bare; the other names hold an apostrophe, a space or a colon.
    EXPECT_EQ(json, R"({"it's":1,"my name":2,"a:b":3,plain_1:4})");
    TNames back;
    ASSERT_TRUE(RecordLoadJSON(&back, json, type)) << json;
    EXPECT_EQ(back.a, 1);
    EXPECT_EQ(back.b, 2);
    EXPECT_EQ(back.c, 3);
    EXPECT_EQ(back.d, 4);
}

// Float members holding infinities or not-a-number read back the quoted texts
// they are written as.
TEST(RecordJson, SpecialFloatMembersRoundTrip)
{
    struct TFloats {
        double d = 0;
        float s = 0;
    };
    static const TRecordType& type =
        TRecordType::Make<TFloats>("TSpecialFloats", "d:double s:single", &TFloats::d, &TFloats::s);
    // Negative infinity in the double and a quiet NaN in the single.
    const TFloats f{-std::numeric_limits<double>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    const std::string json = RecordSaveJSON(&f, type);
    EXPECT_EQ(json, R"({"d":"-Infinity","s":"NaN"})");
    TFloats back;
    ASSERT_TRUE(RecordLoadJSON(&back, json, type));
    EXPECT_EQ(back.d, f.d);
    EXPECT_TRUE(std::isnan(back.s));
    // A quoted number is not accepted for a float member; only the special texts are.
    EXPECT_FALSE(RecordLoadJSON(&back, R"({"d":"1.5","s":0})", type));
}
