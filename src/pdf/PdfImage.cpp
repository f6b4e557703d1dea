// Images and the external-object list of TPdfDocument.
#include "pdf/PdfImage.h"

#include "pdf/GdiPlusPictures.h"
#include "pdf/PdfCanvas.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfJpeg.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>

#include <fstream>
#include <iterator>
#include <memory>

namespace qpdf {

// Builds a 128-bit fingerprint from the palette, if any, and then every row. Two CRC-32C lanes
// start from different seeds, and the other two words add up the running values of those lanes.
qul::THash128Rec BitmapFingerprint(const QImage& image)
{
    qul::THash128Rec h{};
    h.c[1] = 0x5376F6B9;
    h.c[2] = 0x932688C1;
    h.c[3] = 0xBA0A537D;
    auto feed = [&](const void* block, std::size_t len) {
        h.c[0] = qul::crc32c(h.c[0], block, len);
        h.c[1] = qul::crc32c(h.c[1], block, len);
        h.c[2] += h.c[0];
        h.c[3] += h.c[1];
    };
    const QList<QRgb> palette = image.colorTable();
    if (!palette.isEmpty())
        feed(palette.constData(), std::size_t(palette.size()) * sizeof(QRgb));
    // Rows are padded to 32 bits, as in Qt's scan lines. For example, width 10 at depth 24 is 240
    // bits, which gives 8 words, or 32 bytes per row.
    const std::size_t rowBytes = std::size_t((image.width() * image.depth() + 31) / 32 * 4);
    for (int y = 0; y < image.height(); ++y)
        feed(image.constScanLine(y), rowBytes);
    return h;
}

// Converts to non-premultiplied ARGB32 and stops at the first pixel whose alpha is below 255.
// Images without an alpha channel are never scanned.
bool HasSeeThroughPixels(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return false;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return true;
    }
    return false;
}

TPdfImage::TPdfImage(TPdfDocument* aDoc, bool dontAddToFXref) : TPdfXObject(aDoc, dontAddToFXref) {}

TPdfImage::TPdfImage(TPdfDocument* aDoc, const QImage& aImage, bool dontAddToFXref)
    : TPdfImage(aDoc, aImage, QColor(), dontAddToFXref)
{
}

TPdfImage::TPdfImage(TPdfDocument* aDoc, const QImage& aImage, const QColor& transparentColor,
                     bool dontAddToFXref)
    : TPdfXObject(aDoc, dontAddToFXref)
{
    WriteBitmap(aImage, transparentColor);
}

TPdfImage::TPdfImage(TPdfDocument* aDoc, const TQulPicture& aPicture, bool dontAddToFXref)
    : TPdfXObject(aDoc, dontAddToFXref)
{
    // Only a non-empty TJpegImage keeps its JPEG data. Every other picture goes through its
    // bitmap.
    const auto* jpeg = dynamic_cast<const TJpegImage*>(&aPicture);
    if (!jpeg || jpeg->Empty()) {
        WriteBitmap(aPicture.ToBitmap(), QColor());
        return;
    }
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    // A nonzero forced quality re-encodes the JPEG at that quality. Otherwise the picture's own
    // encoded bytes are written.
    const int quality = FDoc ? FDoc->ForceJPEGCompression() : 0;
    if (quality != 0)
        jpeg->SaveAs(encoded, TGDIPPictureType::gptJPG, quality);
    else
        jpeg->SaveInternalToStream(encoded);
    const std::string bytes = encoded.data().toStdString();
    fPixelWidth = jpeg->Width();
    fPixelHeight = jpeg->Height();
    FAttributes->AddItem("Type", std::string_view("XObject"));
    FAttributes->AddItem("Subtype", std::string_view("Image"));
    // a grey JPEG has one component: RGB would not match its data
    TJpegFrameInfo info;
    // When the frame header cannot be parsed, grey stays false and the image is declared
    // DeviceRGB.
    const bool grey =
        GetJpegFrameInfo(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), info) &&
        info.Components == 1;
    FAttributes->AddItem("ColorSpace", std::string_view(grey ? "DeviceGray" : "DeviceRGB"));
    FFilter = "DCTDecode";
    FWriter->Add(bytes);
    FAttributes->AddItem("Width", fPixelWidth);
    FAttributes->AddItem("Height", fPixelHeight);
    FAttributes->AddItem("BitsPerComponent", 8);
}

