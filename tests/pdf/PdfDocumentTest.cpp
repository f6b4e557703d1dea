// Whole documents, checked against a hand-written golden file and outside tools
// (qpdf, pdfinfo, pdftotext, pdfimages, xmllint).
#include "pdf/PdfDocument.h"
#include "pdf/PdfEncryption.h"
#include "pdf/PdfImage.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "TestEnvironment.h"

#include "OutsideTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <regex>

using namespace qpdf;

namespace {
// One fixed time serves both the clock and the save, so each saved file has the same bytes on
// every run and can be compared with the golden file.
const qul::TDateTime kFixedTime = PdfEncodeDateTime(2024, 3, 5, 14, 7, 9);

TPdfDocumentServices FixedServices()
{
    // A clock, a random source seeded with 7, and a null third service.
    return {[] { return kFixedTime; }, PdfSeededRandom(7), nullptr};
}

std::string DataDir()
{
    return TestDataFolder().toStdString();
}

std::string ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    // Reads the whole file as bytes. A file that cannot be opened gives an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Skips the test through GTEST_SKIP, which returns from it. Checks placed before the macro have
// already run.
#define REQUIRE_TOOL(name)                                                                  \
    if (QStandardPaths::findExecutable(name).isEmpty())                                     \
    GTEST_SKIP() << name << " is not installed (Debian package in scripts/setup)"

class PdfDocumentTest : public ::testing::Test {
protected:
    // Writes into the fixture's temporary folder with the fixed time. `out` is flushed and closed
    // when it goes out of scope, so the file is complete once Save returns.
    std::string Save(TPdfDocument& doc, const char* name)
    {
        const std::string file = (dir.path() + "/" + name).toStdString();
        std::ofstream out(file, std::ios::binary);
        TPdfStdOutStream s(out);
        doc.SaveToStream(s, kFixedTime);
        return file;
    }
    // Deleted, with everything in it, when the fixture ends.
    QTemporaryDir dir;
};
} // namespace

TEST_F(PdfDocumentTest, OnePageEqualsTheGoldenFile)
{
    TPdfDocument doc(false, 0, false, nullptr, FixedServices());
    doc.AddPage();
    const std::string file = Save(doc, "one.pdf");
    const std::string bytes = ReadFile(file);
    EXPECT_EQ(bytes, ReadFile(DataDir() + "/pdf/one-page.pdf"));
    // A one-page document has six cross-reference entries of a fixed 20 bytes each. So the rows
    // between "xref\n0 6\n" (9 bytes) and "trailer" take 6 × 20 = 120 bytes.
    const std::size_t xref = bytes.find("xref\n0 6\n");
    ASSERT_NE(xref, std::string::npos);
    const std::size_t rows = xref + 9, trailer = bytes.find("trailer\n");
    EXPECT_EQ(trailer - rows, 6u * 20u);
    REQUIRE_TOOL("qpdf");
    EXPECT_EQ(RunOutsideTool("qpdf", {"--check", QString::fromStdString(file)}).ExitCode, 0);
}

namespace {
// Registers another stream, then refuses to be made.
class RefusedAfterAnother : public TPdfXObject {
public:
    // TPdfXObject's constructor has finished before the throw, so this object has registered
    // itself. The extra stream registers after it.
    explicit RefusedAfterAnother(TPdfDocument* doc) : TPdfXObject(doc)
    {
        new TPdfStream(doc);
        throw EPdfInvalidValue("refused");
    }
};
} // namespace

