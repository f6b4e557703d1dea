#include "platform/RegistryIni.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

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

} // namespace

TRegistryIni::TRegistryIni(const QString& key)
    // Without a usable file the store has none: reads give the defaults and
    // writes fail.
    : settings_(new QSettings(FileProblem().isEmpty() ? FileName() : QString(), QSettings::IniFormat))
{
    root_ = SplitKey(key);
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
    // Reading a pipe waits for a writer, and so does a write, which reads
    // the lock file of a running write first.
    const QString file = FileName();
    for (const QString& path : {file, file + QStringLiteral(".lock")})
        if (const QString why = NotRegularFileText(FileKindAt(path)); !why.isEmpty())
            return why;
    return {};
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
    return IsValueName(ident) ? settings_->value(ResolveKey(SectionGroup(section), ident)) : QVariant();
}

bool TRegistryIni::Sync(const QString& key, const QVariant& expected, TSyncCheck check)
{
    settings_->sync();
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
    const QString group = SectionGroup(section);
    // A value named as the key, beside it in the parent key, stays.
    const QVariant namesake = settings_->contains(group) ? settings_->value(group) : QVariant();
    settings_->remove(group);
    if (namesake.isValid())
        settings_->setValue(group, namesake);
    return Sync(group, QVariant(), TSyncCheck::NoSubKeys);
}
