#pragma once
// What the main window hands to the desktop: web pages and mail links to the
// user's browser and mail program, and other programs started by argument list.
// Only https and mailto links leave the program (plain http only for this
// computer's own addresses); programs are never looked up in the current folder.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// A web address the program may fetch or show: https, or http to 127.0.0.1,
// ::1 or localhost.
bool IsAllowedWebAddress(const QUrl& url);

// Opens an https, loopback http or mailto link with the desktop; false for any
// other link and when the desktop could not open it. The default is
// QDesktopServices::openUrl; tests replace it (an empty function restores it).
using TUrlOpener = std::function<bool(const QUrl&)>;
bool OpenExternalUrl(const QUrl& url);
void SetUrlOpener(TUrlOpener opener);

// Starts a program detached; false when it could not be started. The default is
// QProcess::startDetached; tests replace it (an empty function restores it).
using TProgramStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
bool StartProgram(const QString& program, const QStringList& arguments);
void SetProgramStarter(TProgramStarter starter);

// The absolute path of an executable: `program` itself when it is an absolute
// path, else the first match in the absolute folders of PATH. Empty when none.
QString FindProgram(const QString& program);

// The calculator to start: the program of the "Rekenmachine" setting, else the
// first common desktop calculator found. Empty when none is found.
QString FindCalculatorProgram();
