#include "app/NumberFormat.h"

#include "app/CalidrexDecla.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "platform/RegistryIni.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <string>

namespace {

std::function<void()>& NumberFormatDisplay()
{
    static std::function<void()> display;
    return display;
}

// Widths beyond this are taken as this (a caller's slip must not exhaust memory).
constexpr int MaxFieldWidth = 4096;
// Most significant digits shown (the precision of an 80-bit extended real).
constexpr int MaxPrecision = 18;
// Significant digits of the general notation that a picture format falls back on.
constexpr int GeneralPrecision = 15;

// ---------------------------------------------------------------------------
// Decimal digits of a value.

// |value| = 0.D1 D2 ... Dn × 10^Exponent; Digits holds no trailing zeros and is
// empty for zero.
struct TDecimal {
    std::string Digits;
    int Exponent = 0;
    bool Negative = false;
    bool IsZero() const { return Digits.empty(); }
};

// Significant digits of a > 0, with their exponent in the 0.D form.
void ScientificDigits(double a, int significant, std::string& digits, int& exponent)
{
    // Enough room for the exact expansion of any double (at most 767 digits).
    char buf[900];
    const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, significant - 1);
    const std::string_view s(buf, std::size_t(r.ptr - buf));
    const std::size_t e = s.find('e');
    digits.clear();
    for (std::size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            digits += s[i];
    int x = 0;
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), x);
    exponent = x + 1;
}

// The value rounded half away from zero to at most `precision` significant
// digits and at most `decimals` digits after the point.
TDecimal ToDecimal(double value, int precision, int decimals)
{
    TDecimal d;
    d.Negative = std::signbit(value);
    const double a = std::fabs(value);
    if (a == 0)
        return d;

    std::string digits;
    int exponent = 0;
    ScientificDigits(a, 40, digits, exponent);

    const int keep = std::min(precision, exponent + decimals);
    if (keep < 0)
        return TDecimal{};

    // Half away from zero: up when the exact digit at `keep` is 5 or more. The
    // 40 digits are themselves rounded; only a tail of "5000…0" may hide an
    // exact "4999…9", so that case looks at the exact expansion.
    bool up = digits[std::size_t(keep)] >= '5';
    if (digits[std::size_t(keep)] == '5'
        && digits.find_first_not_of('0', std::size_t(keep) + 1) == std::string::npos) {
        std::string exact;
        int exactExponent = 0;
        ScientificDigits(a, 800, exact, exactExponent);
        up = exactExponent == exponent ? exact[std::size_t(keep)] >= '5' : true;
    }

    digits.resize(std::size_t(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && digits[std::size_t(i)] == '9')
            digits[std::size_t(i--)] = '0';
        if (i >= 0) {
            ++digits[std::size_t(i)];
        } else {
            digits.insert(digits.begin(), '1');
            ++exponent;
        }
    }
    const std::size_t last = digits.find_last_not_of('0');
    if (last == std::string::npos)
        return TDecimal{};
    digits.resize(last + 1);
    d.Digits = digits;
    d.Exponent = exponent;
    return d;
}

QChar Digit(const TDecimal& d, int index)
{
    return index >= 0 && index < int(d.Digits.size()) ? QLatin1Char(d.Digits[std::size_t(index)])
                                                       : QLatin1Char('0');
}

QString NonFiniteText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

QString Pad(const QString& s, int width)
{
    width = std::clamp(width, 0, MaxFieldWidth);
    if (s.size() >= width)
        return s;
    const QString blanks(width - s.size(), QLatin1Char(' '));
    return AlignPrefix == QLatin1String("-") ? s + blanks : blanks + s;
}

// "E" with the sign only when negative and no leading zeros: 1.5E20, 1E-6.
QString GeneralExponent(int x)
{
    return QLatin1Char('E') + QString::number(x);
}

