/*
 * Tests the writer and reader of one-dimensional job files, which work on the job kept in globals
 * such as LayerCount, BoundaryConditions and the property tables, all gathered in Job. A test
 * typically sets those globals (MakeRich1DJob fills every part), calls Write1DJobFile, resets with
 * InitializeJobData and calls Read1DJobFile, then compares Job with a copy taken earlier, or the
 * bytes with the fixtures default.Calidrex and older-layout.Calidrex. The JobFileTest fixture
 * supplies the temporary folder, Path, the recorded messages and a shell recorder of captions,
 * busy calls, beeps and mesh-button states. Other tests cover the 23-character real format, the
 * scanner's tokens, refused reads that must leave the previous job as it was, writes refused by
 * locks, permissions, closed folders or a full disk, and how a file's kind and the dialog filters
 * are chosen.
 */
#include "app/BuildSwitches.h"
#include "app/CalidrexDecla.h"
#include "app/JobChecks.h"
#include "app/JobFile1D.h"
#include "app/JobFileCommon.h"
#include "ClosedFolder.h"
#include "JobFileTestSupport.h"
#include "NoFileGrowth.h"
#include "app/ResourceLocalizer.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// A job that uses every part of the file: three layers with full tables, both
// cooling phases, the train variant of RABT-ZTV on the right, 50 output times
// and descriptions with characters outside ASCII. Values have at most 15
// significant digits, so that they come back exactly.
void MakeRich1DJob()
{
    LayerCount = 3;
    // Layer L gets thickness L/20, density 2000 + 100L and start temperature 12.5 + L, so layer 2
    // has 0.1, 2200 and 14.5, and no two layers share a value.
    for (int L = 1; L <= 3; ++L) {
        LayerThickness[L] = L / 20.0;
        LayerDensity[L] = 2000 + 100 * L;
        LayerStartTemperature[L] = 12.5 + L;
        CavityEmission[L] = 0.8;
        // Each layer has two cavity emissions; the second is kept MaxLayers entries above the
        // first.
        CavityEmission[L + MaxLayers] = 0.85;
        // Every table of every layer is filled to MaxTablePoints, so the writer and reader handle
        // the largest count each table allows.
        ConductivityPoints[L] = SpecificHeatPoints[L] = EModulusPoints[L] = ExpansionPoints[L] =
            CompressiveStrengthPoints[L] = MaxTablePoints;
        for (int p = 1; p <= MaxTablePoints; ++p) {
            const double t = 20.0 * p;
            int k = 0;
            // k numbers the five tables 0 to 4, so no two tables of a layer hold the same pair;
            // for layer 2, point 3, the specific-heat table (k = 1) gets temperature 61 and value
            // 2000 + 100 + 3/8 = 2100.375. Halves, eighths and sixty-fourths are exact binary
            // fractions and come back unchanged.
            for (TPropertyTable* table : {&ConductivityTable, &SpecificHeatTable, &EModulusTable, &ExpansionTable,
                                          &CompressiveStrengthTable}) {
                PropertyTemp(*table, L, p) = t + k;
                // Expansion coefficients [1e-5/°C] stay within their range.
                PropertyValue(*table, L, p) = table == &ExpansionTable ? L + p / 64.0 : L * 1000 + k * 100 + p / 8.0;
                ++k;
            }
        }
    }
    // The layer flags differ from layer to layer, so the round trip must keep each flag with its
    // own layer.
    LayerIsCavity[2] = true;
    CavityRadiationOnly[2] = false;
    LayerSpareFlag[3] = false;
    LayerMax100[1] = true;
    LayerMax100[3] = true;

    // The left side selects a table curve with table radiation, yet the fields of the sinusoidal,
    // block, half-sine, ISO, Eurocode and modified curves are filled as well; the round trip then
    // shows that the file keeps the parameters of curves that are not selected.
    TTempRandvoorwaarden& left = BoundaryConditions[0];
    left.TypeRandvoorwaarde = BcGasAndRadiation;
    left.TEMPVERLOOP = CurveTable;
    left.VERLOOPSTRALING = RadiationTable;
    left.TEMPTNUL = 15.25;
    // As the editor builds it: the RWS table starts and ends at the start temperature.
    left.RWSBrandkromme.YBRANDLTan[1] = left.RWSBrandkromme.YBRANDLTan[10] = left.TEMPTNUL;
    left.LUCHTTEMP = 950;
    left.Alfa = 25;
    left.WillekeurigTempVerloop.NPUNTENL = MaxTablePoints;
    left.WillekeurigStralingVerloop.NPUNTENSTR = MaxTablePoints;
    for (int i = 1; i <= MaxTablePoints; ++i) {
        // Temperature point i lies at 3i with value 20 + 11.5i and radiation point i at 2i with
        // 0.75i; for i = 4 that gives 12 and 66, then 8 and 3.
        left.WillekeurigTempVerloop.XBRANDL[i] = 3.0 * i;
        left.WillekeurigTempVerloop.YBRANDL[i] = 20 + 11.5 * i;
        left.WillekeurigStralingVerloop.XBRANDSTR[i] = 2.0 * i;
        left.WillekeurigStralingVerloop.YBRANDSTR[i] = 0.75 * i;
    }
    left.SinusvormigTempVerloop = {100, 100.5, 10, 11, 300, 350, 40, 45};
    left.HalfSinusStralingsverloop.TotDUURSinusStraling = 75;
    left.HalfSinusStralingsverloop.StralingMaximum = 33.3;
    left.BlokvormigStralingsVerloop = {17.5, 80};
    left.BlokvormigTempVerloop.Qduur = 95;
    left.IsoQDUUR = 91;
    left.EuroCodeDuur = 92;
    left.DuurGemodificeerdeKromme = 93;
    left.RWSBrandkromme.QDuurTan = 94;
    left.RWSBrandkromme.InclAfkoelfase = true;
    left.RWSBrandkromme.NPUNTENLTanInclAfkoeling = 5; // the writer makes it 13

    // The right side uses the RABT-ZTV curve with VirtueleRand and DirectOpgelegdeTemp both set,
    // and all 13 points of its cooling table filled.
    TTempRandvoorwaarden& right = BoundaryConditions[1];
    right.TEMPVERLOOP = CurveRabtZtv;
    right.VirtueleRand = true;
    right.DirectOpgelegdeTemp = true;
    right.ConstanteTemp = -35.5;
    right.RWSBrandkromme.InclAfkoelfase = true;
    for (int p = 1; p <= 13; ++p) {
        // Point p lies at 10p with value 1000 - 7.5p, so point 13 is 130 and 902.5.
        right.RWSBrandkromme.XBRANDLTanInclAfkoeling[p] = 10.0 * p;
        right.RWSBrandkromme.YBRANDLTanInclAfkoeling[p] = 1000 - 7.5 * p;
    }
    // SetRabtZtvTimes derives the phase times of one side from its train flag;
    // RichJobSurvivesWriteReadWrite expects a hold end of 60 and a cool end of 170 for side 1,
    // while side 0 keeps 30.
    RabtZtvTrain[1] = true;
    SetRabtZtvTimes(1);

    // WaterFlagIsJOrN finds the output-time line of the written job by this step count followed by
    // 50, the number of output times.
    TimeStepCount = 123456;
    OutputTimeCount = MaxOutputTimes;
    // The output times run 2.5, 5, …, 125; the writer then takes the last one, 125, as TotalTime.
    for (int i = 1; i <= MaxOutputTimes; ++i)
        OutputTimes[i] = 2.5 * i;
    StabilityParameter = 2.75;
    // The empty third line checks that a blank problem-text line keeps its place, and the other
    // lines hold characters outside ASCII.
    ProblemText = {QStringLiteral("Tunnelwand met brandwerende bekleding"),
                   QStringLiteral("Coëfficiënt bij 20 °C, café"), QString(), QStringLiteral("Prijs 5 €")};
    LaagBeschrijving& d1 = LayerDescriptions[1];
    d1.Count = 3;
    d1.Lines[1] = QStringLiteral("Beton met é");
    d1.Lines[2] = QStringLiteral("Coëfficiënt");
    d1.Lines[3] = QStringLiteral("20 °C");
    LaagBeschrijving& d3 = LayerDescriptions[3];
    // Layer 3 gets the largest number of description lines, layer 1 three lines and layer 2 none.
    d3.Count = MaxDescriptionLines;
    for (int i = 1; i <= MaxDescriptionLines; ++i)
        d3.Lines[i] = QStringLiteral("regel %1 ë").arg(i);

    EmissionLeft = 0.65;
    EmissionRight = 0.9;
    FlameEmissionLeft = 0.95;
    FlameEmissionRight = 0.85;
    // RadiationFlameLeft set false differs from the value a file without a tail gives, which is
    // true.
    RadiationFlameLeft = false;
    StoredJobFlag = false;
    EquivalentLoadRequested = true;
    ReferencePoint = 0.15;
    BackRadiation = true;
    BackRadiationTemperature = 18;
    ExternalNormalForce = -250.5;
    ExternalMoment = 12.25;
    Explicit1D = true;
}

