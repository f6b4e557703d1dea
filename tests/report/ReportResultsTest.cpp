// The results part of the report: history tables at every store interval,
// equivalent-load lines that cannot be computed, and write failures.

#include "app/CalidrexDecla.h"
#include "report/CalidrexUitvoer.h"
#include "app/Cp1252Text.h"
#include "MessageRecorder.h"
#include "NoFileGrowth.h"
#include "ReportTestSupport.h"
#include "app/ResourceLocalizer.h"
#include "app/ShellHooks.h"
#include "solver1d/Solver1D.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

class ReportResults : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseFixedEnglishNumbers();
        BuildOneLayerJob();
        ReportAsRtf = false;
        JobFileName = dir.filePath(QStringLiteral("job.Calidrex"));
        report = dir.filePath(QStringLiteral("job.TMU"));
    }
    void TearDown() override { ShellHooks().SetBusyCursor = nullptr; }

    QString Text() const { return FromWindows1252(FileBytes(report)); }

    // The rows of the first table after the first line that starts with
    // `heading`: the lines after its "----------|" line up to an empty line.
    std::string RowsAfter(const QString& heading) const
    {
        const QStringList lines = Text().split(QStringLiteral("\r\n"));
        qsizetype i = 0;
        while (i < lines.size() && !lines[i].startsWith(heading))
            ++i;
        while (i < lines.size() && !lines[i].startsWith(QStringLiteral("----------|")))
            ++i;
        QStringList rows;
        for (++i; i < lines.size() && !lines[i].isEmpty(); ++i)
            rows << lines[i];
        return rows.join(QLatin1Char('\n')).toStdString();
    }

    QTemporaryDir dir;
    QString report;
    MessageRecorder messages;
};

struct THistoryCase {
    int storeInterval, steps;
    const char* temperatures; // rows of the left-surface table
    const char* derivatives;  // rows of the derivative table
};

} // namespace

// History row c holds the stored time c (c = 1 at time 0), rows up to the last
// stored step are filled and the row after them holds the final state. The
// temperature table ends with the final state at the final time, whether the
// last step falls on the store interval or not, and prints the last step once
// (as that final state) also when the counters print it; the derivative table
// stops at the last row that has a row after it.
TEST_F(ReportResults, HistoryTablesAtEveryStoreInterval)
{
    const THistoryCase cases[] = {
        {2, 14, "    6.00       60.00\n   12.00       90.00\n   14.00      500.00", "     6.00        5.0000"},
        {2, 16, "    6.00       60.00\n   12.00       90.00\n   16.00      500.00",
         "     6.00        5.0000\n    12.00        5.0000"},
        {1, 8, "    3.00       60.00\n    6.00       90.00\n    8.00      500.00",
         "     3.00       10.0000\n     6.00       10.0000"},
        {3, 11, "    9.00       60.00\n   11.00      500.00", ""},
        // The last step (13, stored at 12 min) is a printed one: not printed twice.
        {2, 13, "    6.00       60.00\n   13.00      500.00", "     6.00        5.0000"},
    };
    for (const THistoryCase& c : cases) {
        ASSERT_TRUE(WriteReportOutputHeader());
        SetOneLayerResults();
        StoreInterval = c.storeInterval;
        StoredRowCount = c.steps;
        const int filled = (c.steps - 1) / c.storeInterval + 1;
        InterfaceHistory.assign(size_t(filled) + 3, std::vector<float>(3, 1e6f)); // unfilled rows
        for (int row = 1; row <= filled; ++row)
            InterfaceHistory[size_t(row)][1] = float(20 + 10 * row);
        InterfaceHistory[size_t(filled + 1)][1] = 500; // the final state
        HeatFluxLeft.assign(size_t(c.steps), 0.0f);
        HeatFluxRight.assign(size_t(c.steps), 0.0f);
        ASSERT_TRUE(WriteReportTemperatureTables());
        ASSERT_TRUE(WriteReportEnd());
        SCOPED_TRACE(testing::Message() << "interval " << c.storeInterval << ", steps " << c.steps);
        EXPECT_EQ(RowsAfter(LoadUIText(141)), c.temperatures);
        EXPECT_EQ(RowsAfter(LoadUIText(143)), c.derivatives);
    }
}

