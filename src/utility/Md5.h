#pragma once
// MD5 message digest (RFC 1321).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qul {

using TMD5Digest = std::array<std::uint8_t, 16>;

struct TMD5Context {
    std::uint8_t in[64];
    std::uint64_t bytes;  // message length so far
    std::uint32_t buf[4];

    void Init();
    void Update(const void* buffer, std::size_t len);
    void Final(TMD5Digest& digest);
    // Digest of one buffer; whole blocks are hashed straight from it.
    void HashBuffer(const void* buffer, std::size_t len, TMD5Digest& digest);
};

TMD5Digest MD5Buffer(const void* buffer, std::size_t len);
inline TMD5Digest MD5Buffer(std::string_view data) { return MD5Buffer(data.data(), data.size()); }

} // namespace qul
