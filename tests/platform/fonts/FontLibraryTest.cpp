// The font layer against fontconfig's own tools and fontTools.
#include "platform/fonts/FontLibrary.h"

#include "OutsideTool.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

using namespace fonts;

namespace {

std::string Upper(std::string s)
{
    // The cast to unsigned char keeps std::toupper defined for bytes above 0x7F, which are
    // negative where char is signed.
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Returns null when MatchFace finds no face, so every caller asserts on the result before using
// it.
std::shared_ptr<const TFontFace> DejaVuSans()
{
    const auto where = MatchFace("DejaVu Sans", false, false);
    return where ? TFontFace::Load(*where) : nullptr;
}

std::string WriteTemp(const QTemporaryDir& dir, const std::string& name, const std::string& bytes)
{
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

} // namespace

// Families are compared by their upper-cased forms, so the list must be sorted without regard to
// case; "arial" may come before "Bitstream" even though 'a' is greater than 'B' in byte order.
TEST(FontLibrary, FamiliesSortedWithoutCffOnlyFamilies)
{
    const std::vector<std::string> families = InstalledTrueTypeFamilies();
    ASSERT_NE(std::find(families.begin(), families.end(), "DejaVu Sans"), families.end());
    EXPECT_TRUE(
        std::is_sorted(families.begin(), families.end(),
                       [](const std::string& a, const std::string& b) { return Upper(a) < Upper(b); }));
    for (const std::string& f : families)
        EXPECT_NE(f.front(), '@');
    // The skip comes after the checks that need no outside tool, so those checks still run on
    // machines without fontconfig.
    if (!HasProgram("fc-list"))
        GTEST_SKIP() << "fc-list (fontconfig) is not installed";
    // Families whose every face fc-list reports as CFF must not be listed.
    const OutsideToolResult r = RunOutsideTool("fc-list", {":", "family", "fontformat"});
    std::map<std::string, std::set<std::string>> formats;
    std::istringstream lines(r.Out);
    // Each line reads like "Foo,Foo Alias:fontformat=CFF"; the family is the text before the first
    // comma or colon, here "Foo", and a line without a colon or a fontformat field is ignored.
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(':');
        const auto eq = line.find("fontformat=");
        if (colon == std::string::npos || eq == std::string::npos)
            continue;
        const std::string family = line.substr(0, std::min(colon, line.find(',')));
        // The offset 11 is the length of "fontformat=", so only the format name, such as "CFF" or
        // "TrueType", is stored.
        formats[family].insert(line.substr(eq + 11));
    }
    int cffOnly = 0;
    for (const auto& [family, kinds] : formats)
        if (kinds == std::set<std::string>{"CFF"}) {
            ++cffOnly;
            EXPECT_EQ(std::find(families.begin(), families.end(), family), families.end()) << family;
        }
    // Without any CFF-only family the loop checks nothing, so the test prints a note instead of
    // failing.
    if (cffOnly == 0)
        std::cout << "no CFF-only family installed (fonts-urw-base35 has some)\n";
}

TEST(FontLibrary, WindowsNamesResolveToLiberation)
{
    const std::vector<std::string> families = InstalledTrueTypeFamilies();
    const std::pair<const char*, const char*> cases[] = {{"Arial", "Liberation Sans"},
                                                         {"Times New Roman", "Liberation Serif"},
                                                         {"Courier New", "Liberation Mono"},
                                                         {"No Such Family 1234", ""}};
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(ResolveFamilyAlias(name, families), expected) << name;
    const auto bold = MatchFace("Liberation Sans", true, false);
    ASSERT_TRUE(bold);
    // The trailing dot requires the plain bold file: a name such as LiberationSans-BoldItalic does
    // not match.
    EXPECT_NE(bold->File.find("LiberationSans-Bold."), std::string::npos) << bold->File;
}

TEST(FontLibrary, WinAnsiWidthsOfDejaVuSansMatchFontTools)
{
    const auto face = DejaVuSans();
    ASSERT_TRUE(face);
    const QString python = PythonWithFontTools();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 with fontTools (python3-fonttools) is not installed";
    QTemporaryDir dir;
    const std::string font = WriteTemp(dir, "face.ttf", face->FileData());
    // The script rounds half up, so an advance of 1229 in 2048 units becomes int(600.1 + 0.5) =
    // 600; a byte cp1252 cannot decode falls back to the same code point, and a character missing
    // from the cmap takes the advance of .notdef.
    const char* script = R"(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1], fontNumber=0)
cmap = f.getBestCmap(); hmtx = f["hmtx"]; upem = f["head"].unitsPerEm
out = []
for code in range(32, 256):
    try: ch = bytes([code]).decode("cp1252")
    except UnicodeDecodeError: ch = chr(code)
    adv = hmtx[cmap.get(ord(ch), ".notdef")][0]
    out.append(str(int(adv * 1000 / upem + 0.5)))
print(" ".join(out))
)";
    const OutsideToolResult r = RunOutsideTool(python, {"-c", script, QString::fromStdString(font)});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    std::istringstream expected(r.Out);
    // The widths start at code 32, so index 0 is the space; the script prints its 224 numbers in
    // the same order.
    const auto widths = face->WinAnsiWidths();
    for (int code = 32; code < 256; ++code) {
        int w = -1;
        expected >> w;
        EXPECT_EQ(widths[std::size_t(code - 32)], w) << "code " << code;
    }
}

