#include "platform/SaveFile.h"

#include "platform/PathBytes.h"
#include "platform/ReadOnlyFile.h"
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

bool StatPath(const QString& path, struct stat& st, bool followLink = true)
{
    const QByteArray name = PathToBytes(path);
    return !name.isEmpty() && (followLink ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) == 0;
}

} // namespace

bool SameFileOnDisk(const QString& a, const QString& b, TSaveName name)
{
    const bool follow = name == TSaveName::Chosen;
    struct stat sa, sb;
    if (StatPath(a, sa, follow) && StatPath(b, sb, follow))
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

namespace {

// True when `path` itself is a symbolic link.
bool IsLinkPath(const QString& path)
{
    const QByteArray name = PathToBytes(path);
    struct stat st;
    return !name.isEmpty() && ::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The refusal of a save to `path`; a job file's reason (the guard's) in `jobFault`.
TSaveRefusal TargetRefusal(const QString& path, TSaveName name, QString& jobFault)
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
    // A link at a name the program made goes: what it leads to is not written.
    if (name == TSaveName::Made && IsLinkPath(path))
        return TSaveRefusal::None;
    // The mode bits count also for the superuser, whom access() lets write anything.
    if (FileIsReadOnly(PathToBytes(path).constData(), st))
        return TSaveRefusal::ReadOnly;
    return TSaveRefusal::None;
}

} // namespace

