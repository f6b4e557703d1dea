// Pictures on PDF pages, seen in poppler's rendering at 72 pixels per inch
// (one pixel per point): transparent pixels of bitmaps, form objects made from
// metafiles, flat arcs, and metric map modes at the pages' resolution.
#include "ReportEngineSupport.h"

#include "OutsideTool.h"

#include "pdf/PdfCanvas.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfImage.h"
#include "pdf/PdfRenderEmf.h"
#include "pdf/PdfWrite.h"
#include "pdf/PellmarReport.h"
#include "platform/emf/EmfFormat.h"
#include "platform/emf/EmfReader.h"
#include "platform/emf/EmfWriter.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using namespace qpdf;
using namespace emf;

namespace {

// Skips the test unless pdftoppm, pdftotext and qpdf are all available, since Check runs all
// three.
#define REQUIRE_POPPLER()                                                                                  \
    if (!HasProgram(QStringLiteral("pdftoppm")) || !HasProgram(QStringLiteral("pdftotext")) ||             \
        !HasProgram(QStringLiteral("qpdf")))                                                               \
    GTEST_SKIP() << "pdftoppm, pdftotext (poppler-utils) or qpdf is not installed (scripts/setup)"

// A fixed date and a seeded random source keep each saved document deterministic.
TPdfDocumentServices FixedServices()
{
    return {[] { return PdfEncodeDateTime(2024, 1, 2, 3, 4, 5); }, PdfSeededRandom(7), nullptr};
}

std::string Saved(TPdfDocument& doc)
{
    TPdfMemoryStream out;
    doc.SaveToStream(out);
    return out.Data();
}

struct Checked {
    QImage picture; // RGB32, one pixel per point
    std::string text;
    int qpdfExit = -1;
};

// Writes the PDF to a temporary file, then records qpdf's check result and the extracted text, and
// renders the first page at 72 dpi. If rendering fails, the picture is null, which each test
// asserts against.
Checked Check(const std::string& pdf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.pdf")), base = dir.filePath(QStringLiteral("p"));
    std::ofstream(path.toStdString(), std::ios::binary) << pdf;
    Checked c;
    c.qpdfExit = RunOutsideTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}).ExitCode;
    c.text = RunOutsideTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).Out;
    RunOutsideTool(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                    path, base});
    c.picture = QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    return c;
}

// Each channel must be within 40 of the wanted colour, which tolerates antialiasing and
// colour-space rounding.
bool Near(QRgb c, QColor want)
{
    return std::abs(qRed(c) - want.red()) < 40 && std::abs(qGreen(c) - want.green()) < 40 &&
           std::abs(qBlue(c) - want.blue()) < 40;
}

// The colour as a name string, for failure messages.
std::string Colour(QRgb c)
{
    return QColor(c).name().toStdString();
}

// A metafile page (1000 x 1000 px at 96 per inch) rendered onto an A4 page.
std::string RenderedPage(const std::function<void(EmfWriter&)>& draw)
{
    // The tests read a metafile point (x, y) at picture pixel (x*3/4, y*3/4): 96 metafile pixels
    // per inch become 72 points per inch.
    TPdfDocument doc(false, 0, false, nullptr, FixedServices());
    doc.AddPage();
    EmfWriter w(QSize(1000, 1000), 96);
    draw(w);
    RenderMetaFile(*doc.Canvas(), EmfReader(w.finish()), {});
    return Saved(doc);
}

// Little-endian encoding, as metafile records use.
QByteArray U32(std::uint32_t v)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

