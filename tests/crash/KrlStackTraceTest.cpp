// The stack tracer on synthetic items and modules: the call-stack text and its
// columns, the choice of chains, repeated areas and the internal-error text.

#include "crash/KrlStackTrace.h"
#include "crash/KrlExceptState.h"
#include "crash/KrlStackTraceInternal.h"
#include "crash/KrlStackTraceText.h"
#include "crash/KrlZip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace krl;
using namespace krl::trace;

namespace {

// Converts the tracer's UTF-16 text to UTF-8 so gtest can compare it with narrow literals and
// print it readably when a check fails.
std::string Utf8(const WideString& text) { return WideStrToUtf8(text); }

// Modules placed by hand.
class TFixedModules : public TStackModules {};

// Fills one finished output record; as the composer test reads it, line is the distance from the
// function's first line and pubLine the source line, while addr minus pubAddr gives the relative
// address, e.g. 0x4031ab - 0x403100 = 0xab.
TFinalOutput Out(TAddress addr, const char16_t* module, const char16_t* unit, int line,
                 const char16_t* name, TAddress pubAddr, int pubLine)
{
    TFinalOutput o;
    o.Addr = addr;
    o.ModuleName = module;
    o.UnitName = unit;
    o.Line = line;
    o.PublicName = name;
    o.PublicAddr = pubAddr;
    o.PublicLine = pubLine;
    return o;
}

// One golden case for the composer: the three display switches and the lines expected, newest
// first, which the loop joins with CRLF.
struct TComposeCase {
    const char* title;
    bool relativeAddrs, relativeLines, hideUgly;
    std::vector<std::string> expected;
};

// Index 0 is the oldest item; the last one is the exception location.
std::vector<TInternalStackItem> SyntheticItems()
{
    // In every case the unnamed libc item is left out and the two equal NoLine items give one
    // line, so the plain text has three lines; hideUgly also drops the NoLine item because it has
    // no line.
    std::vector<TFinalOutput> outs = {
        Out(0x401000, u"prog.exe", u"main.cpp", 3, u"main", 0x400ff0, 40),
        Out(0x402345, u"prog.exe", u"work.cpp", 0, u"NoLine", 0x402300, 0), // no line: "ugly"
        Out(0x402345, u"prog.exe", u"work.cpp", 0, u"NoLine", 0x402300, 0), // same address again
        Out(0x7f0010, u"libc.so.6", u"", 0, u"", 0, 0),                     // no name: hidden
        Out(0x4031ab, u"prog.exe", u"work.cpp", 12, u"Compute", 0x403100, 118),
    };
    // Only FinalOutput and TopItem are set; every other item field keeps its default.
    std::vector<TInternalStackItem> items(outs.size());
    for (std::size_t i = 0; i < outs.size(); ++i)
        items[i].FinalOutput = outs[i];
    // Marks the newest item as the exception location; the composer writes it first, so the text
    // runs newest to oldest.
    items.back().TopItem = true;
    return items;
}

TEST(KrlStackTrace, ComposerGoldenTexts)
{
    // Relative lines: FinalOutput holds the distance in Line and the line in PublicLine.
    const TComposeCase cases[] = {
        {"plain", false, false, false,
         {"004031ab prog.exe work.cpp 118 12 Compute",
          "00402345 prog.exe work.cpp        NoLine",
          "00401000 prog.exe main.cpp  40  3 main"}},
        {"relative", true, true, false,
         {"004031ab +ab prog.exe work.cpp 118 +12 Compute",
          "00402345 +45 prog.exe work.cpp         NoLine",
          "00401000 +10 prog.exe main.cpp  40  +3 main"}},
        {"hide ugly", false, false, true,
         {"004031ab prog.exe work.cpp 118 12 Compute",
          "00401000 prog.exe main.cpp  40  3 main"}},
    };
    // Each case builds fresh modules, input, callstack and state, so nothing from an earlier case
    // can reach the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TFixedModules modules;
        TTraceInput in;
        in.relativeAddrs = c.relativeAddrs;
        in.relativeLines = c.relativeLines;
        in.hideUglyItems = c.hideUgly;
        TStackTrace callstack;
        // The composer also fills this list, one record per text line, which the size check below
        // relies on.
        in.callstack = &callstack;
        TTraceState s;
        s.modules = &modules;
        s.input = &in;
        s.items = SyntheticItems();
        TTraceOutput out;
        const std::string text = Utf8(ComposeResult(s, &out));
        std::string expected;
        for (const auto& l : c.expected)
            expected += (expected.empty() ? "" : "\r\n") + l;
        EXPECT_EQ(text, expected);
        ASSERT_EQ(callstack.size(), c.expected.size());
        EXPECT_EQ(callstack[0].Addr, 0x4031abu);
        EXPECT_EQ(callstack[0].relAddr, 0xabu);
        EXPECT_EQ(callstack[0].Line, 118);
        EXPECT_EQ(callstack[0].relLine, 12);
        EXPECT_EQ(Utf8(callstack[0].FunctionName), "Compute");
        // Compute is never hidden, so the first-function fields are the same in all three cases:
        // its entry 0x403100 and its address 0x4031ab.
        EXPECT_EQ(out.firstFuncEntry, 0x403100u);
        EXPECT_EQ(out.firstFuncAddr, 0x4031abu);
        // Expected true in every case, since each case keeps lines that carry line numbers.
        EXPECT_TRUE(out.hasLines);
    }
}

