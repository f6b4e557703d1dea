#include "WindowsRoad.h"

#include "app/CalidrexDecla.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>

#include <algorithm>

void WindowsRoad::SetUp()
{
    RoadTest::SetUp();
    if (IsSkipped())
        return;
    job = dir.filePath(QStringLiteral("Example.Calidrex"));
    ASSERT_TRUE(CopyExampleJob(job));
}

std::string WindowsRoad::Joined(const QStringList& faults)
{
    return faults.join(QStringLiteral("; ")).toStdString();
}

void WindowsRoad::Language(bool dutch)
{
    if (DutchTexts != dutch)
        Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
    ASSERT_EQ(DutchTexts, dutch);
}

void WindowsRoad::KeyToFocus(QWidget* window, int key)
{
    QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
    Key(focus, key);
}

bool WindowsRoad::Settled(const QWidget* window, bool scrolls)
{
    return WaitFor([window, scrolls] {
        return CutControls(window, scrolls).isEmpty() && ScrolledBodies(window, scrolls).isEmpty() &&
               ClippedTexts(window).isEmpty();
    });
}

void WindowsRoad::ExpectFits(QWidget* window, const std::vector<const QWidget*>& okCancel, const QString& name,
                             bool scrolls)
{
    SCOPED_TRACE(name.toStdString() + (DutchTexts ? " (Dutch)" : " (English)"));
    ASSERT_TRUE(window && window->isVisible());
    Settled(window, scrolls);
    auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    SaveShot(OnScreen(frame ? static_cast<QWidget*>(frame) : window), name + (DutchTexts ? QStringLiteral("-nl") : QString()));
    const QRect screen = window->screen()->availableGeometry();
    if (frame) {
        const QRect room = frame->mdiArea()->viewport()->rect();
        EXPECT_TRUE(frame->isMaximized() || room.contains(frame->geometry()))
            << "the window leaves the workspace: " << frame->x() << "," << frame->y() << " " << frame->width() << "x"
            << frame->height() << " in " << room.width() << "x" << room.height();
    } else {
        EXPECT_TRUE(screen.contains(window->frameGeometry())) << "the window leaves the screen";
    }
    for (const QWidget* b : okCancel) {
        ASSERT_TRUE(b);
        EXPECT_TRUE(screen.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())))
            << b->objectName().toStdString() << " lies outside the screen";
        EXPECT_EQ(Joined(UnreachableButtons(window, {b})), "");
    }
    EXPECT_EQ(Joined(ClippedTexts(window)), "");
    EXPECT_EQ(Joined(CutControls(window, scrolls)), "");
    EXPECT_EQ(Joined(ScrolledBodies(window, scrolls)), "");
}

namespace {

// A control the user reads or works: a text, a button, a field, a list, tabs.
bool IsControl(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return !label->text().isEmpty();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QTabBar*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

// A part of one of Qt's compound controls (a list's cell editor, a spin box's field).
bool InsideCompound(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QComboBox*>(p) ||
            qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QTabBar*>(p) ||
            qobject_cast<const QPlainTextEdit*>(p) || qobject_cast<const QTextEdit*>(p))
            return true;
    return false;
}

} // namespace

QStringList WindowsRoad::CutControls(const QWidget* window, bool scrolls)
{
    QStringList cut;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window) || !IsControl(w) || InsideCompound(w, window) || w->size().isEmpty())
            continue;
        const QRect whole(w->mapTo(window, QPoint(0, 0)), w->size());
        int left = whole.left(), right = whole.right(), top = whole.top(), bottom = whole.bottom();
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            const QRect r = p == window ? window->rect() : QRect(p->mapTo(window, QPoint(0, 0)), p->size());
            left = std::max(left, r.left());
            right = std::min(right, r.right());
            top = std::max(top, r.top());
            bottom = std::min(bottom, r.bottom());
            if (p == window)
                break;
        }
        const bool side = left > whole.left() || right < whole.right();
        const bool upDown = top > whole.top() || bottom < whole.bottom();
        if (side || (upDown && !scrolls))
            cut << QStringLiteral("%1 %2 cut to %3..%4 of %5..%6 across, %7..%8 of %9..%10 down")
                       .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                       .arg(left)
                       .arg(right)
                       .arg(whole.left())
                       .arg(whole.right())
                       .arg(top)
                       .arg(bottom)
                       .arg(whole.top())
                       .arg(whole.bottom());
    }
    return cut;
}

QStringList WindowsRoad::ScrolledBodies(const QWidget* window, bool scrolls)
{
    QStringList faults;
    for (const QScrollArea* body : window->findChildren<QScrollArea*>()) {
        if (!body->isVisibleTo(window) || InsideCompound(body, window))
            continue;
        if (body->horizontalScrollBar()->isVisible())
            faults << body->objectName() + QStringLiteral(" scrolls sideways");
        if (!scrolls && body->verticalScrollBar()->isVisible())
            faults << body->objectName() + QStringLiteral(" scrolls up and down");
    }
    return faults;
}