// Digits in general notation, trailing zeros already removed.
QString GeneralText(const TDecimal& d, int precision)
{
    if (d.IsZero())
        return QStringLiteral("0");
    QString s;
    if (d.Negative)
        s += QLatin1Char('-');
    const int n = int(d.Digits.size());
    if (d.Exponent > precision || d.Exponent < -3) {
        s += Digit(d, 0);
        if (n > 1) {
            s += DecimalSeparator;
            s += QString::fromLatin1(d.Digits.data() + 1, n - 1);
        }
        return s + GeneralExponent(d.Exponent - 1);
    }
    if (d.Exponent <= 0) {
        s += QLatin1Char('0');
        s += DecimalSeparator;
        s += QString(-d.Exponent, QLatin1Char('0'));
        return s + QString::fromLatin1(d.Digits.data(), n);
    }
    for (int i = 0; i < d.Exponent; ++i)
        s += Digit(d, i);
    if (n > d.Exponent) {
        s += DecimalSeparator;
        s += QString::fromLatin1(d.Digits.data() + d.Exponent, n - d.Exponent);
    }
    return s;
}

// Fixed notation ("%.<decimals>f"): 18 significant digits at most; a value with
// more than 18 digits before the point is written in general notation instead.
QString FixedText(double value, int decimals)
{
    decimals = std::clamp(decimals, 0, MaxPrecision);
    const TDecimal d = ToDecimal(value, MaxPrecision, decimals);
    if (d.Exponent > MaxPrecision)
        return GeneralText(d, MaxPrecision);
    QString s;
    // A value that rounds to zero is written without a sign.
    if (d.Negative && !d.IsZero())
        s += QLatin1Char('-');
    if (d.Exponent <= 0)
        s += QLatin1Char('0');
    for (int i = 0; i < d.Exponent; ++i)
        s += Digit(d, i);
    if (decimals > 0) {
        s += DecimalSeparator;
        for (int i = 0; i < decimals; ++i)
            s += Digit(d, d.Exponent + i);
    }
    return s;
}

// ---------------------------------------------------------------------------
// Pattern sections of the float formatting

struct TPatternSection {
    QString Prefix, Suffix;
    int IntegerZeros = 0;     // "0" places before the point
    int IntegerPlaces = 0;    // "0" and "#" places before the point
    int DecimalZeros = 0;     // "0" places after the point
    int DecimalPlaces = 0;    // "0" and "#" places after the point
    bool HasPoint = false;
    bool Scientific = false;
    bool ExponentPlus = false; // "E+": sign always; "E-": sign only when negative
    int ExponentDigits = 0;
};

TPatternSection ParseSection(const QString& p)
{
    TPatternSection s;
    int i = 0;
    const int n = int(p.size());
    auto isPlace = [&](int k) { return k < n && (p[k] == QLatin1Char('0') || p[k] == QLatin1Char('#')); };
    while (i < n && !isPlace(i) && p[i] != QLatin1Char('.'))
        s.Prefix += p[i++];
    while (isPlace(i)) {
        ++s.IntegerPlaces;
        if (p[i++] == QLatin1Char('0'))
            ++s.IntegerZeros;
    }
    if (i < n && p[i] == QLatin1Char('.')) {
        s.HasPoint = true;
        ++i;
        while (isPlace(i)) {
            ++s.DecimalPlaces;
            if (p[i++] == QLatin1Char('0'))
                ++s.DecimalZeros;
        }
    }
    if (i + 1 < n && (p[i] == QLatin1Char('E') || p[i] == QLatin1Char('e'))
        && (p[i + 1] == QLatin1Char('+') || p[i + 1] == QLatin1Char('-'))) {
        s.Scientific = true;
        s.ExponentPlus = p[i + 1] == QLatin1Char('+');
        i += 2;
        while (i < n && p[i] == QLatin1Char('0') && s.ExponentDigits < 4) {
            ++s.ExponentDigits;
            ++i;
        }
    }
    s.Suffix = p.mid(i);
    return s;
}

