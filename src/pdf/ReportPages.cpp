#include "pdf/ReportPages.h"

#include "pdf/PdfDocumentGDI.h"
#include "pdf/PdfInfo.h"
#include "pdf/PdfWrite.h"
#include "platform/SaveFile.h"
#include "platform/emf/EmfPaintDevice.h"
#include "platform/richtext/RichTextPaginator.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <sstream>
#include <stdexcept>

namespace qpdf {

namespace {

constexpr double kMmPerInch = 25.4;

double MmToPx(double mm)
{
    return mm * kReportScreenPpi / kMmPerInch;
}

// A4 at the screen resolution.
const QSizeF kSheetPx(MmToPx(210), MmToPx(297));

// Measures at the screen resolution; the paginator only reads its metrics.
QImage MeasuringDevice()
{
    QImage image(1, 1, QImage::Format_RGB32);
    const int dotsPerMeter = qRound(kReportScreenPpi / kMmPerInch * 1000);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

QFont FooterFont(const TReportPageOptions& options)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(qMax(1, qRound(options.FooterFontPt * kReportScreenPpi / 72.0)));
    return font;
}

struct TPageLayout {
    QRectF Text;       // the text rectangle
    double FooterLine; // top of the footer's (first) line above its text
    double FooterBase; // baseline of the footer's text
};

TPageLayout Layout(const TReportPageOptions& options, const QPaintDevice& device)
{
    const double margin = MmToPx(options.MarginMm);
    const QFontMetricsF metrics(FooterFont(options), &device);
    const double footerText = metrics.height();
    const double lines = options.FooterDoubleLine ? 4 : 1;
    const double gap = metrics.height() / 2;
    TPageLayout layout;
    layout.FooterBase = kSheetPx.height() - margin - metrics.descent();
    layout.FooterLine = kSheetPx.height() - margin - footerText - lines;
    const double textBottom = layout.FooterLine - gap;
    layout.Text = QRectF(margin, margin, kSheetPx.width() - 2 * margin, qMax(1.0, textBottom - margin));
    return layout;
}

void DrawFooter(QPainter& painter, const TReportPageOptions& options, const TPageLayout& layout, int page,
                int count)
{
    painter.save();
    painter.setPen(QPen(Qt::black, 1));
    const double left = layout.Text.left(), right = layout.Text.right();
    painter.drawLine(QPointF(left, layout.FooterLine), QPointF(right, layout.FooterLine));
    if (options.FooterDoubleLine)
        painter.drawLine(QPointF(left, layout.FooterLine + 3), QPointF(right, layout.FooterLine + 3));
    painter.setFont(FooterFont(options));
    painter.drawText(QPointF(MmToPx(options.PageNumberXMm), layout.FooterBase),
                     FormatPageNumber(options.PageNumberText, page, count));
    painter.restore();
}

QVector<int> PageStarts(const TRichTextPaginator& paginator);

} // namespace

QString FormatPageNumber(const QString& text, int page, int count)
{
    QString result;
    int substituted = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (substituted < 2 && text[i] == QLatin1Char('%') && i + 1 < text.size() && text[i + 1] == QLatin1Char('d')) {
            result += QString::number(substituted == 0 ? page : count);
            ++substituted;
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

QVector<int> ReportPageStarts(const QTextDocument& document, const TReportPageOptions& options)
{
    const QImage device = MeasuringDevice();
    const TPageLayout layout = Layout(options, device);
    QImage measuring = device;
    const TRichTextPaginator paginator(document, &measuring, layout.Text.size());
    return PageStarts(paginator);
}

namespace {

QVector<int> PageStarts(const TRichTextPaginator& paginator)
{
    QVector<int> starts{0};
    const int end = paginator.textLength();
    int from = 0;
    for (;;) {
        const int next = paginator.formatRange(from);
        if (next >= end)
            break;
        // A page that places nothing would make pages forever.
        from = next > from ? next : from + 1;
        starts.push_back(from);
    }
    return starts;
}

} // namespace

TReportExportResult ExportReportDocument(const QTextDocument& document, const TReportPageOptions& options,
                                         const QString& fileName)
{
    std::ostringstream bytes;
    try {
        QImage measuring = MeasuringDevice();
        const TPageLayout layout = Layout(options, measuring);
        const TRichTextPaginator paginator(document, &measuring, layout.Text.size());
        const QVector<int> starts = PageStarts(paginator);
        TPdfDocumentGDI pdf(true, 0, false, nullptr, options.Services);
        pdf.Info()->SetCreator(u"Calidrex");
        for (int page = 0; page < starts.size(); ++page) {
            pdf.AddPage();
            QPainter painter(pdf.OvelCanvas());
            paginator.formatRange(starts[page], &painter, layout.Text.topLeft());
            DrawFooter(painter, options, layout, page + 1, int(starts.size()));
        }
        TPdfStdOutStream out(bytes);
        pdf.SaveToStream(out);
    } catch (const std::exception& e) {
        return {false, QString::fromUtf8(e.what())};
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return {false, file.errorString()};
    const std::string data = bytes.str();
    if (file.write(data.data(), qint64(data.size())) != qint64(data.size())) {
        const QString error = file.errorString();
        file.cancelWriting();
        return {false, error};
    }
    if (!CommitSaveFile(file))
        return {false, file.errorString()};
    return {true, {}};
}

} // namespace qpdf
