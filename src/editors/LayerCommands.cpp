#include "editors/LayerCommands.h"

#include "app/CalidrexDecla.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/DialogSupport.h"
#include "app/gui/MainCommands.h"
#include "editors/CalidrexLagenInvoer.h"

namespace {
std::function<void()>& Layers3DCommand()
{
    static std::function<void()> command;
    return command;
}
} // namespace

void SetLayers3DCommand(std::function<void()> command)
{
    Layers3DCommand() = std::move(command);
}

void RegisterLayerCommands()
{
    RegisterMainCommand(CommandId::Layers, [](int) {
        // Only a change of the layers makes the results old, not a look at them.
        GraphShowsInput = true;
        CloseAboutBox();
        // The three-dimensional model input takes this command in three-dimensional mode.
        if (Mode3D) {
            if (Layers3DCommand())
                Layers3DCommand()();
            return;
        }
        OpenInstance(Form4, [] { return new TForm4; });
    });
}
