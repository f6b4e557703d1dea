// What a job reader reads as a job, the write guard protects, whatever its
// first line or name: every writer but the job writer is refused it (text
// 3987, naming the file) and it stays as it was. A job whose reading goes
// wrong keeps its protection by its first lines; a file that no reader takes
// is written. Asking the readers leaves the open job and the session as they
// were.
#include "JobFileTestSupport.h"

#include "app/JobFileCommon.h"
#include "app/JobFileGuard.h"
#include "app/ResourceLocalizer.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFileInfo>

#include <thread>

namespace {

QByteArray DataFile(const char* name)
{
    return FileBytes(TestDataFolder() + QLatin1Char('/') + QLatin1String(name));
}

// The bytes with their first line replaced.
QByteArray WithFirstLine(const QByteArray& bytes, const QByteArray& line)
{
    return line + bytes.mid(bytes.indexOf("\r\n"));
}

struct TGuardCase {
    const char* what;
    const char* name;
    QByteArray bytes;
    int readerKind;  // what JobKindByReaders says
    bool protectedFile;
};

std::vector<TGuardCase> GuardCases()
{
    const QByteArray job1D = DataFile("jobs/default.Calidrex");
    const QByteArray older1D = DataFile("jobs/older-layout.Calidrex");
    const QByteArray job3D = DataFile("report/column.Calidrex3D");
    QByteArray damaged = job1D;
    damaged.replace(damaged.indexOf("\r\n1\r\n"), 5, "\r\n1x\r\n");
    return {
        {"a one-dimensional job", "job.Calidrex", job1D, 1, true},
        {"a job of the older layout", "older.Calidrex", older1D, 1, true},
        {"a one-dimensional job whose first line is MyJob", "odd.Calidrex", WithFirstLine(job1D, "MyJob"), 1, true},
        {"the same under another name", "odd.txt", WithFirstLine(job1D, "MyJob"), 1, true},
        {"a one-dimensional job whose first line is empty", "empty-first.Calidrex", WithFirstLine(job1D, ""), 1, true},
        {"a three-dimensional job", "column.Calidrex3D", job3D, 3, true},
        {"a three-dimensional job whose header follows blank lines", "column blank.Calidrex3D",
         WithFirstLine(job3D, "MyJob\r\n\r\n\r\n\r\n"), 3, true},
        {"a job whose reading goes wrong", "damaged.Calidrex", damaged, 0, true},
        {"a report", "job.TMU", DataFile("report/column.plain.TMU"), 0, false},
        {"a text", "notes.Calidrex", "MyJob\r\n\r\nnot a job at all\r\n", 0, false},
        {"an empty file", "empty.Calidrex", QByteArray(), 0, false},
    };
}

} // namespace

TEST(JobFileGuard, WhatAReaderReadsAsAJobIsProtected)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const TGuardCase& c : GuardCases()) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        PutFileBytes(path, c.bytes);
        EXPECT_EQ(JobKindByReaders(path), c.readerKind);
        const QString fault = JobFileWriteFault(path);
        const QString expected =
            c.protectedFile ? LoadUIText(3987).arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()))
                            : QString();
        EXPECT_EQ(fault.toStdString(), expected.toStdString());

        // A writer other than the job writer (a print to a file, an export).
        QString reason;
        const bool written = ReplaceFileBytes(path, "%PDF-1.4 a print\r\n", &reason);
        EXPECT_EQ(written, !c.protectedFile) << reason.toStdString();
        if (c.protectedFile) {
            EXPECT_EQ(reason, expected);
            EXPECT_EQ(FileBytes(path), c.bytes);
        }
        // The job writer itself saves over it.
        EXPECT_TRUE(SaveJobFileBytes(path, c.bytes, &reason)) << reason.toStdString();
    }
}

TEST(JobFileGuard, AskingTheReadersLeavesTheOpenJobAsItWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // An open job of its own, and a session, settings and view unlike those a
    // new job or a read leaves (the example's copy open, a result graph shown,
    // the message of a new job asked for).
    InitializeJobData();
    Mode3D = false;
    LayerCount = 3;
    LayerThickness[2] = 0.123;
    ProblemText << QStringLiteral("the open job");
    Model3D.TN3D.assign(1, {5.0});
    SetStateUnlikeANewJob();
    const TJobData job = Job;
    const TStateOutsideTheJob kept;
    MessageRecorder messages;

    for (const TGuardCase& c : GuardCases()) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        PutFileBytes(path, c.bytes);
        JobFileWriteFault(path);
        EXPECT_TRUE(Job == job) << JobDifferences(Job, job);
        EXPECT_EQ(kept.Differences(), "");
    }
    EXPECT_EQ(messages.Count(), 0);

    // Off the main thread the readers are not asked (the job is the main
    // thread's); the first lines still tell.
    const QString odd = dir.filePath(QStringLiteral("odd.Calidrex"));
    const QString usual = dir.filePath(QStringLiteral("usual.Calidrex"));
    PutFileBytes(odd, WithFirstLine(DataFile("jobs/default.Calidrex"), "MyJob"));
    PutFileBytes(usual, DataFile("jobs/default.Calidrex"));
    int kind = 0;
    QString usualFault;
    std::thread([&] {
        kind = JobKindByReaders(odd);
        usualFault = JobFileWriteFault(usual);
    }).join();
    EXPECT_EQ(kind, -1);
    EXPECT_FALSE(usualFault.isEmpty());
    EXPECT_TRUE(Job == job) << JobDifferences(Job, job);
}
