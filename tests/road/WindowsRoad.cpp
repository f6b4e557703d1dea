/*
 * Helpers for road tests that check each window fits its screen or workspace and that a language
 * switch shows what a fresh opening shows. ExpectFits first waits in Settled, which polls
 * CutControls, ScrolledBodies and ClippedTexts until they find nothing, then saves a picture and
 * reports whatever still does not fit. ShownTexts gathers every text a window shows, each under
 * its place; TextDifferences and ShownWidgetCounts compare two such readings.
 * ExpectSwitchedAsFresh opens a road of windows, switches language, reads them, closes and reopens
 * them, and compares the two readings.
 */
#include "WindowsRoad.h"

#include "app/CalidrexDecla.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QAction>
#include <QPointer>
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
#include <map>

void WindowsRoad::SetUp()
{
    RoadTest::SetUp();
    // When the base set-up has skipped the test, no job is copied into the temporary folder.
    if (IsSkipped())
        return;
    job = dir.filePath(QStringLiteral("Example.Calidrex"));
    ASSERT_TRUE(CopyExampleJob(job));
}

std::string WindowsRoad::Joined(const QStringList& faults)
{
    // An empty list gives an empty string, so tests expect "" and any faults show up joined in the
    // failure message.
    return faults.join(QStringLiteral("; ")).toStdString();
}

void WindowsRoad::Language(bool dutch)
{
    // The menu item toggles between the two languages, so it is triggered only when the current
    // language differs; the assertion then catches a toggle that did not take.
    if (DutchTexts != dutch)
        Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
    ASSERT_EQ(DutchTexts, dutch);
}

void WindowsRoad::KeyToFocus(QWidget* window, int key)
{
    // With nothing focused in the window, the key goes to the window itself.
    QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
    Key(focus, key);
}

bool WindowsRoad::Settled(const QWidget* window, bool scrolls)
{
    // All three checks must come out empty at once; a window that widens or wraps late passes only
    // once its final layout is in place.
    return WaitFor([window, scrolls] {
        return CutControls(window, scrolls).isEmpty() && ScrolledBodies(window, scrolls).isEmpty() &&
               ClippedTexts(window).isEmpty();
    });
}

