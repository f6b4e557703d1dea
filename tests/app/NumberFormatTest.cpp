/*
 * Exercises parsing (StrToReal), formatting (RealToStr, FormatFloatPattern), the input filters and
 * the stored number-format settings, all steered by shared globals. DecimalSeparator,
 * NumberFormatCode, AlignPrefix and DecimalSeparatorChoice are assigned before each call and the
 * result compared. Expected texts are written with "." and passed through InSeparator, so each
 * formatting case runs under both separators. A DecimalSeparatorChoice takes effect only once
 * ApplyDecimalSeparatorChoice, WriteNumberFormatSettings or ReadNumberFormatSettings runs, which
 * rebuilds DecimalSeparator and FormatFieldChars. The globals carry over between steps, so
 * statement order matters.
 */
#include "app/CalidrexDecla.h"
#include "MessageRecorder.h"
#include "app/NumberFormat.h"
#include "platform/RegistryIni.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"

#include <gtest/gtest.h>

#include <functional>

#include <QFile>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

// The two separators each parse and format case runs under; the loops copy each into the global
// DecimalSeparator in turn.
const QChar Separators[] = {QLatin1Char('.'), QLatin1Char(',')};

// The expected text written with "." as separator, in the separator in use.
QString InSeparator(const char* text)
{
    QString s = QString::fromLatin1(text);
    // Every '.' becomes the separator in force, so " 1.23E+3" is compared as " 1,23E+3" under ',';
    // expected texts therefore use '.' only as the decimal point.
    s.replace(QLatin1Char('.'), DecimalSeparator);
    return s;
}

QString Filtered(void (*filter)(QString&), const char* text)
{
    // Read as UTF-8 so multibyte input reaches the filter as characters; the filter edits the
    // string in place and the result is returned for inline comparison.
    QString s = QString::fromUtf8(text);
    filter(s);
    return s;
}

} // namespace

// The table runs under both separators: '.' and ',' are each read as the decimal point whatever
// DecimalSeparator is. Text that is not one plain number gives 0 rather than failing, such as two
// separators, digit grouping, lone signs, blanks, trailing text or "1e400". "1e-27" is read, but
// "1e-30" and "-1e-29" give 0, so values that small count as unreadable too.
TEST(StrToReal, AcceptsEitherSeparatorAndGivesZeroForAnythingElse)
{
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"1.5", 1.5},      {"1,5", 1.5},      {" -2.5e1 ", -25}, {"2E3", 2000},     {"+4", 4},
        {".5", 0.5},       {"1e-27", 1e-27},  {"1.5.2", 0},      {"1,000.5", 0},    {"1.000,5", 0},
        {"-", 0},          {"+", 0},          {"", 0},           {"   ", 0},        {"1#2", 0},
        {"1e-30", 0},      {"-1e-29", 0},     {"1e400", 0},      {"abc", 0},        {"1 2", 0},
        {"1e", 0},         {"e5", 0},         {"--1", 0},        {"1.5x", 0},       {"\xc2\xbd", 0},
    };
    for (QChar sep : Separators) {
        DecimalSeparator = sep;
        for (const Case& c : cases)
            EXPECT_EQ(StrToReal(QString::fromUtf8(c.text)), c.value) << c.text << " with '" << char(sep.unicode()) << "'";
    }
}

