/*
 * Builds the PDF dictionaries of page fonts and tracks which characters each font uses. Standard
 * Type 1 fonts get WinAnsi widths from a metrics table. TrueType fonts come in pairs sharing one
 * face: a WinAnsi part made first, and, once a character outside code page 1252 is needed, a Type
 * 0 Identity-H part created by CreateUnicodeFont. The two parts are linked through fWinAnsiFont
 * and fUnicodeFont. The WinAnsi part alone holds the sorted list of used wide characters, and
 * calls made on the Unicode part are forwarded to it. Widths and vertical metrics are kept in
 * thousandths of an em.
 */
#include "pdf/PdfFonts.h"

#include "pdf/PdfDocument.h"
#include "platform/fonts/FontLibrary.h"
#include "utility/CodePage1252.h"

#include <algorithm>
#include <cmath>

namespace qpdf {

// The dictionary is added to the document's cross-reference table before any subclass constructor
// adds its entries to FData.
TPdfFont::TPdfFont(TPdfDocument* aDoc, std::string aName) : fDoc(aDoc), fName(std::move(aName))
{
    auto* data = new TPdfDictionary(aDoc->Xref());
    aDoc->Xref()->AddObject(data);
    SetData(data);
}

// A position past the end reads as byte 0. Bytes below 32, and fonts without a width table, get
// fDefaultWidth. For example, 'A' (65) reads entry 33.
int TPdfFontWinAnsi::GetAnsiCharWidth(std::string_view text, std::size_t pos) const
{
    const auto c = pos < text.size() ? static_cast<unsigned char>(text[pos]) : 0;
    if (fWinAnsiWidth && c >= 32)
        return (*fWinAnsiWidth)[c - 32];
    return fDefaultWidth;
}

// ---- standard fonts ---------------------------------------------------------

TPdfFontType1::TPdfFontType1(TPdfDocument* aDoc, std::string aName, const std::int16_t* metrics)
    : TPdfFontWinAnsi(aDoc, std::move(aName))
{
    FData->AddItem("Type", std::string_view("Font"));
    FData->AddItem("Subtype", std::string_view("Type1"));
    FData->AddItem("Encoding", std::string_view("WinAnsiEncoding"));
    // FirstChar 32 and LastChar 255 span exactly the 224 entries of fWinAnsiWidth and of the
    // Widths array.
    FData->AddItem("FirstChar", 32);
    FData->AddItem("LastChar", 255);
    FData->AddItem("BaseFont", std::string_view(fName));
    fWinAnsiWidth = std::make_unique<std::array<std::uint16_t, 224>>();
    // The table holds ascent, then descent, then 224 widths for codes 32..255, so width i is at
    // metrics[2 + i]. With no table, no Widths entry is written and every code is 600 wide.
    if (metrics) {
        fAscent = metrics[0];
        fDescent = metrics[1];
        auto* widths = new TPdfArray(aDoc->Xref());
        for (int i = 0; i < 224; ++i) {
            widths->AddItem(new TPdfNumber(metrics[2 + i]));
            (*fWinAnsiWidth)[std::size_t(i)] = std::uint16_t(metrics[2 + i]);
        }
        FData->AddItem("Widths", widths);
    } else {
        fDefaultWidth = 600;
        fAscent = 833;
        fDescent = -300;
        fWinAnsiWidth->fill(600);
    }
}

// ---- TrueType fonts ---------------------------------------------------------

namespace {
// Rounds font design units to thousandths of an em, for example 1854 units at 2048 per em gives
// 905. A zero UnitsPerEm yields 0 instead of dividing by zero.
int Thousandths(int units, const fonts::TFontMetrics& m)
{
    return m.UnitsPerEm > 0 ? int(std::lround(double(units) * 1000.0 / m.UnitsPerEm)) : 0;
}
} // namespace

TPdfFontTrueType::TPdfFontTrueType(TPdfDocument* aDoc, TPdfFontTrueType* aWinAnsiPart,
                                   const TPdfLogFont& aLogFont, TPdfFontStyles aStyle, int aFontIndex,
                                   std::shared_ptr<const fonts::TFontFace> face)
    : TPdfFontWinAnsi(aDoc, aWinAnsiPart ? aWinAnsiPart->Name()
                                         : aDoc->BaseFontName(aFontIndex, aStyle, face.get())),
      fStyle(aStyle), fFace(std::move(face)), fLogFont(aLogFont)
{
    // The index is stored plus one; CreateUnicodeFont subtracts one to pass the same index to the
    // Unicode part.
    fTrueTypeFontsIndex = aFontIndex + 1;
    FData->AddItem("Type", std::string_view("Font"));
    FData->AddItem("BaseFont", std::string_view(fName));
    if (aWinAnsiPart) {
        fWinAnsiFont = aWinAnsiPart;
        InitUnicode();
    } else {
        fWinAnsiFont = this;
        InitWinAnsi();
    }
}

void TPdfFontTrueType::InitWinAnsi()
{
    const fonts::TFontMetrics& m = fFace->Metrics();
    // Charset 2 is treated as symbolic. It selects the Symbolic flag (4) rather than Nonsymbolic
    // (32), and under PDF/A it drops the Encoding entry.
    const bool symbolic = fLogFont.CharSet == 2;
    FData->AddItem("Subtype", std::string_view("TrueType"));
    if (!(symbolic && fDoc->PDFA() != TPdfALevel::pdfaNone)) // PDF/A: symbolic TrueType has no encoding
        FData->AddItem("Encoding", std::string_view("WinAnsiEncoding"));
    fWinAnsiWidth = std::make_unique<std::array<std::uint16_t, 224>>(fFace->WinAnsiWidths());
    // Entry 0 is the space (code 32). A fixed-pitch face gives that width to all 224 codes.
    fDefaultWidth = (*fWinAnsiWidth)[0];
    if (m.FixedPitch) {
        fFixedWidth = true;
        fWinAnsiWidth->fill(std::uint16_t(fDefaultWidth));
    }
    fAscent = Thousandths(m.TypoAscent, m);
    fDescent = Thousandths(m.TypoDescent, m);
    fFontDescriptor = new TPdfDictionary(fDoc->Xref());
    fDoc->Xref()->AddObject(fFontDescriptor);
    fFontDescriptor->SetSaveAtTheEnd(true);
    fFontDescriptor->AddItem("Type", std::string_view("FontDescriptor"));
    fFontDescriptor->AddItem("FontName", std::string_view(fName));
    fFontDescriptor->AddItem("Ascent", fAscent);
    // CapHeight and StemV are fixed values, not read from the face.
    fFontDescriptor->AddItem("CapHeight", 666);
    fFontDescriptor->AddItem("Descent", fDescent);
    fFontDescriptor->AddItem("ItalicAngle", new TPdfReal(m.ItalicAngle));
    fFontDescriptor->AddItem("StemV", 87);
    fFontDescriptor->AddItem("Flags", symbolic ? 4 : 32);
    fFontDescriptor->AddItem(
        "FontBBox",
        new TPdfArray(fDoc->Xref(), {Thousandths(m.FontBox[0], m), Thousandths(m.FontBox[1], m),
                                     Thousandths(m.FontBox[2], m), Thousandths(m.FontBox[3], m)}));
    FData->AddItem("FontDescriptor", fFontDescriptor);
    fDoc->RegisterFont(this);
}

void TPdfFontTrueType::InitUnicode()
{
    fUnicode = true;
    fUnicodeFont = this;
    fWinAnsiFont->fUnicodeFont = this;
    FData->AddItem("Subtype", std::string_view("Type0"));
    FData->AddItem("Encoding", std::string_view("Identity-H"));
    // The Unicode part copies the WinAnsi part's metrics, so both parts report the same ascent,
    // descent and default width.
    fFixedWidth = fWinAnsiFont->fFixedWidth;
    fDefaultWidth = fWinAnsiFont->fDefaultWidth;
    fAscent = fWinAnsiFont->fAscent;
    fDescent = fWinAnsiFont->fDescent;
    fIsSymbolFont = fFace->CharMap().Symbol;
    fDoc->RegisterFont(this);
}

TPdfFontTrueType* CreateUnicodeFont(TPdfFontTrueType* winAnsiPart)
{
    // The constructor's InitUnicode stores the new object in winAnsiPart->fUnicodeFont, which is
    // what gets returned. A second call finds the field set and creates nothing.
    if (!winAnsiPart->fUnicodeFont)
        new TPdfFontTrueType(winAnsiPart->fDoc, winAnsiPart, winAnsiPart->fLogFont, winAnsiPart->fStyle,
                             winAnsiPart->fTrueTypeFontsIndex - 1, winAnsiPart->fFace);
    return winAnsiPart->fUnicodeFont;
}

std::uint16_t TPdfFontTrueType::GlyphOf(char32_t c)
{
    if (c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF))
        return fFace->GlyphOf(c);
    const fonts::TCharMap& map = fFace->CharMap();
    std::uint16_t g = map.GlyphOf(std::uint16_t(c));
    // A symbol face maps its characters at 0xF000 plus the code page 1252 byte. For example,
    // U+20AC becomes byte 0x80 and is looked up as 0xF080.
    if (g == 0 && map.Symbol) {
        const unsigned char b = cp1252::FromUnicode(c, 0);
        if (b != 0)
            g = map.GlyphOf(std::uint16_t(0xF000 + b));
    }
    return g;
}

