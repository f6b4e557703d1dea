// The x86 decoder and the function parser on any code bytes. The first byte picks
// the mode (low bit) and the entry offset; the rest is the code at a made-up address.
// Decoding never takes more than 15 bytes or reads outside the code; a valid analysis
// keeps its areas inside the code and its text is never empty.

#include "FuzzSupport.h"
#include "crash/KrlFunctionParser.h"

#include <vector>

using namespace krl;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    constexpr TAddress base = 0x10000;
    const TCpuMode mode = (data[0] & 1) ? TCpuMode::x86_64 : TCpuMode::x86_32;
    const TBufferCodeMemory mem(base, std::vector<std::uint8_t>(data + 1, data + size));
    const TAddress end = base + (size - 1);
    for (TAddress at = base; at < end; ++at) {
        TInstructionInfo info;
        TDecoderState state;
        TTrackedRegisters regs{};
        DecodeInstructionTracked(mem, at, &regs, info, mode, &state);
        if (info.NextAddr < at || info.NextAddr - at > 15 || info.NextAddr > end)
            FuzzFail("an instruction longer than 15 bytes or beyond the code");
        if (info.IsValid && info.NextAddr == at)
            FuzzFail("a valid instruction of no bytes");
        (void)MnemonicText(state);
    }
    TParseOptions options;
    options.Mode = mode;
    const TAddress entry = base + (data[0] >> 1) % (size - 1);
    TFunctionInfo info;
    const std::string text = DisassembleFunction(mem, entry, entry, info, (data[0] & 2) != 0, data[0] % 7, options);
    if (info.IsValid) {
        for (const TCodeArea& a : info.CodeAreas)
            if (a.AreaBegin < base || a.AreaEnd >= end || a.AreaEnd < a.AreaBegin)
                FuzzFail("a code area outside the code");
        if (text.empty())
            FuzzFail("a valid function without text");
    }
    return 0;
}
