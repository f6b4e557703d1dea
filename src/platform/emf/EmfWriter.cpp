/*
 * Builds an enhanced metafile in memory as a run of little-endian records. Each record is opened
 * by begin(), filled through the u32, u16, i32, f32 and rect helpers, and closed by end(), which
 * pads it, patches its size and counts it. The constructor writes the header first, with zero
 * placeholders for total size, record count and handle count. finish() appends the end record,
 * patches those three header fields and keeps a copy of the result. Handles come from newHandle(),
 * which reuses freed slots, while the highest handle ever given is kept for the header.
 */
#include "platform/emf/EmfWriter.h"

#include "platform/emf/EmfReader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace emf {

namespace {

// Reference device of the header: a whole number of 10-inch units along each
// axis, so that pixels per millimetre are exactly dpi / 25.4 and the frame turns
// back into the page's pixels.
int ReferenceUnits(int pixels, int dpi)
{
    // Example: 2480 pixels at 300 dpi gives ceil(2480 / 3000) = 1 unit, so the device is 3000
    // pixels over 254 mm, exactly 300 / 25.4 pixels per millimetre; the result is never below 1.
    return std::max(1, int(std::ceil(double(pixels) / (10.0 * dpi))));
}

int FrameHundredthsMm(int pixels, int dpi)
{
    // Frame size in hundredths of a millimetre, rounded to nearest: 2480 pixels at 300 dpi gives
    // 2480 * 2540 / 300 = 20997.3, stored as 20997.
    return int(std::lround(double(pixels) * 2540.0 / dpi));
}

}  // namespace

bool FitsSmallPoints(const std::vector<QPoint>& points)
{
    // An empty list passes, because all_of holds vacuously, so an empty point list takes the
    // 16-bit record type.
    return std::all_of(points.begin(), points.end(), [](const QPoint& p) {
        return p.x() >= SHRT_MIN && p.x() <= SHRT_MAX && p.y() >= SHRT_MIN && p.y() <= SHRT_MAX;
    });
}

// Clamping dpi to at least 1 keeps FrameHundredthsMm and the reference-unit division from dividing
// by zero.
EmfWriter::EmfWriter(QSize pagePixels, int dpi) : m_page(pagePixels), m_dpi(std::max(1, dpi))
{
    m_data.reserve(64 * 1024);
    // The header must be the first record. finish() patches it at fixed offsets: total size at 48,
    // record count at 52 and handle count at 56. These are where those fields land after the type,
    // size, two rectangles, signature and version.
    const std::uint32_t start = begin(EMR_HEADER);
    // Bounds are inclusive device pixels, hence width - 1 and height - 1.
    rect(0, 0, m_page.width() - 1, m_page.height() - 1);
    rect(0, 0, FrameHundredthsMm(m_page.width(), m_dpi), FrameHundredthsMm(m_page.height(), m_dpi));
    u32(HeaderSignature);
    u32(HeaderVersion);
    u32(0);  // bytes, completed by finish()
    u32(0);  // records
    u16(0);  // handles
    u16(0);
    u32(0);  // description
    u32(0);
    u32(0);  // palette entries
    const int ux = ReferenceUnits(m_page.width(), m_dpi);
    const int uy = ReferenceUnits(m_page.height(), m_dpi);
    // Reference device size, first in pixels and then in millimetres; 10 * dpi pixels against 254
    // mm per unit keeps the ratio at exactly dpi / 25.4.
    i32(10 * m_dpi * ux);
    i32(10 * m_dpi * uy);
    i32(254 * ux);
    i32(254 * uy);
    u32(0);  // pixel format
    u32(0);
    u32(0);  // OpenGL
    // The same size again in micrometres, 1000 times the millimetre figure.
    i32(254000 * ux);
    i32(254000 * uy);
    end(start);
}

std::uint32_t EmfWriter::begin(RecordType type)
{
    const auto start = std::uint32_t(m_data.size());
    u32(type);
    u32(0);
    return start;
}

void EmfWriter::end(std::uint32_t start)
{
    // Record lengths must be multiples of four; the padding is added before the size is measured,
    // so the stored size includes it.
    while (m_data.size() % 4 != 0)
        m_data.append('\0');
    patch32(start + 4, std::uint32_t(m_data.size()) - start);
    // Every record closed here is counted, the header and the end record included.
    ++m_records;
}

