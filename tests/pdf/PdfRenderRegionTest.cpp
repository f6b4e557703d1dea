// Clip regions given as region data: every combining mode, seen in poppler's
// picture of the page, and the clip path of text.
#include "pdf/PdfDocument.h"
#include "pdf/PdfRenderEmf.h"
#include "platform/emf/EmfReader.h"
#include "platform/emf/EmfWriter.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

using namespace qpdf;
using namespace emf;

namespace {

const QSize kPage(794, 1123); // A4 at 96 pixels per inch: one pixel of pdftoppm -r 96

// Least significant byte first, as in the metafile.
QByteArray LittleEndian32(std::uint32_t v)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

// EMR_EXTSELECTCLIPRGN operands: mode and rectangles (device units, right and bottom exclusive).
QByteArray ClipRegion(std::uint32_t mode, const std::vector<QRect>& rects)
{
    // The operands hold no region data when there are no rectangles, leaving only the size 0 and
    // the mode.
    QByteArray data;
    if (!rects.empty()) {
        // Region header: size 32, type 1 for rectangles, the count, and the byte size of the
        // rectangle list at 16 bytes each. The bounds after it are left zero.
        data += LittleEndian32(32) + LittleEndian32(1) + LittleEndian32(std::uint32_t(rects.size())) + LittleEndian32(std::uint32_t(rects.size() * 16));
        data += LittleEndian32(0) + LittleEndian32(0) + LittleEndian32(0) + LittleEndian32(0);
        for (const QRect& r : rects)
            data += LittleEndian32(std::uint32_t(r.left())) + LittleEndian32(std::uint32_t(r.top())) +
                    LittleEndian32(std::uint32_t(r.left() + r.width())) + LittleEndian32(std::uint32_t(r.top() + r.height()));
    }
    // The record's operands start with the region data size, then the mode, then the data.
    return LittleEndian32(std::uint32_t(data.size())) + LittleEndian32(mode) + data;
}

// A: the clip before the record; B: the region of the record (two rectangles).
const QRect kA(100, 100, 200, 200);
// A spans 100..300 on both axes. The upper rectangle (200..400 by 50..150) overlaps A's top right;
// the lower one (50..150 by 250..350) overlaps its bottom left.
const std::vector<QRect> kB = {QRect(200, 50, 200, 100), QRect(50, 250, 100, 100)};

// Clips to A, applies the region with the given mode, then stretches a red bitmap over the whole
// page. Whatever clip remains shows as red.
QByteArray RedPage(std::uint32_t mode, bool withData)
{
    EmfWriter w(kPage, 96);
    w.intersectClipRect(kA);
    w.record(EMR_EXTSELECTCLIPRGN, ClipRegion(mode, withData ? kB : std::vector<QRect>{}));
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    w.stretchDib(QRect(QPoint(0, 0), kPage), red);
    return w.finish();
}

std::string SavedPdf(const QByteArray& page)
{
    // A fixed date and seeded random source make the saved file repeat from run to run.
    TPdfDocument doc(false, 0, false, nullptr,
                     TPdfDocumentServices{[] { return PdfEncodeDateTime(2024, 1, 2, 3, 4, 5); },
                                          PdfSeededRandom(3), nullptr});
    doc.AddPage();
    const EmfReader reader(page);
    RenderMetaFile(*doc.Canvas(), reader, {});
    TPdfMemoryStream out;
    doc.SaveToStream(out);
    return out.Data();
}

QImage PopplerPicture(const std::string& pdf, const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("clip.pdf")), base = dir.filePath(QStringLiteral("clip"));
    std::ofstream(path.toStdString(), std::ios::binary) << pdf;
    QProcess p;
    // Renders at 96 dpi so one page pixel is one image pixel. Only the top-left 520 by 520 pixels
    // are kept, which holds every probe point. The call waits at most 60 seconds.
    p.start(QStringLiteral("pdftoppm"), {"-r", "96", "-png", "-singlefile", "-W", "520", "-H", "520", path, base});
    p.waitForFinished(60000);
    return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

bool Red(QRgb c)
{
    // Thresholds rather than exact red allow for slight colour changes in the rasterised image.
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}

} // namespace

TEST(PdfRenderRegion, EveryModeClipsBitmaps)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed (Debian package poppler-utils in scripts/setup)";
    // a: A only; ab: A and B; b: B only (upper rectangle); b2: B only (lower one);
    // ab2: A and the lower rectangle; none: outside both.
    const QPoint a(150, 150), ab(250, 120), b(350, 80), b2(80, 320), ab2(120, 280), none(480, 480);
    struct Case {
        const char* name;
        std::uint32_t mode;
        bool data;
        std::vector<QPoint> red, white;
    };
    const std::vector<Case> cases = {
        {"and", RGN_AND, true, {ab, ab2}, {a, b, b2, none}},
        {"or", RGN_OR, true, {a, ab, b, b2, ab2}, {none}},
        {"xor", RGN_XOR, true, {a, b, b2}, {ab, ab2, none}},
        {"diff", RGN_DIFF, true, {a}, {ab, b, b2, ab2, none}},
        {"copy", RGN_COPY, true, {ab, b, b2, ab2}, {a, none}},
        {"copy of no region", RGN_COPY, false, {a, ab, b, b2, ab2, none}, {}},
        {"unknown mode", 9, true, {a, ab, ab2}, {b, b2, none}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray page = RedPage(c.mode, c.data);
        const QImage pdf = PopplerPicture(SavedPdf(page), dir);
        // A wrong size means pdftoppm produced no usable picture, and pixel probes would then be
        // meaningless.
        ASSERT_EQ(pdf.size(), QSize(520, 520));
        for (const QPoint& p : c.red)
            EXPECT_TRUE(Red(pdf.pixel(p))) << "not red at " << p.x() << "," << p.y();
        for (const QPoint& p : c.white)
            EXPECT_EQ(pdf.pixel(p), qRgb(255, 255, 255)) << "not white at " << p.x() << "," << p.y();
    }
}

TEST(PdfRenderRegion, TextClipsToEveryRectangle)
{
    EmfWriter w(kPage, 96);
    const std::uint32_t font = w.newHandle();
    LogFont lf;
    lf.height = -20;
    lf.weight = 400;
    lf.faceName = QStringLiteral("Liberation Sans");
    w.createFont(font, lf);
    w.selectObject(font);
    w.record(EMR_EXTSELECTCLIPRGN, ClipRegion(RGN_COPY, kB));
    w.text({60, 60}, QStringLiteral("Clipped"), {}, QRect(), GM_COMPATIBLE);
    TPdfDocument doc;
    doc.AddPage();
    const EmfReader reader(w.finish());
    TPdfRenderOptions options;
    // Forces the text to be clipped by the region.
    options.TextClipping = TPdfCanvasRenderMetaFileTextClipping::tcAlwaysClip;
    RenderMetaFile(*doc.Canvas(), reader, options);
    const std::string out = doc.CurrentPage()->Contents()->Writer().ToPDFString();
    // 0.75 point per pixel, y from the bottom of an 842-point page
    EXPECT_NE(out.find("q\nn\n150 729.5 150 75 re\n37.5 579.5 75 75 re\nh\nW\nn\n"), std::string::npos) << out;
}
