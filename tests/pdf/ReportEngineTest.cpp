// The report page engine: metrics without a printer, pages and page numbers,
// text lines, tabs, justification, splitting and arrows, and rich text laid out
// over the pages. What was drawn is read back from the page recordings.
#include "ReportEngineSupport.h"

#include "pdf/PellmarReport.h"
#include "platform/emf/EmfPaintDevice.h"
#include "platform/emf/EmfPlayer.h"
#include "platform/emf/EmfReader.h"
#include "platform/emf/EmfWriter.h"
#include "utility/Persistent.h" // EConvertError

#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

using namespace qpdf;

TEST(ReportEngine, WithoutPrinterTheSheetIsA4AtScreenResolution)
{
    TGDIPages pages;
    pages.BeginDoc();
    EXPECT_FALSE(pages.HasPrinterInstalled());
    EXPECT_EQ(pages.PrinterPxPerInch(), QPoint(96, 96));
    EXPECT_EQ(pages.PhysicalSizePx(), QPoint(794, 1123));
    EXPECT_EQ(pages.PhysicalOffsetPx(), QPoint(23, 23));
    EXPECT_EQ(pages.DefaultLineWidth(), 1);
    EXPECT_EQ(pages.MmToPrinter({10, 10, 10, 10}), (TPxRect{37, 37, 37, 37}));
    // Without a printer metrics source, BeginDoc takes the metrics of an A4 sheet at 96 pixels per
    // inch, and a 10 mm margin becomes 37 px because 10 / 25.4 × 96 = 37.8 is cut to a whole
    // pixel.
    pages.SetOrientation(TPrinterOrientation::poLandscape);
    pages.BeginDoc();
    EXPECT_EQ(pages.PhysicalSizePx(), QPoint(1123, 794));
}

TEST(ReportEngine, PrinterMetricsAndForcedScreenResolution)
{
    // A 600 ppi A4 printer page.
    TGDIPages pages;
    // The source ignores the orientation it is given, and it returns a padded printer name, a
    // resolution, a sheet size and an offset in printer pixels.
    pages.SetPrinterMetricsSource([](TPrinterOrientation) {
        return TPrinterMetrics{QStringLiteral(" Office "), {600, 600}, {4960, 7016}, {100, 100}};
    });
    pages.BeginDoc();
    // The printer name is stored without the blanks around it.
    EXPECT_EQ(pages.CurrentPrinter(), QStringLiteral("Office"));
    EXPECT_EQ(pages.PhysicalSizePx(), QPoint(4960, 7016));
    EXPECT_EQ(pages.DefaultLineWidth(), 5); // 600 × 25 div 2540
    // 10 mm at 600 ppi is 236.2 px, cut to 236.
    EXPECT_EQ(pages.MmToPrinterPxX(10), 236);
    // Forcing screen resolution takes effect at the next BeginDoc, which then reports the
    // printer-less A4 sheet at 96 ppi again.
    pages.ForceScreenResolution = true;
    pages.BeginDoc();
    EXPECT_EQ(pages.PhysicalSizePx(), QPoint(794, 1123));
    EXPECT_EQ(pages.PrinterPxPerInch(), QPoint(96, 96));
}

TEST(ReportEngine, PageLayoutChangesFromTheNextPage)
{
    TGDIPages pages;
    pages.BeginDoc();
    pages.DrawText(QStringLiteral("portrait A4"));
    // A new layout in an open document starts a page with the new paper size and orientation, and
    // the earlier page keeps its A4 portrait size.
    pages.NewPageLayout(TGdiPagePaperSize::psA5, TPrinterOrientation::poLandscape);
    pages.DrawText(QStringLiteral("landscape A5"));
    pages.EndDoc();
    ASSERT_EQ(pages.PageCount(), 2);
    EXPECT_EQ(pages.Page(0).SizePx, QPoint(794, 1123));
    // At 96 ppi, 210 mm is 793.7 px and 148 mm is 559.4 px, both cut down.
    EXPECT_EQ(pages.Page(1).SizePx, QPoint(793, 559)); // 210 × 148 mm, whole pixels
    EXPECT_EQ(pages.Page(1).PxPerInch, QPoint(96, 96));
    EXPECT_EQ(PageStrings(pages, 1), QStringList{QStringLiteral("landscape A5")});

    // Between documents a new layout adds no page to the finished one; the next document takes it.
    const QByteArray last = pages.GetMetaFileForPage(1);
    // The metafile of the finished last page is kept so the test can show that this call leaves
    // the finished pages untouched.
    pages.NewPageLayout(TGdiPagePaperSize::psA5, TPrinterOrientation::poPortrait);
    EXPECT_EQ(pages.PageCount(), 2);
    EXPECT_EQ(pages.GetMetaFileForPage(1), last);
    pages.BeginDoc();
    pages.DrawText(QStringLiteral("portrait A5"));
    pages.EndDoc();
    // The next BeginDoc starts the pages over, so the old two pages are replaced by the single A5
    // portrait page.
    ASSERT_EQ(pages.PageCount(), 1);
    EXPECT_EQ(pages.Page(0).SizePx, QPoint(559, 793));
}

