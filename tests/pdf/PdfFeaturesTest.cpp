// Outlines, links, images, encryption and PDF/A-1b, checked with outside tools.
#include "pdf/GdiPlusPictures.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfEncryption.h"
#include "pdf/PdfImage.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "OutsideTool.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <fstream>
#include <memory>
#include <regex>

using namespace qpdf;

namespace {
// One fixed time serves as both the services' clock and the save time, so two runs of a test write
// the same bytes and the XMP create date can be checked exactly.
const qul::TDateTime kFeaturesTime = PdfEncodeDateTime(2024, 3, 5, 14, 7, 9);

// The services are a clock that always returns kFeaturesTime, a random source seeded with 11 so
// output stays reproducible, and no font families.
TPdfDocumentServices FeaturesServices()
{
    return {[] { return kFeaturesTime; }, PdfSeededRandom(11), nullptr};
}

// Reads the whole file as raw bytes; a file that cannot be opened reads as an empty string, so a
// comparison then fails instead of throwing.
std::string ReadQFile(const QString& name)
{
    std::ifstream in(name.toStdString(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Skips the test when the tool is not on the PATH, so machines without the outside tools still
// pass; use it as a statement on its own at the top of a test.
#define REQUIRE_TOOL(name)                                                                  \
    if (QStandardPaths::findExecutable(name).isEmpty())                                     \
    GTEST_SKIP() << name << " is not installed (Debian package in scripts/setup)"

// Each test gets a fresh temporary folder that is removed afterwards; Save writes the named file
// into it.
class PdfFeaturesTest : public ::testing::Test {
protected:
    // The output stream is closed when Save returns, so the file is complete before an outside
    // tool reads it.
    QString Save(TPdfDocument& doc, const QString& name)
    {
        const QString file = dir.path() + "/" + name;
        std::ofstream out(file.toStdString(), std::ios::binary);
        TPdfStdOutStream s(out);
        doc.SaveToStream(s, kFeaturesTime);
        return file;
    }
    QTemporaryDir dir;
};

// Encodes the image as JPEG in memory with the writer's default quality and returns the bytes,
// which later tests compare with what pdfimages extracts.
std::string Jpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.write(image);
    return bytes.toStdString();
}
} // namespace

TEST_F(PdfFeaturesTest, OutlineTreeAndLinks)
{
    REQUIRE_TOOL("qpdf");
    TPdfDocument doc(true, 0, false, nullptr, FeaturesServices());
    // Levels nest by order: B and C at level 2 fall under A, and E at level 3 falls under D
    // because D is the last level-1 entry before it.
    const int levels[] = {1, 2, 2, 1, 3};
    const char16_t* titles[] = {u"A", u"B", u"C", u"D", u"E"};
    TPdfDictionary* link = nullptr;
    for (int i = 0; i < 5; ++i) {
        doc.AddPage();
        // The link on page 1 names the destination "later" before any bookmark of that name
        // exists; the bookmark is only made on page 5.
        if (i == 0)
            link = doc.CreateLink({10, 10, 50, 30}, "later");
        if (i == 4)
            doc.CreateBookMark(720, "later");
        doc.CreateOutline(titles[i], levels[i], 700);
    }
    // qpdf --check exits with 0 only when it finds no errors in the file's structure.
    const QString file = Save(doc, "outlines.pdf");
    EXPECT_EQ(RunOutsideTool("qpdf", {"--check", file}).ExitCode, 0);
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(RunOutsideTool("qpdf", {"--json", file}).Out)).object();
    std::vector<QString> pageObjects;
    for (const auto page : json["pages"].toArray())
        pageObjects.push_back(page.toObject()["object"].toString());
    // title, page number, children
    std::function<std::string(const QJsonArray&)> tree = [&](const QJsonArray& items) {
        std::string out;
        for (const auto v : items) {
            const QJsonObject o = v.toObject();
            out += o["title"].toString().toStdString() + std::to_string(o["destpageposfrom1"].toInt());
            if (!o["kids"].toArray().isEmpty())
                out += "(" + tree(o["kids"].toArray()) + ")";
        }
        return out;
    };
    EXPECT_EQ(tree(json["outlines"].toArray()), "A1(B2C3)D4(E5)");
    // the link waited for its bookmark: a destination on page 5 at 720
    TPdfMemoryStream s;
    // Writing the link dictionary on its own shows its resolved /Dest: the object number of the
    // fifth page, /XYZ with left 0 and top 720.
    TPdfWrite w(&doc, &s);
    link->WriteContent(w);
    const std::string text = w.ToPDFString();
    EXPECT_NE(text.find("/Dest[" + std::to_string(doc.RawPages()[4]->ObjectNumber()) + " 0 R/XYZ 0 720 0]"),
              std::string::npos)
        << text;
    // the root counts the visible (top-level) entries
    EXPECT_NE(ReadQFile(file).find("/Type/Outlines/Count 2/"), std::string::npos);
}

TEST_F(PdfFeaturesTest, BitmapsAreSharedAndConverted)
{
    REQUIRE_TOOL("pdfimages");
    // The same bitmap is placed on three pages: with reuse the document keeps one XObject, and
    // with SetForceNoBitmapReuse it keeps one per page.
    for (const bool noReuse : {false, true}) {
        TPdfDocument doc(false, 0, false, nullptr, FeaturesServices());
        doc.SetForceNoBitmapReuse(noReuse);
        QImage bitmap(8, 4, QImage::Format_RGB888);
        bitmap.fill(qRgb(200, 10, 10));
        const TPdfBox at{100, 100, 80, 40};
        for (int page = 0; page < 3; ++page) {
            doc.AddPage();
            doc.CreateOrGetImage(bitmap, &at);
        }
        EXPECT_EQ(doc.XObjectCount(), noReuse ? 3 : 1);
        const std::string list = RunOutsideTool("pdfimages", {"-list", Save(doc, "share.pdf")}).Out;
        std::smatch m;
        std::set<std::string> objects;
        // Matches one pdfimages -list row of an 8x4 RGB image with 3 components and 8 bits, and
        // captures its object number; rows of the same object share a number, so the set counts
        // distinct image objects.
        const std::regex row(R"(\n\s+\d+\s+\d+\s+image\s+8\s+4\s+rgb\s+3\s+8\s+image\s+no\s+(\d+))");
        for (auto it = std::sregex_iterator(list.begin(), list.end(), row); it != std::sregex_iterator(); ++it)
            objects.insert((*it)[1]);
        EXPECT_EQ(objects.size(), noReuse ? 3u : 1u) << list;
    }
    struct Case {
        QImage::Format format;
        const char* color;
    };
    // A one-bit image is expected to be listed with an indexed colour space and a 32-bit ARGB
    // image as RGB; fill(1) just gives each a non-empty pixel value.
    for (const Case c : {Case{QImage::Format_Mono, "index"}, Case{QImage::Format_ARGB32, "rgb"}}) {
        TPdfDocument doc(false, 0, false, nullptr, FeaturesServices());
        QImage bitmap(5, 3, c.format);
        bitmap.fill(1);
        doc.AddPage();
        const TPdfBox at{0, 0, 50, 30};
        doc.CreateOrGetImage(bitmap, &at);
        const std::string list = RunOutsideTool("pdfimages", {"-list", Save(doc, "kind.pdf")}).Out;
        // The spaces copy the column alignment of pdfimages -list output, so this match depends on
        // its layout.
        EXPECT_NE(list.find(std::string(" image       5     3  ") + c.color), std::string::npos) << list;
    }
}

TEST_F(PdfFeaturesTest, JpegPassesThroughUnchanged)
{
    REQUIRE_TOOL("pdfimages");
    struct Case {
        QImage::Format format;
        const char* color;
    };
    for (const Case c : {Case{QImage::Format_RGB32, "rgb"}, Case{QImage::Format_Grayscale8, "gray"}}) {
        QImage picture(64, 48, c.format);
        picture.fill(Qt::darkCyan);
        const std::string jpeg = Jpeg(picture);
        TPdfDocument doc(false, 0, false, nullptr, FeaturesServices());
        doc.AddPage();
        // CreateJpegDirect takes width and height from the JPEG bytes themselves, checked here as
        // 64 by 48.
        TPdfImage* image = TPdfImage::CreateJpegDirect(&doc, jpeg);
        EXPECT_EQ(image->PixelWidth(), 64);
        EXPECT_EQ(image->PixelHeight(), 48);
        doc.AddXObject("Pic", image);
        const TPdfBox at{0, 0, 64, 48};
        doc.DrawXObject("Pic", at);
        const QString file = Save(doc, "jpeg.pdf");
        const std::string list = RunOutsideTool("pdfimages", {"-list", file}).Out;
        EXPECT_NE(list.find(std::string("image      64    48  ") + c.color), std::string::npos) << list;
        EXPECT_NE(list.find("jpeg"), std::string::npos) << list;
        // pdfimages -j writes a JPEG stream out unchanged as out-000.jpg, so equal bytes prove the
        // data went into the PDF without re-encoding.
        RunOutsideTool("pdfimages", {"-j", file, dir.path() + "/out"});
        EXPECT_EQ(ReadQFile(dir.path() + "/out-000.jpg"), jpeg);
    }
    TPdfDocument doc(false, 0, false, nullptr, FeaturesServices());
    // With the third argument true, truncated JPEG data gives an image with no attributes rather
    // than an exception; it is never added to the document, so the unique_ptr deletes it.
    std::unique_ptr<TPdfImage> broken(TPdfImage::CreateJpegDirect(&doc, "\xFF\xD8\xFF\xE0\x00\x50 short", true));
    EXPECT_EQ(broken->Attributes()->ItemCount(), 0);
}

// A JPEG picture keeps its bytes, or is re-encoded when the document forces a
// JPEG quality; any other picture goes in as its bitmap.
TEST_F(PdfFeaturesTest, PicturesGoInAsJpegOrAsTheirBitmap)
{
    REQUIRE_TOOL("pdfimages");
    // A gradient rather than a flat colour, so that re-encoding at a lower quality surely changes
    // the JPEG bytes.
    QImage colour(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            colour.setPixel(x, y, qRgb(x * 4, y * 5, 128));
    QImage grey = colour.convertToFormat(QImage::Format_Grayscale8);
    struct Case {
        const char* name;
        bool jpeg;
        const QImage& source;
        // Zero keeps a JPEG's bytes; a non-zero value is passed to SetForceJPEGCompression and is
        // expected to make the document re-encode it.
        int forcedQuality;
        const char* listed; // pdfimages: colour and encoding
        // Whether the extracted JPEG should equal the input bytes; only meaningful for the JPEG
        // cases.
        bool sameBytes;
    };
    const Case cases[] = {
        {"rgb-copied", true, colour, 0, "rgb 3 8 jpeg", true},
        {"gray-copied", true, grey, 0, "gray 1 8 jpeg", true},
        {"rgb-reencoded", true, colour, 20, "rgb 3 8 jpeg", false},
        {"gray-reencoded", true, grey, 20, "gray 1 8 jpeg", false},
        {"png", false, colour, 0, "rgb 3 8 image", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer encoded;
        encoded.open(QIODevice::WriteOnly);
        QImageWriter writer(&encoded, c.jpeg ? "jpeg" : "png");
        // Quality 95 for the source, clearly above the forced 20, so a re-encoded copy differs
        // from the input.
        writer.setQuality(95);
        ASSERT_TRUE(writer.write(c.source));
        std::unique_ptr<TQulPicture> picture;
        if (c.jpeg)
            picture = std::make_unique<TJpegImage>();
        else
            picture = std::make_unique<TPngImage>();
        ASSERT_EQ(picture->LoadFromBuffer(encoded.data().constData(), encoded.data().size()),
                  TGdipStatus::stOk);
        TPdfDocument doc(false, 0, false, nullptr, FeaturesServices());
        doc.SetForceJPEGCompression(c.forcedQuality);
        doc.AddPage();
        // The image is handed to the document through AddXObject, and the test does not delete it.
        auto* image = new TPdfImage(&doc, *picture);
        EXPECT_EQ(image->PixelWidth(), 64);
        EXPECT_EQ(image->PixelHeight(), 48);
        doc.AddXObject("Pic", image);
        doc.DrawXObject("Pic", TPdfBox{0, 0, 64, 48});
        const QString file = Save(doc, QString::fromLatin1(c.name) + ".pdf");
        const std::string list = RunOutsideTool("pdfimages", {"-list", file}).Out;
        // Each space becomes " +" so the columns match however pdfimages pads them: "image 64 48
        // rgb 3 8 jpeg" becomes "image +64 +48 +rgb +3 +8 +jpeg".
        const std::string pattern =
            std::regex_replace(std::string("image 64 48 ") + c.listed, std::regex(" "), " +");
        EXPECT_TRUE(std::regex_search(list, std::regex(pattern))) << list;
        // A PNG picture goes in as a bitmap, which pdfimages lists as "image", so there is no JPEG
        // stream to extract.
        if (!c.jpeg)
            continue;
        RunOutsideTool("pdfimages", {"-j", file, dir.path() + "/" + c.name});
        const std::string out = ReadQFile(dir.path() + "/" + c.name + "-000.jpg");
        EXPECT_EQ(out == encoded.data().toStdString(), c.sameBytes);
        QImage back;
        // Re-encoded or not, the extracted data must still decode as a 64 by 48 JPEG.
        ASSERT_TRUE(back.loadFromData(QByteArray::fromStdString(out), "JPEG"));
        EXPECT_EQ(back.size(), QSize(64, 48));
    }
}

TEST_F(PdfFeaturesTest, EncryptionAsQpdfReadsIt)
{
    REQUIRE_TOOL("qpdf");
    using P = TPdfEncryptionPermission;
    struct Case {
        TPdfEncryptionLevel level;
        TPdfEncryptionPermissions permissions;
        const char* shown;
    };
    // Every permission the enum offers, so the first case shows the P value of a document with
    // nothing withheld.
    const TPdfEncryptionPermissions all = {P::epPrinting,     P::epGeneralEditing,    P::epContentCopy,
                                           P::epAuthoringComment, P::epFillingForms, P::epContentExtraction,
                                           P::epDocumentAssembly, P::epPrintingHighResolution};
    // P is a signed 32-bit set of permission bits: with all granted only the two lowest bits are
    // clear, giving -4; at revision 2, printing and copying leave the modify (8) and annotate (32)
    // bits clear as well, so -4 - 8 - 32 = -44.
    const Case cases[] = {{TPdfEncryptionLevel::elRC4_128, all, "R = 3\nP = -4\n"},
                          {TPdfEncryptionLevel::elRC4_40, {P::epPrinting, P::epContentCopy}, "R = 2\nP = -44\n"}};
    for (const Case& c : cases) {
        // Both an empty and a non-empty user password; the owner password is always "owner".
        for (const bool withUser : {false, true}) {
            auto crypt = TPdfEncryption::New(c.level, withUser ? u"user" : u"", u"owner", c.permissions);
            TPdfDocument doc(false, 0, false, std::move(crypt), FeaturesServices());
            doc.Info()->SetTitle(u"Secret \u20AC title");
            doc.AddPage()->Contents()->Writer().Add("BT /F1 12 Tf 72 720 Td (Hidden words) Tj ET\n");
            const QString file = Save(doc, "crypt.pdf");
            const QString pass = withUser ? "--password=user" : "--password=";
            const std::string shown = RunOutsideTool("qpdf", {pass, "--show-encryption", file}).Out;
            EXPECT_EQ(shown.substr(0, std::string(c.shown).size()), c.shown) << shown;
            // With a user password qpdf reports that one is required (exit 0); with an empty one
            // the file is expected to be encrypted yet open without it (exit 3).
            EXPECT_EQ(RunOutsideTool("qpdf", {"--requires-password", file}).ExitCode, withUser ? 0 : 3);
            EXPECT_EQ(RunOutsideTool("qpdf", {pass, "--check", file}).ExitCode, 0);
            const std::string plain = dir.filePath("plain.pdf").toStdString();
            // Decrypting to an uncompressed QDF file makes the page's content stream readable, so
            // the plain text can be found in it.
            RunOutsideTool("qpdf", {pass, "--decrypt", "--qdf", file, QString::fromStdString(plain)});
            EXPECT_NE(ReadQFile(QString::fromStdString(plain)).find("(Hidden words) Tj"), std::string::npos);
            // The title must come back decrypted as UTF-16 hex with a byte-order mark; the test
            // expects the info dictionary in object 2.
            EXPECT_NE(RunOutsideTool("qpdf", {pass, "--show-object=2", file}).Out.find("<feff005300650063"),
                      std::string::npos);
        }
    }
    // No encryption level means no encryption object, while an encryption without an owner
    // password is refused with an exception.
    EXPECT_EQ(TPdfEncryption::New(TPdfEncryptionLevel::elNone, u"", u"o", {}), nullptr);
    EXPECT_THROW(TPdfEncryption::New(TPdfEncryptionLevel::elRC4_40, u"u", u"", {}), EPdfInvalidOperation);
}

TEST_F(PdfFeaturesTest, OwnerValueMatchesQpdf)
{
    REQUIRE_TOOL("qpdf");
    TPdfDocument plainDoc(false, 0, false, nullptr, FeaturesServices());
    plainDoc.AddPage();
    const QString plain = Save(plainDoc, "p.pdf");
    const QString theirs = dir.path() + "/theirs.pdf";
    // qpdf encrypts a plain file with the same passwords, 128-bit RC4 and no AES, as a reference
    // to compare with.
    RunOutsideTool("qpdf", {"--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--", plain, theirs});
    TPdfDocument doc(false, 0, false,
                     TPdfEncryption::New(TPdfEncryptionLevel::elRC4_128, u"user", u"owner", {}), FeaturesServices());
    doc.AddPage();
    const QString mine = Save(doc, "mine.pdf");
    // Accepts /O written either as a hex string or as a literal string with backslash escapes.
    const std::regex owner(R"(/O (<[0-9a-f]+>|\((?:[^\\)]|\\.)*\)))");
    auto ownerOf = [&](const QString& file, const char* object) {
        const std::string text = RunOutsideTool("qpdf", {"--password=user", QString("--show-object=") + object, file}).Out;
        std::smatch m;
        // On no match it returns the text it searched, so a failed comparison shows what qpdf
        // printed.
        return std::regex_search(text, m, owner) ? m[1].str() : std::string("none in ") + text;
    };
    // qpdf's output keeps the encryption dictionary as an indirect object, so its number is read
    // from the trailer first; this document's /O is looked up in its own trailer.
    const std::string trailer = RunOutsideTool("qpdf", {"--password=user", "--show-object=trailer", theirs}).Out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(trailer, m, std::regex(R"(/Encrypt (\d+) 0 R)"))) << trailer;
    // /O depends only on the two passwords, the revision and the key length, not on the file ID,
    // so both files must carry the same value.
    EXPECT_EQ(ownerOf(mine, "trailer"), ownerOf(theirs, m[1].str().c_str()));
}

TEST(PdfOutputIntentProfile, IsAVersion2DisplayAdobeRgbProfile)
{
    // The profile is built in code; calling it twice must give equal bytes, and its size is fixed
    // at 560.
    const std::string bytes = PdfOutputIntentProfile();
    EXPECT_TRUE(bytes == PdfOutputIntentProfile()) << "not reproducible";
    EXPECT_EQ(bytes.size(), 560u);
    cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(cmsGetColorSpace(profile), cmsSigRgbData);
    EXPECT_EQ(cmsGetDeviceClass(profile), cmsSigDisplayClass);
    EXPECT_EQ(cmsGetPCS(profile), cmsSigXYZData);
    // The encoded header version 0x02100000 is ICC version 2.1.0.
    EXPECT_EQ(cmsGetEncodedICCversion(profile), 0x02100000u);
    EXPECT_EQ(cmsGetHeaderRenderingIntent(profile), 0u);
    // A whitespace-free count of tags; together with the checks below it pins down the whole
    // profile.
    EXPECT_EQ(cmsGetTagCount(profile), 10);
    struct tm created = {};
    ASSERT_TRUE(cmsGetHeaderCreationDateTime(profile, &created));
    EXPECT_EQ(created.tm_year + 1900, 2000);
    EXPECT_EQ(created.tm_mon + 1, 8);
    EXPECT_EQ(created.tm_mday, 11);
    EXPECT_EQ(created.tm_hour * 3600 + created.tm_min * 60 + created.tm_sec, 19 * 3600 + 51 * 60 + 59);
    char description[64] = {};
    cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", description, sizeof description);
    EXPECT_STREQ(description, "Adobe RGB (1998)");
    char notice[64] = {};
    EXPECT_GT(cmsGetProfileInfoASCII(profile, cmsInfoCopyright, "en", "US", notice, sizeof notice), 1u);
    struct Xyz {
        cmsTagSignature tag;
        double X, Y, Z;
    };
    for (const Xyz& c :
         {Xyz{cmsSigMediaWhitePointTag, 0.9505, 1.0, 1.0891}, Xyz{cmsSigMediaBlackPointTag, 0, 0, 0},
          Xyz{cmsSigRedColorantTag, 0.6097, 0.3111, 0.0195},
          Xyz{cmsSigGreenColorantTag, 0.2053, 0.6257, 0.0609},
          Xyz{cmsSigBlueColorantTag, 0.1492, 0.0632, 0.7446}}) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, c.tag));
        ASSERT_NE(xyz, nullptr);
        EXPECT_NEAR(xyz->X, c.X, 1e-4);
        EXPECT_NEAR(xyz->Y, c.Y, 1e-4);
        EXPECT_NEAR(xyz->Z, c.Z, 1e-4);
    }
    for (const cmsTagSignature tag : {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag}) {
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, tag));
        ASSERT_NE(curve, nullptr);
        // A curve with a single gamma entry stores it in 8.8 fixed point: 563 / 256 = 2.19921875,
        // matched within 0.005.
        EXPECT_NEAR(cmsEstimateGamma(curve, 0.001), 563.0 / 256, 0.005);
    }
    // a colour transform can be built on it: the profile is whole
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // Building a transform reads every tag it needs, so a damaged profile would fail here even if
    // the header checks passed.
    cmsHTRANSFORM toLab = cmsCreateTransform(profile, TYPE_RGB_8, lab, TYPE_Lab_DBL, INTENT_PERCEPTUAL, 0);
    ASSERT_NE(toLab, nullptr);
    const unsigned char white[3] = {255, 255, 255};
    cmsCIELab L{};
    cmsDoTransform(toLab, white, &L, 1);
    // Full white must reach lightness 100 in Lab, within 0.5.
    EXPECT_NEAR(L.L, 100, 0.5);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(profile);
}

