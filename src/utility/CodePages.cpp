/*
 * Implements the shared code-page engines. Engine keeps one mutex-guarded list for the whole
 * process, and on the first request for a page it asks MakeEngine for the subclass that serves
 * that page, or else for an iconv-backed TQulAnsiConvert. The base class works through UTF-16LE: a
 * leading run of bytes 0-127 is copied as it is when the constructor found the page
 * ASCII-compatible, and the rest passes through IconvConvert. IconvConvert uses per-thread cached
 * iconv descriptors and writes the page's "?" for each character it cannot convert. UTF-8 goes
 * through UTF-16 in both directions, and byte limits are met by binary searches for the longest
 * prefix whose conversion fits.
 */
#include "utility/CodePages.h"

#include "utility/QulException.h"
#include "utility/Utf8.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace qul {

namespace {

// The iconv name of a Windows code page; pages iconv has under no name give "".
std::string IconvName(uint32_t cp)
{
    // For example, 28595 gives "ISO-8859-5".
    if (cp >= 28591 && cp <= 28599)
        return "ISO-8859-" + std::to_string(cp - 28590);
    switch (cp) {
    case 37: return "IBM037";
    case 708: return "ASMO-708";
    case 10000: return "MACINTOSH";
    case 10007: return "CP10007";
    case 10017: return "MACUKRAINIAN";
    case 10029: return "MAC-CENTRALEUROPE";
    case 20127: return "ASCII";
    case 20273: case 20277: case 20278: case 20280: case 20284: case 20285: case 20290:
    case 20297: case 20420: case 20423: case 20424: case 20871: case 20880: case 20905:
        // For example, 20273 gives "IBM273".
        return "IBM" + std::to_string(cp - 20000);
    case 20866: return "KOI8-R";
    case 20932: return "EUC-JP";
    case 20936: return "EUC-CN";
    case 20949: return "EUC-KR";
    case 21025: return "CP1025";
    case 21866: return "KOI8-U";
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    case 38598: return "ISO-8859-8";
    case 50220: return "ISO-2022-JP";
    case 50221: return "ISO-2022-JP-3";
    case 50222: return "ISO-2022-JP";
    case 50227: return "ISO-2022-CN";
    case 51932: return "EUC-JP";
    case 51936: return "EUC-CN";
    case 51949: return "EUC-KR";
    case 54936: return "GB18030";
    case 65000: return "UTF-7";
    default: break;
    }
    // Windows pages of other numbering: iconv's "CP<n>" of the same number would be
    // another page or none.
    if (cp >= 10000 || cp == 720)
        return {};
    // Every other page below 10000 uses iconv's "CP" name, so 936 gives "CP936".
    return "CP" + std::to_string(cp);
}

// Conversion descriptors are stateful: one set per thread.
class IconvCache {
public:
    // Only descriptors that opened are closed. Failed opens are stored as iconv_t(-1).
    ~IconvCache()
    {
        for (auto& entry : fOpen)
            if (entry.second != iconv_t(-1))
                iconv_close(entry.second);
    }
    iconv_t Get(uint32_t cp, bool toUnicode)
    {
        // The direction goes in the low bit, so code page 932 toward Unicode gives key 1865 and
        // the opposite direction gives 1864.
        const uint64_t key = uint64_t(cp) << 1 | (toUnicode ? 1 : 0);
        auto it = fOpen.find(key);
        if (it == fOpen.end()) {
            const std::string name = IconvName(cp);
            // A failed open is cached as well, so a page that iconv lacks is tried only once per
            // thread and direction.
            const iconv_t cd = name.empty() ? iconv_t(-1)
                               : toUnicode ? iconv_open("UTF-16LE", name.c_str())
                                         : iconv_open(name.c_str(), "UTF-16LE");
            it = fOpen.emplace(key, cd).first;
        }
        return it->second;
    }

private:
    // Owns every descriptor it holds, keyed as in Get.
    std::unordered_map<uint64_t, iconv_t> fOpen;
};

// Each thread gets its own descriptors, so no two threads share conversion state. The descriptors
// are closed when the thread ends.
thread_local IconvCache tIconv;

// p points at one little-endian UTF-16 unit, so p[1] is its high byte: 0xD8..0xDB marks a high
// surrogate.
inline bool IsHigh(const char* p) { return (uint8_t(p[1]) & 0xFC) == 0xD8; }
// 0xDC..0xDF marks a low surrogate.
inline bool IsLow(const char* p) { return (uint8_t(p[1]) & 0xFC) == 0xDC; }

// Converts between code page `cp` and UTF-16LE bytes into at most outBytes. Input
// without a code in the target becomes "?". Returns the bytes written; `full` tells
// that the output ran out of room.
size_t IconvConvert(uint32_t cp, bool toUnicode, const char* in, size_t inBytes, char* out,
                    size_t outBytes, bool* full = nullptr)
{
    if (inBytes == 0)
        return 0;
    // A page whose descriptor did not open converts to nothing.
    const iconv_t cd = tIconv.Get(cp, toUnicode);
    if (cd == iconv_t(-1))
        return 0; // no engine is made for such a page
    char* inp = const_cast<char*>(in);
    size_t inLeft = inBytes;
    char* outp = out;
    size_t outLeft = outBytes;
    // Resets the shift state so that nothing carries over from the previous call on this thread.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A replacement needs one UTF-16 unit toward Unicode, and at least one byte the other way.
    const size_t replacementBytes = toUnicode ? 2 : 1;
    while (inLeft > 0) {
        // Success means the whole input was consumed.
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1))
            break;
        const int error = errno;
        // Stops with `full` set when iconv ran out of room, or when no room is left for a
        // replacement.
        if (error == E2BIG || outLeft < replacementBytes) {
            if (full)
                *full = true;
            break;
        }
        if (toUnicode) {
            // Writes "?" as a little-endian UTF-16 unit.
            outp[0] = '?';
            outp[1] = 0;
            outp += 2;
            outLeft -= 2;
        } else {
            // The page's own "?" through the same state: a shift sequence (UTF-7,
            // ISO-2022) is closed first, EBCDIC has its own code for it.
            char question[2] = {'?', 0};
            char* qp = question;
            size_t qLeft = 2;
            // If the page's "?" no longer fits, the output is reported as full.
            if (iconv(cd, &qp, &qLeft, &outp, &outLeft) == size_t(-1)) {
                if (full)
                    *full = true;
                break;
            }
        }
        if (error == EINVAL)
            break; // cut short at the end
        // After an invalid or unconvertible sequence, one input byte (toward Unicode) or one unit
        // is skipped. A surrogate pair is skipped whole, so it yields one "?" rather than two.
        size_t skip = toUnicode ? 1 : 2;
        if (!toUnicode && inLeft >= 4 && IsHigh(inp) && IsLow(inp + 2))
            skip = 4;
        // Keeps the skip within the input that is left.
        skip = std::min(skip, inLeft);
        inp += skip;
        inLeft -= skip;
    }
    // A stateful code page (UTF-7, ISO-2022) may still have bytes to write.
    if (iconv(cd, nullptr, nullptr, &outp, &outLeft) == size_t(-1) && full)
        *full = true;
    // Counts bytes written, including the bytes that close a shift.
    return size_t(outp - out);
}

