/*
 * Finds TrueType fonts through fontconfig and loads them for measuring and embedding. Each free
 * function builds a fontconfig pattern under one process-wide mutex and lets fontconfig substitute
 * and sort. It then accepts only TrueType faces whose family matches, ignoring case, a name from
 * the installed list or the request. TFontFace holds the whole font file in memory. It opens that
 * buffer in place with FreeType for tables and metrics and with HarfBuzz for shaping, and keeps
 * its character map and horizontal metrics. SubsetFont cuts a file down with HarfBuzz, keeping
 * glyph ids, and checks that the result loads again as a face.
 */
#include "platform/fonts/FontLibrary.h"

#include "utility/CodePage1252.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <fstream>
#include <iterator>
#include <mutex>

namespace fonts {

namespace {

// Both comparisons fold case with toupper, so sorting with LessNoCase places together exactly the
// names EqualNoCase treats as equal.
bool LessNoCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
    });
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// fontconfig's configuration is process-wide; its calls are serialized here.
std::mutex& FcMutex()
{
    static std::mutex m;
    return m;
}

FcConfig* Config()
{
    // Loaded on first use; a function-local static is initialized only once, even across threads.
    static FcConfig* config = FcInitLoadConfigAndFonts();
    return config;
}

std::string PatternString(FcPattern* p, const char* object, int n = 0)
{
    FcChar8* s = nullptr;
    // A missing value and a null string both come back as an empty string.
    return FcPatternGetString(p, object, n, &s) == FcResultMatch && s ? reinterpret_cast<const char*>(s) : "";
}

bool IsTrueType(FcPattern* p)
{
    return PatternString(p, FC_FONTFORMAT) == "TrueType";
}

} // namespace

std::vector<std::string> InstalledTrueTypeFamilies()
{
    std::lock_guard lock(FcMutex());
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, FC_FILE, nullptr);
    FcFontSet* set = FcFontList(Config(), pattern, objects);
    std::vector<std::string> names;
    for (int i = 0; set && i < set->nfont; ++i) {
        // .ttf files with CFF outlines do not pass as "TrueType" in fontconfig
        const std::string family = PatternString(set->fonts[i], FC_FAMILY);
        // Only the first family name of each font is taken; empty names and names beginning with
        // '@' are skipped.
        if (IsTrueType(set->fonts[i]) && !family.empty() && family[0] != '@')
            names.push_back(family);
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    std::sort(names.begin(), names.end(), LessNoCase);
    // After the case-folded sort, unique drops neighbours equal up to case, leaving one spelling
    // per family; which spelling stays is not fixed, since std::sort is not stable.
    names.erase(std::unique(names.begin(), names.end(),
                            [](const std::string& a, const std::string& b) { return EqualNoCase(a, b); }),
                names.end());
    return names;
}

std::string ResolveFamilyAlias(std::string_view name, const std::vector<std::string>& installed)
{
    std::lock_guard lock(FcMutex());
    FcPattern* pattern = FcPatternCreate();
    const std::string family(name);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(Config(), pattern, FcMatchPattern);
    std::string result;
    // Same-metric aliases are added with a strong binding; the generic defaults weakly.
    FcValue value;
    FcValueBinding binding;
    // Starts at the second family value, passing over the first. It stops at the first strongly
    // bound alias that names an installed family and returns the installed spelling; the result is
    // empty if none matches.
    for (int i = 1;
         result.empty() && FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch;
         ++i) {
        if (binding != FcValueBindingStrong || value.type != FcTypeString)
            continue;
        const std::string alias = reinterpret_cast<const char*>(value.u.s);
        for (const std::string& f : installed)
            if (EqualNoCase(f, alias))
                result = f;
    }
    FcPatternDestroy(pattern);
    return result;
}

