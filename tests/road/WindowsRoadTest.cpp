// Every window of a one-dimensional job in both languages, and Return and
// Escape as OK and Cancel.
#include "WindowsRoad.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/gui/CalidrexAbout.h"
#include "app/gui/CalidrexBeschrijving.h"
#include "app/gui/CalidrexGrenzen.h"
#include "app/gui/CalidrexNumeriekScheidingsteken.h"
#include "app/gui/CalidrexRekenDimensie.h"
#include "app/gui/CalidrexSchattingTijdstappen.h"
#include "app/gui/CalidrexStuurgrootheden.h"
#include "app/gui/CalidrexVerwijderenBestandenVanLijst.h"
#include "app/gui/SpinEdit.h"
#include "app/gui/WerkbladInstellingen.h"
#include "charts/CalidrexAxisLmtsDlg.h"
#include "charts/CalidrexAxisPrptsDlg.h"
#include "charts/Calidrexgrafisch.h"
#include "editors/CalidrexLagenInvoer.h"
#include "editors/CalidrexRandvoorwaarden.h"
#include "editors/Europa.h"
#include "report_editor/CalidrexEditor.h"
#include "report_editor/CalidrexKopt.h"
#include "report_editor/CalidrexLogo.h"
#include "report_editor/CalidrexPrRp.h"
#include "report_editor/Calidrexsrch.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>

#include <functional>
#include <vector>

namespace {

// A window opened from a menu command, and its OK and Cancel.
struct TMenuWindow {
    // The menu command, converted with fromLatin1 and handed to Trigger to open the window.
    const char* command;
    // The name given to ExpectFits for this window, such as windows-description.
    const char* name;
    // Called each time the window is needed, because it reads a global form pointer that may only
    // be set once the command has run. A null result keeps WaitFor waiting.
    std::function<QWidget*()> window;
    // The last button is clicked to close the window, so a window with a single button is closed
    // with that button.
    std::function<std::vector<QAbstractButton*>()> buttons; // OK first, Cancel last
};

} // namespace

