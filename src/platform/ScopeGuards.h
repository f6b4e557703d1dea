#pragma once
// Guards that undo a change when their scope ends, however it ends (a return
// or an exception thrown by a handler, a callback or a reader in between).

#include <QPointer>

#include <utility>

// Runs `undo` when the scope ends; Dismiss() keeps the change.
template <class F>
class TOnScopeExit {
public:
    explicit TOnScopeExit(F undo) : fUndo(std::move(undo)) {}
    ~TOnScopeExit()
    {
        if (fArmed)
            fUndo();
    }
    TOnScopeExit(const TOnScopeExit&) = delete;
    TOnScopeExit& operator=(const TOnScopeExit&) = delete;
    void Dismiss() { fArmed = false; }
    // Undoes the change now rather than at the end of the scope.
    void RunNow()
    {
        if (fArmed) {
            fArmed = false;
            fUndo();
        }
    }

private:
    F fUndo;
    bool fArmed = true;
};

// A list locked with its own Lock() and Unlock() for one scope.
template <class List>
class TLockedWhile {
public:
    explicit TLockedWhile(List& list) : fList(list) { fList.Lock(); }
    ~TLockedWhile() { fList.Unlock(); }
    TLockedWhile(const TLockedWhile&) = delete;
    TLockedWhile& operator=(const TLockedWhile&) = delete;

private:
    List& fList;
};

// A window disabled while the guard lives (a modal run above it). When the
// guard ends the window is enabled again, if it still exists: always, or only
// when it was enabled at the start. With `activate` it also gets the keyboard back.
template <class Window>
class TDisabledWhile {
public:
    enum TEnable { enAlways, enWhenItWas };
    explicit TDisabledWhile(Window* window, TEnable enable = enWhenItWas, bool activate = false)
        : fWindow(window), fActivate(activate)
    {
        if (!window)
            return;
        fEnable = enable == enAlways || window->isEnabled();
        window->setEnabled(false);
    }
    ~TDisabledWhile() { Release(); }
    TDisabledWhile(const TDisabledWhile&) = delete;
    TDisabledWhile& operator=(const TDisabledWhile&) = delete;
    // Gives the window back now rather than at the end of the scope.
    void Release()
    {
        Window* window = fWindow.data();
        fWindow = nullptr;
        if (!window || !fEnable)
            return;
        window->setEnabled(true);
        if (fActivate)
            window->activateWindow();
    }

private:
    QPointer<Window> fWindow;
    bool fEnable = false;
    bool fActivate = false;
};
