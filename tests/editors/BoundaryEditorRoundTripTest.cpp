// A job edited in the boundary-condition editor calculates the same after it
// was saved and read back: the temperatures in memory before saving against
// those of the test driver on the saved file.
#include "BoundaryEditorSupport.h"

#include "DriverCsv.h"
#include "TestEnvironment.h"
#include "app/JobFile1D.h"
#include "solver1d/Solver1D.h"

#include <QProcess>

#include <functional>

namespace {

// The grid must already have exactly one row per point, or the test fails here and returns without
// writing; column 1 takes the time and column 2 the value.
void SetCells(const char* grid, const std::vector<std::pair<double, double>>& points)
{
    QTableWidget* g = BoundaryEditorTest::Find<QTableWidget>(grid);
    ASSERT_EQ(g->rowCount(), int(points.size()));
    for (int r = 0; r < g->rowCount(); ++r) {
        g->item(r, 1)->setText(QString::number(points[std::size_t(r)].first));
        g->item(r, 2)->setText(QString::number(points[std::size_t(r)].second));
    }
}

// The driver writes each temperature with nine significant digits.
double AsWritten(float t)
{
    // Prints the float with nine significant digits and parses it back, so the value in memory
    // compares exactly with the same number read from the driver's CSV.
    return QByteArray::number(double(t), 'g', 9).toDouble();
}

TEST_F(BoundaryEditorTest, EditedJobCalculatesTheSameAfterSavingAndReopening)
{
    struct Case {
        const char* name;
        std::function<void()> edit;
    };
    using B = BoundaryEditorTest;
    // Each lambda works on a freshly initialised job in a newly opened editor; the RABT-ZTV case
    // sets the left side, then switches to the right side and sets its variant too.
    const Case cases[] = {
        {"block",
         [] {
             B::Choose("RadioButton1");
             B::Enter("MaskEdit17", QStringLiteral("15"));
             B::Enter("MaskEdit1", QStringLiteral("900"));
             B::Enter("MaskEdit2", QStringLiteral("45"));
         }},
        {"ISO",
         [] {
             B::Choose("RadioButton2");
             B::Enter("MaskEdit5", QStringLiteral("20"));
             B::Enter("MaskEdit6", QStringLiteral("60"));
         }},
        {"RWS", [] { B::Enter("MaskEdit7", QStringLiteral("100")); }},
        {"RWS with cooling",
         [] {
             B::Choose("CheckBox5");
             B::Enter("MaskEdit7", QStringLiteral("45"));
             B::Enter("MaskEdit8", QStringLiteral("12"));
         }},
        {"gas table",
         [] {
             B::Choose("RadioButton4");
             B::EnterCount("SpinEdit2", QStringLiteral("5"));
             SetCells("HyperGrid1", {{0, 20}, {10, 700}, {40, 950}, {100, 400}, {130, 20}});
         }},
        {"sine",
         [] {
             B::Choose("RadioButton5");
             B::Enter("MaskEdit9", QStringLiteral("100"));
             B::Enter("MaskEdit10", QStringLiteral("30"));
             B::Enter("MaskEdit11", QStringLiteral("200"));
             B::Enter("MaskEdit12", QStringLiteral("150"));
         }},
        {"hydrocarbon",
         [] {
             B::Choose("RadioButton11");
             B::Enter("MaskEdit19", QStringLiteral("5"));
             B::Enter("MaskEdit18", QStringLiteral("75"));
         }},
        {"modified hydrocarbon",
         [] {
             B::Choose("RadioButton12");
             B::Enter("MaskEdit24", QStringLiteral("110"));
         }},
        {"constant",
         [] {
             B::Choose("RadioButton14");
             B::Find<QLineEdit>("MaskEdit28")->setText(QStringLiteral("350"));
         }},
        {"RABT-ZTV train, car on the right",
         [] {
             B::Choose("RadioButton15");
             B::Find<TRadioGroup>("RadioGroup1")->Item(0)->click();
             B::ShowSideTab(1);
             B::Choose("RadioButton15");
             B::Find<TRadioGroup>("RadioGroup1")->Item(1)->click();
         }},
        {"block radiation",
         [] {
             B::Enter("LabeledEdit2", QStringLiteral("0.8"));
             B::ChooseType(1);
             B::Choose("RadioButton6");
             B::Enter("MaskEdit3", QStringLiteral("30"));
             B::Enter("MaskEdit4", QStringLiteral("80"));
         }},
        {"radiation table",
         [] {
             B::ChooseType(1);
             B::Choose("RadioButton7");
             B::EnterCount("SpinEdit1", QStringLiteral("3"));
             SetCells("HyperGrid2", {{0, 10}, {50, 40}, {120, 5}});
         }},
        {"gas and radiation with back radiation",
         [] {
             B::ChooseType(2);
             B::Choose("RadioButton2");
             B::Choose("RadioButton6");
             B::Choose("CheckBox1");
             B::Enter("MaskEdit26", QStringLiteral("40"));
             B::Enter("MaskEdit16", QStringLiteral("30"));
         }},
        {"surface temperature imposed",
         [] {
             B::Choose("RadioButton2");
             B::Choose("RadioButton10");
         }},
        {"right side: ISO without flames",
         [] {
             B::ShowSideTab(1);
             B::Choose("RadioButton2");
             B::Choose("CheckBox4");
             B::Enter("LabeledEdit2", QStringLiteral("0.9"));
             B::Enter("MaskEdit16", QStringLiteral("12"));
         }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitializeJobData();
        // Steps short enough that no surface is heated beyond its fire.
        TimeStepCount = 3000;
        OutputTimeCount = 3;
        OutputTimes[1] = 30;
        OutputTimes[2] = 90;
        OutputTimes[3] = 150;
        TotalTime = 150;
        Open();
        c.edit();
        // BitBtn1 is OK; the editor must close, which shows that every edited value was accepted.
        Choose("BitBtn1");
        ProcessEvents();
        ASSERT_EQ(Randvoorwaarden, nullptr);

        // StopRequested is cleared first so that a stop during this calculation, and only that,
        // fails the case.
        StopRequested = false;
        Calculate1D();
        ASSERT_FALSE(StopRequested);
        std::vector<std::vector<double>> before;
        // The before table holds one row per node (1 to NodeCount) and one column per output time
        // (1 to OutputTimeCount), read from TemperatureAtOutputs[time][node] and rounded as the
        // driver writes them.
        for (int i = 1; i <= NodeCount; ++i) {
            std::vector<double> row;
            for (int k = 1; k <= OutputTimeCount; ++k)
                row.push_back(AsWritten(TemperatureAtOutputs[std::size_t(k)][std::size_t(i)]));
            before.push_back(row);
        }

        // Each case writes its own job file, numbered from 1, with the CSV beside it.
        const QString job = TestUserFolder() + QStringLiteral("/roundtrip-%1.Calidrex").arg(++index);
        const QString csv = job + QStringLiteral(".csv");
        ASSERT_TRUE(Write1DJobFile(job));
        QProcess driver;
        driver.start(QStringLiteral(CALIDREX_RUN1D), {job, QStringLiteral("--csv"), csv});
        // The driver is given 120000 ms (two minutes) to finish.
        ASSERT_TRUE(driver.waitForFinished(120000));
        ASSERT_EQ(driver.exitCode(), 0) << driver.readAllStandardError().toStdString();
        const Csv after = ReadCsv(csv);
        ASSERT_EQ(after.rows.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            // Each CSV row has one more column than the temperatures, so row value k + 1 is
            // checked against before value k; the comparison is exact.
            ASSERT_EQ(after.rows[i].size(), before[i].size() + 1);
            for (std::size_t k = 0; k < before[i].size(); ++k)
                ASSERT_EQ(after.rows[i][k + 1], before[i][k]) << "node " << i + 1 << ", output time " << k + 1;
        }
    }
}

} // namespace
