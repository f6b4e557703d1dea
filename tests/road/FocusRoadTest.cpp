// Keys go where the user looks: after a message box the form that was active
// stays in front and keeps the keyboard, and the report open beside it is left
// alone.
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/ResourceLocalizer.h"
#include "app/NumberFormat.h"
#include "app/JobFile3D.h"
#include "app/gui/CalidrexBeschrijving.h"
#include "app/gui/CalidrexNumeriekScheidingsteken.h"
#include "app/gui/CalidrexStuurgrootheden.h"
#include "app/gui/GuiMessageDlg.h"
#include "app/gui/SpinEdit.h"
#include "editors/CalidrexLagenInvoer.h"
#include "editors/CalidrexRandvoorwaarden.h"
#include "editors/Europa.h"
#include "model3d/gui/CalidrexGeometrie3D.h"
#include "views3d/gui/CalidrexGeometrie3Dim.h"
#include "TestEnvironment.h"
#include "report_editor/CalidrexEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QFile>
#include <QPlainTextEdit>
#include <QRegion>
#include <QScrollArea>
#include <QTableView>
#include <QTableWidget>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

namespace {

class FocusRoad : public WallJobRoadTest {
protected:
    // A left click in the middle of the widget, through the window system. A
    // click on a window without the keyboard also activates it, as the X
    // server does without a window manager: the press arrives first, the
    // window's activation after it.
    static void Click(QWidget* w) { Click(w, w->rect().center()); }
    static void Click(QWidget* w, QPoint at)
    {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
        if (QWindow* window = w->window()->windowHandle(); window && window != QGuiApplication::focusWindow())
            Activate(w->window());
        Settle();
    }

    // A key as the keyboard gives it: to the window that has the keyboard.
    static void Type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWindow* window = QGuiApplication::focusWindow();
        ASSERT_NE(window, nullptr) << "no window has the keyboard";
        QTest::keyClick(window, key, modifiers);
        Settle();
    }

    // A text as the keyboard gives it, key by key, to the window with the keyboard.
    static void TypeText(const QString& text)
    {
        for (QChar c : text) {
            QWindow* window = QGuiApplication::focusWindow();
            ASSERT_NE(window, nullptr) << "no window has the keyboard";
            QTest::keyClick(window, c.toLatin1());
            Settle();
        }
    }

    // Clicks the field, types `text` over what it holds and leaves it with Tab.
    static void TypeAndLeave(QLineEdit* field, const QString& text)
    {
        Click(field);
        Type(Qt::Key_A, Qt::ControlModifier);
        TypeText(text);
        Type(Qt::Key_Tab);
    }

    // Shows the program's real message boxes from here on, each answered by a
    // click on its first button; their texts are collected in `shown`.
    void UseRealMessageBoxes()
    {
        recorder_ = SetMessagePresenter(&boxes_);
        boxes_.OnShown = [this](QMessageBox& box) {
            shown << box.text();
            // Answered as a user does: once it is there with the keyboard.
            WaitForKeyboard(&box);
            box.buttons().constFirst()->click();
        };
    }

    void TearDown() override
    {
        if (recorder_)
            SetMessagePresenter(recorder_);
        RoadTest::TearDown();
    }

    // The report of the job's input, opened from the menu; null when it did not open.
    TEditForm* OpenReport()
    {
        Trigger(QStringLiteral("Echoinvoergegevens1"));
        if (!WaitFor([] { return EditForm != nullptr && EditForm->isVisible(); }))
            return nullptr;
        Settle();
        return EditForm;
    }

    // The window is the active one of the workspace and stands in front.
    void ExpectInFront(QWidget* window, const char* what)
    {
        auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        ASSERT_TRUE(frame) << what << " is not a workspace window";
        EXPECT_EQ(form->Workspace->activeSubWindow(), frame) << "another window is active, not " << what;
        EXPECT_EQ(form->Workspace->subWindowList(QMdiArea::StackingOrder).constLast(), frame)
            << what << " is not in front";
    }

    QStringList shown;

