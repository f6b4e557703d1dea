// After a fatal signal the crash helper process shows the exception box: a
// program that reads near address 0 is run, its helper answers the box as the
// program's mode says, and the program ends with the chosen exit code.
#include "WindowManagerReady.h"
#include "crash/gui/KrlProgressAlert.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

QStringList Lines(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

namespace {

// An X server of the test's own; its display name is empty when Xvfb is missing.
struct TTestXServer {
    QProcess process;
    QString display;
    TTestXServer()
    {
        process.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                               QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                               QStringLiteral("tcp")});
        if (!process.waitForStarted(5000))
            return;
        QElapsedTimer waited;
        waited.start();
        while (!process.canReadLine() && waited.elapsed() < 10000)
            process.waitForReadyRead(200);
        const QString number = QString::fromUtf8(process.readLine()).trimmed();
        if (!number.isEmpty())
            display = QLatin1Char(':') + number;
    }
    // The target on this display (xcb), or on none when it is empty.
    void Use(QProcess& target) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The X keyboard library reads its keymap names with strndup past their
        // end within its buffer, which strict string checks report.
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS"))
                                                       .replace(QStringLiteral("strict_string_checks=1"),
                                                                QStringLiteral("strict_string_checks=0")));
        // No session bus: without an address Qt's D-Bus library forks to
        // start one, and under the address sanitizer the forked child can
        // hang on the allocator's lock while the target waits for it.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
        target.setProcessEnvironment(env);
    }
    ~TTestXServer()
    {
        process.terminate();
        process.waitForFinished(5000);
    }
};

} // namespace

TEST(KrlCrashHelperBox, TheHelperShowsTheBoxAfterAFatalSignal)
{
    TTestXServer x;
    if (x.display.isEmpty())
        GTEST_SKIP() << "Xvfb is missing or did not start (Debian package xvfb)";
    struct Case {
        const char* mode;
        int exitCode;
        const char* action; // TEndAction: 1 restart, 2 close
        bool second;         // a new instance was started
    } cases[] = {{"close", 1, "action 2 gui 1", false},
                 {"restart", 2, "action 1 gui 1", true}};
    QTemporaryDir dir;
    const QString gallery = QStringLiteral(CALIDREX_GALLERY_DIR);
    QDir().mkpath(gallery);
    for (const Case& c : cases) {
        const QString out = dir.filePath(QLatin1String(c.mode) + QStringLiteral(".txt"));
        const QString picture = gallery + QStringLiteral("/crash-helper-box-") + QLatin1String(c.mode) + QStringLiteral(".png");
        QFile::remove(picture);
        QProcess target;
        x.Use(target);
        target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        target.setWorkingDirectory(dir.path());
        target.start(QStringLiteral(KRL_CRASH_GUI_TARGET), {QLatin1String(c.mode), out, picture});
        ASSERT_TRUE(target.waitForFinished(180000)) << c.mode;
        EXPECT_EQ(target.exitStatus(), QProcess::NormalExit) << c.mode;
        EXPECT_EQ(target.exitCode(), c.exitCode) << c.mode;
        if (c.second) {
            QElapsedTimer waited;
            waited.start();
            while (!Lines(out).contains(QStringLiteral("second")) && waited.elapsed() < 60000)
                QThread::msleep(50);
        }
        const QStringList lines = Lines(out);
        ASSERT_GE(lines.size(), 2) << c.mode;
        // A fatal signal cannot continue: the continue button is disabled while
        // restart and close show.
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("box "))) << c.mode;
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" FSend+ FDetails+ FContinue- FRestart+ FClose+"))) << qPrintable(lines[0]);
        EXPECT_EQ(lines[1], QLatin1String(c.action)) << c.mode;
        EXPECT_EQ(lines.contains(QStringLiteral("second")), c.second) << c.mode;
        const QImage shot(picture);
        EXPECT_GT(shot.width(), 300) << c.mode;
        EXPECT_GT(shot.height(), 60) << c.mode;
    }
}

