// The report page engine's writing operations: text lines with wrapping, tabs,
// alignment and justification, titles, positioned and rotated text, rules,
// boxes, arrows and pictures.

#include "pdf/PellmarReport.h"

#include "pdf/ReportMetaSplice.h"

#include "platform/emf/EmfPaintDevice.h"
#include "platform/emf/EmfPlayer.h"
#include "utility/Format.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygon>
#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace qpdf {

namespace {

// Trailing characters with codes up to 32 removed.
QString TrimRight(QString s)
{
    // Chops one character at a time from the end, so a string made only of blanks and control
    // characters comes back empty.
    while (!s.isEmpty() && s.back().unicode() < 33)
        s.chop(1);
    return s;
}

// Counterpart of TrimRight for the start: skips every leading character with a code up to 32 and
// returns what follows, which is empty when nothing else is left.
QString TrimLeft(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].unicode() < 33)
        ++i;
    return s.mid(i);
}

} // namespace

// ---- measuring -------------------------------------------------------------------

QString TGDIPages::Unicode(const QString& s) const
{
    // Without a conversion handler, text is drawn and measured as given.
    if (!OnStringToUnicode)
        return s;
    const auto toUnicode = OnStringToUnicode; // the handler may reset it
    return toUnicode(s);
}

// Measures in printer pixels with the canvas font on the canvas's own device, rounded to the
// nearest pixel; with no canvas every string measures 0.
int TGDIPages::TextWidthPx(const QString& s) const
{
    const QPainter* canvas = Canvas();
    if (!canvas)
        return 0;
    return int(std::lround(QFontMetricsF(canvas->font(), canvas->device()).horizontalAdvance(s)));
}

// Converts through the Unicode handler before measuring, then turns pixels into millimetres, the
// unit callers work in.
int TGDIPages::TextWidth(const QString& Text)
{
    return PrinterPxToMmX(TextWidthPx(Unicode(Text)));
}

// Splits text into a first line no wider than width pixels and a rest, preferring a break at a
// blank. Example: if only the first 8 characters of 'hello world' fit, the scan back finds the
// blank at index 5, giving 'hello' and rest 'world'. Only the first 1024 characters are measured.
QString TGDIPages::SplitTextAtWidth(const QString& text, int width, QString& rest)
{
    // rest stays empty when the whole text fits.
    rest.clear();
    const QString measured = text.left(1024);
    // The number of leading characters that fit.
    int lo = 0, hi = int(measured.size());
    // Binary search for the longest prefix that fits; mid rounds up, so lo always advances and the
    // loop ends.
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (TextWidthPx(measured.left(mid)) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    // Even when no character fits, one is taken, so callers' wrapping loops always make progress.
    const int fit = std::max(1, lo); // never a line without a character
    if (fit >= text.size())
        return text;
    int cut = -1;
    // Scans back from the first character that did not fit, so a blank right after the fitting
    // part still counts as a break.
    for (int i = fit; i >= 0; --i)
        if (text[i].unicode() <= 32) {
            cut = i;
            break;
        }
    // A blank only at index 0, or none at all, gives no usable word break, so the line is cut
    // mid-word at fit.
    if (cut <= 0)
        cut = fit;
    // Blanks around the break are dropped from both parts.
    rest = TrimLeft(text.mid(cut));
    return TrimRight(text.left(cut));
}

// The left limit is the forced offset left by DrawTextLine when set (-1 means none), else the left
// margin; the right limit is the page width less the right margin, both in printer pixels.
void TGDIPages::GetTextLimitsPx(int& left, int& right) const
{
    left = fForcedLeftOffset != -1 ? fForcedLeftOffset : fPageMarginsPx.Left;
    right = fPhysicalSizePx.x() - fPageMarginsPx.Right;
    if (right < left)
        throw std::runtime_error("GetTextLimitsPx: wrong margins");
}

// Only the first placeholder, matched in any case, becomes the virtual page number; later ones are
// left as they are.
QString TGDIPages::ReplacePageNumber(const QString& s) const
{
    static const QString placeholder = QStringLiteral("<<pagenumber>>");
    const qsizetype at = s.indexOf(placeholder, 0, Qt::CaseInsensitive);
    if (at < 0)
        return s;
    return s.left(at) + QString::number(fVirtualPageNum) + s.mid(at + placeholder.size());
}

// Collects the page's plain text with CRLF line ends; text written inside a header or footer is
// left out.
void TGDIPages::AppendText(const QString& line)
{
    if (!fInHeaderOrFooter)
        fCanvasText += line + QStringLiteral("\r\n");
}

// ---- lines -----------------------------------------------------------------------

void TGDIPages::NewLine()
{
    if (!fInHeaderOrFooter)
        EnsureHeader();
    fCurrentYPos += GetLineHeight();
    // A new line drops any forced left offset, so the next text starts again at the left margin.
    fForcedLeftOffset = -1;
}

void TGDIPages::NewHalfLine()
{
    if (!fInHeaderOrFooter)
        EnsureHeader();
    // Integer half: a line height of 25 px advances 12.
    fCurrentYPos += GetLineHeight() / 2;
}

void TGDIPages::NewLines(int count)
{
    if (!fInHeaderOrFooter)
        EnsureHeader();
    // A zero or negative count moves nothing, though the header is still ensured.
    if (count > 0)
        fCurrentYPos += count * GetLineHeight();
}

// Each CR, LF or CRLF starts a separate line, recorded in the page text and written with no flags,
// link or bookmark.
void TGDIPages::DrawText(const QString& s, bool withNewLine)
{
    CheckLine();
    // An empty string still advances a line when asked, so blank lines can be printed.
    if (s.isEmpty()) {
        if (withNewLine)
            NewLine();
        return;
    }
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    for (const QString& line : s.split(breaks)) {
        AppendText(line);
        WriteLine(line, 0, false, withNewLine, {}, {});
    }
}

void TGDIPages::DrawTextU(std::string_view utf8, bool withNewLine)
{
    DrawText(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), withNewLine);
}

