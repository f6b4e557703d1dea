// Cross-reference stream widths, font families, catalog options, transforms and
// who owns the objects of the object model.
#include "pdf/PdfDocument.h"
#include "pdf/PdfTransform.h"
#include "pdf/PdfXref.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

using namespace qpdf;

namespace {
// Builds the services each document in these tests is given: a clock that always returns one fixed
// moment, a random source seeded with 3, and a font list made only of the family names passed in.
// Output then depends only on what a test does.
TPdfDocumentServices Services(std::vector<std::string> families = {})
{
    // PdfSeededRandom is called again on every call, so each document gets its own source starting
    // from seed 3. That is what lets two builds in SameInputGivesTheSameBytes produce the same
    // bytes.
    return {[] { return PdfEncodeDateTime(2024, 3, 5, 14, 7, 9); }, PdfSeededRandom(3),
            std::make_shared<TPdfFixedFontFamilies>(std::move(families))};
}

// Serialises one object through a writer bound to doc, over a fresh memory stream, and returns the
// written text.
std::string Written(TPdfDocument& doc, TPdfObject& o)
{
    TPdfMemoryStream s;
    TPdfWrite w(&doc, &s);
    o.WriteTo(w);
    return w.ToPDFString();
}
} // namespace

// The middle /W width, the one for byte offsets, follows the cross-reference address. 59999 still
// takes 2 bytes and 60000 takes 3. 13421771 still takes 3 and 13421772 takes 4. Each pair of
// neighbours pins one step. The first and last widths stay 1 in every case.
TEST(PdfXrefStream, OffsetWidthFollowsTheAddress)
{
    const std::pair<std::int64_t, const char*> cases[] = {
        {59999, "/W[1 2 1]"}, {60000, "/W[1 3 1]"}, {13421771, "/W[1 3 1]"}, {13421772, "/W[1 4 1]"}};
    for (const auto& [address, widths] : cases) {
        TPdfDocument doc(false, 0, false, nullptr, Services());
        doc.AddPage();
        // ToCrossReference switches the trailer to the stream form that carries /W. The address is
        // set by hand afterwards, so the widths come from that value and not from where anything
        // was written.
        doc.Trailer()->ToCrossReference(&doc);
        doc.Trailer()->SetXrefAddress(address);
        TPdfMemoryStream s;
        TPdfWrite w(&doc, &s);
        doc.Trailer()->WriteTo(w);
        const std::string text = w.ToPDFString();
        EXPECT_NE(text.find(widths), std::string::npos) << address << ": " << text;
        // In every case the trailer ends with startxref, the address and the end-of-file marker,
        // each followed by a newline.
        EXPECT_NE(text.find("startxref\n" + std::to_string(address) + "\n%%EOF\n"), std::string::npos);
    }
}

// An RC4-128 document with the PDF 1.5 option is saved to a temporary file and read back by the
// qpdf command. No cross-reference entry may be of the compressed kind, at least one must be
// uncompressed, and a full check must end with exit code 0.
TEST(PdfXrefStream, EncryptedFileHasNoObjectStream)
{
    // Skipped rather than failed when the command is not found on the search path.
    if (QStandardPaths::findExecutable("qpdf").isEmpty())
        GTEST_SKIP() << "qpdf is not installed (Debian package in scripts/setup)";
    TPdfDocument doc(false, 0, false,
                     TPdfEncryption::New(TPdfEncryptionLevel::elRC4_128, u"", u"owner", {}), Services());
    // The 1.5 option is set together with encryption; the checks below expect the file to still
    // have no object stream.
    doc.SetGeneratePDF15File(true);
    doc.AddPage();
    QTemporaryDir dir;
    const std::string file = dir.filePath("e15.pdf").toStdString();
    {
        // The inner scope closes the ofstream, so the bytes are on disk before qpdf opens the
        // file.
        std::ofstream out(file, std::ios::binary);
        TPdfStdOutStream s(out);
        doc.SaveToStream(s);
    }
    QProcess p;
    p.start("qpdf", {"--show-xref", QString::fromStdString(file)});
    p.waitForFinished();
    const std::string xref = p.readAllStandardOutput().toStdString();
    EXPECT_EQ(p.exitCode(), 0);
    // The leading ": " keeps ": compressed" from matching inside ": uncompressed", so each check
    // sees only its own kind of entry.
    EXPECT_EQ(xref.find(": compressed"), std::string::npos) << xref;
    EXPECT_NE(xref.find(": uncompressed"), std::string::npos) << xref;
    QProcess check;
    check.start("qpdf", {"--check", QString::fromStdString(file)});
    check.waitForFinished();
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
}

