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

// The alternate signal stack goes with the signal handlers: the one there
// before comes back (or none), after every start.
TEST(CrashLibraryStart, RemovingTheSignalHandlersPutsTheEarlierAlternateStackBack)
{
    stack_t original{};
    ASSERT_EQ(sigaltstack(nullptr, &original), 0);
    stack_t none{};
    none.ss_flags = SS_DISABLE;
    for (const bool withEarlier : {true, false}) {
        SCOPED_TRACE(withEarlier ? "earlier stack" : "no stack");
        if (!withEarlier)
            ASSERT_EQ(sigaltstack(&none, nullptr), 0);
        stack_t before{};
        sigaltstack(nullptr, &before);
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(krl::InstallSignalHandlers());
            stack_t during{};
            sigaltstack(nullptr, &during);
            EXPECT_EQ(during.ss_flags & SS_DISABLE, 0);
            EXPECT_NE(during.ss_sp, before.ss_sp);
            krl::RemoveSignalHandlers();
            stack_t after{};
            sigaltstack(nullptr, &after);
            EXPECT_EQ(after.ss_flags, before.ss_flags);
            if (withEarlier) {
                EXPECT_EQ(after.ss_sp, before.ss_sp);
                EXPECT_EQ(after.ss_size, before.ss_size);
            }
        }
    }
    if (original.ss_sp && (original.ss_flags & SS_DISABLE) == 0)
        sigaltstack(&original, nullptr);
}

} // namespace
