// Page files: stored as they are, or as one zlib stream of level 1.

#include "EmfTestSupport.h"

#include "platform/emf/EmfPageFile.h"
#include "platform/emf/EmfPaintDevice.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Forty lines of text at 600 dpi make the page large enough that its compressed file must come out
// smaller than the page itself.
QByteArray Page()
{
    return emf::RecordEmfPage(QSize(4961, 7016), 600, [](QPainter& p) {
        p.setFont(QFont(QStringLiteral("Liberation Sans"), 10));
        for (int line = 0; line < 40; ++line)
            p.drawText(QPointF(600, 600 + 100 * line), QStringLiteral("Line %1 of the page").arg(line));
    });
}

}  // namespace

TEST(EmfPageFile, CompressedFileIsOneZlibStreamOfLevelOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray page = Page();
    const QString path = dir.filePath(QStringLiteral("PreviewMetafile0.CPR"));
    // The third argument asks for compression; the plain-file test passes false and gets the
    // metafile bytes unchanged.
    ASSERT_TRUE(emf::SavePageFile(path, page, true));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    // zlib header: deflate with a 32K window (0x78), level "fastest" (0x01), a
    // multiple of 31 as a 16-bit number.
    ASSERT_GE(stored.size(), 2);
    EXPECT_EQ(std::uint8_t(stored[0]), 0x78);
    EXPECT_EQ(std::uint8_t(stored[1]), 0x01);
    EXPECT_LT(stored.size(), page.size());
    // Loading with the same flag must undo the compression exactly, byte for byte.
    const std::optional<QByteArray> back = emf::LoadPageFile(path, true);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, page);

    // A second decoder, Python's zlib, checks that the stream follows the standard format; without
    // python3 the test is skipped, but the checks above still count.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed; the outside check of the stream is skipped";
    QProcess run;
    run.start(python, {QStringLiteral("-c"),
                       QStringLiteral("import sys,zlib; sys.stdout.buffer.write(zlib.decompress(open(sys.argv[1],'rb').read()))"),
                       path});
    // The run is given at most 30 seconds to finish.
    ASSERT_TRUE(run.waitForFinished(30000));
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_EQ(run.readAllStandardOutput(), page);
}

TEST(EmfPageFile, PlainFileIsTheMetafile)
{
    QTemporaryDir dir;
    const QByteArray page = Page();
    const QString path = dir.filePath(QStringLiteral("PreviewMetafile3"));
    ASSERT_TRUE(emf::SavePageFile(path, page, false));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), page);
}

TEST(EmfPageFile, DamagedOrMissingFilesGiveNothing)
{
    QTemporaryDir dir;
    const QByteArray compressed = emf::CompressPage(Page());
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // Each case spoils one valid stream in a single way, and every one must expand to nothing.
    const Case cases[] = {
        {"cut short", compressed.left(compressed.size() / 2)},
        {"no zlib header", compressed.mid(2)},
        {"bytes after the stream", compressed + QByteArray("x")},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(emf::ExpandPage(c.bytes).has_value()) << c.what;
    // The second argument caps the expanded size, and the page needs more than 1000 bytes, so the
    // expansion is refused.
    EXPECT_FALSE(emf::ExpandPage(compressed, 1000).has_value()) << "beyond the cap";
    QString error;
    // A missing file gives no page and fills the error text.
    EXPECT_FALSE(emf::LoadPageFile(dir.filePath(QStringLiteral("missing.CPR")), true, &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    // Saving into folders that do not exist fails.
    EXPECT_FALSE(emf::SavePageFile(dir.filePath(QStringLiteral("no/such/folder/page")), Page(), true, &error));
}
