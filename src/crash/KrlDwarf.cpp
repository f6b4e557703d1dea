// The program's own debug information from its ELF file: DWARF through libdw
// (compile-unit ranges, functions, line tables) and named sections through libelf.

#include "crash/KrlMapFile.h"
#include "crash/KrlMapFileInternal.h"

#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace krl {

namespace {

class TFileDescriptor {
public:
    explicit TFileDescriptor(const std::string& path) : fFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~TFileDescriptor()
    {
        if (fFd >= 0)
            ::close(fFd);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;
    int Get() const { return fFd; }

private:
    int fFd;
};

std::string Demangled(const char* name)
{
    int status = 0;
    char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || text == nullptr)
        return name;
    std::string result(text);
    std::free(text);
    return result;
}

std::string FunctionName(Dwarf_Die* die)
{
    Dwarf_Attribute attr;
    for (int code : {DW_AT_linkage_name, DW_AT_MIPS_linkage_name}) {
        if (dwarf_attr_integrate(die, code, &attr) != nullptr) {
            if (const char* linkage = dwarf_formstring(&attr))
                return Demangled(linkage);
        }
    }
    if (dwarf_attr_integrate(die, DW_AT_name, &attr) != nullptr)
        if (const char* name = dwarf_formstring(&attr))
            return name;
    return {};
}

// A frame names its function's own file and a line of it: for code inlined from
// elsewhere the line of the outermost inlined call. The spans of one unit:
struct TOwnCode {
    TAddress low = 0, high = 0;
    std::size_t function = 0; // index into TUnitScan::ownFile
};
struct TInlinedCall {
    TAddress low = 0, high = 0;
    int line = 0;
    std::string file;
};
struct TUnitScan {
    Dwarf_Files* files = nullptr;
    std::vector<std::string> ownFile; // per function: where it is written
    std::vector<int> declLine;
    std::vector<TOwnCode> code;       // sorted by low after the scan
    std::vector<TInlinedCall> inlined;
};

struct TFunctionSink {
    TMapFile* model;
    // Symbol-table names by address: complete where DWARF gives only a short name.
    std::unordered_map<TAddress, std::string> symbols;
    std::unordered_set<TAddress> named;
    TUnitScan* unit = nullptr;
    // Added once the ranges are in order.
    std::vector<std::pair<TAddress, std::string>> publics = {};
};

// The name (without folder) of the file a file attribute names; index 0 is a
// file too (the unit's own in DWARF 5).
std::string FileOf(Dwarf_Die* die, int attribute, Dwarf_Files* files)
{
    Dwarf_Attribute attr;
    Dwarf_Word index = 0;
    if (files == nullptr || dwarf_attr_integrate(die, attribute, &attr) == nullptr
        || dwarf_formudata(&attr, &index) != 0)
        return {};
    const char* name = dwarf_filesrc(files, index, nullptr, nullptr);
    return name != nullptr ? WithoutFolder(name) : "";
}

// The outermost inlined calls below a function's scope (blocks are looked into).
void CollectInlinedCalls(Dwarf_Die* scope, TUnitScan& unit, int depth)
{
    Dwarf_Die child;
    if (depth > 64 || dwarf_child(scope, &child) != 0)
        return;
    do {
        const int tag = dwarf_tag(&child);
        if (tag == DW_TAG_inlined_subroutine) {
            Dwarf_Attribute attr;
            Dwarf_Word line = 0;
            if (dwarf_attr(&child, DW_AT_call_line, &attr) == nullptr || dwarf_formudata(&attr, &line) != 0)
                line = 0;
            const std::string file = FileOf(&child, DW_AT_call_file, unit.files);
            Dwarf_Addr base = 0, start = 0, end = 0;
            for (std::ptrdiff_t offset = 0; (offset = dwarf_ranges(&child, offset, &base, &start, &end)) > 0;)
                if (end > start)
                    unit.inlined.push_back({start, end, int(std::min<Dwarf_Word>(line, 0x7fffffff)), file});
        } else if (tag == DW_TAG_lexical_block || tag == DW_TAG_try_block || tag == DW_TAG_catch_block) {
            CollectInlinedCalls(&child, unit, depth + 1);
        }
    } while (dwarf_siblingof(&child, &child) == 0);
}

void NoteOwnCode(Dwarf_Die* die, TUnitScan& unit)
{
    const std::size_t index = unit.ownFile.size();
    bool any = false;
    Dwarf_Addr base = 0, start = 0, end = 0;
    for (std::ptrdiff_t offset = 0; (offset = dwarf_ranges(die, offset, &base, &start, &end)) > 0;)
        if (start != 0 && end > start) {
            unit.code.push_back({start, end, index});
            any = true;
        }
    if (!any)
        return;
    int line = 0;
    if (dwarf_decl_line(die, &line) != 0)
        line = 0;
    const std::size_t firstCall = unit.inlined.size();
    CollectInlinedCalls(die, unit, 0);
    // Line tables alone name no declaration: the file of an inlined call, else
    // that of the function's first line, is where it is written.
    std::string file = FileOf(die, DW_AT_decl_file, unit.files);
    if (file.empty() && firstCall < unit.inlined.size())
        file = unit.inlined[firstCall].file;
    unit.ownFile.push_back(std::move(file));
    unit.declLine.push_back(line);
}

int AddFunction(Dwarf_Die* die, void* arg)
{
    auto* sink = static_cast<TFunctionSink*>(arg);
    Dwarf_Addr low = 0;
    if (dwarf_lowpc(die, &low) == 0 && low != 0) {
        const auto symbol = sink->symbols.find(low);
        std::string name = symbol != sink->symbols.end() ? symbol->second : FunctionName(die);
        if (!name.empty() && sink->named.insert(low).second)
            sink->publics.emplace_back(low, std::move(name));
    }
    if (sink->unit != nullptr)
        NoteOwnCode(die, *sink->unit);
    return DWARF_CB_OK;
}

template <typename T>
const T* SpanAt(const std::vector<T>& spans, TAddress address)
{
    auto it = std::upper_bound(spans.begin(), spans.end(), address,
                               [](TAddress a, const T& s) { return a < s.low; });
    if (it == spans.begin())
        return nullptr;
    --it;
    return address < it->high ? &*it : nullptr;
}

// The line of a line-table row in its function's own file; 0 when the row
// lies in no function.
class TOwnLines {
public:
    explicit TOwnLines(TUnitScan& unit) : fUnit(unit), fLast(unit.ownFile.size(), 0) {}
    // -1: the row lies in no function.
    int LineOf(TAddress address, const char* rowPath, int rowLine)
    {
        // Rows come in address order: mostly in the function of the row before.
        if (!fCode || address < fCode->low || address >= fCode->high)
            fCode = SpanAt(fUnit.code, address);
        const TOwnCode* code = fCode;
        if (code == nullptr)
            return -1;
        std::string& own = fUnit.ownFile[code->function];
        if (rowPath != fRowPath) { // rows of one file follow each other
            fRowPath = rowPath;
            fRowFile = rowPath != nullptr ? WithoutFolder(rowPath) : std::string();
        }
        const std::string& rowFile = fRowFile;
        int line = 0;
        if (!fCall || address < fCall->low || address >= fCall->high)
            fCall = SpanAt(fUnit.inlined, address);
        if (const TInlinedCall* call = fCall) {
            line = call->file == own ? call->line : 0;
        } else {
            if (own.empty())
                own = rowFile;
            if (!rowFile.empty() && own == rowFile)
                line = rowLine;
        }
        // A row that names no line of the function's own file (scheduled code of
        // an inlined call) keeps the line before it.
        if (line <= 0)
            line = fLast[code->function] > 0 ? fLast[code->function] : fUnit.declLine[code->function];
        fLast[code->function] = line;
        return line;
    }

private:
    TUnitScan& fUnit;
    std::vector<int> fLast;
    const char* fRowPath = nullptr;
    std::string fRowFile;
    const TOwnCode* fCode = nullptr;
    const TInlinedCall* fCall = nullptr;
};

// Line 0 is added too: no line there, rather than one of the code before.
void AddUnitLines(Dwarf_Die* cu, TUnitScan& unit, TMapFile& model)
{
    Dwarf_Lines* lines = nullptr;
    std::size_t count = 0;
    if (dwarf_getsrclines(cu, &lines, &count) != 0)
        return;
    TOwnLines own(unit);
    for (std::size_t i = 0; i < count; ++i) {
        Dwarf_Line* line = dwarf_onesrcline(lines, i);
        Dwarf_Addr address = 0;
        int number = 0;
        bool endSequence = false;
        if (line == nullptr || dwarf_lineaddr(line, &address) != 0 || dwarf_lineno(line, &number) != 0
            || dwarf_lineendsequence(line, &endSequence) != 0 || endSequence || address == 0)
            continue;
        // Of several rows at one address the last one counts.
        if (i + 1 < count) {
            Dwarf_Addr nextAddress = 0;
            bool nextEnd = false;
            Dwarf_Line* next = dwarf_onesrcline(lines, i + 1);
            if (next != nullptr && dwarf_lineaddr(next, &nextAddress) == 0
                && dwarf_lineendsequence(next, &nextEnd) == 0 && !nextEnd && nextAddress == address)
                continue;
        }
        const int ownLine = own.LineOf(address, dwarf_linesrc(line, nullptr, nullptr), number);
        if (ownLine >= 0)
            model.AddLineEntry(ownLine, model.FBaseOfCode + address, false);
    }
}

// The code of each function is a range of the file it is written in.
void AddOwnCodeRanges(const TUnitScan& unit, TMapFile& model)
{
    for (const TOwnCode& code : unit.code)
        if (code.high - code.low <= 0xFFFFFFFFu)
            model.AddSegment(true, true, code.low, static_cast<std::uint32_t>(code.high - code.low),
                             unit.ownFile[code.function], false, false);
}

} // namespace