    // The widget with the keyboard, for the failure messages.
    static std::string FocusName()
    {
        QWidget* w = QApplication::focusWidget();
        return w ? std::string(w->metaObject()->className()) + " " + w->objectName().toStdString() + " in "
                + w->window()->objectName().toStdString()
                 : std::string("nothing");
    }


private:
    TGuiMessagePresenter boxes_;
    IMessagePresenter* recorder_ = nullptr;
};

} // namespace

// The report open, the layer form over it: "abc" in Thickness, Tab, OK on the
// message, a click in Thickness again. The form stays in front with the
// keyboard, and Ctrl+A with a number typed changes the field, not the report.
TEST_F(FocusRoad, AfterAMessageTheFormKeepsTheKeyboardAndTheReportIsLeftAlone)
{
    StartProgram({job});
    TEditForm* editor = OpenReport();
    ASSERT_NE(editor, nullptr) << "the report did not open";
    const QString report = editor->RichEdit1->toPlainText();
    ASSERT_FALSE(report.isEmpty());

    Trigger(QStringLiteral("GroothedenLagen"));
    ASSERT_TRUE(WaitFor([] { return Form4 != nullptr && Form4->isVisible(); }));
    Settle();
    const double thickness = LayerThickness[1];

    UseRealMessageBoxes();
    Click(Form4->MaskEdit4);
    ASSERT_EQ(QApplication::focusWidget(), Form4->MaskEdit4) << FocusName();
    Type(Qt::Key_A, Qt::ControlModifier);
    for (Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_C})
        Type(key);
    Type(Qt::Key_Tab);
    ASSERT_TRUE(WaitFor([] { return QApplication::activeModalWidget() == nullptr; })) << "the message stays open";
    Settle();
    EXPECT_EQ(shown, QStringList{LoadUIText(310)});
    EXPECT_EQ(LayerThickness[1], thickness);

    Click(Form4->MaskEdit4);
    SaveShot(Screen(), QStringLiteral("focus-after-message"));
    ExpectInFront(Form4, "the layer form");
    EXPECT_EQ(QApplication::focusWidget(), Form4->MaskEdit4);

    Type(Qt::Key_A, Qt::ControlModifier);
    for (Qt::Key key : {Qt::Key_1, Qt::Key_E, Qt::Key_3, Qt::Key_0, Qt::Key_8})
        Type(key);
    EXPECT_EQ(Form4->MaskEdit4->text(), QStringLiteral("1e308"));
    EXPECT_EQ(editor->RichEdit1->toPlainText(), report) << "the keys went into the report";
    EXPECT_FALSE(editor->RichEdit1->document()->isModified());
    Form4->BitBtn2->click();
    Settle();
}

