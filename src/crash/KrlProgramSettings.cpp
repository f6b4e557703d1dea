// The program's settings resource, built from the key table when the program is
// compiled, and the built-in default table.

#include "crash/KrlSettingsKeys.h"

#include <array>
#include <string_view>

namespace krl {
namespace {

// These names are checked by the static_assert below.
constexpr std::string_view ConstPasswordKeys[] = {"SmtpPassword", "HttpPassword", "BugTrPassword"};

// Credentials are never compiled into the program.
constexpr bool NoBuiltinPasswords()
{
    // For each key named in the list, both its program value and its built-in value must be
    // absent, null or empty text. Any non-empty text fails the build.
    for (const KeyDef& k : SettingsKeys)
        for (std::string_view p : ConstPasswordKeys)
            if (p == k.name) {
                for (const KeyValue* v : {&k.program, &k.builtin})
                    if (v->present && v->text && v->text[0] != 0)
                        return false;
            }
    return true;
}
static_assert(NoBuiltinPasswords(), "the settings must not hold a password");

// A strlen that also works during constant evaluation.
constexpr std::size_t TextLength(const char* t)
{
    std::size_t n = 0;
    while (t[n] != 0)
        ++n;
    return n;
}

template <typename Out> constexpr void PutName(Out& out, const char* name)
{
    const std::size_t n = TextLength(name);
    // One length byte, then the name's bytes.
    out.Put(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i)
        out.Put(static_cast<std::uint8_t>(name[i]));
}

template <typename Out> constexpr void PutValue(Out& out, const KeyDef& k, const KeyValue& v)
{
    // A Boolean is a single tag byte (9 for true, 8 for false) with no payload.
    if (k.typ == TPropertyType::ptBoolean) {
        out.Put(v.number ? 9 : 8);
        return;
    }
    if (k.typ == TPropertyType::ptInteger) {
        const std::int64_t n = v.number;
        // Integers use the smallest signed width, written little-endian. For example, 100 gives
        // tag 2 and 0x64. 1000 (0x03E8) gives tag 3, then 0xE8 and 0x03. 100000 gives tag 4 and
        // four bytes.
        const int width = n >= -128 && n <= 127 ? 1 : n >= -32768 && n <= 32767 ? 2 : 4;
        out.Put(width == 1 ? 2 : width == 2 ? 3 : 4);
        for (int i = 0; i < width; ++i)
            out.Put(static_cast<std::uint8_t>((static_cast<std::uint64_t>(n) >> (8 * i)) & 0xFF));
        return;
    }
    const std::size_t n = TextLength(v.text);
    // Text of at most 255 bytes, all below 0x80, gets tag 6 and a one-byte length; "abc" becomes
    // 6, 3, 'a', 'b', 'c'. Any other text gets tag 20 and a four-byte little-endian length.
    bool ascii = n <= 255;
    for (std::size_t i = 0; i < n; ++i)
        ascii = ascii && static_cast<unsigned char>(v.text[i]) < 0x80;
    if (ascii) {
        out.Put(6);
        out.Put(static_cast<std::uint8_t>(n));
    } else {
        out.Put(20);
        for (int i = 0; i < 4; ++i)
            out.Put(static_cast<std::uint8_t>((n >> (8 * i)) & 0xFF));
    }
    for (std::size_t i = 0; i < n; ++i)
        out.Put(static_cast<std::uint8_t>(v.text[i]));
}

template <typename Out> constexpr void EmitResource(Out& out)
{
    // Each name in this header is preceded by its length byte, in the same layout PutName writes.
    for (char c : std::string_view("TPF0\x08TKrellix\x07Krellix"))
        out.Put(static_cast<std::uint8_t>(c));
    for (const KeyDef& k : SettingsKeys)
        if (k.program.present) {
            PutName(out, k.name);
            PutValue(out, k, k.program);
        }
    // The program's resource holds SmtpPort a second time; the first entry wins.
    const KeyDef secondPort{"SmtpPort", TPropertyType::ptInteger, V(0), Absent};
    PutName(out, secondPort.name);
    PutValue(out, secondPort, secondPort.program);
    out.Put(0); // end of the properties
    out.Put(0); // end of the object's children
}

struct Counter {
    std::size_t size = 0;
    constexpr void Put(std::uint8_t) { ++size; }
};

template <std::size_t N> struct Writer {
    std::array<std::uint8_t, N> bytes{};
    std::size_t size = 0;
    constexpr void Put(std::uint8_t b) { bytes[size++] = b; }
};

// EmitResource runs twice at compile time: first into Counter for the exact size, then into a
// Writer of that size. Both runs emit the same sequence, so the array has no spare bytes and
// Writer never writes past N.
constexpr std::size_t ResourceSize = [] {
    Counter c;
    EmitResource(c);
    return c.size;
}();

constexpr std::array<std::uint8_t, ResourceSize> ResourceBytes = [] {
    Writer<ResourceSize> w;
    EmitResource(w);
    return w.bytes;
}();

} // namespace

std::span<const std::uint8_t> ProgramSettingsResource() { return ResourceBytes; }

const TKXProperty* FindBuiltinDefault(const AnsiString& name)
{
    // The table is built on the first call from the keys with a built-in value. Any key with text
    // also gets vStr, whatever its type. The vector never changes afterwards, so the returned
    // pointers stay valid.
    static const std::vector<TKXProperty> table = [] {
        std::vector<TKXProperty> t;
        for (const KeyDef& k : SettingsKeys) {
            if (!k.builtin.present)
                continue;
            TKXProperty p;
            p.name = k.name;
            p.typ = k.typ;
            p.vBool = k.typ == TPropertyType::ptBoolean && k.builtin.number != 0;
            p.vInt = k.typ == TPropertyType::ptInteger ? static_cast<std::int32_t>(k.builtin.number) : 0;
            if (k.builtin.text)
                p.vStr = Utf8ToWideStr(k.builtin.text);
            t.push_back(std::move(p));
        }
        return t;
    }();
    const int i = IndexOfProp(table, name);
    return i < 0 ? nullptr : &table[std::size_t(i)];
}

} // namespace krl
