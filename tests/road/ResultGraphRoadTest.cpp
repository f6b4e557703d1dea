// The result graph after Files > Calculation on a copy of the example job:
// temperatures read off at any place of the wall (its outer face too), only
// where a temperature curve is shown, and display options that hold whatever
// graph, tab or language comes next.
#include "RoadSupport.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/JobFile1D.h"
#include "app/NumberFormat.h"
#include "app/ResourceLocalizer.h"
#include "charts/Calidrexgrafisch.h"
#include "controls/PushBtn.h"
#include "solver1d/Solver1D.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <optional>
#include <string>
#include <vector>

namespace {

class ResultGraphRoad : public WallJobRoadTest {
protected:
    // Starts the program on the job, calculates it and returns the graph window.
    TForm2* Calculate()
    {
        StartProgram({job});
        Trigger(QStringLiteral("Berekening1"));
        if (!WaitFor([] { return Form2 != nullptr && EditForm != nullptr && ResultsUpToDate; }, 120000))
            return nullptr;
        Pump(300);
        return Form2;
    }

    // The job with the equivalent load asked for, every layer with constant
    // mechanical properties.
    bool AskEquivalentLoad()
    {
        if (!Read1DJobFile(job))
            return false;
        EquivalentLoadRequested = true;
        for (int L = 1; L <= LayerCount; ++L) {
            EModulusPoints[L] = ExpansionPoints[L] = CompressiveStrengthPoints[L] = 1;
            PropertyTemp(EModulusTable, L, 1) = 20, PropertyValue(EModulusTable, L, 1) = 30000;
            PropertyTemp(ExpansionTable, L, 1) = 20, PropertyValue(ExpansionTable, L, 1) = 1;
            PropertyTemp(CompressiveStrengthTable, L, 1) = 20,
                                                      PropertyValue(CompressiveStrengthTable, L, 1) = 40;
        }
        return Write1DJobFile(job);
    }

    // The temperature of output time k at place x, between the nodes of the grid.
    static double Expected(int k, double x)
    {
        const std::vector<double> places = NodePlaces1D();
        const auto& T = TemperatureAtOutputs[size_t(k)];
        for (int i = 1; i < NodeCount; ++i)
            if (places[size_t(i)] <= x && x <= places[size_t(i + 1)])
                return T[size_t(i)] + (x - places[size_t(i)]) / (places[size_t(i + 1)] - places[size_t(i)]) *
                                          (T[size_t(i + 1)] - T[size_t(i)]);
        return T[size_t(NodeCount)]; // the right face
    }

    static std::string Shown(double v) { return RealToStr(8, 8, 3, v).trimmed().toStdString(); }
    static std::string ValueOf(const QLabel* l) { return l->text().trimmed().toStdString(); }

    // The read-off point on the curve, when one is drawn.
    static std::optional<double> PointValue(const TForm2* graph)
    {
        if (graph->sp_XYLine2->Legend() != LoadUIText(1137) || graph->sp_XYLine2->Count() != 1)
            return std::nullopt;
        return graph->sp_XYLine2->GetY(0);
    }
};

} // namespace

// The total thickness typed in Place reads the right face's temperature, and
// its point lies on the curve within the plot.
TEST_F(ResultGraphRoad, OuterFaceReadsItsTemperature)
{
    TForm2* graph = Calculate();
    ASSERT_TRUE(graph);
    ClickTab(graph->TabControl1, 1); // the second output time
    ASSERT_EQ(graph->TabControl1->currentIndex(), 1);
    double total = 0;
    for (int L = 1; L <= LayerCount; ++L)
        total += LayerThickness[size_t(L)];
    const QString totalTyped = QString::number(total, 'g', 12);
    ASSERT_TRUE(graph->Panel3->isVisible());
    const struct {
        QString Typed;
        double Value;
    } places[] = {{totalTyped, TemperatureAtOutputs[2][size_t(NodeCount)]},
                  {QStringLiteral("0.39999"), Expected(2, 0.39999)},
                  {QStringLiteral("0"), TemperatureAtOutputs[2][1]},
                  {QStringLiteral("0.2"), Expected(2, 0.2)}};
    for (const auto& p : places) {
        TypeKeys(graph->MaskEdit1, p.Typed);
        Pump(100);
        EXPECT_EQ(ValueOf(graph->Label10), Shown(p.Value)) << p.Typed.toStdString();
        const std::optional<double> point = PointValue(graph);
        ASSERT_TRUE(point) << p.Typed.toStdString();
        EXPECT_NEAR(*point, p.Value, 1e-3);
        EXPECT_GE(*point, graph->XYPlot->LeftAxis()->Min());
        EXPECT_LE(*point, graph->XYPlot->LeftAxis()->Max());
    }
    TypeKeys(graph->MaskEdit1, totalTyped);
    Pump(300);
    SaveShot(OnScreen(graph), QStringLiteral("graph-read-off-at-the-outer-face"));
}

