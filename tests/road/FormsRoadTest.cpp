// The job's forms on the user's roads: one form of a kind at a time, its
// command bringing the open one forward; a calculation that meets a form with
// changes not yet confirmed; rows and counts refused where they are typed; and
// the questions and Qt's own dialogs in the program's language.
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/JobChecks.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/CalidrexAbout.h"
#include "app/gui/CalidrexBeschrijving.h"
#include "app/gui/CalidrexGrenzen.h"
#include "app/gui/CalidrexNumeriekScheidingsteken.h"
#include "app/gui/CalidrexRekenDimensie.h"
#include "app/gui/CalidrexStuurgrootheden.h"
#include "app/gui/CalidrexVerwijderenBestandenVanLijst.h"
#include "app/gui/WerkbladInstellingen.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/GuiFileChooser.h"
#include "app/gui/GuiMessageDlg.h"
#include "app/gui/SpinEdit.h"
#include "editors/CalidrexLagenInvoer.h"
#include "editors/CalidrexRandvoorwaarden.h"
#include "model3d/Categories3D.h"
#include "model3d/gui/CalidrexGeometrie3D.h"
#include "report_editor/CalidrexEditor.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QDir>
#include <QtTest/QTest>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

namespace {

class FormsRoad : public WallJobRoadTest {
protected:
    void TearDown() override
    {
        if (recorder_)
            SetMessagePresenter(recorder_);
        WallJobRoadTest::TearDown();
    }

public: // for the tables of cases
    // A click on a button of the main window's tool bar.
    void ClickToolButton(const char* name)
    {
        auto* button = form->findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
    }

    // Types a text into a field key by key and leaves it with Tab, as a user does.
    void TypeInto(QLineEdit* edit, const QString& text)
    {
        TypeKeys(edit, text);
        Key(edit, Qt::Key_Tab);
        Settle();
    }

protected:
    // A left click in the middle of the widget, through the window system; a
    // click on a window without the keyboard also activates it.
    static void Click(QWidget* w)
    {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        if (QWindow* window = w->window()->windowHandle(); window && window != QGuiApplication::focusWindow())
            Activate(w->window());
        Settle();
    }

    // Keys through the window system to the window with the keyboard.
    static void Keys(const QString& text)
    {
        for (QChar c : text) {
            QWindow* window = QGuiApplication::focusWindow();
            ASSERT_NE(window, nullptr) << "no window has the keyboard";
            QTest::keyClick(window, c.toLatin1());
            Settle();
        }
    }

    // The window is the front window of the workspace.
    void ExpectInFront(QWidget* window)
    {
        auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        ASSERT_NE(frame, nullptr);
        EXPECT_FALSE(frame->isMinimized());
        EXPECT_EQ(form->Workspace->activeSubWindow(), frame);
    }

    // The program's real message boxes from here on, each answered by a click
    // on the button named `press` ("Yes", "No" ...; its first button when
    // there is none of that name); their texts and button texts are collected.
    void UseRealMessageBoxes()
    {
        recorder_ = SetMessagePresenter(&boxes_);
        boxes_.OnShown = [this](QMessageBox& box) {
            shown << box.text();
            QStringList texts;
            for (QAbstractButton* b : box.buttons())
                texts << b->text();
            buttons << texts;
            QAbstractButton* button = box.buttons().constFirst();
            for (QAbstractButton* b : box.buttons())
                if (b->objectName() == press)
                    button = b;
            QTimer::singleShot(100, button, [button] { button->click(); });
        };
    }

    QString press;
    QStringList shown;
    QList<QStringList> buttons;

private:
    TGuiMessagePresenter boxes_;
    IMessagePresenter* recorder_ = nullptr;
};

} // namespace

