// Text records and private comment records of a metafile rendering.
#include "pdf/PdfEnum.h"

#include "pdf/PdfDocument.h"
#include "platform/emf/EmfComments.h"
#include "platform/fonts/FontLibrary.h"
#include "utility/Utf8.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace qpdf {

using namespace emf;
using TP = TPdfCanvasRenderMetaFileTextPositioning;
using TC = TPdfCanvasRenderMetaFileTextClipping;

// ---- comments ---------------------------------------------------------------------

namespace {

std::int32_t LoadI32(const char* p)
{
    // Reads a little-endian 32-bit integer byte by byte, independent of host byte order and
    // alignment.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::int32_t(std::uint32_t(u[0]) | (std::uint32_t(u[1]) << 8) | (std::uint32_t(u[2]) << 16) |
                        (std::uint32_t(u[3]) << 24));
}

std::string Trimmed(std::string s)
{
    // Every byte up to 32, spaces and control characters alike, is trimmed from both ends.
    const auto blank = [](char c) { return std::uint8_t(c) <= 32; };
    while (!s.empty() && blank(s.back()))
        s.pop_back();
    std::size_t first = 0;
    while (first < s.size() && blank(s[first]))
        ++first;
    return s.substr(first);
}

} // namespace

void TPdfEnum::HandleComment(const QByteArray& data)
{
    // Only our own recordings' comments; the picture kind that named a local file is not read.
    const std::optional<QByteArray> payload = SignedCommentPayload(data);
    // A payload needs its kind byte and at least one byte of data.
    if (!payload || payload->size() <= 1)
        return;
    const auto kind = CommentKind(std::uint8_t((*payload)[0]));
    const char* p = payload->constData() + 1;
    const std::size_t len = std::size_t(payload->size() - 1);
    TPdfDocument& doc = *Canvas.Doc();
    try {
        switch (kind) {
        case CommentKind::Outline:
            // The first byte is the outline level and the rest the title; the entry points at the
            // current Y position.
            if (len > 1)
                doc.CreateOutline(qul::UTF8ToUnicodeString(Trimmed(std::string(p + 1, len - 1))),
                                  std::uint8_t(p[0]), Canvas.ToPdfY(dc().Position.Y));
            break;
        case CommentKind::Bookmark:
            doc.CreateBookMark(Canvas.ToPdfY(dc().Position.Y), std::string(p, len));
            break;
        case CommentKind::Link:
        case CommentKind::LinkNoBorder:
            // Sixteen bytes of left, top, right and bottom precede the destination, which must be
            // at least one byte long; Link gets border width 1, LinkNoBorder width 0.
            if (len > 16) {
                const TPdfRect rect =
                    Canvas.ToPdfRect(LoadI32(p), LoadI32(p + 4), LoadI32(p + 8), LoadI32(p + 12), true);
                doc.CreateLink(rect, std::string(p + 16, len - 16), TPdfAnnotationBorder::abSolid,
                               kind == CommentKind::Link ? 1.f : 0.f);
            }
            break;
        default: break;
        }
    } catch (const PdfError& e) {
        qWarning("PDF rendering: comment record of kind %d ignored: %s", int(kind), e.what());
    }
}

// ---- text -------------------------------------------------------------------------

void TPdfEnum::Decoration(double S, double u, double H, double V, double T, double rx, double ry, double c,
                          double s, bool angled)
{
    const auto& m = Canvas.Mapping();
    TPdfEnumDC& state = dc();
    const TPdfEnumDC saved = state;
    state.PenColor = state.TextColor;
    // NeedPen multiplies the width by WorldFactorX and DevScaleX, so dividing here leaves S/15
    // before FactorX; a 15-point font gives 1.
    state.PenWidth = float(S / 15 / m.WorldFactorX / m.DevScaleX);
    state.PenStyle = 0;
    state.PenNull = false;
    NeedPen();
    double x1, y1, x2, y2;
    // Unrotated, the line runs T units from the text's left end at y offset u from ry - V.
    if (!angled) {
        x1 = rx - H;
        y1 = ry - V + u;
        x2 = rx - H + T;
        y2 = y1;
    } else {
        // Rotated, the start and end offsets are turned by the angle's cosine c and sine s around
        // the reference point.
        const double d = u - V;
        x1 = rx - H * c + d * s;
        y1 = ry + d * c + H * s;
        x2 = rx + (T - H) * c + d * s;
        y2 = ry + d * c - (T - H) * s;
    }
    Canvas.MoveTo(Canvas.ToPdfX(float(x1)), Canvas.ToPdfY(float(y1)));
    Canvas.LineTo(Canvas.ToPdfX(float(x2)), Canvas.ToPdfY(float(y2)));
    Canvas.Stroke();
    // Only the pen fields are restored and then applied again, so the next drawing uses the
    // selected pen.
    state.PenColor = saved.PenColor;
    state.PenWidth = saved.PenWidth;
    state.PenStyle = saved.PenStyle;
    state.PenNull = saved.PenNull;
    NeedPen();
}

