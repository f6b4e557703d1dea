// The packed container: round trips, encodings, hostile containers, and the
// symbolizer against addr2line on a real program, before and after strip.

#include "crash/KrlCrypt.h"
#include "crash/KrlMapFile.h"
#include "crash/KrlMapFileInternal.h"
#include "crash/KrlZip.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <new>
#include <sstream>

using namespace krl;

namespace {

// The largest single allocation while a check is armed.
std::size_t gLargest = 0;
// The replaced global operator new reads these two values. gArmed limits recording to the lifetime
// of a TAllocationWatch.
bool gArmed = false;

// Construction resets the maximum and arms recording, and destruction disarms it. Watches cannot
// nest, because they share the two globals.
struct TAllocationWatch {
    TAllocationWatch() { gLargest = 0; gArmed = true; }
    ~TAllocationWatch() { gArmed = false; }
};

TMapFile SampleModel()
{
    TMapFile m;
    m.AddSegment(true, false, 0x0000, 0x400, "main.cpp", false, false);
    m.AddSegment(true, false, 0x0400, 0x1000, std::string(300, 'u'), false, false);
    m.AddSegment(false, false, 0x9000, 0x40, "data.cpp", false, false);
    const TAddress publics[] = {0x10, 0x8F, 0x10F, 0x18F, 0x190, 0x500, 0x1300};
    for (TAddress a : publics)
        m.AddPublic(true, "fn" + std::to_string(a), false, a);
    m.AddPublic(false, "table", false, 0x9008);
    int line = 10;
    for (TAddress a = 0x10; a < 0x1400; a += 0x7F, line += 3)
        m.AddLineEntry(line, a, false);
    m.AddLineEntry(2000, 0x13F0, false);
    m.FEntryPoint = 0x190;
    return m;
}

// All of the command's standard output is collected through popen. The exit status is discarded,
// and a failed popen gives empty text.
std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0)
        out.append(buf.data(), n);
    ::pclose(pipe);
    return out;
}

bool HaveTool(const char* name)
{
    // "command -v" succeeds only when the shell finds the tool, and its output is discarded.
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Header(std::uint32_t version, std::size_t length)
{
    std::string c = "Calidrex-DbgIn";
    // After the fixed magic text come two 32-bit words in host byte order: first the payload
    // length, then the format version.
    const std::uint32_t words[2] = {static_cast<std::uint32_t>(length), version};
    c.append(reinterpret_cast<const char*>(words), 8);
    return c;
}

// A container around `packed`, enciphered as the writer does.
std::string Container(std::string packed)
{
    // The payload is enciphered in place with a key derived from its own length, the same length
    // that Header writes.
    BlowfishCryptBuffer(packed.data(), packed.size(), true, true, 0,
                        BuildDebugInfoKey(static_cast<std::uint32_t>(packed.size())));
    return Header(2, packed.size()) + packed;
}

} // namespace

// While armed, the largest request is recorded. Size 0 still gets one byte, so each call returns a
// distinct pointer, and every delete form frees with free to match malloc.
void* operator new(std::size_t size)
{
    if (gArmed && size > gLargest)
        gLargest = size;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (gArmed && size > gLargest)
        gLargest = size;
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

TEST(KrlPackedDebugInfo, RoundTripFullAndMinimal)
{
    for (bool newFormat : {true, false}) {
        TMapFile m = SampleModel();
        // The three flags are the format choice, the minimal mode and the hiding of ugly items, as
        // the later tests use them. Every export must be a multiple of 4 bytes long.
        const std::string c = m.Export(newFormat, false, false);
        EXPECT_EQ(c.size() % 4, 0u);
        TMapFile r(true, c, "", 0, true, false);
        ASSERT_TRUE(r.IsValid());
        // Only code segments and code publics are written, so the data segment and "table" do not
        // come back.
        ASSERT_EQ(r.SegmentCount(), 2); // the data range is not written
        ASSERT_EQ(r.PublicCount(), 7);
        ASSERT_EQ(r.LineCount(), m.LineCount());
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(r.FindSegment(i).StartAddress, m.FindSegment(i).StartAddress);
            EXPECT_EQ(r.FindSegment(i).Length, m.FindSegment(i).Length);
        }
        EXPECT_EQ(r.FindSegment(0).Unit_, "main.cpp");
        EXPECT_EQ(r.FindSegment(1).Unit_, std::string(255, 'u')); // at most 255 bytes
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(r.FindPublic(i).Name, m.FindPublic(i).Name);
            EXPECT_EQ(r.FindPublic(i).Address, m.FindPublic(i).Address);
        }
        for (int i = 0; i < m.LineCount(); ++i) {
            EXPECT_EQ(r.LineAt(i).Line, m.LineAt(i).Line);
            EXPECT_EQ(r.LineAt(i).Address, m.LineAt(i).Address);
        }
        EXPECT_EQ(r.EntryPoint(), 0x190u);
    }
    TMapFile m = SampleModel();
    // The minimal export drops line entries and replaces names with "segment%N" and "public%N".
    // Addresses are kept, as the 0x1300 check shows.
    const std::string c = m.Export(true, true, false);
    TMapFile r(true, c, "", 0, true, false);
    ASSERT_TRUE(r.IsValid());
    EXPECT_EQ(r.LineCount(), 0);
    EXPECT_EQ(r.FindSegment(1).Unit_, "segment%1");
    EXPECT_EQ(r.FindPublic(6).Name, "public%6");
    EXPECT_EQ(r.FindPublic(6).Address, 0x1300u);
    // The -1 means no line was found, because the minimal container stored no line entries.
    EXPECT_EQ(r.FindLine(0x20), -1); // lines exist but were not stored
}

