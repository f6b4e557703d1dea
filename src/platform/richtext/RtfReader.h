#pragma once
// Reads rich text (RTF) into a QTextDocument: the reports this program writes,
// the files of its own editor and RTF from other programs.
//
// Read: font and colour tables; paragraphs with alignment and first, left and
// right indents; font, size, colour, bold, italic, underline and strike-out;
// \'hh in Windows-1252, \uN with \ucN, the escapes and the common symbol words;
// PNG, JPEG and device-independent bitmap pictures (hex or \binN); tables as
// QTextTable (rows, cells, column widths, a border when the cells have one);
// every other destination is skipped. Lengths go into the document in pixels of 96 per
// inch (1 twip = 1/15 pixel).
//
// The reader is a loop over the bytes with a stack of group states, so deep
// nesting costs memory on the heap, never the call stack; the limits below cut
// off what would cost too much. Damaged input loads as far as it can be read.

#include <QByteArray>
#include <QString>

#include <vector>

class QTextDocument;
class QTextCursor;

struct TRtfReadLimits {
    qsizetype MaxInputBytes = qsizetype(512) << 20;
    int MaxGroupDepth = 1000;
    qint64 MaxPicturePixels = qint64(40) * 1000 * 1000;
    qsizetype MaxPictureBytes = qsizetype(64) << 20;
};

// The most rows or columns of a picture that is read: the writer stores pictures
// as PNG, and PNG readers refuse more.
constexpr int RtfMaxPictureSide = 1000000;

// The most characters of a font name that are read.
constexpr int RtfMaxFontName = 256;

// The widest table column that is read, in twips (22 inches); wider columns are
// read at this width, and the writer writes none wider.
constexpr int RtfMaxColumnTwips = 31680;

struct TRtfReadResult {
    enum TStatus {
        Complete, // read to its last brace
        Partial,  // damaged or cut off: the document holds what came before
        Refused   // not rich text, or too large: the document is unchanged
    };
    TStatus Status = Complete;
    // English, for logs and messages: why the text was refused or cut off, or the
    // first picture left out; empty when everything was read.
    QString Problem;
    int PicturesDropped = 0;
};

// True when the bytes start as rich text ("{\rtf", blanks before it allowed).
bool LooksLikeRtf(const QByteArray& bytes);

// The lines ReadRtf makes of a rich text, counted from its bytes without
// reading them into a document (fast), by the font that each line has at
// least: the font of the last text before its end (an empty paragraph takes
// on the font of the text before it).
struct TRtfLineCount {
    struct TLines {
        QString Family;     // empty: the document's default font
        int HalfPoints = 0; // 0: the document's default font
        bool Bold = false, Italic = false;
        qint64 Count = 0;
    };
    std::vector<TLines> Lines;
    // Table rows (their cells lie side by side), or groups deeper than the
    // reader reads: the lines tell nothing then.
    bool Unknown = false;
};
TRtfLineCount CountRtfLines(const QByteArray& rtf, const TRtfReadLimits& limits = {});

// Replaces the content of `doc` by the rich text.
TRtfReadResult ReadRtf(const QByteArray& rtf, QTextDocument& doc, const TRtfReadLimits& limits = {});

// Inserts the rich text at the cursor (paste).
TRtfReadResult InsertRtf(const QByteArray& rtf, QTextCursor& cursor, const TRtfReadLimits& limits = {});
