#pragma once
// The bug-report file (reports one after the other, repeats counted, kept
// below a size limit), printing, and reading values back out of a report text.

#include "crash/KrlStrings.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace krl {

class TIKXSettings;

// The parts of a report that hold the user's own words, written by the send
// assistant's contact and details forms: two header fields and a section.
inline constexpr const char16_t* ContactNameField = u"contact name";
inline constexpr const char16_t* ContactEmailField = u"contact email";
inline constexpr const char16_t* ErrorDetailsSection = u"error details";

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

// True when the report holds words of the user: a contact name, a contact
// e-mail or error details.
bool HoldsUserWords(const WideString& report);

// A report that trimming took out of a bug-report file, and where it began
// (in the file as it was before trimming).
struct TTrimmedReport {
    std::size_t at = 0;
    std::string text;
};

// What a save put into a bug-report file, so that it can be taken out again.
struct TSavedBugReport {
    std::string path;
    std::string entry;                   // the report as written, its end included
    std::string replaced;                // the earlier report that it repeats and replaced; empty when none
    std::size_t replacedBefore = 0;      // where that was: this many bytes before the entry
    std::vector<TTrimmedReport> trimmed; // the reports taken out to keep the file small, in file order
    std::size_t trimmedWithWords = 0;    // how many of them held the user's words
};

// The new content of a bug-report file holding `old` once `report` is saved by
// the settings' rules (duplicates counted, size trimmed, appended or first).
// A repeat replaces the latest report it repeats only when it carries that
// report's user's words (contact name and e-mail, error details) unchanged;
// otherwise the earlier report stays beside it, so that the words the user
// gave it reach the next send, and the repeat alone carries the new count.
// A file over its size limit loses reports until less than three quarters of
// the limit remain: first those without the user's words, oldest first, then,
// only when the words alone are too many, the oldest of those with words; at
// least one report of the file stays, and when no such choice gets below the
// mark nothing is taken.
// A report of the file begins with "date/time" at the file's start or after an
// empty line; a line of the report's sections that begins so is written
// indented by a blank.
// `saved` (when given) gets the entry written, the report it replaced and the
// reports trimming took off.
std::string MergeBugReport(const std::string& old, const WideString& report, TIKXSettings& settings,
                           TSavedBugReport* saved = nullptr);
// Saves the report into fileName, or (empty) into the BugRepFile setting's
// file, or, interactively, a file the user picks. The file is replaced by a
// complete new one (temporary file, fsync, rename) under an exclusive lock of
// its folder. A file that cannot be used (no regular file, a link, not
// readable or writable, its folder refusing new files) or that saves are
// refused (a job's, one of the program's settings files) is left as it is.
// The setting's file beside the program is used only when it is the user's
// own (OwnBugReportPlace).
// Then a save into the setting's file or the user's choice goes on to the
// fallback file when the BugRepFile setting names no folder, and tells where
// the report went (on standard error; in a box when the user chose the file or
// the report is shown); a file the caller named has no fallback. True only when
// the report was written. An automatic save of a report object into its
// configured file (or the fallback) marks it saved.
bool SaveBugReportFile(const WideString& fileName, const WideString& report, TIKXSettings& settings,
                       bool automatic, TSavedBugReport* saved = nullptr);
// Takes a saved report out of its file again, under the lock every save
// takes, and puts back the earlier report it replaced and the reports its save
// trimmed off; a file left empty goes.
// False when the file no longer holds the report (nothing is changed then).
bool WithdrawBugReport(const TSavedBugReport& saved);
// Replaces a saved report in its file by a newer text of it, under the lock
// every save takes: the file becomes what it would be had the newer text been
// saved instead (repeats counted once, trimming redone, later reports kept),
// and `saved` then notes the newer entry. A report of a settings object that
// is a report object marks it saved with that text. False when nothing was written.
bool ResaveBugReport(TSavedBugReport& saved, const WideString& report, TIKXSettings& settings);
// Where the reports go when the file a BugRepFile setting without folder
// names cannot be used in the program's folder: the user's configuration
// folder, a folder named after the program, the setting (":" made ".").
WideString FallbackBugReportFile(const WideString& setting);
// True when the path names a regular file (no link) that can be read and
// written; a file without the write bit that applies is read-only, also for
// the superuser.
bool BugReportFileUsable(const WideString& path);
// True when the file beside the program (a BugRepFile setting without folder)
// may hold this user's reports: the file belongs to the user running the
// program, or, when it is not there yet, its folder does. Otherwise the
// user's reports go to the fallback file, one file per user.
bool OwnBugReportPlace(const WideString& path);

// A bug-report file as it was read for sending: its content and what tells
// this state of the file from any later one.
struct TBugReportFileState {
    std::string content;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t mtimeNs = 0;
};
// Reads a bug-report file (a regular file, no link; never waits on a pipe);
// false when it cannot be read.
bool ReadBugReportFileForSending(const WideString& path, TBugReportFileState& state);
// Removes the delivered reports from the bug-report file, under the lock every
// save takes: the whole file when it is unchanged since it was read, only its
// beginning when later reports were appended to what was sent; any other file
// is kept whole (false), so that no report that was not sent is lost.
bool RemoveSentBugReports(const WideString& path, const TBugReportFileState& sent);

// Prints the report text through the printing service; false when nothing was printed.
bool PrintReportText(const WideString& report, TIKXSettings& settings);

// Called after half of the new content was written to the temporary file
// (tests use it to interrupt a save).
extern std::function<void()> BugReportHalfWrittenHook;

} // namespace krl