void WindowsRoad::ExpectFits(QWidget* window, const std::vector<const QWidget*>& okCancel, const QString& name,
                             bool scrolls)
{
    // Every failure below carries the picture's name and the language, so one road run over both
    // languages can be told apart.
    SCOPED_TRACE(name.toStdString() + (DutchTexts ? " (Dutch)" : " (English)"));
    ASSERT_TRUE(window && window->isVisible());
    // Settling is only waited for here; whatever still does not fit is reported by the
    // expectations below.
    Settled(window, scrolls);
    auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    // A window inside the workspace is pictured with its frame and title bar; Dutch pictures get
    // "-nl" after the name.
    SaveShot(OnScreen(frame ? static_cast<QWidget*>(frame) : window), name + (DutchTexts ? QStringLiteral("-nl") : QString()));
    const QRect screen = window->screen()->availableGeometry();
    if (frame) {
        // Inside the workspace the frame must lie within the area's viewport, not merely on the
        // screen; a maximised frame fills it and passes.
        const QRect room = frame->mdiArea()->viewport()->rect();
        EXPECT_TRUE(frame->isMaximized() || room.contains(frame->geometry()))
            << "the window leaves the workspace: " << frame->x() << "," << frame->y() << " " << frame->width() << "x"
            << frame->height() << " in " << room.width() << "x" << room.height();
    } else {
        EXPECT_TRUE(screen.contains(window->frameGeometry())) << "the window leaves the screen";
    }
    for (const QWidget* b : okCancel) {
        ASSERT_TRUE(b);
        // The button's rectangle is taken in screen coordinates and must lie within the screen's
        // available area.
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
    // A label counts only when it shows text, so empty labels are never reported as cut.
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return !label->text().isEmpty();
    // The list of control classes here matches the compound classes skipped in InsideCompound, so
    // a compound control is checked as a whole and its parts are not.
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QTabBar*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

// A part of one of Qt's compound controls (a list's cell editor, a spin box's field).
bool InsideCompound(const QWidget* w, const QWidget* window)
{
    // The walk stops at the window, so the window itself never makes a widget a part.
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
        // Hidden, zero-sized and compound-part widgets are skipped; a zero-sized widget has
        // nothing to cut.
        if (!w->isVisibleTo(window) || !IsControl(w) || InsideCompound(w, window) || w->size().isEmpty())
            continue;
        const QRect whole(w->mapTo(window, QPoint(0, 0)), w->size());
        int left = whole.left(), right = whole.right(), top = whole.top(), bottom = whole.bottom();
        // The control's rectangle is narrowed by each ancestor's rectangle in window coordinates,
        // up to the window itself. Example: a control spanning 10..109 across inside a parent
        // spanning 0..99 ends with right 99, which is less than 109, so it is cut at a side.
        for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            // The window's own rectangle is taken from its origin, since every other rectangle
            // here is in its coordinates.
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
        // A cut at a side always counts; a cut above or below counts only where the body is not to
        // scroll.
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
        // A sideways scroll bar is a fault in every window, whatever `scrolls` says.
        if (body->horizontalScrollBar()->isVisible())
            faults << body->objectName() + QStringLiteral(" scrolls sideways");
        if (!scrolls && body->verticalScrollBar()->isVisible())
            faults << body->objectName() + QStringLiteral(" scrolls up and down");
    }
    return faults;
}

namespace {

// Where a widget sits in its window: the names (or class and place among its
// like siblings) from the window down.
QString PlaceIn(const QObject* o, const QWidget* window)
{
    // The path is built walking upward and prepended, so it reads from the window down, joined by
    // slashes.
    QStringList parts;
    for (; o && o != window; o = o->parent()) {
        QString part = o->objectName();
        // An unnamed object is named by its class and its place among earlier unnamed siblings of
        // the same class: the third such QLabel under a parent becomes "QLabel#2", which stays the
        // same between two openings as long as the children come in the same order.
        if (part.isEmpty()) {
            int index = 0;
            if (const QObject* parent = o->parent())
                for (const QObject* sibling : parent->children()) {
                    if (sibling == o)
                        break;
                    if (sibling->metaObject() == o->metaObject() && sibling->objectName().isEmpty())
                        ++index;
                }
            part = QString::fromLatin1(o->metaObject()->className()) + QLatin1Char('#') + QString::number(index);
        }
        parts.prepend(part);
    }
    return parts.join(QLatin1Char('/'));
}

bool InComboBox(const QWidget* w, const QWidget* window)
{
    // The check starts at the widget itself and also matches the combo box's popup container by
    // class name, so the popup's list is not read as a table; the combo box's items are read on
    // their own.
    for (const QWidget* p = w; p && p != window; p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p) || p->inherits("QComboBoxPrivateContainer"))
            return true;
    return false;
}

void AddModelTexts(QStringList& texts, const QString& place, const QAbstractItemView* view)
{
    const QAbstractItemModel* model = view->model();
    const QFontMetrics metrics(view->font());
    // Each cell's room is reduced by twice the focus frame margin plus one on each side; with a
    // margin of 2 that is 6 pixels.
    const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    // Rows and columns are capped so that a large model does not make every reading slow.
    constexpr int MaxRows = 60, MaxColumns = 20;
    const auto add = [&](const QString& kind, const QVariant& value) {
        // A text broken over lines to fit its room reads as on one line.
        const QString text = value.toString().simplified();
        if (!text.isEmpty())
            texts << place + QLatin1Char(' ') + kind + QStringLiteral(": ") + text;
    };
    const QModelIndex root = view->rootIndex();
    const int rows = std::min(model->rowCount(root), MaxRows), columns = std::min(model->columnCount(root), MaxColumns);
    for (int c = 0; c < columns; ++c) {
        add(QStringLiteral("column %1").arg(c), model->headerData(c, Qt::Horizontal, Qt::DisplayRole));
        add(QStringLiteral("column %1 hint").arg(c), model->headerData(c, Qt::Horizontal, Qt::ToolTipRole));
    }
    for (int r = 0; r < rows; ++r) {
        add(QStringLiteral("row %1").arg(r), model->headerData(r, Qt::Vertical, Qt::DisplayRole));
        for (int c = 0; c < columns; ++c) {
            const QModelIndex cell = model->index(r, c, root);
            // A cell too narrow for its text is marked: a switch must not cut
            // what a fresh opening shows whole.
            const QString text = cell.data(Qt::DisplayRole).toString();
            // Only single-line texts are judged, and only in cells laid out with a width. Example:
            // a text 100 pixels wide in a 104-pixel cell with a 6-pixel margin needs 106, so it is
            // marked cut.
            const bool cut = !text.contains(QLatin1Char('\n')) && view->visualRect(cell).width() > 0 &&
                             view->visualRect(cell).width() < metrics.horizontalAdvance(text) + margin;
            add(QStringLiteral("cell %1,%2").arg(r).arg(c), cut ? text + QStringLiteral(" [cut]") : text);
            add(QStringLiteral("cell %1,%2 hint").arg(r).arg(c), cell.data(Qt::ToolTipRole));
        }
    }
}

} // namespace

