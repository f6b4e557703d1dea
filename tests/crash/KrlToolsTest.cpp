/*
 * Tests the crash library's process services on Linux: path helpers, the clock and the
 * exception-burst check, thread and module listing, the per-process bug-report work folder, a
 * settings store addressed like registry keys, XDG special folders, and parsing of descriptor
 * numbers handed over on restart. The work-folder tests check that folders are created private,
 * named by the executable and the process id, and marked with a lock. They also check that cleanup
 * at start removes only marked folders of ended runs, and never follows links. Several tests
 * change process-wide state and restore or clear it before they end: environment variables, the
 * recent exception times and the work folder. Forked children stand in for runs: one that exited
 * is an ended run, and one parked in pause() keeps a lock held and counts as live.
 */
#include "crash/KrlTools.h"

#include "crash/KrlMailClient.h"
#include "crash/KrlRestart.h"
#include "crash/KrlThreads.h"

#include "NumberTextCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace krl;
namespace fs = std::filesystem;

namespace {

// Converts between UTF-8 and UTF-16, so the cases can be written as narrow literals and compared
// as std::string.
std::u16string U(const std::string& text) { return Utf8ToWideStr(text); }
std::string L(const std::u16string& text) { return WideStrToUtf8(text); }

} // namespace

TEST(ProcessServices, ExpandRelativePath)
{
    // Relative paths resolve against the executable's folder, not the working folder.
    const std::string exeFolder = fs::read_symlink("/proc/self/exe").parent_path().string() + "/";
    const struct {
        const char* in;
        std::string out;
    } cases[] = {
        {"report.txt", exeFolder + "report.txt"},
        {"logs/../a.txt", exeFolder + "a.txt"},
        {"/a/b/../c/./d.txt", "/a/c/d.txt"},
        {"/a/b/c/../../d", "/a/d"},
        {"/a/./././b", "/a/b"},
        {"/../x", "/x"},
        {"/plain/path.txt", "/plain/path.txt"},
    };
    // ".." at the root stays at the root, so "/../x" gives "/x".
    for (const auto& c : cases)
        EXPECT_EQ(L(ExpandRelativePath(U(c.in))), c.out) << c.in;
}

TEST(ProcessServices, StripFileExt)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"bugreport.txt", "bugreport"}, {"no-dot", "no-dot"}, {"Calc.Tool.exe", "Calc.Tool"},
        {"/home/u/.config", "/home/u/"}, {"", ""}};
    // Only the text after the last dot goes: "Calc.Tool.exe" keeps "Calc.Tool", and
    // "/home/u/.config" loses the whole ".config".
    for (const auto& c : cases)
        EXPECT_EQ(L(StripFileExt(U(c.in))), c.out) << c.in;
}

TEST(ProcessServices, ClockAndExceptionBurst)
{
    // UtcSecondsNow is time() shifted by this fixed offset. `before` is taken first, so `now` can
    // only be equal or up to two seconds later, which allows for a second boundary.
    const std::int64_t before = std::int64_t(std::time(nullptr)) + 11644473600;
    const std::int64_t now = UtcSecondsNow();
    EXPECT_GE(now, before);
    EXPECT_LE(now, before + 2);

    // RecentExceptionTimes returns the shared array by reference, so it is saved here and restored
    // at the end to leave other code unaffected.
    auto& times = RecentExceptionTimes();
    const auto saved = times;
    times.fill(0);
    EXPECT_FALSE(ExceptionBurst(0));
    EXPECT_TRUE(ExceptionBurst(1));
    // Fills nine slots with times from now back to now-8. Slot 9 is still zero, so there are not
    // yet ten recent exceptions.
    for (int i = 0; i < 9; ++i)
        times[i] = now - i;
    EXPECT_FALSE(ExceptionBurst(60)); // nine entries
    // A tenth time 30 seconds old puts all ten inside the 60-second window.
    times[9] = now - 30;
    EXPECT_TRUE(ExceptionBurst(60)); // ten within the minute
    // With the tenth time 120 seconds old, the oldest falls outside the window and there is no
    // burst.
    times[9] = now - 120;
    EXPECT_FALSE(ExceptionBurst(60)); // the oldest is too old
    times = saved;
}

