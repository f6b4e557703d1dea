// The LZ codec, packed strings and the compression algorithm classes.

#include "utility/Compression.h"
#include "utility/Crc.h"
#include "utility/LzCodec.h"
#include "utility/QulException.h"

#include "UtilityTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

using namespace qul;
using utiltest::Bytes;
using utiltest::Hex;

namespace {

std::string Compress(const std::string& plain)
{
    // The output is sized to the bound first and then cut to the length that compression reports.
    std::string out(QulLZCompressBound(plain.size()), '\0');
    out.resize(QulLZCompress(plain.data(), plain.size(), out.data()));
    return out;
}

// Decodes into a buffer with a guard area after `room` bytes; checks the guard.
std::ptrdiff_t DecodeGuarded(const std::string& block, std::size_t room, std::string& plain, bool partial)
{
    // The 64 bytes of 0xEE past room catch any write beyond the stated destination size.
    std::string buf(room + 64, '\xEE');
    const std::ptrdiff_t n = partial ? QulLZDecompressPartial(block.data(), block.size(), buf.data(), room)
                                     : QulLZDecompress(block.data(), block.size(), buf.data(), room);
    EXPECT_EQ(buf.substr(room), std::string(64, '\xEE')) << "written past the destination";
    // A negative result (-1 on failure) leaves plain empty.
    plain = n >= 0 ? buf.substr(0, static_cast<std::size_t>(n)) : std::string();
    return n;
}

// Buffer i is chosen by i % 3: random bytes, words from the list, or a random unit of 1 to 8 bytes
// repeated up to 299 times per step. Lengths stay under 2000, except for every hundredth buffer,
// which can reach 70000.
std::string Generated(int i, std::mt19937& gen)
{
    static const char* const words[] = {"temperature", "layer", "the", "of", "fire", "ISO", "834",
                                        "concrete", "steel", "0.25", "\r\n", " ", "   ", "Calidrex"};
    std::size_t n = i % 100 == 0 ? gen() % 70001 : gen() % 2000;
    if (i < 6)
        n = i < 3 ? 0 : 70000;  // the ends of the range in every kind
    std::string s;
    s.reserve(n);
    switch (i % 3) {
    case 0:
        while (s.size() < n)
            s += static_cast<char>(gen());
        break;
    case 1:
        while (s.size() < n)
            s += words[gen() % std::size(words)];
        break;
    default:
        while (s.size() < n) {
            const std::string unit = utiltest::RandomBytes(1 + gen() % 8, gen());
            for (std::size_t k = gen() % 300; k > 0; --k)
                s += unit;
        }
    }
    // This trims what the last word or unit added past n.
    s.resize(n);
    return s;
}

} // namespace

TEST(LzCodec, FormatExamplesByteForByte)
{
    std::string abc10;
    for (int i = 0; i < 10; ++i)
        abc10 += "abc";
    const std::pair<std::string, std::string> cases[] = {
        {"abc", "030000000000616263"},
        {abc10, "1e000800000061626370450863"},
        {"", "0000"}};
    for (const auto& [plain, packed] : cases)
        EXPECT_EQ(Hex(Compress(plain)), packed) << plain;
    // The block is longer than the 100 input bytes, because every byte stays a literal.
    EXPECT_EQ(Compress(std::string(100, 'a')).size(), 118u) << "a run of one letter stays literal";
    EXPECT_EQ(Hex(Compress(std::string(40000, 'x')).substr(0, 4)), "409c0100");
    // The decompressed length is read from the four head bytes alone.
    EXPECT_EQ(QulLZDecompressedLength(Bytes("409c0100").data(), 4), 40000);
}

TEST(LzCodec, ThirtyTwoItemsEndWithAnEmptyControlWord)
{
    std::string plain;
    for (int i = 0; i < 32; ++i)
        plain += static_cast<char>('A' + i);
    const std::string block = Compress(plain);
    // The block is a 2-byte head, one control word, 32 literals and then a second control word.
    ASSERT_EQ(block.size(), 2u + 4 + 32 + 4);
    EXPECT_EQ(Hex(block.substr(block.size() - 4)), "00000000");
    std::string back;
    EXPECT_EQ(DecodeGuarded(block, plain.size(), back, false), 32);
    EXPECT_EQ(back, plain);
}

