/*
 * Turns values into PDF syntax bytes through a fixed 512-byte buffer that flushes to an output
 * stream. Each Add first makes room, because Room calls Save when free space is short, then writes
 * into the buffer; large blocks bypass the buffer. Save moves buffered bytes to the stream and
 * advances fDestStreamPosition, so Position is the flushed count plus the buffered count. Strings
 * that belong to objects pass through the document's EncryptBuffer before escaping or hex
 * encoding. 8-bit text is widened through the document's code page.
 */
#include "pdf/PdfWrite.h"

#include "pdf/PdfDocument.h"
#include "pdf/PdfTypes.h"
#include "platform/emf/EmfColors.h"
#include "utility/CodePages.h"
#include "utility/DateTime.h"
#include "utility/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace qpdf {

namespace {
constexpr char kHexChars[] = "0123456789ABCDEF";
}

void TPdfMemoryStream::Write(const void* data, std::size_t len)
{
    fData.append(static_cast<const char*>(data), len);
    ++fWriteCount;
}

std::string TPdfMemoryStream::TakeData()
{
    std::string result;
    // Swapping hands over the bytes without copying and leaves the stream empty, so Position drops
    // back to 0.
    result.swap(fData);
    return result;
}

TPdfStdOutStream::TPdfStdOutStream(std::ostream& out) : fOut(out)
{
    // tellp gives -1 when the stream cannot report a position; that case counts from 0.
    const auto pos = out.tellp();
    fPosition = pos < 0 ? 0 : std::int64_t(pos);
}

void TPdfStdOutStream::Write(const void* data, std::size_t len)
{
    fOut.write(static_cast<const char*>(data), std::streamsize(len));
    // The throw comes before the position update, so Position never counts bytes the stream did
    // not take.
    if (!fOut)
        throw PdfError("PDF output stream: write failed");
    fPosition += std::int64_t(len);
}

// Starting at the stream's current position makes Position report absolute offsets rather than
// offsets local to this writer.
TPdfWrite::TPdfWrite(TPdfDocument* aDoc, TPdfOutStream* aStream)
    : B(Tmp), BEnd(Tmp + kBufferSize), fDestStream(aStream),
      fDestStreamPosition(aStream ? aStream->Position() : 0),
      fCodePage(aDoc ? aDoc->CodePage() : 1252), fDoc(aDoc)
{
}

void TPdfWrite::Save()
{
    const std::size_t n = std::size_t(B - Tmp);
    // With nothing buffered, the stream is not called.
    if (n == 0)
        return;
    fDestStream->Write(Tmp, n);
    fDestStreamPosition += std::int64_t(n);
    B = Tmp;
}

std::string TPdfWrite::ToPDFString()
{
    // If nothing was flushed and the stream started at offset 0, the buffer alone is the whole
    // output, whatever the stream type.
    if (fDestStreamPosition == 0)
        return std::string(Tmp, std::size_t(B - Tmp));
    // Otherwise the full output can only be read back from a memory stream, so the buffer is
    // flushed first and any other stream type is refused.
    Save();
    auto* memory = dynamic_cast<TPdfMemoryStream*>(fDestStream);
    if (!memory)
        throw EPdfInvalidOperation("ToPDFString");
    return memory->Data();
}

TPdfWrite& TPdfWrite::Add(char c)
{
    Room(1);
    *B++ = c;
    return *this;
}

TPdfWrite& TPdfWrite::Add(const void* buffer, std::size_t len)
{
    if (len == 0)
        return *this;
    // The strict < keeps at least one byte free. A block that does not fit is written straight to
    // the stream after the buffer is flushed, which keeps the bytes in order.
    if (len < std::size_t(BEnd - B)) {
        std::memcpy(B, buffer, len);
        B += len;
    } else {
        Save();
        fDestStream->Write(buffer, len);
        fDestStreamPosition += std::int64_t(len);
    }
    return *this;
}

TPdfWrite& TPdfWrite::Add(std::string_view text)
{
    return Add(text.data(), text.size());
}

TPdfWrite& TPdfWrite::Add(int value)
{
    // 16 bytes cover the sign and all ten digits of any int. Values 0..9 skip the conversion.
    Room(16);
    if (value >= 0 && value < 10) {
        *B++ = char('0' + value);
    } else {
        char tmp[16];
        char* end = tmp + sizeof tmp;
        // WriteInt32Backward fills digits so they end at end and returns the first one; -305 gives
        // start = end - 4.
        char* start = qul::WriteInt32Backward(end, value);
        std::memcpy(B, start, std::size_t(end - start));
        B += end - start;
    }
    return *this;
}

TPdfWrite& TPdfWrite::AddWithSpace(int value)
{
    return Add(value).Add(' ');
}

