/*
 * Loads a file into a QTextDocument as rich text when its bytes look like RTF and as decoded plain
 * text otherwise, saves a document in a chosen format, and tells whether plain text would keep a
 * document whole. Loading reads the file once, after a size check against the limits. RTF bytes go
 * to ReadRtf and other bytes to DecodePlainText, and the format found is recorded so that a later
 * save can reuse it. Saving builds all bytes in memory before handing them to ReplaceFileBytes.
 * PlainTextKeeps compares frames, lists, paragraph formats and each fragment's character format
 * with what a freshly opened plain text would have.
 */
#include "platform/richtext/RichTextFile.h"

#include "platform/RegularFile.h"
#include "platform/SaveFile.h"
#include "platform/richtext/RtfWriter.h"

#include <QBrush>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QMap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QVariant>

TTextFileLoad LoadTextFile(const QString& path, QTextDocument& doc, const TRtfReadLimits& limits)
{
    TTextFileLoad load;
    QFile file(path);
    if (!OpenRegularFile(file, &load.Error))
        return load;
    // The size is checked before readAll, so an oversized file is never read into memory; Loaded
    // stays false and the document is untouched.
    if (file.size() > limits.MaxInputBytes) {
        load.Error = QStringLiteral("the file is too large");
        return load;
    }
    const QByteArray bytes = file.readAll();
    if (LooksLikeRtf(bytes)) {
        load.Format = TTextFileFormat::Rtf;
        load.Rtf = ReadRtf(bytes, doc, limits);
        // Only a refused read counts as not loaded; a partial read still loads, and Rtf.Status
        // tells how complete it was.
        load.Loaded = load.Rtf.Status != TRtfReadResult::Refused;
        if (!load.Loaded)
            load.Error = load.Rtf.Problem;
        return load;
    }
    TTextEncoding encoding = TTextEncoding::Utf8;
    // Plain text always loads: bytes that are not valid UTF-8 are decoded as Windows-1252, and the
    // encoding found picks the format recorded for saving.
    const QString text = DecodePlainText(bytes, &encoding);
    doc.setPlainText(text);
    load.Format = encoding == TTextEncoding::Utf8 ? TTextFileFormat::PlainUtf8 : TTextFileFormat::Plain1252;
    load.Loaded = true;
    return load;
}

TTextFileFormat TextFileFormatForName(const QString& path)
{
    // suffix() is what follows the last dot, lowercased so that "Notes.RTF" also asks for rich
    // text; any other suffix, or none, gives Windows-1252 plain text, which EncodePlainText turns
    // into UTF-8 when the code page cannot hold the text.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("rtf") || suffix == QLatin1String("tmu"))
        return TTextFileFormat::Rtf;
    return TTextFileFormat::Plain1252;
}

QString DocumentPlainText(const QTextDocument& doc)
{
    // As toPlainText(), but a no-break space stays one.
    QString text = doc.toRawText();
    // toRawText leaves U+FDD0 and U+FDD1 at frame edges and U+2029 and U+2028 between paragraphs
    // and at forced line ends; each of these becomes "\n", while U+00A0 passes unchanged.
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u == 0xFDD0 || u == 0xFDD1 || c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n'; // frame edges and line ends
    }
    // A picture is a single U+FFFC in the raw text; removing it joins the text on either side of
    // the picture.
    text.remove(QChar::ObjectReplacementCharacter);
    return text;
}

bool SaveTextFile(const QString& path, const QTextDocument& doc, TTextFileFormat format, QString* error,
                  TSaveName name)
{
    QByteArray bytes;
    // Both formats are encoded whole in memory first. When plain bytes happen to begin as
    // LooksLikeRtf recognises, the text is encoded again as UTF-8 behind a byte order mark,
    // whatever encoding was asked for, because DecodePlainText drops only a UTF-8 mark.
    if (format == TTextFileFormat::Rtf)
        bytes = WriteRtf(doc);
    else
        bytes = EncodePlainText(DocumentPlainText(doc), format == TTextFileFormat::PlainUtf8
                                                            ? TTextEncoding::Utf8
                                                            : TTextEncoding::Windows1252);
    // Plain text that would read back as rich text keeps a byte order mark in front.
    if (format != TTextFileFormat::Rtf && LooksLikeRtf(bytes))
        bytes = "\xEF\xBB\xBF" + EncodePlainText(DocumentPlainText(doc), TTextEncoding::Utf8);
    return ReplaceFileBytes(path, bytes, error, name);
}

