/*
 * Finds the desktop's wallpaper file for use as the workspace background. DesktopWallpaperPath
 * runs gsettings through ReadGSetting for two keys in turn and turns the printed value into a
 * local path with WallpaperFileFromSetting. SetWallpaperLookup can replace that lookup through
 * g_lookup. WindowsWallpaperPicture uses whichever lookup is set, requires an existing file and
 * records it in ScreenInfo.NewName; InstallWallpaperFetcher hands it to the settings without
 * warnings.
 */
#include "app/gui/Wallpaper.h"

#include "app/CaughtException.h"
#include "app/CalidrexDecla.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/ShellHooks.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Empty by default, in which case WindowsWallpaperPicture uses DesktopWallpaperPath.
std::function<QString()> g_lookup;

// One GSettings value of the desktop background, as gsettings prints it.
QString ReadGSetting(const QString& program, const QString& key)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments({QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), key});
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QIODevice::ReadOnly);
    // Each wait is bounded, 2 s to start and 3 s to finish; a process that overruns is killed and
    // gives no value, as does a failing exit.
    if (!p.waitForStarted(2000))
        return {};
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(1000);
        return {};
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

QString WallpaperFileFromSetting(const QString& value)
{
    QString v = value.trimmed();
    if (v.size() >= 2 && (v.front() == QLatin1Char('\'') || v.front() == QLatin1Char('"')) && v.back() == v.front()) {
        const QString quoted = v.mid(1, v.size() - 2);
        v.clear();
        for (qsizetype i = 0; i < quoted.size(); ++i) {
            if (quoted[i] == QLatin1Char('\\') && i + 1 < quoted.size())
                ++i;
            v += quoted[i];
        }
    }
    if (v.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        // QUrl decodes percent escapes, so that example gives /home/u/a b.jpg; a file: value that
        // is no local file gives empty.
        const QUrl url(v);
        return url.isValid() && url.isLocalFile() ? url.toLocalFile() : QString();
    }
    if (v.startsWith(QLatin1Char('/')))
        return v;
    return {};
}

QString DesktopWallpaperPath()
{
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return {};
    // The dark variant is asked only when picture-uri gives no path.
    for (const char* key : {"picture-uri", "picture-uri-dark"}) {
        const QString path = WallpaperFileFromSetting(ReadGSetting(gsettings, QLatin1String(key)));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

void SetWallpaperLookup(std::function<QString()> lookup)
{
    g_lookup = std::move(lookup);
}

bool WindowsWallpaperPicture(QString& Path, bool Warn)
{
    try {
        // Path takes the lookup's result even when the checks below then fail.
        Path = g_lookup ? g_lookup() : DesktopWallpaperPath();
        if (Path.isEmpty() || !QFileInfo(Path).isFile()) {
            if (Warn) {
                MessageBeep(TBeepKind::Exclamation);
                PlainMessageDlg(LoadUIText(1263), mtWarning, mbOK);
            }
            return false;
        }
        ScreenInfo.NewName = Path;
        return true;
    } catch (...) {
        LogCaughtException("WindowsWallpaperPicture");
        return false;
    }
}

void InstallWallpaperFetcher()
{
    // The result is ignored; a failure makes no sound or message.
    SetWallpaperFetcher([](QString& Path) { WindowsWallpaperPicture(Path, false); });
}