size_t AsciiRun(const char* s, size_t n)
{
    size_t i = 0;
    // Stops at the first byte of 0x80 or above. The char16_t overload below does the same for
    // units.
    while (i < n && uint8_t(s[i]) < 0x80)
        ++i;
    return i;
}

size_t AsciiRun(const char16_t* s, size_t n)
{
    size_t i = 0;
    while (i < n && s[i] < 0x80)
        ++i;
    return i;
}

std::unique_ptr<TQulAnsiConvert> MakeEngine(uint32_t cp)
{
    // These pages are served from tables; 1200 and 65001 get their own subclasses.
    if (cp == 819 || (cp >= 1250 && cp <= 1258) || cp == CP_RAWBYTES)
        return std::make_unique<TQulAnsiFixedWidth>(cp);
    if (cp == CP_UTF16)
        return std::make_unique<TQulAnsiUTF16>(cp);
    if (cp == CP_UTF8)
        return std::make_unique<TQulAnsiUTF8>(cp);
    // A page iconv does not know is refused rather than taken for ASCII.
    if (tIconv.Get(cp, true) == iconv_t(-1) || tIconv.Get(cp, false) == iconv_t(-1))
        throw EQulException::CreateUTF8("TQulAnsiConvert.Create - Invalid code page %", {cp});
    return std::make_unique<TQulAnsiConvert>(cp);
}

} // namespace

