// Tables, groups and navigation of the report page engine: column widths and
// alignment, header rows on every page, currency cells, row backgrounds,
// groups kept together or cut, bookmarks, outline entries and links.
#include "ReportEngineSupport.h"

#include "pdf/PellmarReport.h"
#include "platform/emf/EmfComments.h"
#include "platform/emf/EmfPlayer.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace qpdf;

namespace {

// Fills the page until fewer than `lines` + 1 lines are left.
void FillUntil(TGDIPages& pages, int lines)
{
    // The number i keeps each filler line distinct in the strings read back.
    for (int i = 0; pages.HasSpaceForLines(lines + 1); ++i)
        pages.DrawText(QStringLiteral("filler %1").arg(i));
}

// Gathers the strings of every page from `from` to the last, in page order.
QStringList AllStrings(const TGDIPages& pages, int from = 0)
{
    QStringList all;
    for (int i = from; i < pages.PageCount(); ++i)
        all += PageStrings(pages, i);
    return all;
}

} // namespace

// {25, -50, 25} splits the width 25:50:25, so the middle column is twice either side. The negative
// sign makes that column centred, while the other two take the alignment passed in. Three cells
// then give three runs, with the middle one centred on the sheet.
TEST(ReportColumns, WidthsAlignmentAndErrors)
{
    TGDIPages pages;
    pages.BeginDoc();
    pages.AddColumns({25, -50, 25}, TColAlign::caLeft);
    ASSERT_EQ(pages.GetColumnCount(), 3);
    const TColRec left = pages.GetColumnInfo(0), middle = pages.GetColumnInfo(1),
                  right = pages.GetColumnInfo(2);
    EXPECT_EQ(middle.ColAlign, TColAlign::caCenter);
    EXPECT_EQ(left.ColAlign, TColAlign::caLeft);
    EXPECT_NEAR(middle.ColRight - middle.ColLeft, 2 * (left.ColRight - left.ColLeft), 1);
    EXPECT_NEAR(right.ColRight - right.ColLeft, left.ColRight - left.ColLeft, 1);
    EXPECT_EQ(left.ColLeft, 9); // the left margin, 37 px
    pages.DrawTextAcrossCols({QStringLiteral("a"), QStringLiteral("centre"), QStringLiteral("c")});
    pages.EndDoc();
    const std::vector<TTextRun> runs = PageTextRuns(pages, 0);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_NEAR((runs[1].Left + runs[1].Right) / 2, 794 / 2.0,
                1.5); // the middle column is centred on the sheet

    // One column ending at 50 and the next starting at 40 overlap and are refused. Two columns
    // meeting at 50 are accepted, which the empty expected text stands for. A document with no
    // columns rejects indices 0, -1 and 3 in each accessor.
    const struct {
        std::function<void(TGDIPages&)> call;
        const char* error;
    } errors[] = {
        {[](TGDIPages& p) {
             p.AddColumn(10, 50, TColAlign::caLeft, false);
             p.AddColumn(40, 80, TColAlign::caLeft, false);
         },
         "Columns overlap!"},
        {[](TGDIPages& p) {
             p.AddColumn(10, 50, TColAlign::caLeft, false);
             p.AddColumn(50, 80, TColAlign::caLeft, false);
         },
         ""},
        {[](TGDIPages& p) { p.GetColumnInfo(0); }, "GetColumnInfo: index out of range"},
        {[](TGDIPages& p) { p.SetColumnAlign(-1, TColAlign::caRight); },
         "SetColumnAlign: index out of range"},
        {[](TGDIPages& p) { p.SetColumnBold(3); }, "SetColumnBold: index out of range"},
    };
    for (const auto& e : errors) {
        TGDIPages p;
        p.BeginDoc();
        // Each error case runs on a fresh document with no columns of its own.
        EXPECT_EQ(Message([&] { e.call(p); }), QString::fromUtf8(e.error));
    }
}

