#pragma once
// Sends finished report pages to a QPrinter: a printer of the system, or a PDF
// file when none is installed.

#include <QString>

#include <functional>

class QPrinter;
class QWidget;

namespace qpdf {

class IReportPageSource;

struct TReportPrintOptions {
    // Each page is drawn into a bitmap of the paper first.
    bool ForcePrintAsBitmap = false;
    // The job's title when the report has no caption.
    QString Application = QStringLiteral("Calidrex");
    // Tells the user why nothing was printed (a page that cannot be read);
    // without it the reason goes to the log only.
    std::function<void(const QString& message)> ShowError;
};

// True when the system knows at least one printer.
bool PrinterInstalled();

// Prints pages `printFrom`..`printTo` (1-based; `printTo` 0: the last page; the
// range is clamped to the pages) with the printer's copies. Each page is drawn
// at its own size on paper turned to its own orientation (a PDF printer takes
// each page's size), made smaller with its proportions kept only when the
// paper cannot hold it; the printer's paper setting stays as it was. A printer with an output file writes a new file beside it, which takes
// its place only when the whole PDF reached the disk (the printer itself keeps
// its settings). False when there is nothing to print, or, with ShowError
// saying why, when a page of the range cannot be read (then nothing is
// printed), the file cannot be written (the old one stays) or the printer fails.
bool PrintReportPages(const IReportPageSource& pages, QPrinter& printer, int printFrom, int printTo,
                      const TReportPrintOptions& options = {});

} // namespace qpdf