// The default fixture with one line replaced.
QByteArray DefaultWithLine(int index, const QByteArray& text)
{
    // The index counts from 0, as the Line constants below do; refusal messages count lines from
    // 1.
    QList<QByteArray> lines = SplitLines(FileBytes(JobFixture(QStringLiteral("default.Calidrex"))));
    lines[index] = text;
    return JoinLines(lines);
}

QByteArray DefaultFirstLines(int count)
{
    const QList<QByteArray> lines = SplitLines(FileBytes(JobFixture(QStringLiteral("default.Calidrex"))));
    // Keeps only the first count lines, which gives a file that ends early at a chosen point.
    return JoinLines(lines.mid(0, count));
}

// Line numbers (from 0) in the default file.
constexpr int LineLayerCount = 2;
constexpr int LineLeftGasPoints = 14;
constexpr int LineLayerCounts = 76;
constexpr int LineOutputTimes = 78;
constexpr int LineStability = 79;
constexpr int LineProblemCount = 80;
constexpr int LineDescriptionCount = 81;
constexpr int LineMechanicalCounts = 84;
// Reading LineBackRadiation + 1 lines gives a file that ends right after the back-radiation line,
// before the tail.
constexpr int LineBackRadiation = 91;

// The caption the shell is given after a one-dimensional read or write; its trailing blanks are
// part of the comparison.
const QString DimensionCaption1D = QStringLiteral("1- dimensional geometry  ");

} // namespace

class JobFile1D : public JobFileTest {};

TEST_F(JobFile1D, DefaultJobIsWrittenAsTheLayoutGivesIt)
{
    const QString path = Path(QStringLiteral("default.Calidrex"));
    // The default job from the fixture's start state must come out byte for byte as the fixture,
    // with no message, JobFailed still false, one caption and at least one busy call.
    ASSERT_TRUE(Write1DJobFile(path));
    EXPECT_EQ(FileBytes(path), FileBytes(JobFixture(QStringLiteral("default.Calidrex"))));
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_FALSE(JobFailed);
    EXPECT_EQ(shell.captions, QStringList{DimensionCaption1D});
    EXPECT_GT(shell.busyCalls, 0);
}

TEST_F(JobFile1D, HandWrittenDefaultReadsAsTheDefaultJob)
{
    TJobData expected = Job;
    // The copy is cut to the two sides and Mode3D is off, as a one-dimensional read leaves them.
    expected.BoundaryConditions.resize(2);
    expected.Mode3D = false;

    // Start from something else, so that every value has to come from the file.
    MakeRich1DJob();
    // MakeRich1DJob and Mode3D set every global away from the default, so a value the reader
    // skipped would show as a difference.
    Mode3D = true;
    // Nothing of the job before stays: the job read is the file's alone.
    ASSERT_TRUE(Read1DJobFile(JobFixture(QStringLiteral("default.Calidrex"))));
    EXPECT_TRUE(Job == expected) << JobDifferences(Job, expected);
    EXPECT_FALSE(JobReadFailed);
    EXPECT_FALSE(OldLayoutJobFile);
    // JobFileLine keeps the first line of the file that was read.
    EXPECT_EQ(JobFileLine, QStringLiteral("WindowsversieBeideZijden"));
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_EQ(shell.captions, QStringList{DimensionCaption1D});
    ASSERT_FALSE(shell.meshButton.empty());
    // The last mesh-button state follows the dimension of the job: false here after a
    // one-dimensional read, true after the three-dimensional job is restored in
    // CorruptFileLeavesThePreviousJob.
    EXPECT_FALSE(shell.meshButton.back());
}

TEST_F(JobFile1D, RichJobSurvivesWriteReadWrite)
{
    MakeRich1DJob();
    const QString first = Path(QStringLiteral("first.Calidrex"));
    const QString second = Path(QStringLiteral("second.Calidrex"));
    ASSERT_TRUE(Write1DJobFile(first));
    // What writing does to the job.
    EXPECT_EQ(TotalTime, 125.0);
    // The writer raises the left side's count of cooling points from 5 to 13 in the job itself, so
    // the expected copy is taken only after writing.
    EXPECT_EQ(BoundaryConditions[0].RWSBrandkromme.NPUNTENLTanInclAfkoeling, 13);

    TJobData expected = Job;
    expected.BoundaryConditions.resize(2);
    // Resetting first means every value in the comparison must have come from the file.
    InitializeJobData();
    ASSERT_TRUE(Read1DJobFile(first));
    EXPECT_TRUE(Job == expected) << JobDifferences(Job, expected);
    ASSERT_TRUE(Write1DJobFile(second));
    // Writing the job read back must give the same bytes, so nothing is lost or changed in either
    // direction.
    EXPECT_EQ(FileBytes(first), FileBytes(second));

    EXPECT_EQ(LayerDescriptions[1].Lines[1], QStringLiteral("Beton met é"));
    EXPECT_EQ(ProblemText.value(1), QStringLiteral("Coëfficiënt bij 20 °C, café"));
    // Side 1 has the train variant and side 0 keeps the values without it.
    EXPECT_EQ(RabtZtvHoldEnd[1], 60.0);
    EXPECT_EQ(RabtZtvCoolEnd[1], 170.0);
    EXPECT_EQ(RabtZtvHoldEnd[0], 30.0);
    // The text is stored in Windows-1252.
    EXPECT_TRUE(FileBytes(first).contains("Beton met \xE9\r\n"));
    EXPECT_TRUE(FileBytes(first).contains("Prijs 5 \x80\r\n"));
}

