// After a crash (or a freeze) of a program in a child process, its crash
// helper shows the exception box. The user answers it with the keyboard only:
// Tab to a button, Return, and the box does what that button says. Keys go
// through the X server (xdotool) as a user's do.
#include "RoadSupport.h"
#include "XWindows.h"
#include "platform/RegistryIni.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <signal.h>
#include <xcb/xcb.h>

namespace {

// Tab presses from the button focused at the start (send) to `button`: the
// enabled buttons of the box line in their order, which is the tab order.
int TabsTo(const QString& boxLine, const QString& button)
{
    int tabs = 0;
    for (const QString& word : boxLine.split(QLatin1Char(' ')))
        if (word.startsWith(QLatin1Char('F')) && word.endsWith(QLatin1Char('+'))) {
            if (word.chopped(1) == button)
                return tabs;
            ++tabs;
        }
    return -1;
}

class CrashBoxRoad : public RoadTest {};

// Whether the window is in the normal state (ICCCM WM_STATE), not minimised nor withdrawn.
bool InNormalState(const QString& window)
{
    bool normal = false;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(c)) {
        if (xcb_intern_atom_reply_t* atom =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, 8, "WM_STATE"), nullptr)) {
            if (xcb_get_property_reply_t* value = xcb_get_property_reply(
                    c, xcb_get_property(c, 0, window.toUInt(), atom->atom, atom->atom, 0, 2), nullptr)) {
                normal = xcb_get_property_value_length(value) >= 4 &&
                         *static_cast<const std::uint32_t*>(xcb_get_property_value(value)) == 1;
                std::free(value);
            }
            std::free(atom);
        }
    }
    xcb_disconnect(c);
    return normal;
}

// Until a shown window of that name is noted; its X window id, empty when none came.
QString ShownWindow(const QString& out, const QString& name, int count = 1)
{
    const QString start = QStringLiteral("shown ") + name + QLatin1Char(' ');
    const QStringList lines = WaitForLines(out, start, count);
    return lines.size() < count ? QString() : lines[count - 1].mid(start.size());
}

// Whether the window manager stacks `window` above `below`.
bool StackedAbove(const QString& window, const QString& below)
{
    const QStringList stack = RootWindowList("_NET_CLIENT_LIST_STACKING"); // bottom first
    return stack.contains(window) && stack.contains(below) && stack.indexOf(window) > stack.indexOf(below);
}

// Until the window has the keyboard; false after a minute.
bool WaitForFocus(const QString& window)
{
    QElapsedTimer waited;
    waited.start();
    while (FocusedWindow() != window && waited.elapsed() < 60000)
        QThread::msleep(100);
    return FocusedWindow() == window;
}

} // namespace

