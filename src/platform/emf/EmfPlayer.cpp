/*
 * Plays a metafile's records onto a QPainter. EmfPlayer::play checks the reader and the painter,
 * then builds a Playback, which saves the painter, maps the page onto the target and runs the
 * records in order through record(). record() either changes the device-context model m_dc
 * directly or hands the record to the mapping, clip, object or drawing handlers. saveDC copies
 * m_dc into m_saved, and restoreDC copies it back and reapplies the clip. Mapping records only
 * mark the transform dirty; applyTransform later composes world, page mapping, base and caller
 * transform, and the destructor restores the caller's painter state.
 */
#include "platform/emf/EmfPlayer.h"

#include "platform/emf/EmfColors.h"
#include "platform/emf/EmfPlayback.h"

#include <algorithm>
#include <cmath>

namespace emf {

namespace {

// A clip-region record with more rectangles than this counts as a bad record in clipRecord.
constexpr int MaxRegionRects = 4096;
// 2^24 = 16777216: device rectangles and region rectangles are clamped to plus or minus this, and
// WholePlane spans that whole square.
constexpr int Unbounded = 1 << 24;
// applyTransform refuses a composed mapping with any entry at or beyond this size, or with a
// determinant at or below MinMappingDeterminant.
constexpr double MaxMappingValue = 1e7;
constexpr double MinMappingDeterminant = 1e-12;

// Stands in for "no clip" when a clip record combines with the current clip, so that intersecting,
// excluding, xoring or subtracting starts from everything.
const QRegion& WholePlane()
{
    static const QRegion plane(QRect(-Unbounded, -Unbounded, 2 * Unbounded, 2 * Unbounded));
    return plane;
}

// Indices 0 to 4 give falling grey levels, e.g. index 2 gives (128, 128, 128); any other index
// gives white.
QColor StockBrushColor(std::uint32_t index)
{
    static const int grey[] = {255, 192, 128, 64, 0};
    return index < 5 ? QColor(grey[index], grey[index], grey[index]) : QColor(Qt::white);
}

}  // namespace

// Error and excess-save count are reset on each call; the early returns happen before a Playback
// exists, so the painter is not saved or changed.
bool EmfPlayer::play(const EmfReader& file, QPainter& painter, const QRectF& target)
{
    m_error.clear();
    m_excessSaves = 0;
    if (!file.ok()) {
        m_error = file.error();
        return false;
    }
    if (!painter.isActive()) {
        m_error = QStringLiteral("the painter is not active");
        return false;
    }
    // The Playback lives only for this call, and its destructor restores the painter even when run
    // stops at a bad record.
    Playback playback(file, painter, target, m_textFallback);
    playback.setBackgroundMode(m_initialBkMode);
    return playback.run(m_error, m_excessSaves);
}

// The error is copied only when the caller passes a non-null pointer.
bool PlayEmf(const QByteArray& bytes, QPainter& painter, const QRectF& target, QString* error)
{
    const EmfReader file(bytes);
    EmfPlayer player;
    const bool ok = player.play(file, painter, target);
    if (error)
        *error = player.error();
    return ok;
}

// ---- one play

Playback::Playback(const EmfReader& file, QPainter& painter, const QRectF& target,
                   EmfPlayer::TextFallback textFallback)
    : m_file(file), m_painter(painter), m_textFallback(textFallback)
{
    // Paired with the restore in the destructor, so the transform and clip changes made while
    // playing do not outlive the play.
    m_painter.save();
    // The caller's transform and clip are kept so that applyTransform and applyClip compose with
    // them instead of replacing them.
    m_callerTransform = painter.transform();
    m_callerClipped = painter.hasClipping();
    if (m_callerClipped)
        m_callerClip = painter.clipPath();
    const EmfHeader& h = file.header();
    m_dpiX = h.dpiX() > 0 ? h.dpiX() : 96.0;
    m_dpiY = h.dpiY() > 0 ? h.dpiY() : 96.0;
    const QSize page = h.pageSize();
    // Page units to target units per axis, e.g. a page 800 wide into a target 400 wide gives sx =
    // 0.5; a zero page dimension leaves the scale at 1.
    const double sx = page.width() > 0 ? target.width() / page.width() : 1.0;
    const double sy = page.height() > 0 ? target.height() / page.height() : 1.0;
    // The frame's top-left corner lands on the target's.
    const double ox = h.device.width() > 0 ? h.frame.left * m_dpiX / 2540.0 : h.bounds.left;
    const double oy = h.device.height() > 0 ? h.frame.top * m_dpiY / 2540.0 : h.bounds.top;
    // Applied left to right: move the frame corner to the origin, scale the page to the target,
    // then move to the target's corner.
    m_base = QTransform::fromTranslate(-ox, -oy) * QTransform::fromScale(sx, sy) *
             QTransform::fromTranslate(target.left(), target.top());
    // Sized by the header's handle count; createObject, selectObject and deleteObject ignore
    // handle 0 and any handle beyond this table.
    m_objects.resize(std::size_t(h.handles));
    // A negative height is taken as the em size, so the default font is 16 pixels; it is shared so
    // stock font selections return to this same object.
    m_defaultFont = std::make_shared<PlayFont>();
    m_defaultFont->logFont.height = -16;
    m_defaultFont->logFont.weight = 400;
    m_dc.font = m_defaultFont;
    m_dc.windowExt = m_dc.viewportExt = QSize(1, 1);
}

Playback::~Playback()
{
    m_painter.restore();
}

bool Playback::run(QString& error, int& excessSaves)
{
    // Stops at the first record that fails to read; later records are not drawn, and the
    // excess-save count is still reported.
    bool ok = true;
    for (std::size_t i = 0; i < m_file.recordCount(); ++i) {
        const EmfRecord r = m_file.record(i);
        if (!record(r)) {
            error = QStringLiteral("record %1 (type %2) does not hold what its fields announce")
                        .arg(i)
                        .arg(r.type());
            ok = false;
            break;
        }
    }
    excessSaves = m_excessSaves;
    return ok;
}

QColor Playback::color(std::uint32_t ref) const
{
    // After resolution, a high byte above 2 gives black; otherwise the low bytes are red, green
    // and blue, e.g. 0x000080FF gives red 255, green 128, blue 0.
    ref = ResolveColorRef(ref);
    if ((ref >> 24) > 2)
        return Qt::black;
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

QTransform Playback::pageMapping() const
{
    // Logical units to page pixels; the metric and English modes flip y with a negative sy, e.g.
    // MM_LOMETRIC at 96 dpi gives sx = 96 / 254, about 0.378. MM_TEXT and unknown modes keep 1.
    double sx = 1, sy = 1;
    const DcState& s = m_dc;
    switch (s.mapMode) {
    case MM_LOMETRIC: sx = m_dpiX / 254.0; sy = -m_dpiY / 254.0; break;
    case MM_HIMETRIC: sx = m_dpiX / 2540.0; sy = -m_dpiY / 2540.0; break;
    case MM_LOENGLISH: sx = m_dpiX / 100.0; sy = -m_dpiY / 100.0; break;
    case MM_HIENGLISH: sx = m_dpiX / 1000.0; sy = -m_dpiY / 1000.0; break;
    case MM_TWIPS: sx = m_dpiX / 1440.0; sy = -m_dpiY / 1440.0; break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
        sx = double(s.viewportExt.width()) / s.windowExt.width();
        sy = double(s.viewportExt.height()) / s.windowExt.height();
        // Isotropic keeps the smaller magnitude on both axes with each axis's own sign, e.g. sx 2,
        // sy -3 become 2, -2.
        if (s.mapMode == MM_ISOTROPIC) {
            const double m = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    default: break;
    }
    // The translation sends the window origin onto the viewport origin.
    return QTransform(sx, 0, 0, sy, s.viewportOrg.x() - s.windowOrg.x() * sx,
                      s.viewportOrg.y() - s.windowOrg.y() * sy);
}

// Only recomputes when a mapping record, applyClip or a text draw has marked the transform dirty;
// the world transform acts first, then page mapping, base and caller transform.
void Playback::applyTransform()
{
    if (!m_transformDirty)
        return;
    const QTransform t = m_dc.world * pageMapping() * m_base * m_callerTransform;
    // A mapping GDI could not hold in its coordinates draws nothing.
    const double parts[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    // When the mapping is unusable the painter gets the identity; text() checks m_usable and draws
    // nothing then.
    m_usable = std::all_of(std::begin(parts), std::end(parts),
                           [](double v) { return std::isfinite(v) && std::abs(v) < MaxMappingValue; }) &&
               std::abs(t.determinant()) > MinMappingDeterminant;
    m_painter.setTransform(m_usable ? t : QTransform());
    m_transformDirty = false;
}

void Playback::applyClip()
{
    // Clipping is switched off with the NoClip operation, never with
    // setClipping(false): the raster engine keeps a disabled clip that the next
    // replacing clip would reuse, still disabled.
    m_painter.setTransform(m_callerTransform);
    // The caller's clip goes in first so that the DC clip below is intersected with it and never
    // widens it.
    if (m_callerClipped)
        m_painter.setClipPath(m_callerClip);
    if (m_dc.clip) {
        // The DC clip is in page pixels, so it is set under the base and caller transforms without
        // world or page mapping.
        m_painter.setTransform(m_base * m_callerTransform);
        m_painter.setClipRegion(*m_dc.clip, m_callerClipped ? Qt::IntersectClip : Qt::ReplaceClip);
    } else if (!m_callerClipped) {
        m_painter.setClipRegion(QRegion(), Qt::NoClip);
    }
    // The painter is left with the caller or base transform, so the drawing transform must be
    // composed again before the next drawing.
    m_transformDirty = true;
}

// Maps only through world and page mapping, giving page pixels; NaN edges become 0, the others are
// clamped to the Unbounded square, and toAlignedRect grows the result to whole pixels.
QRegion Playback::deviceRect(const RectL& r) const
{
    const auto lim = [](double v) {
        return std::isnan(v) ? 0.0 : std::clamp(v, double(-Unbounded), double(Unbounded));
    };
    const QRectF logical = QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)).normalized();
    const QRectF d = (m_dc.world * pageMapping()).mapRect(logical);
    const QRectF c(QPointF(lim(d.left()), lim(d.top())), QPointF(lim(d.right()), lim(d.bottom())));
    return QRegion(c.toAlignedRect());
}

void Playback::saveDC()
{
    // At most MaxSavedStates states are copied; saves beyond that are counted in m_excessDepth,
    // which restores can undo, and in m_excessSaves, which run reports.
    if (int(m_saved.size()) < EmfPlayer::MaxSavedStates) {
        m_saved.push_back(m_dc);
    } else {
        ++m_excessDepth;
        ++m_excessSaves;
    }
}

void Playback::restoreDC(std::int32_t relative)
{
    const std::int64_t depth = std::int64_t(m_saved.size()) + m_excessDepth;
    // A negative argument pops that many states; a positive one names an absolute level, e.g.
    // depth 3 and argument 2 give 2 pops. Zero or a count outside the depth is ignored.
    std::int64_t pops = relative < 0 ? -std::int64_t(relative) : depth - relative + 1;
    if (relative == 0 || pops <= 0 || pops > depth)
        return;
    // States beyond the kept ones were only counted.
    const std::int64_t counted = std::min<std::int64_t>(pops, m_excessDepth);
    m_excessDepth -= int(counted);
    pops -= counted;
    if (pops > 0) {
        m_dc = m_saved[m_saved.size() - std::size_t(pops)];
        m_saved.resize(m_saved.size() - std::size_t(pops));
    }
    // The restored state may hold a different clip, and reapplying it also marks the transform
    // dirty.
    applyClip();
}

// ---- objects

bool Playback::createObject(const EmfRecord& r)
{
    std::uint32_t handle = 0;
    PlayObject object;
    if (r.type() == EMR_CREATEPEN || r.type() == EMR_EXTCREATEPEN) {
        const auto pen = ReadPen(r);
        if (!pen)
            return false;
        handle = pen->handle;
        const std::uint32_t style = pen->style;
        // A pen is null when its style is PS_NULL or its width is negative.
        object = PlayPen{(style & PS_STYLE_MASK) == PS_NULL || pen->width < 0, color(pen->color),
                         pen->width, style};
    } else if (r.type() == EMR_CREATEBRUSHINDIRECT) {
        const auto brush = ReadBrush(r);
        if (!brush)
            return false;
        handle = brush->handle;
        object = PlayBrush{brush->style == BS_NULL, color(brush->color)};
    } else {
        const auto font = ReadFont(r);
        if (!font)
            return false;
        handle = font->handle;
        auto f = std::make_shared<PlayFont>();
        f->logFont = font->font;
        object = f;
    }
    // An object with an out-of-range handle is dropped, but the record still counts as read.
    if (handle > 0 && handle < m_objects.size())
        m_objects[handle] = std::move(object);
    return true;
}

void Playback::selectObject(std::uint32_t handle)
{
    // Stock selections change only the brush, pen or font they name, and stock fonts all select
    // the default font object.
    if (handle & StockObject) {
        const std::uint32_t index = handle & ~StockObject;
        if (index <= BLACK_BRUSH)
            m_dc.brush = PlayBrush{false, StockBrushColor(index)};
        else if (index == NULL_BRUSH)
            m_dc.brush = PlayBrush{true, Qt::white};
        else if (index == WHITE_PEN || index == BLACK_PEN)
            m_dc.pen = PlayPen{false, index == WHITE_PEN ? Qt::white : Qt::black, 0, PS_SOLID};
        else if (index == NULL_PEN)
            m_dc.pen = PlayPen{true, Qt::black, 0, PS_NULL};
        else if (index >= 10 && index <= 17 && index != 15)
            m_dc.font = m_defaultFont;
        return;
    }
    // Handle 0, an out-of-range handle or an empty slot selects nothing.
    if (handle == 0 || handle >= m_objects.size())
        return;
    const PlayObject& o = m_objects[handle];
    if (const auto* pen = std::get_if<PlayPen>(&o))
        m_dc.pen = *pen;
    else if (const auto* brush = std::get_if<PlayBrush>(&o))
        m_dc.brush = *brush;
    else if (const auto* font = std::get_if<std::shared_ptr<PlayFont>>(&o))
        m_dc.font = *font;
}

void Playback::deleteObject(std::uint32_t handle)
{
    // Emptying the slot leaves the selected pen and brush as copied into m_dc, and the shared
    // pointer keeps a selected font alive.
    if (handle > 0 && handle < m_objects.size())
        m_objects[handle] = std::monostate{};
}

// ---- the records

bool Playback::record(const EmfRecord& r)
{
    // Returns false only when a record's fields cannot be read; types without a handler here pass.
    DcState& s = m_dc;
    switch (r.type()) {
    case EMR_HEADER:
    case EMR_EOF:
        return true;
    case EMR_POLYBEZIER: case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIERTO: case EMR_POLYLINETO:
    case EMR_POLYBEZIER16: case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
        return poly(r);
    case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON: case EMR_POLYPOLYLINE16: case EMR_POLYPOLYGON16:
        return polyPoly(r);
    case EMR_POLYDRAW: case EMR_POLYDRAW16:
        return polyDraw(r);
    case EMR_SETWINDOWEXTEX: case EMR_SETVIEWPORTEXTEX: case EMR_SETWINDOWORGEX: case EMR_SETVIEWPORTORGEX:
    case EMR_SETWORLDTRANSFORM: case EMR_MODIFYWORLDTRANSFORM:
        return mappingRecord(r);
    case EMR_SETMAPMODE: {
        const std::uint32_t mode = r.u32(8);
        // Entering the isotropic mode starts from the metric mapping (0.1 mm a unit,
        // y upwards) until the recording sets extents of its own.
        if (mode == MM_ISOTROPIC && s.mapMode != MM_ISOTROPIC) {
            s.windowExt = QSize(2540, 2540);
            // Viewport extent 10 * dpi over window extent 2540 gives dpi / 254 pixels per unit, y
            // negative, e.g. 960 / 2540 at 96 dpi.
            s.viewportExt = QSize(int(std::lround(m_dpiX * 10)), -int(std::lround(m_dpiY * 10)));
        }
        s.mapMode = mode;
        mappingChanged();
        break;
    }
    case EMR_SETBKMODE: s.bkMode = r.u32(8); break;
    case EMR_SETPOLYFILLMODE: s.polyFillMode = r.u32(8); break;
    case EMR_SETTEXTALIGN: s.textAlign = r.u32(8); break;
    case EMR_SETTEXTCOLOR: s.textColor = color(r.u32(8)); break;
    case EMR_SETBKCOLOR: s.bkColor = color(r.u32(8)); break;
    case EMR_SETARCDIRECTION: s.arcDirection = r.u32(8); break;
    case EMR_MOVETOEX: {
        const QPoint p = r.pointl(8);
        if (r.failed())
            return false;
        s.position = p;
        if (m_inPath)
            m_path.moveTo(p);
        return true;
    }
    case EMR_SETPIXELV: {
        const QPoint p = r.pointl(8);
        const QColor c = color(r.u32(16));
        if (r.failed())
            return false;
        fillDeviceRect(QRectF(p, QSizeF(1, 1)), c);
        return true;
    }
    case EMR_INTERSECTCLIPRECT: case EMR_EXCLUDECLIPRECT: case EMR_OFFSETCLIPRGN: case EMR_EXTSELECTCLIPRGN:
        return clipRecord(r);
    case EMR_SAVEDC: saveDC(); return true;
    case EMR_RESTOREDC: {
        const std::int32_t n = r.i32(8);
        if (r.failed())
            return false;
        restoreDC(n);
        return true;
    }
    case EMR_SELECTOBJECT: selectObject(r.u32(8)); break;
    case EMR_DELETEOBJECT: deleteObject(r.u32(8)); break;
    case EMR_CREATEPEN: case EMR_EXTCREATEPEN: case EMR_CREATEBRUSHINDIRECT: case EMR_EXTCREATEFONTINDIRECTW:
        return createObject(r);
    case EMR_ELLIPSE: case EMR_RECTANGLE: case EMR_ROUNDRECT:
        return shape(r);
    case EMR_ARC: case EMR_ARCTO: case EMR_CHORD: case EMR_PIE: case EMR_LINETO:
        return arc(r);
    case EMR_BEGINPATH: case EMR_ENDPATH: case EMR_CLOSEFIGURE: case EMR_FILLPATH: case EMR_STROKEANDFILLPATH:
    case EMR_STROKEPATH: case EMR_ABORTPATH: case EMR_SELECTCLIPPATH: case EMR_FILLRGN:
        return pathRecord(r);
    case EMR_GDICOMMENT:
        return ReadComment(r).has_value();
    case EMR_BITBLT: case EMR_STRETCHBLT: case EMR_STRETCHDIBITS: case EMR_TRANSPARENTBLT:
        return bitmap(r);
    case EMR_GRADIENTFILL:
        return gradient(r);
    case EMR_SETMITERLIMIT: s.miterLimit = r.f32(8); break;
    case EMR_EXTTEXTOUTA: case EMR_EXTTEXTOUTW:
        return text(r);
    default:
        return true;  // records without a drawing effect here
    }
    // The cases that break read their fields with u32 or f32, so a short record shows up here
    // through failed().
    return !r.failed();
}

// Window, viewport and world transform.
bool Playback::mappingRecord(const EmfRecord& r)
{
    DcState& s = m_dc;
    switch (r.type()) {
    case EMR_SETWINDOWEXTEX: case EMR_SETVIEWPORTEXTEX: {
        const QSize ext = r.sizel(8);
        if (r.failed())
            return false;
        if (ext.width() == 0 || ext.height() == 0)  // refused, as GDI does
            return true;
        (r.type() == EMR_SETWINDOWEXTEX ? s.windowExt : s.viewportExt) = ext;
        mappingChanged();
        return true;
    }
    case EMR_SETWINDOWORGEX: case EMR_SETVIEWPORTORGEX: {
        const QPoint org = r.pointl(8);
        if (r.failed())
            return false;
        (r.type() == EMR_SETWINDOWORGEX ? s.windowOrg : s.viewportOrg) = org;
        mappingChanged();
        return true;
    }
    case EMR_SETWORLDTRANSFORM: case EMR_MODIFYWORLDTRANSFORM: {
        const QTransform x = r.xform(8);
        // A set record always acts as MWT_SET; a modify record carries its mode in a further
        // field.
        const std::uint32_t mode = r.type() == EMR_SETWORLDTRANSFORM ? MWT_SET : r.u32(32);
        if (r.failed())
            return false;
        // The identity mode resets the world transform even when the transform read is singular.
        if (!x.isInvertible() && mode != MWT_IDENTITY)
            return true;  // GDI refuses a singular transform
        switch (mode) {
        case MWT_IDENTITY: s.world.reset(); break;
        // Left multiplication makes x act before the existing world transform.
        case MWT_LEFTMULTIPLY: s.world = x * s.world; break;
        case MWT_RIGHTMULTIPLY: s.world = s.world * x; break;
        case MWT_SET: s.world = x; break;
        default: break;
        }
        mappingChanged();
        return true;
    }
    default:
        return true;
    }
}

// Clip rectangles and regions, in device units.
bool Playback::clipRecord(const EmfRecord& r)
{
    DcState& s = m_dc;
    switch (r.type()) {
    case EMR_INTERSECTCLIPRECT: case EMR_EXCLUDECLIPRECT: {
        const QRegion rect = deviceRect(r.rectl(8));
        if (r.failed())
            return false;
        // With no clip yet, intersecting starts from the whole plane, and excluding cuts a hole
        // out of it.
        const QRegion& current = s.clip ? *s.clip : WholePlane();
        s.clip = r.type() == EMR_INTERSECTCLIPRECT ? current.intersected(rect) : current.subtracted(rect);
        applyClip();
        return true;
    }
    case EMR_OFFSETCLIPRGN: {
        // The offset is the difference of two mapped points, so only scale and rotation act on it;
        // it is clamped to plus or minus 1e7 and truncated to whole device units.
        const QPointF d = (s.world * pageMapping()).map(QPointF(r.pointl(8))) -
                          (s.world * pageMapping()).map(QPointF(0, 0));
        if (r.failed())
            return false;
        if (s.clip && std::isfinite(d.x()) && std::isfinite(d.y())) {
            s.clip->translate(int(std::clamp(d.x(), -1e7, 1e7)), int(std::clamp(d.y(), -1e7, 1e7)));
            applyClip();
        }
        return true;
    }
    case EMR_EXTSELECTCLIPRGN: {
        const auto region = ReadClipRegion(r);
        // A region that cannot be read or has too many rectangles makes the record bad.
        if (!region || region->rects.size() > std::size_t(MaxRegionRects))
            return false;
        QRegion rgn;
        const auto lim = [](int v) { return std::clamp(v, -Unbounded, Unbounded); };
        for (const QRect& q : region->rects)
            rgn = rgn.united(QRect(QPoint(lim(q.left()), lim(q.top())), QPoint(lim(q.right()), lim(q.bottom()))));
        const QRegion& current = s.clip ? *s.clip : WholePlane();
        switch (region->mode) {
        case RGN_COPY:
            // A copy without data removes the DC clip; the other modes without data leave it as it
            // is.
            s.clip = region->hasData ? std::optional<QRegion>(rgn) : std::nullopt;
            break;
        case RGN_AND: if (region->hasData) s.clip = current.intersected(rgn); break;
        case RGN_OR: if (region->hasData) s.clip = current.united(rgn); break;
        case RGN_XOR: if (region->hasData) s.clip = current.xored(rgn); break;
        case RGN_DIFF: if (region->hasData) s.clip = current.subtracted(rgn); break;
        default: break;
        }
        applyClip();
        return true;
    }
    default:
        return true;
    }
}

}  // namespace emf
