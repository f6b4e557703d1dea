// The dimension choice and the method choice, in builds with the switches on
// and off.
#include "DialogTestSupport.h"

#include "app/gui/CalidrexRekenDimensie.h"
#include "app/gui/CalidrexSchattingTijdstappen.h"
#include "app/gui/CalidrexStuurgrootheden.h"
#include "app/JobFile1D.h"
#include "app/JobFile3D.h"
#include "app/gui/FileCommands.h"
#include "TestEnvironment.h"
#include "app/Settings.h"
#include "app/gui/SpinEdit.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

// Returns the first record that SetDefaultBoundaryConditions(false) would make, leaving the global
// BoundaryConditions as the caller had it.
TTempRandvoorwaarden DefaultRecord()
{
    // SetDefaultBoundaryConditions rewrites the global list, so a copy is kept to put back.
    const std::vector<TTempRandvoorwaarden> saved = BoundaryConditions;
    SetDefaultBoundaryConditions(false);
    // Copied out before the restore, because afterwards BoundaryConditions[0] is the caller's
    // record again.
    TTempRandvoorwaarden r = BoundaryConditions[0];
    BoundaryConditions = saved;
    return r;
}

} // namespace

TEST_F(DialogTest, DimensionChoiceExistsOnlyWithTheThreeDimensionalSide)
{
    // From the start, not only once the main window has been active.
    Start();
    EXPECT_EQ(form->EenofDriedimensionaal1->isVisible(), Features3DEnabled);
    ShowAndActivate();
    // The command is registered under its name only in a build with the three-dimensional side,
    // matching the menu item.
    EXPECT_EQ(HasMainCommand(QStringLiteral("EenofDriedimensionaal1Click")), Features3DEnabled);
    EXPECT_EQ(form->EenofDriedimensionaal1->isVisible(), Features3DEnabled);
    // Triggering the item opens the dimension window, and its global is set, only in builds with
    // the three-dimensional side.
    form->EenofDriedimensionaal1->trigger();
    ProcessEvents();
    EXPECT_EQ(CalidrexRekenDimensie != nullptr, Features3DEnabled);
}