TEST(KrlCrashHelperBox, TheBoxOfAFreezeClosesWhenTheProgramAnswersAgain)
{
    TTestXServer x;
    if (x.display.isEmpty())
        GTEST_SKIP() << "Xvfb is missing or did not start (Debian package xvfb)";
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("freeze.txt"));
    const QString picture = dir.filePath(QStringLiteral("freeze.png"));
    QProcess target;
    x.Use(target);
    target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    target.setWorkingDirectory(dir.path());
    target.start(QStringLiteral(KRL_CRASH_GUI_TARGET), {QStringLiteral("freeze"), out, picture});
    ASSERT_TRUE(target.waitForFinished(180000));
    EXPECT_EQ(target.exitStatus(), QProcess::NormalExit);
    // Nobody pressed a button: the box went by itself, and the program went on.
    EXPECT_EQ(target.exitCode(), 0);
    const QStringList lines = Lines(out);
    ASSERT_EQ(lines.size(), 3) << qPrintable(lines.join(QLatin1Char('|')));
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("box "))) << qPrintable(lines[0]);
    EXPECT_EQ(lines[1], QStringLiteral("action 0 gui 1"));
    EXPECT_EQ(lines[2], QStringLiteral("alive"));
    EXPECT_FALSE(QImage(picture).isNull());
}


// The report made in the helper after a real crash shows the crashed program's
// window, not the helper's own (it has none), in the screenshot of the
// program's windows; what another program's window covers of it stays white.
// On a screen scaled to 150 % the window is larger on the screen, and the
// picture shows all of it, as the screen does.
TEST(KrlCrashHelperBox, TheScreenShotOfAFatalSignalShowsTheProgramsWindow)
{
    TTestXServer x;
    if (x.display.isEmpty())
        GTEST_SKIP() << "Xvfb is missing or did not start (Debian package xvfb)";
    // The coloured window stands at (120, 140), 320 x 200; the cover at
    // (280, 140), 300 x 100, hides its upper right part.
    struct Case {
        const char* mode;
        const char* scale; // Qt's scale factor; none: the screen's
        QStringList lines;
        QSize size;
        int coloured, white;
        QPoint colouredAt, whiteAt;
    } cases[] = {
        {"window", nullptr, {QStringLiteral("shot")}, {320, 200}, 320 * 200, 0, {300, 50}, {-1, -1}},
        {"covered", nullptr, {QStringLiteral("cover"), QStringLiteral("shot")}, {320, 200}, 320 * 200 - 160 * 100,
         160 * 100, {300, 150}, {300, 50}},
        // The pointer (the screen's middle) lies in this window: its cursor is in the picture.
        {"window", "1.5", {QStringLiteral("shot")}, {480, 300}, -1, -1, {470, 290}, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.scale ? std::string(" at ") + c.scale : std::string()));
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("window.txt"));
        const QString picture = dir.filePath(QStringLiteral("window.bmp"));
        QProcess target;
        x.Use(target);
        if (c.scale) {
            QProcessEnvironment env = target.processEnvironment();
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), QLatin1String(c.scale));
            target.setProcessEnvironment(env);
        }
        target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        target.setWorkingDirectory(dir.path());
        target.start(QStringLiteral(KRL_CRASH_GUI_TARGET), {QLatin1String(c.mode), out, picture});
        ASSERT_TRUE(target.waitForFinished(180000)) << c.mode;
        EXPECT_EQ(target.exitStatus(), QProcess::NormalExit) << c.mode;
        EXPECT_EQ(target.exitCode(), 1) << c.mode;
        EXPECT_EQ(Lines(out), c.lines) << c.mode;
        // The program's window alone (no window manager frames it), at its size.
        const QImage shot = QImage(picture).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shot.size(), c.size) << c.mode;
        int coloured = 0, white = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                coloured += (shot.pixel(x, y) & 0xFFFFFF) == 0x1E90A0;
                white += (shot.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
            }
        if (c.coloured >= 0) {
            EXPECT_EQ(coloured, c.coloured) << c.mode;
            EXPECT_EQ(white, c.white) << c.mode;
        } else {
            // Its corners: all of the window is in the picture.
            for (const QPoint at : {QPoint(5, 5), QPoint(c.size.width() - 5, 5), QPoint(5, c.size.height() - 5)})
                EXPECT_EQ(shot.pixel(at) & 0xFFFFFF, 0x1E90A0u) << at.x() << "," << at.y();
        }
        EXPECT_EQ(shot.pixel(c.colouredAt) & 0xFFFFFF, 0x1E90A0u) << c.mode;
        if (c.whiteAt.x() >= 0) {
            EXPECT_EQ(shot.pixel(c.whiteAt) & 0xFFFFFF, 0xFFFFFFu) << c.mode;
        }
    }
}

