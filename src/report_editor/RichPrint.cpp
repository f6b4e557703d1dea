/*
 * Lays out rich text page by page with a table-style header and footer, an optional logo and frame
 * lines, and sends the pages either to the printer or to the print preview. All TRichPrinter
 * instances share one state: the system printer, the header/footer font and colour, and the
 * printing flag. A job runs BeginDoc, which draws the first page's header and footer, then NewPage
 * for each further page, then EndDoc; PrintRichEdit drives this loop with the paginator. In
 * preview mode each page is drawn onto its own metafile device, made by MakePreviewMap, and
 * StorePreviewPage passes it to the TRichPreviewForm. Margins are kept in the measure unit, and
 * drawing uses pixel bands measured from the printable area's edges.
 */
#include "report_editor/RichPrint.h"

#include "app/ResourceLocalizer.h"
#include "app/gui/PrintToFile.h"
#include "platform/RegistryIni.h"
#include "platform/emf/EmfPaintDevice.h"
#include "platform/richtext/RichTextPaginator.h"
#include "report_editor/RichPreview.h"
#include "report_editor/RichPrintProgress.h"
#include "platform/ScopeGuards.h"

#include <QApplication>
#include <QDate>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

// Registry key that holds both the margins section and the compression setting.
const QString PrintSettingsKey = QStringLiteral("RichPrint.Settings");
// Resolution assumed when there is no printer or it reports a resolution of zero or less.
constexpr int FallbackDpi = 600;

// What all instances share: the printer's font, title, orientation and job.
struct TSharedPrinter {
    // Either the printer made by SystemPrinter or one handed in by SetSystemPrinter. During a
    // print-to-file job it is the job's copy.
    QPrinter* printer = nullptr;
    // Set once a printer has been made or handed in, so SystemPrinter makes at most one of its
    // own.
    bool created = false;
    std::unique_ptr<QPrinter> own;
    QFont font{QStringLiteral("Courier New"), 10};
    QColor color = Qt::black;
    // True from a successful painter begin in BeginDoc until EndDoc or the error path in
    // PrintRichEdit. While it is set, the property setters throw.
    bool printing = false;
    bool portrait = true; // without a printer
};

TSharedPrinter& Shared()
{
    // One instance for the whole process, made on first use.
    static TSharedPrinter s;
    return s;
}

double RoundedReal(double x)
{
    // Rounds in the current rounding mode, which by default sends halves to the even neighbour:
    // 2.5 becomes 2 and 3.5 becomes 4.
    return std::nearbyint(x);
}

} // namespace

QPrinter* SystemPrinter()
{
    TSharedPrinter& s = Shared();
    // The first call makes a high-resolution printer owned by the shared state. Later calls return
    // whatever printer is current.
    if (!s.created) {
        s.created = true;
        s.own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        s.printer = s.own.get();
    }
    return s.printer;
}

void SetSystemPrinter(QPrinter* printer)
{
    TSharedPrinter& s = Shared();
    // Marks the printer as made, so a null printer stays null and no printer of its own is
    // created.
    s.created = true;
    s.printer = printer;
}

// ---------------------------------------------------------------------------
// Table formats and text fitting.

QVector<TTableColumn> ParseTableFormat(const QString& format, double defaultWidth)
{
    QVector<TTableColumn> columns;
    const QLocale locale;
    // Each '|'-separated spec is an optional alignment character, then a width in the locale's
    // number format. For example, "<20|>30" gives a left column 20 units wide and a right column
    // 30 units wide.
    for (const QString& spec : format.split(QLatin1Char('|'))) {
        TTableColumn c;
        c.Width = defaultWidth;
        QString width = spec;
        if (!width.isEmpty() && QStringLiteral("<>^").contains(width.front())) {
            c.Align = width.front();
            width.remove(0, 1);
        }
        bool ok = false;
        const double w = locale.toDouble(width.trimmed(), &ok);
        // An empty or unreadable width keeps the default width.
        if (ok)
            c.Width = w;
        columns.push_back(c);
    }
    return columns;
}

QString ConvertTableFormat(const QString& format, double factor)
{
    QStringList out;
    const QLocale locale;
    for (const QString& spec : format.split(QLatin1Char('|'))) {
        QString width = spec;
        if (!width.isEmpty() && QStringLiteral("<>^").contains(width.front()))
            width.remove(0, 1);
        bool ok = false;
        const double w = locale.toDouble(width.trimmed(), &ok);
        // A readable width is rewritten right-aligned with three decimals, padded to eight
        // characters. With factor 25.4, "<10" becomes "> 254.000". An unreadable spec stays as it
        // was.
        out << (ok ? QLatin1Char('>') + locale.toString(w * factor, 'f', 3).rightJustified(8) : spec);
    }
    return out.join(QLatin1Char('|'));
}

QString FitText(const QString& text, double width, const std::function<double(const QString&)>& measure)
{
    // Binary search between the whole length (lo) and one character (hi) for the longest prefix
    // that fits.
    if (measure(text) <= width)
        return text;
    // Example with one unit per character, 10 characters and width 4.5: mid goes 5 (too wide, so
    // lo=5), then 3 (hi=3), then 4 (hi=4), then 4 again, so the search stops and returns 4
    // characters.
    int lo = int(text.size()), hi = 1, mid = 0, previous = -1;
    while (true) {
        mid = (lo + hi) / 2;
        const double w = measure(text.left(mid));
        if (w > width)
            lo = mid;
        else if (w < width)
            hi = mid;
        else
            hi = lo;
        // Stops when the midpoint repeats or on an exact fit, where hi is set to lo.
        if (mid == previous || hi >= lo)
            break;
        previous = mid;
    }
    return text.left(mid);
}

