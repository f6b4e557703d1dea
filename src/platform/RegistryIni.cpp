#include "platform/RegistryIni.h"

#include "platform/PathBytes.h"
#include "platform/RegularFile.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include <sys/stat.h>

namespace {

QStringList SplitKey(const QString& key)
{
    QString k = key;
    k.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return k.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString Join(const QString& group, const QString& name)
{
    return group.isEmpty() ? name : group + QLatin1Char('/') + name;
}

// The existing child (group or key, as `children` lists) that matches `name`
// without regard to case, else `name` itself.
QString Match(const QStringList& children, const QString& name)
{
    for (const QString& c : children)
        if (c.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return name;
}

// A value name of the store: one level, never a path. A name with a level
// separator, or none at all, would name a value of another key (or the key
// itself) in the file, which keeps every value under its key's path.
bool IsValueName(const QString& ident)
{
    return !ident.isEmpty() && !ident.contains(QLatin1Char('/')) && !ident.contains(QLatin1Char('\\'));
}

// What a file is now: a changed file is another state.
struct TFileState {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = -1, modified = 0, changed = 0;
    bool operator==(const TFileState&) const = default;
};

bool StateOf(const QString& path, TFileState& state)
{
    const QByteArray name = PathToBytes(path);
    struct stat st;
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0)
        return false;
    state = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size),
             std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
             std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
    return true;
}

// The store's shared state: what the contents of each settings file were found
// to be, the files kept in memory, and the notices told. The crash library's
// threads use the store too.
struct TStoreShared {
    QMutex lock;
    struct Verdict {
        TFileState state;
        QString why;
    };
    QHash<QString, Verdict> verdicts;
    std::unique_ptr<QTemporaryDir> memoryFolder;
    QHash<QString, QString> memoryFiles;
    QSet<QString> told;
    bool hold = false;
    TRegistryIni::TFileNotice receiver;
    QList<std::pair<QString, QString>> held;
    QString (*notSettingsText)(const QString&) = nullptr;
};

TStoreShared& Shared()
{
    static TStoreShared shared;
    return shared;
}

QString NotSettingsText(const QString& target)
{
    QString (*text)(const QString&) = nullptr;
    {
        const QMutexLocker locker(&Shared().lock);
        text = Shared().notSettingsText;
    }
    if (text)
        return text(target);
    return QStringLiteral("It is %1, which does not read as a settings file (a job, material properties, a "
                          "report or other text); nothing is written over it.")
        .arg(target);
}

// Why the contents of `file` keep the store from it; empty when they do not.
QString ContentFault(const QString& file)
{
    TFileState state;
    if (!StateOf(file, state))
        return {}; // not there (yet): a write makes it
    {
        const QMutexLocker locker(&Shared().lock);
        const auto found = Shared().verdicts.constFind(file);
        if (found != Shared().verdicts.constEnd() && found->state == state)
            return found->why;
    }
    QFile f(file);
    QByteArray bytes;
    // A file that cannot be read cannot be taken for a job either: the
    // settings library says whether it can be written.
    if (OpenRegularFile(f))
        bytes = f.readAll();
    bool settings = TRegistryIni::ReadsAsSettings(bytes);
    if (settings) {
        // The guard of the program's own files: a job, material properties.
        const TOwnFileSave store(TOwnFile::Settings);
        settings = JobFileSaveFault(file).isEmpty();
    }
    const QString why = settings ? QString() : TRegistryIni::NotSettingsReason(file);
    const QMutexLocker locker(&Shared().lock);
    Shared().verdicts.insert(file, {state, why});
    return why;
}

} // namespace

TRegistryIni::TRegistryIni(const QString& key)
{
    const QString file = FileName();
    const QString why = FileProblem();
    if (!why.isEmpty()) {
        // The settings are kept in memory for the run; without a memory file
        // reads give the defaults.
        inMemory_ = true;
        TellFileProblem(file, why);
    }
    settings_ = new QSettings(inMemory_ ? MemoryFileFor(file) : file, QSettings::IniFormat);
    root_ = SplitKey(key);
}

