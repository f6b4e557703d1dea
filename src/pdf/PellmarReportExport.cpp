// PDF export of the report page engine's finished pages: one PDF page per
// report page, each page's recording rendered into the page's content.

#include "pdf/PellmarReport.h"

#include "pdf/PdfCanvas.h"
#include "pdf/PdfImage.h"
#include "pdf/PdfWrite.h"
#include "platform/SaveFile.h"
#include "platform/emf/EmfReader.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QUrl>

#include <cerrno>
#include <cmath>
#include <stdexcept>

namespace qpdf {

namespace {

constexpr char kBackgroundImage[] = "BackgroundImage";

TReportExportServices& Services()
{
    static TReportExportServices services;
    return services;
}

// Writes into a file being saved; a failed write ends the export.
class TSaveFileStream : public TPdfOutStream {
public:
    explicit TSaveFileStream(TReplacementFile& file) : fFile(file) {}
    void Write(const void* data, std::size_t len) override
    {
        if (!fFile.Write(QByteArray(static_cast<const char*>(data), qsizetype(len)))) {
            QString reason;
            fFile.Commit(&reason); // fails: says why the write did
            throw std::runtime_error(reason.toStdString());
        }
        fPosition += std::int64_t(len);
    }
    std::int64_t Position() const override { return fPosition; }

private:
    TReplacementFile& fFile;
    std::int64_t fPosition = 0;
};

// 32 random printable characters; lives only in the encryption object.
std::u16string RandomOwnerPassword(const TPdfRandomSource& random)
{
    static const char16_t alphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::u16string password;
    for (int i = 0; i < 32; ++i) {
        const std::uint32_t r = random ? random() : QRandomGenerator::system()->generate();
        password += alphabet[r % 62];
    }
    return password;
}

// Points of a page side: the millimetres (as a 32-bit float) times 72 ÷ 25.4,
// rounded to the nearest, halves to even.
int PagePoints(int px, int ppi)
{
    const float mm = float(px * 25.4 / ppi);
    return int(std::nearbyint(double(mm) * 2.8346456693));
}

QString ApplicationTitle()
{
    const QString name = QCoreApplication::applicationName().trimmed();
    return name.isEmpty() ? QStringLiteral("Calidrex") : name;
}

} // namespace

TReportExportServices SetReportExportServices(TReportExportServices services)
{
    return std::exchange(Services(), std::move(services));
}

void TGDIPages::RenderPage(TPdfCanvas& canvas, const emf::EmfReader& metafile,
                           const TPdfRenderOptions& options)
{
    RenderMetaFile(canvas, metafile, options);
}

bool TGDIPages::WritePdf(TPdfOutStream& aDest)
{
    std::unique_ptr<TPdfEncryption> encryption;
    if (fExportPDFEncryptionLevel != TPdfEncryptionLevel::elNone) {
        // Without an owner password of the caller's, one nobody knows: a fixed one
        // would let anyone lift the permissions.
        std::u16string owner = fExportPDFEncryptionOwnerPassword.toStdU16String();
        if (owner.empty())
            owner = RandomOwnerPassword(ExportServices.Random);
        encryption =
            TPdfEncryption::New(fExportPDFEncryptionLevel, fExportPDFEncryptionUserPassword.toStdU16String(),
                                std::move(owner), fExportPDFEncryptionPermissions);
    }
    TPdfDocument doc(UseOutlines, 0, fExportPDFA1, std::move(encryption), ExportServices);
    doc.SetGeneratePDF15File(fExportPDFGeneratePDF15File);
    TPdfInfo* info = doc.Info();
    info->SetTitle(Caption.trimmed().toStdU16String());
    const QString creator = fExportPDFApplication.trimmed();
    info->SetCreator((creator.isEmpty() ? ApplicationTitle() : creator).toStdU16String());
    if (!fExportPDFAuthor.isEmpty())
        info->SetAuthor(fExportPDFAuthor.toStdU16String());
    if (!fExportPDFSubject.isEmpty())
        info->SetSubject(fExportPDFSubject.toStdU16String());
    if (!fExportPDFKeywords.isEmpty())
        info->SetKeywords(fExportPDFKeywords.toStdU16String());
    doc.SetEmbeddedTTF(fExportPDFEmbeddedTTF);
    doc.SetUseUniscribe(fExportPDFUseUniscribe);
    doc.SetUseFontFallBack(fExportPDFUseFontFallBack);
    if (!fExportPDFFontFallBackName.isEmpty())
        doc.SetFontFallBackName(fExportPDFFontFallBackName.toStdString());
    doc.SetForceJPEGCompression(fForceJPEGCompression);
    // Metric map modes of the pages' pictures map to the pixels the pages were composed in.
    const QPoint composed = !fPages.empty() && fPages.front().PxPerInch.x() > 0 ? fPages.front().PxPerInch
                                                                                : fPrinterPxPerInch;
    doc.SetPrinterResolutionQuery([composed] { return TPdfPoint32{composed.x(), composed.y()}; });

    const bool background = !fExportPDFBackground.isNull();
    if (background)
        doc.AddXObject(kBackgroundImage, new TPdfImage(&doc, fExportPDFBackground, true));

    doc.SaveToStreamDirectBegin(aDest);
    for (int i = 0; i < PageCount(); ++i) {
        const TGDIPageContent& page = fPages[std::size_t(i)];
        const QByteArray bytes = GetMetaFileForPage(i);
        const emf::EmfReader reader(bytes);
        if (bytes.isEmpty() || !reader.ok()) // a file with a page missing is no report
            throw std::runtime_error(QStringLiteral("page %1 could not be read").arg(i + 1).toStdString());
        const QPoint ppi = page.PxPerInch.x() > 0 ? page.PxPerInch : fPrinterPxPerInch;
        doc.SetDefaultPageWidth(PagePoints(page.SizePx.x(), ppi.x()));
        doc.SetDefaultPageHeight(PagePoints(page.SizePx.y(), ppi.y()));
        TPdfPage* pdfPage = doc.AddPage();
        if (background)
            doc.Canvas()->DrawXObject(0, 0, pdfPage->PageWidth(), pdfPage->PageHeight(), kBackgroundImage);
        TPdfRenderOptions options;
        options.ScaleX = float(kReportScreenPpi) / float(ppi.x());
        options.ScaleY = float(kReportScreenPpi) / float(ppi.y());
        options.TextPositioning = TPdfCanvasRenderMetaFileTextPositioning::tpSetTextJustification;
        options.KerningHScaleBottom = 99;
        options.KerningHScaleTop = 101;
        options.TextClipping = TPdfCanvasRenderMetaFileTextClipping::tcAlwaysClip;
        RenderPage(*doc.Canvas(), reader, options);
        doc.SaveToStreamDirectPageFlush();
    }
    if (doc.RawPages().empty())
        throw std::runtime_error("no page could be written");
    doc.SaveToStreamDirectEnd();
    return true;
}

bool TGDIPages::ExportPDFStream(TPdfOutStream& aDest)
{
    fExportError.clear();
    try {
        return WritePdf(aDest);
    } catch (const std::exception& e) {
        fExportError = QString::fromUtf8(e.what());
        qWarning("PDF export failed: %s", e.what());
        return false;
    }
}

bool TGDIPages::ExportPDF(const QString& aPdfFileName, bool ShowErrorOnScreen, bool LaunchAfter)
{
    const TReportExportServices& services = Services();
    // `reason` (the message when empty) is what ExportError() tells afterwards.
    const auto fail = [&](const QString& message, const QString& reason = QString()) {
        if (ShowErrorOnScreen && services.ShowError)
            services.ShowError(message);
        else
            qWarning("PDF export: %s", qPrintable(message));
        fExportError = reason.isEmpty() ? message : reason;
        return false;
    };
    // a long report takes a while: the busy cursor until the export returns
    const bool busy = PageCount() > 10 && qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([busy] {
        if (busy)
            QGuiApplication::restoreOverrideCursor();
    });
    QString fileName = aPdfFileName;
    if (fileName.isEmpty()) {
        if (!services.ChoosePdfFile)
            return false;
        QString initial = Caption;
        initial.remove(QRegularExpression(QStringLiteral("[./:\\\\]")));
        while (!initial.isEmpty() && (initial.back() == u' ' || initial.back() == u'-'))
            initial.chop(1);
        // a file that cannot be written is said so, and the dialog comes back
        for (;;) {
            fileName = services.ChoosePdfFile(Caption, initial.trimmed());
            if (fileName.isEmpty())
                return false;
            QSaveFile probe(fileName);
            if (QString refused; OpenSaveFile(probe, &refused)) {
                probe.cancelWriting();
                break;
            }
            QString message = QStringLiteral("Unable to write to %1").arg(fileName);
            // A job's file is named as such.
            if (const QString job = JobFileSaveFault(fileName); !job.isEmpty())
                message += QLatin1Char('\n') + job;
            if (!services.ShowError) // nobody to tell: do not ask again
                return fail(message);
            services.ShowError(message);
        }
    }
    // A name given by the caller is the program's own (beside the report): a
    // link there is replaced, never written through; one chosen in the dialog
    // is saved as the desktop saves.
    TReplacementFile file;
    const TSaveName name = aPdfFileName.isEmpty() ? TSaveName::Chosen : TSaveName::Made;
    if (QString refused; !file.Open(fileName, name, &refused))
        return fail(QStringLiteral("Unable to write to %1: %2").arg(fileName, refused), refused);
    TSaveFileStream stream(file);
    if (!ExportPDFStream(stream)) {
        const QString reason = fExportError;
        return fail(QStringLiteral("%1: %2").arg(fileName, reason), reason);
    }
    if (QString reason; !file.Commit(&reason))
        return fail(QStringLiteral("Unable to write to %1: %2").arg(fileName, reason), reason);
    if (LaunchAfter) {
        const bool opened = services.OpenFile ? services.OpenFile(fileName)
                                              : QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
        if (!opened)
            return fail(QStringLiteral("The file %1 could not be opened").arg(fileName));
    }
    return true;
}

} // namespace qpdf
