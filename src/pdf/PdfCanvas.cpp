// Content operators, paths and the metafile coordinate mapping of the canvas.
#include "pdf/PdfCanvas.h"

#include "pdf/PdfDocument.h"

#include <algorithm>
#include <cmath>

namespace qpdf {

namespace {
// The fraction of a radius at which a cubic Bézier's control points must sit so that its curve
// follows a quarter circle. Ellipse and RoundRect scale it by each semi-axis.
constexpr double kBezierCircle = 0.5522848;
} // namespace

TPdfCanvas::TPdfCanvas(TPdfDocument* aDoc) : FDoc(aDoc)
{
    // This is points per screen pixel. At 96 pixels per inch, or with no document, it is 72 / 96 =
    // 0.75. The metafile factors start out equal to it.
    FFactor = float(72.0 / (aDoc ? aDoc->ScreenLogPixels() : 96));
    fMap.FactorX = fMap.FactorY = FFactor;
}

void TPdfCanvas::SetPage(TPdfPage* aPage)
{
    FPage = aPage;
    // Without a page there is no content stream, so W() returns null and every operator method
    // below writes nothing.
    FContents = aPage ? aPage->Contents() : nullptr;
    // The factor is recomputed on every page change, so a value from SetFactor lasts only until
    // the next SetPage.
    if (FDoc)
        FFactor = float(72.0 / FDoc->ScreenLogPixels());
}

TPdfPage* TPdfCanvas::Page() const
{
    if (!FPage)
        throw EPdfInvalidOperation("GetPage");
    return FPage;
}

TPdfDocument* TPdfCanvas::Doc() const
{
    if (!FDoc)
        throw EPdfInvalidOperation("GetDoc");
    return FDoc;
}

TPdfWrite* TPdfCanvas::W() const
{
    // Null whenever no content stream is attached. Each writer method tests this and silently
    // skips its operator, so state-only calls are harmless before SetPage.
    return FContents ? &FContents->Writer() : nullptr;
}

// ---- graphics state and paths -------------------------------------------------

void TPdfCanvas::GSave()
{
    if (auto* w = W())
        w->Add("q\n");
}

void TPdfCanvas::GRestore()
{
    if (auto* w = W())
        w->Add("Q\n");
}

void TPdfCanvas::ConcatToCTM(double a, double b, double c, double d, double e, double f, int decimals)
{
    // The decimals argument controls how precisely all six matrix entries are written; the XObject
    // drawers pass 6.
    if (auto* w = W())
        w->AddWithSpace(a, decimals)
            .AddWithSpace(b, decimals)
            .AddWithSpace(c, decimals)
            .AddWithSpace(d, decimals)
            .AddWithSpace(e, decimals)
            .AddWithSpace(f, decimals)
            .Add("cm\n");
}

void TPdfCanvas::SetFlat(int flatness)
{
    if (auto* w = W())
        w->Add(flatness).Add(" i\n");
}

void TPdfCanvas::SetLineCap(int cap)
{
    if (auto* w = W())
        w->Add(cap).Add(" J\n");
}

void TPdfCanvas::SetLineJoin(int join)
{
    if (auto* w = W())
        w->Add(join).Add(" j\n");
}

void TPdfCanvas::SetDash(const std::vector<int>& values, int phase)
{
    auto* w = W();
    if (!w)
        return;
    // An empty list, or one whose first value is 0, writes an empty array, which means a solid
    // line. For example, {0, 4} gives the same result as {}.
    w->Add('[');
    if (!values.empty() && values[0] != 0)
        for (const int v : values)
            w->AddWithSpace(v);
    w->Add("] ").Add(phase).Add(" d\n");
}

void TPdfCanvas::SetLineWidth(double width)
{
    if (auto* w = W())
        w->AddWithSpace(width).Add("w\n");
}

void TPdfCanvas::SetMiterLimit(double m)
{
    if (auto* w = W())
        w->AddWithSpace(m).Add("M\n");
}

void TPdfCanvas::MoveTo(double x, double y)
{
    if (auto* w = W())
        w->AddWithSpace(x).AddWithSpace(y).Add("m\n");
}

void TPdfCanvas::LineTo(double x, double y)
{
    if (auto* w = W())
        w->AddWithSpace(x).AddWithSpace(y).Add("l\n");
}

void TPdfCanvas::CurveToC(double x1, double y1, double x2, double y2, double x3, double y3)
{
    if (auto* w = W())
        w->AddWithSpace(x1)
            .AddWithSpace(y1)
            .AddWithSpace(x2)
            .AddWithSpace(y2)
            .AddWithSpace(x3)
            .AddWithSpace(y3)
            .Add("c\n");
}

void TPdfCanvas::CurveToV(double x2, double y2, double x3, double y3)
{
    if (auto* w = W())
        w->AddWithSpace(x2).AddWithSpace(y2).AddWithSpace(x3).AddWithSpace(y3).Add("v\n");
}

void TPdfCanvas::CurveToY(double x1, double y1, double x3, double y3)
{
    if (auto* w = W())
        w->AddWithSpace(x1).AddWithSpace(y1).AddWithSpace(x3).AddWithSpace(y3).Add("y\n");
}

void TPdfCanvas::Rectangle(double x, double y, double width, double height)
{
    if (auto* w = W())
        w->AddWithSpace(x).AddWithSpace(y).AddWithSpace(width).AddWithSpace(height).Add("re\n");
}

// Defines a parameterless method that writes one fixed operator token, with the same null-writer
// check as the hand-written methods.
#define CALIDREX_PDF_OPERATOR(method, text)                                                                  \
    void TPdfCanvas::method()                                                                                \
    {                                                                                                        \
        if (auto* w = W())                                                                                   \
            w->Add(text);                                                                                    \
    }
CALIDREX_PDF_OPERATOR(Closepath, "h\n")
CALIDREX_PDF_OPERATOR(Stroke, "S\n")
CALIDREX_PDF_OPERATOR(ClosePathStroke, "s\n")
CALIDREX_PDF_OPERATOR(Fill, "f\n")
CALIDREX_PDF_OPERATOR(EoFill, "f*\n")
CALIDREX_PDF_OPERATOR(FillStroke, "B\n")
CALIDREX_PDF_OPERATOR(ClosepathFillStroke, "b\n")
CALIDREX_PDF_OPERATOR(EofillStroke, "B*\n")
CALIDREX_PDF_OPERATOR(ClosepathEofillStroke, "b*\n")
CALIDREX_PDF_OPERATOR(Clip, "W\n")
CALIDREX_PDF_OPERATOR(EoClip, "W*\n")
CALIDREX_PDF_OPERATOR(BeginText, "BT\n")
CALIDREX_PDF_OPERATOR(EndText, "ET\n")
CALIDREX_PDF_OPERATOR(MoveToNextLine, "T*\n")
#undef CALIDREX_PDF_OPERATOR

void TPdfCanvas::NewPath()
{
    if (auto* w = W())
        w->Add("n\n");
    // Records that the path was ended with n. IsNewPath exposes the flag, and DrawXObjectEx clears
    // it again because its own n is internal.
    FNewPath = true;
}

void TPdfCanvas::SetRGBFillColor(std::int32_t color)
{
    if (auto* w = W())
        w->AddColorStr(color).Add("rg\n");
}

void TPdfCanvas::SetRGBStrokeColor(std::int32_t color)
{
    if (auto* w = W())
        w->AddColorStr(color).Add("RG\n");
}

void TPdfCanvas::SetCMYKFillColor(int c, int m, int y, int k)
{
    // The components are percentages from 0 to 100, scaled to the 0 to 1 range that PDF expects.
    // For example, 50 becomes 0.5.
    if (auto* w = W())
        w->AddWithSpace(c / 100.0)
            .AddWithSpace(m / 100.0)
            .AddWithSpace(y / 100.0)
            .AddWithSpace(k / 100.0)
            .Add("k\n");
}

void TPdfCanvas::SetCMYKStrokeColor(int c, int m, int y, int k)
{
    if (auto* w = W())
        w->AddWithSpace(c / 100.0)
            .AddWithSpace(m / 100.0)
            .AddWithSpace(y / 100.0)
            .AddWithSpace(k / 100.0)
            .Add("K\n");
}

void TPdfCanvas::Ellipse(double x, double y, double width, double height)
{
    // (x, y) is one corner of the bounding box, a is the vertical semi-axis and b is the
    // horizontal one. The path runs from the middle of the left edge through the middle of the y
    // edge, the right edge and the y + height edge, and back. It is not closed with h.
    const double k = kBezierCircle, a = height / 2, b = width / 2;
    MoveTo(x, y + a);
    CurveToC(x, y + a - a * k, x + b - b * k, y, x + b, y);
    CurveToC(x + b + b * k, y, x + width, y + a - a * k, x + width, y + a);
    CurveToC(x + width, y + a + a * k, x + b + b * k, y + height, x + b, y + height);
    CurveToC(x + b - b * k, y + height, x, y + a + a * k, x, y + a);
}

void TPdfCanvas::RoundRect(double x1, double y1, double x2, double y2, double cx, double cy)
{
    // cx and cy are the full width and height of the corner ellipse, so the radii are their
    // halves. A negative ry, as LogicalRoundRect produces, makes the corners bend the right way
    // when y1 lies above y2 in points.
    const double k = kBezierCircle, rx = cx / 2, ry = cy / 2;
    MoveTo(x1 + rx, y1);
    LineTo(x2 - rx, y1);
    CurveToC(x2 - rx + rx * k, y1, x2, y1 + ry - ry * k, x2, y1 + ry);
    LineTo(x2, y2 - ry);
    CurveToC(x2, y2 - ry + ry * k, x2 - rx + rx * k, y2, x2 - rx, y2);
    LineTo(x1 + rx, y2);
    CurveToC(x1 + rx - rx * k, y2, x1, y2 - ry + ry * k, x1, y2 - ry);
    LineTo(x1, y1 + ry);
    CurveToC(x1, y1 + ry - ry * k, x1 + rx - rx * k, y1, x1 + rx, y1);
    Closepath();
}

// ---- text state operators -----------------------------------------------------

void TPdfCanvas::SetCharSpace(double v)
{
    // The page caches the text state. An unchanged value writes nothing, and with no page nothing
    // is recorded. The page value is updated even when no content stream is attached.
    if (!FPage || FPage->CharSpace() == v)
        return;
    FPage->SetCharSpace(v);
    if (auto* w = W())
        w->AddWithSpace(v).Add("Tc\n");
}

void TPdfCanvas::SetWordSpace(double v)
{
    if (!FPage || FPage->WordSpace() == v)
        return;
    FPage->SetWordSpace(v);
    if (auto* w = W())
        w->AddWithSpace(v).Add("Tw\n");
}

void TPdfCanvas::SetLeading(double v)
{
    if (!FPage || FPage->Leading() == v)
        return;
    FPage->SetLeading(v);
    if (auto* w = W())
        w->AddWithSpace(v).Add("TL\n");
}

void TPdfCanvas::SetHorizontalScaling(double v)
{
    if (!FPage || FPage->HorizontalScaling() == v)
        return;
    FPage->SetHorizontalScaling(v);
    if (auto* w = W())
        w->Add(v).Add(" Tz\n");
}

void TPdfCanvas::SetFontAndSize(std::string_view shortCut, double size)
{
    // A NaN or infinite size raises an error before anything is written, so the content stream
    // never holds a non-numeric operand.
    if (!std::isfinite(size))
        throw EPdfInvalidValue("SetFontAndSize");
    if (auto* w = W())
        w->Add('/').Add(shortCut).Add(' ').AddWithSpace(size).Add("Tf\n");
}

void TPdfCanvas::SetTextRenderingMode(int mode)
{
    // Only the low 8 bits of the mode are written.
    if (auto* w = W())
        w->Add(mode & 0xFF).Add(" Tr\n");
}

void TPdfCanvas::SetTextRise(int rise)
{
    // Only the low 16 bits of the rise are written.
    if (auto* w = W())
        w->Add(rise & 0xFFFF).Add(" Ts\n");
}

void TPdfCanvas::MoveTextPoint(double tx, double ty)
{
    if (!std::isfinite(tx) || !std::isfinite(ty))
        throw EPdfInvalidValue("MoveTextPoint");
    if (auto* w = W())
        w->AddWithSpace(tx).AddWithSpace(ty).Add("Td\n");
}

void TPdfCanvas::SetTextMatrix(double a, double b, double c, double d, double x, double y)
{
    for (const double v : {a, b, c, d, x, y})
        if (!std::isfinite(v))
            throw EPdfInvalidValue("SetTextMatrix");
    if (auto* w = W())
        w->AddWithSpace(a)
            .AddWithSpace(b)
            .AddWithSpace(c)
            .AddWithSpace(d)
            .AddWithSpace(x)
            .AddWithSpace(y)
            .Add("Tm\n");
}

void TPdfCanvas::ExecuteXObject(std::string_view name)
{
    if (auto* w = W())
        w->Add('/').Add(name).Add(" Do\n");
}

// ---- external objects and marked content ------------------------------------

void TPdfCanvas::MakeXObjectAvailable(std::string_view name)
{
    // Raises an error when the document has no object of that name, or when the page resources
    // lack an XObject dictionary. An existing entry with the same name is kept as it is.
    TPdfXObject* object = Doc()->GetXObject(name);
    if (!object)
        throw EPdfInvalidValue("DrawXObject: unknown " + std::string(name));
    TPdfDictionary* resources = Page()->PdfDictionaryByName("Resources");
    TPdfDictionary* xobjects = resources ? resources->PdfDictionaryByName("XObject") : nullptr;
    if (!xobjects)
        throw EPdfInvalidValue("DrawXObject: no XObject");
    if (!xobjects->ValueByName(name))
        xobjects->AddItem(name, object);
    // a form brings its fonts along
    TPdfDictionary* formResources = object->Attributes()->PdfDictionaryByName("Resources");
    TPdfDictionary* formFonts = formResources ? formResources->PdfDictionaryByName("Font") : nullptr;
    TPdfDictionary* pageFonts = resources->PdfDictionaryByName("Font");
    if (formFonts && pageFonts)
        for (int i = 0; i < formFonts->ItemCount(); ++i) {
            const TPdfDictionaryElement* e = formFonts->Items(i);
            if (!pageFonts->ValueByName(e->Key()))
                pageFonts->AddItem(e->Key(), formFonts->ValueByName(e->Key()));
        }
}

void TPdfCanvas::DrawXObject(double x, double y, double aWidth, double aHeight, std::string_view name)
{
    MakeXObjectAvailable(name);
    GSave();
    // Scales and moves the unit square to the target box. For example, 200 × 100 at (50, 300)
    // gives the matrix 200 0 0 100 50 300, so an object drawn in the unit square, such as an
    // image, fills that box. The surrounding q/Q keeps the change local.
    ConcatToCTM(aWidth, 0, 0, aHeight, x, y, 6);
    ExecuteXObject(name);
    GRestore();
}

void TPdfCanvas::DrawXObjectEx(double x, double y, double aWidth, double aHeight, double clipX, double clipY,
                               double clipWidth, double clipHeight, std::string_view name)
{
    MakeXObjectAvailable(name);
    GSave();
    // The clip is set before cm, so the clip rectangle is in page points rather than in the
    // object's unit space.
    Rectangle(clipX, clipY, clipWidth, clipHeight);
    Clip();
    NewPath();
    // The n above only ends the clip path; it is not a path the caller asked for, so the flag is
    // reset.
    FNewPath = false;
    ConcatToCTM(aWidth, 0, 0, aHeight, x, y, 6);
    ExecuteXObject(name);
    GRestore();
}

void TPdfCanvas::BeginMarkedContent(TPdfObject* group)
{
    auto* w = W();
    // Nothing is written unless the document uses optional content. EndMarkedContent tests the
    // same conditions, so BDC/BMC and EMC stay paired.
    if (!w || !FDoc || !FDoc->UseOptionalContent())
        return;
    if (!group) {
        w->Add("/OC BMC\n");
        return;
    }
    // The property name comes from the group's object number. For example, object 12 writes "/OC
    // /oc12 BDC". The page's Properties dictionary is created on first use.
    const std::string name = "oc" + std::to_string(group->ObjectNumber());
    TPdfDictionary* resources = Page()->PdfDictionaryByName("Resources");
    TPdfDictionary* properties = resources->PdfDictionaryByName("Properties");
    if (!properties) {
        properties = new TPdfDictionary(FDoc->Xref());
        resources->AddItem("Properties", properties);
    }
    properties->AddItem(name, group);
    w->Add("/OC /").Add(name).Add(" BDC\n");
}

void TPdfCanvas::EndMarkedContent()
{
    if (auto* w = W(); w && FDoc && FDoc->UseOptionalContent())
        w->Add("EMC\n");
}

// ---- metafile coordinates -----------------------------------------------------

double TPdfCanvas::WindowToViewportX(double x) const
{
    // This is the window-to-viewport mapping. A zero window extent is treated as 1 to avoid
    // dividing by zero, and the result is rounded to float precision. For example, with WinOrg 0,
    // WinSize 1000, ViewSize 500 and ViewOrg 10, x = 200 maps to 200 * 500 / 1000 + 10 = 110.
    return float((x - fMap.WinOrg.X) * fMap.ViewSize.X / double(fMap.WinSize.X ? fMap.WinSize.X : 1) +
                 fMap.ViewOrg.X);
}

double TPdfCanvas::WindowToViewportY(double y) const
{
    return float((y - fMap.WinOrg.Y) * fMap.ViewSize.Y / double(fMap.WinSize.Y ? fMap.WinSize.Y : 1) +
                 fMap.ViewOrg.Y);
}

// The world transform comes first, then the window/viewport mapping: a viewport
// origin moves the picture by device pixels whatever the world scale.
double TPdfCanvas::ToPdfX(double x) const
{
    // For example, WorldFactorX 2 and WorldOffsetX 5 turn x = 10 into 25 before the
    // window/viewport step.
    return PageToPdfX(fMap.WorldFactorX * x + fMap.WorldOffsetX);
}

double TPdfCanvas::ToPdfY(double y) const
{
    return PageToPdfY(fMap.WorldFactorY * y + fMap.WorldOffsetY);
}

double TPdfCanvas::PageToPdfX(double x) const
{
    // The viewport value is scaled to points and shifted by the left offset.
    return WindowToViewportX(x) * fMap.DevScaleX + fMap.OffsetXDef;
}

double TPdfCanvas::PageToPdfY(double y) const
{
    const double height = FPage ? FPage->PageHeight() : 0;
    // PDF's y axis points up, so the value is subtracted from the page height. For example, with
    // height 842, OffsetYDef 0 and DevScaleY 0.75, a viewport y of 100 becomes 842 - 75 = 767.
    // Without a page the height is 0 and results come out negative.
    return height - fMap.OffsetYDef - WindowToViewportY(y) * fMap.DevScaleY;
}

TPdfRect TPdfCanvas::ToPdfRect(double left, double top, double right, double bottom, bool normalize) const
{
    // The y flip usually makes Top numerically greater than Bottom. Normalizing swaps the values
    // so that Left <= Right and Top <= Bottom numerically.
    TPdfRect r{float(ToPdfX(left)), float(ToPdfY(top)), float(ToPdfX(right - 1)), float(ToPdfY(bottom - 1))};
    if (normalize) {
        if (r.Left > r.Right)
            std::swap(r.Left, r.Right);
        if (r.Top > r.Bottom)
            std::swap(r.Top, r.Bottom);
    }
    return r;
}

void TPdfCanvas::LogicalMoveTo(int x, int y)
{
    MoveTo(ToPdfX(x), ToPdfY(y));
}

void TPdfCanvas::LogicalLineTo(int x, int y)
{
    LineTo(ToPdfX(x), ToPdfY(y));
}

void TPdfCanvas::LogicalCurveTo(int x1, int y1, int x2, int y2, int x3, int y3)
{
    CurveToC(ToPdfX(x1), ToPdfY(y1), ToPdfX(x2), ToPdfY(y2), ToPdfX(x3), ToPdfY(y3));
}

void TPdfCanvas::LogicalRoundRect(int x1, int y1, int x2, int y2, int cx, int cy)
{
    // The corner sizes get only the world and device scales. cy is negated because the y axis
    // flips, which gives RoundRect the negative ry it needs when the logical top maps above the
    // bottom.
    RoundRect(ToPdfX(x1), ToPdfY(y1), ToPdfX(x2), ToPdfY(y2), double(fMap.WorldFactorX) * cx * fMap.DevScaleX,
              double(fMap.WorldFactorY) * -double(cy) * fMap.DevScaleY);
}

void TPdfCanvas::LogicalArc(int centerX, int centerY, int width, int height, int startX, int startY, int endX,
                            int endY, bool clockwise, TArcKind kind, TPdfPoint32& position)
{
    teaDrawArray elements;
    // When BuildArcPath reports at most one element, nothing is drawn and position keeps its old
    // value.
    if (!BuildArcPath(centerX, centerY, width, height, startX, startY, endX, endY, clockwise, kind, elements))
        return;
    for (const teaDrawtype& e : elements) {
        const auto& p = e.pts;
        switch (e.res) {
        case tcaRes::caMoveto:
            MoveTo(ToPdfX(p[0][0]), ToPdfY(p[0][1]));
            break;
        case tcaRes::caLine:
            LineTo(ToPdfX(p[0][0]), ToPdfY(p[0][1]));
            break;
        case tcaRes::caCurve:
            CurveToC(ToPdfX(p[0][0]), ToPdfY(p[0][1]), ToPdfX(p[1][0]), ToPdfY(p[1][1]), ToPdfX(p[2][0]),
                     ToPdfY(p[2][1]));
            break;
        case tcaRes::caPosition:
            // The current position stays in logical units. It is rounded to the nearest integer
            // and clamped to ±2e9, so the conversion to int cannot overflow.
            position = {int(std::clamp(std::nearbyint(double(p[0][0])), -2e9, 2e9)),
                        int(std::clamp(std::nearbyint(double(p[0][1])), -2e9, 2e9))};
            break;
        }
    }
}

} // namespace qpdf
