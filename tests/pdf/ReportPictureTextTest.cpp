// Text in a picture drawn into a report page lands in the PDF where the picture
// drew it: at its place inside the frame (picture as large as the frame,
// stretched evenly, squeezed unevenly), turned by its angle, clipped by the
// picture's own clip; and poppler's picture of the page shows it where the
// page's own player does. Text of a group, which is drawn into the page the
// same way, stays on its line.
#include "OutsideTool.h"
#include "ReportEngineSupport.h"

#include "pdf/PellmarReport.h"
#include "platform/emf/EmfPaintDevice.h"
#include "platform/emf/EmfPlayer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

using namespace qpdf;

namespace {

struct Placement {
    const char* what;
    QSize pictureMm, frameMm;
};

const Placement kPlacements[] = {
    {"as large as its frame", {150, 90}, {150, 90}},
    {"stretched evenly", {100, 60}, {150, 90}},
    {"squeezed unevenly", {150, 90}, {120, 45}},
};

const int kAngles[] = {0, 30, 90, 180, 270};
constexpr int kFrameLeftMm = 20, kFrameTopMm = 30;

// Where the picture anchors its texts, as parts of its width and height.
constexpr double kAnchorX = 0.3, kAnchorY = 0.75;
// The clipped text starts here and runs past the clip's right edge.
const QRectF kClipShare(0.55, 0.15, 0.2, 0.25);
constexpr double kClippedX = 0.6, kClippedY = 0.3;

// The painter works in the device's own pixels, so each anchor is given as a share of the width
// and height and keeps the same share of the frame however the engine scales the picture. The
// painter's inner scope ends before finish(), so painting is over before the recording is closed
// and its bytes are returned for DrawMeta.
QByteArray Picture(TGDIPages& pages, QSize mm)
{
    auto device = pages.CreatePictureMetaFile(mm.width(), mm.height());
    {
        QPainter p(device.get());
        const double w = device->width(), h = device->height();
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(14);
        p.setFont(font);
        p.setPen(Qt::black);
        for (int a : kAngles) {
            p.save();
            p.translate(w * kAnchorX, h * kAnchorY);
            // Qt's rotate turns clockwise on a y-down surface, so rotating by -a turns the text
            // counter-clockwise. In the PDF's y-up space that is a positive angle, which is why
            // the test expects cos(a) and sin(a) in the Tm matrix.
            p.rotate(-a);
            // Translate comes before rotate, so each run turns about the shared anchor.
            // save/restore keeps the turns from adding up across the loop.
            p.drawText(QPointF(0, 0), QStringLiteral("Rot%1 é€").arg(a));
            p.restore();
        }
        // The clip is set only after the loop, so only the last drawText is clipped and none of
        // the angle runs carries a clip.
        p.setClipRect(
            QRectF(w * kClipShare.x(), h * kClipShare.y(), w * kClipShare.width(), h * kClipShare.height()));
        p.drawText(QPointF(w * kClippedX, h * kClippedY),
                   QStringLiteral("Clipped text that runs past the edge"));
    }
    return device->finish();
}

// One page per placement, nothing on it but the picture.
void Compose(TGDIPages& pages)
{
    pages.BeginDoc();
    for (const Placement& c : kPlacements) {
        // This compares against the address of the first element, so a new page comes only before
        // the second and later placements: three placements give three pages.
        if (&c != kPlacements)
            pages.NewPage();
        // The rectangle is left, top, right, bottom in millimetres, with the frame's size added to
        // its top-left corner.
        pages.DrawMeta(TPxRect{kFrameLeftMm, kFrameTopMm, kFrameLeftMm + c.frameMm.width(),
                               kFrameTopMm + c.frameMm.height()},
                       Picture(pages, c.pictureMm));
    }
    pages.EndDoc();
}

// A run's fields come from ContentTextRuns. The defaults 1 and 0 stand for unrotated text placed
// by Td alone; a Tm replaces both the direction and the origin.
struct TextRun {
    double x = 0, y = 0;        // origin, points
    double cos = 1, sin = 0;    // direction
    std::optional<QRectF> clip; // points, y up
};

// The text runs of each page's content, read from qpdf's plain form of the file.
std::vector<std::vector<TextRun>> ContentTextRuns(const QString& qdf, double& pageHeight)
{
    QFile f(qdf);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QString all = QString::fromLatin1(f.readAll());
    const QRegularExpressionMatch box =
        QRegularExpression(QStringLiteral("/MediaBox \\[\\s*0\\s+0\\s+[\\d.]+\\s+([\\d.]+)")).match(all);
    // Group 1 is the fourth MediaBox number, the height of a box starting at 0 0. With no match
    // the height is 0, which the callers' checks reject.
    pageHeight = box.hasMatch() ? box.captured(1).toDouble() : 0;
    std::vector<std::vector<TextRun>> pages;
    // Part 0 is everything before the first page's content, so the loop starts at 1. Each page's
    // operators are taken from between "stream\n" and "endstream".
    const QStringList parts = all.split(QStringLiteral("%% Contents for page "));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString stream =
            parts[i].section(QStringLiteral("stream\n"), 1).section(QStringLiteral("endstream"), 0, 0);
        std::vector<TextRun> runs;
        // The clip is the rectangle of the last re seen before a W line. It is forgotten at the
        // next Q line, whatever the nesting depth.
        std::optional<QRectF> clip, lastRect;
        TextRun run;
        for (const QString& line : stream.split(QLatin1Char('\n'))) {
            const QStringList v = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Operands are x y w h in PDF points with y up, so the QRectF's top() is the
            // rectangle's lower edge on the page.
            if (v.size() == 5 && v[4] == QStringLiteral("re"))
                lastRect = QRectF(v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble());
            else if (line == QStringLiteral("W"))
                clip = lastRect;
            else if (line == QStringLiteral("Q"))
                clip.reset();
            else if (line == QStringLiteral("BT"))
                run = TextRun{0, 0, 1, 0, clip};
            else if (v.size() == 3 && v[2] == QStringLiteral("Td"))
                run.x = v[0].toDouble(), run.y = v[1].toDouble();
            else if (v.size() == 7 && v[6] == QStringLiteral("Tm"))
                run.cos = v[0].toDouble(), run.sin = v[1].toDouble(), run.x = v[4].toDouble(),
                run.y = v[5].toDouble();
            else if (line == QStringLiteral("ET"))
                runs.push_back(run);
        }
        pages.push_back(runs);
    }
    return pages;
}

