#pragma once
// The exception the utility library throws.

#include "utility/FormatUTF8.h"

#include <stdexcept>
#include <string>

namespace qul {

class EQulException : public std::runtime_error {
public:
    explicit EQulException(const std::string& message) : std::runtime_error(message) {}

    // Message built by FormatUTF8 (each % takes the next argument).
    static EQulException CreateUTF8(std::string_view format, std::initializer_list<TVarRec> args);

    // "<trailer> <errno> [<system text>] <formatted message>"; errno is read first.
    static EQulException CreateLastOSError(std::string_view format, std::initializer_list<TVarRec> args,
                                           std::string_view trailer = "OSError");
};

} // namespace qul
