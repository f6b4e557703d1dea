// ".jdbg" files: variable-length difference tables of unit ranges, symbols and
// lines with packed names. Offsets, numbers and names are checked against the file.

#include "crash/KrlMapFile.h"
#include "crash/KrlMapFileInternal.h"

namespace krl {

namespace {

// Value that ends a table in place of a further number.
constexpr std::uint32_t kTableEnd = 0x7FFFFFFF;

// Reads the numbers of one table from its start offset; callers read fixed-size groups and stop
// when any Next fails.
class TJdbgTable {
public:
    TJdbgTable(std::string_view file, std::uint32_t offset) : fFile(file), fPos(offset) {}
    // The next number; false at the end mark or the end of the file.
    bool Next(std::uint32_t& value)
    {
        // 7 bits per byte, low bits first, with a set top bit meaning more bytes follow: bytes
        // 0x85 0x01 give 5 + 128 = 133.
        value = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            if (fPos >= fFile.size())
                return false;
            const auto b = static_cast<std::uint8_t>(fFile[fPos++]);
            value |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0)
                return value != kTableEnd;
        }
        return false;
    }

private:
    std::string_view fFile;
    std::size_t fPos;
};

// 1..10 give '0'..'9', 11..36 'A'..'Z', 37..62 'a'..'z', and anything above 62 '_'; 0 never
// arrives here because it ends a name.
char PackedChar(unsigned v)
{
    if (v <= 10)
        return static_cast<char>('0' + v - 1);
    if (v <= 36)
        return static_cast<char>('A' + v - 11);
    if (v <= 62)
        return static_cast<char>('a' + v - 37);
    return '_';
}

// Numbers are 1-based offsets into the name area, so 1 reads at nameArea itself; 0, negatives and
// offsets past the file give an empty name.
std::string NameOf(std::string_view file, std::uint32_t nameArea, std::int32_t number)
{
    if (number <= 0)
        return {};
    const std::uint64_t at = std::uint64_t{nameArea} + static_cast<std::uint32_t>(number) - 1;
    return at < file.size() ? UnpackJdbgName(file.substr(at)) : std::string();
}

bool Accepted(std::string_view file)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(file.data());
    // The file needs at least 35 bytes, whole 32-bit words, "JDBG" and a 1 in byte 4; a zero byte
    // 33 skips the checksum.
    if (file.size() < 35 || file.size() % 4 != 0 || file.substr(0, 4) != "JDBG" || p[4] != 1)
        return false;
    if (p[33] == 0)
        return true;
    // The sum of all little-endian words, less the value stored at offset 29 and rotated right by
    // 8 bits, must equal that stored value.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < file.size(); i += 4)
        sum += Le32(p + i);
    const std::uint32_t stored = Le32(p + 29);
    const std::uint32_t s = sum - stored;
    return ((s >> 8) | (s << 24)) == stored;
}

} // namespace

std::string UnpackJdbgName(std::string_view s)
{
    std::string name;
    if (s.empty())
        return name;
    const auto byte = [&](std::size_t i) { return i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0u; };
    // Form 1 holds bytes XORed with 0xAA, with 0xAA itself kept as is, up to a zero byte or 255
    // characters.
    if (byte(0) == 1) {
        for (std::size_t i = 1; i < s.size() && s[i] != 0 && name.size() < 255; ++i) {
            const auto b = static_cast<std::uint8_t>(s[i]);
            name += static_cast<char>(b == 0xAA ? b : b ^ 0xAA);
        }
        return name;
    }
    std::size_t i = 0;
    // Otherwise three bytes hold four 6-bit values, low bits first, and form 2 adds a leading '@'.
    // Bytes past the end read as 0: bytes 0x0B 0x00 give values 11 then 0, so the name is "A".
    if (byte(0) == 2) {
        name = "@";
        i = 1;
    }
    for (; i < s.size() && name.size() < 255; i += 3) {
        const unsigned b0 = byte(i), b1 = byte(i + 1), b2 = byte(i + 2);
        const unsigned values[4] = {b0 & 63, ((b1 * 4) & 63) | (b0 >> 6), ((b2 * 16) & 63) | (b1 >> 4), b2 >> 2};
        for (unsigned v : values) {
            if (v == 0 || name.size() >= 255)
                return name;
            name += PackedChar(v);
        }
    }
    return name;
}

bool ParseJdbg(std::string_view file, TMapFile& model)
{
    if (!Accepted(file))
        return false;
    const auto* p = reinterpret_cast<const std::uint8_t*>(file.data());
    // Header words at offsets 21, 9, 13 and 17 give the name area and the starts of the unit,
    // symbol and line tables.
    const std::uint32_t nameArea = Le32(p + 21);
    std::uint32_t d1 = 0, d2 = 0, d3 = 0, address = 0, n1 = 0, n2 = 0;
    TJdbgTable units(file, Le32(p + 9));
    // Pairs of address and name-number differences are summed onto running totals; each unit
    // becomes a length-1 segment named by its file name without folder.
    while (units.Next(d1) && units.Next(d2)) {
        address += d1;
        n1 += d2;
        model.AddSegment(true, true, address, 1,
                         WithoutFolder(NameOf(file, nameArea, static_cast<std::int32_t>(n1))), false, false);
    }
    if (!model.FSItems.empty()) {
        model.OrderAllSegments();
        model.CompactSegments(false);
        TMfSegment& lastRange = model.FSItems.back();
        // After ordering and compacting, the last range is stretched up to FTopOfCode when that
        // lies above its start.
        if (model.FTopOfCode != 0 && model.FTopOfCode > lastRange.StartAddress)
            lastRange.Length = static_cast<std::uint32_t>(model.FTopOfCode - lastRange.StartAddress);
    }
    address = n1 = 0;
    TJdbgTable symbols(file, Le32(p + 13));
    while (symbols.Next(d1) && symbols.Next(d2) && symbols.Next(d3)) {
        address += d1;
        n1 += d2;
        n2 += d3;
        std::string name = NameOf(file, nameArea, static_cast<std::int32_t>(n1));
        // A positive second number appends ".second". A leading unit name of the containing
        // segment plus '.' is then dropped, so unit "Foo" turns "Foo.Bar" into "Bar".
        if (static_cast<std::int32_t>(n2) > 0) {
            name += "." + NameOf(file, nameArea, static_cast<std::int32_t>(n2));
            const TMfSegment s = model.FindSegment(true, model.FBaseOfCode + address);
            if (s.IsValid && name.size() > s.Unit_.size() && StartsWithNoCaseAscii(s.Unit_, name)
                && name[s.Unit_.size()] == '.')
                name.erase(0, s.Unit_.size() + 1);
        }
        model.AddPublic(true, std::move(name), false, address);
    }
    // Pairs of address and line differences; line numbers accumulate from 0, and addresses are
    // offset by FBaseOfCode.
    address = 0;
    std::uint32_t line = 0;
    TJdbgTable lines(file, Le32(p + 17));
    while (lines.Next(d1) && lines.Next(d2)) {
        address += d1;
        line += d2;
        model.AddLineEntry(static_cast<std::int32_t>(line), model.FBaseOfCode + address, false);
    }
    return true;
}

bool ReadJdbgFile(const std::string& fileName, TMapFile& model)
{
    std::string bytes;
    return ReadWholeFile(fileName, bytes) && ParseJdbg(bytes, model);
}

} // namespace krl
