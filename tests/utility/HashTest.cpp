// crc32c, the 32-bit sum, xxHash32, processor features and random numbers.

#include "utility/Crc.h"
#include "utility/Random.h"

#include "UtilityTestSupport.h"

#include <gtest/gtest.h>

#include <numeric>
#include <set>
#include <string>
#include <thread>

using namespace qul;

namespace {

// One check value: the input bytes and their CRC-32C when starting from crc 0.
struct Crc32cCase {
    std::string data;
    std::uint32_t crc;
};

// Published CRC-32C check values (the iSCSI test vectors among them).
std::vector<Crc32cCase> Crc32cVectors()
{
    // std::iota fills up with the bytes 0 to 31 in order.
    std::string up(32, '\0');
    std::iota(up.begin(), up.end(), '\0');
    return {{"123456789", 0xE3069283u},
            {std::string(32, '\0'), 0x8A9136AAu},
            {std::string(32, '\xFF'), 0x62A8AB43u},
            {up, 0x46DD794Eu},
            {"", 0u}};
}

} // namespace

// Each vector goes through crc32c, the table path, and the SSE4.2 path when the processor has it,
// and all must give the same value.
TEST(Crc32c, PublishedVectorsOnEveryPath)
{
    for (const Crc32cCase& c : Crc32cVectors()) {
        EXPECT_EQ(crc32c(0, c.data), c.crc) << utiltest::Hex(c.data);
        EXPECT_EQ(Crc32cByTables(0, c.data.data(), c.data.size()), c.crc);
        if (HasCrc32cHardware()) {
            EXPECT_EQ(Crc32cSse42(0, c.data.data(), c.data.size()), c.crc);
        }
    }
    // Crc32cHexOfText gives the crc of a text as eight upper-case hex digits.
    EXPECT_EQ(Crc32cHexOfText("123456789"), "E3069283");
}

TEST(Crc32c, NilBufferOrZeroLengthKeepsTheCrc)
{
    // A nullptr buffer, even with a nonzero length, returns the incoming crc unchanged, as a zero
    // length does.
    EXPECT_EQ(crc32c(0x12345678u, nullptr, 5), 0x12345678u);
    EXPECT_EQ(crc32c(0x12345678u, "abc", 0), 0x12345678u);
}

TEST(Crc32c, OneWordStepOfTablesAndInstructionAgree)
{
    // The table path's one-word step from crc 0 over word 1. The instruction's step must match it
    // here and, from a nonzero crc, on words with all, none, the top or mixed bits set.
    EXPECT_EQ(Crc32cBy4ByTables(0, 1), 0xDD45AAB8u);
    if (!HasCrc32cHardware())
        GTEST_SKIP() << "processor without the SSE4.2 crc32 instruction";
    EXPECT_EQ(crc32cBy4SSE42(0, 1), 0xDD45AAB8u);
    for (std::uint32_t v : {0u, 0xFFFFFFFFu, 0x01020304u, 0x80000000u})
        EXPECT_EQ(crc32cBy4SSE42(0x9E3779B9u, v), Crc32cBy4ByTables(0x9E3779B9u, v));
}

TEST(Crc32c, TableAndHardwareAgreeOnRandomBuffersAndSplits)
{
    // Lengths up to 1500, and long ones that fill the hardware path's parallel lanes.
    for (std::uint32_t seed = 1; seed <= 64; ++seed) {
        // Seeds 1 to 60 give seed*37 mod 1500 bytes (seed 41 gives 1517 mod 1500 = 17). Seeds 61
        // to 64 give 24576*(seed-59)+seed, from 49213 up to 122944 bytes.
        const std::size_t size = seed > 60 ? 24576 * (seed - 59) + seed : seed * 37 % 1500;
        const std::string data = utiltest::RandomBytes(size, seed);
        // Unaligned starts exercise the leading byte-by-byte part.
        for (std::size_t offset : {0u, 1u, 3u}) {
            // Guards a buffer shorter than the offset.
            if (offset > data.size())
                continue;
            const char* p = data.data() + offset;
            const std::size_t n = data.size() - offset;
            const std::uint32_t whole = Crc32cByTables(0, p, n);
            if (HasCrc32cHardware()) {
                ASSERT_EQ(Crc32cSse42(0, p, n), whole) << "seed " << seed;
            }
            // The crc of the first third, passed as the start of the rest, must equal the crc of
            // the whole, so a crc can be carried across pieces.
            const std::size_t cut = n / 3;
            ASSERT_EQ(crc32c(crc32c(0, p, cut), p + cut, n - cut), whole);
        }
    }
}