int TPdfFontTrueType::FindOrAddUsedWideChar(char32_t c)
{
    TPdfFontTrueType* w = fWinAnsiFont;
    if (w != this)
        return w->FindOrAddUsedWideChar(c);
    // fUsedWideChar stays sorted and fUsedWide stays parallel to it. An insert shifts the index of
    // every later entry, so an index is only valid until a smaller code point is added.
    const auto it = std::lower_bound(fUsedWideChar.begin(), fUsedWideChar.end(), c);
    const auto index = std::size_t(it - fUsedWideChar.begin());
    if (it != fUsedWideChar.end() && *it == c)
        return int(index);
    CreateUnicodeFont(this);
    TUsedWide entry;
    entry.Glyph = GlyphOf(c);
    // A missing glyph keeps width 0. A fixed-pitch face uses the width of glyph 0 for every glyph.
    if (entry.Glyph != 0)
        entry.Width = std::uint16_t(fFixedWidth ? fFace->GlyphWidth(0) : fFace->GlyphWidth(entry.Glyph));
    fUsedWideChar.insert(it, c);
    fUsedWide.insert(fUsedWide.begin() + std::ptrdiff_t(index), entry);
    return int(index);
}

int TPdfFontTrueType::GetWideCharWidth(char32_t c)
{
    TPdfFontTrueType* w = fWinAnsiFont;
    // Characters in code page 1252 take their width from the WinAnsi table. For example, U+2014 is
    // byte 0x97 and reads entry 119. Any other character is recorded as used.
    if (c <= 0xFFFF && cp1252::Encodable(char16_t(c))) {
        const unsigned char b = cp1252::FromUnicode(char16_t(c), 0);
        return b >= 32 ? (*w->fWinAnsiWidth)[b - 32] : w->fDefaultWidth;
    }
    return w->fUsedWide[std::size_t(w->FindOrAddUsedWideChar(c))].Width;
}

std::uint16_t MarkUsedGlyph(TPdfFontTrueType* winAnsiPart, std::uint16_t glyph)
{
    // A glyph already in the used list is returned as is. Otherwise the first character the face
    // maps to the glyph is recorded, and that entry's glyph is returned. Glyph 0 and unmapped
    // glyphs return 0.
    TPdfFontTrueType* w = winAnsiPart->fWinAnsiFont;
    for (const auto& used : w->fUsedWide)
        if (used.Glyph == glyph && glyph != 0)
            return glyph;
    const fonts::TCharMap& map = w->fFace->CharMap();
    for (std::size_t i = 0; i < map.Glyphs.size(); ++i)
        if (map.Glyphs[i] == glyph && glyph != 0)
            return w->fUsedWide[std::size_t(w->FindOrAddUsedWideChar(char16_t(map.Chars[i])))].Glyph;
    return 0;
}

} // namespace qpdf