QStringList WrapText(const QString& text, double width, const std::function<double(const QString&)>& measure)
{
    QStringList lines;
    QString rest = text;
    // Each pass cuts one line off the front of the rest, until the rest fits.
    while (measure(rest) > width) {
        QString line = FitText(rest, width, measure);
        if (line.isEmpty())
            line = rest.left(1); // not even one character fits: one a line
        // Broken after the last blank of the part that fits, when it has one.
        const qsizetype blank = line.lastIndexOf(QLatin1Char(' '));
        // Example: for "ab cd" where "ab c" fits, the next character 'd' is not a blank, so the
        // line becomes "ab " and the rest becomes "cd". A break that already falls on a blank is
        // kept.
        if (blank > 0 && line.size() < rest.size() && rest[line.size()] != QLatin1Char(' '))
            line = line.left(blank + 1);
        // The cut is taken from the untrimmed line, so its trailing blank is consumed. The blanks
        // that start the next line are dropped below.
        rest = rest.mid(line.size());
        lines << line.trimmed();
        while (rest.startsWith(QLatin1Char(' ')))
            rest = rest.mid(1);
    }
    // An empty text still gives one empty line, so callers always get at least one row.
    if (!rest.isEmpty() || lines.isEmpty())
        lines << rest;
    return lines;
}

// ---------------------------------------------------------------------------

TRichPrinter::TRichPrinter(QObject* owner) : QObject(owner)
{
    // Goes through the setter, so the shared font is reset and the line space computed.
    SetFont_HeaderFooter(QFont(QStringLiteral("Courier New"), 10));
    // While another instance is printing, the shared orientation and title are left alone, because
    // their setters would throw.
    if (!Printing()) {
        SetPortrait(true);
        SetTitle(QString());
    }
    // From here on the margin setters clamp their values to the page.
    fStillCreating = false;
}

TRichPrinter::~TRichPrinter()
{
    if (fPrinterPainter || fPreviewPainter)
        qWarning("TRichPrinter: destroyed while a job was open");
}

bool TRichPrinter::Printing() const
{
    return Shared().printing;
}

void TRichPrinter::CheckNotPrinting(const char* what) const
{
    // Every setter of shared or page-dependent state checks this first.
    if (Printing())
        throw ELinePrinter(std::string("Unable to change ") + what + " while printing");
}

// ---------------------------------------------------------------------------
// Geometry.

int TRichPrinter::LogPixelsX() const
{
    const QPrinter* p = SystemPrinter();
    // With no printer, or a reported dpi of zero or less, the fallback is used.
    const int dpi = p ? p->logicalDpiX() : 0;
    return dpi > 0 ? dpi : FallbackDpi;
}

int TRichPrinter::LogPixelsY() const
{
    const QPrinter* p = SystemPrinter();
    const int dpi = p ? p->logicalDpiY() : 0;
    return dpi > 0 ? dpi : FallbackDpi;
}

int TRichPrinter::UnitsToPixelsX(double v) const
{
    // Example: at 600 dpi, 25.4 mm gives 600 pixels, and 0.5 inch gives 300.
    return int(RoundedReal(fMeasureUnit == muMillimeters ? LogPixelsX() * v / 25.4 : LogPixelsX() * v));
}

int TRichPrinter::UnitsToPixelsY(double v) const
{
    return int(RoundedReal(fMeasureUnit == muMillimeters ? LogPixelsY() * v / 25.4 : LogPixelsY() * v));
}

double TRichPrinter::PixelsToUnitsX(int p) const
{
    // Goes through inches: at 600 dpi, 300 pixels give 0.5 inch or 12.7 mm.
    const double in = double(p) / LogPixelsX();
    return fMeasureUnit == muMillimeters ? in * 25.4 : in;
}

double TRichPrinter::PixelsToUnitsY(int p) const
{
    const double in = double(p) / LogPixelsY();
    return fMeasureUnit == muMillimeters ? in * 25.4 : in;
}

namespace {
QRect FullRect(const QPrinter* p)
{
    // The whole sheet in device pixels.
    return p->pageLayout().fullRectPixels(p->resolution());
}
QRect PaintRect(const QPrinter* p)
{
    // Only the printable part, offset from the sheet's corner by the printer's unprintable edges.
    return p->pageLayout().paintRectPixels(p->resolution());
}
} // namespace

double TRichPrinter::PhysicalPageWidth() const
{
    const QPrinter* p = SystemPrinter();
    // Without a printer, an A4 width is used in millimetres and a letter width in inches.
    if (!p)
        return fMeasureUnit == muMillimeters ? 210.0 : 8.5;
    return PixelsToUnitsX(FullRect(p).width());
}

double TRichPrinter::PhysicalPageHeight() const
{
    const QPrinter* p = SystemPrinter();
    if (!p)
        return fMeasureUnit == muMillimeters ? 297.0 : 11.0;
    return PixelsToUnitsY(FullRect(p).height());
}

double TRichPrinter::AvailablePageWidth() const
{
    const QPrinter* p = SystemPrinter();
    if (!p)
        return fMeasureUnit == muMillimeters ? 198.0 : 8.0;
    return PixelsToUnitsX(PaintRect(p).width());
}

