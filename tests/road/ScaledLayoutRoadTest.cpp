// The layout roads on a screen scaled to 150 %: each runs again in the program
// started anew with Qt's scale factor (the visible-nodes dialog of the column
// job's picture included), as a test of its own.
#include "RoadSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class ScaledLayoutRoad : public RoadTest {
public:
    explicit ScaledLayoutRoad(std::string road) : road_(std::move(road)) {}

    void TestBody() override
    {
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QString::fromStdString(road_)});
        ASSERT_TRUE(run.waitForStarted());
        // Within ctest's time for a test, for the output of a run that hangs.
        const bool ended = run.waitForFinished(480 * 1000);
        const QString output = QString::fromLocal8Bit(run.readAll());
        ASSERT_TRUE(ended) << "the scaled run did not end\n" << output.toStdString();
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("[  SKIPPED ]"))) << output.toStdString();
    }

private:
    std::string road_;
};

// The roads that run scaled: every layout road and the column job's picture.
bool RunsScaled(const std::string& suite, const std::string& name)
{
    return suite == "LayoutRoad" || (suite == "Column3DRoad" && name == "ColumnJobShowsItsTemperaturePicture");
}

void RegisterScaledLayoutRoads()
{
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        return; // this run is a scaled one
    std::vector<std::pair<std::string, std::string>> roads;
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j)
            if (RunsScaled(suite.name(), suite.GetTestInfo(j)->name()))
                roads.emplace_back(suite.name(), suite.GetTestInfo(j)->name());
    }
    for (const auto& [suite, name] : roads)
        testing::RegisterTest("ScaledLayoutRoad", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                              [road = suite + "." + name]() -> RoadTest* { return new ScaledLayoutRoad(road); });
}

const bool scaledLayoutRoadsAdded = AddRoadRegistration(&RegisterScaledLayoutRoads);

} // namespace
