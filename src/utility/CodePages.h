#pragma once
// Conversion between 8-bit code pages, UTF-16 and UTF-8: one shared engine per code
// page. TQulAnsiConvert converts through glibc iconv, TQulAnsiFixedWidth through two
// tables (819, 1250-1258, 65535), TQulAnsiUTF8 is 65001 and TQulAnsiUTF16 is 1200.
//
// Conversions never throw: malformed input ends a conversion early and characters
// without a code in the target become the page's "?". A page iconv does not know
// gets no engine (Engine throws). Engines are immutable once made and may be used
// from any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qul {

class TTextWriter;
enum class TTextWriterKind;

inline constexpr uint32_t CP_UTF16 = 1200;
inline constexpr uint32_t CP_WINANSI = 1252;
inline constexpr uint32_t CP_UTF8 = 65001;
inline constexpr uint32_t CP_RAWBYTES = 65535;

// The code page the program's 8-bit files use (Windows-1252).
uint32_t SystemAnsiCodePage();

class TQulAnsiConvert {
public:
    // The shared engine of a code page (0: the system ANSI code page).
    static TQulAnsiConvert* Engine(uint32_t codePage);

    explicit TQulAnsiConvert(uint32_t codePage);
    virtual ~TQulAnsiConvert() = default;
    TQulAnsiConvert(const TQulAnsiConvert&) = delete;
    TQulAnsiConvert& operator=(const TQulAnsiConvert&) = delete;

    virtual std::string_view ClassName() const { return "TQulAnsiConvert"; }
    uint32_t CodePage() const { return fCodePage; }
    // True when the bytes 0-127 are the ASCII characters on their own, so that a run
    // of them needs no conversion (false for EBCDIC, UTF-7, ISO-2022, Johab).
    bool AsciiCompatible() const { return fAsciiCompatible; }
    // Appends n bytes of this code page to the writer as UTF-8 with the kind.
    virtual void AnsiBufferToWriter(const char* source, size_t n, TTextWriterKind kind, TTextWriter& w) const;

    // Buffer forms. dest room: n + 1 units; 3n + 1 bytes; 3n bytes; 3n bytes.
    // A trailing zero is written unless noTrailingZero; the end is returned.
    virtual char16_t* AnsiBufferToUnicode(char16_t* dest, const char* source, size_t n,
                                          bool noTrailingZero = false) const;
    virtual char* AnsiBufferToUTF8(char* dest, const char* source, size_t n,
                                   bool noTrailingZero = false) const;
    virtual char* UnicodeBufferToAnsi(char* dest, const char16_t* source, size_t n) const;
    virtual char* UTF8BufferToAnsi(char* dest, const char* source, size_t n) const;

    // String forms.
    virtual std::u16string AnsiToUnicodeString(std::string_view ansi) const;
    virtual std::string AnsiToUTF8(std::string_view ansi) const;
    virtual std::string UnicodeStringToAnsi(std::u16string_view text) const;
    virtual std::string UTF8ToAnsi(std::string_view utf8) const;

    // At most 2048 bytes of utf8 converted, at most destSize - 1 bytes (whole
    // characters, a shift closed) and a zero byte written; returns the count (0 and
    // nothing written without room).
    size_t Utf8ToAnsiBuffer(std::string_view utf8, char* dest, size_t destSize) const;
    // Text of `from`'s code page in this engine's code page.
    std::string AnsiToAnsi(const TQulAnsiConvert* from, std::string_view source) const;

protected:
    // The leading run of bytes that stay as they are.
    size_t AsciiPrefix(const char* s, size_t n) const;
    size_t AsciiPrefix(const char16_t* s, size_t n) const;
    // The most whole characters of the text that fit in `room` bytes.
    char* UnicodeBufferToAnsiInRoom(char* dest, const char16_t* source, size_t n, size_t room) const;

    uint32_t fCodePage;
    bool fAsciiCompatible = true;
};

class TQulAnsiFixedWidth : public TQulAnsiConvert {
public:
    // Throws EQulException for any code page but 819, 1250-1258 and 65535.
    explicit TQulAnsiFixedWidth(uint32_t codePage);
    std::string_view ClassName() const override { return "TQulAnsiFixedWidth"; }