TEST_F(JobFile1D, RealsAreWrittenInTwentyThreeCharactersAndComeBackToFifteenDigits)
{
    // Each real takes 23 characters: a sign or a blank, one digit, the point, 14 digits, E, the
    // exponent's sign and four exponent digits. For example 123456789012345678 rounds to
    // 1.23456789012346E+0017.
    const struct {
        double value;
        const char* text; // nullptr: only the round trip is checked
    } cases[] = {
        {60.0, " 6.00000000000000E+0001"},
        {0.7, " 7.00000000000000E-0001"},
        {-0.5, "-5.00000000000000E-0001"},
        {0.0, " 0.00000000000000E+0000"},
        {1e-300, " 1.00000000000000E-0300"},
        {123456789012345678.0, " 1.23456789012346E+0017"},
        {1.0 / 3.0, " 3.33333333333333E-0001"},
        {-2.0 / 3.0, "-6.66666666666667E-0001"},
        {1.5e308, nullptr},
        {DBL_MIN, nullptr},
        {6.02214076e23, nullptr},
    };
    for (const auto& c : cases) {
        const QByteArray text = FormatJobReal(c.value);
        EXPECT_EQ(text.size(), 23) << text.constData();
        // Cases without text are checked only for size and round trip, near the top and bottom of
        // the double's range.
        if (c.text) {
            EXPECT_EQ(text, QByteArray(c.text));
        }
        TJobFileScanner s(text + "\r\n");
        const double back = s.ReadReal();
        // Formatting the value read must give the same text, so a second round trip changes
        // nothing.
        EXPECT_EQ(FormatJobReal(back), text);
        // The relative bound 5e-15 is half a unit in the fifteenth significant digit; for 0.0 the
        // bound is 0, so zero must come back exactly.
        EXPECT_LE(std::fabs(back - c.value), 5e-15 * std::fabs(c.value)) << text.constData();
    }
}

// The extreme finite doubles are written and read back to 15 significant
// digits (the largest as the largest); the fields of the equivalent load take
// the bounds of their ranges and the smallest doubles.
TEST_F(JobFile1D, ExtremeRealsComeBack)
{
    // The values of largest size and the one just below the largest are written with 15
    // significant digits.
    for (const double v : {DBL_MAX, -DBL_MAX, std::nextafter(DBL_MAX, 0.0)}) {
        const QByteArray text = FormatJobReal(v);
        TJobFileScanner s(text + "\r\n");
        char digits[64];
        std::snprintf(digits, sizeof digits, "%.14e", v);
        // expected is the value of those 15 digits; where they lie past the largest double, strtod
        // gives infinity and the scanner must give DBL_MAX with the same sign.
        double expected = std::strtod(digits, nullptr);
        if (std::isinf(expected))
            expected = std::copysign(DBL_MAX, expected);
        EXPECT_EQ(s.ReadReal(), expected) << text.constData();
    }

    // The first three values go to the reference point and the two loads at the bounds of their
    // ranges; the other five fill the E-modulus table of layer 1 and include the smallest normal
    // double, the smallest subnormal, the subnormal just below DBL_MIN, and zero.
    const double values[] = {-JobRange::MaxReferencePoint, -JobRange::MaxExternalForce, JobRange::MaxExternalMoment,
                             JobRange::MaxEModulus, DBL_MIN, std::numeric_limits<double>::denorm_min(),
                             std::nextafter(DBL_MIN, 0.0), 0.0};
    // Eight values less the three used for the loads leave 5 table points.
    EModulusPoints[1] = int(std::size(values)) - 3;
    ReferencePoint = values[0];
    ExternalNormalForce = values[1];
    ExternalMoment = values[2];
    for (int p = 1; p <= EModulusPoints[1]; ++p)
        PropertyValue(EModulusTable, 1, p) = values[p + 2];
    const QString path = Path(QStringLiteral("extreme.Calidrex"));
    ASSERT_TRUE(Write1DJobFile(path));
    const QByteArray written = FileBytes(path);
    // The written texts show the bounds these ranges use: -1000 for the reference point and -1e7
    // and 1e7 for the normal force and the moment.
    EXPECT_TRUE(written.contains("\r\n-1.00000000000000E+0003\r\n")) << "the reference point";
    EXPECT_TRUE(written.contains("\r\n-1.00000000000000E+0007   1.00000000000000E+0007\r\n")) << "the external loads";

    InitializeJobData();
    // On failure the first message is printed, so a bound the reader refuses can be seen.
    ASSERT_TRUE(Read1DJobFile(path)) << messages.messages.at(0).text.toStdString();
    const double back[] = {ReferencePoint, ExternalNormalForce, ExternalMoment, PropertyValue(EModulusTable, 1, 1),
                           PropertyValue(EModulusTable, 1, 2), PropertyValue(EModulusTable, 1, 3),
                           PropertyValue(EModulusTable, 1, 4), PropertyValue(EModulusTable, 1, 5)};
    // Each value must come back as the double that its 15-digit form parses to, subnormals
    // included.
    for (size_t i = 0; i < std::size(values); ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "%.14e", values[i]);
        EXPECT_EQ(back[i], std::strtod(text, nullptr)) << text;
    }
    ASSERT_TRUE(Write1DJobFile(path));
    // Writing the read job over the file must reproduce the bytes.
    EXPECT_EQ(FileBytes(path), written);
}

