// The print-layout windows against a fresh settings file, and the editor's
// print, preview and paper-settings commands.

#include "EditorTestSupport.h"
#include "MessageRecorder.h"
#include "PrintTestSupport.h"
#include "TestEnvironment.h"
#include "app/CalidrexDecla.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/gui/DialogSupport.h"
#include "charts/Calidrexsgr_sprint.h"
#include "report_editor/CalidrexEditor.h"
#include "report_editor/CalidrexKopt.h"
#include "report_editor/CalidrexLogo.h"
#include "report_editor/CalidrexPrRp.h"
#include "report_editor/RichPreview.h"
#include "report_editor/RichPrint.h"

#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// TearDown deletes every top-level window whose object name starts with "Form", and the rich
// preview, so windows left by one test do not meet the next. Pending events are handled
// afterwards, then the system printer is unset.
class PrintLayoutTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName().startsWith(QStringLiteral("Form")) || w == RichPreviewForm)
                delete w;
        QApplication::processEvents();
        SetSystemPrinter(nullptr);
    }
};

// OpenPaperSettings sets the global Form81; pending events are handled before the test reads its
// controls.
TForm81* NewForm81()
{
    OpenPaperSettings();
    QApplication::processEvents();
    return Form81;
}

// Names of the settings sections that the tests read and write directly.
const QString Marges = QStringLiteral("Marges");
const QString Header = QStringLiteral("PrinterKopTekst");
const QString Logo = QStringLiteral("BedrijfsLogo");

} // namespace

TEST_F(PrintLayoutTest, PaperSettingsWithoutAnySectionArePortraitWithFrameLines)
{
    TForm81* f = NewForm81();
    ASSERT_NE(f, nullptr);
    // A fresh settings file has no Marges section, so each value shown here is the window's
    // default, not a stored one.
    EXPECT_TRUE(f->RadioButton1->isChecked());
    EXPECT_TRUE(PrintFrameLines);
    EXPECT_EQ(f->BitBtn7->toolTip(), LoadUIText(713));
    EXPECT_TRUE(f->RichPrinter1->Portrait());
}

// The frame-line button writes at once, independent of OK; twice restores.
TEST_F(PrintLayoutTest, FrameLinesToggleIsStoredAtOnce)
{
    TForm81* f = NewForm81();
    f->BitBtn7->click();
    EXPECT_FALSE(PrintFrameLines);
    EXPECT_EQ(f->BitBtn7->toolTip(), LoadUIText(714));
    // The opposite read defaults make each check prove a write. The read here defaults to true, so
    // only a stored false passes. The read two lines below defaults to false, so only a stored
    // true passes.
    EXPECT_FALSE(ReadSettingBool(Marges, QStringLiteral("Kaderlijnen"), true, true));
    f->BitBtn7->click();
    EXPECT_TRUE(ReadSettingBool(Marges, QStringLiteral("Kaderlijnen"), false, false));
    f->BitBtn7->click();
    // Three clicks leave the lines off. Cancel must not undo that, so the stored false is read
    // again with default true.
    f->BitBtn1->click(); // Cancel keeps what the button stored
    QApplication::processEvents();
    EXPECT_FALSE(ReadSettingBool(Marges, QStringLiteral("Kaderlijnen"), true, true));
}

TEST_F(PrintLayoutTest, GraphOrientationIsStoredByOkAndReadBack)
{
    TForm81* f = NewForm81();
    f->RadioButton2->setChecked(true);
    f->BitBtn2->click();
    QApplication::processEvents();
    // The graph orientation has its own section. RadioButton2 with OK stores 0, and a new window
    // must map 0 back to RadioButton2 and poLandscapeGraf.
    EXPECT_EQ(ReadSettingInteger(QStringLiteral("GrafischeRichting"), QStringLiteral("CodeDirectionGrafics"), -1, -1),
              0);
    TForm81* g = NewForm81();
    EXPECT_TRUE(g->RadioButton2->isChecked());
    EXPECT_EQ(g->GrafischOrientation, poLandscapeGraf);
    // The text orientation: "CodeDirection" 0 is landscape.
    WriteSettingInteger(Marges, QStringLiteral("CodeDirection"), 0);
    // ReadSettings is run again after "CodeDirection" is set to 0. The PDF printer makes visible
    // that the system printer, as well as RichPrinter1, turns to landscape.
    auto printer = PdfPrinter(TestUserFolder() + QStringLiteral("/orientation.pdf"));
    SetSystemPrinter(printer.get());
    g->ReadSettings();
    EXPECT_FALSE(g->RichPrinter1->Portrait());
    EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Landscape);
}

