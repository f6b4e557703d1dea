#pragma once
// The image engine: decodes and encodes pictures through Qt's image codecs and
// draws page recordings (enhanced metafiles) through the recordings player, plain
// or anti-aliased. One process-wide engine serves the picture classes and the
// report preview. No library is loaded at run time: the engine "exists" when the
// codecs it needs are installed.

#include <QByteArray>
#include <QImage>
#include <QRecursiveMutex>
#include <QRect>

#include <memory>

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
