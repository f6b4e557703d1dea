// The test driver end to end: a job file in, the temperatures at the output
// times out, checked against the exact solution of a semi-infinite body heated
// by convection (0.5 % of the rise of the gas); the report beside the job.

#include "DriverCsv.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

double ConvectionToGas(double x, double t)
{
    const double a = 1e-6, k = 1, h = 25, T0 = 20, Tg = 1000;
    const double s = std::sqrt(a * t), xi = x / (2 * s), hk = h / k;
    return T0 + (Tg - T0) * (std::erfc(xi) - std::exp(hk * x + hk * hk * a * t) * std::erfc(xi + hk * s));
}

// A copy of a test job in `dir`, so that the report lands there.
QString CopyJob(const QTemporaryDir& dir, const QString& name)
{
    const QString copy = dir.filePath(name);
    QFile::copy(TestDataFolder() + QStringLiteral("/solver1d/") + name, copy);
    return copy;
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int RunDriver(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(CALIDREX_RUN1D), args);
    if (!p.waitForFinished(120000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

class Run1DJob : public ::testing::TestWithParam<const char*> {};

TEST_P(Run1DJob, CalculatesTheJobFile)
{
    QTemporaryDir dir;
    const QString csvFile = dir.filePath(QStringLiteral("out.csv"));
    const QString job = CopyJob(dir, QLatin1String(GetParam()));
    ASSERT_EQ(RunDriver({job, QStringLiteral("--csv"), csvFile}), 0);
    const QByteArray report = FileBytes(QString(job).replace(QStringLiteral(".Calidrex"), QStringLiteral(".TMU")));
    EXPECT_TRUE(report.startsWith("{\\rtf1"));
    EXPECT_TRUE(report.endsWith("\\par *** End of calculation\r\n\\par }\r\n"));

    const Csv csv = ReadCsv(csvFile);
    ASSERT_EQ(csv.header.size(), 3);
    EXPECT_EQ(csv.header[0], "x_m");
    EXPECT_EQ(csv.header[1].toDouble(), 30);
    EXPECT_EQ(csv.header[2].toDouble(), 60);
    ASSERT_GT(csv.rows.size(), 100u);
    EXPECT_EQ(csv.rows.front()[0], 0);
    EXPECT_NEAR(csv.rows.back()[0], 0.4, 1e-12);
    const double tol = 0.005 * 980;
    for (const auto& row : csv.rows) {
        ASSERT_EQ(row.size(), 3u);
        if (row[0] > 0.1)
            break;
        EXPECT_NEAR(row[1], ConvectionToGas(row[0], 1800), tol) << "x = " << row[0];
        EXPECT_NEAR(row[2], ConvectionToGas(row[0], 3600), tol) << "x = " << row[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, Run1DJob,
                         ::testing::Values("convection_slab_implicit.Calidrex", "convection_slab_explicit.Calidrex"),
                         [](const auto& info) { return std::string(info.index == 0 ? "Implicit" : "Explicit"); });

// --plain writes plain text; a refused job ends its report as stopped.
TEST(Run1DJobReport, PlainTextAndStoppedRun)
{
    QTemporaryDir dir;
    const QString job = CopyJob(dir, QStringLiteral("convection_slab_implicit.Calidrex"));
    const QString report = dir.filePath(QStringLiteral("convection_slab_implicit.TMU"));
    ASSERT_EQ(RunDriver({QStringLiteral("--plain"), job}), 0);
    QByteArray text = FileBytes(report);
    EXPECT_TRUE(text.startsWith("****   C a l i d r e x  **** -- 1D --\r\n"));
    EXPECT_EQ(text.count("Data given beneath holds for the point in time of "), 2);
    EXPECT_TRUE(text.endsWith("\r\n*** End of calculation\r\n"));

    // No time steps: the job is refused.
    QByteArray bytes = FileBytes(job);
    QFile f(job);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.replace("\r\n3600 2 ", "\r\n0 2 "));
    f.close();
    ASSERT_EQ(RunDriver({QStringLiteral("--plain"), job}), 1);
    text = FileBytes(report);
    EXPECT_TRUE(text.endsWith("\r\n*** The calculation was stopped; the report holds no results\r\n"));
    EXPECT_FALSE(text.contains("Data given beneath"));
}

TEST(Run1DJobErrors, MissingFileAndWrongArguments)
{
    QTemporaryDir dir;
    EXPECT_EQ(RunDriver({dir.filePath(QStringLiteral("none.Calidrex"))}), 2);
    EXPECT_EQ(RunDriver({}), 64);
    EXPECT_EQ(RunDriver({QStringLiteral("a"), QStringLiteral("b")}), 64);
}

} // namespace
