// The echo of a three-dimensional job, read from a job file, in a build with
// the three-dimensional side and the method choice.

#include "app/CalidrexDecla.h"
#include "report/CalidrexUitvoer.h"
#include "app/JobFile3D.h"
#include "app/ResourceLocalizer.h"
#include "MessageRecorder.h"
#include "ReportTestSupport.h"
#include "TestEnvironment.h"

#include <QTemporaryDir>

#include <array>
#include <cstring>

#include <gtest/gtest.h>

namespace {

class Report3D : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseFixedEnglishNumbers();
        Mode3D = true;
        InitializeJobData();
        ASSERT_TRUE(Read3DJobFile(TestDataFolder() + QStringLiteral("/report/column.Calidrex3D")));
        ASSERT_EQ(messages.Count(), 0);
        JobFileName = dir.filePath(QStringLiteral("column.Calidrex3D"));
        report = dir.filePath(QStringLiteral("column.TMU"));
    }

    QTemporaryDir dir;
    QString report;
    MessageRecorder messages;
};

} // namespace

// Every category, block, volume and face of the job as laid out by hand.
TEST_F(Report3D, EchoOfARichJobInPlainText)
{
    ReportAsRtf = false;
    const TJobData before = Job;
    ASSERT_TRUE(WriteReportInputEcho(false));
    EXPECT_EQ(JobFileName, report);
    const QByteArray expected = ExpectedReport(QStringLiteral("column.plain.TMU"), report);
    const QByteArray actual = FileBytes(report);
    EXPECT_EQ(actual, expected) << FirstDifference(actual, expected);

    // A category without description lines is echoed with one empty line, and
    // the writer leaves the job as it was.
    EXPECT_EQ(Model3D.CategorieBeschrijvingen[2].Count, 0);
    EXPECT_TRUE(Job == before);
}

TEST_F(Report3D, RichTextEchoReadsBack)
{
    ReportAsRtf = true;
    ASSERT_TRUE(WriteReportInputEcho(false));
    const QByteArray rtf = FileBytes(report);
    const QString fault = RtfStructureFault(rtf);
    EXPECT_TRUE(fault.isEmpty()) << qPrintable(fault);
    EXPECT_TRUE(rtf.contains("\\par Point    \\u945?      \\u946?\r\n"));
    EXPECT_TRUE(rtf.contains("\\par Column \\{3D\\} in fire\r\n"));
    if (!UnrtfAvailable())
        GTEST_SKIP() << "unrtf is not installed; structure checked only";
    const TUnrtfResult r = RunUnrtf(report);
    EXPECT_TRUE(r.ok) << qPrintable(r.errors);
    const QString text = Simplified(r.text);
    EXPECT_TRUE(text.contains(QStringLiteral("Column {3D} in fire")));
    EXPECT_EQ(text.count(QStringLiteral("Material category number:")), 2);
    EXPECT_EQ(text.count(QStringLiteral(" plane; ")), 6);
    EXPECT_TRUE(text.endsWith(QStringLiteral("*** End of input data")));
}

