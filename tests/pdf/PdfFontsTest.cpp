// Fonts of PDF pages: standard fonts against the URW base-35 metrics, TrueType
// faces with their widths, ToUnicode maps and embedded subsets, checked with
// qpdf, pdffonts and pdftotext.
#include "pdf/PdfDocument.h"
#include "platform/fonts/FontLibrary.h"

#include "OutsideTool.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>

using namespace qpdf;

namespace {

// A default null family set lets the document find installed faces such as Liberation Sans, as the
// tests below rely on; a given set replaces them.
TPdfDocumentServices SystemFonts(std::shared_ptr<const IPdfFontFamilies> families = nullptr)
{
    return {[] { return PdfEncodeDateTime(2024, 3, 5, 14, 7, 9); }, PdfSeededRandom(11), std::move(families)};
}

// The current page's content stream as written so far; tests compare the part appended after a
// recorded size.
std::string Content(TPdfDocument& doc)
{
    return doc.CurrentPage()->Contents()->Writer().ToPDFString();
}

// Saves the whole document to memory; some font entries, such as widths, are read only after a
// save.
std::string Saved(TPdfDocument& doc)
{
    TPdfMemoryStream out;
    doc.SaveToStream(out);
    return out.Data();
}

// Serialises one object on its own, as it would appear in the file.
std::string Written(TPdfDocument& doc, TPdfObject* o)
{
    TPdfMemoryStream s;
    TPdfWrite w(&doc, &s);
    o->WriteTo(w);
    return w.ToPDFString();
}

// Returns nullptr when the font at index i is not a TrueType font.
TPdfFontTrueType* TrueTypeFont(TPdfDocument& doc, int i)
{
    return dynamic_cast<TPdfFontTrueType*>(doc.Fonts()[std::size_t(i)].get());
}

} // namespace

TEST(PdfStandardFonts, ArialBoldBecomesHelveticaBold)
{
    TPdfDocument doc(false, 0, false, nullptr, SystemFonts());
    // Only with standard font replacement does Arial become a built-in Type 1 font that is not
    // embedded.
    doc.SetStandardFontsReplace(true);
    doc.AddPage();
    TPdfFont* font = doc.Canvas()->SetFont("Arial", 10, pfsBold);
    ASSERT_NE(font, nullptr);
    // Content shows just the font selection, named F0 as the first font of the document.
    EXPECT_EQ(Content(doc), "/F0 10 Tf\n");
    EXPECT_EQ(font->Data()->PdfTextValueByName("BaseFont"), "Helvetica-Bold");
    EXPECT_EQ(font->Data()->PdfTextValueByName("Subtype"), "Type1");
    // the same name again selects nothing new
    doc.Canvas()->SetFont("arial", 10, pfsBold);
    EXPECT_EQ(Content(doc), "/F0 10 Tf\n");
    EXPECT_EQ(doc.Fonts().size(), 1u);
}