// An object refused by its constructor leaves the table it had registered in.
TEST_F(PdfDocumentTest, RefusedObjectsLeaveTheTable)
{
    // An 8-bit indexed image with no colour table. The image constructor refuses it, with its
    // class name as the message.
    const QImage noColours(3, 2, QImage::Format_Indexed8);
    ASSERT_TRUE(noColours.colorTable().isEmpty());
    const TPdfBox at{10, 10, 30, 20};
    const std::function<void(TPdfDocument&)> refusals[] = {
        [&](TPdfDocument& doc) { new TPdfImage(&doc, noColours); },
        [&](TPdfDocument& doc) { doc.CreateOrGetImage(noColours, &at); },
    };
    for (const auto& refuse : refusals) {
        TPdfDocument doc(false, 0, false, nullptr, FixedServices());
        doc.AddPage();
        try {
            refuse(doc);
            ADD_FAILURE() << "a palette without colours accepted";
        } catch (const EPdfInvalidValue& e) {
            EXPECT_STREQ(e.what(), "TPdfImage");
        }
        // Still six entries, as in the golden file, and no XObject. The refused image's entry is
        // gone, and the saved bytes equal those of the plain one-page document.
        EXPECT_EQ(doc.Xref()->ItemCount(), 6);
        EXPECT_EQ(doc.XObjectCount(), 0);
        EXPECT_EQ(ReadFile(Save(doc, "refused.pdf")), ReadFile(DataDir() + "/pdf/one-page.pdf"));
    }

    // Objects registered after the refused one keep their numbers.
    TPdfDocument doc(false, 0, false, nullptr, FixedServices());
    doc.AddPage();
    // The stream registered after the refused object stays. The table has 8 entries, the stream
    // keeps number 7, and the refused object's slot 6 is written as null so that later numbers are
    // unchanged.
    EXPECT_THROW(new RefusedAfterAnother(&doc), EPdfInvalidValue);
    ASSERT_EQ(doc.Xref()->ItemCount(), 8);
    EXPECT_EQ(doc.Xref()->GetObject(7)->ObjectNumber(), 7);
    const std::string file = Save(doc, "refused-middle.pdf");
    EXPECT_NE(ReadFile(file).find("\n6 0 obj\nnull\nendobj\n"), std::string::npos);
    REQUIRE_TOOL("qpdf");
    EXPECT_EQ(RunOutsideTool("qpdf", {"--check", QString::fromStdString(file)}).ExitCode, 0);
}

// The document's own lists keep an object they hold once; an external object
// a container owns is refused and stays there.
TEST_F(PdfDocumentTest, DocumentListsOwnEachObjectOnce)
{
    TPdfDocument doc(false, 0, false, nullptr, FixedServices());
    doc.AddPage();
    auto* font = new TPdfFontType1(&doc, "Courier", nullptr);
    doc.RegisterFont(font);
    const std::size_t fonts = doc.Fonts().size();
    // Registering the same font a second time adds no entry. Its shortcut is F plus its index in
    // the list.
    doc.RegisterFont(font);
    EXPECT_EQ(doc.Fonts().size(), fonts);
    EXPECT_EQ(font->ShortCut(), "F" + std::to_string(fonts - 1));

    auto* destination = doc.CreateDestination();
    // Own, given an object the document already holds, hands back the same pointer.
    EXPECT_EQ(doc.Own(destination), destination); // still one owner at the end

    auto* image = new TPdfXObject(&doc, true);
    image->Attributes()->AddItem("Type", std::string_view("XObject"));
    image->Attributes()->AddItem("Subtype", std::string_view("Image"));
    TPdfDictionary holder(doc.Xref());
    // Once the holder dictionary owns the image, AddXObject refuses it with EPdfInvalidOperation,
    // and the holder still returns it.
    holder.AddItem("Picture", image);
    EXPECT_THROW(doc.AddXObject("Pic", image), EPdfInvalidOperation);
    EXPECT_EQ(holder.ValueByName("Picture"), image);
    EXPECT_EQ(doc.XObjectCount(), 0);
}

