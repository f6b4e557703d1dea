// A three-dimensional job whose blocks cannot make a grid: a job file with them
// is refused by its reader, naming the block; blocks set otherwise give the
// message of the grid generation.

#include "app/CalidrexDecla.h"
#include "app/JobChecks.h"
#include "app/JobFile3D.h"
#include "app/ResourceLocalizer.h"
#include "model3d/Grid3D.h"
#include "MessageRecorder.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(Grid3DJobFile, BadBlocksFromAFileGiveTheMessage)
{
    const struct {
        double length;
        int intervals;
        int field; // the field the reader names
    } blocks[] = {{0.1, 0, JobText::BlockIntervalsX}, {0.0, 21, JobText::BlockSizeX}, {-0.1, 21, JobText::BlockSizeX}};
    for (const auto& b : blocks) {
        SCOPED_TRACE(testing::Message() << b.length << " m in " << b.intervals);
        ResetAll();
        Mode3D = true;
        InitializeJobData();
        MessageRecorder messages;
        const QString name = QDir(TestUserFolder()).filePath(QStringLiteral("blocks.Calidrex3D"));
        ASSERT_TRUE(Write3DJobFile(name));
        // The X block line, as a hand-edited file would have it.
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        const QByteArray line = "\r\n 1.00000000000000E-0001 21\r\n";
        ASSERT_TRUE(bytes.contains(line));
        bytes.replace(line, "\r\n" + QByteArray::number(b.length) + ' ' + QByteArray::number(b.intervals) + "\r\n");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();

        const TJobData before = Job;
        EXPECT_FALSE(Read3DJobFile(name));
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_TRUE(messages.messages[0].text.contains(LoadUIText(JobText::Line).arg(8) + QStringLiteral(", ") +
                                                       JobField(b.field, 1).Name()))
            << messages.messages[0].text.toStdString();
        EXPECT_TRUE(Job == before);

        Model3D.BlokXCoord = {b.length};
        Model3D.NXBlok = {b.intervals};
        const TData3D model = Model3D;
        bool failed = false;
        GenerateGrid3D(-1, failed);
        EXPECT_TRUE(failed);
        EXPECT_TRUE(messages.Has(1007));
        EXPECT_TRUE(Model3D == model);
    }
}