TEST_F(DialogTest, DimensionChoiceSwitchesBetweenTwoAndSixBoundaryRecords)
{
    if (!Features3DEnabled)
        GTEST_SKIP() << "a build without the three-dimensional side";
    StartShown();
    // StartShown leaves a one-dimensional job that still holds six boundary records; cancelling
    // the dimension window later expects those six to remain.
    ASSERT_FALSE(Mode3D);
    ASSERT_EQ(BoundaryConditions.size(), 6u);
    // 777 marks the first record, so a reset to default values shows up and an untouched record
    // can be told apart.
    BoundaryConditions[0].LUCHTTEMP = 777;
    const TTempRandvoorwaarden edited = BoundaryConditions[0];

    // OK without a change keeps the boundary conditions.
    form->EenofDriedimensionaal1->trigger();
    ProcessEvents();
    ASSERT_NE(CalidrexRekenDimensie, nullptr);
    EXPECT_EQ(CalidrexRekenDimensie->windowTitle(), T(739));
    // The radio group opens on the job's present dimension: index 0 while the job is
    // one-dimensional.
    EXPECT_EQ(CalidrexRekenDimensie->RadioGroup1->ItemIndex(), 0);
    EXPECT_EQ(CalidrexRekenDimensie->RadioGroup1->Item(1)->text(), QStringLiteral("3- ") + T(738));
    CalidrexRekenDimensie->BitBtn1->click();
    ProcessEvents();
    EXPECT_EQ(CalidrexRekenDimensie, nullptr);
    EXPECT_FALSE(Mode3D);
    EXPECT_EQ(BoundaryConditions[0], edited);
    EXPECT_FALSE(JobModified);

    // item is the radio button clicked, records the number of boundary records expected after OK,
    // and layersText the text id the layer item must then show.
    struct Case {
        int item;
        bool threeDimensional;
        size_t records;
        int layersText;
    };
    // The cases run in order, each starting where the last left off: first from 1D to 3D (item 1,
    // six records, text 740), then back to 1D (item 0, two records, text 19).
    for (const Case& c : {Case{1, true, 6, 740}, Case{0, false, 2, 19}}) {
        // Both flags are reset per case, so the switch itself must mark the job changed and the
        // results stale.
        ResultsUpToDate = true;
        JobModified = false;
        // The marker is set again each time; after a real switch every record must carry the
        // default LUCHTTEMP, so records are rebuilt rather than kept.
        BoundaryConditions[0].LUCHTTEMP = 777;
        // Run calls the registered command by name, the same handler the menu item reaches.
        Run("EenofDriedimensionaal1Click");
        ASSERT_NE(CalidrexRekenDimensie, nullptr);
        // The window shows the dimension about to be left: index 0 before the switch to 3D, index
        // 1 before the switch back.
        EXPECT_EQ(CalidrexRekenDimensie->RadioGroup1->ItemIndex(), c.threeDimensional ? 0 : 1);
        CalidrexRekenDimensie->RadioGroup1->Item(c.item)->click();
        CalidrexRekenDimensie->BitBtn1->click();
        ProcessEvents();
        EXPECT_EQ(Mode3D, c.threeDimensional);
        ASSERT_EQ(BoundaryConditions.size(), c.records);
        for (const TTempRandvoorwaarden& r : BoundaryConditions)
            EXPECT_EQ(r.LUCHTTEMP, DefaultRecord().LUCHTTEMP);
        // The title is T(59) directly followed by "3- " or "1- " and T(738), with no separator in
        // between.
        const QString dimension = (c.threeDimensional ? QStringLiteral("3- ") : QStringLiteral("1- ")) + T(738);
        EXPECT_EQ(form->windowTitle(), T(59) + dimension);
        EXPECT_EQ(form->Label5->text(), dimension);
        EXPECT_EQ(form->GroothedenLagen->text(), T(c.layersText));
        // The button and the grid display item are usable only in a three-dimensional job.
        EXPECT_EQ(form->SpeedButton10->isEnabled(), c.threeDimensional);
        EXPECT_EQ(form->Grafischeweergaverooster1->isEnabled(), c.threeDimensional);
        EXPECT_TRUE(JobModified);
        EXPECT_FALSE(ResultsUpToDate);
    }
    // Description|pattern pairs for both job kinds, the same filter the main-window tests expect
    // in 3D builds.
    EXPECT_EQ(OpenDialogSetup.Filter,
              QStringLiteral("Calidrex (*.Calidrex)|*.Calidrex|Calidrex3D(*.Calidrex3D)|*.Calidrex3D"));
    // None of the switches raised a message box.
    EXPECT_EQ(messages->Count(), 0);
}

