// krl_disasm: disassembles a function as the crash report does.
//
//   krl_disasm [options] --bytes FILE          bytes of a file placed at --base (default 0x401000),
//                                              the function at --entry (default: the base)
//   krl_disasm [options] ELF-FILE FUNCTION     a function of a 64-bit ELF program, by its
//                                              (demangled) name, with or without the parameter list
// Options: --64 (bytes are 64-bit code), --formatted, --limit N, --except ADDR (bytes) or
// --except OFFSET (from the function's start, ELF), --info (areas and calls after the text).

#include "crash/KrlFunctionParser.h"

#include <elf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace krl;

namespace {

// Opens at the end (std::ios::ate) so that tellg gives the file's size; ok is false when the file
// cannot be opened or the full read fails, and the bytes are returned either way.
std::vector<std::uint8_t> ReadFile(const std::string& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<std::uint8_t> bytes;
    ok = bool(in);
    if (!ok)
        return bytes;
    // Because the stream was opened at its end, this position is the length of the file.
    bytes.resize(std::size_t(in.tellg()));
    // Seek back to the start before reading the whole file into the buffer.
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    ok = bool(in);
    return bytes;
}

// The loadable segments of an ELF file at their addresses, named by its symbols.
class TElfImage : public TBufferCodeMemory {
public:
    // std::map::emplace keeps the first name given to an address, so when several symbols start at
    // one address, NameAt answers with the one listed first.
    TElfImage(TAddress base, std::vector<std::uint8_t> bytes, std::vector<TFunctionSymbol> symbols)
        : TBufferCodeMemory(base, std::move(bytes)), fSymbols(std::move(symbols))
    {
        for (const TFunctionSymbol& s : fSymbols)
            fByAddress.emplace(s.Start, s.Name);
    }
    // Only an exact symbol start gets a name; any other address, even inside a function, gives an
    // empty string.
    std::string NameAt(TAddress addr) const override
    {
        auto it = fByAddress.find(addr);
        return it == fByAddress.end() ? std::string() : it->second;
    }
    // Linear scan in symbol order that matches either the full name or the part before the first
    // '(' (the whole name when there is none); the first match wins, so overloads sharing a name
    // resolve to whichever is listed first.
    const TFunctionSymbol* Find(const std::string& name) const
    {
        for (const TFunctionSymbol& s : fSymbols)
            if (s.Name == name || s.Name.substr(0, s.Name.find('(')) == name)
                return &s;
        return nullptr;
    }

private:
    std::vector<TFunctionSymbol> fSymbols;
    std::map<TAddress, std::string> fByAddress;
};

// Joins every loadable segment into one zero-filled buffer spanning the lowest to the highest
// virtual address, copies in each segment's file bytes and attaches the file's function symbols;
// image is set only when this returns true.
bool LoadElf(const std::string& path, std::unique_ptr<TElfImage>& image)
{
    bool ok = false;
    const std::vector<std::uint8_t> file = ReadFile(path, ok);
    Elf64_Ehdr eh;
    if (!ok || file.size() < sizeof eh)
        return false;
    std::memcpy(&eh, file.data(), sizeof eh);
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
        return false;
    std::vector<Elf64_Phdr> loads;
    TAddress low = ~TAddress(0), high = 0;
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
        Elf64_Phdr ph;
        // Each program header is taken at e_phoff plus i times the size of Elf64_Phdr; a header
        // lying past the end of the file fails the whole load.
        const std::size_t at = eh.e_phoff + i * sizeof ph;
        if (at + sizeof ph > file.size())
            return false;
        std::memcpy(&ph, file.data() + at, sizeof ph);
        // Segments of other types, and segments whose file bytes run past the end of the file, are
        // skipped rather than treated as errors.
        if (ph.p_type != PT_LOAD || ph.p_offset + ph.p_filesz > file.size())
            continue;
        loads.push_back(ph);
        low = std::min<TAddress>(low, ph.p_vaddr);
        high = std::max<TAddress>(high, ph.p_vaddr + ph.p_memsz);
    }
    // A span wider than 2 GiB (1 << 31) is refused, which keeps the buffer allocation bounded.
    if (loads.empty() || high - low > (TAddress(1) << 31))
        return false;
    // The buffer starts zeroed, so the part of a segment's p_memsz beyond p_filesz, and any gap
    // between segments, reads as zero bytes.
    std::vector<std::uint8_t> bytes(std::size_t(high - low));
    for (const Elf64_Phdr& ph : loads)
        std::memcpy(bytes.data() + (ph.p_vaddr - low), file.data() + ph.p_offset, ph.p_filesz);
    // A position-independent program starts at 0: load it higher, as the loader would.
    const TAddress bias = low == 0 ? 0x10000 : 0;
    // The symbols get the same shift as the image; for example, with low 0 the image starts at
    // 0x10000 and a symbol at 0x1130 moves to 0x11130.
    std::vector<TFunctionSymbol> symbols = ReadElfFunctionSymbols(path);
    for (TFunctionSymbol& s : symbols)
        s.Start += bias;
    image = std::make_unique<TElfImage>(low + bias, std::move(bytes), std::move(symbols));
    return true;
}

