// Where a save may go, and the files a run removes when it is told to end.

#include "platform/SaveFile.h"
#include "platform/TerminationCleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>

namespace {

QByteArray SaveTestBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void PutSaveTestBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

} // namespace

// A save never goes over a folder, a device, a pipe, a read-only file or the
// protected job: the target stays what it was, with its bytes and mode.
TEST(SaveFile, RefusedTargetsStayAsTheyWere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString job = dir.filePath(QStringLiteral("job.Calidrex"));
    PutSaveTestBytes(job, "the job\r\n");
    const TProtectedFromSaves keepJob(job);

    const struct {
        const char* name;
        std::function<void(const QString&)> make;
        TSaveRefusal refusal;
    } cases[] = {
        {"fifo", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0644), 0); },
         TSaveRefusal::NotRegular},
        {"null", [](const QString& p) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), p)); },
         TSaveRefusal::NotRegular},
        {"folder", [](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); }, TSaveRefusal::NotRegular},
        {"readonly.csv",
         [](const QString& p) {
             PutSaveTestBytes(p, "kept\n");
             ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0444), 0);
         },
         TSaveRefusal::ReadOnly},
        {"job.Calidrex", [](const QString&) {}, TSaveRefusal::ProtectedFile},
        {"link-to-job", [&job](const QString& p) { ASSERT_TRUE(QFile::link(job, p)); },
         TSaveRefusal::ProtectedFile},
        {"writable.csv", [](const QString& p) { PutSaveTestBytes(p, "old\n"); }, TSaveRefusal::None},
        {"new.csv", [](const QString&) {}, TSaveRefusal::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        c.make(path);
        const mode_t mode = ModeOf(path);
        const QByteArray before = S_ISREG(mode) ? SaveTestBytes(path) : QByteArray();
        EXPECT_EQ(SaveTargetRefusal(path), c.refusal);

        QString reason;
        const bool saved = ReplaceFileBytes(path, "new\n", &reason);
        EXPECT_EQ(saved, c.refusal == TSaveRefusal::None);
        if (saved) {
            EXPECT_EQ(SaveTestBytes(path), QByteArray("new\n"));
            continue;
        }
        EXPECT_EQ(reason, SaveRefusalText(c.refusal));
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(ModeOf(path), mode);
        if (S_ISREG(mode)) {
            EXPECT_EQ(SaveTestBytes(path), before);
        }
    }
    EXPECT_EQ(SaveTestBytes(job), QByteArray("the job\r\n"));
}

TEST(SaveFile, TheJobIsProtectedOnlyWhileItsGuardLives)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString job = dir.filePath(QStringLiteral("job.Calidrex"));
    PutSaveTestBytes(job, "the job\r\n");
    {
        const TProtectedFromSaves keepJob(job);
        QSaveFile file(job);
        QString reason;
        EXPECT_FALSE(OpenSaveFile(file, &reason));
        EXPECT_EQ(reason, SaveRefusalText(TSaveRefusal::ProtectedFile));
    }
    EXPECT_TRUE(ReplaceFileBytes(job, "saved again\r\n"));
    EXPECT_EQ(SaveTestBytes(job), QByteArray("saved again\r\n"));
}

// A scratch file is written anew: a link under its name is replaced, its
// target stays; a folder under its name is refused; so is the protected file
// under that very name. A failed write leaves the old file and no other.
TEST(SaveFile, ScratchFileIsCreatedAnewNeverThroughAName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString victim = dir.filePath(QStringLiteral("victim"));
    const QString part = dir.filePath(QStringLiteral("job.TMU.part"));
    PutSaveTestBytes(victim, "someone's file");
    ASSERT_TRUE(QFile::link(victim, part));
    QString reason;
    ASSERT_TRUE(ReplaceScratchFile(part, "report so far", &reason)) << reason.toStdString();
    EXPECT_EQ(SaveTestBytes(victim), QByteArray("someone's file"));
    EXPECT_FALSE(QFileInfo(part).isSymLink());
    EXPECT_EQ(SaveTestBytes(part), QByteArray("report so far"));

    // Over the protected file itself (the name, not a link to it): refused.
    {
        const TProtectedFromSaves keep(part);
        EXPECT_FALSE(ReplaceScratchFile(part, "other", &reason));
        EXPECT_EQ(reason, SaveRefusalText(TSaveRefusal::ProtectedFile));
    }
    const QString folder = dir.filePath(QStringLiteral("folder.part"));
    ASSERT_TRUE(QDir().mkdir(folder));
    EXPECT_FALSE(ReplaceScratchFile(folder, "x", &reason));
    EXPECT_EQ(reason, SaveRefusalText(TSaveRefusal::NotRegular));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 3);
}

