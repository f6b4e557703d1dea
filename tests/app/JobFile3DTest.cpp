// The three-dimensional job file, in a build with the three-dimensional side.

#include "app/CalidrexDecla.h"
#include "app/JobChecks.h"
#include "app/JobFile3D.h"
#include "app/JobFileCommon.h"
#include "app/JobView3D.h"
#include "ClosedFolder.h"
#include "JobFileTestSupport.h"
#include "app/ResourceLocalizer.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Several blocks per axis, 15 categories, all three kinds of volume, partial
// loads on the faces; values with at most 15 significant digits.
void MakeRich3DJob()
{
    // Works on the global Model3D through this alias and also sets ProblemText, Method3D, the
    // output times and BoundaryConditions directly. Fields it never assigns keep whatever the
    // caller's InitializeJobData left, so call it after a fresh initialisation.
    TData3D& m = Model3D;
    // Non-ASCII characters in the problem text make the write-read round trip cover character
    // encoding as well as numbers.
    ProblemText = {QStringLiteral("Kolom in brand, 3D"), QStringLiteral("Coëfficiënt bij 20 °C")};

    // Block lengths per axis sum to the body length: X is 0.1 + 0.25 + 0.05 = 0.4, Y is 0.2 + 0.3
    // = 0.5, Z is 1.5 + 0.5 = 2.0. These match MaxXCoord, MaxYCoord and MaxZCoord below.
    m.AantalBlokkenXRichting = 3;
    m.BlokXCoord = {0.1, 0.25, 0.05};
    m.NXBlok = {2, 5, 1};
    m.AantalBlokkenYRichting = 2;
    m.BlokYCoord = {0.2, 0.3};
    m.NYBlok = {4, 2};
    m.AantalBlokkenZRichting = 2;
    m.BlokZCoord = {1.5, 0.5};
    m.NZBlok = {3, 2};
    // Node counts are one more than the blocks' intervals: X has 2 + 5 + 1 = 8 intervals and 9
    // nodes, Y has 4 + 2 = 6 and 7, Z has 3 + 2 = 5 and 6.
    m.NX = 9;
    m.NY = 7;
    m.NZ = 6;
    m.MaxXCoord = 0.4;
    m.MaxYCoord = 0.5;
    m.MaxZCoord = 2.0;
    // 9 * 7 * 6 = 378 nodes.
    const int nodes = m.NX * m.NY * m.NZ;
    // The vector is one longer than the node count because entries are used from index 1; index 0
    // stays 0.
    m.CategorieNummer.assign(size_t(nodes) + 1, 0);
    // The value 1 + n % MaxCategories cycles through every category from 1 up to MaxCategories.
    // For example n = 1 gives 2, n = 14 gives 15 and n = 15 gives 1, so no node has category 0.
    for (int n = 1; n <= nodes; ++n)
        m.CategorieNummer[n] = std::uint8_t(1 + n % MaxCategories);
    Method3D = 1;

    // Every per-category vector below gets N + 1 entries and is used from index 1, like the node
    // categories.
    const int N = MaxCategories;
    m.NCategorien = N;
    m.LabdaN.assign(N + 1, 0);
    m.SWN.assign(N + 1, 0);
    m.Labda.assign(N + 1, {});
    m.SW.assign(N + 1, {});
    m.SM.assign(N + 1, 0.0);
    m.StartTemp.assign(N + 1, 0.0);
    m.CategorieBeschrijvingen.assign(N + 1, LaagBeschrijving{});
    for (int c = 1; c <= N; ++c) {
        // The last category gets the largest table the file allows, so the upper bound of the
        // point count is written and read back. Category c otherwise gets c points, 1 to 14.
        const int points = c == N ? MaxTablePoints : c;
        m.LabdaN[c] = std::uint8_t(points);
        // c % 3 + 1 gives 1 to 3 points: c = 1 gives 2, c = 2 gives 3, c = 3 gives 1.
        m.SWN[c] = std::uint8_t(c % 3 + 1);
        m.Labda[c].assign(size_t(points) + 1, TEigenschapPunt{});
        for (int p = 1; p <= points; ++p)
            m.Labda[c][p] = {20.0 * p, c + p / 16.0};
        m.SW[c].assign(size_t(m.SWN[c]) + 1, TEigenschapPunt{});
        for (int p = 1; p <= m.SWN[c]; ++p)
            m.SW[c][p] = {100.0 * p, 800 + 10.0 * c};
        m.SM[c] = 2000 + c;
        m.StartTemp[c] = 10 + 0.5 * c;
        LaagBeschrijving& d = m.CategorieBeschrijvingen[c];
        // The last category fills every description line; the others get 1 + c % 3, that is 1 to 3
        // lines.
        d.Count = c == N ? MaxDescriptionLines : 1 + c % 3;
        for (int i = 1; i <= d.Count; ++i)
            d.Lines[i] = QStringLiteral("Categorie %1 regel %2 é ë °").arg(c).arg(i);
    }
    // The base category must lie within 1..N; the corrupt-file cases set 0, or above the count, to
    // have it refused.
    m.BasisMatCat = 3;

    // The five output times are 12.5, 25, 37.5, 50 and 62.5, used from index 1.
    TimeStepCount = 7200;
    OutputTimeCount = 5;
    for (int i = 1; i <= 5; ++i)
        OutputTimes[i] = 12.5 * i;

    // Unlike the category vectors, the volume vectors are used from index 0.
    m.NVolumes8Point = 2;
    m.PrismaVorm.assign(2, TPrismaVorm8{});
    for (int v = 0; v < 2; ++v)
        for (int k = 0; k < 8; ++k)
            m.PrismaVorm[v][k] = {0.01 * k + v, 0.02 * k, 0.25 * (k % 4)};
    // Both categories lie within 1..15.
    m.PrismaVormCategorie = {4, 15};
    m.NVolumesCilinder = 2;
    m.CilinderVorm.Coordinaten = {{VectorType{0.1, 0.1, 0}, VectorType{0.1, 0.1, 2}},
                                  {VectorType{0.2, 0.3, 0.5}, VectorType{0.3, 0.3, 0.5}}};
    // Two cylinders: each has two vectors in Coordinaten and one value in Straal.
    m.CilinderVorm.Straal = {0.05, 0.125};
    m.CilinderCategorie = {6, 7};
    m.NVolumesLagen = 3;
    // In each layer the lower value is below the higher one. The third layer, 1.25 to 2, ends at
    // the body's Z length.
    m.LagenVorm.LaagsteWaarde = {0, 0.1, 1.25};
    m.LagenVorm.HoogsteWaarde = {0.05, 0.2, 2};
    m.LagenVorm.Richting = {0, 1, 2};
    m.LagenVormCategorie = {8, 9, 1};

    // Every face value depends on P, so faces read into the wrong slot show up as differences when
    // the jobs are compared.
    for (int P = 0; P < FaceCount3D; ++P) {
        TTempRandvoorwaarden& bc = BoundaryConditions[P];
        bc.TypeRandvoorwaarde = 1 + P % 3;
        bc.TEMPVERLOOP = 1 + P;
        bc.VERLOOPSTRALING = 1 + P % 3;
        bc.LUCHTTEMP = 1000 + P;
        bc.Alfa = 20 + P;
        // Face 3 fills the largest gas table; the others have 3 points. Times 5, 10, 15 rise.
        bc.WillekeurigTempVerloop.NPUNTENL = P == 3 ? MaxTablePoints : 3;
        for (int i = 1; i <= bc.WillekeurigTempVerloop.NPUNTENL; ++i) {
            bc.WillekeurigTempVerloop.XBRANDL[i] = 5.0 * i;
            bc.WillekeurigTempVerloop.YBRANDL[i] = 100.0 * i + P;
        }
        // Face 4 has an empty radiation table, so a count of zero is written and read back.
        bc.WillekeurigStralingVerloop.NPUNTENSTR = P == 4 ? 0 : 2;
        for (int i = 1; i <= bc.WillekeurigStralingVerloop.NPUNTENSTR; ++i) {
            bc.WillekeurigStralingVerloop.XBRANDSTR[i] = 7.0 * i;
            bc.WillekeurigStralingVerloop.YBRANDSTR[i] = 1.5 * i + P;
        }
        bc.BlokvormigTempVerloop = {900.0 + P, 30.0 + P};
        bc.BlokvormigStralingsVerloop = {15.0 + P, 45.0 + P};
        bc.IsoQDUUR = 60 + P;
        bc.EuroCodeDuur = 70 + P;
        bc.SinusvormigTempVerloop = {100.0 + P, 10, 20, 5, 200, 20, 30, 6.5};
        bc.HalfSinusStralingsverloop = {80.0 + P, 8, 22.5};
        bc.RWSBrandkromme.NPUNTENLTan = 9 - P;
        bc.RWSBrandkromme.QDuurTan = 110 + P;
        // Only face 2 sets this flag, which keeps the flag per face.
        bc.RWSBrandkromme.InclAfkoelfase = P == 2;
        bc.TEMPTNUL = 15 + P;
        // Only face 5 and only face 4 set these two flags.
        bc.VirtueleRand = P == 5;
        bc.DirectOpgelegdeTemp = P == 4;
        bc.ConstanteTemp = 40 + P;
        m.BrandInclBoltzMannStraling[P] = P < 2;
        m.EmissieOpp[P] = 0.7 + P / 100.0;

        // Faces alternate between values 0 and 1 and between 4 and 3 polygon points. All four
        // point slots are filled either way.
        m.TypeDeelOppervlak[P] = P % 2;
        m.AantalPolygoonPunten[P] = P % 2 ? 3 : 4;
        for (int p = 1; p <= 4; ++p) {
            // Multiples of 0.125 and hundredths are written without visible rounding at 15 digits.
            m.α[p][P] = 0.125 * p;
            m.β[p][P] = 1 - 0.125 * p - P / 100.0;
        }
        // Values 0 to 2 fit the byte. The corrupt-file case writes 256 on this line to have it
        // refused.
        m.RestVanDeRand[P] = std::uint8_t(P % 3);
        m.Alpha[P] = 30 + P;
        m.TempLucht[P] = 25 + P;
        m.TempVast[P] = 35 + P;
    }

    // Unlike the other category vectors this one has N entries from index 0.
    m.TekenenCategorie.assign(N, true);
    // Every even index is turned off: 0, 2, ... 14. That leaves 8 off and 7 on.
    for (int i = 0; i < N; i += 2)
        m.TekenenCategorie[i] = false;
    // Choice 1 is the axis whose limits are written, as the plot-plane test shows, so only the Y
    // limits are set.
    m.KeuzePlotVlak = 1;
    m.MinYPlotVlak = 0.1;
    m.MaxYPlotVlak = 0.3;
    m.AlleenBuitenOmtrek = true;
    m.WelkVlakKnopenZichtbaar = 2;
}

