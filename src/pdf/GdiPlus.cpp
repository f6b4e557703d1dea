/*
 * Implements the image engine: one process-wide TGDIPlus kept in a single slot and guarded by a
 * recursive lock, colour adjustments stored per category in TImageAttributes, and replay of
 * enhanced-metafile recordings onto a QPainter. Every image-attribute setter goes through Change,
 * which finds the category's Settings and refuses the call when the category is invalid or the
 * engine lacks its codecs. Adjust then reads the settings block in force and runs the pixel
 * pipeline. DrawImageRectRect cuts a source rectangle out of a picture, fills past its edges by
 * the wrap mode and adjusts it. The full engine renders recordings smoothed and can route the
 * result through DrawImageRectRect, while EnsureFullGdiPlus and DrawMetafileAntiAliased swap the
 * slot's engine and draw under the same lock.
 */
#include "pdf/GdiPlus.h"

#include "platform/emf/EmfPlayer.h"
#include "platform/emf/EmfReader.h"

#include <QImageReader>
#include <QImageWriter>
#include <QMutexLocker>
#include <QPainter>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace qpdf {

namespace {

// A function-local static, built on first call; each caller below touches it only while holding
// GdiPlusLock.
std::unique_ptr<TGDIPlus>& EngineSlot()
{
    static std::unique_ptr<TGDIPlus> engine;
    return engine;
}

// The engine counts as loaded only when Qt's installed plugins can both read and write each of
// png, jpeg and bmp; one missing direction for one format makes it false.
bool CodecsInstalled()
{
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    for (const char* format : {"png", "jpeg", "bmp"})
        if (!readable.contains(format) || !writable.contains(format))
            return false;
    return true;
}

// A fresh player per call, so no replay state carries over between drawings. With fontFallback,
// text uses the player's fallback above Hebrew; otherwise it uses none. A failed replay is only
// logged and is not reported to the caller.
void Play(const emf::EmfReader& source, QPainter& dest, const QRectF& target, bool fontFallback = false)
{
    emf::EmfPlayer player;
    // The replay's own device state starts empty: no background mode, so text boxes
    // stay unfilled until the recording asks for an opaque background.
    player.setInitialBackgroundMode(0);
    player.setTextFallback(fontFallback ? emf::EmfPlayer::TextFallback::AboveHebrew
                                        : emf::EmfPlayer::TextFallback::None);
    if (!player.play(source, dest, target))
        qWarning("image engine: recording not drawn whole: %s", qPrintable(player.error()));
}

// Goes through GdiPlusEngine, so calling it creates a plain engine when the slot is empty.
bool EngineExists()
{
    const TGDIPlus* engine = GdiPlusEngine();
    return engine && engine->Exists();
}

// Maps a category to an index into the five Settings blocks. Count, Any and any value outside
// Default..Text give -1, which the setters treat as an invalid parameter.
int CategoryIndex(TColorAdjustType type)
{
    const int i = int(type);
    return i >= 0 && i < int(TColorAdjustType::ColorAdjustTypeCount) ? i : -1;
}

// Clamps a 0..1 channel and rounds to nearest: 0.502 gives lround(128.01) = 128, and anything
// above 1 gives 255.
int ToByte(double v)
{
    return int(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

// Pixels of the picture per unit of a source rectangle.
double PixelsPerUnit(TUnit unit, double dpi)
{
    // World, display, pixel and GDI units fall to the default of one pixel per unit. At 96 dpi a
    // 72-point edge becomes 96 pixels, and so do 300 document units.
    switch (unit) {
    case TUnit::uPoint: return dpi / 72;
    case TUnit::uInch: return dpi;
    case TUnit::uDocument: return dpi / 300;
    case TUnit::uMillimeter: return dpi / 25.4;
    default: return 1;
    }
}

// Coordinate `v` inside 0..size - 1 for a tiling wrap mode, mirrored on odd tiles when flipped.
int Wrapped(int v, int size, bool flip)
{
    // Floor division that also holds for negative v. With size 4, v = -1 gives tile -1 and at 3,
    // and v = 5 gives tile 1 and at 1. With flip set, odd tiles are mirrored, so -1 becomes 0 and
    // 5 becomes 2.
    const int tile = v >= 0 ? v / size : -((-v - 1) / size) - 1;
    const int at = v - tile * size;
    return flip && (tile & 1) ? size - 1 - at : at;
}

} // namespace

// Returns the writable block and marks it used, after which InForce prefers it over the default
// block. Returns null for an invalid category or an absent engine, and then nothing is marked.
TImageAttributes::Settings* TImageAttributes::Category(TColorAdjustType type)
{
    const int i = CategoryIndex(type);
    if (i < 0 || !EngineExists())
        return nullptr;
    fSettings[std::size_t(i)].used = true;
    return &fSettings[std::size_t(i)];
}

// Clearers run through here too, so clearing a setting still marks its category used and detaches
// it from the default block.
template <class F> TGdipStatus TImageAttributes::Change(TColorAdjustType type, F&& change)
{
    Settings* s = Category(type);
    if (!s)
        return TGdipStatus::stInvalidParameter;
    change(*s);
    return TGdipStatus::stOk;
}

// Picks one whole block and never merges blocks. A used non-default category wins in full;
// otherwise the default block applies. For example, with a matrix on Default and only a gamma on
// Bitmap, Bitmap drawings get the gamma and no matrix. Any, Count and out-of-range values fall to
// the default block.
const TImageAttributes::Settings& TImageAttributes::InForce(TColorAdjustType type) const
{
    const int i = CategoryIndex(type);
    if (i > 0 && fSettings[std::size_t(i)].used)
        return fSettings[std::size_t(i)];
    return fSettings[0];
}

// A 5x5 identity leaves every colour as it was. Storing it through SetColorMatrix still marks the
// category used.
TGdipStatus TImageAttributes::SetToIdentity(TColorAdjustType type)
{
    TColorMatrix identity{};
    for (std::size_t i = 0; i < 5; ++i)
        identity[i][i] = 1;
    return SetColorMatrix(identity, TColorMatrixFlags::ColorMatrixFlagsDefault, type);
}

// A fresh Settings has used = false, so the category reads the default block again.
TGdipStatus TImageAttributes::Reset(TColorAdjustType type)
{
    const int i = CategoryIndex(type);
    if (i < 0 || !EngineExists())
        return TGdipStatus::stInvalidParameter;
    fSettings[std::size_t(i)] = Settings();
    return TGdipStatus::stOk;
}

TGdipStatus TImageAttributes::SetColorMatrix(const TColorMatrix& matrix, TColorMatrixFlags flags, TColorAdjustType type)
{
    // The refusal comes before Change, so an AltGray call leaves the category unmarked.
    if (flags == TColorMatrixFlags::ColorMatrixFlagsAltGray)
        return TGdipStatus::stInvalidParameter;
    return Change(type, [&](Settings& s) {
        s.matrix = matrix;
        s.skipGrays = flags == TColorMatrixFlags::ColorMatrixFlagsSkipGrays;
    });
}

TGdipStatus TImageAttributes::ClearColorMatrix(TColorAdjustType type)
{
    return Change(type, [&](Settings& s) {
        s.matrix.reset();
        s.skipGrays = false;
    });
}

TGdipStatus TImageAttributes::SetThreshold(float threshold, TColorAdjustType type)
{
    return Change(type, [&](Settings& s) { s.threshold = threshold; });
}

TGdipStatus TImageAttributes::ClearThreshold(TColorAdjustType type)
{
    return Change(type, [&](Settings& s) { s.threshold.reset(); });
}

TGdipStatus TImageAttributes::SetGamma(float gamma, TColorAdjustType type)
{
    // The negated comparison also refuses NaN, and isfinite refuses infinity. Zero and negative
    // values are refused, so pow always gets a positive exponent.
    if (!(gamma > 0) || !std::isfinite(gamma))
        return TGdipStatus::stInvalidParameter;
    return Change(type, [&](Settings& s) { s.gamma = gamma; });
}

TGdipStatus TImageAttributes::ClearGamma(TColorAdjustType type)
{
    return Change(type, [&](Settings& s) { s.gamma.reset(); });
}

TGdipStatus TImageAttributes::SetNoOp(TColorAdjustType type)
{
    return Change(type, [&](Settings& s) { s.noOp = true; });
}

TGdipStatus TImageAttributes::ClearNoOp(TColorAdjustType type)
{
    return Change(type, [&](Settings& s) { s.noOp = false; });
}

TGdipStatus TImageAttributes::SetColorKey(QRgb colorLow, QRgb colorHigh, TColorAdjustType type)
{
    return Change(type, [&](Settings& s) { s.colorKey = std::make_pair(colorLow, colorHigh); });
}

TGdipStatus TImageAttributes::ClearColorKey(TColorAdjustType type)
{
    return Change(type, [&](Settings& s) { s.colorKey.reset(); });
}

TGdipStatus TImageAttributes::SetOutputChannel(TColorChannelFlags channel, TColorAdjustType type)
{
    // Only C, M, Y and K are taken. Last and anything outside 0..Last are refused, which keeps the
    // ink[] index in Adjust within its four entries.
    if (channel == TColorChannelFlags::ColorChannelFlagsLast || int(channel) < 0 ||
        int(channel) > int(TColorChannelFlags::ColorChannelFlagsLast))
        return TGdipStatus::stInvalidParameter;
    return Change(type, [&](Settings& s) { s.channel = channel; });
}

TGdipStatus TImageAttributes::ClearOutputChannel(TColorAdjustType type)
{
    return Change(type, [&](Settings& s) { s.channel.reset(); });
}

TGdipStatus TImageAttributes::SetOutputChannelColorProfile(const QString& name, TColorAdjustType type)
{
    // An empty name is refused, so an empty profile means none is set.
    if (name.isEmpty())
        return TGdipStatus::stInvalidParameter;
    return Change(type, [&](Settings& s) { s.profile = name; });
}

TGdipStatus TImageAttributes::ClearOutputChannelColorProfile(TColorAdjustType type)
{
    return Change(type, [&](Settings& s) { s.profile.clear(); });
}

const QString& TImageAttributes::OutputChannelColorProfile(TColorAdjustType type) const
{
    return InForce(type).profile;
}

TGdipStatus TImageAttributes::SetRemapTable(const std::vector<TColorMap>& map, TColorAdjustType type)
{
    // An empty table is refused; ClearRemapTable is the way to drop one.
    if (map.empty())
        return TGdipStatus::stInvalidParameter;
    return Change(type, [&](Settings& s) { s.remap = map; });
}

TGdipStatus TImageAttributes::ClearRemapTable(TColorAdjustType type)
{
    return Change(type, [&](Settings& s) { s.remap.clear(); });
}

TGdipStatus TImageAttributes::SetWrapMode(TWrapMode wrap, QRgb color, bool)
{
    // Wrap mode and wrap colour are shared by all categories and mark none of them used. Values
    // past WrapModeClamp are refused.
    if (!EngineExists() || int(wrap) < 0 || int(wrap) > int(TWrapMode::WrapModeClamp))
        return TGdipStatus::stInvalidParameter;
    fWrap = wrap;
    fWrapColor = color;
    return TGdipStatus::stOk;
}

TGdipStatus TImageAttributes::GetAdjustedPalette(std::vector<QRgb>& palette, TColorAdjustType type) const
{
    // Rewrites `palette` in place; an empty palette succeeds unchanged. Unlike Adjust, which falls
    // back to the default block, an invalid category is refused here.
    if (CategoryIndex(type) < 0 || !EngineExists())
        return TGdipStatus::stInvalidParameter;
    for (QRgb& c : palette)
        c = Adjust(c, type);
    return TGdipStatus::stOk;
}

QRgb TImageAttributes::Adjust(QRgb color, TColorAdjustType type) const
{
    // With noOp set, the colour comes back untouched even when other settings are present.
    const Settings& s = InForce(type);
    if (s.noOp)
        return color;
    // Only the first entry whose old colour equals the whole ARGB value applies, and the new
    // colour is not remapped again.
    for (const TColorMap& m : s.remap)
        if (m.oldColor == color) {
            color = m.newColor;
            break;
        }
    // The key compares red, green and blue only, ignoring alpha, with inclusive bounds. A keyed
    // pixel becomes transparent black and skips every later step.
    if (s.colorKey) {
        const QRgb lo = s.colorKey->first, hi = s.colorKey->second;
        const auto within = [](int v, int a, int b) { return v >= a && v <= b; };
        if (within(qRed(color), qRed(lo), qRed(hi)) && within(qGreen(color), qGreen(lo), qGreen(hi)) &&
            within(qBlue(color), qBlue(lo), qBlue(hi)))
            return qRgba(0, 0, 0, 0);
    }
    double c[4] = {qRed(color) / 255.0, qGreen(color) / 255.0, qBlue(color) / 255.0, qAlpha(color) / 255.0};
    // Grey is judged on the colour after remapping, before the matrix runs.
    const bool grey = qRed(color) == qGreen(color) && qGreen(color) == qBlue(color);
    if (s.matrix && !(s.skipGrays && grey)) {
        const TColorMatrix& m = *s.matrix;
        double out[4];
        // Row vector times matrix: each output column sums the four channels times rows 0..3, adds
        // row 4 as an offset, and is then clamped to 0..1. With identity rows and m[4][0] = 0.2,
        // red rises by a fifth of full scale.
        for (std::size_t j = 0; j < 4; ++j)
            out[j] = c[0] * m[0][j] + c[1] * m[1][j] + c[2] * m[2][j] + c[3] * m[3][j] + m[4][j];
        for (std::size_t j = 0; j < 4; ++j)
            c[j] = std::clamp(out[j], 0.0, 1.0);
    }
    // Threshold, gamma and output channel change red, green and blue only; alpha keeps the
    // matrix's result. With threshold 0.5, channels of 0.6 and 0.5 become 1 and 0, because the
    // test is strictly above.
    if (s.threshold)
        for (std::size_t j = 0; j < 3; ++j)
            c[j] = c[j] > double(*s.threshold) ? 1.0 : 0.0;
    // With gamma 2, a channel of 0.5 becomes 0.25; 0 and 1 stay where they are.
    if (s.gamma)
        for (std::size_t j = 0; j < 3; ++j)
            c[j] = std::pow(c[j], double(*s.gamma));
    // CMY comes from inverting each channel, and K is the smallest ink. Orange (255, 128, 0) gives
    // cyan 0, magenta about 0.498, yellow 1 and K 0; channel M then gives level 0.502, so grey
    // 128.
    if (s.channel) {
        const double cyan = 1 - c[0], magenta = 1 - c[1], yellow = 1 - c[2];
        const double ink[] = {cyan, magenta, yellow, std::min({cyan, magenta, yellow})};
        const double level = 1 - ink[std::size_t(*s.channel)];
        c[0] = c[1] = c[2] = level;
    }
    return qRgba(ToByte(c[0]), ToByte(c[1]), ToByte(c[2]), ToByte(c[3]));
}

QImage TImageAttributes::Adjusted(const QImage& image, TColorAdjustType type) const
{
    // Always returns an ARGB32 copy, even for noOp, so callers get a single format; it is
    // non-premultiplied, so Adjust sees straight alpha.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    if (InForce(type).noOp)
        return out;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = Adjust(line[x], type);
    }
    return out;
}

void DrawImageRectRect(QPainter& canvas, const QImage& image, const QRect& dst, const QRect& src,
                       const TImageAttributes* attributes, TUnit unit)
{
    // An empty picture, target or source draws nothing.
    if (image.isNull() || dst.isEmpty() || src.isEmpty())
        return;
    // Resolution comes from the picture's dots per metre, or 96 when unset: 3780 dots per metre
    // give about 96.01 dpi.
    const double dpi = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 96;
    const double k = PixelsPerUnit(unit, dpi);
    // toAlignedRect grows the rectangle outward to whole pixels. With uInch at 96 dpi, a source of
    // (1, 0, 2, 1) becomes (96, 0, 192, 96).
    const QRect from = QRectF(src.x() * k, src.y() * k, src.width() * k, src.height() * k).toAlignedRect();
    // Without attributes the painter crops and scales the picture itself, and no wrap mode or
    // adjustment applies.
    if (!attributes) {
        canvas.drawImage(dst, image, from);
        return;
    }
    // The source rectangle pixel by pixel, filled past the picture by the wrap mode.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage part(from.size(), QImage::Format_ARGB32);
    const TWrapMode wrap = attributes->WrapMode();
    const bool flipX = wrap == TWrapMode::WrapModeTileFlipX || wrap == TWrapMode::WrapModeTileFlipXY;
    const bool flipY = wrap == TWrapMode::WrapModeTileFlipY || wrap == TWrapMode::WrapModeTileFlipXY;
    for (int y = 0; y < part.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x) {
            int sx = from.x() + x, sy = from.y() + y;
            // Only pixels outside the picture are wrapped. Clamp fills them with the wrap colour,
            // which still passes through the adjustment below like any other pixel.
            if (!argb.rect().contains(sx, sy)) {
                if (wrap == TWrapMode::WrapModeClamp) {
                    line[x] = attributes->WrapColor();
                    continue;
                }
                sx = Wrapped(sx, argb.width(), flipX);
                sy = Wrapped(sy, argb.height(), flipY);
            }
            line[x] = argb.pixel(sx, sy);
        }
    }
    // The cut-out is adjusted as Bitmap, and the painter scales it into dst.
    canvas.drawImage(dst, attributes->Adjusted(part));
}

