#pragma once
// The layer form under test: a main window with the layer command registered
// and the form opened through the Input menu.

#include "DialogTestSupport.h"

#include "editors/CalidrexLagenInvoer.h"
#include "app/gui/GraphWindowHooks.h"
#include "editors/LayerCommands.h"

#include <QAction>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

class LayerFormTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        RegisterLayerCommands();
    }
    void TearDown() override
    {
        GraphWindowHooks() = {};
        DialogTest::TearDown();
        RegisterMainCommand(QStringLiteral("GroothedenLagenClick"), nullptr);
    }

    // The main window in one-dimensional mode with `layers` layers of the
    // new-job defaults, and the layer form opened from the Input menu.
    TForm4& Open(int layers = 1)
    {
        StartShown();
        Mode3D = false;
        LayerCount = layers;
        form->GroothedenLagen->trigger();
        ProcessEvents();
        EXPECT_NE(Form4, nullptr);
        return *Form4;
    }

    // Selects layer L (1-based) on page one.
    static void ShowLayer(TForm4& f, int L)
    {
        f.TabControl1->setCurrentIndex(L - 1);
    }
};

// The points of a job table for layer L.
inline std::vector<std::pair<double, double>> JobPoints(const TPropertyTable& table, int points, int L)
{
    std::vector<std::pair<double, double>> v;
    for (int k = 1; k <= points; ++k)
        v.emplace_back(PropertyTemp(table, L, k), PropertyValue(table, L, k));
    return v;
}