TEST_F(JobFile1D, ScannerTakesNumberTokensOnly)
{
    // ReadReal takes plain decimal numbers with an optional sign, point and exponent, and refuses
    // words, commas, hexadecimal, nan, inf, a bare sign or point, and values outside the double's
    // range.
    const struct {
        const char* token;
        bool isReal;
        double value;
    } reals[] = {
        {"6", true, 6}, {"+6.5", true, 6.5}, {"-.5", true, -0.5}, {"2.", true, 2}, {"1e3", true, 1000},
        {"6.00000000000000E+0001", true, 60},
        // Subnormal doubles are numbers; beyond them, either way, the double's range ends.
        {"4.94065645841247E-0324", true, 4.94065645841247e-324}, {"1e-320", true, 1e-320},
        {"1E-0400", false, 0}, {"1E+5000", false, 0}, {"-1E+99999999999999999999", false, 0},
        {"abc", false, 0}, {"1,5", false, 0}, {"1e", false, 0}, {"nan", false, 0}, {"inf", false, 0},
        {"0x10", false, 0}, {"1.2.3", false, 0}, {"-", false, 0}, {"1e400", false, 0}, {".", false, 0},
        // The writer's 15 digits of the largest double round past it; they stand for it.
        {"1.79769313486232E+0308", true, DBL_MAX}, {"-1.79769313486232E+0308", true, -DBL_MAX},
        {"1.79769313486233E+0308", false, 0},
        // Only blanks, tabs and line ends end a number.
        {"1\x01" "5", false, 0}, {"1.5\x1a", false, 0}, {"\x7f" "2", false, 0}, {"2x", false, 0},
    };
    // 400 zeros behind the point, written without an exponent, and as many in front of it.
    const QByteArray tiny = "0." + QByteArray(400, '0') + "1";
    // tiny is 1e-401 written out, below every subnormal, and huge is about 1e400; both are read as
    // too small and too large.
    const QByteArray huge = "1" + QByteArray(400, '0') + ".5";
    for (const QByteArray& t : {tiny, huge, "-" + tiny}) {
        TJobFileScanner s(t);
        try {
            s.ReadReal();
            ADD_FAILURE() << t.size() << " bytes read";
        } catch (const TJobFileFormatError& e) {
            // Only tiny and its negative contain "0.0", which picks TooSmall; the message quotes
            // the first 24 bytes of the token followed by "...".
            EXPECT_EQ(e.Reason(), LoadUIText(t.contains("0.0") ? JobText::TooSmall : JobText::TooLarge)
                                      .arg(QString::fromLatin1(t.left(24)) + QStringLiteral("...")));
        }
    }
    for (const auto& c : reals) {
        // Each token is read on its own, with no line end after it, so the end of the data also
        // ends a number.
        TJobFileScanner s(QByteArray(c.token));
        if (c.isReal) {
            EXPECT_EQ(s.ReadReal(), c.value) << c.token;
        } else {
            EXPECT_THROW(s.ReadReal(), TJobFileFormatError) << c.token;
        }
    }
    const struct {
        const char* token;
        bool isInt;
    } ints[] = {{"12", true}, {"+3", true}, {"-7", true}, {"1.0", false}, {"1e2", false}, {"J", false},
                {"2147483648", false}, {"-2147483649", false}};
    for (const auto& c : ints) {
        TJobFileScanner s(QByteArray(c.token));
        if (c.isInt) {
            EXPECT_NO_THROW(s.ReadInt()) << c.token;
        } else {
            EXPECT_THROW(s.ReadInt(), TJobFileFormatError) << c.token;
        }
    }
    // Tokens skip blanks and line ends; EndLine drops the rest of a line.
    TJobFileScanner s(QByteArray("  1\r\n  \r\n 2 rest\r\nline\r\n"));
    EXPECT_EQ(s.ReadInt(), 1);
    EXPECT_EQ(s.ReadInt(), 2);
    // After reading 2, EndLine drops " rest", so ReadLine gives the next whole line; at the end of
    // the data, a token or a line is refused.
    s.EndLine();
    EXPECT_EQ(s.ReadLine(), QStringLiteral("line"));
    EXPECT_TRUE(s.AtEnd());
    EXPECT_THROW(s.ReadInt(), TJobFileFormatError);
    EXPECT_THROW(s.ReadLine(), TJobFileFormatError);

    // A tab, or a CR that ends no line, separates no values: refused at its line,
    // where it stands between values, after them or in place of a digit.
    const struct {
        QByteArray bytes;
        bool endLine; // the second value ends its line
        int line;
    } separators[] = {
        {"1\r\n\t\r\n2\r\n", false, 2}, {"1\r\n12\t\r\n", true, 2},   {"1 2\t\r\n", true, 1},
        {"1\t2\r\n", false, 1},           {"1\r\n12\r\r\n", true, 2}, {"1\r\n1\r2\r\n", true, 2},
        {"1 2 rest\tof line\r\n", true, 1},
    };
    for (const auto& c : separators) {
        SCOPED_TRACE(c.bytes.toPercentEncoding().toStdString());
        TJobFileScanner t(c.bytes);
        try {
            t.ReadInt();
            t.ReadInt();
            if (c.endLine)
                t.EndLine();
            ADD_FAILURE() << "read";
        } catch (const TJobFileFormatError& e) {
            // Line() counts from 1.
            EXPECT_EQ(e.Line(), c.line);
        }
    }
    // A CR before the last line end of a file without LF ends that line.
    TJobFileScanner last(QByteArray("1\r\n2\r"));
    EXPECT_EQ(last.ReadInt(), 1);
    EXPECT_EQ(last.ReadInt(), 2);
    EXPECT_NO_THROW(last.EndLine());
}

