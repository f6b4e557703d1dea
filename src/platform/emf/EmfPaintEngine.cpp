/*
 * Turns QPainter drawing into enhanced-metafile records through an EmfWriter. Each draw call first
 * writes any pending clip change and returns to device-pixel units. It then maps points through
 * the painter transform to rounded device integers and selects the pen, brush and fill mode,
 * writing a record only when a selection changes. Pens, brushes and fonts are created once per
 * distinct key, cached by handle and purged past a size limit. A clip is a saved device context
 * whose restore also brings back the earlier selection, so m_selected is saved along with it. A
 * single horizontal line that falls on a remembered text decoration is skipped.
 */
#include "platform/emf/EmfPaintEngine.h"

#include "platform/emf/EmfReader.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRawFont>
#include <QTextItem>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace emf {

namespace {

// Coordinates are clamped to ±2^30 before rounding, so huge or infinite values still fit an int.
constexpr double CoordinateLimit = 1 << 30;
// Once the cache holds this many objects, the next new object first purges every object not in
// use.
constexpr int MaxCachedObjects = 512;


int DeviceInt(double v)
{
    // Rounds half away from zero after clamping: 2.5 becomes 3 and -2.5 becomes -3.
    return int(std::lround(std::clamp(v, -CoordinateLimit, CoordinateLimit)));
}

std::uint32_t ToColorRef(const QColor& c)
{
    // Alpha is dropped because a colour reference has no transparency; other colour specs are
    // converted to RGB first.
    const QColor rgb = c.toRgb();
    return ColorRef(rgb.red(), rgb.green(), rgb.blue());
}

std::uint32_t PenStyleBits(const QPen& pen)
{
    std::uint32_t style = PS_SOLID;
    // Custom dash patterns become plain dashes, and any other style stays solid; a pen with no
    // line is handled before this is called.
    switch (pen.style()) {
    case Qt::DashLine: style = PS_DASH; break;
    case Qt::DotLine: style = PS_DOT; break;
    case Qt::DashDotLine: style = PS_DASHDOT; break;
    case Qt::DashDotDotLine: style = PS_DASHDOTDOT; break;
    case Qt::CustomDashLine: style = PS_DASH; break;
    default: break;
    }
    switch (pen.capStyle()) {
    case Qt::SquareCap: style |= PS_ENDCAP_SQUARE; break;
    case Qt::FlatCap: style |= PS_ENDCAP_FLAT; break;
    default: style |= PS_ENDCAP_ROUND; break;
    }
    switch (pen.joinStyle()) {
    case Qt::BevelJoin: style |= PS_JOIN_BEVEL; break;
    case Qt::RoundJoin: style |= PS_JOIN_ROUND; break;
    default: style |= PS_JOIN_MITER; break;
    }
    return style;
}

// The key is a kind letter followed by each field's raw bytes, so a pen and a brush with equal
// numbers never share a key.
QByteArray ObjectKey(char kind, std::initializer_list<std::uint32_t> fields)
{
    QByteArray key(1, kind);
    for (std::uint32_t f : fields)
        key.append(reinterpret_cast<const char*>(&f), sizeof f);
    return key;
}

QRect DeviceBox(const QPoint& a, const QPoint& b)
{
    // Orders the corners so the box is normal whichever way it was drawn: (10,20) and (4,8) give
    // left 4, top 8, size 6×12.
    const int l = std::min(a.x(), b.x()), r = std::max(a.x(), b.x());
    const int t = std::min(a.y(), b.y()), bo = std::max(a.y(), b.y());
    return {QPoint(l, t), QSize(r - l, bo - t)};
}

}  // namespace

EmfPaintEngine::EmfPaintEngine(EmfWriter& writer)
    : QPaintEngine(PrimitiveTransform | PixmapTransform | PainterPaths | AlphaBlend | Antialiasing |
                   ConstantOpacity | PaintOutsidePaintEvent),
      m_writer(writer)
{
}

