// Records of a metafile rendering: paths, shapes, objects, bitmaps and gradients.
#include "pdf/PdfEnum.h"

#include "pdf/PdfDocument.h"
#include "pdf/PdfWrite.h"

#include <QColor>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace qpdf {

using namespace emf;

namespace {

// Converts a Qt point to the device context's integer point; it is used wherever a position or an
// origin is stored.
TPdfPoint32 Pt(const QPoint& p)
{
    return {p.x(), p.y()};
}

} // namespace

TPdfEnum::TPdfEnum(TPdfCanvas& canvas, const TPdfRenderOptions& options, int width, int height)
    : Canvas(canvas), fOptions(options)
{
    // The base state's window and viewport extents both start at the target size, so the first
    // mapping is one to one. std::max keeps each extent at least 1, so a width of 0 becomes 1.
    DC[0].WindowExt = DC[0].ViewportExt = {std::max(1, width), std::max(1, height)};
    // The metric resolution starts as the printer's: the document's when the canvas has one, else
    // the default 300 by 300. Header may later replace it with the metafile's own.
    if (TPdfDocument* doc = canvas.Doc())
        fPrinterPxPerInch = doc->PrinterPxPerInch();
    fMetricPxPerInchX = fPrinterPxPerInch.X;
    fMetricPxPerInchY = fPrinterPxPerInch.Y;
}

void TPdfEnum::PaintingNewPath()
{
    // Canvas.NewPath also marks a bracket as open, as EMR_BEGINPATH uses it. The flag is therefore
    // read before the call and restored after, so ending a plain path never looks like opening a
    // bracket.
    const bool bracket = Canvas.IsNewPath();
    Canvas.NewPath();
    Canvas.SetNewPath(bracket);
}

// Ends the figure left by a ...To record. Outside a bracket it is stroked, or only discarded when
// the pen is null. Inside a bracket the path stays for the later painting record. Moved is
// cleared, so the next ...To record writes its own move.
void TPdfEnum::FinishOpenFigure()
{
    dc().Moved = false;
    if (!Canvas.IsNewPath()) {
        if (dc().PenNull)
            PaintingNewPath();
        else
            Canvas.Stroke();
    }
}

namespace {

// Records that paint, or start a path that a later record paints.
bool Paints(std::uint32_t type)
{
    // Record uses this list to decide whether the path clip must be brought up to date before the
    // record writes anything.
    switch (type) {
    case EMR_POLYBEZIER: case EMR_POLYBEZIER16: case EMR_POLYGON: case EMR_POLYGON16:
    case EMR_POLYLINE: case EMR_POLYLINE16: case EMR_POLYBEZIERTO: case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO: case EMR_POLYLINETO16: case EMR_POLYPOLYLINE: case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON: case EMR_POLYPOLYGON16: case EMR_POLYDRAW: case EMR_POLYDRAW16:
    case EMR_SETPIXELV: case EMR_ELLIPSE: case EMR_RECTANGLE: case EMR_ROUNDRECT: case EMR_ARC:
    case EMR_CHORD: case EMR_PIE: case EMR_ARCTO: case EMR_LINETO: case EMR_BEGINPATH: case EMR_FILLRGN:
    case EMR_BITBLT: case EMR_STRETCHBLT: case EMR_TRANSPARENTBLT: case EMR_STRETCHDIBITS:
    case EMR_EXTTEXTOUTA: case EMR_EXTTEXTOUTW: case EMR_GRADIENTFILL:
        return true;
    default: return false;
    }
}

} // namespace

