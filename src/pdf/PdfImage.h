#pragma once
// Image external objects: from a bitmap (QImage) or from JPEG bytes passed
// through unchanged.

#include "pdf/PdfObjects.h"
#include "utility/Crc.h"

#include <string>

class QImage;

namespace qpdf {

class TPdfImage : public TPdfXObject {
public:
    // Palette images (1, 4, 8 bits) become 8-bit indexed with 256 colours; all others RGB.
    TPdfImage(TPdfDocument* aDoc, const QImage& aImage, bool dontAddToFXref = false);
    // JPEG bytes as they are; without a frame header the object stays without attributes.
    static TPdfImage* CreateJpegDirect(TPdfDocument* aDoc, std::string jpegBytes, bool dontAddToFXref = false);
    static TPdfImage* CreateJpegDirectFromFile(TPdfDocument* aDoc, const std::string& fileName,
                                               bool dontAddToFXref = false);

    int PixelWidth() const { return fPixelWidth; }
    int PixelHeight() const { return fPixelHeight; }
    const qul::THash128Rec& Hash() const { return fHash; }
    void SetHash(const qul::THash128Rec& h) { fHash = h; }

private:
    TPdfImage(TPdfDocument* aDoc, bool dontAddToFXref);
    void WriteIndexed(const QImage& image);
    void WriteRGB(const QImage& image);

    int fPixelHeight = 0;
    int fPixelWidth = 0;
    qul::THash128Rec fHash{};
};

// The 128-bit fingerprint of a bitmap: palette, then every scanline.
qul::THash128Rec BitmapFingerprint(const QImage& image);

} // namespace qpdf
