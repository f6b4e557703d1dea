// Constant tables of the x86 decoder.
//
// Flag word of an opcode:
//   bits 0-2   register operand. With ModR/M: 1 r8, 2 r16, 3 sreg (0x0F20-0x0F23: cr/dr),
//              4 operand-size register, 5 mm, 6 st, 7 xmm (all from reg).
//              Without: 1 al, 2 eax, 4 r8 from the opcode, 5 operand-size register from
//              the opcode, 6 eax and that register, 7 al/eax with dx.
//   bits 3-5   ModR/M operand: 8 group, 16 byte, 24 word, 32 dword/operand size, 40 qword (mm),
//              48 tbyte (st), 56 oword (xmm); 0 no ModR/M
//   bit 6/7    register / ModR/M operand size follows 0x66
//   bit 8      text shows "ptr"; without ModR/M the immediate is a memory address
//   bit 9      register operand second
//   bits 10-11 immediate: 1 byte, 2 word, 3 operand size
//   bit 12     relative target
//   bits 13-15 overwritten: 1 reg, 2 r/m, 3 opcode reg, 4 eax, 5 reg+r/m, 6 eax+r/m, 7 eax+opcode reg

#include "crash/KrlDisAsm.h"

#include <algorithm>
#include <bitset>

namespace krl::disasm {

namespace {

constexpr std::uint16_t X = 0xFFFF;

void Fill(std::array<std::uint16_t, 256>& t, int from, int to, std::uint16_t v)
{
    for (int i = from; i <= to; ++i)
        t[std::size_t(i)] = v;
}

std::array<std::uint16_t, 256> MakeOneByte()
{
    std::array<std::uint16_t, 256> t;
    t.fill(X);
    // The eight arithmetic rows: Eb,Gb  Ev,Gv  Gb,Eb  Gv,Ev  al,Ib  eax,Iz
    for (int row = 0; row < 8; ++row) {
        const bool cmp = row == 7;
        const int b = row * 8;
        t[std::size_t(b + 0)] = cmp ? 0x0211 : 0x4211;
        t[std::size_t(b + 1)] = cmp ? 0x02E4 : 0x42E4;
        t[std::size_t(b + 2)] = cmp ? 0x0011 : 0x2011;
        t[std::size_t(b + 3)] = cmp ? 0x00E4 : 0x20E4;
        t[std::size_t(b + 4)] = cmp ? 0x0401 : 0x8401;
        t[std::size_t(b + 5)] = cmp ? 0x0C42 : 0x8C42;
    }
    for (int op : {0x06, 0x07, 0x0E, 0x16, 0x17, 0x1E, 0x1F})
        t[std::size_t(op)] = 0;
    for (int op : {0x27, 0x2F, 0x37, 0x3F})
        t[std::size_t(op)] = 0x8000;
    Fill(t, 0x40, 0x4F, 0x6045);
    Fill(t, 0x50, 0x57, 0x0045);
    Fill(t, 0x58, 0x5F, 0x6045);
    t[0x60] = 0;
    t[0x61] = 0;
    t[0x62] = 0x00E4;
    t[0x63] = 0x421A;
    t[0x68] = 0x0C00;
    t[0x69] = 0x2CE4;
    t[0x6A] = 0x0400;
    t[0x6B] = 0x24E4;
    Fill(t, 0x6C, 0x6F, 0);
    Fill(t, 0x70, 0x7F, 0x1400);
    t[0x80] = 0x0510;
    t[0x81] = 0x0DA0;
    t[0x82] = 0x0510;
    t[0x83] = 0x05A0;
    t[0x84] = 0x0211;
    t[0x85] = 0x02E4;
    t[0x86] = 0xA211;
    t[0x87] = 0xA2E4;
    t[0x88] = 0x4211;
    t[0x89] = 0x42E4;
    t[0x8A] = 0x2011;
    t[0x8B] = 0x20E4;
    t[0x8C] = 0x421B;
    t[0x8D] = 0x20E4;
    t[0x8E] = 0x001B;
    t[0x8F] = 0x41A0;
    t[0x90] = 0;
    Fill(t, 0x91, 0x97, 0xE046);
    t[0x98] = 0x8000;
    Fill(t, 0x99, 0x9E, 0);
    t[0x9F] = 0x8000;
    t[0xA0] = 0x8101;
    t[0xA1] = 0x8142;
    t[0xA2] = 0x0301;
    t[0xA3] = 0x0342;
    Fill(t, 0xA4, 0xA7, 0);
    t[0xA8] = 0x0401;
    t[0xA9] = 0x0C42;
    t[0xAA] = 0;
    t[0xAB] = 0;
    t[0xAC] = 0x8000;
    t[0xAD] = 0x8000;
    t[0xAE] = 0;
    t[0xAF] = 0;
    Fill(t, 0xB0, 0xB7, 0x6404);
    Fill(t, 0xB8, 0xBF, 0x6C45);
    t[0xC0] = 0x4510;
    t[0xC1] = 0x45A0;
    t[0xC2] = 0x0800;
    t[0xC3] = 0;
    t[0xC4] = 0x20E4;
    t[0xC5] = 0x20E4;
    t[0xC6] = 0x4510;
    t[0xC7] = 0x4DA0;
    Fill(t, 0xC8, 0xC9, 0);
    t[0xCA] = 0x0800;
    Fill(t, 0xCB, 0xCC, 0);
    t[0xCD] = 0x0400;
    Fill(t, 0xCE, 0xCF, 0);
    t[0xD0] = 0x4110;
    t[0xD1] = 0x41A0;
    t[0xD2] = 0x4110;
    t[0xD3] = 0x41A0;
    t[0xD4] = 0x8400;
    t[0xD5] = 0x8400;
    t[0xD7] = 0x8000;
    Fill(t, 0xD8, 0xDF, 0x0008);
    Fill(t, 0xE0, 0xE3, 0x1400);
    t[0xE4] = 0x8401;
    t[0xE5] = 0x8442;
    t[0xE6] = 0x0601;
    t[0xE7] = 0x0642;
    t[0xE8] = 0x1C00;
    t[0xE9] = 0x1C00;
    t[0xEA] = 0;
    t[0xEB] = 0x1400;
    t[0xEC] = 0x8007;
    t[0xED] = 0x8047;
    t[0xEE] = 0x0207;
    t[0xEF] = 0x0247;
    t[0xF1] = 0;
    t[0xF4] = 0;
    t[0xF5] = 0;
    t[0xF6] = 0x0008;
    t[0xF7] = 0x0008;
    Fill(t, 0xF8, 0xFD, 0);
    t[0xFE] = 0x4110;
    t[0xFF] = 0x01A0;
    return t;
}

std::array<std::uint16_t, 256> MakeTwoByte()
{
    std::array<std::uint16_t, 256> t;
    t.fill(X);
    t[0x00] = 0x0118;
    t[0x01] = 0x0018;
    t[0x02] = 0x205C;
    t[0x03] = 0x205C;
    t[0x05] = 0;
    t[0x06] = 0;
    t[0x07] = 0;
    t[0x08] = 0;
    t[0x09] = 0;
    t[0x0B] = 0;
    t[0x0D] = 0x0110;
    t[0x0E] = 0;
    t[0x0F] = 0x042D;
    t[0x10] = 0x003F;
    t[0x11] = 0x023F;
    t[0x12] = 0x003F;
    t[0x13] = 0x023F;
    t[0x14] = 0x003F;
    t[0x15] = 0x003F;
    t[0x16] = 0x003F;
    t[0x17] = 0x023F;
    t[0x18] = 0x0110;
    Fill(t, 0x19, 0x1F, 0x01A0);
    t[0x20] = 0x4223;
    t[0x21] = 0x4223;
    t[0x22] = 0x0023;
    t[0x23] = 0x0023;
    t[0x28] = 0x003F;
    t[0x29] = 0x023F;
    t[0x2A] = 0x002F;
    t[0x2B] = 0x023F;
    t[0x2C] = 0x003D; // cvttps2pi mm, xmm/m64 (the F2/F3 forms: TextFlags)
    t[0x2D] = 0x003D;
    t[0x2E] = 0x003F;
    t[0x2F] = 0x003F;
    t[0x30] = 0;
    Fill(t, 0x31, 0x33, 0x8000);
    t[0x34] = 0;
    t[0x35] = 0;
    Fill(t, 0x40, 0x4F, 0x20E4);
    t[0x50] = 0x203C;
    Fill(t, 0x51, 0x5F, 0x003F);
    Fill(t, 0x60, 0x6D, 0x00ED);
    t[0x6E] = 0x0065;
    t[0x6F] = 0x00ED;
    t[0x70] = 0x04ED;
    Fill(t, 0x71, 0x73, 0x04A8);
    Fill(t, 0x74, 0x76, 0x00ED);
    t[0x77] = 0;
    t[0x7C] = 0x003F;
    t[0x7D] = 0x003F;
    t[0x7E] = 0x0265;
    t[0x7F] = 0x02ED;
    Fill(t, 0x80, 0x8F, 0x1C00);
    Fill(t, 0x90, 0x9F, 0x4010);
    t[0xA0] = 0;
    t[0xA1] = 0;
    t[0xA2] = 0;
    t[0xA3] = 0x02E4;
    t[0xA4] = 0x46E4;
    t[0xA5] = 0x42E4;
    t[0xA8] = 0;
    t[0xA9] = 0;
    t[0xAA] = 0;
    t[0xAB] = 0x42E4;
    t[0xAC] = 0x46E4;
    t[0xAD] = 0x42E4;
    t[0xAE] = 0x0020;
    t[0xAF] = 0x20E4;
    t[0xB0] = 0xC211;
    t[0xB1] = 0xC2E4;
    t[0xB2] = 0x20E4;
    t[0xB3] = 0x42E4;
    t[0xB4] = 0x20E4;
    t[0xB5] = 0x20E4;
    t[0xB6] = 0x2154;
    t[0xB7] = 0x215C;
    t[0xB9] = 0x00E4;
    t[0xBA] = 0x05A0;
    t[0xBB] = 0x42E4;
    t[0xBC] = 0x20E4;
    t[0xBD] = 0x20E4;
    t[0xBE] = 0x2154;
    t[0xBF] = 0x215C;
    t[0xC0] = 0xA211;
    t[0xC1] = 0xA2E4;
    t[0xC2] = 0x043F;
    t[0xC3] = 0x02E4;
    t[0xC4] = 0x0465; // pinsrw mm, r32/m16, imm8
    t[0xC5] = 0x24AC;
    t[0xC6] = 0x043F;
    t[0xC7] = 0x8128;
    Fill(t, 0xC8, 0xCF, 0x6045);
    t[0xD0] = 0x003F;
    Fill(t, 0xD1, 0xD5, 0x00ED);
    t[0xD6] = 0x023F;
    t[0xD7] = 0x20AC;
    Fill(t, 0xD8, 0xE5, 0x00ED);
    t[0xE6] = 0x003F;
    t[0xE7] = 0x02ED;
    Fill(t, 0xE8, 0xEF, 0x00ED);
    t[0xF0] = 0x003F;
    Fill(t, 0xF1, 0xFE, 0x00ED);
    t[0xFF] = 0x00E4;
    return t;
}

using G = std::array<std::uint16_t, 8>;
constexpr std::uint16_t stSt = 0x0036;   // st, st(i)
constexpr std::uint16_t stiSt = 0x0236;  // st(i), st
constexpr std::uint16_t sti = 0x0030;    // st(i)
constexpr std::uint16_t m32 = 0x0120;    // dword ptr
constexpr std::uint16_t m64 = 0x0128;    // qword ptr
constexpr std::uint16_t m80 = 0x0130;    // tbyte ptr
constexpr std::uint16_t m16 = 0x0118;    // word ptr
constexpr std::uint16_t mAny = 0x0020;   // memory without size

} // namespace

const std::array<std::uint16_t, 256> OneByteFlags = MakeOneByte();
const std::array<std::uint16_t, 256> TwoByteFlags = MakeTwoByte();

const std::array<TGroupRow, 10> GroupTable = {{
    {0xF6, G{0x0510, X, 0x4110, 0x4110, 0x8110, 0x8110, 0x8110, 0x8110},
     G{0x0510, X, 0x4110, 0x4110, 0x8110, 0x8110, 0x8110, 0x8110}},
    {0xF7, G{0x0DA0, X, 0x41A0, 0x41A0, 0x81A0, 0x81A0, 0x81A0, 0x81A0},
     G{0x0DA0, X, 0x41A0, 0x41A0, 0x81A0, 0x81A0, 0x81A0, 0x81A0}},
    {0xD8, G{m32, m32, m32, m32, m32, m32, m32, m32}, G{stSt, stSt, stSt, stSt, stSt, stSt, stSt, stSt}},
    {0xD9, G{m32, X, m32, m32, mAny, m16, mAny, m16}, G{sti, sti, 0, sti, 0, 0, 0, 0}},
    {0xDA, G{m32, m32, m32, m32, m32, m32, m32, m32}, G{stSt, stSt, stSt, stSt, X, 0, X, X}},
    {0xDB, G{m32, m32, m32, m32, X, m80, X, m80}, G{stSt, stSt, stSt, stSt, 0, stSt, stSt, X}},
    {0xDC, G{m64, m64, m64, m64, m64, m64, m64, m64}, G{stiSt, stiSt, sti, sti, stiSt, stiSt, stiSt, stiSt}},
    {0xDD, G{m64, m64, m64, m64, mAny, X, mAny, m16}, G{sti, sti, sti, sti, sti, sti, X, X}},
    {0xDE, G{m16, m16, m16, m16, m16, m16, m16, m16}, G{stiSt, stiSt, sti, 0, stiSt, stiSt, stiSt, stiSt}},
    {0xDF, G{m16, m16, m16, m16, m80, m64, m80, m64}, G{sti, sti, sti, sti, 0, stSt, stSt, X}},
}};

const TGroupRow* GroupRowOf(std::uint8_t opcode)
{
    for (const TGroupRow& row : GroupTable)
        if (row.Opcode == opcode)
            return &row;
    return nullptr;
}

namespace {

constexpr std::uint8_t k3DNowSuffixes[] = {0x0C, 0x0D, 0x1C, 0x1D, 0x8A, 0x8E, 0x90, 0x94, 0x96, 0x97, 0x9A, 0x9E,
                                           0xA0, 0xA4, 0xA6, 0xA7, 0xAA, 0xAE, 0xB0, 0xB4, 0xB6, 0xB7, 0xBB, 0xBF};

std::bitset<184> Make3DNowSet()
{
    std::bitset<184> set;
    for (std::uint8_t s : k3DNowSuffixes)
        set.set(s - 8u);
    return set;
}
const std::bitset<184> k3DNowSet = Make3DNowSet();

} // namespace

bool Is3DNowSuffix(std::uint8_t suffix) { return suffix >= 8 && suffix < 192 && k3DNowSet.test(suffix - 8u); }

namespace {

// Two-byte opcodes whose operand classes change with the mandatory prefix, by prefix
// (none, 0x66, 0xF2, 0xF3); X keeps the opcode table's word. Only the register kinds,
// operand sizes and order differ from the table's word, never the instruction's length.
struct TPrefixFlags {
    std::uint16_t Opcode;
    std::array<std::uint16_t, 4> Flags;
};
constexpr TPrefixFlags kPrefixFlags[] = {
    {0x0F2A, {X, X, 0x00A7, 0x00A7}}, // cvtsi2sd/ss xmm, r/m32
    {0x0F2C, {X, X, 0x003C, 0x003C}}, // cvttsd2si/cvttss2si r32, xmm/m
    {0x0F2D, {X, X, 0x003C, 0x003C}}, // cvtsd2si/cvtss2si r32, xmm/m
    {0x0F6F, {X, X, X, 0x003F}},      // movdqu xmm, xmm/m128
    {0x0F70, {X, X, 0x043F, 0x043F}}, // pshuflw/pshufhw xmm, xmm/m128, imm8
    {0x0F7E, {X, X, X, 0x003F}},      // movq xmm, xmm/m64
    {0x0F7F, {X, X, X, 0x023F}},      // movdqu xmm/m128, xmm
    {0x0FD6, {X, X, 0x003D, 0x002F}}, // movdq2q mm, xmm; movq2dq xmm, mm
};

} // namespace

std::uint16_t TextFlags(const TDecoderState& s)
{
    const std::size_t slot = s.Rep ? 3 : s.Repne ? 2 : s.OperandSizePrefix ? 1 : 0;
    for (const TPrefixFlags& p : kPrefixFlags)
        if (p.Opcode == s.Opcode && p.Flags[slot] != X)
            return p.Flags[slot];
    // movd with REX.W is movq with a 64-bit general register: its size follows REX.W.
    if ((s.Opcode == 0x0F6E || s.Opcode == 0x0F7E) && (s.Rex & 8))
        return std::uint16_t(s.Flags | 0x80);
    // sldt, str, smsw, lar and lsl read or write a word in memory, but a register of
    // the operand size (eax, ax, rax).
    const bool wordOrRegister = s.Opcode == 0x0F02 || s.Opcode == 0x0F03 ||
                                (s.Opcode == 0x0F00 && (s.Reg & 7) <= 1) ||
                                (s.Opcode == 0x0F01 && (s.Reg & 7) == 4);
    if (wordOrRegister && s.HasModRm && !s.MemOperand)
        return std::uint16_t((s.Flags & ~0x38) | 0x20 | 0x80);
    return s.Flags;
}

} // namespace krl::disasm
