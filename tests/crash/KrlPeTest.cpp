// PE reader on a hand-made PE32+ fixture (tests/data/crash/make_pe_fixture.py
// writes it and lists its exports and resources).
#include "crash/KrlPe.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace krl;

namespace {

// The whole fixture is read as bytes, and a missing file gives an empty vector.
std::vector<std::uint8_t> FixtureFile()
{
    std::ifstream in((TestDataFolder() + "/crash/mini64.dll").toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = FixtureFile();
        ASSERT_FALSE(file.empty()) << "fixture mini64.dll missing";
        // LoadPeImage lays out each section at its RVA in a buffer the size of SizeOfImage, 0x3000
        // here.
        image = LoadPeImage(file);
        ASSERT_EQ(image.size(), 0x3000u);
    }
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> image;
};

} // namespace

TEST_F(PeFixture, HeadersAndSections)
{
    // The NT headers sit at offset 0x80, the offset the DOS header points to.
    EXPECT_EQ(NtHeadersOfImage(image), image.data() + 0x80);
    EXPECT_TRUE(IsPe32Plus(image));
    EXPECT_EQ(ImageSizeOf(image), 0x3000u);
    EXPECT_EQ(ExportDirectoryOf(image), image.data() + 0x2000);
    // Directory index 1 is the import table, and an empty directory gives nullptr.
    EXPECT_EQ(DataDirectoryOf(image, 1), nullptr); // no imports
    // .text: RVA 0x1000 at file 0x200; .rdata: RVA 0x2000 at file 0x400.
    const struct { std::uint32_t rva, offset; } cases[] = {
        {0x1000, 0x200}, {0x1010, 0x210}, {0x2000, 0x400}, {0x2abc, 0xebc}, {0x0800, 0x0800}};
    for (const auto& c : cases)
        EXPECT_EQ(RvaToFileOffset(image, c.rva), c.offset) << std::hex << c.rva;
    // The loaded image holds the section bytes at their RVAs.
    EXPECT_EQ(image[0x1000], 0xC3);
    EXPECT_EQ(std::memcmp(image.data() + 0x2000, file.data() + 0x400, 0x200), 0);
}

TEST_F(PeFixture, Exports)
{
    EXPECT_EQ(FindExportedProc(image, "Alpha"), image.data() + 0x1000);
    EXPECT_EQ(FindExportedProc(image, "alpha"), nullptr); // names are case-sensitive
    EXPECT_EQ(FindExportedProc(image, "Fwd"), nullptr);   // forwarder to a module not loaded
    const struct { std::uint32_t ordinal; std::ptrdiff_t rva; } byOrdinal[] = {
        {5, 0x1000}, {6, 0x1010}, {7, 0x1020}, {8, -1}, {4, -1}, {9, -1}};
    for (const auto& c : byOrdinal)
        EXPECT_EQ(FindExportedProcByOrdinal(image, c.ordinal),
                  c.rva < 0 ? nullptr : image.data() + c.rva)
            << c.ordinal;
    const struct { std::uint32_t rva; bool readable; const char* name; } names[] = {
        {0x1000, false, "Alpha"},
        {0x1010, false, "@Unit@TClass@Method$qqrv"},
        {0x1010, true, "Unit.TClass.Method"},
        {0x1020, false, "#7"},
        {0x1030, false, ""}};
    for (const auto& c : names)
        EXPECT_EQ(ExportNameOfAddressA(image, image.data() + c.rva, c.readable), c.name);
}

TEST_F(PeFixture, Resources)
{
    // Resources are selected by {id, name} pairs for type and name. The two TKRELLIX lookups show
    // that names match without regard to case, and a wrong type (3) or unknown name gives "".
    EXPECT_EQ(ReadResourceBytes(image, {RT_RCDATA, {}}, {0, u"TKRELLIX"}), "settings-bytes");
    EXPECT_EQ(ReadResourceBytes(image, {RT_RCDATA, {}}, {0, u"tkrellix"}), "settings-bytes");
    EXPECT_EQ(ReadResourceBytes(image, {0, u"KRL"}, {0, u"EXCEPT"}), "\x01\x02\x03");
    EXPECT_EQ(ReadResourceBytes(image, {0, u"KRL"}, {0, u"CALIBRATE"}), "");
    EXPECT_EQ(ReadResourceBytes(image, {3, {}}, {0, u"EXCEPT"}), "");
}

TEST(PeReader, DamagedImagesGiveNothing)
{
    std::vector<std::uint8_t> image = LoadPeImage(FixtureFile());
    ASSERT_FALSE(image.empty());
    // Export tables pointing beyond the image.
    std::vector<std::uint8_t> bad = image;
    const std::uint32_t far = 0x7FFFFFF0;
    // In the export directory, offsets 32 and 28 hold AddressOfNames and AddressOfFunctions.
    std::memcpy(bad.data() + 0x2000 + 32, &far, 4); // AddressOfNames
    EXPECT_EQ(FindExportedProc(bad, "Alpha"), nullptr);
    std::memcpy(bad.data() + 0x2000 + 28, &far, 4); // AddressOfFunctions
    EXPECT_EQ(FindExportedProcByOrdinal(bad, 5), nullptr);
    EXPECT_EQ(ExportNameOfAddressA(bad, bad.data() + 0x1000, false), "");
    // No "MZ", a cut header, an empty buffer.
    std::vector<std::uint8_t> noMz = image;
    noMz[0] = 'X';
    EXPECT_EQ(NtHeadersOfImage(noMz), nullptr);
    // With 0x82 bytes, the DOS header is whole but only two bytes of the NT headers at 0x80
    // remain.
    EXPECT_EQ(NtHeadersOfImage(TPeImage(image.data(), 0x82)), nullptr);
    EXPECT_EQ(NtHeadersOfImage(TPeImage()), nullptr);
    // With 0x40 bytes only the DOS header remains, so no image can be laid out.
    EXPECT_TRUE(LoadPeImage(TPeImage(image.data(), 0x40)).empty());
}

TEST(PeReader, TicksSinceAcrossTheWrap)
{
    const std::uint32_t now = TickCount();
    // Unsigned subtraction wraps modulo 2^32, so TicksSince must still give about 5000 across the
    // wrap. The upper bound allows for scheduling delay.
    const std::uint32_t start = now - 5000; // wraps below 0 when the clock is young
    const std::uint32_t elapsed = TicksSince(start);
    EXPECT_GE(elapsed, 5000u);
    EXPECT_LT(elapsed, 65000u);
}
