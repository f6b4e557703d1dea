/*
 * Copies the records of an EMF metafile into the recording of a painter whose device is an
 * EmfPaintDevice, so the picture becomes part of that recording rather than being rendered.
 * SpliceMetaFile wraps the copy in a saved device context. It maps the source page size onto the
 * target size, moves the origin to the target offset and resets pen, brush and text state. It then
 * writes the records after the header up to EOF. Object handles created by the source are
 * renumbered to fresh writer handles through a map, and those still mapped are deleted once the
 * context is restored. It returns false, having written nothing, when the painter or the data does
 * not allow splicing.
 */
#include "pdf/ReportMetaSplice.h"

#include "platform/emf/EmfFormat.h"
#include "platform/emf/EmfPaintDevice.h"
#include "platform/emf/EmfPaintEngine.h"
#include "platform/emf/EmfReader.h"

#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <map>

namespace qpdf {

namespace {

using namespace emf;

// Record types whose first operand is the handle of a new object, which the copy renumbers.
bool CreatesObject(std::uint32_t type)
{
    switch (type) {
    case EMR_CREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_EXTCREATEFONTINDIRECTW:
    case EMR_EXTCREATEPEN:
    case 93 /* EMR_CREATEMONOBRUSH */:
    case 94 /* EMR_CREATEDIBPATTERNBRUSHPT */:
    case 49 /* EMR_CREATEPALETTE */:
        return true;
    default:
        return false;
    }
}

// Overwrites the first 32-bit operand, the handle slot, in little-endian order; operand data
// shorter than 4 bytes is returned unchanged.
QByteArray WithFirstOperand(QByteArray operands, std::uint32_t value)
{
    if (operands.size() >= 4)
        qToLittleEndian(value, operands.data());
    return operands;
}

// The viewport origin of a copied record moved by the picture's place, held
// within the coordinates a record can store.
QPoint Moved(QPoint origin, QPoint offset)
{
    // Adds in 64 bits and clamps to the 32-bit range, so an origin near INT32_MAX plus a positive
    // offset stays at INT32_MAX instead of wrapping.
    const auto add = [](int a, int b) {
        return int(std::clamp(std::int64_t(a) + b, std::int64_t(INT32_MIN), std::int64_t(INT32_MAX)));
    };
    return {add(origin.x(), offset.x()), add(origin.y(), offset.y())};
}

// Builds a point operand as x then y, each a little-endian 32-bit value.
QByteArray Point(QPoint p)
{
    QByteArray b(8, '\0');
    qToLittleEndian(std::int32_t(p.x()), b.data());
    qToLittleEndian(std::int32_t(p.y()), b.data() + 4);
    return b;
}

} // namespace

bool SpliceMetaFile(QPainter& painter, const QByteArray& metafile, QPoint offset, QSize size)
{
    auto* device = dynamic_cast<EmfPaintDevice*>(painter.device());
    // Only an active painter recording EMF can take records; in any other case the caller plays
    // the picture instead.
    if (!device || !painter.isActive())
        return false;
    const EmfReader reader(metafile);
    if (!reader.ok() || reader.recordCount() < 2)
        return false;
    EmfWriter& w = static_cast<EmfPaintEngine*>(device->paintEngine())->writer();
    w.simple(EMR_SAVEDC);
    // The copied records expect a new device context.
    const QSize source = reader.header().pageSize();
    // Scales only when both sizes are valid and differ: MM_ANISOTROPIC with the window set to the
    // source size and the viewport set to the target size stretches each axis on its own.
    if (size.isValid() && source.isValid() && !source.isEmpty() && size != source) {
        w.setValue(EMR_SETMAPMODE, MM_ANISOTROPIC);
        w.record(EMR_SETWINDOWEXTEX, Point(QPoint(source.width(), source.height())));
        w.record(EMR_SETVIEWPORTEXTEX, Point(QPoint(size.width(), size.height())));
    }
    w.record(EMR_SETVIEWPORTORGEX, Point(offset));
    w.selectObject(StockObject | BLACK_PEN);
    w.selectObject(StockObject | WHITE_BRUSH);
    w.setValue(EMR_SETTEXTCOLOR, 0);
    w.setValue(EMR_SETBKMODE, OPAQUE);
    w.setValue(EMR_SETTEXTALIGN, 0);
    w.setValue(EMR_SETPOLYFILLMODE, ALTERNATE);
    // Fresh handles keep the source's numbering from clashing with objects already in the
    // recording.
    std::map<std::uint32_t, std::uint32_t> handles; // source → target
    const auto mapped = [&](std::uint32_t h) {
        if (h & StockObject)
            return h;
        const auto it = handles.find(h);
        return it == handles.end() ? h | StockObject : it->second; // an unknown handle: a harmless stock one
    };
    // Record 0 is the header and the last record is expected to be EOF, so both are skipped; an
    // earlier EOF also ends the copy.
    for (std::size_t i = 1; i + 1 < reader.recordCount(); ++i) {
        const EmfRecord r = reader.record(i);
        const std::uint32_t type = r.type();
        if (type == EMR_EOF)
            break;
        const QByteArray operands(reinterpret_cast<const char*>(r.bytes(8, r.size() - 8)),
                                  qsizetype(r.size() - 8));
        if (CreatesObject(type)) {
            const std::uint32_t h = w.newHandle();
            // When a source handle is reused without being deleted, the earlier target object is
            // deleted before the map points at the new one.
            const auto old = handles.find(r.u32(8));
            if (old != handles.end())
                w.deleteObject(old->second);
            handles[r.u32(8)] = h;
            w.record(type, WithFirstOperand(operands, h));
        } else if (type == EMR_SELECTOBJECT) {
            w.selectObject(mapped(r.u32(8)));
        } else if (type == EMR_DELETEOBJECT) {
            const auto it = handles.find(r.u32(8));
            if (it != handles.end()) {
                w.deleteObject(it->second);
                handles.erase(it);
            }
        } else if (type == EMR_SETVIEWPORTORGEX) {
            // The source's own origin changes are shifted by the picture's offset, so they stay
            // relative to where the picture is placed.
            w.record(type, Point(Moved(r.pointl(8), offset)));
        } else {
            w.record(type, operands);
        }
    }
    w.restoreDC();
    // Objects the source never deleted are deleted after the context is restored.
    for (const auto& [source, target] : handles)
        w.deleteObject(target);
    return true;
}

} // namespace qpdf