// EMR_TRANSPARENTBLT operands of a 24-bit image stretched over `dest`.
QByteArray TransparentBlit(const QRect& dest, const QImage& source, QRgb key)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    const int w = image.width(), h = image.height();
    // Each bitmap row is padded to a multiple of 4 bytes. A 4 px row takes 12 bytes; a 5 px row
    // takes 15, rounded up to 16.
    const std::uint32_t stride = std::uint32_t((w * 3 + 3) / 4 * 4);
    QByteArray b;
    for (int v : {dest.left(), dest.top(), dest.right(), dest.bottom()}) // bounds
        b += U32(std::uint32_t(v));
    for (int v : {dest.left(), dest.top(), dest.width(), dest.height()})
        b += U32(std::uint32_t(v));
    // The key is packed red, green, blue from the low byte up, the same order as the brush
    // colours.
    b += U32(std::uint32_t(qRed(key) | qGreen(key) << 8 | qBlue(key) << 16));
    b += U32(0) + U32(0);                                          // source origin
    b += U32(0x3F800000) + U32(0) + U32(0) + U32(0x3F800000) + U32(0) + U32(0); // identity
    b += U32(0) + U32(0);                                          // background, usage
    // The operands before the bitmap header are 100 bytes, and the record's 8-byte type and size
    // come first, so the header starts at 108. It is 40 bytes long, so the pixels start at 148.
    b += U32(108) + U32(40) + U32(148) + U32(stride * std::uint32_t(h)); // offsets from the record start
    b += U32(std::uint32_t(w)) + U32(std::uint32_t(h));
    b += U32(40) + U32(std::uint32_t(w)) + U32(std::uint32_t(h)) + QByteArray("\x01\x00\x18\x00", 4) + U32(0) +
         U32(stride * std::uint32_t(h)) + U32(3780) + U32(3780) + U32(0) + U32(0);
    // Rows are written bottom row first, with each pixel's bytes as blue, green, red, matching the
    // positive height in the header.
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row;
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            row.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        }
        row.resize(stride, '\0');
        b += row;
    }
    return b;
}

// Colours are in GDI's 0x00BBGGRR order, so 0x0000FF is red and 0xFF0000 is blue. Each call
// creates and selects a new brush and pen handle.
void SolidBrushAndPen(EmfWriter& w, std::uint32_t brush, std::uint32_t pen, int penWidth)
{
    const std::uint32_t b = w.newHandle();
    w.createBrush(b, BS_SOLID, brush);
    w.selectObject(b);
    const std::uint32_t p = w.newHandle();
    w.createPen(p, PS_SOLID, penWidth, pen);
    w.selectObject(p);
}

} // namespace

TEST(PdfPictures, TransparentBlitShowsWhatLiesBelow)
{
    REQUIRE_POPPLER();
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The key colour fills columns 0 and 1, so on the page the left half of the 200-unit blit (x
    // 100..200) should show the red rectangle below it.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
            image.setPixel(x, y, qRgb(0, 255, 0)); // the key colour: the left half
    const std::string pdf = RenderedPage([&](EmfWriter& w) {
        SolidBrushAndPen(w, 0x0000FF, 0x0000FF, 1); // red
        w.box(EMR_RECTANGLE, QRect(QPoint(0, 0), QPoint(400, 400)));
        w.record(EMR_TRANSPARENTBLT, TransparentBlit(QRect(100, 100, 200, 200), image, qRgb(0, 255, 0)));
    });
    EXPECT_NE(pdf.find("/Mask[0 0 255 255 0 0]"), std::string::npos); // the key colour, green
    const Checked c = Check(pdf);
    EXPECT_EQ(c.qpdfExit, 0);
    ASSERT_FALSE(c.picture.isNull());
    // Metafile points (150, 200) and (250, 200) fall in the keyed and kept halves; scaled by 3/4
    // they become pixels (112, 150) and (187, 150).
    const QRgb keyed = c.picture.pixel(150 * 3 / 4, 200 * 3 / 4), kept = c.picture.pixel(250 * 3 / 4, 200 * 3 / 4);
    EXPECT_TRUE(Near(keyed, Qt::red)) << "the key colour shows the red below: " << Colour(keyed);
    EXPECT_TRUE(Near(kept, Qt::blue)) << Colour(kept);
}

TEST(PdfPictures, SeeThroughPixelsShowWhatLiesBelow)
{
    REQUIRE_POPPLER();
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 255, 255));
    for (int y = 0; y < 2; ++y) {
        image.setPixel(0, y, qRgba(0, 0, 0, 0));
        image.setPixel(1, y, qRgba(0, 0, 0, 0));
    }
    for (const bool pdfa : {false, true}) {
        SCOPED_TRACE(pdfa ? "PDF/A-1: a stencil mask" : "a soft mask");
        TPdfDocument doc(false, 0, pdfa, nullptr, FixedServices());
        doc.AddPage();
        TPdfCanvas& canvas = *doc.Canvas();
        canvas.SetRGBFillColor(0x0000FF); // red
        // In PDF coordinates the rectangle spans y 442..842, the top 400 points of the 842-point
        // page, so it lies under the image.
        canvas.Rectangle(0, 442, 400, 400);
        canvas.Fill();
        const TPdfBox box{100, 100, 200, 100}; // from the page top
        doc.CreateOrGetImage(image, &box);
        const std::string pdf = Saved(doc);
        // Without PDF/A the transparency is a soft mask; with PDF/A-1 it must be a stencil image
        // mask instead, and the other kind must be absent.
        EXPECT_EQ(pdf.find("/SMask") != std::string::npos, !pdfa);
        EXPECT_EQ(pdf.find("/ImageMask true") != std::string::npos, pdfa);
        const Checked c = Check(pdf);
        EXPECT_EQ(c.qpdfExit, 0);
        ASSERT_FALSE(c.picture.isNull());
        // The box covers x 100..300 and y 100..200 from the top. Its left half (columns 0 and 1 of
        // 4) is clear, so x 120 must show red and x 250 blue.
        const QRgb clear = c.picture.pixel(120, 150), opaque = c.picture.pixel(250, 150);
        EXPECT_TRUE(Near(clear, Qt::red)) << Colour(clear);
        EXPECT_TRUE(Near(opaque, Qt::blue)) << Colour(opaque);
    }
}