TEST(LzCodec, TenThousandGeneratedBuffersRoundTripWithinTheBound)
{
    std::mt19937 gen(1234);
    for (int i = 0; i < 10000; ++i) {
        const std::string plain = Generated(i, gen);
        const std::string block = Compress(plain);
        // The bound allows an eighth more plus 16 bytes, so a 2000-byte buffer may compress to at
        // most 2266 bytes.
        ASSERT_LE(block.size(), plain.size() + plain.size() / 8 + 16) << "buffer " << i;
        std::string back(plain.size(), '\0');
        ASSERT_EQ(QulLZDecompress(block.data(), block.size(), back.data(), back.size()),
                  static_cast<std::ptrdiff_t>(plain.size()))
            << "buffer " << i;
        ASSERT_TRUE(back == plain) << "buffer " << i;
        // Every 50th non-empty buffer is also decoded partly, to a random length below its size,
        // with the guard checked.
        if (i % 50 == 0 && !plain.empty()) {
            const std::size_t max = gen() % plain.size();
            std::string prefix;
            ASSERT_EQ(DecodeGuarded(block, max, prefix, true), static_cast<std::ptrdiff_t>(max));
            ASSERT_TRUE(prefix == plain.substr(0, max)) << "partial " << i;
        }
    }
}

TEST(LzCodec, PartialDecodingStopsInsideAMatch)
{
    // Bytes 5..20 repeat bytes 0..15: the first match spans them.
    const std::string plain = "abcdeabcdeabcdeabcdeaQRSTUVWXYZ0123";
    const std::string block = Compress(plain);
    // A block shorter than head, control word and all the literals shows that at least one match
    // was used.
    ASSERT_LT(block.size(), 2 + 4 + plain.size()) << "a match was taken";
    // A room of 10 ends inside the match. A room past the size gives the whole text, since the
    // result is the smaller of room and size.
    for (std::size_t max : {std::size_t{10}, std::size_t{5}, std::size_t{0}, plain.size() + 10}) {
        std::string prefix;
        const std::size_t want = std::min(max, plain.size());
        EXPECT_EQ(DecodeGuarded(block, max, prefix, true), static_cast<std::ptrdiff_t>(want));
        EXPECT_EQ(prefix, plain.substr(0, want));
    }
}

TEST(LzCodec, DamagedBlocksFailWithoutWritingPastTheirRoom)
{
    struct Case {
        const char* what;
        std::string block;
        std::size_t room;
    };
    const Case cases[] = {
        // 5 bytes declared, control word says item 0 is a match: no slot is filled yet.
        {"empty slot", Bytes("0500 01000000 3100"), 5},
        // "abcdef", then the slot of "abc" (0x457) with length 273 where 2 bytes remain.
        {"overlong match", Bytes("0800 40000000 616263646566 7045 ff"), 8},
        {"declared size beyond the destination", Bytes("6400 00000000") + std::string(100, 'x'), 10},
        {"data beyond the declared size", Bytes("0200 00000000 616263"), 2},
        {"block ends early", Bytes("0600 00000000 616263"), 6},
        {"cut control word", Bytes("0300 0000"), 3},
        {"cut head", Bytes("0080"), 100},
        {"cut match word", Bytes("0400 08000000 616263 70"), 4}};
    for (const Case& c : cases) {
        std::string out;
        // Each damaged block must give -1 without touching the guard area.
        EXPECT_EQ(DecodeGuarded(c.block, c.room, out, false), -1) << c.what;
    }
}

TEST(LzCodec, EveryMatchOfAValidBlockNamesAFilledSlot)
{
    // A slot outside what the decoder has entered, in an otherwise valid block.
    std::string abc10;
    for (int i = 0; i < 10; ++i)
        abc10 += "abc";
    std::string block = Compress(abc10);
    // Match word 70 45 -> 71 55: slot 0x557, which no position has entered.
    block[9] = '\x71';
    block[10] = '\x55';
    std::string out;
    EXPECT_EQ(DecodeGuarded(block, abc10.size(), out, false), -1);
}

