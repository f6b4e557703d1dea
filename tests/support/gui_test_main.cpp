/*
 * Entry point of the widget tests, as for the core tests but with a QApplication.
 */
#include "TestEnvironment.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    SetUpTestUserFolders();
    // Offscreen only when no platform is chosen, so a test can still be watched on a real display.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    InstallPerTestReset();
    return TestRunExitCode(RUN_ALL_TESTS());
}