// Prints after the disassembly, each line starting with "; ": the validity and code range, then
// every code area, far call and unknown target in the order the parser stored them.
void PrintInfo(const TFunctionInfo& info)
{
    std::printf("\n; valid %d, code %llx+%d, interceptable %d\n", info.IsValid,
                static_cast<unsigned long long>(info.CodeBegin), info.CodeLen, info.Interceptable);
    for (const TCodeArea& a : info.CodeAreas)
        std::printf("; area %llx-%llx%s%s from %llx\n", static_cast<unsigned long long>(a.AreaBegin),
                    static_cast<unsigned long long>(a.AreaEnd), a.CaseBlock ? " case" : "",
                    a.OnExceptBlock ? " on-except" : "", static_cast<unsigned long long>(a.CalledFrom));
    for (const TFarCall& f : info.FarCalls)
        std::printf("; %s %llx -> %llx\n", f.Call ? "call" : "jump", static_cast<unsigned long long>(f.CodeAddr1),
                    static_cast<unsigned long long>(f.Target));
    for (const TUnknownTarget& u : info.UnknownTargets)
        std::printf("; unknown %s at %llx\n", u.Call ? "call" : "jump", static_cast<unsigned long long>(u.CodeAddr1));
}

// Returns 2 so that main can use it directly as the exit code for a bad command line.
int Usage()
{
    std::fprintf(stderr, "usage: krl_disasm [--64] [--formatted] [--limit N] [--except ADDR] [--info]\n"
                         "                  (--bytes FILE [--base ADDR] [--entry ADDR] | ELF-FILE FUNCTION)\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool bits64 = false, formatted = false, showInfo = false, haveExcept = false;
    int limit = 0;
    TAddress base = 0x401000, entry = 0, except = 0;
    std::string bytesFile;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Yields the following argument and consumes it, or an empty string when none is left;
        // atoi and strtoull turn that empty string into 0.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--64")
            bits64 = true;
        else if (a == "--formatted")
            formatted = true;
        else if (a == "--info")
            showInfo = true;
        else if (a == "--limit")
            limit = std::atoi(next().c_str());
        else if (a == "--except") {
            // Base 0 lets strtoull take "0x" hex, leading-zero octal or decimal; the same holds
            // for --base and --entry.
            except = std::strtoull(next().c_str(), nullptr, 0);
            haveExcept = true;
        } else if (a == "--bytes")
            bytesFile = next();
        else if (a == "--base")
            base = std::strtoull(next().c_str(), nullptr, 0);
        else if (a == "--entry")
            entry = std::strtoull(next().c_str(), nullptr, 0);
        else if (!a.empty() && a[0] == '-')
            return Usage();
        else
            rest.push_back(a);
    }
    TParseOptions options;
    TFunctionInfo info;
    std::string text;
    if (!bytesFile.empty()) {
        bool ok = false;
        std::vector<std::uint8_t> bytes = ReadFile(bytesFile, ok);
        // A base of 0 is refused with the same message as a file that cannot be read.
        if (!ok || base == 0) {
            std::fprintf(stderr, "cannot read %s\n", bytesFile.c_str());
            return 1;
        }
        options.Mode = bits64 ? TCpuMode::x86_64 : TCpuMode::x86_32;
        const TBufferCodeMemory mem(base, std::move(bytes));
        // An entry of 0, the default, means the function starts at the base.
        entry = entry ? entry : base;
        // In bytes mode --except is an absolute address; without it the entry itself is passed.
        text = DisassembleFunction(mem, entry, haveExcept ? except : entry, info, formatted, limit, options);
    } else {
        if (rest.size() != 2)
            return Usage();
        std::unique_ptr<TElfImage> image;
        if (!LoadElf(rest[0], image)) {
            std::fprintf(stderr, "cannot load %s as a 64-bit ELF program\n", rest[0].c_str());
            return 1;
        }
        const TFunctionSymbol* symbol = image->Find(rest[1]);
        if (!symbol) {
            std::fprintf(stderr, "no function %s in %s\n", rest[1].c_str(), rest[0].c_str());
            return 1;
        }
        options.Mode = TCpuMode::x86_64;
        options.BoundBegin = symbol->Start;
        // The bound ends at least one byte past the start, so a symbol of size 0 still gives a
        // non-empty range.
        options.BoundEnd = symbol->Start + std::max<TAddress>(symbol->Size, 1);
        // In ELF mode --except is an offset from the symbol's start; left at 0 it is the start
        // itself.
        text = DisassembleFunction(*image, symbol->Start, symbol->Start + except, info, formatted, limit, options);
    }
    // When parsing failed, only the parser's last error is reported and the text is not printed.
    if (!info.IsValid) {
        std::fprintf(stderr, "%s (%u) at %llx\n", info.LastErrorStr.c_str(), info.LastErrorNo,
                     static_cast<unsigned long long>(info.LastErrorAddr));
        return 1;
    }
    // fwrite writes exactly text.size() bytes, without any printf formatting.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::printf("\n");
    if (showInfo)
        PrintInfo(info);
    return 0;
}