TGDIPlus::TGDIPlus() : fLoaded(CodecsInstalled())
{
}

// The constructor still probes the codecs; forcing the flag off makes Exists() false whatever is
// installed.
std::unique_ptr<TGDIPlus> TGDIPlus::CreateUnloaded()
{
    auto engine = std::make_unique<TGDIPlus>();
    engine->fLoaded = false;
    return engine;
}

// Smoothing and text hints are ignored here. All three render hints are switched off inside
// save/restore, so the caller's painter state comes back unchanged.
void TGDIPlus::DrawAntiAliased(const emf::EmfReader& source, QPainter& dest, const QRect& r, TSmoothingMode,
                               TTextRenderingHint) const
{
    dest.save();
    dest.setRenderHint(QPainter::Antialiasing, false);
    dest.setRenderHint(QPainter::TextAntialiasing, false);
    dest.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // For r of 100x50 at (10, 20), the recording plays into 99x49 at (10, 20).
    Play(source, dest, QRectF(r.left(), r.top(), r.width() - 1, r.height() - 1));
    dest.restore();
}

QImage TGDIPlus::DrawAntiAliased(const QByteArray& source, int scaleX, int scaleY, TSmoothingMode smoothing,
                                 TTextRenderingHint textRendering) const
{
    const emf::EmfReader file(source);
    if (!file.ok())
        return {};
    const QSize size = file.header().pageSize();
    // 64 bits: a large scale must not overflow; a bitmap larger than the metafile
    // reader takes is none
    const std::int64_t width = std::int64_t(size.width()) * scaleX / 100;
    const std::int64_t height = std::int64_t(size.height()) * scaleY / 100;
    // A page 800 wide at scaleX 150 gives 1200. Zero, negative or oversized results return a null
    // image before anything is allocated.
    if (width <= 0 || height <= 0 || width > emf::MaxBitmapSide || height > emf::MaxBitmapSide ||
        width * height > emf::MaxBitmapPixels)
        return {};
    QImage image(int(width), int(height), QImage::Format_RGB888);
    // QImage is null when its allocation fails.
    if (image.isNull())
        return {};
    image.fill(Qt::white);
    QPainter painter(&image);
    // A virtual call: a full engine takes its smoothed override here, and a plain one takes the
    // shrunk, unsmoothed form.
    DrawAntiAliased(file, painter, QRect(0, 0, int(width), int(height)), smoothing, textRendering);
    return image;
}

