// The calculation sequence of the Calculation command: what a complete, a
// refused, a stopped and an unwritable run leave.

#include "app/CalidrexDecla.h"
#include "app/Cp1252Text.h"
#include "app/ResourceLocalizer.h"
#include "report/CalidrexUitvoer.h"
#include "report/RunCalculation1D.h"
#include "MessageRecorder.h"
#include "ReportTestSupport.h"
#include "SolverTestJob.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

enum class TRunKind { Complete, Refused, StoppedByUser, NoReportFolder };

struct TRunCase {
    TRunKind kind;
    TCalculationOutcome outcome;
    int closingText; // last text of the report; 0: no report
    bool results;    // the temperatures of the output times were stored
};

} // namespace

TEST(RunCalculation1D, OutcomeAndClosingLinesOfEveryKindOfRun)
{
    // Text 78 closes a complete report, text 1300 a stopped one.
    const TRunCase cases[] = {
        {TRunKind::Complete, TCalculationOutcome::Calculated, 78, true},
        {TRunKind::Refused, TCalculationOutcome::Stopped, 1300, false},
        {TRunKind::StoppedByUser, TCalculationOutcome::Stopped, 1300, false},
        {TRunKind::NoReportFolder, TCalculationOutcome::ReportFailed, 0, false},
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
        ReportAsRtf = false;
        QTemporaryDir dir;
        const QString folder = c.kind == TRunKind::NoReportFolder ? dir.filePath(QStringLiteral("missing"))
                                                                  : dir.path();
        JobFileName = folder + QStringLiteral("/job.Calidrex");
        const QString report = folder + QStringLiteral("/job.TMU");
        TemperatureAtOutputs.clear();
        MessageRecorder messages;
        FakeProgress progress;
        if (c.kind == TRunKind::StoppedByUser)
            progress.stopAtPoll = 10;

        EXPECT_EQ(RunCalculation1D(), c.outcome);

        const QString text = FromWindows1252(FileBytes(report)).trimmed();
        if (c.closingText == 0) {
            EXPECT_TRUE(text.isEmpty());
            EXPECT_EQ(messages.Count(), 1) << "the user is told once that the report cannot be written";
        } else {
            EXPECT_TRUE(text.endsWith(LoadUIText(c.closingText).trimmed())) << text.right(200).toStdString();
        }
        EXPECT_EQ(!TemperatureAtOutputs.empty() && !StopRequested, c.results);
    }
}