std::string FamilyCoveringChar(char32_t ch, const std::vector<std::string>& installed)
{
    std::lock_guard lock(FcMutex());
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, ch);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcConfigSubstitute(Config(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult sortResult;
    // in the order of preference the screen's text uses
    FcFontSet* set = FcFontSort(Config(), pattern, FcFalse, nullptr, &sortResult);
    std::string result;
    for (int i = 0; set && result.empty() && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FcCharSet* chars = nullptr;
        if (!IsTrueType(font) || FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch ||
            !FcCharSetHasChar(chars, ch))
            continue;
        const std::string family = PatternString(font, FC_FAMILY);
        for (const std::string& f : installed)
            if (EqualNoCase(f, family))
                result = f;
    }
    if (set)
        FcFontSetDestroy(set);
    FcPatternDestroy(pattern);
    return result;
}

std::optional<TFaceLocation> MatchFace(std::string_view family, bool bold, bool italic)
{
    std::lock_guard lock(FcMutex());
    FcPattern* pattern = FcPatternCreate();
    const std::string name(family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // Weight and slant only steer the ranking. The loop takes the best-ranked TrueType face whose
    // family equals the request, so a substitute family is never returned; nullopt comes back
    // instead.
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(Config(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcFontSet* sorted = FcFontSort(Config(), pattern, FcFalse, nullptr, &result);
    std::optional<TFaceLocation> found;
    for (int i = 0; sorted && i < sorted->nfont && !found; ++i) {
        FcPattern* f = sorted->fonts[i];
        if (!IsTrueType(f) || !EqualNoCase(PatternString(f, FC_FAMILY), family))
            continue;
        int index = 0;
        FcPatternGetInteger(f, FC_INDEX, 0, &index);
        // fontconfig keeps a named-instance number in the upper 16 bits of the index; only the
        // lower 16 bits, the face within the file, are kept.
        found = TFaceLocation{PatternString(f, FC_FILE), index & 0xFFFF, PatternString(f, FC_FAMILY)};
    }
    if (sorted)
        FcFontSetDestroy(sorted);
    FcPatternDestroy(pattern);
    return found;
}

// ---- faces ------------------------------------------------------------------

struct TFontFace::FreeType {
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
    hb_font_t* Shaper = nullptr; // HarfBuzz font at one unit per font unit
    // Released in the order shaper, face, library; a FreeType face must be freed before the
    // library it came from.
    ~FreeType()
    {
        if (Shaper)
            hb_font_destroy(Shaper);
        if (Face)
            FT_Done_Face(Face);
        if (Library)
            FT_Done_FreeType(Library);
    }
};

TFontFace::~TFontFace() = default;

std::shared_ptr<const TFontFace> TFontFace::Load(const TFaceLocation& where)
{
    // Reads the whole file into memory; a file that cannot be opened gives nullptr.
    std::ifstream in(where.File, std::ios::binary);
    if (!in)
        return nullptr;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return FromData(std::move(data), where.Index, where.Family);
}

std::shared_ptr<const TFontFace> TFontFace::FromData(std::string fileData, int faceIndex, std::string family)
{
    std::shared_ptr<TFontFace> face(new TFontFace);
    face->fData = std::move(fileData);
    face->fIndex = faceIndex;
    face->fFamily = std::move(family);
    if (!face->Open())
        return nullptr;
    return face;
}

bool TFontFace::Open()
{
    fFt = std::make_unique<FreeType>();
    if (FT_Init_FreeType(&fFt->Library) != 0)
        return false;
    // FreeType reads fData in place, as does the HarfBuzz blob below, so fData must stay alive and
    // unchanged while the face is in use.
    if (FT_New_Memory_Face(fFt->Library, reinterpret_cast<const FT_Byte*>(fData.data()),
                           FT_Long(fData.size()), fIndex, &fFt->Face) != 0)
        return false;
    FT_Face f = fFt->Face;
    // Only sfnt fonts with a glyf table are accepted, so fonts with CFF outlines fail here.
    if (!FT_IS_SFNT(f) || Table("glyf").empty())
        return false;
    hb_blob_t* blob = hb_blob_create(fData.data(), unsigned(fData.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* hbFace = hb_face_create(blob, unsigned(fIndex));
    hb_blob_destroy(blob);
    fFt->Shaper = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    hb_font_make_immutable(fFt->Shaper);
    if (fFamily.empty() && f->family_name)
        fFamily = f->family_name;
    fMetrics.UnitsPerEm = f->units_per_EM;
    fMetrics.FontBox = {int(f->bbox.xMin), int(f->bbox.yMin), int(f->bbox.xMax), int(f->bbox.yMax)};
    fMetrics.FixedPitch = FT_IS_FIXED_WIDTH(f);
    fMetrics.GlyphCount = int(f->num_glyphs);
    // FreeType marks a face without an OS/2 table with version 0xFFFF. The face's own ascender and
    // descender are then used, with WinDescent made positive.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
        fMetrics.WinAscent = os2->usWinAscent;
        fMetrics.WinDescent = os2->usWinDescent;
        fMetrics.TypoAscent = os2->sTypoAscender;
        fMetrics.TypoDescent = os2->sTypoDescender;
        // Cap height exists only from OS/2 version 2; older tables leave it 0.
        fMetrics.CapHeight = os2->version >= 2 ? os2->sCapHeight : 0;
    } else {
        fMetrics.WinAscent = fMetrics.TypoAscent = f->ascender;
        fMetrics.TypoDescent = f->descender;
        fMetrics.WinDescent = -f->descender;
    }
    if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST)))
        fMetrics.ItalicAngle = double(post->italicAngle) / 65536.0;
    fCharMap = ReadCmapFormat4(Table("cmap"));
    fHMetrics = THorizontalMetrics(Table("hhea"), Table("hmtx"), fMetrics.GlyphCount);
    return true;
}

int TFontFace::CollectionFaceCount() const
{
    // A collection header holds its face count at byte 8; a single font counts as one face.
    return InCollection() ? int(ReadU32(fData, 8)) : 1;
}

std::string TFontFace::Table(std::string_view tag) const
{
    if (!fFt || !fFt->Face || tag.size() != 4)
        return {};
    const FT_ULong t = FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]);
    FT_ULong length = 0;
    // The first call, with a null buffer, only asks for the length; the second fills the buffer.
    // Missing tables, failed loads and tags that are not four characters long all give an empty
    // string.
    if (FT_Load_Sfnt_Table(fFt->Face, t, 0, nullptr, &length) != 0 || length == 0)
        return {};
    std::string bytes(length, '\0');
    if (FT_Load_Sfnt_Table(fFt->Face, t, 0, reinterpret_cast<FT_Byte*>(bytes.data()), &length) != 0)
        return {};
    return bytes;
}

