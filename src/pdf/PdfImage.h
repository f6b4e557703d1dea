#pragma once
// Image external objects: from a bitmap (QImage) or from JPEG bytes passed
// through unchanged.

#include "pdf/PdfObjects.h"
#include "utility/Crc.h"

#include <string>

class QImage;
class QColor;

namespace emf {
class EmfReader;
}

namespace qpdf {

class TQulPicture;

class TPdfImage : public TPdfXObject {
public:
    // Palette images (1, 4, 8 bits) become 8-bit indexed with 256 colours; all others RGB.
    // A valid `transparentColor` (a fixed transparent colour) becomes a colour-key
    // mask; otherwise an image with see-through pixels gets a soft mask of its
    // alpha (a stencil mask in PDF/A-1, which allows no soft masks).
    TPdfImage(TPdfDocument* aDoc, const QImage& aImage, bool dontAddToFXref = false);
    TPdfImage(TPdfDocument* aDoc, const QImage& aImage, const QColor& transparentColor,
              bool dontAddToFXref = false);
    // JPEG bytes as they are; without a frame header the object stays without attributes.
    // From a picture: a JPEG picture goes in as JPEG, its own bytes or, when the
    // document's ForceJPEGCompression is set, re-encoded at that quality; any
    // other picture as its 24-bit bitmap.
    TPdfImage(TPdfDocument* aDoc, const TQulPicture& aPicture, bool dontAddToFXref = false);
    static TPdfImage* CreateJpegDirect(TPdfDocument* aDoc, std::string jpegBytes, bool dontAddToFXref = false);
    static TPdfImage* CreateJpegDirectFromFile(TPdfDocument* aDoc, const std::string& fileName,
                                               bool dontAddToFXref = false);

    int PixelWidth() const { return fPixelWidth; }
    int PixelHeight() const { return fPixelHeight; }
    const qul::THash128Rec& Hash() const { return fHash; }
    void SetHash(const qul::THash128Rec& h) { fHash = h; }

private:
    TPdfImage(TPdfDocument* aDoc, bool dontAddToFXref);
    void WriteBitmap(const QImage& image, const QColor& transparentColor);
    void WriteIndexed(const QImage& image);
    void WriteRGB(const QImage& image);
    void WriteColourKey(const QColor& key);
    void WriteAlphaMask(const QImage& image);

    int fPixelHeight = 0;
    int fPixelWidth = 0;
    qul::THash128Rec fHash{};
};

// A whole metafile as a reusable form object, one unit per metafile pixel,
// with its own font list. Not registered: AddXObject names it, and the canvas's
// DrawXObject draws it (the width and height given there scale its units).
class TPdfForm : public TPdfXObject {
public:
    TPdfForm(TPdfDocument* aDoc, const emf::EmfReader& aMetaFile);
    TPdfDictionary* FontList() const { return FFontList; }

private:
    TPdfDictionary* FFontList = nullptr; // in the form's resources
};

// The 128-bit fingerprint of a bitmap: palette, then every scanline.
qul::THash128Rec BitmapFingerprint(const QImage& image);

// True when some pixel of the image is not fully opaque.
bool HasSeeThroughPixels(const QImage& image);

} // namespace qpdf
