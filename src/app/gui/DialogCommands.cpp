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

void RegisterDialogCommands()
{
    RegisterMainCommand(CommandId::ProblemDescription,
                        [](int) { ReplaceInstance(Form3, [] { return new TForm3; }); });
    RegisterMainCommand(CommandId::ControlQuantities,
                        [](int) { ReplaceInstance(Stuurgrootheden, [] { return new TStuurgrootheden; }); });
    RegisterMainCommand(CommandId::Capabilities, [](int) {
        ReplaceInstance(CalidrexMogelijkheden, [] { return new TCalidrexMogelijkheden; });
    });
    if (Features3DEnabled) {
        RegisterMainCommand(CommandId::Dimension, [](int) {
            CloseAboutBox();
            ReplaceInstance(CalidrexRekenDimensie, [] { return new TCalidrexRekenDimensie; });
        });
    }
    RegisterMainCommand(CommandId::WindowSizeDialog, [](int) {
        ReplaceInstance(AanpassenFormaatSchermen, [] { return new TAanpassenFormaatSchermen; });
    });
    RegisterMainCommand(CommandId::ClearRecentFiles, [](int) {
        // A new one, whether or not one is open.
        auto* form = new TVerwijderenBestandenLijst;
        BindInstance(VerwijderenBestandenLijst, form);
        ShowWindow(form, TWindowKind::Dialog);
    });
    RegisterMainCommand(CommandId::NumberFormat, [](int) {
        if (!NumeriekFormaatSetUp) {
            auto* form = new TNumeriekFormaatSetUp;
            BindInstance(NumeriekFormaatSetUp, form);
            ShowWindow(form, TWindowKind::MdiChild);
        }
    });
    RegisterMainCommand(CommandId::WorkspaceBackground, [](int) {
        delete Werkblad;
        auto* form = new TWerkblad;
        BindInstance(Werkblad, form);
        ShowWindow(form, TWindowKind::Dialog);
    });
}
