/*
 * Routes this file's message boxes through the installed presenter, or to standard error with
 * mrNone when there is none. Both paths first call StepAside on the calculation progress. The
 * plain and localized entry points differ only in the flag they pass on, and those with a default
 * button go through ShowQuestion.
 */
#include "app/MessageDlg.h"

#include "app/CalculationProgress.h"
#include "app/CalidrexDecla.h"
#include "app/ResourceLocalizer.h"

#include <cstdio>

namespace {

IMessagePresenter* g_presenter = nullptr;
unsigned long g_messagesShown = 0;

int Present(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, bool localized)
{
    // Counted before the box is shown, also when no presenter is installed. Questions with a
    // default button go through PresentQuestion and are not counted.
    ++g_messagesShown;
    CalculationProgress().StepAside();
    if (g_presenter)
        return g_presenter->ShowMessage(msg, type, buttons, localized);
    // With no presenter the text goes to standard error in the local 8-bit encoding, and no button
    // counts as pressed.
    std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
    return mrNone;
}

int PresentQuestion(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, bool localized,
                    TMsgDlgBtn defaultButton)
{
    CalculationProgress().StepAside();
    if (g_presenter)
        return g_presenter->ShowQuestion(msg, type, buttons, localized, defaultButton);
    std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
    return mrNone;
}

} // namespace

IMessagePresenter* SetMessagePresenter(IMessagePresenter* presenter)
{
    IMessagePresenter* old = g_presenter;
    g_presenter = presenter;
    return old;
}

IMessagePresenter* MessagePresenter()
{
    return g_presenter;
}

unsigned long MessagesShown()
{
    return g_messagesShown;
}

int LocalizedMessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return Present(msg, type, buttons, true);
}

int PlainMessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons)
{
    return Present(msg, type, buttons, false);
}

int LocalizedMessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton)
{
    return PresentQuestion(msg, type, buttons, true, defaultButton);
}

int PlainMessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton)
{
    return PresentQuestion(msg, type, buttons, false, defaultButton);
}

int ShowCaughtError(const QString& className, const QString& message, bool raised)
{
    return LocalizedMessageDlg(className + LoadUIText(raised ? 1017 : 1185) + message, mtError, mbOK);
}
