/*
 * Gathers the system and process facts that fill the report header on Linux: uptimes, OS,
 * language, processor, memory, disk space, display mode, address space and command line. Most
 * values come from reading a /proc file whole and parsing its text, and a pid of 0 selects
 * /proc/self. Many functions return an empty text when their source cannot be read, so the
 * matching header line stays blank. The text parsers (CpuNameOfInfo, CpuCountOfInfo,
 * ScanAddressSpaceText) are kept apart from the file reads, so they work on any content passed in.
 */
#include "crash/KrlReportHeader.h"

#include "crash/KrlOsInfo.h"
#include "crash/KrlReportTypes.h"
#include "crash/KrlTools.h"

#include <QLocale>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace krl {
namespace {

// Reads the file in binary as one string. A file that cannot be opened yields an empty string,
// which the callers take as missing data.
std::string ReadWholeFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

WideString Dec(std::int64_t v) { return Int64ToDecW(v); }

// A file of the process's /proc folder (pid 0: this process).
std::string ProcFile(int pid, const char* leaf)
{
    const std::string path =
        "/proc/" + (pid != 0 ? std::to_string(pid) : std::string("self")) + "/" + leaf;
    return ReadWholeFile(path.c_str());
}

// Turns tabs into spaces and collapses each run of spaces into one before trimming. For example, "
// Intel(R)\t  Core " becomes "Intel(R) Core".
WideString ReduceBlanks(const WideString& text)
{
    WideString out;
    for (const char16_t ch : text) {
        const char16_t c = ch == u'\t' ? u' ' : ch;
        if (c == u' ' && !out.empty() && out.back() == u' ')
            continue;
        out += c;
    }
    return TrimmedW(out);
}

// Seconds since boot, from /proc/uptime.
double SecondsSinceBoot()
{
    const std::string text = ReadWholeFile("/proc/uptime");
    // An empty read gives -1, which callers take as unknown. strtod reads only the first number of
    // the file, the uptime; the idle time after it is ignored.
    return text.empty() ? -1 : std::strtod(text.c_str(), nullptr);
}

} // namespace

// Administrator here means an effective user id of 0.
bool IsUserAdmin() { return geteuid() == 0; }

WideString TerminalClientName()
{
    const char* ssh = std::getenv("SSH_CONNECTION");
    // SSH_CONNECTION starts with the client's address followed by a space. The text up to that
    // space is returned; outside such a session the result is empty.
    if (!ssh || !*ssh)
        return {};
    const std::string s(ssh);
    return AnsiToWide(s.substr(0, s.find(' ')));
}

// Shows the two largest units, drops a unit whose count is zero and uses the singular for one,
// leaving a trailing space. For example, 90061 s gives "1 day 1 hour " and 3725 s gives "1 hour 2
// minutes ". Negative values clamp to 0, and 0 s gives an empty text.
WideString UpTimeText(std::int64_t s)
{
    if (s < 0)
        s = 0;
    const std::int64_t days = s / 86400, hours = (s / 3600) % 24;
    std::pair<std::int64_t, const char16_t*> pair[2];
    if (days != 0)
        pair[0] = {days, u"day"}, pair[1] = {hours, u"hour"};
    else if (hours != 0)
        pair[0] = {hours, u"hour"}, pair[1] = {(s / 60) % 60, u"minute"};
    else
        pair[0] = {(s / 60) % 60, u"minute"}, pair[1] = {s % 60, u"second"};
    WideString text;
    for (const auto& [n, unit] : pair) {
        if (n == 1)
            text += WideString(u"1 ") + unit + u' ';
        else if (n != 0)
            text += Dec(n) + u' ' + unit + u"s ";
    }
    return text;
}

WideString OsText()
{
    const TOS os = GetOsInfo();
    return AnsiToWide(os.description) + u" build " + Dec(os.build);
}

WideString SystemLanguageText()
{
    const QLocale locale = QLocale::system();
    // The C locale has no language of its own, so it is reported as English.
    if (locale.language() == QLocale::C)
        return u"English";
    return QLocale::languageToString(locale.language()).toStdU16String();
}

