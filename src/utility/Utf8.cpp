/*
 * Converts between UTF-8 and UTF-16 in caller buffers and in whole strings, validates UTF-8, and
 * provides a scratch buffer. Decoding copies ASCII runs 16 bytes at a time and handles two- and
 * three-byte forms inline. Longer forms go through a generic path built on UTF8ExtraBytes and the
 * kOffset/kMinimum tables. Encoding uses an unchecked loop when the destination has three bytes
 * per source unit, and a loop that checks room at each step otherwise. On x86 with SSSE3 present
 * at run time, blocks of sixteen units below U+0800 are encoded with a shuffle table. Both
 * directions stop at the first malformed input and keep whatever was already written.
 */
#include "utility/Utf8.h"

#include "utility/Random.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace qul {

namespace {

// Every byte outside the listed lead ranges stays 0. That includes continuation bytes 80..BF and
// FE/FF.
constexpr std::array<uint8_t, 256> MakeExtraBytes()
{
    std::array<uint8_t, 256> t{};
    for (int b = 0xC0; b <= 0xDF; ++b)
        t[b] = 1;
    for (int b = 0xE0; b <= 0xEF; ++b)
        t[b] = 2;
    for (int b = 0xF0; b <= 0xF7; ++b)
        t[b] = 3;
    for (int b = 0xF8; b <= 0xFB; ++b)
        t[b] = 4;
    t[0xFC] = t[0xFD] = 5;
    return t;
}

// Per continuation count: subtracted after value = value * 64 + byte, and the least
// value that count may encode (smaller is an over-long form).
constexpr uint32_t kOffset[6] = {0, 0x3080, 0xE2080, 0x3C82080, 0xFA082080u, 0x82082080u};
constexpr uint32_t kMinimum[6] = {0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
// Indexed by total byte count 2..6. Each entry is the lead byte's marker bits, which are ORed with
// the high bits left over from the code point.
constexpr uint8_t kLeadBits[7] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

inline bool IsHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Byte count in this 1..6-byte scheme: 0x20AC needs 3, 0x1F600 needs 4.
int EncodedLength(uint32_t c)
{
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (c <= 0xFFFF)
        return 3;
    if (c <= 0x1FFFFF)
        return 4;
    if (c <= 0x3FFFFFF)
        return 5;
    return 6;
}

// Widens the leading ASCII bytes of s[0..n), 16 at a time. Whole blocks are stored,
// so dest must have room for n units. Returns the number of ASCII bytes.
inline size_t AsciiRunToWide(char16_t* d, const unsigned char* s, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Each pass widens 16 bytes to 16 units by interleaving them with zero. movemask then collects
    // the top bits, and the lowest set bit marks the first non-ASCII byte. Units stored past that
    // point are overwritten later, because the caller advances only by the returned count.
    while (n - i >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 8), _mm_unpackhi_epi8(v, zero));
        const int mask = _mm_movemask_epi8(v);
        if (mask != 0)
            return i + size_t(__builtin_ctz(unsigned(mask)));
        i += 16;
    }
#endif
    // Scalar loop for the last bytes of a short tail, or for every byte when SSE2 is unavailable.
    while (i < n && s[i] < 0x80) {
        d[i] = s[i];
        ++i;
    }
    return i;
}

// Narrows the leading ASCII units of s[0..n), 16 at a time. Whole blocks are stored,
// so dest must have room for n bytes. Returns the number of ASCII units.
inline size_t AsciiRunToUTF8(char* d, const char16_t* s, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    // 0xFF80 covers bits 7..15, so a unit is ASCII exactly when ANDing it with this mask gives
    // zero.
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    while (n - i >= 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
        // packus saturates non-ASCII units to 0xFF. Those bytes lie beyond the returned count and
        // are overwritten later.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(a, b));
        const __m128i asciiA = _mm_cmpeq_epi16(_mm_and_si128(a, high), zero);
        const __m128i asciiB = _mm_cmpeq_epi16(_mm_and_si128(b, high), zero);
        // packs turns each all-ones compare lane into a 0xFF byte, so movemask yields one bit per
        // unit. After inverting, the lowest set bit is the first non-ASCII unit.
        const unsigned other = ~unsigned(_mm_movemask_epi8(_mm_packs_epi16(asciiA, asciiB))) & 0xFFFF;
        if (other != 0)
            return i + size_t(__builtin_ctz(other));
        i += 16;
    }
#endif
    while (i < n && s[i] < 0x80) {
        d[i] = static_cast<char>(s[i]);
        ++i;
    }
    return i;
}

