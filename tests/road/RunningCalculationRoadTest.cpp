// Commands during a calculation: the solver keeps the windows alive, so the
// user reaches the menus and the open windows while it runs. What would replace
// or change the job, or write into its report, waits for the end of the run;
// the run's report goes into the file of the job that was calculated.
#include "LauncherEntryBus.h"
#include "RoadSupport.h"
#include "XWindows.h"

#include "app/CalculationProgress.h"
#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/CalidrexVoortgang.h"
#include "app/gui/GuiMessageDlg.h"
#include "editors/CalidrexLagenInvoer.h"
#include "report_editor/CalidrexEditor.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

bool WriteLongJobBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

class RunningCalculationRoad : public WallJobRoadTest {
protected:
    void TearDown() override
    {
        if (presenter) {
            presenter->OnShown = nullptr;
            SetMessagePresenter(before);
        }
        if (!messages)
            messages = std::make_unique<MessageRecorder>();
        RoadTest::TearDown();
    }

    // The program's own message boxes show: each is photographed once, its
    // text kept, and closed with its first button.
    void ShowRealMessages(const QString& shot = QStringLiteral("running-calculation-refused"))
    {
        messages.reset();
        before = MessagePresenter();
        presenter = &InstallGuiMessagePresenter();
        presenter->OnShown = [this, shot](QMessageBox& box) {
            Settle();
            shown << box.text();
            if (shown.size() == 1)
                SaveShot(Screen(), shot);
            box.buttons().value(0)->click();
        };
    }

    QStringList shown;
    TGuiMessagePresenter* presenter = nullptr;
    IMessagePresenter* before = nullptr;
};

} // namespace

// A long job (many time steps) is calculated with the layer form open. While
// the progress window shows: File > Open of another job, File > New, a second
// Calculate, the layer form's OK and Exit each say that a calculation runs and
// change nothing. At the end the report of the wall is whole and in Wall.TMU;
// the other job's report and an untitled one were never written.
TEST_F(RunningCalculationRoad, CommandsDuringTheRunWaitAndTheReportKeepsItsFile)
{
    QByteArray longJob = FileBytes(job);
    ASSERT_TRUE(longJob.contains("\r\n30000 7 "));
    ASSERT_TRUE(WriteLongJobBytes(job, longJob.replace("\r\n30000 7 ", "\r\n60000 7 ")));
    const QString other = dir.filePath(QStringLiteral("Other.Calidrex"));
    ASSERT_TRUE(CopyExampleJob(other));
    const QByteArray otherBytes = FileBytes(other);
    const QString report = dir.filePath(QStringLiteral("Wall.TMU"));

    StartProgram({job});
    ASSERT_EQ(TimeStepCount, 60000);
    Trigger(QStringLiteral("GroothedenLagen"));
    ASSERT_TRUE(WaitFor([] { return Form4 != nullptr && Form4->isVisible(); }));
    const TJobData calculated = Job;
    ShowRealMessages();

    // The commands, one after the other, while the run goes on.
    struct TStep {
        const char* name;
        std::function<void()> run;
    };
    std::vector<TStep> steps = {
        {"Open", [this, other] {
             files.choices = {other};
             Trigger(QStringLiteral("OpenItem"));
         }},
        {"New", [this] { Trigger(QStringLiteral("Nieuwprobleem1")); }},
        {"Calculate", [this] { Trigger(QStringLiteral("Berekening1")); }},
        {"Layer form OK", [] {
             if (Form4)
                 QTest::mouseClick(Form4->BitBtn1, Qt::LeftButton);
         }},
        {"Exit", [this] { Trigger(QStringLiteral("ExitItem")); }},
    };
    size_t next = 0;
    QStringList during; // the messages of each step, taken while the run went on
    bool wasRunning = true;
    size_t requestsBefore = 0;
    QTimer script;
    QObject::connect(&script, &QTimer::timeout, [&] {
        if (next >= steps.size() || !Voortgang || !Voortgang->isVisible())
            return;
        script.stop();
        if (next == 0) {
            requestsBefore = files.requests.size();
            SaveShot(Screen(), QStringLiteral("running-calculation-progress"));
        }
        const qsizetype before = shown.size();
        steps[next].run();
        Settle();
        wasRunning = wasRunning && CalculationRunning();
        during << QString::fromLatin1(steps[next].name) + QStringLiteral(": ") + shown.mid(before).join(QLatin1Char('|'));
        ++next;
        script.start(20);
    });
    script.start(20);
    // The run, with the commands in it, takes place inside the command.
    Trigger(QStringLiteral("Berekening1"));
    script.stop();
    ASSERT_TRUE(WaitFor([] { return EditForm != nullptr && ResultsUpToDate; }));
    Settle();
    SaveShot(Screen(), QStringLiteral("running-calculation-after"));

    ASSERT_EQ(next, steps.size()) << "the run ended before every command was tried";
    EXPECT_TRUE(wasRunning) << "the run ended during the commands";
    const QString refused = LoadUIText(TextCalculationRunning);
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(during.value(qsizetype(i)), QString::fromLatin1(steps[i].name) + QStringLiteral(": ") + refused);
    EXPECT_EQ(files.requests.size(), requestsBefore) << "a file dialog was shown during the run";

    // The job is the one calculated, under its own name; the layer form is still open.
    EXPECT_TRUE(Job == calculated);
    EXPECT_NE(Form4, nullptr);
    EXPECT_EQ(QDir::cleanPath(JobFileName), QDir::cleanPath(report));
    // The whole report of the wall in its own file, shown in the editor.
    const QByteArray written = FileBytes(report);
    EXPECT_TRUE(written.startsWith("{\\rtf1")) << written.left(80).toStdString();
    EXPECT_TRUE(written.contains(LoadUIText(79).toLatin1()));
    EXPECT_TRUE(written.contains(LoadUIText(78).toLatin1()));
    ASSERT_NE(EditForm, nullptr);
    EXPECT_EQ(QDir::cleanPath(EditForm->Filename), QDir::cleanPath(report));
    // Nothing went to the other job or to an untitled one.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Other.TMU"))));
    EXPECT_EQ(FileBytes(other), otherBytes);
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(UntitledJobName)));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(UntitledJobName + QStringLiteral(".TMU"))));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.TMU*"), UntitledJobName + QLatin1Char('*')}, QDir::Files),
              QStringList{QStringLiteral("Wall.TMU")});
}

