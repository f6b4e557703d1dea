// Metafile records rendered into page content: paths, pens and brushes, state,
// clipping, text fitting and the private comment records.
#include "pdf/PdfDocument.h"
#include "pdf/PdfRenderEmf.h"
#include "platform/emf/EmfComments.h"
#include "platform/emf/EmfReader.h"
#include "platform/emf/EmfWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <regex>
#include <sstream>

using namespace qpdf;
using namespace emf;

namespace {

// Operands of a hand-built record.
struct Ops {
    // Operand bytes accumulate here in call order. Each helper returns *this, so a record's
    // operands can be chained in one expression.
    QByteArray b;
    // Writes the value least significant byte first. For example, 0x01020304 becomes the bytes 04
    // 03 02 01.
    Ops& u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
        return *this;
    }
    // Writes the two's-complement bit pattern, so -1 becomes FF FF FF FF.
    Ops& i32(std::int32_t v) { return u32(std::uint32_t(v)); }
    Ops& u16(std::uint16_t v)
    {
        b.append(char(v & 0xFF));
        b.append(char(v >> 8));
        return *this;
    }
    // A point is x then y, eight bytes in all.
    Ops& pt(int x, int y) { return i32(x).i32(y); }
    // The order is left, top, right, bottom, as the rectangle operands of the records expect.
    Ops& rect(int l, int t, int r, int bm) { return i32(l).i32(t).i32(r).i32(bm); }
    // memcpy moves the IEEE bit pattern into an integer without a pointer cast, then u32 writes it
    // little-endian.
    Ops& f32(float v)
    {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        return u32(u);
    }
};

using Draw = std::function<void(EmfWriter&)>;

// Holds one document with a fixed date and a seeded random source, so the output repeats from run
// to run. Render may be called more than once on the same page.
struct Rendered {
    TPdfDocument doc{true, 0, false, nullptr,
                     TPdfDocumentServices{[] { return PdfEncodeDateTime(2024, 1, 2, 3, 4, 5); },
                                          PdfSeededRandom(5), nullptr}};
    Rendered()
    {
        // Answers the document's printer-resolution query with a fixed 600 by 600. The page is
        // added before any rendering because Render writes into the current page's contents.
        doc.SetPrinterResolutionQuery([] { return TPdfPoint32{600, 600}; });
        doc.AddPage();
    }
    // Builds a 1000 by 1000 pixel metafile at 96 dpi, lets draw add its records and reads the
    // result back. It renders onto the page and returns only the content this call added.
    std::string Render(const Draw& draw, const TPdfRenderOptions& options = {})
    {
        EmfWriter w(QSize(1000, 1000), 96);
        draw(w);
        const EmfReader reader(w.finish());
        // EXPECT rather than ASSERT, because the function returns a string; a reader that fails is
        // still passed to the renderer.
        EXPECT_TRUE(reader.ok());
        // The page may already hold content from an earlier Render on the same document. The size
        // before this call marks where the new content starts.
        const std::size_t before = Out().size();
        RenderMetaFile(*doc.Canvas(), reader, options);
        return Out().substr(before);
    }
    std::string Out() { return doc.CurrentPage()->Contents()->Writer().ToPDFString(); }
};

// Each call uses a fresh document, so colours, pens and fonts written by one case can't affect
// what the next case writes.
std::string Render(const Draw& draw, const TPdfRenderOptions& options = {})
{
    Rendered r;
    return r.Render(draw, options);
}

// Counts occurrences that don't overlap. The search resumes past each whole match, so
// Count("aaaa", "aa") is 2.
int Count(const std::string& s, const std::string& what)
{
    int n = 0;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size()))
        ++n;
    return n;
}

void Pen(EmfWriter& w, std::uint32_t, std::uint32_t style, int width, std::uint32_t color)
{
    // The handle comes from the writer, so successive pens and brushes get distinct handles. The
    // pen is selected right after it is created.
    const std::uint32_t handle = w.newHandle();
    w.createPen(handle, style, width, color);
    w.selectObject(handle);
}

void Brush(EmfWriter& w, std::uint32_t, std::uint32_t color)
{
    const std::uint32_t handle = w.newHandle();
    // The brush style is always solid; only the colour varies.
    w.createBrush(handle, BS_SOLID, color);
    w.selectObject(handle);
}

} // namespace

// Page height 842 points; one metafile pixel is 0.75 point.
TEST(PdfRenderEmf, HeaderAndEndOnly)
{
    // An empty metafile still yields the save and restore pair that brackets every rendering.
    EXPECT_EQ(Render([](EmfWriter&) {}), "q\nQ\n");
}

