#include "utility/QulException.h"

#include <cerrno>
#include <cstring>

namespace qul {

EQulException EQulException::CreateUTF8(std::string_view format, std::initializer_list<TVarRec> args)
{
    return EQulException(FormatUTF8(format, args));
}

EQulException EQulException::CreateLastOSError(std::string_view format,
                                               std::initializer_list<TVarRec> args,
                                               std::string_view trailer)
{
    const int error = errno;
    char text[256];
    // The GNU strerror_r returns the text, which may or may not be in `text`.
    const char* systemText = strerror_r(error, text, sizeof text);
    return EQulException(FormatUTF8("% % [%] %", {trailer, error, std::string_view(systemText),
                                                  FormatUTF8(format, args)}));
}

} // namespace qul