QStringList WindowsRoad::ShownTexts(const QWidget* window)
{
    QStringList texts;
    const auto add = [&texts](const QString& place, const QString& kind, const QString& shown) {
        const QString text = shown.simplified();
        if (!text.isEmpty())
            texts << place + QLatin1Char(' ') + kind + QStringLiteral(": ") + text;
    };
    add(QStringLiteral("window"), QStringLiteral("title"), window->windowTitle());
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // The window itself is read first, so its own hints count too; its place is "window" rather
    // than a path.
    widgets.prepend(const_cast<QWidget*>(window));
    for (const QWidget* w : widgets) {
        const QString place = w == window ? QStringLiteral("window") : PlaceIn(w, window);
        add(place, QStringLiteral("hint"), w->toolTip());
        add(place, QStringLiteral("status hint"), w->statusTip());
        // The branches are tried in order, so each widget gives its texts as the first kind it
        // matches.
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            add(place, QStringLiteral("text"), label->text());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
            add(place, QStringLiteral("text"), button->text());
        } else if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
            add(place, QStringLiteral("title"), group->title());
        } else if (const auto* tabs = qobject_cast<const QTabBar*>(w)) {
            for (int k = 0; k < tabs->count(); ++k) {
                add(place, QStringLiteral("tab %1").arg(k), tabs->tabText(k));
                add(place, QStringLiteral("tab %1 hint").arg(k), tabs->tabToolTip(k));
            }
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
            add(place, QStringLiteral("text"), edit->text());
            add(place, QStringLiteral("placeholder"), edit->placeholderText());
        } else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
            for (int k = 0; k < combo->count(); ++k)
                add(place, QStringLiteral("item %1").arg(k), combo->itemText(k));
        } else if (const auto* view = qobject_cast<const QAbstractItemView*>(w);
                   view && view->model() && !qobject_cast<const QHeaderView*>(w) && !InComboBox(w, window)) {
            AddModelTexts(texts, place, view);
        }
    }
    // Actions are read apart from widgets, since an action is not a widget and holds its own text
    // and hints.
    for (const QAction* action : window->findChildren<QAction*>()) {
        const QString place = PlaceIn(action, window);
        add(place, QStringLiteral("text"), action->text());
        add(place, QStringLiteral("hint"), action->toolTip());
        add(place, QStringLiteral("status hint"), action->statusTip());
    }
    return texts;
}

