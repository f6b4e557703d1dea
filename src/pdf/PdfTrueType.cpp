// The objects a TrueType font completes when the file ends: WinAnsi widths, the
// descendant CID font with its widths and ToUnicode map, and the embedded program.
#include "pdf/PdfDocument.h"
#include "pdf/PdfFonts.h"
#include "platform/fonts/FontLibrary.h"
#include "utility/CodePage1252.h"

#include <QtGlobal>

namespace qpdf {

namespace {

// Writes the low 16 bits of `v` as four upper-case hexadecimal digits, most significant first;
// 0x20AC gives "20AC".
void AddHex4(std::string& s, unsigned v)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4)
        s += kHex[(v >> shift) & 15];
}

// A character in UTF-16: four hexadecimal digits, or eight for a surrogate pair.
void AddUtf16Hex(std::string& s, char32_t c)
{
    // For U+1F600, 0x1F600 - 0x10000 = 0xF600; its top ten bits, 0x3D, give D83D and its low ten
    // bits, 0x200, give DE00.
    if (c > 0xFFFF) {
        AddHex4(s, 0xD800 + ((c - 0x10000) >> 10));
        AddHex4(s, 0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        AddHex4(s, unsigned(c));
    }
}

} // namespace

// A Unicode font writes a CID font that draws on its WinAnsi companion's data. Any other font
// writes simple-font widths.
void TPdfFontTrueType::CompleteFontObjects()
{
    if (fUnicode)
        CompleteUnicode();
    else
        CompleteWinAnsi();
}

void TPdfFontTrueType::CompleteWinAnsi()
{
    // The scan starts from an empty range (first 256, last 0). Codes are visited in ascending
    // order, so the last used code found becomes fLastChar.
    fFirstChar = 256;
    fLastChar = 0;
    for (int c = 32; c < 256; ++c)
        if (fWinAnsiUsed.test(std::size_t(c))) {
            fFirstChar = std::min(fFirstChar, c);
            fLastChar = c;
        }
    if (fFirstChar > fLastChar) // no code used: readers still need the entries
        fFirstChar = fLastChar = 32;
    // Unused codes inside the range get width 0. When the range falls back to 32 alone, that
    // code's real width is written. For example, used codes 65 and 67 give "[w65 0 w67 ]".
    // fWinAnsiWidth is indexed from code 32.
    std::string widths = "[";
    for (int c = fFirstChar; c <= fLastChar; ++c)
        widths += (fWinAnsiUsed.test(std::size_t(c)) || fFirstChar == fLastChar
                       ? std::to_string((*fWinAnsiWidth)[std::size_t(c - 32)])
                       : std::string("0")) +
                  " ";
    widths += "]";
    FData->AddItem("FirstChar", fFirstChar);
    FData->AddItem("LastChar", fLastChar);
    FData->AddItem("Widths", new TPdfRawText(widths));
    if (fWinAnsiUsed.any()) { // text extraction and search need the characters behind the codes
        auto* toUnicode = new TPdfStream(fDoc);
        toUnicode->Writer().Add(std::string_view(WinAnsiToUnicodeCMap()));
        FData->AddItem("ToUnicode", toUnicode);
    }
    // The program is embedded for any PDF/A level. Otherwise it is embedded only when TrueType
    // embedding is on and the family is not one the document ignores.
    if (fDoc->PDFA() != TPdfALevel::pdfaNone ||
        (fDoc->EmbeddedTTF() && !fDoc->EmbeddedTTFIgnored(fFace->Family())))
        EmbedFontProgram();
}

