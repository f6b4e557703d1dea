#pragma once
// The drawn parts of an assistant form: the step indicator at the top right
// (one digit per form, the current one raised in a shaded box) and the form's
// background (a light face with a dotted frame around the items).

#include <QLabel>
#include <QWidget>

class QPainter;

namespace krl {

// Draws the indicator of `steps` forms, `step` the current (1-based), with its
// right edge at x = right.
void PaintStepIndicator(QPainter& p, int right, int steps, int step, const QPalette& palette);
// Width the indicator of that many steps needs left of its right edge.
int StepIndicatorWidth(int steps);

// A main button of a form in its drawn look: tint 0 Continue (green), 1 Skip
// (blue), any other Cancel (red); disabled, focused or plain. The caption is
// centred in "Arial" 15.
void PaintMainButton(QPainter& p, int width, int height, int tint, bool enabled, bool focused, const QString& caption,
                     const QPalette& palette);
// The font of a drawn main button's caption.
QFont MainButtonFont();

// The frame the form draws around an edit (its control's geometry): sunken
// while the edit has the focus, else the light face colour.
void PaintEditFrame(QPainter& p, const QRect& control, bool focused, const QPalette& palette);

// A form's check box: the box (as high as the control) at the left, filled
// with the light face colour, the tick in it when checked, the caption from
// the box's right edge + 4. Disabled: a dark shadow tick and an embossed caption.
void PaintFormCheckBox(QPainter& p, const QRect& r, bool checked, bool down, bool enabled, bool focused,
                       const QString& caption, const QPalette& palette);

// Background of a form of that client size whose main buttons start at buttonsTop.
void PaintFormBackground(QPainter& p, int width, int height, int buttonsTop, const QPalette& palette);

// The link row at the bottom of the exception box: the link text at the
// window's right edge on a line across the window that fades from the face
// colour into the dark shadow colour. The text is purple while the cursor is
// on it; a click on it emits linkActivated with the address.
class TLinkRow : public QLabel {
public:
    TLinkRow(const QString& text, const QString& url, QWidget* window);
    // The link text's rectangle in the row's own coordinates.
    QRect TextRect() const;
    // The line's colour at pixel j of n (face at 0, towards dark at the right).
    static QColor LineColour(const QColor& face, const QColor& dark, int j, int n);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetIn(bool in);
    QString fUrl;
    bool fIn = false;
};

class TStepIndicator : public QWidget {
public:
    TStepIndicator(int steps, int step, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int fSteps, fStep;
};

} // namespace krl