QStringList WindowsRoad::TextDifferences(const QStringList& switched, const QStringList& fresh)
{
    // Both lists are sorted and then merged; equal entries are consumed in pairs, so duplicates
    // count: ["a", "a"] against ["a"] gives "switched a".
    QStringList left = switched, right = fresh;
    left.sort();
    right.sort();
    QStringList differences;
    auto a = left.cbegin(), b = right.cbegin();
    while (a != left.cend() || b != right.cend()) {
        if (b == right.cend() || (a != left.cend() && *a < *b))
            differences << QStringLiteral("switched ") + *a++;
        else if (a == left.cend() || *b < *a)
            differences << QStringLiteral("fresh ") + *b++;
        else
            ++a, ++b;
    }
    return differences;
}

std::string WindowsRoad::ShownWidgetCounts(const QWidget* window)
{
    // A sorted map keeps the classes in name order, so two readings of the same window give the
    // same string.
    std::map<std::string, int> counts;
    // Scroll bars and a tab bar's arrows follow the window's size, which a switch may keep.
    const auto sized = [](const QWidget* w) {
        return qobject_cast<const QTabBar*>(w->parentWidget()) || qobject_cast<const QScrollBar*>(w) ||
               w->objectName().startsWith(QLatin1String("qt_scrollarea_"));
    };
    // Only widgets visible on screen count, so a control left shown or hidden after a switch
    // changes the count.
    for (const QWidget* w : window->findChildren<QWidget*>())
        if (w->isVisible() && !sized(w))
            ++counts[w->metaObject()->className()];
    std::string list;
    for (const auto& [kind, count] : counts)
        list += kind + " " + std::to_string(count) + "; ";
    return list;
}

void WindowsRoad::ExpectSwitchedAsFresh(const std::vector<TOpenedWindow>& road, bool dutchFirst)
{
    const auto openAll = [&road] {
        for (const TOpenedWindow& w : road) {
            w.open();
            ASSERT_TRUE(WaitFor([&w] { return w.window() && w.window()->isVisible(); })) << w.name.toStdString() << " did not open";
        }
        Settle();
    };
    const auto closeAll = [&road] {
        // Windows close in reverse order, the later ones opened from the earlier ones first.
        for (auto w = road.rbegin(); w != road.rend(); ++w) {
            if (!w->window())
                continue;
            // Closing may delete the window, so a guarded pointer is used; a deleted window counts
            // as closed.
            const QPointer<QWidget> open = w->window();
            w->close();
            ASSERT_TRUE(WaitFor([&open] { return open.isNull() || !open->isVisible(); })) << w->name.toStdString() << " stays open";
        }
        Settle();
    };
    Language(dutchFirst);
    openAll();
    // The first pass switches to the other language, the second back to the first; each pass reads
    // the switched windows, reopens the road fresh in the same language and compares.
    for (const bool dutch : {!dutchFirst, dutchFirst}) {
        SCOPED_TRACE(dutch ? "switched to Dutch" : "switched to English");
        Language(dutch);
        Settle();
        std::vector<QStringList> switched;
        std::vector<std::string> switchedCounts;
        for (const TOpenedWindow& w : road) {
            // A window missing here was closed by a later window on the road or by the switch.
            ASSERT_TRUE(w.window()) << w.name.toStdString() << " closed when a later one opened";
            switched.push_back(ShownTexts(w.window()));
            switchedCounts.push_back(ShownWidgetCounts(w.window()));
        }
        closeAll();
        openAll();
        for (size_t k = 0; k < road.size(); ++k) {
            ASSERT_TRUE(road[k].window()) << road[k].name.toStdString() << " closed when a later one opened";
            EXPECT_EQ(TextDifferences(switched[k], ShownTexts(road[k].window())).join(QLatin1Char('\n')).toStdString(), "")
                << road[k].name.toStdString();
            // No control added again, none left shown or hidden.
            EXPECT_EQ(switchedCounts[k], ShownWidgetCounts(road[k].window())) << road[k].name.toStdString();
        }
    }
    // The road ends in the first language with all its windows closed.
    closeAll();
}
