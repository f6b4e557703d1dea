// A value on screen in a window of the job, and a command that reads the job:
// the value typed and still in its field, typed and left, or not touched. The
// job file, the report's echo and the calculation hold what the window shows,
// or the user is asked first; the job a calculation reads does not change
// while it runs. One program start per window, its cases within it.
#include "RoadSupport.h"

#include "app/CalculationProgress.h"
#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/JobFile1D.h"
#include "app/JobFileName.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "app/gui/CalidrexAbout.h"
#include "app/gui/CalidrexBeschrijving.h"
#include "app/gui/CalidrexNumeriekScheidingsteken.h"
#include "app/gui/CalidrexStuurgrootheden.h"
#include "app/gui/DialogSupport.h"
#include "app/gui/SpinEdit.h"
#include "editors/CalidrexLagenInvoer.h"
#include "editors/CalidrexRandvoorwaarden.h"
#include "model3d/gui/CalidrexGeometrie3D.h"
#include "report_editor/CalidrexEditor.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest/QTest>

#include <functional>
#include <vector>

namespace {

enum class TState { Typed, Left, Untouched };

const char* StateName(TState s)
{
    switch (s) {
    case TState::Typed:
        return "typed, still in its field";
    case TState::Left:
        return "typed and left";
    case TState::Untouched:
        return "not touched";
    }
    return "";
}

// What a command does with the job: takes it as confirmed (a calculation, the
// echo, a save), replaces it, or neither.
enum class TKind { Confirms, Replaces, Exits, Language };

// A window of the job with one value a user types.
struct TWindowCase {
    const char* opener;                 // tool button or action that opens the window
    std::function<TCalidrexForm*()> window;
    std::function<QWidget*()> field;    // the field typed into (or the choice clicked)
    QString typed;                      // empty: a click on the field is the change
    bool storesOnLeave;                 // leaving the field stores the value into the job
    bool asks;                          // a change not confirmed by OK is asked about
    QString echoOfTyped;                // how the report's echo shows the typed value
    std::function<void()> cancel;       // puts the job back and closes the window
    std::vector<TState> states;
    // The window left alone leaves the job alone.
    bool untouchedKeepsJob = true;
    // Numbers that a report written after the change must not hold (its format before the change).
    QString formatBefore;
    // The commands that calculate are run too.
    bool calculations = true;
};

class TypedValueRoad : public WallJobRoadTest {
protected:
    void SetUp() override
    {
        WallJobRoadTest::SetUp();
        if (IsSkipped())
            return;
        // A short run: 1000 time steps, output at 5 and 10 minutes.
        ASSERT_TRUE(Read1DJobFile(job));
        TimeStepCount = 1000;
        OutputTimeCount = 2;
        OutputTimes[1] = 5;
        OutputTimes[2] = 10;
        ASSERT_TRUE(Write1DJobFile(job));
        example = exampleDir.filePath(QStringLiteral("Example.Calidrex"));
        ASSERT_TRUE(CopyExampleJob(example));
        ASSERT_TRUE(WriteExampleDirectory(example));
    }

    struct TCommand {
        const char* name;
        TKind kind;
        bool calculates;
        // Also typed and left, also without a change (typed and still in the
        // field is the state every command meets; a few of each kind are enough
        // for the others).
        bool leftToo, untouchedToo;
        std::function<void(TypedValueRoad&)> run;
    };

    // A click on a button of the main window's tool bar, else its menu item of that name.
    void ClickToolButton(const char* name)
    {
        if (auto* button = form->findChild<QToolButton*>(QString::fromLatin1(name))) {
            QTest::mouseClick(button, Qt::LeftButton);
            Settle();
        } else {
            Trigger(QString::fromLatin1(name));
        }
    }

