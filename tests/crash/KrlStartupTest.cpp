#include "crash/KrlCrashHelper.h"
#include "crash/KrlHandling.h"
#include "crash/KrlSettings.h"
#include "crash/KrlStartup.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// A full start would run this test program again as its crash helper, so only
// the disabled start is tried here; the crash target covers the rest.
TEST(CrashLibraryStart, DisabledLibraryStartsNoThreadNoHelperAndNoHandler)
{
    const auto settings = krl::SettingsOfModule(0);
    ASSERT_TRUE(settings && settings->IsValid());
    ASSERT_TRUE(settings->SetPropBool("Enabled", false));
    struct sigaction before {};
    sigaction(SIGSEGV, nullptr, &before);

    krl::StartCrashLibrary();
    EXPECT_EQ(krl::CrashLibraryState(), krl::TLibraryState::lsPassive);
    EXPECT_EQ(krl::HandlingThreadId(), 0u);
    EXPECT_EQ(krl::CrashHelperProcessId(), -1);
    EXPECT_FALSE(krl::EmergencySpaceReserved());
    struct sigaction during {};
    sigaction(SIGSEGV, nullptr, &during);
    EXPECT_EQ(during.sa_sigaction, before.sa_sigaction);
    ASSERT_NE(krl::MainSettings(), nullptr);

    krl::StopCrashLibrary();
    EXPECT_EQ(krl::CrashLibraryState(), krl::TLibraryState::lsStopped);
    EXPECT_EQ(krl::MainSettings(), nullptr);
    settings->SetPropBool("Enabled", true);
}

} // namespace
