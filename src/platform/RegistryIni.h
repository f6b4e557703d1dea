#pragma once
// Per-user settings store in the shape of the registry the program was designed
// for: keys below the user's root, each holding sub-keys and named values.
// Integers and Booleans are stored as text, reals as 8-byte binary doubles.
// Key and value names are compared without regard to letter case. A value and
// a sub-key of one name are two things: each operation touches only the one
// it names. A value name is one level: a name with '/' or '\\', or an empty
// one, names no value (reads give the default, writes and deletes fail).
//
// The store is one INI file of QSettings in the user's configuration folder
// ($XDG_CONFIG_HOME/Calidrex/Calidrex.ini); a link there is written through.
// When that name (or its lock file) is no regular file, which would hold every
// access, or leads to a file that does not read as settings (a job, material
// properties, a report, any other text), or is past MaxFileBytes, the file is
// not used: the store keeps the settings in memory for the run (a file of its
// own in a private folder), writes answer that they did not reach the file, and
// the user is told once (SetFileNotice). A settings file that is read-only or
// another user's is read (its copy in memory) but never written; a write that
// fails is told once too.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

#include <stdexcept>

class QSettings;
struct TOpenSettings;

// A stored value that does not read as its kind (the text "abc" where a whole
// number is kept), raised by the checked reads.
class ESettingsReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TRegistryIni {
public:
    // `key`: path of the key below the user's root; levels separated by '\' or '/'.
    // The key is created when it is missing (as opening a registry-ini object does).
    explicit TRegistryIni(const QString& key);
    ~TRegistryIni();
    TRegistryIni(const TRegistryIni&) = delete;
    TRegistryIni& operator=(const TRegistryIni&) = delete;

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& ident) const;
    QStringList ReadSection(const QString& section) const; // value names of a sub-key
    QStringList ReadSections() const;                      // sub-key names

    QString ReadString(const QString& section, const QString& ident, const QString& def) const;
    int ReadInteger(const QString& section, const QString& ident, int def) const;
    bool ReadBool(const QString& section, const QString& ident, bool def) const;
    // def also for stored bytes that are no finite number (NaN, infinities).
    double ReadFloat(const QString& section, const QString& ident, double def) const;
    // As ReadInteger and ReadBool, but a value that is there and does not read
    // as a whole number (a Boolean: 0 or 1, true or false) raises
    // ESettingsReadError, which names the value and what it holds.
    int ReadIntegerChecked(const QString& section, const QString& ident, int def) const;
    bool ReadBoolChecked(const QString& section, const QString& ident, bool def) const;
    QByteArray ReadBinary(const QString& section, const QString& ident) const;

    // Writes report failure through their result and Failed().
    bool WriteString(const QString& section, const QString& ident, const QString& value);
    bool WriteInteger(const QString& section, const QString& ident, int value);
    bool WriteBool(const QString& section, const QString& ident, bool value);
    bool WriteFloat(const QString& section, const QString& ident, double value);
    bool WriteBinary(const QString& section, const QString& ident, const QByteArray& value);

    bool DeleteValue(const QString& section, const QString& ident);
    bool EraseSection(const QString& section);

    // A write did not reach the disk.
    bool Failed() const { return failed_; }

    // The settings file.
    static QString FileName();
    // The file beside the settings that keeps the graph window's place, for
    // the graph of the input or of the results.
    static QString GraphSizeFileName(bool input);
    // Every file the program keeps in the settings folder: only the settings
    // store writes them.
    static QStringList OwnFiles();
    // Why the settings file is not used (a pipe, a folder, a file that holds no
    // settings...); empty when it is.
    static QString FileProblem();
    // Why a settings-like file of the program (this store's, the crash
    // library's) may not be read or written: no regular file, or contents that
    // do not read as settings (ReadsAsSettings) or that the program's guard
    // keeps from every writer but their own (a job, material properties); empty
    // when it may, also when there is no file yet. Contents are looked at once
    // for each state of the file.
    static QString SettingsFileFault(const QString& file);
    // Why a settings-like file may be read but not written: it is another
    // user's (written, it would become this user's) or read-only, also for
    // root; empty when neither (or no regular file).
    static QString KeptFileReason(const QString& file);
    // The largest settings file read (the program's own take a few KB): a
    // larger one would hold the start for seconds; it is refused instead.
    static constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;
    // True when `bytes` read as a settings file: nothing but blanks, or text
    // without NUL bytes whose first line that is not blank or a comment is a
    // group header ("[...") or a "name=value" line (a name begins with a letter,
    // a digit, "%", "_", "." or "-").
    static bool ReadsAsSettings(const QByteArray& bytes);
    // The file that stands in for `file` while that one is not used: in a
    // private folder of the run, removed at its end; empty when none can be made.
    static QString MemoryFileFor(const QString& file);

    // Who is told that a settings file is not used, once for each file and
    // reason: `file` names it, `why` says why. Until a receiver is set, notices
    // are written to standard error, or held while HoldFileNotices is in force
    // (which lets the receiver go); setting a receiver hands it the held ones first. A null receiver goes back
    // to standard error.
    using TFileNotice = std::function<void(const QString& file, const QString& why)>;
    static void HoldFileNotices();
    static void SetFileNotice(TFileNotice notice);
    static void TellFileProblem(const QString& file, const QString& why);
    // Why-text of a file that holds no settings (`target`: the file it is).
    static void SetNotSettingsText(QString (*text)(const QString& target));
    // Why-text of a settings file that is read but not written: another
    // user's (`otherUser`), or read-only.
    static void SetKeptFileText(QString (*text)(bool otherUser));
    // Why-text of a file larger than MaxFileBytes (`size`, `limit` in bytes).
    static void SetTooLargeText(QString (*text)(qint64 size, qint64 limit));
    // That text for the file `file` leads to.
    static QString NotSettingsReason(const QString& file);

private:
    QString ResolveGroup(const QStringList& levels) const;
    QString ResolveKey(const QString& group, const QString& ident) const;
    QString SectionGroup(const QString& section) const;
    QVariant Lookup(const QString& section, const QString& ident) const;
    bool Store(const QString& section, const QString& ident, const QVariant& value);
    // What a write leaves under `key`: that value, no value (its sub-keys stay),
    // or no sub-key (a value of that name stays).
    enum class TSyncCheck { Value, NoValue, NoSubKeys };
    // Writes the changes out; true when the file holds what `check` says.
    bool Sync(const QString& key, const QVariant& expected, TSyncCheck check);

    // Switches to the file kept in memory when the settings file may not be
    // written now; true when it did (the user is told).
    bool RefuseFileNow();
    // Tells once why the last write did not reach the file (outside the lock).
    void TellWriteFault();

    // The settings library's object of the file in use (shared by every store
    // object of the process, held under its lock), and the index of its names.
    QSettings& Settings() const;
    // The sub-groups and the keys of a group (the settings library's path), by
    // their case-folded names.
    const QHash<QString, QString>& GroupsIn(const QString& group) const;
    const QHash<QString, QString>& KeysIn(const QString& group) const;

    TOpenSettings* open_;
    QStringList root_;
    bool failed_ = false;
    bool inMemory_ = false;
    QString writeFault_;
};
