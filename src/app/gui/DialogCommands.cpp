#include "DialogCommands.h"

#include "BuildSwitches.h"
#include "CalidrexAanpassenFormaatSchermen.h"
#include "CalidrexBeschrijving.h"
#include "CalidrexGrenzen.h"
#include "CalidrexNumeriekScheidingsteken.h"
#include "CalidrexRekenDimensie.h"
#include "CalidrexStuurgrootheden.h"
#include "CalidrexVerwijderenBestandenVanLijst.h"
#include "ChildWindows.h"
#include "MainCommands.h"
#include "WerkbladInstellingen.h"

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
