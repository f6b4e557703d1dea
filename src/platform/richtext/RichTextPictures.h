#pragma once
// Pictures in a QTextDocument. A picture is one character of the text (an image
// format naming a resource of the document); the document holds its own copy of
// the pixels, so the caller may change or drop its image afterwards, and two
// insertions of one image are two independent pictures.

#include <QImage>
#include <QSizeF>

class QTextCursor;
class QTextDocument;
class QTextImageFormat;

// Inserts `image` at the cursor, replacing its selection. `displaySize` in
// pixels of 96 per inch; empty: the image's own size.
void InsertPicture(QTextCursor& cursor, const QImage& image, QSizeF displaySize = {});

// The pixels of a picture character's format; null when the document has none.
QImage PictureImage(const QTextDocument& doc, const QTextImageFormat& format);
