// Character maps (hand-built, well-formed and malformed) and subsets checked with fontTools.
#include "platform/fonts/FontLibrary.h"

#include "OutsideTool.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace fonts;

namespace {

// Appends v big-endian, high byte first: 0x1234 gives 0x12 then 0x34; bits above 16 are dropped.
void U16(std::string& s, unsigned v)
{
    s += char((v >> 8) & 0xFF);
    s += char(v & 0xFF);
}

// One format-4 segment; Delta is signed and is stored modulo 65536.
struct Segment {
    unsigned Start, End;
    int Delta;
    unsigned RangeOffset;
};

// A cmap with one platform 3 encoding 1 record and a format 4 subtable.
std::string BuildCmap(const std::vector<Segment>& segments, const std::vector<unsigned>& glyphIds,
                      int segCountX2Override = -1)
{
    std::string sub;
    // Subtable header in order: format 4, length, language, segCountX2, then searchRange,
    // entrySelector and rangeShift written as zero.
    U16(sub, 4);
    U16(sub, 0); // length, set below
    U16(sub, 0);
    // The override writes a segment count that need not match the arrays that follow.
    U16(sub, segCountX2Override >= 0 ? unsigned(segCountX2Override) : unsigned(segments.size() * 2));
    U16(sub, 0);
    U16(sub, 0);
    U16(sub, 0);
    for (const Segment& s : segments)
        U16(sub, s.End);
    // The reserved pad word between the end codes and the start codes.
    U16(sub, 0);
    for (const Segment& s : segments)
        U16(sub, s.Start);
    for (const Segment& s : segments)
        U16(sub, unsigned(s.Delta) & 0xFFFF);
    for (const Segment& s : segments)
        U16(sub, s.RangeOffset);
    for (unsigned g : glyphIds)
        U16(sub, g);
    // The length is patched in after all words are written; 2000 segments give 16 + 8 * 2000 =
    // 16016 bytes, which still fits in 16 bits.
    sub[2] = char(sub.size() >> 8);
    sub[3] = char(sub.size() & 0xFF);
    std::string cmap;
    // cmap header: version 0 and one record of platform 3, encoding 1 and a 32-bit offset of 12
    // written as two words, so the subtable follows the 12-byte header directly.
    U16(cmap, 0);
    U16(cmap, 1);
    U16(cmap, 3);
    U16(cmap, 1);
    U16(cmap, 0);
    U16(cmap, 12);
    return cmap + sub;
}

// 'A','B' by delta to 36, 37; 'a','b' through the glyph id array (50, then 0: no glyph).
std::string SampleCmap()
{
    // idRangeOffset of segment 1 (of 3): the array starts 2 words after it (segments 1 and 2 left)
    return BuildCmap({{0x41, 0x42, 36 - 0x41, 0}, {0x61, 0x62, 0, 4}, {0xFFFF, 0xFFFF, 1, 0}}, {50, 0});
}

} // namespace

TEST(FontTables, Format4CharacterMap)
{
    const TCharMap map = ReadCmapFormat4(SampleCmap());
    EXPECT_TRUE(map.Unicode);
    EXPECT_FALSE(map.Symbol);
    EXPECT_EQ(map.GlyphOf('A'), 36);
    EXPECT_EQ(map.GlyphOf('B'), 37);
    // The idRangeOffset of 4 at segment 1 points 4 bytes past itself, which is glyphIdArray[0]
    // because segment 2 lies between them; 'a' reads 50 there, and 'b' the next word, 0.
    EXPECT_EQ(map.GlyphOf('a'), 50);
    EXPECT_EQ(map.GlyphOf('b'), 0);
    EXPECT_EQ(map.GlyphOf('C'), 0);
    EXPECT_EQ(map.GlyphOf(0xFFFF), 0); // (1 + 0xFFFF) mod 65536
}