namespace {

TPdfLogFont ToPdfLogFont(const LogFont& lf)
{
    TPdfLogFont out;
    // Weight 0 means 400.
    out.Weight = lf.weight == 0 ? 400 : lf.weight;
    out.Italic = lf.italic;
    out.Underline = lf.underline;
    out.StrikeOut = lf.strikeOut;
    out.CharSet = lf.charSet == 1 ? 0 : lf.charSet; // the default set is the document's
    out.PitchAndFamily = lf.pitchAndFamily;
    out.FaceName = lf.faceName.toStdU16String();
    return out;
}

bool Empty(const RectL& r)
{
    // Inverted and zero-size rectangles count as empty.
    return !(r.left < r.right && r.top < r.bottom);
}

} // namespace

// One text record on its way to the page; lengths in logical units unless named points.
struct TPdfEnum::TTextRun {
    TextRecord t;
    std::u16string text;
    bool glyphs = false;
    double scaleX = 0, scaleY = 0; // points per logical unit
    double absHeight = 0, S = 0;   // |lfHeight|, font size in points
    // Starts from the options and may be downgraded by TextOut and FitText.
    TP positioning = TP::tpSetTextJustification;
    double W = 0, T = 0; // measured width, the width GDI gave the text
    int spaces = 0, angle = 0;
    bool scaled = false;
    double wordSpace = -1; // points; -1: none
    double hscale = 100;
    double H = 0, V = 0; // anchor offsets
    TPdfPoint32 ref;
    std::vector<TPdfRect> clip; // empty: not clipped
    bool clipped = false;
    bool bracket = false; // a path bracket was open before the text
    // x, y: text origin in logical units; c, sn: cosine and sine of the font angle, 1 and 0
    // without one.
    double x = 0, y = 0, c = 1, sn = 0;
};

double TPdfEnum::MeasuredWidth(const TTextRun& run, TPdfFont* font)
{
    // The shaped width is in thousandths of the font size, hence the division by 1000; a zero
    // width falls back to the canvas measure.
    if (Canvas.Doc()->UseUniscribe())
        if (auto* trueType = dynamic_cast<TPdfFontTrueType*>(font)) {
            const double w =
                trueType->WinAnsiFont()->Face().ShapedWidth(run.text) * double(Canvas.Page()->FontSize()) / 1000;
            if (w != 0)
                return w;
        }
    return Canvas.UnicodeTextWidth(run.text);
}

// Word spacing or horizontal scaling that fits the text to the width GDI gave it;
// written by ApplyFit inside the clip's q ... Q, so that Q cannot bring back a
// spacing the page's text state no longer knows of.
void TPdfEnum::FitText(TTextRun& run)
{
    if (run.W == 0) { // glyph indexes
        run.positioning = TP::tpSetTextJustification;
        return;
    }
    run.spaces = int(std::count(run.text.begin(), run.text.end(), u' '));
    // Justification needs spaces and at least one unit of extra width per space; a T narrower than
    // W always fails, so word spacing only widens. Example: T 110, W 100 and 4 spaces give a word
    // space of 2.5 times scaleX.
    if (run.positioning == TP::tpSetTextJustification && (run.spaces == 0 || run.spaces > run.T - run.W))
        run.positioning = TP::tpKerningFromAveragePosition;
    // Per-character placement is not done at an angle.
    if (run.positioning == TP::tpExactTextCharacterPositining && run.angle != 0)
        run.positioning = TP::tpKerningFromAveragePosition;
    if (run.positioning == TP::tpSetTextJustification) {
        run.wordSpace = (run.T - run.W) * run.scaleX / run.spaces;
    } else if (run.positioning == TP::tpKerningFromAveragePosition) {
        const double hscale = run.T * 100 / run.W;
        // Scaling applies only outside the KerningHScaleBottom..KerningHScaleTop band and without
        // a font angle. Example: T 105 and W 100 give 105 percent.
        if (!((fOptions.KerningHScaleBottom <= hscale && hscale <= fOptions.KerningHScaleTop) || run.angle != 0)) {
            run.hscale = hscale;
            run.scaled = true;
        }
    }
}