TEST(ReportEngine, PageCountsAndDroppedLastPage)
{
    // Each case writes into a fresh document, and the test compares the number of pages left after
    // EndDoc.
    const struct {
        const char* name;
        std::function<void(TGDIPages&)> write;
        int pages;
    } cases[] = {
        {"nothing written", [](TGDIPages&) {}, 1},
        {"one line", [](TGDIPages& p) { p.DrawText(QStringLiteral("one")); }, 1},
        {"empty page after a break",
         [](TGDIPages& p) {
             // A break with nothing written after it leaves an empty last page, and EndDoc drops
             // that page, so one page remains.
             p.DrawText(QStringLiteral("one"));
             p.NewPage();
         },
         1},
        {"two breaks",
         [](TGDIPages& p) {
             p.DrawText(QStringLiteral("one"));
             p.NewPage();
             p.DrawText(QStringLiteral("two"));
             p.NewPage();
             p.DrawText(QStringLiteral("three"));
         },
         3},
        {"lines beyond a page",
         [](TGDIPages& p) {
             // Sixty lines at the default font overflow the first page onto a second one.
             for (int i = 0; i < 60; ++i)
                 p.DrawText(QStringLiteral("line %1").arg(i));
         },
         2},
    };
    for (const auto& c : cases) {
        TGDIPages pages;
        pages.BeginDoc();
        c.write(pages);
        pages.EndDoc();
        EXPECT_EQ(pages.PageCount(), c.pages) << c.name;
    }
}

TEST(ReportEngine, PageNumbersInTheFooter)
{
    TGDIPages pages;
    pages.BeginDoc();
    pages.SetFontSize(10);
    pages.AddLineToFooter(true);
    // The two %d are replaced by the page number and the page count, while the trailing "100%"
    // stays literal text.
    pages.AddPagesToFooterAt(QStringLiteral("Page %d/%d, 100%"), 10, 1);
    // A second request for page numbers is ignored, which is why each page holds only two text
    // runs.
    pages.AddPagesToFooterAt(QStringLiteral("ignored %d"), 10, 1);
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            pages.NewPage();
        pages.DrawText(QStringLiteral("text %1").arg(i + 1));
    }
    pages.EndDoc();
    pages.EndDoc(); // finishing twice draws nothing twice
    ASSERT_EQ(pages.PageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const std::vector<TTextRun> runs = PageTextRuns(pages, i);
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0].Text, QStringLiteral("text %1").arg(i + 1));
        // The page count is known only after the last page, yet each footer already shows 3 as the
        // total.
        EXPECT_EQ(runs[1].Text, QStringLiteral("Page %1/3, 100%").arg(i + 1));
        // At the left margin (10 mm = 37 px), inside the bottom margin.
        EXPECT_NEAR(runs[1].Left, 37, 0.5);
        // 1123 - 38 is the bottom 10 mm margin of the sheet, so the footer baseline must lie
        // inside it.
        EXPECT_GT(runs[1].Baseline, 1123 - 38);
        EXPECT_LT(runs[1].Baseline, 1123);
    }
}

