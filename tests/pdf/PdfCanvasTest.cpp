// Canvas operators, text state, text in rectangles and measuring.
#include "pdf/PdfDocument.h"
#include "pdf/PdfImage.h"

#include <QImage>

#include <gtest/gtest.h>

#include <limits>

#include <functional>

using namespace qpdf;

namespace {

// A fresh document with one page. Its clock returns a fixed date and its random source is seeded,
// so the content it writes is the same on every run.
struct Page {
    TPdfDocument doc{false, 0, false, nullptr,
                     TPdfDocumentServices{[] { return PdfEncodeDateTime(2024, 1, 2, 3, 4, 5); },
                                          PdfSeededRandom(5), nullptr}};
    Page()
    {
        doc.SetStandardFontsReplace(true);
        doc.AddPage();
    }
    TPdfCanvas& c() { return *doc.Canvas(); }
    // The whole content stream of the current page, as text.
    std::string Out() { return doc.CurrentPage()->Contents()->Writer().ToPDFString(); }
    // What `draw` adds to the content stream.
    std::string Added(const std::function<void(TPdfCanvas&)>& draw)
    {
        // Finds what `draw` appends by cutting off the earlier length. This works only while
        // drawing appends to the stream and never rewrites what was already there.
        const std::size_t before = Out().size();
        draw(c());
        return Out().substr(before);
    }
};

} // namespace

// Each case draws on its own fresh page, so the expected text is exactly what its calls add and
// nothing carries over from an earlier case.
TEST(PdfCanvas, Operators)
{
    struct Case {
        const char* what;
        std::function<void(TPdfCanvas&)> draw;
        const char* expected;
    };
    // Small numbers are rounded when written, so a width of 0.004 comes out as 0. A dash whose
    // first length is 0 is written as the empty dash. CMYK values are percentages: 100, 50, 0, 25
    // become 1 0.5 0 0.25. Matrix numbers are written with six decimals, unlike the other
    // operators.
    const Case cases[] = {
        {"line width", [](TPdfCanvas& c) { c.SetLineWidth(0.5); }, "0.5 w\n"},
        {"thin line width", [](TPdfCanvas& c) { c.SetLineWidth(0.004); }, "0 w\n"},
        {"empty dash", [](TPdfCanvas& c) { c.SetDash({}, 0); }, "[] 0 d\n"},
        {"dash",
         [](TPdfCanvas& c) {
             c.SetDash({3, 1}, 2);
         },
         "[3 1 ] 2 d\n"},
        {"dash starting with 0",
         [](TPdfCanvas& c) {
             c.SetDash({0, 4}, 0);
         },
         "[] 0 d\n"},
        {"path",
         [](TPdfCanvas& c) {
             c.MoveTo(1, 2.5);
             c.LineTo(-3.1, 4);
             c.Closepath();
             c.Stroke();
         },
         "1 2.5 m\n-3.1 4 l\nh\nS\n"},
        {"curve", [](TPdfCanvas& c) { c.CurveToC(1, 2, 3, 4, 5, 6); }, "1 2 3 4 5 6 c\n"},
        {"rectangle", [](TPdfCanvas& c) { c.Rectangle(10, 20, 30.25, 40); }, "10 20 30.25 40 re\n"},
        {"fill operators",
         [](TPdfCanvas& c) {
             c.EoFill();
             c.FillStroke();
             c.ClosepathEofillStroke();
             c.EoClip();
         },
         "f*\nB\nb*\nW*\n"},
        {"colours",
         [](TPdfCanvas& c) {
             // The colour integer holds red in its low byte. 0x0000FF is red 1, and 0xFF8000 gives
             // red 0, green 128/255 written as 0.5, and blue 1.
             c.SetRGBFillColor(0x0000FF);
             c.SetRGBStrokeColor(0xFF8000);
         },
         "1 0 0 rg\n0 0.5 1 RG\n"},
        {"cmyk", [](TPdfCanvas& c) { c.SetCMYKFillColor(100, 50, 0, 25); }, "1 0.5 0 0.25 k\n"},
        {"matrix", [](TPdfCanvas& c) { c.ConcatToCTM(1, 0, 0, 1, 10, 20); },
         "1.000000 0.000000 0.000000 1.000000 10.000000 20.000000 cm\n"},
        {"text state",
         [](TPdfCanvas& c) {
             c.SetTextRenderingMode(2);
             c.SetTextRise(3);
             c.SetLineCap(1);
         },
         "2 Tr\n3 Ts\n1 J\n"},
        {"word spacing once",
         [](TPdfCanvas& c) {
             // The second call with the same value writes nothing, so only one Tw appears.
             c.SetWordSpace(2);
             c.SetWordSpace(2);
         },
         "2 Tw\n"},
        {"char spacing", [](TPdfCanvas& c) { c.SetCharSpace(-1.5); }, "-1.5 Tc\n"},
        {"horizontal scaling", [](TPdfCanvas& c) { c.SetHorizontalScaling(500); }, "500 Tz\n"},
        {"text out",
         [](TPdfCanvas& c) {
             // The font operator is written before BT, and the parentheses inside the text are
             // escaped with backslashes in the PDF string.
             c.SetFont("Helvetica", 10, 0);
             c.TextOut(5, 6, "a(b)");
         },
         "/F0 10 Tf\nBT\n5 6 Td\n(a\\(b\\)) Tj\nET\n"},
        {"no marked content without layers",
         [](TPdfCanvas& c) {
             // Without optional content, the marked-content calls write nothing at all.
             c.BeginMarkedContent();
             c.EndMarkedContent();
         },
         ""},
        {"new path", [](TPdfCanvas& c) { c.NewPath(); }, "n\n"},
    };
    for (const Case& k : cases) {
        Page p;
        EXPECT_EQ(p.Added(k.draw), k.expected) << k.what;
    }
}

