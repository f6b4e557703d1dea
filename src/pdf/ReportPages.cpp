/*
 * Turns a rich text into a PDF through the report page engine, and supplies the pieces that the
 * editor's export and its page-break queries share. PaperMetricsSource builds the paper
 * description that the engine asks for, turned to whichever orientation it requests. ComposeReport
 * sets up the engine's margins, footer and body in a fixed order. ReportPageStarts and
 * ExportReportDocument each run ComposeReport on their own engine, so the page breaks they report
 * match the file that gets written.
 */
#include "pdf/ReportPages.h"

#include <QTextDocument>

#include <cmath>

namespace qpdf {

TPrinterMetricsSource PaperMetricsSource(QSizeF paperMm, int ppi, const QString& name)
{
    // Landscape input is stored as portrait, so the orientation comes only from the engine's
    // request.
    if (paperMm.width() > paperMm.height())
        paperMm.transpose();
    return [paperMm, ppi, name](TPrinterOrientation orientation) -> std::optional<TPrinterMetrics> {
        // Checked on each call to the returned source rather than once, so a bad ppi or empty
        // paper gives no metrics every time.
        if (ppi <= 0 || paperMm.isEmpty())
            return std::nullopt;
        // Millimetres to pixels, rounded. For A4 at 96 ppi: 210 mm becomes 794 px and 297 mm
        // becomes 1123 px; a landscape request swaps these to 1123 by 794.
        const auto px = [ppi](double mm) { return int(std::lround(mm * ppi / 25.4)); };
        QPoint sheet(px(paperMm.width()), px(paperMm.height()));
        if (orientation == TPrinterOrientation::poLandscape)
            sheet = QPoint(sheet.y(), sheet.x());
        return TPrinterMetrics{name, QPoint(ppi, ppi), sheet, QPoint(0, 0)};
    };
}

QString FormatPageNumber(const QString& text, int page, int count)
{
    QString result;
    int substituted = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (substituted < 2 && text[i] == QLatin1Char('%') && i + 1 < text.size() &&
            text[i + 1] == QLatin1Char('d')) {
            // Only the first two "%d" are replaced. "Page %d of %d %d" with page 2 and count 5
            // gives "Page 2 of 5 %d".
            result += QString::number(substituted == 0 ? page : count);
            ++substituted;
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

void ComposeReport(TGDIPages& pages, const QTextDocument& document, const TReportPageOptions& options,
                   std::vector<int>* pageEnds)
{
    // The printer source must be set before BeginDoc so the pages are measured on that paper;
    // without it the engine keeps its own default.
    if (options.Printer)
        pages.SetPrinterMetricsSource(options.Printer);
    pages.SetOrientation(options.Orientation);
    pages.BeginDoc();
    const int m = options.MarginMm;
    pages.SetMarginsMm({m, m, m, m});
    // The footer's font size and alignment are set between SaveLayout and RestoreSavedLayout, so
    // the body text appended afterwards uses the restored settings.
    pages.SaveLayout();
    pages.SetFontSize(options.FooterFontPt);
    pages.SetAlignment(TTextAlign::taLeft);
    pages.AddLineToFooter(options.FooterDoubleLine);
    pages.AddPagesToFooterAt(options.PageNumberText, options.PageNumberXMm, 1);
    pages.RestoreSavedLayout();
    pages.AppendRichEdit(document, pageEnds);
    pages.EndDoc();
}

QVector<int> ReportPageStarts(const QTextDocument& document, const TReportPageOptions& options)
{
    TGDIPages pages;
    std::vector<int> ends;
    ComposeReport(pages, document, options, &ends);
    QVector<int> starts{0};
    // Starts begin at 0, followed by each recorded end except the last. Ends {120, 250, 300} give
    // starts {0, 120, 250}.
    for (std::size_t i = 0; i + 1 < ends.size(); ++i)
        starts.push_back(ends[i]);
    return starts;
}

TReportExportResult ExportReportDocument(const QTextDocument& document, const TReportPageOptions& options,
                                         const QString& fileName)
{
    TGDIPages pages;
    pages.ExportServices = options.Services;
    pages.fExportPDFApplication = QStringLiteral("Calidrex");
    pages.Caption = options.Title;
    // An exception while composing becomes a failed result carrying its message, and nothing is
    // exported.
    try {
        ComposeReport(pages, document, options);
    } catch (const std::exception& e) {
        return {false, QString::fromUtf8(e.what())};
    }
    // Both flags are false: no error dialog is shown and no viewer is launched; the engine's error
    // text is returned instead.
    if (!pages.ExportPDF(fileName, false, false))
        return {false, pages.ExportError()};
    return {true, {}};
}

} // namespace qpdf
