// The packed debug-information container: a small binary body (unit ranges,
// publics, lines, entry point), compressed, enciphered and given a header.

#include "crash/KrlCrypt.h"
#include "crash/KrlMapFile.h"
#include "crash/KrlMapFileInternal.h"
#include "crash/KrlStrings.h"
#include "crash/KrlZip.h"

#include <cstdio>
#include <ctime>

namespace krl {

namespace {

// Header layout: magic at 0, payload length at 14, version at 18. Version 3 adds a timestamp at
// 22, a check value at 26 and flags at 30, for 34 bytes instead of 22.
constexpr char kMagic[] = "Calidrex-DbgIn"; // 14 bytes
constexpr std::size_t kMagicLength = 14;
constexpr char kKeyText[] = "Tabula";
constexpr std::size_t kHeader3 = 34;
constexpr std::size_t kHeader2 = 22;

class TMiniStream {
public:
    void Write(const void* data, std::size_t count)
    {
        fBytes.append(static_cast<const char*>(data), count);
    }
    void Write32(std::uint32_t v)
    {
        const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                                   std::uint8_t(v >> 24)};
        Write(b, 4);
    }
    // Overwrites four bytes already written; it fills a count placeholder once the real count is
    // known, so at+4 must not exceed Size().
    void Patch32(std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            fBytes[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    }
    std::size_t Size() const { return fBytes.size(); }
    std::string& Bytes() { return fBytes; }

private:
    std::string fBytes;
};

// Bounds-checked reading of the body.
class TBodyReader {
public:
    explicit TBodyReader(std::string_view bytes) : fBytes(bytes) {}
    std::size_t Left() const { return fBytes.size() - fPos; }
    bool Read32(std::uint32_t& v)
    {
        if (Left() < 4)
            return false;
        v = Le32(reinterpret_cast<const std::uint8_t*>(fBytes.data() + fPos));
        fPos += 4;
        return true;
    }
    bool ReadByte(std::uint8_t& v)
    {
        if (Left() < 1)
            return false;
        v = static_cast<std::uint8_t>(fBytes[fPos++]);
        return true;
    }
    // Inverse of WriteCompactInt: any byte except 0x80 is a signed value, and 0x80 announces a
    // 32-bit value.
    bool ReadCompactInt(std::int32_t& v)
    {
        std::uint8_t b = 0;
        if (!ReadByte(b))
            return false;
        if (b != 0x80) {
            v = static_cast<std::int8_t>(b);
            return true;
        }
        std::uint32_t w = 0;
        if (!Read32(w))
            return false;
        v = static_cast<std::int32_t>(w);
        return true;
    }
    bool ReadShortUtf8(std::string& s)
    {
        std::uint8_t n = 0;
        if (!ReadByte(n) || Left() < n)
            return false;
        s.assign(fBytes.data() + fPos, n);
        fPos += n;
        return true;
    }
    // A count that at least `minBytes` bytes per item must follow.
    bool ReadCount(std::uint32_t& count, std::size_t minBytes)
    {
        std::uint32_t v = 0;
        // Refusing a negative-looking value, or more items than the remaining bytes could hold,
        // keeps the callers' reserve bounded. With 90 bytes left and minBytes 9, at most 10 is
        // accepted.
        if (!Read32(v) || static_cast<std::int32_t>(v) < 0 || v > Left() / minBytes)
            return false;
        count = v;
        return true;
    }

private:
    std::string_view fBytes;
    std::size_t fPos = 0;
};

// Values from -127 to 127 take one byte. Others take the escape byte 0x80 and four bytes, so 200
// becomes 80 C8 00 00 00 and -5 becomes FB.
void WriteCompactInt(TMiniStream& s, std::int32_t v)
{
    if (v >= -127 && v <= 127) {
        const auto b = static_cast<std::uint8_t>(static_cast<std::int8_t>(v));
        s.Write(&b, 1);
    } else {
        const std::uint8_t escape = 0x80;
        s.Write(&escape, 1);
        s.Write32(static_cast<std::uint32_t>(v));
    }
}

// At most 255 bytes, never cut inside a UTF-8 sequence.
void WriteShortUtf8(TMiniStream& s, const std::string& text)
{
    // When the text is cut at 255, n steps back over continuation bytes (10xxxxxx). A two-byte
    // character at 254..255 moves n to 254.
    std::size_t n = std::min<std::size_t>(text.size(), 255);
    if (n < text.size())
        while (n > 0 && (static_cast<std::uint8_t>(text[n]) & 0xC0) == 0x80)
            --n;
    const auto b = static_cast<std::uint8_t>(n);
    s.Write(&b, 1);
    s.Write(text.data(), n);
}

// Example: 0x1234 gives "$00001234"; the buffer holds those nine characters plus the terminator.
std::string Hex8(std::uint32_t v)
{
    char buf[12];
    std::snprintf(buf, sizeof buf, "$%08x", v);
    return buf;
}

// Reads the body in the order Export writes it: segments, publics, lines, then an optional entry
// point, all relative to FBaseOfCode. Minimal bodies carry no names, so placeholders numbered by
// position stand in. Their segments carry a line-number flag. A short read returns false with the
// lists partly filled.
bool ReadSections(TMapFile& m, TBodyReader& r, bool minimal)
{
    std::uint32_t count = 0;
    // Nine bytes is the smallest segment record: two 32-bit values plus a flag or length byte.
    if (!r.ReadCount(count, 9))
        return false;
    m.FSItems.clear();
    m.FSItems.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        TMfSegment s;
        std::uint32_t start = 0;
        std::uint8_t flag = 0;
        if (!r.Read32(start) || !r.Read32(s.Length))
            return false;
        s.IsValid = s.Code = true;
        s.StartAddress = m.FBaseOfCode + start;
        if (minimal) {
            if (!r.ReadByte(flag))
                return false;
            s.Unit_ = "segment%" + std::to_string(i);
            s.LineNumbers = flag != 0;
        } else if (!r.ReadShortUtf8(s.Unit_)) {
            return false;
        }
        m.FSItems.push_back(std::move(s));
    }
    if (!r.ReadCount(count, 1))
        return false;
    m.FPItems.clear();
    m.FPItems.reserve(count);
    TAddress address = m.FBaseOfCode;
    for (std::uint32_t i = 0; i < count; ++i) {
        TMfPublic p;
        p.IsValid = p.Code = true;
        if (minimal)
            p.Name = "public%" + std::to_string(i);
        else if (!r.ReadShortUtf8(p.Name))
            return false;
        // Only the first public stores an absolute offset; each later one is a signed delta from
        // the one before it, so order matters.
        if (i == 0) {
            std::uint32_t first = 0;
            if (!r.Read32(first))
                return false;
            address = m.FBaseOfCode + first;
        } else {
            std::int32_t d = 0;
            if (!r.ReadCompactInt(d))
                return false;
            address = static_cast<TAddress>(static_cast<std::int64_t>(address) + d);
        }
        p.Address = address;
        m.FPItems.push_back(std::move(p));
    }
    // Each later line record is two compact deltas, hence at least two bytes.
    if (!r.ReadCount(count, 2))
        return false;
    m.FLItems.clear();
    m.FLItems.reserve(count);
    std::int32_t line = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i == 0) {
            std::uint32_t l = 0, a = 0;
            if (!r.Read32(l) || !r.Read32(a))
                return false;
            line = static_cast<std::int32_t>(l);
            address = m.FBaseOfCode + a;
        } else {
            std::int32_t dl = 0, da = 0;
            if (!r.ReadCompactInt(dl) || !r.ReadCompactInt(da))
                return false;
            line = static_cast<std::int32_t>(static_cast<std::uint32_t>(line) + static_cast<std::uint32_t>(dl));
            address = static_cast<TAddress>(static_cast<std::int64_t>(address) + da);
        }
        m.FLItems.push_back({line, address});
    }
    // The entry point is read only when exactly four bytes remain. A body that ends after the
    // lines leaves FEntryPoint unchanged.
    std::uint32_t entry = 0;
    if (r.Left() == 4 && r.Read32(entry))
        m.FEntryPoint = m.FBaseOfCode + entry;
    return true;
}