// With the report active a message comes and goes; the window system gives the
// main window the keyboard back only after a form is opened from the menu. The
// form stays in front, and a click on its title after the next message raises
// that form, not the report.
TEST_F(FocusRoad, FormsOpenedOrClickedAfterAMessageStayInFrontOfTheReport)
{
    StartProgram({job});
    TEditForm* editor = OpenReport();
    ASSERT_NE(editor, nullptr) << "the report did not open";
    ExpectInFront(editor, "the report");
    UseRealMessageBoxes();

    editor->Paginasnummeren1->trigger(); // says the pages will not be numbered
    ASSERT_TRUE(WaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    Trigger(QStringLiteral("Stuurgrootheden1"));
    ASSERT_TRUE(WaitFor([] { return Stuurgrootheden != nullptr && Stuurgrootheden->isVisible(); }));
    ASSERT_TRUE(Activate(form.get()));
    SaveShot(Screen(), QStringLiteral("focus-form-after-message"));
    ExpectInFront(Stuurgrootheden, "the control properties");

    editor->Paginasnummeren1->trigger(); // and numbered again
    ASSERT_TRUE(WaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(shown, (QStringList{LoadUIText(651), LoadUIText(650)}));
    auto* frame = qobject_cast<QMdiSubWindow*>(Stuurgrootheden->parentWidget());
    ASSERT_TRUE(frame);
    Click(frame, QPoint(frame->width() / 2, frame->widget()->geometry().top() / 2));
    ExpectInFront(Stuurgrootheden, "the clicked window");
}

// A value refused when its field is left (the range message, OK) gives the
// keyboard back to that field: a wrong value typed again is refused again, and
// the corrected value typed next lands there and not in the field Tab was
// moving to. Every checked field of the layer form, a
// field of the boundary editor and one of the control quantities.
TEST_F(FocusRoad, RefusedValueKeepsTheKeyboardInItsField)
{
    StartProgram({job});
    UseRealMessageBoxes();
    // The range message of the value typed into `field` has come and gone, and
    // the keyboard is back in the field once the main window has it again (as
    // the window manager gives it when the message closes; this X server has none).
    const auto refusedWithKeyboardBack = [this](QLineEdit* field, qsizetype messages, const std::string& what) {
        ASSERT_TRUE(WaitFor([&] { return shown.size() >= messages; })) << what << " was not refused";
        ASSERT_TRUE(WaitForNoModal()) << "the message stays open";
        EXPECT_EQ(shown.size(), messages) << what;
        ASSERT_TRUE(Activate(form.get()));
        EXPECT_TRUE(WaitForKeyboard(field)) << what << ": " << FocusName();
    };
    const auto refuseThenCorrect = [&](QLineEdit* field, const char* refused, const char* corrected) {
        const qsizetype before = shown.size();
        TypeAndLeave(field, QString::fromLatin1(refused));
        refusedWithKeyboardBack(field, before + 1, refused);
        // A second wrong value, typed at once over the selected text, is
        // refused again with its message.
        TypeText(QString::fromLatin1(refused));
        Type(Qt::Key_Tab);
        refusedWithKeyboardBack(field, before + 2, std::string(refused) + " typed again");
        // Typed at once, as the user does after OK: the refused field's text is selected.
        TypeText(QString::fromLatin1(corrected));
        Type(Qt::Key_Tab);
        EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() != field || shown.size() > before + 2; }))
            << corrected << " kept the keyboard";
        ASSERT_TRUE(WaitForNoModal()) << "the message stays open";
        EXPECT_EQ(shown.size(), before + 2) << corrected << " was refused";
    };

    Trigger(QStringLiteral("GroothedenLagen"));
    ASSERT_TRUE(WaitFor([] { return Form4 != nullptr && Form4->isVisible(); }));
    Settle();
    TForm4* layers = Form4;
    const double density = LayerDensity[1];
    struct Row {
        int page;
        TRealEdit* field;
        const char* refused;
        const char* corrected;
        const double* stored;
        double expected;
    };
    const Row rows[] = {
        {0, layers->MaskEdit4, "1e308", "0.02", &LayerThickness[1], 0.02},
        {0, layers->MaskEdit3, "-5", "2400", &LayerDensity[1], 2400},
        {0, layers->MaskEdit5, "-300", "25", &LayerStartTemperature[1], 25},
        {0, layers->MaskEdit1, "1.5", "0.8", &EmissionLeft, 0.8},
        {1, layers->Edit1, "1e308", "0.1", &ReferencePoint, 0.1},
    };
    for (const Row& r : rows) {
        if (layers->TabbedNotebook1->currentIndex() != r.page) {
            ClickTab(layers->TabbedNotebook1->tabBar(), r.page);
            Settle();
        }
        refuseThenCorrect(r.field, r.refused, r.corrected);
        EXPECT_EQ(*r.stored, r.expected) << r.field->objectName().toStdString();
        if (r.field == layers->MaskEdit4) {
            EXPECT_EQ(LayerDensity[1], density) << "the thickness went into the density";
        }
    }
    SaveShot(Screen(), QStringLiteral("focus-refused-layer-field"));
    layers->BitBtn2->click();
    ASSERT_TRUE(WaitFor([] { return Form4 == nullptr; }));

    Trigger(QStringLiteral("RandvoorwaardenLinkerzijde"));
    ASSERT_TRUE(WaitFor([] { return Randvoorwaarden != nullptr && Randvoorwaarden->isVisible(); }));
    Settle();
    ASSERT_TRUE(Randvoorwaarden->MaskEdit16->isVisible());
    refuseThenCorrect(Randvoorwaarden->MaskEdit16, "0", "33");
    EXPECT_EQ(BoundaryConditions[0].Alfa, 33.0);
    Randvoorwaarden->BitBtn2->click();
    ASSERT_TRUE(WaitFor([] { return Randvoorwaarden == nullptr; }));

    Trigger(QStringLiteral("Stuurgrootheden1"));
    ASSERT_TRUE(WaitFor([] { return Stuurgrootheden != nullptr && Stuurgrootheden->isVisible(); }));
    Settle();
    refuseThenCorrect(Stuurgrootheden->SpinEdit2->Edit(), "0", "3000");
    EXPECT_EQ(TimeStepCount, 3000);
    Stuurgrootheden->CancelButton->click();
    ASSERT_TRUE(WaitFor([] { return Stuurgrootheden == nullptr; }));
}