TSaveRefusal SaveTargetRefusal(const QString& path, TSaveName name)
{
    QString jobFault;
    return TargetRefusal(path, name, jobFault);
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

QString SaveTargetFault(const QString& path, TSaveName name)
{
    QString jobFault;
    const TSaveRefusal refusal = TargetRefusal(path, name, jobFault);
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

// The eight letters and digits a scratch file takes from its identity.
QByteArray IdentityMark(const struct stat& st)
{
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    quint64 h = 0xcbf29ce484222325ull;
    for (const quint64 v : {quint64(st.st_dev), quint64(st.st_ino)})
        for (int i = 0; i < 64; i += 8) {
            h ^= (v >> i) & 0xff;
            h *= 0x100000001b3ull;
        }
    h ^= h >> 29;
    QByteArray mark;
    for (int i = 0; i < 8; ++i, h /= 36)
        mark += digits[h % 36];
    return mark;
}

// The mark in a name "calidrex-" eight letters and digits `suffix`; empty
// for any other name.
QByteArray ScratchNameMark(const char* name, const QByteArray& suffix)
{
    const size_t prefix = sizeof ScratchPrefix - 1;
    if (std::strlen(name) != prefix + 8 + size_t(suffix.size()) || std::strncmp(name, ScratchPrefix, prefix) != 0 ||
        std::memcmp(name + prefix + 8, suffix.constData(), size_t(suffix.size())) != 0)
        return {};
    return QByteArray(name + prefix, 8);
}

QString ErrorOfName(int dirFd, const char* name)
{
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
        return SaveRefusalText(TSaveRefusal::NotRegular);
    return ErrorText(ENOENT);
}

} // namespace

void RemoveEndedScratchFilesBeside(const QString& path, const QString& suffix)
{
    const QByteArray target = PathToBytes(path);
    const QByteArray folder = target.left(target.lastIndexOf('/') + 1);
    const QByteArray end = PathToBytes(suffix);
    DIR* dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray mark = ScratchNameMark(e->d_name, end);
        if (mark.isEmpty())
            continue;
        const int fd = ::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened, named;
        // Only a run's own file (its name from its identity, which no copy
        // has), whose run has let go of its lock, and still under this name.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_nlink == 1 &&
            IdentityMark(opened) == mark && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino)
            ::unlinkat(dirFd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

TScratchFile::~TScratchFile()
{
    Remove();
}

QString TScratchFile::Path() const
{
    return fd_ >= 0 ? PathFromBytes(path_) : QString();
}

bool TScratchFile::Create(const QString& beside, const QString& suffix, QString* reason)
{
    const auto fail = [reason](int error) {
        if (reason)
            *reason = ErrorText(error);
        return false;
    };
    Remove();
    const QByteArray target = PathToBytes(beside);
    if (target.isEmpty())
        return fail(ENOENT);
    const QByteArray folder = target.left(target.lastIndexOf('/') + 1);
    const QByteArray end = PathToBytes(suffix);
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Made under a name of another form, locked, then named by its identity.
        QByteArray made;
        const int fd = CreateExclusively([&](const QByteArray& random) { return folder + ScratchPrefix + random + ".new"; },
                                         made);
        if (fd < 0)
            return fail(errno);
        struct stat st;
        if (!LockNewFile(fd) || ::fstat(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(made.constData());
            return fail(error != 0 ? error : ENOENT);
        }
        const QByteArray named = folder + ScratchPrefix + IdentityMark(st) + end;
        int error = ::renameat2(AT_FDCWD, made.constData(), AT_FDCWD, named.constData(), RENAME_NOREPLACE) == 0
                        ? 0
                        : errno;
        // A file system without that rename: a second name, then the first one goes.
        if (error == EINVAL || error == ENOSYS) {
            error = ::link(made.constData(), named.constData()) == 0 ? 0 : errno;
            if (error == 0)
                ::unlink(made.constData());
        }
        if (error == 0 || error != EEXIST) {
            // Without its identity's name (no way to give it one here) the
            // file is never taken for an ended run's: kept after a kill.
            path_ = error == 0 ? named : made;
            fd_ = fd;
            written_ = 0;
            return true;
        }
        ::close(fd);
        ::unlink(made.constData());
        // That name is taken: another file, another identity.
    }
    return fail(EEXIST);
}

bool TScratchFile::Put(const QByteArray& bytes, QString* reason)
{
    const auto fail = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (fd_ < 0)
        return fail(ErrorText(EBADF));
    const qsizetype slash = path_.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path_.left(slash);
    const QByteArray name = path_.mid(slash + 1);
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return fail(ErrorText(errno));
    struct stat own, named;
    const bool ours = ::fstat(fd_, &own) == 0 && ::fstatat(dirFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                      named.st_dev == own.st_dev && named.st_ino == own.st_ino;
    const QString taken = ours ? QString() : ErrorOfName(dirFd, name.constData());
    ::close(dirFd);
    if (!ours)
        return fail(taken);
    qsizetype from = written_;
    if (bytes.size() < written_ || ::lseek(fd_, off_t(written_), SEEK_SET) < 0) {
        if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) < 0)
            return fail(ErrorText(errno));
        from = 0;
    }
    written_ = from;
    // A part written before a failure is written again from `from`.
    if (const int error = WriteAll(fd_, bytes.mid(from)); error != 0)
        return fail(ErrorText(error));
    written_ = bytes.size();
    return true;
}

void TScratchFile::Remove()
{
    if (fd_ < 0)
        return;
    struct stat own, named;
    if (::fstat(fd_, &own) == 0 && ::lstat(path_.constData(), &named) == 0 && named.st_dev == own.st_dev &&
        named.st_ino == own.st_ino)
        ::unlink(path_.constData());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
    written_ = 0;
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

bool TReplacementFile::Open(const QString& path, TSaveName name, QString* reason, bool lock)
{
    return OpenTarget(path, false, name, reason, lock);
}

bool TReplacementFile::OpenScratch(const QString& path, QString* reason, bool lock)
{
    return OpenTarget(path, true, TSaveName::Made, reason, lock);
}

bool TReplacementFile::OpenTarget(const QString& path, bool scratch, TSaveName name, QString* reason, bool lock)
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
        if (const QString fault = SaveTargetFault(path, name); !fault.isEmpty())
            return fail(fault);
        // A link the user chose stays a link: its target is replaced. One at a
        // name the program made is replaced itself (target_ stays its name).
        if (exists && S_ISLNK(st.st_mode) && name == TSaveName::Chosen) {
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
    // A file replaced keeps its permissions (a link replaced gives none).
    struct stat existing;
    if (!scratch && ::lstat(target_.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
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
    if (!file.OpenScratch(path, reason, lock != nullptr))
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

bool ReplaceFileBytes(const QString& path, const QByteArray& bytes, QString* reason, TSaveName name)
{
    // A name that is no text, one too long for QSaveFile's temporary name
    // beside it, or one the program made (QSaveFile writes through a link).
    if (name == TSaveName::Made || HoldsKeptBytes(path) || NameLength(PathToBytes(path)) + 7 > LongestName) {
        TReplacementFile file;
        if (!file.Open(path, name, reason))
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
