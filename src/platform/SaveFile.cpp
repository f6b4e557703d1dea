#include "platform/SaveFile.h"

#include "platform/PathBytes.h"
#include "platform/RegularFile.h"
#include "platform/TerminationCleanup.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString (*RefusalTexts)(TSaveRefusal) = nullptr;
QString (*JobFileGuard)(const QString&) = nullptr;
thread_local unsigned OwnFilesSaving = 0;
QString ProtectedPath;

bool StatPath(const QString& path, struct stat& st)
{
    const QByteArray name = PathToBytes(path);
    return !name.isEmpty() && ::stat(name.constData(), &st) == 0;
}

} // namespace

bool SameFileOnDisk(const QString& a, const QString& b)
{
    struct stat sa, sb;
    if (StatPath(a, sa) && StatPath(b, sb))
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

namespace {

// The refusal of a save to `path`; a job file's reason (the guard's) in `jobFault`.
TSaveRefusal TargetRefusal(const QString& path, QString& jobFault)
{
    if (!ProtectedPath.isEmpty() && SameFileOnDisk(path, ProtectedPath))
        return TSaveRefusal::ProtectedFile;
    struct stat st;
    const bool exists = StatPath(path, st);
    if (exists && !S_ISREG(st.st_mode))
        return TSaveRefusal::NotRegular;
    jobFault = JobFileSaveFault(path);
    if (!jobFault.isEmpty())
        return TSaveRefusal::JobFile;
    if (!exists)
        return TSaveRefusal::None; // a new file (or one the save itself will fail on)
    // The mode bits count also for the superuser, whom access() lets write anything.
    const QByteArray name = PathToBytes(path);
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(name.constData(), W_OK) != 0)
        return TSaveRefusal::ReadOnly;
    return TSaveRefusal::None;
}

} // namespace

TSaveRefusal SaveTargetRefusal(const QString& path)
{
    QString jobFault;
    return TargetRefusal(path, jobFault);
}

QString SaveRefusalText(TSaveRefusal refusal)
{
    if (refusal == TSaveRefusal::None)
        return {};
    if (RefusalTexts)
        return RefusalTexts(refusal);
    switch (refusal) {
    case TSaveRefusal::NotRegular:
        return QStringLiteral("This is not a regular file but a folder, a device or a pipe.");
    case TSaveRefusal::ReadOnly:
        return QStringLiteral("The file is read-only.");
    case TSaveRefusal::ProtectedFile:
        return QStringLiteral("This is the job file being calculated.");
    case TSaveRefusal::NameNotText:
        return QStringLiteral("This file name is not UTF-8 text; this save cannot write under it.");
    case TSaveRefusal::JobFile:
        return QStringLiteral("This is a job file; only saving the job writes it.");
    case TSaveRefusal::None:
        break;
    }
    return {};
}

void SetSaveRefusalTexts(QString (*text)(TSaveRefusal))
{
    RefusalTexts = text;
}

QString SaveTargetFault(const QString& path)
{
    QString jobFault;
    const TSaveRefusal refusal = TargetRefusal(path, jobFault);
    return refusal == TSaveRefusal::JobFile ? jobFault : SaveRefusalText(refusal);
}

void SetJobFileGuard(QString (*guard)(const QString&))
{
    JobFileGuard = guard;
}

QString JobFileSaveFault(const QString& path)
{
    return JobFileGuard ? JobFileGuard(path) : QString();
}

bool SavingOwnFile(TOwnFile file)
{
    return (OwnFilesSaving & unsigned(file)) != 0;
}

TOwnFileSave::TOwnFileSave(TOwnFile file) : previous_(OwnFilesSaving)
{
    OwnFilesSaving |= unsigned(file);
}

TOwnFileSave::~TOwnFileSave()
{
    OwnFilesSaving = previous_;
}

TProtectedFromSaves::TProtectedFromSaves(const QString& path) : previous_(ProtectedPath)
{
    ProtectedPath = path;
}

TProtectedFromSaves::~TProtectedFromSaves()
{
    ProtectedPath = previous_;
}