// The editor's frame-line tick shows what prints, also after the paper-settings
// window (on a fresh home) turned the frame lines on; a click turns them off.
TEST_F(PrintLayoutTest, EditorFrameLineTickShowsWhatPrints)
{
    const QString file = TestUserFolder() + QStringLiteral("/frames.txt");
    WriteBytes(file, "x");
    // Starting from false shows that opening the paper-settings window is what turns the frame
    // lines on.
    PrintFrameLines = false;
    TEditForm* form = OpenEditor(file);
    NewForm81();
    ASSERT_TRUE(PrintFrameLines);
    // The editor takes PrintFrameLines over when it is activated, so a WindowActivate event is
    // sent by hand.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(form, &activate);
    EXPECT_TRUE(form->Kaderlijnenrondom1->isChecked());
    EXPECT_TRUE(form->PrintLayout.Borders);
    form->Kaderlijnenrondom1->trigger();
    EXPECT_FALSE(PrintFrameLines);
    EXPECT_FALSE(form->Kaderlijnenrondom1->isChecked());
    // The editor's menu command writes the setting too: a stored false is read with default true.
    EXPECT_FALSE(ReadSettingBool(Marges, QStringLiteral("Kaderlijnen"), true, true));
    // Changed in the paper-settings window while the editor stays active: the
    // menu shows it when it opens.
    Form81->BitBtn7->click();
    ASSERT_TRUE(PrintFrameLines);
    // No activation arrives while the editor stays active. Emitting the menu's aboutToShow makes
    // the editor refresh the tick as it does when the menu opens.
    emit form->Printer1->aboutToShow();
    EXPECT_TRUE(form->Kaderlijnenrondom1->isChecked());
    delete form;
}

// On a fresh home the editor prints with frame lines, as the paper-settings
// window shows them; opening and cancelling that window changes nothing.
TEST_F(PrintLayoutTest, LookingAtPaperSettingsKeepsTheFrameLines)
{
    const QString file = TestUserFolder() + QStringLiteral("/looking.txt");
    WriteBytes(file, "x");
    TEditForm* form = OpenEditor(file);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(form, &activate);
    EXPECT_TRUE(PrintFrameLines);
    EXPECT_TRUE(form->PrintLayout.Borders);
    EXPECT_TRUE(form->Kaderlijnenrondom1->isChecked());
    NewForm81()->BitBtn1->click();
    QApplication::processEvents();
    QApplication::sendEvent(form, &activate);
    EXPECT_TRUE(PrintFrameLines);
    EXPECT_TRUE(form->PrintLayout.Borders);
    // Cancel writes nothing, not even the defaults the window showed: the Marges section still
    // does not exist.
    EXPECT_FALSE(SettingExists(Marges));
    delete form;
}

// A choice shown but not yet stored survives a later activation of the window.
TEST_F(PrintLayoutTest, GraphOrientationChoiceSurvivesReactivation)
{
    TForm81* f = NewForm81();
    f->RadioButton2->setChecked(true);
    QEvent activate(QEvent::WindowActivate);
    // The activation falls between the unstored choice and OK. The choice must still be checked
    // afterwards, and OK then stores 0 as in the earlier test.
    QApplication::sendEvent(f, &activate);
    EXPECT_TRUE(f->RadioButton2->isChecked());
    f->BitBtn2->click();
    QApplication::processEvents();
    EXPECT_EQ(ReadSettingInteger(QStringLiteral("GrafischeRichting"), QStringLiteral("CodeDirectionGrafics"), -1, -1),
              0);
}