// The scratch files of runs that ended go: named as a run names them, unlocked,
// and holding what a run writes there (they begin as it begins). A file of
// such a name that holds anything else is a user's and stays, and so does one
// that a live run holds locked.
TEST(SaveFile, OnlyScratchFilesARunWroteAreRemoved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QList<QByteArray> starts = {"{\\rtf1 a report", "**** a report"};
    const struct {
        const char* name;
        QByteArray bytes;
        bool removed;
    } cases[] = {
        {"calidrex-abcdefgh.TMU.part", "X\n", false},
        {"calidrex-abcdefg1.TMU.part", "{\\rtf1 a report so far", true},
        {"calidrex-abcdefg2.TMU.part", "**** a report so far", true},
        {"calidrex-abcdefg3.TMU.part.x1y2z3w4.tmp", "**** a report half", true},
        {"calidrex-abcdefg4.TMU.part.x1y2z3w4.tmp", "a user's", false},
        {"calidrex-abcdefg5.TMU.part", "", false},
        {"calidrex-abcdefg6.TMU.part", "**** a rep", false},
        {"calidrex-abcdefg7.TMU.part", " **** a report", false},
        {"calidrex-abcdefg8.TMU.partx", "**** a report", false},
    };
    for (const auto& c : cases)
        PutSaveTestBytes(dir.filePath(QLatin1String(c.name)), c.bytes);
    // The file of a live run: its lock is held.
    const QString live = dir.filePath(QStringLiteral("calidrex-live0000.TMU.part"));
    PutSaveTestBytes(live, "**** a report, live");
    const int liveFd = ::open(QFile::encodeName(live).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(liveFd, 0);
    ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);

    RemoveEndedScratchFilesBeside(dir.filePath(QStringLiteral("job.TMU")), QStringLiteral(".TMU.part"), starts);
    ::close(liveFd);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QFileInfo::exists(dir.filePath(QLatin1String(c.name))), !c.removed);
        if (!c.removed)
            EXPECT_EQ(SaveTestBytes(dir.filePath(QLatin1String(c.name))), c.bytes);
    }
    EXPECT_EQ(SaveTestBytes(live), QByteArray("**** a report, live"));
}

// SIGTERM, SIGINT, SIGHUP and the other signals that end a process remove the
// named files, then end the process by the signal; a file whose name was
// cleared stays. SIGXFSZ is ignored: a write past the size limit fails.
TEST(TerminationCleanup, SignalsRemoveTheNamedFilesAndEndTheProcess)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU}) {
        SCOPED_TRACE(signalNumber);
        const QString part = dir.filePath(QStringLiteral("job.TMU.part"));
        const QString kept = dir.filePath(QStringLiteral("kept"));
        PutSaveTestBytes(part, "growing");
        PutSaveTestBytes(kept, "kept");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(signalNumber, SIG_DFL);
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            InstallTerminationCleanup();
            TRemovedOnTermination removed(part);
            TRemovedOnTermination cleared(kept);
            cleared.Clear();
            ::raise(signalNumber);
            ::_exit(0); // not reached
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signalNumber);
        EXPECT_FALSE(QFile::exists(part));
        EXPECT_TRUE(QFile::exists(kept));
    }
}

// A named folder goes with its files, more of them than one listing of the
// folder holds; a file beside it stays.
TEST(TerminationCleanup, SignalRemovesANamedFolderWithItsFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("Calidrex-preview"));
    ASSERT_TRUE(QDir().mkdir(folder));
    for (int k = 0; k < 120; ++k)
        PutSaveTestBytes(folder + QStringLiteral("/PreviewMetafile%1.CPR").arg(k), "page");
    const QString beside = dir.filePath(QStringLiteral("beside"));
    PutSaveTestBytes(beside, "kept");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGTERM, SIG_DFL);
        InstallTerminationCleanup();
        TRemovedOnTermination removed;
        removed.SetFolder(folder);
        ::raise(SIGTERM);
        ::_exit(0); // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFile::exists(beside));
}

// A file another writer filled up to the size limit: the reason is the
// system's, and the file keeps its bytes; a file that can grow has no reason.
TEST(SaveFile, WriteFailureReasonOfAFileThatCannotGrow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("print.pdf"));
    PutSaveTestBytes(file, QByteArray(1000, 'x'));
    EXPECT_EQ(WriteFailureReason(file), QString());
    EXPECT_EQ(SaveTestBytes(file), QByteArray(1000, 'x'));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool told = WriteFailureReason(file) == QString::fromLocal8Bit(std::strerror(EFBIG));
        ::_exit(told && SaveTestBytes(file) == QByteArray(1000, 'x') ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(TerminationCleanup, FileSizeLimitFailsTheWrite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("report.TMU"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        InstallTerminationCleanup();
        QString reason;
        const bool written = ReplaceScratchFile(file, QByteArray(1000, 'x'), &reason);
        ::_exit(!written && reason == QString::fromLocal8Bit(std::strerror(EFBIG)) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// A signal the process was started to ignore (as under nohup) stays ignored.
TEST(TerminationCleanup, IgnoredSignalStaysIgnored)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGHUP, SIG_IGN);
        InstallTerminationCleanup();
        ::raise(SIGHUP);
        ::_exit(7);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 7);
}