namespace {

// Whether the root window of the display names a window manager.
bool WindowManagerRuns(const QString& display)
{
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    bool runs = false;
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        if (xcb_intern_atom_reply_t* atom =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr)) {
            if (xcb_get_property_reply_t* value = xcb_get_property_reply(
                    c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr)) {
                runs = xcb_get_property_value_length(value) >= 4;
                std::free(value);
            }
            std::free(atom);
        }
    }
    xcb_disconnect(c);
    return runs;
}

// openbox on the test's X server while it lives; Running() false without it.
struct TTestWindowManager {
    QProcess process;
    explicit TTestWindowManager(const TTestXServer& x)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            return;
        x.Use(process);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("openbox"), {});
        if (!process.waitForStarted(5000))
            return;
        QElapsedTimer waited;
        waited.start();
        while (process.state() != QProcess::NotRunning && !WindowManagerRuns(x.display) && waited.elapsed() < 60000)
            QThread::msleep(50);
        // Named, it may still pass over a window mapped while it starts up.
        framing = WindowManagerRuns(x.display) && WindowManagerFramesWindows(x.display.toLocal8Bit().constData());
    }
    bool Running(const TTestXServer& x) const
    {
        return framing && process.state() != QProcess::NotRunning && WindowManagerRuns(x.display);
    }
    bool framing = false;
    ~TTestWindowManager()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished();
        }
    }
};

} // namespace

// The alert of a send above its parent under openbox: read from the X server,
// it asks for a dialog above its parent that can be moved but not minimised or
// maximised, openbox allows neither (and so draws no such button), its frame
// holds the whole title, and asked to minimise all the same it stays up while
// the parent stays disabled.
TEST(KrlXDisplay, ProgressAlertComesBackWhenMinimisedUnderAWindowManager)
{
    TTestXServer x;
    if (x.display.isEmpty())
        GTEST_SKIP() << "Xvfb is missing or did not start (Debian package xvfb)";
    TTestWindowManager wm(x);
    if (!wm.Running(x))
        GTEST_SKIP() << "openbox is missing or did not start (Debian package openbox)";
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("alert.txt"));
    const QString gallery = QStringLiteral(CALIDREX_GALLERY_DIR);
    QDir().mkpath(gallery);
    QProcess target;
    x.Use(target);
    target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    target.start(QStringLiteral(KRL_CRASH_GUI_TARGET),
                 {QStringLiteral("alertmin"), out, gallery + QStringLiteral("/progress-alert-minimised-openbox.png")});
    ASSERT_TRUE(target.waitForFinished(180000));
    EXPECT_EQ(target.exitCode(), 0);
    const QStringList lines = Lines(out);
    ASSERT_EQ(lines.size(), 4) << qPrintable(lines.join(QLatin1Char('|')));
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("framed 1 "))) << qPrintable(lines[0]);
    const QStringList wmLine = lines[1].split(QLatin1Char(' '));
    ASSERT_EQ(wmLine.size(), 14) << qPrintable(lines[1]);
    EXPECT_EQ(wmLine[3], QStringLiteral("1")) << "the dialog type is listed";
    // Motif hints: the functions are given (flag 1) and hold moving (4) but
    // neither minimising (8), maximising (16) nor closing (32).
    const unsigned motifFlags = wmLine[5].toUInt(), functions = wmLine[6].toUInt();
    EXPECT_TRUE(motifFlags & 1u) << qPrintable(lines[1]);
    EXPECT_EQ(functions & (4u | 8u | 16u | 32u), 4u) << qPrintable(lines[1]);
    EXPECT_EQ(wmLine[8], QStringLiteral("1")) << "transient for the parent";
    EXPECT_EQ(wmLine[11], QStringLiteral("0")) << "openbox allows minimising";
    EXPECT_EQ(wmLine[13], QStringLiteral("0")) << "openbox allows maximising";
    EXPECT_EQ(lines[2], QStringLiteral("back 1 parentenabled 0"));
    EXPECT_EQ(lines[3], QStringLiteral("closed parentenabled 1"));
}

