#pragma once
// The editor's find and replace dialogs: small modeless windows that keep their
// texts and choices between uses.

#include <QDialog>
#include <QTextDocument>

#include <functional>

class QCheckBox;
class QEvent;
class QLabel;
class QLineEdit;
class QPushButton;

class TSearchDialog : public QDialog {
    Q_OBJECT
public:
    TSearchDialog(QWidget* parent, const char* name, bool replace);

    QTextDocument::FindFlags Flags() const;
    // Shows the dialog in front with the keyboard in its find field, its text selected.
    void ShowForTyping();

    QLineEdit* FindText;
    QLineEdit* ReplaceText = nullptr;
    QCheckBox *MatchCase, *WholeWord;
    QPushButton *FindButton, *ReplaceButton = nullptr, *ReplaceAllButton = nullptr, *CancelButton;
    std::function<void()> OnFind, OnReplace, OnReplaceAll;

protected:
    // The texts follow a language switch while the dialog is open.
    void changeEvent(QEvent* event) override;

private:
    void RetranslateTexts();
    QLabel* FindLabel = nullptr;
    QLabel* ReplaceLabel = nullptr;
};

class TFindDialog : public TSearchDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent) : TSearchDialog(parent, "FindDialog1", false) {}
};

class TReplaceDialog : public TSearchDialog {
    Q_OBJECT
public:
    explicit TReplaceDialog(QWidget* parent) : TSearchDialog(parent, "ReplaceDialog1", true) {}
};
