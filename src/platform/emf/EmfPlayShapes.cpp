// Lines, shapes, paths and bitmaps of a play.

#include "platform/emf/EmfPlayback.h"

#include <QLinearGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace emf {

namespace {

// Point kinds of a PolyDraw record; the close flag is combined with a kind in the same byte.
constexpr std::uint8_t PT_CLOSEFIGURE = 1;
constexpr std::uint8_t PT_LINETO = 2;
constexpr std::uint8_t PT_BEZIERTO = 4;
constexpr std::uint8_t PT_MOVETO = 6;
// Raster operations of an image-less bitmap record that bitmap() turns into black or white fills.
constexpr std::uint32_t BLACKNESS = 0x00000042;
constexpr std::uint32_t WHITENESS = 0x00FF0062;
constexpr double MaxPenWidth = 32767;  // logical units; QPen refuses much wider ones

// The 32-bit record type of a record with 16-bit points.
std::uint32_t WideType(std::uint32_t type)
{
    // The 16-bit types are mapped by a fixed offset onto the 32-bit types in the same order, so
    // the rest of the code handles one set.
    if (type >= EMR_POLYBEZIER16 && type <= EMR_POLYLINETO16)
        return type - (EMR_POLYBEZIER16 - EMR_POLYBEZIER);
    if (type == EMR_POLYPOLYLINE16 || type == EMR_POLYPOLYGON16)
        return type - (EMR_POLYPOLYLINE16 - EMR_POLYPOLYLINE);
    return type;
}

Qt::PenStyle QtPenStyle(std::uint32_t style)
{
    // Only the style bits are read; any style not listed is drawn solid.
    switch (style & PS_STYLE_MASK) {
    case PS_DASH: return Qt::DashLine;
    case PS_DOT: return Qt::DotLine;
    case PS_DASHDOT: return Qt::DashDotLine;
    case PS_DASHDOTDOT: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

QRectF BoxOf(const RectL& r)
{
    // Normalized, so a box given with right < left or bottom < top still has a positive size.
    return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)).normalized();
}

double AngleOf(const QPointF& center, const QPoint& p)
{
    // Degrees counterclockwise with y flipped, as QPainterPath arcs expect. Example: a point
    // straight above the center gives 90.
    return std::atan2(-(p.y() - center.y()), p.x() - center.x()) * 180.0 / std::numbers::pi;
}

}  // namespace

bool Playback::setPainterPenBrush(bool stroke, bool fill)
{
    // The transform is applied first; an unusable painter or nothing to stroke or fill returns
    // false, and callers then skip drawing.
    applyTransform();
    if (!m_usable)
        return false;
    QPen pen(Qt::NoPen);
    const PlayPen& p = m_dc.pen;
    if (stroke && !p.null) {
        pen = QPen(p.color);
        pen.setStyle(QtPenStyle(p.style));
        // The square root of the determinant is the mean linear scale. Example: a scale of 0.5
        // with width 1 gives 0.5 < 1, so the pen becomes a cosmetic one-pixel pen.
        const double scale = std::sqrt(std::abs(m_painter.transform().determinant()));
        if (p.width <= 0 || p.width * scale < 1.0) {
            // Never thinner than one pixel of the target.
            pen.setCosmetic(true);
            // Width 0 keeps Qt's cosmetic hairline; a positive but too-thin width is forced to one
            // pixel.
            pen.setWidthF(p.width <= 0 ? 0.0 : 1.0);
            pen.setCapStyle(Qt::FlatCap);
        } else {
            pen.setWidthF(std::min<double>(p.width, MaxPenWidth));
            const std::uint32_t cap = p.style & PS_ENDCAP_MASK;
            pen.setCapStyle(cap == PS_ENDCAP_FLAT ? Qt::FlatCap : cap == PS_ENDCAP_SQUARE ? Qt::SquareCap
                                                                                            : Qt::RoundCap);
            const std::uint32_t join = p.style & PS_JOIN_MASK;
            pen.setJoinStyle(join == PS_JOIN_BEVEL ? Qt::BevelJoin : join == PS_JOIN_MITER ? Qt::MiterJoin
                                                                                            : Qt::RoundJoin);
            // The miter limit is clamped to the range 1 to 100.
            pen.setMiterLimit(std::clamp<double>(m_dc.miterLimit, 1, 100));
        }
    }
    const bool brush = fill && !m_dc.brush.null;
    if (pen.style() == Qt::NoPen && !brush)
        return false;
    m_painter.setPen(pen);
    m_painter.setBrush(brush ? QBrush(m_dc.brush.color) : QBrush(Qt::NoBrush));
    return true;
}

