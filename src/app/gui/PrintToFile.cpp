/*
 * Wraps a print job so that output meant for a file is painted on a PDF copy of the printer, which
 * writes a temporary replacement file; that file takes the target's place only after it is read
 * back and found to be a whole PDF. Start must come before painting, because it makes the copy
 * that Printer returns, and Finish comes after the job. Start, Finish and WritingFailed each set
 * the message that Failure returns. For paper printers every step returns true and Printer stays
 * the given one.
 */
#include "app/gui/PrintToFile.h"

#include "app/JobFileCommon.h"
#include "app/ResourceLocalizer.h"

#include <QByteArray>
#include <QPrinter>

namespace {

constexpr int TextNotPrintedToFile = 4072, TextWrittenIncompletely = 4073;

// A PDF printer as `p` is set up (paper, resolution, title, copies), writing `file`.
std::unique_ptr<QPrinter> PdfCopy(const QPrinter& p, const QString& file)
{
    // The copy is built at HighResolution, but the source's resolution is set right after, so it
    // paints at the same dots per inch as the printer the user set up.
    auto copy = std::make_unique<QPrinter>(QPrinter::HighResolution);
    copy->setOutputFormat(QPrinter::PdfFormat);
    copy->setResolution(p.resolution());
    copy->setPageLayout(p.pageLayout());
    copy->setDocName(p.docName());
    copy->setCreator(p.creator());
    copy->setColorMode(p.colorMode());
    copy->setCopyCount(p.copyCount());
    copy->setCollateCopies(p.collateCopies());
    copy->setPageOrder(p.pageOrder());
    copy->setPdfVersion(p.pdfVersion());
    copy->setFontEmbeddingEnabled(p.fontEmbeddingEnabled());
    copy->setPrintRange(p.printRange());
    copy->setFromTo(p.fromPage(), p.toPage());
    copy->setOutputFileName(file);
    return copy;
}

} // namespace

TPrintToFile::TPrintToFile(QPrinter* printer) : fPrinter(printer)
{
    if (printer)
        fTarget = printer->outputFileName();
}

// Members are destroyed in reverse order of declaration, so fFile would go before fCopy; resetting
// the copy here ends its output before fFile's destructor deals with the uncommitted file.
TPrintToFile::~TPrintToFile()
{
    // The copy ends its job first: its file goes with fFile.
    fCopy.reset();
}

QPrinter* TPrintToFile::Printer() const
{
    return fCopy ? fCopy.get() : fPrinter;
}

void TPrintToFile::Fail(const QString& reason)
{
    fFailure = LoadUIText(TextNotPrintedToFile) + QLatin1Char('\n') +
               WriteFailureText(QString(), fTarget, reason.isEmpty() ? LoadUIText(TextWrittenIncompletely) : reason);
}

bool TPrintToFile::Start()
{
    if (!ToFile())
        return true;
    QString reason;
    if (!fFile.Open(fTarget, TSaveName::Chosen, &reason)) {
        Fail(reason);
        return false;
    }
    fCopy = PdfCopy(*fPrinter, fFile.TemporaryPath());
    return true;
}

void TPrintToFile::WritingFailed()
{
    if (ToFile())
        Fail(WriteFailureReason(fFile.TemporaryPath()));
}

bool TPrintToFile::Finish()
{
    if (!ToFile())
        return true;
    const QString written = fFile.TemporaryPath();
    if (written.isEmpty()) {
        Fail(QString());
        return false;
    }
    QByteArray bytes;
    QString reason;
    // A failed read reports its own reason; a file that reads fine but is not a whole PDF falls
    // back to the system's reason for the temporary path.
    if (!ReadExistingFile(written, bytes, &reason) || !PdfBytesWhole(bytes)) {
        Fail(reason.isEmpty() ? WriteFailureReason(written) : reason);
        return false;
    }
    if (!fFile.Commit(&reason)) {
        Fail(reason);
        return false;
    }
    return true;
}
