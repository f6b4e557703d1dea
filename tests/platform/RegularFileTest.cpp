// Files the program reads are opened only when they are regular files, and at
// once: a pipe in their place would make the open wait for a writer.
#include "platform/RegularFile.h"

#include "PipeWatchdog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

TEST(RegularFile, OnlyARegularFileIsOpenedAndNothingWaits)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("text.ini"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("10\n20\n");
    }
    const QString pipe = dir.filePath(QStringLiteral("pipe.ini"));
    const QString linkToPipe = dir.filePath(QStringLiteral("link.ini"));
    ASSERT_TRUE(QFile::link(pipe, linkToPipe));
    PipeWatchdog watchdog(pipe);
    ASSERT_TRUE(watchdog.Made());

    struct Case {
        QString path;
        TFileKind kind;
        const char* reason; // in the reason of a refusal; null: opened
    };
    const Case cases[] = {
        {text, TFileKind::Regular, nullptr},
        {pipe, TFileKind::Pipe, "pipe"},
        {linkToPipe, TFileKind::Pipe, "pipe"},
        {dir.path(), TFileKind::Folder, "folder"},
        {QStringLiteral("/dev/null"), TFileKind::Device, "device"},
        {dir.filePath(QStringLiteral("none.ini")), TFileKind::Missing, "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(FileKindAt(c.path), c.kind);
        QFile file(c.path);
        QString reason;
        const bool opened = OpenRegularFile(file, &reason);
        EXPECT_EQ(opened, c.reason == nullptr) << reason.toStdString();
        if (opened) {
            EXPECT_EQ(file.readAll(), QByteArray("10\n20\n"));
            EXPECT_EQ(file.fileName(), c.path);
        } else {
            EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << reason.toStdString();
            EXPECT_FALSE(file.isOpen());
        }
    }
    EXPECT_FALSE(watchdog.Fired());
}