TEST(PdfCanvas, TextStateRangesAndPageSize)
{
    Page p;
    TPdfPage* page = p.doc.CurrentPage();
    // An A4 page. Landscape swaps width and height, and asking for landscape a second time keeps
    // 842 rather than swapping back.
    EXPECT_EQ(page->PageWidth(), 595);
    EXPECT_EQ(page->PageHeight(), 842);
    page->SetPageLandscape(true);
    EXPECT_EQ(page->PageWidth(), 842);
    page->SetPageLandscape(true);
    EXPECT_EQ(page->PageWidth(), 842);
    try {
        // 2001 is one past the highest size accepted (2000, below). The exception's text is the
        // setter's name.
        page->SetFontSize(2001);
        FAIL() << "no error";
    } catch (const EPdfInvalidValue& e) {
        EXPECT_STREQ(e.what(), "SetFontSize");
    }
    // A char space of −31, any word space below 0 and a leading of 301 are refused with an
    // exception.
    EXPECT_THROW(page->SetCharSpace(-31), EPdfInvalidValue);
    EXPECT_THROW(page->SetWordSpace(-0.1), EPdfInvalidValue);
    EXPECT_THROW(page->SetLeading(301), EPdfInvalidValue);
    page->SetFontSize(2000);
    EXPECT_EQ(page->FontSize(), 2000);
    // Horizontal scaling is clamped instead of refused: 5 reads back as 10, and 500 reads back as
    // 300.
    page->SetHorizontalScaling(5);
    EXPECT_EQ(page->HorizontalScaling(), 10);
    p.c().SetHorizontalScaling(500);
    EXPECT_EQ(page->HorizontalScaling(), 300);
    // Values that are not finite are out of every range: refused, nothing written,
    // the old value kept.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Snapshot of the stream taken before the non-finite values. Comparing it after the loop shows
    // that no refused call wrote anything.
    const std::string before = p.Out();
    for (const double bad : {nan, inf, -inf}) {
        EXPECT_THROW(p.c().SetCharSpace(bad), EPdfInvalidValue);
        EXPECT_THROW(p.c().SetWordSpace(bad), EPdfInvalidValue);
        EXPECT_THROW(p.c().SetLeading(bad), EPdfInvalidValue);
        EXPECT_THROW(p.c().SetHorizontalScaling(bad), EPdfInvalidValue);
        EXPECT_THROW(page->SetFontSize(bad), EPdfInvalidValue);
        // the text operators write no number that is not finite either
        EXPECT_THROW(p.c().SetFontAndSize("F1", bad), EPdfInvalidValue);
        EXPECT_THROW(p.c().MoveTextPoint(bad, 0), EPdfInvalidValue);
        EXPECT_THROW(p.c().MoveTextPoint(0, bad), EPdfInvalidValue);
        EXPECT_THROW(p.c().SetTextMatrix(bad, 0, 0, 1, 0, 0), EPdfInvalidValue);
        EXPECT_THROW(p.c().SetTextMatrix(1, 0, 0, 1, 0, bad), EPdfInvalidValue);
        EXPECT_THROW(p.c().TextOut(bad, bad, "a"), EPdfInvalidValue);
        EXPECT_THROW(p.c().TextOut(0, bad, "a"), EPdfInvalidValue);
        EXPECT_THROW(p.c().TextOutW(bad, 0, u"a"), EPdfInvalidValue);
    }
    EXPECT_EQ(p.Out(), before);
    // The earlier values stay: spacings and leading were never set, and scaling 300 and size 2000
    // come from above.
    EXPECT_EQ(page->CharSpace(), 0);
    EXPECT_EQ(page->WordSpace(), 0);
    EXPECT_EQ(page->Leading(), 0);
    EXPECT_EQ(page->HorizontalScaling(), 300);
    EXPECT_EQ(page->FontSize(), 2000);
    // a size out of range writes no font operator
    EXPECT_THROW(p.c().SetFont("Helvetica", 2001, 0), EPdfInvalidValue);
    // No "Tf" appears anywhere, so the refused size also kept SetFont from writing its font
    // operator.
    EXPECT_EQ(p.Out().find("Tf"), std::string::npos);
}

