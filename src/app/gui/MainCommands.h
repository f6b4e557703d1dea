#pragma once
// Commands of the main window that other parts of the program carry out: the
// file and calculation commands and the commands that open their windows. Each
// part registers its handler under the handler's name at program start (before
// the main window is created); the main window's menu items and buttons run it.
// A command without a handler does nothing but leave a warning in the log.
//
// The names are the constants of CommandId below.
//
// The window-opening commands' errors are swallowed by the main window; the
// file and calculation commands' errors are reported (class name, text 1017,
// message).

#include <QString>

#include <functional>

namespace CommandId {
// Nieuwprobleem1
inline constexpr char NewJob[] = "Nieuwprobleem1Click";
// OpenItem, OpenBtn
inline constexpr char Open[] = "OpenItemClick";
// SaveItem, SaveBtn
inline constexpr char Save[] = "SaveItemClick";
// BewaarAls1
inline constexpr char SaveAs[] = "BewaarAls1Click";
// MRUG1..MRUG10 (the entry index is passed as the argument)
inline constexpr char OpenRecent[] = "MRUGOpenChild";
// Wissenlijst1
inline constexpr char ClearRecentFiles[] = "Wissenlijst1Click";
// Berekening1, SpeedButton1
inline constexpr char Calculate[] = "Berekening1Click";
// Echoinvoergegevens1
inline constexpr char EchoInput[] = "Echoinvoergegevens1Click";
// Numeriek1, SpeedButton9
inline constexpr char NumericalOutput[] = "Numeriek1Click";
// GrafischeWeergaveRekenresultaten
inline constexpr char ResultGraphs[] = "GrafischeWeergaveRekenresultatenClick";
// SpeedButton8
inline constexpr char Graph[] = "SpeedButton8Click";
// SpeedButton10, Grafischeweergaverooster1
inline constexpr char GridPicture[] = "SpeedButton10Click";
// EenofDriedimensionaal1
inline constexpr char Dimension[] = "EenofDriedimensionaal1Click";
// Beschrijvingprobleem1, SpeedButton6
inline constexpr char ProblemDescription[] = "Beschrijvingprobleem1Click";
// GroothedenLagen, SpeedButton4
inline constexpr char Layers[] = "GroothedenLagenClick";
// RandvoorwaardenLinkerzijde, SpeedButton3
inline constexpr char BoundaryConditionEditor[] = "RandvoorwaardenLinkerzijdeClick";
// Stuurgrootheden1, SpeedButton5
inline constexpr char ControlQuantities[] = "Stuurgrootheden1Click";
// Achtergrondwerkblad1, right click on the empty workspace
inline constexpr char WorkspaceBackground[] = "Achtergrondwerkblad1Click";
// Uitvoerwetenschappelijkformaat1, Panel9, Label3, Label6, Label5
inline constexpr char NumberFormat[] = "Uitvoerwetenschappelijkformaat1Click";
// Begrenzingen1
inline constexpr char Capabilities[] = "Begrenzingen1Click";
// About1, and the first activation of the main window
inline constexpr char About[] = "About1Click";
// the window-size dialog of Aanpassenformaatschermen1 (not DPI-aware only)
inline constexpr char WindowSizeDialog[] = "AanpassenFormaatSchermenDialog";
} // namespace CommandId

// Property of an action or button of the main window: the id of the command it runs.
inline constexpr char CommandIdProperty[] = "commandId";

// Every command id, for checks.
inline constexpr const char* AllCommandIds[] = {
    CommandId::NewJob,
    CommandId::Open,
    CommandId::Save,
    CommandId::SaveAs,
    CommandId::OpenRecent,
    CommandId::ClearRecentFiles,
    CommandId::Calculate,
    CommandId::EchoInput,
    CommandId::NumericalOutput,
    CommandId::ResultGraphs,
    CommandId::Graph,
    CommandId::GridPicture,
    CommandId::Dimension,
    CommandId::ProblemDescription,
    CommandId::Layers,
    CommandId::BoundaryConditionEditor,
    CommandId::ControlQuantities,
    CommandId::WorkspaceBackground,
    CommandId::NumberFormat,
    CommandId::Capabilities,
    CommandId::About,
    CommandId::WindowSizeDialog,
};

// The commands that replace, change, save or calculate the job, write its
// report or open a window that edits it. While a calculation runs, they are
// refused with the message that a calculation runs: the run works on the job
// and writes its report meanwhile.
inline constexpr const char* JobCommandIds[] = {
    CommandId::NewJob,
    CommandId::Open,
    CommandId::Save,
    CommandId::SaveAs,
    CommandId::OpenRecent,
    CommandId::Calculate,
    CommandId::EchoInput,
    CommandId::NumericalOutput,
    CommandId::ResultGraphs,
    CommandId::Graph,
    CommandId::GridPicture,
    CommandId::Dimension,
    CommandId::ProblemDescription,
    CommandId::Layers,
    CommandId::BoundaryConditionEditor,
    CommandId::ControlQuantities,
};

using TMainCommand = std::function<void(int Argument)>;

// Registers (or, with an empty function, removes) the handler of a command.
void RegisterMainCommand(const QString& Name, TMainCommand Command);
bool HasMainCommand(const QString& Name);
// Runs the handler; false (and a warning in the log) when none is registered.
// A command of JobCommandIds is refused instead while a calculation runs.
// Exceptions pass through.
bool RunMainCommand(const QString& Name, int Argument = 0);
