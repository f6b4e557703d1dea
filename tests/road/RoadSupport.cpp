/*
 * Runs the road tests' shared machinery. It starts a private Xvfb before Qt is created and points
 * Qt at it; if that fails it falls back to the offscreen platform and keeps the reason, so every
 * RoadTest skips. The RoadTest fixture swaps the file chooser, URL, program, help and wallpaper
 * hooks for scripted or do-nothing ones and restores them in TearDown. All waits rest on an event
 * pump: WaitFor and Pump process events up to a deadline, Settle adds an X round trip and needs
 * two idle passes, and WaitForKeyboard combines the X server's focus with Qt's. Input goes
 * straight to widgets as synthetic events followed by Settle, and the layout checks walk widget
 * trees and return readable fault strings instead of failing the test themselves.
 */
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/gui/CalidrexHelp.h"
#include "app/gui/ShellCommands.h"
#include "app/gui/Wallpaper.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QRegularExpression>
#include <QToolButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QFile>
#include <QThread>
#include <QProcess>
#include <QElapsedTimer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>
#include <QTimer>
#include <QAbstractEventDispatcher>
#include <QGuiApplication>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

// Pid of the forked Xvfb child, 0 when none runs; Stop acts only when it is positive and resets
// it, so a second Stop does nothing.
pid_t g_xvfb = 0;
// Non-empty from the start, so every road test skips until Start has run; Start replaces it with
// LaunchXvfb's result, which is empty on success.
QString g_missing = QStringLiteral("the X server was not started");

// Starts Xvfb, which writes its display number to `fd` once it accepts clients.
QString LaunchXvfb(int& displayNumber)
{
    // The pipe carries the display number: the child keeps the write end and passes its descriptor
    // number to -displayfd, and the parent reads fds[0].
    int fds[2];
    if (pipe(fds) != 0)
        return QStringLiteral("no pipe for Xvfb");
    const pid_t pid = fork();
    if (pid < 0)
        return QStringLiteral("Xvfb could not be started (fork failed)");
    if (pid == 0) {
        // The server goes with the test, also when the test is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The child needs only the write end, which it inherits across the fork.
        close(fds[0]);
        // The descriptor number as text for the -displayfd argument, for example "5".
        const std::string fd = std::to_string(fds[1]);
        // The server's stdout and stderr go to /dev/null so its chatter stays out of the test
        // output.
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        // One screen of 1600x1000 at 24-bit depth, reachable only through local sockets; execlp
        // searches PATH for Xvfb.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // Reached only when exec failed. _exit skips the atexit handlers and stdio buffers copied
        // from the parent, and the child's exit closes its write end.
        _exit(127);
    }
    // Once the parent's write end is closed, only the child holds one, so a child that dies
    // without writing gives end of file rather than a blocked read.
    close(fds[1]);
    // Recorded before waiting, so Stop can still end the server when no number arrives.
    g_xvfb = pid;
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Reads one byte at a time and stops at newline, end of file, a read error, or 10 seconds
    // without a byte. For example "1\n" leaves "1".
    while (poll(&p, 1, 10000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    // No digits means exec failed or the server was too slow; Stop kills and reaps any child that
    // is left.
    if (number.empty()) {
        RoadDisplay::Stop();
        return QStringLiteral("Xvfb is missing or did not start (Debian package xvfb)");
    }
    // For example "1" becomes display 1, which Start turns into ":1".
    displayNumber = std::atoi(number.c_str());
    return {};
}

} // namespace

namespace {

// Handles the events there are, else sleeps until the next one comes, at most
// a tick: a waiting test leaves the processors to the program's threads and
// the X server instead of spinning.
class TEventWait {
public:
    // A repeating 10 ms timer keeps a timer event due, so a Next that waits for more events
    // returns within about a tick even when nothing else happens.
    TEventWait() { tick_.start(10); }
    // Handles pending events; when there are none it blocks until one arrives, at the latest the
    // next tick.
    void Next() { QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents); }

private:
    // Owned by the waiter, so the tick stops when the wait's scope ends.
    QTimer tick_;
};

} // namespace