// Negative currency values are shown in parentheses: -12.50 becomes "(12.50)", right-aligned
// inside a column ending at 100 mm. The CSV field beyond the two columns is dropped, so two rows
// give four runs. A light background gets black text and a dark one white. The page's plain text
// keeps the original values, tab-separated, with CRLF after each row.
TEST(ReportColumns, CurrencyCellsAndBackgrounds)
{
    TGDIPages pages;
    pages.BeginDoc();
    pages.NegsToParenthesesInCurrCols = true;
    pages.AddColumn(10, 60, TColAlign::caLeft, false);
    pages.AddColumn(60, 100, TColAlign::caCurrency, false);
    pages.DrawTextAcrossColsFromCSV(QStringLiteral("loss,-12.50,ignored"), 0x00F0F0F0); // light: black text
    pages.DrawTextAcrossColsFromCSV(QStringLiteral("gain,7.25"), 0x00400000); // dark blue: white text
    pages.EndDoc();
    const std::vector<TTextRun> runs = PageTextRuns(pages, 0);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[1].Text, QStringLiteral("(12.50)"));
    EXPECT_EQ(runs[3].Text, QStringLiteral("7.25"));
    EXPECT_LT(runs[1].Right, pages.MmToPrinterPxX(100));
    EXPECT_NEAR(runs[1].Right, runs[3].Right, 1.0); // right aligned in the column
    EXPECT_EQ(runs[0].Color, 0x000000u);
    EXPECT_EQ(runs[2].Color, 0xFFFFFFu);
    EXPECT_EQ(pages.Page(0).Text, QStringLiteral("loss\t-12.50\r\ngain\t7.25\r\n"));
}

// With word wrap on, "first line\nsecond" takes two lines in the left column. The right cell sits
// on the first line's baseline, and the next row starts one line below "second".
TEST(ReportColumns, WrappedLeftCells)
{
    TGDIPages pages;
    pages.BeginDoc();
    pages.WordWrapLeftCols = true;
    pages.AddColumn(10, 40, TColAlign::caLeft, false);
    pages.AddColumn(40, 80, TColAlign::caRight, false);
    pages.DrawTextAcrossCols({QStringLiteral("first line\nsecond"), QStringLiteral("1.5")});
    pages.DrawTextAcrossCols({QStringLiteral("next"), QStringLiteral("2.5")});
    pages.EndDoc();
    const std::vector<TTextRun> runs = PageTextRuns(pages, 0);
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].Text, QStringLiteral("first line"));
    EXPECT_EQ(runs[1].Text, QStringLiteral("second"));
    EXPECT_EQ(runs[2].Text, QStringLiteral("1.5"));
    EXPECT_EQ(runs[3].Text, QStringLiteral("next"));
    const double line = runs[1].Baseline - runs[0].Baseline;
    EXPECT_GT(line, 10);
    EXPECT_EQ(runs[2].Baseline, runs[0].Baseline);
    EXPECT_NEAR(runs[3].Baseline - runs[1].Baseline, line, 0.5); // the row took two lines
}

TEST(ReportColumns, HeaderRowsOnEveryPageOfATable)
{
    TGDIPages pages;
    pages.BeginDoc();
    pages.AddColumns({50, 50}, TColAlign::caRight);
    pages.AddColumnHeadersFromCSV(QStringLiteral("Time,Temperature"), true, true);
    int row = 0;
    // Rows are drawn until a third page exists and the row count is a multiple of 10. The checks
    // after it expect that stop to still fall on page 3.
    while (pages.PageCount() < 3 || row % 10 != 0)
        pages.DrawTextAcrossCols({QString::number(row), QString::number(row * 2)}), ++row;
    pages.EndDoc();
    ASSERT_EQ(pages.PageCount(), 3);
    QStringList data;
    for (int p = 0; p < 3; ++p) {
        QStringList strings = PageStrings(pages, p);
        ASSERT_GE(strings.size(), 2);
        EXPECT_EQ(strings.mid(0, 2), (QStringList{"Time", "Temperature"})) << "page " << p + 1;
        data += strings.mid(2);
    }
    // After the two header strings on each page come all the rows, in order: none lost at a page
    // end and none drawn twice.
    ASSERT_EQ(data.size(), 2 * row); // no row lost or doubled at the page ends
    for (int r = 0; r < row; ++r)
        EXPECT_EQ(data[2 * r], QString::number(r));
}

