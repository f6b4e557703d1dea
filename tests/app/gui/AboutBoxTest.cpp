// The About box, its example job and its animation; the file dialog.
#include "FileCommandsSupport.h"

#include "app/gui/CalidrexAbout.h"
#include "app/gui/FileCommands.h"
#include "app/gui/FlameAnimation.h"
#include "app/FormInstances.h"
#include "app/gui/GuiFileChooser.h"
#include "app/JobFile1D.h"
#include "app/JobFileCommon.h"
#include "controls/Label3D.h"
#include "app/Settings.h"

#include "app/gui/ChildWindows.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <utility>
#include <vector>

#include "../JobFileTestSupport.h"

namespace {

// The example folder of this build.
QString BuildExampleFolder()
{
    // cleanPath resolves the "..", so the examples folder sits beside the build's help folder; the
    // trailing slash lets a file name be appended directly.
    return QDir::cleanPath(QStringLiteral(CALIDREX_BUILD_HELP_DIR "/../examples")) + QLatin1Char('/');
}

} // namespace

TEST_F(FileCommandsTest, AboutBoxOpensAtTheFirstActivationWithItsTexts)
{
    Start();
    // Set before the first activation so the check below shows that opening the About box clears
    // it again.
    SuppressAutoSave = true;
    ShowAndActivate();
    ASSERT_NE(AboutBox, nullptr);
    EXPECT_FALSE(SuppressAutoSave);
    EXPECT_EQ(AboutBox->windowTitle(), T(144));
    EXPECT_EQ(AboutBox->Label3D1->Caption(), T(145));
    // The version label is text 146 followed by ProgramVersion, with no separator added.
    EXPECT_EQ(AboutBox->Version->text(), T(146) + ProgramVersion);
    EXPECT_EQ(AboutBox->Label8->text(), QStringLiteral("5.30.0.13"));
    EXPECT_EQ(AboutBox->Label2->text(), QStringLiteral(" (64 bits)"));
    EXPECT_EQ(AboutBox->SpeedButton1->text(), T(147));
    EXPECT_EQ(AboutBox->SpeedButton1->toolTip(), T(148));
    EXPECT_EQ(AboutBox->BitBtn2->text(), T(33));
    EXPECT_EQ(AboutBox->BitBtn1->text(), T(1179));
    EXPECT_EQ(AboutBox->Label1->text(), T(1027));
    // A child of the workspace, without minimize and maximize.
    auto* frame = qobject_cast<QMdiSubWindow*>(AboutBox->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->mdiArea(), form->Workspace);
    // Neither the minimize nor the maximize hint may be set on the workspace frame.
    EXPECT_FALSE(frame->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    // The command again brings the open box forward; there is no second one.
    QPointer<TAboutBox> first = AboutBox;
    form->About1->trigger();
    ProcessEvents();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(AboutBox, first.data());
    EXPECT_EQ(form->Workspace->subWindowList().size(), 1);

    // Help opens the help index; Ok closes the box.
    AboutBox->BitBtn2->click();
    // The fixture records the URLs the program asks to open instead of starting a browser, so
    // exactly one request must have been made.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].toLocalFile().endsWith(QStringLiteral("/en/index.html")));
    AboutBox->BitBtn1->click();
    // The box and its frame are gone, and AboutBox cleared, only once pending events have run.
    ProcessEvents();
    EXPECT_EQ(AboutBox, nullptr);
    EXPECT_TRUE(form->Workspace->subWindowList().isEmpty());
}

TEST_F(FileCommandsTest, ExampleButtonLoadsTheShippedExampleWithoutAutoSave)
{
    const QString example = BuildExampleFolder() + ExampleJobFileName;
    ASSERT_TRUE(QFile::exists(example)) << qPrintable(example);
    // The file's bytes are kept to show that loading the example never writes back to it.
    const QByteArray bytes = FileBytes(example);
    WriteExampleDirectory(example);
    Start();
    // A current job of two layers, so a different layer count afterwards shows the example
    // replaced it.
    MakeCurrentJob(Path(QStringLiteral("mine.Calidrex")), 2);
    // Set to true so the check below proves that loading the example marks the results as out of
    // date.
    ResultsUpToDate = true;
    About1Click();
    ASSERT_NE(AboutBox, nullptr);

    AboutBox->SpeedButton1->click();
    ProcessEvents();
    EXPECT_EQ(AboutBox, nullptr);
    EXPECT_EQ(JobFileName, example);
    // Loading the example turns auto-save off, so a calculation on it does not save into the
    // shipped file; reopening the About box below turns it back on.
    EXPECT_TRUE(SuppressAutoSave);
    EXPECT_FALSE(JobModified);
    EXPECT_FALSE(ResultsUpToDate);
    EXPECT_FALSE(Mode3D);
    // A concrete lining of 400 mm under the RWS curve, up to 120 minutes.
    EXPECT_EQ(BoundaryConditions[0].TEMPVERLOOP, 3);
    // Layers are numbered from 1 to LayerCount; the sum must be the 0.40 m of the example's
    // lining.
    double thickness = 0;
    for (int L = 1; L <= LayerCount; ++L)
        thickness += LayerThickness[L];
    EXPECT_NEAR(thickness, 0.40, 1e-9);
    // OutputTimes is indexed from 1, so OutputTimeCount indexes the last output time, here 120
    // minutes.
    EXPECT_EQ(OutputTimes[OutputTimeCount], 120);
    EXPECT_EQ(form->windowTitle(), T(150));
    EXPECT_EQ(form->Label5->text(), QStringLiteral("1- ") + T(738) + QStringLiteral("  "));
    // The changed job went after the question of Open (answered Yes).
    ASSERT_EQ(messages->Count(), 2);
    EXPECT_EQ(messages->messages[0].text, T(1410));
    EXPECT_EQ(messages->messages[1].text, T(151));
    EXPECT_EQ(messages->messages[1].type, mtInformation);
    EXPECT_EQ(FileBytes(example), bytes);
    // The example is not added to the recent files.
    EXPECT_EQ(form->RecentFiles, QStringList(10));

    // Opening the About box again lets the next calculation save first again.
    About1Click();
    EXPECT_FALSE(SuppressAutoSave);
}

// The example takes the place of a changed job only after the question that
// New and Open ask (default No); No keeps the job, its name and the box. An
// unchanged job goes without a question.
TEST_F(FileCommandsTest, ExampleAsksBeforeItDropsAChangedJob)
{
    const QString example = BuildExampleFolder() + ExampleJobFileName;
    WriteExampleDirectory(example);
    struct Case {
        const char* what;
        bool changed;
        int answer;
        bool loaded;
    };
    // Each case traced: changed and No keeps the job, name, modified flag, caption and box;
    // changed and Yes loads the example; an unchanged job loads it without asking.
    const Case cases[] = {
        {"changed, kept", true, mrNo, false},
        {"changed, given up", true, mrYes, true},
        {"unchanged", false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        MakeCurrentJob(Path(QStringLiteral("mine.Calidrex")), 2);
        JobModified = c.changed;
        form->setWindowTitle(QStringLiteral("caption before"));
        messages->Clear();
        // An answer is queued only where the question is expected, so an unexpected question in
        // the unchanged case cannot be answered by it.
        if (c.changed)
            messages->Answer(c.answer);
        About1Click();
        ASSERT_NE(AboutBox, nullptr);
        AboutBox->SpeedButton1->click();
        ProcessEvents();
        if (c.changed) {
            ASSERT_GE(messages->Count(), 1);
            EXPECT_EQ(messages->messages[0].text, T(1410));
            EXPECT_EQ(messages->messages[0].type, mtWarning);
            // The question defaults to No, so pressing Enter keeps the job.
            EXPECT_EQ(messages->messages[0].defaultButton, unsigned(mbNo));
        } else {
            EXPECT_FALSE(messages->Has(1410));
        }
        EXPECT_EQ(JobFileName, c.loaded ? example : Path(QStringLiteral("mine.Calidrex")));
        // The example has a different number of layers, so LayerCount still being 2 shows the job
        // was kept.
        EXPECT_EQ(LayerCount == 2, !c.loaded);
        EXPECT_EQ(JobModified, !c.loaded);
        EXPECT_EQ(form->windowTitle(), c.loaded ? T(150) : QStringLiteral("caption before"));
        EXPECT_EQ(AboutBox == nullptr, c.loaded) << "No leaves the box open";
        form->close();
        // Resetting the form makes the next Start build a fresh main window.
        form.reset();
    }
}

TEST_F(FileCommandsTest, ExampleThatIsMissingOrUnreadable)
{
    struct Case {
        const char* what;
        bool present; // a file that is not a job
        int answer;
        int opens;    // requests to the file chooser
    };
    // Traced: a missing example asks question 149; No ends there with one message and no chooser,
    // Yes asks 1410 and opens the chooser once; a file that is not a job asks 1410 and then
    // reports the read error, without the chooser.
    const Case cases[] = {
        {"missing, not looked for", false, mrNo, 0},
        {"missing, looked for", false, mrYes, 1},
        {"unreadable", true, mrYes, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder named after its description, so the missing cases never
        // see the file written for the unreadable one.
        const QString folder = Path(QString::fromLatin1(c.what)) + QLatin1Char('/');
        QDir().mkpath(folder);
        if (c.present)
            PutFileBytes(folder + ExampleJobFileName, "not a job\r\n");
        // Points the program at the example path in this case's folder before Start, whether or
        // not a file exists there.
        WriteExampleDirectory(folder + ExampleJobFileName);
        Start();
        MakeCurrentJob(Path(QStringLiteral("mine.Calidrex")), 2);
        form->setWindowTitle(QStringLiteral("caption before"));
        chooser->requests.clear();
        messages->Clear();
        messages->Answer(c.answer);
        About1Click();
        // Set after About1Click, which clears it, so the check further down shows that a missing
        // example clears it again.
        SuppressAutoSave = true;
        AboutBox->SpeedButton1->click();
        ProcessEvents();

        // Looking for the example, or reading it, gives up the changed job first (text 1410).
        ASSERT_EQ(messages->Count(), c.opens || c.present ? 2 : 1);
        if (c.opens) {
            EXPECT_EQ(messages->messages[1].text, T(1410));
        }
        if (c.present) {
            EXPECT_EQ(messages->messages[0].text, T(1410));
            // Text 654, then where and why, the layout it was read in and the file.
            EXPECT_EQ(messages->messages[1].text, T(654) + QStringLiteral("\nLine 2: the file ends here; expected: a line\n") +
                                                      T(JobText::ReadAsCurrent) + QLatin1Char('\n') + folder +
                                                      ExampleJobFileName);
        } else {
            EXPECT_EQ(messages->messages[0].text, T(149));
            EXPECT_EQ(messages->messages[0].type, mtWarning);
            EXPECT_EQ(messages->messages[0].buttons, TMsgDlgButtons(mbYes | mbNo));
            EXPECT_FALSE(messages->messages[0].localized);
            EXPECT_FALSE(SuppressAutoSave);
        }
        // In every case the current job, its name and the caption survive and the About box is
        // closed.
        EXPECT_EQ(int(chooser->requests.size()), c.opens);
        EXPECT_EQ(LayerCount, 2);
        EXPECT_EQ(JobFileName, Path(QStringLiteral("mine.Calidrex")));
        EXPECT_EQ(form->windowTitle(), QStringLiteral("caption before"));
        EXPECT_EQ(AboutBox, nullptr);
        form->close();
        form.reset();
    }
}

TEST_F(FileCommandsTest, ExampleGlyphJumpsAndTheFlamesMove)
{
    Start();
    About1Click();
    ASSERT_NE(AboutBox, nullptr);
    EXPECT_TRUE(AboutBox->Timer1->isActive());
    // The example glyph changes place every 250 ms.
    EXPECT_EQ(AboutBox->Timer1->interval(), 250);
    const Qt::LayoutDirection before = AboutBox->SpeedButton1->layoutDirection();
    // Each tick flips the button's layout direction, which moves the glyph to the other side; two
    // ticks restore the start.
    AboutBox->Timer1Timer();
    EXPECT_NE(AboutBox->SpeedButton1->layoutDirection(), before);
    AboutBox->Timer1Timer();
    EXPECT_EQ(AboutBox->SpeedButton1->layoutDirection(), before);

    TFlameAnimation* flames = AboutBox->Image2;
    EXPECT_TRUE(flames->Animated());
    EXPECT_EQ(flames->AnimationSpeed(), 100);
    const QImage first = flames->grab().toImage();
    const int frame = flames->Frame();
    // Waits up to two seconds for three further frames, processing events in 20 ms slices, so a
    // stopped animation fails rather than hangs.
    QDeadlineTimer deadline(2000);
    while (flames->Frame() < frame + 3 && !deadline.hasExpired())
        ProcessEvents(20);
    ASSERT_GE(flames->Frame(), frame + 3);
    // The grab must differ from the first one, showing that the frames actually paint differently.
    EXPECT_NE(flames->grab().toImage(), first);
}

TEST_F(FileCommandsTest, GalleryOfTheAboutBox)
{
    // Pictures go to an "about" folder beside the gallery folder of this build.
    const QString out = QDir::cleanPath(QStringLiteral(CALIDREX_GALLERY_DIR "/../about"));
    ASSERT_TRUE(QDir().mkpath(out));
    for (const bool dutch : {false, true}) {
        // The About box is opened once per language, Dutch at 10000 and English at 20000.
        LanguageOffset = dutch ? 10000 : 20000;
        About1Click();
        ASSERT_NE(AboutBox, nullptr);
        // Repeated updates and a short spell of event processing let the flames paint before the
        // grab.
        for (int i = 0; i < 5; ++i)
            AboutBox->Image2->update();
        ProcessEvents(30);
        EXPECT_TRUE(AboutBox->grab().save(out + (dutch ? QStringLiteral("/about-nl.png") : QStringLiteral("/about-en.png"))));
        CloseWindow(AboutBox);
        ProcessEvents();
    }
    // In the main window, with the recent files in the file menu.
    LanguageOffset = 20000;
    const QString present = Path(QStringLiteral("Tunnel lining.Calidrex"));
    WriteJob(present, 2);
    // The recent files: a job that exists, one in a missing folder and a name that does not exist,
    // padded with seven blanks to ten entries.
    WriteRecentFiles(
                     QStringList{present, Path(QStringLiteral("gone/Old slab.Calidrex")), present + QStringLiteral("x")} +
                         QStringList(7));
    Start();
    ShowAndActivate();
    ProcessEvents(50);
    EXPECT_TRUE(form->grab().save(out + QStringLiteral("/main-with-about.png")));
    form->FileMenu->popup(form->mapToGlobal(QPoint(10, 25)));
    // The first recent-file action is highlighted so the picture shows the hovered entry.
    form->FileMenu->setActiveAction(form->MRUG[0]);
    ProcessEvents(30);
    EXPECT_TRUE(form->FileMenu->grab().save(out + QStringLiteral("/file-menu.png")));
    form->FileMenu->hide();
}

// ---------------------------------------------------------------------------
// The file dialog

TEST(FileDialog, IsSetUpFromTheRequestAndReportsTheChoice)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("wall.Calidrex"));
    PutFileBytes(existing, "x");

    TFileChooserRequest open;
    open.Mode = TFileChooserRequest::OpenExisting;
    open.Title = QStringLiteral("Open a data file");
    open.Folder = dir.path();
    open.NameFilters = {QStringLiteral("Calidrex (*.Calidrex)"), QStringLiteral("Calidrex3D(*.Calidrex3D) (*.Calidrex3D)")};
    // FilterIndex counts from 1, so 2 selects the second name filter, as the check below shows.
    open.FilterIndex = 2;
    open.DefaultSuffix = QStringLiteral("Calidrex");
    auto dialog = CreateFileDialog(open);
    EXPECT_EQ(dialog->windowTitle(), open.Title);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(QDir(dialog->directory()), QDir(dir.path()));
    EXPECT_EQ(dialog->selectedNameFilter(), open.NameFilters[1]);
    // With false as the second argument, the choice is reported as not accepted.
    EXPECT_FALSE(FileDialogChoice(*dialog, false).Accepted);

    dialog->selectNameFilter(open.NameFilters[0]);
    dialog->selectFile(existing);
    const TFileChoice choice = FileDialogChoice(*dialog, true);
    EXPECT_TRUE(choice.Accepted);
    EXPECT_EQ(choice.FileName, existing);
    // After selecting the first filter, the reported index is 1, again counting from 1.
    EXPECT_EQ(choice.FilterIndex, 1);

    TFileChooserRequest save = open;
    save.Mode = TFileChooserRequest::Save;
    save.FileName = QStringLiteral("new job.Calidrex");
    save.FilterIndex = 1;
    dialog = CreateFileDialog(save);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("Calidrex"));
    // In a save, FileName is taken relative to Folder, so the preselected file is the full path
    // inside it.
    EXPECT_EQ(dialog->selectedFiles().value(0), dir.filePath(QStringLiteral("new job.Calidrex")));
}

