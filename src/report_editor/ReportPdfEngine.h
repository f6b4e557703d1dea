#pragma once
// What the results editor needs of the report page engine to export its text as
// a PDF file. The engine registers an exporter at start-up; until then the PDF
// export says it is not available.

#include <QPageLayout>
#include <QString>

#include <functional>

class QTextDocument;

struct TReportPdfRequest {
    const QTextDocument* Document = nullptr; // the text with its pictures, laid out over the pages
    QString FileName;                        // absolute path of the file to write
    QString Title;                           // the document title of the file's information
    double MarginMm = 10;                    // on all four sides
    double FooterFontPt = 10;                // the footer's font size
    bool FooterDoubleLine = true;            // a double line above the footer
    // Page numbers in the footer: a text with two "%d" (page number, page count),
    // at PageNumberXMm from the page's left edge, on the footer's first line.
    QString PageNumberText = QStringLiteral("%d/%d");
    double PageNumberXMm = 10;
    // The paper and orientation of the page set-up; invalid: A4 portrait.
    QPageLayout PageLayout;
    int PrinterPpi = 0; // the printer's resolution; 0: the screen's
};

struct TReportPdfResult {
    bool Written = false; // the whole file was written and closed
    QString Error;        // why not, for the user
};

// Writes the request's document as a PDF file. It shows nothing and opens
// nothing; on failure it leaves no file of its own behind where it can.
using TReportPdfExporter = std::function<TReportPdfResult(const TReportPdfRequest&)>;

// Installs the engine (an empty function removes it); returns the previous one.
TReportPdfExporter SetReportPdfExporter(TReportPdfExporter exporter);
bool ReportPdfExporterInstalled();
TReportPdfResult ExportReportPdf(const TReportPdfRequest& request);

// Installs the report page engine of the PDF library as the exporter.
void InstallReportPdfEngine();