bool TRegistryIni::RefuseFileNow()
{
    if (inMemory_)
        return true;
    const QString file = FileName();
    const QString why = FileProblem();
    if (why.isEmpty())
        return false;
    TellFileProblem(file, why);
    delete settings_;
    settings_ = new QSettings(MemoryFileFor(file), QSettings::IniFormat);
    inMemory_ = true;
    return true;
}

bool TRegistryIni::ReadsAsSettings(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
        return false;
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            end = bytes.size();
        const QByteArray line = bytes.mid(at, end - at).trimmed();
        at = end + 1;
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        // A name begins as the names the settings library writes do.
        const char first = line.front();
        const bool nameStart = std::isalnum(static_cast<unsigned char>(first)) || first == '%' || first == '_' ||
                               first == '.' || first == '-';
        return line.startsWith('[') || (nameStart && line.indexOf('=') > 0);
    }
    return true;
}

QString TRegistryIni::SettingsFileFault(const QString& file)
{
    // Reading a pipe waits for a writer, and so does a write, which reads
    // the lock file of a running write first.
    for (const QString& path : {file, file + QStringLiteral(".lock")})
        if (const QString why = NotRegularFileText(FileKindAt(path)); !why.isEmpty())
            return why;
    return ContentFault(file);
}

QString TRegistryIni::MemoryFileFor(const QString& file)
{
    TStoreShared& shared = Shared();
    const QMutexLocker locker(&shared.lock);
    if (const auto found = shared.memoryFiles.constFind(file); found != shared.memoryFiles.constEnd())
        return *found;
    if (!shared.memoryFolder)
        shared.memoryFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/calidrex-settings-XXXXXX"));
    if (!shared.memoryFolder->isValid())
        return {};
    const QString memory =
        shared.memoryFolder->filePath(QStringLiteral("settings-%1.ini").arg(shared.memoryFiles.size() + 1));
    shared.memoryFiles.insert(file, memory);
    return memory;
}

void TRegistryIni::HoldFileNotices()
{
    const QMutexLocker locker(&Shared().lock);
    Shared().hold = true;
    Shared().receiver = nullptr;
}

void TRegistryIni::SetFileNotice(TFileNotice notice)
{
    QList<std::pair<QString, QString>> held;
    {
        const QMutexLocker locker(&Shared().lock);
        Shared().receiver = notice;
        Shared().hold = false;
        held.swap(Shared().held);
    }
    for (const auto& [file, why] : held) {
        if (notice)
            notice(file, why);
        else
            std::fprintf(stderr, "Calidrex: the settings file %s is not used: %s\n", qPrintable(file), qPrintable(why));
    }
}

void TRegistryIni::TellFileProblem(const QString& file, const QString& why)
{
    TFileNotice receiver;
    {
        TStoreShared& shared = Shared();
        const QMutexLocker locker(&shared.lock);
        const QString key = file + QLatin1Char('\n') + why;
        if (shared.told.contains(key))
            return;
        shared.told.insert(key);
        if (!shared.receiver && shared.hold) {
            shared.held.append({file, why});
            return;
        }
        receiver = shared.receiver;
    }
    if (receiver)
        receiver(file, why);
    else
        std::fprintf(stderr, "Calidrex: the settings file %s is not used: %s\n", qPrintable(file), qPrintable(why));
}

QString TRegistryIni::NotSettingsReason(const QString& file)
{
    const QString target = QFileInfo(file).canonicalFilePath();
    return NotSettingsText(QDir::toNativeSeparators(target.isEmpty() ? file : target));
}

void TRegistryIni::SetNotSettingsText(QString (*text)(const QString& target))
{
    const QMutexLocker locker(&Shared().lock);
    Shared().notSettingsText = text;
}

TRegistryIni::~TRegistryIni()
{
    settings_->sync();
    delete settings_;
}

QString TRegistryIni::FileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Calidrex/Calidrex.ini");
}

QString TRegistryIni::GraphSizeFileName(bool input)
{
    const QString folder = QFileInfo(FileName()).absolutePath();
    return QDir(folder).filePath(input ? QStringLiteral("CalidrexGraphicsSizeInput.ini")
                                       : QStringLiteral("CalidrexGraphicsSizeOutput.ini"));
}