TEST(FontTables, MalformedCharacterMapsStayInsideTheTable)
{
    const std::string good = SampleCmap();
    struct Case {
        const char* what;
        std::string cmap;
    };
    std::string offsetBeyond = good;
    // Byte 11 is the low byte of the record's 32-bit offset; 0xF0 = 240 lies past the 56 bytes of
    // the sample table (12 header + 44 subtable).
    offsetBeyond[11] = char(0xF0); // subtable offset 0xF0 past the end
    std::string oddOffset = good;
    // An offset of 13 starts the subtable in the middle of a 16-bit word.
    oddOffset[11] = 13;
    // Cutting 9 bytes leaves 47, which ends inside the idRangeOffset array; 2000 segments spanning
    // all codes test the cap of one entry per 16-bit code.
    const Case cases[] = {
        {"empty", ""},
        {"truncated header", good.substr(0, 10)},
        {"truncated subtable", good.substr(0, good.size() - 9)},
        {"segCountX2 beyond the table", BuildCmap({{0x41, 0x42, 0, 0}}, {}, 0xFFFE)},
        {"idRangeOffset out of range", BuildCmap({{0x20, 0x7E, 0, 0x7000}, {0xFFFF, 0xFFFF, 1, 0}}, {})},
        {"inverted segment", BuildCmap({{0x90, 0x10, 0, 0}, {0xFFFF, 0xFFFF, 1, 0}}, {})},
        {"every segment the whole range",
         BuildCmap(std::vector<Segment>(2000, Segment{0, 0xFFFF, 0, 0}), {})},
        {"subtable offset beyond the table", offsetBeyond},
        {"odd subtable offset", oddOffset},
    };
    for (const Case& c : cases) {
        const TCharMap map = ReadCmapFormat4(c.cmap);
        // Every case, however broken, must give parallel Chars and Glyphs arrays of at most 65536
        // entries.
        EXPECT_EQ(map.Chars.size(), map.Glyphs.size()) << c.what;
        EXPECT_LE(map.Chars.size(), 65536u) << c.what;
    }
    // a range offset beyond the subtable maps to no glyph
    const TCharMap outside = ReadCmapFormat4(cases[4].cmap);
    EXPECT_EQ(outside.GlyphOf('A'), 0);
    // The truncated table may give no more than the four codes 'A', 'B', 'a' and 'b'.
    EXPECT_TRUE(ReadCmapFormat4(cases[2].cmap).Chars.size() <= 4);
}

TEST(FontTables, FilterKeepsTablesOnlyWithEightOrMore)
{
    // Version 0x00010000, numTables 6 and six zeroed 16-byte records: fewer than eight tables, so
    // the bytes come back unchanged.
    std::string tiny = "\0\1\0\0\0\6\0\0\0\0\0\0";
    tiny.resize(12 + 6 * 16, '\0');
    EXPECT_EQ(FilterFontTables(tiny), tiny);
    // Input shorter than the 12-byte directory header comes back unchanged.
    EXPECT_EQ(FilterFontTables("short"), "short");
    // numTables claims more records than there are bytes
    std::string lying("\0\1\0\0\xFF\xFF\0\0\0\0\0\0", 12);
    // 0xFFFF tables would need 12 + 16 * 65535 bytes, yet only 12 are given.
    EXPECT_EQ(FilterFontTables(lying), lying);
}

