// Fonts and text of the canvas: choosing faces, 8-bit and Unicode text with a
// fall-back face for missing glyphs, measuring, and text in rectangles.
#include "pdf/PdfCanvas.h"

#include "pdf/PdfDocument.h"
#include "pdf/PdfStandardFonts.h"
#include "platform/fonts/FontLibrary.h"
#include "utility/CodePage1252.h"
#include "utility/CodePages.h"
#include "utility/TextCompare.h"
#include "utility/Utf8.h"

#include <cmath>

namespace qpdf {

namespace {

// Each family has two accepted names and an uppercase prefix matched against the start of a face
// name. It also has the TrueType face used for names with that prefix, and four base-14 names
// indexed by style: bold adds 1, italic adds 2.
struct TStandardFamily {
    const char* Aliases[2];
    const char* Prefix;
    const char* TrueTypeFace;
    const char* Styles[4];
};
// The array index also selects the metrics in StandardFontMetrics, and kHelveticaFamily depends on
// it, so the order must not change.
constexpr TStandardFamily kStandardFamilies[3] = {
    {{"Times", "Times New Roman"},
     "TIMES",
     "Times New Roman",
     {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"}},
    {{"Helvetica", "Arial"},
     "HELVETICA",
     "Arial",
     {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"}},
    {{"Courier", "Courier New"},
     "COURIER",
     "Courier New",
     {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"}},
};
constexpr int kHelveticaFamily = 1;

bool SameNoCase(std::string_view a, std::string_view b)
{
    // The views are copied into strings to get the NUL-terminated text the C-string compare needs.
    return qul::StrICompA(std::string(a).c_str(), std::string(b).c_str()) == 0;
}

// UTF-8 texts alike but for case and accents (of the WinAnsi letters).
bool SameNoCaseNoAccents(std::string_view a, std::string_view b)
{
    return qul::UTF8ICompare(std::string(a).c_str(), std::string(b).c_str()) == 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    // For example, "TimesNewRomanPS" matches the prefix "TIMES". A text shorter than the prefix
    // never matches.
    return text.size() >= prefix.size() && SameNoCase(text.substr(0, prefix.size()), prefix);
}

// States of an open glyph string.
enum { fNone, fMain, fFallBack };

} // namespace

TPdfFontTrueType* TPdfCanvas::CurrentTrueType() const
{
    // Returns null when the page has no font or its font is not TrueType. A selected Unicode
    // companion is reduced to its WinAnsi face, so callers always get the base face.
    auto* t = FPage ? dynamic_cast<TPdfFontTrueType*>(FPage->Font()) : nullptr;
    return t ? t->WinAnsiFont() : nullptr;
}

// ---- font selection ---------------------------------------------------------

void TPdfCanvas::SetPDFFont(TPdfFont* aFont, double aSize)
{
    // The call is skipped when the same font and size are already current, which avoids writing
    // redundant Tf operators.
    if (!aFont || !FPage || (FPage->Font() == aFont && FPage->FontSize() == aSize))
        return;
    FPage->SetFontSize(aSize); // range check before anything is written
    TPdfDictionary* resources = FPage->PdfDictionaryByName("Resources");
    // The font enters the page's Font resources under its short name only once.
    if (TPdfDictionary* fontList = resources ? resources->PdfDictionaryByName("Font") : nullptr)
        if (!fontList->ValueByName(aFont->ShortCut()))
            fontList->AddItem(aFont->ShortCut(), aFont->Data());
    if (FContents)
        SetFontAndSize(aFont->ShortCut(), aSize);
    // The page font changes last, so the equality test above reflects what was written.
    FPage->SetFont(aFont);
}

// Matches the name against both aliases, ignoring case and accents, and picks the style entry;
// underline and strike-out do not matter here. For example, "arial" bold and italic gives
// "Helvetica-BoldOblique". An already registered font is reused. Returns null for names outside
// the three families.
TPdfFont* TPdfCanvas::StandardFont(std::string_view aName, TPdfFontStyles aStyle)
{
    for (int family = 0; family < 3; ++family) {
        const TStandardFamily& f = kStandardFamilies[family];
        if (!SameNoCaseNoAccents(aName, f.Aliases[0]) && !SameNoCaseNoAccents(aName, f.Aliases[1]))
            continue;
        const int style = ((aStyle & pfsBold) ? 1 : 0) + ((aStyle & pfsItalic) ? 2 : 0);
        const char* name = f.Styles[style];
        TPdfFont* font = FDoc->GetRegisteredNotTrueTypeFont(name);
        if (!font) {
            font = new TPdfFontType1(FDoc, name, StandardFontMetrics(family, style));
            FDoc->RegisterFont(font);
        }
        return font;
    }
    return nullptr;
}

// Keeps a one-entry cache of the last name and its result. The cache ignores aIsFixedWidth.
int TPdfCanvas::FaceIndexFor(std::string_view aName, bool aIsFixedWidth)
{
    if (!FPreviousRasterFontName.empty() && FPreviousRasterFontName == aName)
        return FPreviousRasterFontIndex;
    // The lookup tries each source in turn until one succeeds: an exact TrueType name, a
    // fontconfig family, then Courier New for fixed-width requests. Next come the prefix families,
    // then the document's fall-back face or Arial, and finally the last-resort face. For example,
    // an uninstalled "HELVETICA-NARROW" resolves to Arial.
    int index = FDoc->TrueTypeFontIndex(aName);
    if (index >= 0)
        return index;
    index = FDoc->FontFamilyIndex(aName); // Windows names through fontconfig's aliases
    if (index < 0 && aIsFixedWidth)
        index = FDoc->FontFamilyIndex("Courier New");
    for (int family = 0; index < 0 && family < 3; ++family)
        if (StartsWithNoCase(aName, kStandardFamilies[family].Prefix))
            index = FDoc->FontFamilyIndex(kStandardFamilies[family].TrueTypeFace);
    if (index < 0)
        index = FDoc->FontFallBackIndex() >= 0 ? FDoc->FontFallBackIndex() : FDoc->FontFamilyIndex("Arial");
    if (index < 0)
        index = FDoc->LastResortFontIndex();
    // Only a successful lookup is cached, so a name that finds nothing is searched again on the
    // next call.
    if (index >= 0) {
        FPreviousRasterFontName = std::string(aName);
        FPreviousRasterFontIndex = index;
    }
    return index;
}

TPdfFont* TPdfCanvas::SetFont(std::string_view aName, double aSize, TPdfFontStyles aStyle, int aCharSet,
                              int aForceTTF, bool aIsFixedWidth)
{
    if (!FDoc)
        return nullptr;
    int index = aForceTTF;
    if (aForceTTF < 0) {
        // Base-14 fonts replace standard family names only for character set 0, and only when the
        // document asks for it.
        if (FDoc->CharSet() == 0 && FDoc->StandardFontsReplace())
            if (TPdfFont* standard = StandardFont(aName, aStyle)) {
                SetPDFFont(standard, aSize);
                return standard;
            }
        index = FaceIndexFor(aName, aIsFixedWidth);
    }
    if (aCharSet < 0)
        aCharSet = FDoc->CharSet();
    // A registered TrueType font is reused per face index, style and character set. Otherwise the
    // face is opened and a new font is built from a log font derived from the style bits.
    TPdfFont* font = index >= 0 ? FDoc->GetRegisteredTrueTypeFont(index, aStyle, aCharSet) : nullptr;
    if (!font && index >= 0)
        if (auto face = FDoc->OpenFace(index, aStyle)) {
            TPdfLogFont logFont;
            logFont.Weight = (aStyle & pfsBold) ? 700 : 400;
            logFont.Italic = aStyle & pfsItalic;
            logFont.Underline = aStyle & pfsUnderline;
            logFont.StrikeOut = aStyle & pfsStrikeOut;
            logFont.CharSet = aCharSet;
            logFont.FaceName = qul::UTF8ToUnicodeString(FDoc->TrueTypeFonts()[std::size_t(index)]);
            font = new TPdfFontTrueType(FDoc, nullptr, logFont, aStyle, index, std::move(face));
        }
    if (!font) {
        // With a forced index, failure returns null and the page font stays unchanged.
        // FallBackFont relies on this to probe faces without selecting them.
        if (aForceTTF >= 0)
            return nullptr;
        // Nothing installed can be opened: text still needs a font.
        font = StandardFont(kStandardFamilies[kHelveticaFamily].Aliases[0], aStyle);
    }
    if (aForceTTF < 0)
        SetPDFFont(font, aSize);
    return font;
}

TPdfFont* TPdfCanvas::SetFont(const TPdfLogFont& aLogFont, double aSize)
{
    if (!FDoc)
        return nullptr;
    if (TPdfFontTrueType* font = FDoc->GetRegisteredTrueTypeFont(aLogFont)) {
        SetPDFFont(font, aSize);
        return font;
    }
    TPdfFontStyles style = 0;
    // A weight of 600 or more counts as bold, so a semibold face of 600 becomes bold.
    if (aLogFont.Weight >= 600)
        style |= pfsBold;
    if (aLogFont.Italic)
        style |= pfsItalic;
    if (aLogFont.Underline)
        style |= pfsUnderline;
    if (aLogFont.StrikeOut)
        style |= pfsStrikeOut;
    return SetFont(qul::UnicodeToUTF8(aLogFont.FaceName), aSize, style, aLogFont.CharSet, -1,
                   (aLogFont.PitchAndFamily & 1) == 0);
}

// ---- text output ----------------------------------------------------------------

namespace {

// The character at text[i], a surrogate pair taken whole; i moves past it.
char32_t NextCodePoint(std::u16string_view text, std::size_t& i)
{
    // A high surrogate followed by a low one is combined into one character. For example, D83D
    // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate is returned unchanged.
    const char32_t c = text[i++];
    if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
        return 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    return c;
}

} // namespace

void TPdfCanvas::ShowOperator(bool& first, bool nextLine)
{
    // The ' operator, which moves to the next line and then shows the string, is used only for the
    // first string of a call. This keeps one line break per call, and later strings use Tj.
    W()->Add(first && nextLine ? " '\n" : " Tj\n");
    first = false;
}

// "(" bytes ")" of an 8-bit font; each byte written is recorded as used.
void TPdfCanvas::WriteWinAnsiRun(std::string_view bytes, TPdfFont* font)
{
    TPdfWrite& w = *W();
    w.Add('(');
    for (const char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        // The string ends at the first NUL byte.
        if (c == 0)
            break;
        if (c == 160) // a no-break space is shown as a space
            c = ' ';
        // Parentheses and backslashes are escaped so the literal string stays balanced. For
        // example, a(b is written as (a\(b).
        if (c == '(' || c == ')' || c == '\\')
            w.Add('\\');
        w.Add(char(c));
        if (font)
            font->AddUsedWinAnsiChar(c);
    }
    w.Add(')');
}

void TPdfCanvas::ShowText(std::string_view text, bool nextLine)
{
    if (text.empty() || !FContents || !FPage)
        return;
    // Text is plain when there is no document, when the character set is 0, or when every byte is
    // ASCII. Plain text is written as bytes in the WinAnsi face, switching back from a selected
    // Unicode companion.
    const bool plain = !FDoc || FDoc->CharSet() == 0 ||
                       std::all_of(text.begin(), text.end(), [](char c) { return std::uint8_t(c) < 128; });
    TPdfFont* font = FPage->Font();
    if (plain) {
        if (font && font->Unicode())
            if (auto* t = dynamic_cast<TPdfFontTrueType*>(font)) {
                SetPDFFont(t->WinAnsiFont(), FPage->FontSize());
                font = t->WinAnsiFont();
            }
        WriteWinAnsiRun(text, font);
        W()->Add(nextLine ? " '\n" : " Tj\n");
    } else if (dynamic_cast<TPdfFontTrueType*>(font)) {
        // A TrueType font converts the bytes through the document's code page to UTF-16 and takes
        // the glyph path. Any other font gets the raw bytes as a hex string.
        AddUnicodeHexText(qul::TQulAnsiConvert::Engine(FDoc->CodePage())->AnsiToUnicodeString(text), nextLine);
    } else {
        W()->Add('<').AddHex(text).Add('>').Add(nextLine ? " '\n" : " Tj\n");
    }
}

void TPdfCanvas::ShowText(std::u16string_view text, bool nextLine)
{
    if (!text.empty() && FContents && FPage)
        AddUnicodeHexText(text, nextLine);
}

void TPdfCanvas::CloseGlyphString(int& state, bool& first, bool nextLine)
{
    // This does nothing when no glyph string is open, so callers may call it unconditionally.
    if (state == fNone)
        return;
    state = fNone;
    W()->Add('>');
    ShowOperator(first, nextLine);
}

void TPdfCanvas::AddGlyph(char32_t c, TPdfFontTrueType* font, int& state, bool& first, bool nextLine)
{
    TPdfFontTrueType* inUse = font;
    std::uint16_t glyph = GlyphOfUsed(font, c);
    // Glyph 0 means the face lacks the character. Under PDF/A, with no fall-back face configured,
    // this raises an error instead of writing a missing glyph.
    if (glyph == 0 && FDoc->PDFA() != TPdfALevel::pdfaNone && FDoc->FontFallBackIndex() < 0)
        throw PdfError(
            "PDFA expects font fallback to be enabled, and the required font is not available on this "
            "system");
    if (glyph == 0 && FDoc->UseFontFallBack())
        if (TPdfFontTrueType* fb = FallBackFont(c, font)) {
            inUse = fb;
            glyph = GlyphOfUsed(fb, c);
        }
    // The Unicode companion of the face that has the glyph is selected. A Tf cannot appear inside
    // a hex string, so an open string of another face is closed first.
    TPdfFont* unicode = CreateUnicodeFont(inUse);
    // a glyph string holds glyphs of one face
    if (state != fNone && FPage->Font() != unicode)
        CloseGlyphString(state, first, nextLine);
    const bool opening = state == fNone;
    state = inUse == font ? fMain : fFallBack;
    SetPDFFont(unicode, FPage->FontSize());
    if (opening)
        W()->Add('<');
    // Each glyph is written as four hex digits. Glyph 0 is still written when no fall-back face
    // supplies the character.
    W()->AddHex4(glyph);
}

TPdfFontTrueType* TPdfCanvas::FallBackFont(char32_t c, const TPdfFontTrueType* font)
{
    // Probes a face through SetFont with a forced index, which returns the font without selecting
    // it. The face counts only if it differs from `font` and has a glyph for c.
    auto covering = [&](int index) -> TPdfFontTrueType* {
        if (index < 0)
            return nullptr;
        auto* f = dynamic_cast<TPdfFontTrueType*>(
            SetFont({}, FPage->FontSize(), font->Style(), font->LogFont().CharSet, index));
        f = f ? f->WinAnsiFont() : nullptr;
        return f && f != font && f->Face().GlyphOf(c) != 0 ? f : nullptr;
    };
    // The search order is the document's fall-back face, then families already used for coverage,
    // then a face looked up for this character.
    if (TPdfFontTrueType* f = covering(FDoc->FontFallBackIndex()))
        return f;
    if (c >= 0xD800 && c <= 0xDFFF) // a lone surrogate: no face has it
        return nullptr;
    // faces found for earlier characters first: a run of one script stays in one face
    for (const std::string& family : FDoc->CoveringFamilies())
        if (TPdfFontTrueType* f = covering(FDoc->TrueTypeFontIndex(family)))
            return f;
    return covering(FDoc->CoveringFontIndex(c));
}

std::uint16_t TPdfCanvas::GlyphOfUsed(TPdfFontTrueType* font, char32_t c)
{
    // Records c as used in the font and returns its glyph number, which is 0 when the face lacks
    // it.
    return font->UsedGlyph(font->FindOrAddUsedWideChar(c));
}

void TPdfCanvas::AddUnicodeHexText(std::u16string_view text, bool nextLine)
{
    TPdfFont* pageFont = FPage->Font();
    TPdfFontTrueType* font = CurrentTrueType();
    // Symbol fonts send every character through the glyph path, whether or not WinAnsi could
    // encode it.
    const bool symbol = font && font->Face().CharMap().Symbol;
    const double size = FPage->FontSize();
    int state = fNone;
    bool first = true;
    std::size_t i = 0;
    // Characters that code page 1252 can encode go into literal WinAnsi runs; the rest become
    // glyph strings. For example, "Aé€中b" gives the run "Aé€", a glyph string for 中 and the run
    // "b", so three strings are shown.
    auto mapped = [](char16_t c) { return cp1252::Encodable(c); };
    // Text ends at the first NUL character.
    while (i < text.size() && text[i] != 0) {
        // Without a TrueType font, the whole text becomes WinAnsi runs in the page font, with '?'
        // for characters it cannot encode.
        if (!font || (!symbol && mapped(text[i]))) {
            std::string run;
            for (; i < text.size() && text[i] != 0 && (!font || mapped(text[i])); ++i)
                run += char(cp1252::FromUnicode(text[i], '?'));
            if (font)
                SetPDFFont(font, size);
            WriteWinAnsiRun(run, font ? static_cast<TPdfFont*>(font) : pageFont);
            ShowOperator(first, nextLine);
            continue;
        }
        do {
            // At least one glyph is written, which matters for symbol fonts. The loop continues
            // while the following characters are unencodable.
            AddGlyph(NextCodePoint(text, i), font, state, first, nextLine);
        } while (!symbol && i < text.size() && text[i] != 0 && !mapped(text[i]));
        CloseGlyphString(state, first, nextLine);
    }
    // a fall-back face does not stay selected
    if (font && FPage->Font() != pageFont && CurrentTrueType() != font)
        SetPDFFont(font, size);
}

void TPdfCanvas::ShowGlyph(const std::uint16_t* glyphs, int count, const std::uint16_t* visAttrs)
{
    TPdfFontTrueType* font = CurrentTrueType();
    // Nothing is written without glyphs, a positive count, a TrueType font or a content stream.
    if (!glyphs || count <= 0 || !font || !FContents)
        return;
    SetPDFFont(CreateUnicodeFont(font), FPage->FontSize());
    TPdfWrite& w = *W();
    bool written = false;
    for (int i = 0; i < count; ++i) {
        const std::uint16_t attr = visAttrs ? visAttrs[i] : 0;
        constexpr std::uint16_t kDiacritic = 0x20, kZeroWidth = 0x40;
        // Zero-width glyphs are dropped unless they are diacritics (attribute bit 0x40 set without
        // 0x20).
        if ((attr & kZeroWidth) && !(attr & kDiacritic))
            continue;
        // Glyph numbers are written as given, with no character lookup; MarkUsedGlyph supplies the
        // number actually written.
        const std::uint16_t g = MarkUsedGlyph(font, glyphs[i]);
        w.Add(written ? "" : "<").AddHex4(g);
        written = true;
    }
    // When every glyph was skipped, neither the string nor Tj is written.
    if (written)
        w.Add("> Tj\n");
}

void TPdfCanvas::TextOut(double x, double y, std::string_view text)
{
    // Non-finite coordinates raise an error before BT is written, so no text object is left open.
    if (!std::isfinite(x) || !std::isfinite(y))
        throw EPdfInvalidValue("TextOut");
    BeginText();
    MoveTextPoint(x, y);
    ShowText(text, false);
    EndText();
}

void TPdfCanvas::TextOutW(double x, double y, std::u16string_view text)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        throw EPdfInvalidValue("TextOutW");
    BeginText();
    MoveTextPoint(x, y);
    ShowText(text, false);
    EndText();
}

// ---- measuring ------------------------------------------------------------------

double TPdfCanvas::TextWidth(std::string_view text) const
{
    return FPage ? FPage->TextWidth(text) : 0;
}

int TPdfCanvas::MeasureText(std::string_view text, double width) const
{
    return FPage ? FPage->MeasureText(text, width) : 0;
}

double TPdfCanvas::UnicodeTextWidth(std::u16string_view text)
{
    if (!FPage || !FPage->Font())
        return 0;
    double sum = 0;
    if (TPdfFontTrueType* font = CurrentTrueType()) {
        for (std::size_t i = 0; i < text.size();) {
            const char32_t c = NextCodePoint(text, i);
            // Widths are in thousandths of the font size. A character missing even from the
            // fall-back face counts as 600.
            int w = font->GetWideCharWidth(c);
            if (w == 0 && FDoc->UseFontFallBack())
                if (TPdfFontTrueType* fb = FallBackFont(c, font))
                    w = fb->GetWideCharWidth(c);
            sum += w == 0 ? 600 : w;
        }
    } else {
        // Non-TrueType fonts measure the text after converting it to code page 1252 bytes.
        const std::string bytes = cp1252::EncodeFromUtf8(qul::UnicodeToUTF8(text));
        for (std::size_t i = 0; i < bytes.size(); ++i)
            sum += FPage->Font()->GetAnsiCharWidth(bytes, i);
    }
    // For example, three characters of width 500 at size 12 give 1500 * 12 / 1000 = 18 points.
    return sum * FPage->FontSize() / 1000;
}

// ---- text in rectangles -----------------------------------------------------------

void TPdfCanvas::TextRect(const TPdfRect& aRect, std::string_view text, TPdfAlignment alignment,
                          bool clipping)
{
    const double w = TextWidth(text);
    const double width = aRect.Right - aRect.Left;
    double shift = 0;
    // For example, with a width of 100 and text 40.4 wide, right alignment shifts by 100 - 40 =
    // 60, and centring shifts by round(29.8) = 30.
    if (alignment == TPdfAlignment::paRightJustify)
        shift = width - std::nearbyint(w);
    else if (alignment == TPdfAlignment::paCenter)
        shift = std::nearbyint((width - w) / 2);
    if (clipping) {
        // The clip lives inside q/Q, so it ends with this call.
        GSave();
        MoveTo(aRect.Left, aRect.Top);
        LineTo(aRect.Left, aRect.Bottom);
        LineTo(aRect.Right, aRect.Bottom);
        LineTo(aRect.Right, aRect.Top);
        Closepath();
        Clip();
        NewPath();
    }
    BeginText();
    // The first baseline sits 0.85 font sizes below the rectangle's top.
    MoveTextPoint(aRect.Left + shift, aRect.Top - (FPage ? FPage->FontSize() : 0) * 0.85);
    ShowText(text, false);
    EndText();
    if (clipping)
        GRestore();
}

std::string TPdfCanvas::GetNextWord(std::string_view s, std::size_t& index)
{
    // Returns an empty string once the index is past the end.
    if (index >= s.size())
        return {};
    std::size_t end = index;
    // The word keeps its trailing space or its "\r\n", and the last word runs to the end of the
    // text. For example, "ab cd" from index 0 gives "ab " and index 3, then "cd" and index 5.
    while (end < s.size() - 1 && s[end] != ' ' && !(s[end] == '\n' && end > 0 && s[end - 1] == '\r'))
        ++end;
    std::string word(s.substr(index, end - index + 1));
    index = end + 1;
    return word;
}

void TPdfCanvas::MultilineTextRect(const TPdfRect& aRect, std::string_view text, bool wordWrap)
{
    if (!FPage)
        return;
    const double size = FPage->FontSize();
    // A word ending in a space also takes the page's word spacing, matching how Tw widens that
    // space when shown.
    auto withSpacing = [&](const std::string& word) {
        const double w = TextWidth(word);
        return !word.empty() && word.back() == ' ' ? w + FPage->WordSpace() : w;
    };
    auto showFitting = [&](const std::string& line) {
        if (!line.empty())
            ShowText(line.substr(0, std::size_t(MeasureText(line, aRect.Right - aRect.Left))), false);
    };
    BeginText();
    MoveTextPoint(aRect.Left, aRect.Top - size * 0.85);
    double x = aRect.Left, top = aRect.Top;
    std::size_t index = 0;
    std::string line = GetNextWord(text, index);
    x += withSpacing(line);
    // Lines are filled greedily. x tracks the pen position in points.
    while (index < text.size()) {
        bool forceBreak = false;
        // A trailing "\r\n" is not shown, but it forces a line break before the next word.
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
            line.resize(line.size() - 2);
            forceBreak = true;
        }
        const std::string word = GetNextWord(text, index);
        const double wn = withSpacing(word);
        if ((wordWrap && x + wn > aRect.Right) || forceBreak) {
            showFitting(line);
            line.clear();
            // T* moves down by the page leading, and top follows the same leading. Output stops
            // once the next baseline would come within one font size of the bottom.
            MoveToNextLine();
            top -= FPage->Leading();
            if (top < aRect.Bottom + size)
                break;
            x = aRect.Left;
        }
        x += wn;
        line += word;
    }
    // the last line's own line end is no text
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
        line.resize(line.size() - 2);
    // The last line is shown even when the loop ends at the bottom, since it was collected before
    // the break.
    showFitting(line);
    EndText();
}

} // namespace qpdf