// The fall-back pick, traced through the cases. "Arial Unicode MS" wins over "Lucida Sans Unicode"
// when both are installed. A case-insensitive match returns the installed spelling, "lucida sans
// unicode". With neither present, "Beta Unicode" is chosen over "Zeta Unicode". A list with no
// such name gives an empty fall-back.
TEST(PdfFontFamilies, SortedListAndFallBackChoice)
{
    struct Case {
        std::vector<std::string> installed;
        std::string fallBack;
    };
    const Case cases[] = {
        {{"Lucida Sans Unicode", "Arial Unicode MS", "DejaVu Sans"}, "Arial Unicode MS"},
        {{"lucida sans unicode", "Liberation Serif"}, "lucida sans unicode"},
        {{"Zeta Unicode", "Beta Unicode", "@Vertical"}, "Beta Unicode"},
        {{"Liberation Sans"}, ""},
    };
    for (const Case& c : cases) {
        TPdfDocument doc(false, 0, false, nullptr, Services(c.installed));
        EXPECT_EQ(doc.FontFallBackName(), c.fallBack);
        // Each list must be sorted without regard to case; the comparison is rebuilt here with
        // QString's case-insensitive compare.
        EXPECT_TRUE(std::is_sorted(doc.TrueTypeFonts().begin(), doc.TrueTypeFonts().end(),
                                   [](const std::string& a, const std::string& b) {
                                       return QString::fromStdString(a).compare(QString::fromStdString(b),
                                                                                Qt::CaseInsensitive) < 0;
                                   }));
        // Checked in every case: even where "@Vertical" is installed (the third case), it is not
        // in the list and its index is -1.
        EXPECT_EQ(doc.TrueTypeFontIndex("@Vertical"), -1);
    }
    // Adding "c" to {"B", "D"} places it at index 1, between them. "C" is then a duplicate under
    // case-insensitive comparison, so it is refused, and looking it up finds the "c" entry at 1.
    TPdfDocument doc(false, 0, false, nullptr, Services({"B", "D"}));
    EXPECT_TRUE(doc.AddTrueTypeFont("c"));
    EXPECT_FALSE(doc.AddTrueTypeFont("C"));
    EXPECT_EQ(doc.TrueTypeFontIndex("C"), 1);
}

// Each SetViewerPreference call rewrites the ViewerPreferences dictionary from the given set. An
// empty set leaves an empty dictionary in the catalog, which can still be looked up and written as
// "<<>>".
TEST(PdfCatalog, ViewerPreferencesAndAnnotations)
{
    TPdfDocument doc(false, 0, false, nullptr, Services());
    doc.AddPage();
    TPdfDictionary* catalog = doc.Root()->Data();
    doc.Root()->SetViewerPreference({TPdfViewerPreference::vpFitWindow});
    EXPECT_EQ(Written(doc, *catalog->PdfDictionaryByName("ViewerPreferences")), "<</FitWindow true>>");
    doc.Root()->SetViewerPreference({});
    EXPECT_EQ(Written(doc, *catalog->PdfDictionaryByName("ViewerPreferences")), "<<>>");
    // FitWindow and clearing leave the format at 1.3. Only enforced print scaling, which writes
    // /PrintScaling/None and /Enforce[/PrintScaling], raises it to 1.6.
    EXPECT_EQ(doc.FileFormat(), TPdfFileFormat::pdf13);
    doc.Root()->SetViewerPreference({TPdfViewerPreference::vpEnforcePrintScaling});
    EXPECT_EQ(Written(doc, *catalog->PdfDictionaryByName("ViewerPreferences")),
              "<</PrintScaling/None/Enforce[/PrintScaling]>>");
    EXPECT_EQ(doc.FileFormat(), TPdfFileFormat::pdf16);

    // A text note with a dashed border of width 2 is written as /Subtype/Text and /F 4. Its border
    // style is /S/D with /W 2, and the rectangle holds the four given numbers in order.
    TPdfDictionary* dashed =
        doc.CreateAnnotation(TPdfAnnotationSubType::asTextNotes, {1, 2, 3, 4}, TPdfAnnotationBorder::abDashed, 2);
    TPdfMemoryStream s;
    TPdfWrite w(&doc, &s);
    // WriteContent gives the bare dictionary text, with no object number and no obj/endobj around
    // it.
    dashed->WriteContent(w);
    EXPECT_EQ(w.ToPDFString(), "<</Type/Annot/Subtype/Text/F 4/BS<</S/D/W 2>>/Rect[1 2 3 4]>>");
}

