/*
 * Gives pictures a load, draw and save cycle over Qt's image codecs. Each load path keeps the
 * encoded bytes in fGlobal and decodes them in Decode, which fills in the image, size and format
 * name, or clears everything on failure. A picture assigned from a QImage keeps no encoded bytes
 * and is flagged, so saving re-encodes it through SaveAs, while a decoded picture writes its
 * original bytes back. Most calls do nothing or fail while the process-wide engine lacks its
 * codecs. The TIFF class moves between pages by decoding the kept bytes again, and a small
 * registry maps file extensions to picture classes.
 */
#include "pdf/GdiPlusPictures.h"

#include "platform/RegularFile.h"
#include "platform/gif/GifEncoder.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMutexLocker>
#include <QPainter>

#include <algorithm>

#include <stdexcept>

namespace qpdf {

namespace {

// Quality used when a picture is re-encoded for its own stream and for page extraction.
constexpr int kDefaultQuality = 80;
// Compression codes of TIFF encoding: LZW, the two CCITT fax codes, RLE, none.
constexpr int kTiffLzw = 2;
// Of the TIFF codes 2..6, only this one maps to Qt's uncompressed mode; the rest become LZW in
// SaveAs.
constexpr int kTiffNone = 6;
// The Qt TIFF codec knows no compression (0) and LZW (1).
constexpr int kQtTiffNone = 0, kQtTiffLzw = 1;

// Calling it creates a plain engine when the slot is empty. It is true only when that engine found
// its codecs.
bool EngineReady()
{
    const TGDIPlus* engine = GdiPlusEngine();
    return engine && engine->Exists();
}

// Qt writer names per picture type; a value outside the enum falls to bmp.
const char* CodecName(TGDIPPictureType format)
{
    switch (format) {
    case TGDIPPictureType::gptGIF: return "gif";
    case TGDIPPictureType::gptPNG: return "png";
    case TGDIPPictureType::gptJPG: return "jpeg";
    case TGDIPPictureType::gptBMP: return "bmp";
    case TGDIPPictureType::gptTIF: return "tiff";
    }
    return "bmp";
}

} // namespace

// Resets to the empty state: no content, not bitmap-made, zero size, no encoded bytes and no
// format name.
void TQulPicture::Clear()
{
    fHasContent = false;
    fAssignedFromBitmap = false;
    fWidth = fHeight = 0;
    fImage = QImage();
    fGlobal.clear();
    fRawFormat.clear();
}

TGdipStatus TQulPicture::LoadFromFile(const QString& fileName)
{
    // Clearing first means a failed load leaves an empty picture, not the previous one.
    Clear();
    if (!EngineReady())
        return TGdipStatus::stInvalidParameter;
    QFile file(fileName);
    if (!OpenRegularFile(file))
        return TGdipStatus::stFileNotFound;
    return LoadFromStream(file);
}

TGdipStatus TQulPicture::LoadFromResourceName(const QString& resourceName)
{
    Clear();
    // Only Qt resource paths starting with ':' are taken. The engine check happens later, in
    // LoadFromStream.
    if (!resourceName.startsWith(u':'))
        return TGdipStatus::stInvalidParameter;
    QFile resource(resourceName);
    if (!resource.open(QIODevice::ReadOnly))
        return TGdipStatus::stFileNotFound;
    return LoadFromStream(resource);
}

TGdipStatus TQulPicture::LoadFromStream(QIODevice& stream)
{
    Clear();
    if (!EngineReady())
        return TGdipStatus::stInvalidParameter;
    return LoadFromIStream(stream);
}

// Does not clear first, but every path past the engine check either clears or decodes. Reads from
// the device's current position to its end.
TGdipStatus TQulPicture::LoadFromIStream(QIODevice& stream)
{
    if (!EngineReady())
        return TGdipStatus::stInvalidParameter;
    const QByteArray bytes = stream.readAll();
    if (bytes.isEmpty()) {
        Clear();
        return TGdipStatus::stInvalidParameter;
    }
    fGlobal = bytes;
    fAssignedFromBitmap = false;
    return Decode(0);
}

// The bytes are copied, so the caller may free its buffer after the call. A null buffer or
// non-positive length is refused after clearing.
TGdipStatus TQulPicture::LoadFromBuffer(const void* buffer, qsizetype length)
{
    Clear();
    if (!EngineReady() || !buffer || length <= 0)
        return TGdipStatus::stInvalidParameter;
    fGlobal = QByteArray(static_cast<const char*>(buffer), length);
    return Decode(0);
}

// The content, not a file name, picks the codec. Index 0 reads the first image without seeking; a
// larger index the reader cannot reach clears the picture.
TGdipStatus TQulPicture::Decode(int imageIndex)
{
    // Works on a local copy because the failure paths call Clear, which empties fGlobal.
    const QByteArray bytes = fGlobal;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (imageIndex > 0 && !reader.jumpToImage(imageIndex)) {
        Clear();
        return TGdipStatus::stInvalidParameter;
    }
    // Taken before read; GetImageFormat later maps this name to a picture type.
    const QByteArray format = reader.format();
    const QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        // Bytes no codec recognises give UnknownImageFormat; any other read failure gives
        // GenericError. Both leave the picture cleared.
        const bool unknown = reader.error() == QImageReader::UnsupportedFormatError;
        Clear();
        return unknown ? TGdipStatus::stUnknownImageFormat : TGdipStatus::stGenericError;
    }
    fGlobal = bytes;
    fRawFormat = format;
    fImage = image;
    fWidth = quint32(image.width());
    fHeight = quint32(image.height());
    fHasContent = true;
    return TGdipStatus::stOk;
}