void TPdfEnum::ApplyFit(const TTextRun& run)
{
    // A run of no measured width gives no finite fit: the text stays as it is.
    if (run.wordSpace >= 0 && std::isfinite(run.wordSpace))
        Canvas.SetWordSpace(run.wordSpace);
    if (run.scaled && std::isfinite(run.hscale))
        Canvas.SetHorizontalScaling(run.hscale);
}

void TPdfEnum::AnchorText(TTextRun& run)
{
    const auto& m = Canvas.Mapping();
    const TPdfEnumDC& s = dc();
    const std::uint32_t align = s.TextAlign;
    // H is how far the anchor lies right of the text's left end: half of T for centre, T for
    // right, 0 for left.
    if ((align & TA_HORIZONTAL_MASK) == TA_CENTER)
        run.H = run.T / 2;
    else if ((align & TA_HORIZONTAL_MASK) == TA_RIGHT)
        run.H = run.T;
    // V is the vertical offset from the reference point: baseline uses height minus cell, bottom
    // the descent, top minus the ascent.
    if ((align & TA_VERTICAL_MASK) == TA_BASELINE)
        run.V = run.absHeight - std::abs(s.FontSpec.cell);
    else if ((align & TA_VERTICAL_MASK) == TA_BOTTOM)
        run.V = std::abs(s.FontSpec.descent);
    else
        run.V = -std::abs(s.FontSpec.ascent);
    // Negative world factors mirror the offsets.
    if (m.WorldFactorY < 0)
        run.V = run.absHeight + run.V;
    if (m.WorldFactorX < 0)
        run.H = run.H + run.T;
    // With TA_UPDATECP the text starts at the current position rather than at the record's
    // reference.
    run.ref = (align & TA_UPDATECP) ? s.Position : TPdfPoint32{run.t.reference.x(), run.t.reference.y()};
}

// The clip box (or the clip region's rectangles), and the opaque background.
void TPdfEnum::ClipText(TTextRun& run)
{
    const TPdfEnumDC& s = dc();
    const TextRecord& t = run.t;
    const auto rect = [this](const RectL& q) { return Canvas.ToPdfRect(q.left, q.top, q.right, q.bottom, true); };
    // The record's rectangle wins; its bounds clip only in explicit mode, and the DC clip only in
    // always mode.
    if (fOptions.TextClipping != TC::tcNeverClip) {
        if (!Empty(t.rect)) {
            run.clip = {rect(t.rect)};
        } else if (fOptions.TextClipping == TC::tcClipExplicit && !Empty(t.bounds)) {
            run.clip = {rect(t.bounds)};
        } else if (!s.ClipRgnNull && fOptions.TextClipping == TC::tcAlwaysClip) {
            run.clip = ClipRects();
        }
    }
    run.clipped = !run.clip.empty();
    // A background is painted for a non-null, non-white brush when the record asks for opaque
    // output or the background colour equals the brush.
    const bool opaque = !s.BrushNull && s.BrushColor != 0xFFFFFF &&
                        ((t.options & ETO_OPAQUE) || (s.BkMode == OPAQUE && s.BkColor == s.BrushColor));
    TPdfRect background;
    // Without a record rectangle in use, the background spans T by absHeight from the reference,
    // truncated to whole units.
    if (opaque)
        background = run.clipped && !Empty(t.rect)
                         ? rect(t.rect)
                         : Canvas.ToPdfRect(run.ref.X, run.ref.Y, run.ref.X + std::trunc(run.T),
                                            run.ref.Y + std::trunc(run.absHeight), true);
    // The path flag is saved and put back after the clip path, which is built inside a q that
    // FinishText closes.
    run.bracket = Canvas.IsNewPath();
    if (run.clipped) {
        Canvas.GSave();
        Canvas.NewPath();
        for (const TPdfRect& c : run.clip)
            Canvas.Rectangle(c.Left, c.Top, c.Right - c.Left, c.Bottom - c.Top);
        Canvas.Closepath();
        Canvas.Clip();
        if (opaque)
            FillRectangle(background);
        else
            Canvas.NewPath();
    } else if (opaque) {
        FillRectangle(background);
    }
    Canvas.SetNewPath(run.bracket);
}