TEST(ReportEngine, PageNumberPlaceholder)
{
    TGDIPages pages;
    pages.BeginDoc();
    pages.DrawText(QStringLiteral("x"));
    pages.NewPage();
    pages.DrawText(QStringLiteral("x"));
    pages.NewPage();
    // Only the placeholder written as <<PageNumber>> is replaced on the third page; the lower-case
    // spelling is printed as it stands.
    pages.DrawText(QStringLiteral("page <<PageNumber>> of <<pagenumber>>"));
    pages.EndDoc();
    EXPECT_EQ(PageStrings(pages, pages.PageCount() - 1),
              QStringList{QStringLiteral("page 3 of <<pagenumber>>")});
}

TEST(ReportEngine, TextWithoutLineAdvanceContinuesOnTheLine)
{
    TGDIPages pages;
    pages.BeginDoc();
    // The false argument keeps the line from advancing, so "def" continues on the same baseline
    // right where "abc" ended.
    pages.DrawText(QStringLiteral("abc"), false);
    pages.DrawText(QStringLiteral("def"));
    pages.DrawText(QStringLiteral("ghi"));
    pages.EndDoc();
    const std::vector<TTextRun> runs = PageTextRuns(pages, 0);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].Baseline, runs[0].Baseline);
    EXPECT_NEAR(runs[1].Left, runs[0].Right, 1.0);
    EXPECT_GT(runs[2].Baseline, runs[1].Baseline);
    // The page's plain text ends every DrawText call with CR LF, even the call that did not
    // advance the line.
    EXPECT_EQ(pages.Page(0).Text, QStringLiteral("abc\r\ndef\r\nghi\r\n"));
}

TEST(ReportEngine, TabStops)
{
    // Each case pairs a list of stops with the exact error text SetTabStops must raise, or with
    // empty text when the list is accepted.
    const struct {
        std::vector<int> tabs;
        const char* error;
    } cases[] = {
        {{5, 3}, "Tabs stops must be in ascending order"},
        {{0, 3}, "Tabs stops must be greater than 0."},
        {{5, 5}, "Tabs stops must be in ascending order"},
        {{5, 3, 0, 0}, "Tabs stops must be in ascending order"},
        {{30, 0, 0}, ""},
        {{}, ""},
        {{15, 60}, ""},
    };
    // Zeros after positive ascending stops are accepted, as in {30, 0, 0}, while a leading zero or
    // a stop that is not above the previous one raises an error.
    for (const auto& c : cases) {
        TGDIPages pages;
        // Each case uses a fresh object that was never begun, so setting valid stops needs no open
        // document.
        EXPECT_EQ(Message([&] { pages.SetTabStops(c.tabs); }), QString::fromUtf8(c.error));
    }

    // Stops at 15 and 60 mm from the sheet's edge: the parts start there.
    TGDIPages pages;
    pages.BeginDoc();
    pages.SetTabStops({15, 60});
    pages.DrawText(QStringLiteral("a\tb\tc"));
    pages.EndDoc();
    const std::vector<TTextRun> runs = PageTextRuns(pages, 0);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_NEAR(runs[0].Left, 37, 0.5);
    // 15 mm is 56.7 px and 60 mm is 226.8 px, and the stops land on the whole pixels 56 and 226.
    EXPECT_NEAR(runs[1].Left, 56, 0.5);  // 15 mm
    EXPECT_NEAR(runs[2].Left, 226, 0.5); // 60 mm
}

TEST(ReportEngine, JustifiedParagraphFillsEveryLineButTheLast)
{
    TGDIPages pages;
    pages.BeginDoc();
    pages.SetFontSize(11);
    pages.SetAlignment(TTextAlign::taJustified);
    pages.DrawText(QStringLiteral(
        "The temperature of the exposed surface follows the standard fire curve closely, while the unexposed "
        "side stays cool for a long time because the concrete and the insulation store and resist the heat "
        "that flows through the layers of the construction during the whole duration of the fire."));
    pages.EndDoc();
    const std::vector<TTextRun> runs = PageTextRuns(pages, 0);
    ASSERT_GE(runs.size(), 3u);
    // The right text limit is the sheet width minus the 37 px margin: 794 - 37 = 757.
    const double right = 794 - 37;
    // Every line but the last is stretched from the left limit to the right one, to within a
    // pixel.
    for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
        EXPECT_NEAR(runs[i].Left, 37, 0.5) << i;
        EXPECT_NEAR(runs[i].Right, right, 1.0) << i;
    }
    // The last line is left as it is, so it ends more than 20 px short of the right limit.
    EXPECT_LT(runs.back().Right, right - 20);
}