TEST(PdfCanvas, MeasuringText)
{
    Page p;
    // In Helvetica 10 the widths are 5.56 for a and b and 2.78 for a blank. Char spacing is added
    // after each character except the last.
    p.c().SetFont("Helvetica", 10, 0);
    p.c().SetCharSpace(1);
    p.c().SetWordSpace(2);
    // 5.56 + 1 + 5.56 + 1 + 2.78 + 1 - 1: the final blank adds no word spacing
    EXPECT_NEAR(p.c().TextWidth("ab "), 15.9, 1e-9);
    // "a b" is a plus char spacing, then the blank plus char and word spacing, then b with nothing
    // after it: 17.9.
    EXPECT_NEAR(p.c().TextWidth("a b"), 5.56 + 1 + 2.78 + 1 + 2 + 5.56, 1e-9);
    Page q;
    q.c().SetFont("Helvetica", 10, 0);
    const double hel = q.c().TextWidth("Hel"); // 7.22 + 5.56 + 2.22
    EXPECT_NEAR(hel, 15, 1e-9);
    // MeasureText counts how many leading characters fit in the width. A width of exactly 15 fits
    // the three letters "Hel", so a width equal to the text's counts as fitting. A width of 1 fits
    // none, and 1000 fits the whole word.
    EXPECT_EQ(q.c().MeasureText("Hello", hel), 3);
    EXPECT_EQ(q.c().MeasureText("Hello", 1), 0);
    EXPECT_EQ(q.c().MeasureText("Hello", 1000), 5);
    EXPECT_NEAR(q.c().UnicodeTextWidth(u"Hel"), 15, 1e-9);
}

TEST(PdfCanvas, TextRectAlignment)
{
    struct Case {
        TPdfAlignment alignment;
        bool clipping;
        const char* expected;
    };
    // "AA" in Helvetica 10 is 13.34 points wide; the box is 100 points
    const Case cases[] = {
        {TPdfAlignment::paLeftJustify, false, "BT\n10 91.5 Td\n(AA) Tj\nET\n"},
        {TPdfAlignment::paCenter, false, "BT\n53 91.5 Td\n(AA) Tj\nET\n"},
        {TPdfAlignment::paRightJustify, false, "BT\n97 91.5 Td\n(AA) Tj\nET\n"},
        {TPdfAlignment::paLeftJustify, true,
         "q\n10 100 m\n10 80 l\n110 80 l\n110 100 l\nh\nW\nn\nBT\n10 91.5 Td\n(AA) Tj\nET\nQ\n"},
    };
    // The box runs from x 10 to 110 and from y 100 down to 80. Centred text starts at 10 + (100 −
    // 13.34) / 2 = 53.33, and right-justified text at 110 − 13.34 = 96.66; the expected output
    // shows these as 53 and 97. With clipping, the box is drawn as a closed path and made the clip
    // with W n. The text sits inside q … Q, so the clip ends with it.
    for (const Case& k : cases) {
        Page p;
        p.c().SetFont("Helvetica", 10, 0);
        EXPECT_EQ(p.Added([&](TPdfCanvas& c) {
            c.TextRect({10, 100, 110, 80}, "AA", k.alignment, k.clipping);
        }),
                  k.expected);
    }
}