// A form open and changed, its tool-bar button clicked again: no question and
// no second copy, the open form comes forward as it is, and its Cancel puts
// the job back as it was before the form opened.
TEST_F(FormsRoad, FormCommandBringsTheOpenFormForward)
{
    struct Case {
        const char* button;
        std::function<QWidget*()> form;
        std::function<void(FormsRoad&)> edit;
        std::function<void()> cancel;
    };
    const Case cases[] = {
        {"SpeedButton3", [] { return static_cast<QWidget*>(Randvoorwaarden); },
         [](FormsRoad& r) { r.TypeInto(Randvoorwaarden->LabeledEdit2, QStringLiteral("0.5")); },
         [] { Randvoorwaarden->BitBtn2->click(); }},
        {"SpeedButton4", [] { return static_cast<QWidget*>(Form4); },
         [](FormsRoad& r) { r.TypeInto(Form4->MaskEdit4, QStringLiteral("0.03")); },
         [] { Form4->BitBtn2->click(); }},
        {"SpeedButton5", [] { return static_cast<QWidget*>(Stuurgrootheden); },
         [](FormsRoad& r) { r.TypeInto(Stuurgrootheden->SpinEdit2->Edit(), QStringLiteral("1000")); },
         [] { Stuurgrootheden->CancelButton->click(); }},
        {"SpeedButton6", [] { return static_cast<QWidget*>(Form3); },
         [](FormsRoad&) { Form3->Memo1->setPlainText(QStringLiteral("Tunnel lining, north portal")); },
         [] { Form3->CancelButton->click(); }},
    };
    StartProgram({job});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        const TJobData before = Job;
        ClickToolButton(c.button);
        QPointer<QWidget> opened = c.form();
        ASSERT_TRUE(opened && opened->isVisible());
        const auto* typed = qobject_cast<TCalidrexForm*>(opened.data());
        ASSERT_NE(typed, nullptr);
        EXPECT_FALSE(typed->HasUnconfirmedChanges()) << "opening the form counts as a change";
        c.edit(*this);
        ASSERT_TRUE(typed->HasUnconfirmedChanges()) << "the edit did not reach the form";
        messages->Clear();
        ClickToolButton(c.button);
        EXPECT_EQ(messages->Count(), 0) << "the command asked a question";
        ASSERT_TRUE(opened) << "the open form was closed";
        EXPECT_EQ(c.form(), opened.data()) << "a second copy opened";
        int copies = 0;
        for (QMdiSubWindow* frame : form->Workspace->subWindowList())
            copies += frame->widget() && frame->widget()->metaObject() == opened->metaObject() ? 1 : 0;
        EXPECT_EQ(copies, 1);
        ExpectInFront(opened);
        SaveShot(Screen(), QStringLiteral("forms-forward-%1").arg(QString::fromLatin1(c.button)));
        c.cancel();
        Settle();
        EXPECT_TRUE(opened.isNull());
        EXPECT_TRUE(Job == before) << "Cancel left a change in the job";
    }
}

