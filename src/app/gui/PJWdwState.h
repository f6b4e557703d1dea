#pragma once
// Window-position saver: gives a window back the position, size and state it had
// when it was last closed, and stores them again when it is hidden or destroyed.
//
// One component per window, made with TPJRegWdwState::Create(form). It watches
// the window through an event filter: the first showing restores, every hiding
// (close, destruction) saves when AutoSaveRestore is on. Values live in the
// settings store under SubKey, default "\Software\<executable file name>\Window\<form
// objectName>", as the integers Left, Top, Width, Height and State (0 normal,
// 1 minimised, 2 maximised).

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <climits>
#include <functional>

class QWidget;
class TRegistryIni;

enum TPJWdwStateOption : unsigned { woIgnoreState = 1u, woIgnoreSize = 2u, woFitWorkArea = 4u };
using TPJWdwStateOptions = unsigned;

// Values a read handler leaves at this number keep the window's own value.
inline constexpr int WdwStateKeep = INT_MAX;

using TPJWdwStateReadEvent =
    std::function<void(QObject* Sender, int& Left, int& Top, int& Width, int& Height, int& State)>;
using TPJWdwStateRegAccessEvent = std::function<void(TRegistryIni& Reg)>;
using TPJWdwStateGetRegData = std::function<void(QString& SubKey)>;
using TNotifyEvent = std::function<void(QObject* Sender)>;

class TPJCustomWdwState : public QObject {
    Q_OBJECT
public:
    ~TPJCustomWdwState() override;

    bool AutoSaveRestore = false;
    TPJWdwStateOptions Options = 0;
    int MinimizeDelay = 100; // ms
    TPJWdwStateReadEvent OnReadWdwState;
    TNotifyEvent OnAfterWindowSized;
    TNotifyEvent OnAfterWindowRestored;

    bool IgnoreState() const { return Options & woIgnoreState; }
    void SetIgnoreState(bool on);

    // Applies the stored placement (waits for the first showing when needed).
    void Restore();
    // Stores the window's current placement.
    void Save();
    // The rectangle (frame position, size) the window has in the normal state,
    // also while it is minimised or maximised.
    QRect NormalRect() const;

    QWidget* Form() const { return fWindow; }

protected:
    explicit TPJCustomWdwState(QWidget* form);
    // Replace the values that are stored; leave the others.
    virtual void FetchPlacement(int& Left, int& Top, int& Width, int& Height, int& State) = 0;
    virtual void PutPlacement(int Left, int Top, int Width, int Height, int State) = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The window that carries the form: the form, or its sub-window in a workspace.
    QWidget* Target() const;

    // The component already on the form, if any.
    static TPJCustomWdwState* FindOn(QWidget* form);

private:
    void GetStoredPlacement(int& Left, int& Top, int& Width, int& Height, int& State);
    QRect WorkArea(const QRect& window) const;
    void ApplyState(int State);
    // Follows the workspace frame that carries the form, if any.
    void WatchFrame();
    void NoteNormalRect();
    // Notes how far a separate window's frame reaches above and left of it in
    // the normal state (a window manager may frame a maximised window less).
    void NoteNormalFrame();

    QPointer<QWidget> fWindow;
    // A workspace frame has no normal geometry of its own: its rectangle in the
    // normal state is kept here while it has that state.
    QPointer<QWidget> fFrame;
    QRect fNormalRect;
    QRect fRestoredRect; // the placement Restore applied, for the state that follows it
    QPoint fNormalFrameOffset; // frame top-left less window top-left, in the normal state
    bool fNormalFrameKnown = false;
    bool fFormShown = false;
    bool fFormRestored = false;
    bool fRestorePending = false;
};

// Warnings of a misplaced component: no form given; a second component on a form
// (%1 the present component, %2 the form).
inline const QString PJWdwStateNoFormText =
    QStringLiteral("TPJCustomWdwState.CreateStandAlone():\r\nA non-nil parent form is required.");
inline const QString PJWdwStateSecondOnFormText =
    QStringLiteral("TPJCustomWdwState.Create():\r\nOnly one window state component is permitted on a  form: "
                   "%1 is already present on %2.");

class TPJRegWdwState final : public TPJCustomWdwState {
    Q_OBJECT
public:
    // The component for `form`, named "PJRegWdwState1". nullptr (with a warning)
    // when there is no form or the form already carries one.
    static TPJRegWdwState* Create(QWidget* form);

    // An empty value gives the default key.
    void SetSubKey(const QString& key);
    QString SubKey() const;

    TPJWdwStateGetRegData OnGetRegData;
    TPJWdwStateRegAccessEvent OnGettingRegData;
    TPJWdwStateRegAccessEvent OnPuttingRegData;

protected:
    void FetchPlacement(int& Left, int& Top, int& Width, int& Height, int& State) override;
    void PutPlacement(int Left, int Top, int Width, int Height, int State) override;

private:
    explicit TPJRegWdwState(QWidget* form);
    QString ResolveRegLocation();
    QString fSubKey;
};
