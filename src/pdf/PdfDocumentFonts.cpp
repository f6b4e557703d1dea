// The document's font side: installed families, faces, the font registry and
// BaseFont names.
#include "pdf/PdfDocument.h"
#include "pdf/PdfFontFamilies.h"
#include "platform/fonts/FontLibrary.h"
#include "utility/Crc.h"
#include "utility/TextCompare.h"

#include <algorithm>
#include <cstdio>

namespace qpdf {

// Hands the lookup to the font library, which resolves `name` against the installed list it is
// given.
std::string IPdfFontFamilies::Alias(std::string_view name, const std::vector<std::string>& installed) const
{
    return fonts::ResolveFamilyAlias(name, installed);
}

// Finds the file of the face nearest to the family and style, then loads it; returns null when no
// file matches.
std::shared_ptr<const fonts::TFontFace> IPdfFontFamilies::OpenFace(std::string_view family, bool bold,
                                                                   bool italic) const
{
    const auto where = fonts::MatchFace(family, bold, italic);
    return where ? fonts::TFontFace::Load(*where) : nullptr;
}

std::string IPdfFontFamilies::CoveringFamily(char32_t ch, const std::vector<std::string>& installed) const
{
    return fonts::FamilyCoveringChar(ch, installed);
}

// The system's list of installed TrueType families, as the font library enumerates it.
std::vector<std::string> TPdfSystemFontFamilies::InstalledFamilies() const
{
    return fonts::InstalledTrueTypeFamilies();
}

// Compares case-insensitively against each ignored name in turn, so "arial" matches an entry
// "Arial".
bool TPdfDocument::EmbeddedTTFIgnored(std::string_view family) const
{
    const std::string name(family);
    for (const std::string& ignored : fEmbeddedTTFIgnore)
        if (qul::StrICompA(ignored.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

// An installed family wins outright; only an unknown, non-empty name goes to the alias lookup.
int TPdfDocument::FontFamilyIndex(std::string_view name) const
{
    const int index = TrueTypeFontIndex(name);
    if (index >= 0 || name.empty())
        return index;
    const std::string key(name);
    auto it = fAliases.find(key);
    // The alias answer is cached even when it is "", so a name with no substitute is asked about
    // once only.
    if (it == fAliases.end())
        it = fAliases.emplace(key, fServices.FontFamilies->Alias(name, FTrueTypeFonts)).first;
    // The alias is a family name, so it is looked up again to turn it into an index.
    return it->second.empty() ? -1 : TrueTypeFontIndex(it->second);
}

// Each character is asked about once; the answer, found or not, stays in fCoveringByChar.
int TPdfDocument::CoveringFontIndex(char32_t c) const
{
    auto it = fCoveringByChar.find(c);
    if (it == fCoveringByChar.end()) {
        it = fCoveringByChar.emplace(c, fServices.FontFamilies->CoveringFamily(c, FTrueTypeFonts)).first;
        // A family is added to CoveringFamilies the first time any character finds it, so a family
        // covering many characters is listed once.
        if (!it->second.empty() &&
            std::find(fCoveringFamilies.begin(), fCoveringFamilies.end(), it->second) == fCoveringFamilies.end())
            fCoveringFamilies.push_back(it->second);
    }
    return it->second.empty() ? -1 : TrueTypeFontIndex(it->second);
}

// Re-registering the same pointer returns before anything changes, so a font never gets a second
// shortcut or a second owner.
void TPdfDocument::RegisterFont(TPdfFont* aFont)
{
    for (const auto& f : FFontList)
        if (f.get() == aFont)
            return;
    // The shortcut is the list size before insertion: the first font is "F0", the second "F1", and
    // so on. The font dictionary gets it as its "Name" entry, and FFontList then owns the font.
    aFont->SetShortCut("F" + std::to_string(FFontList.size()));
    aFont->Data()->AddItem("Name", std::string_view(aFont->ShortCut()));
    FFontList.emplace_back(aFont);
}

// A TrueTypeFontsIndex of 0 marks a font not tied to an installed family; the TrueType lookups
// compare against the family index plus one.
TPdfFont* TPdfDocument::GetRegisteredNotTrueTypeFont(std::string_view aName) const
{
    for (const auto& f : FFontList)
        if (f->TrueTypeFontsIndex() == 0 && f->Name() == aName)
            return f.get();
    return nullptr;
}

// Unicode fonts are skipped; a match needs the same family, style and character set.
TPdfFontTrueType* TPdfDocument::GetRegisteredTrueTypeFont(int aFontIndex, TPdfFontStyles aStyle,
                                                          int aCharSet) const
{
    for (const auto& f : FFontList)
        if (auto* t = dynamic_cast<TPdfFontTrueType*>(f.get());
            t && !t->Unicode() && t->TrueTypeFontsIndex() == aFontIndex + 1 && t->Style() == aStyle &&
            t->LogFont().CharSet == aCharSet)
            return t;
    return nullptr;
}

// Same search, but matched through the logical font's SameFace test.
TPdfFontTrueType* TPdfDocument::GetRegisteredTrueTypeFont(const TPdfLogFont& aLogFont) const
{
    for (const auto& f : FFontList)
        if (auto* t = dynamic_cast<TPdfFontTrueType*>(f.get());
            t && !t->Unicode() && t->LogFont().SameFace(aLogFont))
            return t;
    return nullptr;
}

// An index outside the installed list gives an empty family, so only the style suffix is left.
std::string TPdfDocument::BaseFontName(int aFontIndex, TPdfFontStyles aStyle,
                                       const fonts::TFontFace* face) const
{
    std::string family = aFontIndex >= 0 && aFontIndex < int(FTrueTypeFonts.size())
                             ? FTrueTypeFonts[std::size_t(aFontIndex)]
                             : std::string();
    // A family with any byte of 127 or above is replaced by the face's PostScript name when one
    // exists.
    const bool ascii =
        std::all_of(family.begin(), family.end(), [](char c) { return std::uint8_t(c) < 127; });
    if (!ascii && face && !face->PostScriptName().empty())
        family = face->PostScriptName();
    std::string name;
    bool high = false;
    // Only printable ASCII other than space is kept: "Times New Roman" in bold gives
    // "TimesNewRoman,Bold".
    for (const char c : family) {
        const auto b = std::uint8_t(c);
        high = high || b > 126;
        if (b >= 33 && b <= 126)
            name += c;
    }
    // Non-ASCII bytes were dropped above, so an 8-digit hex CRC-32C of the whole family name is
    // appended to keep such names apart.
    if (high) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", qul::crc32c(0, family));
        name += hex;
    }
    const bool bold = aStyle & pfsBold, italic = aStyle & pfsItalic;
    if (bold && italic)
        name += ",BoldItalic";
    else if (bold)
        name += ",Bold";
    else if (italic)
        name += ",Italic";
    return name;
}

// The style's bold and italic bits pick the face; an index outside the installed list gives null.
std::shared_ptr<const fonts::TFontFace> TPdfDocument::OpenFace(int aFontIndex, TPdfFontStyles aStyle) const
{
    if (aFontIndex < 0 || aFontIndex >= int(FTrueTypeFonts.size()))
        return nullptr;
    return fServices.FontFamilies->OpenFace(FTrueTypeFonts[std::size_t(aFontIndex)], aStyle & pfsBold,
                                            aStyle & pfsItalic);
}

} // namespace qpdf
