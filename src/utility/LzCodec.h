#pragma once
// The library's own LZ codec. A match stores the index of a slot in a table of
// 4096 recent positions instead of a distance; the decoder rebuilds the table
// from its output. Block: length head, then groups of a 32-bit control word and
// up to 32 items (literal byte, or match word with an optional length byte).

#include <cstddef>
#include <cstdint>

namespace qul {

// Largest compressed size of n plain bytes.
constexpr std::size_t QulLZCompressBound(std::size_t n) { return n + n / 8 + 16; }

// The length head holds 31 bits: longer data cannot be compressed.
inline constexpr std::size_t QulLZMaxLength = 0x7FFFFFFF;

// Compresses n bytes into `dest`, which must hold QulLZCompressBound(n) bytes.
// Returns the compressed size (2 for n = 0), or 0 without reading or writing
// anything when n is above QulLZMaxLength.
std::size_t QulLZCompress(const void* src, std::size_t n, void* dest);

// The plain length named by the head; -1 when the head is incomplete.
std::ptrdiff_t QulLZDecompressedLength(const void* block, std::size_t blockSize);

// Decodes a whole block into `dest` (room for `destSize` bytes). Returns the
// plain length, or -1 for a block that is damaged (empty or unusable slot, data
// beyond the declared length, a truncated block) or longer than `dest`; nothing
// is written past the declared length or `destSize`.
[[nodiscard]] std::ptrdiff_t QulLZDecompress(const void* block, std::size_t blockSize, void* dest,
                               std::size_t destSize);

// Decodes only the first min(n, maximum) bytes into `dest` (room for `maximum`
// bytes). Returns that count, or -1 for a damaged block.
[[nodiscard]] std::ptrdiff_t QulLZDecompressPartial(const void* block, std::size_t blockSize, void* dest,
                                      std::size_t maximum);

} // namespace qul
