// The readers of numbers of the utility library (dynamic arrays, records,
// variants, the text-to-number routines) fed the number texts of
// NumberTextCases.h: a number that does not fit is refused, never stored as
// another number.
#include "utility/DocVariant.h"
#include "utility/DynArray.h"
#include "utility/DynArrayJson.h"
#include "utility/FloatText.h"
#include "utility/FormatUTF8.h"
#include "utility/RecordJson.h"
#include "utility/RecordType.h"
#include "utility/Variant.h"

#include "NumberTextCases.h"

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

using namespace number_cases;

// One dynamic array of T read from [text]: the item, or nothing when refused.
template <typename T>
std::optional<T> ArrayRead(const std::string& text)
{
    std::vector<T> v;
    // Loading fails, or more or fewer than one item is read, and either way the text counts as
    // refused.
    if (!TDynArray<T>(v).LoadFromJSON("[" + text + "]") || v.size() != 1)
        return std::nullopt;
    return v[0];
}

template <typename T>
void CheckIntegerArray(const KindRange& r)
{
    // The presence of a value must match the expectation for the kind's range. Values are compared
    // as Int128 text, so every integer width is compared the same way.
    for (const NumberCase& c : kNumberCases) {
        const std::optional<Int128> want = Expected(c, r);
        const std::optional<T> got = ArrayRead<T>(c.text);
        ASSERT_EQ(got.has_value(), want.has_value()) << r.name << " array, " << c.text;
        if (want)
            EXPECT_EQ(Show(Int128(*got)), Show(*want)) << r.name << " array, " << c.text;
    }
}

// One member of each number kind read by the record loader. cur holds the currency as a raw int64.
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
    // Built once. The description lists each member's name and type in the same order as the
    // member pointers that follow.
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
    // A fresh record for each call, so a refused load can never hand back a value left by an
    // earlier case.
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
            // Only the currency, integer and double kinds are checked. Text, null and empty
            // variants pass with no check.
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
        // An error must be reported exactly when the text is not a plain fit, so "1e3" is refused
        // here even though 1000 fits.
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
        // Success is expected only for number text that stays finite as a long double, and the
        // value must match strtold's.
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
    // One item out of range refuses the whole array, 1.9 refuses its array too, and "1e3" is read
    // as 1000.
    EXPECT_FALSE(a.LoadFromJSON("[3000000000,2147483648,-2147483649,99999999999]"));
    EXPECT_FALSE(a.LoadFromJSON("[1.9,1e3]"));
    ASSERT_TRUE(a.LoadFromJSON("[1e3,-2147483648,2147483647]"));
    EXPECT_EQ(v, (std::vector<int32_t>{1000, INT32_MIN, INT32_MAX}));
}

TEST(NumberReaders, WrittenFloatLimitsReadBack)
{
    // The writer's texts of the largest values (15 and 8 digits, rounded up past
    // the value itself) and of the smallest read back as those values.
    std::vector<double> doubles = {DBL_MAX, -DBL_MAX, std::numeric_limits<double>::denorm_min()};
    std::vector<double> doublesBack;
    // The values are saved as JSON, loaded back and compared exactly.
    ASSERT_TRUE(TDynArray<double>(doublesBack).LoadFromJSON(TDynArray<double>(doubles).SaveToJSON()));
    EXPECT_EQ(doublesBack, doubles);
    std::vector<float> singles = {FLT_MAX, -FLT_MAX, std::numeric_limits<float>::denorm_min()};
    std::vector<float> singlesBack;
    ASSERT_TRUE(TDynArray<float>(singlesBack).LoadFromJSON(TDynArray<float>(singles).SaveToJSON()));
    EXPECT_EQ(singlesBack, singles);
}