TEST_F(PdfDocumentTest, Pdf15PacksDictionariesIntoAnObjectStream)
{
    REQUIRE_TOOL("qpdf");
    TPdfDocument doc(false, 0, false, nullptr, FixedServices());
    doc.SetGeneratePDF15File(true);
    doc.AddPage();
    const std::string file = Save(doc, "v15.pdf");
    // A 1.5 file has no classic xref table. qpdf reports objects 1 to 4 as compressed, that is,
    // stored inside an object stream.
    EXPECT_EQ(ReadFile(file).substr(0, 15), "%PDF-1.5\n%\xF1\xF2\xF3\xF4\n");
    EXPECT_EQ(ReadFile(file).find("\nxref\n"), std::string::npos);
    EXPECT_EQ(RunOutsideTool("qpdf", {"--check", QString::fromStdString(file)}).ExitCode, 0);
    const std::string xref = RunOutsideTool("qpdf", {"--show-xref", QString::fromStdString(file)}).Out;
    for (const char* object : {"1/0", "2/0", "3/0", "4/0"})
        EXPECT_NE(xref.find(std::string(object) + ": compressed;"), std::string::npos) << xref;
}

TEST_F(PdfDocumentTest, DirectStreamingSaveOfManyPages)
{
    REQUIRE_TOOL("qpdf");
    for (const bool pdf15 : {false, true}) {
        TPdfDocument doc(false, 0, false, nullptr, FixedServices());
        doc.SetGeneratePDF15File(pdf15);
        const std::string file = (dir.path() + (pdf15 ? "/direct15.pdf" : "/direct.pdf")).toStdString();
        std::ofstream out(file, std::ios::binary);
        TPdfStdOutStream s(out);
        // Begin writes the start of the file and may be called only once per document.
        doc.SaveToStreamDirectBegin(s, kFixedTime);
        EXPECT_THROW(doc.SaveToStreamDirectBegin(s), EPdfInvalidOperation);
        for (int i = 0; i < 200; ++i) {
            TPdfPage* page = doc.AddPage();
            page->Contents()->Writer().Add("BT /F1 12 Tf 72 720 Td (page ").Add(i + 1).Add(") Tj ET\n");
            // Each flush writes the page's content stream at once, so its byte offset is set. The
            // page dictionary keeps a negative offset until SaveToStreamDirectEnd writes it.
            doc.SaveToStreamDirectPageFlush(false);
            // the content is out, the page dictionary waits for the end
            EXPECT_GT(doc.Xref()->Items(page->Contents()->ObjectNumber())->ByteOffset(), 0);
            EXPECT_LT(doc.Xref()->Items(page->ObjectNumber())->ByteOffset(), 0);
        }
        doc.SaveToStreamDirectEnd();
        out.close();
        EXPECT_EQ(RunOutsideTool("qpdf", {"--check", QString::fromStdString(file)}).ExitCode, 0) << file;
    }
}

TEST_F(PdfDocumentTest, InfoReadsBackThroughPdfinfo)
{
    REQUIRE_TOOL("pdfinfo");
    TPdfDocument doc(false, 0, false, nullptr, FixedServices());
    // The title mixes the euro sign, curly quotes, an en dash and German letters, and pdfinfo must
    // print them back unchanged. The creation date shown is kFixedTime in UTC, and the default
    // version is 1.3.
    doc.Info()->SetTitle(u"Cost \u20AC 5 \u2018q\u2019 \u2013 Gr\u00FC\u00DFe");
    doc.AddPage();
    const std::string out = RunOutsideTool("pdfinfo", {QString::fromStdString(Save(doc, "info.pdf"))}).Out;
    EXPECT_NE(out.find("Title:           Cost \u20AC 5 \u2018q\u2019 \u2013 Gr\u00FC\u00DFe"), std::string::npos) << out;
    EXPECT_NE(out.find("Producer:        Quillar PDF engine 1.18.6439"), std::string::npos);
    EXPECT_NE(out.find("Page size:       595 x 842 pts (A4)"), std::string::npos);
    EXPECT_NE(out.find("PDF version:     1.3"), std::string::npos);
    EXPECT_NE(out.find("CreationDate:    Tue Mar  5 14:07:09 2024 UTC"), std::string::npos) << out;
}