// Progress alerts shown without the focus stack at the bottom right of the
// work area, each one outer height (its frame included) above the one before,
// and a long text uses the width of the line before it wraps.
TEST(KrlXDisplay, InactiveProgressAlertsStackByTheirFramesUnderAWindowManager)
{
    TTestXServer x;
    if (x.display.isEmpty())
        GTEST_SKIP() << "Xvfb is missing or did not start (Debian package xvfb)";
    TTestWindowManager wm(x);
    if (!wm.Running(x))
        GTEST_SKIP() << "openbox is missing or did not start (Debian package openbox)";
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("alerts.txt"));
    const QString gallery = QStringLiteral(CALIDREX_GALLERY_DIR);
    QDir().mkpath(gallery);
    QProcess target;
    x.Use(target);
    target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    target.start(QStringLiteral(KRL_CRASH_GUI_TARGET),
                 {QStringLiteral("alerts"), out, gallery + QStringLiteral("/progress-alerts-openbox.png")});
    ASSERT_TRUE(target.waitForFinished(180000));
    EXPECT_EQ(target.exitCode(), 0);
    std::map<int, QList<int>> alerts; // by slot: frame x, y, width, height, text width, height
    QList<int> work;
    for (const QString& line : Lines(out)) {
        QList<int> numbers;
        for (const QString& word : line.split(QLatin1Char(' ')).mid(1))
            numbers << word.toInt();
        if (line.startsWith(QStringLiteral("alert ")) && numbers.size() == 7)
            alerts[numbers[0]] = numbers.mid(1);
        else if (line.startsWith(QStringLiteral("work ")))
            work = numbers;
    }
    ASSERT_EQ(alerts.size(), 3u) << qPrintable(Lines(out).join(QLatin1Char('|')));
    ASSERT_EQ(work.size(), 4);
    const int right = work[0] + work[2], bottom = work[1] + work[3];
    int top = bottom - 2;
    for (const auto& [slot, a] : alerts) {
        SCOPED_TRACE(slot);
        const QRect frame(a[0], a[1], a[2], a[3]);
        EXPECT_EQ(frame.x() + frame.width(), right - 2);
        EXPECT_EQ(frame.y() + frame.height(), bottom - 2 - slot * frame.height());
        // Nothing of it hidden by the one below, nothing below the screen.
        EXPECT_LE(frame.y() + frame.height(), top);
        top = frame.y();
    }
    // The first one's long text wraps in up to 420 pixels, into two lines here.
    const QList<int>& first = alerts.begin()->second;
    EXPECT_GT(first[4], 350);
    EXPECT_LE(first[4], 420);
}

namespace {

// The crash GUI target holding three progress alerts until it is released: on
// the test's X server (xcb), or offscreen on a screen of its own.
struct TAlertHolder {
    QProcess process;
    QString out;
    TAlertHolder(const QString& folder, const TTestXServer* x) : out(folder + QStringLiteral("/held.txt"))
    {
        if (x) {
            x->Use(process);
        } else {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            process.setProcessEnvironment(env);
        }
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(KRL_CRASH_GUI_TARGET), {QStringLiteral("holdalerts"), out, QStringLiteral("-")});
    }
    // The places its alerts took, once it has said so in a whole line; empty
    // when it ended or did not say so within two minutes.
    QList<int> Held()
    {
        QElapsedTimer waited;
        waited.start();
        do {
            QFile f(out);
            QByteArray text;
            if (f.open(QIODevice::ReadOnly))
                text = f.readAll();
            text.truncate(text.lastIndexOf('\n') + 1); // a line still being written is not read
            for (const QByteArray& line : text.split('\n'))
                if (line.startsWith("held ")) {
                    QList<int> taken;
                    for (const QByteArray& word : line.mid(5).split(' '))
                        taken << word.toInt();
                    return taken;
                }
        } while (process.state() != QProcess::NotRunning && !process.waitForFinished(50) &&
                 waited.elapsed() < 120000);
        return {};
    }
    ~TAlertHolder()
    {
        QFile release(out + QStringLiteral(".release"));
        release.open(QIODevice::WriteOnly);
        release.close();
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
        }
    }
};

} // namespace

