// Report conventions: name, paragraph prefixes and style codes, text escaping,
// the frame, and echo layouts that the golden report does not reach.

#include "app/CalidrexDecla.h"
#include "app/BuildSwitches.h"
#include "app/JobFileName.h"
#include "report/CalidrexUitvoer.h"
#include "app/Cp1252Text.h"
#include "ReportTestSupport.h"
#include "app/ResourceLocalizer.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One row of StyleCodesAndPrefix: the arguments given to ReportStyleCode and the rich-text code it
// must return. Size and colour are held as int here and narrowed to std::uint8_t at the call.
struct TStyleCase {
    const char* font;
    int size, colour;
    bool italic, bold, underline;
    const char* rtf;
};

// Lines joined by line feeds.
std::string Lines(const QStringList& lines)
{
    // Joins without a trailing line feed, so an expectation ending on an empty line lists a final
    // QString(): {"a", ""} gives "a\n".
    return lines.join(QLatin1Char('\n')).toStdString();
}

// The report's lines between the line holding `from` and the next line holding
// `to` (both excluded), CR LF removed.
std::string LinesBetween(const QByteArray& report, const QString& from, const QString& to)
{
    // The report is decoded from Windows-1252 before it is split, so texts such as °C compare as
    // QString. It is split on CR LF only, so a bare LF stays inside its line.
    const QStringList lines = FromWindows1252(report).split(QStringLiteral("\r\n"));
    QStringList out;
    bool inside = false;
    for (const QString& line : lines) {
        // `to` is tested only once inside, and before anything is collected. The `from` line is
        // therefore never kept, and the first later line holding `to` ends the slice even if it
        // also holds `from`.
        if (inside && line.contains(to))
            return out.join(QLatin1Char('\n')).toStdString();
        if (inside)
            out << line;
        else if (line.contains(from))
            inside = true;
    }
    // Reached when `from` never appears or no later line holds `to`. A readable marker, rather
    // than the lines gathered so far, lets the failing EXPECT_EQ show which bounds were missed.
    return "<no lines between: " + from.toStdString() + " and " + to.toStdString() + ">";
}

} // namespace

TEST(ReportFormat, StyleCodesAndPrefix)
{
    const TStyleCase cases[] = {
        {"Courier New", 10, 0, false, false, false, "\\par \\plain\\f3\\fs20\\cf0 "},
        {"Times New Roman", 18, 1, false, true, false, "\\par \\plain\\f4\\fs36\\cf1\\b "},
        {"Times New Roman", 12, 2, true, true, true, "\\par \\plain\\f4\\fs24\\cf2\\b\\i\\ul "},
        {"MS Sans Serif", 1, 3, true, false, false, "\\par \\plain\\f0\\fs2\\cf3\\i "},
        {"Arial", 9, 0, false, false, true, "\\par \\plain\\f5\\fs18\\cf0\\ul "},
        {"Symbol", 11, 0, false, false, false, "\\par \\plain\\f1\\fs22\\cf0 "},
        {"System", 13, 0, false, false, false, "\\par \\plain\\f2\\fs26\\cf0 "},
        {"courier new", 10, 0, false, false, false, "\\par \\plain\\fs20\\cf0 "},
    };
    for (const TStyleCase& c : cases) {
        ReportAsRtf = true;
        EXPECT_EQ(ReportStyleCode(QString::fromLatin1(c.font), std::uint8_t(c.size), std::uint8_t(c.colour), c.italic,
                                  c.bold, c.underline),
                  QString::fromLatin1(c.rtf));
        // In plain text every case gives an empty string, whatever its font or flags.
        ReportAsRtf = false;
        EXPECT_EQ(ReportStyleCode(QString::fromLatin1(c.font), std::uint8_t(c.size), std::uint8_t(c.colour), c.italic,
                                  c.bold, c.underline),
                  QString());
    }
    ReportAsRtf = true;
    EXPECT_EQ(ReportLinePrefix(), QStringLiteral("\\par "));
    ReportAsRtf = false;
    EXPECT_EQ(ReportLinePrefix(), QString());
}