void Playback::drawPath(const QPainterPath& path, bool stroke, bool fill)
{
    if (!setPainterPenBrush(stroke, fill))
        return;
    QPainterPath p = path;
    // The copy takes its fill rule from the current fill mode; the caller's path keeps its own
    // rule.
    p.setFillRule(m_dc.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    m_painter.drawPath(p);
}

void Playback::fillDeviceRect(const QRectF& logical, const QColor& c)
{
    applyTransform();
    if (!m_usable)
        return;
    m_painter.fillRect(logical, c);
}

bool Playback::poly(const EmfRecord& r)
{
    const auto pr = ReadPoly(r);
    if (!pr)
        return false;
    const std::vector<QPoint>& pts = pr->points;
    if (pts.empty())
        return true;
    const std::uint32_t type = WideType(r.type());
    // The "to" kinds continue from the current position and move it to their last point; the other
    // kinds start at their first point.
    const bool to = type == EMR_POLYBEZIERTO || type == EMR_POLYLINETO;
    QPainterPath local;
    QPainterPath& path = m_inPath ? m_path : local;
    std::size_t first = 0;
    if (to) {
        // A new subpath is begun only when the path is empty or ends elsewhere, so records inside
        // a path bracket stay connected.
        if (path.elementCount() == 0 || path.currentPosition() != QPointF(m_dc.position))
            path.moveTo(m_dc.position);
    } else {
        path.moveTo(pts[0]);
        first = 1;
    }
    if (type == EMR_POLYBEZIER || type == EMR_POLYBEZIERTO) {
        // Each Bézier takes three points; leftovers are ignored. Example: 7 points with first = 1
        // give curves from points 1–3 and 4–6.
        for (std::size_t i = first; i + 2 < pts.size(); i += 3)
            path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
    } else {
        for (std::size_t i = first; i < pts.size(); ++i)
            path.lineTo(pts[i]);
    }
    if (type == EMR_POLYGON)
        path.closeSubpath();
    if (to)
        m_dc.position = pts.back();
    // Outside a path bracket the figure is drawn at once; only polygons are filled.
    if (!m_inPath)
        drawPath(path, true, type == EMR_POLYGON);
    return true;
}

bool Playback::polyPoly(const EmfRecord& r)
{
    const auto pr = ReadPolyPoly(r);
    if (!pr)
        return false;
    const bool polygon = WideType(r.type()) == EMR_POLYPOLYGON;
    QPainterPath local;
    QPainterPath& path = m_inPath ? m_path : local;
    std::size_t at = 0;
    // Zero counts are skipped; at is the running offset of each figure's points.
    for (std::uint32_t count : pr->counts) {
        if (count == 0)
            continue;
        path.moveTo(pr->points[at]);
        for (std::uint32_t i = 1; i < count; ++i)
            path.lineTo(pr->points[at + i]);
        if (polygon)
            path.closeSubpath();
        at += count;
    }
    if (!m_inPath)
        drawPath(path, true, polygon);
    return true;
}

bool Playback::polyDraw(const EmfRecord& r)
{
    const auto pd = ReadPolyDraw(r);
    if (!pd)
        return false;
    QPainterPath local;
    QPainterPath& path = m_inPath ? m_path : local;
    if (path.elementCount() == 0 || path.currentPosition() != QPointF(m_dc.position))
        path.moveTo(m_dc.position);
    const std::size_t n = pd->points.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The close flag is removed to find the kind and is checked on the step's last point,
        // which for a curve is its third.
        const std::uint8_t t = pd->types[i] & ~PT_CLOSEFIGURE;
        std::size_t lastOfStep = i;
        if (t == PT_MOVETO) {
            path.moveTo(pd->points[i]);
        } else if (t == PT_LINETO) {
            path.lineTo(pd->points[i]);
        } else if (t == PT_BEZIERTO && i + 2 < n) {
            path.cubicTo(pd->points[i], pd->points[i + 1], pd->points[i + 2]);
            lastOfStep = i + 2;
        } else {
            break;
        }
        if (pd->types[lastOfStep] & PT_CLOSEFIGURE)
            path.closeSubpath();
        m_dc.position = pd->points[lastOfStep];
        // Skips the two further points a curve used.
        i = lastOfStep;
    }
    if (!m_inPath)
        drawPath(path, true, false);
    return true;
}

