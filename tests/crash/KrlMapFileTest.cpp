// Debug-information model: name cleaning, probe searches against a linear
// reference, and the map, TD32 and jdbg fixtures.

#include "crash/KrlMapFile.h"
#include "crash/KrlMapFileInternal.h"
#include "crash/KrlStackTrace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/mman.h>
#include <tuple>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace krl;

namespace {

// Path of a fixture under the crash folder of the test data root, which the build supplies as
// KRL_TEST_DATA.
std::string DataFile(const std::string& name)
{
    return std::string(KRL_TEST_DATA) + "/crash/" + name;
}

// A failed read is recorded as a nonfatal failure naming the file, and the test goes on with
// whatever bytes holds.
std::string ReadData(const std::string& name)
{
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(DataFile(name), bytes)) << name;
    return bytes;
}

} // namespace

TEST(KrlMapFile, UnitAndPublicNamesAreCleaned)
{
    // Pascal, object, project and include extensions are removed from unit names, the project one
    // regardless of case; C++ source names and unknown extensions keep their text.
    const struct { const char* stored; const char* expected; } units[] = {
        {"System.pas", "System"}, {"crt0.o", "crt0"}, {"main.cpp", "main.cpp"},
        {"Project1.DPR", "Project1"}, {"defs.inc", "defs"}, {"a.b", "a.b"}};
    for (const auto& c : units) {
        TMapFile m;
        m.AddSegment(true, false, 0x100, 0x10, c.stored, false, false);
        // With one argument the lookup is by index: the only range starts at 0x100, so address 0
        // would not find it.
        EXPECT_EQ(m.FindSegment(0).Unit_, c.expected) << c.stored;
    }
    // A unit prefix followed by a dot is removed, so FooBar keeps its text. A name equal to its
    // unit becomes initialization, and a leading @@ is dropped.
    const struct { const char* unit; const char* name; const char* expected; } publics[] = {
        {"Unit1", "Unit1.TForm1.Button1Click", "TForm1.Button1Click"},
        {"Foo", "FooBar", "FooBar"},
        {"System", "System", "initialization"},
        {"Unit1", "@@Hidden", "Hidden"},
        // Mangled names are unmangled; their unit goes when it is the range's own.
        {"Unit1", "@Unit1@TForm1@Button1Click$qqrp14System@TObject", "TForm1.Button1Click"},
        {"Unit1", "@Classes@TList@Add$qqrpv", "Classes.TList.Add"},
        {"Unit1", "@Unit1@Unit1$qqrv", "initialization"},
        // C++ names from DWARF keep their text.
        {"main.cpp", "krl::Run(int)", "krl::Run(int)"}};
    for (const auto& c : publics) {
        TMapFile m;
        m.AddSegment(true, false, 0x100, 0x100, c.unit, false, false);
        m.AddPublic(true, c.name, false, 0x110);
        EXPECT_EQ(m.FindPublic(TAddress{0x110}).Name, c.expected) << c.name;
    }
    TMapFile m;
    // A name starting with @$xp$ is never added, so the count stays zero.
    m.AddPublic(true, "@$xp$Generated", false, 0x10); // compiler-generated: dropped
    EXPECT_EQ(m.PublicCount(), 0);
    // A TD32 public outside every range opens one named after its unit.
    m.AddPublic(true, "@Forms@TForm@Show$qqrv", true, 0x300);
    EXPECT_EQ(m.FindSegment(true, 0x300).Unit_, "Forms");
    // Once the new range belongs to Forms, that unit counts as the range's own and is removed from
    // the unmangled name.
    EXPECT_EQ(m.FindPublic(TAddress{0x300}).Name, "TForm.Show");
}

