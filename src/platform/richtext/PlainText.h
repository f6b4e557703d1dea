#pragma once
// Plain-text files: UTF-8 when the bytes are valid UTF-8, else Windows-1252.
// Written with CR LF line ends.

#include <QByteArray>
#include <QString>

enum class TTextEncoding { Utf8, Windows1252 };

// The text with "\n" line ends (CR LF and lone CR become "\n"); the byte order
// mark of a UTF-8 text is dropped. `found` receives the encoding that was used.
QString DecodePlainText(const QByteArray& bytes, TTextEncoding* found = nullptr);

// The text in `encoding` with CR LF line ends. Windows-1252 falls back to UTF-8
// when the text holds a character the code page lacks (nothing is lost) or when
// its bytes would read back as UTF-8; `used` receives the encoding written.
QByteArray EncodePlainText(const QString& text, TTextEncoding encoding, TTextEncoding* used = nullptr);
