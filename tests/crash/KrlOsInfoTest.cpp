/*
 * Checks that operating-system details are read from the running system or built from given
 * os-release text, kernel and machine strings. It also checks that file version numbers become
 * dotted text, and how per-thread message handlers are numbered, dispatched and removed. Each
 * thread-message test runs its steps on a new std::thread and joins it, so the handler numbers and
 * the message target it sees belong to that thread alone. Handlers add into one shared result, so
 * the value a dispatch returns shows which handlers ran.
 */
#include "crash/KrlOsInfo.h"
#include "crash/KrlThreadMsg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

using namespace krl;

TEST(OsInfo, DescriptionNamesTheDistribution)
{
    std::ifstream in("/etc/os-release");
    if (!in)
        GTEST_SKIP() << "no /etc/os-release";
    std::string pretty;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            // 12 is the length of "PRETTY_NAME=", so only the value is kept. A value that opens
            // with a double quote loses its first and last character, so "\"Debian 12\"" becomes
            // "Debian 12".
            pretty = line.substr(12);
            if (pretty.size() >= 2 && pretty.front() == '"')
                pretty = pretty.substr(1, pretty.size() - 2);
        }
    ASSERT_FALSE(pretty.empty());
    const TOS os = GetOsInfo();
    // rfind(pretty, 0) == 0 is a prefix test: the description must start with the pretty name, and
    // kernel and machine text may follow it.
    EXPECT_EQ(os.description.rfind(pretty, 0), 0u) << os.description;
    EXPECT_EQ(os.Enum, osNone);
    // As the FromTexts cases show, the version fields come from the kernel release string, not
    // from the distribution's release.
    EXPECT_GT(os.major, 0u);
}

TEST(OsInfo, FromTexts)
{
    // PRETTY_NAME wins over NAME, and NAME alone is used when it is the only key. Single quotes
    // and backslash-escaped inner quotes are unwrapped. Empty release text falls back to the
    // system name passed in. The kernel string gives up to three numbers, so "6.1.0-18-amd64"
    // gives 6.1.0 and "5.15" gives build 0. Among these machines, only x86_64 sets x64.
    const struct {
        const char* release;
        const char* kernel;
        const char* machine;
        const char* description;
        std::uint32_t major, minor, build;
        bool x64;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "6.1.0-18-amd64",
         "x86_64", "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64 x86_64)", 6, 1, 0, true},
        {"NAME=Fedora\n", "6.8.9", "aarch64", "Fedora (Linux 6.8.9 aarch64)", 6, 8, 9, false},
        {"PRETTY_NAME='Mint \"21\"'\n", "5.15", "x86_64", "Mint \"21\" (Linux 5.15 x86_64)", 5, 15, 0, true},
        {"PRETTY_NAME=\"A \\\"quoted\\\" name\"\n", "4.19.0", "i686", "A \"quoted\" name (Linux 4.19.0 i686)",
         4, 19, 0, false},
        {"", "6.6", "x86_64", "Linux (Linux 6.6 x86_64)", 6, 6, 0, true},
    };
    for (const auto& c : cases) {
        const TOS os = MakeOsInfo(c.release, "Linux", c.kernel, c.machine);
        EXPECT_EQ(os.description, c.description);
        EXPECT_EQ(os.major, c.major);
        EXPECT_EQ(os.minor, c.minor);
        EXPECT_EQ(os.build, c.build);
        EXPECT_EQ(os.x64, c.x64);
    }
}

TEST(OsInfo, FileVersions)
{
    // Each 32-bit word gives two parts from its high and low 16 bits: 0x00010002, 0x00030004
    // becomes 1.2.3.4. The second case shows a half reaching 65535 without sign trouble.
    EXPECT_EQ(FileVersionToText(0x00010002, 0x00030004), u"1.2.3.4");
    EXPECT_EQ(FileVersionToText(0xFFFF0000, 0x0000FFFF), u"65535.0.0.65535");
    // A missing file and a file with no version data both give empty text.
    EXPECT_EQ(GetFileVersionText(u"/no/such/file"), u"");
    EXPECT_EQ(GetFileVersionText(u"/etc/os-release"), u"");
}

namespace {

int gCalls = 0;
// With w = 3 and l = 40, both handlers together give 43, HandlerA alone gives 3 and HandlerB alone
// gives 40.
void HandlerA(TMsgTarget, std::uint32_t, std::intptr_t w, std::intptr_t, std::intptr_t& result)
{
    ++gCalls;
    result += w;
}
void HandlerB(TMsgTarget, std::uint32_t, std::intptr_t, std::intptr_t l, std::intptr_t& result)
{
    ++gCalls;
    result += l;
}

} // namespace