double TRichPrinter::AvailablePageHeight() const
{
    const QPrinter* p = SystemPrinter();
    if (!p)
        return fMeasureUnit == muMillimeters ? 284.0 : 10.5;
    return PixelsToUnitsY(PaintRect(p).height());
}

double TRichPrinter::GutterLeft() const
{
    const QPrinter* p = SystemPrinter();
    if (!p)
        return fMeasureUnit == muMillimeters ? 6.0 : 0.25;
    return PixelsToUnitsX(PaintRect(p).left());
}

double TRichPrinter::GutterTop() const
{
    const QPrinter* p = SystemPrinter();
    if (!p)
        return fMeasureUnit == muMillimeters ? 6.0 : 0.25;
    return PixelsToUnitsY(PaintRect(p).top());
}

double TRichPrinter::GutterRight() const
{
    // Right gutter: the unprintable strip on the right, i.e. what is left of the sheet beside the
    // printable area and the left gutter.
    return PhysicalPageWidth() - AvailablePageWidth() - GutterLeft();
}

double TRichPrinter::GutterBottom() const
{
    return PhysicalPageHeight() - AvailablePageHeight() - GutterTop();
}

int TRichPrinter::LeftBand() const
{
    // The bands are the margins measured from the printable area's edge, in pixels, because
    // drawing is relative to that area.
    return UnitsToPixelsX(fMarginLeft - GutterLeft());
}

int TRichPrinter::RightBand() const
{
    return UnitsToPixelsX(fMarginRight - GutterRight());
}

int TRichPrinter::TopBand() const
{
    return UnitsToPixelsY(fMarginTop - GutterTop());
}

int TRichPrinter::BottomBand() const
{
    // At least one line high, so a footer always has room for one row.
    return std::max(UnitsToPixelsY(fMarginBottom - GutterBottom()), fLineSpace);
}

int TRichPrinter::TextAreaWidth() const
{
    // The width between the left and right bands, in pixels: the printable width minus both bands.
    return UnitsToPixelsX(AvailablePageWidth()) - LeftBand() - RightBand();
}

int TRichPrinter::TextAreaHeight() const
{
    return UnitsToPixelsY(AvailablePageHeight()) - TopBand() - BottomBand();
}

// ---------------------------------------------------------------------------
// Properties.

double TRichPrinter::ClampMargin(double v, double gutter, double oppositeGutter, double physical,
                                 bool upperInclusive) const
{
    // A margin is kept between its own gutter and the sheet size minus the opposite gutter.
    const double upper = physical - oppositeGutter;
    if (v < gutter)
        return gutter;
    if (v > upper || (upperInclusive && v >= upper))
        return upper;
    return v;
}

void TRichPrinter::SetMarginTop(double v)
{
    CheckNotPrinting("top margin");
    // Before the constructor finishes, the value is stored as given. After that it is clamped to
    // the page.
    fMarginTop = fStillCreating ? v : ClampMargin(v, GutterTop(), GutterBottom(), PhysicalPageHeight(), false);
}

void TRichPrinter::SetMarginBottom(double v)
{
    CheckNotPrinting("bottom margin");
    fMarginBottom = fStillCreating ? v : ClampMargin(v, GutterBottom(), GutterTop(), PhysicalPageHeight(), true);
}

void TRichPrinter::SetMarginLeft(double v)
{
    CheckNotPrinting("left margin");
    fMarginLeft = fStillCreating ? v : ClampMargin(v, GutterLeft(), GutterRight(), PhysicalPageWidth(), false);
}

void TRichPrinter::SetMarginRight(double v)
{
    CheckNotPrinting("right margin");
    fMarginRight = fStillCreating ? v : ClampMargin(v, GutterRight(), GutterLeft(), PhysicalPageWidth(), true);
}

void TRichPrinter::SetMeasureUnit(TMeasureUnit unit)
{
    // Converts by the factor between millimetres and inches: a 25.4 mm margin becomes 1 inch.
    if (unit == fMeasureUnit)
        return;
    const double f = unit == muInches ? 1.0 / 25.4 : 25.4;
    // The margins are converted before the unit changes. While creating, only the unit changes.
    const double top = fMarginTop * f, bottom = fMarginBottom * f, left = fMarginLeft * f, right = fMarginRight * f;
    fMeasureUnit = unit;
    if (fStillCreating)
        return;
    // Set again through the setters, so they are clamped to the page in the new unit.
    SetMarginTop(top);
    SetMarginBottom(bottom);
    SetMarginLeft(left);
    SetMarginRight(right);
    BorderOffset *= f;
    fDefaultColWidth *= f;
    LogoHeight *= f;
    LogoLeft *= f;
    LogoTop *= f;
    LogoWidth *= f;
    // Header and footer column widths are converted too. Their alignment marks become '>'.
    FooterFormat = ConvertTableFormat(FooterFormat, f);
    HeaderFormat = ConvertTableFormat(HeaderFormat, f);
    // Clamps all margins once more against the page in the new unit.
    Refresh();
}

QFont TRichPrinter::Font_HeaderFooter() const
{
    return Shared().font;
}

void TRichPrinter::SetFont_HeaderFooter(const QFont& font)
{
    QFont f = font;
    // Shared, so every instance uses this font for headers and footers.
    Shared().font = f;
    // An open job's painter switches font at once, and the line space is then measured on its
    // device.
    if (fCanvas)
        fCanvas->setFont(f);
    UpdateLineSpace();
}

