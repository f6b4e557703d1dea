// The results editor's printing commands: print, preview, page set-up and the
// paper-settings, header-text and company-logo windows.

#include "app/CalidrexDecla.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "charts/Calidrexsgr_sprint.h"
#include "platform/SaveFile.h"
#include "report_editor/CalidrexEditor.h"
#include "report_editor/CalidrexKopt.h"
#include "report_editor/CalidrexLogo.h"
#include "report_editor/CalidrexPrRp.h"
#include "report_editor/RichPrint.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

#include <cmath>

void TEditForm::CreatePrinter()
{
    // Owned by the form as its Qt parent. The margins, header and footer set here are only
    // starting values: ApplyPrintLayout replaces the footer, and Instellenprinter1Click rounds and
    // rewrites the margins.
    RichPrinter1 = new TRichPrinter(this);
    RichPrinter1->setObjectName(QStringLiteral("RichPrinter1"));
    RichPrinter1->SaveMargins = true;
    RichPrinter1->SetMarginTop(30.0);
    RichPrinter1->SetMarginBottom(15.9173333333333);
    RichPrinter1->SetMarginLeft(25.0);
    RichPrinter1->SetMarginRight(15.0);
    RichPrinter1->HeaderFormat = QStringLiteral(">  90");
    RichPrinter1->Footer = QStringLiteral("Pagina {$PAGE}");
    RichPrinter1->FooterFormat = QStringLiteral(">  90");
    // The dialogs are reached only through these stored functions, which return true when the user
    // accepts; each caller checks that one is set before calling it.
    RunPrintDialog = [this](QPrinter* printer) {
        QPrintDialog dialog(printer, this);
        dialog.setObjectName(QStringLiteral("PrintDialog1"));
        return dialog.exec() == QDialog::Accepted;
    };
    RunPageSetupDialog = [this](QPrinter* printer) {
        QPageSetupDialog dialog(printer, this);
        dialog.setObjectName(QStringLiteral("PageSetupDialog1"));
        return dialog.exec() == QDialog::Accepted;
    };
}

void TEditForm::ApplyPrintLayout()
{
    // Logo and header settings are read first, since the font, title and logo fields used below
    // come from them.
    ReadLogoSettings();
    ApplyHeaderSettings();
    RichPrinter1->SetFont_HeaderFooter(PrintLayout.HeaderFont);
    const QString header = QStringLiteral("PrinterKopTekst");
    // The header colour comes from the NColor value of the PrinterKopTekst section, or is black
    // when that section does not exist.
    RichPrinter1->SetFontColor_HeaderFooter(
        SettingExists(header) ? ColorFromSetting(ReadSettingInteger(header, QStringLiteral("NColor"), 0, 0))
                              : QColor(Qt::black));
    RichPrinter1->ReadIniFile();
    RichPrinter1->SetTitle(PrintLayout.Title);
    RichPrinter1->PageBorders = PrintFrameLines ? (pbTop | pbBottom | pbLeft | pbRight) : 0;
    // With page numbers off the footer becomes empty, which replaces the one set in CreatePrinter.
    PrintLayout.Footer = PrintPageNumbers ? LoadUIText(649) : QString();
    RichPrinter1->Footer = PrintLayout.Footer;
    // A logo name sets the logo's place even when its file is missing or unreadable. The picture
    // is replaced only when it loads; otherwise the earlier one stays. PrintNoLogo clears it only
    // when there is no name.
    if (!LogoFileName.isEmpty()) {
        RichPrinter1->LogoTop = TopLogo;
        RichPrinter1->LogoLeft = LeftLogo;
        RichPrinter1->LogoWidth = WidthLogo;
        RichPrinter1->LogoHeight = HeightLogo;
        if (QFileInfo::exists(LogoFileName)) {
            const QImage logo = ReadLogoPicture(LogoFileName);
            if (!logo.isNull())
                RichPrinter1->BitmapLogo = logo;
        }
    } else if (PrintNoLogo) {
        RichPrinter1->BitmapLogo = QImage();
    }
}

