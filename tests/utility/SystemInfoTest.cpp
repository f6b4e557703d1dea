// System and executable description, file routines and the memory map.

#include "utility/DocVariant.h"
#include "utility/MemoryMap.h"
#include "utility/RawUTF8List.h"
#include "utility/SystemInfo.h"

#include "UtilityTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qul;

// Tests helpers that describe the system and the executable and that read files: code page
// charsets, file name splitting, text encoding detection and decoding, compressed-content
// sniffing, Windows version naming, file and executable versions, TMemoryMap, and readers that
// must refuse what is not a regular file. Temporary files come from utiltest::TempFolder.
// ExecutableAndMachine calls InitExecutableInfo, which changes what ExecutableInfo reports for any
// later test. Reader tests run each reader on another thread through AnswersPromptly, so one that
// blocks on a FIFO fails instead of hanging. Several expectations hold only on Linux: /proc,
// /dev/zero, sparse files and the OS text.
TEST(SystemInfo, CharsetOfCodePage)
{
    const std::pair<int, int> table[] = {{874, 222},  {932, 128},  {936, 134},  {949, 129},
                                         {1250, 238}, {1251, 204}, {1253, 161}, {1254, 162},
                                         {1255, 177}, {1256, 178}, {1257, 186}, {1258, 163},
                                         {1252, 0},   {65001, 0},  {0, 0}};
    for (const auto& [codePage, charset] : table)
        EXPECT_EQ(CharsetOfCodePage(codePage), charset) << codePage;
}

TEST(SystemInfo, SplitFileNameExt)
{
    struct Case {
        std::string file, ext, name;
    };
    // The extension is the text from the last dot only when that dot lies in the last path part
    // and at most 16 characters follow it; otherwise ext is empty and name is the whole input.
    const Case cases[] = {{"report.pdf", ".pdf", "report"},
                          {"C:\\dir.x\\file", "", "C:\\dir.x\\file"},
                          {"/home/u/dir.x/file", "", "/home/u/dir.x/file"},
                          {"archive.tar.gz", ".gz", "archive.tar"},
                          {"noext", "", "noext"},
                          {"x.abcdefghijklmnop", ".abcdefghijklmnop", "x"},       // 16 after the dot
                          {"x.abcdefghijklmnopq", "", "x.abcdefghijklmnopq"},     // 17: too far
                          {"tekst.één", ".één", "tekst"},
                          {".hidden", ".hidden", ""}};
    for (const Case& c : cases) {
        // Both outputs start as "?" so a call that leaves one unset is caught.
        std::string ext = "?", name = "?";
        SplitFileNameExt(c.file, ext, name);
        EXPECT_EQ(ext, c.ext) << c.file;
        EXPECT_EQ(name, c.name) << c.file;
    }
}

TEST(SystemInfo, TextEncodingDetectionAndReading)
{
    // 0 is UTF-16 with its mark, 1 UTF-8 with its mark, 2 anything else; a mark with nothing after
    // it also gives 2.
    const std::pair<std::string, int> detect[] = {{std::string("\xFF\xFE" "a\0", 4), 0},
                                                  {"\xEF\xBB\xBF" "a", 1},
                                                  {"\xEF\xBB\xBF", 2},
                                                  {"\xFF\xFE", 2},
                                                  {"plain", 2}};
    for (const auto& [bytes, kind] : detect)
        EXPECT_EQ(DetectTextEncoding(bytes.data(), bytes.size()), kind) << utiltest::Hex(bytes);

    utiltest::TempFolder dir;
    // "Hé €" in UTF-16 LE with its signature, with an astral character (U+1F600).
    const std::string utf16("\xFF\xFE" "H\0" "\xE9\0" " \0" "\xAC\x20" "\x3D\xD8\x00\xDE", 14);
    // The last four bytes are a surrogate pair, decoded to one 4-byte UTF-8 character.
    EXPECT_EQ(AnyTextFileToRawUTF8(dir.File("u16", utf16), false), "Hé €\xF0\x9F\x98\x80");
    EXPECT_EQ(AnyTextFileToRawUTF8(dir.File("u8", "\xEF\xBB\xBFzee"), false), "zee");
    // Without a mark and with false, the bytes are read in a single-byte code page, so E9 and 80
    // become é and €; with true, the next file's bytes are taken as UTF-8 already.
    EXPECT_EQ(AnyTextFileToRawUTF8(dir.File("ansi", "caf\xE9 \x80"), false), "café €");
    EXPECT_EQ(AnyTextFileToRawUTF8(dir.File("raw", "caf\xC3\xA9"), true), "café");
    // A missing file reads as empty text.
    EXPECT_EQ(AnyTextFileToRawUTF8(dir.Path() + "/missing", true), "");
}