// The choice is the job's dimension when the window opens; activating the
// window again (by a click on its OK, say) keeps what the user chose and saw.
TEST_F(DialogTest, DimensionChoiceSurvivesAnotherWindowInFront)
{
    if (!Features3DEnabled)
        GTEST_SKIP() << "a build without the three-dimensional side";
    StartShown();
    ASSERT_FALSE(Mode3D);
    Run("EenofDriedimensionaal1Click");
    ASSERT_NE(CalidrexRekenDimensie, nullptr);
    // The dialog sits in a QMdiSubWindow of the main window's workspace; the frame is kept to
    // bring it forward again.
    auto* frame = qobject_cast<QMdiSubWindow*>(CalidrexRekenDimensie->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(CalidrexRekenDimensie->RadioGroup1->ItemIndex(), 0);
    // The 3D choice is made but not confirmed.
    CalidrexRekenDimensie->RadioGroup1->Item(1)->click();

    // Opening another window puts it in front, which takes the activation from the dimension
    // window.
    Run("Begrenzingen1Click");
    ASSERT_NE(form->Workspace->activeSubWindow(), frame);
    // Reactivating the frame must not reload the job's dimension into the radio group; index 1 has
    // to survive.
    form->Workspace->setActiveSubWindow(frame);
    ProcessEvents();
    ASSERT_EQ(form->Workspace->activeSubWindow(), frame);
    EXPECT_EQ(CalidrexRekenDimensie->RadioGroup1->ItemIndex(), 1);
    CalidrexRekenDimensie->BitBtn1->click();
    ProcessEvents();
    EXPECT_EQ(CalidrexRekenDimensie, nullptr);
    // OK then applies the choice made before the other window came in front.
    EXPECT_TRUE(Mode3D);
}

TEST_F(DialogTest, DimensionChoiceCancelAndCloseBox)
{
    if (!Features3DEnabled)
        GTEST_SKIP() << "a build without the three-dimensional side";
    StartShown();
    Run("EenofDriedimensionaal1Click");
    ASSERT_NE(CalidrexRekenDimensie, nullptr);
    CalidrexRekenDimensie->RadioGroup1->Item(1)->click();
    // BitBtn2 closes the window without applying: the 3D choice is dropped, the six records stay
    // and no question is asked.
    CalidrexRekenDimensie->BitBtn2->click();
    ProcessEvents();
    EXPECT_EQ(CalidrexRekenDimensie, nullptr);
    EXPECT_FALSE(Mode3D);
    EXPECT_EQ(BoundaryConditions.size(), 6u);
    EXPECT_EQ(messages->Count(), 0);

    Run("EenofDriedimensionaal1Click");
    ASSERT_NE(CalidrexRekenDimensie, nullptr);
    // Queues the answer for the next message box.
    messages->Answer(mrNo);
    // Closing through the frame's close box does ask a question, text 689; answering No keeps the
    // window, so its global stays set.
    CloseByFrame(CalidrexRekenDimensie);
    ProcessEvents();
    ASSERT_NE(CalidrexRekenDimensie, nullptr);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(689));
}

TEST_F(DialogTest, MethodChoiceFollowsTheBuild)
{
    StartShown();
    // Set before the window opens, so with the method choice the explicit item must come up
    // selected; in a build without it the flag is found cleared afterwards.
    Explicit1D = true;
    Run("Stuurgrootheden1Click");
    ASSERT_NE(Stuurgrootheden, nullptr);
    TStuurgrootheden& d = *Stuurgrootheden;
    // The window's own showing of the method is no change of the user's.
    EXPECT_FALSE(d.HasUnconfirmedChanges());
    // full: MaskEdit1 and Button1 shown and Panel2 97 px high; compact: both hidden, Panel2 38 px
    // and SpinEdit2 at y 8. isVisibleTo checks against the dialog, so hidden parents outside it
    // don't matter.
    const auto full = [&] {
        return d.MaskEdit1->isVisibleTo(&d) && d.Button1->isVisibleTo(&d) && d.Panel2->height() == 97;
    };
    const auto compact = [&] {
        return !d.MaskEdit1->isVisibleTo(&d) && !d.Button1->isVisibleTo(&d) && d.Panel2->height() == 38
               && d.SpinEdit2->y() == 8;
    };
    // In a build without the choice, opening the window clears both one-dimensional flags despite
    // Explicit1D being set, and shows a fixed text in place of the radio group.
    if (!MethodChoiceEnabled) {
        EXPECT_FALSE(d.RadioGroup1->isVisibleTo(&d));
        EXPECT_TRUE(d.Label10->isVisibleTo(&d));
        EXPECT_EQ(d.Label10->text(), T(1048));
        EXPECT_FALSE(Explicit1D);
        EXPECT_FALSE(CrankNicolson1D);
        EXPECT_TRUE(compact());
        return;
    }
    EXPECT_TRUE(d.RadioGroup1->isVisibleTo(&d));
    EXPECT_FALSE(d.Label10->isVisibleTo(&d));
    EXPECT_EQ(d.RadioGroup1->Item(2)->text(), T(736));
    // Item 0 follows from Explicit1D; it is the only item with the full layout.
    EXPECT_EQ(d.RadioGroup1->ItemIndex(), 0);
    EXPECT_TRUE(full());
    struct Case {
        int item;
        bool explicit1D, crankNicolson;
    };
    // The flags change on the click itself, before any OK: item 2 sets only CrankNicolson1D, item
    // 1 clears both, item 0 sets only Explicit1D.
    for (const Case& c : {Case{2, false, true}, Case{1, false, false}, Case{0, true, false}}) {
        d.RadioGroup1->Item(c.item)->click();
        EXPECT_EQ(Explicit1D, c.explicit1D) << c.item;
        EXPECT_EQ(CrankNicolson1D, c.crankNicolson) << c.item;
        // The ternary picks which layout must hold; the item number is printed on failure.
        EXPECT_EQ(c.item == 0 ? full() : compact(), true) << c.item;
    }
    // The explicit advice asks for the stable step.
    d.Button1->click();
    // Events are processed so the estimate window opened by the click exists; the explicit item
    // was chosen last, so its texts 407 and 408 are expected.
    ProcessEvents();
    ASSERT_NE(SchattingTijdstappen, nullptr);
    EXPECT_EQ(SchattingTijdstappen->Label1->text(), T(407));
    EXPECT_EQ(SchattingTijdstappen->Label3->text(), T(408));
}