bool Playback::shape(const EmfRecord& r)
{
    const QRectF box = BoxOf(r.rectl(8));
    // The corner size is read only for rounded rectangles; failure is checked once after all
    // reads.
    const QSize corner = r.type() == EMR_ROUNDRECT ? r.sizel(24) : QSize();
    if (r.failed())
        return false;
    QPainterPath local;
    QPainterPath& path = m_inPath ? m_path : local;
    if (r.type() == EMR_ELLIPSE)
        path.addEllipse(box);
    else if (r.type() == EMR_RECTANGLE)
        path.addRect(box);
    else
        path.addRoundedRect(box, std::abs(corner.width() / 2.0), std::abs(corner.height() / 2.0));
    if (!m_inPath)
        drawPath(path, true, true);
    return true;
}

bool Playback::arc(const EmfRecord& r)
{
    QPainterPath local;
    QPainterPath& path = m_inPath ? m_path : local;
    if (r.type() == EMR_LINETO) {
        const QPoint p = r.pointl(8);
        if (r.failed())
            return false;
        if (path.elementCount() == 0 || path.currentPosition() != QPointF(m_dc.position))
            path.moveTo(m_dc.position);
        path.lineTo(p);
        m_dc.position = p;
        if (!m_inPath)
            drawPath(path, true, false);
        return true;
    }
    const QRectF box = BoxOf(r.rectl(8));
    const QPoint start = r.pointl(24), end = r.pointl(32);
    if (r.failed())
        return false;
    const double a1 = AngleOf(box.center(), start);
    double sweep = AngleOf(box.center(), end) - a1;
    // Direction value 2 gives a negative sweep, clockwise in Qt's angles. Example: a start at 0°
    // and an end at 90° sweep 90, or -270 under value 2. Equal ends sweep a full circle.
    if (m_dc.arcDirection == 2) {
        while (sweep >= 0)
            sweep -= 360;
    } else {
        while (sweep <= 0)
            sweep += 360;
    }
    switch (r.type()) {
    case EMR_ARC:
        // Arc and chord start a new figure at the arc's start; ArcTo draws a line there from the
        // current position; Pie starts at the center.
        path.arcMoveTo(box, a1);
        break;
    case EMR_ARCTO:
        if (path.elementCount() == 0 || path.currentPosition() != QPointF(m_dc.position))
            path.moveTo(m_dc.position);
        break;
    case EMR_PIE:
        path.moveTo(box.center());
        break;
    default:
        path.arcMoveTo(box, a1);
        break;
    }
    path.arcTo(box, a1, sweep);
    const bool closed = r.type() == EMR_PIE || r.type() == EMR_CHORD;
    if (closed)
        path.closeSubpath();
    // Only ArcTo moves the current position, to the arc's end rounded to whole units.
    if (r.type() == EMR_ARCTO)
        m_dc.position = path.currentPosition().toPoint();
    if (!m_inPath)
        drawPath(path, true, closed);
    return true;
}