TEST(SystemInfo, CompressedContentSniffing)
{
    // Filler so each signature case is long enough; the gzip case with only 8 bytes shows that
    // short input is refused.
    const std::string tail(12, 'x');
    const std::pair<std::string, bool> cases[] = {
        {std::string("\x1F\x8B\x08", 3) + tail, true},            // gzip
        {std::string("\x89PNG\r\n\x1A\n", 8) + tail, true},
        {std::string("PK\x03\x04", 4) + tail, true},               // zip
        {std::string("\xFF\xD8\xFF\xE0", 4) + tail, true},         // JPEG
        {std::string("\x37\x7A\xBC\xAF", 4) + tail, true},         // 7z
        {std::string("\0\0\0\x18" "ftypisom", 12) + tail, true},   // MP4
        {std::string("\x05\0\0\0\x01\0\0\0\x06\0\0\0", 12), true}, // words 1 and 3 differ
        {std::string("\x05\0\0\0\x01\0\0\0\x05\0\0\0", 12), false},
        {"%PDF-1.4 plain text", false},
        {std::string("\x1F\x8B\x08", 3) + "12345", false},         // 8 bytes only
        {"", false}};
    for (const auto& [bytes, compressed] : cases)
        EXPECT_EQ(IsContentCompressed(bytes.data(), bytes.size()), compressed) << utiltest::Hex(bytes);
    // A null buffer is never taken as compressed, whatever the length.
    EXPECT_FALSE(IsContentCompressed(nullptr, 100));
}

TEST(SystemInfo, WindowsVersionTable)
{
    struct Case {
        int major, minor, build;
        bool workstation, x64;
        int index;
        const char* text;
    };
    // Index 0 has an empty name, which leaves two spaces in its text.
    const Case cases[] = {{10, 0, 19045, true, true, 23, "Windows 10 64bit (10.0.19045)"},
                          {10, 0, 19045, true, false, 22, "Windows 10 (10.0.19045)"},
                          {10, 0, 22631, true, true, 27, "Windows 11 64bit (10.0.22631)"},
                          {10, 0, 14393, false, true, 25, "Windows Server 2016 64bit (10.0.14393)"},
                          {10, 0, 17763, false, true, 28, "Windows Server 2019 64bit (10.0.17763)"},
                          {6, 1, 7601, true, false, 10, "Windows 7 (6.1.7601)"},
                          {6, 1, 7601, false, true, 13, "Windows Server 2008 R2 64bit (6.1.7601)"},
                          {5, 1, 2600, true, false, 2, "Windows XP (5.1.2600)"},
                          {5, 2, 3790, true, true, 3, "Windows XP 64bit (5.2.3790)"},
                          {4, 0, 1381, true, false, 0, "Windows  (4.0.1381)"}};
    // The index is passed on to WindowsVersionText with 0 as service pack; passing 3 adds SP3, as
    // the first check after the loop shows.
    for (const Case& c : cases) {
        const int index = WindowsVersionIndex(c.major, c.minor, c.build, c.workstation, c.x64, false);
        EXPECT_EQ(index, c.index) << c.text;
        EXPECT_EQ(WindowsVersionText(index, 0, c.major, c.minor, c.build), c.text);
    }
    EXPECT_EQ(WindowsVersionText(2, 3, 5, 1, 2600), "Windows XP SP3 (5.1.2600)");
    EXPECT_EQ(WindowsVersionIndex(5, 2, 3790, false, false, true), 5);
}

