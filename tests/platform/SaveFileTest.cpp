// Where a save may go, and the files a run removes when it is told to end.

#include "platform/SaveFile.h"
#include "platform/TerminationCleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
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
        // A file of another owner: the bits that apply to this process count
        // (for a user other than the superuser, who cannot give a file away,
        // the file stays its own and may be written).
        {"others-readable.csv",
         [](const QString& p) {
             PutSaveTestBytes(p, "kept\n");
             ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0644), 0);
             [[maybe_unused]] const int given = ::chown(QFile::encodeName(p).constData(), 65534, 65534);
         },
         geteuid() == 0 ? TSaveRefusal::ReadOnly : TSaveRefusal::None},
        {"others-group-writable.csv",
         [](const QString& p) {
             PutSaveTestBytes(p, "old\n");
             ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0664), 0);
             [[maybe_unused]] const int given = ::chown(QFile::encodeName(p).constData(), 65534, getegid());
         },
         TSaveRefusal::None},
        {"others-writable-for-all.csv",
         [](const QString& p) {
             PutSaveTestBytes(p, "old\n");
             ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0646), 0);
             [[maybe_unused]] const int given = ::chown(QFile::encodeName(p).constData(), 65534, 65534);
         },
         TSaveRefusal::None},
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

// A name the program made is never written through: a link there goes and the
// new file takes its place, whether it led to a file of the user's, to one of
// another user or nowhere. A name the user chose keeps the desktop's rule: the
// link stays and its target takes the save (a read-only target is refused).
TEST(SaveFile, MadeNameReplacesALinkNeverItsTarget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString own = dir.filePath(QStringLiteral("precious.txt"));
    const QString others = dir.filePath(QStringLiteral("others.txt"));
    const struct {
        const char* what;
        QString target;
        bool readOnly; // of another user: not ours to write
    } cases[] = {
        {"a file of the user's", own, false},
        {"a file of another user", others, true},
        {"nothing (a dangling link)", dir.filePath(QStringLiteral("missing.txt")), false},
    };
    for (const auto& c : cases) {
        for (const TSaveName name : {TSaveName::Made, TSaveName::Chosen}) {
            SCOPED_TRACE(std::string(c.what) + (name == TSaveName::Made ? ", made" : ", chosen"));
            QFile::remove(own);
            QFile::remove(others);
            PutSaveTestBytes(own, "precious\n");
            PutSaveTestBytes(others, "another user's\n");
            // Owned by nobody when we may give it away, read-only to us either way.
            [[maybe_unused]] const int given = ::chown(QFile::encodeName(others).constData(), 65534, 65534);
            ASSERT_EQ(::chmod(QFile::encodeName(others).constData(), 0444), 0);
            const QByteArray before = SaveTestBytes(c.target);
            const QString link = dir.filePath(QStringLiteral("job.TMU"));
            QFile::remove(link);
            ASSERT_TRUE(QFile::link(c.target, link));

            QString reason;
            const bool saved = ReplaceFileBytes(link, "the report\n", &reason, name);
            const bool exists = QFileInfo::exists(c.target);
            if (name == TSaveName::Made) {
                EXPECT_TRUE(saved) << reason.toStdString();
                EXPECT_FALSE(QFileInfo(link).isSymLink());
                EXPECT_EQ(SaveTestBytes(link), QByteArray("the report\n"));
                EXPECT_EQ(SaveTestBytes(c.target), before);
                EXPECT_EQ(QFileInfo::exists(c.target), exists);
                EXPECT_EQ(SaveTargetFault(link, name), QString());
            } else if (c.readOnly) {
                EXPECT_FALSE(saved);
                EXPECT_EQ(reason, SaveRefusalText(TSaveRefusal::ReadOnly));
                EXPECT_EQ(SaveTestBytes(c.target), before);
            } else {
                EXPECT_TRUE(saved) << reason.toStdString();
                EXPECT_EQ(SaveTestBytes(link), QByteArray("the report\n"));
            }
            // Never a temporary file left beside it.
            EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden), QStringList());
            ::chmod(QFile::encodeName(others).constData(), 0644);
        }
    }
}

