// The three-dimensional job file in a build without the three-dimensional side.

#include "app/CalidrexDecla.h"
#include "app/JobFile3D.h"
#include "JobFileTestSupport.h"
#include "app/ResourceLocalizer.h"

class JobFile3DOff : public JobFileTest {};

TEST_F(JobFile3DOff, ThreeDimensionalFileNeverSwitchesTheProgramTo3D)
{
    ASSERT_FALSE(Features3DEnabled);
    // A valid three-dimensional file.
    const QString path = Path(QStringLiteral("job.Calidrex3D"));
    Mode3D = true;
    InitializeJobData();
    ASSERT_TRUE(Write3DJobFile(path));

    Mode3D = false;
    InitializeJobData();
    LayerCount = 4;
    const TJobData saved = Job;
    messages.Clear();
    EXPECT_FALSE(Read3DJobFile(path));
    EXPECT_FALSE(Mode3D);
    EXPECT_TRUE(Job == saved) << JobDifferences(Job, saved);
    EXPECT_TRUE(JobReadFailed);
    EXPECT_TRUE(messages.Has(1411));
    EXPECT_TRUE(shell.meshButton.empty());
    EXPECT_TRUE(shell.captions.size() == 1); // from the write only
}