TEST(KrlPackedDebugInfo, HideUglyItemsKeepsTheAddress)
{
    TMapFile m;
    m.AddSegment(true, false, 0, 0x100, "a.cpp", false, false);
    // With hiding on, a public that lies before the first line entry is written without a name but
    // keeps its address.
    m.AddPublic(true, "withoutLine", false, 0x08); // before the first line entry
    m.AddPublic(true, "withLine", false, 0x10);
    m.AddLineEntry(5, 0x10, false);
    TMapFile r(true, m.Export(true, false, true), "", 0, true, false);
    ASSERT_EQ(r.PublicCount(), 2);
    EXPECT_EQ(r.FindPublic(0).Name, "");
    EXPECT_EQ(r.FindPublic(0).Address, 0x08u);
    EXPECT_EQ(r.FindPublic(1).Name, "withLine");
}

// Line numbers anywhere in the int range (the readers accept them) survive the
// difference coding without overflow.
TEST(KrlPackedDebugInfo, ExtremeLineNumbersRoundTrip)
{
    TMapFile m;
    m.AddSegment(true, false, 0, 0x100, "a.cpp", false, false);
    // The step from 2147483647 to -2147483648 is -4294967295, which does not fit in 32 signed
    // bits. Yet every value must come back exactly.
    const int lines[] = {2147483647, -2147483647 - 1, 2147483647, 0, -5};
    TAddress address = 0x10;
    for (int line : lines)
        m.AddLineEntry(line, address += 4, false);
    TMapFile r(true, m.Export(true, false, false), "", 0, true, false);
    ASSERT_TRUE(r.IsValid());
    ASSERT_EQ(r.LineCount(), m.LineCount());
    for (int i = 0; i < m.LineCount(); ++i)
        EXPECT_EQ(r.LineAt(i).Line, m.LineAt(i).Line) << i;
}

TEST(KrlPackedDebugInfo, CompactIntegersAndShortNames)
{
    const struct { std::int32_t value; std::size_t bytes; } ints[] = {
        {0, 1}, {127, 1}, {-127, 1}, {128, 5}, {-128, 5}, {0x180, 5}, {-0x7FFFFFFF, 5}};
    for (const auto& c : ints) {
        const std::string b = CompactIntBytes(c.value);
        ASSERT_EQ(b.size(), c.bytes) << c.value;
        // The one-byte form is read back by sign extension. For the five-byte form, the value is
        // copied from the bytes after the marker in host order.
        std::int32_t back = static_cast<std::int8_t>(b[0]);
        if (b.size() == 5) {
            EXPECT_EQ(static_cast<std::uint8_t>(b[0]), 0x80);
            std::memcpy(&back, b.data() + 1, 4);
        }
        EXPECT_EQ(back, c.value);
    }
    // 300 bytes of two-byte characters: cut at 254, a character boundary.
    std::string umlauts;
    // Each "\xC3\xA4" is one two-byte character, so 150 of them make 300 bytes. A cut at 255 would
    // split a character, so 254 bytes are kept.
    for (int i = 0; i < 150; ++i)
        umlauts += "\xC3\xA4";
    const struct { std::string name; std::size_t kept; } names[] = {
        {"short", 5}, {std::string(255, 'x'), 255}, {std::string(300, 'x'), 255}, {umlauts, 254}};
    for (const auto& c : names) {
        // The result is one length byte followed by at most 255 bytes of the name.
        const std::string b = ShortUtf8Bytes(c.name);
        EXPECT_EQ(static_cast<std::uint8_t>(b[0]), c.kept);
        EXPECT_EQ(b.substr(1), c.name.substr(0, c.kept));
    }
}

