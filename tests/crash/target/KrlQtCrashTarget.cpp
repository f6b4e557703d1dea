// A Qt program that crashes deep inside a slot its event loop runs, as the
// program would: 500 calls down, by a throw that escapes the slot or by a read
// of address 0x10, while a named worker idles. The report is saved to
// <file>.bug; an exception that may continue ends the event loop afterwards.
//
// krl_qt_crash_target <throw|segv> <file>

#include "crash/KrlCapture.h"
#include "crash/KrlHandlingSequence.h"
#include "crash/KrlSettings.h"
#include "crash/KrlStartup.h"
#include "crash/KrlThreads.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

std::string Mode;
std::string OutFile;

class TTargetApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QCoreApplication::notify(receiver, event);
        } catch (...) {
            krl::ReportEventHandlerException(receiver);
            QTimer::singleShot(0, this, &QCoreApplication::quit);
            return false;
        }
    }
};

__attribute__((noinline, no_sanitize("address", "undefined"))) int ReadNear(volatile int* p) { return *p; }

volatile std::uintptr_t NearNull = 16; // not a constant the compiler could see through

__attribute__((noinline)) int Deep(int n)
{
    if (n == 0) {
        if (Mode == "throw")
            throw std::runtime_error("thrown 500 calls deep");
        return ReadNear(reinterpret_cast<volatile int*>(NearNull));
    }
    const int below = Deep(n - 1);
    asm volatile("" ::: "memory"); // a call, not a jump
    return below + 1;
}

std::atomic<int> WorkerState{0}; // 1: ready, 2: told to stop

__attribute__((noinline)) void IdleWorker()
{
    krl::AssignThreadName(krl::CurrentThreadId(), u"qt worker");
    WorkerState = 1;
    while (WorkerState != 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// The library's own handling, saving the report without windows. It runs in
// this process for a throw and in the crash helper (this program again) after
// a fatal signal, so the settings are made where it runs.
krl::TEndAction SaveReportWithoutWindows(krl::TKXExceptionFacts& facts)
{
    const krl::IKXModuleSettings settings = krl::SettingsOfModule(0);
    settings->SetGeneralShowSetting(krl::TKXShowSetting::ssNothing);
    settings->SetAutoSave(true);
    settings->SetAutoSaveIfNotSent(true);
    settings->SetBugReportFile(krl::Utf8ToWideStr(OutFile + ".bug"));
    settings->SetScreenShotDepth(0);
    return krl::HandleExceptionRequest(facts);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 64;
    Mode = argv[1];
    OutFile = argv[2];
    krl::SetHandlingSequence(SaveReportWithoutWindows);
    krl::StartCrashLibrary(); // in the crash helper process this never returns
    TTargetApplication app(argc, argv);
    std::thread worker(IdleWorker);
    while (WorkerState == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    QObject receiver;
    QTimer::singleShot(0, &receiver, [] { Deep(500); });
    const int rc = app.exec();
    WorkerState = 2;
    worker.join();
    krl::StopCrashLibrary();
    return rc;
}
