/*
 * Print preview for an XY plot: the printer's page is drawn to scale inside the dialog, the plot
 * picture sits in a margin-bounded area of it, the user can drag or resize the picture, and the
 * plot is then drawn onto the printer at the matching place. PrintXYPlot is the entry point: it
 * gets the single dialog from PlotPrintDialog, falls back to PDF output when no printer is
 * installed, records the plot's size, lays the page out on first use or when the plot's shape
 * changed, renders the preview and, once accepted, prints through PrintPage. TPlotImage paints the
 * plot scaled into its own bounds and hands its mouse events to callbacks, which TMover fills to
 * move or resize it inside the page rectangle behind a rubber band. The printer check behind
 * PrintersInstalled can be replaced with SetPrinterCheck.
 */
#include "charts/Calidrexsgr_sprint.h"

#include "app/gui/ChildWindows.h"
#include "app/gui/Named.h"
#include "app/gui/PrintToFile.h"
#include "charts/sgr_def.h"

#include "app/CalidrexDecla.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ScreenScaling.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRubberBand>

#include <cmath>
#include <utility>

// The one dialog: PlotPrintDialog creates it and its destructor sets this back to null.
TMFPrintDlg* MFPrintDlg = nullptr;

namespace {

// Converts geometry to edges, with Right = x + width and Bottom = y + height.
TIntRect Bounds(const QWidget* w)
{
    const QRect g = w->geometry();
    return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

void SetBounds(QWidget* w, const TIntRect& r)
{
    // Width and height are held at 1 or more, so an empty or inverted rectangle still gives the
    // widget a size.
    w->setGeometry(r.Left, r.Top, std::max(r.Width(), 1), std::max(r.Height(), 1));
}

int Rnd(double x)
{
    return static_cast<int>(RoundHalfEven(x));
}

// The printer's page in device pixels.
QSize PageSize(QPrinter& p)
{
    // Held at 1 or more, so the ratios LayoutPage takes with the height never divide by zero.
    return QSize(std::max(p.width(), 1), std::max(p.height(), 1));
}

bool SystemHasPrinters()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

std::function<bool()>& PrinterCheck()
{
    // Function-local static used by PrintersInstalled; it starts as the system query.
    static std::function<bool()> check = SystemHasPrinters;
    return check;
}

} // namespace

QString PrintFileBesideJob(const QString& tail)
{
    // With a slash in JobFileName the file goes beside the job under its base name, e.g.
    // "/data/wall.cdx" with " graph.pdf" gives "/data/wall graph.pdf"; otherwise it goes to the
    // home folder as "Calidrex" plus the tail.
    const QFileInfo job(JobFileName);
    const bool named = JobFileName.contains(QLatin1Char('/'));
    const QString folder = named ? job.absolutePath() : QDir::homePath();
    const QString name = named ? job.completeBaseName() : QStringLiteral("Calidrex");
    return QDir(folder).filePath(name + tail);
}

bool PrintersInstalled()
{
    return PrinterCheck()();
}

void SetPrinterCheck(std::function<bool()> check)
{
    // An empty function restores the system query, so the check is never left empty.
    PrinterCheck() = check ? std::move(check) : SystemHasPrinters;
}

bool HasPrinter(const QPrinter& printer)
{
    // Output to a file needs no printer; otherwise one must be installed.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return true;
    return PrintersInstalled();
}

constexpr int TextNotPrinted = 4050;

QString PrinterName(const QPrinter& printer)
{
    // For PDF output the file name serves as the printer name in the window title and in the error
    // message.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return printer.outputFileName();
    return printer.printerName();
}

// ---- plot picture ------------------------------------------------------------------

TPlotImage::TPlotImage(QWidget* parent) : QWidget(parent) {}

void TPlotImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // Only the white background is painted without a plot or when the picture is 9 pixels or less
    // in either direction.
    if (!Plot || PictureWidth <= 9 || PictureHeight <= 9)
        return;
    // Maps the picture's pixel size onto the widget; the plot's border is switched off just for
    // this drawing and then restored.
    p.scale(double(width()) / PictureWidth, double(height()) / PictureHeight);
    p.setClipRect(0, 0, PictureWidth, PictureHeight);
    const Tsp_BorderStyle old = Plot->BorderStyle();
    Plot->SetBorderStyle(bs_None);
    Plot->DrawPlot(&p, PictureWidth, PictureHeight);
    Plot->SetBorderStyle(old);
}