TEST(ProcessServices, ThreadsOfTheProcess)
{
    std::promise<TThreadId> started;
    std::promise<void> release;
    std::thread t([&] {
        started.set_value(CurrentThreadId());
        release.get_future().wait();
    });
    // The thread stays parked until release is set, so it is certainly alive when the ids are
    // listed.
    const TThreadId id = started.get_future().get();
    TDACardinal ids;
    ListOwnThreadIds(ids);
    // The main thread's id equals the process id, so the pid must appear among the listed ids.
    EXPECT_NE(std::find(ids.begin(), ids.end(), std::uint32_t(getpid())), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end());
    release.set_value();
    t.join();
    // An id with no such thread gives -1 rather than a descriptor.
    EXPECT_EQ(OpenThreadById(0x7FFFFFF0), -1);
}

TEST(ProcessServices, WorkFolderIsPrivateAndClearedByItsOwnFiles)
{
    // A fresh work folder: the mail hand-offs of tests before this one go
    // (every one counts as old), and the folder they kept with them.
    RemoveOldHandOffFolders(-3600);
    ClearBugReportTempFolder();
    const std::string folder = L(GetBugReportTempFolder());
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // The folder is made once and cached, so a second call returns the same path.
    EXPECT_EQ(L(GetBugReportTempFolder()), folder) << "one folder per process";
    const std::string exeStem = fs::read_symlink("/proc/self/exe").stem().string();
    // The folder's parent name starts with the executable's stem followed by ".Krellix.".
    EXPECT_EQ(fs::path(folder).parent_path().filename().string().rfind(exeStem + ".Krellix.", 0), 0u);
    struct stat st{};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Only the owner may read, write or enter the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());

    // A file of ours, a planted file, and a planted link named like one of ours.
    const std::string ours = L(BugReportTempFile(u"report.txt"));
    const std::string linkName = L(BugReportTempFile(u"shot.png"));
    EXPECT_EQ(ours, folder + "report.txt");
    std::ofstream(ours) << "x";
    std::ofstream(folder + "planted") << "y";
    const fs::path target = fs::temp_directory_path() / ("krl-target-" + std::to_string(getpid()));
    std::ofstream(target) << "keep";
    fs::create_symlink(target, linkName);
    // A name that would climb out of the folder gives an empty path instead of a file outside it.
    EXPECT_TRUE(BugReportTempFile(u"../escape").empty());

    // Clearing deletes only the files this code created by name. The planted file keeps the folder
    // from being removed.
    ClearBugReportTempFolder();
    EXPECT_FALSE(fs::exists(ours));
    EXPECT_FALSE(fs::is_symlink(linkName));
    EXPECT_TRUE(fs::exists(target)) << "a link is removed, never its target";
    EXPECT_TRUE(fs::exists(folder + "planted")) << "only our own files are deleted";
    EXPECT_EQ(L(GetBugReportTempFolder()), folder) << "a folder that is not empty stays";

    fs::remove(folder + "planted");
    fs::remove(target);
    // With nothing foreign left, clearing removes the folder itself, and the next request makes a
    // new folder with a different name.
    ClearBugReportTempFolder();
    std::string left;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            left += entry.path().filename().string() + " ";
    EXPECT_FALSE(fs::exists(folder)) << "left in the folder: " << left;
    const std::string next = L(GetBugReportTempFolder());
    EXPECT_FALSE(next.empty());
    EXPECT_NE(next, folder);
    ClearBugReportTempFolder();
}

namespace {

// A work folder as a run makes it: named, marked and locked. The run's lock
// stays with `holder` (a child process that lives on), or goes at once (a run
// that has ended).
fs::path MakeRunFolder(const fs::path& folder, pid_t holder = 0)
{
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all);
    // MarkWorkFolder returns a descriptor that holds the folder's lock. Closing it at once makes
    // the folder look like the folder of a run that has ended.
    const int lock = MarkWorkFolder(folder.string());
    EXPECT_GE(lock, 0) << folder;
    if (holder == 0)
        close(lock);
    return folder;
}