// A save whose name must end in the job extension: a name typed with a dot in
// it ("slab 0.3") gets the extension before the dialog asks about replacing the
// file of that name; No keeps the dialog open, Yes takes the name. A name that
// ends in the extension in another letter case stays as typed.
TEST(FileDialog, RequiredSuffixIsAppendedBeforeTheReplaceQuestion)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("slab 0.3.Calidrex"));
    PutFileBytes(existing, "x");
    TFileChooserRequest save;
    save.Mode = TFileChooserRequest::Save;
    save.Folder = dir.path();
    save.NameFilters = {QStringLiteral("Calidrex Files (*.Calidrex)")};
    save.DefaultSuffix = QStringLiteral("Calidrex");
    // With SuffixRequired, a typed name that does not end in the extension gets it appended, even
    // when it already has a dot.
    save.SuffixRequired = true;

    struct Case {
        const char* typed;
        std::vector<QMessageBox::StandardButton> answers; // to the replace question, in turn
        const char* chosen;                               // "": the dialog stays open
    };
    // Traced: "slab 0.3" becomes "slab 0.3.Calidrex", which exists, so the replace question comes;
    // No keeps the dialog, No then Yes takes the name; "slab." gains only the extension, and
    // ".CALIDREX" is kept as typed.
    const Case cases[] = {
        {"slab 0.3", {QMessageBox::No}, ""},
        {"slab 0.3", {QMessageBox::No, QMessageBox::Yes}, "slab 0.3.Calidrex"},
        {"slab 0.4", {}, "slab 0.4.Calidrex"},
        {"slab 0.4.CALIDREX", {}, "slab 0.4.CALIDREX"},
        {"slab", {}, "slab.Calidrex"},
        {"slab.", {}, "slab.Calidrex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto dialog = CreateFileDialog(save);
        dialog->setModal(true);
        dialog->show();
        // Typed into the name field, which keeps the keyboard.
        dialog->activateWindow();
        QDeadlineTimer active(3000);
        while (!dialog->isActiveWindow() && !active.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(edit);
        edit->setFocus();
        edit->setText(QString::fromLatin1(c.typed));
        ASSERT_TRUE(edit->hasFocus());
        std::vector<QString> asked;
        for (const QMessageBox::StandardButton answer : c.answers) {
            // Scheduled before accept() so that it runs while the replace question waits for an
            // answer; it polls for the modal message box, records its text and clicks the answer.
            QTimer::singleShot(50, [&asked, answer] {
                QDeadlineTimer deadline(5000);
                QMessageBox* box = nullptr;
                while (!(box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) && !deadline.hasExpired())
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                ASSERT_TRUE(box);
                asked.push_back(box->text());
                box->button(answer)->click();
            });
            // One accept per queued answer; after a No the dialog stays open, so the next accept
            // asks again.
            static_cast<QDialog*>(dialog.get())->accept();
        }
        if (c.answers.empty())
            static_cast<QDialog*>(dialog.get())->accept();
        EXPECT_EQ(asked.size(), c.answers.size());
        for (const QString& text : asked)
            EXPECT_TRUE(text.contains(QStringLiteral("slab 0.3.Calidrex"))) << text.toStdString();
        const bool accepted = dialog->result() == QDialog::Accepted;
        // An empty chosen means the dialog must still be open, not accepted.
        EXPECT_EQ(accepted, QByteArray(c.chosen) != "");
        if (accepted) {
            EXPECT_EQ(FileDialogChoice(*dialog, true).FileName, dir.filePath(QString::fromLatin1(c.chosen)));
        }
        // The existing file is never removed or overwritten by the dialog itself.
        EXPECT_TRUE(QFile::exists(existing));
    }

    // A material file: ".txt" is replaced, other endings kept.
    TFileChooserRequest material = save;
    material.DefaultSuffix = QStringLiteral("TempData");
    material.ReplacedSuffixes = {QStringLiteral("txt")};
    // ReplacedSuffixes swaps a listed ending in any letter case, so "brick.TXT" becomes
    // "brick.TempData", while "concrete 0.3" gets the extension appended.
    for (const auto& [typed, chosen] : {std::pair{"brick.TXT", "brick.TempData"},
                                        std::pair{"concrete 0.3", "concrete 0.3.TempData"}}) {
        SCOPED_TRACE(typed);
        const auto dialog = CreateFileDialog(material);
        dialog->show();
        dialog->selectFile(QString::fromLatin1(typed));
        static_cast<QDialog*>(dialog.get())->accept();
        ASSERT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(FileDialogChoice(*dialog, true).FileName, dir.filePath(QString::fromLatin1(chosen)));
    }
}

TEST(FileDialog, WithoutAChooserEveryRequestIsCancelled)
{
    // SetFileChooser returns the chooser it replaces, which is put back afterwards so later tests
    // keep the fixture's chooser.
    IFileChooser* previous = SetFileChooser(nullptr);
    EXPECT_FALSE(ChooseFile(TFileChooserRequest{}).Accepted);
    SetFileChooser(previous);
}
