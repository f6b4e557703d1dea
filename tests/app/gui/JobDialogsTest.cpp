// The problem description, the control quantities with the advice, and the
// capabilities box.
#include "DialogTestSupport.h"

#include "app/CalculationProgress.h"
#include "app/gui/CalidrexBeschrijving.h"
#include "app/gui/DialogSupport.h"
#include "app/gui/CalidrexGrenzen.h"
#include "app/gui/CalidrexSchattingTijdstappen.h"
#include "app/gui/CalidrexStuurgrootheden.h"
#include "app/gui/ChildWindows.h"
#include "app/NumberFormat.h"
#include "app/Settings.h"
#include "app/gui/SpinEdit.h"
#include "app/JobChecks.h"
#include "app/JobFile1D.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QInputMethodEvent>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <array>
#include <functional>

namespace {

// The output times the grid shows, read back.
std::vector<double> GridTimes(const TStuurgrootheden& d)
{
    // Column 1 holds the times and column 0 the row number, so each row's time is parsed back with
    // StrToReal from the text the grid shows, not from the digits the job holds.
    std::vector<double> times;
    for (int r = 0; r < d.HyperGrid1->rowCount(); ++r)
        times.push_back(StrToReal(d.HyperGrid1->item(r, 1)->text()));
    return times;
}

// OutputTimes is used from index 1, and index 0 is skipped; with OutputTimeCount 3 the result is
// OutputTimes[1], [2] and [3].
std::vector<double> JobTimes()
{
    return std::vector<double>(OutputTimes.begin() + 1, OutputTimes.begin() + 1 + OutputTimeCount);
}

// Builds the times by multiplying, so Steps(5, 3) gives {5, 10, 15}. For a whole step such as 5
// this equals repeated addition; the exact-values test below adds the step instead.
std::vector<double> Steps(double step, int count)
{
    std::vector<double> v;
    for (int k = 1; k <= count; ++k)
        v.push_back(step * k);
    return v;
}

} // namespace

// ---------------------------------------------------------------------------
// Problem description

TEST_F(DialogTest, ProblemDescriptionKeepsTypedTextWhenActivatedAgainAndStoresItOnOk)
{
    // Set before StartShown so the memo opens with the lines joined by a newline.
    ProblemText = {QStringLiteral("Tunnel A"), QStringLiteral("Segment 3")};
    StartShown();
    // Opens the description through a tool button; the later tests open it by running the command
    // instead.
    form->SpeedButton6->click();
    ProcessEvents();
    ASSERT_NE(Form3, nullptr);
    auto* frame = qobject_cast<QMdiSubWindow*>(Form3->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Form3->windowTitle(), T(333));
    EXPECT_EQ(Form3->Memo1->toPlainText(), QStringLiteral("Tunnel A\nSegment 3"));

    // The edit goes only into the memo. It must survive a reactivation and must not reach
    // ProblemText until OK.
    Form3->Memo1->setPlainText(QStringLiteral("Tunnel B\n\nLining 40 cm"));
    // Another window comes in front, then the description again.
    Run("Begrenzingen1Click");
    // The window opened by Begrenzingen1Click must really take the front, or the reactivation
    // below would test nothing.
    ASSERT_NE(form->Workspace->activeSubWindow(), frame);
    form->Workspace->setActiveSubWindow(frame);
    ProcessEvents();
    EXPECT_EQ(Form3->Memo1->toPlainText(), QStringLiteral("Tunnel B\n\nLining 40 cm"));
    // While the dialog is open the job still holds the text it opened with.
    EXPECT_EQ(ProblemText, QStringList({QStringLiteral("Tunnel A"), QStringLiteral("Segment 3")}));

    // Each flag is set to the opposite of what OK must leave, so every expectation below shows
    // that OK changed it.
    JobModified = false;
    ResultsUpToDate = true;
    SuppressAutoSave = true;
    Form3->OKButton->click();
    ProcessEvents();
    EXPECT_EQ(Form3, nullptr);
    // The empty middle line comes back as an empty QString, so blank lines are kept as lines of
    // their own.
    EXPECT_EQ(ProblemText, QStringList({QStringLiteral("Tunnel B"), QString(), QStringLiteral("Lining 40 cm")}));
    EXPECT_TRUE(JobModified);
    EXPECT_FALSE(ResultsUpToDate);
    EXPECT_FALSE(SuppressAutoSave);
    EXPECT_EQ(messages->Count(), 0);
}

TEST_F(DialogTest, ProblemDescriptionCancelChangesNothing)
{
    ProblemText = {QStringLiteral("kept")};
    StartShown();
    Run("Beschrijvingprobleem1Click");
    ASSERT_NE(Form3, nullptr);
    // Changed in the memo only; Cancel must drop it.
    Form3->Memo1->setPlainText(QStringLiteral("thrown away"));
    Form3->CancelButton->click();
    ProcessEvents();
    EXPECT_EQ(Form3, nullptr);
    EXPECT_EQ(ProblemText, QStringList{QStringLiteral("kept")});
    EXPECT_FALSE(JobModified);
    EXPECT_EQ(messages->Count(), 0);
}

// OK on the text as shown leaves the job as it was and unmarked, also a text
// of empty lines.
TEST_F(DialogTest, ProblemDescriptionOkWithoutEditKeepsTheJob)
{
    // {QString()} and {} both show an empty memo, yet each must come back as it was. OK therefore
    // cannot simply split the memo text back into lines when nothing was edited.
    const QStringList texts[] = {{QStringLiteral("Tunnel A"), QString()}, {QString()}, {}};
    StartShown();
    for (const QStringList& text : texts) {
        SCOPED_TRACE(text.join(QLatin1Char('|')).toStdString());
        ProblemText = text;
        // Reset on each pass because the same form and job globals carry over from the previous
        // text.
        JobModified = false;
        ResultsUpToDate = true;
        Run("Beschrijvingprobleem1Click");
        ASSERT_NE(Form3, nullptr);
        Form3->OKButton->click();
        ProcessEvents();
        EXPECT_EQ(Form3, nullptr);
        EXPECT_EQ(ProblemText, text);
        EXPECT_FALSE(JobModified);
        EXPECT_TRUE(ResultsUpToDate);
    }
}

