// The reader and the player refuse files and records whose sizes, counts or
// offsets do not fit, without reading outside them; what came before a bad
// record is drawn.

#include "EmfTestSupport.h"

#include "platform/emf/EmfPaintDevice.h"
#include "platform/emf/EmfPlayer.h"
#include "platform/emf/EmfReader.h"

#include <gtest/gtest.h>

#include <functional>

using namespace emftest;

namespace {

// A valid 200 x 100 recording at 96 dpi, with a fill and some text. Each case spoils a fresh copy
// of it.
QByteArray SmallPage()
{
    return emf::RecordEmfPage(QSize(200, 100), 96, [](QPainter& p) {
        p.fillRect(QRectF(10, 10, 50, 50), Qt::red);
        p.drawText(QPointF(20, 80), QStringLiteral("abc"));
    });
}

// Offset of the record after the header.
constexpr qsizetype FirstRecord = 108;

}  // namespace

// Each case breaks one header field, record size or the file's end. Offset 48 holds the header's
// byte count, 40 its signature and 4 its size.
TEST(EmfReader, RefusesFilesWhoseRecordsDoNotFit)
{
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> spoil;
    };
    const Case cases[] = {
        {"byte count beyond the file", [](QByteArray& f) { Put32(f, 48, U32(f, 48) + 4); }},
        {"byte count inside the header", [](QByteArray& f) { Put32(f, 48, 40); }},
        {"record size not a multiple of 4", [](QByteArray& f) { Put32(f, FirstRecord + 4, U32(f, FirstRecord + 4) + 2); }},
        {"record size below 8", [](QByteArray& f) { Put32(f, FirstRecord + 4, 4); }},
        {"record size beyond the file", [](QByteArray& f) { Put32(f, FirstRecord + 4, 0x7FFFFFF0); }},
        {"no end record", [](QByteArray& f) {
             // Drops the last 20 bytes, the size of a plain end-of-file record. The byte count is
             // corrected so that only the missing end record is wrong.
             f.chop(20);
             Put32(f, 48, std::uint32_t(f.size()));
         }},
        {"no signature", [](QByteArray& f) { f[40] = 'X'; }},
        {"header size beyond the file", [](QByteArray& f) { Put32(f, 4, 0x10000); }},
        {"cut short", [](QByteArray& f) { f.truncate(60); }},
    };
    // The untouched page is accepted, so each refusal below comes from its spoil.
    ASSERT_TRUE(emf::EmfReader(SmallPage()).ok());
    for (const Case& c : cases) {
        QByteArray f = SmallPage();
        c.spoil(f);
        const emf::EmfReader reader(f);
        EXPECT_FALSE(reader.ok()) << c.what;
        EXPECT_FALSE(reader.error().isEmpty()) << c.what;
        // A refused file exposes none of its records, not even the valid ones before the fault.
        EXPECT_EQ(reader.recordCount(), 0u) << c.what;
        QImage image = WhiteImage(20, 10);
        QPainter p(&image);
        // The player also refuses a reader that has refused its file.
        EXPECT_FALSE(emf::EmfPlayer().play(reader, p, QRectF(0, 0, 20, 10))) << c.what;
    }
}