TEST_F(PrintLayoutTest, ClosingPaperSettingsClosesItsWindows)
{
    TForm81* f = NewForm81();
    // BitBtn3 and BitBtn6 open the header-text and logo windows, as the asserts on Form77 and
    // Form85 show. Closing the paper-settings window must then reset both globals to null; two
    // rounds of events are handled before they are checked.
    f->BitBtn3->click();
    f->BitBtn6->click();
    QApplication::processEvents();
    ASSERT_NE(Form77, nullptr);
    ASSERT_NE(Form85, nullptr);
    f->close();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(Form77, nullptr);
    EXPECT_EQ(Form85, nullptr);
}

TEST_F(PrintLayoutTest, HeaderTextAndFontAreStoredAndReadBack)
{
    auto* f = new TForm77;
    EXPECT_EQ(f->Edit1->text(), LoadUIText(59)); // no section yet
    EXPECT_EQ(f->HeaderFont.family(), QStringLiteral("Courier New"));
    // ChooseFont is the hook BitBtn4 calls for a font and colour. This one returns true at once
    // with a fixed serif font, 14 pt, bold and italic.
    f->ChooseFont = [](QFont& font, QColor& color) {
        font = QFont(QStringLiteral("DejaVu Serif"), 14);
        font.setBold(true);
        font.setItalic(true);
        color = QColor(0x12, 0x34, 0x56);
        return true;
    };
    f->BitBtn4->click();
    f->Edit1->setText(QStringLiteral("Tunnel report"));
    f->BitBtn1->click();
    QApplication::processEvents();
    EXPECT_EQ(PrintHeaderText, QStringLiteral("Tunnel report"));
    EXPECT_EQ(ReadSettingString(Header, QStringLiteral("KopUitvoer"), {}, {}), QStringLiteral("Tunnel report"));
    EXPECT_EQ(ReadSettingString(Header, QStringLiteral("NameFont"), {}, {}), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(ReadSettingInteger(Header, QStringLiteral("SizeFont"), 0, 0), 14);
    // The colour is stored as red + green×256 + blue×65536: 0x12, 0x34, 0x56 gives 0x563412. Bold
    // with italic stores style 5.
    EXPECT_EQ(ReadSettingInteger(Header, QStringLiteral("NColor"), 0, 0), 0x563412);
    EXPECT_EQ(ReadSettingInteger(Header, QStringLiteral("Style"), 0, 0), 5);
    delete f;

    // A new window reads the section back, so text, size, style and colour survive a round trip.
    auto* g = new TForm77;
    EXPECT_EQ(g->Edit1->text(), QStringLiteral("Tunnel report"));
    EXPECT_EQ(g->HeaderFont.pointSize(), 14);
    EXPECT_TRUE(g->HeaderFont.bold() && g->HeaderFont.italic());
    EXPECT_EQ(g->HeaderColor, QColor(0x12, 0x34, 0x56));
    delete g;
}

TEST_F(PrintLayoutTest, HeaderSizeBelowFiveAndMixedStyles)
{
    // A stored size below 5 is raised to 5 when the window reads it.
    WriteSettingInteger(Header, QStringLiteral("SizeFont"), 3);
    auto* f = new TForm77;
    EXPECT_EQ(f->HeaderFont.pointSize(), 5);
    // Bold and underline together have no code: stored as 0, read back regular.
    f->ChooseFont = [](QFont& font, QColor&) {
        // The font here keeps what the window opened with and only adds bold and underline, a pair
        // that has no style code.
        font.setBold(true);
        font.setUnderline(true);
        return true;
    };
    f->BitBtn4->click();
    f->BitBtn1->click();
    QApplication::processEvents();
    // The default -1 makes sure a missing value would not pass as 0.
    EXPECT_EQ(ReadSettingInteger(Header, QStringLiteral("Style"), -1, -1), 0);
    delete f;
    auto* g = new TForm77;
    EXPECT_FALSE(g->HeaderFont.bold());
    EXPECT_FALSE(g->HeaderFont.underline());
    delete g;
}

TEST_F(PrintLayoutTest, LogoWindowStoresItsNumbersFileAndNoLogoFlag)
{
    const QString bmp = TestUserFolder() + QStringLiteral("/logo.bmp");
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    ASSERT_TRUE(logo.save(bmp, "BMP"));
    // Fixed English numbers give the fields a decimal point, so "25.000" (the default width) reads
    // the same under any system locale.
    UseFixedEnglishNumbers();
    auto* f = new TForm85;
    EXPECT_EQ(f->MaskEdit3->text().trimmed(), QStringLiteral("25.000"));
    // Label7 shows while no logo file is set and hides once one is chosen.
    EXPECT_TRUE(f->Label7->isVisibleTo(f));
    // The chooser answers the next file request with the queued BMP path, so BitBtn1 picks it
    // without a dialog.
    ScriptedChooser chooser;
    chooser.answers.push_back(bmp);
    f->BitBtn1->click();
    EXPECT_FALSE(f->Label7->isVisibleTo(f));
    EXPECT_FALSE(PrintNoLogo);
    f->MaskEdit1->setText(QStringLiteral("1.5"));
    // A comma is read as a decimal separator too ("2,5" is stored as 2.5), and text that is not a
    // number is stored as 0.
    f->MaskEdit2->setText(QStringLiteral("2,5"));
    f->MaskEdit3->setText(QStringLiteral("30"));
    f->MaskEdit4->setText(QStringLiteral("x")); // unreadable: 0
    // Closing the window, with no OK, stores the four numbers, the file name and the no-logo flag.
    f->close();
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(ReadSettingFloat(Logo, QStringLiteral("TopLogo"), -1, -1), 1.5);
    EXPECT_DOUBLE_EQ(ReadSettingFloat(Logo, QStringLiteral("LeftLogo"), -1, -1), 2.5);
    EXPECT_DOUBLE_EQ(ReadSettingFloat(Logo, QStringLiteral("WidthLogo"), -1, -1), 30);
    EXPECT_DOUBLE_EQ(ReadSettingFloat(Logo, QStringLiteral("HeightLogo"), -1, -1), 0);
    EXPECT_EQ(ReadSettingString(Logo, QStringLiteral("LogoFileName"), {}, {}), bmp);
    EXPECT_FALSE(ReadSettingBool(Logo, QStringLiteral("GeenLogo"), true, true));

    auto* g = new TForm85;
    EXPECT_EQ(g->LogoFileName, bmp);
    EXPECT_DOUBLE_EQ(g->WidthLogo, 30);
    EXPECT_FALSE(g->Label7->isVisibleTo(g));
    // After BitBtn3 the no-logo flag is stored true and the file name empty. That name is read
    // with default "?", so a missing key would fail.
    g->BitBtn3->click(); // no logo
    EXPECT_TRUE(PrintNoLogo);
    g->close();
    QApplication::processEvents();
    EXPECT_TRUE(ReadSettingBool(Logo, QStringLiteral("GeenLogo"), false, false));
    EXPECT_EQ(ReadSettingString(Logo, QStringLiteral("LogoFileName"), QStringLiteral("?"), QStringLiteral("?")),
              QString());
}

// A section with one of the four numbers missing opens with the default for it.
TEST_F(PrintLayoutTest, LogoSectionWithAMissingNumber)
{
    // Only TopLogo is written, so the window takes 4 for it and its default 20 for the height.
    WriteSettingFloat(Logo, QStringLiteral("TopLogo"), 4);
    UseFixedEnglishNumbers();
    auto* f = new TForm85;
    EXPECT_DOUBLE_EQ(f->TopLogo, 4);
    EXPECT_DOUBLE_EQ(f->HeightLogo, 20);
    EXPECT_EQ(f->MaskEdit4->text().trimmed(), QStringLiteral("20.000"));
    delete f;
}

// The editor's print button prints through the print dialog into the printer;
// its preview button opens the preview; its paper-settings button the window.
TEST_F(PrintLayoutTest, EditorCommands)
{
    // The test is skipped rather than failed when pdfinfo is missing, since PdfPages depends on
    // it.
    if (Tool(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    const QString pdf = TestUserFolder() + QStringLiteral("/editor.pdf");
    auto printer = PdfPrinter(pdf);
    SetSystemPrinter(printer.get());
    const QString file = TestUserFolder() + QStringLiteral("/editor.txt");
    WriteBytes(file, "first line\r\nsecond line\r\n");
    TEditForm* form = OpenEditor(file);
    int dialogs = 0;
    // The hook counts its calls and answers OK only the first time. The print button therefore
    // prints, and the menu command Afdrukkentekstfile1 is cancelled.
    form->RunPrintDialog = [&](QPrinter*) { return ++dialogs == 1; }; // the second time: Cancel
    form->PrintButton->click();
    EXPECT_EQ(PdfPages(pdf), 1);
    const QStringList text = PdfPageTexts(pdf);
    ASSERT_EQ(text.size(), 1);
    EXPECT_TRUE(text[0].contains(QStringLiteral("second line")));
    // The header cell is 90 mm wide: the title is cut to fit.
    EXPECT_TRUE(text[0].contains(LoadUIText(59).left(30))) << "the header";
    EXPECT_TRUE(text[0].contains(QStringLiteral("Page 1"))) << text[0].toStdString();
    QFile::remove(pdf);
    form->Afdrukkentekstfile1->trigger();
    // The removed PDF not coming back proves that the cancelled dialog printed nothing; dialogs
    // equal to 2 proves the menu command did ask.
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(dialogs, 2);

    form->SpeedButton2->click();
    // The preview button sets the global RichPreviewForm; the two-line file fits on one page.
    ASSERT_FALSE(RichPreviewForm.isNull());
    EXPECT_EQ(RichPreviewForm->PageCount(), 1);
    EXPECT_EQ(RichPreviewForm->windowTitle(), LoadUIText(1640));

    form->SpeedButton1->click();
    QApplication::processEvents();
    // Form81 is set only when the paper-settings button opened the window.
    EXPECT_NE(Form81, nullptr);
    form->close();
    delete form;
}

// Without a printer installed the print dialog comes all the same, offering a
// PDF file of the report beside it, apart from the PDF export's file; the
// report prints into the file chosen.
TEST_F(PrintLayoutTest, EditorPrintsToAPdfFileWithoutAPrinter)
{
    if (Tool(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    // The printer check answers "no printer", so the editor takes its path for that case. An empty
    // function restores the check at the end.
    SetPrinterCheck([] { return false; });
    QPrinter printer(QPrinter::HighResolution); // a printer of the system, nothing chosen yet
    SetSystemPrinter(&printer);
    const QString file = TestUserFolder() + QStringLiteral("/reports/Wall.TMU");
    QDir().mkpath(QFileInfo(file).absolutePath());
    WriteBytes(file, "first line\r\nsecond line\r\n");
    TEditForm* form = OpenEditor(file);
    QString offered;
    form->RunPrintDialog = [&](QPrinter* p) {
        offered = p->outputFileName();
        return true;
    };
    form->PrintButton->click();
    const QString pdf = TestUserFolder() + QStringLiteral("/reports/Wall-print.pdf");
    // The offered file sits in the report's folder, named after the report with "-print.pdf":
    // reports/Wall.TMU gives reports/Wall-print.pdf.
    EXPECT_EQ(offered, pdf);
    EXPECT_EQ(PdfPages(pdf), 1);
    form->close();
    delete form;
    SetPrinterCheck({});
}

// Page set-up: the dialog's margins come back in 1/100 mm.
TEST_F(PrintLayoutTest, PageSetupMargins)
{
    const QString file = TestUserFolder() + QStringLiteral("/setup.txt");
    WriteBytes(file, "x");
    TEditForm* form = OpenEditor(file);
    // The hook sets 20.004 mm. Read back as 20.0, this shows the margins pass through whole
    // hundredths of a millimetre: 2000.4 becomes 2000, that is 20.00 mm.
    form->RunPageSetupDialog = [](QPrinter* p) {
        p->setPageMargins(QMarginsF(20.004, 21, 22, 23), QPageLayout::Millimeter);
        return false; // Cancel: the margins are taken all the same
    };
    form->Instellenprinter1->trigger();
    EXPECT_DOUBLE_EQ(form->RichPrinter1->MarginLeft(), 20.0);
    EXPECT_DOUBLE_EQ(form->RichPrinter1->MarginTop(), 21.0);
    EXPECT_DOUBLE_EQ(form->RichPrinter1->MarginRight(), 22.0);
    EXPECT_DOUBLE_EQ(form->RichPrinter1->MarginBottom(), 23.0);
    form->close();
    delete form;
}
