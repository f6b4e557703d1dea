/*
 * Wires three-dimensional mode into the main window: a grid-ready notifier, the category
 * generator, and the layers command that opens the geometry window.
 */
#include "model3d/gui/Model3DCommands.h"

#include "app/BuildSwitches.h"
#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/gui/CalidrexMain.h"
#include "app/gui/ChildWindows.h"
#include "editors/LayerCommands.h"
#include "model3d/Grid3D.h"
#include "model3d/gui/CalidrexGeneratieCategorien.h"
#include "model3d/gui/CalidrexGeometrie3D.h"

void RegisterModel3DCommands()
{
    // A generated grid is ready to be shown.
    SetGridReadyNotifier([] {
        if (MDIAppForm)
            MDIAppForm->WeergaveRaster = true;
    });
    RegisterCategoryGenerator3D();
    SetLayers3DCommand([] {
        // With the 3D features switched off, the layers command does nothing.
        if (Features3DEnabled)
            OpenInstance(Geometrie3D, [] { return new TGeometrie3D; });
    });
}