// The memo of the problem text takes no character that a job file (Windows-1252)
// cannot hold, however it comes, says which it left out, and takes the rest.
TEST_F(DialogTest, ProblemDescriptionRefusesCharactersAJobFileCannotHoldAndSaysWhich)
{
    // how picks the input path, given is what is entered, kept is what the memo must show
    // afterwards, and named lists the entries that the single message must contain, each in the
    // form "character (U+code)".
    struct Case {
        const char* how;
        QString given;
        QString kept;
        QStringList named;
    };
    // In the pasted case the é, ° and – stay because Windows-1252 holds them. π, ≈ (twice) and the
    // emoji are dropped. The emoji is one surrogate pair in the QString, yet it is named by its
    // single code point U+1F600.
    const Case cases[] = {
        {"typed", QStringLiteral("omega \u03C9 x"), QStringLiteral("omega  x"), {QStringLiteral("\u03C9 (U+03C9)")}},
        {"composed", QStringLiteral("\u03C9"), QString(), {QStringLiteral("\u03C9 (U+03C9)")}},
        {"pasted", QStringLiteral("\u03C0 \u2248 3.14; 20 \u00B0C \u2013 \U0001F600 caf\u00E9\u2248"),
         QStringLiteral("  3.14; 20 \u00B0C \u2013  caf\u00E9"),
         {QStringLiteral("\u03C0 (U+03C0)"), QStringLiteral("\u2248 (U+2248)"),
          QStringLiteral("\U0001F600 (U+1F600)")}},
    };
    // The job file round trip at the end of each case writes into this directory.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    StartShown();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Cleared so each case opens with an empty memo, which makes kept the whole memo text.
        ProblemText.clear();
        Run("Beschrijvingprobleem1Click");
        ASSERT_NE(Form3, nullptr);
        QPlainTextEdit* memo = Form3->Memo1;
        // Focus is needed so that the sent key and input-method events reach the memo.
        memo->setFocus();
        messages->Clear();
        const QString how = QString::fromLatin1(c.how);
        if (how == QLatin1String("typed")) {
            for (QChar ch : c.given) {
                // Key code 0 with a text: only the text is inserted, one event per character.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
                QCoreApplication::sendEvent(memo, &press);
            }
        } else if (how == QLatin1String("composed")) {
            QInputMethodEvent compose;
            compose.setCommitString(c.given);
            QCoreApplication::sendEvent(memo, &compose);
        } else {
            QApplication::clipboard()->setText(c.given);
            memo->paste();
        }
        ProcessEvents();
        EXPECT_EQ(memo->toPlainText(), c.kept);
        // Exactly one message per case, even when the pasted text drops three different
        // characters.
        ASSERT_EQ(messages->Count(), 1);
        for (const QString& name : c.named)
            EXPECT_TRUE(messages->messages[0].text.contains(name)) << qPrintable(messages->messages[0].text);
        // Characters below U+0100 fit in the file and must not be named; ° would show as U+00B0
        // and fail this check.
        EXPECT_FALSE(messages->messages[0].text.contains(QStringLiteral("U+00"))) << "a character the file holds";

        // What the memo shows is what the job file keeps.
        Form3->OKButton->click();
        ProcessEvents();
        // Taken after OK, so it is what the dialog stored, before the file is written.
        const QStringList confirmed = ProblemText;
        // The composed case keeps nothing, and an empty memo must store an empty list, not one
        // empty line.
        EXPECT_EQ(confirmed, c.kept.isEmpty() ? QStringList() : QStringList{c.kept});
        const QString path = dir.filePath(QStringLiteral("text.Calidrex"));
        // Written, cleared and read back: the file must give exactly the stored lines, so nothing
        // left in the memo is lost on saving.
        ASSERT_TRUE(Write1DJobFile(path));
        ProblemText.clear();
        ASSERT_TRUE(Read1DJobFile(path));
        EXPECT_EQ(ProblemText, confirmed);
    }
}

// ---------------------------------------------------------------------------
// Guarded closing

TEST_F(DialogTest, CloseBoxAsksFirstAndNoKeepsTheWindowMinimised)
{
    // instance re-reads the global on each call, because closing the window sets that global to
    // null. A pointer taken once could not show that.
    struct Case {
        const char* command;
        std::function<QWidget*()> instance;
    };
    const Case cases[] = {
        {"Beschrijvingprobleem1Click", [] { return static_cast<QWidget*>(Form3); }},
        {"Stuurgrootheden1Click", [] { return static_cast<QWidget*>(Stuurgrootheden); }},
    };
    StartShown();
    for (const Case& c : cases) {
        Run(c.command);
        QWidget* window = c.instance();
        ASSERT_NE(window, nullptr) << c.command;
        messages->Clear();
        // Queued as the answer to the next message box the code shows.
        messages->Answer(mrNo);
        // CloseByFrame reports whether the window let itself be closed; No must refuse.
        EXPECT_FALSE(CloseByFrame(window)) << c.command;
        ProcessEvents();
        ASSERT_EQ(messages->Count(), 1) << c.command;
        const RecordedMessage& asked = messages->messages[0];
        EXPECT_EQ(asked.text, T(689));
        EXPECT_EQ(asked.type, mtWarning);
        EXPECT_EQ(asked.buttons, mbYes | mbNo);
        // No is the default button, so pressing Enter keeps the window.
        EXPECT_EQ(asked.defaultButton, unsigned(mbNo)) << c.command;
        EXPECT_TRUE(asked.localized) << "the program's own warning box";
        ASSERT_EQ(c.instance(), window) << c.command;
        // A refused close leaves the same window alive, with its MDI frame (the parent widget)
        // minimised.
        EXPECT_TRUE(window->parentWidget()->isMinimized()) << c.command;

        // Still guarded: the next close asks again; Yes lets it go.
        messages->Answer(mrYes);
        // The guard is not used up by the first No: this close asks again, which makes two
        // messages in all.
        EXPECT_TRUE(CloseByFrame(window)) << c.command;
        ProcessEvents();
        EXPECT_EQ(messages->Count(), 2) << c.command;
        EXPECT_EQ(c.instance(), nullptr) << c.command;
    }
}