// The filler leaves fewer than three lines, and the four-line group does not fit. It moves whole
// to page 2, below the repeated header, and "after" follows it there. The page's plain text holds
// the group and "after" but not the header line.
TEST(ReportColumns, GroupThatDoesNotFitMovesWhole)
{
    TGDIPages pages;
    pages.BeginDoc();
    pages.AddTextToHeader(QStringLiteral("Header"));
    FillUntil(pages, 2);
    pages.BeginGroup();
    // Groups do not nest: a second BeginGroup before EndGroup is refused.
    EXPECT_EQ(Message([&] { pages.BeginGroup(); }), QStringLiteral("Group already started!"));
    const QStringList group = {"group 1", "group 2", "group 3", "group 4"};
    for (const QString& line : group)
        pages.DrawText(line);
    pages.EndGroup();
    pages.DrawText(QStringLiteral("after"));
    pages.EndDoc();
    ASSERT_EQ(pages.PageCount(), 2);
    EXPECT_FALSE(PageStrings(pages, 0).contains(QStringLiteral("group 1")));
    const std::vector<TTextRun> second = PageTextRuns(pages, 1);
    ASSERT_EQ(second.size(), 6u);
    EXPECT_EQ(second[0].Text, QStringLiteral("Header"));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(second[std::size_t(i) + 1].Text, group[i]);
        EXPECT_GT(second[std::size_t(i) + 1].Baseline,
                  second[std::size_t(i)].Baseline); // in order, below the header
    }
    EXPECT_EQ(second[5].Text, QStringLiteral("after"));
    EXPECT_EQ(pages.Page(1).Text, QStringLiteral("group 1\r\ngroup 2\r\ngroup 3\r\ngroup 4\r\nafter\r\n"));
}

// A one-line group that fits stays in place with ordinary line spacing. The 100-line group leaves
// page 1, which keeps only "before", "kept" and "after". Its lines then run over the following
// pages in order.
TEST(ReportColumns, GroupThatFitsStaysInPlaceAndALongOneIsCut)
{
    TGDIPages pages;
    pages.BeginDoc();
    pages.DrawText(QStringLiteral("before"));
    pages.BeginGroup();
    pages.DrawText(QStringLiteral("kept"));
    pages.EndGroup();
    pages.DrawText(QStringLiteral("after"));
    pages.BeginGroup();
    for (int i = 0; i < 100; ++i)
        pages.DrawText(QStringLiteral("long %1").arg(i));
    pages.EndGroup();
    pages.EndDoc();

    const std::vector<TTextRun> first = PageTextRuns(pages, 0);
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(first[1].Text, QStringLiteral("kept"));
    const double line = first[1].Baseline - first[0].Baseline;
    EXPECT_GT(line, 10);
    EXPECT_NEAR(first[2].Baseline - first[1].Baseline, line, 0.5);
    EXPECT_EQ(first.size(), 3u); // the long group left the first page
    QStringList expected;
    for (int i = 0; i < 100; ++i)
        expected << QStringLiteral("long %1").arg(i);
    EXPECT_EQ(AllStrings(pages, 1), expected);
}

// DrawTitle with a name creates a level-1 outline entry and the bookmark "results". Adding
// "results" again returns false, while "table" is new and returns true. DrawTextAt adds one link
// to "results". The outline entry holds its level 1 in Rect.Bottom and the title's top in
// Rect.Top.
TEST(ReportColumns, BookmarksOutlinesAndLinks)
{
    TGDIPages pages;
    pages.BeginDoc();
    pages.DrawTitle(QStringLiteral("Results"), true, 1, QStringLiteral("results"));
    EXPECT_FALSE(pages.AddBookMark(QStringLiteral("results")));
    EXPECT_TRUE(pages.AddBookMark(QStringLiteral("table")));
    pages.DrawTextAt(QStringLiteral("see the results"), 20, QStringLiteral("results"));
    pages.EndDoc();

    ASSERT_EQ(pages.Outline().size(), 1u);
    EXPECT_EQ(pages.Outline()[0].Name, QStringLiteral("Results"));
    EXPECT_EQ(pages.Outline()[0].Ref.Rect.Bottom, 1);
    EXPECT_EQ(pages.Outline()[0].Ref.Rect.Top, 37); // the title's top, at the top margin
    ASSERT_EQ(pages.Links().size(), 1u);
    EXPECT_EQ(pages.Links()[0].Name, QStringLiteral("results"));

    const emf::EmfReader reader(pages.GetMetaFileForPage(0));
    int bookmarks = 0, outlines = 0, links = 0;
    // The page's metafile carries the same references as private comments: two bookmarks, one
    // outline entry and one link. The outline comment repeats the text, level and top.
    for (const emf::PrivateComment& c : emf::ReadPrivateComments(reader)) {
        bookmarks += c.kind == emf::CommentKind::Bookmark;
        outlines += c.kind == emf::CommentKind::Outline;
        links += c.kind == emf::CommentKind::Link;
        if (c.kind == emf::CommentKind::Outline) {
            EXPECT_EQ(c.text, QStringLiteral("Results"));
            EXPECT_EQ(c.level, 1);
            EXPECT_EQ(c.y, 37);
        }
    }
    EXPECT_EQ(bookmarks, 2); // "results" once, "table"
    EXPECT_EQ(outlines, 1);
    EXPECT_EQ(links, 1);
}

