/*
 * Checks the main window through its widgets and the command registry: start-up, status bar,
 * recent files, captions and hints in both languages, closing, how items reach registered
 * commands, the lock during a calculation, the workspace and menu hints. Items and buttons run
 * commands by name through RegisterMainCommand. Tests swap in counting or throwing handlers,
 * either through Count or by registering them directly, and read the counts from calls. Most text
 * checks compare against ids through T, so they hold in either language. Several tests set globals
 * such as JobModified, LayerCount, DutchTexts or ScreenInfo directly before acting on the window.
 */
#include "MainWindowSupport.h"

#include "app/CalculationProgress.h"
#include "app/CalidrexDecla.h"
#include "app/gui/CalidrexVoortgang.h"
#include "app/FormInstances.h"
#include "app/JobFile1D.h"
#include "app/JobFileName.h"
#include "app/gui/DialogCommands.h"
#include "app/gui/FileCommands.h"
#include "app/gui/MainCommands.h"
#include "app/gui/MenuItemHint.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/ShellHooks.h"
#include "TestEnvironment.h"
#include "PipeWatchdog.h"
#include "platform/RegistryIni.h"

#include "controls/PDJRotoLabel.h"
#include "controls/RealSpin.h"

#include <QAction>
#include <QCoreApplication>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolButton>

#include <set>
#include <stdexcept>

namespace {

// Visible text of a menu, action or label; any other object gives an empty string.
QString CaptionOf(QObject* o)
{
    if (auto* m = qobject_cast<QMenu*>(o))
        return m->title();
    if (auto* a = qobject_cast<QAction*>(o))
        return a->text();
    if (auto* l = qobject_cast<QLabel*>(o))
        return l->text();
    return QString();
}

// For a widget the tool tip and status tip must agree, and the tool tip is returned as the hint.
QString HintOf(QObject* o)
{
    if (auto* m = qobject_cast<QMenu*>(o))
        return m->menuAction()->statusTip();
    if (auto* a = qobject_cast<QAction*>(o))
        return a->statusTip();
    if (auto* w = qobject_cast<QWidget*>(o)) {
        EXPECT_EQ(w->toolTip(), w->statusTip()) << qPrintable(o->objectName());
        return w->toolTip();
    }
    return QString();
}

// Actions are triggered and tool buttons clicked; anything else fails the test rather than being
// skipped.
void Trigger(QObject* o)
{
    if (auto* a = qobject_cast<QAction*>(o))
        a->trigger();
    else if (auto* b = qobject_cast<QToolButton*>(o))
        b->click();
    else
        ADD_FAILURE() << "cannot trigger " << qPrintable(o->objectName());
}

} // namespace

// ---------------------------------------------------------------------------
// Start-up and activation

TEST_F(MainWindowTest, WithoutJobTheAboutBoxOpensAtTheFirstActivationOnly)
{
    // Counting replaces the about command, so no dialog opens during the test.
    Count(QStringLiteral("About1Click"));
    Start();
    EXPECT_EQ(JobFileName, QString());
    // Without a job, the caption is text 59 and text 146 followed by a fixed version and word-size
    // suffix.
    EXPECT_EQ(form->windowTitle(), T(59) + T(146) + QStringLiteral("5.30-- (64 bits)"));
    EXPECT_EQ(calls[QStringLiteral("About1Click")], 0);

    // The first activation without a job opens the about box once. A later FormActivate does not,
    // because StartupAboutDone is then set.
    ShowAndActivate();
    EXPECT_EQ(calls[QStringLiteral("About1Click")], 1);
    EXPECT_TRUE(StartupAboutDone);
    form->FormActivate();
    EXPECT_EQ(calls[QStringLiteral("About1Click")], 1);
}

TEST_F(MainWindowTest, ThreeDimensionalSettingIsIgnoredWithoutTheThreeDimensionalSide)
{
    // Meaningful only in a build without the 3-D features, where a stored 3-D choice must give way
    // to 1-D.
    ASSERT_FALSE(Features3DEnabled);
    WriteDimensionSetting(true);
    Start();
    EXPECT_FALSE(Mode3D);
    EXPECT_FALSE(form->SpeedButton10->isVisibleTo(form.get()));
    EXPECT_FALSE(form->Grafischeweergaverooster1->isEnabled());
    EXPECT_FALSE(form->Panel2->isVisibleTo(form.get()));
    EXPECT_EQ(form->Label5->text(), QStringLiteral("1- dimensional geometry  "));
    ShowAndActivate();
    EXPECT_FALSE(form->EenofDriedimensionaal1->isVisible());
    EXPECT_FALSE(Mode3D);
    // Only the job extension is offered in the open and save dialogs.
    EXPECT_EQ(OpenDialogSetup.Filter, QStringLiteral("Calidrex (*.Calidrex)|*.Calidrex"));
    EXPECT_EQ(SaveDialogSetup.Filter, QStringLiteral("Calidrex Files (*.Calidrex)|*.Calidrex"));
}

TEST_F(MainWindowTest, StatusBarShowsTheNumberFormatAndTheClock)
{
    Start();
    EXPECT_EQ(form->Label4->text(), QStringLiteral("."));
    EXPECT_EQ(form->Label3->text(), T(1109));
    EXPECT_EQ(form->Label6->text(), T(1114));
    EXPECT_EQ(form->Panel9->toolTip(), T(1108));
    // The clock is only checked for a colon, so the test does not depend on the time of day.
    EXPECT_TRUE(form->Label1->text().contains(QLatin1Char(':'))) << qPrintable(form->Label1->text());
}

