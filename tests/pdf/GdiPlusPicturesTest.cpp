// The picture classes: loaded bytes saved back unchanged, JPEG re-encoded at
// its quality, TIFF compression codes, GIF read and written, image attributes
// applied when drawing, the picture registry, the size limit rectangle and
// loads from files, streams and memory. Encoded files are checked by reading
// their own structures (JPEG quantisation table, TIFF tags).

#include "pdf/GdiPlusPictures.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>

using namespace qpdf;

namespace {

QImage Gradient(int w, int h)
{
    // Each pixel's red rises with x and its green with y, so most pixels differ. With w = 40, x =
    // 20 gives red 20 * 255 / 40 = 127. Blue is (x + y) % 256, which keeps it inside a byte.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x + y) % 256));
    return image;
}

// Encoded by Qt's own writer with options our encoder does not use (a text
// chunk, a JPEG quality of 95), so a re-encoding cannot give the same bytes.
QByteArray Encode(const QImage& image, const char* format, int quality = -1)
{
    // The buffer owns its own QByteArray, so the encoded bytes stay reachable through
    // buffer.data() once the writer is done.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setText(QStringLiteral("Comment"), QStringLiteral("written by the test"));
    if (quality >= 0)
        writer.setQuality(quality);
    // A failed write is recorded as a test failure, but the function still returns whatever bytes
    // the buffer holds.
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return buffer.data();
}

// Collects everything a save routine writes into a fresh in-memory device and returns it, so tests
// can compare the saved bytes directly.
QByteArray Saved(const std::function<void(QIODevice&)>& save)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    save(buffer);
    return buffer.data();
}

// The first value of the first JPEG quantisation table (the DC step of the
// luminance table): libjpeg scales the standard 16 to (16 * s + 50) / 100 with
// s = 200 - 2q for quality q >= 50: 6 at quality 80, 2 at quality 95.
int FirstQuantisationStep(const QByteArray& jpeg)
{
    // FF DB is the JPEG marker that starts a quantisation table segment. After it come two length
    // bytes, then one byte whose high nibble gives the entry precision, then the entries
    // themselves.
    const qsizetype at = jpeg.indexOf(QByteArray("\xFF\xDB", 2));
    if (at < 0 || at + 5 >= jpeg.size())
        return -1;
    // A non-zero high nibble at at + 4 means 16-bit entries, which are read big-endian from the
    // two bytes at at + 5. Otherwise the entry is the single byte at at + 5.
    return (jpeg[at + 4] & 0xF0) ? (quint8(jpeg[at + 5]) << 8 | quint8(jpeg[at + 6])) : quint8(jpeg[at + 5]);
}

// The value of a short TIFF tag in the first directory, -1 when absent.
int TiffTag(const QByteArray& tiff, int tag)
{
    if (tiff.size() < 8)
        return -1;
    // Byte 0 is 'I' for little-endian TIFF files. Anything else is read as big-endian.
    const bool little = tiff[0] == 'I';
    // Reads an n-byte unsigned value at offset at in the file's byte order. For little-endian,
    // byte i carries weight 256^i. For big-endian the bytes are taken in reverse, so the last byte
    // is the least significant.
    const auto u = [&](qsizetype at, int n) {
        quint32 v = 0;
        for (int i = 0; i < n; ++i) {
            const quint32 byte = quint8(tiff[at + (little ? i : n - 1 - i)]);
            v |= byte << (8 * i);
        }
        return v;
    };
    // Bytes 4..7 of the header give the offset of the first directory. The directory begins with a
    // two-byte count of its entries.
    const quint32 ifd = u(4, 4);
    const int count = int(u(ifd, 2));
    for (int i = 0; i < count; ++i) {
        // Each directory entry is 12 bytes: a 2-byte tag, a 2-byte type, a 4-byte count, then a
        // 4-byte value field at entry + 8. Only the first two bytes of that field are read, as a
        // short value.
        const qsizetype entry = ifd + 2 + 12 * i;
        if (int(u(entry, 2)) == tag)
            return int(u(entry + 8, 2));
    }
    return -1;
}

