// The device-context model of a metafile rendering: saved states, mapping,
// pens and brushes, fonts, clip rectangles; and the rendering entry.
#include "pdf/PdfEnum.h"

#include "pdf/PdfDocument.h"
#include "platform/fonts/FontLibrary.h"
#include "utility/Utf8.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <tuple>

namespace qpdf {

using namespace emf;

// ---- saved states ---------------------------------------------------------------

void TPdfEnum::SaveDC()
{
    // Saves past the last slot copy nothing; each is counted so that a matching RestoreDC consumes
    // it without popping a real state.
    if (nDC == MaxStates - 1) { // deeper saves are counted and restored as no-ops
        ++fExtraSaves;
        return;
    }
    DC[std::size_t(nDC + 1)] = DC[std::size_t(nDC)];
    ++nDC;
}

void TPdfEnum::RestoreDC()
{
    // Counted overflow saves are undone first; at depth zero a restore does nothing.
    if (fExtraSaves > 0)
        --fExtraSaves;
    else if (nDC > 0)
        --nDC;
}

// ---- mapping --------------------------------------------------------------------

void TPdfEnum::ScaleMatrix(const TPdfTransform* xform, std::uint32_t iMode)
{
    // A pending line is stroked with the current pen before the mapping and world transform
    // change.
    if (fInLined) {
        fInLined = false;
        if (!dc().PenNull)
            Canvas.Stroke();
    }
    TPdfCanvas::TMapping& m = Canvas.Mapping();
    TPdfEnumDC& s = dc();
    // Starts from the DC's own extents, which the metric and text modes below overwrite.
    m.ViewSize = s.ViewportExt;
    m.ViewOrg = s.ViewportOrg;
    m.WinSize = s.WindowExt;
    m.WinOrg = s.WindowOrg;
    // Metric modes: units per ten inches onto the metafile's pixels per ten inches,
    // as the metafile's own player maps them.
    const auto metric = [&](int unitsPerTenInches) {
        // The negative Y extent makes y grow upward. Example: MM_LOMETRIC at 96 pixels per inch
        // gives ViewSize (960, -960) and WinSize (2540, 2540), a factor of about 0.378.
        m.ViewSize = {int(std::lround(fMetricPxPerInchX * 10)), -int(std::lround(fMetricPxPerInchY * 10))};
        m.WinSize = {unitsPerTenInches, unitsPerTenInches};
    };
    switch (s.MapMode) {
    // MM_TEXT maps one logical unit to one device unit on both axes.
    case MM_TEXT: m.ViewSize = m.WinSize = {1, 1}; break;
    case MM_LOMETRIC: metric(2540); break;
    case MM_HIMETRIC: metric(25400); break;
    case MM_LOENGLISH: metric(1000); break;
    case MM_HIENGLISH: metric(10000); break;
    case MM_TWIPS: metric(14400); break;
    case MM_ISOTROPIC: {
        // the smaller of the two scales on both axes, each keeping its sign
        const double sx = std::abs(double(m.ViewSize.X) / (m.WinSize.X ? m.WinSize.X : 1));
        const double sy = std::abs(double(m.ViewSize.Y) / (m.WinSize.Y ? m.WinSize.Y : 1));
        const auto fit = [](double value, int old) {
            // fit rounds and clamps the new extent and never returns zero, falling back to 1 with
            // the old sign.
            const int v = int(std::clamp(std::nearbyint(value), -1e9, 1e9));
            return v == 0 ? (old < 0 ? -1 : 1) : v;
        };
        // Example: ViewSize (1000, 500) and WinSize (100, 100) give sx 10 and sy 5, so ViewSize.X
        // becomes 500 and both axes scale by 5.
        if (sx > sy)
            m.ViewSize.X = fit(std::copysign(sy * std::abs(double(m.WinSize.X)), m.ViewSize.X), m.ViewSize.X);
        else if (sy > sx)
            m.ViewSize.Y = fit(std::copysign(sx * std::abs(double(m.WinSize.Y)), m.ViewSize.Y), m.ViewSize.Y);
        break;
    }
    default: break;
    }
    // Factors are magnitudes; a zero window extent gives 1 instead of dividing by zero.
    m.FactorX = m.WinSize.X ? std::abs(float(m.ViewSize.X) / float(m.WinSize.X)) : 1.f;
    m.FactorY = m.WinSize.Y ? std::abs(float(m.ViewSize.Y) / float(m.WinSize.Y)) : 1.f;
    // Without a transform only the mapping is rebuilt; an unknown mode leaves the world transform
    // alone.
    if (xform) {
        switch (iMode) {
        case MWT_IDENTITY: SetIdentityTransform(s.WorldTransform); break;
        case MWT_LEFTMULTIPLY: s.WorldTransform = MultiplyTransforms(*xform, s.WorldTransform); break;
        case MWT_RIGHTMULTIPLY: s.WorldTransform = MultiplyTransforms(s.WorldTransform, *xform); break;
        case MWT_SET: s.WorldTransform = *xform; break;
        default: break;
        }
    }
    const TPdfTransform& t = s.WorldTransform;
    // Only a positive axis-aligned scale feeds the world factors and offsets; a rotation, shear or
    // mirror keeps the previous values.
    if (t.m11 > 0 && t.m22 > 0 && t.m12 == 0 && t.m21 == 0) {
        m.WorldFactorX = t.m11;
        m.WorldFactorY = t.m22;
        m.WorldOffsetX = t.dx;
        m.WorldOffsetY = t.dy;
    }
}

// ---- pens and brushes ------------------------------------------------------------

void TPdfEnum::ApplyFillColor(std::uint32_t c)
{
    // Colors are cached so that repeated records emit no redundant color operators.
    if (std::int32_t(c) != fFillColor) {
        Canvas.SetRGBFillColor(std::int32_t(c));
        fFillColor = std::int32_t(c);
    }
}

void TPdfEnum::ApplyStrokeColor(std::uint32_t c)
{
    if (std::int32_t(c) != fStrokeColor) {
        Canvas.SetRGBStrokeColor(std::int32_t(c));
        fStrokeColor = std::int32_t(c);
    }
}

void TPdfEnum::ResetCaches()
{
    // -1 marks the canvas state as unknown, so the next NeedPen or Apply call writes its operators
    // again; needed after a Q discards what was set inside it.
    fStrokeColor = fFillColor = -1;
    fPenStyle = -1;
    fPenWidth = -1;
}

void TPdfEnum::NeedPen()
{
    TPdfEnumDC& s = dc();
    // A null pen invalidates the pen caches, so the next visible pen writes every operator.
    if (s.PenNull) {
        fStrokeColor = -1;
        fPenStyle = -1;
        fPenWidth = -1;
        return;
    }
    ApplyStrokeColor(s.PenColor);
    // Dash and cap are rewritten only when the whole style value changes.
    if (s.PenStyle != fPenStyle) {
        switch (s.PenStyle & PS_STYLE_MASK) {
        case PS_DASH: Canvas.SetDash({4, 4}, 0); break;
        case PS_DOT: Canvas.SetDash({1, 1}, 0); break;
        case PS_DASHDOT: Canvas.SetDash({4, 1, 1, 1}, 0); break;
        case PS_DASHDOTDOT: Canvas.SetDash({4, 1, 1, 1, 1, 1}, 0); break;
        default: Canvas.SetDash({}, 0); break;
        }
        switch (s.PenStyle & PS_ENDCAP_MASK) {
        case PS_ENDCAP_ROUND: Canvas.SetLineCap(1); break;
        case PS_ENDCAP_SQUARE: Canvas.SetLineCap(2); break;
        case PS_ENDCAP_FLAT: Canvas.SetLineCap(0); break;
        default: break;
        }
        fPenStyle = s.PenStyle;
    }
    const auto& m = Canvas.Mapping();
    // Width 0 is drawn as one logical unit. Example: WorldFactorX 1, PenWidth 0 and DevScaleX 0.75
    // give 0.75, written as 0.75 times FactorX.
    const float width = m.WorldFactorX * (s.PenWidth == 0 ? 1 : s.PenWidth) * m.DevScaleX;
    if (width != fPenWidth) {
        fPenWidth = width;
        Canvas.SetLineWidth(double(width) * m.FactorX);
    }
}

void TPdfEnum::NeedBrushAndPen()
{
    // Unlike FlushLineBeforePenChange, this strokes a pending line without checking for a null
    // pen.
    if (fInLined) {
        fInLined = false;
        Canvas.Stroke();
    }
    NeedPen();
    if (!dc().BrushNull)
        ApplyFillColor(dc().BrushColor);
}

void TPdfEnum::FlushPenBrush()
{
    const TPdfEnumDC& s = dc();
    // Picks the painting operator from the two null flags; with neither pen nor brush the path is
    // ended unpainted.
    if (s.BrushNull && s.PenNull)
        PaintingNewPath();
    else if (s.BrushNull)
        Canvas.Stroke();
    else if (s.PenNull)
        Canvas.Fill();
    else
        Canvas.FillStroke();
}

void TPdfEnum::FlushLineBeforePenChange()
{
    if (fInLined) {
        fInLined = false;
        if (!dc().PenNull)
            Canvas.Stroke();
    }
}

void TPdfEnum::SelectObjectFromIndex(std::uint32_t index)
{
    TPdfEnumDC& s = dc();
    // Stock objects carry the StockObject bit; the remaining bits select the object.
    if (index & StockObject) {
        // GDI's stock brushes: white, light grey, grey, dark grey, black
        static constexpr std::uint32_t brushes[5] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
        const std::uint32_t i = index & ~StockObject;
        // Brush indexes up to BLACK_BRUSH index the five-entry table above.
        if (i <= BLACK_BRUSH) {
            s.BrushColor = brushes[i];
            s.BrushNull = false;
        } else if (i == NULL_BRUSH) {
            s.BrushNull = true;
        } else if (i == WHITE_PEN || i == BLACK_PEN) {
            const std::uint32_t color = i == WHITE_PEN ? 0xFFFFFF : 0;
            // A pending line is stroked only when the pen actually changes, so a run of lines
            // drawn with the same pen stays one path.
            if (s.PenNull || s.PenColor != color || s.PenStyle != 0 || s.PenWidth != 0)
                FlushLineBeforePenChange();
            s.PenColor = color;
            s.PenStyle = 0;
            s.PenWidth = 0;
            s.PenNull = false;
        } else if (i == NULL_PEN) {
            FlushLineBeforePenChange();
            s.PenStyle = PS_NULL;
            s.PenNull = true;
        }
        return;
    }
    // Handles are 1-based into obj; 0 or an index past its end is ignored.
    if (index == 0 || index > obj.size())
        return;
    const TPdfEnumObject& o = obj[index - 1];
    switch (o.kind) {
    case TPdfEnumObject::Pen:
        if (o.PenColor != s.PenColor || o.PenWidth != s.PenWidth || o.PenStyle != s.PenStyle)
            FlushLineBeforePenChange();
        s.PenColor = o.PenColor;
        s.PenStyle = o.PenStyle;
        s.PenWidth = o.PenWidth;
        // The pen counts as null for a negative width or a PS_NULL style.
        s.PenNull = !(o.PenWidth >= 0 && (o.PenStyle & PS_STYLE_MASK) != PS_NULL);
        break;
    case TPdfEnumObject::Brush:
        s.BrushNull = o.BrushNull;
        s.BrushColor = o.BrushColor;
        s.BrushStyle = o.BrushStyle;
        break;
    case TPdfEnumObject::Font:
        s.FontSpec = o.FontSpec;
        s.LogFont = o.LogFont;
        break;
    default: break;
    }
}

// ---- fonts -----------------------------------------------------------------------

namespace {

struct TFaceMetrics {
    int UnitsPerEm = 1000, Ascent = 800, Descent = 200;
    bool FixedPitch = false;
};

// Metrics of the face a font record names, found once per process.
TFaceMetrics FaceMetrics(TPdfDocument& doc, const LogFont& lf)
{
    // The cache is shared by all callers; the lock is released while the face is opened, so two
    // threads may compute the same entry and both store it.
    static std::mutex lock;
    static std::map<std::tuple<QString, bool, bool>, TFaceMetrics> cache;
    // Weights of 600 and above count as bold.
    const bool bold = lf.weight >= 600, italic = lf.italic != 0;
    const auto key = std::make_tuple(lf.faceName, bold, italic);
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (const auto it = cache.find(key); it != cache.end())
            return it->second;
    }
    TFaceMetrics out;
    int index = doc.FontFamilyIndex(lf.faceName.toStdString());
    // An unknown face name falls back to the document's last-resort font.
    if (index < 0)
        index = doc.LastResortFontIndex();
    if (index >= 0)
        if (const auto face = doc.OpenFace(index, TPdfFontStyles((bold ? unsigned(pfsBold) : 0u) | (italic ? unsigned(pfsItalic) : 0u)))) {
            const fonts::TFontMetrics& fm = face->Metrics();
            // Metrics without units per em or with a zero cell keep the defaults of 1000, 800 and
            // 200.
            if (fm.UnitsPerEm > 0 && fm.WinAscent + fm.WinDescent > 0) {
                out.UnitsPerEm = fm.UnitsPerEm;
                out.Ascent = fm.WinAscent;
                out.Descent = fm.WinDescent;
                out.FixedPitch = fm.FixedPitch;
            }
        }
    const std::lock_guard<std::mutex> guard(lock);
    cache[key] = out;
    return out;
}

} // namespace

