#pragma once
// TPdfWrite: the buffered writer that produces every byte of PDF syntax, and
// the output streams it writes to.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace qpdf {

class TPdfDocument;

// Where a writer's flushed bytes go. Position is the absolute offset of the next byte.
class TPdfOutStream {
public:
    virtual ~TPdfOutStream() = default;
    virtual void Write(const void* data, std::size_t len) = 0;
    virtual std::int64_t Position() const = 0;
};

// Bytes kept in memory; stream objects write their data into one.
class TPdfMemoryStream : public TPdfOutStream {
public:
    void Write(const void* data, std::size_t len) override;
    std::int64_t Position() const override { return std::int64_t(fData.size()); }
    const std::string& Data() const { return fData; }
    std::string TakeData();
    void Clear() { fData.clear(); }
    int WriteCount() const { return fWriteCount; }

private:
    std::string fData;
    int fWriteCount = 0;
};

// Adapts a std::ostream (a file); a failed write throws PdfError.
class TPdfStdOutStream : public TPdfOutStream {
public:
    explicit TPdfStdOutStream(std::ostream& out);
    void Write(const void* data, std::size_t len) override;
    std::int64_t Position() const override { return fPosition; }

private:
    std::ostream& fOut;
    std::int64_t fPosition;
};

// Buffered PDF syntax writer. Every Add returns the writer for chaining. Strings
// of objects go through the document's encryption (AddEscapeContent, AddUnicodeHex).
// A $00BBGGRR colour with system colours resolved: a negative value names the
// system colour of its low byte, taken from the application's palette where the
// palette has a colour of that kind, black otherwise.
std::uint32_t PdfRgbColor(std::int32_t color);

class TPdfWrite {
public:
    // Starts at the stream's current position. aDoc may be null (no encryption, code page 1252).
    TPdfWrite(TPdfDocument* aDoc, TPdfOutStream* aStream);
    TPdfWrite(const TPdfWrite&) = delete;
    TPdfWrite& operator=(const TPdfWrite&) = delete;

    // Flushes the buffer to the stream.
    void Save();
    // Absolute position of the next byte.
    std::int64_t Position() const { return fDestStreamPosition + (B - Tmp); }
    // The whole output; needs a TPdfMemoryStream once something was flushed.
    std::string ToPDFString();
    TPdfOutStream* Stream() const { return fDestStream; }
    TPdfDocument* Doc() const { return fDoc; }

    TPdfWrite& Add(char c);
    TPdfWrite& Add(std::string_view text);
    TPdfWrite& Add(const char* text) { return text ? Add(std::string_view(text)) : *this; }
    TPdfWrite& Add(const void* buffer, std::size_t len);
    TPdfWrite& Add(int value);
    TPdfWrite& AddWithSpace(int value);
    // Zero-padded to DigitCount digits (negatives as 0), then a space.
    TPdfWrite& Add(int value, int digitCount);
    // At most two decimals, trailing zeros dropped.
    TPdfWrite& Add(double value);
    // As Add(double) with a space; magnitudes below 0.01 and NaN give "0 ".
    TPdfWrite& AddWithSpace(double value);
    // Exactly `decimals` decimals and a space.
    TPdfWrite& AddWithSpace(double value, int decimals);
    // The low `byteSize` bytes (1..4), most significant first.
    TPdfWrite& AddIntegerBin(std::int32_t value, int byteSize);

    TPdfWrite& AddEscape(const void* buffer, std::size_t len);
    // A literal string's bytes of an object, encrypted first when the document is.
    TPdfWrite& AddEscapeContent(std::string_view text);
    // Content-stream text of an 8-bit font: up to the first zero byte; 160 as space.
    TPdfWrite& AddEscapeText(std::string_view text);
    // Name characters (without "/"), up to the first zero byte.
    TPdfWrite& AddEscapeName(std::string_view text);
    TPdfWrite& AddHex(std::string_view bin);
    TPdfWrite& AddHex4(std::uint16_t value);
    // UTF-16 units as big-endian hex digits (the caller writes "<FEFF" and ">").
    TPdfWrite& AddUnicodeHex(const char16_t* p, std::ptrdiff_t count);
    // A complete Unicode string "<FEFF…>", encrypted as one byte string when needed.
    TPdfWrite& AddUnicodeHexString(std::u16string_view text);
    // 8-bit text of the document's code page as a Unicode string "<FEFF…>".
    TPdfWrite& AddToUnicodeHex(std::string_view text);
    // `count` pixels of a blue-green-red row as red, green, blue.
    TPdfWrite& AddRGB(const std::uint8_t* p, int pixelStep, int count);
    // A $00BBGGRR colour as three reals "r g b " (negative: a system colour, see PdfRgbColor).
    TPdfWrite& AddColorStr(std::int32_t color);
    // "YYYY-MM-DDThh:mm:ss", no zone.
    TPdfWrite& AddIso8601(double dateTime);

private:
    void Room(std::size_t needed)
    {
        if (std::size_t(BEnd - B) < needed)
            Save();
    }

    static constexpr std::size_t kBufferSize = 512;
    char* B;
    char* BEnd;
    TPdfOutStream* fDestStream;
    std::int64_t fDestStreamPosition;
    std::uint32_t fCodePage;
    TPdfDocument* fDoc;
    char Tmp[kBufferSize];
};

} // namespace qpdf
