/*
 * Encodes images as GIF bytes through giflib. ReduceToPalette turns each image into one index byte
 * per pixel plus a 256-entry RGB palette: it uses the exact colours when there are at most 256,
 * and giflib's quantizer otherwise. EncodeFrames writes the screen descriptor, a looping block for
 * animations, then for each frame a delay block, an image descriptor with that frame's own colour
 * map, and its rows. giflib's output callback appends everything to a QByteArray, and the trailer
 * is written when the handle is closed.
 */
#include "platform/gif/GifEncoder.h"

#include <QPainter>
#include <QtDebug>

#include <gif_lib.h>

#include <array>
#include <memory>
#include <unordered_map>

namespace gif {

namespace {

// Every palette is padded to 256 entries (768 bytes). Frames carry local maps, and the screen has
// no global one.
constexpr int PaletteSize = 256;

int AppendBytes(GifFileType* gif, const GifByteType* data, int length)
{
    // UserData is the QByteArray given to EGifOpen; returning the full length tells giflib every
    // byte was written.
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

struct TGifCloser {
    void operator()(GifFileType* gif) const
    {
        // Closing writes the trailer and frees the handle; a failure can only be logged because
        // the deleter returns nothing.
        int error = 0;
        if (EGifCloseFile(gif, &error) == GIF_ERROR)
            qWarning("GIF: closing the encoder failed: %s", GifErrorString(error));
    }
};

// The Netscape application block: loop count 0, repeat without end.
bool PutLooping(GifFileType* gif)
{
    static const char application[] = "NETSCAPE2.0";
    // Sub-block ID 1, then the loop count as a little-endian 16-bit value, here 0.
    const GifByteType loop[3] = {1, 0, 0};
    // The && chain stops at the first failing call. The 11-byte block is the identifier without
    // its terminator.
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, 11, application) == GIF_OK && EGifPutExtensionBlock(gif, 3, loop) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

bool PutDelay(GifFileType* gif, std::uint16_t delay)
{
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.UserInputFlag = false;
    // GIF delays count hundredths of a second.
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType block[4];
    const size_t length = EGifGCBToExtension(&control, block);
    return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), block) == GIF_OK;
}

QImage OpaqueRgb(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB888);
    QImage rgb(image.size(), QImage::Format_RGB888);
    // GIF is written without transparency, so alpha is flattened over white.
    rgb.fill(Qt::white);
    QPainter painter(&rgb);
    painter.drawImage(0, 0, image);
    painter.end();
    return rgb;
}

// The picture's own colours when there are at most 256 of them.
bool ExactPalette(const QImage& rgb, TGifFrame& frame)
{
    const int w = rgb.width(), h = rgb.height();
    std::unordered_map<std::uint32_t, std::uint8_t> index;
    std::vector<std::uint8_t> pixels(size_t(w) * size_t(h));
    std::vector<std::uint8_t> palette;
    palette.reserve(3 * PaletteSize);
    for (int y = 0; y < h; ++y) {
        const uchar* line = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uchar* p = line + 3 * x;
            // Packs the three bytes into a 24-bit key.
            const std::uint32_t key = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
            auto found = index.find(key);
            if (found == index.end()) {
                // A 257th colour gives up before frame is touched, since frame is assigned only
                // after the loop.
                if (index.size() == PaletteSize)
                    return false;
                // Indices follow order of first appearance, matching each colour's place in
                // palette.
                found = index.emplace(key, std::uint8_t(index.size())).first;
                palette.insert(palette.end(), {p[0], p[1], p[2]});
            }
            pixels[size_t(y) * size_t(w) + size_t(x)] = found->second;
        }
    }
    // Unused entries are black.
    palette.resize(3 * PaletteSize, 0);
    frame.Pixels = std::move(pixels);
    frame.Palette = std::move(palette);
    return true;
}

} // namespace

