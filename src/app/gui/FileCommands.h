#pragma once
// The main window's file commands - new job, open, save, save as - and the list
// of the ten most recently used job files.
//
// A job is taken over only when its file was read completely: a failed open
// leaves the current job, its name and the caption as they were. A job counts
// as saved only when its file was written.

#include <QString>
#include <QStringList>

#include <functional>

class IRecentFilesMenu;

// Texts of the question before a changed job is replaced.
namespace DiscardQuestion {
inline constexpr int NewJob = 1402;   // "... Discard the changes and start a new job?"
inline constexpr int OtherJob = 1410; // "... Discard the changes and open another job?"
} // namespace DiscardQuestion

// True when the job in memory may be replaced: it has no unsaved changes, or
// the user agrees to discard them (text `question`, default No). What is typed
// into the open windows and not stored yet is stored first and counts, as do
// changes a window's OK has not confirmed; false when a window refused what
// was typed (its message shown).
bool MayDiscardJob(int question);

// Puts the job that `read` reads (true when it was read) in place of the
// current one. The windows of the current job are closed first, while it is
// still in memory, so none of them writes into the new job; a job that does not
// read leaves the current job and its windows as they were.
bool ReplaceJob(const std::function<bool()>& read);

// Registers the commands with the main window (program entry, before the main
// window exists) and installs the file dialog as the program's file chooser.
void RegisterFileCommands();

// The commands (the main window runs them by name).
void Nieuwprobleem1Click();
void OpenItemClick();
void SaveItemClick();
void BewaarAls1Click();
// Opens entry `Index` (0..9) of the recent-files list.
void MRUGOpenChild(int Index);

// Puts a file name at the top of the list: an equal entry (case-sensitive) is
// removed, the list is kept at ten entries.
void MRUGUpdate(QStringList& RecentFiles, const QString& AddFileName);

// True when the file may not be opened now: it is write-protected and the user
// would not lift the protection, or it is in use.
bool CheckRecentFileAccess(const QString& FileName);

// Recent-file items of the file menu are drawn as the program has them: on a
// band of their own, in grey when the file is missing. Called by the main
// window once its menus exist; the menu also refreshes the items' hints each
// time it opens.
void InstallRecentFilesDrawing(IRecentFilesMenu& List);