void TGDIPages::DrawTextFmt(const QString& format, qul::TVarRecs args, bool withNewLine)
{
    // The format is expanded by qul::Format on std::string, and the result is converted back to
    // QString before drawing.
    DrawText(QString::fromStdString(qul::Format(format.toStdString(), args)), withNewLine);
}

// Writes one logical line. flags may ask for a single or double rule, formatting through
// ApplyFlags, or a position held in the bits from PositionShift up. Without a position, fAlign
// picks flowing or aligned writing. Any bookmark and link are placed at the line's recorded top.
void TGDIPages::WriteLine(QString text, int flags, bool linkNoBorder, bool withNewLine, const QString& link,
                          const QString& bookmark)
{
    text = ReplacePageNumber(TrimRight(text));
    if (flags != 0)
        ApplyFlags(flags);
    CheckLine();
    // Top and page are taken before drawing, because wrapping and page breaks during drawing move
    // fCurrentYPos.
    fCurrentTextTop = fCurrentYPos;
    fCurrentTextPage = PageCount();
    int left, right;
    GetTextLimitsPx(left, right);
    // A rule flag takes precedence over the text: only a rule at mid-line height across the text
    // limits is drawn, and the text is not.
    if (flags & (TextFormat::DoubleLine | TextFormat::SingleLine)) {
        DrawRule(fCurrentYPos + GetLineHeight() / 2, left, right, flags & TextFormat::DoubleLine);
        NewLine();
    } else if (!text.isEmpty()) {
        // Values below 1 << PositionShift hold no position, so the text flows.
        if (flags < (1 << TextFormat::PositionShift)) {
            if (fAlign == TTextAlign::taLeft || fAlign == TTextAlign::taJustified)
                WriteLeftJustified(text, withNewLine);
            else
                WriteAligned(text);
        } else {
            // The position field is at least 1 here. Example: a field of 12 gives x = 10, and the
            // text is placed at 11 mm; a field of 1 gives x = -1, and the text is placed at the
            // right margin.
            const int x = (flags >> TextFormat::PositionShift) - 2;
            if (x >= 0)
                DrawTextAtPx(text, MmToPrinterPxX(x + 1), {}, false, false);
            else
                DrawTextAtPx(text, fPhysicalSizePx.x() - fPageMarginsPx.Right, {}, false, false);
        }
    } else if (withNewLine) {
        NewLine();
    }
    if (!bookmark.isEmpty())
        RecordBookmark(bookmark, fCurrentTextTop);
    // The link covers one line height from the recorded top across the text limits; that height is
    // taken with fInHeaderOrFooter set for the one call, and the flag is put back at once.
    if (!link.isEmpty()) {
        const bool saved = fInHeaderOrFooter;
        fInHeaderOrFooter = true;
        const int single = GetLineHeight();
        fInHeaderOrFooter = saved;
        AddLink(link,
                {PrinterPxToMmX(left), PrinterPxToMmY(fCurrentTextTop), PrinterPxToMmX(right),
                 PrinterPxToMmY(fCurrentTextTop + single)},
                fCurrentTextPage, linkNoBorder);
    }
}

