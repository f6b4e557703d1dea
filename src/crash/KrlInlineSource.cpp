/*
 * Maps an address in an ELF file to a line of the program's own sources that was inlined into a
 * function written elsewhere, using libdw. UnitAt finds the compile unit that covers the address,
 * FunctionScopes collects the enclosing real and inlined functions, and OwnSourceAt pairs each
 * function with a line. That line comes from the line table for the innermost function and from
 * its callee's call site for every other. Unit ranges and each unit's source folders are read once
 * and cached in TData for later lookups.
 */
#include "crash/KrlInlineSource.h"

#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

namespace krl {

namespace {

// Folders compare as written out plainly ("build/../src" is "src").
std::string NormalFolderOf(const std::string& path)
{
    // For example, "build/../src/a.cpp" normalizes to "src/a.cpp", whose parent folder is "src".
    return std::filesystem::path(path).lexically_normal().parent_path().string();
}

// With no "/", rfind gives npos, and npos + 1 wraps to 0, so the whole string is returned.
std::string PlainFileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool IsSourceFileName(const std::string& path)
{
    const auto dot = path.rfind('.');
    // A dot followed later by a "/" belongs to a folder name, as in "x.d/file", so such a path has
    // no extension. The extension list is case-sensitive and holds no header extensions.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return false;
    const std::string ext = path.substr(dot + 1);
    for (const char* known : {"c", "cc", "cpp", "cxx", "c++", "cp", "C", "CPP"})
        if (ext == known)
            return true;
    return false;
}

// A function's name as its mangled name reads, else its plain name; the
// declaration and the abstract function are looked into.
std::string NameOfFunction(Dwarf_Die* die)
{
    // Linkage names come first and are demangled. When demangling fails, the mangled text is kept.
    // The _integrate lookup follows the DIE's abstract origin and specification.
    Dwarf_Attribute attr;
    for (int code : {DW_AT_linkage_name, DW_AT_MIPS_linkage_name})
        if (dwarf_attr_integrate(die, code, &attr) != nullptr)
            if (const char* linkage = dwarf_formstring(&attr)) {
                int status = 0;
                char* text = abi::__cxa_demangle(linkage, nullptr, nullptr, &status);
                std::string name = status == 0 && text != nullptr ? text : linkage;
                std::free(text);
                return name;
            }
    if (dwarf_attr_integrate(die, DW_AT_name, &attr) != nullptr)
        if (const char* name = dwarf_formstring(&attr))
            return name;
    return {};
}

int DieUnsigned(Dwarf_Die* die, int code)
{
    Dwarf_Attribute attr;
    Dwarf_Word value = 0;
    // Returns 0 when the attribute is absent, is not an unsigned constant, or does not fit in an
    // int.
    if (dwarf_attr(die, code, &attr) == nullptr || dwarf_formudata(&attr, &value) != 0 || value > 0x7fffffff)
        return 0;
    return int(value);
}

struct TInlinePosition {
    std::string path;
    int line = 0;
    std::size_t function = 0; // index into the chain of functions
};

struct TUnitRange {
    Dwarf_Addr low = 0, high = 0;
    Dwarf_Off die = 0;
};

// The function holding an address and the functions inlined into it there,
// outermost first. Definitions stand at unit level or in namespaces.
void FunctionScopes(Dwarf_Die* parent, Dwarf_Addr address, std::vector<Dwarf_Die>& scopes, int depth)
{
    Dwarf_Die child;
    // The depth limit of 64 bounds the recursion on deeply nested or cyclic trees.
    if (depth > 64 || dwarf_child(parent, &child) != 0)
        return;
    // A subprogram is taken only while nothing has been found yet, and the other scope tags only
    // inside one. Lexical, try and catch blocks are entered but not recorded. The first matching
    // child ends the search, so siblings after it are never looked at.
    do {
        const int tag = dwarf_tag(&child);
        if (tag == DW_TAG_namespace) {
            FunctionScopes(&child, address, scopes, depth + 1);
            if (!scopes.empty())
                return;
        } else if ((tag == DW_TAG_subprogram ? scopes.empty() : !scopes.empty())
                   && (tag == DW_TAG_subprogram || tag == DW_TAG_inlined_subroutine || tag == DW_TAG_lexical_block
                       || tag == DW_TAG_try_block || tag == DW_TAG_catch_block)
                   && dwarf_haspc(&child, address) > 0) {
            if (tag == DW_TAG_subprogram || tag == DW_TAG_inlined_subroutine)
                scopes.push_back(child);
            FunctionScopes(&child, address, scopes, depth + 1);
            return;
        }
    } while (dwarf_siblingof(&child, &child) == 0);
}

} // namespace

struct TInlineSourceReader::TData {
    int fd = -1;
    Dwarf* dwarf = nullptr;
    bool rangesRead = false;
    std::vector<TUnitRange> ranges;
    std::map<Dwarf_Off, std::vector<std::string>> sourceFolders; // per unit

    bool UnitAt(Dwarf_Addr address, Dwarf_Die& unit)
    {
        // The ranges of every unit are gathered on the first lookup only. A later lookup scans
        // them in order and takes the first range that holds the address.
        if (!rangesRead) {
            rangesRead = true;
            Dwarf_Off offset = 0, next = 0;
            std::size_t headerSize = 0;
            while (dwarf_nextcu(dwarf, offset, &next, &headerSize, nullptr, nullptr, nullptr) == 0) {
                Dwarf_Die cu;
                if (dwarf_offdie(dwarf, offset + headerSize, &cu) != nullptr) {
                    Dwarf_Addr base = 0, start = 0, end = 0;
                    for (std::ptrdiff_t at = 0; (at = dwarf_ranges(&cu, at, &base, &start, &end)) > 0;)
                        if (end > start)
                            ranges.push_back({start, end, offset + headerSize});
                }
                offset = next;
            }
        }
        for (const TUnitRange& r : ranges)
            if (address >= r.low && address < r.high)
                return dwarf_offdie(dwarf, r.die, &unit) != nullptr;
        return false;
    }