    const std::array<char16_t, 256>& AnsiToWide() const { return fAnsiToWide; }
    void AnsiBufferToWriter(const char* source, size_t n, TTextWriterKind kind, TTextWriter& w) const override;
    // The byte of each UTF-16 unit, "?" when there is none.
    const std::vector<uint8_t>& WideToAnsi() const { return fWideToAnsi; }

    char16_t* AnsiBufferToUnicode(char16_t* dest, const char* source, size_t n,
                                  bool noTrailingZero = false) const override;
    char* AnsiBufferToUTF8(char* dest, const char* source, size_t n,
                           bool noTrailingZero = false) const override;
    char* UnicodeBufferToAnsi(char* dest, const char16_t* source, size_t n) const override;
    char* UTF8BufferToAnsi(char* dest, const char* source, size_t n) const override;
    std::u16string AnsiToUnicodeString(std::string_view ansi) const override;
    std::string AnsiToUTF8(std::string_view ansi) const override;
    std::string UnicodeStringToAnsi(std::u16string_view text) const override;
    std::string UTF8ToAnsi(std::string_view utf8) const override;

    // The byte of a code point, or -1.
    int WideCharToAnsiChar(uint32_t wc) const;
    // True when every unit (up to a zero unit) has a byte in this code page.
    bool IsValidAnsi(const char16_t* text, size_t length) const;
    bool IsValidAnsi(const char16_t* zeroTerminated) const;
    bool IsValidAnsiU(std::string_view utf8) const;
    bool IsValidAnsiU8Bit(std::string_view utf8) const;

private:
    bool HasByte(uint32_t unit) const;

    std::array<char16_t, 256> fAnsiToWide{};
    std::vector<uint8_t> fWideToAnsi;
};

class TQulAnsiUTF8 : public TQulAnsiConvert {
public:
    explicit TQulAnsiUTF8(uint32_t codePage);
    std::string_view ClassName() const override { return "TQulAnsiUTF8"; }
    void AnsiBufferToWriter(const char* source, size_t n, TTextWriterKind kind, TTextWriter& w) const override;

    char16_t* AnsiBufferToUnicode(char16_t* dest, const char* source, size_t n,
                                  bool noTrailingZero = false) const override;
    char* AnsiBufferToUTF8(char* dest, const char* source, size_t n,
                           bool noTrailingZero = false) const override;
    char* UnicodeBufferToAnsi(char* dest, const char16_t* source, size_t n) const override;
    char* UTF8BufferToAnsi(char* dest, const char* source, size_t n) const override;
    std::u16string AnsiToUnicodeString(std::string_view ansi) const override;
    std::string AnsiToUTF8(std::string_view ansi) const override;
    std::string UnicodeStringToAnsi(std::u16string_view text) const override;
    std::string UTF8ToAnsi(std::string_view utf8) const override;
};

// The 8-bit text is UTF-16 little-endian bytes.
class TQulAnsiUTF16 : public TQulAnsiConvert {
public:
    explicit TQulAnsiUTF16(uint32_t codePage);
    std::string_view ClassName() const override { return "TQulAnsiUTF16"; }

    char16_t* AnsiBufferToUnicode(char16_t* dest, const char* source, size_t n,
                                  bool noTrailingZero = false) const override;
    char* AnsiBufferToUTF8(char* dest, const char* source, size_t n,
                           bool noTrailingZero = false) const override;
    char* UnicodeBufferToAnsi(char* dest, const char16_t* source, size_t n) const override;
    char* UTF8BufferToAnsi(char* dest, const char* source, size_t n) const override;
    std::string UnicodeStringToAnsi(std::u16string_view text) const override;
    std::string UTF8ToAnsi(std::string_view utf8) const override;
};

TQulAnsiConvert* DefaultAnsiConverter();
TQulAnsiFixedWidth* WinAnsiConverter();
TQulAnsiConvert* UTF8Converter();

// 8-bit text of any code page as UTF-8 (65001 and 65535 unchanged).
std::string AnyAnsiToUTF8(std::string_view text, uint32_t codePage);

} // namespace qul
