// Text records of a play: glyphs placed by the record's advances (or the font's
// own when it has none), anchored by the text alignment; with font fallback,
// text the selected font cannot show alone laid out by QPainter.

#include "platform/emf/EmfPlayback.h"

#include "platform/fonts/GlyphDrawing.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainterPath>
#include <QStringView>

#include <algorithm>
#include <cmath>

namespace emf {

namespace {

constexpr double MaxEmSize = 20000;
constexpr double CellToEm = 1.15;  // cell height over em size of common fonts
// Characters up to here (Latin to Hebrew) are drawn from the selected font alone.
constexpr char16_t LastCodeWithoutFallback = 0x05FF;

double EmSize(const LogFont& lf)
{
    const double em = lf.height == 0 ? 12 : lf.height < 0 ? -double(lf.height) : lf.height / CellToEm;
    return std::clamp(em, 0.5, MaxEmSize);
}

// Scripts whose characters stand one glyph each, side by side, left to right.
bool PlacedGlyphByGlyph(QChar::Script script)
{
    switch (script) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Armenian:
    case QChar::Script_Georgian:
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
    case QChar::Script_Hangul:
        return true;
    default:
        return false;
    }
}

// The text has a character the font lacks (blanks and format characters aside)
// or one of a script that needs shaping.
bool NeedsLayout(const QRawFont& font, QStringView text)
{
    for (const char32_t c : text.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Space || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            continue;
        if (!PlacedGlyphByGlyph(QChar::script(c)) || !font.supportsCharacter(c))
            return true;
    }
    return false;
}

QFont LogicalFont(const LogFont& lf)
{
    QFont font(lf.faceName.isEmpty() ? QStringLiteral("Sans Serif") : lf.faceName);
    font.setWeight(QFont::Weight(std::clamp(lf.weight == 0 ? 400 : lf.weight, 100, 900)));
    font.setItalic(lf.italic != 0);
    font.setPixelSize(std::max(1, int(std::lround(EmSize(lf)))));
    return font;
}

}  // namespace

QFont Playback::logicalFont() const
{
    QFont font = LogicalFont(m_dc.font->logFont);
    font.setUnderline(m_dc.font->logFont.underline != 0);
    font.setStrikeOut(m_dc.font->logFont.strikeOut != 0);
    return font;
}

QRawFont& Playback::rawFont()
{
    PlayFont& f = *m_dc.font;
    if (f.made)
        return f.raw;
    f.made = true;
    const double em = EmSize(f.logFont);
    f.raw = QRawFont::fromFont(LogicalFont(f.logFont));
    if (f.raw.isValid())
        f.raw.setPixelSize(em);
    return f.raw;
}

void Playback::drawGlyphs(const QRawFont& font, const QList<quint32>& glyphs, const QList<QPointF>& positions,
                          const QPointF& origin, double width, const LogFont& lf, bool onPixels)
{
    // Glyph images only where the font engine renders them; strongly stretched
    // or sheared glyphs are filled as outlines too, glyphs under half a pixel
    // high or wide are left out.
    const QTransform& m = m_painter.transform();
    const double sx = std::hypot(m.m11(), m.m12()), sy = std::hypot(m.m21(), m.m22());
    const double em = font.pixelSize();
    const fonts::TGlyphDrawing way = fonts::GlyphDrawing(em, m_painter.deviceTransform());
    if (way == fonts::TGlyphDrawing::None || em * std::min(sx, sy) < 0.5)
        return;
    const bool sheared = std::abs(m.determinant()) < 0.5 * sx * sy;
    if (way == fonts::TGlyphDrawing::Outlines || std::max(sx, sy) > 4 * std::min(sx, sy) || sheared) {
        QPainterPath outlines;
        outlines.setFillRule(Qt::WindingFill);
        for (qsizetype k = 0; k < glyphs.size(); ++k)
            outlines.addPath(font.pathForGlyph(glyphs[k]).translated(origin + positions[k]));
        fonts::FillGlyphOutlines(m_painter, outlines, m_dc.textColor);
    } else {
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        m_painter.drawGlyphRun(origin, run);
    }
    // Underline and strike-out as bars of the font's line thickness, one pixel at least.
    const double pixel = 1.0 / std::max(1e-6, std::abs(m_painter.transform().m22()));
    const double thickness = std::max(font.lineThickness(), pixel);
    // On whole target pixels the bar's middle lies half a pixel below a whole
    // pixel, as QPainter places the underline of text drawn directly.
    const double under = onPixels ? std::ceil(font.underlinePosition()) + 0.5 : font.underlinePosition();
    if (lf.underline)
        m_painter.fillRect(QRectF(origin.x(), origin.y() + under - thickness / 2, width, thickness), m_dc.textColor);
    if (lf.strikeOut)
        m_painter.fillRect(QRectF(origin.x(), origin.y() - font.ascent() / 3 - thickness / 2, width, thickness),
                           m_dc.textColor);
}