TEST(ReportFormat, ReportNameReplacesTheJobExtensionOrAppendsToTheWholeName)
{
    // Only the last suffix is replaced, and only when it is the job extension, matched without
    // case (.CALIDREX). .Calidrex3D and .txt are kept and get .TMU appended, and a name already
    // ending in .TMU comes back unchanged rather than doubled. The dot in the directory v1.5 is
    // not taken as an extension.
    const std::pair<const char*, const char*> cases[] = {
        {"/jobs/wall.Calidrex", "/jobs/wall.TMU"},
        {"/jobs/wall.CALIDREX", "/jobs/wall.TMU"},
        {"/jobs/wall.v2.Calidrex", "/jobs/wall.v2.TMU"},
        {"/jobs/v1.5/wall", "/jobs/v1.5/wall.TMU"},
        {"/jobs/wall.TMU", "/jobs/wall.TMU"},
        {"Naamloos", "Naamloos.TMU"},
        // a name without the job extension keeps all of it
        {"/jobs/slab 0.3", "/jobs/slab 0.3.TMU"},
        {"/jobs/slab 0.4", "/jobs/slab 0.4.TMU"},
        {"/jobs/wall.txt", "/jobs/wall.txt.TMU"},
        {"/jobs/col.Calidrex3D", "/jobs/col.Calidrex3D.TMU"},
    };
    for (const auto& [job, report] : cases)
        EXPECT_EQ(ReportFileOf(QString::fromUtf8(job)), QString::fromUtf8(report));
}

TEST(ReportFormat, TextsAreEscapedInRichTextOnly)
{
    // Mixes the three RTF specials, three characters that Windows-1252 has (degree, e acute, euro)
    // and two it lacks: a Greek alpha and a character beyond 16 bits, which is held as a surrogate
    // pair.
    const QString text = QStringLiteral("a{b}c\\d \u00B0\u00E9\u20AC \u03B1\U0001F525");
    ReportAsRtf = true;
    EXPECT_EQ(ReportTextBytes(text), QByteArray("a\\{b\\}c\\\\d \\'b0\\'e9\\'80 \\u945?\\u-10179?\\u-8923?"));
    ReportAsRtf = false;
    EXPECT_EQ(ReportTextBytes(text), QByteArray("a{b}c\\d \xB0\xE9\x80 ??"));
}