TEST(ThreadMessages, NumberingDispatchAndRemoval)
{
    std::thread([] {
        EXPECT_NE(GetThreadMsgWindow(0), 0u); // made on first use
        // Message 0 asks for a new number, and on this thread the first number is 1024. Passing an
        // existing number adds the handler to it. Repeating an existing handler-and-number pair is
        // refused with 0.
        EXPECT_EQ(AddThreadMsgHandler(HandlerA, 0, 0), 1024u);
        EXPECT_EQ(AddThreadMsgHandler(HandlerB, 0, 0), 1025u);
        EXPECT_EQ(AddThreadMsgHandler(HandlerA, 1024, 0), 0u); // the same registration again
        EXPECT_EQ(AddThreadMsgHandler(HandlerB, 1024, 0), 1024u);
        const TMsgTarget target = GetThreadMsgWindow(0);
        gCalls = 0;
        EXPECT_EQ(DispatchThreadMsg(target, 1024, 3, 40), 43);
        EXPECT_EQ(gCalls, 2);
        EXPECT_EQ(DispatchThreadMsg(target, 1025, 3, 40), 40);
        // Removing with message 0 takes HandlerB off every number it was on. Afterwards 1024 gives
        // only HandlerA's 3, and 1025, now without handlers, is handed out again.
        RemoveThreadMsgHandler(HandlerB, 0, 0);
        EXPECT_EQ(DispatchThreadMsg(target, 1024, 3, 40), 3);
        EXPECT_EQ(AddThreadMsgHandler(HandlerB, 0, 0), 1025u); // 1025 is free again
        RemoveThreadMsgHandler(HandlerA, 0, 0);
        RemoveThreadMsgHandler(HandlerB, 0, 0);
        // With no handler left, a dispatch returns the starting result, 0.
        EXPECT_EQ(DispatchThreadMsg(target, 1025, 3, 40), 0);
    }).join();
    // Unlike argument 0, which creates the calling thread's target on first use, this lookup must
    // not create one and gives 0.
    EXPECT_EQ(GetThreadMsgWindow(0x7FFFFFF0), 0u); // another thread without a target
}

namespace {

// A handler whose object the handler before it removes and frees.
struct TMsgVictim {
    std::intptr_t value;
    // Ex registrations pair a static function with an object pointer. On adds that object's value,
    // so calling it for a freed victim would read freed memory.
    static void On(void* object, TMsgTarget, std::uint32_t, std::intptr_t, std::intptr_t, std::intptr_t& result)
    {
        result += static_cast<TMsgVictim*>(object)->value;
    }
};
TMsgVictim* gMsgVictim = nullptr;
TMsgVictim gMsgLater{1000};
// MsgKiller adds 1. On its first call it also unregisters and frees the victim, then registers
// gMsgLater on the same message.
void MsgKiller(TMsgTarget, std::uint32_t msg, std::intptr_t, std::intptr_t, std::intptr_t& result)
{
    result += 1;
    if (!gMsgVictim)
        return;
    // The registration is removed before the object is deleted, so no dispatch can reach On with
    // the freed pointer.
    RemoveThreadMsgHandlerEx(nullptr, msg, 0, {&TMsgVictim::On, gMsgVictim});
    delete gMsgVictim;
    gMsgVictim = nullptr;
    AddThreadMsgHandlerEx(nullptr, msg, 0, {&TMsgVictim::On, &gMsgLater}); // from the next dispatch on
}

} // namespace

// A dispatch calls the handlers registered when it began, except one that an
// earlier handler has removed meanwhile.
TEST(ThreadMessages, AHandlerRemovedByAnEarlierOneIsNotCalled)
{
    std::thread([] {
        const std::uint32_t msg = AddThreadMsgHandler(MsgKiller, 0, 0);
        gMsgVictim = new TMsgVictim{20};
        AddThreadMsgHandlerEx(nullptr, msg, 0, {&TMsgVictim::On, gMsgVictim});
        const TMsgTarget target = GetThreadMsgWindow(0);
        // The result is 1, not 21 or 1021. The victim's 20 is skipped because MsgKiller removed
        // it, and gMsgLater's 1000 is skipped because it was registered after this dispatch began.
        EXPECT_EQ(DispatchThreadMsg(target, msg, 0, 0), 1);
        EXPECT_EQ(gMsgVictim, nullptr);
        // The second dispatch calls MsgKiller, which now finds no victim, and gMsgLater: 1 + 1000.
        EXPECT_EQ(DispatchThreadMsg(target, msg, 0, 0), 1001);
        RemoveThreadMsgHandler(MsgKiller, msg, 0);
        RemoveThreadMsgHandlerEx(nullptr, msg, 0, {&TMsgVictim::On, &gMsgLater});
        // Both registrations are gone, so the dispatch returns 0.
        EXPECT_EQ(DispatchThreadMsg(target, msg, 0, 0), 0);
    }).join();
}