#if defined(__x86_64__) || defined(__i386__)
#define QUL_UTF8_BLOCKS 1
// Per mask of ASCII units among eight: the byte order that keeps both bytes of every
// other unit and only the low byte of an ASCII unit (0x80: zero fill).
constexpr std::array<std::array<uint8_t, 16>, 256> MakeCompaction()
{
    std::array<std::array<uint8_t, 16>, 256> t{};
    // Example: m = 1 (only unit 0 is ASCII) gives the order 1, 2, 3, ..., 14, 15, which is 15
    // bytes, followed by one 0x80.
    for (int m = 0; m < 256; ++m) {
        int k = 0;
        for (int i = 0; i < 8; ++i) {
            if (!(m & (1 << i)))
                t[m][k++] = uint8_t(2 * i);
            t[m][k++] = uint8_t(2 * i + 1);
        }
        while (k < 16)
            t[m][k++] = 0x80;
    }
    return t;
}

alignas(16) constexpr std::array<std::array<uint8_t, 16>, 256> kCompaction = MakeCompaction();

// Evaluated once at startup. The functions compiled for SSSE3 are called only when this is true.
const bool kHasSsse3 = __builtin_cpu_supports("ssse3");

// Eight units below U+0800 (checked by the caller) as UTF-8 into d; returns the bytes.
__attribute__((target("ssse3"))) inline int EncodeEight(char* d, __m128i v)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80))), zero);
    const int mask = _mm_movemask_epi8(_mm_packs_epi16(ascii, zero)) & 0xFF;
    // Each lane holds the lead byte 0xC0 | v >> 6 in its low byte. Its high byte holds either the
    // ASCII value or the continuation byte 0x80 | (v & 0x3F). The shuffle then drops the lead byte
    // of ASCII lanes, so U+00E9 gives C3 A9 and 'A' gives 41.
    const __m128i lead = _mm_or_si128(_mm_srli_epi16(v, 6), _mm_set1_epi16(0xC0));
    const __m128i tail = _mm_or_si128(_mm_and_si128(v, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80));
    const __m128i low = _mm_or_si128(_mm_and_si128(ascii, v), _mm_andnot_si128(ascii, tail));
    const __m128i pairs = _mm_or_si128(lead, _mm_slli_epi16(low, 8));
    const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(kCompaction[size_t(mask)].data()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(pairs, order));
    // An ASCII unit takes one byte and any other unit two, so the count is 16 minus the number of
    // ASCII units. The store itself always writes 16 bytes.
    return 16 - __builtin_popcount(unsigned(mask));
}

// Sixteen units below U+0800 as UTF-8 in one step; 32 bytes of room at d. Returns the
// bytes written, or -1 when a unit needs three bytes or more.
__attribute__((target("ssse3"))) int SixteenUnitsToUTF8(char* d, const char16_t* s)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
    // The OR of both halves has a bit in 0xF800 exactly when some unit is U+0800 or above.
    const __m128i big = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(static_cast<short>(0xF800)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(big, _mm_setzero_si128())) != 0xFFFF)
        return -1;
    const int first = EncodeEight(d, a);
    // The second 16-byte store starts at d + first, where first is at most 16. That is why 32
    // bytes of room are needed.
    return first + EncodeEight(d + first, b);
}
#endif

} // namespace

const std::array<uint8_t, 256> UTF8ExtraBytes = MakeExtraBytes();

// --- TQulTempBuffer -------------------------------------------------------------

void* TQulTempBuffer::Prepare(int n)
{
    // Release runs first and frees any earlier heap block. When n is 0 or less, buf is null but
    // len still holds n.
    Release();
    len = n;
    if (n <= 0)
        buf = nullptr;
    else if (n <= InlineUsable)
        buf = tmp;
    else
        buf = ::operator new(size_t(n) + 16);
    return buf;
}

void* TQulTempBuffer::PrepareFrom(const void* source, int n)
{
    Prepare(n);
    // Skipped when there is no buffer or no source. In the second case the buffer's n bytes are
    // left undefined.
    if (buf && source) {
        std::memcpy(buf, source, size_t(n));
        // The heap block and the inline area both have 16 bytes beyond `n`.
        std::memset(static_cast<char*>(buf) + n, 0, 4);
    }
    return buf;
}

void* TQulTempBuffer::PrepareFromString(std::string_view s)
{
    return PrepareFrom(s.data(), int(s.size()));
}