TEST(FontSubset, KeepsGlyphIdsAndOnlyTheListedTables)
{
    const auto where = MatchFace("DejaVu Sans", false, false);
    ASSERT_TRUE(where);
    const auto face = TFontFace::Load(*where);
    ASSERT_TRUE(face);
    const std::string subset = SubsetFont(face->FileData(), face->FaceIndex(), {U'A', U'B'});
    ASSERT_FALSE(subset.empty());
    const std::string program = FilterFontTables(subset);
    EXPECT_LT(program.size(), face->FileData().size() / 10);
    const QString python = PythonWithFontTools();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 with fontTools (python3-fonttools) is not installed";
    QTemporaryDir dir;
    const std::string path = dir.filePath("subset.ttf").toStdString();
    const std::string rawPath = dir.filePath("raw.ttf").toStdString();
    // The filtered program and the raw subset are written separately so the script can compare
    // their table order.
    std::ofstream(path, std::ios::binary) << program;
    std::ofstream(rawPath, std::ios::binary) << subset;
    // The script prints the glyph count, the glyphs with contours, the directory header, the table
    // tags in file-offset order, the raw subset's kept tags in its own order, and checks head's
    // checkSumAdjustment as 0xB1B0AFBA minus the sum of all words with that field zeroed.
    const char* script = R"(
import struct, sys
from fontTools.ttLib import TTFont
data = open(sys.argv[1], "rb").read()
f = TTFont(sys.argv[1])
glyf = f["glyf"]
outlined = sorted(n for n in f.getGlyphOrder() if glyf[n].numberOfContours != 0)
print("glyphs", f["maxp"].numGlyphs)
print("outlined", " ".join(outlined))
n, sr, es, rs = struct.unpack(">HHHH", data[4:12])
records = [struct.unpack(">4sLLL", data[12 + 16 * i: 28 + 16 * i]) for i in range(n)]
print("directory", n, sr, es, rs)
print("order", " ".join(r[0].decode() for r in sorted(records, key=lambda r: r[2])))
keep = {b"head", b"cvt ", b"fpgm", b"prep", b"hhea", b"maxp", b"hmtx", b"cmap", b"loca", b"glyf"}
raw = open(sys.argv[2], "rb").read()
rn = struct.unpack(">H", raw[4:6])[0]
rawrecs = [struct.unpack(">4sLLL", raw[12 + 16 * i: 28 + 16 * i]) for i in range(rn)]
print("expected", " ".join(r[0].decode() for r in sorted(rawrecs, key=lambda r: r[2]) if r[0] in keep))
head = [r for r in records if r[0] == b"head"][0][2]
zeroed = data[:head + 8] + b"\0\0\0\0" + data[head + 12:]
zeroed += b"\0" * (-len(zeroed) % 4)
total = sum(struct.unpack(">%dL" % (len(zeroed) // 4), zeroed)) & 0xFFFFFFFF
adjust = struct.unpack(">L", data[head + 8:head + 12])[0]
print("checksum", "ok" if (0xB1B0AFBA - total) & 0xFFFFFFFF == adjust else "bad")
)";
    const OutsideToolResult r =
        RunOutsideTool(python, {"-c", script, QString::fromStdString(path), QString::fromStdString(rawPath)});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const int glyphA = face->GlyphOf(u'A'), glyphB = face->GlyphOf(u'B');
    std::ostringstream expected;
    // An unchanged glyph count shows that glyph ids keep their numbers in the subset.
    expected << "glyphs " << face->Metrics().GlyphCount << "\n"
             << "outlined .notdef " << (glyphA < glyphB ? "A B" : "B A") << "\n";
    EXPECT_EQ(r.Out.substr(0, expected.str().size()), expected.str()) << r.Out;
    // Ten tables give searchRange 16 * 8 = 128, entrySelector log2(8) = 3 and rangeShift 160 - 128
    // = 32.
    EXPECT_NE(r.Out.find("directory 10 128 3 32\n"), std::string::npos) << r.Out;
    const auto order = r.Out.find("order "), expectedOrder = r.Out.find("expected ");
    ASSERT_NE(expectedOrder, std::string::npos) << r.Out;
    // The text after "order " (6 characters) and after "expected " (9 characters) up to each
    // line's end must match, so filtering keeps the tables' relative order.
    EXPECT_EQ(r.Out.substr(order + 6, r.Out.find('\n', order) - order - 6),
              r.Out.substr(expectedOrder + 9, r.Out.find('\n', expectedOrder) - expectedOrder - 9));
    EXPECT_NE(r.Out.find("checksum ok"), std::string::npos) << r.Out;
}