TEST_F(MainWindowTest, RecentFilesMenuShowsTheUsedEntriesNumberedInOrder)
{
    // One file exists and one does not; slots 1, 5 and 10 are used and the rest are empty.
    const QString present = TestUserFolder() + QStringLiteral("/present.Calidrex");
    QFile(present).open(QIODevice::WriteOnly);
    const QString missing = TestUserFolder() + QStringLiteral("/gone.Calidrex");
    QStringList entries(10);
    entries[0] = present;
    entries[4] = missing;
    entries[9] = TestUserFolder() + QStringLiteral("/R&D.Calidrex");
    WriteRecentFiles(entries);

    Start();
    // MRUG is indexed from 0, while item(k) counts from 1.
    const auto item = [this](int k) { return form->MRUG[k - 1]; };
    for (int k : {2, 3, 4, 6, 7, 8, 9})
        EXPECT_FALSE(item(k)->isVisible()) << k;
    EXPECT_TRUE(item(1)->isVisible());
    // Used entries are numbered in order, skipping empty slots: slots 1, 5 and 10 become &1, &2
    // and &3.
    EXPECT_EQ(item(1)->text(), QStringLiteral("&1 ") + present);
    // An existing file gets hint 1187 and a missing one gets hint 1188.
    EXPECT_EQ(item(1)->statusTip(), T(1187));
    EXPECT_EQ(item(5)->text(), QStringLiteral("&2 ") + missing);
    EXPECT_EQ(item(5)->statusTip(), T(1188));
    // The ampersand in R&D is doubled, so it is shown as text rather than taken as a shortcut
    // marker.
    EXPECT_EQ(item(10)->text(), QStringLiteral("&3 ") + TestUserFolder() + QStringLiteral("/R&&D.Calidrex"));
    EXPECT_TRUE(form->Wissenlijst1->isVisible());

    // Ten empty slots hide every recent item and the clear-list item once MRUGDisplay runs.
    form->RecentFiles = QStringList(10);
    form->MRUGDisplay();
    EXPECT_FALSE(form->Wissenlijst1->isVisible());
    EXPECT_FALSE(item(1)->isVisible());
}

TEST_F(MainWindowTest, ShellHooksReachTheDimensionLabelAndTheGridButton)
{
    Start();
    // The hooks reach the live window; SetMeshButtonVisible switches both the grid button and its
    // menu item.
    SetDimensionCaption(QStringLiteral("3- dimensional geometry  "));
    EXPECT_EQ(form->Label5->text(), QStringLiteral("3- dimensional geometry  "));
    SetMeshButtonVisible(true);
    EXPECT_TRUE(form->SpeedButton10->isVisibleTo(form.get()));
    EXPECT_TRUE(form->SpeedButton10->isEnabled());
    EXPECT_TRUE(form->Grafischeweergaverooster1->isEnabled());
    SetMeshButtonVisible(false);
    EXPECT_FALSE(form->SpeedButton10->isVisibleTo(form.get()));
    EXPECT_FALSE(form->Grafischeweergaverooster1->isEnabled());

    form.reset();
    SetDimensionCaption(QStringLiteral("after the window"));  // no window: nothing happens
}

// ---------------------------------------------------------------------------
// Captions, hints and the language