// With "," chosen as the decimal separator in the number-format window, numbers
// typed with either separator keep their value: "0.015" is 15 mm, not 15 m.
TEST_F(FocusRoad, NumbersTypedWithEitherSeparatorUnderTheComma)
{
    StartProgram({job});
    UseRealMessageBoxes();
    Trigger(QStringLiteral("Uitvoerwetenschappelijkformaat1"));
    ASSERT_TRUE(WaitFor([] { return Find<TNumeriekFormaatSetUp>() != nullptr; }));
    auto* format = Find<TNumeriekFormaatSetUp>();
    struct RestoreSeparator {
        int choice = DecimalSeparatorChoice;
        ~RestoreSeparator()
        {
            DecimalSeparatorChoice = choice;
            WriteNumberFormatSettings();
        }
    } restore;
    format->RadioGroup1->Item(2)->click();
    format->OKButton->click();
    ASSERT_TRUE(WaitFor([] { return Find<TNumeriekFormaatSetUp>() == nullptr; }));
    ASSERT_EQ(DecimalSeparator, QLatin1Char(','));

    Trigger(QStringLiteral("GroothedenLagen"));
    ASSERT_TRUE(WaitFor([] { return Form4 != nullptr && Form4->isVisible(); }));
    Settle();
    TForm4* layers = Form4;
    struct Row {
        TRealEdit* field;
        const char* typed;
        const double* stored;
        double expected;
    };
    const Row rows[] = {
        {layers->MaskEdit4, "0.015", &LayerThickness[1], 0.015},
        {layers->MaskEdit3, "2412,5", &LayerDensity[1], 2412.5},
        {layers->MaskEdit5, "-1.5e1", &LayerStartTemperature[1], -15},
    };
    for (const Row& r : rows) {
        TypeAndLeave(r.field, QString::fromLatin1(r.typed));
        Settle();
        EXPECT_EQ(r.field->Value(), r.expected) << r.typed;
        EXPECT_DOUBLE_EQ(*r.stored, r.expected) << r.typed;
    }
    EXPECT_EQ(shown, QStringList());
    SaveShot(Screen(), QStringLiteral("focus-comma-separator"));
    layers->BitBtn2->click();
    ASSERT_TRUE(WaitFor([] { return Form4 == nullptr; }));
}

