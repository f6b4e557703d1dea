#pragma once
// The main-window commands that open the job dialogs (problem description,
// control quantities, dimension choice, limits box) and the preference dialogs
// (window size, recent-files clean-up, number format, workspace background).

// Registers them with the main window's commands (program entry). The dimension
// choice only in a build with the three-dimensional side.
void RegisterDialogCommands();
