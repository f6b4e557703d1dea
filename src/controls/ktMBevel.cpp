/*
 * Paints a bevel control shaped as a rectangle, a rectangle with cut corners, or one line along an
 * edge, with an optional offset shadow, a border band, an outer and an inner three-dimensional
 * bevel and a caption. paintEvent works out the band widths and calls the painters in layer order.
 * Each painter builds its box from the widget size and shadow offset, stores it in FLastFrame,
 * draws into a widget-sized TPixelLayer and puts that on the painter. The setters clamp their
 * input and repaint on change. Transparency, colour density and shadow density are tied together,
 * and a fixed colour sets the highlight and shadow colours.
 */
#include "controls/ktMBevel.h"

#include "controls/ControlSupport.h"
#include "controls/PixelLayer.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace {

// n / d rounded to the nearest integer, halves to even (d > 0).
int DivRoundEven(int n, int d)
{
    // C++ division truncates toward zero, so a negative remainder is moved into 0..d-1. For n =
    // -150 and d = 100: q = -1 and r = -50 become q = -2 and r = 50.
    int q = n / d;
    int r = n % d;
    if (r < 0) {
        r += d;
        --q;
    }
    // Exact halves go to the even quotient: 250/100 gives 2 and 350/100 gives 4; -150/100 stays
    // -2.
    if (2 * r > d || (2 * r == d && (q & 1) != 0))
        ++q;
    return q;
}

int DensityRange(int v)
{
    return std::clamp(v, 0, 100);
}

// Sizes and offsets beyond any widget's size draw the same; bounded, their sums stay in range.
int PixelRange(int v, int lowest = -QWIDGETSIZE_MAX)
{
    return std::clamp(v, lowest, QWIDGETSIZE_MAX);
}

// The three-dimensional frame: `rings` rings inside (l, t, r, b), right and bottom
// exclusive; top and left edges in `top`, bottom and right edges in `bottom`.
void Frame3D(TPixelLayer& layer, int l, int t, int r, int b, const QColor& top,
             const QColor& bottom, int rings)
{
    // The right and bottom bounds become inclusive pixel coordinates; each ring then steps one
    // pixel inward on every side.
    --r;
    --b;
    for (int i = 0; i < rings; ++i) {
        layer.PolyLine({{l, b}, {l, t}, {r, t}}, top);
        // The bottom-right line runs one column past the left edge, so the bottom row reaches the
        // column where the top-left line starts.
        layer.PolyLine({{r, t}, {r, b}, {l - 1, b}}, bottom);
        ++l;
        ++t;
        --r;
        --b;
    }
}

// A rectangle with its four corners cut off at 45 degrees, `rings` rings deep.
void DrawPortraitFrame(TPixelLayer& layer, int L, int T, int R, int B, const QColor& top,
                       int E, int rings, const QColor& bottom)
{
    // R and B are exclusive, so R1 and B1 are the last column and row. E is how far the diagonal
    // cut reaches along each side.
    const int R1 = R - 1;
    const int B1 = B - 1;
    for (int i = 0; i < rings; ++i) {
        // The cut moves inward half as fast as the rings do. With 3 rings, k is 0, 0 and 1, so the
        // corner diagonals of rings 1 and 2 stay E from the outer edge.
        const int k = i / 2;
        layer.PolyLine({{L + i, B1 - E - k}, {L + i, T + E + k}, {L + E + k, T + i},
                        {R1 - E - k, T + i}, {R1 - i, T + E + k}},
                       top);
        layer.PolyLine({{R1 - i, T + E + k}, {R1 - i, B1 - E - k}, {R1 - E - k, B1 - i},
                        {L + E + k, B1 - i}, {L + i, B1 - E - k}},
                       bottom);
    }
    // Each c adds one diagonal at every corner. With 3 rings only c = 1 runs; 1 or 2 rings add
    // none.
    for (int c = 1; c <= (rings - 1) / 2; ++c) {
        layer.Line({L + E + c - 1, T + 2 * c}, {L + 2 * c - 1, T + E + c}, top);
        layer.Line({R1 - E - c + 1, T + 2 * c}, {R1 - 2 * c + 1, T + E + c}, top);
        layer.Line({R1 - E - c + 1, B1 - 2 * c}, {R1 - 2 * c + 1, B1 - E - c}, bottom);
        layer.Line({L + E + c - 1, B1 - 2 * c}, {L + 2 * c - 1, B1 - E - c}, bottom);
    }
}