TEST_F(JobFile1D, OlderLayoutGetsAConstantRightSide)
{
    MakeRich1DJob();
    // Cleared first so the test shows that the older file sets the second sine.
    DoubleSineCurve = false;
    ASSERT_TRUE(Read1DJobFile(JobFixture(QStringLiteral("older-layout.Calidrex"))));
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_TRUE(OldLayoutJobFile);
    EXPECT_EQ(LayerCount, 2);

    const TTempRandvoorwaarden& right = BoundaryConditions[1];
    // The older layout stores no right-side curve: the right side becomes constant with the file's
    // alfa 8 and temperature 18, which are kept in OldFileRightAlfa and OldFileRightTemperature as
    // well.
    EXPECT_EQ(right.TEMPVERLOOP, CurveConstant);
    EXPECT_EQ(right.Alfa, 8.0);
    EXPECT_EQ(right.ConstanteTemp, 18.0);
    EXPECT_EQ(OldFileRightAlfa, 8.0);
    EXPECT_EQ(OldFileRightTemperature, 18.0);
    EXPECT_EQ(EmissionRight, 1.0);
    EXPECT_EQ(EmissionLeft, 0.9);

    const TTempRandvoorwaarden& left = BoundaryConditions[0];
    EXPECT_EQ(left.TypeRandvoorwaarde, 3);
    EXPECT_EQ(left.TEMPVERLOOP, CurveTable);
    EXPECT_EQ(left.LUCHTTEMP, 1100.0);
    EXPECT_EQ(left.Alfa, 25.0);
    EXPECT_EQ(left.TEMPTNUL, 20.0);
    EXPECT_EQ(left.WillekeurigTempVerloop.NPUNTENL, 3);
    EXPECT_EQ(left.WillekeurigTempVerloop.YBRANDL[3], 900.0);
    EXPECT_EQ(left.WillekeurigStralingVerloop.YBRANDSTR[2], 15.0);
    EXPECT_EQ(left.BlokvormigTempVerloop.Q, 1000.0);
    EXPECT_EQ(left.BlokvormigStralingsVerloop.Qduur, 45.0);
    EXPECT_EQ(left.EuroCodeDuur, 100.0);
    EXPECT_EQ(left.HalfSinusStralingsverloop.DUURSinusStraling, 20.0);
    EXPECT_EQ(left.RWSBrandkromme.NPUNTENLTan, 2);
    EXPECT_EQ(left.RWSBrandkromme.YBRANDLTan[2], 1200.0);
    EXPECT_EQ(left.DuurGemodificeerdeKromme, 180.0);
    // The second-sine line sits behind the equivalent-load flag.
    EXPECT_TRUE(DoubleSineCurve);
    EXPECT_EQ(left.SinusvormigTempVerloop.TotDuurSinus2, 240.0);
    EXPECT_EQ(left.SinusvormigTempVerloop.TempAmplSinus2, 100.0);

    EXPECT_EQ(ConductivityPoints[1], 2);
    EXPECT_EQ(PropertyValue(ConductivityTable, 1, 2), 0.9);
    EXPECT_EQ(PropertyValue(SpecificHeatTable, 2, 2), 1100.0);
    EXPECT_TRUE(LayerIsCavity[2]);
    EXPECT_FALSE(CavityRadiationOnly[2]);
    EXPECT_FALSE(LayerMax100[1]); // the rest of the output-time line is empty
    EXPECT_TRUE(LayerMax100[2]);
    EXPECT_EQ(TimeStepCount, 12000);
    EXPECT_EQ(OutputTimeCount, 2);
    EXPECT_EQ(TotalTime, 60.0);
    EXPECT_EQ(StabilityParameter, 4.0);
    EXPECT_EQ(ProblemText, (QStringList{QStringLiteral("Oude opgave: tunnelwand"), QStringLiteral("Temperatuur in °C")}));
    EXPECT_EQ(LayerDescriptions[1].Count, 1);
    EXPECT_EQ(LayerDescriptions[1].Lines[1], QStringLiteral("Beton C30/37"));
    EXPECT_EQ(LayerDescriptions[2].Count, 0);
    EXPECT_TRUE(EquivalentLoadRequested);
    EXPECT_EQ(ReferencePoint, 0.125);
    EXPECT_EQ(PropertyValue(EModulusTable, 1, 1), 30000.0);
    EXPECT_EQ(CompressiveStrengthPoints[2], 1);
    EXPECT_EQ(PropertyValue(CompressiveStrengthTable, 2, 1), 45.0);
    EXPECT_EQ(BackRadiationTemperature, 25.0);
    EXPECT_EQ(ExternalNormalForce, -100.0);
    EXPECT_EQ(ExternalMoment, 12.5);
    EXPECT_TRUE(Explicit1D);
    EXPECT_TRUE(BackRadiation);
    // No tail: its defaults.
    EXPECT_TRUE(RadiationFlameLeft && RadiationFlameRight);
    EXPECT_EQ(FlameEmissionLeft, 1.0);
    EXPECT_EQ(FlameEmissionRight, 1.0);
    EXPECT_FALSE(RabtZtvTrain[0] || RabtZtvTrain[1]);
}

// A first line that is almost "Windowsversie" chooses the current layout; a
// refusal then says which layout the file was read in, and where the older
// layout was read, that too. A broken number and content after the job name
// their line.
TEST_F(JobFile1D, RefusalSaysWhichLayoutWasRead)
{
    const QByteArray older = FileBytes(JobFixture(QStringLiteral("older-layout.Calidrex")));
    QByteArray crcr = older;
    // Every line end becomes CR CR LF, so the first line no longer reads as exactly
    // "Windowsversie".
    crcr.replace("\r\n", "\r\r\n");
    QList<QByteArray> broken = SplitLines(older);
    broken[17] = "2 1 1 2  9.00000000000000E-0001  8.0 0000000000000E-0001"; // the emissions, line 18
    const struct {
        const char* what;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"a byte-order mark", "\xEF\xBB\xBF" + older, LoadUIText(JobText::ReadAsCurrent)},
        {"an indented first line", " " + older, LoadUIText(JobText::ReadAsCurrent)},
        {"CR CR LF line ends", crcr, LoadUIText(JobText::ReadAsCurrent)},
        {"a number broken apart", JoinLines(broken),
         LoadUIText(JobText::Line).arg(18) + QStringLiteral(": ") +
             LoadUIText(JobText::BrokenNumber).arg(QStringLiteral("0000000000000E-0001")) + QLatin1Char('\n') +
             LoadUIText(JobText::ReadAsOlder)},
        {"the job twice", DefaultFirstLines(99) + DefaultFirstLines(99),
         LoadUIText(JobText::Line).arg(100) + QStringLiteral(": ") +
             LoadUIText(JobText::AfterTheEnd).arg(QStringLiteral("WindowsversieBeideZijden"))},
    };
    const QString path = Path(QStringLiteral("layout.Calidrex"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutFileBytes(path, c.bytes);
        messages.Clear();
        EXPECT_FALSE(Read1DJobFile(path));
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_TRUE(messages.messages[0].text.contains(c.expected)) << messages.messages[0].text.toStdString();
        // Each refusal ends with a line that holds the file's path.
        EXPECT_TRUE(messages.messages[0].text.endsWith(QLatin1Char('\n') + path));
    }
}

TEST_F(JobFile1D, FileEndingAfterBackRadiationGetsTheTailDefaults)
{
    const QString path = Path(QStringLiteral("short.Calidrex"));
    for (const QByteArray& end : {QByteArray(), QByteArray("\r\n\r\n  \r\n")}) {
        // The file ends after the back-radiation line, once at its bare end and once with blank
        // lines behind it.
        PutFileBytes(path, DefaultFirstLines(LineBackRadiation + 1) + end);
        // A previous job with everything the tail sets the other way.
        MakeRich1DJob();
        // The rich job with the train variant on both sides sets every tail field away from the
        // defaults the read must give.
        RabtZtvTrain[0] = true;
        SetRabtZtvTimes(0);
        ASSERT_TRUE(Read1DJobFile(path)) << end.size();
        EXPECT_TRUE(RadiationFlameLeft && RadiationFlameRight);
        EXPECT_EQ(FlameEmissionLeft, 1.0);
        EXPECT_EQ(FlameEmissionRight, 1.0);
        EXPECT_FALSE(BoundaryConditions[0].RWSBrandkromme.InclAfkoelfase);
        EXPECT_FALSE(BoundaryConditions[1].RWSBrandkromme.InclAfkoelfase);
        for (int side = 0; side < 2; ++side) {
            EXPECT_FALSE(RabtZtvTrain[side]);
            // Without the train variant both sides get rise end 5, hold end 30 and cool end 140.
            EXPECT_EQ(RabtZtvRiseEnd[side], 5.0);
            EXPECT_EQ(RabtZtvHoldEnd[side], 30.0);
            EXPECT_EQ(RabtZtvCoolEnd[side], 140.0);
        }
    }
    EXPECT_EQ(messages.Count(), 0);
}

TEST_F(JobFile1D, WhatTheFileDoesNotStoreDoesNotLeakFromThePreviousJob)
{
    // Neither flag is stored in the default file, so the read must clear them instead of keeping
    // the values of the previous job.
    DoubleSineCurve = true;
    CrankNicolson1D = true;
    ASSERT_TRUE(Read1DJobFile(JobFixture(QStringLiteral("default.Calidrex"))));
    EXPECT_FALSE(DoubleSineCurve);
    EXPECT_FALSE(CrankNicolson1D);
}