// The caption the shell is expected to show after a 3D job is written, trailing blanks included.
const QString DimensionCaption3D = QStringLiteral("3- dimensional geometry  ");

// The file with the line `offset` lines after the first line whose trimmed text
// is `label` replaced (or removed when `text` is null).
QByteArray WithLineAfter(const QByteArray& bytes, const char* label, int offset, const char* text)
{
    // Labels are compared after trimming, so indentation in the file does not matter. Only the
    // first matching label is changed. With offset 0 the label itself is replaced or removed.
    QList<QByteArray> lines = SplitLines(bytes);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == label) {
            if (text)
                lines[i + offset] = text;
            else
                lines.removeAt(i + offset);
            return JoinLines(lines);
        }
    }
    // With no such label the test fails, but the bytes come back unchanged, so the calling case
    // still runs.
    ADD_FAILURE() << "no line " << label;
    return bytes;
}

// Inserts the lines, in the given order, just before the first line whose trimmed text is the
// label; a missing label fails the test and returns the bytes unchanged.
QByteArray InsertBefore(const QByteArray& bytes, const char* label, const QList<QByteArray>& inserted)
{
    QList<QByteArray> lines = SplitLines(bytes);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == label) {
            // Inserting from the last line back at the same index leaves them in their original
            // order. For {"Plane no.", "6"} the result is "Plane no.", then "6", then the label.
            for (qsizetype k = inserted.size() - 1; k >= 0; --k)
                lines.insert(i, inserted[k]);
            return JoinLines(lines);
        }
    }
    ADD_FAILURE() << "no line " << label;
    return bytes;
}

} // namespace

class JobFile3D : public JobFileTest {
protected:
    // Each test starts from a freshly initialised job with Mode3D on and default boundary
    // conditions.
    void SetUp() override
    {
        JobFileTest::SetUp();
        Mode3D = true;
        InitializeJobData();
        SetDefaultBoundaryConditions(true);
    }

    // Writes the rich job and returns its bytes; `written` gets the job as written.
    QByteArray WriteRichJob(TJobData* written = nullptr)
    {
        // Overwrites Model3D and the globals it sets, so any earlier changes to those fields are
        // lost.
        MakeRich3DJob();
        const QString path = Path(QStringLiteral("rich.Calidrex3D"));
        EXPECT_TRUE(Write3DJobFile(path));
        // The job is copied after the write, not before. Writing can bring values into line, as
        // the default-job test shows, and a read is compared with what was actually written.
        if (written)
            *written = Job;
        return FileBytes(path);
    }
};

