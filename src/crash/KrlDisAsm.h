#pragma once
// x86 instruction decoder: length, validity, calls and jumps and their targets,
// for 32-bit code and for 64-bit code. Table-driven: one 16-bit flag word per
// opcode (see KrlDisAsmTables.cpp for the bit layout).

#include "crash/KrlCodeMemory.h"

#include <array>
#include <cstdint>
#include <string>

namespace krl {

enum class TCpuMode : std::uint8_t { x86_32, x86_64 };

struct TInstructionInfo {
    bool IsValid = false;
    std::uint16_t OpcodeWord = 0; // opcode byte, 0x0F00 + second byte for two-byte opcodes
    std::uint8_t ModRmByte = 0;
    bool Call = false;
    bool Jump = false;
    bool RelTarget = false;
    TAddress Target = 0;
    TAddress PTarget = 0;  // where the destination (or its displacement) is stored
    TAddress PPTarget = 0; // where a pointer to the destination is stored
    int TargetBytes = 0;
    bool Widenable = false;
    TAddress InstrAddr = 0;
    TAddress NextAddr = 0;
};

// Why an encoding was refused.
enum class TInvalidRule : std::uint8_t {
    None,
    Unreadable,       // a code byte could not be read
    TooLong,          // more than 15 bytes
    OpcodeTable,      // the opcode's flag word is "invalid"
    GroupTable,       // the group entry of the reg field is "invalid"
    NotIn64BitMode,   // opcode or prefix that 64-bit mode does not have
    OpcodeRule,       // the per-opcode validity rule (operand form, reg field, prefix)
    SuffixSet,        // 0x0F 0x0F with a suffix outside the 3DNow! set
    TargetUnreadable, // an indirect call or jump through unreadable memory
};
const char* InvalidRuleText(TInvalidRule rule);

// Segment override numbers.
enum : std::uint8_t { segNone, segES, segCS, segSS, segDS, segFS, segGS };

constexpr int NoRegister = -1;

// All the decoder knows about one instruction; the text composer works from it.
struct TDecoderState {
    TCpuMode Mode = TCpuMode::x86_32;
    std::uint8_t Segment = segNone;
    bool OperandSizePrefix = false; // 0x66
    bool AddressSizePrefix = false; // 0x67
    bool Lock = false;
    bool Repne = false;
    bool Rep = false;
    std::uint8_t Rex = 0; // 0x40..0x4F in 64-bit mode, 0 for none
    int OperandSize = 4;  // 2, 4 or 8
    std::uint16_t Opcode = 0;
    std::uint16_t Flags = 0; // flag word in use (the group entry for group opcodes)
    std::uint8_t MnemonicIndex = 0;
    bool HasModRm = false;
    bool MemOperand = false;
    std::uint8_t Mod = 0, Reg = 0, Rm = 0; // Reg and Rm extended by REX in 64-bit mode
    int Base = NoRegister;
    int Index = NoRegister;
    int Scale = 0; // 0: no index
    bool RipRelative = false;
    bool Address16 = false;
    TAddress DispPos = 0;
    int DispSize = 0;
    std::int64_t DispValue = 0;
    std::uint64_t DispUnsigned = 0;
    TAddress ImmPos = 0;
    int ImmSize = 0;
    std::int64_t ImmValue = 0;
    std::uint64_t ImmUnsigned = 0;
    TInvalidRule Rule = TInvalidRule::None;
};

inline bool Is64(const TDecoderState& s) { return s.Mode == TCpuMode::x86_64; }

// Tracked general registers: 0 when unknown, else the address of the immediate last
// loaded into the register (32-bit mode: mov reg, imm32; 64-bit mode: mov reg, imm64).
using TTrackedRegisters = std::array<TAddress, 16>;

// Decodes one instruction at code. Reads go through mem, which decides how safe they are.
void DecodeInstruction(const TCodeMemory& mem, TAddress code, TInstructionInfo& info,
                       TCpuMode mode = TCpuMode::x86_32);
// The same with register tracking (registers may be null) and the full decoder state.
void DecodeInstructionTracked(const TCodeMemory& mem, TAddress code, TTrackedRegisters* registers,
                              TInstructionInfo& info, TCpuMode mode, TDecoderState* state = nullptr);

// Constant tables (KrlDisAsmTables.cpp).
namespace disasm {
extern const std::array<std::uint16_t, 256> OneByteFlags;
extern const std::array<std::uint16_t, 256> TwoByteFlags;
struct TGroupRow {
    std::uint8_t Opcode;
    std::array<std::uint16_t, 8> Memory;
    std::array<std::uint16_t, 8> Register;
};
extern const std::array<TGroupRow, 10> GroupTable;
const TGroupRow* GroupRowOf(std::uint8_t opcode);
bool Is3DNowSuffix(std::uint8_t suffix);
// The flag word that the operand text follows: the decoder's word, or for opcodes whose
// operand classes depend on the mandatory prefix (0x66, 0xF2, 0xF3) the word of that form.
std::uint16_t TextFlags(const TDecoderState& state);
// Mnemonic list and index tables.
std::uint8_t MnemonicIndexOf(std::uint16_t opcode);
const std::string& MnemonicEntry(std::uint8_t index);
const std::string& Name3DNow(std::uint8_t suffix);
} // namespace disasm

// Mnemonic and operand text of a decoded instruction ("mov", "eax, [ebp-8]").
std::string MnemonicText(const TDecoderState& state, const std::uint8_t* suffix = nullptr);

} // namespace krl