struct Exported {
    QTemporaryDir dir;
    TGDIPages pages;
    QString pdf;
    Exported()
    {
        // A fixed time stamp and a seeded random source make every export of this composition
        // produce the same file.
        pages.ExportServices = TPdfDocumentServices{[] { return PdfEncodeDateTime(2024, 1, 2, 3, 4, 5); },
                                                    PdfSeededRandom(3), nullptr};
        Compose(pages);
        pdf = dir.filePath(QStringLiteral("pictures.pdf"));
        // EXPECT records a failed export without leaving the constructor, and the tests then fail
        // on the missing or short content.
        EXPECT_TRUE(pages.ExportPDF(pdf, false, false)) << pages.ExportError().toStdString();
    }
};

// Points of a length in millimetres, as the engine places it (whole printer pixels).
double Points(const TGDIPages& pages, int mm, bool vertical)
{
    // The length goes through the engine's whole printer pixels first, then px * 72 / ppi; for
    // example, 300 px at 300 ppi is 72 points.
    const int px = vertical ? pages.MmToPrinterPxY(mm) : pages.MmToPrinterPxX(mm);
    const int ppi = vertical ? pages.PrinterPxPerInch().y() : pages.PrinterPxPerInch().x();
    return px * 72.0 / ppi;
}

} // namespace