void TPdfImage::WriteBitmap(const QImage& aImage, const QColor& transparentColor)
{
    fPixelWidth = aImage.width();
    fPixelHeight = aImage.height();
    FAttributes->AddItem("Type", std::string_view("XObject"));
    FAttributes->AddItem("Subtype", std::string_view("Image"));
    const QImage::Format f = aImage.format();
    // Monochrome and 8-bit indexed images become one byte per pixel against a palette. The
    // transparent colour and any alpha are not applied on this path.
    if (f == QImage::Format_Mono || f == QImage::Format_MonoLSB || f == QImage::Format_Indexed8) {
        WriteIndexed(aImage.convertToFormat(QImage::Format_Indexed8));
    } else {
        WriteRGB(aImage);
        if (transparentColor.isValid())
            WriteColourKey(transparentColor);
        else if (HasSeeThroughPixels(aImage))
            WriteAlphaMask(aImage);
    }
    FAttributes->AddItem("Width", fPixelWidth);
    FAttributes->AddItem("Height", fPixelHeight);
    FAttributes->AddItem("BitsPerComponent", 8);
}

void TPdfImage::WriteIndexed(const QImage& image)
{
    QList<QRgb> palette = image.colorTable();
    // The palette is padded to 256 entries so that the highest index 255 matches a lookup string
    // of 256 colours. An empty palette, or one with more than 256 entries, throws.
    if (palette.isEmpty() || palette.size() > 256)
        throw EPdfInvalidValue("TPdfImage");
    palette.resize(256, qRgb(0, 0, 0));
    auto* space = new TPdfArray(FAttributes->ObjectMgr());
    space->AddItem(new TPdfName("Indexed"));
    space->AddItem(new TPdfName("DeviceRGB"));
    space->AddItem(new TPdfNumber(255));
    std::string hex = "<";
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Each entry is six hex digits followed by a space, for example qRgb(255, 0, 16) gives "FF0010
    // ".
    for (const QRgb c : palette) {
        for (const int v : {qRed(c), qGreen(c), qBlue(c)}) {
            hex += kHex[v >> 4];
            hex += kHex[v & 15];
        }
        hex += ' ';
    }
    hex += '>';
    space->AddItem(new TPdfRawText(hex));
    FAttributes->AddItem("ColorSpace", space);
    // Only width bytes of each row are written, which leaves out Qt's row padding.
    for (int y = 0; y < image.height(); ++y)
        FWriter->Add(image.constScanLine(y), std::size_t(image.width()));
}

void TPdfImage::WriteRGB(const QImage& image)
{
    FAttributes->AddItem("ColorSpace", std::string_view("DeviceRGB"));
    // RGB32 and ARGB32 keep blue, green, red, alpha in memory on little-endian machines;
    // RGB888 keeps red, green, blue.
    if (image.format() == QImage::Format_RGB888) {
        for (int y = 0; y < image.height(); ++y)
            FWriter->Add(image.constScanLine(y), std::size_t(image.width()) * 3);
        return;
    }
    // Other formats are converted to RGB32, and each pixel is written as red, green and blue,
    // dropping alpha.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const char px[3] = {char(qRed(line[x])), char(qGreen(line[x])), char(qBlue(line[x]))};
            FWriter->Add(px, 3);
        }
    }
}