// The layer form, the boundary editor and the control form open, the language
// switched: each takes the new language at once (caption, captions of its
// controls, Ok and Cancel), and so does the hint in the status bar of the
// control under the mouse, without a click on any of them.
TEST_F(FormsRoad, OpenFormsAndTheHintFollowTheLanguageSwitch)
{
    StartProgram({job});
    Trigger(QStringLiteral("GroothedenLagen"));
    Trigger(QStringLiteral("RandvoorwaardenLinkerzijde"));
    Trigger(QStringLiteral("Stuurgrootheden1"));
    ASSERT_TRUE(WaitFor([] { return Form4 && Randvoorwaarden && Stuurgrootheden && Stuurgrootheden->isVisible(); }));
    Form4->parentWidget()->raise();
    Settle();
    auto* statusHint = form->findChild<QLabel*>(QStringLiteral("StatusHint"));
    ASSERT_NE(statusHint, nullptr);
    QTest::mouseMove(Form4->Label3);
    ASSERT_TRUE(WaitFor([&] { return statusHint->text() == LoadUIText(259); })) << qPrintable(statusHint->text());

    for (const bool dutch : {true, false}) {
        SCOPED_TRACE(dutch ? "Dutch" : "English");
        messages->Clear();
        Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
        Settle();
        ASSERT_EQ(LanguageOffset, dutch ? 10000 : 20000);
        EXPECT_EQ(Form4->windowTitle(), LoadUIText(258));
        EXPECT_EQ(Form4->TabbedNotebook1->tabText(0), LoadUIText(302));
        EXPECT_EQ(Form4->TabControl1->tabText(0), LoadUIText(238) + QStringLiteral("1"));
        EXPECT_EQ(Form4->BitBtn1->text(), LoadUIText(1179));
        EXPECT_EQ(Form4->BitBtn2->text(), LoadUIText(290));
        EXPECT_EQ(Randvoorwaarden->windowTitle(), LoadUIText(348));
        EXPECT_EQ(Randvoorwaarden->BitBtn1->text(), LoadUIText(1179));
        EXPECT_EQ(Randvoorwaarden->BitBtn2->text(), LoadUIText(290));
        EXPECT_EQ(Stuurgrootheden->windowTitle(), LoadUIText(392));
        EXPECT_EQ(Stuurgrootheden->OKButton->text(), LoadUIText(1179));
        EXPECT_EQ(Stuurgrootheden->CancelButton->text(), LoadUIText(290));
        EXPECT_EQ(statusHint->text(), LoadUIText(259));
        // The longer Dutch captions fit the boundary editor's frame.
        EXPECT_EQ(ClippedTexts(Randvoorwaarden), QStringList());
        SaveShot(Screen(), QStringLiteral("forms-language-%1").arg(dutch ? QStringLiteral("nl") : QStringLiteral("en")));
    }

    // The other windows of the menus, open at a switch, take it as well.
    const struct {
        const char* action;
        std::function<QWidget*()> window;
        int caption;
    } others[] = {
        {"Beschrijvingprobleem1", [] { return static_cast<QWidget*>(Form3); }, 333},
        {"Begrenzingen1", [] { return static_cast<QWidget*>(CalidrexMogelijkheden); }, 411},
        {"Uitvoerwetenschappelijkformaat1", [] { return static_cast<QWidget*>(NumeriekFormaatSetUp); }, 1108},
        {"Achtergrondwerkblad1", [] { return static_cast<QWidget*>(Werkblad); }, 1178},
        {"Wissenlijst1", [] { return static_cast<QWidget*>(VerwijderenBestandenLijst); }, 1010},
        {"About1", [] { return static_cast<QWidget*>(AboutBox); }, 144},
    };
    form->RecentFiles[0] = job; // the list to clear up
    form->MRUGDisplay();
    for (const auto& o : others) {
        Trigger(QString::fromLatin1(o.action));
        ASSERT_TRUE(WaitFor([&] { return o.window() && o.window()->isVisible(); })) << o.action;
    }
    Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
    Settle();
    ASSERT_EQ(LanguageOffset, 10000);
    for (const auto& o : others) {
        ASSERT_TRUE(o.window()) << o.action;
        EXPECT_EQ(o.window()->windowTitle(), LoadUIText(o.caption)) << o.action;
    }
    SaveShot(Screen(), QStringLiteral("forms-language-other-windows-nl"));
}

// The layer form open with a thickness typed and not confirmed: Calculate says
// so and brings the form forward, writing neither the job nor a report; after
// Cancel the calculation runs on the job as it was.
TEST_F(FormsRoad, CalculationTakesConfirmedValuesOnly)
{
    StartProgram({job});
    const QByteArray jobBefore = FileBytes(job);
    const QString report = dir.filePath(QStringLiteral("Wall.TMU"));
    const double thickness = LayerThickness[1];
    ASSERT_NE(thickness, 0.03);
    Trigger(QStringLiteral("GroothedenLagen"));
    ASSERT_TRUE(WaitFor([] { return Form4 && Form4->isVisible(); }));
    TypeInto(Form4->MaskEdit4, QStringLiteral("0.03"));
    ASSERT_EQ(LayerThickness[1], 0.03);

    messages->Clear();
    files.choices = {job};
    ClickToolButton("SpeedButton1");
    Settle();
    SaveShot(Screen(), QStringLiteral("forms-calculate-past-a-form"));
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, LoadUIText(4410).arg(Form4->windowTitle()));
    EXPECT_EQ(EditForm, nullptr) << "a report opened";
    EXPECT_FALSE(QFile::exists(report)) << "a report was written";
    EXPECT_EQ(FileBytes(job), jobBefore) << "the job file was written";
    EXPECT_TRUE(files.requests.empty()) << "Save As was asked";
    ExpectInFront(Form4);

    // Save is the same: the job file holds what the user confirmed.
    messages->Clear();
    Trigger(QStringLiteral("SaveItem"));
    EXPECT_EQ(messages->Count(), 1);
    EXPECT_EQ(FileBytes(job), jobBefore);

    Form4->BitBtn2->click();
    Settle();
    ASSERT_EQ(Form4, nullptr);
    EXPECT_EQ(LayerThickness[1], thickness);
    messages->Clear();
    ClickToolButton("SpeedButton1");
    ASSERT_TRUE(WaitFor([] { return EditForm != nullptr && ResultsUpToDate; }, 120000));
    EXPECT_EQ(LayerThickness[1], thickness);
    EXPECT_TRUE(QFile::exists(report));
}

