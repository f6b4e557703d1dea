#pragma once
// Messages to the user. The core never shows a window itself: it goes through a
// presenter that the GUI installs (and that tests replace by a recorder).

#include <QString>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned { mbYes = 1u, mbNo = 2u, mbOK = 4u, mbCancel = 8u };
using TMsgDlgButtons = unsigned;

// Modal results of the pressed button.
inline constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7;

class IMessagePresenter {
public:
    virtual ~IMessagePresenter() = default;
    // Shows a modal box and returns the pressed button's result, 0 on failure.
    // `localized` is false for the framework's plain message box (its own captions).
    virtual int ShowMessage(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                            bool localized) = 0;
    // The same with the button that Enter presses; a presenter without defaults
    // shows the box as ShowMessage does.
    virtual int ShowQuestion(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, bool localized,
                             TMsgDlgBtn defaultButton)
    {
        (void)defaultButton;
        return ShowMessage(msg, type, buttons, localized);
    }
};

// Installs the presenter (nullptr: messages go to standard error and return 0).
// Returns the previous one.
IMessagePresenter* SetMessagePresenter(IMessagePresenter* presenter);
IMessagePresenter* MessagePresenter();

// How many messages have been shown since the program started.
unsigned long MessagesShown();
// The program's message box: caption and button texts from the text tables.
int LocalizedMessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons);
// The framework's own message box.
int PlainMessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons);
// The same with the button that Enter presses. A question whose Yes throws work
// away has No as its default, so that Enter keeps the work.
int LocalizedMessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton);
int PlainMessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton);

// The report of an error caught by a handler: the error's class name, text 1017
// (raised) or 1185 (occurred), and its message; error box with OK.
int ShowCaughtError(const QString& className, const QString& message, bool raised = false);
