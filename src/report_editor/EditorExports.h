#pragma once
// Where the results editor's exports go and how their files are opened. The
// opener is QDesktopServices with a file URL; tests replace it, so no test
// starts a program.

#include <QString>

#include <functional>

class QTextDocument;

using TReportFileOpener = std::function<bool(const QString& path)>;
// Installs an opener (an empty function restores the desktop's); returns the previous one.
TReportFileOpener SetReportFileOpener(TReportFileOpener opener);
bool OpenReportFile(const QString& path);

// The rich-text file handed to a word processor: the report's name with ".rtf"
// beside the report; "Calidrex.rtf" in the user's cache folder for an editor
// without a file.
QString HandOffFileName(const QString& reportFile);

// True when `path`, a name made beside the report, may be written: a save may
// go there (SaveTargetFault; a refusal is shown), and it does not exist or the
// user agrees to replace it.
bool MayReplaceFile(const QString& path);

// The document as one HTML file: blanks kept, pictures embedded as PNG, `title`
// as the page's title unless the document has one. False with `error` set when
// the file was not written; an existing file is then left as it was. A link at
// `path` (a name made beside the report) is replaced, never written through.
bool WriteHtmlFile(const QTextDocument& doc, const QString& path, const QString& title, QString* error = nullptr);