// Output times 10, 20, 30: "200" typed in row 2 is refused there, naming row
// 2, and the row shows 20 again; "25" is taken.
TEST_F(FormsRoad, OutputTimeOutOfOrderIsRefusedInItsRow)
{
    StartProgram({job});
    ClickToolButton("SpeedButton5");
    TStuurgrootheden* d = Stuurgrootheden;
    ASSERT_NE(d, nullptr);
    TypeInto(d->Edit1, QStringLiteral("30"));
    TypeInto(d->Edit2, QStringLiteral("10"));
    d->BitBtn4->click();
    Settle();
    ASSERT_EQ(OutputTimeCount, 3);
    ASSERT_EQ(OutputTimes[2], 20.0);

    const auto typeInRow = [&](int row, const QString& text) {
        d->HyperGrid1->setFocus();
        d->HyperGrid1->setCurrentCell(row - 1, 1);
        d->HyperGrid1->editItem(d->HyperGrid1->item(row - 1, 1));
        Settle();
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "the cell took no keys";
        TypeKeys(editor, text);
        Key(editor, Qt::Key_Return);
        Settle();
    };
    messages->Clear();
    typeInRow(2, QStringLiteral("200"));
    SaveShot(Screen(), QStringLiteral("forms-output-time-refused"));
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, (TJobFault{JobField(JobText::OutputTime, 2), LoadUIText(1119)}.Text()));
    EXPECT_EQ(OutputTimes[2], 20.0);
    EXPECT_EQ(StrToReal(d->HyperGrid1->item(1, 1)->text()), 20.0);
    EXPECT_EQ(d->HyperGrid1->currentRow(), 1) << "the keyboard is not back in row 2";

    messages->Clear();
    typeInRow(2, QStringLiteral("25"));
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_EQ(OutputTimes[2], 25.0);
    d->OKButton->click();
    Settle();
}

// The generator's values typed, another window in front: a click on
// "Generate" that activates the window generates from the values it showed.
TEST_F(FormsRoad, GenerateClickedFromAnotherWindowUsesTheValuesShown)
{
    StartProgram({job});
    ClickToolButton("SpeedButton5");
    TStuurgrootheden* d = Stuurgrootheden;
    ASSERT_NE(d, nullptr);
    TypeInto(d->Edit1, QStringLiteral("30"));
    TypeInto(d->Edit2, QStringLiteral("10"));
    Trigger(QStringLiteral("Beschrijvingprobleem1"));
    ASSERT_TRUE(WaitFor([] { return Form3 != nullptr && Form3->isVisible(); }));
    Settle();
    auto* frame = qobject_cast<QMdiSubWindow*>(d->parentWidget());
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(form->Workspace->activeSubWindow(), frame);
    auto* description = qobject_cast<QMdiSubWindow*>(Form3->parentWidget());
    ASSERT_NE(description, nullptr);
    const QRect button(d->BitBtn4->mapTo(form->Workspace->viewport(), QPoint(0, 0)), d->BitBtn4->size());
    if (description->geometry().intersects(button))
        description->move(button.right() + 20, description->y());
    Settle();

    // Through the window system, at the button.
    const QPoint global = d->BitBtn4->mapToGlobal(d->BitBtn4->rect().center());
    ASSERT_EQ(QApplication::widgetAt(global), d->BitBtn4);
    QWindow* window = form->windowHandle();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, window->mapFromGlobal(global));
    Settle();
    EXPECT_EQ(form->Workspace->activeSubWindow(), frame);
    EXPECT_EQ(d->Edit1->text(), QStringLiteral("30"));
    EXPECT_EQ(OutputTimeCount, 3) << "generated from other values than shown";
    EXPECT_EQ(OutputTimes[3], 30.0);
    SaveShot(Screen(), QStringLiteral("forms-generate-clicked-from-another-window"));
    d->CancelButton->click();
    Settle();
}