void TGDIPlusFull::DrawAntiAliased(const emf::EmfReader& source, QPainter& dest, const QRect& r,
                                   TSmoothingMode smoothing, TTextRenderingHint textRendering) const
{
    // An engine without codecs falls back to the plain form, which drops smoothing and shrinks r.
    if (!Exists()) {
        TGDIPlus::DrawAntiAliased(source, dest, r, smoothing, textRendering);
        return;
    }
    // Only AntiAlias and HighQuality smooth shapes and pixmap scaling. Text is smoothed only for
    // the two anti-aliased hints and ClearType.
    const bool smooth = smoothing == TSmoothingMode::smAntiAlias || smoothing == TSmoothingMode::smHighQuality;
    const bool smoothText = textRendering == TTextRenderingHint::trhAntiAlias ||
                            textRendering == TTextRenderingHint::trhAntiAliasGridFit ||
                            textRendering == TTextRenderingHint::trhClearTypeGridFit;
    dest.save();
    dest.setRenderHint(QPainter::Antialiasing, smooth);
    dest.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    dest.setRenderHint(QPainter::TextAntialiasing, smoothText);
    // Draws into r unshrunk, unlike the plain form; fUseDrawString turns on the text fallback.
    Play(source, dest, QRectF(r), fUseDrawString);
    dest.restore();
}