bool Playback::pathRecord(const EmfRecord& r)
{
    switch (r.type()) {
    case EMR_BEGINPATH:
        m_inPath = true;
        m_path = QPainterPath();
        return true;
    case EMR_ENDPATH:
        m_inPath = false;
        return true;
    case EMR_CLOSEFIGURE:
        if (m_inPath)
            m_path.closeSubpath();
        return true;
    case EMR_ABORTPATH:
        m_inPath = false;
        m_path = QPainterPath();
        return true;
    case EMR_SELECTCLIPPATH: {
        const std::uint32_t mode = r.u32(8);
        if (r.failed())
            return false;
        QPainterPath p = m_path;
        p.setFillRule(m_dc.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
        // The clip is kept in device coordinates: the path is mapped through world and page, then
        // flattened to a polygon region.
        const QRegion rgn((m_dc.world * pageMapping()).map(p).toFillPolygon().toPolygon(), p.fillRule());
        // With no clip yet, the current clip counts as the region itself, so OR and AND give the
        // region and DIFF gives an empty clip.
        const QRegion current = m_dc.clip ? *m_dc.clip : rgn;
        // Any mode other than copy, diff or or is treated as an intersection.
        m_dc.clip = mode == RGN_COPY ? rgn : mode == RGN_DIFF ? current.subtracted(rgn)
                                         : mode == RGN_OR     ? current.united(rgn)
                                                              : current.intersected(rgn);
        m_inPath = false;
        m_path = QPainterPath();
        applyClip();
        return true;
    }
    case EMR_FILLRGN: {
        const RectL bounds = r.rectl(8);
        const std::uint32_t brush = r.u32(28);
        if (r.failed())
            return false;
        // Only the bounds rectangle is filled, and only when the index names a non-null brush in
        // the object table.
        if (brush < m_objects.size())
            if (const auto* b = std::get_if<PlayBrush>(&m_objects[brush]); b && !b->null)
                fillDeviceRect(BoxOf(bounds), b->color);
        return true;
    }
    default: {
        // Fill, stroke or both, then the path is gone.
        if (!r.fits(8, 16))
            return false;
        // FillPath only fills, StrokePath only strokes, and every other type that reaches here
        // does both; the path is dropped either way.
        const bool fill = r.type() != EMR_STROKEPATH;
        const bool stroke = r.type() != EMR_FILLPATH;
        m_inPath = false;
        drawPath(m_path, stroke, fill);
        m_path = QPainterPath();
        return true;
    }
    }
}

bool Playback::bitmap(const EmfRecord& r)
{
    const auto b = ReadBitmap(r);
    if (!b)
        return false;
    QRectF dest(b->destX, b->destY, b->destWidth, b->destHeight);
    // With no image, only a pattern copy with a brush, blackness or whiteness draws anything: a
    // plain fill of the destination.
    if (b->image.isNull()) {
        if (b->rop == PATCOPY && !m_dc.brush.null)
            fillDeviceRect(dest.normalized(), m_dc.brush.color);
        else if (b->rop == BLACKNESS || b->rop == WHITENESS)
            fillDeviceRect(dest.normalized(), b->rop == BLACKNESS ? Qt::black : Qt::white);
        return true;
    }
    // QRectF is empty for negative extents; the normalized rectangle is not, so this branch
    // catches mirrored destinations.
    if (dest.isEmpty() && !dest.normalized().isEmpty()) {
        // Negative extents mirror the picture.
        QImage mirrored = b->image.mirrored(dest.width() < 0, dest.height() < 0);
        applyTransform();
        if (!m_usable)
            return true;
        m_painter.drawImage(dest.normalized(), mirrored);
        return true;
    }
    QImage image = b->image;
    if (r.type() == EMR_TRANSPARENTBLT) {
        // Pixels of the record's colour are left out.
        image = image.convertToFormat(QImage::Format_ARGB32);
        // For this record, the rop field holds the key colour. Pixels are compared with alpha
        // forced opaque, and matches become fully transparent.
        const QRgb key = color(b->rop).rgb();
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] | 0xFF000000u) == key)
                    line[x] = 0;
        }
    }
    QRectF source(b->srcX, b->srcY, b->srcWidth, b->srcHeight);
    // The source is limited to the image; if nothing of it is left, the whole image is drawn.
    source = source.normalized().intersected(QRectF(image.rect()));
    if (source.isEmpty())
        source = QRectF(image.rect());
    applyTransform();
    if (!m_usable)
        return true;
    m_painter.drawImage(dest, image, source);
    return true;
}

bool Playback::gradient(const EmfRecord& r)
{
    const auto g = ReadGradient(r);
    if (!g)
        return false;
    applyTransform();
    if (!m_usable)
        return true;
    for (const std::vector<std::uint32_t>& shape : g->shapes) {
        const GradientVertex& a = g->vertices[shape[0]];
        const GradientVertex& b = g->vertices[shape[1]];
        // Mode 2 fills flat triangles. Modes 0 and 1 shade a rectangle between its two corners,
        // horizontally for 0 and vertically for 1. Other modes draw nothing.
        if (g->mode == 2) {
            // Triangles in the colour of their first corner.
            QPainterPath path;
            path.addPolygon(QPolygonF({a.point, b.point, g->vertices[shape[2]].point}));
            m_painter.fillPath(path, a.color);
        } else if (g->mode <= 1) {
            const QRectF box = QRectF(a.point, b.point).normalized();
            // The gradient runs from a along one axis only, to b's x for mode 0 or b's y for mode
            // 1.
            QLinearGradient shade(a.point, g->mode == 0 ? QPointF(b.point.x(), a.point.y())
                                                        : QPointF(a.point.x(), b.point.y()));
            shade.setColorAt(0, a.color);
            shade.setColorAt(1, b.color);
            m_painter.fillRect(box, shade);
        }
    }
    return true;
}

}  // namespace emf