// NumberFormatCode 0 is the scientific form, and only the first argument varies. The first
// character is a space or '-'. Width 8 gives three significant digits and a one-digit exponent, 9
// the same digits with two exponent digits, and 10 and 13 add mantissa digits. Rounding may carry
// into the exponent, so 9.996 becomes " 1.00E+1", and -0.0 prints as " 0.00E+0". Widths 3, 14 and
// -1 give just "0".
TEST(RealToStr, ScientificPatternsByWidth)
{
    struct Case {
        int sciWidth;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {8, 1234.5, " 1.23E+3"},  {8, -0.5, "-5.00E-1"},      {9, 1234.5, " 1.23E+03"},
        {4, 1234.5, " 1.2E+03"},  {7, -1234.5, "-1.2E+03"},     {10, 1234.5, " 1.235E+03"},
        {13, 1234.5, " 1.234500E+03"}, {8, 0.0, " 0.00E+0"}, {8, -0.0, " 0.00E+0"},
        {8, 9.996, " 1.00E+1"},   {9, 1e-300, " 1.00E-300"},   {8, 1e20, " 1.00E+20"},
        // Halves round away from zero; a double just below a half rounds down.
        {4, 0.125, " 1.3E-01"},   {4, -0.125, "-1.3E-01"},     {4, 1.15, " 1.1E+00"},
        {3, 1234.5, "0"},         {14, 1234.5, "0"},           {-1, 1.0, "0"},
    };
    NumberFormatCode = 0;
    for (QChar sep : Separators) {
        DecimalSeparator = sep;
        for (const Case& c : cases)
            EXPECT_EQ(RealToStr(c.sciWidth, 8, 3, c.value), InSeparator(c.text)) << c.sciWidth << " " << c.value;
    }
}

// The pattern splits at ';' into positive, negative and zero sections: -1.5 takes "(0.00)" and
// gives "(1.50)", while -0.001 rounds to zero and takes "zero". With a single section, a value
// rounding to zero loses its minus sign ("0.00"), but -2.0 keeps it. "000.0#" pads to three
// integer digits, and in "00.0E+0" the two integer digits shift the exponent, so 12345 gives
// "12.3E+3".
TEST(FormatFloatPattern, SectionsChooseBySign)
{
    struct Case {
        const char* pattern;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {"0.##;(0.00);zero", -1.5, "(1.50)"}, {"0.##;(0.00);zero", 1.5, "1.5"},
        {"0.##;(0.00);zero", -0.001, "zero"}, {"0.00", -0.001, "0.00"},
        {"0.00", -2.0, "-2.00"},              {"000.0#", 1.5, "001.5"},
        {"00.0E+0", 12345, "12.3E+3"},        {"0.00E-00", 0.00123, "1.23E-03"},
    };
    for (QChar sep : Separators) {
        DecimalSeparator = sep;
        for (const Case& c : cases)
            EXPECT_EQ(FormatFloatPattern(QString::fromLatin1(c.pattern), c.value), InSeparator(c.text))
                << c.pattern << " " << c.value;
    }
}

// NumberFormatCode 1 pads to the width: AlignPrefix "-" puts the spaces after the number, an empty
// prefix before it. A width smaller than the text does not cut it (width 3 gives "1234.568"). With
// 0 decimals, 2.5 rounds to "3", and -0.0004 at 3 decimals shows "0.000" with no sign.
TEST(RealToStr, FixedFormatPadsToWidth)
{
    struct Case {
        const char* prefix;
        int width, decimals;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {"-", 10, 3, 1.5, "1.500     "},  {"", 10, 3, 1.5, "     1.500"},
        {"-", 10, 3, -1.5, "-1.500    "}, {"", 3, 3, 1234.5678, "1234.568"},
        {"-", 0, 0, 2.5, "3"},            {"-", 0, 0, 0.4, "0"},
        {"-", 0, 3, -0.0004, "0.000"},    {"-", 8, 2, 0.0, "0.00    "},
        {"", 8, 1, 1.15, "     1.1"},     {"-", 0, 2, 1e6, "1000000.00"},
    };
    NumberFormatCode = 1;
    for (QChar sep : Separators) {
        DecimalSeparator = sep;
        for (const Case& c : cases) {
            AlignPrefix = QString::fromLatin1(c.prefix);
            EXPECT_EQ(RealToStr(8, c.width, c.decimals, c.value), InSeparator(c.text)) << c.value;
        }
    }
}