// An uncompressed 8-bit grey TIFF written by hand, one directory per page of
// (width, height, grey value).
QByteArray HandMadeTiff(const std::vector<std::array<int, 3>>& pages)
{
    // The header is "II", the little-endian mark, then 42 as a little-endian short (the '*' and
    // the NUL byte), then the first directory offset written next.
    QByteArray out("II*\0", 4);
    // Appends v as n little-endian bytes, to match the "II" byte order declared in the header.
    const auto put = [&](quint32 v, int n) {
        for (int i = 0; i < n; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    // The first directory starts right after the 8-byte header.
    put(8, 4);
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const auto [w, h, grey] = pages[k];
        constexpr int entries = 8;
        const quint32 ifd = quint32(out.size());
        // A directory takes 2 bytes for the count, 12 per entry and 4 for the next offset: 2 + 96
        // + 4 = 102. The page's pixels follow it. For two pages of 2 x 1 and 3 x 2, the first
        // directory is at 8 with pixels at 110, and the second directory is at 112 with pixels at
        // 214.
        const quint32 pixels = ifd + 2 + 12 * entries + 4;
        // The next-directory offset points just past this page's w * h grey bytes. On the last
        // page it is 0, which ends the chain.
        const quint32 next = k + 1 < pages.size() ? pixels + quint32(w * h) : 0;
        // These are the TIFF tags for width, length, bits per sample (8), compression (1, none),
        // photometric interpretation (1, zero is black), strip offset, samples per pixel (1) and
        // strip byte count. Type 3 is SHORT and type 4 is LONG, each with a count of 1.
        const quint32 tags[entries][4] = {{256, 3, 1, quint32(w)}, {257, 3, 1, quint32(h)}, {258, 3, 1, 8},
                                          {259, 3, 1, 1},          {262, 3, 1, 1},          {273, 4, 1, pixels},
                                          {277, 3, 1, 1},          {279, 4, 1, quint32(w * h)}};
        put(entries, 2);
        for (const auto& t : tags) {
            put(t[0], 2);
            put(t[1], 2);
            put(t[2], 4);
            put(t[3], 4);
        }
        put(next, 4);
        // Each page is one strip of w * h bytes, all set to the page's grey value.
        out.append(QByteArray(w * h, char(grey)));
    }
    return out;
}

// A 1 x 1 GIF written by hand: two-colour table (white, black), pixel 0.
const QByteArray kTinyGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00"
                          ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                          35);

} // namespace

// A PNG loaded from a file, a stream (read from its position) or memory is
// saved as the very bytes it came from.
TEST(GdiPlusPictures, LoadedPngIsSavedByteIdentical)
{
    const QByteArray png = Encode(Gradient(40, 30), "png");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png);
    }
    // Each case loads the same PNG bytes through a different entry point, so the byte-identical
    // save is checked for files, streams and memory alike.
    const struct {
        const char* name;
        std::function<TGdipStatus(TQulPicture&)> load;
    } cases[] = {
        {"file", [&](TQulPicture& p) { return p.LoadFromFile(path); }},
        {"stream past a prefix",
         [&](TQulPicture& p) {
             QByteArray bytes = QByteArray("prefix") + png;
             QBuffer stream(&bytes);
             stream.open(QIODevice::ReadOnly);
             // Skips the six bytes of "prefix", so the stream's position lands on the first PNG
             // byte and the load must start there.
             stream.seek(6);
             return p.LoadFromStream(stream);
         }},
        {"memory", [&](TQulPicture& p) { return p.LoadFromBuffer(png.constData(), png.size()); }},
    };
    for (const auto& c : cases) {
        // A fresh picture per case keeps one source's load from affecting the next case's result.
        TPngImage picture;
        ASSERT_EQ(c.load(picture), TGdipStatus::stOk) << c.name;
        EXPECT_EQ(picture.Width(), 40) << c.name;
        EXPECT_EQ(picture.Height(), 30) << c.name;
        EXPECT_EQ(picture.GetImageFormat(), TGDIPPictureType::gptPNG) << c.name;
        EXPECT_EQ(Saved([&](QIODevice& d) { picture.SaveToStream(d); }), png) << c.name;
    }
}

// A picture made from a bitmap is encoded afresh, in its class's format.
TEST(GdiPlusPictures, PictureFromBitmapIsEncodedFresh)
{
    const QImage bitmap = Gradient(16, 12);
    TPngImage picture;
    picture.Assign(bitmap);
    const QByteArray saved = Saved([&](QIODevice& d) { picture.SaveToStream(d); });
    // This is the eight-byte PNG signature. A fresh encode starts with it, unlike a copy of some
    // other format.
    ASSERT_TRUE(saved.startsWith("\x89PNG\r\n\x1A\n"));
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(saved, "PNG"));
    // PNG is lossless, so after conversion to the source's format the decode must equal the bitmap
    // pixel for pixel.
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), bitmap);
}

// A JPEG is kept as loaded by the internal save but re-encoded at quality 80
// (its default) by the JPEG class's own save; another quality is honoured.
TEST(GdiPlusPictures, JpegIsReencodedAtItsQuality)
{
    const QByteArray original = Encode(Gradient(64, 48), "jpeg", 95);
    // With libjpeg's scaling, quality 95 gives s = 10 and (16 * 10 + 50) / 100 = 2, which confirms
    // the source really was written at 95.
    ASSERT_EQ(FirstQuantisationStep(original), 2);
    TJpegImage picture;
    ASSERT_EQ(picture.LoadFromBuffer(original.constData(), original.size()), TGdipStatus::stOk);
    // The internal save writes back the loaded bytes, including the writer's comment text, so they
    // match exactly.
    EXPECT_EQ(Saved([&](QIODevice& d) { picture.SaveInternalToStream(d); }), original);

    const QByteArray at80 = Saved([&](QIODevice& d) { picture.SaveToStream(d); });
    // At 80, s = 40 and (16 * 40 + 50) / 100 = 6, so the table differs from the 95 original. The
    // decoded size shows the output is still a valid JPEG.
    EXPECT_NE(at80, original);
    EXPECT_EQ(FirstQuantisationStep(at80), 6);
    EXPECT_EQ(QImage::fromData(at80).size(), QSize(64, 48));

    picture.SetCompressionQuality(50); // s = 100: the standard table itself
    EXPECT_EQ(FirstQuantisationStep(Saved([&](QIODevice& d) { picture.SaveToStream(d); })), 16);
}

