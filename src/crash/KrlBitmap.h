#pragma once
// The screenshot picture of a bug report: a 32-bit pixel buffer (rows bottom
// up, each pixel blue, green, red, 0) with its own BMP and PNG encoders and a
// Mitchell-filter zoom. Capturing the screen is left to the GUI side, which
// hands the pixels in.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace krl {

enum TPngFormat : std::uint8_t { pf256Colors, pf16Grays, pf50kb, pf100kb, pf200kb, pf300kb };

class TINVBitmap;
using INVBitmap = std::shared_ptr<TINVBitmap>;

class TINVBitmap {
public:
    // A black w x h picture; null when either side is below 1
    // or the buffer cannot be had.
    static INVBitmap Create(int width, int height);

    int GetWidth() const { return fWidth; }
    int GetHeight() const { return fHeight; }
    // Row y counted from the top of the picture.
    std::uint8_t* ScanLine(int y) { return fBits.data() + std::size_t(fHeight - 1 - y) * fWidth * 4; }
    const std::uint8_t* ScanLine(int y) const
    {
        return fBits.data() + std::size_t(fHeight - 1 - y) * fWidth * 4;
    }
    void SetPixel(int x, int y, std::uint32_t rgb);
    std::uint32_t Pixel(int x, int y) const; // 0xRRGGBB
    const std::vector<std::uint8_t>& Bits() const { return fBits; }

    std::string AsBmpStr() const;
    // May turn the picture's own pixels gray.
    std::string AsPngStr(TPngFormat format);
    bool SaveBmp(const std::string& fileName) const;
    bool SavePng(const std::string& fileName, TPngFormat format);
    // The picture fitted into width x height, aspect kept; null for a size below 1 x 1.
    INVBitmap Zoom(int width, int height) const;

private:
    TINVBitmap(int w, int h);
    int fWidth = 0, fHeight = 0;
    std::vector<std::uint8_t> fBits;
};

// The PNG form of a screenshot depth setting: 4 sixteen greys, 51200 to
// 307200 the size-limited forms, any other value 256 colours.
TPngFormat PngFormatOfDepth(int depth);

// Writes the bytes as the whole file; on a failed write no file is left.
bool WriteWholeFile(const std::string& fileName, const std::string& bytes);

} // namespace krl