// Alerts take the places of the screen they show on: another program's alerts
// on another screen (offscreen, each program has one of its own) leave this
// program's places free, so that its alerts sit where they would alone.
TEST(KrlAlertPlaces, AlertsOfAProgramOnAnotherScreenLeaveThePlacesFree)
{
    QTemporaryDir dir;
    TAlertHolder other(dir.path(), nullptr);
    ASSERT_EQ(other.Held(), (QList<int>{0, 1, 2}));
    krl::TProgressAlert alert(QStringLiteral("Sending bug report..."));
    alert.Show(nullptr, false);
    EXPECT_EQ(alert.Slot(), 0);
}

// Programs on one X display stack their alerts above each other's; a program
// on another display stacks its own from the bottom.
TEST(KrlXDisplay, ProgramsOnOneDisplayShareTheAlertPlacesAndAnotherDisplayHasItsOwn)
{
    TTestXServer x, otherX;
    if (x.display.isEmpty() || otherX.display.isEmpty())
        GTEST_SKIP() << "Xvfb is missing or did not start (Debian package xvfb)";
    QTemporaryDir dir;
    for (const char* sub : {"first", "second", "elsewhere"})
        ASSERT_TRUE(QDir(dir.path()).mkdir(QLatin1String(sub)));
    TAlertHolder first(dir.filePath(QStringLiteral("first")), &x);
    ASSERT_EQ(first.Held(), (QList<int>{0, 1, 2}));
    TAlertHolder second(dir.filePath(QStringLiteral("second")), &x);
    EXPECT_EQ(second.Held(), (QList<int>{3, 4, 5}));
    TAlertHolder elsewhere(dir.filePath(QStringLiteral("elsewhere")), &otherX);
    EXPECT_EQ(elsewhere.Held(), (QList<int>{0, 1, 2}));
}

// The report's screenshots show the mouse cursor where the pointer is: the
// whole screen, and the crashed program's windows as the helper takes them;
// also on a screen scaled to 150 %, where the X server's pixels are 1.5 of
// the program's.
TEST(KrlXDisplay, ScreenshotsShowTheMouseCursor)
{
    TTestXServer x;
    if (x.display.isEmpty())
        GTEST_SKIP() << "Xvfb is missing or did not start (Debian package xvfb)";
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("cursor.txt"));
        const QString picture = dir.filePath(QStringLiteral("cursor.bmp"));
        QProcess target;
        x.Use(target);
        if (scale != 1.0) {
            QProcessEnvironment env = target.processEnvironment();
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
            target.setProcessEnvironment(env);
        }
        target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        target.start(QStringLiteral(KRL_CRASH_GUI_TARGET), {QStringLiteral("cursor"), out, picture});
        ASSERT_TRUE(target.waitForFinished(180000));
        EXPECT_EQ(Lines(out), (QStringList{QStringLiteral("screen"), QStringLiteral("shot")}));
        // Pixels of the cursor's size round the pointer at (200, 200) of the
        // program that are not the coloured window's.
        const auto cursorPixels = [](const QImage& shot, const QPoint& pointer) {
            int other = 0;
            for (int y = pointer.y() - 8; y < pointer.y() + 24; ++y)
                for (int x = pointer.x() - 8; x < pointer.x() + 24; ++x)
                    other += shot.valid(x, y) && (shot.pixel(x, y) & 0xFFFFFF) != 0x1E90A0;
            return other;
        };
        struct Case {
            const char* what;
            QString file;
            QPoint pointer; // in the picture, in the program's pixels
            QPoint away;    // a place of the window far from it
        } cases[] = {{"whole screen", picture + QStringLiteral(".screen.png"), {200, 200}, {400, 300}},
                     {"the program's windows", picture, {80, 60}, {280, 160}}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const QImage shot = QImage(c.file).convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(shot.isNull());
            EXPECT_GT(cursorPixels(shot, (QPointF(c.pointer) * scale).toPoint()), 20);
            EXPECT_EQ(cursorPixels(shot, (QPointF(c.away) * scale).toPoint()), 0);
        }
    }
}

