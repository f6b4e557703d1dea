/*
 * Tests three pieces of the crash-report mail code: delivery straight to the mail server of each
 * recipient's domain, hand-off to a local mail agent, and the scrambling of a stored mail
 * password. The direct route runs against a fake DNS server and a fake SMTP server on loopback.
 * The test points the resolver file, the DNS port and the SMTP port at those servers, then puts
 * the defaults back. The agent tests write a shell script into a temporary directory per process
 * and point LocalMailAgent at it; the fixture's TearDown restores the default path. The password
 * tests scramble with ScrambleStoredPassword and check the result with RevealStoredPassword.
 */
#include "KrlFakeServer.h"
#include "crash/KrlCrypt.h"
#include "crash/KrlLocalMail.h"
#include "crash/KrlNetProbe.h"
#include "crash/KrlSmtp.h"
#include "crash/KrlStoredPassword.h"

#include "TestFiles.h"
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

using namespace krl;
using namespace krltest;
namespace fs = std::filesystem;

namespace {

// A mail server that takes everything; the commands of each connection are noted.
void AcceptAll(TFakeConn& c, std::vector<std::string>& commands)
{
    // The greeting goes first. After that, each line is recorded and then answered, until the peer
    // closes the connection or sends QUIT.
    c.write("220 ready\r\n");
    std::string line;
    while (c.readLine(line)) {
        commands.push_back(line);
        if (line == "DATA") {
            c.write("354 go\r\n");
            // The message body after DATA is read into line up to the lone-dot terminator and is
            // not recorded, so commands holds only SMTP commands.
            c.readUntil("\r\n.\r\n", line);
            c.write("250 queued\r\n");
        } else if (line == "QUIT") {
            c.write("221 bye\r\n");
            return;
        } else {
            c.write("250 ok\r\n");
        }
    }
}

} // namespace

TEST(KrlSmtpServerMode, EachRecipientGoesToTheMailServerOfItsDomain)
{
    SocketLoopbackOnly = true;
    // Guards asked, which the DNS handler fills while the send runs.
    std::mutex lock;
    std::vector<std::string> asked;
    TFakeDns dns([&](const std::string& q) {
        std::lock_guard guard(lock);
        std::string name;
        // Decodes the query name from the question section, which follows the 12-byte DNS header.
        // Each label is a length byte and that many bytes, and a zero length ends the name: 3
        // 'one' 7 'example' 0 gives one.example.
        for (size_t at = 12; q[at] != 0; at += size_t(q[at]) + 1)
            name += (name.empty() ? "" : ".") + q.substr(at + 1, size_t(q[at]));
        asked.push_back(name);
        std::string data("\x00\x0a", 2);
        // Only one.example and two.example have a mail server (this machine).
        std::vector<std::string> answers;
        // Every name except none.example gets one MX answer naming localhost, so both reachable
        // domains reach the fake SMTP server below. none.example gets a reply with an empty answer
        // list.
        if (name != "none.example")
            answers.push_back(DnsRecord(std::string("\xC0\x0C", 2), DnsTypeMx, data + DnsName("localhost")));
        return std::vector<TDnsOut>{{DnsReplyBytes(q, 0, answers)}};
    });
    std::vector<std::vector<std::string>> connections;
    TFakeServer smtp(
        [&](TFakeConn& c) {
            // Each accepted connection gets its own command list, in order of acceptance. The
            // checks below expect one.example's connection first and two.example's second.
            connections.emplace_back();
            AcceptAll(c, connections.back());
        },
        3);
    const fs::path resolv = fs::temp_directory_path() / ("krl-resolv-mx-" + std::to_string(getpid()));
    std::ofstream(resolv) << "nameserver 127.0.0.1\n";
    ResolvConfPath = resolv.string();
    DnsPort = dns.port();
    DirectSmtpPort = smtp.port();
    // Recipients are split at both ';' and ','. The middle domain has no mail server.
    TMailMessage m{u"crash@example.org", u"a@one.example; b@none.example, c@two.example", {}, u"Bug", u"Body", {}};
    std::vector<std::pair<int, int>> stages;
    // The send counts as a success even though one recipient's domain has no server. The callback
    // records every (file, perMille) pair it is given.
    EXPECT_TRUE(SendViaSmtpServer(m, nullptr, [&](int file, int perMille) { stages.emplace_back(file, perMille); }));
    // The globals are restored before the ASSERT below, which could return early and leave them
    // pointing at the fake servers.
    ResolvConfPath = "/etc/resolv.conf";
    DnsPort = 53;
    DirectSmtpPort = 25;
    fs::remove(resolv);

    // One lookup is made per recipient domain, in the order the recipients are written.
    EXPECT_EQ(asked, (std::vector<std::string>{"one.example", "none.example", "two.example"}));
    // Each recipient with a mail server: its server found (connecting), connected
    // (the mail text), the text written (the final step); nothing for none.example.
    const std::pair<int, int> mailed[] = {{ProgressConnecting, 0}, {ProgressMailText, 0}, {ProgressFinal, 0}};
    std::vector<std::pair<int, int>> expectedStages(std::begin(mailed), std::end(mailed));
    // Two mailed recipients give the three stages twice: six entries, each with perMille 0.
    expectedStages.insert(expectedStages.end(), std::begin(mailed), std::end(mailed));
    EXPECT_EQ(stages, expectedStages);
    ASSERT_EQ(connections.size(), 2u);
    const char* rcpt[] = {"RCPT TO:<a@one.example>", "RCPT TO:<c@two.example>"};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Each connection carries exactly one RCPT, for its own domain's recipient only, and no
        // login is attempted.
        EXPECT_EQ(std::count(connections[i].begin(), connections[i].end(), rcpt[i]), 1);
        EXPECT_EQ(std::count_if(connections[i].begin(), connections[i].end(),
                                [](const std::string& c) { return c.rfind("RCPT", 0) == 0; }),
                  1);
        EXPECT_EQ(std::count(connections[i].begin(), connections[i].end(), "AUTH LOGIN"), 0);
    }
}

class KrlLocalAgentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One directory per process, so parallel runs do not share a fake agent.
        dir = fs::temp_directory_path() / ("krl-agent-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // Puts the default agent back for later tests before the directory is removed.
        LocalMailAgent = "/usr/sbin/sendmail";
        fs::remove_all(dir);
    }
    // A fake agent: writes its arguments and its input, ends with the exit code.
    void makeAgent(int exitCode)
    {
        LocalMailAgent = (dir / "sendmail").string();
        // The script writes each argument on its own line into args, copies its standard input
        // into mail and exits with exitCode. A test can then check what the agent was given and
        // how a failing exit is treated.
        std::ofstream(LocalMailAgent) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << (dir / "args").string()
                                      << "\ncat > " << (dir / "mail").string() << "\nexit " << exitCode << "\n";
        // owner_all includes the execute bit; without it the script could not be run as the agent.
        fs::permissions(LocalMailAgent, fs::perms::owner_all);
    }
    fs::path dir;
    // The recipients mix a display-name form with an address that starts with '-'. The body holds
    // a line with only a dot. Both probe how arguments and text reach the agent.
    TMailMessage message{u"crash@example.org", u"Support <support@example.org>, -x@example.org", {}, u"Bug report",
                         u"Line\r\n.\r\nend", {{u"bugreport.txt", "report text"}}};
};

TEST_F(KrlLocalAgentTest, AgentGetsTheRecipientsAsArgumentsAndTheMailOnItsInput)
{
    makeAgent(0);
    ASSERT_TRUE(SendViaLocalAgent(message));
    // Options end before the addresses, so an address never reads as an option.
    EXPECT_EQ(ReadFileBytes(dir / "args"), "-oi\n--\nsupport@example.org\n-x@example.org\n");
    const std::string mail = ReadFileBytes(dir / "mail");
    // The agent gets bare line feeds: no carriage return remains, not even from the body's CRLF
    // lines.
    EXPECT_EQ(mail.find('\r'), std::string::npos);
    EXPECT_NE(mail.find("Subject: "), std::string::npos);
    // The attachment is carried base64-encoded.
    EXPECT_NE(mail.find(Base64EncodeStr("report text")), std::string::npos);
}

TEST_F(KrlLocalAgentTest, FailingOrMissingAgentIsNoDelivery)
{
    // A nonzero exit code such as 75 makes the send return false.
    makeAgent(75);
    EXPECT_FALSE(SendViaLocalAgent(message));
    // An agent path with no file behind it also returns false.
    LocalMailAgent = (dir / "absent").string();
    EXPECT_FALSE(SendViaLocalAgent(message));
    makeAgent(0);
    fs::remove(dir / "args");
    // A CR LF inside the recipients is refused before the agent runs: the script would have
    // recreated args, and the check below finds none.
    message.recipients = u"bad\r\naddress@example.org";
    EXPECT_FALSE(SendViaLocalAgent(message));
    EXPECT_FALSE(fs::exists(dir / "args"));
}

