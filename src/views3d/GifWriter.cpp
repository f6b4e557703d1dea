#include "views3d/GifWriter.h"

#include "platform/SaveFile.h"

#include <gif_lib.h>

#include <array>
#include <memory>

namespace {

constexpr int PaletteSize = 256;

int AppendBytes(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

struct TGifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        if (EGifCloseFile(gif, &error) == GIF_ERROR)
            qWarning("Animated GIF: closing the encoder failed: %s", GifErrorString(error));
    }
};

// The Netscape application block: loop count 0, repeat without end.
bool PutLooping(GifFileType* gif)
{
    static const char application[] = "NETSCAPE2.0";
    const GifByteType loop[3] = {1, 0, 0};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK
        && EGifPutExtensionBlock(gif, 11, application) == GIF_OK
        && EGifPutExtensionBlock(gif, 3, loop) == GIF_OK
        && EGifPutExtensionTrailer(gif) == GIF_OK;
}

bool PutDelay(GifFileType* gif, std::uint16_t delay)
{
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType block[4];
    const size_t length = EGifGCBToExtension(&control, block);
    return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), block) == GIF_OK;
}

} // namespace

void TAnimatedGif::Start(const QImage& first, std::uint16_t delay)
{
    Release();
    Size = first.size().expandedTo(QSize(1, 1));
    DelayGif = delay;
    AddFrame(first);
}

void TAnimatedGif::AddFrame(const QImage& frame)
{
    if (Size.isEmpty())
        return;
    QImage rgb = frame.size() == Size ? frame : frame.scaled(Size);
    rgb = rgb.convertToFormat(QImage::Format_RGB888);
    const int w = Size.width(), h = Size.height();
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
    TFrame f;
    f.Pixels.assign(red.size(), 0);
    std::array<GifColorType, PaletteSize> colours{};
    int count = PaletteSize;
    if (GifQuantizeBuffer(unsigned(w), unsigned(h), &count, red.data(), green.data(), blue.data(), f.Pixels.data(),
                          colours.data()) == GIF_ERROR) {
        qWarning("Animated GIF: a frame could not be reduced to 256 colours; it is left out");
        return;
    }
    f.Palette.reserve(3 * PaletteSize);
    for (const GifColorType& c : colours)
        f.Palette.insert(f.Palette.end(), {c.Red, c.Green, c.Blue});
    Frames.push_back(std::move(f));
}

QByteArray TAnimatedGif::Encode() const
{
    QByteArray bytes;
    if (Frames.empty())
        return bytes;
    int error = 0;
    std::unique_ptr<GifFileType, TGifCloser> gif(EGifOpen(&bytes, AppendBytes, &error));
    if (!gif) {
        qWarning("Animated GIF: the encoder could not start: %s", GifErrorString(error));
        return {};
    }
    EGifSetGifVersion(gif.get(), true);
    const int w = Size.width(), h = Size.height();
    bool ok = EGifPutScreenDesc(gif.get(), w, h, 8, 0, nullptr) == GIF_OK && PutLooping(gif.get());
    for (const TFrame& f : Frames) {
        if (!ok)
            break;
        ColorMapObject* map =
            GifMakeMapObject(PaletteSize, reinterpret_cast<const GifColorType*>(f.Palette.data()));
        ok = map && PutDelay(gif.get(), DelayGif) && EGifPutImageDesc(gif.get(), 0, 0, w, h, false, map) == GIF_OK;
        GifFreeMapObject(map);
        for (int y = 0; ok && y < h; ++y)
            ok = EGifPutLine(gif.get(), const_cast<GifPixelType*>(f.Pixels.data()) + size_t(y) * size_t(w), w)
                == GIF_OK;
    }
    if (!ok) {
        qWarning("Animated GIF: encoding failed: %s", GifErrorString(gif->Error));
        return {};
    }
    gif.reset(); // writes the trailer
    return bytes;
}

bool TAnimatedGif::Save(const QString& fileName, QString* reason)
{
    const QByteArray bytes = Encode();
    Release();
    if (bytes.isEmpty())
        return false;
    QString why;
    if (!ReplaceFileBytes(fileName, bytes, &why)) {
        qWarning("Animated GIF: %s could not be written: %s", qPrintable(fileName), qPrintable(why));
        if (reason)
            *reason = why;
        return false;
    }
    return true;
}

void TAnimatedGif::Release()
{
    Frames.clear();
    Size = QSize();
}
