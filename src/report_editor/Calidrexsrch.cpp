/*
 * Builds the find and replace dialogs and the editor commands that use them. One dialog class
 * serves both: the replace flag adds the replacement field and two buttons, and the buttons only
 * call the OnFind, OnReplace and OnReplaceAll callbacks that the editor sets. The editor creates
 * each dialog once, on first use, and keeps it; Cancel only hides it. Searches run on the editor's
 * QTextDocument with the case and whole-word flags from the dialog. Each failed search shows the
 * searched text in a warning.
 */
#include "report_editor/Calidrexsrch.h"

#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "report_editor/CalidrexEditor.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// Turns a menu text into a plain title: "&Replace..." becomes "Replace".
QString WithoutAccelerator(QString text)
{
    text.remove(QLatin1Char('&'));
    return text.remove(QStringLiteral("...")).trimmed();
}

void NotFound(const QString& text)
{
    // The message text is followed by the searched text in double quotes; an empty search shows as
    // empty quotes.
    LocalizedMessageDlg(LoadUIText(433) + QLatin1Char('"') + text + QLatin1Char('"'), mtWarning, mbOK);
}

// Makes the editor the active window (and workspace child), in front of its dialogs.
void ActivateEditor(QWidget* editor)
{
    if (auto* frame = qobject_cast<QMdiSubWindow*>(editor->parentWidget()); frame && frame->mdiArea())
        frame->mdiArea()->setActiveSubWindow(frame);
    editor->window()->activateWindow();
}

} // namespace

TSearchDialog::TSearchDialog(QWidget* parent, const char* name, bool replace)
    : QDialog(parent, Qt::Tool)
{
    setObjectName(QString::fromLatin1(name));
    setModal(false);
    auto* grid = new QGridLayout;
    FindText = new QLineEdit(this);
    FindText->setObjectName(QStringLiteral("FindText"));
    FindLabel = new QLabel(this);
    grid->addWidget(FindLabel, 0, 0);
    grid->addWidget(FindText, 0, 1);
    // Without the replace flag, ReplaceText, ReplaceLabel and both replace buttons stay null;
    // RetranslateTexts tests for that.
    if (replace) {
        ReplaceText = new QLineEdit(this);
        ReplaceText->setObjectName(QStringLiteral("ReplaceText"));
        ReplaceLabel = new QLabel(this);
        grid->addWidget(ReplaceLabel, 1, 0);
        grid->addWidget(ReplaceText, 1, 1);
    }
    MatchCase = new QCheckBox(this);
    MatchCase->setObjectName(QStringLiteral("MatchCase"));
    WholeWord = new QCheckBox(this);
    WholeWord->setObjectName(QStringLiteral("WholeWord"));
    grid->addWidget(WholeWord, 2, 0, 1, 2);
    grid->addWidget(MatchCase, 3, 0, 1, 2);

    auto* buttons = new QVBoxLayout;
    FindButton = new QPushButton(this);
    FindButton->setObjectName(QStringLiteral("FindButton"));
    FindButton->setDefault(true);
    buttons->addWidget(FindButton);
    if (replace) {
        ReplaceButton = new QPushButton(this);
        ReplaceButton->setObjectName(QStringLiteral("ReplaceButton"));
        ReplaceAllButton = new QPushButton(this);
        ReplaceAllButton->setObjectName(QStringLiteral("ReplaceAllButton"));
        buttons->addWidget(ReplaceButton);
        buttons->addWidget(ReplaceAllButton);
        // Each button calls its callback only when one is set, so an unset callback does nothing.
        connect(ReplaceButton, &QPushButton::clicked, this, [this] { if (OnReplace) OnReplace(); });
        connect(ReplaceAllButton, &QPushButton::clicked, this, [this] { if (OnReplaceAll) OnReplaceAll(); });
    }
    CancelButton = new QPushButton(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(CancelButton);
    buttons->addStretch(1);
    connect(FindButton, &QPushButton::clicked, this, [this] { if (OnFind) OnFind(); });
    // Cancel hides rather than closes, so the typed texts and ticked boxes are still there on the
    // next use.
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::hide);

    auto* row = new QHBoxLayout(this);
    row->addLayout(grid, 1);
    row->addLayout(buttons);
    RetranslateTexts();
}

void TSearchDialog::RetranslateTexts()
{
    const bool replace = ReplaceText != nullptr;
    // The title comes from the find or the replace menu text, without its accelerator and dots.
    setWindowTitle(WithoutAccelerator(LoadUIText(replace ? 584 : 582)));
    FindLabel->setText(LoadUIText(1533));
    if (ReplaceLabel)
        ReplaceLabel->setText(LoadUIText(1534));
    MatchCase->setText(LoadUIText(1535));
    WholeWord->setText(LoadUIText(1536));
    FindButton->setText(LoadUIText(583));
    if (ReplaceButton)
        ReplaceButton->setText(WithoutAccelerator(LoadUIText(584)));
    if (ReplaceAllButton)
        ReplaceAllButton->setText(LoadUIText(1537));
    CancelButton->setText(LoadUIText(290));
}

void TSearchDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        RetranslateTexts();
    QDialog::changeEvent(event);
}

QTextDocument::FindFlags TSearchDialog::Flags() const
{
    // With no box ticked the flags are empty: the search ignores case and also matches inside
    // words.
    QTextDocument::FindFlags flags;
    if (MatchCase->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    if (WholeWord->isChecked())
        flags |= QTextDocument::FindWholeWords;
    return flags;
}

void TSearchDialog::ShowForTyping()
{
    show();
    raise();
    activateWindow();
    FindText->setFocus();
    // The previous search text stays and is selected, so typing replaces it and Enter reruns it
    // through the default Find button.
    FindText->selectAll();
}

// ---------------------------------------------------------------------------
// The editor's search commands.

void TEditForm::Zoeken1Click()
{
    // Created once with the editor as parent; later calls only show the same dialog again.
    if (!FindDialog1) {
        FindDialog1 = new TFindDialog(this);
        FindDialog1->OnFind = [this] { FindDialog1Find(FindDialog1->FindText->text(), FindDialog1->Flags()); };
    }
    FindDialog1->ShowForTyping();
    // Find next stays enabled once the find dialog exists.
    ZoekVolgende1->setEnabled(true);
}

void TEditForm::ZoekVolgende1Click()
{
    // Repeats the find dialog's last text and flags, even while the dialog is hidden; before the
    // first search it does nothing.
    if (FindDialog1)
        FindDialog1Find(FindDialog1->FindText->text(), FindDialog1->Flags());
}

void TEditForm::Vervangen1Click()
{
    if (!ReplaceDialog1) {
        ReplaceDialog1 = new TReplaceDialog(this);
        auto* d = ReplaceDialog1;
        // Find in the replace dialog runs the same search as the find dialog, with this dialog's
        // text and flags.
        d->OnFind = [this, d] { FindDialog1Find(d->FindText->text(), d->Flags()); };
        d->OnReplace = [this, d] { ReplaceDialog1Replace(d->FindText->text(), d->ReplaceText->text(), d->Flags()); };
        d->OnReplaceAll = [this, d] {
            if (ReplaceAll(d->FindText->text(), d->ReplaceText->text(), d->Flags()) == 0)
                NotFound(d->FindText->text());
        };
    }
    ReplaceDialog1->ShowForTyping();
}

bool TEditForm::FindDialog1Find(const QString& text, QTextDocument::FindFlags flags)
{
    const QTextCursor selection = RichEdit1->textCursor();
    // The search starts after the selection, so a selected earlier match is skipped: with "ab"
    // selected at 10 to 12, the next search starts at 12. Without a selection it starts at the
    // beginning of the document, not at the caret.
    const int start = selection.hasSelection() ? selection.selectionEnd() : 0;
    // An empty search text is never passed to find; it counts as not found.
    const QTextCursor found = text.isEmpty() ? QTextCursor() : RichEdit1->document()->find(text, start, flags);
    if (found.isNull()) {
        NotFound(text);
        return false;
    }
    // The keyboard goes to the text: the editor's window becomes active, not the dialog.
    ActivateEditor(this);
    RichEdit1->setFocus();
    // The found cursor carries the match as its selection, so the match shows selected.
    RichEdit1->setTextCursor(found);
    return true;
}

bool TEditForm::ReplaceDialog1Replace(const QString& text, const QString& replacement,
                                      QTextDocument::FindFlags flags)
{
    const QTextCursor selection = RichEdit1->textCursor();
    // Starts at the selection's start, so a match that Find selected is itself the one replaced:
    // with "ab" selected at 10 to 12, the search from 10 finds and replaces it.
    const int start = selection.hasSelection() ? selection.selectionStart() : 0;
    QTextCursor found = text.isEmpty() ? QTextCursor() : RichEdit1->document()->find(text, start, flags);
    if (found.isNull()) {
        NotFound(text);
        return false;
    }
    // insertText replaces the match and leaves found at the end of the inserted text, with no
    // selection.
    found.insertText(replacement);
    // Go on behind the replacement: the next match is selected, else the caret
    // stands after the replacement.
    const QTextCursor next = RichEdit1->document()->find(text, found.position(), flags);
    RichEdit1->setTextCursor(next.isNull() ? found : next);
    return true;
}

int TEditForm::ReplaceAll(const QString& text, const QString& replacement, QTextDocument::FindFlags flags)
{
    // An empty text replaces nothing, and the caller then reports it as not found.
    if (text.isEmpty())
        return 0;
    QTextDocument* doc = RichEdit1->document();
    QTextCursor edit(doc);
    // One edit block, so a single undo takes back every replacement.
    edit.beginEditBlock();
    int count = 0, position = 0;
    // Each search starts behind the last replacement, so text inside a replacement is not matched
    // again. Replacing "a" by "aa" in "aa" gives "aaaa" after two replacements and then ends.
    for (QTextCursor found = doc->find(text, position, flags); !found.isNull();
         found = doc->find(text, position, flags)) {
        found.insertText(replacement);
        position = found.position();
        ++count;
    }
    edit.endEditBlock();
    return count;
}
