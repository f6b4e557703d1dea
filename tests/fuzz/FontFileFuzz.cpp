// Whole font files through FreeType and the subsetter: a face that loads gives
// its metrics, widths and names without fault, and its subset loads again.

#include "FuzzSupport.h"

#include "platform/fonts/FontLibrary.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto face = fonts::TFontFace::FromData(bytes, 0);
    if (!face)
        return 0;
    (void)face->CollectionFaceCount();
    (void)face->WinAnsiWidths();
    (void)face->ShapedWidth(u"Calidrex \u00e9\u20ac fi");
    (void)face->PostScriptName();
    (void)face->GlyphWidth(face->Metrics().GlyphCount);
    const std::vector<char32_t> keep = {U'A', U'b', U' ', U'\u20ac'};
    const std::string subset = fonts::SubsetFont(bytes, 0, keep);
    if (subset.empty())
        return 0;
    const auto small = fonts::TFontFace::FromData(subset, 0);
    if (!small)
        FuzzFail("the subset of a face that loads does not load");
    (void)small->WinAnsiWidths();
    return 0;
}