TEST(ReportEngine, SplittingAtAWidth)
{
    TGDIPages pages;
    pages.BeginDoc();
    QString rest;
    // Not one character fits: still one per line.
    EXPECT_EQ(pages.SplitTextAtWidth(QStringLiteral("Wall"), 0, rest), QStringLiteral("W"));
    EXPECT_EQ(rest, QStringLiteral("all"));
    // A break at a blank, the blanks dropped on both sides.
    const QString line =
        pages.SplitTextAtWidth(QStringLiteral("concrete   layer"), pages.MmToPrinterPxX(20), rest);
    EXPECT_EQ(line, QStringLiteral("concrete"));
    EXPECT_EQ(rest, QStringLiteral("layer"));
    // Everything fits: no rest.
    EXPECT_EQ(pages.SplitTextAtWidth(QStringLiteral("a b"), 500, rest), QStringLiteral("a b"));
    EXPECT_TRUE(rest.isEmpty());

    // A word longer than the line is cut at the last fitting character, and the
    // line writer ends with margins that leave next to no room.
    pages.SetMarginsMm({10, 10, 199, 10});
    // The margins leave a text width narrower than two letters, so the line writer puts one
    // character on each line.
    pages.DrawText(QStringLiteral("abcdef"));
    pages.EndDoc();
    EXPECT_EQ(PageStrings(pages, 0), (QStringList{"a", "b", "c", "d", "e", "f"}));
}

TEST(ReportEngine, ArrowsOfEveryLength)
{
    TGDIPages pages;
    pages.BeginDoc();
    // With start and end at the same point, no arrow head is drawn, only the line.
    pages.DrawArrow({20, 20}, {20, 20}, 3, true); // no direction: the line only
    pages.DrawArrow({20, 20}, {80, 20}, 3, true);
    pages.DrawArrow({20, 30}, {20, 90}, -4, false);
    pages.EndDoc();
    const emf::EmfReader reader(pages.GetMetaFileForPage(0));
    ASSERT_TRUE(reader.ok());
    int polygons = 0;
    for (std::size_t i = 0; i < reader.recordCount(); ++i) {
        const auto type = reader.record(i).type();
        // Polygons are counted in both their 32-bit and 16-bit record forms.
        polygons += type == emf::EMR_POLYGON || type == emf::EMR_POLYGON16;
    }
    // The zero-length arrow adds no polygon, and the two other arrows add one each.
    EXPECT_EQ(polygons, 2); // the two arrows with a length, the last with a zero head
}

TEST(ReportEngine, RichTextOverThePages)
{
    // 150 short paragraphs and a 3000 px tall picture, taller than a page, make the rich text run
    // over several pages.
    QTextDocument doc;
    QTextCursor cursor(&doc);
    for (int i = 0; i < 150; ++i)
        cursor.insertText(QStringLiteral("Paragraph %1 of the report text.\n").arg(i));
    QImage tall(200, 3000, QImage::Format_RGB32);
    tall.fill(Qt::darkBlue);
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("tall")), tall);
    QTextImageFormat image;
    image.setName(QStringLiteral("tall"));
    cursor.insertImage(image);
    cursor.insertText(QStringLiteral("\nAfter the picture."));

    TGDIPages pages;
    pages.BeginDoc();
    pages.DrawText(QStringLiteral("Before the rich text"));
    std::vector<int> ends;
    // ends receives, for each page, the character position where that page's part of the rich text
    // ends.
    pages.AppendRichEdit(doc, &ends);
    pages.DrawText(QStringLiteral("After the rich text"));
    pages.EndDoc();

    ASSERT_GE(ends.size(), 3u);
    for (std::size_t i = 1; i < ends.size(); ++i)
        EXPECT_GT(ends[i], ends[i - 1]);
    // characterCount counts the document's closing paragraph separator, so the last real position
    // is characterCount - 1.
    EXPECT_EQ(ends.back(), doc.characterCount() - 1);
    // The lines before and after the rich text share its first and last pages, so the page count
    // equals the number of page ends.
    EXPECT_EQ(pages.PageCount(), int(ends.size()));
    // The picture has a page of its own: the page before it ends at the picture,
    // the picture's page at the paragraph after it.
    const QString plain = doc.toPlainText();
    // toPlainText shows the inserted picture as the object replacement character, so its index is
    // the picture's position.
    const int picture = int(plain.indexOf(QChar::ObjectReplacementCharacter));
    EXPECT_NE(std::find(ends.begin(), ends.end(), picture), ends.end());
    EXPECT_NE(std::find(ends.begin(), ends.end(), int(plain.indexOf(QStringLiteral("After the picture")))),
              ends.end());
    const QStringList last = PageStrings(pages, pages.PageCount() - 1);
    ASSERT_FALSE(last.isEmpty());
    EXPECT_EQ(last.back(), QStringLiteral("After the rich text"));
}

