// The editor's editing, formatting and clipboard commands.
#include "report_editor/CalidrexEditor.h"

#include "app/MessageDlg.h"
#include "app/ResourceLocalizer.h"
#include "report_editor/EditorRuler.h"
#include "report_editor/EditorTextLimit.h"
#include "report_editor/re_bmp.h"
#include "platform/ScopeGuards.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolButton>

TRichEdit::TRichEdit(QWidget* parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("RichEdit1"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 10));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

bool TRichEdit::canInsertFromMimeData(const QMimeData* source) const
{
    // Text and images are accepted besides whatever QTextEdit itself takes, so pasted and dropped
    // pictures reach insertFromMimeData.
    return source->hasText() || source->hasImage() || QTextEdit::canInsertFromMimeData(source);
}

bool TRichEdit::PasteFits(const QMimeData* source)
{
    // The text as it would be pasted, measured as the editor measures a file.
    QTextDocument pasted;
    // The scratch document gets the editor's default font, so the pasted text is measured at the
    // size it would have in the editor.
    pasted.setDefaultFont(document()->defaultFont());
    // HTML is used only when the editor accepts rich text and the data offers it; otherwise the
    // plain text is measured.
    QTextCursor(&pasted).insertFragment(acceptRichText() && source->hasHtml()
                                            ? QTextDocumentFragment::fromHtml(source->html())
                                            : QTextDocumentFragment::fromPlainText(source->text()));
    // The height of the current text plus the estimated height of the pasted part, compared with
    // the editor's limit.
    const double height =
        document()->documentLayout()->documentSize().height() + EstimatedTextHeight(pasted, viewport());
    if (height <= MaxEditorTextHeight)
        return true;
    // The warning gives the lines the text would reach and the limit in lines; the paste is then
    // dropped entirely.
    LocalizedMessageDlg(LoadUIText(EditorText::PasteTooLong)
                            .arg(EditorLines(height, viewport()))
                            .arg(EditorLines(MaxEditorTextHeight, viewport())),
                        mtWarning, mbOK);
    return false;
}

void TRichEdit::insertFromMimeData(const QMimeData* source)
{
    // Text first; else a picture.
    if (source->hasText()) {
        // Text wins when the data carries both text and a picture. A paste that would exceed the
        // limit inserts nothing.
        if (PasteFits(source))
            QTextEdit::insertFromMimeData(source);
        return;
    }
    if (source->hasImage()) {
        // A picture goes through the editor form when the editor sits in one, so the form's busy
        // check applies; otherwise it goes straight into this editor.
        auto* form = qobject_cast<TEditForm*>(window());
        const QImage image = qvariant_cast<QImage>(source->imageData());
        if (form)
            form->InsertImage(image);
        else
            InsertBitmapIntoRichEdit(this, image);
    }
}

void TRichEdit::mouseReleaseEvent(QMouseEvent* e)
{
    // The base handler runs first, so the callback sees the caret and selection after the click or
    // key.
    QTextEdit::mouseReleaseEvent(e);
    if (OnMouseOrKeyUp)
        OnMouseOrKeyUp();
}

void TRichEdit::keyReleaseEvent(QKeyEvent* e)
{
    QTextEdit::keyReleaseEvent(e);
    if (OnMouseOrKeyUp)
        OnMouseOrKeyUp();
}

void TRichEdit::mousePressEvent(QMouseEvent* e)
{
    // A right click goes only to the handler when one is set, with the click's screen position,
    // and the base handler does not move the caret. Without a handler the press is handled
    // normally.
    if (e->button() == Qt::RightButton && OnRightButton) {
        OnRightButton(e->globalPosition().toPoint());
        return;
    }
    QTextEdit::mousePressEvent(e);
}

void TRichEdit::contextMenuEvent(QContextMenuEvent* e)
{
    e->accept(); // the editor's own pop-up menu opens on the button press
}

QTextCharFormat TEditForm::CurrText() const
{
    const QTextCursor c = RichEdit1->textCursor();
    // With a selection, the format at the cursor; without one, the format that typing would use.
    return c.hasSelection() ? c.charFormat() : RichEdit1->currentCharFormat();
}

