/*
 * Provides the progress window of a calculation run and the adapter that connects it to the core's
 * progress interface. TGuiCalculationProgress creates the single global Voortgang window on Open,
 * forwards gauge and estimate calls, hides it for a message box and shows it again on the next
 * ProcessMessages. A 500 ms timer refreshes the elapsed-time label and mirrors the gauge on the
 * taskbar button. Esc, or a close by the window manager, goes through StopRun, which sets
 * StopRequested, closes the window and tells the user. Every real close clears Voortgang and
 * deletes the window. Elapsed time is read from a replaceable clock.
 */
#include "app/gui/CalidrexVoortgang.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/MessageDlg.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/ScreenScaling.h"
#include "app/ShellHooks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// Empty by default, in which case ClockNow uses the system time in milliseconds.
TProgressClock g_clock;

qint64 ClockNow()
{
    return g_clock ? g_clock() : QDateTime::currentMSecsSinceEpoch();
}

} // namespace

void SetProgressClock(TProgressClock clock)
{
    g_clock = std::move(clock);
}

TVoortgang::TVoortgang(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Voortgang"));
    // Strong focus lets the window receive Esc in keyPressEvent; the gauge takes no focus, so keys
    // reach the window.
    setFocusPolicy(Qt::StrongFocus);

    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Gauge1->setAlignment(Qt::AlignCenter);
    QPalette gaugeColours = Gauge1->palette();
    gaugeColours.setColor(QPalette::Highlight, Qt::blue);
    gaugeColours.setColor(QPalette::HighlightedText, Qt::white);
    gaugeColours.setColor(QPalette::Base, Qt::white);
    Gauge1->setPalette(gaugeColours);
    QFont gaugeFont = Gauge1->font();
    gaugeFont.setBold(true);
    Gauge1->setFont(gaugeFont);
    Gauge1->setFocusPolicy(Qt::NoFocus);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TVoortgang::Timer1Timer);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Gauge1);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    resize(540, 110);

    // FormCreate records StartTijd and starts the timer, so elapsed time counts from construction.
    FormCreate();
}

TVoortgang::~TVoortgang()
{
    if (Voortgang == this)
        Voortgang = nullptr;
}

void TVoortgang::FormCreate()
{
    ScaleFormToScreen(this);
    StartTijd = ClockNow();
    setWindowTitle(LoadUIText(409));
    Timer1->start();
    Taskbar1.ProgressMaxValue = 100;
    Taskbar1.SetProgressState(TTaskbarProgressState::Normal);
    Taskbar1.SetProgressValue(0);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = rect();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

double TVoortgang::ElapsedSeconds() const
{
    return (ClockNow() - StartTijd) / 1000.0;
}

void TVoortgang::Timer1Timer()
{
    // qMax keeps a clock set back before StartTijd from producing negative parts. Example: 3725 s
    // gives 1 hour, 2 minutes and 5 seconds; 125 s gives "2 [min]: 5 [s]".
    const qint64 total = qMax<qint64>(0, (ClockNow() - StartTijd) / 1000);
    const qint64 hours = total / 3600;
    const qint64 minutes = total / 60 % 60;
    const qint64 seconds = total % 60;

    QString text = LoadUIText(1168);
    if (minutes == 0)
        text += QString::number(seconds) + QStringLiteral(" [s]");
    else if (hours != 0)
        text += QString::number(hours) + QStringLiteral(" [hour]: ") + QString::number(minutes)
                + QStringLiteral(" [min]: ") + QString::number(seconds) + QStringLiteral(" [s]");
    else
        text += QString::number(minutes) + QStringLiteral(" [min]: ") + QString::number(seconds)
                + QStringLiteral(" [s]");
    Label2->setText(text);

    // At 99 or more the taskbar value resets to 0 and the timer stops, so the elapsed-time label
    // freezes there.
    Taskbar1.SetProgressValue(Gauge1->value());
    if (Taskbar1.ProgressValue() >= 99) {
        Taskbar1.SetProgressValue(0);
        Timer1->stop();
    }
}

void TVoortgang::BepalenRestDuur(double Percentage, double TotaleReeleTijd)
{
    QPalette pal = Label1->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    Label1->setPalette(pal);
    // Black undoes the red set by NogEvenGeduld. The estimate is ElapsedSeconds() divided by
    // Percentage as passed: 30 s elapsed with Percentage 0.25 gives 120.
    Label1->setText(LoadUIText(940) + RealToStr(5, 5, 0, ElapsedSeconds() / Percentage) + QStringLiteral(" [s]")
                    + QStringLiteral("; ") + LoadUIText(973) + QStringLiteral("= ")
                    + RealToStr(7, 7, 2, TotaleReeleTijd) + QStringLiteral(" [min]"));
}

void TVoortgang::NogEvenGeduld()
{
    QPalette pal = Label1->palette();
    pal.setColor(QPalette::WindowText, Qt::red);
    Label1->setPalette(pal);
    Label1->setText(LoadUIText(1164));
}

void TVoortgang::StopRun()
{
    // Asked twice (a second close while the first waits): once is enough.
    if (Voortgang != this)
        return;
    // Set before the window closes, so the flag is already up when the modal message runs.
    StopRequested = true;
    RestoreCursor();
    // A programmatic close is not spontaneous, so closeEvent clears Voortgang, stops the timer and
    // deletes the window, and the message appears after the window has gone.
    close();
    LocalizedMessageDlg(LoadUIText(410), mtInformation, mbOK);
}

void TVoortgang::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        StopRun();
    else
        StopRequested = false;
    event->accept();
}

