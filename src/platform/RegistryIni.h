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
// ($XDG_CONFIG_HOME/Calidrex/Calidrex.ini). When that name (or its lock file)
// is no regular file, which would hold every access, the store works without
// a file: reads give their defaults and writes fail.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSettings;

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
    // Why the settings file is not used (a pipe, a folder...); empty when it is.
    static QString FileProblem();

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

    QSettings* settings_;
    QStringList root_;
    bool failed_ = false;
};
