#pragma once
// An integer field with spin buttons. Any integer may be typed (the field keeps
// only integer characters); the buttons step the value within MinValue to
// MaxValue. Value() is the typed integer brought into that range (MinValue when
// nothing is typed); TypedValue() is the integer as typed.

#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class TSpinButton;

class TSpinEdit : public QWidget {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    int MinValue = 0;
    int MaxValue = 0;

    // The integer typed, saturated to the integer range; none when the text holds no digits.
    std::optional<long long> TypedValue() const;
    int Value() const;
    void SetValue(int v);
    QString Text() const;
    void SetText(const QString& text);

    QLineEdit* Edit() const { return FEdit; }
    TSpinButton* Button() const { return FButton; }

    std::function<void()> OnChange; // every change of the text
    std::function<void()> OnExit;   // the field lost the focus

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Step(int delta);
    QLineEdit* FEdit;
    TSpinButton* FButton;
};