TEST_F(JobFile3D, RichJobSurvivesWriteReadWrite)
{
    TJobData expected;
    const QByteArray first = WriteRichJob(&expected);
    // One write sets exactly one caption.
    EXPECT_EQ(shell.captions, QStringList{DimensionCaption3D});

    // Mode3D is cleared first, so the check that follows shows the read itself turns 3D mode back
    // on.
    Mode3D = false;
    InitializeJobData();
    ASSERT_TRUE(Read3DJobFile(Path(QStringLiteral("rich.Calidrex3D"))));
    // A clean round trip gives no warning either.
    EXPECT_EQ(messages.Count(), 0);
    EXPECT_TRUE(Job == expected) << JobDifferences(Job, expected);
    EXPECT_TRUE(Mode3D);
    ASSERT_FALSE(shell.meshButton.empty());
    EXPECT_TRUE(shell.meshButton.back());
    EXPECT_EQ(Model3D.CategorieBeschrijvingen[15].Lines[10], QStringLiteral("Categorie 15 regel 10 é ë °"));

    const QString again = Path(QStringLiteral("again.Calidrex3D"));
    ASSERT_TRUE(Write3DJobFile(again));
    // Writing the job read back gives the very same bytes, so nothing drifts between saves.
    EXPECT_EQ(FileBytes(again), first);
    // Each of é, ë and ° is written as one byte, and lines end in CR LF.
    EXPECT_TRUE(first.contains("Categorie 1 regel 1 \xE9 \xEB \xB0\r\n"));
}

TEST_F(JobFile3D, DefaultJobWritesEmptyVolumeSectionsAndReadsBack)
{
    const QString path = Path(QStringLiteral("default.Calidrex3D"));
    ASSERT_TRUE(Write3DJobFile(path));
    const TJobData written = Job;
    const QByteArray bytes = FileBytes(path);
    // The fixed header, then the mesh section. Labels carry leading blanks. A number is written as
    // a sign position, 15 significant digits and a four-digit exponent, so 0.1 becomes "
    // 1.00000000000000E-0001".
    EXPECT_TRUE(bytes.startsWith("Calidrex 3D program by Vendraak.\r\n&HeaderText\r\n0\r\n&End\r\n"
                                 "&Mesh properties\r\n  Mesh blocks X-direction\r\n1\r\n 1.00000000000000E-0001 21\r\n"));
    // Each volume section keeps its label and its end even with a count of 0.
    EXPECT_TRUE(bytes.contains("\r\n&8PointVolumes\r\n0\r\n   8Point volume coordinates\r\n&End\r\n"));
    EXPECT_TRUE(bytes.contains("\r\n&CilinderVolumes\r\n0\r\n   Cilinder volume coordinates\r\n&End\r\n"));
    EXPECT_TRUE(bytes.contains("\r\n&LayerVolumes\r\n0\r\n   Layer volume coordinates\r\n&End\r\n"));
    // The default category's table has one point, 10 and 0.2, written in the same 15-digit form.
    EXPECT_TRUE(bytes.contains("\r\n   Heat conduction coefficient\r\n1\r\n"
                               " 1.00000000000000E+0001  2.00000000000000E-0001\r\n"));
    EXPECT_TRUE(bytes.endsWith("   Showing plane in which lattice points\r\n0\r\n&End\r\n"));
    // What writing brings into line: every category shown. A category without
    // description keeps no description line.
    EXPECT_EQ(Model3D.CategorieBeschrijvingen[1].Count, 0);
    EXPECT_TRUE(bytes.contains("\r\n   Properties description\r\n0\r\n&End\r\n"));
    // With the job's single category, writing leaves one entry, and it is on.
    EXPECT_EQ(Model3D.TekenenCategorie, std::vector<bool>{true});

    InitializeJobData();
    ASSERT_TRUE(Read3DJobFile(path));
    // Reading the default file gives the job as written, with all three volume kinds empty.
    EXPECT_TRUE(Job == written) << JobDifferences(Job, written);
    EXPECT_EQ(Model3D.NVolumes8Point, 0);
    EXPECT_TRUE(Model3D.PrismaVorm.empty());
}

// Jobs opened and saved unchanged are the same files, also with a category
// that has no description lines.
TEST_F(JobFile3D, JobSavedUnchangedIsTheSameFile)
{
    // Each file is read and saved over a copy of itself; the save must reproduce the bytes
    // exactly.
    for (const char* name : {"/report/column.Calidrex3D", "/corpus/jobfile3d/blocks-categories-volumes.Calidrex3D"}) {
        SCOPED_TRACE(name);
        const QByteArray original = FileBytes(TestDataFolder() + QLatin1String(name));
        const QString path = Path(QStringLiteral("same.Calidrex3D"));
        PutFileBytes(path, original);
        InitializeJobData();
        // On failure, prints the first message the read gave.
        ASSERT_TRUE(Read3DJobFile(path)) << messages.messages.at(0).text.toStdString();
        ASSERT_TRUE(Write3DJobFile(path));
        EXPECT_EQ(FileBytes(path), original);
    }
}