// Checks both hashes against a hash built by hand and shows that moving the whole program to
// another load address leaves them unchanged.
TEST(KrlStackTrace, HashesFollowNamesNotLoadAddresses)
{
    // h = offset in the function, then CRC steps over the lower-case UTF-16 texts.
    const auto expectedHash = [](std::uint32_t offset, const std::u16string& module,
                                 const std::u16string& unit, const std::u16string& name) {
        // The seed is the address's offset inside its function, e.g. 0x402020 - 0x402000 = 0x20
        // for Work, so the load address drops out.
        std::uint32_t h = offset;
        for (const auto* t : {&module, &unit, &name}) {
            std::string bytes;
            for (char16_t ch : *t) {
                // Only A to Z are lower-cased, by adding 32; every other unit passes unchanged.
                const char16_t lower = ch >= u'A' && ch <= u'Z' ? char16_t(ch + 32) : ch;
                // Each UTF-16 unit enters the CRC as two bytes, low byte first.
                bytes += char(lower & 0xff);
                bytes += char(lower >> 8);
            }
            // Module, unit and name are hashed in that order, each step continuing from the
            // previous CRC value.
            h = Crc32Update(h, bytes.data(), bytes.size());
        }
        return h;
    };
    std::uint32_t crcs[2][2];
    for (int run = 0; run < 2; ++run) {
        const TAddress shift = run == 0 ? 0 : 0x7000000; // another load address
        TFixedModules modules;
        TTraceInput in;
        TTraceState s;
        s.modules = &modules;
        s.input = &in;
        s.items.resize(2);
        s.items[0].FinalOutput = Out(0x401010 + shift, u"Prog", u"Main.cpp", 7, u"Main",
                                     0x401000 + shift, 0);
        s.items[1].FinalOutput = Out(0x402020 + shift, u"Prog", u"Work.cpp", 9, u"Work",
                                     0x402000 + shift, 0);
        s.items[1].TopItem = true;
        TTraceOutput out;
        ComposeResult(s, &out);
        crcs[run][0] = out.topCrc;
        crcs[run][1] = out.chainCrc;
    }
    // Items[1] is the top item, so topCrc hashes Work; chainCrc continues from it with the next
    // item, Main.
    const std::uint32_t top = expectedHash(0x20, u"Prog", u"Work.cpp", u"Work");
    const std::uint32_t second = expectedHash(0x10, u"Prog", u"Main.cpp", u"Main");
    // chainCrc continues the top hash over the four bytes of the second item's hash, least
    // significant byte first.
    const std::uint8_t b[4] = {std::uint8_t(second), std::uint8_t(second >> 8),
                               std::uint8_t(second >> 16), std::uint8_t(second >> 24)};
    EXPECT_EQ(crcs[0][0], top);
    EXPECT_EQ(crcs[0][1], Crc32Update(top, b, 4));
    // Equal results in both runs show the 0x7000000 shift plays no part in either hash.
    EXPECT_EQ(crcs[0][0], crcs[1][0]);
    EXPECT_EQ(crcs[0][1], crcs[1][1]);
}