void EmfWriter::u32(std::uint32_t v)
{
    // Bytes go least significant first whatever the host byte order.
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    m_data.append(b, 4);
}

void EmfWriter::f32(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u32(bits);
}

void EmfWriter::u16(std::uint16_t v)
{
    const char b[2] = {char(v & 0xFF), char(v >> 8)};
    m_data.append(b, 2);
}

void EmfWriter::patch32(std::uint32_t at, std::uint32_t v)
{
    char* p = m_data.data() + at;
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
    p[2] = char((v >> 16) & 0xFF);
    p[3] = char(v >> 24);
}

void EmfWriter::rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
{
    i32(l);
    i32(t);
    i32(r);
    i32(b);
}

void EmfWriter::boundsOf(const std::vector<QPoint>& points)
{
    if (points.empty()) {
        rect(0, 0, -1, -1);
        return;
    }
    int l = points[0].x(), r = l, t = points[0].y(), b = t;
    for (const QPoint& p : points) {
        l = std::min(l, p.x());
        r = std::max(r, p.x());
        t = std::min(t, p.y());
        b = std::max(b, p.y());
    }
    rect(l, t, r, b);
}

std::uint32_t EmfWriter::newHandle()
{
    // Slot 0 is never handed out; the search returns the lowest freed slot first.
    for (std::uint32_t h = 1; h < m_handleUsed.size(); ++h)
        if (!m_handleUsed[h]) {
            m_handleUsed[h] = true;
            return h;
        }
    // With no free slot, the next number is the table's size, but at least 1. Example: on an empty
    // table the first call returns 1 and sizes the table to 2; after deleteObject(1), the next
    // call returns 1 again.
    const auto h = std::uint32_t(std::max<std::size_t>(1, m_handleUsed.size()));
    m_handleUsed.resize(h + 1, false);
    m_handleUsed[h] = true;
    // m_handleMax only grows, so the header's handle count covers every handle ever used, even
    // ones freed later.
    m_handleMax = std::max(m_handleMax, h);
    return h;
}

void EmfWriter::deleteObject(std::uint32_t handle)
{
    // The delete record is written for any handle, but the slot is freed only when the handle lies
    // within the table.
    setValue(EMR_DELETEOBJECT, handle);
    if (handle < m_handleUsed.size())
        m_handleUsed[handle] = false;
}

void EmfWriter::selectObject(std::uint32_t handle)
{
    setValue(EMR_SELECTOBJECT, handle);
}

void EmfWriter::createPen(std::uint32_t handle, std::uint32_t style, std::int32_t width, std::uint32_t color)
{
    // Pens without PS_GEOMETRIC take the short record, whose width is a point with its y part set
    // to 0. Geometric pens take the extended record with a solid brush and no bitmap or style
    // entries.
    if (!(style & PS_GEOMETRIC)) {
        const std::uint32_t start = begin(EMR_CREATEPEN);
        u32(handle);
        u32(style);
        i32(width);
        i32(0);
        u32(color);
        end(start);
        return;
    }
    const std::uint32_t start = begin(EMR_EXTCREATEPEN);
    u32(handle);
    u32(0);  // no brush bitmap
    u32(0);
    u32(0);
    u32(0);
    u32(style);
    i32(width);
    u32(BS_SOLID);
    u32(color);
    u32(0);  // hatch
    u32(0);  // no style entries
    end(start);
}

void EmfWriter::createBrush(std::uint32_t handle, std::uint32_t style, std::uint32_t color)
{
    const std::uint32_t start = begin(EMR_CREATEBRUSHINDIRECT);
    u32(handle);
    u32(style);
    u32(color);
    u32(0);
    end(start);
}

void EmfWriter::createFont(std::uint32_t handle, const LogFont& f)
{
    const std::uint32_t start = begin(EMR_EXTCREATEFONTINDIRECTW);
    u32(handle);
    i32(f.height);
    i32(f.width);
    i32(f.escapement);
    i32(f.orientation);
    i32(f.weight);
    const char bytes[8] = {char(f.italic),       char(f.underline),     char(f.strikeOut), char(f.charSet),
                           char(f.outPrecision), char(f.clipPrecision), char(f.quality),   char(f.pitchAndFamily)};
    m_data.append(bytes, 8);
    // At most 31 UTF-16 units are kept, so the 32-unit field always ends with at least one zero.
    const QString face = f.faceName.left(31);
    for (int i = 0; i < 32; ++i)
        u16(i < face.size() ? face[i].unicode() : 0);
    end(start);
}

