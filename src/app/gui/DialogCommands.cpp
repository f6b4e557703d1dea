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
    RegisterMainCommand(QStringLiteral("Beschrijvingprobleem1Click"),
                        [](int) { ReplaceInstance(Form3, [] { return new TForm3; }); });
    RegisterMainCommand(QStringLiteral("Stuurgrootheden1Click"),
                        [](int) { ReplaceInstance(Stuurgrootheden, [] { return new TStuurgrootheden; }); });
    RegisterMainCommand(QStringLiteral("Begrenzingen1Click"), [](int) {
        ReplaceInstance(CalidrexMogelijkheden, [] { return new TCalidrexMogelijkheden; });
    });
    if (Features3DEnabled) {
        RegisterMainCommand(QStringLiteral("EenofDriedimensionaal1Click"), [](int) {
            CloseAboutBox();
            ReplaceInstance(CalidrexRekenDimensie, [] { return new TCalidrexRekenDimensie; });
        });
    }
    RegisterMainCommand(QStringLiteral("AanpassenFormaatSchermenDialog"), [](int) {
        ReplaceInstance(AanpassenFormaatSchermen, [] { return new TAanpassenFormaatSchermen; });
    });
    RegisterMainCommand(QStringLiteral("Wissenlijst1Click"), [](int) {
        // A new one, whether or not one is open.
        auto* form = new TVerwijderenBestandenLijst;
        BindInstance(VerwijderenBestandenLijst, form);
        ShowWindow(form, TWindowKind::Dialog);
    });
    RegisterMainCommand(QStringLiteral("Uitvoerwetenschappelijkformaat1Click"), [](int) {
        if (!NumeriekFormaatSetUp) {
            auto* form = new TNumeriekFormaatSetUp;
            BindInstance(NumeriekFormaatSetUp, form);
            ShowWindow(form, TWindowKind::MdiChild);
        }
    });
    RegisterMainCommand(QStringLiteral("Achtergrondwerkblad1Click"), [](int) {
        delete Werkblad;
        auto* form = new TWerkblad;
        BindInstance(Werkblad, form);
        ShowWindow(form, TWindowKind::Dialog);
    });
}
