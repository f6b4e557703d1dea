/*
 * Stands in for the program's message boxes while it lives: every message is recorded in messages
 * and answered from the answers queue, otherwise by a default button.
 */
#include "MessageRecorder.h"

#include "app/ResourceLocalizer.h"

// SetMessagePresenter hands back the presenter it replaces, which the destructor reinstalls.
MessageRecorder::MessageRecorder()
    : previous_(SetMessagePresenter(this))
{
}

MessageRecorder::~MessageRecorder()
{
    SetMessagePresenter(previous_);
}

int MessageRecorder::ShowQuestion(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, bool localized,
                                  TMsgDlgBtn defaultButton)
{
    const int answer = ShowMessage(msg, type, buttons, localized);
    // The record just added by ShowMessage is the last one.
    messages.back().defaultButton = defaultButton;
    return answer;
}

int MessageRecorder::ShowMessage(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons,
                                 bool localized)
{
    messages.push_back({msg, type, buttons, localized, 0});
    if (!answers.empty()) {
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    // Without a scripted answer: Yes, else OK, else No, else Cancel.
    if (buttons & mbYes)
        return mrYes;
    if (buttons & mbOK)
        return mrOk;
    if (buttons & mbNo)
        return mrNo;
    return mrCancel;
}

bool MessageRecorder::Has(int textNo) const
{
    const QString t = LoadUIText(textNo).trimmed();
    // An empty text would be contained in every message.
    if (t.isEmpty())
        return false;
    for (const RecordedMessage& m : messages)
        if (m.text.contains(t))
            return true;
    return false;
}