TEST_F(JobFile1D, RwsTableFollowsTheStartTemperatureOfItsSide)
{
    // The table is not stored: a job read back must compute as the job that was
    // saved, whose table starts and ends at the side's start temperature.
    const QString path = Path(QStringLiteral("rws.Calidrex"));
    for (int side = 0; side < 2; ++side) {
        TTempRandvoorwaarden& bc = BoundaryConditions[size_t(side)];
        // Side 0 gets start temperature 15 and side 1 gets 16, so the two sides' tables differ.
        bc.TEMPTNUL = 15.0 + side;
        bc.RWSBrandkromme.YBRANDLTan[1] = bc.RWSBrandkromme.YBRANDLTan[10] = bc.TEMPTNUL;
    }
    const TJobData saved = Job;
    ASSERT_TRUE(Write1DJobFile(path));
    InitializeJobData();
    ASSERT_TRUE(Read1DJobFile(path));
    for (int side = 0; side < 2; ++side) {
        const RWSBrandkrommeTyp& rws = BoundaryConditions[size_t(side)].RWSBrandkromme;
        EXPECT_EQ(rws.YBRANDLTan[1], 15.0 + side);
        EXPECT_EQ(rws.YBRANDLTan[10], 15.0 + side);
        // The whole table, not only its ends, must match the one in the saved job.
        EXPECT_EQ(rws.YBRANDLTan, saved.BoundaryConditions[size_t(side)].RWSBrandkromme.YBRANDLTan);
    }
}

// The water flag of a layer is "J" or "N", blanks around it aside: layer 1's
// ends the output-time line, the others have a line each. Anything else is
// refused at its line, naming the layer's flag, and the job before stays; an
// older file may leave a flag empty (no limit).
TEST_F(JobFile1D, WaterFlagIsJOrN)
{
    InitializeJobData();
    MakeRich1DJob();
    const QString rich = Path(QStringLiteral("rich.Calidrex"));
    ASSERT_TRUE(Write1DJobFile(rich));
    const QList<QByteArray> richLines = SplitLines(FileBytes(rich));
    qsizetype timesLine = 0;
    // Finds the output-time line of the rich job by its step count and its 50 output times.
    while (timesLine < richLines.size() && !richLines[timesLine].startsWith("123456 50 "))
        ++timesLine;
    // The flags of layers 2 and 3 lie on the two lines after it.
    ASSERT_LT(timesLine + 2, richLines.size());
    // The rich job has LayerMax100[1] set, which is written as J.
    ASSERT_TRUE(richLines[timesLine].endsWith(" J"));
    const QList<QByteArray> olderLines = SplitLines(FileBytes(JobFixture(QStringLiteral("older-layout.Calidrex"))));
    const qsizetype olderFlagLine = 22; // layer 2 of the older fixture

    const struct {
        QByteArray flag;
        int water; // 1 J, 0 N, -1 refused
    } cases[] = {{"J", 1},         {"N", 0},   {"  J  ", 1},  {" N", 0},          {"j", -1},  {"n", -1},
                 {"Y", -1},        {"JJ", -1}, {"J N", -1},   {"nan", -1},        {"", -1},   {QByteArray("\0", 1), -1},
                 {"N\x01", -1},    {"1", -1},  {"Ja", -1},    {QByteArray("J\0", 2), -1}};
    const QString path = Path(QStringLiteral("water.Calidrex"));
    for (const auto& c : cases) {
        // Layer 1 and layer 3 of the rich job, layer 2 of an older file.
        for (const int where : {1, 3, 0}) {
            SCOPED_TRACE(ShownJobText(QString::fromLatin1(c.flag)).toStdString() + " at layer " + std::to_string(where));
            QList<QByteArray> lines = where == 0 ? olderLines : richLines;
            const qsizetype index = where == 1 ? timesLine : where == 3 ? timesLine + 2 : olderFlagLine;
            const int layer = where == 0 ? 2 : where;
            // In the older file an empty flag is taken as N; everywhere else the case's own result
            // holds.
            const int water = where == 0 && c.flag.isEmpty() ? 0 : c.water;
            // For layer 1 only the final J is replaced, keeping the rest of the output-time line;
            // the other places get the flag as their whole line.
            lines[index] = where == 1 ? lines[index].chopped(1) + c.flag : c.flag;
            PutFileBytes(path, JoinLines(lines));
            InitializeJobData();
            // The layer starts with the opposite of what the file should give, so an accepted read
            // must change it and a refused one must leave it as it is.
            LayerMax100[layer] = water != 1;
            const TJobData saved = Job;
            messages.Clear();
            if (water >= 0) {
                EXPECT_TRUE(Read1DJobFile(path));
                EXPECT_EQ(LayerMax100[layer], water == 1);
                EXPECT_EQ(messages.Count(), 0);
                continue;
            }
            EXPECT_FALSE(Read1DJobFile(path));
            EXPECT_TRUE(Job == saved) << JobDifferences(Job, saved);
            ASSERT_EQ(messages.Count(), 1);
            // What starts like a number may be one broken apart: refused as such.
            const QString at = LoadUIText(JobText::Line).arg(index + 1);
            const QString flagAt = at + QStringLiteral(", ") + LayerField(layer, JobText::WaterFlag).Name() + QStringLiteral(": ");
            // A flag that starts like a number is refused as a number at its line, without naming
            // the water flag.
            const bool number = StartsLikeNumber(QString::fromLatin1(c.flag).trimmed());
            EXPECT_TRUE(messages.messages[0].text.contains(number ? at + QStringLiteral(": ") : flagAt))
                << messages.messages[0].text.toStdString();
        }
    }
    // A tab there may stand for the last digit of the output time: refused.
    messages.Clear();
    // The tab stands between the output time and J, where it could take the place of the last
    // exponent digit.
    PutFileBytes(path, DefaultWithLine(LineOutputTimes, QByteArray("30000 1  6.00000000000000E+000\tJ")));
    EXPECT_FALSE(Read1DJobFile(path));
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_TRUE(messages.messages[0].text.contains(LoadUIText(JobText::Line).arg(LineOutputTimes + 1) + QStringLiteral(": ") +
                                                   LoadUIText(JobText::TabInValues)))
        << messages.messages[0].text.toStdString();
}