void TPdfEnum::Record(const EmfRecord& r, const EmfReader* reader)
{
    const std::uint32_t type = r.type();
    if (Paints(type)) {
        // text keeps to the clip only when the options ask for it
        const bool text = type == EMR_EXTTEXTOUTA || type == EMR_EXTTEXTOUTW;
        // Text is exempt from the path clip unless the options ask to always clip. In that case an
        // open path clip is closed instead, but only when no bracket's path waits and no bracket
        // is open, so a path is never cut in the middle.
        if (text && fOptions.TextClipping != TPdfCanvasRenderMetaFileTextClipping::tcAlwaysClip) {
            if (!fPathPending && !Canvas.IsNewPath())
                ClosePathClip();
        } else {
            SyncPathClip();
        }
    }
    switch (type) {
    case EMR_HEADER: Header(reader, r); break;
    case EMR_POLYBEZIER: case EMR_POLYBEZIER16: case EMR_POLYGON: case EMR_POLYGON16:
    case EMR_POLYLINE: case EMR_POLYLINE16: case EMR_POLYBEZIERTO: case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO: case EMR_POLYLINETO16:
        DrawPoly(r);
        break;
    case EMR_POLYPOLYLINE: case EMR_POLYPOLYLINE16: case EMR_POLYPOLYGON: case EMR_POLYPOLYGON16:
        PolyPoly(r);
        break;
    case EMR_POLYDRAW: case EMR_POLYDRAW16: PolyDraw(r); break;
    case EMR_SETPIXELV: SetPixel(r); break;
    // The handle index is the record's first parameter, at offset 8, past its type and size.
    case EMR_SELECTOBJECT: SelectObjectFromIndex(r.u32(8)); break;
    // Deletion also goes to CreateObject, which marks the handle's slot free.
    case EMR_CREATEPEN: case EMR_EXTCREATEPEN: case EMR_CREATEBRUSHINDIRECT: case EMR_DELETEOBJECT:
        CreateObject(r);
        break;
    case EMR_EXTCREATEFONTINDIRECTW: CreateFont(r); break;
    case EMR_ELLIPSE: case EMR_RECTANGLE: case EMR_ROUNDRECT: case EMR_ARC: case EMR_CHORD: case EMR_PIE:
    case EMR_ARCTO:
        Shape(r);
        break;
    case EMR_LINETO: LineTo(r); break;
    case EMR_BEGINPATH: case EMR_ENDPATH: case EMR_CLOSEFIGURE: case EMR_FILLPATH:
    case EMR_STROKEANDFILLPATH: case EMR_STROKEPATH: case EMR_ABORTPATH:
        PathRecord(type);
        break;
    case EMR_GDICOMMENT:
        // Comments with at most one byte of data are skipped.
        if (const auto data = ReadComment(r); data && data->size() > 1)
            HandleComment(*data);
        break;
    case EMR_FILLRGN: FillRgn(r); break;
    case EMR_BITBLT: case EMR_STRETCHBLT: case EMR_TRANSPARENTBLT: case EMR_STRETCHDIBITS:
        DrawBitmap(r);
        break;
    case EMR_EXTTEXTOUTA: case EMR_EXTTEXTOUTW: TextOut(r); break;
    case EMR_GRADIENTFILL: GradientFill(r); break;
    // Every other record type goes to StateRecord, which ignores the ones it doesn't handle.
    default: StateRecord(r); break;
    }
}