void EmfWriter::setValue(RecordType type, std::uint32_t value)
{
    const std::uint32_t start = begin(type);
    u32(value);
    end(start);
}

void EmfWriter::simple(RecordType type)
{
    end(begin(type));
}

void EmfWriter::moveTo(QPoint p)
{
    const std::uint32_t start = begin(EMR_MOVETOEX);
    i32(p.x());
    i32(p.y());
    end(start);
}

void EmfWriter::intersectClipRect(const QRect& r)
{
    const std::uint32_t start = begin(EMR_INTERSECTCLIPRECT);
    // Right and bottom are one past the rectangle (left + width), unlike QRect::right(), which is
    // the last pixel.
    rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    end(start);
}

void EmfWriter::restoreDC()
{
    const std::uint32_t start = begin(EMR_RESTOREDC);
    i32(-1);
    end(start);
}

void EmfWriter::setWorldTransform(double scale)
{
    const std::uint32_t start = begin(EMR_SETWORLDTRANSFORM);
    // Matrix order is M11, M12, M21, M22, Dx, Dy: the scale sits on the diagonal, with no shear
    // and no translation.
    for (float v : {float(scale), 0.0f, 0.0f, float(scale), 0.0f, 0.0f})
        f32(v);
    end(start);
}

void EmfWriter::poly(RecordType type32, RecordType type16, const std::vector<QPoint>& points)
{
    // A single point outside the 16-bit range, such as x = 40000, switches the whole record to
    // 32-bit points; the bounds are 32-bit in both forms.
    const bool small = FitsSmallPoints(points);
    const std::uint32_t start = begin(small ? type16 : type32);
    boundsOf(points);
    u32(std::uint32_t(points.size()));
    for (const QPoint& p : points) {
        if (small) {
            // Casting through int16_t keeps the two's-complement bits, so -1 is written as 0xFFFF.
            u16(std::uint16_t(std::int16_t(p.x())));
            u16(std::uint16_t(std::int16_t(p.y())));
        } else {
            i32(p.x());
            i32(p.y());
        }
    }
    end(start);
}

void EmfWriter::polyPoly(RecordType type32, RecordType type16, const std::vector<std::uint32_t>& counts,
                         const std::vector<QPoint>& points)
{
    const bool small = FitsSmallPoints(points);
    const std::uint32_t start = begin(small ? type16 : type32);
    boundsOf(points);
    // The counts are written as given, with no check that they add up to the point total.
    u32(std::uint32_t(counts.size()));
    u32(std::uint32_t(points.size()));
    for (std::uint32_t c : counts)
        u32(c);
    for (const QPoint& p : points) {
        if (small) {
            u16(std::uint16_t(std::int16_t(p.x())));
            u16(std::uint16_t(std::int16_t(p.y())));
        } else {
            i32(p.x());
            i32(p.y());
        }
    }
    end(start);
}

void EmfWriter::box(RecordType type, const QRect& r)
{
    const std::uint32_t start = begin(type);
    rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    end(start);
}

void EmfWriter::strokeOrFill(RecordType type, const QRect& bounds)
{
    const std::uint32_t start = begin(type);
    // Here right() and bottom() give the inclusive last pixel, unlike box() and
    // intersectClipRect().
    rect(bounds.left(), bounds.top(), bounds.right(), bounds.bottom());
    end(start);
}

void EmfWriter::text(QPoint reference, const QString& text, const std::vector<std::int32_t>& dx,
                     const QRect& bounds, std::uint32_t graphicsMode)
{
    const std::uint32_t start = begin(EMR_EXTTEXTOUTW);
    rect(bounds.left(), bounds.top(), bounds.right(), bounds.bottom());
    u32(graphicsMode);
    u32(0);  // exScale, eyScale
    u32(0);
    i32(reference.x());
    i32(reference.y());
    const auto n = std::uint32_t(text.size());
    // The string starts right after the fixed part, so the bytes this method writes before it must
    // total TextRecordFixedSize.
    const std::uint32_t offString = TextRecordFixedSize;
    // String bytes are rounded up to four: 3 characters take 6 bytes, padded to 8, so the advances
    // begin at offString + 8.
    const std::uint32_t offDx = offString + ((2 * n + 3) / 4) * 4;
    u32(n);
    u32(offString);
    u32(0);             // options
    rect(0, 0, -1, -1);  // no clip or opaque rectangle
    u32(dx.empty() ? 0 : offDx);
    for (QChar c : text)
        u16(c.unicode());
    // This padding places the advances exactly at offDx.
    while (m_data.size() % 4 != 0)
        m_data.append('\0');
    for (std::int32_t d : dx)
        i32(d);
    end(start);
}

