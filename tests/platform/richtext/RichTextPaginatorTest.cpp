// The paginator on documents whose lines have a fixed height, so that the page
// breaks follow from plain arithmetic: a text rectangle 100 pixels high holds
// ten lines of 10 pixels.

#include "platform/richtext/RichTextPaginator.h"
#include "platform/richtext/RichTextPictures.h"

#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

constexpr double LineHeight = 10;
const QSizeF Rect(400, 100);

QImage Device()
{
    QImage image(500, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// `lines` paragraphs "lineNN" of 7 characters with their paragraph mark, then
// `tail` (for example "" for a final empty paragraph).
void FixedLines(QTextDocument& doc, int lines, const QStringList& tail = {})
{
    QTextCursor c(&doc);
    QTextBlockFormat f;
    f.setLineHeight(LineHeight, QTextBlockFormat::FixedHeight);
    c.setBlockFormat(f);
    QStringList all;
    for (int i = 0; i < lines; ++i)
        all << QStringLiteral("line%1").arg(i, 2, 10, QLatin1Char('0'));
    all << tail;
    c.insertText(all.join(QLatin1Char('\n')));
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QTextCursor bc(b);
        bc.setBlockFormat(f);
    }
}

} // namespace

// Page starts for documents of 10 fixed lines per page: each line takes 7
// positions ("lineNN" and its paragraph mark).
TEST(RichTextPaginator, PageStartsFollowTheLineHeights)
{
    struct Case {
        int lines;
        QStringList tail;
        QVector<int> starts;
    };
    const Case cases[] = {
        {5, {}, {0}},
        {10, {}, {0}},
        {25, {}, {0, 70, 140}},
        // A last empty paragraph that would stand alone opens no page ...
        {10, {QString()}, {0}},
        {20, {QString()}, {0, 70}},
        // ... but a last line with text does.
        {10, {QStringLiteral("x")}, {0, 70}},
    };
    for (const Case& c : cases) {
        QTextDocument doc;
        FixedLines(doc, c.lines, c.tail);
        QImage device = Device();
        const TRichTextPaginator pages(doc, &device, Rect);
        EXPECT_EQ(pages.pageStarts(), c.starts) << c.lines << " lines";
        EXPECT_EQ(pages.textLength(), doc.characterCount() - 1);
    }
}

TEST(RichTextPaginator, FormatRangeFromInsideALineStartsAtThatLine)
{
    QTextDocument doc;
    FixedLines(doc, 25);
    QImage device = Device();
    const TRichTextPaginator pages(doc, &device, Rect);
    EXPECT_EQ(pages.formatRange(73), 140); // inside line 10: lines 10-19
    EXPECT_EQ(pages.formatRange(140), pages.textLength());
    EXPECT_EQ(pages.formatRange(pages.textLength()), pages.textLength());
}

TEST(RichTextPaginator, PageBreakOfAParagraphStartsANewPage)
{
    QTextDocument doc;
    FixedLines(doc, 6);
    QTextCursor c(doc.findBlockByNumber(3));
    QTextBlockFormat f = c.blockFormat();
    f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    c.setBlockFormat(f);
    QImage device = Device();
    const TRichTextPaginator pages(doc, &device, Rect);
    EXPECT_EQ(pages.pageStarts(), (QVector<int>{0, 21}));
}

// A paragraph wider than the rectangle wraps onto lines within it, also when
// the document itself does not wrap (as an editor without word wrap leaves
// it), and two pictures that fit only one by one stand on lines of their own.
TEST(RichTextPaginator, WideParagraphsWrapWithinTheRectangle)
{
    QImage device = Device();
    device.setDotsPerMeterX(3780); // 96 dpi
    device.setDotsPerMeterY(3780);
    for (const QTextOption::WrapMode mode : {QTextOption::NoWrap, QTextOption::WordWrap}) {
        SCOPED_TRACE(int(mode));
        QTextDocument doc;
        QTextOption option = doc.defaultTextOption();
        option.setWrapMode(mode);
        doc.setDefaultTextOption(option);
        QTextCursor c(&doc);
        c.insertText(QStringLiteral("word ").repeated(200));
        c.insertBlock();
        QImage green(300, 20, QImage::Format_RGB32);
        green.fill(Qt::green);
        InsertPicture(c, green);
        InsertPicture(c, green);
        const TRichTextPaginator pages(doc, &device, QSizeF(Rect.width(), 1000));
        QImage page(1000, 1200, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter p(&page);
            EXPECT_EQ(pages.formatRange(0, &p, QPointF(0, 0)), pages.textLength());
        }
        int ink = 0, outside = 0, greenRows = 0;
        for (int y = 0; y < page.height(); ++y) {
            bool greenRow = false;
            for (int x = 0; x < page.width(); ++x) {
                const bool dark = qGray(page.pixel(x, y)) < 128;
                ink += dark;
                outside += dark && x >= Rect.width();
                greenRow |= page.pixel(x, y) == qRgb(0, 255, 0);
            }
            greenRows += greenRow;
        }
        EXPECT_GT(ink, 1000) << "the text is drawn";
        EXPECT_EQ(outside, 0) << "the text runs beyond the rectangle";
        EXPECT_GE(greenRows, 38) << "the pictures stand one under the other (20 rows each)";
    }
}

