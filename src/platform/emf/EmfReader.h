#pragma once
// Reading enhanced metafiles: the file is walked once when it is opened (every
// record size checked against the file), and each record is then read through a
// view whose every field access is checked against the record's own size.
// Typed reads of the drawing records sit on top; each refuses a record whose
// counts or offsets do not fit in it.

#include "platform/emf/EmfFormat.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <optional>
#include <vector>

namespace emf {

// Caps on what one record may make us allocate.
inline constexpr std::int64_t MaxBitmapPixels = 64LL * 1024 * 1024;
inline constexpr int MaxBitmapSide = 65535;

// A rectangle as the format stores it: four signed integers, inclusive or not
// depending on the record.
struct RectL {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const RectL&) const = default;
};

struct EmfHeader {
    RectL bounds;          // device units
    RectL frame;           // 0.01 mm
    std::uint32_t bytes = 0;
    std::uint32_t records = 0;
    std::uint16_t handles = 0;
    QSize device;          // reference device, pixels
    QSize millimeters;     // reference device, millimetres
    QSize micrometers;     // (0, 0) when the header has no such field
    QString description;

    // The picture's size in device pixels, from the frame and the reference device.
    QSize pageSize() const;
    // Pixels per inch of the reference device (0 when unknown).
    double dpiX() const;
    double dpiY() const;
};

// A checked view of one record. Reads outside the record give 0 and mark the
// view as failed; the typed reads below check before they read.
class EmfRecord {
public:
    EmfRecord() = default;
    EmfRecord(const unsigned char* data, std::uint32_t size) : m_data(data), m_size(size) {}

    std::uint32_t type() const { return m_size >= 4 ? u32(0) : 0; }
    std::uint32_t size() const { return m_size; }
    bool failed() const { return m_failed; }

    bool fits(std::uint64_t offset, std::uint64_t length) const
    {
        return offset <= m_size && length <= m_size - offset;
    }
    const unsigned char* bytes(std::uint64_t offset, std::uint64_t length) const;

    std::uint8_t u8(std::uint32_t offset) const;
    std::uint16_t u16(std::uint32_t offset) const;
    std::int16_t i16(std::uint32_t offset) const { return std::int16_t(u16(offset)); }
    std::uint32_t u32(std::uint32_t offset) const;
    std::int32_t i32(std::uint32_t offset) const { return std::int32_t(u32(offset)); }
    float f32(std::uint32_t offset) const;
    RectL rectl(std::uint32_t offset) const;
    QPoint pointl(std::uint32_t offset) const { return {i32(offset), i32(offset + 4)}; }
    QSize sizel(std::uint32_t offset) const { return {i32(offset), i32(offset + 4)}; }
    // Six floats eM11, eM12, eM21, eM22, eDx, eDy.
    QTransform xform(std::uint32_t offset) const;

private:
    const unsigned char* m_data = nullptr;
    std::uint32_t m_size = 0;
    mutable bool m_failed = false;
};

class EmfReader {
public:
    explicit EmfReader(QByteArray bytes);

    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    const EmfHeader& header() const { return m_header; }
    const QByteArray& bytes() const { return m_bytes; }

    // Records from the header to the end record, both included.
    std::size_t recordCount() const { return m_offsets.size(); }
    EmfRecord record(std::size_t index) const;

private:
    bool readHeader();
    bool walk();

    QByteArray m_bytes;
    QString m_error;
    EmfHeader m_header;
    std::vector<std::uint32_t> m_offsets;
};

// ---- Typed reads of single records. Each gives nothing for a record that is
// too short for what its fields announce.

// Poly-Bézier, polygon, polyline and their "to" forms, 32- and 16-bit points.
struct PolyRecord {
    RectL bounds;
    std::vector<QPoint> points;
};
std::optional<PolyRecord> ReadPoly(const EmfRecord& r);

// Poly-polyline and poly-polygon, 32- and 16-bit points.
struct PolyPolyRecord {
    RectL bounds;
    std::vector<std::uint32_t> counts;
    std::vector<QPoint> points;
};
std::optional<PolyPolyRecord> ReadPolyPoly(const EmfRecord& r);

// Poly-draw, 32- and 16-bit points, with one type byte per point.
struct PolyDrawRecord {
    std::vector<QPoint> points;
    std::vector<std::uint8_t> types;
};
std::optional<PolyDrawRecord> ReadPolyDraw(const EmfRecord& r);

struct LogFont {
    std::int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    std::uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0;
    std::uint8_t outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
    QString faceName;
};
struct FontRecord {
    std::uint32_t handle = 0;
    LogFont font;
};
std::optional<FontRecord> ReadFont(const EmfRecord& r);

struct PenRecord {
    std::uint32_t handle = 0;
    std::uint32_t style = 0;
    std::int32_t width = 0;
    std::uint32_t color = 0;
};
// Both the plain and the extended pen records.
std::optional<PenRecord> ReadPen(const EmfRecord& r);

struct BrushRecord {
    std::uint32_t handle = 0;
    std::uint32_t style = 0;
    std::uint32_t color = 0;
    std::uint32_t hatch = 0;
};
std::optional<BrushRecord> ReadBrush(const EmfRecord& r);

// Wide text, and 8-bit text (decoded as Windows-1252).
struct TextRecord {
    RectL bounds;
    std::uint32_t graphicsMode = 0;
    float exScale = 0, eyScale = 0;
    QPoint reference;
    QString text;
    std::uint32_t options = 0;
    RectL rect;
    std::vector<std::int32_t> dx;  // empty, or one advance per text unit
};
std::optional<TextRecord> ReadText(const EmfRecord& r);

// Bit-block transfer, stretch-block, transparent-block and stretch-DIB records.
struct BitmapRecord {
    // Destination in logical units and source in bitmap pixels: x, y, width, height.
    std::int32_t destX = 0, destY = 0, destWidth = 0, destHeight = 0;
    std::int32_t srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;
    std::uint32_t rop = 0;  // the transparent colour for a transparent blit
    QImage image;        // null when the record carries no bitmap
};
std::optional<BitmapRecord> ReadBitmap(const EmfRecord& r);

// Region data of a clip-region record: mode and rectangles in device units.
struct ClipRegionRecord {
    std::uint32_t mode = 0;
    std::vector<QRect> rects;
    bool hasData = false;
};
std::optional<ClipRegionRecord> ReadClipRegion(const EmfRecord& r);

// Gradient fill: vertices with 16-bit colour channels, and rectangles (two
// vertex indexes) or triangles (three), every index checked.
struct GradientVertex {
    QPoint point;
    QColor color;
};
struct GradientRecord {
    std::uint32_t mode = 0;  // 0 horizontal rectangles, 1 vertical rectangles, 2 triangles
    std::vector<GradientVertex> vertices;
    std::vector<std::vector<std::uint32_t>> shapes;
};
std::optional<GradientRecord> ReadGradient(const EmfRecord& r);

// The data bytes of a comment record.
std::optional<QByteArray> ReadComment(const EmfRecord& r);

// A device-independent bitmap (info header, colour table and bits) as an image.
// Null image for anything unsupported or inconsistent.
QImage DecodeDib(const EmfRecord& r, std::uint32_t offBmi, std::uint32_t cbBmi,
                 std::uint32_t offBits, std::uint32_t cbBits);

}  // namespace emf
