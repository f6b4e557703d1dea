/*
 * Wraps zlib for checksums, error reporting and one-shot compression into an output stream.
 * CheckZlibResult turns a zlib return code into the code itself, std::bad_alloc or
 * EQulZipException, and CompressStream passes every deflate call through it. CompressStream feeds
 * the source to zlib in pieces that its uInt counts can hold. It collects the output in one
 * reusable buffer and writes that buffer to the stream each time it fills, and once more at the
 * end.
 */
#include "utility/Deflate.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace qul {

namespace {

constexpr std::size_t kChunk = 131072;

// zlib counts in uInt; longer buffers go in pieces.
constexpr std::size_t kMaxPiece = std::numeric_limits<uInt>::max() / 2;

} // namespace

std::uint32_t Adler32Update(std::uint32_t adler, const void* buf, std::size_t len)
{
    // Without a buffer the result is 1, the Adler-32 starting value, whatever adler and len are,
    // rather than adler carried on.
    if (!buf)
        return 1;
    return static_cast<std::uint32_t>(
        adler32_z(adler, static_cast<const Bytef*>(buf), static_cast<z_size_t>(len)));
}

std::uint32_t Crc32UpdateFast(std::uint32_t crc, const void* buf, std::size_t len)
{
    // Unlike Adler32Update, a null buffer keeps the running value, and so does a zero length.
    if (!buf || len == 0)
        return crc;
    return static_cast<std::uint32_t>(
        crc32_z(crc, static_cast<const Bytef*>(buf), static_cast<z_size_t>(len)));
}

std::string ZlibErrorName(int code)
{
    switch (code) {
    case Z_VERSION_ERROR: return "Z_VERSION_ERROR";
    case Z_BUF_ERROR: return "Z_BUF_ERROR";
    case Z_MEM_ERROR: return "Z_MEM_ERROR";
    case Z_DATA_ERROR: return "Z_DATA_ERROR";
    case Z_STREAM_ERROR: return "Z_STREAM_ERROR";
    case Z_ERRNO: return "Z_ERRNO";
    default: return std::to_string(code);
    }
}

int CheckZlibResult(int code, std::initializer_list<int> allowed, const char* context)
{
    // Checked before the allowed list, so an out-of-memory code throws std::bad_alloc even when a
    // caller lists it as allowed.
    if (code == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (std::find(allowed.begin(), allowed.end(), code) != allowed.end())
        return code;
    throw EQulZipException("Error " + ZlibErrorName(code) + " during " + context + " process");
}

bool DeflateInitStream(z_stream& stream, int level, bool zlibFormat)
{
    // The macro passes zlib's own version and record size.
    return deflateInit2(&stream, level, Z_DEFLATED, zlibFormat ? MAX_WBITS : -MAX_WBITS, 8,
                        Z_DEFAULT_STRATEGY)
        == Z_OK;
}

std::uint64_t CompressStream(const void* src, std::size_t srcLen, std::ostream& dest,
                             int compressionLevel, bool zlibFormat, std::size_t tempBufSize)
{
    // Bounded both ways: tempBufSize 0 gives 131072 bytes, and a size beyond kMaxPiece is cut so
    // that avail_out, a uInt, can hold it.
    const std::size_t chunkSize = std::min(std::max(tempBufSize, kChunk), kMaxPiece);
    std::vector<Bytef> chunk(chunkSize);
    z_stream strm {};
    const int init = deflateInit2(&strm, compressionLevel, Z_DEFLATED,
                                  zlibFormat ? MAX_WBITS : -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (init == Z_MEM_ERROR)
        throw std::bad_alloc();
    if (init != Z_OK)
        return 0; // zlib refused to start (a level or format it does not know): nothing written
    // From here on deflateEnd runs on every exit, including an exception from CheckZlibResult or
    // from the stream write.
    std::unique_ptr<z_stream, int (*)(z_streamp)> guard(&strm, deflateEnd);

    const auto* in = static_cast<const Bytef*>(src);
    // A null source is deflated as empty input, which still yields a finished stream.
    std::size_t left = src ? srcLen : 0;
    auto flush = [&]() {
        const std::size_t have = chunkSize - strm.avail_out;
        if (have > 0) {
            dest.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(have));
            if (!dest)
                throw EQulZipException("Error writing during CompressStream process");
        }
        strm.next_out = chunk.data();
        strm.avail_out = static_cast<uInt>(chunkSize);
    };
    strm.next_out = chunk.data();
    strm.avail_out = static_cast<uInt>(chunkSize);
    int rc;
    do {
        // zlib is refilled only after it has consumed the previous piece, and each piece is at
        // most kMaxPiece bytes.
        if (strm.avail_in == 0 && left > 0) {
            const std::size_t piece = std::min(left, kMaxPiece);
            strm.next_in = const_cast<Bytef*>(in);
            strm.avail_in = static_cast<uInt>(piece);
            in += piece;
            left -= piece;
        }
        // Z_FINISH is used once the last piece is loaded. Z_BUF_ERROR is accepted as zlib's
        // no-progress code, and the loop runs until Z_STREAM_END.
        rc = CheckZlibResult(deflate(&strm, left > 0 ? Z_NO_FLUSH : Z_FINISH),
                             {Z_OK, Z_STREAM_END, Z_BUF_ERROR}, "CompressStream");
        if (strm.avail_out == 0)
            flush();
    } while (rc != Z_STREAM_END);
    // Writes whatever the final deflate calls left in the buffer.
    flush();
    return strm.total_out;
}

} // namespace qul
