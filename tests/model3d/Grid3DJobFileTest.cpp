// A three-dimensional job file whose blocks cannot make a grid.

#include "app/CalidrexDecla.h"
#include "app/JobFile3D.h"
#include "model3d/Grid3D.h"
#include "MessageRecorder.h"
#include "TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Writes the default job with its X block changed and reads it back.
bool ReadJobWithXBlock(double length, int intervals)
{
    const QString name = QDir(TestUserFolder()).filePath(QStringLiteral("blocks.Calidrex3D"));
    Model3D.BlokXCoord = {length};
    Model3D.NXBlok = {intervals};
    if (!Write3DJobFile(name))
        return false;
    ResetAll();
    return Read3DJobFile(name) && Model3D.NXBlok == std::vector<int>{intervals};
}

} // namespace

TEST(Grid3DJobFile, BadBlocksFromAFileGiveTheMessage)
{
    const std::pair<double, int> blocks[] = {{0.1, 0}, {0.0, 21}, {-0.1, 21}};
    for (const auto& [length, intervals] : blocks) {
        SCOPED_TRACE(testing::Message() << length << " m in " << intervals);
        MessageRecorder messages;
        ASSERT_TRUE(ReadJobWithXBlock(length, intervals)) << "the reader takes the block as it stands";
        const TData3D before = Model3D;
        bool failed = false;
        GenerateGrid3D(-1, failed);
        EXPECT_TRUE(failed);
        EXPECT_TRUE(messages.Has(1007));
        EXPECT_TRUE(Model3D == before);
    }
}