void TGDIPages::WriteLeftJustified(const QString& text, bool withNewLine)
{
    const int hang = MmToPrinterPxX(HangIndent);
    QString remaining = text;
    bool first = true;
    for (;;) {
        // CheckLine and the limits are taken afresh for each line, after NewLine has cleared the
        // forced left offset.
        CheckLine();
        int left, right;
        GetTextLimitsPx(left, right);
        int width = right - left;
        if (first && hang < 0) {
            left -= hang;
            width += hang;
        } else if (!first && hang > 0 && hang < width) {
            left += hang;
            width -= hang;
        }
        QString rest;
        // The width is kept at 1 pixel or more, so splitting always moves forward.
        const QString line = SplitTextAtWidth(remaining, std::max(1, width), rest);
        DrawTextLine(line, rest, left + width, left);
        if (rest.isEmpty())
            break;
        NewLine();
        remaining = rest;
        first = false;
    }
    if (withNewLine)
        NewLine();
}

// Draws one wrapped line with its baseline at the font ascent below fCurrentYPos, handling tabs
// and justification. Text that no longer fits after tab handling goes ahead of rest, for the
// caller's next line.
void TGDIPages::DrawTextLine(QString line, QString& rest, int right, int left)
{
    QPainter& canvas = PageCanvas();
    const QFontMetricsF metrics(canvas.font(), canvas.device());
    const auto drawAt = [&](int x, const QString& s) {
        canvas.drawText(QPointF(x, fCurrentYPos + metrics.ascent()), s);
    };
    QString localRest;
    // For each tab, the text before it plus a blank is drawn at left. left then jumps to the first
    // of the 20 stops past that text, and the text after the tab is split again to the width left;
    // what that split pushes out collects in localRest.
    for (qsizetype tab = line.indexOf(u'\t'); tab >= 0; tab = line.indexOf(u'\t')) {
        const QString after = line.mid(tab + 1);
        localRest = localRest.isEmpty() ? after : after + u' ' + localRest;
        QString part = line.left(tab) + u' ';
        const int width = TextWidthPx(Unicode(part));
        int stop = -1;
        for (int i = 0; i < 20; ++i)
            if (fTab[i] > left + width) {
                stop = fTab[i];
                break;
            }
        // When no stop lies past the text, or the stop is within 5 px of the right edge, the tab
        // ends the line: the text before it is drawn below, and the text after it stays in
        // localRest.
        if (stop < 0 || stop >= right - 5) {
            part.chop(1);
            line = part;
            break;
        }
        drawAt(left, Unicode(part));
        left = stop;
        QString r;
        line = SplitTextAtWidth(localRest, std::max(1, right - left), r);
        localRest = r;
    }
    // Tab overflow goes ahead of the caller's rest, so the words keep their order.
    if (!localRest.isEmpty())
        rest = rest.isEmpty() ? localRest : localRest + u' ' + rest;
    line = Unicode(line);
    const int width = TextWidthPx(line);
    // A line is justified only when more text follows it. Other lines are placed at left, or
    // against right in right-to-left mode. The end of the drawn text then becomes the forced left
    // offset.
    if (fAlign != TTextAlign::taJustified || rest.isEmpty()) {
        const int x = BiDiMode == TBiDiMode::bdRightToLeft ? right - width : left;
        drawAt(x, line);
        fForcedLeftOffset = x + width;
        return;
    }
    const auto blanks = line.count(u' ');
    // A justified line without blanks is drawn as it is and leaves the forced offset unchanged.
    if (blanks == 0) {
        drawAt(left, line);
        return;
    }
    // Spread the free width over the blanks for this one line.
    const QFont before = canvas.font();
    QFont spread = before;
    // Each blank gets an equal share of the free width: 100 px free over 4 blanks adds 25 px to
    // each.
    spread.setWordSpacing(double(right - left - width) / double(blanks));
    canvas.setFont(spread);
    drawAt(left, line);
    // The original font is put back, so the spacing applies to this line only.
    canvas.setFont(before);
}