TEST(SystemInfo, VersionTextsAndUserAgent)
{
    // Parts 5, 30, 1, 7; Main keeps only the first two.
    TFileVersion v("/opt/calidrex/bin/calidrex.exe", 5, 30, 1, 7);
    v.SetBuildDateTime(46000.5);  // 2025-12-09 12:00
    EXPECT_EQ(v.Main, "5.30");
    EXPECT_EQ(v.Detailed(), "5.30.1.7");
    // Version32 puts major in the top 16 bits, minor in bits 8 to 15 and release in the low byte,
    // leaving out the build.
    EXPECT_EQ(v.Version32(), (5u << 16) + 30u * 256 + 1);
    EXPECT_EQ(v.BuildYear, 2025);
    EXPECT_EQ(v.BuildDateTimeString(), "2025-12-09 12:00:00");
    EXPECT_EQ(v.VersionInfo(), "calidrex.exe 5.30.1.7 (2025-12-09 12:00:00)");
    // With 23 (the 64-bit Windows 10 index in the table above) nothing follows the letter; with 22
    // (the 32-bit one) "32" is added.
    EXPECT_EQ(UserAgentText(&v, 'W', 23), "calidrex/5.30.1.7W");
    EXPECT_EQ(UserAgentText(&v, 'W', 22), "calidrex/5.30.1.7W32");
    EXPECT_EQ(UserAgentText(nullptr, 'W', 22), "");
    // The member form describes the running system, here ending in L.
    EXPECT_EQ(v.UserAgent(), "calidrex/5.30.1.7L");
    TFileVersion zero("", 0, 0, 0, 0);
    EXPECT_EQ(DetailedOrVoid(&zero), "");
    EXPECT_EQ(zero.BuildDateTimeString(), "");
    // -1.25 has date part -1 and time part 0.25 of a day, so 06:00, not the 18:00 that flooring to
    // day -2 would give.
    zero.SetBuildDateTime(-1.25);  // before day 0 the time follows the date
    EXPECT_EQ(zero.BuildDateTimeString(), "1899-12-29 06:00:00");
}

TEST(SystemInfo, FileWithoutVersionTakesItsWriteTime)
{
    utiltest::TempFolder dir;
    const std::string path = dir.File("lib.bin", "x");
    // A file without version data takes its modification time, just written, as its build time.
    const TFileVersion v(path, 1, 2, 3, 4);
    EXPECT_EQ(v.Detailed(), "1.2.3.4");
    const double now = UnixTimeToLocalDateTime(std::time(nullptr));
    // Two seconds expressed in days, the unit of these date-times.
    EXPECT_NEAR(v.BuildDateTime(), now, 2.0 / 86400);
}

TEST(SystemInfo, ExecutableAndMachine)
{
    const TExeVersion& exe = ExecutableInfo();
    EXPECT_EQ(exe.ProgramName, "test_utility");
    EXPECT_FALSE(exe.Host.empty());
    EXPECT_FALSE(exe.User.empty());
    EXPECT_NE(exe.Hash.Lo | exe.Hash.Hi, 0u);
    const THash128Rec before = exe.Hash;
    // Changes the process-wide executable info for any later test in this binary.
    InitExecutableInfo(5, 30, 0, 1);
    EXPECT_EQ(ExecutableInfo().Version->Detailed(), "5.30.0.1");
    // Only the first byte of the hash is compared.
    EXPECT_NE(ExecutableInfo().Hash.c[0], before.c[0]) << "the version enters the hash";
    const TSystemDescription& sys = SystemDescription();
    EXPECT_EQ(sys.OSVersionText.rfind("Linux ", 0), 0u) << sys.OSVersionText;
    EXPECT_NE(sys.CpuInfoText.find(" x "), std::string::npos);
}

TEST(MemoryMap, EmptyMissingAndWindows)
{
    utiltest::TempFolder dir;
    TMemoryMap map;
    ASSERT_TRUE(map.MapFile(dir.File("empty", "")));
    // An empty file maps with success but no buffer; its descriptor stays open until Close.
    EXPECT_EQ(map.Buffer(), nullptr);
    EXPECT_EQ(map.Size(), 0u);
    const int emptyFd = map.FileHandle();
    EXPECT_GE(emptyFd, 0);
    map.Close();
    // F_GETFD on a closed descriptor returns -1.
    EXPECT_EQ(fcntl(emptyFd, F_GETFD), -1) << "Close closes the owned file";

    EXPECT_FALSE(map.MapFile(dir.Path() + "/missing"));
    // A failed MapFile leaves no handle.
    EXPECT_EQ(map.FileHandle(), -1);

    // 600 bytes cycling a to z, so the content at any offset can be checked.
    std::string content(600, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + i % 26);
    const std::string path = dir.File("six", content);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Asking for 1000 bytes maps only the 600 the file holds.
    ASSERT_TRUE(map.Map(fd, 1000, 0));
    EXPECT_EQ(map.Size(), 600u);
    EXPECT_EQ(std::string(map.Buffer(), 600), content);
    // Offset 27 is not page-aligned, yet the buffer starts exactly at byte 27.
    ASSERT_TRUE(map.Map(fd, 10, 27));
    EXPECT_EQ(std::string(map.Buffer(), map.Size()), content.substr(27, 10));
    // An offset past the 600-byte end fails.
    EXPECT_FALSE(map.Map(fd, 10, 601));
    map.Close();
    EXPECT_NE(fcntl(fd, F_GETFD), -1) << "the caller's descriptor stays open";
    ::close(fd);
}