void TPdfImage::WriteColourKey(const QColor& key)
{
    // The Mask array holds a minimum and maximum per component, both equal to the key. Only that
    // exact colour is masked, for example key (255, 0, 255) gives [255 255 0 0 255 255].
    auto* mask = new TPdfArray(FAttributes->ObjectMgr());
    for (const int v : {key.red(), key.green(), key.blue()}) {
        mask->AddItem(new TPdfReal(v));
        mask->AddItem(new TPdfReal(v));
    }
    FAttributes->AddItem("Mask", mask);
}

// The alpha as a grey soft mask of the same size; PDF/A-1 allows no soft masks,
// so there a pixel less than half opaque is cut out by a stencil mask instead.
void TPdfImage::WriteAlphaMask(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const bool stencil = FDoc && FDoc->PDFA1();
    auto* mask = new TPdfXObject(FDoc);
    TPdfDictionary* a = mask->Attributes();
    a->AddItem("Type", std::string_view("XObject"));
    a->AddItem("Subtype", std::string_view("Image"));
    a->AddItem("Width", fPixelWidth);
    a->AddItem("Height", fPixelHeight);
    if (stencil) {
        a->AddItem("ImageMask", new TPdfBoolean(true));
        a->AddItem("BitsPerComponent", 1);
    } else {
        a->AddItem("ColorSpace", std::string_view("DeviceGray"));
        a->AddItem("BitsPerComponent", 8);
    }
    std::string row;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        // A stencil row packs eight pixels per byte, most significant bit first. Width 10 takes 2
        // bytes, and pixel 9 sets bit 0x40 of byte 1. A soft-mask row has one alpha byte per
        // pixel.
        row.assign(stencil ? std::size_t((argb.width() + 7) / 8) : std::size_t(argb.width()), '\0');
        for (int x = 0; x < argb.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (!stencil)
                row[std::size_t(x)] = char(alpha);
            else if (alpha < 128) // 1: masked out
                row[std::size_t(x / 8)] = char(row[std::size_t(x / 8)] | (0x80 >> (x % 8)));
        }
        mask->Writer().Add(row.data(), row.size());
    }
    // The stencil goes under Mask and the grey soft mask under SMask, each as a separate image
    // object.
    FAttributes->AddItem(stencil ? "Mask" : "SMask", mask);
}

TPdfImage* TPdfImage::CreateJpegDirect(TPdfDocument* aDoc, std::string jpegBytes, bool dontAddToFXref)
{
    auto* image = new TPdfImage(aDoc, dontAddToFXref);
    TJpegFrameInfo info;
    // With an unreadable header, the image gets a fresh empty attribute dictionary and no filter,
    // and the bytes are not written.
    if (!GetJpegFrameInfo(reinterpret_cast<const std::uint8_t*>(jpegBytes.data()), jpegBytes.size(), info)) {
        image->FAttributes = std::make_unique<TPdfDictionary>(aDoc ? aDoc->Xref() : nullptr);
        image->FFilter.clear();
        return image;
    }
    image->fPixelWidth = info.Width;
    image->fPixelHeight = info.Height;
    TPdfDictionary* a = image->FAttributes.get();
    a->AddItem("Type", std::string_view("XObject"));
    a->AddItem("Subtype", std::string_view("Image"));
    image->FFilter = "DCTDecode";
    image->FWriter->Add(jpegBytes);
    a->AddItem("Width", info.Width);
    a->AddItem("Height", info.Height);
    // Only one or three components set a colour space; other counts leave ColorSpace out.
    if (info.Components == 1)
        a->AddItem("ColorSpace", std::string_view("DeviceGray"));
    else if (info.Components == 3)
        a->AddItem("ColorSpace", std::string_view("DeviceRGB"));
    a->AddItem("BitsPerComponent", 8);
    return image;
}

TPdfImage* TPdfImage::CreateJpegDirectFromFile(TPdfDocument* aDoc, const std::string& fileName,
                                               bool dontAddToFXref)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw EPdfInvalidValue("TPdfImage: cannot read " + fileName);
    // Reads the whole file into memory; a file that cannot be opened throws.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return CreateJpegDirect(aDoc, std::move(bytes), dontAddToFXref);
}