// Each file draws a blue square first, then holds one record of the kind named.
TEST(EmfPlayer, StopsAtARecordThatAnnouncesMoreThanItHolds)
{
    constexpr std::uint32_t CreateBrush = 39, SelectObject = 37, Rectangle = 43, NullPen = 0x80000008;
    constexpr std::uint32_t Polyline16 = 87, PolyPolygon16 = 91, ExtTextOutW = 84, StretchDIBits = 81,
                            GdiComment = 70, ExtSelectClipRgn = 75, CreatePen = 38, PolyDraw16 = 92,
                            GradientFill = 118;
    // The last operand sits at byte 76 of the record, after 8 header bytes and 17 operand words,
    // and holds two 16-bit units. An advance offset of 80 points at the record's end.
    const auto text = [](std::uint32_t nChars, std::uint32_t offString, std::uint32_t offDx) {
        return std::vector<std::uint32_t>{0, 0, 10, 10, 1, 0, 0, 15, 18, nChars, offString, 0,
                                                    0, 0, 0xFFFFFFFF, 0xFFFFFFFF, offDx, 0x00620061};
    };
    // A 2 x 2 bitmap of 24 bits: rows of 8 bytes.
    const auto dib = [](std::uint32_t width, std::uint32_t height, std::uint32_t cbBits) {
        return std::vector<std::uint32_t>{0, 0, 1, 1, 0, 0, 0, 0, width, height, 80, 40, 120, cbBits,
                                                    0, 0x00CC0020, 2, 2, 40, width, height, 0x00180001, 0,
                                                    cbBits, 0, 0, 0, 0, 0, 0, 0, 0};
    };
    struct Case {
        const char* what;
        std::uint32_t type;
        std::vector<std::uint32_t> operands;
        bool bad;
    };
    // Handles outside the table are tolerated, not errors. For the 2 x 2 bitmap, 16 bytes of bits
    // hold both 8-byte rows, while 8 hold only one.
    const Case cases[] = {
        {"polyline of 1000 points holding 2", Polyline16, {0, 0, 5, 5, 1000, 0, 0x00050005}, true},
        {"poly-polygon counts not adding up", PolyPolygon16, {0, 0, 5, 5, 2, 3, 2, 2, 0, 0x00050005, 0x00000005}, true},
        {"poly-polygon with 2^30 figures", PolyPolygon16, {0, 0, 5, 5, 0x40000000, 3, 3, 0, 0}, true},
        {"text of 100 units holding 2", ExtTextOutW, text(100, 76, 0), true},
        {"text string beyond the record", ExtTextOutW, text(2, 0xFFFFFFF0, 0), true},
        {"text advances beyond the record", ExtTextOutW, text(2, 76, 80), true},
        {"text that fits", ExtTextOutW, text(2, 76, 0), false},
        {"bitmap of 100000 x 100000", StretchDIBits, dib(100000, 100000, 16), true},
        {"bitmap bits shorter than its rows", StretchDIBits, dib(2, 2, 8), true},
        {"bitmap that fits", StretchDIBits, dib(2, 2, 16), false},
        {"comment longer than the record", GdiComment, {1000, 0}, true},
        {"clip region of 2^28 rectangles", ExtSelectClipRgn, {48, 5, 32, 1, 0x10000000, 0, 0, 0, 1, 1, 0, 0, 1, 1}, true},
        {"poly-draw types beyond the record", PolyDraw16, {0, 0, 5, 5, 3, 0, 0x00050005, 0x00060006}, true},
        {"gradient rectangle naming a third vertex of two", GradientFill,
         {0, 0, 9, 9, 2, 1, 0, 0, 0, 0xFF00, 0, 9, 9, 0, 0xFF00, 0, 2}, true},
        {"gradient of 2^28 vertices", GradientFill, {0, 0, 9, 9, 0x10000000, 1, 0, 0, 0, 0, 0}, true},
        {"gradient that fits", GradientFill, {0, 0, 9, 9, 2, 1, 0, 12, 12, 0xFF00, 0, 19, 19, 0, 0xFF00, 0, 1}, false},
        {"pen of a handle outside the table", CreatePen, {60000, 0, 1, 0, 0}, false},
        {"selection of a handle outside the table", SelectObject, {60000}, false},
    };
    for (const Case& c : cases) {
        RawEmf f(20, 20);
        // The brush colour 0x00FF0000 carries blue in its high colour byte, and the null pen
        // leaves only the fill.
        f.add(CreateBrush, {1, 0, 0x00FF0000, 0}).add(SelectObject, {1}).add(SelectObject, {NullPen});
        f.add(Rectangle, {0, 0, 10, 10});
        f.add(c.type, c.operands);
        const QByteArray bytes = f.bytes();
        const emf::EmfReader reader(bytes);
        // The record framing is sound, so the reader accepts the file. Refusing the bad operands
        // is left to the player.
        ASSERT_TRUE(reader.ok()) << c.what << ": " << reader.error().toStdString();
        QImage image = WhiteImage(20, 20);
        QPainter p(&image);
        emf::EmfPlayer player;
        EXPECT_EQ(player.play(reader, p, QRectF(0, 0, 20, 20)), !c.bad) << c.what;
        // A refusal always comes with a message, and a successful play leaves none.
        EXPECT_EQ(player.error().isEmpty(), !c.bad) << c.what;
        // The painter has to finish before the pixel is read.
        p.end();
        // (5, 5) lies inside the 0..10 square drawn before the record under test.
        EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 255)) << c.what << ": the record before is drawn";
    }
}