// Files of 2 GiB and more are not mapped (sparse files: no disk space used).
TEST(MemoryMap, FilesOfTwoGigabytesAndMoreAreRefused)
{
    utiltest::TempFolder dir;
    const std::string path = dir.File("sparse", "");
    // One byte below 2 GiB, exactly 2 GiB and 3 GiB; only the first may be mapped.
    for (const std::int64_t size : {(std::int64_t{1} << 31) - 1, std::int64_t{1} << 31, std::int64_t{3} << 30}) {
        SCOPED_TRACE(size);
        ASSERT_EQ(truncate(path.c_str(), size), 0);
        TMemoryMap map;
        const bool below = size < (std::int64_t{1} << 31);
        ASSERT_EQ(map.MapFile(path), below);
        if (below) {
            EXPECT_EQ(map.Size(), static_cast<std::uint64_t>(size));
            // The last byte of the sparse file reads as zero.
            EXPECT_EQ(map.Buffer()[size - 1], 0);
        } else {
            EXPECT_EQ(map.FileHandle(), -1);
        }
    }
}

namespace {

// Runs `read` on another thread. A reader still blocked after 5 s (in the open of
// a FIFO) is released by opening the FIFO for writing, so the test fails instead
// of hanging.
bool AnswersPromptly(const std::function<bool()>& read, bool& answer, const std::string& fifo)
{
    // std::launch::async forces a real thread, so wait_for can time out while read is blocked.
    auto done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
        answer = done.get();
        return true;
    }
    // O_NONBLOCK keeps this open from blocking itself; opening a write end lets a reader stuck
    // opening the FIFO go on.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);
    // Waits for the released reader to finish so its answer is still recorded.
    answer = done.get();
    return false;
}

} // namespace

TEST(FileReaders, RefuseWhatIsNotARegularFile)
{
    utiltest::TempFolder dir;
    const std::string fifo = dir.Path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Reader {
        const char* name;
        std::function<bool(const std::string&)> read;  // true when the file was taken
    };
    const Reader readers[] = {
        {"TMemoryMap::MapFile",
         [](const std::string& f) {
             TMemoryMap map;
             const bool ok = map.MapFile(f);
             // A refused file must leave no handle open.
             EXPECT_TRUE(ok || map.FileHandle() == -1) << f;
             return ok;
         }},
        {"TMemoryMap::Map",
         [](const std::string& f) {
             // O_NONBLOCK lets opening the FIFO for reading return at once, so Map itself is what
             // gets tested.
             const int fd = ::open(f.c_str(), O_RDONLY | O_NONBLOCK);
             TMemoryMap map;
             const bool ok = fd >= 0 && map.Map(fd);
             // The map is closed first; the descriptor is the caller's and is closed separately.
             map.Close();
             if (fd >= 0)
                 ::close(fd);
             return ok;
         }},
        {"TRawUTF8List::LoadFromFile", [](const std::string& f) { return TRawUTF8List().LoadFromFile(f); }},
        {"AnyTextFileToRawUTF8", [](const std::string& f) { return !AnyTextFileToRawUTF8(f, true).empty(); }},
        {"TDocVariantData::InitJSONFromFile", [](const std::string& f) { return TDocVariantData().InitJSONFromFile(f); }},
    };
    // A FIFO, an endless character device and a directory: none is a regular file.
    for (const std::string& path : {fifo, std::string("/dev/zero"), dir.Path()}) {
        for (const Reader& r : readers) {
            // Starts true, so the second check passes only when the reader answers false.
            bool taken = true;
            EXPECT_TRUE(AnswersPromptly([&] { return r.read(path); }, taken, fifo)) << r.name << " blocks on " << path;
            EXPECT_FALSE(taken) << r.name << " takes " << path;
        }
    }
}

TEST(FileReaders, TextReadersReadPseudoFilesOfUnknownSize)
{
    // /proc files report a size of 0 and have content: the text readers read
    // until the end instead of trusting the size; a memory map cannot take them.
    const std::string status = "/proc/self/status";
    // rfind from position 0 checks that the text starts with "Name:".
    EXPECT_EQ(AnyTextFileToRawUTF8(status, true).rfind("Name:", 0), 0u);
    TRawUTF8List list;
    ASSERT_TRUE(list.LoadFromFile(status));
    EXPECT_EQ(list.Get(0).rfind("Name:", 0), 0u);
    TMemoryMap map;
    EXPECT_FALSE(map.MapFile(status));
}