// Compression codes 2..6 are taken, others become LZW; the fax and run-length
// codes have no encoder and are written LZW too. The TIFF tag holds 5 for LZW
// and 1 for none.
TEST(GdiPlusPictures, TiffCompressionCodes)
{
    constexpr int CompressionTag = 259, Lzw = 5, None = 1;
    TTiffImage picture;
    picture.Assign(Gradient(20, 10));
    // Each case is a requested compression code and the TIFF compression tag the saved file must
    // carry. The codes 9 and -1 fall outside 2..6.
    const struct {
        int code;
        int tag;
    } cases[] = {{9, Lzw}, {-1, Lzw}, {2, Lzw}, {6, None}, {4, Lzw}};
    for (const auto& c : cases) {
        // The status starts as an error, so the check below fails if the save lambda never runs.
        TGdipStatus status = TGdipStatus::stGenericError;
        const QByteArray tiff =
            Saved([&](QIODevice& d) { status = picture.SaveAs(d, TGDIPPictureType::gptTIF, c.code); });
        EXPECT_EQ(status, TGdipStatus::stOk) << "code " << c.code;
        EXPECT_EQ(TiffTag(tiff, CompressionTag), c.tag) << "code " << c.code;
        // Every output, LZW or not, must still decode to the source's 20 x 10 size.
        EXPECT_EQ(QImage::fromData(tiff).size(), QSize(20, 10)) << "code " << c.code;
    }
}

// TIFF pages: one page here; any other index is refused with the range message.
TEST(GdiPlusPictures, TiffPageIndexIsChecked)
{
    TTiffImage source;
    source.Assign(Gradient(8, 8));
    // The picture is saved through its own TIFF encoder, then reloaded, so the page count comes
    // from a file with exactly one directory.
    const QByteArray tiff = Saved([&](QIODevice& d) { source.SaveToStream(d); });
    TTiffImage picture;
    ASSERT_EQ(picture.LoadFromBuffer(tiff.constData(), tiff.size()), TGdipStatus::stOk);
    EXPECT_EQ(picture.GetPageCount(), 1);
    QImage page;
    picture.ExtractPage(0, page);
    EXPECT_EQ(page.size(), QSize(8, 8));
    // Both an index past the end and a negative index must throw std::out_of_range with the exact
    // text checked below.
    for (int index : {1, -1}) {
        try {
            picture.SetActivePageIndex(index);
            ADD_FAILURE() << "index " << index << " accepted";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "Invalid Page Index");
        }
    }
    TTiffImage empty;
    // A picture with nothing loaded has no page 0, so extracting it throws as well.
    EXPECT_THROW(empty.ExtractPage(0, page), std::out_of_range);
}

// Pages of a TIFF: the count, the page chosen, and a page taken out as a
// bitmap while the chosen page stays.
TEST(GdiPlusPictures, TiffPages)
{
    // Two pages of different size and grey let each check tell the pages apart: page 0 is 2 x 1 in
    // grey 0x20, page 1 is 3 x 2 in grey 0xE0.
    const QByteArray tiff = HandMadeTiff({{2, 1, 0x20}, {3, 2, 0xE0}});
    TTiffImage picture;
    ASSERT_EQ(picture.LoadFromBuffer(tiff.constData(), tiff.size()), TGdipStatus::stOk);
    EXPECT_EQ(picture.GetImageFormat(), TGDIPPictureType::gptTIF);
    ASSERT_EQ(picture.GetPageCount(), 2);
    // Right after loading, Width and Height report page 0.
    EXPECT_EQ(QSize(picture.Width(), picture.Height()), QSize(2, 1));
    picture.SetActivePageIndex(1);
    EXPECT_EQ(picture.ActivePageIndex(), 1);
    EXPECT_EQ(QSize(picture.Width(), picture.Height()), QSize(3, 2));
    // The pixel (2, 1) exists only on the 3 x 2 page, so a matching grey of 0xE0 shows that
    // ToBitmap follows the chosen page.
    EXPECT_EQ(qGray(picture.ToBitmap().pixel(2, 1)), 0xE0);
    QImage first;
    picture.ExtractPage(0, first);
    EXPECT_EQ(first.size(), QSize(2, 1));
    EXPECT_EQ(qGray(first.pixel(1, 0)), 0x20);
    // Extracting page 0 must not switch the chosen page back to 0.
    EXPECT_EQ(QSize(picture.Width(), picture.Height()), QSize(3, 2)) << "page 1 stays chosen";
}