TEST_F(MainWindowTest, EveryItemAndButtonHasItsCaptionAndHintInBothLanguages)
{
    // -1 marks an item with no caption or no hint; a hint of -1 must then be empty.
    struct Row {
        const char* name;
        int caption; // -1: none
        int hint;    // -1: none
    };
    // Menu items carry a caption and a hint, while tool buttons and panels carry only a hint,
    // checked through HintOf.
    const Row rows[] = {
        {"Nieuwprobleem1", 3, 4}, {"OpenItem", 5, 6}, {"SaveItem", 7, 8}, {"BewaarAls1", 9, 10},
        {"Berekening1", 11, 12}, {"ExitItem", 13, 14}, {"InvoerControle1", 15, 16},
        {"Beschrijvingprobleem1", 17, 18}, {"GroothedenLagen", 19, 20}, {"RandvoorwaardenLinkerzijde", 21, 22},
        {"Stuurgrootheden1", 25, 26}, {"Echoinvoergegevens1", 27, 28}, {"Numeriek1", 29, 30},
        {"GrafischeWeergaveRekenresultaten", 31, 32}, {"Uitvoer1", 42, -1}, {"Help1", 33, 1223},
        {"Hulpindex1", 34, -1}, {"About1", 35, -1}, {"Opties", 36, 43}, {"UitvoerNEDERLANDS1", 37, 44},
        {"Uitvoerwetenschappelijkformaat1", 1110, -1}, {"Calculator1", 46, 47}, {"Achtergrondwerkblad1", 48, 49},
        {"Email1", 50, 51}, {"Homepage1", 52, 53}, {"Controlevoornieuwereversie1", 54, 55},
        {"Begrenzingen1", 56, -1}, {"Aanpassenformaatschermen1", 1004, 1001}, {"Wissenlijst1", 1107, -1},
{"ExitBtn", -1, 14}, {"OpenBtn", -1, 6}, {"SaveBtn", -1, 8},
        {"SpeedButton1", -1, 12}, {"SpeedButton3", -1, 22}, {"SpeedButton4", -1, 20}, {"SpeedButton5", -1, 26},
        {"SpeedButton6", -1, 18}, {"SpeedButton8", -1, 32}, {"SpeedButton9", -1, 30}, {"SpeedButton2", -1, 39},
        {"SpeedButton11", -1, 1026}, {"Statusbar", -1, 45}, {"WerkBladAchtergrond", -1, 58},
        {"Panel7", 1169, 1170},
    };
    Start();
    for (const bool dutch : {false, true}) {
        DutchTexts = dutch;
        form->ApplyLanguage();
        for (const Row& r : rows) {
            // Looked up by object name, so a renamed component fails here.
            QObject* o = form->findChild<QObject*>(QLatin1String(r.name));
            ASSERT_NE(o, nullptr) << r.name;
            if (r.caption >= 0) {
                EXPECT_FALSE(T(r.caption).isEmpty()) << r.name;
                EXPECT_EQ(CaptionOf(o), T(r.caption)) << r.name;
            }
            EXPECT_EQ(HintOf(o), r.hint >= 0 ? T(r.hint) : QString()) << r.name;
        }
        // The File menu title has a fixed prefix before text 1.
        EXPECT_EQ(form->FileMenu->title(), QStringLiteral("|| ") + T(1));
        EXPECT_EQ(form->FileMenu->menuAction()->statusTip(), T(2));
        // The grid button and its menu item share a hint joined from texts 863 and 966.
        EXPECT_EQ(HintOf(form->SpeedButton10), T(863) + T(966));
        EXPECT_EQ(form->Grafischeweergaverooster1->text(), T(969));
        EXPECT_EQ(form->Grafischeweergaverooster1->statusTip(), T(863) + T(966));
        // The feedback label's hint adds the mail address in brackets.
        EXPECT_EQ(HintOf(form->PDJRotoLabel2), T(1173) + QStringLiteral(" (info@kovarent.nl)"));

        // Nothing in the menus or on the tool bar is left without a text.
        for (QAction* a : form->MainMenuMDI->findChildren<QAction*>())
            if (!a->isSeparator() && !a->objectName().startsWith(QLatin1String("MRUG")) && !a->objectName().isEmpty()) {
                EXPECT_FALSE(a->text().isEmpty()) << qPrintable(a->objectName());
            }
        for (QToolButton* b : form->SpeedPanel->findChildren<QToolButton*>())
            EXPECT_FALSE(b->toolTip().isEmpty()) << qPrintable(b->objectName());
    }
    DutchTexts = true;
    form->ApplyLanguage();
    // The language item offers the other language: in Dutch it reads English, and in English it
    // reads Dutch.
    EXPECT_EQ(form->UitvoerNEDERLANDS1->text(), QStringLiteral("Language &ENGLISH"));
    DutchTexts = false;
    form->ApplyLanguage();
    EXPECT_EQ(form->UitvoerNEDERLANDS1->text(), QStringLiteral("Taal &NEDERLANDS"));
}

TEST_F(MainWindowTest, LanguageSwitchStoresTheChoiceAndLaterWindowsFollowIt)
{
    Start();
    // Switching to Dutch sets LanguageOffset to 10000, so Dutch ids lie 10000 above the English
    // ones: Label3 shows text 1109 in English and 11109 in Dutch.
    form->UitvoerNEDERLANDS1->trigger();
    EXPECT_TRUE(DutchTexts);
    EXPECT_EQ(LanguageOffset, 10000);
    // The choice is stored at once, not only when the window closes.
    EXPECT_TRUE(ReadLanguageSetting());
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, QStringLiteral("Het programma is nu in het geheel in het NEDERLANDS ingesteld"));
    EXPECT_EQ(messages->messages[0].type, mtInformation);
    EXPECT_EQ(form->FileMenu->title(), QStringLiteral("|| &Bestanden"));
    EXPECT_EQ(form->Label5->text(), QStringLiteral("1- dimensionale geometrie  "));
    EXPECT_EQ(form->Label3->text(), LoadUITextById(11109));
    EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("Calidrex -- Berekening")));

    // A window opened now speaks Dutch.
    TVoortgang progress;
    EXPECT_EQ(progress.windowTitle(), LoadUITextById(10409));

    // Switching back clears the stored choice and reports in English.
    form->UitvoerNEDERLANDS1->trigger();
    EXPECT_FALSE(DutchTexts);
    EXPECT_FALSE(ReadLanguageSetting());
    EXPECT_EQ(messages->messages.back().text, QStringLiteral("The program is now set up entirely in the ENGLISH language"));
    EXPECT_EQ(form->FileMenu->title(), QStringLiteral("|| &Files"));
}

TEST_F(MainWindowTest, StoredLanguageIsUsedAtStartUp)
{
    WriteLanguageSetting(true);
    Start();
    EXPECT_TRUE(DutchTexts);
    EXPECT_EQ(form->OpenItem->text(), QStringLiteral("&Openen..."));
}

