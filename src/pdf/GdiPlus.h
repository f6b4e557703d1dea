#pragma once
// The image engine: decodes and encodes pictures through Qt's image codecs (GIF
// through giflib), adjusts their colours when drawn (image attributes), and
// draws page recordings (enhanced metafiles) through the recordings player, plain
// or anti-aliased. One process-wide engine serves the picture classes and the
// report preview. No library is loaded at run time: the engine "exists" when the
// codecs it needs are installed.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRecursiveMutex>
#include <QRect>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace emf {
class EmfReader;
}

namespace qpdf {

// Status results of the engine's calls (0 = Ok).
enum class TGdipStatus {
    stOk,
    stGenericError,
    stInvalidParameter,
    stOutOfMemory,
    stObjectBusy,
    stInsufficientBuffer,
    stNotImplemented,
    stWin32Error,
    stWrongState,
    stAborted,
    stFileNotFound,
    stValueOverflow,
    stAccessDenied,
    stUnknownImageFormat,
    stFontFamilyNotFound,
    stFontStyleNotFound,
    stNotTrueTypeFont,
    stUnsupportedGdiplusVersion,
    stGdiplusNotInitialized,
    stPropertyNotFound,
    stPropertyNotSupported,
};

enum class TGDIPPictureType { gptGIF, gptPNG, gptJPG, gptBMP, gptTIF };

enum class TSmoothingMode { smDefault, smHighSpeed, smHighQuality, smNone, smAntiAlias };

enum class TTextRenderingHint {
    trhDefault,
    trhSingleBitPerPixelGridFit,
    trhSingleBitPerPixel,
    trhAntiAliasGridFit,
    trhAntiAlias,
    trhClearTypeGridFit,
};

// Units of a source rectangle: world, display and pixel are the picture's
// pixels; point, inch, document (1/300 inch) and millimetre go through its resolution.
enum class TUnit { uWorld, uDisplay, uPixel, uPoint, uInch, uDocument, uMillimeter, uGdi };

// Which drawings an image-attribute setting is for. A category without settings
// of its own takes those of ColorAdjustTypeDefault.
enum class TColorAdjustType {
    ColorAdjustTypeDefault,
    ColorAdjustTypeBitmap,
    ColorAdjustTypeBrush,
    ColorAdjustTypePen,
    ColorAdjustTypeText,
    ColorAdjustTypeCount,
    ColorAdjustTypeAny,
};

enum class TColorMatrixFlags { ColorMatrixFlagsDefault, ColorMatrixFlagsSkipGrays, ColorMatrixFlagsAltGray };

enum class TColorChannelFlags {
    ColorChannelFlagsC,
    ColorChannelFlagsM,
    ColorChannelFlagsY,
    ColorChannelFlagsK,
    ColorChannelFlagsLast,
};

// How a source rectangle reaching past the picture is filled.
enum class TWrapMode { WrapModeTile, WrapModeTileFlipX, WrapModeTileFlipY, WrapModeTileFlipXY, WrapModeClamp };

// A colour matrix: (red, green, blue, alpha, 1) as a row of 0..1 values times
// the matrix gives the new (red, green, blue, alpha) in its first four columns.
using TColorMatrix = std::array<std::array<float, 5>, 5>;

struct TColorMap {
    QRgb oldColor;
    QRgb newColor;
};

// Colour adjustments applied to a picture's pixels when it is drawn (the bitmap
// category), in this order: remap table, colour key, colour matrix, threshold,
// gamma, output channel. The wrap mode fills a source rectangle past the picture.
class TImageAttributes {
public:
    TImageAttributes() = default;
    TImageAttributes(const TImageAttributes& clone) = default;
    TImageAttributes& operator=(const TImageAttributes&) = default;