// Every shape except the rectangle and the cut-corner rectangle is a single line along one edge.
bool IsLineShape(TBevelShape s)
{
    return s != bspRect && s != bspPortrait;
}

} // namespace

// D is the percentage of C1: D = 33 with C1 = (200, 0, 0) and C2 white gives red (6600 + 17085) /
// 100 = 237 and green 17085 / 100 = 171. The clamp keeps channels in 0..255 when D falls outside
// 0..100, and an invalid colour yields black.
QColor BlendColors(const QColor& C1, const QColor& C2, int D)
{
    if (!C1.isValid() || !C2.isValid())
        return QColor(0, 0, 0);
    const auto mix = [D](int a, int b) {
        return std::clamp(DivRoundEven(a * D + b * (100 - D), 100), 0, 255);
    };
    const QRgb a = C1.rgb();
    const QRgb b = C2.rgb();
    return QColor(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)));
}

TktMBevel::TktMBevel(QWidget* parent)
    : QWidget(parent)
{
    FColor = ButtonFaceColor(this);
    FColorHighlight = ButtonHighlightColor(this);
    FColorShadow = ButtonShadowColor(this);
    resize(75, 50);
}

void TktMBevel::SetCaption(const QString& v)
{
    if (v != FCaption) {
        FCaption = v;
        update();
    }
}

void TktMBevel::SetBevelInner(TBevelStyle v)
{
    if (v != FBevelInner) {
        FBevelInner = v;
        update();
    }
}

void TktMBevel::SetBevelOuter(TBevelStyle v)
{
    if (v != FBevelOuter) {
        FBevelOuter = v;
        update();
    }
}

void TktMBevel::SetBevelWidth(int v)
{
    // The bevel width is at least 1 and the border width at least 0; neither can exceed the
    // largest widget size.
    v = PixelRange(v, 1);
    if (v != FBevelWidth) {
        FBevelWidth = v;
        update();
    }
}

void TktMBevel::SetBorderWidth(int v)
{
    v = PixelRange(v, 0);
    if (v != FBorderWidth) {
        FBorderWidth = v;
        update();
    }
}

void TktMBevel::SetCaptionOutfit(TCaptionOutfit v)
{
    if (v != FCapOutfit) {
        FCapOutfit = v;
        update();
    }
}

void TktMBevel::SetCaptionPosition(TCaptionPosition v)
{
    // It repaints even when the position is unchanged.
    FCapPos = v;
    update();
}

void TktMBevel::ApplyColorRule()
{
    // With the palette's button face colour, the palette's highlight and shadow are used. Any
    // other colour mixes 33 % of itself with white and 66 % with black: (0, 128, 128) gives a
    // highlight of (171, 213, 213) and a shadow of (0, 84, 84).
    if (FColor.rgba() == ButtonFaceColor(this).rgba()) {
        FColorHighlight = ButtonHighlightColor(this);
        FColorShadow = ButtonShadowColor(this);
    } else {
        FColorHighlight = BlendColors(FColor, Qt::white, 33);
        FColorShadow = BlendColors(FColor, Qt::black, 66);
    }
}

void TktMBevel::SetColor(const QColor& v)
{
    FColor = v;
    // Only while the colour is fixed do the highlight and shadow follow it; otherwise they keep
    // whatever was set.
    if (FColorFixed)
        ApplyColorRule();
    update();
}