TEST(KrlPackedDebugInfo, IdentityText)
{
    TMapFile m = SampleModel();
    const std::string c = m.Export(true, true, false);
    const std::string id = PackedIdentity(c);
    // The layout "$%8x, $%8x, $%8x" is 3 × 9 characters plus two ", " separators: 31 characters,
    // all in lower case. Old-format exports give empty text.
    ASSERT_EQ(id.size(), 31u);
    unsigned length = 0, stamp = 0, crc = 0;
    ASSERT_EQ(std::sscanf(id.c_str(), "$%8x, $%8x, $%8x", &length, &stamp, &crc), 3);
    EXPECT_EQ(length, c.size());
    EXPECT_EQ(id, [&] { std::string lower = id; for (char& ch : lower) ch = static_cast<char>(std::tolower(ch)); return lower; }());
    // DOS date of today (UTC) in the low half.
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    // The DOS date holds years since 1980 in bits 9 to 15, the month (1 to 12) in bits 5 to 8 and
    // the day in bits 0 to 4. tm_year counts from 1900, hence the - 80.
    EXPECT_EQ(stamp & 0xFFFF, static_cast<unsigned>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday));
    EXPECT_EQ(PackedIdentity(m.Export(false, false, false)), "");
}

TEST(KrlPackedDebugInfo, HostileContainersAreRefused)
{
    const std::string good = SampleModel().Export(true, false, false);
    // Version 3 needs its 34-byte header.
    for (std::size_t n = 23; n < 34; ++n) {
        std::string shortOne = good.substr(0, n);
        TMapFile r(true, shortOne, "", 0, true, false);
        EXPECT_FALSE(r.IsValid()) << n;
    }
    // Bodies whose counts reach beyond their end, and a compressed string
    // claiming 4 GB: accepted containers, empty models, no large allocation.
    std::string bigCount(4, '\xFF');
    // Read as a little-endian 32-bit count, these bytes give 0x7FFFFFFF.
    bigCount[3] = '\x7F';
    const std::string countBeyond = std::string("\x01\x00\x00\x00", 4) + "\0\0\0\0\x10\0\0\0" + bigCount;
    // The first word claims 0xFFFFFFFF as the string's size, followed by nine zero bytes.
    std::string fourGb(13, '\0');
    const std::uint32_t huge = 0xFFFFFFFF;
    std::memcpy(fourGb.data(), &huge, 4);
    for (const std::string& payload : {PackString(bigCount + "\0\0\0\0", false), PackString(countBeyond, false), fourGb}) {
        // The watch is created inside the loop, so each payload is measured alone. A maximum under
        // 1 MiB shows that the reader did not allocate by the claimed counts.
        TAllocationWatch watch;
        TMapFile r(true, Container(payload), "", 0, true, false);
        EXPECT_TRUE(r.IsValid());
        EXPECT_EQ(r.SegmentCount() + r.PublicCount() + r.LineCount(), 0);
        EXPECT_LT(gLargest, 1u << 20);
    }
}

TEST(KrlPackedDebugInfo, SymbolizerAgreesWithAddr2line)
{
    if (!HaveTool("addr2line") || !HaveTool("nm") || !HaveTool("strip"))
        GTEST_SKIP() << "binutils (addr2line, nm, strip) not installed";
    const std::string target = KRL_SYMBOL_TARGET;
    // Twenty addresses inside the functions of the target's own source.
    std::istringstream symbols(RunCommand("nm -C --defined-only " + target + " | grep ' symtarget::'"));
    std::vector<std::string> addresses;
    std::string line;
    while (std::getline(symbols, line)) {
        const unsigned long start = std::stoul(line.substr(0, line.find(' ')), nullptr, 16);
        for (unsigned long offset : {0ul, 4ul, 8ul, 13ul}) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%lx", start + offset);
            addresses.push_back(buf);
        }
    }
    addresses.resize(std::min<std::size_t>(addresses.size(), 20));
    // With four addresses per symbol, reaching 20 needs at least five matching symbols.
    ASSERT_EQ(addresses.size(), 20u);
    std::string list;
    for (const auto& a : addresses)
        list += " " + a;
    // addr2line prints "function\npath:line[ (discriminator n)]"; keep function and line.
    const auto normalize = [](const std::string& text) {
        std::istringstream in(text);
        std::string out, fn, where;
        while (std::getline(in, fn) && std::getline(in, where)) {
            where = where.substr(where.rfind(':') + 1);
            out += fn + " @" + where.substr(0, where.find(' ')) + "\n";
        }
        return out;
    };
    const std::string expected = normalize(RunCommand("addr2line -f -C -e " + target + list));
    EXPECT_EQ(normalize(RunCommand(std::string(KRL_SYMBOLIZE_TOOL) + " --dwarf " + target + list)), expected);
    // The process id in the file name keeps parallel test runs from sharing one copy.
    const auto stripped = std::filesystem::temp_directory_path() / ("krl-stripped-" + std::to_string(::getpid()));
    std::filesystem::copy_file(target, stripped, std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(std::system(("strip " + stripped.string()).c_str()), 0);
    EXPECT_EQ(RunCommand("addr2line -f -e " + stripped.string() + " " + addresses[0]).substr(0, 2), "??");
    EXPECT_EQ(normalize(RunCommand(std::string(KRL_SYMBOLIZE_TOOL) + " " + stripped.string() + list)), expected);
    std::filesystem::remove(stripped);
}