namespace {

// A function-local static is constructed on first use, so registrations made from other files'
// static initializers find the vector ready whatever order those initializers run in.
std::vector<void (*)()>& RoadRegistrations()
{
    static std::vector<void (*)()> registrations;
    return registrations;
}

} // namespace

// The bool result lets the call serve as the initializer of a namespace-scope variable, so a file
// can register at static initialization.
bool AddRoadRegistration(void (*registration)())
{
    RoadRegistrations().push_back(registration);
    return true;
}

// Runs the registrations in the order they were added.
void RunRoadRegistrations()
{
    for (void (*registration)() : RoadRegistrations())
        registration();
}

// SkipEmptyParts drops blank lines and the empty piece after a final newline. A missing file and
// an empty one both give an empty list.
QStringList OutLines(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Re-reads the whole file on each pass so lines the child appends are seen, and polls every 50 ms.
// With count 2 and one match after the time runs out, it returns that one line; with count 0 it
// returns at once.
QStringList WaitForLines(const QString& file, const QString& start, int count, int ms)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QStringList found;
        for (const QString& line : OutLines(file))
            if (line.startsWith(start))
                found << line;
        if (found.size() >= count || waited.elapsed() > ms)
            return found;
        // A plain sleep with no event processing, since the watched program runs in another
        // process.
        QThread::msleep(50);
    }
}

