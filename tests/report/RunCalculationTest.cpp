// The calculation sequence of the Calculation command: what a complete, a
// refused, a stopped and an unwritable run leave, and a job the report would
// replace.

#include "app/CalidrexDecla.h"
#include "app/Cp1252Text.h"
#include "app/JobChecks.h"
#include "app/JobFile1D.h"
#include "app/ResourceLocalizer.h"
#include "report/CalidrexUitvoer.h"
#include "report/RunCalculation1D.h"
#include "MessageRecorder.h"
#include "ReportTestSupport.h"
#include "SolverTestJob.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

enum class TRunKind { Complete, Refused, StoppedByUser, NoReportFolder, OutOfMemory, TooFewTimeSteps, UnstableExplicit };

struct TRunCase {
    TRunKind kind;
    TCalculationOutcome outcome;
    int closingText; // last text of the report; 0: no new report
    bool results;    // the temperatures of the output times were stored
};

const QByteArray OldReport = "an earlier report\r\n";

void PutBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(RunCalculation1D, OutcomeAndClosingLinesOfEveryKindOfRun)
{
    // Text 78 closes a complete report, text 1300 a stopped one.
    const TRunCase cases[] = {
        {TRunKind::Complete, TCalculationOutcome::Calculated, 78, true},
        {TRunKind::Refused, TCalculationOutcome::Refused, 0, false},
        {TRunKind::StoppedByUser, TCalculationOutcome::Stopped, 1300, false},
        {TRunKind::NoReportFolder, TCalculationOutcome::ReportFailed, 0, false},
        {TRunKind::OutOfMemory, TCalculationOutcome::Stopped, 0, false},
        // One step of two minutes: flames of 1000 °C heat the surface beyond them.
        {TRunKind::TooFewTimeSteps, TCalculationOutcome::Stopped, 1300, false},
        // The explicit scheme cannot take that step in a layer of 2 cm.
        {TRunKind::UnstableExplicit, TCalculationOutcome::Refused, 0, false},
    };
    for (const TRunCase& c : cases) {
        SCOPED_TRACE(int(c.kind));
        UseFixedEnglishNumbers();
        SetLayers({TTestLayer{}});
        SetConstantGas(0, 100.0, 25.0);
        SetAdiabatic(1);
        SetTimes({1.0, 2.0}, 120);
        if (c.kind == TRunKind::Refused)
            LayerThickness[1] = 0; // the input check refuses a layer without thickness
        if (c.kind == TRunKind::TooFewTimeSteps) {
            SetConstantGas(0, 1000.0, 25.0);
            RadiationFlameLeft = true;
            SetTimes({2.0}, 1);
        }
        if (c.kind == TRunKind::UnstableExplicit) {
            LayerThickness[1] = 0.02;
            Explicit1D = true;
            SetTimes({2.0}, 1);
        }
        ReportAsRtf = false;
        QTemporaryDir dir;
        const QString folder = c.kind == TRunKind::NoReportFolder ? dir.filePath(QStringLiteral("missing"))
                                                                  : dir.path();
        JobFileName = folder + QStringLiteral("/job.Calidrex");
        const QString report = folder + QStringLiteral("/job.TMU");
        TemperatureAtOutputs.clear();
        if (c.kind != TRunKind::NoReportFolder)
            PutBytes(report, OldReport);
        MessageRecorder messages;
        FakeProgress progress;
        if (c.kind == TRunKind::StoppedByUser)
            progress.stopAtPoll = 10;
        if (c.kind == TRunKind::OutOfMemory)
            progress.outOfMemoryAtPoll = 10;

        EXPECT_EQ(RunCalculation1D(), c.outcome);

        const QString text = FromWindows1252(FileBytes(report)).trimmed();
        if (c.kind != TRunKind::NoReportFolder) {
            EXPECT_EQ(PartFiles(folder), QStringList());
        }
        if (c.kind == TRunKind::Refused || c.kind == TRunKind::OutOfMemory || c.kind == TRunKind::UnstableExplicit) {
            // Nothing was calculated: the earlier report stays.
            EXPECT_EQ(FileBytes(report), OldReport);
            ASSERT_EQ(messages.Count(), 1);
            if (c.kind == TRunKind::OutOfMemory) {
                EXPECT_EQ(messages.messages[0].text, LoadUIText(JobText::OutOfMemory));
            }
        } else if (c.closingText == 0) {
            EXPECT_TRUE(text.isEmpty());
            EXPECT_EQ(messages.Count(), 1) << "the user is told once that the report cannot be written";
        } else {
            EXPECT_TRUE(text.endsWith(LoadUIText(c.closingText).trimmed())) << text.right(200).toStdString();
        }
        if (c.kind == TRunKind::TooFewTimeSteps || c.kind == TRunKind::UnstableExplicit) {
            // The message asks for more time steps.
            ASSERT_EQ(messages.Count(), 1);
            EXPECT_TRUE(messages.messages[0].text.contains(LoadUIText(1008)) ||
                        messages.messages[0].text.contains(LoadUIText(408)))
                << messages.messages[0].text.toStdString();
        }
        EXPECT_EQ(!TemperatureAtOutputs.empty() && !StopRequested, c.results);
    }
}

// A job named like its report is refused before anything is written: in any
// letter case of the extension, the job file stays as it was.
TEST(RunCalculation1D, JobNamedLikeItsReportIsRefused)
{
    for (const char* name : {"job.TMU", "job.tmu", "job.Tmu"}) {
        SCOPED_TRACE(name);
        UseFixedEnglishNumbers();
        SetLayers({TTestLayer{}});
        SetConstantGas(0, 100.0, 25.0);
        SetAdiabatic(1);
        SetTimes({1.0, 2.0}, 120);
        QTemporaryDir dir;
        JobFileName = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(Write1DJobFile(JobFileName));
        const QByteArray job = FileBytes(JobFileName);
        MessageRecorder messages;
        FakeProgress progress;

        EXPECT_EQ(RunCalculation1D(), TCalculationOutcome::Refused);
        EXPECT_EQ(FileBytes(dir.filePath(QLatin1String(name))), job);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QLatin1String(name)});
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_EQ(messages.messages[0].text, LoadUIText(JobText::ReportIsJob));
        EXPECT_TRUE(StopRequested);
    }
    // Another extension is fine, and so is a report under its own name (where
    // the job's name points after a calculation).
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("job.TMU"));
    PutBytes(report, "{\\rtf1 a report\\par}");
    EXPECT_TRUE(CheckReportName(report));
    EXPECT_TRUE(CheckReportName(dir.filePath(QStringLiteral("job.TMU.Calidrex"))));
}