// A GIF is read and its loaded bytes are saved unchanged; pictures are encoded
// as GIF: exactly when they hold at most 256 colours, else reduced to 256.
TEST(GdiPlusPictures, GifIsReadAndWritten)
{
    TGifImage picture;
    ASSERT_EQ(picture.LoadFromBuffer(kTinyGif.constData(), kTinyGif.size()), TGdipStatus::stOk);
    EXPECT_EQ(picture.GetImageFormat(), TGDIPPictureType::gptGIF);
    EXPECT_EQ(picture.ToBitmap().pixel(0, 0), qRgb(255, 255, 255));
    // A loaded GIF is written back as its loaded bytes, not re-encoded.
    EXPECT_EQ(Saved([&](QIODevice& d) { picture.SaveToStream(d); }), kTinyGif);

    QImage few(30, 20, QImage::Format_RGB32);
    for (int y = 0; y < few.height(); ++y)
        for (int x = 0; x < few.width(); ++x)
            few.setPixel(x, y, qRgb(x * 8, 255 - y % 8 * 30, 77));  // 240 colours
    // The gradient holds far more than 256 colours, so encoding it must reduce the palette.
    const QImage many = Gradient(64, 48);
    for (const bool exact : {true, false}) {
        const QImage& bitmap = exact ? few : many;
        TGifImage gif;
        gif.Assign(bitmap);
        const QByteArray saved = Saved([&](QIODevice& d) { gif.SaveToStream(d); });
        ASSERT_TRUE(saved.startsWith("GIF8")) << saved.size() << " bytes";
        // Saving as GIF with a quality argument of 80 must give the same bytes as the plain save,
        // so quality has no effect on GIF output.
        EXPECT_EQ(Saved([&](QIODevice& d) { EXPECT_EQ(gif.SaveAs(d, TGDIPPictureType::gptGIF, 80), TGdipStatus::stOk); }),
                  saved);
        TGifImage back;
        ASSERT_EQ(back.LoadFromBuffer(saved.constData(), saved.size()), TGdipStatus::stOk);
        EXPECT_EQ(back.GetImageFormat(), TGDIPPictureType::gptGIF);
        const QImage decoded = back.ToBitmap().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(decoded.size(), bitmap.size());
        int worst = 0;
        double total = 0;
        for (int y = 0; y < bitmap.height(); ++y)
            for (int x = 0; x < bitmap.width(); ++x) {
                const QRgb a = bitmap.pixel(x, y), b = decoded.pixel(x, y);
                // The error of a pixel is its largest channel difference. worst tracks the maximum
                // over all pixels and total their sum.
                const int off = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                          std::abs(qBlue(a) - qBlue(b))});
                worst = std::max(worst, off);
                total += off;
            }
        if (exact)
            EXPECT_EQ(worst, 0) << "at most 256 colours are kept exactly";
        else
            EXPECT_LE(total / (bitmap.width() * bitmap.height()), 16) << "many colours are reduced to near ones";
    }
}

// RectNotBiggerThan scales the longer side down to the limit and keeps the aspect ratio. For 400 x
// 300, the width becomes 100 and the height 300 * 100 / 400 = 75. Pictures already within the
// limit, such as 50 x 20, keep their size, and an empty picture gives an empty rectangle.
TEST(GdiPlusPictures, RectNotBiggerThan)
{
    const struct {
        QSize size;
        QRect expected;
    } cases[] = {
        {{400, 300}, {0, 0, 100, 75}},
        {{300, 300}, {0, 0, 100, 100}},
        {{50, 20}, {0, 0, 50, 20}},
        {{300, 400}, {0, 0, 75, 100}},
        {{100, 100}, {0, 0, 100, 100}},
    };
    for (const auto& c : cases) {
        TPngImage picture;
        picture.Assign(Gradient(c.size.width(), c.size.height()));
        EXPECT_EQ(picture.RectNotBiggerThan(100), c.expected) << c.size.width() << "x" << c.size.height();
    }
    EXPECT_EQ(TPngImage().RectNotBiggerThan(100), QRect(0, 0, 0, 0));
}

