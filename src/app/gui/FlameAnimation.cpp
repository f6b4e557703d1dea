/*
 * Draws five flame tongues over a radial glow. Each tongue is a closed path of two cubic curves,
 * and its height and sideways sway follow sums of sines of the frame count. The widget's 100 ms
 * timer bumps the frame and asks for a repaint. paintEvent passes the whole widget rectangle and
 * the frame to DrawFlames, so each picture depends only on the frame number and the size.
 */
#include "app/gui/FlameAnimation.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace {

// phase offsets a tongue's sines so the tongues do not move together; pace scales all their
// frequencies.
struct TTongue {
    double x;      // place of the foot, fraction of the width
    double width;  // width of the foot, fraction of the width
    double height; // mean height, fraction of the height
    double phase;
    double pace;
};

// Tongues are painted in array order, so the tall centre one, last, lies over the rest.
constexpr TTongue Tongues[] = {
    {0.18, 0.30, 0.55, 0.0, 1.00}, {0.82, 0.30, 0.50, 2.1, 1.13}, {0.36, 0.34, 0.78, 4.0, 0.87},
    {0.66, 0.34, 0.72, 1.3, 0.94}, {0.50, 0.40, 0.92, 3.1, 1.05},
};

// Runs from the left foot up to a tip moved sideways by sway and back down to the right foot; the
// control points bulge out by 15% of the foot width.
QPainterPath TonguePath(const QRectF& a, double footX, double footW, double height, double sway)
{
    const double bottom = a.bottom();
    const double left = footX - footW / 2, right = footX + footW / 2;
    const double tipX = footX + sway, tipY = bottom - height;
    QPainterPath p;
    p.moveTo(left, bottom);
    p.cubicTo(left - footW * 0.15, bottom - height * 0.45, tipX - footW * 0.10, tipY + height * 0.35, tipX, tipY);
    p.cubicTo(tipX + footW * 0.12, tipY + height * 0.40, right + footW * 0.15, bottom - height * 0.40, right, bottom);
    p.closeSubpath();
    return p;
}

} // namespace

void DrawFlames(QPainter& painter, const QRectF& area, int frame)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // This equals seconds only while the timer interval stays at 100 ms.
    const double t = frame * 0.1; // seconds

    // Glow of the embers.
    QRadialGradient glow(QPointF(area.center().x(), area.bottom()), area.width() * 0.55);
    glow.setColorAt(0.0, QColor(255, 200, 60, 150));
    glow.setColorAt(1.0, QColor(255, 80, 0, 0));
    painter.setBrush(glow);
    painter.drawRect(area);

    for (const TTongue& tongue : Tongues) {
        // flicker stays within 0.60 to 1.00; for the centre tongue in a 110-pixel-high area, the
        // height is between about 61 and 101 pixels.
        const double flicker = 0.80 + 0.14 * std::sin(t * 5.3 * tongue.pace + tongue.phase) +
                               0.06 * std::sin(t * 13.1 * tongue.pace + 2 * tongue.phase);
        const double height = area.height() * tongue.height * flicker;
        const double footX = area.left() + area.width() * tongue.x;
        const double footW = area.width() * tongue.width;
        // The tip swings up to 35% of the foot width to either side.
        const double sway = footW * 0.35 * std::sin(t * 3.1 * tongue.pace + tongue.phase);

        QLinearGradient outer(0, area.bottom(), 0, area.bottom() - height);
        outer.setColorAt(0.0, QColor(255, 150, 20, 235));
        outer.setColorAt(0.55, QColor(235, 60, 10, 210));
        outer.setColorAt(1.0, QColor(170, 20, 0, 40));
        painter.setBrush(outer);
        painter.drawPath(TonguePath(area, footX, footW, height, sway));

        // The bright core takes half the foot width, 60% of the height and 70% of the sway, so it
        // stays inside the outer tongue's lower part.
        QLinearGradient inner(0, area.bottom(), 0, area.bottom() - height * 0.6);
        inner.setColorAt(0.0, QColor(255, 255, 210, 240));
        inner.setColorAt(0.6, QColor(255, 220, 60, 200));
        inner.setColorAt(1.0, QColor(255, 160, 20, 0));
        painter.setBrush(inner);
        painter.drawPath(TonguePath(area, footX, footW * 0.5, height * 0.6, sway * 0.7));
    }
    painter.restore();
}

TFlameAnimation::TFlameAnimation(QWidget* parent)
    : QWidget(parent)
    , fTimer(new QTimer(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    fTimer->setInterval(100);
    connect(fTimer, &QTimer::timeout, this, [this] {
        ++fFrame;
        update();
    });
}

int TFlameAnimation::AnimationSpeed() const
{
    return fTimer->interval();
}

void TFlameAnimation::SetAnimated(bool on)
{
    if (on)
        fTimer->start();
    else
        fTimer->stop();
}

bool TFlameAnimation::Animated() const
{
    return fTimer->isActive();
}

void TFlameAnimation::paintEvent(QPaintEvent*)
{
    // fFrame is not reset when the timer stops, so the animation resumes where it paused.
    QPainter painter(this);
    DrawFlames(painter, QRectF(rect()), fFrame);
}