// NumberFormatCode 2 treats decimals as a count of significant digits and drops trailing zeros.
// For example, 1234.5 at 3 digits gives "1.23E3", 100.0 stays "100", 0.0001234 at 2 gives
// "0.00012", and 999.9 at 3 rounds to 1000, shown as "1E3". The exponent has no '+' and no leading
// zeros. Width 8 pads on the right under the "-" prefix, and width 0 adds no padding.
TEST(RealToStr, AutomaticFormatUsesSignificantDigits)
{
    struct Case {
        int width, decimals;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {8, 3, 1234.5, "1.23E3  "}, {8, 3, 0.5, "0.5     "},   {8, 3, 100.0, "100     "},
        {0, 3, 1e-6, "1E-6"},       {0, 3, 1.5e20, "1.5E20"},  {0, 3, 0.0, "0"},
        {0, 2, 0.0001234, "0.00012"}, {0, 5, -2.0 / 3.0, "-0.66667"}, {0, 3, 999.9, "1E3"},
        {0, 0, 7.3, "7"},
    };
    NumberFormatCode = 2;
    AlignPrefix = QStringLiteral("-");
    for (QChar sep : Separators) {
        DecimalSeparator = sep;
        for (const Case& c : cases)
            EXPECT_EQ(RealToStr(8, c.width, c.decimals, c.value), InSeparator(c.text)) << c.value;
    }
}

// Formats 0 to 2, with NaN, both infinities, the largest double, the smallest denormal and -1e300,
// at negative, zero, ordinary and very large widths, must each return some text; an exception
// escaping RealToStr would also fail the test.
TEST(RealToStr, NeverRaises)
{
    const double odd[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::denorm_min(), -1e300};
    for (int code = 0; code <= 2; ++code) {
        NumberFormatCode = code;
        for (double v : odd)
            for (int w : {-5, 0, 8, 1000000})
                EXPECT_FALSE(RealToStr(8, w, w, v).isEmpty()) << code << " " << v << " " << w;
    }
    NumberFormatCode = 1;
    EXPECT_EQ(RealToStr(8, 0, 2, std::numeric_limits<double>::quiet_NaN()), QStringLiteral("NAN"));
    EXPECT_EQ(RealToStr(8, 0, 2, -std::numeric_limits<double>::infinity()), QStringLiteral("-INF"));
    // An unknown format code gives no text.
    NumberFormatCode = 3;
    EXPECT_EQ(RealToStr(8, 8, 2, 1.0), QString());
}

// FilterRealText keeps digits, signs, 'E' and both separators; FilterIntegerText drops separators,
// '-' and the non-ASCII character but keeps the space.
TEST(InputFilters, KeepOnlyTheCharactersOfTheirSet)
{
    EXPECT_EQ(Filtered(FilterRealText, "a1b2"), QStringLiteral("12"));
    EXPECT_EQ(Filtered(FilterIntegerText, "1.5"), QStringLiteral("15"));
    EXPECT_EQ(Filtered(FilterIntegerText, " 1\xef\xbc\x92-3"), QStringLiteral(" 13"));
    // Before the settings are read both separators are accepted.
    EXPECT_EQ(Filtered(FilterRealText, "-1.5,2E+3x"), QStringLiteral("-1.5,2E+3"));

    // Choice 2 puts ',' in force, and ApplyDecimalSeparatorChoice is what rebuilds
    // FormatFieldChars, so it has to follow the assignment; set 2 then takes ',' and 'H' but not
    // '.'.
    DecimalSeparatorChoice = 2;
    ApplyDecimalSeparatorChoice();
    EXPECT_TRUE(FormatFieldChars[2].test('H') && FormatFieldChars[2].test(',') && !FormatFieldChars[2].test('.'));
    EXPECT_FALSE(FormatFieldChars[3].test(' '));
}

