// A program that crashes in the way its first argument names, with the crash
// library started. Every handled exception becomes one line in the file named
// by the second argument; a restarted instance writes a "second" line instead
// of crashing again.
//
// krl_crash_target <mode> <file>

#include "crash/KrlBugReportFile.h"
#include "crash/KrlCrashHelper.h"
#include "crash/KrlException.h"
#include "crash/KrlFreezeWatch.h"
#include "crash/KrlHandlers.h"
#include "crash/KrlHandling.h"
#include "crash/KrlHandlingSequence.h"
#include "crash/KrlReport.h"
#include "crash/KrlReportTypes.h"
#include "crash/KrlStackTrace.h"
#include "crash/KrlStartup.h"
#include "crash/KrlThreads.h"
#include "crash/KrlTools.h"
#include "crash/KrlTraceProcess.h"
#include "platform/SaveFile.h"

#include <QString>
#include <QtGlobal>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Mode;
std::string OutFile;
std::string ThirdArgument;
std::atomic<int> Inside{0};

// The main thread's id is the process id.
krl::TThreadId TThreadIdOf(int pid) { return krl::TThreadId(pid); }

void AppendLine(const std::string& line)
{
    const int fd = open(OutFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t n = write(fd, text.data(), text.size());
    close(fd);
}

std::string Hex(std::uintptr_t value)
{
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(value));
    return buffer;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The call stacks of the exception's thread ("  | " lines) and of the others.
void WriteTraces(const krl::TKXExceptionFacts& f)
{
    const auto writeLines = [](const krl::WideString& text, const char* prefix) {
        std::string all = krl::WideStrToUtf8(text);
        std::size_t at = 0;
        while (at <= all.size()) {
            const auto end = all.find("\r\n", at);
            AppendLine(prefix + all.substr(at, end - at));
            if (end == std::string::npos)
                break;
            at = end + 2;
        }
    };
    krl::TTraceInput input;
    krl::TTraceOutput output;
    writeLines(krl::ExceptionCallStack(f, f.threadId, input, &output), "  | ");
    AppendLine("crc top=" + Hex(output.topCrc) + " chain=" + Hex(output.chainCrc) +
               " lines=" + std::to_string(int(output.hasLines)));
    for (const auto& [id, stack] : f.threadStacks) {
        AppendLine("thread " + std::to_string(id));
        writeLines(krl::ExceptionCallStack(f, id, input), "  # ");
    }
}

bool ProcessGone(int pid);

krl::TEndAction Sequence(krl::TKXExceptionFacts& f)
{
    if (Inside.fetch_add(1) != 0)
        AppendLine("overlap");
    std::string line = "req source=" + std::to_string(int(f.source)) +
                       " type=" + std::to_string(int(f.type)) +
                       " cont=" + std::to_string(int(f.continueAllowed)) +
                       " pid=" + std::to_string(f.processId) +
                       " thread=" + std::to_string(f.threadId) +
                       " main=" + std::to_string(int(f.threadId == TThreadIdOf(f.processId))) +
                       " address=" + Hex(f.address) + " stack=" + std::to_string(f.stack.items.size()) +
                       " code=" + std::to_string(f.codeBytes.size()) +
                       " threads=" + std::to_string(f.threads.size()) +
                       " class=" + krl::WideStrToUtf8(f.className);
    for (const auto& inner : f.inner)
        line += " inner=" + krl::WideStrToUtf8(inner.ExceptClass) + ":" +
                krl::WideStrToUtf8(inner.ExceptMessage);
    line += " message=" + krl::WideStrToUtf8(f.message);
    AppendLine(line);
    if (StartsWith(Mode, "trace"))
        WriteTraces(f);
    if (Mode == "twothreads")
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (Mode == "inhandler") {
        try {
            throw std::logic_error("raised while handling");
        } catch (...) {
            krl::ReportCurrentException(); // ignored: this is the handling thread
        }
        throw std::logic_error("escapes the handling sequence");
    }
    if (Mode == "segvbus") {
        // A second fatal signal reaches the crashed thread while it waits for this report.
        syscall(SYS_tgkill, f.processId, int(f.threadId), SIGBUS);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    if (Mode == "freezebus") {
        // A fatal signal reaches every thread but the frozen one, among them
        // the freeze watch, which waits for this report.
        for (const krl::TThreadId id : f.threads)
            if (id != f.threadId)
                syscall(SYS_tgkill, f.processId, int(id), SIGBUS);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    if (Mode == "restartkilled") {
        // The program is killed while its report is shown; then the user restarts it.
        kill(f.processId, SIGKILL);
        for (int i = 0; i < 200 && !ProcessGone(f.processId); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Inside.fetch_sub(1);
    if (StartsWith(Mode, "restart"))
        return krl::TEndAction::eaRestart;
    if (Mode == "close")
        return krl::TEndAction::eaClose;
    return f.continueAllowed ? krl::TEndAction::eaContinue : krl::TEndAction::eaClose;
}

// Modes that run the library's own handling sequence, with settings that need
// no window: the action handlers and the main phase leave lines in the file.
bool RealSequenceMode()
{
    for (const char* prefix : {"auto", "burst", "save", "console"})
        if (StartsWith(Mode, prefix))
            return true;
    return false;
}

void NoteAction(krl::TExceptAction action, const krl::IKXException&, bool&)
{
    AppendLine("action " + std::to_string(int(action)));
}

void MainPhaseHandler(const krl::IKXException& report, bool&)
{
    AppendLine("main phase");
    if (Mode == "savemailed")
        report->SetMailWasSent(true); // as if the user had mailed it from the box
}

krl::TEndAction RealSequence(krl::TKXExceptionFacts& f)
{
    const krl::IKXModuleSettings settings = krl::SettingsOfModule(0);
    // Without windows a shown exception goes to standard output.
    settings->SetGeneralShowSetting(Mode == "console" ? krl::TKXShowSetting::ssFullBox
                                                      : krl::TKXShowSetting::ssNothing);
    settings->SetExceptMsg(u"%appname% failed: %exceptMsg%");
    settings->SetAutoClose(Mode == "autoclose" ? 1 : 0);
    settings->SetAutoRestart(StartsWith(Mode, "burst") ? 60 : 0);
    settings->SetAutoSave(StartsWith(Mode, "save"));
    settings->SetAutoSaveIfNotSent(true);
    // KRL_TARGET_BUG_FILE: a bug-report file named as the program's settings
    // name it (relative to the program's folder).
    const char* bugFile = std::getenv("KRL_TARGET_BUG_FILE");
    settings->SetBugReportFile(krl::Utf8ToWideStr(bugFile && *bugFile ? std::string(bugFile) : OutFile + ".bug"));
    settings->SetScreenShotDepth(0);
    settings->SetGeneralNoBugReport(!StartsWith(Mode, "save")); // only the save needs the text
    krl::RegisterActionHandler(NoteAction, krl::stDontSync);
    krl::RegisterExceptionHandler(MainPhaseHandler, krl::stDontSync, krl::epMainPhase);
    // "savebox...": the box is shown and answered here. "saveboxopen" keeps it
    // open until the program and its helper are killed; "saveboxmailed" mails
    // the report from it (as far as the report can tell); "saveboxclosed"
    // closes the program; "saveboxwords" gives the report the words a user
    // types into the send assistant (name, e-mail, what happened), then it is
    // not sent and the program closes.
    if (StartsWith(Mode, "savebox"))
        krl::ReportServices().presentException = [](const krl::IKXException& report) {
            if (Mode == "saveboxmailed")
                report->SetMailWasSent(true);
            if (Mode == "saveboxwords") {
                report->GetBugReportHeader()->SetContent(u"contact name", u"Jan Smit");
                report->GetBugReportHeader()->SetContent(u"contact email", u"jan@example.org");
                report->GetBugReportSections()->SetContent(u"error details", u"Saving twice\r\nthen it failed");
            }
            AppendLine("box");
            if (Mode == "saveboxopen")
                for (;;)
                    pause();
        };
    AppendLine("req source=" + std::to_string(int(f.source)) + " cont=" +
               std::to_string(int(f.continueAllowed)) + " message=" + krl::WideStrToUtf8(f.message));
    return krl::HandleExceptionRequest(f);
}

// The crashes are plain machine faults, not seen by the sanitizers first.
#define KRL_RAW_FAULT __attribute__((noinline, no_sanitize("address", "undefined")))

KRL_RAW_FAULT int ReadNear(volatile int* p) { return *p; }
KRL_RAW_FAULT int Divide(int a, int b)
{
    volatile int divisor = b;
    return a / divisor;
}
KRL_RAW_FAULT void JumpTo(std::uintptr_t address) { reinterpret_cast<void (*)()>(address)(); }

__attribute__((noinline)) void ThrowInF() { throw std::runtime_error("thrown in f"); }
__attribute__((noinline)) void RethrowInG()
{
    try {
        ThrowInF();
    } catch (...) {
        throw;
    }
}

// Recursions that end in a machine fault.
__attribute__((noinline)) int Recurse(int n)
{
    if (n == 0)
        return ReadNear(reinterpret_cast<volatile int*>(std::uintptr_t(16)));
    return Recurse(n - 1) + 1;
}
__attribute__((noinline)) int PingB(int n);
__attribute__((noinline)) int PingA(int n)
{
    if (n == 0)
        return ReadNear(reinterpret_cast<volatile int*>(std::uintptr_t(16)));
    return PingB(n) + 1;
}
__attribute__((noinline)) int PingB(int n) { return PingA(n - 1) + 1; }
volatile int OverflowLimit = 1 << 30; // far beyond any stack
KRL_RAW_FAULT int Overflow(int n)
{
    volatile char buffer[512];
    buffer[n % 512] = char(n);
    if (n > OverflowLimit)
        return 0;
    return Overflow(n + 1) + buffer[(n + 1) % 512];
}

std::atomic<int> WorkerReady{0};
__attribute__((noinline)) void WorkerIdle()
{
    WorkerReady = 1;
    for (;;)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// A function without unwind information that also clears the frame pointer
// while it calls its first argument with its second: the unwinder can neither
// read its frame nor guess it from the frame-pointer chain.
asm(R"(
    .pushsection .text
    .globl krl_target_no_unwind_info
    .type krl_target_no_unwind_info, @function
krl_target_no_unwind_info:
    push %rbp
    xor %ebp, %ebp
    sub $16, %rsp
    mov %rdi, %rax
    mov %rsi, %rdi
    call *%rax
    add $16, %rsp
    pop %rbp
    ret
    .size krl_target_no_unwind_info, .-krl_target_no_unwind_info
    .popsection
)");
extern "C" void krl_target_no_unwind_info(void (*callback)(void*), void* argument);

std::atomic<int> HiddenWorkerReady{0};
__attribute__((noinline)) void IdleBehindFrameWithoutUnwindInfo(void*)
{
    HiddenWorkerReady = 1;
    for (;;)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

__attribute__((noinline)) void CallThroughFrameWithoutUnwindInfo()
{
    krl_target_no_unwind_info(IdleBehindFrameWithoutUnwindInfo, nullptr);
    asm volatile("" ::: "memory"); // the call stays a call, not a jump
}

__attribute__((noinline)) void HiddenWorkerBody()
{
    CallThroughFrameWithoutUnwindInfo();
    asm volatile("" ::: "memory");
}

// A thread that registers the call that created it, as the thread-creation
// hook does, and then throws.
__attribute__((noinline)) std::uintptr_t CallerAddress()
{
    return reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)) - 1;
}
__attribute__((noinline)) void ThrowInRegisteredThread()
{
    try {
        throw std::runtime_error("thrown in a registered thread");
    } catch (...) {
        krl::ReportCurrentException();
    }
}
__attribute__((noinline)) void StartRegisteredThread()
{
    const std::uintptr_t site = CallerAddress();
    const krl::TThreadId creator = krl::CurrentThreadId();
    std::thread([site, creator] {
        krl::StoreThreadInfo(krl::CurrentThreadId(), -1, u"registered", u"", site, creator);
        ThrowInRegisteredThread();
    }).join();
}

// A function with unwind information that uses rbp as an ordinary register, as
// optimized code does, while it calls its first argument with its second: only
// the unwind information leads past it, the frame-pointer chain does not.
asm(R"(
    .pushsection .text
    .globl krl_target_rbp_as_register
    .type krl_target_rbp_as_register, @function
krl_target_rbp_as_register:
    .cfi_startproc
    push %rbp
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset %rbp, 0
    xor %ebp, %ebp
    sub $16, %rsp
    .cfi_adjust_cfa_offset 16
    mov %rdi, %rax
    mov %rsi, %rdi
    call *%rax
    add $16, %rsp
    .cfi_adjust_cfa_offset -16
    pop %rbp
    .cfi_adjust_cfa_offset -8
    .cfi_restore %rbp
    ret
    .cfi_endproc
    .size krl_target_rbp_as_register, .-krl_target_rbp_as_register
    .popsection
)");
extern "C" void krl_target_rbp_as_register(void (*callback)(void*), void* argument);

// Whole-report modes: a named worker idles (or throws) while the main thread
// throws or faults with known register values; the report is saved.
__attribute__((noinline)) void ReportWorkerLoop(void* ready)
{
    *static_cast<std::atomic<int>*>(ready) = 1;
    for (;;)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

__attribute__((noinline)) void ReportWorkerIdle(std::atomic<int>* ready)
{
    krl::AssignThreadName(krl::CurrentThreadId(), u"report worker");
    krl_target_rbp_as_register(ReportWorkerLoop, ready);
    asm volatile("" ::: "memory"); // the call stays a call, not a jump
}

__attribute__((noinline)) void ReportWorkerThrow()
{
    krl::AssignThreadName(krl::CurrentThreadId(), u"report worker");
    throw std::runtime_error("thrown by the report worker");
}

__attribute__((noinline)) void JoinReportWorker(std::thread& worker) { worker.join(); }

__attribute__((noinline)) void StartIdleReportWorker()
{
    static std::atomic<int> ready{0};
    std::thread(ReportWorkerIdle, &ready).detach();
    while (ready == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void NoteFaultTime()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    AppendLine("fault at=" +
               std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
}

// Reads address 0x10 with rbx, r12 and r13 set to known values.
KRL_RAW_FAULT void FaultWithKnownRegisters()
{
    asm volatile("movabs $0x1111222233334444, %%rbx\n\t"
                 "movabs $0x5555666677778888, %%r12\n\t"
                 "movabs $0x99990000aaaabbbb, %%r13\n\t"
                 "mov $0x10, %%eax\n\t"
                 "mov (%%rax), %%eax\n\t"
                 :
                 :
                 : "rax", "rbx", "r12", "r13", "memory");
}

// Ends the program the abnormal ways: abort, and terminate without an exception.
__attribute__((noinline)) void AbortHere()
{
    AppendLine("abort line=" + std::to_string(__LINE__ + 1));
    std::abort();
}

__attribute__((noinline)) void TerminateHere()
{
    AppendLine("terminate line=" + std::to_string(__LINE__ + 1));
    std::terminate();
}

__attribute__((noinline)) void ThrowInnerCause() { throw std::runtime_error("inner cause"); }

void NoteHiddenException(const krl::IKXException& report, bool&)
{
    AppendLine("hidden " + krl::WideStrToUtf8(report->GetExceptMessage()));
}

// Exceptions the program handles itself: only those reach the hidden-exception
// handlers, each once; one the library reports does not.
void CatchQuietly()
{
    krl::RegisterHiddenExceptionHandler(NoteHiddenException, krl::stDontSync);
    try {
        throw std::runtime_error("caught quietly");
    } catch (const std::exception&) {
    }
    try {
        try {
            throw std::runtime_error("rethrown once");
        } catch (...) {
            throw;
        }
    } catch (...) {
    }
    try {
        throw std::runtime_error("reported");
    } catch (...) {
        krl::ReportCurrentException();
    }
    krl::UnregisterHiddenExceptionHandler(NoteHiddenException);
}

// An exception the program goes on after: its report is made in the program.
__attribute__((noinline)) void CatchAndReport()
{
    try {
        throw std::runtime_error("caught and reported");
    } catch (...) {
        krl::ReportCurrentException();
    }
}

__attribute__((noinline)) void ThrowUncaughtForReport()
{
    throw std::runtime_error("nobody caught this report");
}

// A library function that faults on the pointer the program hands it.
volatile std::uintptr_t BadText = 16;
__attribute__((noinline)) int CompareInLibrary()
{
    const int order = strverscmp(reinterpret_cast<const char*>(BadText), "1.10");
    asm volatile("" ::: "memory"); // the call stays a call, not a jump
    return order;
}

// Another process sends this one a SIGSEGV; the sender's id goes to the file.
void WaitForSentSignal()
{
    const pid_t self = getpid();
    int go[2];
    if (pipe(go) != 0)
        return;
    const pid_t sender = fork();
    if (sender == 0) {
        char byte = 0;
        if (read(go[0], &byte, 1) == 1)
            kill(self, SIGSEGV);
        _exit(0);
    }
    AppendLine("sender=" + std::to_string(sender) + " uid=" + std::to_string(getuid()));
    [[maybe_unused]] const ssize_t n = write(go[1], "k", 1);
    for (;;)
        pause();
}

// A thread whose body, a lambda, is built into the library's thread template
// that runs it: the fault's frame lies in that template's code.
void FaultInInlinedThreadLambda()
{
    std::thread([]() __attribute__((always_inline)) {
        AppendLine("lambda line=" + std::to_string(__LINE__ + 1));
        ReadNear(reinterpret_cast<volatile int*>(BadText));
    }).join();
}

// A data file mapped for reading, as fonts and caches are: no module.
void MapDataFile()
{
    const int fd = open(OutFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fd, 0) == MAP_FAILED)
        AppendLine("data file not mapped");
    if (fd >= 0)
        close(fd);
}

// The main thread stops answering the freeze watch here, until the helper has
// saved the report of the freeze.
__attribute__((noinline)) void StayFrozenForReport()
{
    const std::string bug = OutFile + ".bug";
    for (int i = 0; i < 1200 && access(bug.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // saved whole
}

// The program's file is replaced on disk while it runs, as an update does:
// renamed to "<name>.old", then removed. Only a copy in the current folder
// does this to itself.
bool ReplaceOwnFile()
{
    char own[4096] = {};
    char cwd[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", own, sizeof own - 1);
    if (n <= 0 || !getcwd(cwd, sizeof cwd))
        return false;
    const std::string path(own, std::size_t(n));
    if (path.rfind(std::string(cwd) + "/", 0) != 0)
        return false;
    const std::string old = path + ".old";
    return rename(path.c_str(), old.c_str()) == 0 && unlink(old.c_str()) == 0;
}

// A package upgrade: the program's file is replaced by a new one, written
// beside it and renamed over it; the new one is the file named as the third
// argument.
bool UpgradeOwnFile()
{
    char own[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", own, sizeof own - 1);
    if (n <= 0 || ThirdArgument.empty())
        return false;
    const std::string path(own, std::size_t(n));
    {
        std::ifstream in(ThirdArgument, std::ios::binary);
        std::ofstream out(path + ".new", std::ios::binary);
        if (!(out << in.rdbuf()))
            return false;
    }
    return chmod((path + ".new").c_str(), 0755) == 0 && rename((path + ".new").c_str(), path.c_str()) == 0;
}

// The crash helper is stopped (as by kill -STOP) before the program faults.
void StopCrashHelper()
{
    const int helper = krl::CrashHelperProcessId();
    kill(helper, SIGSTOP);
    const std::string stat = "/proc/" + std::to_string(helper) + "/stat";
    for (int i = 0; i < 2000; ++i) {
        std::ifstream in(stat);
        std::string all;
        std::getline(in, all);
        const auto close = all.rfind(')');
        if (close != std::string::npos && close + 2 < all.size() && all[close + 2] == 'T')
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    AppendLine("helper not stopped");
}

// The report of the whole process, asked for through the exported routine as
// another process asks for it; the third argument lists the requests as
// "size@object,size@object...", each handed over in the object of that name
// (or the first that takes it of "object|object...").
int TraceProcessMode()
{
    StartIdleReportWorker();
    using TTraceProcess = int (*)(int);
    const auto trace = reinterpret_cast<TTraceProcess>(dlsym(RTLD_DEFAULT, "krlTraceProcess"));
    if (!trace) {
        AppendLine("krlTraceProcess is not exported");
        return 5;
    }
    std::size_t at = 0;
    while (at < ThirdArgument.size()) {
        std::size_t end = ThirdArgument.find(',', at);
        if (end == std::string::npos)
            end = ThirdArgument.size();
        const std::string request = ThirdArgument.substr(at, end - at);
        const std::size_t sign = request.find('@');
        krl::TraceProcessMapOverride.clear();
        for (std::size_t name = sign + 1; name <= request.size();) {
            const std::size_t bar = std::min(request.find('|', name), request.size());
            krl::TraceProcessMapOverride.push_back(request.substr(name, bar - name));
            name = bar + 1;
        }
        AppendLine("traced=" + std::to_string(trace(std::atoi(request.substr(0, sign).c_str()))));
        at = end + 1;
    }
    krl::StopCrashLibrary();
    std::_Exit(0); // the idle worker still runs: its thread is never joined
}

int RunWholeReportMode()
{
    MapDataFile();
    if (Mode == "savestopped" || Mode == "savethrowstopped" || Mode == "savefreezestopped")
        StopCrashHelper();
    if ((Mode == "savereplaced" || Mode == "savereplacedthrow") && !ReplaceOwnFile()) {
        AppendLine("own file not replaced");
        return 6;
    }
    if (StartsWith(Mode, "saveupgraded") && !UpgradeOwnFile()) {
        AppendLine("own file not replaced");
        return 6;
    }
    if (Mode == "savefreeze" || Mode == "savefreezestopped") {
        krl::SetMainThreadPoster([](std::function<void()>) { return true; });
        krl::StartFreezeWatch(300);
        StayFrozenForReport();
        krl::StopFreezeWatch();
        AppendLine("alive");
        return 0;
    }
    if (Mode == "saveworker") {
        std::thread worker(ReportWorkerThrow);
        NoteFaultTime();
        JoinReportWorker(worker);
        return 0;
    }
    StartIdleReportWorker();
    NoteFaultTime();
    if (Mode == "savesegv" || Mode == "savestopped" || Mode == "savereplaced" || Mode == "saveupgraded")
        FaultWithKnownRegisters();
    else if (Mode == "savelibfault")
        return CompareInLibrary();
    else if (Mode == "savekilled")
        WaitForSentSignal();
    else if (Mode == "savelambda")
        FaultInInlinedThreadLambda();
    else if (Mode == "saveabort")
        AbortHere();
    else if (Mode == "saveterminate")
        TerminateHere();
    else if (Mode == "saveupgradedcaught") {
        CatchAndReport();
        krl::StopCrashLibrary();
        std::_Exit(0); // the idle worker still runs: its thread is never joined
    }
    else
        ThrowUncaughtForReport();
    return 0;
}

bool ProcessGone(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all;
    if (!std::getline(stat, all))
        return true;
    // A zombie, or a dead process being reaped ('X' until its entry goes).
    const auto close = all.rfind(')');
    return close != std::string::npos && close + 2 < all.size() && (all[close + 2] == 'Z' || all[close + 2] == 'X');
}

int OldPidFromFile()
{
    std::ifstream in(OutFile);
    std::string line;
    while (std::getline(in, line)) {
        const auto at = line.find(" pid=");
        if (StartsWith(line, "req") && at != std::string::npos)
            return std::atoi(line.c_str() + at + 5);
    }
    return 0;
}

void SecondInstance(int argc, char** argv)
{
    std::string args;
    for (int i = 1; i < argc; ++i)
        args += std::string(i > 1 ? "|" : "") + argv[i];
    const auto& times = krl::RecentExceptionTimes();
    char cwd[4096] = {};
    [[maybe_unused]] const char* ok = getcwd(cwd, sizeof cwd);
    const int oldPid = OldPidFromFile();
    AppendLine("second pid=" + std::to_string(getpid()) + " time0=" + std::to_string(times[0]) +
               " oldgone=" + std::to_string(int(oldPid != 0 && ProcessGone(oldPid))) +
               " cwd=" + cwd + " args=" + args);
}

int Run()
{
    if (Mode == "savesegv" || Mode == "savethrow" || Mode == "saveworker" || Mode == "savefreeze" ||
        Mode == "savelibfault" || Mode == "savestopped" || Mode == "savethrowstopped" ||
        Mode == "savefreezestopped" || Mode == "savekilled" || Mode == "savelambda" || Mode == "saveabort" ||
        Mode == "saveterminate" || Mode == "savereplaced" || Mode == "savereplacedthrow" ||
        StartsWith(Mode, "saveupgraded"))
        return RunWholeReportMode();
    if (Mode == "traceprocess")
        return TraceProcessMode();
    if (Mode == "savecount") {
        // Two handled exceptions, then a fatal signal: its report is the third.
        for (int i = 0; i < 2; ++i)
            try {
                throw std::runtime_error("handled " + std::to_string(i));
            } catch (...) {
                krl::ReportCurrentException();
            }
        FaultWithKnownRegisters();
    }
    if (Mode == "savehidden")
        CatchQuietly();
    if (Mode == "segv" || Mode == "segvbus" || Mode == "restartsegv" || Mode == "restartkilled" ||
        StartsWith(Mode, "savebox")) {
        volatile std::uintptr_t nearNull = 16; // not a constant the compiler could see through
        return ReadNear(reinterpret_cast<volatile int*>(nearNull));
    }
    if (Mode == "jump")
        JumpTo(0x1234);
    if (Mode == "tracerecursion")
        return Recurse(50);
    if (Mode == "tracepingpong")
        return PingA(3);
    if (Mode == "traceoverflow")
        return Overflow(0);
    if (Mode == "traceworker") {
        std::thread(WorkerIdle).detach();
        while (WorkerReady == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return Recurse(0);
    }
    if (Mode == "tracenoinfo") {
        std::thread(HiddenWorkerBody).detach();
        while (HiddenWorkerReady == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return Recurse(0);
    }
    if (Mode == "tracecreator")
        StartRegisteredThread();
    if (Mode == "divzero")
        return Divide(7, 0);
    if (Mode == "abort")
        std::abort();
    if (Mode == "qtfatal")
        qFatal("fatal %s", "from Qt");
    if (Mode == "uncaught" || Mode == "restartuncaught" || Mode == "restartfail")
        throw std::runtime_error("nobody caught this");
    if (Mode == "silentabort")
        throw krl::EAbort(u"silent");
    if (Mode == "rethrow") {
        AppendLine("f=" + Hex(reinterpret_cast<std::uintptr_t>(&ThrowInF)));
        RethrowInG();
    }
    if (Mode == "worker") {
        std::thread([] { throw std::runtime_error("thrown in a worker"); }).join();
    }
    if (Mode == "twothreads") {
        std::atomic<int> ready{0};
        auto body = [&ready](const char* text) {
            ++ready;
            while (ready < 2) {
            }
            try {
                throw std::runtime_error(text);
            } catch (...) {
                krl::ReportCurrentException();
            }
        };
        std::thread a(body, "first thread"), b(body, "second thread");
        a.join();
        b.join();
    }
    if (Mode == "nested" || Mode == "savenested") {
        try {
            try {
                ThrowInnerCause();
            } catch (...) {
                std::throw_with_nested(std::logic_error("outer text"));
            }
        } catch (...) {
            krl::ReportCurrentException();
        }
    }
    if (StartsWith(Mode, "burst")) {
        // Continuable exceptions first, then one that may not continue.
        const int before = std::atoi(Mode.c_str() + 5);
        for (int i = 0; i < before; ++i)
            try {
                throw std::runtime_error("continuable " + std::to_string(i));
            } catch (...) {
                krl::ReportCurrentException();
            }
        throw std::runtime_error("fatal after " + std::to_string(before));
    }
    if (Mode == "freeze" || Mode == "freezebus") {
        // The main thread stops answering its probes; the helper reports the
        // freeze from outside and the program goes on.
        krl::SetMainThreadPoster([](std::function<void()>) { return true; });
        krl::StartFreezeWatch(300);
        for (int i = 0; i < 200 && OldPidFromFile() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        krl::StopFreezeWatch();
    }
    if (Mode == "autosegv") {
        volatile std::uintptr_t nearNull = 16;
        return ReadNear(reinterpret_cast<volatile int*>(nearNull));
    }
    if (Mode == "inhandler" || Mode == "close" || Mode == "restartcont" || Mode == "autoclose" ||
        Mode == "console" || Mode == "savemailed" || Mode == "savenotmailed" || Mode == "restartfailcont") {
        try {
            throw std::runtime_error("outer");
        } catch (...) {
            krl::ReportCurrentException();
        }
    }
    AppendLine("alive");
    return 0;
}

} // namespace

// KRL_TARGET_GUARDED: a file that saves are refused, as the program refuses
// its own settings files.
QString GuardedFileFault(const QString& path)
{
    const char* guarded = std::getenv("KRL_TARGET_GUARDED");
    if (guarded && *guarded && SameFileOnDisk(path, QString::fromLocal8Bit(guarded)))
        return QStringLiteral("This is one of the program's settings files.");
    return {};
}

// Mode "threadnames": the moment the library has started, "thread <name>"
// of each thread but the main one, as a report of a crash then would name it.
int NoteThreadNames()
{
    std::vector<std::string> lines;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(tasks)) {
            const int tid = std::atoi(e->d_name);
            if (tid > 0 && tid != getpid())
                lines.push_back("thread " + krl::WideStrToUtf8(krl::DescribeThread(krl::TThreadId(tid), true)));
        }
        closedir(tasks);
    }
    for (const std::string& line : lines)
        AppendLine(line);
    krl::StopCrashLibrary();
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 3)
        return 64;
    Mode = argv[1];
    OutFile = argv[2];
    ThirdArgument = argc > 3 ? argv[3] : "";
    krl::SetHandlingSequence(RealSequenceMode() ? RealSequence : Sequence);
    SetJobFileGuard(GuardedFileFault);
    krl::StartCrashLibrary();
    if (Mode == "threadnames")
        return NoteThreadNames();
    if (krl::RecentExceptionTimes()[0] != 0) {
        SecondInstance(argc, argv);
        krl::StopCrashLibrary();
        return 0;
    }
    AppendLine("helper=" + std::to_string(krl::CrashHelperProcessId()) +
               " pid=" + std::to_string(getpid()));
    if (Mode == "idle") {
        // A program that just runs, until it is killed: "idle" once ready.
        StartIdleReportWorker();
        AppendLine("idle");
        for (;;)
            pause();
    }
    if (Mode == "helpergone") {
        // The helper ends (killed); the crash that follows is still reported.
        const int helper = krl::CrashHelperProcessId();
        kill(helper, SIGKILL);
        for (int i = 0;
             i < 100 && (krl::CrashHelperProcessId() == helper || krl::CrashHelperProcessId() <= 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (krl::CrashHelperProcessId() != helper)
            AppendLine("helper=" + std::to_string(krl::CrashHelperProcessId()) + " replaced");
        volatile std::uintptr_t nearNull = 16;
        return ReadNear(reinterpret_cast<volatile int*>(nearNull));
    }
    if (Mode == "workfolder") {
        AppendLine("work=" + krl::WideStrToUtf8(krl::GetBugReportTempFolder()));
        AppendLine("fallback=" + krl::WideStrToUtf8(krl::FallbackBugReportFile(u"bugreport.txt")));
        krl::StopCrashLibrary();
        return 0;
    }
    if (StartsWith(Mode, "restartfail")) {
        // A folder that is gone cannot be the new instance's folder.
        char folder[] = "/tmp/krl-gone-XXXXXX";
        if (mkdtemp(folder) && chdir(folder) == 0)
            rmdir(folder);
    }
    const int rc = Run();
    krl::StopCrashLibrary();
    return rc;
}
