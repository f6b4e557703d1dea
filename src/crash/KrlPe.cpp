/*
 * Reads Portable Executable images. LoadPeImage lays a file's sections out at their virtual
 * addresses, and most lookups then treat an RVA as an offset into that buffer. NtHeadersOfImage
 * checks the signatures, and every header query starts from it. Export lookups share
 * ReadExportDir, and resource reading walks the directory tree through FindResourceEntry and
 * EntryMatches. All reads go through Get, which fails rather than reading past the span.
 */
#include "crash/KrlPe.h"

#include "crash/KrlSymbols.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace krl {

namespace {

constexpr std::uint32_t MaxImageSize = 256u << 20;

// Comparing the remaining size avoids overflow in offset+sizeof(T); memcpy permits unaligned
// reads.
template <typename T> bool Get(TPeImage image, std::uint64_t offset, T& value)
{
    if (offset > image.size() || image.size() - offset < sizeof(T))
        return false;
    std::memcpy(&value, image.data() + offset, sizeof(T));
    return true;
}

// Out-of-range reads give zero, so truncated headers read as zero counts and sizes.
template <typename T> T GetOr0(TPeImage image, std::uint64_t offset)
{
    T value{};
    return Get(image, offset, value) ? value : T{};
}

std::uint64_t NtOffset(TPeImage image)
{
    const std::uint8_t* nt = NtHeadersOfImage(image);
    return nt ? std::uint64_t(nt - image.data()) : 0;
}

// The section table follows the 24-byte signature and file header plus the optional header: 240
// bytes for PE32+ and 224 for PE32.
std::uint64_t SectionTable(TPeImage image, std::uint64_t nt)
{
    return nt + (IsPe32Plus(image) ? 264 : 248);
}

struct TExportDir {
    std::uint32_t rva = 0, size = 0, base = 0, functionCount = 0, nameCount = 0;
    std::uint32_t functions = 0, names = 0, ordinals = 0;
};

// Export directory is data directory 0. dir.rva is its offset in the buffer, which equals its RVA
// only in a loaded image.
bool ReadExportDir(TPeImage image, TExportDir& dir)
{
    const std::uint8_t* at = DataDirectoryOf(image, 0, &dir.size);
    if (!at)
        return false;
    const std::uint64_t o = std::uint64_t(at - image.data());
    dir.rva = std::uint32_t(o);
    return Get(image, o + 16, dir.base) && Get(image, o + 20, dir.functionCount) &&
           Get(image, o + 24, dir.nameCount) && Get(image, o + 28, dir.functions) &&
           Get(image, o + 32, dir.names) && Get(image, o + 36, dir.ordinals);
}

// Stops at the first zero byte or the image end, whichever comes first.
AnsiString ZeroText(TPeImage image, std::uint64_t offset)
{
    if (offset >= image.size())
        return {};
    const auto* p = reinterpret_cast<const char*>(image.data() + offset);
    return AnsiString(p, strnlen(p, image.size() - offset));
}

// Resource names compare as the system compares them: ignoring case.
bool EntryMatches(TPeImage image, std::uint64_t resBase, std::uint32_t nameField, const TResId& id)
{
    // A clear high bit means a numeric id, which matches only a TResId without text. Otherwise the
    // low bits locate a length-prefixed UTF-16 name, counted from the resource section start.
    if (!(nameField & 0x80000000u))
        return id.text.empty() && nameField == id.id;
    if (id.text.empty())
        return false;
    const std::uint64_t s = resBase + (nameField & 0x7FFFFFFFu);
    std::uint16_t length = 0;
    if (!Get(image, s, length) || s + 2 + 2ull * length > image.size())
        return false;
    WideString text(length, u'\0');
    std::memcpy(text.data(), image.data() + s + 2, 2ull * length);
    return EqualsNoCaseW(text, id.text);
}

// The offset field of the matching entry of a resource directory (any entry
// when id is null); false when none matches.
bool FindResourceEntry(TPeImage image, std::uint64_t resBase, std::uint64_t dir, const TResId* id,
                       std::uint32_t& offsetField)
{
    std::uint16_t named = 0, numbered = 0;
    if (!Get(image, dir + 12, named) || !Get(image, dir + 14, numbered))
        return false;
    // Named entries precede numbered ones, and entries are scanned in order, so a null id takes
    // the first entry.
    for (std::uint32_t i = 0; i < std::uint32_t(named) + numbered; ++i) {
        std::uint32_t nameField = 0;
        if (!Get(image, dir + 16 + 8ull * i, nameField) ||
            !Get(image, dir + 20 + 8ull * i, offsetField))
            return false;
        if (!id || EntryMatches(image, resBase, nameField, *id))
            return true;
    }
    return false;
}

} // namespace