// The echo says the load acts on the entire plane for every polygon the
// calculation takes as the whole face (the four corners in any order that
// goes round it, each within rounding) and prints the points only of a
// polygon that leaves part of the face out.
TEST_F(Report3D, EntirePlaneForEveryCornerOrder)
{
    struct Case {
        const char* name;
        std::array<double, 4> alpha, beta;
        const char* expected; // the loaded part of face Z=0 as echoed
    };
    const double e = 1e-12;
    const char* const entire = "The temperature load acts on the entire plane\r\n\r\n";
    const Case cases[] = {
        {"default", {0, 0, 1, 1}, {0, 1, 1, 0}, entire},
        {"the other way round", {0, 1, 1, 0}, {0, 0, 1, 1}, entire},
        {"from the far corner", {1, 1, 0, 0}, {1, 0, 0, 1}, entire},
        {"from the corner (1, 0), the other way", {1, 0, 0, 1}, {0, 0, 1, 1}, entire},
        {"a rounding off the corners", {e, -e, 1 - e, 1 + e}, {-e, 1 - e, 1 + e, e}, entire},
        {"the lower half", {0, 0, 1, 1}, {0, 0.5, 0.5, 0},
         "The temperature load acts on part of the plane\r\n"
         "Point    ?      ?\r\n"
         "-------------------\r\n"
         " 1     0.000  0.000\r\n"
         " 2     0.000  0.500\r\n"
         " 3     1.000  0.500\r\n"
         " 4     1.000  0.000\r\n"
         "Boundary conditions rest of the plane\r\n"},
        {"crossing over", {0, 1, 0, 1}, {0, 1, 1, 0},
         "The temperature load acts on part of the plane\r\n"
         "Point    ?      ?\r\n"
         "-------------------\r\n"
         " 1     0.000  0.000\r\n"
         " 2     1.000  1.000\r\n"
         " 3     0.000  1.000\r\n"
         " 4     1.000  0.000\r\n"
         "Boundary conditions rest of the plane\r\n"},
    };
    ReportAsRtf = false;
    for (const Case& c : cases) {
        for (size_t k = 0; k < 4; ++k) {
            Model3D.α[k + 1][0] = c.alpha[k];
            Model3D.β[k + 1][0] = c.beta[k];
        }
        ASSERT_TRUE(WriteReportInputEcho(false)) << c.name;
        const QByteArray text = FileBytes(report);
        const qsizetype from = text.indexOf("120.000        1000.000\r\n");
        const qsizetype to = text.indexOf("Incl. radiation effect", from);
        ASSERT_TRUE(from > 0 && to > from) << c.name;
        const qsizetype start = from + qsizetype(sizeof "120.000        1000.000\r\n") - 1;
        const QByteArray part = text.mid(start, to - start);
        EXPECT_EQ(part.left(qsizetype(std::strlen(c.expected))), QByteArray(c.expected)) << c.name;
        EXPECT_EQ(part.contains("part of the plane"), c.expected != entire) << c.name;
    }
}

// The results part of a 3D report says where the temperatures are and holds
// none of the one-dimensional tables (place steps, places over the layers,
// sides of layers, derivatives), which a 3D job would leave empty.
TEST_F(Report3D, ResultsPartNamesThePictureWindowInsteadOfEmptyTables)
{
    ReportAsRtf = false;
    ASSERT_GE(OutputTimeCount, 2);
    ASSERT_TRUE(WriteReportOutputHeader());
    for (int k = 1; k <= OutputTimeCount; ++k)
        ASSERT_TRUE(WriteReportAtOutputTime(k));
    ASSERT_TRUE(WriteReportTemperatureTables());
    ASSERT_TRUE(WriteReportEnd());
    const QString text = QString::fromLatin1(FileBytes(report));
    const qsizetype results = text.indexOf(LoadUIText(79));
    ASSERT_GT(results, 0);
    const QString part = text.mid(results);
    const QString note = LoadUIText(2855) + QStringLiteral("\r\n") +
                         LoadUIText(2856).arg(QStringLiteral("Output > Graphical depiction calculation results")) +
                         QStringLiteral("\r\n") + LoadUIText(2857) + QStringLiteral("\r\n");
    EXPECT_EQ(part.count(note), 1) << part.toStdString();
    for (const int table : {71, 72, 75, 139, 141, 142, 143, 1038, 1218})
        EXPECT_FALSE(part.contains(LoadUIText(table).trimmed())) << "text " << table << " in\n" << part.toStdString();
    EXPECT_TRUE(part.contains(LoadUIText(78))) << "the report is not closed";
}