void TPdfEnum::PlaceText(TTextRun& run)
{
    const auto& m = Canvas.Mapping();
    const TPdfTransform& wt = dc().WorldTransform;
    const double rx = run.ref.X, ry = run.ref.Y;
    // a uniform scale is no rotation: the angle comes from the direction of the x axis
    const bool rotation = wt.m11 == wt.m22 && wt.m21 == -wt.m12;
    const double worldAngle = std::atan2(double(wt.m12), double(wt.m11));
    // Three cases: a font angle turns the text matrix itself; an unrotated world places the anchor
    // with MoveTextPoint; a rotated world gets a text matrix from its normalised axes.
    if (run.angle != 0) {
        const double theta = run.angle * std::numbers::pi / 180;
        run.c = std::cos(theta);
        run.sn = std::sin(theta);
        // Anchor offsets are rotated and rounded to whole units before moving the origin.
        run.x = rx - std::nearbyint(run.H * run.c + run.V * run.sn);
        run.y = ry - std::nearbyint(run.V * run.c - run.H * run.sn);
        Canvas.SetTextMatrix(run.c, run.sn, -run.sn, run.c, Canvas.ToPdfX(run.x), Canvas.ToPdfY(run.y));
    } else if (!rotation || std::abs(worldAngle) < 0.0001) {
        // A non-positive viewport extent flips the axis, so the offset is added instead of
        // subtracted.
        run.x = m.ViewSize.X <= 0 ? rx + run.H : rx - run.H;
        run.y = m.ViewSize.Y <= 0 ? ry + run.V : ry - run.V;
        Canvas.MoveTextPoint(Canvas.ToPdfX(run.x), Canvas.ToPdfY(run.y));
    } else {
        const double tx = rx * wt.m11 + ry * wt.m21 + wt.dx, ty = rx * wt.m12 + ry * wt.m22 + wt.dy;
        // y runs down in the metafile and up on the page
        const double k = 1 / std::hypot(double(wt.m11), double(wt.m12));
        Canvas.SetTextMatrix(k * wt.m11, -k * wt.m12, -k * wt.m21, k * wt.m22, Canvas.PageToPdfX(tx),
                             Canvas.PageToPdfY(ty));
    }
}

void TPdfEnum::ShowRun(TTextRun& run)
{
    const std::u16string& text = run.text;
    if (run.glyphs) {
        // Glyph indexes go out unchanged as 16-bit values.
        std::vector<std::uint16_t> g(text.begin(), text.end());
        Canvas.ShowGlyph(g.data(), int(g.size()));
    } else if (run.positioning == TP::tpExactTextCharacterPositining) {
        // Each character is shown by itself and the next is placed by the record's advance, ending
        // and restarting the text object to reset the matrix.
        for (std::size_t i = 0; i < text.size(); ++i) {
            // a surrogate pair is one character, placed by the advances of both its halves
            const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
                              text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
            Canvas.ShowText(std::u16string_view(text).substr(i, pair ? 2 : 1));
            if (pair) {
                run.x += run.t.dx[i];
                ++i;
            }
            if (i + 1 < text.size()) {
                run.x += run.t.dx[i];
                Canvas.EndText();
                Canvas.BeginText();
                Canvas.MoveTextPoint(Canvas.ToPdfX(run.x), Canvas.ToPdfY(run.y));
            }
        }
    } else {
        Canvas.ShowText(std::u16string_view(text));
    }
}