// Values typed into the control quantities are stored in the job at once. Closing through the
// frame with Yes keeps them, unlike Cancel, which puts back the opening values.
TEST_F(DialogTest, EmergencyCloseKeepsWhatWasStored)
{
    StartShown();
    form->SpeedButton5->click();
    ProcessEvents();
    ASSERT_NE(Stuurgrootheden, nullptr);
    Type(Stuurgrootheden->SpinEdit1->Edit(), QStringLiteral("4"));
    // The count reached the job while typing, before any OK.
    ASSERT_EQ(OutputTimeCount, 4);
    messages->Answer(mrYes);
    CloseByFrame(Stuurgrootheden);
    ProcessEvents();
    EXPECT_EQ(Stuurgrootheden, nullptr);
    EXPECT_EQ(OutputTimeCount, 4);
}

// ---------------------------------------------------------------------------
// Control quantities

TEST_F(DialogTest, ControlQuantitiesShowTheJob)
{
    // Job values set before opening, so the dialog must show them and not the defaults.
    OutputTimeCount = 3;
    OutputTimes[1] = 30;
    OutputTimes[2] = 60;
    OutputTimes[3] = 90;
    TimeStepCount = 40000;
    PlaceStepInterval = 7;
    StartShown();
    Run("Stuurgrootheden1Click");
    ASSERT_NE(Stuurgrootheden, nullptr);
    TStuurgrootheden& d = *Stuurgrootheden;
    EXPECT_EQ(d.windowTitle(), T(392));
    // The count and place-step fields are padded to three characters ("  3", "  7"); 40000 fills
    // five characters and has no padding.
    EXPECT_EQ(d.SpinEdit1->Text(), QStringLiteral("  3"));
    EXPECT_EQ(d.HyperGrid1->horizontalHeaderItem(1)->text(), T(400) + QStringLiteral(" [min.]"));
    EXPECT_EQ(GridTimes(d), (std::vector<double>{30, 60, 90}));
    // Column 0 of the third row shows its row number, padded like the spin fields.
    EXPECT_EQ(d.HyperGrid1->item(2, 0)->text(), QStringLiteral("  3"));
    EXPECT_EQ(d.SpinEdit2->Text(), QStringLiteral("40000"));
    EXPECT_EQ(d.SpinEdit3->Text(), QStringLiteral("  7"));
    // The generator fields open at 120 and 5, the first generator case below, which gives 24
    // times.
    EXPECT_EQ(d.Edit1->text(), QStringLiteral("120"));
    EXPECT_EQ(d.Edit2->text(), QStringLiteral("5"));
}

TEST_F(DialogTest, GeneratorFillsEquallySpacedOutputTimes)
{
    // shown lists message ids in the order expected; stored says whether times were stored, which
    // must also clear ResultsUpToDate.
    struct Case {
        const char* total;
        const char* step;
        std::vector<int> shown; // texts of the messages, in order
        bool stored;
        int count;              // the count afterwards (the job's 1 when refused)
        std::vector<double> times;
    };
    // Traced: 120/5 gives 24 times. 10/25 has a step above the total and stores nothing. 0/0 gives
    // two errors. 300/5 would give 60 times and is clipped to 50. 1e308/5 is far beyond int, yet
    // it also ends at 50. "1,5" with a comma is read as 1.5 and gives 0.5, 1, 1.5.
    const Case cases[] = {
        {"120", "5", {}, true, 24, Steps(5, 24)},
        {"10", "25", {929}, false, 1, {60}},
        {"0", "0", {927, 928}, false, 1, {60}},
        {"300", "5", {401}, true, 50, Steps(5, 50)},
        {"1e308", "5", {401}, true, 50, Steps(5, 50)},
        {"1,5", "0.5", {}, true, 3, {0.5, 1, 1.5}},
    };
    StartShown();
    for (const Case& c : cases) {
        // Each case starts from the job InitializeJobData gives, which holds one time of 60 as the
        // refused cases show.
        InitializeJobData();
        Run("Stuurgrootheden1Click");
        ASSERT_NE(Stuurgrootheden, nullptr);
        TStuurgrootheden& d = *Stuurgrootheden;
        messages->Clear();
        // Set true so that a stored generation shows as a change to false.
        ResultsUpToDate = true;
        d.Edit1->setText(QString::fromLatin1(c.total));
        d.Edit2->setText(QString::fromLatin1(c.step));
        d.BitBtn4->click();
        ASSERT_EQ(messages->Count(), int(c.shown.size())) << c.total << "/" << c.step;
        for (size_t i = 0; i < c.shown.size(); ++i) {
            // startsWith, because the clipping message ends with the count appended.
            EXPECT_TRUE(messages->messages[i].text.startsWith(T(c.shown[i]))) << c.total << "/" << c.step;
            EXPECT_EQ(messages->messages[i].type, mtError);
        }
        EXPECT_EQ(OutputTimeCount, c.count) << c.total << "/" << c.step;
        EXPECT_EQ(JobTimes(), c.times) << c.total << "/" << c.step;
        EXPECT_EQ(GridTimes(d), c.times) << c.total << "/" << c.step;
        EXPECT_EQ(ResultsUpToDate, !c.stored) << c.total << "/" << c.step;
        // The count field shows the count in force.
        EXPECT_EQ(d.SpinEdit1->Text().trimmed(), QString::number(OutputTimeCount)) << c.total << "/" << c.step;
        // Only the clipped cases reach 50; their message is the text followed by the count it was
        // clipped to.
        if (c.count == 50) {
            EXPECT_EQ(messages->messages[0].text, T(401) + QStringLiteral("50"));
        }
        // Closing by the frame asks first; Yes lets the window go, so the next case opens a fresh
        // dialog.
        messages->Answer(mrYes);
        CloseByFrame(Stuurgrootheden);
        ProcessEvents();
    }
}