QStringList TRegistryIni::OwnFiles()
{
    const QString file = FileName();
    return {file, file + QStringLiteral(".lock"), GraphSizeFileName(true), GraphSizeFileName(false)};
}

QString TRegistryIni::FileProblem()
{
    return SettingsFileFault(FileName());
}

QString TRegistryIni::ResolveGroup(const QStringList& levels) const
{
    QString path;
    for (const QString& level : levels) {
        settings_->beginGroup(path);
        const QStringList children = settings_->childGroups();
        settings_->endGroup();
        path = Join(path, Match(children, level));
    }
    return path;
}

QString TRegistryIni::SectionGroup(const QString& section) const
{
    QStringList levels = root_;
    levels += SplitKey(section);
    return ResolveGroup(levels);
}

QString TRegistryIni::ResolveKey(const QString& group, const QString& ident) const
{
    settings_->beginGroup(group);
    const QStringList keys = settings_->childKeys();
    settings_->endGroup();
    return Join(group, Match(keys, ident));
}

bool TRegistryIni::SectionExists(const QString& section) const
{
    const QStringList levels = root_ + SplitKey(section);
    QString path;
    for (const QString& level : levels) {
        settings_->beginGroup(path);
        const QStringList children = settings_->childGroups();
        settings_->endGroup();
        const QString found = Match(children, level);
        if (!children.contains(found))
            return false;
        path = Join(path, found);
    }
    return true;
}

bool TRegistryIni::ValueExists(const QString& section, const QString& ident) const
{
    return IsValueName(ident) && settings_->contains(ResolveKey(SectionGroup(section), ident));
}

QStringList TRegistryIni::ReadSection(const QString& section) const
{
    settings_->beginGroup(SectionGroup(section));
    QStringList keys = settings_->childKeys();
    settings_->endGroup();
    return keys;
}

QStringList TRegistryIni::ReadSections() const
{
    settings_->beginGroup(ResolveGroup(root_));
    QStringList groups = settings_->childGroups();
    settings_->endGroup();
    return groups;
}

QString TRegistryIni::ReadString(const QString& section, const QString& ident, const QString& def) const
{
    const QVariant v = Lookup(section, ident);
    if (!v.isValid() || v.typeId() != QMetaType::QString)
        return def;
    return v.toString();
}

int TRegistryIni::ReadInteger(const QString& section, const QString& ident, int def) const
{
    const QVariant v = Lookup(section, ident);
    if (!v.isValid() || v.typeId() != QMetaType::QString)
        return def;
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : def;
}