// A picture taller than the rectangle gets a page of its own, scaled to fit,
// and the lines after it follow on the next page.
TEST(RichTextPaginator, PictureTallerThanThePageIsScaledAndTheTextGoesOn)
{
    QTextDocument doc;
    FixedLines(doc, 3);
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    c.insertBlock(QTextBlockFormat());
    QImage red(40, 300, QImage::Format_RGB32);
    red.fill(Qt::red);
    InsertPicture(c, red);
    const int picture = c.position() - 1;
    c.insertBlock(QTextBlockFormat());
    c.insertText(QStringLiteral("after"));
    QImage device = Device();
    device.setDotsPerMeterX(3780); // 96 dpi: the picture is 300 pixels tall
    device.setDotsPerMeterY(3780);
    const TRichTextPaginator pages(doc, &device, Rect);
    const QVector<int> starts = pages.pageStarts();
    ASSERT_EQ(starts.size(), 3);
    EXPECT_EQ(starts[1], picture);
    EXPECT_EQ(starts[2], picture + 2);

    QImage page = Device();
    {
        QPainter p(&page);
        EXPECT_EQ(pages.formatRange(starts[1], &p, QPointF(50, 50)), starts[2]);
    }
    int top = page.height(), bottom = -1, left = page.width(), right = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixel(x, y) == qRgb(255, 0, 0)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(bottom, 0) << "picture not drawn";
    EXPECT_GE(top, 50);
    EXPECT_LE(bottom, 150);
    EXPECT_GE(bottom - top + 1, 95); // scaled to the rectangle's height, 300 -> 100
    EXPECT_NEAR(right - left + 1, 40 / 3.0, 2);
}

// Drawing puts only the page's own lines inside the rectangle.
TEST(RichTextPaginator, DrawsOnlyThePageLines)
{
    QTextDocument doc;
    FixedLines(doc, 25);
    QImage device = Device();
    const TRichTextPaginator pages(doc, &device, Rect);
    QImage page = Device();
    {
        QPainter p(&page);
        pages.formatRange(70, &p, QPointF(20, 30));
    }
    int top = page.height(), bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(bottom, 0);
    EXPECT_GE(top, 30);
    EXPECT_LT(bottom, 130);
}

namespace {

// Columns (or rows) of the image holding a dark run at least `length` pixels long.
int LongDarkRuns(const QImage& image, bool vertical, int length)
{
    int found = 0;
    const int outer = vertical ? image.width() : image.height(), inner = vertical ? image.height() : image.width();
    for (int i = 0; i < outer; ++i) {
        int run = 0, best = 0;
        for (int j = 0; j < inner; ++j) {
            const QRgb c = vertical ? image.pixel(i, j) : image.pixel(j, i);
            run = qGray(c) < 200 ? run + 1 : 0; // the grid is grey
            best = std::max(best, run);
        }
        found += best >= length;
    }
    return found;
}

} // namespace

// A bordered 2 x 2 table: its cells' text apart, and the grid of three
// vertical and three horizontal edges drawn with the lines.
TEST(RichTextPaginator, BorderedTableIsDrawnWithItsGrid)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    format.setCellPadding(4);
    format.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 150),
                                      QTextLength(QTextLength::FixedLength, 150)});
    QTextTable* table = c.insertTable(2, 2, format);
    const char* texts[] = {"a", "b", "1", "2"};
    for (int i = 0; i < 4; ++i)
        table->cellAt(i / 2, i % 2).firstCursorPosition().insertText(QString::fromLatin1(texts[i]));
    QImage device = Device();
    TRichTextPaginator paginator(doc, &device, Rect);
    QImage page = Device();
    {
        QPainter p(&page);
        EXPECT_EQ(paginator.formatRange(0, &p, QPointF(10, 10)), paginator.textLength());
    }
    EXPECT_EQ(LongDarkRuns(page, true, 30), 3);   // left, middle and right edges, each 1 pixel
    EXPECT_EQ(LongDarkRuns(page, false, 250), 3); // top, middle and bottom
    format.setBorder(0);
    table->setFormat(format);
    TRichTextPaginator plain(doc, &device, Rect);
    QImage withoutGrid = Device();
    {
        QPainter p(&withoutGrid);
        plain.formatRange(0, &p, QPointF(10, 10));
    }
    EXPECT_EQ(LongDarkRuns(withoutGrid, true, 30), 0);
}
