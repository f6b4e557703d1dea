#include "editors/LayerCommands.h"

#include "app/CalidrexDecla.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/DialogSupport.h"
#include "app/gui/MainCommands.h"
#include "editors/CalidrexLagenInvoer.h"

void RegisterLayerCommands()
{
    RegisterMainCommand(CommandId::Layers, [](int) {
        ResultsUpToDate = false;
        GraphShowsInput = true;
        CloseAboutBox();
        // The three-dimensional model input takes this command in three-dimensional mode.
        if (Mode3D)
            return;
        ReplaceInstance(Form4, [] { return new TForm4; });
    });
}
