#include "crash/KrlTraceProcess.h"

#include "crash/KrlCrashHelper.h"
#include "crash/KrlExceptState.h"
#include "crash/KrlHandlingSequence.h"
#include "crash/KrlHandlingTypes.h"
#include "crash/KrlReport.h"
#include "crash/KrlSettings.h"
#include "crash/KrlThreads.h"
#include "crash/KrlTools.h"
#include "crash/KrlWindows.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include <unwind.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace krl {

std::atomic<bool> TracingProcess{false};
std::string TraceProcessMapOverride;

namespace {

// How long the clipboard's hand-over waits for the window thread to take it.
constexpr int ClipboardPatienceMs = 2000;

// The frames of a thread that waits for the report: they stand for it when
// the crash helper cannot walk it (a debugger that called in holds it).
constexpr int WaitingFramesLimit = 256;

struct TWaitingThread {
    TThreadId id = 0;
    TStackSnapshot stack;
};

_Unwind_Reason_Code NoteWaitingFrame(_Unwind_Context* context, void* frames)
{
    auto& items = *static_cast<std::vector<std::uintptr_t>*>(frames);
    const std::uintptr_t ip = _Unwind_GetIP(context);
    if (ip == 0 || items.size() >= std::size_t(WaitingFramesLimit))
        return _URC_END_OF_STACK;
    items.push_back(ip);
    return _URC_NO_REASON;
}

void BuildProcessReportFor(const void* caller, WideString& text, const TWaitingThread& waiting)
{
    TKXExceptionFacts facts;
    facts.type = etFrozen;
    facts.source = TExceptSource::esManual;
    facts.continueAllowed = true;
    facts.processId = int(getpid());
    facts.threadId = CurrentThreadId();
    // The other threads are walked from outside by the crash helper (a
    // process cannot walk its own running threads); without it they show
    // their sections without frames.
    if (!TraceThreadsByCrashHelper(facts))
        qWarning("Krellix: the process report shows the other threads without their call stacks");
    const auto walked = [&](TThreadId id) {
        return std::any_of(facts.threadStacks.begin(), facts.threadStacks.end(),
                           [id](const auto& entry) { return entry.first == id && !entry.second.items.empty(); });
    };
    if (waiting.id != 0 && !walked(waiting.id)) {
        std::erase_if(facts.threadStacks, [&](const auto& entry) { return entry.first == waiting.id; });
        facts.threadStacks.emplace_back(waiting.id, waiting.stack);
    }
    const IKXException report = NewExceptionReport(facts, SettingsOfAddress(caller));
    report->SetShowPleaseWaitBox(false);
    report->SetListThreads(true);
    report->SetCreateBugReport(true);
    report->SetCreateScreenShot(false);
    text = report->GetBugReport(true, InfiniteWait);
}

void TraceProcessNow(int bufferSize, const void* caller, const TWaitingThread& waiting)
{
    AssignThreadName(CurrentThreadId(), u"Krellix - TraceProcessThread");
    TracingProcess = true;
    std::string utf8;
    WideString text;
    try {
        BuildProcessReportFor(caller, text, waiting);
        utf8 = WideStrToUtf8(text);
    } catch (const std::exception& e) {
        qWarning("Krellix: the process report failed: %s", e.what());
    }
    TracingProcess = false;
    if (!utf8.empty()) {
        if (bufferSize < 1) {
            const auto host = Windows();
            if (host && host->WindowThreadAnswers(ClipboardPatienceMs))
                host->CopyToClipboard(text);
            else
                qWarning("Krellix: the process report could not be put on the clipboard");
        } else if (!DeliverProcessReport(utf8, bufferSize)) {
            qWarning("Krellix: the process report is not delivered: no shared-memory object %s of this user",
                     TraceProcessMapOverride.empty() ? TraceProcessMapNames[1] : TraceProcessMapOverride.c_str());
        }
    }
    AssignThreadName(CurrentThreadId(), WideString());
}

} // namespace

void BuildProcessReport(WideString& text)
{
    BuildProcessReportFor(__builtin_return_address(0), text, {});
}

bool DeliverProcessReport(const std::string& utf8, int bufferSize)
{
    if (bufferSize < 1)
        return false;
    int fd = -1;
    if (!TraceProcessMapOverride.empty())
        fd = shm_open(TraceProcessMapOverride.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    else
        for (const char* name : TraceProcessMapNames)
            if ((fd = shm_open(name, O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0)) >= 0)
                break;
    if (fd < 0)
        return false;
    // Only an object of this user takes the report (it shows the process's
    // memory); and never more than the object holds.
    struct stat st {};
    bool delivered = false;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_size > 0) {
        const std::size_t room = std::min<std::size_t>(std::size_t(bufferSize), std::size_t(st.st_size));
        const std::size_t length = std::min(utf8.size(), room - 1);
        void* view = mmap(nullptr, length + 1, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (view != MAP_FAILED) {
            std::memcpy(view, utf8.data(), length);
            static_cast<char*>(view)[length] = '\0';
            delivered = munmap(view, length + 1) == 0;
        }
    }
    close(fd);
    return delivered;
}

} // namespace krl

extern "C" __attribute__((visibility("default"), used)) int krlTraceProcess(int bufferSize)
{
    const void* caller = __builtin_return_address(0);
    // A bounded walk: under a debugger's call the frames end in the debugger's
    // own return address, beyond which the walk need not come to an end.
    krl::TWaitingThread waiting;
    waiting.id = krl::CurrentThreadId();
    _Unwind_Backtrace(krl::NoteWaitingFrame, &waiting.stack.items);
    try {
        std::thread([bufferSize, caller, &waiting] { krl::TraceProcessNow(bufferSize, caller, waiting); }).join();
    } catch (const std::exception& e) {
        qWarning("Krellix: the process report could not be started: %s", e.what());
    }
    return 0;
}