TEST_F(DialogTest, OutputTimeCountIsStoredOnlyWithinItsRange)
{
    OutputTimeCount = 2;
    OutputTimes[1] = 30;
    OutputTimes[2] = 60;
    StartShown();
    Run("Stuurgrootheden1Click");
    ASSERT_NE(Stuurgrootheden, nullptr);
    TStuurgrootheden& d = *Stuurgrootheden;
    QLineEdit* field = d.SpinEdit1->Edit();

    // Said once the key is handled; the field then shows the count the grid and the job hold.
    Type(field, QStringLiteral("60"));
    EXPECT_EQ(OutputTimeCount, 50);
    EXPECT_EQ(d.HyperGrid1->rowCount(), 50);
    ProcessEvents();
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(401) + QStringLiteral("50"));
    EXPECT_EQ(field->text().trimmed(), QStringLiteral("50"));
    Leave(field);
    EXPECT_EQ(field->text().trimmed(), QStringLiteral("50"));

    // Clearing the field to type again stores nothing; leaving it empty says so.
    messages->Clear();
    // A letter is filtered out, leaving the field empty; an empty field stores nothing while
    // typing.
    Type(field, QStringLiteral("x"));
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(OutputTimeCount, 50);
    // 0 is below the minimum. It is not stored while typing and no message appears until the field
    // is left.
    Type(field, QStringLiteral("0"));
    EXPECT_EQ(OutputTimeCount, 50);
    EXPECT_EQ(messages->Count(), 0);
    Leave(field);
    ASSERT_EQ(messages->Count(), 1);
    // Leaving the field gives the message with the minimum 1 appended, and the field returns to
    // the stored 50 rather than to 1.
    EXPECT_EQ(messages->messages[0].text, T(1425) + QStringLiteral("1"));
    EXPECT_EQ(field->text().trimmed(), QStringLiteral("50"));

    Type(field, QStringLiteral("3"));
    EXPECT_EQ(OutputTimeCount, 3);
    // Shrinking keeps the rows that stay. The third row was added at 0 when the count rose and
    // keeps that 0.
    EXPECT_EQ(GridTimes(d), (std::vector<double>{30, 60, 0}));
}

TEST_F(DialogTest, TimeStepCountIsStoredOnlyWithinItsRange)
{
    struct Case {
        const char* typed;
        int message; // 0: none
        int stored;
    };
    // The range is 1000 to 25000000. Above the range, even beyond int, the count is set to the
    // maximum with message 402. Below the range, or empty, it is set to the minimum with message
    // 1426.
    const Case cases[] = {
        {"45000", 0, 45000},
        {"1000", 0, 1000},
        {"25000000", 0, 25000000},
        {"26000000", 402, 25000000},
        {"99999999999", 402, 25000000},
        {"999", 1426, 1000},
        {"", 1426, 1000},
    };
    StartShown();
    Run("Stuurgrootheden1Click");
    ASSERT_NE(Stuurgrootheden, nullptr);
    QLineEdit* field = Stuurgrootheden->SpinEdit2->Edit();
    for (const Case& c : cases) {
        // Reset each case so the stored value can only come from this typing.
        TimeStepCount = 30000;
        messages->Clear();
        Type(field, QString::fromLatin1(c.typed));
        Leave(field);
        EXPECT_EQ(TimeStepCount, c.stored) << c.typed;
        EXPECT_EQ(field->text().toInt(), c.stored) << c.typed;
        if (c.message == 0) {
            EXPECT_EQ(messages->Count(), 0) << c.typed;
        } else {
            ASSERT_EQ(messages->Count(), 1) << c.typed;
            // Each range message is its text followed by the bound that was applied.
            EXPECT_EQ(messages->messages[0].text, T(c.message) + QString::number(c.message == 402 ? 25000000 : 1000));
        }
    }
}

TEST_F(DialogTest, StabilityParameterBelowTwoBecomesTwo)
{
    struct Case {
        const char* typed;
        bool refused;
        double stored;
    };
    // 1e-3 is read as a number with an exponent and is refused like 1.5. Exactly 2.0 is accepted
    // without a message.
    const Case cases[] = {
        {"1.5", true, 2.0},
        {"2.0", false, 2.0},
        {"3.5", false, 3.5},
        {"1e-3", true, 2.0},
        {"M", true, 2.0}, // nothing but a letter that is filtered out
    };
    StartShown();
    Run("Stuurgrootheden1Click");
    ASSERT_NE(Stuurgrootheden, nullptr);
    QLineEdit* field = Stuurgrootheden->MaskEdit1;
    for (const Case& c : cases) {
        // 5 before each case, so a stored 2.0 shows that a refusal set the minimum.
        StabilityParameter = 5;
        messages->Clear();
        Type(field, QString::fromLatin1(c.typed));
        Leave(field);
        EXPECT_EQ(StabilityParameter, c.stored) << c.typed;
        EXPECT_EQ(messages->Count(), c.refused ? 1 : 0) << c.typed;
        if (c.refused) {
            EXPECT_EQ(messages->messages[0].text, T(391));
            // After a refusal the field shows the 2 that was stored, not the typed text.
            EXPECT_EQ(StrToReal(field->text()), 2.0);
        }
    }
}

TEST_F(DialogTest, GridCellsKeepOnlyNumberCharactersAndAreStored)
{
    OutputTimeCount = 2;
    StartShown();
    Run("Stuurgrootheden1Click");
    ASSERT_NE(Stuurgrootheden, nullptr);
    ResultsUpToDate = true;
    // Setting the cell text directly goes through the cell filter. Letters are dropped and digits
    // and the space stay, so "9x0 min" becomes "90 ".
    Stuurgrootheden->HyperGrid1->item(1, 1)->setText(QStringLiteral("9x0 min"));
    EXPECT_EQ(Stuurgrootheden->HyperGrid1->item(1, 1)->text(), QStringLiteral("90 "));
    // Grid row 1 is the second time, and OutputTimes is indexed from 1.
    EXPECT_EQ(OutputTimes[2], 90);
    EXPECT_FALSE(ResultsUpToDate);
}

