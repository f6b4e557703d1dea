// The print layout from the report: the header-text and company-logo windows,
// opened from "Setups for printing" and from the editor's Printer menu, are
// windows of their own in the workspace and store what the user sets; Files →
// "New text file" opens an empty text of its own.
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/ScreenScaling.h"
#include "report_editor/CalidrexEditor.h"
#include "report_editor/CalidrexKopt.h"
#include "report_editor/CalidrexLogo.h"
#include "report_editor/CalidrexPrRp.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

class PrintLayoutRoad : public WallJobRoadTest {
protected:
    // The report of the job's input in an editor.
    TEditForm* OpenReport()
    {
        Trigger(QStringLiteral("Echoinvoergegevens1"));
        EXPECT_TRUE(WaitFor([] { return EditForm != nullptr && EditForm->isVisible(); }));
        Settle();
        return EditForm;
    }

    // The window is a window of its own in the workspace: it has a frame there,
    // stands in front, is shown whole inside the workspace and its buttons can
    // be reached.
    void ExpectOwnWindow(QWidget* window, const char* what, std::initializer_list<const QWidget*> buttons)
    {
        ASSERT_NE(window, nullptr) << what;
        ASSERT_TRUE(WaitFor([window] { return window->isVisible(); })) << what << " is not shown";
        Settle();
        auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        ASSERT_TRUE(frame) << what << " has no frame in the workspace";
        EXPECT_TRUE(form->Workspace->subWindowList().contains(frame));
        EXPECT_EQ(form->Workspace->activeSubWindow(), frame) << what << " is not the active window";
        EXPECT_EQ(form->Workspace->subWindowList(QMdiArea::StackingOrder).constLast(), frame)
            << what << " is not in front";
        EXPECT_TRUE(form->Workspace->viewport()->rect().contains(frame->geometry()))
            << what << " reaches out of the workspace";
        EXPECT_GE(window->width(), window->minimumSizeHint().width()) << what;
        EXPECT_GE(window->height(), window->minimumSizeHint().height()) << what;
        EXPECT_TRUE(UnreachableButtons(window, buttons).isEmpty())
            << what << ": " << UnreachableButtons(window, buttons).join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(ClippedTexts(window).isEmpty())
            << what << ": " << ClippedTexts(window).join(QStringLiteral(", ")).toStdString();
    }
};

} // namespace

TEST_F(PrintLayoutRoad, HeaderAndLogoWindowsOpenAndStoreWhatIsSet)
{
    StartProgram({job});
    QPointer<TEditForm> editor = OpenReport();
    ASSERT_TRUE(editor);
    // The report fills the workspace's height from its top left corner, 917 wide at most.
    const double s = GetScreenScaleFactor();
    const QSize room = form->Workspace->viewport()->size();
    const auto rnd = [](double x) { return int(std::lrint(x)); }; // ties to even
    const QRect placed(QPoint(rnd(5 * s), rnd(5 * s)),
                       QSize(std::min(rnd(917 * s), room.width()), room.height() - rnd(15 * s)));
    EXPECT_EQ(editor->parentWidget()->geometry(), placed);

    // Setups for printing → Header output.
    editor->SpeedButton1->click();
    ASSERT_TRUE(WaitFor([] { return Form81 != nullptr && Form81->isVisible(); }));
    Settle();
    Form81->BitBtn3->click();
    ExpectOwnWindow(Form77, "the header-text window", {Form77->BitBtn1, Form77->BitBtn2, Form77->BitBtn4});
    SaveShot(Screen(), QStringLiteral("print-layout-header"));
    TypeKeys(Form77->Edit1, QStringLiteral("Tunnel Noord -- lining fire check"));
    Form77->BitBtn1->click();
    Settle();
    EXPECT_EQ(Form77, nullptr);
    EXPECT_EQ(ReadSettingString(QStringLiteral("PrinterKopTekst"), QStringLiteral("KopUitvoer"), {}, {}),
              QStringLiteral("Tunnel Noord -- lining fire check"));

    // Setups for printing → Load BITMAP logo, with a bitmap of the firm.
    QImage logo(120, 60, QImage::Format_RGB32);
    logo.fill(QColor(20, 90, 160));
    const QString bitmap = dir.filePath(QStringLiteral("firm.bmp"));
    ASSERT_TRUE(logo.save(bitmap, "BMP"));
    Form81->BitBtn6->click();
    ExpectOwnWindow(Form85, "the company-logo window", {Form85->BitBtn1, Form85->BitBtn3, Form85->BitBtn2});
    files.choices = {bitmap};
    Form85->BitBtn1->click();
    Settle();
    ASSERT_FALSE(Form85->Image1->pixmap().isNull());
    EXPECT_FALSE(Form85->Label7->isVisible());
    TypeKeys(Form85->MaskEdit1, QStringLiteral("4"));
    TypeKeys(Form85->MaskEdit3, QStringLiteral("40"));
    SaveShot(Screen(), QStringLiteral("print-layout-logo"));
    Form85->BitBtn2->click();
    Settle();
    EXPECT_EQ(Form85, nullptr);
    const QString logoSection = QStringLiteral("BedrijfsLogo");
    EXPECT_EQ(ReadSettingString(logoSection, QStringLiteral("LogoFileName"), {}, {}), bitmap);
    EXPECT_DOUBLE_EQ(ReadSettingFloat(logoSection, QStringLiteral("TopLogo"), -1, -1), 4);
    EXPECT_DOUBLE_EQ(ReadSettingFloat(logoSection, QStringLiteral("WidthLogo"), -1, -1), 40);
    EXPECT_FALSE(ReadSettingBool(logoSection, QStringLiteral("GeenLogo"), true, true));

    // Both open again; closing the setups window closes them with it.
    Form81->BitBtn3->click();
    Form81->BitBtn6->click();
    Settle();
    ASSERT_TRUE(Form77 && Form85);
    Form81->BitBtn1->click();
    Settle();
    EXPECT_EQ(Form81, nullptr);
    EXPECT_EQ(Form77, nullptr);
    EXPECT_EQ(Form85, nullptr);

    // The report takes the new header at its next activation.
    BringToFront(editor);
    Settle();
    EXPECT_EQ(editor->PrintLayout.Title, QStringLiteral("Tunnel Noord -- lining fire check"));

    // The editor's Printer menu opens the same two windows.
    editor->Kopbovenuitvoeroppapier1->trigger();
    ExpectOwnWindow(Form77, "the header-text window from the Printer menu", {Form77->BitBtn1, Form77->BitBtn2});
    EXPECT_EQ(Form77->Edit1->text(), QStringLiteral("Tunnel Noord -- lining fire check"));
    Form77->BitBtn2->click();
    Settle();
    editor->BitmapLogobovenelkepagina1->trigger();
    ExpectOwnWindow(Form85, "the company-logo window from the Printer menu", {Form85->BitBtn1, Form85->BitBtn2});
    EXPECT_EQ(Form85->LogoFileName, bitmap);
    Form85->BitBtn2->click();
    Settle();
    EXPECT_FALSE(editor->RichEdit1->document()->isModified()) << "the report changed on the way";
}

