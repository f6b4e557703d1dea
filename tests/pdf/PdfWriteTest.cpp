// The writer and the object model against the byte forms of the PDF format.
#include "pdf/PdfDocument.h"
#include "pdf/PdfObjects.h"
#include "pdf/PdfWrite.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include <functional>

using namespace qpdf;

namespace {
// Runs f on a writer that has no document, over a fresh memory stream, and returns what it wrote
// as text.
std::string Written(const std::function<void(TPdfWrite&)>& f)
{
    TPdfMemoryStream s;
    TPdfWrite w(nullptr, &s);
    f(w);
    return w.ToPDFString();
}
} // namespace

// Reals in these cases keep at most two decimals and drop trailing zeros, so 12.0 gives "12" and
// -3.10 gives "-3.1". Values that round to zero print "0" with no sign, and AddWithSpace(1.0, 3)
// forces three decimals. Integers with a width are zero-padded and end in a space: 17 at width 10
// gives "0000000017 ". A negative value gives only zeros, width -3 writes just the space, and
// width 40 stops at 15 digits.
TEST(PdfWrite, FormsOfValues)
{
    // AddColorStr reads 0x00BBGGRR. 255 gives red "1 0 0", and 0x0080FF gives red 1 and green
    // 128/255, printed "0.5". AddRGB with 4 and 2 reads two four-byte pixels stored as B, G, R,
    // padding, and writes them as R, G, B. AddIso8601 puts a T between the date and the time.
    // AddUnicodeHexString writes UTF-16BE hex behind the FEFF mark.
    struct Case {
        std::function<void(TPdfWrite&)> write;
        std::string expected;
    };
    // Escapes: literal strings escape parentheses and backslash, write control bytes as \n, \b,
    // \t, \f and \r, and write NUL as octal \000. Names turn space, '#', '/', '(', ')' and the
    // byte 0xC9 into #XX. AddEscapeText also turns 0xA0 into a plain space. AddIntegerBin is
    // big-endian: 300 at width 2 is 01 2C, width 9 still gives 4 bytes, and widths of 0 or less
    // give nothing.
    const Case cases[] = {
        {[](TPdfWrite& w) { w.Add(12.5); }, "12.5"},
        {[](TPdfWrite& w) { w.Add(12.0); }, "12"},
        {[](TPdfWrite& w) { w.Add(12.25); }, "12.25"},
        {[](TPdfWrite& w) { w.Add(0.001); }, "0"},
        {[](TPdfWrite& w) { w.Add(-0.001); }, "0"},
        {[](TPdfWrite& w) { w.AddWithSpace(0.004); }, "0 "},
        {[](TPdfWrite& w) { w.AddWithSpace(-3.10); }, "-3.1 "},
        {[](TPdfWrite& w) { w.AddWithSpace(1.0, 3); }, "1.000 "},
        {[](TPdfWrite& w) { w.Add(17, 10); }, "0000000017 "},
        {[](TPdfWrite& w) { w.Add(-5, 10); }, "0000000000 "},
        {[](TPdfWrite& w) { w.Add(12, -3); }, " "},
        {[](TPdfWrite& w) { w.Add(12, 40); }, "000000000000012 "},
        {[](TPdfWrite& w) { w.Add(-1); }, "-1"},
        {[](TPdfWrite& w) { w.Add(1000); }, "1000"},
        {[](TPdfWrite& w) { w.Add(7); }, "7"},
        {[](TPdfWrite& w) { w.AddWithSpace(42); }, "42 "},
        {[](TPdfWrite& w) { w.AddEscape("a(b)\\c\n\0", 8); }, "a\\(b\\)\\\\c\\n\\000"},
        {[](TPdfWrite& w) { w.AddEscape("\b\t\f\r", 4); }, "\\b\\t\\f\\r"},
        {[](TPdfWrite& w) { w.AddEscapeName("Name With#Sign"); }, "Name#20With#23Sign"},
        {[](TPdfWrite& w) { w.AddEscapeName("\xC9"); }, "#C9"},
        {[](TPdfWrite& w) { w.AddEscapeName("a/b(c)"); }, "a#2Fb#28c#29"},
        {[](TPdfWrite& w) { w.AddEscapeText("(x)\\\xA0y"); }, "\\(x\\)\\\\ y"},
        {[](TPdfWrite& w) { w.AddIntegerBin(300, 2); }, std::string("\x01\x2C", 2)},
        {[](TPdfWrite& w) { w.AddIntegerBin(-1, 1); }, "\xFF"},
        {[](TPdfWrite& w) { w.AddIntegerBin(300, 9); }, std::string("\0\0\x01\x2C", 4)},
        {[](TPdfWrite& w) { w.AddIntegerBin(300, -2); }, ""},
        {[](TPdfWrite& w) { w.AddHex(std::string("\x00\xAB", 2)); }, "00AB"},
        {[](TPdfWrite& w) { w.AddHex4(0x20AC); }, "20AC"},
        {[](TPdfWrite& w) { w.AddColorStr(255); }, "1 0 0 "},
        {[](TPdfWrite& w) { w.AddColorStr(0x0080FF); }, "1 0.5 0 "},
        {[](TPdfWrite& w) { const std::uint8_t bgr[] = {1, 2, 3, 9, 4, 5, 6, 9}; w.AddRGB(bgr, 4, 2); },
         "\x03\x02\x01\x06\x05\x04"},
        {[](TPdfWrite& w) { w.AddIso8601(PdfEncodeDateTime(2024, 3, 5, 14, 7, 9)); }, "2024-03-05T14:07:09"},
        {[](TPdfWrite& w) { w.AddUnicodeHexString(u"\u20AC"); }, "<FEFF20AC>"},
    };
    // The index in the message names the failing case.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Written(cases[i].write), cases[i].expected) << "case " << i;
}

