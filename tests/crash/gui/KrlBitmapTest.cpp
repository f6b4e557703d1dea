/*
 * Checks the bitmap encoders against independent decoders. BMP and PNG output is taken apart by
 * hand with zlib, checking chunk CRCs and inflating scanlines, and is also decoded again by Qt.
 * The decoded pixels are then compared one by one with what SetPixel stored. The helpers split a
 * PNG into checked chunks, inflate an image data stream, decode bytes through QImage and fill a
 * bitmap with a repeating colour pattern. Further tests cover the grey and size-limited PNG modes,
 * Zoom's output sizes and filter, and conversion to and from QImage.
 */
#include "crash/KrlBitmap.h"
#include "crash/gui/KrlGuiWindows.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QImage>
#include <QRandomGenerator>

using namespace krl;

namespace {

// Reads four bytes starting at `at` as a big-endian value, the byte order of PNG lengths and CRCs.
// Each char is cast to uint8_t first so that bytes above 0x7F do not sign-extend into the high
// bits. There is no bounds check: at + 3 must lie inside s.
std::uint32_t Be32(const std::string& s, std::size_t at)
{
    return std::uint32_t(std::uint8_t(s[at])) << 24 | std::uint32_t(std::uint8_t(s[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(s[at + 2])) << 8 | std::uint8_t(s[at + 3]);
}

// One PNG chunk: its four-letter type and its payload, without the length and CRC around them.
struct Chunk {
    std::string type, data;
};

// The chunks of a PNG, each CRC checked with zlib.
std::vector<Chunk> Chunks(const std::string& png)
{
    std::vector<Chunk> out;
    // Every PNG starts with the same eight-byte signature; a mismatch is reported, but parsing
    // goes on.
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
    // Each chunk takes 12 bytes besides its data (length, type, CRC), so the loop stops once fewer
    // than 12 bytes remain.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t len = Be32(png, at);
        Chunk c{png.substr(at + 4, 4), png.substr(at + 8, len)};
        // The CRC covers the type and the data but not the length, hence the start at at + 4 and
        // the count of len + 4 bytes.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), uInt(len + 4));
        EXPECT_EQ(crc, Be32(png, at + 8 + len)) << c.type;
        out.push_back(c);
        // For example, a 13-byte IHDR moves `at` from 8 to 33.
        at += 12 + len;
    }
    return out;
}

// Uncompresses a zlib stream into a buffer of `size` bytes and cuts the result to the count
// uncompress reports. `size` is a cap, not the expected length; a stream that needs more fails the
// Z_OK expectation.
std::string Inflate(const std::string& zlibStream, std::size_t size)
{
    std::string out(size, '\0');
    uLongf n = uLongf(size);
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &n,
                         reinterpret_cast<const Bytef*>(zlibStream.data()), uLong(zlibStream.size())), Z_OK);
    out.resize(n);
    return out;
}

// A null QImage means Qt rejected the bytes, so every test checks isNull before it reads pixels.
QImage Decode(const std::string& bytes, const char* format)
{
    return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()), format);
}

// Builds bands of at most `colours` colours. The index k steps every three columns and every two
// rows and wraps at `colours`, and each channel is k times its own factor modulo 256. For x = 6, y
// = 4 and colours = 40: k = 2 + 2 = 4, giving 148, 108, 52, that is 0x946C34.
INVBitmap TestPicture(int w, int h, int colours)
{
    INVBitmap b = TINVBitmap::Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int k = (x / 3 + y / 2) % colours;
            b->SetPixel(x, y, std::uint32_t(k * 37 % 256) << 16 | std::uint32_t(k * 91 % 256) << 8 | std::uint32_t(k * 13 % 256));
        }
    return b;
}

} // namespace

