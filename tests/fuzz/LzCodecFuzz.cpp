// The LZ decoder, the packed-string reader and the algorithm-head reader on
// arbitrary bytes: no read or write outside the buffers, and whatever the
// encoder writes decodes back to its input.

#include "utility/Compression.h"
#include "utility/LzCodec.h"

#include "FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Caps every decode buffer at 1 << 20 bytes (1048576), so a forged declared length cannot make the
// harness allocate more.
constexpr std::size_t kMaxPlain = 1 << 20;

void DecodeBlock(const std::uint8_t* data, std::size_t size)
{
    // A negative declared length means the header was refused, and no decoding is tried on this
    // input.
    const std::ptrdiff_t declared = qul::QulLZDecompressedLength(data, size);
    if (declared < 0)
        return;
    // Room is the smaller of the declared length and the cap; a declared 3000000 gives a room of
    // 1048576.
    const std::size_t room = static_cast<std::size_t>(declared) < kMaxPlain
        ? static_cast<std::size_t>(declared)
        : kMaxPlain;
    // Exactly the room, so the sanitizer sees any write past it.
    std::vector<std::uint8_t> out(room);
    // A negative n means the decode failed, which is allowed; only an answer above room is a
    // fault.
    const std::ptrdiff_t n = qul::QulLZDecompress(data, size, out.data(), out.size());
    if (n > static_cast<std::ptrdiff_t>(room))
        FuzzFail("decoder answered more than its room");
    // Half the room makes the partial decoder stop early; a room of 7 gives 3 bytes.
    std::vector<std::uint8_t> part(room / 2);
    const std::ptrdiff_t m = qul::QulLZDecompressPartial(data, size, part.data(), part.size());
    if (m > static_cast<std::ptrdiff_t>(part.size()))
        FuzzFail("partial decoder answered more than its room");
    // The prefix is compared only when both decodes succeeded, and only over the m bytes the
    // partial call reports.
    if (n >= 0 && m > 0 && std::memcmp(out.data(), part.data(), static_cast<std::size_t>(m)) != 0)
        FuzzFail("partial decoding differs from the whole");
}

void RoundTrip(const std::uint8_t* data, std::size_t size)
{
    // The block is sized by the bound, and the check below catches the encoder reporting more
    // bytes than that.
    std::vector<std::uint8_t> block(qul::QulLZCompressBound(size));
    const std::size_t len = qul::QulLZCompress(data, size, block.data());
    if (len > block.size())
        FuzzFail("encoder exceeded its bound");
    std::vector<std::uint8_t> back(size);
    // The memcmp is skipped for size 0, where back.data() may be null.
    if (qul::QulLZDecompress(block.data(), len, back.data(), back.size()) != static_cast<std::ptrdiff_t>(size)
        || (size > 0 && std::memcmp(back.data(), data, size) != 0))
        FuzzFail("round trip lost data");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DecodeBlock(data, size);

    // The copy keeps an untouched input to compare against after the pack and decompress calls.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string packed = bytes;
    // An empty result counts as a failed unpack; then the string passed in must still equal the
    // input.
    if (qul::QulLZPackString(packed, false).empty() && packed != bytes)
        FuzzFail("a failed unpack changed the data");

    std::string plain;
    // Each load mode reuses plain, and a false return must leave it empty.
    for (qul::TAlgoCompressLoad load : {qul::TAlgoCompressLoad::aclNormal, qul::TAlgoCompressLoad::aclSafeSlow,
                                        qul::TAlgoCompressLoad::aclNoCrcFast})
        if (!qul::AlgoQulLZ().TryDecompress(bytes, plain, load) && !plain.empty())
            FuzzFail("a failed decompression left data behind");

    // The round trip runs only up to the cap, which keeps the compress and output buffers bounded.
    if (size <= kMaxPlain)
        RoundTrip(data, size);
    return 0;
}
