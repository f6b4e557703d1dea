#include "controls/ERombBtn.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cstdlib>

// Four rhombus-shaped buttons, up, left, down and right, in a square widget, each drawn with a
// bevel and an optional arrow. The geometry follows the current size on each call: BtnHalfW and
// BtnHalfH give half a button, ButtonOffset its corner, and ButtonAt maps a point back to a
// button. Btn holds the button held by mouse or key, and FShownPressed whether it draws sunken;
// further presses are ignored until the matching release fires the events and clears Btn. The
// enabled and visible sets are masks with bit b-1 for button b.
TEnhRombButtons::TEnhRombButtons(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    setFocusPolicy(Qt::ClickFocus);
    resize(200, 200);
}

void TEnhRombButtons::SetButtonUpColor(const QColor& v)
{
    FUpColor = v;
    update();
}

void TEnhRombButtons::SetButtonDownColor(const QColor& v)
{
    FDownColor = v;
    update();
}

void TEnhRombButtons::SetDrawContur(bool v)
{
    if (v != FDrawContur) {
        FDrawContur = v;
        update();
    }
}

void TEnhRombButtons::SetButtonSpace(int v)
{
    if (v == FButtonSpace)
        return;
    // Example: width 200 allows at most 33; anything below 2 becomes 1.
    v = std::min(v, width() / 6);
    if (v < 2)
        v = 1;
    FButtonSpace = v;
    update();
}

void TEnhRombButtons::SetFullPression(bool v)
{
    if (v != FFullPression) {
        FFullPression = v;
        update();
    }
}

void TEnhRombButtons::SetWithArrows(bool v)
{
    if (v != FWithArrows) {
        FWithArrows = v;
        update();
    }
}

void TEnhRombButtons::SetSignalFocus(bool v)
{
    FSignalFocus = v;
    update();
}

void TEnhRombButtons::SetButtonDown(TEnhRombButtonPressed v)
{
    FShownPressed = false;
    Btn = v;
    // Only a real button is drawn sunken; no event is fired.
    FShownPressed = v != erbNone;
    update();
}

void TEnhRombButtons::SetEnabledButtons(TButtonSet v)
{
    // Bits outside the four buttons are dropped.
    FEnabledButtons = v & AllRombButtons;
    update();
}

void TEnhRombButtons::SetVisibleButtons(TButtonSet v)
{
    FVisibleButtons = v & AllRombButtons;
    update();
}

bool TEnhRombButtons::TabStop() const
{
    return (focusPolicy() & Qt::TabFocus) != 0;
}

void TEnhRombButtons::SetTabStop(bool v)
{
    // StrongFocus adds Tab focus; ClickFocus keeps focus by mouse only.
    setFocusPolicy(v ? Qt::StrongFocus : Qt::ClickFocus);
}

int TEnhRombButtons::BtnHalfW() const
{
    // Example: width 200 and spacing 4 give 46, so a button is 92 pixels wide.
    return width() / 4 - FButtonSpace;
}

int TEnhRombButtons::BtnHalfH() const
{
    return height() / 4 - FButtonSpace;
}

QPoint TEnhRombButtons::ButtonOffset(int button) const
{
    const int W = width();
    const int H = height();
    const int S = FButtonSpace;
    // Example: 200 by 200 with spacing 4 puts Up at (52, 0), Left at (0, 52), Down at (52, 104)
    // and Right at (104, 52).
    switch (button) {
    case erbUp:
        return {W / 4 + S - 2, 0};
    case erbLeft:
        return {0, H / 4 + S - 2};
    case erbDown:
        return {W / 4 + S - 2, H / 2 + 2 * S - 4};
    case erbRight:
        return {W / 2 + 2 * S - 4, H / 4 + S - 2};
    default:
        return {0, 0};
    }
}