// The windows of the menus, the layer form with its concrete window and graph,
// the report with its print layout and search: each within the workspace or
// the screen, OK and Cancel in reach, every text and control whole.
TEST_F(WindowsRoad, MenuWindowsFitInBothLanguages)
{
    StartProgram({job});
    form->RecentFiles[0] = job; // the list to clear up
    // Runs after RecentFiles is changed and before the loop, so the entry is in place by the time
    // Wissenlijst1 opens its window.
    form->MRUGDisplay();
    // The limits, about, background and number-format windows list only one button, which both
    // counts as in reach and closes them.
    const std::vector<TMenuWindow> windows = {
        {"Beschrijvingprobleem1", "windows-description", [] { return static_cast<QWidget*>(Form3); },
         [] { return std::vector<QAbstractButton*>{Form3->OKButton, Form3->CancelButton}; }},
        {"Stuurgrootheden1", "windows-control-quantities", [] { return static_cast<QWidget*>(Stuurgrootheden); },
         [] { return std::vector<QAbstractButton*>{Stuurgrootheden->OKButton, Stuurgrootheden->CancelButton}; }},
        {"EenofDriedimensionaal1", "windows-dimension", [] { return static_cast<QWidget*>(CalidrexRekenDimensie); },
         [] { return std::vector<QAbstractButton*>{CalidrexRekenDimensie->BitBtn1, CalidrexRekenDimensie->BitBtn2}; }},
        {"Begrenzingen1", "windows-limits", [] { return static_cast<QWidget*>(CalidrexMogelijkheden); },
         [] { return std::vector<QAbstractButton*>{CalidrexMogelijkheden->BitBtn1}; }},
        {"About1", "windows-about", [] { return static_cast<QWidget*>(AboutBox); }, [] {
             // The about box's button is found among its children by object name, not through a
             // member.
             return std::vector<QAbstractButton*>{AboutBox->findChild<QPushButton*>(QStringLiteral("BitBtn1"))};
         }},
        {"Achtergrondwerkblad1", "windows-background", [] { return static_cast<QWidget*>(Werkblad); },
         [] { return std::vector<QAbstractButton*>{Werkblad->OKButton}; }},
        {"Uitvoerwetenschappelijkformaat1", "windows-number-format",
         [] { return static_cast<QWidget*>(NumeriekFormaatSetUp); },
         [] { return std::vector<QAbstractButton*>{NumeriekFormaatSetUp->OKButton}; }},
        {"Wissenlijst1", "windows-recent-files", [] { return static_cast<QWidget*>(VerwijderenBestandenLijst); },
         [] {
             return std::vector<QAbstractButton*>{VerwijderenBestandenLijst->OKButton,
                                                VerwijderenBestandenLijst->CancelButton};
         }},
    };
    // Each window is opened, checked and closed once with the language set to false, then again
    // with it set to true.
    for (const bool dutch : {false, true}) {
        Language(dutch);
        for (const TMenuWindow& w : windows) {
            // Each failure message then names the command of the window that failed.
            SCOPED_TRACE(w.command);
            Trigger(QString::fromLatin1(w.command));
            // ASSERT stops the test at the first window that does not open, because every later
            // step needs that window visible.
            ASSERT_TRUE(WaitFor([&] { return w.window() && w.window()->isVisible(); })) << "no window opened";
            // A QPointer turns null when the widget is deleted, so the closing check below handles
            // windows that are destroyed as well as windows that are only hidden.
            const QPointer<QWidget> opened = w.window();
            // The buttons are read only now, because the lambdas dereference the form pointer,
            // which is set once the window exists.
            const std::vector<QAbstractButton*> buttons = w.buttons();
            ExpectFits(opened, {buttons.begin(), buttons.end()}, QString::fromLatin1(w.name));
            // Only the control-quantities window opens a window of its own. That window is checked
            // and closed before the parent's last button is clicked.
            if (w.window() == Stuurgrootheden) {
                Stuurgrootheden->Button1->click(); // the estimate of the time steps
                ASSERT_TRUE(WaitFor([] { return SchattingTijdstappen && SchattingTijdstappen->isVisible(); }));
                ExpectFits(SchattingTijdstappen, {SchattingTijdstappen->BitBtn1}, QStringLiteral("windows-estimate"));
                CloseWindow(SchattingTijdstappen);
                // Waits until the global is cleared, so no estimate window is left over from this
                // pass when the next window opens.
                ASSERT_TRUE(WaitFor([] { return SchattingTijdstappen == nullptr; }));
            }
            // Closed with Cancel, or the only button.
            buttons.back()->click();
            // Both outcomes count as closed: a deleted window (null QPointer) or a hidden one.
            ASSERT_TRUE(WaitFor([&] { return opened.isNull() || !opened->isVisible(); })) << "the window stays";
        }
    }
    // Puts the language back to the setting of the first pass.
    Language(false);
}