void EmfWriter::stretchDib(const QRect& dest, const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    const int w = image.width(), h = image.height();
    // Each row is padded to four bytes: a width of 5 needs 15 bytes, stored in 16.
    const std::uint32_t stride = std::uint32_t((w * 3 + 3) / 4 * 4);
    const std::uint32_t bitsSize = stride * std::uint32_t(h);
    const std::uint32_t start = begin(EMR_STRETCHDIBITS);
    rect(dest.left(), dest.top(), dest.left() + dest.width() - 1, dest.top() + dest.height() - 1);
    i32(dest.left());
    i32(dest.top());
    i32(0);
    i32(0);
    i32(w);
    i32(h);
    // The bitmap info header follows the fixed part, and the pixel bits follow the header
    // directly.
    u32(StretchDibFixedSize);
    u32(BitmapInfoHeaderSize);
    u32(StretchDibFixedSize + BitmapInfoHeaderSize);
    u32(bitsSize);
    u32(DIB_RGB_COLORS);
    u32(SRCCOPY);
    i32(dest.width());
    i32(dest.height());
    // Bitmap info header: bottom-up rows of 24-bit pixels, blue first.
    u32(BitmapInfoHeaderSize);
    i32(w);
    i32(h);
    u16(1);
    u16(24);
    u32(BI_RGB);
    u32(bitsSize);
    // Pixels per metre: 300 dpi gives 300 / 0.0254 = 11811.
    i32(std::int32_t(std::lround(m_dpi / 0.0254)));
    i32(std::int32_t(std::lround(m_dpi / 0.0254)));
    u32(0);
    u32(0);
    const auto at = m_data.size();
    m_data.resize(at + qsizetype(bitsSize));
    char* bits = m_data.data() + at;
    for (int y = 0; y < h; ++y) {
        // Rows are written bottom-up, so output row 0 comes from the image's last scan line.
        const uchar* in = image.constScanLine(h - 1 - y);
        char* out = bits + std::size_t(stride) * std::size_t(y);
        for (int x = 0; x < w; ++x) {
            // RGB888 stores red first and the bitmap wants blue first, so the first and third
            // bytes swap.
            out[3 * x] = char(in[3 * x + 2]);
            out[3 * x + 1] = char(in[3 * x + 1]);
            out[3 * x + 2] = char(in[3 * x]);
        }
        for (std::uint32_t pad = std::uint32_t(w) * 3; pad < stride; ++pad)
            out[pad] = 0;
    }
    end(start);
}

void EmfWriter::comment(const QByteArray& data)
{
    const std::uint32_t start = begin(EMR_GDICOMMENT);
    u32(std::uint32_t(data.size()));
    m_data.append(data);
    end(start);
}

void EmfWriter::record(std::uint32_t type, const QByteArray& operands)
{
    const std::uint32_t start = begin(RecordType(type));
    m_data.append(operands);
    while (m_data.size() % 4 != 0)
        m_data.append('\0');
    end(start);
}

QByteArray EmfWriter::finish()
{
    // Later calls return the first result unchanged; records written after the first call do not
    // reach it.
    if (m_finished)
        return m_final;
    {
        const std::uint32_t start = begin(EMR_EOF);
        u32(0);                       // no palette entries
        u32(16);                      // offset of the palette
        // 20 is this record's size: the type, the size and the three values written here.
        u32(20);                      // this record's size, repeated at its end
        end(start);
        patch32(48, std::uint32_t(m_data.size()));
        patch32(52, m_records);
        char* h = m_data.data() + 56;
        // The handle count is the highest handle plus one for slot 0; only its low 16 bits fit the
        // 16-bit header field at 56.
        const std::uint32_t handles = m_handleMax + 1;
        h[0] = char(handles & 0xFF);
        h[1] = char((handles >> 8) & 0xFF);
        m_finished = true;
        m_final = m_data;
    }
    return m_final;
}

}  // namespace emf