TEST(Crc32c, BlockStepGivesEachLaneOneWordStep)
{
    // THash128Rec is read through c as four 32-bit lanes and through b as their 16 bytes.
    THash128Rec state{};
    state.c[0] = 1;
    state.c[1] = 2;
    state.c[2] = 3;
    state.c[3] = 4;
    THash128Rec expected = state;
    const std::uint32_t block[4] = {10, 20, 30, 40};
    for (int i = 0; i < 4; ++i)
        expected.c[i] = Crc32cBy4ByTables(expected.c[i], block[i]);
    // CrcBlockProc advances lane i by word i of the block, as four separate one-word table steps
    // would.
    CrcBlockProc(state, block);
    EXPECT_EQ(utiltest::Hex(state.b, 16), utiltest::Hex(expected.b, 16));
    THash128Rec untouched = state;
    // A block count of 0 leaves the state as it was.
    CrcBlocksProc(state, block, 0);
    EXPECT_EQ(utiltest::Hex(state.b, 16), utiltest::Hex(untouched.b, 16));
}

TEST(Hash32Sum, HandWorkedValues)
{
    struct Case {
        std::string data;
        std::uint32_t sum;
    };
    // "\x01": a = 1, b = 1 -> 1 ^ (1 << 16).
    // "\x01\0\0\0\x02": word 1 -> a 1, b 1; tail 2 -> a 3; b 4 -> 3 ^ 0x40000.
    const Case cases[] = {{std::string("\x01", 1), 0x00010001u},
                          {std::string("\x01\0\0\0\x02", 5), 0x00040003u},
                          {std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8), 0x0004FFFEu}};
    for (const Case& c : cases)
        EXPECT_EQ(Hash32Sum(c.data.data(), c.data.size()), c.sum) << utiltest::Hex(c.data);
    // A nullptr buffer gives 0 whatever the length, as an empty one does.
    EXPECT_EQ(Hash32Sum(nullptr, 10), 0u);
    EXPECT_EQ(Hash32Sum("", 0), 0u);
}

TEST(XxHash32, PublishedVectors)
{
    struct Case {
        std::string data;
        std::uint32_t hash;
    };
    const Case cases[] = {{"", 0x02CC5D05u},
                          {"a", 0x550D7456u},
                          {"abc", 0x32D153FFu},
                          {"Nobody inspects the spammish repetition", 0xE2293B2Fu}};
    for (const Case& c : cases)
        EXPECT_EQ(xxHash32(0, c.data.data(), c.data.size()), c.hash) << c.data;
}

// A processor with the crc32 instruction makes DefaultHasher match crc32c by tables; any other
// makes it match xxHash32.
TEST(DefaultHasher, IsXxHashOrCrc32cByProcessor)
{
    const std::string text = "default hasher";
    const std::uint32_t h = DefaultHasher(0, text.data(), text.size());
    if (HasCrc32cHardware())
        EXPECT_EQ(h, Crc32cByTables(0, text.data(), text.size()));
    else
        EXPECT_EQ(h, xxHash32(0, text.data(), text.size()));
}

TEST(BitCount, MatchesTheCompiler)
{
    // BitCount32 is compared with the compiler builtin on zero, all ones, both end bits and a
    // mixed word.
    for (std::uint32_t v : {0u, 1u, 0xFFFFFFFFu, 0x80000001u, 0x12345678u})
        EXPECT_EQ(BitCount32(v), __builtin_popcount(v));
}

TEST(Memory, ZeroTestsAndWipes)
{
    std::string s = "secret";
    // WipeString zeroes the text in place and keeps its length.
    WipeString(s);
    EXPECT_EQ(s, std::string(6, '\0'));
    EXPECT_TRUE(IsZeroBuffer(s.data(), s.size()));
    std::string seven(7, '\0');
    seven[6] = 1;
    EXPECT_FALSE(IsZeroBuffer(seven.data(), 7));
    // IsZeroBuffer looks only at the given length, so the nonzero seventh byte is seen only when 7
    // is passed.
    EXPECT_TRUE(IsZeroBuffer(seven.data(), 6));
    std::uint8_t h[64];
    std::fill(std::begin(h), std::end(h), 0xAA);
    // ZeroHash256 clears the first 32 bytes, and byte 32 keeps its 0xAA.
    ZeroHash256(h);
    EXPECT_TRUE(IsZeroBuffer(h, 32));
    EXPECT_EQ(h[32], 0xAA);
}

// ---- Random numbers ------------------------------------------------------------

