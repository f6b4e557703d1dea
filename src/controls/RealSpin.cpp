/*
 * Provides a repeating speed button and a spin control built from two of them. A left press marks
 * the button down, installs an application-wide event filter and, if allowed, starts a timer whose
 * first tick comes after 400 ms and the rest every 100 ms; each tick clicks while the pointer is
 * still over the button. A release inside clicks once, while a release elsewhere, a modal window,
 * disabling or hiding ends the hold through LetGo. TSpinButton stacks the two buttons, routes
 * their clicks to OnUpClick and OnDownClick, and keeps a dotted focus rectangle on the button the
 * keyboard acts on.
 */
#include "controls/RealSpin.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

// Opaque glyphs take the colour of their bottom-left pixel as transparent.
QImage TransparentGlyph(const QImage& g)
{
    // A null image, or one with its own alpha, is only converted; otherwise every pixel equal to
    // the bottom-left one becomes fully transparent.
    if (g.isNull() || g.hasAlphaChannel())
        return g.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage img = g.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = img.pixel(0, img.height() - 1);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == key)
                img.setPixel(x, y, qRgba(0, 0, 0, 0));
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The glyph's shape in one colour.
QImage Silhouette(const QImage& g, const QColor& c)
{
    QImage img = g.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    // SourceIn keeps each pixel's alpha and replaces its colour, giving the flat copies used for
    // the embossed disabled look.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(img.rect(), c);
    return img;
}

bool CanFocus(const QWidget* w)
{
    return w && w->isEnabled() && w->isVisible();
}

bool HasTabStop(const QWidget* w)
{
    // Strong and wheel focus policies include the tab bit, so they count as tab stops too.
    return (w->focusPolicy() & Qt::TabFocus) != 0;
}

} // namespace

TTimerSpeedButton::TTimerSpeedButton(QWidget* parent)
    : QWidget(parent)
{
    // The buttons never take focus; the enclosing spin control handles the keys and draws the
    // focus rectangle on them.
    setFocusPolicy(Qt::NoFocus);
}

TTimerSpeedButton::~TTimerSpeedButton() = default;

void TTimerSpeedButton::SetGlyph(const QImage& v)
{
    FGlyph = v;
    update();
}

void TTimerSpeedButton::SetNumGlyphs(int v)
{
    // The glyph strip holds 1 to 4 cells: 0 becomes 1 and 7 becomes 4.
    v = std::clamp(v, 1, 4);
    if (v != FNumGlyphs) {
        FNumGlyphs = v;
        update();
    }
}

void TTimerSpeedButton::SetTimeBtnState(TTimeBtnState v)
{
    if (v != FTimeBtnState) {
        FTimeBtnState = v;
        update();
    }
}

void TTimerSpeedButton::Click()
{
    if (OnClick)
        OnClick(this);
}

void TTimerSpeedButton::TimerExpired()
{
    // A release the button never saw, a cut-off or a lifted left button ends the repeats here.
    if (!HoldsMouse()) {
        LetGo();
        return;
    }
    // After the 400 ms first delay, ticks come every 100 ms; while the pointer is outside the
    // button, ticks pass without clicking.
    FRepeatTimer->setInterval(100);
    if (FDown) {
        try {
            Click();
        } catch (...) {
            // The timer is stopped before the exception leaves, so a failing handler is not called
            // again on the next tick.
            FRepeatTimer->stop();
            throw;
        }
    }
}

bool TTimerSpeedButton::CutOff() const
{
    if (!isEnabled() || !isVisible())
        return true;
    const QWidget* modal = QApplication::activeModalWidget();
    // A modal window other than this button's own window cuts the hold off.
    return modal && modal != window();
}

bool TTimerSpeedButton::HoldsMouse() const
{
    // Unlike the check in the press handler, this also reads the real button state, so a release
    // lost to another window still ends the hold.
    return FMouseHeld && !CutOff() && (QGuiApplication::mouseButtons() & Qt::LeftButton);
}