// A pipe as the settings file would hold the start for ever: the program
// starts with its defaults, says why once, and leaves the pipe alone.
TEST_F(MainWindowTest, SettingsFileThatIsAPipeIsSaidSoAndTheStartGoesOn)
{
    // The settings file is replaced by a named pipe; Fired tells whether the program waited on it.
    const QString file = TRegistryIni::FileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    QFile::remove(file);
    {
        PipeWatchdog pipe(file);
        ASSERT_TRUE(pipe.Made());
        // Starting reads the settings and closing writes them, and both must pass the pipe by.
        Start();
        form.reset(); // closing writes the settings
        EXPECT_FALSE(pipe.Fired()) << "the program waited on the pipe";
    }
    ASSERT_EQ(messages->Count(), 1);
    const RecordedMessage& m = messages->messages[0];
    // The single warning is text 3985 filled in with the path, followed by text 3982.
    EXPECT_EQ(m.text, T(3985).arg(file) + T(3982)) << m.text.toStdString();
    EXPECT_EQ(m.type, mtWarning);
    // No regular file has been written in the pipe's place.
    EXPECT_FALSE(QFileInfo(file).isFile());
    QFile::remove(file);
}

// ---------------------------------------------------------------------------
// Closing

TEST_F(MainWindowTest, ClosingByTheTitleBarStoresTheSettingsWithoutAsking)
{
    // The stored 3-D choice is true here; after the close it reads back false, because this build
    // runs in 1-D.
    WriteDimensionSetting(true);
    Start();
    form->resize(1200, 800);
    form->RecentFiles[0] = QStringLiteral("/jobs/wall.Calidrex");
    form->RecentFiles[3] = QStringLiteral("/jobs/Tunnel.Calidrex");
    form->SpeedButton11->click();
    // Two steps up give a keyboard zoom of 1.2, which is checked after the close.
    form->SpinButton1->UpButton()->Click();
    form->SpinButton1->UpButton()->Click();
    // A non-default job state, to show that the close resets it to 1 layer.
    LayerCount = 7;
    messages->Clear();

    // JobModified is not set, so the close asks nothing.
    form->close();
    EXPECT_EQ(messages->Count(), 0);
    // Closing clears the global main-window pointer.
    EXPECT_EQ(MDIAppForm, nullptr);
    EXPECT_TRUE(SettingExists(QStringLiteral("Dimensie")));
    EXPECT_FALSE(ReadDimensionSetting());
    const QStringList stored = ReadRecentFiles();
    // All ten slots are stored, empty ones included, as the comparison with the whole list shows.
    EXPECT_EQ(stored, form->RecentFiles);
    EXPECT_EQ(stored.value(3), QStringLiteral("/jobs/Tunnel.Calidrex"));
    const TKeyboardSettings keyboard = LoadKeyboardSettings();
    EXPECT_TRUE(keyboard.TouchKeyBoardVisible);
    EXPECT_NEAR(keyboard.ZoomFactorKeyBoard, 1.2, 1e-9);
    EXPECT_EQ(LayerCount, 1); // the job was reset
}

// Closed by its title bar with a changed job, the program asks the question of
// Exit (default No); No keeps the program and the job.
TEST_F(MainWindowTest, ClosingByTheTitleBarAsksBeforeAChangedJobIsLost)
{
    // Each answer gets a fresh window. Yes closes the window, resets LayerCount to 1 and clears
    // MDIAppForm.
    for (const int answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer == mrYes ? "Yes" : "No");
        Start();
        ShowAndActivate();
        LayerCount = 7;
        JobModified = true;
        messages->Clear();
        messages->Answer(answer);
        form->close();
        ASSERT_EQ(messages->Count(), 1);
        EXPECT_EQ(messages->messages[0].text, T(61));
        EXPECT_EQ(messages->messages[0].defaultButton, unsigned(mbNo));
        EXPECT_EQ(form->isVisible(), answer == mrNo);
        EXPECT_EQ(LayerCount, answer == mrNo ? 7 : 1);
        EXPECT_EQ(MDIAppForm == nullptr, answer == mrYes);
        // The job is unmodified now, so the second close goes through without a question before
        // the window is destroyed.
        JobModified = false;
        form->close();
        form.reset();
    }
}

TEST_F(MainWindowTest, ExitAsksFirstAndNoKeepsEverything)
{
    Start();
    ShowAndActivate();
    JobModified = true;
    messages->Clear();
    // The recorder answers the next question with No.
    messages->Answer(mrNo);
    form->ExitItem->trigger();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(61));
    EXPECT_EQ(messages->messages[0].type, mtWarning);
    EXPECT_EQ(messages->messages[0].buttons, TMsgDlgButtons(mbYes | mbNo));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(MDIAppForm, form.get());
    // After No, the settings have not been written either.
    EXPECT_FALSE(SettingExists(QStringLiteral("Dimensie")));

    messages->Answer(mrYes);
    // The tool button takes the same path as the menu item; with Yes the window closes and both
    // settings are written.
    form->ExitBtn->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(MDIAppForm, nullptr);
    EXPECT_TRUE(SettingExists(QStringLiteral("Dimensie")));
    EXPECT_TRUE(SettingExists(QStringLiteral("KeyboardAfmetingen")));
}

// Exit asks also with a saved job, and No keeps the program.
TEST_F(MainWindowTest, ExitAsksAlsoAfterASave)
{
    Start();
    ShowAndActivate();
    // A saved job with JobModified false still gets the question.
    JobFileName = TestUserFolder() + QStringLiteral("/saved.Calidrex");
    JobModified = false;
    messages->Clear();
    messages->Answer(mrNo);
    form->ExitItem->trigger();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(61));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(MDIAppForm, form.get());
}