void TPlotImage::mousePressEvent(QMouseEvent* e)
{
    // The callbacks are filled in by TMover.
    if (OnMouseDown)
        OnMouseDown(e);
}

void TPlotImage::mouseMoveEvent(QMouseEvent* e)
{
    if (OnMouseMove)
        OnMouseMove(e);
}

void TPlotImage::mouseReleaseEvent(QMouseEvent* e)
{
    if (OnMouseUp)
        OnMouseUp(e);
}

// ---- mover ----------------------------------------------------------------------

TMover::TMover(TPlotImage* aC) : Cntrl(aC)
{
    // Without a widget the mover stays inert; the destructor checks the same pointer.
    if (!aC)
        return;
    // Tracking delivers moves with no button held, which the hover cursor needs.
    aC->setMouseTracking(true);
    aC->OnMouseDown = [this](QMouseEvent* e) { MStart(e); };
    aC->OnMouseMove = [this](QMouseEvent* e) { MMove(e); };
    aC->OnMouseUp = [this](QMouseEvent* e) { MStop(e); };
    OldCursor = aC->cursor();
    // The rubber band lives on the picture's parent, so it shares coordinates with the picture's
    // geometry.
    fFocus = new QRubberBand(QRubberBand::Rectangle, aC->parentWidget());
    fFocus->setObjectName(QStringLiteral("FocusRect"));
}

TMover::~TMover()
{
    // Unhooks the callbacks, so the widget never calls into a destroyed mover.
    if (Cntrl) {
        Cntrl->OnMouseDown = nullptr;
        Cntrl->OnMouseMove = nullptr;
        Cntrl->OnMouseUp = nullptr;
    }
}

void TMover::ShowFocusRect()
{
    if (!fFocus)
        return;
    fFocus->setGeometry(fBRect.Left, fBRect.Top, fBRect.Width(), fBRect.Height());
    fFocus->show();
}

void TMover::MStart(QMouseEvent* e)
{
    if (!Cntrl || e->button() != Qt::LeftButton)
        return;
    const QPoint p = e->position().toPoint();
    sx = p.x();
    sy = p.y();
    fBRect = Bounds(Cntrl);
    // Aspect ratio of the starting rectangle, which the resize is given to keep.
    ar = double(std::max(fBRect.Width(), 1)) / std::max(fBRect.Height(), 1);
    const Qt::CursorShape shape = Cntrl->cursor().shape();
    // The hover cursor picks the drag: horizontal resize is 2, vertical resize 3, anything else a
    // move (1).
    fState = shape == Qt::SizeHorCursor ? 2 : shape == Qt::SizeVerCursor ? 3 : 1;
    ShowFocusRect();
}

