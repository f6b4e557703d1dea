#pragma once
// Writes enhanced-metafile records into a byte buffer: the header (completed by
// finish()), one routine per record kind, and the handle table numbering.
// Coordinates are device units of the page being recorded.

#include "platform/emf/EmfFormat.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

namespace emf {

struct LogFont;

class EmfWriter {
public:
    // A page of `pagePixels` at `dpi` pixels per inch.
    EmfWriter(QSize pagePixels, int dpi);

    QSize pageSize() const { return m_page; }
    int dpi() const { return m_dpi; }
    bool finished() const { return m_finished; }

    // Object handles: the lowest free number from 1 up.
    std::uint32_t newHandle();
    void deleteObject(std::uint32_t handle);

    void selectObject(std::uint32_t handle);
    void createPen(std::uint32_t handle, std::uint32_t style, std::int32_t width, std::uint32_t color);
    void createBrush(std::uint32_t handle, std::uint32_t style, std::uint32_t color);
    void createFont(std::uint32_t handle, const LogFont& font);

    void setValue(RecordType type, std::uint32_t value);  // one 32-bit operand
    void simple(RecordType type);                          // no operand
    void moveTo(QPoint p);
    void intersectClipRect(const QRect& r);                // right and bottom exclusive
    void restoreDC();
    void setWorldTransform(double scale);  // a uniform scale, no rotation

    void poly(RecordType type32, RecordType type16, const std::vector<QPoint>& points);
    void polyPoly(RecordType type32, RecordType type16, const std::vector<std::uint32_t>& counts,
                  const std::vector<QPoint>& points);
    void box(RecordType type, const QRect& r);             // ellipse or rectangle, corners as stored
    void strokeOrFill(RecordType type, const QRect& bounds);

    // Wide text at `reference` (alignment decides which point of the text it is),
    // with one advance per UTF-16 unit.
    void text(QPoint reference, const QString& text, const std::vector<std::int32_t>& dx,
              const QRect& bounds, std::uint32_t graphicsMode);
    // The image stretched into `dest` (x, y, width, height in device units).
    void stretchDib(const QRect& dest, const QImage& image);
    void comment(const QByteArray& data);
    // Any record from its operands (the bytes after type and size), for records
    // the routines above do not write.
    void record(std::uint32_t type, const QByteArray& operands);

    // Ends the file with the end record and completes the header. Returns the file.
    QByteArray finish();

private:
    std::uint32_t begin(RecordType type);
    void end(std::uint32_t start);
    void u32(std::uint32_t v);
    void i32(std::int32_t v) { u32(std::uint32_t(v)); }
    void u16(std::uint16_t v);
    void f32(float v);
    void rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b);
    void boundsOf(const std::vector<QPoint>& points);
    void patch32(std::uint32_t at, std::uint32_t v);

    QByteArray m_data;
    QByteArray m_final;  // the file as finish() ended it
    QSize m_page;
    int m_dpi;
    std::uint32_t m_records = 0;
    std::uint32_t m_handleMax = 0;
    std::vector<bool> m_handleUsed;
    bool m_finished = false;
};

// True when every point fits the 16-bit forms.
bool FitsSmallPoints(const std::vector<QPoint>& points);

}  // namespace emf
