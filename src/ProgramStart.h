#pragma once
// The program's start-up after the crash library: the job's globals, the GUI
// services and the commands every part registers with the main window. Used by
// main and by the tests that drive the real program.

#include <QStringList>

#include <memory>

class TMDIAppForm;

// Call once, after the QApplication is made and before the main window.
void StartCalidrexProgram();
// Makes the main window for the command line (program first) into `form`,
// shows it maximized and runs the event loop until the window has closed;
// returns the loop's exit code. The window stays for the caller to delete,
// after EndCalidrexProgram.
int RunCalidrexMainWindow(const QStringList& arguments, std::unique_ptr<TMDIAppForm>& form);
// The job's globals go; call after the event loop, before the main window is deleted.
void EndCalidrexProgram();
// Frees what the start-up made; call after the main window is deleted.
void FreeCalidrexProgram();
