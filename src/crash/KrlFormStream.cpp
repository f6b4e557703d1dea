/*
 * Parses binary form streams and keeps a process-wide, mutex-guarded registry of such streams by
 * resource name. ReadFormStream checks the signature, then TFormStreamReader reads the root object
 * recursively: two names, a property list ended by an empty name, and children ended by a 0 byte.
 * Each object and property goes to the visitor as soon as it is read, every value turned into
 * text. Every read first checks the bytes left, and the first fault becomes the returned message.
 */
#include "crash/KrlFormStream.h"

#include <map>
#include <mutex>

namespace krl {

namespace {

// Objects deeper than this are taken as a damaged stream.
constexpr int MaxDepth = 64;

WideString InvalidResource(const WideString& what)
{
    return u"Internal error: Invalid assistant resource (" + what + u").";
}

class TFormStreamReader {
public:
    TFormStreamReader(std::span<const std::uint8_t> bytes, IFormStreamVisitor& visitor)
        : fBytes(bytes), fVisitor(visitor)
    {
    }

    WideString Run()
    {
        fPos = 4; // after "TPF0"
        ReadObject(0);
        // Empty when everything read fine; bytes after the root object are not checked.
        return fError;
    }

private:
    bool Fail(const WideString& what)
    {
        // Keeps the first message; the false return lets a caller fail with return Fail(...).
        if (fError.empty())
            fError = InvalidResource(what);
        return false;
    }
    // Compares with the bytes left instead of computing fPos + n, so a huge n cannot wrap; fPos
    // never passes the end because it only advances after this check.
    bool Has(std::uint64_t n) const { return n <= fBytes.size() - fPos; }
    bool Bytes(std::uint64_t n, std::string& out)
    {
        if (!Has(n))
            return Fail(u"truncated");
        out.assign(reinterpret_cast<const char*>(fBytes.data() + fPos), std::size_t(n));
        fPos += std::size_t(n);
        return true;
    }
    bool Int(int size, std::int64_t& value)
    {
        if (!Has(std::uint64_t(size)))
            return Fail(u"truncated");
        // Little-endian, then sign-extended from the top bit: bytes FE FF give 0xFFFE, which
        // becomes -2.
        std::uint64_t v = 0;
        for (int i = 0; i < size; ++i)
            v |= std::uint64_t(fBytes[fPos + std::size_t(i)]) << (8 * i);
        fPos += std::size_t(size);
        const int bits = size * 8;
        value = (v & (std::uint64_t(1) << (bits - 1))) ? std::int64_t(v) - (std::int64_t(1) << bits)
                                                        : std::int64_t(v);
        return true;
    }
    bool Length(int size, std::uint64_t& n)
    {
        std::int64_t v = 0;
        if (!Int(size, v))
            return false;
        // One-byte lengths are unsigned; four-byte lengths below 0 are damage.
        n = size == 1 ? std::uint64_t(v & 0xFF) : std::uint64_t(v);
        if (size == 4 && v < 0)
            return Fail(u"truncated");
        return true;
    }
    // One length byte, then UTF-8.
    bool ShortName(WideString& name)
    {
        std::uint64_t n = 0;
        std::string bytes;
        if (!Length(1, n) || !Bytes(n, bytes))
            return false;
        name = Utf8ToWideStr(bytes);
        return true;
    }