bool EmfPaintEngine::begin(QPaintDevice*)
{
    // A finished writer takes no more records, so no painter can begin on it.
    if (m_writer.finished())
        return false;
    // Forces the next drawing to apply the clip again from the start.
    m_clip.reset();
    m_clipDirty = true;
    return true;
}

bool EmfPaintEngine::end()
{
    // Clearing and flushing the clip closes any open saved context, so the recording ends with its
    // save and restore records balanced.
    m_clip.reset();
    m_clipDirty = true;
    flushClip();
    return true;
}

EmfWriter& EmfPaintEngine::writer()
{
    // Callers that write records directly get the current clip applied and device-pixel units in
    // effect.
    flushClip();
    useTextUnits(false);
    return m_writer;
}

// Text is written in units of 1/TextUnitsPerPixel device pixel (a world
// transform scales them down), so that advances and font heights keep their
// fractions; everything else in device pixels.
void EmfPaintEngine::useTextUnits(bool on)
{
    if (m_selected.textUnits == on)
        return;
    // A world transform record is written only when the unit mode changes.
    m_writer.setWorldTransform(on ? 1.0 / TextUnitsPerPixel : 1.0);
    m_selected.textUnits = on;
}

void EmfPaintEngine::updateState(const QPaintEngineState& state)
{
    const DirtyFlags flags = state.state();
    // Only the parts flagged dirty are copied; the others keep their earlier values.
    if (flags & DirtyTransform)
        m_transform = state.transform();
    if (flags & DirtyPen)
        m_pen = state.pen();
    if (flags & DirtyBrush)
        m_brush = state.brush();
    if (flags & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) {
        // Clips are kept as their device bounding rectangle.
        const QPainter* p = state.painter();
        if (p && p->hasClipping()) {
            // The clip is mapped through the painter's transform and widened outward to whole
            // pixels, so a clip from 10.4 to 20.2 becomes 10 to 21.
            const QRectF r = p->transform().mapRect(p->clipBoundingRect());
            const int l = DeviceInt(std::floor(r.left())), t = DeviceInt(std::floor(r.top()));
            const int ri = DeviceInt(std::ceil(r.right())), b = DeviceInt(std::ceil(r.bottom()));
            // Negative extents collapse to 0, so an inverted rectangle gives an empty clip.
            m_clip = QRect(QPoint(l, t), QSize(std::max(0, ri - l), std::max(0, b - t)));
        } else {
            m_clip.reset();
        }
        m_clipDirty = true;
    }
}

// A clip is a saved device context with the clip rectangle intersected; the next
// clip change restores it, which also brings back the objects selected then.
void EmfPaintEngine::flushClip()
{
    if (!m_clipDirty)
        return;
    m_clipDirty = false;
    // An unchanged clip writes nothing, which leaves the context stack as it is.
    if (m_clip == m_writtenClip)
        return;
    // The previous clip's save is undone first, because clips only narrow within one context. The
    // restore also reselects the objects saved with it, so m_selected is reset to match.
    if (m_savedSelection) {
        m_writer.restoreDC();
        m_selected = *m_savedSelection;
        m_savedSelection.reset();
    }
    if (m_clip) {
        // The rectangle is in device pixels: leave the text units first.
        useTextUnits(false);
        m_writer.simple(EMR_SAVEDC);
        // Saving the selection with SAVEDC keeps m_selected true to the context after the later
        // restore.
        m_savedSelection = m_selected;
        m_writer.intersectClipRect(*m_clip);
    }
    m_writtenClip = m_clip;
}

QPoint EmfPaintEngine::toDevice(const QPointF& p) const
{
    const QPointF q = m_transform.map(p);
    return {DeviceInt(q.x()), DeviceInt(q.y())};
}

bool EmfPaintEngine::axisAligned() const
{
    // Only scaling and translation keep rectangles and ellipses upright, so only then can they be
    // written as boxes.
    return m_transform.type() <= QTransform::TxScale;
}