void TPdfEnum::CreateFont(const EmfRecord& r)
{
    const auto font = ReadFont(r);
    // A missing record, handle 0 or a handle past obj is ignored.
    if (!font || font->handle == 0 || font->handle > obj.size())
        return;
    const LogFont& lf = font->font;
    const TFaceMetrics fm = FaceMetrics(*Canvas.Doc(), lf);
    // Text metrics as GDI gives them: a negative height is the em, a positive one the cell.
    double h = std::min(std::abs(double(lf.height)), 1e6);
    if (h == 0)
        h = 12;
    const double total = fm.Ascent + fm.Descent;
    // A positive height is the cell, ascent plus descent, so it is scaled down to the em. Example:
    // height 20, UnitsPerEm 2048, ascent 1900, descent 500 give total 2400 and em about 17.07,
    // then ascent 16, descent 4, cell 17.
    const double em = lf.height > 0 ? h * fm.UnitsPerEm / total : h;
    TPdfEnumObject& o = obj[font->handle - 1];
    o = {};
    o.kind = TPdfEnumObject::Font;
    o.LogFont = lf;
    // Keeps the family bits of the high nibble and sets the low nibble to 0 for a fixed-pitch face
    // and 1 otherwise.
    o.LogFont.pitchAndFamily = std::uint8_t((lf.pitchAndFamily & 0xF0) | (fm.FixedPitch ? 0 : 1));
    // Orientation wins over escapement; tenths of a degree become whole degrees by truncating
    // division, so 455 gives 45.
    o.FontSpec.angle = (lf.orientation != 0 ? lf.orientation : lf.escapement) / 10;
    o.FontSpec.ascent = int(std::lround(fm.Ascent * em / fm.UnitsPerEm));
    o.FontSpec.descent = int(std::lround(fm.Descent * em / fm.UnitsPerEm));
    o.FontSpec.cell = int(std::lround(em));
}