// The windows that show a body change the view to show it (a section, the
// categories, the outer surfaces); saved while they do, the job keeps its own
// view. A view the user applies is the job's.
TEST_F(JobFile3D, ViewShownByTheWindowsIsNotTheJobs)
{
    const QByteArray original = FileBytes(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D"));
    // The saved view in this file has choice 3, a value other than any the looks below set.
    ASSERT_TRUE(original.contains("Showing plane perpendicular to which axis\r\n3\r\n"));
    const QString path = Path(QStringLiteral("view.Calidrex3D"));
    PutFileBytes(path, original);
    InitializeJobData();
    ASSERT_TRUE(Read3DJobFile(path));
    struct Look {
        const char* what;
        std::function<void(TData3D&)> change;
    };
    const Look looks[] = {
        {"no section", [](TData3D& m) { m.KeuzePlotVlak = -1; }},
        {"section along X", [](TData3D& m) { m.KeuzePlotVlak = 0; m.MinXPlotVlak = 0; m.MaxXPlotVlak = 0.4; }},
        {"one category", [](TData3D& m) { m.TekenenCategorie.assign(size_t(m.NCategorien), false); }},
        {"outer surfaces", [](TData3D& m) { m.AlleenBuitenOmtrek = !m.AlleenBuitenOmtrek; }},
        {"nodes of a face", [](TData3D& m) { m.WelkVlakKnopenZichtbaar = 5; }},
    };
    // Each look changes a different part of the view, after the job's own view has been kept.
    for (const Look& look : looks) {
        SCOPED_TRACE(look.what);
        KeepJobView3D();
        look.change(Model3D);
        // A second keep while a view is already kept must not replace it with the changed view.
        KeepJobView3D(); // a second window keeps what the first one kept
        ASSERT_TRUE(Write3DJobFile(path));
        // Saving writes the kept view, so the file is unchanged.
        EXPECT_EQ(FileBytes(path), original);
        // Applied by the user, the view shown is saved.
        TakeShownView3D();
        ASSERT_TRUE(Write3DJobFile(path));
        EXPECT_NE(FileBytes(path), original);
        // The original file is restored and read again, so the next look starts from the same job
        // and with no kept view.
        PutFileBytes(path, original);
        InitializeJobData();
        ASSERT_TRUE(Read3DJobFile(path));
    }
    // A job read or new keeps nothing of a view kept before.
    KeepJobView3D();
    // The shown view is changed after keeping, so a kept view that survived the read would still
    // differ from the file.
    Model3D.KeuzePlotVlak = 1;
    ASSERT_TRUE(Read3DJobFile(path));
    EXPECT_FALSE(Model3D.KeptView.has_value());
    KeepJobView3D();
    InitializeJobData();
    EXPECT_FALSE(Model3D.KeptView.has_value());
}

// A new job has no section of the job before it.
TEST_F(JobFile3D, NewJobHasNoSectionOfThePreviousJob)
{
    // Every section setting is changed first, so each check that follows shows InitializeJobData
    // resetting it.
    Model3D.KeuzePlotVlak = 2;
    Model3D.MinXPlotVlak = Model3D.MinYPlotVlak = Model3D.MinZPlotVlak = 0.1;
    Model3D.MaxXPlotVlak = Model3D.MaxYPlotVlak = Model3D.MaxZPlotVlak = 0.4;
    InitializeJobData();
    const TData3D& m = Model3D;
    EXPECT_EQ(m.KeuzePlotVlak, 0);
    for (double limit : {m.MinXPlotVlak, m.MaxXPlotVlak, m.MinYPlotVlak, m.MaxYPlotVlak, m.MinZPlotVlak, m.MaxZPlotVlak})
        EXPECT_EQ(limit, 0.0);
}

TEST_F(JobFile3D, LabelsWithoutBlanksAndAnyFirstLineAreRead)
{
    TJobData expected;
    QList<QByteArray> lines = SplitLines(WriteRichJob(&expected));
    // Replacing the first line and trimming every line shows that the first line is not checked.
    // Labels and numbers are also read without their leading blanks.
    lines[0] = "something else entirely";
    for (QByteArray& l : lines)
        l = l.trimmed();
    const QString path = Path(QStringLiteral("trimmed.Calidrex3D"));
    PutFileBytes(path, JoinLines(lines));
    InitializeJobData();
    ASSERT_TRUE(Read3DJobFile(path));
    EXPECT_TRUE(Job == expected) << JobDifferences(Job, expected);
}

// A file without the later labels of a plane (radiation and emission of the
// surface), without the partial loads and without the view settings still
// reads: those keep their new-job values. With the partial loads, which come
// after the plane blocks, the blocks are whole: a file without those labels is
// refused where the first block ends. A section that ends before its labels
// end is a file cut short.
TEST_F(JobFile3D, OlderFileWithoutLaterLabelsIsRead)
{
    TJobData expected;
    // Builds two shortened files from the rich one. Both drop the surface radiation and emission
    // labels with their values and stop before the graphics section. The older one also drops the
    // partial-load section.
    QList<QByteArray> lines = SplitLines(WriteRichJob(&expected));
    QList<QByteArray> older, withPartialLoads;
    bool partial = false;
    int firstBlockEnd = 0, planes = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i] == "Boltzmann radiation included" || lines[i] == "Emission of surface") {
            // Skips the label's value line as well.
            ++i; // and its value
            continue;
        }
        if (lines[i] == "&Job dependent graphical setups")
            break;
        // Taken when the second "Plane no." is met. The size of the list so far, plus one, is that
        // label's line number in the edited file, which is where the first block ends.
        if (lines[i] == "Plane no." && ++planes == 2)
            firstBlockEnd = int(withPartialLoads.size()) + 1;
        // The flag turns on at the partial-load label and off at the next "&End". The partial
        // section's end line is therefore kept in the older file and closes the plane blocks
        // there.
        partial = (partial || lines[i] == "Type border temperature conditions partly") && lines[i] != "&End";
        withPartialLoads << lines[i];
        if (!partial)
            older << lines[i];
    }
    const QString path = Path(QStringLiteral("older.Calidrex3D"));
    PutFileBytes(path, JoinLines(withPartialLoads));
    InitializeJobData();
    // With the partial section present, the first plane block must be whole, so the file without
    // its two labels is refused where that block ends.
    EXPECT_FALSE(Read3DJobFile(path));
    ASSERT_EQ(messages.Count(), 1);
    // Expected text: text 654, the line number, then why, naming the first missing label; face 0
    // is the block cut short.
    EXPECT_TRUE(messages.messages[0].text.startsWith(LoadUIText(654) + QStringLiteral("\nLine %1: ").arg(firstBlockEnd) +
                                                     LoadUIText(JobText::PlaneShortBeforePartial)
                                                         .arg(0)
                                                         .arg(QStringLiteral("\"Boltzmann radiation included\""))))
        << messages.messages[0].text.toStdString();
    messages.Clear();

    PutFileBytes(path, JoinLines(older));
    InitializeJobData();
    // Model3D as InitializeJobData left it, before the read: the values of a new job.
    const TData3D fresh = Model3D;
    ASSERT_TRUE(Read3DJobFile(path)) << messages.messages.at(0).text.toStdString();
    TData3D& m = expected.Model3D;
    // The face data the file lacks is that of a new model, not the previous job's.
    const TData3D newModel;
    m.BrandInclBoltzMannStraling = newModel.BrandInclBoltzMannStraling;
    m.EmissieOpp = newModel.EmissieOpp;
    m.TypeDeelOppervlak = newModel.TypeDeelOppervlak;
    m.AantalPolygoonPunten = newModel.AantalPolygoonPunten;
    m.α = fresh.α;
    m.β = fresh.β;
    m.RestVanDeRand = fresh.RestVanDeRand;
    m.Alpha = fresh.Alpha;
    m.TempLucht = fresh.TempLucht;
    m.TempVast = fresh.TempVast;
    m.TekenenCategorie = fresh.TekenenCategorie;
    m.KeuzePlotVlak = fresh.KeuzePlotVlak;
    m.MinYPlotVlak = fresh.MinYPlotVlak;
    m.MaxYPlotVlak = fresh.MaxYPlotVlak;
    m.AlleenBuitenOmtrek = fresh.AlleenBuitenOmtrek;
    m.WelkVlakKnopenZichtbaar = fresh.WelkVlakKnopenZichtbaar;
    EXPECT_TRUE(Job == expected) << JobDifferences(Job, expected);
    // One warning says what the file lacks, where, and the values taken.
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.messages[0].type, mtWarning);
    const QString warning = messages.messages[0].text;
    // Builds the line that names all faces 0-5, the field and the value taken for it.
    const auto everyFace = [](int text, double v) {
        return LoadUIText(JobText::Face).arg(QStringLiteral("0-5")) + QStringLiteral(", ") + JobField(text).Name() +
               QStringLiteral(": ") + QString::number(v);
    };
    // In the older file the last line is the partial section's "&End", so its size is that line's
    // number.
    const int end = int(older.size()); // the "&End" of the plane blocks
    // The warning has one part per group of missing labels, each with its line and the values
    // taken. The third part names the line just past the file for the missing graphics section.
    // The path comes at the end.
    for (const QString& said :
         {LoadUIText(JobText::DefaultsMissing)
                  .arg(end)
                  .arg(QStringLiteral("\"Boltzmann radiation included\", \"Emission of surface\"")) +
              QLatin1Char('\n') + everyFace(JobText::Boltzmann, 0) + QLatin1Char('\n') +
              everyFace(JobText::SurfaceEmission, 0),
          LoadUIText(JobText::DefaultsMissing)
                  .arg(end)
                  .arg(QStringLiteral("\"Type border temperature conditions partly\", \"Number of polygon points\", "
                                      "\"Border temperature conditions partly\"")) +
              QLatin1Char('\n') + everyFace(JobText::PartialKind, 0),
          LoadUIText(JobText::DefaultsMissing).arg(end + 1).arg(QStringLiteral("\"&Job dependent graphical setups\"")),
          QLatin1Char('\n') + path})
        EXPECT_TRUE(warning.contains(said)) << warning.toStdString() << "\n--- lacks:\n" << said.toStdString();

    // Without the end of its last section the file is cut short.
    older.removeLast();
    PutFileBytes(path, JoinLines(older));
    messages.Clear();
    EXPECT_FALSE(Read3DJobFile(path));
    ASSERT_EQ(messages.Count(), 1);
    // Where and why, then which file.
    EXPECT_EQ(messages.messages[0].text, LoadUIText(654) + QStringLiteral("\nLine %1: ").arg(older.size() + 1) +
                                             LoadUIText(JobText::EndsHere)
                                                 .arg(QStringLiteral("\"Type border temperature conditions partly\"")) +
                                             QLatin1Char('\n') + path);
}

