#include "app/Cp1252Text.h"

#include "utility/CodePage1252.h"

#include <QList>

QByteArray ToWindows1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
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