// Landscape clicked in "Setups for printing", then "Header output", then a click
// straight on OK of the setups window: the click that activates the window
// stores the landscape it showed.
TEST_F(PrintLayoutRoad, ClickOnOkOfAnInactiveSetupsWindowStoresWhatItShowed)
{
    StartProgram({job});
    QPointer<TEditForm> editor = OpenReport();
    ASSERT_TRUE(editor);
    editor->SpeedButton1->click();
    ASSERT_TRUE(WaitFor([] { return Form81 != nullptr && Form81->isVisible(); }));
    Settle();
    const auto click = [](QWidget* w) {
        // Left in the widget: on a radio button's circle.
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(8, w->height() / 2));
        Settle();
    };
    click(Form81->RadioButton2);
    ASSERT_TRUE(WaitFor([] { return Form81->RadioButton2->isChecked(); }));
    click(Form81->BitBtn3);
    ASSERT_TRUE(WaitFor([] { return Form77 != nullptr && Form77->isVisible(); }));
    Settle();
    ASSERT_NE(form->Workspace->activeSubWindow(), Form81->parentWidget());
    EXPECT_TRUE(Form81->RadioButton2->isChecked());
    SaveShot(Screen(), QStringLiteral("print-layout-landscape-then-header"));
    click(Form81->BitBtn2);
    ASSERT_TRUE(WaitFor([] { return Form81 == nullptr; }));
    EXPECT_EQ(ReadSettingInteger(QStringLiteral("GrafischeRichting"), QStringLiteral("CodeDirectionGrafics"), -1, -1),
              0);
}

// Files → New text file: an empty text in an editor of its own, the report
// left as it was; its first save asks for a name.
TEST_F(PrintLayoutRoad, NewTextFileOpensAnEmptyEditor)
{
    StartProgram({job});
    QPointer<TEditForm> report = OpenReport();
    ASSERT_TRUE(report);
    const QString reportText = report->RichEdit1->toPlainText();

    report->Nieuwtekstbestand1->trigger();
    Settle();
    QPointer<TEditForm> fresh = EditForm;
    ASSERT_TRUE(fresh);
    ASSERT_NE(fresh.data(), report.data());
    auto* frame = qobject_cast<QMdiSubWindow*>(fresh->parentWidget());
    ASSERT_TRUE(frame);
    EXPECT_EQ(form->Workspace->activeSubWindow(), frame);
    EXPECT_EQ(fresh->windowTitle(), QStringLiteral("Editor:  ") + LoadUIText(431));
    EXPECT_TRUE(fresh->RichEdit1->toPlainText().isEmpty());
    EXPECT_TRUE(fresh->Filename.isEmpty());
    EXPECT_FALSE(fresh->RichEdit1->document()->isModified());
    SaveShot(Screen(), QStringLiteral("new-text-file"));

    fresh->RichEdit1->setFocus();
    fresh->RichEdit1->insertPlainText(QStringLiteral("Notes on the lining"));
    const QString notes = dir.filePath(QStringLiteral("notes.rtf"));
    files.choices = {notes};
    ASSERT_TRUE(fresh->Schrijventekstbestand1Click());
    EXPECT_EQ(files.requests.size(), 1u) << "the first save did not ask for a name";
    EXPECT_TRUE(FileBytes(notes).contains("Notes on the lining"));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->RichEdit1->toPlainText(), reportText);
    EXPECT_FALSE(report->RichEdit1->document()->isModified());
}