void TMover::MMove(QMouseEvent* e)
{
    if (!Cntrl)
        return;
    const QPoint p = e->position().toPoint();
    // State 0 means no drag is under way.
    if (fState == 0) {
        // Hovering: the right edge resizes the width, the bottom edge the height.
        if (std::abs(Cntrl->width() - p.x()) <= 7 || std::abs(Cntrl->height() - p.y()) <= 5) {
            // The original cursor is saved only on first entering an edge zone.
            if (!NeedRestore)
                OldCursor = Cntrl->cursor();
            NeedRestore = true;
            Cntrl->setCursor(std::abs(Cntrl->width() - p.x()) <= 7 ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        } else if (NeedRestore) {
            Cntrl->setCursor(OldCursor);
            NeedRestore = false;
        }
        return;
    }
    // X, Y are relative to the picture, which stays put during the drag.
    TIntRect r = fBRect;
    // The new rectangle comes from the offset since the last accepted point, with fMaxRect passed
    // as the bound.
    if (fState == 1)
        r = MovedRect(fBRect, p.x() - sx, p.y() - sy, fMaxRect);
    else
        r = ResizedRect(fBRect, fState == 2, fState == 2 ? p.x() - sx : p.y() - sy, ar, fMaxRect);
    // An unchanged rectangle keeps sx and sy, so small offsets keep adding up until a change is
    // accepted.
    if (r == fBRect)
        return;
    fBRect = r;
    ShowFocusRect();
    // Resetting the reference point makes the next offset incremental.
    sx = p.x();
    sy = p.y();
}

void TMover::MStop(QMouseEvent*)
{
    // A release without a drag does nothing.
    if (fState == 0 || !Cntrl)
        return;
    fState = 0;
    if (fFocus)
        fFocus->hide();
    // The picture takes the rubber band's bounds only at release.
    SetBounds(Cntrl, fBRect);
}

// ---- dialog ---------------------------------------------------------------------

TMFPrintDlg::TMFPrintDlg(QWidget* parent)
    : QDialog(parent), Printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    // Fixed design-pixel layout; ScaleFormToScreen adapts it later.
    setObjectName(QStringLiteral("MFPrintDlg"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint);
    setFixedSize(487, 367);
    PageOuter = Named(new QFrame(this), "PageOuter");
    PageOuter->setFrameShape(QFrame::Panel);
    PageOuter->setFrameShadow(QFrame::Sunken);
    PageOuter->setGeometry(0, 0, 370, 367);
    PageShape = Named(new QFrame(this), "PageShape");
    PageShape->setFrameShape(QFrame::Box);
    PageShape->setAutoFillBackground(true);
    QPalette white = PageShape->palette();
    white.setColor(QPalette::Window, Qt::white);
    PageShape->setPalette(white);
    PlotImage = Named(new TPlotImage(this), "PlotImage");
    Label1 = Named(new QLabel(this), "Label1");
    Label1->setGeometry(378, 8, 104, 18);
    cbAspectSize = Named(new QComboBox(this), "cbAspectSize");
    cbAspectSize->setGeometry(378, 28, 104, 24);
    // FormActivate refills these with texts 429 and 430.
    cbAspectSize->addItems({QStringLiteral("Original"), QStringLiteral("Fit to page")});
    cbAspectSize->setCurrentIndex(0);
    btSetPrinter = Named(new QPushButton(this), "btSetPrinter");
    btSetPrinter->setGeometry(378, 60, 104, 28);
    Label2 = Named(new QLabel(this), "Label2");
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setAutoFillBackground(true);
    QPalette aqua = Label2->palette();
    aqua.setColor(QPalette::Window, QColor(0, 255, 255));
    aqua.setColor(QPalette::WindowText, Qt::black);
    Label2->setPalette(aqua);
    QFont small = Label2->font();
    small.setPointSize(8);
    Label2->setFont(small);
    Label2->setGeometry(378, 94, 104, 196);
    btPrint = Named(new QPushButton(this), "btPrint");
    btPrint->setDefault(true);
    btPrint->setGeometry(378, 296, 104, 28);
    btClose = Named(new QPushButton(this), "btClose");
    btClose->setGeometry(378, 332, 104, 28);
    // Print accepts and close rejects; PrintXYPlot acts on the result of exec.
    connect(btPrint, &QPushButton::clicked, this, &QDialog::accept);
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btSetPrinter, &QPushButton::clicked, this, [this] { btSetPrinterClick(); });
    connect(cbAspectSize, &QComboBox::activated, this, [this] { cbAspectSizeChange(); });

    // The system's print dialog: the printers, "Print to File (PDF)", paper and orientation.
    PrinterSetupDialog = [this](QPrinter& printer) {
        QPrintDialog dlg(&printer, this);
        dlg.setObjectName(QStringLiteral("PrinterSetupDialog"));
        // True only when the user accepted the system dialog.
        return dlg.exec() == QDialog::Accepted;
    };
    ScaleFormToScreen(this);
    // Created after scaling; hooks the picture's mouse events.
    MM = std::make_unique<TMover>(PlotImage);
    FormActivate();
    CentreOnScreen(this);
}