TEST(PdfRenderEmf, RecordGoldens)
{
    // Each case's output is matched as a whole against its pattern. Matching the whole string
    // means unexpected trailing content fails the case.
    struct Case {
        const char* what;
        Draw draw;
        const char* expected; // regular expression over the whole content
    };
    const Case cases[] = {
        {"move and line outside a path",
         [](EmfWriter& w) {
             // Pixel (100, 100) becomes 75 points across and 842 - 75 = 767 points up.
             w.moveTo({100, 100});
             w.record(EMR_LINETO, Ops().pt(200, 100).b);
         },
         R"(q\n0 0 0 RG\n\[\] 0 d\n1 J\n0\.75 w\n75 767 m\n150 767 l\nS\nQ\n)"},
        {"line inside a path bracket is stroked at the stroke record",
         [](EmfWriter& w) {
             // Inside a path bracket the moves are written at once. The pen state is written only
             // at the stroke record, as the expected output shows.
             w.simple(EMR_BEGINPATH);
             w.moveTo({100, 100});
             w.record(EMR_LINETO, Ops().pt(200, 100).b);
             w.simple(EMR_ENDPATH);
             w.record(EMR_STROKEPATH, Ops().rect(0, 0, 0, 0).b);
         },
         R"(q\nn\n0 842 m\n75 767 m\n0 0 0 RG\n\[\] 0 d\n1 J\n0\.75 w\n150 767 l\nS\nn\nQ\n)"},
        {"poly-polyline of two figures: one stroke",
         [](EmfWriter& w) {
             // Two figures of three points each. Both go into a single path that is stroked once.
             w.polyPoly(EMR_POLYPOLYLINE, EMR_POLYPOLYLINE16, {3, 3},
                        {{0, 0}, {100, 0}, {100, 100}, {200, 0}, {300, 0}, {300, 100}});
         },
         R"(q\n.*n\n0 842 m\n75 842 l\n75 767 l\n150 842 m\n225 842 l\n225 767 l\nS\nQ\n)"},
        {"poly-polygon, alternate filling",
         [](EmfWriter& w) {
             // A COLORREF holds red in its low byte, so 0x0000FF is written as 1 0 0 rg.
             Brush(w, 1, 0x0000FF);
             // Each polygon is closed by an explicit line back to its first point. The pattern
             // expects B*, the even-odd fill and stroke.
             w.polyPoly(EMR_POLYPOLYGON, EMR_POLYPOLYGON16, {3, 3},
                        {{0, 0}, {100, 0}, {100, 100}, {200, 0}, {300, 0}, {300, 100}});
         },
         R"(q\n.*1 0 0 rg\nn\n0 842 m\n75 842 l\n75 767 l\n0 842 l\n150 842 m\n225 842 l\n225 767 l\n150 842 l\nB\*\nQ\n)"},
        {"poly-draw: move, curve, line with close",
         [](EmfWriter& w) {
             Ops o;
             // Bounds and a count of five come first, then the five points. The point-type bytes
             // follow, one per point.
             o.rect(0, 0, 0, 0).u32(5).pt(0, 0).pt(100, 0).pt(100, 100).pt(0, 100).pt(0, 200);
             o.b.append(QByteArray("\x06\x04\x04\x04\x03", 5));
             w.record(EMR_POLYDRAW, o.b);
         },
         R"(q\n.*0 842 m\n75 842 75 767 0 767 c\n0 692 l\n0 842 l\nS\nQ\n)"},
        {"dotted pen", [](EmfWriter& w) {
             // A dotted pen of width 1 is written as the dash array [1 1 ].
             Pen(w, 1, PS_DOT, 1, 0);
             w.moveTo({0, 0});
             // Outside a path each LINETO is stroked on its own. The second line therefore starts
             // again with its own m at 7.5 842.
             w.record(EMR_LINETO, Ops().pt(10, 0).b);
             w.record(EMR_LINETO, Ops().pt(20, 0).b);
         },
         R"(q\n0 0 0 RG\n\[1 1 \] 0 d\n1 J\n0\.75 w\n0 842 m\n7\.5 842 l\nS\n7\.5 842 m\n15 842 l\nS\nQ\n)"},
        {"rectangle gradient is a solid rectangle",
         [](EmfWriter& w) {
             Ops o;
             // Bounds, two vertices, one mesh element and mode 0. The vertices carry 16-bit colour
             // channels and the mesh joins vertices 0 and 1. The expected 0 767 75 75 re is the
             // 100 by 100 pixel rectangle.
             o.rect(0, 0, 100, 100).u32(2).u32(1).u32(0);
             o.pt(0, 0).u16(0xFF00).u16(0).u16(0).u16(0);
             o.pt(100, 100).u16(0).u16(0).u16(0xFF00).u16(0);
             o.u32(0).u32(1);
             w.record(EMR_GRADIENTFILL, o.b);
         },
         R"(q\nn\n0 767 75 75 re\nf\nQ\n)"},
        {"a line after a painted poly-polygon is stroked",
         [](EmfWriter& w) {
             // A line drawn after a filled and stroked poly-polygon must still get its own stroke.
             w.polyPoly(EMR_POLYPOLYGON, EMR_POLYPOLYGON16, {3}, {{0, 0}, {100, 0}, {100, 100}});
             w.moveTo({0, 200});
             w.record(EMR_LINETO, Ops().pt(100, 200).b);
         },
         R"(q\n.*S\n0 692 m\n75 692 l\nS\nQ\n)"},
        {"light grey stock brush is GDI's",
         [](EmfWriter& w) {
             // Light grey is 192 of 255 on each channel, written as 0.75.
             w.selectObject(StockObject | LTGRAY_BRUSH);
             w.box(EMR_RECTANGLE, QRect(QPoint(0, 0), QPoint(100, 100)));
         },
         R"(q\n.*0\.75 0\.75 0\.75 rg\n.*re\nB\nQ\n)"},
        // the clip of INTERSECTCLIPRECT 0..399 x 0..99 pixels
        {"a clip rectangle clips the lines under it, and only those",
         [](EmfWriter& w) {
             // The save comes before the clip, so the restore removes the clip. The first polyline
             // falls inside the inner q…Q and the second after it.
             w.simple(EMR_SAVEDC);
             // The inclusive edges 399 and 99 give 399 × 0.75 = 299.25 and 99 × 0.75 = 74.25. The
             // bottom is 842 - 74.25 = 767.75.
             w.intersectClipRect(QRect(0, 0, 400, 100));
             w.poly(EMR_POLYLINE, EMR_POLYLINE16, {{10, 0}, {10, 500}});
             w.restoreDC();
             w.poly(EMR_POLYLINE, EMR_POLYLINE16, {{20, 0}, {20, 500}});
         },
         R"(q\nq\n0 767\.75 299\.25 74\.25 re\nW\nn\n0 0 0 RG\n.*7\.5 842 m\n7\.5 467 l\nS\nQ\n)"
         R"(0 0 0 RG\n.*15 842 m\n15 467 l\nS\nQ\n)"},
        {"a clip in logical units goes through the world transform",
         [](EmfWriter& w) {
             // Logical right 99 and bottom 49 scale by 2 to 198 and 98 pixels. That gives 148.5 by
             // 73.5 points, and 842 - 73.5 = 768.5.
             w.setWorldTransform(2.0);
             w.intersectClipRect(QRect(0, 0, 100, 50));
             w.box(EMR_RECTANGLE, QRect(QPoint(0, 0), QPoint(300, 300)));
         },
         R"(q\nq\n0 768\.5 148\.5 73\.5 re\nW\nn\n.*re\nS\nQ\nQ\n)"},
        {"a path bracket keeps the clip it was begun under",
         [](EmfWriter& w) {
             // The clip is set before the bracket begins. The narrower clip added after ENDPATH is
             // absent from the expected output.
             w.intersectClipRect(QRect(0, 0, 400, 100));
             w.simple(EMR_BEGINPATH);
             w.moveTo({100, 0});
             w.record(EMR_LINETO, Ops().pt(100, 500).b);
             w.simple(EMR_ENDPATH);
             w.intersectClipRect(QRect(0, 0, 200, 50));
             w.record(EMR_STROKEPATH, Ops().rect(0, 0, 0, 0).b);
         },
         R"(q\nq\n0 767\.75 299\.25 74\.25 re\nW\nn\nn\n0 842 m\n75 842 m\n.*75 467 l\nS\nn\nQ\nQ\n)"},
        {"PATCOPY and region fills keep to the clip",
         [](EmfWriter& w) {
             w.intersectClipRect(QRect(0, 0, 400, 100));
             w.selectObject(StockObject | BLACK_BRUSH);
             Ops blt;
             // The destination is 0, 0, 1000, 1000 with raster operation PATCOPY and source origin
             // 0, 0. Next comes an identity source transform. The six zero words leave the record
             // with no source bitmap.
             blt.rect(0, 0, 0, 0).rect(0, 0, 1000, 1000).u32(PATCOPY).i32(0).i32(0);
             blt.f32(1).f32(0).f32(0).f32(1).f32(0).f32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
             w.record(EMR_BITBLT, blt.b);
             // Region data size 0, then the stock black brush handle. The pattern expects the fill
             // as a rectangle inside the clip's q.
             w.record(EMR_FILLRGN, Ops().rect(0, 0, 999, 999).u32(0).u32(StockObject | BLACK_BRUSH).b);
         },
         R"(q\nq\n0 767\.75 299\.25 74\.25 re\nW\nn\n.*re\nf\n.*re\nf\nQ\nQ\n)"},
        {"miter limit is a single",
         [](EmfWriter& w) { w.record(EMR_SETMITERLIMIT, Ops().f32(10.0f).b); },
         R"(q\n10 M\nQ\n)"},
        {"miter limit of 0.1 or less is not written",
         [](EmfWriter& w) { w.record(EMR_SETMITERLIMIT, Ops().f32(0.1f).b); },
         R"(q\nQ\n)"},
    };
    for (const Case& c : cases) {
        const std::string out = Render(c.draw);
        // ".*" may span lines
        const std::string pattern = std::regex_replace(c.expected, std::regex(R"(\.\*)"), R"([\s\S]*)");
        EXPECT_TRUE(std::regex_match(out, std::regex(pattern)))
            << c.what << ":\n" << out;
    }
}

