#pragma once
// The on-screen keyboard: buttons that send key presses to the widget with the
// keyboard focus. The buttons never take the focus themselves.

#include <QFrame>
#include <QList>

class QToolButton;

class TTouchKeyboard : public QFrame {
    Q_OBJECT
public:
    explicit TTouchKeyboard(QWidget* parent = nullptr);

    // The widget that receives the keys: the application's focus widget, else
    // the focus widget of this keyboard's window; nullptr when there is none.
    QWidget* Target() const;

    // Sends a press and a release of `key` (with `text`) to the target.
    void SendKey(int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // The next letter is a capital.
    bool Shifted() const { return fShifted; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* AddKey(int row, int column, int span, const QString& name, const QString& caption);
    void CharacterKey(QChar c);
    void SetShifted(bool on);

    bool fShifted = false;
    QList<QToolButton*> fLetterKeys;
    QList<QToolButton*> fKeys;
};