std::uint16_t TFontFace::GlyphOf(char32_t ch) const
{
    // Surrogate code points are not characters and map to glyph 0.
    if (ch >= 0xD800 && ch <= 0xDFFF)
        return 0;
    if (ch > 0xFFFF) // beyond the format 4 map: the face's full Unicode map
        return fFt && fFt->Face ? std::uint16_t(FT_Get_Char_Index(fFt->Face, FT_ULong(ch))) : 0;
    std::uint16_t g = fCharMap.GlyphOf(std::uint16_t(ch));
    // Symbol fonts place glyphs at 0xF000 + byte, so 'A' (0x41) is retried as 0xF041 when the
    // plain lookup finds nothing.
    if (g == 0 && fCharMap.Symbol && ch < 256)
        g = fCharMap.GlyphOf(std::uint16_t(0xF000 + ch));
    return g;
}

std::array<std::uint16_t, 224> TFontFace::WinAnsiWidths() const
{
    std::array<std::uint16_t, 224> widths{};
    // Entry code - 32 holds the width for codes 32 to 255. Symbol fonts look up the code itself,
    // and other fonts look up its Windows-1252 character.
    for (int code = 32; code < 256; ++code) {
        const char32_t ch =
            fCharMap.Symbol ? char32_t(code) : cp1252::ToUnicode(static_cast<unsigned char>(code));
        widths[std::size_t(code - 32)] = std::uint16_t(GlyphWidth(GlyphOf(char16_t(ch))));
    }
    return widths;
}

std::string TFontFace::PostScriptName() const
{
    if (!fFt || !fFt->Face)
        return {};
    const char* name = FT_Get_Postscript_Name(fFt->Face);
    return name ? name : "";
}

// ---- subsetting -------------------------------------------------------------

