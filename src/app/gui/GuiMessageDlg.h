#pragma once
// The program's message dialog on Qt: captions and button texts from the text
// tables, colours and font by message type, slightly translucent. Installed as
// the core's message presenter.

#include "app/MessageDlg.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

// What the localized dialog looks like for a type and button set.
struct TMessageDlgLook {
    QString Caption;          // may be empty
    QStringList ButtonTexts;  // for the buttons in their order (Yes, No, OK, Cancel); may be shorter
    QColor TextColor;
    bool Bold = false;
    QColor Background;
};

TMessageDlgLook MessageDlgLook(TMsgDlgType type, TMsgDlgButtons buttons);

// Translucency of the localized dialog (of 255).
inline constexpr int MessageDlgAlpha = 225;

// Builds the localized dialog without showing it. The buttons carry the object
// names "Yes", "No", "OK" and "Cancel". nullptr when no dialog can be built.
std::unique_ptr<QMessageBox> CreateLocalizedMessageDlg(const QString& msg, TMsgDlgType type,
                                                       TMsgDlgButtons buttons, QWidget* parent = nullptr);
// Builds Qt's standard message box (its own captions and button texts).
std::unique_ptr<QMessageBox> CreatePlainMessageDlg(const QString& msg, TMsgDlgType type,
                                                   TMsgDlgButtons buttons, QWidget* parent = nullptr);

// Makes the button of the set (mbYes, mbNo, mbOK, mbCancel) the one Enter
// presses; 0 or a button the box lacks leaves the box's own choice.
void SetDefaultButton(QMessageBox& box, unsigned defaultButton);

// The modal result of the button that closed the box: Yes 6, No 7, OK 1,
// Cancel 2; closed without a button: Cancel.
int MessageDlgResult(const QMessageBox& box);

// Shows message boxes modally. The hook, when set, is called with each box once
// it is shown, from inside its modal loop (tests read it and press a button).
class TGuiMessagePresenter final : public IMessagePresenter {
public:
    int ShowMessage(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, bool localized) override;
    int ShowQuestion(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, bool localized,
                     TMsgDlgBtn defaultButton) override;

    std::function<void(QMessageBox&)> OnShown;

private:
    int Show(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, bool localized, unsigned defaultButton);
};

// Installs the presenter for the program's lifetime (program entry).
TGuiMessagePresenter& InstallGuiMessagePresenter();