// The identity text stored after the settings property "MinDebugInfo".
std::string MinDebugInfoFromSettings()
{
    // Returns the 31 bytes that follow a fixed byte pattern in the settings resource. It is empty
    // when the pattern is absent or too few bytes follow. Subtracting one from sizeof drops only
    // the literal's terminator, not its embedded zeros.
    const std::string_view res = OwnSettingsResource();
    static const char kProp[] = "\x0cMinDebugInfo\x0c\x1f\0\0\0";
    const std::string_view prop(kProp, sizeof kProp - 1);
    const auto at = res.find(prop);
    if (at == std::string_view::npos || res.size() - at - prop.size() < 31)
        return {};
    return std::string(res.substr(at + prop.size(), 31));
}

} // namespace

std::string CompactIntBytes(std::int32_t value)
{
    TMiniStream s;
    WriteCompactInt(s, value);
    return s.Bytes();
}

std::string ShortUtf8Bytes(const std::string& text)
{
    TMiniStream s;
    WriteShortUtf8(s, text);
    return s.Bytes();
}

// The key depends only on the payload length, so reader and writer agree without storing it.
// kKeyText is joined with hex and decimal forms of the length, doubled, then enciphered with
// itself.
std::string BuildDebugInfoKey(std::uint32_t payloadLength)
{
    std::string a = std::string(kKeyText) + ToUpperA(UIntToHexPadA(payloadLength, 7, '0'));
    std::string b = std::string(kKeyText) + UIntToDecPadA(payloadLength, 8, '0');
    std::string k = a + b;
    k += k;
    const std::string key = k;
    BlowfishCryptBuffer(k.data(), k.size(), true, true, 0, key);
    return k;
}