namespace {

// Without a printer installed the print dialog offers a PDF file of the report
// beside it (a file chosen before stays), named apart from the PDF export's.
void OfferReportPdfFile(QPrinter* printer, const QString& report)
{
    // Nothing is offered without a printer object, when a file name is already set, or when a
    // printer is installed. For example, "/data/week.rtf" gives "/data/week-print.pdf". A bare
    // "week.rtf" gives week-print.pdf in the home folder, and no report gives Calidrex-print.pdf
    // there.
    if (!printer || !printer->outputFileName().isEmpty() || PrintersInstalled())
        return;
    const QFileInfo file(report);
    const QString folder = report.contains(QLatin1Char('/')) ? file.absolutePath() : QDir::homePath();
    const QString name = report.isEmpty() ? QStringLiteral("Calidrex") : file.completeBaseName();
    printer->setOutputFileName(QDir(folder).filePath(name + QStringLiteral("-print.pdf")));
}

} // namespace

void TEditForm::Afdrukkentekstfile1Click()
{
    QPrinter* printer = SystemPrinter();
    // The file is offered before the dialog opens, so the dialog shows the suggested name.
    // Printing stops when there is no printer, no dialog function or a cancelled dialog.
    OfferReportPdfFile(printer, Filename);
    if (!printer || !RunPrintDialog || !RunPrintDialog(printer))
        return;
    // Printed to a file, the pages go only where a save may go.
    if (const QString file = printer->outputFileName(); !file.isEmpty()) {
        if (const QString fault = SaveTargetFault(file); !fault.isEmpty()) {
            PlainMessageDlg(file + QLatin1Char('\n') + fault, mtError, mbOK);
            return;
        }
    }
    ApplyPrintLayout();
    // Only ELinePrinter is shown to the user; any other exception leaves this method.
    try {
        // The whole text, from page 1.
        RichPrinter1->PrintRichEdit(*RichEdit1->document(), 1);
    } catch (const ELinePrinter& e) {
        PlainMessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
    }
}

void TEditForm::Printpreview1Click()
{
    // The preview runs without a dialog; OfferReportPdfFile returns early on a null printer.
    OfferReportPdfFile(SystemPrinter(), Filename);
    ApplyPrintLayout();
    RichPrinter1->PrintRichEditPreview(*RichEdit1->document());
}

void TEditForm::Instellenprinter1Click()
{
    QPrinter* system = SystemPrinter();
    const bool mm = RichPrinter1->MeasureUnit() == muMillimeters;
    // Margins are rounded to 0.01 mm or 0.001 inch in both directions, so 15.9173333333333 mm
    // enters the dialog as 15.92.
    const double f = mm ? 100 : 1000;
    const auto rounded = [f](double v) { return std::nearbyint(v * f) / f; };
    // The dialog edits a copy, so the printer's own printable area stays.
    QPrinter setup(QPrinter::HighResolution);
    if (system)
        setup.setPageLayout(system->pageLayout());
    const QMarginsF margins(rounded(RichPrinter1->MarginLeft()), rounded(RichPrinter1->MarginTop()),
                            rounded(RichPrinter1->MarginRight()), rounded(RichPrinter1->MarginBottom()));
    setup.setPageMargins(margins, mm ? QPageLayout::Millimeter : QPageLayout::Inch);
    // Paper size and orientation go back to the system printer only on accept. The margins are
    // read back even after a cancel, which still stores them rounded.
    const bool accepted = RunPageSetupDialog && RunPageSetupDialog(&setup);
    if (accepted && system) {
        system->setPageSize(setup.pageLayout().pageSize());
        system->setPageOrientation(setup.pageLayout().orientation());
    }
    // Either way the margins come back from the dialog.
    const QMarginsF m = setup.pageLayout().margins(mm ? QPageLayout::Millimeter : QPageLayout::Inch);
    RichPrinter1->SetMarginLeft(rounded(m.left()));
    RichPrinter1->SetMarginTop(rounded(m.top()));
    RichPrinter1->SetMarginRight(rounded(m.right()));
    RichPrinter1->SetMarginBottom(rounded(m.bottom()));
}

void TEditForm::SpeedButton1Click()
{
    OpenPaperSettings();
}

void TEditForm::Kopbovenuitvoeroppapier1Click()
{
    OpenHeaderText();
}

void TEditForm::BitmapLogobovenelkepagina1Click()
{
    OpenCompanyLogo();
}
