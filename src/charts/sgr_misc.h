#pragma once
// The plot's off-screen buffer: an image of the control's size.

#include <QImage>

#include <cmath>

class Tsp_MemBitmap {
public:
    Tsp_MemBitmap(int Width, int Height) { Recreate(Width, Height); }

    // A new, uncleared image of Width by Height (none for a size below 1), with
    // `Ratio` device pixels per pixel, so a scaled screen shows it sharp.
    void Recreate(int Width, int Height, qreal Ratio = 1)
    {
        FWidth = Width;
        FHeight = Height;
        FBitmap = Width > 0 && Height > 0 ? QImage(int(std::ceil(Width * Ratio)), int(std::ceil(Height * Ratio)),
                                                   QImage::Format_ARGB32_Premultiplied)
                                          : QImage();
        FBitmap.setDevicePixelRatio(Ratio);
    }
    qreal Ratio() const { return FBitmap.devicePixelRatio(); }
    bool Valid() const { return !FBitmap.isNull(); }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    QImage& Bitmap() { return FBitmap; }

private:
    QImage FBitmap;
    int FWidth = 0;
    int FHeight = 0;
};
