#pragma once
// The program's help: HTML pages per language, opened in the user's web browser.
//
// Pages live in <help folder>/<nl|en>/: "index.html" is the contents page, and
// "context-<N>.html" the page of help context N. The help folder is
// <executable's folder>/../share/calidrex/help: <prefix>/share/calidrex/help when
// installed (the executable in <prefix>/bin), <build>/share/calidrex/help in the
// build tree (the executable in <build>/src, the pages copied there by the build).
// The current folder is never searched.

#include <QString>
#include <QUrl>

#include <functional>

// The help folder for an executable in `programFolder`.
QString HelpFolderFor(const QString& programFolder);
// The help folder in use: the override when set, else the one of this program.
QString HelpFolder();
void SetHelpFolderOverride(const QString& folder); // empty: no override

// The page folder of the current language ("nl" for Dutch, else "en").
QString HelpLanguageFolder();

// Opens a URL outside the program; returns false when that failed. The default
// is QDesktopServices::openUrl; tests replace it (an empty function restores it).
using THelpOpener = std::function<bool(const QUrl&)>;
void SetHelpOpener(THelpOpener opener);

// Opens the contents page of the current language. A missing page or a failed
// opening is reported (error, OK); the result tells whether a page was opened.
bool ShowHelpContents();
// Opens the page of help context `context`; when it has no page, the contents page.
// Context 0 means no help context: nothing happens.
bool ShowHelpContext(int context);