TEST(PdfPictures, FormObjectFromAMetafileDrawnTwice)
{
    REQUIRE_POPPLER();
    TPdfDocument doc(false, 0, false, nullptr, FixedServices());
    doc.AddPage();
    EmfWriter w(QSize(200, 100), 96);
    SolidBrushAndPen(w, 0xFF0000, 0xFF0000, 1); // blue
    w.box(EMR_RECTANGLE, QRect(QPoint(0, 0), QPoint(99, 99)));
    const std::uint32_t font = w.newHandle();
    LogFont lf;
    lf.height = -20;
    lf.weight = 400;
    lf.faceName = QStringLiteral("Liberation Sans");
    w.createFont(font, lf);
    w.selectObject(font);
    w.setValue(EMR_SETBKMODE, TRANSPARENT);
    // The text starts at x 110, to the right of the square, so it does not cover the pixels
    // sampled below.
    w.text({110, 40}, QStringLiteral("Form text"), {}, QRect(), GM_COMPATIBLE);
    auto* form = new TPdfForm(&doc, EmfReader(w.finish()));
    doc.AddXObject("Form1", form);
    // The form collects its own font list, holding the one font used by the metafile text.
    EXPECT_EQ(form->FontList()->ItemCount(), 1);
    // one metafile pixel is 0.75 point; the form's box is 200 x 100 units
    doc.Canvas()->DrawXObject(50, 700, 0.75, 0.75, "Form1");
    doc.Canvas()->DrawXObject(50, 500, 0.75, 0.75, "Form1");
    const std::string pdf = Saved(doc);
    EXPECT_NE(pdf.find("/Subtype/Form"), std::string::npos);
    EXPECT_NE(pdf.find("/BBox[0 0 200 100]"), std::string::npos);
    const Checked c = Check(pdf);
    EXPECT_EQ(c.qpdfExit, 0);
    // Drawing the form twice must give its text twice in the extracted text.
    EXPECT_EQ(QString::fromStdString(c.text).count(QStringLiteral("Form text")), 2) << c.text;
    ASSERT_FALSE(c.picture.isNull());
    // the squares: x 50..125, PDF y 700..775 and 500..575 (page top at 842)
    for (const int top : {842 - 775, 842 - 575}) {
        // With top at 67 and 267, the sample at top + 35 lies inside the square (67..142), and the
        // sample at top + 90 lies below it, where the page is still white.
        const QRgb inside = c.picture.pixel(85, top + 35), beside = c.picture.pixel(85, top + 90);
        EXPECT_TRUE(Near(inside, Qt::blue)) << top << " " << Colour(inside);
        EXPECT_TRUE(Near(beside, Qt::white)) << top << " " << Colour(beside);
    }
}

