#pragma once
// Road tests: the real program (its own start-up, main window, menus and MDI
// workspace) on an X server of its own (Xvfb, 1600 x 1000), driven through its
// actions and keys as a user would. Messages and file dialogs are answered by
// script so nothing blocks.

#include "app/FileChooser.h"
#include "app/gui/CalidrexMain.h"
#include "MessageRecorder.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QTemporaryDir>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>

class QAction;
class QLineEdit;
class QTabBar;

// The file's bytes; empty when it cannot be read.
QByteArray FileBytes(const QString& path);
// Copies the example job to path, writable by the user; false when it cannot.
bool CopyExampleJob(const QString& path);

// Crash roads: a program in a child process notes what it shows as lines of a
// file, and the user's keys reach it through the X server.
// The file's lines; empty when it cannot be read.
QStringList OutLines(const QString& file);
// The lines of the file that start with `start`, once there are at least
// `count` (within `ms` milliseconds; fewer after that).
QStringList WaitForLines(const QString& file, const QString& start, int count, int ms = 180000);
// Runs xdotool with the arguments; true when it ended with 0.
bool Xdotool(const QStringList& arguments);
// The X window that has the keyboard, in decimal.
QString FocusedWindow();

// Tests that a road file registers once the command line is read (their list
// depends on the other tests): main runs each registration before the tests.
bool AddRoadRegistration(void (*registration)());
void RunRoadRegistrations();

// The X server of the test process. Start before the QApplication is made.
class RoadDisplay {
public:
    // Starts Xvfb on a free display and points DISPLAY and QT_QPA_PLATFORM at it.
    // On failure the reason is kept and Qt falls back to the offscreen platform.
    static void Start();
    static void Stop();
    // Empty when the display runs; otherwise why the road tests are skipped.
    static QString MissingReason();
};

// Answers file dialogs from a list of chosen files; an empty list cancels.
class ScriptedFileChooser : public IFileChooser {
public:
    TFileChoice ChooseFile(const TFileChooserRequest& request) override;
    std::deque<QString> choices;
    std::deque<int> filters; // the filter in effect for each choice; none: the one offered
    std::vector<TFileChooserRequest> requests;
};

class RoadTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program as main does (arguments without the program name) and
    // shows its main window maximized and active.
    TMDIAppForm& StartProgram(const QStringList& arguments = {});

    // The main window's action or widget of that object name (fails when missing).
    QAction* Action(const QString& objectName) const;
    // Triggers an action of the main window as a menu click does.
    void Trigger(const QString& objectName);

    // Lets the program work for `ms` milliseconds. For a time that passes, as a
    // key held down; a state is waited for with the calls below.
    static void Pump(int ms = 50);
    // Pumps until `done` holds; false after `ms` milliseconds.
    static bool WaitFor(const std::function<bool()>& done, int ms = 30000);
    // Until the program has handled all it was given: the X server has answered
    // a round trip and the event loop finds nothing more to do (layouts, paints,
    // deferred deletes, zero timers). False when it is still busy after `ms`.
    static bool Settle(int ms = 30000);
    // Until `w` has the keyboard: its window is active for Qt and for the X
    // server, and `w` (when it is not the window itself) is the focus widget.
    static bool WaitForKeyboard(QWidget* w, int ms = 30000);
    // Gives `window` the keyboard as a window manager does on a click (this X
    // server has none) and waits until it has it and the program has settled.
    static bool Activate(QWidget* window, int ms = 30000);
    // The modal window once one is open and active; null after `ms`.
    static QWidget* WaitForModal(int ms = 30000);
    // Until no modal window is open; false after `ms`.
    static bool WaitForNoModal(int ms = 30000);
    // Runs `action` on the next modal window that opens (within `ms`), from its own event loop.
    static void OnNextModal(const std::function<void(QWidget*)>& action, int ms = 60000);

    // Keys and mouse as the user gives them, sent to the widget.
    static void Key(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    static void Drag(QWidget* w, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers);
    // Types a text into a field key by key, its old text selected and erased first.
    static void TypeKeys(QLineEdit* edit, const QString& text);
    // A left click on a tab of a tab bar.
    static void ClickTab(QTabBar* bar, int index);

    // The screen as the X server shows it, and a widget grabbed from it.
    static QImage Screen();
    static QImage OnScreen(const QWidget* w);
    // Saves a picture under the road-shot folder; returns the path. On a scaled
    // screen the name ends in the scale in per cent ("-150").
    static QString SaveShot(const QImage& picture, const QString& name);
    // Pixels in `area` that are clearly darker than white (text and lines).
    static int InkPixels(const QImage& picture, const QRect& area);

    // Visible children of `w` that stand outside it or over a sibling, as text.
    static QStringList LayoutFaults(const QWidget* w);
    // The same through the whole tree under `w` (not into Qt's own compound
    // controls), and every label, button or check box narrower or lower than its text.
    static QStringList TreeLayoutFaults(const QWidget* w);

    // Every visible label, button or check box of the window whose text is wider
    // or higher than the room it has (its font's advance of the text against its
    // width, its lines against its height).
    static QStringList ClippedTexts(const QWidget* window);
    // The buttons that a user cannot reach with the mouse: hidden, outside the
    // window or the workspace, or covered by another widget.
    static QStringList UnreachableButtons(const QWidget* window, std::initializer_list<const QWidget*> buttons);
    // What of a workspace window's title bar a user cannot reach: the buttons
    // at its right end, or a stretch of the bar to take hold of (40 pixels),
    // outside the workspace or covered by another window.
    static QStringList UnreachableTitleBar(const QWidget* window);

    // The first visible window of type T (and object name when given).
    template <typename T>
    static T* Find(const QString& objectName = {});

    std::unique_ptr<MessageRecorder> messages;
    ScriptedFileChooser files;
    std::unique_ptr<TMDIAppForm> form;

private:
    IFileChooser* previousChooser_ = nullptr;
};

// Runs the roads of `filter` again in a run of this test program on a screen
// scaled to 150 % (Qt's scale factor); every one of them passes, none skipped.
void ExpectScaledRunPasses(const QString& filter);

// A road on a copy of the example job, `Wall.Calidrex` in a folder of its own.
class WallJobRoadTest : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped())
            return;
        job = dir.filePath(QStringLiteral("Wall.Calidrex"));
        ASSERT_TRUE(CopyExampleJob(job));
    }

    QTemporaryDir dir;
    QString job;
};

QWidget* FindVisibleWidget(const std::function<bool(QWidget*)>& match);

template <typename T>
T* RoadTest::Find(const QString& objectName)
{
    return dynamic_cast<T*>(FindVisibleWidget([&](QWidget* w) {
        return dynamic_cast<T*>(w) && (objectName.isEmpty() || w->objectName() == objectName);
    }));
}
