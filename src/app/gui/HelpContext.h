#pragma once
// Help context numbers of windows and controls, and context help: F1 and the
// help buttons ask for the help context of the nearest control or window that
// has one, through the application's help handler (installed by the main window).

#include <functional>

class QWidget;

// Help commands the handler receives.
inline constexpr int HelpCommandContext = 1, HelpCommandContents = 3, HelpCommandContextPopup = 8,
                     HelpCommandSetPopupPos = 13, HelpCommandKey = 257;

void SetHelpContext(QWidget* w, int context);
// The context of `w` or of its nearest parent that has one; 0 when none has.
int FindHelpContext(const QWidget* w);

// The application's help handler: true when it handled the request. Installing
// one also makes F1 ask for context help; an empty function removes both.
using THelpHandler = std::function<bool(int Command, int Data)>;
void SetHelpHandler(THelpHandler handler);
bool HelpHandlerInstalled();

// Context help for `w` (a help button, or the control with the focus): the
// handler receives the context command with the nearest context. Nothing
// happens without a context or a handler; the result tells whether it was handled.
bool RequestContextHelp(const QWidget* w);
