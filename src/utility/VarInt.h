#pragma once
// Compact integers and strings of the binary forms: 7 value bits per byte, least
// significant group first, bit 7 set while another byte follows.

#include <cstdint>
#include <string>
#include <string_view>

namespace qul {

// The number of bytes of the varint of `value` (1 to 5).
int VarUInt32Length(uint32_t value);
// Writes the varint; returns the position after it.
uint8_t* WriteVarUInt32(uint32_t value, uint8_t* dest);
void AppendVarUInt32(uint32_t value, std::string& dest);
// The rest of a varint whose first byte (flagged 0x80) was already taken: its value
// bits from the second byte on, in place (the caller ORs in the first byte's low 7
// bits). Trusts its input; p moves past the varint.
uint32_t ReadVarUInt32Rest(const uint8_t*& p);
// Reads a whole varint from [p, end); false (p unchanged) when it is incomplete or
// longer than five bytes.
bool ReadVarUInt32Safe(const uint8_t*& p, const uint8_t* end, uint32_t& value);
// Varint length and bytes.
void AppendVarString(std::string_view s, std::string& dest);
// The same into dest (room for 5 + s.size() bytes); returns the position after it.
uint8_t* WriteVarString(std::string_view s, uint8_t* dest);
// Bounded by end: false when the length runs past it.
bool ReadVarString(const uint8_t*& p, const uint8_t* end, std::string& s);

// Little-endian fixed-size values.
template <typename T>
void AppendRaw(const T& value, std::string& dest)
{
    dest.append(reinterpret_cast<const char*>(&value), sizeof value);
}

} // namespace qul
