#pragma once
// Readers of TrueType tables given as raw bytes. Every count, offset and length
// is checked against the data: malformed tables give empty results, never a read
// outside the bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fonts {

std::uint16_t ReadU16(std::string_view data, std::size_t offset); // 0 beyond the data
std::uint32_t ReadU32(std::string_view data, std::size_t offset); // 0 beyond the data

// The character map of the Windows (platform 3) format 4 subtable: characters
// ascending, each with its glyph (0 when the segment maps it to nothing).
struct TCharMap {
    bool Symbol = false;  // platform 3 encoding 0 (characters in 0xF000..0xF0FF)
    bool Unicode = false; // platform 3 encoding 1
    std::vector<std::uint16_t> Chars;
    std::vector<std::uint16_t> Glyphs;
    // The glyph of a character, 0 when absent.
    std::uint16_t GlyphOf(std::uint16_t ch) const;
};
TCharMap ReadCmapFormat4(std::string_view cmap);

// Advances from "hhea" and "hmtx": glyphs from numberOfHMetrics on take the last advance.
class THorizontalMetrics {
public:
    THorizontalMetrics() = default;
    THorizontalMetrics(std::string_view hhea, std::string_view hmtx, int glyphCount);
    int Advance(int glyph) const; // font units; 0 without metrics
    int MetricCount() const { return int(fAdvances.size()); }

private:
    std::vector<std::uint16_t> fAdvances;
};

// Width in thousandths of the em.
inline int ScaledWidth(int advance, int unitsPerEm)
{
    return unitsPerEm > 0 ? int((std::int64_t(advance) * 2000 / unitsPerEm + 1) >> 1) : 0;
}

// The tables a PDF reader needs of an embedded TrueType program.
inline constexpr const char* kEmbeddedTables[] = {"head", "cvt ", "fpgm", "prep", "hhea",
                                                  "maxp", "hmtx", "cmap", "loca", "glyf"};
// Keeps the embedded tables (in their order in the file) with a new directory and
// checksum adjustment; data with fewer than eight of them, or not an sfnt, comes back unchanged.
std::string FilterFontTables(std::string_view data);

// The tables of an sfnt in directory order; records outside the data are left out.
struct TSfntTable {
    std::string Tag;
    std::string Data;
};
std::vector<TSfntTable> ReadSfntTables(std::string_view data);
// An sfnt of these tables (records in the given order) with checksums and head's adjustment.
std::string WriteSfnt(std::string_view version, const std::vector<TSfntTable>& tables);
// The sfnt with "maxp", "loca" and "hmtx" grown to `glyphCount` glyphs (the added ones
// empty); unchanged when it has that many or more, or lacks one of the tables.
std::string PadGlyphCount(std::string_view sfnt, int glyphCount);

// Sum of big-endian 32-bit words, the data padded with zeros to a multiple of four.
std::uint32_t TableChecksum(std::string_view data);

} // namespace fonts
