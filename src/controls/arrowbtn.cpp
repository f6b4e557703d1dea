/*
 * Paints a triangular arrow button and tracks its press. The corner points come from the widget's
 * size and direction. paintEvent rebuilds the triangle region from them, fills a two-pixel band
 * inside its edge in the ink colour, then draws the smaller inner triangle and keeps its corners
 * in kpnts for DrawArrowEdge. A left press counts only inside the triangle; it sets the down flag
 * and repaints. The release clears the flag and calls OnClick if the pointer is still over the
 * control's rectangle.
 */
#include "controls/arrowbtn.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

TArrowButton::TArrowButton(QWidget* parent)
    : QWidget(parent)
{
    resize(33, 33);
}

void TArrowButton::SetButtonColor(const QColor& v)
{
    if (v != kButtonColor) {
        kButtonColor = v;
        update();
    }
}

void TArrowButton::SetDirection(TButtonDirection v)
{
    if (v != kDirection) {
        kDirection = v;
        update();
    }
}

// Corners sit 3 pixels in from the edges, with the tip at half the width or height; at 33 by 33
// pointing up, they are (16, 3), (30, 30) and (3, 30).
std::array<QPoint, 3> TArrowButton::OuterPoints() const
{
    const int W = width();
    const int H = height();
    switch (kDirection) {
    case arwUP:
        return {{{W / 2, 3}, {W - 3, H - 3}, {3, H - 3}}};
    case arwRIGHT:
        return {{{3, 3}, {W - 3, H / 2}, {3, H - 3}}};
    case arwDOWN:
        return {{{W - 3, 3}, {W / 2, H - 3}, {3, 3}}};
    case arwLEFT:
        return {{{W - 3, 3}, {W - 3, H - 3}, {3, H / 2}}};
    }
    return {};
}

// Each corner moves inward by 2 to 4 pixels toward the middle, so the filled triangle sits inside
// the two-pixel band drawn around it.
std::array<QPoint, 3> TArrowButton::InnerPoints() const
{
    auto p = OuterPoints();
    switch (kDirection) {
    case arwUP:
        p[0].ry() += 3;
        p[1] += QPoint(-4, -2);
        p[2] += QPoint(3, -2);
        break;
    case arwRIGHT:
        p[0] += QPoint(2, 3);
        p[1].rx() -= 3;
        p[2] += QPoint(2, -3);
        break;
    case arwDOWN:
        p[0] += QPoint(-3, 2);
        p[1].ry() -= 3;
        p[2] += QPoint(2, 2);
        break;
    case arwLEFT:
        p[0] += QPoint(-2, 3);
        p[1] += QPoint(-2, -2);
        p[2].rx() += 3;
        break;
    }
    return p;
}

void TArrowButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const auto outer = OuterPoints();
    kRgn = QRegion(QPolygon({outer[0], outer[1], outer[2]}), Qt::OddEvenFill);
    // Disabled, the arrow is greyed: no colour, and shadow where it is black.
    const QColor ink = isEnabled() ? QColor(Qt::black) : ButtonShadowColor(this);

    // Frame two pixels wide inside the outer triangle.
    QRegion inside = kRgn;
    // A pixel stays in `inside` only if the points two pixels left, right, above and below it are
    // also in the triangle, so `frame` is the strip within two pixels of the triangle's edge.
    for (const QPoint d : {QPoint(2, 0), QPoint(-2, 0), QPoint(0, 2), QPoint(0, -2)})
        inside &= kRgn.translated(d);
    const QRegion frame = kRgn - inside;
    for (const QRect& r : frame)
        p.fillRect(r, ink);

    // DrawArrowEdge reads these corners, so they must be stored before it is called.
    kpnts = InnerPoints();
    p.setPen(QPen(ink, 1));
    p.setBrush(isEnabled() ? kButtonColor : ButtonFaceColor(this));
    p.drawPolygon(QPolygon({kpnts[0], kpnts[1], kpnts[2]}));
    p.setBrush(Qt::NoBrush);
    DrawArrowEdge(p);
}

void TArrowButton::DrawArrowEdge(QPainter& p)
{
    // Released, the P1-P2 and P2-P3 edges are in ink and P1-P3 is white; pressed, they become the
    // button colour and ink, which flips the light side.
    const bool down = kButtonDown && isEnabled();
    const QColor ink = isEnabled() ? QColor(Qt::black) : ButtonShadowColor(this);
    p.setPen(QPen(down ? kButtonColor : ink, 1));
    p.drawLine(kpnts[0], kpnts[1]);
    p.drawLine(kpnts[1], kpnts[2]);
    p.setPen(QPen(down ? ink : QColor(Qt::white), 1));
    p.drawLine(kpnts[0], kpnts[2]);
}

void TArrowButton::changeEvent(QEvent* e)
{
    // A press cut off by disabling ends without a click.
    if (e->type() == QEvent::EnabledChange && !isEnabled())
        kButtonDown = false;
    QWidget::changeEvent(e);
}

void TArrowButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The triangle of the current size and direction (also before the first paint).
    const auto outer = OuterPoints();
    kRgn = QRegion(QPolygon({outer[0], outer[1], outer[2]}), Qt::OddEvenFill);
    if (!kRgn.contains(e->position().toPoint()))
        return;
    kButtonDown = true;
    update();
}

void TArrowButton::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A fast second click arrives as a double-click, so it is handled as a press or it would never
    // set the down state.
    mousePressEvent(e);
}

void TArrowButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !kButtonDown)
        return;
    kButtonDown = false;
    update();
    // Only the press needs the triangle; a release anywhere in the widget's rectangle still
    // clicks.
    if (rect().contains(e->position().toPoint()) && OnClick)
        OnClick(this);
}
