/*
 * Asks Qt for the default printer's resolution in high-resolution mode, falling back to 300 by 300
 * when that is unavailable.
 */
#include "report_editor/PdfPrinterResolution.h"

#include <QPrinter>
#include <QPrinterInfo>

qpdf::TPdfPoint32 DefaultPrinterResolution()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return {300, 300};
    QPrinter printer(info, QPrinter::HighResolution);
    const int dpi = printer.resolution();
    return dpi > 0 ? qpdf::TPdfPoint32{dpi, dpi} : qpdf::TPdfPoint32{300, 300};
}
