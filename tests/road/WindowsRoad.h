#pragma once
// Every window of the program as the user meets it, in both languages (and, in
// the scaled run, on a screen of 150 %): within the workspace or the screen,
// its OK and Cancel in reach on the screen, no text cut, no control cut off by
// the window or scrolled sideways out of sight.

#include "RoadSupport.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QWidget;

// A window on a road of windows opened one from the other.
struct TOpenedWindow {
    QString name;
    std::function<void()> open;       // with the windows before it open
    std::function<QWidget*()> window; // null while it is not open
    std::function<void()> close;      // as its close box does
};

class WindowsRoad : public RoadTest {
protected:
    void SetUp() override;

    // The checks on an open window, once it has settled; the picture goes to
    // the gallery under `name` and the language. `scrolls`: the window's body
    // may scroll up and down (its buttons stay below it), never sideways.
    void ExpectFits(QWidget* window, const std::vector<const QWidget*>& okCancel, const QString& name,
                    bool scrolls = false);
    // Waits until the window has settled into a layout that fits, its texts
    // whole (it widens and wraps once its texts and panels are set, later on a
    // busy machine); false at the deadline.
    static bool Settled(const QWidget* window, bool scrolls = false);

    // The controls of the window that the window or a part of it cuts off (a
    // part too small, the view of a scrolled body); where the body scrolls up
    // and down, a control above or below its view counts only when cut at a side.
    static QStringList CutControls(const QWidget* window, bool scrolls);
    // The scrolled bodies of the window that show a scroll bar sideways (and up
    // and down where the body is not to scroll).
    static QStringList ScrolledBodies(const QWidget* window, bool scrolls);

    // Switches the program's language to Dutch or English from the menu.
    void Language(bool dutch);
    // Sends a key to the widget that has the keyboard in the window, as typed.
    static void KeyToFocus(QWidget* window, int key);

    static std::string Joined(const QStringList& faults);

    // Every text the window shows, each as "<place> <kind>: <text>": its title,
    // the texts and hints of its labels, buttons, group boxes, tabs, fields,
    // choice lists, table headers and cells, and of its actions. What a text
    // editor holds is the user's document and does not count.
    static QStringList ShownTexts(const QWidget* window);
    // The texts of one list missing from the other, marked "switched" or "fresh".
    static QStringList TextDifferences(const QStringList& switched, const QStringList& fresh);
    // How many controls of each class the window shows, as "<class> <count>; ...".
    static std::string ShownWidgetCounts(const QWidget* window);

    // Opens the windows of the road in one language, switches to the other and
    // expects every text of each window as a fresh opening of the road shows it
    // in that language; then the same back to the first language.
    void ExpectSwitchedAsFresh(const std::vector<TOpenedWindow>& road, bool dutchFirst = false);

    QTemporaryDir dir;
    QString job;
};