TEST(ReportFormat, EchoFrameAndClosingLine)
{
    QTemporaryDir dir;
    // Fixes which texts the echo loads, so that the literal heading and closing lines below match.
    LanguageOffset = 20000;
    ReportAsRtf = true;
    JobFileName = dir.filePath(QStringLiteral("echo.Calidrex"));
    // With false the echo is written as a finished document. The call also points JobFileName at
    // the report, which the next check relies on.
    ASSERT_TRUE(WriteReportInputEcho(false));
    const QString report = dir.filePath(QStringLiteral("echo.TMU"));
    EXPECT_EQ(JobFileName, report);
    const QByteArray rtf = FileBytes(report);
    // The order of the font table gives ReportStyleCode's \f numbers, and the order of the colour
    // table its \cf numbers. The first paragraph is the heading, in the 18-point bold colour-1
    // style from StyleCodesAndPrefix.
    EXPECT_TRUE(rtf.startsWith(
        "{\\rtf1\\ansi\\deff0\\deftab720{\\fonttbl{\\f0\\fnil MS Sans Serif;}{\\f1\\fnil Symbol;}{\\f2\\fswiss\\fprq2 "
        "System;}{\\f3\\fnil Courier New;}{\\f4\\fnil Times New Roman;}{\\f5\\fnil Arial;}}\r\n"
        "{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;\\red0\\green128\\blue0;\\red0\\green0\\blue255;}\r\n"
        "\\par \\plain\\f4\\fs36\\cf1\\b ****   C a l i d r e x  **** -- 1D --\r\n"));
    // The document ends with an empty paragraph and then the closing brace of the outer group.
    EXPECT_TRUE(rtf.endsWith("\\par *** End of input data\r\n\\par }\r\n"));
    // Streaming the fault text makes a failure name the structural problem instead of only
    // reporting false.
    EXPECT_TRUE(RtfStructureFault(rtf).isEmpty()) << qPrintable(RtfStructureFault(rtf));
    // The saved path is compared in its escaped form, because a path holding a backslash or a
    // brace is escaped like any other text.
    EXPECT_TRUE(rtf.contains("\r\n\\par Saved at: " + ReportTextBytes(report) + "\r\n"));

    // An echo with results to follow leaves the document open, in a scratch
    // file of its own beside the finished report, which stays until the new
    // one is whole.
    ASSERT_TRUE(WriteReportInputEcho(true));
    // Exactly one scratch file exists in the directory, the one named by PartialReportFileName.
    EXPECT_EQ(PartFiles(dir.path()), QStringList{QFileInfo(PartialReportFileName()).fileName()});
    // The scratch echo stops at the last input line, without the closing paragraph and brace, so
    // that results can be appended to it.
    EXPECT_TRUE(FileBytes(PartialReportFileName()).endsWith("\\par *** End of input data\r\n"));
    // The finished report from the first call is unchanged, byte for byte.
    EXPECT_EQ(FileBytes(report), rtf);

    ReportAsRtf = false;
    ASSERT_TRUE(WriteReportInputEcho(false));
    const QByteArray plain = FileBytes(report);
    // Plain text opens directly with the heading, with no font or colour tables.
    EXPECT_TRUE(plain.startsWith("****   C a l i d r e x  **** -- 1D --\r\n\r\nDate is: "));
    EXPECT_TRUE(plain.endsWith("\r\n*** End of input data\r\n"));
    // No RTF markup may appear in the plain report.
    EXPECT_FALSE(plain.contains('{'));
    EXPECT_FALSE(plain.contains('\\'));
}