TEST_F(JobFile1D, CorruptFileLeavesThePreviousJob)
{
    // Each case changes one line of the default file or cuts it short, so only that line makes the
    // read fail.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"a word where a number belongs", DefaultWithLine(LineStability, "drie")},
        {"a decimal comma", DefaultWithLine(LineStability, " 3,00000000000000E+0000")},
        {"an early end", DefaultFirstLines(50)},
        {"an end inside the tail", DefaultFirstLines(LineBackRadiation + 3)},
        {"an end after the first line", DefaultFirstLines(1)},
        {"an empty file", QByteArray()},
        {"26 layers", DefaultWithLine(LineLayerCount, "26")},
        {"no layers", DefaultWithLine(LineLayerCount, "0")},
        {"a layer count beyond 32 bits", DefaultWithLine(LineLayerCount, "99999999999")},
        {"51 gas-table points", DefaultWithLine(LineLeftGasPoints, "51")},
        {"a negative table count", DefaultWithLine(LineLeftGasPoints, "-1")},
        {"negative conductivity points",
         DefaultWithLine(LineLayerCounts, "-1 1  7.00000000000000E-0001  7.00000000000000E-0001")},
        {"51 output times", DefaultWithLine(LineOutputTimes, "30000 51  6.00000000000000E+0001 N")},
        {"no output time", DefaultWithLine(LineOutputTimes, "30000 0  6.00000000000000E+0001 N")},
        {"more problem-text lines than the file has", DefaultWithLine(LineProblemCount, "1000")},
        {"a negative problem-text count", DefaultWithLine(LineProblemCount, "-1")},
        {"11 description lines", DefaultWithLine(LineDescriptionCount, "11")},
        {"51 E-modulus points", DefaultWithLine(LineMechanicalCounts, "51 1 0")},
        {"a negative strength count", DefaultWithLine(LineMechanicalCounts, "1 1 -2")},
    };
    const QString path = Path(QStringLiteral("corrupt.Calidrex"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InitializeJobData();
        MakeRich1DJob();
        // Mode3D and DoubleSineCurve set make the previous job differ from anything the file
        // holds, so the restore can be seen.
        Mode3D = true;
        DoubleSineCurve = true;
        // The example's copy open: a failed read keeps it unsaved before a calculation.
        SetStateUnlikeANewJob();
        AnnounceJobReset = false;
        JobReadFailed = false;
        messages.Clear();
        shell.meshButton.clear();
        shell.captions.clear();
        const TJobData saved = Job;
        // kept records the state outside the job with JobReadFailed expected set; empty
        // Differences means nothing else outside the job changed.
        TStateOutsideTheJob kept;
        kept.session.JobReadFailed = true;
        PutFileBytes(path, c.bytes);

        EXPECT_FALSE(Read1DJobFile(path));
        EXPECT_TRUE(JobReadFailed);
        EXPECT_EQ(kept.Differences(), "");
        ASSERT_EQ(messages.Count(), 1);
        // Text 654, then where and why.
        EXPECT_TRUE(messages.messages[0].text.startsWith(LoadUIText(654) + QStringLiteral("\nLine ")))
            << messages.messages[0].text.toStdString();
        EXPECT_EQ(messages.messages[0].type, mtError);
        EXPECT_TRUE(Job == saved) << JobDifferences(Job, saved);
        ASSERT_FALSE(shell.meshButton.empty());
        EXPECT_TRUE(shell.meshButton.back()); // the restored job is three-dimensional
        // A failed read sets no caption.
        EXPECT_TRUE(shell.captions.isEmpty());
    }
}

TEST_F(JobFile1D, MissingFileGivesTextNineHundredThirtyEight)
{
    MakeRich1DJob();
    BeepOnMessages = true;
    const TJobData saved = Job;
    EXPECT_FALSE(Read1DJobFile(Path(QStringLiteral("none.Calidrex"))));
    // A file that does not open sets JobFailed but not JobReadFailed, which is for a file that
    // opens but cannot be read; with BeepOnMessages the message also beeps once.
    EXPECT_TRUE(JobFailed);
    EXPECT_FALSE(JobReadFailed);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.messages[0].text, LoadUIText(938));
    EXPECT_EQ(shell.beeps, 1);
    EXPECT_TRUE(Job == saved) << JobDifferences(Job, saved);
}

TEST_F(JobFile1D, EmptyNameOnlySwitchesToOneDimension)
{
    Mode3D = true;
    // With an empty name the reader only leaves three-dimensional mode: it returns false with no
    // message and neither failure flag set.
    EXPECT_FALSE(Read1DJobFile(QString()));
    EXPECT_FALSE(Mode3D);
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_FALSE(JobFailed || JobReadFailed);
}

// The C library's text for an errno value, as the write messages give it.
static QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes the default job onto an old file made unwritable by `block` (which
// returns what undoes it) and checks that the write is refused and the old file kept.
static void JobFile1DWriteRefused(MessageRecorder& messages, const QString& folder,
                           const std::function<std::function<void()>(const QString& path)>& block, bool inUse,
                           const QString& reason)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/job.Calidrex");
    const QByteArray old("old job\r\n");
    PutFileBytes(path, old);
    JobFailed = false;
    messages.Clear();
    {
        // block makes the file unwritable and returns what undoes it; the undo runs right after
        // the write, so the checks below see the file as it was left.
        const std::function<void()> undo = block(path);
        // Locks and a read-only file count as in use; a full disk does not.
        EXPECT_EQ(IsFileInUse(path), inUse);
        EXPECT_FALSE(Write1DJobFile(path));
        undo();
    }
    EXPECT_TRUE(JobFailed);
    ASSERT_EQ(messages.Count(), 1);
    // The text says why, as the system does.
    EXPECT_EQ(messages.messages[0].text, LoadUIText(80) + QLatin1Char('\n') + reason);
    EXPECT_EQ(messages.messages[0].type, mtError);
    EXPECT_EQ(FileBytes(path), old);
    // No temporary or partly written file is left beside the old one.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("job.Calidrex")});
}

TEST_F(JobFile1D, WriteOntoALockedFileKeepsIt)
{
    JobFile1DWriteRefused(messages, Path(QStringLiteral("flock")), [](const QString& path) {
        // The lock is held through a shared_ptr so the std::function returned can own it;
        // resetting it releases the lock.
        auto lock = std::make_shared<OpenFileLock>(path);
        EXPECT_TRUE(lock->Locked());
        return std::function<void()>([lock]() mutable { lock.reset(); });
    }, true, QStringLiteral("locked by another program"));
    JobFile1DWriteRefused(messages, Path(QStringLiteral("fcntl")), [](const QString& path) {
        auto lock = std::make_shared<ForeignRecordLock>(path);
        EXPECT_TRUE(lock->Locked());
        return std::function<void()>([lock]() mutable { lock.reset(); });
    }, true, QStringLiteral("locked by another program"));
    // Refused writes set no caption.
    EXPECT_TRUE(shell.captions.isEmpty());
}

TEST_F(JobFile1D, WriteOntoAReadOnlyFileKeepsIt)
{
    if (RunningAsRoot())
        GTEST_SKIP() << "root writes regardless of permissions; the locks are tested instead";
    JobFile1DWriteRefused(messages, Path(QStringLiteral("file")), [](const QString& path) {
        // 0444 leaves the file readable and unwritable by everyone; nothing needs undoing
        // afterwards.
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        return std::function<void()>([] {});
    }, true, SystemReason(EACCES));
    EXPECT_TRUE(shell.captions.isEmpty());
}