WideString SystemUpTimeText()
{
    const double up = SecondsSinceBoot();
    return up < 0 ? WideString() : UpTimeText(std::int64_t(up));
}

WideString ProgramUpTimeText(int pid)
{
    // Field 22 of /proc/<pid>/stat: start time in clock ticks after boot.
    const std::string stat = ProcFile(pid, "stat");
    // The command name in parentheses may itself hold spaces or ')', so fields are counted from
    // the last ')'. Skipping ") " lands on field 3.
    const size_t close = stat.rfind(')');
    const double up = SecondsSinceBoot();
    if (close == std::string::npos || up < 0)
        return {};
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    // The empty loop leaves field holding field 22, or the last one read if the line is shorter.
    for (int i = 3; i <= 22 && fields >> field; ++i) {
    }
    const long ticks = sysconf(_SC_CLK_TCK);
    if (field.empty() || ticks <= 0)
        return {};
    // Start time in seconds is the tick count divided by ticks per second, and the age is uptime
    // minus that, in ms. For example, uptime 1000.5 s and 50000 ticks at 100 per second give
    // 500500 ms, shown as "8 minutes 20 seconds ".
    const std::int64_t ms = std::int64_t((up - std::strtod(field.c_str(), nullptr) / double(ticks)) * 1000);
    const WideString text = UpTimeText(ms / 1000);
    // Only an age under one second leaves UpTimeText empty; it is then shown in milliseconds, with
    // a negative value shown as 0.
    return text.empty() ? Dec(ms < 0 ? 0 : ms) + u" milliseconds" : text;
}

WideString CpuNameOfInfo(std::string_view cpuInfo)
{
    std::istringstream lines{std::string(cpuInfo)};
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string key = TrimmedA(line.substr(0, colon));
        // Keys are trimmed before comparing, so "model name\t: X" matches. The first matching line
        // wins, and its value is reduced to single blanks.
        if (key == "model name" || key == "Model" || key == "cpu model")
            return ReduceBlanks(Utf8ToWideStr(line.substr(colon + 1)));
    }
    return {};
}

int CpuCountOfInfo(std::string_view cpuInfo)
{
    std::istringstream lines{std::string(cpuInfo)};
    std::string line;
    int n = 0;
    // Counts every line that starts with "processor" and holds a colon.
    while (std::getline(lines, line))
        if (line.compare(0, 9, "processor") == 0 && line.find(':') != std::string::npos)
            ++n;
    return n;
}

WideString CpuNameText() { return CpuNameOfInfo(ReadWholeFile("/proc/cpuinfo")); }

int CpuCount()
{
    const int n = CpuCountOfInfo(ReadWholeFile("/proc/cpuinfo"));
    // When no such line is found, the count of online processors from sysconf is used.
    return n > 0 ? n : int(sysconf(_SC_NPROCESSORS_ONLN));
}

WideString PhysicalMemoryText()
{
    struct sysinfo info {};
    if (sysinfo(&info) != 0)
        return {};
    // Converts a count of mem_unit-sized units into MB rounded to nearest by adding half a MB
    // before dividing. For example, 1572864 bytes gives (1572864+524288)/1048576 = 2.
    const auto mb = [&](unsigned long v) {
        return Dec(std::int64_t((std::uint64_t(v) * info.mem_unit + 524288) / 1048576));
    };
    return mb(info.freeram) + u'/' + mb(info.totalram) + u" MB (free/total)";
}

WideString DriveFreeSpaceText(const AnsiString& folder, const AnsiString& label)
{
    struct statvfs fs {};
    // f_bavail is the number of blocks free to unprivileged users, times the fragment size. A
    // failed statvfs shows 0.
    const std::uint64_t bytes =
        statvfs(folder.c_str(), &fs) == 0 ? std::uint64_t(fs.f_bavail) * fs.f_frsize : 0;
    return AnsiToWide("(" + label + ") " + FormatByteSize(std::int64_t(bytes)));
}