// Right-aligned or centred text: tabs become four blanks, and each wrapped line is placed between
// the limits. A final NewLine always follows.
void TGDIPages::WriteAligned(QString text)
{
    text.replace(u'\t', QStringLiteral("    "));
    for (;;) {
        int left, right;
        GetTextLimitsPx(left, right);
        QString rest;
        const QString line = Unicode(SplitTextAtWidth(text, std::max(1, right - left), rest));
        const int width = TextWidthPx(line);
        // Example: limits 100..700 and a 200 px line give x = 499 when right-aligned and 300 when
        // centred.
        const int x = fAlign == TTextAlign::taRight ? right - width - 1 : left + (right - left - width) / 2;
        CheckLine();
        QPainter& canvas = PageCanvas();
        canvas.drawText(QPointF(x, fCurrentYPos + QFontMetricsF(canvas.font(), canvas.device()).ascent()),
                        line);
        if (rest.isEmpty())
            break;
        NewLine();
        text = rest;
    }
    NewLine();
}

// ---- positioned text -------------------------------------------------------------

void TGDIPages::DrawTextAt(const QString& s, int XPos, const QString& aLink, bool CheckPageNumber,
                           bool aLinkNoBorder)
{
    DrawTextAtPx(s, MmToPrinterPxX(XPos), aLink, CheckPageNumber, aLinkNoBorder);
}

// Draws s on the current line without advancing it. fAlign decides whether x is the left edge, the
// right edge (less 1 px) or the centre. A link rectangle sized to the text width and font height
// is added, with 0 passed as the page.
void TGDIPages::DrawTextAtPx(const QString& s, int x, const QString& link, bool checkPageNumber,
                             bool linkNoBorder)
{
    // Empty text draws nothing and adds neither a link nor page text.
    if (s.isEmpty())
        return;
    CheckLine();
    const QString text = Unicode(checkPageNumber ? ReplacePageNumber(s) : s);
    QPainter& canvas = PageCanvas();
    const QFontMetricsF metrics(canvas.font(), canvas.device());
    const int width = TextWidthPx(text);
    // Example: 80 px of text at x = 400 starts at 319 when right-aligned and at 359 when centred.
    if (fAlign == TTextAlign::taRight)
        x -= width + 1;
    else if (fAlign == TTextAlign::taCenter)
        x -= width / 2 + 1;
    canvas.drawText(QPointF(x, fCurrentYPos + metrics.ascent()), text);
    AppendText(text);
    if (!link.isEmpty())
        AddLink(link,
                {PrinterPxToMmX(x), PrinterPxToMmY(fCurrentYPos), PrinterPxToMmX(x + width),
                 PrinterPxToMmY(fCurrentYPos + int(std::ceil(metrics.height())))},
                0, linkNoBorder);
}

// Rotates about the point at XPos mm on the current line top. The sign is flipped because Qt's
// rotate turns clockwise on a y-down page. The position does not advance.
void TGDIPages::DrawAngledTextAt(const QString& s, int XPos, int Angle)
{
    CheckLine();
    const QString text = Unicode(s);
    QPainter& canvas = PageCanvas();
    const QFontMetricsF metrics(canvas.font(), canvas.device());
    // save and restore keep the rotation from reaching later drawing.
    canvas.save();
    canvas.translate(MmToPrinterPxX(XPos), fCurrentYPos);
    canvas.rotate(-Angle);
    canvas.drawText(QPointF(0, metrics.ascent()), text);
    canvas.restore();
    AppendText(text);
}

