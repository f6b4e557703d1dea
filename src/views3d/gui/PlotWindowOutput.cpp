// Printing and copying the 3D picture, and the window's help.

#include "views3d/gui/CalidrexGeometrie3Dim.h"

#include "app/CalidrexDecla.h"
#include "app/Settings.h"
#include "app/gui/HelpContext.h"
#include "app/gui/PrintToFile.h"
#include "app/ResourceLocalizer.h"
#include "app/MessageDlg.h"
#include "charts/Calidrexsgr_sprint.h"
#include "platform/SaveFile.h"
#include "views3d/CalidrexTeken3D.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSvgGenerator>

#include <cmath>

namespace {

// Passed to LoadUIText to get the message shown when the page cannot be printed; the printer's
// name is appended to that text.
constexpr int TextNotPrinted = 4050;

} // namespace

// Returns true only when the printer or file started, the picture was drawn and the painter
// closed; on false, the reason is in failure if a pointer was given.
bool TPlotGeometrie3D::PrintOn(QPrinter& printer, QString* failure)
{
    // The reason is stored only when the caller asked for it, and the lambda always yields false,
    // so each failure path ends in one return.
    const auto fail = [&](const QString& why) {
        if (failure)
            *failure = why;
        return false;
    };
    // Printed to a file, the page goes to a new file that replaces the old one when whole.
    TPrintToFile file(&printer);
    if (!file.Start())
        return fail(file.Failure());
    QPainter painter;
    if (!painter.begin(file.Printer())) {
        qWarning("3D picture: the printer could not start");
        return fail(LoadUIText(TextNotPrinted) + PrinterName(printer));
    }
    // The page is in device pixels at the printer's resolution. The picture gets the full width
    // and 95% of the height in landscape, or half in portrait: a page 6000 pixels high in portrait
    // gives a picture 3000 high.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const bool landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    // The print starts from the centred pan, and Printing is set only for the one DrawOn call.
    PanX3D = CentredPanX3D;
    PanY3D = 0;
    Printing = true;
    // An exception from drawing is logged and not passed on, so the painter is still ended and
    // Printing cleared.
    try {
        DrawOn(painter, page.width(), int(std::lrint(page.height() * (landscape ? 0.95 : 0.5))));
    } catch (const std::exception& e) {
        qWarning("3D picture: printing ended: %s", e.what());
    }
    const bool ended = painter.end();
    Printing = false;
    // With Printing off again, the window draws its own picture anew, and Rescale puts the pan and
    // zoom back to their starting values.
    Redraw();
    Rescale();
    // A painter that fails to close gives the printer message when no file is written. When a file
    // is written, the file is marked as failed and its own reason is returned without calling
    // Finish.
    if (!ended && !file.ToFile())
        return fail(LoadUIText(TextNotPrinted) + PrinterName(printer));
    if (!ended)
        file.WritingFailed();
    if (!ended || !file.Finish())
        return fail(file.Failure());
    return true;
}

void TPlotGeometrie3D::PrintClick()
{
    QPrinter printer(QPrinter::HighResolution);
    // The orientation comes from PrinterPortrait, which the plot options take from their portrait
    // radio button.
    printer.setPageOrientation(PrinterPortrait ? QPageLayout::Portrait : QPageLayout::Landscape);
    // Without a printer the dialog offers a PDF file of the picture beside the job.
    if (!PrintersInstalled())
        printer.setOutputFileName(PrintFileBesideJob(QStringLiteral(" 3D.pdf")));
    // A RunPrintDialog hook, when set, replaces the modal Qt print dialog.
    const bool accepted = RunPrintDialog ? RunPrintDialog(printer) : [&] {
        QPrintDialog dialog(&printer, this);
        dialog.setObjectName(QStringLiteral("PrintDialog1"));
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        return dialog.exec() == QDialog::Accepted;
    }();
    if (!accepted)
        return;
    // Printed to a file, the picture goes only where a save may go.
    if (const QString file = printer.outputFileName(); !file.isEmpty()) {
        // A non-empty fault stops the job before PrintOn touches the file.
        if (const QString fault = SaveTargetFault(file); !fault.isEmpty()) {
            PlainMessageDlg(file + QLatin1Char('\n') + fault, mtError, mbOK);
            return;
        }
    }
    if (QString failure; !PrintOn(printer, &failure))
        LocalizedMessageDlg(failure, mtError, mbOK);
}

void TPlotGeometrie3D::CopyToClipboard()
{
    // The metafile flag is raised only around this Redraw and cleared after it, so later redraws
    // run without it.
    InsertedFigureIsMetafile = ClipboardAsMetafile;
    // setMimeData hands this object to the clipboard.
    auto* data = new QMimeData;
    if (InsertedFigureIsMetafile) {
        // The picture is recorded as a metafile and shown from it.
        Redraw();
        data->setData(QStringLiteral("image/x-emf"), MyMetafile);
        InsertedFigureIsMetafile = false;
    }
    data->setImageData(Image);
    // The vector form for programs that take no metafiles.
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(Image.size());
    generator.setViewBox(QRect(QPoint(0, 0), Image.size()));
    {
        // The painter is scoped so that it ends, and the SVG is complete, before the bytes are put
        // on the clipboard.
        QPainter painter(&generator);
        DrawOn(painter, Image.width(), Image.height());
    }
    data->setData(QStringLiteral("image/svg+xml"), svg);
    QApplication::clipboard()->setMimeData(data);
    if (BeepOnMessages)
        QApplication::beep();
}

void TPlotGeometrie3D::keyPressEvent(QKeyEvent* e)
{
    // Ctrl+P prints; every other key goes to the base form.
    if (e->key() == Qt::Key_P && (e->modifiers() & Qt::ControlModifier)) {
        PrintClick();
        return;
    }
    TCalidrexForm::keyPressEvent(e);
}

void TPlotGeometrie3D::HelpClick()
{
    RequestContextHelp(this);
}