    static std::vector<TCommand> Commands()
    {
        return {
            {"Echo", TKind::Confirms, false, false, true, [](TypedValueRoad& r) { r.Trigger(QStringLiteral("Echoinvoergegevens1")); }},
            {"Calculate", TKind::Confirms, true, true, true,
             [](TypedValueRoad& r) {
                 r.files.choices = {r.job};
                 r.ClickToolButton("SpeedButton1");
             }},
            {"Graph", TKind::Confirms, true, false, false, [](TypedValueRoad& r) { r.ClickToolButton("SpeedButton8"); }},
            {"Numerical output", TKind::Confirms, true, false, false, [](TypedValueRoad& r) { r.ClickToolButton("SpeedButton9"); }},
            {"Save", TKind::Confirms, false, true, true, [](TypedValueRoad& r) { r.Trigger(QStringLiteral("SaveItem")); }},
            {"Save As", TKind::Confirms, false, false, false,
             [](TypedValueRoad& r) {
                 r.files.choices = {r.job};
                 r.Trigger(QStringLiteral("BewaarAls1"));
             }},
            {"New", TKind::Replaces, false, true, false,
             [](TypedValueRoad& r) {
                 r.messages->Answer(mrNo);
                 r.Trigger(QStringLiteral("Nieuwprobleem1"));
             }},
            {"Open", TKind::Replaces, false, false, false,
             [](TypedValueRoad& r) {
                 r.messages->Answer(mrNo);
                 r.files.choices = {r.example};
                 r.Trigger(QStringLiteral("OpenItem"));
             }},
            {"Recent file", TKind::Replaces, false, false, false,
             [](TypedValueRoad& r) {
                 r.form->RecentFiles[0] = r.example;
                 r.form->MRUGDisplay();
                 r.messages->Answer(mrNo);
                 r.Trigger(QStringLiteral("MRUG1"));
             }},
            {"Example", TKind::Replaces, false, false, false,
             [](TypedValueRoad& r) {
                 r.Trigger(QStringLiteral("About1"));
                 ASSERT_TRUE(WaitFor([] { return AboutBox && AboutBox->isVisible(); }));
                 r.messages->Answer(mrNo);
                 AboutBox->SpeedButton1->click();
                 Settle();
                 CloseInstance(AboutBox);
                 Settle();
             }},
            {"Exit", TKind::Exits, false, true, false,
             [](TypedValueRoad& r) {
                 r.messages->Answer(mrYes); // close the program?
                 r.messages->Answer(mrNo);  // ... with changes not confirmed?
                 r.Trigger(QStringLiteral("ExitItem"));
             }},
            {"Language", TKind::Language, false, false, true,
             [](TypedValueRoad& r) { r.Trigger(QStringLiteral("UitvoerNEDERLANDS1")); }},
        };
    }