TMFPrintDlg::~TMFPrintDlg()
{
    // The mover is freed first, so it unhooks while PlotImage still exists.
    MM.reset();
    if (MFPrintDlg == this)
        MFPrintDlg = nullptr;
}

void TMFPrintDlg::showEvent(QShowEvent* e)
{
    // Texts are loaded again on every show, so a language change appears.
    FormActivate();
    QDialog::showEvent(e);
}

void TMFPrintDlg::FormActivate()
{
    Label1->setText(LoadUIText(426));
    btSetPrinter->setText(LoadUIText(427));
    btPrint->setText(LoadUIText(155));
    btClose->setText(LoadUIText(329));
    Label2->setText(LoadUIText(428));
    // Stops the clear and refill from emitting the combo box's signals.
    const QSignalBlocker block(cbAspectSize);
    cbAspectSize->clear();
    cbAspectSize->addItems({LoadUIText(429), LoadUIText(430)});
    // The refilled list shows the choice FitToPage holds.
    cbAspectSize->setCurrentIndex(FitToPage ? 1 : 0);
    ScaleControlsForDpi(this);
}

void TMFPrintDlg::LayoutPage()
{
    const QSize page = PageSize(*Printer);
    const QRect outer = PageOuter->geometry();
    // The page shape gets the page's aspect and is fitted within the outer frame less 4 pixels on
    // each side, then shifted into the frame.
    TIntRect r = FitRectInto(outer.width() - 8, outer.height() - 8, double(page.width()) / page.height());
    const int dx = outer.x() + 4, dy = outer.y() + 4;
    r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
    MM->SetMaxRect(r);
    SetBounds(PageShape, r);
    // DAR is the page shape less a 10% margin on each side, at least 1 pixel; e.g. a 300 by 200
    // shape gives margins 30 and 20 and a 240 by 160 area.
    const int mx = std::max(Rnd(r.Width() * 0.1), 1), my = std::max(Rnd(r.Height() * 0.1), 1);
    DAR = {r.Left + mx, r.Top + my, r.Right - mx, r.Bottom - my};
    // Lowered so the picture stays on top of the page drawing.
    PageShape->lower();
    PageOuter->lower();
}

void TMFPrintDlg::PlacePlotImage()
{
    if (FitToPage) {
        SetBounds(PlotImage, DAR);
        return;
    }
    // Original size keeps the plot's aspect within DAR, offset to DAR's corner.
    const TIntRect r = FitRectInto(DAR.Width(), DAR.Height(), double(pltw) / std::max(plth, 1));
    SetBounds(PlotImage, {r.Left + DAR.Left, r.Top + DAR.Top, r.Right + DAR.Left, r.Bottom + DAR.Top});
}

void TMFPrintDlg::RenderPreview()
{
    int W = pltw, H = plth;
    // Under fit-to-page the picture size is brought to DAR's aspect, so the plot is laid out for
    // that shape rather than stretched.
    if (FitToPage)
        FitAspect(W, H, double(DAR.Width()) / std::max(DAR.Height(), 1));
    PlotImage->Plot = Plot;
    PlotImage->PictureWidth = W;
    PlotImage->PictureHeight = H;
    PlotImage->update();
}

void TMFPrintDlg::cbAspectSizeChange()
{
    FitToPage = cbAspectSize->currentIndex() == 1;
    PlacePlotImage();
    RenderPreview();
}

void TMFPrintDlg::btSetPrinterClick()
{
    const QSize before = PageSize(*Printer);
    if (!PrinterSetupDialog || !PrinterSetupDialog(*Printer))
        return;
    setWindowTitle(PrinterName(*Printer));
    LayoutPage();
    const QSize after = PageSize(*Printer);
    // The picture is placed again only when width and height both differ, as after an orientation
    // switch; a change in one alone leaves it where it was.
    if (after.width() != before.width() && after.height() != before.height()) {
        PlacePlotImage();
        if (FitToPage)
            RenderPreview();
    }
}

