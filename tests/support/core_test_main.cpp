/*
 * Entry point of the tests without widgets: user folders before QCoreApplication, then googletest,
 * the per-test reset and the run's exit code.
 */
#include "TestEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    SetUpTestUserFolders();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    InstallPerTestReset();
    return TestRunExitCode(RUN_ALL_TESTS());
}