TEST(ReportColumns, ReferencesFollowAGroupToTheNextPage)
{
    // A group that moves whole takes its bookmarks, outline entries and links
    // along: they stand to its heading on the next page as they do when the
    // same content is written straight onto that page.
    const auto compose = [](bool grouped) {
        auto pages = std::make_unique<TGDIPages>();
        pages->BeginDoc();
        pages->AddTextToHeader(QStringLiteral("Header"));
        FillUntil(*pages, 2);
        if (grouped)
            pages->BeginGroup();
        else
            pages->NewPage();
        pages->DrawTitle(QStringLiteral("Heading in a group"), false, 1, QStringLiteral("heading"));
        for (int i = 0; i < 3; ++i)
            pages->DrawText(QStringLiteral("group %1").arg(i));
        pages->DrawTextAt(QStringLiteral("see the heading"), 20, QStringLiteral("heading"));
        if (grouped)
            pages->EndGroup();
        pages->EndDoc();
        return pages;
    };
    const auto heading = [](const TGDIPages& pages) {
        for (const TTextRun& run : PageTextRuns(pages, 1))
            if (run.Text == QStringLiteral("Heading in a group"))
                return run.Baseline;
        ADD_FAILURE() << "no heading on page 2";
        return 0.0;
    };
    // The grouped version moves its group to page 2 whole, while the direct version starts page 2
    // with NewPage. Both must end with two pages.
    const auto grouped = compose(true), direct = compose(false);
    ASSERT_EQ(grouped->PageCount(), 2);
    ASSERT_EQ(direct->PageCount(), 2);
    const double groupedHeading = heading(*grouped), directHeading = heading(*direct);
    // An ASSERT failing inside this lambda returns from the lambda only, not from the test.
    const auto same = [&](const std::vector<TNamedReference>& a, const std::vector<TNamedReference>& b) {
        ASSERT_EQ(a.size(), b.size());
        ASSERT_FALSE(a.empty());
        for (std::size_t i = 0; i < a.size(); ++i) {
            SCOPED_TRACE(a[i].Name.toStdString());
            EXPECT_EQ(a[i].Name, b[i].Name);
            EXPECT_EQ(a[i].Ref.Page, 2);
            EXPECT_EQ(b[i].Ref.Page, 2);
            // References are compared by their distance from each version's heading, so a
            // different heading position is allowed but a different offset is not.
            EXPECT_NEAR(a[i].Ref.Rect.Top - groupedHeading, b[i].Ref.Rect.Top - directHeading, 1);
            // The outline vector is recognised by its address. Its Bottom holds the level and is
            // compared as is, while other references compare their heights.
            if (&a != &grouped->Outline()) // an outline entry keeps its level in Bottom
                EXPECT_NEAR(a[i].Ref.Rect.Bottom - a[i].Ref.Rect.Top, b[i].Ref.Rect.Bottom - b[i].Ref.Rect.Top, 1);
            else
                EXPECT_EQ(a[i].Ref.Rect.Bottom, b[i].Ref.Rect.Bottom);
        }
    };
    same(grouped->Outline(), direct->Outline());
    same(grouped->Bookmarks(), direct->Bookmarks());
    same(grouped->Links(), direct->Links());
}