QString FormatSection(const TPatternSection& s, double a)
{
    QString out = s.Prefix;
    if (s.Scientific) {
        const int intPlaces = std::max(1, s.IntegerPlaces);
        const int precision = std::clamp(intPlaces + s.DecimalPlaces, 1, MaxPrecision);
        const TDecimal d = ToDecimal(a, precision, 1 << 20);
        const int x = d.IsZero() ? 0 : d.Exponent - intPlaces;
        for (int i = 0; i < intPlaces; ++i)
            out += Digit(d, i);
        int decimals = s.DecimalPlaces;
        while (decimals > s.DecimalZeros && Digit(d, intPlaces + decimals - 1) == QLatin1Char('0'))
            --decimals;
        if (decimals > 0) {
            out += DecimalSeparator;
            for (int i = 0; i < decimals; ++i)
                out += Digit(d, intPlaces + i);
        }
        out += QLatin1Char('E');
        if (x < 0)
            out += QLatin1Char('-');
        else if (s.ExponentPlus)
            out += QLatin1Char('+');
        out += QString::number(std::abs(x)).rightJustified(s.ExponentDigits, QLatin1Char('0'));
    } else {
        const TDecimal d = ToDecimal(a, MaxPrecision, s.DecimalPlaces);
        // More than 18 digits before the point: the value in general notation
        // with 15 significant digits (1.2E30), as fixed notation does.
        if (d.Exponent > MaxPrecision)
            return out + GeneralText(ToDecimal(a, GeneralPrecision, 1 << 20), GeneralPrecision) + s.Suffix;
        const int intDigits = std::max(d.IsZero() ? 0 : d.Exponent, s.IntegerZeros);
        for (int i = 0; i < intDigits; ++i)
            out += Digit(d, d.Exponent - intDigits + i);
        int decimals = s.DecimalPlaces;
        while (decimals > s.DecimalZeros && Digit(d, d.Exponent + decimals - 1) == QLatin1Char('0'))
            --decimals;
        if (decimals > 0) {
            out += DecimalSeparator;
            for (int i = 0; i < decimals; ++i)
                out += Digit(d, d.Exponent + i);
        }
    }
    return out + s.Suffix;
}

// ---------------------------------------------------------------------------

TCharSet CharSet(const char* chars)
{
    TCharSet s;
    for (const char* p = chars; *p; ++p)
        s.set(static_cast<unsigned char>(*p));
    return s;
}

