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

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <exception>
#include <mutex>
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
std::vector<std::string> TraceProcessMapOverride;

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
    if (ip == 0 || items.size() > std::size_t(WaitingFramesLimit))
        return _URC_END_OF_STACK;
    items.push_back(ip);
    return _URC_NO_REASON;
}

// The calling thread, its frames from its call of this on. A bounded walk:
// under a debugger's call the frames end in the debugger's own return
// address, beyond which the walk need not come to an end.
__attribute__((noinline)) TWaitingThread CallingThread()
{
    TWaitingThread waiting;
    waiting.id = CurrentThreadId();
    _Unwind_Backtrace(NoteWaitingFrame, &waiting.stack.items);
    if (!waiting.stack.items.empty())
        waiting.stack.items.erase(waiting.stack.items.begin()); // this function's own
    return waiting;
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
        } else if (std::string why; !DeliverProcessReport(utf8, bufferSize, &why)) {
            qWarning("Krellix: the process report is not delivered: %s", why.c_str());
        }
    }
    AssignThreadName(CurrentThreadId(), WideString());
}

} // namespace

void BuildProcessReport(WideString& text)
{
    BuildProcessReportFor(__builtin_return_address(0), text, CallingThread());
}

bool DeliverProcessReport(const std::string& utf8, int bufferSize, std::string* why)
{
    if (bufferSize < 1)
        return false;
    std::vector<std::string> names = TraceProcessMapOverride;
    if (names.empty())
        names.assign(std::begin(TraceProcessMapNames), std::end(TraceProcessMapNames));
    std::string refusals;
    for (const std::string& name : names) {
        const char* refused = nullptr;
        const int fd = shm_open(name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
        if (fd < 0) {
            refused = errno == ENOENT ? "does not exist" : "cannot be opened";
        } else {
            // Only an object of this user takes the report (it shows the
            // process's memory); and never more than the object holds.
            struct stat st {};
            if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
                refused = "cannot be used";
            else if (st.st_uid != geteuid())
                refused = "belongs to another user";
            else if (st.st_size <= 0)
                refused = "is empty";
            else {
                const std::size_t room = std::min<std::size_t>(std::size_t(bufferSize), std::size_t(st.st_size));
                const std::size_t length = std::min(utf8.size(), room - 1);
                void* view = mmap(nullptr, length + 1, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
                if (view == MAP_FAILED) {
                    refused = "cannot be written";
                } else {
                    std::memcpy(view, utf8.data(), length);
                    static_cast<char*>(view)[length] = '\0';
                    if (munmap(view, length + 1) != 0)
                        refused = "cannot be written";
                }
            }
            close(fd);
            if (!refused)
                return true;
        }
        refusals += (refusals.empty() ? "" : "; ") + name + " " + refused;
    }
    if (why)
        *why = "no usable shared-memory object of this user (" + refusals + ")";
    return false;
}

} // namespace krl

extern "C" __attribute__((visibility("default"), used)) int krlTraceProcess(int bufferSize)
{
    const void* caller = __builtin_return_address(0);
    const krl::TWaitingThread waiting = krl::CallingThread();
    // Called on the GUI thread (a debugger's default thread), it keeps taking
    // up the report's calls to that thread (window list, clipboard) while it
    // waits: they would wait for it in vain otherwise.
    QCoreApplication* app = QCoreApplication::instance();
    const bool onGuiThread = app && QThread::currentThread() == app->thread();
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    try {
        std::thread worker([&] {
            krl::TraceProcessNow(bufferSize, caller, waiting);
            {
                const std::lock_guard hold(lock);
                done = true;
            }
            changed.notify_all();
        });
        if (onGuiThread) {
            std::unique_lock hold(lock);
            while (!done) {
                changed.wait_for(hold, std::chrono::milliseconds(20));
                hold.unlock();
                QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
                hold.lock();
            }
        }
        worker.join();
    } catch (const std::exception& e) {
        qWarning("Krellix: the process report could not be started: %s", e.what());
    }
    return 0;
}
