/*
 * Converts Qt text to and from Windows-1252 bytes one code point or byte at a time through the
 * cp1252 helpers, and lists or drops the characters those helpers report as not encodable.
 */
#include "app/Cp1252Text.h"

#include "utility/CodePage1252.h"

#include <QList>

QByteArray ToWindows1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    // Walks UCS-4 code points, so a surrogate pair is mapped as one character rather than as two
    // halves.
    for (char32_t cp : text.toUcs4())
        out += static_cast<char>(cp1252::FromUnicode(cp));
    return out;
}

QString FromWindows1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes)
        out += QChar(static_cast<char16_t>(cp1252::ToUnicode(static_cast<unsigned char>(c))));
    return out;
}

QString CharactersOutsideWindows1252(const QString& text)
{
    QList<char32_t> outside;
    for (char32_t cp : text.toUcs4())
        if (!cp1252::Encodable(cp) && !outside.contains(cp))
            outside += cp;
    return QString::fromUcs4(outside.constData(), outside.size());
}

QString WithoutCharactersOutsideWindows1252(const QString& text)
{
    QList<char32_t> kept;
    for (char32_t cp : text.toUcs4())
        if (cp1252::Encodable(cp))
            kept += cp;
    return QString::fromUcs4(kept.constData(), kept.size());
}