// A Release build carries line tables only; its packed information still names
// main and its line once the program is stripped.
TEST(KrlPackedDebugInfo, ReleaseBuildNamesMainWhenStripped)
{
    if (!HaveTool("nm") || !HaveTool("strip"))
        GTEST_SKIP() << "binutils (nm, strip) not installed";
    const std::string target = KRL_RELEASE_TARGET;
    // " T main$" matches only a global text symbol named exactly main.
    const std::string symbol = RunCommand("nm --defined-only " + target + " | grep ' T main$'");
    ASSERT_FALSE(symbol.empty()) << "no main in " << target;
    const std::string address = symbol.substr(0, symbol.find(' '));
    const auto stripped = std::filesystem::temp_directory_path() / ("krl-release-" + std::to_string(::getpid()));
    std::filesystem::copy_file(target, stripped, std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(std::system(("strip " + stripped.string()).c_str()), 0);
    const std::string named = RunCommand(std::string(KRL_SYMBOLIZE_TOOL) + " " + stripped.string() + " " + address);
    std::filesystem::remove(stripped);
    // The first output line is the function name, and a later line gives the unit file and line.
    EXPECT_EQ(named.substr(0, named.find('\n')), "main");
    EXPECT_NE(named.find("KrlSymbolTarget.cpp:"), std::string::npos) << named;
}

// Packing a program without debug information leaves it whole and runnable.
TEST(KrlPackedDebugInfo, ProgramWithoutDebugInfoIsKept)
{
    const std::string target = KRL_NODEBUG_TARGET;
    ASSERT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(RunCommand(target + " 3"), "6 9 4.000000\n");
}

TEST(KrlPackedDebugInfo, OwnModuleIsNamed)
{
    // This test program is not packed: its names come from its DWARF.
    TDebugInfo info;
    // The + 4 puts the address inside the function body rather than on its first byte.
    const auto here = reinterpret_cast<TAddress>(&SampleModel);
    ASSERT_TRUE(DebugInfoOfAddress(here + 4, 0, info));
    EXPECT_NE(info.PublicName.find("SampleModel"), std::string::npos) << info.PublicName;
    EXPECT_EQ(info.UnitName, "KrlPackedDebugInfoTest.cpp");
    EXPECT_GT(info.Line, 0);
    // Two addresses in one module give the same object, so the model is built once and then
    // shared.
    EXPECT_EQ(MapFileForAddress(here).get(), MapFileForAddress(here + 8).get()); // cached
}

TEST(KrlPackedDebugInfo, ReplacedModelsStayAliveForTheirHolders)
{
    const auto here = reinterpret_cast<TAddress>(&SampleModel);
    // held keeps the first model alive after the lookup replaces it.
    const auto held = MapFileForAddress(here);
    ASSERT_TRUE(held->IsValid());
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i)
                if (!MapFileForAddress(here + static_cast<TAddress>(i))->FindPublic(here).IsValid)
                    ++failures;
        });
    }
    // A new time stamp on the program file: the next lookup builds a new model.
    const timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    ASSERT_EQ(utimensat(AT_FDCWD, self.c_str(), now, 0), 0);
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    const auto fresh = MapFileForAddress(here);
    // The replacement is a new object, but the old one still answers with the same name for the
    // same address.
    EXPECT_NE(fresh.get(), held.get());
    EXPECT_EQ(held->FindPublic(here).Name, fresh->FindPublic(here).Name);
    const std::string name = ProcNameOfAddress(fresh->FindPublic(here).Address);
    // The name is the unit file followed by '.', with the function's signature after it.
    EXPECT_EQ(name.rfind("KrlPackedDebugInfoTest.cpp.", 0), 0u) << name;
    EXPECT_NE(name.find("SampleModel()"), std::string::npos) << name;
}
