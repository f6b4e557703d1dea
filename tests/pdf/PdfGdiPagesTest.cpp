// Pages drawn with QPainter onto page recordings and saved as PDF: the file
// passes qpdf's check, its text is the drawn text, and poppler's picture of a
// page matches the recording's own player.
#include "pdf/PdfDocumentGDI.h"
#include "platform/emf/EmfPaintDevice.h"
#include "platform/emf/EmfPlayer.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

using namespace qpdf;

namespace {

// Skips the calling test when the tool is not found on the search path; it expands to a bare if
// statement, so it must stand as its own statement before the test does any work.
#define REQUIRE_TOOL(name)                                                                                   \
    if (QStandardPaths::findExecutable(name).isEmpty())                                                     \
    GTEST_SKIP() << name << " is not installed (Debian package in scripts/setup)"

// Each page draws these lines in order, and the first one gets a " (page N)" suffix, so the text
// tests can tell which page a line came from.
const QStringList kLines = {QStringLiteral("Temperature after 90 minutes"),
                            QStringLiteral("Layer 3: concrete C30/37, 120 mm"),
                            QStringLiteral("Heat flux 12.5 kW/m2 at the exposed side")};

// Draws one page in canvas pixels: a tinted header box, a frame with a rule under the header, a
// red ellipse, and the kLines text. The text baselines sit at x 80 and y 180, 220 and 260, 40 px
// apart, so pdftotext returns them as separate lines.
void DrawPage(QPainter& p, int page)
{
    p.fillRect(QRect(60, 60, 300, 40), QColor(200, 220, 255));
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(QRect(60, 60, 674, 1000));
    p.drawLine(60, 130, 734, 130);
    p.setPen(QPen(QColor(200, 0, 0), 3));
    p.drawEllipse(QRect(500, 300, 150, 100));
    p.setPen(Qt::black);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(18);
    p.setFont(font);
    for (int i = 0; i < kLines.size(); ++i)
        p.drawText(80, 180 + 40 * i, kLines[i] + (i == 0 ? QStringLiteral(" (page %1)").arg(page) : QString()));
}

// Waits up to 60 seconds for the tool to finish. Standard output and standard error are returned
// together, so a failure message shows whatever the tool printed on either stream. The exit code
// is stored only when a pointer is passed.
QString RunToolText(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput()) + QString::fromUtf8(process.readAllStandardError());
}

// Builds a PDF with the given number of DrawPage pages and saves it into its own temporary
// directory. The directory is removed when the object is destroyed, so the path is valid only for
// the object's lifetime.
struct SavedPdf {
    QTemporaryDir dir;
    QString path;
    // A fixed creation date and a seeded random source make two saves of the same pages
    // byte-identical, which CheckedTextAndReproducible relies on.
    SavedPdf(int pages)
    {
        TPdfDocumentGDI doc(false, 0, false, nullptr,
                            TPdfDocumentServices{[] { return PdfEncodeDateTime(2024, 1, 2, 3, 4, 5); },
                                                 PdfSeededRandom(7), nullptr});
        for (int i = 1; i <= pages; ++i) {
            doc.AddPage();
            // The painter is destroyed at the end of each iteration, so each page is ended before
            // the next AddPage.
            QPainter p(doc.OvelCanvas());
            DrawPage(p, i);
        }
        path = dir.filePath(QStringLiteral("pages.pdf"));
        std::ofstream file(path.toStdString(), std::ios::binary);
        // The stream wrapper is declared after the file, so it is destroyed first. Both are gone,
        // and the file is flushed and closed, by the time the constructor returns and the tests
        // read it.
        TPdfStdOutStream out(file);
        doc.SaveToStream(out);
    }
};

} // namespace

TEST(PdfGdiPages, CheckedTextAndReproducible)
{
    REQUIRE_TOOL("qpdf");
    REQUIRE_TOOL("pdftotext");
    SavedPdf saved(2);
    int code = -1;
    // qpdf --check exits with 0 only when it finds no structural problems; its report becomes the
    // failure message.
    const QString check = RunToolText(QStringLiteral("qpdf"), {QStringLiteral("--check"), saved.path}, &code);
    EXPECT_EQ(code, 0) << check.toStdString();
    const QString text = RunToolText(QStringLiteral("pdftotext"), {saved.path, QStringLiteral("-")});
    const QStringList got = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList expected;
    for (int page = 1; page <= 2; ++page)
        for (int i = 0; i < kLines.size(); ++i)
            expected << kLines[i] + (i == 0 ? QStringLiteral(" (page %1)").arg(page) : QString());
    // pdftotext separates pages with form feeds and may pad lines. Lines are trimmed, lines
    // holding only a form feed are dropped, and the remaining form feeds are removed. The result
    // must equal kLines for page 1 followed by kLines for page 2.
    QStringList trimmed;
    for (const QString& line : got)
        if (!line.trimmed().isEmpty() && line.trimmed() != QStringLiteral("\f"))
            trimmed << line.trimmed().remove(QLatin1Char('\f'));
    trimmed.removeAll(QString());
    EXPECT_EQ(trimmed, expected) << text.toStdString();

    // A second, independent save with the same services must produce exactly the same bytes.
    SavedPdf again(2);
    QFile a(saved.path), b(again.path);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_TRUE(a.readAll() == b.readAll()) << "two saves of the same pages differ";
}