// After the language switch the caption still names the job (with its job
// extension, also after a calculation left the report's name).
TEST_F(MainWindowTest, LanguageSwitchKeepsTheJobInTheCaption)
{
    Start();
    const QString job = TestUserFolder() + QStringLiteral("/jobs/wall.Calidrex");
    // JobFileName ends in .TMU; the caption must show the name with the job extension instead.
    JobFileName = ChangeFileExt(job, QStringLiteral(".TMU"));
    form->UitvoerNEDERLANDS1->trigger();
    EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("Calidrex -- Berekening")));
    EXPECT_TRUE(form->windowTitle().endsWith(job)) << qPrintable(form->windowTitle());
    form->UitvoerNEDERLANDS1->trigger();
    // Back in English, the caption is exactly JobCaption of the job path.
    EXPECT_EQ(form->windowTitle(), JobCaption(job));

    // An untitled job has no path to show.
    JobFileName = UntitledJobName;
    form->UitvoerNEDERLANDS1->trigger();
    // An untitled job leaves only the caption prefix and the word size.
    EXPECT_EQ(form->windowTitle(), MainCaptionPrefix() + WordSizeText());
}

// ---------------------------------------------------------------------------
// Commands of other parts

TEST_F(MainWindowTest, ItemsAndButtonsRunTheRegisteredCommands)
{
    struct Row {
        const char* component;
        const char* command;
    };
    const Row rows[] = {
        {"Nieuwprobleem1", "Nieuwprobleem1Click"}, {"OpenItem", "OpenItemClick"}, {"OpenBtn", "OpenItemClick"},
        {"SaveItem", "SaveItemClick"}, {"SaveBtn", "SaveItemClick"}, {"BewaarAls1", "BewaarAls1Click"},
        {"Wissenlijst1", "Wissenlijst1Click"}, {"Berekening1", "Berekening1Click"},
        {"SpeedButton1", "Berekening1Click"}, {"EenofDriedimensionaal1", "EenofDriedimensionaal1Click"},
        {"Beschrijvingprobleem1", "Beschrijvingprobleem1Click"}, {"SpeedButton6", "Beschrijvingprobleem1Click"},
        {"GroothedenLagen", "GroothedenLagenClick"}, {"SpeedButton4", "GroothedenLagenClick"},
        {"RandvoorwaardenLinkerzijde", "RandvoorwaardenLinkerzijdeClick"},
        {"SpeedButton3", "RandvoorwaardenLinkerzijdeClick"}, {"Stuurgrootheden1", "Stuurgrootheden1Click"},
        {"SpeedButton5", "Stuurgrootheden1Click"}, {"Echoinvoergegevens1", "Echoinvoergegevens1Click"},
        {"Numeriek1", "Numeriek1Click"}, {"SpeedButton9", "Numeriek1Click"},
        {"Grafischeweergaverooster1", "SpeedButton10Click"}, {"SpeedButton10", "SpeedButton10Click"},
        {"GrafischeWeergaveRekenresultaten", "GrafischeWeergaveRekenresultatenClick"},
        {"SpeedButton8", "SpeedButton8Click"}, {"Achtergrondwerkblad1", "Achtergrondwerkblad1Click"},
        {"Uitvoerwetenschappelijkformaat1", "Uitvoerwetenschappelijkformaat1Click"},
        {"About1", "About1Click"}, {"Begrenzingen1", "Begrenzingen1Click"},
    };
    Start();
    SetMeshButtonVisible(true); // the grid button works only when it is there
    for (const Row& r : rows) {
        const QString command = QLatin1String(r.command);
        // Items that share a command are checked by the rise from the count before the trigger.
        Count(command);
        const int before = calls[command];
        Trigger(form->findChild<QObject*>(QLatin1String(r.component)));
        EXPECT_EQ(calls[command], before + 1) << r.component;
    }

    // Clicking the status-bar labels opens the number-format dialog.
    for (QWidget* w : {static_cast<QWidget*>(form->Panel9), static_cast<QWidget*>(form->Label3),
                       static_cast<QWidget*>(form->Label6), static_cast<QWidget*>(form->Label5)}) {
        const int before = calls[QStringLiteral("Uitvoerwetenschappelijkformaat1Click")];
        Click(w);
        EXPECT_EQ(calls[QStringLiteral("Uitvoerwetenschappelijkformaat1Click")], before + 1)
            << qPrintable(w->objectName());
    }
}