TEST(ReportEngine, HangingIndent)
{
    const QString text =
        QStringLiteral("one two three four five six seven eight nine ten eleven twelve thirteen");
    const struct {
        int hang;
        // Each case gives the hang in millimetres and the expected left edge of the first line and
        // of the later lines.
        double firstLeft, laterLeft; // px: the margin is 37, 10 mm are 37 more
    } cases[] = {{0, 37, 37}, {10, 37, 74}, {-10, 74, 37}};
    for (const auto& c : cases) {
        TGDIPages pages;
        pages.BeginDoc();
        // The wide margin keeps the line short, so the text wraps onto at least three lines.
        pages.SetMarginsMm({10, 10, 150, 10});
        pages.HangIndent = c.hang;
        pages.DrawText(text);
        pages.EndDoc();
        const std::vector<TTextRun> runs = PageTextRuns(pages, 0);
        ASSERT_GE(runs.size(), 3u) << c.hang;
        EXPECT_NEAR(runs[0].Left, c.firstLeft, 0.5) << c.hang;
        for (std::size_t i = 1; i < runs.size(); ++i)
            EXPECT_NEAR(runs[i].Left, c.laterLeft, 0.5) << c.hang;
        QStringList words;
        for (const TTextRun& r : runs)
            words += r.Text.split(u' ');
        // Joining the words of every line again must give back the whole text, so wrapping loses
        // no word.
        EXPECT_EQ(words.join(u' '), text) << c.hang;
    }
}

TEST(ReportEngine, PicturesCentredAndMovedWhenTheyDoNotFit)
{
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    TGDIPages pages;
    pages.BeginDoc();
    // A 400 × 200 picture drawn 100 mm wide is 377.95 px wide, and its height follows the 2:1
    // ratio, about 189 px.
    pages.DrawBMP(picture, CenteredPicture, 100, QStringLiteral("Figure 1"));
    // Filler lines are written until fewer than six lines fit, so the next 50 mm picture has no
    // room on the first page.
    while (pages.HasSpaceForLines(6))
        pages.DrawText(QStringLiteral("filler"));
    pages.DrawBMP(picture, 0, 100); // 50 mm high: the next page
    pages.EndDoc();
    ASSERT_EQ(pages.PageCount(), 2);
    // The lambda returns the destination rectangle of the first bitmap record on the page that
    // holds an image, or an empty rectangle when there is none.
    const auto pictureOf = [&](int page) {
        const emf::EmfReader reader(pages.GetMetaFileForPage(page));
        for (std::size_t i = 0; i < reader.recordCount(); ++i)
            if (const auto b = emf::ReadBitmap(reader.record(i)); b && !b->image.isNull())
                return QRect(b->destX, b->destY, b->destWidth, b->destHeight);
        return QRect();
    };
    const QRect first = pictureOf(0), second = pictureOf(1);
    // 100 mm = 377 px wide, centred between the margins; half as high.
    EXPECT_NEAR(first.width(), 377, 1);
    // A centred picture has its middle at half the sheet width, 397 px, because the left and right
    // margins are equal.
    EXPECT_NEAR(first.left() + first.width() / 2.0, 794 / 2.0, 1.5);
    EXPECT_NEAR(first.height(), 188, 2);
    // Placed in whole millimetres: at the top and left margin to the millimetre.
    EXPECT_NEAR(first.top(), 37, 4);
    EXPECT_NEAR(second.left(), 37, 4);
    EXPECT_GT(second.top(), 37); // after a half line
    EXPECT_LT(second.top(), 60);
    const QStringList firstTexts = PageStrings(pages, 0);
    ASSERT_FALSE(firstTexts.isEmpty());
    // The caption is the first text on the page.
    EXPECT_EQ(firstTexts[0], QStringLiteral("Figure 1"));
}