// A line without a name (a frame of a stripped program) is hashed by its
// place in its module and the module's name: the hashes stay when the module
// is loaded elsewhere. A line in no module keeps its address.
TEST(KrlStackTrace, UnnamedLinesHashByTheirPlaceInTheirModule)
{
    // For a frame with no name only the module name is hashed, seeded with the frame's offset from
    // the module's base, e.g. 0x10123 - 0x10000 = 0x123.
    const auto expectedHash = [](std::uint32_t offset) {
        const std::string bytes("p\0r\0o\0g\0", 8); // "Prog" lower-cased, UTF-16
        return Crc32Update(offset, bytes.data(), bytes.size());
    };
    std::uint32_t crcs[2][2];
    for (int run = 0; run < 2; ++run) {
        const TAddress shift = run == 0 ? 0 : 0x7000000;
        TFixedModules modules;
        // Prog has no map file, so none of its frames get a name.
        modules.Add({0x10000 + shift, 0x20000 + shift, u"Prog", nullptr});
        TTraceInput in;
        in.exceptAddr = 0x10123 + shift;
        in.exceptThread = true;
        in.creatorAddr = 0x10456 + shift; // shown without a name too
        TTraceOutput out;
        // One newline means two lines; the chain hash below shows they are the exception frame and
        // the creator line, not the frame at 0x10789.
        const std::string text = Utf8(TraceStack({0x10123 + shift, 0x10789 + shift}, modules, in, &out));
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        crcs[run][0] = out.topCrc;
        crcs[run][1] = out.chainCrc;
    }
    // The offsets 0x123 and 0x456 are the same in both runs, which is why the hashes match across
    // the shift.
    const std::uint32_t top = expectedHash(0x123), creator = expectedHash(0x456);
    const std::uint8_t b[4] = {std::uint8_t(creator), std::uint8_t(creator >> 8), std::uint8_t(creator >> 16),
                               std::uint8_t(creator >> 24)};
    EXPECT_EQ(crcs[0][0], top);
    EXPECT_EQ(crcs[0][1], Crc32Update(top, b, 4));
    EXPECT_EQ(crcs[1][0], crcs[0][0]);
    EXPECT_EQ(crcs[1][1], crcs[0][1]);

    // With no module, nothing is hashed and topCrc is just the address 0x1234.
    TFixedModules none;
    TTraceInput in;
    in.exceptAddr = 0x1234;
    in.exceptThread = true;
    TTraceOutput out;
    TraceStack({0x1234}, none, in, &out);
    EXPECT_EQ(out.topCrc, 0x1234u);
}

// The progress of a trace: 25 once the frames are collected, 650 after the
// deep checks, 1000 when the chains are chosen; never backwards.
TEST(KrlStackTrace, ProgressReachesTheEnd)
{
    // Stacks from one frame up to forty, so the fixed progress points are reached for small and
    // large traces alike.
    for (const std::size_t count : {std::size_t(1), std::size_t(2), std::size_t(6), std::size_t(40)}) {
        SCOPED_TRACE(count);
        TFixedModules modules;
        TTraceInput in;
        std::vector<int> seen;
        // Records every reported position in order, so order and end value can be checked
        // afterwards.
        in.progress = [&seen](int position) { seen.push_back(position); };
        std::vector<TAddress> frames;
        for (std::size_t i = 0; i < count; ++i)
            frames.push_back(0x1000 + 0x10 * i);
        // The first frame is the exception address, as TraceStack expects for the faulting thread.
        in.exceptAddr = frames[0];
        in.exceptThread = true;
        TraceStack(frames, modules, in);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), 1000);
        EXPECT_NE(std::find(seen.begin(), seen.end(), 25), seen.end());
        EXPECT_NE(std::find(seen.begin(), seen.end(), 650), seen.end());
        // Sorted order means the reported positions never go backwards.
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_GE(seen.front(), 0);
    }
}

