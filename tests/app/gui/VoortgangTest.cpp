/*
 * Tests the calculation progress window through the CalculationProgress front end. It covers
 * opening and closing the single TVoortgang window held in Voortgang, the gauge, the elapsed-time
 * and estimate labels, Esc handling, how the window steps aside for message boxes, and how the
 * taskbar progress follows it. Each test runs on a fake clock that returns the fixture's now. A
 * test moves time forward by adding milliseconds to now and then calls Timer1Timer by hand instead
 * of waiting for the timer. Voortgang is null after Close, so tests touch it only between Open and
 * Close.
 */
#include "app/CalculationProgress.h"
#include "app/CalidrexDecla.h"
#include "app/MessageDlg.h"
#include "app/gui/CalidrexVoortgang.h"
#include "app/FormInstances.h"
#include "LauncherEntryBus.h"
#include "MessageRecorder.h"
#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

class Progress : public testing::Test {
protected:
    void SetUp() override
    {
        // The clock lambda captures this, so each call reads the current value of now rather than
        // the value it had at SetUp.
        SetProgressClock([this] { return now; });
        InstallGuiCalculationProgress();
    }
    void TearDown() override
    {
        // Closes any window the test left open, then runs pending deferred deletions, so that
        // window is gone before the GUI progress, the clock and the shell hooks are reset for the
        // next test.
        CalculationProgress().Close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetCalculationProgress(nullptr);
        SetProgressClock(nullptr);
        ShellHooks() = TShellHooks();
    }

    // Delivers the key synchronously and straight to the current window; Voortgang must be
    // non-null, so call this only while a window is open.
    static void Press(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(Voortgang, &press);
    }

    // Value the fake clock returns, in milliseconds; the tests add 1000 for each second that
    // should pass.
    qint64 now = 1'000'000;
};

} // namespace

