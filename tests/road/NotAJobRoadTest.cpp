// Things that are not job files, reached through the file menu's roads. Built
// with and without the three-dimensional side.
#include "RoadSupport.h"

#include "app/BuildSwitches.h"
#include "app/CalidrexDecla.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

// Recent-files entries that are a folder, a pipe or a file that is no job:
// each says what it is, and the job in memory stays; never that it is a
// three-dimensional job this program cannot open.
TEST_F(RoadTest, RecentFileThatIsNoJobFileSaysWhatItIs)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("jobs"));
    const QString folder3D = dir.filePath(QStringLiteral("columns.Calidrex3D"));
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(folder3D));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Shopping: bread, milk\r\n");
    }
    const QString job = dir.filePath(QStringLiteral("wall.Calidrex"));
    ASSERT_TRUE(CopyExampleJob(job));
    WriteDimensionSetting(false);
    StartProgram({job});
    Settle();
    messages->Clear();
    const TJobData before = Job;

    struct Case {
        QString entry;
        int says; // the text that says what it is
    };
    const Case cases[] = {
        {folder, 3944},
        {folder3D, 3944},
        {pipe, 3945},
        {notes, 654},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        messages->Clear();
        form->RecentFiles[0] = c.entry;
        form->MRUGDisplay();
        Trigger(QStringLiteral("MRUG1"));
        Settle();
        ASSERT_EQ(messages->Count(), 1);
        const QString& text = messages->messages[0].text;
        EXPECT_TRUE(text.contains(LoadUIText(c.says).trimmed())) << text.toStdString();
        EXPECT_FALSE(text.contains(LoadUIText(1411).trimmed())) << text.toStdString();
        EXPECT_EQ(messages->messages[0].type, mtError);
        EXPECT_TRUE(Job == before) << "the job in memory changed";
        EXPECT_EQ(JobFileName, job);
        EXPECT_FALSE(Mode3D);
    }
    SaveShot(Screen(), Features3DEnabled ? QStringLiteral("recent-folder") : QStringLiteral("recent-folder-plain"));
}
