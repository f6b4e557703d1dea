#pragma once
// Arrow button: a filled triangle with a black frame and a two-tone edge; only a
// press inside the triangle counts, and its release over the control clicks.

#include "controls/ControlSupport.h"

#include <QRegion>
#include <QWidget>

#include <array>

enum TButtonDirection { arwUP, arwRIGHT, arwLEFT, arwDOWN };

class TArrowButton : public QWidget {
    Q_OBJECT

public:
    explicit TArrowButton(QWidget* parent = nullptr);

    QColor ButtonColor() const { return kButtonColor; }
    void SetButtonColor(const QColor& v);
    TButtonDirection Direction() const { return kDirection; }
    void SetDirection(TButtonDirection v);
    bool ButtonIsDown() const { return kButtonDown; }

    // Outer and inner corners P1, P2, P3 for the current size and direction.
    std::array<QPoint, 3> OuterPoints() const;
    std::array<QPoint, 3> InnerPoints() const;

    TNotifyEvent OnClick;

protected:
    // Draws the edge of the current pressed state.
    virtual void DrawArrowEdge(QPainter& p);
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    TButtonDirection kDirection = arwUP;
    QColor kButtonColor{0x00, 0x80, 0x80};
    bool kButtonDown = false;
    std::array<QPoint, 3> kpnts;
    QRegion kRgn;
};