bool TRegistryIni::ReadBool(const QString& section, const QString& ident, bool def) const
{
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

int TRegistryIni::ReadIntegerChecked(const QString& section, const QString& ident, int def) const
{
    const QVariant v = Lookup(section, ident);
    if (!v.isValid())
        return def;
    bool ok = false;
    const QString text = v.typeId() == QMetaType::QString ? v.toString() : QString();
    const int n = text.trimmed().toInt(&ok);
    if (!ok) {
        const QString name = QDir::toNativeSeparators(Join(section, ident));
        const QString held = v.typeId() == QMetaType::QString ? text : QStringLiteral("binary data");
        throw ESettingsReadError(
            QStringLiteral("The setting %1 holds \"%2\", which is not a whole number").arg(name, held).toStdString());
    }
    return n;
}

bool TRegistryIni::ReadBoolChecked(const QString& section, const QString& ident, bool def) const
{
    const QVariant v = Lookup(section, ident);
    if (v.isValid() && v.typeId() == QMetaType::QString) {
        const QString text = v.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return ReadIntegerChecked(section, ident, def ? 1 : 0) != 0;
}

QByteArray TRegistryIni::ReadBinary(const QString& section, const QString& ident) const
{
    const QVariant v = Lookup(section, ident);
    if (!v.isValid() || v.typeId() != QMetaType::QByteArray)
        return {};
    return v.toByteArray();
}

double TRegistryIni::ReadFloat(const QString& section, const QString& ident, double def) const
{
    const QByteArray b = ReadBinary(section, ident);
    if (b.size() != sizeof(double))
        return def;
    // Stored little-endian, as the registry holds a double.
    unsigned char bytes[sizeof(double)];
    for (int i = 0; i < int(sizeof(double)); ++i)
        bytes[i] = static_cast<unsigned char>(b[i]);
    std::uint64_t bits = 0;
    for (int i = int(sizeof(double)) - 1; i >= 0; --i)
        bits = (bits << 8) | bytes[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

QVariant TRegistryIni::Lookup(const QString& section, const QString& ident) const
{
    return IsValueName(ident) ? settings_->value(ResolveKey(SectionGroup(section), ident)) : QVariant();
}

bool TRegistryIni::Sync(const QString& key, const QVariant& expected, TSyncCheck check)
{
    settings_->sync();
    // Kept in memory: the file did not get it.
    if (inMemory_) {
        failed_ = true;
        return false;
    }
    bool ok = settings_->status() == QSettings::NoError;
    // A line of the file that did not parse marks the status for good, also
    // after a write that went through: then the file itself tells.
    if (!ok && settings_->status() == QSettings::FormatError && !settings_->fileName().isEmpty()) {
        QSettings onDisk(settings_->fileName(), QSettings::IniFormat);
        if (check == TSyncCheck::Value) {
            ok = onDisk.value(key) == expected;
        } else if (check == TSyncCheck::NoValue) {
            ok = !onDisk.contains(key);
        } else {
            onDisk.beginGroup(key);
            ok = onDisk.allKeys().isEmpty();
            onDisk.endGroup();
        }
        ok = ok && onDisk.status() == QSettings::NoError;
    }
    if (!ok)
        failed_ = true;
    return ok;
}

bool TRegistryIni::Store(const QString& section, const QString& ident, const QVariant& value)
{
    if (!IsValueName(ident))
        return false;
    RefuseFileNow();
    const QString key = ResolveKey(SectionGroup(section), ident);
    settings_->setValue(key, value);
    return Sync(key, value, TSyncCheck::Value);
}

bool TRegistryIni::WriteString(const QString& section, const QString& ident, const QString& value)
{
    return Store(section, ident, value);
}

bool TRegistryIni::WriteInteger(const QString& section, const QString& ident, int value)
{
    return Store(section, ident, QString::number(value));
}

bool TRegistryIni::WriteBool(const QString& section, const QString& ident, bool value)
{
    return WriteInteger(section, ident, value ? 1 : 0);
}

bool TRegistryIni::WriteBinary(const QString& section, const QString& ident, const QByteArray& value)
{
    return Store(section, ident, value);
}

bool TRegistryIni::WriteFloat(const QString& section, const QString& ident, double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray b(sizeof(double), '\0');
    for (int i = 0; i < int(sizeof(double)); ++i)
        b[i] = static_cast<char>((bits >> (8 * i)) & 0xff);
    return WriteBinary(section, ident, b);
}

bool TRegistryIni::DeleteValue(const QString& section, const QString& ident)
{
    if (!IsValueName(ident))
        return false;
    RefuseFileNow();
    const QString key = ResolveKey(SectionGroup(section), ident);
    // The file keeps a sub-key of the same name under the same path, and
    // removing the one entry removes both: the sub-key's values are put back.
    settings_->beginGroup(key);
    QList<std::pair<QString, QVariant>> inner;
    for (const QString& name : settings_->allKeys())
        inner.append({name, settings_->value(name)});
    settings_->endGroup();
    settings_->remove(key);
    for (const auto& [name, value] : inner)
        settings_->setValue(Join(key, name), value);
    return Sync(key, QVariant(), TSyncCheck::NoValue);
}

bool TRegistryIni::EraseSection(const QString& section)
{
    RefuseFileNow();
    const QString group = SectionGroup(section);
    // A value named as the key, beside it in the parent key, stays.
    const QVariant namesake = settings_->contains(group) ? settings_->value(group) : QVariant();
    settings_->remove(group);
    if (namesake.isValid())
        settings_->setValue(group, namesake);
    return Sync(group, QVariant(), TSyncCheck::NoSubKeys);
}