TEST(PdfRenderEmf, ColoursAndPenWrittenOnce)
{
    const std::string out = Render([](EmfWriter& w) {
        // Both rectangles share this pen and the brush below. Colours and width should be written
        // for the first rectangle only and reused for the second.
        Pen(w, 1, PS_SOLID, 2, 0x00FF00);
        Brush(w, 2, 0x0000FF);
        // QRect takes x, y, width and height, so the two boxes don't overlap.
        w.box(EMR_RECTANGLE, QRect(0, 0, 50, 50));
        w.box(EMR_RECTANGLE, QRect(100, 100, 50, 50));
    });
    EXPECT_EQ(Count(out, " rg\n"), 1) << out;
    EXPECT_EQ(Count(out, " RG\n"), 1) << out;
    EXPECT_EQ(Count(out, " w\n"), 1) << out;
    EXPECT_EQ(Count(out, "re\nB\n"), 2) << out;
}

TEST(PdfRenderEmf, StateFaultsMended)
{
    // saves far beyond the state stack neither end the rendering nor lose the drawing after them
    const std::string deep = Render([](EmfWriter& w) {
        // Forty saves followed by forty-five restores, so the restores outnumber the saves.
        for (int i = 0; i < 40; ++i)
            w.simple(EMR_SAVEDC);
        for (int i = 0; i < 45; ++i)
            w.record(EMR_RESTOREDC, Ops().i32(-1).b);
        w.moveTo({0, 0});
        w.record(EMR_LINETO, Ops().pt(100, 0).b);
    });
    // The line after them must still be drawn, stroked and followed by the final Q.
    EXPECT_NE(deep.find("0 842 m\n75 842 l\nS\nQ\n"), std::string::npos) << deep;

    // an empty window extent is refused: the mapping stays as it was
    const std::string extents = Render([](EmfWriter& w) {
        // Window 1000 mapped onto viewport 500 halves both axes. After the zero extent is refused,
        // the line from (0, 200) to (100, 200) becomes pixels (0, 100) to (50, 100), that is 0 767
        // m and 37.5 767 l.
        w.setValue(EMR_SETMAPMODE, MM_ANISOTROPIC);
        w.record(EMR_SETWINDOWEXTEX, Ops().pt(1000, 1000).b);
        w.record(EMR_SETVIEWPORTEXTEX, Ops().pt(500, 500).b);
        w.record(EMR_SETWINDOWEXTEX, Ops().pt(0, 0).b);
        w.moveTo({0, 200});
        w.record(EMR_LINETO, Ops().pt(100, 200).b);
    });
    EXPECT_NE(extents.find("0 767 m\n37.5 767 l\nS\n"), std::string::npos) << extents;
}