void Filter(QString& S, const TCharSet& allowed)
{
    QString out;
    out.reserve(S.size());
    for (const QChar c : S)
        if (c.unicode() < 256 && allowed.test(c.unicode()))
            out += c;
    S = out;
}

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Text to float under the current separator: [sign] digits [sep digits]
// [E [sign] digits], at least one mantissa digit. False for anything else.
bool TextToFloat(const QString& t, double& value)
{
    std::string c;
    int i = 0;
    const int n = int(t.size());
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        if (t[i] == QLatin1Char('-'))
            c += '-';
        ++i;
    }
    int mantissaDigits = 0;
    while (i < n && IsDigit(t[i])) {
        c += char(t[i++].unicode());
        ++mantissaDigits;
    }
    if (i < n && t[i] == DecimalSeparator) {
        c += '.';
        ++i;
        while (i < n && IsDigit(t[i])) {
            c += char(t[i++].unicode());
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (i < n && (t[i] == QLatin1Char('E') || t[i] == QLatin1Char('e'))) {
        c += 'e';
        ++i;
        if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
            if (t[i] == QLatin1Char('-'))
                c += '-';
            ++i;
        }
        int exponentDigits = 0;
        while (i < n && IsDigit(t[i])) {
            c += char(t[i++].unicode());
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    const auto r = std::from_chars(c.data(), c.data() + c.size(), value, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == c.data() + c.size() && std::isfinite(value);
}

} // namespace

double StrToReal(const QString& S)
{
    static const TCharSet work = CharSet(" #+,-.0123456789Ee");

    // Trimmed of blanks and control characters at both ends.
    qsizetype b = 0, e = S.size();
    while (b < e && S[b].unicode() <= ' ')
        ++b;
    while (e > b && S[e - 1].unicode() <= ' ')
        --e;
    QString t = S.mid(b, e - b);
    if (t.isEmpty())
        return 0;
    for (const QChar c : t)
        if (c.unicode() >= 256 || !work.test(c.unicode()))
            return 0;
    if (t == QLatin1String("+") || t == QLatin1String("-"))
        return 0;

    const bool point = DecimalSeparator == QLatin1Char('.');
    const qsizetype other = t.indexOf(point ? QLatin1Char(',') : QLatin1Char('.'));
    if (other >= 0)
        t[other] = point ? QLatin1Char('.') : QLatin1Char(',');

    double value = 0;
    if (!TextToFloat(t, value))
        return 0;
    if (!(std::fabs(value) >= 1e-28))
        return 0;
    return value;
}

QString FormatFloatPattern(const QString& Pattern, double Value)
{
    if (!std::isfinite(Value))
        return NonFiniteText(Value);
    const QStringList sections = Pattern.split(QLatin1Char(';'));
    const double a = std::fabs(Value);
    TPatternSection section = ParseSection(sections.value(0));
    bool minus = false;
    if (Value < 0) {
        if (!sections.value(1).isEmpty())
            section = ParseSection(sections.value(1));
        else
            minus = true;
    }
    // A value that is zero, or rounds to zero, takes the zero section (else the
    // first) and no sign.
    if (Value == 0 || (!section.Scientific && ToDecimal(a, MaxPrecision, section.DecimalPlaces).IsZero())) {
        section = ParseSection(sections.value(2).isEmpty() ? sections.value(0) : sections.value(2));
        minus = false;
    }
    const QString s = FormatSection(section, a);
    return minus ? QLatin1Char('-') + s : s;
}

QString RealToStr(int SciWidth, int Width, int Decimals, double Value)
{
    switch (NumberFormatCode) {
    case 0:
        if (SciWidth < 4 || SciWidth > 13)
            return QStringLiteral("0");
        return FormatFloatPattern(ExponentFormats[std::size_t(SciWidth <= 7 ? 1 : SciWidth - 6)], Value);
    case 1:
        // "%<AlignPrefix><Width>.<Decimals>f"
        if (!std::isfinite(Value))
            return Pad(NonFiniteText(Value), Width);
        return Pad(FixedText(Value, Decimals), Width);
    case 2: {
        // "%<AlignPrefix><Width>.<Decimals>g": Decimals significant digits (at least
        // one), trailing zeros removed; scientific when the exponent is at least the
        // number of digits or below -4, written as 1.5E20 or 1E-6.
        if (!std::isfinite(Value))
            return Pad(NonFiniteText(Value), Width);
        const int precision = std::clamp(Decimals, 1, MaxPrecision);
        return Pad(GeneralText(ToDecimal(Value, precision, 1 << 20), precision), Width);
    }
    default:
        return QString();
    }
}

int DigitsOutsideRange(double Value, double Low, double High, int Fewest)
{
    const bool below = Value < Low;
    const double bound = below ? Low : High;
    const auto rounded = [](double v, int digits) { return QString::number(v, 'g', digits).toDouble(); };
    for (int digits = std::max(Fewest, 1); digits < 17; ++digits) {
        const double v = rounded(Value, digits), b = rounded(bound, digits);
        if (below ? v < b : v > b)
            return digits;
    }
    return 17;
}

QString SignificantText(double Value, int Digits)
{
    return QString::number(Value, 'g', Digits).replace(QLatin1Char('.'), DecimalSeparator);
}

void FilterIntegerText(QString& S)
{
    Filter(S, IntegerChars);
}

void FilterRealText(QString& S)
{
    Filter(S, RealNumberChars);
}

QChar SystemLocaleDecimalSeparator()
{
    // The program works with "." and "," only.
    return QLocale::system().decimalPoint() == QLatin1String(",") ? QLatin1Char(',') : QLatin1Char('.');
}

void ApplyDecimalSeparatorChoice()
{
    if (DecimalSeparatorChoice == 1)
        SetDecimalSeparator(QLatin1Char('.'));
    else if (DecimalSeparatorChoice == 2)
        SetDecimalSeparator(QLatin1Char(','));
    else if (DecimalSeparatorChoice == 0)
        SetDecimalSeparator(SystemDecimalSeparator);
    else
        SetDecimalSeparator(DecimalSeparator);
}

void SetDecimalSeparator(QChar separator)
{
    const bool changed = separator != DecimalSeparator;
    DecimalSeparator = separator;
    TCharSet sep;
    if (DecimalSeparator.unicode() < 256)
        sep.set(DecimalSeparator.unicode());
    // Number fields keep either separator: StrToReal reads both, and a number
    // typed with the other one ("0.015" under ",") keeps its value.
    RealNumberChars = CharSet(" +-0123456789Ee.,");
    FormatFieldChars[0] = CharSet("+-0123456789Ee") | sep;
    FormatFieldChars[1] = CharSet(" +-0123456789EFVefv") | sep;
    FormatFieldChars[2] = CharSet(" +-0123456789EFHSVefhsv") | sep;
    FormatFieldChars[3] = CharSet("+-0123456789EFHSVefhsv") | sep;
    if (changed)
        ShowNumberFormat();
}

void ReadNumberFormatSettings()
{
    try {
        const bool left =
            ReadSettingBoolChecked(QStringLiteral("Uitlijnen"), QStringLiteral("Uitlijnen"), true, true);
        const int format = ReadSettingIntegerChecked(QStringLiteral("UitvoerNumeriekFormaat"),
                                                     QStringLiteral("UitvoerNumeriekFormaat"), 0, 0);
        const int separator = ReadSettingIntegerChecked(QStringLiteral("DecimaalScheidingsTeken"),
                                                        QStringLiteral("DecimaalScheidingsTeken"), 0, 0);
        // A choice that does not exist is no choice either.
        if (format < 0 || format > 2)
            throw ESettingsReadError(
                QStringLiteral("The setting UitvoerNumeriekFormaat holds %1, which is no number format (0, 1 or 2)")
                    .arg(format)
                    .toStdString());
        if (separator < 0 || separator > 2)
            throw ESettingsReadError(
                QStringLiteral("The setting DecimaalScheidingsTeken holds %1, which is no separator choice (0, 1 or 2)")
                    .arg(separator)
                    .toStdString());
        AlignPrefix = left ? QStringLiteral("-") : QString();
        NumberFormatCode = format;
        DecimalSeparatorChoice = separator;
    } catch (const std::exception& e) {
        // The previous choices, separator and character sets stay.
        ShowCaughtError(ExceptionClassName(e), QString::fromLocal8Bit(e.what()));
        return;
    } catch (...) {
        ShowCaughtError(QStringLiteral("Exception"), QString());
        return;
    }
    ApplyDecimalSeparatorChoice();
}

bool WriteNumberFormatSettings()
{
    bool stored = WriteSettingInteger(QStringLiteral("UitvoerNumeriekFormaat"),
                                      QStringLiteral("UitvoerNumeriekFormaat"), NumberFormatCode);
    stored &= WriteSettingBool(QStringLiteral("Uitlijnen"), QStringLiteral("Uitlijnen"),
                               AlignPrefix == QLatin1String("-"));
    stored &= WriteSettingInteger(QStringLiteral("DecimaalScheidingsTeken"),
                                  QStringLiteral("DecimaalScheidingsTeken"), DecimalSeparatorChoice);
    ApplyDecimalSeparatorChoice();
    return stored;
}

void ReadAndShowNumberFormat()
{
    ReadNumberFormatSettings();
    ShowNumberFormat();
}

void WriteAndShowNumberFormat()
{
    WriteNumberFormatSettings();
    ShowNumberFormat();
}

void SetNumberFormatDisplay(std::function<void()> display)
{
    NumberFormatDisplay() = std::move(display);
}

void ShowNumberFormat()
{
    if (ClosingForUpdate || !NumberFormatDisplay())
        return;
    NumberFormatDisplay()();
}

TNumberFormatTexts NumberFormatStatusTexts()
{
    TNumberFormatTexts t;
    t.SeparatorCharacter = DecimalSeparator == QLatin1Char('.') ? QStringLiteral(".") : QStringLiteral(",");
    t.SeparatorCaption = LoadUIText(1109);
    switch (NumberFormatCode) {
    case 0:
        t.FormatCaption = LoadUIText(1114);
        break;
    case 1:
        t.FormatCaption = LoadUIText(1115);
        break;
    case 2:
        t.FormatCaption = LoadUIText(1126);
        break;
    default:
        break;
    }
    t.Hint = LoadUIText(1108);
    return t;
}