// The layout is saved around the title, and restored both on success and when an exception passes
// through, so the title flags do not change the text that follows.
void TGDIPages::DrawTitle(const QString& s, bool DrawBottomLine, int OutlineLevel, const QString& aBookmark,
                          const QString& aLink, bool aLinkNoBorder)
{
    CheckLine();
    SaveLayout();
    try {
        AppendText(s);
        WriteLine(s, TitleFlags(), aLinkNoBorder, true, aLink, aBookmark);
        if (UseOutlines)
            RecordOutline(s, OutlineLevel, fCurrentTextTop, fCurrentTextPage);
        if (DrawBottomLine) {
            const int h = GetLineHeight();
            // Example with a 64 px line height: up is 30, the rule lands 2 px below where
            // WriteLine left the position, and the position ends 30 px lower than that.
            const int up = (h * 15) / 32;
            fCurrentYPos -= up;
            DrawRule(fCurrentYPos + h / 2, fPageMarginsPx.Left, fPhysicalSizePx.x() - fPageMarginsPx.Right,
                     false);
            fCurrentYPos += 2 * up;
        }
    } catch (...) {
        RestoreSavedLayout();
        throw;
    }
    RestoreSavedLayout();
}

// The font point size times 1.2, integer (10 pt gives 12), kept within 1..255 and combined with
// Bold.
int TGDIPages::TitleFlags() const
{
    return std::clamp(fFont.pointSize() * 12 / 10, 1, 255) | TextFormat::Bold;
}

// ---- rules, boxes, arrows --------------------------------------------------------

int TGDIPages::RulePenWidth() const
{
    // The width grows with the font size, rounded to nearest: a line width of 2 at 10 pt gives (20
    // + 4) / 8 = 3 px, one more when bold, and never less than 1.
    const int width = (fDefaultLineWidth * fFont.pointSize() + 4) / 8;
    return std::max(1, width + (fFont.bold() ? 1 : 0));
}

void TGDIPages::DrawRule(int y, int x1, int x2, bool doubleline)
{
    QPainter& canvas = PageCanvas();
    const int pen = RulePenWidth();
    // Rules are drawn as filled rectangles without an outline, so their thickness is exactly the
    // pen width.
    canvas.save();
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(fFontColor);
    if (doubleline) {
        // Double rule: two bars of pen thickness, one pen apart, around y. With a pen of 3, the
        // bars cover y-4..y-2 and y+2..y+4.
        canvas.drawRect(QRect(x1, y - pen - pen / 2, x2 - x1, pen));
        canvas.drawRect(QRect(x1, y + pen - pen / 2, x2 - x1, pen));
    } else {
        canvas.drawRect(QRect(x1, y - pen / 2, x2 - x1, pen));
    }
    canvas.restore();
}

void TGDIPages::DrawLine(bool doubleline)
{
    EnsureHeader();
    DrawRule(fCurrentYPos + GetLineHeight() / 2, fPageMarginsPx.Left,
             fPhysicalSizePx.x() - fPageMarginsPx.Right, doubleline);
    NewLine();
}

void TGDIPages::DrawDashedLine()
{
    EnsureHeader();
    QPainter& canvas = PageCanvas();
    canvas.save();
    // A 1 px dashed pen that does not depend on the font, unlike the solid rules.
    canvas.setPen(QPen(fFontColor, 1, Qt::DashLine));
    const int y = fCurrentYPos + GetLineHeight() / 2;
    canvas.drawLine(fPageMarginsPx.Left, y, fPhysicalSizePx.x() - fPageMarginsPx.Right, y);
    canvas.restore();
    NewLine();
}

// Takes millimetre corners and draws an unfilled outline in the font colour at the rule pen width;
// the position does not move.
void TGDIPages::DrawBox(int left, int top, int right, int bottom)
{
    EnsureHeader();
    QPainter& canvas = PageCanvas();
    canvas.save();
    canvas.setPen(QPen(fFontColor, RulePenWidth()));
    canvas.setBrush(Qt::NoBrush);
    const TPxRect r = MmToPrinter({left, top, right, bottom});
    // A QRect built from two points includes both of them, so Right and Bottom are part of the
    // box.
    canvas.drawRect(QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)));
    canvas.restore();
}