TEST_F(CrashBoxRoad, TabAndReturnPressTheButtonThatHasTheFocus)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is missing";
    struct Press {
        int box;        // the box it goes to: 0 the first, 1 the one reopened with the details
        const char* button;
    };
    struct Case {
        const char* name;
        const char* mode;
        std::vector<Press> presses;
        int exitCode;
        const char* action; // how the program went on: 0 continue, 2 close
        bool mailed;
        int boxes;
    };
    const Case cases[] = {
        {"close", "keys", {{0, "FClose"}}, 1, "action 2 gui 1", false, 1},
        {"send then close", "keys", {{0, "FSend"}, {0, "FClose"}}, 1, "action 2 gui 1", true, 1},
        {"details then close", "keys", {{0, "FDetails"}, {1, "FClose"}}, 1, "action 2 gui 1", false, 2},
        {"continue after a freeze", "keys-freeze", {{0, "FContinue"}}, 0, "action 0 gui 1", false, 1},
        // The program's open menu held the pointer and the keyboard when it crashed.
        {"close after a crash under an open menu", "keys-menu", {{0, "FClose"}}, 1, "action 2 gui 1", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.txt"));
        // The mail program's helper of this desktop: notes its arguments and succeeds.
        const QString helper = dir.filePath(QStringLiteral("xdg-email"));
        {
            QFile script(helper);
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(("#!/bin/sh\nprintf '%s\\n' \"$@\" > " + dir.filePath(QStringLiteral("mailed")) + "\n").toUtf8());
        }
        QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PATH"), dir.path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        QProcess target;
        target.setProcessEnvironment(environment);
        target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        target.setWorkingDirectory(dir.path());
        target.start(QStringLiteral(KRL_CRASH_GUI_TARGET),
                     {QLatin1String(c.mode), out, dir.filePath(QStringLiteral("box.png"))});
        ASSERT_TRUE(target.waitForStarted());
        for (const Press& press : c.presses) {
            const QStringList boxes = WaitForLines(out, QStringLiteral("box "), press.box + 1);
            const QStringList windows = WaitForLines(out, QStringLiteral("window "), press.box + 1);
            ASSERT_GT(boxes.size(), press.box);
            ASSERT_GT(windows.size(), press.box);
            const int tabs = TabsTo(boxes[press.box], QLatin1String(press.button));
            ASSERT_GE(tabs, 0) << qPrintable(boxes[press.box]);
            // The box takes the keyboard itself.
            const QString window = windows[press.box].mid(7);
            QElapsedTimer waited;
            waited.start();
            while (FocusedWindow() != window && waited.elapsed() < 60000)
                QThread::msleep(100);
            ASSERT_EQ(FocusedWindow(), window);
            QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150")};
            for (int i = 0; i < tabs; ++i)
                keys << QStringLiteral("Tab");
            if (tabs > 0) {
                ASSERT_TRUE(Xdotool(keys));
            }
            // The focus fades from button to button: the picture once it has arrived.
            QThread::msleep(1500);
            SaveShot(Screen(), QStringLiteral("crash-box-keys-") + QLatin1String(c.mode) + QLatin1Char('-') +
                                   QLatin1String(press.button));
            ASSERT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
            if (QLatin1String(press.button) == QLatin1String("FSend")) {
                // The report went to the mail program; the box stays for the next choice.
                QElapsedTimer waited;
                waited.start();
                while (!QFile::exists(dir.filePath(QStringLiteral("mailed"))) && waited.elapsed() < 60000)
                    QThread::msleep(50);
            }
        }
        const bool ended = target.waitForFinished(180000);
        if (!ended) {
            target.kill();
            target.waitForFinished();
        }
        ASSERT_TRUE(ended);
        EXPECT_EQ(target.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(target.exitCode(), c.exitCode);
        const QStringList lines = OutLines(out);
        EXPECT_TRUE(lines.contains(QLatin1String(c.action))) << qPrintable(lines.join(QLatin1Char('|')));
        EXPECT_EQ(WaitForLines(out, QStringLiteral("box "), 0).size(), c.boxes);
        EXPECT_EQ(QFile::exists(dir.filePath(QStringLiteral("mailed"))), c.mailed);
    }
}

// A real crash: the library's own box shows, and the program and its crash
// helper are then killed (SIGKILL) while it is open. The report was saved
// before the box asked: it is in the bug-report file, whole.
TEST_F(CrashBoxRoad, ReportOfACrashKilledWhileTheBoxIsOpenIsSaved)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    const QString bug = dir.filePath(QStringLiteral("bugreport.txt"));
    QProcess target;
    target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    target.setWorkingDirectory(dir.path());
    target.start(QStringLiteral(KRL_CRASH_GUI_TARGET), {QStringLiteral("keys-kill"), out, bug});
    ASSERT_TRUE(target.waitForStarted());
    const QStringList boxes = WaitForLines(out, QStringLiteral("box "), 1);
    const QStringList helpers = WaitForLines(out, QStringLiteral("helper "), 1);
    if (!boxes.isEmpty())
        SaveShot(Screen(), QStringLiteral("crash-box-killed"));
    for (const QString& helper : helpers)
        ::kill(pid_t(helper.mid(7).toInt()), SIGKILL);
    target.kill();
    target.waitForFinished();
    ASSERT_EQ(boxes.size(), 1);
    ASSERT_EQ(helpers.size(), 1);
    QFile file(bug);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no bug-report file";
    const QByteArray report = file.readAll();
    EXPECT_TRUE(report.startsWith("date/time")) << report.left(200).toStdString();
    EXPECT_TRUE(report.endsWith("\r\n\r\n"));
    EXPECT_TRUE(report.contains("EAccessViolation")) << report.left(2000).toStdString();
    // Complete: the stacks' hashes are there and the crashed thread's stack.
    EXPECT_TRUE(QString::fromUtf8(report).contains(QRegularExpression(
        QStringLiteral("\r\ncallstack crc +: \\$[0-9a-f]{8}, \\$[0-9a-f]{8}, \\$[0-9a-f]{8}\r\n"))))
        << report.left(2000).toStdString();
    EXPECT_TRUE(report.contains("ReadNear"));
}

