/*
 * Resolves help pages as files under the help folder and its language subfolder, and opens them
 * through a replaceable opener. The folder override and the opener are file-level state set by
 * SetHelpFolderOverride and SetHelpOpener. OpenPage checks that the file exists before opening it
 * and reports either failure in an error dialog.
 */
#include "app/gui/CalidrexHelp.h"

#include "app/CalidrexDecla.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace {

QString g_folderOverride;
THelpOpener g_opener;

bool OpenUrl(const QUrl& url)
{
    return g_opener ? g_opener(url) : QDesktopServices::openUrl(url);
}

bool OpenPage(const QString& path)
{
    const QFileInfo page(path);
    if (!page.isFile()) {
        LocalizedMessageDlg(LoadUIText(1261).arg(QDir::toNativeSeparators(page.absoluteFilePath())), mtError,
                            mbOK);
        return false;
    }
    const QUrl url = QUrl::fromLocalFile(page.absoluteFilePath());
    if (!OpenUrl(url)) {
        LocalizedMessageDlg(LoadUIText(1262).arg(url.toString()), mtError, mbOK);
        return false;
    }
    return true;
}

QString PagePath(const QString& name)
{
    return QDir(HelpFolder()).filePath(HelpLanguageFolder() + QLatin1Char('/') + name);
}

} // namespace

QString HelpFolderFor(const QString& programFolder)
{
    // cleanPath folds the "..": "/opt/x/bin" gives "/opt/x/share/calidrex/help".
    return QDir::cleanPath(programFolder + QStringLiteral("/../share/calidrex/help"));
}

QString HelpFolder()
{
    if (!g_folderOverride.isEmpty())
        return g_folderOverride;
    return HelpFolderFor(QCoreApplication::applicationDirPath());
}

void SetHelpFolderOverride(const QString& folder)
{
    g_folderOverride = folder;
}

QString HelpLanguageFolder()
{
    return LanguageOffset == 10000 ? QStringLiteral("nl") : QStringLiteral("en");
}

void SetHelpOpener(THelpOpener opener)
{
    g_opener = std::move(opener);
}

bool ShowHelpContents()
{
    return OpenPage(PagePath(QStringLiteral("index.html")));
}

bool ShowHelpContext(int context)
{
    if (context <= 0)
        return false;
    const QString page = PagePath(QStringLiteral("context-%1.html").arg(context));
    // The file is tested here as well, so a missing context page falls back to the contents page
    // without an error dialog.
    if (QFileInfo(page).isFile())
        return OpenPage(page);
    return ShowHelpContents();
}
