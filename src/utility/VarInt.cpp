/*
 * Encodes and decodes unsigned 32-bit varints and strings prefixed with a varint length, either
 * into raw buffers or appended to a std::string. The Safe and string readers stay inside [p, end)
 * and move p only on success, while ReadVarUInt32Rest trusts its input.
 */
#include "utility/VarInt.h"

#include <cstring>

namespace qul {

int VarUInt32Length(uint32_t value)
{
    // Each byte carries 7 bits, so the thresholds are powers of 128: 300 needs 2 bytes, and 2^28
    // needs 5.
    return value < 0x80 ? 1 : value < 0x4000 ? 2 : value < 0x200000 ? 3 : value < 0x10000000 ? 4 : 5;
}

uint8_t* WriteVarUInt32(uint32_t value, uint8_t* dest)
{
    while (value >= 0x80) {
        *dest++ = uint8_t(value | 0x80);
        value >>= 7;
    }
    *dest++ = uint8_t(value);
    return dest;
}

void AppendVarUInt32(uint32_t value, std::string& dest)
{
    uint8_t tmp[5];
    const uint8_t* end = WriteVarUInt32(value, tmp);
    dest.append(reinterpret_cast<const char*>(tmp), size_t(end - tmp));
}

uint32_t ReadVarUInt32Rest(const uint8_t*& p)
{
    uint32_t result = 0;
    for (int shift = 7; shift <= 28; shift += 7) {
        const uint8_t b = *p++;
        result |= uint32_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
    }
    return result;
}

bool ReadVarUInt32Safe(const uint8_t*& p, const uint8_t* end, uint32_t& value)
{
    uint32_t result = 0;
    const uint8_t* q = p;
    for (int shift = 0; shift < 35; shift += 7) {
        if (q >= end)
            return false;
        const uint8_t b = *q++;
        result |= uint32_t(b & 0x7F) << shift;
        if (!(b & 0x80)) {
            value = result;
            p = q;
            return true;
        }
    }
    return false;
}

void AppendVarString(std::string_view s, std::string& dest)
{
    AppendVarUInt32(uint32_t(s.size()), dest);
    dest.append(s);
}

uint8_t* WriteVarString(std::string_view s, uint8_t* dest)
{
    dest = WriteVarUInt32(uint32_t(s.size()), dest);
    if (!s.empty())
        std::memcpy(dest, s.data(), s.size());
    return dest + s.size();
}

bool ReadVarString(const uint8_t*& p, const uint8_t* end, std::string& s)
{
    const uint8_t* q = p;
    uint32_t len;
    // The length is checked against the bytes left after the prefix, widened so the comparison
    // cannot wrap; on failure p is untouched.
    if (!ReadVarUInt32Safe(q, end, len) || uint64_t(len) > uint64_t(end - q))
        return false;
    s.assign(reinterpret_cast<const char*>(q), len);
    p = q + len;
    return true;
}

} // namespace qul
