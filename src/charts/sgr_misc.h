#pragma once
// The plot's off-screen buffer: an image of the control's size.

#include <QImage>

class Tsp_MemBitmap {
public:
    Tsp_MemBitmap(int Width, int Height) { Recreate(Width, Height); }

    // A new, uncleared image of Width by Height (none for a size below 1).
    void Recreate(int Width, int Height)
    {
        FWidth = Width;
        FHeight = Height;
        FBitmap = Width > 0 && Height > 0 ? QImage(Width, Height, QImage::Format_ARGB32_Premultiplied) : QImage();
    }
    bool Valid() const { return !FBitmap.isNull(); }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    QImage& Bitmap() { return FBitmap; }

private:
    QImage FBitmap;
    int FWidth = 0;
    int FHeight = 0;
};