void* TQulTempBuffer::PrepareFromText(const char* text)
{
    return PrepareFrom(text, text ? int(std::strlen(text)) : 0);
}

void* TQulTempBuffer::PrepareOnStack()
{
    Release();
    buf = tmp;
    // Unlike PrepareInline, len here covers the whole inline area, so no spare bytes remain beyond
    // it.
    len = InlineSize;
    return buf;
}

void* TQulTempBuffer::PrepareRandom(int n)
{
    Prepare(n);
    if (buf) {
        auto* words = static_cast<uint32_t*>(buf);
        // Example: n = 10 writes three words, 12 bytes, which is 2 bytes past n.
        for (int i = 0; i <= n / 4; ++i)
            words[i] = NextRandom32();
    }
    return buf;
}

int TQulTempBuffer::PrepareInline()
{
    Release();
    buf = tmp;
    len = InlineUsable;
    return len;
}

void* TQulTempBuffer::PrepareIncreasing(int count, int start)
{
    // Stores one 32-bit value per number in [start, count). Count 5 and start 2 give 12 bytes
    // holding 2, 3 and 4. When count is not above start there is no buffer and nothing is written.
    Prepare((count - start) * 4);
    if (buf) {
        auto* p = static_cast<int32_t*>(buf);
        for (int v = start; v < count; ++v)
            *p++ = v;
    }
    return buf;
}

void* TQulTempBuffer::PrepareZeroed(int n)
{
    Prepare(n - 16);
    if (buf)
        std::memset(buf, 0, size_t(n));
    return buf;
}

void TQulTempBuffer::Release()
{
    // Only a heap block is freed; the inline area is part of the object.
    if (OnHeap())
        ::operator delete(buf);
    buf = nullptr;
}

std::string TQulTempBuffer::ReleaseInto(const void* end)
{
    std::string out;
    // A null end or a null buffer gives an empty string. The buffer is released in both cases.
    if (end && buf)
        out.assign(static_cast<const char*>(buf),
                   static_cast<const char*>(end) - static_cast<const char*>(buf));
    Release();
    return out;
}

// --- single characters ----------------------------------------------------------

int CodePointToUTF8Bytes(uint32_t code, char* buf)
{
    if (code < 0x80) {
        buf[0] = static_cast<char>(code);
        return 1;
    }
    const int n = EncodedLength(code);
    // Continuation bytes are filled from the last one backwards, six bits each, and the lead byte
    // takes the remaining bits. For U+20AC: buf[2] = AC, buf[1] = 82, then code is 2, so buf[0] =
    // E2.
    for (int i = n - 1; i > 0; --i) {
        buf[i] = static_cast<char>(0x80 | (code & 0x3F));
        code >>= 6;
    }
    buf[0] = static_cast<char>(kLeadBits[n] | code);
    return n;
}

int WideCharToUTF8Bytes(char* buf, const char16_t*& p, const char16_t* end)
{
    const uint32_t u = *p++;
    if (u < 0x80) {
        buf[0] = static_cast<char>(u);
        return 1;
    }
    // Any other unit from 0x80 up is a code point as it stands.
    if (!IsHighSurrogate(u) && !IsLowSurrogate(u))
        return CodePointToUTF8Bytes(u, buf);
    if (p < end) {
        const uint32_t v = *p;
        // High then low: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200, which is U+1F600.
        if (IsHighSurrogate(u) && IsLowSurrogate(v)) {
            ++p;
            return CodePointToUTF8Bytes(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00), buf);
        }
        if (IsLowSurrogate(u) && IsHighSurrogate(v)) {
            ++p;
            return CodePointToUTF8Bytes(0x10000 + ((v - 0xD800) << 10) + (u - 0xDC00), buf);
        }
    }
    // A lone surrogate, or one in the last position, consumes only its own unit.
    return CodePointToUTF8Bytes(0xFFFD, buf);
}

// --- buffers --------------------------------------------------------------------