void TktMBevel::SetColorDensity(int v)
{
    v = DensityRange(v);
    if (v == FColorDensity)
        return;
    FColorDensity = v;
    // The density is stored for the semi mode only, so SetTransparence can restore it after a
    // switch to trNone or trTransparent and back.
    if (FTransparence == trSemi)
        TempDensity = v;
    // The shadow density follows at 60 %: a colour density of 75 gives 45, and 50 gives 30.
    if (FDensityDepended)
        FShadowDensity = DivRoundEven(v * 60, 100);
    update();
}

void TktMBevel::SetColorFixed(bool v)
{
    FColorFixed = v;
    if (v)
        SetColor(FColor);
    else
        update();
}

void TktMBevel::SetColorHighlight(const QColor& v)
{
    if (FColorFixed || v == FColorHighlight)
        return;
    FColorHighlight = v;
    update();
}

void TktMBevel::SetColorShadow(const QColor& v)
{
    if (FColorFixed || v == FColorShadow)
        return;
    FColorShadow = v;
    update();
}

void TktMBevel::SetDensityDepended(bool v)
{
    if (v == FDensityDepended)
        return;
    FDensityDepended = v;
    const int d = DivRoundEven(FColorDensity * 60, 100);
    // The value is recomputed only when the link is turned on. The repaint is limited to
    // ssDithered because PaintShadow reads FShadowDensity only for that style.
    if (v && d != FShadowDensity) {
        FShadowDensity = d;
        if (FShadowStyle == ssDithered)
            update();
    }
}

void TktMBevel::SetEdgeSize(int v)
{
    v = PixelRange(v);
    if (v != FEdgeSize) {
        FEdgeSize = v;
        update();
    }
}

void TktMBevel::SetShadowColor(const QColor& v)
{
    if (v != FShadowColor) {
        FShadowColor = v;
        update();
    }
}

void TktMBevel::SetShadowDensity(int v)
{
    v = DensityRange(v);
    // While the shadow density follows the colour density, a direct value is ignored.
    if (FDensityDepended || v == FShadowDensity)
        return;
    FShadowDensity = v;
    update();
}

void TktMBevel::SetShadowed(bool v)
{
    // A transparent control cannot get a shadow.
    if (FTransparence == trTransparent || v == FShadowed)
        return;
    FShadowed = v;
    update();
}

void TktMBevel::SetShadowOffsetX(int v)
{
    v = PixelRange(v);
    if (v != FShadowOffsetX) {
        FShadowOffsetX = v;
        update();
    }
}

void TktMBevel::SetShadowOffsetY(int v)
{
    v = PixelRange(v);
    if (v != FShadowOffsetY) {
        FShadowOffsetY = v;
        update();
    }
}

void TktMBevel::SetShadowStyle(TShadowStyle v)
{
    if (v != FShadowStyle) {
        FShadowStyle = v;
        update();
    }
}

void TktMBevel::SetShape(TBevelShape v)
{
    if (v != FShape) {
        FShape = v;
        update();
    }
}

void TktMBevel::SetTransparence(TTransparence v)
{
    if (v == FTransparence)
        return;
    // FTransparence is set before SetColorDensity runs, so only the trSemi case rewrites
    // TempDensity, and it writes back the value it already held.
    FTransparence = v;
    switch (v) {
    case trNone:
        SetColorDensity(100);
        break;
    case trSemi:
        SetColorDensity(TempDensity);
        break;
    case trTransparent:
        // This is assigned directly because SetShadowed refuses any change once the mode is
        // trTransparent.
        FShadowed = false;
        SetColorDensity(0);
        break;
    }
    // SetColorDensity returns early when the density is unchanged, so this repaint is still
    // needed.
    update();
}

void TktMBevel::changeEvent(QEvent* e)
{
    // The font affects the caption's size and place, and the enabled state affects its colours.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(e);
}