// With the commands the program registers at its start, every item and button
// names a known command, and every command that exists today has a handler.
TEST_F(MainWindowTest, EveryItemRunsARegisteredCommand)
{
    // Commands whose handlers come with their own windows (calculation, echo,
    // numerical output, graphs, layers, boundary conditions).
    const std::set<QString> comeLater = {
        CommandId::Calculate, CommandId::EchoInput, CommandId::NumericalOutput, CommandId::ResultGraphs,
        CommandId::Graph, CommandId::GridPicture, CommandId::Layers, CommandId::BoundaryConditionEditor};
    // Every id the program defines; items may use only these.
    const std::set<QString> known(std::begin(AllCommandIds), std::end(AllCommandIds));
    // Registers the file and dialog commands, as the program does at start, so HasMainCommand
    // finds them.
    RegisterFileCommands();
    RegisterDialogCommands();
    Start();
    std::set<QString> used;
    for (QObject* o : form->findChildren<QObject*>()) {
        // Items carry their command id in a dynamic property; objects without one are skipped.
        const QString id = QString::fromLatin1(o->property(CommandIdProperty).toByteArray());
        if (id.isEmpty())
            continue;
        used.insert(id);
        EXPECT_TRUE(known.count(id)) << qPrintable(o->objectName()) << " runs " << qPrintable(id);
        // The dimension command may lack a handler only in a build without 3-D.
        const bool optional = comeLater.count(id) || (id == QLatin1String(CommandId::Dimension) && !Features3DEnabled);
        EXPECT_TRUE(HasMainCommand(id) || optional) << qPrintable(o->objectName()) << " runs " << qPrintable(id);
    }
    // Every command but the window-size dialog (run by its menu item's handler) has an item.
    for (const QString& id : known)
        EXPECT_TRUE(used.count(id) || id == QLatin1String(CommandId::WindowSizeDialog)) << qPrintable(id);
    // Removes every handler again, because the two Register calls above added names that TearDown
    // does not know.
    for (const char* id : AllCommandIds)
        RegisterMainCommand(QString::fromLatin1(id), nullptr);
}

namespace {
// Collects Qt warnings while RecordWarning is installed as the message handler.
QStringList g_warnings;
void RecordWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}
} // namespace

TEST_F(MainWindowTest, CommandWithoutAHandlerIsLogged)
{
    g_warnings.clear();
    // The handler is swapped in only around the call and put back right after.
    const QtMessageHandler previous = qInstallMessageHandler(RecordWarning);
    // A misspelt command name has no handler: the call returns false and logs one warning that
    // names it.
    const bool ran = RunMainCommand(QStringLiteral("Berekening1Clik"));
    qInstallMessageHandler(previous);
    EXPECT_FALSE(ran);
    ASSERT_EQ(g_warnings.size(), 1);
    EXPECT_TRUE(g_warnings[0].contains(QStringLiteral("Berekening1Clik"))) << qPrintable(g_warnings[0]);
}

TEST_F(MainWindowTest, RecentFileItemsPassTheirEntry)
{
    std::vector<int> entries;
    // The handler receives the item's index: MRUG[0] passes 0 and MRUG[9] passes 9.
    RegisterMainCommand(QStringLiteral("MRUGOpenChild"), [&](int k) { entries.push_back(k); });
    Start();
    form->MRUG[0]->trigger();
    form->MRUG[9]->trigger();
    RegisterMainCommand(QStringLiteral("MRUGOpenChild"), nullptr);
    EXPECT_EQ(entries, (std::vector<int>{0, 9}));
}

TEST_F(MainWindowTest, ErrorsOfFileCommandsAreReportedAndOfWindowCommandsSwallowed)
{
    // Both handlers throw. The file command's error is shown with text 1017 and ends with the
    // exception text, while the window command's error adds no message.
    RegisterMainCommand(QStringLiteral("OpenItemClick"), [](int) { throw std::runtime_error("disk gone"); });
    RegisterMainCommand(QStringLiteral("GroothedenLagenClick"), [](int) { throw std::runtime_error("no form"); });
    Start();
    messages->Clear();
    form->OpenItem->trigger();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].type, mtError);
    EXPECT_TRUE(messages->Has(1017));
    EXPECT_TRUE(messages->messages[0].text.endsWith(QStringLiteral("disk gone")));

    form->GroothedenLagen->trigger();
    EXPECT_EQ(messages->Count(), 1);
    RegisterMainCommand(QStringLiteral("OpenItemClick"), nullptr);
    RegisterMainCommand(QStringLiteral("GroothedenLagenClick"), nullptr);

    // A command nobody registered does nothing.
    form->OpenItem->trigger();
    EXPECT_EQ(messages->Count(), 1);
}

