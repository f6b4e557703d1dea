// Text of decoded instructions: mnemonics and operands.

#include "crash/KrlDisAsm.h"
#include "crash/KrlDisAsmText.h"

#include <cstdio>
#include <vector>

namespace krl {

namespace {

// Indexed by the low four bits of the opcode and put in place of "%cc" in a mnemonic, e.g. 0x74 &
// 15 = 4 gives "z".
const char* const kConditions[16] = {"o", "no", "b", "nb", "z", "nz", "be", "a",
                                     "s", "ns", "p", "np", "l", "ge", "le", "g"};
// Indexed by segment register number: Reg & 7 for sreg operands, (opcode >> 3) & 7 for "%seg"
// (0x1E gives 3, "ds") and Segment - 1 for overrides; 6 and 7 name no segment register.
const char* const kSegments[8] = {"es", "cs", "ss", "ds", "fs", "gs", "?", "?"};

// Empty pieces are kept, so "a//b" yields three parts and a text without sep yields one;
// MnemonicText relies on this, since a variant's position says which prefix selects it.
std::vector<std::string> Split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// reg is cut to 0-15; 8-15 become r8-r15 with a b, w or d suffix for sizes 1, 2 and 4 (reg 9, size
// 4 gives "r9d"). Any size other than 1, 2 or 4 is taken as 64-bit (reg 0 gives "rax"), and with
// any REX prefix the byte registers 4-7 are spl to dil instead of ah to bh.
std::string GeneralRegister(int reg, int size, const TDecoderState& s)
{
    static const char* const r8[8] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
    static const char* const r8rex[8] = {"al", "cl", "dl", "bl", "spl", "bpl", "sil", "dil"};
    static const char* const r16[8] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
    reg &= 15;
    if (reg >= 8) {
        const char* suffix = size == 1 ? "b" : size == 2 ? "w" : size == 4 ? "d" : "";
        return "r" + std::to_string(reg) + suffix;
    }
    switch (size) {
    case 1: return s.Rex ? r8rex[reg] : r8[reg];
    case 2: return r16[reg];
    case 4: return std::string("e") + r16[reg];
    default: return std::string("r") + r16[reg];
    }
}

// REX.W always gives 8; otherwise 0x66 gives 2 and a 64-bit operand size gives 8, but only when
// the flag word lets the register follow the prefix; else 4.
int RegisterSize(const TDecoderState& s, bool follows66)
{
    if (s.Rex & 8)
        return 8;
    return follows66 && s.OperandSizePrefix ? 2 : (s.OperandSize == 8 && follows66 ? 8 : 4);
}

// Register operand from the low 3 bits of the flag word.
std::string RegisterOperand(const TDecoderState& s)
{
    const int kind = s.Flags & 7;
    const bool follows = s.Flags & 0x40;
    if (s.HasModRm) {
        switch (kind) {
        case 1: return GeneralRegister(s.Reg, 1, s);
        case 2: return GeneralRegister(s.Reg, 2, s);
        case 3:
            // Odd opcodes 0x0F21 and 0x0F23 move debug registers, even ones control registers; the
            // full Reg is used, so REX.R shows as cr8.
            if (s.Opcode >= 0x0F20 && s.Opcode <= 0x0F23)
                return ((s.Opcode & 1) ? "dr" : "cr") + std::to_string(s.Reg);
            return kSegments[s.Reg & 7];
        case 4: return GeneralRegister(s.Reg, RegisterSize(s, follows), s);
        case 5:
            // With 0x66 and bit 6 set, the mm form becomes its xmm form.
            if (follows && s.OperandSizePrefix)
                return "xmm" + std::to_string(s.Reg);
            return "mm" + std::to_string(s.Reg & 7);
        case 6: return "st";
        case 7: return "xmm" + std::to_string(s.Reg);
        default: return {};
        }
    }
    // Without ModR/M the register comes from the opcode's low three bits, plus 8 for REX.B: 0x53
    // with REX.B gives 3 | 8 = 11, so r11 at the current size.
    const int opReg = (s.Opcode & 7) | ((s.Rex & 1) ? 8 : 0);
    const int size = RegisterSize(s, follows);
    switch (kind) {
    case 1: return "al";
    case 2: return GeneralRegister(0, size, s);
    case 4: return GeneralRegister(opReg, 1, s);
    case 5: return GeneralRegister(opReg, size, s);
    case 6: return GeneralRegister(0, size, s);
    // Odd opcodes (0xED, 0xEF) use the operand-size accumulator and even ones al; the dx comes
    // from SecondRegisterOperand.
    case 7: return (s.Opcode & 1) ? GeneralRegister(0, size, s) : "al";
    default: return {};
    }
}

// Without a ModR/M byte, the operand that stands beside the register: the opcode's
// register of xchg eax, r32 and the dx of in and out.
std::string SecondRegisterOperand(const TDecoderState& s)
{
    if (s.HasModRm)
        return {};
    switch (s.Flags & 7) {
    // Same register as RegisterOperand's kind 5: opcode 0x93 gives ebx beside eax.
    case 6: return GeneralRegister((s.Opcode & 7) | ((s.Rex & 1) ? 8 : 0), RegisterSize(s, s.Flags & 0x40), s);
    case 7: return "dx";
    default: return {};
    }
}

std::string Hex(std::uint64_t v)
{
    char buf[24];
    // "$" marks hex; 24 bytes hold "$" plus 16 digits and the terminator.
    std::snprintf(buf, sizeof buf, "$%llx", static_cast<unsigned long long>(v));
    return buf;
}

std::string SignedNumber(std::int64_t v, bool plus)
{
    // The magnitude is negated in unsigned arithmetic, so the most negative value does not
    // overflow; -8 gives "-8", -16 gives "-$10", and plus puts "+" before other values for
    // displacements.
    const std::uint64_t mag = v < 0 ? std::uint64_t(0) - std::uint64_t(v) : std::uint64_t(v);
    const std::string sign = v < 0 ? "-" : (plus ? "+" : "");
    return sign + (mag <= 9 ? std::to_string(mag) : Hex(mag));
}

std::string UnsignedNumber(std::uint64_t v) { return v <= 9 ? std::to_string(v) : Hex(v); }

const char* SizeWord(int bytes)
{
    switch (bytes) {
    case 1: return "byte";
    case 2: return "word";
    case 4: return "dword";
    case 8: return "qword";
    case 10: return "tbyte";
    case 16: return "oword";
    default: return "";
    }
}

int ModRmSize(const TDecoderState& s)
{
    // Sizes in bytes of the r/m operand from bits 3-5; the group class (8) and 0 give 0, which
    // SizeWord shows as "". The dword class follows operand size only with bit 7 (64-bit gives 8,
    // 0x66 gives 2), and the mm class becomes 16 with 0x66.
    const bool follows = s.Flags & 0x80;
    switch (s.Flags & 0x38) {
    case 16: return 1;
    case 24: return 2;
    case 32:
        if (!follows)
            return 4;
        return s.OperandSize == 8 ? 8 : (s.OperandSizePrefix ? 2 : 4);
    case 40: return follows && s.OperandSizePrefix ? 16 : 8;
    case 48: return 10;
    case 56: return 16;
    default: return 0;
    }
}

std::string AddressRegister(int reg, const TDecoderState& s)
{
    // 16-bit addressing uses the 16-bit names; otherwise 64-bit registers in 64-bit mode unless
    // 0x67 is present, else 32-bit ones.
    if (s.Address16) {
        static const char* const r16[8] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
        return r16[reg & 7];
    }
    return GeneralRegister(reg, Is64(s) && !s.AddressSizePrefix ? 8 : 4, s);
}

std::string SegmentPrefix(const TDecoderState& s)
{
    // segNone means no override; other values are one above their kSegments index.
    return s.Segment == segNone ? std::string() : std::string(kSegments[s.Segment - 1]) + ":";
}

std::string MemoryOperand(const TDecoderState& s, TAddress next)
{
    std::string inner;
    if (s.RipRelative) {
        inner = "rip" + SignedNumber(s.DispValue, true);
    } else {
        if (s.Base != NoRegister)
            inner = AddressRegister(s.Base, s);
        if (s.Index != NoRegister) {
            inner += "+" + AddressRegister(s.Index, s);
            if (s.Scale > 1)
                inner += "*" + std::to_string(s.Scale);
        }
        if (s.DispSize > 0) {
            // A displacement alone is an absolute address, shown unsigned and cut to 16 or 32
            // bits, e.g. "[$401000]".
            if (inner.empty())
                inner = UnsignedNumber(s.DispSize == 2 ? (s.DispUnsigned & 0xFFFF) : (s.DispUnsigned & 0xFFFFFFFFu));
            else
                inner += SignedNumber(s.DispValue, true);
        }
        // Without a base, the text starts with the index's "+": "+esi*4+$10" becomes "esi*4+$10".
        if (!inner.empty() && inner[0] == '+')
            inner.erase(0, 1);
    }
    std::string text = SegmentPrefix(s) + "[" + inner + "]";
    if (s.Flags & 0x100)
        text = std::string(SizeWord(ModRmSize(s))) + " ptr " + text;
    return text;
}

std::string ModRmOperand(const TDecoderState& s, TAddress next)
{
    // No ModR/M operand class: the place is taken by the xchg register or the dx of in and out.
    if (!s.HasModRm || !(s.Flags & 0x38))
        return SecondRegisterOperand(s);
    if (s.Opcode == 0x0FAE && !s.MemOperand)
        return {}; // lfence, mfence, sfence
    if (s.MemOperand)
        return MemoryOperand(s, next);
    const bool follows = s.Flags & 0x80;
    switch (s.Flags & 0x38) {
    case 16: return GeneralRegister(s.Rm, 1, s);
    case 24: return GeneralRegister(s.Rm, 2, s);
    case 32: return GeneralRegister(s.Rm, ModRmSize(s), s);
    // The mm register uses only Rm & 7; with 0x66 and bit 7 it is the xmm register.
    case 40: return follows && s.OperandSizePrefix ? "xmm" + std::to_string(s.Rm) : "mm" + std::to_string(s.Rm & 7);
    case 48: return "st(" + std::to_string(s.Rm & 7) + ")";
    case 56: return "xmm" + std::to_string(s.Rm);
    default: return {};
    }
}

std::string ImmediateOperand(const TDecoderState& s, TAddress next)
{
    // The byte after a 3DNow instruction selects its mnemonic and is no operand.
    if (s.ImmSize == 0 || s.Opcode == 0x0F0F)
        return {};
    const std::uint16_t op = s.Opcode;
    if (s.Flags & 0x1000)
    {
        // Target is next plus the signed immediate, cut to 32 bits outside 64-bit mode: next
        // 0x401005 and -5 give "-5 ($401000)".
        const TAddress target = (next + TAddress(s.ImmValue)) & (Is64(s) ? ~TAddress(0) : 0xFFFFFFFFu);
        return SignedNumber(s.ImmValue, true) + " (" + Hex(target) + ")";
    }
    if (op == 0x9A || op == 0xEA) {
        // Far pointers store the offset first and the 2-byte selector last: ImmSize 6 gives a
        // 4-byte offset and the selector is ImmUnsigned >> 32.
        const int offsetSize = s.ImmSize - 2;
        const std::uint64_t offset = s.ImmUnsigned & ((std::uint64_t(1) << (8 * offsetSize)) - 1);
        return Hex(s.ImmUnsigned >> (8 * offsetSize)) + ":" + Hex(offset);
    }
    // enter holds a word of frame size then a nesting byte: 0x000010 gives "$10, 0".
    if (op == 0xC8)
        return UnsignedNumber(s.ImmUnsigned & 0xFFFF) + ", " + UnsignedNumber(s.ImmUnsigned >> 16);
    if (!s.HasModRm && (s.Flags & 0x100))
        return SegmentPrefix(s) + "[" + UnsignedNumber(s.ImmUnsigned) + "]";
    // imul and group-1 immediates are sign-extended, so 0x83 with byte 0xFF shows "-1".
    if (op == 0x69 || op == 0x6B || (op >= 0x80 && op <= 0x83))
        return SignedNumber(s.ImmValue, false);
    const std::uint64_t mask = s.ImmSize >= 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * s.ImmSize)) - 1;
    return UnsignedNumber(s.ImmUnsigned & mask);
}

} // namespace

