#pragma once
// The library's texts as Qt strings.

#include "crash/KrlStrings.h"

#include <QString>

namespace krl {

inline QString Q(const WideString& s) { return QString::fromStdU16String(s); }

} // namespace krl