// Builds a zero-filled SizeOfImage buffer and copies in the headers and then each section's raw
// data at its virtual address. Zero sizes and sizes above 256 MiB are refused. Copies are clamped
// by raw size, image end and file end. Sections starting outside either are skipped.
std::vector<std::uint8_t> LoadPeImage(TPeImage file)
{
    const std::uint8_t* nt = NtHeadersOfImage(file);
    if (!nt)
        return {};
    const std::uint64_t ntOff = std::uint64_t(nt - file.data());
    const std::uint32_t imageSize = ImageSizeOf(file);
    // SizeOfHeaders, 60 bytes into the optional header.
    const std::uint32_t headerSize = GetOr0<std::uint32_t>(file, ntOff + 24 + 60);
    if (imageSize == 0 || imageSize > MaxImageSize)
        return {};
    std::vector<std::uint8_t> image(imageSize);
    std::memcpy(image.data(), file.data(), std::min<std::uint64_t>({headerSize, imageSize, file.size()}));
    const std::uint16_t sections = GetOr0<std::uint16_t>(file, ntOff + 6);
    const std::uint64_t table = SectionTable(file, ntOff);
    for (std::uint32_t i = 0; i < sections; ++i) {
        const std::uint64_t s = table + 40ull * i;
        const std::uint32_t va = GetOr0<std::uint32_t>(file, s + 12);
        const std::uint32_t rawSize = GetOr0<std::uint32_t>(file, s + 16);
        const std::uint32_t raw = GetOr0<std::uint32_t>(file, s + 20);
        if (va >= imageSize || raw >= file.size())
            continue;
        const std::uint64_t n = std::min<std::uint64_t>({rawSize, imageSize - va, file.size() - raw});
        std::memcpy(image.data() + va, file.data() + raw, n);
    }
    return image;
}

const std::uint8_t* NtHeadersOfImage(TPeImage image)
{
    std::uint16_t mz = 0;
    std::uint32_t ntOff = 0, signature = 0;
    // 0x5A4D is the "MZ" signature, and e_lfanew at 0x3C locates the NT headers, which must start
    // with 0x4550.
    if (!Get(image, 0, mz) || mz != 0x5A4D || !Get(image, 0x3C, ntOff) ||
        !Get(image, ntOff, signature) || signature != 0x4550)
        return nullptr;
    return image.data() + ntOff;
}

bool IsPe32Plus(TPeImage image)
{
    const std::uint8_t* nt = NtHeadersOfImage(image);
    // Only optional-header magic 0x20B counts as PE32+.
    return nt && GetOr0<std::uint16_t>(image, std::uint64_t(nt - image.data()) + 24) == 0x20B;
}

std::uint32_t ImageSizeOf(TPeImage image)
{
    const std::uint8_t* nt = NtHeadersOfImage(image);
    return nt ? GetOr0<std::uint32_t>(image, std::uint64_t(nt - image.data()) + 24 + 56) : 0;
}

const std::uint8_t* DataDirectoryOf(TPeImage image, int index, std::uint32_t* size)
{
    const std::uint8_t* nt = NtHeadersOfImage(image);
    if (!nt || index < 0 || index >= 16)
        return nullptr;
    // Directories start 96 bytes into a PE32 optional header and 112 into PE32+, 8 bytes each. A
    // zero or out-of-range address means absent.
    const std::uint64_t entry =
        std::uint64_t(nt - image.data()) + 24 + (IsPe32Plus(image) ? 112 : 96) + 8ull * index;
    std::uint32_t va = 0, length = 0;
    if (!Get(image, entry, va) || !Get(image, entry + 4, length) || va == 0 || va >= image.size())
        return nullptr;
    if (size)
        *size = length;
    return image.data() + va;
}

// For file layout: finds the section whose range from its va up to the next va holds rva, with the
// last section open-ended, and rebases rva onto that section's raw offset. Example: va 0x1000, raw
// 0x400 and rva 0x1234 give 0x634. If nothing matches, rva comes back unchanged.
std::uint32_t RvaToFileOffset(TPeImage image, std::uint32_t rva)
{
    const std::uint64_t nt = NtOffset(image);
    if (nt == 0)
        return rva;
    const std::uint16_t count = GetOr0<std::uint16_t>(image, nt + 6);
    const std::uint64_t table = SectionTable(image, nt);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t s = table + 40ull * i;
        const std::uint32_t va = GetOr0<std::uint32_t>(image, s + 12);
        const bool last = i + 1 == count;
        if (va <= rva && (last || rva < GetOr0<std::uint32_t>(image, s + 40 + 12)))
            return rva - va + GetOr0<std::uint32_t>(image, s + 20);
    }
    return rva;
}

const std::uint8_t* ResolveExportRva(TPeImage image, std::uint32_t rva)
{
    TExportDir dir;
    // An RVA inside the export directory's own range names a forwarder string, not code.
    if (ReadExportDir(image, dir) && rva >= dir.rva && rva - dir.rva < dir.size)
        return nullptr; // a forwarder to another module
    return rva < image.size() ? image.data() + rva : nullptr;
}