// Restrained stresses of all points in time, the button released: the tab of
// all points in time offers no place field; on one output time it reads the
// temperature of that time.
TEST_F(ResultGraphRoad, PlaceFieldReadsOnlyATemperatureCurve)
{
    ASSERT_TRUE(AskEquivalentLoad());
    TForm2* graph = Calculate();
    ASSERT_TRUE(graph);
    ASSERT_TRUE(graph->PushBtn2->isVisible());
    const int all = OutputTimeCount;
    QTest::mouseClick(graph->PushBtn2, Qt::LeftButton, Qt::NoModifier, graph->PushBtn2->rect().center());
    Pump(200);
    ASSERT_TRUE(graph->PushBtn2->State());
    ClickTab(graph->TabControl1, all);
    Pump(200);
    QTest::mouseClick(graph->PushBtn2, Qt::LeftButton, Qt::NoModifier, graph->PushBtn2->rect().center());
    Pump(300);
    ASSERT_FALSE(graph->PushBtn2->State());
    ASSERT_EQ(graph->TabControl1->currentIndex(), all);
    EXPECT_FALSE(graph->Panel3->isVisible()) << "a place field on the tab of all points in time";
    EXPECT_FALSE(PointValue(graph));
    SaveShot(OnScreen(graph), QStringLiteral("graph-all-points-in-time-after-stresses"));

    ClickTab(graph->TabControl1, 0);
    Pump(200);
    ASSERT_TRUE(graph->Panel3->isVisible());
    TypeKeys(graph->MaskEdit1, QStringLiteral("0.01"));
    Pump(200);
    EXPECT_EQ(ValueOf(graph->Label10), Shown(Expected(1, 0.01)));
    ASSERT_TRUE(PointValue(graph));
    EXPECT_NEAR(*PointValue(graph), Expected(1, 0.01), 1e-3);

    // The equivalent load draws the temperature of one output time: its place
    // field stays and reads that time's temperature, on every tab.
    QTest::mouseClick(graph->PushBtn1, Qt::LeftButton, Qt::NoModifier, graph->PushBtn1->rect().center());
    Pump(300);
    ASSERT_TRUE(graph->EquivalentLoadView);
    for (int tab : {0, 1}) {
        ClickTab(graph->TabControl1, tab);
        Pump(200);
        ASSERT_TRUE(graph->Panel3->isVisible()) << "tab " << tab;
        TypeKeys(graph->MaskEdit1, QStringLiteral("0.01"));
        Pump(200);
        EXPECT_EQ(ValueOf(graph->Label10), Shown(Expected(tab + 1, 0.01))) << "tab " << tab;
        ASSERT_TRUE(PointValue(graph)) << "tab " << tab;
        EXPECT_NEAR(*PointValue(graph), Expected(tab + 1, 0.01), 1e-3);
    }
    SaveShot(OnScreen(graph), QStringLiteral("graph-equivalent-load-read-off"));
}

// Lines off, points off (lines back): the heat flux and the temperatures shown
// next carry no markers, and the line below says "no markings", in Dutch too.
TEST_F(ResultGraphRoad, NoMarkingsHoldForEveryGraphShown)
{
    TForm2* graph = Calculate();
    ASSERT_TRUE(graph);
    graph->findChild<QToolButton*>(QStringLiteral("SpeedButton7"))->click();
    graph->findChild<QToolButton*>(QStringLiteral("SpeedButton6"))->click();
    Pump(200);
    const auto markers = [&] {
        int shown = 0;
        Tsp_XYPlot* plot = graph->VisiblePlot();
        for (int i = 0; i < plot->SeriesCount(); ++i)
            if (auto* s = qobject_cast<Tsp_XYLine*>(plot->GetSeriesPtr(i)); s && s->Count() > 0)
                shown += s->PointAttr().Visible() ? 1 : 0;
        return shown;
    };
    ASSERT_EQ(markers(), 0);
    ASSERT_EQ(graph->Label16->text(), LoadUIText(1221));
    const struct {
        const char* Graph;
        int Item;
    } choices[] = {{"heat flux", 2}, {"temperatures over the place", 0}, {"plane histories", 1}};
    for (const auto& c : choices) {
        graph->RadioItems->button(c.Item)->click();
        Pump(300);
        EXPECT_EQ(GraphKind, c.Item == 0 ? 1 : c.Item == 1 ? 2 : 13);
        EXPECT_EQ(markers(), 0) << c.Graph;
        EXPECT_EQ(graph->Label16->text(), LoadUIText(1221)) << c.Graph;
        if (c.Item == 2)
            SaveShot(OnScreen(graph), QStringLiteral("graph-heat-flux-no-markings"));
    }
    Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
    Pump(300);
    ASSERT_TRUE(DutchTexts);
    EXPECT_EQ(graph->Label16->text(), LoadUIText(1221));
    EXPECT_EQ(graph->Label16->text(), LoadUITextById(11221));
    EXPECT_EQ(markers(), 0);
    Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
    Pump(200);

    // A place typed: its point is drawn whatever the curves' markers, as the
    // legend names it.
    graph->RadioItems->button(0)->click();
    Pump(300);
    TypeKeys(graph->MaskEdit1, QStringLiteral("0.02")); // a point inside the plot field
    Pump(300);
    ASSERT_TRUE(PointValue(graph));
    EXPECT_TRUE(graph->sp_XYLine2->PointAttr().Visible());
    EXPECT_EQ(graph->Label16->text(), LoadUIText(1221));
    Tsp_XYPlot* plot = graph->XYPlot;
    const QPoint at = plot->mapTo(graph, QPoint(plot->BottomAxis()->V2P(0.02), plot->LeftAxis()->V2P(*PointValue(graph))));
    const QImage shown = OnScreen(graph).convertToFormat(QImage::Format_RGB32);
    int red = 0;
    for (int y = at.y() - 6; y <= at.y() + 6; ++y)
        for (int x = at.x() - 6; x <= at.x() + 6; ++x)
            red += shown.valid(x, y) && shown.pixel(x, y) == QColor(Qt::red).rgb() ? 1 : 0;
    EXPECT_GT(red, 40) << "no read-off point on the screen";
    SaveShot(shown, QStringLiteral("graph-read-off-point-without-markings"));
}
