/*
 * Checks links and program starts before handing them to Qt, or to the test replacements held in
 * two file-level std::function globals. Executables are found only by absolute path or through the
 * absolute folders of PATH.
 */
#include "app/gui/ShellCommands.h"

#include "app/Settings.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>

namespace {

TUrlOpener g_opener;
TProgramStarter g_starter;

bool IsLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool IsExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

bool IsAllowedWebAddress(const QUrl& url)
{
    // Links without a host, such as file links, fail here.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && IsLoopbackHost(url.host());
}

bool OpenExternalUrl(const QUrl& url)
{
    const bool mail = url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0;
    // mailto links have no host and would fail the web-address check, so they skip it.
    if (!mail && !IsAllowedWebAddress(url))
        return false;
    return g_opener ? g_opener(url) : QDesktopServices::openUrl(url);
}

void SetUrlOpener(TUrlOpener opener)
{
    g_opener = std::move(opener);
}

bool StartProgram(const QString& program, const QStringList& arguments)
{
    if (g_starter)
        return g_starter(program, arguments);
    return QProcess::startDetached(program, arguments);
}

void SetProgramStarter(TProgramStarter starter)
{
    g_starter = std::move(starter);
}

QString FindProgram(const QString& program)
{
    if (program.isEmpty())
        return QString();
    // A name containing a slash is treated as a path; relative ones such as ./tool are refused
    // rather than resolved against the current folder.
    if (program.contains(QLatin1Char('/'))) {
        if (!QDir::isAbsolutePath(program))
            return QString();
        return IsExecutableFile(program) ? QDir::cleanPath(program) : QString();
    }
    // Empty and relative entries of PATH would mean the current folder.
    const QStringList folders = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        if (!QDir::isAbsolutePath(folder))
            continue;
        const QString candidate = QDir(folder).filePath(program);
        if (IsExecutableFile(candidate))
            return QDir::cleanPath(candidate);
    }
    return QString();
}

QString FindCalculatorProgram()
{
    const QString configured = ReadCalculatorProgram();
    if (!configured.isEmpty())
        return FindProgram(configured);
    // The first name in this order that resolves on PATH wins; a configured program that is not
    // found returns empty instead of falling back to this list.
    for (const char* name : {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc"}) {
        const QString found = FindProgram(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
    return QString();
}