// The layer form, its concrete window, its graph with the graph's dialogs, and
// the report with its print layout and search.
TEST_F(WindowsRoad, JobAndReportWindowsFitInBothLanguages)
{
    StartProgram({job});
    for (const bool dutch : {false, true}) {
        Language(dutch);
        Trigger(QStringLiteral("GroothedenLagen"));
        ASSERT_TRUE(WaitFor([] { return Form4 && Form4->isVisible(); }));
        // Kept in a local, because the global Form4 is expected to be null after BitBtn2 closes
        // the form.
        TForm4* layers = Form4;
        ExpectFits(layers, {layers->BitBtn1, layers->BitBtn2}, QStringLiteral("windows-layer-form"));
        // BitBtn14 of the layer form opens the concrete window, VolgensEurocode.
        layers->BitBtn14->click();
        ASSERT_TRUE(WaitFor([] { return VolgensEurocode && VolgensEurocode->isVisible(); }));
        ExpectFits(VolgensEurocode, {VolgensEurocode->BitBtn1, VolgensEurocode->BitBtn2},
                   QStringLiteral("windows-concrete"));
        VolgensEurocode->BitBtn2->click();
        // Waits for the global to be cleared, not merely for the window to be hidden.
        ASSERT_TRUE(WaitFor([] { return VolgensEurocode == nullptr; }));
        // BitBtn4 opens the graph, Form2, while the layer form stays open.
        layers->BitBtn4->click();
        ASSERT_TRUE(WaitFor([] { return Form2 && Form2->isVisible(); }));
        ExpectFits(Form2, {Form2->BitBtn1, Form2->BitBtn2}, QStringLiteral("windows-graph"));
        // Each of the two axis commands opens a modal dialog. The handler is registered with
        // OnNextModal before each call, so it is in place when that dialog starts.
        for (const auto& open : std::vector<std::function<void()>>{[] { Form2->Xas1Click(); },
                                                                 [] { Form2->Eigenschappenassen1Click(); }}) {
            bool checked = false;
            OnNextModal([this, &checked](QWidget* modal) {
                // No buttons are listed, and the dialog's objectName is added to the shot's name,
                // so the two dialogs get separate names.
                ExpectFits(modal, {}, QStringLiteral("windows-graph-dialog-") + modal->objectName());
                checked = true;
                // Closing the modal dialog ends its modal loop, so open() returns. The flag must
                // already be true when it is read right after.
                modal->close();
            });
            open();
            EXPECT_TRUE(checked);
        }
        CloseWindow(Form2);
        // BitBtn2 closes the layer form without keeping its changes, as Cancel does.
        layers->BitBtn2->click();
        ASSERT_TRUE(WaitFor([] { return Form4 == nullptr; }));

        Trigger(QStringLiteral("Echoinvoergegevens1"));
        ASSERT_TRUE(WaitFor([] { return EditForm && EditForm->isVisible(); }));
        TEditForm* report = EditForm;
        // BitBtn3 is listed first and BitBtn1 last, taking the places of OK and Cancel.
        ExpectFits(report, {report->BitBtn3, report->BitBtn1}, QStringLiteral("windows-report"));
        report->Zoeken1Click();
        // The find dialog is a member of the report form, so the wait reads it through the
        // captured `report`.
        ASSERT_TRUE(WaitFor([report] { return report->FindDialog1 && report->FindDialog1->isVisible(); }));
        ExpectFits(report->FindDialog1, {report->FindDialog1->FindButton, report->FindDialog1->CancelButton},
                   QStringLiteral("windows-find"));
        // The find and replace dialogs are closed with close(), not with their Cancel buttons.
        report->FindDialog1->close();
        report->Vervangen1Click();
        ASSERT_TRUE(WaitFor([report] { return report->ReplaceDialog1 && report->ReplaceDialog1->isVisible(); }));
        ExpectFits(report->ReplaceDialog1, {report->ReplaceDialog1->FindButton, report->ReplaceDialog1->CancelButton},
                   QStringLiteral("windows-replace"));
        report->ReplaceDialog1->close();
        // SpeedButton1 opens the print setup, Form81. Its BitBtn3 and BitBtn6 then open the header
        // window and the logo window while the setup stays open.
        report->SpeedButton1->click();
        ASSERT_TRUE(WaitFor([] { return Form81 && Form81->isVisible(); }));
        ExpectFits(Form81, {Form81->BitBtn2, Form81->BitBtn1}, QStringLiteral("windows-print-setup"));
        Form81->BitBtn3->click();
        ASSERT_TRUE(WaitFor([] { return Form77 && Form77->isVisible(); }));
        ExpectFits(Form77, {Form77->BitBtn1, Form77->BitBtn2}, QStringLiteral("windows-print-header"));
        Form81->BitBtn6->click();
        ASSERT_TRUE(WaitFor([] { return Form85 && Form85->isVisible(); }));
        ExpectFits(Form85, {Form85->BitBtn2}, QStringLiteral("windows-print-logo"));
        // One click on the setup's BitBtn1 must clear all three globals, so the header and logo
        // windows close along with the setup.
        Form81->BitBtn1->click();
        ASSERT_TRUE(WaitFor([] { return Form81 == nullptr && Form77 == nullptr && Form85 == nullptr; }));
        CloseWindow(report);
        ASSERT_TRUE(WaitFor([] { return EditForm == nullptr; }));
    }
    Language(false);
}

