// TD32 debug information (signature "FB09" or "FB0A"), from a ".tds" file or the
// end of a PE image file. Every offset and count is checked against the data.

#include "crash/KrlMapFile.h"
#include "crash/KrlMapFileInternal.h"

#include <fcntl.h>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace krl {

namespace {

// Walks one TD32 block held in fData and feeds segments, line entries and public symbols into
// fModel. Every read is bounds-checked, so a truncated or corrupt block yields fewer entries
// rather than out-of-range reads.
class TTd32Reader {
public:
    TTd32Reader(std::string_view data, int codeSections, TAddress distance, TMapFile& model)
        : fData(data), fSections(codeSections), fDistance(distance), fModel(model) {}
    void ForEach(std::uint16_t type);

private:
    // Written as a subtraction so that at + count cannot overflow size_t.
    bool Has(std::size_t at, std::size_t count) const
    {
        return at <= fData.size() && fData.size() - at >= count;
    }
    const std::uint8_t* P(std::size_t at) const { return reinterpret_cast<const std::uint8_t*>(fData.data()) + at; }
    // Reads that run past the data give 0, which the callers then treat as an empty count, offset
    // or index.
    std::uint32_t U32(std::size_t at) const { return Has(at, 4) ? Le32(P(at)) : 0; }
    std::uint16_t U16(std::size_t at) const { return Has(at, 2) ? Le16(P(at)) : 0; }
    // Index 0 and any index out of range both give an empty name, because Names puts an empty
    // entry in slot 0.
    std::string Name(std::uint32_t index) const
    {
        return index < fNames.size() ? std::string(fNames[index]) : std::string();
    }
    void Names(std::size_t at, std::size_t end);
    void Module(std::size_t at, std::size_t end);
    void SourceModule(std::size_t at, std::size_t end);
    void LineBlock(std::size_t at, std::size_t end, TAddress& first, TAddress& last);
    void Symbols(std::size_t at, std::size_t end);

