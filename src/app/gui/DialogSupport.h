#pragma once
// What the job and preference windows share: the window-position saver, the
// activation handler, guarded closing and help buttons.
//
// Guarded closing: while EmergencyClose is set, a close by any other way than
// the window's own OK or Cancel asks text 689 (Yes, No) in the program's
// warning box; No keeps the window, minimised.

#include <QGroupBox>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <initializer_list>

class QAbstractButton;
class QHBoxLayout;
class QKeyEvent;
class TLabelEffect;
class QButtonGroup;
class QRadioButton;
class QPushButton;
class TPJRegWdwState;

class TCalidrexForm : public QWidget {
    Q_OBJECT
public:
    // `name`: the object name, also the window-position key.
    explicit TCalidrexForm(const QString& name, QWidget* parent = nullptr);

    // Runs each time the window becomes active, and before it is first shown.
    virtual void FormActivate() {}

    TPJRegWdwState* PJRegWdwState1 = nullptr;

    // Closes without the question (OK and Cancel, and the close of the job's
    // windows when the job is replaced).
    void CloseChecked();

    // True while the window holds changes of the job that its OK has not
    // confirmed yet: a calculation or a save now would use values the user
    // may still take back with Cancel (or leave out what is only typed).
    virtual bool HasUnconfirmedChanges() const { return false; }

    // Stores what is typed into the window but not stored yet, as leaving the
    // field would (a command that reads the job is about to run); false when
    // the window refused it, its message shown.
    virtual bool StoreTypedInput() { return true; }

    // True for a window whose fields, buttons or OK write into the job: while a
    // calculation runs it takes no clicks or keys (the job stays as the run
    // took it).
    virtual bool EditsJob() const { return false; }

    // Sets the window's texts and hints in the program's language, at once
    // when the language is switched while the window is open.
    virtual void RetranslateTexts() {}

protected:
    // Return and Enter click `ok` as a click of the mouse does (the field being
    // typed in left first, its check run), unless another push button, a table
    // cell or a field that keeps Return has the keyboard; Escape clicks `cancel`
    // (without one it closes the window as its close box does). `ok` may be null.
    void SetDialogButtons(QAbstractButton* ok, QAbstractButton* cancel);
    // Return in `field` (or a control within it) stays there (it commits a count, say).
    void KeepReturn(QWidget* field);
    void keyPressEvent(QKeyEvent* event) override;

    // Makes closes other than CloseChecked ask first.
    void GuardClosing() { Guarded = true; EmergencyClose = true; }
    // Scales controls for the screen resolution at each activation (default on).
    bool ScaleAtActivation = true;
    // True within FormActivate when a mouse press on the window's own content
    // (not its title bar) activates it: the press is to act on what the window
    // showed, so the activation changes no tab, page or current cell.
    bool ActivatedByClickInside() const { return fClickActivation; }

    bool EmergencyClose = false;

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // The close of a guarded window: asks in the program's warning box and
    // keeps the window (minimised) on No; accepts the close otherwise.
    void AskBeforeClosing(QCloseEvent* event);

private:
    void Activated();
    bool PressOk();
    bool Guarded = false;
    bool fDialog = false; // SetDialogButtons was called
    QPointer<QAbstractButton> fOk, fCancel;
    QList<QPointer<QWidget>> fReturnKeepers;
    QSize fDesignSize; // the size the window asked for before it got a workspace frame
    bool fActivatedOnce = false;
    bool fWatchingFrame = false;
    bool fClickActivation = false;
};

// A group of radio buttons, one column. Setting the index in code does not run
// OnClick; a click of the user does.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(QWidget* parent, const char* name, int itemCount);

    int ItemIndex() const; // -1: none selected
    void SetItemIndex(int index);
    void SetItems(const QStringList& captions);
    QRadioButton* Item(int index) const;
    int Count() const;

    std::function<void()> OnClick;

private:
    QButtonGroup* FButtons;
};

// A scroll area that holds a window's content: it asks for the content's own
// size, and scrolls only where the workspace gives the window less than that,
// so a window larger than the workspace keeps its buttons below it in view.
class TFormScrollArea : public QScrollArea {
    Q_OBJECT
public:
    TFormScrollArea(QWidget* parent, QWidget* content);
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The raised headline of a window.
TLabelEffect* NewHeadline(QWidget* parent, const char* name);
// A push button with a caption and an object name.
QPushButton* NewButton(QWidget* parent, const char* name);
// A help button: opens the help context of the nearest control or window that has one.
QPushButton* NewHelpButton(QWidget* parent, const char* name);
// A row of buttons aligned to the right.
QHBoxLayout* RightAlignedButtons(std::initializer_list<QWidget*> buttons);
// Caption and hint of a button.
void SetButtonTexts(QAbstractButton* button, const QString& caption, const QString& hint = QString());

// Closes an open About box.
void CloseAboutBox();

// While a calculation runs, the windows that edit the job (EditsJob) take no
// clicks, keys, wheel turns, composed characters or dropped texts: a click or a
// key in one is refused with the message that a calculation runs. A run starts
// only after the windows stored what was typed into them, so a field that
// loses the keyboard during the run has nothing new to store. Installed once
// at program start.
void InstallJobInputLock();