// Bad input leaves the picture empty with a failure status; nothing is saved.
TEST(GdiPlusPictures, FailedLoadsLeaveThePictureEmpty)
{
    const QByteArray png = Encode(Gradient(4, 4), "png");
    const struct {
        const char* name;
        std::function<TGdipStatus(TQulPicture&)> load;
    } cases[] = {
        {"garbage", [](TQulPicture& p) { return p.LoadFromBuffer("not a picture", 13); }},
        {"truncated PNG", [&](TQulPicture& p) { return p.LoadFromBuffer(png.constData(), png.size() / 2); }},
        {"empty buffer", [](TQulPicture& p) { return p.LoadFromBuffer(nullptr, 0); }},
        {"stream at its end",
         [&](TQulPicture& p) {
             QByteArray bytes = png;
             QBuffer stream(&bytes);
             stream.open(QIODevice::ReadOnly);
             // Seeking to the end leaves nothing to read, even though the stream holds a valid
             // PNG.
             stream.seek(bytes.size());
             return p.LoadFromStream(stream);
         }},
        {"missing file", [](TQulPicture& p) { return p.LoadFromFile(QStringLiteral("/nonexistent/x.png")); }},
    };
    for (const auto& c : cases) {
        TPngImage picture;
        // Each case starts from a successfully loaded picture, so an empty picture after the
        // failure shows that a failed load discards earlier content.
        ASSERT_EQ(picture.LoadFromBuffer(png.constData(), png.size()), TGdipStatus::stOk);
        EXPECT_NE(c.load(picture), TGdipStatus::stOk) << c.name;
        EXPECT_TRUE(picture.Empty()) << c.name;
        EXPECT_EQ(picture.Width(), 0) << c.name;
        // An empty picture writes no bytes at all.
        EXPECT_TRUE(Saved([&](QIODevice& d) { picture.SaveToStream(d); }).isEmpty()) << c.name;
    }
}

// Without a working engine every routine does nothing and reports status 2.
TEST(GdiPlusPictures, WithoutEngineNothingIsDone)
{
    const QByteArray png = Encode(Gradient(4, 4), "png");
    // An unloaded engine replaces the shared one, so every call below goes through the failing
    // path.
    ReplaceGdiPlusEngine(TGDIPlus::CreateUnloaded());
    TPngImage picture;
    EXPECT_EQ(picture.LoadFromBuffer(png.constData(), png.size()), TGdipStatus::stInvalidParameter);
    EXPECT_TRUE(picture.Empty());
    // Assign also does nothing without an engine, so the picture stays empty.
    picture.Assign(Gradient(4, 4));
    EXPECT_TRUE(picture.Empty());
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    EXPECT_EQ(picture.SaveAs(sink, TGDIPPictureType::gptPNG), TGdipStatus::stInvalidParameter);
    // Passing nullptr drops the unloaded engine, so later tests get a working one again. This must
    // happen before the test ends.
    ReplaceGdiPlusEngine(nullptr);
    EXPECT_TRUE(GdiPlusEngine()->Exists()) << "a working engine is made again on first use";
}

TEST(GdiPlusPictures, IsPictureByExtension)
{
    const struct {
        const char* name;
        TPictureClass expected;
    } cases[] = {
        {"a.BMP", TPictureClass::Bitmap}, {"a.emf", TPictureClass::Metafile}, {"a.WMF", TPictureClass::Metafile},
        {"a.ico", TPictureClass::Icon},   {"a.jpg", TPictureClass::Jpeg},     {"a.JPEG", TPictureClass::Jpeg},
        {"a.png", TPictureClass::Png},    {"a.gif", TPictureClass::Gif},      {"a.tif", TPictureClass::Tiff},
        {"a.tiff", TPictureClass::Tiff},  {"a.txt", TPictureClass::None},     {"noextension", TPictureClass::None},
    };
    // The match ignores case ("a.BMP", "a.JPEG") and accepts both spellings of JPEG and TIFF. A
    // missing or unknown extension gives None.
    for (const auto& c : cases)
        EXPECT_EQ(TQulPicture::IsPicture(QString::fromLatin1(c.name)), c.expected) << c.name;
}

// Construction with a load, loads from the program's resources and from a
// device at its position.
TEST(GdiPlusPictures, CreateAndLoadFromEverySource)
{
    const QByteArray png = Encode(Gradient(6, 4), "png");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("a.png"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png);
    }
    // Each Create function returns a picture object. The type argument chooses the class, which
    // loads from the given source.
    const auto fromFile = TQulPicture::CreateFromFile<TPngImage>(path);
    EXPECT_EQ(fromFile->Width(), 6);
    const auto fromBuffer = TQulPicture::CreateFromBuffer<TGifImage>(kTinyGif.constData(), kTinyGif.size());
    EXPECT_EQ(fromBuffer->Width(), 1);
    // With no type argument, a missing file still yields an object, but an empty one rather than a
    // failure to create.
    EXPECT_TRUE(TQulPicture::CreateFromFile(folder.filePath(QStringLiteral("missing.png")))->Empty());

    TPngImage picture;
    // The ":/" prefix is a Qt resource path, served from resources built into the test program.
    EXPECT_EQ(picture.LoadFromResourceName(QStringLiteral(":/testpictures/tiny.png")), TGdipStatus::stOk);
    EXPECT_EQ(picture.Width(), 2);
    EXPECT_NE(picture.LoadFromResourceName(QStringLiteral(":/testpictures/none.png")), TGdipStatus::stOk);
    // A failed resource load empties the picture that the earlier successful load had filled.
    EXPECT_TRUE(picture.Empty());

    QByteArray bytes = QByteArray("skip") + png;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    // Skips the four bytes of "skip", so loading starts at the PNG signature.
    device.seek(4);
    EXPECT_EQ(picture.LoadFromIStream(device), TGdipStatus::stOk);
    EXPECT_EQ(picture.Width(), 6);
    EXPECT_EQ(Saved([&](QIODevice& d) { picture.SaveInternalToStream(d); }), png);
    // The first load read the device to its end, so a second load from the same device finds no
    // bytes and fails.
    EXPECT_NE(picture.LoadFromIStream(device), TGdipStatus::stOk) << "nothing left to read";
    EXPECT_TRUE(picture.Empty());
}