TPdfWrite& TPdfWrite::Add(int value, int digitCount)
{
    // 24 bytes cover the clamped 15 digits plus the space.
    Room(24);
    digitCount = std::clamp(digitCount, 0, 15);
    // Negatives print as zeros. Digits fill right to left, so (42, 5) gives "00042 ", and (123456,
    // 3) keeps only "456".
    unsigned v = value < 0 ? 0u : unsigned(value);
    for (int i = digitCount - 1; i >= 0; --i) {
        B[i] = char('0' + v % 10);
        v /= 10;
    }
    B += digitCount;
    *B++ = ' ';
    return *this;
}

namespace {
// Two-decimal text with trailing zeros removed; returns the length.
int FormatShortReal(double value, char* out)
{
    // If snprintf reports an error or text that would not fit in 32 bytes, the result is "0".
    int n = std::snprintf(out, 32, "%.2f", value);
    if (n <= 0 || n >= 32)
        return std::snprintf(out, 32, "0");
    const char* dot = static_cast<const char*>(std::memchr(out, '.', std::size_t(n)));
    if (!dot)
        return n;
    // Two trailing zeros drop with the dot: "2.00" becomes "2". One trailing zero drops alone:
    // "2.50" becomes "2.5".
    if (out[n - 1] == '0') {
        --n;
        if (out[n - 1] == '0')
            n -= 2;
    }
    if (n == 2 && out[0] == '-' && out[1] == '0')
        return std::snprintf(out, 32, "0"); // -0.001 rounds to "-0"
    return n;
}
} // namespace

TPdfWrite& TPdfWrite::Add(double value)
{
    Room(32);
    // NaN becomes 0 and magnitudes past 1e15, infinities included, are clamped to ±1e15, so the
    // %.2f text fits the 32 bytes reserved.
    if (std::isnan(value) || std::fabs(value) > 1e15)
        value = std::isnan(value) ? 0 : (value > 0 ? 1e15 : -1e15);
    char tmp[32];
    const int n = FormatShortReal(value, tmp);
    std::memcpy(B, tmp, std::size_t(n));
    B += n;
    return *this;
}

TPdfWrite& TPdfWrite::AddWithSpace(double value)
{
    // Such values write "0 " directly instead of going through FormatShortReal.
    if (std::isnan(value) || std::fabs(value) < 0.01) {
        Room(2);
        *B++ = '0';
        *B++ = ' ';
        return *this;
    }
    return Add(value).Add(' ');
}

TPdfWrite& TPdfWrite::AddWithSpace(double value, int decimals)
{
    Room(40);
    if (std::isnan(value))
        value = 0;
    char tmp[40];
    // decimals is clamped to 0..10; (1.5, 3) gives "1.500 ".
    int n = std::snprintf(tmp, sizeof tmp, "%.*f ", decimals < 0 ? 0 : (decimals > 10 ? 10 : decimals), value);
    // An encoding error or text longer than 40 bytes falls back to "0 ".
    if (n <= 0 || n >= int(sizeof tmp))
        n = std::snprintf(tmp, sizeof tmp, "0 ");
    std::memcpy(B, tmp, std::size_t(n));
    B += n;
    return *this;
}

TPdfWrite& TPdfWrite::AddIntegerBin(std::int32_t value, int byteSize)
{
    Room(4);
    const auto v = std::uint32_t(value);
    // byteSize is clamped to 0..4 and bytes go out most significant first; (-1, 2) writes FF FF
    // and (258, 3) writes 00 01 02.
    for (int i = std::clamp(byteSize, 0, 4) - 1; i >= 0; --i)
        *B++ = char((v >> (8 * i)) & 0xFF);
    return *this;
}

TPdfWrite& TPdfWrite::AddEscape(const void* buffer, std::size_t len)
{
    const auto* p = static_cast<const unsigned char*>(buffer);
    for (std::size_t i = 0; i < len; ++i) {
        // Room(4) is reserved per byte because the longest escape, \000, is four characters.
        Room(4);
        const unsigned char c = p[i];
        const char* esc = nullptr;
        switch (c) {
        case 0: esc = "\\000"; break;
        case 8: esc = "\\b"; break;
        case 9: esc = "\\t"; break;
        case 10: esc = "\\n"; break;
        case 12: esc = "\\f"; break;
        case 13: esc = "\\r"; break;
        case '(': esc = "\\("; break;
        case ')': esc = "\\)"; break;
        case '\\': esc = "\\\\"; break;
        // Every other byte, including those above 127, is copied as is.
        default: *B++ = char(c); continue;
        }
        while (*esc)
            *B++ = *esc++;
    }
    return *this;
}

