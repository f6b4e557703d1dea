#pragma once
// The exception of the hash and cipher routines.

#include "utility/QulException.h"

namespace qul {

class EQulCrypto : public EQulException {
public:
    using EQulException::EQulException;
};

} // namespace qul
