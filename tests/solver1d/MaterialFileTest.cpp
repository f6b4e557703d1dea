// Material-property files: the format, files that end early or hold empty
// lines, limits, and the hand-over to the layer form's fields.

#include "app/CalidrexDecla.h"
#include "app/Cp1252Text.h"
#include "app/JobChecks.h"
#include "app/ResourceLocalizer.h"
#include "solver1d/MaterialFile.h"
#include "MessageRecorder.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports AddressSanitizer through __has_feature, while gcc defines __SANITIZE_ADDRESS__, so
// the check below tests both.
#define CALIDREX_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(CALIDREX_ASAN)
// AddressSanitizer's allocation hooks (gcc ships no header for them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                          void (*)(const volatile void*));
// Without this, the buffer-size test skips itself.
#define CALIDREX_MALLOC_HOOKS 1
#endif

// Found by argument lookup, so failures name the result by number.
void PrintTo(const TMaterialReadResult& r, std::ostream* os)
{
    *os << int(r);
}

namespace {

// Conductivity 3 points, specific heat 1, E-modulus 0, expansion 2, strength 50.
TMaterialProperties SampleMaterial()
{
    // The description has an empty middle line and leading and trailing spaces around non-ASCII
    // characters, so a round trip shows that all of them are kept.
    TMaterialProperties m;
    m.Description = {QStringLiteral("Beton C35/45, silica"), QString(), QStringLiteral("  \u00E9\u00EB 20 \u00B0C  ")};
    m.Density = 2412.5;
    m.Tables[MaterialConductivity] = {{20, 1.95}, {400, 1.2}, {1200, 0.55}};
    m.Tables[MaterialSpecificHeat] = {{20, 900}};
    m.Tables[MaterialExpansion] = {{20, 1.0}, {700, -0.125}};
    // Fills the strength table to exactly MaxMaterialPoints points, the limit; point p is {20p, 45
    // − 0.75p}, e.g. p = 2 gives {40, 43.5}.
    for (int p = 0; p < MaxMaterialPoints; ++p)
        m.Tables[MaterialCompressiveStrength].push_back({20.0 * p, 45 - 0.75 * p});
    return m;
}

// Written files end their lines with CRLF; e.g. "a\nb\n" becomes "a\r\nb\r\n".
QByteArray Crlf(const char* lines)
{
    return QByteArray(lines).replace("\n", "\r\n");
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // An assertion in a void helper returns only from the helper, not from the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Each test gets its own temporary folder and a recorder for the messages raised while the test
// runs.
class MaterialFile : public ::testing::Test {
protected:
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
    MessageRecorder messages;
};

} // namespace

TEST_F(MaterialFile, WrittenBytes)
{
    TMaterialProperties m;
    m.Description = {QStringLiteral("Gips \u00B0")};
    m.Density = 850;
    // The writer keeps the order it is given, so -5.5 follows 20 in the expected bytes.
    m.Tables[MaterialConductivity] = {{20, 0.25}, {-5.5, 1e-3}};
    m.Tables[MaterialCompressiveStrength] = {{20, 4}};
    // Numbers have a sign column (a space when positive), 14 decimals and a four-digit exponent;
    // columns are two spaces apart; the degree sign becomes the single byte 0xB0; an empty table
    // leaves only its title.
    EXPECT_EQ(FormatMaterialFile(m),
              Crlf("Calidrex material properties for a certain material\n"
                   "Gips \xB0\n"
                   "Specific mass\n"
                   " 8.50000000000000E+0002\n"
                   "Temperature   Heat conduction coefficients\n"
                   " 2.00000000000000E+0001  2.50000000000000E-0001\n"
                   "-5.50000000000000E+0000  1.00000000000000E-0003\n"
                   "Temperature   Specific heat\n"
                   "E-modulus\n"
                   "Expansion coefficient\n"
                   "Compression strength\n"
                   " 2.00000000000000E+0001  4.00000000000000E+0000\n"));
}

// Every table, also an empty one at the end, comes back as written.
TEST_F(MaterialFile, WriteReadRoundTrip)
{
    const TMaterialProperties m = SampleMaterial();
    ASSERT_TRUE(WriteMaterialFile(Path("c35.TempData"), m));
    TMaterialProperties back;
    ASSERT_EQ(ReadMaterialFile(Path("c35.TempData"), back), TMaterialReadResult::Ok);
    EXPECT_TRUE(back == m);
    // Compared apart from the whole struct so that a mismatch prints both lists.
    EXPECT_EQ(back.Description, m.Description);

    // Description lines that read like the file's own titles stay description.
    TMaterialProperties titled = m;
    // The description holds the density title, a number and a table title, which the reader must
    // keep as description.
    titled.Description = {QStringLiteral("Specific mass"), QStringLiteral("2400"),
                          QStringLiteral("Temperature   Specific heat")};
    ASSERT_TRUE(WriteMaterialFile(Path("titled.TempData"), titled));
    ASSERT_EQ(ReadMaterialFile(Path("titled.TempData"), back), TMaterialReadResult::Ok);
    EXPECT_TRUE(back == titled);
    EXPECT_EQ(back.Description, titled.Description);

    TMaterialProperties noStrength = m;
    // The file then ends on the strength title, and the empty last table must still read as empty.
    noStrength.Tables[MaterialCompressiveStrength].clear();
    ASSERT_TRUE(WriteMaterialFile(Path("none.TempData"), noStrength));
    ASSERT_EQ(ReadMaterialFile(Path("none.TempData"), back), TMaterialReadResult::Ok);
    EXPECT_TRUE(back.Tables[MaterialCompressiveStrength].empty());
    EXPECT_TRUE(back.Tables[MaterialEModulus].empty());
    EXPECT_TRUE(back == noStrength);
}

// Any file that stops early reads without hanging: without its density it is
// refused; cut at a line end after it, the tables read so far are kept.
TEST_F(MaterialFile, EveryTruncationEnds)
{
    const QByteArray full = FormatMaterialFile(SampleMaterial());
    // Finds the density title (15 bytes with its CRLF), then the CRLF that ends the density line,
    // and steps 2 bytes past it; a title at offset 60 gives a search from 75, and a 23-byte
    // density line gives densityEnd 100.
    const qsizetype densityEnd = full.indexOf("\r\n", full.indexOf("Specific mass\r\n") + 15) + 2;
    // Every prefix is parsed, including the empty one and the whole file; a cut inside a line
    // after the density is only required to return.
    for (qsizetype n = 0; n <= full.size(); ++n) {
        TMaterialProperties m;
        const TMaterialReadResult r = ParseMaterialFile(full.left(n), m);
        // A cut at or before the end of the density title always leaves no density to read.
        if (n <= full.indexOf("Specific mass\r\n") + 15)
            EXPECT_EQ(r, TMaterialReadResult::NotMaterial) << "first " << n << " bytes";
        else if (n >= densityEnd && full.left(n).endsWith("\r\n")) {
            ASSERT_EQ(r, TMaterialReadResult::Ok) << "first " << n << " bytes";
            EXPECT_EQ(m.Density, 2412.5);
            EXPECT_EQ(m.Description, SampleMaterial().Description);
        }
    }

    // Cut after the second conductivity point.
    const qsizetype cut = full.indexOf(" 4.00000000000000E+0002");
    TMaterialProperties m;
    // Adding 2 keeps the CRLF of the 400 °C line, so the cut falls at a line end.
    ASSERT_EQ(ParseMaterialFile(full.left(full.indexOf("\r\n", cut) + 2), m), TMaterialReadResult::Ok);
    EXPECT_EQ(m.Tables[MaterialConductivity].size(), 2u);
    // Every table after the cut comes back empty.
    for (int t = MaterialSpecificHeat; t < MaterialTableCount; ++t)
        EXPECT_TRUE(m.Tables[size_t(t)].empty());
}

// The three-dimensional window writes up to the E-modulus title only.
TEST_F(MaterialFile, FileOfTheThreeDimensionalWindow)
{
    // The bytes end right after the E-modulus title, so E-modulus, expansion and strength read as
    // empty tables.
    const QByteArray bytes = Crlf("Calidrex material properties for a certain material\n"
                                  "Isolatie\n"
                                  "Specific mass\n"
                                  " 1.50000000000000E+0002\n"
                                  "Temperature   Heat conduction coefficients\n"
                                  " 2.00000000000000E+0001  4.00000000000000E-0002\n"
                                  "Temperature   Specific heat\n"
                                  " 2.00000000000000E+0001  8.40000000000000E+0002\n"
                                  " 1.00000000000000E+0002  9.00000000000000E+0002\n"
                                  "E-modulus\n");
    TMaterialProperties m;
    ASSERT_EQ(ParseMaterialFile(bytes, m), TMaterialReadResult::Ok);
    EXPECT_EQ(m.Description, QStringList{QStringLiteral("Isolatie")});
    EXPECT_EQ(m.Density, 150);
    EXPECT_EQ(m.Tables[MaterialConductivity], (std::vector<TMaterialPoint>{{20, 0.04}}));
    EXPECT_EQ(m.Tables[MaterialSpecificHeat], (std::vector<TMaterialPoint>{{20, 840}, {100, 900}}));
    EXPECT_TRUE(m.Tables[MaterialEModulus].empty());
    EXPECT_TRUE(m.Tables[MaterialExpansion].empty());
    EXPECT_TRUE(m.Tables[MaterialCompressiveStrength].empty());
}

// Empty lines are no points; LF-only line ends and any header are accepted.
TEST_F(MaterialFile, EmptyLinesAndLooseLayout)
{
    // The first line is a header, not description, so the description comes back empty; the comma
    // in "1,5" reads as 1.5, and lines of spaces are skipped.
    const QByteArray bytes("Any header at all\n"
                           "Specific mass\n"
                           "2400\n"
                           "Temperature   Heat conduction coefficients\n"
                           "\n"
                           "  20 1,5\n"
                           "   \n"
                           "Temperature   Specific heat\n"
                           "20   900  \n"
                           "E-modulus\n"
                           "\n"
                           "20 30000\n"
                           "Expansion coefficient\n"
                           "Compression strength\n"
                           "20 40\n"
                           "\n"
                           "\n");
    TMaterialProperties m;
    ASSERT_EQ(ParseMaterialFile(bytes, m), TMaterialReadResult::Ok);
    EXPECT_TRUE(m.Description.isEmpty());
    EXPECT_EQ(m.Tables[MaterialConductivity], (std::vector<TMaterialPoint>{{20, 1.5}}));
    EXPECT_EQ(m.Tables[MaterialSpecificHeat], (std::vector<TMaterialPoint>{{20, 900}}));
    EXPECT_EQ(m.Tables[MaterialEModulus], (std::vector<TMaterialPoint>{{20, 30000}}));
    EXPECT_TRUE(m.Tables[MaterialExpansion].empty());
    EXPECT_EQ(m.Tables[MaterialCompressiveStrength], (std::vector<TMaterialPoint>{{20, 40}}));
}

TEST_F(MaterialFile, RefusedFiles)
{
    // Points 0 through MaxMaterialPoints make one row more than the limit.
    QByteArray tooMany = Crlf("h\nSpecific mass\n1\nTemperature   Heat conduction coefficients\n");
    for (int p = 0; p <= MaxMaterialPoints; ++p)
        tooMany += QByteArray::number(p) + " 1\r\n";
    // In order: an empty file, a file without the density title, one that ends after that title, a
    // point with one number, too many points, text as the density, a text pair, a number with
    // trailing letters, and three numbers on one line.
    const std::pair<QByteArray, TMaterialReadResult> cases[] = {
        {QByteArray(), TMaterialReadResult::NotMaterial},
        {Crlf("h\nno density title\n1\n"), TMaterialReadResult::NotMaterial},
        {Crlf("h\nSpecific mass\n"), TMaterialReadResult::NotMaterial},
        {Crlf("h\nSpecific mass\n1\nTemperature   Heat conduction coefficients\n20\n"),
         TMaterialReadResult::NotMaterial},
        {tooMany, TMaterialReadResult::TooManyPoints},
        // Text where a number belongs is not read as 0.
        {Crlf("h\nSpecific mass\nxyz\nTemperature   Heat conduction coefficients\n"), TMaterialReadResult::NotMaterial},
        {Crlf("h\nSpecific mass\n1\nTemperature   Heat conduction coefficients\nabc def\n"),
         TMaterialReadResult::NotMaterial},
        {Crlf("h\nSpecific mass\n1\nTemperature   Heat conduction coefficients\n20 1.9x\n"),
         TMaterialReadResult::NotMaterial},
        {Crlf("h\nSpecific mass\n1\nTemperature   Heat conduction coefficients\n20 1.9 7\n"),
         TMaterialReadResult::NotMaterial},
    };
    for (const auto& [bytes, expected] : cases) {
        // Starts as the sample so that the check after the parse shows a refused parse leaves its
        // output unchanged.
        TMaterialProperties m = SampleMaterial();
        EXPECT_EQ(ParseMaterialFile(bytes, m), expected) << bytes.toStdString();
        EXPECT_TRUE(m == SampleMaterial());
    }
    TMaterialProperties m;
    EXPECT_EQ(ReadMaterialFile(Path("none.TempData"), m), TMaterialReadResult::CannotOpen);
    EXPECT_FALSE(WriteMaterialFile(Path("no-folder/x.TempData"), SampleMaterial()));
    TMaterialProperties tooLarge = SampleMaterial();
    // One point over the limit in a table that is not last; no file may be created, so the check
    // must come before the file is opened.
    tooLarge.Tables[MaterialEModulus].assign(MaxMaterialPoints + 1, {});
    EXPECT_FALSE(WriteMaterialFile(Path("large.TempData"), tooLarge));
    EXPECT_FALSE(QFile::exists(Path("large.TempData")));
}

#ifdef CALIDREX_MALLOC_HOOKS
namespace {
std::size_t gLargestAllocation = 0;
void NoteAllocation(const volatile void*, std::size_t size)
{
    gLargestAllocation = std::max(gLargestAllocation, size);
}
void NoteFree(const volatile void*) {}
} // namespace
#endif

// A file of a few hundred bytes is read with a buffer of its size, not of the limit.
TEST_F(MaterialFile, SmallFileSmallBuffer)
{
#ifdef CALIDREX_MALLOC_HOOKS
    ASSERT_TRUE(WriteMaterialFile(Path("c35.TempData"), SampleMaterial()));
    // Static so that the hooks are installed once per process even when the test repeats; the code
    // counts a nonzero return as installed.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(NoteAllocation, NoteFree) != 0;
    ASSERT_TRUE(installed);
    // Reset after the write, so only allocations made while reading count; the limit below is 1
    // MiB.
    gLargestAllocation = 0;
    TMaterialProperties back;
    ASSERT_EQ(ReadMaterialFile(Path("c35.TempData"), back), TMaterialReadResult::Ok);
    EXPECT_LT(gLargestAllocation, std::size_t(1) << 20);
#else
    GTEST_SKIP() << "needs AddressSanitizer's allocation hooks";
#endif
}

// The layer form's fields: written from their texts, read back in the form's
// number formats.
TEST_F(MaterialFile, FormFieldsRoundTrip)
{
    UseFixedEnglishNumbers();
    AlignPrefix = QStringLiteral("-");
    TMaterialFormFields form;
    form.Memo1 = {QStringLiteral("Staal S235")};
    form.MaskEdit3 = QStringLiteral("7850");
    // The count says 2, so only the first two of the three rows are used; the 900 row does not
    // come back, and "27,3" reads as 27.3.
    form.Grids[MaterialConductivity] = {QStringLiteral("2"),
                                        {{QStringLiteral("20"), QStringLiteral("54")},
                                         {QStringLiteral("800"), QStringLiteral("27,3")},
                                         {QStringLiteral("900"), QStringLiteral("1")}}};
    form.Grids[MaterialSpecificHeat] = {QStringLiteral("1"), {{QStringLiteral("20"), QStringLiteral("440")}}};
    form.Grids[MaterialEModulus] = {QStringLiteral("0"), {}};
    form.Grids[MaterialExpansion] = {QStringLiteral("1"), {{QStringLiteral("20"), QStringLiteral("1.2")}}};
    form.Grids[MaterialCompressiveStrength] = {QStringLiteral("1"), {{QStringLiteral("20"), QStringLiteral("235")}}};
    ASSERT_TRUE(WriteMaterialPropertiesFile(Path("s235.TempData"), form));

    TMaterialFormFields read;
    ASSERT_TRUE(ReadMaterialPropertiesFile(Path("s235.TempData"), read));
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_EQ(read.Memo1, form.Memo1);
    // Read back with three decimals in the fixed English format set above.
    EXPECT_EQ(read.MaskEdit3, QStringLiteral("7850.000"));
    // First-column texts are padded to 8 characters ("20.000" plus 2 spaces, "800.000" plus 1),
    // and second-column texts in this table to 7.
    const TMaterialFormGrid conductivity{QStringLiteral("2"),
                                         {{QStringLiteral("20.000  "), QStringLiteral("54.000 ")},
                                          {QStringLiteral("800.000 "), QStringLiteral("27.300 ")}}};
    EXPECT_TRUE(read.Grids[MaterialConductivity] == conductivity);
    EXPECT_EQ(read.Grids[MaterialEModulus].Count, QStringLiteral("0"));
    EXPECT_TRUE(read.Grids[MaterialEModulus].Rows.empty());
    EXPECT_EQ(read.Grids[MaterialCompressiveStrength].Rows.at(0).second, QStringLiteral("235.000"));
    // The texts differ but the materials made from them are equal, so the values survived the
    // round trip.
    EXPECT_TRUE(MaterialFromFormFields(read) == MaterialFromFormFields(form));
}

// A table whose temperatures fall is refused, naming the line and the two
// temperatures; equal neighbours (a step) are read.
TEST_F(MaterialFile, TableWhoseTemperaturesFallIsRefusedAtItsLine)
{
    const char* head = "Calidrex material properties for a certain material\nconcrete\nSpecific mass\n2400\n"
                       "Temperature   Heat conduction coefficients\n";
    const struct {
        const char* what;
        const char* tables;
        int line; // 0: read
        double here, before;
    } cases[] = {
        {"conductivity 20, 120, 100", "20 1.3\n120 1.2\n100 1.1\n", 8, 100, 120},
        {"strength after a step", "20 1.3\n100 1.2\n100 1.1\nTemperature   Specific heat\n20 900\nE-modulus\n"
                                  "Expansion coefficient\nCompression strength\n20 35\n400 30\n300 20\n",
         16, 300, 400},
        {"a step", "20 1.3\n100 1.3\n100 1.1\n200 1.0\n", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(Path("falls.TempData"), Crlf((std::string(head) + c.tables).c_str()));
        messages.Clear();
        TMaterialProperties m;
        // The read succeeds only in the case that expects no message.
        EXPECT_EQ(ReadMaterialPropertiesFile(Path("falls.TempData"), m), c.line == 0);
        if (c.line == 0) {
            EXPECT_EQ(messages.Count(), 0);
            continue;
        }
        ASSERT_EQ(messages.Count(), 1);
        // The message names the line, then the falling temperature, then the one before it, then
        // the path on a new line.
        EXPECT_EQ(messages.messages[0].text,
                  LoadUIText(JobText::MaterialFileLine).arg(c.line) +
                      LoadUIText(JobText::TemperatureFalls).arg(c.here).arg(c.before) + QLatin1Char('\n') +
                      Path("falls.TempData"));
    }
}

// Bad files are told to the user and leave the fields as they were.
TEST_F(MaterialFile, FormFieldsKeptOnBadFiles)
{
    TMaterialFormFields form;
    form.Memo1 = {QStringLiteral("unchanged")};
    // Every row has the same temperature, which counts as a step, so the point count is the only
    // fault.
    QByteArray tooMany = Crlf("h\nSpecific mass\n1\nTemperature   Heat conduction coefficients\n");
    for (int p = 0; p <= MaxMaterialPoints; ++p)
        tooMany += "1 1\r\n";
    WriteBytes(Path("many.TempData"), tooMany);
    WriteBytes(Path("text.TempData"), "just some text\r\nwithout a density\r\n");
    const std::pair<const char*, int> cases[] = {
        {"many.TempData", 1303}, {"text.TempData", 1305}, {"missing.TempData", 938}};
    for (const auto& [name, text] : cases) {
        messages.Clear();
        TMaterialFormFields fields = form;
        EXPECT_FALSE(ReadMaterialPropertiesFile(Path(name), fields));
        // Each bad file leaves the form fields exactly as they were.
        EXPECT_TRUE(fields == form);
        ASSERT_EQ(messages.Count(), 1) << name;
        EXPECT_TRUE(messages.Has(text)) << name;
    }
    messages.Clear();
    // Writing into a folder that does not exist raises text 1304.
    EXPECT_FALSE(WriteMaterialPropertiesFile(Path("no-folder/x.TempData"), form));
    EXPECT_TRUE(messages.Has(1304));

    // A table whose temperatures fall is not written: the message names its row.
    TMaterialProperties falling = SampleMaterial();
    // The third row (300) falls below the second (400), so the fault names row 3 with 300 as the
    // temperature here and 400 as the one before.
    falling.Tables[MaterialSpecificHeat] = {{20, 900}, {400, 1000}, {300, 1100}};
    messages.Clear();
    EXPECT_FALSE(WriteMaterialPropertiesFile(Path("falling.TempData"), falling));
    EXPECT_FALSE(QFile::exists(Path("falling.TempData")));
    ASSERT_EQ(messages.Count(), 1);
    const TJobFault fault{JobField(JobText::HeatTemp, 3), LoadUIText(JobText::TemperatureFalls).arg(300).arg(400)};
    EXPECT_EQ(messages.messages[0].text, LoadUIText(1304) + Path("falling.TempData") + QLatin1Char('\n') + fault.Text());
}

// The file a save writes for the chosen name: ".TempData" kept, ".txt"
// replaced, every other name kept whole with ".TempData" after it.
TEST(MaterialSaveName, KeepsTheWholeNameOfOtherEndings)
{
    // The ".TempData" and ".txt" endings match in any case. A trailing dot gives a single dot
    // before ".TempData". Dots inside a folder or a name ("b.c", "0.3", "30.37") are kept whole.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/brick.TempData", "/a/brick.TempData"},
        {"/a/brick.tempdata", "/a/brick.tempdata"},
        {"/a/b.c/name.txt", "/a/b.c/name.TempData"},
        {"/a/name.TXT", "/a/name.TempData"},
        {"/a/name", "/a/name.TempData"},
        {"/a/name.", "/a/name.TempData"},
        {"/a/concrete 0.3", "/a/concrete 0.3.TempData"},
        {"/a/C30.37", "/a/C30.37.TempData"},
    };
    for (const auto& [chosen, written] : cases)
        EXPECT_EQ(MaterialSaveName(QString::fromLatin1(chosen)), QString::fromLatin1(written)) << chosen;
}
