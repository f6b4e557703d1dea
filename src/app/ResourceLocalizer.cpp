#include "app/ResourceLocalizer.h"

#include "app/CalidrexDecla.h"
#include "app/JobFileGuard.h"
#include "platform/RegistryIni.h"
#include "platform/RegularFile.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QHash>

// The text tables are tab-separated files compiled in under ":/texts":
//   number <TAB> English <TAB> Dutch
// Lines starting with '#' and empty lines are skipped. In a text, "\n" is a line
// break, "\t" a tab and "\\" a backslash. An empty column means no text.

namespace {

QString Unescape(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar c = s[++i];
            if (c == QLatin1Char('n'))
                out += QLatin1Char('\n');
            else if (c == QLatin1Char('t'))
                out += QLatin1Char('\t');
            else
                out += c;
        } else {
            out += s[i];
        }
    }
    return out;
}

QHash<int, QString> LoadTables()
{
    QHash<int, QString> table;
    const QDir dir(QStringLiteral(":/texts"));
    for (const QString& name : dir.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString all = QString::fromUtf8(f.readAll());
        for (const QString& line : all.split(QLatin1Char('\n'))) {
            QString l = line;
            if (l.endsWith(QLatin1Char('\r')))
                l.chop(1);
            if (l.isEmpty() || l.startsWith(QLatin1Char('#')))
                continue;
            const QStringList cols = l.split(QLatin1Char('\t'));
            bool ok = false;
            const int n = cols.value(0).toInt(&ok);
            if (!ok)
                continue;
            const QString en = Unescape(cols.value(1));
            const QString nl = Unescape(cols.value(2));
            if (!en.isEmpty())
                table.insert(20000 + n, en);
            if (!nl.isEmpty())
                table.insert(10000 + n, nl);
        }
    }
    return table;
}

const QHash<int, QString>& Tables()
{
    static const QHash<int, QString> tables = LoadTables();
    return tables;
}

// A save the common check refuses says why in the user's language.
QString SaveRefusalUIText(TSaveRefusal refusal)
{
    switch (refusal) {
    case TSaveRefusal::NotRegular:
        return LoadUIText(3890);
    case TSaveRefusal::ReadOnly:
        return LoadUIText(3891);
    case TSaveRefusal::ProtectedFile:
        return LoadUIText(3892);
    case TSaveRefusal::NameNotText:
        return LoadUIText(3949);
    case TSaveRefusal::JobFile:
        return LoadUIText(3988);
    case TSaveRefusal::None:
        break;
    }
    return {};
}

// So does a read refused because the file is none.
QString NotRegularFileUIText(TFileKind kind)
{
    switch (kind) {
    case TFileKind::Folder:
        return LoadUIText(3981);
    case TFileKind::Pipe:
        return LoadUIText(3982);
    case TFileKind::Socket:
        return LoadUIText(3983);
    case TFileKind::Device:
        return LoadUIText(3984);
    default:
        return {};
    }
}

// A settings file that holds something else.
QString NotSettingsUIText(const QString& target)
{
    return LoadUIText(3995).arg(target);
}

// A settings file far larger than settings take.
QString TooLargeSettingsUIText(qint64 size, qint64 limit)
{
    return LoadUIText(3997).arg(double(size) / 1e6, 0, 'f', 1).arg(double(limit) / 1e6, 0, 'f', 1);
}

// A settings file that is read but not written.
QString KeptSettingsUIText(bool otherUser)
{
    return LoadUIText(otherUser ? 3998 : 3999);
}

[[maybe_unused]] const bool SaveRefusalUITextsSet = [] {
    TRegistryIni::SetNotSettingsText(NotSettingsUIText);
    TRegistryIni::SetKeptFileText(KeptSettingsUIText);
    TRegistryIni::SetTooLargeText(TooLargeSettingsUIText);
    SetSaveRefusalTexts(SaveRefusalUIText);
    SetJobFileGuard(JobFileWriteFault);
    SetNotRegularFileTexts(NotRegularFileUIText);
    return true;
}();

} // namespace

QString LoadUITextById(int id)
{
    return Tables().value(id);
}

QString LoadUIText(int N)
{
    return LoadUITextById(N + LanguageOffset);
}
