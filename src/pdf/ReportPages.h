#pragma once
// The results editor's road from a rich text to a PDF file through the report
// page engine: A4 pages (or the printer's paper) with 10 mm margins, the text laid out page by page, a
// double rule and the page number with the page count at the foot of every page.

#include "pdf/PdfDocument.h"
#include "pdf/PellmarReport.h"

#include <QSizeF>
#include <QString>
#include <QVector>

class QTextDocument;

namespace qpdf {

struct TReportPageOptions {
    int MarginMm = 10;
    int FooterFontPt = 10;
    bool FooterDoubleLine = true;
    QString PageNumberText = QStringLiteral("%d/%d"); // two "%d": page number, page count
    int PageNumberXMm = 10;
    QString Title; // the document title (Title of the document information)
    TPdfDocumentServices Services; // clock and random source (tests fix them)
    // The paper and resolution of the printer the user set up; none: A4 at the
    // screen resolution. The orientation chosen there.
    TPrinterMetricsSource Printer;
    TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
};

struct TReportExportResult {
    bool Written = false;
    QString Error;
};

// A sheet of `paperMm` (portrait width and height) at `ppi` pixels per inch,
// turned to the orientation the engine asks for, without unprintable offsets.
TPrinterMetricsSource PaperMetricsSource(QSizeF paperMm, int ppi, const QString& name = {});

// Replaces the first "%d" by `page`, the second by `count`; every other "%" stays.
QString FormatPageNumber(const QString& text, int page, int count);

// Composes `document` on the engine's pages as the editor's PDF export does;
// the first character of each following page goes to `pageEnds` when given.
void ComposeReport(TGDIPages& pages, const QTextDocument& document, const TReportPageOptions& options,
                   std::vector<int>* pageEnds = nullptr);

// The page start positions of `document` as the export cuts it.
QVector<int> ReportPageStarts(const QTextDocument& document, const TReportPageOptions& options);

// Writes `document` as a PDF file at `fileName`, whole or not at all (an earlier
// file stays untouched on failure). Shows nothing, opens nothing.
TReportExportResult ExportReportDocument(const QTextDocument& document, const TReportPageOptions& options,
                                         const QString& fileName);

} // namespace qpdf
