// After a crash (or a freeze) of a program in a child process, its crash
// helper shows the exception box. The user answers it with the keyboard only:
// Tab to a button, Return, and the box does what that button says. Keys go
// through the X server (xdotool) as a user's do.
#include "RoadSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <vector>

#include <signal.h>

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
            while (FocusedWindow() != window && waited.elapsed() < 10000)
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
                while (!QFile::exists(dir.filePath(QStringLiteral("mailed"))) && waited.elapsed() < 20000)
                    QThread::msleep(50);
            }
        }
        const bool ended = target.waitForFinished(60000);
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