// A number field keeps either separator, whichever is in use, so that what the
// user typed reads as the number typed: "0.015" under "," is 0.015, not 15.
TEST(InputFilters, NumberTypedWithEitherSeparatorReadsAsThatNumber)
{
    // Under both choices the typed text passes FilterRealText and then StrToReal. The filter only
    // strips foreign characters ("1.5x" becomes "1.5") and keeps both separators. So "0,015" under
    // '.' still reads as 0.015, and "1.5,2" reaches the parser whole and gives 0.
    struct Case {
        const char* typed;
        double value;
    };
    const Case cases[] = {
        {"0.015", 0.015}, {"0,015", 0.015}, {"1.5E-3", 0.0015}, {"-2,25e2", -225.0},
        {"1.5x", 1.5},    {" 12 ", 12.0},   {"1.5,2", 0.0}, // two separators: no number
    };
    for (int choice : {1, 2}) {
        DecimalSeparatorChoice = choice;
        ApplyDecimalSeparatorChoice();
        for (const Case& c : cases) {
            QString s = QString::fromLatin1(c.typed);
            FilterRealText(s);
            EXPECT_DOUBLE_EQ(StrToReal(s), c.value) << c.typed << " with separator " << choice;
        }
    }
    // With choice 2 still in force, the filter keeps both separators of "1.5,2" rather than
    // trimming it into another number.
    EXPECT_EQ(Filtered(FilterRealText, "1.5,2"), QStringLiteral("1.5,2"));
}

