// Jobs whose files lack lines or hold tables that fall, opened through the
// file menu of the real program.
#include "RoadSupport.h"

#include "app/BuildSwitches.h"
#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/JobChecks.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "report/CalidrexUitvoer.h"
#include "report_editor/CalidrexEditor.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

class OlderJobRoad : public RoadTest {
protected:
    void Open(const QString& job)
    {
        files.choices.push_back(job);
        Trigger(QStringLiteral("OpenItem"));
        Settle();
    }
    static bool Put(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    QTemporaryDir dir;
};

} // namespace

// A job cut after its back-radiation line, as a job of an older version ends:
// Open says once which values take their defaults and the values; the
// calculation says nothing more, and the report's echo shows the values used.
TEST_F(OlderJobRoad, JobOfAnOlderVersionSaysTheDefaultsItTakesOnce)
{
    const QString job = dir.filePath(QStringLiteral("slab.Calidrex"));
    const QByteArray whole = FileBytes(TestDataFolder() + QStringLiteral("/solver1d/convection_slab_explicit.Calidrex"));
    ASSERT_TRUE(Put(job, whole.left(507)));
    WriteDimensionSetting(false);
    StartProgram();
    messages->Clear();
    Open(job);
    ASSERT_EQ(JobFileName, job);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].type, mtWarning);
    const QString said = messages->messages[0].text;
    EXPECT_TRUE(said.startsWith(LoadUIText(JobText::DefaultsAtEnd).arg(86))) << said.toStdString();
    for (int side = 0; side < 2; ++side) {
        EXPECT_TRUE(said.contains(SideField(side, JobText::FlameRadiation).Name() + QStringLiteral(": 1")));
        EXPECT_TRUE(said.contains(SideField(side, JobText::FlameEmission).Name() + QStringLiteral(": 1")));
    }
    SaveShot(Screen(), QStringLiteral("older-job-opened"));

    messages->Clear();
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([] { return EditForm != nullptr && ResultsUpToDate; }, 120000));
    Settle();
    EXPECT_EQ(messages->Count(), 0) << messages->messages.at(0).text.toStdString();
    const QByteArray report = FileBytes(dir.filePath(QStringLiteral("slab.TMU")));
    EXPECT_TRUE(report.contains(ReportTextBytes(LoadUIText(1139) + LoadUIText(1138))));
    EXPECT_TRUE(report.contains(ReportTextBytes(LoadUIText(1150))));
    SaveShot(Screen(), QStringLiteral("older-job-calculated"));
}

// A job whose gas table runs 5, 0, 120 min is refused at Open, naming the line
// and the point; the job shown before stays.
TEST_F(OlderJobRoad, JobWhoseTableFallsIsRefusedAtItsLine)
{
    ASSERT_TRUE(Features3DEnabled);
    QList<QByteArray> lines = FileBytes(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D")).split('\n');
    ASSERT_EQ(lines[558].trimmed(), "Arbitrary temperature distribution");
    lines[559] = " 5.00000000000000E+0000  2.00000000000000E+0001\r";
    lines[560] = " 0.00000000000000E+0000  8.00000000000000E+0002\r";
    const QString job = dir.filePath(QStringLiteral("column.Calidrex3D"));
    ASSERT_TRUE(Put(job, lines.join('\n')));
    const QString wall = dir.filePath(QStringLiteral("wall.Calidrex"));
    ASSERT_TRUE(CopyExampleJob(wall));
    WriteDimensionSetting(false);
    StartProgram({wall});
    Settle();
    const TJobData before = Job;
    messages->Clear();
    files.filters.push_back(2);
    Open(job);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].type, mtError);
    const QString said = messages->messages[0].text;
    EXPECT_TRUE(said.contains(LoadUIText(JobText::Line).arg(561) + QStringLiteral(", ") +
                              FaceField(0, JobText::GasTime, 2).Name() + QStringLiteral(": ") +
                              LoadUIText(JobText::TimeFalls).arg(0).arg(5)))
        << said.toStdString();
    EXPECT_EQ(JobFileName, wall);
    EXPECT_TRUE(Job == before) << "the job shown before changed";
    SaveShot(Screen(), QStringLiteral("falling-table-refused"));
}