namespace {

// The script and read position shared by ScriptedHardware and the tests. Once the script runs out,
// every call returns 7.
std::vector<std::uint32_t> gScript;
std::size_t gScriptPos = 0;
std::uint32_t ScriptedHardware() { return gScriptPos < gScript.size() ? gScript[gScriptPos++] : 7u; }

// Plays a hardware generator answering `script`, restoring the real one afterwards.
class ScriptedHardwareRandom {
public:
    // Saves the real hook and feature word. It then installs the scripted hook and sets bit 30 of
    // CPUID leaf 1 ECX, the RDRAND flag, so the random code takes the hardware generator to be
    // present.
    explicit ScriptedHardwareRandom(std::vector<std::uint32_t> script)
        : fSavedProc(HardwareRandom32Proc), fSavedEcx(CpuFeatures.Leaf1Ecx)
    {
        gScript = std::move(script);
        gScriptPos = 0;
        HardwareRandom32Proc = ScriptedHardware;
        CpuFeatures.Leaf1Ecx |= 1u << 30;
    }
    // Puts both back so later tests see the real processor and generator.
    ~ScriptedHardwareRandom()
    {
        HardwareRandom32Proc = fSavedProc;
        CpuFeatures.Leaf1Ecx = fSavedEcx;
    }

private:
    THardwareRandomFn fSavedProc;
    std::uint32_t fSavedEcx;
};

} // namespace

TEST(Random, FaultyHardwareGeneratorIsSwitchedOff)
{
    {
        // 0 then a different value: the 0 is returned.
        ScriptedHardwareRandom hw({0u, 5u});
        EXPECT_EQ(NextRandom32(), 0u);
        EXPECT_TRUE(HardwareRandomEnabled());
    }
    // A value that repeats, all zeros or all ones, switches the hardware off after exactly two
    // reads; later calls use software only.
    for (std::uint32_t stuck : {0u, 0xFFFFFFFFu}) {
        ScriptedHardwareRandom hw({stuck, stuck, 11u, 12u});
        NextRandom32();  // a software value
        EXPECT_FALSE(HardwareRandomEnabled());
        EXPECT_EQ(gScriptPos, 2u);
        NextRandom32();
        EXPECT_EQ(gScriptPos, 2u) << "the hardware is not asked again";
    }
}

TEST(Random, SoftwareGeneratorSeedsOnFirstUseAndReseedsEvery65536)
{
    // A new thread gets a generator that has not been seeded yet, so seedcount starts at 0.
    std::thread([] {
        TLecuyer& g = ThreadRandomGenerator();
        EXPECT_EQ(g.seedcount, 0u);
        g.Next();
        EXPECT_GE(g.seedcount, 1u);
        EXPECT_GT(g.s1, 1u);
        EXPECT_GT(g.s2, 7u);
        EXPECT_GT(g.s3, 15u);
        g.seedcount = 0x1FFFF;  // the next value wraps the low 16 bits
        g.Next();
        g.Next();
        EXPECT_LT(g.seedcount & 0xFFFF, 20u) << "reseeded and counting again from 1";
        std::set<std::uint32_t> values;
        for (int i = 0; i < 1000; ++i)
            values.insert(g.Next());
        // More than 990 distinct values among 1000 draws.
        EXPECT_GT(values.size(), 990u);
    }).join();
}

TEST(Random, SoftwareStepFollowsTheTauswortheRecurrence)
{
    TLecuyer g;
    g.s1 = 12345;
    g.s2 = 67890;
    g.s3 = 13579;
    // A nonzero seedcount makes Next step at once without seeding first; the step raises it to 2.
    g.seedcount = 1;
    // First step worked out by hand from the three recurrences.
    const std::uint32_t s1 = ((12345u & 0xFFFFFFFEu) << 12) ^ (((12345u << 13) ^ 12345u) >> 19);
    const std::uint32_t s2 = ((67890u & 0xFFFFFFF8u) << 4) ^ (((67890u << 2) ^ 67890u) >> 25);
    EXPECT_EQ(g.Next(), s1 ^ s2 ^ 13579u);
    EXPECT_EQ(g.seedcount, 2u);
}

TEST(Random, XorRandomChangesEveryWord)
{
    // Both the software generator and the hardware choice must change nearly every one of 64 zero
    // words.
    for (bool software : {true, false}) {
        std::vector<std::uint32_t> words(64, 0);
        XorRandom32(words.data(), static_cast<std::ptrdiff_t>(words.size()), software);
        std::set<std::uint32_t> distinct(words.begin(), words.end());
        EXPECT_GT(distinct.size(), 60u);
    }
    std::uint32_t one = 42;
    // A count of 0 leaves the word alone.
    XorRandom32(&one, 0);
    EXPECT_EQ(one, 42u);
}

TEST(Random, SecretBytesComeFromTheKernel)
{
    std::uint8_t a[32] = {}, b[32] = {};
    // Two 32-byte draws must both succeed and differ.
    ASSERT_TRUE(SecretRandomBytes(a, sizeof a));
    ASSERT_TRUE(SecretRandomBytes(b, sizeof b));
    EXPECT_NE(utiltest::Hex(a, 32), utiltest::Hex(b, 32));
}