// 20000 typed key by key as the number of output times of the example (7),
// with the real message boxes: the count is cut to 50 and rows 8 to 50 hold 0.
// OK says, as Calculate would, that output time 8 lies outside its range, and
// the window stays open at row 8; back at 7 output times a time typed into
// row 3 out of order with OK clicked before Enter keeps it open at row 3; then
// OK takes them.
TEST_F(FormsRoad, OkRefusesOutputTimesLeftAtZero)
{
    StartProgram({job});
    ASSERT_EQ(OutputTimeCount, 7);
    UseRealMessageBoxes();
    ClickToolButton("SpeedButton5");
    QPointer<TStuurgrootheden> d = Stuurgrootheden;
    ASSERT_NE(d, nullptr);
    const auto typeCount = [&](const QString& count) {
        Click(d->SpinEdit1->Edit());
        TypeKeys(d->SpinEdit1->Edit(), count);
        Settle();
    };
    typeCount(QStringLiteral("20000"));
    ASSERT_TRUE(WaitFor([this] { return !shown.isEmpty() && QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(shown.last(), LoadUIText(401) + QStringLiteral("50"));
    ASSERT_EQ(d->HyperGrid1->rowCount(), 50);
    EXPECT_EQ(OutputTimes[8], 0.0);

    shown.clear();
    Click(d->OKButton);
    ASSERT_TRUE(WaitFor([this] { return !shown.isEmpty() && QApplication::activeModalWidget() == nullptr; }));
    Settle();
    SaveShot(Screen(), QStringLiteral("forms-ok-refuses-output-time"));
    EXPECT_EQ(shown, (QStringList{TJobFault{JobField(JobText::OutputTime, 8), OutputTimeFault(0)}.Text()}));
    ASSERT_TRUE(d) << "OK closed the window";
    EXPECT_EQ(d->HyperGrid1->currentRow(), 7);

    shown.clear();
    typeCount(QStringLiteral("7"));
    ASSERT_EQ(OutputTimeCount, 7);

    // Row 3's time typed as 1 (below row 2's) and OK clicked without Enter,
    // twice: the press and the release of the click come to the program
    // together, as the X server delivers them. The window stays at row 3.
    const double row3 = OutputTimes[3];
    const QString refusal =
        TJobFault{JobField(JobText::OutputTime, 3),
                  OutputTimeRowFault(std::array<double, 4>{0, OutputTimes[1], OutputTimes[2], 1}.data(), 7, 3)}
            .Text();
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const auto xClick = [ratio](QWidget* w, QPoint at, int clicks) {
        const QPoint p = w->mapToGlobal(at) * ratio;
        ASSERT_TRUE(Xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())}));
        Settle();
        ASSERT_TRUE(Xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks),
                             QStringLiteral("1")}));
    };
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        shown.clear();
        xClick(d->HyperGrid1->viewport(), d->HyperGrid1->visualItemRect(d->HyperGrid1->item(2, 1)).center(), 2);
        ASSERT_TRUE(WaitFor([] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }))
            << "the double click opened no editor";
        Settle();
        ASSERT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
        ASSERT_TRUE(Xdotool({QStringLiteral("type"), QStringLiteral("1")}));
        Settle();
        xClick(d->OKButton, d->OKButton->rect().center(), 1);
        ASSERT_TRUE(WaitFor([this] { return !shown.isEmpty() && QApplication::activeModalWidget() == nullptr; }));
        Settle();
        if (attempt == 2)
            SaveShot(Screen(), QStringLiteral("forms-ok-refuses-cell-being-typed"));
        ASSERT_TRUE(d) << "OK closed the window";
        EXPECT_EQ(shown, QStringList{refusal});
        EXPECT_EQ(d->HyperGrid1->currentRow(), 2);
        EXPECT_EQ(OutputTimes[3], row3);
        EXPECT_EQ(StrToReal(d->HyperGrid1->item(2, 1)->text()), row3);
    }

    shown.clear();
    Click(d->OKButton);
    ASSERT_TRUE(WaitFor([&d] { return !d; }));
    EXPECT_EQ(shown, QStringList());
    EXPECT_EQ(OutputTimeCount, 7);
    EXPECT_TRUE(JobModified);
}

