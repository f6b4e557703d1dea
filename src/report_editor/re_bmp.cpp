/*
 * Inserts an image at a text edit's caret, replacing any selection, as one undo step. A null
 * editor or a null image does nothing.
 */
#include "report_editor/re_bmp.h"

#include "platform/richtext/RichTextPictures.h"

#include <QTextCursor>
#include <QTextEdit>

void InsertBitmapIntoRichEdit(QTextEdit* RichEdit, const QImage& image)
{
    if (!RichEdit || image.isNull())
        return;
    QTextCursor cursor = RichEdit->textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    InsertPicture(cursor, image);
    cursor.endEditBlock();
    RichEdit->setTextCursor(cursor);
}