namespace {

void Font(EmfWriter& w, std::uint32_t, int height, const char* face = "Liberation Sans")
{
    const std::uint32_t handle = w.newHandle();
    // A negative height is handled as GDI does: it gives the character height in logical units.
    // Weight 400 is normal.
    LogFont lf;
    lf.height = height;
    lf.weight = 400;
    lf.faceName = QString::fromLatin1(face);
    w.createFont(handle, lf);
    w.selectObject(handle);
}

} // namespace

// One inch in each metric mode, and an isotropic mapping, land where the
// metafile's own player puts them: 96 metafile pixels of 0.75 point.
TEST(PdfRenderEmf, MappingModesAgreeWithThePlayer)
{
    struct Case {
        const char* what;
        std::uint32_t mode;
        int x, y; // logical end of a line from (0, 0)
        const char* expected;
    };
    const Case cases[] = {
        {"lometric", MM_LOMETRIC, 254, -254, "0 842 m\n72 770 l\n"},
        {"himetric", MM_HIMETRIC, 2540, -2540, "0 842 m\n72 770 l\n"},
        {"loenglish", MM_LOENGLISH, 100, -100, "0 842 m\n72 770 l\n"},
        {"hienglish", MM_HIENGLISH, 1000, -1000, "0 842 m\n72 770 l\n"},
        {"twips", MM_TWIPS, 1440, -1440, "0 842 m\n72 770 l\n"},
        // window 1000 x 1000 onto a viewport 500 x -250: a quarter on both axes
        {"isotropic", MM_ISOTROPIC, 400, -400, "0 842 m\n75 767 l\n"},
        // without extents of its own the isotropic mode maps as the metric one
        {"isotropic, no extents", MM_ISOTROPIC, 254, -254, "0 842 m\n72 770 l\n"},
    };
    for (const Case& c : cases) {
        const std::string out = Render([&](EmfWriter& w) {
            w.setValue(EMR_SETMAPMODE, c.mode);
            // Both isotropic cases share the mode, so the name picks out the one that sets
            // extents.
            if (c.mode == MM_ISOTROPIC && std::string_view(c.what) == "isotropic") {
                w.record(EMR_SETWINDOWEXTEX, Ops().pt(1000, 1000).b);
                w.record(EMR_SETVIEWPORTEXTEX, Ops().pt(500, -250).b);
            }
            w.moveTo({0, 0});
            w.record(EMR_LINETO, Ops().pt(c.x, c.y).b);
        });
        EXPECT_NE(out.find(c.expected), std::string::npos) << c.what << "\n" << out;
    }
}