// ---- clipping --------------------------------------------------------------------

TPdfBox TPdfEnum::ToBox(const TPdfRect& r) const
{
    const double pageHeight = Canvas.Page()->PageHeight();
    const float low = std::min(r.Top, r.Bottom), high = std::max(r.Top, r.Bottom);
    // Flips a PDF rectangle with y up into a box whose Top is measured from the page top. Example:
    // page height 842, Top 700 and Bottom 800 give Top 42 and Height 100.
    return {std::min(r.Left, r.Right), float(pageHeight - high), std::abs(r.Right - r.Left), high - low};
}

TPdfBox TPdfEnum::RecordBox(const RectL& r) const
{
    return ToBox(Canvas.ToPdfRect(r.left, r.top, r.right, r.bottom, true));
}

void TPdfEnum::InitMetaRgn(const RectL& bounds)
{
    // The header bounds are inclusive, so one unit is added to right and bottom to cover the last
    // row and column.
    fInitMetaRgn = TPdfRegion::Of(ToBox(Canvas.ToPdfRect(bounds.left, bounds.top, double(bounds.right) + 1,
                                                         double(bounds.bottom) + 1, true)));
    dc().MetaRgn = fInitMetaRgn;
    dc().ClipRgnNull = true;
}

void TPdfEnum::SetMetaRgn()
{
    // Without a clip there is nothing to fold in. An empty clip leaves the meta region unchanged;
    // either way the clip is then cleared.
    if (dc().ClipRgnNull)
        return;
    if (!dc().ClipRgn.Empty())
        dc().MetaRgn = CombineRegions(dc().ClipRgn, dc().MetaRgn, RGN_AND);
    dc().ClipRgn = {};
    dc().ClipRgnNull = true;
}

