#pragma once
// Writes a QTextDocument as rich text (RTF) in Windows-1252: the feature set of
// RtfReader.h (fonts, sizes, colours, bold, italic, underline, strike-out,
// alignment, indents, PNG pictures), so that reading the result gives the same
// document and writing that again gives the same bytes.

#include <QByteArray>

class QTextDocument;

QByteArray WriteRtf(const QTextDocument& doc);