// The standard families' aliases match whatever their case and accents; the
// prefix rule is not an alias match.
TEST(PdfStandardFonts, AliasesMatchWithoutCaseAndAccents)
{
    // UTF-8 names with accented letters; each must fold to its plain alias.
    const struct {
        const char* name;
        TPdfFontStyles style;
        const char* baseFont; // empty: not a standard font
    } cases[] = {
        {"\xC3\x80rial", 0, "Helvetica"},                      // Àrial
        {"ARI\xC3\x81L", pfsBold, "Helvetica-Bold"},           // ARIÁL
        {"t\xC3\xAFmes n\xC3\xA9w roman", pfsItalic, "Times-Italic"}, // tïmes néw roman
        {"C\xC3\xB6urier", 0, "Courier"},                      // Cöurier
        {"Helvetica Neue", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPdfDocument doc(false, 0, false, nullptr, SystemFonts());
        doc.SetStandardFontsReplace(true);
        doc.AddPage();
        TPdfFont* font = doc.Canvas()->SetFont(c.name, 10, c.style);
        ASSERT_NE(font, nullptr);
        // An empty base font marks a name that only starts like a standard family: it must give a
        // TrueType face, not a Type 1 alias.
        if (*c.baseFont) {
            EXPECT_EQ(font->Data()->PdfTextValueByName("BaseFont"), c.baseFont);
            EXPECT_EQ(font->Data()->PdfTextValueByName("Subtype"), "Type1");
        } else {
            EXPECT_EQ(font->Data()->PdfTextValueByName("Subtype"), "TrueType");
        }
    }
}

TEST(PdfStandardFonts, WidthsEqualTheUrwBase35Metrics)
{
    TPdfDocument doc(false, 0, false, nullptr, SystemFonts());
    doc.SetStandardFontsReplace(true);
    doc.AddPage();
    TPdfCanvas& c = *doc.Canvas();
    // hand-checked values of the core metrics
    EXPECT_EQ(c.SetFont("Helvetica", 10, 0)->GetAnsiCharWidth(" ", 0), 278);
    EXPECT_EQ(c.SetFont("Helvetica", 10, 0)->GetAnsiCharWidth("A", 0), 667);
    EXPECT_EQ(c.SetFont("Times New Roman", 10, 0)->GetAnsiCharWidth(" ", 0), 250);
    EXPECT_EQ(c.SetFont("Times", 10, 0)->GetAnsiCharWidth("A", 0), 722);
    // Courier New with italic maps to the oblique Courier, since Courier has no true italic.
    EXPECT_EQ(c.SetFont("Courier New", 10, pfsItalic)->Name(), "Courier-Oblique");
    const QString afmFolder = "/usr/share/fonts/type1/urw-base35";
    const QString python = PythonWithFontTools();
    if (python.isEmpty() || !QDir(afmFolder).exists())
        GTEST_SKIP() << "needs python3-fonttools and the AFM files of fonts-urw-base35";
    // The script prints the widths of codes 32 to 255 of an AFM file, one number per code, in the
    // document's code order.
    const QString script = TestDataFolder() + "/../pdf/afm_widths.py";
    const std::pair<const char*, const char*> fonts[] = {
        {"Times", "NimbusRoman-Regular"},    {"Times", "NimbusRoman-Bold"},
        {"Times", "NimbusRoman-Italic"},     {"Times", "NimbusRoman-BoldItalic"},
        {"Helvetica", "NimbusSans-Regular"}, {"Helvetica", "NimbusSans-Bold"},
        {"Helvetica", "NimbusSans-Italic"},  {"Helvetica", "NimbusSans-BoldItalic"}};
    for (std::size_t i = 0; i < std::size(fonts); ++i) {
        // The style follows the list order: i%2 gives bold and i%4 >= 2 gives italic, so indexes 0
        // to 3 are regular, bold, italic and bold italic.
        const TPdfFontStyles style =
            (i % 2 == 1 ? TPdfFontStyles(pfsBold) : 0u) | (i % 4 >= 2 ? TPdfFontStyles(pfsItalic) : 0u);
        TPdfFont* font = c.SetFont(fonts[i].first, 10, style);
        const OutsideToolResult r =
            RunOutsideTool(python, {script, afmFolder + "/" + fonts[i].second + ".afm"});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        std::istringstream expected(r.Out);
        for (int code = 32; code < 256; ++code) {
            // Starts at -1 so that output the script cuts short fails the comparison instead of
            // passing with a stale value.
            int w = -1;
            expected >> w;
            const char byte = char(code);
            EXPECT_EQ(font->GetAnsiCharWidth(std::string_view(&byte, 1), 0), w)
                << fonts[i].second << " " << code;
        }
    }
}

TEST(PdfTrueTypeFonts, WindowsNamesAndLastResort)
{
    TPdfDocument doc(false, 0, false, nullptr, SystemFonts());
    doc.AddPage();
    TPdfCanvas& c = *doc.Canvas();
    struct Case {
        const char* name;
        TPdfFontStyles style;
        const char* baseFont;
    };
    // Windows family names map to metric-compatible Liberation faces, and a name no installed face
    // matches falls back to DejaVu Sans.
    const Case cases[] = {
        {"Arial", 0, "LiberationSans"},
        {"Times New Roman", pfsBold, "LiberationSerif,Bold"},
        {"Courier New", pfsItalic, "LiberationMono,Italic"},
        {"No Such Face At All", 0, "DejaVuSans"}, // the last resort
    };
    for (const Case& k : cases) {
        TPdfFont* font = c.SetFont(k.name, 12, k.style);
        ASSERT_NE(font, nullptr) << k.name;
        EXPECT_EQ(font->Name(), k.baseFont) << k.name;
    }
    // nothing of the list can be opened: the standard Helvetica stands in, so text has a font
    TPdfDocument none(
        false, 0, false, nullptr,
        SystemFonts(std::make_shared<TPdfFixedFontFamilies>(std::vector<std::string>{"Missing Face"})));
    none.AddPage();
    TPdfFont* font = none.Canvas()->SetFont("Missing Face", 9, 0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->Name(), "Helvetica");
    none.Canvas()->TextOut(10, 10, "x");
    // The font selection comes before BT, and the text is written as a literal string.
    EXPECT_EQ(Content(none), "/F0 9 Tf\nBT\n10 10 Td\n(x) Tj\nET\n");
}

TEST(PdfTrueTypeFonts, WidthsOfTheUsedWinAnsiCodes)
{
    struct Case {
        std::u16string text;
        const char* firstChar;
        const char* lastChar;
        const char* widths;
    };
    // Liberation Sans: "A" 1366 and "B" 1366 of 2048 units, space 569
    const Case cases[] = {
        {u"AB", "65", "66", "[667 667 ]"},
        {u"A\u00A0", "32", "65",
         "[278 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 667 ]"},
        {u"\u03B1", "32", "32", "[278 ]"}, // no WinAnsi code used: the entries are still written
    };
    for (const Case& k : cases) {
        TPdfDocument doc(false, 0, false, nullptr, SystemFonts());
        // Not embedding keeps the check to the width entries of the font dictionary.
        doc.SetEmbeddedTTF(false);
        doc.AddPage();
        doc.Canvas()->SetFont("Liberation Sans", 10, 0);
        doc.Canvas()->TextOutW(10, 10, k.text);
        // The width entries exist only after the document has been saved.
        Saved(doc);
        TPdfDictionary* font = TrueTypeFont(doc, 0)->Data();
        EXPECT_EQ(Written(doc, font->ValueByName("FirstChar")), k.firstChar);
        EXPECT_EQ(Written(doc, font->ValueByName("LastChar")), k.lastChar);
        EXPECT_EQ(Written(doc, font->ValueByName("Widths")), k.widths);
    }
}

TEST(PdfTrueTypeFonts, UnicodeTextOutput)
{
    TPdfDocument doc(false, 0, false, nullptr, SystemFonts());
    doc.AddPage();
    TPdfCanvas& c = *doc.Canvas();
    c.SetFont("Liberation Sans", 10, 0);
    // Loads the same face the canvas uses, to learn glyph IDs that the expected output must
    // contain.
    const auto face = fonts::TFontFace::Load(*fonts::MatchFace("Liberation Sans", false, false));
    char alpha[5];
    std::snprintf(alpha, sizeof alpha, "%04X", face->GlyphOf(u'\u03B1'));
    // Alpha's glyph ID must differ from its code point, so finding the glyph ID shows that glyphs
    // are written, not Unicode codes.
    ASSERT_STRNE(alpha, "03B1");
    struct Case {
        std::u16string text;
        bool nextLine;
        std::string expected;
    };
    // A WinAnsi character stays in the 8-bit font (the euro as byte 0x80) and parentheses and
    // backslash are escaped; a character outside WinAnsi switches to the second font F1 and is
    // written as a hex glyph ID.
    const Case cases[] = {
        {u"Hello", false, "(Hello) Tj\n"},
        {u"Hello", true, "(Hello) '\n"},
        {u"A\u20ACB", false,
         "(A\x80"
         "B) Tj\n"},
        {u"A(\\)", false, "(A\\(\\\\\\)) Tj\n"},
        {u"A\u03B1", false, std::string("(A) Tj\n/F1 10 Tf\n<") + alpha + "> Tj\n"},
        {u"\u03B1A", true, std::string("/F1 10 Tf\n<") + alpha + "> '\n/F0 10 Tf\n(A) Tj\n"},
    };
    for (const Case& k : cases) {
        // Selecting the font each time puts the 8-bit font back as the current one, so each case
        // starts from the same state.
        c.SetFont("Liberation Sans", 10, 0);
        const std::size_t before = Content(doc).size();
        c.ShowText(k.text, k.nextLine);
        EXPECT_EQ(Content(doc).substr(before), k.expected);
    }
}

// 8-bit text of a document of another code page is read in that code page.
TEST(PdfTrueTypeFonts, EightBitTextInTheDocumentsCodePage)
{
    const auto face = fonts::TFontFace::Load(*fonts::MatchFace("Liberation Sans", false, false));
    char expected[32];
    // Cyrillic capital Pe and small er: bytes CF F0 of code page 1251, D0 F0 of 1253 (Greek Pi, rho)
    struct Case {
        std::uint32_t codePage;
        char16_t first, second;
        const char* bytes;
    };
    // The same bytes mean different letters in each code page; in both cases the output must hold
    // the glyph IDs of the letters that code page gives.
    for (const Case k : {Case{1251, u'\u041F', u'\u0440', "\xCF\xF0"}, Case{1253, u'\u03A0', u'\u03C1', "\xD0\xF1"}}) {
        SCOPED_TRACE(k.codePage);
        TPdfDocument doc(false, k.codePage, false, nullptr, SystemFonts());
        // A code page passed to the constructor must give the document a non-zero character set.
        ASSERT_NE(doc.CharSet(), 0);
        doc.AddPage();
        TPdfCanvas& c = *doc.Canvas();
        c.SetFont("Liberation Sans", 10, 0);
        const std::size_t before = Content(doc).size();
        c.ShowText(std::string_view(k.bytes), false);
        std::snprintf(expected, sizeof expected, "<%04X%04X> Tj\n", face->GlyphOf(k.first), face->GlyphOf(k.second));
        const std::string written = Content(doc).substr(before);
        EXPECT_NE(written.find(expected), std::string::npos) << written;
    }
}

TEST(PdfTrueTypeFonts, MissingGlyphsComeFromTheFallBackFace)
{
    TPdfDocument doc(false, 0, false, nullptr, SystemFonts());
    // The fall-back face the tests expect is DejaVu Sans; the assertion stops the test early on a
    // machine where it is another.
    ASSERT_EQ(doc.FontFallBackName(), "DejaVu Sans");
    doc.AddPage();
    TPdfCanvas& c = *doc.Canvas();
    c.SetFont("Liberation Sans", 10, 0);
    // alpha is in Liberation Sans, the snowman only in DejaVu Sans
    c.ShowText(std::u16string(u"\u03B1\u2603\u03B1"), false);
    const std::string out = Content(doc);
    // Alpha goes to F1, the wide Liberation Sans font; the snowman goes to F3, a DejaVu Sans font;
    // then the second alpha switches back to F1.
    const std::regex shape(
        "/F0 10 Tf\n/F1 10 Tf\n<[0-9A-F]{4}> Tj\n/F3 10 Tf\n<[0-9A-F]{4}> Tj\n/F1 10 Tf\n<[0-9A-F]{4}> "
        "Tj\n");
    EXPECT_TRUE(std::regex_match(out, shape)) << out;
    EXPECT_EQ(doc.Fonts()[2]->Name(), "DejaVuSans");
    // PDF/A needs a fall-back face for a missing glyph
    TPdfDocument pdfa(
        false, 0, true, nullptr,
        SystemFonts(std::make_shared<TPdfFixedFontFamilies>(std::vector<std::string>{"Liberation Sans"})));
    pdfa.AddPage();
    pdfa.Canvas()->SetFont("Liberation Sans", 10, 0);
    try {
        pdfa.Canvas()->ShowText(std::u16string(u"\u2603"), false);
        FAIL() << "no error";
    } catch (const PdfError& e) {
        EXPECT_STREQ(e.what(), "PDFA expects font fallback to be enabled, and the required font is not "
                               "available on this system");
    }
}

// A character neither the page's face nor the fall-back face has (Chinese) comes
// from an installed face fontconfig finds for it, as on screen; only one that no
// face has is the missing glyph.
TEST(PdfTrueTypeFonts, CharactersTheFallBackFaceLacksComeFromAFaceThatHasThem)
{
    // Finds, among the installed TrueType families, one that has the Chinese character; without
    // one the test is skipped.
    const std::string cjk = fonts::FamilyCoveringChar(U'\u4E2D', fonts::InstalledTrueTypeFamilies());
    if (cjk.empty())
        GTEST_SKIP() << "no installed TrueType face has Chinese characters (Debian fonts-droid-fallback, "
                        "scripts/setup)";
    const auto where = fonts::MatchFace(cjk, false, false);
    ASSERT_TRUE(where);
    const auto face = fonts::TFontFace::Load(*where);
    ASSERT_NE(face, nullptr);
    TPdfDocument doc(false, 0, false, nullptr, SystemFonts());
    ASSERT_EQ(doc.FontFallBackName(), "DejaVu Sans");
    doc.AddPage();
    TPdfCanvas& c = *doc.Canvas();
    c.SetFont("Liberation Sans", 10, 0);
    // measured in the face that shows it
    EXPECT_NEAR(c.UnicodeTextWidth(u"\u4E2D"), face->GlyphWidth(face->GlyphOf(u'\u4E2D')) / 100.0, 1e-6);
    const std::size_t before = Content(doc).size();
    // A and B come from Liberation Sans, the two Chinese characters from the found face, and the
    // unassigned U+0378 from none.
    c.TextOutW(72, 700, u"A\u4E2D\u6587\u0378B"); // U+0378 is unassigned
    const std::string out = Content(doc).substr(before);
    char expected[32];
    std::snprintf(expected, sizeof expected, "<%04X%04X> Tj\n", face->GlyphOf(u'\u4E2D'), face->GlyphOf(u'\u6587'));
    EXPECT_NE(out.find(expected), std::string::npos) << out;
    // The unassigned character is written as glyph 0, the missing glyph, and B then returns to the
    // 8-bit font F0.
    EXPECT_NE(out.find("<0000> Tj\n/F0 10 Tf\n(B) Tj\n"), std::string::npos) << out;
    if (!HasProgram("pdftotext"))
        GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
    QTemporaryDir dir;
    const QString path = dir.filePath("cjk.pdf");
    std::ofstream(path.toStdString(), std::ios::binary) << Saved(doc);
    const OutsideToolResult text = RunOutsideTool("pdftotext", {path, "-"});
    EXPECT_NE(text.Out.find("A\u4E2D\u6587"), std::string::npos) << text.Out;
}

// A character beyond the basic plane (an emoji, a surrogate pair in UTF-16) is one
// character: its glyph comes from the fall-back face that has it, with its width,
// and the ToUnicode map gives the pair back; a lone surrogate is the missing glyph.
TEST(PdfTrueTypeFonts, SurrogatePairIsOneCharacter)
{
    TPdfDocument doc(false, 0, false, nullptr, SystemFonts());
    ASSERT_EQ(doc.FontFallBackName(), "DejaVu Sans");
    const auto where = fonts::MatchFace("DejaVu Sans", false, false);
    ASSERT_TRUE(where);
    const auto dejavu = fonts::TFontFace::Load(*where);
    ASSERT_NE(dejavu, nullptr);
    if (fonts::FamilyCoveringChar(U'\U0001F600', {"DejaVu Sans"}).empty())
        GTEST_SKIP() << "this DejaVu Sans has no U+1F600";
    const std::uint16_t smiley = dejavu->GlyphOf(U'\U0001F600');
    ASSERT_NE(smiley, 0);
    // Without compression the ToUnicode map can be searched for as plain text in the saved bytes.
    doc.SetCompressionMethod(TPdfCompressionMethod::cmNone);
    doc.AddPage();
    TPdfCanvas& c = *doc.Canvas();
    c.SetFont("Liberation Sans", 10, 0);
    EXPECT_NEAR(c.UnicodeTextWidth(u"\U0001F600"), dejavu->GlyphWidth(smiley) / 100.0, 1e-6);
    const std::size_t before = Content(doc).size();
    c.TextOutW(72, 700, u"A\U0001F600B");
    // The high surrogate has no low surrogate after it, so it cannot be decoded and must become
    // the missing glyph.
    c.TextOutW(72, 680, std::u16string(u"C") + char16_t(0xD83D) + u"D"); // a high surrogate alone
    const std::string out = Content(doc).substr(before);
    char expected[16];
    std::snprintf(expected, sizeof expected, "<%04X> Tj\n", smiley);
    EXPECT_NE(out.find(expected), std::string::npos) << out;
    EXPECT_NE(out.find("(C) Tj\n/F1 10 Tf\n<0000> Tj\n"), std::string::npos) << out;
    const std::string file = Saved(doc);
    char mapped[32];
    // The ToUnicode entry maps the emoji's one glyph back to its UTF-16 pair, which lets text
    // extraction return one character.
    std::snprintf(mapped, sizeof mapped, "<%04X> <D83DDE00>\n", smiley);
    EXPECT_NE(file.find(mapped), std::string::npos);
    if (!HasProgram("pdftotext"))
        GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
    QTemporaryDir dir;
    const QString path = dir.filePath("emoji.pdf");
    std::ofstream(path.toStdString(), std::ios::binary) << file;
    const OutsideToolResult text = RunOutsideTool("pdftotext", {path, "-"});
    EXPECT_NE(text.Out.find("A\U0001F600B"), std::string::npos) << text.Out;
}

namespace {
// One face, from bytes, as the only installed family "SymTest".
class TOneFaceFamilies : public IPdfFontFamilies {
public:
    // Every OpenFace call returns a face made from the same bytes under the name "SymTest",
    // whatever name and style are asked for.
    explicit TOneFaceFamilies(std::string data) : fData(std::move(data)) {}
    std::vector<std::string> InstalledFamilies() const override { return {"SymTest"}; }
    std::shared_ptr<const fonts::TFontFace> OpenFace(std::string_view, bool, bool) const override
    {
        return fonts::TFontFace::FromData(fData, 0, "SymTest");
    }

private:
    std::string fData;
};
} // namespace

// A face with only a symbol character map (codes at 0xF000 + byte, or at the byte
// itself) keeps that map and the glyphs of the codes used in its subset, asked for
// in either form: the page shows the same with the subset as with the whole font.
TEST(PdfTrueTypeFonts, SymbolCharacterMapSurvivesSubsetting)
{
    const QString python = PythonWithFontTools();
    const auto source = fonts::MatchFace("Liberation Sans", false, false);
    if (python.isEmpty() || !source || !HasProgram("pdftoppm"))
        GTEST_SKIP() << "needs python3-fonttools, Liberation Sans and pdftoppm (scripts/setup)";
    // codes at 0xF000 + byte, and codes at the byte itself
    for (const QString& kind : {QString(), QStringLiteral("direct")}) {
        SCOPED_TRACE(kind.isEmpty() ? "0xF000 codes" : "direct codes");
        QTemporaryDir dir;
        const QString symbolFile = dir.filePath("symbol.ttf");
        QStringList arguments{TestDataFolder() + "/../pdf/symbol_font.py", QString::fromStdString(source->File),
                              symbolFile};
        if (!kind.isEmpty())
            arguments << kind;
        const OutsideToolResult made = RunOutsideTool(python, arguments);
        ASSERT_EQ(made.ExitCode, 0) << made.Err;
        std::ifstream in(symbolFile.toStdString(), std::ios::binary);
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto face = fonts::TFontFace::FromData(data, 0);
        ASSERT_NE(face, nullptr);
        // The face must keep its symbol map, and GlyphOf must still find A through it.
        ASSERT_TRUE(face->CharMap().Symbol);
        ASSERT_NE(face->GlyphOf(u'A'), 0);

        // 0xF041 is A in the 0xF000 form and B is asked for directly, so the subset must keep both
        // forms of lookup working.
        const auto subset = fonts::TFontFace::FromData(fonts::SubsetFont(data, 0, {0xF041, U'B'}), 0);
        ASSERT_NE(subset, nullptr);
        EXPECT_TRUE(subset->CharMap().Symbol);
        for (const char16_t ch : {u'A', u'B'})
            EXPECT_EQ(subset->GlyphOf(ch), face->GlyphOf(ch)) << char(ch);

        // Indexed by the bool whole: 0 holds the subset rendering and 1 the whole font's.
        QImage pages[2];
        for (const bool whole : {false, true}) {
            TPdfDocument doc(false, 0, false, nullptr, SystemFonts(std::make_shared<TOneFaceFamilies>(data)));
            doc.SetEmbeddedWholeTTF(whole);
            doc.AddPage();
            doc.Canvas()->SetFont("SymTest", 60, 0);
            doc.Canvas()->TextOut(50, 700, "AB");
            const QString pdf = dir.filePath(whole ? "whole.pdf" : "subset.pdf");
            std::ofstream(pdf.toStdString(), std::ios::binary) << Saved(doc);
            const QString png = dir.filePath(whole ? "whole" : "subset");
            // 36 dpi is enough to compare the two renderings and keeps the pages small.
            ASSERT_EQ(RunOutsideTool("pdftoppm", {"-r", "36", "-png", "-singlefile", pdf, png}).ExitCode, 0);
            ASSERT_TRUE(pages[whole].load(png + ".png"));
        }
        // Counting dark pixels shows that the subset's text is drawn at all; equal images alone
        // would pass if both were blank.
        int dark = 0;
        for (int y = 0; y < pages[0].height(); ++y)
            for (int x = 0; x < pages[0].width(); ++x)
                dark += qGray(pages[0].pixel(x, y)) < 128;
        EXPECT_GT(dark, 50) << "the subset's text is drawn";
        EXPECT_EQ(pages[0], pages[1]);
    }
}

TEST(PdfTrueTypeFonts, ToUnicodeMapInBlocksOf99)
{
    TPdfDocument doc(false, 0, false, nullptr, SystemFonts());
    doc.SetCompressionMethod(TPdfCompressionMethod::cmNone);
    doc.SetEmbeddedTTF(false);
    doc.AddPage();
    doc.Canvas()->SetFont("DejaVu Sans", 10, 0);
    std::u16string cyrillic;
    // 150 Cyrillic characters from U+0410, more than one block of the map holds.
    for (char16_t ch = 0x0410; ch < 0x0410 + 150; ++ch)
        cyrillic += ch;
    doc.Canvas()->TextOutW(10, 10, cyrillic);
    const std::string file = Saved(doc);
    // The map is written in bfchar blocks of at most 99 entries: 150 characters give a block of 99
    // and one of 51.
    EXPECT_NE(file.find("1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n99 beginbfchar\n<"),
              std::string::npos);
    EXPECT_NE(file.find("endbfchar\n51 beginbfchar\n<"), std::string::npos);
    EXPECT_NE(file.find("> <0410>\n"), std::string::npos);
    EXPECT_EQ(file.find("/FontFile2"), std::string::npos); // not embedded when asked so
}

TEST(PdfTrueTypeFonts, OutsideToolsReadTheFile)
{
    for (const char* tool : {"qpdf", "pdffonts", "pdftotext"})
        if (!HasProgram(tool))
            GTEST_SKIP() << tool << " is not installed (qpdf, poppler-utils)";
    QTemporaryDir dir;
    // Variant 0 is a plain file, 1 is PDF/A and 2 is PDF 1.5 with fonts inside an object stream.
    for (const int variant : {0, 1, 2}) {
        const bool pdfa = variant == 1;
        TPdfDocument doc(false, 0, pdfa, nullptr, SystemFonts());
        doc.SetGeneratePDF15File(variant == 2); // fonts inside an object stream
        doc.SetStandardFontsReplace(true);
        doc.AddPage();
        TPdfCanvas& c = *doc.Canvas();
        c.SetFont("Arial", 14, 0);
        c.TextOut(72, 750, "Hello (world)");
        c.SetFont("DejaVu Sans", 14, 0);
        c.TextOut(72, 700, "Calidrex");
        c.TextOutW(72, 650, u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1");
        const std::string bytes = Saved(doc);
        const std::string path = dir.filePath(QString("fonts%1.pdf").arg(variant)).toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        // PDF/A-1 lists the glyphs of a subset CID font
        EXPECT_EQ(bytes.find("/CIDSet") != std::string::npos, pdfa);
        const OutsideToolResult check = RunOutsideTool("qpdf", {"--check", QString::fromStdString(path)});
        EXPECT_EQ(check.ExitCode, 0) << check.Out << check.Err;
        const OutsideToolResult fonts = RunOutsideTool("pdffonts", {QString::fromStdString(path)});
        // Arial is replaced by Helvetica, a Type 1 font that is not embedded, not a subset and has
        // no ToUnicode map.
        EXPECT_TRUE(std::regex_search(fonts.Out, std::regex("\nHelvetica +Type 1 +WinAnsi +no +no +no ")))
            << fonts.Out;
        // DejaVu Sans text is written with two fonts: ANSI text uses a simple TrueType subset,
        // Greek text a CID TrueType subset; each has a six-letter tag of A to P.
        EXPECT_TRUE(std::regex_search(
            fonts.Out, std::regex("\n[A-P]{6}\\+DejaVuSans +TrueType +WinAnsi +yes +yes +yes ")))
            << fonts.Out;
        EXPECT_TRUE(std::regex_search(
            fonts.Out, std::regex("\n[A-P]{6}\\+DejaVuSans +CID TrueType +Identity-H +yes +yes +yes ")))
            << fonts.Out;
        const OutsideToolResult text = RunOutsideTool("pdftotext", {QString::fromStdString(path), "-"});
        // pdftotext must return every line, with the Greek word decoded through the ToUnicode map.
        EXPECT_EQ(text.Out, "Hello (world)\n\nCalidrex\n\nΚαλημέρα\n\n\f") << text.Out;
    }
}

TEST(PdfTrueTypeFonts, SameInputGivesTheSameFile)
{
    // Building the same document twice must give equal bytes, subset tag included, since the
    // services use a fixed time and a seeded random source.
    auto make = [] {
        TPdfDocument doc(false, 0, false, nullptr, SystemFonts());
        doc.AddPage();
        doc.Canvas()->SetFont("Liberation Serif", 11, pfsItalic);
        doc.Canvas()->TextOutW(20, 20, u"Fire \u0394T");
        return Saved(doc);
    };
    const std::string first = make();
    EXPECT_EQ(first, make());
    EXPECT_NE(first.find("+LiberationSerif,Italic"), std::string::npos);
}

TEST(PdfTrueTypeFonts, CharacterWidthsAndGlyphs)
{
    TPdfDocument doc(false, 0, false, nullptr, SystemFonts());
    doc.AddPage();
    TPdfCanvas& c = *doc.Canvas();
    auto* sans = dynamic_cast<TPdfFontTrueType*>(c.SetFont("Liberation Sans", 10, 0));
    ASSERT_NE(sans, nullptr);
    // The euro has WinAnsi code 128, so its width comes from the 8-bit table and does not count as
    // wide character use.
    EXPECT_EQ(sans->GetWideCharWidth(u'\u20AC'), 556); // euro: from the WinAnsi table (code 128)
    EXPECT_FALSE(sans->WideCharUsed());
    // Omega is not in WinAnsi; its 1531 units give 1531 * 1000 / 2048 = 747.6, rounded to 748, and
    // mark wide use.
    EXPECT_EQ(sans->GetWideCharWidth(u'\u03A9'), 748); // omega: from the character map (1531 units)
    EXPECT_TRUE(sans->WideCharUsed());
    EXPECT_EQ(sans->GetWideCharWidth(u'\u2603'), 0); // not in the face
    // the fall-back face measures what the face lacks
    EXPECT_NEAR(c.UnicodeTextWidth(u"\u03A9"), 7.48, 1e-6);
    // The face gives the snowman width 0, but the canvas measures it with the fall-back face,
    // which has it.
    EXPECT_GT(c.UnicodeTextWidth(u"\u2603"), 0);
    // a fixed-pitch face gives every WinAnsi code the width of the space
    TPdfFont* mono = c.SetFont("Liberation Mono", 10, 0);
    for (const char* text : {" ", "i", "W", "\xE9"})
        EXPECT_EQ(mono->GetAnsiCharWidth(text, 0), 600) << text;
    // glyphs already shaped are recorded with their character
    c.SetFont("Liberation Sans", 10, 0);
    const std::uint16_t omega = sans->GlyphOf(u'\u03A9'), alpha = sans->GlyphOf(u'\u03B1');
    // 0xFFF0 is not a glyph of the face; the output shows it written as glyph 0.
    const std::uint16_t glyphs[] = {alpha, 0xFFF0, omega};
    const std::uint16_t attrs[] = {0, 0, 0x40}; // the last one zero-width: left out
    const std::size_t before = Content(doc).size();
    // The glyphs go to F1 as one hex run: alpha, then 0000 in place of 0xFFF0, and nothing for the
    // zero-width omega.
    c.ShowGlyph(glyphs, 3, attrs);
    char expected[64];
    std::snprintf(expected, sizeof expected, "/F1 10 Tf\n<%04X0000> Tj\n", alpha);
    EXPECT_EQ(Content(doc).substr(before), expected);
    // The list is sorted by code and holds the characters measured earlier, even the snowman the
    // face lacks, as well as the shaped alpha.
    EXPECT_EQ(sans->UsedWideChars(), (std::vector<char32_t>{u'\u03A9', u'\u03B1', u'\u2603'}));
}
