#pragma once
// A memo for free text that goes into a job file (problem text, layer and category
// descriptions). Job files are Windows-1252 text: a character that the code page
// lacks is not taken, whether typed, composed or pasted, and a message names it.
// The rest of a paste is taken.

#include <QPlainTextEdit>

class TJobTextMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TJobTextMemo(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
};

// The message that names characters a job file cannot hold (text 3950).
QString JobTextRefusedMessage(const QString& characters);