// "60" typed key by key into a count with the real message box: the field, the
// grid and the job end on the same count (50 where the count is cut to 50, the
// count kept where it is kept).
TEST_F(FormsRoad, CountAboveItsLimitEndsTheSameInFieldGridAndJob)
{
    struct Case {
        const char* name;
        std::function<void(FormsRoad&)> open;
        std::function<TSpinEdit*()> field;
        std::function<int()> rows;
        std::function<int()> stored;
        int expected; // 0: the count before the last key
    };
    const Case cases[] = {
        {"boundary temperature table",
         [](FormsRoad& r) {
             r.ClickToolButton("SpeedButton3");
             Randvoorwaarden->RadioButton4->click();
         },
         [] { return Randvoorwaarden->SpinEdit2; }, [] { return Randvoorwaarden->HyperGrid1->rowCount(); },
         [] { return BoundaryConditions[0].WillekeurigTempVerloop.NPUNTENL; }, 50},
        {"control quantities", [](FormsRoad& r) { r.ClickToolButton("SpeedButton5"); },
         [] { return Stuurgrootheden->SpinEdit1; }, [] { return Stuurgrootheden->HyperGrid1->rowCount(); },
         [] { return OutputTimeCount; }, 50},
        {"layer conductivity table", [](FormsRoad& r) { r.ClickToolButton("SpeedButton4"); },
         [] { return Form4->SpinEdit2; }, [] { return Form4->HyperGrid1->rowCount(); },
         [] { return ConductivityPoints[1]; }, 6},
    };
    StartProgram({job});
    UseRealMessageBoxes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        c.open(*this);
        TSpinEdit* spin = c.field();
        Click(spin->Edit());
        ASSERT_EQ(QApplication::focusWidget(), spin->Edit());
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_A, Qt::ControlModifier);
        Keys(QStringLiteral("60"));
        ASSERT_TRUE(WaitFor([this] { return !shown.isEmpty() && QApplication::activeModalWidget() == nullptr; }))
            << "no message";
        Settle();
        SaveShot(Screen(), QStringLiteral("forms-count-%1").arg(QString::fromLatin1(c.name).replace(' ', '-')));
        EXPECT_EQ(shown.size(), 1);
        EXPECT_EQ(spin->Text().trimmed(), QString::number(c.expected));
        EXPECT_EQ(c.rows(), c.expected);
        EXPECT_EQ(c.stored(), c.expected);
        CloseJobWindows();
        Settle();
    }
}

