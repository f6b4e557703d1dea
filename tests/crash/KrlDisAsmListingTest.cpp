// Disassembly texts of hand-assembled functions against hand-checked goldens.

#include "crash/KrlFunctionParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace krl;

namespace {

// Every buffer below is loaded at this address, and the goldens print addresses as 8 lower-case
// hex digits.
constexpr TAddress kListingBase = 0x401000;

// Joins the golden lines with CR LF and no trailing break, matching DisassembleFunction's output.
std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\r\n" : "") + lines[i];
    return text;
}

// mov eax,[esp+4]; cmp eax,7; ja case0; jmp [eax*4+table]; table; 8 x (inc eax; ret);
// then call 0x402000 ("Helper") and ret.
TBufferCodeMemory SwitchMemory()
{
    std::vector<std::uint8_t> b = {0x8B, 0x44, 0x24, 0x04, 0x83, 0xF8, 0x07, 0x77, 0x27, 0xFF, 0x24, 0x85, 0x10,
                                   0x10, 0x40, 0x00};
    // Eight 4-byte little-endian table entries, each base + 0x30 + 2k. The cases are two bytes
    // apart, so k = 0 gives 0x401030 and k = 7 gives 0x40103E, as the dd lines show.
    for (int k = 0; k < 8; ++k) {
        const std::uint32_t entry = std::uint32_t(kListingBase + 0x30 + 2 * k);
        for (int i = 0; i < 4; ++i)
            b.push_back(std::uint8_t(entry >> (8 * i)));
    }
    // Seven two-byte cases fill 0x401030..0x40103D, so the eighth entry points at the call that
    // follows.
    for (int k = 0; k < 7; ++k) {
        b.push_back(0x40);
        b.push_back(0xC3);
    }
    // case 7: call Helper; ret
    b.push_back(0xE8);
    // The displacement counts from the end of the 5-byte call at 0x40103E: 0x402000 - 0x401043 =
    // 0xFBD, printed "+$fbd".
    const std::uint32_t rel = std::uint32_t(0x402000 - (kListingBase + 0x3E + 5));
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(rel >> (8 * i)));
    b.push_back(0xC3);
    TBufferCodeMemory mem(kListingBase, b);
    // The entry's name is printed with "public" on the entry line, and the callee's name appears
    // as the call's comment.
    mem.AddName(kListingBase, "Unit1.Choose");
    mem.AddName(0x402000, "Unit1.Helper");
    return mem;
}

TEST(DisAsmListing, FormattedSwitch)
{
    const TBufferCodeMemory mem = SwitchMemory();
    TFunctionInfo info;
    // Marks the jmp at base + 9 with ">". The formatted mode adds labels, the case table and
    // separator blocks after each jmp and ret, and limit 0 lists the whole function.
    const std::string text = DisassembleFunction(mem, kListingBase, kListingBase + 9, info, true, 0);
    const std::string sep = "; ---------------------------------------------------------";
    EXPECT_EQ(text, Lines({
                        "00401000 public Unit1.Choose:             ; function entry point",
                        "00401000   mov     eax, [esp+4]",
                        "00401004   cmp     eax, 7",
                        "00401007   ja      loc_401030",
                        "00401007",
                        "00401009 > jmp     dword ptr [eax*4+$401010]",
                        "00401009",
                        "00401009 " + sep,
                        "00401009",
                        "00401010   dd loc_401030                  ; case jump table",
                        "00401014   dd loc_401032",
                        "00401018   dd loc_401034",
                        "0040101c   dd loc_401036",
                        "00401020   dd loc_401038",
                        "00401024   dd loc_40103a",
                        "00401028   dd loc_40103c",
                        "0040102c   dd loc_40103e",
                        "00401030",
                        "00401030 " + sep,
                        "00401030",
                        "00401030 loc_401030:",
                        "00401030   inc     eax",
                        "00401031   ret",
                        "00401031",
                        "00401031 " + sep,
                        "00401031",
                        "00401032 loc_401032:",
                        "00401032   inc     eax",
                        "00401033   ret",
                        "00401033",
                        "00401033 " + sep,
                        "00401033",
                        "00401034 loc_401034:",
                        "00401034   inc     eax",
                        "00401035   ret",
                        "00401035",
                        "00401035 " + sep,
                        "00401035",
                        "00401036 loc_401036:",
                        "00401036   inc     eax",
                        "00401037   ret",
                        "00401037",
                        "00401037 " + sep,
                        "00401037",
                        "00401038 loc_401038:",
                        "00401038   inc     eax",
                        "00401039   ret",
                        "00401039",
                        "00401039 " + sep,
                        "00401039",
                        "0040103a loc_40103a:",
                        "0040103a   inc     eax",
                        "0040103b   ret",
                        "0040103b",
                        "0040103b " + sep,
                        "0040103b",
                        "0040103c loc_40103c:",
                        "0040103c   inc     eax",
                        "0040103d   ret",
                        "0040103d",
                        "0040103d " + sep,
                        "0040103d",
                        "0040103e loc_40103e:",
                        "0040103e   call    +$fbd ($402000)        ; Unit1.Helper",
                        "0040103e",
                        "00401043   ret",
                    }));
}

