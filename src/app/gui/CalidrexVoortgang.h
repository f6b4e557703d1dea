#pragma once
// The progress window of a running calculation: gauge, elapsed time, estimate
// of the total calculation time, the progress on the program's taskbar button;
// Esc (or closing the window) stops the run.

#include "app/CalculationProgress.h"
#include "app/gui/TaskbarProgress.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QTimer;

// Milliseconds on the clock the window measures elapsed time with.
using TProgressClock = std::function<qint64()>;
// Replaces the clock (tests); an empty function restores the system clock.
void SetProgressClock(TProgressClock clock);

class TVoortgang : public QWidget {
    Q_OBJECT
public:
    explicit TVoortgang(QWidget* parent = nullptr);
    ~TVoortgang() override;

    void BepalenRestDuur(double Percentage, double TotaleReeleTijd);
    void NogEvenGeduld();
    void Timer1Timer();

    QProgressBar* Gauge1;
    QLabel* Label1;
    QLabel* Label2;
    QTimer* Timer1;
    TTaskbarProgress Taskbar1; // the program's taskbar button
    qint64 StartTijd; // clock milliseconds at creation

    // Esc, or a close by the window manager: the run stops and the user is told.
    void StopRun();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FormCreate();
    double ElapsedSeconds() const;
};

// The progress window behind the core's progress interface.
class TGuiCalculationProgress final : public ICalculationProgress {
public:
    void Open() override;
    void SetGauge(int percent) override;
    void BepalenRestDuur(double Percentage, double TotaleReeleTijd) override;
    void NogEvenGeduld() override;
    void ProcessMessages() override;
    void Close() override;
    void StepAside() override;

private:
    // The window was hidden for a message box.
    bool aside_ = false;
    // Pending events are handled at most this often, so that a run of millions
    // of short steps does not spend its time in the event loop.
    static constexpr qint64 EventIntervalMs = 15;
    QElapsedTimer lastEvents_;
};

// Registers the progress window with the core (program entry).
void InstallGuiCalculationProgress();