TEST(KrlBitmap, BmpOfTwoByTwo)
{
    INVBitmap b = TINVBitmap::Create(2, 2);
    b->SetPixel(0, 0, 0x112233);
    b->SetPixel(1, 1, 0xAABBCC);
    const std::string bmp = b->AsBmpStr();
    // The size is 54 header bytes plus 2x2 pixels of four bytes each, 70 in all; bytes 2 and 10
    // hold the file size and the offset of the pixel data.
    ASSERT_EQ(bmp.size(), 70u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(std::uint8_t(bmp[2]), 70);
    EXPECT_EQ(std::uint8_t(bmp[10]), 54);
    EXPECT_EQ(std::uint8_t(bmp[22]), 2); // biHeight: bottom-up
    // Bottom row first: pixel (1,1) is the second pixel of the first stored row.
    EXPECT_EQ(std::uint8_t(bmp[54 + 4]), 0xCC);
    EXPECT_EQ(std::uint8_t(bmp[54 + 8 + 2]), 0x11);
    const QImage q = Decode(bmp, "BMP");
    ASSERT_FALSE(q.isNull());
    // The mask drops the alpha that Qt puts in the top byte.
    EXPECT_EQ(q.pixel(0, 0) & 0xFFFFFF, 0x112233u);
    EXPECT_EQ(q.pixel(1, 1) & 0xFFFFFF, 0xAABBCCu);
}

TEST(KrlBitmap, PngAndBmpDecodeToTheSamePixels)
{
    // Fewer than 256 colours: the colour PNG is lossless.
    INVBitmap b = TestPicture(37, 21, 40);
    const QImage bmp = Decode(b->AsBmpStr(), "BMP");
    const QImage png = Decode(b->AsPngStr(pf256Colors), "PNG");
    ASSERT_FALSE(bmp.isNull());
    ASSERT_FALSE(png.isNull());
    ASSERT_EQ(png.size(), QSize(37, 21));
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 37; ++x) {
            ASSERT_EQ(bmp.pixel(x, y) & 0xFFFFFF, b->Pixel(x, y)) << x << "," << y;
            ASSERT_EQ(png.pixel(x, y) & 0xFFFFFF, b->Pixel(x, y)) << x << "," << y;
        }
    const auto chunks = Chunks(b->AsPngStr(pf256Colors));
    // The PNG has exactly four chunks, the last IEND. IHDR byte 8 is the bit depth (8) and byte 9
    // the colour type (3, indexed). The second chunk is a full palette of 256 three-byte entries,
    // 768 bytes.
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(int(chunks[0].data[8]), 8);
    EXPECT_EQ(int(chunks[0].data[9]), 3);
    EXPECT_EQ(chunks[1].data.size(), 768u);
    EXPECT_EQ(chunks[3].type, "IEND");
}

