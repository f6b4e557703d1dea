// The preference dialogs: window size, recent-files clean-up, number format and
// workspace background.
#include "DialogTestSupport.h"

#include "app/FormInstances.h"

#include "app/gui/CalidrexAanpassenFormaatSchermen.h"
#include "app/gui/CalidrexAbout.h"
#include "app/gui/CalidrexNumeriekScheidingsteken.h"
#include "app/gui/CalidrexVerwijderenBestandenVanLijst.h"
#include "app/NumberFormat.h"
#include "app/gui/ScreenScaling.h"
#include "app/Settings.h"
#include "TestEnvironment.h"
#include "app/gui/Wallpaper.h"
#include "app/gui/WerkbladInstellingen.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <string>

namespace {

// Writes a solid-colour picture under the test user folder, creating the folder first;
// QImage::save picks the format from the file extension. A failed save is recorded as a non-fatal
// failure and the path is still returned.
QString SavePicture(const QString& name, QSize size, QColor colour)
{
    const QString path = TestUserFolder() + QStringLiteral("/pictures/") + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    EXPECT_TRUE(picture.save(path));
    return path;
}

// Reads the stored screen height, using the same string for section and key; it gives -1 when
// nothing is stored.
int StoredHeight()
{
    const QString n = QStringLiteral("SchermHoogteVerhouding");
    return ReadSettingInteger(n, n, -1, -1);
}

// Makes a folder the current one while it lives.
class TInFolder {
public:
    // Records the current folder before changing it; fEntered tells whether the change succeeded.
    // The destructor restores fBefore in either case.
    explicit TInFolder(const QString& folder) : fBefore(QDir::currentPath()) { fEntered = QDir::setCurrent(folder); }
    ~TInFolder() { QDir::setCurrent(fBefore); }
    // Copying is forbidden so that only one object restores the folder.
    TInFolder(const TInFolder&) = delete;
    TInFolder& operator=(const TInFolder&) = delete;
    bool Entered() const { return fEntered; }

private:
    QString fBefore;
    bool fEntered = false;
};

} // namespace

// ---------------------------------------------------------------------------
// Window size