// A cell typed into takes its typed time; every other row keeps the time the
// job holds, with all its digits, whatever the grid shows of it.
TEST_F(DialogTest, TypingOneOutputTimeKeepsTheOtherRowsWhole)
{
    // Times with more digits than the grid cell shows, so re-reading the grid text would lose
    // them.
    OutputTimeCount = 3;
    OutputTimes[1] = 5.125;
    OutputTimes[2] = 60.0625;
    OutputTimes[3] = 90.4375;
    StartShown();
    Run("Stuurgrootheden1Click");
    ASSERT_NE(Stuurgrootheden, nullptr);
    // The cell text is RealToStr(8, 8, 1, ...) of the time; the job still holds 5.125 in full.
    EXPECT_EQ(Stuurgrootheden->HyperGrid1->item(0, 1)->text(), RealToStr(8, 8, 1, 5.125));
    // Only OutputTimes[2] may change; rows 0 and 2 must keep their full values, not values parsed
    // from their shown text.
    Stuurgrootheden->HyperGrid1->item(1, 1)->setText(QStringLiteral("70"));
    EXPECT_EQ(JobTimes(), (std::vector<double>{5.125, 70, 90.4375}));
    // A refused time shows the stored one again, which stays whole as well.
    Stuurgrootheden->HyperGrid1->item(2, 1)->setText(QStringLiteral("1"));
    ProcessEvents();
    Stuurgrootheden->HyperGrid1->item(0, 1)->setText(QStringLiteral("4"));
    // The third row keeps 90.4375 in full, even after its cell was redrawn by the refusal.
    EXPECT_EQ(JobTimes(), (std::vector<double>{4, 70, 90.4375}));
}

// A time out of order typed into row 3 and OK clicked before Enter: the window
// stays open at row 3 with the reason said once, whether the cell's editor was
// left for the button or is still open (a key on the button). A command that
// reads the job (Save, Calculate) meanwhile stops with the reason said.
TEST_F(DialogTest, OkJudgesTheCellBeingTyped)
{
    enum class TAct { OkAfterLeavingCell, OkWithEditorOpen, JobCommand };
    struct Case {
        const char* name;
        TAct act;
    };
    const Case cases[] = {{"editor left for OK", TAct::OkAfterLeavingCell},
                          {"editor still open", TAct::OkWithEditorOpen},
                          {"a command that reads the job", TAct::JobCommand}};
    StartShown();
    // The expected message is built with the same fault functions the job check uses. The array is
    // indexed from 1 like OutputTimes, hence the leading 0, and holds 30, 60 and the typed 1 for
    // row 3.
    const QString row3 = TJobFault{JobField(JobText::OutputTime, 3),
                                   OutputTimeRowFault(std::array<double, 4>{0, 30, 60, 1}.data(), 3, 3)}
                             .Text();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitializeJobData();
        OutputTimeCount = 3;
        OutputTimes[1] = 30;
        OutputTimes[2] = 60;
        OutputTimes[3] = 90;
        messages->messages.clear();
        Run("Stuurgrootheden1Click");
        // QPointer becomes null when the window is deleted, so the checks after OK and Cancel
        // cannot dangle.
        QPointer<TStuurgrootheden> d = Stuurgrootheden;
        ASSERT_NE(d, nullptr);
        d->activateWindow();
        d->HyperGrid1->setFocus();
        // Opens the cell editor on the third row's time and types 1 without committing it.
        d->HyperGrid1->setCurrentCell(2, 1);
        d->HyperGrid1->editItem(d->HyperGrid1->item(2, 1));
        auto* editor = qobject_cast<QLineEdit*>(d->HyperGrid1->indexWidget(d->HyperGrid1->currentIndex()));
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        Type(editor, QStringLiteral("1"));
        // Each act runs whole before the event loop gets its turn, as the press
        // and the release of one click come in one pass.
        switch (c.act) {
        case TAct::OkAfterLeavingCell:
            // Moving focus to the button with a mouse reason closes the cell editor, as leaving
            // the cell for OK does.
            d->OKButton->setFocus(Qt::MouseFocusReason);
            d->OKButton->click();
            break;
        case TAct::OkWithEditorOpen:
            // Focus stays in the editor, as when the button is pressed by a key, so OK must read
            // the open editor itself.
            d->OKButton->click();
            break;
        case TAct::JobCommand:
            // The store reports failure and has already said the reason before returning, so a
            // caller such as Save can stop.
            EXPECT_FALSE(StoreTypedInputOfWindows());
            EXPECT_EQ(Messages(), QStringList{row3}) << "not said before the command went on";
            break;
        }
        ProcessEvents();
        ASSERT_TRUE(d) << "OK closed the window";
        EXPECT_EQ(Messages(), QStringList{row3});
        EXPECT_EQ(d->HyperGrid1->currentRow(), 2);
        // After the refusal no editor is open, yet the third row stays current.
        EXPECT_EQ(d->HyperGrid1->indexWidget(d->HyperGrid1->currentIndex()), nullptr);
        // The refused 1 reaches neither the grid nor the job.
        EXPECT_EQ(GridTimes(*d), (std::vector<double>{30, 60, 90}));
        EXPECT_EQ(JobTimes(), (std::vector<double>{30, 60, 90}));
        d->CancelButton->click();
        ProcessEvents();
        EXPECT_FALSE(d);
    }
}

// Generated times are held as generated (each the previous plus the step),
// in every number format; the grid only shows them.
TEST_F(DialogTest, GeneratedOutputTimesKeepTheirExactValues)
{
    struct Case {
        int format;
        const char* total;
        const char* step;
        double stepValue;
        int count;
    };
    // 300/7.5 gives 40 times. 2/0.04 gives 50. 10/0.125 would give 80 and is clipped to 50; its
    // message is cleared below.
    const Case cases[] = {
        {0, "300", "7.5", 7.5, 40},
        {1, "2", "0.04", 0.04, 50},
        {2, "10", "0.125", 0.125, 50},
    };
    StartShown();
    for (const Case& c : cases) {
        InitializeJobData();
        NumberFormatCode = c.format;
        Run("Stuurgrootheden1Click");
        ASSERT_NE(Stuurgrootheden, nullptr);
        TStuurgrootheden& d = *Stuurgrootheden;
        d.Edit1->setText(QString::fromLatin1(c.total));
        d.Edit2->setText(QString::fromLatin1(c.step));
        d.BitBtn4->click();
        messages->Clear();
        std::vector<double> expected;
        // Built by repeated addition, as the dialog holds them. For a step such as 0.04 this can
        // differ in the last bits from Steps, which multiplies.
        double time = 0;
        for (int k = 1; k <= c.count; ++k)
            expected.push_back(time += c.stepValue);
        EXPECT_EQ(JobTimes(), expected) << c.total << "/" << c.step;
        EXPECT_EQ(d.HyperGrid1->item(c.count - 1, 1)->text(), RealToStr(8, 8, 1, expected.back()));
        int which = 0;
        // The generated times must pass the job's own check for the current step count. which
        // receives the row when a fault is found.
        const QString fault = OutputTimesFault(OutputTimes.data(), OutputTimeCount, TimeStepCount, which);
        EXPECT_TRUE(fault.isEmpty()) << c.total << "/" << c.step << ": " << fault.toStdString() << " " << which;
        messages->Answer(mrYes);
        CloseByFrame(Stuurgrootheden);
        ProcessEvents();
    }
    // The number format is a global setting, so it is put back for the tests that follow.
    NumberFormatCode = 0;
}