// A child process that holds the descriptors it was given until it is killed.
pid_t Holder(int lock)
{
    // The child keeps its inherited copy of the lock descriptor open in pause() until it is
    // killed. The parent closes its own copy, so only the child holds the lock.
    const pid_t pid = fork();
    if (pid == 0) {
        pause();
        _exit(0);
    }
    close(lock);
    return pid;
}

} // namespace

// A folder only named like a work folder is a user's: it stays with its files,
// and so does a copy of a run's folder. A run's folder (marked when it was
// made) goes once its run has ended, never while the run lives.
TEST(ProcessServices, WorkFoldersOfEndedRunsAreClearedAtStart)
{
    const std::string own = L(GetBugReportTempFolder());
    ASSERT_FALSE(own.empty());
    const fs::path parent = fs::path(own).parent_path().parent_path();
    const std::string prefix = fs::read_symlink("/proc/self/exe").stem().string() + ".Krellix.";
    // The run folder's name carries this process's id followed by a dot.
    EXPECT_EQ(fs::path(own).parent_path().filename().string().rfind(prefix + std::to_string(getpid()) + ".", 0), 0u);
    EXPECT_TRUE(fs::is_regular_file(fs::path(own) / WorkFolderMarkName)) << "marked when made";

    // The id of a process that has ended (and was reaped).
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    const std::string ended = std::to_string(child);

    const fs::path outside = fs::temp_directory_path() / ("krl-outside-" + std::to_string(getpid()));
    fs::create_directories(outside);
    std::ofstream(outside / "keep.txt") << "keep";

    // Marked and unlocked, so cleanup treats it as the folder of an ended run and removes it.
    const fs::path endedRun = MakeRunFolder(parent / (prefix + ended + ".abc123"));
    const fs::path liveFolder = parent / (prefix + ended + ".live01");
    fs::create_directory(liveFolder);
    // Marked, but the lock stays held by the live child, so this folder must stay until the child
    // dies.
    const pid_t live = Holder(MarkWorkFolder(liveFolder.string()));
    // Named like a run folder but never marked, so it counts as a user's folder.
    const fs::path users = parent / (prefix + "99999.abcdef"); // a user's, named like one
    fs::create_directory(users);
    const fs::path copied = parent / (prefix + ended + ".copy01"); // a copy of a run's folder
    // The copy gets the original's files, including its mark, but cleanup must still keep it. The
    // original is deleted right after.
    fs::copy(MakeRunFolder(parent / (prefix + ended + ".orig01")), copied);
    fs::remove_all(parent / (prefix + ended + ".orig01"));
    // The ".short" ending does not have the form of a run folder's suffix, so the folder stays
    // although it is marked and unlocked.
    const fs::path oddName = MakeRunFolder(parent / (prefix + ended + ".short"));
    struct TCase {
        fs::path folder;
        bool removed;
    };
    const TCase cases[] = {
        {endedRun, true}, {liveFolder, false}, {users, false}, {copied, false}, {oddName, false}};
    for (const TCase& c : cases) {
        // Each folder gets a foreign file and a link to a file outside, so removal must skip
        // unknown files and delete links without following them.
        std::ofstream(c.folder / "notes.txt") << "keep";
        fs::create_symlink(outside / "keep.txt", c.folder / "shot.png");
    }
    // A link named like a stale folder is never followed into its target.
    const fs::path linked = parent / (prefix + ended + ".link01");
    fs::create_directory_symlink(outside, linked);
    // A folder inside a stale folder keeps it.
    const fs::path nested = MakeRunFolder(parent / (prefix + ended + ".nest01"));
    fs::create_directories(nested / "inner");

    // Runs the cleanup that a program start performs.
    ClearStaleBugReportTempFolders();
    for (const TCase& c : cases) {
        EXPECT_EQ(!fs::exists(c.folder), c.removed) << c.folder;
        if (!c.removed)
            EXPECT_TRUE(fs::exists(c.folder / "notes.txt")) << c.folder;
    }
    EXPECT_TRUE(fs::exists(outside / "keep.txt")) << "what a link points to stays";
    EXPECT_TRUE(fs::is_symlink(linked));
    EXPECT_TRUE(fs::exists(nested / "inner"));
    EXPECT_TRUE(fs::exists(own)) << "this run's own folder stays";

    // Once the live run has ended, its folder goes too.
    kill(live, SIGKILL);
    waitpid(live, nullptr, 0);
    ClearStaleBugReportTempFolders();
    EXPECT_FALSE(fs::exists(liveFolder));
    for (const TCase& c : cases)
        fs::remove_all(c.folder);
    fs::remove(linked);
    fs::remove_all(nested);
    fs::remove_all(outside);
    ClearBugReportTempFolder();
}