// Records that change the device context: mapping, modes, colours, position, clipping.
void TPdfEnum::StateRecord(const EmfRecord& r)
{
    const std::uint32_t type = r.type();
    switch (type) {
    case EMR_SETWINDOWEXTEX: case EMR_SETVIEWPORTEXTEX: {
        const QSize s = r.sizel(8);
        // A failed read also leaves the extent unchanged.
        if (r.failed() || s.width() == 0 || s.height() == 0)
            break; // GDI refuses empty extents
        (type == EMR_SETWINDOWEXTEX ? dc().WindowExt : dc().ViewportExt) = {s.width(), s.height()};
        // ScaleMatrix is called with no transform after each change of extent, origin or mode, so
        // the canvas mapping follows the device context.
        ScaleMatrix(nullptr, 0);
        break;
    }
    case EMR_SETWINDOWORGEX: case EMR_SETVIEWPORTORGEX: {
        const QPoint p = r.pointl(8);
        if (r.failed())
            break;
        (type == EMR_SETWINDOWORGEX ? dc().WindowOrg : dc().ViewportOrg) = Pt(p);
        ScaleMatrix(nullptr, 0);
        break;
    }
    case EMR_SETMAPMODE: {
        const std::int32_t mode = r.i32(8);
        // Entering the isotropic mode starts from the metric mapping (0.1 mm a unit,
        // y upwards) until the recording sets extents of its own.
        if (mode == MM_ISOTROPIC && dc().MapMode != MM_ISOTROPIC) {
            dc().WindowExt = {2540, 2540};
            // At 300 pixels per inch this gives a viewport of (3000, -3000) for a window of 2540:
            // 2540 units of 0.1 mm are 254 mm, or 10 inches, which is 3000 pixels. The negative y
            // extent turns the y axis upwards.
            dc().ViewportExt = {int(std::lround(fMetricPxPerInchX * 10)), -int(std::lround(fMetricPxPerInchY * 10))};
        }
        dc().MapMode = mode;
        ScaleMatrix(nullptr, 0);
        break;
    }
    case EMR_SETBKMODE: dc().BkMode = r.u32(8); break;
    case EMR_SETPOLYFILLMODE: dc().PolyFillMode = r.i32(8); break;
    case EMR_SETSTRETCHBLTMODE: dc().StretchBltMode = r.i32(8); break;
    case EMR_SETTEXTALIGN: dc().TextAlign = r.u32(8); break;
    case EMR_SETARCDIRECTION: dc().ArcDirection = r.i32(8); break;
    case EMR_SETTEXTCOLOR: case EMR_SETBKCOLOR: {
        std::uint32_t c = r.u32(8);
        // This one value is stored as 0; every other value is stored as read.
        if (c == 0x1FFFFFFF)
            c = 0;
        (type == EMR_SETTEXTCOLOR ? dc().TextColor : dc().BkColor) = c;
        break;
    }
    case EMR_MOVETOEX: MoveTo(r); break;
    case EMR_SETMETARGN: SetMetaRgn(); break;
    case EMR_INTERSECTCLIPRECT: {
        const RectL rc = r.rectl(8);
        if (!r.failed())
            IntersectClipRect(rc);
        break;
    }
    case EMR_EXTSELECTCLIPRGN: ExtSelectClipRgn(r); break;
    case EMR_SAVEDC: SaveDC(); break;
    case EMR_RESTOREDC:
        RestoreDC();
        // The restored state brings back its own extents, origins and world transform, so the
        // mapping is rebuilt from it.
        ScaleMatrix(nullptr, 0);
        break;
    case EMR_SETWORLDTRANSFORM: case EMR_MODIFYWORLDTRANSFORM: {
        const TPdfTransform t{r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28)};
        // The six floats of the transform sit at offsets 8 to 28. A modify record carries its mode
        // at offset 32, while a set record always uses MWT_SET. The failure check comes after
        // every read, as in the other handlers.
        const std::uint32_t mode = type == EMR_SETWORLDTRANSFORM ? MWT_SET : r.u32(32);
        if (!r.failed())
            ScaleMatrix(&t, mode);
        break;
    }
    case EMR_SETMITERLIMIT: {
        const float limit = r.f32(8);
        // Limits that are NaN, infinite, or at or below 0.1 are ignored. Larger ones are capped,
        // so 50000 is written as 32767. fMiterLimit keeps the last value written.
        if (!r.failed() && std::isfinite(limit) && limit > 0.1f) {
            fMiterLimit = std::min(double(limit), 32767.0); // a PDF reader's largest sensible value
            Canvas.SetMiterLimit(fMiterLimit);
        }
        break;
    }
    default: break;
    }
}

void TPdfEnum::MoveTo(const EmfRecord& r)
{
    const QPoint p = r.pointl(8);
    if (r.failed())
        return;
    dc().Position = Pt(p);
    // Inside an open bracket the move goes into the path at once, and Moved records this so the
    // next ...To record doesn't move again. Outside a bracket only the position is kept, and the
    // drawing record that follows writes its own move.
    if (Canvas.IsNewPath()) {
        Canvas.LogicalMoveTo(p.x(), p.y());
        dc().Moved = true;
    } else {
        dc().Moved = false;
    }
}

void TPdfEnum::FillRgn(const EmfRecord& r)
{
    // Only the region's bounding rectangle at offset 8 is filled. The brush handle at offset 28 is
    // selected through SelectObjectFromIndex, just as a selection record would select it.
    const RectL b = r.rectl(8);
    const std::uint32_t brush = r.u32(28);
    if (r.failed())
        return;
    SelectObjectFromIndex(brush);
    NeedBrushAndPen();
    // Right and bottom get 1 added, so the corners are taken as inclusive: (10,10)-(19,19) fills a
    // 10 by 10 box.
    FillRectangle(Canvas.ToPdfRect(b.left, b.top, double(b.right) + 1, double(b.bottom) + 1, true));
}

void TPdfEnum::Header(const EmfReader* reader, const EmfRecord& r)
{
    // The handle table is resized to the header's count, with every slot reset to Free. With no
    // reader it is emptied, and CreateObject then ignores every handle.
    obj.assign(reader ? reader->header().handles : 0, TPdfEnumObject{});
    // metric units are the metafile's reference device's; the printer's when it names none
    const auto ppi = [](double headerDpi, int printer) {
        // A header resolution of 0 or less falls back to the printer's, and the result is kept
        // within 1 to 100000. For example, 0 with a 600 pixel per inch printer gives 600.
        return std::clamp(headerDpi > 0 ? headerDpi : double(printer), 1.0, 1e5);
    };
    if (reader) {
        fMetricPxPerInchX = ppi(reader->header().dpiX(), fPrinterPxPerInch.X);
        fMetricPxPerInchY = ppi(reader->header().dpiY(), fPrinterPxPerInch.Y);
    }
    // Origins, arc direction and world transform return to their defaults before the matrix is
    // built. The meta region then starts as the header's bounds at offset 8.
    dc().WindowOrg = dc().ViewportOrg = {};
    dc().ArcDirection = 1;
    SetIdentityTransform(fInitTransformMatrix);
    ScaleMatrix(&fInitTransformMatrix, MWT_SET);
    InitMetaRgn(r.rectl(8));
}

