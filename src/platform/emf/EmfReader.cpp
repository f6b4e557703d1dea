/*
 * Parses the bytes of an enhanced metafile into a header and a list of record offsets, and turns
 * single records into typed structures for the player. The EmfReader constructor runs readHeader
 * and then walk once. After that, record() hands out EmfRecord views, each bounded by that
 * record's own size. Every field access goes through bytes(), which refuses any range outside the
 * view and sets a sticky failed flag. The Read* functions take one view, batch their reads, and
 * check failed() or fits() before they trust counts and offsets. They give std::nullopt, or
 * DecodeDib a null image, instead of a partial result.
 */
#include "platform/emf/EmfReader.h"

#include <QStringDecoder>

#include <cmath>
#include <cstring>

namespace emf {

namespace {

// Assembles a little-endian value byte by byte, so the result does not depend on the host's byte
// order or alignment.
std::uint32_t LoadU32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

int RoundToInt(double v)
{
    // std::lround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return int(std::lround(v));
}

// Header sizes along one axis: frame (0.01 mm) to pixels of the reference device.
int FramePixels(std::int32_t a, std::int32_t b, int device, int millimeters, int micrometers)
{
    // Computed in double so that extreme frame coordinates cannot overflow the subtraction.
    const double length = double(b) - double(a);
    // The micrometre size is preferred when known. Example: frame 0..21000 (210 mm), device 1920
    // px over 320000 µm gives 21000*10*1920/320000 = 1260 px. The millimetre path with 320 mm
    // gives the same 1260.
    if (device > 0 && micrometers > 0)
        return RoundToInt(length * 10.0 * device / micrometers);
    if (device > 0 && millimeters > 0)
        return RoundToInt(length * device / (millimeters * 100.0));
    // 0 makes pageSize fall back to the bounds.
    return 0;
}

// Reads `count` points of 8 (32-bit) or 4 (16-bit) bytes at `offset`.
bool ReadPoints(const EmfRecord& r, std::uint32_t offset, std::uint64_t count, bool small,
                std::vector<QPoint>& out)
{
    // Only the fits() check needs 64 bits: a huge count times 8 cannot wrap.
    const std::uint64_t each = small ? 4 : 8;
    if (!r.fits(offset, count * each))
        return false;
    const unsigned char* p = r.bytes(offset, count * each);
    out.resize(std::size_t(count));
    for (std::size_t i = 0; i < out.size(); ++i, p += each) {
        if (small) {
            // The casts to int16 sign-extend: bytes FF FF give -1, not 65535.
            const std::int16_t x = std::int16_t(p[0] | (p[1] << 8));
            const std::int16_t y = std::int16_t(p[2] | (p[3] << 8));
            out[i] = QPoint(x, y);
        } else {
            out[i] = QPoint(std::int32_t(LoadU32(p)), std::int32_t(LoadU32(p + 4)));
        }
    }
    return true;
}

bool IsSmallPointRecord(std::uint32_t type)
{
    // Every type from EMR_POLYBEZIER16 through EMR_POLYDRAW16 is taken to carry 16-bit points.
    return type >= EMR_POLYBEZIER16 && type <= EMR_POLYDRAW16;
}

int ShiftOf(std::uint32_t mask)
{
    // Counts trailing zero bits. A zero mask gives 0 instead of looping forever.
    int s = 0;
    while (mask && !(mask & 1u)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

int Scale8(std::uint32_t v, std::uint32_t mask)
{
    // Scales the masked field to 0..255 with integer division. For the 5-bit mask 0x7C00, max is
    // 31 and a field value of 16 gives 16*255/31 = 131. A zero mask gives 0.
    const std::uint32_t max = mask >> ShiftOf(mask);
    return max ? int((v & mask) >> ShiftOf(mask)) * 255 / int(max) : 0;
}

}  // namespace

// ---- header

QSize EmfHeader::pageSize() const
{
    // Both axes must come out positive; otherwise the inclusive bounds are used, so bounds 0..99
    // give 100 pixels.
    const int w = FramePixels(frame.left, frame.right, device.width(), millimeters.width(),
                              micrometers.width());
    const int h = FramePixels(frame.top, frame.bottom, device.height(), millimeters.height(),
                              micrometers.height());
    if (w > 0 && h > 0)
        return {w, h};
    // The sum is computed in 64 bits and clamped at 0, so reversed or extreme bounds give a size
    // of 0, never a negative or wrapped one.
    return {int(std::max<std::int64_t>(0, std::int64_t(bounds.right) - bounds.left + 1)),
            int(std::max<std::int64_t>(0, std::int64_t(bounds.bottom) - bounds.top + 1))};
}

double EmfHeader::dpiX() const
{
    // 25400 µm per inch. For example, 1920 px over 320000 µm gives 152.4 dpi.
    if (device.width() > 0 && micrometers.width() > 0)
        return device.width() * 25400.0 / micrometers.width();
    return device.width() > 0 && millimeters.width() > 0 ? device.width() * 25.4 / millimeters.width() : 0;
}

double EmfHeader::dpiY() const
{
    if (device.height() > 0 && micrometers.height() > 0)
        return device.height() * 25400.0 / micrometers.height();
    return device.height() > 0 && millimeters.height() > 0 ? device.height() * 25.4 / millimeters.height()
                                                           : 0;
}

// ---- record view

const unsigned char* EmfRecord::bytes(std::uint64_t offset, std::uint64_t length) const
{
    // The failed flag is never reset, so a caller may do many reads and check failed() once at the
    // end.
    if (!fits(offset, length)) {
        m_failed = true;
        return nullptr;
    }
    return m_data + offset;
}

std::uint8_t EmfRecord::u8(std::uint32_t offset) const
{
    const unsigned char* p = bytes(offset, 1);
    // A read outside the view gives 0; the u16 and u32 readers below follow the same rule.
    return p ? *p : 0;
}

std::uint16_t EmfRecord::u16(std::uint32_t offset) const
{
    const unsigned char* p = bytes(offset, 2);
    return p ? std::uint16_t(p[0] | (p[1] << 8)) : 0;
}

std::uint32_t EmfRecord::u32(std::uint32_t offset) const
{
    const unsigned char* p = bytes(offset, 4);
    return p ? LoadU32(p) : 0;
}

float EmfRecord::f32(std::uint32_t offset) const
{
    const std::uint32_t bits = u32(offset);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    // NaN and infinities become 0, so the transforms and scales built from these floats stay
    // finite.
    return std::isfinite(f) ? f : 0.0f;
}

RectL EmfRecord::rectl(std::uint32_t offset) const
{
    return {i32(offset), i32(offset + 4), i32(offset + 8), i32(offset + 12)};
}

QTransform EmfRecord::xform(std::uint32_t offset) const
{
    return QTransform(f32(offset), f32(offset + 4), f32(offset + 8), f32(offset + 12), f32(offset + 16),
                      f32(offset + 20));
}

// ---- file

EmfReader::EmfReader(QByteArray bytes) : m_bytes(std::move(bytes))
{
    // walk runs only on a valid header, because it depends on header.bytes.
    if (readHeader())
        walk();
    // On any error, no records are exposed: recordCount() is then 0 even if walk got partway.
    if (!ok())
        m_offsets.clear();
}

EmfRecord EmfReader::record(std::size_t index) const
{
    if (index >= m_offsets.size())
        return {};
    const auto* base = reinterpret_cast<const unsigned char*>(m_bytes.constData()) + m_offsets[index];
    // The size was already checked by walk(), so the view never reaches past the file.
    return EmfRecord(base, LoadU32(base + 4));
}

bool EmfReader::readHeader()
{
    const std::uint64_t fileSize = std::uint64_t(m_bytes.size());
    // The first check makes sure the type and size words at bytes 0..7 can be read.
    if (fileSize < HeaderMinimumSize) {
        m_error = QStringLiteral("file too short for a metafile header");
        return false;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(m_bytes.constData());
    const std::uint32_t size = LoadU32(data + 4);
    // A header that passes these checks lies wholly inside the file, so the view below reads only
    // real bytes.
    if (LoadU32(data) != EMR_HEADER || size < HeaderMinimumSize || size > fileSize || size % 4 != 0) {
        m_error = QStringLiteral("no metafile header record");
        return false;
    }
    const EmfRecord r(data, size);
    if (r.u32(SignatureOffset) != HeaderSignature) {
        m_error = QStringLiteral("no metafile signature");
        return false;
    }
    EmfHeader& h = m_header;
    h.bounds = r.rectl(8);
    h.frame = r.rectl(24);
    h.bytes = r.u32(48);
    h.records = r.u32(52);
    h.handles = r.u16(56);
    const std::uint32_t nDescription = r.u32(60);
    const std::uint32_t offDescription = r.u32(64);
    h.device = r.sizel(72);
    h.millimeters = r.sizel(80);
    // Shorter headers leave micrometers at (0, 0), and the size and dpi code then falls back to
    // millimetres.
    if (size >= HeaderSize)
        h.micrometers = r.sizel(100);
    // bytes must be at least the header size, so the walk always covers the header record, and at
    // most the file size, so trailing bytes past it are ignored.
    if (h.bytes < size || h.bytes > fileSize || h.bytes % 4 != 0) {
        m_error = QStringLiteral("header byte count %1 does not fit the file of %2 bytes")
                      .arg(h.bytes)
                      .arg(fileSize);
        return false;
    }
    if (nDescription > 0) {
        if (!r.fits(offDescription, std::uint64_t(nDescription) * 2)) {
            m_error = QStringLiteral("description outside the header");
            return false;
        }
        const unsigned char* p = r.bytes(offDescription, std::uint64_t(nDescription) * 2);
        // The description is copied as raw UTF-16LE code units, embedded zeros included.
        for (std::uint32_t i = 0; i < nDescription; ++i)
            h.description.append(QChar(char16_t(p[2 * i] | (p[2 * i + 1] << 8))));
    }
    return true;
}

bool EmfReader::walk()
{
    const auto* data = reinterpret_cast<const unsigned char*>(m_bytes.constData());
    const std::uint32_t end = m_header.bytes;
    std::uint32_t offset = 0;
    while (offset < end) {
        // Checked before the type and size are loaded, so those two loads stay inside the data.
        if (end - offset < 8) {
            m_error = QStringLiteral("record at byte %1 cut off").arg(offset);
            return false;
        }
        const std::uint32_t type = LoadU32(data + offset);
        const std::uint32_t size = LoadU32(data + offset + 4);
        // Comparing against end - offset cannot wrap, because offset < end here.
        if (size < 8 || size % 4 != 0 || size > end - offset) {
            m_error = QStringLiteral("record at byte %1 has a bad size %2").arg(offset).arg(size);
            return false;
        }
        if (type == EMR_HEADER && offset != 0) {
            m_error = QStringLiteral("second header at byte %1").arg(offset);
            return false;
        }
        // The header itself is recorded as index 0, since the walk starts at offset 0.
        m_offsets.push_back(offset);
        offset += size;
        // Bytes between the end record and header.bytes are not visited.
        if (type == EMR_EOF)
            return true;
    }
    m_error = QStringLiteral("no end-of-file record");
    return false;
}

// ---- typed reads

std::optional<PolyRecord> ReadPoly(const EmfRecord& r)
{
    PolyRecord out;
    out.bounds = r.rectl(8);
    const std::uint32_t count = r.u32(24);
    // Reads at offsets 8..27 that fell outside the record set failed(), so a count of 0 read from
    // a missing field is not taken as real.
    if (r.failed() || !ReadPoints(r, 28, count, IsSmallPointRecord(r.type()), out.points))
        return std::nullopt;
    return out;
}

std::optional<PolyPolyRecord> ReadPolyPoly(const EmfRecord& r)
{
    PolyPolyRecord out;
    out.bounds = r.rectl(8);
    const std::uint32_t polys = r.u32(24);
    const std::uint32_t total = r.u32(28);
    // This check keeps the 32-bit expression 32 + 4 * i below inside the record.
    if (r.failed() || !r.fits(32, std::uint64_t(polys) * 4))
        return std::nullopt;
    out.counts.resize(polys);
    // A 64-bit sum of 32-bit counts cannot wrap. Counts (3, 4) must be announced with a total of
    // 7.
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < polys; ++i) {
        out.counts[i] = r.u32(32 + 4 * i);
        sum += out.counts[i];
    }
    if (sum != total)
        return std::nullopt;
    // The points follow the count array directly: with 2 polygons they start at 40.
    if (!ReadPoints(r, 32 + 4 * polys, total, IsSmallPointRecord(r.type()), out.points))
        return std::nullopt;
    return out;
}

std::optional<PolyDrawRecord> ReadPolyDraw(const EmfRecord& r)
{
    PolyDrawRecord out;
    const std::uint32_t count = r.u32(24);
    const bool small = r.type() == EMR_POLYDRAW16;
    if (r.failed() || !ReadPoints(r, 28, count, small, out.points))
        return std::nullopt;
    // One type byte per point follows the points. For example, 3 points of 32-bit size put the
    // types at 28 + 24 = 52.
    const std::uint64_t typesAt = 28 + std::uint64_t(count) * (small ? 4 : 8);
    const unsigned char* t = r.bytes(typesAt, count);
    // A count of 0 gives an empty record, as long as typesAt is still inside it.
    if (!t)
        return std::nullopt;
    out.types.assign(t, t + count);
    return out;
}

std::optional<FontRecord> ReadFont(const EmfRecord& r)
{
    // One fits() check covers every fixed field read below.
    if (!r.fits(0, FontRecordSize))
        return std::nullopt;
    FontRecord out;
    out.handle = r.u32(8);
    LogFont& f = out.font;
    f.height = r.i32(12);
    f.width = r.i32(16);
    f.escapement = r.i32(20);
    f.orientation = r.i32(24);
    f.weight = r.i32(28);
    f.italic = r.u8(32);
    f.underline = r.u8(33);
    f.strikeOut = r.u8(34);
    f.charSet = r.u8(35);
    f.outPrecision = r.u8(36);
    f.clipPrecision = r.u8(37);
    f.quality = r.u8(38);
    f.pitchAndFamily = r.u8(39);
    for (std::uint32_t i = 0; i < 32; ++i) {
        const char16_t c = r.u16(40 + 2 * i);
        // The face name ends at its first zero or after 32 units, whichever comes first.
        if (c == 0)
            break;
        f.faceName.append(QChar(c));
    }
    return out;
}

std::optional<PenRecord> ReadPen(const EmfRecord& r)
{
    PenRecord out;
    out.handle = r.u32(8);
    // The extended pen keeps its style, width and colour at different offsets from the plain pen.
    if (r.type() == EMR_EXTCREATEPEN) {
        if (!r.fits(0, ExtPenFixedSize))
            return std::nullopt;
        out.style = r.u32(28);
        out.width = r.i32(32);
        out.color = r.u32(40);
    } else {
        out.style = r.u32(12);
        out.width = r.i32(16);
        out.color = r.u32(24);
    }
    if (r.failed())
        return std::nullopt;
    return out;
}

std::optional<BrushRecord> ReadBrush(const EmfRecord& r)
{
    // The four words sit at offsets 8..23. Any of them outside the record sets failed().
    BrushRecord out{r.u32(8), r.u32(12), r.u32(16), r.u32(20)};
    if (r.failed())
        return std::nullopt;
    return out;
}

std::optional<TextRecord> ReadText(const EmfRecord& r)
{
    if (!r.fits(0, TextRecordFixedSize - 20))
        return std::nullopt;
    TextRecord out;
    out.bounds = r.rectl(8);
    out.graphicsMode = r.u32(24);
    out.exScale = r.f32(28);
    out.eyScale = r.f32(32);
    out.reference = r.pointl(36);
    const std::uint32_t nChars = r.u32(44);
    const std::uint32_t offString = r.u32(48);
    out.options = r.u32(52);
    std::uint32_t offDxAt = 72;
    // Without a stored rectangle, the dx offset follows the options directly at 56. With one, the
    // rectangle fills 56..71 and the dx offset sits at 72.
    if (out.options & 0x100)  // no rectangle stored
        offDxAt = 56;
    else
        out.rect = r.rectl(56);
    const std::uint32_t offDx = r.u32(offDxAt);
    if (r.failed())
        return std::nullopt;
    const bool wide = r.type() == EMR_EXTTEXTOUTW;
    const std::uint64_t textBytes = std::uint64_t(nChars) * (wide ? 2 : 1);
    const unsigned char* s = r.bytes(offString, textBytes);
    if (nChars > 0 && !s)
        return std::nullopt;
    if (wide) {
        out.text.resize(qsizetype(nChars));
        for (std::uint32_t i = 0; i < nChars; ++i)
            out.text[qsizetype(i)] = QChar(char16_t(s[2 * i] | (s[2 * i + 1] << 8)));
    } else if (nChars > 0) {
        QStringDecoder decode("windows-1252");
        out.text = decode(QByteArrayView(reinterpret_cast<const char*>(s), qsizetype(nChars)));
        // The Latin-1 fallback yields exactly one QChar per byte, so dx stays aligned with the
        // characters.
        if (decode.hasError() || out.text.size() != qsizetype(nChars))
            out.text = QString::fromLatin1(reinterpret_cast<const char*>(s), qsizetype(nChars));
    }
    if (offDx != 0 && nChars > 0) {
        // With ETO_PDY the advances are stored as (dx, dy) pairs and only each dx is kept. For 3
        // characters that means 24 bytes are checked and reads are made at offDx, +8 and +16.
        const std::uint64_t per = (out.options & ETO_PDY) ? 2 : 1;
        if (!r.fits(offDx, std::uint64_t(nChars) * 4 * per))
            return std::nullopt;
        out.dx.resize(nChars);
        for (std::uint32_t i = 0; i < nChars; ++i)
            out.dx[i] = r.i32(std::uint32_t(offDx + 4 * per * i));
    }
    return out;
}

QImage DecodeDib(const EmfRecord& r, std::uint32_t offBmi, std::uint32_t cbBmi, std::uint32_t offBits,
                 std::uint32_t cbBits)
{
    if (cbBmi < BitmapInfoHeaderSize || !r.fits(offBmi, cbBmi) || !r.fits(offBits, cbBits))
        return {};
    const std::uint32_t biSize = r.u32(offBmi);
    const std::int32_t width = r.i32(offBmi + 4);
    const std::int32_t height = r.i32(offBmi + 8);
    const std::uint16_t bitCount = r.u16(offBmi + 14);
    const std::uint32_t compression = r.u32(offBmi + 16);
    const std::uint32_t clrUsed = r.u32(offBmi + 32);
    // Positive height stores its rows bottom-up and negative height top-down. Zero and INT32_MIN
    // are refused.
    if (biSize < BitmapInfoHeaderSize || biSize > cbBmi || width <= 0 || height == 0 ||
        height == INT32_MIN)
        return {};
    const std::int64_t rows = height < 0 ? -std::int64_t(height) : height;
    // These caps bound the allocation before any image is made.
    if (width > MaxBitmapSide || rows > MaxBitmapSide || std::int64_t(width) * rows > MaxBitmapPixels)
        return {};
    const bool masks = compression == BI_BITFIELDS && (bitCount == 16 || bitCount == 32);
    if (!(compression == BI_RGB || masks))
        return {};
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32)
        return {};
    // Colour table or bit masks after the info header.
    std::vector<QRgb> palette;
    // The defaults are 5-5-5 for 16-bit and, set just below, 8-8-8 for 32-bit without bit fields.
    // Bit fields replace them.
    std::uint32_t rMask = 0x7C00, gMask = 0x03E0, bMask = 0x001F;
    if (bitCount == 32 && !masks) {
        rMask = 0xFF0000;
        gMask = 0xFF00;
        bMask = 0xFF;
    }
    if (bitCount <= 8) {
        const std::uint32_t max = 1u << bitCount;
        // clrUsed 0, or one larger than the depth allows, means a full table.
        const std::uint32_t n = clrUsed == 0 || clrUsed > max ? max : clrUsed;
        if (!r.fits(std::uint64_t(offBmi) + biSize, std::uint64_t(n) * 4) ||
            std::uint64_t(biSize) + std::uint64_t(n) * 4 > cbBmi)
            return {};
        // The table is always sized to 1 << bitCount, so every index in the bits is in range. A
        // 4-bit image with clrUsed 3 gets 16 entries, 13 of them black.
        palette.resize(max, qRgb(0, 0, 0));
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t q = r.u32(offBmi + biSize + 4 * i);
            // Table entries are blue, green, red, reserved bytes, so read little-endian the red
            // channel sits at bits 16..23.
            palette[i] = qRgb(int((q >> 16) & 0xFF), int((q >> 8) & 0xFF), int(q & 0xFF));
        }
    } else if (masks) {
        if (std::uint64_t(biSize) + 12 > cbBmi && biSize < 52)
            return {};
        // Headers of 52 bytes or more hold the masks at offset 40 of the header; shorter headers
        // have them after the header.
        const std::uint32_t at = biSize >= 52 ? offBmi + 40 : offBmi + biSize;
        rMask = r.u32(at);
        gMask = r.u32(at + 4);
        bMask = r.u32(at + 8);
    }
    // Rows are padded to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 = 3 words, so 12 bytes.
    const std::uint64_t stride = ((std::uint64_t(width) * bitCount + 31) / 32) * 4;
    if (stride * std::uint64_t(rows) > cbBits)
        return {};
    const unsigned char* bits = r.bytes(offBits, stride * std::uint64_t(rows));
    if (!bits)
        return {};
    QImage image(width, int(rows), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    for (std::int64_t y = 0; y < rows; ++y) {
        const unsigned char* row = bits + stride * std::uint64_t(height > 0 ? rows - 1 - y : y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (std::int32_t x = 0; x < width; ++x) {
            switch (bitCount) {
            // One-bit pixels are packed high bit first, and 4-bit pixels high nibble first.
            case 1: out[x] = palette[(row[x / 8] >> (7 - x % 8)) & 1]; break;
            case 4: out[x] = palette[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF]; break;
            case 8: out[x] = palette[row[x]]; break;
            case 24: out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
            default: {
                const std::uint32_t v = bitCount == 16 ? std::uint32_t(row[2 * x] | (row[2 * x + 1] << 8))
                                                       : LoadU32(row + 4 * x);
                out[x] = qRgb(Scale8(v, rMask), Scale8(v, gMask), Scale8(v, bMask));
            }
            }
        }
    }
    return image;
}

std::optional<BitmapRecord> ReadBitmap(const EmfRecord& r)
{
    BitmapRecord out;
    std::uint32_t offBmi = 0, cbBmi = 0, offBits = 0, cbBits = 0;
    if (r.type() == EMR_STRETCHDIBITS) {
        if (!r.fits(0, StretchDibFixedSize))
            return std::nullopt;
        out.destX = r.i32(24);
        out.destY = r.i32(28);
        out.destWidth = r.i32(72);
        out.destHeight = r.i32(76);
        out.srcX = r.i32(32);
        out.srcY = r.i32(36);
        out.srcWidth = r.i32(40);
        out.srcHeight = r.i32(44);
        offBmi = r.u32(48);
        cbBmi = r.u32(52);
        offBits = r.u32(56);
        cbBits = r.u32(60);
        out.rop = r.u32(68);
    } else {
        // Stretch and transparent blits store their own source size at 100..107. A plain bit-block
        // transfer copies the destination size.
        const bool stretch = r.type() == EMR_STRETCHBLT || r.type() == EMR_TRANSPARENTBLT;
        if (!r.fits(0, stretch ? StretchBltFixedSize : BitBltFixedSize))
            return std::nullopt;
        out.destX = r.i32(24);
        out.destY = r.i32(28);
        out.destWidth = r.i32(32);
        out.destHeight = r.i32(36);
        out.rop = r.u32(40);
        offBmi = r.u32(84);
        cbBmi = r.u32(88);
        offBits = r.u32(92);
        cbBits = r.u32(96);
        out.srcX = r.i32(44);
        out.srcY = r.i32(48);
        out.srcWidth = stretch ? r.i32(100) : out.destWidth;
        out.srcHeight = stretch ? r.i32(104) : out.destHeight;
    }
    // A record with no bitmap info keeps a null image. A bitmap that is present but cannot be
    // decoded rejects the whole record.
    if (cbBmi != 0) {
        out.image = DecodeDib(r, offBmi, cbBmi, offBits, cbBits);
        if (out.image.isNull())
            return std::nullopt;
    }
    return out;
}

std::optional<GradientRecord> ReadGradient(const EmfRecord& r)
{
    GradientRecord out;
    const std::uint32_t nVer = r.u32(24), nShapes = r.u32(28);
    out.mode = r.u32(32);
    // Triangles take three vertex indexes, and both rectangle modes take two.
    const std::uint64_t per = out.mode == 2 ? 3 : 2;
    if (r.failed() || !r.fits(36, std::uint64_t(nVer) * 16) ||
        !r.fits(36 + std::uint64_t(nVer) * 16, std::uint64_t(nShapes) * per * 4))
        return std::nullopt;
    out.vertices.reserve(nVer);
    for (std::uint32_t i = 0; i < nVer; ++i) {
        const std::uint32_t at = 36 + 16 * i;
        // Each vertex is 16 bytes: a point, then 16-bit red, green and blue channels. Keeping the
        // high byte maps 0xFF00 to 255.
        out.vertices.push_back({r.pointl(at), QColor(r.u16(at + 8) >> 8, r.u16(at + 10) >> 8, r.u16(at + 12) >> 8)});
    }
    const std::uint32_t shapesAt = 36 + 16 * nVer;
    out.shapes.reserve(nShapes);
    for (std::uint32_t k = 0; k < nShapes; ++k) {
        std::vector<std::uint32_t> shape;
        for (std::uint32_t j = 0; j < per; ++j) {
            const std::uint32_t index = r.u32(std::uint32_t(shapesAt + (k * per + j) * 4));
            // An index past the vertex list rejects the record, so users can index vertices
            // without checking.
            if (index >= nVer)
                return std::nullopt;
            shape.push_back(index);
        }
        out.shapes.push_back(std::move(shape));
    }
    return out;
}

std::optional<ClipRegionRecord> ReadClipRegion(const EmfRecord& r)
{
    ClipRegionRecord out;
    const std::uint32_t cb = r.u32(8);
    out.mode = r.u32(12);
    if (r.failed() || !r.fits(16, cb))
        return std::nullopt;
    // A region of zero bytes gives hasData false with no rectangles.
    if (cb == 0)
        return out;
    if (cb < 32)
        return std::nullopt;
    const std::uint32_t headerSize = r.u32(16);
    const std::uint32_t count = r.u32(24);
    // The region header must be 32 bytes. Its count of 16-byte rectangles must fit in the data
    // that follows, which begins at 48.
    if (headerSize != 32 || std::uint64_t(count) * 16 > cb - 32)
        return std::nullopt;
    out.hasData = true;
    out.rects.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const RectL q = r.rectl(48 + 16 * i);
        // Stored rectangles exclude their right and bottom edges and empty ones are dropped. (0,
        // 0, 10, 5) becomes the inclusive QRect (0,0)-(9,4), 10 wide and 5 high.
        if (q.right > q.left && q.bottom > q.top)
            out.rects.emplace_back(QPoint(q.left, q.top), QPoint(q.right - 1, q.bottom - 1));
    }
    return out;
}

std::optional<QByteArray> ReadComment(const EmfRecord& r)
{
    const std::uint32_t cb = r.u32(8);
    // A length of 0 gives an empty array.
    const unsigned char* p = r.bytes(12, cb);
    if (r.failed() || (cb > 0 && !p))
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(p), qsizetype(cb));
}

}  // namespace emf
