#pragma once
// The editor's ruler: tick marks and three indent handles (first line, left,
// right) that show the paragraph indents of the selection and set them when
// dragged. Indents in points, 4/3 pixels per point.

#include <QWidget>

#include <functional>

class QFrame;
class QTextBlockFormat;
class QTextEdit;

// The rich-edit paragraph model in points: the first line starts at
// FirstIndent, the other lines at FirstIndent + LeftIndent.
struct TParagraphIndents {
    double FirstIndent = 0, LeftIndent = 0, RightIndent = 0;
};
TParagraphIndents IndentsOf(const QTextBlockFormat& format);
void SetIndents(QTextBlockFormat& format, const TParagraphIndents& indents);

class TEditorRuler : public QWidget {
    Q_OBJECT
public:
    TEditorRuler(QWidget* parent, QTextEdit* edit);

    // Places the handles after the indents of the selection's paragraph.
    void ShowIndents();
    // Ruler caption of tab stops (drawn as ticks).
    void DrawRulerTicks();

    // Drag steps of a handle, x in the handle's own coordinates.
    void HandleDown(QWidget* handle, int x);
    void HandleMove(QWidget* handle, int x);
    void HandleUp(QWidget* handle);

    QFrame* RulerLine;
    QWidget *FirstInd, *LeftInd, *RightInd;
    int FDragOfs = 0;
    bool FDragging = false;
    std::function<void()> OnIndentsChanged; // after a handle is released

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyIndents(const std::function<void(TParagraphIndents&)>& change);
    QTextEdit* fEdit;
    int fTicks = 0;
    int fPressedAt = -1; // where the handle stood when it was pressed
};