void TPdfFontTrueType::EmbedFontProgram()
{
    const std::string& file = fFace->FileData();
    // Without file data, no FontFile2 entry is written.
    if (file.empty())
        return;
    std::string program;
    if (!fDoc->EmbeddedWholeTTF()) {
        std::vector<char32_t> keep;
        // a symbol font shows each byte as the glyph of 0xF000 + byte, or of the byte itself
        const bool symbol = fFace->CharMap().Symbol && !fFace->CharMap().Unicode;
        for (int c = 32; c < 256; ++c)
            if (fWinAnsiUsed.test(std::size_t(c))) {
                if (symbol)
                    keep.push_back(char32_t(c));
                keep.push_back(symbol ? char32_t(0xF000 + c) : cp1252::ToUnicode(static_cast<unsigned char>(c)));
            }
        // Characters recorded in fUsedWideChar are kept as well, so the subset also holds the
        // glyphs of the wide text.
        keep.insert(keep.end(), fUsedWideChar.begin(), fUsedWideChar.end());
        const std::string subset = fonts::SubsetFont(file, fFace->FaceIndex(), keep);
        // On success, the subset's tables are filtered and the font is renamed with a subset tag.
        // On failure, a warning is logged and the whole file is embedded below.
        if (!subset.empty()) {
            program = fonts::FilterFontTables(subset);
            auto* fontName = fFontDescriptor->ByName<TPdfName>("FontName");
            // AppendPrefix changes the descriptor's FontName in place. BaseFont is rewritten with
            // the same text so the two names match.
            fName = fontName->AppendPrefix(fDoc->Random());
            FData->AddItem("BaseFont", std::string_view(fName));
        } else {
            qWarning("PDF: subsetting %s failed, the whole font is embedded", fFace->Family().c_str());
        }
    }
    if (program.empty())
        program = file;
    fFontFile2 = new TPdfStream(fDoc);
    fFontFile2->Writer().Add(std::string_view(program));
    // Length1 records the program's own size, which the stream's Length may not equal once the
    // data is deflated.
    fFontFile2->Attributes()->AddItem("Length1", int(program.size()));
    fFontDescriptor->AddItem("FontFile2", fFontFile2);
}

namespace {

std::string CMapStart(const std::string& shortCut, std::string_view codeSpace)
{
    // The short cut names both the Registry and the CMap as shortCut + "+0".
    return "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo\n<<\n/Registry (" +
           shortCut + "+0)\n/Ordering (UCS)\n/Supplement 0\n>> def\n/CMapName/" + shortCut +
           "+0 def\n/CMapType 2 def\n1 begincodespacerange\n" + std::string(codeSpace) + "\nendcodespacerange\n";
}

constexpr std::string_view kCMapEnd = "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";

} // namespace

std::string TPdfFontTrueType::WinAnsiToUnicodeCMap() const
{
    std::vector<int> used;
    for (int c = 32; c < 256; ++c)
        if (fWinAnsiUsed.test(std::size_t(c)))
            used.push_back(c);
    std::string s = CMapStart(fShortCut, "<00> <FF>");
    // Each beginbfchar block holds at most 99 mappings; 150 used codes give blocks of 99 and 51.
    for (std::size_t block = 0; block < used.size(); block += 99) {
        const std::size_t end = std::min(used.size(), block + 99);
        s += std::to_string(end - block) + " beginbfchar\n";
        for (std::size_t i = block; i < end; ++i) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            s += '<';
            s += kHex[used[i] >> 4];
            s += kHex[used[i] & 15];
            s += "> <";
            // Each one-byte code maps to the Unicode value that code page 1252 gives it.
            AddHex4(s, cp1252::ToUnicode(static_cast<unsigned char>(used[i])));
            s += ">\n";
        }
        s += "endbfchar\n";
    }
    return s + std::string(kCMapEnd);
}

std::string TPdfFontTrueType::ToUnicodeCMap() const
{
    // Two-byte codes here are glyph numbers, mapped back to the characters they were used for. The
    // lists are taken from the WinAnsi companion font.
    const TPdfFontTrueType* w = fWinAnsiFont;
    std::string s = CMapStart(fShortCut, "<0000> <FFFF>");
    const std::size_t n = w->fUsedWideChar.size();
    for (std::size_t block = 0; block < n; block += 99) {
        const std::size_t end = std::min(n, block + 99);
        std::string lines;
        int count = 0;
        for (std::size_t i = block; i < end; ++i) {
            // Entries with glyph 0 are skipped, and `count` counts only the lines written, so a
            // block may declare fewer than 99 mappings.
            if (w->fUsedWide[i].Glyph == 0)
                continue;
            ++count;
            lines += '<';
            AddHex4(lines, w->fUsedWide[i].Glyph);
            lines += "> <";
            AddUtf16Hex(lines, w->fUsedWideChar[i]);
            lines += ">\n";
        }
        s += std::to_string(count) + " beginbfchar\n" + lines + "endbfchar\n";
    }
    return s + std::string(kCMapEnd);
}