// The box stays on top of the other windows; the windows it opens show above
// it, with a window manager that keeps it on top: the send assistant and,
// when the mail program fails, the message that says so. What the user typed
// into the assistant is in the bug-report file afterwards.
TEST_F(CrashBoxRoad, WindowsOpenedFromTheBoxShowAboveIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is missing";
    const WindowManager wm;
    if (!wm.Running())
        GTEST_SKIP() << "openbox is missing or did not start";
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    const QString bug = dir.filePath(QStringLiteral("bugreport.txt"));
    // This desktop has no mail program: its helpers fail.
    for (const auto& [name, code] : {std::pair{"xdg-email", 3}, std::pair{"xdg-open", 4}}) {
        QFile script(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit " + QByteArray::number(code) + "\n");
        script.close();
        QFile::setPermissions(script.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), dir.path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("HOME"), dir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    QProcess target;
    target.setProcessEnvironment(environment);
    target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    target.setWorkingDirectory(dir.path());
    target.start(QStringLiteral(KRL_CRASH_GUI_TARGET), {QStringLiteral("keys-send"), out, bug});
    ASSERT_TRUE(target.waitForStarted());
    struct Reaper {
        QProcess& p;
        ~Reaper()
        {
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                p.waitForFinished();
            }
            // The helper goes with the program it reports on.
        }
    } reaper{target};
    const auto key = [](const char* k) { return Xdotool({QStringLiteral("key"), QLatin1String(k)}); };
    const auto type = [](const QString& text) {
        return Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
    };
    const auto focus = [&] {
        const QStringList lines = WaitForLines(out, QStringLiteral("focus "), 0, 0);
        return lines.isEmpty() ? QString() : lines.back().section(QLatin1Char(' '), 1, 1);
    };
    const auto waitFocus = [&](const QString& widget) {
        QElapsedTimer waited;
        waited.start();
        while (focus() != widget && waited.elapsed() < 60000)
            QThread::msleep(50);
        return focus() == widget;
    };
    const auto tabTo = [&](const QString& widget) {
        for (int i = 0; i < 12 && focus() != widget; ++i) {
            const qsizetype moves = WaitForLines(out, QStringLiteral("focus "), 0, 0).size();
            key("Tab");
            QElapsedTimer waited;
            waited.start();
            while (WaitForLines(out, QStringLiteral("focus "), 0, 0).size() == moves && waited.elapsed() < 60000)
                QThread::msleep(50);
        }
        return focus() == widget;
    };

    // The box, on top, with "send bug report" focused: Return opens the send assistant above it.
    // The report is made before the box: minutes on a busy machine.
    const QStringList windows = WaitForLines(out, QStringLiteral("window "), 1, 300000);
    ASSERT_EQ(windows.size(), 1);
    const QString box = windows[0].mid(7);
    ASSERT_TRUE(WaitForFocus(box));
    ASSERT_TRUE(key("Return"));
    const QString contact = ShownWindow(out, QStringLiteral("TNVForm_ContactForm"));
    ASSERT_FALSE(contact.isEmpty());
    ASSERT_TRUE(waitFocus(QStringLiteral("NameEdit")));
    SaveShot(Screen(), QStringLiteral("crash-box-send-assistant"));
    EXPECT_TRUE(StackedAbove(contact, box)) << RootWindowList("_NET_CLIENT_LIST_STACKING").join(' ').toStdString();
    // Minimised all the same (openbox offers it for every dialog, and takes the
    // box along), the form and the box come back at once, the keyboard still in the form.
    ASSERT_TRUE(Xdotool({QStringLiteral("windowminimize"), contact}));
    EXPECT_EQ(WaitForLines(out, QStringLiteral("shown TNVForm_ContactForm "), 2).size(), 2);
    QElapsedTimer back;
    back.start();
    while (!(InNormalState(contact) && InNormalState(box)) && back.elapsed() < 60000)
        QThread::msleep(50);
    EXPECT_TRUE(InNormalState(contact));
    EXPECT_TRUE(InNormalState(box));
    ASSERT_TRUE(WaitForFocus(contact));
    ASSERT_TRUE(type(QStringLiteral("Jan Smit")));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(waitFocus(QStringLiteral("EmailEdit")));
    ASSERT_TRUE(type(QStringLiteral("jan@example.org")));
    ASSERT_TRUE(tabTo(QStringLiteral("ContinueBtn")));
    ASSERT_TRUE(key("Return"));
    const QString details = ShownWindow(out, QStringLiteral("TNVForm_DetailsForm"));
    ASSERT_FALSE(details.isEmpty());
    ASSERT_TRUE(waitFocus(QStringLiteral("DetailsMemo")));
    EXPECT_TRUE(StackedAbove(details, box));
    ASSERT_TRUE(type(QStringLiteral("Saving twice")));
    ASSERT_TRUE(tabTo(QStringLiteral("ContinueBtn")));
    ASSERT_TRUE(key("Return"));
    // A screenshot form comes only when the report has a picture.
    QElapsedTimer waited;
    waited.start();
    while (WaitForLines(out, QStringLiteral("shown QMessageBox "), 1, 0).isEmpty() &&
           WaitForLines(out, QStringLiteral("shown TNVForm_ScrShotForm "), 1, 0).isEmpty() && waited.elapsed() < 60000)
        QThread::msleep(50);
    if (!WaitForLines(out, QStringLiteral("shown TNVForm_ScrShotForm "), 1, 0).isEmpty()) {
        ASSERT_TRUE(waitFocus(QStringLiteral("ContinueBtn")));
        ASSERT_TRUE(key("Return"));
    }

    // The mail program fails: the message says so above the box, and takes the keyboard.
    const QString sorry = ShownWindow(out, QStringLiteral("QMessageBox"));
    ASSERT_FALSE(sorry.isEmpty());
    ASSERT_TRUE(WaitForFocus(sorry));
    QThread::msleep(500);
    SaveShot(Screen(), QStringLiteral("crash-box-send-failed"));
    EXPECT_TRUE(StackedAbove(sorry, box)) << RootWindowList("_NET_CLIENT_LIST_STACKING").join(' ').toStdString();
    ASSERT_TRUE(key("Return"));

    // Back in the box: Tab to close and Return end the program.
    ASSERT_TRUE(WaitForFocus(box));
    ASSERT_TRUE(tabTo(QStringLiteral("FClose")));
    ASSERT_TRUE(key("Return"));
    ASSERT_TRUE(target.waitForFinished(180000)) << OutLines(out).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(target.exitCode(), 1);
    const QString saved = QString::fromUtf8(FileBytes(bug));
    EXPECT_TRUE(saved.contains(QRegularExpression(QStringLiteral("\r\ncontact name +: Jan Smit\r\n")))) << saved.left(3000).toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("\r\n\r\nerror details:\r\nSaving twice\r\n"))) << saved.toStdString();

    // The same crash again, the program killed while its box is open: the
    // report that was not sent keeps what the user typed, beside the repeat.
    const QString out2 = dir.filePath(QStringLiteral("out2.txt"));
    QProcess again;
    again.setProcessEnvironment(environment);
    again.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    again.setWorkingDirectory(dir.path());
    again.start(QStringLiteral(KRL_CRASH_GUI_TARGET), {QStringLiteral("keys-kill"), out2, bug});
    ASSERT_TRUE(again.waitForStarted());
    const QStringList boxes = WaitForLines(out2, QStringLiteral("box "), 1, 300000);
    for (const QString& helper : WaitForLines(out2, QStringLiteral("helper "), 1))
        ::kill(pid_t(helper.mid(7).toInt()), SIGKILL);
    again.kill();
    again.waitForFinished();
    ASSERT_EQ(boxes.size(), 1);
    const QString both = QString::fromUtf8(FileBytes(bug));
    const qsizetype second = both.indexOf(QStringLiteral("\r\n\r\ndate/time"));
    ASSERT_GT(second, 0) << both.left(3000).toStdString();
    const QString first = both.left(second), repeat = both.mid(second + 4);
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("\r\ncontact name +: Jan Smit\r\n")))) << first.toStdString();
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("\r\ncontact email +: jan@example.org\r\n")))) << first.toStdString();
    EXPECT_TRUE(first.contains(QRegularExpression(QStringLiteral("\r\n\r\nerror details:\r\nSaving twice(\r\n|$)"))))
        << first.toStdString();
    EXPECT_TRUE(repeat.contains(QRegularExpression(QStringLiteral("\r\ncallstack crc +: [^\r]+\r\ncount +: 2\r\n"))))
        << repeat.left(3000).toStdString();
    EXPECT_EQ(repeat.indexOf(QStringLiteral("\r\n\r\ndate/time")), -1) << "more than two reports";
}

