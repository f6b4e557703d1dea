#pragma once
// Colour references of page recordings: $00BBGGRR, or a system colour named by
// the low byte when bit 31 is set.

#include <cstdint>

namespace emf {

// True when the reference names a system colour.
inline constexpr bool IsSystemColorRef(std::uint32_t ref) { return (ref & 0x80000000u) != 0; }

// A colour reference with a system colour resolved: the application's palette
// colour of that kind where the palette has one, black otherwise (also without a
// GUI application). Other references come back unchanged.
std::uint32_t ResolveColorRef(std::uint32_t ref);

} // namespace emf