// Keeps only the decoded image; with no encoded bytes and the bitmap flag set, saving must
// re-encode. A zero-sized image is stored but counts as no content.
void TQulPicture::Assign(const QImage& bitmap)
{
    Clear();
    if (!EngineReady() || bitmap.isNull())
        return;
    fImage = bitmap;
    fWidth = quint32(bitmap.width());
    fHeight = quint32(bitmap.height());
    fAssignedFromBitmap = true;
    fHasContent = fWidth > 0 && fHeight > 0;
}

// Copies by encoding the source into memory and decoding it back, so the copy gets its own bytes
// and format name. An empty source or absent engine leaves this picture empty.
void TQulPicture::Assign(const TQulPicture& source)
{
    if (&source == this)
        return;
    if (!EngineReady() || source.Empty()) {
        Clear();
        return;
    }
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    source.SaveToStream(buffer);
    // Rewinds, since the write left the position at the end.
    buffer.seek(0);
    LoadFromStream(buffer);
}

void TQulPicture::Draw(QPainter& canvas, const QRect& rect) const
{
    // Every Draw overload does nothing without content or while the engine lacks codecs.
    if (fHasContent && EngineReady())
        canvas.drawImage(rect, fImage);
}

void TQulPicture::Draw(QPainter& canvas, const QRect& dst, const QRect& src) const
{
    if (fHasContent && EngineReady())
        canvas.drawImage(dst, fImage, src);
}

void TQulPicture::Draw(QPainter& canvas, const QRect& dst, const QRect& src, const TImageAttributes* attributes,
                       TUnit unit) const
{
    // Going through DrawImageRectRect means src is read in unit and the pixels are adjusted by
    // attributes.
    if (fHasContent && EngineReady())
        DrawImageRectRect(canvas, fImage, dst, src, attributes, unit);
}

TGDIPPictureType TQulPicture::GetImageFormat() const
{
    // The format name is compared case-insensitively. No content, a bitmap-made picture (which has
    // no name) or an unlisted name gives BMP.
    if (!fHasContent || !EngineReady())
        return TGDIPPictureType::gptBMP;
    const QByteArray f = fRawFormat.toLower();
    if (f == "gif")
        return TGDIPPictureType::gptGIF;
    if (f == "png")
        return TGDIPPictureType::gptPNG;
    if (f == "jpeg" || f == "jpg")
        return TGDIPPictureType::gptJPG;
    if (f == "tiff" || f == "tif")
        return TGDIPPictureType::gptTIF;
    return TGDIPPictureType::gptBMP;
}

// Classifies by extension alone, without opening the file: "photo.JPG" gives Jpeg, and a name
// without an extension gives None.
TPictureClass TQulPicture::IsPicture(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == u"bmp")
        return TPictureClass::Bitmap;
    if (ext == u"emf" || ext == u"wmf")
        return TPictureClass::Metafile;
    if (ext == u"ico")
        return TPictureClass::Icon;
    if (ext == u"jpg" || ext == u"jpeg")
        return TPictureClass::Jpeg;
    if (ext == u"png")
        return TPictureClass::Png;
    if (ext == u"gif")
        return TPictureClass::Gif;
    if (ext == u"tif" || ext == u"tiff")
        return TPictureClass::Tiff;
    return TPictureClass::None;
}