namespace {

// A 4 x 1 picture of red, a grey, orange and blue drawn through `attributes` onto white.
std::array<QRgb, 4> DrawnThrough(const TImageAttributes* attributes)
{
    QImage source(4, 1, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(128, 128, 128), qRgb(200, 100, 30), qRgb(0, 0, 255)};
    for (int x = 0; x < 4; ++x)
        source.setPixel(x, 0, colours[x]);
    // A PNG picture holds the colours losslessly, so any change seen in the drawn pixels comes
    // from the attributes alone.
    TPngImage picture;
    picture.Assign(source);
    QImage target(4, 1, QImage::Format_RGB32);
    // The white background shows through any pixel the attributes make transparent, as with a
    // colour key.
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        // The source and destination rectangles are both 4 x 1 in pixels, so each source pixel
        // lands on exactly one target pixel with no scaling.
        picture.Draw(painter, QRect(0, 0, 4, 1), QRect(0, 0, 4, 1), attributes, TUnit::uPixel);
    }
    return {target.pixel(0, 0), target.pixel(1, 0), target.pixel(2, 0), target.pixel(3, 0)};
}

} // namespace

// Each adjustment changes the drawn pixels as it says; settings of the bitmap
// category replace the default ones for pictures, other categories leave them.
TEST(GdiPlusPictures, ImageAttributesAdjustTheDrawnPixels)
{
    using A = TColorAdjustType;
    // The four source colours, as in DrawnThrough, together with white and black used in the
    // expected results.
    const QRgb red = qRgb(255, 0, 0), grey = qRgb(128, 128, 128), orange = qRgb(200, 100, 30),
               blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    TColorMatrix swapRedBlue{};
    // A row vector times this matrix sends input red (row 0) to output blue (column 2) and input
    // blue to output red, leaving green and alpha alone. Orange (200, 100, 30) thus becomes (30,
    // 100, 200).
    swapRedBlue[0][2] = swapRedBlue[1][1] = swapRedBlue[2][0] = swapRedBlue[3][3] = swapRedBlue[4][4] = 1;
    TColorMatrix halfPlusOffset{};
    halfPlusOffset[0][0] = halfPlusOffset[1][1] = halfPlusOffset[2][2] = 0.5f;
    halfPlusOffset[3][3] = 1;
    // Row 4 is the offset row. Adding 0.2 to red gives 0.2 * 255 = 51, so red becomes 255 * 0.5 +
    // 51 = 179 (rounded) and blue becomes (51, 0, 128).
    halfPlusOffset[4][0] = 0.2f;
    // Each case sets up the attributes, then gives the four expected drawn pixels for red, grey,
    // orange and blue. Threshold 0.45 sends channels above 0.45 * 255 to 255 and the rest to 0, so
    // grey 128 turns white. Gamma 2 maps 128 to (128 / 255)^2 * 255 = 64. The colour key turns
    // only orange, which lies within the key range, transparent. In the channel cases, each pixel
    // becomes a grey equal to 255 minus the amount in that channel.
    const struct {
        const char* name;
        std::function<void(TImageAttributes&)> set;
        std::array<QRgb, 4> expected;
    } cases[] = {
        {"identity", [](TImageAttributes& a) { a.SetToIdentity(); }, {red, grey, orange, blue}},
        {"matrix", [&](TImageAttributes& a) { a.SetColorMatrix(swapRedBlue); }, {blue, grey, qRgb(30, 100, 200), red}},
        {"matrix with offset", [&](TImageAttributes& a) { a.SetColorMatrix(halfPlusOffset); },
         {qRgb(179, 0, 0), qRgb(115, 64, 64), qRgb(151, 50, 15), qRgb(51, 0, 128)}},
        {"matrix skipping greys",
         [&](TImageAttributes& a) { a.SetColorMatrix(swapRedBlue, TColorMatrixFlags::ColorMatrixFlagsSkipGrays); },
         {blue, grey, qRgb(30, 100, 200), red}},
        {"threshold", [](TImageAttributes& a) { a.SetThreshold(0.45f); }, {red, white, qRgb(255, 0, 0), blue}},
        {"gamma", [](TImageAttributes& a) { a.SetGamma(2); }, {red, qRgb(64, 64, 64), qRgb(157, 39, 4), blue}},
        {"colour key", [](TImageAttributes& a) { a.SetColorKey(qRgb(100, 100, 0), qRgb(220, 140, 40)); },
         {red, grey, white, blue}},
        {"cyan channel", [](TImageAttributes& a) { a.SetOutputChannel(TColorChannelFlags::ColorChannelFlagsC); },
         {white, grey, qRgb(200, 200, 200), black}},
        {"black channel", [](TImageAttributes& a) { a.SetOutputChannel(TColorChannelFlags::ColorChannelFlagsK); },
         {white, grey, qRgb(200, 200, 200), white}},
        {"remap table", [&](TImageAttributes& a) { a.SetRemapTable({{orange, qRgb(1, 2, 3)}, {blue, red}}); },
         {red, grey, qRgb(1, 2, 3), red}},
        {"no-op for bitmaps",
         [&](TImageAttributes& a) {
             // The matrix goes into the default category, and SetNoOp then switches adjustment off
             // for bitmaps, so the pixels stay unchanged.
             a.SetColorMatrix(swapRedBlue);
             a.SetNoOp(A::ColorAdjustTypeBitmap);
         },
         {red, grey, orange, blue}},
        {"brush category only", [](TImageAttributes& a) { a.SetThreshold(0.5f, A::ColorAdjustTypeBrush); },
         {red, grey, orange, blue}},
        {"bitmap category replaces the default",
         [](TImageAttributes& a) {
             // The threshold is in the default category, but a bitmap-category setting exists, so
             // only the gamma applies to the picture.
             a.SetThreshold(0.45f);
             a.SetGamma(2, A::ColorAdjustTypeBitmap);
         },
         {red, qRgb(64, 64, 64), qRgb(157, 39, 4), blue}},
        {"reset bitmap category",
         [](TImageAttributes& a) {
             a.SetThreshold(0.45f);
             a.SetGamma(2, A::ColorAdjustTypeBitmap);
             // After the bitmap category is reset, the default threshold applies again, with red
             // staying red and orange becoming pure red.
             a.Reset(A::ColorAdjustTypeBitmap);
         },
         {red, white, red, blue}},
        {"cleared", [](TImageAttributes& a) {
             a.SetGamma(2);
             a.ClearGamma();
         },
         {red, grey, orange, blue}},
    };
    for (const auto& c : cases) {
        TImageAttributes attributes;
        c.set(attributes);
        EXPECT_EQ(DrawnThrough(&attributes), c.expected) << c.name;
        // The copy must carry every setting, so it is drawn and checked the same way as the
        // original.
        TImageAttributes copy(attributes);
        EXPECT_EQ(DrawnThrough(&copy), c.expected) << c.name << " (a clone)";
    }
    // With no attributes, the drawing passes the colours through unchanged.
    EXPECT_EQ(DrawnThrough(nullptr), (std::array<QRgb, 4>{red, grey, orange, blue}));

    TImageAttributes attributes;
    attributes.SetThreshold(0.45f);
    std::vector<QRgb> palette = {orange, qRgb(100, 200, 50)};
    // The palette is adjusted in place with the same threshold rule: (200, 100, 30) becomes red
    // and (100, 200, 50) becomes green.
    EXPECT_EQ(attributes.GetAdjustedPalette(palette, A::ColorAdjustTypeDefault), TGdipStatus::stOk);
    EXPECT_EQ(palette, (std::vector<QRgb>{red, qRgb(0, 255, 0)}));
    // Each of these calls is refused and returns stInvalidParameter: gamma 0, the Any category,
    // the Last channel value and the AltGray flag for a colour matrix.
    EXPECT_EQ(attributes.SetGamma(0), TGdipStatus::stInvalidParameter);
    EXPECT_EQ(attributes.SetThreshold(0.5f, A::ColorAdjustTypeAny), TGdipStatus::stInvalidParameter);
    EXPECT_EQ(attributes.SetOutputChannel(TColorChannelFlags::ColorChannelFlagsLast), TGdipStatus::stInvalidParameter);
    EXPECT_EQ(attributes.SetColorMatrix(swapRedBlue, TColorMatrixFlags::ColorMatrixFlagsAltGray),
              TGdipStatus::stInvalidParameter);
    EXPECT_EQ(attributes.SetOutputChannelColorProfile(QStringLiteral("sRGB Color Space Profile.icm")), TGdipStatus::stOk);
    // The profile was set without a category, yet it is read back for the bitmap category, so the
    // default setting is what a bitmap uses.
    EXPECT_EQ(attributes.OutputChannelColorProfile(A::ColorAdjustTypeBitmap), "sRGB Color Space Profile.icm");
}