WideString FreeDiskSpaceText()
{
    const WideString root = DriveFreeSpaceText("/", "/");
    const AnsiString exeFolder = WideStrToUtf8(FolderOfPath(GetModuleFilePath(0)));
    struct stat a {}, b {};
    // The program's folder is listed as well only when it lies on a different device from the
    // root. The same device, or any failed stat, gives the root line alone.
    if (exeFolder.empty() || stat("/", &a) != 0 || stat(exeFolder.c_str(), &b) != 0 ||
        a.st_dev == b.st_dev)
        return root;
    return root + u' ' + DriveFreeSpaceText(exeFolder, exeFolder);
}

WideString DisplayModeText()
{
    const auto& mode = ReportServices().displayMode;
    // Without a plugged-in displayMode service the text is empty.
    return mode ? mode() : WideString();
}

// Parses maps lines of the form "begin-end perms offset dev inode [path]". largestFree is the
// widest gap between one mapping's end and the next one's begin; for example, 1000-3000 followed
// by 5000-6000 gives 0x2000. [vsyscall] counts in neither the gaps nor the sum. Malformed lines
// are skipped.
void ScanAddressSpaceText(std::string_view maps, std::uint64_t& allocated,
                          std::uint64_t& largestFree)
{
    allocated = 0;
    largestFree = 0;
    std::istringstream lines{std::string(maps)};
    std::string line;
    std::uint64_t previousEnd = 0;
    bool first = true;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string range, perms, offset, dev, inode, path;
        if (!(f >> range >> perms >> offset >> dev >> inode))
            continue;
        std::getline(f, path);
        path = TrimmedA(path);
        const size_t dash = range.find('-');
        if (dash == std::string::npos)
            continue;
        const std::uint64_t begin = std::strtoull(range.c_str(), nullptr, 16);
        const std::uint64_t end = std::strtoull(range.c_str() + dash + 1, nullptr, 16);
        if (path == "[vsyscall]")
            continue;
        if (!first && begin > previousEnd)
            largestFree = std::max(largestFree, begin - previousEnd);
        first = false;
        previousEnd = end;
        const bool fileBacked = !path.empty() && path[0] == '/';
        // perms reads as "rw-p": index 1 'w' marks writable and index 3 'p' private. Only such
        // mappings without a file path are summed.
        if (perms.size() >= 4 && perms[1] == 'w' && perms[3] == 'p' && !fileBacked)
            allocated += end - begin;
    }
}

WideString AllocatedMemoryText(int pid)
{
    // Memory the process allocated and uses: its resident anonymous pages.
    std::istringstream lines(ProcFile(pid, "status"));
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("RssAnon:", 0) == 0)
            return AnsiToWide(FormatByteSize(std::int64_t(std::strtoull(line.c_str() + 8, nullptr, 10)) * 1024));
    return {};
}

WideString LargestFreeBlockText(int pid)
{
    std::uint64_t allocated = 0, largest = 0;
    // Only the largest free gap is used here; the allocated sum is discarded.
    ScanAddressSpaceText(ProcFile(pid, "maps"), allocated, largest);
    return AnsiToWide(FormatByteSize(std::int64_t(largest)));
}

WideString CommandLineText(int pid)
{
    const std::string raw = ProcFile(pid, "cmdline");
    std::vector<std::string> args;
    // cmdline holds NUL-separated arguments. The NUL after the last argument ends the loop without
    // adding an empty entry.
    for (size_t start = 0; start < raw.size();) {
        const size_t zero = raw.find('\0', start);
        args.push_back(raw.substr(start, zero == std::string::npos ? std::string::npos : zero - start));
        if (zero == std::string::npos)
            break;
        start = zero + 1;
    }
    // With the program name alone, or nothing, no command line is shown.
    if (args.size() < 2)
        return {};
    std::string line;
    for (const std::string& a : args) {
        if (!line.empty())
            line += ' ';
        // Arguments holding a blank, tab or double quote are wrapped in double quotes.
        line += a.find_first_of(" \t\"") == std::string::npos ? a : '"' + a + '"';
    }
    return Utf8ToWideStr(line);
}

} // namespace krl
