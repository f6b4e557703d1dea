// Rich-text reports of calculated jobs, read back by an independent RTF reader
// (unrtf) and checked for their group structure.

#include "app/CalidrexDecla.h"
#include "report/CalidrexUitvoer.h"
#include "MessageRecorder.h"
#include "ReportTestSupport.h"
#include "app/ResourceLocalizer.h"
#include "SolverTestJob.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Concrete, a radiation-only cavity, concrete; an ISO fire on the left; three
// output times; the equivalent load asked for.
void BuildCavityJob()
{
    // The cavity below copies these values and then changes only its thickness and cavity fields,
    // so its conductivity, density and heat capacity are those of concrete.
    TTestLayer concrete;
    concrete.thickness = 0.08;
    concrete.k = 1.5;
    concrete.rho = 2400;
    concrete.c = 900;
    TTestLayer cavity = concrete;
    cavity.thickness = 0.04;
    cavity.cavity = true;
    cavity.radiationOnly = true;
    cavity.emissionLeft = 0.8;
    cavity.emissionRight = 0.9;
    // With three layers in this order, layer 2 is the cavity: the layer that the description and
    // the cavity sentence refer to.
    SetLayers({concrete, cavity, concrete});
    SetConstantGas(1, 20, 4);
    TTempRandvoorwaarden& left = BoundaryConditions[0];
    left.TypeRandvoorwaarde = BcGasOnly;
    left.TEMPVERLOOP = CurveIso;
    left.IsoQDUUR = 120;
    left.TEMPTNUL = 20;
    left.Alfa = 25;
    SetTimes({10, 20, 30}, 600);

    // Every layer gets one-point mechanical tables, so the omission of the equivalent load checked
    // in the first test cannot come from empty tables.
    EquivalentLoadRequested = true;
    for (int L = 1; L <= 3; ++L) {
        EModulusPoints[L] = ExpansionPoints[L] = CompressiveStrengthPoints[L] = 1;
        PropertyTemp(EModulusTable, L, 1) = PropertyTemp(ExpansionTable, L, 1) = 20;
        PropertyTemp(CompressiveStrengthTable, L, 1) = 20;
        PropertyValue(EModulusTable, L, 1) = 30000;
        PropertyValue(ExpansionTable, L, 1) = 1;
        PropertyValue(CompressiveStrengthTable, L, 1) = 40;
    }
    // The degree sign has to pass through Windows-1252 escaping and read back unchanged.
    ProblemText = {QStringLiteral("Tunnel lining with a cavity, 20 °C")};
    // Counts and lines are 1-based here, and layer 2 is the cavity.
    LayerDescriptions[2].Count = 1;
    LayerDescriptions[2].Lines[1] = QStringLiteral("Air gap");
}

// Echo, calculation and results as the Calculation command runs them.
bool CalculateWithReport()
{
    // A failed header ends the run before any calculation.
    if (!WriteReportOutputHeader())
        return false;
    Calculate1D();
    // A stopped run still writes its closing lines, but `&& false` makes the result false whether
    // or not that write succeeds.
    if (StopRequested)
        return WriteReportCalculationStopped() && false;
    return WriteWholeReport();
}

int Occurrences(const QString& text, const QString& what)
{
    // The needle is simplified in the same way as the read-back text, so runs of spaces in the
    // loaded texts do not block a match.
    return int(text.count(Simplified(what)));
}

class ReportRtf : public ::testing::Test {
protected:
    void SetUp() override
    {
        LanguageOffset = 20000;
        ReportAsRtf = true;
        BuildCavityJob();
        JobFileName = dir.filePath(QStringLiteral("cavity.Calidrex"));
        report = dir.filePath(QStringLiteral("cavity.TMU"));
    }

    // The report as unrtf reads it, after checking its structure.
    QString ReadBack()
    {
        const QByteArray bytes = FileBytes(report);
        // The structure is checked on the raw bytes before unrtf runs, so it is tested even where
        // unrtf is missing.
        const QString fault = RtfStructureFault(bytes);
        EXPECT_TRUE(fault.isEmpty()) << qPrintable(fault);
        EXPECT_TRUE(bytes.endsWith("\\par }\r\n"));
        // A null string tells the tests to skip the read-back checks; the expectations above have
        // already been recorded.
        if (!UnrtfAvailable())
            return QString();
        const TUnrtfResult r = RunUnrtf(report);
        EXPECT_TRUE(r.ok) << qPrintable(r.errors);
        return Simplified(r.text);
    }

    QTemporaryDir dir;
    QString report;
    FakeProgress progress;
    MessageRecorder messages;
};

} // namespace