// A source rectangle past the picture is filled by the wrap mode; source
// rectangles in other units go through the picture's resolution.
TEST(GdiPlusPictures, WrapModesAndSourceUnits)
{
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), green = qRgb(0, 255, 0), white = qRgb(255, 255, 255);
    QImage pair(2, 1, QImage::Format_RGB32);
    pair.setPixel(0, 0, red);
    pair.setPixel(1, 0, blue);
    TPngImage picture;
    picture.Assign(pair);
    // The source rectangle spans x = -2..3 over a 2-pixel-wide picture at scale 1. Target columns
    // 0, 1, 4 and 5 therefore come from outside the picture and are filled by the wrap mode.
    const auto drawn = [&](const TImageAttributes* attributes) {
        QImage target(6, 1, QImage::Format_RGB32);
        target.fill(Qt::white);
        QPainter painter(&target);
        picture.Draw(painter, QRect(0, 0, 6, 1), QRect(-2, 0, 6, 1), attributes, TUnit::uPixel);
        painter.end();
        std::vector<QRgb> row;
        for (int x = 0; x < 6; ++x)
            row.push_back(target.pixel(x, 0));
        return row;
    };
    const struct {
        TWrapMode mode;
        std::vector<QRgb> expected;
    } cases[] = {
        {TWrapMode::WrapModeTile, {red, blue, red, blue, red, blue}},
        {TWrapMode::WrapModeTileFlipX, {blue, red, red, blue, blue, red}},
        {TWrapMode::WrapModeTileFlipY, {red, blue, red, blue, red, blue}},
        {TWrapMode::WrapModeClamp, {green, green, red, blue, green, green}},
    };
    for (const auto& c : cases) {
        TImageAttributes attributes;
        // The colour passed here, green, only shows in the clamp case, where everything outside
        // the picture takes it.
        ASSERT_EQ(attributes.SetWrapMode(c.mode, green), TGdipStatus::stOk);
        EXPECT_EQ(drawn(&attributes), c.expected) << int(c.mode);
    }
    TImageAttributes transparentClamp;  // the default: clamped, transparent
    // The default clamp fills with a transparent colour, so the white target shows on both sides.
    EXPECT_EQ(drawn(&transparentClamp), (std::vector<QRgb>{white, white, red, blue, white, white}));

    // 192 x 96 pixels at 96 dpi: the left inch red, the right one blue.
    QImage inches(192, 96, QImage::Format_RGB32);
    // 3780 dots per metre is about 96 dots per inch (96 / 0.0254 = 3779.5), so one inch is 96
    // pixels.
    inches.setDotsPerMeterX(3780);
    inches.setDotsPerMeterY(3780);
    inches.fill(red);
    for (int y = 0; y < 96; ++y)
        for (int x = 96; x < 192; ++x)
            inches.setPixel(x, y, blue);
    TPngImage wide;
    wide.Assign(inches);
    // Every rectangle names the right-hand inch: 1 inch, 72 points, 300 document units or 96
    // pixels, each converted through 96 dpi to pixels 96..191. Drawing any of them must therefore
    // fill the whole target with blue.
    for (const auto& [unit, src] : {std::pair{TUnit::uInch, QRect(1, 0, 1, 1)}, std::pair{TUnit::uPoint, QRect(72, 0, 72, 72)},
                                    std::pair{TUnit::uDocument, QRect(300, 0, 300, 300)},
                                    std::pair{TUnit::uPixel, QRect(96, 0, 96, 96)}}) {
        QImage target(10, 10, QImage::Format_RGB32);
        target.fill(Qt::white);
        QPainter painter(&target);
        wide.Draw(painter, QRect(0, 0, 10, 10), src, nullptr, unit);
        painter.end();
        EXPECT_EQ(target.pixel(0, 0), blue) << int(unit);
        EXPECT_EQ(target.pixel(9, 9), blue) << int(unit);
    }
}