// A run that diverges (the example with 120 time steps): its message box is
// shown with the progress window, which stays on top of the others, out of
// the way; after OK the end of the run leaves the progress window closed.
TEST_F(RunningCalculationRoad, DivergenceMessageIsNotUnderTheProgressWindow)
{
    QByteArray bytes = FileBytes(job);
    ASSERT_TRUE(bytes.contains("\r\n30000 7 "));
    ASSERT_TRUE(WriteLongJobBytes(job, bytes.replace("\r\n30000 7 ", "\r\n120 7 ")));
    StartProgram({job});
    ASSERT_EQ(TimeStepCount, 120);
    messages.reset();
    before = MessagePresenter();
    presenter = &InstallGuiMessagePresenter();
    bool progressOpen = false, progressVisible = true;
    presenter->OnShown = [&](QMessageBox& box) {
        Settle();
        shown << box.text();
        progressOpen = Voortgang != nullptr;
        progressVisible = Voortgang && Voortgang->isVisible();
        SaveShot(Screen(), QStringLiteral("running-calculation-divergence"));
        box.buttons().value(0)->click();
    };
    Trigger(QStringLiteral("Berekening1"));
    Settle();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(progressOpen) << "the run's progress window was not open at its message";
    EXPECT_FALSE(progressVisible) << "the progress window stands over the message box";
    EXPECT_EQ(Voortgang, nullptr);
    EXPECT_TRUE(StopRequested);
}

namespace {

// Notes whether a window was ever minimised.
class MinimisedWatch : public QObject {
public:
    bool minimised = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange)
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->isMinimized())
                minimised = true;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// A long run (700,000 time steps) under a window manager (openbox). The