    std::string_view fData;
    int fSections;
    TAddress fDistance;
    TMapFile& fModel;
    // These views point into fData, so the bytes behind data must outlive the reader.
    std::vector<std::string_view> fNames;
};

// The directory chain starts at the offset in bytes 4..7. Each directory holds a header size, an
// entry size, an entry count and the next directory's offset at +8, followed by entries that give
// a subsection type, an offset and a size. The set of visited offsets stops a chain that loops
// back on itself.
void TTd32Reader::ForEach(std::uint16_t type)
{
    std::set<std::uint32_t> seen;
    std::uint32_t dir = U32(4);
    while (dir != 0 && Has(dir, 12) && seen.insert(dir).second) {
        const std::uint16_t headerSize = U16(dir);
        const std::uint16_t entrySize = U16(dir + 2);
        const std::uint32_t count = U32(dir + 4);
        const std::size_t first = std::size_t{dir} + headerSize;
        if (entrySize >= 12 && Has(first, 0)) {
            // fit caps count at the number of whole entries left in the data, so a huge stored
            // count cannot run the loop past the end.
            const std::size_t fit = (fData.size() - first) / entrySize;
            for (std::size_t i = 0; i < std::min<std::size_t>(count, fit); ++i) {
                const std::size_t e = first + i * entrySize;
                if (U16(e) != type)
                    continue;
                const std::size_t at = U32(e + 4);
                const std::size_t size = U32(e + 8);
                if (!Has(at, size))
                    continue;
                // Only subsections of the requested type are handed on; symbol subsections skip a
                // 4-byte header for type 0x125 and a 32-byte one otherwise.
                if (type == 0x130)
                    Names(at, at + size);
                else if (type == 0x120)
                    Module(at, at + size);
                else if (type == 0x127)
                    SourceModule(at, at + size);
                else
                    Symbols(at + (type == 0x125 ? 4 : 32), at + size);
            }
        }
        dir = U32(dir + 8);
    }
}

// Layout: a 32-bit count, then per name a length byte, its bytes and one more byte that is
// skipped. Slot 0 stays empty, so stored index 1 names the first string.
void TTd32Reader::Names(std::size_t at, std::size_t end)
{
    if (at + 4 > end)
        return;
    const std::uint32_t count = U32(at);
    fNames.assign(1, std::string_view());
    std::size_t p = at + 4;
    for (std::uint32_t k = 0; k < count && p < end; ++k) {
        const std::size_t n = *P(p);
        if (p + 1 + n > end)
            break;
        fNames.push_back(fData.substr(p + 1, n));
        p += n + 2;
    }
}

void TTd32Reader::Module(std::size_t at, std::size_t end)
{
    if (at + 28 > end)
        return;
    const std::size_t segments = U16(at + 4);
    const std::string unit = WithoutFolder(Name(U32(at + 8)));
    // Segment entries are 12 bytes from +28 and need a nonzero 16-bit field at +2 and a nonzero
    // size to be added under the module's file name.
    for (std::size_t i = 0; i < segments && at + 28 + (i + 1) * 12 <= end; ++i) {
        const std::size_t e = at + 28 + i * 12;
        const std::uint32_t size = U32(e + 8);
        if (size > 0 && U16(e + 2) != 0)
            fModel.AddSegment(true, true, U32(e + 4), size, unit, true, false);
    }
}

void TTd32Reader::SourceModule(std::size_t at, std::size_t end)
{
    const std::size_t files = U16(at);
    // The file offsets here and the block offsets further down are both relative to the subsection
    // start at, not to the file record.
    for (std::size_t f = 0; f < files && at + 4 + (f + 1) * 4 <= end; ++f) {
        const std::uint32_t off = U32(at + 4 + f * 4);
        if (off == 0 || at + off + 6 > end)
            continue;
        const std::size_t file = at + off;
        const std::size_t blocks = U16(file);
        const std::uint32_t nameIndex = U32(file + 2);
        const std::string name = nameIndex != 0 ? WithoutFolder(Name(nameIndex)) : std::string();
        for (std::size_t b = 0; b < blocks && file + 6 + (b + 1) * 4 <= end; ++b) {
            const std::uint32_t blockOff = U32(file + 6 + b * 4);
            if (blockOff == 0 || at + blockOff >= end)
                continue;
            TAddress first = 0, last = 0;
            LineBlock(at + blockOff, end, first, last);
            // A block's range runs from its first to its last line address inclusive, e.g. lines
            // at 0x1000 and 0x1040 give a size of 0x41; a first address of 0 means the block was
            // rejected.
            if (!name.empty() && first != 0)
                fModel.AddSegment(true, false, first, static_cast<std::uint32_t>(last - first + 1), name, true, false);
        }
    }
}

void TTd32Reader::LineBlock(std::size_t at, std::size_t end, TAddress& first, TAddress& last)
{
    if (at + 4 > end)
        return;
    const int segment = U16(at);
    const std::size_t pairs = U16(at + 2);
    // Layout is segment, pair count, then all 32-bit offsets followed by all 16-bit line numbers,
    // so 4 + pairs * 6 bytes; segments outside 1..fSections+1 are ignored.
    if (segment == 0 || segment > fSections + 1 || at + 4 + pairs * 6 > end)
        return;
    for (std::size_t i = 0; i < pairs; ++i) {
        TAddress address = fModel.FBaseOfCode + U32(at + 4 + i * 4);
        // Only segments strictly between 1 and fSections+1 are shifted: with fSections 2, segment
        // 2 gets fDistance while segments 1 and 3 do not.
        if (segment > 1 && segment < fSections + 1)
            address += fDistance;
        fModel.AddLineEntry(U16(at + 4 + pairs * 4 + i * 2), address, false);
        if (i == 0)
            first = address;
        last = address;
    }
}

void TTd32Reader::Symbols(std::size_t at, std::size_t end)
{
    // Per record type: the shortest accepted length, where the name index and the address sit,
    // whether the symbol is code, and whether a zero name index rejects it.
    struct TKind { std::uint16_t type; std::size_t minLength, nameAt, offsetAt; bool code, nonZeroName; };
    static const TKind kinds[] = {{0x204, 44, 40, 28, true, true}, {0x205, 44, 40, 28, true, true},
                                  {0x201, 20, 16, 4, false, true}, {0x202, 20, 16, 4, false, true},
                                  {0x20, 26, 12, 20, true, false}, {0x21, 24, 12, 20, false, false}};
    std::size_t p = at;
    while (p + 2 <= end) {
        const std::size_t length = U16(p);
        // length counts the bytes after the length field itself, hence the +2 here and in the step
        // to the next record.
        if (length == 0 || p + 2 + length > end)
            break;
        const std::uint16_t type = U16(p + 2);
        for (const TKind& k : kinds) {
            if (k.type != type || length < k.minLength || k.nameAt + 4 > length + 2)
                continue;
            const std::uint32_t name = U32(p + k.nameAt);
            if ((k.nonZeroName && name == 0) || name >= fNames.size())
                continue;
            fModel.AddPublic(k.code, Name(name), true, U32(p + k.offsetAt));
        }
        p += length + 2;
    }
}

bool IsTdsName(const std::string& name)
{
    return name.size() >= 4 && EqualsNoCaseAscii(name.substr(name.size() - 4), ".tds");
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether the file can hold TD32 data: a PE image or a ".tds" body. Looks at its
// first bytes only, so that a large module of another kind is never read whole.
bool MayHoldTd32(const std::string& path)
{
    // O_NONBLOCK keeps a FIFO or similar special file from stalling the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    char head[4] = {};
    const ssize_t n = ::read(fd, head, sizeof head);
    ::close(fd);
    // A failed read (-1) becomes an empty view, which matches none of the signatures.
    const std::string_view start(head, n > 0 ? std::size_t(n) : 0);
    return start.substr(0, 2) == "MZ" || start == "FB09" || start == "FB0A";
}

} // namespace

bool ParseTd32(std::string_view data, bool firstPass, int codeSections, TAddress sectionDistance,
               TMapFile& model)
{
    // FB0A is always read; FB09 only when firstPass is false.
    if (data.size() < 8)
        return false;
    const std::string_view signature = data.substr(0, 4);
    if (signature != "FB0A" && (signature != "FB09" || firstPass))
        return false;
    model.FSLastAdded[0] = model.FSLastAdded[1] = -1;
    TTd32Reader reader(data, codeSections, sectionDistance, model);
    // Names must come first, because the module, line and symbol passes resolve name indexes
    // through fNames.
    reader.ForEach(0x130);
    reader.ForEach(0x120);
    reader.ForEach(0x127);
    model.OrderAllSegments();
    model.CompactSegments(true);
    // Publics come from subsection 0x125 for FB09 and 0x129 for FB0A, and are read only after the
    // segments have been ordered and compacted.
    reader.ForEach(signature == "FB09" ? 0x125 : 0x129);
    model.OrderAllPublics();
    model.CompactSegments(false);
    return true;
}

bool TdsOlderThanMap(const std::string& fileName)
{
    if (!IsTdsName(fileName))
        return false;
    struct stat tds {}, map {};
    const std::string mapName = fileName.substr(0, fileName.size() - 4) + ".map";
    if (::stat(fileName.c_str(), &tds) != 0 || ::stat(mapName.c_str(), &map) != 0)
        return false;
    // Whole days; file-time days and Unix days begin at the same moment.
    return tds.st_mtim.tv_sec / 86400 < map.st_mtim.tv_sec / 86400;
}

// TD32 data at the end of a PE image file; empty when there is none.
static std::string_view Td32InPeImage(std::string_view file, int& codeSections, TAddress& distance)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(file.data());
    const auto has = [&](std::size_t at, std::size_t n) { return at <= file.size() && file.size() - at >= n; };
    if (!has(0, 64) || file.substr(0, 2) != "MZ")
        return {};
    // The PE header offset is at 60 in the DOS header; the section count is at +6 and the optional
    // header size at +20 past "PE\0\0".
    const std::size_t pe = Le32(p + 60);
    if (!has(pe, 24) || file.substr(pe, 4) != std::string_view("PE\0\0", 4))
        return {};
    const std::size_t sections = Le16(p + pe + 6);
    const std::size_t optSize = Le16(p + pe + 20);
    const std::size_t opt = pe + 24;
    if (!has(opt, optSize) || optSize < 2)
        return {};
    const bool pe64 = Le16(p + opt) == 0x20B;
    // Data directories start at 96 in a PE32 optional header and at 112 in PE32+ (magic 0x20B);
    // entry 6, at 8 bytes each, is the debug directory.
    const std::size_t debugDir = opt + (pe64 ? 112 : 96) + 6 * 8;
    const std::size_t table = opt + optSize;
    if (sections == 0 || !has(table, sections * 40) || debugDir + 8 > table)
        return {};
    // When the second section has the contains-code flag (0x20), distance becomes the gap between
    // its virtual address and the first section's.
    if (sections > 1 && (Le32(p + table + 40 + 36) & 0x20) != 0) {
        codeSections = 2;
        distance = Le32(p + table + 40 + 12) - Le32(p + table + 12);
    }
    const std::size_t last = table + (sections - 1) * 40;
    const std::uint32_t raw = Le32(p + last + 20);
    // The debug directory must start at the last section's virtual address; the 28-byte debug
    // entry found at that section's raw data gives, at +24, the file offset of the TD32 block.
    if (raw == 0 || Le32(p + debugDir) != Le32(p + last + 12) || !has(raw, 28))
        return {};
    const std::uint32_t td32 = Le32(p + raw + 24);
    return has(td32, 8) ? file.substr(td32) : std::string_view();
}

