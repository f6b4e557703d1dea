#pragma once
// Rotated label: the caption turned by a multiple of 45 degrees, optionally with a
// light relief edge; reports the mouse entering and leaving it.

#include "controls/ControlSupport.h"

#include <QWidget>

enum TUgao { ag0, ag45, ag90, ag135, ag180, ag225, ag270, ag315 };

class TPDJRotoLabel : public QWidget {
    Q_OBJECT

public:
    explicit TPDJRotoLabel(QWidget* parent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& v);
    TUgao Angle() const { return FUgao; }
    void SetAngle(TUgao v);
    // 0, 45, ..., 315 set the angle; any other number is ignored.
    void IntToAngle(int Degrees);
    bool Text3D() const { return FText3D; }
    void SetText3D(bool v);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);

    // Background colour; the parent's colour until one is set.
    QColor Color() const;
    void SetColor(const QColor& c);
    bool ParentColor() const { return !FColor.isValid(); }
    void SetParentColor(bool v);
    QColor FontColor() const { return FontColorOf(this); }
    void SetFontColor(const QColor& c) { SetFontColorOf(this, c); }

    // Angle in tenths of a degree.
    int Zaokretanje() const { return FZaokretanje; }

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseExit;
    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString FCaption;
    TUgao FUgao = ag45;
    int FZaokretanje = 450;
    bool FText3D = false;
    bool FTransparent = false;
    QColor FColor;
    TClickTracker FClick;
};
