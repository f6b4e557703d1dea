#pragma once
// Printing a bug report: fixed-pitch 8-point text, word-wrapped, 10 mm from the
// top, 20 mm from the left and 10 mm from the right edge of the page.

#include "crash/KrlStrings.h"

class QPrinter;
class QWidget;

namespace krl {

// Prints the text on the printer; false when the document could not start.
bool PrintReportOn(QPrinter& printer, const WideString& report, const WideString& documentName);
// Asks for a printer in the print dialog and prints; false when cancelled or not printed.
bool PrintReportWithDialog(const WideString& report, const WideString& documentName, QWidget* parent);
// Lets the report's print action use the print dialog.
void InstallReportPrinter();

} // namespace krl