TEST(PdfCanvas, MultilineTextWrapsAtTheRightEdge)
{
    Page p;
    // The box is 40 points wide. "abc " is 24 points, and adding "defg " (30) would pass 40, so
    // "defg " starts a new line. "defg " plus "hi" is 42, so "hi" wraps too, and the CR LF ends
    // the line before "xy". Each new line is T*, which moves down by the leading of 12. Words keep
    // their trailing blank.
    p.c().SetFont("Courier", 10, 0); // 6 points per character
    p.c().SetLeading(12);
    const std::string out = p.Added([](TPdfCanvas& c) {
        c.MultilineTextRect({0, 100, 40, 0}, "abc defg hi\r\nxy", true);
    });
    EXPECT_EQ(out, "BT\n0 91.5 Td\n(abc ) Tj\nT*\n(defg ) Tj\nT*\n(hi) Tj\nT*\n(xy) Tj\nET\n");
    // the last line's own line end is not written
    EXPECT_EQ(p.Added([](TPdfCanvas& c) { c.MultilineTextRect({0, 100, 40, 0}, "ab\r\n", true); }),
              "BT\n0 91.5 Td\n(ab) Tj\nET\n");
    // GetNextWord returns the next word with its trailing blank and moves index past it. At the
    // end of the text it returns an empty string.
    std::size_t index = 0;
    EXPECT_EQ(TPdfCanvas::GetNextWord("ab cd", index), "ab ");
    EXPECT_EQ(TPdfCanvas::GetNextWord("ab cd", index), "cd");
    EXPECT_EQ(TPdfCanvas::GetNextWord("ab cd", index), "");
}

TEST(PdfCanvas, ShapesAndXObjects)
{
    Page p;
    // The ellipse starts at the left middle of the 200 × 100 box, (0,50), and is four curves. Its
    // last control points sit about 0.5523 of each semi-axis from the centre (100,50): 100 − 55.23
    // = 44.77 and 50 + 27.61 = 77.61. Counting 'c' works because the text holds only numbers, m
    // and c.
    const std::string ellipse = p.Added([](TPdfCanvas& c) { c.Ellipse(0, 0, 200, 100); });
    EXPECT_EQ(ellipse.substr(0, 7), "0 50 m\n");
    EXPECT_EQ(std::count(ellipse.begin(), ellipse.end(), 'c'), 4);
    EXPECT_EQ(ellipse.substr(ellipse.size() - 25), "44.77 100 0 77.61 0 50 c\n");
    // The rounded rectangle with corner size 20 × 10 starts 10 in from the left on the bottom edge
    // and draws a line to 90. Its corner curve's first control point is 95.52, again about 0.5523
    // of the corner's x radius of 10 past 90. The path closes with h.
    const std::string round = p.Added([](TPdfCanvas& c) { c.RoundRect(0, 0, 100, 50, 20, 10); });
    EXPECT_EQ(round.substr(0, 26), "10 0 m\n90 0 l\n95.52 0 100 ");
    EXPECT_EQ(round.substr(round.size() - 2), "h\n");
    try {
        // An XObject name that was never added to the document is refused, and the message names
        // it.
        p.c().DrawXObject(0, 0, 10, 10, "Nope");
        FAIL() << "no error";
    } catch (const EPdfInvalidValue& e) {
        EXPECT_STREQ(e.what(), "DrawXObject: unknown Nope");
    }
}

TEST(PdfCanvas, LogicalCoordinatesAndArcs)
{
    Page p;
    TPdfCanvas::TMapping& m = p.c().Mapping();
    // The device scale gives 0.75 points per pixel. A window of 200 over a view of 100 puts two
    // logical units in each pixel. So logical 200 is 100 pixels, or 75 points, and y is measured
    // down from the top of the 842-point page.
    m.DevScaleX = m.DevScaleY = 0.75f; // 96 pixels per inch
    m.WinSize = {200, 200};
    m.ViewSize = {100, 100}; // two logical units per pixel
    EXPECT_DOUBLE_EQ(p.c().ToPdfX(200), 75);
    EXPECT_DOUBLE_EQ(p.c().ToPdfY(200), 842 - 75);
    // 101 gives 37.5, which is (101 − 1) / 2 × 0.75, not 101 / 2 × 0.75 = 37.875.
    const TPdfRect r = p.c().ToPdfRect(0, 0, 101, 101, true);
    EXPECT_FLOAT_EQ(r.Left, 0);
    EXPECT_FLOAT_EQ(r.Right, 37.5f);
    EXPECT_FLOAT_EQ(r.Top, 842 - 37.5f);
    EXPECT_FLOAT_EQ(r.Bottom, 842);
    TPdfPoint32 position{-1, -1};
    // The arc's start (100,0) maps to (37.5,842). The output opens with a line and a move there,
    // followed by four curves. The position comes back in logical units at the arc's end, (0,100).
    const std::string arc = p.Added([&](TPdfCanvas& c) {
        c.LogicalArc(0, 0, 201, 201, 100, 0, 0, 100, true, TArcKind::ArcTo, position);
    });
    EXPECT_EQ(arc.substr(0, 27), "37.5 842 l\n37.5 842 m\n37.5 ");
    EXPECT_EQ(std::count(arc.begin(), arc.end(), 'c'), 4);
    EXPECT_EQ(position.X, 0);
    EXPECT_EQ(position.Y, 100);
    // a box one unit wide: the pie's move to the centre and its lines stay, the arc is flat
    const std::string flat = p.Added([&](TPdfCanvas& c) {
        c.LogicalArc(0, 0, 1, 201, 100, 0, 0, 100, true, TArcKind::Pie, position);
    });
    EXPECT_EQ(flat.substr(0, 18), "0 842 m\n0 842 l\n0 ") << flat;
    EXPECT_EQ(flat.substr(flat.size() - 10), "c\n0 842 l\n") << flat;
    EXPECT_EQ(flat.find_first_not_of("0123456789. \nmlc"), std::string::npos) << "only x 0: " << flat;
}

