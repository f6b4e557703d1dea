// Text runs of the recording engine and the recording device itself.

#include "platform/emf/EmfPaintDevice.h"
#include "platform/emf/EmfPaintEngine.h"

#include "platform/emf/EmfComments.h"
#include "platform/emf/EmfReader.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QRawFont>
#include <QGlyphRun>
#include <QTextItem>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace emf {

namespace {

// Written as the character set of every font record that drawTextItem makes.
constexpr std::uint8_t DEFAULT_CHARSET = 1;

int Rounded(double v)
{
    return int(std::lround(std::clamp(v, -1e9, 1e9)));
}

}  // namespace

// Each distinct QFont is measured once and kept in m_fonts; later runs in the same font reuse the
// stored entry.
EmfPaintEngine::FontEntry& EmfPaintEngine::fontEntry(const QFont& font)
{
    auto it = m_fonts.find(font);
    if (it != m_fonts.end())
        return it.value();
    FontEntry e;
    e.font = font;
    const QFontMetricsF metrics(font);
    e.ascent = metrics.ascent();
    e.descent = metrics.descent();
    e.family = QFontInfo(font).family();
    e.raw = QRawFont::fromFont(font);
    // An invalid raw font, or one with no pixel size, falls back to the line height of the metrics
    // as the em size.
    e.pixelSize = e.raw.isValid() && e.raw.pixelSize() > 0 ? e.raw.pixelSize() : metrics.height();
    return m_fonts.insert(font, e).value();
}

// Advances of each UTF-16 unit as the font lays the run out (kerning
// included), fitted to the width the layout gave the run: a wider run
// (justified text) widens its blanks, any other difference scales all.
namespace {

// Text whose glyphs follow its characters one to one without shaping.
bool SimpleText(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        // Code points below U+0300 and from U+2000 to U+20CF count as simple. Anything else, such
        // as combining marks, goes through QTextLayout.
        return u < 0x0300 || (u >= 0x2000 && u < 0x20D0);
    });
}

}  // namespace

std::vector<double> EmfPaintEngine::advances(FontEntry& font, const QString& text, double width)
{
    std::vector<double> out(std::size_t(text.size()), 0.0);
    const int blanks = int(text.count(u' '));
    const auto fit = [&] {
        const double total = std::accumulate(out.begin(), out.end(), 0.0);
        // No fitting happens when the layout gave no width, the advances sum to zero, or they
        // already match within 0.01.
        if (width <= 0 || total <= 0 || std::abs(width - total) < 0.01)
            return out;
        // Example: width 110, total 100, two blanks gives each blank 5 more. Width 90 with no
        // blanks scales every advance by 0.9.
        if (width > total && blanks > 0) {
            const double extra = (width - total) / blanks;
            for (qsizetype i = 0; i < text.size(); ++i)
                if (text[i] == u' ')
                    out[std::size_t(i)] += extra;
        } else {
            for (double& a : out)
                a *= width / total;
        }
        return out;
    };
    // The fast path needs a usable raw font, simple text, and exactly one glyph per UTF-16 unit.
    if (font.raw.isValid() && SimpleText(text)) {
        const QList<quint32> glyphs = font.raw.glyphIndexesForString(text);
        if (glyphs.size() == text.size()) {
            const QList<QPointF> a = font.raw.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
            for (qsizetype i = 0; i < a.size() && i < text.size(); ++i)
                out[std::size_t(i)] = a[i].x();
            return fit();
        }
    }
    // Fallback: the run is laid out as one unwrapped line in the entry's font.
    QTextLayout layout(text, font.font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    // One glyph per text unit (the usual case): the glyph positions give the
    // advances; otherwise the cursor positions do.
    const QList<QGlyphRun> runs = layout.glyphRuns();
    const QList<QPointF> positions = runs.size() == 1 ? runs[0].positions() : QList<QPointF>();
    // Glyph positions are used only for a single left-to-right run with one position per text
    // unit.
    if (positions.size() == text.size() && line.isValid() && !runs[0].isRightToLeft()) {
        for (qsizetype i = 0; i + 1 < positions.size(); ++i)
            out[std::size_t(i)] = positions[i + 1].x() - positions[i].x();
        if (!out.empty())
            out.back() = line.naturalTextWidth() - (positions.back().x() - positions.front().x());
    } else {
        double previous = line.isValid() ? line.cursorToX(0) : 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const double next = line.isValid() ? line.cursorToX(int(i + 1)) : previous;
            // The absolute value keeps advances positive when cursor x decreases, as in
            // right-to-left text.
            out[std::size_t(i)] = std::abs(next - previous);
            previous = next;
        }
    }
    return fit();
}