// Work folders of a killed run and of a running one: the killed run's files
// go with its old mail hand-offs; a young hand-off (a mail being written) stays.
TEST(ProcessServices, WorkFoldersOfKilledRunsGoAtStartWithTheirOldMailHandOffs)
{
    const std::string own = L(GetBugReportTempFolder());
    ASSERT_FALSE(own.empty());
    const fs::path parent = fs::path(own).parent_path().parent_path();
    const std::string prefix = fs::read_symlink("/proc/self/exe").stem().string() + ".Krellix.";
    // Makes a marked folder whose lock is either released at once or handed to a live child
    // through `holder`, and then writes a report file into it.
    const auto workFolder = [&](const char* ending, pid_t* holder) {
        const fs::path folder = parent / (prefix + "12345" + ending);
        fs::create_directory(folder);
        const int lock = MarkWorkFolder(folder.string());
        EXPECT_GE(lock, 0);
        if (holder)
            *holder = Holder(lock);
        else
            close(lock);
        std::ofstream(folder / "bugreport.txt") << "report";
        return folder;
    };
    // Creates a send-* hand-off with a nested zip and backdates it by `hours`. The work folder's
    // time is set last, because creating the entries inside it would otherwise update it again.
    const auto handOff = [](const fs::path& folder, const char* name, std::chrono::hours hours,
                            std::chrono::hours folderAge) {
        fs::create_directories(folder / name / "1");
        std::ofstream(folder / name / "bugreport.zip") << "zip";
        std::ofstream(folder / name / "1" / "bugreport.zip") << "zip";
        fs::last_write_time(folder / name, fs::file_time_type::clock::now() - hours);
        fs::last_write_time(folder, fs::file_time_type::clock::now() - folderAge);
    };
    using std::chrono::hours;
    // An ended run with a 48-hour-old hand-off in a 48-hour-old folder: the whole folder goes.
    const fs::path oldMail = workFolder(".mail01", nullptr);
    handOff(oldMail, "send-old001", hours(48), hours(48));
    // A 1-hour-old hand-off counts as a mail still being written. Its files stay, while the report
    // file goes.
    const fs::path youngMail = workFolder(".mail02", nullptr);
    handOff(youngMail, "send-new001", hours(1), hours(1));
    // An old hand-off in a folder touched just now, together with a folder this program does not
    // make: only the hand-off goes.
    const fs::path mixed = workFolder(".mail03", nullptr);
    handOff(mixed, "send-old002", hours(48), hours(0));
    fs::create_directory(mixed / "other");
    pid_t running = 0;
    // The lock is held by a running child, so nothing in this folder may be touched.
    const fs::path live = workFolder(".live01", &running);
    handOff(live, "send-old003", hours(48), hours(0));

    ClearStaleBugReportTempFolders();

    EXPECT_FALSE(fs::exists(oldMail)) << "an ended run's folder goes with its old mail hand-off";
    EXPECT_TRUE(fs::exists(youngMail / "send-new001" / "bugreport.zip")) << "a mail being written keeps its files";
    EXPECT_FALSE(fs::exists(youngMail / "bugreport.txt"));
    EXPECT_TRUE(fs::exists(youngMail / WorkFolderMarkName)) << "a folder kept stays marked";
    EXPECT_FALSE(fs::exists(mixed / "send-old002"));
    EXPECT_TRUE(fs::exists(mixed / "other")) << "a folder this program does not make stays";
    EXPECT_TRUE(fs::exists(live / "send-old003" / "bugreport.zip")) << "a running program keeps everything";
    EXPECT_TRUE(fs::exists(live / "bugreport.txt"));
    EXPECT_TRUE(fs::exists(own));

    kill(running, SIGKILL);
    waitpid(running, nullptr, 0);
    for (const fs::path& p : {youngMail, mixed, live})
        fs::remove_all(p);
}

