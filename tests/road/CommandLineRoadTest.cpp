// A job file given on the command line, as the desktop hands one to the program.
// Built with and without the three-dimensional side.
#include "RoadSupport.h"

#include "app/BuildSwitches.h"
#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/CalidrexMain.h"
#include "TestEnvironment.h"
#include "platform/PathBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Jobs named on the command line.
class CommandLineRoad : public RoadTest {};

// A three-dimensional job opens with the 3D side; without it the program says
// that it reads one-dimensional jobs. The About box never comes over an opened job.
TEST_F(CommandLineRoad, ThreeDimensionalJobOnTheCommandLine)
{
    QTemporaryDir dir;
    const QString job = dir.filePath(QStringLiteral("column.Calidrex3D"));
    ASSERT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D"), job));
    StartProgram({job});
    // The first activation and whatever it starts have had their time.
    Settle();
    form->activateWindow();
    Settle();
    SaveShot(Screen(), Features3DEnabled ? QStringLiteral("command-line-3d") : QStringLiteral("command-line-3d-plain"));

    if (Features3DEnabled) {
        EXPECT_EQ(JobFileName, job);
        EXPECT_TRUE(Mode3D);
        EXPECT_EQ(Model3D.NX, 7);
        EXPECT_TRUE(form->windowTitle().endsWith(job));
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_EQ(messages->messages[0].text, LoadUIText(60) + job);
        EXPECT_EQ(AboutBox, nullptr) << "the About box came over the opened job";
    } else {
        EXPECT_TRUE(IsUntitledJobName(JobFileName) || JobFileName.isEmpty());
        EXPECT_FALSE(Mode3D);
        ASSERT_GE(messages->Count(), 1);
        EXPECT_EQ(messages->messages[0].text, LoadUIText(1411) + job);
        EXPECT_EQ(messages->messages[0].type, mtError);
        EXPECT_FALSE(messages->Has(60));
    }
}

// A job named on the command line relative to the working folder: the caption
// shows its whole path, and keeps that form after Files > Save (the path),
// Save As (the new path), a switch of the language and Open, in the build's dimension.
TEST_F(CommandLineRoad, CaptionShowsTheWholePathAfterEveryCommandThatNamesTheJob)
{
    QTemporaryDir dir;
    const QString extension = Features3DEnabled ? QStringLiteral(".Calidrex3D") : QStringLiteral(".Calidrex");
    const QString job = dir.filePath(QStringLiteral("A") + extension);
    if (Features3DEnabled)
        ASSERT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D"), job));
    else
        ASSERT_TRUE(CopyExampleJob(job));
    const QString relative = QDir::current().relativeFilePath(job);
    ASSERT_TRUE(QFileInfo(relative).isRelative());
    const auto caption = [](const QString& path) {
        return MainCaptionPrefix() + (Features3DEnabled ? QStringLiteral("3- ") : QStringLiteral("1- ")) +
               LoadUIText(738) + QStringLiteral("   (64 bits)  ") + path;
    };
    StartProgram({relative});
    ASSERT_EQ(QFileInfo(JobFileName).absoluteFilePath(), job);
    EXPECT_EQ(form->windowTitle().toStdString(), caption(job).toStdString()) << "command line";

    Trigger(QStringLiteral("SaveItem"));
    EXPECT_EQ(form->windowTitle().toStdString(), caption(job).toStdString()) << "Files > Save";
    const QString other = dir.filePath(QStringLiteral("B") + extension);
    files.choices = {other};
    Trigger(QStringLiteral("BewaarAls1"));
    ASSERT_TRUE(QFile::exists(other));
    EXPECT_EQ(form->windowTitle().toStdString(), caption(other).toStdString()) << "Files > Save As";
    Trigger(QStringLiteral("SaveItem"));
    EXPECT_EQ(form->windowTitle().toStdString(), caption(other).toStdString()) << "Files > Save";
    for (const char* language : {"Dutch", "English"}) {
        Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
        EXPECT_EQ(form->windowTitle().toStdString(), caption(other).toStdString()) << "language switched to " << language;
    }
    files.choices = {job};
    Trigger(QStringLiteral("OpenItem"));
    ASSERT_EQ(JobFileName, job);
    EXPECT_EQ(form->windowTitle().toStdString(), caption(job).toStdString()) << "Files > Open";
}

// A job whose name is no UTF-8 text (a Latin-1 letter) opens under the very
// bytes of its name; a pipe given as the job does not hold the start.
TEST_F(CommandLineRoad, JobNamesAsTheirBytesAndNoWaitOnAPipe)
{
    QTemporaryDir dir;
    const QByteArray name = QFile::encodeName(dir.path()) + "/caf\xe9.Calidrex";
    {
        QFile source(CALIDREX_EXAMPLE_JOB);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    }
    const QString job = PathFromBytes(name);
    StartProgram({job});
    Settle();
    form->activateWindow();
    Settle();
    SaveShot(Screen(), QStringLiteral("command-line-latin1-name"));
    EXPECT_EQ(PathToBytes(JobFileName), name);
    EXPECT_FALSE(Mode3D);
    EXPECT_GE(LayerCount, 1);
    EXPECT_TRUE(messages->Has(60));
    ::unlink(name.constData());
}

TEST_F(CommandLineRoad, PipeAsTheCommandLineJobDoesNotHoldTheStart)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("waiting.Calidrex"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    StartProgram({fifo});
    Settle();
    EXPECT_TRUE(form->isVisible());
    EXPECT_NE(JobFileName, fifo);
    EXPECT_FALSE(messages->Has(60));
}
