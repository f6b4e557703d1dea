// Building a module's model from its sources, and the per-module cache.

#include "crash/KrlFunctionParser.h"
#include "crash/KrlMapFile.h"
#include "crash/KrlMapFileInternal.h"
#include "crash/KrlSettingsKeys.h"
#include "crash/KrlTools.h"

#include <link.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace krl {

// An empty file counts as missing, so ReadDebugFiles moves on to its next candidate instead of
// parsing nothing.
bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    // A named pipe or a device beside a module is refused, never waited on.
    return ReadRegularFile(path, bytes) && !bytes.empty();
}

std::string_view OwnSettingsResource()
{
    // Gives the program's settings resource as a character view over the same bytes.
    const auto res = ProgramSettingsResource();
    return {reinterpret_cast<const char*>(res.data()), res.size()};
}

// Tries each source in turn until one yields data: the packed section of the ELF image, ReadTd32
// with true, DWARF from the image, the debug files beside the module, then ReadTd32 with false.
// onlyAcceptKrlFile limits this to packed containers. A replaced module (besideFiles false) skips
// every source that reads the files on disk.
TMapFile::TMapFile(bool valid, const std::string& streamBuf, const std::string& moduleFileName,
                   TAddress hInstance, bool codeOnly, bool onlyAcceptKrlFile, const std::string& imageFile)
{
    FValid = valid;
    if (!valid)
        return;
    // A packed stream fills the model alone: the bases stay 0 and no file names are set, so its
    // addresses stay relative.
    if (!streamBuf.empty()) {
        FValid = ReadPackedDebugInfo(*this, streamBuf);
        return;
    }
    FCodeOnly = codeOnly;
    FMapFileName = moduleFileName;
    FHInstance = hInstance;
    // Both bases are the load bias, so every relative address a reader adds becomes absolute in
    // this process.
    FBaseOfCode = FBaseOfData = hInstance;
    const std::string& image = imageFile.empty() ? moduleFileName : imageFile;
    const bool besideFiles = image == moduleFileName; // the files on disk are the module's own
    const TAddress top = ElfTopOfCode(image);
    // A zero top skips the ELF-only sources and leaves FModuleFileName empty and FTopOfCode 0,
    // which lets the last public and line entry own every higher address.
    if (top != 0) {
        FModuleFileName = moduleFileName;
        FTopOfCode = FBaseOfCode + top;
    }
    // The sources in turn; one that has nothing leaves the model to the next.
    std::string packed;
    bool found = top != 0 && ReadElfSection(image, kPackedSectionName, packed)
        && ReadPackedDebugInfo(*this, packed);
    if (!found && !onlyAcceptKrlFile && besideFiles)
        found = ReadTd32(true, 1, 0, *this);
    if (!found && !onlyAcceptKrlFile && top != 0)
        found = ReadDwarfDebugInfo(image, *this);
    if (!found && besideFiles)
        found = ReadDebugFiles(onlyAcceptKrlFile);
    if (!found && !onlyAcceptKrlFile && besideFiles)
        found = ReadTd32(false, 1, 0, *this);
    // A model that no source filled is invalid, which keeps it out of the cache.
    FValid = found;
    // Readers may add line entries out of address order, while FindLine's search needs them
    // ascending.
    if (!FLItems.empty())
        OrderLines(0, LineCount() - 1);
}

bool TMapFile::ReadDebugFiles(bool onlyAcceptKrlFile)
{
    // Base name: without the extension of the file name (a folder's dot does not count).
    std::string base = FMapFileName;
    const auto slash = base.find_last_of('/');
    const auto dot = base.find_last_of('.');
    // Only '/' counts as a folder separator: "/opt/app/tool.so" gives "/opt/app/tool", while
    // "/opt/v1.2/tool" is kept whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        base.resize(dot);
    std::string bytes;
    // A readable .map file ends the search whatever ParseMapText finds; a .krl file counts only if
    // it unpacks.
    if (!onlyAcceptKrlFile && ReadWholeFile(base + ".map", bytes)) {
        ParseMapText(bytes, *this);
        return true;
    }
    if (ReadWholeFile(base + ".krl", bytes) && ReadPackedDebugInfo(*this, bytes))
        return true;
    return !onlyAcceptKrlFile && ReadJdbgFile(base + ".jdbg", *this);
}