    bool Value(WideString& text)
    {
        std::int64_t type = 0;
        if (!Int(1, type))
            return false;
        // The tag is read as unsigned, 0..255.
        type &= 0xFF;
        std::int64_t number = 0;
        std::uint64_t n = 0;
        std::string bytes;
        switch (type) {
        case 2:
        case 3:
        case 4:
            // Tags 2, 3 and 4 are signed integers of 1, 2 and 4 bytes, written in decimal: tag 3
            // with bytes 2C 01 gives "300".
            if (!Int(type == 2 ? 1 : type == 3 ? 2 : 4, number))
                return false;
            text = AnsiToWide(std::to_string(number));
            return true;
        case 6:
        case 7:
            // 6 and 7 have a one-byte length, and 12 and 20 a four-byte one; 6 and 12 are
            // converted with AnsiToWide, 7 and 20 as UTF-8.
            if (!Length(1, n) || !Bytes(n, bytes))
                return false;
            text = type == 6 ? AnsiToWide(bytes) : Utf8ToWideStr(bytes);
            return true;
        case 8:
            text = u"0";
            return true;
        case 9:
            text = u"1";
            return true;
        case 12:
        case 20:
            if (!Length(4, n) || !Bytes(n, bytes))
                return false;
            text = type == 12 ? AnsiToWide(bytes) : Utf8ToWideStr(bytes);
            return true;
        case 18:
            // Tag 18 holds n UTF-16 code units, 2n bytes, each unit low byte first.
            if (!Length(4, n) || n > std::uint64_t(UINT32_MAX) || !Bytes(n * 2, bytes))
                return false;
            text.clear();
            for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
                text += char16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8);
            return true;
        default:
            // An unknown tag stops the read, and the message names the tag in hex.
            return Fail(u"$" + UIntToHexW(std::uint32_t(type)));
        }
    }

    bool ReadObject(int depth)
    {
        if (depth >= MaxDepth)
            return Fail(u"nested too deeply");
        WideString className, objectName;
        if (!ShortName(className) || !ShortName(objectName))
            return false;
        // EndObject follows even when the object failed, so the visitor's Begin and End calls stay
        // paired.
        fVisitor.BeginObject(className, objectName);
        bool ok = ReadProperties() && ReadChildren(depth);
        fVisitor.EndObject();
        return ok;
    }
    bool ReadProperties()
    {
        for (;;) {
            WideString name, value;
            if (!ShortName(name))
                return false;
            // A zero length byte, that is an empty name, ends the property list.
            if (name.empty())
                return true;
            if (!Value(value))
                return false;
            fVisitor.Property(name, value);
        }
    }
    bool ReadChildren(int depth)
    {
        for (;;) {
            if (!Has(1))
                return Fail(u"truncated");
            // A 0 byte ends the children. Any other byte stays in place, because it is the length
            // of the next child's class name.
            if (fBytes[fPos] == 0) {
                ++fPos;
                return true;
            }
            if (!ReadObject(depth + 1))
                return false;
        }
    }

    std::span<const std::uint8_t> fBytes;
    IFormStreamVisitor& fVisitor;
    std::size_t fPos = 0;
    WideString fError;
};

// Function-local statics, built on first use.
std::mutex& StoreLock()
{
    static std::mutex lock;
    return lock;
}
std::map<WideString, std::vector<std::uint8_t>>& Store()
{
    static std::map<WideString, std::vector<std::uint8_t>> store;
    return store;
}

} // namespace

WideString ReadFormStream(std::span<const std::uint8_t> stream, IFormStreamVisitor& visitor)
{
    // Without the signature nothing is read, and the result is empty, as for a whole stream.
    if (stream.size() < 4 || stream[0] != 'T' || stream[1] != 'P' || stream[2] != 'F' || stream[3] != '0')
        return {};
    return TFormStreamReader(stream, visitor).Run();
}

WideString FormResourceName(const WideString& formName)
{
    WideString name = u"TKX";
    for (char16_t c : formName) {
        // Subtracting 0x20 raises a-z and the three lower-case umlauts to their capitals; every
        // other character is kept.
        if ((c >= u'a' && c <= u'z') || c == u'\u00E4' || c == u'\u00F6' || c == u'\u00FC')
            c = char16_t(c - 0x20);
        name += c;
    }
    return name;
}

void RegisterFormResource(const WideString& formName, std::vector<std::uint8_t> stream)
{
    std::lock_guard lock(StoreLock());
    // A second registration under the same resource name replaces the first, so form names that
    // differ only in the case of a-z share one entry.
    Store()[FormResourceName(formName)] = std::move(stream);
}

void UnregisterFormResource(const WideString& formName)
{
    std::lock_guard lock(StoreLock());
    Store().erase(FormResourceName(formName));
}

std::vector<std::uint8_t> FindFormResource(const WideString& formName)
{
    std::lock_guard lock(StoreLock());
    const auto it = Store().find(FormResourceName(formName));
    // Returns a copy, which stays valid after an unregister; an unknown form gives an empty
    // vector.
    return it == Store().end() ? std::vector<std::uint8_t>() : it->second;
}

} // namespace krl