TEST(ProcessServices, ModulesAndPaths)
{
    TDAModule modules;
    ListModules(modules);
    const std::string exeName = fs::read_symlink("/proc/self/exe").filename().string();
    int exeCount = 0, libcCount = 0;
    // Modules are expected in ascending order of handle, with the executable and libc each listed
    // once.
    for (std::size_t i = 0; i < modules.size(); ++i) {
        exeCount += L(modules[i].fileName) == exeName;
        libcCount += L(modules[i].fileName) == "libc.so.6";
        if (i > 0) {
            EXPECT_LT(modules[i - 1].handle, modules[i].handle);
        }
    }
    EXPECT_EQ(exeCount, 1);
    EXPECT_EQ(libcCount, 1);
    // Handle 0 stands for the executable itself.
    EXPECT_EQ(L(GetModuleFilePath(0)), fs::read_symlink("/proc/self/exe").string());
    EXPECT_FALSE(QueryComputerName().empty());
}

TEST(ProcessServices, SettingsStoreAsRegistry)
{
    const std::u16string key = u"Software\\Morvane\\ContactForm";
    EXPECT_EQ(ReadRegistryString(TRegistryRoot::rrCurrentUser, key, u"Name"), u"");
    EXPECT_TRUE(WriteRegistryString(TRegistryRoot::rrCurrentUser, key, u"Name", u"Jan \u00e9\u03b1"));
    EXPECT_EQ(ReadRegistryString(TRegistryRoot::rrCurrentUser, key, u"Name"), u"Jan \u00e9\u03b1");
    // Key paths and value names are matched without regard to case.
    EXPECT_EQ(ReadRegistryString(TRegistryRoot::rrCurrentUser, u"software\\morvane\\contactform", u"name"),
              u"Jan \u00e9\u03b1");
    EXPECT_TRUE(DeleteRegistryValue(TRegistryRoot::rrCurrentUser, key, u"Name"));
    EXPECT_FALSE(DeleteRegistryValue(TRegistryRoot::rrCurrentUser, key, u"Name"));
    EXPECT_EQ(ReadRegistryString(TRegistryRoot::rrCurrentUser, key, u"Name"), u"");
    // Writing under the local-machine root is expected to fail here.
    EXPECT_FALSE(WriteRegistryString(TRegistryRoot::rrLocalMachine, key, u"Name", u"x"));

    // A value and a key of one name: deleting the value leaves the key.
    const auto root = TRegistryRoot::rrCurrentUser;
    // A value and a subkey of the same name "Sub" live side by side.
    ASSERT_TRUE(WriteRegistryString(root, u"Software\\P", u"Sub", u"v1"));
    ASSERT_TRUE(WriteRegistryString(root, u"Software\\P\\Sub", u"Inner", u"v2"));
    EXPECT_TRUE(DeleteRegistryValue(root, u"Software\\P", u"Sub"));
    EXPECT_EQ(ReadRegistryString(root, u"Software\\P", u"Sub"), u"");
    EXPECT_EQ(ReadRegistryString(root, u"Software\\P\\Sub", u"Inner"), u"v2");
    // A value name containing a backslash does not reach into the subkey.
    EXPECT_FALSE(DeleteRegistryValue(root, u"Software\\P", u"Sub\\Inner"));
    EXPECT_TRUE(DeleteRegistryValue(root, u"Software\\P\\Sub", u"Inner"));
}