// A second Open reuses the same window, and after Close the next Open builds a fresh one whose
// gauge starts at 0, so neither the 42 set earlier nor the 50 set with no window carries over.
TEST_F(Progress, OpenMakesOneWindowAndCloseHidesAndForgetsIt)
{
    // The offset picks which texts the window shows; with 10000 the title is the one checked
    // below.
    LanguageOffset = 10000;
    CalculationProgress().Open();
    TVoortgang* first = Voortgang;
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Voortgang Rekenproces (Esc knop: STOPPEN)"));
    EXPECT_TRUE(first->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(first->Timer1->isActive());

    CalculationProgress().Open();
    EXPECT_EQ(Voortgang, first);

    CalculationProgress().SetGauge(42);
    EXPECT_EQ(first->Gauge1->value(), 42);

    CalculationProgress().Close();
    EXPECT_EQ(Voortgang, nullptr);
    EXPECT_FALSE(first->isVisible());
    // Lets the closed window's deferred deletion run before the next Open.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    CalculationProgress().SetGauge(50); // no window: nothing happens
    CalculationProgress().Open();
    ASSERT_TRUE(Voortgang);
    EXPECT_EQ(Voortgang->Gauge1->value(), 0);
}

TEST_F(Progress, ElapsedTimeLabel)
{
    LanguageOffset = 20000;
    struct Case {
        qint64 seconds;
        const char* shown;
    };
    // Each case gives whole elapsed seconds and the text after the label's prefix; for example
    // 3723 s is 1 h (3600) + 2 min (120) + 3 s, and 90060 s is 25 h (90000) + 1 min + 0 s.
    const Case cases[] = {
        {0, "0 [s]"},
        {30, "30 [s]"},
        {3630, "30 [s]"}, // 1 h 0 min 30 s: the minutes are 0
        {65, "1 [min]: 5 [s]"},
        {3723, "1 [hour]: 2 [min]: 3 [s]"},
        {90060, "25 [hour]: 1 [min]: 0 [s]"}, // hours past a day keep counting
    };
    CalculationProgress().Open();
    const qint64 start = now;
    for (const Case& c : cases) {
        // The extra 400 ms shows that elapsed time is cut to whole seconds: 30.4 s still reads 30
        // [s].
        now = start + c.seconds * 1000 + 400;
        Voortgang->Timer1Timer();
        EXPECT_EQ(Voortgang->Label2->text(), QStringLiteral("Current calculation time: ") + QLatin1String(c.shown));
    }
    // A change of offset while the window is open shows at the next tick, here as the other prefix
    // for the same 30 s.
    LanguageOffset = 10000;
    now = start + 30'000;
    Voortgang->Timer1Timer();
    EXPECT_EQ(Voortgang->Label2->text(), QStringLiteral("Huidige rekentijd: 30 [s]"));
}

// At gauge 98 the timer keeps running; the tick after the gauge reaches 99 still writes the 5 s
// that passed, and then the timer stops.
TEST_F(Progress, ClockStopsWhenTheGaugeReaches99)
{
    CalculationProgress().Open();
    CalculationProgress().SetGauge(98);
    Voortgang->Timer1Timer();
    EXPECT_TRUE(Voortgang->Timer1->isActive());
    CalculationProgress().SetGauge(99);
    now += 5000;
    Voortgang->Timer1Timer();
    EXPECT_TRUE(Voortgang->Label2->text().endsWith(QStringLiteral("5 [s]")));
    EXPECT_FALSE(Voortgang->Timer1->isActive());
}

TEST_F(Progress, EstimateOfTheTotalCalculationTime)
{
    LanguageOffset = 20000;
    NumberFormatCode = 1; // fixed, left-aligned
    AlignPrefix = QStringLiteral("-");
    CalculationProgress().Open();
    now += 10'000;
    CalculationProgress().BepalenRestDuur(0.025, 60.0);
    EXPECT_EQ(Voortgang->Label1->text(),
              QStringLiteral("Total calculation time is about 400   [s]; total real time= 60.00   [min]"));
    EXPECT_EQ(Voortgang->Label1->palette().color(QPalette::WindowText), QColor(Qt::black));

    // The scientific format writes the same 400 as 4…E+02, so only the start and the exponent part
    // are checked.
    NumberFormatCode = 0; // scientific
    LanguageOffset = 10000;
    CalculationProgress().BepalenRestDuur(0.025, 60.0);
    EXPECT_TRUE(Voortgang->Label1->text().startsWith(QStringLiteral("Totale rekentijd is ongeveer  4")))
        << qPrintable(Voortgang->Label1->text());
    EXPECT_TRUE(Voortgang->Label1->text().contains(QStringLiteral("E+02 [s]; totale reële tijd=  6")));
}

// NogEvenGeduld shows its text in red; the next estimate (10 s at 0.5 done, so 20 s) turns the
// label black again.
TEST_F(Progress, StillMorePatienceInRed)
{
    LanguageOffset = 20000;
    CalculationProgress().Open();
    CalculationProgress().NogEvenGeduld();
    EXPECT_EQ(Voortgang->Label1->text(), QStringLiteral("Still more patience please"));
    EXPECT_EQ(Voortgang->Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
    now += 10'000;
    CalculationProgress().BepalenRestDuur(0.5, 1.0); // the estimate is black again
    EXPECT_EQ(Voortgang->Label1->palette().color(QPalette::WindowText), QColor(Qt::black));
}

// Esc stops the run: it sets StopRequested, clears the busy cursor through the shell hook, closes
// the window and shows message 410 once, as a localized information box with only OK.
TEST_F(Progress, EscStopsTheRunAndTellsTheUser)
{
    MessageRecorder messages;
    bool cursorRestored = false;
    ShellHooks().SetBusyCursor = [&](bool busy) { cursorRestored = !busy; };
    CalculationProgress().Open();
    TVoortgang* window = Voortgang;
    // Cleared first, so the check below proves that Esc is what set it.
    StopRequested = false;

    Press(Qt::Key_Escape);
    EXPECT_TRUE(StopRequested);
    EXPECT_TRUE(cursorRestored);
    EXPECT_EQ(Voortgang, nullptr);
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_TRUE(messages.Has(410));
    EXPECT_EQ(messages.messages[0].type, mtInformation);
    EXPECT_EQ(messages.messages[0].buttons, TMsgDlgButtons(mbOK));
    EXPECT_TRUE(messages.messages[0].localized);
}

// A key other than Esc withdraws a stop set earlier, shows no message and leaves the window open.
TEST_F(Progress, AnyOtherKeyClearsAPendingStop)
{
    MessageRecorder messages;
    CalculationProgress().Open();
    StopRequested = true;
    Press(Qt::Key_A);
    EXPECT_FALSE(StopRequested);
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_TRUE(Voortgang && Voortgang->isVisible());
}

// The key is posted, not sent, so it arrives only when ProcessMessages runs the event loop;
// StopRequested is cleared after posting to show that delivery happens there.
TEST_F(Progress, EscReachesTheWindowThroughTheEventLoop)
{
    MessageRecorder messages;
    CalculationProgress().Open();
    QCoreApplication::postEvent(Voortgang, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    StopRequested = false;
    CalculationProgress().ProcessMessages();
    EXPECT_TRUE(StopRequested);
}

// Minimised (the window manager offers it on the frame), the window comes back
// at once: the run's only way to stop stays in reach.
TEST_F(Progress, MinimisedWindowComesBack)
{
    // Processing events lets the window undo the minimise; Voortgang still holds the same pointer,
    // so the window was not rebuilt.
    CalculationProgress().Open();
    TVoortgang* window = Voortgang;
    window->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(window->isMinimized());
    QCoreApplication::processEvents();
    EXPECT_EQ(Voortgang, window);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
}

// The progress window stays on top of the other windows: it steps aside for a
// message box of the run (a message or a question), and comes back when the
// run polls again. A run that ends after its message leaves it closed.
TEST_F(Progress, StepsAsideForAMessageBoxAndComesBackWhenTheRunGoesOn)
{
    // Records, at each message box, whether the progress window is visible at that moment, and
    // answers OK.
    struct TSeen final : IMessagePresenter {
        int ShowMessage(const QString&, TMsgDlgType, TMsgDlgButtons, bool) override
        {
            progressVisible.push_back(Voortgang && Voortgang->isVisible());
            return mrOk;
        }
        std::vector<bool> progressVisible;
    } seen;
    // Keeps the previous presenter so it can be put back at the end.
    IMessagePresenter* before = SetMessagePresenter(&seen);

    CalculationProgress().Open();
    TVoortgang* window = Voortgang;
    LocalizedMessageDlg(QStringLiteral("message"), mtError, mbOK);
    LocalizedMessageDlg(QStringLiteral("question"), mtConfirmation, mbYes | mbNo, mbNo);
    // Both boxes found the window hidden, and it stays hidden but kept until the run polls again.
    EXPECT_EQ(seen.progressVisible, (std::vector<bool>{false, false}));
    EXPECT_EQ(Voortgang, window);
    EXPECT_FALSE(window->isVisible());
    CalculationProgress().ProcessMessages();
    EXPECT_EQ(Voortgang, window);
    EXPECT_TRUE(window->isVisible());

    LocalizedMessageDlg(QStringLiteral("the run ends"), mtError, mbOK);
    EXPECT_EQ(seen.progressVisible.back(), false);
    // After Close the poll must not bring the window back, so Voortgang ends null.
    CalculationProgress().Close();
    CalculationProgress().ProcessMessages();
    EXPECT_EQ(Voortgang, nullptr);
    SetMessagePresenter(before);
}

// The program's taskbar button shows the run's progress as task managers and
// docks read it from the session bus: the bar appears empty when the window
// opens, follows the gauge at the window's clock, empties at 99 %, and goes
// when the window closes, at the end of a run or by Esc.
TEST_F(Progress, TaskbarButtonFollowsTheGaugeAndHidesAtTheEnd)
{
    // Skips the test when Missing reports something the bus check needs.
    LauncherEntryBus bus;
    if (!bus.Missing().isEmpty())
        GTEST_SKIP() << qPrintable(bus.Missing());
    MessageRecorder messages;
    using U = LauncherEntryBus::Update;
    const QString app = QStringLiteral("application://calidrex.desktop");
    // The list of updates is cumulative, which is why the Esc part below slices off the first
    // five.
    const auto seen = [&bus](size_t count) { return bus.WaitForUpdates(count); };

    CalculationProgress().Open();
    EXPECT_EQ(seen(1), (std::vector<U>{{app, 0, true}}));
    CalculationProgress().SetGauge(42);
    Voortgang->Timer1Timer();
    CalculationProgress().SetGauge(99);
    Voortgang->Timer1Timer();
    CalculationProgress().Close();
    // Each update is the app URI, the progress fraction and whether it is shown: Open shows 0, the
    // ticks send 0.42 and 0.99, the tick at 99 then sends 0 as the clock stops, and Close hides
    // it.
    EXPECT_EQ(seen(5), (std::vector<U>{{app, 0, true}, {app, 0.42, true}, {app, 0.99, true}, {app, 0, true}, {app, 0, false}}));

    // A run stopped by Esc.
    CalculationProgress().Open();
    CalculationProgress().SetGauge(7);
    Voortgang->Timer1Timer();
    // Unlike a normal end, Esc hides the bar but keeps its last fraction, 0.07.
    Press(Qt::Key_Escape);
    const std::vector<U> updates = seen(8);
    EXPECT_EQ(std::vector<U>(updates.begin() + 5, updates.end()),
              (std::vector<U>{{app, 0, true}, {app, 0.07, true}, {app, 0.07, false}}));
}
