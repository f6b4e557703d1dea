#pragma once
// Headers, exports and resources of PE images (32-bit and 64-bit), read from
// an image laid out as the Windows loader lays it out (offset = RVA). Every
// read stays inside the image; bad tables give null or empty results.

#include "crash/KrlStrings.h"

#include <cstdint>
#include <span>
#include <vector>

namespace krl {

using TPeImage = std::span<const std::uint8_t>;

// The image of a PE file: headers and sections placed at their virtual
// addresses; empty when the file is not a PE image.
std::vector<std::uint8_t> LoadPeImage(TPeImage file);

// The NT headers ("PE\0\0"), or null.
const std::uint8_t* NtHeadersOfImage(TPeImage image);
bool IsPe32Plus(TPeImage image);
std::uint32_t ImageSizeOf(TPeImage image);
// image + the directory's virtual address, or null (also for address 0).
const std::uint8_t* DataDirectoryOf(TPeImage image, int index, std::uint32_t* size = nullptr);
inline const std::uint8_t* ExportDirectoryOf(TPeImage image) { return DataDirectoryOf(image, 0); }
// The file offset of an RVA by the section table of the image's headers; the
// RVA itself when no section holds it.
std::uint32_t RvaToFileOffset(TPeImage image, std::uint32_t rva);
// image + rva; null for a forwarder (no PE module is loaded here to forward to)
// or an address outside the image.
const std::uint8_t* ResolveExportRva(TPeImage image, std::uint32_t rva);
const std::uint8_t* FindExportedProc(TPeImage image, const AnsiString& name);
const std::uint8_t* FindExportedProcByOrdinal(TPeImage image, std::uint32_t ordinal);
// The export name of an address: its name, "#" and the ordinal, or empty;
// readable: unit + "." + the readable name when the name unmangles.
AnsiString ExportNameOfAddressA(TPeImage image, const std::uint8_t* address, bool readable);
WideString ExportNameOfAddressW(TPeImage image, const std::uint8_t* address, bool readable);

// A resource type or name: a number, or a text when `text` is not empty.
struct TResId {
    std::uint16_t id = 0;
    WideString text;
};
inline constexpr std::uint16_t RT_RCDATA = 10;
// The raw bytes of the resource (its first language); empty when missing.
AnsiString ReadResourceBytes(TPeImage image, const TResId& resType, const TResId& resName);

// Milliseconds of a monotonic clock, modulo 2^32.
std::uint32_t TickCount();
// TickCount() - startTick, modulo 2^32 (right across a wrap).
std::uint32_t TicksSince(std::uint32_t startTick);

} // namespace krl
