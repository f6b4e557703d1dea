#pragma once
// The scan fallback of a stack walk. When unwinding stops before the thread's
// start (a frame without unwind information), the walk goes on through the
// values on the stack that are return addresses: the instruction before each is
// a call (checked with the disassembler), and the call can reach the frame
// found last (its target is that frame's function, a jump stub, or unknown).

#include "crash/KrlCodeMemory.h"

#include <functional>
#include <vector>

namespace krl {

// The quick test of a 64-bit stack value: the bytes before it end in a call (E8 rel32,
// or FF /2 or /3 of 2, 3, 4, 6 or 7 bytes).
bool LooksLikeCallReturn64(const TCodeMemory& code, TAddress value);

// The function holding an address (start and size); false when unknown.
using TFunctionRange = std::function<bool(TAddress addr, TAddress& start, TAddress& size)>;

// The function ranges of a code memory that knows its function symbols (FunctionAt).
template <class TMemory>
TFunctionRange SymbolRanges(const TMemory& code)
{
    return [&code](TAddress address, TAddress& start, TAddress& size) {
        TFunctionSymbol symbol;
        if (!code.FunctionAt(address, symbol))
            return false;
        start = symbol.Start;
        size = symbol.Size;
        return true;
    };
}

// Return addresses in the stack slots [from, top), older ones later; callee is
// the address (in the frame where unwinding stopped) that the first must reach.
std::vector<TAddress> ScanReturnAddresses(const TCodeMemory& code, const TFunctionRange& functionOf,
                                          TAddress callee, TAddress from, TAddress top,
                                          std::size_t maxFrames);

} // namespace krl