void TGDIPages::DrawBoxFilled(int left, int top, int right, int bottom, const QColor& Color)
{
    EnsureHeader();
    QPainter& canvas = PageCanvas();
    canvas.save();
    canvas.setPen(QPen(fFontColor, RulePenWidth()));
    canvas.setBrush(Color);
    const TPxRect r = MmToPrinter({left, top, right, bottom});
    canvas.drawRect(QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)));
    canvas.restore();
}

// Points and head size are in mm, and a negative head size counts as 0. The head is a triangle
// with its tip at Point2, its base a back along the line and a to each side, filled in the font
// colour when SolidHead is set.
void TGDIPages::DrawArrow(QPoint Point1, QPoint Point2, int HeadSize, bool SolidHead)
{
    EnsureHeader();
    const QPoint p1(MmToPrinterPxX(Point1.x()), MmToPrinterPxY(Point1.y()));
    const QPoint p2(MmToPrinterPxX(Point2.x()), MmToPrinterPxY(Point2.y()));
    const double a = MmToPrinterPxX(std::max(HeadSize, 0));
    QPainter& canvas = PageCanvas();
    canvas.save();
    canvas.setPen(QPen(fFontColor, RulePenWidth()));
    canvas.setBrush(SolidHead ? QBrush(fFontColor) : QBrush(Qt::NoBrush));
    canvas.drawLine(p1, p2);
    const double dx = p2.x() - p1.x(), dy = p2.y() - p1.y();
    const double length = std::hypot(dx, dy);
    if (length > 0) { // no direction, no head
        const double ux = dx / length, uy = dy / length;
        // The line direction turned a quarter turn gives the sides of the head.
        const double nx = uy, ny = -ux;
        const QPoint base(p2.x() - int(std::lround(a * ux)), p2.y() - int(std::lround(a * uy)));
        const QPoint side(int(std::lround(a * nx)), int(std::lround(a * ny)));
        canvas.drawPolygon(QPolygon({p2, base + side, base - side}));
    }
    canvas.restore();
}

// ---- pictures --------------------------------------------------------------------

void TGDIPages::DrawBMP(const TPxRect& recMm, const QImage& bmp)
{
    EnsureHeader();
    const TPxRect r = MmToPrinter(recMm);
    // The far corners are pulled in by one pixel, so the inclusive QRect covers exactly Right-Left
    // by Bottom-Top pixels.
    PageCanvas().drawImage(QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)), bmp);
}

// Takes millimetre coordinates. If splicing is refused, the metafile is played into the rectangle
// instead, and a failure is only logged.
void TGDIPages::DrawMeta(const TPxRect& recMm, const QByteArray& meta)
{
    EnsureHeader();
    const TPxRect r = MmToPrinter(recMm);
    QPainter& canvas = PageCanvas();
    // Copied record by record, so that its text stays text.
    if (SpliceMetaFile(canvas, meta, QPoint(r.Left, r.Top), QSize(r.Right - r.Left, r.Bottom - r.Top)))
        return;
    canvas.save();
    QString error;
    if (!emf::PlayEmf(meta, canvas, QRectF(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), &error))
        qWarning("Report pages: a picture could not be drawn: %s", qPrintable(error));
    canvas.restore();
}

std::unique_ptr<emf::EmfPaintDevice> TGDIPages::CreatePictureMetaFile(int WidthMm, int HeightMm)
{
    // Each side is at least 1 px, and the device uses the printer's vertical resolution.
    return std::make_unique<emf::EmfPaintDevice>(
        QSize(std::max(1, MmToPrinterPxX(WidthMm)), std::max(1, MmToPrinterPxY(HeightMm))),
        fPrinterPxPerInch.y());
}

