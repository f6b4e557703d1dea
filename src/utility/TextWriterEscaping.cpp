#include "utility/TextWriter.h"

#include "utility/HexBase64.h"
#include "utility/Utf8.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qul {

// ---- escaping

const std::array<uint8_t, 256> JSONEscapeTable = [] {
    // Bytes 128 and above stay 0, so UTF-8 sequences pass through unchanged.
    std::array<uint8_t, 256> t{};
    t[0] = 1;
    for (int i = 1; i < 32; ++i)
        t[size_t(i)] = 2;
    t[8] = 'b';
    t[9] = 't';
    t[10] = 'n';
    t[12] = 'f';
    t[13] = 'r';
    t[size_t('"')] = '"';
    t[size_t('\\')] = '\\';
    return t;
}();

// True as soon as one byte would be escaped or would end the text; a zero byte counts, since its
// entry is 1.
bool NeedsJSONEscape(const void* buffer, size_t length)
{
    const auto* p = static_cast<const uint8_t*>(buffer);
    for (size_t i = 0; i < length; ++i)
        if (JSONEscapeTable[p[i]])
            return true;
    return false;
}

namespace {

const char HexUpper[] = "0123456789ABCDEF";
const char HexLower[] = "0123456789abcdef";

} // namespace

void TTextWriter::Add(std::string_view s, TTextWriterKind kind)
{
    switch (kind) {
    case TTextWriterKind::twNone: AddNoJSONEscape(s); break;
    case TTextWriterKind::twJSONEscape: AddJSONEscape(s); break;
    case TTextWriterKind::twOnSameLine: AddOnSameLine(s); break;
    }
}

void TTextWriter::AddJSONEscape(std::string_view s)
{
    std::string keep;
    s = Stable(s, keep, 6);
    size_t i = 0;
    while (i < s.size()) {
        // The longest run of bytes that need no escape is copied in one call.
        size_t run = i;
        while (run < s.size() && JSONEscapeTable[uint8_t(s[run])] == 0)
            ++run;
        AddNoJSONEscape(s.substr(i, run - i));
        i = run;
        if (i == s.size())
            return;
        const uint8_t e = JSONEscapeTable[uint8_t(s[i])];
        if (e == 1)
            return; // a zero byte ends the text
        // Room is asked for before writing directly through Tail and fTempBuf; the longest form
        // written here is six bytes.
        Room(10);
        if (e == 2) {
            std::memcpy(Tail(), "\\u00", 4);
            fPos += 4;
            fTempBuf[fPos++] = HexUpper[uint8_t(s[i]) >> 4];
            fTempBuf[fPos++] = HexUpper[uint8_t(s[i]) & 15];
        } else {
            // A backslash and the table's letter: a newline becomes \n and a quote becomes \".
            Add('\\', char(e));
        }
        ++i;
    }
}

void TTextWriter::AddJSONString(std::string_view s)
{
    std::string keep;
    s = Stable(s, keep, 6);
    Add('"');
    AddJSONEscape(s);
    Add('"');
}

void TTextWriter::AddNoJSONEscapeW(std::u16string_view w)
{
    std::u16string keep;
    w = StableW(w, keep);
    const char16_t* p = w.data();
    const char16_t* end = p + w.size();
    // A zero character ends the text, as in the narrow path.
    while (p < end && *p) {
        Room(7);
        // A UTF-16 unit up to 126 is copied as one byte; 127 and above go through
        // WideCharToUTF8Bytes, which writes at Tail and gives the count of bytes added.
        if (*p <= 126)
            fTempBuf[fPos++] = char(*p++);
        else
            fPos += size_t(WideCharToUTF8Bytes(Tail(), p, end));
    }
}

void TTextWriter::AddJSONEscapeW(std::u16string_view w)
{
    std::u16string keep;
    w = StableW(w, keep);
    size_t i = 0;
    while (i < w.size()) {
        size_t run = i;
        // Units from 128 up are never escaped; only ASCII units whose table entry is nonzero stop
        // the run.
        while (run < w.size() && (w[run] >= 128 || JSONEscapeTable[w[run]] == 0))
            ++run;
        AddNoJSONEscapeW(w.substr(i, run - i));
        if (run == w.size() || w[run] == 0)
            return;
        // The stopping unit is below 128, so narrowing it keeps its value and the narrow escape
        // can write it.
        char c = char(w[run]);
        AddJSONEscape(std::string_view(&c, 1));
        i = run + 1;
    }
}

