/*
 * Builds an integer entry field from a line edit with a spin button beside it, and passes focus to
 * the edit. Edited text goes through FilterIntegerText, and the buttons and the Up and Down keys
 * step the value within MinValue and MaxValue. Every text change calls OnChange, and losing focus
 * runs OnExit through RunFieldExit.
 */
#include "app/gui/SpinEdit.h"

#include "app/NumberFormat.h"
#include "app/gui/FieldExit.h"
#include "controls/RealSpin.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <climits>

TSpinEdit::TSpinEdit(QWidget* parent)
    : QWidget(parent)
{
    FEdit = new QLineEdit(this);
    FEdit->setObjectName(QStringLiteral("Edit"));
    FButton = new TSpinButton(this);
    FButton->setObjectName(QStringLiteral("Buttons"));
    FButton->setFixedWidth(16);
    FButton->SetFocusControl(FEdit);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(FEdit, 1);
    row->addWidget(FButton);
    setFocusProxy(FEdit);

    connect(FEdit, &QLineEdit::textEdited, this, [this](const QString& typed) {
        QString s = typed;
        FilterIntegerText(s);
        if (s != typed) {
            // The cursor moves back by as many characters as filtering removed: if one is dropped
            // with the cursor at 3, it returns to 2, and it never goes below 0.
            const int at = FEdit->cursorPosition() - int(typed.size() - s.size());
            FEdit->setText(s);
            FEdit->setCursorPosition(std::max(0, at));
        }
    });
    connect(FEdit, &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            OnChange();
    });
    FButton->OnUpClick = [this](QObject*) { Step(1); };
    FButton->OnDownClick = [this](QObject*) { Step(-1); };
    FEdit->installEventFilter(this);
}

std::optional<long long> TSpinEdit::TypedValue() const
{
    QString digits;
    for (QChar c : FEdit->text())
        if (c.isDigit() && c.unicode() < 128)
            digits += c;
    if (digits.isEmpty())
        return std::nullopt;
    bool ok = false;
    const long long v = digits.toLongLong(&ok);
    // Digit runs above INT_MAX, including ones too long for long long, read as INT_MAX.
    return ok && v <= INT_MAX ? v : INT_MAX;
}

int TSpinEdit::Value() const
{
    const std::optional<long long> typed = TypedValue();
    if (!typed)
        return MinValue;
    long long v = *typed;
    // Equal MinValue and MaxValue mean no bounds, so the typed value comes back unclamped; empty
    // text gives MinValue.
    if (MaxValue != MinValue)
        v = std::clamp<long long>(v, MinValue, MaxValue);
    return int(v);
}

void TSpinEdit::SetValue(int v)
{
    SetText(QString::number(v));
}

QString TSpinEdit::Text() const
{
    return FEdit->text();
}

void TSpinEdit::SetText(const QString& text)
{
    FEdit->setText(text);
}

void TSpinEdit::Step(int delta)
{
    // A step always clamps, so when MinValue equals MaxValue every step lands on that value.
    SetValue(std::clamp(Value() + delta, MinValue, MaxValue));
    FEdit->setFocus();
}

bool TSpinEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FEdit) {
        if (event->type() == QEvent::FocusOut && OnExit)
            RunFieldExit(FEdit, OnExit);
        else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                Step(key == Qt::Key_Up ? 1 : -1);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