// A run longer than 15 seconds is killed, reaped and counts as failure, as do a crash, a nonzero
// exit and a program that cannot be started.
bool Xdotool(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Same limit as Xdotool; the id is xdotool's output with the newline trimmed, and it is empty on
// timeout.
QString FocusedWindow()
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QFile::copy fails when path already exists. Permissions are set only after a successful copy and
// make the copy owner read-write even when the source is read-only.
bool CopyExampleJob(const QString& path)
{
    return QFile::copy(QStringLiteral(CALIDREX_EXAMPLE_JOB), path) &&
           QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Must run before the QApplication exists, because Qt reads QT_QPA_PLATFORM and DISPLAY when it
// creates its platform.
void RoadDisplay::Start()
{
    int number = 0;
    g_missing = LaunchXvfb(number);
    if (g_missing.isEmpty()) {
        // Display 1 gives DISPLAY ":1". Overwriting also points child processes such as xdotool
        // and the scaled run at this server.
        setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        // No session bus: without an address Qt's D-Bus library forks to
        // start one, and under the address sanitizer the forked child can
        // hang on the allocator's lock while the program waits for it.
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
    } else {
        // Offscreen lets the QApplication still be created; SetUp then skips each road test with
        // the kept reason.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
}

// waitpid reaps the server after SIGTERM so no zombie is left.
void RoadDisplay::Stop()
{
    if (g_xvfb > 0) {
        kill(g_xvfb, SIGTERM);
        waitpid(g_xvfb, nullptr, 0);
        g_xvfb = 0;
    }
}

QString RoadDisplay::MissingReason()
{
    return g_missing;
}

// Every request is recorded, including cancelled ones. Each call takes one choice and, when any is
// queued, one filter: with choices {a, b} and filters {2}, the first call gets a with filter 2,
// and the second gets b with the request's own filter index. With no choices left, the choice is
// returned as it was default-constructed.
TFileChoice ScriptedFileChooser::ChooseFile(const TFileChooserRequest& request)
{
    requests.push_back(request);
    TFileChoice choice;
    if (choices.empty())
        return choice;
    choice.Accepted = true;
    choice.FileName = choices.front();
    choice.FilterIndex = request.FilterIndex;
    if (!filters.empty()) {
        choice.FilterIndex = filters.front();
        filters.pop_front();
    }
    choices.pop_front();
    return choice;
}

// Returns the first visible match in QApplication::allWidgets order, or null.
QWidget* FindVisibleWidget(const std::function<bool(QWidget*)>& match)
{
    for (QWidget* w : QApplication::allWidgets())
        if (w->isVisible() && match(w))
            return w;
    return nullptr;
}

// GTEST_SKIP returns from SetUp, leaving messages null; TearDown relies on that to tell whether
// the chooser was swapped.
void RoadTest::SetUp()
{
    if (!RoadDisplay::MissingReason().isEmpty())
        GTEST_SKIP() << "Road tests need an X server: " << RoadDisplay::MissingReason().toStdString();
    messages = std::make_unique<MessageRecorder>();
    // Keeps the chooser that was installed before, so TearDown can put it back.
    previousChooser_ = SetFileChooser(&files);
    // Nothing leaves the test: no browser, no outside program, no desktop picture.
    SetUrlOpener([](const QUrl&) { return true; });
    SetProgramStarter([](const QString&, const QStringList&) { return true; });
    SetHelpOpener([](const QUrl&) { return true; });
    SetWallpaperLookup([] { return QString(); });
}

void RoadTest::TearDown()
{
    if (form) {
        // Whatever the test left unsaved is dropped without questions.
        JobModified = false;
        // Each call hands the recorder a No answer; eight are given before the close, for the
        // questions closing may ask.
        for (int i = 0; i < 8; ++i)
            messages->Answer(mrNo);
        // Close, then Settle so close handlers and deferred deletes run while the form still
        // exists; the second Settle handles what its destruction posted.
        form->close();
        Settle();
        form.reset();
        Settle();
    }
    // Any other window still shown, such as a leftover dialog, is closed so the next test starts
    // on an empty screen.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->close();
    Settle();
    SetUrlOpener(nullptr);
    SetProgramStarter(nullptr);
    SetHelpOpener(nullptr);
    SetWallpaperLookup(nullptr);
    // messages is set only when SetUp got past the skip, and only then was the chooser swapped; a
    // skipped test restores nothing.
    if (messages)
        SetFileChooser(previousChooser_);
    messages.reset();
}

TMDIAppForm& RoadTest::StartProgram(const QStringList& arguments)
{
    // The program name is prepended so the arguments line up as they do for main.
    form = std::make_unique<TMDIAppForm>(QStringList{QStringLiteral("calidrex")} + arguments);
    form->showMaximized();
    // Without a window manager nobody maximizes: the window takes the screen's room itself.
    const QRect room = form->screen()->availableGeometry();
    // Waits up to 30 seconds for the X server to expose the window; a failure is recorded but the
    // test carries on.
    EXPECT_TRUE(WaitFor([this] { return form->isVisible() && form->windowHandle() && form->windowHandle()->isExposed(); },
                        30000))
        << "the main window was not shown";
    // With a 1600x1000 screen the frame is set to the available area when its size differs.
    if (form->frameGeometry().size() != room.size())
        form->setGeometry(room);
    // activateWindow only asks; WaitForKeyboard confirms that the X server and Qt both agree.
    form->activateWindow();
    EXPECT_TRUE(WaitForKeyboard(form.get())) << "the main window was not activated";
    return *form;
}

QAction* RoadTest::Action(const QString& objectName) const
{
    // findChild searches all descendants of the form; with no form or no match the result is null
    // and a failure is recorded.
    QAction* a = form ? form->findChild<QAction*>(objectName) : nullptr;
    EXPECT_TRUE(a) << "no action " << objectName.toStdString();
    return a;
}

void RoadTest::Trigger(const QString& objectName)
{
    if (QAction* a = Action(objectName)) {
        EXPECT_TRUE(a->isEnabled()) << objectName.toStdString() << " is disabled";
        a->trigger();
    }
    // Settles even when the action is missing, so the test goes on from a quiet program.
    Settle();
}

void RoadTest::Pump(int ms)
{
    // The do-while makes at least one pass even with 0 ms.
    QDeadlineTimer deadline(ms);
    TEventWait wait;
    do {
        wait.Next();
        // Objects passed to deleteLater are deleted on each pass; processEvents called from here
        // does not delete them by itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (!deadline.hasExpired());
}

bool RoadTest::WaitFor(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    TEventWait wait;
    // done is checked before any wait, so a condition that already holds returns true without
    // pumping. The deadline is looked at only while done is false.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        wait.Next();
    }
    return true;
}

namespace {

// The window with the X server's keyboard, 0 without an X server. A round trip:
// what the program asked of the server before is done, and the events the
// server sent before the answer are on their way to the program.
xcb_window_t XKeyboardWindow()
{
    // The native interface is null on the offscreen platform, which gives 0.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return 0;
    // The reply waits for the server's answer, which makes the round trip. An error gives a null
    // reply and window 0; xcb replies are freed with free.
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t window = reply ? reply->focus : 0;
    std::free(reply);
    return window;
}

bool HasX()
{
    // False on the offscreen platform, where there is no X connection.
    return qGuiApp && qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
}

} // namespace

bool RoadTest::Settle(int ms)
{
    QDeadlineTimer deadline(ms);
    // The dispatcher is used directly because its processEvents reports whether it handled
    // anything, which QCoreApplication::processEvents does not.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    // Two quiet passes after a round trip each: the X events come through a
    // reader thread of Qt's, a moment after the answer.
    for (int quiet = 0; quiet < 2;) {
        // The deadline is checked at the start of each pass, so a program that stays busy for ms
        // makes Settle return false.
        if (deadline.hasExpired())
            return false;
        // The answer is ignored; the call is made for the round trip.
        XKeyboardWindow();
        bool busy = dispatcher->processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Deletions can post new work, so events are processed again and a pass counts as busy
        // when either call handled something. For example busy, idle, busy, idle, idle ends after
        // five passes.
        busy = dispatcher->processEvents(QEventLoop::AllEvents) || busy;
        if (busy) {
            quiet = 0;
        } else {
            ++quiet;
            QThread::msleep(2);
        }
    }
    return true;
}

bool RoadTest::WaitForKeyboard(QWidget* w, int ms)
{
    // A null widget fails at once.
    if (!w)
        return false;
    QDeadlineTimer deadline(ms);
    // Qt's view: the window is active, the focus window is its handle, and w is either the window
    // itself or the focus widget.
    const auto has = [w] {
        QWidget* window = w->window();
        return window->isActiveWindow() && QGuiApplication::focusWindow() == window->windowHandle() &&
               (w == window || QApplication::focusWidget() == w);
    };
    TEventWait wait;
    for (;;) {
        // The server's word first, then the events it sent before it are handled:
        // a focus change still on its way cannot take the keyboard away after.
        const bool server = !HasX() || XKeyboardWindow() == w->window()->winId();
        // Settle gets the remaining time but at least 1 ms, so it still makes one pass near the
        // deadline. Without X only Qt's view counts.
        if (server && Settle(int(std::max<qint64>(deadline.remainingTime(), 1))) && has())
            return true;
        if (deadline.hasExpired())
            return false;
        // Waits for the next event or tick before asking the server again.
        wait.Next();
    }
}

bool RoadTest::Activate(QWidget* window, int ms)
{
    // A widget without its own native window handle, such as a plain child widget, fails here.
    if (!window || !window->windowHandle())
        return false;
    // requestActivate makes the request a window manager would make after a click.
    window->windowHandle()->requestActivate();
    return WaitForKeyboard(window->window(), ms);
}

QWidget* RoadTest::WaitForModal(int ms)
{
    QWidget* modal = nullptr;
    // WaitFor's result is ignored; modal keeps the last widget seen.
    WaitFor([&] {
        modal = QApplication::activeModalWidget();
        return modal && modal->isVisible() && modal->isActiveWindow();
    }, ms);
    // A modal that was seen but never became both visible and active gives null.
    if (modal && !(modal->isVisible() && modal->isActiveWindow()))
        return nullptr;
    if (modal)
        Settle();
    return modal;
}

bool RoadTest::WaitForNoModal(int ms)
{
    // With &&, Settle runs only once no modal is left.
    return WaitFor([] { return QApplication::activeModalWidget() == nullptr; }, ms) && Settle();
}

void RoadTest::OnNextModal(const std::function<void(QWidget*)>& action, int ms)
{
    // The heap timer polls every 20 ms from whatever event loop is running, including a modal's
    // own exec, so the action runs while the caller is blocked in exec. The deadline starts
    // counting at this call, not at the first tick.
    auto* timer = new QTimer;
    auto deadline = std::make_shared<QDeadlineTimer>(ms);
    QObject::connect(timer, &QTimer::timeout, [timer, action, deadline] {
        QWidget* modal = QApplication::activeModalWidget();
        // Keeps polling while no modal is open and time remains.
        if (!modal && !deadline->hasExpired())
            return;
        // Stopped before the action, so a nested event loop in the action cannot fire it a second
        // time; deleteLater frees the timer afterwards.
        timer->stop();
        timer->deleteLater();
        if (modal) {
            // The X server activates the new window in its own time; its
            // widgets take the keyboard only then. Let it lay itself out and
            // paint before it is used.
            RoadTest::WaitFor([modal] { return modal->isActiveWindow(); });
            RoadTest::Settle();
            action(modal);
        } else {
            // Records a failure once time is up instead of waiting for ever.
            ADD_FAILURE() << "no modal window opened";
        }
    });
    timer->start(20);
}

void RoadTest::Key(QWidget* w, int key, Qt::KeyboardModifiers modifiers)
{
    // sendEvent delivers to w at once, without the X server or focus, so w need not have the
    // keyboard.
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(w, &release);
    Settle();
}

void RoadTest::TypeKeys(QLineEdit* edit, const QString& text)
{
    // Focus is set and settled first, then the old text is selected and erased with Backspace.
    edit->setFocus();
    Settle();
    edit->selectAll();
    Key(edit, Qt::Key_Backspace);
    for (QChar c : text) {
        // Only key presses are sent, each with key 0 and the character as its text; the caller
        // settles afterwards.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &press);
    }
}

void RoadTest::ClickTab(QTabBar* bar, int index)
{
    // The tab's centre in bar coordinates; the global position comes from mapToGlobal.
    const QPoint at = bar->tabRect(index).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(at), bar->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &e);
    }
    Settle();
}

void RoadTest::Drag(QWidget* w, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers)
{
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, modifiers);
        QCoreApplication::sendEvent(w, &e);
        Settle();
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // The path is cut into eight moves, each settled. From (0,0) to (100,0), the QPoint division
    // rounds to 13, 25, 38, 50, 63, 75, 88 and 100, so the last move lands on to.
    const int steps = 8;
    for (int k = 1; k <= steps; ++k)
        send(QEvent::MouseMove, from + (to - from) * k / steps, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

QImage RoadTest::Screen()
{
    Settle();
    // Window 0 grabs the whole screen, after Settle so painting is finished.
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

QImage RoadTest::OnScreen(const QWidget* w)
{
    // The screen picture is in device pixels.
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    // With ratio 1.5, a widget at (10,20) of 100x40 gives the area at (15,30), 150x60.
    const QRect area(w->mapToGlobal(QPoint(0, 0)) * ratio, w->size() * ratio);
    return Screen().copy(area);
}

void ExpectScaledRunPasses(const QString& filter)
{
    QProcess run;
    // Copies this process's environment, so the child inherits DISPLAY and other variables, with
    // Qt's scale factor added.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    // Runs this same test program again, limited by the gtest filter, with both output channels
    // merged.
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    ASSERT_TRUE(run.waitForStarted());
    // Within ctest's time for a test, for the output of a run that hangs.
    const bool ended = run.waitForFinished(480 * 1000);
    const QString output = QString::fromLocal8Bit(run.readAll());
    ASSERT_TRUE(ended) << "the scaled run did not end\n" << output.toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    // The passed banner, and the absence of a skipped one, keep a child that skipped everything
    // from counting as a pass.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ]"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("[  SKIPPED ]"))) << output.toStdString();
}

QString RoadTest::SaveShot(const QImage& picture, const QString& name)
{
    const QString folder = QStringLiteral(CALIDREX_ROAD_SHOTS);
    // mkpath creates missing parent folders and succeeds when the folder exists.
    QDir().mkpath(folder);
    const int scale = qRound(QGuiApplication::primaryScreen()->devicePixelRatio() * 100);
    // Ratio 1.5 gives 150 and the file name-150.png; ratio 1 adds no suffix.
    const QString suffix = scale == 100 ? QString() : QStringLiteral("-%1").arg(scale);
    const QString path = folder + QLatin1Char('/') + name + suffix + QStringLiteral(".png");
    EXPECT_TRUE(picture.save(path)) << path.toStdString();
    return path;
}

int RoadTest::InkPixels(const QImage& picture, const QRect& area)
{
    int count = 0;
    // The area is clipped to the image, so only its part inside the picture is counted and an area
    // off the picture counts 0.
    const QRect r = area & picture.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(picture.pixel(x, y)) < 160)
                ++count;
    return count;
}

QStringList RoadTest::LayoutFaults(const QWidget* w)
{
    QStringList faults;
    std::vector<const QWidget*> shown;
    for (const QObject* o : w->children()) {
        const auto* c = qobject_cast<const QWidget*>(o);
        // Only direct children are checked; hidden ones, separate windows and those of empty size
        // are skipped. Geometry is in w's coordinates, so it can be compared with w->rect().
        if (!c || !c->isVisibleTo(w) || c->isWindow() || c->geometry().isEmpty())
            continue;
        shown.push_back(c);
        if (!w->rect().contains(c->geometry()))
            faults << c->objectName() + QStringLiteral(" lies outside ") + w->objectName();
    }
    // Each pair is compared once (i < j); rectangles that only touch do not intersect.
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                faults << shown[i]->objectName() + QStringLiteral(" overlaps ") + shown[j]->objectName();
    return faults;
}

namespace {

// Qt's compound controls lay out their own parts.
bool OwnParts(const QWidget* w)
{
    // TreeLayoutFaults does not descend into these.
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QComboBox*>(w) || qobject_cast<const QTabBar*>(w) || qobject_cast<const QMenuBar*>(w)
        || qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w);
}

// The room the text of a label or button needs. A push button's own minimum
// width is a style's taste, not its text's need: its text and icon count alone.
QSize TextNeed(const QWidget* w)
{
    const auto* button = qobject_cast<const QPushButton*>(w);
    if (!button)
        return w->minimumSizeHint();
    // The mnemonic's '&' takes no room. A 60x15 text with a 16-pixel icon needs 60+16+4 = 80 wide,
    // and with the margin 86x17.
    QSize need = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    if (!button->icon().isNull())
        need.rwidth() += button->iconSize().width() + 4;
    return need + QSize(6, 2);
}

// A text control cut by its size.
QString CutText(const QWidget* w)
{
    const auto* label = qobject_cast<const QLabel*>(w);
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    // Word-wrapped labels can rewrap, and empty texts need no room, so neither is checked.
    const bool text = (label && !label->text().isEmpty() && !label->wordWrap()) || (button && !button->text().isEmpty());
    if (!text)
        return {};
    const QSize need = TextNeed(w);
    // Both width and height must fit; otherwise the message gives both sizes.
    if (w->width() >= need.width() && w->height() >= need.height())
        return {};
    return QStringLiteral("%1 is %2x%3, its text needs %4x%5")
        .arg(w->objectName())
        .arg(w->width())
        .arg(w->height())
        .arg(need.width())
        .arg(need.height());
}

} // namespace

QStringList RoadTest::TreeLayoutFaults(const QWidget* w)
{
    // Faults among w's own children come first, then each visible child's cut text and its
    // subtree.
    QStringList faults = LayoutFaults(w);
    for (const QObject* o : w->children()) {
        const auto* c = qobject_cast<const QWidget*>(o);
        if (!c || !c->isVisibleTo(w) || c->isWindow())
            continue;
        if (const QString cut = CutText(c); !cut.isEmpty())
            faults << cut;
        // A scroll area is itself a compound control, so its content widget is searched instead of
        // the area's own parts.
        if (const auto* area = qobject_cast<const QScrollArea*>(c); area && area->widget())
            faults << TreeLayoutFaults(area->widget());
        else if (!OwnParts(c))
            faults << TreeLayoutFaults(c);
    }
    return faults;
}

namespace {

// The widest line of a text as the widget's font writes it; '&' before a
// letter marks a shortcut and takes no room.
int TextAdvance(const QWidget* w, QString text, bool mnemonic)
{
    if (mnemonic)
        text.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, w->fontMetrics().horizontalAdvance(line));
    return widest;
}

// The room a label or button leaves for its text; -1 when it shows no text.
// `lines` is the height its text needs, `height` the height it has for it.
int TextRoom(const QWidget* w, int& advance, int& lines, int& height)
{
    // By default one line of the font's height against the widget's full height.
    lines = w->fontMetrics().height();
    height = w->height();
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        // Word-wrapped or rich text is not measured by a plain advance, so it is left out.
        if (label->text().isEmpty() || label->wordWrap() || Qt::mightBeRichText(label->text()))
            return -1;
        // A QLabel treats '&' as a mnemonic only when it has a buddy; without one the '&' is shown
        // and measured.
        advance = TextAdvance(w, label->text(), label->buddy() != nullptr);
        // Two lines in a 15-pixel font need 30.
        lines *= int(label->text().count(QLatin1Char('\n'))) + 1;
        height = label->contentsRect().height() - 2 * label->margin();
        int indent = label->indent();
        // A negative indent means QLabel's default: half an 'x' when it has a frame, otherwise
        // none.
        if (indent < 0)
            indent = label->frameWidth() > 0 ? label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
        return label->contentsRect().width() - 2 * label->margin() - indent;
    }
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    if (!button || button->text().isEmpty())
        return -1;
    const auto* tool = qobject_cast<const QToolButton*>(w);
    // An icon-only tool button shows no text.
    if (tool && !tool->icon().isNull() && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return -1;
    advance = TextAdvance(w, button->text(), true);
    const QStyle* style = w->style();
    int used = 0;
    // The indicator and its spacing, or an icon plus 4, are taken from the width; a button's
    // height stays the widget's height.
    if (qobject_cast<const QCheckBox*>(w))
        used = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
    else if (qobject_cast<const QRadioButton*>(w))
        used = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
    else if (!button->icon().isNull())
        used = button->iconSize().width() + 4;
    return button->width() - used;
}

} // namespace