const std::uint8_t* FindExportedProc(TPeImage image, const AnsiString& name)
{
    TExportDir dir;
    if (!ReadExportDir(image, dir))
        return nullptr;
    // Linear search; the ordinal table entry is an unbiased index into the function table.
    for (std::uint32_t j = 0; j < dir.nameCount; ++j) {
        std::uint32_t nameRva = 0;
        if (!Get(image, dir.names + 4ull * j, nameRva))
            return nullptr;
        if (ZeroText(image, nameRva) != name)
            continue;
        std::uint16_t ordinal = 0;
        std::uint32_t rva = 0;
        if (!Get(image, dir.ordinals + 2ull * j, ordinal) || ordinal >= dir.functionCount ||
            !Get(image, dir.functions + 4ull * ordinal, rva))
            return nullptr;
        return ResolveExportRva(image, rva);
    }
    return nullptr;
}

const std::uint8_t* FindExportedProcByOrdinal(TPeImage image, std::uint32_t ordinal)
{
    TExportDir dir;
    // Ordinals are biased by base: with base 1, ordinal 3 reads slot 2. A zero slot is unused.
    if (!ReadExportDir(image, dir) || ordinal < dir.base)
        return nullptr;
    const std::uint32_t index = ordinal - dir.base;
    std::uint32_t rva = 0;
    if (index >= dir.functionCount || !Get(image, dir.functions + 4ull * index, rva) || rva == 0)
        return nullptr;
    return ResolveExportRva(image, rva);
}

AnsiString ExportNameOfAddressA(TPeImage image, const std::uint8_t* address, bool readable)
{
    return WideToAnsi(ExportNameOfAddressW(image, address, readable));
}

WideString ExportNameOfAddressW(TPeImage image, const std::uint8_t* address, bool readable)
{
    TExportDir dir;
    if (!ReadExportDir(image, dir) || address < image.data() ||
        address >= image.data() + image.size())
        return {};
    const std::uint64_t target = std::uint64_t(address - image.data());
    // The first slot holding the target RVA wins. Its name defaults to "#" plus the biased
    // ordinal, and is replaced by the name whose ordinal entry points at that slot.
    for (std::uint32_t i = 0; i < dir.functionCount; ++i) {
        std::uint32_t rva = 0;
        if (!Get(image, dir.functions + 4ull * i, rva))
            return {};
        if (rva != target)
            continue;
        WideString name = u"#" + Int64ToDecW(std::int64_t(i) + dir.base);
        for (std::uint32_t j = 0; j < dir.nameCount; ++j) {
            std::uint16_t ordinal = 0;
            std::uint32_t nameRva = 0;
            if (Get(image, dir.ordinals + 2ull * j, ordinal) && ordinal == i &&
                Get(image, dir.names + 4ull * j, nameRva)) {
                name = AnsiToWide(ZeroText(image, nameRva));
                break;
            }
        }
        WideString unitName;
        // When ReadableSymbolW succeeds, the unit name it fills is prefixed with a dot.
        if (readable && ReadableSymbolW(name, unitName))
            name = unitName + u"." + name;
        return name;
    }
    return {};
}

// Walks the type, name and language levels. The first two must lead to subdirectories, and the
// first language entry must be a data entry, whose RVA is used as an offset into image.
AnsiString ReadResourceBytes(TPeImage image, const TResId& resType, const TResId& resName)
{
    const std::uint8_t* at = DataDirectoryOf(image, 2);
    if (!at)
        return {};
    const std::uint64_t base = std::uint64_t(at - image.data());
    std::uint32_t typeField = 0, nameField = 0, langField = 0;
    if (!FindResourceEntry(image, base, base, &resType, typeField) || !(typeField & 0x80000000u) ||
        !FindResourceEntry(image, base, base + (typeField & 0x7FFFFFFFu), &resName, nameField) ||
        !(nameField & 0x80000000u) ||
        !FindResourceEntry(image, base, base + (nameField & 0x7FFFFFFFu), nullptr, langField) ||
        (langField & 0x80000000u))
        return {};
    std::uint32_t dataRva = 0, size = 0;
    // This form of the comparison cannot overflow in dataRva + size.
    if (!Get(image, base + langField, dataRva) || !Get(image, base + langField + 4, size) ||
        dataRva > image.size() || size > image.size() - dataRva)
        return {};
    return AnsiString(reinterpret_cast<const char*>(image.data()) + dataRva, size);
}

// Truncating to 32 bits makes the count wrap about every 49.7 days.
std::uint32_t TickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// Unsigned subtraction survives one wrap: a start of 0xFFFFFF00 and a current count of 0x100 give
// 0x200.
std::uint32_t TicksSince(std::uint32_t startTick) { return TickCount() - startTick; }

} // namespace krl
