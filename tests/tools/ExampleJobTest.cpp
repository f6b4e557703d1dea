// The example job that the program ships: it calculates, and its temperatures
// are those of a concrete lining under the RWS fire curve.

#include "DriverCsv.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

TEST(ExampleJob, ConcreteLiningUnderTheRwsCurve)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("example.csv"));
    // A copy, so that the report the driver writes beside the job stays out of the sources.
    const QString job = dir.filePath(QStringLiteral("Example.Calidrex"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CALIDREX_EXAMPLE_JOB), job));
    QProcess p;
    p.start(QStringLiteral(CALIDREX_RUN1D), {job, QStringLiteral("--csv"), csv});
    ASSERT_TRUE(p.waitForFinished(300000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();

    const Csv table = ReadCsv(csv);
    const QList<QByteArray>& header = table.header;
    const auto& rows = table.rows;
    ASSERT_EQ(header.size(), 8); // place and seven output times
    EXPECT_EQ(header.last().toDouble(), 120);
    ASSERT_GT(rows.size(), 200u);
    EXPECT_NEAR(rows.back()[0], 0.40, 1e-9);

    const std::vector<double>& surface = rows.front();
    // The fire side heats up while the curve rises and stays below the gas.
    for (size_t k = 2; k <= 5; ++k)
        EXPECT_GT(surface[k], surface[k - 1]) << "output " << k;
    EXPECT_GT(surface[7], 1000.0);
    EXPECT_LT(surface[7], 1200.0);
    // Every output time: the temperature falls into the concrete, and the soil side stays cool.
    for (size_t k = 1; k < size_t(header.size()); ++k) {
        for (size_t i = 1; i < rows.size(); ++i)
            ASSERT_LE(rows[i][k], rows[i - 1][k] + 1e-3) << "x = " << rows[i][0] << ", output " << k;
        EXPECT_NEAR(rows.back()[k], 15.0, 1.0) << "output " << k;
    }
    // 50 mm deep after 120 minutes: hot, far below the surface.
    const auto at50mm = std::min_element(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return std::abs(a[0] - 0.05) < std::abs(b[0] - 0.05);
    });
    EXPECT_GT((*at50mm)[7], 300.0);
    EXPECT_LT((*at50mm)[7], 700.0);
}