// ---- polygons, polylines, curves ------------------------------------------------

void TPdfEnum::DrawPoly(const EmfRecord& r)
{
    const auto poly = ReadPoly(r);
    if (!poly)
        return;
    const auto& pts = poly->points;
    const std::uint32_t type = r.type();
    const bool polygon = type == EMR_POLYGON || type == EMR_POLYGON16;
    const bool polyline = type == EMR_POLYLINE || type == EMR_POLYLINE16;
    const bool bezier = type == EMR_POLYBEZIER || type == EMR_POLYBEZIER16;
    // Polygons and polylines stand alone: they start at their own first point, paint at once, and
    // leave the current position at their last point.
    if (polygon || polyline) {
        // With neither pen nor brush nothing is drawn, and the position stays as it was.
        if (dc().BrushNull && dc().PenNull)
            return;
        if (polygon)
            NeedBrushAndPen();
        else
            NeedPen();
        if (pts.empty())
            return;
        Canvas.LogicalMoveTo(pts[0].x(), pts[0].y());
        for (std::size_t i = 1; i < pts.size(); ++i)
            Canvas.LogicalLineTo(pts[i].x(), pts[i].y());
        dc().Position = Pt(pts.back());
        dc().Moved = false;
        if (polygon) {
            Canvas.Closepath();
            // After Closepath, FlushPenBrush paints the polygon with the selected brush and pen.
            FlushPenBrush();
        } else if (dc().PenNull) {
            PaintingNewPath();
        } else {
            Canvas.Stroke();
        }
        return;
    }
    if (!dc().PenNull)
        NeedPen();
    std::size_t i = 0;
    // A plain PolyBezier starts at its first point, which is also the start of the first curve, so
    // the curves begin at index 1.
    if (bezier) {
        if (pts.empty())
            return;
        Canvas.LogicalMoveTo(pts[0].x(), pts[0].y());
        dc().Position = Pt(pts[0]);
        i = 1;
    } else if (!Canvas.IsNewPath() && !dc().Moved) {
        Canvas.LogicalMoveTo(dc().Position.X, dc().Position.Y);
    }
    const bool curves = bezier || type == EMR_POLYBEZIERTO || type == EMR_POLYBEZIERTO16;
    if (curves) {
        // Each curve takes three points, and a leftover of fewer than three is ignored. For
        // example, seven points after the start give two curves and drop one.
        for (; i + 3 <= pts.size(); i += 3)
            Canvas.LogicalCurveTo(pts[i].x(), pts[i].y(), pts[i + 1].x(), pts[i + 1].y(), pts[i + 2].x(),
                                  pts[i + 2].y());
    } else {
        for (; i < pts.size(); ++i)
            Canvas.LogicalLineTo(pts[i].x(), pts[i].y());
    }
    // The position becomes the last point read, even when that point belonged to an incomplete
    // curve.
    if (!pts.empty())
        dc().Position = Pt(pts.back());
    FinishOpenFigure();
}

void TPdfEnum::PolyPoly(const EmfRecord& r)
{
    const auto pp = ReadPolyPoly(r);
    if (!pp)
        return;
    const bool polygon = r.type() == EMR_POLYPOLYGON || r.type() == EMR_POLYPOLYGON16;
    NeedBrushAndPen();
    // A path left outside a bracket is ended first, so the figures start a fresh path.
    if (!Canvas.IsNewPath())
        PaintingNewPath();
    std::size_t at = 0;
    for (const std::uint32_t count : pp->counts) {
        // A zero count, or one reaching past the points, stops the loop, but the figures before it
        // are still painted. Counts {3, 5} with 6 points draw the first figure and drop the
        // second.
        if (count == 0 || at + count > pp->points.size())
            break;
        const QPoint first = pp->points[at];
        Canvas.LogicalMoveTo(first.x(), first.y());
        for (std::size_t k = 1; k < count; ++k) {
            const QPoint p = pp->points[at + k];
            Canvas.LogicalLineTo(p.x(), p.y());
        }
        dc().Position = Pt(pp->points[at + count - 1]);
        // Polygons are closed by a line back to their first point, not by a close-path operator.
        if (polygon)
            Canvas.LogicalLineTo(first.x(), first.y());
        dc().Moved = false;
        at += count;
    }
    // Polylines and brushless polygons are stroked, or discarded when the pen is null. Polygons
    // fill by the even-odd rule under ALTERNATE and by nonzero otherwise.
    const bool alternate = dc().PolyFillMode == int(ALTERNATE);
    if (!polygon || dc().BrushNull) {
        if (dc().PenNull)
            PaintingNewPath();
        else
            Canvas.Stroke();
    } else if (dc().PenNull) {
        alternate ? Canvas.EoFill() : Canvas.Fill();
    } else {
        alternate ? Canvas.EofillStroke() : Canvas.FillStroke();
    }
}

