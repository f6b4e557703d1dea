#pragma once
// The convention for the program's windows. Each window class has one global
// instance variable (FormInstances.h). The creating command closes the window
// held in the variable, creates a new one and stores it there; the window frees
// itself when closed, and its destruction clears the variable - only while the
// variable still holds that window, so the late destruction of an old window
// never clears the new one.
//
//   ReplaceInstance(Form3, [] { return new TForm3; });                      // workspace child
//   ReplaceInstance(Werkblad, [] { return new TWerkblad; }, TWindowKind::Dialog);

#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QWidget>

class QMdiArea;
class QMdiSubWindow;
class TCalidrexForm;

enum class TWindowKind {
    MdiChild, // a child window in the main window's workspace
    Dialog    // a separate window owned by the main window
};

// The main window as parent for dialogs; nullptr while there is none.
QWidget* MainWindowWidget();

// Closes a window: its workspace frame when it has one, else the window itself.
// False when the window refused to close.
bool CloseWindow(QWidget* form);

// Shows a new window of the given kind (a workspace child falls back to a
// separate window while there is no main window).
void ShowWindow(QWidget* form, TWindowKind kind);

// Gives a workspace frame the outer size `wanted`, as far as the workspace
// holds it and never below what the window needs, and moves it into the
// workspace (a frame larger than the workspace keeps its top-left corner in it).
void FitFrameIntoWorkspace(QMdiSubWindow* frame, QSize wanted);

// Places a separate window, frame and all, in the middle of the screen's
// available area, at least as large as its contents need.
void CentreOnScreen(QWidget* window);

// Makes `form` free itself when closed and clear `instance` when destroyed, and
// stores it in `instance`.
template <class T>
void BindInstance(T*& instance, T* form)
{
    form->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(form, &QObject::destroyed, [&instance, form] {
        if (instance == form)
            instance = nullptr;
    });
    instance = form;
}

// A window that asks before it closes (a report with unsaved text). The program's
// end asks every such window first, and stays open when one of them is kept.
class ICloseQuery {
public:
    virtual ~ICloseQuery() = default;
    // Asks the window's close question without closing it; false when the
    // window is to stay open (Cancel, or a save that failed).
    virtual bool CloseQuery() = 0;
};

// Asks the close question of every open window that has one, the front one
// first; false at the first window that is to stay open (the later ones are not asked).
bool QueryCloseWindows();

// Brings a window to the front of the workspace (restored when minimised), or a
// separate window to the front of the screen.
void BringToFront(QWidget* form);

// Gives `field` the keyboard as `form` is activated, unless the keyboard is in
// the form already: a click on one of its fields activates the window, and what
// the user types then belongs in that field.
void FocusOnActivation(QWidget* form, QWidget* field);

// Closes every window that shows or edits the job in memory (its forms, the
// graph window, the 3D windows and their dialogs), without the question of
// guarded windows, and destroys them at once, so that nothing they store on
// closing or later reaches another job. Report editors and the settings
// dialogs stay. Call while the job they belong to is still in memory.
void CloseJobWindows();

// Closes every open window of the class (a TCalidrexForm) without the question
// of guarded windows and without undoing what it stored.
void CloseFormsOfClass(const char* className);

// Every open window stores what is typed into it but not stored yet (before a
// command reads the job), the field being typed in as leaving it would; false
// when a window refused it (its message shown).
bool StoreTypedInputOfWindows();

// An open window that holds changes its OK has not confirmed yet; null when none does.
TCalidrexForm* WindowWithUnconfirmedChanges();

// Before a command that takes the job as confirmed (a calculation, a save):
// the open windows store what is typed into them; when one refuses it, or
// holds changes its OK has not confirmed yet (which it then says), that
// window comes to the front and the result is false.
bool JobChangesConfirmed();

// Before the program closes: the field being typed in stores its text (as
// leaving it would); then for every open window that holds changes its OK has
// not confirmed yet, brings it to the front and asks whether to close the
// program anyway (No is the default); false at the first No.
bool MayCloseWithUnconfirmedChanges();

// Closes the window held in `instance`, when there is one.
template <class T>
void CloseInstance(T*& instance)
{
    if (instance)
        CloseWindow(instance);
}

// The convention in one call: close the old window, create (make() returns a new
// T), bind and show the new one.
template <class T, class Make>
T* ReplaceInstance(T*& instance, Make make, TWindowKind kind = TWindowKind::MdiChild)
{
    CloseInstance(instance);
    T* form = make();
    BindInstance(instance, form);
    ShowWindow(form, kind);
    return form;
}

// True while the window is closed or closing (its frame or itself hidden by a
// close, before its deletion); a minimised window is open.
bool IsClosedWindow(const QWidget* form);

// One window of a kind at a time: an open window of the kind comes to the
// front as it is (nothing asked, nothing it holds lost); only when none is open
// does make() create a new one, which is bound and shown.
template <class T, class Make>
T* OpenInstance(T*& instance, Make make, TWindowKind kind = TWindowKind::MdiChild)
{
    if (instance && !IsClosedWindow(instance)) {
        BringToFront(instance);
        return instance;
    }
    T* form = make();
    BindInstance(instance, form);
    ShowWindow(form, kind);
    return form;
}

// The title bar of a workspace window (the frame above the window) in the
// workspace's coordinates; empty for a window without a frame or maximised.
QRect TitleBarRect(const QWidget* window, const QMdiArea* area);

// Puts a workspace frame where it covers neither `opener` nor `others`: beside
// the opener where there is room (right, left, below, above), at its size or,
// where only less room is free, at no less than its minimum size and `least`.
// Where no such room is free it keeps clear of the opener's title bar, of its
// `keepVisible` widgets (its OK and Cancel, say) and, where there is room for
// that too, of every button it always shows (those outside its scrolled parts),
// at its least width and as far right as it can. False when it found no place
// and left the frame as it was.
bool PlaceBeside(QMdiSubWindow* frame, const QWidget* opener, const QList<const QWidget*>& others = {},
                 const QList<const QWidget*>& keepVisible = {}, QSize least = {});
