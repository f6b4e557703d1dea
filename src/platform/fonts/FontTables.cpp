/*
 * Reads and rewrites TrueType data held as raw bytes, using bounded big-endian readers that give 0
 * past the end. ReadCmapFormat4 finds the Windows subtable and expands its segments into an
 * ascending character-to-glyph table, which TCharMap::GlyphOf binary-searches. FilterFontTables,
 * ReadSfntTables and WriteSfnt take an sfnt file apart into tables and put tables back together
 * under a new directory with the head checksum adjustment. PadGlyphCount uses that pair to add
 * empty glyphs to a font.
 */
#include "platform/fonts/FontTables.h"

#include <algorithm>
#include <array>

namespace fonts {

std::uint16_t ReadU16(std::string_view data, std::size_t offset)
{
    // Testing offset > size first keeps size - offset from wrapping; a read that would run past
    // the end gives 0.
    if (offset > data.size() || data.size() - offset < 2)
        return 0;
    return std::uint16_t((std::uint8_t(data[offset]) << 8) | std::uint8_t(data[offset + 1]));
}

std::uint32_t ReadU32(std::string_view data, std::size_t offset)
{
    // The whole word is checked here, so a 32-bit value cut off at the end reads as 0, not as its
    // first half.
    if (offset > data.size() || data.size() - offset < 4)
        return 0;
    return (std::uint32_t(ReadU16(data, offset)) << 16) | ReadU16(data, offset + 2);
}

std::uint16_t TCharMap::GlyphOf(std::uint16_t ch) const
{
    // Binary search relies on Chars being ascending, with Glyphs parallel to it, as
    // ReadCmapFormat4 builds them.
    const auto it = std::lower_bound(Chars.begin(), Chars.end(), ch);
    if (it == Chars.end() || *it != ch)
        return 0;
    return Glyphs[std::size_t(it - Chars.begin())];
}

namespace {

// The offset of the platform 3 subtable: encoding 1 wins, encoding 0 marks a symbol font.
std::size_t FindWindowsSubtable(std::string_view cmap, TCharMap& map)
{
    const std::size_t count = ReadU16(cmap, 2);
    std::size_t found = 0;
    // Encoding records are 8 bytes (platform, encoding, offset) after the 4-byte cmap header; the
    // loop also stops at the first record that would run past the data.
    for (std::size_t i = 0; i < count && 4 + i * 8 + 8 <= cmap.size(); ++i) {
        const std::size_t rec = 4 + i * 8;
        if (ReadU16(cmap, rec) != 3)
            continue;
        const std::uint16_t encoding = ReadU16(cmap, rec + 2);
        if (encoding != 0 && encoding != 1)
            continue;
        found = ReadU32(cmap, rec + 4);
        // Encoding 1 ends the search and clears Symbol set by an earlier encoding 0 record; an
        // encoding 0 record keeps searching and takes over `found`.
        if (encoding == 1) {
            map.Unicode = true;
            map.Symbol = false;
            break;
        }
        map.Symbol = true;
    }
    // Offset 0 would point at the cmap header, so 0 doubles as "no subtable"; odd offsets and
    // offsets outside the table are rejected too. The flags stay as set.
    if (found == 0 || (found & 1) || found >= cmap.size())
        return 0;
    return found;
}

} // namespace

TCharMap ReadCmapFormat4(std::string_view cmap)
{
    TCharMap map;
    const std::size_t start = FindWindowsSubtable(cmap, map);
    if (start == 0 || ReadU16(cmap, start) != 4)
        return map;
    // The subtable's own length bounds every array.
    const std::size_t length = std::min<std::size_t>(ReadU16(cmap, start + 2), cmap.size() - start);
    const std::string_view sub = cmap.substr(start, length);
    const std::size_t segCount = ReadU16(sub, 6) / 2;
    // Format 4 header is 14 bytes, then endCode[], a 2-byte pad, startCode[], idDelta[],
    // idRangeOffset[]. For segCount 2: 14, 20, 24, 28, needing 32 bytes.
    const std::size_t endCodes = 14, startCodes = endCodes + segCount * 2 + 2;
    const std::size_t deltas = startCodes + segCount * 2, rangeOffsets = deltas + segCount * 2;
    if (segCount == 0 || rangeOffsets + segCount * 2 > sub.size())
        return map;
    // One glyph per character; the first segment that maps a character wins.
    std::vector<std::int32_t> glyphs(65536, -1);
    std::size_t work = 0;
    // Counts every character visited, skipped ones included, so at most 262144 steps run even when
    // segments overlap.
    constexpr std::size_t kMaxWork = 4 * 65536; // overlapping segments cannot make it slow
    for (std::size_t i = 0; i < segCount && work < kMaxWork; ++i) {
        const unsigned first = ReadU16(sub, startCodes + i * 2), last = ReadU16(sub, endCodes + i * 2);
        const std::uint16_t delta = ReadU16(sub, deltas + i * 2);
        const std::size_t rangeOffsetAt = rangeOffsets + i * 2;
        const std::uint16_t rangeOffset = ReadU16(sub, rangeOffsetAt);
        // A segment with first > last is empty; c is unsigned, so last = 0xFFFF ends at 65536
        // without wrapping.
        for (unsigned c = first; c <= last && work < kMaxWork; ++c, ++work) {
            // A character already mapped by an earlier segment is left as it is.
            if (glyphs[c] >= 0)
                continue;
            std::uint16_t g = 0;
            if (rangeOffset == 0) {
                // Wraps modulo 65536: delta 0xFFE3 and c 0x41 give 0x10024, glyph 0x24 = 36.
                g = std::uint16_t(delta + c);
            } else {
                // Counted from the idRangeOffset word itself; ReadU16 gives 0 outside the subtable.
                const std::size_t at = rangeOffsetAt + rangeOffset + std::size_t(c - first) * 2;
                g = ReadU16(sub, at);
                // Glyph 0 stays 0; delta applies only to a real glyph.
                if (g != 0)
                    g = std::uint16_t(g + delta);
            }
            // A 0 result still counts as mapped, so the character is listed with glyph 0 and later
            // segments cannot remap it.
            glyphs[c] = g;
        }
    }
    // Walking codes upward yields Chars in the ascending order GlyphOf needs.
    for (unsigned c = 0; c < 65536; ++c)
        if (glyphs[c] >= 0) {
            map.Chars.push_back(std::uint16_t(c));
            map.Glyphs.push_back(std::uint16_t(glyphs[c]));
        }
    return map;
}

THorizontalMetrics::THorizontalMetrics(std::string_view hhea, std::string_view hmtx, int glyphCount)
{
    // numberOfHMetrics at hhea offset 34 is capped by the 4-byte records hmtx holds and by a
    // positive glyphCount. For example, 300 claimed with 1000 bytes of hmtx keeps 250.
    std::size_t n = ReadU16(hhea, 34);
    n = std::min(n, hmtx.size() / 4);
    if (glyphCount > 0)
        n = std::min(n, std::size_t(glyphCount));
    fAdvances.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        fAdvances.push_back(ReadU16(hmtx, i * 4));
}

int THorizontalMetrics::Advance(int glyph) const
{
    if (fAdvances.empty() || glyph < 0)
        return 0;
    // Glyphs past the table take the last advance: with 3 advances, glyph 10 reads index 2.
    return fAdvances[std::min(std::size_t(glyph), fAdvances.size() - 1)];
}

std::uint32_t TableChecksum(std::string_view data)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < data.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < data.size() ? std::uint8_t(data[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

namespace {

// Writes in place without bounds checks; callers size the string first.
void PutU16(std::string& s, std::size_t at, std::uint16_t v)
{
    s[at] = char(v >> 8);
    s[at + 1] = char(v & 0xFF);
}

void PutU32(std::string& s, std::size_t at, std::uint32_t v)
{
    PutU16(s, at, std::uint16_t(v >> 16));
    PutU16(s, at + 2, std::uint16_t(v & 0xFFFF));
}

struct TTableRecord {
    // Views into the input data, valid only while that data lives.
    std::string_view Tag;
    std::uint32_t CheckSum, Offset, Length;
};

bool IsEmbeddedTable(std::string_view tag)
{
    for (const char* t : kEmbeddedTables)
        if (tag == t)
            return true;
    return false;
}

} // namespace

std::string FilterFontTables(std::string_view data)
{
    // Anything shorter than a 12-byte header plus a byte passes through.
    if (data.size() < 13)
        return std::string(data);
    const std::size_t numTables = ReadU16(data, 4);
    std::vector<TTableRecord> kept;
    for (std::size_t i = 0; i < numTables && 12 + i * 16 + 16 <= data.size(); ++i) {
        const std::size_t rec = 12 + i * 16;
        TTableRecord r{data.substr(rec, 4), ReadU32(data, rec + 4), ReadU32(data, rec + 8),
                       ReadU32(data, rec + 12)};
        // Written as Length <= size - Offset so that Offset + Length cannot overflow.
        const bool inside = r.Offset <= data.size() && r.Length <= data.size() - r.Offset;
        // A repeated tag keeps only its first record.
        if (inside && IsEmbeddedTable(r.Tag) &&
            std::none_of(kept.begin(), kept.end(), [&](const TTableRecord& k) { return k.Tag == r.Tag; }))
            kept.push_back(r);
    }
    if (kept.size() < 8)
        return std::string(data);
    const std::size_t n = kept.size();
    std::uint16_t entrySelector = 0;
    // entrySelector is floor(log2 n): for n = 10 it ends at 3, so searchRange = 16 << 3 = 128 and
    // rangeShift = 160 - 128 = 32.
    while ((2u << entrySelector) <= n)
        ++entrySelector;
    const std::uint16_t searchRange = std::uint16_t(16u << entrySelector);
    std::string out(12 + 16 * n, '\0');
    out.replace(0, 4, data.substr(0, 4));
    PutU16(out, 4, std::uint16_t(n));
    PutU16(out, 6, searchRange);
    PutU16(out, 8, entrySelector);
    PutU16(out, 10, std::uint16_t(16 * n - searchRange));
    std::size_t headAt = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const TTableRecord& r = kept[i];
        const std::size_t rec = 12 + i * 16;
        out.replace(rec, 4, r.Tag);
        PutU32(out, rec + 4, r.CheckSum);
        // Each table goes at the current end, right after the directory or the previous table's
        // padding, so every offset stays a multiple of four.
        PutU32(out, rec + 8, std::uint32_t(out.size()));
        PutU32(out, rec + 12, r.Length);
        if (r.Tag == "head")
            headAt = out.size();
        out.append(data.substr(r.Offset, r.Length));
        out.append((4 - r.Length % 4) % 4, '\0');
    }
    if (headAt != 0 && out.size() >= headAt + 12) {
        // The whole-file sum is built from the new directory plus the stored table checksums,
        // without summing the copied bytes again.
        std::uint32_t sum = TableChecksum(std::string_view(out).substr(0, 12 + 16 * n));
        for (const TTableRecord& r : kept)
            sum += r.CheckSum;
        // Overwrites head's checkSumAdjustment at offset 8; done only when at least 12 output
        // bytes follow head's start.
        PutU32(out, headAt + 8, 0xB1B0AFBAu - sum);
    }
    return out;
}

std::vector<TSfntTable> ReadSfntTables(std::string_view data)
{
    std::vector<TSfntTable> tables;
    // Data shorter than the header reads numTables as 0 through ReadU16 and gives no tables.
    const std::size_t numTables = ReadU16(data, 4);
    for (std::size_t i = 0; i < numTables && 12 + i * 16 + 16 <= data.size(); ++i) {
        const std::size_t rec = 12 + i * 16;
        const std::uint32_t offset = ReadU32(data, rec + 8), length = ReadU32(data, rec + 12);
        if (offset <= data.size() && length <= data.size() - offset)
            tables.push_back({std::string(data.substr(rec, 4)), std::string(data.substr(offset, length))});
    }
    return tables;
}

std::string WriteSfnt(std::string_view version, const std::vector<TSfntTable>& tables)
{
    const std::size_t n = tables.size();
    std::uint16_t entrySelector = 0;
    while ((2u << entrySelector) <= n)
        ++entrySelector;
    const std::uint16_t searchRange = std::uint16_t(16u << entrySelector);
    std::string out(12 + 16 * n, '\0');
    out.replace(0, 4, version.substr(0, 4));
    PutU16(out, 4, std::uint16_t(n));
    PutU16(out, 6, searchRange);
    PutU16(out, 8, entrySelector);
    PutU16(out, 10, std::uint16_t(16 * n - searchRange));
    std::size_t headAt = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::string data = tables[i].Data;
        if (tables[i].Tag == "head" && data.size() >= 12) {
            headAt = out.size();
            // The adjustment is zeroed in the copy before head's checksum is taken, so head's
            // recorded checksum does not include it.
            PutU32(data, 8, 0);
        }
        const std::size_t rec = 12 + i * 16;
        out.replace(rec, 4, tables[i].Tag.substr(0, 4));
        PutU32(out, rec + 4, TableChecksum(data));
        PutU32(out, rec + 8, std::uint32_t(out.size()));
        PutU32(out, rec + 12, std::uint32_t(data.size()));
        out += data;
        out.append((4 - data.size() % 4) % 4, '\0');
    }
    if (headAt != 0)
        PutU32(out, headAt + 8, 0xB1B0AFBAu - TableChecksum(out));
    return out;
}

std::string PadGlyphCount(std::string_view sfnt, int glyphCount)
{
    std::vector<TSfntTable> tables = ReadSfntTables(sfnt);
    // The pointers stay valid because the tables vector is not resized before WriteSfnt.
    auto find = [&](const char* tag) -> std::string* {
        for (TSfntTable& t : tables)
            if (t.Tag == tag)
                return &t.Data;
        return nullptr;
    };
    std::string *maxp = find("maxp"), *loca = find("loca"), *hmtx = find("hmtx"), *head = find("head"),
                *hhea = find("hhea");
    // maxp needs numGlyphs at offset 4; head needs indexToLocFormat at offset 50.
    if (!maxp || !loca || !hmtx || !head || !hhea || maxp->size() < 6 || head->size() < 54)
        return std::string(sfnt);
    const int count = ReadU16(*maxp, 4);
    const int metrics = ReadU16(*hhea, 34);
    const bool longOffsets = ReadU16(*head, 50) != 0;
    const std::size_t offsetSize = longOffsets ? 4 : 2;
    // Only grows, to at most 65535 glyphs. loca must hold exactly count + 1 offsets, and hmtx its
    // long metrics.
    if (glyphCount <= count || glyphCount > 0xFFFF || metrics > count ||
        loca->size() != (std::size_t(count) + 1) * offsetSize || hmtx->size() < std::size_t(metrics) * 4)
        return std::string(sfnt);
    PutU16(*maxp, 4, std::uint16_t(glyphCount));
    const std::string last = loca->substr(loca->size() - offsetSize);
    // Repeating the final offset gives each added glyph zero length in glyf, so it has no outline.
    for (int i = count; i < glyphCount; ++i)
        *loca += last;
    // Keeps the long metrics, then 2-byte lsb entries for the rest: count 5, metrics 3, glyphCount
    // 8 gives 12 + 10 = 22 bytes. Added glyphs get lsb 0 and the last advance.
    hmtx->resize(std::size_t(metrics) * 4 + std::size_t(glyphCount - metrics) * 2, '\0');
    return WriteSfnt(sfnt.substr(0, 4), tables);
}

} // namespace fonts