TEST(ReportPictureText, TextRunsSitInTheFrameAtTheirAngle)
{
    if (!HasProgram(QStringLiteral("qpdf")))
        GTEST_SKIP() << "qpdf is needed to read the content (Debian package in scripts/setup)";
    Exported e;
    const QString qdf = e.dir.filePath(QStringLiteral("plain.pdf"));
    // qpdf's --qdf form with object streams disabled writes each page's content uncompressed under
    // a "%% Contents for page" marker, which ContentTextRuns splits on.
    RunOutsideTool(QStringLiteral("qpdf"),
                   {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), e.pdf, qdf});
    double pageHeight = 0;
    const auto pages = ContentTextRuns(qdf, pageHeight);
    ASSERT_EQ(pages.size(), std::size(kPlacements));
    // A height of 0 means no MediaBox matched, so nothing below could be placed.
    ASSERT_GT(pageHeight, 800);
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const Placement& c = kPlacements[k];
        SCOPED_TRACE(c.what);
        const double left = Points(e.pages, kFrameLeftMm, false);
        // top is the frame's upper edge measured from the page bottom, since PDF y grows upward.
        const double top = pageHeight - Points(e.pages, kFrameTopMm, true);
        const double width = Points(e.pages, kFrameLeftMm + c.frameMm.width(), false) - left;
        // The height is a difference of two rounded positions, the way the engine places the
        // bottom edge, not the rounded length alone.
        const double height =
            Points(e.pages, kFrameTopMm + c.frameMm.height(), true) - Points(e.pages, kFrameTopMm, true);
        // at() turns shares of the picture into PDF points: x grows rightward from the left edge
        // and y falls from the top. For the first placement the anchor (0.3, 0.75) lands 20 + 45 =
        // 65 mm across and 30 + 67.5 = 97.5 mm down.
        const auto at = [&](double sx, double sy) { return QPointF(left + sx * width, top - sy * height); };
        const std::vector<TextRun>& runs = pages[k];
        // Five angle runs in kAngles order, then the clipped run drawn last.
        ASSERT_EQ(runs.size(), std::size(kAngles) + 1);
        constexpr double slack = 1.5; // points
        // This compares aspect ratios by cross-multiplying: 100 x 60 into 150 x 90 gives 9000 =
        // 9000 (even), while 150 x 90 into 120 x 45 gives 6750 against 10800 (uneven). Under
        // uneven scaling the matrix's first two numbers are no longer the angle's cosine and sine,
        // so the direction is checked only when even.
        const bool even =
            c.pictureMm.width() * c.frameMm.height() == c.pictureMm.height() * c.frameMm.width();
        for (std::size_t i = 0; i < std::size(kAngles); ++i) {
            SCOPED_TRACE(kAngles[i]);
            const QPointF anchor = at(kAnchorX, kAnchorY);
            EXPECT_NEAR(runs[i].x, anchor.x(), slack);
            EXPECT_NEAR(runs[i].y, anchor.y(), slack);
            if (even) {
                const double a = kAngles[i] * std::numbers::pi / 180;
                EXPECT_NEAR(runs[i].cos, std::cos(a), 0.01);
                EXPECT_NEAR(runs[i].sin, std::sin(a), 0.01);
            }
            EXPECT_FALSE(runs[i].clip) << "no clip is selected in the picture";
        }
        const TextRun& clipped = runs.back();
        const QPointF start = at(kClippedX, kClippedY);
        EXPECT_NEAR(clipped.x, start.x(), slack);
        EXPECT_NEAR(clipped.y, start.y(), slack);
        ASSERT_TRUE(clipped.clip);
        // Taking the share's bottom for the first corner and its top for the second gives a
        // rectangle whose top() is the lower PDF edge, matching the y-up rectangle the re operator
        // wrote.
        const QRectF expected(at(kClipShare.left(), kClipShare.bottom()),
                              at(kClipShare.right(), kClipShare.top()));
        EXPECT_NEAR(clipped.clip->left(), expected.left(), slack);
        EXPECT_NEAR(clipped.clip->right(), expected.right(), slack);
        EXPECT_NEAR(clipped.clip->top(), expected.top(), slack);
        EXPECT_NEAR(clipped.clip->bottom(), expected.bottom(), slack);
    }
}

namespace {

// Dark pixels of a page picture: their count and centre.
struct Ink {
    int count = 0;
    QPointF centre;
};

// A pixel counts as ink when its grey value is below 128. With no ink the centre stays at (0, 0).
Ink InkOf(const QImage& image)
{
    Ink ink;
    double sx = 0, sy = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                ++ink.count;
                sx += x;
                sy += y;
            }
    if (ink.count)
        ink.centre = QPointF(sx / ink.count, sy / ink.count);
    return ink;
}

} // namespace