// Records at the ends of the 32-bit range render without overflow (the
// sanitized build stops at any) and write finite numbers.
TEST(PdfRenderEmf, ExtremeCoordinates)
{
    constexpr int kMax = INT_MAX, kMin = INT_MIN;
    // Builds BITBLT operands for a given destination origin and size, with the same PATCOPY and
    // identity source transform as the golden case.
    const auto blt = [](int x, int y, int cx, int cy) {
        Ops o;
        o.rect(0, 0, 0, 0).i32(x).i32(y).i32(cx).i32(cy).u32(PATCOPY).i32(0).i32(0);
        o.f32(1).f32(0).f32(0).f32(1).f32(0).f32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
        return o.b;
    };
    struct Case {
        const char* what;
        Draw draw;
    };
    const Case cases[] = {
        {"rectangle", [](EmfWriter& w) { w.record(EMR_RECTANGLE, Ops().rect(0, 0, kMax, kMax).b); }},
        {"ellipse", [](EmfWriter& w) { w.record(EMR_ELLIPSE, Ops().rect(kMin, kMin, kMax, kMax).b); }},
        {"region fill",
         [](EmfWriter& w) {
             w.record(EMR_FILLRGN, Ops().rect(0, 0, kMax, kMax).u32(0).u32(StockObject | BLACK_BRUSH).b);
         }},
        {"clip rectangle",
         [](EmfWriter& w) {
             // Left and top are above right and bottom here, so the rectangle is inverted.
             w.record(EMR_INTERSECTCLIPRECT, Ops().rect(kMax, kMax, kMin, kMin).b);
             w.box(EMR_RECTANGLE, QRect(0, 0, 10, 10));
         }},
        {"arc",
         [](EmfWriter& w) { w.record(EMR_ARC, Ops().rect(0, 0, 100, 100).pt(kMin, kMin).pt(kMax, 0).b); }},
        {"round rectangle",
         [](EmfWriter& w) { w.record(EMR_ROUNDRECT, Ops().rect(0, 0, 100, 100).pt(kMin, kMin).b); }},
        {"opaque text",
         [](EmfWriter& w) {
             Font(w, 1, -20);
             w.selectObject(StockObject | BLACK_BRUSH);
             w.setValue(EMR_SETBKMODE, OPAQUE);
             // Four advances of kMax / 2 add up to far more than 32 bits can hold, starting near
             // the top of the range.
             w.text({kMax - 5, kMax - 5}, QStringLiteral("Wide"), {kMax / 2, kMax / 2, kMax / 2, kMax / 2},
                    QRect(), GM_COMPATIBLE);
         }},
        {"metric mode with the largest window",
         [](EmfWriter& w) {
             // The extreme window and viewport extents stay in force while each of the three modes
             // is selected. A line to the far corner is drawn under each mode.
             w.record(EMR_SETWINDOWEXTEX, Ops().pt(kMax, kMax).b);
             w.record(EMR_SETVIEWPORTEXTEX, Ops().pt(kMin, 1).b);
             for (const std::uint32_t mode : {MM_LOMETRIC, MM_TWIPS, MM_ISOTROPIC}) {
                 w.setValue(EMR_SETMAPMODE, mode);
                 w.record(EMR_LINETO, Ops().pt(kMax, kMin).b);
             }
         }},
        {"pattern blit", [&](EmfWriter& w) {
             w.selectObject(StockObject | BLACK_BRUSH);
             // One blit uses the largest origin and size and the other the smallest.
             w.record(EMR_BITBLT, blt(kMax, kMax, kMax, kMax));
             w.record(EMR_BITBLT, blt(kMin, kMin, kMin, kMin));
         }},
    };
    for (const Case& c : cases) {
        const std::string out = Render(c.draw);
        ASSERT_GE(out.size(), 2u) << c.what;
        // The rendering must have run to its closing restore.
        EXPECT_EQ(out.substr(out.size() - 2), "Q\n") << c.what;
        // Matching is case-insensitive, so nan, inf and their upper-case forms all fail the case.
        EXPECT_FALSE(std::regex_search(out, std::regex("nan|inf", std::regex::icase)))
            << c.what << "\n" << out;
    }
}

TEST(PdfRenderEmf, ClippedTextAndCachesAfterIt)
{
    const std::string out = Render([](EmfWriter& w) {
        Font(w, 1, -20);
        // The value has bits set above the low 24. The expectation below wants it written as
        // black.
        w.setValue(EMR_SETTEXTCOLOR, 0x1FFFFFFF);
        w.setValue(EMR_SETBKMODE, TRANSPARENT);
        Pen(w, 2, PS_SOLID, 1, 0x0000FF);
        // This line is drawn before the save, so its pen colour and width are already written, and
        // cached, when the clip's q opens.
        w.moveTo({0, 0});
        w.record(EMR_LINETO, Ops().pt(100, 0).b);
        w.simple(EMR_SAVEDC);
        w.intersectClipRect(QRect(0, 0, 400, 100));
        // The last QRect is the record's own clip rectangle for the text.
        w.text({10, 50}, QStringLiteral("Clip"), {}, QRect(10, 30, 60, 30), GM_COMPATIBLE);
        w.restoreDC();
        // Drawn after the restore. The pen must be written again here, because the Q undid what
        // was set inside.
        w.record(EMR_LINETO, Ops().pt(200, 0).b);
    });
    // the clip rectangle of INTERSECTCLIPRECT: 0..399 x 0..99 pixels
    EXPECT_NE(out.find("q\nn\n0 767.75 299.25 74.25 re\nh\nW\nn\n"), std::string::npos) << out;
    EXPECT_NE(out.find("0 0 0 rg\nBT\n"), std::string::npos) << "text colour 0x1FFFFFFF is black\n" << out;
    // The text's ET followed by Q marks the end of the clipped block; everything after it was
    // drawn with restored state.
    const std::size_t q = out.find("ET\nQ\n");
    ASSERT_NE(q, std::string::npos) << out;
    const std::string after = out.substr(q);
    EXPECT_NE(after.find(" RG\n"), std::string::npos) << "stroke colour written again after Q\n" << out;
    EXPECT_NE(after.find(" w\n"), std::string::npos) << "width written again after Q\n" << out;
}

