#pragma once
// The program's start-up after the crash library: the job's globals, the GUI
// services and the commands every part registers with the main window. Used by
// main and by the tests that drive the real program.

// Call once, after the QApplication is made and before the main window.
void StartCalidrexProgram();
// The job's globals go; call after the event loop, before the main window is deleted.
void EndCalidrexProgram();
// Frees what the start-up made; call after the main window is deleted.
void FreeCalidrexProgram();
