/*
 * Keeps one process-wide exporter function and hands each PDF request to it.
 * InstallReportPdfEngine sets a function that turns a request into qpdf page options and calls
 * qpdf::ExportReportDocument. When no exporter is set, ExportReportPdf returns a default result:
 * not written, with an empty error text.
 */
#include "report_editor/ReportPdfEngine.h"

#include "pdf/ReportPages.h"

#include <utility>

namespace {

TReportPdfExporter& Exporter()
{
    // A function-local static is created on first use, so setting and calling work in any order at
    // start-up.
    static TReportPdfExporter exporter;
    return exporter;
}

} // namespace

TReportPdfExporter SetReportPdfExporter(TReportPdfExporter exporter)
{
    // std::exchange returns the exporter that was set before, so a caller can put it back later.
    return std::exchange(Exporter(), std::move(exporter));
}

bool ReportPdfExporterInstalled()
{
    return bool(Exporter());
}

TReportPdfResult ExportReportPdf(const TReportPdfRequest& request)
{
    if (!Exporter())
        return {};
    return Exporter()(request);
}

void InstallReportPdfEngine()
{
    SetReportPdfExporter([](const TReportPdfRequest& request) {
        if (!request.Document)
            return TReportPdfResult{false, QStringLiteral("no document")};
        qpdf::TReportPageOptions options;
        // The engine takes whole millimetres and points: qRound turns 12.5 into 13 and 10.4 into
        // 10.
        options.MarginMm = qRound(request.MarginMm);
        options.FooterFontPt = qRound(request.FooterFontPt);
        options.FooterDoubleLine = request.FooterDoubleLine;
        options.PageNumberText = request.PageNumberText;
        options.PageNumberXMm = qRound(request.PageNumberXMm);
        options.Title = request.Title;
        if (request.PageLayout.isValid()) {
            const QSizeF paper = request.PageLayout.pageSize().size(QPageSize::Millimeter);
            // The paper size is given in millimetres. A resolution of 0 or less is replaced by 96.
            options.Printer = qpdf::PaperMetricsSource(paper, request.PrinterPpi > 0 ? request.PrinterPpi : 96);
            options.Orientation = request.PageLayout.orientation() == QPageLayout::Landscape
                                      ? qpdf::TPrinterOrientation::poLandscape
                                      : qpdf::TPrinterOrientation::poPortrait;
        }
        const qpdf::TReportExportResult result =
            qpdf::ExportReportDocument(*request.Document, options, request.FileName);
        return TReportPdfResult{result.Written, result.Error};
    });
}
