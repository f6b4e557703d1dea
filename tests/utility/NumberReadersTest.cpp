// Every reader of numbers from text, fed the limits of each kind and their
// neighbours, long digit strings, fractions, exponents and the special values:
// a number that does not fit is refused, never stored as another number.
//
// The expected values come from a plain model: each text's exact value in
// ten-thousandths (128-bit) and, for the float kinds, the C library's strtod.
#include "utility/DocVariant.h"
#include "utility/DynArray.h"
#include "utility/DynArrayJson.h"
#include "utility/FloatText.h"
#include "utility/FormatUTF8.h"
#include "utility/RecordJson.h"
#include "utility/RecordType.h"
#include "utility/Variant.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace qul;

namespace {

using Int128 = __int128;

constexpr Int128 I128(int64_t v) { return Int128(v); }
constexpr Int128 kTenThousand = 10000;

struct NumberCase {
    const char* text;
    // The exact value times 10^4 when that is whole and small enough to hold here.
    std::optional<Int128> tenThousandths;
};

// 2^64 - 1 and friends, times 10^4.
constexpr Int128 U64Max = Int128(UINT64_MAX);

const NumberCase kNumberCases[] = {
    {"0", 0},
    {"-0", 0},
    {"7", 7 * kTenThousand},
    {"255", 255 * kTenThousand},
    {"256", 256 * kTenThousand},
    {"-1", -1 * kTenThousand},
    {"65535", 65535 * kTenThousand},
    {"65536", 65536 * kTenThousand},
    {"-32769", -32769 * kTenThousand},
    {"2147483647", I128(INT32_MAX) * kTenThousand},
    {"2147483648", (I128(INT32_MAX) + 1) * kTenThousand},
    {"-2147483648", I128(INT32_MIN) * kTenThousand},
    {"-2147483649", (I128(INT32_MIN) - 1) * kTenThousand},
    {"3000000000", I128(3000000000) * kTenThousand},
    {"4294967295", I128(UINT32_MAX) * kTenThousand},
    {"4294967296", (I128(UINT32_MAX) + 1) * kTenThousand},
    {"99999999999", I128(99999999999) * kTenThousand},
    {"922337203685477", I128(922337203685477) * kTenThousand},
    {"922337203685478", I128(922337203685478) * kTenThousand},
    {"9223372036854775807", I128(INT64_MAX) * kTenThousand},
    {"9223372036854775808", (I128(INT64_MAX) + 1) * kTenThousand},
    {"-9223372036854775808", I128(INT64_MIN) * kTenThousand},
    {"-9223372036854775809", (I128(INT64_MIN) - 1) * kTenThousand},
    {"18446744073709551615", U64Max * kTenThousand},
    {"18446744073709551616", (U64Max + 1) * kTenThousand},
    {"36893488147419103232", (U64Max + 1) * 2 * kTenThousand},
    {"1000000000000000000000000000000000000000", std::nullopt},
    {"-1000000000000000000000000000000000000000", std::nullopt},
    {"1.9", 19000},
    {"-1.9", -19000},
    {"2.0", 20000},
    {"0.5", 5000},
    {"1.2345", 12345},
    {"1.23456", std::nullopt},
    {"1e3", 1000 * kTenThousand},
    {"1.5E1", 15 * kTenThousand},
    {"2e-1", 2000},
    {"1e-5", std::nullopt},
    {"1e19", Int128(10000000000000000000ull) * kTenThousand},
    {"1e20", std::nullopt},
    {"1e400", std::nullopt},
    {"-1e400", std::nullopt},
    {"1e-400", std::nullopt},
    {"3.5e38", std::nullopt},
    {"1.7976931348623157e308", std::nullopt},
    {"NaN", std::nullopt},
    {"Infinity", std::nullopt},
    {"-", std::nullopt},
    {"12abc", std::nullopt},
};

// The whole value of a case, when it has one.
std::optional<Int128> WholeValue(const NumberCase& c)
{
    if (!c.tenThousandths || *c.tenThousandths % kTenThousand != 0)
        return std::nullopt;
    return *c.tenThousandths / kTenThousand;
}

// Whether the text is a number at all (what a float reader may take), by strtod.
bool IsNumberText(const char* text, double& value)
{
    const std::string s(text);
    if (s.empty() || s == "NaN" || s == "Infinity")
        return false;
    char* end = nullptr;
    value = std::strtod(s.c_str(), &end);
    return end && *end == 0 && end != s.c_str();
}

struct KindRange {
    const char* name;
    Int128 min, max;
};

template <typename T>
KindRange RangeOf(const char* name)
{
    return {name, Int128(std::numeric_limits<T>::min()), Int128(std::numeric_limits<T>::max())};
}

// The value expected in an integer of the range, or nothing when the reader must refuse.
std::optional<Int128> Expected(const NumberCase& c, const KindRange& r)
{
    const std::optional<Int128> v = WholeValue(c);
    if (!v || *v < r.min || *v > r.max)
        return std::nullopt;
    return v;
}

std::optional<Int128> ExpectedCurrency(const NumberCase& c)
{
    if (!c.tenThousandths || *c.tenThousandths < INT64_MIN || *c.tenThousandths > INT64_MAX)
        return std::nullopt;
    return c.tenThousandths;
}

// Float kinds: the strtod value when the type holds it.
template <typename F>
std::optional<F> ExpectedFloat(const NumberCase& c)
{
    double d = 0;
    if (!IsNumberText(c.text, d) || !std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<F>::max()))
        return std::nullopt;
    return F(d);
}

