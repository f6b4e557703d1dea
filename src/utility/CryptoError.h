#pragma once
// The exception of the hash and cipher routines.

#include <stdexcept>

namespace qul {

class EQulCrypto : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace qul