TEST_F(DialogTest, WindowPercentageFromEightyToHundredFifty)
{
    // One typed percentage, with the screen choice in force when the dialog opens and the outcome
    // OK must give.
    struct Case {
        const char* typed;
        bool automatic;
        int message; // 0: accepted
        // What the edit shows after a refused value.
        const char* field;
        int height;  // stored when accepted
    };
    // Accepted heights are 1080 times the percentage over 100: 80 gives 864 and 150 gives 1620.
    // With automatic scaling ticked, an accepted 120 stores 1080.
    const Case cases[] = {
        {"79", false, 995, "80", 0},
        {"80", false, 0, "80", 864},
        {"150", false, 0, "150", 1620},
        {"151", false, 997, "150", 0},
        {"abc", false, 995, "80", 0},
        {"120", true, 0, "120", 1080},
        {"70", true, 995, "80", 0},
    };
    // A 1920 by 1080 screen, so the percentages are taken of 1080.
    SetScreenSizeOverride(QSize(1920, 1080));
    StartShown();
    // HDPI off, so the screen scale factor does not change fonts during these checks.
    ScreenInfo.HDPI_Aware = false;
    for (const Case& c : cases) {
        // Each case starts from the same stored settings: a height of 1080, with or without
        // automatic scaling.
        UseActualScreenHeight = c.automatic;
        ChosenScreenHeight = 1080;
        WriteScreenRatioSettings();
        Run("AanpassenFormaatSchermenDialog");
        ASSERT_NE(AanpassenFormaatSchermen, nullptr);
        TAanpassenFormaatSchermen& d = *AanpassenFormaatSchermen;
        EXPECT_EQ(d.CheckBox1->isChecked(), c.automatic);
        EXPECT_EQ(d.Panel2->isVisibleTo(&d), !c.automatic);
        // The 100 % box is ticked on opening and keeps the edit disabled until it is unticked.
        EXPECT_TRUE(d.CheckBox2->isChecked()); // 100 % now
        EXPECT_FALSE(d.Edit1->isEnabled());

        d.CheckBox2->click();
        EXPECT_TRUE(d.Edit1->isEnabled());
        d.Edit1->setText(QString::fromLatin1(c.typed));
        // Cleared just before OK, so only the messages this OK raises are counted.
        messages->Clear();
        d.OKButton->click();
        ProcessEvents();
        if (c.message == 0) {
            EXPECT_EQ(messages->Count(), 0) << c.typed;
            EXPECT_EQ(AanpassenFormaatSchermen, nullptr) << c.typed;
            EXPECT_EQ(ChosenScreenHeight, c.height) << c.typed;
            EXPECT_EQ(StoredHeight(), c.height) << c.typed;
        } else {
            ASSERT_EQ(messages->Count(), 1) << c.typed;
            // A 995 message carries the lower limit and any other the upper. The full text is
            // T(message), then the limit, then T(996).
            const QString limit = c.message == 995 ? QStringLiteral(" 80 % ") : QStringLiteral(" 150 % ");
            EXPECT_EQ(messages->messages[0].text, T(c.message) + limit + T(996)) << c.typed;
            EXPECT_EQ(messages->messages[0].type, mtWarning);
            EXPECT_FALSE(messages->messages[0].localized);
            ASSERT_EQ(AanpassenFormaatSchermen, &d) << c.typed;
            // A refused value is replaced by the nearest limit: 79 and abc become 80, and 151
            // becomes 150.
            EXPECT_EQ(d.Edit1->text(), QString::fromLatin1(c.field)) << c.typed;
            EXPECT_EQ(StoredHeight(), 1080) << c.typed;
            // The refused dialog stays open, so it is closed here to let the next case open a
            // fresh one.
            d.close();
            ProcessEvents();
        }
    }
    // Clears the screen override so later tests see the real screen.
    SetScreenSizeOverride(QSize());
}

// The main window shown on a screen of that size, its windows scaled to the
// design size stored (no automatic scaling).
class ScalingDialogTest : public DialogTest {
protected:
    void StartAtDesignSize(QSize screen)
    {
        SetScreenSizeOverride(screen);
        UseActualScreenHeight = false;
        ChosenScreenHeight = 1080;
        WriteScreenRatioSettings();
        StartShown();
        ScreenInfo.HDPI_Aware = false;
        // Font size at the design scale, the reference that Scale divides by.
        design_ = form->Label4->font().pointSizeF();
    }
    // The main window's scale: a font the window sets itself follows it.
    double Scale() const { return form->Label4->font().pointSizeF() / design_; }

private:
    // 1 until StartAtDesignSize runs, so Scale never divides by zero.
    double design_ = 1;
};

TEST_F(ScalingDialogTest, WindowSizeIsTakenFromTheDesignSizeAtEveryOk)
{
    StartAtDesignSize(QSize(1920, 1080));
    const auto scale = [this] { return Scale(); };

    // Unticks 100 % and presses OK with the typed percentage on the open dialog.
    const auto ok = [&](const char* typed) {
        ASSERT_NE(AanpassenFormaatSchermen, nullptr);
        AanpassenFormaatSchermen->CheckBox2->setChecked(false);
        AanpassenFormaatSchermen->Edit1->setText(QString::fromLatin1(typed));
        AanpassenFormaatSchermen->OKButton->click();
        ProcessEvents();
    };
    // The menu command opens the size dialog.
    form->Aanpassenformaatschermen1->trigger();
    ProcessEvents();
    ok("120");
    // 120 % gives a scale of 1.2 against the design font size.
    EXPECT_NEAR(scale(), 1.2, 0.01);

    // The menu command returns the window to its design size first.
    form->Aanpassenformaatschermen1->trigger();
    ProcessEvents();
    EXPECT_NEAR(scale(), 1.0, 0.01);
    // Refused values keep the stored 120 %, however often OK is pressed.
    ok("79");
    ok("79");
    EXPECT_NEAR(scale(), 1.2, 0.01);
    ok("150");
    EXPECT_NEAR(scale(), 1.5, 0.01);
    // Only the two refused 79s raised messages; the accepted 150 raised none.
    EXPECT_EQ(messages->Count(), 2);
    SetScreenSizeOverride(QSize());
}

