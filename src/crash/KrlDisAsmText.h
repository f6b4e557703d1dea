#pragma once
// Operand and prefix texts of a decoded instruction (the mnemonic: MnemonicText).

#include "crash/KrlDisAsm.h"

#include <string>
#include <vector>

namespace krl {

// The operands in text order ("eax", "dword ptr [ebp-8]", "$10"); next is the
// address after the instruction (relative targets, rip-relative operands).
std::vector<std::string> OperandTexts(const TDecoderState& state, TAddress next);
// "lock ", "repne ", "rep " as the instruction carries them.
std::string PrefixText(const TDecoderState& state);

} // namespace krl