TEST_F(ReportRtf, CavityJobWithEquivalentLoadReadsBack)
{
    ASSERT_TRUE(CalculateWithReport());
    // MessageRecorder caught no message during the whole run.
    EXPECT_EQ(messages.Count(), 0);
    const QString text = ReadBack();
    if (text.isNull())
        GTEST_SKIP() << "unrtf is not installed; structure checked only";

    // The echo.
    for (int n : {TextNo(84), TextNo(85), TextNo(90), TextNo(103), TextNo(133), TextNo(138)})
        EXPECT_EQ(Occurrences(text, LoadUIText(n)), 1) << "text " << n;
    EXPECT_EQ(Occurrences(text, LoadUIText(97)), 2);
    EXPECT_EQ(Occurrences(text, LoadUIText(91)), 3);
    // The cavity's number and both of its sentences share one line, as in the plain echo.
    EXPECT_TRUE(text.contains(Simplified(QStringLiteral("  2 ") + LoadUIText(92) + LoadUIText(93))));
    EXPECT_TRUE(text.contains(QStringLiteral("Tunnel lining with a cavity, 20 \u00B0C")));
    EXPECT_TRUE(text.contains(QStringLiteral("Air gap")));
    // A cavity leaves out the mechanical tables and the equivalent load.
    EXPECT_EQ(Occurrences(text, LoadUIText(95)), 0);
    EXPECT_EQ(Occurrences(text, LoadUIText(76)), 0);

    // Every output time, the histories and the end.
    EXPECT_EQ(Occurrences(text, LoadUIText(79)), 1);
    // Three output times give texts 72 and 75 three times each.
    EXPECT_EQ(Occurrences(text, LoadUIText(72)), 3);
    EXPECT_EQ(Occurrences(text, LoadUIText(75)), 3);
    EXPECT_EQ(Occurrences(text, LoadUIText(141)), 1);
    EXPECT_EQ(Occurrences(text, LoadUIText(142)), 3 + 3); // temperature and derivative tables
    EXPECT_EQ(Occurrences(text, LoadUIText(1038)), 1);
    EXPECT_EQ(Occurrences(text, LoadUIText(1218)), 1);
    EXPECT_EQ(Occurrences(text, LoadUIText(143)), 1);
    EXPECT_TRUE(text.endsWith(Simplified(LoadUIText(78))));
}

TEST_F(ReportRtf, UserTextsCannotBreakTheDocument)
{
    // Braces, control words, a path full of backslashes and an e acute. If any of them reached the
    // file unescaped, the document would end early or change style, and the checks below would
    // fail.
    const QString problem = QStringLiteral("Case {A} \\par \\b not bold } c:\\jobs\\x \u00E9");
    ProblemText = {problem, QStringLiteral("}")};
    LayerDescriptions[1].Count = 2;
    LayerDescriptions[1].Lines[1] = QStringLiteral("{\\rtf1 }}}");
    // \'41 must stay four literal characters and must not become a hex-escaped byte.
    LayerDescriptions[1].Lines[2] = QStringLiteral("\\'41 stays as typed");
    ASSERT_TRUE(CalculateWithReport());

    const QString text = ReadBack();
    if (text.isNull())
        GTEST_SKIP() << "unrtf is not installed; structure checked only";
    EXPECT_TRUE(text.contains(Simplified(problem)));
    EXPECT_TRUE(text.contains(QStringLiteral("{\\rtf1 }}}")));
    EXPECT_TRUE(text.contains(QStringLiteral("\\'41 stays as typed")));
    // All three output times still follow, so no user text ended the document early.
    EXPECT_EQ(Occurrences(text, LoadUIText(72)), 3);
    EXPECT_TRUE(text.endsWith(Simplified(LoadUIText(78))));
}

TEST_F(ReportRtf, StoppedCalculationClosesTheDocument)
{
    // The fake progress asks to stop at its fifth poll, so the calculation ends before it
    // completes.
    progress.stopAtPoll = 5;
    EXPECT_FALSE(CalculateWithReport());
    EXPECT_TRUE(StopRequested);
    EXPECT_FALSE(ReportWriteFailed);
    const QByteArray bytes = FileBytes(report);
    // Even a stopped run closes the document: an empty paragraph, the escaped stop text, then the
    // closing paragraph and brace.
    EXPECT_TRUE(bytes.endsWith("\\par \r\n\\par " + ReportTextBytes(LoadUIText(1300)) + "\r\n\\par }\r\n"));
    const QString text = ReadBack();
    if (text.isNull())
        GTEST_SKIP() << "unrtf is not installed; structure checked only";
    EXPECT_TRUE(text.endsWith(Simplified(LoadUIText(1300))));
    // Text 72, which a completed run shows three times, is absent here.
    EXPECT_EQ(Occurrences(text, LoadUIText(72)), 0);
}