// Automatic scaling ticked, then Cancel or the close box: the choice stored
// is in force again (for the windows scaled from then on), as the dialog
// shows it when opened again. A refused OK in between scaled the main window
// by the ticked choice; it is scaled back.
TEST_F(ScalingDialogTest, CancelledScalingChoiceIsNotInForce)
{
    // A 1200-pixel-high screen, so automatic scaling gives 1200 / 1080, about 1.11, which is
    // distinguishable from the stored 1.0.
    StartAtDesignSize(QSize(1920, 1200));
    const auto scale = [this] { return Scale(); };
    // Covers all four combinations of a refused OK and of Cancel versus the close box.
    for (const bool refusedOk : {false, true}) {
        for (const bool closeBox : {false, true}) {
            SCOPED_TRACE(std::string(refusedOk ? "refused OK, " : "") + (closeBox ? "close box" : "Cancel"));
            form->Aanpassenformaatschermen1->trigger();
            ProcessEvents();
            ASSERT_NE(AanpassenFormaatSchermen, nullptr);
            TAanpassenFormaatSchermen& d = *AanpassenFormaatSchermen;
            // Ticking automatic scaling puts it in force at once, before OK.
            d.CheckBox1->click();
            EXPECT_TRUE(UseActualScreenHeight);
            if (refusedOk) {
                d.Edit1->setText(QStringLiteral("79"));
                d.OKButton->click();
                ProcessEvents();
                EXPECT_NEAR(scale(), 1200.0 / 1080, 0.01);
            }
            if (closeBox)
                CloseByFrame(&d);
            else
                d.CancelButton->click();
            ProcessEvents();
            EXPECT_EQ(AanpassenFormaatSchermen, nullptr);
            // After Cancel or the close box, the stored non-automatic choice is in force again and
            // the window is back at scale 1.0.
            EXPECT_FALSE(UseActualScreenHeight);
            EXPECT_NEAR(scale(), 1.0, 0.01);
            // Reopening the dialog shows the stored choice, not the ticked one.
            Run("AanpassenFormaatSchermenDialog");
            ASSERT_NE(AanpassenFormaatSchermen, nullptr);
            EXPECT_FALSE(AanpassenFormaatSchermen->CheckBox1->isChecked());
            AanpassenFormaatSchermen->close();
            ProcessEvents();
        }
    }
    SetScreenSizeOverride(QSize());
}

// ---------------------------------------------------------------------------
// Recent-files clean-up