TEST_F(PdfFeaturesTest, PdfA1b)
{
    REQUIRE_TOOL("qpdf");
    REQUIRE_TOOL("xmllint");
    for (const bool pdf15 : {false, true}) {
        // The third constructor argument turns on PDF/A, which the final check shows cannot be
        // combined with encryption.
        TPdfDocument doc(false, 0, true, nullptr, FeaturesServices());
        doc.SetGeneratePDF15File(pdf15);
        doc.Info()->SetTitle(u"Walls & <floors> \"fire\"");
        doc.Info()->SetAuthor(u"J\u00F6rg");
        doc.AddPage();
        const QString file = Save(doc, "pdfa.pdf");
        const std::string bytes = ReadQFile(file);
        // The header keeps its version line and comment line; the PDF 1.5 request changes the
        // version but, as the checks below show, not the classic xref table.
        EXPECT_EQ(bytes.substr(0, 15), pdf15 ? "%PDF-1.5\n%\xF1\xF2\xF3\xF4\n" : "%PDF-1.4\n%\xE4\xE5\xE6\xF0\n");
        EXPECT_NE(bytes.find("/ID [<"), std::string::npos);
        EXPECT_EQ(bytes.find("/Encrypt"), std::string::npos);
        EXPECT_EQ(bytes.find("/ObjStm"), std::string::npos);
        EXPECT_EQ(bytes.find("/XRef"), std::string::npos);
        EXPECT_NE(bytes.find("\nxref\n"), std::string::npos);
        EXPECT_EQ(RunOutsideTool("qpdf", {"--check", file}).ExitCode, 0);
        // The XMP packet runs from its begin marker to the end marker; adding 19, the length of
        // the end marker, keeps the closing tag in the extracted text.
        const std::size_t start = bytes.find("<?xpacket begin"), end = bytes.find("<?xpacket end=\"w\"?>");
        ASSERT_NE(start, std::string::npos);
        {
            std::ofstream xmp((dir.path() + "/x.xml").toStdString(), std::ios::binary);
            xmp << bytes.substr(start, end + 19 - start);
        }
        // xmllint prints the XPath string result with a trailing newline, removed here so values
        // compare exactly.
        const auto value = [&](const char* xpath) {
            std::string out = RunOutsideTool("xmllint", {"--xpath", xpath, dir.path() + "/x.xml"}).Out;
            if (!out.empty() && out.back() == '\n')
                out.pop_back();
            return out;
        };
        // local-name() matches elements whatever their namespace prefix, so the queries do not
        // depend on how the prefixes are written.
        EXPECT_EQ(value("string(//*[local-name()='part'])"), "1");
        EXPECT_EQ(value("string(//*[local-name()='conformance'])"), "B");
        // The title's ampersand, angle brackets and quotes must be escaped in the XMP and read
        // back unchanged.
        EXPECT_EQ(value("string(//*[local-name()='title']//*[local-name()='li'])"), "Walls & <floors> \"fire\"");
        EXPECT_EQ(value("string(//*[local-name()='creator']//*[local-name()='li'])"), "J\u00F6rg");
        // The create date is the services' fixed time, written in ISO form with a Z suffix.
        EXPECT_EQ(value("string(//*[local-name()='CreateDate'])"), "2024-03-05T14:07:09Z");
        EXPECT_EQ(value("string(//*[local-name()='Producer'])"), "Quillar PDF engine 1.18.6439");
        std::smatch m;
        // The output intent refers to its ICC profile by object number; qpdf prints that stream
        // decoded, which must equal PdfOutputIntentProfile.
        ASSERT_TRUE(std::regex_search(bytes, m, std::regex(R"(/DestOutputProfile (\d+) 0 R)")));
        const std::string profile =
            RunOutsideTool("qpdf", {"--show-object=" + QString::fromStdString(m[1].str()), "--filtered-stream-data", file}).Out;
        EXPECT_TRUE(profile == PdfOutputIntentProfile()) << "the embedded profile differs";
    }
    EXPECT_THROW(TPdfDocument(false, 0, true,
                              TPdfEncryption::New(TPdfEncryptionLevel::elRC4_40, u"", u"o", {}), FeaturesServices()),
                 EPdfInvalidOperation);
}
