// Windows that are open while the language is switched: every text as a fresh
// opening of the window shows it in the new language, both ways.
#include "WindowsRoad.h"

#include "app/BuildSwitches.h"
#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/gui/CalidrexAbout.h"
#include "app/gui/CalidrexBeschrijving.h"
#include "app/gui/CalidrexGrenzen.h"
#include "app/gui/CalidrexNumeriekScheidingsteken.h"
#include "app/gui/CalidrexRekenDimensie.h"
#include "app/gui/CalidrexSchattingTijdstappen.h"
#include "app/gui/CalidrexStuurgrootheden.h"
#include "app/gui/CalidrexVerwijderenBestandenVanLijst.h"
#include "app/gui/ChildWindows.h"
#include "app/gui/WerkbladInstellingen.h"
#include "charts/Calidrexgrafisch.h"
#include "editors/CalidrexLagenInvoer.h"
#include "editors/CalidrexRandvoorwaarden.h"
#include "editors/Europa.h"
#include "report_editor/CalidrexEditor.h"
#include "report_editor/CalidrexKopt.h"
#include "report_editor/CalidrexLogo.h"
#include "report_editor/CalidrexPrRp.h"
#include "report_editor/Calidrexsrch.h"

#include <QPushButton>
#include <QToolButton>

namespace {

// A window held in `instance`, closed as its close box does.
template <typename T> TOpenedWindow InstanceWindow(const char* name, T*& instance, std::function<void()> open)
{
    return {QString::fromLatin1(name), std::move(open),
            [&instance] { return static_cast<QWidget*>(instance); },
            [&instance] { CloseInstance(instance); }};
}

} // namespace

// The windows of the menus, the layer form with its concrete window and graph,
// the report with its search, print layout, header and logo, and the boundary
// editor.
TEST_F(WindowsRoad, OpenWindowsFollowALanguageSwitch)
{
    StartProgram({job});
    form->RecentFiles[0] = job; // the list to clear up
    form->MRUGDisplay();
    const auto menu = [this](const char* command) {
        return [this, command] { Trigger(QString::fromLatin1(command)); };
    };
    std::vector<TOpenedWindow> menuWindows = {
        InstanceWindow("description", Form3, menu("Beschrijvingprobleem1")),
        InstanceWindow("control quantities", Stuurgrootheden, menu("Stuurgrootheden1")),
        InstanceWindow("time-step estimate", SchattingTijdstappen, [] { Stuurgrootheden->Button1->click(); }),
        InstanceWindow("limits", CalidrexMogelijkheden, menu("Begrenzingen1")),
        InstanceWindow("background", Werkblad, menu("Achtergrondwerkblad1")),
        InstanceWindow("number format", NumeriekFormaatSetUp, menu("Uitvoerwetenschappelijkformaat1")),
        InstanceWindow("recent files", VerwijderenBestandenLijst, menu("Wissenlijst1")),
    };
    // The dimension is chosen only where the build offers the three-dimensional side.
    if (Features3DEnabled)
        menuWindows.push_back(
            InstanceWindow("dimension", CalidrexRekenDimensie, menu("EenofDriedimensionaal1")));
    ExpectSwitchedAsFresh(menuWindows);
    // The about box closes when another window takes the keyboard.
    ExpectSwitchedAsFresh({InstanceWindow("about", AboutBox, menu("About1"))});
    ExpectSwitchedAsFresh({
        InstanceWindow("layers", Form4, menu("GroothedenLagen")),
        InstanceWindow("concrete", VolgensEurocode, [] { Form4->BitBtn14->click(); }),
        InstanceWindow("layer graph", Form2, [] { Form4->BitBtn4->click(); }),
    });
    ExpectSwitchedAsFresh({
        InstanceWindow("report", EditForm, menu("Echoinvoergegevens1")),
        {QStringLiteral("find"), [] { EditForm->Zoeken1Click(); },
         [] { return EditForm ? static_cast<QWidget*>(EditForm->FindDialog1) : nullptr; },
         [] { EditForm->FindDialog1->close(); }},
        {QStringLiteral("replace"), [] { EditForm->Vervangen1Click(); },
         [] { return EditForm ? static_cast<QWidget*>(EditForm->ReplaceDialog1) : nullptr; },
         [] { EditForm->ReplaceDialog1->close(); }},
        InstanceWindow("print layout", Form81, [] { EditForm->SpeedButton1->click(); }),
        InstanceWindow("print header", Form77, [] { Form81->BitBtn3->click(); }),
        InstanceWindow("print logo", Form85, [] { Form81->BitBtn6->click(); }),
    });
    ExpectSwitchedAsFresh(
        {InstanceWindow("boundary editor", Randvoorwaarden, menu("RandvoorwaardenLinkerzijde"))}, true);
    Language(false);
}
