#pragma once
// UTF-8 <-> UTF-16 conversion core and a scratch buffer with an inline area.
//
// The buffer-level routines write into caller memory and stop (keeping what was
// written) at malformed input. Sequences of five and six bytes are accepted, and a
// surrogate pair may come in either order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qul {

// Continuation bytes after a lead byte (0 for ASCII, stray continuation bytes, FE, FF).
extern const std::array<uint8_t, 256> UTF8ExtraBytes;

// Scratch space: 4 KB inline, a heap block (16 bytes larger than asked) beyond 4080 bytes.
class TQulTempBuffer {
public:
    static constexpr int InlineSize = 4096;
    static constexpr int InlineUsable = 4080;

    TQulTempBuffer() = default;
    explicit TQulTempBuffer(int n) { Prepare(n); }
    TQulTempBuffer(const TQulTempBuffer&) = delete;
    TQulTempBuffer& operator=(const TQulTempBuffer&) = delete;
    ~TQulTempBuffer() { Release(); }

    void* Prepare(int n);
    void* PrepareFrom(const void* source, int n);
    void* PrepareFromString(std::string_view s);
    // A zero-terminated text (nullptr gives no buffer).
    void* PrepareFromText(const char* text);
    // The whole inline area: len 4096; returns it.
    void* PrepareOnStack();
    int PrepareInline();
    // n bytes (n / 4 + 1 words written, within the 16 spare bytes) of random values.
    void* PrepareRandom(int n);
    void* PrepareIncreasing(int count, int start);
    void* PrepareZeroed(int n);
    void Release();
    // The bytes from buf up to `end` as a string, then Release.
    std::string ReleaseInto(const void* end);

    int len = 0;
    void* buf = nullptr;
    bool OnHeap() const { return buf != nullptr && buf != tmp; }

private:
    alignas(16) unsigned char tmp[InlineSize];
};

// WideBufferToUTF8 flags.
inline constexpr int NoTrailingZero = 1;
inline constexpr int ReplaceUnpaired = 2; // U+FFFD for a lone surrogate instead of stopping

// One UTF-16 character at p (a surrogate pair in either order when the next unit
// completes it; a lone surrogate becomes U+FFFD) as UTF-8 into buf (6 bytes room).
// `end` bounds the read; p advances past what was read. Returns the byte count.
int WideCharToUTF8Bytes(char* buf, const char16_t*& p, const char16_t* end);

// A code point as 1..6 UTF-8 bytes into buf; returns the count.
int CodePointToUTF8Bytes(uint32_t code, char* buf);

// UTF-8 -> UTF-16. sourceBytes 0: up to the first zero byte. Dest needs one unit per
// source byte, plus one for the trailing zero unit (written unless noTrailingZero).
// Returns the bytes written (2 per unit, the trailing zero not counted).
size_t UTF8BufferToWide(char16_t* dest, const char* source, size_t sourceBytes,
                        bool noTrailingZero = false);

// UTF-16 -> UTF-8 into at most destSize bytes (plus a trailing zero unless the
// NoTrailingZero flag). Returns the bytes written.
size_t WideBufferToUTF8(char* dest, size_t destSize, const char16_t* source, int flags,
                        size_t sourceChars);

// Whole-text forms.
std::u16string UTF8ToUnicodeString(std::string_view utf8);
std::string UnicodeToUTF8(std::u16string_view text, int flags = 0);
// A zero-terminated UTF-8 buffer (length 0: measured) as UTF-16.
std::u16string UTF8BufferToRawUnicode(const char* p, size_t length);
// Each byte as the UTF-16 unit of the same value.
std::u16string Latin1ToUnicodeString(std::string_view bytes);

// True when every lead byte announces continuation bytes that are all 80..BF.
// The zero-terminated form stops at the zero byte; the length form also refuses a
// zero byte and a sequence cut by the end.
bool IsValidUTF8(const char* zeroTerminated);
bool IsValidUTF8Buffer(std::string_view text);

} // namespace qul