// Cancel puts back every control quantity as it was when the window opened,
// also after another window was in front and the dialog was activated again.
TEST_F(DialogTest, CancelPutsBackWhatTheWindowOpenedWith)
{
    // Every value differs from what the edits below set, so Cancel's restore is visible for each
    // one.
    OutputTimeCount = 2;
    OutputTimes[1] = 30;
    OutputTimes[2] = 60;
    StabilityParameter = 4;
    PlaceStepInterval = 5;
    TimeStepCount = 30000;
    Explicit1D = false;
    CrankNicolson1D = false;
    ResultsUpToDate = true;
    StartShown();
    form->Stuurgrootheden1->trigger();
    ProcessEvents();
    ASSERT_NE(Stuurgrootheden, nullptr);
    TStuurgrootheden& d = *Stuurgrootheden;
    auto* frame = qobject_cast<QMdiSubWindow*>(d.parentWidget());
    ASSERT_NE(frame, nullptr);
    // TypeAndLeave stores the value in the job at once, before any OK.
    TypeAndLeave(d.SpinEdit2, QStringLiteral("1000"));
    ASSERT_EQ(TimeStepCount, 1000);
    d.BitBtn4->click(); // 24 times of 5 minutes
    ASSERT_EQ(OutputTimeCount, 24);

    // Another window in front, then the dialog again: more edits.
    Run("Begrenzingen1Click");
    // Reactivated after another window was in front: Cancel must still restore the values from
    // when the window opened, not from this activation.
    form->Workspace->setActiveSubWindow(frame);
    ProcessEvents();
    TypeAndLeave(d.SpinEdit3, QStringLiteral("9"));
    TypeAndLeave(d.MaskEdit1, QStringLiteral("6"));
    // The method choice is only clicked where it is visible. The restore checks for Explicit1D and
    // CrankNicolson1D hold either way.
    if (d.RadioGroup1->isVisible())
        d.RadioGroup1->Item(0)->click();
    ASSERT_EQ(PlaceStepInterval, 9);
    ASSERT_EQ(StabilityParameter, 6);
    d.SpinEdit2->Edit()->setFocus();
    TypeAndLeave(d.SpinEdit2, QStringLiteral("2000"));
    d.SpinEdit2->Edit()->setFocus();
    // Typed but not left, so never committed. Cancel must drop it as well.
    Type(d.SpinEdit2->Edit(), QStringLiteral("3000")); // still in the field

    d.CancelButton->click();
    ProcessEvents();
    EXPECT_EQ(Stuurgrootheden, nullptr);
    EXPECT_EQ(OutputTimeCount, 2);
    EXPECT_EQ(JobTimes(), (std::vector<double>{30, 60}));
    EXPECT_EQ(StabilityParameter, 4);
    EXPECT_EQ(PlaceStepInterval, 5);
    EXPECT_EQ(TimeStepCount, 30000);
    EXPECT_FALSE(Explicit1D);
    EXPECT_FALSE(CrankNicolson1D);
    // Cancel also puts back the flags that the stored edits had changed.
    EXPECT_FALSE(JobModified);
    EXPECT_TRUE(ResultsUpToDate);
    EXPECT_EQ(messages->Count(), 0);

    // Opened again, the dialog shows the job's own values.
    form->Stuurgrootheden1->trigger();
    ProcessEvents();
    ASSERT_NE(Stuurgrootheden, nullptr);
    // Reopening reads the job, which Cancel reset to 30000.
    EXPECT_EQ(Stuurgrootheden->SpinEdit2->Text().trimmed(), QStringLiteral("30000"));
}

TEST_F(DialogTest, PlaceStepIntervalStaysWithinOneToTwentyFive)
{
    StartShown();
    Run("Stuurgrootheden1Click");
    ASSERT_NE(Stuurgrootheden, nullptr);
    QLineEdit* field = Stuurgrootheden->SpinEdit3->Edit();
    // Values are clamped to 1..25; an empty field is left as 1.
    for (const auto& [typed, stored] : {std::pair{"12", 12}, {"40", 25}, {"0", 1}, {"", 1}}) {
        Type(field, QString::fromLatin1(typed));
        Leave(field);
        EXPECT_EQ(PlaceStepInterval, stored) << typed;
        EXPECT_EQ(field->text().toInt(), stored) << typed;
    }
}

TEST_F(DialogTest, OkMarksTheJobChangedAndClosesTheAdvice)
{
    StartShown();
    Run("Stuurgrootheden1Click");
    ASSERT_NE(Stuurgrootheden, nullptr);
    // Button1 opens the advice window from the control quantities.
    Stuurgrootheden->Button1->click();
    ProcessEvents();
    ASSERT_NE(SchattingTijdstappen, nullptr);
    ResultsUpToDate = true;
    SuppressAutoSave = true;
    Stuurgrootheden->OKButton->click();
    ProcessEvents();
    EXPECT_EQ(Stuurgrootheden, nullptr);
    // OK closes the advice window together with the dialog.
    EXPECT_EQ(SchattingTijdstappen, nullptr);
    EXPECT_TRUE(JobModified);
    EXPECT_FALSE(ResultsUpToDate);
    EXPECT_FALSE(SuppressAutoSave);
    EXPECT_EQ(messages->Count(), 0);
}

