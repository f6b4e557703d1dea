#pragma once
// The geometry window under test: a main window in three-dimensional mode with
// the input command registered and the window opened from the Input menu.

#include "DialogTestSupport.h"

#include "app/FormInstances.h"
#include "editors/LayerCommands.h"
#include "editors/LayerFormWidgets.h"
#include "model3d/gui/CalidrexGeometrie3D.h"
#include "model3d/gui/Model3DCommands.h"

#include <QAction>
#include <QTabBar>
#include <QTableWidget>

class Geometry3DTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        RegisterLayerCommands();
        RegisterModel3DCommands();
    }
    void TearDown() override
    {
        if (Geometrie3D)
            CloseByFrame(Geometrie3D);
        ProcessEvents();
        SetLayers3DCommand(nullptr);
        Geometry3DHooks() = {};
        DialogTest::TearDown();
        RegisterMainCommand(QStringLiteral("GroothedenLagenClick"), nullptr);
    }

    // The main window in three-dimensional mode and the geometry window opened
    // from the Input menu.
    TGeometrie3D& Open()
    {
        StartShown();
        Mode3D = true;
        form->GroothedenLagen->trigger();
        ProcessEvents();
        EXPECT_NE(Geometrie3D, nullptr);
        return *Geometrie3D;
    }

    // Types the blocks (length, intervals) of the shown axis.
    void TypeBlocks(TGeometrie3D& g, const std::vector<std::pair<QString, QString>>& blocks)
    {
        Type(g.Edit1, QString::number(blocks.size()));
        for (size_t r = 0; r < blocks.size(); ++r) {
            EditCell(g.StringGrid1, int(r), 1, blocks[r].first);
            EditCell(g.StringGrid1, int(r), 2, blocks[r].second);
        }
        ProcessEvents();
    }
};