// In Dutch: the question of a changed report ("... opslaan ?") and the file
// dialog have Dutch buttons, and the file dialog speaks Dutch.
TEST_F(FormsRoad, QuestionsAndFileDialogsSpeakTheProgramsLanguage)
{
    StartProgram({job});
    Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
    ASSERT_TRUE(DutchTexts);
    UseRealMessageBoxes();
    shown.clear();
    buttons.clear();
    Trigger(QStringLiteral("Echoinvoergegevens1"));
    ASSERT_TRUE(WaitFor([] { return EditForm != nullptr && EditForm->isVisible(); }));
    QPointer<TEditForm> editor = EditForm;
    shown.clear();
    buttons.clear();
    editor->RichEdit1->insertPlainText(QStringLiteral("Opmerking. "));
    press = QStringLiteral("No");
    CloseWindow(editor);
    ASSERT_TRUE(WaitFor([&] { return !shown.isEmpty() && QApplication::activeModalWidget() == nullptr; }));
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_TRUE(shown[0].endsWith(LoadUIText(432))) << shown[0].toStdString();
    QStringList texts = buttons[0];
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("&Ja"), QStringLiteral("&Nee"), QStringLiteral("Annuleer")}));

    // The program's file dialog, as Open shows it.
    TFileChooserRequest request;
    request.Mode = TFileChooserRequest::OpenExisting;
    request.NameFilters = {QStringLiteral("Calidrex (*.Calidrex)")};
    request.Folder = dir.path();
    const std::unique_ptr<QFileDialog> dialog = CreateFileDialog(request);
    dialog->show();
    Settle();
    SaveShot(OnScreen(dialog.get()), QStringLiteral("forms-file-dialog-nl"));
    QStringList labels;
    for (const QLabel* l : dialog->findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Bestands&naam:"))) << labels.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(labels.contains(QStringLiteral("Zoeken in:"))) << labels.join(QLatin1Char('|')).toStdString();
    const auto* box = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    texts.clear();
    for (const QAbstractButton* b : box->buttons())
        texts << b->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("&Openen"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Annuleer"))) << texts.join(QLatin1Char('|')).toStdString();
    dialog->reject();
    Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
}

// The faces editor of a body: the transfer coefficient typed as 30, the tool
// button again brings the editor forward, and Cancel puts 50 back.
TEST_F(FormsRoad, FacesEditorComesForwardAndCancelPutsTheFaceBack)
{
    const QString column = dir.filePath(QStringLiteral("column.Calidrex3D"));
    ASSERT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D"), column));
    StartProgram({column});
    ASSERT_TRUE(Mode3D);
    const TJobData before = Job;
    ClickToolButton("SpeedButton3");
    ASSERT_TRUE(WaitFor([] { return Randvoorwaarden && Randvoorwaarden->isVisible(); }));
    QPointer<TRandvoorwaarden> editor = Randvoorwaarden;
    const double alfa = BoundaryConditions[0].Alfa;
    ASSERT_NE(alfa, 30.0);
    TypeInto(editor->MaskEdit16, QStringLiteral("30"));
    ASSERT_EQ(BoundaryConditions[0].Alfa, 30.0);
    messages->Clear();
    ClickToolButton("SpeedButton3");
    EXPECT_EQ(messages->Count(), 0);
    ASSERT_TRUE(editor);
    EXPECT_EQ(Randvoorwaarden, editor.data());
    ExpectInFront(editor);
    SaveShot(Screen(), QStringLiteral("forms-faces-editor-forward"));
    editor->BitBtn2->click();
    Settle();
    EXPECT_TRUE(editor.isNull());
    EXPECT_EQ(BoundaryConditions[0].Alfa, alfa);
    EXPECT_TRUE(Job.BoundaryConditions == before.BoundaryConditions);
}

// An open boundary-condition editor of a one-dimensional job, the dimension
// changed to three: the editor of the two sides closes (its Cancel would put
// two sides into a body of six faces), and the command then opens the faces.
TEST_F(FormsRoad, DimensionChangeClosesTheEditorOfTheOtherDimension)
{
    StartProgram({job});
    ClickToolButton("SpeedButton3");
    ASSERT_NE(Randvoorwaarden, nullptr);
    QPointer<TRandvoorwaarden> sides = Randvoorwaarden;
    Trigger(QStringLiteral("EenofDriedimensionaal1"));
    ASSERT_TRUE(WaitFor([] { return CalidrexRekenDimensie && CalidrexRekenDimensie->isVisible(); }));
    CalidrexRekenDimensie->RadioGroup1->Item(1)->click();
    CalidrexRekenDimensie->BitBtn1->click();
    Settle();
    ASSERT_TRUE(Mode3D);
    ASSERT_EQ(BoundaryConditions.size(), std::size_t(FaceCount3D));
    if (sides) // the editor of the sides is still open: its Cancel must not undo the new faces
        sides->BitBtn2->click();
    Settle();
    EXPECT_TRUE(sides.isNull());
    EXPECT_EQ(BoundaryConditions.size(), std::size_t(FaceCount3D));
    Trigger(QStringLiteral("EenofDriedimensionaal1"));
    ASSERT_TRUE(WaitFor([] { return CalidrexRekenDimensie && CalidrexRekenDimensie->isVisible(); }));
    CalidrexRekenDimensie->RadioGroup1->Item(0)->click();
    CalidrexRekenDimensie->BitBtn1->click();
    Settle();
}

// The dimension window with "3-" chosen, the limits window in front: a click
// on the dimension window's OK, which also activates it, takes the choice the
// user saw.
TEST_F(FormsRoad, DimensionOkClickedBehindAnotherWindowTakesTheChoiceShown)
{
    StartProgram({job});
    ASSERT_FALSE(Mode3D);
    Trigger(QStringLiteral("EenofDriedimensionaal1"));
    ASSERT_TRUE(WaitFor([] { return CalidrexRekenDimensie && CalidrexRekenDimensie->isVisible(); }));
    const QPointer<TCalidrexRekenDimensie> dimension = CalidrexRekenDimensie;
    auto* frame = qobject_cast<QMdiSubWindow*>(dimension->parentWidget());
    ASSERT_TRUE(frame);
    dimension->RadioGroup1->Item(1)->click();
    Trigger(QStringLiteral("Begrenzingen1"));
    ASSERT_TRUE(WaitFor([] { return CalidrexMogelijkheden && CalidrexMogelijkheden->isVisible(); }));
    Settle();
    ASSERT_NE(form->Workspace->activeSubWindow(), frame);
    // The limits window away from the button.
    auto* limits = qobject_cast<QMdiSubWindow*>(CalidrexMogelijkheden->parentWidget());
    ASSERT_TRUE(limits);
    if (limits->geometry().intersects(frame->geometry()))
        limits->move(frame->geometry().right() + 20, limits->y());
    Settle();
    SaveShot(Screen(), QStringLiteral("forms-dimension-behind-limits"));

    QWindow* window = form->windowHandle();
    const QPoint ok = dimension->BitBtn1->mapToGlobal(dimension->BitBtn1->rect().center());
    ASSERT_EQ(QApplication::widgetAt(ok), dimension->BitBtn1) << "the OK button is covered";
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, window->mapFromGlobal(ok));
    Settle();
    EXPECT_TRUE(dimension.isNull());
    EXPECT_TRUE(Mode3D);
    EXPECT_EQ(BoundaryConditions.size(), std::size_t(FaceCount3D));
    SaveShot(Screen(), QStringLiteral("forms-dimension-ok-clicked"));
}

