#pragma once
// Decodes a fuzz input as a sequence of operations with their arguments, for the
// targets that apply each operation to a class and to a plain model and compare
// the two after every step. The bytes run out gently: every read past the end
// answers 0, and Done() says when to stop.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

class TFuzzOperations {
public:
  TFuzzOperations(const std::uint8_t* data, std::size_t size) : Data(data), Size(size) {}

  bool Done() const { return Pos >= Size; }

  std::uint8_t Byte() { return Pos < Size ? Data[Pos++] : 0; }

  bool Bool() { return (Byte() & 1) != 0; }

  // The next operation: 0 .. count-1.
  unsigned Operation(unsigned count) { return count == 0 ? 0 : Byte() % count; }

  // A number in lo..hi (hi - lo below 2^32).
  std::int64_t Range(std::int64_t lo, std::int64_t hi) {
    if (hi <= lo) return lo;
    const std::uint64_t span = static_cast<std::uint64_t>(hi - lo) + 1;
    std::uint32_t v = Byte();
    if (span > 0xff) v = (v << 8) | Byte();
    if (span > 0xffff) v = (v << 16) | (static_cast<std::uint32_t>(Byte()) << 8) | Byte();
    return lo + static_cast<std::int64_t>(v % span);
  }

  // An index for a list of `count` entries: mostly within it, sometimes -1,
  // count or past it, so that the range checks are tried too.
  int Index(int count) {
    const std::uint8_t k = Byte();
    switch (k % 16) {
      case 0: return -1;
      case 1: return count;
      case 2: return count + 1 + Byte();
      case 3: return INT_MIN;
      default: return count > 0 ? static_cast<int>(Range(0, count - 1)) : 0;
    }
  }

  // A comparison result as a comparer might answer: mostly -1/0/1, sometimes
  // the extremes.
  int Comparison() {
    switch (Byte() % 8) {
      case 0: return INT_MIN;
      case 1: return INT_MAX;
      case 2: return -1;
      case 3: return 1;
      case 4: return 0;
      default: return static_cast<int>(static_cast<std::int8_t>(Byte()));
    }
  }

  // A count or size: 0, 1, small, or a limit.
  std::int64_t Count(std::int64_t limit) {
    switch (Byte() % 8) {
      case 0: return 0;
      case 1: return 1;
      case 2: return limit;
      case 3: return limit + 1;
      case 4: return -1;
      default: return Range(0, limit < 64 ? limit : 64);
    }
  }

  // A short text from a small alphabet, so that lookups meet equal keys often;
  // sometimes a byte of the whole range.
  std::string Text(std::size_t maxLength = 8) {
    static const char alphabet[] = "abAB0 ,\"\\{[:";
    const std::size_t n = static_cast<std::size_t>(Range(0, static_cast<std::int64_t>(maxLength)));
    std::string s;
    for (std::size_t i = 0; i < n && !Done(); ++i) {
      const std::uint8_t b = Byte();
      s.push_back(b < 0xf0 ? alphabet[b % (sizeof alphabet - 1)] : static_cast<char>(Byte()));
    }
    return s;
  }

  // The bytes not read yet.
  std::string Rest() {
    std::string s(reinterpret_cast<const char*>(Data + Pos), Size - Pos);
    Pos = Size;
    return s;
  }

private:
  const std::uint8_t* Data;
  std::size_t Size;
  std::size_t Pos = 0;
};
