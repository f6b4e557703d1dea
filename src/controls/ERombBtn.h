#pragma once
// Rhombus direction buttons: four small rhombi (up, left, down, right) inside a
// large one, worked with the mouse and the arrow keys.

#include "controls/ControlSupport.h"

#include <QWidget>

#include <array>

enum TRombButtons { rbUp, rbLeft, rbDown, rbRight };
enum TEnhRombButtonPressed { erbNone, erbUp, erbLeft, erbDown, erbRight };

// Set of TRombButtons, one bit per button (bit n for value n).
using TButtonSet = unsigned;
constexpr TButtonSet RombButtonBit(TRombButtons b)
{
    return 1u << b;
}
constexpr TButtonSet AllRombButtons = 0xFu;

class TEnhRombButtons : public QWidget {
    Q_OBJECT

public:
    explicit TEnhRombButtons(QWidget* parent = nullptr);

    QColor ButtonUpColor() const { return FUpColor; }
    void SetButtonUpColor(const QColor& v);
    QColor ButtonDownColor() const { return FDownColor; }
    void SetButtonDownColor(const QColor& v);
    bool DrawContur() const { return FDrawContur; }
    void SetDrawContur(bool v);
    int ButtonSpace() const { return FButtonSpace; }
    void SetButtonSpace(int v);
    bool FullPression() const { return FFullPression; }
    void SetFullPression(bool v);
    bool WithArrows() const { return FWithArrows; }
    void SetWithArrows(bool v);
    bool SignalFocus() const { return FSignalFocus; }
    void SetSignalFocus(bool v);
    TEnhRombButtonPressed ButtonDown() const { return static_cast<TEnhRombButtonPressed>(Btn); }
    void SetButtonDown(TEnhRombButtonPressed v);
    TButtonSet EnabledButtons() const { return FEnabledButtons; }
    void SetEnabledButtons(TButtonSet v);
    TButtonSet VisibleButtons() const { return FVisibleButtons; }
    void SetVisibleButtons(TButtonSet v);
    bool TabStop() const;
    void SetTabStop(bool v);

    // Half width and height of one button rhombus, and the top-left corner of the
    // box of button 1..4, for the current size.
    int BtnHalfW() const;
    int BtnHalfH() const;
    QPoint ButtonOffset(int button) const;
    // The three corners of the arrow of button 1..4 (d: shift to the right).
    std::array<QPoint, 3> ArrowPoints(int button, int d) const;

    TNotifyEvent OnLeftClick, OnRightClick, OnUpClick, OnDownClick;
    TNotifyEvent OnLeftMouseDown, OnRightMouseDown, OnUpMouseDown, OnDownMouseDown;
    TNotifyEvent OnLeftMouseUp, OnRightMouseUp, OnUpMouseUp, OnDownMouseUp;
    TNotifyEvent OnEnter, OnExit;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    int ButtonAt(int X, int Y) const;
    bool IsEnabledButton(int b) const;
    bool IsVisibleButton(int b) const;
    void FireClick(int b);
    void FireMouseDown(int b);
    void FireMouseUp(int b);
    void PaintButton(QPainter& p, int b, bool pressed);

    QColor FUpColor{Qt::black};
    QColor FDownColor{Qt::red};
    bool FDrawContur = true;
    int FButtonSpace = 1;
    bool FFullPression = true;
    bool FWithArrows = true;
    bool FSignalFocus = false;
    TButtonSet FEnabledButtons = AllRombButtons;
    TButtonSet FVisibleButtons = AllRombButtons;
    int Btn = 0;
    int LastKey = 0;
    bool FShownPressed = false;
};