    // The window open with the value in the state.
    void Prepare(const TWindowCase& w, TState state)
    {
        ClickToolButton(w.opener);
        TCalidrexForm* window = w.window();
        ASSERT_TRUE(window && window->isVisible()) << "the window did not open";
        QWidget* field = w.field();
        ASSERT_TRUE(field);
        if (state == TState::Untouched)
            return;
        // The keyboard in the program, after a window of another program had it.
        if (!window->isActiveWindow())
            Activate(window->window());
        if (auto* edit = qobject_cast<QLineEdit*>(field)) {
            TypeKeys(edit, w.typed);
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(field)) {
            memo->setFocus();
            Settle();
            memo->selectAll();
            QTest::keyClicks(memo, w.typed);
        } else { // a choice: a click on its circle
            QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(8, field->height() / 2));
        }
        Settle();
        ASSERT_EQ(QApplication::focusWidget(), field) << "the field has not the keyboard";
        if (state == TState::Left) {
            QWidget* next = field->nextInFocusChain();
            while (next != field && !(next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)))
                next = next->nextInFocusChain();
            next->setFocus(Qt::TabFocusReason);
            Settle();
        }
    }

    bool AskedUnconfirmed(const TWindowCase& w) const
    {
        const QString text = LoadUIText(4410).arg(w.window() ? w.window()->windowTitle() : QString());
        for (const RecordedMessage& m : messages->messages)
            if (m.text == text)
                return true;
        return false;
    }

    QString ReportText() const { return QString::fromLatin1(FileBytes(ReportFileOf(job))); }

    // Runs every command on the window in each of its states.
    void Walk(const TWindowCase& w)
    {
        StartProgram({job});
        ASSERT_EQ(JobFileOf(JobFileName), job);
        const TJobData opened = Job;
        const QByteArray file = FileBytes(job);
        for (TState state : w.states) {
            for (const TCommand& c : Commands()) {
                const bool changed = state != TState::Untouched;
                // Without a change the commands that replace the job or close the program just do so.
                if ((state == TState::Untouched && !c.untouchedToo) || (state == TState::Left && !c.leftToo))
                    continue;
                // A window that stores at once asks nothing when the program closes,
                // and its choices that are not the job's go with any job.
                if (!w.asks && (c.kind == TKind::Exits || (c.kind == TKind::Replaces && !w.storesOnLeave)))
                    continue;
                if (c.calculates && !w.calculations)
                    continue;
                SCOPED_TRACE(std::string(c.name) + ", " + StateName(state));
                QFile::remove(ReportFileOf(job));
                Prepare(w, state);
                if (HasFatalFailure())
                    return;
                const QString shown = qobject_cast<QLineEdit*>(w.field())
                                          ? qobject_cast<QLineEdit*>(w.field())->text()
                                          : QString();
                const TJobData before = Job;
                messages->Clear();
                files.requests.clear();
                c.run(*this);
                if (c.calculates)
                    WaitFor([] { return !CalculationRunning() && QApplication::activeModalWidget() == nullptr; }, 120000);
                Settle();
                ASSERT_FALSE(CalculationRunning());
                ASSERT_TRUE(form->isVisible()) << "the program closed";
                const QString report = ReportText();

                if (changed && w.asks) {
                    switch (c.kind) {
                    case TKind::Confirms:
                        EXPECT_TRUE(AskedUnconfirmed(w)) << "the unconfirmed change was not asked about";
                        EXPECT_EQ(FileBytes(job), file) << "the job file was written";
                        EXPECT_TRUE(report.isEmpty()) << "a report was written";
                        EXPECT_TRUE(files.requests.empty()) << "a file dialog came";
                        break;
                    case TKind::Replaces:
                        EXPECT_TRUE(messages->Has(1402) || messages->Has(1410)) << "the job went without a question";
                        EXPECT_EQ(JobFileOf(JobFileName), job) << "another job came in";
                        break;
                    case TKind::Exits:
                        EXPECT_TRUE(messages->Has(61));
                        EXPECT_TRUE(messages->messages.size() == 2
                                    && messages->messages[1].text
                                           == LoadUIText(4417).arg(w.window() ? w.window()->windowTitle() : QString()))
                            << "the unconfirmed change was not asked about";
                        break;
                    case TKind::Language:
                        break;
                    }
                    ASSERT_TRUE(w.window() && w.window()->isVisible()) << "the window closed";
                    // As leaving the field would.
                    EXPECT_EQ(!(Job == before) || !(Job == opened), w.storesOnLeave)
                        << "the job holds other than leaving the field gives";
                    if (auto* edit = qobject_cast<QLineEdit*>(w.field()))
                        EXPECT_EQ(StrToReal(edit->text()), StrToReal(shown)) << "the field lost what was typed";
                } else {
                    EXPECT_FALSE(AskedUnconfirmed(w)) << "asked about a change not made";
                    if (c.kind == TKind::Replaces) { // a stored change
                        EXPECT_TRUE(messages->Has(1402) || messages->Has(1410)) << "the job went without a question";
                        EXPECT_EQ(JobFileOf(JobFileName), job) << "another job came in";
                    }
                    if (c.kind == TKind::Confirms) {
                        // A job changed by a stored field is saved under a name the user gives.
                        const bool saveAs = c.name == std::string("Save As") || (changed && w.storesOnLeave);
                        EXPECT_TRUE(files.requests.size() <= (saveAs ? 1u : 0u)) << "a file dialog came";
                        if (changed && std::string(c.name).rfind("Save", 0) == 0)
                            EXPECT_EQ(FileBytes(job) != file, w.storesOnLeave) << "the job file is not what the window shows";
                        if (!report.isEmpty())
                            EXPECT_EQ(report.contains(w.echoOfTyped), changed)
                                << "the report's echo is not what the window shows";
                        if (c.name == std::string("Echo") || c.name == std::string("Calculate"))
                            EXPECT_FALSE(report.isEmpty()) << "no report";
                    }
                    if (!changed && w.untouchedKeepsJob) {
                        EXPECT_TRUE(Job == opened) << "the job changed";
                        EXPECT_EQ(FileBytes(job), file) << "the job file changed";
                    }
                    // A report of one run speaks with one voice: its echo and its
                    // results are written in the same format.
                    if (changed && !w.formatBefore.isEmpty() && !report.isEmpty())
                        EXPECT_FALSE(report.contains(QRegularExpression(w.formatBefore)))
                            << "the report changed its format during the run";
                }
                if (c.kind == TKind::Language)
                    Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
                if (state == TState::Typed && c.name == std::string("Calculate"))
                    SaveShot(Screen(), QStringLiteral("typed-%1-%2").arg(QString::fromLatin1(w.opener),
                                                                          QString::fromLatin1(c.name).replace(' ', '-')));
                w.cancel();
                Settle();
                if (w.asks) {
                    EXPECT_TRUE(Job == opened) << "Cancel left a change in the job";
                } else { // a window without Cancel: the job back as opened
                    Job = opened;
                    QFile out(job);
                    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
                }
                JobModified = false;
            }
        }
    }

    QTemporaryDir exampleDir;
    QString example;
};

