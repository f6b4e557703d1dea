#pragma once
// Fonts of PDF pages: the standard Type 1 fonts (never embedded), TrueType faces
// in WinAnsi encoding, and their Type 0 Identity-H companions that carry every
// character outside code page 1252 as a glyph number.

#include "pdf/PdfInfo.h"
#include "pdf/PdfObjects.h"

#include <array>
#include <bitset>
#include <memory>
#include <string>
#include <vector>

namespace fonts {
class TFontFace;
}

namespace qpdf {

class TPdfDocument;

enum TPdfFontStyle : unsigned { pfsBold = 1, pfsItalic = 2, pfsUnderline = 4, pfsStrikeOut = 8 };
using TPdfFontStyles = unsigned;

// The parts of a Windows LOGFONTW the engine reads.
struct TPdfLogFont {
    int Weight = 400;
    bool Italic = false, Underline = false, StrikeOut = false;
    int CharSet = 0;
    int PitchAndFamily = 0; // bit 0 set: variable pitch
    std::u16string FaceName;
    bool SameFace(const TPdfLogFont& o) const
    {
        return Weight == o.Weight && Italic == o.Italic && Underline == o.Underline &&
               StrikeOut == o.StrikeOut && CharSet == o.CharSet && FaceName == o.FaceName;
    }
};

class TPdfFont : public TPdfDictionaryWrapper {
public:
    TPdfFont(TPdfDocument* aDoc, std::string aName);
    ~TPdfFont() override = default;
    const std::string& Name() const { return fName; }
    const std::string& ShortCut() const { return fShortCut; }
    void SetShortCut(std::string s) { fShortCut = std::move(s); }
    bool Unicode() const { return fUnicode; }
    int TrueTypeFontsIndex() const { return fTrueTypeFontsIndex; }
    int Ascent() const { return fAscent; }
    int Descent() const { return fDescent; }
    // Width of the byte at 0-based `pos`, thousandths.
    virtual int GetAnsiCharWidth(std::string_view text, std::size_t pos) const { return 0; }
    void AddUsedWinAnsiChar(unsigned char c) { fWinAnsiUsed.set(c); }
    const std::bitset<256>& WinAnsiUsed() const { return fWinAnsiUsed; }

protected:
    TPdfDocument* fDoc;
    std::string fName;
    std::string fShortCut;
    int fFirstChar = 0, fLastChar = 0;
    int fDefaultWidth = 0;
    int fAscent = 0, fDescent = 0;
    bool fUnicode = false;
    int fTrueTypeFontsIndex = 0;
    std::bitset<256> fWinAnsiUsed;
};

class TPdfFontWinAnsi : public TPdfFont {
public:
    using TPdfFont::TPdfFont;
    int GetAnsiCharWidth(std::string_view text, std::size_t pos) const override;

protected:
    std::unique_ptr<std::array<std::uint16_t, 224>> fWinAnsiWidth; // codes 32..255
};

// A standard font. widths: ascent, descent and 224 widths, or null (Courier: 600 each).
class TPdfFontType1 : public TPdfFontWinAnsi {
public:
    TPdfFontType1(TPdfDocument* aDoc, std::string aName, const std::int16_t* metrics);
};

class TPdfFontTrueType : public TPdfFontWinAnsi {
public:
    // aWinAnsiPart null: the WinAnsi part; else the Unicode part of aWinAnsiPart.
    TPdfFontTrueType(TPdfDocument* aDoc, TPdfFontTrueType* aWinAnsiPart, const TPdfLogFont& aLogFont,
                     TPdfFontStyles aStyle, int aFontIndex, std::shared_ptr<const fonts::TFontFace> face);

    // Records a character outside code page 1252 (a whole code point, also
    // beyond the basic plane); its index in the used lists.
    int FindOrAddUsedWideChar(char32_t c);
    // The glyph of a used character by its index.
    std::uint16_t UsedGlyph(int index) const { return fWinAnsiFont->fUsedWide[std::size_t(index)].Glyph; }
    int GetWideCharWidth(char32_t c);
    // The glyph of a character in the face (0 when missing, and for a lone surrogate).
    std::uint16_t GlyphOf(char32_t c);
    bool WideCharUsed() const { return !fWinAnsiFont->fUsedWideChar.empty(); }
    TPdfFontStyles Style() const { return fStyle; }
    bool FixedWidth() const { return fFixedWidth; }
    bool IsSymbolFont() const { return fIsSymbolFont; }
    TPdfFontTrueType* UnicodeFont() const { return fUnicodeFont; }
    TPdfFontTrueType* WinAnsiFont() const { return fWinAnsiFont; }
    const TPdfLogFont& LogFont() const { return fLogFont; }
    const fonts::TFontFace& Face() const { return *fFace; }
    const std::vector<char32_t>& UsedWideChars() const { return fUsedWideChar; }
    // Completes widths, descendant font, ToUnicode and the embedded program at the end of the file.
    void CompleteFontObjects();

private:
    friend TPdfFontTrueType* CreateUnicodeFont(TPdfFontTrueType* winAnsiPart);
    friend std::uint16_t MarkUsedGlyph(TPdfFontTrueType* winAnsiPart, std::uint16_t glyph);
    void InitWinAnsi();
    void InitUnicode();
    void CompleteUnicode();
    void CompleteWinAnsi();
    void EmbedFontProgram();
    std::string ToUnicodeCMap() const;
    std::string WinAnsiToUnicodeCMap() const;

    struct TUsedWide {
        std::uint16_t Width = 0, Glyph = 0;
    };
    TPdfFontStyles fStyle;
    std::shared_ptr<const fonts::TFontFace> fFace;
    std::vector<char32_t> fUsedWideChar; // sorted
    std::vector<TUsedWide> fUsedWide;
    bool fFixedWidth = false;
    TPdfDictionary* fFontDescriptor = nullptr;
    TPdfStream* fFontFile2 = nullptr;
    TPdfFontTrueType* fUnicodeFont = nullptr;
    TPdfFontTrueType* fWinAnsiFont = nullptr;
    bool fIsSymbolFont = false;
    TPdfLogFont fLogFont;
};

// Creates and links the Unicode part of a WinAnsi part (once).
TPdfFontTrueType* CreateUnicodeFont(TPdfFontTrueType* winAnsiPart);
// The glyph, recorded as used when the face maps a character to it; 0 otherwise.
std::uint16_t MarkUsedGlyph(TPdfFontTrueType* winAnsiPart, std::uint16_t glyph);

} // namespace qpdf