// A folder that takes no new file refuses every name in it, the job's own and
// a new one: the message names the folder and says to save elsewhere. The old
// file stays and nothing is left beside it.
TEST_F(JobFile1D, WriteIntoAFolderThatCannotBeWrittenSaysSaveElsewhere)
{
    const QString folder = Path(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray old("old job\r\n");
    PutFileBytes(folder + QStringLiteral("/job.Calidrex"), old);
    const ClosedFolder closed(folder);
    if (!closed.Closed())
        GTEST_SKIP() << "this process writes into any folder (root on a file system without immutable folders)";
    // The errno of a failed write-access check gives the reason the message must quote.
    const int why = ::access(QFile::encodeName(folder).constData(), W_OK) == 0 ? 0 : errno;
    ASSERT_NE(why, 0);
    for (const char* name : {"job.Calidrex", "other.Calidrex"}) {
        SCOPED_TRACE(name);
        JobFailed = false;
        messages.Clear();
        EXPECT_FALSE(Write1DJobFile(folder + QLatin1Char('/') + QLatin1String(name)));
        EXPECT_TRUE(JobFailed);
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_EQ(messages.messages[0].text,
                  LoadUIText(JobText::FolderNotWritable).arg(QDir::toNativeSeparators(folder), SystemReason(why)));
        EXPECT_EQ(messages.messages[0].type, mtError);
    }
    EXPECT_EQ(FileBytes(folder + QStringLiteral("/job.Calidrex")), old);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("job.Calidrex")});
}

TEST_F(JobFile1D, WriteOntoAFullDiskKeepsTheOldFile)
{
    JobFile1DWriteRefused(messages, Path(QStringLiteral("full")), [](const QString&) {
        // While NoFileGrowth is alive, files cannot grow, so the write fails with EFBIG.
        auto full = std::make_shared<NoFileGrowth>();
        return std::function<void()>([full]() mutable { full.reset(); });
    }, false, SystemReason(EFBIG));
}

TEST_F(JobFile1D, WriteIntoAMissingFolderIsReported)
{
    EXPECT_FALSE(Write1DJobFile(Path(QStringLiteral("no-such-folder/job.Calidrex"))));
    EXPECT_TRUE(JobFailed);
    // The missing folder gives the same text 80 as other failed writes.
    EXPECT_TRUE(messages.Has(80));
}

// Also under the longest name a folder takes (255 bytes), which leaves no room
// for a longer temporary name beside it; nothing else stays in the folder.
TEST_F(JobFile1D, WriteReplacesAFileAndKeepsItsPermissions)
{
    // 246 letters plus ".Calidrex" make 255 bytes, the longest name a folder takes.
    for (const QString& name : {QStringLiteral("job.Calidrex"), QString(255 - 9, QLatin1Char('j')) + QStringLiteral(".Calidrex")}) {
        SCOPED_TRACE(name.size());
        const QString path = Path(name);
        PutFileBytes(path, "old job\r\n");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        ASSERT_TRUE(Write1DJobFile(path));
        EXPECT_EQ(FileBytes(path), FileBytes(JobFixture(QStringLiteral("default.Calidrex"))));
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The replaced file keeps the 0640 permissions of the old one.
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        // Hidden entries are listed too, so a leftover temporary file of any name would show.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{name});
        // Removed so that the next name's listing holds only that name.
        QFile::remove(path);
    }
}

TEST_F(JobFile1D, FileInUseTest)
{
    const QString path = Path(QStringLiteral("job.Calidrex"));
    EXPECT_FALSE(IsFileInUse(path)); // no such file
    PutFileBytes(path, "x");
    EXPECT_FALSE(IsFileInUse(path));
    {
        OpenFileLock lock(path);
        ASSERT_TRUE(lock.Locked());
        EXPECT_TRUE(IsFileInUse(path));
    }
    EXPECT_FALSE(IsFileInUse(path));
    EXPECT_TRUE(IsFileInUse(dir.path())); // a folder cannot be replaced by a job
}

// The extension is compared in any case, and only the last extension counts; "/a.Calidrex/job" has
// none and is not one-dimensional.
TEST_F(JobFile1D, OneDimensionalNamesByExtensionInAnyCase)
{
    const struct {
        const char* name;
        bool oneDimensional;
    } cases[] = {{"/a/job.Calidrex", true},     {"/a/job.calidrex", true},    {"/a/job.CALIDREX", true},
                 {"/a/job.Calidrex3D", false},  {"/a/job.calidrex3d", false}, {"/a/job.TMU", false},
                 {"/a.Calidrex/job", false},    {"job.x.Calidrex", true}};
    for (const auto& c : cases)
        EXPECT_EQ(IsJobFile1DName(QString::fromLatin1(c.name)), c.oneDimensional) << c.name;
}

// The kind of a job file: its content where that is clear, else its extension;
// what does not open as a file goes to the one-dimensional reader, which says
// what it is.
TEST_F(JobFile1D, JobKindByContentThenExtension)
{
    // A first line starting "Windowsversie" marks a one-dimensional file and "&HeaderText" on the
    // second line a three-dimensional one, whatever the extension; unclear content goes by
    // extension, notes.txt by Features3DEnabled, and missing files and folders go to the
    // one-dimensional reader.
    const struct {
        const char* name;
        const char* content; // nullptr: no file; "/": a folder
        bool threeDimensional;
    } cases[] = {
        {"one.Calidrex3D", "WindowsversieBeideZijden\r\n\r\n3\r\n", false},
        {"older.Calidrex3D", "Windowsversie\r\nCalidrex\r\n", false},
        {"three.Calidrex", "Any first line\r\n&HeaderText\r\n1\r\n", true},
        {"unclear.Calidrex", "something else\r\n", false},
        {"unclear.Calidrex3D", "something else\r\n", true},
        {"empty.Calidrex3D", "", true},
        {"notes.txt", "something else\r\n", Features3DEnabled},
        {"missing.Calidrex", nullptr, false},
        {"missing.Calidrex3D", nullptr, false},
        {"folder", "/", false},
        {"folder.Calidrex3D", "/", false},
    };
    for (const auto& c : cases) {
        const QString path = Path(QString::fromLatin1(c.name));
        // "/" makes a folder under that name instead of a file.
        if (c.content && QByteArray(c.content) == "/")
            ASSERT_TRUE(QDir().mkpath(path));
        else if (c.content)
            PutFileBytes(path, c.content);
        EXPECT_EQ(IsJobFile3D(path), c.threeDimensional) << c.name;
    }
}

TEST_F(JobFile1D, DialogFilters)
{
    SetJobFileFilters();
    for (const TJobFileDialogSetup* setup : {&OpenDialogSetup, &SaveDialogSetup}) {
        // Both dialogs get the same filter, with each description and its pattern separated by
        // "|".
        EXPECT_EQ(setup->Filter,
                  QStringLiteral("Calidrex (*.Calidrex)|*.Calidrex|Calidrex3D(*.Calidrex3D)|*.Calidrex3D"));
        EXPECT_EQ(setup->DefaultExtension, QStringLiteral("Calidrex"));
        // NameFilters gives only the description halves of the filter.
        EXPECT_EQ(setup->NameFilters(),
                  (QStringList{QStringLiteral("Calidrex (*.Calidrex)"), QStringLiteral("Calidrex3D(*.Calidrex3D)")}));
    }
}