// A category table whose temperatures fall, or a face's gas table whose times
// fall, is refused at the line of the point that falls; equal neighbours (a
// step) are read.
TEST_F(JobFile3D, TablesThatFallAreRefusedAtTheirLine)
{
    // Reads a file from the test data folder and returns its lines.
    const auto lines = [](const QString& file) { return SplitLines(FileBytes(TestDataFolder() + file)); };
    // Conductivity points 1 and 2 of category 1 (20 and 120 °C), lines 6668 and 6669.
    QList<QByteArray> corner = lines(QStringLiteral("/../../bench/data/corner_m1.Calidrex3D"));
    ASSERT_EQ(corner[6665].trimmed(), "Heat conduction coefficient");
    std::swap(corner[6667], corner[6668]);
    // The gas table of face 0: times 0, 5, 120 on lines 560 to 562.
    const QList<QByteArray> column = lines(QStringLiteral("/report/column.Calidrex3D"));
    ASSERT_EQ(column[558].trimmed(), "Arbitrary temperature distribution");
    QList<QByteArray> falling = column, step = column;
    // Time 5 on the first point gives times 5, 5, 120. Equal neighbours make a step, which must
    // still read.
    falling[559] = FormatJobReal(5) + ' ' + FormatJobReal(20);   // 5, 5, 120: a step
    step[559] = falling[559];
    falling[560] = FormatJobReal(0) + ' ' + FormatJobReal(800);  // 5, 0, 120
    const struct {
        const char* what;
        QByteArray bytes;
        int line; // 0: read
        TJobField field;
        QString reason;
    } cases[] = {
        {"conductivity rows swapped", JoinLines(corner), 6669, CategoryField(1, JobText::ConductivityTemp, 2),
         LoadUIText(JobText::TemperatureFalls).arg(20).arg(120)},
        {"gas-table times 5, 0, 120", JoinLines(falling), 561, FaceField(0, JobText::GasTime, 2),
         LoadUIText(JobText::TimeFalls).arg(0).arg(5)},
        {"gas-table times 5, 5, 120 (a step)", JoinLines(step), 0, {}, {}},
    };
    const QString path = Path(QStringLiteral("falling.Calidrex3D"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutFileBytes(path, c.bytes);
        messages.Clear();
        InitializeJobData();
        // The read must succeed exactly when the case expects no refusal.
        EXPECT_EQ(Read3DJobFile(path), c.line == 0);
        if (c.line == 0) {
            EXPECT_EQ(messages.Count(), 0);
            continue;
        }
        ASSERT_EQ(messages.Count(), 1);
        // The refusal names the line, the field, meaning category or face with point number, and
        // why.
        const QString said = LoadUIText(JobText::Line).arg(c.line) + QStringLiteral(", ") + c.field.Name() +
                             QStringLiteral(": ") + c.reason;
        EXPECT_TRUE(messages.messages[0].text.contains(said))
            << messages.messages[0].text.toStdString() << "\n--- lacks: " << said.toStdString();
    }
}

TEST_F(JobFile3D, PlotPlaneLimitsOnlyForTheThreeAxes)
{
    const QString path = Path(QStringLiteral("plane.Calidrex3D"));
    // Choices 0 to 2 pick an axis; 3 and -1 pick none.
    for (int choice : {0, 1, 2, 3, -1}) {
        SCOPED_TRACE(choice);
        Model3D.KeuzePlotVlak = choice;
        // Each axis gets distinct limits, so the line written shows which axis was chosen.
        Model3D.MinXPlotVlak = 0.5;
        Model3D.MaxXPlotVlak = 1.5;
        Model3D.MinYPlotVlak = 2.5;
        Model3D.MaxYPlotVlak = 3.5;
        Model3D.MinZPlotVlak = 4.5;
        Model3D.MaxZPlotVlak = 5.5;
        ASSERT_TRUE(Write3DJobFile(path));
        const TJobData written = Job;
        const QList<QByteArray> lines = SplitLines(FileBytes(path));
        const qsizetype at = lines.indexOf("   Showing plane perpendicular to which axis");
        ASSERT_GT(at, 0);
        const char* limits[] = {" 5.00000000000000E-0001  1.50000000000000E+0000",
                                " 2.50000000000000E+0000  3.50000000000000E+0000",
                                " 4.50000000000000E+0000  5.50000000000000E+0000"};
        // For an axis choice, two lines past the label hold that axis's limits. Otherwise no
        // limits are written and the next label follows directly.
        EXPECT_EQ(lines[at + 2], choice >= 0 && choice <= 2 ? QByteArray(limits[choice])
                                                             : QByteArray("   Showing outer surfaces only"));
        // The file keeps the limits of the plane shown; a job read from it has
        // the other limits of a new job.
        TJobData expected = written;
        // Pointers into the expected job, so the axes that were not written can be zeroed in one
        // loop.
        double* stored[3][2] = {{&expected.Model3D.MinXPlotVlak, &expected.Model3D.MaxXPlotVlak},
                                {&expected.Model3D.MinYPlotVlak, &expected.Model3D.MaxYPlotVlak},
                                {&expected.Model3D.MinZPlotVlak, &expected.Model3D.MaxZPlotVlak}};
        for (int axis = 0; axis < 3; ++axis)
            if (axis != choice)
                *stored[axis][0] = *stored[axis][1] = 0;
        InitializeJobData();
        ASSERT_TRUE(Read3DJobFile(path));
        EXPECT_EQ(Model3D.KeuzePlotVlak, choice);
        // After the read, only the chosen axis keeps its limits; the others are 0 as in a new job.
        EXPECT_TRUE(Job == expected) << JobDifferences(Job, expected);
    }
}

// The body is as long as its grid blocks together: a length line that says
// otherwise is replaced by the blocks' lengths, with a word naming the line
// and field; a save then writes the blocks' lengths.
TEST_F(JobFile3D, BodyLengthsThatAreNotTheBlocksTogetherAreTakenFromTheBlocks)
{
    const QByteArray rich = WriteRichJob();
    const QList<QByteArray> lines = SplitLines(rich);
    // The label is matched with its two leading blanks, since the whole line is compared.
    const qsizetype label = lines.indexOf(QByteArray("  Mesh blocks total dimensions"));
    ASSERT_GE(label, 0);
    // Index label + 2 holds the lengths, offset 2 after the label, so its line number is label +
    // 3.
    const QString line = QStringLiteral("Line %1, ").arg(label + 3);
    const struct {
        const char* lengths;
        std::vector<int> axes; // the lengths said to be taken from the blocks
    } cases[] = {
        {"-5 0 1e300", {0, 1, 2}},
        {" 5.0E-0001  5.0E-0001  2.0E+0000", {0}},
        {" 4.0E-0001  5.0E-0001  2.0000001E+0000", {2}},
    };
    const QString path = Path(QStringLiteral("lengths.Calidrex3D"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lengths);
        PutFileBytes(path, WithLineAfter(rich, "Mesh blocks total dimensions", 2, c.lengths));
        InitializeJobData();
        messages.Clear();
        ASSERT_TRUE(Read3DJobFile(path));
        // X is the floating-point sum 0.1 + 0.25 + 0.05, which need not be exactly 0.4, hence the
        // tolerance. Z sums 1.5 + 0.5 exactly.
        EXPECT_NEAR(Model3D.MaxXCoord, 0.4, 1e-15);
        EXPECT_NEAR(Model3D.MaxYCoord, 0.5, 1e-15);
        EXPECT_DOUBLE_EQ(Model3D.MaxZCoord, 2.0);
        ASSERT_EQ(messages.Count(), 1);
        const QStringList said = messages.messages[0].text.split(QLatin1Char('\n'));
        // One line per axis reported, plus one more line after them.
        ASSERT_EQ(said.size(), qsizetype(c.axes.size()) + 1) << messages.messages[0].text.toStdString();
        for (size_t i = 0; i < c.axes.size(); ++i)
            EXPECT_TRUE(said[qsizetype(i)].startsWith(line + LoadUIText(4661 + c.axes[i]) + QStringLiteral(": ")))
                << said[qsizetype(i)].toStdString();
        const QString saved = Path(QStringLiteral("saved.Calidrex3D"));
        ASSERT_TRUE(Write3DJobFile(saved));
        // Saving writes the blocks' lengths, which gives the bytes of the untouched rich file.
        EXPECT_EQ(FileBytes(saved), rich);
    }
    // Lengths as the blocks give them, to the digits written, say nothing.
    InitializeJobData();
    messages.Clear();
    PutFileBytes(path, rich);
    ASSERT_TRUE(Read3DJobFile(path));
    EXPECT_EQ(messages.Count(), 0);
}

TEST_F(JobFile3D, NameWithoutExtensionGetsOne)
{
    // A name without an extension gets ".Calidrex3D", and nothing is written under the bare name.
    ASSERT_TRUE(Write3DJobFile(Path(QStringLiteral("job"))));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("job.Calidrex3D"))));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("job"))));
    // A name that already has an extension is kept as given, even another one.
    ASSERT_TRUE(Write3DJobFile(Path(QStringLiteral("job.txt"))));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("job.txt"))));
}

