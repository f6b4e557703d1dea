/*
 * Converts file names between raw bytes and QString. Each valid UTF-8 character decodes as text,
 * and each other byte becomes one code U+DC00 plus the byte. PathToBytes and HoldsKeptBytes use
 * the same test to spot such codes, so a name read with PathFromBytes comes back from PathToBytes
 * as the same bytes.
 */
#include "platform/PathBytes.h"

namespace {

constexpr char16_t KeptByteBase = 0xDC00;

bool IsKeptByte(char16_t c)
{
    // Only U+DC80..U+DCFF count: a byte below 0x80 always decodes as ASCII, so it is never kept.
    return c >= KeptByteBase + 0x80 && c <= KeptByteBase + 0xFF;
}

// The length of the UTF-8 character at `i`, or 0 when the bytes there are none.
int Utf8Length(const QByteArray& b, qsizetype i)
{
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(b[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80)
        return 1;
    int n = 0;
    char32_t cp = 0;
    // Leads 0xC0 and 0xC1 can only begin overlong forms, and leads above 0xF4 only code points
    // past U+10FFFF, so they fall to the else branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name is no character; its lead byte is kept and the
    // bytes after it are judged one at a time.
    if (i + n > b.size())
        return 0;
    for (int k = 1; k < n; ++k) {
        if ((at(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (at(i + k) & 0x3F);
    }
    // No overlong form, no surrogate, nothing past U+10FFFF.
    if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return 0;
    return n;
}

} // namespace

QString PathFromBytes(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const int n = Utf8Length(bytes, i);
        // For example, the bytes 'a', 0xFF, 'b' give "a", U+DCFF, "b".
        if (n == 0) {
            out += QChar(char16_t(KeptByteBase + static_cast<unsigned char>(bytes[i])));
            ++i;
        } else {
            out += QString::fromUtf8(bytes.constData() + i, n);
            i += n;
        }
    }
    return out;
}

QByteArray PathToBytes(const QString& path)
{
    QByteArray out;
    out.reserve(path.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        // A low surrogate right after a high one is half of a real character above U+FFFF, not a
        // kept byte.
        const bool paired = i > 0 && path[i - 1].isHighSurrogate();
        if (!IsKeptByte(c) || paired)
            continue;
        // The text before the kept byte goes out first, so the bytes keep their order.
        out += QStringView(path).mid(runStart, i - runStart).toUtf8();
        out += char(c - KeptByteBase);
        runStart = i + 1;
    }
    out += QStringView(path).mid(runStart).toUtf8();
    return out;
}

bool HoldsKeptBytes(const QString& path)
{
    for (qsizetype i = 0; i < path.size(); ++i)
        if (IsKeptByte(path[i].unicode()) && !(i > 0 && path[i - 1].isHighSurrogate()))
            return true;
    return false;
}