// Skips the record when the object is already selected; this relies on `current` matching the
// context.
void EmfPaintEngine::select(std::uint32_t& current, std::uint32_t wanted)
{
    if (current != wanted) {
        m_writer.selectObject(wanted);
        current = wanted;
    }
}

void EmfPaintEngine::setState(std::uint32_t& current, std::uint32_t wanted, RecordType type)
{
    if (current != wanted) {
        m_writer.setValue(type, wanted);
        current = wanted;
    }
}

// Objects beyond the cache size are deleted, except those selected now or in
// the saved state of an open clip.
void EmfPaintEngine::purgeObjects()
{
    if (m_objects.size() < MaxCachedObjects)
        return;
    // Objects in use cannot be deleted: a saved context still refers to its selection and gets it
    // back on restore.
    const auto selected = [](const Selection& s, std::uint32_t h) {
        return h == s.pen || h == s.brush || h == s.font;
    };
    // Every other cached object is deleted, so the cache drops well below the limit in one pass.
    for (auto it = m_objects.begin(); it != m_objects.end();) {
        const std::uint32_t h = it.value();
        if (selected(m_selected, h) || (m_savedSelection && selected(*m_savedSelection, h))) {
            ++it;
            continue;
        }
        m_writer.deleteObject(h);
        it = m_objects.erase(it);
    }
}

std::uint32_t EmfPaintEngine::penHandle(std::uint32_t style, std::int32_t width, std::uint32_t color)
{
    const QByteArray key = ObjectKey('P', {style, std::uint32_t(width), color});
    // A cached handle is returned without writing any record; otherwise a new handle is created,
    // written and cached.
    if (const auto it = m_objects.constFind(key); it != m_objects.constEnd())
        return it.value();
    purgeObjects();
    const std::uint32_t h = m_writer.newHandle();
    m_writer.createPen(h, style, width, color);
    m_objects.insert(key, h);
    return h;
}

std::uint32_t EmfPaintEngine::brushHandle(std::uint32_t color)
{
    const QByteArray key = ObjectKey('B', {color});
    if (const auto it = m_objects.constFind(key); it != m_objects.constEnd())
        return it.value();
    purgeObjects();
    const std::uint32_t h = m_writer.newHandle();
    m_writer.createBrush(h, BS_SOLID, color);
    m_objects.insert(key, h);
    return h;
}

std::uint32_t EmfPaintEngine::fontHandle(const LogFont& f)
{
    // Italic, underline and strike-out share one word (bits 0, 8 and 16), and the face name ends
    // the key.
    QByteArray key = ObjectKey('F', {std::uint32_t(f.height), std::uint32_t(f.escapement),
                                     std::uint32_t(f.weight),
                                     std::uint32_t(f.italic | (f.underline << 8) | (f.strikeOut << 16))});
    key.append(f.faceName.toUtf8());
    if (const auto it = m_objects.constFind(key); it != m_objects.constEnd())
        return it.value();
    purgeObjects();
    const std::uint32_t h = m_writer.newHandle();
    m_writer.createFont(h, f);
    m_objects.insert(key, h);
    return h;
}

bool EmfPaintEngine::selectPen()
{
    // A missing or fully transparent pen selects the stock null pen and returns false, so callers
    // can skip stroking.
    if (m_pen.style() == Qt::NoPen || m_pen.color().alpha() == 0) {
        select(m_selected.pen, StockObject | NULL_PEN);
        return false;
    }
    const std::uint32_t color = ToColorRef(m_pen.color());
    std::uint32_t handle;
    // Cosmetic and zero-width pens keep their width unscaled and only their line style bits, with
    // no cap or join.
    if (m_pen.isCosmetic() || m_pen.widthF() == 0) {
        handle = penHandle(PenStyleBits(m_pen) & PS_STYLE_MASK, DeviceInt(m_pen.widthF()), color);
    } else {
        // Scales the width by the square root of the transform's area factor: under a 2× scale the
        // determinant is 4, so a 3-pixel pen becomes 6. The width is at least 1.
        const double scale = std::sqrt(std::abs(m_transform.determinant()));
        const int width = std::max(1, DeviceInt(m_pen.widthF() * scale));
        handle = penHandle(PS_GEOMETRIC | PenStyleBits(m_pen), width, color);
    }
    select(m_selected.pen, handle);
    return true;
}

