/*
 * Collects the enhanced-metafile constants shared by the writer, the paint engine and the reader:
 * record type numbers, header fields, stock objects, pen and brush style bits, mode values and the
 * fixed byte sizes of records. Only ColorRef computes anything; it packs three channels into a
 * colour reference.
 */
#pragma once
// Numbers of the enhanced-metafile format: record types, field values and the
// sizes of the fixed parts of the records this folder writes and reads.

#include <cstdint>

namespace emf {

// A record's type field holds one of these numbers; records of other types are not named here.
enum RecordType : std::uint32_t {
    EMR_HEADER = 1,
    EMR_POLYBEZIER = 2,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6,
    EMR_POLYPOLYLINE = 7,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_SETVIEWPORTORGEX = 12,
    EMR_SETBRUSHORGEX = 13,
    EMR_EOF = 14,
    EMR_SETPIXELV = 15,
    EMR_SETMAPMODE = 17,
    EMR_SETBKMODE = 18,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETROP2 = 20,
    EMR_SETSTRETCHBLTMODE = 21,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_SETBKCOLOR = 25,
    EMR_OFFSETCLIPRGN = 26,
    // The private comment reader takes the y of outline entries and bookmarks from this record.
    EMR_MOVETOEX = 27,
    EMR_SETMETARGN = 28,
    EMR_EXCLUDECLIPRECT = 29,
    EMR_INTERSECTCLIPRECT = 30,
    // The paint engine puts a SAVEDC before each clip and undoes it with RESTOREDC at the next
    // clip change.
    EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34,
    EMR_SETWORLDTRANSFORM = 35,
    EMR_MODIFYWORLDTRANSFORM = 36,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_ROUNDRECT = 44,
    EMR_ARC = 45,
    EMR_CHORD = 46,
    EMR_PIE = 47,
    EMR_LINETO = 54,
    EMR_ARCTO = 55,
    EMR_POLYDRAW = 56,
    EMR_SETARCDIRECTION = 57,
    EMR_SETMITERLIMIT = 58,
    // Curved paths are written as a bracket from BEGINPATH to ENDPATH, followed by a fill and/or
    // stroke record.
    EMR_BEGINPATH = 59,
    EMR_ENDPATH = 60,
    EMR_CLOSEFIGURE = 61,
    EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63,
    EMR_STROKEPATH = 64,
    EMR_SELECTCLIPPATH = 67,
    EMR_ABORTPATH = 68,
    // Carries the signed private comments: outline entries, bookmarks and links.
    EMR_GDICOMMENT = 70,
    EMR_FILLRGN = 71,
    EMR_EXTSELECTCLIPRGN = 75,
    EMR_BITBLT = 76,
    EMR_STRETCHBLT = 77,
    EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    // The 16-bit forms are passed to the writer together with their 32-bit forms in each poly
    // call.
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86,
    EMR_POLYLINE16 = 87,
    EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90,
    EMR_POLYPOLYGON16 = 91,
    EMR_POLYDRAW16 = 92,
    EMR_EXTCREATEPEN = 95,
    EMR_SETICMMODE = 98,
    EMR_SETLAYOUT = 115,
    EMR_TRANSPARENTBLT = 116,
    EMR_GRADIENTFILL = 118,
};

inline constexpr std::uint32_t HeaderSignature = 0x464D4520;  // " EMF"
inline constexpr std::uint32_t HeaderVersion = 0x10000;
inline constexpr std::uint32_t HeaderSize = 108;  // with both extensions
inline constexpr std::uint32_t HeaderMinimumSize = 88;
// The header's signature field sits 40 bytes into the header record, and that is where
// HeaderSignature is expected.
inline constexpr std::uint32_t SignatureOffset = 40;

// Stock objects: handle numbers with the top bit set.
inline constexpr std::uint32_t StockObject = 0x80000000u;
// OR'ed with StockObject to make a handle, as in StockObject | NULL_PEN, which the engine selects
// for an invisible pen.
enum StockIndex : std::uint32_t {
    WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
    NULL_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8,
};

// A style word holds one line style in the low four bits plus a cap and a join. The engine adds
// PS_GEOMETRIC for pens whose width scales, and cosmetic pens keep only the style bits.
enum PenStyle : std::uint32_t {
    PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
    PS_STYLE_MASK = 0x0F,
    // Round cap and round join are 0, so a style with no cap or join bit set means round.
    PS_ENDCAP_ROUND = 0x000, PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_ENDCAP_MASK = 0xF00,
    PS_JOIN_ROUND = 0x0000, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000, PS_JOIN_MASK = 0xF000,
    PS_GEOMETRIC = 0x10000,
};

// The engine creates only solid brushes; the null brush comes from the stock objects.
enum BrushStyle : std::uint32_t { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2 };

enum : std::uint32_t { TRANSPARENT = 1, OPAQUE = 2 };
// ALTERNATE is even-odd filling and WINDING is non-zero filling; the engine picks one from Qt's
// fill rule.
enum : std::uint32_t { ALTERNATE = 1, WINDING = 2 };
enum : std::uint32_t {
    MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5,
    MM_TWIPS = 6, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8,
};
enum : std::uint32_t { MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3, MWT_SET = 4 };
enum : std::uint32_t { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };

// Text alignment bits.
enum : std::uint32_t {
    // TA_CENTER contains the TA_RIGHT bit and TA_BASELINE contains TA_BOTTOM, so alignment must be
    // compared through the masks, not tested bit by bit.
    TA_UPDATECP = 0x1, TA_RIGHT = 0x2, TA_CENTER = 0x6, TA_HORIZONTAL_MASK = 0x6,
    TA_BOTTOM = 0x8, TA_BASELINE = 0x18, TA_VERTICAL_MASK = 0x18,
};
// Text options.
enum : std::uint32_t { ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4, ETO_GLYPH_INDEX = 0x10, ETO_PDY = 0x2000 };

inline constexpr std::uint32_t GM_COMPATIBLE = 1;
inline constexpr std::uint32_t GM_ADVANCED = 2;
inline constexpr std::uint32_t DIB_RGB_COLORS = 0;
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;
inline constexpr std::uint32_t PATCOPY = 0x00F00021;
inline constexpr std::uint32_t BI_RGB = 0;
inline constexpr std::uint32_t BI_BITFIELDS = 3;

// Fixed sizes (record header included).
inline constexpr std::uint32_t LogFontSize = 92;
// 8-byte record header + 4-byte handle + 92-byte logical font = 104.
inline constexpr std::uint32_t FontRecordSize = 8 + 4 + LogFontSize;
inline constexpr std::uint32_t TextRecordFixedSize = 76;
inline constexpr std::uint32_t StretchDibFixedSize = 80;
inline constexpr std::uint32_t BitBltFixedSize = 100;
inline constexpr std::uint32_t StretchBltFixedSize = 108;
inline constexpr std::uint32_t BitmapInfoHeaderSize = 40;
inline constexpr std::uint32_t ExtPenFixedSize = 52;

// A GDI colour reference: 0x00BBGGRR.
inline constexpr std::uint32_t ColorRef(int r, int g, int b)
{
    // Each channel is masked to its low byte, so 256 wraps to 0 instead of spilling into the next
    // channel; ColorRef(255, 0, 128) gives 0x008000FF.
    return std::uint32_t(r & 0xFF) | (std::uint32_t(g & 0xFF) << 8) | (std::uint32_t(b & 0xFF) << 16);
}

}  // namespace emf