uint32_t SystemAnsiCodePage()
{
    // Always 1252, whatever the locale.
    return CP_WINANSI;
}

// --- cache ----------------------------------------------------------------------

TQulAnsiConvert* TQulAnsiConvert::Engine(uint32_t codePage)
{
    // Engines are never removed from the cache, so every returned pointer stays valid until the
    // program ends and can be shared between threads.
    static std::mutex lock;
    static std::vector<std::unique_ptr<TQulAnsiConvert>> cache;
    if (codePage == 0)
        codePage = SystemAnsiCodePage();
    // If MakeEngine throws, the guard still unlocks and nothing is added, so a later call tries
    // again.
    std::lock_guard guard(lock);
    // Searches linearly: the number of pages in use stays small.
    for (const auto& engine : cache)
        if (engine->CodePage() == codePage)
            return engine.get();
    cache.push_back(MakeEngine(codePage));
    return cache.back().get();
}

TQulAnsiConvert* DefaultAnsiConverter()
{
    return TQulAnsiConvert::Engine(0);
}

TQulAnsiFixedWidth* WinAnsiConverter()
{
    // The cast holds because MakeEngine builds a TQulAnsiFixedWidth for 1252.
    return static_cast<TQulAnsiFixedWidth*>(TQulAnsiConvert::Engine(CP_WINANSI));
}

TQulAnsiConvert* UTF8Converter()
{
    return TQulAnsiConvert::Engine(CP_UTF8);
}

std::string AnyAnsiToUTF8(std::string_view text, uint32_t codePage)
{
    // Raw bytes are passed on unchanged, just like UTF-8.
    if (codePage == CP_UTF8 || codePage == CP_RAWBYTES)
        return std::string(text);
    return TQulAnsiConvert::Engine(codePage)->AnsiToUTF8(text);
}

// --- base engine: iconv ---------------------------------------------------------

TQulAnsiConvert::TQulAnsiConvert(uint32_t codePage) : fCodePage(codePage)
{
    // These pages are served by subclasses, which keep fAsciiCompatible true and do no iconv
    // probe.
    if (codePage == CP_UTF8 || codePage == CP_UTF16 || codePage == CP_RAWBYTES || codePage == 819 ||
        (codePage >= 1250 && codePage <= 1258))
        return;
    // Converts each byte 0..127 alone. It must give exactly one unit equal to the byte, and the
    // first byte that does not clears the flag and ends the loop.
    for (int b = 0; b < 128 && fAsciiCompatible; ++b) {
        const char byte = char(b);
        char16_t unit[4] = {};
        const size_t bytes = IconvConvert(codePage, true, &byte, 1, reinterpret_cast<char*>(unit), sizeof unit);
        fAsciiCompatible = bytes == 2 && unit[0] == char16_t(b);
    }
}

size_t TQulAnsiConvert::AsciiPrefix(const char* s, size_t n) const
{
    return fAsciiCompatible ? AsciiRun(s, n) : 0;
}

size_t TQulAnsiConvert::AsciiPrefix(const char16_t* s, size_t n) const
{
    return fAsciiCompatible ? AsciiRun(s, n) : 0;
}

