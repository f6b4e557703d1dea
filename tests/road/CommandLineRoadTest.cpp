// A job file given on the command line, as the desktop hands one to the program.
// Built with and without the three-dimensional side.
#include "RoadSupport.h"

#include "app/BuildSwitches.h"
#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/ResourceLocalizer.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

// A three-dimensional job opens with the 3D side; without it the program says
// that it reads one-dimensional jobs. The About box never comes over an opened job.
TEST_F(RoadTest, ThreeDimensionalJobOnTheCommandLine)
{
    QTemporaryDir dir;
    const QString job = dir.filePath(QStringLiteral("column.Calidrex3D"));
    ASSERT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D"), job));
    StartProgram({job});
    // The first activation and whatever it starts have had their time.
    Pump(1500);
    form->activateWindow();
    Pump(500);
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
