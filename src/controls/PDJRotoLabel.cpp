/*
 * Draws a caption turned by one of eight 45-degree steps over an optional background fill, with an
 * optional relief copy of the text behind it, and passes mouse and hover events to callback
 * fields. The angle setters keep the step and its angle in tenths of a degree together; paintEvent
 * reads both, placing the text cell's start corner from the step and rotating by the tenths.
 */
#include "controls/PDJRotoLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

TPDJRotoLabel::TPDJRotoLabel(QWidget* parent)
    : QWidget(parent)
{
    resize(90, 90);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(10);
    f.setBold(true);
    setFont(f);
    SetFontColor(Qt::red);
}

void TPDJRotoLabel::SetCaption(const QString& v)
{
    if (v != FCaption) {
        FCaption = v;
        update();
    }
}

void TPDJRotoLabel::SetAngle(TUgao v)
{
    if (v == FUgao)
        return;
    FUgao = v;
    // Tenths of a degree: ag90 (2) gives 900, which paintEvent turns into a 90-degree rotation.
    FZaokretanje = 450 * static_cast<int>(v);
    update();
}

void TPDJRotoLabel::IntToAngle(int Degrees)
{
    // Only exact multiples of 45 up to 315 map to a step: 135 gives 135 / 45 = 3, ag135; 360, -45
    // or 50 change nothing.
    if (Degrees >= 0 && Degrees <= 315 && Degrees % 45 == 0)
        SetAngle(static_cast<TUgao>(Degrees / 45));
}

void TPDJRotoLabel::SetText3D(bool v)
{
    FText3D = v;
    update();
}

void TPDJRotoLabel::SetTransparent(bool v)
{
    if (v != FTransparent) {
        FTransparent = v;
        update();
    }
}

QColor TPDJRotoLabel::Color() const
{
    return FColor.isValid() ? FColor : palette().color(QPalette::Window);
}

void TPDJRotoLabel::SetColor(const QColor& c)
{
    FColor = c;
    update();
}

void TPDJRotoLabel::SetParentColor(bool v)
{
    if (v) {
        // An invalid colour makes Color return the palette's window colour from now on.
        FColor = QColor();
        update();
    } else if (!FColor.isValid()) {
        // Turning the parent colour off freezes the palette's current colour, so what is on screen
        // stays the same and no repaint is needed.
        FColor = palette().color(QPalette::Window);
    }
}

void TPDJRotoLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int W = width();
    const int H = height();
    if (!FTransparent)
        p.fillRect(rect(), Color());
    p.setFont(font());

    const QFontMetrics fm(font());
    const int tw = fm.horizontalAdvance(FCaption);
    const int th = fm.height();
    int x = 0, y = 0;
    // Each case picks the start corner of the text cell before rotation. For a 90x90 widget with
    // tw 40 and th 16, ag0 gives (25, 37) and ag90 gives (37, 65), so the text runs upward from y
    // 65 to y 25, centred. The diagonal cases start near a corner instead of centring.
    switch (FUgao) {
    case ag0:
        x = (W - tw) / 2;
        y = (H - th) / 2;
        break;
    case ag45:
        x = th / 3;
        y = H - th;
        break;
    case ag90:
        x = (W - th) / 2;
        y = H - (H - tw) / 2;
        break;
    case ag135:
        x = W - th;
        y = H - th / 3;
        break;
    case ag180:
        x = W - (W - tw) / 2;
        y = th + (H - th) / 2;
        break;
    case ag225:
        x = W - th / 3;
        y = th;
        break;
    case ag270:
        x = th + (W - th) / 2;
        y = (H - tw) / 2;
        break;
    case ag315:
        x = th;
        y = th / 3;
        break;
    }

    // Text written at (x, y), the top-left corner of the turned text cell.
    const auto write = [&](int ox, int oy, const QColor& c) {
        p.save();
        p.setPen(c);
        p.translate(x + ox, y + oy);
        // QPainter turns clockwise for positive angles on a y-down surface, so the minus sign
        // makes angles count anticlockwise; save and restore keep one copy's transform from adding
        // to the next.
        p.rotate(-FZaokretanje / 10.0);
        p.drawText(0, fm.ascent(), FCaption);
        p.restore();
    };
    QColor textColor = FontColor();
    // Enabled, the optional relief is a highlight copy one pixel up-left. Disabled, a highlight
    // copy one pixel down-right lies under text in the shadow colour, and Text3D is not consulted.
    if (isEnabled()) {
        if (FText3D)
            write(-1, -1, ButtonHighlightColor(this));
    } else {
        write(1, 1, ButtonHighlightColor(this));
        textColor = ButtonShadowColor(this);
    }
    write(0, 0, textColor);
}

void TPDJRotoLabel::changeEvent(QEvent* e)
{
    // These changes alter metrics, colours or the disabled look, so each forces a repaint.
    switch (e->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(e);
}

void TPDJRotoLabel::enterEvent(QEnterEvent* e)
{
    QWidget::enterEvent(e);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TPDJRotoLabel::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    if (OnMouseExit)
        OnMouseExit(this);
}

void TPDJRotoLabel::mousePressEvent(QMouseEvent* e)
{
    FClick.Press(e);
    FireMouseEvent(OnMouseDown, this, e);
}

void TPDJRotoLabel::mouseMoveEvent(QMouseEvent* e)
{
    FireMouseMoveEvent(OnMouseMove, this, e);
}

void TPDJRotoLabel::mouseReleaseEvent(QMouseEvent* e)
{
    // A click is reported only when the click tracker accepts the press-release pair, and it comes
    // before OnMouseUp.
    if (FClick.Release(e, this) && OnClick)
        OnClick(this);
    FireMouseEvent(OnMouseUp, this, e);
}