// The clip's Q takes back the font and colours set under it: the text after it
// selects its font again, the line after it its pen.
TEST(PdfRenderEmf, StateAfterTheClipOfPaths)
{
    const std::string out = Render([](EmfWriter& w) {
        Font(w, 1, -20);
        w.setValue(EMR_SETBKMODE, TRANSPARENT);
        w.simple(EMR_SAVEDC);
        w.intersectClipRect(QRect(0, 0, 400, 100));
        w.poly(EMR_POLYLINE, EMR_POLYLINE16, {{10, 0}, {10, 500}});
        w.text({10, 50}, QStringLiteral("In"), {}, QRect(), GM_COMPATIBLE);
        w.restoreDC();
        w.text({10, 150}, QStringLiteral("Out"), {}, QRect(), GM_COMPATIBLE);
        w.poly(EMR_POLYLINE, EMR_POLYLINE16, {{20, 0}, {20, 500}});
    });
    const std::size_t q = out.find("ET\nQ\n");
    ASSERT_NE(q, std::string::npos) << out;
    // Skipping the three bytes of "ET\n" makes the searched text start at the Q.
    const std::string after = out.substr(q + 3);
    EXPECT_NE(after.find(" Tf\n"), std::string::npos) << "font selected again after Q\n" << out;
    EXPECT_NE(after.find(" rg\n"), std::string::npos) << "text colour written again after Q\n" << out;
    EXPECT_NE(after.find(" RG\n"), std::string::npos) << "pen written again after Q\n" << out;
}

// GDI places a logical point by the world transform first and the window and
// viewport after it: a viewport origin is whole device pixels at any world scale.
TEST(PdfRenderEmf, TextGoesThroughWorldThenWindowAndViewport)
{
    // The six floats follow the record's order: m11, m12, m21, m22, dx, dy.
    const auto world = [](EmfWriter& w, float m11, float m12, float m21, float m22, float dx, float dy) {
        w.record(EMR_SETWORLDTRANSFORM, Ops().f32(m11).f32(m12).f32(m21).f32(m22).f32(dx).f32(dy).b);
    };
    struct Case {
        const char* what;
        Draw draw;
        double x, y; // text origin, points
    };
    const Case cases[] = {
        {"world scale, viewport origin",
         [&](EmfWriter& w) {
             // Scale 0.5 maps (200, 400) to (100, 200), and the viewport origin adds (100, 40).
             world(w, 0.5f, 0, 0, 0.5f, 0, 0);
             w.record(EMR_SETVIEWPORTORGEX, Ops().pt(100, 40).b);
             // Device (200, 240) is 150 points across and 842 - 180 points up.
             w.text({200, 400}, QStringLiteral("A"), {}, QRect(), GM_ADVANCED); // device (200, 240)
         },
         150, 842 - 180},
        {"world offset, window and viewport scale",
         [&](EmfWriter& w) {
             w.setValue(EMR_SETMAPMODE, MM_ANISOTROPIC);
             // Window 100 onto viewport 200 doubles coordinates. The world offset moves (50, 100)
             // to (60, 120), and doubling gives (120, 240).
             w.record(EMR_SETWINDOWEXTEX, Ops().pt(100, 100).b);
             w.record(EMR_SETVIEWPORTEXTEX, Ops().pt(200, 200).b);
             world(w, 1, 0, 0, 1, 10, 20);
             w.text({50, 100}, QStringLiteral("A"), {}, QRect(), GM_ADVANCED); // device (120, 240)
         },
         90, 842 - 180},
        {"rotated world after a scaled one, viewport origin",
         [&](EmfWriter& w) {
             world(w, 0.5f, 0, 0, 0.5f, 0, 0);
             // SETWORLDTRANSFORM replaces the earlier transform rather than multiplying with it.
             // The rotation alone takes (200, 0) to (0, 200), and the viewport origin gives (100,
             // 240).
             world(w, 0, 1, -1, 0, 0, 0);
             w.record(EMR_SETVIEWPORTORGEX, Ops().pt(100, 40).b);
             w.text({200, 0}, QStringLiteral("A"), {}, QRect(), GM_ADVANCED); // device (100, 240)
         },
         75, 842 - 180},
    };
    // The optional group takes the leading matrix numbers of a Tm greedily. The two captures are
    // then the last two numbers before Td or Tm.
    const std::regex origin(R"(BT\n(?:[-\d. ]+ )?([-\d.]+) ([-\d.]+) (?:Td|Tm)\n)");
    for (const Case& c : cases) {
        const std::string out = Render([&](EmfWriter& w) {
            Font(w, 1, -20);
            // With baseline alignment the reference point is the baseline, so no ascent is added
            // to the origin.
            w.setValue(EMR_SETTEXTALIGN, TA_BASELINE);
            c.draw(w);
        });
        std::smatch m;
        ASSERT_TRUE(std::regex_search(out, m, origin)) << c.what << "\n" << out;
        EXPECT_NEAR(std::stod(m[1]), c.x, 0.01) << c.what << "\n" << out;
        EXPECT_NEAR(std::stod(m[2]), c.y, 0.01) << c.what << "\n" << out;
    }
}