const std::vector<TState> AllStates = {TState::Typed, TState::Left, TState::Untouched};

} // namespace

TEST_F(TypedValueRoad, LayerForm)
{
    Walk({"SpeedButton4", [] { return static_cast<TCalidrexForm*>(Form4); }, [] { return Form4->MaskEdit4; },
          QStringLiteral("0.03"), true, true, QStringLiteral("2.35E+03  3.00E-02"),
          [] {
              if (Form4)
                  Form4->BitBtn2->click();
          },
          AllStates, true, QString(), true});
}

TEST_F(TypedValueRoad, BoundaryEditor)
{
    Walk({"SpeedButton3", [] { return static_cast<TCalidrexForm*>(Randvoorwaarden); },
          [] { return Randvoorwaarden->MaskEdit16; }, QStringLiteral("30"), true, true, QStringLiteral("is:  3.0E+01"),
          [] {
              if (Randvoorwaarden)
                  Randvoorwaarden->BitBtn2->click();
          },
          AllStates, true, QString(), true});
}

TEST_F(TypedValueRoad, ControlQuantities)
{
    Walk({"SpeedButton5", [] { return static_cast<TCalidrexForm*>(Stuurgrootheden); },
          [] { return Stuurgrootheden->SpinEdit2->Edit(); }, QStringLiteral("2000"), true, true,
          LoadUIText(134) + QStringLiteral("2000"),
          [] {
              if (Stuurgrootheden)
                  Stuurgrootheden->CancelButton->click();
          },
          AllStates, true, QString(), true});
}

TEST_F(TypedValueRoad, ProblemDescription)
{
    Walk({"SpeedButton6", [] { return static_cast<TCalidrexForm*>(Form3); }, [] { return Form3->Memo1; },
          QStringLiteral("Tunnel lining, north portal"), false, true, QStringLiteral("Tunnel lining, north portal"),
          [] {
              if (Form3)
                  Form3->CancelButton->click();
          },
          AllStates, true, QString(), true});
}

// The separator takes effect with the click: the echo shows it at once, and a
// calculation started at once writes its whole report with it.
TEST_F(TypedValueRoad, NumberFormat)
{
    Walk({"Uitvoerwetenschappelijkformaat1", [] { return static_cast<TCalidrexForm*>(NumeriekFormaatSetUp); },
          [] { return NumeriekFormaatSetUp->RadioGroup1->Item(2); }, QString(), false, false,
          QStringLiteral("2,35E+03  1,00E-02"),
          [] {
              if (!NumeriekFormaatSetUp)
                  return;
              QWidget* point = NumeriekFormaatSetUp->RadioGroup1->Item(1);
              QTest::mouseClick(point, Qt::LeftButton, Qt::NoModifier, QPoint(8, point->height() / 2));
              NumeriekFormaatSetUp->OKButton->click();
          },
          {TState::Typed}, true, QStringLiteral("\\d\\.\\d+E[+-]\\d"), true});
}

namespace {

// The same on the column, a three-dimensional job.
class TypedValue3DRoad : public TypedValueRoad {
protected:
    void SetUp() override
    {
        TypedValueRoad::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(Features3DEnabled);
        job = dir.filePath(QStringLiteral("column.Calidrex3D"));
        ASSERT_TRUE(QFile::copy(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D"), job));
        QFile::setPermissions(job, QFile::permissions(job) | QFileDevice::WriteOwner);
    }
};

} // namespace

// The geometry window stores a field when it is left and has no Cancel: the
// density of the base material typed is echoed and saved, and a job replaced
// after it asks first.
TEST_F(TypedValue3DRoad, GeometryWindow)
{
    TWindowCase w{"SpeedButton4", [] { return static_cast<TCalidrexForm*>(Geometrie3D); },
                  [] { return Geometrie3D->MaskEdit3; }, QStringLiteral("2500"), true, false,
                  RealToStr(8, 8, 3, 2500.0).trimmed(), // as the echo writes a density
                  [] {
                      if (Geometrie3D)
                          Geometrie3D->BitBtn2->click();
                  },
                  {TState::Typed, TState::Untouched}, true, QString(),
                  false}; // a three-dimensional run takes long and leaves its grid and results in the job
    Walk(w);
}