TEST(PdfGdiPages, PixelsMatchThePlayer)
{
    REQUIRE_TOOL("pdftoppm");
    SavedPdf saved(1);
    const QString base = saved.dir.filePath(QStringLiteral("page"));
    // At 96 dpi one rendered pixel matches one canvas pixel. -singlefile writes base + ".png" with
    // no page-number suffix.
    RunToolText(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), saved.path, base});
    const QImage pdf = QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(pdf.isNull());

    // The same drawing is recorded as a metafile page and played back by the project's own player
    // onto a white image of the PDF picture's size. That gives a reference rendering independent
    // of the PDF writer.
    const QByteArray page = emf::RecordEmfPage(QSize(794, 1123), 96, [](QPainter& p) { DrawPage(p, 1); });
    QImage played(pdf.size(), QImage::Format_RGB32);
    played.fill(Qt::white);
    {
        QPainter p(&played);
        ASSERT_TRUE(emf::PlayEmf(page, p, QRectF(0, 0, 794, 1123)));
    }
    // A pixel counts as different when any channel differs by more than 32, which allows for
    // antialiasing. For a 794 x 1123 image, fewer than 8,917 pixels (1%) may differ.
    int differing = 0;
    for (int y = 0; y < pdf.height(); ++y)
        for (int x = 0; x < pdf.width(); ++x) {
            const QRgb u = pdf.pixel(x, y), v = played.pixel(x, y);
            if (std::abs(qRed(u) - qRed(v)) > 32 || std::abs(qGreen(u) - qGreen(v)) > 32 ||
                std::abs(qBlue(u) - qBlue(v)) > 32)
                ++differing;
        }
    const double share = double(differing) / (pdf.width() * pdf.height());
    EXPECT_LT(share, 0.01) << differing << " pixels differ";
#ifdef CALIDREX_GALLERY_DIR
    // Only when the build defines the gallery directory, both renderings are kept there for
    // viewing.
    QDir().mkpath(QStringLiteral(CALIDREX_GALLERY_DIR));
    pdf.save(QStringLiteral(CALIDREX_GALLERY_DIR "/pdf-page.png"));
    played.save(QStringLiteral(CALIDREX_GALLERY_DIR "/played-page.png"));
#endif
}

namespace {

// Returns pdftotext's lines of the file with form feeds removed, each line trimmed, and empty
// lines dropped.
QStringList PdfTextLines(const QString& path)
{
    QStringList lines;
    for (const QString& line : RunToolText(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).split(QLatin1Char('\n')))
        if (const QString t = QString(line).remove(QLatin1Char('\f')).trimmed(); !t.isEmpty())
            lines << t;
    return lines;
}

} // namespace

TEST(PdfGdiPages, CharactersOutsideAsciiAreExtracted)
{
    REQUIRE_TOOL("pdftotext");
    REQUIRE_TOOL("pdffonts");
    const QStringList lines = {QStringLiteral("Temperatuur na 60 min: 945 °C"), QStringLiteral("Oppervlak 2,5 m² — café"),
                               QStringLiteral("Warmtestroom Δq ≈ 12 kW/m²")};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("text.pdf"));
    {
        TPdfDocumentGDI doc;
        doc.AddPage();
        QPainter p(doc.OvelCanvas());
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(16);
        p.setFont(font);
        for (int i = 0; i < lines.size(); ++i)
            p.drawText(80, 120 + 30 * i, lines[i]);
        // The painter is ended explicitly before the save, inside the same scope as the document.
        p.end();
        ASSERT_TRUE(doc.SaveToFile(path.toStdString()));
    }
    EXPECT_EQ(PdfTextLines(path), lines);
    // every font, the 8-bit one included, maps its codes to Unicode
    const QStringList fonts = RunToolText(QStringLiteral("pdffonts"), {path}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(fonts.size(), 2);
    for (int i = 2; i < fonts.size(); ++i)
        EXPECT_TRUE(fonts[i].contains(QRegularExpression(QStringLiteral(" yes +yes +yes +\\d+ +\\d+$"))))
            << fonts[i].toStdString();
}