void TPdfEnum::IntersectClipRect(const RectL& r)
{
    const TPdfBox box = RecordBox(r);
    // With no clip set this is the meta region, so the first intersection starts from it.
    const TPdfRegion& current = GetClipRegion();
    // a rectangle without width and height leaves the clip as it is
    dc().ClipRgn = box.Width == 0 && box.Height == 0 ? current
                                                      : CombineRegions(current, TPdfRegion::Of(box), RGN_AND);
    dc().ClipRgnNull = false;
}

// Region data is in device units: the canvas's device scale and offsets give points.
void TPdfEnum::ExtSelectClipRgn(const EmfRecord& r)
{
    const auto rgn = ReadClipRegion(r);
    if (!rgn)
        return;
    if (!rgn->hasData) { // only a copy of no region is valid: clipping ends
        if (rgn->mode == RGN_COPY) {
            dc().ClipRgn = {};
            dc().ClipRgnNull = true;
        }
        return;
    }
    // Modes outside RGN_AND..RGN_COPY are ignored.
    if (rgn->mode < RGN_AND || rgn->mode > RGN_COPY)
        return;
    const auto& m = Canvas.Mapping();
    // Region rectangles are inclusive device pixels, so width and height add one before scaling.
    const auto toBox = [&m](const QRect& q) {
        return TPdfBox{float(q.left() * double(m.DevScaleX) + m.OffsetXDef),
                       float(q.top() * double(m.DevScaleY) + m.OffsetYDef),
                       float((double(q.right()) + 1 - q.left()) * m.DevScaleX),
                       float((double(q.bottom()) + 1 - q.top()) * m.DevScaleY)};
    };
    TPdfRegion given;
    if (rgn->rects.size() > 1024) { // beyond what is worth cutting: the bounds
        QRect bounds;
        for (const QRect& q : rgn->rects)
            bounds = bounds.united(q);
        given = TPdfRegion::Of(toBox(bounds));
    } else {
        for (const QRect& q : rgn->rects) // overlapping rectangles made disjoint
            given = CombineRegions(given, TPdfRegion::Of(toBox(q)), RGN_OR);
    }
    const TPdfRegion combined = CombineRegions(GetClipRegion(), given, rgn->mode);
    // the meta region always limits the clip
    dc().ClipRgn = CombineRegions(combined, dc().MetaRgn, RGN_AND);
    dc().ClipRgnNull = false;
}