TEST(PdfPictures, PieOneUnitWideIsDrawn)
{
    REQUIRE_POPPLER();
    const std::string pdf = RenderedPage([](EmfWriter& w) {
        SolidBrushAndPen(w, 0xFFFFFF, 0x0000FF, 8); // red pen, 8 px
        QByteArray ops;
        // The box is 1 unit wide, from x 100 to 101. The start and end points lie on its right
        // edge, so the pie collapses to a vertical line.
        for (int v : {100, 100, 101, 300, 101, 100, 101, 300}) // box, start and end points
            ops += U32(std::uint32_t(v));
        w.record(EMR_PIE, ops);
    });
    const Checked c = Check(pdf);
    EXPECT_EQ(c.qpdfExit, 0);
    ASSERT_FALSE(c.picture.isNull());
    // x 75 is the line's position (100 * 3/4), with the 8 px pen about 6 points wide. x 95 is 20
    // points away, so it should be white.
    const QRgb line = c.picture.pixel(75, 150 * 3 / 4), beside = c.picture.pixel(95, 150 * 3 / 4);
    EXPECT_TRUE(Near(line, Qt::red)) << "a flat pie is a line: " << Colour(line);
    EXPECT_TRUE(Near(beside, Qt::white)) << Colour(beside);
}

TEST(PdfPictures, MetricMapModeAtThePagesResolution)
{
    REQUIRE_POPPLER();
    // A square in tenths of millimetres, drawn into pages composed at two resolutions:
    // the renderer maps the metric units with the pages' own resolution, so it
    // comes out the same size on both.
    EmfWriter w(QSize(200, 200), 96);
    // The square is filled with a red brush.
    SolidBrushAndPen(w, 0x0000FF, 0x0000FF, 0);
    w.setValue(EMR_SETMAPMODE, MM_LOMETRIC);
    // In MM_LOMETRIC the y axis points up, so the square runs to negative y; 2540 tenths of
    // millimetres is 10 inches.
    w.box(EMR_RECTANGLE, QRect(QPoint(0, 0), QPoint(2540, -2540)));
    const QByteArray meta = w.finish();
    std::vector<int> widths;
    for (const int ppi : {96, 600}) {
        TGDIPages pages;
        pages.ExportServices = FixedServices();
        // The page size is 8.27 x 11.69 inches in printer pixels, for example 793 x 1122 at 96 ppi
        // and 4962 x 7014 at 600 ppi.
        pages.SetPrinterMetricsSource([ppi](TPrinterOrientation) {
            return std::optional<TPrinterMetrics>(
                TPrinterMetrics{QStringLiteral("test"), QPoint(ppi, ppi), QPoint(ppi * 827 / 100, ppi * 1169 / 100), {}});
        });
        pages.BeginDoc();
        pages.DrawMeta(TPxRect{20, 20, 70, 70}, meta);
        pages.EndDoc();
        ASSERT_EQ(pages.PrinterPxPerInch(), QPoint(ppi, ppi));
        TPdfMemoryStream out;
        ASSERT_TRUE(pages.ExportPDFStream(out)) << pages.ExportError().toStdString();
        const Checked c = Check(out.Data());
        EXPECT_EQ(c.qpdfExit, 0);
        ASSERT_FALSE(c.picture.isNull());
        // the longest red run of a row
        int bestRun = 0;
        for (int y = 0; y < c.picture.height(); ++y) {
            int run = 0;
            for (int x = 0; x < c.picture.width(); ++x) {
                run = Near(c.picture.pixel(x, y), Qt::red) ? run + 1 : 0;
                bestRun = std::max(bestRun, run);
            }
        }
        widths.push_back(bestRun);
    }
    // The square must be visible at all, and the two resolutions may differ by at most 2 pixels.
    EXPECT_GT(widths[0], 10);
    EXPECT_NEAR(widths[0], widths[1], 2);
}
