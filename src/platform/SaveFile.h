#pragma once

#include "platform/TerminationCleanup.h"

#include <QByteArray>
#include <QList>
#include <QSaveFile>
#include <QString>

#include <cerrno>
#include <cstring>

// Who gave the name a save goes to. A name the user chose (in a dialog, the
// file of an editor) is saved as the desktop saves: a symbolic link there
// has its target replaced. A name the program made itself (from the job's
// name, or of its own) never leads the save elsewhere: a link there goes and
// the new file takes its place; only a link to what no save may go over (a
// folder, a device, a job, the program's own files) is refused.
enum class TSaveName { Chosen, Made };

// Why a save may not go to a path. A save goes only over a regular file that
// may be written, or to a new path; never over a folder, a device, a pipe or a
// socket, a read-only file, the file protected for the run (the job being
// calculated), or one of the program's own files (the guard's answer). Every save of the
// program checks its target here first.
enum class TSaveRefusal { None, NotRegular, ReadOnly, ProtectedFile, NameNotText, JobFile };

TSaveRefusal SaveTargetRefusal(const QString& path, TSaveName name = TSaveName::Chosen);
// True when both names lead to one file (through links, or as one name). Two
// names of no existing file are the same when their absolute paths are. Names
// the program made (TSaveName::Made) are compared as they are, links not followed.
bool SameFileOnDisk(const QString& a, const QString& b, TSaveName name = TSaveName::Chosen);
// The reason for a refusal, in the user's language once the texts are set.
QString SaveRefusalText(TSaveRefusal refusal);
// Sets where the reasons come from (the program's text tables).
void SetSaveRefusalTexts(QString (*text)(TSaveRefusal));
// The reason a save to `path` is refused; empty when it is allowed. A job
// file's reason is the guard's, which names the job.
QString SaveTargetFault(const QString& path, TSaveName name = TSaveName::Chosen);

// The program's guard of its own files: the reason a writer may not write
// `path` (a job's file, the open job's report, the settings), or empty. The
// guard lets the writers whose file it is through (SavingOwnFile).
void SetJobFileGuard(QString (*guard)(const QString& path));
// The guard's answer for `path`: empty without a guard.
QString JobFileSaveFault(const QString& path);

// The program's own files, each with the one writer that may write it.
enum class TOwnFile : unsigned {
    Job = 1,      // a job's file: the job writer
    Report = 2,   // the open job's report: the report writer, the editor's save of it
    Settings = 4, // the settings files: the settings store
    Material = 8, // a material-property file: the material writers
};

// True while a TOwnFileSave for `file` lives on this thread.
bool SavingOwnFile(TOwnFile file);

// The saves of this thread are the writer's of `file` while it lives: the
// guard lets them through to that file (all other checks stay).
class TOwnFileSave {
public:
    explicit TOwnFileSave(TOwnFile file);
    ~TOwnFileSave();
    TOwnFileSave(const TOwnFileSave&) = delete;
    TOwnFileSave& operator=(const TOwnFileSave&) = delete;

private:
    unsigned previous_;
};

// The saves of this thread are the job writer's while it lives.
class TJobWriterSave : public TOwnFileSave {
public:
    TJobWriterSave() : TOwnFileSave(TOwnFile::Job) {}
};

// No save goes over `path` (followed through links) while the guard lives.
// One file at a time: a guard replaces the file of an outer one until it ends.
class TProtectedFromSaves {
public:
    explicit TProtectedFromSaves(const QString& path);
    ~TProtectedFromSaves();
    TProtectedFromSaves(const TProtectedFromSaves&) = delete;
    TProtectedFromSaves& operator=(const TProtectedFromSaves&) = delete;

private:
    QString previous_;
};

// Opens `file` for writing when its target allows a save. On failure `reason`
// (when given) says why.
bool OpenSaveFile(QSaveFile& file, QString* reason = nullptr);

// Commits a save file only when its buffered bytes reached the disk. commit()
// alone renames the file into place even when flushing the buffer failed, so a
// full disk would replace the old file with a truncated one. On failure the
// file's errorString() tells why; the temporary file goes with the object.
inline bool CommitSaveFile(QSaveFile& file)
{
    return file.flush() && file.commit();
}

// The reason of a failed write: a write cut short by a full disk sets no error
// on the file, so the system's error of the failing step comes first.
inline QString SaveFailureReason(const QSaveFile& file, int error)
{
    return error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : file.errorString();
}

// A file written anew (exclusively, under a new name beside its target) and put
// in place of its target when whole, so that the target stays as it was until
// then; a file replaced keeps its permissions. The name's bytes are used as
// given (PathBytes.h), also the longest a folder takes. An unfinished file goes
// with the object, also when the process is told to end.
class TReplacementFile {
public:
    TReplacementFile() = default;
    ~TReplacementFile();
    TReplacementFile(const TReplacementFile&) = delete;
    TReplacementFile& operator=(const TReplacementFile&) = delete;