// Items with the given return addresses (oldest first), without links.
TTraceState StateOf(const std::vector<TAddress>& addrs, TStackModules& modules, TTraceInput& in)
{
    // Items get only a return address: no module, function or links, so each step sees just the
    // addresses.
    TTraceState s;
    s.modules = &modules;
    s.input = &in;
    for (TAddress a : addrs) {
        TInternalStackItem item;
        item.AfterInstr = a;
        s.items.push_back(item);
    }
    return s;
}

// Collects the addresses of the items not marked Invalid, in order; this is how the tests see what
// a step removed.
std::vector<TAddress> ValidAddrs(const TTraceState& s)
{
    std::vector<TAddress> r;
    for (const auto& i : s.items)
        if (!i.Invalid)
            r.push_back(i.AfterInstr);
    return r;
}

TEST(KrlStackTrace, RepeatedAreasAreKeptOnce)
{
    // Distinct small addresses standing for a main routine, a recursive routine, two routines A
    // and B and the top.
    const TAddress M = 0x10, R = 0x20, A = 0x30, B = 0x40, T = 0x50;
    const struct {
        std::vector<TAddress> in, out;
    } cases[] = {
        {{M, R, R, R, R, R, T}, {M, R, T}},                   // direct recursion
        {{M, R, A, B, A, B, A, B, T}, {M, R, A, B, T}},       // A -> B -> A -> B
        {{M, A, B, T, A, B, T}, {M, A, B, T}},                // a repeated sequence of three
        {{M, A, R, B, T}, {M, A, R, B, T}},                   // nothing repeats
    };
    for (const auto& c : cases) {
        // The result must not depend on the kill flag; both settings expect the same surviving
        // addresses.
        for (bool kill : {false, true}) {
            TFixedModules modules;
            TTraceInput in;
            TTraceState s = StateOf(c.in, modules, in);
            RemoveRepeatedAreas(s, kill);
            EXPECT_EQ(ValidAddrs(s), c.out);
        }
    }
}

// A long chain of known, approved links with lines everywhere against one
// direct link through an unknown function: the long chain must win however
// many links it has (a plain 64-bit sum of its bonuses would run into the flags).
TEST(KrlStackTrace, LongChainsKeepTheirQuality)
{
    for (int n : {10, 1200, 20000}) {
        SCOPED_TRACE(n);
        auto mf = std::make_shared<TMapFile>();
        // One code segment for unit.cpp at 0x1000 with a line entry every 16 bytes, line i + 1 at
        // 0x1000 + 16 * i.
        mf->AddSegment(true, false, 0x1000, 0x10000000, "unit.cpp", false, false);
        for (int i = 0; i <= n; ++i)
            mf->AddLineEntry(i + 1, 0x1000 + TAddress(i) * 16, false);
        TFixedModules modules;
        modules.Add({0x1000, 0x10001000, u"prog", mf});
        TTraceInput in;
        std::vector<TAddress> addrs;
        for (int i = 0; i <= n; ++i)
            addrs.push_back(0x1000 + TAddress(i) * 16 + 1);
        TTraceState s = StateOf(addrs, modules, in);
        for (auto& item : s.items)
            item.Module = 0;
        s.functions.push_back({0, u"f", 0x1000, true, false});
        // Marks both ends as items that must stay, so they anchor the chain.
        s.items.front().DontKill = s.items.back().DontKill = true;
        // Links each item j down to j - 1 and j - 1 up to j through function 0; the down link
        // carries addrs[j] - 1, the start of item j's line entry.
        for (int j = 1; j <= n; ++j) {
            AppendLink(s.items[std::size_t(j)], DownLinks, j - 1, 0, 0, addrs[std::size_t(j)] - 1, false);
            AppendLink(s.items[std::size_t(j - 1)], UpLinks, j, 0, 0, 0, false);
        }
        // The rival: one direct link from n to 0 through function -1, the unknown function the
        // long chain has to beat.
        AppendLink(s.items[std::size_t(n)], DownLinks, 0, -1, 0, 0, false);
        AppendLink(s.items[0], UpLinks, n, -1, 0, 0, false);
        const TQuality q = ChainQuality(s, true, 0, n);
        EXPECT_TRUE(q.reaches);
        EXPECT_TRUE(q.known);
        ChooseChain(s, 0, n);
        // All n + 1 items stay valid, so the long chain was kept rather than the two-item direct
        // link.
        EXPECT_EQ(int(ValidAddrs(s).size()), n + 1);
    }
}