// Long runs: the last row of both surface tables is at steps x step, not at the
// last stored step.
TEST_F(ReportResults, TemperatureTablesEndAtTheFinalTime)
{
    struct TCase {
        int steps;
        double totalMinutes;
        int storeInterval;
        const char* lastRow;
    };
    const TCase cases[] = {
        {23999, 100.536, 12, "  100.54      500.00"}, // last step not on the interval
        {24000, 100.0, 12, "  100.00      500.00"},   // on the interval
        {1, 0.5, 5, "    0.50      500.00"},          // a single step
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.steps << " steps");
        ASSERT_TRUE(WriteReportOutputHeader());
        SetOneLayerResults();
        TimeStep = c.totalMinutes * 60 / c.steps;
        StoreInterval = c.storeInterval;
        StoredRowCount = c.steps;
        const int filled = (c.steps - 1) / c.storeInterval + 1;
        InterfaceHistory.assign(size_t(filled) + 3, std::vector<float>(3, 20.0f));
        InterfaceHistory[size_t(filled + 1)] = {0, 500, 500};
        HeatFluxLeft.assign(size_t(c.steps), 0.0f);
        HeatFluxRight.assign(size_t(c.steps), 0.0f);
        ASSERT_TRUE(WriteReportTemperatureTables());
        ASSERT_TRUE(WriteReportEnd());
        const QStringList lines = Text().split(QStringLiteral("\r\n"));
        int tables = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (lines[i].isEmpty() && lines[i - 1].startsWith(QLatin1Char(' ')) && tables < 2
                && lines.indexOf(LoadUIText(141)) < i) {
                EXPECT_EQ(lines[i - 1].toStdString(), c.lastRow);
                ++tables;
            }
        }
        EXPECT_EQ(tables, 2);
    }
}

TEST_F(ReportResults, NoHeatFluxSectionWithoutHeatFluxes)
{
    ASSERT_TRUE(WriteReportOutputHeader());
    SetOneLayerResults();
    HeatFluxRight.clear();
    ASSERT_TRUE(WriteWholeReport());
    const QString text = Text();
    EXPECT_FALSE(text.contains(LoadUIText(1218)));
    EXPECT_TRUE(
        text.contains(QStringLiteral("   12.00       27.00\r\n\r\n\r\n") + LoadUIText(143) + QStringLiteral("\r\n")));
}

TEST_F(ReportResults, EquivalentLoadThatCannotBeComputed)
{
    PropertyValue(EModulusTable, 1, 1) = 0;
    ASSERT_TRUE(WriteReportOutputHeader());
    SetOneLayerResults();
    ASSERT_TRUE(WriteWholeReport());
    const QString text = Text();
    EXPECT_EQ(text.count(LoadUIText(76) + LoadUIText(1301) + QStringLiteral("\r\n")), 2);
    EXPECT_EQ(text.count(LoadUIText(77) + LoadUIText(1301) + QStringLiteral("\r\n")), 2);
    EXPECT_FALSE(text.contains(QStringLiteral("nan"), Qt::CaseInsensitive));
    EXPECT_FALSE(text.contains(QStringLiteral("inf"), Qt::CaseInsensitive));
}

