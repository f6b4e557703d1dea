// The player: recorded pages look like the same pages drawn directly, text
// keeps its size on a PDF printer, and hand-made files with odd or bad records
// play safely.

#include "EmfTestSupport.h"

#include "platform/emf/EmfPaintDevice.h"
#include "platform/emf/EmfPlayer.h"
#include "platform/emf/EmfReader.h"

#include <QDir>
#include <QFontDatabase>
#include <QRawFont>
#include <QPainterPath>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace emftest;

namespace {

// The factor is 6.25. An 800 x 1120 page becomes 5000 x 7000 when recorded, and each recorded
// drawing is scaled by it so its 96-dpi coordinates fill that larger page.
constexpr double Scale = 600.0 / 96.0;  // recording at 600 dpi of pages laid out at 96 dpi

// A report-like page: heading, paragraphs in several styles, justified text.
void FillDocument(QTextDocument& doc)
{
    // The direct drawing and the recorded drawing lay out this one document, so the font chosen
    // here only has to match itself in both.
    doc.setDefaultFont(QFont(QStringLiteral("Liberation Sans"), 10));
    // The page width sets where lines wrap: 800 matches the width of the test page, so the text
    // fills the image across.
    doc.setPageSize(QSizeF(800, 1120));
    QString html = QStringLiteral("<h2>Temperature distribution</h2>");
    // Twelve numbered paragraphs, each with bold, italic, underlined and justified runs, put many
    // differently styled text runs into one recording.
    for (int i = 0; i < 12; ++i)
        html += QStringLiteral(
                    "<p align=justify>Layer %1: concrete of <b>200 mm</b>, conductivity <i>1.33 W/mK</i>, "
                    "density 2300 kg/m3 and <u>specific heat</u> 900 J/kgK; at 90 minutes of fire the "
                    "surface reaches 1006 \u00b0C and the far side stays at 20 \u00b0C.</p>")
                    .arg(i + 1);
    doc.setHtml(html);
}

// Shapes, lines, a picture and a clipped curve, in 96-dpi page units.
void DrawShapes(QPainter& p)
{
    // This pen of width 2 outlines every later shape, including the rectangle, polygon, ellipse
    // and path.
    p.setPen(QPen(Qt::darkBlue, 2));
    p.drawLine(QPointF(40, 40), QPointF(700, 60));
    // The brush fills the rectangle, polygon and ellipse, until the path below takes dark green.
    p.setBrush(QColor(250, 200, 40));
    p.drawRect(QRectF(60, 100, 200, 120));
    p.drawPolygon(QPolygonF({QPointF(320, 100), QPointF(480, 110), QPointF(400, 240)}));
    p.drawEllipse(QRectF(520, 100, 200, 140));
    // The channels stay in range: x * 4 reaches 252 at x = 63, and y * 5 reaches 235 at y = 47.
    QImage picture(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 4, y * 5, 128));
    // The 64 x 48 picture is drawn four times larger, so the recorded bitmap has to be stretched
    // when played.
    p.drawImage(QRectF(60, 300, 256, 192), picture);
    // The clip stays set until the function ends, so it cuts the curve, whose control points reach
    // from y = 200 to y = 560, down to 350..650 by 300..450.
    p.setClipRect(QRectF(350, 300, 300, 150));
    QPainterPath curve(QPointF(340, 440));
    curve.cubicTo(QPointF(420, 200), QPointF(560, 560), QPointF(680, 320));
    // The straight edge and the closing edge turn the curve into a filled region that reaches past
    // the clip on the left and at the bottom.
    curve.lineTo(QPointF(680, 440));
    curve.closeSubpath();
    p.setBrush(Qt::darkGreen);
    p.drawPath(curve);
}

// Plays the bytes onto a white image of the given size, with the target covering the whole image.
// A failure is recorded as a test failure but does not stop the test, and the image is returned
// either way.
QImage PlayOnto(const QByteArray& emfBytes, QSize size, QString* error = nullptr)
{
    QImage image = WhiteImage(size.width(), size.height());
    QPainter p(&image);
    const bool ok = emf::PlayEmf(emfBytes, p, QRectF(QPointF(0, 0), QSizeF(size)), error);
    // The failure message is empty when the caller passed no error string.
    EXPECT_TRUE(ok) << (error ? error->toStdString() : std::string());
    return image;
}

}  // namespace

