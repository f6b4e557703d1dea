#include "crash/KrlRemoteUnwind.h"

#include "crash/KrlExceptState.h"
#include "crash/KrlMapFileInternal.h"
#include "crash/KrlRemoteCodeMemory.h"
#include "crash/KrlStackScan.h"

// Only the remote interface of the unwinder, loaded at run time in the crash
// helper. Its libraries bring their own _Unwind_* entries; loaded after the C++
// runtime, they come later in the lookup order and never take its place.
#define UNW_REMOTE_ONLY
#include <libunwind-ptrace.h>

#include <dlfcn.h>
#include <elf.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <fstream>
#include <map>
#include <unordered_map>
#include <optional>
#include <sstream>
#include <string>

namespace krl {

namespace {

using TFindProcInfo = int (*)(unw_addr_space_t, unw_word_t, unw_proc_info_t*, int, void*);
using TSearchTable = int (*)(unw_addr_space_t, unw_word_t, unw_dyn_info_t*, unw_proc_info_t*, int, void*);
using TAccessMem = int (*)(unw_addr_space_t, unw_word_t, unw_word_t*, int, void*);
using TAccessReg = int (*)(unw_addr_space_t, unw_regnum_t, unw_word_t*, int, void*);

struct TUnwinder {
    bool ok = false;
    void* (*create)(pid_t) = nullptr;
    void (*destroy)(void*) = nullptr;
    unw_accessors_t accessors{}; // the ptrace accessors, with the table lookup below
    TFindProcInfo ptraceFindProcInfo = nullptr;
    TAccessMem ptraceAccessMem = nullptr;
    TAccessReg ptraceAccessReg = nullptr;
    TSearchTable searchTable = nullptr;
    unw_addr_space_t (*createSpace)(unw_accessors_t*, int) = nullptr;
    void (*destroySpace)(unw_addr_space_t) = nullptr;
    int (*initRemote)(unw_cursor_t*, unw_addr_space_t, void*) = nullptr;
    int (*step)(unw_cursor_t*) = nullptr;
    int (*getReg)(unw_cursor_t*, int, unw_word_t*) = nullptr;
    int (*isSignalFrame)(unw_cursor_t*) = nullptr;
};

template <typename T>
bool Bind(void* lib, const char* name, T& fn)
{
    fn = reinterpret_cast<T>(dlsym(lib, name));
    return fn != nullptr;
}

int FindProcInfo(unw_addr_space_t space, unw_word_t ip, unw_proc_info_t* pi, int needUnwindInfo, void* arg);
int AccessMem(unw_addr_space_t space, unw_word_t address, unw_word_t* value, int write, void* arg);
int AccessReg(unw_addr_space_t space, unw_regnum_t reg, unw_word_t* value, int write, void* arg);

const TUnwinder& Unwinder()
{
    static const TUnwinder u = [] {
        TUnwinder r;
        // The ptrace part names neither the generic part nor lzma as its needs.
        dlopen("liblzma.so.5", RTLD_NOW | RTLD_GLOBAL);
        void* generic = dlopen("libunwind-x86_64.so.8", RTLD_NOW | RTLD_GLOBAL);
        void* ptrace = dlopen("libunwind-ptrace.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!generic || !ptrace)
            return r;
        unw_accessors_t* accessors = nullptr;
        r.ok = Bind(ptrace, "_UPT_create", r.create) && Bind(ptrace, "_UPT_destroy", r.destroy) &&
            Bind(ptrace, "_UPT_accessors", accessors) &&
            Bind(generic, "_Ux86_64_dwarf_search_unwind_table", r.searchTable) &&
            Bind(generic, "_Ux86_64_create_addr_space", r.createSpace) &&
            Bind(generic, "_Ux86_64_destroy_addr_space", r.destroySpace) &&
            Bind(generic, "_Ux86_64_init_remote", r.initRemote) &&
            Bind(generic, "_Ux86_64_step", r.step) && Bind(generic, "_Ux86_64_get_reg", r.getReg) &&
            Bind(generic, "_Ux86_64_is_signal_frame", r.isSignalFrame);
        if (r.ok) {
            r.accessors = *accessors;
            r.ptraceFindProcInfo = accessors->find_proc_info;
            r.accessors.find_proc_info = FindProcInfo;
            r.ptraceAccessMem = accessors->access_mem;
            r.accessors.access_mem = AccessMem;
            r.ptraceAccessReg = accessors->access_reg;
            r.accessors.access_reg = AccessReg;
        }
        return r;
    }();
    return u;
}

// The program headers of an ELF64 file that the table lookup needs; false on any error.
struct TElfLayout {
    TAddress firstLoad = 0; // the lowest PT_LOAD address, page aligned
    TAddress ehFrameHdr = 0;
    TAddress ehFrameHdrSize = 0;
};

bool ReadElfLayout(const std::string& path, TElfLayout& layout)
{
    std::ifstream in(path, std::ios::binary);
    Elf64_Ehdr eh{};
    if (!in.read(reinterpret_cast<char*>(&eh), sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phnum > 256)
        return false;
    in.seekg(std::streamoff(eh.e_phoff));
    bool loadSeen = false;
    for (int i = 0; i < eh.e_phnum; ++i) {
        Elf64_Phdr ph{};
        if (!in.read(reinterpret_cast<char*>(&ph), sizeof ph))
            return false;
        if (ph.p_type == PT_LOAD && !loadSeen) {
            layout.firstLoad = ph.p_vaddr & ~TAddress(0xfff);
            loadSeen = true;
        }
        if (ph.p_type == PT_GNU_EH_FRAME) {
            layout.ehFrameHdr = ph.p_vaddr;
            layout.ehFrameHdrSize = ph.p_memsz;
        }
    }
    return loadSeen && layout.ehFrameHdrSize > 0;
}

// The unwind tables of another process's modules, from their loaded
// .eh_frame_hdr. The ptrace accessors find a module's table only where its code
// segment starts on a page boundary of the file, which lld does not promise.
class TRemoteUnwindTables {
public:
    explicit TRemoteUnwindTables(int pid) : fPid(pid)
    {
        std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
        std::ostringstream text;
        text << in.rdbuf();
        fMaps = ParseMapsText(text.str());
    }

    // The table of the module holding ip; null when there is none.
    unw_dyn_info_t* TableOf(TAddress ip)
    {
        if (fLast && fLast->start_ip <= ip && ip < fLast->end_ip)
            return fLast; // a stack's frames come mostly from few modules
        fLast = Lookup(ip);
        return fLast;
    }

    unw_dyn_info_t* Lookup(TAddress ip)
    {
        const TMapsLine* line = nullptr;
        for (const TMapsLine& l : fMaps)
            if (l.start <= ip && ip < l.end && !l.path.empty() && l.path[0] == '/')
                line = &l;
        if (!line)
            return nullptr;
        const auto [it, added] = fTables.try_emplace(line->path);
        if (added)
            it->second = Load(*line);
        return it->second ? &*it->second : nullptr;
    }

    // The end of the mapping holding address; 0 when none does.
    TAddress MappingEnd(TAddress address) const
    {
        for (const TMapsLine& l : fMaps)
            if (l.start <= address && address < l.end)
                return l.end;
        return 0;
    }

private:
    // The table of the module that line maps a part of; its headers are read
    // from the file as mapped, also when another file has taken its place.
    std::optional<unw_dyn_info_t> Load(const TMapsLine& line) const
    {
        TAddress low = ~TAddress(0), high = 0, base = ~TAddress(0);
        for (const TMapsLine& l : fMaps)
            if (l.path == line.path) {
                low = std::min(low, l.start);
                high = std::max(high, l.end);
                if (l.offset == 0)
                    base = std::min(base, l.start);
            }
        const std::string file = MappedFileToRead(fPid, line);
        TElfLayout layout;
        if (base == ~TAddress(0) || file.empty() || !ReadElfLayout(file, layout))
            return std::nullopt;
        const TAddress hdr = base - layout.firstLoad + layout.ehFrameHdr;
        // version 1, the encodings of the frame pointer (4 bytes), the count
        // (udata4) and the table (datarel sdata4, sorted), the pointer, the count.
        std::uint8_t head[12];
        iovec local{head, sizeof head};
        iovec remote{reinterpret_cast<void*>(hdr), sizeof head};
        if (process_vm_readv(fPid, &local, 1, &remote, 1, 0) != ssize_t(sizeof head) || head[0] != 1 ||
            ((head[1] & 0x0f) != 0x03 && (head[1] & 0x0f) != 0x0b) || head[2] != 0x03 || head[3] != 0x3b)
            return std::nullopt;
        std::uint32_t count = 0;
        std::memcpy(&count, head + 8, sizeof count);
        if (count == 0 || (layout.ehFrameHdrSize - sizeof head) / 8 < count)
            return std::nullopt;
        unw_dyn_info_t di{};
        di.format = UNW_INFO_FORMAT_REMOTE_TABLE;
        di.start_ip = low;
        di.end_ip = high;
        di.u.rti.segbase = hdr;
        di.u.rti.table_data = hdr + sizeof head;
        di.u.rti.table_len = count * 8 / sizeof(unw_word_t);
        return di;
    }

    int fPid;
    std::vector<TMapsLine> fMaps;
    std::map<std::string, std::optional<unw_dyn_info_t>> fTables;
    unw_dyn_info_t* fLast = nullptr;
};

thread_local TRemoteUnwindTables* CurrentTables = nullptr;

// The stopped thread's memory by pages: the accessors of the unwinder read a
// word per system call, thousands for every deep stack.
class TPageCache {
public:
    explicit TPageCache(int pid) : fPid(pid) {}
    bool Read(TAddress address, unw_word_t& value)
    {
        constexpr TAddress pageSize = 4096;
        const TAddress page = address & ~(pageSize - 1);
        if (address - page > pageSize - sizeof value)
            return false; // across two pages: rare, read directly
        auto [it, added] = fPages.try_emplace(page);
        if (added) {
            it->second.resize(pageSize);
            iovec local{it->second.data(), pageSize};
            iovec remote{reinterpret_cast<void*>(page), pageSize};
            if (process_vm_readv(fPid, &local, 1, &remote, 1, 0) != ssize_t(pageSize))
                it->second.clear();
        }
        if (it->second.empty())
            return false;
        std::memcpy(&value, it->second.data() + (address - page), sizeof value);
        return true;
    }

private:
    int fPid;
    std::unordered_map<TAddress, std::vector<std::uint8_t>> fPages;
};

thread_local TPageCache* CurrentPages = nullptr;

// The registers the walk starts from, when not the thread's own (the faulting
// context of a crashed thread: its signal handler's frames are left out).
thread_local const TContextRecord* StartContext = nullptr;

int AccessReg(unw_addr_space_t space, unw_regnum_t reg, unw_word_t* value, int write, void* arg)
{
    if (const TContextRecord* c = StartContext; c && write == 0) {
        const std::uint64_t registers[] = {c->rax, c->rdx, c->rcx, c->rbx, c->rsi, c->rdi, c->rbp, c->rsp, c->r8,
                                           c->r9,  c->r10, c->r11, c->r12, c->r13, c->r14, c->r15, c->rip};
        if (reg >= 0 && std::size_t(reg) < std::size(registers)) { // the unwinder's x86-64 numbering
            *value = unw_word_t(registers[reg]);
            return 0;
        }
    }
    return Unwinder().ptraceAccessReg(space, reg, value, write, arg);
}

int AccessMem(unw_addr_space_t space, unw_word_t address, unw_word_t* value, int write, void* arg)
{
    if (write == 0 && CurrentPages && CurrentPages->Read(TAddress(address), *value))
        return 0;
    return Unwinder().ptraceAccessMem(space, address, value, write, arg);
}

// The loaded table first: the ptrace accessors map the module's file anew for
// every lookup, which makes a deep stack take minutes.
int FindProcInfo(unw_addr_space_t space, unw_word_t ip, unw_proc_info_t* pi, int needUnwindInfo, void* arg)
{
    const TUnwinder& u = Unwinder();
    if (CurrentTables)
        if (unw_dyn_info_t* table = CurrentTables->TableOf(TAddress(ip)))
            if (u.searchTable(space, ip, table, pi, needUnwindInfo, arg) >= 0)
                return 0;
    return u.ptraceFindProcInfo(space, ip, pi, needUnwindInfo, arg);
}

// Stops the thread for the walk and lets it go on afterwards.
class TThreadStop {
public:
    explicit TThreadStop(int tid) : fTid(tid)
    {
        if (ptrace(PTRACE_SEIZE, tid, nullptr, nullptr) != 0)
            return;
        fAttached = true;
        if (ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr) != 0)
            return;
        int status = 0;
        pid_t r;
        do
            r = waitpid(tid, &status, __WALL);
        while (r < 0 && errno == EINTR);
        fStopped = r == tid && WIFSTOPPED(status);
    }
    ~TThreadStop()
    {
        if (fAttached)
            ptrace(PTRACE_DETACH, fTid, nullptr, nullptr);
    }
    TThreadStop(const TThreadStop&) = delete;
    TThreadStop& operator=(const TThreadStop&) = delete;
    bool Stopped() const { return fStopped; }

private:
    int fTid;
    bool fAttached = false;
    bool fStopped = false;
};

// Where the unwinder stopped before the thread's start: the frame without
// unwind information and its stack pointer.
struct TWalkStop {
    bool early = false;
    TAddress callee = 0; // an address inside the frame's function
    TAddress stackPointer = 0;
};

bool HasUnwindInfo(const TUnwinder& u, unw_addr_space_t space, void* info, TAddress address)
{
    unw_proc_info_t pi{};
    return u.accessors.find_proc_info(space, unw_word_t(address), &pi, 0, info) >= 0;
}

// The frames the unwinder finds. The walk stops at a frame it has no
// information for, or cannot step out of: the scan of the stack takes over there.
// A stack overflow may hold a million frames; a walk that goes round in
// circles ends here.
constexpr std::size_t MaxUnwindSteps = std::size_t(1) << 21;

bool WalkByUnwinder(const TUnwinder& u, unw_addr_space_t space, void* info, TFrameKeeper& frames,
                    TWalkStop& stop)
{
    unw_cursor_t cursor;
    if (u.initRemote(&cursor, space, info) != 0)
        return false;
    bool exact = true; // the first frame and one a signal interrupted hold no return address
    while (frames.Seen() < MaxUnwindSteps) {
        unw_word_t ip = 0, sp = 0;
        if (u.getReg(&cursor, UNW_REG_IP, &ip) != 0 || ip == 0)
            break;
        frames.Add(std::uintptr_t(ip));
        const TAddress inside = exact ? TAddress(ip) : TAddress(ip) - 1;
        const bool spKnown = u.getReg(&cursor, UNW_REG_SP, &sp) == 0;
        if (spKnown && !HasUnwindInfo(u, space, info, inside)) {
            stop = {true, inside, TAddress(sp)};
            break;
        }
        const int stepped = u.step(&cursor);
        if (stepped < 0 && spKnown)
            stop = {true, inside, TAddress(sp)};
        if (stepped <= 0)
            break; // 0: the thread's start
        exact = u.isSignalFrame(&cursor) > 0; // the frame a signal interrupted
    }
    return true;
}

// The end of the stopped thread's stack: the end of the mapping holding its
// stack pointer, or the thread's control block when that lies below it.
TAddress StackTop(int tid, const TRemoteUnwindTables& tables, TAddress stackPointer)
{
    TAddress top = tables.MappingEnd(stackPointer);
    errno = 0;
    const long fsBase = ptrace(PTRACE_PEEKUSER, tid, offsetof(user, regs.fs_base), nullptr);
    if (errno == 0 && TAddress(fsBase) > stackPointer && TAddress(fsBase) < top)
        top = TAddress(fsBase);
    return top;
}

// The rest of the frames, from the stack values that are return addresses.
void ContinueByScan(int tid, const TRemoteUnwindTables& tables, const TWalkStop& stop, TFrameKeeper& frames)
{
    const TAddress top = StackTop(tid, tables, stop.stackPointer);
    if (top <= stop.stackPointer)
        return;
    const TRemoteCodeMemory code(tid);
    const TFunctionRange functionOf = SymbolRanges(code);
    for (const TAddress value :
         ScanReturnAddresses(code, functionOf, stop.callee, stop.stackPointer, top, MaxSnapshotItems))
        frames.Add(std::uintptr_t(value));
}

bool Unwind(int tid, std::vector<TAddress>& frames, const TContextRecord* start, bool stopThread)
{
    frames.clear();
    const TUnwinder& u = Unwinder();
    if (!u.ok)
        return false;
    std::optional<TThreadStop> stop;
    if (stopThread && !stop.emplace(tid).Stopped())
        return false;
    unw_addr_space_t space = u.createSpace(const_cast<unw_accessors_t*>(&u.accessors), 0);
    if (!space)
        return false;
    TRemoteUnwindTables tables(tid); // a thread's id names its process's memory too
    CurrentTables = &tables;
    TPageCache pages(tid);
    CurrentPages = &pages;
    StartContext = start;
    void* info = u.create(tid);
    bool ok = false;
    TWalkStop walkStop;
    TFrameKeeper kept;
    if (info) {
        ok = WalkByUnwinder(u, space, info, kept, walkStop);
        u.destroy(info);
    }
    u.destroySpace(space);
    CurrentTables = nullptr;
    CurrentPages = nullptr;
    StartContext = nullptr;
    if (ok && walkStop.early)
        ContinueByScan(tid, tables, walkStop, kept);
    for (const std::uintptr_t f : kept.Take())
        frames.push_back(TAddress(f));
    return ok && !frames.empty();
}

} // namespace

bool UnwindRemoteThread(int tid, std::vector<TAddress>& frames, const TContextRecord* start)
{
    return Unwind(tid, frames, start, true);
}

bool UnwindParkedThread(int tid, std::vector<TAddress>& frames, const TContextRecord& start)
{
    return Unwind(tid, frames, &start, false);
}

} // namespace krl