TEST(ReportPictureText, PopplerShowsTheTextWhereThePlayerDoes)
{
    if (!HasProgram(QStringLiteral("pdftoppm")))
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed; the rendered page is not compared";
    Exported e;
    for (int k = 0; k < e.pages.PageCount(); ++k) {
        SCOPED_TRACE(kPlacements[k].what);
        const QString base = e.dir.filePath(QStringLiteral("page%1").arg(k));
        // Page k + 1 (pages are 1-based here) is rendered at 96 pixels per inch; -singlefile
        // writes base.png without a page-number suffix.
        RunOutsideTool(QStringLiteral("pdftoppm"),
                       {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
                        QStringLiteral("-singlefile"), QStringLiteral("-f"), QString::number(k + 1),
                        QStringLiteral("-l"), QString::number(k + 1), e.pdf, base});
        const QImage pdf = QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(pdf.isNull());
        QImage played(pdf.size(), QImage::Format_RGB32);
        played.fill(Qt::white);
        {
            QPainter p(&played);
            const QPoint size = e.pages.Page(k).SizePx, ppi = e.pages.Page(k).PxPerInch;
            // The page is played into its size converted from printer pixels to 96 per inch, so
            // both pictures share pdftoppm's scale and size.
            ASSERT_TRUE(emf::PlayEmf(e.pages.GetMetaFileForPage(k), p,
                                     QRectF(0, 0, size.x() * 96.0 / ppi.x(), size.y() * 96.0 / ppi.y())));
        }
        const Ink fromPdf = InkOf(pdf), fromPlayer = InkOf(played);
#ifdef CALIDREX_GALLERY_DIR
        QDir().mkpath(QStringLiteral(CALIDREX_GALLERY_DIR));
        pdf.save(QStringLiteral(CALIDREX_GALLERY_DIR "/picture-text-pdf-%1.png").arg(k));
        played.save(QStringLiteral(CALIDREX_GALLERY_DIR "/picture-text-played-%1.png").arg(k));
#endif
        const Placement& c = kPlacements[k];
        // Stretched unevenly, the page's player spreads the letters where the PDF
        // widens the blanks: the same width, other ink.
        if (c.pictureMm.width() * c.frameMm.height() != c.pictureMm.height() * c.frameMm.width())
            continue;
        ASSERT_GT(fromPlayer.count, 500);
        // Ink counts may differ by 35 % of the player's count, and centres by 4 pixels at 96 per
        // inch.
        EXPECT_NEAR(fromPdf.count, fromPlayer.count, fromPlayer.count * 0.35);
        EXPECT_NEAR(fromPdf.centre.x(), fromPlayer.centre.x(), 4);
        EXPECT_NEAR(fromPdf.centre.y(), fromPlayer.centre.y(), 4);
    }
}

TEST(ReportPictureText, GroupTextStaysOnItsLine)
{
    if (!HasProgram(QStringLiteral("qpdf")))
        GTEST_SKIP() << "qpdf is needed to read the content (Debian package in scripts/setup)";
    QTemporaryDir dir;
    TGDIPages pages;
    pages.BeginDoc();
    pages.DrawText(QStringLiteral("before the groups"));
    pages.BeginGroup(); // fits: stays where it was written
    pages.DrawText(QStringLiteral("first group, line 1"));
    pages.DrawText(QStringLiteral("first group, line 2"));
    pages.EndGroup();
    // The loop stops once three more lines no longer fit, so the following four-line group cannot
    // fit and moves to page 2.
    for (int i = 0; pages.HasSpaceForLines(3); ++i)
        pages.DrawText(QStringLiteral("filler %1").arg(i));
    pages.BeginGroup(); // does not fit: moves to the next page
    for (int i = 1; i <= 4; ++i)
        pages.DrawText(QStringLiteral("second group, line %1").arg(i));
    pages.EndGroup();
    pages.EndDoc();
    ASSERT_EQ(pages.PageCount(), 2);
    const QString pdf = dir.filePath(QStringLiteral("groups.pdf")),
                  qdf = dir.filePath(QStringLiteral("plain.pdf"));
    ASSERT_TRUE(pages.ExportPDF(pdf, false, false)) << pages.ExportError().toStdString();
    RunOutsideTool(QStringLiteral("qpdf"),
                   {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), pdf, qdf});
    double pageHeight = 0;
    const auto content = ContentTextRuns(qdf, pageHeight);
    ASSERT_EQ(content.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        // The engine's recorded runs are compared in order with the PDF's runs. Left and Baseline
        // are printer pixels, turned into points by 72/ppi and, for y, flipped from the page top
        // to the PDF's bottom-up axis.
        const std::vector<TTextRun> recorded = PageTextRuns(pages, k);
        ASSERT_EQ(content[std::size_t(k)].size(), recorded.size());
        const double points = 72.0 / pages.PrinterPxPerInch().y();
        for (std::size_t i = 0; i < recorded.size(); ++i) {
            SCOPED_TRACE(recorded[i].Text.toStdString());
            EXPECT_NEAR(content[std::size_t(k)][i].x, recorded[i].Left * points, 0.5);
            EXPECT_NEAR(content[std::size_t(k)][i].y, pageHeight - recorded[i].Baseline * points, 0.5);
        }
    }
}