size_t UTF8BufferToWide(char16_t* dest, const char* source, size_t sourceBytes, bool noTrailingZero)
{
    if (!dest)
        return 0;
    // Without a source, only the trailing zero is written, when it is requested.
    if (!source) {
        if (!noTrailingZero)
            *dest = 0;
        return 0;
    }
    if (sourceBytes == 0)
        sourceBytes = std::strlen(source);
    const auto* s = reinterpret_cast<const unsigned char*>(source);
    const unsigned char* const end = s + sourceBytes;
    char16_t* d = dest;
    while (s < end) {
        uint32_t c = *s;
        if (c < 0x80) {
            // c < 0x80 means the run is at least one byte long, so the loop always advances.
            const size_t run = AsciiRunToWide(d, s, size_t(end - s));
            s += run;
            d += run;
            continue;
        }
        // Two- and three-byte forms inline; the rest below.
        if ((c & 0xE0) == 0xC0 && end - s >= 2 && (s[1] & 0xC0) == 0x80) {
            c = (c & 0x1F) << 6 | (s[1] & 0x3F);
            // Over-long form: C1 81 decodes to 0x41, which fits in one byte, so decoding stops
            // here.
            if (c < 0x80)
                break;
            *d++ = char16_t(c);
            s += 2;
            continue;
        }
        if ((c & 0xF0) == 0xE0 && end - s >= 3 && (s[1] & 0xC0) == 0x80 && (s[2] & 0xC0) == 0x80) {
            c = (c & 0x0F) << 12 | (s[1] & 0x3F) << 6 | (s[2] & 0x3F);
            if (c < 0x800)
                break;
            *d++ = char16_t(c);
            s += 3;
            continue;
        }
        const int extra = UTF8ExtraBytes[c];
        // Stops on a byte that cannot start a sequence, or when fewer than extra + 1 bytes remain.
        if (extra == 0 || end - s <= extra)
            break;
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char b = s[k];
            if ((b & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = c * 64 + b;
        }
        if (!ok)
            break;
        // Removes the marker bits each step added. For F0 9F 98 80 the loop accumulates 0x3CA1680;
        // subtracting 0x3C82080 gives U+1F600.
        c -= kOffset[extra];
        if (c < kMinimum[extra])
            break;
        s += extra + 1;
        // Above U+FFFF the result is a surrogate pair: U+1F600 becomes D83D DE00.
        if (c <= 0xFFFF) {
            *d++ = char16_t(c);
        } else {
            *d++ = char16_t(0xD800 + ((c - 0x10000) >> 10));
            *d++ = char16_t(0xDC00 + (c & 0x3FF));
        }
    }
    if (!noTrailingZero)
        *d = 0;
    // Counts bytes, two per unit. The trailing zero is not included.
    return size_t(d - dest) * 2;
}

namespace {

// The conversion loop; without `Checked` the caller guarantees three bytes of room
// per remaining unit, so that no step checks the room.
template <bool Checked>
void WideToUTF8Loop(char*& d, char* const dEnd, const char16_t*& s, const char16_t* const sEnd, int flags)
{
    while (s < sEnd && (!Checked || d < dEnd)) {
#if defined(QUL_UTF8_BLOCKS)
        // Needs 16 remaining units, and in checked mode also 32 free bytes. A result of -1 means a
        // unit of U+0800 or above, and the per-unit path takes over.
        if (kHasSsse3 && sEnd - s >= 16 && (!Checked || dEnd - d >= 32)) {
            const int written = SixteenUnitsToUTF8(d, s);
            if (written >= 0) {
                d += written;
                s += 16;
                continue;
            }
        }
#endif
        const uint32_t u = *s;
        if (u < 0x80) {
            // AsciiRunToUTF8 stores whole 16-byte blocks. In checked mode its count is therefore
            // capped by the free bytes; in unchecked mode the three bytes reserved per unit
            // already cover it.
            const size_t room = Checked ? size_t(dEnd - d) : size_t(sEnd - s);
            const size_t run = AsciiRunToUTF8(d, s, std::min(size_t(sEnd - s), room));
            s += run;
            d += run;
            continue;
        }
        // In checked mode, if there is too little room for this form, control falls through to the
        // generic path, whose length check stops the loop.
        if (u < 0x800 && (!Checked || dEnd - d >= 2)) {
            d[0] = static_cast<char>(0xC0 | (u >> 6));
            d[1] = static_cast<char>(0x80 | (u & 0x3F));
            d += 2;
            ++s;
            continue;
        }
        if ((u < 0xD800 || u > 0xDFFF) && u >= 0x800 && (!Checked || dEnd - d >= 3)) {
            d[0] = static_cast<char>(0xE0 | (u >> 12));
            d[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            d[2] = static_cast<char>(0x80 | (u & 0x3F));
            d += 3;
            ++s;
            continue;
        }
        uint32_t code = u;
        int used = 1;
        if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
            // At the last unit v is 0. A surrogate in final position is therefore treated as lone.
            const uint32_t v = s + 1 < sEnd ? s[1] : 0;
            if (IsHighSurrogate(u) && IsLowSurrogate(v)) {
                code = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
                used = 2;
            } else if (IsLowSurrogate(u) && IsHighSurrogate(v)) {
                code = 0x10000 + ((v - 0xD800) << 10) + (u - 0xDC00);
                used = 2;
            } else if (flags & ReplaceUnpaired) {
                code = 0xFFFD;
            } else {
                // A lone surrogate without ReplaceUnpaired stops the conversion; bytes already
                // written are kept.
                return;
            }
        }
        // A code point that does not fit in the remaining room stops the loop rather than being
        // written in part.
        if (Checked && EncodedLength(code) > dEnd - d)
            return;
        d += CodePointToUTF8Bytes(code, d);
        s += used;
    }
}

} // namespace

size_t WideBufferToUTF8(char* dest, size_t destSize, const char16_t* source, int flags,
                        size_t sourceChars)
{
    if (!dest || !source)
        return 0;
    char* d = dest;
    const char16_t* s = source;
    // Three bytes per unit bound every output: a single unit needs at most 3 bytes, and a
    // surrogate pair needs 4 bytes for two units. Example: destSize 30 with 10 units runs
    // unchecked; with 11 units it runs checked.
    if (destSize / 3 >= sourceChars)
        WideToUTF8Loop<false>(d, dest + destSize, s, source + sourceChars, flags);
    else
        WideToUTF8Loop<true>(d, dest + destSize, s, source + sourceChars, flags);
    // The zero is written at d, which can be dest[destSize], one byte past the limit.
    if (!(flags & NoTrailingZero))
        *d = 0;
    return size_t(d - dest);
}

// --- whole texts ----------------------------------------------------------------

std::u16string UTF8ToUnicodeString(std::string_view utf8)
{
    std::u16string out;
    if (utf8.empty())
        return out;
    // One unit per byte is enough. Each byte yields at most one unit, and the four-byte forms that
    // yield two units use four bytes.
    out.resize(utf8.size());
    const size_t bytes = UTF8BufferToWide(out.data(), utf8.data(), utf8.size(), true);
    // The byte count is halved to units. This also trims the string when decoding stopped early.
    out.resize(bytes / 2);
    return out;
}

std::string UnicodeToUTF8(std::u16string_view text, int flags)
{
    if (text.empty())
        return {};
    // Written into uninitialised scratch space, then copied at its real length.
    TQulTempBuffer scratch(int(std::min<size_t>(text.size() * 3, INT32_MAX - 16)));
    // Since len equals three bytes per unit, WideBufferToUTF8 takes the unchecked loop.
    // NoTrailingZero keeps it from writing past len.
    const size_t n = WideBufferToUTF8(static_cast<char*>(scratch.buf), size_t(scratch.len), text.data(),
                                      flags | NoTrailingZero, text.size());
    return std::string(static_cast<const char*>(scratch.buf), n);
}

std::u16string UTF8BufferToRawUnicode(const char* p, size_t length)
{
    if (!p)
        return {};
    if (length == 0)
        length = std::strlen(p);
    return UTF8ToUnicodeString(std::string_view(p, length));
}

std::u16string Latin1ToUnicodeString(std::string_view bytes)
{
    std::u16string out(bytes.size(), u'\0');
    // The cast through unsigned char maps bytes 80..FF to U+0080..U+00FF rather than to negative
    // values.
    for (size_t i = 0; i < bytes.size(); ++i)
        out[i] = static_cast<unsigned char>(bytes[i]);
    return out;
}

bool IsValidUTF8(const char* zeroTerminated)
{
    if (!zeroTerminated)
        return true;
    const auto* s = reinterpret_cast<const unsigned char*>(zeroTerminated);
    // A zero byte fails the continuation test. A sequence cut short by the terminator therefore
    // returns false without reading past it.
    while (*s) {
        const int extra = UTF8ExtraBytes[*s];
        if (*s >= 0x80 && extra == 0)
            return false;
        ++s;
        for (int k = 0; k < extra; ++k, ++s)
            if ((*s & 0xC0) != 0x80)
                return false;
    }
    return true;
}

bool IsValidUTF8Buffer(std::string_view text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = s + text.size();
    while (s < end) {
        if (*s == 0)
            return false;
        const int extra = UTF8ExtraBytes[*s];
        if (*s >= 0x80 && extra == 0)
            return false;
        // The announced continuation bytes must all lie before the end.
        if (end - s <= extra)
            return false;
        ++s;
        for (int k = 0; k < extra; ++k, ++s)
            if ((*s & 0xC0) != 0x80)
                return false;
    }
    return true;
}

} // namespace qul
