/*
 * Computes MD5 digests. A context holds the four-word state, a 64-byte block buffer and the byte
 * count. Update fills the buffer and runs Transform on each complete block, hashing whole blocks
 * straight from the caller's data when it can. Final pads the message, appends its bit length,
 * hashes the last one or two blocks and writes the digest. Init must be called first and again
 * before a context is reused, because Final does not reset the state or the count.
 */
#include "utility/Md5.h"

#include <bit>
#include <cstring>

namespace qul {

namespace {

// memcpy allows a block pointer with any alignment, such as input hashed straight from a caller
// buffer.
inline std::uint32_t LoadWord(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// F takes y's bit where x's bit is 1 and z's bit otherwise: for x = 1, z ^ (y ^ z) is y; for x = 0
// it is z. G makes the same choice with z as the selector.
#define QUL_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define QUL_MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define QUL_MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define QUL_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// One step adds the round function, message word k and constant t to a, rotates left by s and adds
// b. The call sites rotate the roles of a, b, c and d, so every four steps update each variable
// once.
#define QUL_MD5_STEP(f, a, b, c, d, k, t, s) \
    a = std::rotl(a + f(b, c, d) + x[k] + (t), s) + b

void Transform(std::uint32_t* state, const std::uint8_t* block)
{
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadWord(block + 4 * i);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    // Round one takes the message words in order 0 to 15; the later rounds use other fixed orders
    // and other rotation amounts.
    QUL_MD5_STEP(QUL_MD5_F, a, b, c, d, 0, 0xd76aa478, 7);
    QUL_MD5_STEP(QUL_MD5_F, d, a, b, c, 1, 0xe8c7b756, 12);
    QUL_MD5_STEP(QUL_MD5_F, c, d, a, b, 2, 0x242070db, 17);
    QUL_MD5_STEP(QUL_MD5_F, b, c, d, a, 3, 0xc1bdceee, 22);
    QUL_MD5_STEP(QUL_MD5_F, a, b, c, d, 4, 0xf57c0faf, 7);
    QUL_MD5_STEP(QUL_MD5_F, d, a, b, c, 5, 0x4787c62a, 12);
    QUL_MD5_STEP(QUL_MD5_F, c, d, a, b, 6, 0xa8304613, 17);
    QUL_MD5_STEP(QUL_MD5_F, b, c, d, a, 7, 0xfd469501, 22);
    QUL_MD5_STEP(QUL_MD5_F, a, b, c, d, 8, 0x698098d8, 7);
    QUL_MD5_STEP(QUL_MD5_F, d, a, b, c, 9, 0x8b44f7af, 12);
    QUL_MD5_STEP(QUL_MD5_F, c, d, a, b, 10, 0xffff5bb1, 17);
    QUL_MD5_STEP(QUL_MD5_F, b, c, d, a, 11, 0x895cd7be, 22);
    QUL_MD5_STEP(QUL_MD5_F, a, b, c, d, 12, 0x6b901122, 7);
    QUL_MD5_STEP(QUL_MD5_F, d, a, b, c, 13, 0xfd987193, 12);
    QUL_MD5_STEP(QUL_MD5_F, c, d, a, b, 14, 0xa679438e, 17);
    QUL_MD5_STEP(QUL_MD5_F, b, c, d, a, 15, 0x49b40821, 22);

    QUL_MD5_STEP(QUL_MD5_G, a, b, c, d, 1, 0xf61e2562, 5);
    QUL_MD5_STEP(QUL_MD5_G, d, a, b, c, 6, 0xc040b340, 9);
    QUL_MD5_STEP(QUL_MD5_G, c, d, a, b, 11, 0x265e5a51, 14);
    QUL_MD5_STEP(QUL_MD5_G, b, c, d, a, 0, 0xe9b6c7aa, 20);
    QUL_MD5_STEP(QUL_MD5_G, a, b, c, d, 5, 0xd62f105d, 5);
    QUL_MD5_STEP(QUL_MD5_G, d, a, b, c, 10, 0x02441453, 9);
    QUL_MD5_STEP(QUL_MD5_G, c, d, a, b, 15, 0xd8a1e681, 14);
    QUL_MD5_STEP(QUL_MD5_G, b, c, d, a, 4, 0xe7d3fbc8, 20);
    QUL_MD5_STEP(QUL_MD5_G, a, b, c, d, 9, 0x21e1cde6, 5);
    QUL_MD5_STEP(QUL_MD5_G, d, a, b, c, 14, 0xc33707d6, 9);
    QUL_MD5_STEP(QUL_MD5_G, c, d, a, b, 3, 0xf4d50d87, 14);
    QUL_MD5_STEP(QUL_MD5_G, b, c, d, a, 8, 0x455a14ed, 20);
    QUL_MD5_STEP(QUL_MD5_G, a, b, c, d, 13, 0xa9e3e905, 5);
    QUL_MD5_STEP(QUL_MD5_G, d, a, b, c, 2, 0xfcefa3f8, 9);
    QUL_MD5_STEP(QUL_MD5_G, c, d, a, b, 7, 0x676f02d9, 14);
    QUL_MD5_STEP(QUL_MD5_G, b, c, d, a, 12, 0x8d2a4c8a, 20);

    QUL_MD5_STEP(QUL_MD5_H, a, b, c, d, 5, 0xfffa3942, 4);
    QUL_MD5_STEP(QUL_MD5_H, d, a, b, c, 8, 0x8771f681, 11);
    QUL_MD5_STEP(QUL_MD5_H, c, d, a, b, 11, 0x6d9d6122, 16);
    QUL_MD5_STEP(QUL_MD5_H, b, c, d, a, 14, 0xfde5380c, 23);
    QUL_MD5_STEP(QUL_MD5_H, a, b, c, d, 1, 0xa4beea44, 4);
    QUL_MD5_STEP(QUL_MD5_H, d, a, b, c, 4, 0x4bdecfa9, 11);
    QUL_MD5_STEP(QUL_MD5_H, c, d, a, b, 7, 0xf6bb4b60, 16);
    QUL_MD5_STEP(QUL_MD5_H, b, c, d, a, 10, 0xbebfbc70, 23);
    QUL_MD5_STEP(QUL_MD5_H, a, b, c, d, 13, 0x289b7ec6, 4);
    QUL_MD5_STEP(QUL_MD5_H, d, a, b, c, 0, 0xeaa127fa, 11);
    QUL_MD5_STEP(QUL_MD5_H, c, d, a, b, 3, 0xd4ef3085, 16);
    QUL_MD5_STEP(QUL_MD5_H, b, c, d, a, 6, 0x04881d05, 23);
    QUL_MD5_STEP(QUL_MD5_H, a, b, c, d, 9, 0xd9d4d039, 4);
    QUL_MD5_STEP(QUL_MD5_H, d, a, b, c, 12, 0xe6db99e5, 11);
    QUL_MD5_STEP(QUL_MD5_H, c, d, a, b, 15, 0x1fa27cf8, 16);
    QUL_MD5_STEP(QUL_MD5_H, b, c, d, a, 2, 0xc4ac5665, 23);

    QUL_MD5_STEP(QUL_MD5_I, a, b, c, d, 0, 0xf4292244, 6);
    QUL_MD5_STEP(QUL_MD5_I, d, a, b, c, 7, 0x432aff97, 10);
    QUL_MD5_STEP(QUL_MD5_I, c, d, a, b, 14, 0xab9423a7, 15);
    QUL_MD5_STEP(QUL_MD5_I, b, c, d, a, 5, 0xfc93a039, 21);
    QUL_MD5_STEP(QUL_MD5_I, a, b, c, d, 12, 0x655b59c3, 6);
    QUL_MD5_STEP(QUL_MD5_I, d, a, b, c, 3, 0x8f0ccc92, 10);
    QUL_MD5_STEP(QUL_MD5_I, c, d, a, b, 10, 0xffeff47d, 15);
    QUL_MD5_STEP(QUL_MD5_I, b, c, d, a, 1, 0x85845dd1, 21);
    QUL_MD5_STEP(QUL_MD5_I, a, b, c, d, 8, 0x6fa87e4f, 6);
    QUL_MD5_STEP(QUL_MD5_I, d, a, b, c, 15, 0xfe2ce6e0, 10);
    QUL_MD5_STEP(QUL_MD5_I, c, d, a, b, 6, 0xa3014314, 15);
    QUL_MD5_STEP(QUL_MD5_I, b, c, d, a, 13, 0x4e0811a1, 21);
    QUL_MD5_STEP(QUL_MD5_I, a, b, c, d, 4, 0xf7537e82, 6);
    QUL_MD5_STEP(QUL_MD5_I, d, a, b, c, 11, 0xbd3af235, 10);
    QUL_MD5_STEP(QUL_MD5_I, c, d, a, b, 2, 0x2ad7d2bb, 15);
    QUL_MD5_STEP(QUL_MD5_I, b, c, d, a, 9, 0xeb86d391, 21);

    // Adding the block's result to the incoming state chains each block to the ones before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

#undef QUL_MD5_F
#undef QUL_MD5_G
#undef QUL_MD5_H
#undef QUL_MD5_I
#undef QUL_MD5_STEP

} // namespace

// The fixed MD5 starting state, with the byte count starting from zero.
void TMD5Context::Init()
{
    buf[0] = 0x67452301;
    buf[1] = 0xefcdab89;
    buf[2] = 0x98badcfe;
    buf[3] = 0x10325476;
    bytes = 0;
}

void TMD5Context::Update(const void* buffer, std::size_t len)
{
    if (len == 0)
        return;
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    // Bytes left waiting in the buffer by earlier calls.
    std::size_t used = bytes & 63;
    bytes += len;
    // First tops up the waiting block: with 60 bytes waiting and len 10, 4 bytes complete the
    // block and 6 are kept for later.
    if (used > 0) {
        const std::size_t take = 64 - used < len ? 64 - used : len;
        std::memcpy(in + used, p, take);
        p += take;
        len -= take;
        // Still short of 64 bytes, so everything stays buffered and nothing is hashed.
        if (used + take < 64)
            return;
        Transform(buf, in);
    }
    for (; len >= 64; len -= 64, p += 64)
        Transform(buf, p);
    // The remainder, under 64 bytes, waits for the next Update or Final.
    std::memcpy(in, p, len);
}

void TMD5Context::Final(TMD5Digest& digest)
{
    std::size_t used = bytes & 63;
    // There is always room for the 0x80 marker, because Update already hashed any full buffer.
    in[used++] = 0x80;
    // The eight length bytes need positions 56 to 63. With 56 bytes waiting, the marker makes 57,
    // so a zero-padded block is hashed first; with 55 waiting, everything fits in one block.
    if (used > 56) {
        std::memset(in + used, 0, 64 - used);
        Transform(buf, in);
        used = 0;
    }
    std::memset(in + used, 0, 56 - used);
    // The message length in bits, stored least significant byte first.
    const std::uint64_t bits = bytes << 3;
    for (int i = 0; i < 8; ++i)
        in[56 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    Transform(buf, in);
    // Each state word is written low byte first, giving the 16 digest bytes.
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            digest[static_cast<std::size_t>(4 * i + k)] = static_cast<std::uint8_t>(buf[i] >> (8 * k));
    // Clears the buffered message bytes once the digest is out.
    std::memset(in, 0, sizeof in);
}

void TMD5Context::HashBuffer(const void* buffer, std::size_t len, TMD5Digest& digest)
{
    Init();
    Update(buffer, len);
    Final(digest);
}

// ctx starts uninitialized, and HashBuffer calls Init before reading it.
TMD5Digest MD5Buffer(const void* buffer, std::size_t len)
{
    TMD5Context ctx;
    TMD5Digest digest;
    ctx.HashBuffer(buffer, len, digest);
    return digest;
}

} // namespace qul