// While a calculation runs (its solver pumps the window messages), the items
// that would replace, change, save or calculate the job, write its report or
// open a window that edits it say that a calculation runs and do nothing; the
// others work. Exit, the close of the window and the language switch (the
// report of the run is written in one language) wait too.
TEST_F(MainWindowTest, JobCommandsWaitForARunningCalculation)
{
    // Every command counts, so a refused item shows up as a count of 0.
    for (const char* id : AllCommandIds)
        Count(QString::fromLatin1(id));
    Start();
    ShowAndActivate();
    struct TItem {
        QObject* item;
        const char* command;
        bool refused;
    };
    // refused marks items that must only warn while the run lasts; the others must run normally.
    const TItem items[] = {
        {form->Nieuwprobleem1, CommandId::NewJob, true},
        {form->OpenItem, CommandId::Open, true},
        {form->OpenBtn, CommandId::Open, true},
        {form->MRUG[0], CommandId::OpenRecent, true},
        {form->SaveItem, CommandId::Save, true},
        {form->BewaarAls1, CommandId::SaveAs, true},
        {form->Berekening1, CommandId::Calculate, true},
        {form->SpeedButton1, CommandId::Calculate, true},
        {form->Echoinvoergegevens1, CommandId::EchoInput, true},
        {form->Numeriek1, CommandId::NumericalOutput, true},
        {form->GrafischeWeergaveRekenresultaten, CommandId::ResultGraphs, true},
        {form->SpeedButton8, CommandId::Graph, true},
        {form->Beschrijvingprobleem1, CommandId::ProblemDescription, true},
        {form->GroothedenLagen, CommandId::Layers, true},
        {form->RandvoorwaardenLinkerzijde, CommandId::BoundaryConditionEditor, true},
        {form->Stuurgrootheden1, CommandId::ControlQuantities, true},
        {form->About1, CommandId::About, false},
        {form->Begrenzingen1, CommandId::Capabilities, false},
        {form->Uitvoerwetenschappelijkformaat1, CommandId::NumberFormat, false},
    };
    // Actions are triggered; every other item is taken as a tool button and clicked.
    const auto trigger = [](QObject* item) {
        if (auto* action = qobject_cast<QAction*>(item))
            action->trigger();
        else
            qobject_cast<QToolButton*>(item)->click();
    };
    {
        // The calculation counts as running for the lifetime of this object, and the end of the
        // block stops it.
        const TCalculationRunning running;
        for (const TItem& i : items) {
            SCOPED_TRACE(qPrintable(i.item->objectName()));
            messages->Clear();
            calls.clear();
            trigger(i.item);
            // A refused item makes no command call and leaves one warning with
            // TextCalculationRunning; an allowed item makes one call and adds no message.
            EXPECT_EQ(calls[QString::fromLatin1(i.command)], i.refused ? 0 : 1);
            ASSERT_EQ(messages->Count(), i.refused ? 1 : 0);
            if (i.refused) {
                EXPECT_TRUE(messages->Has(TextCalculationRunning));
                EXPECT_EQ(messages->messages[0].type, mtWarning);
            }
        }
        // The report of the run is written in one language.
        messages->Clear();
        // The language must stay as it was.
        const bool dutch = DutchTexts;
        form->UitvoerNEDERLANDS1->trigger();
        EXPECT_EQ(DutchTexts, dutch);
        EXPECT_TRUE(messages->Has(TextCalculationRunning));
        messages->Clear();
        // Exit and a direct close both refuse: close returns false, and each leaves one warning,
        // two in all.
        form->ExitItem->trigger();
        EXPECT_FALSE(form->close());
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(messages->Count(), 2);
        EXPECT_TRUE(messages->Has(TextCalculationRunning));
    }
    // Once the run has ended, they work again.
    calls.clear();
    messages->Clear();
    // Once the object is gone, the New item runs normally.
    form->Nieuwprobleem1->trigger();
    EXPECT_EQ(calls[QString::fromLatin1(CommandId::NewJob)], 1);
    EXPECT_EQ(messages->Count(), 0);
}

// ---------------------------------------------------------------------------
// Workspace

TEST_F(MainWindowTest, RightClickOnTheEmptyWorkspaceOpensTheBackgroundDialog)
{
    Count(QStringLiteral("Achtergrondwerkblad1Click"));
    Start();
    ShowAndActivate();
    // A left click does nothing; only a right click opens the background dialog.
    Click(form->WerkBladAchtergrond, Qt::LeftButton);
    EXPECT_EQ(calls[QStringLiteral("Achtergrondwerkblad1Click")], 0);
    Click(form->WerkBladAchtergrond, Qt::RightButton);
    EXPECT_EQ(calls[QStringLiteral("Achtergrondwerkblad1Click")], 1);

    // With a child window open, a right click no longer counts as a click on the empty workspace.
    form->AddChildWindow(new QWidget)->show();
    Click(form->WerkBladAchtergrond, Qt::RightButton);
    EXPECT_EQ(calls[QStringLiteral("Achtergrondwerkblad1Click")], 1);
}

TEST_F(MainWindowTest, FeedbackTabAppearsAtTheRightEdgeAndSendsMail)
{
    Start();
    ShowAndActivate();
    QWidget* viewport = form->WerkBladAchtergrond;
    const auto move = [viewport](int x) {
        QMouseEvent e(QEvent::MouseMove, QPointF(x, 10), viewport->mapToGlobal(QPointF(x, 10)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &e);
    };
    // The tab appears from 99.4 % of the viewport width. For a 1000-pixel viewport, edge is 994,
    // so 993 keeps the tab hidden and 994 shows it.
    const int edge = int(std::lround(0.994 * viewport->width()));
    move(edge - 1);
    EXPECT_FALSE(form->Panel18->isVisible());
    move(edge);
    EXPECT_TRUE(form->Panel18->isVisible());
    // The tab sits flush with the window's right edge, its top at the viewport's vertical middle
    // in window coordinates.
    EXPECT_EQ(form->Panel18->x() + form->Panel18->width(), form->width());
    EXPECT_EQ(form->Panel18->y(),
              viewport->mapTo(form.get(), QPoint(0, 0)).y() + int(std::lround(viewport->height() / 2.0)));

    // Clicking the label on the tab hands a mail link to the opener.
    Click(form->PDJRotoLabel2);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));

    // Moving away from the edge hides the tab again.
    move(10);
    EXPECT_FALSE(form->Panel18->isVisible());
}