void TTimerSpeedButton::LetGo()
{
    // Every step is guarded, so LetGo can run any number of times, and the filter is removed only
    // if a hold installed it.
    if (FRepeatTimer)
        FRepeatTimer->stop();
    if (FMouseHeld) {
        qApp->removeEventFilter(this);
        FMouseHeld = false;
    }
    if (FDown) {
        FDown = false;
        update();
    }
}

// While held: a release delivered elsewhere (a message box, a disabled widget) or
// a modal window blocking ours ends the hold.
bool TTimerSpeedButton::eventFilter(QObject* watched, QEvent* e)
{
    if (FMouseHeld) {
        // A release reaches the window first, then the widget that has the press.
        const bool releasedElsewhere = e->type() == QEvent::MouseButtonRelease && watched->isWidgetType()
            && watched != this && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton;
        if (releasedElsewhere || e->type() == QEvent::WindowBlocked)
            LetGo();
    }
    // The filter only watches; whether the event goes on is left to the base call.
    return QWidget::eventFilter(watched, e);
}

void TTimerSpeedButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        FireMouseEvent(OnMouseDown, this, e);
        return;
    }
    FDown = true;
    // The filter is installed once per hold, so the second press of a double click does not add
    // another.
    if (!FMouseHeld)
        qApp->installEventFilter(this);
    FMouseHeld = true;
    update();
    FireMouseEvent(OnMouseDown, this, e);
    // The handler may have opened a modal window that took the mouse. (The
    // buttons are not asked here: a quick click may be over already.)
    if (!FMouseHeld || CutOff()) {
        LetGo();
        return;
    }
    // Repeats only with tbAllowTimer; the timer is made once and restarted with the 400 ms first
    // delay on each press.
    if (FTimeBtnState & tbAllowTimer) {
        if (!FRepeatTimer) {
            FRepeatTimer = new QTimer(this);
            FRepeatTimer->setObjectName(QStringLiteral("RepeatTimer"));
            connect(FRepeatTimer, &QTimer::timeout, this, &TTimerSpeedButton::TimerExpired);
        }
        FRepeatTimer->start(400);
    }
}

void TTimerSpeedButton::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The second press of a double click counts as a press, so fast clicking keeps producing
    // clicks.
    mousePressEvent(e);
}

void TTimerSpeedButton::mouseMoveEvent(QMouseEvent* e)
{
    if (!FMouseHeld)
        return;
    const bool inside = rect().contains(e->position().toPoint());
    // While held, the button looks down only with the pointer over it; leaving pauses the repeats
    // without ending the hold.
    if (inside != FDown) {
        FDown = inside;
        update();
    }
}

void TTimerSpeedButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && FMouseHeld) {
        qApp->removeEventFilter(this);
        FMouseHeld = false;
        // Only a release over the button clicks, so dragging off and letting go cancels the click.
        const bool click = rect().contains(e->position().toPoint());
        FDown = false;
        update();
        if (click)
            Click();
    }
    if (FRepeatTimer)
        FRepeatTimer->stop();
}

void TTimerSpeedButton::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange) {
        // Disabling ends a hold at once, since a disabled widget gets no release.
        if (!isEnabled())
            LetGo();
        update();
    }
    QWidget::changeEvent(e);
}

void TTimerSpeedButton::hideEvent(QHideEvent* e)
{
    LetGo();
    QWidget::hideEvent(e);
}

void TTimerSpeedButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int W = width();
    const int H = height();
    p.fillRect(rect(), ButtonFaceColor(this));

    // Two rings: raised when up, sunken when down.
    const QColor light = ButtonHighlightColor(this);
    const QColor dark = ButtonShadowColor(this);
    const QColor darkest = palette().color(QPalette::Active, QPalette::Shadow);
    const auto ring = [&](int i, const QColor& tl, const QColor& br) {
        p.setPen(tl);
        // The top and left lines stop at W - 2 - i, so the bottom-right colour owns those corners:
        // for W 20 and ring 0 the top runs x 0..18 and the right edge is x 19.
        p.drawLine(i, i, W - 2 - i, i);
        p.drawLine(i, i, i, H - 2 - i);
        p.setPen(br);
        p.drawLine(W - 1 - i, i, W - 1 - i, H - 1 - i);
        p.drawLine(i, H - 1 - i, W - 1 - i, H - 1 - i);
    };
    if (FDown) {
        ring(0, darkest, light);
        ring(1, dark, ButtonFaceColor(this));
    } else {
        ring(0, light, darkest);
        ring(1, ButtonFaceColor(this), dark);
    }

    const QImage glyph = TransparentGlyph(FGlyph);
    if (!glyph.isNull()) {
        // Example: a 36-pixel strip of 3 cells gives gw 12, and the down cell starts at x 24.
        const int gw = glyph.width() / FNumGlyphs;
        const int gh = glyph.height();
        // Cell 0 is up, 1 disabled and 2 down. A missing cell falls back to cell 0, and only a
        // disabled button with a one-cell strip is embossed: a light silhouette one pixel
        // down-right under a dark one.
        int index = FDown ? 2 : 0;
        if (!isEnabled())
            index = 1;
        const bool emboss = index >= FNumGlyphs && index == 1;
        if (index >= FNumGlyphs)
            index = 0;
        const QImage part = glyph.copy(index * gw, 0, gw, gh);
        // The pressed glyph and the focus rectangle move one pixel down-right together with the
        // sunken rings.
        const int shift = FDown ? 1 : 0;
        const int x = (W - gw) / 2 + shift;
        const int y = (H - gh) / 2 + shift;
        if (emboss) {
            p.drawImage(x + 1, y + 1, Silhouette(part, light));
            p.drawImage(x, y, Silhouette(part, dark));
        } else {
            p.drawImage(x, y, part);
        }
    }

    if (FTimeBtnState & tbFocusRect) {
        const int shift = FDown ? 1 : 0;
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(3 + shift, 3 + shift, W - 7, H - 7);
    }
}

QImage TSpinButton::DefaultGlyph(bool up)
{
    QImage img(9, 6, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    // Four rows of 1, 3, 5 and 7 opaque pixels centred on x 4: the up glyph widens downward from
    // row 1 to row 4, and the down glyph widens upward from row 4 to row 1.
    for (int row = 0; row < 4; ++row) {
        const int y = up ? 1 + row : 4 - row;
        for (int x = 4 - row; x <= 4 + row; ++x)
            img.setPixel(x, y, qRgba(0, 0, 0, 255));
    }
    return img;
}

TSpinButton::TSpinButton(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setMinimumWidth(15);
    FUpButton = CreateButton();
    FUpButton->setObjectName(QStringLiteral("FUpButton"));
    FDownButton = CreateButton();
    FDownButton->setObjectName(QStringLiteral("FDownButton"));
    // Null glyphs install the drawn arrows with a one-cell count.
    SetUpGlyph(QImage());
    SetDownGlyph(QImage());
    FFocusedButton = FUpButton;
    resize(20, 25);
    // Called directly so the buttons get their places without waiting for a resize event.
    AdjustButtons();
}

TSpinButton::~TSpinButton() = default;

TTimerSpeedButton* TSpinButton::CreateButton()
{
    auto* b = new TTimerSpeedButton(this);
    // The buttons are Qt children of this widget and are deleted with it, so the captured pointers
    // outlive every call of these lambdas.
    b->OnClick = [this, b](QObject*) { BtnClick(b); };
    b->OnMouseDown = [this, b](QObject*, Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
        BtnMouseDown(b, button);
    };
    b->SetTimeBtnState(tbAllowTimer);
    b->setVisible(true);
    return b;
}

QImage TSpinButton::UpGlyph() const
{
    return FUpButton->Glyph();
}

void TSpinButton::SetUpGlyph(const QImage& v)
{
    if (v.isNull()) {
        FUpButton->SetGlyph(DefaultGlyph(true));
        FUpButton->SetNumGlyphs(1);
    } else {
        // A non-null glyph keeps the current cell count, so the count must be set to match the
        // strip.
        FUpButton->SetGlyph(v);
    }
}

QImage TSpinButton::DownGlyph() const
{
    return FDownButton->Glyph();
}

void TSpinButton::SetDownGlyph(const QImage& v)
{
    if (v.isNull()) {
        FDownButton->SetGlyph(DefaultGlyph(false));
        FDownButton->SetNumGlyphs(1);
    } else {
        FDownButton->SetGlyph(v);
    }
}

int TSpinButton::UpNumGlyphs() const
{
    return FUpButton->NumGlyphs();
}

void TSpinButton::SetUpNumGlyphs(int v)
{
    FUpButton->SetNumGlyphs(v);
}

int TSpinButton::DownNumGlyphs() const
{
    return FDownButton->NumGlyphs();
}

void TSpinButton::SetDownNumGlyphs(int v)
{
    FDownButton->SetNumGlyphs(v);
}

bool TSpinButton::TabStop() const
{
    return HasTabStop(this);
}

void TSpinButton::SetTabStop(bool v)
{
    // Focus comes by the tab key or by a press on a button, never by a bare click.
    setFocusPolicy(v ? Qt::TabFocus : Qt::NoFocus);
}

void TSpinButton::AdjustButtons()
{
    const int W = width();
    const int H = height();
    FUpButton->setGeometry(0, 0, W, H / 2);
    const int h = FUpButton->height();
    // The lower button starts on the upper one's last row, so they share a line: for H 25 the up
    // button covers rows 0..11 and the down button rows 11..24.
    FDownButton->setGeometry(0, h - 1, W, H - h + 1);
}

void TSpinButton::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    AdjustButtons();
}

