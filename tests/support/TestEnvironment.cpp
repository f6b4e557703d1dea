/*
 * Sets up the process-wide test environment: private user folders and locale before Qt starts, and
 * a googletest listener that resets the program's settings, messages and job before each test. The
 * listener must be installed after InitGoogleTest and before the run.
 */
#include "TestEnvironment.h"

#include "app/CalidrexDecla.h"
#include "app/MessageDlg.h"
#include "app/Settings.h"
#include "platform/RegistryIni.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Created by SetUpTestUserFolders and kept for the rest of the process; null before that.
QTemporaryDir* g_userDir = nullptr;

class PerTestReset : public ::testing::EmptyTestEventListener {
    // Runs before each test, after any earlier test has ended.
    void OnTestStart(const ::testing::TestInfo&) override
    {
        // Without the settings file each test reads default settings.
        QFile::remove(TRegistryIni::FileName());
        // No test asks the maker's web site for the newest version.
        WriteVersionFileAddress(QString());
        // Messages go to the default presenter until a test installs a MessageRecorder.
        SetMessagePresenter(nullptr);
        // Declarations and job data are built again after the reset, in this order.
        ResetAll();
        InitializeDeclarations();
        // As after start-up in the shipped build: one-dimensional mode.
        Mode3D = false;
        InitializeJobData();
    }
};

} // namespace

void SetUpTestUserFolders()
{
    // QTemporaryDir replaces XXXXXX with random characters, so parallel test processes get
    // different folders.
    g_userDir = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/calidrex-test-XXXXXX"));
    const QByteArray base = g_userDir->path().toLocal8Bit();
    for (const char* sub : {"config", "cache", "data", "home"})
        QDir().mkpath(QString::fromLocal8Bit(base + '/' + sub));
    // The 1 overwrites any value from the caller's environment.
    setenv("XDG_CONFIG_HOME", (base + "/config").constData(), 1);
    setenv("XDG_CACHE_HOME", (base + "/cache").constData(), 1);
    setenv("XDG_DATA_HOME", (base + "/data").constData(), 1);
    setenv("HOME", (base + "/home").constData(), 1);
    // Tests expect the point as the system's decimal separator.
    setenv("LC_ALL", "C.UTF-8", 1);
}

QString TestUserFolder()
{
    return g_userDir ? g_userDir->path() : QString();
}

QString TestDataFolder()
{
    const char* d = std::getenv("CALIDREX_TEST_DATA");
    return d ? QString::fromLocal8Bit(d) : QStringLiteral(CALIDREX_TEST_DATA_DEFAULT);
}

void InstallPerTestReset()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new PerTestReset);
}

int TestRunExitCode(int runResult)
{
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    // Only a passing run with no passed case and at least one skipped case becomes 77: 0 passed
    // and 3 skipped gives 77, 1 passed and 3 skipped keeps 0.
    if (runResult == 0 && run.successful_test_count() == 0 && run.skipped_test_count() > 0)
        return 77;
    return runResult;
}

void UseFixedEnglishNumbers()
{
    LanguageOffset = 20000;
    DutchTexts = false;
    NumberFormatCode = 1;
    AlignPrefix.clear();
    DecimalSeparator = QLatin1Char('.');
}
