// A JSON object turned into URL query parameters.
#include "utility/HexBase64.h"
#include "utility/Json.h"
#include "utility/TextCompare.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qul {

namespace {

// Equal length and equal bytes once ASCII letters are upper-cased.
bool SameAsciiNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiUpperTable[uint8_t(a[i])] != AsciiUpperTable[uint8_t(b[i])])
            return false;
    return true;
}

} // namespace

std::string UrlEncodeJSONObject(std::string_view uriName, std::string_view jsonObject,
                                const std::vector<std::string>& namesToIgnore, bool includeQueryDelimiter)
{
    std::string result(uriName);
    if (jsonObject.empty())
        return result;
    // The members as the object reader decodes them (true and false as 1 and 0);
    // a malformed object adds nothing.
    std::string copy(jsonObject);
    TNameValuePUTF8CharDynArray pairs;
    if (!DecodeJSONObjectPairs(copy.data(), pairs, true))
        return result;
    char separator = includeQueryDelimiter ? '?' : 0;
    for (const TNameValuePUTF8Char& pair : pairs) {
        const std::string_view name(pair.Name, size_t(pair.NameLen));
        if (std::any_of(namesToIgnore.begin(), namesToIgnore.end(),
                        [&](const std::string& i) { return SameAsciiNoCase(i, name); }))
            continue;
        if (separator)
            result += separator;
        separator = '&';
        result.append(name).append("=");
        result += UrlEncode(pair.Value ? std::string_view(pair.Value, size_t(pair.ValueLen)) : std::string_view());
    }
    return result;
}

} // namespace qul