// ---- the document's external objects ------------------------------------------

int TPdfDocument::RegisterXObject(TPdfObject* aObject, std::string_view aName)
{
    // Throws for a null object, and for a stream whose Type is not XObject. The object is added to
    // the cross-reference table only if it is not indirect yet.
    auto* stream = dynamic_cast<TPdfStream*>(aObject);
    if (!aObject)
        throw EPdfInvalidValue("RegisterXObject: no AObject");
    if (!stream || stream->Attributes()->TypeOf() != "XObject")
        throw EPdfInvalidValue("RegisterXObject: no XObject");
    if (aObject->ObjectType() != TPdfObjectType::otIndirectObject)
        FXref->AddObject(aObject);
    // An object that already has a Name entry has been registered once, so it is not listed again
    // and -1 is returned.
    if (stream->Attributes()->ValueByName("Name"))
        return -1;
    if (GetXObject(aName))
        throw EPdfInvalidValue("RegisterXObject: dup name " + std::string(aName));
    // The list holds object numbers. The returned index is the object's position in it, and
    // GetXObjectIndex looks names up by that position.
    FXObjectList.push_back(aObject->ObjectNumber());
    stream->Attributes()->AddItem("Name", aName);
    return int(FXObjectList.size()) - 1;
}

void TPdfDocument::AddXObject(std::string_view aName, TPdfXObject* aXObject)
{
    // an object the cross-reference table does not hold yet is freed when refused
    if (aXObject && aXObject->OwnedByContainer())
        throw EPdfInvalidOperation("AddXObject: " + std::string(aName) + " belongs to a container");
    std::unique_ptr<TPdfXObject> refused;
    // Only a direct object, one the table does not hold yet, is owned here, so the throws below
    // free it. An indirect object is left to the table.
    if (aXObject && aXObject->ObjectType() == TPdfObjectType::otDirectObject)
        refused.reset(aXObject);
    if (GetXObject(aName))
        throw EPdfInvalidValue("AddXObject: dup name " + std::string(aName));
    if (!aXObject || aXObject->Attributes()->TypeOf() != "XObject" || !aXObject->Attributes()->ValueByName("Subtype"))
        throw EPdfInvalidValue("AddXObject: invalid TPdfImage " + std::string(aName));
    // The table is given the object before ownership is released, so nothing owns it twice.
    if (refused) {
        FXref->AddObject(aXObject);
        refused.release(); // the table holds it now
    }
    RegisterXObject(aXObject, aName);
}

TPdfXObject* TPdfDocument::GetXObject(std::string_view aName) const
{
    const int i = GetXObjectIndex(aName);
    // The listed number is resolved through the cross-reference table; an object that is not a
    // TPdfXObject yields null.
    return i < 0 ? nullptr : dynamic_cast<TPdfXObject*>(FXref->GetObject(FXObjectList[std::size_t(i)]));
}

int TPdfDocument::GetXObjectIndex(std::string_view aName) const
{
    // A linear scan comparing each object's Name entry, so lookups cost one pass over the list.
    for (std::size_t i = 0; i < FXObjectList.size(); ++i) {
        auto* x = dynamic_cast<TPdfStream*>(FXref->GetObject(FXObjectList[i]));
        if (x && x->Attributes()->PdfTextValueByName("Name") == aName)
            return int(i);
    }
    return -1;
}

std::string TPdfDocument::GetXObjectImageName(const qul::THash128Rec& hash, int width, int height) const
{
    if (hash.Lo == 0 && hash.Hi == 0)
        return {};
    // An image is reused only when it has the same pixel size and both halves of its fingerprint
    // match.
    for (const int number : FXObjectList) {
        auto* image = dynamic_cast<TPdfImage*>(FXref->GetObject(number));
        if (image && image->PixelWidth() == width && image->PixelHeight() == height &&
            image->Hash().Lo == hash.Lo && image->Hash().Hi == hash.Hi)
            return image->Attributes()->PdfTextValueByName("Name");
    }
    return {};
}

