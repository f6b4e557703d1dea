#pragma once
// Picture insertion into the editor's text: the picture replaces the selection
// (or stands at the caret) as one character, an independent copy of `image`.

#include <QImage>

class QTextEdit;

void InsertBitmapIntoRichEdit(QTextEdit* RichEdit, const QImage& image);