TEST_F(DialogTest, CleanUpRemovesOnlyTickedEntriesAfterYes)
{
    const QString a = TestUserFolder() + QStringLiteral("/jobs/a.Calidrex");
    const QString c = TestUserFolder() + QStringLiteral("/jobs/c.Calidrex");
    const QString gone = TestUserFolder() + QStringLiteral("/jobs/gone.Calidrex");
    QDir().mkpath(TestUserFolder() + QStringLiteral("/jobs"));
    for (const QString& path : {a, c}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    StartShown();
    // Ten slots with the empty ones skipped, so the dialog lists a, gone and c in that order and
    // row 1 is the missing file.
    form->RecentFiles = QStringList{a, QString(), gone, c, QString(), QString(), QString(), QString(), QString(), QString()};
    form->MRUGDisplay();
    form->Wissenlijst1->trigger();
    ProcessEvents();
    ASSERT_NE(VerwijderenBestandenLijst, nullptr);
    TVerwijderenBestandenLijst& d = *VerwijderenBestandenLijst;
    EXPECT_TRUE(d.isWindow());
    EXPECT_EQ(d.windowTitle(), T(1010));
    ASSERT_EQ(d.CheckListBox1->count(), 3);
    EXPECT_EQ(d.Aantal, 3);
    EXPECT_EQ(d.CheckListBox1->item(1)->text(), gone);

    // The hint names a file that is gone.
    QWidget* viewport = d.CheckListBox1->viewport();
    // Hovers over each row; only the row of the missing file gets a hint.
    for (const auto& [row, hint] : {std::pair{1, T(1188)}, {0, QString()}, {2, QString()}}) {
        const QPointF at = d.CheckListBox1->visualItemRect(d.CheckListBox1->item(row)).center();
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        EXPECT_EQ(d.CheckListBox1->toolTip(), hint) << row;
    }

    // Nothing ticked.
    d.OKButton->click();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(1016));
    EXPECT_EQ(messages->messages[0].type, mtInformation);
    EXPECT_TRUE(messages->messages[0].localized);

    // Ticks rows 1 and 2, which hold gone and c.
    d.CheckListBox1->item(1)->setCheckState(Qt::Checked);
    d.CheckListBox1->item(2)->setCheckState(Qt::Checked);
    messages->Clear();
    // Answering No to the question leaves the list untouched and the dialog open.
    messages->Answer(mrNo);
    d.OKButton->click();
    ProcessEvents();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(1015));
    EXPECT_EQ(messages->messages[0].buttons, mbYes | mbNo);
    EXPECT_EQ(messages->messages[0].defaultButton, unsigned(mbNo));
    EXPECT_FALSE(messages->messages[0].localized);
    ASSERT_EQ(VerwijderenBestandenLijst, &d);
    EXPECT_EQ(form->RecentFiles[2], gone);

    // Answering Yes clears the ticked slots: only a remains, in slot 0, and the menu entries of
    // the emptied slots are hidden.
    messages->Answer(mrYes);
    d.OKButton->click();
    ProcessEvents();
    EXPECT_EQ(VerwijderenBestandenLijst, nullptr);
    EXPECT_EQ(form->RecentFiles,
              (QStringList{a, QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                           QString()}));
    EXPECT_TRUE(form->MRUG[0]->isVisible());
    EXPECT_FALSE(form->MRUG[2]->isVisible());
    EXPECT_FALSE(form->MRUG[3]->isVisible());
}