// MultiplyTransforms(a, b) applies a first and b second. Points map in the row-vector form x' =
// x*m11 + y*m21 + dx and y' = x*m12 + y*m22 + dy, which the checks below spell out.
TEST(PdfTransform, ProductAppliesFirstThenSecond)
{
    const TPdfTransform scale{2, 0, 0, 3, 0, 0}, shift{1, 0, 0, 1, 10, 20};
    const TPdfTransform t = MultiplyTransforms(scale, shift);
    // a point (1, 1): scaled to (2, 3), then shifted to (12, 23)
    EXPECT_FLOAT_EQ(1 * t.m11 + 1 * t.m21 + t.dx, 12);
    EXPECT_FLOAT_EQ(1 * t.m12 + 1 * t.m22 + t.dy, 23);
    const TPdfTransform back = MultiplyTransforms(shift, scale); // shift first: (11, 21) -> (22, 63)
    EXPECT_FLOAT_EQ(1 * back.m11 + 1 * back.m21 + back.dx, 22);
    EXPECT_FLOAT_EQ(1 * back.m12 + 1 * back.m22 + back.dy, 63);
    // With no transform given, the result sums to 2, which matches scales of 1 and offsets of 0.
    const TPdfScaleAndOffset none = TransformScaleAndOffset(nullptr);
    EXPECT_EQ(none.ScaleX + none.ScaleY + none.OffsetX + none.OffsetY, 2.0f);
}

// Bytes are checked for determinism, once for a PDF/A document and once for an RC4-128 encrypted
// one. Two builds with seed 5 must be equal byte for byte, while seed 6 must change the output.
TEST(PdfDocument, SameInputGivesTheSameBytes)
{
    auto build = [](bool pdfa, bool encrypt, std::uint32_t seed) {
        // The clock stays the fixed one from Services(); only the random source is replaced.
        TPdfDocumentServices services = Services();
        services.Random = PdfSeededRandom(seed);
        TPdfDocument doc(true, 0, pdfa,
                         encrypt ? TPdfEncryption::New(TPdfEncryptionLevel::elRC4_128, u"u", u"o", {}) : nullptr,
                         services);
        doc.Info()->SetTitle(u"Same");
        // The content stream draws one line: move to 0 0, line to 100 100, stroke.
        doc.AddPage()->Contents()->Writer().Add("0 0 m 100 100 l S\n");
        doc.CreateOutline(u"Head", 1, 800);
        TPdfMemoryStream out;
        doc.SaveToStream(out);
        return out.Data();
    };
    for (const auto& [pdfa, encrypt] : {std::pair{true, false}, std::pair{false, true}}) {
        EXPECT_TRUE(build(pdfa, encrypt, 5) == build(pdfa, encrypt, 5));
        // the file identifier comes from the random source
        EXPECT_FALSE(build(pdfa, encrypt, 5) == build(pdfa, encrypt, 6));
    }
}

// Encryption restarts for every buffer and depends on the object. Object 7 encrypts "same text" to
// the same bytes twice, so no cipher state carries from one buffer to the next. Object 8 gives
// other bytes, as the standard RC4 key is derived from the object number. The result never equals
// the plain text.
TEST(PdfEncryption, KeyStreamRestartsPerStringAndDiffersPerObject)
{
    TPdfDocument doc(false, 0, false, TPdfEncryption::New(TPdfEncryptionLevel::elRC4_40, u"", u"o", {}),
                     Services());
    auto encrypt = [&](int object, const std::string& text) {
        // SetCurrentObject must come before EncryptBuffer; it picks the object and generation
        // numbers the key is made from.
        doc.SetCurrentObject(object, 0);
        std::string bytes = text;
        // Source and destination are the same buffer, so the text is encrypted in place.
        doc.EncryptBuffer(bytes.data(), bytes.data(), bytes.size());
        return bytes;
    };
    const std::string a = encrypt(7, "same text"), b = encrypt(7, "same text"), c = encrypt(8, "same text");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, "same text");
}