// In whole-text mode the change goes to the whole text and the caret ends at the
// start; otherwise to the selection or the typing attributes.
template <class F>
void TEditForm::WholeText(F apply)
{
    // Selecting everything makes the merge or alignment reach every character and block.
    if (BewerkingGeheleTekst)
        RichEdit1->selectAll();
    apply();
    if (BewerkingGeheleTekst) {
        QTextCursor c = RichEdit1->textCursor();
        // Collapses the selection to its start, which after selectAll is position 0.
        c.setPosition(c.selectionStart());
        RichEdit1->setTextCursor(c);
    }
}

void TEditForm::SelectionChange()
{
    // Blocks the toolbar handlers below while the controls are set from the text, so setting a
    // control does not write its state back into the text. The guard clears however the method
    // ends.
    FUpdating = true;
    const TOnScopeExit updated([this] { FUpdating = false; });
    Ruler->ShowIndents();
    const QTextCharFormat f = CurrText();
    // Any weight above Medium counts as bold, so DemiBold shows the button pressed.
    BoldButton->setChecked(f.fontWeight() > QFont::Medium);
    ItalicButton->setChecked(f.fontItalic());
    UnderlineButton->setChecked(f.fontUnderline());
    // A point size of 0 means the format sets none, so the document default is used instead.
    const double size = f.fontPointSize() > 0 ? f.fontPointSize() : RichEdit1->document()->defaultFont().pointSizeF();
    FontSize->setText(QString::number(qRound(size)));
    {
        // Keeps the spin box from signalling a size change while it only reflects the text.
        const QSignalBlocker block(UpDown1);
        UpDown1->setValue(qRound(size));
    }
    const QString family = f.fontFamilies().toStringList().value(0, RichEdit1->document()->defaultFont().family());
    FontName->setEditText(family);
    const Qt::Alignment a = RichEdit1->textCursor().blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    // Justified and other alignments leave the three buttons as they were.
    if (a == Qt::AlignHCenter || a == Qt::AlignRight || a == Qt::AlignLeft || a == Qt::AlignLeading) {
        LeftAlign->setChecked(a == Qt::AlignLeft || a == Qt::AlignLeading);
        CenterAlign->setChecked(a == Qt::AlignHCenter);
        RightAlign->setChecked(a == Qt::AlignRight);
    }
}

void TEditForm::UpdateEditCommands()
{
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    // Paste needs an idle editor and text or an image on the clipboard; the menu item, the pop-up
    // item and the button all take the same state.
    const bool canPaste = !Busy() && clip && (clip->hasText() || clip->hasImage());
    Paste1->setEnabled(canPaste);
    Paste2->setEnabled(Paste1->isEnabled());
    PasteButton->setEnabled(Paste2->isEnabled());
    const bool selected = !Busy() && RichEdit1->textCursor().hasSelection();
    for (QAction* a : {Cut1, Cut2, Copy1, Copy2, Delete1})
        a->setEnabled(selected);
    CutButton->setEnabled(selected);
    CopyButton->setEnabled(selected);
}

void TEditForm::BoldButtonClick()
{
    // FUpdating is set while SelectionChange mirrors the text; ignoring the toggle then keeps the
    // mirroring from changing the text.
    if (FUpdating)
        return;
    // The button has already toggled, so its checked state is the one wanted.
    const bool on = BoldButton->isChecked();
    WholeText([&] {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        RichEdit1->mergeCurrentCharFormat(f);
    });
}

void TEditForm::ItalicButtonClick()
{
    if (FUpdating)
        return;
    const bool on = ItalicButton->isChecked();
    WholeText([&] {
        QTextCharFormat f;
        f.setFontItalic(on);
        RichEdit1->mergeCurrentCharFormat(f);
    });
}

void TEditForm::UnderlineButtonClick()
{
    if (FUpdating)
        return;
    const bool on = UnderlineButton->isChecked();
    WholeText([&] {
        QTextCharFormat f;
        f.setFontUnderline(on);
        RichEdit1->mergeCurrentCharFormat(f);
    });
}

void TEditForm::AlignClick(Qt::Alignment alignment)
{
    if (FUpdating)
        return;
    WholeText([&] { RichEdit1->setAlignment(alignment); });
    // The buttons are set directly because the chosen alignment is known; at most one of them ends
    // checked.
    LeftAlign->setChecked(alignment == Qt::AlignLeft);
    CenterAlign->setChecked(alignment == Qt::AlignHCenter);
    RightAlign->setChecked(alignment == Qt::AlignRight);
}

