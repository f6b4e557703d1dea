// A program with the crash library and its windows that reads near address 0.
// The crash helper shows the exception box; what it showed and what the user
// chose go as lines into the file named by the second argument, the box's
// picture into the third. The first argument says how the box is answered:
// "close" or "restart" press that button (by its name). A restarted instance
// only writes "second".
//
// krl_crash_gui_target <mode> <file> <picture>

#include "crash/KrlCrashHelper.h"
#include "crash/KrlHandling.h"
#include "crash/KrlStartup.h"
#include "crash/KrlTools.h"
#include "crash/gui/KrlGuiInstall.h"

#include "KrlCrashGuiTarget.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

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
    const int action = ShowCrashBox(Mode, Picture, f.className, f.message, f.address, f.threadId, f.continueAllowed);
    return krl::TEndAction(action);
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
    krl::PrepareCrashHelperWindows(argc, argv);
    krl::SetHandlingSequence(Sequence);
    krl::StartCrashLibrary();
    if (krl::RecentExceptionTimes()[0] != 0) {
        AppendLine("second");
        krl::StopCrashLibrary();
        return 0;
    }
    volatile std::uintptr_t nearNull = 16;
    const int rc = ReadNear(reinterpret_cast<volatile int*>(nearNull));
    krl::StopCrashLibrary();
    return rc;
}