TEST_F(DialogTest, MethodOfAThreeDimensionalJob)
{
    if (!Features3DEnabled)
        GTEST_SKIP() << "a build without the three-dimensional side";
    StartShown();
    // A 3D job with method 2 is put in place before the window opens.
    Mode3D = true;
    Method3D = 2;
    Run("Stuurgrootheden1Click");
    ASSERT_NE(Stuurgrootheden, nullptr);
    TStuurgrootheden& d = *Stuurgrootheden;
    EXPECT_FALSE(d.HasUnconfirmedChanges());
    // Any three-dimensional job gets the compact panel, whichever method is set.
    EXPECT_EQ(d.Panel2->height(), 38);
    if (!MethodChoiceEnabled) {
        // Without the method choice, opening the window replaces the 2 with 5.
        EXPECT_EQ(Method3D, 5);
        EXPECT_EQ(d.Label10->text(), T(1197));
    } else {
        EXPECT_EQ(d.RadioGroup1->Item(2)->text(), T(1194));
        // Method 2 shows as item 1.
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), 1);
        // Items map to methods 2→1, 0→5 and 1→2; the last click restores the starting method.
        for (const auto& [item, method] : {std::pair{2, 1}, {0, 5}, {1, 2}}) {
            d.RadioGroup1->Item(item)->click();
            EXPECT_EQ(Method3D, method) << item;
            EXPECT_EQ(d.Panel2->height(), 38) << item;
        }
    }
    // The advice of a three-dimensional job: two steps a second.
    d.Button1->click();
    ProcessEvents();
    ASSERT_NE(SchattingTijdstappen, nullptr);
    // The existing comment's two steps a second give 7200 = 2 × 3600.
    EXPECT_EQ(SchattingTijdstappen->Edit1->text(), QStringLiteral("7200"));
}

TEST_F(DialogTest, GalleryOfTheDialogsOfTheSwitches)
{
    if (!Features3DEnabled || !MethodChoiceEnabled)
        GTEST_SKIP() << "pictures of the build with both switches on";
    // The gallery folder is a build-time macro; mkpath creates it with any missing parents.
    const QString dir = QStringLiteral(CALIDREX_GALLERY_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const bool dutch : {false, true}) {
        const QString lang = dutch ? QStringLiteral("nl") : QStringLiteral("en");
        // The language is stored before StartShown, so the new main window starts in it.
        WriteLanguageSetting(dutch);
        StartShown();
        Run("EenofDriedimensionaal1Click");
        ASSERT_NE(CalidrexRekenDimensie, nullptr);
        // Grabbing the parent, the MDI frame, takes the title bar into the picture.
        EXPECT_TRUE(CalidrexRekenDimensie->parentWidget()->grab().save(dir + QStringLiteral("/dimension-%1.png").arg(lang)));
        // Closed with BitBtn2 so nothing is applied before the next window opens.
        CalidrexRekenDimensie->BitBtn2->click();
        ProcessEvents();
        Explicit1D = true;
        Run("Stuurgrootheden1Click");
        ASSERT_NE(Stuurgrootheden, nullptr);
        // The frame is sized to the dialog's size hint plus 20 by 40 pixels, so the picture
        // doesn't depend on the frame's default size.
        Stuurgrootheden->parentWidget()->resize(Stuurgrootheden->sizeHint() + QSize(20, 40));
        ProcessEvents();
        EXPECT_TRUE(Stuurgrootheden->parentWidget()->grab().save(dir + QStringLiteral("/control-explicit-%1.png").arg(lang)));
        // Queued in case destroying the main window asks a question; form.reset() then gives the
        // next language a new window.
        messages->Answer(mrYes);
        form.reset();
        ProcessEvents();
    }
}

