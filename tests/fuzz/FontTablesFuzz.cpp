// The TrueType table readers on arbitrary bytes: the character map reader, the
// horizontal metrics, and the table filter and glyph-count padding of font programs.
#include "platform/fonts/FontTables.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const fonts::TCharMap map = fonts::ReadCmapFormat4(bytes);
    if (map.Chars.size() != map.Glyphs.size() || map.Chars.size() > 65536)
        __builtin_trap();
    const fonts::THorizontalMetrics metrics(bytes, bytes.substr(size / 2), 70000);
    metrics.Advance(int(size));
    const std::string filtered = fonts::FilterFontTables(bytes);
    fonts::ReadSfntTables(filtered);
    fonts::PadGlyphCount(bytes, 300);
    return 0;
}