// The program's own screenshot of its windows takes them as the window
// manager stacks them: of a blue window raised over a red one the overlap is
// blue, and where another program's window covers the red one the picture is
// white; an InputOnly window of another program over red draws nothing and
// hides nothing.
TEST(KrlXDisplay, TheProgramsScreenshotFollowsTheStackingOrder)
{
    TTestXServer x;
    if (x.display.isEmpty())
        GTEST_SKIP() << "Xvfb is missing or did not start (Debian package xvfb)";
    TTestWindowManager wm(x);
    if (!wm.Running(x))
        GTEST_SKIP() << "openbox is missing or did not start (Debian package openbox)";
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("stacked.txt"));
    const QString gallery = QStringLiteral(CALIDREX_GALLERY_DIR);
    QDir().mkpath(gallery);
    const QString picture = gallery + QStringLiteral("/stacked-windows.png");
    QFile::remove(picture);
    QProcess target;
    x.Use(target);
    target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    target.start(QStringLiteral(KRL_CRASH_GUI_TARGET), {QStringLiteral("stacked"), out, picture});
    ASSERT_TRUE(target.waitForFinished(180000));
    const QStringList lines = Lines(out);
    ASSERT_EQ(target.exitCode(), 0) << qPrintable(lines.join(QLatin1Char('|')));
    ASSERT_TRUE(lines.contains(QStringLiteral("shot"))) << qPrintable(lines.join(QLatin1Char('|')));
    QList<int> box;
    for (const QString& line : lines)
        if (line.startsWith(QStringLiteral("box ")))
            for (const QString& word : line.split(QLatin1Char(' ')).mid(1))
                box << word.toInt();
    ASSERT_EQ(box.size(), 4);
    const QImage shot = QImage(picture).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(box[2], box[3]));
    // Places on the screen (client areas: red 100,300 and blue 250,380, both
    // 300 x 200; the other program's black one 110,420, 100 x 50; the
    // InputOnly one 170,305, 60 x 50).
    const struct {
        const char* what;
        QPoint place;
        QRgb colour;
    } places[] = {{"red alone", {150, 340}, 0xFF0000},
                  {"blue over red", {320, 450}, 0x0000FF},
                  {"blue alone", {500, 550}, 0x0000FF},
                  {"the other program's window over red", {160, 450}, 0xFFFFFF},
                  {"another program's InputOnly window over red", {200, 330}, 0xFF0000}};
    for (const auto& p : places) {
        SCOPED_TRACE(p.what);
        const QPoint at = p.place - QPoint(box[0], box[1]);
        ASSERT_TRUE(shot.valid(at));
        EXPECT_EQ(shot.pixel(at) & 0xFFFFFF, p.colour);
    }
    // Then the red one raised over both.
    const QImage second =
        QImage(picture + QStringLiteral(".red-raised.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(second.isNull());
    const QPoint origin(box[0], box[1]);
    EXPECT_EQ(second.pixel(QPoint(320, 450) - origin) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(second.pixel(QPoint(160, 450) - origin) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(second.pixel(QPoint(500, 550) - origin) & 0xFFFFFF, 0x0000FFu);
}

// A platform that shows nothing (offscreen, minimal) is no display: the helper
// reports the crash on the console, as without a display, and the program
// ends instead of waiting for a box nobody sees.
TEST(KrlCrashHelperConsole, WithoutAVisibleDisplayTheCrashIsReportedWithoutBox)
{
    struct Case {
        const char* platform; // QT_QPA_PLATFORM, empty: not set
        const char* display;  // DISPLAY, empty: not set
    } cases[] = {{"offscreen", ":99"}, {"minimal;xcb", ""}}; // Qt takes the first of a list that loads
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + c.display);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.txt"));
        QProcess target;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QLatin1String(name));
        if (*c.platform)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QLatin1String(c.platform));
        if (*c.display)
            env.insert(QStringLiteral("DISPLAY"), QLatin1String(c.display));
        target.setProcessEnvironment(env);
        target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        target.setWorkingDirectory(dir.path());
        target.start(QStringLiteral(KRL_CRASH_GUI_TARGET), {QStringLiteral("close"), out, dir.filePath(QStringLiteral("box.png"))});
        // The whole report goes to the console first: a minute and more under
        // the sanitizers on a busy machine; a box nobody sees would wait for ever.
        const bool ended = target.waitForFinished(300000);
        if (!ended)
            target.kill();
        ASSERT_TRUE(ended) << "the box waited where nobody sees it";
        EXPECT_EQ(target.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(target.exitCode(), 1);
        EXPECT_EQ(Lines(out), QStringList{QStringLiteral("action 0 gui 0")});
    }
}