// OK checks the output times as the calculation does, and says what the
// calculation would say: rows left at 0 after the count was raised, or a first
// time within the first time step, keep the window open with that row named
// and selected; the job is not marked changed.
TEST_F(DialogTest, OkRefusesOutputTimesTheCalculationWouldRefuseAndNamesTheRow)
{
    OutputTimeCount = 2;
    OutputTimes[1] = 30;
    OutputTimes[2] = 60;
    // 1000 time steps, the count that the third case refers to.
    TimeStepCount = 1000;
    StartShown();
    Run("Stuurgrootheden1Click");
    ASSERT_NE(Stuurgrootheden, nullptr);
    TStuurgrootheden& d = *Stuurgrootheden;
    // The cases run in order on the same open window, each starting from what the previous case
    // left, since a refusal keeps the window open.
    const struct {
        const char* what;
        const char* count;
        std::vector<const char*> times; // typed into the first rows
        int row;                        // the row named; 0: OK closes
    } cases[] = {
        {"20000 typed: rows 3 to 50 at 0", "20000", {}, 3},
        {"a new row at 0", "3", {}, 3},
        {"the first time within the first of 1000 steps", "2", {"1", "2000"}, 1},
        {"times the calculation takes", "2", {"10", "2000"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Stuurgrootheden, &d);
        Type(d.SpinEdit1->Edit(), QString::fromLatin1(c.count));
        ProcessEvents();
        for (size_t k = c.times.size(); k-- > 0;)
            d.HyperGrid1->item(int(k), 1)->setText(QString::fromLatin1(c.times[k]));
        // The calculation's verdict on the same job, taken before OK; OK must give the same fault
        // and the same text.
        const TJobFault calculation = JobFault1D();
        messages->Clear();
        JobModified = false;
        Click(d.OKButton);
        ProcessEvents();
        // Row 0 means OK accepts and closes the window, so the loop ends here; the check after the
        // loop confirms the window is gone.
        if (c.row == 0) {
            EXPECT_FALSE(calculation) << calculation.Text().toStdString();
            EXPECT_EQ(Stuurgrootheden, nullptr);
            EXPECT_TRUE(JobModified);
            EXPECT_EQ(messages->Count(), 0);
            EXPECT_EQ(JobTimes(), (std::vector<double>{10, 2000}));
            break;
        }
        ASSERT_EQ(Stuurgrootheden, &d) << "OK closed the window";
        EXPECT_FALSE(JobModified);
        ASSERT_EQ(messages->Count(), 1);
        // The fault names the output time of the row, counted from 1.
        EXPECT_EQ(calculation.Field, JobField(JobText::OutputTime, c.row));
        EXPECT_EQ(messages->messages[0].text, calculation.Text());
        EXPECT_EQ(messages->messages[0].type, mtError);
        // The grid's rows count from 0, so the named row is selected one lower.
        EXPECT_EQ(d.HyperGrid1->currentRow(), c.row - 1);
    }
    EXPECT_EQ(Stuurgrootheden, nullptr);
}

// While a calculation runs, a window that edits the job takes no clicks and no
// keys: its OK, its fields and its Cancel would change the job under the run.
// A click or a key says that a calculation runs; afterwards the window works.
TEST_F(DialogTest, ControlQuantitiesTakeNoInputWhileACalculationRuns)
{
    // The hook is cleared at the end of the test, so later tests see no calculation running.
    InstallJobInputLock();
    PlaceStepInterval = 5;
    StartShown();
    Run("Stuurgrootheden1Click");
    ASSERT_NE(Stuurgrootheden, nullptr);
    const QString shown = Stuurgrootheden->SpinEdit3->Text();
    {
        // While this object lives, as the expectations show, OK, typing and leaving a field are
        // all refused with the running message.
        const TCalculationRunning running;
        Click(Stuurgrootheden->OKButton);
        ProcessEvents();
        ASSERT_NE(Stuurgrootheden, nullptr);
        EXPECT_FALSE(JobModified);
        EXPECT_EQ(messages->Count(), 1);
        EXPECT_TRUE(messages->Has(TextCalculationRunning));
        TypeAndLeave(Stuurgrootheden->SpinEdit3, QStringLiteral("9"));
        EXPECT_EQ(Stuurgrootheden->SpinEdit3->Text(), shown);
        EXPECT_EQ(PlaceStepInterval, 5);
        // At least one more message: typing and leaving can each say that a calculation runs.
        EXPECT_GE(messages->Count(), 2);
    }
    // Once the scope has ended, the same input is taken and OK closes.
    messages->Clear();
    TypeAndLeave(Stuurgrootheden->SpinEdit3, QStringLiteral("9"));
    EXPECT_EQ(PlaceStepInterval, 9);
    Click(Stuurgrootheden->OKButton);
    ProcessEvents();
    EXPECT_EQ(Stuurgrootheden, nullptr);
    EXPECT_TRUE(JobModified);
    EXPECT_EQ(messages->Count(), 0);
    SetCalculationRunningHook(nullptr);
}

// ---------------------------------------------------------------------------
// Advice

TEST_F(DialogTest, AdviceForTheDefaultJob)
{
    StartShown();
    Run("Stuurgrootheden1Click");
    ASSERT_NE(Stuurgrootheden, nullptr);
    // The default job does not use Explicit1D, so this advice is not the explicit one.
    ASSERT_FALSE(Explicit1D);
    Stuurgrootheden->Button1->click();
    ProcessEvents();
    ASSERT_NE(SchattingTijdstappen, nullptr);
    TSchattingTijdstappen& advice = *SchattingTijdstappen;
    EXPECT_NE(qobject_cast<QMdiSubWindow*>(advice.parentWidget()), nullptr);
    EXPECT_EQ(advice.windowTitle(), T(406));
    EXPECT_EQ(advice.Label1->text(), T(732));
    EXPECT_EQ(advice.Label3->text(), T(733));
    // The advised number of time steps for the default job.
    EXPECT_EQ(advice.Edit1->text(), QStringLiteral("18000"));
    // When advice is given, Panel3 shows it and Label2 stays hidden.
    EXPECT_TRUE(advice.Panel3->isVisibleTo(&advice));
    EXPECT_FALSE(advice.Label2->isVisibleTo(&advice));

    // A new advice replaces the old window.
    QPointer<TSchattingTijdstappen> first(&advice);
    Stuurgrootheden->Button1->click();
    ProcessEvents();
    // The first advice window was deleted, not left behind.
    EXPECT_TRUE(first.isNull());
    EXPECT_NE(SchattingTijdstappen, nullptr);
}

TEST_F(DialogTest, AdviceOfTheExplicitMethodWhenItCannotBeGivenOrIsClipped)
{
    StartShown();
    Run("Stuurgrootheden1Click");
    ASSERT_NE(Stuurgrootheden, nullptr);
    // The explicit method, as a job file may set it; each activation of the
    // dialog puts the build's method back, so it is set before each advice.
    Explicit1D = true;
    // A single thin layer with first time 600. For this job the advice does not fit, so Fout is
    // set and Label2 shows the bound 25000000 instead of a number.
    LayerCount = 1;
    LayerThickness[1] = 1e-4;
    PropertyValue(ConductivityTable, 1, 1) = 1.0;
    LayerDensity[1] = 1000;
    PropertyValue(SpecificHeatTable, 1, 1) = 1000;
    StabilityParameter = 2;
    OutputTimes[1] = 600;

    Stuurgrootheden->Button1->click();
    ProcessEvents();
    ASSERT_NE(SchattingTijdstappen, nullptr);
    EXPECT_TRUE(Stuurgrootheden->Fout);
    EXPECT_EQ(SchattingTijdstappen->Label1->text(), T(407));
    EXPECT_FALSE(SchattingTijdstappen->Panel3->isVisibleTo(SchattingTijdstappen));
    EXPECT_EQ(SchattingTijdstappen->Label2->text(),
              T(404) + QStringLiteral(" ( <= 25000000 ); ") + T(405));

    // A layer without density: no stability limit, and no advice.
    LayerDensity[1] = 0;
    Explicit1D = true;
    Stuurgrootheden->Button1->click();
    ProcessEvents();
    ASSERT_NE(SchattingTijdstappen, nullptr);
    EXPECT_TRUE(Stuurgrootheden->GeenAdvies);
    EXPECT_EQ(SchattingTijdstappen->Label2->text(), T(1427));
    EXPECT_FALSE(SchattingTijdstappen->Panel3->isVisibleTo(SchattingTijdstappen));

    // A later advice that fits shows the number again.
    LayerDensity[1] = 1000;
    // With first time 60 the advice fits again, and 2880000 is below the 25000000 bound.
    OutputTimes[1] = 60;
    Explicit1D = true;
    Stuurgrootheden->Button1->click();
    ProcessEvents();
    ASSERT_NE(SchattingTijdstappen, nullptr);
    EXPECT_FALSE(Stuurgrootheden->Fout);
    EXPECT_TRUE(SchattingTijdstappen->Panel3->isVisibleTo(SchattingTijdstappen));
    EXPECT_EQ(SchattingTijdstappen->Edit1->text(), QStringLiteral("2880000"));
    EXPECT_EQ(messages->Count(), 0);
}

// The grid refuses a time of 0 when it is typed; a job can still hold one.
TEST_F(DialogTest, AdviceNeedsAFirstOutputTimeAboveZero)
{
    // Stored directly in the job, which bypasses the grid's refusal of 0.
    OutputTimes[1] = 0;
    StartShown();
    Run("Stuurgrootheden1Click");
    ASSERT_NE(Stuurgrootheden, nullptr);
    Stuurgrootheden->Button1->click();
    ProcessEvents();
    // No advice window is opened; only the message is shown.
    EXPECT_EQ(SchattingTijdstappen, nullptr);
    ASSERT_EQ(messages->Count(), 1);
    EXPECT_EQ(messages->messages[0].text, T(403));
}

// ---------------------------------------------------------------------------
// Capabilities

TEST_F(DialogTest, CapabilitiesBoxListsTheLimitsInEitherLanguage)
{
    for (const bool dutch : {false, true}) {
        // Written before StartShown so the form starts in that language.
        WriteLanguageSetting(dutch);
        StartShown();
        // The fixed format gives the fifth value with two decimals.
        NumberFormatCode = 1; // fixed
        form->Begrenzingen1->trigger();
        ProcessEvents();
        ASSERT_NE(CalidrexMogelijkheden, nullptr);
        EXPECT_EQ(CalidrexMogelijkheden->windowTitle(), T(411));
        const QStringList lines = CalidrexMogelijkheden->Memo1->toPlainText().split(QLatin1Char('\n'));
        // The box always has exactly 17 lines; the indexes below rely on that.
        ASSERT_EQ(lines.size(), 17);
        const std::pair<int, const char*> values[] = {
            {413, "10"}, {414, "25"}, {415, "50"}, {416, "50"}, {417, "2628000.00"}, {418, "25000000"}, {419, "50"},
        };
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(lines[2 + i], T(values[i].first) + QLatin1String(values[i].second)) << i;
            // The colons line up.
            EXPECT_EQ(lines[2 + i].indexOf(QLatin1Char(':')), lines[8].indexOf(QLatin1Char(':'))) << i;
        }
        EXPECT_EQ(lines[0], T(412));
        // A rule of 78 dashes under the heading, and one of 78 equals signs further down.
        EXPECT_EQ(lines[1], QString(78, QLatin1Char('-')));
        EXPECT_EQ(lines[11], T(420));
        EXPECT_EQ(lines[14], QString(78, QLatin1Char('=')));
        for (int i : {15, 16}) {
            bool number = false;
            lines[i].mid(lines[i].indexOf(QStringLiteral(": ")) + 2).toULongLong(&number);
            EXPECT_TRUE(number) << qPrintable(lines[i]);
        }
        // The value follows the label text T(422) and is above 0.
        EXPECT_GT(lines[15].mid(T(422).size()).toULongLong(), 0u);
        // The heap in use: this program has its windows on it, in every build
        // (also under the address sanitizer, whose allocator keeps the heap).
        EXPECT_GT(lines[16].mid(T(423).size()).toULongLong(), 0u) << qPrintable(lines[16]);
        EXPECT_TRUE(CalidrexMogelijkheden->Memo1->isReadOnly());
        // Destroying the form makes the next pass start again in the other language.
        form.reset();
        ProcessEvents();
    }
}