void TGDIPlusFull::DrawAntiAliased(const emf::EmfReader& source, QPainter& dest, const QRect& dst, const QRect& src,
                                   const TImageAttributes* attributes, TUnit unit, TSmoothingMode smoothing,
                                   TTextRenderingHint textRendering) const
{
    const QSize page = source.ok() ? source.header().pageSize() : QSize();
    // An absent engine or empty page falls back to drawing the whole recording into dst, ignoring
    // src, attributes and unit.
    if (!Exists() || page.isEmpty()) {
        TGDIPlus::DrawAntiAliased(source, dest, dst, smoothing, textRendering);
        return;
    }
    // Rendering at page size in pixels onto a transparent picture gives src a fixed pixel grid to
    // cut from.
    QImage picture(page, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    // The recording's horizontal dpi, or 96, is stored on the picture so PixelsPerUnit converts
    // src with it. 96 dpi gives about 3779.5, rounded to 3780 dots per metre.
    const double dpi = source.header().dpiX() > 0 ? source.header().dpiX() : 96;
    picture.setDotsPerMeterX(qRound(dpi / 0.0254));
    picture.setDotsPerMeterY(qRound(dpi / 0.0254));
    {
        QPainter painter(&picture);
        DrawAntiAliased(source, painter, picture.rect(), smoothing, textRendering);
    }
    DrawImageRectRect(dest, picture, dst, src, attributes, unit);
}

TGDIPlus* GdiPlusEngine()
{
    // Creates a plain engine on first use. The returned pointer refers to the slot's object, which
    // ReplaceGdiPlusEngine or EnsureFullGdiPlus may destroy.
    QMutexLocker lock(&GdiPlusLock());
    std::unique_ptr<TGDIPlus>& engine = EngineSlot();
    if (!engine)
        engine = std::make_unique<TGDIPlus>();
    return engine.get();
}

void ReplaceGdiPlusEngine(std::unique_ptr<TGDIPlus> engine)
{
    QMutexLocker lock(&GdiPlusLock());
    // The move destroys the old engine. After a null argument, the next GdiPlusEngine call makes a
    // plain engine.
    EngineSlot() = std::move(engine);
}

QRecursiveMutex& GdiPlusLock()
{
    // Recursive because DrawMetafileAntiAliased holds it while EnsureFullGdiPlus takes it again on
    // the same thread.
    static QRecursiveMutex lock;
    return lock;
}

void EnsureFullGdiPlus(bool forceInternal, bool useDrawString)
{
    QMutexLocker lock(&GdiPlusLock());
    std::unique_ptr<TGDIPlus>& engine = EngineSlot();
    // An empty slot or a plain engine is replaced by a new full one, whose loaded state comes from
    // a fresh codec probe. An existing full engine is kept, and only its flags change.
    if (!dynamic_cast<TGDIPlusFull*>(engine.get()))
        engine = std::make_unique<TGDIPlusFull>();
    // The slot is known to hold a full engine at this point.
    auto* full = static_cast<TGDIPlusFull*>(engine.get());
    full->SetForceInternalConvertToEmfPlus(forceInternal);
    full->SetForceUseDrawString(useDrawString);
}

void DrawMetafileAntiAliased(QPainter& dest, const emf::EmfReader& source, const QRect& r, bool forceInternal,
                             bool useDrawString)
{
    // Holding the lock across the replay keeps other threads from swapping the engine mid-draw.
    // The fixed AntiAlias and ClearType arguments select smoothed shapes and smoothed text.
    QMutexLocker lock(&GdiPlusLock());
    EnsureFullGdiPlus(forceInternal, useDrawString);
    EngineSlot()->DrawAntiAliased(source, dest, r, TSmoothingMode::smAntiAlias,
                                  TTextRenderingHint::trhClearTypeGridFit);
}

} // namespace qpdf
