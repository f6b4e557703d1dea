#pragma once
// Process services of the crash library: its own module, the threads and
// modules of the process, paths and the private work folder, the user's
// settings store, the clock and special folders.

#include "crash/KrlSettingsStore.h"
#include "crash/KrlStrings.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace krl {

// The module (load address) that holds the crash library.
extern KrlModule LibraryInstance;
void InitOwnModuleHandle();

struct TModule {
    KrlModule handle = 0; // load address
    WideString fileName;  // without folder
};
using TDAModule = std::vector<TModule>;
using TDACardinal = std::vector<std::uint32_t>;

// Ids of all threads of this process (from /proc/self/task).
void ListOwnThreadIds(TDACardinal& ids);
// A descriptor of /proc/self/task/<id> that stays bound to that thread even
// when the id is reused later; -1 when there is no such thread.
int OpenThreadById(std::uint32_t id);
// True once the thread behind such a descriptor has ended.
bool ThreadHandleEnded(int threadHandle);

// Inside a catch block: what the exception being handled says of itself, for
// the log. A thread's forced unwinding (cancellation, pthread_exit) is no
// failure: it is thrown on.
std::string CaughtExceptionText();

// Full file name of a module (0 = the executable); empty when unknown.
WideString GetModuleFilePath(KrlModule module);
// The text without the part from its last "." on.
WideString StripFileExt(const WideString& text);
// The program's name: its file name without folder. A program's name here has
// no extension: "Calc.Tool" is all name.
WideString ProgramName();
// An absolute path: a relative one is taken from the executable's folder, and
// "/./" and "/../" are resolved.
WideString ExpandRelativePath(const WideString& path);

// A descriptor of a regular file opened for reading, or -1: never waits on a
// named pipe or a device (those, folders and sockets give -1 with errno
// EINVAL). A symbolic link at the end of the path is followed only when
// followLink is set; a missing file gives -1 with errno ENOENT.
int OpenRegularFile(const std::string& path, bool followLink = true);
// The whole content of a regular file; false when it is none or a read fails.
bool ReadRegularFile(const std::string& path, std::string& bytes);
// The rest of a file from its descriptor; false when a read fails.
bool ReadAllFrom(int fd, std::string& bytes);
// A descriptor handed over in an environment variable: decimal digits of the int
// range and nothing else; -1 for any other text (never a wrapped number, which
// could name a descriptor of someone else).
int DescriptorFromText(const char* text);

// The work folder of this process with a trailing "/": made on first use with
// mode 0700 under the user's runtime folder (or cache folder), named after the
// executable with ".Krellix.", the process id and a random ending; empty when
// it cannot be made.
WideString GetBugReportTempFolder();
// The path of a file of that name in the work folder, remembered for clearing.
WideString BugReportTempFile(const WideString& fileName);
// Deletes the files made through BugReportTempFile, then the folder when empty.
void ClearBugReportTempFolder();
// Mail hand-offs: folders named so in a work folder hold the attachments that
// the desktop's mail program reads while the user writes the mail, so they stay
// this long, also after the program that made them has ended.
inline constexpr char HandOffFolderPrefix[] = "send-";
inline constexpr std::int64_t HandOffKeepSeconds = 24 * 3600;
// A run's work folder carries a mark file of this name that names the
// folder's own identity (device and inode), written when the folder is made;
// the run holds the mark's lock (flock) for as long as it lives. Another run
// clears only a folder so marked whose lock no live run holds: a folder of
// the same name made by anyone else, or a copy, stays.
inline constexpr char WorkFolderMarkName[] = ".Krellix-work";
// Marks the folder `path` as the work folder of this run: the descriptor that
// holds the mark's lock (kept open while the run lives), or -1.
int MarkWorkFolder(const std::string& path);
// The mark of the folder `name` in `parent`, opened and locked, when the folder
// is a run's work folder (as marked) whose run has ended; -1 otherwise. The
// caller clears the folder while it holds the lock, then closes it.
int TakeEndedWorkFolder(int parent, const char* name);
// True when the folder `name` in `parent` is marked as a run's work folder.
bool IsMarkedWorkFolder(int parent, const char* name);
// Removes the mark and the folder when nothing else is left in it.
void RemoveEmptiedWorkFolder(int parent, const char* name);
// Empties and removes the work folders that processes of this program left
// behind when they ended without clearing them (a crash, a close at once): a
// folder named as the program names them, marked as a run's, whose lock no
// live run holds. Their files and links go, and their mail hand-offs once
// older than HandOffKeepSeconds; a folder still holding something stays.
void ClearStaleBugReportTempFolders();
// Removes a folder of parent and everything in it; links are removed, never followed.
void RemoveFolderTree(int parent, const char* name);

WideString QueryComputerName();

// The user's settings store in registry form; only the current user's root exists.
enum class TRegistryRoot { rrCurrentUser, rrLocalMachine };
WideString ReadRegistryString(TRegistryRoot root, const WideString& keyPath,
                              const WideString& valueName);
bool WriteRegistryString(TRegistryRoot root, const WideString& keyPath,
                         const WideString& valueName, const WideString& value);
bool DeleteRegistryValue(TRegistryRoot root, const WideString& keyPath,
                         const WideString& valueName);

// Whole seconds since 1601-01-01 00:00 UTC.
std::int64_t UtcSecondsNow();
// Times of the ten most recent exceptions (UtcSecondsNow), newest first, 0 = none.
std::array<std::int64_t, 10>& RecentExceptionTimes();
// True when all ten recent exceptions lie within the last `seconds`; 0 gives
// false and 1 true.
bool ExceptionBurst(std::int64_t seconds);

// The loaded modules in address order, each once.
void ListModules(TDAModule& modules);
struct TLoadedModule {
    KrlModule base = 0;  // lowest loaded address
    WideString path;     // full file name as the loader knows it
};
std::vector<TLoadedModule> LoadedModules();

enum : int {
    CSIDL_DESKTOPDIRECTORY = 16,
    CSIDL_APPDATA = 26,
    CSIDL_LOCAL_APPDATA = 28,
    CSIDL_COMMON_APPDATA = 35
};
// The folder of that kind; the executable's folder when there is none.
WideString SpecialFolderPath(int csidl, bool trailingSlash);

} // namespace krl
