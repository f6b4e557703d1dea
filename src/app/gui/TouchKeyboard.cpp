/*
 * Builds an on-screen keyboard of tool buttons in a 30-column grid and turns each click into a
 * synthetic key press and release for whichever widget holds the focus. The constructor lays out
 * five rows through AddKey. Character keys go through CharacterKey, and the special keys call
 * SendKey directly. AddKey also records every button in fKeys, so resizeEvent can rescale all
 * captions. Shift is one-shot: CharacterKey clears it after one character through SetShifted,
 * which keeps the button's check mark and the letter captions in step with fShifted.
 */
#include "app/gui/TouchKeyboard.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QToolButton>

namespace {

// Columns of the key grid: a normal key is two columns wide.
constexpr int GridColumns = 30;

// Gives the suffix of a key's object name: '-' gives "Key_Minus" and 'q' gives "Key_Q"; any
// character outside the switch uses its upper-case form.
QString KeyName(QChar c)
{
    switch (c.unicode()) {
    case '-': return QStringLiteral("Minus");
    case '=': return QStringLiteral("Equal");
    case '[': return QStringLiteral("BracketLeft");
    case ']': return QStringLiteral("BracketRight");
    case ';': return QStringLiteral("Semicolon");
    case '\'': return QStringLiteral("Apostrophe");
    case ',': return QStringLiteral("Comma");
    case '.': return QStringLiteral("Period");
    case '/': return QStringLiteral("Slash");
    default: return QString(c.toUpper());
    }
}

} // namespace