// An agent that never reads its input nor ends does not hold the send: it is
// given LocalMailAgentWaitMs, then stopped. Measured from the agent's start (the
// message is made before it, slowly in a sanitized build on a busy machine).
TEST_F(KrlLocalAgentTest, AgentThatHangsIsStoppedInTime)
{
    using namespace std::chrono;
    LocalMailAgent = (dir / "sendmail").string();
    // The script records its pid and its start time in nanoseconds, then execs sleep, so the
    // recorded pid is the sleeping process itself.
    std::ofstream(LocalMailAgent) << "#!/bin/sh\necho $$ > " << (dir / "pid").string() << "\ndate +%s%N > "
                                  << (dir / "started").string() << "\nexec sleep 300\n";
    fs::permissions(LocalMailAgent, fs::perms::owner_all);
    // 4u << 20 is 4194304 bytes, so writing the mail blocks once the pipe is full.
    message.attachments = {{u"big.bin", std::string(4u << 20, 'b')}}; // more than a pipe holds
    // exchange sets a 1000 ms wait and returns the former value, which is restored after the send.
    const int wait = LocalMailAgentWaitMs.exchange(1000);
    EXPECT_FALSE(SendViaLocalAgent(message));
    const auto ended = system_clock::now();
    LocalMailAgentWaitMs = wait;
    // The "0" prefix lets stol read an empty file as 0, so an agent that never started fails the
    // ASSERT instead of throwing.
    const pid_t agent = pid_t(std::stol("0" + ReadFileBytes(dir / "pid")));
    ASSERT_GT(agent, 0) << "the agent did not start";
    // Stopped and reaped, not left to run its 300 s.
    EXPECT_EQ(kill(agent, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    // date's %s%N counts nanoseconds from the Unix epoch, the same epoch system_clock uses.
    const system_clock::time_point started{duration_cast<system_clock::duration>(
        nanoseconds(std::stoll("0" + ReadFileBytes(dir / "started"))))};
    // Far below the agent's own 300 s, with room for a loaded machine.
    EXPECT_LT(ended - started, seconds(60));
}

TEST(KrlStoredPassword, RevealUndoesTheStoredForm)
{
    struct Case {
        const char16_t* password;
        const char16_t* account;
        const char* server;
    };
    // The cases cover a non-ASCII password and account, an empty account, an empty server and both
    // empty.
    for (const Case& c : {Case{u"s\u00e9cret-pw", u"anna", "smtp.example.org"}, Case{u"12345678", u"", "h"},
                          Case{u"x", u"b\u00f6b", ""}, Case{u"plain", u"", ""}}) {
        SCOPED_TRACE(WideStrToUtf8(c.password));
        const WideString stored = ScrambleStoredPassword(c.password, c.account, c.server);
        const std::string bytes = Base64DecodeStr(WideStrToUtf8(stored));
        // With an empty account and server, the stored bytes are not checked for clear text or
        // block size; only the round trip is.
        if (WideString(c.account).size() + std::string(c.server).size() > 0) {
            EXPECT_EQ(bytes.find(WideStrToUtf8(c.password)), std::string::npos); // not in the clear
            // The decoded form is a whole number of 8-byte blocks.
            EXPECT_EQ(bytes.size() % 8, 0u);
        }
        EXPECT_EQ(RevealStoredPassword(stored, c.account, c.server), c.password);
    }
    // Another account or server gives something else, never the password.
    const WideString stored = ScrambleStoredPassword(u"secret", u"anna", "smtp.example.org");
    EXPECT_NE(RevealStoredPassword(stored, u"bert", "smtp.example.org"), u"secret");
    EXPECT_NE(RevealStoredPassword(stored, u"anna", "mail.example.org"), u"secret");
    // An empty stored form reveals as empty.
    EXPECT_EQ(RevealStoredPassword(u"", u"anna", "smtp.example.org"), u"");
}

TEST(KrlStoredPassword, CounterValuesAreSettings)
{
    const WideString stored = ScrambleStoredPassword(u"secret", u"anna", "smtp.example.org");
    // PasswordServerCounter takes part in the scrambling. Raising it by one turns the earlier
    // stored form into something else, while a form scrambled and revealed under the same counter
    // still round-trips. The old value is put back at the end.
    const std::uint64_t old = PasswordServerCounter.load();
    PasswordServerCounter = old + 1;
    EXPECT_NE(RevealStoredPassword(stored, u"anna", "smtp.example.org"), u"secret");
    EXPECT_EQ(RevealStoredPassword(ScrambleStoredPassword(u"secret", u"anna", "smtp.example.org"), u"anna",
                                   "smtp.example.org"),
              u"secret");
    PasswordServerCounter = old;
}