// A thread's exception while the GUI thread waits for that thread (in join):
// the GUI thread cannot show the box, so the helper shows it while the thread
// waits; continue lets the thread end (with -1) and the program goes on.
TEST(KrlCrashHelperBox, AThreadsExceptionWhileTheGuiThreadWaitsForItShowsItsBox)
{
    TTestXServer x;
    if (x.display.isEmpty())
        GTEST_SKIP() << "Xvfb is missing or did not start (Debian package xvfb)";
    struct Case {
        const char* mode;
        QStringList after; // the program's lines after the box's
    } cases[] = {{"joinworker", {QStringLiteral("joined")}},
                 {"joinpthread", {QStringLiteral("joined"), QStringLiteral("result -1")}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.txt"));
        QProcess target;
        x.Use(target);
        target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        target.setWorkingDirectory(dir.path());
        target.start(QStringLiteral(KRL_CRASH_GUI_TARGET), {QLatin1String(c.mode), out, dir.filePath(QStringLiteral("box.png"))});
        const bool ended = target.waitForFinished(180000);
        if (!ended)
            target.kill();
        ASSERT_TRUE(ended) << "no box, the program hangs: " << qPrintable(Lines(out).join(QLatin1Char('|')));
        EXPECT_EQ(target.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(target.exitCode(), 0);
        const QStringList lines = Lines(out);
        ASSERT_EQ(lines.size(), 2 + c.after.size()) << qPrintable(lines.join(QLatin1Char('|')));
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("box "))) << qPrintable(lines[0]);
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" FContinue+ FRestart+ FClose+"))) << qPrintable(lines[0]);
        EXPECT_EQ(lines[1], QStringLiteral("action 0 gui 1"));
        EXPECT_EQ(lines.mid(2), c.after);
    }
}

// A report of the running program asked for on the GUI thread (a debugger's
// default thread) with a size below 1: the GUI thread's part of it (the
// display mode) is in it and it lands on the clipboard.
TEST(KrlCrashHelperBox, AProcessReportAskedForOnTheGuiThreadGoesToTheClipboard)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    const QString clip = dir.filePath(QStringLiteral("clipboard.txt"));
    QProcess target;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    target.setProcessEnvironment(env);
    target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    target.setWorkingDirectory(dir.path());
    target.start(QStringLiteral(KRL_CRASH_GUI_TARGET), {QStringLiteral("traceclipboard"), out, clip});
    const bool ended = target.waitForFinished(180000);
    if (!ended)
        target.kill();
    ASSERT_TRUE(ended);
    EXPECT_EQ(target.exitCode(), 0);
    EXPECT_EQ(Lines(out), QStringList{QStringLiteral("traced 0")});
    QFile file(clip);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString report = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(report.startsWith(QStringLiteral("date/time"))) << qPrintable(report.left(200));
    const qsizetype mode = report.indexOf(QStringLiteral("\ndisplay mode"));
    ASSERT_GE(mode, 0) << "no display mode";
    const QString line = report.mid(mode + 1, report.indexOf(QLatin1Char('\n'), mode + 1) - mode - 1);
    EXPECT_TRUE(line.contains(QStringLiteral(" bit"))) << qPrintable(line);
}
