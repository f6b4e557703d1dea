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

#include <string>
#include <vector>

class QAbstractButton;
class QWidget;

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

    QTemporaryDir dir;
    QString job;
};