// progress window minimised comes back at once, the run going on; closed by
// the window manager (Alt+F4) it stops the run as Esc does: the user is told,
// the run ends long before its end, and its report says that it was stopped.
TEST_F(RunningCalculationRoad, ClosingTheProgressWindowStopsTheRun)
{
    const WindowManager wm;
    if (!wm.Running())
        GTEST_SKIP() << "openbox is missing or did not start";
    QByteArray longJob = FileBytes(job);
    ASSERT_TRUE(longJob.contains("\r\n30000 7 "));
    ASSERT_TRUE(WriteLongJobBytes(job, longJob.replace("\r\n30000 7 ", "\r\n700000 7 ")));
    const QString report = dir.filePath(QStringLiteral("Wall.TMU"));
    StartProgram({job});
    ShowRealMessages(QStringLiteral("progress-window-closed-stops"));

    MinimisedWatch watch;
    bool minimised = false, cameBack = false, runningAfter = false, closeSent = false;
    int gaugeAtClose = 100;
    QTimer script;
    QObject::connect(&script, &QTimer::timeout, [&] {
        // Once the window manager shows the window.
        if (!Voortgang || !Voortgang->isVisible() || FrameOnScreen(Voortgang->winId()).isNull() ||
            !XWindowViewable(Voortgang->winId()))
            return;
        script.stop();
        QPointer<TVoortgang> window = Voortgang;
        const QString id = QString::number(window->winId());
        window->installEventFilter(&watch);
        // The window manager may pass over a request that comes while it still
        // sets the window up: asked again until it has minimised the window.
        for (int i = 0; i < 20 && window && !watch.minimised; ++i) {
            Xdotool({QStringLiteral("windowminimize"), id});
            WaitFor([&watch] { return watch.minimised; }, 500);
        }
        minimised = watch.minimised;
        cameBack = WaitFor([&window] { return window && !window->isMinimized() && XWindowViewable(window->winId()); },
                           10000);
        runningAfter = CalculationRunning() && !StopRequested;
        Settle();
        SaveShot(Screen(), QStringLiteral("progress-window-after-minimise"));
        if (!window)
            return;
        window->removeEventFilter(&watch);
        Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
        gaugeAtClose = window->Gauge1->value();
        closeSent = Xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
    });
    script.start(20);
    // The run, and what the script does in it, takes place inside the command.
    Trigger(QStringLiteral("Berekening1"));
    script.stop();
    Settle();
    SaveShot(Screen(), QStringLiteral("progress-window-closed"));

    EXPECT_TRUE(minimised) << "the window manager did not minimise the progress window";
    EXPECT_TRUE(cameBack) << "the minimised progress window stayed out of reach";
    EXPECT_TRUE(runningAfter) << "minimising stopped the run";
    ASSERT_TRUE(closeSent);
    EXPECT_EQ(shown, QStringList{LoadUIText(410)});
    EXPECT_TRUE(StopRequested);
    EXPECT_FALSE(CalculationRunning());
    EXPECT_EQ(Voortgang, nullptr);
    EXPECT_LT(gaugeAtClose, 50) << "the run was near its end when closed";
    EXPECT_FALSE(ResultsUpToDate);
    EXPECT_EQ(EditForm, nullptr) << "a report opened as after a whole run";
    EXPECT_TRUE(FileBytes(report).contains(LoadUIText(1300).toLatin1()));
}

// The run's progress on the program's taskbar button, as a task manager reads
// it from the session bus: the bar appears empty when the run starts, grows
// with the gauge, and goes when the run ends and its report opens.
TEST_F(RunningCalculationRoad, TaskbarButtonShowsTheRunsProgress)
{
    LauncherEntryBus bus;
    if (!bus.Missing().isEmpty())
        GTEST_SKIP() << qPrintable(bus.Missing());
    StartProgram({job});
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([] { return EditForm != nullptr && ResultsUpToDate; }, 180000));
    std::vector<LauncherEntryBus::Update> updates;
    ASSERT_TRUE(WaitFor([&] {
        updates = bus.Updates();
        return !updates.empty() && !updates.back().visible;
    })) << updates.size() << " updates, the last one shown";
    SaveShot(Screen(), QStringLiteral("taskbar-after-the-run"));

    const QString app = QStringLiteral("application://calidrex.desktop");
    ASSERT_GE(updates.size(), 3u);
    EXPECT_EQ(updates.front(), (LauncherEntryBus::Update{app, 0, true}));
    int between = 0;
    for (size_t i = 0; i + 1 < updates.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(updates[i].app, app);
        EXPECT_TRUE(updates[i].visible);
        EXPECT_GE(updates[i].progress, 0.0);
        EXPECT_LT(updates[i].progress, 1.0);
        // Growing, but for the return to empty at 99 %.
        if (i > 0 && updates[i].progress != 0)
            EXPECT_GT(updates[i].progress, updates[i - 1].progress);
        between += updates[i].progress > 0 && updates[i].progress < 0.99;
    }
    EXPECT_GT(between, 0) << "the bar never showed a part of the run";
    EXPECT_EQ(updates.back().app, app);
    EXPECT_FALSE(updates.back().visible);
}