TEST(KrlStackTrace, ChainChoicePrefersTheTargetAndKnownFunctions)
{
    // Anchors 0 and 3; item 1 links up to 3 through a known function, item 2
    // only through an unknown one: the chain through 1 is kept.
    TFixedModules modules;
    TTraceInput in;
    TTraceState s = StateOf({0x10, 0x20, 0x30, 0x40}, modules, in);
    // Function 0 is named known; a link with index -1 goes through no known function.
    s.functions.push_back({-1, u"known", 0x100, true, false});
    s.items[0].DontKill = s.items[3].DontKill = true;
    // Adds a link in both directions: a down link on the newer item and an up link on the older.
    const auto link = [&](int older, int newer, int func) {
        AppendLink(s.items[std::size_t(newer)], DownLinks, older, func, 0, 0x1, false);
        AppendLink(s.items[std::size_t(older)], UpLinks, newer, func, 0, 0x1, false);
    };
    link(0, 1, 0);
    link(1, 3, 0);
    link(0, 2, -1);
    link(2, 3, -1);
    RealizeOptimalLinkChains(s);
    // Item 2 (0x30), reachable only through the unknown function, is the one dropped.
    EXPECT_EQ(ValidAddrs(s), (std::vector<TAddress>{0x10, 0x20, 0x40}));
}

TEST(KrlStackTrace, FormatStackLineWithoutDebugInformation)
{
    EXPECT_EQ(Utf8(FormatStackLine(0x10, true, false)), "00000010 +0 ???");
    EXPECT_EQ(Utf8(FormatStackLine(0x10, false, true)), "00000010 ???");
    EXPECT_EQ(Utf8(FormatStackLine(0x10, false, false)), "00000010 ???");
}

} // namespace

namespace krltest_names {
struct Widget {
    [[gnu::noinline]] static int Top(int n);
};
// Kept out of the anonymous namespace so the symbol carries a real namespace, krltest_names, in
// its demangled name.
int Widget::Top(int n) { return n * 3 + 1; }
} // namespace krltest_names

