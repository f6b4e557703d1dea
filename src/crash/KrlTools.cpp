/*
 * Gives the crash code its Linux helpers. Threads are listed from /proc, and an ended thread is
 * detected through its task folder. Modules are listed through dl_iterate_phdr, and regular files
 * are opened and read with checks on the descriptor itself. Windows-style folder ids map onto XDG
 * folders, and a Qt-backed settings store stands in for the registry. Each process makes one work
 * folder for bug report files, named "<program>.Krellix.<pid>.<6 chars>", inside a private runtime
 * folder or the cache folder. The folder holds a mark file with its own device and inode, kept
 * locked while the run keeps the folder. ClearStaleBugReportTempFolders later removes folders
 * whose mark lock nobody holds.
 */
#include "crash/KrlTools.h"

#include "platform/RegistryIni.h"

#include <QDir>
#include <QLatin1String>
#include <QStandardPaths>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cxxabi.h>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <link.h>
#include <mutex>
#include <set>
#include <signal.h>
#include <string>
#include <string_view>
#include <system_error>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace krl {

KrlModule LibraryInstance = 0;

namespace {

std::string ToLocal(const WideString& text) { return WideStrToUtf8(text); }
WideString FromLocal(const std::string& text) { return Utf8ToWideStr(text); }
// Copies the QString's UTF-16 code units one for one; the length is counted in code units.
WideString FromQt(const QString& text) { return WideString(reinterpret_cast<const char16_t*>(text.utf16()), text.size()); }
QString ToQt(const WideString& text) { return QString::fromUtf16(text.data(), text.size()); }

// The program's file as the system links it: "<path> (deleted)" once it was
// replaced or removed while it runs.
std::string LinkedExecutablePath()
{
    char buffer[4096];
    // readlink adds no terminating NUL, so the string is built from its count; a failure gives an
    // empty path.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

// The program's file by its name: the " (deleted)" of a file replaced while it
// runs (a package upgrade) is no part of it.
std::string ExecutablePath()
{
    std::string path = LinkedExecutablePath();
    constexpr std::string_view mark = " (deleted)";
    // The suffix is kept only when a file by the full name exists and is the running file itself,
    // that is, when " (deleted)" really is part of the name.
    if (path.size() > mark.size() && std::string_view(path).substr(path.size() - mark.size()) == mark) {
        struct stat named {}, running {};
        if (stat(path.c_str(), &named) != 0 || stat("/proc/self/exe", &running) != 0 ||
            named.st_dev != running.st_dev || named.st_ino != running.st_ino)
            path.resize(path.size() - mark.size());
    }
    return path;
}

// The base is the load bias plus the lowest PT_LOAD address; for example, a bias of 0x7f0000000000
// with a lowest p_vaddr of 0 gives 0x7f0000000000. Objects without a loaded segment are skipped,
// and returning 0 keeps the iteration going.
int NoteModule(dl_phdr_info* info, std::size_t, void* data)
{
    auto& modules = *static_cast<std::vector<TLoadedModule>*>(data);
    ElfW(Addr) low = ~ElfW(Addr)(0);
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_LOAD)
            low = std::min(low, info->dlpi_phdr[i].p_vaddr);
    if (low == ~ElfW(Addr)(0))
        return 0;
    TLoadedModule m;
    m.base = KrlModule(info->dlpi_addr + low);
    const char* name = info->dlpi_name;
    m.path = FromLocal(name && *name ? std::string(name) : LinkedExecutablePath()); // listed as the system names it
    modules.push_back(std::move(m));
    return 0;
}

// Guarded by lock; files holds names relative to folder, as handed out by BugReportTempFile.
struct TWorkFolder {
    std::mutex lock;
    std::string folder; // with trailing "/", empty until made
    std::set<std::string> files;
    int markLock = -1; // holds the lock of the folder's mark while the run lives
};

TWorkFolder& WorkFolder()
{
    // Never destroyed, so clearing at process end still finds its state.
    static TWorkFolder* work = new TWorkFolder; // lives to the end of the process
    return *work;
}

// A folder of the user by the XDG rules: the variable's path when it is
// absolute (a relative one is ignored), else the folder under the home folder;
// empty without an absolute home folder.
QString XdgUserFolder(const char* variable, const char* underHome)
{
    // For example, with XDG_CACHE_HOME unset and an absolute home folder, this gives
    // "<home>/.cache".
    const QString set = QString::fromLocal8Bit(qgetenv(variable));
    if (set.startsWith(u'/'))
        return set;
    const QString home = QDir::homePath();
    return home.startsWith(u'/') ? home + u'/' + QLatin1String(underHome) : QString();
}

// The user's runtime folder when it is private to the user, else the cache
// folder (made when `make` asks for it).
std::string WorkFolderParent(bool make = true)
{
    // Used only when it is a real directory (lstat, so a link does not count), owned by the user,
    // and closed to group and others.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        struct stat st{};
        if (lstat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
            (st.st_mode & 077) == 0)
            return runtime;
    }
    const QString cache = XdgUserFolder("XDG_CACHE_HOME", ".cache");
    if (cache.isEmpty())
        return {};
    const std::string path = cache.toStdString();
    // Each missing level is made private.
    for (size_t k = path.find('/', 1); make; k = path.find('/', k + 1)) {
        mkdir(path.substr(0, k).c_str(), 0700);
        if (k == std::string::npos)
            break;
    }
    struct stat st{};
    // Whether made here or not, the folder must be a real directory owned by the user.
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return {};
    return path;
}