// Each case runs on a fresh document and must throw a std::exception whose message equals the
// given text exactly. The first three cases run before any page is added, while both bookmark-name
// cases add a page first.
TEST(PdfDocument, MisuseIsReportedWithItsMessage)
{
    struct Case {
        const char* message;
        std::function<void(TPdfDocument&)> misuse;
    };
    TPdfMemoryStream out;
    const Case cases[] = {
        {"TPdfDocument.Document is null", [&](TPdfDocument& d) { d.SaveToStream(out); }},
        {"TPdfDocument.Document is null", [](TPdfDocument& d) { d.OutlineRoot(); }},
        {"TPdfDocument.Document is null", [](TPdfDocument& d) { d.CreateBookMark(10, "b"); }},
        {"GetPage", [](TPdfDocument& d) { TPdfDestination dest(&d); }},
        {"TPdfDestination", [](TPdfDocument&) { TPdfDestination dest(nullptr); }},
        {"CreateEntry", [](TPdfDocument&) { TPdfOutlineEntry entry(nullptr, 0); }},
        {"SaveToStreamDirectPageFlush", [](TPdfDocument& d) { d.SaveToStreamDirectPageFlush(); }},
        {"SaveToStreamDirectEnd", [](TPdfDocument& d) { d.SaveToStreamDirectEnd(); }},
        {"SaveToStreamDirectBegin called twice",
         [&](TPdfDocument& d) {
             d.SaveToStreamDirectBegin(out);
             // The second Begin on the same document is the one refused; the first succeeds.
             d.SaveToStreamDirectBegin(out);
         }},
        {"Duplicated or void bookmark name \"b\"",
         [](TPdfDocument& d) {
             d.AddPage();
             d.CreateBookMark(10, "b");
             // The second use of "b" is refused, with the name quoted in the message.
             d.CreateBookMark(20, "b");
         }},
        {"Duplicated or void bookmark name \"\"",
         [](TPdfDocument& d) {
             d.AddPage();
             // An empty name is refused with the same message, shown with empty quotes.
             d.CreateBookMark(10, "");
         }},
        {"Zoom>10", [](TPdfDocument& d) { d.AddPage(), d.CreateDestination()->SetZoom(10.5); }},
        {"Zoom<0", [](TPdfDocument& d) { d.AddPage(), d.CreateDestination()->SetZoom(-1); }},
        {"WriteValueTo", [](TPdfDocument& d) { TPdfNull().WriteValueTo(*std::make_unique<TPdfWrite>(&d, nullptr)); }},
        {"AddObject", [](TPdfDocument& d) { d.Xref()->AddObject(d.Root()->Data()); }},
    };
    for (const Case& c : cases) {
        TPdfDocument doc(false, 0, false, nullptr, Services());
        try {
            c.misuse(doc);
            // Reached only when the misuse returned without throwing.
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::exception& e) {
            // The whole text is compared, so any change of wording in a message fails its case.
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}


// A direct object belongs to one container: given to it again under the same
// key it stays where it is; under another key, or to another container or the
// cross-reference table, it is refused and stays with its owner.
TEST(PdfObjects, ContainersOwnEachObjectOnce)
{
    // Every case below shares this document's cross-reference table.
    TPdfDocument doc;
    TPdfXref* x = doc.Xref();
    const struct {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"dictionary, same key",
         [&] {
             TPdfDictionary d(x);
             // Once added, v belongs to d and is freed with it, so the test never deletes it.
             auto* v = new TPdfNumber(5);
             d.AddItem("K", v);
             // Adding the same pointer under the same key again keeps a single entry.
             d.AddItem("K", v);
             EXPECT_EQ(d.ItemCount(), 1);
             EXPECT_EQ(d.ValueByName("K"), v);
             EXPECT_EQ(Written(doc, d), "<</K 5>>");
             // True marks the entry internal. It stays in the dictionary but is left out of the
             // written form, which becomes "<<>>".
             d.AddItem("K", v, true); // kept, now internal
             EXPECT_EQ(Written(doc, d), "<<>>");
         }},
        {"dictionary, another key",
         [&] {
             TPdfDictionary d(x);
             auto* v = new TPdfNumber(5);
             d.AddItem("K", v);
             // Refused, and v is still written under K only.
             EXPECT_THROW(d.AddItem("L", v), EPdfInvalidOperation);
             EXPECT_EQ(Written(doc, d), "<</K 5>>");
         }},
        {"dictionary, an array's item",
         [&] {
             TPdfArray a(x);
             TPdfDictionary d(x);
             auto* v = new TPdfName("N");
             a.AddItem(v);
             // v stays as the array's item 0, and d stays empty.
             EXPECT_THROW(d.AddItem("K", v), EPdfInvalidOperation);
             EXPECT_EQ(d.ItemCount(), 0);
             EXPECT_EQ(a.Items(0), v);
         }},
        {"array, a dictionary's value",
         [&] {
             TPdfDictionary d(x);
             TPdfArray a(x);
             auto* v = new TPdfReal(1.5);
             d.AddItem("K", v);
             EXPECT_THROW(a.AddItem(v), EPdfInvalidOperation);
             // InsertItem is refused just as AddItem is.
             EXPECT_THROW(a.InsertItem(0, v), EPdfInvalidOperation);
             EXPECT_EQ(a.ItemCount(), 0);
         }},
        {"array, another array's item",
         [&] {
             TPdfArray first(x), second(x);
             // A virtual object is written as an indirect reference: number 3 gives "3 0 R".
             auto* v = new TPdfVirtualObject(3);
             first.AddItem(v);
             EXPECT_THROW(second.AddItem(v), EPdfInvalidOperation);
             EXPECT_EQ(Written(doc, first), "[3 0 R]");
         }},
        {"a stream's attributes",
         [&] {
             TPdfStream s(&doc, true);
             TPdfDictionary d(x);
             TPdfArray a(x);
             // A stream's attributes dictionary belongs to the stream. No dictionary, array or the
             // table itself may take it.
             EXPECT_THROW(d.AddItem("K", s.Attributes()), EPdfInvalidOperation);
             EXPECT_THROW(a.AddItem(s.Attributes()), EPdfInvalidOperation);
             EXPECT_THROW(x->AddObject(s.Attributes()), EPdfInvalidOperation);
         }},
        {"the table, a container's item",
         [&] {
             TPdfArray a(x);
             auto* v = new TPdfDictionary(x);
             a.AddItem(v);
             // The count is read first, so the check can show the refused add created no entry.
             const int before = x->ItemCount();
             EXPECT_THROW(x->AddObject(v), EPdfInvalidOperation);
             EXPECT_EQ(x->ItemCount(), before);
             EXPECT_EQ(Written(doc, a), "[<<>>]");
         }},
        {"the trailer's attributes",
         [&] {
             TPdfTrailer trailer(x);
             TPdfDictionary d(x);
             // A trailer's attributes are refused the same way as a stream's.
             EXPECT_THROW(d.AddItem("K", trailer.Attributes()), EPdfInvalidOperation);
         }},
    };
    for (const auto& c : cases) {
        // The case name appears in every failure reported inside run().
        SCOPED_TRACE(c.name);
        c.run();
    }
}

// A direct container never owns itself, nor a container that holds it: such an
// add is refused and each object stays where it was.
TEST(PdfObjects, ContainersNeverHoldThemselves)
{
    TPdfDocument doc;
    TPdfXref* x = doc.Xref();
    const struct {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"an array to itself",
         [&] {
             // The unique_ptr keeps ownership with the test, since every add here is expected to
             // be refused.
             auto a = std::make_unique<TPdfArray>(x);
             EXPECT_THROW(a->AddItem(a.get()), EPdfInvalidOperation);
             EXPECT_THROW(a->InsertItem(0, a.get()), EPdfInvalidOperation);
             EXPECT_EQ(a->ItemCount(), 0);
         }},
        {"a dictionary to itself",
         [&] {
             auto d = std::make_unique<TPdfDictionary>(x);
             EXPECT_THROW(d->AddItem("Self", d.get()), EPdfInvalidOperation);
             EXPECT_EQ(d->ItemCount(), 0);
         }},
        {"an array to a dictionary it holds, through another array",
         [&] {
             // outer owns d and d owns inner. Adding outer to inner or to d would close the loop
             // outer, d, inner, outer.
             auto outer = std::make_unique<TPdfArray>(x);
             auto* d = new TPdfDictionary(x);
             auto* inner = new TPdfArray(x);
             outer->AddItem(d);
             d->AddItem("A", inner);
             EXPECT_THROW(inner->AddItem(outer.get()), EPdfInvalidOperation);
             EXPECT_THROW(d->AddItem("O", outer.get()), EPdfInvalidOperation);
             // The refusals changed nothing: outer still writes its dictionary holding the empty
             // array.
             EXPECT_EQ(Written(doc, *outer), "[<</A[]>>]");
         }},
        {"a stream to its own attributes",
         [&] {
             auto s = std::make_unique<TPdfStream>(&doc, true);
             // A stream cannot enter its own attributes.
             EXPECT_THROW(s->Attributes()->AddItem("Self", s.get()), EPdfInvalidOperation);
             auto* a = new TPdfArray(x);
             s->Attributes()->AddItem("A", a);
             // Nor can it enter an array those attributes hold.
             EXPECT_THROW(a->AddItem(s.get()), EPdfInvalidOperation);
             EXPECT_EQ(a->ItemCount(), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
}
