#include "report_editor/ReportPdfEngine.h"

#include <utility>

namespace {

TReportPdfExporter& Exporter()
{
    static TReportPdfExporter exporter;
    return exporter;
}

} // namespace

TReportPdfExporter SetReportPdfExporter(TReportPdfExporter exporter)
{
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