// Entry text patterns: "/" variants by prefix (0 none, 1 0x66, 2 F2, 3 F3, 4 REX.W, chosen in
// order REX.W, F3, F2, 0x66, empty falls back to 0), "|" by Reg, "-" by Rm, "reg:mem" by
// MemOperand, then S and P.
std::string MnemonicText(const TDecoderState& s, const std::uint8_t* suffix)
{
    if (s.Opcode == 0x0F0F)
        return disasm::Name3DNow(suffix ? *suffix : std::uint8_t(s.ImmUnsigned));
    // 0x63 is movsxd only in 64-bit mode; elsewhere the table entry is used.
    if (s.Opcode == 0x63 && s.Mode == TCpuMode::x86_64)
        return "movsxd";
    std::string name = disasm::MnemonicEntry(s.MnemonicIndex);
    ReplaceAll(name, "%cc", kConditions[s.Opcode & 15]);
    ReplaceAll(name, "%seg", kSegments[(s.Opcode >> 3) & 7]);
    if (name.find('/') != std::string::npos) {
        const std::vector<std::string> v = Split(name, '/');
        auto variant = [&](std::size_t i) { return i < v.size() && !v[i].empty() ? v[i] : std::string(); };
        std::string chosen;
        if ((s.Rex & 8) && !variant(4).empty())
            chosen = variant(4);
        else if (s.Rep && !variant(3).empty())
            chosen = variant(3);
        else if (s.Repne && !variant(2).empty())
            chosen = variant(2);
        else if (s.OperandSizePrefix && !variant(1).empty())
            chosen = variant(1);
        name = chosen.empty() ? v[0] : chosen;
    }
    if (name.find('|') != std::string::npos) {
        const std::vector<std::string> v = Split(name, '|');
        // With more than eight pieces, register forms take pieces 8-15.
        const std::size_t i = (s.MemOperand || v.size() <= 8) ? (s.Reg & 7) : (s.Reg & 7) + 8;
        name = i < v.size() ? v[i] : std::string();
        if (name.find('-') != std::string::npos) {
            const std::vector<std::string> r = Split(name, '-');
            name = std::size_t(s.Rm & 7) < r.size() ? r[s.Rm & 7] : std::string();
        }
    }
    if (const std::size_t colon = name.find(':'); colon != std::string::npos)
        name = s.MemOperand ? name.substr(colon + 1) : name.substr(0, colon);
    // "S" becomes d with 0x66 or F2 and "P" becomes s with F2 or F3: "addPS" with F2 gives
    // "addsd".
    const bool doubleSize = s.OperandSizePrefix || s.Repne;
    const bool scalar = s.Repne || s.Rep;
    ReplaceAll(name, "S", doubleSize ? "d" : "s");
    ReplaceAll(name, "P", scalar ? "s" : "p");
    // x87 escape names are stored without their leading f.
    if (s.Opcode >= 0xD8 && s.Opcode <= 0xDF && !name.empty())
        name = "f" + name;
    return name;
}

