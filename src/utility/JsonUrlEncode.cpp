// A JSON object turned into URL query parameters.
#include "utility/Json.h"
#include "utility/JsonInternal.h"
#include "utility/TextCompare.h"

#include <algorithm>

namespace qul {

std::string UrlEncodeJSONObject(std::string_view uriName, std::string_view jsonObject,
                                const std::vector<std::string>& namesToIgnore, bool includeQueryDelimiter)
{
    std::string result(uriName);
    if (jsonObject.empty())
        return result;
    std::string copy(jsonObject);
    char* p = json_detail::SkipBlanks(copy.data());
    if (*p != '{')
        return result;
    ++p;
    char separator = includeQueryDelimiter ? '?' : 0;
    while (p && *json_detail::SkipBlanks(p) != '}') {
        int nameLength = 0;
        const char* name = ParseJSONPropNameInPlace(p, &nameLength);
        if (!name || !p)
            break;
        char end = 0;
        int valueLength = 0;
        const char* value = ParseJSONValueOrNested(p, nullptr, &end, true, false, &valueLength);
        const std::string_view n(name, size_t(nameLength));
        const bool ignored = std::any_of(namesToIgnore.begin(), namesToIgnore.end(),
                                         [&](const std::string& i) { return SameIdentifier(i, n); });
        if (!ignored) {
            if (separator)
                result += separator;
            separator = '&';
            result.append(n).append("=");
            result += UrlEncode(value ? std::string_view(value, size_t(valueLength)) : std::string_view());
        }
        if (end != ',')
            break;
    }
    return result;
}

} // namespace qul