TTouchKeyboard::TTouchKeyboard(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("TouchKeyboard1"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setSpacing(2);
    for (int c = 0; c < GridColumns; ++c)
        grid->setColumnStretch(c, 1);

    // Places one key per character, two columns each, from `column` on; letters also go to
    // fLetterKeys so SetShifted can recase them.
    const auto addRow = [this](int row, int column, const QString& chars) {
        for (QChar c : chars) {
            QToolButton* key = AddKey(row, column, 2, QStringLiteral("Key_") + KeyName(c), QString(c));
            connect(key, &QToolButton::clicked, this, [this, c] { CharacterKey(c); });
            if (c.isLetter())
                fLetterKeys += key;
            column += 2;
        }
    };

    // Every row fills the 30 columns: here 12 keys × 2 = 24, then the 6-wide Backspace; row 1 is
    // Tab 3 + 24 + Delete 3, row 2 is Shift 4 + 22 + Enter 4.
    addRow(0, 0, QStringLiteral("1234567890-="));
    QToolButton* back = AddKey(0, 24, 6, QStringLiteral("Key_Backspace"), QStringLiteral("\u232B"));
    connect(back, &QToolButton::clicked, this, [this] { SendKey(Qt::Key_Backspace, QString()); });

    QToolButton* tab = AddKey(1, 0, 3, QStringLiteral("Key_Tab"), QStringLiteral("\u21E5"));
    connect(tab, &QToolButton::clicked, this, [this] { SendKey(Qt::Key_Tab, QStringLiteral("\t")); });
    addRow(1, 3, QStringLiteral("qwertyuiop[]"));
    QToolButton* del = AddKey(1, 27, 3, QStringLiteral("Key_Delete"), QStringLiteral("Del"));
    connect(del, &QToolButton::clicked, this, [this] { SendKey(Qt::Key_Delete, QString()); });

    // Checkable so the button shows the state; clicked(bool) hands the new check state to
    // SetShifted.
    QToolButton* shift = AddKey(2, 0, 4, QStringLiteral("Key_Shift"), QStringLiteral("\u21E7"));
    shift->setCheckable(true);
    connect(shift, &QToolButton::clicked, this, [this](bool on) { SetShifted(on); });
    addRow(2, 4, QStringLiteral("asdfghjkl;'"));
    QToolButton* enter = AddKey(2, 26, 4, QStringLiteral("Key_Return"), QStringLiteral("\u21B5"));
    connect(enter, &QToolButton::clicked, this, [this] { SendKey(Qt::Key_Return, QStringLiteral("\r")); });

    QToolButton* esc = AddKey(3, 0, 4, QStringLiteral("Key_Escape"), QStringLiteral("Esc"));
    connect(esc, &QToolButton::clicked, this, [this] { SendKey(Qt::Key_Escape, QString(QChar(27))); });
    addRow(3, 4, QStringLiteral("zxcvbnm,./"));
    QToolButton* left = AddKey(3, 24, 3, QStringLiteral("Key_Left"), QStringLiteral("\u2190"));
    connect(left, &QToolButton::clicked, this, [this] { SendKey(Qt::Key_Left, QString()); });
    QToolButton* right = AddKey(3, 27, 3, QStringLiteral("Key_Right"), QStringLiteral("\u2192"));
    connect(right, &QToolButton::clicked, this, [this] { SendKey(Qt::Key_Right, QString()); });

    // Space spans columns 6 to 23, has no caption, and is the only key in row 4.
    QToolButton* space = AddKey(4, 6, 18, QStringLiteral("Key_Space"), QString());
    connect(space, &QToolButton::clicked, this, [this] { SendKey(Qt::Key_Space, QStringLiteral(" ")); });
}

QToolButton* TTouchKeyboard::AddKey(int row, int column, int span, const QString& name, const QString& caption)
{
    auto* key = new QToolButton(this);
    key->setObjectName(name);
    key->setText(caption);
    key->setFocusPolicy(Qt::NoFocus);
    // With the Ignored policy the grid sizes keys by column stretch alone, so a key's width
    // follows its span and not its caption.
    key->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // Relies on the constructor having installed the QGridLayout before the first key is added.
    static_cast<QGridLayout*>(layout())->addWidget(key, row, column, 1, span);
    fKeys += key;
    return key;
}

QWidget* TTouchKeyboard::Target() const
{
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    return window() ? window()->focusWidget() : nullptr;
}

void TTouchKeyboard::SendKey(int key, const QString& text, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = Target();
    // Keys aimed at the keyboard itself or one of its buttons are dropped, so a click never types
    // into the keyboard.
    if (!target || target == this || isAncestorOf(target))
        return;
    // sendEvent delivers synchronously, so the target has handled both press and release before
    // the click handler returns.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(target, &release);
}

void TTouchKeyboard::CharacterKey(QChar c)
{
    const bool capital = fShifted && c.isLetter();
    const QChar typed = capital ? c.toUpper() : c;
    // Qt's key codes for these characters equal their upper-case code points, so 'a' gives
    // Qt::Key_A and '-' gives Qt::Key_Minus; only letters get the Shift modifier and a capital as
    // text.
    SendKey(c.toUpper().unicode(), QString(typed), capital ? Qt::ShiftModifier : Qt::NoModifier);
    // Shift lasts for one character, letter or not.
    if (fShifted)
        SetShifted(false);
}

void TTouchKeyboard::SetShifted(bool on)
{
    fShifted = on;
    // Looks the Shift button up by name so its check mark also follows when CharacterKey clears
    // the state.
    if (auto* shift = findChild<QToolButton*>(QStringLiteral("Key_Shift")))
        shift->setChecked(on);
    for (QToolButton* key : fLetterKeys)
        key->setText(on ? key->text().toUpper() : key->text().toLower());
}

void TTouchKeyboard::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Five rows of keys; the captions follow the key height.
    QFont f = font();
    // Captions are about 45% of one row's height: a 200-pixel keyboard gives 200/5 = 40 per row
    // and 40*9/20 = 18 pixels; below about 70 pixels the floor of 6 applies.
    f.setPixelSize(qMax(6, height() / 5 * 9 / 20));
    for (QToolButton* key : fKeys)
        key->setFont(f);
}