TEST_F(ReportResults, ReportThatCannotBeCreatedIsReported)
{
    std::vector<bool> cursor;
    ShellHooks().SetBusyCursor = [&](bool busy) { cursor.push_back(busy); };
    JobFileName = dir.filePath(QStringLiteral("missing/job.Calidrex"));
    EXPECT_FALSE(WriteReportOutputHeader());
    EXPECT_TRUE(ReportWriteFailed);
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_TRUE(messages.Has(1302));
    EXPECT_EQ(messages.messages[0].type, mtError);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing/job.TMU"))));

    // The steps after it write nothing and ask nothing.
    SetOneLayerResults();
    EXPECT_FALSE(WriteWholeReport());
    EXPECT_FALSE(WriteReportCalculationStopped());
    EXPECT_EQ(messages.Count(), 1);
    EXPECT_TRUE(cursor.empty() || !cursor.back());
}

// A step that fails in the middle of a report is reported once; the report of
// the next calculation starts afresh.
TEST_F(ReportResults, FailureDuringTheRunIsReportedOnce)
{
    std::vector<bool> cursor;
    ShellHooks().SetBusyCursor = [&](bool busy) { cursor.push_back(busy); };
    ASSERT_TRUE(WriteReportOutputHeader());
    ASSERT_FALSE(cursor.empty());
    EXPECT_TRUE(cursor.back());
    // Something else takes the name the growing report is written under.
    const QString part = PartialReportFileName();
    ASSERT_TRUE(QFile::remove(part));
    ASSERT_TRUE(QDir().mkdir(part));
    SetOneLayerResults();
    EXPECT_FALSE(WriteReportAtOutputTime(1));
    EXPECT_TRUE(ReportWriteFailed);
    EXPECT_EQ(messages.Count(), 1);
    EXPECT_FALSE(cursor.back());
    EXPECT_FALSE(WriteReportAtOutputTime(2));
    EXPECT_FALSE(WriteReportTemperatureTables());
    EXPECT_FALSE(WriteReportEnd());
    EXPECT_EQ(messages.Count(), 1);

    ASSERT_TRUE(QDir().rmdir(part));
    JobFileName = dir.filePath(QStringLiteral("job.Calidrex"));
    EXPECT_TRUE(WriteReportOutputHeader());
    EXPECT_FALSE(ReportWriteFailed);
    EXPECT_TRUE(WriteWholeReport());
    EXPECT_TRUE(Text().endsWith(LoadUIText(78) + QStringLiteral("\r\n")));
    EXPECT_EQ(messages.Count(), 1);
}

// The appending steps take up a report that another run of the program began.
TEST_F(ReportResults, AppendsToAReportOnDisk)
{
    ASSERT_TRUE(WriteReportInputEcho(true));
    const QByteArray echo = FileBytes(PartialReportFileName());
    // The report in memory is forgotten, as after a restart.
    ASSERT_TRUE(WriteReportInputEcho(false));
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(echo);
    f.close();
    JobFileName = report;
    SetOneLayerResults();
    ASSERT_TRUE(WriteWholeReport());
    const QByteArray whole = FileBytes(report);
    EXPECT_TRUE(whole.startsWith(echo));
    EXPECT_TRUE(whole.endsWith(ToWindows1252(LoadUIText(78)) + "\r\n"));
}