void TPdfEnum::TextOut(const EmfRecord& r)
{
    auto t = ReadText(r);
    if (!t || t->text.isEmpty())
        return;
    TTextRun run;
    run.t = std::move(*t);
    run.text = run.t.text.toStdU16String();
    const auto& m = Canvas.Mapping();
    TPdfEnumDC& s = dc();
    const LogFont& lf = s.LogFont;
    run.scaleX = std::abs(double(m.WorldFactorX) * m.FactorX * m.DevScaleX);
    run.scaleY = std::abs(double(m.WorldFactorY) * m.FactorY * m.DevScaleY);
    // A zero scale would make the measured width infinite, so such text is skipped.
    if (run.scaleX <= 0 || run.scaleY <= 0)
        return;
    run.absHeight = std::min(std::abs(double(lf.height)), 1e7);
    // A negative height is the em; a positive one uses the cell field CreateFont stored, which
    // holds its derived em.
    const double h = lf.height < 0 ? run.absHeight : std::abs(s.FontSpec.cell);
    // Font size in points, clamped to 0..2000.
    run.S = std::clamp(h * run.scaleY, 0.0, 2000.0);
    TPdfFont* font = Canvas.SetFont(ToPdfLogFont(lf), run.S);
    run.positioning = fOptions.TextPositioning;
    run.glyphs = run.t.options & ETO_GLYPH_INDEX;
    // Width in logical units, rounded; glyph runs are not measured.
    run.W = run.glyphs ? 0 : std::nearbyint(MeasuredWidth(run, font) / run.scaleX);
    run.T = run.W;
    const auto& dx = run.t.dx;
    const std::int64_t dxSum = std::accumulate(dx.begin(), dx.end(), std::int64_t(0));
    // with shaping the advances GDI gave hold only for glyph indexes
    const bool useDx = !dx.empty() && (!Canvas.Doc()->UseUniscribe() || run.glyphs);
    // The advances give T only when they cover the record's bounds width; otherwise per-character
    // placement has nothing to follow and falls back to justification.
    if (useDx && dxSum >= std::int64_t(run.t.bounds.right) - run.t.bounds.left)
        run.T = double(dxSum);
    else if (run.positioning == TP::tpExactTextCharacterPositining)
        run.positioning = TP::tpSetTextJustification;
    run.angle = s.FontSpec.angle;
    FitText(run);
    AnchorText(run);
    ClipText(run);
    // ApplyFit runs after ClipText so that its spacing is set inside the clip's q.
    ApplyFit(run);

    ApplyFillColor(s.TextColor);
    constexpr std::uint32_t ETO_RTLREADING = 0x80;
    Canvas.SetRightToLeftText(run.t.options & ETO_RTLREADING);
    Canvas.BeginText();
    PlaceText(run);
    ShowRun(run);
    Canvas.EndText();
    // Scaling and word spacing are reset so that they do not carry into later text.
    if (run.scaled)
        Canvas.SetHorizontalScaling(100);
    if (run.positioning == TP::tpSetTextJustification && run.spaces > 0)
        Canvas.SetWordSpace(0);
    FinishText(run);
}

// Underline, strike-out, the end of the clip, and the current position.
void TPdfEnum::FinishText(const TTextRun& run)
{
    const auto& m = Canvas.Mapping();
    const LogFont& lf = dc().LogFont;
    const bool angled = run.angle != 0;
    const double rx = run.ref.X, ry = run.ref.Y;
    if (lf.underline)
        Decoration(run.S, run.S / 8 / m.WorldFactorX / m.DevScaleX, run.H, run.V, run.T, rx, ry, run.c, run.sn,
                   angled);
    if (lf.strikeOut)
        Decoration(run.S, run.S / -3 / m.WorldFactorX / m.DevScaleX, run.H, run.V, run.T, rx, ry, run.c, run.sn,
                   angled);
    // Closes the q that ClipText opened.
    if (run.clipped) {
        Canvas.GRestore();
        ResetCaches(); // what was set inside q...Q is gone
    }
    Canvas.SetNewPath(run.bracket);
    if (dc().TextAlign & TA_UPDATECP)
        dc().Position = {int(std::clamp(rx + std::trunc(run.T), -2e9, 2e9)), run.ref.Y};
}

} // namespace qpdf