char16_t* TQulAnsiConvert::AnsiBufferToUnicode(char16_t* dest, const char* source, size_t n,
                                               bool noTrailingZero) const
{
    if (!source)
        n = 0;
    const size_t run = AsciiPrefix(source, n);
    for (size_t i = 0; i < run; ++i)
        *dest++ = char16_t(uint8_t(source[i]));
    if (run < n) {
        // iconv gets room for one unit per remaining byte; output beyond that is cut off.
        const size_t bytes = IconvConvert(fCodePage, true, source + run, n - run,
                                          reinterpret_cast<char*>(dest), (n - run) * 2);
        dest += bytes / 2;
    }
    if (!noTrailingZero)
        *dest = 0;
    return dest;
}

char* TQulAnsiConvert::AnsiBufferToUTF8(char* dest, const char* source, size_t n,
                                        bool noTrailingZero) const
{
    if (!source)
        n = 0;
    const size_t run = AsciiPrefix(source, n);
    if (run > 0) // memcpy takes no null source, even for 0 bytes
        std::memcpy(dest, source, run);
    dest += run;
    if (run < n) {
        // Holds one unit per byte plus a spare. WideBufferToUTF8 may then write up to 3 bytes per
        // unit, which matches the 3n + 1 room required of dest.
        std::u16string wide(n - run + 1, u'\0');
        const char16_t* end = AnsiBufferToUnicode(wide.data(), source + run, n - run, true);
        const size_t units = size_t(end - wide.data());
        dest += WideBufferToUTF8(dest, units * 3, wide.data(), NoTrailingZero, units);
    }
    if (!noTrailingZero)
        *dest = 0;
    return dest;
}

char* TQulAnsiConvert::UnicodeBufferToAnsi(char* dest, const char16_t* source, size_t n) const
{
    // Room of 3 bytes per unit, the room the header asks of dest.
    return UnicodeBufferToAnsiInRoom(dest, source, n, n * 3);
}

char* TQulAnsiConvert::UnicodeBufferToAnsiInRoom(char* dest, const char16_t* source, size_t n,
                                                 size_t room) const
{
    if (!source)
        return dest;
    // The ASCII run is clipped to the room as well.
    const size_t run = std::min(AsciiPrefix(source, n), room);
    for (size_t i = 0; i < run; ++i)
        *dest++ = char(source[i]);
    if (run == n)
        return dest;
    const char* rest = reinterpret_cast<const char*>(source + run);
    room -= run;
    bool full = false;
    size_t bytes = IconvConvert(fCodePage, false, rest, (n - run) * 2, dest, room, &full);
    if (full) {
        // Cut short, which may leave a shift sequence open (UTF-7): keep the most
        // whole characters that fit with their closing bytes.
        size_t fits = 0, fails = n - run;
        // Binary search with fits = units known to fit and fails = units known to overflow; the
        // whole rest starts as failing. For example, with 10 units of which 6 fit, the probes are
        // 5 (fits), 7 (full) and 6 (fits), which ends with fits = 6.
        while (fails - fits > 1) {
            const size_t mid = (fits + fails) / 2;
            bool midFull = false;
            IconvConvert(fCodePage, false, rest, mid * 2, dest, room, &midFull);
            (midFull ? fails : fits) = mid;
        }
        if (fits > 0 && IsHigh(rest + (fits - 1) * 2))
            --fits; // never half a surrogate pair
        // Converts again from the start of dest, writing over what the probes left.
        bytes = IconvConvert(fCodePage, false, rest, fits * 2, dest, room);
    }
    return dest + bytes;
}

char* TQulAnsiConvert::UTF8BufferToAnsi(char* dest, const char* source, size_t n) const
{
    if (!source || n == 0)
        return dest;
    std::u16string wide(n + 1, u'\0');
    // UTF8BufferToWide returns bytes, and halving them gives units.
    const size_t units = UTF8BufferToWide(wide.data(), source, n, true) / 2;
    return UnicodeBufferToAnsiInRoom(dest, wide.data(), units, n * 3);
}

std::u16string TQulAnsiConvert::AnsiToUnicodeString(std::string_view ansi) const
{
    std::u16string out(ansi.size() + 1, u'\0');
    // Sized for one unit per byte, then shrunk to what was written.
    out.resize(size_t(AnsiBufferToUnicode(out.data(), ansi.data(), ansi.size(), true) - out.data()));
    return out;
}