int TFontFace::ShapedWidth(std::u16string_view text) const
{
    if (text.empty() || !fFt || !fFt->Shaper || fMetrics.UnitsPerEm <= 0)
        return 0;
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const std::uint16_t*>(text.data()), int(text.size()), 0,
                        int(text.size()));
    hb_buffer_guess_segment_properties(buffer);
    // advances as the system's text extent gives them: no pair kerning
    static const hb_feature_t noKerning{HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START,
                                        HB_FEATURE_GLOBAL_END};
    // Kerning is switched off over the whole buffer, so pair adjustments never enter the sum.
    hb_shape(fFt->Shaper, buffer, &noKerning, 1);
    unsigned count = 0;
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    std::int64_t sum = 0;
    for (unsigned i = 0; i < count; ++i)
        sum += pos[i].x_advance;
    hb_buffer_destroy(buffer);
    // The shaper runs at one unit per font unit, so the sum is scaled to thousandths of an em:
    // 1024 units at 2048 units per em gives 500.
    return int(std::llround(double(sum) * 1000 / fMetrics.UnitsPerEm));
}

namespace {
// The sfnt with `table` in place of its own one of that tag (added in tag order when it has none).
std::string WithTable(std::string_view sfnt, const std::string& tag, std::string table)
{
    std::vector<TSfntTable> tables = ReadSfntTables(sfnt);
    // The table list is taken to be in tag order; the first tag not before `tag` is either the one
    // to replace or the place to insert.
    auto it = std::find_if(tables.begin(), tables.end(), [&](const TSfntTable& t) { return t.Tag >= tag; });
    if (it != tables.end() && it->Tag == tag)
        it->Data = std::move(table);
    else
        tables.insert(it, TSfntTable{tag, std::move(table)});
    // The first four bytes of the original, its sfnt version tag, head the rebuilt file.
    return WriteSfnt(sfnt.substr(0, 4), tables);
}
} // namespace

std::string SubsetFont(std::string_view fileData, int faceIndex, const std::vector<char32_t>& keep)
{
    hb_blob_t* blob =
        hb_blob_create(fileData.data(), unsigned(fileData.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, unsigned(faceIndex));
    hb_blob_destroy(blob);
    // A symbol character map (codes at 0xF000 + byte) is not written by the subsetter;
    // glyph ids are kept, so the font's own map still holds for the subset.
    hb_blob_t* cmapBlob = hb_face_reference_table(face, HB_TAG('c', 'm', 'a', 'p'));
    unsigned cmapLength = 0;
    const char* cmapData = hb_blob_get_data(cmapBlob, &cmapLength);
    const std::string cmap(cmapData ? cmapData : "", cmapData ? cmapLength : 0);
    hb_blob_destroy(cmapBlob);
    const TCharMap charMap = ReadCmapFormat4(cmap);
    // Only a map with symbol codes and no Unicode codes gets the special handling below.
    const bool symbolOnly = charMap.Symbol && !charMap.Unicode;
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    std::string out;
    if (input) {
        hb_set_t* unicodes = hb_subset_input_unicode_set(input);
        // a symbol map has a code at the byte itself or at 0xF000 + byte: both are kept
        for (char32_t c : keep) {
            hb_set_add(unicodes, c);
            // Each kept character is added both as the byte and as 0xF000 + byte: 0x41 also keeps
            // 0xF041, and 0xF041 also keeps 0x41.
            if (symbolOnly && c < 0x100)
                hb_set_add(unicodes, 0xF000 + c);
            else if (symbolOnly && c >= 0xF000 && c < 0xF100)
                hb_set_add(unicodes, c - 0xF000);
        }
        // Retaining glyph ids keeps ids from the original cmap valid in the subset; the notdef
        // glyph keeps its outline.
        hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
        if (hb_face_t* subset = hb_subset_or_fail(face, input)) {
            hb_blob_t* result = hb_face_reference_blob(subset);
            unsigned length = 0;
            const char* data = hb_blob_get_data(result, &length);
            // glyph ids are kept; so is the count, for readers that check ids against it
            out = PadGlyphCount(std::string_view(data, length), int(hb_face_get_glyph_count(face)));
            if (symbolOnly && !out.empty())
                out = WithTable(out, "cmap", cmap);
            hb_blob_destroy(result);
            hb_face_destroy(subset);
        }
        hb_subset_input_destroy(input);
    }
    hb_face_destroy(face);
    // A subset that does not load again as a face is no use to a reader either.
    if (!out.empty() && !TFontFace::FromData(out, 0))
        out.clear();
    return out;
}

} // namespace fonts