bool Playback::text(const EmfRecord& r)
{
    const auto t = ReadText(r);
    if (!t)
        return false;
    if (t->text.isEmpty())
        return true;
    QRawFont& raw = rawFont();
    if (!raw.isValid())
        return true;
    const LogFont& lf = m_dc.font->logFont;
    const QString& s = t->text;
    bool fallback = false;
    if (!(t->options & ETO_GLYPH_INDEX)) {
        if (m_textFallback == EmfPlayer::TextFallback::AboveHebrew)
            fallback = std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() > LastCodeWithoutFallback; });
        else if (m_textFallback == EmfPlayer::TextFallback::AsNeeded)
            fallback = NeedsLayout(raw, s);
    }

    // Glyphs and the first text unit of each.
    QList<quint32> glyphs;
    std::vector<qsizetype> units;
    QList<QPointF> positions;
    double x = 0;
    const QFont fallbackFont = fallback ? logicalFont() : QFont();
    if (fallback) {
        x = QFontMetricsF(fallbackFont).horizontalAdvance(s);
    } else if (t->options & ETO_GLYPH_INDEX) {
        for (qsizetype i = 0; i < s.size(); ++i) {
            glyphs.append(s[i].unicode());
            units.push_back(i);
        }
    } else {
        glyphs = raw.glyphIndexesForString(s);
        for (qsizetype i = 0; i < s.size(); ++i) {
            units.push_back(i);
            if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
                ++i;
        }
        if (qsizetype(units.size()) != glyphs.size())
            return true;
    }
    positions.resize(glyphs.size());  // none with fallback: x is the measured width
    if (!t->dx.empty()) {
        for (qsizetype k = 0; k < glyphs.size(); ++k) {
            positions[k] = QPointF(x, 0);
            const qsizetype end = k + 1 < glyphs.size() ? units[std::size_t(k + 1)] : s.size();
            for (qsizetype u = units[std::size_t(k)]; u < end; ++u)
                x += t->dx[std::size_t(u)];
        }
    } else {
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
        for (qsizetype k = 0; k < glyphs.size(); ++k) {
            positions[k] = QPointF(x, 0);
            x += k < advances.size() ? advances[k].x() : 0;
        }
    }
    const double width = x;

    const std::uint32_t align = m_dc.textAlign;
    const QPointF reference = (align & TA_UPDATECP) ? QPointF(m_dc.position) : QPointF(t->reference);
    const std::uint32_t h = align & TA_HORIZONTAL_MASK;
    const double ox = h == TA_CENTER ? -width / 2 : h == TA_RIGHT ? -width : 0;
    const std::uint32_t v = align & TA_VERTICAL_MASK;
    const double oy = v == TA_BASELINE ? 0 : v == TA_BOTTOM ? -raw.descent() : raw.ascent();
    const QPointF origin = reference + QPointF(ox, oy);

    applyTransform();
    if (!m_usable)
        return true;
    const bool local = lf.escapement != 0 || (t->options & ETO_CLIPPED);
    if (local) {
        m_painter.save();
        if (lf.escapement != 0) {
            const QTransform rotate = QTransform()
                                          .translate(reference.x(), reference.y())
                                          .rotate(-(lf.escapement / 10.0))
                                          .translate(-reference.x(), -reference.y());
            m_painter.setTransform(rotate * m_painter.transform());
        }
        if (t->options & ETO_CLIPPED)
            m_painter.setClipRect(QRectF(QPointF(t->rect.left, t->rect.top), QPointF(t->rect.right, t->rect.bottom))
                                      .normalized(),
                                  Qt::IntersectClip);
    }
    if (t->options & ETO_OPAQUE)
        m_painter.fillRect(
            QRectF(QPointF(t->rect.left, t->rect.top), QPointF(t->rect.right, t->rect.bottom)).normalized(),
            m_dc.bkColor);
    else if (m_dc.bkMode == OPAQUE)
        m_painter.fillRect(QRectF(origin.x(), origin.y() - raw.ascent(), width, raw.ascent() + raw.descent()),
                           m_dc.bkColor);

    m_painter.setPen(QPen(m_dc.textColor));
    const QTransform full = m_painter.transform();
    if (fallback) {
        m_painter.setFont(fallbackFont);
        fonts::DrawText(m_painter, origin, s);
    } else if (!local && full.type() <= QTransform::TxScale && full.m11() > 0 && full.m22() > 0) {
        // Upright text goes in target pixels on a whole-pixel baseline, as text
        // drawn there directly does.
        PlayFont& f = *m_dc.font;
        const double em = raw.pixelSize() * full.m22();
        if (f.deviceEm != em) {
            f.deviceRaw = raw;
            f.deviceRaw.setPixelSize(em);
            f.deviceEm = em;
        }
        QList<QPointF> devicePositions(positions.size());
        for (qsizetype k = 0; k < positions.size(); ++k)
            devicePositions[k] = QPointF(positions[k].x() * full.m11(), 0);
        const QPointF o = full.map(origin);
        const QPointF at(o.x(), std::round(o.y()));
        m_painter.setTransform(QTransform());
        m_transformDirty = true;
        drawGlyphs(f.deviceRaw, glyphs, devicePositions, at, width * full.m11(), lf, true);
    } else {
        drawGlyphs(raw, glyphs, positions, origin, width, lf, false);
    }
    if (local)
        m_painter.restore();
    if (align & TA_UPDATECP)
        m_dc.position = QPoint(int(std::lround(std::clamp(reference.x() + width, -1e9, 1e9))), m_dc.position.y());
    return true;
}

}  // namespace emf
