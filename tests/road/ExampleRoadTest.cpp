// The example job on the user's road: open, calculate, preview, figures, zoom.
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "report_editor/CalidrexEditor.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>

namespace {

class ExampleRoad : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped())
            return;
        job = dir.filePath(QStringLiteral("Example.Calidrex"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(CALIDREX_EXAMPLE_JOB), job));
    }
    // Starts the program with the example job on its command line and calculates it.
    void StartAndCalculate()
    {
        StartProgram({job});
        ASSERT_EQ(JobFileName, job);
        Trigger(QStringLiteral("Berekening1"));
        ASSERT_TRUE(WaitFor([] { return EditForm != nullptr && ResultsUpToDate; }, 120000));
        Pump(200);
    }

    QTemporaryDir dir;
    QString job;
};

} // namespace

TEST_F(ExampleRoad, CalculatesTheExampleInTheMaximizedMainWindow)
{
    StartAndCalculate();
    EXPECT_EQ(form->size(), form->screen()->availableGeometry().size());
    ASSERT_TRUE(EditForm);
    EXPECT_TRUE(EditForm->isVisible());
    SaveShot(Screen(), QStringLiteral("example-calculated"));
}
