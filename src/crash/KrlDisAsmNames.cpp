// Mnemonic list of the x86 decoder. Entry forms:
//   "%cc" condition from the opcode's low 4 bits, "%seg" segment register from bits 3-5;
//   "a/b/c/d/e" variants by prefix: none, 0x66, 0xF2, 0xF3, REX.W;
//   "a|b|..." by the reg field (x87 register forms: entries 9-16), "x-y-..." by rm;
//   "reg:mem" by operand form; "S" -> s/d and "P" -> p/s by prefix.

#include "crash/KrlDisAsm.h"

#include <algorithm>
#include <map>
#include <vector>

namespace krl::disasm {

namespace {

// One inclusive run of opcode bytes sharing an entry string. MakeMnemonics applies runs in table
// order, so a later run overwrites an earlier one wherever their bytes overlap.
struct TNameRange {
    int From, To;
    const char* Name;
};

// One-byte opcode runs, with overlaps settled by table order. 0x06..0x07 "push %seg" followed by
// 0x07 "pop %seg" leaves 0x06 as push and 0x07 as pop. Bytes in no run, such as 0x0F or 0x26, end
// up with index 0, meaning no entry.
constexpr TNameRange kOneByte[] = {
    {0x00, 0x05, "add"}, {0x06, 0x07, "push %seg"}, {0x07, 0x07, "pop %seg"}, {0x08, 0x0D, "or"},
    {0x0E, 0x0E, "push %seg"}, {0x10, 0x15, "adc"}, {0x16, 0x16, "push %seg"}, {0x17, 0x17, "pop %seg"},
    {0x18, 0x1D, "sbb"}, {0x1E, 0x1E, "push %seg"}, {0x1F, 0x1F, "pop %seg"}, {0x20, 0x25, "and"},
    {0x27, 0x27, "daa"}, {0x28, 0x2D, "sub"}, {0x2F, 0x2F, "das"}, {0x30, 0x35, "xor"}, {0x37, 0x37, "aaa"},
    {0x38, 0x3D, "cmp"}, {0x3F, 0x3F, "aas"}, {0x40, 0x47, "inc"}, {0x48, 0x4F, "dec"}, {0x50, 0x57, "push"},
    {0x58, 0x5F, "pop"}, {0x60, 0x60, "pushad/pusha"}, {0x61, 0x61, "popad/popa"}, {0x62, 0x62, "bound"},
    {0x63, 0x63, "arpl"}, {0x68, 0x68, "push"}, {0x69, 0x69, "imul"}, {0x6A, 0x6A, "push"},
    {0x6B, 0x6B, "imul"}, {0x6C, 0x6C, "insb"}, {0x6D, 0x6D, "insd/insw"}, {0x6E, 0x6E, "outsb"},
    {0x6F, 0x6F, "outsd/outsw"}, {0x70, 0x7F, "j%cc"}, {0x80, 0x83, "add|or|adc|sbb|and|sub|xor|cmp"},
    {0x84, 0x85, "test"}, {0x86, 0x87, "xchg"}, {0x88, 0x8C, "mov"}, {0x8D, 0x8D, "lea"}, {0x8E, 0x8E, "mov"},
    {0x8F, 0x8F, "pop"}, {0x90, 0x90, "nop///pause"}, {0x91, 0x97, "xchg"}, {0x98, 0x98, "cwde/cbw///cdqe"},
    {0x99, 0x99, "cdq/cwd///cqo"}, {0x9A, 0x9A, "call"}, {0x9B, 0x9B, "wait"}, {0x9C, 0x9C, "pushfd/pushf"},
    {0x9D, 0x9D, "popfd/popf"}, {0x9E, 0x9E, "sahf"}, {0x9F, 0x9F, "lahf"}, {0xA0, 0xA3, "mov"},
    {0xA4, 0xA4, "movsb"}, {0xA5, 0xA5, "movsd/movsw///movsq"}, {0xA6, 0xA6, "cmpsb"},
    {0xA7, 0xA7, "cmpsd/cmpsw///cmpsq"}, {0xA8, 0xA9, "test"}, {0xAA, 0xAA, "stosb"},
    {0xAB, 0xAB, "stosd/stosw///stosq"}, {0xAC, 0xAC, "lodsb"}, {0xAD, 0xAD, "lodsd/lodsw///lodsq"},
    {0xAE, 0xAE, "scasb"}, {0xAF, 0xAF, "scasd/scasw///scasq"}, {0xB0, 0xBF, "mov"},
    {0xC0, 0xC1, "rol|ror|rcl|rcr|shl|shr|sal|sar"}, {0xC2, 0xC3, "ret"}, {0xC4, 0xC4, "les"},
    {0xC5, 0xC5, "lds"}, {0xC6, 0xC7, "mov"}, {0xC8, 0xC8, "enter"}, {0xC9, 0xC9, "leave"},
    {0xCA, 0xCB, "retf"}, {0xCC, 0xCC, "int3"}, {0xCD, 0xCD, "int"}, {0xCE, 0xCE, "into"},
    {0xCF, 0xCF, "iretd/iret///iretq"}, {0xD0, 0xD3, "rol|ror|rcl|rcr|shl|shr|sal|sar"}, {0xD4, 0xD4, "aam"},
    {0xD5, 0xD5, "aad"}, {0xD7, 0xD7, "xlat"},
    {0xD8, 0xD8, "add|mul|com|comp|sub|subr|div|divr"},
    {0xD9, 0xD9, "ld||st|stp|ldenv|ldcw|nstenv|nstcw|ld|xch|nop|stp1|chs-abs---tst-xam"
                 "|ld1-ldl2t-ldl2e-ldpi-ldlg2-ldln2-ldz|2xm1-yl2x-ptan-patan-xtract-prem1-decstp-incstp"
                 "|prem-yl2xp1-sqrt-sincos-rndint-scale-sin-cos"},
    {0xDA, 0xDA, "iadd|imul|icom|icomp|isub|isubr|idiv|idivr|cmovb|cmove|cmovbe|cmovu||-ucompp||"},
    {0xDB, 0xDB, "ild|isttp|ist|istp||ld||stp|cmovnb|cmovne|cmovnbe|cmovnu"
                 "|neni-ndisi-nclex-ninit-nsetpm|ucomi|comi|"},
    {0xDC, 0xDC, "add|mul|com|comp|sub|subr|div|divr|add|mul|com2|comp3|subr|sub|divr|div"},
    {0xDD, 0xDD, "ld|isttp|st|stp|rstor||nsave|nstsw|free|xch4|st|stp|ucom|ucomp||"},
    {0xDE, 0xDE, "iadd|imul|icom|icomp|isub|isubr|idiv|idivr|addp|mulp|comp5|-compp|subrp|subp|divrp|divp"},
    {0xDF, 0xDF, "ild|isttp|ist|istp|bld|ild|bstp|istp|freep|xch7|stp8|stp9|nstsw ax|ucomip|comip|"},
    {0xE0, 0xE0, "loopne"}, {0xE1, 0xE1, "loope"}, {0xE2, 0xE2, "loop"}, {0xE3, 0xE3, "jecxz"},
    {0xE4, 0xE5, "in"}, {0xE6, 0xE7, "out"}, {0xE8, 0xE8, "call"}, {0xE9, 0xEB, "jmp"}, {0xEC, 0xED, "in"},
    {0xEE, 0xEF, "out"}, {0xF1, 0xF1, "int1"}, {0xF4, 0xF4, "hlt"}, {0xF5, 0xF5, "cmc"},
    {0xF6, 0xF7, "test||not|neg|mul|imul|div|idiv"}, {0xF8, 0xF8, "clc"}, {0xF9, 0xF9, "stc"},
    {0xFA, 0xFA, "cli"}, {0xFB, 0xFB, "sti"}, {0xFC, 0xFC, "cld"}, {0xFD, 0xFD, "std"}, {0xFE, 0xFE, "inc|dec"},
    {0xFF, 0xFF, "inc|dec|call|call far|jmp|jmp far|push|"},
};

// Runs for the byte after 0x0F, settled the same way. 0xA0..0xA1 "push %seg" then 0xA1 "pop %seg"
// leaves 0xA1 as pop. Uncovered bytes such as 0x04 or 0x0A get index 0. The same text in both
// tables, e.g. "j%cc" or "push %seg", shares one List index.
constexpr TNameRange kTwoByte[] = {
    {0x00, 0x00, "sldt|str|lldt|ltr|verr|verw||"}, {0x01, 0x01, "sgdt|sidt|lgdt|lidt|smsw||lmsw|invlpg"},
    {0x02, 0x02, "lar"}, {0x03, 0x03, "lsl"}, {0x05, 0x05, "syscall"}, {0x06, 0x06, "clts"},
    {0x07, 0x07, "sysret"}, {0x08, 0x08, "invd"}, {0x09, 0x09, "wbinvd"}, {0x0B, 0x0B, "ud2"},
    {0x0D, 0x0D, "prefetch|prefetchw||||||"}, {0x0E, 0x0E, "femms"},
    {0x10, 0x11, "movups/movupd/movsd/movss"}, {0x12, 0x12, "movhlps:movlps/movlpd/movddup/movsldup"},
    {0x13, 0x13, "movlps/movlpd"}, {0x14, 0x14, "unpcklps/unpcklpd"}, {0x15, 0x15, "unpckhps/unpckhpd"},
    {0x16, 0x16, "movlhps:movhps/movhpd//movshdup"}, {0x17, 0x17, "movhps/movhpd"},
    {0x18, 0x18, "prefetchnta|prefetcht0|prefetcht1|prefetcht2||||"}, {0x19, 0x1F, "nop"},
    {0x20, 0x23, "mov"}, {0x28, 0x29, "movaps/movapd"}, {0x2A, 0x2A, "cvtpi2ps/cvtpi2pd/cvtsi2sd/cvtsi2ss"},
    {0x2B, 0x2B, "movntps/movntpd"}, {0x2C, 0x2C, "cvttps2pi/cvttpd2pi/cvttsd2si/cvttss2si"},
    {0x2D, 0x2D, "cvtps2pi/cvtpd2pi/cvtsd2si/cvtss2si"}, {0x2E, 0x2E, "ucomiss/ucomisd"},
    {0x2F, 0x2F, "comiss/comisd"}, {0x30, 0x30, "wrmsr"}, {0x31, 0x31, "rdtsc"}, {0x32, 0x32, "rdmsr"},
    {0x33, 0x33, "rdpmc"}, {0x34, 0x34, "sysenter"}, {0x35, 0x35, "sysexit"}, {0x40, 0x4F, "cmov%cc"},
    {0x50, 0x50, "movmskps/movmskpd"}, {0x51, 0x51, "sqrtPS"}, {0x52, 0x52, "rsqrtPS"}, {0x53, 0x53, "rcpPS"},
    {0x54, 0x54, "andps/andpd"}, {0x55, 0x55, "andnps/andnpd"}, {0x56, 0x56, "orps/orpd"},
    {0x57, 0x57, "xorps/xorpd"}, {0x58, 0x58, "addPS"}, {0x59, 0x59, "mulPS"},
    {0x5A, 0x5A, "cvtps2pd/cvtpd2ps/cvtsd2ss/cvtss2sd"}, {0x5B, 0x5B, "cvtdq2ps/cvtps2dq//cvttps2dq"},
    {0x5C, 0x5C, "subPS"}, {0x5D, 0x5D, "minPS"}, {0x5E, 0x5E, "divPS"}, {0x5F, 0x5F, "maxPS"},
    {0x60, 0x60, "punpcklbw"}, {0x61, 0x61, "punpcklwd"}, {0x62, 0x62, "punpckldq"}, {0x63, 0x63, "packsswb"},
    {0x64, 0x64, "pcmpgtb"}, {0x65, 0x65, "pcmpgtw"}, {0x66, 0x66, "pcmpgtd"}, {0x67, 0x67, "packuswb"},
    {0x68, 0x68, "punpckhbw"}, {0x69, 0x69, "punpckhwd"}, {0x6A, 0x6A, "punpckhdq"}, {0x6B, 0x6B, "packssdw"},
    {0x6C, 0x6C, "punpcklqdq"}, {0x6D, 0x6D, "punpckhqdq"}, {0x6E, 0x6E, "movd////movq"},
    {0x6F, 0x6F, "movq/movdqa//movdqu"}, {0x70, 0x70, "pshufw/pshufd/pshuflw/pshufhw"},
    {0x71, 0x71, "||psrlw||psraw||psllw|"}, {0x72, 0x72, "||psrld||psrad||pslld|"},
    {0x73, 0x73, "||psrlq|psrldq|||psllq|pslldq"}, {0x74, 0x74, "pcmpeqb"}, {0x75, 0x75, "pcmpeqw"},
    {0x76, 0x76, "pcmpeqd"}, {0x77, 0x77, "emms"}, {0x7C, 0x7C, "/haddpd/haddps"}, {0x7D, 0x7D, "/hsubpd/hsubps"},
    {0x7E, 0x7E, "movd/movd//movq/movq"}, {0x7F, 0x7F, "movq/movdqa//movdqu"}, {0x80, 0x8F, "j%cc"},
    {0x90, 0x9F, "set%cc"}, {0xA0, 0xA1, "push %seg"}, {0xA1, 0xA1, "pop %seg"}, {0xA2, 0xA2, "cpuid"},
    {0xA3, 0xA3, "bt"}, {0xA4, 0xA5, "shld"}, {0xA8, 0xA8, "push %seg"}, {0xA9, 0xA9, "pop %seg"},
    {0xAA, 0xAA, "rsm"}, {0xAB, 0xAB, "bts"}, {0xAC, 0xAD, "shrd"},
    {0xAE, 0xAE, "fxsave|fxrstor|ldmxcsr|stmxcsr|xsave|lfence:xrstor|mfence:xsaveopt|sfence:clflush"},
    {0xAF, 0xAF, "imul"}, {0xB0, 0xB1, "cmpxchg"}, {0xB2, 0xB2, "lss"}, {0xB3, 0xB3, "btr"}, {0xB4, 0xB4, "lfs"},
    {0xB5, 0xB5, "lgs"}, {0xB6, 0xB7, "movzx"}, {0xB9, 0xB9, "ud1"}, {0xBA, 0xBA, "||||bt|bts|btr|btc"},
    {0xBB, 0xBB, "btc"}, {0xBC, 0xBC, "bsf"}, {0xBD, 0xBD, "bsr"}, {0xBE, 0xBF, "movsx"}, {0xC0, 0xC1, "xadd"},
    {0xC2, 0xC2, "cmpPS"}, {0xC3, 0xC3, "movnti"}, {0xC4, 0xC4, "pinsrw"}, {0xC5, 0xC5, "pextrw"},
    {0xC6, 0xC6, "shufps/shufpd"}, {0xC7, 0xC7, "|cmpxchg8b|||||vmptrld|vmptrst"}, {0xC8, 0xCF, "bswap"},
    {0xD0, 0xD0, "/addsubpd/addsubps"}, {0xD1, 0xD1, "psrlw"}, {0xD2, 0xD2, "psrld"}, {0xD3, 0xD3, "psrlq"},
    {0xD4, 0xD4, "paddq"}, {0xD5, 0xD5, "pmullw"}, {0xD6, 0xD6, "/movq/movdq2q/movq2dq"},
    {0xD7, 0xD7, "pmovmskb"}, {0xD8, 0xD8, "psubusb"}, {0xD9, 0xD9, "psubusw"}, {0xDA, 0xDA, "pminub"},
    {0xDB, 0xDB, "pand"}, {0xDC, 0xDC, "paddusb"}, {0xDD, 0xDD, "paddusw"}, {0xDE, 0xDE, "pmaxub"},
    {0xDF, 0xDF, "pandn"}, {0xE0, 0xE0, "pavgb"}, {0xE1, 0xE1, "psraw"}, {0xE2, 0xE2, "psrad"},
    {0xE3, 0xE3, "pavgw"}, {0xE4, 0xE4, "pmulhuw"}, {0xE5, 0xE5, "pmulhw"},
    {0xE6, 0xE6, "/cvttpd2dq/cvtpd2dq/cvtdq2pd"}, {0xE7, 0xE7, "movntq/movntdq"}, {0xE8, 0xE8, "psubsb"},
    {0xE9, 0xE9, "psubsw"}, {0xEA, 0xEA, "pminsw"}, {0xEB, 0xEB, "por"}, {0xEC, 0xEC, "paddsb"},
    {0xED, 0xED, "paddsw"}, {0xEE, 0xEE, "pmaxsw"}, {0xEF, 0xEF, "pxor"}, {0xF0, 0xF0, "//lddqu"},
    {0xF1, 0xF1, "psllw"}, {0xF2, 0xF2, "pslld"}, {0xF3, 0xF3, "psllq"}, {0xF4, 0xF4, "pmuludq"},
    {0xF5, 0xF5, "pmaddwd"}, {0xF6, 0xF6, "psadbw"}, {0xF7, 0xF7, "maskmovq/maskmovdqu"}, {0xF8, 0xF8, "psubb"},
    {0xF9, 0xF9, "psubw"}, {0xFA, 0xFA, "psubd"}, {0xFB, 0xFB, "psubq"}, {0xFC, 0xFC, "paddb"},
    {0xFD, 0xFD, "paddw"}, {0xFE, 0xFE, "paddd"}, {0xFF, 0xFF, "ud0"},
};

// 3DNow! names by suffix: "suffix byte, name" entries separated by "|".
const char k3DNowNames[] =
    "\x0C" "pi2fw|\x0D" "pi2fd|\x1C" "pf2iw|\x1D" "pf2id|\x8A" "pfnacc|\x8E" "pfpnacc|\x90" "pfcmpge|"
    "\x94" "pfmin|\x96" "pfrcp|\x97" "pfrsqrt|\x9A" "pfsub|\x9E" "pfadd|\xA0" "pfcmpgt|\xA4" "pfmax|"
    "\xA6" "pfrcpit1|\xA7" "pfrsqit1|\xAA" "pfsubr|\xAE" "pfacc|\xB0" "pfcmpeq|\xB4" "pfmul|"
    "\xB6" "pfrcpit2|\xB7" "pmulhrw|\xBB" "pswapd|\xBF" "pavgusb";

// List holds each distinct entry string once, sorted, after an empty entry at index 0. One and Two
// map an opcode byte to a List index, 0 for none. ThreeDNow holds a name per suffix byte and stays
// empty for suffixes not listed.
struct TMnemonics {
    std::vector<std::string> List; // index 0: no entry
    std::array<std::uint8_t, 256> One{};
    std::array<std::uint8_t, 256> Two{};
    std::array<std::string, 256> ThreeDNow;
};

// Expands every run into per-byte string pointers, gathers the strings of both tables, then sorts
// and dedupes them so repeated texts like "add" share one index. Finally it looks each byte's
// string up again to fill One and Two.
TMnemonics MakeMnemonics()
{
    TMnemonics m;
    std::array<const char*, 256> one{}, two{};
    for (const TNameRange& r : kOneByte)
        for (int i = r.From; i <= r.To; ++i)
            one[std::size_t(i)] = r.Name;
    for (const TNameRange& r : kTwoByte)
        for (int i = r.From; i <= r.To; ++i)
            two[std::size_t(i)] = r.Name;
    std::vector<std::string> names;
    for (const char* n : one)
        if (n)
            names.emplace_back(n);
    for (const char* n : two)
        if (n)
            names.emplace_back(n);
    // Sorting comes first because std::unique only removes adjacent duplicates; unsorted, "mov"
    // from 0x88 and from 0xB0 would survive as two entries.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // The empty entry goes in front only after sorting, and lookups start at index 1. That way
    // index 0 keeps meaning "no entry" and never collides with a real name.
    m.List.emplace_back();
    m.List.insert(m.List.end(), names.begin(), names.end());
    auto indexOf = [&](const char* n) -> std::uint8_t {
        if (!n)
            return 0;
        // Every looked-up string was inserted above, so lower_bound lands on its exact slot, and a
        // null pointer gives 0. Indices are stored in a byte, so List must stay under 256 entries
        // for them to stay correct.
        return std::uint8_t(std::lower_bound(m.List.begin() + 1, m.List.end(), std::string(n)) - m.List.begin());
    };
    for (std::size_t i = 0; i < 256; ++i) {
        m.One[i] = indexOf(one[i]);
        m.Two[i] = indexOf(two[i]);
    }
    // Splits the list on '|'. The first byte of each entry is the suffix and the rest is its name.
    // The last entry has no bar, so find returns npos, the whole remainder is that entry, and the
    // loop ends.
    std::string_view all(k3DNowNames);
    while (!all.empty()) {
        const std::size_t bar = all.find('|');
        const std::string_view entry = all.substr(0, bar);
        m.ThreeDNow[std::uint8_t(entry[0])] = std::string(entry.substr(1));
        all = bar == std::string_view::npos ? std::string_view() : all.substr(bar + 1);
    }
    return m;
}

// Built on first use and kept for the whole run. C++ initializes a function-local static exactly
// once, even when first calls happen concurrently.
const TMnemonics& Mnemonics()
{
    static const TMnemonics m = MakeMnemonics();
    return m;
}

} // namespace

// Opcode words from 0x0F00 up use the two-byte table by their low byte. 0x0F85 gives Two[0x85]
// ("j%cc"), while 0x85 gives One[0x85] ("test").
std::uint8_t MnemonicIndexOf(std::uint16_t opcode)
{
    const TMnemonics& m = Mnemonics();
    return opcode >= 0x0F00 ? m.Two[opcode & 0xFF] : m.One[opcode & 0xFF];
}

// Index 0 and any index past the list both yield an empty string. The static none keeps that
// reference valid after the call returns.
const std::string& MnemonicEntry(std::uint8_t index)
{
    const TMnemonics& m = Mnemonics();
    static const std::string none;
    return index < m.List.size() ? m.List[index] : none;
}

// Any suffix byte missing from the 3DNow! list gives an empty name.
const std::string& Name3DNow(std::uint8_t suffix) { return Mnemonics().ThreeDNow[suffix]; }

} // namespace krl::disasm