TEST(ReportEngine, MetafilePicturesKeepTheirText)
{
    TGDIPages pages;
    pages.BeginDoc();
    // The picture's page size comes from the device, and the frame and text below are drawn within
    // it.
    std::unique_ptr<emf::EmfPaintDevice> figure = pages.CreatePictureMetaFile(80, 40);
    const QSize size = figure->pageSize();
    {
        QPainter painter(figure.get());
        painter.drawRect(QRect(QPoint(0, 0), size - QSize(1, 1)));
        painter.drawText(QPointF(20, 40), QStringLiteral("temperature curve"));
    }
    // finish ends the recording and returns the metafile bytes, which both placements below reuse.
    const QByteArray bytes = figure->finish();
    pages.DrawGraphic(bytes, QPoint(size.width(), size.height()), CenteredPicture, 80, QStringLiteral("Figure 2"));
    // The target is given in millimetres: 40 × 20 mm, half of the 80 × 40 mm picture.
    pages.DrawMeta({20, 150, 60, 170}, bytes); // half the size
    pages.EndDoc();
    // Text inside a metafile stays as text on the page: first the centred copy, then its caption,
    // then the half-size copy.
    EXPECT_EQ(PageStrings(pages, 0), (QStringList{"temperature curve", "Figure 2", "temperature curve"}));

    // The half-size copy's frame as the metafile player draws it: 40 × 20 mm from (20, 150) mm.
    QImage image(794, 1123, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // Playing the page onto an image of the same pixel size makes image pixels match page
        // pixels.
        ASSERT_TRUE(emf::PlayEmf(pages.GetMetaFileForPage(0), painter, QRectF(0, 0, 794, 1123)));
    }
    // The lambda looks for any non-white pixel in a column five pixels wide around x, between two
    // rows.
    const auto inkInColumn = [&](int x, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int dx = -2; dx <= 2; ++dx)
                if (image.pixel(x + dx, y) != qRgb(255, 255, 255))
                    return true;
        return false;
    };
    // 20 mm is 75.6 px, 60 mm is 226.8 px, 150 mm is 566.9 px and 170 mm is 642.5 px.
    const int left = 76, right = 227, top = 567, bottom = 642; // px of the millimetres above
    EXPECT_TRUE(inkInColumn(left, top + 10, bottom - 10));
    EXPECT_TRUE(inkInColumn(right, top + 10, bottom - 10));
    // No ink 20 px to the right of the frame means the copy is not drawn wider than its target.
    EXPECT_FALSE(inkInColumn(right + 20, top + 10, bottom - 10));
    // Nothing is drawn just below the half-size copy, since DrawMeta is given no caption.
    EXPECT_FALSE(inkInColumn(left + 40, bottom + 6, bottom + 30));
}

// A picture whose viewport origin lies at the end of the coordinates a record
// holds is copied onto the page with its origin held there, moved by the
// picture's place as far as it goes; the records after it are copied too.
TEST(ReportEngine, PictureOriginAtTheEndOfTheCoordinatesIsCopied)
{
    emf::EmfWriter w(QSize(200, 100), 96);
    // The record's data is a point in two little-endian 32-bit values: x set to the largest int32
    // and y to the smallest.
    QByteArray origin(8, '\0');
    qToLittleEndian(std::numeric_limits<std::int32_t>::max(), origin.data());
    qToLittleEndian(std::numeric_limits<std::int32_t>::min(), origin.data() + 4);
    w.record(emf::EMR_SETVIEWPORTORGEX, origin);
    // A text record after the origin record checks that copying goes on past it.
    w.text(QPoint(10, 20), QStringLiteral("after"), {}, QRect(), 1);
    const QByteArray bytes = w.finish();
    TGDIPages pages;
    pages.BeginDoc();
    pages.DrawMeta({20, 150, 60, 170}, bytes);
    pages.EndDoc();
    EXPECT_EQ(PageStrings(pages, 0), QStringList{"after"});
    const emf::EmfReader page(pages.GetMetaFileForPage(0));
    ASSERT_TRUE(page.ok());
    std::vector<QPoint> origins;
    for (std::size_t i = 0; i < page.recordCount(); ++i)
        if (page.record(i).type() == emf::EMR_SETVIEWPORTORGEX)
            origins.push_back(page.record(i).pointl(8));
    ASSERT_FALSE(origins.empty());
    // x is already at the largest value, so moving it right by the picture's place leaves it
    // there.
    EXPECT_EQ(origins.back().x(), std::numeric_limits<std::int32_t>::max());
    // y starts at the smallest value, so moving it down by the picture's place raises it.
    EXPECT_GT(origins.back().y(), std::numeric_limits<std::int32_t>::min()) << "moved down by the picture's place";
}