std::array<QPoint, 3> TEnhRombButtons::ArrowPoints(int button, int d) const
{
    const QPoint o = ButtonOffset(button);
    const int hw = BtnHalfW();
    const int hh = BtnHalfH();
    // d shifts the whole arrow one pixel right when the button is pressed.
    const int c = o.x() + hw + d;
    const int m = o.y() + hh;
    const int tc = c / 8;
    const int tm = m / 8;
    switch (button) {
    case erbUp:
        // The up tip sits a quarter down the button and the base on its middle line; down mirrors
        // it at three quarters.
        return {{{c, o.y() + hh / 2}, {c - tc, m}, {c + tc, m}}};
    case erbDown:
        return {{{c, o.y() + 3 * (hh / 2)}, {c - tc, m}, {c + tc, m}}};
    case erbLeft:
        return {{{o.x() + hw / 2 + d, m}, {c, m - tm}, {c, m + tm}}};
    default:
        return {{{o.x() + 3 * (hw / 2) + d, m}, {c, m - tm}, {c, m + tm}}};
    }
}

bool TEnhRombButtons::IsEnabledButton(int b) const
{
    return b >= erbUp && b <= erbRight && (FEnabledButtons & (1u << (b - 1))) != 0;
}

bool TEnhRombButtons::IsVisibleButton(int b) const
{
    return b >= erbUp && b <= erbRight && (FVisibleButtons & (1u << (b - 1))) != 0;
}

void TEnhRombButtons::PaintButton(QPainter& p, int b, bool pressed)
{
    const QPoint o = ButtonOffset(b);
    const int hw = BtnHalfW();
    const int hh = BtnHalfH();
    const QPoint top(o.x() + hw, o.y());
    const QPoint left(o.x(), o.y() + hh);
    const QPoint bottom(o.x() + hw, o.y() + 2 * hh);
    const QPoint right(o.x() + 2 * hw, o.y() + hh);
    const QColor face = ButtonFaceColor(this);
    const QColor light = ButtonHighlightColor(this);
    const QColor dark = ButtonShadowColor(this);

    if (FWithArrows) {
        QColor c = FUpColor;
        // The arrow takes the down colour when pressed and the face colour when disabled, so it
        // blends into the button.
        if (pressed)
            c = FDownColor;
        else if (!IsEnabledButton(b))
            c = face;
        const auto pts = ArrowPoints(b, pressed ? 1 : 0);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPolygon(QPolygon({pts[0], pts[1], pts[2]}));
        p.setBrush(Qt::NoBrush);
        if (!pressed) {
            // Shaded outline: lit on one side, in shadow on the other.
            const bool twoShaded = b == erbDown || b == erbRight;
            p.setPen(QPen(dark, 1));
            p.drawLine(pts[0], pts[1]);
            p.setPen(QPen(twoShaded ? dark : QColor(Qt::white), 1));
            p.drawLine(pts[1], pts[2]);
            p.setPen(QPen(Qt::white, 1));
            p.drawLine(pts[2], pts[0]);
        }
    }

    // A pressed button without full pression gets a thinner bevel; pressed, light and dark swap
    // sides to look sunken.
    const int penW = (pressed && !FFullPression) ? 1 : 2;
    p.setPen(QPen(pressed ? dark : light, penW));
    p.drawPolyline(QPolygon({top, left, bottom}));
    p.setPen(QPen(pressed ? light : dark, penW));
    p.drawPolyline(QPolygon({top, right, bottom}));
    if (FDrawContur) {
        p.setPen(QPen(Qt::black, 1));
        // The black contour runs one pixel outside the four corners.
        p.drawPolygon(QPolygon({top - QPoint(0, 1), left - QPoint(1, 0), bottom + QPoint(0, 1),
                                right + QPoint(1, 0)}));
    }
}

void TEnhRombButtons::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    for (int b = erbUp; b <= erbRight; ++b)
        if (IsVisibleButton(b))
            PaintButton(p, b, FShownPressed && Btn == b);
    if (FSignalFocus && hasFocus()) {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        // The focus frame is drawn only when SignalFocus is set and the widget has focus.
        p.drawRect(0, 0, width() - 3, height() - 3);
    }
}

void TEnhRombButtons::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Keeps the widget square by setting the height to the width; the resize raises another resize
    // event.
    if (height() != width())
        resize(width(), width());
    FButtonSpace = std::min(FButtonSpace, width() / 6);
    // Unlike SetButtonSpace, the floor here is 2.
    if (FButtonSpace < 2)
        FButtonSpace = 2;
}