QStringList RoadTest::ClippedTexts(const QWidget* window)
{
    QStringList faults;
    // findChildren searches the whole tree, including Qt's compound controls, which
    // TreeLayoutFaults leaves out.
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        int advance = 0, lines = 0, height = 0;
        const int room = TextRoom(w, advance, lines, height);
        // A room of 0 or more means TextRoom found a label or button with text, so the cast used
        // for the message is not null. Since arg fills the lowest placeholder first, advance goes
        // to %3, room %4, lines %5 and height %6.
        if (room >= 0 && (advance > room || lines > height))
            faults << QStringLiteral("%1 \"%2\" needs %3 x %5 pixels, has %4 x %6")
                          .arg(w->objectName(),
                               qobject_cast<const QLabel*>(w) ? qobject_cast<const QLabel*>(w)->text()
                                                              : qobject_cast<const QAbstractButton*>(w)->text())
                          .arg(advance)
                          .arg(room)
                          .arg(lines)
                          .arg(height);
    }
    return faults;
}

QStringList RoadTest::UnreachableButtons(const QWidget* window, std::initializer_list<const QWidget*> buttons)
{
    QStringList faults;
    // A parent of type QMdiSubWindow puts the window in the workspace; the frame's parent, the
    // viewport, bounds what is shown. Otherwise the screen's available area does.
    const auto* frame = qobject_cast<const QMdiSubWindow*>(window->parentWidget());
    const QWidget* viewport = frame ? frame->parentWidget() : nullptr;
    for (const QWidget* b : buttons) {
        // A null or hidden button is reported and not checked further.
        if (!b || !b->isVisible()) {
            faults << (b ? b->objectName() : QStringLiteral("a button")) + QStringLiteral(" is hidden");
            continue;
        }
        const QPoint middle = b->mapTo(window, b->rect().center());
        bool inside = window->rect().contains(middle);
        if (viewport)
            inside = inside && viewport->rect().contains(b->mapTo(viewport, b->rect().center()));
        else
            inside = inside && b->screen()->availableGeometry().contains(b->mapToGlobal(b->rect().center()));
        // The widget on top at the button's centre. A hit on the button or on any of its children
        // counts as reachable, and being outside the room is reported ahead of being covered.
        const QWidget* hit = QApplication::widgetAt(b->mapToGlobal(b->rect().center()));
        if (!inside)
            faults << b->objectName() + QStringLiteral(" lies outside the room shown");
        else if (hit != b && !b->isAncestorOf(hit))
            faults << b->objectName() + QStringLiteral(" is covered by ") + (hit ? hit->objectName() : QStringLiteral("nothing"));
    }
    return faults;
}