// Text written without a line advance leaves the next text of that line to
// start where it ended; the page's footer, the next page's header and the
// next page's first line still start at the left margin (37 px).
TEST(ReportEngine, HeaderAndFooterIgnoreWhereTheBodyLineEnded)
{
    const QString longText = QStringLiteral("A long line written without a line advance, far to the right");
    TGDIPages pages;
    pages.BeginDoc();
    pages.AddTextToHeader(QStringLiteral("Header text"));
    pages.AddLineToFooter(true);
    pages.AddTextToFooter(QStringLiteral("Footer text"));
    // The long text ends far to the right without a line advance, and the footer and the next
    // page's header must not start from that end.
    pages.DrawText(longText, false);
    pages.NewPage();
    pages.DrawText(QStringLiteral("second page"));
    pages.EndDoc();
    ASSERT_EQ(pages.PageCount(), 2);
    const std::vector<TTextRun> first = PageTextRuns(pages, 0);
    // The first page holds the header, the long body text and the footer, in that order.
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[1].Text, longText);
    ASSERT_GT(first[1].Right, 300);
    EXPECT_EQ(first[2].Text, QStringLiteral("Footer text"));
    EXPECT_NEAR(first[2].Left, 37, 0.5);
    const std::vector<TTextRun> second = PageTextRuns(pages, 1);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0].Text, QStringLiteral("Header text"));
    EXPECT_NEAR(second[0].Left, 37, 0.5);

    // The footer's double rule: each row of it that reaches the right text
    // limit (757 px) begins at the left one.
    QImage image(794, 1123, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        ASSERT_TRUE(emf::PlayEmf(pages.GetMetaFileForPage(0), painter, QRectF(0, 0, 794, 1123)));
    }
    int ruleRows = 0;
    // Only the bottom 120 px are scanned, and a row counts when it is dark at x = 750, close to
    // the right text limit of 757.
    for (int y = 1123 - 120; y < 1123; ++y) {
        if (qGray(image.pixel(750, y)) > 128)
            continue;
        ++ruleRows;
        // Each such rule row must also be dark at x = 40, just inside the left margin of 37 px, so
        // the rule spans the full text width.
        EXPECT_LT(qGray(image.pixel(40, y)), 128) << "row " << y;
    }
    EXPECT_GE(ruleRows, 2) << "a double rule";

    // Without header and footer the next page's first line starts at the margin too.
    TGDIPages plain;
    plain.BeginDoc();
    plain.DrawText(longText, false);
    plain.NewPage();
    plain.DrawText(QStringLiteral("second page"));
    plain.EndDoc();
    const std::vector<TTextRun> next = PageTextRuns(plain, 1);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_NEAR(next[0].Left, 37, 0.5);
}