TEST(NumberFormatSettings, FreshUserGetsScientificLeftAlignedSystemSeparator)
{
    // Every global starts away from what the read should give, so each check below shows
    // ReadNumberFormatSettings assigned it.
    AlignPrefix.clear();
    NumberFormatCode = 2;
    DecimalSeparatorChoice = 1;
    SystemDecimalSeparator = QLatin1Char(',');
    DecimalSeparator = QLatin1Char('.');
    MessageRecorder messages;
    // With nothing stored, the read gives left alignment, format 0 and choice 0, and choice 0
    // takes DecimalSeparator from SystemDecimalSeparator; the recorder shows that missing values
    // are not reported.
    ReadNumberFormatSettings();
    EXPECT_EQ(AlignPrefix, QStringLiteral("-"));
    EXPECT_EQ(NumberFormatCode, 0);
    EXPECT_EQ(DecimalSeparatorChoice, 0);
    EXPECT_EQ(DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(messages.Count(), 0);
}

TEST(NumberFormatSettings, WrittenChoicesReadBackAndApply)
{
    AlignPrefix.clear();
    NumberFormatCode = 2;
    DecimalSeparatorChoice = 2;
    // Writing also applies the choice: choice 2 puts ',' in force before anything is read.
    ASSERT_TRUE(WriteNumberFormatSettings());
    EXPECT_EQ(DecimalSeparator, QLatin1Char(','));

    AlignPrefix = QStringLiteral("-");
    NumberFormatCode = 0;
    DecimalSeparatorChoice = 0;
    DecimalSeparator = QLatin1Char('.');
    // The globals were first set to the opposite values, so the read must restore each written one
    // and rebuild FormatFieldChars for ','.
    ReadNumberFormatSettings();
    EXPECT_EQ(AlignPrefix, QString());
    EXPECT_EQ(NumberFormatCode, 2);
    EXPECT_EQ(DecimalSeparatorChoice, 2);
    EXPECT_EQ(DecimalSeparator, QLatin1Char(','));
    EXPECT_TRUE(FormatFieldChars[0].test(',') && !FormatFieldChars[0].test('.'));
    // Parsing still accepts '.' while ',' is in force.
    EXPECT_EQ(StrToReal(QStringLiteral("1.25")), 1.25);
}

TEST(NumberFormatSettings, SystemChoiceRestoresTheSystemSeparator)
{
    SystemDecimalSeparator = QLatin1Char(',');
    DecimalSeparatorChoice = 1;
    // Choice 1 forces '.' even though the system separator is ','; choice 0 below follows
    // SystemDecimalSeparator again.
    WriteNumberFormatSettings();
    EXPECT_EQ(DecimalSeparator, QLatin1Char('.'));

    DecimalSeparatorChoice = 0;
    WriteNumberFormatSettings();
    EXPECT_EQ(DecimalSeparator, QLatin1Char(','));
    EXPECT_TRUE(FormatFieldChars[1].test(',') && !FormatFieldChars[1].test('.'));

    // Reading the stored choice 0 after another separator was set does the same.
    DecimalSeparator = QLatin1Char('.');
    ReadNumberFormatSettings();
    EXPECT_EQ(DecimalSeparator, QLatin1Char(','));
}

// Every settings read that reports a failed read, with a value that cannot be
// read: the error is reported once (its class, text 1185, which setting and
// what it holds) and the previous choices stay.
TEST(NumberFormatSettings, AStoredChoiceThatCannotBeReadIsReportedAndThePreviousStays)
{
    // Each case stores one unreadable value: the format code as text or out of range ("7", "-1"),
    // the alignment as other text or as a float, the separator choice as "1,5" or "3", or the
    // workspace kind as text.
    struct Case {
        const char* section;
        const char* ident;
        std::function<void(TRegistryIni&)> store;
        bool workspace; // else the number format
    };
    // Builds a store step that writes one string value under the given section and ident.
    const auto text = [](const char* s, const char* i, const char* v) {
        return [=](TRegistryIni& r) { r.WriteString(QLatin1String(s), QLatin1String(i), QLatin1String(v)); };
    };
    const Case cases[] = {
        {"UitvoerNumeriekFormaat", "UitvoerNumeriekFormaat", text("UitvoerNumeriekFormaat", "UitvoerNumeriekFormaat", "abc"), false},
        {"UitvoerNumeriekFormaat", "UitvoerNumeriekFormaat", text("UitvoerNumeriekFormaat", "UitvoerNumeriekFormaat", "7"), false},
        {"UitvoerNumeriekFormaat", "UitvoerNumeriekFormaat", text("UitvoerNumeriekFormaat", "UitvoerNumeriekFormaat", "-1"), false},
        {"Uitlijnen", "Uitlijnen", text("Uitlijnen", "Uitlijnen", "maybe"), false},
        {"Uitlijnen", "Uitlijnen",
         [](TRegistryIni& r) { r.WriteFloat(QStringLiteral("Uitlijnen"), QStringLiteral("Uitlijnen"), 0.0); }, false},
        {"DecimaalScheidingsTeken", "DecimaalScheidingsTeken", text("DecimaalScheidingsTeken", "DecimaalScheidingsTeken", "1,5"), false},
        {"DecimaalScheidingsTeken", "DecimaalScheidingsTeken", text("DecimaalScheidingsTeken", "DecimaalScheidingsTeken", "3"), false},
        {"WeergaveWerkbladCalidrex", "Type_Afbeelding", text("WeergaveWerkbladCalidrex", "Type_Afbeelding", "picture"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "\\" + c.ident);
        // Removing the file first leaves this case's value as the only one stored.
        QFile::remove(TRegistryIni::FileName());
        {
            TRegistryIni reg(SettingsKey);
            c.store(reg);
        }
        // Non-default values, so the checks below show that the failed read changed nothing.
        AlignPrefix.clear();
        NumberFormatCode = 1;
        DecimalSeparatorChoice = 2;
        DecimalSeparator = QLatin1Char(',');
        QString path = QStringLiteral("/pictures/before.jpg"), folder = QStringLiteral("/pictures");
        int kind = 2;
        MessageRecorder messages;
        if (c.workspace)
            ReadWorkspaceSettings(path, kind, folder);
        else
            ReadNumberFormatSettings();
        ASSERT_EQ(messages.Count(), 1);
        const RecordedMessage& m = messages.messages[0];
        EXPECT_EQ(m.type, mtError);
        // The text begins with the error's class name followed by UI text 1185, and must name the
        // section of the bad value.
        EXPECT_TRUE(m.text.startsWith(QStringLiteral("ESettingsReadError") + LoadUIText(1185))) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(QLatin1String(c.section))) << m.text.toStdString();
        // The previous choices, separator and picture stay.
        EXPECT_EQ(AlignPrefix, QString());
        EXPECT_EQ(NumberFormatCode, 1);
        EXPECT_EQ(DecimalSeparatorChoice, 2);
        EXPECT_EQ(DecimalSeparator, QLatin1Char(','));
        EXPECT_EQ(path, QStringLiteral("/pictures/before.jpg"));
        EXPECT_EQ(kind, 2);
        EXPECT_EQ(folder, QStringLiteral("/pictures"));
    }
    QFile::remove(TRegistryIni::FileName());
}

// The status bar shows the separator and format in force after every change:
// each change shows them, as they then are.
TEST(NumberFormatSettings, StatusBarFollowsTheChoices)
{
    using TShown = std::pair<QChar, int>;
    std::vector<TShown> shown;
    // The display callback records the separator and format in force each time the status bar
    // would be shown.
    SetNumberFormatDisplay([&] { shown.emplace_back(DecimalSeparator, NumberFormatCode); });
    // Reading shows once; format 0 is what the read gives when no readable format is stored.
    ReadAndShowNumberFormat();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), TShown(DecimalSeparator, 0));
    NumberFormatCode = 1;
    DecimalSeparatorChoice = 2;
    WriteAndShowNumberFormat();
    EXPECT_EQ(shown.back(), TShown(QLatin1Char(','), 1));
    // A separator put in force by itself (the number-format dialog's choice).
    SetDecimalSeparator(QLatin1Char('.'));
    EXPECT_EQ(shown.back(), TShown(QLatin1Char('.'), 1));
    SetDecimalSeparator(QLatin1Char(','));
    EXPECT_EQ(shown.back(), TShown(QLatin1Char(','), 1));
    // Nothing while the program closes for an update.
    const size_t count = shown.size();
    // While ClosingForUpdate is set, neither writing nor SetDecimalSeparator calls the display.
    ClosingForUpdate = true;
    WriteAndShowNumberFormat();
    SetDecimalSeparator(QLatin1Char('.'));
    SetDecimalSeparator(QLatin1Char(','));
    EXPECT_EQ(shown.size(), count);
    SetNumberFormatDisplay(nullptr);
    // With no display installed, showing must still return normally.
    ShowNumberFormat();

    // The separator ',' and format 1 left by the steps above give these captions under
    // LanguageOffset 20000.
    LanguageOffset = 20000;
    TNumberFormatTexts t = NumberFormatStatusTexts();
    EXPECT_EQ(t.SeparatorCharacter, QStringLiteral(","));
    EXPECT_EQ(t.SeparatorCaption, QStringLiteral("  as decimal separation character"));
    EXPECT_EQ(t.FormatCaption, QStringLiteral("Fixed decimal character"));
    EXPECT_EQ(t.Hint, QStringLiteral("Decimal numerical separation character and number formats"));
    const int codes[] = {0, 2};
    const char* captions[] = {"Scientific format", "Automatic formatting"};
    for (int i = 0; i < 2; ++i) {
        NumberFormatCode = codes[i];
        EXPECT_EQ(NumberFormatStatusTexts().FormatCaption, QString::fromLatin1(captions[i]));
    }
    // NumberFormatCode is still 2 from the loop; under LanguageOffset 10000 its caption is UI text
    // 1126 instead of the 20000 wording.
    LanguageOffset = 10000;
    DecimalSeparator = QLatin1Char('.');
    t = NumberFormatStatusTexts();
    EXPECT_EQ(t.SeparatorCharacter, QStringLiteral("."));
    EXPECT_EQ(t.FormatCaption, LoadUIText(1126));
    EXPECT_NE(t.FormatCaption, QStringLiteral("Automatic formatting"));
}
