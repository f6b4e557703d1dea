/*
 * Wires main-window commands to dialog windows. Each handler ignores its int argument and passes a
 * global instance variable and a factory lambda to OpenInstance. OpenInstance either reuses the
 * open window or creates, binds and shows a new one.
 */
#include "app/gui/DialogCommands.h"

#include "app/BuildSwitches.h"
#include "app/gui/CalidrexAanpassenFormaatSchermen.h"
#include "app/gui/CalidrexBeschrijving.h"
#include "app/gui/CalidrexGrenzen.h"
#include "app/gui/CalidrexNumeriekScheidingsteken.h"
#include "app/gui/CalidrexRekenDimensie.h"
#include "app/gui/CalidrexStuurgrootheden.h"
#include "app/gui/CalidrexVerwijderenBestandenVanLijst.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/MainCommands.h"
#include "app/gui/WerkbladInstellingen.h"

// Each command brings its open window to the front, or opens one when none is open.
void RegisterDialogCommands()
{
    // With no kind argument, OpenInstance opens this window as a workspace child, and a repeated
    // command finds the same instance through Form3.
    RegisterMainCommand(CommandId::ProblemDescription,
                        [](int) { OpenInstance(Form3, [] { return new TForm3; }); });
    RegisterMainCommand(CommandId::ControlQuantities,
                        [](int) { OpenInstance(Stuurgrootheden, [] { return new TStuurgrootheden; }); });
    RegisterMainCommand(CommandId::Capabilities, [](int) {
        OpenInstance(CalidrexMogelijkheden, [] { return new TCalidrexMogelijkheden; });
    });
    if (Features3DEnabled) {
        RegisterMainCommand(CommandId::Dimension, [](int) {
            // CloseAboutBox goes through CloseInstance, so it does nothing when no About box is
            // open.
            CloseAboutBox();
            OpenInstance(CalidrexRekenDimensie, [] { return new TCalidrexRekenDimensie; });
        });
    }
    RegisterMainCommand(CommandId::WindowSizeDialog, [](int) {
        OpenInstance(AanpassenFormaatSchermen, [] { return new TAanpassenFormaatSchermen; });
    });
    RegisterMainCommand(CommandId::ClearRecentFiles, [](int) {
        // TWindowKind::Dialog makes this window, like the workspace-background one, a separate
        // window owned by the main window rather than a workspace child.
        OpenInstance(VerwijderenBestandenLijst, [] { return new TVerwijderenBestandenLijst; }, TWindowKind::Dialog);
    });
    RegisterMainCommand(CommandId::NumberFormat,
                        [](int) { OpenInstance(NumeriekFormaatSetUp, [] { return new TNumeriekFormaatSetUp; }); });
    RegisterMainCommand(CommandId::WorkspaceBackground,
                        [](int) { OpenInstance(Werkblad, [] { return new TWerkblad; }, TWindowKind::Dialog); });
}