// Both versions play page 1's metafile onto a white image, and the images must be equal pixel for
// pixel.
TEST(ReportColumns, GroupsDrawLikeTheSameContentWrittenDirectly)
{
    // The metafile player sees a page with a group exactly as one written straight through.
    const auto compose = [](bool grouped) {
        auto pages = std::make_unique<TGDIPages>();
        pages->BeginDoc();
        pages->DrawText(QStringLiteral("before the group"));
        if (grouped)
            pages->BeginGroup();
        pages->SetFontStyle(true, false, false);
        pages->DrawText(QStringLiteral("inside, bold"));
        pages->DrawLine(true);
        pages->AddColumns({50, 50});
        pages->DrawTextAcrossCols({QStringLiteral("cell"), QStringLiteral("12.5")}, 0x00E0E0E0);
        if (grouped)
            pages->EndGroup();
        pages->SetFontStyle(false, true, false);
        pages->DrawText(QStringLiteral("after the group"));
        pages->EndDoc();
        return pages;
    };
    const auto picture = [](const TGDIPages& pages) {
        QImage image(794, 1123, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QString error;
        EXPECT_TRUE(emf::PlayEmf(pages.GetMetaFileForPage(0), painter, QRectF(0, 0, 794, 1123), &error))
            << error.toStdString();
        return image;
    };
    const QImage direct = picture(*compose(false)), grouped = picture(*compose(true));
    int ink = 0;
    for (int y = 0; y < direct.height(); ++y)
        for (int x = 0; x < direct.width(); ++x)
            ink += direct.pixel(x, y) != qRgb(255, 255, 255);
    // More than 1000 inked pixels keeps two blank images from passing as equal.
    EXPECT_GT(ink, 1000);
    EXPECT_EQ(direct, grouped);
}

// Handlers called in the middle of drawing rows, header rows or header lines
// (a page break's, the text handler) may change what is being drawn: the drawing
// goes on with what it started with, or with the columns there are now.
TEST(ReportColumns, HandlersChangingWhatIsBeingDrawn)
{
    // Case 1 replaces the columns from a page break while a wrapped row is drawn, yet "wrapped"
    // still reaches the document. Case 2 clears 80 header rows at the third new page, yet the last
    // one, "h79", is still drawn. Case 3 clears the header lines from inside the text conversion
    // of "first", yet "second" is still drawn.
    const struct {
        const char* name;
        std::function<void(TGDIPages&)> write;
        QString expected; // a text the document holds
    } cases[] = {
        {"the columns, by a row's page break",
         [](TGDIPages& pages) {
             pages.WordWrapLeftCols = true;
             pages.AddColumns({50, 50}, TColAlign::caLeft);
             FillUntil(pages, 1);
             // The handler captures pages by reference and is stored in pages itself, so it never
             // outlives what it refers to.
             pages.OnNewPage = [&pages](int) {
                 pages.ClearColumns();
                 pages.AddColumns({100}, TColAlign::caLeft);
             };
             pages.DrawTextAcrossCols({QStringLiteral("wrapped\nrow"), QStringLiteral("gone")});
         },
         QStringLiteral("wrapped")},
        {"the header rows, by a page break within them",
         [](TGDIPages& pages) {
             pages.AddColumns({50, 50}, TColAlign::caLeft);
             for (int i = 0; i < 80; ++i)
                 pages.AddColumnHeaders({QStringLiteral("h%1").arg(i), QStringLiteral("-")});
             pages.OnNewPage = [&pages](int count) {
                 if (count == 3)
                     pages.ClearColumnHeaders();
             };
             pages.DrawTextAcrossCols({QStringLiteral("x"), QStringLiteral("y")});
         },
         QStringLiteral("h79")},
        {"the header lines, by the text handler",
         [](TGDIPages& pages) {
             // Texts of their own (not literals), which ClearHeaders frees.
             pages.AddTextToHeader(QString::fromUtf8("first"));
             pages.AddTextToHeader(QString::fromUtf8("second"));
             pages.OnStringToUnicode = [&pages](const QString& s) {
                 if (s == QStringLiteral("first"))
                     pages.ClearHeaders();
                 return s;
             };
             pages.DrawText(QStringLiteral("body"));
         },
         QStringLiteral("second")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TGDIPages pages;
        pages.BeginDoc();
        c.write(pages);
        // Both handlers are removed before EndDoc, so ending the document runs without them.
        pages.OnNewPage = nullptr;
        pages.OnStringToUnicode = nullptr;
        pages.EndDoc();
        // On failure, the message lists every string the document holds.
        EXPECT_TRUE(AllStrings(pages).contains(c.expected)) << AllStrings(pages).join(u' ').toStdString();
    }
}