namespace {

// A C++ name reads alike in the call stack and in a single stack line: "::" as ".".
TEST(KrlStackTrace, StackLinesNameFunctionsAlike)
{
    // Calling through a volatile result keeps the call and the function in the program, so it has
    // a symbol to find.
    volatile int keep = krltest_names::Widget::Top(2);
    (void)keep;
    // Adding one puts the address inside the function, as a return address would; the last word of
    // the line must be the name with "::" shown as ".".
    const std::string line =
        Utf8(FormatStackLine(reinterpret_cast<TAddress>(&krltest_names::Widget::Top) + 1, false, false));
    EXPECT_EQ(line.substr(line.rfind(' ') + 1), "krltest_names.Widget.Top(int)") << line;

    auto mf = std::make_shared<TMapFile>();
    mf->AddSegment(true, false, 0x1000, 0x800, "main.cpp", false, false);
    mf->AddPublic(true, "probe_ns::Widget::Top()", false, 0x1000);
    mf->AddPublic(true, "std::vector<int, std::allocator<int> >::size() const", false, 0x1100);
    mf->AddLineEntry(10, 0x1000, false);
    mf->AddLineEntry(20, 0x1100, false);
    TFixedModules modules;
    modules.Add({0x1000, 0x2000, u"prog", mf});
    TTraceInput in;
    in.exceptAddr = 0x1104;
    in.exceptThread = true;
    // Return address 0x1021 is shown as 0x1020 while the exception address 0x1104 is shown as is;
    // the template name keeps its spaces and shows "::" as ".".
    EXPECT_EQ(Utf8(TraceStack({0x1104, 0x1021}, modules, in)),
              "00001104 prog main.cpp 20 std.vector<int, std.allocator<int> >.size() const\r\n"
              "00001020 prog main.cpp 10 probe_ns.Widget.Top()");
}

TEST(KrlStackTrace, FaultInAStepGivesTheInternalErrorLine)
{
    // The seven step names; SetTraceStepFault makes the named step fail during the next traces.
    const char* steps[] = {"CollectPossibleStackItems", "RemoveRecursiveStackAreas",
                           "InDeepChecks", "RealizeOptimalLinkChains", "RemoveRecursiveAreas",
                           "FillFinalOutput", "ComposeResult"};
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        SetTraceStepFault(step);
        TFixedModules modules;
        TTraceInput in;
        in.exceptAddr = 0x10;
        in.exceptThread = true;
        const std::string text = Utf8(TraceStack({0x10, 0x20}, modules, in));
        // With exceptThread the error line is followed by the exception address formatted without
        // names; without it only the error line remains.
        EXPECT_EQ(text, std::string(">> internal error in ") + step +
                            "\r\n>> original exception location: \r\n00000010 ???");
        in.exceptThread = false;
        EXPECT_EQ(Utf8(TraceStack({0x10, 0x20}, modules, in)),
                  std::string(">> internal error in ") + step);
    }
    // Clears the fault so later tests trace normally.
    SetTraceStepFault(nullptr);
}

TEST(KrlStackTrace, TraceOfFixedModules)
{
    auto mf = std::make_shared<TMapFile>();
    mf->AddSegment(true, false, 0x1000, 0x800, "main.cpp", false, false);
    mf->AddPublic(true, "Run", false, 0x1000);
    mf->AddPublic(true, "Helper", false, 0x1100);
    mf->AddPublic(true, "Main", false, 0x1200);
    // Two line entries per function: its first line and one later line, which the relative lines
    // below count from.
    for (auto [line, addr] : {std::pair{10, 0x1000}, {13, 0x1020}, {20, 0x1100}, {24, 0x1130},
                              {30, 0x1200}, {33, 0x1240}})
        mf->AddLineEntry(line, TAddress(addr), false);
    TFixedModules modules;
    modules.Add({0x1000, 0x2000, u"prog", mf});
    // lib.so has no map file, so its frame 0x5010 has no name and leaves no line.
    modules.Add({0x5000, 0x6000, u"lib.so", nullptr});
    TTraceInput in;
    in.exceptAddr = 0x1131;
    in.exceptThread = true;
    // The creator address is added as the last line and shown unchanged, not one lower like the
    // return addresses.
    in.creatorAddr = 0x1010;
    TStackTrace callstack;
    in.callstack = &callstack;
    TTraceOutput out;
    // Innermost first: the fault, a return into Run, one into a module without
    // names, one into Main and one into Main again (a repeated area).
    const std::string text =
        Utf8(TraceStack({0x1131, 0x1021, 0x5010, 0x1241, 0x1241}, modules, in, &out));
    EXPECT_EQ(text, "00001131 prog main.cpp 24 Helper\r\n"
                    "00001020 prog main.cpp 13 Run\r\n"
                    "00001240 prog main.cpp 33 Main\r\n"
                    "00001010 prog main.cpp 10 Run");
    EXPECT_EQ(out.firstAddr, 0x1131u);
    EXPECT_EQ(callstack.size(), 4u);
    // Relative mode shows +31 = 0x1131 - 0x1100 and +4 = 24 - 20 for Helper, and +20 and +3 = 13 -
    // 10 for Run; the creator is cleared so no creator line follows.
    in.relativeAddrs = in.relativeLines = true;
    in.creatorAddr = 0;
    EXPECT_EQ(Utf8(TraceStack({0x1131, 0x1021}, modules, in)),
              "00001131 +31 prog main.cpp 24 +4 Helper\r\n"
              "00001020 +20 prog main.cpp 13 +3 Run");
}

