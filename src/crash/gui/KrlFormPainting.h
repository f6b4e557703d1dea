#pragma once
// The drawn parts of an assistant form: the step indicator at the top right
// (one digit per form, the current one raised in a shaded box) and the form's
// background (a light face with a dotted frame around the items).

#include <QWidget>

class QPainter;

namespace krl {

// Draws the indicator of `steps` forms, `step` the current (1-based), with its
// right edge at x = right.
void PaintStepIndicator(QPainter& p, int right, int steps, int step, const QPalette& palette);
// Width the indicator of that many steps needs left of its right edge.
int StepIndicatorWidth(int steps);

// Background of a form of that client size whose main buttons start at buttonsTop.
void PaintFormBackground(QPainter& p, int width, int height, int buttonsTop, const QPalette& palette);

class TStepIndicator : public QWidget {
public:
    TStepIndicator(int steps, int step, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int fSteps, fStep;
};

} // namespace krl