void TTextWriter::AddJSONEscape(TTextWriter& source)
{
    // Escaping its own text needs a copy, since writing changes the text being read. A source that
    // has already pushed part of its text to its stream gives it through Text; otherwise only its
    // buffer is read.
    if (&source == this)
        AddJSONEscape(CopyOfText());
    else if (source.fTotalFileSize != 0)
        AddJSONEscape(source.Text());
    else
        AddJSONEscape(std::string_view(source.fTempBuf.data(), source.fPos));
}

void TTextWriter::AddOnSameLine(std::string_view s)
{
    std::string keep;
    s = Stable(s, keep);
    for (char c : s) {
        if (c == 0)
            return;
        // Each control byte below 32, tab and line breaks included, becomes one space.
        Add(uint8_t(c) < 32 ? ' ' : c);
    }
}

void TTextWriter::AddHtmlEscape(std::string_view s, TTextWriterHTMLFormat format)
{
    std::string keep;
    s = Stable(s, keep, 6);
    for (char c : s) {
        if (c == 0)
            return;
        const char* rep = nullptr;
        // Which characters are replaced depends on the format: the quote only anywhere and within
        // attributes, & in every format but hfNone, and < and > only anywhere and outside
        // attributes.
        switch (c) {
        case '"':
            if (format == TTextWriterHTMLFormat::hfAnyWhere || format == TTextWriterHTMLFormat::hfWithinAttributes)
                rep = "&quot;";
            break;
        case '&':
            if (format != TTextWriterHTMLFormat::hfNone)
                rep = "&amp;";
            break;
        case '<':
        case '>':
            if (format == TTextWriterHTMLFormat::hfAnyWhere || format == TTextWriterHTMLFormat::hfOutsideAttributes)
                rep = c == '<' ? "&lt;" : "&gt;";
            break;
        default: break;
        }
        if (rep)
            AddNoJSONEscape(rep);
        else
            Add(c);
    }
}

void TTextWriter::AddHtmlEscapeString(std::u16string_view s, TTextWriterHTMLFormat format)
{
    AddHtmlEscape(UnicodeToUTF8(s), format);
}

void TTextWriter::AddXmlEscape(std::string_view s)
{
    std::string keep;
    s = Stable(s, keep, 6);
    for (char c : s) {
        const uint8_t b = uint8_t(c);
        if (b == 0)
            return;
        // Tab, line feed and carriage return are kept as numeric references with two upper-case
        // digits, such as &#x0A;; every other control byte is dropped.
        if (b == 9 || b == 10 || b == 13) {
            AddNoJSONEscape("&#x");
            AddByteToHex(b);
            Add(';');
        } else if (b < 32) {
            continue;
        } else if (c == '"') {
            AddNoJSONEscape("&quot;");
        } else if (c == '&') {
            AddNoJSONEscape("&amp;");
        } else if (c == '\'') {
            AddNoJSONEscape("&apos;");
        } else if (c == '<') {
            AddNoJSONEscape("&lt;");
        } else if (c == '>') {
            AddNoJSONEscape("&gt;");
        } else {
            Add(c);
        }
    }
}

void TTextWriter::AddQuotedStr(std::string_view s, char quote, int64_t maximum)
{
    // A maximum of zero or less means no limit; above 5 the limit is five less. For example,
    // maximum 10 gives limit 5, so at most 4 characters are copied, followed by ... when more
    // follow.
    const int64_t limit = maximum <= 0 ? INT64_MAX : maximum > 5 ? maximum - 5 : maximum;
    std::string keep;
    s = Stable(s, keep, 2);
    Add(quote);
    int64_t written = 0;
    for (char c : s) {
        if (c == 0)
            break;
        if (written >= limit - 1) {
            AddNoJSONEscape("...");
            break;
        }
        Add(c);
        // A quote inside the text is doubled, yet it counts as one character toward the limit.
        if (c == quote)
            Add(c);
        ++written;
    }
    Add(quote);
}

