/*
 * Holds the report writer's shared state and builds the pieces of the calculation report:
 * paragraph prefix, style code, text bytes, the input echo and the section headings. Each piece
 * tests ReportAsRtf, so one set of routines writes both rich and plain text. WriteReportInputEcho
 * starts the document. WriteReportOutputHeader runs it with ResultsFollow true, then appends the
 * results heading.
 */
#include "report/CalidrexUitvoer.h"
#include "report/ReportParts.h"

#include "app/CalidrexDecla.h"
#include "app/Cp1252Text.h"
#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"
#include "utility/CodePage1252.h"

#include <QDate>
#include <QLocale>

TReportWriterState ReportWriter;

namespace {
// Registered during static initialisation; the reset puts back rich text, no failure and no open
// document.
const bool ReportWriterResetAdded = AddStateReset([] { ReportWriter = TReportWriterState{}; });
} // namespace

using namespace report;

QString ReportLinePrefix()
{
    return ReportAsRtf ? QStringLiteral("\\par ") : QString();
}

QString ReportStyleCode(const QString& FontName, std::uint8_t SizePt, std::uint8_t ColourIndex, bool Italic,
                        bool Bold, bool Underline)
{
    if (!ReportAsRtf)
        return QString();
    static const char* const fonts[] = {"MS Sans Serif", "Symbol", "System", "Courier New", "Times New Roman", "Arial"};
    // ("Arial", 12, 1, false, true, false) gives "\par \plain\f5\fs24\cf1\b ". An unlisted font
    // adds no \f code, and the backslash after \plain then starts \fs.
    QString s = QStringLiteral("\\par \\plain\\");
    for (int f = 0; f < 6; ++f)
        if (FontName == QLatin1String(fonts[f]))
            s += QStringLiteral("f%1\\").arg(f);
    s += QStringLiteral("fs%1\\cf%2").arg(2 * int(SizePt)).arg(int(ColourIndex));
    if (Bold)
        s += QStringLiteral("\\b");
    if (Italic)
        s += QStringLiteral("\\i");
    if (Underline)
        s += QStringLiteral("\\ul");
    // The closing space ends the last control word, so the text that follows is not read as part
    // of it.
    return s + QLatin1Char(' ');
}

QByteArray ReportTextBytes(const QString& Text)
{
    if (!ReportAsRtf)
        return ToWindows1252(Text);
    QByteArray out;
    out.reserve(Text.size());
    static const char hex[] = "0123456789abcdef";
    for (const char32_t cp : Text.toUcs4()) {
        if (cp == '\\' || cp == '{' || cp == '}') {
            out += '\\';
            out += char(cp);
        } else if (cp >= 0x20 && cp < 0x7F) {
            out += char(cp);
        } else if (cp1252::Encodable(cp)) {
            const unsigned char b = cp1252::FromUnicode(cp);
            out += "\\'";
            out += hex[b >> 4];
            out += hex[b & 15];
        } else {
            // \uN with a signed 16-bit N per UTF-16 unit, then the fallback "?".
            const QString units = QString::fromUcs4(&cp, 1);
            for (const QChar u : units)
                out += "\\u" + QByteArray::number(int(std::int16_t(u.unicode()))) + '?';
        }
    }
    return out;
}

bool WriteReportInputEcho(bool ResultsFollow)
{
    StartDocument();
    TReportLines r;
    if (ReportAsRtf) {
        r.Raw(RtfHeader).E();
        r.Raw(RtfColours).E();
    }
    r.S(TNR, 18, Red, B) << ReportTitle << (Mode3D ? " -- 3D --" : " -- 1D --");
    r.E();
    r.P();
    r.E();
    r.S(CN, 10, Black) << LoadUIText(82) << QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    r.E();
    r.P() << LoadUIText(83) << JobFileName;
    r.E();
    SectionTitle(r, LoadUIText(84));
    for (const QString& line : ProblemText) {
        r.P() << line;
        r.E();
    }
    if (Mode3D)
        Echo3D(r);
    else
        Echo1D(r);
    r.P();
    r.E();
    r.P() << LoadUIText(138);
    r.E();
    // Only a report without results is closed here; its brace, Append's second argument and
    // CloseDocument all follow ResultsFollow.
    if (!ResultsFollow && ReportAsRtf)
        r.Raw("\\par }").E();
    const bool ok = Append(r, !ResultsFollow);
    if (!ResultsFollow)
        CloseDocument();
    return ok;
}

bool WriteReportOutputHeader()
{
    // If the echo fails, nothing more is appended and the busy cursor is not shown.
    if (!WriteReportInputEcho(true))
        return false;
    ShowBusyCursor();
    TReportLines r;
    SectionTitle(r, LoadUIText(79));
    return Append(r);
}



bool WriteReportEnd()
{
    return CloseReport(LoadUIText(78));
}

bool WriteReportCalculationStopped()
{
    return CloseReport(LoadUIText(1300));
}
