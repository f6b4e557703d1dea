/*
 * Stores each inserted picture as an image resource of the document under a name numbered from a
 * counter kept as a dynamic property on that document, then inserts one image-format character
 * naming it. PictureImage looks the pixels up by the name in the format.
 */
#include "platform/richtext/RichTextPictures.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <QVariant>

namespace {

const char PictureCounterProperty[] = "calidrexPictureCount";

QString NewPictureName(QTextDocument& doc)
{
    // An unset property reads as 0, so the first picture is 1; each insertion takes the next
    // number.
    const int n = doc.property(PictureCounterProperty).toInt() + 1;
    doc.setProperty(PictureCounterProperty, n);
    return QStringLiteral("calidrex-picture:%1").arg(n);
}

} // namespace

void InsertPicture(QTextCursor& cursor, const QImage& image, QSizeF displaySize)
{
    QTextDocument* doc = cursor.document();
    // Without a document or with a null image, nothing is inserted and the counter is untouched.
    if (!doc || image.isNull())
        return;
    // A deep copy: the document's picture never shares pixels with the caller's.
    QImage copy = image.copy();
    const QString name = NewPictureName(*doc);
    doc->addResource(QTextDocument::ImageResource, QUrl(name), QVariant(copy));
    // An empty size shows the picture at its own pixel size.
    if (displaySize.isEmpty())
        displaySize = QSizeF(copy.size());
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(displaySize.width());
    format.setHeight(displaySize.height());
    cursor.insertImage(format);
}

QImage PictureImage(const QTextDocument& doc, const QTextImageFormat& format)
{
    const QVariant v = doc.resource(QTextDocument::ImageResource, QUrl(format.name()));
    // A name with no resource gives an invalid variant, which fails the check and yields a null
    // image.
    if (v.canConvert<QImage>())
        return v.value<QImage>();
    return {};
}