void TktMBevel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int W = width();
    const int H = height();
    const bool rectish = !IsLineShape(FShape);
    // Only the rectangle shapes get an inner bevel. The outer band is the border plus one bevel
    // width, or two bevel widths for a line shape. With bevel width 2, border 3 and both bevels
    // on, a rectangle has Wi = 2 and Wo = 5, and a line has Wi = 0 and Wo = 7; either way Wt = 7.
    const int Wi = (FBevelInner != bstNone && rectish) ? FBevelWidth : 0;
    int Wo = FBorderWidth;
    if (FBevelOuter != bstNone)
        Wo = (rectish ? FBevelWidth : 2 * FBevelWidth) + FBorderWidth;
    const int Wt = Wo + Wi;
    const int dx = FShadowed ? FShadowOffsetX : 0;
    const int dy = FShadowed ? FShadowOffsetY : 0;

    // Layers go back to front, each painted over the one before: shadow, border, outer bevel,
    // inner bevel, caption.
    if (FShadowed && Wt > 0)
        PaintShadow(p, W, H, dx, dy, Wt);
    if (FBorderWidth > 0 && FTransparence != trTransparent)
        PaintBorder(p, W, H, dx, dy);
    if (FBevelOuter != bstNone)
        PaintOuterBevel(p, W, H, dx, dy, Wt);
    if (Wi > 0)
        PaintInnerBevel(p, W, H, dx, dy, Wo);
    if (!FCaption.isEmpty())
        PaintCaption(p, W, H, dx, dy, Wt);
}

void TktMBevel::PaintShadow(QPainter& p, int W, int H, int dx, int dy, int Wt)
{
    TBox s{};
    switch (FShape) {
    case bspBottomLine:
        // The shadow box moves by +offset and the body boxes by the opposite amount, so both stay
        // inside the widget. With dx = 4, the shadow spans 4..W and the body 0..W-4; with dx = -4,
        // the shadow spans 0..W-4 and the body 4..W.
        s.L = std::max(dx, 0);
        s.B = std::min(H + dy - 1, H - 1);
        s.T = s.B - Wt + 1;
        s.R = std::min(W, W + dx);
        break;
    case bspLeftLine:
        s.L = std::max(dx, 0);
        s.T = std::max(dy, 0);
        s.R = s.L + Wt - 1;
        s.B = std::min(H - 1, H + dy - 1);
        break;
    case bspRightLine:
        s.R = std::min(W - 1, W + dx - 1);
        s.L = s.R - Wt + 1;
        s.T = std::max(dy, 0);
        s.B = std::min(H + dy - 1, H - 1);
        break;
    case bspTopLine:
        s.L = std::max(dx, 0);
        s.T = std::max(dy, 0);
        s.R = std::min(W, W + dx);
        s.B = s.T + Wt - 1;
        break;
    case bspRect:
    case bspPortrait:
        s = {std::max(dx, 0), std::max(dy, 0), std::min(W, W + dx), std::min(H, H + dy)};
        break;
    }
    // PaintCaption reads the last stored box to place a cut-corner caption.
    FLastFrame = s;

    QColor pen = FShadowColor;
    if (FShadowStyle == ssBlack)
        pen = Qt::black;
    else if (FShadowStyle == ssWhite)
        pen = Qt::white;
    TPixelLayer layer(W, H);
    if (FShape == bspPortrait)
        DrawPortraitFrame(layer, s.L, s.T, s.R, s.B, pen, FEdgeSize, Wt, pen);
    else if (FShape == bspRect)
        for (int j = 0; j < Wt; ++j)
            layer.Outline(s.L + j, s.T + j, s.R - 1 - j, s.B - 1 - j, pen);
    else
        layer.FillRect(s.L, s.T, s.R, s.B, pen);

    using CM = QPainter::CompositionMode;
    // ssDithered uses the density as a fraction, 45 giving 0.45. ssTransparent draws nothing. The
    // remaining styles combine the pen with what is already painted, using the chosen raster
    // operation.
    switch (FShadowStyle) {
    case ssDithered:
        layer.Draw(p, FShadowDensity / 100.0);
        break;
    case ssBlack:
    case ssWhite:
    case ssCopy:
        layer.Draw(p);
        break;
    case ssTransparent:
        break;
    case ssMask:
        layer.DrawRasterOp(p, pen, CM::RasterOp_SourceAndDestination);
        break;
    case ssMaskNotPen:
        layer.DrawRasterOp(p, pen, CM::RasterOp_NotSourceAndDestination);
        break;
    case ssMerge:
        layer.DrawRasterOp(p, pen, CM::RasterOp_SourceOrDestination);
        break;
    case ssMergeNotPen:
        layer.DrawRasterOp(p, pen, CM::RasterOp_NotSourceOrDestination);
        break;
    case ssNot:
        layer.DrawRasterOp(p, pen, CM::RasterOp_NotDestination);
        break;
    case ssNotAND:
        layer.DrawRasterOp(p, pen, CM::RasterOp_SourceAndNotDestination);
        break;
    case ssNotCopy:
        layer.DrawRasterOp(p, pen, CM::RasterOp_NotSource);
        break;
    case ssNotMask:
        layer.DrawRasterOp(p, pen, CM::RasterOp_NotSourceOrNotDestination);
        break;
    case ssNotMerge:
        layer.DrawRasterOp(p, pen, CM::RasterOp_NotSourceAndNotDestination);
        break;
    case ssNotOR:
        layer.DrawRasterOp(p, pen, CM::RasterOp_SourceOrNotDestination);
        break;
    case ssNotXOR:
        layer.DrawRasterOp(p, pen, CM::RasterOp_NotSourceXorDestination);
        break;
    case ssXOR:
        layer.DrawRasterOp(p, pen, CM::RasterOp_SourceXorDestination);
        break;
    }
}