namespace {

// Font, colour and position of characters as plain text shows them: the
// document's font, the default colour, on the line.
bool PlainCharacters(const QTextCharFormat& f, const QFont& base)
{
    // Pictures, links and object characters have no plain-text form, so any of them ends the check
    // at once.
    if (f.isImageFormat() || f.isAnchor() || f.objectType() != QTextFormat::NoObject)
        return false;
    // resolve(base) fills each font property the fragment leaves unset from the document's default
    // font, so any difference in family, size, weight or style fails here; that is why the loop
    // below skips every font property.
    if (f.font().resolve(base) != base)
        return false;
    const QMap<int, QVariant> properties = f.properties();
    // Any other property that is set must be one of the four listed and hold its plain value, so a
    // format explicitly reset to NoUnderline or AlignNormal still counts as plain.
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        const int property = it.key();
        if (property >= QTextFormat::FirstFontProperty && property <= QTextFormat::LastFontProperty)
            continue; // compared as a font above
        switch (property) {
        case QTextFormat::TextUnderlineStyle:
            if (f.underlineStyle() != QTextCharFormat::NoUnderline)
                return false;
            break;
        case QTextFormat::TextVerticalAlignment:
            if (f.verticalAlignment() != QTextCharFormat::AlignNormal)
                return false;
            break;
        case QTextFormat::ForegroundBrush:
            // A foreground passes with no brush or with a black one; any other colour fails.
            if (f.foreground().style() != Qt::NoBrush && f.foreground().color() != QColor(Qt::black))
                return false;
            break;
        case QTextFormat::BackgroundBrush:
            if (f.background().style() != Qt::NoBrush)
                return false;
            break;
        default:
            return false; // anything else plain text does not hold
        }
    }
    return true;
}

// The paragraph's format without an alignment that plain text shows as well.
QMap<int, QVariant> ParagraphProperties(const QTextBlockFormat& f)
{
    QMap<int, QVariant> properties = f.properties();
    const Qt::Alignment horizontal = f.alignment() & Qt::AlignHorizontal_Mask;
    // These alignments are taken as the plain one and removed, so a paragraph that sets one of
    // them compares equal to a paragraph that sets none; any other alignment stays in the map and
    // makes the comparison fail.
    if (horizontal == Qt::AlignLeft || horizontal == Qt::AlignLeading || horizontal == Qt::AlignAbsolute ||
        horizontal == (Qt::AlignLeft | Qt::AlignAbsolute))
        properties.remove(QTextFormat::BlockAlignment);
    return properties;
}

} // namespace

bool PlainTextKeeps(const QTextDocument& doc, const QTextBlockFormat& plainParagraph)
{
    // Tables and other frames are child frames of the root; one is enough to fail, whatever it
    // holds.
    if (!doc.rootFrame()->childFrames().isEmpty())
        return false; // tables, frames
    const QFont base = doc.defaultFont();
    // The reference format is reduced the same way as each paragraph, so the two maps are compared
    // after the same treatment.
    const QMap<int, QVariant> paragraph = ParagraphProperties(plainParagraph);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // A list item fails. So does any difference in the remaining paragraph properties
        // (indents, spacing and so on), because the maps compare both keys and values.
        if (b.textList() || ParagraphProperties(b.blockFormat()) != paragraph)
            return false;
        // Each fragment is a run of one character format, and every one of them must be plain.
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().isValid() && !PlainCharacters(it.fragment().charFormat(), base))
                return false;
    }
    return true;
}
