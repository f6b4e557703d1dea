#pragma once
// Commands of the main window that other parts of the program carry out: the
// file and calculation commands and the commands that open their windows. Each
// part registers its handler under the handler's name at program start (before
// the main window is created); the main window's menu items and buttons run it.
// A command without a handler does nothing.
//
// Names in use (menu item or button -> name):
//   Nieuwprobleem1 -> "Nieuwprobleem1Click"          OpenItem, OpenBtn -> "OpenItemClick"
//   SaveItem, SaveBtn -> "SaveItemClick"              BewaarAls1 -> "BewaarAls1Click"
//   MRUG1..MRUG10 -> "MRUGOpenChild" (the entry index is passed as the argument)
//   Wissenlijst1 -> "Wissenlijst1Click"
//   Berekening1, SpeedButton1 -> "Berekening1Click"
//   Echoinvoergegevens1 -> "Echoinvoergegevens1Click"
//   Numeriek1, SpeedButton9 -> "Numeriek1Click"
//   GrafischeWeergaveRekenresultaten -> "GrafischeWeergaveRekenresultatenClick"
//   SpeedButton8 -> "SpeedButton8Click"
//   SpeedButton10, Grafischeweergaverooster1 -> "SpeedButton10Click"
//   EenofDriedimensionaal1 -> "EenofDriedimensionaal1Click"
//   Beschrijvingprobleem1, SpeedButton6 -> "Beschrijvingprobleem1Click"
//   GroothedenLagen, SpeedButton4 -> "GroothedenLagenClick"
//   RandvoorwaardenLinkerzijde, SpeedButton3 -> "RandvoorwaardenLinkerzijdeClick"
//   Stuurgrootheden1, SpeedButton5 -> "Stuurgrootheden1Click"
//   Achtergrondwerkblad1, right click on the empty workspace -> "Achtergrondwerkblad1Click"
//   Uitvoerwetenschappelijkformaat1, Panel9, Label3, Label6, Label5 -> "Uitvoerwetenschappelijkformaat1Click"
//   Begrenzingen1 -> "Begrenzingen1Click"
//   About1, and the first activation of the main window -> "About1Click"
//   the window-size dialog of Aanpassenformaatschermen1 (not DPI-aware only) -> "AanpassenFormaatSchermenDialog"
//
// The window-opening commands' errors are swallowed by the main window; the
// file and calculation commands' errors are reported (class name, text 1017,
// message).

#include <QString>

#include <functional>

using TMainCommand = std::function<void(int Argument)>;

// Registers (or, with an empty function, removes) the handler of a command.
void RegisterMainCommand(const QString& Name, TMainCommand Command);
bool HasMainCommand(const QString& Name);
// Runs the handler; false when none is registered. Exceptions pass through.
bool RunMainCommand(const QString& Name, int Argument = 0);