void TPdfEnum::PolyDraw(const EmfRecord& r)
{
    const auto pd = ReadPolyDraw(r);
    if (!pd || pd->points.empty())
        return;
    if (!dc().PenNull)
        NeedPen();
    // PT_MOVETO is compared exactly, so a move point that carries the close flag stops the loop.
    constexpr std::uint8_t PT_CLOSEFIGURE = 1, PT_LINETO = 2, PT_BEZIERTO = 4, PT_MOVETO = 6;
    const auto& p = pd->points;
    std::size_t i = 0;
    while (i < p.size()) {
        const std::uint8_t t = pd->types[i];
        bool close = false;
        // Line and Bezier points may carry the close flag. For a Bezier, the flag is read from its
        // third point.
        if ((t & ~PT_CLOSEFIGURE) == PT_LINETO) {
            Canvas.LogicalLineTo(p[i].x(), p[i].y());
            close = t & PT_CLOSEFIGURE;
            ++i;
        } else if ((t & ~PT_CLOSEFIGURE) == PT_BEZIERTO && i + 3 <= p.size()) {
            Canvas.LogicalCurveTo(p[i].x(), p[i].y(), p[i + 1].x(), p[i + 1].y(), p[i + 2].x(), p[i + 2].y());
            close = pd->types[i + 2] & PT_CLOSEFIGURE;
            i += 3;
        } else if (t == PT_MOVETO) {
            Canvas.LogicalMoveTo(p[i].x(), p[i].y());
            dc().Position = Pt(p[i]);
            ++i;
        } else {
            break;
        }
        if (close)
            Canvas.LogicalLineTo(dc().Position.X, dc().Position.Y);
    }
    // The position becomes the last point even when the loop stopped early.
    dc().Position = Pt(p.back());
    FinishOpenFigure();
}

// ---- shapes, lines, pixels ------------------------------------------------------

void TPdfEnum::Shape(const EmfRecord& r)
{
    const std::uint32_t type = r.type();
    RectL b = r.rectl(8);
    if (r.failed())
        return;
    if (type == EMR_ELLIPSE || type == EMR_RECTANGLE) {
        NeedBrushAndPen();
        // the corners are the outline's own, as our recordings and their player take them
        const TPdfRect pr = Canvas.ToPdfRect(b.left, b.top, double(b.right) + 1, double(b.bottom) + 1, true);
        // The box isn't reordered for these two shapes; ToPdfRect gets it as recorded, with 1
        // added to right and bottom.
        if (type == EMR_ELLIPSE)
            Canvas.Ellipse(pr.Left, pr.Top, pr.Right - pr.Left, pr.Bottom - pr.Top);
        else
            Canvas.Rectangle(pr.Left, pr.Top, pr.Right - pr.Left, pr.Bottom - pr.Top);
        FlushPenBrush();
        return;
    }
    // For the remaining shapes the box is reordered so that left ≤ right and top ≤ bottom. For
    // example, (50,0)-(10,40) becomes (10,0)-(50,40).
    if (b.left > b.right)
        std::swap(b.left, b.right);
    if (b.top > b.bottom)
        std::swap(b.top, b.bottom);
    if (type == EMR_ROUNDRECT) {
        // The corner size follows the 16-byte box, at offset 24.
        const QSize corner = r.sizel(24);
        if (r.failed())
            return;
        NeedBrushAndPen();
        Canvas.LogicalRoundRect(b.left, b.top, b.right, b.bottom, corner.width(), corner.height());
        FlushPenBrush();
        return;
    }
    // The start and end radials of the arc are read at offsets 24 and 32.
    const QPoint start = r.pointl(24), end = r.pointl(32);
    if (r.failed())
        return;
    // 64-bit sums: a hostile box must not overflow
    const auto mid = [](std::int32_t a, std::int32_t c) { return int((std::int64_t(a) + c) / 2); };
    // For left 10 and right 50 these give a centre of 30 and a width of 40. After the reorder a
    // span is never negative, and 2^30 caps it.
    const auto span = [](std::int32_t a, std::int32_t c) {
        return int(std::clamp<std::int64_t>(std::int64_t(c) - a, 0, 1 << 30));
    };
    // ArcDirection 2 draws clockwise; any other value draws counter-clockwise.
    const bool clockwise = dc().ArcDirection == 2;
    // Only arc-to copies position back into the current position after the call.
    TPdfPoint32 position = dc().Position;
    const auto arc = [&](TArcKind kind) {
        Canvas.LogicalArc(mid(b.left, b.right), mid(b.top, b.bottom), span(b.left, b.right),
                          span(b.top, b.bottom), start.x(), start.y(), end.x(), end.y(), clockwise, kind, position);
    };
    if (type == EMR_ARC) {
        NeedPen();
        arc(TArcKind::Arc);
        Canvas.Stroke();
    } else if (type == EMR_CHORD || type == EMR_PIE) {
        NeedBrushAndPen();
        arc(type == EMR_PIE ? TArcKind::Pie : TArcKind::Chord);
        dc().PenNull ? Canvas.Fill() : Canvas.FillStroke();
    } else { // arc-to
        NeedPen();
        if (!Canvas.IsNewPath() && !dc().Moved)
            Canvas.LogicalMoveTo(dc().Position.X, dc().Position.Y);
        arc(TArcKind::ArcTo);
        dc().Position = position;
        dc().Moved = false;
        fInLined = true;
        if (!Canvas.IsNewPath() && !dc().PenNull)
            Canvas.Stroke();
    }
}