    const std::vector<std::string>& SourceFolders(Dwarf_Die& unit)
    {
        // try_emplace fills the entry only when the unit is new. If dwarf_getsrcfiles fails, an
        // empty list stays cached for that unit.
        const auto [it, added] = sourceFolders.try_emplace(dwarf_dieoffset(&unit));
        Dwarf_Files* files = nullptr;
        std::size_t count = 0;
        if (added && dwarf_getsrcfiles(&unit, &files, &count) == 0)
            for (std::size_t i = 0; i < count; ++i) {
                const char* path = dwarf_filesrc(files, i, nullptr, nullptr);
                if (path != nullptr && IsSourceFileName(path)) {
                    const std::string folder = NormalFolderOf(path);
                    if (std::find(it->second.begin(), it->second.end(), folder) == it->second.end())
                        it->second.push_back(folder);
                }
            }
        return it->second;
    }
};

TInlineSourceReader::TInlineSourceReader(const std::string& elfPath) : fData(std::make_unique<TData>())
{
    // If open fails, fd stays -1 and dwarf stays null, and every OwnSourceAt call then returns
    // false.
    fData->fd = ::open(elfPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fData->fd >= 0)
        fData->dwarf = dwarf_begin(fData->fd, DWARF_C_READ);
}

TInlineSourceReader::~TInlineSourceReader()
{
    if (fData->dwarf != nullptr)
        dwarf_end(fData->dwarf);
    if (fData->fd >= 0)
        ::close(fData->fd);
}

bool TInlineSourceReader::IsOwnSource(const std::string& path, const std::vector<std::string>& sourceFolders)
{
    // Any C or C++ source file counts, wherever it is. A header counts only when it lies in a
    // folder that holds one of the unit's sources.
    return IsSourceFileName(path)
        || std::find(sourceFolders.begin(), sourceFolders.end(), NormalFolderOf(path)) != sourceFolders.end();
}

bool TInlineSourceReader::OwnSourceAt(TAddress fileAddress, TInlinedSource& found)
{
    Dwarf_Die unit;
    if (fData->dwarf == nullptr || !fData->UnitAt(fileAddress, unit))
        return false;
    // The functions from the innermost inlined one out to the real one, and
    // the position in each: the line-table row in the innermost, the call
    // site of the one inside it in every other.
    std::vector<Dwarf_Die> scopes;
    FunctionScopes(&unit, fileAddress, scopes, 0);
    // Reversing puts the innermost function at chain[0]. The pointers point into scopes, so scopes
    // must not change after this.
    std::vector<Dwarf_Die*> chain;
    for (auto it = scopes.rbegin(); it != scopes.rend(); ++it)
        chain.push_back(&*it);
    std::vector<TInlinePosition> positions;
    // A chain of one has no inlined call and leaves positions empty, which makes the function
    // return false.
    if (chain.size() > 1) {
        if (Dwarf_Line* row = dwarf_getsrc_die(&unit, fileAddress)) {
            int line = 0;
            const char* path = dwarf_linesrc(row, nullptr, nullptr);
            if (path != nullptr && dwarf_lineno(row, &line) == 0)
                positions.push_back({path, line, 0});
        }
        Dwarf_Files* files = nullptr;
        std::size_t fileCount = 0;
        if (dwarf_getsrcfiles(&unit, &files, &fileCount) != 0)
            files = nullptr;
        // The call site of chain[k] lies in the function that contains it, so its position belongs
        // to function k + 1. A call file index outside the table adds no position.
        for (std::size_t k = 0; files != nullptr && k + 1 < chain.size(); ++k) {
            const int index = DieUnsigned(chain[k], DW_AT_call_file);
            const char* path = std::size_t(index) < fileCount ? dwarf_filesrc(files, std::size_t(index), nullptr, nullptr)
                                                              : nullptr;
            if (path != nullptr)
                positions.push_back({path, DieUnsigned(chain[k], DW_AT_call_line), k + 1});
        }
    }
    // Nothing to add when the frame's own position (the outermost) is the program's.
    if (positions.empty() || positions.back().function + 1 != chain.size())
        return false;
    // For example, with three functions, all positions resolved gives function indices 0, 1 and 2.
    // The last index, 2, plus one equals the chain size, so the outermost position is present and
    // is tested here.
    const std::vector<std::string>& folders = fData->SourceFolders(unit);
    if (IsOwnSource(positions.back().path, folders))
        return false;
    // The positions go from innermost outward, so the first own-source position with a positive
    // line is the deepest one.
    for (const TInlinePosition& p : positions) {
        if (p.line <= 0 || !IsOwnSource(p.path, folders))
            continue;
        Dwarf_Die* function = chain[p.function];
        found.file = PlainFileNameOf(p.path);
        found.line = p.line;
        found.function = NameOfFunction(function);
        // firstLine falls back to 0 when the declaration line is unknown or lies after the found
        // line.
        if (dwarf_decl_line(function, &found.firstLine) != 0 || found.firstLine > found.line)
            found.firstLine = 0;
        return true;
    }
    return false;
}

} // namespace krl