QColor TRichPrinter::FontColor_HeaderFooter() const
{
    return Shared().color;
}

void TRichPrinter::SetFontColor_HeaderFooter(const QColor& color)
{
    // White becomes black, so header and footer text does not vanish on white paper.
    Shared().color = color == QColor(Qt::white) ? QColor(Qt::black) : color;
}

QString TRichPrinter::Title() const
{
    const QPrinter* p = SystemPrinter();
    // The document name of the printer is the title, shared by all instances.
    return p ? p->docName() : QStringLiteral("<Unknown>");
}

void TRichPrinter::SetTitle(const QString& title)
{
    CheckNotPrinting("title");
    if (QPrinter* p = SystemPrinter())
        p->setDocName(title);
}

bool TRichPrinter::Portrait() const
{
    const QPrinter* p = SystemPrinter();
    return p ? p->pageLayout().orientation() == QPageLayout::Portrait : true;
}

void TRichPrinter::SetPortrait(bool portrait)
{
    CheckNotPrinting("orientation");
    if (QPrinter* p = SystemPrinter())
        p->setPageOrientation(portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    // Recorded in the shared state even when there is no printer.
    Shared().portrait = portrait;
}

void TRichPrinter::Refresh()
{
    // While printing, the setters would throw, so nothing is re-clamped.
    if (Printing())
        return;
    // Setting each margin to itself clamps it against the current page and gutters.
    SetMarginTop(fMarginTop);
    SetMarginBottom(fMarginBottom);
    SetMarginLeft(fMarginLeft);
    SetMarginRight(fMarginRight);
}

void TRichPrinter::UpdateLineSpace()
{
    // An open painter's device is measured first. Otherwise the printer is used, so the result
    // follows the printer's resolution.
    QPaintDevice* device = fCanvas ? fCanvas->device() : static_cast<QPaintDevice*>(SystemPrinter());
    if (!device) {
        fLineSpace = fMaxHeightChar = 10;
        return;
    }
    const QFontMetrics fm(Shared().font, device);
    // For printing and preview a line is its height plus leading, and text sits on the ascent.
    // Otherwise height alone is used for both.
    if (Printing() || RichPrintPreview) {
        fLineSpace = fm.height() + fm.leading();
        fMaxHeightChar = fm.ascent();
    } else {
        fLineSpace = fMaxHeightChar = fm.height(); // the text height of a line of "M"
    }
}

// ---------------------------------------------------------------------------
// Settings of "RichPrint.Settings".

void TRichPrinter::ReadIniFile()
{
    TRegistryIni ini(PrintSettingsKey);
    const QString marges = QStringLiteral("Marges");
    // Without a stored section the current margins are only re-clamped.
    if (!ini.SectionExists(marges)) {
        Refresh();
        return;
    }
    // The margins are stored in the stored unit: it comes first, so that they
    // are not converted as if they were in the unit in force. A missing or
    // unreadable value reads as the value in force.
    SetMeasureUnit(ini.ReadInteger(marges, QStringLiteral("CodeMeasurement"), 1) == 1 ? muMillimeters : muInches);
    // A stored 1 means millimetres, or portrait, as WriteIniFile stores them.
    SetPortrait(ini.ReadInteger(marges, QStringLiteral("CodeDirection"), 1) == 1);
    SetMarginLeft(ini.ReadFloat(marges, QStringLiteral("MarginLeft"), fMarginLeft));
    SetMarginTop(ini.ReadFloat(marges, QStringLiteral("MarginTop"), fMarginTop));
    SetMarginBottom(ini.ReadFloat(marges, QStringLiteral("MarginBottom"), fMarginBottom));
    SetMarginRight(ini.ReadFloat(marges, QStringLiteral("MarginRight"), fMarginRight));
}

void TRichPrinter::WriteIniFile()
{
    TRegistryIni ini(PrintSettingsKey);
    const QString marges = QStringLiteral("Marges");
    // The margins are stored in the unit in force, which is stored beside them.
    ini.WriteFloat(marges, QStringLiteral("MarginLeft"), fMarginLeft);
    ini.WriteFloat(marges, QStringLiteral("MarginTop"), fMarginTop);
    ini.WriteFloat(marges, QStringLiteral("MarginBottom"), fMarginBottom);
    ini.WriteFloat(marges, QStringLiteral("MarginRight"), fMarginRight);
    ini.WriteInteger(marges, QStringLiteral("CodeMeasurement"), fMeasureUnit == muMillimeters ? 1 : 0);
    ini.WriteInteger(marges, QStringLiteral("CodeDirection"), Portrait() ? 1 : 0);
}

void TRichPrinter::WriteCompressSetting()
{
    TRegistryIni ini(PrintSettingsKey);
    ini.WriteBool(QStringLiteral("Compress"), QStringLiteral("CompressPreview"), CompressPreview);
}

// ---------------------------------------------------------------------------
// Header, footer, logo and frame lines.

QString TRichPrinter::ExpandMacros(QString text) const
{
    const QLocale locale;
    const std::pair<QString, QString> macros[] = {
        {QStringLiteral("{$LINE}"), QString::number(fLineNumber)},
        {QStringLiteral("{$PAGE}"), QString::number(fPageNumber)},
        {QStringLiteral("{$DATE}"), locale.toString(QDate::currentDate(), QLocale::ShortFormat)},
        {QStringLiteral("{$TIME}"), locale.toString(QTime::currentTime(), QLocale::LongFormat)},
        {QStringLiteral("{$TITLE}"), Title()},
    };
    // A value that contains its own macro is not substituted, and that macro stays in the text.
    for (const auto& [macro, value] : macros)
        if (!value.contains(macro))
            text.replace(macro, value);
    return text;
}

QVector<TRichPrinter::TCellPlace> TRichPrinter::PlaceTableLine(const QString& line) const
{
    QVector<TCellPlace> places;
    // Without an open painter there is nothing to measure, so no cells are placed.
    if (!fCanvas)
        return places;
    const QFontMetricsF fm(fCanvas->font(), fCanvas->device());
    const auto measure = [&fm](const QString& s) { return fm.horizontalAdvance(s); };
    const QStringList cells = line.split(QLatin1Char('|'));
    // Cells start at the left band. Columns beyond the cells get empty text, and cells beyond the
    // columns are dropped.
    const int areaLeft = LeftBand(), areaRight = LeftBand() + TextAreaWidth();
    int x = areaLeft;
    const QVector<TTableColumn> columns = ParseTableFormat(TableFormat, fDefaultColWidth);
    // Columns wider together than the text area (a narrow page) shrink in
    // proportion to fit it, so that no cell runs off the page.
    double total = 0.0;
    for (const TTableColumn& column : columns)
        total += UnitsToPixelsX(column.Width);
    // Example: columns of 3000 and 2000 pixels in a 4000-pixel area shrink by 0.8, to 2400 and
    // 1600.
    const double shrink = total > areaRight - areaLeft ? (areaRight - areaLeft) / total : 1.0;
    for (int i = 0; i < columns.size(); ++i) {
        const int w = int(UnitsToPixelsX(columns[i].Width) * shrink);
        QString text = i < cells.size() ? cells[i] : QString();
        if (text.contains(QLatin1String("{$")))
            text = ExpandMacros(text);
        // By default the cell is a single line in its own column slot.
        TCellPlace place{{text}, x, w, columns[i].Align};
        const double tw = measure(text);
        if (tw > w && columns.size() > 1) {
            // Beside other columns: wrapped in its own.
            place.Lines = WrapText(text, w, measure);
        } else if (tw > w && tw <= areaRight - areaLeft) {
            // The only column, too narrow: it grows within the text area, on
            // the side its alignment leaves open.
            const int need = int(std::ceil(tw));
            const QChar a = columns[i].Align;
            int left = a == QLatin1Char('>') ? x + w - need : a == QLatin1Char('^') ? x + (w - need) / 2 : x;
            left = std::clamp(left, areaLeft, areaRight - need);
            place.Left = left;
            place.Width = need;
        } else if (tw > w) {
            // Wider than the text area: wrapped to its width.
            place.Lines = WrapText(text, areaRight - areaLeft, measure);
            place.Left = areaLeft;
            place.Width = areaRight - areaLeft;
        }
        places << place;
        // The next column starts after this column's slot, even when this cell was moved or
        // widened.
        x += w;
    }
    return places;
}

int TRichPrinter::TableLineCount(const QString& line) const
{
    // The height of a table line is its tallest cell, and at least one line.
    int lines = 1;
    for (const TCellPlace& place : PlaceTableLine(line))
        lines = std::max(lines, int(place.Lines.size()));
    return lines;
}

void TRichPrinter::WriteTableLine(const QString& line)
{
    if (!fCanvas)
        return;
    QPainter& c = *fCanvas;
    const QFontMetricsF fm(c.font(), c.device());
    // Text keeps 6 pixels per 600 dpi away from the column edge. By integer division, below 600
    // dpi this is 0.
    const int inset = (LogPixelsX() / 600) * 6;
    for (const TCellPlace& place : PlaceTableLine(line)) {
        const int w = place.Width;
        for (int k = 0; k < place.Lines.size(); ++k) {
            const QString& text = place.Lines[k];
            const int tw = int(std::ceil(fm.horizontalAdvance(text)));
            int offset = 0;
            if (place.Align == QLatin1Char('>'))
                offset = w - tw;
            else if (place.Align == QLatin1Char('^'))
                offset = (w - tw) / 2;
            // Only text with room to spare is inset, and only for left and right alignment.
            // Centred text is not.
            if (tw < w - inset) {
                if (place.Align == QLatin1Char('>'))
                    offset -= inset;
                else if (place.Align == QLatin1Char('<'))
                    offset += inset;
            }
            // fCurrentY counts from the top band and the drawing point is the baseline. Each
            // wrapped line sits one line space lower.
            c.drawText(QPointF(place.Left + offset, TopBand() + fCurrentY + k * fLineSpace + fm.ascent()), text);
        }
    }
    // Counts table lines, not wrapped rows, for the {$LINE} macro.
    ++fLineNumber;
}

QRect TRichPrinter::LogoRect() const
{
    // A logo is drawn only with a header and a loaded image.
    if (Header.isEmpty() || BitmapLogo.isNull())
        return {};
    const int top = std::max(TopBand(), fLineSpace);
    // Below the header's rows; of one row, as it stands centred in its band.
    const int y0 = fHeaderRect.height() > fLineSpace ? fHeaderRect.bottom() + 1 : (top - fLineSpace) / 2 + fLineSpace;
    const int x0 = LeftBand();
    // Logo positions and sizes are given as parts of the physical page and mapped onto the text
    // area. For example, LogoLeft 21 mm on a 210 mm page starts a tenth of the text width from the
    // left band.
    const int t = y0 + int(RoundedReal(LogoTop / PhysicalPageHeight() * TextAreaHeight()));
    const int l = x0 + int(RoundedReal(LogoLeft / PhysicalPageWidth() * TextAreaWidth()));
    const int r = l + int(RoundedReal(LogoWidth / PhysicalPageWidth() * TextAreaWidth()));
    const int b = t + int(RoundedReal(LogoHeight / PhysicalPageHeight() * TextAreaHeight()));
    return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

int TRichPrinter::TextTop() const
{
    // The text (and a frame line above it) starts below a logo that reaches
    // into the text area, but keeps at least half of that area; and below the
    // header's rows, keeping at least a quarter.
    const int gap = UnitsToPixelsY(BorderOffset) + std::max(1, (LogPixelsY() / 600) * 2);
    int top = TopBand();
    const QRect logo = LogoRect();
    if (!logo.isEmpty() && logo.bottom() >= TopBand())
        top = std::min(std::max(top, logo.bottom() + 1 + gap), TopBand() + TextAreaHeight() / 2);
    if (!fHeaderRect.isEmpty())
        top = std::max(top, std::min(fHeaderRect.bottom() + 1 + gap, TopBand() + TextAreaHeight() * 3 / 4));
    return top;
}

void TRichPrinter::DrawLogo()
{
    const QRect rect = LogoRect();
    // Save and restore keep the header pen and brush for what follows.
    fCanvas->save();
    fCanvas->setPen(QPen(Qt::gray, 0, Qt::DotLine));
    fCanvas->setBrush(Qt::NoBrush);
    // A dotted grey frame around the logo, then the image scaled to fill it.
    fCanvas->drawRect(rect);
    fCanvas->drawImage(rect, BitmapLogo);
    fCanvas->restore();
}

void TRichPrinter::DrawFrameLines()
{
    const int L = fBodyRect.left(), T = fBodyRect.top(), W = fBodyRect.width(), H = fBodyRect.height();
    QPainter& c = *fCanvas;
    c.save();
    c.setPen(QPen(Qt::black, (LogPixelsY() / 600) * 2));
    const int b = UnitsToPixelsY(BorderOffset);
    if (PageBorders & pbTop)
        c.drawLine(L - b, T - b, L + W + b, T - b);
    // The bottom line stands twice the offset below the body, which leaves room for the gap
    // TextTop keeps above.
    if (PageBorders & pbBottom)
        c.drawLine(L - b, T + H + 2 * b, L + W + b, T + H + 2 * b);
    c.setPen(QPen(Qt::black, (LogPixelsX() / 600) * 2));
    const int d = UnitsToPixelsX(BorderOffset);
    if (PageBorders & pbLeft)
        c.drawLine(L - d, T - d, L - d, T + H + 2 * d);
    if (PageBorders & pbRight)
        c.drawLine(L + W + d, T - d, L + W + d, T + H + 2 * d);
    c.restore();
}

void TRichPrinter::PrintHeaderFooter()
{
    ShowStatus(LoadUIText(1672));
    // TableFormat is borrowed for the header and footer formats and restored below.
    const QString keep = TableFormat;
    QFont font = Shared().font;
    fCanvas->setFont(font);
    fCanvas->setPen(Shared().color);
    // The line space follows the header font on this page's device.
    UpdateLineSpace();
    fHeaderRect = fFooterRect = QRect();
    const int areaBottom = TopBand() + TextAreaHeight();
    if (!Header.isEmpty()) {
        const int top = std::max(TopBand(), fLineSpace);
        TableFormat = HeaderFormat;
        // A header of more lines stands as much higher, but not above the page.
        const int lines = TableLineCount(Header);
        // Centred in the top band and clamped at the page's top. Example: with a 300-pixel band
        // and 100-pixel lines, one line starts at 100, while four lines would start at -50 and so
        // start at 0.
        const int y = std::max(int(RoundedReal((top - lines * fLineSpace) / 2.0)), 0);
        fHeaderRect = QRect(LeftBand(), y, TextAreaWidth(), lines * fLineSpace);
        // WriteTableLine adds the top band, so the position is made relative to it.
        fCurrentY = y - TopBand();
        WriteTableLine(Header);
        if (!BitmapLogo.isNull())
            DrawLogo();
    }
    if (!Footer.isEmpty()) {
        TableFormat = FooterFormat;
        // A footer of more lines than its band holds stands higher, on the page.
        const int lines = TableLineCount(Footer);
        const int band = (BottomBand() - lines * fLineSpace) / 2;
        // Centred in the bottom band, but never lower than where its last line ends at the band's
        // end.
        const int y = std::min(areaBottom + std::max(band, 0), areaBottom + BottomBand() - lines * fLineSpace);
        fFooterRect = QRect(LeftBand(), y, TextAreaWidth(), lines * fLineSpace);
        fCurrentY = y - TopBand();
        WriteTableLine(Footer);
    }
    TableFormat = keep;
    // The text between them: above a footer that reaches into the text area
    // (with room for the frame line below the text), keeping at least a quarter.
    const int textTop = TextTop();
    int textBottom = areaBottom;
    if (!fFooterRect.isEmpty() && fFooterRect.top() < areaBottom) {
        const int gap = 2 * UnitsToPixelsY(BorderOffset) + std::max(1, (LogPixelsY() / 600) * 2);
        textBottom = std::max(fFooterRect.top() - gap, textTop + TextAreaHeight() / 4);
    }
    // The body text is laid out within this rectangle and frame lines are drawn around it.
    fBodyRect = QRect(LeftBand(), textTop, TextAreaWidth(), textBottom - textTop);
    // Writing restarts at the body's corner, and the line numbers restart for each page.
    fCurrentX = fCurrentY = 0;
    fLineNumber = 0;
    if (OnNewPage)
        OnNewPage();
    // Frame lines come after OnNewPage.
    DrawFrameLines();
}

// ---------------------------------------------------------------------------
// The job.

void TRichPrinter::BeginDoc()
{
    // Stored margins are read first, so the header and body below use them.
    if (SaveMargins)
        ReadIniFile();
    if (OnBeginDoc)
        OnBeginDoc();
    if (!RichPrintPreview) {
        QPrinter* p = SystemPrinter();
        if (!p)
            throw ELinePrinter(LoadUIText(1667).toStdString());
        // Printed to a file, the pages go to a new file that replaces the old one
        // when whole; meanwhile the job's printer (a copy writing that file) is the
        // printer of every instance.
        fPrintFile = std::make_unique<TPrintToFile>(p);
        // A failed start leaves the shared printer as it was.
        if (!fPrintFile->Start()) {
            const QString failure = fPrintFile->Failure();
            fPrintFile.reset();
            throw ELinePrinter(failure.toStdString());
        }
        Shared().printer = fPrintFile->Printer();
        fPrinterPainter = std::make_unique<QPainter>();
        if (!fPrinterPainter->begin(Shared().printer)) {
            fPrinterPainter.reset();
            // The painter did not start, so the original printer is restored before throwing.
            EndPrintFile();
            throw ELinePrinter(LoadUIText(1667).toStdString());
        }
        fCanvas = fPrinterPainter.get();
        // Set only once the painter is open, so a failed start leaves the setters usable. In
        // preview mode fCanvas comes from MakePreviewMap, which is called beforehand.
        Shared().printing = true;
    }
    // Measures the line space again on the job's device.
    SetFont_HeaderFooter(Shared().font);
    ShowStatus(RichPrintPreview ? LoadUIText(1673) : LoadUIText(1674));
    fLineNumber = 0;
    // Page numbering for {$PAGE} starts at StartPagePaper, while fPagesPrinted counts this job's
    // pages from 1.
    fPageNumber = StartPagePaper;
    fPagesPrinted = 1;
    PrintHeaderFooter();
}

void TRichPrinter::EndPrintFile()
{
    // Put back the printer that was current before the job.
    if (fPrintFile)
        Shared().printer = fPrintFile->Original();
    fPrintFile.reset();
}

int TRichPrinter::NewPage()
{
    // In print mode the printer moves to a new sheet first. If that fails, no page is counted.
    if (!RichPrintPreview && !SystemPrinter()->newPage()) {
        // When writing a file, the file's own failure is the message.
        if (fPrintFile && fPrintFile->ToFile()) {
            fPrintFile->WritingFailed(); // the file, and why its writing stopped
            throw ELinePrinter(fPrintFile->Failure().toStdString());
        }
        throw ELinePrinter(LoadUIText(1677).toStdString());
    }
    ++fPageNumber;
    ++fPagesPrinted;
    // In preview mode the finished page goes to the preview, and a fresh page device is made
    // before the header is drawn.
    if (RichPrintPreview)
        StorePreviewPage(true);
    PrintHeaderFooter();
    return fPageNumber;
}

void TRichPrinter::EndDoc()
{
    ShowStatus(RichPrintPreview ? LoadUIText(1675) : LoadUIText(1676));
    bool ended = true;
    // Taken out at once, so the file object is destroyed when this function returns or throws.
    const std::unique_ptr<TPrintToFile> file = std::move(fPrintFile);
    QString failure;
    if (fPrinterPainter) {
        ended = fPrinterPainter->end();
        fPrinterPainter.reset();
        fCanvas = nullptr;
        // Cleared before anything can throw, so the setters work again after a failed end.
        Shared().printing = false;
        if (file)
            Shared().printer = file->Original();
        // The file takes its place only when the printer wrote it whole.
        if (file && file->ToFile()) {
            if (!ended)
                file->WritingFailed();
            if (!ended || !file->Finish())
                failure = file->Failure();
        } else if (!ended) {
            failure = LoadUIText(1678);
        }
    }
    if (RichPrintPreview) {
        // The last preview page is stored with no new page after it, and preview mode ends.
        StorePreviewPage(false);
        RichPrintPreview = false;
    }
    ShowStatus(QString());
    if (OnEndDoc)
        OnEndDoc();
    // The error is thrown only after OnEndDoc has run, so callers see the job as ended either way.
    if (!failure.isEmpty())
        throw ELinePrinter(failure.toStdString());
}

void TRichPrinter::PrintRichEdit(const QTextDocument& PRichEditorTrans, int StartPage)
{
    // BeginDoc reads StartPagePaper for the first page number.
    StartPagePaper = StartPage;
    BeginDoc();
    try {
        // The layout keeps its device: in preview mode one of the pages' size and
        // resolution that lives as long as the job.
        std::unique_ptr<emf::EmfPaintDevice> measure;
        QPaintDevice* device = fCanvas->device();
        if (RichPrintPreview) {
            // A metafile device of the page's size and resolution, used only for layout. It lives
            // until the loop ends.
            measure = std::make_unique<emf::EmfPaintDevice>(fPreviewDevice->pageSize(), fPreviewDevice->dpi());
            device = measure.get();
        }
        // The layout width and height are those of the first page's body rectangle.
        TRichTextPaginator pages(PRichEditorTrans, device, QSizeF(fBodyRect.size()));
        int next = 0;
        while (true) {
            // Each page's text rectangle, between its header and footer as laid out.
            next = pages.formatRange(next, fBodyRect.height(), false, fCanvas, QPointF(fBodyRect.topLeft()), nullptr);
            // The loop ends once all the text is placed, so no empty trailing page is started.
            if (next >= pages.textLength())
                break;
            NewPage();
        }
    } catch (...) {
        // Close the job so that the printer is free again, then pass the error on.
        if (fPrinterPainter) {
            // The printer's job is aborted before the painter ends.
            SystemPrinter()->abort();
            fPrinterPainter->end();
            fPrinterPainter.reset();
            Shared().printing = false;
        }
        EndPrintFile(); // the old file stays, the new one goes
        fPreviewPainter.reset();
        fPreviewDevice.reset();
        fCanvas = nullptr;
        RichPrintPreview = false;
        ShowStatus(QString());
        // The caller receives the same exception.
        throw;
    }
    // Reached only when all text is laid out.
    EndDoc();
}

// ---------------------------------------------------------------------------
// Preview.

void TRichPrinter::MakePreviewMap()
{
    // Set first: the metrics and NewPage/EndDoc follow preview mode from here.
    RichPrintPreview = true;
    // The physical page in printer pixels, the same size passed to the preview form's setup.
    const QSize page(UnitsToPixelsX(PhysicalPageWidth()), UnitsToPixelsY(PhysicalPageHeight()));
    fPreviewPainter.reset();
    // Both axes use the vertical resolution.
    fPreviewDevice = std::make_unique<emf::EmfPaintDevice>(page, LogPixelsY());
    fPreviewPainter = std::make_unique<QPainter>(fPreviewDevice.get());
    // The page as the paper shows it: drawing is relative to the printable area.
    fPreviewPainter->translate(UnitsToPixelsX(GutterLeft()), UnitsToPixelsY(GutterTop()));
    fPreviewPainter->setFont(Shared().font);
    fCanvas = fPreviewPainter.get();
}

void TRichPrinter::StorePreviewPage(bool moreToFollow)
{
    fPreviewPainter->end();
    // finish yields the page's metafile bytes. The painter has to end before this call.
    const QByteArray page = fPreviewDevice->finish();
    fPreviewPainter.reset();
    fPreviewDevice.reset();
    fCanvas = nullptr;
    // The preview window is gone, so the job stops with an error.
    if (!fPreview)
        throw ELinePrinter(LoadUIText(1679).toStdString());
    // Adds the page to the preview's page files, which may throw if the file cannot be written.
    fPreview->FillImagelist(page);
    fPreview->update();
    if (moreToFollow)
        MakePreviewMap();
}

TRichPreviewForm* TRichPrinter::PrintRichEditPreview(const QTextDocument& PRichEditorTrans)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor goes back on return or, in the catch below, before any message is shown.
    TOnScopeExit restoreCursor([] { QApplication::restoreOverrideCursor(); });
    WriteCompressSetting();
    // The first page's device and canvas must exist before PrintRichEdit runs BeginDoc.
    MakePreviewMap();
    TRichPreviewSetup setup;
    setup.PaperWidthPixels = UnitsToPixelsX(PhysicalPageWidth());
    setup.PaperHeightPixels = UnitsToPixelsY(PhysicalPageHeight());
    setup.PaperWidthUnits = PhysicalPageWidth();
    setup.PaperHeightUnits = PhysicalPageHeight();
    setup.Inches = fMeasureUnit == muInches;
    setup.GutterLeftPixels = UnitsToPixelsX(GutterLeft());
    setup.GutterTopPixels = UnitsToPixelsY(GutterTop());
    fPreview = new TRichPreviewForm(setup);
    fPreview->show();
    try {
        // Always numbered from page 1 in preview.
        PrintRichEdit(PRichEditorTrans, 1);
        fPreview->FinishLoading();
    } catch (const std::exception& e) {
        // The cursor is restored before Fail shows its message.
        restoreCursor.RunNow();
        if (fPreview)
            fPreview->Fail(QString::fromUtf8(e.what()));
        fPreview = nullptr;
        // Null tells the caller that the preview failed.
        return nullptr;
    }
    return fPreview;
}

void TRichPrinter::ShowStatus(const QString& text)
{
    // The progress dialog shows only during a job with ShowProgress set. It is made when first
    // needed and updated with the status, title and page number.
    if (ShowProgress && (Printing() || RichPrintPreview)) {
        if (!fPrntProgDlg)
            fPrntProgDlg = new TRichPrntProgDlg;
        fPrntProgDlg->Update(text, Title(), fPageNumber);
    } else if (fPrntProgDlg) {
        fPrntProgDlg->close();
        delete fPrntProgDlg;
    }
}
