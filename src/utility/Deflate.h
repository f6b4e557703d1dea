#pragma once
// Adler-32 and CRC-32 checksums and deflate into a stream, over zlib.

#include "utility/QulException.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <stdexcept>
#include <string>

#include <zlib.h>

namespace qul {

class EQulZipException : public EQulException {
public:
    using EQulException::EQulException;
};

// Adler-32 (RFC 1950) continued from `adler`; 1 for a nil buffer.
std::uint32_t Adler32Update(std::uint32_t adler, const void* buf, std::size_t len);

// CRC-32 (ISO 3309) continued from a finished crc (0 to start); a nil buffer or
// zero length returns `crc`.
std::uint32_t Crc32UpdateFast(std::uint32_t crc, const void* buf, std::size_t len);

// "Z_STREAM_ERROR" and the like; other codes as decimal text.
std::string ZlibErrorName(int code);

// Returns `code` when allowed; Z_MEM_ERROR throws std::bad_alloc, any other
// code EQulZipException "Error <name> during <context> process".
int CheckZlibResult(int code, std::initializer_list<int> allowed, const char* context);

// Starts deflate at `level` in zlib format (header and Adler-32) or raw.
// True when zlib accepts.
bool DeflateInitStream(z_stream& stream, int level, bool zlibFormat);

// Deflates `srcLen` bytes into `dest` in chunks of max(tempBufSize, 128 KB).
// Returns the number of compressed bytes written; 0, with nothing written, when
// zlib refuses to start (e.g. an unknown level). Throws EQulZipException when
// zlib fails while compressing or `dest` fails to write.
std::uint64_t CompressStream(const void* src, std::size_t srcLen, std::ostream& dest,
                             int compressionLevel, bool zlibFormat, std::size_t tempBufSize = 0);

} // namespace qul