TEST(PdfCanvas, XObjectsAndMarkedContent)
{
    Page p;
    p.doc.AddXObject("Pic", new TPdfImage(&p.doc, QImage(2, 2, QImage::Format_RGB32)));
    // Drawing an XObject scales it to the 30 × 40 box at (10,20) inside its own q … Q. AddXObject
    // has already put the image into the page's XObject resources.
    EXPECT_EQ(p.Added([](TPdfCanvas& c) { c.DrawXObject(10, 20, 30, 40, "Pic"); }),
              "q\n30.000000 0.000000 0.000000 40.000000 10.000000 20.000000 cm\n/Pic Do\nQ\n");
    TPdfDictionary* xobjects =
        p.doc.CurrentPage()->PdfDictionaryByName("Resources")->PdfDictionaryByName("XObject");
    EXPECT_NE(xobjects->ValueByName("Pic"), nullptr);
    // DrawXObjectEx first clips to the rectangle 1 2 3 4, then places the object as DrawXObject
    // does.
    EXPECT_EQ(p.Added([](TPdfCanvas& c) { c.DrawXObjectEx(0, 0, 5, 5, 1, 2, 3, 4, "Pic"); }).substr(0, 21),
              "q\n1 2 3 4 re\nW\nn\n5.00");
    EXPECT_FALSE(p.c().IsNewPath());

    // With optional content on, BeginMarkedContent given a group names it as oc plus the group's
    // object number. Without a group it writes a plain /OC BMC. The page's Properties resource
    // maps that name back to the group.
    TPdfDocument layered(false, 0, false, nullptr, {[] { return 45000.0; }, PdfSeededRandom(1), nullptr});
    layered.SetUseOptionalContent(true);
    layered.AddPage();
    TPdfOptionalContentGroup* group = layered.CreateOptionalContentGroup(nullptr, u"Grid", true);
    layered.Canvas()->BeginMarkedContent(group);
    layered.Canvas()->EndMarkedContent();
    layered.Canvas()->BeginMarkedContent();
    const std::string name = "oc" + std::to_string(group->ObjectNumber());
    EXPECT_EQ(layered.CurrentPage()->Contents()->Writer().ToPDFString(),
              "/OC /" + name + " BDC\nEMC\n/OC BMC\n");
    EXPECT_EQ(layered.CurrentPage()
                  ->PdfDictionaryByName("Resources")
                  ->PdfDictionaryByName("Properties")
                  ->ValueByName(name),
              group);
}

TEST(PdfCanvas, LogFontSelection)
{
    Page p;
    // With standard fonts not replaced, a bold Arial request resolves to the font named
    // "LiberationSans,Bold". Asking again by name with the bold style, or with the LogFont read
    // back from that font, returns the same object. So only /F0 is selected: the repeat at 12
    // writes nothing, and the change to 14 writes a second Tf.
    p.doc.SetStandardFontsReplace(false);
    TPdfLogFont bold;
    bold.Weight = 700;
    bold.FaceName = u"Arial";
    bold.PitchAndFamily = 1;
    TPdfFont* first = p.c().SetFont(bold, 12);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Name(), "LiberationSans,Bold");
    EXPECT_EQ(p.c().SetFont("Arial", 12, pfsBold), first);
    // a registered face of the same description is found again
    TPdfLogFont same = dynamic_cast<TPdfFontTrueType*>(first)->LogFont();
    EXPECT_EQ(p.c().SetFont(same, 14), first);
    EXPECT_EQ(p.Out(), "/F0 12 Tf\n/F0 14 Tf\n");
}
