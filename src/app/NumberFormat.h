#pragma once
// Numbers typed by the user and numbers shown to the user: parsing with either
// decimal separator, output in the chosen format (scientific, fixed, automatic),
// the character filters of number fields, and the number-format settings.
//
// The globals live in CalidrexDecla.h: DecimalSeparatorChoice, NumberFormatCode,
// AlignPrefix, ExponentFormats, the character sets, DecimalSeparator (the
// separator in use) and SystemDecimalSeparator.

#include <QChar>
#include <QString>

#include <functional>

// The number typed in S, with "." or "," as decimal separator. 0 for an empty
// text, a lone sign, a text with other characters than blank, "#", "+", ",",
// "-", ".", digits, "E", "e", a text that does not convert, and for values of
// magnitude below 1e-28. Never raises.
double StrToReal(const QString& S);

// Value in the chosen output format (NumberFormatCode):
//  0 scientific: the pattern of ExponentFormats chosen by SciWidth (4..13), else "0";
//  1 fixed:      at least Width characters with Decimals decimals;
//  2 automatic:  at least Width characters with Decimals significant digits.
// Left-aligned when AlignPrefix is "-". Uses DecimalSeparator. Empty for any
// other format code. Never raises.
QString RealToStr(int SciWidth, int Width, int Decimals, double Value);

// The fewest significant digits, at least Fewest, with which Value, a number
// outside [Low, High], and the bound it passed, both rounded to them, still
// lie apart as they do: the digits a message needs to show that the value is
// out of range (17 always do).
int DigitsOutsideRange(double Value, double Low, double High, int Fewest);

// Value with Digits significant digits ("%.<Digits>g"), with DecimalSeparator.
QString SignificantText(double Value, int Digits);

// Keep only the characters of IntegerChars / RealNumberChars, in their order.
// RealNumberChars holds both decimal separators, whichever is in use.
void FilterIntegerText(QString& S);
void FilterRealText(QString& S);

// The float formatting of a pattern such as " 0.00E+0;-0.00E+0": sections for
// positive, negative and zero values (a missing negative section gives the first
// with a minus sign; a value that rounds to zero takes the zero section, else the
// first, unsigned); "0" and "#" digit places, "." for the decimal separator,
// exponent "E+"/"E-" with its minimum digit count, other characters literal.
// Halves round away from zero. A section without exponent writes a value of more
// than 18 digits before the point in general notation instead (1.2E30).
QString FormatFloatPattern(const QString& Pattern, double Value);

// The system's decimal separator: "," when the system locale writes one, else ".".
QChar SystemLocaleDecimalSeparator();

// Puts `separator` in force: DecimalSeparator, and FormatFieldChars rebuilt
// with it. The status bar follows when it changes (ShowNumberFormat), so
// that it always shows the separator in force.
void SetDecimalSeparator(QChar separator);

// Makes DecimalSeparator follow DecimalSeparatorChoice (0 the system's, 1 ".",
// 2 ",") by SetDecimalSeparator.
void ApplyDecimalSeparatorChoice();

// Load or store "Uitlijnen", "UitvoerNumeriekFormaat" and "DecimaalScheidingsTeken"
// and apply them. A read error is reported once and changes nothing.
// The write returns false when the settings did not reach the disk.
void ReadNumberFormatSettings();
bool WriteNumberFormatSettings();

// The same, followed by ShowNumberFormat.
void ReadAndShowNumberFormat();
void WriteAndShowNumberFormat();

// The main window installs its status-bar display of the number format here;
// ShowNumberFormat calls it (not while ClosingForUpdate).
void SetNumberFormatDisplay(std::function<void()> display);
void ShowNumberFormat();

// What the status bar shows for the current choices.
struct TNumberFormatTexts {
    QString SeparatorCharacter; // "." or ","
    QString SeparatorCaption;   // "  as decimal separation character"
    QString FormatCaption;      // scientific, fixed or automatic; empty for an unknown code
    QString Hint;               // hint of the panel and of the separator caption
};
TNumberFormatTexts NumberFormatStatusTexts();
