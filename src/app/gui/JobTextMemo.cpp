/*
 * Keeps characters outside Windows-1252 out of the memo on its three input paths: keys, input
 * method commits, and pastes or drops. Each path asks CharactersOutsideWindows1252 for the refused
 * characters and passes the event on unchanged when there are none; otherwise it lets the rest
 * through where it can and shows a warning built by JobTextRefusedMessage.
 */
#include "app/gui/JobTextMemo.h"

#include "app/Cp1252Text.h"
#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QStringList>

namespace {

constexpr int TextRefusedCharacters = 3950;

void TellRefused(const QString& characters)
{
    LocalizedMessageDlg(JobTextRefusedMessage(characters), mtWarning, mbOK);
}

} // namespace

QString JobTextRefusedMessage(const QString& characters)
{
    // Each character with its code, so that one the font cannot draw is named too.
    QStringList named;
    for (char32_t cp : characters.toUcs4()) {
        // Hex with at least four digits, upper-cased: 0x1f gives "U+001F", 0x2192 gives "U+2192",
        // and a code above 0xFFFF keeps all its digits.
        const QString code = QStringLiteral("U+%1").arg(uint(cp), 4, 16, QLatin1Char('0')).toUpper();
        const QString shown = QString::fromUcs4(&cp, 1);
        // Printable characters appear followed by their code in parentheses; others appear only as
        // the code.
        named << (QChar::isPrint(cp) ? shown + QStringLiteral(" (") + code + QLatin1Char(')') : code);
    }
    return LoadUIText(TextRefusedCharacters).arg(named.join(QStringLiteral(", ")));
}

TJobTextMemo::TJobTextMemo(QWidget* parent)
    : QPlainTextEdit(parent)
{
}

void TJobTextMemo::keyPressEvent(QKeyEvent* event)
{
    const QString refused = CharactersOutsideWindows1252(event->text());
    if (refused.isEmpty()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // A key whose text holds a refused character is dropped whole and accepted, so it does not
    // reach the parent either.
    event->accept();
    TellRefused(refused);
}

void TJobTextMemo::inputMethodEvent(QInputMethodEvent* event)
{
    const QString refused = CharactersOutsideWindows1252(event->commitString());
    if (refused.isEmpty()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // The pre-edit text and attributes pass unchanged; only the committed text loses its refused
    // characters, keeping the same replacement range.
    QInputMethodEvent kept(event->preeditString(), event->attributes());
    kept.setCommitString(WithoutCharactersOutsideWindows1252(event->commitString()), event->replacementStart(),
                         event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&kept);
    event->accept();
    TellRefused(refused);
}

void TJobTextMemo::insertFromMimeData(const QMimeData* source)
{
    // Sources without text find nothing refused and go to the base class unchanged.
    const QString text = source && source->hasText() ? source->text() : QString();
    const QString refused = CharactersOutsideWindows1252(text);
    if (refused.isEmpty()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // Only the filtered plain text is inserted; other formats of the source are not carried over.
    QMimeData kept;
    kept.setText(WithoutCharactersOutsideWindows1252(text));
    QPlainTextEdit::insertFromMimeData(&kept);
    TellRefused(refused);
}