// An abnormal termination shows the program's own calls: the routine that ends
// the program and what it called are left out; other exceptions keep them.
TEST(KrlStackTrace, TerminationHidesTheEndingRoutines)
{
    const struct {
        const char* routine;
        bool vyrTermination;
        const char* firstLine;
    } cases[] = {
        {"abort", true, "00001020 prog main.cpp 13 Run"},
        {"std::terminate()", true, "00001020 prog main.cpp 13 Run"},
        {"abort", false, "00005004 libc.so.6             raise"},
        {"exit", true, "00005004 libc.so.6             raise"},
    };
    for (const auto& c : cases) {
        auto prog = std::make_shared<TMapFile>();
        prog->AddSegment(true, false, 0x1000, 0x800, "main.cpp", false, false);
        prog->AddPublic(true, "Run", false, 0x1000);
        prog->AddPublic(true, "Main", false, 0x1200);
        for (auto [line, addr] : {std::pair{10, 0x1000}, {13, 0x1020}, {30, 0x1200}, {33, 0x1240}})
            prog->AddLineEntry(line, TAddress(addr), false);
        auto lib = std::make_shared<TMapFile>();
        lib->AddPublic(true, "raise", false, 0x5000);
        // lib has names but no segment or lines; raise is at 0x5000 and the case's routine at
        // 0x5100, which the frame 0x5111 falls into.
        lib->AddPublic(true, c.routine, false, 0x5100);
        TFixedModules modules;
        modules.Add({0x1000, 0x2000, u"prog", prog});
        modules.Add({0x5000, 0x6000, u"libc.so.6", lib});
        TTraceInput in;
        in.exceptAddr = 0x5004;
        in.exceptThread = true;
        in.vyrTermination = c.vyrTermination;
        TTraceOutput out;
        const std::string text = Utf8(TraceStack({0x5004, 0x5111, 0x1021, 0x1241}, modules, in, &out));
        // Only abort and std::terminate() with the termination flag drop raise and the routine, so
        // Run comes first; exit, or abort without the flag, keeps raise first, with blank unit and
        // line columns.
        EXPECT_EQ(text.substr(0, text.find('\r')), c.firstLine) << c.routine << " " << c.vyrTermination;
        // Main is expected in every case, so nothing below Run is cut.
        EXPECT_NE(text.find("Main"), std::string::npos) << text;
    }
}

} // namespace

namespace {

TEST(KrlStackTrace, PackedFramesRoundTrip)
{
    const std::vector<std::uintptr_t> frames = {0x7f0012345678, 0x401000, 0};
    const AnsiString packed = PackFrames(frames);
    // A 4-byte header plus 9 bytes per frame: 4 + 27 = 31 bytes for three frames.
    EXPECT_EQ(packed.size(), 4u + 9u * 3u);
    EXPECT_EQ(UnpackFrames(packed), frames);
    // Twenty bytes hold the header but fewer frames than it counts, so unpacking yields nothing.
    EXPECT_TRUE(UnpackFrames(packed.substr(0, 20)).empty()); // count beyond the bytes
    EXPECT_TRUE(UnpackFrames("").empty());
}

// The service the bug report calls traces the calling thread itself.
__attribute__((noinline)) TCallStackText TraceHere()
{
    // noinline keeps this function as a frame of its own, so the trace can name it; SnapshotStack
    // records the calling thread's stack.
    TCallStackRequest r;
    TStackSnapshot stack;
    SnapshotStack(stack, 0);
    r.frames = stack.items;
    return TraceCallStack(r);
}

TEST(KrlStackTrace, OwnThreadNamesThisTest)
{
    const TCallStackText t = TraceHere();
    ASSERT_FALSE(t.lines.empty());
    int named = 0;
    for (const auto& l : t.lines)
        named += Utf8(l).find("KrlStackTraceTest.cpp") != std::string::npos &&
            Utf8(l).find("TraceHere") != std::string::npos;
    EXPECT_EQ(named, 1) << Utf8(t.text);
    EXPECT_TRUE(t.hasLines);
}

} // namespace