TPdfWrite& TPdfWrite::AddEscapeContent(std::string_view text)
{
    if (text.empty())
        return *this;
    // Encryption works on a copy, so the caller's text is untouched. It runs before escaping, so
    // the escapes apply to the encrypted bytes.
    if (fDoc && fDoc->Encrypted()) {
        std::string copy(text);
        fDoc->EncryptBuffer(copy.data(), copy.data(), copy.size());
        return AddEscape(copy.data(), copy.size());
    }
    return AddEscape(text.data(), text.size());
}

TPdfWrite& TPdfWrite::AddEscapeText(std::string_view text)
{
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // A zero byte ends the text; anything after it is dropped.
        if (c == 0)
            break;
        Room(2);
        if (c == '(' || c == ')' || c == '\\')
            *B++ = '\\';
        *B++ = c == 160 ? ' ' : char(c);
    }
    return *this;
}

TPdfWrite& TPdfWrite::AddEscapeName(std::string_view text)
{
    static constexpr std::string_view kSpecial = " #%()/<>[]{}";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0)
            break;
        Room(3);
        // Control bytes, bytes from 127 up and the delimiters listed become #XX; "A B" gives
        // "A#20B".
        if (c < 32 || c >= 127 || kSpecial.find(char(c)) != std::string_view::npos) {
            *B++ = '#';
            *B++ = kHexChars[c >> 4];
            *B++ = kHexChars[c & 15];
        } else {
            *B++ = char(c);
        }
    }
    return *this;
}

TPdfWrite& TPdfWrite::AddHex(std::string_view bin)
{
    for (const char ch : bin) {
        // Each byte gives two uppercase digits, high nibble first; bytes 0x1F 0xA0 give "1FA0".
        Room(2);
        const auto c = static_cast<unsigned char>(ch);
        *B++ = kHexChars[c >> 4];
        *B++ = kHexChars[c & 15];
    }
    return *this;
}

TPdfWrite& TPdfWrite::AddHex4(std::uint16_t value)
{
    Room(4);
    *B++ = kHexChars[(value >> 12) & 15];
    *B++ = kHexChars[(value >> 8) & 15];
    *B++ = kHexChars[(value >> 4) & 15];
    *B++ = kHexChars[value & 15];
    return *this;
}

TPdfWrite& TPdfWrite::AddUnicodeHex(const char16_t* p, std::ptrdiff_t count)
{
    for (std::ptrdiff_t i = 0; i < count; ++i)
        AddHex4(std::uint16_t(p[i]));
    return *this;
}

TPdfWrite& TPdfWrite::AddUnicodeHexString(std::u16string_view text)
{
    // When the document is encrypted, the FE FF marker is encrypted together with the text as one
    // byte string and written as plain hex. Otherwise "A" gives "<FEFF0041>".
    if (fDoc && fDoc->Encrypted()) {
        std::string bytes("\xFE\xFF", 2);
        for (const char16_t u : text) {
            // Each UTF-16 unit is split high byte first.
            bytes += char(u >> 8);
            bytes += char(u & 0xFF);
        }
        fDoc->EncryptBuffer(bytes.data(), bytes.data(), bytes.size());
        return Add('<').AddHex(bytes).Add('>');
    }
    Add("<FEFF");
    AddUnicodeHex(text.data(), std::ptrdiff_t(text.size()));
    return Add('>');
}

TPdfWrite& TPdfWrite::AddToUnicodeHex(std::string_view text)
{
    // The document's code page selects the converter; a writer built without a document uses 1252.
    const std::u16string wide = qul::TQulAnsiConvert::Engine(fCodePage)->AnsiToUnicodeString(text);
    return AddUnicodeHexString(wide);
}

TPdfWrite& TPdfWrite::AddRGB(const std::uint8_t* p, int pixelStep, int count)
{
    // pixelStep is the distance between pixels; with 4, the fourth byte of each pixel is skipped.
    for (int i = 0; i < count; ++i) {
        Room(3);
        *B++ = char(p[2]);
        *B++ = char(p[1]);
        *B++ = char(p[0]);
        p += pixelStep;
    }
    return *this;
}

std::uint32_t PdfRgbColor(std::int32_t color)
{
    return emf::ResolveColorRef(std::uint32_t(color));
}

TPdfWrite& TPdfWrite::AddColorStr(std::int32_t color)
{
    const std::uint32_t c = PdfRgbColor(color);
    // Red is the low byte. When PdfRgbColor yields 0x0000FF, the output is "1 0 0 ": 1.00 trims to
    // 1, and 0 takes the below-0.01 path.
    return AddWithSpace((c & 0xFF) / 255.0)
        .AddWithSpace(((c >> 8) & 0xFF) / 255.0)
        .AddWithSpace(((c >> 16) & 0xFF) / 255.0);
}

TPdfWrite& TPdfWrite::AddIso8601(double dateTime)
{
    return Add(qul::DateTimeToIsoText(dateTime, true, 'T'));
}

} // namespace qpdf