namespace {

// What a curve choice of the boundary editor shows.
void ChooseEditorState(TRandvoorwaarden* editor, int type, QRadioButton* curve)
{
    // The load type is chosen before the curve, so the curve is clicked with that type selected: 0
    // for the gas curves, 1 for radiation, 2 for both.
    editor->RadioGroup2->Item(type)->click();
    curve->click();
}

} // namespace

// The boundary-condition editor in every choice of load and curve, and with
// both sine curves, opened in one language and switched to the other while
// open: every text whole and every control in view, without scrolling.
TEST_F(WindowsRoad, BoundaryEditorShowsEveryChoiceWholeWithoutScrolling)
{
    StartProgram({job});
    for (const bool dutch : {false, true}) {
        Language(dutch);
        Trigger(QStringLiteral("RandvoorwaardenLinkerzijde"));
        ASSERT_TRUE(WaitFor([] { return Randvoorwaarden && Randvoorwaarden->isVisible(); }));
        TRandvoorwaarden* editor = Randvoorwaarden;
        // Every state is checked with the same two buttons, BitBtn1 and BitBtn2; only the shot's
        // name changes.
        const auto check = [&](const QString& name) {
            ExpectFits(editor, {editor->BitBtn1, editor->BitBtn2}, name);
        };
        check(QStringLiteral("windows-boundary-editor"));
        // The nine gas curves, each chosen with load type 0.
        for (QRadioButton* curve : {editor->RadioButton1, editor->RadioButton2, editor->RadioButton3,
                                    editor->RadioButton11, editor->RadioButton12, editor->RadioButton15,
                                    editor->RadioButton4, editor->RadioButton5, editor->RadioButton14}) {
            SCOPED_TRACE(curve->objectName().toStdString());
            ChooseEditorState(editor, 0, curve);
            check(QStringLiteral("windows-boundary-editor-gas"));
        }
        // The three radiation curves with type 1. Each is then chosen again with type 2 and
        // combined with two gas curves.
        for (QRadioButton* curve : {editor->RadioButton6, editor->RadioButton7, editor->RadioButton8}) {
            SCOPED_TRACE(curve->objectName().toStdString());
            ChooseEditorState(editor, 1, curve);
            check(QStringLiteral("windows-boundary-editor-radiation"));
            for (QRadioButton* gas : {editor->RadioButton4, editor->RadioButton5}) {
                // The radiation curve is clicked again with type 2 before each gas curve, so the
                // gas curve is chosen while both loads are selected.
                ChooseEditorState(editor, 2, curve);
                gas->click();
                editor->CheckBox2->setChecked(true); // both sine curves, the highest panel
                // setChecked does not emit clicked, so the checkbox's click handler is called
                // directly.
                editor->CheckBox2Click();
                check(QStringLiteral("windows-boundary-editor-both-") + gas->objectName());
            }
        }
        // The other language while the editor is open.
        Language(!dutch);
        check(QStringLiteral("windows-boundary-editor-switched"));
        editor->BitBtn2->click();
        ASSERT_TRUE(WaitFor([] { return Randvoorwaarden == nullptr; }));
    }
    Language(false);
}

namespace {

// A window of the menus with a field that Return confirms from.
struct TKeyWindow {
    // The menu command that opens the window.
    const char* command;
    std::function<QWidget*()> window;
    // Null when the window has no field to press Return in; such a window is tested with Escape
    // only.
    std::function<QWidget*()> field;
    // The value JobModified must have after Return closes the window, as OK would leave it.
    bool okMarksModified;
};

} // namespace

