/*
 * Checks the frame texts of a picture recorded on a TRecordingDevice. FrameTextFaults3D lists what
 * each part of the frame should show, based on PlotTemperatures3D, Model3D and Expected. It
 * matches each listed text to a recorded one through ShownAs3D and measures that text's box with
 * the device's font metrics. The boxes are then checked for overlaps and against the edges of the
 * legend column, the title band, the split line and the headings' line, and each finding is added
 * as a message.
 */
#include "FrameTextCheck.h"

#include "app/CalidrexDecla.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "views3d/CalidrexTeken3D.h"
#include "views3d/Render3D.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QRectF>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <set>

bool ShownAs3D(const QString& Shown, const QString& Text)
{
    if (Shown.trimmed() == Text.trimmed())
        return true;
    // A cut text matches when the part before its ellipsis, trimmed, begins Text: "Graphical dep…"
    // matches "Graphical depiction of grid points". A lone ellipsis leaves an empty part and never
    // matches.
    const QString kept = Shown.endsWith(QChar(0x2026)) ? Shown.chopped(1).trimmed() : QString();
    return !kept.isEmpty() && Text.trimmed().startsWith(kept);
}

namespace {

struct TTextBox {
    QString Text;
    QRectF Rect;
};

std::string Std(const QString& Text)
{
    return Text.toStdString();
}

// Boxes overlap by more than rounding.
bool Overlap(const QRectF& A, const QRectF& B)
{
    // Boxes that touch or share up to half a pixel count as apart: a bottom at 20 against a top at
    // 19.6 gives 20 > 20.1, which is false.
    constexpr double Slack = 0.5;
    return A.bottom() > B.top() + Slack && B.bottom() > A.top() + Slack && A.right() > B.left() + Slack &&
           B.right() > A.left() + Slack;
}

} // namespace

