#include "platform/RegistryIni.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cstring>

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
    return settings_->contains(ResolveKey(SectionGroup(section), ident));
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
    const QVariant v = settings_->value(ResolveKey(SectionGroup(section), ident));
    if (!v.isValid() || v.typeId() != QMetaType::QString)
        return def;
    return v.toString();
}

int TRegistryIni::ReadInteger(const QString& section, const QString& ident, int def) const
{
    const QVariant v = settings_->value(ResolveKey(SectionGroup(section), ident));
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
    const QVariant v = settings_->value(ResolveKey(SectionGroup(section), ident));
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

bool TRegistryIni::Sync(const QString& key, const QVariant& expected)
{
    settings_->sync();
    bool ok = settings_->status() == QSettings::NoError;
    // A line of the file that did not parse marks the status for good, also
    // after a write that went through: then the file itself tells.
    if (!ok && settings_->status() == QSettings::FormatError && !settings_->fileName().isEmpty()) {
        QSettings onDisk(settings_->fileName(), QSettings::IniFormat);
        if (expected.isValid()) {
            ok = onDisk.value(key) == expected;
        } else {
            onDisk.beginGroup(key);
            ok = onDisk.allKeys().isEmpty();
            onDisk.endGroup();
            ok = ok && !onDisk.contains(key);
        }
        ok = ok && onDisk.status() == QSettings::NoError;
    }
    if (!ok)
        failed_ = true;
    return ok;
}

bool TRegistryIni::Store(const QString& section, const QString& ident, const QVariant& value)
{
    const QString key = ResolveKey(SectionGroup(section), ident);
    settings_->setValue(key, value);
    return Sync(key, value);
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
    const QString key = ResolveKey(SectionGroup(section), ident);
    settings_->remove(key);
    return Sync(key, QVariant());
}

bool TRegistryIni::EraseSection(const QString& section)
{
    const QString group = SectionGroup(section);
    settings_->remove(group);
    return Sync(group, QVariant());
}
