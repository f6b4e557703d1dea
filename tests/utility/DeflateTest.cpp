// Adler-32, CRC-32 and deflate into a stream.

#include "utility/Deflate.h"
#include "utility/QulException.h"

#include "UtilityTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <streambuf>

using namespace qul;

namespace {

// Counts the writes it receives.
class CountingBuf : public std::stringbuf {
public:
    // Counts xsputn calls; each ostream::write reaches it once.
    int writes = 0;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        ++writes;
        // The bytes are still stored, so str() holds the whole output.
        return std::stringbuf::xsputn(s, n);
    }
};

// Inflates a file with Python's zlib; wbits 15 zlib format, -15 raw.
bool PythonInflate(const std::string& path, int wbits, std::string& out)
{
    // The path goes in as sys.argv[1]. Well-known zlib meaning: wbits 15 expects the zlib header
    // and checksum, and -15 expects raw deflate.
    const std::string cmd = "python3 -c \"import sys,zlib; sys.stdout.buffer.write(zlib.decompress("
                            "open(sys.argv[1],'rb').read(), "
        + std::to_string(wbits) + "))\" " + path;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return false;
    char buf[65536];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    // pclose gives 0 only when Python exited cleanly, so a failed decompress returns false even
    // after partial output.
    return pclose(p) == 0;
}

// The exit status is 0 only when python3 runs and imports zlib.
bool HavePython() { return std::system("python3 -c 'import zlib' >/dev/null 2>&1") == 0; }

} // namespace

TEST(Checksums, PublishedValues)
{
    EXPECT_EQ(Adler32Update(1, "abc", 3), 0x024D0127u);
    EXPECT_EQ(Adler32Update(1, "Wikipedia", 9), 0x11E60398u);
    EXPECT_EQ(Crc32UpdateFast(0, "abc", 3), 0x352441C2u);
    EXPECT_EQ(Crc32UpdateFast(0, "123456789", 9), 0xCBF43926u);
    // Feeding "1234" and then "56789" through the running value equals one pass over "123456789".
    EXPECT_EQ(Crc32UpdateFast(Crc32UpdateFast(0, "1234", 4), "56789", 5), 0xCBF43926u);
    EXPECT_EQ(Crc32UpdateFast(0xDEADBEEFu, nullptr, 5), 0xDEADBEEFu);
    EXPECT_EQ(Crc32UpdateFast(0xDEADBEEFu, "x", 0), 0xDEADBEEFu);
    // Adler32Update with a null buffer returns 1, the start value, while the CRC returns its input
    // unchanged.
    EXPECT_EQ(Adler32Update(0xDEADBEEFu, nullptr, 5), 1u);
}

TEST(Deflate, EmptyInputGivesTheEmptyZlibStream)
{
    std::ostringstream out;
    // The count returned is the number of bytes written to the stream.
    EXPECT_EQ(CompressStream("", 0, out, 7, true), 8u);
    EXPECT_EQ(utiltest::Hex(out.str()), "78da030000000001");
}

TEST(Deflate, RandomDataInflatesWithPythonInBothFormats)
{
    if (!HavePython())
        GTEST_SKIP() << "python3 with zlib is not installed";
    utiltest::TempFolder dir;
    const std::string data = utiltest::RandomBytes(300 * 1024, 20);
    for (bool zlibFormat : {true, false}) {
        CountingBuf buf;
        std::ostream out(&buf);
        // 300 KB of random bytes does not shrink, so the output spans at least three 128 KB chunks
        // (300 / 128 ≈ 2.3, rounded up).
        const std::uint64_t written = CompressStream(data.data(), data.size(), out, 7, zlibFormat);
        EXPECT_EQ(written, buf.str().size());
        EXPECT_GE(buf.writes, 3) << "128 KB chunks";
        const std::string path = dir.File(zlibFormat ? "z.bin" : "raw.bin", buf.str());
        std::string back;
        ASSERT_TRUE(PythonInflate(path, zlibFormat ? 15 : -15, back));
        EXPECT_TRUE(back == data) << "round trip of " << (zlibFormat ? "zlib" : "raw") << " format";
    }
}

TEST(Deflate, TextShrinksAndALargerChunkIsHonoured)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i % 97) + " of the report\r\n";
    CountingBuf buf;
    std::ostream out(&buf);
    // The last argument raises the chunk to 1 MB. About 20000 short lines compress below a fifth
    // of their size, far under 1 MB, so one write suffices.
    const std::uint64_t written = CompressStream(text.data(), text.size(), out, 7, true, 1 << 20);
    EXPECT_LT(written, text.size() / 5);
    EXPECT_EQ(buf.writes, 1);
    // zlib's own inflate gives the text back.
    std::string back(text.size(), '\0');
    // uncompress reads backLen as the room in the buffer and sets it to the bytes produced.
    uLongf backLen = static_cast<uLongf>(back.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(back.data()), &backLen,
                         reinterpret_cast<const Bytef*>(buf.str().data()), static_cast<uLong>(written)),
              Z_OK);
    EXPECT_TRUE(back == text);
}

// A level zlib refuses to start with gives 0 and writes nothing; a destination
// that fails while writing raises.
TEST(Deflate, RefusedStartGivesNothingAndAFailingDestinationRaises)
{
    // zlib accepts levels -1 to 9 only, so each of these fails when the stream starts.
    for (int level : {10, 42, -2}) {
        std::ostringstream out;
        EXPECT_EQ(CompressStream("abc", 3, out, level, true), 0u) << level;
        EXPECT_TRUE(out.str().empty()) << level;
    }
    std::ostringstream broken;
    // badbit makes every write fail, which CompressStream turns into EQulZipException.
    broken.setstate(std::ios::badbit);
    EXPECT_THROW(CompressStream("abc", 3, broken, 7, true), EQulZipException);
}

TEST(Deflate, ErrorNamesAndChecks)
{
    const std::pair<int, const char*> names[] = {
        {Z_VERSION_ERROR, "Z_VERSION_ERROR"}, {Z_BUF_ERROR, "Z_BUF_ERROR"},
        {Z_MEM_ERROR, "Z_MEM_ERROR"},         {Z_DATA_ERROR, "Z_DATA_ERROR"},
        {Z_STREAM_ERROR, "Z_STREAM_ERROR"},   {Z_ERRNO, "Z_ERRNO"},
        {7, "7"}};
    // A code without a name is written as its number.
    for (const auto& [code, name] : names)
        EXPECT_EQ(ZlibErrorName(code), name);
    EXPECT_EQ(CheckZlibResult(Z_BUF_ERROR, {Z_OK, Z_BUF_ERROR}, "x"), Z_BUF_ERROR);
    // Z_MEM_ERROR maps to std::bad_alloc, and other refused codes to EQulZipException.
    EXPECT_THROW(CheckZlibResult(Z_MEM_ERROR, {Z_OK}, "x"), std::bad_alloc);
    EXPECT_THROW(CheckZlibResult(Z_DATA_ERROR, {Z_OK}, "x"), EQulZipException);
    // The library's callers catch one exception class.
    EXPECT_THROW(CheckZlibResult(Z_STREAM_ERROR, {Z_OK}, "x"), EQulException);
    z_stream s{};
    ASSERT_TRUE(DeflateInitStream(s, 6, false));
    // Frees what DeflateInitStream allocated in s.
    deflateEnd(&s);
}
