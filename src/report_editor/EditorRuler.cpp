/*
 * A ruler widget sits over a QTextEdit, with triangle handles for the first-line, left and right
 * indents of the cursor's paragraph. IndentsOf and SetIndents convert between a block format's
 * pixel margins and the point model of TParagraphIndents. ShowIndents places the handles from that
 * paragraph. The event filter routes each handle's press, move and release to HandleDown,
 * HandleMove and HandleUp. The release writes the new indents through ApplyIndents. Ticks appear
 * only after DrawRulerTicks.
 */
#include "report_editor/EditorRuler.h"

#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>

#include <cmath>

namespace {

int Rnd(double x)
{
    // With the default rounding mode, Rnd(2.5) is 2 and Rnd(3.5) is 4.
    return int(std::lrint(x)); // ties to even
}

// A small triangle pointing down (top handles) or up.
class TIndentHandle : public QWidget {
public:
    TIndentHandle(QWidget* parent, const char* name, bool pointsDown) : QWidget(parent), fDown(pointsDown)
    {
        setObjectName(QString::fromLatin1(name));
        setFixedSize(11, 8);
        setCursor(Qt::SizeHorCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(palette().color(QPalette::Mid));
        p.setPen(palette().color(QPalette::Dark));
        const int w = width() - 1, h = height() - 1;
        const QPolygon down({QPoint(0, 0), QPoint(w, 0), QPoint(w / 2, h)});
        const QPolygon up({QPoint(0, h), QPoint(w, h), QPoint(w / 2, 0)});
        p.drawPolygon(fDown ? down : up);
    }

private:
    bool fDown;
};

} // namespace

TParagraphIndents IndentsOf(const QTextBlockFormat& f)
{
    const double k = 3.0 / 4.0;
    // Example: leftMargin 48 and textIndent -24 pixels give FirstIndent 18 and LeftIndent 18, so
    // the other lines start at 36 points, which is 48 pixels.
    return {(f.leftMargin() + f.textIndent()) * k, -f.textIndent() * k, f.rightMargin() * k};
}

void SetIndents(QTextBlockFormat& f, const TParagraphIndents& in)
{
    const double k = 4.0 / 3.0;
    f.setLeftMargin((in.FirstIndent + in.LeftIndent) * k);
    f.setTextIndent(-in.LeftIndent * k);
    f.setRightMargin(in.RightIndent * k);
}

TEditorRuler::TEditorRuler(QWidget* parent, QTextEdit* edit) : QWidget(parent), fEdit(edit)
{
    setObjectName(QStringLiteral("Ruler"));
    setFixedHeight(26);
    setAutoFillBackground(true);
    RulerLine = new QFrame(this);
    RulerLine->setObjectName(QStringLiteral("RulerLine"));
    RulerLine->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    RulerLine->setGeometry(4, 12, 100, 2);
    FirstInd = new TIndentHandle(this, "FirstInd", true);
    LeftInd = new TIndentHandle(this, "LeftInd", false);
    RightInd = new TIndentHandle(this, "RightInd", false);
    // The first-line handle sits above the line and the left and right ones below it; ShowIndents
    // sets their x.
    FirstInd->move(2, 2);
    LeftInd->move(2, 16);
    RightInd->move(2, 16);
    for (QWidget* h : {FirstInd, LeftInd, RightInd})
        h->installEventFilter(this);
}

void TEditorRuler::DrawRulerTicks()
{
    fTicks = 100;
    update();
}

void TEditorRuler::ShowIndents()
{
    const TParagraphIndents in = IndentsOf(fEdit->textCursor().blockFormat());
    const double k = 4.0 / 3.0;
    FirstInd->move(Rnd(in.FirstIndent * k) + 2, FirstInd->y());
    LeftInd->move(Rnd((in.LeftIndent + in.FirstIndent) * k) + 2, LeftInd->y());
    RightInd->move(width() - Rnd((in.RightIndent + 6) * k) - 6, RightInd->y());
}

void TEditorRuler::HandleDown(QWidget* handle, int x)
{
    fPressedAt = handle->x();
    // The handle jumps so that its middle lies under the pointer. Because x is in the handle's own
    // coordinates, HandleMove's shift by x minus half the width keeps it there.
    FDragOfs = handle->width() / 2;
    handle->move(handle->x() + x - FDragOfs, handle->y());
    FDragging = true;
}

void TEditorRuler::HandleMove(QWidget* handle, int x)
{
    if (FDragging)
        handle->move(handle->x() + x - FDragOfs, handle->y());
}

void TEditorRuler::ApplyIndents(const std::function<void(TParagraphIndents&)>& change)
{
    QTextCursor cursor = fEdit->textCursor();
    // The indents are read from the cursor's paragraph alone and changed once. The same values are
    // then written to every paragraph of the selection.
    TParagraphIndents in = IndentsOf(cursor.blockFormat());
    change(in);
    // Every paragraph of the selection gets the indents; one that has them
    // already is left alone, so the text does not count as changed.
    cursor.beginEditBlock();
    const int end = cursor.selectionEnd();
    QTextCursor c(fEdit->document());
    c.setPosition(cursor.selectionStart());
    while (true) {
        QTextBlockFormat f = c.blockFormat();
        SetIndents(f, in);
        if (f != c.blockFormat())
            c.setBlockFormat(f);
        // The loop stops after the paragraph that reaches past the selection's end, or at the
        // document's last paragraph. With no selection only the cursor's paragraph changes. A
        // selection ending exactly at a paragraph's start changes that paragraph too.
        if (c.block().position() + c.block().length() > end || !c.movePosition(QTextCursor::NextBlock))
            break;
    }
    cursor.endEditBlock();
}

void TEditorRuler::HandleUp(QWidget* handle)
{
    const double k = 3.0 / 4.0;
    const int ofs = FDragOfs;
    if (handle->x() == fPressedAt) {
        // A click that did not move the handle changes no indent.
    } else if (handle == LeftInd) {
        ApplyIndents([&](TParagraphIndents& in) { in.LeftIndent = Rnd((LeftInd->x() + ofs - 6) * k) - in.FirstIndent; });
    } else if (handle == FirstInd) {
        // Moving the first-line handle leaves the left handle where it stands, so LeftIndent is
        // recomputed relative to the new FirstIndent.
        ApplyIndents([&](TParagraphIndents& in) {
            in.FirstIndent = Rnd((FirstInd->x() + ofs - 6) * k);
            in.LeftIndent = Rnd((LeftInd->x() + ofs - 6) * k) - in.FirstIndent;
        });
    } else if (handle == RightInd) {
        ApplyIndents([&](TParagraphIndents& in) { in.RightIndent = Rnd((width() + ofs - RightInd->x() - 2) * k) - 12; });
    }
    FDragging = false;
    if (OnIndentsChanged)
        OnIndentsChanged();
}

bool TEditorRuler::eventFilter(QObject* watched, QEvent* event)
{
    auto* handle = qobject_cast<QWidget*>(watched);
    // Events of any other watched object go to the base filter; a handle's press, move and release
    // are consumed here.
    if (!handle || (handle != FirstInd && handle != LeftInd && handle != RightInd))
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        HandleDown(handle, static_cast<QMouseEvent*>(event)->position().toPoint().x());
        return true;
    case QEvent::MouseMove:
        HandleMove(handle, static_cast<QMouseEvent*>(event)->position().toPoint().x());
        return true;
    case QEvent::MouseButtonRelease:
        HandleUp(handle);
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void TEditorRuler::resizeEvent(QResizeEvent* event)
{
    RulerLine->resize(width() - 2 * RulerLine->x(), RulerLine->height());
    ShowIndents();
    QWidget::resizeEvent(event);
}

void TEditorRuler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    // A tick at every default tab stop (half an inch, 48 pixels).
    for (int i = 1; i <= fTicks; ++i) {
        const int x = 2 + i * 48;
        if (x >= width())
            break;
        p.drawLine(x, 9, x, 15);
    }
}