    TGdipStatus SetToIdentity(TColorAdjustType type = TColorAdjustType::ColorAdjustTypeDefault);
    TGdipStatus Reset(TColorAdjustType type = TColorAdjustType::ColorAdjustTypeDefault);
    // AltGray needs a gray matrix, which is not taken: it is refused.
    TGdipStatus SetColorMatrix(const TColorMatrix& matrix,
                               TColorMatrixFlags flags = TColorMatrixFlags::ColorMatrixFlagsDefault,
                               TColorAdjustType type = TColorAdjustType::ColorAdjustTypeDefault);
    TGdipStatus ClearColorMatrix(TColorAdjustType type = TColorAdjustType::ColorAdjustTypeDefault);
    // Each channel above threshold (0..1) becomes full, the others 0.
    TGdipStatus SetThreshold(float threshold, TColorAdjustType type = TColorAdjustType::ColorAdjustTypeDefault);
    TGdipStatus ClearThreshold(TColorAdjustType type = TColorAdjustType::ColorAdjustTypeDefault);
    // Channel := channel ^ gamma (on 0..1); gamma must be above 0.
    TGdipStatus SetGamma(float gamma, TColorAdjustType type = TColorAdjustType::ColorAdjustTypeDefault);
    TGdipStatus ClearGamma(TColorAdjustType type = TColorAdjustType::ColorAdjustTypeDefault);
    // No adjustment at all for the category (its settings are kept).
    TGdipStatus SetNoOp(TColorAdjustType type = TColorAdjustType::ColorAdjustTypeDefault);
    TGdipStatus ClearNoOp(TColorAdjustType type = TColorAdjustType::ColorAdjustTypeDefault);
    // Pixels whose red, green and blue each lie within low..high become transparent.
    TGdipStatus SetColorKey(QRgb colorLow, QRgb colorHigh,
                            TColorAdjustType type = TColorAdjustType::ColorAdjustTypeDefault);
    TGdipStatus ClearColorKey(TColorAdjustType type = TColorAdjustType::ColorAdjustTypeDefault);
    // Shows one CMYK channel as grey: full ink black, none white.
    TGdipStatus SetOutputChannel(TColorChannelFlags channel,
                                 TColorAdjustType type = TColorAdjustType::ColorAdjustTypeDefault);
    TGdipStatus ClearOutputChannel(TColorAdjustType type = TColorAdjustType::ColorAdjustTypeDefault);
    // The profile's name is kept; colours are not converted through it.
    TGdipStatus SetOutputChannelColorProfile(const QString& name,
                                             TColorAdjustType type = TColorAdjustType::ColorAdjustTypeDefault);
    TGdipStatus ClearOutputChannelColorProfile(TColorAdjustType type = TColorAdjustType::ColorAdjustTypeDefault);
    // Colours equal to an old colour (alpha included) become its new colour.
    TGdipStatus SetRemapTable(const std::vector<TColorMap>& map,
                              TColorAdjustType type = TColorAdjustType::ColorAdjustTypeDefault);
    TGdipStatus ClearRemapTable(TColorAdjustType type = TColorAdjustType::ColorAdjustTypeDefault);
    // `color` fills past the picture for WrapModeClamp; `clamp` has no effect.
    TGdipStatus SetWrapMode(TWrapMode wrap, QRgb color = 0, bool clamp = false);
    // Applies the category's adjustments to every colour of `palette`.
    TGdipStatus GetAdjustedPalette(std::vector<QRgb>& palette, TColorAdjustType type) const;

    TWrapMode WrapMode() const { return fWrap; }
    QRgb WrapColor() const { return fWrapColor; }
    const QString& OutputChannelColorProfile(TColorAdjustType type) const;
    // One colour and a whole picture (ARGB32) adjusted for `type`.
    QRgb Adjust(QRgb color, TColorAdjustType type = TColorAdjustType::ColorAdjustTypeBitmap) const;
    QImage Adjusted(const QImage& image, TColorAdjustType type = TColorAdjustType::ColorAdjustTypeBitmap) const;

private:
    struct Settings {
        bool used = false;  // any setting made since the last reset
        bool noOp = false;
        std::optional<TColorMatrix> matrix;
        bool skipGrays = false;
        std::optional<float> threshold, gamma;
        std::optional<std::pair<QRgb, QRgb>> colorKey;
        std::optional<TColorChannelFlags> channel;
        QString profile;
        std::vector<TColorMap> remap;
    };
    Settings* Category(TColorAdjustType type);
    // Applies change to the settings of the category (invalid parameter without one).
    template <class F> TGdipStatus Change(TColorAdjustType type, F&& change);
    const Settings& InForce(TColorAdjustType type) const;

