#pragma once
// The bug-report file (reports one after the other, repeats counted, kept
// below a size limit), printing, and reading values back out of a report text.

#include "crash/KrlStrings.h"

#include <functional>

namespace krl {

class TIKXSettings;

// The value of a header field: searched in the header block only (up to the
// first empty line), the name followed by blanks and ":". Empty when absent.
WideString ReportHeaderValue(const WideString& report, const WideString& name);
// The content of a section, from the line break after its title line up to the
// next empty line; empty when absent.
WideString ReportSectionText(const WideString& report, const WideString& title);
// Where the save dialog starts for a BugRepFile setting: the setting's folder
// (relative to the program's folder) when it names one, else the desktop.
WideString ProposedSaveName(const WideString& setting);
// Makes sure the folder of a file path exists.
bool CreateFolderChain(const WideString& filePath);

// The new content of a bug-report file holding `old` once `report` is saved by
// the settings' rules (duplicates counted, size trimmed, appended or first).
std::string MergeBugReport(const std::string& old, const WideString& report,
                           TIKXSettings& settings);
// Saves the report into fileName, or (empty) into the BugRepFile setting's
// file, or, interactively, a file the user picks. The file is replaced by a
// complete new one (temporary file, fsync, rename) under an exclusive lock.
// True only when the report was written. An automatic save of a report object
// into its configured file marks it saved.
bool SaveBugReportFile(const WideString& fileName, const WideString& report,
                       TIKXSettings& settings, bool automatic);
// Prints the report text through the printing service; false when nothing was printed.
bool PrintReportText(const WideString& report, TIKXSettings& settings);

// Called after half of the new content was written to the temporary file
// (tests use it to interrupt a save).
extern std::function<void()> BugReportHalfWrittenHook;

} // namespace krl
