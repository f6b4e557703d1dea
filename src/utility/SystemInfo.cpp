/*
 * Gathers facts about the machine and the running executable, and offers file helpers built on
 * POSIX calls and std::filesystem. SystemDescription and ExecutableInfo each fill one
 * function-local record on first use. The executable record sits behind a mutex, and
 * InitExecutableInfo may later change its version numbers, which rebuilds its full spec and hash.
 * File times and build dates travel as day counts since 1899-12-30 in local time:
 * UnixTimeToLocalDateTime makes them and DateTimeToIsoTextWithSpace renders them. ReadRegularFile
 * underlies AnyTextFileToRawUTF8, which picks a decoding with DetectTextEncoding, while
 * ReplaceableFileTarget and CreateFileBeside find and create the files a save needs.
 */
#include "utility/SystemInfo.h"

#include "utility/CodePage1252.h"
#include "utility/DateTime.h"
#include "platform/ReadOnlyFile.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace qul {

namespace {

// Indexed by WindowsVersionIndex, with entry 0 empty for an unknown version. From 6 through 27,
// each even index names a version and the next odd one its 64-bit variant; 28 has no 32-bit
// partner.
constexpr std::array<std::string_view, 29> kWindowsNames = {
    "", "2000", "XP", "XP 64bit", "Server 2003", "Server 2003 R2", "Vista", "Vista 64bit",
    "Server 2008", "Server 2008 64bit", "7", "7 64bit", "Server 2008 R2", "Server 2008 R2 64bit",
    "8", "8 64bit", "Server 2012", "Server 2012 64bit", "8.1", "8.1 64bit", "Server 2012 R2",
    "Server 2012 R2 64bit", "10", "10 64bit", "Server 2016", "Server 2016 64bit", "11", "11 64bit",
    "Server 2019 64bit"};

// Drops every byte up to and including space (0x20) from both ends, so control characters and zero
// bytes go too; an all-blank text gives an empty string.
std::string Trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return std::string(s.substr(b, e - b));
}

// A file that cannot be opened leaves the stream failed, so getline yields nothing and the result
// is empty, as it is for a first line of only blanks.
std::string ReadFirstLine(const char* path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return Trim(line);
}