std::string TPdfDocument::CreateOrGetImage(const QImage& bitmap, const TPdfBox* drawAt, const TPdfBox* clipRc,
                                           const QColor& transparentColor)
{
    if (bitmap.isNull())
        return {};
    qul::THash128Rec hash{};
    std::string name;
    // With reuse turned off, no fingerprint is computed and no lookup is made, so every call
    // creates a new image.
    if (!fForceNoBitmapReuse) {
        hash = BitmapFingerprint(bitmap);
        if (transparentColor.isValid()) // the same pixels with a colour key are another image
            hash.c[2] ^= transparentColor.rgb() | 0x1000000u;
        name = GetXObjectImageName(hash, bitmap.width(), bitmap.height());
    }
    if (name.empty()) {
        // The name number is the current list size, for example "QulImg3" when three objects are
        // listed.
        name = "QulImg" + std::to_string(XObjectCount());
        TPdfImage* image;
        // JPEG has no transparency: a picture with see-through pixels stays lossless
        const bool seeThrough = transparentColor.isValid() || HasSeeThroughPixels(bitmap);
        if (fForceJPEGCompression > 0 && !seeThrough) {
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(fForceJPEGCompression);
            if (!writer.write(bitmap.convertToFormat(QImage::Format_RGB32)))
                throw PdfError("JPEG compression of a bitmap failed: " + writer.errorString().toStdString());
            // The JPEG path calls RegisterXObject directly, and the lossless path goes through
            // AddXObject and its checks.
            image = TPdfImage::CreateJpegDirect(this, jpeg.toStdString());
            RegisterXObject(image, name);
        } else {
            image = new TPdfImage(this, bitmap, transparentColor);
            AddXObject(name, image);
        }
        // The fingerprint is stored so that later calls with the same pixels find this image.
        image->SetHash(hash);
    }
    if (drawAt)
        DrawXObject(name, *drawAt, clipRc);
    return name;
}

void TPdfDocument::DrawXObject(std::string_view aName, const TPdfBox& drawAt, const TPdfBox* clipRc)
{
    TPdfXObject* object = GetXObject(aName);
    TPdfPage* page = FCanvas ? FCanvas->PageOrNull() : nullptr;
    if (!page)
        page = fCurrentPage;
    TPdfDictionary* resources = page ? page->PdfDictionaryByName("Resources") : nullptr;
    TPdfDictionary* xobjects = resources ? resources->PdfDictionaryByName("XObject") : nullptr;
    if (!page || !object || !xobjects || !page->Contents())
        throw EPdfInvalidOperation("DrawXObject");
    xobjects->AddItem(aName, object);
    // PDF's y axis points up, so the bottom edge is page height minus top minus height. For
    // example, 842 - 100 - 50 gives 692.
    const double pageHeight = page->PageHeight();
    TPdfWrite& w = page->Contents()->Writer();
    // q and Q enclose the clip and the transform so that neither affects later drawing on the
    // page.
    w.Add("q\n");
    if (clipRc)
        w.AddWithSpace(double(clipRc->Left)).AddWithSpace(pageHeight - clipRc->Top - clipRc->Height)
            .AddWithSpace(double(clipRc->Width)).AddWithSpace(double(clipRc->Height)).Add("re W n\n");
    // The cm matrix scales the unit square to the box size and moves it to the box's lower-left
    // corner before Do paints the object.
    w.AddWithSpace(double(drawAt.Width)).Add("0 0 ").AddWithSpace(double(drawAt.Height))
        .AddWithSpace(double(drawAt.Left)).AddWithSpace(pageHeight - drawAt.Top - drawAt.Height)
        .Add("cm\n/").AddEscapeName(aName).Add(" Do\nQ\n");
}

} // namespace qpdf
