#pragma once
// The report page engine's road from a rich text to a PDF file: the text is cut
// into A4 pages at the screen resolution by the shared paginator, each page is
// recorded with its footer (a double line and the page number) and the
// recordings are rendered into the file.

#include "pdf/PdfDocument.h"

#include <QString>

#include <functional>

class QTextDocument;

namespace qpdf {

// The one screen resolution of pages, recordings and exports.
constexpr int kReportScreenPpi = 96;

struct TReportPageOptions {
    double MarginMm = 10;
    double FooterFontPt = 10;
    bool FooterDoubleLine = true;
    QString PageNumberText = QStringLiteral("%d/%d"); // two "%d": page number, page count
    double PageNumberXMm = 10;
    TPdfDocumentServices Services; // clock and random source (tests fix them)
};

struct TReportExportResult {
    bool Written = false;
    QString Error;
};

// Replaces the first "%d" by `page`, the second by `count`; every other "%" stays.
QString FormatPageNumber(const QString& text, int page, int count);

// The page start positions of `document` as the export cuts it.
QVector<int> ReportPageStarts(const QTextDocument& document, const TReportPageOptions& options);

// Writes `document` as a PDF file at `fileName`, whole or not at all (an earlier
// file stays untouched on failure). Shows nothing, opens nothing.
TReportExportResult ExportReportDocument(const QTextDocument& document, const TReportPageOptions& options,
                                         const QString& fileName);

} // namespace qpdf