bool EmfPaintEngine::selectBrush()
{
    QColor color = m_brush.color();
    // A gradient brush is drawn with its first stop's colour.
    if (const QGradient* g = m_brush.gradient(); g && !g->stops().isEmpty())
        color = g->stops().first().second;
    if (m_brush.style() == Qt::NoBrush || color.alpha() == 0) {
        select(m_selected.brush, StockObject | NULL_BRUSH);
        return false;
    }
    select(m_selected.brush, brushHandle(ToColorRef(color)));
    return true;
}

void EmfPaintEngine::selectFillMode(Qt::FillRule rule)
{
    setState(m_selected.fillMode, rule == Qt::WindingFill ? WINDING : ALTERNATE, EMR_SETPOLYFILLMODE);
}

bool EmfPaintEngine::isDecoration(const QLineF& line) const
{
    // Only horizontal lines can be decorations.
    if (line.y1() != line.y2())
        return false;
    const double x1 = std::min(line.x1(), line.x2()), x2 = std::max(line.x1(), line.x2()), y = line.y1();
    // Within the runs of one baseline that carry the decoration, end to end.
    double left = 0, right = 0;
    bool found = false;
    for (const Decoration& d : m_decorations) {
        // A line counts as an underline when it lies below the baseline by at most the descent (at
        // least 1), and as a strike-out when it lies at or above the baseline by less than 0.6 of
        // the ascent.
        const bool under = d.underline && y > d.baseline && y <= d.baseline + std::max(1.0, d.descent);
        const bool strike = d.strikeOut && y <= d.baseline && y > d.baseline - 0.6 * d.ascent;
        if (!under && !strike)
            continue;
        // All matching runs merge into one span, from the leftmost start to the rightmost end.
        left = found ? std::min(left, d.left) : d.left;
        right = found ? std::max(right, d.right) : d.right;
        found = true;
    }
    // A pixel of slack is allowed on each side: for runs from 10.5 to 50, a line from 9 to 51
    // still matches, since floor(10.5) - 1 = 9.
    return found && x1 >= std::floor(left) - 1 && x2 <= right + 1;
}

void EmfPaintEngine::drawLines(const QLineF* lines, int count)
{
    flushClip();
    // A single line that repeats the underline or strike-out of the text just drawn is dropped;
    // the text's font flags already give it.
    if (count == 1 && isDecoration(lines[0]))
        return;
    useTextUnits(false);
    if (count <= 0 || !selectPen())
        return;
    std::vector<QPoint> points;
    points.reserve(std::size_t(count) * 2);
    for (int i = 0; i < count; ++i) {
        points.push_back(toDevice(lines[i].p1()));
        points.push_back(toDevice(lines[i].p2()));
    }
    // One line becomes a two-point polyline; several become one polypolyline with a count of 2 for
    // each line.
    if (count == 1)
        m_writer.poly(EMR_POLYLINE, EMR_POLYLINE16, points);
    else
        m_writer.polyPoly(EMR_POLYPOLYLINE, EMR_POLYPOLYLINE16, std::vector<std::uint32_t>(std::size_t(count), 2),
                          points);
}

