#pragma once
// Compression services: CRC-32, raw deflate and inflate with fixed parameters,
// compressed strings (12-byte header + raw deflate) and a zip archive writer.

#include <cstdint>
#include <string>
#include <vector>

namespace krl {

// One table step over `length` bytes; callers start with 0xFFFFFFFF and invert the end value.
std::uint32_t Crc32Update(std::uint32_t crc, const void* buffer, std::size_t length);
// The finished CRC-32 of a whole buffer.
std::uint32_t Crc32Of(const void* buffer, std::size_t length);

// One raw deflate stream (level-2 parameters, 15 window bits, memory level 8).
// Returns its length, or 0 on failure or when it does not fit with a byte to spare.
std::int64_t DeflateBuffer(const void* source, void* dest, std::int64_t sourceLength,
                           std::int64_t destCapacity);
// Raw inflate of the whole source into exactly `destLength` bytes; that length or 0.
std::int64_t InflateBuffer(const void* source, void* dest, std::int64_t sourceLength,
                           std::int64_t destLength);

// Size (signed 64-bit), CRC-32, raw deflate; empty on failure or, with
// mustBeSmaller, when packing does not make the bytes smaller.
std::string PackString(const std::string& bytes, bool mustBeSmaller);
// The bytes of a compressed string, or empty for any mismatch.
std::string UnpackString(const std::string& packed);

// Packs `files` (paths) into the archive `archive`; entry i is named names[i]
// when given, else the file name without folders. Unreadable files are skipped;
// fails (and leaves no archive) when a write fails or no entry was written. The
// archive replaces an existing file only when complete; it may be one of the inputs.
bool CreateZipFile(const std::string& archive, const std::vector<std::string>& files,
                   const std::vector<std::u16string>& names);

} // namespace krl