// A message from the report, then the boundary-condition editor from the menu:
// the editor opens in front of the report, also when the window system gives
// the main window the keyboard back after it opened.
TEST_F(FocusRoad, BoundaryEditorOpenedAfterAMessageStandsInFrontOfTheReport)
{
    StartProgram({job});
    TEditForm* editor = OpenReport();
    ASSERT_NE(editor, nullptr) << "the report did not open";
    UseRealMessageBoxes();
    editor->Paginasnummeren1->trigger(); // says the pages will not be numbered
    ASSERT_TRUE(WaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    Trigger(QStringLiteral("RandvoorwaardenLinkerzijde"));
    ASSERT_TRUE(WaitFor([] { return Randvoorwaarden != nullptr && Randvoorwaarden->isVisible(); }));
    ASSERT_TRUE(Activate(form.get()));
    SaveShot(Screen(), QStringLiteral("focus-boundary-editor-after-message"));
    ExpectInFront(Randvoorwaarden, "the boundary-condition editor");
    EXPECT_TRUE(Randvoorwaarden->isAncestorOf(QApplication::focusWidget())) << FocusName();
    editor->Paginasnummeren1->trigger(); // numbered again
    ASSERT_TRUE(WaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
}

// The column job's geometry window with block 2's length as the block table's
// current cell. A click on a field of the window while another window is
// active types into that field: the category description after the problem
// description was opened, and node 4's category after Generate grid opened the
// picture. Block 2 keeps its length, in memory and in the file saved after OK.
TEST_F(FocusRoad, ClickedFieldOfTheGeometryWindowTakesWhatIsTyped)
{
    ASSERT_TRUE(Features3DEnabled);
    const QString column = dir.filePath(QStringLiteral("column.Calidrex3D"));
    ASSERT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D"), column));
    QFile::setPermissions(column, QFile::permissions(column) | QFileDevice::WriteOwner);
    StartProgram({column});
    ASSERT_TRUE(Mode3D);
    ASSERT_EQ(Model3D.CategorieNummer[4], 2);
    Trigger(QStringLiteral("GroothedenLagen"));
    ASSERT_TRUE(WaitFor([] { return Geometrie3D != nullptr && Geometrie3D->isVisible(); }));
    Settle();
    TGeometrie3D* geometry = Geometrie3D;
    const double block2 = Model3D.BlokXCoord[1];
    // Block 2's length becomes the current cell of the block table.
    const auto makeBlock2Current = [&] {
        geometry->ScrollBox1->ensureWidgetVisible(geometry->StringGrid1);
        const QTableWidget* blocks = geometry->StringGrid1;
        Click(blocks->viewport(), blocks->visualItemRect(blocks->item(1, 1)).center());
        ASSERT_EQ(blocks->currentRow(), 1);
        ASSERT_EQ(blocks->currentColumn(), 1);
    };
    makeBlock2Current();

    Trigger(QStringLiteral("Beschrijvingprobleem1"));
    ASSERT_TRUE(WaitFor([] { return Form3 != nullptr && Form3->isVisible(); }));
    Settle();
    ASSERT_TRUE(Form3->isAncestorOf(QApplication::focusWidget())) << FocusName();
    geometry->ScrollBox1->ensureWidgetVisible(geometry->Memo1);
    Click(geometry->Memo1);
    TypeText(QStringLiteral("7"));
    EXPECT_TRUE(geometry->Memo1->toPlainText().contains(QLatin1Char('7'))) << FocusName();
    EXPECT_EQ(Model3D.BlokXCoord[1], block2) << "the 7 went into block 2's length";
    EXPECT_EQ(geometry->StringGrid1->item(1, 1)->text().toDouble(), block2);
    Form3->CancelButton->click();
    ASSERT_TRUE(WaitFor([] { return Form3 == nullptr; }));

    makeBlock2Current();
    messages->Answer(mrNo); // keep the categories of the nodes
    geometry->ScrollBox1->ensureWidgetVisible(geometry->BitBtn4);
    Click(geometry->BitBtn4);
    ASSERT_TRUE(WaitFor([] { return PlotGeometrie3D != nullptr && PlotGeometrie3D->isVisible(); }, 60000));
    Settle();
    ASSERT_FALSE(geometry->isAncestorOf(QApplication::focusWidget())) << "the picture did not take the keyboard";
    QTableView* nodes = geometry->StringGrid2;
    geometry->ScrollBox1->ensureWidgetVisible(nodes);
    const QModelIndex node4 = nodes->model()->index(3, 2);
    nodes->scrollTo(node4);
    Settle();
    Click(nodes->viewport(), nodes->visualRect(node4).center());
    EXPECT_EQ(nodes->currentIndex(), node4) << FocusName();
    // On its way to the keyboard the mouse passes over the picture.
    auto* picture = PlotGeometrie3D->findChild<QLabel*>(QStringLiteral("Image1"));
    ASSERT_TRUE(picture);
    const QRegion uncovered = picture->visibleRegion();
    ASSERT_FALSE(uncovered.isEmpty()) << "the geometry window covers the whole picture";
    QTest::mouseMove(picture, uncovered.begin()->center());
    Settle();
    TypeText(QStringLiteral("1"));
    Type(Qt::Key_Return);
    Settle();
    SaveShot(Screen(), QStringLiteral("focus-geometry-node-category"));
    EXPECT_EQ(Model3D.CategorieNummer[4], 1) << FocusName();
    EXPECT_EQ(Model3D.BlokXCoord[1], block2) << "the 1 went into block 2's length";

    geometry->BitBtn1->click();
    ASSERT_TRUE(WaitFor([] { return Geometrie3D == nullptr; }));
    Trigger(QStringLiteral("SaveItem"));
    Settle();
    ASSERT_TRUE(Read3DJobFile(column));
    EXPECT_EQ(Model3D.CategorieNummer[4], 1) << "the saved file";
    EXPECT_EQ(Model3D.BlokXCoord[1], block2) << "the saved file";
}

// The report's text takes the keyboard when its window is activated, except
// when a click on the font-size field activated it: the size typed goes there.
TEST_F(FocusRoad, ClickedFieldOfTheReportWindowTakesWhatIsTyped)
{
    StartProgram({job});
    TEditForm* editor = OpenReport();
    ASSERT_NE(editor, nullptr) << "the report did not open";
    const QString report = editor->RichEdit1->toPlainText();
    Trigger(QStringLiteral("Beschrijvingprobleem1"));
    ASSERT_TRUE(WaitFor([] { return Form3 != nullptr && Form3->isVisible(); }));
    Settle();
    ASSERT_FALSE(editor->isAncestorOf(QApplication::focusWidget()));
    Click(editor->FontSize);
    EXPECT_EQ(QApplication::focusWidget(), editor->FontSize) << FocusName();
    Type(Qt::Key_A, Qt::ControlModifier);
    TypeText(QStringLiteral("12"));
    EXPECT_EQ(editor->FontSize->text(), QStringLiteral("12"));
    EXPECT_EQ(editor->RichEdit1->toPlainText(), report) << "the keys went into the report";
    Form3->CancelButton->click();
    ASSERT_TRUE(WaitFor([] { return Form3 == nullptr; }));
}

// The report open beside the layer form: the concrete window the form opens,
// closed with its Close button, hands the keyboard back to the layer form
// (its layer tab still shown): what is typed next does not go into the report.
TEST_F(FocusRoad, ClosedConcreteWindowHandsTheKeyboardBackToTheLayerForm)
{
    StartProgram({job});
    TEditForm* editor = OpenReport();
    ASSERT_NE(editor, nullptr) << "the report did not open";
    const QString report = editor->RichEdit1->toPlainText();

    Trigger(QStringLiteral("GroothedenLagen"));
    ASSERT_TRUE(WaitFor([] { return Form4 != nullptr && Form4->isVisible(); }));
    Settle();
    ASSERT_GE(LayerCount, 2);
    Form4->TabControl1->setCurrentIndex(1);
    Settle();
    Click(Form4->BitBtn15); // "EC" above the specific heat
    ASSERT_TRUE(WaitFor([] { return VolgensEurocode != nullptr && VolgensEurocode->isVisible(); }));
    ExpectInFront(VolgensEurocode, "the concrete window");
    Click(VolgensEurocode->BitBtn2); // Close
    ASSERT_TRUE(WaitFor([] { return VolgensEurocode == nullptr; }));
    ASSERT_TRUE(WaitFor([] { return QApplication::focusWidget() && Form4->isAncestorOf(QApplication::focusWidget()); }))
        << FocusName();
    SaveShot(Screen(), QStringLiteral("focus-after-concrete-window"));
    ExpectInFront(Form4, "the layer form");
    EXPECT_EQ(Form4->TabControl1->currentIndex(), 1);

    for (Qt::Key key : {Qt::Key_Z, Qt::Key_Z, Qt::Key_Z})
        Type(key);
    EXPECT_EQ(editor->RichEdit1->toPlainText(), report) << "the keys went into the report";
    Form4->BitBtn2->click();
    Settle();
}
