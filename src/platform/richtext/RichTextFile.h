#pragma once
// Text files of the editor: rich text when the file starts as RTF, anything else
// plain text. A file is saved in the format it was loaded in (or one chosen
// for it), through a temporary file, so a failed write keeps the old file.

#include "platform/SaveFile.h"
#include "platform/richtext/PlainText.h"
#include "platform/richtext/RtfReader.h"

#include <QString>

class QTextBlockFormat;
class QTextDocument;

enum class TTextFileFormat { Rtf, PlainUtf8, Plain1252 };

struct TTextFileLoad {
    bool Loaded = false;            // the file was read (Rtf tells how completely)
    TTextFileFormat Format = TTextFileFormat::Rtf;
    TRtfReadResult Rtf;             // for rich text
    QString Error;                  // why the file could not be read
};

// Replaces the document's content by the file. A file that cannot be read, or
// rich text that is refused, leaves the document as it was.
TTextFileLoad LoadTextFile(const QString& path, QTextDocument& doc, const TRtfReadLimits& limits = {});

// The format a file name asks for: ".rtf" and ".tmu" rich text, else plain text.
TTextFileFormat TextFileFormatForName(const QString& path);

// Writes the document; false with `error` set (as the system says why) when the
// file was not written. A link at `path` is followed or replaced as `name`
// says (TSaveName).
bool SaveTextFile(const QString& path, const QTextDocument& doc, TTextFileFormat format, QString* error = nullptr,
                  TSaveName name = TSaveName::Chosen);

// Whether plain text keeps all of the document: false when it holds pictures,
// tables or lists, characters in another font, style, colour or position than
// the document's default, or a paragraph formatted otherwise than
// `plainParagraph` (the format a plain text's paragraphs get when opened).
bool PlainTextKeeps(const QTextDocument& doc, const QTextBlockFormat& plainParagraph);

// The document as plain text: "\n" between paragraphs, pictures left out, no-break
// spaces kept.
QString DocumentPlainText(const QTextDocument& doc);