// Escape in a window takes back as its Cancel does; Return in one of its
// fields confirms as its OK does, the field's value checked first: a value
// the field refuses keeps the window open with the keyboard in the field.
TEST_F(WindowsRoad, ReturnAndEscapeActAsOkAndCancel)
{
    StartProgram({job});
    // The dimension window's field is the radio item of the current mode: item 1 when Mode3D is
    // set, item 0 otherwise.
    const std::vector<TKeyWindow> windows = {
        {"GroothedenLagen", [] { return static_cast<QWidget*>(Form4); },
         [] { return static_cast<QWidget*>(Form4->MaskEdit4); }, true},
        {"RandvoorwaardenLinkerzijde", [] { return static_cast<QWidget*>(Randvoorwaarden); },
         [] { return static_cast<QWidget*>(Randvoorwaarden->MaskEdit16); }, true},
        {"Stuurgrootheden1", [] { return static_cast<QWidget*>(Stuurgrootheden); },
         [] { return static_cast<QWidget*>(Stuurgrootheden->SpinEdit1->Edit()); }, true},
        {"Beschrijvingprobleem1", [] { return static_cast<QWidget*>(Form3); }, nullptr, false},
        {"EenofDriedimensionaal1", [] { return static_cast<QWidget*>(CalidrexRekenDimensie); },
         [] { return static_cast<QWidget*>(CalidrexRekenDimensie->RadioGroup1->Item(Mode3D ? 1 : 0)); }, false},
        {"Uitvoerwetenschappelijkformaat1", [] { return static_cast<QWidget*>(NumeriekFormaatSetUp); }, nullptr,
         false},
    };
    // Uses EXPECT, because gtest's ASSERT works only in functions that return void. The caller
    // asserts on the returned pointer instead. The window must also be active, since keys go to
    // the focused widget.
    const auto open = [this](const TKeyWindow& w) {
        Trigger(QString::fromLatin1(w.command));
        EXPECT_TRUE(WaitFor([&] { return w.window() && w.window()->isVisible() && w.window()->isActiveWindow(); }));
        return QPointer<QWidget>(w.window());
    };
    for (const TKeyWindow& w : windows) {
        SCOPED_TRACE(w.command);
        // Cleared before each window, so a change counts only against the window that made it.
        JobModified = false;
        QPointer<QWidget> window = open(w);
        ASSERT_TRUE(window);
        // Focus is put in the field before Escape, so Escape is tested from inside the field,
        // where Return is tested later.
        if (w.field)
            w.field()->setFocus();
        KeyToFocus(window, Qt::Key_Escape);
        EXPECT_TRUE(WaitFor([&] { return window.isNull() || !window->isVisible(); })) << "Escape left it open";
        EXPECT_FALSE(JobModified) << "Escape changed the job";
        if (!w.field)
            continue;
        window = open(w);
        ASSERT_TRUE(window);
        w.field()->setFocus();
        // Return is sent only once the field reports that it has focus.
        ASSERT_TRUE(WaitFor([&] { return w.field()->hasFocus(); }));
        KeyToFocus(window, Qt::Key_Return);
        EXPECT_TRUE(WaitFor([&] { return window.isNull() || !window->isVisible(); })) << "Return left it open";
        // True for the layer form, the boundary editor and the control quantities; false for the
        // dimension window.
        EXPECT_EQ(JobModified, w.okMarksModified);
        // A window that Return left open is closed, so the next entry starts without it.
        if (window && window->isVisible())
            CloseWindow(window);
    }

    // A value the field refuses: its message, and the window stays with the
    // keyboard in the field.
    Trigger(QStringLiteral("RandvoorwaardenLinkerzijde"));
    ASSERT_TRUE(WaitFor([] { return Randvoorwaarden && Randvoorwaarden->isVisible(); }));
    TRandvoorwaarden* editor = Randvoorwaarden;
    // The typed -5 is the value the field refuses, so Return has to be stopped by the field's
    // check.
    TypeKeys(editor->MaskEdit16, QStringLiteral("-5"));
    // Cleared right before Return, so the count below holds only the message Return caused.
    messages->Clear();
    KeyToFocus(editor, Qt::Key_Return);
    EXPECT_TRUE(WaitFor([this] { return messages->Count() == 1; })) << "no message about the value";
    ASSERT_TRUE(WaitFor([editor] { return editor->MaskEdit16->hasFocus(); })) << "the keyboard left the field";
    // The global still pointing at the same editor shows that the editor was neither closed nor
    // replaced.
    EXPECT_EQ(Randvoorwaarden, editor) << "the editor closed";
    EXPECT_TRUE(editor->isVisible());
    editor->BitBtn2->click();
    ASSERT_TRUE(WaitFor([] { return Randvoorwaarden == nullptr; }));
}