TEST_F(JobFile3D, PathOfMoreThan255CharactersIsRefused)
{
    const QString folder = dir.path() + QLatin1Char('/');
    const QString ext = QStringLiteral(".Calidrex3D");
    // The 'a's fill the name so that folder, name and extension come to exactly 255 characters.
    const QString longest = folder + QString(255 - folder.size() - ext.size(), QLatin1Char('a')) + ext;
    ASSERT_EQ(longest.size(), 255);
    // 255 is still accepted.
    EXPECT_TRUE(CheckPathLength(longest));
    ASSERT_TRUE(Write3DJobFile(longest));
    EXPECT_TRUE(QFile::exists(longest));
    EXPECT_EQ(messages.Count(), 0);

    // One character more than the longest accepted path.
    const QString tooLong = folder + QString(256 - folder.size() - ext.size(), QLatin1Char('a')) + ext;
    // The too-long path is refused before any file is made, with JobFailed set and one message.
    EXPECT_FALSE(Write3DJobFile(tooLong));
    EXPECT_FALSE(QFile::exists(tooLong));
    EXPECT_TRUE(JobFailed);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.messages[0].text, LoadUIText(1006));
}

TEST_F(JobFile3D, WriteThatCannotHappenIsReportedAndKeepsTheOldFile)
{
    // With beeping on, the message must sound exactly one beep.
    BeepOnMessages = true;
    const QString path = Path(QStringLiteral("job.Calidrex3D"));
    const QByteArray old("old job\r\n");
    PutFileBytes(path, old);
    // Set first, so the check below shows that a failed write clears it.
    ResultsUpToDate = true;
    {
        // The lock is held only inside this block, so the write meets it and the file is free
        // again afterwards.
        ForeignRecordLock lock(path);
        ASSERT_TRUE(lock.Locked());
        EXPECT_FALSE(Write3DJobFile(path));
    }
    EXPECT_TRUE(JobFailed);
    EXPECT_FALSE(ResultsUpToDate);
    // The failed write leaves the old bytes in place.
    EXPECT_EQ(FileBytes(path), old);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_EQ(messages.messages[0].text, LoadUIText(945) + LoadUIText(947) + QStringLiteral("\nlocked by another program"));
    EXPECT_EQ(shell.beeps, 1);

    // JobFailed stays set after a failure, so it is cleared before the next case.
    JobFailed = false;
    messages.Clear();
    EXPECT_FALSE(Write3DJobFile(Path(QStringLiteral("no-such-folder/job.Calidrex3D"))));
    EXPECT_TRUE(JobFailed);
    ASSERT_EQ(messages.Count(), 1);
    // The text says why, as the system does.
    EXPECT_EQ(messages.messages[0].text,
              LoadUIText(946) + LoadUIText(947) + QLatin1Char('\n') + QString::fromLocal8Bit(std::strerror(ENOENT)));

}

// A folder that takes no new file refuses every name in it: the message names
// the folder and says to save elsewhere; the old file stays.
TEST_F(JobFile3D, WriteIntoAReadOnlyFolderKeepsTheOldFile)
{
    const QString path = Path(QStringLiteral("job.Calidrex3D"));
    const QByteArray old("old job\r\n");
    PutFileBytes(path, old);
    // Makes the folder refuse new files for as long as this object lives.
    const ClosedFolder closed(dir.path());
    if (!closed.Closed())
        GTEST_SKIP() << "this process writes into any folder (root on a file system without immutable folders)";
    // The folder's own errno from access gives the reason text the message is expected to contain.
    const int why = ::access(QFile::encodeName(dir.path()).constData(), W_OK) == 0 ? 0 : errno;
    ASSERT_NE(why, 0);
    // Both the existing file and a new name in the same folder are refused with the same folder
    // message.
    for (const QString& name : {path, Path(QStringLiteral("other.Calidrex3D"))}) {
        JobFailed = false;
        messages.Clear();
        EXPECT_FALSE(Write3DJobFile(name));
        EXPECT_TRUE(JobFailed);
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_EQ(messages.messages[0].text,
                  LoadUIText(JobText::FolderNotWritable)
                      .arg(QDir::toNativeSeparators(dir.path()), QString::fromLocal8Bit(std::strerror(why))));
    }
    EXPECT_EQ(FileBytes(path), old);
}