    // A save target is checked as every save's (SaveTargetFault); a link there
    // has its target replaced when the user chose the name, and goes itself
    // when the program made it (TSaveName). A `scratch` file is the program's
    // own: whatever has its name, a link too, is replaced, never written
    // through; only a folder there, or the protected file under that very
    // name, is refused. With `lock` the new file is locked (flock) before
    // anything is written, and keeps its lock once in place (TakeLock).
    bool Open(const QString& path, TSaveName name, QString* reason = nullptr, bool lock = false);
    bool OpenScratch(const QString& path, QString* reason = nullptr, bool lock = false);
    // False from the first failure on.
    bool Write(const QByteArray& bytes);
    // Puts the file in place. On failure `reason` says why and the target stays.
    bool Commit(QString* reason = nullptr);
    // The new file's own name while it is open: another writer (a printer) may
    // fill it by name before Commit.
    QString TemporaryPath() const;
    // After a Commit of a locked file: the descriptor that holds its lock (the
    // caller closes it to let the lock go); -1 otherwise.
    int TakeLock();

private:
    bool OpenTarget(const QString& path, bool scratch, TSaveName name, QString* reason, bool lock);
    void Discard();

    QByteArray target_;
    QByteArray temporary_;
    int fd_ = -1;
    int error_ = 0;
    bool locked_ = false;
    int kept_ = -1;
    TRemovedOnTermination cleanup_;
};

// Why a file that another writer (a printer) filled by name came out short: the
// error a further write to it gets now, as the system says it ("File too
// large", "No space left on device"); empty when the file can grow. The file
// keeps its bytes. A file-size limit must fail the write, not end the process
// (InstallTerminationCleanup ignores SIGXFSZ).
QString WriteFailureReason(const QString& path);

// Whether `bytes` are a whole PDF file: it starts as one, ends with its
// end-of-file mark, and its last cross-reference offset points at a
// cross-reference section (a write lost on the way moves it). A printer that
// wrote a PDF file by name is checked with it before the file is put in place.
bool PdfBytesWhole(const QByteArray& bytes);

// Reads the whole file `path` (its bytes as given); no file there reads as
// empty. On failure `reason` (when given) says why.
bool ReadExistingFile(const QString& path, QByteArray& bytes, QString* reason = nullptr);

// A run's own scratch file beside a file: "calidrex-", eight letters and
// digits that the file takes from its own identity (device and inode), then a
// suffix (where the file system cannot give it that name, it keeps the one it
// was made under, and is never removed by another run); locked (flock) for as
// long as the object holds it. No other file
// has such a name by chance, nor keeps it as a copy, so a later run removes
// only what a run wrote (RemoveEndedScratchFilesBeside). The file goes with
// the object.
class TScratchFile {
public:
    TScratchFile() = default;
    ~TScratchFile();
    TScratchFile(const TScratchFile&) = delete;
    TScratchFile& operator=(const TScratchFile&) = delete;

    // Makes the file in the folder of `beside`, exclusively. On failure
    // `reason` (when given) says why.
    bool Create(const QString& beside, const QString& suffix, QString* reason = nullptr);
    // The file holds `bytes`: what it holds already is their start, so only the
    // rest is written. Fails (with `reason`) when a write fails or the name no
    // longer leads to this file (something took it).
    bool Put(const QByteArray& bytes, QString* reason = nullptr);
    // Removes the file when its name still leads to it; the lock goes.
    void Remove();
    // Empty when there is none.
    QString Path() const;

private:
    QByteArray path_;
    int fd_ = -1;
    qsizetype written_ = 0;
};

// Replaces the scratch file `path` by `bytes` (TReplacementFile, scratch). On
// failure `reason` (when given) says why and `path` stays as it was. With
// `lock`, the new file is locked before it takes the name, and *lock (the
// descriptor holding the old file's lock) is closed and replaced by its own.
bool ReplaceScratchFile(const QString& path, const QByteArray& bytes, QString* reason = nullptr,
                        int* lock = nullptr);

// Removes the scratch files of runs that have ended from the folder of `path`:
// regular files of one link named as TScratchFile names them with `suffix`,
// the mark of the name that of the file's own identity, whose lock no live run
// holds. Nothing else: a file only named like one (a user's, a copy) stays.
void RemoveEndedScratchFilesBeside(const QString& path, const QString& suffix);

// Replaces `path` by `bytes` through a temporary file beside it (which has a
// short name of its own where the name of `path` leaves no room). On failure
// `reason` (when given) says why as the system does ("No space left on device").
// A link at `path` is followed or replaced as `name` says (TSaveName).
bool ReplaceFileBytes(const QString& path, const QByteArray& bytes, QString* reason = nullptr,
                      TSaveName name = TSaveName::Chosen);