namespace {

// Entries are keyed by loaderName; time and imageBase decide whether the stored model is still
// current.
struct TMapFileCacheEntry {
    std::int64_t time = 0; // of the file read
    TAddress imageBase = 0;
    std::shared_ptr<const TMapFile> mf;
    std::string loaderName; // as the loader names the module; empty for the program
    std::string fileRead;   // the path it was read by
};

std::mutex& CacheLock()
{
    // Being function-local, the lock is built on first call, whatever the order of static
    // initialization.
    static std::mutex lock;
    return lock;
}

std::vector<TMapFileCacheEntry>& Cache()
{
    // Function-local for the same reason as the lock.
    static std::vector<TMapFileCacheEntry> cache;
    return cache;
}

std::int64_t FileTime(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    // Returns the modification time in nanoseconds, or -1 when stat fails.
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

struct TModuleQuery {
    TAddress address = 0;
    TAddress bias = 0;
    std::string name;
    bool found = false;
};

// Callback for dl_iterate_phdr: the module whose PT_LOAD segment covers the address wins, and
// returning 1 stops the walk. dlpi_addr is the load bias added to each p_vaddr.
int FindModule(dl_phdr_info* info, std::size_t, void* arg)
{
    auto* q = static_cast<TModuleQuery*>(arg);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        const TAddress low = info->dlpi_addr + ph.p_vaddr;
        if (ph.p_type == PT_LOAD && q->address >= low && q->address - low < ph.p_memsz) {
            q->bias = info->dlpi_addr;
            q->name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            q->found = true;
            return 1;
        }
    }
    return 0;
}

std::string SelfExe()
{
    char buf[4096];
    // readlink does not terminate the string, so its returned length is used instead.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

std::shared_ptr<const TMapFile> Invalid()
{
    // Invalid models are created fresh and never cached.
    return std::make_shared<TMapFile>(false, std::string(), std::string(), 0, false, false);
}

} // namespace

std::shared_ptr<const TMapFile> MapFileForAddress(TAddress address)
{
    TModuleQuery q;
    // Address 0 stands for the module holding this function, which is this library.
    q.address = address != 0 ? address : reinterpret_cast<TAddress>(&MapFileForAddress);
    dl_iterate_phdr(FindModule, &q);
    if (!q.found)
        return Invalid();
    // One lock around lookup-or-create; models are shared, so a replaced entry
    // stays alive for whoever still holds it.
    std::lock_guard<std::mutex> guard(CacheLock());
    auto& cache = Cache();
    // An entry with the same loader name is reused only while its file time and bias are
    // unchanged. Otherwise it is removed by swapping in the last entry, and the model is rebuilt
    // below.
    for (std::size_t i = 0; i < cache.size(); ++i) {
        if (cache[i].loaderName != q.name)
            continue;
        if (cache[i].time == FileTime(cache[i].fileRead) && cache[i].imageBase == q.bias)
            return cache[i].mf;
        cache[i] = std::move(cache.back());
        cache.pop_back();
        break;
    }
    // The module's file as mapped: a file replaced since it was loaded is read
    // through /proc, and one that cannot be read gives no names at all rather
    // than those of the file that took its place.
    std::string name, file;
    if (!OwnMappedFile(q.address, name, file)) {
        name = q.name.empty() ? SelfExe() : q.name;
        file = name;
    }
    if (name.empty() || file.empty())
        return Invalid();
    // codeOnly is true, so cached models keep no data segments or publics.
    auto mf = std::make_shared<const TMapFile>(true, std::string(), name, q.bias, true, false, file);
    // Invalid models are not stored, so a module without debug information is searched again on
    // each call, while the lock is held.
    if (mf->IsValid())
        cache.push_back({FileTime(file), q.bias, mf, q.name, file});
    return mf;
}

void ClearMapFileCache()
{
    std::lock_guard<std::mutex> guard(CacheLock());
    Cache().clear();
}

bool DebugInfoOfAddress(TAddress address, TAddress callerAddress, TDebugInfo& info)
{
    // An address of 0 falls back to callerAddress.
    if (address == 0)
        address = callerAddress;
    if (address == 0)
        return false;
    const auto mf = MapFileForAddress(address);
    if (!mf->IsValid())
        return false;
    info.ModuleName = mf->ModuleFileName();
    info.UnitName = mf->FindSegment(true, address).Unit_;
    const TMfPublic p = mf->FindPublic(address);
    info.PublicName = p.Name;
    info.PublicAddress = p.Address;
    // FindLine's -1 (line numbers expected but none present) is reported as 0.
    info.Line = std::max(mf->FindLine(address), 0);
    return true;
}

std::string ProcNameOfAddress(TAddress address)
{
    const auto mf = MapFileForAddress(address);
    if (!mf->IsValid())
        return {};
    const TMfPublic p = mf->FindPublic(address);
    // Only an address that is exactly a public's start gets a name; one inside a routine gives an
    // empty string.
    if (!p.IsValid || p.Address != address)
        return {};
    const std::string unit = mf->FindSegment(true, p.Address).Unit_;
    std::string text = unit.empty() ? p.Name : unit + "." + p.Name;
    // A name containing '%' gets the module's file name appended in parentheses.
    if (text.find('%') != std::string::npos)
        text += " (" + WithoutFolder(mf->ModuleFileName()) + ")";
    return text;
}

void LineOfAddressCached(TAddress procAddress, int& line, TAddress& lowest, TAddress& end)
{
    // line, lowest and end are the caller's cache of the last answer. An address in [lowest, end)
    // with a non-zero line is answered without a lookup, and a hit stores end as the next line
    // entry's address.
    if (procAddress == 0 || (line != 0 && lowest <= procAddress && procAddress < end))
        return;
    const auto mf = MapFileForAddress(procAddress);
    if (!mf->IsValid())
        return;
    line = std::max(mf->FindLine(procAddress, end), 0);
    lowest = procAddress;
}

void InstallMapFileHooks()
{
    DisassemblyHooks().Name = ProcNameOfAddress;
    // The hook's cache variables are new on each call, so every call looks the address up again.
    DisassemblyHooks().Line = [](TAddress address) {
        int line = 0;
        TAddress lowest = 0, end = 0;
        LineOfAddressCached(address, line, lowest, end);
        return line;
    };
}

} // namespace krl