void TPdfEnum::LineTo(const EmfRecord& r)
{
    const QPoint p = r.pointl(8);
    if (r.failed())
        return;
    NeedPen();
    // Like arc-to, LineTo extends the figure from the current position. Outside a bracket it moves
    // there first, then strokes at once when there is a pen.
    if (!Canvas.IsNewPath() && !dc().Moved)
        Canvas.LogicalMoveTo(dc().Position.X, dc().Position.Y);
    Canvas.LogicalLineTo(p.x(), p.y());
    dc().Position = Pt(p);
    dc().Moved = false;
    fInLined = true;
    if (!Canvas.IsNewPath() && !dc().PenNull)
        Canvas.Stroke();
}

void TPdfEnum::SetPixel(const EmfRecord& r)
{
    const QPoint p = r.pointl(8);
    const std::uint32_t color = r.u32(16);
    if (r.failed())
        return;
    const auto& m = Canvas.Mapping();
    // The pixel is drawn as a 0.01 point square, stroked with a one-unit line. A pen width of 1
    // already gives that line, so the width is switched only for other widths.
    if (dc().PenWidth != 1) {
        fPenWidth = m.WorldFactorX * m.DevScaleX;
        Canvas.SetLineWidth(fPenWidth * m.FactorX);
    }
    // The stroke colour is switched only when the pixel's colour differs from the pen's.
    if (color != dc().PenColor)
        Canvas.SetRGBStrokeColor(std::int32_t(color));
    dc().Position = Pt(p);
    Canvas.Rectangle(Canvas.ToPdfX(p.x()), Canvas.ToPdfY(p.y()), 0.01, 0.01);
    Canvas.Stroke();
    dc().Moved = false;
    if (dc().PenWidth != 1) {
        // The pen's own width is restored afterwards, with a width of 0 restored as 1.
        fPenWidth = m.WorldFactorX * (dc().PenWidth == 0 ? 1 : dc().PenWidth) * m.DevScaleX;
        Canvas.SetLineWidth(fPenWidth * m.FactorX);
    }
    if (color != dc().PenColor) {
        Canvas.SetRGBStrokeColor(std::int32_t(dc().PenColor));
        // fStrokeColor is set to the pen colour so the cache matches what was just written.
        fStrokeColor = std::int32_t(dc().PenColor);
    }
}

// ---- paths ---------------------------------------------------------------------

