// A program with the crash library and its windows that reads near address 0.
// The crash helper shows the exception box; what it showed and what the user
// chose go as lines into the file named by the second argument, the box's
// picture into the third. The first argument says how the box is answered:
// "close" or "restart" press that button (by its name). A restarted instance
// only writes "second". With "freeze" the main thread stops answering the
// freeze watch instead, and answers again once the box of the freeze shows.
// "keys" and "keys-freeze" crash or freeze the same way and leave the box to
// keys from outside: each box adds a line "window <X window id>"; the frozen
// program answers again only once the box is answered. "keys-assistant" crashes
// as "keys" does but keeps the send assistant: its forms, the items that act
// and the keyboard focus go into the file as they come ("form", "item",
// "focus" lines), and at the end what the forms put into the report.
// "keys-menu" crashes as "keys" does, with a popup menu of its own open (it
// holds the X pointer and keyboard grabs).
// With "window" the program shows a window of one colour before it crashes,
// and the helper saves the report's screenshot of the program's windows as
// the picture (no box). "covered" does the same after another process (this
// program in mode "cover") has put a black window over part of it.
//
// "stacked" shows two windows of its own and one of another process and takes
// the in-process screenshot of its windows (see CaptureStackedWindows); a
// third process ("cover-inputonly") maps an InputOnly window over one of them.
//
// "cursor" does as "window" with the pointer in the window, and first saves
// the whole screen as a screenshot takes it ("<picture>.screen.png"). "alerts"
// shows three progress alerts without activation and notes where they went.
//
// "keys-kill" runs the library's own handling sequence and box, the report
// saved automatically to the file named by the third argument; the box is
// left open (the program and its helper are killed from outside). "keys-send"
// does the same with the send assistant, noted as in "keys-assistant", and
// notes every window shown ("shown <name> <X window id>").
// "details" does the same with a waiting worker thread besides: the box is
// opened with its details and, once the report is complete, the cells of the
// crashing call and of the registers go into the file ("stack", "regs" lines)
// before the box is closed.
//
// "joinworker" and "joinpthread" install the library's windows on a
// QApplication of the program and let a std::thread or a pthread throw while
// the GUI thread waits in join: the GUI thread cannot show the box then, the
// helper shows it and continue is pressed; the program notes "joined" (with
// "result <r>" of the pthread) and ends normally.
//
// "traceclipboard" installs the library's windows on a QApplication and calls
// the exported krlTraceProcess for a report on the clipboard from the GUI
// thread, as a debugger's call does; the program notes "traced <result>" and
// writes what the clipboard then holds into the third argument's file.
//
// krl_crash_gui_target <mode> <file> <picture>

#include "crash/KrlCrashHelper.h"
#include "crash/KrlFreezeWatch.h"
#include "crash/KrlHandlers.h"
#include "crash/KrlHandling.h"
#include "crash/KrlStartup.h"
#include "crash/KrlTools.h"
#include "crash/KrlWindows.h"
#include "crash/gui/KrlGuiInstall.h"

#include "KrlCrashGuiTarget.h"

#include <QApplication>
#include <QClipboard>
#include <QRect>
#include <QString>

#include <dlfcn.h>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

std::string Mode, OutFile, Picture;

} // namespace