// The same page drawn directly onto a 96-dpi image, and recorded at 600 dpi then
// played onto a 96-dpi image.
TEST(EmfPlay, RecordedPagesLookLikeDirectDrawing)
{
    // The document is laid out once and shared by reference by the cases that use it, so it has to
    // outlive the loop.
    QTextDocument doc;
    FillDocument(doc);
    struct Case {
        const char* name;
        std::function<void(QPainter&)> draw;
    };
    // Each case draws twice: directly at 96 dpi, and recorded at 600 dpi under the scale.
    const Case cases[] = {
        {"text document", [&](QPainter& p) { doc.drawContents(&p); }},
        {"shapes", [](QPainter& p) { DrawShapes(p); }},
        {"clipped text after text", [&](QPainter& p) {
             // Text is drawn before any clip or translation, then the document is drawn under
             // both, so the earlier text must keep the state it was drawn with.
             QFont mono(QStringLiteral("Liberation Mono"));
             mono.setPixelSize(13);
             p.setFont(mono);
             p.drawText(QPointF(40, 30), QStringLiteral("Header line"));
             // The clip is set in untranslated coordinates. The translation that follows moves the
             // document down 50, onto the clip's top edge.
             p.setClipRect(QRectF(0, 50, 800, 1000));
             p.translate(0, 50);
             doc.drawContents(&p);
         }},
    };
    // 800 x 1120 matches the document's page size, so the page fills both images.
    const QSize page(800, 1120);
    for (const Case& c : cases) {
        QImage direct = WhiteImage(page.width(), page.height());
        {
            // The painter lives in its own block so it has finished before the image is compared
            // and saved.
            QPainter p(&direct);
            c.draw(p);
        }
        // The page recorded at 5000 x 7000 is played back into 800 x 1120, so playing shrinks it
        // again by 1 / Scale.
        const QByteArray recorded = emf::RecordEmfPage(page * Scale, 600, [&](QPainter& p) {
            p.scale(Scale, Scale);
            c.draw(p);
        });
        const QImage played = PlayOnto(recorded, page);
        // Each case writes its direct, played and difference images here so a failure can be
        // inspected.
        const QString gallery = QStringLiteral(CALIDREX_GALLERY_DIR);
        QDir().mkpath(gallery);
        // Spaces become hyphens in the file names, for example "clipped-text-after-text".
        const QString name = QString::fromLatin1(c.name).replace(u' ', u'-');
        direct.save(gallery + QStringLiteral("/%1-direct.png").arg(name));
        played.save(gallery + QStringLiteral("/%1-played.png").arg(name));
        // The tolerance of 32 given here is the one the check below uses.
        DifferenceImage(direct, played, 32).save(gallery + QStringLiteral("/%1-difference.png").arg(name));
        // On 896000 pixels, a share of 0.005 allows at most 4480 pixels to differ.
        EXPECT_LT(DifferingShare(direct, played, 32), 0.005) << c.name;
        // This guards the check above: two blank pages would also match each other.
        EXPECT_GT(DifferingShare(direct, WhiteImage(page.width(), page.height()), 32), 0.01)
            << c.name << ": the page is not blank";
    }
}