TEST(LzCodec, LengthsBeyondTheHeadAreRefusedUnread)
{
    // A page that faults on any read stands for data of that length.
    const long page = sysconf(_SC_PAGESIZE);
    // The page cannot be read at all, so a zero result with dest untouched shows that lengths of
    // 2^31, 2^32 and 2^32 + 5 are refused before the source is touched.
    void* unreadable = mmap(nullptr, std::size_t(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(unreadable, MAP_FAILED);
    for (const std::size_t n : {std::size_t(1) << 31, std::size_t(1) << 32, (std::size_t(1) << 32) + 5}) {
        std::string dest(32, '\xEE');
        EXPECT_EQ(QulLZCompress(unreadable, n, dest.data()), 0u) << n;
        EXPECT_EQ(AlgoQulLZ().AlgoCompress(unreadable, n, dest.data()), 0u) << n;
        EXPECT_EQ(dest, std::string(32, '\xEE')) << n;
    }
    munmap(unreadable, std::size_t(page));
}

TEST(PackString, RoundTripAndRejectionOfDamage)
{
    std::mt19937 gen(99);
    for (int i = 0; i < 30; ++i) {
        const std::string plain = Generated(i, gen);
        std::string data = plain;
        // Packing with true and unpacking with false each return "qullz", and the data comes back
        // as it was.
        EXPECT_EQ(QulLZPackString(data, true), "qullz");
        EXPECT_EQ(QulLZPackString(data, false), "qullz");
        EXPECT_TRUE(data == plain);
    }
    std::string never = "this text was never packed at all";
    // A text that was never packed gives "" and is left as it stands.
    EXPECT_EQ(QulLZPackString(never, false), "");
    EXPECT_EQ(never, "this text was never packed at all");
    std::string empty;
    EXPECT_EQ(QulLZPackString(empty, false), "qullz");
}

TEST(PackString, EveryFlippedByteMakesUnpackFailAndKeepsTheData)
{
    std::string page;
    for (int i = 0; i < 40; ++i)
        page += "EMR record " + std::to_string(i * 7) + ";";
    std::string packed = page;
    ASSERT_EQ(QulLZPackString(packed, true), "qullz");
    for (std::size_t at = 0; at < packed.size(); ++at) {
        std::string damaged = packed;
        // Bit 4 of every byte is flipped in turn, head bytes included. Each time, unpacking must
        // fail and leave the damaged text as it was.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
        const std::string before = damaged;
        EXPECT_EQ(QulLZPackString(damaged, false), "") << "byte " << at;
        EXPECT_EQ(damaged, before);
    }
}

TEST(AlgoCompress, RoundTripsStoresAndRejects)
{
    TAlgoCompress& lz = AlgoQulLZ();
    EXPECT_EQ(lz.AlgoName(), "qullz");
    EXPECT_EQ(TAlgoCompress::AlgoName(nullptr), "none");
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "row " + std::to_string(i % 13) + "\r\n";

    const std::string comp = lz.Compress(text);
    // Byte 4 of the result tells apart compressed data (1) and stored data (0).
    EXPECT_EQ(comp[4], 1) << "compressed, not stored";
    EXPECT_EQ(TAlgoCompress::Algo(comp), &lz);
    EXPECT_EQ(TAlgoCompress::UncompressedSize(comp), text.size());
    for (TAlgoCompressLoad load : {TAlgoCompressLoad::aclNormal, TAlgoCompressLoad::aclSafeSlow,
                                   TAlgoCompressLoad::aclNoCrcFast})
        EXPECT_TRUE(lz.Decompress(comp, load) == text);
    // The 3 asks for three leading bytes before the plain data, which is why the check skips them.
    EXPECT_EQ(lz.Decompress(comp, TAlgoCompressLoad::aclNormal, 3).substr(3), text);

    const std::string run = lz.Compress(std::string(100, 'a'));
    EXPECT_EQ(run[4], 0) << "not 64 bytes shorter: stored";
    EXPECT_EQ(lz.Decompress(run), std::string(100, 'a'));

    const std::string png = "\x89PNG\r\n\x1a\n" + text;
    EXPECT_EQ(lz.Compress(png)[4], 0) << "already compressed content is stored";
    // With these extra arguments the same content is compressed instead of stored.
    EXPECT_EQ(lz.Compress(png, 100, false)[4], 1);

    std::string flipped = comp;
    // One flipped bit makes TryDecompress fail and clear dest. The empty input is accepted.
    flipped[20] = static_cast<char>(flipped[20] ^ 1);
    std::string dest = "old";
    EXPECT_FALSE(lz.TryDecompress(flipped, dest));
    EXPECT_TRUE(dest.empty());
    EXPECT_TRUE(lz.TryDecompress("", dest));

    // Without a copy: stored data is read in place, compressed data goes to tmp.
    std::string tmp;
    std::size_t plainLen = 0;
    const char* plain = lz.Decompress(run, plainLen, tmp);
    // The stored form is a 9-byte header followed by the plain bytes, so the pointer lands 9 bytes
    // in.
    EXPECT_EQ(plain, run.data() + 9);
    EXPECT_EQ(std::string(plain, plainLen), std::string(100, 'a'));
    plain = lz.Decompress(comp, plainLen, tmp);
    EXPECT_EQ(plain, tmp.data());
    EXPECT_EQ(std::string(plain, plainLen), text);
    // A failed decode returns null and sets the length to 0.
    EXPECT_EQ(lz.Decompress(flipped, plainLen, tmp), nullptr);
    EXPECT_EQ(plainLen, 0u);

    // Nine bytes of 1 name no algorithm. The two-argument Algo also reports whether the data is
    // stored.
    EXPECT_EQ(TAlgoCompress::Algo(std::string(9, '\1')), nullptr);
    bool stored = true;
    EXPECT_EQ(TAlgoCompress::Algo(run, stored), &lz);
    EXPECT_TRUE(stored);
}

TEST(AlgoCompress, BufferBytesAndPartialForms)
{
    TAlgoCompress& lz = AlgoQulLZ();
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "cell " + std::to_string(i % 9) + ";";
    // The destination is sized by CompressDestLen.
    std::vector<char> buf(lz.CompressDestLen(text.size()));
    const std::size_t len = lz.Compress(text.data(), text.size(), buf.data(), buf.size());
    ASSERT_GT(len, 9u);
    EXPECT_LT(len, text.size());
    // A destination of size + 8 is refused with 0, even though the compressed form found above is
    // shorter than that.
    EXPECT_EQ(lz.Compress(text.data(), text.size(), buf.data(), text.size() + 8), 0u) << "too small";
    const std::string comp(buf.data(), len);
    EXPECT_TRUE(lz.Decompress(comp) == text);

    const std::vector<std::uint8_t> bytes = lz.CompressToBytes(text);
    EXPECT_TRUE(lz.Decompress(std::string(bytes.begin(), bytes.end())) == text);

    std::string first(25, '\0');
    // The two calls differ only in the last argument: 25 gives the first 25 plain bytes, while 10
    // gives 0.
    EXPECT_EQ(lz.DecompressPartial(comp.data(), first.data(), comp.size(), 25, 25), 25u);
    EXPECT_EQ(first, text.substr(0, 25));
    EXPECT_EQ(lz.DecompressPartial(comp.data(), first.data(), comp.size(), 25, 10), 0u);
}

TEST(AlgoCompress, DataTheAlgorithmCannotTakeIsStored)
{
    // An algorithm that answers 0, as the LZ one does for data too long for its head.
    class TAlgoRefusing final : public TAlgoCompress {
    public:
        // It shares id 1 with the LZ class, so AlgoQulLZ can read the stored forms back.
        std::uint8_t AlgoID() const override { return 1; }
        const char* ClassName() const override { return "TAlgoRefusing"; }
        std::size_t AlgoCompressDestLen(std::size_t n) const override { return n; }
        std::size_t AlgoCompress(const void*, std::size_t, void*) const override { return 0; }
        std::ptrdiff_t AlgoDecompressDestLen(const void*, std::size_t) const override { return -1; }
        std::ptrdiff_t AlgoDecompress(const void*, std::size_t, void*, std::size_t) const override { return -1; }
        std::ptrdiff_t AlgoDecompressPartial(const void*, std::size_t, void*, std::size_t) const override
        {
            return -1;
        }
    } refusing;
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "cell " + std::to_string(i % 9) + ";";
    // text.size() + 9 is exactly the size of a stored copy.
    std::vector<char> buf(text.size() + 9);
    const std::size_t len = refusing.Compress(text.data(), text.size(), buf.data(), buf.size());
    const std::vector<std::uint8_t> bytes = refusing.CompressToBytes(text);
    const std::string forms[] = {refusing.Compress(text), std::string(buf.data(), len),
                                 std::string(bytes.begin(), bytes.end())};
    for (const std::string& comp : forms) {
        // All three compress forms fall back to storing, giving the text plus the 9-byte header.
        ASSERT_EQ(comp.size(), text.size() + 9);
        EXPECT_EQ(comp[4], 0) << "stored";
        EXPECT_TRUE(AlgoQulLZ().Decompress(comp) == text);
    }
}

TEST(AlgoCompress, DuplicateIdentifiersAreRefused)
{
    class TAlgoTwin final : public TAlgoCompress {
    public:
        std::uint8_t AlgoID() const override { return 1; }
        const char* ClassName() const override { return "TAlgoTwin"; }
        std::size_t AlgoCompressDestLen(std::size_t n) const override { return n; }
        std::size_t AlgoCompress(const void*, std::size_t, void*) const override { return 0; }
        std::ptrdiff_t AlgoDecompressDestLen(const void*, std::size_t) const override { return -1; }
        std::ptrdiff_t AlgoDecompress(const void*, std::size_t, void*, std::size_t) const override { return -1; }
        std::ptrdiff_t AlgoDecompressPartial(const void*, std::size_t, void*, std::size_t) const override
        {
            return -1;
        }
    };
    try {
        TAlgoCompress::Register(std::make_unique<TAlgoTwin>());
        FAIL() << "a second algorithm 1 was registered";
    } catch (const EQulException& e) {
        // The message names the new class, the id and the class that already holds it.
        EXPECT_STREQ(e.what(), "TAlgoTwin.Create: AlgoID=1 already registered by TAlgoQulLZ");
    }
    // No class is registered under id 77, so the lookup gives null.
    EXPECT_EQ(TAlgoCompress::Algo(77), nullptr);
}