void TTextWriter::AddQuotedStringAsJSON(std::string_view s)
{
    // Only a text enclosed in a matching pair of quotes is converted; anything else is written
    // unchanged and unescaped.
    if (s.size() < 2 || (s.front() != '"' && s.front() != '\'') || s.back() != s.front()) {
        AddNoJSONEscape(s);
        return;
    }
    const char q = s.front();
    std::string inner;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        inner += s[i];
        // A doubled quote becomes one; the i + 2 bound keeps the closing quote from being taken as
        // the second of a pair. For example, 'it''s' gives it's.
        if (s[i] == q && i + 2 < s.size() && s[i + 1] == q)
            ++i;
    }
    AddJSONString(inner);
}

void TTextWriter::AddByteToHex(uint8_t b)
{
    Add(HexUpper[b >> 4], HexUpper[b & 15]);
}

void TTextWriter::AddBinToHex(const void* data, size_t count)
{
    std::string keep;
    const auto* p = reinterpret_cast<const uint8_t*>(Stable({static_cast<const char*>(data), count}, keep, 2).data());
    for (size_t i = 0; i < count; ++i)
        AddByteToHex(p[i]);
}

void TTextWriter::AddBinToHexDisplay(const void* data, size_t count, bool lower)
{
    // Any length: each pair of digits makes its own room.
    const char* digits = lower ? HexLower : HexUpper;
    std::string keep;
    const auto* p = reinterpret_cast<const uint8_t*>(Stable({static_cast<const char*>(data), count}, keep, 2).data());
    // Bytes are written last first, so {0x34, 0x12} shows as 1234.
    for (size_t i = count; i-- > 0;)
        Add(digits[p[i] >> 4], digits[p[i] & 15]);
}

void TTextWriter::AddBinToHexDisplayQuoted(const void* data, size_t count)
{
    std::string keep;
    data = Stable({static_cast<const char*>(data), count}, keep, 2).data();
    Add('"');
    AddBinToHexDisplay(data, count, true);
    Add('"');
}

void TTextWriter::AddBinToHexDisplayMinChars(const void* data, size_t count)
{
    const auto* p = static_cast<const uint8_t*>(data);
    // Trailing zero bytes, which lead the display, are dropped, keeping at least one: {0x00, 0x00}
    // shows as 00.
    while (count > 1 && p[count - 1] == 0)
        --count;
    if (count == 0)
        return;
    AddBinToHexDisplay(data, count, true);
}

void TTextWriter::WrBase64(const void* data, size_t len, bool withMagic)
{
    std::string keep;
    data = Stable({static_cast<const char*>(data), len}, keep, 2).data();
    // With the marker, an empty block is written as null; otherwise the digits go in quotes after
    // three fixed marker bytes.
    if (withMagic) {
        if (len == 0) {
            AddNoJSONEscape("null");
            return;
        }
        AddNoJSONEscape("\"\xEF\xBF\xB0");
    }
    const auto* p = static_cast<const uint8_t*>(data);
    // Each chunk is a multiple of 3 bytes whose 4-digit groups fit within the buffer limit, so it
    // can be encoded straight at Tail after Room.
    const size_t chunk = (Limit() / 4) * 3;
    size_t whole = len - len % 3;
    for (size_t done = 0; done < whole;) {
        const size_t n = std::min(chunk, whole - done);
        Room(n / 3 * 4);
        Base64EncodeTriples(Tail(), p + done, n);
        fPos += n / 3 * 4;
        done += n;
    }
    // The last one or two bytes are padded with zeros and their final digits replaced by padding.
    // One byte gives two digits and ==, two bytes give three digits and =. For example, a len of 5
    // encodes one triple, then bytes 3 and 4 with a single =.
    if (len % 3) {
        char out[4];
        uint8_t rest[3] = {p[whole], len % 3 == 2 ? p[whole + 1] : uint8_t(0), 0};
        Base64EncodeTriples(out, rest, 3);
        if (len % 3 == 1)
            out[2] = '=';
        out[3] = '=';
        AddNoJSONEscape(std::string_view(out, 4));
    }
    if (withMagic)
        Add('"');
}

} // namespace qul
