// Drawing of a scale: the axis line, the tick marks and the tick labels.
#include "charts/sgr_scale.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

void Tsp_Scale::DrawLine(QPainter& fCanvas, int odec, int einc) const
{
    if (!fLineAttr.Visible())
        return;
    // Saving and restoring keeps the pen and composition mode from reaching later drawing. Pen
    // width 0 is Qt's one-pixel cosmetic pen.
    fCanvas.save();
    fCanvas.setPen(QPen(fLineAttr.Color(), 0, fLineAttr.Style()));
    fCanvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const bool opposite = GetFlag(sfOpposite);
    // Example: width 3 on a left vertical axis at x 40 draws at x 40, 39 and 38. The line runs
    // odec past the origin and einc past the far end.
    for (int k = 0; k < fLineAttr.Width(); ++k) {
        // One-pixel lines stepping away from the field; the end pixel is left out.
        if (IsVertical()) {
            const int x = opposite ? fO.x() + k : fO.x() - k;
            fCanvas.drawLine(x, fO.y() - fLen - einc, x, fO.y() + odec);
        } else {
            const int y = opposite ? fO.y() - k : fO.y() + k;
            fCanvas.drawLine(fO.x() - odec, y, fO.x() + fLen + einc, y);
        }
    }
    fCanvas.restore();
}

void Tsp_Scale::DrawTicks(QPainter& fCanvas) const
{
    if (GetFlag(sfNoTicksLines) && GetFlag(sfNoTicksLabel))
        return;
    const bool opposite = GetFlag(sfOpposite);
    const int lw = LineWidth();
    if (!GetFlag(sfNoTicksLines)) {
        for (int i = 0; i < rTksCount; ++i) {
            const int p = fTksPos[std::size_t(i)];
            if (IsVertical()) {
                // Ticks start just beyond the drawn line: with line width 2 at x 40, the line
                // covers 40 and 39 and a left tick starts at 38.
                const int x0 = opposite ? fO.x() + lw : fO.x() - lw;
                // Four pixels, the end pixel left out.
                fCanvas.drawLine(x0, p, opposite ? x0 + 3 : x0 - 3, p);
            } else {
                const int y0 = opposite ? fO.y() - lw : fO.y() + lw;
                fCanvas.drawLine(p, y0, p, opposite ? y0 - 3 : y0 + 3);
            }
        }
    }
    if (GetFlag(sfNoTicksLabel))
        return;
    const QFontMetrics fm = fCanvas.fontMetrics();
    // drawText takes the baseline, so the ascent is added to the rectangle top; drawing and
    // TickLabelRect therefore share one position.
    for (int i = 0; i < rTksCount; ++i)
        fCanvas.drawText(TickLabelRect(i, fm).topLeft() + QPoint(0, fm.ascent()), TickLabel(i));
}

QRect Tsp_Scale::TickLabelRect(int Index, const QFontMetrics& fm) const
{
    // An empty rectangle stands for no label: labels are off or the index lies outside the ticks.
    if (GetFlag(sfNoTicksLabel) || Index < 0 || Index >= rTksCount)
        return {};
    const bool opposite = GetFlag(sfOpposite);
    const int lw = LineWidth();
    const int th = fm.height();
    const int w = fm.horizontalAdvance(TickLabel(Index));
    const int p = fTksPos[std::size_t(Index)];
    if (IsVertical())
        return QRect(opposite ? fO.x() + lw + 5 : fO.x() - lw - 5 - w, p - th / 2, w, th);
    return QRect(p - w / 2, opposite ? fO.y() - lw - th - 5 : fO.y() + lw + 5, w, th);
}

QRect Tsp_Scale::CalcDrawBounds(QPainter& fCanvas) const
{
    const QFontMetrics fm = fCanvas.fontMetrics();
    const int lw = LineWidth();
    const bool labels = !GetFlag(sfNoTicksLabel) && rTksCount > 0;
    // Across the line, the bounds are the line width alone. With labels, they are the widest label
    // (vertical) or the text height (horizontal), plus the 5-pixel gap and the line width.
    int across = lw;
    if (labels) {
        int widest = 0;
        for (int i = 0; i < rTksCount; ++i)
            widest = std::max(widest, fm.horizontalAdvance(TickLabel(i)));
        across = IsVertical() ? widest + 5 + lw : fm.height() + 5 + lw;
    }
    // Along the line: from the first to the last tick plus half a text height.
    int lo = IsVertical() ? fO.y() - fLen : fO.x();
    int hi = IsVertical() ? fO.y() : fO.x() + fLen;
    // Labels can reach half a text height past the first and last ticks, widening the span along
    // the line.
    if (labels) {
        const int half = fm.height() / 2;
        for (int i = 0; i < rTksCount; ++i) {
            lo = std::min(lo, fTksPos[std::size_t(i)] - half);
            hi = std::max(hi, fTksPos[std::size_t(i)] + half);
        }
    }
    const bool opposite = GetFlag(sfOpposite);
    // A QRect built from two points includes both corners.
    if (IsVertical())
        return opposite ? QRect(QPoint(fO.x(), lo), QPoint(fO.x() + across, hi))
                        : QRect(QPoint(fO.x() - across, lo), QPoint(fO.x(), hi));
    return opposite ? QRect(QPoint(lo, fO.y() - across), QPoint(hi, fO.y()))
                    : QRect(QPoint(lo, fO.y()), QPoint(hi, fO.y() + across));
}
