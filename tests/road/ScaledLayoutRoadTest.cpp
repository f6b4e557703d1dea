// The layout roads on a screen scaled to 150 %: each runs again in the program
// started anew with Qt's scale factor (the visible-nodes dialog of the column
// job's picture included), as a test of its own.
#include "RoadSupport.h"

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class ScaledLayoutRoad : public RoadTest {
public:
    explicit ScaledLayoutRoad(std::string road) : road_(std::move(road)) {}

    void TestBody() override { ExpectScaledRunPasses(QString::fromStdString(road_)); }

private:
    std::string road_;
};

// The roads that run scaled: every layout road, the windows that must fit and
// the column job's picture.
bool RunsScaled(const std::string& suite, const std::string& name)
{
    if (suite == "WindowsRoad")
        return name.find("Fit") != std::string::npos || name.rfind("BoundaryEditor", 0) == 0;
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