// Writing needs an open document: before BeginDoc and after EndDoc each
// writer raises the error and leaves the pages as they are.
TEST(ReportEngine, WritingWithoutAnOpenDocumentIsAnError)
{
    // The test compares the full error text.
    const QString error = QStringLiteral("Cannot write on the report: no document is open (BeginDoc starts one).");
    const struct {
        const char* name;
        std::function<void(TGDIPages&)> write;
    } writes[] = {
        {"DrawText", [](TGDIPages& p) { p.DrawText(QStringLiteral("text")); }},
        {"DrawText empty", [](TGDIPages& p) { p.DrawText(QString()); }},
        {"DrawTextAt", [](TGDIPages& p) { p.DrawTextAt(QStringLiteral("text"), 50); }},
        {"DrawAngledTextAt", [](TGDIPages& p) { p.DrawAngledTextAt(QStringLiteral("text"), 50, 90); }},
        {"DrawTitle", [](TGDIPages& p) { p.DrawTitle(QStringLiteral("title"), true); }},
        {"NewLine", [](TGDIPages& p) { p.NewLine(); }},
        {"DrawLine", [](TGDIPages& p) { p.DrawLine(true); }},
        {"DrawDashedLine", [](TGDIPages& p) { p.DrawDashedLine(); }},
        {"DrawBox", [](TGDIPages& p) { p.DrawBox(10, 10, 50, 50); }},
        {"DrawBoxFilled", [](TGDIPages& p) { p.DrawBoxFilled(10, 10, 50, 50, Qt::red); }},
        {"DrawArrow", [](TGDIPages& p) { p.DrawArrow({10, 10}, {50, 50}, 3, true); }},
        {"DrawBMP", [](TGDIPages& p) { p.DrawBMP({10, 10, 50, 50}, QImage(4, 4, QImage::Format_RGB32)); }},
        {"DrawBMP placed",
         [](TGDIPages& p) { p.DrawBMP(QImage(4, 4, QImage::Format_RGB32), CenteredPicture, 40); }},
        {"NewPage", [](TGDIPages& p) { p.NewPage(); }},
        {"BeginGroup", [](TGDIPages& p) { p.BeginGroup(); }},
        {"DrawTextAcrossCols",
         [](TGDIPages& p) {
             // AddColumns is called first, so the error comes from writing the columns and not
             // from a missing column setup.
             p.AddColumns({50, 50});
             p.DrawTextAcrossCols({QStringLiteral("a"), QStringLiteral("b")});
         }},
    };
    for (const auto& w : writes) {
        // A document that was never begun must raise the error and stay without pages.
        TGDIPages fresh;
        EXPECT_EQ(Message([&] { w.write(fresh); }), error) << "before BeginDoc: " << w.name;
        EXPECT_EQ(fresh.PageCount(), 0) << w.name;

        TGDIPages finished;
        finished.BeginDoc();
        // The header makes any late drawing change the finished page, which the metafile
        // comparison below would catch.
        finished.AddTextToHeader(QStringLiteral("Header"));
        finished.DrawText(QStringLiteral("only page"));
        finished.EndDoc();
        const QByteArray page = finished.GetMetaFileForPage(0);
        EXPECT_EQ(Message([&] { w.write(finished); }), error) << "after EndDoc: " << w.name;
        EXPECT_EQ(finished.PageCount(), 1) << w.name;
        // The page's metafile must be byte for byte the same after the failed write.
        EXPECT_EQ(finished.GetMetaFileForPage(0), page) << w.name;
    }
}

// Formatted text follows the run-time library's Format: "%%", widths, indices.
TEST(ReportEngine, FormattedText)
{
    TGDIPages pages;
    pages.BeginDoc();
    pages.SetFontSize(10);
    // "%%" prints one percent sign, and %s takes the next argument.
    pages.DrawTextFmt(QStringLiteral("%s is 100%% done"), {"Job"});
    // %5d pads 42 on the left to five characters, and a plain %d prints -7 as it is.
    pages.DrawTextFmt(QStringLiteral("[%5d] [%d] [%s]"), {42, -7, "x"});
    // An index such as %1: picks that argument, and the next plain specifier takes the argument
    // after it: %0:s is followed by %s with "b", and %x then takes the argument after index 2,
    // giving 255 in upper-case hex, "FF".
    pages.DrawTextFmt(QStringLiteral("%1:s %0:s %s %2:.2f %x"), {"a", "b", 2.5, 255});
    // A string given for %d raises a conversion error, and this call draws nothing, so only three
    // runs are recorded.
    EXPECT_THROW(pages.DrawTextFmt(QStringLiteral("%d"), {"text"}), qul::EConvertError);
    pages.EndDoc();
    const std::vector<TTextRun> runs = PageTextRuns(pages, 0);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].Text, QStringLiteral("Job is 100% done"));
    EXPECT_EQ(runs[1].Text, QStringLiteral("[   42] [-7] [x]"));
    EXPECT_EQ(runs[2].Text, QStringLiteral("b a b 2.50 FF"));
}