TEST_F(PdfDocumentTest, OptionsAndMisuse)
{
    TPdfDocument doc(false, 0, false, nullptr, FixedServices());
    TPdfMemoryStream s;
    // Saving with no page is refused. This document was made with false as the first constructor
    // argument, so OutlineRoot throws and CreateOutline gives null. The clamping test below passes
    // true and gets entries.
    EXPECT_THROW(doc.SaveToStream(s), EPdfInvalidOperation);
    EXPECT_THROW(doc.OutlineRoot(), EPdfInvalidOperation);
    EXPECT_EQ(doc.CreateOutline(u"x", 1, 0), nullptr);
    // Letter paper in landscape is 792 wide and 612 high.
    doc.SetDefaultPaperSize(TPDFPaperSize::psLetter);
    doc.SetDefaultPageLandscape(true);
    EXPECT_EQ(doc.DefaultPageWidth(), 792);
    EXPECT_EQ(doc.DefaultPageHeight(), 612);
    // A bookmark needs a page, and its name must be neither repeated nor empty.
    EXPECT_THROW(doc.CreateBookMark(10, "b"), EPdfInvalidOperation);
    doc.AddPage();
    doc.CreateBookMark(10, "b");
    EXPECT_THROW(doc.CreateBookMark(10, "b"), EPdfInvalidValue);
    EXPECT_THROW(doc.CreateBookMark(10, ""), EPdfInvalidValue);
    TPdfDestination* d = doc.CreateDestination();
    // Zooms of 10.5 and −1 are refused, and a negative left edge is stored as −1.
    EXPECT_THROW(d->SetZoom(10.5), EPdfInvalidValue);
    EXPECT_THROW(d->SetZoom(-1), EPdfInvalidValue);
    d->SetLeft(-50);
    EXPECT_EQ(d->Left(), -1);
    doc.Info()->SetCreationDate(kFixedTime);
    EXPECT_EQ(doc.Info()->CreationDate(), kFixedTime);
    // Hour 25 is not a valid time, so parsing gives 0.
    EXPECT_EQ(TPdfInfo::ParsePdfDate("D:2024030525"), 0);
    // Dates before 1899-12-30 keep their time of day both ways.
    for (const char* text : {"D:18991229060000Z", "D:18000101180000Z", "D:20240305140709Z"})
        EXPECT_EQ(TPdfInfo::PdfDateText(TPdfInfo::ParsePdfDate(text)), text);
    try {
        doc.AddXObject("Img", new TPdfImage(&doc, QImage(2, 2, QImage::Format_RGB32), true));
        // the refused image is the document's to free
        doc.AddXObject("Img", new TPdfImage(&doc, QImage(2, 2, QImage::Format_RGB32), true));
        // The second image under the same name is refused, with the name in the message.
        FAIL() << "duplicate name accepted";
    } catch (const EPdfInvalidValue& e) {
        EXPECT_STREQ(e.what(), "AddXObject: dup name Img");
    }
}