// Every hint of the main window's menus, buttons and panels stands whole in
// the status bar, in both languages, without changing the bar's height (nor
// the workspace's).
TEST_F(WindowsRoad, StatusBarHintsFitInBothLanguages)
{
    StartProgram({job});
    // Read once, before any hint is shown; every hint in both languages is compared with this one
    // height.
    const int barHeight = form->Statusbar->height();
    for (const bool dutch : {false, true}) {
        Language(dutch);
        QStringList hints;
        // Status tips come from both the actions and the widgets under the main window, since
        // either can carry a hint.
        for (const QAction* a : form->findChildren<QAction*>())
            hints << a->statusTip();
        for (const QWidget* w : form->findChildren<QWidget*>())
            hints << w->statusTip();
        hints.removeAll(QString());
        hints.removeDuplicates();
        // Guards against an empty list, which would let the loop below pass without checking
        // anything.
        ASSERT_FALSE(hints.isEmpty());
        // The hint's label wraps its text: all its lines in its height.
        const QLabel* label = form->StatusHint;
        // A hint is whole when three things hold: no text in the status bar is clipped, a wrapping
        // label needs no more height for its width than its contents rectangle has, and the
        // label's rectangle lies inside the bar's.
        const auto whole = [this, label] {
            // Both rectangles are mapped to the main window's coordinates, so contains compares
            // them in one frame.
            const QRect bar(form->Statusbar->mapTo(form.get(), QPoint(0, 0)), form->Statusbar->size());
            return ClippedTexts(form->Statusbar).isEmpty() &&
                   (!label->wordWrap() || label->heightForWidth(label->width()) <= label->contentsRect().height()) &&
                   bar.contains(QRect(label->mapTo(form.get(), QPoint(0, 0)), label->size()));
        };
        QStringList cut;
        for (const QString& hint : hints) {
            form->ShowHint(hint);
            // Waits up to 2000 for the hint to be whole. On failure it records the clipped texts
            // and the height the wrapped hint needs next to the height it has.
            if (!WaitFor(whole, 2000))
                cut << ClippedTexts(form->Statusbar)
                    << QStringLiteral("\"%1\" needs %2 pixels down, has %3")
                           .arg(hint)
                           .arg(label->heightForWidth(label->width()))
                           .arg(label->contentsRect().height());
            // The bar's height is compared only after Settle, once the hint's layout has taken
            // effect.
            Settle();
            if (form->Statusbar->height() != barHeight)
                cut << QStringLiteral("\"%1\" makes the bar %2 high, not %3").arg(hint).arg(form->Statusbar->height()).arg(barHeight);
        }
        // The shot shows the bar with the last hint of this language.
        SaveShot(OnScreen(form->Statusbar),
                 dutch ? QStringLiteral("windows-status-bar-nl") : QStringLiteral("windows-status-bar"));
        // All failures are collected and compared with an empty string at the end, so every hint
        // that is cut or grows the bar is reported together.
        EXPECT_EQ(Joined(cut), "");
    }
    Language(false);
}