// Joins a version-3 container's total size, timestamp and check value, each as Hex8. Short or
// other-version input gives an empty string.
std::string PackedIdentity(std::string_view c)
{
    if (c.size() < kHeader3 || Le32(reinterpret_cast<const std::uint8_t*>(c.data()) + 18) != 3)
        return {};
    const auto* p = reinterpret_cast<const std::uint8_t*>(c.data());
    return Hex8(static_cast<std::uint32_t>(c.size())) + ", " + Hex8(Le32(p + 22)) + ", "
        + Hex8(Le32(p + 26));
}

// Returns false only for bad magic, an unknown version or a mismatched identity. A payload that
// fails to unpack or parse still returns true, with FValid false or the lists cleared.
bool ReadPackedDebugInfo(TMapFile& m, std::string_view c)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(c.data());
    if (c.size() <= kHeader2 || c.compare(0, kMagicLength, std::string_view(kMagic, kMagicLength)) != 0)
        return false;
    const std::uint32_t version = Le32(p + 18);
    // Version 3 carries a 34-byte header.
    if (version != 2 && !(version == 3 && c.size() >= kHeader3))
        return false;
    // Once an identity is stored, only the version-3 container with that exact size, timestamp and
    // check value is accepted.
    if (!m.FMinDebugInfo.empty() && (version != 3 || PackedIdentity(c) != m.FMinDebugInfo))
        return false;
    // Bit 0 of the flags word marks a minimal body; Export sets it for minDebugInfoOnly.
    const bool minimal = version == 3 && (Le32(p + 30) & 1) != 0;
    if (minimal) {
        // Without a stored identity, one is taken from the settings resource and
        // ReadDebugFiles(true) is tried. If that succeeds, this container's body is not parsed.
        if (m.FMinDebugInfo.empty()) {
            m.FMinDebugInfo = MinDebugInfoFromSettings();
            if (!m.FMinDebugInfo.empty() && m.ReadDebugFiles(true))
                return true;
        }
    } else {
        m.FMinDebugInfo.clear();
    }
    const std::size_t header = version == 3 ? kHeader3 : kHeader2;
    // The stored length is clamped to the bytes present, so trailing padding is ignored and a
    // truncated container gives a shorter payload.
    std::string payload(c.substr(header, std::min<std::size_t>(Le32(p + 14), c.size() - header)));
    const std::string key = BuildDebugInfoKey(static_cast<std::uint32_t>(payload.size()));
    BlowfishCryptBuffer(payload.data(), payload.size(), false, true, 0, key);
    const std::string body = UnpackString(payload);
    m.FValid = !body.empty();
    if (m.FValid) {
        TBodyReader r(body);
        // A parse failure empties all three lists but leaves FValid true.
        if (!ReadSections(m, r, minimal)) {
            m.FSItems.clear();
            m.FPItems.clear();
            m.FLItems.clear();
        }
    }
    return true;
}