QRect TQulPicture::RectNotBiggerThan(int maxPixelsForBiggestSide) const
{
    // Keeps the ratio using truncating 64-bit integer division: with a limit of 100, 400x200 gives
    // 100x50, 300x200 gives 100x66 and 200x400 gives 50x100. A square goes through the height
    // branch, and sizes already within the limit come back unchanged.
    const qint64 w = fWidth, h = fHeight, max = maxPixelsForBiggestSide;
    QRect result(0, 0, int(w), int(h));
    if (!fHasContent || w == 0 || h == 0)
        return result;
    if (h < w) {
        if (w > max)
            result = QRect(0, 0, int(max), int(max * h / w));
    } else if (h > max) {
        result = QRect(0, 0, int(max * w / h), int(max));
    }
    return result;
}

TGdipStatus TQulPicture::SaveAs(QIODevice& stream, TGDIPPictureType format, int compressionQuality,
                                float ifBitmapSetResolution) const
{
    if (!EngineReady() || fImage.isNull())
        return TGdipStatus::stInvalidParameter;
    QImage image = fImage;
    // Resolution is stamped only on bitmap-made pictures: 300 dpi becomes qRound(11811.02) = 11811
    // dots per metre.
    if (ifBitmapSetResolution != 0 && fAssignedFromBitmap) {
        const int dotsPerMeter = qRound(ifBitmapSetResolution / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
    }
    // GIF goes through the gif encoder rather than Qt, and an empty result counts as failure.
    if (format == TGDIPPictureType::gptGIF) {
        const QByteArray bytes = gif::EncodePicture(image);
        if (bytes.isEmpty())
            return TGdipStatus::stGenericError;
        return stream.write(bytes) == bytes.size() ? TGdipStatus::stOk : TGdipStatus::stWin32Error;
    }
    // Encoding into memory first means a failed encode writes nothing to stream; a short write to
    // stream gives Win32Error.
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, CodecName(format));
    if (!writer.canWrite())
        return TGdipStatus::stNotImplemented;
    // A negative quality keeps the writer's default.
    if (format == TGDIPPictureType::gptJPG && compressionQuality >= 0)
        writer.setQuality(compressionQuality);
    if (format == TGDIPPictureType::gptTIF) {
        // For TIFF the quality argument is a compression code. Codes 2..6 are taken, and anything
        // else, such as 80, means LZW.
        const int code = compressionQuality >= 2 && compressionQuality <= 6 ? compressionQuality : kTiffLzw;
        // The fax and run-length codes have no encoder here: they are written LZW.
        writer.setCompression(code == kTiffNone ? kQtTiffNone : kQtTiffLzw);
    }
    if (!writer.write(image))
        return TGdipStatus::stGenericError;
    const QByteArray& bytes = encoded.data();
    if (stream.write(bytes) != bytes.size())
        return TGdipStatus::stWin32Error;
    return TGdipStatus::stOk;
}

void TQulPicture::SaveInternalToStream(QIODevice& stream) const
{
    if (!EngineReady() || fImage.isNull())
        return;
    // Bytes loaded from encoded data are written verbatim, keeping their format and quality. A
    // bitmap-made picture is encoded in the class format or, without one, as BMP, because it has
    // no format name.
    if (!fGlobal.isEmpty() && !fAssignedFromBitmap) {
        stream.write(fGlobal);
        return;
    }
    SaveAs(stream, ClassFormat().value_or(GetImageFormat()), kDefaultQuality, 0);
}

void TQulPicture::SaveToStream(QIODevice& stream) const
{
    SaveInternalToStream(stream);
}

QImage TQulPicture::ToBitmap() const
{
    if (!fHasContent)
        return {};
    // Flattens onto white in 24 bits, so transparent areas come out white.
    QImage bitmap(int(fWidth), int(fHeight), QImage::Format_RGB888);
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    Draw(painter, bitmap.rect());
    return bitmap;
}

void TJpegImage::SaveToStream(QIODevice& stream) const
{
    // Always re-encodes as JPEG at the object's quality, even when original bytes are kept.
    SaveAs(stream, TGDIPPictureType::gptJPG, fCompressionQuality, 0);
}