// A real crash with a worker thread besides: the box opened with its details
// shows the call stacks and the registers in their columns.
TEST_F(CrashBoxRoad, DetailsOfARealCrashShowTheirColumns)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    QProcess target;
    target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    target.setWorkingDirectory(dir.path());
    target.start(QStringLiteral(KRL_CRASH_GUI_TARGET),
                 {QStringLiteral("details"), out, dir.filePath(QStringLiteral("bugreport.txt"))});
    ASSERT_TRUE(target.waitForStarted());
    const QStringList stack = WaitForLines(out, QStringLiteral("stack "), 1);
    const QStringList regs = WaitForLines(out, QStringLiteral("regs "), 2);
    const bool ended = target.waitForFinished(180000);
    if (!ended) {
        target.kill();
        target.waitForFinished();
    }
    const QImage box(dir.filePath(QStringLiteral("bugreport.txt.png")));
    if (!box.isNull())
        SaveShot(box, QStringLiteral("crash-box-details"));
    ASSERT_EQ(stack.size(), 1);
    // address, rel., module, unit, line, rel., function
    const QStringList cells = stack[0].mid(6).split(QLatin1Char('|'));
    ASSERT_EQ(cells.size(), 7) << qPrintable(stack[0]);
    EXPECT_EQ(cells[2], QStringLiteral("krl_crash_gui_target"));
    EXPECT_EQ(cells[3], QStringLiteral("KrlCrashGuiTarget.cpp"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+$")).match(cells[4]).hasMatch()) << qPrintable(stack[0]);
    EXPECT_TRUE(cells[6].contains(QStringLiteral("ReadNear"))) << qPrintable(stack[0]);
    ASSERT_EQ(regs.size(), 2);
    EXPECT_TRUE(regs[0].startsWith(QStringLiteral("regs rax|"))) << qPrintable(regs[0]);
    EXPECT_TRUE(regs[1].startsWith(QStringLiteral("regs eflags|"))) << qPrintable(regs[1]);
    EXPECT_TRUE(ended);
}

namespace {

// The X windows that are shown now.
QStringList ShownWindows()
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QString()});
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// A real crash whose bug-report file (named without a folder, beside the
// program) is a link to the program's settings file: the report goes to the
// fallback file, and before the box asks, a message says where it is. Return
// answers it and the box follows. The settings file and the link stay.
TEST_F(CrashBoxRoad, RefusedBugReportFileIsToldAndTheReportIsInTheFallback)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is missing";
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    const QString program = QStringLiteral(KRL_CRASH_GUI_TARGET);
    const QString name = QStringLiteral("krl-road-refused-%1.txt").arg(QCoreApplication::applicationPid());
    const QString place = QFileInfo(program).absolutePath() + QLatin1Char('/') + name;
    const QString fallback = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/krl_crash_gui_target/") + name;
    const QString settings = TRegistryIni::FileName();
    const bool ownSettings = !QFile::exists(settings);
    if (ownSettings) {
        QDir().mkpath(QFileInfo(settings).absolutePath());
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nkept=1\n");
    }
    const QByteArray settingsBefore = FileBytes(settings);
    QFile::remove(place);
    QFile::remove(fallback);
    ASSERT_TRUE(QFile::link(settings, place));

    QProcess target;
    target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    target.setWorkingDirectory(dir.path());
    target.start(program, {QStringLiteral("keys-kill"), out, name});
    ASSERT_TRUE(target.waitForStarted());
    const QStringList helpers = WaitForLines(out, QStringLiteral("helper "), 1);
    // The report is saved, and the message shows before the box.
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(fallback) && waited.elapsed() < 120000)
        QThread::msleep(100);
    EXPECT_TRUE(QFile::exists(fallback)) << qPrintable(fallback);
    // The program has no window of its own: what shows is the message.
    QStringList told;
    while ((told = ShownWindows()).isEmpty() && waited.elapsed() < 120000)
        QThread::msleep(100);
    EXPECT_FALSE(told.isEmpty()) << "no message";
    EXPECT_TRUE(WaitForLines(out, QStringLiteral("box "), 0).isEmpty()) << "the box came before the message";
    if (!told.isEmpty()) {
        SaveShot(Screen(), QStringLiteral("crash-refused-file-told"));
        // The user clicks into the message and presses Return.
        EXPECT_TRUE(Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), told[0]}));
        EXPECT_TRUE(WaitForFocus(told[0]));
        EXPECT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    }
    const QStringList boxes = WaitForLines(out, QStringLiteral("box "), 1);
    for (const QString& helper : helpers)
        ::kill(pid_t(helper.mid(7).toInt()), SIGKILL);
    target.kill();
    target.waitForFinished();
    EXPECT_EQ(boxes.size(), 1) << "no box after the message";

    EXPECT_EQ(FileBytes(settings), settingsBefore);
    EXPECT_TRUE(QFileInfo(place).isSymLink());
    const QByteArray report = FileBytes(fallback);
    EXPECT_TRUE(report.startsWith("date/time")) << report.left(200).toStdString();
    EXPECT_TRUE(report.endsWith("\r\n\r\n"));
    EXPECT_TRUE(report.contains("EAccessViolation")) << report.left(2000).toStdString();
    EXPECT_TRUE(report.contains("ReadNear"));
    QFile::remove(place);
    QFile::remove(fallback);
    if (ownSettings)
        QFile::remove(settings);
}
