// The road tests' main: its own X server, then the program's start-up as main does it.
#include "ProgramStart.h"
#include "RoadSupport.h"
#include "TestEnvironment.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The X keyboard library reads its keymap names with strndup past their end
// within its buffer, which AddressSanitizer's strict string checks report. And
// the __tls_get_addr interceptor of Debian 12's sanitizer runtime makes the leak
// check die at exit (see cmake/TestSuites.cmake). The program starts itself again
// with both off; the programs it starts inherit that.
void RestartWithRoadSanitizerOptions(char** argv)
{
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string s = options ? options : "";
    const std::string before = s;
    const std::string strict = "strict_string_checks=1";
    const auto at = s.find(strict);
    if (at != std::string::npos)
        s.replace(at, strict.size(), "strict_string_checks=0");
    if (s.find("intercept_tls_get_addr=0") == std::string::npos)
        s += s.empty() ? "intercept_tls_get_addr=0" : ":intercept_tls_get_addr=0";
    if (s == before)
        return;
    setenv("ASAN_OPTIONS", s.c_str(), 1);
    execv("/proc/self/exe", argv);
}

} // namespace

int main(int argc, char** argv)
{
    RestartWithRoadSanitizerOptions(argv);
    SetUpTestUserFolders();
    ::testing::InitGoogleTest(&argc, argv);
    RunRoadRegistrations();
    // Listing the tests needs no display.
    if (GTEST_FLAG_GET(list_tests))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    else
        RoadDisplay::Start();
    int rc = 0;
    {
        QApplication app(argc, argv);
        StartCalidrexProgram();
        InstallPerTestReset();
        rc = TestRunExitCode(RUN_ALL_TESTS());
        EndCalidrexProgram();
        FreeCalidrexProgram();
    }
    RoadDisplay::Stop();
    return rc;
}