TEST(ProcessServices, SpecialFolders)
{
    // The test needs HOME and XDG_CONFIG_HOME to be set in its environment.
    const std::string home = std::getenv("HOME");
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    // Passing true adds a trailing "/" to the folder path.
    EXPECT_EQ(L(SpecialFolderPath(CSIDL_APPDATA, true)), config + "/");
    EXPECT_EQ(L(SpecialFolderPath(CSIDL_APPDATA, false)), config);
    EXPECT_EQ(L(SpecialFolderPath(CSIDL_DESKTOPDIRECTORY, false)).rfind(home, 0), 0u);
    EXPECT_FALSE(SpecialFolderPath(CSIDL_COMMON_APPDATA, false).empty());
}

// A relative XDG folder is ignored: the folder under the home folder is used.
TEST(ProcessServices, RelativeXdgFoldersAreIgnored)
{
    struct TCase {
        const char* variable;
        std::string underHome;
        std::function<std::string()> folder;
    };
    const TCase cases[] = {
        {"XDG_CACHE_HOME", ".cache", [] {
             // The work folder is made once per process, so it is cleared first to make it again
             // under the changed environment. Its grandparent is the cache base folder.
             ClearBugReportTempFolder();
             return fs::path(L(GetBugReportTempFolder())).parent_path().parent_path().string();
         }},
        {"XDG_CONFIG_HOME", ".config", [] { return L(SpecialFolderPath(CSIDL_APPDATA, false)); }},
        {"XDG_DATA_HOME", ".local/share", [] { return L(SpecialFolderPath(CSIDL_LOCAL_APPDATA, false)); }},
    };
    const std::string home = std::getenv("HOME");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedRuntime = runtime ? runtime : "";
    // Without a runtime folder, the work folder is placed under the cache folder, which is the
    // case being tested.
    unsetenv("XDG_RUNTIME_DIR"); // the work folder goes to the cache folder
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.variable);
        const std::string saved = std::getenv(c.variable) ? std::getenv(c.variable) : "";
        // A relative value must be ignored in favour of the folder under HOME.
        setenv(c.variable, "relative/folder", 1);
        EXPECT_EQ(c.folder(), home + "/" + c.underHome);
        setenv(c.variable, saved.c_str(), 1);
        // After the saved value is restored, that value is used as it stands.
        EXPECT_EQ(c.folder(), saved);
    }
    // Removes the work folder made under the changed environment before the runtime variable comes
    // back.
    ClearBugReportTempFolder();
    if (runtime)
        setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
}

TEST(ProcessServices, HandedOverDescriptorsAreTakenOnlyAsWritten)
{
    // Descriptor texts: a plain whole number of the int range, never a wrapped one.
    using namespace number_cases;
    for (const NumberCase& c : kNumberCases) {
        const std::optional<Int128> want = Expected(c, RangeOf<int>("int"));
        // A text is taken only when it is a plain integer inside the int range, is not negative
        // and has no leading '+'. Everything else gives -1.
        const bool taken = want && *want >= 0 && IsPlainInteger(c.text) && c.text[0] != '+';
        EXPECT_EQ(DescriptorFromText(c.text), taken ? int(*want) : -1) << c.text;
    }
    EXPECT_EQ(DescriptorFromText(nullptr), -1);

    // A restart hand-over whose number wraps onto an open descriptor leaves it open.
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Above 2, so the descriptor cannot be stdin, stdout or stderr.
    ASSERT_GT(fd, 2);
    // fd plus 2^32 becomes fd again if cut to 32 bits. The hand-over must reject it rather than
    // act on the wrapped number.
    setenv("KRL_RESTART_FD", std::to_string(std::int64_t(fd) + (std::int64_t(1) << 32)).c_str(), 1);
    ReceiveRestartState();
    // The variable is removed even when its value is rejected.
    EXPECT_EQ(std::getenv("KRL_RESTART_FD"), nullptr);
    EXPECT_NE(fcntl(fd, F_GETFD), -1) << "the descriptor was closed";
    close(fd);
}