bool ReadTd32(bool firstPass, int codeSections, TAddress sectionDistance, TMapFile& model)
{
    const std::string& moduleName = model.FMapFileName;
    std::string file;
    if (IsTdsName(moduleName)) {
        file = moduleName;
    } else {
        // A dot before the last slash belongs to a folder, so "/opt/v1.2/prog" becomes
        // "/opt/v1.2/prog.tds" and "/opt/app/prog.so" becomes "/opt/app/prog.tds"; without such a
        // file the module itself is read.
        const auto slash = moduleName.find_last_of('/');
        auto dot = moduleName.find_last_of('.');
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
            dot = moduleName.size();
        file = moduleName.substr(0, dot) + ".tds";
        if (!FileExists(file))
            file = moduleName;
    }
    std::string bytes;
    if (!FileExists(file) || TdsOlderThanMap(file) || !MayHoldTd32(file) || !ReadWholeFile(file, bytes))
        return false;
    if (bytes.size() >= 2 && bytes.compare(0, 2, "MZ") == 0) {
        // codeSections and sectionDistance are this function's own copies, so values found in the
        // PE image reach ParseTd32 but not the caller.
        const std::string_view td32 = Td32InPeImage(bytes, codeSections, sectionDistance);
        return !td32.empty() && ParseTd32(td32, firstPass, codeSections, sectionDistance, model);
    }
    return ParseTd32(bytes, firstPass, codeSections, sectionDistance, model);
}

} // namespace krl