void EmfPaintEngine::drawTextItem(const QPointF& p, const QTextItem& item)
{
    // Any pending clip change is written before the early returns, so the file's clip matches the
    // painter's even when nothing is drawn.
    flushClip();
    const QString text = item.text();
    if (text.isEmpty() || m_pen.style() == Qt::NoPen || m_pen.color().alpha() == 0)
        return;
    FontEntry& font = fontEntry(item.font());
    const std::vector<double> adv = advances(font, text, item.width());

    const QLineF ux = m_transform.map(QLineF(0, 0, 1, 0));
    const double scaleX = ux.length();
    const double scaleY = m_transform.map(QLineF(0, 0, 0, 1)).length();
    // The angle is that of the mapped x axis in y-down device space; scaleX and scaleY stretch
    // advances and the em height.
    const double angle = std::atan2(ux.dy(), ux.dx());
    const QPoint device = toDevice(p);
    const QPointF mapped = m_transform.map(p) * TextUnitsPerPixel;
    // The reference point is in text units, 16 per pixel. Example: a point mapped to (10.3, 20)
    // becomes (165, 320).
    const QPoint reference(Rounded(mapped.x()), Rounded(mapped.y()));

    std::vector<std::int32_t> dx(adv.size());
    double along = 0;
    std::int32_t placed = 0;
    // Cumulative positions are rounded rather than each advance, so rounding error never builds
    // up. Example: advances of 5.3 at scale 1 give 85, 170, 254, so dx is 85, 85, 84.
    for (std::size_t i = 0; i < adv.size(); ++i) {
        along += adv[i] * scaleX * TextUnitsPerPixel;
        const std::int32_t next = Rounded(along);
        dx[i] = next - placed;
        placed = next;
    }

    LogFont lf;
    // The negative height asks for the em size rather than the cell height, in text units and
    // never less than 1.
    lf.height = -std::max(1, Rounded(font.pixelSize * scaleY * TextUnitsPerPixel));
    // Tenths of a degree, negated because device y points down. Example: a mapped x axis of (0, 1)
    // gives angle π/2 and -900.
    lf.escapement = lf.orientation = Rounded(-angle * 1800.0 / std::numbers::pi);
    lf.weight = item.font().weight();
    lf.italic = item.font().style() != QFont::StyleNormal;
    lf.underline = item.font().underline() || (item.renderFlags() & QTextItem::Underline);
    lf.strikeOut = item.font().strikeOut() || (item.renderFlags() & QTextItem::StrikeOut);
    lf.charSet = DEFAULT_CHARSET;
    lf.faceName = font.family;
    // Switching to text units comes before the font is selected, since the font's height is
    // measured in those units.
    useTextUnits(true);
    select(m_selected.font, fontHandle(lf));

    const QColor c = m_pen.color().toRgb();
    setState(m_selected.textColor, ColorRef(c.red(), c.green(), c.blue()), EMR_SETTEXTCOLOR);
    setState(m_selected.bkMode, TRANSPARENT, EMR_SETBKMODE);
    setState(m_selected.textAlign, TA_BASELINE, EMR_SETTEXTALIGN);

    // Bounds in device pixels.
    const int top = device.y() - int(std::ceil(font.ascent * scaleY));
    const int bottom = device.y() + int(std::ceil(font.descent * scaleY));
    const int width = std::max(1, placed / TextUnitsPerPixel);
    const QRect bounds(QPoint(device.x(), top), QPoint(device.x() + width - 1, bottom));
    // The bounds width comes from the rounded total in text units divided by 16, at least one
    // pixel.
    m_writer.text(reference, text, dx, bounds, GM_ADVANCED);

    if (lf.underline || lf.strikeOut) {
        constexpr std::size_t MaxDecorations = 256;
        // At most 256 decorations are kept; the oldest one is dropped to make room.
        if (m_decorations.size() == MaxDecorations)
            m_decorations.erase(m_decorations.begin());
        // Stored in painter coordinates at the untransformed origin p, which is how QPainter later
        // passes its decoration lines to drawLines.
        const double right = p.x() + std::accumulate(adv.begin(), adv.end(), 0.0);
        m_decorations.push_back({p.x(), right, p.y(), font.ascent, font.descent, bool(lf.underline),
                                 bool(lf.strikeOut)});
    }
}

// ---- the device

EmfPaintDevice::EmfPaintDevice(QSize pagePixels, int dpi)
    : m_writer(std::make_unique<EmfWriter>(pagePixels, dpi)),
      m_engine(std::make_unique<EmfPaintEngine>(*m_writer))
{
}

// Defined here, where the writer and engine types are complete for their owning pointers.
EmfPaintDevice::~EmfPaintDevice() = default;

QPaintEngine* EmfPaintDevice::paintEngine() const
{
    return m_engine.get();
}

QSize EmfPaintDevice::pageSize() const
{
    return m_writer->pageSize();
}

int EmfPaintDevice::dpi() const
{
    return m_writer->dpi();
}

void EmfPaintDevice::addOutline(const QString& title, int level, int y)
{
    // Going through the engine's writer() writes any pending clip before the move and the comment.
    EmfWriter& w = m_engine->writer();
    // The move records the vertical position y that the comment that follows refers to.
    w.moveTo(QPoint(0, y));
    w.comment(SignedComment(OutlineCommentPayload(title, level)));
}

void EmfPaintDevice::addBookmark(const QString& name, int y)
{
    EmfWriter& w = m_engine->writer();
    w.moveTo(QPoint(0, y));
    w.comment(SignedComment(BookmarkCommentPayload(name)));
}

void EmfPaintDevice::addLink(const QString& target, const QRect& rect, bool noBorder)
{
    const QRect r = rect.normalized();
    // The right and bottom edges are sent as left plus width and top plus height, one past QRect's
    // right() and bottom().
    m_engine->writer().comment(SignedComment(
        LinkCommentPayload(target, {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}, noBorder)));
}

QByteArray EmfPaintDevice::finish()
{
    // The page is still finished; only a warning is given.
    if (m_engine->isActive())
        qWarning("EmfPaintDevice::finish: a painter is still active; the page ends here");
    return m_writer->finish();
}

int EmfPaintDevice::metric(PaintDeviceMetric metric) const
{
    const QSize page = m_writer->pageSize();
    const int dpi = m_writer->dpi();
    switch (metric) {
    case PdmWidth: return page.width();
    case PdmHeight: return page.height();
    // Example: 816 pixels at 96 dpi gives 816 × 25.4 / 96 = 215.9, which rounds to 216 mm.
    case PdmWidthMM: return int(std::lround(page.width() * 25.4 / dpi));
    case PdmHeightMM: return int(std::lround(page.height() * 25.4 / dpi));
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 24;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return dpi;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    default: return QPaintDevice::metric(metric);
    }
}

}  // namespace emf
