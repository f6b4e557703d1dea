#pragma once
// The installed fonts as the PDF engine sees them: TrueType families (glyph
// outlines in "glyf"), a face for a family and style, its metrics and tables, and
// subsets. Family names the program takes from Windows (Arial, Times New Roman,
// Courier New) resolve through fontconfig's aliases.

#include "platform/fonts/FontTables.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fonts {

// Installed families with TrueType outlines, sorted case-insensitively, no
// names starting with "@".
std::vector<std::string> InstalledTrueTypeFamilies();

// The family of `installed` that fontconfig substitutes for `name` as a same-metric
// alias (Arial → Liberation Sans); empty when it has none.
std::string ResolveFamilyAlias(std::string_view name, const std::vector<std::string>& installed);

// The family of `installed` with a TrueType face that has a glyph for `ch`, in
// fontconfig's order of preference for sans-serif text; empty when none has it.
std::string FamilyCoveringChar(char32_t ch, const std::vector<std::string>& installed);

// A font file and the face in it.
struct TFaceLocation {
    std::string File;
    int Index = 0;
    std::string Family;
};
// The TrueType face of `family` nearest to the style; none when the family has no TrueType face.
std::optional<TFaceLocation> MatchFace(std::string_view family, bool bold, bool italic);

// Metrics in font units, as Windows reports them for a TrueType face.
struct TFontMetrics {
    int UnitsPerEm = 1000;
    int WinAscent = 0, WinDescent = 0;   // OS/2 usWinAscent, usWinDescent (descent positive)
    int TypoAscent = 0, TypoDescent = 0; // OS/2 sTypoAscender, sTypoDescender (descent negative)
    int CapHeight = 0;
    double ItalicAngle = 0;       // degrees, from "post"
    std::array<int, 4> FontBox{}; // xMin, yMin, xMax, yMax of "head"
    bool FixedPitch = false;
    int GlyphCount = 0;
};

// One face, its file held in memory.
class TFontFace {
public:
    // Null when the file cannot be read or holds no such TrueType face.
    static std::shared_ptr<const TFontFace> Load(const TFaceLocation& where);
    static std::shared_ptr<const TFontFace> FromData(std::string fileData, int faceIndex,
                                                     std::string family = {});
    ~TFontFace();

    const std::string& Family() const { return fFamily; }
    // The whole file; a collection file holds every face.
    const std::string& FileData() const { return fData; }
    int FaceIndex() const { return fIndex; }
    bool InCollection() const { return fData.compare(0, 4, "ttcf") == 0; }
    int CollectionFaceCount() const;
    // A table's bytes; empty when the face has none.
    std::string Table(std::string_view tag) const;
    const TFontMetrics& Metrics() const { return fMetrics; }
    const TCharMap& CharMap() const { return fCharMap; }
    const THorizontalMetrics& HorizontalMetrics() const { return fHMetrics; }
    // Advance of a glyph in thousandths of the em.
    int GlyphWidth(int glyph) const { return ScaledWidth(fHMetrics.Advance(glyph), fMetrics.UnitsPerEm); }
    // Widths in thousandths of the Windows-1252 characters 32..255 (a missing one takes .notdef's).
    std::array<std::uint16_t, 224> WinAnsiWidths() const;
    // The glyph of a character (also outside the basic plane; 0 for a lone
    // surrogate); symbol fonts also look at 0xF000 + its code-page byte.
    std::uint16_t GlyphOf(char32_t ch) const;
    // Width in thousandths of the text as shaped (without pair kerning); 0 for an empty text.
    int ShapedWidth(std::u16string_view text) const;
    // PostScript name (name id 6), empty when absent.
    std::string PostScriptName() const;

private:
    TFontFace() = default;
    bool Open();
    std::string fData;
    int fIndex = 0;
    std::string fFamily;
    struct FreeType;
    std::unique_ptr<FreeType> fFt;
    TFontMetrics fMetrics;
    TCharMap fCharMap;
    THorizontalMetrics fHMetrics;
};

// A TrueType program holding only the glyphs of `keep` (and .notdef), glyph ids
// unchanged; empty when subsetting fails.
std::string SubsetFont(std::string_view fileData, int faceIndex, const std::vector<char32_t>& keep);

} // namespace fonts