int TTiffImage::GetPageCount() const
{
    // No image means zero pages. Otherwise a reader over the kept bytes counts them, and a count
    // below one is reported as one.
    if (NativeImage().isNull())
        return 0;
    QByteArray bytes = EncodedBytes();
    if (bytes.isEmpty())
        return 1; // made from a bitmap: one page
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return qMax(reader.imageCount(), 1);
}

void TTiffImage::CheckPageIndex(int index) const
{
    // Throws before any state changes, for a picture without pages or an index outside 0..count-1.
    const int count = GetPageCount();
    if (count == 0 || index < 0 || index >= count)
        throw std::out_of_range("Invalid Page Index");
}

void TTiffImage::SetActivePageIndex(int value)
{
    CheckPageIndex(value);
    // Only kept bytes need decoding; the page index is stored after the decode.
    if (!EncodedBytes().isEmpty())
        Decode(value);
    fActivePage = value;
}

void TTiffImage::ExtractPage(int index, QImage& bitmap)
{
    CheckPageIndex(index);
    // Restores the active page when the call ends, even if saving throws. It is declared after the
    // index check, so a refused index decodes nothing.
    struct Reselect {
        TTiffImage& Self;
        ~Reselect()
        {
            if (!Self.EncodedBytes().isEmpty())
                Self.Decode(Self.fActivePage);
        }
    } reselect{*this};
    if (!EncodedBytes().isEmpty())
        Decode(index);
    QBuffer encoded;
    encoded.open(QIODevice::ReadWrite);
    // Passing the page through BMP bytes gives bitmap a freshly decoded copy rather than sharing
    // fImage.
    SaveAs(encoded, TGDIPPictureType::gptBMP, kDefaultQuality, 0);
    bitmap.loadFromData(encoded.data(), "BMP");
}

namespace {

std::vector<TRegisteredPicture>& Registry()
{
    // Filled once by RegisterPictures.
    static std::vector<TRegisteredPicture> registry;
    return registry;
}

} // namespace

QString PictureClassDescription(TPictureClass pictureClass)
{
    switch (pictureClass) {
    case TPictureClass::Bitmap: return QStringLiteral("Bitmap");
    case TPictureClass::Metafile: return QStringLiteral("Metafile");
    case TPictureClass::Icon: return QStringLiteral("Icon");
    case TPictureClass::Jpeg: return QStringLiteral("Jpeg");
    case TPictureClass::Png: return QStringLiteral("Png");
    case TPictureClass::Gif: return QStringLiteral("Gif");
    case TPictureClass::Tiff: return QStringLiteral("Tiff");
    case TPictureClass::None: break;
    }
    // None gives an empty string.
    return {};
}

void RegisterPictures()
{
    // Runs before the lock, so the engine exists when registration starts.
    GdiPlusEngine(); // made when there is none
    QMutexLocker lock(&GdiPlusLock());
    std::vector<TRegisteredPicture>& registry = Registry();
    // Any Tiff entry means registration already ran, so repeated calls add nothing.
    if (std::any_of(registry.begin(), registry.end(),
                    [](const TRegisteredPicture& r) { return r.pictureClass == TPictureClass::Tiff; }))
        return;
    const std::pair<const char*, TPictureClass> extensions[] = {
        {"jpg", TPictureClass::Jpeg}, {"jpeg", TPictureClass::Jpeg}, {"png", TPictureClass::Png},
        {"gif", TPictureClass::Gif},  {"tif", TPictureClass::Tiff},  {"tiff", TPictureClass::Tiff},
    };
    for (const auto& [extension, pictureClass] : extensions)
        registry.push_back({QString::fromLatin1(extension), pictureClass, PictureClassDescription(pictureClass)});
}

const std::vector<TRegisteredPicture>& RegisteredPictures()
{
    return Registry();
}

TPictureClass RegisteredPictureClass(const QString& fileName)
{
    // Before RegisterPictures runs, every name gives None. So do bmp, emf and the other extensions
    // this list omits.
    const QString extension = QFileInfo(fileName).suffix().toLower();
    for (const TRegisteredPicture& r : Registry())
        if (r.extension == extension)
            return r.pictureClass;
    return TPictureClass::None;
}

} // namespace qpdf
