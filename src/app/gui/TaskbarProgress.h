#pragma once
// The progress of a run on the program's taskbar button (or dock icon). Linux
// task managers and docks (KDE Plasma's task manager, Dash to Dock, Plank,
// Latte) show it from the launcher-entry signal on the session bus:
// com.canonical.Unity.LauncherEntry.Update(app-uri, {progress, progress-visible})
// for the program's desktop entry, application://calidrex.desktop.

#include <QString>

// What the button shows: nothing, or the bar.
enum class TTaskbarProgressState { None, Normal };

class TTaskbarProgress {
public:
    TTaskbarProgress();
    ~TTaskbarProgress();
    TTaskbarProgress(const TTaskbarProgress&) = delete;
    TTaskbarProgress& operator=(const TTaskbarProgress&) = delete;

    // The value of a full bar.
    int ProgressMaxValue = 100;
    void SetProgressState(TTaskbarProgressState state);
    TTaskbarProgressState ProgressState() const { return state_; }
    void SetProgressValue(int value);
    int ProgressValue() const { return value_; }

private:
    // Tells the desktop what the button shows, when that changed.
    void Send();

    TTaskbarProgressState state_ = TTaskbarProgressState::None;
    int value_ = 0;
    // What the desktop was told last (at first: nothing shown).
    double sentFraction_ = 0;
    bool sentVisible_ = false;
    QString bus_; // the connection's name; empty without a session bus
};

// The desktop entry's id the signal names: "application://calidrex.desktop".
QString LauncherEntryAppUri();