// A run's scratch file is named from its own identity and locked while the run
// holds it; it grows by what is added, and a save to it fails once something
// else has taken its name (nothing is written there then).
TEST(SaveFile, ScratchFileIsNamedByItsIdentity)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString beside = dir.filePath(QStringLiteral("job.TMU"));
    TScratchFile scratch;
    QString reason;
    ASSERT_TRUE(scratch.Create(beside, QStringLiteral(".TMU.part"), &reason)) << reason.toStdString();
    const QString path = scratch.Path();
    const QString name = QFileInfo(path).fileName();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^calidrex-[a-z0-9]{8}\\.TMU\\.part$")).match(name).hasMatch())
        << name.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    ASSERT_TRUE(scratch.Put("**** a report", &reason));
    ASSERT_TRUE(scratch.Put("**** a report so far", &reason));
    EXPECT_EQ(SaveTestBytes(path), QByteArray("**** a report so far"));
    // Locked: no one else gets its lock while the run holds it.
    const int other = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));
    EXPECT_FALSE(scratch.Put("**** a report so far, and more", &reason));
    EXPECT_EQ(reason, SaveRefusalText(TSaveRefusal::NotRegular));
    scratch.Remove();
    EXPECT_TRUE(QFileInfo(path).isDir()) << "only the run's own file goes";
}

// The scratch files of runs that ended go: named from their own identity, of
// one link, unlocked. A file only named like one stays whatever it holds (a
// user's notes, a copy of a run's file), and so does a live run's file, one
// with a second name, and a link.
TEST(SaveFile, OnlyScratchFilesARunWroteAreRemoved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString beside = dir.filePath(QStringLiteral("job.TMU"));
    const QString suffix = QStringLiteral(".TMU.part");
    const QByteArray report = "****   C a l i d r e x  ****\r\na report so far";
    // A run that ended without removing its file (killed): its name, as the run saw it.
    const auto endedRun = [&] {
        int pipe[2];
        EXPECT_EQ(::pipe(pipe), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe[0]);
            auto* scratch = new TScratchFile; // never destroyed: the run ends as if killed
            const bool made = scratch->Create(beside, suffix) && scratch->Put(report);
            const QByteArray path = made ? QFile::encodeName(scratch->Path()) : QByteArray();
            [[maybe_unused]] const ssize_t sent = ::write(pipe[1], path.constData(), size_t(path.size()));
            ::_exit(0);
        }
        ::close(pipe[1]);
        char path[4096];
        const ssize_t got = ::read(pipe[0], path, sizeof path);
        ::close(pipe[0]);
        ::waitpid(child, nullptr, 0);
        return got > 0 ? QFile::decodeName(QByteArray(path, got)) : QString();
    };
    const QString ended = endedRun(), secondName = endedRun();
    ASSERT_FALSE(ended.isEmpty());
    ASSERT_FALSE(secondName.isEmpty());
    const QString userLink = dir.filePath(QStringLiteral("kept.TMU"));
    ASSERT_EQ(::link(QFile::encodeName(secondName).constData(), QFile::encodeName(userLink).constData()), 0);
    TScratchFile live;
    ASSERT_TRUE(live.Create(beside, suffix));
    ASSERT_TRUE(live.Put(report));
    const QString copy = dir.filePath(QStringLiteral("calidrex-copy0001.TMU.part"));
    ASSERT_TRUE(QFile::copy(ended, copy));
    const QString notes = dir.filePath(QStringLiteral("calidrex-mynotes1.TMU.part"));
    PutSaveTestBytes(notes, "****   C a l i d r e x  ****\nkeep me\n");
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    PutSaveTestBytes(victim, report);
    const QString link = dir.filePath(QStringLiteral("calidrex-linklink.TMU.part"));
    ASSERT_TRUE(QFile::link(victim, link));

    RemoveEndedScratchFilesBeside(beside, suffix);
    EXPECT_FALSE(QFileInfo::exists(ended));
    EXPECT_TRUE(QFileInfo::exists(secondName)) << "a file with a second name is no longer the run's alone";
    EXPECT_EQ(SaveTestBytes(live.Path()), report);
    EXPECT_EQ(SaveTestBytes(copy), report);
    EXPECT_EQ(SaveTestBytes(notes), QByteArray("****   C a l i d r e x  ****\nkeep me\n"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(SaveTestBytes(victim), report);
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
