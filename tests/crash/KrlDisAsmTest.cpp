// The x86 decoder on hand-assembled instructions.

#include "crash/KrlDisAsm.h"
#include "crash/KrlDisAsmText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace krl;

namespace {

// Decodes hand-assembled x86 bytes and checks them against fixed expectations: the decoder's
// tables, lengths, validity, branch targets, addressing details, register tracking and the text
// form. Decode places the bytes in a TBufferCodeMemory at kBase. Relative targets and pointers
// read through memory are therefore computed from kBase, and only bytes inside the vector can be
// read. The text cases join PrefixText, MnemonicText and the operands from OperandTexts, which
// uses NextAddr to resolve relative targets.
constexpr TAddress kBase = 0x401000;

struct TDecoded {
    TInstructionInfo Info;
    TDecoderState State;
};

// Each call builds its own memory, so a tracked address from one call points into a buffer that a
// later call no longer has. When regs is given, it carries the tracked registers across calls.
TDecoded Decode(const std::vector<std::uint8_t>& bytes, TCpuMode mode = TCpuMode::x86_32,
                TTrackedRegisters* regs = nullptr)
{
    TBufferCodeMemory mem(kBase, bytes);
    TDecoded d;
    DecodeInstructionTracked(mem, kBase, regs, d.Info, mode, &d.State);
    return d;
}

// Compares raw table entries with fixed words; a 0F xx opcode is looked up in TwoByteFlags by its
// low byte. 0xFFFF marks an undecodable entry, as 0F 04 shows here and in PrefixesThenInvalid.
TEST(DisAsmTables, FlagWordsOfTheTellingRows)
{
    struct TRow {
        std::uint16_t Opcode, Flags;
    };
    // One-byte and two-byte opcodes as the Intel opcode map encodes them.
    const TRow rows[] = {{0x00, 0x4211}, {0x01, 0x42E4}, {0x03, 0x20E4}, {0x70, 0x1400}, {0x7F, 0x1400},
                         {0x0F80, 0x1C00}, {0x0F8F, 0x1C00}, {0xE8, 0x1C00}, {0xE9, 0x1C00}, {0xEB, 0x1400},
                         {0xB8, 0x6C45}, {0xBF, 0x6C45}, {0xA1, 0x8142}, {0xF6, 0x0008}, {0xF7, 0x0008},
                         {0xD8, 0x0008}, {0xDF, 0x0008}, {0xFF, 0x01A0}, {0x0F04, 0xFFFF}};
    for (const TRow& r : rows) {
        const auto& table = r.Opcode >= 0x0F00 ? disasm::TwoByteFlags : disasm::OneByteFlags;
        EXPECT_EQ(table[r.Opcode & 0xFF], r.Flags) << std::hex << r.Opcode;
    }
    const disasm::TGroupRow* f6 = disasm::GroupRowOf(0xF6);
    ASSERT_NE(f6, nullptr);
    // Group F6 holds the same word in its memory and register forms for each reg field. Reg 1 is
    // undecodable, which the GroupHole case exercises.
    const std::uint16_t f6Forms[8] = {0x0510, 0xFFFF, 0x4110, 0x4110, 0x8110, 0x8110, 0x8110, 0x8110};
    for (int reg = 0; reg < 8; ++reg) {
        EXPECT_EQ(f6->Memory[std::size_t(reg)], f6Forms[reg]) << reg;
        EXPECT_EQ(f6->Register[std::size_t(reg)], f6Forms[reg]) << reg;
    }
}

TEST(DisAsmTables, EveryDecodableOpcodeHasAName)
{
    // Prefix bytes and the 0x0F escape are not instructions on their own, so they are skipped in
    // the one-byte table.
    const std::uint8_t prefixes[] = {0x0F, 0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0x67, 0xF0, 0xF2, 0xF3};
    for (int op = 0; op < 256; ++op) {
        const bool prefix = std::find(std::begin(prefixes), std::end(prefixes), op) != std::end(prefixes);
        if (!prefix && disasm::OneByteFlags[std::size_t(op)] != 0xFFFF) {
            EXPECT_NE(disasm::MnemonicIndexOf(std::uint16_t(op)), 0) << std::hex << op;
        }
        // 0F 0F is skipped because its instructions are selected by a trailing suffix byte, as the
        // ThreeDNow cases show.
        if (disasm::TwoByteFlags[std::size_t(op)] != 0xFFFF && op != 0x0F) {
            EXPECT_NE(disasm::MnemonicIndexOf(std::uint16_t(0x0F00 | op)), 0) << "0f " << std::hex << op;
        }
    }
}

// Target 0 means the decoder recorded no target, as for a call to the next instruction, a far call
// or a RIP-relative lea.
struct TDecodeCase {
    const char* Name;
    TCpuMode Mode;
    std::vector<std::uint8_t> Bytes;
    bool Valid;
    int Length; // NextAddr - InstrAddr
    bool Call, Jump;
    TAddress Target; // 0: none
};

class DisAsmDecode : public ::testing::TestWithParam<TDecodeCase> {};

TEST_P(DisAsmDecode, LengthValidityAndTarget)
{
    const TDecodeCase& c = GetParam();
    const TDecoded d = Decode(c.Bytes, c.Mode);
    EXPECT_EQ(d.Info.IsValid, c.Valid);
    // Length is NextAddr - InstrAddr, so an invalid instruction still reports how many bytes it
    // consumed.
    EXPECT_EQ(int(d.Info.NextAddr - d.Info.InstrAddr), c.Length);
    EXPECT_EQ(d.Info.Call, c.Call);
    EXPECT_EQ(d.Info.Jump, c.Jump);
    EXPECT_EQ(d.Info.Target, c.Target);
}

const auto k32 = TCpuMode::x86_32;
const auto k64 = TCpuMode::x86_64;

// CallBack's displacement FFFFFFFB is -5 from kBase+5, giving kBase. ShortJump is kBase+2+0x10 and
// Jcc32 is kBase+6+0x100. CallIn64 keeps a 32-bit displacement under 0x66, so it is 6 bytes long
// and targets kBase+6+0x10. Truncated has only 2 of its 4 displacement bytes in memory, so its
// length is the 3 bytes present. SixteenBytes has 15 prefixes before the nop, and
// LongImmediateCut's displacement starts at byte 15; both stop at 15. GroupHole stops after its
// ModRM byte, without its immediate.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisAsmDecode,
    ::testing::Values(
        // A call to the next instruction reads the instruction pointer: no call, no target.
        TDecodeCase{"CallNext", k32, {0xE8, 0, 0, 0, 0}, true, 5, false, false, 0},
        TDecodeCase{"CallBack", k32, {0xE8, 0xFB, 0xFF, 0xFF, 0xFF}, true, 5, true, false, kBase},
        TDecodeCase{"ShortJump", k32, {0xEB, 0x10}, true, 2, false, true, kBase + 0x12},
        TDecodeCase{"Jcc32", k32, {0x0F, 0x84, 0x00, 0x01, 0, 0}, true, 6, false, true, kBase + 0x106},
        TDecodeCase{"OperandSizeImmediate", k32, {0x66, 0xB8, 0x34, 0x12}, true, 4, false, false, 0},
        // The run of prefixes and the opcode are taken, nothing more.
        TDecodeCase{"PrefixesThenInvalid", k32, {0xF0, 0xF3, 0x66, 0x2E, 0x0F, 0x04, 0xC0, 0, 0}, false, 6, false,
                    false, 0},
        TDecodeCase{"ThreeDNowKnownSuffix", k32, {0x0F, 0x0F, 0xC1, 0x0D}, true, 4, false, false, 0},
        TDecodeCase{"ThreeDNowUnknownSuffix", k32, {0x0F, 0x0F, 0xC1, 0x0E}, false, 4, false, false, 0},
        TDecodeCase{"Address16", k32, {0x67, 0x8B, 0x46, 0x08}, true, 4, false, false, 0},
        TDecodeCase{"SibDisp32", k32, {0x8B, 0x04, 0x85, 0x10, 0x20, 0x40, 0x00}, true, 7, false, false, 0},
        TDecodeCase{"Enter", k32, {0xC8, 0x10, 0x00, 0x01}, true, 4, false, false, 0},
        TDecodeCase{"FarCall", k32, {0x9A, 1, 2, 3, 4, 5, 6}, true, 7, true, false, 0},
        TDecodeCase{"LeaNeedsMemory", k32, {0x8D, 0xC0}, false, 2, false, false, 0},
        TDecodeCase{"GroupHole", k32, {0xF6, 0xC8, 0x01}, false, 2, false, false, 0},
        TDecodeCase{"FpuRegisterHole", k32, {0xD9, 0xD1}, false, 2, false, false, 0},
        // No instruction is longer than 15 bytes.
        TDecodeCase{"FifteenBytes", k32, {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66,
                                          0x66, 0x90},
                    true, 15, false, false, 0},
        TDecodeCase{"SixteenBytes", k32, {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66,
                                          0x66, 0x66, 0x90},
                    false, 15, false, false, 0},
        TDecodeCase{"LongImmediateCut", k32, {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x2E, 0x81,
                                              0x84, 0x80, 1, 2, 3, 4, 5, 6, 7, 8},
                    false, 15, false, false, 0},
        TDecodeCase{"Truncated", k32, {0xE8, 0x00, 0x01}, false, 3, false, false, 0},
        TDecodeCase{"Mov64Immediate", k64, {0x48, 0xB8, 1, 2, 3, 4, 5, 6, 7, 8}, true, 10, false, false, 0},
        TDecodeCase{"Rex2ByteOpcode", k64, {0x4C, 0x0F, 0xAF, 0x04, 0x24}, true, 5, false, false, 0},
        TDecodeCase{"RipRelativeLea", k64, {0x48, 0x8D, 0x05, 0x10, 0, 0, 0}, true, 7, false, false, 0},
        TDecodeCase{"MoffsIn64", k64, {0xA1, 1, 2, 3, 4, 5, 6, 7, 8}, true, 9, false, false, 0},
        TDecodeCase{"PushEsIn64", k64, {0x06}, false, 1, false, false, 0},
        TDecodeCase{"CallIn64", k64, {0x66, 0xE8, 0x10, 0, 0, 0}, true, 6, true, false, kBase + 0x16},
        TDecodeCase{"ShortJumpBackIn64", k64, {0xEB, 0xFE}, true, 2, false, true, kBase}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DisAsmDecode, IndirectCallThroughUnreadableMemory)
{
    // The displacement 0x10000000 points outside the six bytes in memory. The call is recognised
    // and NextAddr is right, but the pointer cannot be read, so IsValid is false. PPTarget is
    // kBase+2, where the displacement field begins.
    const TDecoded d = Decode({0xFF, 0x15, 0x00, 0x00, 0x00, 0x10});
    EXPECT_TRUE(d.Info.Call);
    EXPECT_FALSE(d.Info.IsValid);
    EXPECT_EQ(d.Info.PPTarget, kBase + 2);
    EXPECT_EQ(d.Info.NextAddr, kBase + 6);
}

TEST(DisAsmDecode, IndirectCallThroughReadableMemory)
{
    // call [kBase+8]; at kBase+8 the pointer 0x00405060
    const TDecoded d = Decode({0xFF, 0x15, 0x08, 0x10, 0x40, 0x00, 0x90, 0x90, 0x60, 0x50, 0x40, 0x00});
    // The displacement 0x00401008 is kBase+8, where the bytes 60 50 40 00 read little-endian as
    // 0x405060.
    EXPECT_TRUE(d.Info.IsValid);
    EXPECT_TRUE(d.Info.Call);
    EXPECT_TRUE(d.Info.Widenable);
    EXPECT_EQ(d.Info.Target, 0x405060u);
    // 64-bit: the same displacement is relative to the next instruction (kBase+6+2).
    const TDecoded r = Decode({0xFF, 0x25, 0x02, 0, 0, 0, 0x90, 0x90, 0x60, 0x50, 0x40, 0, 0, 0, 0, 0}, k64);
    // In 64-bit mode the pointer read is 8 bytes, so the buffer carries four zero bytes after 60
    // 50 40 00.
    EXPECT_TRUE(r.Info.IsValid);
    EXPECT_TRUE(r.Info.Jump);
    EXPECT_EQ(r.Info.Target, 0x405060u);
}

TEST(DisAsmDecode, SixteenBitAddressingUsesBp)
{
    // ModRM 46 selects [bp+disp8] under 16-bit addressing. Base 5 is bp's register number, and the
    // one-byte displacement is 8.
    const TDecoded d = Decode({0x67, 0x8B, 0x46, 0x08});
    EXPECT_EQ(d.State.Base, 5);
    EXPECT_EQ(d.State.Index, NoRegister);
    EXPECT_EQ(d.State.DispSize, 1);
    EXPECT_EQ(d.State.DispValue, 8);
}

TEST(DisAsmDecode, RegisterTracking)
{
    // regs[0] and regs[3] are eax and ebx. A tracked register holds the address of the 32-bit
    // immediate it was loaded from, not the value: mov eax at kBase stores kBase+1.
    TTrackedRegisters regs{};
    Decode({0x66, 0xB8, 0x34, 0x12}, k32, &regs);
    EXPECT_EQ(regs[0], 0u) << "a 16-bit immediate is not tracked";
    Decode({0xB8, 0x78, 0x56, 0x34, 0x12}, k32, &regs);
    EXPECT_EQ(regs[0], kBase + 1);
    Decode({0x8B, 0xD8}, k32, &regs); // mov ebx, eax
    EXPECT_EQ(regs[3], kBase + 1);
    // cpuid writes eax and ebx, so their tracking is dropped.
    Decode({0x0F, 0xA2}, k32, &regs); // cpuid
    EXPECT_EQ(regs[0], 0u);
    EXPECT_EQ(regs[3], 0u);
    // call eax resolved through the tracked register: the target is the immediate's value.
    regs = {};
    // One memory holds both instructions, so the call at kBase+5 can read the immediate at
    // kBase+1. PTarget is that address, and Target is its value 00 20 40 00, which reads as
    // 0x402000.
    TBufferCodeMemory mem(kBase, {0xB8, 0x00, 0x20, 0x40, 0x00, 0xFF, 0xD0});
    TInstructionInfo info;
    DecodeInstructionTracked(mem, kBase, &regs, info, k32);
    DecodeInstructionTracked(mem, kBase + 5, &regs, info, k32);
    EXPECT_TRUE(info.Call);
    EXPECT_EQ(info.PTarget, kBase + 1);
    EXPECT_EQ(info.Target, 0x402000u);
}

struct TTextCase {
    TCpuMode Mode;
    std::vector<std::uint8_t> Bytes;
    const char* Text;
};

class DisAsmText : public ::testing::TestWithParam<TTextCase> {};

TEST_P(DisAsmText, MnemonicAndOperands)
{
    const TTextCase& c = GetParam();
    const TDecoded d = Decode(c.Bytes, c.Mode);
    ASSERT_TRUE(d.Info.IsValid);
    // Builds the line as prefix text plus mnemonic, then the operands after a space, separated by
    // commas.
    std::string text = PrefixText(d.State) + MnemonicText(d.State);
    const std::vector<std::string> ops = OperandTexts(d.State, d.Info.NextAddr);
    for (std::size_t i = 0; i < ops.size(); ++i)
        text += (i ? ", " : " ") + ops[i];
    EXPECT_EQ(text, c.Text);
}

// Hex numbers are written with $. A relative target prints as an offset followed by the absolute
// address in parentheses: jnz at kBase, 6 bytes long with +$10, gives $401016. With in and out,
// the dx or immediate port comes first in out and last in in.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisAsmText,
    ::testing::Values(
        TTextCase{k32, {0x8B, 0x45, 0xF8}, "mov eax, [ebp-8]"},
        TTextCase{k32, {0x89, 0x44, 0x24, 0x10}, "mov [esp+$10], eax"},
        TTextCase{k32, {0x66, 0x89, 0x4C, 0x9E, 0x04}, "mov [esi+ebx*4+4], cx"},
        TTextCase{k32, {0x83, 0x7D, 0x08, 0xFF}, "cmp dword ptr [ebp+8], -1"},
        TTextCase{k32, {0x64, 0xA1, 0x00, 0x00, 0x00, 0x00}, "mov eax, fs:[0]"},
        TTextCase{k32, {0xF3, 0xA5}, "rep movsd"},
        TTextCase{k32, {0x0F, 0x85, 0x10, 0x00, 0x00, 0x00}, "jnz +$10 ($401016)"},
        TTextCase{k32, {0xD9, 0xEE}, "fldz"},
        TTextCase{k32, {0xDC, 0xC1}, "fadd st(1), st"},
        TTextCase{k32, {0xDD, 0x45, 0xF0}, "fld qword ptr [ebp-$10]"},
        TTextCase{k32, {0xF2, 0x0F, 0x58, 0xC1}, "addsd xmm0, xmm1"},
        TTextCase{k32, {0x66, 0x0F, 0x58, 0xC1}, "addpd xmm0, xmm1"},
        TTextCase{k32, {0x0F, 0x0F, 0xC1, 0x0D}, "pi2fd mm0, mm1"},
        TTextCase{k32, {0xD1, 0xE0}, "shl eax, 1"},
        TTextCase{k32, {0x0F, 0xA5, 0xD0}, "shld eax, edx, cl"},
        TTextCase{k32, {0x98}, "cwde"},
        TTextCase{k32, {0x66, 0x98}, "cbw"},
        TTextCase{k64, {0x48, 0x98}, "cdqe"},
        TTextCase{k64, {0x48, 0x8B, 0x05, 0x10, 0x00, 0x00, 0x00}, "mov rax, [rip+$10]"},
        TTextCase{k64, {0x41, 0x55}, "push r13"},
        TTextCase{k64, {0x48, 0x63, 0xD0}, "movsxd rdx, eax"},
        TTextCase{k64, {0xFF, 0x74, 0x24, 0x08}, "push qword ptr [rsp+8]"},
        TTextCase{k64, {0x44, 0x88, 0x40, 0x01}, "mov [rax+1], r8b"},
        // Register classes that follow the mandatory prefix (66, F2, F3), as objdump reads them.
        TTextCase{k32, {0xF3, 0x0F, 0x6F, 0x06}, "movdqu xmm0, [esi]"},
        TTextCase{k32, {0x66, 0x0F, 0x6F, 0x06}, "movdqa xmm0, [esi]"},
        TTextCase{k32, {0x0F, 0x6F, 0x06}, "movq mm0, [esi]"},
        TTextCase{k32, {0xF3, 0x0F, 0x7F, 0x06}, "movdqu [esi], xmm0"},
        TTextCase{k64, {0xF3, 0x41, 0x0F, 0x7E, 0x4C, 0x24, 0x10}, "movq xmm1, [r12+$10]"},
        TTextCase{k32, {0xF3, 0x0F, 0x7E, 0xC1}, "movq xmm0, xmm1"},
        TTextCase{k32, {0x0F, 0x7E, 0xC1}, "movd ecx, mm0"},
        // movd with REX.W moves 64 bits: movq with a 64-bit register.
        TTextCase{k64, {0x66, 0x48, 0x0F, 0x7E, 0xC0}, "movq rax, xmm0"},
        TTextCase{k64, {0x66, 0x48, 0x0F, 0x6E, 0xC0}, "movq xmm0, rax"},
        TTextCase{k64, {0x48, 0x0F, 0x7E, 0xC0}, "movq rax, mm0"},
        TTextCase{k64, {0x66, 0x49, 0x0F, 0x7E, 0xC0}, "movq r8, xmm0"},
        TTextCase{k64, {0x66, 0x4C, 0x0F, 0x7E, 0xC0}, "movq rax, xmm8"},
        TTextCase{k64, {0x48, 0x0F, 0x6E, 0x00}, "movq mm0, [rax]"},
        TTextCase{k64, {0x66, 0x41, 0x0F, 0x6E, 0xC0}, "movd xmm0, r8d"},
        TTextCase{k64, {0xF3, 0x48, 0x0F, 0x7E, 0xC1}, "movq xmm0, xmm1"},
        // Word in memory, a register of the operand size.
        TTextCase{k32, {0x0F, 0x00, 0xC0}, "sldt eax"},
        TTextCase{k64, {0x66, 0x48, 0x0F, 0x00, 0xC8}, "str rax"},
        TTextCase{k64, {0x48, 0x0F, 0x01, 0xE0}, "smsw rax"},
        TTextCase{k64, {0x48, 0x0F, 0x02, 0xC1}, "lar rax, rcx"},
        TTextCase{k32, {0x0F, 0x03, 0xC1}, "lsl eax, ecx"},
        TTextCase{k32, {0x0F, 0x02, 0x01}, "lar eax, [ecx]"},
        TTextCase{k32, {0x0F, 0x00, 0xD0}, "lldt ax"},
        TTextCase{k32, {0xF3, 0x0F, 0x2A, 0xC0}, "cvtsi2ss xmm0, eax"},
        TTextCase{k32, {0xF2, 0x0F, 0x2A, 0x06}, "cvtsi2sd xmm0, [esi]"},
        TTextCase{k64, {0xF3, 0x48, 0x0F, 0x2A, 0xC0}, "cvtsi2ss xmm0, rax"},
        TTextCase{k32, {0x0F, 0x2A, 0xC1}, "cvtpi2ps xmm0, mm1"},
        TTextCase{k32, {0xF3, 0x0F, 0x2C, 0xC1}, "cvttss2si eax, xmm1"},
        TTextCase{k32, {0xF2, 0x0F, 0x2C, 0xC1}, "cvttsd2si eax, xmm1"},
        TTextCase{k32, {0xF3, 0x0F, 0x2D, 0x06}, "cvtss2si eax, [esi]"},
        TTextCase{k64, {0xF3, 0x48, 0x0F, 0x2C, 0xC1}, "cvttss2si rax, xmm1"},
        TTextCase{k32, {0x0F, 0x2C, 0xC1}, "cvttps2pi mm0, xmm1"},
        TTextCase{k32, {0x66, 0x0F, 0x2D, 0xC1}, "cvtpd2pi mm0, xmm1"},
        TTextCase{k32, {0xF2, 0x0F, 0x70, 0xC1, 0x05}, "pshuflw xmm0, xmm1, 5"},
        TTextCase{k32, {0xF3, 0x0F, 0x70, 0x06, 0x05}, "pshufhw xmm0, [esi], 5"},
        TTextCase{k32, {0x0F, 0x70, 0xC1, 0x05}, "pshufw mm0, mm1, 5"},
        TTextCase{k32, {0xF2, 0x0F, 0xD6, 0xC1}, "movdq2q mm0, xmm1"},
        TTextCase{k32, {0xF3, 0x0F, 0xD6, 0xC1}, "movq2dq xmm0, mm1"},
        TTextCase{k32, {0x66, 0x0F, 0xD6, 0x06}, "movq [esi], xmm0"},
        TTextCase{k32, {0x0F, 0xC4, 0xC1, 0x05}, "pinsrw mm0, ecx, 5"},
        TTextCase{k32, {0x0F, 0xAE, 0xE8}, "lfence"},
        TTextCase{k32, {0x0F, 0xAE, 0xF0}, "mfence"},
        TTextCase{k32, {0x0F, 0xAE, 0xF8}, "sfence"},
        TTextCase{k32, {0x0F, 0xAE, 0x3E}, "clflush [esi]"},
        // in and out with dx: the port stands first in out.
        TTextCase{k32, {0xEE}, "out dx, al"},
        TTextCase{k32, {0xEF}, "out dx, eax"},
        TTextCase{k32, {0xEC}, "in al, dx"},
        TTextCase{k32, {0x66, 0xED}, "in ax, dx"},
        TTextCase{k32, {0xE6, 0x40}, "out $40, al"},
        TTextCase{k32, {0xE4, 0x40}, "in al, $40"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

} // namespace