TEST(DisAsmListing, PlainTextWithLimit)
{
    // 30 x inc eax; ret -- the exception on the 16th instruction.
    std::vector<std::uint8_t> bytes(30, 0x40);
    bytes.push_back(0xC3);
    const TBufferCodeMemory mem(kListingBase, bytes);
    TFunctionInfo info;
    const std::string text = DisassembleFunction(mem, kListingBase, kListingBase + 15, info, false, 5);
    // With limit 5 the listing keeps five instructions on each side of the marked one:
    // 0x40100A..0x40100E before it and 0x401010..0x401014 after it. "[...]" stands for the cut-off
    // ends, and the plain mode prints no entry line.
    EXPECT_EQ(text, Lines({"[...]", "0040100a   inc     eax", "0040100b   inc     eax", "0040100c   inc     eax",
                           "0040100d   inc     eax", "0040100e   inc     eax", "0040100f > inc     eax",
                           "00401010   inc     eax", "00401011   inc     eax", "00401012   inc     eax",
                           "00401013   inc     eax", "00401014   inc     eax", "[...]"}));
}

// The marked line is the instruction that holds the address: a return address
// minus one lies inside the call it returns from, and the limit counts around it.
TEST(DisAsmListing, MarksTheInstructionHoldingTheAddress)
{
    // 12 x inc eax; call $402000; 12 x inc eax; ret
    std::vector<std::uint8_t> bytes(12, 0x40);
    // The call sits at offset 12 and ends at base + 17, so its displacement is 0x402000 - 0x401011
    // = 0xFEF, printed "+$fef".
    const std::uint32_t rel = std::uint32_t(0x402000 - (kListingBase + 12 + 5));
    bytes.push_back(0xE8);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(std::uint8_t(rel >> (8 * i)));
    bytes.insert(bytes.end(), 12, 0x40);
    bytes.push_back(0xC3);
    const TBufferCodeMemory mem(kListingBase, bytes);
    // The call spans 0x40100C..0x401010, so any address in it marks the call, with five
    // instructions kept on each side.
    const std::vector<std::string> aroundCall = {
        "[...]", "00401007   inc     eax", "00401008   inc     eax", "00401009   inc     eax",
        "0040100a   inc     eax", "0040100b   inc     eax", "0040100c > call    +$fef ($402000)",
        "00401011   inc     eax", "00401012   inc     eax", "00401013   inc     eax",
        "00401014   inc     eax", "00401015   inc     eax", "[...]"};
    const struct {
        TAddress address;
        std::vector<std::string> expected;
    } cases[] = {
        {kListingBase + 12, aroundCall},     // the call's first byte
        {kListingBase + 12 + 4, aroundCall}, // its last byte: the return address minus one
        {kListingBase + 12 + 2, aroundCall},
        {kListingBase + 29, {"[...]", "00401018   inc     eax", "00401019   inc     eax", "0040101a   inc     eax",
                             "0040101b   inc     eax", "0040101c   inc     eax", "0040101d > ret"}},
    };
    for (const auto& c : cases) {
        TFunctionInfo info;
        EXPECT_EQ(DisassembleFunction(mem, kListingBase, c.address, info, false, 5), Lines(c.expected))
            << std::hex << c.address;
    }
}

TEST(DisAsmListing, OnExceptTable)
{
    TParseOptions options;
    // With HandleOnException set to the jmp's target, the data after the jmp is listed as an
    // exception table, showing class names and handlers, instead of as instructions.
    options.HandleOnException = 0x402000;
    // jmp HandleOnException; 2 entries {unreadable class, handler}, {no class, handler}; two handlers
    const TBufferCodeMemory mem(kListingBase, {0xE9, 0xFB, 0x0F, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x50, 0x00,
                                        0x19, 0x10, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1C, 0x10, 0x40, 0x00, 0x33,
                                        0xC0, 0xC3, 0x31, 0xC0, 0xC3});
    TFunctionInfo info;
    // Address 0 lies outside the function, so no line is marked. The options go in as the last
    // argument.
    const std::string text = DisassembleFunction(mem, kListingBase, 0, info, false, 0, options);
    EXPECT_EQ(text, Lines({"00401000 sub_401000:                      ; function entry point",
                           "00401000   jmp     +$ffb ($402000)",
                           "00401009   on EUnknown do loc_401019",
                           "00401011   else           loc_40101c",
                           "00401019   xor     eax, eax",
                           "0040101b   ret",
                           "0040101c   xor     eax, eax",
                           "0040101e   ret"}));
}

TEST(DisAsmListing, LineNumbers)
{
    // push ebp; mov ebp, esp; mov eax, [ebp+8]; pop ebp; ret -- lines 10 and 11
    const TBufferCodeMemory mem(kListingBase, {0x55, 0x8B, 0xEC, 0x8B, 0x45, 0x08, 0x5D, 0xC3});
    // Line is a global hook, set only for this call and cleared afterwards so later listings print
    // no line column. A number is printed only where it changes (10 at 0x401000, 11 at 0x401003),
    // and the other rows get blanks of the same width.
    DisassemblyHooks().Line = [](TAddress a) { return a < kListingBase + 3 ? 10 : 11; };
    TFunctionInfo info;
    // Without a name added for the entry, it is labelled sub_401000.
    const std::string text = DisassembleFunction(mem, kListingBase, kListingBase + 3, info, false, 0);
    DisassemblyHooks().Line = nullptr;
    EXPECT_EQ(text, Lines({"00401000 sub_401000:                      ; function entry point",
                           "00401000 10   push    ebp",
                           "00401001      mov     ebp, esp",
                           "00401003 11 > mov     eax, [ebp+8]",
                           "00401006      pop     ebp",
                           "00401007      ret"}));
}

} // namespace
