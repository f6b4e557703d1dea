// The animated GIF writer, read back by Qt's GIF decoder and by the bytes of
// the GIF89a format itself.

#include "views3d/GifWriter.h"

#include <QBuffer>
#include <QColor>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A frame of one colour, 40 x 30 unless a size is given.
QImage Solid(QColor colour, QSize size = QSize(40, 30))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

TEST(GifWriter, FramesColoursDelayAndLooping)
{
    const QColor colours[] = {Qt::white, QColor(200, 30, 40), QColor(20, 160, 60), QColor(10, 20, 230)};
    TAnimatedGif gif;
    gif.Start(Solid(colours[0]), 37);
    for (int f = 1; f < 4; ++f)
        gif.AddFrame(Solid(colours[f], f == 3 ? QSize(80, 60) : QSize(40, 30))); // the last scaled
    EXPECT_EQ(gif.FrameCount(), 4);
    const QByteArray bytes = gif.Encode();

    ASSERT_TRUE(bytes.startsWith("GIF89a"));
    // The width is stored low byte first. It stays 40 although the last frame is 80 x 60, and
    // every frame reads back at 40 x 30 below.
    EXPECT_EQ(quint8(bytes[6]) | quint8(bytes[7]) << 8, 40); // logical screen width
    // The Netscape block: loop count 0, repeat without end.
    EXPECT_TRUE(bytes.contains(QByteArray("\x21\xFF\x0B" "NETSCAPE2.0\x03\x01\x00\x00\x00", 19)));
    // One graphic control block per frame, each with 37 hundredths.
    EXPECT_EQ(bytes.count(QByteArray("\x21\xF9\x04\x00\x25\x00", 6)), 4);
    EXPECT_TRUE(bytes.endsWith(";"));

    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "gif");
    EXPECT_EQ(reader.imageCount(), 4);
    // Qt's reader gives -1 for a file that loops without end.
    EXPECT_EQ(reader.loopCount(), -1);
    for (const QColor& colour : colours) {
        const QImage frame = reader.read();
        ASSERT_FALSE(frame.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(frame.size(), QSize(40, 30));
        // The delay given in hundredths comes back in milliseconds: 37 gives 370.
        EXPECT_EQ(reader.nextImageDelay(), 370);
        // Both corners and the centre are sampled, so the colour must cover the whole frame.
        for (QPoint p : {QPoint(0, 0), QPoint(39, 29), QPoint(20, 15)}) {
            const QColor read = frame.pixelColor(p);
            EXPECT_NEAR(read.red(), colour.red(), 8);
            EXPECT_NEAR(read.green(), colour.green(), 8);
            EXPECT_NEAR(read.blue(), colour.blue(), 8);
        }
    }
}

TEST(GifWriter, SaveReleasesAndReportsAFolderThatIsNotThere)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TAnimatedGif gif;
    gif.Start(Solid(Qt::red), 50);
    // Saving into a folder that does not exist fails and still leaves the gif inactive, so Start
    // must be called again before the next save.
    EXPECT_FALSE(gif.Save(folder.filePath(QStringLiteral("missing/a.gif"))));
    EXPECT_FALSE(gif.Active());
    gif.Start(Solid(Qt::red), 50);
    EXPECT_TRUE(gif.Save(folder.filePath(QStringLiteral("a.gif"))));
    EXPECT_FALSE(gif.Active());
    QImageReader reader(folder.filePath(QStringLiteral("a.gif")));
    // The written file holds only the started frame.
    EXPECT_EQ(reader.imageCount(), 1);
}

} // namespace