TEST_F(MainWindowTest, WorkspaceBackgroundFollowsTheStoredChoice)
{
    const QString folder = TestUserFolder();
    const QString picture = folder + QStringLiteral("/own.png");
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(picture));
    const QString corrupt = folder + QStringLiteral("/corrupt.jpg");
    {
        QFile f(corrupt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file has the .jpg name, but its contents cannot be loaded as a picture.
        f.write("\xFF\xD8\xFF\xE0 this is no picture at all");
    }

    struct Case {
        int kind;
        QString path;
        bool shown;
    };
    // With kind 2 the picture is shown only when the file exists and loads. Kind 0 with a valid
    // picture shows nothing, and so does kind 1, because the lookup from SetUp never finds a
    // default picture.
    const Case cases[] = {
        {2, picture, true},
        {2, folder + QStringLiteral("/missing.png"), false},
        {2, corrupt, false},
        {0, picture, false},
        {1, picture, false}, // no default picture is installed with the tests
    };
    for (const Case& c : cases) {
        WriteWorkspaceSettings(c.kind, folder, c.path);
        Start();
        EXPECT_EQ(!form->WorkspacePicture().isNull(), c.shown) << c.kind << " " << qPrintable(c.path);
        if (c.shown) {
            EXPECT_EQ(form->WorkspacePicture().size(), QSize(40, 30));
        }
        // The stored kind is kept even when no picture could be shown.
        EXPECT_EQ(form->KeuzePlaatjeAchtergrond, c.kind);
        form.reset();
    }
    // Missing or unreadable pictures are not reported to the user.
    EXPECT_EQ(messages->Count(), 0);
}

// ---------------------------------------------------------------------------
// Menu hints and the status bar

TEST(MenuHints, SplitDelimitedBreaksAtBarsAndLineEnds)
{
    struct Case {
        const char* hint;
        QStringList lines;
    };
    // Bars, CR, LF and CRLF all split the hint. Runs of separators give no empty lines, but an
    // empty hint gives one empty line.
    const Case cases[] = {
        {"one line", {QStringLiteral("one line")}},
        {"first\r\nsecond", {QStringLiteral("first"), QStringLiteral("second")}},
        {"a\n\nb", {QStringLiteral("a"), QStringLiteral("b")}},
        {"a|||b\rc", {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {"", {QString()}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitDelimited(QString::fromLatin1(c.hint)), c.lines) << c.hint;
}

TEST_F(MainWindowTest, MenuHintShowsItsLinesBesideItsMenu)
{
    Start();
    ShowAndActivate();
    TMenuItemHint* hint = form->miHint;
    ASSERT_NE(hint, nullptr);

    form->Opties->popup(form->mapToGlobal(QPoint(100, 30)));
    ProcessEvents(20);
    QAction* item = form->Calculator1;
    // A hint with CRLF and a bar, to be shown as three lines.
    item->setStatusTip(QStringLiteral("first line\r\nsecond line|third"));
    emit form->Opties->hovered(item);
    EXPECT_EQ(hint->activeMenuItem(), item);
    // Hovering starts both the show and the hide timer; the test then shows the hint at once
    // instead of waiting.
    EXPECT_TRUE(hint->showTimer->isActive());
    EXPECT_TRUE(hint->hideTimer->isActive());
    hint->ShowMenuHint();
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), QStringLiteral("first line\nsecond line\nthird"));
    // The height is three font lines plus 2 pixels.
    EXPECT_EQ(hint->height(), 3 * QFontMetrics(hint->font()).height() + 2);
    hint->HideMenuHint();
    EXPECT_FALSE(hint->isVisible());

    // An item without a hint shows nothing.
    emit form->Help1->hovered(form->About1);
    // About1 has no hint, so the active item is cleared and the show timer does not start.
    EXPECT_EQ(hint->activeMenuItem(), nullptr);
    EXPECT_FALSE(hint->showTimer->isActive());
    hint->ShowMenuHint();
    EXPECT_FALSE(hint->isVisible());

    // A top menu shows its own hint.
    emit form->MainMenuMDI->hovered(form->FileMenu->menuAction());
    // Hovering a top-level menu in the menu bar uses that menu's own action.
    EXPECT_EQ(hint->activeMenuItem(), form->FileMenu->menuAction());
}

TEST_F(MainWindowTest, StatusBarShowsTheHintOfTheSelectedItem)
{
    Start();
    // showStatusText on the menu bar puts the Open item's hint in StatusHint; ShowHint with an
    // empty string clears it.
    form->OpenItem->showStatusText(form->MainMenuMDI);
    EXPECT_EQ(form->StatusHint->text(), T(6));
    form->ShowHint(QString());
    EXPECT_EQ(form->StatusHint->text(), QString());
}

// ---------------------------------------------------------------------------
// Screen formats

TEST_F(MainWindowTest, ScreenFormatsPointToTheDesktopSettingsWhenDpiAware)
{
    Count(QStringLiteral("AanpassenFormaatSchermenDialog"));
    Start();
    // The test environment runs DPI aware, so clicking Panel7 only shows text 1351 and opens no
    // dialog.
    ASSERT_TRUE(ScreenInfo.HDPI_Aware);
    messages->Clear();
    Click(form->Panel7);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(1351));
    EXPECT_EQ(calls[QStringLiteral("AanpassenFormaatSchermenDialog")], 0);

    // With DPI awareness off, the menu item opens the dialog and adds no message.
    ScreenInfo.HDPI_Aware = false;
    form->Aanpassenformaatschermen1->trigger();
    EXPECT_EQ(messages->Count(), 1);
    EXPECT_EQ(calls[QStringLiteral("AanpassenFormaatSchermenDialog")], 1);
}
