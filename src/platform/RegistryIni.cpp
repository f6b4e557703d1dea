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
#include <QRecursiveMutex>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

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
    QHash<QString, TFileState> seededFrom; // the state of each file its copy was taken from
    QSet<QString> told;
    bool hold = false;
    TRegistryIni::TFileNotice receiver;
    QList<std::pair<QString, QString>> held;
    QString (*notSettingsText)(const QString&) = nullptr;
    QString (*tooLargeText)(qint64, qint64) = nullptr;
    QString (*keptFileText)(bool otherUser) = nullptr;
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

QString TooLargeText(qint64 size, qint64 limit)
{
    QString (*text)(qint64, qint64) = nullptr;
    {
        const QMutexLocker locker(&Shared().lock);
        text = Shared().tooLargeText;
    }
    if (text)
        return text(size, limit);
    return QStringLiteral("It holds %1 MB, far more than settings take (at most %2 MB); it is neither read nor "
                          "written.")
        .arg(double(size) / 1e6, 0, 'f', 1)
        .arg(double(limit) / 1e6, 0, 'f', 1);
}

// Why a write of `file` did not reach it, as the system says it.
QString WriteFaultOf(const QString& file)
{
    const QFileInfo info(file);
    // Where the new file goes: the folder of what the name leads to.
    const QString to = info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
    const QByteArray name = PathToBytes(info.exists() ? info.canonicalFilePath() : QFileInfo(to).absolutePath());
    if (!name.isEmpty() && ::access(name.constData(), W_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QStringLiteral("The settings could not be written.");
}

// Why the store keeps its hands off a settings file that it may read: one of
// another user (written, it would become this user's) or one that is
// read-only (also for a user who could write over it).
QString KeptFileFault(const QString& file)
{
    const QByteArray name = PathToBytes(file);
    struct stat st;
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    QString (*text)(bool) = nullptr;
    {
        const QMutexLocker locker(&Shared().lock);
        text = Shared().keptFileText;
    }
    const bool otherUser = st.st_uid != ::geteuid();
    if (!otherUser && (st.st_mode & 0222) != 0)
        return {};
    if (text)
        return text(otherUser);
    return otherUser ? QStringLiteral("It belongs to another user; written, it would become this user's: it is "
                                      "read, not written.")
                     : QStringLiteral("It is read-only: it is read, not written.");
}

// Why the contents of `file` keep the store from it; empty when they do not.
QString ContentFault(const QString& file)
{
    TFileState state;
    if (!StateOf(file, state))
        return {}; // not there (yet): a write makes it
    if (state.size > TRegistryIni::MaxFileBytes)
        return TooLargeText(state.size, TRegistryIni::MaxFileBytes);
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

// One settings file as the process holds it: the settings library's object,
// which parses the file once for each state of it (not once for each store
// object), and an index of its names without regard to case, so that a name
// is found without going through every name of its group.
struct TOpenSettings {
    QRecursiveMutex lock;
    QString name;
    std::unique_ptr<QSettings> settings;
    bool exists = false;
    TFileState state;
    // For each group looked into: its sub-groups and its keys, case-folded
    // name -> the name.
    QHash<QString, QHash<QString, QString>> groupsIn, keysIn;
};

namespace {

// The open settings of `name` (empty: no file); kept for the run.
TOpenSettings& OpenSettings(const QString& name)
{
    static QMutex lock;
    static auto* files = new QHash<QString, TOpenSettings*>; // kept to the end of the process
    const QMutexLocker locker(&lock);
    TOpenSettings*& open = (*files)[name];
    if (!open) {
        open = new TOpenSettings;
        open->name = name;
    }
    return *open;
}

// Takes the file anew when it changed since it was last read or written here.
void Refresh(TOpenSettings& open)
{
    TFileState now;
    const bool exists = !open.name.isEmpty() && StateOf(open.name, now);
    if (open.settings && exists == open.exists && (!exists || now == open.state))
        return;
    open.settings.reset();
    open.settings = std::make_unique<QSettings>(open.name, QSettings::IniFormat);
    // Written at once by every write: no delayed write on any thread's loop.
    open.settings->moveToThread(nullptr);
    open.exists = exists;
    open.state = now;
    open.groupsIn.clear();
    open.keysIn.clear();
}

// The names of `names` by their case-folded form; of names that differ in
// case only, the first.
QHash<QString, QString> FoldedIndex(const QStringList& names)
{
    QHash<QString, QString> index;
    index.reserve(names.size());
    for (auto n = names.crbegin(); n != names.crend(); ++n)
        index.insert(n->toCaseFolded(), *n);
    return index;
}

// A key written: its name and its groups join the indexes looked into.
void IndexKey(TOpenSettings& open, const QString& key)
{
    const QStringList levels = key.split(QLatin1Char('/'));
    QString path;
    for (qsizetype i = 0; i < levels.size(); ++i) {
        auto& in = i + 1 < levels.size() ? open.groupsIn : open.keysIn;
        if (const auto found = in.find(path); found != in.end()) {
            const QString folded = levels[i].toCaseFolded();
            if (!found->contains(folded))
                found->insert(folded, levels[i]);
        }
        path = path.isEmpty() ? levels[i] : path + QLatin1Char('/') + levels[i];
    }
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
    open_ = &OpenSettings(inMemory_ ? MemoryFileFor(file) : file);
    {
        const QMutexLocker locker(&open_->lock);
        Refresh(*open_);
    }
    root_ = SplitKey(key);
}

QSettings& TRegistryIni::Settings() const
{
    return *open_->settings;
}

const QHash<QString, QString>& TRegistryIni::GroupsIn(const QString& group) const
{
    auto found = open_->groupsIn.find(group);
    if (found == open_->groupsIn.end()) {
        Settings().beginGroup(group);
        found = open_->groupsIn.insert(group, FoldedIndex(Settings().childGroups()));
        Settings().endGroup();
    }
    return *found;
}

const QHash<QString, QString>& TRegistryIni::KeysIn(const QString& group) const
{
    auto found = open_->keysIn.find(group);
    if (found == open_->keysIn.end()) {
        Settings().beginGroup(group);
        found = open_->keysIn.insert(group, FoldedIndex(Settings().childKeys()));
        Settings().endGroup();
    }
    return *found;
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
    open_ = &OpenSettings(MemoryFileFor(file));
    {
        const QMutexLocker locker(&open_->lock);
        Refresh(*open_);
    }
    inMemory_ = true;
    return true;
}

void TRegistryIni::TellWriteFault()
{
    if (writeFault_.isEmpty())
        return;
    const QString why = std::exchange(writeFault_, QString());
    TellFileProblem(FileName(), why);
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
    if (const QString why = ContentFault(file); !why.isEmpty())
        return why;
    return KeptFileFault(file);
}

QString TRegistryIni::KeptFileReason(const QString& file)
{
    return KeptFileFault(file);
}

QString TRegistryIni::MemoryFileFor(const QString& file)
{
    const bool readable = !KeptFileFault(file).isEmpty();
    TStoreShared& shared = Shared();
    const QMutexLocker locker(&shared.lock);
    QString memory = shared.memoryFiles.value(file);
    if (memory.isEmpty()) {
        if (!shared.memoryFolder)
            shared.memoryFolder =
                std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/calidrex-settings-XXXXXX"));
        if (!shared.memoryFolder->isValid())
            return {};
        memory = shared.memoryFolder->filePath(QStringLiteral("settings-%1.ini").arg(shared.memoryFiles.size() + 1));
        shared.memoryFiles.insert(file, memory);
    }
    // Settings that may be read, not written (read-only, another user's), are
    // read from their copy, taken anew when the file changed.
    TFileState state;
    if (!readable || FileKindAt(file) != TFileKind::Regular || !StateOf(file, state) || state.size > MaxFileBytes)
        return memory;
    if (const auto seeded = shared.seededFrom.constFind(file);
        seeded != shared.seededFrom.constEnd() && *seeded == state)
        return memory;
    QFile source(file);
    QByteArray bytes;
    if (OpenRegularFile(source))
        bytes = source.readAll();
    QFile copy(memory);
    if (ReadsAsSettings(bytes) && copy.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        copy.write(bytes) == bytes.size())
        shared.seededFrom.insert(file, state);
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

void TRegistryIni::SetKeptFileText(QString (*text)(bool otherUser))
{
    const QMutexLocker locker(&Shared().lock);
    Shared().keptFileText = text;
}

void TRegistryIni::SetTooLargeText(QString (*text)(qint64 size, qint64 limit))
{
    const QMutexLocker locker(&Shared().lock);
    Shared().tooLargeText = text;
}

void TRegistryIni::SetNotSettingsText(QString (*text)(const QString& target))
{
    const QMutexLocker locker(&Shared().lock);
    Shared().notSettingsText = text;
}

// Every write is written out at once.
TRegistryIni::~TRegistryIni() = default;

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
        const QHash<QString, QString>& in = GroupsIn(path);
        const auto found = in.constFind(level.toCaseFolded());
        path = Join(path, found != in.constEnd() ? *found : level);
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
    const QHash<QString, QString>& in = KeysIn(group);
    const auto found = in.constFind(ident.toCaseFolded());
    return Join(group, found != in.constEnd() ? *found : ident);
}

bool TRegistryIni::SectionExists(const QString& section) const
{
    const QMutexLocker locker(&open_->lock);
    const QStringList levels = root_ + SplitKey(section);
    QString path;
    for (const QString& level : levels) {
        const QHash<QString, QString>& in = GroupsIn(path);
        const auto found = in.constFind(level.toCaseFolded());
        if (found == in.constEnd())
            return false;
        path = Join(path, *found);
    }
    return true;
}

bool TRegistryIni::ValueExists(const QString& section, const QString& ident) const
{
    const QMutexLocker locker(&open_->lock);
    return IsValueName(ident) && Settings().contains(ResolveKey(SectionGroup(section), ident));
}

QStringList TRegistryIni::ReadSection(const QString& section) const
{
    const QMutexLocker locker(&open_->lock);
    Settings().beginGroup(SectionGroup(section));
    QStringList keys = Settings().childKeys();
    Settings().endGroup();
    return keys;
}

QStringList TRegistryIni::ReadSections() const
{
    const QMutexLocker locker(&open_->lock);
    Settings().beginGroup(ResolveGroup(root_));
    QStringList groups = Settings().childGroups();
    Settings().endGroup();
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
        // As the settings file shows it: levels joined by "\\".
        const QString name = Join(section, ident).replace(QLatin1Char('/'), QLatin1Char('\\'));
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
    return std::isfinite(d) ? d : def; // NaN and infinities are no stored number
}

QVariant TRegistryIni::Lookup(const QString& section, const QString& ident) const
{
    const QMutexLocker locker(&open_->lock);
    return IsValueName(ident) ? Settings().value(ResolveKey(SectionGroup(section), ident)) : QVariant();
}

bool TRegistryIni::Sync(const QString& key, const QVariant& expected, TSyncCheck check)
{
    QSettings* const settings = &Settings();
    settings->sync();
    // What is on disk now is what this object holds.
    open_->exists = !open_->name.isEmpty() && StateOf(open_->name, open_->state);
    // Kept in memory: the file did not get it.
    if (inMemory_) {
        failed_ = true;
        return false;
    }
    bool ok = settings->status() == QSettings::NoError;
    // A line of the file that did not parse marks the status for good, also
    // after a write that went through: then the file itself tells.
    if (!ok && settings->status() == QSettings::FormatError && !settings->fileName().isEmpty()) {
        QSettings onDisk(settings->fileName(), QSettings::IniFormat);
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
    if (!ok) {
        failed_ = true;
        writeFault_ = WriteFaultOf(open_->name);
    }
    return ok;
}

bool TRegistryIni::Store(const QString& section, const QString& ident, const QVariant& value)
{
    if (!IsValueName(ident))
        return false;
    RefuseFileNow();
    QMutexLocker locker(&open_->lock);
    const QString key = ResolveKey(SectionGroup(section), ident);
    Settings().setValue(key, value);
    IndexKey(*open_, key);
    const bool ok = Sync(key, value, TSyncCheck::Value);
    locker.unlock();
    TellWriteFault();
    return ok;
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
    QMutexLocker locker(&open_->lock);
    QSettings* const settings = &Settings();
    const QString key = ResolveKey(SectionGroup(section), ident);
    open_->groupsIn.clear();
    open_->keysIn.clear();
    // The file keeps a sub-key of the same name under the same path, and
    // removing the one entry removes both: the sub-key's values are put back.
    settings->beginGroup(key);
    QList<std::pair<QString, QVariant>> inner;
    for (const QString& name : settings->allKeys())
        inner.append({name, settings->value(name)});
    settings->endGroup();
    settings->remove(key);
    for (const auto& [name, value] : inner)
        settings->setValue(Join(key, name), value);
    const bool ok = Sync(key, QVariant(), TSyncCheck::NoValue);
    locker.unlock();
    TellWriteFault();
    return ok;
}

bool TRegistryIni::EraseSection(const QString& section)
{
    RefuseFileNow();
    QMutexLocker locker(&open_->lock);
    QSettings* const settings = &Settings();
    const QString group = SectionGroup(section);
    open_->groupsIn.clear();
    open_->keysIn.clear();
    // A value named as the key, beside it in the parent key, stays.
    const QVariant namesake = settings->contains(group) ? settings->value(group) : QVariant();
    settings->remove(group);
    if (namesake.isValid())
        settings->setValue(group, namesake);
    const bool ok = Sync(group, QVariant(), TSyncCheck::NoSubKeys);
    locker.unlock();
    TellWriteFault();
    return ok;
}