    std::array<Settings, 5> fSettings;
    TWrapMode fWrap = TWrapMode::WrapModeClamp;
    QRgb fWrapColor = 0;
};

// Draws the part `src` of `image` (in `unit`) into `dst`, adjusted by `attributes` (none when null).
void DrawImageRectRect(QPainter& canvas, const QImage& image, const QRect& dst, const QRect& src,
                       const TImageAttributes* attributes, TUnit unit);

class TGDIPlus {
public:
    TGDIPlus();
    virtual ~TGDIPlus() = default;
    TGDIPlus(const TGDIPlus&) = delete;
    TGDIPlus& operator=(const TGDIPlus&) = delete;

    // An engine whose codecs are missing: Exists() is false and nothing is done.
    static std::unique_ptr<TGDIPlus> CreateUnloaded();

    bool Exists() const { return fLoaded; }

    // Plays `source` into `r` of `dest`; this plain form shrinks `r` by one pixel
    // at its right and bottom and draws without smoothing.
    virtual void DrawAntiAliased(const emf::EmfReader& source, QPainter& dest, const QRect& r,
                                 TSmoothingMode smoothing = TSmoothingMode::smAntiAlias,
                                 TTextRenderingHint textRendering = TTextRenderingHint::trhClearTypeGridFit) const;

    // A new 24-bit picture of the recording's size x scale / 100 (integer
    // division), white, with the recording drawn over all of it. Null for an
    // unreadable or empty recording.
    QImage DrawAntiAliased(const QByteArray& source, int scaleX, int scaleY,
                           TSmoothingMode smoothing = TSmoothingMode::smAntiAlias,
                           TTextRenderingHint textRendering = TTextRenderingHint::trhClearTypeGridFit) const;

protected:
    bool fLoaded = false;
};

// The engine that draws recordings smoothed: shapes anti-aliased for the
// smoothing modes that ask for it, text for the anti-aliased hints.
class TGDIPlusFull : public TGDIPlus {
public:
    void DrawAntiAliased(const emf::EmfReader& source, QPainter& dest, const QRect& r,
                         TSmoothingMode smoothing = TSmoothingMode::smAntiAlias,
                         TTextRenderingHint textRendering = TTextRenderingHint::trhClearTypeGridFit) const override;
    using TGDIPlus::DrawAntiAliased;
    // The part `src` (in `unit`) of the smoothed picture of `source` (its page
    // size in pixels) into `dst`, adjusted by `attributes` (none when null).
    void DrawAntiAliased(const emf::EmfReader& source, QPainter& dest, const QRect& dst, const QRect& src,
                         const TImageAttributes* attributes, TUnit unit,
                         TSmoothingMode smoothing = TSmoothingMode::smAntiAlias,
                         TTextRenderingHint textRendering = TTextRenderingHint::trhClearTypeGridFit) const;

    // The player is the one conversion here: there is no native one.
    bool NativeConvertToEmfPlus() const { return false; }
    bool ForceInternalConvertToEmfPlus() const { return fForceInternalConvertToEmfPlus; }
    void SetForceInternalConvertToEmfPlus(bool v) { fForceInternalConvertToEmfPlus = v; }
    // Text with characters beyond Hebrew is drawn with font fallback.
    bool ForceUseDrawString() const { return fUseDrawString; }
    void SetForceUseDrawString(bool v) { fUseDrawString = v; }

private:
    bool fForceInternalConvertToEmfPlus = false;
    bool fUseDrawString = false;
};

// The process-wide engine, a plain one made on first use.
TGDIPlus* GdiPlusEngine();
// Puts `engine` in place of the current one (tests; null removes it).
void ReplaceGdiPlusEngine(std::unique_ptr<TGDIPlus> engine);
// Held while the engine is replaced and during one anti-aliased drawing.
QRecursiveMutex& GdiPlusLock();

// Makes the process-wide engine a full one (a plain one is replaced) and sets its flags.
void EnsureFullGdiPlus(bool forceInternal, bool useDrawString);
// Draws `source` into `r` anti-aliased through the full engine.
void DrawMetafileAntiAliased(QPainter& dest, const emf::EmfReader& source, const QRect& r, bool forceInternal,
                             bool useDrawString);

} // namespace qpdf