// A negative colour names a system colour: the palette's colour of that kind, or
// black where the palette has none.
TEST(PdfWrite, SystemColoursFromThePalette)
{
    // The application palette is saved here and restored at the end. EXPECT failures do not stop
    // the test, so the restore always runs.
    const QPalette saved = QGuiApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Active, QPalette::Button, QColor(255, 128, 0));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0, 0, 255));
    QGuiApplication::setPalette(palette);
    const struct {
        std::uint32_t color;
        const char* expected;
    } cases[] = {
        {0x8000000F, "1 0.5 0 "}, // button face
        {0xFF000011, "0 0 1 "},   // grey text
        {0x80000001, "0 0 0 "},   // the desktop: no such colour
    };
    // Each unsigned value is cast to a 32-bit signed int, making it negative, which is what
    // selects the system-colour path.
    for (const auto& c : cases)
        EXPECT_EQ(Written([&](TPdfWrite& w) { w.AddColorStr(std::int32_t(c.color)); }), c.expected)
            << c.color;
    // Put back so that later tests see the palette they started with.
    QGuiApplication::setPalette(saved);
}

// Short text stays in the writer's buffer, while long text reaches the stream at once.
TEST(PdfWrite, LongTextBypassesTheBuffer)
{
    TPdfMemoryStream s;
    // The stream already holds one byte, and the writer's position counts from there: 1 + 100 +
    // 600 gives 701.
    s.Write("x", 1); // the writer starts in the middle of a stream
    TPdfWrite w(nullptr, &s);
    EXPECT_EQ(w.Position(), 1);
    const int before = s.WriteCount();
    w.Add(std::string(100, 'a'));
    // 100 bytes cause no stream write.
    EXPECT_EQ(s.WriteCount(), before);
    w.Add(std::string(600, 'b'));
    // The 600-byte text causes exactly two writes, which fits the 100 pending bytes being flushed
    // and the long text following. The data stays in order.
    EXPECT_EQ(s.WriteCount() - before, 2);
    EXPECT_EQ(w.Position(), 701);
    EXPECT_EQ(s.Data(), "x" + std::string(100, 'a') + std::string(600, 'b'));
}