// The start of the work folder names of this program: "<name>.Krellix.";
// each process adds its id, a "." and a random ending.
std::string WorkFolderPrefix()
{
    return WideStrToUtf8(ProgramName()) + ".Krellix.";
}

// The process id in a work folder name made with that prefix, 0 when it is none.
pid_t WorkFolderOwner(const std::string& name, const std::string& prefix)
{
    // For example, prefix + "4321.a1B2c3" gives 4321, while "4321.abc" or ".a1B2c3" gives 0. The
    // six-character ending matches what mkdtemp fills in.
    if (name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    const std::string rest = name.substr(prefix.size());
    const std::size_t dot = rest.find('.');
    if (dot == 0 || dot == std::string::npos || rest.size() - dot - 1 != 6)
        return 0;
    pid_t pid = 0;
    for (std::size_t i = 0; i < dot; ++i) {
        // Refusing before the ninth digit keeps pid * 10 + 9 within 999999999, so an int never
        // overflows.
        if (rest[i] < '0' || rest[i] > '9' || pid > 99999999)
            return 0;
        pid = pid * 10 + (rest[i] - '0');
    }
    return pid;
}

// The mark's text: the folder's identity.
std::string WorkFolderMarkText(const struct stat& folder)
{
    // Ties the mark to the folder's device and inode, so a mark moved or copied with another
    // folder does not match.
    return "Krellix work folder " + std::to_string(std::uint64_t(folder.st_dev)) + " " +
           std::to_string(std::uint64_t(folder.st_ino)) + "\n";
}

// The mark of the folder open at `dir`, opened, when it names the folder's own
// identity; -1 otherwise.
int OpenOwnMark(int dir)
{
    struct stat folder{};
    // The folder must be the user's. O_NOFOLLOW refuses a link as the mark, and O_NONBLOCK keeps a
    // FIFO from blocking the open. A single-linked regular file of at most 256 bytes with the
    // exact text is needed; it stays open for the caller to lock.
    if (fstat(dir, &folder) != 0 || folder.st_uid != getuid())
        return -1;
    const int fd = openat(dir, WorkFolderMarkName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat mark{};
    std::string text;
    if (fstat(fd, &mark) != 0 || !S_ISREG(mark.st_mode) || mark.st_nlink != 1 || mark.st_size > 256 ||
        !ReadAllFrom(fd, text) || text != WorkFolderMarkText(folder)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Empties and removes one folder of an ended run: its files and links go
// (never what a link points to), and its mail hand-offs changed before
// handOffLimit; any other folder inside it stays and keeps it (with its mark).
void RemoveWorkFolder(int parent, const std::string& name, std::time_t handOffLimit)
{
    // O_NOFOLLOW refuses a name that is a link, and the owner is checked on the opened folder
    // itself.
    const int dir = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return;
    struct stat st{};
    if (fstat(dir, &st) != 0 || st.st_uid != getuid()) {
        close(dir);
        return;
    }
    // Duplicated because closedir also closes the listing's descriptor, while dir must stay usable
    // for the removals below.
    const int listFd = dup(dir);
    if (DIR* list = listFd >= 0 ? fdopendir(listFd) : nullptr) {
        std::vector<std::string> files;
        while (const dirent* e = readdir(list))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                files.emplace_back(e->d_name);
        closedir(list);
        for (const std::string& file : files) {
            struct stat entry{};
            // The mark is left in place, so the folder stays marked until RemoveEmptiedWorkFolder
            // finds it alone.
            if (file == WorkFolderMarkName || fstatat(dir, file.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (!S_ISDIR(entry.st_mode))
                unlinkat(dir, file.c_str(), 0);
            else if (file.rfind(HandOffFolderPrefix, 0) == 0 && entry.st_uid == getuid() &&
                     entry.st_mtime < handOffLimit)
                RemoveFolderTree(dir, file.c_str());
        }
    } else if (listFd >= 0) {
        close(listFd);
    }
    close(dir);
    // Removes the folder only when just the mark is left, so a folder still holding a kept
    // subfolder survives.
    RemoveEmptiedWorkFolder(parent, name.c_str());
}

} // namespace

void InitOwnModuleHandle() { LibraryInstance = LibraryModule(); }

void ListOwnThreadIds(TDACardinal& ids)
{
    ids.clear();
    // "." and ".." contain no digits and are skipped by the end-pointer check; the ids come out in
    // ascending order.
    DIR* dir = opendir("/proc/self/task");
    if (!dir)
        return;
    while (const dirent* e = readdir(dir)) {
        char* end = nullptr;
        const unsigned long id = std::strtoul(e->d_name, &end, 10);
        if (end != e->d_name && *end == '\0')
            ids.push_back(std::uint32_t(id));
    }
    closedir(dir);
    std::sort(ids.begin(), ids.end());
}

int OpenThreadById(std::uint32_t id)
{
    // Id 0 gives -1 without touching the file system.
    if (id == 0)
        return -1;
    const std::string path = "/proc/self/task/" + std::to_string(id);
    return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool ThreadHandleEnded(int threadHandle)
{
    // The folder of an ended task stays open but empty of readable entries.
    const int fd = openat(threadHandle, "stat", O_RDONLY | O_CLOEXEC);
    // Any failure to open the file or read a byte of it counts as ended.
    if (fd < 0)
        return true;
    char c;
    const bool ended = read(fd, &c, 1) != 1;
    close(fd);
    return ended;
}

std::string CaughtExceptionText()
{
    // Must be called from inside a catch handler, since it rethrows the exception being handled.
    // abi::__forced_unwind is rethrown so that thread cancellation keeps unwinding; a non-std
    // exception gets a fixed text.
    try {
        throw;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an exception of no std::exception type";
    }
}

WideString GetModuleFilePath(KrlModule module)
{
    // Module 0 or the program itself goes through ExecutablePath; any other module is matched by
    // base, and an unknown base gives an empty text.
    if (module == 0 || module == ExecutableModule())
        return FromLocal(ExecutablePath());
    for (const TLoadedModule& m : LoadedModules())
        if (m.base == module)
            return m.path;
    return {};
}

int OpenRegularFile(const std::string& path, bool followLink)
{
    // Looked at before opening, so that no device is ever opened; checked
    // again on the descriptor, as the name may change in between.
    struct stat st {};
    // With followLink false, a link itself is looked at and then refused as not regular, with
    // errno EINVAL.
    if ((followLink ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0)
        return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

int DescriptorFromText(const char* text)
{
    if (!text)
        return -1;
    const std::string_view t(text);
    int fd = -1;
    // For example, "12" gives 12, while "12x", "", "-1" or an out-of-range number gives -1.
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), fd, 10);
    return ec == std::errc() && end == t.data() + t.size() && fd >= 0 ? fd : -1;
}

// Appends to bytes without clearing them. EINTR is retried, any other error returns false with the
// bytes read so far kept, and end of file returns true.
bool ReadAllFrom(int fd, std::string& bytes)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        bytes.append(buffer, std::size_t(n));
    }
}

bool ReadRegularFile(const std::string& path, std::string& bytes)
{
    // Cleared first, so a failed open leaves the result empty.
    bytes.clear();
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return false;
    const bool ok = ReadAllFrom(fd, bytes);
    close(fd);
    return ok;
}

WideString StripFileExt(const WideString& text)
{
    // Cuts at the last dot; for example, "report.txt" gives "report", and a text without a dot
    // comes back unchanged.
    const size_t dot = text.rfind(u'.');
    return dot == WideString::npos ? text : text.substr(0, dot);
}

WideString ProgramName()
{
    return FileNameOfPath(GetModuleFilePath(0));
}

WideString ExpandRelativePath(const WideString& path)
{
    WideString result = path;
    if (result.empty() || result[0] != u'/')
        result = FolderOfPath(GetModuleFilePath(0)) + result;
    // Repeated because one replacement can expose another "/./", as in "/././".
    while (ReplaceAllW(result, u"/./", u"/")) {
    }
    for (size_t up = result.find(u"/../"); up != WideString::npos; up = result.find(u"/../")) {
        // For example, in "/a/b/../c" up is 4 and parent is 2, so "/b/.." goes and "/a/c" is left.
        const size_t parent = up == 0 ? WideString::npos : result.rfind(u'/', up - 1);
        if (parent == WideString::npos)
            result.erase(up, 3); // above the root stays at the root
        else
            result.erase(parent, up + 3 - parent);
    }
    return result;
}

WideString GetBugReportTempFolder()
{
    TWorkFolder& work = WorkFolder();
    std::lock_guard lock(work.lock);
    // Made once under the lock; a failure leaves folder empty, so the next call tries again.
    if (work.folder.empty()) {
        const std::string parent = WorkFolderParent();
        if (parent.empty())
            return {};
        // For example, "<parent>/<program>.Krellix.4321.XXXXXX", where mkdtemp replaces the Xs to
        // make a new folder.
        std::string pattern = parent + "/" + WorkFolderPrefix() + std::to_string(getpid()) + ".XXXXXX";
        if (!mkdtemp(pattern.data())) // mode 0700
            return {};
        work.folder = pattern + "/";
        // Unmarked, the folder is cleared by this run alone (at its end).
        work.markLock = MarkWorkFolder(pattern);
    }
    return FromLocal(work.folder);
}

WideString BugReportTempFile(const WideString& fileName)
{
    const WideString folder = GetBugReportTempFolder();
    // Refusing "/", "." and ".." keeps the file directly inside the work folder. The file is not
    // created here; only its name is remembered for ClearBugReportTempFolder.
    if (folder.empty() || fileName.empty() || fileName.find(u'/') != WideString::npos ||
        fileName == u"." || fileName == u"..")
        return {};
    TWorkFolder& work = WorkFolder();
    std::lock_guard lock(work.lock);
    work.files.insert(ToLocal(fileName));
    return folder + fileName;
}

void ClearBugReportTempFolder()
{
    TWorkFolder& work = WorkFolder();
    std::lock_guard lock(work.lock);
    if (work.folder.empty())
        return;
    // Only the remembered files are removed; anything else put in the folder keeps it there.
    const int dir = open(work.folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir >= 0) {
        for (const std::string& file : work.files)
            unlinkat(dir, file.c_str(), 0); // removes a link itself, never its target
        close(dir);
    }
    work.files.clear();
    // Strips the trailing "/"; a slash at index 0 means the folder lies directly under the root.
    const std::string folder = work.folder.substr(0, work.folder.size() - 1);
    const size_t slash = folder.rfind('/');
    const int parent = open(slash == 0 ? "/" : folder.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent >= 0) {
        RemoveEmptiedWorkFolder(parent, folder.c_str() + slash + 1);
        close(parent);
    }
    struct stat st{};
    // Only once the folder is really gone is it forgotten and its mark lock released, so a later
    // call makes a fresh folder.
    if (lstat(folder.c_str(), &st) != 0 && errno == ENOENT) {
        work.folder.clear();
        if (work.markLock >= 0)
            close(work.markLock);
        work.markLock = -1;
    }
}

int MarkWorkFolder(const std::string& path)
{
    const int dir = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return -1;
    struct stat folder{};
    int fd = -1;
    // O_EXCL refuses an existing mark. The identity comes from the opened folder, so the text
    // names the folder that was opened.
    if (fstat(dir, &folder) == 0)
        fd = openat(dir, WorkFolderMarkName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    close(dir);
    if (fd < 0)
        return -1;
    const std::string text = WorkFolderMarkText(folder);
    // Locked before it says anything: no other run takes it for an ended one's.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || write(fd, text.data(), text.size()) != ssize_t(text.size())) {
        close(fd);
        return -1;
    }
    // The caller must keep this descriptor open for as long as the lock is to be held.
    return fd;
}

// The mark of the folder `name` in `parent`, when it is the folder's own; else -1.
static int OpenMarkOfWorkFolder(int parent, const char* name)
{
    const int dir = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return -1;
    const int mark = OpenOwnMark(dir);
    close(dir);
    return mark;
}

bool IsMarkedWorkFolder(int parent, const char* name)
{
    // Only checks that the mark is the folder's own; whether its lock is held is not looked at.
    const int mark = OpenMarkOfWorkFolder(parent, name);
    if (mark < 0)
        return false;
    close(mark);
    return true;
}

int TakeEndedWorkFolder(int parent, const char* name)
{
    // Returns the mark with its lock held, or -1 when there is no mark of its own or the lock is
    // busy.
    const int mark = OpenMarkOfWorkFolder(parent, name);
    // A live run holds the lock; a file system without locks tells nothing: kept.
    if (mark >= 0 && flock(mark, LOCK_EX | LOCK_NB) != 0) {
        close(mark);
        return -1;
    }
    return mark;
}

void RemoveEmptiedWorkFolder(int parent, const char* name)
{
    const int dir = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return;
    // A listing that cannot be read counts as not empty. An empty folder without a mark also
    // counts as emptied; the mark removal then just fails.
    bool onlyMark = true;
    const int listFd = dup(dir);
    if (DIR* list = listFd >= 0 ? fdopendir(listFd) : nullptr) {
        while (const dirent* e = readdir(list))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0 &&
                std::strcmp(e->d_name, WorkFolderMarkName) != 0)
                onlyMark = false;
        closedir(list);
    } else {
        if (listFd >= 0)
            close(listFd);
        onlyMark = false;
    }
    if (onlyMark)
        unlinkat(dir, WorkFolderMarkName, 0);
    close(dir);
    if (onlyMark)
        unlinkat(parent, name, AT_REMOVEDIR);
}

void ClearStaleBugReportTempFolders()
{
    // make is false so that no cache folder is created just to look for stale folders.
    const std::string parent = WorkFolderParent(false);
    if (parent.empty())
        return;
    const int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return;
    const std::string prefix = WorkFolderPrefix();
    std::vector<std::string> named;
    const int listFd = dup(parentFd);
    if (DIR* list = listFd >= 0 ? fdopendir(listFd) : nullptr) {
        while (const dirent* e = readdir(list)) {
            struct stat st{};
            // Only names this program's prefix matches with a process id, and only real
            // directories, never links.
            if (WorkFolderOwner(e->d_name, prefix) > 0 &&
                fstatat(parentFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
                named.emplace_back(e->d_name);
        }
        closedir(list);
    } else if (listFd >= 0) {
        close(listFd);
    }
    // Hand-off folders last changed before this time are removed; newer ones keep their folder.
    const std::time_t handOffLimit = std::time(nullptr) - std::time_t(HandOffKeepSeconds);
    for (const std::string& name : named) {
        // Only a run's own folder, once the run has ended; its lock held meanwhile.
        const int mark = TakeEndedWorkFolder(parentFd, name.c_str());
        if (mark < 0)
            continue;
        RemoveWorkFolder(parentFd, name, handOffLimit);
        close(mark);
    }
    close(parentFd);
}

void RemoveFolderTree(int parent, const char* name)
{
    // Links are never followed: O_NOFOLLOW here and AT_SYMLINK_NOFOLLOW below. Failures are
    // ignored, and the final rmdir fails if anything is left.
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        if (DIR* dir = fdopendir(fd)) {
            std::vector<std::string> entries;
            while (const dirent* e = readdir(dir))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    entries.emplace_back(e->d_name);
            for (const std::string& entry : entries) {
                struct stat st{};
                if (fstatat(fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
                    RemoveFolderTree(fd, entry.c_str());
                else
                    unlinkat(fd, entry.c_str(), 0);
            }
            closedir(dir); // closes fd
        } else {
            close(fd);
        }
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

WideString QueryComputerName()
{
    // Zeroed, with one byte held back, so the name ends with a NUL even when gethostname cuts it.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return FromLocal(name);
}

WideString ReadRegistryString(TRegistryRoot root, const WideString& keyPath,
                              const WideString& valueName)
{
    // Only the current user's root is backed by the settings store; other roots read as empty and
    // write or delete as false.
    if (root != TRegistryRoot::rrCurrentUser)
        return {};
    const TRegistryIni key(ToQt(keyPath));
    return FromQt(key.ReadString(QString(), ToQt(valueName), QString()));
}

bool WriteRegistryString(TRegistryRoot root, const WideString& keyPath,
                         const WideString& valueName, const WideString& value)
{
    if (root != TRegistryRoot::rrCurrentUser)
        return false;
    TRegistryIni key(ToQt(keyPath));
    return key.WriteString(QString(), ToQt(valueName), ToQt(value));
}

bool DeleteRegistryValue(TRegistryRoot root, const WideString& keyPath,
                         const WideString& valueName)
{
    if (root != TRegistryRoot::rrCurrentUser)
        return false;
    TRegistryIni key(ToQt(keyPath));
    // An absent value gives false without trying a delete.
    return key.ValueExists(QString(), ToQt(valueName)) && key.DeleteValue(QString(), ToQt(valueName));
}

std::int64_t UtcSecondsNow()
{
    // Seconds on the system clock plus this fixed offset; for example, a Unix time of 0 gives
    // 11644473600.
    constexpr std::int64_t secondsFrom1601To1970 = 11644473600;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(now).count() + secondsFrom1601To1970;
}

std::array<std::int64_t, 10>& RecentExceptionTimes()
{
    // Ten slots; 0 marks an unused slot.
    static std::array<std::int64_t, 10> times{};
    return times;
}

// 0 means never and 1 means always. Otherwise the result is true only when all ten slots are
// filled and each lies within the last seconds; for example, with seconds 60 a slot older than now
// - 60 gives false.
bool ExceptionBurst(std::int64_t seconds)
{
    if (seconds == 0)
        return false;
    if (seconds == 1)
        return true;
    const std::int64_t now = UtcSecondsNow();
    for (const std::int64_t t : RecentExceptionTimes())
        if (t == 0 || t < now - seconds)
            return false;
    return true;
}

std::vector<TLoadedModule> LoadedModules()
{
    std::vector<TLoadedModule> modules;
    modules.reserve(32);
    dl_iterate_phdr(NoteModule, &modules);
    // Sorted by base so that std::unique can drop neighbours with the same base, leaving one entry
    // per base.
    std::sort(modules.begin(), modules.end(),
              [](const TLoadedModule& a, const TLoadedModule& b) { return a.base < b.base; });
    modules.erase(std::unique(modules.begin(), modules.end(),
                              [](const TLoadedModule& a, const TLoadedModule& b) {
                                  return a.base == b.base;
                              }),
                  modules.end());
    return modules;
}

void ListModules(TDAModule& modules)
{
    modules.clear();
    // Lists file names only, not full paths.
    for (const TLoadedModule& m : LoadedModules())
        modules.push_back({m.base, FileNameOfPath(m.path)});
}

WideString SpecialFolderPath(int csidl, bool trailingSlash)
{
    QString folder;
    switch (csidl) {
    case CSIDL_DESKTOPDIRECTORY:
        folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        break;
    case CSIDL_APPDATA:
        folder = XdgUserFolder("XDG_CONFIG_HOME", ".config");
        break;
    case CSIDL_LOCAL_APPDATA:
        folder = XdgUserFolder("XDG_DATA_HOME", ".local/share");
        break;
    // The second entry of the GenericDataLocation list; with fewer than two entries the program's
    // folder is used.
    case CSIDL_COMMON_APPDATA: {
        const QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        if (all.size() > 1)
            folder = all.at(1);
        break;
    }
    default:
        break;
    }
    // An unknown id or an empty result falls back to the program's folder.
    WideString path = folder.isEmpty() ? FolderOfPath(GetModuleFilePath(0)) : FromQt(folder);
    // Trailing slashes are trimmed, but a lone "/" is kept; for example, "/x/" becomes "/x", and
    // "/x/" again when trailingSlash is set.
    while (path.size() > 1 && path.back() == u'/')
        path.pop_back();
    if (trailingSlash && path != u"/")
        path += u'/';
    return path;
}

} // namespace krl
