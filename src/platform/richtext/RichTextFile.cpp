#include "platform/richtext/RichTextFile.h"

#include "platform/RegularFile.h"
#include "platform/SaveFile.h"
#include "platform/richtext/RtfWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextDocument>

TTextFileLoad LoadTextFile(const QString& path, QTextDocument& doc, const TRtfReadLimits& limits)
{
    TTextFileLoad load;
    QFile file(path);
    if (!OpenRegularFile(file, &load.Error))
        return load;
    if (file.size() > limits.MaxInputBytes) {
        load.Error = QStringLiteral("the file is too large");
        return load;
    }
    const QByteArray bytes = file.readAll();
    if (LooksLikeRtf(bytes)) {
        load.Format = TTextFileFormat::Rtf;
        load.Rtf = ReadRtf(bytes, doc, limits);
        load.Loaded = load.Rtf.Status != TRtfReadResult::Refused;
        if (!load.Loaded)
            load.Error = load.Rtf.Problem;
        return load;
    }
    TTextEncoding encoding = TTextEncoding::Utf8;
    const QString text = DecodePlainText(bytes, &encoding);
    doc.setPlainText(text);
    load.Format = encoding == TTextEncoding::Utf8 ? TTextFileFormat::PlainUtf8 : TTextFileFormat::Plain1252;
    load.Loaded = true;
    return load;
}

TTextFileFormat TextFileFormatForName(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("rtf") || suffix == QLatin1String("tmu"))
        return TTextFileFormat::Rtf;
    return TTextFileFormat::Plain1252;
}

QString DocumentPlainText(const QTextDocument& doc)
{
    // As toPlainText(), but a no-break space stays one.
    QString text = doc.toRawText();
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u == 0xFDD0 || u == 0xFDD1 || c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n'; // frame edges and line ends
    }
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

bool SaveTextFile(const QString& path, const QTextDocument& doc, TTextFileFormat format, QString* error)
{
    QByteArray bytes;
    if (format == TTextFileFormat::Rtf)
        bytes = WriteRtf(doc);
    else
        bytes = EncodePlainText(DocumentPlainText(doc), format == TTextFileFormat::PlainUtf8
                                                            ? TTextEncoding::Utf8
                                                            : TTextEncoding::Windows1252);
    // Plain text that would read back as rich text keeps a byte order mark in front.
    if (format != TTextFileFormat::Rtf && LooksLikeRtf(bytes))
        bytes = "\xEF\xBB\xBF" + EncodePlainText(DocumentPlainText(doc), TTextEncoding::Utf8);
    QSaveFile file(path);
    // commit() misses an error of the buffered write: flush first.
    QString refused;
    if (!OpenSaveFile(file, &refused) || file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        if (error)
            *error = refused.isEmpty() ? file.errorString() : refused;
        return false;
    }
    return true;
}