void TVoortgang::closeEvent(QCloseEvent* event)
{
    // The window manager's close (close box, Alt+F4) stops the run, as Esc
    // does: a run without its window could not be stopped any more.
    if (event->spontaneous() && Voortgang == this) {
        event->ignore();
        // The close is refused and StopRun is queued, so its own close and modal message run after
        // this handler returns.
        QMetaObject::invokeMethod(this, &TVoortgang::StopRun, Qt::QueuedConnection);
        return;
    }
    if (Voortgang == this)
        Voortgang = nullptr;
    Timer1->stop();
    Taskbar1.SetProgressState(TTaskbarProgressState::None);
    event->accept();
    // Nobody reaches a closed window again (every run makes a new one): free it.
    deleteLater();
}

bool TVoortgang::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        ScaleControlsForDpi(this);
    // Minimised, the window and its Esc would be out of reach while the run
    // goes on: it comes back at once.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && isVisible())
        QMetaObject::invokeMethod(this, [this] {
            // Checked again when the queued call runs, because the window may have been restored
            // or hidden in the meantime.
            if (isMinimized() && isVisible()) {
                showNormal();
                raise();
                activateWindow();
            }
        }, Qt::QueuedConnection);
    return QWidget::event(event);
}

void TGuiCalculationProgress::Open()
{
    // Cleared so that a later ProcessMessages does not reopen the window a second time.
    aside_ = false;
    // A closed window has cleared Voortgang, so each run after a close gets a fresh window.
    if (!Voortgang)
        Voortgang = new TVoortgang;
    Voortgang->show();
    Voortgang->raise();
    Voortgang->activateWindow();
    Voortgang->setFocus();
}

void TGuiCalculationProgress::SetGauge(int percent)
{
    if (Voortgang)
        Voortgang->Gauge1->setValue(qBound(0, percent, 100));
}

void TGuiCalculationProgress::BepalenRestDuur(double Percentage, double TotaleReeleTijd)
{
    if (Voortgang)
        Voortgang->BepalenRestDuur(Percentage, TotaleReeleTijd);
}

void TGuiCalculationProgress::NogEvenGeduld()
{
    if (Voortgang)
        Voortgang->NogEvenGeduld();
}

void TGuiCalculationProgress::ProcessMessages()
{
    // The run goes on after a message: the window is back.
    if (std::exchange(aside_, false) && Voortgang)
        Open();
    // Within 15 ms of the last pass nothing is processed; the first call always processes, because
    // the timer is not yet valid.
    if (lastEvents_.isValid() && lastEvents_.elapsed() < EventIntervalMs)
        return;
    QCoreApplication::processEvents();
    lastEvents_.start();
}

void TGuiCalculationProgress::Close()
{
    aside_ = false;
    if (Voortgang)
        Voortgang->close();
}

void TGuiCalculationProgress::StepAside()
{
    // With no visible window, aside_ stays false and ProcessMessages will not reopen it.
    if (!Voortgang || !Voortgang->isVisible())
        return;
    Voortgang->hide();
    aside_ = true;
}

void InstallGuiCalculationProgress()
{
    // The function-static object lives until program end, so the registered pointer stays valid.
    static TGuiCalculationProgress progress;
    SetCalculationProgress(&progress);
}