void TPdfEnum::PathRecord(std::uint32_t type)
{
    // Ends a bracket after its painting record, or on abort: the path is discarded, the new-path
    // flag is cleared, and no path waits any more.
    const auto endBracket = [this] {
        fPathPending = false;
        Canvas.NewPath();
        Canvas.SetNewPath(false);
    };
    switch (type) {
    case EMR_BEGINPATH:
        // While fPathPending is set, Record doesn't close the path clip for a text record, since
        // the bracket's path still waits.
        fPathPending = true;
        Canvas.NewPath(); // opens the bracket
        // The bracket starts at the current position unless a move was already written.
        if (!dc().Moved) {
            Canvas.LogicalMoveTo(dc().Position.X, dc().Position.Y);
            dc().Moved = true;
        }
        break;
    // Only the canvas flag is cleared here. fPathPending stays set until a fill, stroke or abort
    // record paints the path or drops it.
    case EMR_ENDPATH: Canvas.SetNewPath(false); break;
    case EMR_CLOSEFIGURE: Canvas.Closepath(); break;
    case EMR_FILLPATH:
        // With a null brush nothing is filled, but the bracket still ends. The fill uses the
        // nonzero rule whatever PolyFillMode holds.
        if (!dc().BrushNull) {
            ApplyFillColor(dc().BrushColor);
            Canvas.Fill();
        }
        endBracket();
        break;
    case EMR_STROKEANDFILLPATH: {
        const bool alternate = dc().PolyFillMode == int(ALTERNATE);
        if (!dc().BrushNull) {
            // NeedPen runs before ApplyFillColor, so the brush's fill colour is written last.
            NeedPen();
            ApplyFillColor(dc().BrushColor);
            if (dc().PenNull)
                alternate ? Canvas.EoFill() : Canvas.Fill();
            else
                alternate ? Canvas.EofillStroke() : Canvas.FillStroke();
        } else if (!dc().PenNull) {
            NeedPen();
            Canvas.Stroke();
        }
        endBracket();
        break;
    }
    case EMR_STROKEPATH:
        if (!dc().PenNull) {
            NeedPen();
            Canvas.Stroke();
        }
        endBracket();
        break;
    case EMR_ABORTPATH: endBracket(); break;
    default: break;
    }
}

// ---- objects -------------------------------------------------------------------

void TPdfEnum::CreateObject(const EmfRecord& r)
{
    const std::uint32_t handle = r.u32(8);
    // Handles are 1-based. A handle of 0, or one beyond the header's count, is ignored: with 4
    // handles, handle 4 is slot 3 and handle 5 is dropped.
    if (r.failed() || handle == 0 || handle > obj.size())
        return;
    TPdfEnumObject& o = obj[handle - 1];
    switch (r.type()) {
    // Deletion only marks the slot Free; its other fields stay until a new object takes the slot.
    case EMR_DELETEOBJECT: o.kind = TPdfEnumObject::Free; break;
    case EMR_CREATEPEN: case EMR_EXTCREATEPEN:
        if (const auto pen = ReadPen(r)) {
            // The slot is reset only when the pen reads successfully; a failed read leaves the
            // previous object in place.
            o = {};
            o.kind = TPdfEnumObject::Pen;
            o.PenColor = pen->color;
            // For extended pens only the bits in 0x0F0F of the style are kept.
            o.PenStyle = int(r.type() == EMR_EXTCREATEPEN ? pen->style & 0x0F0F : pen->style);
            o.PenWidth = float(pen->width);
        }
        break;
    case EMR_CREATEBRUSHINDIRECT:
        if (const auto brush = ReadBrush(r)) {
            o = {};
            o.kind = TPdfEnumObject::Brush;
            o.BrushColor = brush->color;
            o.BrushNull = brush->style == BS_NULL;
            o.BrushStyle = int(brush->style);
        }
        break;
    default: break;
    }
}