TEST(KrlMapFile, ProbeSearchesAgreeWithLinearScans)
{
    // A fixed seed makes every run build the same layouts, so a failing round and address can be
    // reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        TMapFile m;
        // Each round has between 1 and 40 ranges.
        const int n = 1 + static_cast<int>(random() % 40);
        TAddress address = 0x1000;
        std::vector<std::pair<TAddress, std::uint32_t>> ranges;
        for (int i = 0; i < n; ++i) {
            // About one range in three follows a gap of 0 to 15 bytes; the others start exactly
            // where the previous one ended.
            address += random() % 3 == 0 ? random() % 16 : 0; // gaps, sometimes none
            const auto length = static_cast<std::uint32_t>(1 + random() % 32);
            m.AddSegment(true, false, address, length, "u" + std::to_string(i), false, false);
            // Every range has a public at its start, and addresses rise with i, so publics are
            // added in address order.
            m.AddPublic(true, "p" + std::to_string(i), false, address);
            if (random() % 4 == 0) // two publics at one address
                m.AddPublic(true, "q" + std::to_string(i), false, address);
            ranges.push_back({address, length});
            address += length;
        }
        // Half of the rounds set a top of code four bytes before the end of the last range.
        m.FTopOfCode = random() % 2 == 0 ? 0 : address - 4;
        // Probes start 16 bytes below the first range and run 8 bytes past the last one, covering
        // the edges on both sides.
        for (TAddress probe = 0xFF0; probe < address + 8; ++probe) {
            int expectedRange = -1;
            // Ranges never overlap, because each starts at or after the previous end, so at most
            // one matches.
            for (int i = 0; i < n; ++i)
                if (probe >= ranges[i].first && probe < ranges[i].first + ranges[i].second)
                    expectedRange = i;
            const TMfSegment s = m.FindSegment(true, probe);
            // An invalid segment is compared as an empty unit name.
            ASSERT_EQ(s.IsValid ? s.Unit_ : "", expectedRange < 0 ? "" : "u" + std::to_string(expectedRange))
                << "round " << round << " address " << probe;
            int owner = -1; // the last public at or below probe
            // Publics are in address order here, so this keeps the last one at or below the probe;
            // of two publics at one address, the one added later wins.
            for (int i = 0; i < m.PublicCount(); ++i)
                if (m.FindPublic(i).Address <= probe)
                    owner = i;
            // Beyond the top of code the last public owns nothing, while earlier publics still
            // reach up to the next one.
            if (owner == m.PublicCount() - 1 && m.FTopOfCode != 0 && probe >= m.FTopOfCode)
                owner = -1;
            // Gaps between ranges still belong to the preceding public in the name search, unlike
            // the range search above.
            ASSERT_EQ(m.FindPublic(probe).Name, owner < 0 ? "" : m.FindPublic(owner).Name)
                << "round " << round << " address " << probe;
        }
    }
}

TEST(KrlMapFile, LookupsAtRangeEnds)
{
    TMapFile m;
    m.AddSegment(true, false, 0x100, 0x20, "main.cpp", false, false);
    m.AddSegment(true, false, 0x200, 0x20, "other.c", false, false);
    m.AddPublic(true, "run", false, 0x100);
    m.AddPublic(true, "last", false, 0x120); // at the range's end: inside for the name search
    m.AddPublic(true, "helper", false, 0x200);
    m.AddLineEntry(7, 0x100, false);
    m.AddLineEntry(8, 0x110, false);
    m.AddLineEntry(9, 0x120, false);
    // The range end is excluded: 0x100 plus 0x20 is 0x120, which lies in no range.
    EXPECT_FALSE(m.FindSegment(true, 0x120).IsValid);
    EXPECT_EQ(m.FindPublic(true, "main", "RUN", false), 0x100u);  // main.cpp found for main
    // With the last argument true, RUN no longer matches run; the exact-case names below are still
    // found, and a unit given without its extension matches in both modes.
    EXPECT_EQ(m.FindPublic(true, "main", "RUN", true), 0u);
    EXPECT_EQ(m.FindPublic(true, "main.cpp", "last", true), 0x120u);
    EXPECT_EQ(m.FindPublic(true, "other", "helper", true), 0x200u);
    // Both unit and name are matched regardless of case.
    EXPECT_EQ(m.FindAddress("MAIN.CPP", "Run"), 0x100u);
    EXPECT_EQ(m.FindAddress("main.cpp", "last"), 0u); // end excluded here
    TAddress next = 0;
    EXPECT_EQ(m.FindLine(0x115, next), 8);
    EXPECT_EQ(next, 0x120u);
    // 0x1F0 lies between the two ranges.
    EXPECT_EQ(m.FindLine(0x1F0), 0); // no code range there
    TMapFile noLines;
    noLines.AddSegment(true, false, 0x100, 0x20, "a", false, false);
    noLines.AddSegment(true, false, 0x200, 0x20, "b", false, false);
    // The first range claims line numbers but has none, so it gives -1. The second range does not
    // claim them, so it gives 0 and leaves next at 0x55.
    noLines.FSItems[0].LineNumbers = true;
    next = 0x55;
    EXPECT_EQ(noLines.FindLine(0x105, next), -1);
    EXPECT_EQ(noLines.FindLine(0x205, next), 0);
    EXPECT_EQ(next, 0x55u);
    // A module path that does not exist gives an invalid map.
    EXPECT_FALSE(TMapFile(false, "", "/nonexistent", 0, true, false).IsValid());
}