TEST_F(JobFile3D, CorruptFileLeavesThePreviousJob)
{
    // Kept for its bytes; the job itself is replaced just below.
    const QByteArray rich = WriteRichJob();
    // A job with one category, to see category numbers above the count refused.
    Mode3D = true;
    InitializeJobData();
    const QString plainPath = Path(QStringLiteral("plain.Calidrex3D"));
    ASSERT_TRUE(Write3DJobFile(plainPath));
    const QByteArray plain = FileBytes(plainPath);

    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"a grid whose node count overflows 32 bits", WithLineAfter(rich, "Mesh blocks total dimensions", 1, "2000 2000 2000")},
        {"a grid above the node limit", WithLineAfter(rich, "Mesh blocks total dimensions", 1, "10000 1001 1")},
        {"no grid points along X", WithLineAfter(rich, "Mesh blocks total dimensions", 1, "0 7 6")},
        {"a negative grid size", WithLineAfter(rich, "Mesh blocks total dimensions", 1, "9 -7 6")},
        {"an end inside the node categories", rich.left(rich.indexOf("Calculation method") - 40)},
        {"a node category above 15", WithLineAfter(rich, "Mesh blocks total dimensions", 3, "16")},
        {"no block along X", WithLineAfter(rich, "Mesh blocks X-direction", 1, "0")},
        {"16 categories", WithLineAfter(rich, "&Material properties", 1, "16")},
        {"no category", WithLineAfter(rich, "&Material properties", 1, "0")},
        {"51 conductivity points", WithLineAfter(rich, "Heat conduction coefficient", 1, "51")},
        {"a negative capacity count", WithLineAfter(rich, "Heat capacity coefficient", 1, "-2")},
        {"11 description lines", WithLineAfter(rich, "Properties description", 1, "11")},
        {"a word for a density", WithLineAfter(rich, "Specific mass", 1, "zwaar")},
        {"51 output times", WithLineAfter(rich, "Number of times", 1, "7200 51")},
        {"base category 0", WithLineAfter(rich, "&General base material category", 1, "0")},
        {"base category above the count", WithLineAfter(plain, "&General base material category", 1, "2")},
        {"a negative volume count", WithLineAfter(rich, "&8PointVolumes", 1, "-1")},
        {"more volumes than listed", WithLineAfter(rich, "&CilinderVolumes", 1, "3")},
        {"volume category 0", WithLineAfter(rich, "8Point material categories", 1, "0")},
        {"cylinder category above the count", WithLineAfter(rich, "Cilinder material categories", 1, "16")},
        {"layer volume category 16",
         WithLineAfter(rich, "Layer volume coordinates", 1, " 0.0E+0000  5.0E-0002 16 0")},
        {"51 gas-table points", WithLineAfter(rich, "Numbers Arbitrary distribution", 1, "51 2")},
        {"a negative RWS count", WithLineAfter(rich, "RWS fire curve", 1, "-1")},
        {"five polygon points", WithLineAfter(rich, "Number of polygon points", 1, "5")},
        {"a rest value beyond a byte",
         WithLineAfter(rich, "Border temperature conditions partly", 5, "256  3.0E+0001  2.5E+0001  3.5E+0001")},
        {"a seventh plane", InsertBefore(rich, "Type border temperature conditions partly", {"Plane no.", "6"})},
        {"an empty file", QByteArray()},
    };
    const QString path = Path(QStringLiteral("corrupt.Calidrex3D"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case restores a rich job and state unlike a new one, so any change a failed read
        // made would show.
        Mode3D = true;
        InitializeJobData();
        MakeRich3DJob();
        DoubleSineCurve = true;
        SetStateUnlikeANewJob();
        AnnounceJobReset = false;
        JobReadFailed = false;
        messages.Clear();
        shell.captions.clear();
        const TJobData saved = Job;
        // Snapshot of the state outside the job, compared with the state after the read.
        TStateOutsideTheJob kept;
        // What every read of a three-dimensional job says, read or not.
        kept.session.JobReadFailed = true;
        kept.session.ResultsUpToDate = false;
        PutFileBytes(path, c.bytes);

        EXPECT_FALSE(Read3DJobFile(path));
        EXPECT_TRUE(JobReadFailed);
        EXPECT_EQ(kept.Differences(), "");
        ASSERT_EQ(messages.Count(), 1);
        // Text 654, then where and why.
        EXPECT_TRUE(messages.messages[0].text.startsWith(LoadUIText(654) + QStringLiteral("\nLine ")))
            << messages.messages[0].text.toStdString();
        EXPECT_TRUE(Job == saved) << JobDifferences(Job, saved);
        // A failed read sets no caption.
        EXPECT_TRUE(shell.captions.isEmpty());
    }
}