std::string Show(Int128 v)
{
    const bool negative = v < 0;
    unsigned __int128 m = negative ? 0 - (unsigned __int128)v : (unsigned __int128)v;
    std::string s;
    do {
        s.insert(s.begin(), char('0' + int(m % 10)));
        m /= 10;
    } while (m != 0);
    return negative ? "-" + s : s;
}

// One dynamic array of T read from [text]: the item, or nothing when refused.
template <typename T>
std::optional<T> ArrayRead(const std::string& text)
{
    std::vector<T> v;
    if (!TDynArray<T>(v).LoadFromJSON("[" + text + "]") || v.size() != 1)
        return std::nullopt;
    return v[0];
}

template <typename T>
void CheckIntegerArray(const KindRange& r)
{
    for (const NumberCase& c : kNumberCases) {
        const std::optional<Int128> want = Expected(c, r);
        const std::optional<T> got = ArrayRead<T>(c.text);
        ASSERT_EQ(got.has_value(), want.has_value()) << r.name << " array, " << c.text;
        if (want)
            EXPECT_EQ(Show(Int128(*got)), Show(*want)) << r.name << " array, " << c.text;
    }
}

struct TNumberRecord {
    uint8_t b = 0;
    uint16_t w = 0;
    uint32_t c = 0;
    int32_t i = 0;
    int64_t i64 = 0;
    uint64_t q = 0;
    float s = 0;
    double d = 0;
    int64_t cur = 0;
};

const TRecordType& NumberRecordType()
{
    static const TRecordType& t = TRecordType::Make<TNumberRecord>(
        "TNumberRecord", "b:byte w:word c:cardinal i:integer i64:Int64 q:QWord s:single d:double cur:currency",
        &TNumberRecord::b, &TNumberRecord::w, &TNumberRecord::c, &TNumberRecord::i, &TNumberRecord::i64,
        &TNumberRecord::q, &TNumberRecord::s, &TNumberRecord::d, &TNumberRecord::cur);
    return t;
}

// One member of a record read from {"member":text}: the member, or nothing when refused.
template <typename T>
std::optional<T> RecordRead(const char* member, T TNumberRecord::*field, const std::string& text)
{
    TNumberRecord r;
    if (!RecordLoadJSON(&r, std::string("{\"") + member + "\":" + text + "}", NumberRecordType()))
        return std::nullopt;
    return r.*field;
}

template <typename T>
void CheckIntegerMember(const KindRange& r, const char* member, T TNumberRecord::*field)
{
    for (const NumberCase& c : kNumberCases) {
        const std::optional<Int128> want = Expected(c, r);
        const std::optional<T> got = RecordRead(member, field, c.text);
        ASSERT_EQ(got.has_value(), want.has_value()) << "record " << member << ", " << c.text;
        if (want)
            EXPECT_EQ(Show(Int128(*got)), Show(*want)) << "record " << member << ", " << c.text;
    }
}

template <typename F, typename Read>
void CheckFloatReader(const char* what, Read read)
{
    for (const NumberCase& c : kNumberCases) {
        const std::optional<F> want = ExpectedFloat<F>(c);
        const std::optional<F> got = read(std::string(c.text));
        ASSERT_EQ(got.has_value(), want.has_value()) << what << ", " << c.text;
        if (want)
            EXPECT_EQ(*got, *want) << what << ", " << c.text;
    }
}

} // namespace

TEST(NumberReaders, DynamicArrayItemsOutOfRangeAreRefused)
{
    CheckIntegerArray<uint8_t>(RangeOf<uint8_t>("Byte"));
    CheckIntegerArray<uint16_t>(RangeOf<uint16_t>("Word"));
    CheckIntegerArray<uint32_t>(RangeOf<uint32_t>("Cardinal"));
    CheckIntegerArray<int32_t>(RangeOf<int32_t>("Integer"));
    CheckIntegerArray<int64_t>(RangeOf<int64_t>("Int64"));
    CheckIntegerArray<uint64_t>(RangeOf<uint64_t>("QWord"));
    for (const NumberCase& c : kNumberCases) {
        const std::optional<Int128> want = ExpectedCurrency(c);
        const std::optional<Currency> got = ArrayRead<Currency>(c.text);
        ASSERT_EQ(got.has_value(), want.has_value()) << "Currency array, " << c.text;
        if (want)
            EXPECT_EQ(Show(got->value), Show(*want)) << "Currency array, " << c.text;
    }
    CheckFloatReader<float>("Single array", [](const std::string& t) { return ArrayRead<float>(t); });
    CheckFloatReader<double>("Double array", [](const std::string& t) { return ArrayRead<double>(t); });
}