// A document is saved once: its streams give their data to the file. A second
// save is refused and writes nothing; a new document may be saved again.
TEST_F(PdfDocumentTest, SecondSaveIsRefused)
{
    TPdfDocument doc(false, 0, false, nullptr, FixedServices());
    doc.AddPage();
    doc.Canvas()->TextOut(72, 700, "first");
    const std::string first = ReadFile(Save(doc, "first.pdf"));
    ASSERT_NE(first.find("%%EOF"), std::string::npos);
    TPdfMemoryStream again;
    // SaveToStream goes through SaveToStreamDirectBegin. Its check refuses the second save before
    // any byte reaches `again`.
    try {
        doc.SaveToStream(again);
        ADD_FAILURE() << "a second save accepted";
    } catch (const EPdfInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "SaveToStreamDirectBegin called twice");
    }
    EXPECT_TRUE(again.Data().empty());
    const QString second = dir.filePath("second.pdf");
    // SaveToFile returns false and leaves neither the target nor a file named target.tmp beside
    // it.
    EXPECT_FALSE(doc.SaveToFile(second.toStdString()));
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_FALSE(QFile::exists(second + ".tmp"));

    // a file of the user's beside the target is not the save's scratch file
    QFile mine(second + ".tmp");
    // A user's file whose name looks like a scratch file is left untouched by the later successful
    // save. Afterwards the folder holds only first.pdf, second.pdf and this file.
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    mine.close();
    // NewDoc starts a fresh document, which can be saved again.
    doc.NewDoc();
    doc.AddPage();
    ASSERT_TRUE(doc.SaveToFile(second.toStdString()));
    EXPECT_EQ(ReadFile((second + ".tmp").toStdString()), "mine");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
    REQUIRE_TOOL("qpdf");
    EXPECT_EQ(RunOutsideTool("qpdf", {"--check", second}).ExitCode, 0);
}

// PDF/A refused on an encrypted document leaves the document as it was: still
// encrypted, not PDF/A, and it takes other options and saves.
TEST_F(PdfDocumentTest, RefusedPdfAChangesNothing)
{
    TPdfDocument doc(false, 0, false, TPdfEncryption::New(TPdfEncryptionLevel::elRC4_40, u"user", u"owner", {}),
                     FixedServices());
    // Count taken so the refusal can be shown to add no object.
    const int objects = doc.Xref()->ItemCount();
    try {
        doc.SetPDFA1(true);
        ADD_FAILURE() << "PDF/A accepted with encryption";
    } catch (const EPdfInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "PDF/A not allowed when encryption is enabled");
    }
    EXPECT_FALSE(doc.PDFA1());
    EXPECT_EQ(doc.Xref()->ItemCount(), objects);
    // The document still takes optional content and saves with both /Encrypt and /OCProperties.
    // qpdf checks the result with the user password.
    doc.SetUseOptionalContent(true);
    doc.AddPage();
    doc.Canvas()->TextOut(72, 700, "layers");
    const std::string file = Save(doc, "encrypted.pdf");
    const std::string bytes = ReadFile(file);
    EXPECT_NE(bytes.find("/Encrypt"), std::string::npos);
    EXPECT_NE(bytes.find("/OCProperties"), std::string::npos);
    REQUIRE_TOOL("qpdf");
    EXPECT_EQ(RunOutsideTool("qpdf", {"--password=user", "--check", QString::fromStdString(file)}).ExitCode, 0);
}

// Outline and bookmark positions that are not numbers or lie beyond int's range
// are held to that range (NaN as 0).
TEST_F(PdfDocumentTest, OutOfRangePositionsAreClamped)
{
    TPdfDocument doc(true, 0, false, nullptr, FixedServices());
    doc.AddPage();
    // NaN, values far past int's range in both directions, and infinity. Each is used both for an
    // outline and for a bookmark named mark plus its index.
    const double positions[] = {std::nan(""), 1e300, -1e300, HUGE_VAL};
    for (std::size_t i = 0; i < std::size(positions); ++i) {
        ASSERT_NE(doc.CreateOutline(u"entry", 1, positions[i]), nullptr);
        doc.CreateBookMark(positions[i], "mark" + std::to_string(i));
    }
    const std::string bytes = ReadFile(Save(doc, "outlines.pdf"));
    // 1e300 and infinity are written as int's maximum, 2147483647.
    EXPECT_NE(bytes.find(" 2147483647"), std::string::npos); // negatives are -1 ("unchanged")
    REQUIRE_TOOL("qpdf");
    EXPECT_EQ(RunOutsideTool("qpdf", {"--check", dir.filePath("outlines.pdf")}).ExitCode, 0);
}