std::vector<std::string> FrameTextFaults3D(TRecordingDevice& Device, int Width, int Height,
                                           const TFrameTexts3D& Expected)
{
    constexpr double Slack = 0.5;
    std::vector<std::string> faults;
    const TViewport3D vp = Viewport3D(Width, Height);
    const int L = vp.LeftMargin, T = vp.TopBand, W = Width, H = Height;
    // At 1000 x 800, L = 100 and the area spans 899 - (-99) = 998; 0.8 x 998 rounds to 798, so the
    // split stands at x = 698.
    const int split = -L + int(std::lround(0.8 * (vp.AreaRight - vp.AreaLeft)));

    // What each part of the frame shows.
    const QStringList headings = {LoadUIText(PlotTemperatures3D ? 848 : 847),
                                  LoadUIText(PlotTemperatures3D ? 850 : 849)};
    QStringList legend, labels, left, right;
    QStringList numbers; // the numbers of the bar labels
    if (PlotTemperatures3D) {
        legend << LoadUIText(161) << Expected.TimeText << LoadUIText(856);
        for (int i = 0; i < 8; ++i) {
            // Eight labels spread from Min to Max in seven equal steps. The bare number is kept
            // for the whole-number check.
            numbers << RealToStr(7, 7, 2, Expected.Min + (Expected.Max - Expected.Min) * i / 7.0);
            labels << QStringLiteral(" ") + numbers.back() + QStringLiteral("°C");
        }
        left << LoadUIText(851) << LoadUIText(845) << LoadUIText(846)
             << RealToStr(8, 8, 2, Expected.Min) + QStringLiteral(" °C")
             << RealToStr(8, 8, 2, Expected.Max) + QStringLiteral(" °C");
    } else {
        for (int i = 1; i <= Model3D.NCategorien; ++i)
            legend << LoadUIText(782) + QStringLiteral(" ") + QString::number(i);
        left << LoadUIText(852)
             << QStringLiteral("(") + LoadUIText(989) + QStringLiteral(" ") +
                    QString::number(qint64(Model3D.NX) * Model3D.NY * Model3D.NZ) + QStringLiteral(")");
    }
    if (!Expected.FileName.isEmpty())
        right << LoadUIText(857) << Expected.FileName;

    // The recorded text that shows each, in drawing order, in the legend column
    // (left of its line) or in the band; a bar label may have lost its unit.
    std::set<const TRecordedText*> used;
    // Each text takes the first recorded text in one of the frame's two families, on the expected
    // side of x = L, not yet taken, that shows it, so two equal texts need two drawings. A bar
    // label may also match without its last two characters, but only in the second family, and a
    // grid legend entry may match by its last word alone. A text with no match gives a fault and
    // no box.
    const auto boxesOf = [&](const QStringList& texts, bool inLegend, bool unitMayGo) {
        std::vector<TTextBox> boxes;
        for (const QString& text : texts) {
            const TRecordedText* shown = nullptr;
            for (const TRecordedText& t : Device.Engine().Texts) {
                const bool frameFont =
                    t.Font.family() == QStringLiteral("Times New Roman") ||
                    t.Font.family().compare(QStringLiteral("Courier New"), Qt::CaseInsensitive) == 0;
                const bool courier =
                    t.Font.family().compare(QStringLiteral("Courier New"), Qt::CaseInsensitive) == 0;
                const bool shows = ShownAs3D(t.Text, text) ||
                                   (unitMayGo && courier && ShownAs3D(t.Text, text.chopped(2))) ||
                                   (!PlotTemperatures3D && inLegend && t.Text == text.section(QLatin1Char(' '), -1));
                const bool there = (t.Baseline.x() < L) == inLegend;
                if (!shown && frameFont && there && !used.count(&t) && shows)
                    shown = &t;
            }
            if (!shown) {
                faults.push_back("not shown: " + Std(text));
                continue;
            }
            used.insert(shown);
            // The box uses the recorded font on the device itself: ascent above the baseline,
            // descent below, and the shown text's advance as its width.
            const QFontMetricsF m(shown->Font, &Device);
            boxes.push_back(
                {shown->Text, QRectF(shown->Baseline.x(), shown->Baseline.y() - m.ascent(),
                                     m.horizontalAdvance(shown->Text), m.ascent() + m.descent())});
        }
        return boxes;
    };
    // A category is told by its number: an entry shows it, with its word or alone.
    if (!PlotTemperatures3D)
        for (const TRecordedText& t : Device.Engine().Texts)
            if (t.Baseline.x() == 2 && t.Font.family() == QStringLiteral("Times New Roman") &&
                !std::any_of(legend.begin(), legend.end(), [&](const QString& name) {
                    // A text at x = 2 is accounted for when it equals an entry once trimmed or
                    // shows only its number; headings are let through as well.
                    return t.Text.trimmed() == name.trimmed() || t.Text == name.section(QLatin1Char(' '), -1);
                }) &&
                !std::any_of(headings.begin(), headings.end(), [&](const QString& h) { return ShownAs3D(t.Text, h); }))
                faults.push_back("a category shown without its number: " + Std(t.Text));
    const std::vector<TTextBox> headingBoxes = boxesOf(headings, true, false);
    std::vector<TTextBox> legendBoxes = boxesOf(legend, true, false);
    const std::vector<TTextBox> labelBoxes = boxesOf(labels, true, true);
    // Labels and headings join the legend boxes so that every pair in the column is tested; the
    // headings keep their own list for the line check.
    legendBoxes.insert(legendBoxes.end(), labelBoxes.begin(), labelBoxes.end());
    legendBoxes.insert(legendBoxes.end(), headingBoxes.begin(), headingBoxes.end());
    const std::vector<TTextBox> leftBoxes = boxesOf(left, false, false), rightBoxes = boxesOf(right, false, false);
    std::vector<TTextBox> band = leftBoxes;
    band.insert(band.end(), rightBoxes.begin(), rightBoxes.end());

    // Each pair within one list is tested once; legend texts are never compared with band texts.
    for (const std::vector<TTextBox>* boxes : {&legendBoxes, &band})
        for (size_t i = 0; i < boxes->size(); ++i)
            for (size_t j = i + 1; j < boxes->size(); ++j)
                if (Overlap((*boxes)[i].Rect, (*boxes)[j].Rect))
                    faults.push_back(Std((*boxes)[i].Text) + " overlaps " + Std((*boxes)[j].Text));

    // The legend column: its lines at x = 0 and x = L, the band above, the frame's bottom below.
    for (const TTextBox& b : legendBoxes) {
        const QRectF& r = b.Rect;
        if (r.left() < 1 || r.right() > L + Slack || r.top() < T - Slack || r.bottom() > H - 4 + Slack)
            faults.push_back(Std(b.Text) + " leaves the legend column");
    }
    // The headings stand above the line below them.
    for (const TTextBox& b : headingBoxes)
        if (b.Rect.bottom() > std::lround(1.6 * T) + Slack)
            faults.push_back(Std(b.Text) + " crosses the line below the headings");

    // The band: above its line (the range may go below it where four lines of the
    // smallest font do not fit in it); the split line between its two parts.
    QFont smallest(QStringLiteral("Courier new"));
    smallest.setPointSize(MinimumTextPoints3D - 1);
    smallest.setBold(true);
    // At 1000 x 800, T = 66, so four lines must fit in 64 pixels, which allows lines up to 16
    // pixels high. Otherwise only the check against the picture's top remains.
    const bool bandHoldsTheRange = 4 * QFontMetrics(smallest, &Device).height() <= T - 2;
    for (const TTextBox& b : band) {
        if (b.Rect.top() < -Slack)
            faults.push_back(Std(b.Text) + " stands above the picture");
        if (bandHoldsTheRange && b.Rect.bottom() > T - 1 + Slack)
            faults.push_back(Std(b.Text) + " crosses the title band's line");
    }
    for (const TTextBox& b : leftBoxes)
        if (b.Rect.right() > split + Slack)
            faults.push_back(Std(b.Text) + " crosses the split line");
    // The right part runs from one pixel past the split to four pixels inside the right edge.
    for (const TTextBox& b : rightBoxes)
        if (b.Rect.left() < split + 1 - Slack || b.Rect.right() > W - 4 + Slack)
            faults.push_back(Std(b.Text) + " leaves the file name's box");

    if (Expected.NumbersWhole)
        for (const QString& number : numbers) {
            // A label counts as whole when, trimmed, it equals the number with or without the
            // unit; a label cut by an ellipsis matches neither.
            const bool whole = std::any_of(labelBoxes.begin(), labelBoxes.end(), [&](const TTextBox& b) {
                return b.Text.trimmed() == number.trimmed() + QStringLiteral("°C") ||
                       b.Text.trimmed() == number.trimmed();
            });
            if (!whole)
                faults.push_back("the bar label of " + Std(number) + " is cut");
        }
    return faults;
}