// The conductivity points of a material category of a body: "60" typed key by
// key ends as the largest count, 25, in the field, the grid and the job.
TEST_F(FormsRoad, CategoryPointCountAboveItsLimitShowsTheLargest)
{
    const QString column = dir.filePath(QStringLiteral("column.Calidrex3D"));
    ASSERT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D"), column));
    StartProgram({column});
    ClickToolButton("SpeedButton4");
    ASSERT_TRUE(WaitFor([] { return Geometrie3D && Geometrie3D->isVisible(); }));
    Settle();
    TSpinEdit* spin = Geometrie3D->SpinEdit2;
    Click(spin->Edit());
    ASSERT_EQ(QApplication::focusWidget(), spin->Edit());
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_A, Qt::ControlModifier);
    Keys(QStringLiteral("60"));
    Settle();
    SaveShot(Screen(), QStringLiteral("forms-count-category-points"));
    EXPECT_EQ(spin->Text().trimmed(), QString::number(MaxCategoryPoints3D));
    EXPECT_EQ(Geometrie3D->HyperGrid1->rowCount(), MaxCategoryPoints3D);
    EXPECT_NE(std::find(Model3D.LabdaN.begin(), Model3D.LabdaN.end(), MaxCategoryPoints3D), Model3D.LabdaN.end());
    CloseJobWindows();
    Settle();
}

// A character that a job file (Windows-1252) cannot hold, typed into the
// problem text: the memo does not take it, a message names it, and the saved
// job holds exactly what the memo shows.
TEST_F(FormsRoad, ProblemTextRefusesACharacterTheJobFileCannotHold)
{
    StartProgram({job});
    ClickToolButton("SpeedButton6");
    ASSERT_TRUE(WaitFor([] { return Form3 && Form3->isVisible(); }));
    Click(Form3->Memo1);
    ASSERT_EQ(QApplication::focusWidget(), Form3->Memo1);
    Form3->Memo1->selectAll();
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Delete);
    messages->Clear();

    // Key by key to the window with the keyboard, each with its text as a keyboard
    // layout with ω gives it.
    for (QChar c : QStringLiteral("omega \u03C9 x")) {
        QTest::sendKeyEvent(QTest::Click, QGuiApplication::focusWindow(), Qt::Key_unknown, QString(c),
                            Qt::NoModifier);
        Settle();
    }
    Settle();
    SaveShot(Screen(), QStringLiteral("forms-problem-text-refused-character"));
    EXPECT_EQ(Form3->Memo1->toPlainText(), QStringLiteral("omega  x"));
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_TRUE(messages->messages[0].text.contains(QStringLiteral("\u03C9 (U+03C9)")))
        << qPrintable(messages->messages[0].text);

    Form3->OKButton->click();
    Settle();
    Trigger(QStringLiteral("SaveItem"));
    const QByteArray bytes = FileBytes(job);
    EXPECT_TRUE(bytes.contains("\r\n1\r\nomega  x\r\n")) << "the problem text as a count and its line";
    EXPECT_FALSE(bytes.contains('?'));
}
