#pragma once
// Small scanning helpers shared by the JSON reader and re-writers.

#include <cstdint>

namespace qul::json_detail {

inline bool IsBlank(char c) { return c != 0 && uint8_t(c) <= 32; }
inline const char* SkipBlanks(const char* p)
{
    while (IsBlank(*p))
        ++p;
    return p;
}
inline char* SkipBlanks(char* p)
{
    while (IsBlank(*p))
        ++p;
    return p;
}

// After the opening quote of a string: its closing quote, or nullptr.
inline const char* StringEnd(const char* p)
{
    for (; *p; ++p) {
        if (*p == '\\') {
            if (!*++p)
                return nullptr;
        } else if (*p == '"') {
            return p;
        }
    }
    return nullptr;
}

} // namespace qul::json_detail