bool ReadDwarfDebugInfo(const std::string& elfPath, TMapFile& model)
{
    TFileDescriptor fd(elfPath);
    if (fd.Get() < 0)
        return false;
    Dwarf* dwarf = dwarf_begin(fd.Get(), DWARF_C_READ);
    if (dwarf == nullptr)
        return false;
    const std::size_t segmentsBefore = model.FSItems.size(), publicsBefore = model.FPItems.size(),
                      linesBefore = model.FLItems.size();
    TFunctionSink sink{&model, {}, {}};
    for (TFunctionSymbol& symbol : ReadElfFunctionSymbols(elfPath))
        sink.symbols.emplace(symbol.Start, std::move(symbol.Name));
    Dwarf_Off offset = 0, next = 0;
    std::size_t headerSize = 0;
    while (dwarf_nextcu(dwarf, offset, &next, &headerSize, nullptr, nullptr, nullptr) == 0) {
        Dwarf_Die cu;
        if (dwarf_offdie(dwarf, offset + headerSize, &cu) != nullptr) {
            TUnitScan unit;
            std::size_t fileCount = 0;
            if (dwarf_getsrcfiles(&cu, &unit.files, &fileCount) != 0)
                unit.files = nullptr;
            sink.unit = &unit;
            dwarf_getfuncs(&cu, AddFunction, &sink, 0);
            sink.unit = nullptr;
            const auto byLow = [](const auto& a, const auto& b) { return a.low < b.low; };
            std::sort(unit.code.begin(), unit.code.end(), byLow);
            std::sort(unit.inlined.begin(), unit.inlined.end(), byLow);
            AddUnitLines(&cu, unit, model);
            AddOwnCodeRanges(unit, model);
        }
        offset = next;
    }
    dwarf_end(dwarf);
    // Without line tables the module has nothing here: the next source answers.
    if (model.FLItems.size() == linesBefore) {
        model.FSItems.resize(segmentsBefore);
        model.FPItems.resize(publicsBefore);
        return false;
    }
    model.OrderAllSegments();
    model.CompactSegments(true);
    for (auto& [address, name] : sink.publics)
        model.AddPublic(true, std::move(name), false, address);
    // Functions without DWARF (start-up code) keep their symbol-table names.
    for (auto& [address, name] : sink.symbols)
        if (address != 0 && sink.named.insert(address).second)
            model.AddPublic(true, std::move(name), false, address);
    model.OrderAllPublics();
    return !model.FSItems.empty() || !model.FPItems.empty();
}