// The report keeps the name it got when it was started: a job opened or made
// new while the calculation runs changes JobFileName, not where the results go.
TEST_F(ReportResults, ResultsGoToTheReportOfTheRun)
{
    ASSERT_TRUE(WriteReportOutputHeader());
    const QByteArray echo = FileBytes(PartialReportFileName());
    SetOneLayerResults();
    JobFileName = dir.filePath(QStringLiteral("Other.Calidrex"));
    ASSERT_TRUE(WriteWholeReport());
    EXPECT_EQ(JobFileName, report);
    const QByteArray whole = FileBytes(report);
    EXPECT_TRUE(whole.startsWith(echo));
    EXPECT_TRUE(whole.endsWith(ToWindows1252(LoadUIText(78)) + "\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("job.TMU")});
    EXPECT_EQ(messages.Count(), 0);
}

// Results with no report to go into (neither one in the making nor one on
// disk) are no report: the user is told, and no file is made.
TEST_F(ReportResults, ResultsWithoutTheirReportAreRefused)
{
    SetOneLayerResults();
    EXPECT_FALSE(WriteReportAtOutputTime(1));
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_TRUE(messages.Has(1302));
    EXPECT_TRUE(messages.Has(1012));
    EXPECT_FALSE(QFile::exists(report));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// A report that fails half-way leaves the report of the run before as it was,
// and the message says why as the system does (here: files may not grow
// beyond 100 bytes).
TEST_F(ReportResults, FailureHalfWayKeepsThePreviousReport)
{
    ASSERT_TRUE(WriteReportOutputHeader());
    SetOneLayerResults();
    ASSERT_TRUE(WriteWholeReport());
    const QByteArray previous = FileBytes(report);
    ASSERT_FALSE(previous.isEmpty());

    JobFileName = dir.filePath(QStringLiteral("job.Calidrex"));
    ASSERT_TRUE(WriteReportOutputHeader());
    EXPECT_EQ(FileBytes(report), previous);
    bool written = true;
    {
        NoFileGrowth full(100); // the write is cut short, as on a full disk
        written = WriteReportAtOutputTime(1);
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(ReportWriteFailed);
    EXPECT_FALSE(WriteReportEnd());
    EXPECT_EQ(FileBytes(report), previous);
    EXPECT_EQ(PartFiles(dir.path()), QStringList());
    ASSERT_EQ(messages.Count(), 1);
    EXPECT_TRUE(messages.Has(1302));
    EXPECT_TRUE(messages.messages[0].text.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << messages.messages[0].text.toStdString();
}

// The node rows of an output time: a node inside a layer is listed when its
// count since the last listed node reaches PlaceStepInterval (that node
// counting 1), the first node, every interface node and the last node always,
// each at its place. The number of nodes is given with the first output time
// only.
TEST_F(ReportResults, NodeRowsThinnedPerLayer)
{
    EquivalentLoadRequested = false;
    LayerCount = 2;
    LayerThickness[1] = 0.12;
    LayerThickness[2] = 0.08;
    ASSERT_TRUE(WriteReportOutputHeader());
    PlaceStepInterval = 5;
    NodeCount = 17;
    LayerElementCount[1] = 12;
    LayerElementSize[1] = 0.01;
    LayerElementCount[2] = 4;
    LayerElementSize[2] = 0.02;
    OutputTimeCount = 2;
    PlaceStepsPending = false;
    TemperatureAtOutputs.assign(3, std::vector<float>(18, 0.0f));
    for (int n = 1; n <= 17; ++n) {
        TemperatureAtOutputs[1][size_t(n)] = float(100 + n);
        TemperatureAtOutputs[2][size_t(n)] = float(200 + n);
    }
    ASSERT_TRUE(WriteReportAtOutputTime(1));
    ASSERT_TRUE(WriteReportAtOutputTime(2));
    ASSERT_TRUE(WriteReportEnd());
    const QStringList lines = Text().split(QStringLiteral("\r\n"));
    QStringList rows;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i] != QString(23, QLatin1Char('-')))
            continue;
        for (++i; i < lines.size() && !lines[i].isEmpty(); ++i)
            rows << lines[i];
        rows << QStringLiteral("|");
    }
    EXPECT_EQ(rows.join(QLatin1Char('\n')).toStdString(), "  0.0000    101.00\n"
                                                          "  0.0400    105.00\n"
                                                          "  0.0800    109.00\n"
                                                          "  0.1200    113.00\n"
                                                          "  0.2000    117.00\n"
                                                          "|\n"
                                                          "  0.0000    201.00\n"
                                                          "  0.0400    205.00\n"
                                                          "  0.0800    209.00\n"
                                                          "  0.1200    213.00\n"
                                                          "  0.2000    217.00\n"
                                                          "|");
    EXPECT_EQ(Text().count(LoadUIText(71) + QStringLiteral("17\r\n")), 1);
}