void TktMBevel::PaintBorder(QPainter& p, int W, int H, int dx, int dy)
{
    const int Wb = FBorderWidth;
    const int Bv = FBevelWidth;
    const bool outer = FBevelOuter != bstNone;
    TBox b{};
    // Without an outer bevel, the border takes the body box. With one, every side is inset by the
    // bevel width, leaving room for the bevel's outer rings. A bottom line with H = 50, dy = 0 and
    // a border of 3 covers rows 47 to 49.
    if (!outer) {
        switch (FShape) {
        case bspBottomLine:
            b.L = std::max(-dx, 0);
            b.R = std::min(W - 1, W - dx - 1);
            b.B = std::min(H - 1, H - dy - 1);
            b.T = b.B - Wb + 1;
            break;
        case bspLeftLine:
            b.L = std::max(-dx, 0);
            b.T = std::max(-dy, 0);
            b.R = b.L + Wb - 1;
            b.B = std::min(H - 1, H - dy - 1);
            break;
        case bspRightLine:
            b.R = std::min(W, W - dx);
            b.L = b.R - Wb + 1;
            b.T = std::max(-dy, 0);
            b.B = std::min(H - 1, H - dy - 1);
            break;
        case bspTopLine:
            b.L = std::max(-dx, 0);
            b.T = std::max(-dy, 0);
            b.R = std::min(W - 1, W - dx - 1);
            b.B = b.T + Wb - 1;
            break;
        case bspRect:
        case bspPortrait:
            b = {std::max(-dx, 0), std::max(-dy, 0), std::min(W, W - dx), std::min(H, H - dy)};
            break;
        }
    } else {
        switch (FShape) {
        case bspBottomLine:
            b.L = std::max(Bv - dx, Bv);
            b.R = std::min(W - Bv - 1, W - dx - Bv - 1);
            b.B = std::min(H - Bv - 1, H - dy - Bv - 1);
            b.T = b.B - Wb + 1;
            break;
        case bspLeftLine:
            b.L = std::max(Bv - dx, Bv);
            b.T = std::max(Bv - dy, Bv);
            b.R = b.L + Wb - 1;
            b.B = std::min(H - Bv - 1, H - dy - Bv - 1);
            break;
        case bspRightLine:
            b.R = std::min(W - Bv - 1, W - dx - Bv - 1);
            b.L = b.R - Wb + 1;
            b.T = std::max(Bv - dy, Bv);
            b.B = std::min(H - Bv - 1, H - dy - Bv - 1);
            break;
        case bspTopLine:
            b.L = std::max(Bv - dx, Bv);
            b.T = std::max(Bv - dy, Bv);
            b.R = std::min(W - Bv - 1, W - dx - Bv - 1);
            b.B = b.T + Wb - 1;
            break;
        case bspRect:
        case bspPortrait:
            b = {std::max(Bv - dx, Bv), std::max(Bv - dy, Bv), std::min(W - Bv, W - dx - Bv),
                 std::min(H - Bv, H - dy - Bv)};
            break;
        }
    }
    FLastFrame = b;

    // Full colour, or blended with what lies behind; a shadowed control blends the
    // band that the bare shape covers.
    const bool solid = FTransparence != trSemi && FColorDensity >= 100;
    const bool band = !solid && FShadowed;
    TPixelLayer layer(W, H);
    if (FShape == bspPortrait) {
        // The cut reach shrinks with the bevel: with E = 8 and bevel width 2 it is 6. A blended
        // border on a shadowed control uses 7 with an outer bevel and 8 without.
        int edge = FEdgeSize - Bv / 2 - 1;
        if (band)
            edge = outer ? FEdgeSize - Bv / 2 : FEdgeSize;
        DrawPortraitFrame(layer, b.L, b.T, b.R, b.B, FColor, edge, Wb, FColor);
    } else if (FShape == bspRect) {
        for (int j = 0; j < Wb; ++j)
            layer.Outline(b.L + j, b.T + j, b.R - 1 - j, b.B - 1 - j, FColor);
    } else {
        layer.FillRect(b.L, b.T, b.R, b.B, FColor);
    }
    layer.Draw(p, solid ? 1.0 : FColorDensity / 100.0);
}