bool TMFPrintDlg::PrintPage()
{
    if (!Plot)
        return false;
    const QSize page = PageSize(*Printer);
    // The picture's place on the page shape is mapped to page pixels.
    const TIntRect target = PrintTarget(page.width(), page.height(), Bounds(PageShape), Bounds(PlotImage));
    // Printed to a file, the page goes to a new file that replaces the old one when whole.
    TPrintToFile file(Printer.get());
    // Cleared, so a painter failure below leaves the caller to show text 4050.
    PrintFailure.clear();
    if (!file.Start()) {
        PrintFailure = file.Failure();
        return false;
    }
    QPainter p;
    if (!p.begin(file.Printer()))
        return false;
    const int W = PlotImage->PictureWidth, H = PlotImage->PictureHeight;
    // The same picture coordinates as the preview, scaled onto the target rectangle.
    p.translate(target.Left, target.Top);
    p.scale(double(target.Width()) / std::max(W, 1), double(target.Height()) / std::max(H, 1));
    p.setClipRect(0, 0, W, H);
    const Tsp_BorderStyle old = Plot->BorderStyle();
    Plot->SetBorderStyle(bs_None);
    Plot->DrawPlot(&p, W, H);
    Plot->SetBorderStyle(old);
    if (!p.end())
        return false;
    // Finished only after the painter has ended.
    if (!file.Finish()) {
        PrintFailure = file.Failure();
        return false;
    }
    return true;
}

TMFPrintDlg* PlotPrintDialog()
{
    // Created on first use without a parent and kept until it is destroyed.
    if (!MFPrintDlg)
        MFPrintDlg = new TMFPrintDlg;
    return MFPrintDlg;
}

void PrintXYPlot(Tsp_XYPlot* Plot)
{
    if (!Plot)
        return;
    TMFPrintDlg* d = PlotPrintDialog();
    if (!PrintersInstalled()) {
        // No printer: the print dialog first, each time, which always offers a PDF file.
        d->Printer->setOutputFormat(QPrinter::PdfFormat);
        d->Printer->setOutputFileName(PrintFileBesideJob(QStringLiteral(" graph.pdf")));
        if (!d->PrinterSetupDialog || !d->PrinterSetupDialog(*d->Printer))
            return;
        if (!HasPrinter(*d->Printer)) {
            LocalizedMessageDlg(QStringLiteral("There is not any printer available"), mtError, mbOK);
            return;
        }
    }
    d->setWindowTitle(PrinterName(*d->Printer));
    d->Plot = Plot;
    // The previous size is kept to detect a change of shape.
    const int oldw = d->pltw, oldh = d->plth;
    d->pltw = Plot->width();
    d->plth = Plot->height();
    EnsureMinPlotSize(d->pltw, d->plth);
    // Orientation follows the plot only on first use; after that the user's choice stays.
    if (d->JustCreated)
        d->Printer->setPageOrientation(d->plth < d->pltw ? QPageLayout::Landscape : QPageLayout::Portrait);
    // A shape change of more than 2%: old 400 by 300, new 800 by 500 gives (300 × 800 / 500) / 400
    // = 1.2, so it counts; an earlier size of 0 never counts.
    const bool changed =
        oldw > 0 && oldh > 0 && std::fabs((double(oldh) * d->pltw / d->plth) / oldw - 1) > 0.02;
    // Under fit-to-page the picture fills DAR anyway, so only an original-size picture needs
    // placing again.
    if (d->JustCreated || (!d->FitToPage && changed)) {
        d->LayoutPage();
        d->PlacePlotImage();
        d->JustCreated = false;
    }
    d->RenderPreview();
    if (d->exec() != QDialog::Accepted)
        return;
    // Without a reported failure the message is text 4050 followed by the printer name.
    if (!d->PrintPage())
        LocalizedMessageDlg(d->PrintFailure.isEmpty() ? LoadUIText(TextNotPrinted) + PrinterName(*d->Printer)
                                                      : d->PrintFailure,
                            mtError, mbOK);
}