const TPdfRegion& TPdfEnum::GetClipRegion() const
{
    // Reads the current DC slot; a null clip means the meta region alone applies.
    const TPdfEnumDC& s = DC[std::size_t(nDC)];
    return s.ClipRgnNull ? s.MetaRgn : s.ClipRgn;
}

std::vector<TPdfRect> TPdfEnum::ClipRects() const
{
    const float pageHeight = float(Canvas.Page()->PageHeight());
    const auto toRect = [pageHeight](const TPdfBox& b) {
        const float bottom = pageHeight - b.Top - b.Height;
        return TPdfRect{b.Left, bottom, b.Left + b.Width, bottom + b.Height};
    };
    const TPdfRegion& region = GetClipRegion();
    // An empty region yields one zero-size rectangle, so clipping to it encloses no area.
    if (region.Empty())
        return {toRect(TPdfBox{})};
    std::vector<TPdfRect> out;
    out.reserve(region.Rects.size());
    for (const TPdfBox& b : region.Rects)
        out.push_back(toRect(b));
    return out;
}

namespace {

bool SameRegion(const TPdfRegion& a, const TPdfRegion& b)
{
    // Compares box by box in order; the same boxes in another order count as different, which only
    // leads to rebuilding the clip.
    return std::equal(a.Rects.begin(), a.Rects.end(), b.Rects.begin(), b.Rects.end(),
                      [](const TPdfBox& x, const TPdfBox& y) {
                          return x.Left == y.Left && x.Top == y.Top && x.Width == y.Width &&
                                 x.Height == y.Height;
                      });
}

} // namespace