TEST(FontLibrary, MetricsAndTablesOfDejaVuSans)
{
    const auto face = DejaVuSans();
    ASSERT_TRUE(face);
    const TFontMetrics& m = face->Metrics();
    EXPECT_EQ(m.UnitsPerEm, 2048);
    // Windows metrics are positive magnitudes, while the typographic descent is negative by the
    // OpenType convention.
    EXPECT_GT(m.WinAscent, 0);
    EXPECT_GT(m.WinDescent, 0);
    EXPECT_LT(m.TypoDescent, 0);
    EXPECT_FALSE(m.FixedPitch);
    EXPECT_EQ(ReadU16(face->Table("head"), 18), 2048); // unitsPerEm in the raw table
    // A tag the font lacks gives an empty table.
    EXPECT_TRUE(face->Table("zzzz").empty());
    EXPECT_EQ(face->PostScriptName(), "DejaVuSans");
    EXPECT_NE(face->GlyphOf(u'\u03B1'), 0); // Greek alpha
    const auto mono = MatchFace("DejaVu Sans Mono", false, false);
    ASSERT_TRUE(mono);
    EXPECT_TRUE(TFontFace::Load(*mono)->Metrics().FixedPitch);
}

TEST(FontTables, WidthsInThousandths)
{
    // Widths are rounded to thousandths of an em: 1229 * 1000 / 2048 = 600.1 gives 600, and units
    // per em of 0 give 0 instead of dividing.
    EXPECT_EQ(ScaledWidth(1229, 2048), 600);
    EXPECT_EQ(ScaledWidth(556, 1000), 556);
    EXPECT_EQ(ScaledWidth(1000, 2048), 488); // 488.28
    EXPECT_EQ(ScaledWidth(1, 0), 0);
    // hhea with numberOfHMetrics 2 at offset 34; hmtx: (500, lsb) (700, lsb), then two bearings
    std::string hhea(36, '\0');
    // numberOfHMetrics is the big-endian 16-bit field at offset 34, so setting its low byte 35 to
    // 2 declares two full metrics.
    hhea[35] = 2;
    // The words are big-endian: 0x01F4 = 500 and 0x02BC = 700, each followed by a zero left
    // bearing, then bare bearings for glyphs 2 and 3 of the 4 glyphs passed.
    const std::string hmtx("\x01\xF4\0\0\x02\xBC\0\0\0\0\0\0", 12);
    const THorizontalMetrics metrics(hhea, hmtx, 4);
    EXPECT_EQ(metrics.Advance(0), 500);
    EXPECT_EQ(metrics.Advance(1), 700);
    EXPECT_EQ(metrics.Advance(3), 700); // beyond numberOfHMetrics: the last advance
}
