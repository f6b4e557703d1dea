// graphdump on the example job: the JSON it prints for the result graphs.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Runs graphdump with `args`, waiting up to 300 s, and passes its exit code back through
// `exitCode`. Output that is not a JSON object gives an empty object.
QJsonObject RunDump(const QStringList& args, int& exitCode)
{
    QProcess p;
    p.start(QStringLiteral(CALIDREX_GRAPHDUMP), args);
    EXPECT_TRUE(p.waitForFinished(300000));
    exitCode = p.exitCode();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

TEST(GraphDump, Kind1OfTheExampleJob)
{
    int rc = -1;
    // Kind 1 on the calculated example job, with tab 0 chosen.
    const QJsonObject o = RunDump({CALIDREX_EXAMPLE_JOB, "--calc", "--kind", "1", "--tab", "0"}, rc);
    ASSERT_EQ(rc, 0);
    const QJsonArray tabs = o["tabs"].toArray();
    ASSERT_GE(tabs.size(), 2);
    // Every tab except the last names an output time.
    for (int i = 0; i + 1 < tabs.size(); ++i)
        EXPECT_TRUE(tabs[i].toString().startsWith("Time [min.] ")) << tabs[i].toString().toStdString();
    EXPECT_EQ(tabs.last().toString(), "All points in time");
    EXPECT_TRUE(o["title"].toString().startsWith("Temperature distribution at "));

    // The temperature line runs from x = 0 to the right surface, left to right.
    QJsonArray line;
    // The temperature line is found by its object name, not by its place among the series.
    for (const QJsonValue& s : o["series"].toArray())
        if (s["name"].toString() == "sp_XYLine1")
            line = s["points"].toArray();
    ASSERT_GT(line.size(), 2);
    EXPECT_EQ(line.first().toArray()[0].toDouble(), 0);
    for (int i = 1; i < line.size(); ++i)
        EXPECT_GT(line[i].toArray()[0].toDouble(), line[i - 1].toArray()[0].toDouble());
    // The line ends at the upper limit of the bottom axis.
    EXPECT_NEAR(line.last().toArray()[0].toDouble(), o["bottom"].toArray()[1].toDouble(), 1e-9);
}

TEST(GraphDump, WrongArgumentsAndMissingJob)
{
    int rc = -1;
    // Kind 14 lies outside 1 to 13, so it is refused with 64 before the job is read.
    RunDump({CALIDREX_EXAMPLE_JOB, "--kind", "14"}, rc);
    EXPECT_EQ(rc, 64);
    // The arguments are valid here, so a job that cannot be read gives 2.
    RunDump({"/nonexistent/job.Calidrex", "--kind", "3"}, rc);
    EXPECT_EQ(rc, 2);
}

} // namespace