// Plane blocks go where their numbers say; a block missing or given twice, a
// label missing before a later one of its section, a section out of its place
// and a bad polygon value are refused with what is wrong.
TEST_F(JobFile3D, PlaneBlocksLabelsAndSectionsAreCheckedAsAWhole)
{
    TJobData expected;
    const QByteArray rich = WriteRichJob(&expected);
    const QList<QByteArray> lines = SplitLines(rich);
    std::vector<qsizetype> planes;
    // Collects the six "Plane no." lines; the partial-load label closes the last block.
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i] == "Plane no.")
            planes.push_back(i);
    planes.push_back(lines.indexOf("Type border temperature conditions partly"));
    ASSERT_EQ(planes.size(), 7u);
    // The lines from plane p's label up to the next block.
    const auto block = [&](int p) { return lines.mid(planes[size_t(p)], planes[size_t(p) + 1] - planes[size_t(p)]); };

    // The six blocks in reverse order, each with its own number.
    QList<QByteArray> reversed = lines.mid(0, planes[0]);
    // Blocks in reverse order read into the same job, so each goes where its number says, not
    // where it stands.
    for (int p = 5; p >= 0; --p)
        reversed += block(p);
    reversed += lines.mid(planes[6]);
    const QString path = Path(QStringLiteral("planes.Calidrex3D"));
    PutFileBytes(path, JoinLines(reversed));
    InitializeJobData();
    ASSERT_TRUE(Read3DJobFile(path)) << messages.messages.at(0).text.toStdString();
    EXPECT_TRUE(Job == expected) << JobDifferences(Job, expected);

    QList<QByteArray> five = lines;
    // Drops the block numbered 4.
    five.remove(planes[4], planes[5] - planes[4]);
    QList<QByteArray> twice = lines;
    // The number line of block 3 also says 1, so face 1 is given twice.
    twice[planes[3] + 1] = "1";
    // Index of the label plus 2 is the line number of the line after it, where the first polygon
    // value stands.
    const int alphaLine = int(lines.indexOf("Border temperature conditions partly")) + 2;
    const qsizetype material = lines.indexOf("&Material properties"), times = lines.indexOf("&Times of output");
    const qsizetype timesEnd = lines.indexOf("&End", times) + 1;
    // Moves the output-times section, end line included, before the material section.
    const QList<QByteArray> materialLater =
        lines.mid(0, material) + lines.mid(times, timesEnd - times) + lines.mid(material, times - material) + lines.mid(timesEnd);
    using namespace JobText;
    const struct {
        const char* what;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"five plane blocks", JoinLines(five), LoadUIText(PlaneMissing).arg(4)},
        {"face 1 twice", JoinLines(twice),
         LoadUIText(Line).arg(planes[3] + 2) + QStringLiteral(", ") + JobField(PlaneNumber).Name() + QStringLiteral(": ") +
             LoadUIText(PlaneTwice).arg(1)},
        {"a virtual edge missing before a later label", WithLineAfter(WithLineAfter(rich, "Virtual edge plane", 1, nullptr), "Virtual edge plane", 0, nullptr),
         LoadUIText(JobText::Unexpected).arg(QStringLiteral("Direct temperature border condition"), QStringLiteral("\"Virtual edge plane\""))},
        {"the number of times missing before the time periods", WithLineAfter(WithLineAfter(rich, "Number of times", 1, nullptr), "Number of times", 0, nullptr),
         LoadUIText(JobText::Unexpected).arg(QStringLiteral("Time periods"), QStringLiteral("\"Number of times\""))},
        {"the material section after the output times", JoinLines(materialLater),
         LoadUIText(JobText::Unexpected).arg(QStringLiteral("&Times of output"), QStringLiteral("\"&Material properties\""))},
        {"a word for a polygon coordinate", WithLineAfter(rich, "Border temperature conditions partly", 1, " hoek  1.0E+0000"),
         LoadUIText(Line).arg(alphaLine) + QStringLiteral(", ") + FaceField(0, PolygonAlpha, 1).Name()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutFileBytes(path, c.bytes);
        messages.Clear();
        EXPECT_FALSE(Read3DJobFile(path));
        ASSERT_EQ(messages.Count(), 1);
        EXPECT_TRUE(messages.messages[0].text.contains(c.expected))
            << messages.messages[0].text.toStdString() << "\n  expected: " << c.expected.toStdString();
    }
}

// A corner of an eight-point volume lies at most the body's largest length
// (2 m for the rich job of 0.4 x 0.5 x 2 m) outside the body: x from -2 to
// 2.4, y from -2 to 2.5, z from -2 to 4. One beyond is refused at its line,
// naming the field; the job stays as it was.
TEST_F(JobFile3D, VolumeCornerFarOutsideTheBodyIsRefusedAtItsLine)
{
    const QByteArray rich = WriteRichJob();
    // Index of the label plus one is its line number; one more gives the line of volume 1, corner
    // 1.
    const int first = int(SplitLines(rich).indexOf("   8Point volume coordinates")) + 2; // line of volume 1, corner 1
    ASSERT_GT(first, 1);
    using namespace JobText;
    const struct {
        // Corners 1 to 8 are volume 1, 9 to 16 volume 2; WithLineAfter with this offset replaces
        // that corner's line.
        int corner; // 1..16: volume 1, then volume 2
        const char* line;
        const char* value; // refused, with the range it lies outside; none: read
        const char* low;
        const char* high;
    } cases[] = {
        {1, " 1.0E+0308  0.0E+0000  0.0E+0000", "1e+308", "-2", "2.4"},
        {3, " 0.0E+0000 -1.0E+0308  0.0E+0000", "-1e+308", "-2", "2.5"},
        {16, " 0.0E+0000  0.0E+0000  2147483648", "2147483648", "-2", "4"},
        {9, " 2.41E+0000  0.0E+0000  0.0E+0000", "2.41", "-2", "2.4"},
        {2, " 0.0E+0000  0.0E+0000 -2.001E+0000", "-2.001", "-2", "4"},
        {5, " 2.4E+0000 -2.0E+0000  4.0E+0000", nullptr, nullptr, nullptr},
    };
    const QString path = Path(QStringLiteral("corner.Calidrex3D"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        PutFileBytes(path, WithLineAfter(rich, "8Point volume coordinates", c.corner, c.line));
        InitializeJobData();
        const TJobData before = Job;
        messages.Clear();
        if (!c.value) {
            EXPECT_TRUE(Read3DJobFile(path)) << (messages.Count() ? messages.messages[0].text.toStdString() : "");
            continue;
        }
        EXPECT_FALSE(Read3DJobFile(path));
        ASSERT_EQ(messages.Count(), 1);
        // Corner 9, for example, gives (9 - 1) / 8 + 1 = volume 2.
        const int volume = (c.corner - 1) / 8 + 1;
        // Expected text: the corner's line, the volume's corner field, the value and the range it
        // lies outside.
        const QString expected = LoadUIText(Line).arg(first + c.corner - 1) + QStringLiteral(", ") +
                                 JobField(CornerPoints, volume).Name() + QStringLiteral(": ") +
                                 LoadUIText(OutOfRange).arg(QLatin1String(c.value), QLatin1String(c.low),
                                                            QLatin1String(c.high));
        EXPECT_TRUE(messages.messages[0].text.contains(expected))
            << messages.messages[0].text.toStdString() << "\n  expected: " << expected.toStdString();
        // A refused corner leaves the job as it was before the read.
        EXPECT_TRUE(Job == before) << JobDifferences(Job, before);
    }
}

TEST_F(JobFile3D, MissingFileKeepsTheJob)
{
    // A rich job, so a read that changed anything would show in the comparison.
    MakeRich3DJob();
    const TJobData saved = Job;
    EXPECT_FALSE(Read3DJobFile(Path(QStringLiteral("none.Calidrex3D"))));
    EXPECT_TRUE(JobFailed);
    // A missing file sets JobFailed, gives message 938 and leaves the job unchanged.
    EXPECT_TRUE(messages.Has(938));
    EXPECT_TRUE(Job == saved) << JobDifferences(Job, saved);
}

TEST_F(JobFile3D, EveryReadStartsFromOneSineCurveAndCarTunnels)
{
    const QString path = Path(QStringLiteral("job.Calidrex3D"));
    ASSERT_TRUE(Write3DJobFile(path));
    // Both are set away from their starting values, so the read must reset them.
    DoubleSineCurve = true;
    RabtZtvTrain.fill(true);
    ASSERT_TRUE(Read3DJobFile(path));
    EXPECT_FALSE(DoubleSineCurve);
    for (int face = 0; face < FaceCount3D; ++face) {
        EXPECT_FALSE(RabtZtvTrain[face]);
        // Each face's hold and cool ends are reset to 30 and 140.
        EXPECT_EQ(RabtZtvHoldEnd[face], 30.0);
        EXPECT_EQ(RabtZtvCoolEnd[face], 140.0);
    }
}