// A cavity changes the layer table and the thermal tables and leaves out the
// mechanical tables; the water letter follows the language.
TEST(ReportFormat, CavityLayersInTheEcho)
{
    QTemporaryDir dir;
    // Makes the printed numbers match the literal rows below.
    UseFixedEnglishNumbers();
    BuildOneLayerJob();
    // Layer 1 keeps what BuildOneLayerJob gave it (the 2400.0, 0.200, 20.0 row); layers 2 and 3
    // are filled in here.
    LayerCount = 3;
    for (int L = 2; L <= 3; ++L) {
        // Thickness and density scale with the layer number: layer 2 gets 0.100 and 2.4, and layer
        // 3 gets 0.150 and 3.6, as the rows below show.
        LayerThickness[L] = 0.05 * L;
        LayerDensity[L] = 1.2 * L;
        LayerStartTemperature[L] = 15;
        // One conductivity point beside three specific-heat points gives tables of unequal length,
        // and the dashes fill the gap.
        ConductivityPoints[L] = 1;
        SpecificHeatPoints[L] = 3;
        for (int p = 1; p <= 3; ++p) {
            // Temperatures 100, 200 and 300 with values 1001, 1002 and 1003: the three
            // specific-heat rows checked at the end for layer 3.
            PropertyTemp(SpecificHeatTable, L, p) = 100.0 * p;
            PropertyValue(SpecificHeatTable, L, p) = 1000.0 + p;
        }
        PropertyTemp(ConductivityTable, L, 1) = 20;
        PropertyValue(ConductivityTable, L, 1) = 0.5;
    }
    LayerIsCavity[2] = true;
    CavityRadiationOnly[2] = true;
    CavityEmission[2] = 0.8;
    // The cavity's second emission sits MaxLayers further on in the same array. It is printed as
    // 0.750, beside 0.800.
    CavityEmission[2 + MaxLayers] = 0.75;
    // Only layer 3 gets the water letter; layers 1 and 2 show N in both languages.
    LayerMax100[3] = true;
    ReportAsRtf = false;
    JobFileName = dir.filePath(QStringLiteral("cavity.Calidrex"));

    // Both languages are written to the same file in turn. The layer table may differ only in
    // layer 3's letter.
    for (const bool dutch : {false, true}) {
        DutchTexts = dutch;
        // The offset is switched together with DutchTexts, so the loaded texts follow the same
        // language as the flag.
        LanguageOffset = dutch ? 10000 : 20000;
        ASSERT_TRUE(WriteReportInputEcho(false));
        const QByteArray report = FileBytes(JobFileName);
        const QString water = dutch ? QStringLiteral("J") : QStringLiteral("Y");
        // The slice runs from the table's dash rule to the line holding text 90. It therefore
        // holds the three layer rows plus the empty line before that text.
        EXPECT_EQ(LinesBetween(report, QStringLiteral("|----|---------|-------|-------------|"), LoadUIText(90)),
                  Lines({QStringLiteral("  1     2400.0     0.200     --              --        N         20.0"),
                               QStringLiteral("  2        2.4     0.100     0.800           0.750     N         15.0"),
                               QStringLiteral("  3        3.6     0.150     --              --        ") + water
                                   + QStringLiteral("         15.0"),
                               QString()}));
        // Looked up in its Windows-1252 form, because the file is compared as raw bytes.
        EXPECT_FALSE(report.contains(ToWindows1252(LoadUIText(95))));
    }
    DutchTexts = false;
    LanguageOffset = 20000;
    // Rewritten after restoring the first language state, so that the English sentences below
    // match.
    ASSERT_TRUE(WriteReportInputEcho(false));
    const QByteArray report = FileBytes(JobFileName);
    // The cavity's number and sentence share a line; a one-point table beside a
    // three-point table is filled with dashes.
    EXPECT_TRUE(report.contains("\r\n  2   This layer is a cavity. Heat transport by radiation only.\r\n"));
    // Traced from the values above. The conductivity point 20/0.5 shares its row with the first
    // specific-heat point 100/1001, and the second and third specific-heat points get dashes in
    // the conductivity columns.
    EXPECT_TRUE(report.contains("\r\n  3     20.00        0.500           100.00     1001.000\r\n"
                                "        --         --                200.00     1002.000\r\n"
                                "        --         --                300.00     1003.000\r\n"));
}

// A prescribed surface temperature: no transfer coefficient, and the sentence
// after the load; the radiation lines of a side with both loads follow.
TEST(ReportFormat, SideWithPrescribedTemperatureAndBothLoads)
{
    QTemporaryDir dir;
    UseFixedEnglishNumbers();
    BuildOneLayerJob();
    // Only side 1 (index 0) is changed. Side 2 comes from BuildOneLayerJob, and its heading bounds
    // the slice checked below.
    TTempRandvoorwaarden& left = BoundaryConditions[0];
    left.DirectOpgelegdeTemp = true;
    left.TypeRandvoorwaarde = BcGasAndRadiation;
    // The curve arrays are read from index 1, as the points numbered 1 and 2 in the expected table
    // show.
    left.TEMPVERLOOP = CurveTable;
    left.WillekeurigTempVerloop.NPUNTENL = 2;
    left.WillekeurigTempVerloop.XBRANDL[1] = 0;
    left.WillekeurigTempVerloop.YBRANDL[1] = 20;
    left.WillekeurigTempVerloop.XBRANDL[2] = 60;
    left.WillekeurigTempVerloop.YBRANDL[2] = 600;
    left.VERLOOPSTRALING = RadiationHalfSine;
    // Total duration 120, period 12 and maximum 25, in the same order as the three half-sine
    // lines.
    left.HalfSinusStralingsverloop = {120, 12, 25};
    ReportAsRtf = false;
    JobFileName = dir.filePath(QStringLiteral("side.Calidrex"));
    ASSERT_TRUE(WriteReportInputEcho(false));
    // Every line is listed, so any extra line, such as a transfer coefficient, would make the
    // comparison fail.
    EXPECT_EQ(LinesBetween(FileBytes(JobFileName), QStringLiteral("*** Conditions at SIDE    1   ***"),
                           QStringLiteral("*** Conditions at SIDE    2   ***")),
              Lines({QString(), QString(), QStringLiteral("** Arbitrary temperature distribution **"),
                           QStringLiteral("Point      Time         Temperature"),
                           QStringLiteral("           [min.]         [\u00B0C]"), QString(40, QLatin1Char('-')),
                           QStringLiteral("  1          0.00             20.00"),
                           QStringLiteral("  2         60.00            600.00"), QString(),
                           QStringLiteral("The surface temperature of the first layer is keeped equal to"),
                           QStringLiteral("the prescribed external temperature curve."), QString(), QString(),
                           QStringLiteral("** Half sine like radiation curve  **"), QString(),
                           QStringLiteral("Total duration of half sine like condition        [min.]      120.00"),
                           QStringLiteral("Duration period of a half sine                    [min.]       12.00"),
                           QStringLiteral("Maximum radiaton                                 [kW/m2]     25.0000"),
                           QString(),
                           QStringLiteral("Back radiation at the surface to a temperature of the surroundings of "
                                          "   20.000 [\u00B0C]"),
                           QString()}));
}