int TEnhRombButtons::ButtonAt(int X, int Y) const
{
    const int W = width();
    const int H = height();
    const int S = FButtonSpace;
    const int hw = BtnHalfW();
    // Gaps along the two diagonals.
    if (Y == X || (X - 2 * S < Y && Y < X + 2 * S)
        || (W / 2 + 2 * hw - X < Y && Y < 3 * (W / 2) - 2 * hw - X))
        return erbNone;
    const int dx = std::abs(W / 2 - X);
    // Example: (100, 30) gives dx 0 and 30 < 100, so Up; (30, 100) gives dx 70 and lies between 70
    // and 130, so Left.
    if (Y < H / 2 - dx)
        return Y > dx ? erbUp : erbNone;
    if (H / 2 - dx < Y && Y < H / 2 + dx) {
        if (dx < Y && Y < H - dx)
            return X < W / 2 ? erbLeft : erbRight;
        return erbNone;
    }
    return Y < H - dx ? erbDown : erbNone;
}

void TEnhRombButtons::FireClick(int b)
{
    // Indexed by button; slot 0 is null, so b must not be erbNone.
    const TNotifyEvent* ev[] = {nullptr, &OnUpClick, &OnLeftClick, &OnDownClick, &OnRightClick};
    if (*ev[b])
        (*ev[b])(this);
}

void TEnhRombButtons::FireMouseDown(int b)
{
    const TNotifyEvent* ev[] = {nullptr, &OnUpMouseDown, &OnLeftMouseDown, &OnDownMouseDown,
                                &OnRightMouseDown};
    if (*ev[b])
        (*ev[b])(this);
}

void TEnhRombButtons::FireMouseUp(int b)
{
    const TNotifyEvent* ev[] = {nullptr, &OnUpMouseUp, &OnLeftMouseUp, &OnDownMouseUp,
                                &OnRightMouseUp};
    if (*ev[b])
        (*ev[b])(this);
}

void TEnhRombButtons::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    e->accept();
    // A button already held, by mouse or key, ignores further presses.
    if (Btn != erbNone)
        return;
    const QPoint pos = e->position().toPoint();
    // The hit is recorded even for a disabled or hidden button; the release still clears it,
    // firing events only for an enabled one.
    Btn = ButtonAt(pos.x(), pos.y());
    if (Btn != erbNone && IsEnabledButton(Btn) && IsVisibleButton(Btn)) {
        FShownPressed = true;
        update();
        FireMouseDown(Btn);
    }
}

void TEnhRombButtons::mouseDoubleClickEvent(QMouseEvent* e)
{
    // A double click counts as another press.
    mousePressEvent(e);
}

void TEnhRombButtons::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    const int b = Btn;
    if (b == erbNone)
        return;
    FShownPressed = false;
    update();
    if (IsEnabledButton(b)) {
        // OnClick comes before the mouse-up event.
        FireClick(b);
        FireMouseUp(b);
    }
    Btn = erbNone;
}

void TEnhRombButtons::keyPressEvent(QKeyEvent* e)
{
    int b = erbNone;
    switch (e->key()) {
    case Qt::Key_Up:
        b = erbUp;
        break;
    case Qt::Key_Left:
        b = erbLeft;
        break;
    case Qt::Key_Down:
        b = erbDown;
        break;
    case Qt::Key_Right:
        b = erbRight;
        break;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
    if (Btn != erbNone)
        return;
    if (IsEnabledButton(b) && IsVisibleButton(b)) {
        Btn = b;
        // Remembers the key so only that key's release completes the click.
        LastKey = e->key();
        FShownPressed = true;
        update();
    }
}

void TEnhRombButtons::keyReleaseEvent(QKeyEvent* e)
{
    // Auto-repeat releases are ignored, so holding a key gives one click; keyboard clicks fire no
    // mouse-up event.
    if (e->isAutoRepeat() || LastKey == 0 || e->key() != LastKey || Btn == erbNone) {
        QWidget::keyReleaseEvent(e);
        return;
    }
    e->accept();
    const int b = Btn;
    FShownPressed = false;
    update();
    FireClick(b);
    Btn = erbNone;
    LastKey = 0;
}

void TEnhRombButtons::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    // Repaints so the focus frame appears or goes away.
    update();
    if (OnEnter)
        OnEnter(this);
}

void TEnhRombButtons::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    update();
    if (OnExit)
        OnExit(this);
}
