/*
 * Decodes one x86 instruction at an address read through a TCodeMemory: prefixes, a one-byte or
 * 0x0F two-byte opcode looked up in flag tables, ModRM/SIB and displacement, then the immediate,
 * followed by per-opcode validity checks, branch-target resolution and optional updating of
 * tracked registers. TCursor supplies the bytes and enforces the 15-byte limit, while
 * TDecoderState carries every decoded field from one step to the next. A failing step stores its
 * reason in the state's Rule and sets NextAddr to where reading stopped. Tracked registers hold
 * the position of an immediate once loaded into them, and DetermineTarget reads through that
 * position.
 */
#include "crash/KrlDisAsm.h"

#include <cstring>

namespace krl {

using namespace disasm;

// A value outside the listed cases falls through to "?".
const char* InvalidRuleText(TInvalidRule rule)
{
    switch (rule) {
    case TInvalidRule::None: return "valid";
    case TInvalidRule::Unreadable: return "code bytes unreadable";
    case TInvalidRule::TooLong: return "longer than 15 bytes";
    case TInvalidRule::OpcodeTable: return "opcode outside the decoded instruction sets";
    case TInvalidRule::GroupTable: return "group entry of the reg field undefined";
    case TInvalidRule::NotIn64BitMode: return "opcode not available in 64-bit mode";
    case TInvalidRule::OpcodeRule: return "operand form, reg field or prefix not allowed for the opcode";
    case TInvalidRule::SuffixSet: return "3DNow! suffix unknown";
    case TInvalidRule::TargetUnreadable: return "indirect target unreadable";
    }
    return "?";
}

namespace {

// Both Byte and Peek refuse to go past this count, so the 16-byte buffer always has room.
constexpr int MaxInstructionLength = 15;

// Reads the bytes of one instruction, at most 15.
class TCursor {
public:
    // The constructor tries one 16-byte read up front; if that read fails, fHave stays 0 and bytes
    // are then read singly, so an instruction ending just before unreadable memory can still
    // decode.
    TCursor(const TCodeMemory& mem, TAddress start) : fMem(mem), fStart(start)
    {
        if (mem.Read(start, fBytes, sizeof fBytes))
            fHave = int(sizeof fBytes);
    }
    TAddress Pos() const { return fStart + TAddress(fUsed); }
    // False when unreadable or beyond the length limit (Rule tells which).
    bool Byte(std::uint8_t& b, TInvalidRule& rule)
    {
        // The limit is checked before any read, so a 16th byte gives TooLong rather than
        // Unreadable.
        if (fUsed >= MaxInstructionLength) {
            rule = TInvalidRule::TooLong;
            return false;
        }
        // Past the buffered bytes, exactly one more byte is read into the same buffer slot, and
        // fHave grows to cover it.
        if (fUsed >= fHave) {
            if (!fMem.Read(fStart + TAddress(fUsed), fBytes + fUsed, 1)) {
                rule = TInvalidRule::Unreadable;
                return false;
            }
            fHave = fUsed + 1;
        }
        b = fBytes[fUsed++];
        return true;
    }
    // Peeks at the next byte without taking it.
    bool Peek(std::uint8_t& b)
    {
        // Peek sets no rule; a byte it reads stays buffered, so the following Byte call does not
        // read it again.
        if (fUsed >= MaxInstructionLength)
            return false;
        if (fUsed >= fHave && !fMem.Read(fStart + TAddress(fUsed), fBytes + fUsed, 1))
            return false;
        if (fUsed >= fHave)
            fHave = fUsed + 1;
        b = fBytes[fUsed];
        return true;
    }
    // Bytes are combined least significant first: 0x34 then 0x12 with size 2 give 0x1234; size 0
    // reads nothing and yields 0 with true.
    bool Value(int size, std::uint64_t& value, TInvalidRule& rule)
    {
        value = 0;
        for (int i = 0; i < size; ++i) {
            std::uint8_t b;
            if (!Byte(b, rule))
                return false;
            value |= std::uint64_t(b) << (8 * i);
        }
        return true;
    }

private:
    const TCodeMemory& fMem;
    TAddress fStart;
    std::uint8_t fBytes[16] = {};
    int fHave = 0;
    int fUsed = 0;
};

// Size 0 (no displacement or immediate) yields 0; 0xFF with size 1 yields -1.
std::int64_t SignExtend(std::uint64_t v, int size)
{
    switch (size) {
    case 1: return std::int8_t(v);
    case 2: return std::int16_t(v);
    case 4: return std::int32_t(v);
    case 8: return std::int64_t(v);
    default: return 0;
    }
}

// Decode reports these opcodes as NotIn64BitMode when the state is in 64-bit mode.
bool InvalidIn64(std::uint16_t op)
{
    switch (op) {
    case 0x06: case 0x07: case 0x0E: case 0x16: case 0x17: case 0x1E: case 0x1F: case 0x27: case 0x2F:
    case 0x37: case 0x3F: case 0x60: case 0x61: case 0x62: case 0x82: case 0x9A: case 0xC4: case 0xC5:
    case 0xCE: case 0xD4: case 0xD5: case 0xEA:
        return true;
    default:
        return false;
    }
}

// Operations whose operand size is 64 bits by default in 64-bit mode.
bool Default64(const TDecoderState& s)
{
    const std::uint16_t op = s.Opcode;
    // The 0xFF entries depend on Reg, which only ReadModRm sets, so Decode applies this test again
    // after the ModRM byte is read.
    return (op >= 0x50 && op <= 0x5F) || op == 0x68 || op == 0x6A || op == 0x8F || op == 0x9C || op == 0x9D
        || op == 0xC9 || op == 0x0FA0 || op == 0x0FA1 || op == 0x0FA8 || op == 0x0FA9
        || (op == 0xFF && ((s.Reg & 7) == 2 || (s.Reg & 7) == 4 || (s.Reg & 7) == 6));
}

// Near branches keep their 32-bit displacement in 64-bit mode whatever the prefixes.
bool NearBranch(std::uint16_t op)
{
    return op == 0xE8 || op == 0xE9 || (op >= 0x0F80 && op <= 0x0F8F);
}

// Splits ModRM into Mod, Reg and Rm, extends them with REX bits, then picks one addressing form
// (register, 16-bit, SIB, bare disp32, or plain base) before reading the displacement; a failed
// byte read leaves the reason in s.Rule.
bool ReadModRm(TCursor& c, TDecoderState& s)
{
    std::uint8_t m;
    if (!c.Byte(m, s.Rule))
        return false;
    s.HasModRm = true;
    s.Mod = m >> 6;
    s.Reg = (m >> 3) & 7;
    s.Rm = m & 7;
    s.MemOperand = m < 0xC0;
    const bool rexR = s.Rex & 4, rexX = s.Rex & 2, rexB = s.Rex & 1;
    s.Reg |= rexR ? 8 : 0;
    // Mod 1 gives a 1-byte displacement and Mod 2 gives 2 bytes under 16-bit addressing, otherwise
    // 4; Mod 0 starts with none and may be raised below.
    s.DispSize = s.Mod == 1 ? 1 : s.Mod == 2 ? ((s.AddressSizePrefix && !Is64(s)) ? 2 : 4) : 0;
    if (!s.MemOperand) {
        s.Rm |= rexB ? 8 : 0;
    } else if (s.AddressSizePrefix && !Is64(s)) {
        s.Address16 = true;
        static constexpr int kBase16[8] = {3, 3, 5, 5, 6, 7, 5, 3};
        // In the 16-bit forms, Rm 0 to 3 carry an index (7 for odd Rm, else 6) with scale 1; Rm 1
        // thus gets base 3 and index 7 from the table.
        if (s.Rm <= 3) {
            s.Index = (s.Rm & 1) ? 7 : 6;
            s.Scale = 1;
        }
        // Mod 0 with Rm 6 is a bare 2-byte displacement, so no base is taken from the table.
        if (s.Mod == 0 && s.Rm == 6)
            s.DispSize = 2;
        else
            s.Base = kBase16[s.Rm];
    } else if (s.Rm == 4) {
        std::uint8_t sib;
        if (!c.Byte(sib, s.Rule))
            return false;
        s.Base = (sib & 7) | (rexB ? 8 : 0);
        const int index = ((sib >> 3) & 7) | (rexX ? 8 : 0);
        // An index of 4 after REX.X extension means no index; the scale is 1 shifted by the top
        // two SIB bits, so 0x80 gives 4.
        if (index != 4) {
            s.Index = index;
            s.Scale = 1 << (sib >> 6);
        }
        // The test uses the unextended base bits, so REX.B does not change this no-base,
        // 4-byte-displacement case.
        if (s.Mod == 0 && (sib & 7) == 5) {
            s.Base = NoRegister;
            s.DispSize = 4;
        }
    } else if (s.Mod == 0 && s.Rm == 5) {
        // Without SIB, Mod 0 with Rm 5 is a 4-byte displacement that is RIP-relative only in
        // 64-bit mode and absolute otherwise.
        s.DispSize = 4;
        s.RipRelative = Is64(s);
    } else {
        s.Base = s.Rm | (rexB ? 8 : 0);
    }
    // DispPos is taken before the bytes are read; DetermineTarget reports it as PPTarget for an
    // indirect branch through an absolute address.
    s.DispPos = c.Pos();
    if (!c.Value(s.DispSize, s.DispUnsigned, s.Rule))
        return false;
    s.DispValue = SignExtend(s.DispUnsigned, s.DispSize);
    return true;
}

// Bits 10 and 11 of Flags choose the size: 1 and 2 are fixed byte counts, 3 follows the operand
// size, and 0 falls back to the per-opcode cases below; 0x9A with operand size 4 takes 6 bytes.
int ImmediateSize(const TDecoderState& s)
{
    const int bits = (s.Flags >> 10) & 3;
    if (bits == 1)
        return 1;
    if (bits == 2)
        return 2;
    if (bits == 3) {
        if (Is64(s) && NearBranch(s.Opcode))
            return 4;
        // With 8-byte operands only 0xB8 to 0xBF read a full 8-byte immediate; the others stay at
        // 4.
        if (s.OperandSize == 8)
            return (s.Opcode >= 0xB8 && s.Opcode <= 0xBF) ? 8 : 4;
        return s.OperandSize;
    }
    switch (s.Opcode) {
    case 0x9A: case 0xEA: return s.OperandSize + 2;
    case 0xA0: case 0xA1: case 0xA2: case 0xA3:
        // These immediates follow the address size: 8 or 4 bytes in 64-bit mode, 4 or 2 otherwise,
        // the smaller with the 0x67 prefix.
        return Is64(s) ? (s.AddressSizePrefix ? 4 : 8) : (s.AddressSizePrefix ? 2 : 4);
    case 0xC8: return 3;
    default: return 0;
    }
}

// Checks made once the whole instruction is read: memory or register form, a range of the reg
// field, a required prefix, or a known 3DNow! suffix taken from the immediate byte; unlisted
// opcodes pass.
bool RuleAllows(const TDecoderState& s)
{
    const bool mem = s.MemOperand;
    const int reg = s.Reg & 7;
    // The raw ModRM is rebuilt from the 3-bit fields, so REX extensions do not disturb the
    // comparisons against full byte values.
    const std::uint8_t modrm = std::uint8_t((s.Mod << 6) | (reg << 3) | (s.Rm & 7));
    const bool p66 = s.OperandSizePrefix, pF2 = s.Repne, pF3 = s.Rep;
    switch (s.Opcode) {
    case 0x62: case 0x8D: case 0xC4: case 0xC5: return mem;
    case 0x8C: case 0x8E: return reg < 6;
    case 0x8F: return reg == 0; // the rest of the row is another instruction set's prefix
    case 0xD9: return mem || !((modrm >= 0xD1 && modrm <= 0xD7) || modrm == 0xE2 || modrm == 0xE3 || modrm == 0xE6
                               || modrm == 0xE7 || modrm == 0xEF);
    case 0xDA: return mem || !(modrm == 0xE8 || (modrm >= 0xEA && modrm <= 0xEF));
    case 0xDB: return mem || !(modrm >= 0xE5 && modrm <= 0xE7);
    case 0xDF: return mem || !(modrm >= 0xE1 && modrm <= 0xE7);
    case 0xFE: return reg < 2;
    case 0xFF: return reg < 7 && ((reg != 3 && reg != 5) || mem);
    case 0x0F00: return reg < 6;
    case 0x0F01: return reg != 5 && (reg > 3 || mem);
    case 0x0F0D: return mem && reg < 2;
    case 0x0F0F: return Is3DNowSuffix(std::uint8_t(s.ImmUnsigned));
    case 0x0F18: return mem && reg < 4;
    case 0x0F20: case 0x0F21: case 0x0F22: case 0x0F23: return !mem;
    case 0x0F6C: case 0x0F6D: return p66;
    case 0x0F71: case 0x0F72: return !mem && (reg == 2 || reg == 4 || reg == 6);
    case 0x0F73: return !mem && (reg == 2 || reg == 3 || reg == 6 || reg == 7);
    case 0x0F7C: case 0x0F7D: case 0x0FD0: return p66 || pF2;
    case 0x0FAE: return reg == 7 || (reg <= 3 && mem) || ((reg == 5 || reg == 6) && !mem);
    case 0x0FB2: case 0x0FB4: case 0x0FB5: case 0x0FC3: case 0x0FC7: return mem;
    case 0x0FBA: return reg > 3;
    case 0x0FD6: case 0x0FE6: return p66 || pF2 || pF3;
    case 0x0FF0: return pF2;
    default: return true;
    }
}

// Outside 64-bit mode results wrap within 32 bits: 0xFFFFFFF0 plus 0x20 gives 0x10.
TAddress Mask(const TDecoderState& s, TAddress a) { return Is64(s) ? a : (a & 0xFFFFFFFFu); }

bool ReadPointer(const TCodeMemory& mem, const TDecoderState& s, TAddress at, TAddress& value)
{
    // The value is zeroed first so bytes not read stay zero; the result is Read's success flag.
    value = 0;
    const std::size_t size = Is64(s) ? 8 : 4;
    return mem.Read(at, &value, size);
}

// The segment prefix that makes a memory operand's address unknown here.
bool SegmentBlocks(const TDecoderState& s)
{
    // In 64-bit mode only FS and GS block; in other modes any segment prefix does.
    return Is64(s) ? (s.Segment == segFS || s.Segment == segGS) : s.Segment != segNone;
}

// Resolves three kinds of target: relative branches from the immediate, far forms that only set
// Call or Jump, and 0xFF with reg 2 to 5 through an absolute or RIP-relative pointer or through a
// tracked register.
void DetermineTarget(const TCodeMemory& mem, TDecoderState& s, TInstructionInfo& info,
                     const TTrackedRegisters* regs, TAddress next)
{
    if (s.Flags & 0x1000) {
        info.RelTarget = true;
        info.PTarget = s.ImmPos;
        // The target is counted from the end of the immediate: ImmPos 0x1001, ImmSize 4 and
        // ImmValue 0x10 give 0x1015.
        info.Target = Mask(s, s.ImmPos + TAddress(s.ImmSize) + TAddress(s.ImmValue));
        info.TargetBytes = s.ImmSize;
        info.Widenable = !(s.Opcode >= 0xE0 && s.Opcode <= 0xE3);
        if (s.Opcode == 0xE8)
            info.Call = true;
        else
            info.Jump = true;
        return;
    }
    if (s.Opcode == 0x9A)
        info.Call = true;
    if (s.Opcode == 0xEA)
        info.Jump = true;
    const int reg = s.Reg & 7;
    if (s.Opcode != 0xFF || reg < 2 || reg > 5)
        return;
    // Reg 2 and 3 mark a call; reg 4 and 5 mark a jump.
    info.Call = reg <= 3;
    info.Jump = reg >= 4;
    if (s.MemOperand && s.Base == NoRegister && s.Index == NoRegister && s.DispSize == 4) {
        info.PPTarget = s.DispPos;
        // With a blocking segment prefix no pointer is read, so Target stays 0 and the IsValid set
        // earlier by Decode stays true.
        if (!SegmentBlocks(s)) {
            // RIP-relative pointers are counted from the next instruction; the SIB absolute form
            // in 64-bit mode uses the signed displacement, and other modes use the raw 32-bit
            // value.
            const TAddress at = s.RipRelative ? Mask(s, next + TAddress(s.DispValue))
                                              : (Is64(s) ? TAddress(s.DispValue) : s.DispUnsigned);
            info.IsValid = ReadPointer(mem, s, at, info.Target);
            if (!info.IsValid)
                s.Rule = TInvalidRule::TargetUnreadable;
        }
        info.TargetBytes = 4;
        info.Widenable = true;
        return;
    }
    if (!regs)
        return;
    if (s.MemOperand) {
        // Only a bare [base] operand whose register holds a tracked immediate position is
        // followed; a slot of 0 counts as unknown.
        if (s.Base == NoRegister || s.Index != NoRegister || s.DispSize != 0 || (*regs)[std::size_t(s.Base)] == 0)
            return;
        const TAddress tracked = (*regs)[std::size_t(s.Base)];
        info.PPTarget = tracked;
        if (!SegmentBlocks(s)) {
            TAddress pointer = 0;
            // The slot holds where an immediate was stored, so a first read gets that immediate
            // (the pointer) and a second read gets the target.
            info.IsValid = ReadPointer(mem, s, tracked, pointer) && ReadPointer(mem, s, pointer, info.Target);
            if (!info.IsValid)
                s.Rule = TInvalidRule::TargetUnreadable;
        }
        info.TargetBytes = 4;
    } else if ((*regs)[s.Rm] != 0) {
        info.PTarget = (*regs)[s.Rm];
        ReadPointer(mem, s, info.PTarget, info.Target);
        info.TargetBytes = 4;
    }
}

// Zero marks a register as untracked, and masking with 15 keeps REX-extended numbers within the
// slot range.
void Forget(TTrackedRegisters& r, int reg) { r[std::size_t(reg & 15)] = 0; }

// First clears the registers named by Flags bits 13 to 15 (Reg, Rm in register form, the register
// in the opcode's low bits, register 0, or pairs of these), then applies one opcode-specific
// effect from the else-if chain.
void TrackRegisters(TDecoderState& s, TTrackedRegisters& r)
{
    const bool regForm = s.HasModRm && !s.MemOperand;
    const int opReg = (s.Opcode & 7) | ((s.Rex & 1) ? 8 : 0);
    switch ((s.Flags >> 13) & 7) {
    case 1: Forget(r, s.Reg); break;
    case 2: if (regForm) Forget(r, s.Rm); break;
    case 3: Forget(r, opReg); break;
    case 4: Forget(r, 0); break;
    case 5: Forget(r, s.Reg); if (regForm) Forget(r, s.Rm); break;
    case 6: Forget(r, 0); if (regForm) Forget(r, s.Rm); break;
    case 7: Forget(r, 0); Forget(r, opReg); break;
    default: break;
    }
    const int reg = s.Reg & 7;
    const std::uint16_t op = s.Opcode;
    const bool pF3 = s.Rep, pF2 = s.Repne;
    // Immediate loads are recorded only at full width: without the 0x66 prefix, and in 64-bit mode
    // only with 8-byte operands; the 0xC7 register form is recorded only outside 64-bit mode.
    if (op >= 0xB8 && op <= 0xBF && !s.OperandSizePrefix && (!Is64(s) || s.OperandSize == 8))
        r[std::size_t(opReg)] = s.ImmPos;
    else if (op == 0xC7 && regForm && !s.OperandSizePrefix && !Is64(s))
        r[s.Rm] = s.ImmPos;
    else if (op == 0x8B && regForm)
        r[s.Reg] = r[s.Rm];
    else if (op == 0x61)
        r.fill(0);
    else if (op >= 0xA4 && op <= 0xA7) {
        Forget(r, 6);
        Forget(r, 7);
    } else if (op == 0xAA || op == 0xAB || op == 0xAE || op == 0xAF || op == 0x6C || op == 0x6D)
        Forget(r, 7);
    else if (op == 0xAC || op == 0xAD || op == 0x6E || op == 0x6F)
        Forget(r, 6);
    else if (op == 0x99 || (op == 0xF7 && reg >= 4) || (op >= 0x0F31 && op <= 0x0F33) || op == 0x0FC7)
        Forget(r, 2);
    else if (op >= 0xE0 && op <= 0xE2)
        Forget(r, 1);
    else if (op == 0xFF && reg < 2 && regForm)
        Forget(r, s.Rm);
    else if (op == 0xC8 || op == 0xC9)
        Forget(r, 5);
    else if (op == 0xDF && s.HasModRm && s.Mod == 3 && reg == 4 && (s.Rm & 7) == 0)
        Forget(r, 0);
    else if (op >= 0x80 && op <= 0x83 && regForm && reg != 7)
        Forget(r, s.Rm);
    else if (regForm && ((op == 0x0F00 && reg < 2) || (op == 0x0F01 && reg == 4) || (op == 0x0FBA && reg > 4)
                         || ((op == 0x0F7E || op == 0x0F7F) && !pF3)))
        Forget(r, s.Rm);
    else if ((op == 0x0F2C || op == 0x0F2D) && (pF2 || pF3))
        Forget(r, s.Reg);
    else if (op == 0x0FA2)
        for (int i = 0; i < 4; ++i)
            Forget(r, i);
}

// Takes the prefixes; false when the bytes end or run too long.
bool ReadPrefixes(TCursor& c, TDecoderState& s, TTrackedRegisters* regs, std::uint8_t& opcode)
{
    for (;;) {
        std::uint8_t b;
        if (!c.Byte(b, s.Rule))
            return false;
        // In 64-bit mode 0x40 to 0x4F are REX bytes and never opcodes; a later REX replaces an
        // earlier one.
        if (Is64(s) && b >= 0x40 && b <= 0x4F) {
            s.Rex = b;
            continue;
        }
        bool prefix = true;
        switch (b) {
        case 0x66: s.OperandSizePrefix = true; break;
        case 0x67: s.AddressSizePrefix = true; break;
        case 0xF0: s.Lock = true; break;
        case 0xF2: case 0xF3: {
            // F2 and F3 exclude each other, so the last one read wins.
            s.Repne = b == 0xF2;
            s.Rep = b == 0xF3;
            std::uint8_t next = 0;
            // Unless the next byte is 0x0F, a repeat prefix clears tracked register 1; a failed
            // peek clears it as well.
            if (regs && (!c.Peek(next) || next != 0x0F))
                Forget(*regs, 1);
            break;
        }
        // With several segment prefixes the last one read is kept.
        case 0x26: s.Segment = segES; break;
        case 0x2E: s.Segment = segCS; break;
        case 0x36: s.Segment = segSS; break;
        case 0x3E: s.Segment = segDS; break;
        case 0x64: s.Segment = segFS; break;
        case 0x65: s.Segment = segGS; break;
        default: prefix = false; break;
        }
        if (!prefix) {
            opcode = b;
            return true;
        }
        s.Rex = 0; // a REX prefix counts only right before the opcode
    }
}

// Every early return sets NextAddr to where reading stopped and leaves IsValid false, with the
// reason in s.Rule.
void Decode(const TCodeMemory& mem, TAddress code, TTrackedRegisters* regs, TInstructionInfo& info,
            TDecoderState& s)
{
    TCursor c(mem, code);
    std::uint8_t b = 0;
    if (!ReadPrefixes(c, s, regs, b)) {
        info.NextAddr = c.Pos();
        return;
    }
    if (b == 0x0F) {
        std::uint8_t b2;
        if (!c.Byte(b2, s.Rule)) {
            info.NextAddr = c.Pos();
            return;
        }
        // Two-byte opcodes become 0x0F00 plus the second byte, so both tables share one 16-bit
        // opcode space; 0xFFFF flags mark undefined entries.
        s.Opcode = std::uint16_t(0x0F00 | b2);
        s.Flags = TwoByteFlags[b2];
    } else {
        s.Opcode = b;
        s.Flags = OneByteFlags[b];
    }
    info.OpcodeWord = s.Opcode;
    // The operand size is 2 with 0x66 and 4 otherwise; in 64-bit mode REX.W forces 8, and
    // default-64 operations take 8 unless 0x66 is present.
    s.OperandSize = s.OperandSizePrefix ? 2 : 4;
    if (Is64(s)) {
        if (s.Rex & 8)
            s.OperandSize = 8;
        else if (Default64(s) && !s.OperandSizePrefix)
            s.OperandSize = 8;
    }
    if (s.Flags == 0xFFFF || (Is64(s) && InvalidIn64(s.Opcode))) {
        s.Rule = s.Flags == 0xFFFF ? TInvalidRule::OpcodeTable : TInvalidRule::NotIn64BitMode;
        info.NextAddr = c.Pos();
        return;
    }
    // Flag bits 3 to 5 mean a ModRM byte follows; the value 8 replaces the flags with the group
    // row entry chosen by reg and by memory or register form.
    if (s.Flags & 0x38) {
        if (!ReadModRm(c, s)) {
            info.NextAddr = c.Pos();
            return;
        }
        info.ModRmByte = std::uint8_t((s.Mod << 6) | ((s.Reg & 7) << 3) | (s.Rm & 7));
        if (Is64(s) && Default64(s) && !s.OperandSizePrefix)
            s.OperandSize = 8;
        if ((s.Flags & 0x38) == 8) {
            const TGroupRow* row = GroupRowOf(std::uint8_t(s.Opcode));
            s.Flags = row ? (s.MemOperand ? row->Memory[s.Reg & 7] : row->Register[s.Reg & 7]) : 0xFFFF;
            if (s.Flags == 0xFFFF) {
                s.Rule = TInvalidRule::GroupTable;
                info.NextAddr = c.Pos();
                return;
            }
        }
    }
    if (Is64(s) && s.Opcode == 0x63)
        s.Flags = 0x2064; // movsxd reg, r/m32
    // The immediate follows any displacement, and ImmPos is recorded before it is read.
    s.ImmSize = ImmediateSize(s);
    s.ImmPos = c.Pos();
    if (!c.Value(s.ImmSize, s.ImmUnsigned, s.Rule)) {
        info.NextAddr = c.Pos();
        return;
    }
    s.ImmValue = SignExtend(s.ImmUnsigned, s.ImmSize);
    const TAddress next = c.Pos();
    // NextAddr is set before the rule check, so a rejected instruction still reports its full
    // length.
    info.NextAddr = next;
    if (!RuleAllows(s)) {
        s.Rule = s.Opcode == 0x0F0F ? TInvalidRule::SuffixSet : TInvalidRule::OpcodeRule;
        return;
    }
    // IsValid is set before DetermineTarget, which may clear it when a pointer cannot be read.
    info.IsValid = true;
    DetermineTarget(mem, s, info, regs, next);
    if (regs)
        TrackRegisters(s, *regs);
}

} // namespace

// The state is reset on every call; a caller-supplied state lets the caller inspect the decoded
// fields, and address 0 is reported Unreadable without any read.
void DecodeInstructionTracked(const TCodeMemory& mem, TAddress code, TTrackedRegisters* registers,
                              TInstructionInfo& info, TCpuMode mode, TDecoderState* state)
{
    TDecoderState local;
    TDecoderState& s = state ? *state : local;
    s = TDecoderState();
    s.Mode = mode;
    info = TInstructionInfo();
    info.InstrAddr = code;
    if (code == 0) {
        s.Rule = TInvalidRule::Unreadable;
        return;
    }
    Decode(mem, code, registers, info, s);
    // The mnemonic index is set even when decoding failed.
    s.MnemonicIndex = MnemonicIndexOf(s.Opcode);
    // A call or jump landing on the next instruction, such as a relative branch with displacement
    // 0, has all its target fields cleared.
    if ((info.Call || info.Jump) && info.Target == info.NextAddr) {
        info.Call = info.Jump = info.RelTarget = info.Widenable = false;
        info.Target = info.PTarget = info.PPTarget = 0;
        info.TargetBytes = 0;
    }
}

// Decodes without register tracking and without exposing the decoder state.
void DecodeInstruction(const TCodeMemory& mem, TAddress code, TInstructionInfo& info, TCpuMode mode)
{
    DecodeInstructionTracked(mem, code, nullptr, info, mode, nullptr);
}

} // namespace krl