TEST(PdfObjects, WrittenForms)
{
    TPdfDocument doc;
    TPdfXref* x = doc.Xref();
    auto write = [&](TPdfObject& o) {
        TPdfMemoryStream s;
        TPdfWrite w(&doc, &s);
        o.WriteTo(w);
        return w.ToPDFString();
    };
    auto* parent = new TPdfDictionary(x);
    // The table makes parent an indirect object, so page writes it as "number 0 R" rather than
    // inline.
    x->AddObject(parent);
    TPdfDictionary page(x);
    page.AddItem("Type", std::string_view("Page"));
    page.AddItem("Parent", parent);
    EXPECT_EQ(write(page), "<</Type/Page/Parent " + std::to_string(parent->ObjectNumber()) + " 0 R>>");
    page.AddItem("Type", std::string_view("Pages")); // replaces, moves to the end
    // Internal: absent from the written form but still found by name.
    page.AddItem("Hidden", new TPdfNumber(1), true);
    EXPECT_EQ(write(page).find("Hidden"), std::string::npos);
    EXPECT_NE(page.ValueByName("Hidden"), nullptr);
    EXPECT_EQ(page.ValueByName("Parent"), parent);

    // the typed look-ups hand back the stored objects, resolving references
    TPdfDictionary typed(x);
    auto* flag = new TPdfBoolean(true);
    auto* scale = new TPdfReal(0.5);
    auto* label = new TPdfText("Label");
    auto* kind = new TPdfName("Kind");
    typed.AddItem("Flag", flag);
    typed.AddItem("Scale", scale);
    typed.AddItem("Label", label);
    typed.AddItem("Kind", kind);
    typed.AddItem("Parent", parent);
    EXPECT_EQ(typed.PdfBooleanByName("Flag"), flag);
    EXPECT_EQ(typed.PdfRealByName("Scale"), scale);
    EXPECT_EQ(typed.PdfTextByName("Label"), label);
    EXPECT_EQ(typed.PdfNameByName("Kind"), kind);
    EXPECT_EQ(typed.PdfDictionaryByName("Parent"), parent);
    EXPECT_EQ(typed.PdfBooleanByName("Missing"), nullptr);
    // Asking for the wrong type, a real under a boolean, gives nullptr rather than a converted
    // value.
    EXPECT_EQ(typed.PdfRealByName("Flag"), nullptr);

    TPdfArray box(x, {0, 0, 595, 842});
    EXPECT_EQ(write(box), "[0 0 595 842]");
    const std::uint16_t widths[] = {0, 278, 65535};
    // Builds an array from 16-bit words, whose written form covers the whole range up to 65535; a
    // count of 0 gives "[]".
    TPdfArray fromWords(x, widths, 3);
    EXPECT_EQ(write(fromWords), "[0 278 65535]");
    EXPECT_EQ(write(*std::make_unique<TPdfArray>(x, widths, 0)), "[]");
    TPdfArray mixed(x);
    mixed.AddItem(new TPdfName("DeviceRGB"));
    auto* n = new TPdfNumber(255);
    // AddItem returns the item's index. The same pointer added again keeps that index and is not
    // duplicated, so the array holds three items.
    EXPECT_EQ(mixed.AddItem(n), 1);
    EXPECT_EQ(mixed.AddItem(n), 1);
    mixed.AddItem(new TPdfName("X"));
    EXPECT_EQ(write(mixed), "[/DeviceRGB 255/X]");

    struct TextCase {
        std::u16string text;
        std::string expected;
    };
    // Text made only of characters the single-byte encoding holds is written as a literal, with ü
    // and ß as the bytes FC and DF. Any other character switches the whole string to UTF-16BE hex
    // behind FEFF.
    const TextCase texts[] = {
        {u"Gr\u00FC\u00DFe", "(Gr\xFC\xDF" "e)"},
        {u"\u03B1\u03B2", "<FEFF03B103B2>"},
        {u"\u20AC 5", "<FEFF20AC00200035>"},           // WinAnsi 0x80, another glyph in PDFDocEncoding
        {u"a\u2013b", "<FEFF006120130062>"},           // en dash likewise
        {u"(x)", "(\\(x\\))"},
    };
    for (const auto& t : texts) {
        TPdfTextString s(t.text);
        EXPECT_EQ(write(s), t.expected);
    }
    TPdfBoolean b(false);
    TPdfNull null;
    TPdfReal r(2.5);
    EXPECT_EQ(write(b) + write(null) + write(r), "falsenull2.5");
    // Writing a value through a writer built with no output stream throws.
    EXPECT_THROW(r.WriteValueTo(*std::make_unique<TPdfWrite>(&doc, nullptr)), EPdfInvalidOperation);
    // parent was already added to the table at the start, so a second add is refused.
    EXPECT_THROW(x->AddObject(parent), EPdfInvalidOperation);
}

// The deflate threshold is 100 bytes. 99 bytes stay raw, with /Length 99 and the data between the
// stream keywords. 100 bytes get /Filter/FlateDecode.
TEST(PdfObjects, StreamsOfHundredBytesAreDeflated)
{
    TPdfDocument doc;
    for (const int size : {99, 100}) {
        TPdfStream s(&doc, true);
        s.Writer().Add(std::string(std::size_t(size), 'q'));
        TPdfMemoryStream out;
        TPdfWrite w(&doc, &out);
        s.WriteTo(w);
        const std::string text = w.ToPDFString();
        EXPECT_EQ(text.find("/Filter/FlateDecode") != std::string::npos, size >= 100) << text;
        if (size < 100) {
            EXPECT_EQ(text, "<</Length 99>>\nstream\n" + std::string(99, 'q') + "\nendstream");
        }
    }
}