namespace {

// Advance sum of a text in the renderer's own font, in metafile units, measured
// on a separate page of another document.
int MeasuredWidth(const std::u16string& text, double size)
{
    // A separate, default-built document, so measuring does not write into the page under test.
    TPdfDocument doc;
    doc.AddPage();
    TPdfLogFont lf;
    lf.FaceName = u"Liberation Sans";
    // Size 15 points matches the -20 pixel fonts of the tests: 20 × 0.75.
    doc.Canvas()->SetFont(lf, size);
    // The width in points divided by 0.75 gives metafile pixels, rounded to the nearest whole
    // pixel.
    return int(std::nearbyint(doc.Canvas()->UnicodeTextWidth(text) / 0.75));
}

std::vector<std::int32_t> Spread(int total, int n)
{
    // Equal shares with the remainder added to the last one. For total 100 and n 11 that is ten
    // advances of 9 and a last one of 10.
    std::vector<std::int32_t> dx(std::size_t(n), total / n);
    dx.back() += total - total / n * n;
    return dx;
}

} // namespace

TEST(PdfRenderEmf, TextFitting)
{
    // Eleven characters with three blanks, so extra width can be spread as word spacing.
    const std::u16string text = u"ab cd ef gh";
    const int W = MeasuredWidth(text, 15);
    ASSERT_GT(W, 0);
    const auto draw = [&](int total, std::uint32_t align) {
        return [=](EmfWriter& w) {
            Font(w, 1, -20);
            w.setValue(EMR_SETTEXTALIGN, align);
            w.text({100, 100}, QString::fromStdU16String(text), Spread(total, int(text.size())), QRect(),
                   GM_COMPATIBLE);
        };
    };
    // exact width, left/top: no word spacing or scaling; moved down by the ascent
    // (Liberation Sans: 1854 of 2048 units at 20 pixels = 18 pixels)
    const std::string exact = Render(draw(W, 0));
    // 100 pixels gives x 75. y is 100 + 18 = 118 pixels, 88.5 points, so 842 - 88.5 = 753.5.
    EXPECT_NE(exact.find("BT\n75 753.5 Td\n"), std::string::npos) << exact;
    EXPECT_EQ(exact.find("Tw"), std::string::npos) << exact;
    EXPECT_EQ(exact.find("Tz"), std::string::npos) << exact;
    // six units wider over three blanks: 2 units × 0.75 of word spacing
    const std::string wide = Render(draw(W + 6, TA_BASELINE));
    EXPECT_NE(wide.find("1.5 Tw\n"), std::string::npos) << wide;
    // The word spacing is reset right after the text object so it does not carry over to later
    // text.
    EXPECT_NE(wide.find("ET\n0 Tw\n"), std::string::npos) << wide;

    TPdfRenderOptions kerning;
    // With this positioning the extra width is taken up by horizontal scaling instead of word
    // spacing.
    kerning.TextPositioning = TPdfCanvasRenderMetaFileTextPositioning::tpKerningFromAveragePosition;
    const std::string scaled = Render(draw(int(std::lround(W * 1.05)), TA_BASELINE), kerning);
    // Five percent wider asks for about 105 % scaling; the pattern accepts 104 or 105. The Tz must
    // come before the BT.
    EXPECT_TRUE(std::regex_search(scaled, std::regex("10[45](\\.[0-9]+)? Tz\n(.*\n)?BT\n"))) << scaled;
    EXPECT_NE(scaled.find("ET\n100 Tz\n"), std::string::npos) << scaled;
    // Half a percent wider is left unscaled: no Tz at all.
    const std::string near = Render(draw(int(std::lround(W * 1.005)), TA_BASELINE), kerning);
    EXPECT_EQ(near.find("Tz"), std::string::npos) << near;
}

namespace {

// The word spacing and horizontal scaling in force at each text-showing operator,
// following q and Q as a viewer does.
std::vector<std::pair<double, double>> SpacingAtEachShow(const std::string& content)
{
    struct State {
        // Defaults of the PDF text state: no word spacing, 100 % scaling.
        double tw = 0, tz = 100;
    };
    // The bottom entry stands for the page state outside every q.
    std::vector<State> stack{State{}};
    std::vector<std::pair<double, double>> shown;
    std::istringstream in(content);
    std::string token, previous;
    while (in >> token) {
        // A Q with only the bottom entry left is ignored, so unbalanced content can't empty the
        // stack.
        if (token == "q")
            stack.push_back(stack.back());
        else if (token == "Q" && stack.size() > 1)
            stack.pop_back();
        else if (token == "Tw")
            stack.back().tw = std::stod(previous);
        else if (token == "Tz")
            stack.back().tz = std::stod(previous);
        else if (token == "Tj" || token == "TJ")
            shown.emplace_back(stack.back().tw, stack.back().tz);
        // Tw and Tz take one operand, the token just before them.
        previous = token;
    }
    return shown;
}

} // namespace

TEST(PdfRenderEmf, FittingUnderAClipLeavesNoStaleSpacing)
{
    const std::u16string text = u"ab cd ef gh";
    const int W = MeasuredWidth(text, 15);
    ASSERT_GT(W, 0);
    for (const bool kerning : {true, false}) {
        SCOPED_TRACE(kerning ? "horizontal scaling" : "word spacing");
        TPdfRenderOptions options;
        if (kerning)
            options.TextPositioning = TPdfCanvasRenderMetaFileTextPositioning::tpKerningFromAveragePosition;
        const std::string out = Render(
            [&](EmfWriter& w) {
                Font(w, 1, -20);
                w.setValue(EMR_SETTEXTALIGN, TA_BASELINE);
                // The clip puts the texts inside a q…Q block, where spacing set for one text could
                // reach the next.
                w.intersectClipRect(QRect(0, 0, 800, 400));
                // 10 % wider than the font's own width, then a text left as it is
                w.text({100, 100}, QString::fromStdU16String(text), Spread(int(std::lround(W * 1.1)), 11), QRect(),
                       GM_COMPATIBLE);
                w.text({100, 200}, QString::fromStdU16String(text), {}, QRect(), GM_COMPATIBLE);
            },
            options);
        const auto shown = SpacingAtEachShow(out);
        // One Tj or TJ per text is expected, so the two entries belong to the two texts in order.
        ASSERT_EQ(shown.size(), 2u) << out;
        if (kerning)
            EXPECT_NEAR(shown[0].second, 110, 1) << out;
        else
            EXPECT_GT(shown[0].first, 0) << out;
        EXPECT_EQ(shown[1], std::make_pair(0.0, 100.0)) << "the second text is drawn as it is\n" << out;
    }
}