TEST(KrlBitmap, OneColourPalette)
{
    INVBitmap b = TINVBitmap::Create(5, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            b->SetPixel(x, y, 0x4080C0);
    const auto chunks = Chunks(b->AsPngStr(pf256Colors));
    ASSERT_EQ(chunks.size(), 4u);
    // The single colour takes the first palette entry; the other 255 entries are zero-filled, so
    // the palette keeps its full 768 bytes.
    const std::string& pal = chunks[1].data;
    EXPECT_EQ(std::uint8_t(pal[0]), 0x40);
    EXPECT_EQ(std::uint8_t(pal[1]), 0x80);
    EXPECT_EQ(std::uint8_t(pal[2]), 0xC0);
    EXPECT_EQ(pal.substr(3), std::string(765, '\0'));
}

TEST(KrlBitmap, SixteenGrays)
{
    INVBitmap b = TINVBitmap::Create(3, 2);
    const std::uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
    for (int i = 0; i < 6; ++i)
        b->SetPixel(i % 3, i / 3, colours[i]);
    const std::string png = b->AsPngStr(pf16Grays);
    const auto chunks = Chunks(png);
    ASSERT_EQ(chunks.size(), 4u);
    // pf16Grays writes 4-bit samples with a 16-entry palette of 48 bytes.
    EXPECT_EQ(int(chunks[0].data[8]), 4);
    EXPECT_EQ(chunks[1].data.size(), 48u);
    // 100 is only an upper bound; Inflate trims the result to what the stream holds.
    const std::string rows = Inflate(chunks[2].data, 100);
    ASSERT_EQ(rows.size(), 6u); // 1 + (3 + 1) / 2 bytes per row
    // With three 4-bit pixels a row, data byte 2 holds pixel 2 in its high nibble and padding in
    // its low nibble, and the padding must be zero.
    EXPECT_EQ(rows[2] & 0x0F, 0);
    // The picture itself is gray now: red 255 gives (77 * 255) >> 8 = 76.
    EXPECT_EQ(b->Pixel(0, 0), 0x4C4C4Cu);
    // Qt decodes each pixel to the nearest of the sixteen levels.
    const QImage q = Decode(png, "PNG");
    ASSERT_FALSE(q.isNull());
    const int levels[] = {0, 28, 52, 73, 92, 109, 125, 140, 155, 170, 185, 199, 213, 227, 241, 255};
    // For each pixel, best becomes the index of the level closest to the grey now stored. Only a
    // strictly smaller distance replaces it, so ties keep the lower level. Grey 76 is 3 from 73
    // and 16 from 92, so Qt must give 73.
    for (int i = 0; i < 6; ++i) {
        const int g = int(b->Pixel(i % 3, i / 3) & 0xFF);
        int best = 0;
        for (int k = 1; k < 16; ++k)
            if (std::abs(levels[k] - g) < std::abs(levels[best] - g))
                best = k;
        EXPECT_EQ(int(qRed(q.pixel(i % 3, i / 3))), levels[best]) << i;
    }
}

TEST(KrlBitmap, SizeLimitFallsBackToGray)
{
    INVBitmap b = TINVBitmap::Create(300, 300);
    // The fixed seed keeps the noise, and so the encoded sizes, the same on every run.
    QRandomGenerator rng(7);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            b->SetPixel(x, y, rng.generate() & 0xFFFFFF);
    INVBitmap copy = b->Zoom(300, 300);
    const std::string colour = copy->AsPngStr(pf256Colors);
    // Random 24-bit noise hardly compresses, so the colour PNG passes 51200 bytes and pf50kb must
    // fall back to the 4-bit encoding, seen in the IHDR bit depth.
    ASSERT_GT(colour.size(), 51200u);
    const std::string limited = b->AsPngStr(pf50kb);
    EXPECT_LT(limited.size(), colour.size());
    EXPECT_EQ(int(Chunks(limited)[0].data[8]), 4);
}

TEST(KrlBitmap, ZoomSizes)
{
    INVBitmap b = TestPicture(400, 200, 7);
    struct Case {
        int w, h, ew, eh;
    } cases[] = {{100, 100, 100, 50}, {400, 400, 400, 200}, {800, 400, 800, 400}, {50, 300, 50, 25}};
    for (const Case& c : cases) {
        INVBitmap z = b->Zoom(c.w, c.h);
        ASSERT_TRUE(z);
        EXPECT_EQ(z->GetWidth(), c.ew);
        EXPECT_EQ(z->GetHeight(), c.eh);
    }
    // A zero width or height gives a null bitmap, both in Zoom and in Create.
    EXPECT_FALSE(b->Zoom(0, 100));
    EXPECT_FALSE(b->Zoom(100, 0));
    EXPECT_FALSE(TINVBitmap::Create(0, 5));
    // A plain colour stays that colour through the filter: the weights sum to
    // one, less the truncation of the two 16.16 passes.
    INVBitmap plain = TINVBitmap::Create(9, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            plain->SetPixel(x, y, 0x336699);
    // Shrinking 9x7 to 4x4 and enlarging it to 27x21 both run the filter. The loops use the sizes
    // Zoom really returns, and 3 per channel allows for the truncation.
    for (auto [w, h] : {std::pair{4, 4}, std::pair{27, 21}}) {
        INVBitmap z = plain->Zoom(w, h);
        for (int y = 0; y < z->GetHeight(); ++y)
            for (int x = 0; x < z->GetWidth(); ++x) {
                const std::uint32_t p = z->Pixel(x, y);
                EXPECT_NEAR(int(p >> 16), 0x33, 3);
                EXPECT_NEAR(int((p >> 8) & 0xFF), 0x66, 3);
                EXPECT_NEAR(int(p & 0xFF), 0x99, 3);
            }
    }
}

TEST(KrlBitmap, QtImageRoundTrip)
{
    QImage q(4, 3, QImage::Format_RGB32);
    q.fill(QColor(10, 20, 30));
    q.setPixel(3, 2, qRgb(200, 100, 50));
    INVBitmap b = BitmapFromImage(q);
    ASSERT_TRUE(b);
    // qRgb(200, 100, 50) is 0xC86432: the bitmap stores 0xRRGGBB, and the round trip through
    // ImageFromBitmap must keep it.
    EXPECT_EQ(b->Pixel(3, 2), 0xC86432u);
    EXPECT_EQ(ImageFromBitmap(*b).pixel(3, 2) & 0xFFFFFF, 0xC86432u);
}