// Text that the recorded font lacks (Chinese, Arabic in Liberation Sans) plays as
// QPainter draws it directly, the characters taken from another font and shaped,
// not as the selected font's empty boxes; the selected font alone gives those.
TEST(EmfPlay, TextTheFontLacksComesFromAnotherFont)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(28);
    // The raw font shows which installed font the request actually resolved to. A different family
    // name means Qt substituted another font, and the test cannot show fallback.
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid() || raw.familyName() != font.family())
        GTEST_SKIP() << "needs Liberation Sans";
    const struct {
        const char* name;
        QString text;
        QFontDatabase::WritingSystem system;
    } cases[] = {
        {"Chinese", QStringLiteral("\u4E2D\u6587 A"), QFontDatabase::SimplifiedChinese},
        {"Arabic", QString::fromUtf8("\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85"), QFontDatabase::Arabic},
    };
    const QSize size(300, 80);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the first character is checked. If Liberation Sans has it, no fallback is needed
        // and the case proves nothing.
        if (QFontDatabase::families(c.system).isEmpty() || raw.supportsCharacter(c.text[0])) {
            std::printf("skipped %s: no installed font has it, or Liberation Sans does\n", c.name);
            continue;
        }
        // One drawing serves both the direct image and the recording, so the two differ only by
        // recording and playing.
        const auto draw = [&](QPainter& p) {
            p.setFont(font);
            p.drawText(QPointF(10, 50), c.text);
        };
        QImage direct = WhiteImage(size.width(), size.height());
        {
            QPainter p(&direct);
            draw(p);
        }
        const QByteArray recorded = emf::RecordEmfPage(size * Scale, 600, [&](QPainter& p) {
            p.scale(Scale, Scale);
            draw(p);
        });
        const QImage played = PlayOnto(recorded, size);
        QImage alone = WhiteImage(size.width(), size.height());
        {
            QPainter p(&alone);
            // The player is built here, rather than going through PlayEmf, so that its fallback
            // can be switched off.
            emf::EmfPlayer player;
            player.setTextFallback(emf::EmfPlayer::TextFallback::None);
            // With fallback off, only Liberation Sans is used, so the characters come out as that
            // font's boxes.
            EXPECT_TRUE(player.play(emf::EmfReader(recorded), p, QRectF(QPointF(0, 0), QSizeF(size))));
        }
        const QString gallery = QStringLiteral(CALIDREX_GALLERY_DIR);
        QDir().mkpath(gallery);
        played.save(gallery + QStringLiteral("/fallback-%1-played.png").arg(QLatin1String(c.name)));
        alone.save(gallery + QStringLiteral("/fallback-%1-alone.png").arg(QLatin1String(c.name)));
        // The later limits are taken relative to this ink share. With ink = 0.02, the played image
        // may differ from the direct one by under 0.005, and the selected font alone must differ
        // by over 0.01.
        const double ink = DifferingShare(direct, WhiteImage(size.width(), size.height()), 64);
        // An ASSERT returns from the whole test, so a case with no visible text also skips the
        // cases after it.
        ASSERT_GT(ink, 0.005) << "the direct drawing shows the text";
        EXPECT_LT(DifferingShare(direct, played, 64), ink / 4);
        EXPECT_GT(DifferingShare(direct, alone, 64), ink / 2) << "the selected font alone shows boxes";
    }
}

// Text recorded at 600 dpi and played onto a PDF printer has the size and place
// of the same text printed directly (word boxes as pdftotext finds them).
TEST(EmfPlay, TextKeepsItsSizeOnAPdfPrinter)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString words = QStringLiteral("Fire resistance of the wall");
    // Prints one A4 page with no margins, either drawing the words directly or playing a 600-dpi
    // recording of them onto the printer.
    const auto printPdf = [&](const QString& path, bool viaMetafile) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0));
        printer.setFullPage(true);
        QPainter p(&printer);
        const QFont font(QStringLiteral("Liberation Serif"), 14);
        if (!viaMetafile) {
            // The font is resolved for the printer device, so its 14 points are measured at the
            // printer's resolution.
            QFont f(font, p.device());
            p.setFont(f);
            // This gives printer pixels per millimetre, which place the words 30 mm from the left
            // and 50 mm down.
            const double px = printer.resolution() / 25.4;
            p.drawText(QPointF(30 * px, 50 * px), words);
            return;
        }
        // The size comes from 210 * 600 / 25.4 = 4960.6 and 297 * 600 / 25.4 = 7015.7, both
        // rounded up.
        const QSize page(4961, 7016);  // A4 at 600 dpi
        const QByteArray recorded = emf::RecordEmfPage(page, 600, [&](QPainter& r) {
            r.setFont(font);
            // 30 mm and 50 mm at 600 dpi come to about 708.7 and 1181.1 pixels, the same place as
            // in the direct print.
            r.drawText(QPointF(30 * 600 / 25.4, 50 * 600 / 25.4), words);
        });
        // The target is the full page in printer pixels, so with zero margins the 600-dpi page is
        // mapped onto the whole sheet.
        const QRectF target = printer.pageLayout().fullRectPixels(printer.resolution());
        QString error;
        EXPECT_TRUE(emf::PlayEmf(recorded, p, target, &error)) << error.toStdString();
    };
    // Runs pdftotext -bbox, with its output sent to standard output, and collects every word box
    // in the order pdftotext reports them. The pattern expects the four coordinates in the order
    // xMin, yMin, xMax, yMax.
    const auto wordBoxes = [&](const QString& pdf) {
        QProcess run;
        run.start(pdftotext, {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
        // A hung pdftotext fails here after 30 seconds, instead of blocking the test.
        EXPECT_TRUE(run.waitForFinished(30000));
        std::vector<QRectF> boxes;
        const QString out = QString::fromUtf8(run.readAllStandardOutput());
        static const QRegularExpression word(
            QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">"));
        for (auto it = word.globalMatch(out); it.hasNext();) {
            const auto m = it.next();
            boxes.emplace_back(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                               QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
        }
        return boxes;
    };
    const QString direct = dir.filePath(QStringLiteral("direct.pdf"));
    const QString played = dir.filePath(QStringLiteral("played.pdf"));
    printPdf(direct, false);
    printPdf(played, true);
    const std::vector<QRectF> expected = wordBoxes(direct), actual = wordBoxes(played);
    // The five words of the phrase give one box each in the direct print.
    ASSERT_EQ(expected.size(), std::size_t(words.split(' ').size()));
    ASSERT_EQ(actual.size(), expected.size()) << "the played page carries its words as text";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Size may differ by 2%, and the left and bottom edges by half a unit of pdftotext's
        // coordinates.
        EXPECT_NEAR(actual[i].height(), expected[i].height(), 0.02 * expected[i].height()) << "word " << i;
        EXPECT_NEAR(actual[i].width(), expected[i].width(), 0.02 * expected[i].width()) << "word " << i;
        EXPECT_NEAR(actual[i].left(), expected[i].left(), 0.5) << "word " << i;
        EXPECT_NEAR(actual[i].bottom(), expected[i].bottom(), 0.5) << "word " << i;
    }
}

