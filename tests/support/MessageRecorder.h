#pragma once
// Records the messages the program shows and answers them as scripted.

#include "app/MessageDlg.h"

#include <QString>

#include <deque>
#include <vector>

struct RecordedMessage {
    QString text;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    bool localized;
    unsigned defaultButton = 0; // the button Enter presses; 0: the box's own choice
};

class MessageRecorder : public IMessagePresenter {
public:
    MessageRecorder();  // installs itself
    ~MessageRecorder() override; // puts the previous presenter back

    int ShowMessage(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, bool localized) override;
    int ShowQuestion(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, bool localized,
                     TMsgDlgBtn defaultButton) override;

    // Answers for the next messages, in order; when none is left the first
    // button of the box (Yes, then OK) is pressed.
    void Answer(int modalResult) { answers.push_back(modalResult); }

    // True when some message contains text number N in the current language.
    bool Has(int textNo) const;
    int Count() const { return int(messages.size()); }
    void Clear() { messages.clear(); }

    std::vector<RecordedMessage> messages;
    std::deque<int> answers;

private:
    IMessagePresenter* previous_;
};
