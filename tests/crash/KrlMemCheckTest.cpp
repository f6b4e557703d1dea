// The memory-check library: looked for once per process in its places, bound
// by its exported names when its interface version is 2, refused with a
// message otherwise. The stand-ins note every call they get.
#include "crash/KrlMemCheck.h"
#include "crash/KrlSettings.h"
#include "crash/KrlThreads.h"
#include "crash/KrlTools.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cfenv>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace krl;

namespace {

const WideString InstallKey = u"Software\\Morvane\\Install";

std::string StandInFolder(const std::string& version)
{
    return std::string(KRL_MEMCHECK_STANDINS) + "/memcheck-v" + version;
}

std::string StandInFile(const std::string& version)
{
    return StandInFolder(version) + "/Krellix/Dlls/libKrellix32.so";
}

// What the stand-in of that version noted so far; empty when it is not loaded.
std::string StandInLog(const std::string& version)
{
    void* handle = dlopen(StandInFile(version).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return {};
    using TLog = const char* (*)();
    const auto log = reinterpret_cast<TLog>(dlsym(handle, "StandInLog"));
    std::string text = log ? log() : "";
    dlclose(handle);
    return text;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', from)) {
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::string Pointer(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

class KrlMemCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetMemoryCheckLibrary();
        SetLibraryMessageSink([this](const AnsiString& text, const AnsiString& caption) {
            fMessages.emplace_back(caption, text);
        });
    }
    void TearDown() override
    {
        ResetMemoryCheckLibrary();
        SetLibraryMessageSink(nullptr);
        DeleteRegistryValue(TRegistryRoot::rrCurrentUser, InstallKey, u"Folder");
    }
    // The installation folder in the user's settings names that stand-in's folder.
    static void Install(const std::string& version)
    {
        ASSERT_TRUE(WriteRegistryString(TRegistryRoot::rrCurrentUser, InstallKey, u"Folder",
                                        Utf8ToWideStr(StandInFolder(version))));
    }
    std::vector<std::pair<std::string, std::string>> fMessages;
};

} // namespace

TEST_F(KrlMemCheck, IsLookedForByNameBesideTheProgramInTheDevelopmentFolderThenInTheInstallation)
{
    char exe[PATH_MAX] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    const std::string own(exe);
    const std::string beside = own.substr(0, own.rfind('/') + 1) + "libKrellix32.so";
    EXPECT_EQ(
        MemoryCheckLibraryPlaces(),
        (std::vector<std::string>{"libKrellix32.so", beside, "/usr/local/lib/krellix/libKrellix32.so"}));
    Install("2");
    EXPECT_EQ(MemoryCheckLibraryPlaces().size(), 4u);
    EXPECT_EQ(MemoryCheckLibraryPlaces().back(), StandInFile("2"));
}

TEST_F(KrlMemCheck, WithoutTheLibraryEveryRequestDoesNothing)
{
    int block = 0;
    EXPECT_FALSE(ExcludeFromLeakCheck(&block));
    EXPECT_FALSE(ExcludeHandleFromLeakCheck(3));
    StartLeakTracking(LibraryInstance, 0);
    InstallDebugMemoryManager(LibraryInstance, true);
    UnloadMemoryCheckData(LibraryInstance);
    NotifyUnitsFinalized();
    EXPECT_TRUE(fMessages.empty());
}

TEST_F(KrlMemCheck, VersionTwoTakesEveryRequestWithItsValues)
{
    Install("2");
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    int block = 0;
    EXPECT_TRUE(ExcludeFromLeakCheck(&block));
    // The library's start-up changed the rounding; the load put it back.
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    EXPECT_TRUE(ExcludeHandleFromLeakCheck(7));
    StartLeakTracking(0x1234, 0);
    InstallDebugMemoryManager(0x1234, true);
    InstallDebugMemoryManager(0x1234, false);
    UnloadMemoryCheckData(0x1234);
    NotifyUnitsFinalized();
    const std::vector<std::string> expected{
        "GetApiVersion",
        "HideLeakPtr " + Pointer(&block),
        "HideLeakPtr " + Pointer(reinterpret_cast<const void*>(7)),
        "StartLeakChecking 1234 0 manager 350",
        "CalibrateLeakChecking 1234 array 0 copy apart allocators none strings 4 heap",
        "StartDebugMm 1234 manager 1 8 4 0",
        "StartDebugMm 1234 manager 0 8 4 0",
        "UnloadLeakModule 1234",
        "NotifyFinalizeUnits"};
    EXPECT_EQ(Lines(StandInLog("2")), expected);
    EXPECT_TRUE(fMessages.empty());
}

TEST_F(KrlMemCheck, TheOlderNameOfTheExclusionIsTakenWhenTheNewOneIsMissing)
{
    Install("2old");
    int block = 0;
    EXPECT_TRUE(ExcludeFromLeakCheck(&block));
    EXPECT_EQ(StandInLog("2old"), "GetApiVersion\nThisIsNoLeak " + Pointer(&block) + "\n");
}

TEST_F(KrlMemCheck, AnotherVersionIsRefusedWithOneMessageAndNothingBound)
{
    Install("1");
    int block = 0;
    EXPECT_FALSE(ExcludeFromLeakCheck(&block));
    EXPECT_FALSE(ExcludeHandleFromLeakCheck(7));
    StartLeakTracking(0x1234, 0);
    InstallDebugMemoryManager(0x1234, true);
    NotifyUnitsFinalized();
    EXPECT_EQ(StandInLog("1"), "GetApiVersion\n");
    ASSERT_EQ(fMessages.size(), 1u);
    EXPECT_EQ(fMessages[0].first, "Error...");
    EXPECT_EQ(fMessages[0].second, "libKrellix32.so has the wrong version.");
}

// Once looked for, the answer stands for the process, whatever the places
// hold later; only a reset (tests) looks again.
TEST_F(KrlMemCheck, IsLookedForOncePerProcess)
{
    int block = 0;
    EXPECT_FALSE(ExcludeFromLeakCheck(&block)); // nothing installed yet
    Install("2");
    EXPECT_FALSE(ExcludeFromLeakCheck(&block));
    EXPECT_TRUE(StandInLog("2").empty());

    ResetMemoryCheckLibrary();
    EXPECT_TRUE(ExcludeFromLeakCheck(&block));
    Install("1");
    EXPECT_TRUE(ExcludeFromLeakCheck(&block));
    StartLeakTracking(0x10, 0);
    EXPECT_EQ(Count(StandInLog("2"), "GetApiVersion"), 1);
    EXPECT_EQ(Count(StandInLog("2"), "HideLeakPtr"), 2);
    EXPECT_TRUE(StandInLog("1").empty());
    EXPECT_TRUE(fMessages.empty());
}

// The library's own long-lived blocks and handles are announced as they are
// made: packed texts, settings objects, the thread registry's handles.
TEST_F(KrlMemCheck, TheLibrarysOwnBlocksAndHandlesAreExcluded)
{
    Install("2");
    const TPackedText name = PackDualText(u"worker");
    const TPackedText ansi = PackAnsiText("worker");
    const auto settings = std::make_shared<TIKXSettings>(0, false);
    std::string log = StandInLog("2");
    EXPECT_EQ(Count(log, "GetApiVersion"), 1);
    EXPECT_EQ(Count(log, "HideLeakPtr " + Pointer(name.get()) + "\n"), 1) << log;
    EXPECT_EQ(Count(log, "HideLeakPtr " + Pointer(ansi.get()) + "\n"), 1) << log;
    EXPECT_EQ(Count(log, "HideLeakPtr " + Pointer(settings.get()) + "\n"), 1) << log;

    // A thread entered in the registry: its handle (a descriptor) is announced.
    AttachThreadRegistry();
    const int before = Count(StandInLog("2"), "HideLeakPtr");
    std::thread([] { StoreThreadInfo(CurrentThreadId(), -1, u"probe", {}, 0, 0); }).join();
    log = StandInLog("2");
    DetachThreadRegistry();
    // The name packed and the handle.
    EXPECT_EQ(Count(log, "HideLeakPtr"), before + 2) << log;
    EXPECT_TRUE(fMessages.empty());
}

// A library of another version first on the search path: one message, at
// the first request the library makes, however many follow.
TEST_F(KrlMemCheck, AnotherVersionFirstOnTheSearchPathBringsOneMessageAtTheFirstRequest)
{
    Install("1");
    EXPECT_TRUE(PackDualText(u"first"));
    ASSERT_EQ(fMessages.size(), 1u);
    EXPECT_EQ(fMessages[0].second, "libKrellix32.so has the wrong version.");
    PackDualText(u"second");
    TIKXSettings settings(0, false);
    EXPECT_EQ(fMessages.size(), 1u);
    EXPECT_EQ(StandInLog("1"), "GetApiVersion\n");
}