// Window and viewport extents of 0 are refused, as GDI refuses them: the mapping
// set before stays.
TEST(EmfPlay, ZeroExtentsAreIgnored)
{
    // These are the record types used, and the stock null pen, which leaves only the fill visible.
    constexpr std::uint32_t SetMapMode = 17, SetWindowExtEx = 9, SetViewportExtEx = 11, CreateBrush = 39,
                            SelectObject = 37, Rectangle = 43, NullPen = 0x80000008;
    // Builds an anisotropic mapping that doubles sizes, then gives a second window extent for the
    // test. Only a refused extent keeps the doubling.
    const auto file = [&](std::uint32_t windowW, std::uint32_t windowH) {
        RawEmf f(100, 100);
        // The brush colour 0x000000FF carries red in its low byte, the red that the checks expect.
        f.add(SetMapMode, {8})  // anisotropic
            .add(SetWindowExtEx, {50, 50})
            .add(SetViewportExtEx, {100, 100})
            .add(SetWindowExtEx, {windowW, windowH})
            .add(CreateBrush, {1, 0, 0x000000FF, 0})
            .add(SelectObject, {1})
            .add(SelectObject, {NullPen})
            .add(Rectangle, {10, 10, 20, 20});
        return f.bytes();
    };
    // Window 50 x 50 onto viewport 100 x 100: the rectangle lands at 20..40.
    for (const auto& [w, h] : {std::pair{0u, 0u}, std::pair{0u, 50u}, std::pair{50u, 0u}}) {
        // Each pair has a zero in at least one extent, so every one of them must be refused.
        const QImage image = PlayOnto(file(w, h), QSize(100, 100));
        // Under a one-to-one mapping the rectangle would cover 10..20, so (30, 30) would be white
        // and (15, 15) red.
        EXPECT_EQ(image.pixel(30, 30), qRgb(255, 0, 0)) << w << "x" << h;
        EXPECT_EQ(image.pixel(15, 15), qRgb(255, 255, 255)) << w << "x" << h;
    }
}

