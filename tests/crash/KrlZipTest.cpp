/*
 * Tests for the KrlZip helpers: CRC-32, raw deflate and inflate on fixed buffers, packed strings
 * with a 12-byte header, and zip archive creation. Where python3 or zipinfo is installed, output
 * is checked byte for byte against Python's zlib and zipfile modules and against zipinfo. File
 * tests run in a per-process temporary folder that each test creates in SetUp and deletes in
 * TearDown.
 */
#include "crash/KrlZip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using namespace krl;
namespace fs = std::filesystem;

namespace {

bool Have(const char* program)
{
    // The shell's command -v exits with status 0 only when the program is found; its output is
    // discarded.
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadFile(const fs::path& path)
{
    // When the file cannot be opened, nothing is inserted and the result is empty.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    // The temporary stream is flushed and closed at the end of the statement, before any later
    // read.
    std::ofstream(path, std::ios::binary) << bytes;
}

class KrlZipFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps concurrent test processes apart. Tests in one process reuse the
        // name, which is why TearDown removes the whole folder.
        dir = fs::temp_directory_path() / ("krlzip-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Runs a python3 program with arguments; its standard output, or "ERROR".
    std::string Python(const std::string& program, const std::string& args)
    {
        WriteFile(dir / "check.py", program);
        const fs::path out = dir / "python.out";
        const std::string cmd = "python3 " + (dir / "check.py").string() + " " + args + " > "
                              + out.string() + " 2>&1";
        // Standard error is captured too, so on failure the expected value carries the Python
        // traceback behind the ERROR prefix.
        return std::system(cmd.c_str()) == 0 ? ReadFile(out) : "ERROR " + ReadFile(out);
    }
    fs::path dir;
};

} // namespace

TEST(KrlZip, Crc32CheckValue)
{
    // 0xCBF43926 is the standard CRC-32 check value for the nine ASCII digits.
    EXPECT_EQ(Crc32Of("123456789", 9), 0xCBF43926u);
    // Crc32Update works on the un-inverted register: start from 0xFFFFFFFF, feed the pieces in
    // order, then invert once at the end.
    EXPECT_EQ(~Crc32Update(Crc32Update(0xFFFFFFFFu, "1234", 4), "56789", 5), 0xCBF43926u);
    // With no input, the initial value and the final inversion cancel to 0.
    EXPECT_EQ(Crc32Of("", 0), 0u);
}

TEST_F(KrlZipFiles, RawDeflateMatchesZlibLevelTwo)
{
    if (!Have("python3"))
        GTEST_SKIP() << "python3 is not installed";
    // A fixed seed keeps the inputs, and so the expected hex, the same on every run.
    std::mt19937 random(35);
    std::vector<std::string> inputs;
    std::string args;
    for (int i = 0; i < 20; ++i) {
        // Text-like inputs of varied length, so the matcher has work to do.
        std::string input(random() % 20000 + (i == 0 ? 0 : 1), '\0');
        const int alphabet = 2 + int(random() % 60);
        for (char& c : input)
            c = static_cast<char>('a' + random() % unsigned(alphabet));
        const fs::path file = dir / ("in" + std::to_string(i) + ".bin");
        WriteFile(file, input);
        args += " " + file.string();
        inputs.push_back(input);
    }
    // Python compresses each file with level 2, raw deflate (wbits −15) and memLevel 8, printing
    // one hex line per file. DeflateBuffer must reproduce those bytes exactly, not merely produce
    // a stream that round-trips.
    const std::string expected = Python(
        "import sys, zlib\n"
        "for name in sys.argv[1:]:\n"
        "    c = zlib.compressobj(2, zlib.DEFLATED, -15, 8)\n"
        "    print((c.compress(open(name, 'rb').read()) + c.flush()).hex())\n",
        args);
    std::string hexLines;
    for (const std::string& input : inputs) {
        // Room is input × 1.1 + 12 bytes; a 1000-byte input gets 1112.
        std::string packed(input.size() * 11 / 10 + 12, '\0');
        const auto n = DeflateBuffer(input.data(), packed.data(), std::int64_t(input.size()),
                                     std::int64_t(packed.size()));
        // A result of 0 means the deflate failed, for example for lack of room.
        ASSERT_GT(n, 0);
        packed.resize(size_t(n));
        for (unsigned char b : packed) {
            static const char digits[] = "0123456789abcdef";
            hexLines += digits[b >> 4];
            hexLines += digits[b & 15];
        }
        hexLines += '\n';
        std::string back(input.size(), '\0');
        // InflateBuffer is given exactly the decoded size, which the next test shows it requires.
        EXPECT_EQ(InflateBuffer(packed.data(), back.data(), n, std::int64_t(back.size())),
                  std::int64_t(input.size()));
        EXPECT_EQ(back, input);
    }
    EXPECT_EQ(hexLines, expected);
}

TEST(KrlZip, BufferLengthsMustFitExactly)
{
    const std::string input = "abcabcabcabcabcabc-xyz";
    std::string room(100, '\0');
    const auto n = DeflateBuffer(input.data(), room.data(), std::int64_t(input.size()), 100);
    ASSERT_GT(n, 0);
    // A destination the stream fills completely counts as too small.
    EXPECT_EQ(DeflateBuffer(input.data(), room.data(), std::int64_t(input.size()), n), 0);
    // One spare byte is enough, and the result is still the packed length n.
    EXPECT_EQ(DeflateBuffer(input.data(), room.data(), std::int64_t(input.size()), n + 1), n);
    std::string out(input.size() + 1, '\0');
    const auto size = std::int64_t(input.size());
    EXPECT_EQ(InflateBuffer(room.data(), out.data(), n, size), size);
    // Inflating succeeds only when the destination length equals the decoded size and the source
    // length equals the packed length. A smaller or larger destination, or a truncated source,
    // yields 0.
    EXPECT_EQ(InflateBuffer(room.data(), out.data(), n, size - 1), 0);
    EXPECT_EQ(InflateBuffer(room.data(), out.data(), n, size + 1), 0);
    EXPECT_EQ(InflateBuffer(room.data(), out.data(), n - 1, size), 0);
}

TEST(KrlZip, PackedStrings)
{
    const std::string text(5000, 'x');
    const std::string packed = PackString(text, true);
    ASSERT_FALSE(packed.empty());
    EXPECT_EQ(UnpackString(packed), text);
    // Flipping the low bit of each of bytes 8 to 11 must make unpacking fail, so those bytes carry
    // the CRC of the text.
    for (size_t i = 8; i < 12; ++i) {
        std::string flipped = packed;
        flipped[i] = static_cast<char>(flipped[i] ^ 0x01);
        EXPECT_EQ(UnpackString(flipped), "") << "CRC byte " << i;
    }
    std::string bigger = packed;
    // Byte 0 belongs to the stored size; raising it by one must make unpacking fail.
    bigger[0] = static_cast<char>(bigger[0] + 1);
    EXPECT_EQ(UnpackString(bigger), "");
    std::string huge = packed;
    huge[3] = '\x7F'; // a size far beyond what the data can give
    EXPECT_EQ(UnpackString(huge), "");
    const std::string empty = PackString("", false);
    ASSERT_GT(empty.size(), 12u);
    // Without the flag, even an empty string gets a 12-byte header, all zero here, followed by
    // data.
    EXPECT_EQ(empty.substr(0, 12), std::string(12, '\0'));
    EXPECT_EQ(PackString("", true), "");
    std::mt19937 random(1);
    std::string noise(256, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    // With the flag set, the test expects an empty result when packing does not shrink the input,
    // as with random noise. Without the flag, the noise is stored anyway and round-trips.
    EXPECT_EQ(PackString(noise, true), "");
    EXPECT_EQ(UnpackString(PackString(noise, false)), noise);
}

TEST_F(KrlZipFiles, ZipPassesPythonAndZipinfo)
{
    if (!Have("python3"))
        GTEST_SKIP() << "python3 is not installed";
    WriteFile(dir / "report.txt", std::string(3000, 'r') + "end");
    WriteFile(dir / "empty.bin", "");
    const fs::path archive = dir / "out.zip";
    ASSERT_TRUE(CreateZipFile(archive.string(),
                              {(dir / "report.txt").string(), (dir / "missing.txt").string(),
                               (dir / "empty.bin").string()},
                              {u"b\u00FCgreport.txt"}));
    const std::string listing = Python(
        "import os, sys, time, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "folder = os.path.dirname(sys.argv[1])\n"
        "for i, f in zip(z.infolist(), ['report.txt', 'empty.bin']):\n"
        "    t = time.localtime(os.path.getmtime(os.path.join(folder, f)))\n"
        "    assert i.date_time == t[:5] + (t[5] // 2 * 2,), (i.date_time, t)\n"
        "    assert i.compress_type == zipfile.ZIP_DEFLATED\n"
        "    print(i.filename, i.file_size, i.CRC, i.flag_bits & 0x800, len(z.read(i)))\n",
        archive.string());
    // ü appears as its two UTF-8 bytes, and the empty entry has size 0 and CRC 0.
    EXPECT_EQ(listing, "b\xC3\xBCgreport.txt 3003 " + std::to_string(Crc32Of(
                           (std::string(3000, 'r') + "end").data(), 3003))
                           + " 2048 3003\nempty.bin 0 0 2048 0\n");
    if (!Have("zipinfo"))
        GTEST_SKIP() << "zipinfo (package unzip) is not installed";
    const std::string cmd = "zipinfo -t " + archive.string() + " > " + (dir / "zi.out").string();
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    // The totals line reports two files, confirming the missing input was not archived.
    EXPECT_NE(ReadFile(dir / "zi.out").find("2 files"), std::string::npos) << ReadFile(dir / "zi.out");
}

TEST_F(KrlZipFiles, NoReadableInputLeavesNoArchive)
{
    const fs::path archive = dir / "none.zip";
    WriteFile(archive, "old");
    EXPECT_FALSE(CreateZipFile(archive.string(), {(dir / "a").string(), (dir / "b").string()}, {}));
    // When no input can be read, the call fails and any file already at the archive path is
    // removed.
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_FALSE(CreateZipFile((dir / "no-such-folder" / "x.zip").string(),
                               {(dir / "check.py").string()}, {}));
}

TEST_F(KrlZipFiles, ArchiveNamedLikeItsInputHoldsTheInput)
{
    const fs::path file = dir / "x.txt";
    const std::string text = std::string(500, 'x') + " and the rest";
    WriteFile(file, text);
    // The archive path is the input itself, and the archive must still hold the input's original
    // contents.
    ASSERT_TRUE(CreateZipFile(file.string(), {file.string()}, {}));
    const std::string zip = ReadFile(file);
    // Reads a little-endian 32-bit field at the given offset.
    const auto word = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | std::uint8_t(zip[at + std::size_t(i)]);
        return v;
    };
    // Local header: CRC at 14, packed and plain sizes at 18 and 22, name at 30.
    ASSERT_GT(zip.size(), 35u);
    EXPECT_EQ(zip.substr(0, 4), "PK\x03\x04");
    EXPECT_EQ(zip.substr(30, 5), "x.txt");
    EXPECT_EQ(word(14), Crc32Of(text.data(), text.size()));
    ASSERT_EQ(word(22), text.size());
    std::string back(text.size(), '\0');
    ASSERT_LE(35 + std::size_t(word(18)), zip.size());
    // The entry's deflate data starts at 35, the 30-byte header plus the 5-byte name, with no
    // extra field assumed.
    EXPECT_EQ(InflateBuffer(zip.data() + 35, back.data(), word(18), std::int64_t(back.size())),
              std::int64_t(text.size()));
    EXPECT_EQ(back, text);
    // Nothing is left beside the archive.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(KrlZipFiles, ArchiveThatCannotReplaceAFolderLeavesItAlone)
{
    WriteFile(dir / "in.txt", "input");
    fs::create_directories(dir / "folder.zip");
    EXPECT_FALSE(CreateZipFile((dir / "folder.zip").string(), {(dir / "in.txt").string()}, {}));
    EXPECT_TRUE(fs::is_directory(dir / "folder.zip"));
    EXPECT_EQ(ReadFile(dir / "in.txt"), "input");
    // Only the input and the folder remain, so a failed attempt leaves no stray file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}