TEST_F(DialogTest, CleanUpTicksAllAndDrawsGoneFilesGrey)
{
    // Only a exists on disk; gone is never created.
    const QString a = TestUserFolder() + QStringLiteral("/a.Calidrex");
    {
        QFile f(a);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    StartShown();
    form->RecentFiles[0] = a;
    form->RecentFiles[1] = TestUserFolder() + QStringLiteral("/gone.Calidrex");
    Run("Wissenlijst1Click");
    ASSERT_NE(VerwijderenBestandenLijst, nullptr);
    TVerwijderenBestandenLijst& d = *VerwijderenBestandenLijst;
    // Resized and shown so the rows are laid out and painted before the viewport is grabbed.
    d.resize(600, 300);
    d.show();
    ProcessEvents();

    // The darkest pixel of each entry's text: black for a file that exists,
    // grey for one that is gone.
    const QImage shot = d.CheckListBox1->viewport()->grab().toImage();
    const auto darkest = [&](int row) {
        // Starts the row 40 pixels in, so only the text area is sampled and not the check box.
        const QRect r = d.CheckListBox1->visualItemRect(d.CheckListBox1->item(row)).adjusted(40, 0, 0, 0);
        int least = 255;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                least = std::min(least, qGray(shot.pixel(x, y)));
        return least;
    };
    // The existing file's text has a pixel darker than 60; the missing file's text has none below
    // 110.
    EXPECT_LT(darkest(0), 60);
    EXPECT_GE(darkest(1), 110);

    // BitBtn4 toggles: the first click ticks every row and the second unticks them all.
    d.BitBtn4->click();
    for (int i = 0; i < d.CheckListBox1->count(); ++i)
        EXPECT_EQ(d.CheckListBox1->item(i)->checkState(), Qt::Checked);
    d.BitBtn4->click();
    for (int i = 0; i < d.CheckListBox1->count(); ++i)
        EXPECT_EQ(d.CheckListBox1->item(i)->checkState(), Qt::Unchecked);
}

TEST_F(DialogTest, CleanUpOfAnEmptyListDoesNothing)
{
    StartShown();
    // With no recent files, the dialog opens with an empty list.
    Run("Wissenlijst1Click");
    ASSERT_NE(VerwijderenBestandenLijst, nullptr);
    EXPECT_EQ(VerwijderenBestandenLijst->Aantal, 0);
    // OK on an empty list neither closes the dialog nor shows a message.
    VerwijderenBestandenLijst->OKButton->click();
    ProcessEvents();
    EXPECT_NE(VerwijderenBestandenLijst, nullptr);
    EXPECT_EQ(messages->Count(), 0);
}

// ---------------------------------------------------------------------------
// Number format

TEST_F(DialogTest, NumberFormatExamplesFollowTheChoicesAtOnce)
{
    StartShown();
    form->Uitvoerwetenschappelijkformaat1->trigger();
    ProcessEvents();
    ASSERT_NE(NumeriekFormaatSetUp, nullptr);
    TNumeriekFormaatSetUp& d = *NumeriekFormaatSetUp;
    // Only one at a time.
    form->Uitvoerwetenschappelijkformaat1->trigger();
    ProcessEvents();
    EXPECT_EQ(NumeriekFormaatSetUp, &d);

    // Defaults: the point separator and format choice 0. The red colour marks the example of the
    // chosen format, here Label2.
    EXPECT_EQ(d.RadioGroup1->ItemIndex(), 0);
    EXPECT_EQ(d.RadioGroup2->ItemIndex(), 0);
    EXPECT_TRUE(d.RadioButton1->isChecked());
    EXPECT_EQ(d.Label1->text(), QStringLiteral("3141.593"));
    EXPECT_EQ(d.Label2->text(), QStringLiteral(" 3.141593E+03"));
    EXPECT_EQ(d.Label4->text(), QStringLiteral("3.14    "));
    EXPECT_EQ(d.Label2->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(d.Label1->palette().color(QPalette::WindowText), QColor(Qt::black));

    // The comma shows at once, before OK, in the examples, and is in force at
    // once: the status bar shows it.
    d.RadioGroup1->Item(2)->click();
    EXPECT_EQ(d.Label1->text(), QStringLiteral("3141,593"));
    EXPECT_EQ(d.Label2->text(), QStringLiteral(" 3,141593E+03"));
    EXPECT_EQ(d.Label4->text(), QStringLiteral("3,14    "));
    EXPECT_EQ(form->Label4->text(), QStringLiteral(","));
    EXPECT_EQ(DecimalSeparatorChoice, 0);
    EXPECT_EQ(DecimalSeparator, QLatin1Char(','));

    // A format is chosen and stored at once; the comma stays in force and shown.
    d.RadioGroup2->Item(2)->click();
    EXPECT_EQ(DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(form->Label4->text(), QStringLiteral(","));
    EXPECT_EQ(NumberFormatCode, 1);
    EXPECT_EQ(ReadSettingInteger(QStringLiteral("UitvoerNumeriekFormaat"), QStringLiteral("UitvoerNumeriekFormaat"), -1, -1), 1);
    EXPECT_EQ(d.Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(d.Label2->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_TRUE(d.Panel2->isVisibleTo(&d));
    EXPECT_EQ(form->Label6->text(), T(1115));

    // The automatic example alternates between two values.
    d.Timer1Timer();
    EXPECT_EQ(d.Label4->text(), QStringLiteral("3,14E3  "));
    d.Timer1Timer();
    EXPECT_EQ(d.Label4->text(), QStringLiteral("3,14    "));

    // RadioButton2 clears the alignment prefix at once; the false alignment setting is stored on
    // OK.
    d.RadioButton2->click();
    EXPECT_EQ(AlignPrefix, QString());
    d.OKButton->click();
    ProcessEvents();
    EXPECT_EQ(NumeriekFormaatSetUp, nullptr);
    // OK confirms the separator choice as 2 and stores it.
    EXPECT_EQ(DecimalSeparatorChoice, 2);
    EXPECT_EQ(DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(ReadSettingInteger(QStringLiteral("DecimaalScheidingsTeken"), QStringLiteral("DecimaalScheidingsTeken"), -1, -1), 2);
    EXPECT_FALSE(ReadSettingBool(QStringLiteral("Uitlijnen"), QStringLiteral("Uitlijnen"), true, true));
    EXPECT_EQ(form->Label4->text(), QStringLiteral(","));
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(DialogTest, NumberFormatDialogClosesTheAboutBox)
{
    StartShown();
    // Opens the About box first, so the test can check that the number format dialog closes it.
    About1Click();
    ProcessEvents();
    ASSERT_NE(AboutBox, nullptr);
    Run("Uitvoerwetenschappelijkformaat1Click");
    ASSERT_NE(NumeriekFormaatSetUp, nullptr);
    EXPECT_EQ(AboutBox, nullptr);
}

TEST_F(DialogTest, NumberFormatStoredWhenClosedWithoutOk)
{
    StartShown();
    Run("Uitvoerwetenschappelijkformaat1Click");
    ASSERT_NE(NumeriekFormaatSetUp, nullptr);
    NumeriekFormaatSetUp->RadioGroup1->Item(2)->click();
    NumeriekFormaatSetUp->Timer1Timer(); // the comma is in use from the first tick
    EXPECT_EQ(DecimalSeparator, QLatin1Char(','));
    NumeriekFormaatSetUp->RadioButton2->click();
    // Closes through the window frame rather than with OK.
    CloseByFrame(NumeriekFormaatSetUp);
    ProcessEvents();
    EXPECT_EQ(NumeriekFormaatSetUp, nullptr);
    // Closing stores the settings as they are: the separator choice was not
    // confirmed, and the status bar shows the point in force again.
    EXPECT_EQ(DecimalSeparatorChoice, 0);
    EXPECT_EQ(DecimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(form->Label4->text(), QStringLiteral("."));
    EXPECT_FALSE(ReadSettingBool(QStringLiteral("Uitlijnen"), QStringLiteral("Uitlijnen"), true, true));
}

// ---------------------------------------------------------------------------
// Workspace background

TEST_F(DialogTest, WorkspaceBackgroundChoicesAndOwnPicture)
{
    // The two pictures differ in size, so the size shows which one is in use.
    const QString own = SavePicture(QStringLiteral("own.png"), {40, 30}, Qt::red);
    const QString other = SavePicture(QStringLiteral("other.png"), {20, 10}, Qt::blue);
    // Stored kind 2 with the own picture, so start-up shows the 40 by 30 picture.
    WriteWorkspaceSettings(2, TestUserFolder(), own);
    StartShown();
    ASSERT_EQ(form->WorkspacePicture().size(), QSize(40, 30));

    form->Achtergrondwerkblad1->trigger();
    ProcessEvents();
    ASSERT_NE(Werkblad, nullptr);
    TWerkblad& d = *Werkblad;
    EXPECT_TRUE(d.isWindow());
    EXPECT_EQ(d.windowTitle(), T(1178));
    EXPECT_EQ(d.RadioGroup1->ItemIndex(), 2);
    EXPECT_TRUE(d.BitBtn1->isVisibleTo(&d));
    EXPECT_EQ(d.PictureFileName, own);

    // Kind 0 removes the picture and hides the browse button; kind 2 brings the own picture back.
    d.RadioGroup1->Item(0)->click();
    EXPECT_TRUE(form->WorkspacePicture().isNull());
    EXPECT_FALSE(d.BitBtn1->isVisibleTo(&d));
    d.RadioGroup1->Item(2)->click();
    EXPECT_EQ(form->WorkspacePicture().size(), QSize(40, 30));

    int asked = 0;
    bool choose = false;
    // Replaces the file chooser. It gets the current name, and only when choose is set does it
    // change the name and report success.
    SetPictureChooser([&](QString& name) {
        ++asked;
        EXPECT_EQ(name, own);
        if (choose)
            name = other;
        return choose;
    });
    // Set to 0 to show that pressing the button selects kind 2 even when the chooser is cancelled.
    form->KeuzePlaatjeAchtergrond = 0;
    d.BitBtn1->click(); // cancelled
    EXPECT_EQ(form->KeuzePlaatjeAchtergrond, 2);
    EXPECT_EQ(form->WorkspacePicture().size(), QSize(40, 30));
    choose = true;
    d.BitBtn1->click();
    // Both presses asked the chooser, and only the accepted one switched to the 20 by 10 picture.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(form->WorkspacePicture().size(), QSize(20, 10));
    SetPictureChooser(nullptr);

    d.OKButton->click();
    ProcessEvents();
    EXPECT_EQ(Werkblad, nullptr);
    const QString section = QStringLiteral("WeergaveWerkbladCalidrex");
    EXPECT_EQ(ReadSettingInteger(section, QStringLiteral("Type_Afbeelding"), -1, -1), 2);
    EXPECT_EQ(ReadSettingString(section, QStringLiteral("NaamWerkbladBitmap"), QString(), QString()), other);
    // OK stores the current folder as the workspace directory.
    EXPECT_EQ(ReadSettingString(section, QStringLiteral("WerkbladDirectory"), QString(), QString()), QDir::currentPath());
    EXPECT_EQ(form->DirectoryWerkblad, QDir::currentPath());
    EXPECT_EQ(messages->Count(), 0);
}

// "Default" shows the picture "CalidrexBackGround.JPG" of the current folder,
// also at the next start, and stores that name.
TEST_F(DialogTest, WorkspaceDefaultPictureComesFromTheCurrentFolder)
{
    // A temporary folder holding a default-named picture, made current below.
    QTemporaryDir here;
    ASSERT_TRUE(here.isValid());
    QImage picture(QSize(24, 16), QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(here.filePath(QStringLiteral("CalidrexBackGround.JPG")), "JPEG"));
    // Restores the previous current folder when the test ends.
    const TInFolder inHere(here.path());
    ASSERT_TRUE(inHere.Entered());

    // Starts with kind 0, no picture.
    WriteWorkspaceSettings(0, TestUserFolder(), QString());
    StartShown();
    ASSERT_TRUE(form->WorkspacePicture().isNull());
    form->Achtergrondwerkblad1->trigger();
    ProcessEvents();
    ASSERT_NE(Werkblad, nullptr);
    // Item 1, the default kind, loads the picture of the current folder.
    Werkblad->RadioGroup1->Item(1)->click();
    EXPECT_EQ(form->WorkspacePicture().size(), QSize(24, 16));
    Werkblad->OKButton->click();
    ProcessEvents();
    const QString section = QStringLiteral("WeergaveWerkbladCalidrex");
    EXPECT_EQ(ReadSettingInteger(section, QStringLiteral("Type_Afbeelding"), -1, -1), 1);
    EXPECT_EQ(ReadSettingString(section, QStringLiteral("NaamWerkbladBitmap"), QString(), QString()),
              QStringLiteral("CalidrexBackGround.JPG"));

    // Clearing the picture and loading again shows that the stored name is found in the current
    // folder again.
    form->SetWorkspacePicture(QImage());
    form->LoadWorkspaceBackground();
    EXPECT_EQ(form->WorkspacePicture().size(), QSize(24, 16));
}

// A "CalidrexBackGround.JPG" of the current folder that is no picture leaves
// "Default" to the picture shipped with the program.
TEST_F(DialogTest, WorkspaceDefaultPictureOfTheCurrentFolderThatIsNoPictureIsPassedOver)
{
    QTemporaryDir here;
    ASSERT_TRUE(here.isValid());
    const QString broken = here.filePath(QStringLiteral("CalidrexBackGround.JPG"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Text content under a picture name, which cannot be read as an image.
    file.write("not a picture\n");
    file.close();
    const TInFolder inHere(here.path());
    ASSERT_TRUE(inHere.Entered());
    // The default path passes over the broken file and points at the installed share folder.
    EXPECT_NE(QFileInfo(DefaultWorkspacePicturePath()).canonicalFilePath(), QFileInfo(broken).canonicalFilePath());
    EXPECT_TRUE(DefaultWorkspacePicturePath().endsWith(QStringLiteral("/share/calidrex/CalidrexBackGround.JPG")));
}

TEST_F(DialogTest, MissingDesktopWallpaperIsReportedOnlyWhenTheUserPicksIt)
{
    // Wallpaper lookups go through this stub; an empty string means no wallpaper was found.
    InstallWallpaperFetcher();
    QString wallpaper; // none to find
    SetWallpaperLookup([&] { return wallpaper; });

    // At start-up, with nothing stored and with the wallpaper kind stored.
    for (const bool stored : {false, true}) {
        if (stored)
            WriteWorkspaceSettings(3, TestUserFolder(), TestUserFolder() + QStringLiteral("/old-wallpaper.jpg"));
        Start();
        EXPECT_TRUE(form->WorkspacePicture().isNull()) << stored;
        EXPECT_EQ(messages->Count(), 0) << stored;
        // Drops the window so the next Start builds a fresh one.
        form.reset();
    }

    StartShown();
    Run("Achtergrondwerkblad1Click");
    ASSERT_NE(Werkblad, nullptr);
    // The stored wallpaper kind is selected when the dialog opens, still without a message.
    EXPECT_EQ(Werkblad->RadioGroup1->ItemIndex(), 3);
    EXPECT_EQ(messages->Count(), 0);

    // Only the user's own click on the wallpaper kind reports the missing wallpaper.
    Werkblad->RadioGroup1->Item(3)->click();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(1263));
    EXPECT_EQ(messages->messages[0].type, mtWarning);

    // Now a wallpaper exists, so choosing it again loads it without a new message.
    wallpaper = SavePicture(QStringLiteral("hills.png"), {30, 20}, Qt::green);
    Werkblad->RadioGroup1->Item(3)->click();
    EXPECT_EQ(messages->Count(), 1);
    EXPECT_EQ(form->WorkspacePicture().size(), QSize(30, 20));
    Werkblad->OKButton->click();
    ProcessEvents();
    EXPECT_EQ(ReadSettingString(QStringLiteral("WeergaveWerkbladCalidrex"), QStringLiteral("NaamWerkbladBitmap"),
                                QString(), QString()),
              wallpaper);
    SetWallpaperFetcher(nullptr);
}

TEST_F(DialogTest, WorkspaceBackgroundDialogComesForwardAgainAndLinksToWallpapers)
{
    StartShown();
    Run("Achtergrondwerkblad1Click");
    // A QPointer becomes null if the dialog is deleted, which would show that the command replaced
    // it.
    QPointer<TWerkblad> first(Werkblad);
    ASSERT_FALSE(first.isNull());
    // A choice made in the open dialog must survive the second command.
    first->RadioGroup1->Item(0)->click();
    Run("Achtergrondwerkblad1Click");
    ProcessEvents();
    ASSERT_FALSE(first.isNull()) << "the command replaced the open dialog";
    EXPECT_EQ(Werkblad, first.data());
    EXPECT_EQ(Werkblad->RadioGroup1->ItemIndex(), 0) << "the choice made in the open dialog is lost";

    // Clicking Label1 opens a link, which the test support records in opened.
    Click(Werkblad->Label1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://www.microsoft.com/en-us/bing/bing-wallpaper")));
}