void TktMBevel::PaintOuterBevel(QPainter& p, int W, int H, int dx, int dy, int Wt)
{
    TBox o{};
    switch (FShape) {
    case bspBottomLine:
        o.L = std::max(-dx, 0);
        o.R = std::min(W, W - dx);
        o.B = std::min(H, H - dy);
        // For a line shape, the bevel strip is the full Wt thick, which there is two bevel widths
        // plus the border.
        o.T = o.B - Wt;
        break;
    case bspLeftLine:
        o.L = std::max(-dx, 0);
        o.T = std::max(-dy, 0);
        o.R = o.L + Wt;
        o.B = std::min(H, H - dy);
        break;
    case bspRightLine:
        o.R = std::min(W, W - dx);
        o.L = o.R - Wt;
        o.T = std::max(-dy, 0);
        o.B = std::min(H, H - dy);
        break;
    case bspTopLine:
        o.L = std::max(-dx, 0);
        o.T = std::max(-dy, 0);
        o.R = std::min(W, W - dx);
        o.B = o.T + Wt;
        break;
    case bspRect:
    case bspPortrait:
        o = {std::max(-dx, 0), std::max(-dy, 0), std::min(W, W - dx), std::min(H, H - dy)};
        break;
    }
    FLastFrame = o;
    // Raised puts the highlight on the top and left and the shadow on the bottom and right;
    // lowered swaps them.
    const bool raised = FBevelOuter == bstRaised;
    const QColor top = raised ? FColorHighlight : FColorShadow;
    const QColor bottom = raised ? FColorShadow : FColorHighlight;
    TPixelLayer layer(W, H);
    if (FShape == bspPortrait)
        DrawPortraitFrame(layer, o.L, o.T, o.R, o.B, top, FEdgeSize, FBevelWidth, bottom);
    else
        Frame3D(layer, o.L, o.T, o.R, o.B, top, bottom, FBevelWidth);
    layer.Draw(p);
}