std::vector<std::string> OperandTexts(const TDecoderState& state, TAddress next)
{
    // The copy carries prefix-adjusted flags from TextFlags, leaving the caller's state unchanged.
    TDecoderState s = state;
    s.Flags = disasm::TextFlags(state);
    std::string reg = RegisterOperand(s);
    std::string rm = ModRmOperand(s, next);
    std::string imm = ImmediateOperand(s, next);
    std::vector<std::string> ops;
    if (s.Flags & 0x200) {
        // With ModR/M or a second register, the register moves behind it; otherwise it moves
        // behind the immediate.
        if (s.HasModRm || !rm.empty())
            std::swap(reg, rm); // out dx, al
        else
            std::swap(reg, imm); // out $40, al
    }
    for (const std::string* o : {&reg, &rm, &imm})
        if (!o->empty())
            ops.push_back(*o);
    // Shifts by one and by cl name their count implicitly; it is added last.
    if (s.Opcode == 0xD0 || s.Opcode == 0xD1)
        ops.push_back("1");
    if (s.Opcode == 0xD2 || s.Opcode == 0xD3 || s.Opcode == 0x0FA5 || s.Opcode == 0x0FAD)
        ops.push_back("cl");
    return ops;
}

std::string PrefixText(const TDecoderState& s)
{
    std::string text;
    if (s.Lock)
        text += "lock ";
    // Only one-byte opcodes show repne and rep; on two-byte opcodes F2 and F3 select the
    // instruction instead.
    if (s.Opcode < 0xFF && s.Repne)
        text += "repne ";
    if (s.Opcode < 0xFF && s.Rep)
        text += "rep ";
    return text;
}

} // namespace krl