// Places a block bWidth mm wide and heightMm high, either at bLeft mm from the left margin or
// centred. A new page is started when the block and its legend do not fit. The position then moves
// past the block, and Legend is written below it.
void TGDIPages::DrawPicture(int heightMm, int bLeft, int bWidth, const QString& Legend,
                            const std::function<void(const TPxRect&)>& draw)
{
    int left;
    if (bLeft == CenteredPicture) {
        const int space = fPhysicalSizePx.x() - fPageMarginsPx.Right - fPageMarginsPx.Left;
        // Example: 2000 px between the margins, a left margin of 200 px and a 1000 px picture give
        // a left edge at 700 px, converted to mm.
        left = PrinterPxToMmX(fPageMarginsPx.Left + (space - MmToPrinterPxX(bWidth)) / 2);
    } else {
        left = PrinterPxToMmX(fPageMarginsPx.Left) + bLeft;
    }
    const int legendHeight = Legend.isEmpty() ? 0 : LineHeightMm();
    // The legend line is counted too, so the picture and its legend stay on one page.
    if (!HasSpaceFor(heightMm + legendHeight)) {
        NewPage(false);
        EnsureHeader();
        NewHalfLine();
    }
    EnsureHeader();
    const int top = CurrentYPosMm();
    draw({left, top, left + bWidth, top + heightMm});
    fCurrentYPos += MmToPrinterPxY(heightMm);
    if (Legend.isEmpty()) {
        NewHalfLine();
        return;
    }
    // Saving the layout keeps the legend's plain style, smaller size and centring from reaching
    // later text.
    SaveLayout();
    SetFontStyle(false, false, false);
    // The legend is three quarters of the size, integer: 12 pt gives 9, and never less than 1.
    SetFontSize(std::max(1, fFont.pointSize() * 3 / 4));
    fAlign = TTextAlign::taCenter;
    DrawText(Legend, true);
    RestoreSavedLayout();
}

void TGDIPages::DrawBMP(const QImage& bmp, int bLeft, int bWidth, const QString& Legend)
{
    if (bmp.isNull() || bmp.width() <= 0)
        return;
    // The height keeps the aspect ratio in integer mm: a 400x300 image drawn 100 mm wide is 75 mm
    // high.
    const int height = bWidth * bmp.height() / bmp.width();
    DrawPicture(height, bLeft, bWidth, Legend, [&](const TPxRect& r) { DrawBMP(r, bmp); });
}

void TGDIPages::DrawGraphic(const QByteArray& meta, QPoint sizePx, int bLeft, int bWidth,
                            const QString& Legend)
{
    // Empty data or a non-positive size draws nothing, which also keeps the division below from
    // dividing by zero.
    if (meta.isEmpty() || sizePx.x() <= 0 || sizePx.y() <= 0)
        return;
    const int height = bWidth * sizePx.y() / sizePx.x();
    DrawPicture(height, bLeft, bWidth, Legend, [&](const TPxRect& r) { DrawMeta(r, meta); });
}

// ---- tab stops -------------------------------------------------------------------

void TGDIPages::SetTabStops(const std::vector<int>& tabs)
{
    // Only the first 20 values count, and trailing zeros are dropped. Two or more values are
    // explicit stops; they must be positive and strictly rising, or runtime_error is thrown with
    // fTab unchanged. One value is an even step, and no value gives a 20 mm step.
    std::vector<int> given(tabs.begin(),
                           tabs.begin() + std::min<std::ptrdiff_t>(20, std::ptrdiff_t(tabs.size())));
    while (!given.empty() && given.back() == 0)
        given.pop_back();
    if (given.size() >= 2) {
        if (given[0] <= 0)
            throw std::runtime_error("Tabs stops must be greater than 0.");
        for (std::size_t i = 1; i < given.size(); ++i)
            if (given[i] <= given[i - 1])
                throw std::runtime_error("Tabs stops must be in ascending order");
    }
    // Unused entries are 0, which never exceeds a positive text position in DrawTextLine's search
    // for a stop.
    std::fill(std::begin(fTab), std::end(fTab), 0);
    if (given.size() >= 2) {
        for (std::size_t i = 0; i < given.size(); ++i)
            fTab[i] = MmToPrinterPxX(given[i]);
        fTabCount = int(given.size());
        return;
    }
    // Example: a single 15 gives stops at 15, 30, and so on up to 300 mm.
    const int step = given.size() == 1 ? given[0] : 20;
    for (int i = 0; i < 20; ++i)
        fTab[i] = MmToPrinterPxX(step * (i + 1));
    fTabCount = 20;
}

} // namespace qpdf