void TktMBevel::PaintInnerBevel(QPainter& p, int W, int H, int dx, int dy, int Wo)
{
    // The inner bevel starts Wo inside the body box on every side, just inside the border and
    // outer bevel.
    const TBox in{std::max(Wo - dx, Wo), std::max(Wo - dy, Wo), std::min(W - Wo, W - dx - Wo),
                  std::min(H - Wo, H - dy - Wo)};
    FLastFrame = in;
    const bool raised = FBevelInner == bstRaised;
    const QColor top = raised ? FColorHighlight : FColorShadow;
    const QColor bottom = raised ? FColorShadow : FColorHighlight;
    TPixelLayer layer(W, H);
    if (FShape == bspPortrait) {
        // (w + 2) / 2 is half a width rounded up plus one when even: a border of 3 gives 2 and a
        // bevel of 2 gives 2. With E = 8, that gives a reach of 4 with both border and outer
        // bevel, 5 with only the border and 6 with only the outer bevel.
        const int Hb = (FBorderWidth + 2) / 2;
        const int Hv = (FBevelWidth + 2) / 2;
        const bool border = FBorderWidth > 0;
        const bool outer = FBevelOuter != bstNone;
        int e = FEdgeSize;
        if (border && !outer)
            e = FEdgeSize - Hb - 1;
        else if (border && outer)
            e = FEdgeSize - Hv - Hb;
        else if (outer)
            e = FEdgeSize - Hv;
        DrawPortraitFrame(layer, in.L, in.T, in.R, in.B, top, e, FBevelWidth, bottom);
    } else {
        Frame3D(layer, in.L, in.T, in.R, in.B, top, bottom, FBevelWidth);
    }
    layer.Draw(p);
}

