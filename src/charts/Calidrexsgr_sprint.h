#pragma once
// Printing one XY plot on one page: a page preview on which the plot picture is
// dragged and resized with the mouse (TMover), the plot's own proportions or
// filling the page, printer set-up, Print and Close.

#include "charts/PageLayout.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QPrinter;
class QPushButton;
class QRubberBand;
class Tsp_XYPlot;

// The plot picture of the preview: the plot drawn at its print size, stretched
// over the widget.
class TPlotImage : public QWidget {
    Q_OBJECT
public:
    explicit TPlotImage(QWidget* parent = nullptr);
    QPointer<Tsp_XYPlot> Plot;
    int PictureWidth = 0, PictureHeight = 0;

    std::function<void(QMouseEvent*)> OnMouseDown, OnMouseMove, OnMouseUp;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// Drags and resizes a picture within a limit: moving from its inside, resizing
// from its right (width) or bottom (height) edge, keeping its proportion.
class TMover {
public:
    explicit TMover(TPlotImage* aC);
    ~TMover();
    void SetMaxRect(const TIntRect& r) { fMaxRect = r; }
    int State() const { return fState; }

    void MStart(QMouseEvent* e);
    void MMove(QMouseEvent* e);
    void MStop(QMouseEvent* e);

private:
    void ShowFocusRect();

    int sx = 0, sy = 0;
    TIntRect fBRect;
    TIntRect fMaxRect;
    double ar = 1;
    QPointer<TPlotImage> Cntrl;
    QCursor OldCursor;
    bool NeedRestore = false;
    int fState = 0; // 0 idle, 1 moving, 2 resizing the width, 3 resizing the height
    QRubberBand* fFocus = nullptr;
};

class TMFPrintDlg : public QDialog {
    Q_OBJECT
public:
    explicit TMFPrintDlg(QWidget* parent = nullptr);
    ~TMFPrintDlg() override;

    void FormActivate();
    void LayoutPage();
    void PlacePlotImage();
    void RenderPreview();
    void cbAspectSizeChange();
    void btSetPrinterClick();
    // Prints the plot picture as placed on the page; false when printing failed
    // (PrintFailure then tells why a print to a file failed).
    bool PrintPage();
    QString PrintFailure;

    QFrame* PageOuter;
    QFrame* PageShape;
    TPlotImage* PlotImage;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* btPrint;
    QPushButton* btClose;
    QPushButton* btSetPrinter;
    QComboBox* cbAspectSize;

    // The printer in use (tests give it a PDF file as output).
    std::unique_ptr<QPrinter> Printer;
    // The printer set-up dialog; tests replace it. Returns true on OK.
    std::function<bool(QPrinter&)> PrinterSetupDialog;

    int pltw = 0, plth = 0;
    TIntRect DAR;
    QPointer<Tsp_XYPlot> Plot;
    bool FitToPage = false;
    bool JustCreated = true;
    std::unique_ptr<TMover> MM;

protected:
    void showEvent(QShowEvent* e) override;
};

// Whether the printer can print: a file as output, or an installed printer.
bool HasPrinter(const QPrinter& printer);
// Whether the system has a printer installed (plot and report printing ask).
bool PrintersInstalled();
// Replaces that question (tests; an empty function puts the system's list back).
void SetPrinterCheck(std::function<bool()> check);
// The PDF file the print dialog offers when there is no printer: the job's name
// followed by `tail` (" graph.pdf"), beside the job, else in the home folder.
QString PrintFileBesideJob(const QString& tail);
// The name of the printer in use, for the caption.
QString PrinterName(const QPrinter& printer);

// Prints the plot on one page through the dialog. Without a printer installed
// the print dialog runs first, each time, offering a PDF file beside the job;
// cancelling it prints nothing.
void PrintXYPlot(Tsp_XYPlot* Plot);

extern TMFPrintDlg* MFPrintDlg;
TMFPrintDlg* PlotPrintDialog();