// Saves nested deeper than the kept states are counted; the restores that
// follow undo them level by level, and the clip set before all of them ends
// with its restore.
TEST(EmfPlay, DeepSaveNestingIsCounted)
{
    constexpr std::uint32_t SaveDC = 33, RestoreDC = 34, IntersectClipRect = 30, CreateBrush = 39,
                            SelectObject = 37, Rectangle = 43, NullPen = 0x80000008;
    // With the outer save there are 41 saves in all. Those beyond MaxSavedStates are only counted,
    // not kept.
    constexpr int Depth = 40;
    RawEmf f(100, 100);
    f.add(CreateBrush, {1, 0, 0x0000FF00, 0}).add(SelectObject, {1}).add(SelectObject, {NullPen});
    // The clip belongs to the state after the outer save. Only the outer level's restore may
    // remove it.
    f.add(SaveDC, {}).add(IntersectClipRect, {0, 0, 50, 50});
    for (int i = 0; i < Depth; ++i)
        f.add(SaveDC, {});
    for (int i = 0; i < Depth; ++i)
        f.add(RestoreDC, {std::uint32_t(-1)});
    f.add(Rectangle, {0, 0, 100, 50});  // clipped to the left half
    f.add(RestoreDC, {std::uint32_t(-1)});
    f.add(Rectangle, {0, 50, 100, 100});  // no clip any more
    const emf::EmfReader reader(f.bytes());
    ASSERT_TRUE(reader.ok()) << reader.error().toStdString();
    QImage image = WhiteImage(100, 100);
    QPainter p(&image);
    emf::EmfPlayer player;
    EXPECT_TRUE(player.play(reader, p, QRectF(0, 0, 100, 100))) << player.error().toStdString();
    // The painter has to finish before the pixels are read.
    p.end();
    // The expected count is 41 minus the number of states that are kept.
    EXPECT_EQ(player.excessSaves(), Depth + 1 - emf::EmfPlayer::MaxSavedStates);
    // Top left is inside the 0..50 clip and the top rectangle, so it is green. (75, 25) is in the
    // rectangle but outside the clip.
    EXPECT_EQ(image.pixel(25, 25), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(75, 25), qRgb(255, 255, 255));
    // After the last restore the lower rectangle, 0..100 by 50..100, is unclipped, so (75, 75) is
    // green.
    EXPECT_EQ(image.pixel(75, 75), qRgb(0, 255, 0));
}

// A rectangle gradient runs from the colour of its first vertex to that of its
// second, across for mode 0 and down for mode 1.
TEST(EmfPlay, GradientRectanglesShadeBetweenTheirVertices)
{
    constexpr std::uint32_t GradientFill = 118;
    for (std::uint32_t mode : {0u, 1u}) {
        // Vertices: (x, y, red | green << 16, blue | alpha << 16), 16-bit channels.
        RawEmf f(100, 100);
        // After the bounds come 2 vertices, 1 rectangle and the mode, then a red vertex at (0, 0),
        // a blue vertex at (100, 100), and the rectangle's vertex indices 0 and 1.
        f.add(GradientFill, {0, 0, 99, 99, 2, 1, mode, 0, 0, 0xFF00, 0, 100, 100, 0, 0xFF00, 0, 1});
        const QImage image = PlayOnto(f.bytes(), QSize(100, 100));
        const QColor start = image.pixelColor(2, 2);
        // The end is sampled along the shading and the across point at right angles to it, each 2
        // pixels in from the edges.
        const QColor end = mode == 0 ? image.pixelColor(97, 2) : image.pixelColor(2, 97);
        const QColor across = mode == 0 ? image.pixelColor(2, 97) : image.pixelColor(97, 2);
        EXPECT_GT(start.red(), 240) << mode;
        EXPECT_LT(start.blue(), 15) << mode;
        EXPECT_GT(end.blue(), 240) << mode;
        EXPECT_LT(end.red(), 15) << mode;
        // The colour changes in one direction only, so the pixel across from the start must equal
        // it exactly.
        EXPECT_EQ(across, start) << mode << ": no change across the shading";
    }
}

