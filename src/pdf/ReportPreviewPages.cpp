#include "pdf/ReportPreviewPages.h"

#include "pdf/PdfDocument.h"
#include "pdf/PdfInfo.h"
#include "pdf/PdfRenderEmf.h"
#include "pdf/PdfWrite.h"
#include "platform/emf/EmfReader.h"

#include <QSaveFile>
#include <QtDebug>

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace qpdf {

namespace {

constexpr double kScreenPpi = 96;

// Sheet pixels at `ppi` to PDF points, rounded half to even.
int ToPoints(int px, int ppi)
{
    const float mm = float(px * 25.4 / ppi);
    return int(std::nearbyint(double(mm) * 2.8346456693));
}

} // namespace

QByteArray TReportPageList::PageMetaFile(int index) const
{
    return index >= 0 && index < Pages.size() ? Pages[index].MetaFile : QByteArray();
}

QSize TReportPageList::PageSizePx(int index) const
{
    return index >= 0 && index < Pages.size() && !Pages[index].SizePx.isEmpty() ? Pages[index].SizePx : SheetPx;
}

QPoint TReportPageList::PageOffsetPx(int index) const
{
    return index >= 0 && index < Pages.size() ? Pages[index].OffsetPx : QPoint();
}

QString TReportPageList::PageText(int index) const
{
    return index >= 0 && index < Pages.size() ? Pages[index].Text : QString();
}

std::optional<TReportBookmark> TReportPageList::Bookmark(const QString& name) const
{
    for (const auto& [key, mark] : Bookmarks)
        if (key == name)
            return mark;
    return std::nullopt;
}

bool TReportPageList::ExportPDF(const QString& fileName, bool showErrorOnScreen, bool)
{
    if (fileName.isEmpty())
        return false;
    std::ostringstream bytes;
    try {
        TPdfDocument pdf(Outlines);
        pdf.Info()->SetTitle(DocumentCaption.trimmed().toStdU16String());
        TPdfStdOutStream out(bytes);
        pdf.SaveToStreamDirectBegin(out);
        for (int i = 0; i < Pages.size(); ++i) {
            const QSize size = PageSizePx(i);
            pdf.SetDefaultPageWidth(ToPoints(size.width(), PxPerInch.width()));
            pdf.SetDefaultPageHeight(ToPoints(size.height(), PxPerInch.height()));
            pdf.AddPage();
            const emf::EmfReader page(Pages[i].MetaFile);
            if (page.ok()) {
                TPdfRenderOptions options;
                options.ScaleX = float(kScreenPpi / PxPerInch.width());
                options.ScaleY = float(kScreenPpi / PxPerInch.height());
                RenderMetaFile(*pdf.Canvas(), page, options);
            } else {
                qWarning("PDF export: page %d skipped: %s", i + 1, qPrintable(page.error()));
            }
            pdf.SaveToStreamDirectPageFlush();
        }
        pdf.SaveToStreamDirectEnd();
    } catch (const std::exception& e) {
        if (showErrorOnScreen)
            qWarning("PDF export failed: %s", e.what());
        return false;
    }
    QSaveFile file(fileName);
    const std::string data = bytes.str();
    if (!file.open(QIODevice::WriteOnly) || file.write(data.data(), qint64(data.size())) != qint64(data.size()) ||
        !file.commit()) {
        qWarning("PDF export: %s: %s", qPrintable(fileName), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

} // namespace qpdf
