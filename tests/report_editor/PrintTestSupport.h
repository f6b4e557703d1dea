#pragma once
// Helpers of the printing tests: a PDF-file printer, the outside PDF tools and
// the example report.

#include <QPrinter>
#include <QString>
#include <QStringList>

#include <memory>

class QTextDocument;

// A printer that writes `path` as PDF, A4 portrait at 600 dpi with margins of
// 5 mm (its printable area).
std::unique_ptr<QPrinter> PdfPrinter(const QString& path);

// The program's full path, empty when it is not installed.
QString Tool(const QString& name);
// pdfinfo's page count; -1 when it could not be read.
int PdfPages(const QString& pdf);
// pdftotext -layout, one entry per page.
QStringList PdfPageTexts(const QString& pdf);

// The example job's report as the calculation writes it (made once per process).
QString ExampleReportFile();

// Plain text split on white space.
QStringList Words(const QString& text);