void TktMBevel::PaintCaption(QPainter& p, int W, int H, int dx, int dy, int Wt)
{
    // The caption keeps two pixels clear of all the bands. Line shapes give up only the side their
    // line is on; for example, a bottom line's box stops Wt above the bottom.
    const int m = Wt + 2;
    const int Bv = FBevelWidth;
    const int E = FEdgeSize;
    const TBox rectBox{std::max(m - dx, m), std::max(m - dy, m), std::min(W - m, W - dx - m),
                       std::min(H - m, H - dy - m)};
    TBox c{};
    switch (FShape) {
    case bspBottomLine:
        c = {std::max(-dx, 0), std::max(-dy, 0), std::min(W, W - dx),
             std::min(H - Wt, H - dy - Wt)};
        break;
    case bspLeftLine:
        c = {std::max(m - dx, m), std::max(-dy, 0), std::min(W, W - dx), std::min(H, H - dy)};
        break;
    case bspRect:
        c = rectBox;
        break;
    case bspRightLine:
        c = {std::max(-dx, 0), std::max(-dy, 0), std::min(W - m, W - dx - m),
             std::min(H, H - dy)};
        break;
    case bspTopLine:
        c = {std::max(-dx, 0), std::max(m - dy, m), std::min(W, W - dx), std::min(H, H - dy)};
        break;
    case bspPortrait: {
        c = rectBox;
        // This range relies on the enum order from cpLeft through cpRightVertical. Top and bottom
        // positions are narrowed by the bevel width plus the cut reach on each side.
        const bool middle = FCapPos >= cpLeft && FCapPos <= cpRightVertical;
        if (!middle) {
            c.L = std::max(Bv + E - dx, Bv + E);
            c.R = std::min(W - E - Bv, W - dx - E - Bv);
        } else {
            // QFont::pointSize returns -1 for a font sized in pixels, so the point size is read
            // from the resolved font instead.
            int fontSize = font().pointSize();
            if (fontSize <= 0)
                fontSize = QFontInfo(font()).pointSize();
            // When the last box drawn, less two cut reaches, is shorter than the font's point
            // size, each side is narrowed by a further half reach plus a bevel width.
            if ((FLastFrame.B - FLastFrame.T) - 2 * E < fontSize) {
                const int e2 = E / 2;
                c.L = std::max(m + e2 + Bv - dx, m + e2 + Bv);
                c.R = std::min(W - m - e2 - Bv, W - dx - m - e2 - Bv);
            }
        }
        break;
    }
    }
    // RectNE holds the caption box with an inclusive right and bottom.
    RectNE = QRect(QPoint(c.L, c.T), QPoint(c.R - 1, c.B - 1));

    const QFontMetrics fm(font());
    const int tw = fm.horizontalAdvance(FCaption);
    const int th = fm.height();
    const int L = c.L, T = c.T, R = c.R, B = c.B;
    int x = L;
    int y = T;
    switch (FCapPos) {
    case cpTopLeft:
        break;
    case cpTopCenter:
        // Centred text starts half the spare width in: with L = 10, R = 110 and a text width of
        // 40, x = 40. Right-aligned positions leave 2 pixels at the right.
        x = L + (R - L - tw) / 2;
        break;
    case cpTopRight:
        x = R - tw - 2;
        break;
    case cpLeft:
        y = T + (B - T - th) / 2;
        break;
    case cpLeftVertical:
        // Vertical text is drawn upward from y, so y is the middle plus half the text length. With
        // T = 0, B = 100 and a text width of 40, y = 70, and the text spans rows 70 up to 30.
        y = T + (tw + B - T) / 2;
        break;
    case cpCenter:
        x = L + (R - L - tw) / 2;
        y = T + (B - T - th) / 2;
        break;
    case cpRight:
        x = R - tw - 2;
        y = T + (B - T - th) / 2;
        break;
    case cpRightVertical:
        x = R - th + 2;
        y = T + (tw + B - T) / 2;
        break;
    case cpBottomLeft:
        y = B - th;
        break;
    case cpBottomCenter:
        x = L + (R - L - tw) / 2;
        y = B - th;
        break;
    case cpBottomRight:
        x = R - tw - 2;
        y = B - th;
        break;
    }

    struct Pass {
        QColor color;
        int ox, oy;
    };
    const QColor F = FontColorOf(this);
    const QColor hi = FColorHighlight;
    const QColor sh = FColorShadow;
    std::vector<Pass> passes;
    // A disabled control ignores the outfit and draws an embossed caption: a highlight copy one
    // pixel down and right, then the shadow colour on top. Passes draw in list order, so in each
    // outfit the plain text colour comes last and stays on top.
    if (!isEnabled()) {
        passes = {{ButtonHighlightColor(this), 1, 1}, {ButtonShadowColor(this), 0, 0}};
    } else {
        switch (FCapOutfit) {
        case coHeavy:
            passes = {{F, 0, 0}, {F, 1, 1}};
            break;
        case coInsetHeavy:
            passes = {{hi, 1, 1}, {sh, -1, -1}, {F, 0, 0}};
            break;
        case coInsetLight:
            passes = {{hi, 1, 1}, {F, 0, 0}};
            break;
        case coNormal:
            passes = {{F, 0, 0}};
            break;
        case coRaisedHeavy:
            passes = {{hi, -1, -1}, {sh, 1, 1}, {F, 0, 0}};
            break;
        case coRaisedLight:
            passes = {{hi, -1, -1}, {F, 0, 0}};
            break;
        case coShadowed:
            passes = {{sh, 2, 2}, {F, 0, 0}};
            break;
        }
    }

    const bool vertical = FCapPos == cpLeftVertical || FCapPos == cpRightVertical;
    p.save();
    p.setFont(font());
    // The text is clipped to the caption box; an inverted box gives a zero size, so nothing shows.
    p.setClipRect(QRect(L, T, std::max(R - L, 0), std::max(B - T, 0)));
    for (const Pass& pass : passes) {
        p.setPen(pass.color);
        if (vertical) {
            // The text runs upward from (x, y).
            p.save();
            p.translate(x + pass.ox, y + pass.oy);
            p.rotate(-90);
            // After the -90° turn, the local y axis points right, so drawing at the ascent puts
            // the text's line box between x and x plus its height.
            p.drawText(0, fm.ascent(), FCaption);
            p.restore();
        } else {
            // y is the top of the line box, and the ascent moves it down to the baseline that
            // drawText expects.
            p.drawText(x + pass.ox, y + pass.oy + fm.ascent(), FCaption);
        }
    }
    p.restore();
}

TktMultiBevel::TktMultiBevel(QWidget* parent)
    : TktMBevel(parent)
{
}

TktMultiBevel::~TktMultiBevel() = default;