TEST(NumberReaders, RecordMembersOutOfRangeAreRefused)
{
    CheckIntegerMember(RangeOf<uint8_t>("Byte"), "b", &TNumberRecord::b);
    CheckIntegerMember(RangeOf<uint16_t>("Word"), "w", &TNumberRecord::w);
    CheckIntegerMember(RangeOf<uint32_t>("Cardinal"), "c", &TNumberRecord::c);
    CheckIntegerMember(RangeOf<int32_t>("Integer"), "i", &TNumberRecord::i);
    CheckIntegerMember(RangeOf<int64_t>("Int64"), "i64", &TNumberRecord::i64);
    CheckIntegerMember(RangeOf<uint64_t>("QWord"), "q", &TNumberRecord::q);
    for (const NumberCase& c : kNumberCases) {
        const std::optional<Int128> want = ExpectedCurrency(c);
        const std::optional<int64_t> got = RecordRead("cur", &TNumberRecord::cur, c.text);
        ASSERT_EQ(got.has_value(), want.has_value()) << "record cur, " << c.text;
        if (want)
            EXPECT_EQ(Show(*got), Show(*want)) << "record cur, " << c.text;
    }
    CheckFloatReader<float>("record s", [](const std::string& t) { return RecordRead("s", &TNumberRecord::s, t); });
    CheckFloatReader<double>("record d", [](const std::string& t) { return RecordRead("d", &TNumberRecord::d, t); });
}

TEST(NumberReaders, VariantsHoldTheNumberWrittenOrNoNumber)
{
    // A variant takes the kind that holds the value (or keeps the text); what it
    // holds as a number is the number written.
    for (const bool allowDouble : {false, true}) {
        for (const NumberCase& c : kNumberCases) {
            std::string text = c.text;
            TVariant v;
            LoadVariantFromJSON(v, text.data(), nullptr, 0, allowDouble);
            const std::string where = std::string(c.text) + (allowDouble ? " (doubles allowed)" : "");
            int64_t i = 0;
            double d = 0;
            if (v.VType() == varCurrency) {
                ASSERT_TRUE(c.tenThousandths) << where;
                EXPECT_EQ(Show(v.AsInt64Bits()), Show(*c.tenThousandths)) << where;
            } else if (VariantToInt64(v, i) && v.VType() != varNull && v.VType() != varEmpty) {
                ASSERT_TRUE(WholeValue(c)) << where;
                EXPECT_EQ(Show(i), Show(*WholeValue(c))) << where;
            } else if (v.VType() == varDouble) {
                ASSERT_TRUE(IsNumberText(c.text, d) && std::isfinite(d)) << where;
                EXPECT_EQ(v.AsDouble(), d) << where;
            }
        }
    }
}

TEST(NumberReaders, TextToNumberRoutinesReportWhatDoesNotFit)
{
    for (const NumberCase& c : kNumberCases) {
        int err = 0;
        const int32_t i = TextToIntegerWithError(c.text, err);
        const std::optional<Int128> want32 = Expected(c, RangeOf<int32_t>("Integer"));
        // The checked 32-bit reader takes plain digits only.
        const bool plain32 = want32 && std::string(c.text).find_first_of(".eE") == std::string::npos;
        EXPECT_EQ(err == 0, plain32) << "TextToIntegerWithError " << c.text;
        if (plain32 && err == 0)
            EXPECT_EQ(Show(i), Show(*want32)) << c.text;

        const int64_t i64 = TextToInt64WithError(c.text, err);
        const std::optional<Int128> want64 = Expected(c, RangeOf<int64_t>("Int64"));
        const bool plain64 = want64 && std::string(c.text).find_first_of(".eE") == std::string::npos;
        EXPECT_EQ(err == 0, plain64) << "TextToInt64WithError " << c.text;
        if (plain64 && err == 0)
            EXPECT_EQ(Show(i64), Show(*want64)) << c.text;

        // The 80-bit reader holds what strtold holds.
        const long double x = TextToExtended(c.text, err);
        double d = 0;
        const long double wide = std::strtold(c.text, nullptr);
        const bool finite = IsNumberText(c.text, d) && std::isfinite(wide);
        EXPECT_EQ(err == 0, finite) << "TextToExtended " << c.text;
        if (finite && err == 0)
            EXPECT_EQ(x, wide) << c.text;
    }
}

TEST(NumberReaders, WrappedExampleLoadsNoMore)
{
    std::vector<int32_t> v;
    TDynArray<int32_t> a(v);
    EXPECT_FALSE(a.LoadFromJSON("[3000000000,2147483648,-2147483649,99999999999]"));
    EXPECT_FALSE(a.LoadFromJSON("[1.9,1e3]"));
    ASSERT_TRUE(a.LoadFromJSON("[1e3,-2147483648,2147483647]"));
    EXPECT_EQ(v, (std::vector<int32_t>{1000, INT32_MIN, INT32_MAX}));
}