void TPdfFontTrueType::CompleteUnicode()
{
    const TPdfFontTrueType* w = fWinAnsiFont;
    const bool pdfa = fDoc->PDFA() != TPdfALevel::pdfaNone;
    // Adding the dictionary to the table makes it indirect, so the DescendantFonts array below
    // holds a reference to it.
    auto* descendant = new TPdfDictionary(fDoc->Xref());
    fDoc->Xref()->AddObject(descendant);
    descendant->AddItem("Type", std::string_view("Font"));
    descendant->AddItem("Subtype", std::string_view("CIDFontType2"));
    descendant->AddItem("BaseFont", std::string_view(w->fName));
    // CIDToGIDMap is written only for PDF/A.
    if (pdfa)
        descendant->AddItem("CIDToGIDMap", std::string_view("Identity"));
    auto* info = new TPdfDictionary(fDoc->Xref());
    info->AddItem("Supplement", 0);
    info->AddItemText("Ordering", "Identity");
    info->AddItemText("Registry", "Adobe");
    descendant->AddItem("CIDSystemInfo", info);
    descendant->AddItem("DW", w->fDefaultWidth);
    descendant->AddItem("FontDescriptor", w->fFontDescriptor);
    const std::size_t n = w->fUsedWideChar.size();
    // With no wide characters, fFirstChar and fLastChar keep their values.
    if (n > 0) {
        fFirstChar = w->fUsedWide.front().Glyph;
        fLastChar = w->fUsedWide.back().Glyph;
    }
    if (pdfa || !fFixedWidth) {
        // Each glyph gets its own "gid[width]" group; glyphs 3 and 17 give "[3[500]17[600]]". The
        // W array is written for PDF/A or when the font is not fixed-width.
        std::string widths = "[";
        for (const auto& e : w->fUsedWide)
            if (e.Glyph != 0)
                widths += std::to_string(e.Glyph) + "[" + std::to_string(e.Width) + "]";
        descendant->AddItem("W", new TPdfRawText(widths + "]"));
    }
    // The CIDSet is written only for PDF/A when a program is embedded and the name carries a
    // subset tag.
    if (pdfa && w->fFontFile2 && w->fName.find('+') != std::string::npos) {
        // PDF/A-1 wants the glyphs of a subset CID font listed, one bit per CID (0 included).
        std::uint16_t highest = 0;
        for (const auto& e : w->fUsedWide)
            highest = std::max(highest, e.Glyph);
        // One byte holds eight glyphs, most significant bit first. With highest glyph 17 there are
        // 3 bytes, and glyph 17 sets mask 0x40 in byte 2.
        std::string bits(std::size_t(highest / 8 + 1), '\0');
        bits[0] = char(0x80);
        for (const auto& e : w->fUsedWide)
            if (e.Glyph != 0)
                bits[e.Glyph / 8] = char(bits[e.Glyph / 8] | (0x80 >> (e.Glyph % 8)));
        auto* cidSet = new TPdfStream(fDoc);
        cidSet->Writer().Add(std::string_view(bits));
        // The CIDSet goes on the companion's descriptor, the same one the descendant font refers
        // to.
        w->fFontDescriptor->AddItem("CIDSet", cidSet);
    }
    // BaseFont takes the companion's name, including any subset tag, so it agrees with the
    // descendant and the descriptor.
    fName = w->fName;
    FData->AddItem("BaseFont", std::string_view(fName));
    auto* descendants = new TPdfArray(fDoc->Xref());
    descendants->AddItem(descendant);
    FData->AddItem("DescendantFonts", descendants);
    auto* toUnicode = new TPdfStream(fDoc);
    toUnicode->Writer().Add(std::string_view(ToUnicodeCMap()));
    FData->AddItem("ToUnicode", toUnicode);
}

} // namespace qpdf
