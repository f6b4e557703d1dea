// After a fatal signal the crash helper process shows the exception box: a
// program that reads near address 0 is run, its helper answers the box as the
// program's mode says, and the program ends with the chosen exit code.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

QStringList Lines(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

TEST(KrlCrashHelperBox, TheHelperShowsTheBoxAfterAFatalSignal)
{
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
        target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        target.setWorkingDirectory(dir.path());
        target.start(QStringLiteral(KRL_CRASH_GUI_TARGET), {QLatin1String(c.mode), out, picture});
        ASSERT_TRUE(target.waitForFinished(30000)) << c.mode;
        EXPECT_EQ(target.exitStatus(), QProcess::NormalExit) << c.mode;
        EXPECT_EQ(target.exitCode(), c.exitCode) << c.mode;
        if (c.second) {
            QElapsedTimer waited;
            waited.start();
            while (!Lines(out).contains(QStringLiteral("second")) && waited.elapsed() < 20000)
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
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("freeze.txt"));
    const QString picture = dir.filePath(QStringLiteral("freeze.png"));
    QProcess target;
    target.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    target.setWorkingDirectory(dir.path());
    target.start(QStringLiteral(KRL_CRASH_GUI_TARGET), {QStringLiteral("freeze"), out, picture});
    ASSERT_TRUE(target.waitForFinished(40000));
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