std::string TQulAnsiConvert::AnsiToUTF8(std::string_view ansi) const
{
    // Sized for 3 bytes per byte plus a spare, then shrunk.
    std::string out(ansi.size() * 3 + 1, '\0');
    out.resize(size_t(AnsiBufferToUTF8(out.data(), ansi.data(), ansi.size(), true) - out.data()));
    return out;
}

std::string TQulAnsiConvert::UnicodeStringToAnsi(std::u16string_view text) const
{
    const size_t run = AsciiPrefix(text.data(), text.size());
    std::string out(text.data(), text.data() + run);
    const char* in = reinterpret_cast<const char*>(text.data() + run);
    const size_t inBytes = (text.size() - run) * 2;
    // Some code pages need more than three bytes per unit: grow until it fits.
    for (size_t room = inBytes * 2; inBytes > 0; room *= 2) {
        // Room starts at 4 bytes per unit and doubles after each overflow. For example, 10 units
        // have 20 input bytes, so the room goes 40, 80, and so on. An all-ASCII text skips the
        // loop.
        std::string part(room, '\0');
        bool full = false;
        part.resize(IconvConvert(fCodePage, false, in, inBytes, part.data(), room, &full));
        if (!full) {
            // A part is kept only once it converted without overflow.
            out += part;
            break;
        }
    }
    return out;
}

std::string TQulAnsiConvert::UTF8ToAnsi(std::string_view utf8) const
{
    return UnicodeStringToAnsi(UTF8ToUnicodeString(utf8));
}

size_t TQulAnsiConvert::Utf8ToAnsiBuffer(std::string_view utf8, char* dest, size_t destSize) const
{
    if (!dest || destSize < 1)
        return 0;
    const size_t room = destSize - 1;
    // Only the first 2048 bytes are taken, which may cut through a character.
    const std::u16string wide = UTF8ToUnicodeString(utf8.substr(0, 2048));
    std::string ansi = UnicodeStringToAnsi(wide);
    if (ansi.size() > room) {
        // The most whole characters that fit with the bytes that close them (a
        // double-byte character or a UTF-7 run is never cut).
        const auto firstUnits = [&](size_t units) {
            // Drops a trailing high surrogate so that its pair stays whole.
            if (units > 0 && units < wide.size() && wide[units - 1] >= 0xD800 && wide[units - 1] <= 0xDBFF)
                --units; // never half a surrogate pair
            return UnicodeStringToAnsi(std::u16string_view(wide).substr(0, units));
        };
        // The same search as in UnicodeBufferToAnsiInRoom, this time over units of `wide`, with
        // each probe converting a prefix again.
        size_t fits = 0, fails = wide.size();
        while (fails - fits > 1) {
            const size_t mid = (fits + fails) / 2;
            (firstUnits(mid).size() <= room ? fits : fails) = mid;
        }
        ansi = firstUnits(fits);
    }
    // The result of the search already fits, so the min only bounds the copy.
    const size_t n = std::min(ansi.size(), room);
    std::memcpy(dest, ansi.data(), n);
    dest[n] = 0;
    return n;
}

std::string TQulAnsiConvert::AnsiToAnsi(const TQulAnsiConvert* from, std::string_view source) const
{
    if (source.empty())
        return {};
    // The same engine needs no conversion.
    if (from == this)
        return std::string(source);
    return UnicodeStringToAnsi(from->AnsiToUnicodeString(source));
}

// --- UTF-8 engine ---------------------------------------------------------------

TQulAnsiUTF8::TQulAnsiUTF8(uint32_t codePage) : TQulAnsiConvert(codePage)
{
    // The base constructor returns early for 65001, so no probe runs.
    if (codePage != CP_UTF8)
        throw EQulException::CreateUTF8("%.Create(%)", {ClassName(), codePage});
}

char16_t* TQulAnsiUTF8::AnsiBufferToUnicode(char16_t* dest, const char* source, size_t n,
                                            bool noTrailingZero) const
{
    if (!source || n == 0) {
        if (!noTrailingZero)
            *dest = 0;
        return dest;
    }
    // The byte count from UTF8BufferToWide is halved to give units.
    return dest + UTF8BufferToWide(dest, source, n, noTrailingZero) / 2;
}