// The six picture extensions are registered once, with their descriptions.
TEST(GdiPlusPictures, PicturesAreRegisteredOnce)
{
    RegisterPictures();
    // The second call must add nothing, which the count of six shows.
    RegisterPictures();
    const auto& registered = RegisteredPictures();
    ASSERT_EQ(registered.size(), 6u);
    EXPECT_EQ(RegisteredPictureClass(QStringLiteral("x.JPEG")), TPictureClass::Jpeg);
    EXPECT_EQ(RegisteredPictureClass(QStringLiteral("x.tif")), TPictureClass::Tiff);
    // Bitmaps are not among the registered extensions, so "bmp" gives None even though IsPicture
    // recognises it.
    EXPECT_EQ(RegisteredPictureClass(QStringLiteral("x.bmp")), TPictureClass::None);
    // Jpeg is registered first, so front() carries its description.
    EXPECT_EQ(registered.front().description, "Jpeg");
    const std::pair<TPictureClass, const char*> descriptions[] = {
        {TPictureClass::Bitmap, "Bitmap"}, {TPictureClass::Metafile, "Metafile"}, {TPictureClass::Icon, "Icon"},
        {TPictureClass::Png, "Png"},       {TPictureClass::Gif, "Gif"},           {TPictureClass::Tiff, "Tiff"},
    };
    for (const auto& [pictureClass, text] : descriptions)
        EXPECT_EQ(PictureClassDescription(pictureClass), text);
}