TEST(PdfGdiPages, DirectSaveWritesEachPageWhenFlushed)
{
    REQUIRE_TOOL("qpdf");
    REQUIRE_TOOL("pdftotext");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("direct.pdf"));
    {
        TPdfDocumentGDI doc(false, 0, false, nullptr,
                            TPdfDocumentServices{[] { return PdfEncodeDateTime(2024, 1, 2, 3, 4, 5); },
                                                 PdfSeededRandom(7), nullptr});
        TPdfMemoryStream out;
        doc.SaveToStreamDirectBegin(out);
        for (int page = 1; page <= 3; ++page) {
            // Page 2 is never flushed (see the continue below), so adding page 3 must write it.
            doc.AddPage(); // the page before, when not flushed, is written here
            {
                QPainter p(doc.OvelCanvas());
                DrawPage(p, page);
                // The 300 lines keep x within 60..729 and y within 500..999. For example, i = 20
                // gives 60 + 740 % 670 = 130. They add enough content that a flushed page cannot
                // hide inside the writer's buffer.
                for (int i = 0; i < 300; ++i) // content well beyond the writer's buffer
                    p.drawLine(60 + i * 37 % 670, 500 + i * 53 % 500, 60 + i * 71 % 670, 500 + i * 29 % 500);
            }
            if (page == 2)
                continue;
            // The painter's scope has closed before this point. Pages 1 and 3 must grow the stream
            // by more than 2000 bytes at their own flush.
            const std::int64_t before = out.Position();
            doc.SaveToStreamDirectPageFlush(false);
            EXPECT_GT(out.Position(), before + 2000) << "page " << page << " was not written at its flush";
        }
        // Completes the file after the last page; only then is the whole memory stream written to
        // disk.
        doc.SaveToStreamDirectEnd();
        std::ofstream(path.toStdString(), std::ios::binary) << out.Data();
    }
    int code = -1;
    const QString check = RunToolText(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &code);
    EXPECT_EQ(code, 0) << check.toStdString();
    QStringList expected;
    for (int page = 1; page <= 3; ++page)
        for (int i = 0; i < kLines.size(); ++i)
            expected << kLines[i] + (i == 0 ? QStringLiteral(" (page %1)").arg(page) : QString());
    EXPECT_EQ(PdfTextLines(path), expected);
}

// Without a page there is nothing to record on: no canvas, and a size of
// (0, 0); the first page is A4 at screen resolution.
TEST(PdfGdiPages, CanvasSizeWithoutAPage)
{
    TPdfDocumentGDI doc;
    EXPECT_EQ(doc.OvelCanvasSize(), QSize(0, 0));
    EXPECT_EQ(doc.OvelCanvas(), nullptr);
    doc.AddPage();
    EXPECT_EQ(doc.OvelCanvasSize(), QSize(793, 1123));
}

// A painter still open on a page when the page is closed (a new page, a save, the
// document going) is ended with the page; it then goes out of scope harmlessly.
TEST(PdfGdiPages, PainterLeftOpenEndsWithItsPage)
{
    // Each case takes the unique_ptr by reference, so the last case can destroy the document while
    // the painter p is still in scope.
    const std::function<void(std::unique_ptr<TPdfDocumentGDI>&)> closings[] = {
        [](std::unique_ptr<TPdfDocumentGDI>& doc) { doc->AddPage(); },
        [](std::unique_ptr<TPdfDocumentGDI>& doc) {
            TPdfMemoryStream out;
            doc->SaveToStream(out);
            EXPECT_NE(out.Data().find("%%EOF"), std::string::npos);
        },
        [](std::unique_ptr<TPdfDocumentGDI>& doc) {
            TPdfMemoryStream out;
            doc->SaveToStreamDirectBegin(out);
            doc->SaveToStreamDirectPageFlush(false);
            doc->SaveToStreamDirectEnd();
        },
        [](std::unique_ptr<TPdfDocumentGDI>& doc) { doc.reset(); },
    };
    // Each case gets a fresh document with one page and a painter left active on it; after the
    // closing, the painter must report itself inactive.
    for (std::size_t i = 0; i < std::size(closings); ++i) {
        auto doc = std::make_unique<TPdfDocumentGDI>();
        doc->AddPage();
        QPainter p(doc->OvelCanvas());
        p.drawLine(10, 10, 100, 100);
        closings[i](doc);
        EXPECT_FALSE(p.isActive()) << "case " << i;
    }
}
