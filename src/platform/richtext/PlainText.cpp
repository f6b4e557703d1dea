#include "platform/richtext/PlainText.h"

#include "utility/CodePage1252.h"

#include <QStringDecoder>

QString DecodePlainText(const QByteArray& bytes, TTextEncoding* found)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    // The mark was dropped above; a second one is text.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(view);
    TTextEncoding encoding = TTextEncoding::Utf8;
    if (utf8.hasError()) {
        // Not UTF-8: bytes that looked like its byte order mark are text of the code page.
        const std::u32string wide = cp1252::Decode(std::string_view(bytes.data(), size_t(bytes.size())));
        text = QString::fromUcs4(wide.data(), qsizetype(wide.size()));
        encoding = TTextEncoding::Windows1252;
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (found)
        *found = encoding;
    return text;
}

namespace {

// True when the bytes hold more than ASCII and decode as UTF-8 without error.
bool ReadsAsUtf8(const std::string& bytes)
{
    bool ascii = true;
    for (const char c : bytes)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return !utf8.hasError();
}

} // namespace

QByteArray EncodePlainText(const QString& text, TTextEncoding encoding, TTextEncoding* used)
{
    QString crlf = text;
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const std::u32string wide = crlf.toStdU32String();
    if (encoding == TTextEncoding::Windows1252) {
        bool encodable = true;
        for (char32_t c : wide)
            encodable = encodable && cp1252::Encodable(c);
        const std::string bytes = encodable ? cp1252::Encode(wide) : std::string();
        // Bytes that are also valid UTF-8 would read back as UTF-8 ("Â°" as "°").
        if (encodable && !ReadsAsUtf8(bytes)) {
            if (used)
                *used = TTextEncoding::Windows1252;
            return QByteArray(bytes.data(), qsizetype(bytes.size()));
        }
    }
    if (used)
        *used = TTextEncoding::Utf8;
    // A text that starts with U+FEFF keeps it behind a byte order mark, which reading drops.
    if (crlf.startsWith(QChar(0xFEFF)))
        return "\xEF\xBB\xBF" + crlf.toUtf8();
    return crlf.toUtf8();
}