void TPdfEnum::SyncPathClip()
{
    if (fPathPending || Canvas.IsNewPath())
        return; // a path under construction keeps the clip it was begun with
    const TPdfEnumDC& s = dc();
    // the metafile's own bounds clip nothing that GDI would show
    const bool clipped = !s.ClipRgnNull || !SameRegion(s.MetaRgn, fInitMetaRgn);
    // An open clip that already matches the current region is kept as it is.
    if (fPathClipOpen && clipped && SameRegion(fPathClip, GetClipRegion()))
        return;
    // Otherwise any open clip is closed with its Q before a new one is opened.
    ClosePathClip();
    if (!clipped)
        return;
    fPathClip = GetClipRegion();
    // The text state and miter limit are recorded so that ClosePathClip can restore them after the
    // Q.
    if (TPdfPage* page = Canvas.PageOrNull())
        fPathClipText = page->TextState();
    fPathClipMiter = fMiterLimit;
    Canvas.GSave();
    for (const TPdfRect& c : ClipRects())
        Canvas.Rectangle(c.Left, c.Top, c.Right - c.Left, c.Bottom - c.Top);
    Canvas.Clip();
    // Ends the clip path without painting it.
    PaintingNewPath();
    // Stays set until ClosePathClip, so later records draw inside this q.
    fPathClipOpen = true;
}

void TPdfEnum::ClosePathClip()
{
    if (!fPathClipOpen)
        return;
    fPathClipOpen = false;
    Canvas.GRestore();
    // Q discards colors, dash and width set inside, so the caches are reset to force them out
    // again.
    ResetCaches();
    if (TPdfPage* page = Canvas.PageOrNull())
        page->RestoreTextState(fPathClipText);
    // A miter limit changed inside the clip is lost at Q and written again.
    if (fMiterLimit > 0 && fMiterLimit != fPathClipMiter)
        Canvas.SetMiterLimit(fMiterLimit);
}

void TPdfEnum::Finish()
{
    ClosePathClip();
}

// ---- the entry ---------------------------------------------------------------------

void RenderMetaFile(TPdfCanvas& canvas, const EmfReader& metafile, const TPdfRenderOptions& options)
{
    // Nothing is drawn for an unreadable metafile or a canvas without contents.
    if (!metafile.ok() || !canvas.Contents())
        return;
    const QSize size = metafile.header().pageSize();
    TPdfCanvas::TMapping& m = canvas.Mapping();
    m.OffsetXDef = options.XOff;
    m.OffsetYDef = options.YOff;
    // ScaleY 0 means the same scale as X.
    const float scaleY = options.ScaleY == 0 ? options.ScaleX : options.ScaleY;
    m.DevScaleX = options.ScaleX * canvas.Factor();
    m.DevScaleY = scaleY * canvas.Factor();
    m.WorldFactorX = m.WorldFactorY = 1;
    m.WorldOffsetX = m.WorldOffsetY = 0;
    TPdfEnum renderer(canvas, options, size.width(), size.height());
    // The canvas path flag is saved, cleared for the records and restored by end.
    const bool bracket = canvas.IsNewPath();
    TPdfPage* page = canvas.PageOrNull();
    // the closing Q takes back the text state the records set
    const TPdfPage::TTextState text = page ? page->TextState() : TPdfPage::TTextState{};
    // end runs on both the normal and the exception path, so the outer q always gets its Q and the
    // text state is restored.
    const auto end = [&] {
        renderer.Finish();
        canvas.GRestore();
        canvas.SetNewPath(bracket);
        if (page)
            page->RestoreTextState(text);
    };
    canvas.SetNewPath(false);
    canvas.GSave();
    try {
        // Only the first record receives the metafile itself.
        for (std::size_t i = 0; i < metafile.recordCount(); ++i)
            renderer.Record(metafile.record(i), i == 0 ? &metafile : nullptr);
    } catch (...) {
        end();
        throw;
    }
    end();
}

} // namespace qpdf