TEST(KrlMapFile, MapFixture)
{
    TMapFile m;
    m.FBaseOfData = 0x10000; // data after code, as in a loaded module
    ParseMapText(ReadData("sample.map"), m);
    // Lines are put in order before FindLine is used; the range passed covers every entry read.
    m.OrderLines(0, m.LineCount() - 1);
    // Each address is checked for unit, public name and line, where a line of 0 means none.
    const struct { TAddress address; const char* unit; const char* name; int line; } cases[] = {
        {0x000, "System", "initialization", 0},
        {0x118, "Unit1", "TForm1.Button1Click", 31},
        {0x12C, "Unit1", "TForm1.Button1Click", 33},
        {0x100, "Unit1", "initialization", 0}, // the line at 0x100 fell behind: dropped
        {0x310, "Foo", "FooBar", 0},
        {0x324, "Foo", "Helper", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(m.FindSegment(true, c.address).Unit_, c.unit) << std::hex << c.address;
        EXPECT_EQ(m.FindPublic(c.address).Name, c.name) << std::hex << c.address;
        EXPECT_EQ(m.FindLine(c.address), c.line) << std::hex << c.address;
    }
    // The fixture yields exactly three ranges.
    EXPECT_EQ(m.SegmentCount(), 3);
    EXPECT_EQ(m.EntryPoint(), 0x40u);
    // .itext is code after .text; the data public lies in .data.
    const TMfPublic data = m.FindPublic(m.PublicCount() - 1);
    EXPECT_FALSE(data.Code);
    EXPECT_EQ(data.Name, "Unit1.Form1");
}

TEST(KrlMapFile, MapTablesAndShortLines)
{
    const std::string header = "\r\n Start         Length     Name                   Class\r\n";
    // Builds one segment-table row with fixed widths: a four-digit segment, eight hex digits of
    // start, the length, and the name padded to 23 characters.
    const auto row = [](int seg, unsigned start, const char* name) {
        char buf[96];
        std::snprintf(buf, sizeof buf, " %04d:%08X 00000100H %-23sCODE\r\n", seg, start, name);
        return std::string(buf);
    };
    const std::string publics = "\r\nPublics by Value\r\n\r\n";
    // Every row has the CODE class, so the public's Code flag follows the section name: in .bss it
    // is data, in .itext it is code. The public of segment 5 in the second table is not read.
    const struct { std::string table; std::string publicLine; bool found; bool code; } cases[] = {
        {row(1, 0x1000, ".text") + row(2, 0x2000, "DATA") + row(3, 0x3000, ".bss"), " 0003:00000010       X", true, false},
        {row(1, 0x1000, ".text") + row(2, 0x2000, ".itext") + row(5, 0x3000, ".x"), " 0005:00000010       X", false, true},
        {row(1, 0x1000, ".text") + row(2, 0x2000, ".itext"), " 0002:00000010       X", true, true}};
    for (const auto& c : cases) {
        TMapFile m;
        ParseMapText(header + c.table + publics + c.publicLine + "\r\n", m);
        ASSERT_EQ(m.PublicCount(), c.found ? 1 : 0) << c.table;
        if (c.found) {
            EXPECT_EQ(m.FindPublic(0).Code, c.code);
        }
    }
    // A last line of one character is not read.
    TMapFile m;
    // The trailing X is a single character with no line end; only the entry-point line is read.
    ParseMapText("Program entry point at 0001:00000040\r\nX", m);
    EXPECT_EQ(m.EntryPoint(), 0x40u);
}

namespace {

// Pads or cuts text to exactly length characters with spaces, so a rule's line can be one
// character short of its minimum or exactly at it.
std::string Padded(std::string text, std::size_t length)
{
    text.resize(length, ' ');
    return text;
}

// A fixed-column rule of the map text tried on one line: what comes before
// it, the line, what comes after it, and what is read.
struct TMapRuleCase {
    const char* rule;
    // Text before the line, which opens the section where the rule applies.
    std::string before;
    std::string line;
    // Text after the line, which closes a table so that its publics are read.
    std::string after;
    int found; // the entry point, or the ranges, publics or lines read
};

// For each rule, a line one character short is not read and a line at full length is. The entry
// point is read with seven hex digits after the colon but not with six.
std::vector<TMapRuleCase> MapRuleCases()
{
    const std::string tableA = "Start         Length     Name                   Class\r\n";
    const std::string tableB = "Start                 Length     Name                   Class\r\n";
    // rowA23 has two spaces before the length, which moves its H from column 22 to column 23.
    const std::string rowA = "0001:00001000 00000100H .text", rowA23 = "0001:00001000  00000100H .text";
    const std::string rows = tableA + Padded(rowA, 47) + "\r\n" + Padded("0002:00002000 00000100H .data", 47) +
                             "\r\n\r\n";
    const std::string detailed = rows + "Detailed map of segments\r\n\r\n";
    // A detailed-map unit line; padded to 64 characters it is not read, padded to 65 it is.
    const std::string unit = "0001:00000000 00000100 C=CODE     S=.text    G=(none)   M=Unit1";
    const std::string publics = "\r\n\r\nPublics by Value\r\n\r\n0001:00000010 X";
    const std::string lines = rows + "Line numbers for Unit1(Unit1.pas) segment .text\r\n\r\n";
    return {
        {"entry point", "", "Program entry point at 0001:000000", "", 0},
        {"entry point", "", "Program entry point at 0001:0000A44", "", 0xA44},
        {"entry point", "", "Program entry point at 0001:00000A44", "", 0xA44},
        {"table row, H at 22", tableA, Padded(rowA, 46), publics, 0},
        {"table row, H at 22", tableA, Padded(rowA, 47), publics, 1},
        {"table row, H at 23", tableA, Padded(rowA23, 46), publics, 0},
        {"table row, H at 23", tableA, Padded(rowA23, 47), publics, 1},
        {"table row, 16 digits", tableB, Padded("0001:0000000000001000 00000100H .text", 54), publics, 0},
        {"table row, 16 digits", tableB, Padded("0001:0000000000001000 00000100H .text", 55), publics, 1},
        {"unit range", detailed, Padded(unit, 64) + " ACBP=A9", "", 0},
        {"unit range", detailed, Padded(unit, 65) + " ACBP=A9", "", 1},
        {"public", rows + "Publics by Value\r\n\r\n", "0001:0000001 X", "", 0},
        {"public", rows + "Publics by Value\r\n\r\n", "0001:00000010 X", "", 1},
        {"line numbers", lines, "12 0001:0000001", "", 0},
        {"line numbers", lines, "12 0001:00000010", "", 1},
    };
}

} // namespace

TEST(KrlMapFile, FixedColumnRulesAtTheirExactLength)
{
    for (const TMapRuleCase& c : MapRuleCases()) {
        SCOPED_TRACE(std::string(c.rule) + ", a line of " + std::to_string(c.line.size()) + " characters");
        TMapFile m;
        ParseMapText(c.before + c.line + c.after + "\r\n", m);
        const std::string rule = c.rule;
        // The public count is the default measure; the other rules check their own count instead.
        int found = m.PublicCount();
        if (rule == "entry point")
            found = int(m.EntryPoint());
        else if (rule == "unit range")
            found = m.SegmentCount();
        else if (rule == "line numbers")
            found = m.LineCount();
        EXPECT_EQ(found, c.found);
    }
}

TEST(KrlMapFile, Td32Fixture)
{
    const std::string data = ReadData("sample.tds");
    // The fixture is read once with one code section and once with two, with 0x1000 as the
    // distance.
    for (int sections : {1, 2}) {
        TMapFile m;
        ASSERT_TRUE(ParseTd32(data, true, sections, 0x1000, m));
        m.OrderLines(0, m.LineCount() - 1);
        EXPECT_EQ(m.FindSegment(true, 0x150).Unit_, "Unit1");
        EXPECT_EQ(m.FindPublic(TAddress{0x110}).Name, "TForm1.Button1Click");
        EXPECT_EQ(m.FindPublic(TAddress{0x180}).Name, "Helper");
        EXPECT_EQ(m.FindPublic(TAddress{0x1C4}).Name, "Helper"); // record past the subsection: not read
        EXPECT_EQ(m.FindLine(0x110), 11);
        // Segment 2: moved by the distance with two code sections; segment 3 only with two.
        std::vector<std::pair<int, TAddress>> lines;
        for (int i = 0; i < m.LineCount(); ++i)
            lines.push_back({m.LineAt(i).Line, m.LineAt(i).Address});
        const auto has = [&](int line, TAddress a) {
            return std::find(lines.begin(), lines.end(), std::make_pair(line, a)) != lines.end();
        };
        EXPECT_TRUE(has(20, sections == 2 ? 0x1020 : 0x20));
        EXPECT_EQ(has(30, 0x30), sections == 2);
    }
    std::string old = data;
    // Replaces the first four bytes with the older signature. The second argument selects the
    // first pass, which refuses this form, while the later pass reads it.
    old.replace(0, 4, "FB09");
    TMapFile first, last;
    EXPECT_FALSE(ParseTd32(old, true, 1, 0, first));
    EXPECT_TRUE(ParseTd32(old, false, 1, 0, last));
}

namespace {

// The value as little-endian bytes, lowest first, cut to the given count.
std::string Le(std::uint32_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
    return out;
}

// TD32 data of the newer form: one directory listing the subsections.
std::string Td32Data(const std::vector<std::pair<std::uint16_t, std::string>>& subsections)
{
    // Signature and directory head, 20 bytes in all; 12-byte entries follow, then the subsection
    // bytes. With two subsections the first one therefore starts at 20 + 24 = 44.
    std::string head = "FB0A" + Le(8, 4) + Le(12, 2) + Le(12, 2) + Le(std::uint32_t(subsections.size()), 4) + Le(0, 4);
    std::string body;
    const std::size_t first = head.size() + 12 * subsections.size();
    for (const auto& [type, bytes] : subsections) {
        // Each entry holds the type, a zero, the offset of its bytes from the start of the data,
        // and their size.
        head += Le(type, 2) + Le(0, 2) + Le(std::uint32_t(first + body.size()), 4) + Le(std::uint32_t(bytes.size()), 4);
        body += bytes;
    }
    return head + body;
}

// A symbol record of `length` (the bytes after its length field) with name 1
// at nameAt and the offset 0x100 at offsetAt.
std::string Td32Symbol(std::uint16_t type, std::size_t length, std::size_t nameAt, std::size_t offsetAt,
                       std::uint32_t name = 1)
{
    // Length field, type, then zero fill, so the record holds length bytes after its length field.
    // A field that would pass the end is left out, which lets a record one byte short be built.
    std::string record = Le(std::uint32_t(length), 2) + Le(type, 2) + std::string(length - 2, '\0');
    // nameAt and offsetAt count from the start of the record, its length field included.
    if (nameAt + 4 <= record.size())
        record.replace(nameAt, 4, Le(name, 4));
    if (offsetAt + 4 <= record.size())
        record.replace(offsetAt, 4, Le(0x100, 4));
    return record;
}

} // namespace

// Each record and table of TD32 data at exactly its smallest size and one byte
// short; a name index one past the name table.
TEST(KrlMapFile, Td32RecordsAtTheirSmallestSize)
{
    // A name table with one entry, the four-letter name Proc, followed by a zero byte.
    const std::string names = Le(1, 4) + "\x04" "Proc" + std::string(1, '\0');
    // For each record type: the smallest length that is read, and where its name index and offset
    // sit.
    const struct { std::uint16_t type; std::size_t minLength, nameAt, offsetAt; } kinds[] = {
        {0x204, 44, 40, 28}, {0x205, 44, 40, 28}, {0x201, 20, 16, 4},
        {0x202, 20, 16, 4},  {0x20, 26, 12, 20},  {0x21, 24, 12, 20}};
    // Each kind is tried at its smallest length with name 1 (one public), one byte shorter (none),
    // and with name 2, one past the name table's only entry (none).
    for (const auto& k : kinds)
        for (const auto& [length, name, publics] : {std::tuple{k.minLength, 1u, 1}, std::tuple{k.minLength - 1, 1u, 0},
                                                    std::tuple{k.minLength, 2u, 0}}) {
            SCOPED_TRACE("record " + std::to_string(k.type) + " of " + std::to_string(length) + " bytes, name " +
                         std::to_string(name));
            // 32 zero bytes come before the record in the symbol subsection.
            const std::string symbols = std::string(32, '\0') + Td32Symbol(k.type, length, k.nameAt, k.offsetAt, name);
            TMapFile m;
            ASSERT_TRUE(ParseTd32(Td32Data({{0x130, names}, {0x129, symbols}}), false, 1, 0, m));
            ASSERT_EQ(m.PublicCount(), publics);
            if (publics)
                EXPECT_EQ(m.FindPublic(0).Name, "Proc");
        }
    // A module of one segment entry: 28 bytes of head and 12 of entry.
    const std::string module = Le(0, 4) + Le(1, 2) + Le(0, 2) + Le(1, 4) + std::string(16, '\0') + Le(1, 2) + Le(1, 2) +
                               Le(0x100, 4) + Le(0x40, 4);
    for (const std::size_t size : {module.size(), module.size() - 1}) {
        TMapFile m;
        ASSERT_TRUE(ParseTd32(Td32Data({{0x130, names}, {0x120, module.substr(0, size)}}), false, 1, 0, m));
        // Only the full 28 + 12 = 40 bytes give a segment.
        EXPECT_EQ(m.SegmentCount(), size == 40 ? 1 : 0) << size;
    }
    // A line block of two pairs: its head, two offsets and two line numbers.
    const std::string source = Le(1, 2) + Le(0, 2) + Le(8, 4) + Le(1, 2) + Le(1, 4) + Le(18, 4) + Le(1, 2) + Le(2, 2) +
                               Le(0x100, 4) + Le(0x110, 4) + Le(7, 2) + Le(8, 2);
    for (const std::size_t size : {source.size(), source.size() - 1}) {
        TMapFile m;
        ASSERT_TRUE(ParseTd32(Td32Data({{0x130, names}, {0x127, source.substr(0, size)}}), false, 1, 0, m));
        // The line block is 34 bytes; one byte less reads no lines.
        EXPECT_EQ(m.LineCount(), size == 34 ? 2 : 0) << size;
    }
}

// A ".jdbg" file is at least 35 bytes long and a multiple of 4: 36 bytes of
// head with empty tables are taken, 35 and 32 are not.
TEST(KrlMapFile, JdbgHeadAtItsSmallestSize)
{
    for (const std::size_t size : {32u, 35u, 36u}) {
        // Signature, one byte and four zero bytes, then the four table offsets added below, 25
        // bytes in all.
        std::string file = "JDBG" + std::string(1, '\1') + Le(0, 4);
        for (int table = 0; table < 4; ++table)
            file += Le(std::uint32_t(size), 4); // every table starts at the end
        // Pads the 25-byte head with zeros up to each size tried.
        file.resize(size, '\0');
        TMapFile m;
        EXPECT_EQ(ParseJdbg(file, m), size == 36) << size;
    }
}

TEST(KrlMapFile, TdsOlderThanItsMapIsIgnored)
{
    const auto folder = std::filesystem::temp_directory_path() / ("krl-tds-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string tds = (folder / "prog.tds").string();
    const std::string map = (folder / "prog.map").string();
    std::filesystem::copy_file(DataFile("sample.tds"), tds, std::filesystem::copy_options::overwrite_existing);
    // The map holds only a line end; here only its modification time matters.
    std::ofstream(map) << "\r\n";
    // Only a TD32 file at least a day older than the map is ignored; within the same day, or when
    // it is newer, it is still read.
    const struct { long tdsTime; long mapTime; bool read; } cases[] = {
        {86400L * 20000 + 100, 86400L * 20001 + 100, false}, // a day earlier
        {86400L * 20000 + 100, 86400L * 20000 + 80000, true}, // the same day
        {86400L * 20001 + 100, 86400L * 20000 + 100, true}};
    for (const auto& c : cases) {
        const timespec tTds[2] = {{c.tdsTime, 0}, {c.tdsTime, 0}};
        const timespec tMap[2] = {{c.mapTime, 0}, {c.mapTime, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, tds.c_str(), tTds, 0), 0);
        ASSERT_EQ(utimensat(AT_FDCWD, map.c_str(), tMap, 0), 0);
        TMapFile m;
        // ReadTd32 takes the path of the .tds file from FMapFileName.
        m.FMapFileName = tds;
        EXPECT_EQ(ReadTd32(false, 1, 0, m), c.read) << c.tdsTime << " " << c.mapTime;
    }
    std::filesystem::remove_all(folder);
}

TEST(KrlMapFile, JdbgFixtures)
{
    const struct { const char* file; bool accepted; } files[] = {
        {"sample.jdbg", true}, {"sample-checked.jdbg", true}, {"sample-badsum.jdbg", false}};
    for (const auto& f : files) {
        TMapFile m;
        m.FTopOfCode = 0x300; // the last range reaches the end of code
        ASSERT_EQ(ParseJdbg(ReadData(f.file), m), f.accepted) << f.file;
        if (!f.accepted)
            continue;
        m.OrderLines(0, m.LineCount() - 1);
        EXPECT_EQ(m.FindSegment(true, 0x1F0).Unit_, "Unit1");
        EXPECT_EQ(m.FindSegment(true, 0x200).Unit_, "@System");
        EXPECT_EQ(m.FindPublic(TAddress{0x110}).Name, "TForm1.Button1Click");
        EXPECT_EQ(m.FindPublic(TAddress{0x120}).Name, "Button1Click");
        EXPECT_EQ(m.FindPublic(TAddress{0x210}).Name, "Masked");
        EXPECT_EQ(m.FindLine(0x124), 12);
        EXPECT_EQ(m.FindLine(0x210), 40);
    }
    // The first 32 bytes of an accepted file are refused.
    EXPECT_FALSE(ParseJdbg(ReadData("sample.jdbg").substr(0, 32), *std::make_unique<TMapFile>()));
}

// A module whose DWARF has no line table leaves the answer to the next source:
// the TD32 first pass (newer form only), the ".map", ".krl" and ".jdbg" files
// beside it, then TD32 of either form.
TEST(KrlMapFile, SourcesWithoutLinesLetTheNextAnswer)
{
    const auto folder =
        std::filesystem::temp_directory_path() / ("krl-nolines-" + std::to_string(::getpid()));
    std::string tdsOld = ReadData("sample.tds");
    tdsOld.replace(0, 4, "FB09");
    const std::string jdbg = ReadData("sample.jdbg"), map = ReadData("sample.map"),
                      tds = ReadData("sample.tds");
    const struct {
        std::vector<std::pair<const char*, std::string>> beside;
        bool valid;
        TAddress address;
        const char* name;
        int line;
    } cases[] = {
        {{}, false, 0, "", 0},
        {{{".jdbg", jdbg}}, true, 0x124, "Button1Click", 12},
        {{{".map", map}, {".jdbg", jdbg}}, true, 0x118, "TForm1.Button1Click", 31},
        {{{".tds", tds}, {".map", map}}, true, 0x110, "TForm1.Button1Click", 11},
        {{{".tds", tdsOld}, {".jdbg", jdbg}}, true, 0x124, "Button1Click", 12},
        {{{".tds", tdsOld}}, true, 0x110, "", 11}, // its publics are of the newer form
    };
    for (const auto& c : cases) {
        // The folder is cleared for every case, so only that case's files lie beside the module.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const std::string module = (folder / "nolines").string();
        std::filesystem::copy_file(KRL_NOLINES_TARGET, module);
        std::string names;
        for (const auto& [extension, bytes] : c.beside) {
            std::ofstream(module + extension, std::ios::binary) << bytes;
            names += extension;
        }
        // The module is read by path with 0 as its base address.
        const TMapFile m(true, std::string(), module, 0, true, false);
        ASSERT_EQ(m.IsValid(), c.valid) << names;
        if (!c.valid) {
            // An invalid map holds no ranges, publics or lines.
            EXPECT_EQ(m.SegmentCount() + m.PublicCount() + m.LineCount(), 0) << names;
            continue;
        }
        EXPECT_GT(m.LineCount(), 0) << names;
        EXPECT_EQ(m.FindPublic(c.address).Name, c.name) << names;
        EXPECT_EQ(m.FindLine(c.address), c.line) << names;
    }
    std::filesystem::remove_all(folder);
}

// /proc/<pid>/maps lines with numbers that do not parse are left out, never thrown at.
TEST(KrlMapFile, MapsTextWithBadNumbers)
{
    const std::vector<TMapsLine> lines = ParseMapsText(
        "00400000-00452000 r-xp 00001000 08:02 173521   /usr/bin/prog\n"
        "zz-10 r-xp 0 0 0\n"
        "1-ffffffffffffffffff r--p 0 0 0 /x\n"
        "20-10 rw-p 0 0 0\n"
        "7fff0000-7fff1000 rw-p 00000000 00:00 0\n");
    // Only the first and last lines are kept; letters, an end too large for 64 bits, and an end
    // below its start each drop their line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].start, 0x400000u);
    EXPECT_EQ(lines[0].end, 0x452000u);
    EXPECT_EQ(lines[0].offset, 0x1000u);
    EXPECT_EQ(lines[0].devMajor, 8u);
    EXPECT_EQ(lines[0].devMinor, 2u);
    EXPECT_EQ(lines[0].inode, 173521u);
    EXPECT_EQ(lines[0].path, "/usr/bin/prog");
    // A line with no path field gives an empty path.
    EXPECT_EQ(lines[1].path, "");
}

namespace {

// A maps line for path with the device and inode of file.
std::string MapsLineOf(const std::string& file, const std::string& path)
{
    // The line takes its device and inode from file but its path text from path, so the two can
    // disagree.
    struct stat st {};
    EXPECT_EQ(stat(file.c_str(), &st), 0) << file;
    char line[512];
    // Device numbers are written as hexadecimal, the way the kernel writes them in maps.
    std::snprintf(line, sizeof line, "10000-11000 r--p 00000000 %02x:%02x %llu %s\n", major(st.st_dev),
                  minor(st.st_dev), static_cast<unsigned long long>(st.st_ino), path.c_str());
    return line;
}

} // namespace

// The name of a mapped file and the path to read it by, from its maps line: the
// kernel marks a removed or replaced file " (deleted)".
TEST(KrlMapFile, MappedFileNamesAndTheFileToRead)
{
    const auto folder = std::filesystem::temp_directory_path() / ("krl-mapped-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // A real file whose own name ends in the marker text; with matching numbers it is not taken as
    // deleted.
    const std::string real = (folder / "named (deleted)").string(); // a file that is named so
    const std::string other = (folder / "other").string();
    std::ofstream(real) << "x";
    std::ofstream(other) << "y";
    // A path carrying the marker loses it in the returned name and gives nothing to read; an
    // unmarked path is read even when the line's numbers belong to another file.
    const struct {
        const char* title;
        std::string line;
        std::string name, fileToRead;
    } cases[] = {
        {"unchanged", MapsLineOf(other, other), other, other},
        {"named so", MapsLineOf(real, real), real, real},
        {"other numbers, not marked", MapsLineOf(real, other), other, other},
        {"gone", MapsLineOf(other, folder.string() + "/gone (deleted)"), folder.string() + "/gone", ""},
        {"replaced", MapsLineOf(real, other + " (deleted)"), other, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const auto lines = ParseMapsText(c.line);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(MappedFileName(lines[0]), c.name);
        EXPECT_EQ(MappedFileToRead(getpid(), lines[0]), c.fileToRead);
    }
    std::filesystem::remove_all(folder);
}

// A library mapped and then replaced (a new file renamed over it), as a package
// upgrade does while the program runs: its module keeps its name and its debug
// information is that of the file as mapped, not of the one now at its path.
TEST(KrlMapFile, ModuleWhoseFileWasReplacedIsReadAsMapped)
{
    const auto folder = std::filesystem::temp_directory_path() / ("krl-replaced-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string module = (folder / "libreplaced.so").string();
    std::filesystem::copy_file(KRL_SYMBOL_TARGET, module, std::filesystem::copy_options::overwrite_existing);
    const std::size_t size = std::filesystem::file_size(module);
    const int fd = open(module.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Maps the whole file read-only; the mapping stays valid after the descriptor is closed.
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    ASSERT_NE(mapped, MAP_FAILED);
    const auto at = reinterpret_cast<TAddress>(mapped);
    // Reading at the mapping address before the replacement gives the reference, which must hold
    // more than three publics for the comparison below.
    const TMapFile before(true, std::string(), module, at, true, false);
    ASSERT_TRUE(before.IsValid());
    ASSERT_GT(before.PublicCount(), 3);
    std::filesystem::copy_file(KRL_NODEBUG_TARGET, module + ".new");
    // Renaming a new file over the path keeps the old file alive through the mapping, as an
    // upgrade in place does.
    std::filesystem::rename(module + ".new", module);

    // The map_files entry for the range, with the end rounded up to whole 4096-byte pages; a size
    // of 5000 bytes gives an end 8192 bytes past the start.
    char range[64];
    std::snprintf(range, sizeof range, "/proc/self/map_files/%llx-%llx", static_cast<unsigned long long>(at),
                  static_cast<unsigned long long>(at + ((size + 4095) & ~std::size_t(4095))));
    // When that entry cannot be read, the test unmaps and removes its folder before skipping.
    if (access(range, R_OK) != 0) {
        munmap(mapped, size);
        std::filesystem::remove_all(folder);
        GTEST_SKIP() << "the system keeps mapped files closed to this user";
    }
    TRemoteProcessModules modules(getpid()); // this process, read as from outside
    // An address 16 bytes into the mapping picks out the module.
    const int index = modules.ModuleOf(at + 16);
    ASSERT_GE(index, 0);
    const TStackModule& m = modules.At(index);
    EXPECT_EQ(WideStrToUtf8(m.name), "libreplaced.so");
    ASSERT_NE(m.mapFile, nullptr);
    // The reported path stays the module's path, although the file now there is the replacement.
    EXPECT_EQ(m.mapFile->ModuleFileName(), module);
    // Every public and its line must match the reference read, which shows the symbols came from
    // the file as it was mapped.
    for (int i = 0; i < before.PublicCount(); ++i) {
        const TMfPublic p = before.FindPublic(i);
        EXPECT_EQ(m.mapFile->FindPublic(p.Address).Name, p.Name) << i;
        EXPECT_EQ(m.mapFile->FindLine(p.Address), before.FindLine(p.Address)) << p.Name;
    }
    munmap(mapped, size);
    std::filesystem::remove_all(folder);
}