bool ReduceToPalette(const QImage& image, TGifFrame& frame)
{
    if (image.isNull())
        return false;
    const QImage rgb = OpaqueRgb(image);
    if (ExactPalette(rgb, frame))
        return true;
    const int w = rgb.width(), h = rgb.height();
    // GifQuantizeBuffer takes separate red, green and blue planes.
    std::vector<GifByteType> red(size_t(w) * size_t(h)), green(red.size()), blue(red.size());
    for (int y = 0; y < h; ++y) {
        const uchar* line = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const size_t at = size_t(y) * size_t(w) + size_t(x);
            red[at] = line[3 * x];
            green[at] = line[3 * x + 1];
            blue[at] = line[3 * x + 2];
        }
    }
    std::vector<std::uint8_t> pixels(red.size(), 0);
    std::array<GifColorType, PaletteSize> colours{};
    // In: the number of colours wanted. The quantizer may use fewer.
    int count = PaletteSize;
    if (GifQuantizeBuffer(unsigned(w), unsigned(h), &count, red.data(), green.data(), blue.data(), pixels.data(),
                          colours.data()) == GIF_ERROR)
        return false;
    frame.Pixels = std::move(pixels);
    frame.Palette.clear();
    frame.Palette.reserve(3 * PaletteSize);
    // All 256 entries are copied; entries the quantizer leaves unset stay zero from the {}
    // initialisation.
    for (const GifColorType& c : colours)
        frame.Palette.insert(frame.Palette.end(), {c.Red, c.Green, c.Blue});
    return true;
}

QByteArray EncodeFrames(QSize size, const std::vector<TGifFrame>& frames, bool animation, std::uint16_t delay)
{
    QByteArray bytes;
    const int w = size.width(), h = size.height();
    // GIF stores width and height in 16 bits. Bad input gives an empty array.
    if (frames.empty() || w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF)
        return bytes;
    for (const TGifFrame& f : frames)
        if (f.Pixels.size() != size_t(w) * size_t(h) || f.Palette.size() != 3 * PaletteSize)
            return bytes;
    int error = 0;
    // bytes is declared first so that it outlives gif, whose closing still appends to it on every
    // return path.
    std::unique_ptr<GifFileType, TGifCloser> gif(EGifOpen(&bytes, AppendBytes, &error));
    if (!gif) {
        qWarning("GIF: the encoder could not start: %s", GifErrorString(error));
        return {};
    }
    // true selects GIF89a, which the extension blocks need.
    EGifSetGifVersion(gif.get(), animation);
    // Colour resolution 8, background index 0, no global colour map.
    bool ok = EGifPutScreenDesc(gif.get(), w, h, 8, 0, nullptr) == GIF_OK && (!animation || PutLooping(gif.get()));
    for (const TGifFrame& f : frames) {
        if (!ok)
            break;
        // Reads the 768 palette bytes as 256 three-byte GifColorType entries.
        ColorMapObject* map = GifMakeMapObject(PaletteSize, reinterpret_cast<const GifColorType*>(f.Palette.data()));
        ok = map && (!animation || PutDelay(gif.get(), delay)) &&
             EGifPutImageDesc(gif.get(), 0, 0, w, h, false, map) == GIF_OK;
        // The map is freed for every frame, whether or not writing it succeeded.
        GifFreeMapObject(map);
        // Rows go top to bottom, matching the non-interlaced image descriptor.
        for (int y = 0; ok && y < h; ++y)
            ok = EGifPutLine(gif.get(), const_cast<GifPixelType*>(f.Pixels.data()) + size_t(y) * size_t(w), w) ==
                 GIF_OK;
    }
    if (!ok) {
        qWarning("GIF: encoding failed: %s", GifErrorString(gif->Error));
        return {};
    }
    // Closing before the return puts the trailer into bytes.
    gif.reset(); // writes the trailer
    return bytes;
}

QByteArray EncodePicture(const QImage& image)
{
    TGifFrame frame;
    if (!ReduceToPalette(image, frame))
        return {};
    // One frame without animation, so neither the looping block nor a delay is written.
    return EncodeFrames(image.size(), {frame}, false);
}

} // namespace gif