// A face with a virtual edge is echoed as one, whatever curve it still holds;
// a face without a curve says that it has no prescribed temperature.
TEST_F(Report3D, VirtualEdgeIsEchoedWhateverTheCurve)
{
    const struct {
        bool virtualEdge;
        int curve;
        const char* expected; // what follows the name of face Y=Ymax
    } cases[] = {
        {true, 0, "Virtual edge\r\n\r\n\r\n*** Control"},
        {true, CurveBlock, "Virtual edge\r\n\r\n\r\n*** Control"},
        {true, CurveRabtZtv, "Virtual edge\r\n\r\n\r\n*** Control"},
        {true, 12, "Virtual edge\r\n\r\n\r\n*** Control"},
        {false, 0, "No prescribed temperature\r\n"},
    };
    ReportAsRtf = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "virtual " << c.virtualEdge << ", curve " << c.curve);
        BoundaryConditions[5].VirtueleRand = c.virtualEdge;
        BoundaryConditions[5].TEMPVERLOOP = c.curve;
        ASSERT_TRUE(WriteReportInputEcho(false));
        JobFileName = dir.filePath(QStringLiteral("column.Calidrex3D"));
        const QByteArray text = FileBytes(report);
        const QByteArray name = "X-Z plane; Y=Ymax\r\n";
        const qsizetype at = text.indexOf(name);
        ASSERT_GT(at, 0);
        EXPECT_EQ(text.mid(at + name.size(), qsizetype(std::strlen(c.expected))), QByteArray(c.expected));
    }
}

// A block-shaped curve is echoed with the constant temperature that the face
// window edits and the calculation uses.
TEST_F(Report3D, BlockCurveEchoesItsConstantTemperature)
{
    ReportAsRtf = false;
    TTempRandvoorwaarden& b = BoundaryConditions[0];
    b.VirtueleRand = false;
    b.TEMPVERLOOP = CurveBlock;
    b.TEMPTNUL = 20;
    b.LUCHTTEMP = 800;
    b.BlokvormigTempVerloop = {1200, 60};
    ASSERT_TRUE(WriteReportInputEcho(false));
    const QByteArray text = FileBytes(report);
    const QByteArray separator = "-------------------+----------------------+-------------------\r\n";
    const qsizetype at = text.indexOf(separator);
    ASSERT_GT(at, 0);
    const qsizetype from = at + separator.size();
    const QByteArray row = text.mid(from, text.indexOf("\r\n", from) - from);
    EXPECT_EQ(row.simplified().toStdString(), "20.000 800.000 60.000");
}

// Each kind of generation volume is echoed only when the model has some; with
// none at all the grid blocks are followed by an empty line and the boundary
// conditions.
TEST_F(Report3D, OnlyTheKindsOfVolumesPresentAreEchoed)
{
    struct Case {
        const char* name;
        int prisms, cylinders, layers;
        // The section titles from the grid to the faces, and the two lines
        // before the faces.
        const char* sections;
    };
    const Case cases[] = {
        {"none", 0, 0, 0,
         "-- Grid properties|   2.000    10         2.000||-- Boundary conditions related to the temperature"},
        {"layer volumes only", 0, 0, 1,
         "-- Grid properties|-- Layers volumes // plane|"
         "     Z-as                0.000            0.050           1||"
         "-- Boundary conditions related to the temperature"},
        {"eight-point and layer volumes", 1, 0, 1,
         "-- Grid properties|-- Spacial volumes (8 points)|-- Layers volumes // plane|"
         "     Z-as                0.000            0.050           1||"
         "-- Boundary conditions related to the temperature"},
    };
    ReportAsRtf = false;
    const TData3D model = Model3D;
    for (const Case& c : cases) {
        Model3D = model;
        Model3D.NVolumes8Point = c.prisms;
        Model3D.NVolumesCilinder = c.cylinders;
        Model3D.NVolumesLagen = c.layers;
        ASSERT_TRUE(WriteReportInputEcho(false)) << c.name;
        const QStringList lines = QString::fromLatin1(FileBytes(report)).split(QStringLiteral("\r\n"));
        const qsizetype from = lines.indexOf(QStringLiteral("-- Grid properties"));
        const qsizetype to = lines.indexOf(QStringLiteral("-- Boundary conditions related to the temperature"));
        ASSERT_TRUE(from > 0 && to > from) << c.name;
        QStringList sections;
        for (qsizetype i = from; i <= to; ++i)
            if (lines[i].startsWith(QStringLiteral("-- ")) || i >= to - 2)
                sections << lines[i];
        EXPECT_EQ(sections.join(QLatin1Char('|')).toStdString(), c.sections) << c.name;
    }
}
