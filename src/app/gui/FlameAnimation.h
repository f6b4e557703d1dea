#pragma once
// Flames drawn in code, moving at ten pictures a second: the About box's animation.

#include <QWidget>

class QPainter;
class QTimer;

// One picture of the flames in `area`; `frame` counts the pictures since the start.
void DrawFlames(QPainter& painter, const QRectF& area, int frame);

class TFlameAnimation : public QWidget {
    Q_OBJECT
public:
    explicit TFlameAnimation(QWidget* parent = nullptr);

    // Milliseconds per picture (100).
    int AnimationSpeed() const;
    void SetAnimated(bool on);
    bool Animated() const;
    int Frame() const { return fFrame; }

    QSize sizeHint() const override { return {120, 110}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* fTimer;
    int fFrame = 0;
};