// Clip records that follow one another combine with the clip before them: a
// second record never switches clipping off. A green rectangle (180,100)-(280,190)
// is drawn under each sequence, with and without a clip of the caller's.
TEST(EmfPlay, ClipRecordsCombineWithTheClipBefore)
{
    // The ExtSelectClipRgn record in the fourth case carries no region data, only RgnCopy, and so
    // removes the clip.
    constexpr std::uint32_t SaveDC = 33, RestoreDC = 34, ExcludeClipRect = 29, IntersectClipRect = 30,
                            ExtSelectClipRgn = 75, CreateBrush = 39, SelectObject = 37, Rectangle = 43,
                            NullPen = 0x80000008, RgnCopy = 5;
    // The hole, 200..250 by 120..170, lies inside the green rectangle, with rectangle left of it,
    // right of it and below it.
    const std::vector<std::uint32_t> hole = {200, 120, 250, 170};
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> records;
        bool rightCut;  // x >= 230 stays white
    };
    // The right cut appears only when an intersect of 0..230 is still in force when the exclude
    // comes. In the third case the restore undoes the intersect, leaving the exclude alone.
    const Case cases[] = {
        {"intersect then exclude", {{IntersectClipRect, {0, 0, 230, 190}}, {ExcludeClipRect, hole}}, true},
        {"two excludes", {{ExcludeClipRect, {0, 0, 5, 5}}, {ExcludeClipRect, hole}}, false},
        {"intersect, save, restore, exclude",
         {{SaveDC, {}}, {IntersectClipRect, {0, 0, 50, 50}}, {RestoreDC, {std::uint32_t(-1)}}, {ExcludeClipRect, hole}},
         false},
        {"clip removed, then intersect and exclude",
         {{IntersectClipRect, {0, 0, 50, 50}}, {ExtSelectClipRgn, {0, RgnCopy}}, {IntersectClipRect, {0, 0, 230, 190}},
          {ExcludeClipRect, hole}},
         true},
        {"three intersects",
         {{IntersectClipRect, {0, 0, 290, 195}}, {IntersectClipRect, {0, 0, 260, 190}},
          {IntersectClipRect, {0, 0, 230, 190}}, {ExcludeClipRect, hole}},
         true},
    };
    for (const Case& c : cases) {
        RawEmf f(300, 200);
        f.add(CreateBrush, {1, 0, 0x0000FF00, 0}).add(SelectObject, {1}).add(SelectObject, {NullPen});
        for (const auto& [type, operands] : c.records)
            f.add(type, operands);
        // The rectangle, 180..280 by 100..190, holds every sampled point, so a white pixel can
        // only come from clipping.
        f.add(Rectangle, {180, 100, 280, 190});
        // Each sequence also plays under a clip the painter already has, which the player's clip
        // records must combine with and never widen.
        for (bool callerClip : {false, true}) {
            const emf::EmfReader reader(f.bytes());
            ASSERT_TRUE(reader.ok()) << reader.error().toStdString();
            QImage image = WhiteImage(300, 200);
            QPainter p(&image);
            // The clip covers rows 0..179, so row 185 of the rectangle stays white.
            if (callerClip)
                p.setClipRect(QRect(0, 0, 300, 180));  // the bottom rows stay white
            emf::EmfPlayer player;
            EXPECT_TRUE(player.play(reader, p, QRectF(0, 0, 300, 200))) << player.error().toStdString();
            p.end();
            const QString what = QString("%1%2").arg(c.name, callerClip ? " (caller's clip)" : "");
            // (190, 110) lies inside the rectangle, outside the hole and left of 230, so it stays
            // green in every case.
            EXPECT_EQ(image.pixel(190, 110), qRgb(0, 255, 0)) << what.toStdString();
            EXPECT_EQ(image.pixel(225, 145), qRgb(255, 255, 255)) << what.toStdString() << ": the hole";
            // The hole ends at 170, so (210, 175) must still be filled.
            EXPECT_EQ(image.pixel(210, 175), qRgb(0, 255, 0)) << what.toStdString() << ": below the hole";
            // (260, 110) lies past 230 but inside the rectangle, so it shows whether an intersect
            // reached the exclude.
            EXPECT_EQ(image.pixel(260, 110), c.rightCut ? qRgb(255, 255, 255) : qRgb(0, 255, 0))
                << what.toStdString() << ": right of 230";
            EXPECT_EQ(image.pixel(190, 185), callerClip ? qRgb(255, 255, 255) : qRgb(0, 255, 0))
                << what.toStdString() << ": the caller's clip";
        }
    }
}

// The isotropic mode without extents of the recording's own maps as the metric
// one: 254 units are an inch (96 pixels here), y upwards.
TEST(EmfPlay, IsotropicModeStartsMetric)
{
    // These are the record types and the stock null pen, which leaves only the red fill.
    constexpr std::uint32_t SetMapModeRecord = 17, CreateBrushRecord = 39, SelectObjectRecord = 37,
                            RectangleRecord = 43, NullPenObject = 0x80000008;
    RawEmf f(300, 300);
    f.add(SetMapModeRecord, {7}) // isotropic
        .add(CreateBrushRecord, {1, 0, 0x000000FF, 0})
        .add(SelectObjectRecord, {1})
        .add(SelectObjectRecord, {NullPenObject})
        .add(RectangleRecord, {0, 0, 254, std::uint32_t(-254)});
    const QImage image = PlayOnto(f.bytes(), QSize(300, 300));
    EXPECT_EQ(image.pixel(48, 48), qRgb(255, 0, 0));
    // (92, 92) near the edge shows the scale is not smaller, and (100, 100) that it is not larger.
    EXPECT_EQ(image.pixel(92, 92), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(100, 100), qRgb(255, 255, 255));
}