void TPdfEnum::FillRectangle(const TPdfRect& rect)
{
    // Nothing is drawn with a null brush. Otherwise any open path is ended first, keeping the
    // bracket flag, so the rectangle is filled on its own.
    if (dc().BrushNull)
        return;
    PaintingNewPath();
    ApplyFillColor(dc().BrushColor);
    Canvas.Rectangle(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
    Canvas.Fill();
}

// ---- bitmaps and gradients ----------------------------------------------------

void TPdfEnum::DrawBitmap(const EmfRecord& r)
{
    const auto bmp = ReadBitmap(r);
    if (!bmp)
        return;
    const std::uint32_t type = r.type();
    if (bmp->image.isNull()) {
        // With no image, only a BitBlt or StretchBlt with PATCOPY paints anything: it fills the
        // destination with the brush. Other raster operations are dropped.
        if ((type == EMR_BITBLT || type == EMR_STRETCHBLT) && bmp->rop == PATCOPY)
            FillRectangle(Canvas.ToPdfRect(bmp->destX, bmp->destY, double(bmp->destX) + bmp->destWidth,
                                           double(bmp->destY) + bmp->destHeight, true));
        return;
    }
    QImage image = bmp->image;
    // the source part in 64 bits: a hostile rectangle must not overflow
    const std::int64_t sx = bmp->srcX, sy = bmp->srcY, sw = bmp->srcWidth, sh = bmp->srcHeight;
    const bool inside =
        sw > 0 && sh > 0 && sx >= 0 && sy >= 0 && sx + sw <= image.width() && sy + sh <= image.height();
    // The image is cropped only for the stretching blits, and only when the source lies wholly
    // inside the image without being all of it. A 50 by 50 source at (10,10) in a 100 by 100 image
    // crops it; a source reaching past the edge leaves it whole.
    if (type != EMR_BITBLT && inside && (sw != image.width() || sh != image.height()))
        image = image.copy(int(sx), int(sy), int(sw), int(sh));
    // STRETCHDIBITS images are flipped top to bottom when the world transform's m22 is negative.
    if (type == EMR_STRETCHDIBITS && dc().WorldTransform.m22 < 0)
        image = image.mirrored(false, true);
    // a transparent blit's key colour shows what lies below, through a colour-key mask
    QColor key;
    if (type == EMR_TRANSPARENTBLT) {
        const std::uint32_t c = PdfRgbColor(std::int32_t(bmp->rop)); // negative: a system colour
        // COLORREF keeps red in the low byte, so the bytes are read from low to high as red, green
        // and blue.
        key = QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
        // An image with an alpha channel is converted to RGB32, which drops the alpha, before the
        // key is applied.
        if (image.hasAlphaChannel())
            image = image.convertToFormat(QImage::Format_RGB32);
    }
    const std::int64_t right = std::int64_t(bmp->destX) + bmp->destWidth;
    const std::int64_t bottom = std::int64_t(bmp->destY) + bmp->destHeight;
    // A destination whose right or bottom edge doesn't fit in int is skipped. An x of 2^31-10 with
    // a width of 20 overflows, so nothing is drawn.
    if (right != int(right) || bottom != int(bottom))
        return;
    const TPdfBox box = ToBox(Canvas.ToPdfRect(bmp->destX, bmp->destY, int(right), int(bottom), true));
    const TPdfBox clip = GetClipRect();
    const bool clipped = clip.Width > 0 && clip.Height > 0;
    // Without a usable clip the image is placed unclipped. A clip of at most one rectangle is
    // passed as a box to the image call.
    if (!clipped || GetClipRegion().Rects.size() < 2) {
        Canvas.Doc()->CreateOrGetImage(image, &box, clipped ? &clip : nullptr, key);
        return;
    }
    // a region of several rectangles clips through a path of them all
    Canvas.GSave();
    PaintingNewPath();
    for (const TPdfRect& c : ClipRects())
        Canvas.Rectangle(c.Left, c.Top, c.Right - c.Left, c.Bottom - c.Top);
    Canvas.Clip();
    PaintingNewPath();
    Canvas.Doc()->CreateOrGetImage(image, &box, nullptr, key);
    Canvas.GRestore();
}

void TPdfEnum::GradientFill(const EmfRecord& r)
{
    const auto g = ReadGradient(r);
    // Modes above 2 are skipped. Mode 2 draws triangles, and modes 0 and 1 draw rectangles.
    if (!g || g->vertices.empty() || g->mode > 2)
        return;
    PaintingNewPath();
    for (const auto& shape : g->shapes) {
        if (g->mode == 2) {
            if (shape.size() < 3)
                continue;
            // Each triangle is filled flat with its first vertex's colour, so no colour blend
            // between the vertices is drawn.
            const QColor c = g->vertices[shape[0]].color;
            ApplyFillColor(ColorRef(c.red(), c.green(), c.blue()));
            const QPoint a = g->vertices[shape[0]].point, b = g->vertices[shape[1]].point,
                         d = g->vertices[shape[2]].point;
            Canvas.LogicalMoveTo(a.x(), a.y());
            Canvas.LogicalLineTo(b.x(), b.y());
            Canvas.LogicalLineTo(d.x(), d.y());
        } else {
            if (shape.size() < 2)
                continue;
            // drawn solid in the current fill colour
            const QPoint a = g->vertices[shape[0]].point, b = g->vertices[shape[1]].point;
            const double x1 = Canvas.ToPdfX(a.x()), y1 = Canvas.ToPdfY(a.y());
            const double x2 = Canvas.ToPdfX(b.x()), y2 = Canvas.ToPdfY(b.y());
            // The corners are converted to page units and normalised with min and abs, so reversed
            // corners still work. For example, x values of 40 and 10 give a left of 10 and a width
            // of 30.
            Canvas.Rectangle(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1));
            Canvas.Fill();
            continue;
        }
        // Only triangles reach this point; the rectangle branch fills and continues before it.
        Canvas.Closepath();
        Canvas.Fill();
    }
}

} // namespace qpdf