namespace {

// The workspace window a widget belongs to, by its object name.
QString CoveringWindow(const QWidget* hit)
{
    // Walks up to the nearest subwindow and names its content widget; a hit outside any subwindow
    // is named by itself.
    for (const QWidget* w = hit; w; w = w->parentWidget())
        if (const auto* frame = qobject_cast<const QMdiSubWindow*>(w))
            return frame->widget() ? frame->widget()->objectName() : QStringLiteral("a frame");
    return hit ? hit->objectName() : QStringLiteral("nothing");
}

} // namespace

QStringList RoadTest::UnreachableTitleBar(const QWidget* window)
{
    const auto* frame = qobject_cast<const QMdiSubWindow*>(window->parentWidget());
    if (!frame || !frame->parentWidget())
        return {window->objectName() + QStringLiteral(" is not a workspace window")};
    if (frame->isMaximized())
        return {}; // its title bar is the main window's menu bar
    const QWidget* viewport = frame->parentWidget();
    QStyleOptionTitleBar option;
    option.initFrom(frame);
    // The title bar height comes from the frame's style.
    const int title = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, frame);
    // Halfway between the frame's top and the content's top, with the title counted as at most 8:
    // content at 30 gives (30+8)/2 = 19, never less than 1.
    const int y = std::max(1, (window->mapTo(frame, QPoint(0, 0)).y() + std::min(title, 8)) / 2);
    // Who takes a click at x of the title bar: empty when the frame does.
    const auto cover = [&](int x) -> QString {
        const QPoint at(x, y);
        // A point outside the viewport counts as covered by the workspace edge.
        if (!viewport->rect().contains(frame->mapTo(viewport, at)))
            return QStringLiteral("the edge of the workspace");
        const QWidget* hit = QApplication::widgetAt(frame->mapToGlobal(at));
        // A hit on the frame or any of its descendants means the frame takes the click.
        return hit == frame || frame->isAncestorOf(hit) ? QString() : CoveringWindow(hit);
    };
    QStringList faults;
    const QString name = window->objectName() + QStringLiteral(": the title bar's ");
    // Probes 12 and 40 pixels from the right edge: a 400-wide frame gives x 388 and 360.
    for (const auto& [part, x] : {std::pair{"close button", frame->width() - 12}, {"other buttons", frame->width() - 40}})
        if (const QString by = cover(x); !by.isEmpty())
            faults << name + QLatin1String(part) + QStringLiteral(" is covered by ") + by;
    // A stretch of the bar to take hold of, at least 40 pixels wide.
    constexpr int Grip = 40;
    int free = 0, widest = 0;
    QString by;
    // Probes every 4 pixels, stopping 70 short of the right edge, where the buttons lie. free
    // grows by 4 with each uncovered probe and drops to 0 on a covered one, so ten uncovered
    // probes in a row make 40, which is enough. by keeps the last window seen covering it.
    for (int x = 4; x < frame->width() - 70; x += 4) {
        const QString c = cover(x);
        free = c.isEmpty() ? free + 4 : 0;
        widest = std::max(widest, free);
        if (!c.isEmpty())
            by = c;
    }
    if (widest < Grip)
        faults << name + QStringLiteral("free part is %1 pixels wide, covered by ").arg(widest) + by;
    return faults;
}
