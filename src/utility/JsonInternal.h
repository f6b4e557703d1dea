#pragma once
// Small scanning helpers shared by the JSON reader and re-writers.

#include "utility/Json.h"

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

// One level of a recursive JSON reader: Ok() is false beyond JSON_MAX_DEPTH
// levels of this thread (the readers' recursion adds up, whichever reader it is).
class TJSONNesting {
public:
    TJSONNesting() : fOk(++Level() <= JSON_MAX_DEPTH) {}
    ~TJSONNesting() { --Level(); }
    TJSONNesting(const TJSONNesting&) = delete;
    TJSONNesting& operator=(const TJSONNesting&) = delete;
    bool Ok() const { return fOk; }

private:
    static int& Level()
    {
        thread_local int level = 0;
        return level;
    }
    bool fOk;
};

} // namespace qul::json_detail