void TSpinButton::BtnClick(TTimerSpeedButton* sender)
{
    if (sender == FUpButton) {
        if (OnUpClick)
            OnUpClick(this);
    } else if (OnDownClick) {
        OnDownClick(this);
    }
}

void TSpinButton::BtnMouseDown(TTimerSpeedButton* sender, Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    SetFocusBtn(sender);
    QWidget* fc = FFocusControl;
    // Focus goes to FFocusControl when it is enabled, visible and a tab stop; otherwise this
    // control takes it if it is a tab stop itself.
    if (fc && CanFocus(fc) && HasTabStop(fc) && !fc->hasFocus())
        fc->setFocus(Qt::MouseFocusReason);
    else if (TabStop() && !hasFocus() && CanFocus(this))
        setFocus(Qt::MouseFocusReason);
}

void TSpinButton::SetFocusBtn(TTimerSpeedButton* btn)
{
    // The focus button changes only for a focusable tab stop. The rectangle leaves the old button
    // and is shown on the new one only while this control has focus.
    if (!TabStop() || !CanFocus(this) || btn == FFocusedButton)
        return;
    FFocusedButton->SetTimeBtnState(FFocusedButton->TimeBtnState() & ~tbFocusRect);
    FFocusedButton = btn;
    if (hasFocus())
        FFocusedButton->SetTimeBtnState(FFocusedButton->TimeBtnState() | tbFocusRect);
    update();
}

void TSpinButton::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Space:
        // Space clicks the button that holds the focus; the arrow keys move the focus to their
        // button first, then click it once per key press.
        FFocusedButton->Click();
        break;
    case Qt::Key_Up:
        SetFocusBtn(FUpButton);
        FUpButton->Click();
        break;
    case Qt::Key_Down:
        SetFocusBtn(FDownButton);
        FDownButton->Click();
        break;
    default:
        // Other keys go to the base handler unaccepted, so they can reach the parent.
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
}

void TSpinButton::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    // Gaining or losing focus shows or hides the rectangle on the focused button before the
    // callback runs.
    FFocusedButton->SetTimeBtnState(FFocusedButton->TimeBtnState() | tbFocusRect);
    if (OnEnter)
        OnEnter(this);
}

void TSpinButton::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    FFocusedButton->SetTimeBtnState(FFocusedButton->TimeBtnState() & ~tbFocusRect);
    if (OnExit)
        OnExit(this);
}