bool ReadElfSection(const std::string& elfPath, const char* name, std::string& bytes)
{
    TFileDescriptor fd(elfPath);
    if (fd.Get() < 0 || elf_version(EV_CURRENT) == EV_NONE)
        return false;
    Elf* elf = elf_begin(fd.Get(), ELF_C_READ, nullptr);
    if (elf == nullptr)
        return false;
    bool found = false;
    std::size_t strings = 0;
    if (elf_kind(elf) == ELF_K_ELF && elf_getshdrstrndx(elf, &strings) == 0) {
        for (Elf_Scn* scn = elf_nextscn(elf, nullptr); scn != nullptr && !found; scn = elf_nextscn(elf, scn)) {
            GElf_Shdr header;
            if (gelf_getshdr(scn, &header) == nullptr || header.sh_type == SHT_NOBITS)
                continue;
            const char* sectionName = elf_strptr(elf, strings, header.sh_name);
            if (sectionName == nullptr || std::string_view(sectionName) != name)
                continue;
            Elf_Data* data = elf_rawdata(scn, nullptr);
            if (data != nullptr && data->d_buf != nullptr) {
                bytes.assign(static_cast<const char*>(data->d_buf), data->d_size);
                found = true;
            }
        }
    }
    elf_end(elf);
    return found;
}

// End of the executable load segments (link addresses); 0 when unknown.
TAddress ElfTopOfCode(const std::string& elfPath)
{
    TFileDescriptor fd(elfPath);
    if (fd.Get() < 0 || elf_version(EV_CURRENT) == EV_NONE)
        return 0;
    Elf* elf = elf_begin(fd.Get(), ELF_C_READ, nullptr);
    if (elf == nullptr)
        return 0;
    TAddress top = 0;
    std::size_t count = 0;
    if (elf_kind(elf) == ELF_K_ELF && elf_getphdrnum(elf, &count) == 0) {
        for (std::size_t i = 0; i < count; ++i) {
            GElf_Phdr ph;
            if (gelf_getphdr(elf, static_cast<int>(i), &ph) != nullptr && ph.p_type == PT_LOAD
                && (ph.p_flags & PF_X) != 0)
                top = std::max<TAddress>(top, ph.p_vaddr + ph.p_memsz);
        }
    }
    elf_end(elf);
    return top;
}

} // namespace krl