bool OpenSaveFile(QSaveFile& file, QString* reason)
{
    // Qt would write under another name.
    const QString fault = HoldsKeptBytes(file.fileName()) ? SaveRefusalText(TSaveRefusal::NameNotText)
                                                          : SaveTargetFault(file.fileName());
    if (!fault.isEmpty()) {
        if (reason)
            *reason = fault;
        return false;
    }
    errno = 0;
    if (file.open(QIODevice::WriteOnly))
        return true;
    if (reason)
        *reason = SaveFailureReason(file, errno);
    return false;
}

namespace {

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes all of `bytes` to `fd`; the error number, or 0.
int WriteAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, p, size_t(left));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return done < 0 ? errno : ENOSPC;
        p += done;
        left -= done;
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// A file written anew beside its target

namespace {

// The longest name of a folder entry.
constexpr qsizetype LongestName = NAME_MAX;

qsizetype NameLength(const QByteArray& path)
{
    return path.size() - (path.lastIndexOf('/') + 1);
}

// Eight random letters and digits.
QByteArray RandomPart()
{
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray part(8, '0');
    for (char& c : part)
        c = digits[QRandomGenerator::global()->bounded(36)];
    return part;
}

// Creates a file of a new name exclusively: `name(random part)` with new random
// parts until one is free; the descriptor, or -1 with errno set.
template <typename Name>
int CreateExclusively(Name name, QByteArray& created)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        created = name(RandomPart());
        const int fd = ::open(created.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Creates a file of a new name beside `target` (its bytes), exclusively: the
// target's name with a random part and ".tmp" added, or, where that name would
// be too long for the folder, a short name of the program's own; the
// descriptor, or -1 with errno set.
int CreateBeside(const QByteArray& target, QByteArray& temporary)
{
    const QByteArray folder = target.left(target.lastIndexOf('/') + 1);
    const bool fits = NameLength(target) + 1 + 8 + 4 <= LongestName;
    return CreateExclusively(
        [&](const QByteArray& random) {
            return fits ? target + '.' + random + ".tmp" : folder + "calidrex-" + random + ".tmp";
        },
        temporary);
}

// Takes the lock of a file just created, which marks it as in use. False when
// it went before the lock was taken (a run that cleans up took it for a file
// of a run that has ended).
bool LockNewFile(int fd)
{
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR)
            return true; // no locks here: the file stays unlocked, and no clean-up can take it
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

constexpr char ScratchPrefix[] = "calidrex-";

bool IsRandomPart(const char* p)
{
    for (int i = 0; i < 8; ++i)
        if (!((p[i] >= 'a' && p[i] <= 'z') || (p[i] >= '0' && p[i] <= '9')))
            return false;
    return true;
}

// "calidrex-" eight random letters and digits `suffix`, or that name with the
// ending of a replacement's new file.
bool IsScratchName(const char* name, const QByteArray& suffix)
{
    const size_t prefix = sizeof ScratchPrefix - 1;
    const size_t length = std::strlen(name);
    const size_t base = prefix + 8 + size_t(suffix.size());
    if (length < base || std::strncmp(name, ScratchPrefix, prefix) != 0 || !IsRandomPart(name + prefix) ||
        std::memcmp(name + prefix + 8, suffix.constData(), size_t(suffix.size())) != 0)
        return false;
    if (length == base)
        return true;
    return length == base + 1 + 8 + 4 && name[base] == '.' && IsRandomPart(name + base + 1) &&
           std::strcmp(name + base + 9, ".tmp") == 0;
}

// True when the file open at `fd` begins with one of `starts`.
bool BeginsWithOneOf(int fd, const QList<QByteArray>& starts)
{
    qsizetype longest = 0;
    for (const QByteArray& start : starts)
        longest = std::max(longest, start.size());
    QByteArray head(longest, '\0');
    qsizetype got = 0;
    while (got < longest) {
        const ssize_t done = ::pread(fd, head.data() + got, size_t(longest - got), off_t(got));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            break;
        got += done;
    }
    head.truncate(got);
    for (const QByteArray& start : starts)
        if (!start.isEmpty() && head.startsWith(start))
            return true;
    return false;
}

} // namespace

void RemoveEndedScratchFilesBeside(const QString& path, const QString& suffix, const QList<QByteArray>& starts)
{
    const QByteArray target = PathToBytes(path);
    const QByteArray folder = target.left(target.lastIndexOf('/') + 1);
    const QByteArray end = PathToBytes(suffix);
    DIR* dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        if (!IsScratchName(e->d_name, end))
            continue;
        const int fd = ::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened, named;
        // A live run holds the lock of its file; only a file still under this
        // name goes, and only one that holds what a run writes there.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino && BeginsWithOneOf(fd, starts))
            ::unlinkat(dirFd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

QString CreateScratchFileBeside(const QString& path, const QString& suffix, QString* reason, int* lock)
{
    const QByteArray target = PathToBytes(path);
    const QByteArray folder = target.left(target.lastIndexOf('/') + 1);
    const QByteArray end = PathToBytes(suffix);
    if (target.isEmpty()) {
        if (reason)
            *reason = ErrorText(ENOENT);
        return QString();
    }
    QByteArray created;
    for (int attempt = 0;; ++attempt) {
        const int fd = CreateExclusively(
            [&](const QByteArray& random) { return folder + ScratchPrefix + random + end; }, created);
        if (fd < 0) {
            if (reason)
                *reason = ErrorText(errno);
            return QString();
        }
        if (!lock) {
            ::close(fd);
            break;
        }
        if (LockNewFile(fd)) {
            *lock = fd;
            break;
        }
        ::close(fd);
        if (attempt == 10) {
            if (reason)
                *reason = ErrorText(ENOENT);
            return QString();
        }
    }
    return PathFromBytes(created);
}

TReplacementFile::~TReplacementFile()
{
    Discard();
    if (kept_ >= 0)
        ::close(kept_);
}

int TReplacementFile::TakeLock()
{
    const int fd = kept_;
    kept_ = -1;
    return fd;
}

void TReplacementFile::Discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.isEmpty())
        ::unlink(temporary_.constData());
    temporary_.clear();
    cleanup_.Clear();
}

bool TReplacementFile::Open(const QString& path, bool scratch, QString* reason, bool lock)
{
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    Discard();
    error_ = 0;
    target_ = PathToBytes(path);
    if (target_.isEmpty())
        return fail(ErrorText(ENOENT));
    struct stat st;
    const bool exists = ::lstat(target_.constData(), &st) == 0;
    if (scratch) {
        // The name itself counts, not where a link there leads.
        struct stat protectedFile;
        if (exists && S_ISDIR(st.st_mode))
            return fail(SaveRefusalText(TSaveRefusal::NotRegular));
        if (exists && !ProtectedPath.isEmpty() && StatPath(ProtectedPath, protectedFile) &&
            protectedFile.st_dev == st.st_dev && protectedFile.st_ino == st.st_ino)
            return fail(SaveRefusalText(TSaveRefusal::ProtectedFile));
    } else {
        if (const QString fault = SaveTargetFault(path); !fault.isEmpty())
            return fail(fault);
        // A link stays a link: its target is replaced.
        if (exists && S_ISLNK(st.st_mode)) {
            char* resolved = ::realpath(target_.constData(), nullptr);
            if (resolved) {
                target_ = resolved;
                std::free(resolved);
            }
        }
    }
    locked_ = lock;
    for (int attempt = 0;; ++attempt) {
        fd_ = CreateBeside(target_, temporary_);
        if (fd_ < 0) {
            temporary_.clear();
            return fail(ErrorText(errno));
        }
        if (!lock || LockNewFile(fd_))
            break;
        ::close(fd_); // removed before it was locked: a new one
        fd_ = -1;
        temporary_.clear();
        if (attempt == 10)
            return fail(ErrorText(ENOENT));
    }
    // A file replaced keeps its permissions.
    struct stat existing;
    if (!scratch && ::stat(target_.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(fd_, existing.st_mode & 07777);
    cleanup_.Set(PathFromBytes(temporary_));
    return true;
}

bool TReplacementFile::Write(const QByteArray& bytes)
{
    if (fd_ < 0)
        return false;
    if (error_ == 0)
        error_ = WriteAll(fd_, bytes);
    return error_ == 0;
}

bool TReplacementFile::Commit(QString* reason)
{
    if (fd_ < 0) {
        if (reason)
            *reason = ErrorText(EBADF);
        return false;
    }
    // A locked file stays open: its lock goes with the descriptor.
    if (!locked_) {
        if (::close(fd_) != 0 && error_ == 0)
            error_ = errno;
        fd_ = -1;
    }
    if (error_ == 0 && ::rename(temporary_.constData(), target_.constData()) != 0)
        error_ = errno;
    if (error_ != 0) {
        if (reason)
            *reason = ErrorText(error_);
        Discard();
        return false;
    }
    if (locked_) {
        kept_ = fd_;
        fd_ = -1;
    }
    temporary_.clear();
    cleanup_.Clear();
    return true;
}

QString TReplacementFile::TemporaryPath() const
{
    return fd_ >= 0 ? PathFromBytes(temporary_) : QString();
}

QString WriteFailureReason(const QString& path)
{
    const int fd = ::open(PathToBytes(path).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return ErrorText(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return ErrorText(error);
    }
    // Up to 1 MiB more: past the slack of the last block of a full disk, and
    // past a file-size limit the file has reached.
    static const char zeros[64 * 1024] = {};
    int error = 0;
    off_t at = st.st_size;
    while (error == 0 && at - st.st_size < 1024 * 1024) {
        const ssize_t done = ::pwrite(fd, zeros, sizeof zeros, at);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            error = done < 0 ? errno : ENOSPC;
        else
            at += done;
    }
    if (::ftruncate(fd, st.st_size) != 0 && error == 0)
        error = errno;
    ::close(fd);
    return error != 0 ? ErrorText(error) : QString();
}

bool ReplaceScratchFile(const QString& path, const QByteArray& bytes, QString* reason, int* lock)
{
    TReplacementFile file;
    if (!file.Open(path, true, reason, lock != nullptr))
        return false;
    file.Write(bytes);
    if (!file.Commit(reason))
        return false;
    // The new file holds its lock under the name before the old one lets go.
    if (lock) {
        if (*lock >= 0)
            ::close(*lock);
        *lock = file.TakeLock();
    }
    return true;
}

bool ReplaceFileBytes(const QString& path, const QByteArray& bytes, QString* reason)
{
    // A name that is no text, or one too long for QSaveFile's temporary name beside it.
    if (HoldsKeptBytes(path) || NameLength(PathToBytes(path)) + 7 > LongestName) {
        TReplacementFile file;
        if (!file.Open(path, false, reason))
            return false;
        file.Write(bytes);
        return file.Commit(reason);
    }
    QSaveFile file(path);
    if (!OpenSaveFile(file, reason))
        return false;
    errno = 0;
    if (file.write(bytes) == bytes.size() && CommitSaveFile(file))
        return true;
    const int error = errno;
    if (reason)
        *reason = SaveFailureReason(file, error);
    file.cancelWriting();
    return false;
}

bool ReadExistingFile(const QString& path, QByteArray& bytes, QString* reason)
{
    bytes.clear();
    const int fd = ::open(PathToBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        if (reason)
            *reason = ErrorText(errno);
        return false;
    }
    // A pipe or a device would never end, or never begin.
    struct stat st {};
    const bool statted = ::fstat(fd, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        const QString why = statted ? NotRegularFileText(FileKindAt(path)) : ErrorText(errno);
        ::close(fd);
        if (reason)
            *reason = why;
        return false;
    }
    char piece[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            const int error = got < 0 ? errno : 0;
            ::close(fd);
            if (error != 0 && reason)
                *reason = ErrorText(error);
            return error == 0;
        }
        bytes.append(piece, qsizetype(got));
    }
}

bool PdfBytesWhole(const QByteArray& bytes)
{
    if (!bytes.startsWith("%PDF-"))
        return false;
    QByteArray tail = bytes.right(1024).trimmed();
    if (!tail.endsWith("%%EOF"))
        return false;
    tail.chop(5);
    const qsizetype at = tail.lastIndexOf("startxref");
    if (at < 0)
        return false;
    bool ok = false;
    const qlonglong offset = tail.mid(at + 9).trimmed().toLongLong(&ok);
    if (!ok || offset < 0 || offset >= bytes.size())
        return false;
    // A cross-reference table, or a cross-reference stream object.
    const QByteArray there = bytes.mid(offset, 32);
    return there.startsWith("xref") || there.contains(" obj");
}