void EmfPaintEngine::drawRects(const QRectF* rects, int count)
{
    // Any other drawing ends the text's decorations, so later lines are not taken for them.
    m_decorations.clear();
    flushClip();
    useTextUnits(false);
    const bool stroke = selectPen();
    const bool fill = selectBrush();
    if (!stroke && !fill)
        return;
    for (int i = 0; i < count; ++i) {
        const QRectF& r = rects[i];
        // Under scale-only transforms a rectangle stays a box; otherwise its four mapped corners
        // become an even-odd polygon.
        if (axisAligned()) {
            m_writer.box(EMR_RECTANGLE, DeviceBox(toDevice(r.topLeft()), toDevice(r.bottomRight())));
        } else {
            selectFillMode(Qt::OddEvenFill);
            m_writer.poly(EMR_POLYGON, EMR_POLYGON16,
                          {toDevice(r.topLeft()), toDevice(r.topRight()), toDevice(r.bottomRight()),
                           toDevice(r.bottomLeft())});
        }
    }
}

void EmfPaintEngine::drawEllipse(const QRectF& rect)
{
    m_decorations.clear();
    // A rotated or sheared ellipse cannot be a box record, so it goes through drawPath as curves.
    if (!axisAligned()) {
        QPainterPath path;
        path.addEllipse(rect);
        drawPath(path);
        return;
    }
    flushClip();
    useTextUnits(false);
    const bool stroke = selectPen();
    const bool fill = selectBrush();
    if (stroke || fill)
        m_writer.box(EMR_ELLIPSE, DeviceBox(toDevice(rect.topLeft()), toDevice(rect.bottomRight())));
}

void EmfPaintEngine::drawPolygon(const QPointF* points, int count, PolygonDrawMode mode)
{
    m_decorations.clear();
    flushClip();
    useTextUnits(false);
    if (count <= 0)
        return;
    std::vector<QPoint> device(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        device[std::size_t(i)] = toDevice(points[i]);
    if (mode == PolylineMode) {
        // Polylines are never filled, so only the pen matters.
        if (selectPen())
            m_writer.poly(EMR_POLYLINE, EMR_POLYLINE16, device);
        return;
    }
    const bool stroke = selectPen();
    const bool fill = selectBrush();
    if (!stroke && !fill)
        return;
    selectFillMode(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
    m_writer.poly(EMR_POLYGON, EMR_POLYGON16, device);
}

// Figures of straight lines: polygons for filling, polylines for open outlines.
void EmfPaintEngine::polys(const std::vector<std::vector<QPoint>>& figures, bool fill, bool stroke)
{
    std::vector<std::uint32_t> counts;
    std::vector<QPoint> all;
    bool open = false;
    for (const auto& f : figures) {
        counts.push_back(std::uint32_t(f.size()));
        all.insert(all.end(), f.begin(), f.end());
        // Set when any figure ends somewhere other than its start.
        open = open || f.front() != f.back();
    }
    const auto lines = [&] {
        if (figures.size() == 1)
            m_writer.poly(EMR_POLYLINE, EMR_POLYLINE16, all);
        else
            m_writer.polyPoly(EMR_POLYPOLYLINE, EMR_POLYPOLYLINE16, counts, all);
    };
    if (!fill) {
        lines();
        return;
    }
    // Polygon records close every figure. So for open figures the fill is drawn with the null pen,
    // and the outlines are then stroked as polylines, leaving the closing edge unstroked.
    if (stroke && open)
        select(m_selected.pen, StockObject | NULL_PEN);
    if (figures.size() == 1)
        m_writer.poly(EMR_POLYGON, EMR_POLYGON16, all);
    else
        m_writer.polyPoly(EMR_POLYPOLYGON, EMR_POLYPOLYGON16, counts, all);
    if (stroke && open) {
        selectPen();
        lines();
    }
}

void EmfPaintEngine::drawPath(const QPainterPath& path)
{
    m_decorations.clear();
    flushClip();
    useTextUnits(false);
    if (path.isEmpty())
        return;
    const bool stroke = selectPen();
    const bool fill = selectBrush();
    if (!stroke && !fill)
        return;
    selectFillMode(path.fillRule());
    bool curves = false;
    std::vector<std::vector<QPoint>> figures;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // One curve sends the whole path through the path bracket. Until then, each move starts a
        // new figure, and a path that does not begin with a move still gets one.
        if (e.isCurveTo()) {
            curves = true;
            break;
        }
        if (e.isMoveTo() || figures.empty())
            figures.emplace_back();
        figures.back().push_back(toDevice(QPointF(e.x, e.y)));
    }
    if (curves)
        pathBracket(path, fill, stroke);
    else
        polys(figures, fill, stroke);
}

// A path bracket: moves, runs of lines and runs of Bézier segments, figures
// closed where they end at their start; then filled and/or stroked.
void EmfPaintEngine::pathBracket(const QPainterPath& path, bool fill, bool stroke)
{
    m_writer.simple(EMR_BEGINPATH);
    std::vector<QPoint> run;
    RecordType runType = EMR_POLYLINETO;
    QPoint figureStart, last;
    const auto flush = [&] {
        if (run.empty())
            return;
        if (runType == EMR_POLYLINETO)
            m_writer.poly(EMR_POLYLINETO, EMR_POLYLINETO16, run);
        else
            m_writer.poly(EMR_POLYBEZIERTO, EMR_POLYBEZIERTO16, run);
        run.clear();
    };
    const auto endFigure = [&] {
        flush();
        // A figure that ends where it started gets a close-figure record.
        if (last == figureStart)
            m_writer.simple(EMR_CLOSEFIGURE);
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPoint p = toDevice(QPointF(e.x, e.y));
        if (e.isMoveTo()) {
            if (i > 0)
                endFigure();
            m_writer.moveTo(p);
            figureStart = last = p;
            continue;
        }
        const RecordType type = e.isLineTo() ? EMR_POLYLINETO : EMR_POLYBEZIERTO;
        // Curve data elements continue the current Bézier run; a line-to or curve-to of the other
        // kind first writes out the run so far.
        if (e.type != QPainterPath::CurveToDataElement && type != runType) {
            flush();
            runType = type;
        }
        run.push_back(p);
        last = p;
    }
    endFigure();
    m_writer.simple(EMR_ENDPATH);
    // The bounds given with the fill or stroke record are the mapped path's bounding box, rounded
    // outward to whole pixels.
    const QRect bounds = m_transform.map(path).boundingRect().toAlignedRect();
    m_writer.strokeOrFill(fill && stroke ? EMR_STROKEANDFILLPATH : fill ? EMR_FILLPATH : EMR_STROKEPATH, bounds);
}

void EmfPaintEngine::drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr)
{
    // Pixmaps go through the image path as images.
    drawImage(r, pm.toImage(), sr, Qt::AutoColor);
}