// Only code segments and publics are written, so their counts start as placeholders and are
// patched afterwards. minDebugInfoOnly drops names and lines and stores per-segment line-number
// flags. hideUglyItems writes empty names for publics at addresses without a line.
std::string TMapFile::Export(bool newFormat, bool minDebugInfoOnly, bool hideUglyItems)
{
    if (!FValid)
        return {};
    TMiniStream s;
    std::size_t countAt = s.Size();
    s.Write32(static_cast<std::uint32_t>(FSItems.size()));
    std::uint32_t written = 0;
    for (TMfSegment& seg : FSItems) {
        if (!seg.Code)
            continue;
        s.Write32(static_cast<std::uint32_t>(seg.StartAddress - FBaseOfCode));
        s.Write32(seg.Length);
        if (minDebugInfoOnly) {
            // The flag is stored back into the segment, so it stays set after export.
            seg.LineNumbers = seg.LineNumbers || FindLine(seg.StartAddress + seg.Length - 1) > 0;
            const std::uint8_t flag = seg.LineNumbers ? 1 : 0;
            s.Write(&flag, 1);
        } else {
            WriteShortUtf8(s, seg.Unit_);
        }
        ++written;
    }
    s.Patch32(countAt, written);
    countAt = s.Size();
    s.Write32(0);
    written = 0;
    TAddress previous = 0;
    for (const TMfPublic& pub : FPItems) {
        if (!pub.Code)
            continue;
        if (!minDebugInfoOnly)
            WriteShortUtf8(s, hideUglyItems && FindLine(pub.Address) == 0 ? std::string() : pub.Name);
        // Deltas run between written publics, so skipping non-code publics keeps the chain
        // consistent for the reader.
        if (written == 0)
            s.Write32(static_cast<std::uint32_t>(pub.Address - FBaseOfCode));
        else
            WriteCompactInt(s, static_cast<std::int32_t>(pub.Address - previous));
        previous = pub.Address;
        ++written;
    }
    s.Patch32(countAt, written);
    const std::size_t lines = minDebugInfoOnly ? 0 : FLItems.size();
    s.Write32(static_cast<std::uint32_t>(lines));
    for (std::size_t i = 0; i < lines; ++i) {
        if (i == 0) {
            s.Write32(static_cast<std::uint32_t>(FLItems[0].Line));
            s.Write32(static_cast<std::uint32_t>(FLItems[0].Address - FBaseOfCode));
        } else {
            WriteCompactInt(s, static_cast<std::int32_t>(static_cast<std::uint32_t>(FLItems[i].Line) -
                                                         static_cast<std::uint32_t>(FLItems[i - 1].Line)));
            WriteCompactInt(s, static_cast<std::int32_t>(FLItems[i].Address - FLItems[i - 1].Address));
        }
    }
    s.Write32(static_cast<std::uint32_t>(FEntryPoint - FBaseOfCode));
    std::string payload = PackString(s.Bytes(), false);
    // Fewer than 12 packed bytes leaves no check value to copy, so nothing is exported.
    if (payload.size() < 12)
        return {};
    // Bytes 8 to 11 of the packed, not yet enciphered payload become the version-3 check value
    // that PackedIdentity compares.
    const std::string crc = payload.substr(8, 4);
    // Enciphering in place keeps the length, so the reader rebuilds this key from the header's
    // length field.
    const std::string key = BuildDebugInfoKey(static_cast<std::uint32_t>(payload.size()));
    BlowfishCryptBuffer(payload.data(), payload.size(), true, true, 0, key);
    TMiniStream c;
    c.Write(kMagic, kMagicLength);
    c.Write32(static_cast<std::uint32_t>(payload.size()));
    c.Write32(newFormat ? 3 : 2);
    if (newFormat) {
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        gmtime_r(&now, &t);
        // Date and time in the DOS bit layout, in UTC: year since 1980, month and day; hour,
        // minute and seconds halved. The date fills the low 16 bits.
        const auto date = static_cast<std::uint32_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
        const auto time = static_cast<std::uint32_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
        c.Write32(date | time << 16);
        c.Write(crc.data(), 4);
        c.Write32(minDebugInfoOnly ? 1 : 0);
    }
    c.Write(payload.data(), payload.size());
    // Zero bytes pad the container to a multiple of four.
    while (c.Size() % 4 != 0)
        c.Write("", 1);
    return c.Bytes();
}

} // namespace krl
