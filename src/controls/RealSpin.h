#pragma once
// Spin button: an upper and a lower button in one control; a held button repeats
// its click (first after 400 ms, then every 100 ms). The owner changes the value.

#include "controls/ControlSupport.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class QTimer;

// Set of tbFocusRect (draw the focus rectangle) and tbAllowTimer (repeat while held).
enum TTimeBtnStateItem : unsigned { tbFocusRect = 1u, tbAllowTimer = 2u };
using TTimeBtnState = unsigned;

// Speed button that repeats its click while it is held down.
class TTimerSpeedButton : public QWidget {
    Q_OBJECT

public:
    explicit TTimerSpeedButton(QWidget* parent = nullptr);
    ~TTimerSpeedButton() override;

    QImage Glyph() const { return FGlyph; }
    void SetGlyph(const QImage& v);
    int NumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int v); // 1..4
    TTimeBtnState TimeBtnState() const { return FTimeBtnState; }
    void SetTimeBtnState(TTimeBtnState v);
    // Drawn pressed (held down with the mouse over it).
    bool Down() const { return FDown; }
    // The repeat timer; none before the first press.
    QTimer* RepeatTimer() const { return FRepeatTimer; }

    void Click();

    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void TimerExpired();
    // Disabled, hidden or under a modal window of another window.
    bool CutOff() const;
    // Still pressed: held, not cut off, and the left button is down.
    bool HoldsMouse() const;
    // Ends the hold without a click.
    void LetGo();

    QImage FGlyph;
    int FNumGlyphs = 1;
    TTimeBtnState FTimeBtnState = 0;
    QTimer* FRepeatTimer = nullptr;
    bool FDown = false;
    bool FMouseHeld = false;
};

class TSpinButton : public QWidget {
    Q_OBJECT

public:
    explicit TSpinButton(QWidget* parent = nullptr);
    ~TSpinButton() override;

    QImage UpGlyph() const;
    // A null image restores the default glyph with a count of 1.
    void SetUpGlyph(const QImage& v);
    QImage DownGlyph() const;
    void SetDownGlyph(const QImage& v);
    int UpNumGlyphs() const;
    void SetUpNumGlyphs(int v);
    int DownNumGlyphs() const;
    void SetDownNumGlyphs(int v);
    QWidget* FocusControl() const { return FFocusControl; }
    void SetFocusControl(QWidget* w) { FFocusControl = w; }
    bool TabStop() const;
    void SetTabStop(bool v);

    TTimerSpeedButton* UpButton() const { return FUpButton; }
    TTimerSpeedButton* DownButton() const { return FDownButton; }
    TTimerSpeedButton* FocusedButton() const { return FFocusedButton; }

    // The default glyphs, 9 by 6 pixels.
    static QImage DefaultGlyph(bool up);

    TNotifyEvent OnUpClick;
    TNotifyEvent OnDownClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    TTimerSpeedButton* CreateButton();
    void AdjustButtons();
    void BtnClick(TTimerSpeedButton* sender);
    void BtnMouseDown(TTimerSpeedButton* sender, Qt::MouseButton button);
    void SetFocusBtn(TTimerSpeedButton* btn);

    TTimerSpeedButton* FUpButton = nullptr;
    TTimerSpeedButton* FDownButton = nullptr;
    TTimerSpeedButton* FFocusedButton = nullptr;
    QPointer<QWidget> FFocusControl;
};
