#pragma once
// Pictures decoded and encoded through the image engine: PNG, JPEG (with a
// quality), BMP, GIF and TIFF (compression codes, pages). A picture keeps
// the encoded bytes it was loaded from, so saving it writes them back unchanged.

#include "pdf/GdiPlus.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QIODevice;
class QPainter;

namespace qpdf {

// What a file extension names: the plain bitmap, metafile and icon kinds, or a
// picture class of this unit.
enum class TPictureClass { None, Bitmap, Metafile, Icon, Jpeg, Png, Gif, Tiff };

class TQulPicture {
public:
    TQulPicture() = default;
    virtual ~TQulPicture() = default;
    TQulPicture(const TQulPicture&) = delete;
    TQulPicture& operator=(const TQulPicture&) = delete;

    // A new picture of class T, loaded (empty when the load failed).
    template <class T = TQulPicture>
    static std::unique_ptr<T> CreateFromFile(const QString& fileName)
    {
        auto picture = std::make_unique<T>();
        picture->LoadFromFile(fileName);
        return picture;
    }
    template <class T = TQulPicture>
    static std::unique_ptr<T> CreateFromBuffer(const void* buffer, qsizetype length)
    {
        auto picture = std::make_unique<T>();
        picture->LoadFromBuffer(buffer, length);
        return picture;
    }

    TGdipStatus LoadFromFile(const QString& fileName);
    // A resource of the program (a Qt resource path such as ":/images/logo.png");
    // a missing one clears the picture.
    TGdipStatus LoadFromResourceName(const QString& resourceName);
    // The bytes from the device's position to its end.
    TGdipStatus LoadFromStream(QIODevice& stream);
    TGdipStatus LoadFromBuffer(const void* buffer, qsizetype length);
    // Decodes the device's bytes from its position on, without clearing first;
    // a failure clears the picture.
    TGdipStatus LoadFromIStream(QIODevice& stream);

    // From a decoded bitmap (saved freshly encoded later).
    void Assign(const QImage& bitmap);
    void Assign(const TQulPicture& source);

    void Draw(QPainter& canvas, const QRect& rect) const;
    void Draw(QPainter& canvas, const QRect& dst, const QRect& src) const;
    // The part `src` (in `unit`) into `dst`, adjusted by `attributes` (none when null).
    void Draw(QPainter& canvas, const QRect& dst, const QRect& src, const TImageAttributes* attributes,
              TUnit unit) const;

    bool Empty() const { return !fHasContent; }
    int Width() const { return int(fWidth); }
    int Height() const { return int(fHeight); }
    const QImage& NativeImage() const { return fImage; }

    TGDIPPictureType GetImageFormat() const;
    static TPictureClass IsPicture(const QString& fileName);
    // The picture's rectangle scaled down so that no side exceeds `maxPixelsForBiggestSide`.
    QRect RectNotBiggerThan(int maxPixelsForBiggestSide) const;

    // Encodes the picture into `stream`. JPEG takes `compressionQuality` when it
    // is 0 or more; TIFF takes a compression code of 2..6 (else 2, LZW).
    // `ifBitmapSetResolution` (dots per inch) is stored with pictures made from bitmaps.
    TGdipStatus SaveAs(QIODevice& stream, TGDIPPictureType format, int compressionQuality = 80,
                       float ifBitmapSetResolution = 0) const;
    // The loaded bytes as they were, or the picture encoded in its class's format.
    void SaveInternalToStream(QIODevice& stream) const;
    virtual void SaveToStream(QIODevice& stream) const;

    // A new 24-bit bitmap of the picture; null without content.
    QImage ToBitmap() const;

protected:
    void Clear();
    // The format this class saves in; none for the plain picture (its own format).
    virtual std::optional<TGDIPPictureType> ClassFormat() const { return std::nullopt; }
    TGdipStatus Decode(int imageIndex);
    QByteArray EncodedBytes() const { return fGlobal; }

private:
    bool fHasContent = false;
    quint32 fWidth = 0, fHeight = 0;
    QImage fImage;
    QByteArray fGlobal;     // the encoded bytes the picture was loaded from
    QByteArray fRawFormat;  // the codec that decoded them
    bool fAssignedFromBitmap = false;
};

class TPngImage : public TQulPicture {
protected:
    std::optional<TGDIPPictureType> ClassFormat() const override { return TGDIPPictureType::gptPNG; }
};

class TGifImage : public TQulPicture {
protected:
    std::optional<TGDIPPictureType> ClassFormat() const override { return TGDIPPictureType::gptGIF; }
};

class TJpegImage : public TQulPicture {
public:
    int CompressionQuality() const { return fCompressionQuality; }
    void SetCompressionQuality(int quality) { fCompressionQuality = quality; }
    // Always encodes, at CompressionQuality.
    void SaveToStream(QIODevice& stream) const override;

protected:
    std::optional<TGDIPPictureType> ClassFormat() const override { return TGDIPPictureType::gptJPG; }

private:
    int fCompressionQuality = 80;
};

class TTiffImage : public TQulPicture {
public:
    int GetPageCount() const;
    int ActivePageIndex() const { return fActivePage; }
    // std::out_of_range "Invalid Page Index" outside 0..GetPageCount() - 1.
    void SetActivePageIndex(int value);
    // The page `index` as a bitmap; the active page stays selected.
    void ExtractPage(int index, QImage& bitmap);

protected:
    std::optional<TGDIPPictureType> ClassFormat() const override { return TGDIPPictureType::gptTIF; }

private:
    void CheckPageIndex(int index) const;
    int fActivePage = 0;
};

// The picture kinds registered for file extensions (by RegisterPictures).
struct TRegisteredPicture {
    QString extension;  // without the dot, lower case
    TPictureClass pictureClass;
    QString description;
};

// The class name without its leading "T" ("Bitmap", "Metafile", "Icon") and,
// for the picture classes of this unit, without its trailing "Image" ("Jpeg").
QString PictureClassDescription(TPictureClass pictureClass);

// Makes the engine when there is none, then registers jpg, jpeg, png, gif, tif
// and tiff with their classes, once.
void RegisterPictures();
const std::vector<TRegisteredPicture>& RegisteredPictures();
// The class registered for a file's extension (ignoring case); None when unregistered.
TPictureClass RegisteredPictureClass(const QString& fileName);

} // namespace qpdf