void EmfPaintEngine::drawImage(const QRectF& r, const QImage& image, const QRectF& sr,
                               Qt::ImageConversionFlags)
{
    m_decorations.clear();
    flushClip();
    useTextUnits(false);
    if (image.isNull())
        return;
    // The source rectangle is rounded outward and cut to the image; if nothing overlaps, nothing
    // is drawn.
    const QRect part = sr.toAlignedRect().intersected(image.rect());
    if (part.isEmpty())
        return;
    QImage source = part == image.rect() ? image : image.copy(part);
    if (source.hasAlphaChannel()) {
        // The bitmap records carry no transparency: flatten onto white paper.
        QImage flat(source.size(), QImage::Format_RGB888);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, source);
        p.end();
        source = flat;
    }
    const QRectF mapped = m_transform.mapRect(r);
    // The destination is the mapped target's bounding box in device pixels, at least 1×1, so a
    // very thin image still covers one pixel.
    QRect dest = DeviceBox(QPoint(DeviceInt(mapped.left()), DeviceInt(mapped.top())),
                           QPoint(DeviceInt(mapped.right()), DeviceInt(mapped.bottom())));
    dest.setWidth(std::max(1, dest.width()));
    dest.setHeight(std::max(1, dest.height()));
    m_writer.stretchDib(dest, source);
}

}  // namespace emf
