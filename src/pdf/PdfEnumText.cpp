// Text records and private comment records of a metafile rendering.
#include "pdf/PdfEnum.h"

#include "pdf/PdfDocument.h"
#include "platform/emf/EmfComments.h"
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
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::int32_t(std::uint32_t(u[0]) | (std::uint32_t(u[1]) << 8) | (std::uint32_t(u[2]) << 16) |
                        (std::uint32_t(u[3]) << 24));
}

std::string Trimmed(std::string s)
{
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
    if (!payload || payload->size() <= 1)
        return;
    const auto kind = CommentKind(std::uint8_t((*payload)[0]));
    const char* p = payload->constData() + 1;
    const std::size_t len = std::size_t(payload->size() - 1);
    TPdfDocument& doc = *Canvas.Doc();
    try {
        switch (kind) {
        case CommentKind::Outline:
            if (len > 1)
                doc.CreateOutline(qul::UTF8ToUnicodeString(Trimmed(std::string(p + 1, len - 1))),
                                  std::uint8_t(p[0]), Canvas.ToPdfY(dc().Position.Y));
            break;
        case CommentKind::Bookmark:
            doc.CreateBookMark(Canvas.ToPdfY(dc().Position.Y), std::string(p, len));
            break;
        case CommentKind::Link:
        case CommentKind::LinkNoBorder:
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
    state.PenWidth = float(S / 15 / m.WorldFactorX / m.DevScaleX);
    state.PenStyle = 0;
    state.PenNull = false;
    NeedPen();
    double x1, y1, x2, y2;
    if (!angled) {
        x1 = rx - H;
        y1 = ry - V + u;
        x2 = rx - H + T;
        y2 = y1;
    } else {
        const double d = u - V;
        x1 = rx - H * c + d * s;
        y1 = ry + d * c + H * s;
        x2 = rx + (T - H) * c + d * s;
        y2 = ry + d * c - (T - H) * s;
    }
    Canvas.MoveTo(Canvas.ToPdfX(float(x1)), Canvas.ToPdfY(float(y1)));
    Canvas.LineTo(Canvas.ToPdfX(float(x2)), Canvas.ToPdfY(float(y2)));
    Canvas.Stroke();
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
    return !(r.left < r.right && r.top < r.bottom);
}

} // namespace

void TPdfEnum::TextOut(const EmfRecord& r)
{
    const auto t = ReadText(r);
    if (!t || t->text.isEmpty())
        return;
    const std::u16string text = t->text.toStdU16String();
    const auto& m = Canvas.Mapping();
    TPdfEnumDC& s = dc();
    const LogFont& lf = s.LogFont;
    const double signX = m.WorldFactorX < 0 ? -1 : 1, signY = m.WorldFactorY < 0 ? -1 : 1;
    const double scaleX = std::abs(double(m.WorldFactorX) * m.FactorX * m.DevScaleX);
    const double scaleY = std::abs(double(m.WorldFactorY) * m.FactorY * m.DevScaleY);
    if (scaleX <= 0 || scaleY <= 0)
        return;
    const double absHeight = std::min(std::abs(double(lf.height)), 1e7);
    const double h = lf.height < 0 ? absHeight : std::abs(s.FontSpec.cell);
    const double S = std::clamp(h * scaleY, 0.0, 2000.0);
    Canvas.SetFont(ToPdfLogFont(lf), S);
    TP positioning = fOptions.TextPositioning;
    const bool glyphs = t->options & ETO_GLYPH_INDEX;
    const double W = glyphs ? 0 : std::nearbyint(Canvas.UnicodeTextWidth(text) / scaleX);
    double T = W;
    const std::int64_t dxSum = std::accumulate(t->dx.begin(), t->dx.end(), std::int64_t(0));
    if (!t->dx.empty() && dxSum >= std::int64_t(t->bounds.right) - t->bounds.left)
        T = double(dxSum);
    else if (positioning == TP::tpExactTextCharacterPositining)
        positioning = TP::tpSetTextJustification;

    // fitting
    int spaces = 0;
    bool scaled = false;
    const int angle = s.FontSpec.angle;
    if (W != 0) {
        spaces = int(std::count(text.begin(), text.end(), u' '));
        if (positioning == TP::tpSetTextJustification && (spaces == 0 || spaces > T - W))
            positioning = TP::tpKerningFromAveragePosition;
        if (positioning == TP::tpExactTextCharacterPositining && angle != 0)
            positioning = TP::tpKerningFromAveragePosition;
        if (positioning == TP::tpSetTextJustification) {
            Canvas.SetWordSpace((T - W) * scaleX / spaces);
        } else if (positioning == TP::tpKerningFromAveragePosition) {
            const double hscale = T * 100 / W;
            if (!((fOptions.KerningHScaleBottom <= hscale && hscale <= fOptions.KerningHScaleTop) || angle != 0)) {
                Canvas.SetHorizontalScaling(hscale);
                scaled = true;
            }
        }
    } else {
        positioning = TP::tpSetTextJustification;
    }

    // anchor
    const std::uint32_t align = s.TextAlign;
    double H = 0, V = 0;
    if ((align & TA_HORIZONTAL_MASK) == TA_CENTER)
        H = T / 2;
    else if ((align & TA_HORIZONTAL_MASK) == TA_RIGHT)
        H = T;
    if ((align & TA_VERTICAL_MASK) == TA_BASELINE)
        V = absHeight - std::abs(s.FontSpec.cell);
    else if ((align & TA_VERTICAL_MASK) == TA_BOTTOM)
        V = std::abs(s.FontSpec.descent);
    else
        V = -std::abs(s.FontSpec.ascent);
    if (signY < 0)
        V = absHeight + V;
    if (signX < 0)
        H = H + T;
    const TPdfPoint32 ref = (align & TA_UPDATECP) ? s.Position : TPdfPoint32{t->reference.x(), t->reference.y()};
    const double rx = ref.X, ry = ref.Y;

    // clip box and background
    std::optional<TPdfRect> clip;
    if (fOptions.TextClipping != TC::tcNeverClip) {
        if (!Empty(t->rect))
            clip = Canvas.ToPdfRect(t->rect.left, t->rect.top, t->rect.right, t->rect.bottom, true);
        else if (fOptions.TextClipping == TC::tcClipExplicit && !Empty(t->bounds))
            clip = Canvas.ToPdfRect(t->bounds.left, t->bounds.top, t->bounds.right, t->bounds.bottom, true);
        else if (!s.ClipRgnNull && fOptions.TextClipping == TC::tcAlwaysClip) {
            const TPdfBox b = GetClipRect();
            const float bottom = float(Canvas.Page()->PageHeight()) - b.Top - b.Height;
            clip = TPdfRect{b.Left, bottom, b.Left + b.Width, bottom + b.Height};
        }
    }
    const bool opaque = !s.BrushNull && s.BrushColor != 0xFFFFFF &&
                        ((t->options & ETO_OPAQUE) || (s.BkMode == OPAQUE && s.BkColor == s.BrushColor));
    TPdfRect background;
    if (opaque) {
        if (clip && !Empty(t->rect))
            background = Canvas.ToPdfRect(t->rect.left, t->rect.top, t->rect.right, t->rect.bottom, true);
        else
            background = Canvas.ToPdfRect(ref.X, ref.Y, ref.X + int(T), ref.Y + int(absHeight), true);
    }
    const bool bracket = Canvas.IsNewPath();
    if (clip) {
        Canvas.GSave();
        Canvas.NewPath();
        Canvas.Rectangle(clip->Left, clip->Top, clip->Right - clip->Left, clip->Bottom - clip->Top);
        Canvas.Closepath();
        Canvas.Clip();
        if (opaque)
            FillRectangle(background);
        else
            Canvas.NewPath();
    } else if (opaque) {
        FillRectangle(background);
    }
    Canvas.SetNewPath(bracket);

    ApplyFillColor(s.TextColor);
    constexpr std::uint32_t ETO_RTLREADING = 0x80;
    Canvas.SetRightToLeftText(t->options & ETO_RTLREADING);
    Canvas.BeginText();

    // placement
    const TPdfTransform& wt = s.WorldTransform;
    // a uniform scale is no rotation: the angle comes from the direction of the x axis
    const bool rotation = wt.m11 == wt.m22 && wt.m21 == -wt.m12;
    const double worldAngle = std::atan2(double(wt.m12), double(wt.m11));
    double x = 0, y = 0, c = 1, sn = 0;
    if (angle != 0) {
        const double theta = angle * std::numbers::pi / 180;
        c = std::cos(theta);
        sn = std::sin(theta);
        x = rx - std::nearbyint(H * c + V * sn);
        y = ry - std::nearbyint(V * c - H * sn);
        Canvas.SetTextMatrix(c, sn, -sn, c, Canvas.ToPdfX(x), Canvas.ToPdfY(y));
    } else if (!rotation || std::abs(worldAngle) < 0.0001) {
        x = m.ViewSize.X <= 0 ? rx + H : rx - H;
        y = m.ViewSize.Y <= 0 ? ry + V : ry - V;
        Canvas.MoveTextPoint(Canvas.ToPdfX(x), Canvas.ToPdfY(y));
    } else {
        const double tx = rx * wt.m11 + ry * wt.m21 + wt.dx, ty = rx * wt.m12 + ry * wt.m22 + wt.dy;
        // y runs down in the metafile and up on the page
        const double k = 1 / std::hypot(double(wt.m11), double(wt.m12));
        Canvas.SetTextMatrix(k * wt.m11, -k * wt.m12, -k * wt.m21, k * wt.m22, Canvas.ToPdfX(tx), Canvas.ToPdfY(ty));
    }

    // the text
    if (glyphs) {
        std::vector<std::uint16_t> g(text.begin(), text.end());
        Canvas.ShowGlyph(g.data(), int(g.size()));
    } else if (positioning == TP::tpExactTextCharacterPositining) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            Canvas.ShowText(std::u16string_view(text).substr(i, 1));
            if (i + 1 < text.size()) {
                x += t->dx[i];
                Canvas.EndText();
                Canvas.BeginText();
                Canvas.MoveTextPoint(Canvas.ToPdfX(x), Canvas.ToPdfY(y));
            }
        }
    } else {
        Canvas.ShowText(std::u16string_view(text));
    }
    Canvas.EndText();
    if (scaled)
        Canvas.SetHorizontalScaling(100);
    if (positioning == TP::tpSetTextJustification && spaces > 0)
        Canvas.SetWordSpace(0);

    const bool angled = angle != 0;
    if (lf.underline)
        Decoration(S, S / 8 / m.WorldFactorX / m.DevScaleX, H, V, T, rx, ry, c, sn, angled);
    if (lf.strikeOut)
        Decoration(S, S / -3 / m.WorldFactorX / m.DevScaleX, H, V, T, rx, ry, c, sn, angled);
    if (clip) {
        Canvas.GRestore();
        ResetCaches(); // what was set inside q...Q is gone
    }
    Canvas.SetNewPath(bracket);
    if (align & TA_UPDATECP)
        s.Position = {int(std::clamp(rx + std::trunc(T), -2e9, 2e9)), ref.Y};
}

} // namespace qpdf
