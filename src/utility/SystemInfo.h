#pragma once
// Description of the machine and the running executable, and small file
// routines: file versions, file-name splitting, text-file encodings,
// compressed-content sniffing, the GDI character set of a code page.

#include "utility/Crc.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <string_view>

namespace qul {

using RawUTF8 = std::string;

// ---- Operating system ---------------------------------------------------------

// Index into the Windows version names (0 = not recognised): major.minor and
// build as the system reports them, `workstation` for product type 1,
// `x64` for processor architecture 9, `serverR2` for system metric 89 not 0.
int WindowsVersionIndex(int major, int minor, int build, bool workstation, bool x64, bool serverR2);
// The name of a version index ("10 64bit"); empty outside the table.
std::string_view WindowsVersionName(int index);
// "Windows <name> SP<n> (<major>.<minor>.<build>)", without " SP<n>" for 0.
RawUTF8 WindowsVersionText(int index, int servicePack, int major, int minor, int build);
// True for the indexes of the 32-bit Windows versions.
bool IsWindows32Bit(int index);

// Filled once at start-up from uname, /proc and /sys.
struct TSystemDescription {
    int OSVersion = 0;        // Windows version index; 0 on Linux
    RawUTF8 OSVersionText;    // "Linux <release> (<machine>)"
    RawUTF8 WineVersionText;  // always empty here
    RawUTF8 CpuInfoText;      // "<n> x <model> (<machine>)"
    RawUTF8 BiosInfoText;     // "<vendor> <product> <version>"
};
const TSystemDescription& SystemDescription();

// ---- Versions ----------------------------------------------------------------

// Version of a file. Linux files carry no version resource: the numbers are the
// given ones and the build date is the file's last-write time.
class TFileVersion {
public:
    TFileVersion(const std::string& fileName, int major, int minor, int release, int build);

    int Major = 0, Minor = 0, Release = 0, Build = 0;
    int BuildYear = 0;
    std::string Main;  // "major.minor"
    RawUTF8 CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright,
        OriginalFilename, ProductName, ProductVersion, Comments;

    void SetVersion(int major, int minor, int release, int build);
    std::uint32_t Version32() const;
    const std::string& Detailed() const { return fDetailed; }
    const std::string& FileName() const { return fFileName; }
    double BuildDateTime() const { return fBuildDateTime; }
    void SetBuildDateTime(double dateTime);

    RawUTF8 BuildDateTimeString() const;
    RawUTF8 VersionInfo() const;
    RawUTF8 UserAgent() const;
    static RawUTF8 GetVersionInfo(const std::string& fileName);

private:
    std::string fDetailed;
    std::string fFileName;
    double fBuildDateTime = 0;  // days since 1899-12-30, local time
};

// `fDetailed` when the version exists and any number is not zero, else empty.
RawUTF8 DetailedOrVoid(const TFileVersion* version);
// "<name>/<detailed><letter>" plus "32" for 32-bit Windows versions; empty
// without a version. `name` is the file name without folder and extension.
RawUTF8 UserAgentText(const TFileVersion* version, char osLetter, int osVersion);

struct TExeVersion {
    RawUTF8 ProgramName;       // file name without extension
    RawUTF8 ProgramFullSpec;   // "<file> <detailed> (<build date>)"
    std::string ProgramFileName, ProgramFilePath, InstanceFileName;
    std::unique_ptr<TFileVersion> Version;
    RawUTF8 Host, User;
    THash128Rec Hash{};
};

// The running executable; described on first use.
TExeVersion& ExecutableInfo();
void InitExecutableInfo(int major, int minor, int release, int build);

// ---- Files -------------------------------------------------------------------

// Splits "name.ext"; the extension keeps its "." and at most 20 characters
// after it. The search backwards stops at "/", "\" or after 16 characters.
void SplitFileNameExt(std::string_view fileName, std::string& ext, std::string& name);

// 0 UTF-16 LE signature, 1 UTF-8 signature, 2 anything else (also under 4 bytes).
int DetectTextEncoding(const void* text, std::size_t len);

// The whole content of a regular file, read up to its end (its size may change
// meanwhile, and pseudo-files report none). False, with `bytes` empty, when the
// file cannot be opened or read or is not a regular file (a FIFO, a device or a
// folder); opening never waits for a writer.
bool ReadRegularFile(const std::string& fileName, std::string& bytes);

// The file a save to `fileName` replaces: the one a link leads to (the link
// stays), or the name itself when nothing is there. Empty, with `error` set,
// when what is there is not a regular file or may not be written: its mode
// bits count for the superuser too.
std::string ReplaceableFileTarget(const std::string& fileName, int& error);

// Creates an empty file of a name of its own beside `target`, exclusively and
// without following a link: the target's name with "." eight random letters and
// digits and ".tmp" added, or a short name in its folder when that would be too
// long. The descriptor, or -1 with errno set.
int CreateFileBeside(const std::string& target, std::string& created);

// The file's text as UTF-8: signatures removed, UTF-16 converted, other text
// taken as UTF-8 when `assumeUtf8` else converted from Windows-1252. Empty when
// the file cannot be read (ReadRegularFile).
RawUTF8 AnyTextFileToRawUTF8(const std::string& fileName, bool assumeUtf8);

// One found file.
struct TFindFiles {
    std::string Name;
    std::int32_t Attr = 0;
    std::int64_t Size = 0;
    double Timestamp = 0;  // local time, days since 1899-12-30
};
TFindFiles FindFilesFromSearch(const std::string& folder, const std::filesystem::directory_entry& e);
// "<name> <size as 1.5 KB> <YYMMDDhhmmss>", at most 255 bytes.
std::string FindFilesToShortText(const TFindFiles& file);

// One mounted disk partition, and the system use at one moment (the layouts the
// JSON registry knows from start-up).
struct TDiskPartition {
    std::string name;
    std::u16string mounted;
    std::uint64_t size = 0;
};
using TDiskPartitions = std::vector<TDiskPartition>;
struct TSystemUseData {
    double Timestamp = 0;
    float Kernel = 0;
    float User = 0;
    std::uint32_t WorkDB = 0;
    std::uint32_t VirtualKB = 0;
};
using TSystemUseDataDynArray = std::vector<TSystemUseData>;

// GDI character set of a Windows code page; 0 for any other.
int CharsetOfCodePage(int codePage);

// True when the data starts with the signature of an already compressed format.
bool IsContentCompressed(const void* data, std::size_t len);

// Days since 1899-12-30 of a Unix time, in local time.
double UnixTimeToLocalDateTime(std::int64_t unixSeconds);

} // namespace qul