void TEditForm::FontNameChange()
{
    if (FUpdating)
        return;
    const QString family = FontName->currentText();
    WholeText([&] {
        QTextCharFormat f;
        f.setFontFamilies(QStringList{family});
        RichEdit1->mergeCurrentCharFormat(f);
    });
}

void TEditForm::FontSizeChange()
{
    {
        // The name box is first reset to the current family with its signals blocked, so it shows
        // the text's font without applying it.
        const QSignalBlocker block(FontName);
        const QString family =
            CurrText().fontFamilies().toStringList().value(0, RichEdit1->document()->defaultFont().family());
        FontName->setEditText(family);
    }
    bool ok = false;
    const int typed = FontSize->text().trimmed().toInt(&ok);
    // A non-number or a negative entry changes nothing; 0 passes this check and is raised to the
    // minimum.
    if (!ok || typed < 0)
        return;
    // Sizes outside what the text can show are brought within 1..1638 points.
    const int size = std::clamp(typed, MinEditorFontSize, MaxEditorFontSize);
    WholeText([&] {
        QTextCharFormat f;
        f.setFontPointSize(size);
        RichEdit1->mergeCurrentCharFormat(f);
    });
}

void TEditForm::Fonts1Click()
{
    QTextCharFormat current = CurrText();
    bool ok = false;
    // Unlike the toolbar, the dialog's choice goes only to the selection or the typing format,
    // even in whole-text mode.
    const QFont font = QFontDialog::getFont(&ok, current.font(), this);
    if (!ok)
        return;
    QTextCharFormat f;
    f.setFontFamilies(QStringList{font.family()});
    // The size is clamped to the same range as a typed size.
    f.setFontPointSize(std::clamp(font.pointSizeF(), double(MinEditorFontSize), double(MaxEditorFontSize)));
    f.setFontWeight(font.weight());
    f.setFontItalic(font.italic());
    f.setFontUnderline(font.underline());
    f.setFontStrikeOut(font.strikeOut());
    RichEdit1->mergeCurrentCharFormat(f);
}

void TEditForm::Wordwrap1Click()
{
    // True when wrapping is off now, so this click turns it on; with wrapping on, the horizontal
    // scroll bar is hidden.
    const bool wrap = RichEdit1->lineWrapMode() == QTextEdit::NoWrap;
    RichEdit1->setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    RichEdit1->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    Wordwrap1->setChecked(wrap);
}

void TEditForm::Herstel1Click()
{
    RichEdit1->undo();
}

void TEditForm::Cut1Click()
{
    RichEdit1->cut();
}

void TEditForm::Copy1Click()
{
    RichEdit1->copy();
    // The clipboard now holds the copied text, so paste may have become available.
    UpdateEditCommands();
}

void TEditForm::Delete1Click()
{
    RichEdit1->textCursor().removeSelectedText();
    // The selection is gone, so cut, copy and delete turn off.
    UpdateEditCommands();
}

void TEditForm::SelectAll1Click()
{
    RichEdit1->selectAll();
}

void TEditForm::Tekstschermschoon1Click()
{
    RichEdit1->selectAll();
    RichEdit1->textCursor().removeSelectedText();
    // The emptied editor counts as unchanged.
    RichEdit1->document()->setModified(false);
}

void TEditForm::Paste1Click()
{
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    if (!clip || Busy())
        return;
    // Text goes through paste, and so through the length check in insertFromMimeData; an image is
    // inserted only when no text is offered.
    if (clip->hasText())
        RichEdit1->paste();
    else if (clip->hasImage())
        InsertImage(qvariant_cast<QImage>(clip->imageData()));
}

void TEditForm::InsertImage(const QImage& image)
{
    // A null picture or a busy editor inserts nothing.
    if (image.isNull() || Busy())
        return;
    TEditorBusy busy(this);
    // Pending events run before the insertion starts, while the busy guard is held.
    QCoreApplication::processEvents();
    InsertBitmapIntoRichEdit(RichEdit1, image);
}