char* TQulAnsiUTF8::AnsiBufferToUTF8(char* dest, const char* source, size_t n, bool noTrailingZero) const
{
    // UTF-8 to UTF-8 is a plain copy.
    if (source && n)
        std::memcpy(dest, source, n);
    else
        n = 0;
    if (!noTrailingZero)
        dest[n] = 0;
    return dest + n;
}

char* TQulAnsiUTF8::UnicodeBufferToAnsi(char* dest, const char16_t* source, size_t n) const
{
    // WideBufferToUTF8 gets 3 bytes of room per unit.
    return dest + WideBufferToUTF8(dest, n * 3, source, NoTrailingZero, n);
}

char* TQulAnsiUTF8::UTF8BufferToAnsi(char* dest, const char* source, size_t n) const
{
    if (source && n)
        std::memcpy(dest, source, n);
    return dest + (source ? n : 0);
}

std::u16string TQulAnsiUTF8::AnsiToUnicodeString(std::string_view ansi) const
{
    return UTF8ToUnicodeString(ansi);
}

std::string TQulAnsiUTF8::AnsiToUTF8(std::string_view ansi) const
{
    return std::string(ansi);
}

std::string TQulAnsiUTF8::UnicodeStringToAnsi(std::u16string_view text) const
{
    return UnicodeToUTF8(text);
}

std::string TQulAnsiUTF8::UTF8ToAnsi(std::string_view utf8) const
{
    return std::string(utf8);
}

// --- UTF-16 engine --------------------------------------------------------------

TQulAnsiUTF16::TQulAnsiUTF16(uint32_t codePage) : TQulAnsiConvert(codePage)
{
    if (codePage != CP_UTF16)
        throw EQulException::CreateUTF8("%.Create(%)", {ClassName(), codePage});
}

char16_t* TQulAnsiUTF16::AnsiBufferToUnicode(char16_t* dest, const char* source, size_t n,
                                             bool noTrailingZero) const
{
    // An odd trailing byte is dropped: n = 5 gives 2 units.
    const size_t units = source ? n / 2 : 0;
    if (units > 0)
        std::memcpy(dest, source, units * 2);
    if (!noTrailingZero)
        dest[units] = 0;
    return dest + units;
}

char* TQulAnsiUTF16::AnsiBufferToUTF8(char* dest, const char* source, size_t n, bool noTrailingZero) const
{
    const size_t units = source ? n / 2 : 0;
    std::u16string wide(units, u'\0');
    if (units > 0)
        std::memcpy(wide.data(), source, units * 2);
    const size_t bytes = WideBufferToUTF8(dest, units * 3, wide.data(), NoTrailingZero, units);
    if (!noTrailingZero)
        dest[bytes] = 0;
    return dest + bytes;
}

char* TQulAnsiUTF16::UnicodeBufferToAnsi(char* dest, const char16_t* source, size_t n) const
{
    if (!source || n == 0)
        return dest;
    // Writes 2 bytes per unit, within the 3n bytes the header asks of dest.
    std::memcpy(dest, source, n * 2);
    return dest + n * 2;
}

char* TQulAnsiUTF16::UTF8BufferToAnsi(char* dest, const char* source, size_t n) const
{
    if (!source || n == 0)
        return dest;
    std::u16string wide(n + 1, u'\0');
    const size_t bytes = UTF8BufferToWide(wide.data(), source, n, true);
    // The UTF-16 result is copied byte for byte, which is this page's byte form.
    std::memcpy(dest, wide.data(), bytes);
    return dest + bytes;
}

std::string TQulAnsiUTF16::UnicodeStringToAnsi(std::u16string_view text) const
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

std::string TQulAnsiUTF16::UTF8ToAnsi(std::string_view utf8) const
{
    return UnicodeStringToAnsi(UTF8ToUnicodeString(utf8));
}

} // namespace qul