// Code points of a UTF-16 LE byte sequence as UTF-8; lone surrogates become U+FFFD.
std::string Utf16LeToUtf8(const unsigned char* p, std::size_t units)
{
    std::string out;
    // One output byte per unit is the least the text can take; longer sequences grow the string as
    // needed.
    out.reserve(units);
    // Encodes one code point as 1 to 4 UTF-8 bytes, the count chosen by its size.
    auto put = [&out](char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    for (std::size_t i = 0; i < units; ++i) {
        // Little-endian: the second byte of each unit is the high one.
        const char32_t u = p[2 * i] | (p[2 * i + 1] << 8);
        // A high surrogate joins with the next unit only when one is left and it is a low
        // surrogate. For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and i
        // then skips the consumed unit.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            const char32_t v = p[2 * i + 2] | (p[2 * i + 3] << 8);
            if (v >= 0xDC00 && v < 0xE000) {
                put(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                ++i;
                continue;
            }
        }
        // Any unit still in the surrogate range here is unpaired and becomes U+FFFD; every other
        // unit is its own code point.
        put(u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
    }
    return out;
}

// UTF-16 LE bytes of a UTF-8 text (invalid bytes taken as Latin-1).
std::string Utf8ToUtf16LeBytes(std::string_view s)
{
    std::string out;
    auto unit = [&out](char32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte sets how many continuation bytes follow and which of its own bits carry
        // value. For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, written as the bytes E9 00.
        int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        char32_t c = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : extra == 1 ? b & 0x1F : b;
        // A lone continuation byte (0x80–0xBF) gets no extra bytes and fails here.
        bool ok = b < 0x80 || extra > 0;
        for (int k = 1; ok && k <= extra; ++k) {
            const std::size_t j = i + static_cast<std::size_t>(k);
            ok = j < s.size() && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80;
            if (ok)
                c = (c << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
        }
        // On a failed or truncated sequence only the lead byte is consumed, taken as its own code
        // point; the bytes after it are read again as a new sequence.
        if (!ok) {
            c = b;
            extra = 0;
        }
        i += 1 + static_cast<std::size_t>(extra);
        // Code points above 0xFFFF split into a surrogate pair.
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Counts years from March so the leap day falls at the end; January and February belong to the
    // year before.
    y -= m <= 2;
    // Eras are 400 years of 146097 days; subtracting 399 makes the division round down for
    // negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day within the March-based year: (153 * month index + 2) / 5 gives the days before each
    // month.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves the origin to 1970-01-01. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy
    // 306 and doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

constexpr std::int64_t kUnixEpochDays = 25569;  // 1970-01-01 after 1899-12-30

// "YYYY-MM-DD", or with " hh:mm:ss" when there is a time; empty for 0 (and for a
// value far beyond the calendar).
std::string DateTimeToIsoTextWithSpace(double dateTime)
{
    // The bound also rejects NaN, since any comparison with it is false.
    if (dateTime == 0 || !(std::fabs(dateTime) < 1e8))
        return {};
    // Rounded to the second; before day 0 the time counts back from the day.
    const auto totalSeconds = static_cast<std::int64_t>(std::floor(std::fabs(dateTime) * 86400.0 + 0.5));
    // For example, 45000.5 gives 3888043200 seconds, so days 45000 and secs 43200, printed as
    // 12:00:00. A value of -1.25 gives days 1, decoded as day -1, and secs 21600, printed as
    // 06:00:00.
    const std::int64_t days = totalSeconds / 86400;
    const std::int64_t secs = totalSeconds % 86400;
    TDecodedDate d;
    DecodeDateFast(static_cast<double>(dateTime < 0 ? -days : days), d);
    char buf[64];
    // An exact midnight prints the date alone.
    if (secs == 0)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.Year, d.Month, d.Day);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.Year, d.Month, d.Day,
                      static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
    return buf;
}

std::string FileNameOnly(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

double FileWriteDateTime(const std::string& fileName)
{
    std::error_code ec;
    // Failure comes back through the error code, not an exception; a missing file gives 0, which
    // DateTimeToIsoTextWithSpace renders as empty.
    const auto ft = std::filesystem::last_write_time(fileName, ec);
    if (ec)
        return 0;
    // Converts the file clock to the system clock, then passes whole seconds since the Unix epoch
    // on as a local day count.
    const auto sys = std::chrono::file_clock::to_sys(ft);
    return UnixTimeToLocalDateTime(
        std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count());
}

TSystemDescription DescribeSystemAtStart()
{
    TSystemDescription d;
    // Zeroed, so if uname fails OSVersionText stays empty and the machine part of CpuInfoText is
    // blank.
    utsname u {};
    std::string machine;
    if (uname(&u) == 0) {
        machine = u.machine;
        d.OSVersionText = std::string(u.sysname) + " " + u.release + " (" + machine + ")";
    }
    std::string cpu;
    std::ifstream info("/proc/cpuinfo");
    // The scan stops at the first line whose key is one of the three names; later matches are
    // ignored.
    for (std::string line; cpu.empty() && std::getline(info, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string key = Trim(std::string_view(line).substr(0, colon));
        if (key == "model name" || key == "Hardware" || key == "Processor")
            cpu = Trim(std::string_view(line).substr(colon + 1));
    }
    // Online processor count; a failed or zero result counts as 1.
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    d.CpuInfoText = std::to_string(count > 0 ? count : 1) + " x " + cpu + " (" + machine + ")";
    // Each DMI file may be absent or unreadable, giving an empty part. The space after the vendor
    // is added only when there is a vendor.
    std::string manufacturer = ReadFirstLine("/sys/class/dmi/id/sys_vendor");
    if (!manufacturer.empty())
        manufacturer += ' ';
    const std::string product = ReadFirstLine("/sys/class/dmi/id/product_name");
    std::string version = ReadFirstLine("/sys/class/dmi/id/product_version");
    // Falls back to the BIOS version when the product version is empty.
    if (version.empty())
        version = ReadFirstLine("/sys/class/dmi/id/bios_version");
    d.BiosInfoText = manufacturer + product + (version.empty() ? "" : " " + version);
    return d;
}

// The single executable record, created on the first call; InitExecutableInfoLocked fills it while
// ExeMutex is held.
TExeVersion& ExeRecord()
{
    static TExeVersion record;
    return record;
}

std::mutex& ExeMutex()
{
    static std::mutex m;
    return m;
}

// The caller must hold ExeMutex. The first call fills names, host and user and creates the
// version. Later calls only replace the numbers, keeping the build date taken from the file's
// write time. Both paths rebuild ProgramFullSpec and Hash.
void InitExecutableInfoLocked(int major, int minor, int release, int build)
{
    TExeVersion& e = ExeRecord();
    if (e.Version) {
        e.Version->SetVersion(major, minor, release, build);
    } else {
        std::error_code ec;
        // The running binary is read from this link. On failure the error code is ignored and the
        // path is empty.
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        e.ProgramFileName = exe.string();
        e.ProgramFilePath = exe.parent_path().string() + "/";
        e.InstanceFileName = e.ProgramFileName;
        e.ProgramName = exe.stem().string();
        // Zero-filled, and gethostname is given one byte less than the buffer, so a truncated name
        // still ends with a zero.
        char host[512] = {};
        if (gethostname(host, sizeof host - 1) == 0)
            e.Host = host;
        if (const passwd* pw = getpwuid(geteuid()))
            e.User = pw->pw_name;
        // An empty host or user becomes "unknown", so the hash below covers some text for each.
        if (e.Host.empty())
            e.Host = "unknown";
        if (e.User.empty())
            e.User = "unknown";
        e.Version = std::make_unique<TFileVersion>(e.InstanceFileName, major, minor, release, build);
    }
    e.ProgramFullSpec = e.ProgramFileName + " " + e.Version->Detailed() + " ("
        + DateTimeToIsoTextWithSpace(e.Version->BuildDateTime()) + ")";
    // The hash covers the raw bytes of CpuFeatures, so their size is pinned at compile time.
    static_assert(sizeof(TCpuFeatures) == 20);
    // Four chained CRC32C lanes. The first is seeded with Version32 over the CPU features, and
    // each later one starts from the previous result, so each lane depends on every input before
    // it.
    std::uint32_t lane = crc32c(e.Version->Version32(), &CpuFeatures, sizeof CpuFeatures);
    e.Hash.c[0] = lane = crc32c(lane, e.Host);
    e.Hash.c[1] = lane = crc32c(lane, e.User);
    e.Hash.c[2] = lane = crc32c(lane, e.ProgramFullSpec);
    // The instance file name is hashed as UTF-16 LE bytes, not as its UTF-8 text.
    e.Hash.c[3] = crc32c(lane, Utf8ToUtf16LeBytes(e.InstanceFileName));
}

} // namespace

// ---- Operating system ---------------------------------------------------------

int WindowsVersionIndex(int major, int minor, int build, bool workstation, bool x64, bool serverR2)
{
    // Stays 0, the empty table entry, for any major or minor not listed.
    int v = 0;
    // For major 5, minor 0 gives 1 and minor 1 gives 2. Minor 2 picks among 3, 5 and 4; for
    // example, a 64-bit workstation gives 3.
    if (major == 5) {
        static constexpr int five[] = {1, 2};
        if (minor == 0 || minor == 1)
            v = five[minor];
        else if (minor == 2)
            v = workstation && x64 ? 3 : serverR2 ? 5 : 4;
    } else if (major == 6) {
        // Major 6 with minor 0 to 4 gives the 32-bit workstation index of each generation.
        static constexpr int six[] = {6, 10, 14, 18, 22};
        if (minor >= 0 && minor <= 4)
            v = six[minor];
    } else if (major == 10) {
        // Major 10 starts at 22 and is split by build below.
        v = 22;
    }
    // Indexes above 5 are adjusted. A server sits two entries after its workstation pair, and a
    // 64-bit variant one entry after its 32-bit one.
    if (v > 5) {
        if (v == 22)
            v = workstation ? (build >= 22000 ? 26 : 22) : (build < 17763 ? 24 : 28);
        else if (!workstation)
            v += 2;
        // For example, major 6 minor 1 as an x64 server gives 10 + 2 = 12, then 13 ("Server 2008
        // R2 64bit").
        if (x64 && v < 28)
            ++v;
    }
    return v;
}

std::string_view WindowsVersionName(int index)
{
    // Negative or too-large indexes give an empty view instead of reading outside the table.
    return index >= 0 && index < static_cast<int>(kWindowsNames.size())
        ? kWindowsNames[static_cast<std::size_t>(index)]
        : std::string_view();
}

RawUTF8 WindowsVersionText(int index, int servicePack, int major, int minor, int build)
{
    // For example, index 10, service pack 1 and 6.1.7601 give "Windows 7 SP1 (6.1.7601)".
    std::string s = "Windows " + std::string(WindowsVersionName(index));
    if (servicePack != 0)
        s += " SP" + std::to_string(servicePack);
    return s + " (" + std::to_string(major) + "." + std::to_string(minor) + "."
        + std::to_string(build) + ")";
}

bool IsWindows32Bit(int index)
{
    // The 32-bit entries are indexes 1, 2, 4 and 5 and the even ones from 6 to 26. Index 0, index
    // 3, the odd ones above 5 and 28 are not.
    switch (index) {
    case 1: case 2: case 4: case 5: case 6: case 8: case 10: case 12: case 14: case 16:
    case 18: case 20: case 22: case 24: case 26:
        return true;
    default:
        return false;
    }
}

const TSystemDescription& SystemDescription()
{
    // Function-local static: DescribeSystemAtStart runs once, on the first call, and C++ makes
    // that initialization thread-safe.
    static const TSystemDescription description = DescribeSystemAtStart();
    return description;
}

// ---- Versions ----------------------------------------------------------------

TFileVersion::TFileVersion(const std::string& fileName, int major, int minor, int release, int build)
    : fFileName(fileName)
{
    // Version numbers are set first; an empty file name leaves the build date at 0.
    SetVersion(major, minor, release, build);
    if (!fileName.empty())
        SetBuildDateTime(FileWriteDateTime(fileName));
}

void TFileVersion::SetVersion(int major, int minor, int release, int build)
{
    Major = major;
    Minor = minor;
    Release = release;
    Build = build;
    Main = std::to_string(major) + "." + std::to_string(minor);
    fDetailed = Main + "." + std::to_string(release) + "." + std::to_string(build);
}

void TFileVersion::SetBuildDateTime(double dateTime)
{
    fBuildDateTime = dateTime;
    // BuildYear is taken from the first four characters of the rendered date. A date of 0 renders
    // empty and leaves BuildYear as it was.
    const std::string iso = DateTimeToIsoTextWithSpace(dateTime);
    if (!iso.empty())
        BuildYear = std::stoi(iso.substr(0, 4));
}

std::uint32_t TFileVersion::Version32() const
{
    // Major goes in the high 16 bits, Minor in the next byte and Release in the low byte; Build is
    // left out. For example, 2.3.4 gives 131072 + 768 + 4 = 131844.
    return (static_cast<std::uint32_t>(Major) << 16) + static_cast<std::uint32_t>(Minor) * 256
        + static_cast<std::uint32_t>(Release);
}

RawUTF8 TFileVersion::BuildDateTimeString() const { return DateTimeToIsoTextWithSpace(fBuildDateTime); }

RawUTF8 TFileVersion::VersionInfo() const
{
    // The file name without folder, then the detailed version (empty when all numbers are 0), then
    // the build date text in parentheses.
    return FileNameOnly(fFileName) + " " + DetailedOrVoid(this) + " (" + BuildDateTimeString() + ")";
}

// Linux builds name their system with "L"; no Windows version index applies.
RawUTF8 TFileVersion::UserAgent() const { return UserAgentText(this, 'L', 0); }

RawUTF8 TFileVersion::GetVersionInfo(const std::string& fileName)
{
    // All numbers are 0, so the detailed part is empty and only the name and the file date remain.
    return TFileVersion(fileName, 0, 0, 0, 0).VersionInfo();
}

RawUTF8 DetailedOrVoid(const TFileVersion* version)
{
    // OR-ing the four numbers gives zero only when each is zero.
    if (!version || (version->Major | version->Minor | version->Release | version->Build) == 0)
        return {};
    return version->Detailed();
}

RawUTF8 UserAgentText(const TFileVersion* version, char osLetter, int osVersion)
{
    if (!version)
        return {};
    std::string s = std::filesystem::path(version->FileName()).stem().string() + "/"
        + DetailedOrVoid(version) + osLetter;
    // Version index 0 is not a 32-bit entry, so UserAgent adds nothing here.
    if (IsWindows32Bit(osVersion))
        s += "32";
    return s;
}

TExeVersion& ExecutableInfo()
{
    // The lock covers both the check and any first initialization, so two first calls cannot both
    // build the record.
    std::lock_guard lock(ExeMutex());
    // Before any InitExecutableInfo call, the record is built with version 0.0.0.0.
    if (!ExeRecord().Version)
        InitExecutableInfoLocked(0, 0, 0, 0);
    return ExeRecord();
}

void InitExecutableInfo(int major, int minor, int release, int build)
{
    // Takes the same lock as ExecutableInfo. Once the record exists, a call keeps it and only
    // replaces the numbers and the texts derived from them.
    std::lock_guard lock(ExeMutex());
    InitExecutableInfoLocked(major, minor, release, build);
}

// ---- Files -------------------------------------------------------------------

void SplitFileNameExt(std::string_view fileName, std::string& ext, std::string& name)
{
    // Walks back from the end counting characters, not bytes: UTF-8 continuation bytes (10xxxxxx)
    // pass without being counted.
    std::size_t i = fileName.size();
    int chars = 0;  // characters passed after position i
    while (i > 0) {
        const char c = fileName[i - 1];
        if (c == '.' || c == '/' || c == '\\')
            break;
        // A 17th character ends the search with chars at 17, which rules out an extension below.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++chars > 16)
            break;
        --i;
    }
    // An extension needs a dot within the last 16 characters. For example, "photo.jpeg" stops at i
    // 6 with chars 4, giving name "photo" and ext ".jpeg". ".bashrc" gives an empty name and ext
    // ".bashrc".
    if (i > 0 && fileName[i - 1] == '.' && chars <= 16) {
        name = std::string(fileName.substr(0, i - 1));
        std::string_view rest = fileName.substr(i - 1);
        std::size_t end = 0;
        // Takes the dot and at most 20 following characters, each with its continuation bytes.
        for (int n = 0; end < rest.size() && n <= 20; ++n) {
            ++end;
            while (end < rest.size() && (static_cast<unsigned char>(rest[end]) & 0xC0) == 0x80)
                ++end;
        }
        ext = std::string(rest.substr(0, end));
    } else {
        // Reaching a slash, a backslash or the start first, or too long a tail, means no
        // extension: the whole text is the name.
        name = std::string(fileName);
        ext.clear();
    }
}

int DetectTextEncoding(const void* text, std::size_t len)
{
    const auto* p = static_cast<const unsigned char*>(text);
    // Null input, or fewer than 4 bytes, is reported as plain text even if a signature would fit.
    if (!p || len < 4)
        return 2;
    if (p[0] == 0xFF && p[1] == 0xFE)
        return 0;
    if (p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return 1;
    return 2;
}

namespace {

// Reads an open file to its end into bytes; false on a read error. Throws
// std::bad_alloc for a file larger than the memory.
bool ReadToEnd(int fd, std::size_t reportedSize, std::string& bytes)
{
    // One byte beyond the size the file reports, so the end shows at once.
    bytes.resize(reportedSize > 0 ? reportedSize + 1 : 4096);
    // length counts the bytes read so far; the string is cut to it at the end.
    std::size_t length = 0;
    for (;;) {
        // Pseudo-files report size 0 and start at 4096 bytes, and a full buffer doubles, so a file
        // that grew since fstat is still read whole. A reported 100 bytes gives a 101-byte buffer,
        // one read of 100, then a read of 0 that ends the loop without growing.
        if (length == bytes.size())
            bytes.resize(bytes.size() * 2);
        // A read interrupted by a signal (EINTR) is retried; any other error fails.
        const ssize_t n = ::read(fd, bytes.data() + length, bytes.size() - length);
        if (n > 0)
            length += static_cast<std::size_t>(n);
        else if (n == 0)
            break;
        else if (errno != EINTR)
            return false;
    }
    bytes.resize(length);
    return true;
}

} // namespace

bool ReadRegularFile(const std::string& fileName, std::string& bytes)
{
    // Cleared first, so a failed open returns an empty buffer.
    bytes.clear();
    // Without O_NONBLOCK the open of a FIFO waits for a writer.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // fstat on the open descriptor checks the file actually opened, so FIFOs, devices and folders
    // fail here.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        try {
            // A negative st_size is treated as unknown, like 0.
            ok = ReadToEnd(fd, st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0, bytes);
        } catch (const std::bad_alloc&) { // a file larger than the memory
            ok = false;
        }
    }
    ::close(fd);
    // Swapping with an empty string frees the buffer's memory, not just its length.
    if (!ok)
        std::string().swap(bytes);
    return ok;
}

std::string ReplaceableFileTarget(const std::string& fileName, int& error)
{
    // Links are followed by hand, so that one leading nowhere yet still names
    // the file to be made.
    std::string target = fileName;
    struct stat st {};
    // Each pass calls lstat on the current name, so a link is examined itself rather than
    // followed.
    for (int depth = 0;; ++depth) {
        if (::lstat(target.c_str(), &st) != 0) {
            // A missing file ends the walk with its name: that is the file a save creates,
            // possibly where a dangling link points.
            if (errno == ENOENT)
                return target;
            error = errno;
            return {};
        }
        if (!S_ISLNK(st.st_mode))
            break;
        // A chain of more than 40 links counts as a loop.
        if (depth == 40) {
            error = ELOOP;
            return {};
        }
        // readlink writes no terminating zero; n is the length, so the buffer is cut to n.
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0) {
            error = errno;
            return {};
        }
        link.resize(static_cast<std::size_t>(n));
        const std::size_t slash = target.rfind('/');
        // A relative link is resolved against the folder of the link itself; for example, "/a/b"
        // pointing to "c" gives "/a/c".
        target = link.starts_with('/') || slash == std::string::npos ? link : target.substr(0, slash + 1) + link;
    }
    if (!S_ISREG(st.st_mode)) {
        // A folder reports EISDIR; sockets, devices and other non-regular files report EINVAL.
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return {};
    }
    // When FileIsReadOnly reports the file read-only, errno at that point is returned in error.
    if (FileIsReadOnly(target.c_str(), st)) {
        error = errno;
        return {};
    }
    return target;
}

int CreateFileBeside(const std::string& target, std::string& created)
{
    // 36 symbols, so each of the 8 positions draws one of 36 values.
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // The generator is shared by every caller; this lock serialises its use.
    static std::mutex randomLock;
    static std::mt19937 random{std::random_device{}()};
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    // 13 is the added ".", 8 random symbols and ".tmp". For example, a 250-byte name plus 13
    // exceeds a NAME_MAX of 255, so the short name in the same folder is used.
    const bool fits = target.size() - folder.size() + 13 <= NAME_MAX;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string part(8, '0');
        {
            std::lock_guard lock(randomLock);
            for (char& c : part)
                c = digits[random() % 36];
        }
        created = fits ? target + "." + part + ".tmp" : folder + "calidrex-" + part + ".tmp";
        // O_EXCL fails with EEXIST if the name exists, and O_NOFOLLOW refuses a link in its place;
        // 0666 is reduced by the process umask.
        const int fd = ::open(created.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Success, or any error other than a name clash, returns at once; a clash draws a new
        // name, up to 100 times.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    // Reached only after 100 names that all existed.
    errno = EEXIST;
    return -1;
}

RawUTF8 AnyTextFileToRawUTF8(const std::string& fileName, bool assumeUtf8)
{
    std::string bytes;
    // Unreadable files and empty files both give empty text.
    if (!ReadRegularFile(fileName, bytes) || bytes.empty())
        return {};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    switch (DetectTextEncoding(p, n)) {
    case 0:
        // Skips the 2 signature bytes; halving drops an odd trailing byte.
        return Utf16LeToUtf8(p + 2, (n - 2) / 2);
    case 1:
        // Drops the 3 signature bytes.
        return bytes.substr(3);
    default:
        if (assumeUtf8)
            return bytes;
        return cp1252::DecodeToUtf8(bytes);
    }
}

TFindFiles FindFilesFromSearch(const std::string& folder, const std::filesystem::directory_entry& e)
{
    TFindFiles f;
    // The folder text is joined as given, without adding a separator.
    f.Name = folder + e.path().filename().string();
    std::error_code ec;
    // Folders get bit 0x10 and keep size 0. For a file whose size query fails, file_size returns
    // the all-ones value, which becomes -1 here.
    if (e.is_directory(ec))
        f.Attr |= 0x10;
    else
        f.Size = static_cast<std::int64_t>(e.file_size(ec));
    struct stat st {};
    // Bit 0x01 is set when stat fails or FileIsReadOnly reports the entry read-only.
    if (::stat(e.path().c_str(), &st) != 0 || FileIsReadOnly(e.path().c_str(), st))
        f.Attr |= 0x01;
    // The write time as a local day count; 0 when it cannot be read.
    f.Timestamp = FileWriteDateTime(e.path().string());
    return f;
}

int CharsetOfCodePage(int codePage)
{
    switch (codePage) {
    case 874: return 222;
    case 932: return 128;
    case 936: return 134;
    case 949: return 129;
    case 1250: return 238;
    case 1251: return 204;
    case 1253: return 161;
    case 1254: return 162;
    case 1255: return 177;
    case 1256: return 178;
    case 1257: return 186;
    case 1258: return 163;
    default: return 0;
    }
}

bool IsContentCompressed(const void* data, std::size_t len)
{
    // Needs more than 8 bytes, because the checks below read 4 bytes at offset 4.
    if (!data || len <= 8)
        return false;
    static constexpr const char* kFour[] = {
        "\x49\x49\x2A\x00", "\x4D\x4D\x00\x2A", "\x4D\x4D\x00\x2B", "\x50\x4B\x03\x04",
        "\x04\x22\x4D\x18", "Rar!", "ISc(", "MSCF", "GIF8", "fLaC", "RIFF", "wOFF", "\x89PNG",
        "\xFF\x4C\x5A\x4D", "\x21\x3C\x61\x72", "\x30\x26\xB2\x75", "moov", "\x5F\x27\xA8\x89",
        "\xD7\xCD\xC6\x9A", "\xA5\xA5\xA5\xA5", "\xA5\xA5\xAB\xA5", "\x51\x10\xA5\xAB",
        "\xAB\xA5\xA5\xAB", "\x37\x7A\xBC\xAF", "\x00\x00\x01\xB7", "\x00\x00\x01\xBA",
        "\xCE\xCE\xCE\xCE", "\xED\xAB\xEE\xDB", "\xD0\xCF\x11\xE0"};
    static constexpr const char* kThree[] = {"\x1F\x8B\x08", "ID3", "\x49\x20\x49", "CWS", "FWS",
                                             "ZWS", "FLV", "BZh", "\xFF\xD8\xFF"};
    const auto* p = static_cast<const char*>(data);
    // Four-byte signatures at the start come first, then three-byte ones.
    for (const char* sig : kFour)
        if (std::memcmp(p, sig, 4) == 0)
            return true;
    for (const char* sig : kThree)
        if (std::memcmp(p, sig, 3) == 0)
            return true;
    // These two signatures sit at offset 4 rather than 0.
    if (std::memcmp(p + 4, "ftyp", 4) == 0 || std::memcmp(p + 4, "moov", 4) == 0)
        return true;
    // memcpy reads possibly unaligned words in the machine's byte order.
    std::uint32_t w1, w2, w3;
    std::memcpy(&w2, p + 4, 4);
    // When the word at offset 4 is 1 and at least 12 bytes exist, the data counts as compressed
    // when the words at offsets 0 and 8 differ.
    if (w2 == 1 && len >= 12) {
        std::memcpy(&w1, p, 4);
        std::memcpy(&w3, p + 8, 4);
        return w1 != w3;
    }
    return false;
}

double UnixTimeToLocalDateTime(std::int64_t unixSeconds)
{
    const auto t = static_cast<std::time_t>(unixSeconds);
    std::tm tm {};
    // Splits the time into local calendar fields, so the time zone and daylight saving apply.
    localtime_r(&t, &tm);
    // Calendar date to days since 1970-01-01; kUnixEpochDays then shifts to the 1899-12-30 origin.
    // For example, Unix time 0 in a UTC zone gives day 25569 and time 0.
    const std::int64_t days = DaysFromCivil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                                            static_cast<unsigned>(tm.tm_mday));
    // The time of day is passed as milliseconds.
    return DayTimeToDateTime(days + kUnixEpochDays, (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) * 1000.0);
}

} // namespace qul