// ---- comments

namespace {

void Comment(EmfWriter& w, const QByteArray& payload, bool sign = true)
{
    // Signed payloads are wrapped by SignedComment; passing false writes the bytes as they are.
    w.comment(sign ? SignedComment(payload) : payload);
}

} // namespace

TEST(PdfRenderEmf, Comments)
{
    Rendered r;
    r.Render([](EmfWriter& w) {
        // The link names a destination before the bookmark that defines it is met. The test
        // expects exactly one link annotation with a /Dest.
        Comment(w, LinkCommentPayload(QStringLiteral("later"), {0, 0, 100, 20}, false));
        w.moveTo({0, 400});
        // Leading blanks and the trailing tab should be trimmed from the outline title.
        Comment(w, OutlineCommentPayload(QStringLiteral("  Results \t"), 1));
        Comment(w, BookmarkCommentPayload(QStringLiteral("later")));
        Comment(w, BookmarkCommentPayload(QStringLiteral("later"))); // duplicate: ignored
        // Unsigned, so the renderer must not act on it: the name never appears in the saved file.
        Comment(w, BookmarkCommentPayload(QStringLiteral("unsigned")), false);
        Ops jpeg;
        // An unsigned payload of one tag byte, a rectangle and a file path. The test expects no
        // image object: the XObject count stays 0.
        jpeg.b.append('\x04');
        jpeg.rect(0, 0, 100, 100);
        jpeg.b.append("/etc/hostname");
        Comment(w, jpeg.b);
    });
    EXPECT_EQ(r.doc.XObjectCount(), 0);
    TPdfMemoryStream out;
    // Links, destinations and outlines are only seen in the saved file, not in the page content.
    r.doc.SaveToStream(out);
    const std::string pdf = out.Data();
    EXPECT_NE(pdf.find("/Dest"), std::string::npos);
    EXPECT_NE(pdf.find("(Results)"), std::string::npos) << "outline title trimmed";
    EXPECT_EQ(pdf.find("unsigned"), std::string::npos);
    EXPECT_EQ(Count(pdf, "/Subtype/Link"), 1);
}

// With shaping, the width of a text is that of its shaped glyphs, and the advances
// of the record hold only for glyph indexes.
TEST(PdfRenderEmf, ShapedTextWidths)
{
    struct Case {
        const char* name;
        bool shaping;
        std::u16string text;
        const char* face;
        std::uint32_t align;
        int extra; // added to the measured width in the record's advances
        // Right alignment at x 500 puts the text's right edge at 375 points. The 11-pixel ligature
        // spans 8.25 points and starts at 366.75; the unshaped 20 pixels span 15 points and start
        // at 360.
        const char* expected; // a pattern, or with a leading '!' a text that must not be there
    };
    // DejaVu Sans at 15 points: lam + alef shape to the ligature U+FEFB (1168 of 2048
    // units: 11 pixels) instead of 1488 + 569 units (20 pixels); right-aligned at x 500.
    const std::vector<Case> cases = {
        {"ligature shaped", true, u"\u0644\u0627", "DejaVu Sans", TA_RIGHT, 0, "BT\n366.75 [0-9.]+ Td\n"},
        {"ligature unshaped", false, u"\u0644\u0627", "DejaVu Sans", TA_RIGHT, 0, "BT\n360 [0-9.]+ Td\n"},
        {"advances ignored", true, u"ab cd ef gh", "Liberation Sans", TA_BASELINE, 6, "!Tw"},
        {"advances used", false, u"ab cd ef gh", "Liberation Sans", TA_BASELINE, 6, "1.5 Tw\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rendered r;
        // The shaping switch is set on the document before rendering, and it decides which width
        // the text gets.
        r.doc.SetUseUniscribe(c.shaping);
        const int W = MeasuredWidth(c.text, 15);
        const std::string out = r.Render([&](EmfWriter& w) {
            Font(w, 1, -20, c.face);
            w.setValue(EMR_SETTEXTALIGN, c.align);
            w.text({500, 100}, QString::fromStdU16String(c.text),
                   c.extra ? Spread(W + c.extra, int(c.text.size())) : std::vector<std::int32_t>{}, QRect(),
                   GM_COMPATIBLE);
        });
        // A leading '!' means the rest of the pattern is a literal that must be absent from the
        // output.
        if (c.expected[0] == '!')
            EXPECT_EQ(out.find(c.expected + 1), std::string::npos) << out;
        else
            EXPECT_TRUE(std::regex_search(out, std::regex(c.expected))) << out;
    }
}