// A scheme other than the implicit one is named in the echo whatever the method
// switch says; the implicit one only when the user may choose it.
TEST(ReportFormat, SchemeLineInTheEcho)
{
    struct TCase {
        bool explicitScheme, crankNicolson;
        int text; // the scheme line, 0 for none
    };
    // When both switches are set, the echo names the explicit scheme. When neither is set, the
    // implicit line appears only if the build switch MethodChoiceEnabled is on; otherwise there is
    // no scheme line.
    const TCase cases[] = {
        {true, false, 1190},
        {false, true, 1191},
        {true, true, 1190}, // the calculation runs the explicit scheme
        {false, false, MethodChoiceEnabled ? 1189 : 0},
    };
    QTemporaryDir dir;
    UseFixedEnglishNumbers();
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "explicit " << c.explicitScheme << ", Crank-Nicolson " << c.crankNicolson);
        // Rebuilt in each case, so that one case's switches and file do not carry over into the
        // next.
        BuildOneLayerJob();
        ReportAsRtf = false;
        Explicit1D = c.explicitScheme;
        CrankNicolson1D = c.crankNicolson;
        // Printed as 0.4000 on the stability line, which only the explicit case checks.
        StabilityParameter = 0.4;
        JobFileName = dir.filePath(QStringLiteral("scheme.Calidrex"));
        ASSERT_TRUE(WriteReportInputEcho(false));
        const QStringList lines = FromWindows1252(FileBytes(dir.filePath(QStringLiteral("scheme.TMU"))))
                                      .split(QStringLiteral("\r\n"));
        // indexOf gives -1 when the heading is missing, and the next assertion catches that before
        // lines is indexed.
        const qsizetype heading = lines.indexOf(LoadUIText(133));
        ASSERT_GE(heading, 0);
        // Makes heading + 1 and heading + 2 valid indexes for the reads below.
        ASSERT_LT(heading + 2, lines.size());
        // Each of the three scheme texts must appear exactly when it is this case's text, so a
        // case with text 0 requires all three to be absent.
        for (int text : {1189, 1190, 1191})
            EXPECT_EQ(lines.contains(LoadUIText(text)), text == c.text) << "text " << text;
        if (c.text != 0) {
            EXPECT_EQ(lines[heading + 1], LoadUIText(c.text));
        }
        if (c.text == 1190) {
            // The explicit scheme adds a line under the scheme line: text 135 followed by the
            // parameter with four decimals, after two spaces.
            EXPECT_EQ(lines[heading + 2].toStdString(), LoadUIText(135).toStdString() + "  0.4000");
        }
    }
}