void AppendLine(const std::string& line)
{
    const int fd = open(OutFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t n = write(fd, text.data(), text.size());
    close(fd);
}

namespace {

krl::TEndAction Sequence(krl::TKXExceptionFacts& f)
{
    if (Mode == "window" || Mode == "covered" || Mode == "cursor") {
        SaveReportScreenShot(Picture, f.className, f.message);
        return krl::TEndAction::eaClose;
    }
    if (Mode == "keys-kill" || Mode == "keys-send" || Mode == "details")
        return ShowRealCrashBox(f, Picture, Mode);
    const int action = ShowCrashBox(Mode, Picture, f.className, f.message, f.address, f.threadId, f.continueAllowed,
                                    f.type == krl::etFrozen);
    return krl::TEndAction(action);
}

bool WaitForLine(const std::string& start, int tries = 400)
{
    for (int i = 0; i < tries; ++i) {
        std::ifstream in(OutFile);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(start, 0) == 0)
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Probes of the freeze watch go unanswered until the helper shows the box of
// the freeze; then they are answered at once.
int FreezeAndAnswerAgain()
{
    krl::SetMainThreadPoster([](std::function<void()>) { return true; });
    krl::StartFreezeWatch(300);
    const bool shown = WaitForLine("box ");
    // Frozen a while longer: the box stays. Driven by keys: until it is answered.
    if (Mode == "keys-freeze")
        WaitForLine("action ", 1200);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
    krl::SetMainThreadPoster([](std::function<void()> call) {
        call();
        return true;
    });
    const bool closed = shown && WaitForLine("action ");
    krl::StopFreezeWatch();
    AppendLine("alive");
    krl::StopCrashLibrary();
    return closed ? 0 : 3;
}

__attribute__((noinline)) void ThrowInWorker() { throw std::runtime_error("thrown while the GUI thread waits"); }

void* PthreadBody(void*)
{
    ThrowInWorker();
    return nullptr;
}

// The GUI thread waits in join while the worker's exception is handled.
int JoinThrowingWorker(int argc, char** argv)
{
    QApplication app(argc, argv);
    krl::InstallGuiWindows();
    if (Mode == "joinpthread") {
        pthread_t worker;
        void* result = nullptr;
        if (pthread_create(&worker, nullptr, PthreadBody, nullptr) != 0)
            return 5;
        pthread_join(worker, &result);
        AppendLine("joined");
        AppendLine("result " + std::to_string(reinterpret_cast<std::intptr_t>(result)));
    } else {
        std::thread(ThrowInWorker).join();
        AppendLine("joined");
    }
    krl::SetWindows(nullptr);
    krl::StopCrashLibrary();
    return 0;
}

// A report on the clipboard, asked for on the GUI thread.
int TraceToClipboard(int argc, char** argv)
{
    QApplication app(argc, argv);
    krl::InstallGuiWindows();
    using TTraceProcess = int (*)(int);
    const auto trace = reinterpret_cast<TTraceProcess>(dlsym(RTLD_DEFAULT, "krlTraceProcess"));
    if (!trace)
        return 5;
    AppendLine("traced " + std::to_string(trace(0)));
    std::ofstream(Picture, std::ios::binary) << QApplication::clipboard()->text().toStdString();
    krl::SetWindows(nullptr);
    krl::StopCrashLibrary();
    return 0;
}

__attribute__((noinline, no_sanitize("address", "undefined"))) int ReadNear(volatile int* p) { return *p; }

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 64;
    Mode = argv[1];
    OutFile = argv[2];
    Picture = argv[3];
    if (Mode == "cover")
        return ShowCover(OutFile, QRect(280, 140, 300, 100));
    if (Mode == "cover-low")
        return ShowCover(OutFile, QRect(110, 420, 100, 50));
    if (Mode == "cover-inputonly")
        return ShowInputOnlyCover(OutFile, QRect(170, 305, 60, 50));
    if (Mode == "stacked")
        return CaptureStackedWindows(argv[0], OutFile, Picture);
    if (Mode == "alerts")
        return ShowAlerts(Picture);
    if (Mode == "holdalerts")
        return HoldAlerts(OutFile);
    if (Mode == "alertmin")
        return ShowAlertAndMinimise(Picture);
    krl::PrepareCrashHelperWindows(argc, argv);
    krl::SetHandlingSequence(Sequence);
    krl::StartCrashLibrary();
    if (krl::RecentExceptionTimes()[0] != 0) {
        AppendLine("second");
        krl::StopCrashLibrary();
        return 0;
    }
    if (Mode == "keys-kill")
        AppendLine("helper " + std::to_string(krl::CrashHelperProcessId()));
    if (Mode == "freeze" || Mode == "keys-freeze")
        return FreezeAndAnswerAgain();
    if (Mode == "joinworker" || Mode == "joinpthread")
        return JoinThrowingWorker(argc, argv);
    if (Mode == "traceclipboard")
        return TraceToClipboard(argc, argv);
    if (Mode == "window" || Mode == "covered" || Mode == "cursor")
        ShowColouredWindow();
    if (Mode == "keys-menu")
        OpenMenuOverWindow();
    if (Mode == "cursor")
        CaptureScreenWithPointer(Picture);
    if (Mode == "covered") {
        StartCover(argv[0], OutFile);
        if (!WaitForLine("cover"))
            return 4;
    }
    if (Mode == "details") // a thread of other column widths in the report
        std::thread([] { std::this_thread::sleep_for(std::chrono::hours(1)); }).detach();
    volatile std::uintptr_t nearNull = 16;
    const int rc = ReadNear(reinterpret_cast<volatile int*>(nearNull));
    krl::StopCrashLibrary();
    return rc;
}