// Files → Open reads a job with the reader of its kind, whatever filter the
// dialog showed; a build without the three-dimensional side says why it
// refuses a three-dimensional job and keeps the current one.
TEST_F(DialogTest, OpenChoosesTheReaderByTheFileNotByTheFilter)
{
    // Registers the real file commands so OpenItem runs the open command; they are unregistered at
    // the end.
    RegisterFileCommands();
    SetFileChooser(nullptr); // no real file dialog after this test
    // chooser.names holds the file name the next Open receives, in place of a file dialog.
    QueuedChooser chooser;
    const QString folder = TestUserFolder() + QStringLiteral("/kinds");
    QDir().mkpath(folder);
    const QString job3d = folder + QStringLiteral("/column.Calidrex3D");
    const QString job1d = folder + QStringLiteral("/wall.Calidrex");
    Mode3D = true;
    InitializeJobData();
    // The three-dimensional job is written from freshly initialized data while Mode3D is set.
    ASSERT_TRUE(Write3DJobFile(job3d));
    Mode3D = false;
    InitializeJobData();
    // Two layers mark the one-dimensional job, so reading it back is visible in LayerCount.
    LayerCount = 2;
    ASSERT_TRUE(Write1DJobFile(job1d));
    const QString misnamed = folder + QStringLiteral("/wall.Calidrex3D");
    // One-dimensional content under the three-dimensional extension.
    ASSERT_TRUE(QFile::copy(job1d, misnamed));

    StartShown();
    InitializeJobData();
    // Four layers mark the job in memory, so a refused open can be seen to keep it.
    LayerCount = 4;
    JobModified = false;
    // The dialog's first filter stays chosen ("Calidrex (*.Calidrex)").
    chooser.names = {job3d};
    form->OpenItem->trigger();
    ProcessEvents();
    EXPECT_FALSE(messages->Has(654));
    if (Features3DEnabled) {
        EXPECT_TRUE(Mode3D);
        EXPECT_EQ(JobFileName, job3d);
    } else {
        // Without the three-dimensional side, message 1411 ends with the refused path; the job in
        // memory keeps its four layers and has no name or an untitled one.
        ASSERT_TRUE(messages->Has(1411));
        EXPECT_TRUE(messages->messages.back().text.endsWith(job3d));
        EXPECT_FALSE(Mode3D);
        EXPECT_EQ(LayerCount, 4);
        EXPECT_TRUE(JobFileName.isEmpty() || IsUntitledJobName(JobFileName));
    }

    // A one-dimensional job under the other extension is read by its content.
    messages->Clear();
    // JobModified is cleared again so the second open isn't held up by the first one's changes.
    JobModified = false;
    chooser.names = {misnamed};
    form->OpenItem->trigger();
    ProcessEvents();
    EXPECT_EQ(messages->Count(), 0);
    EXPECT_FALSE(Mode3D);
    // Two layers show the content was read by the one-dimensional reader despite the name; this
    // holds in both builds.
    EXPECT_EQ(LayerCount, 2);
    EXPECT_EQ(JobFileName, misnamed);
    // Setting each command to nullptr unregisters it, so later tests don't reach the real file
    // commands.
    for (const char* name : {CommandId::NewJob, CommandId::Open, CommandId::Save, CommandId::SaveAs,
                             CommandId::OpenRecent, CommandId::About})
        RegisterMainCommand(QString::fromLatin1(name), nullptr);
}
