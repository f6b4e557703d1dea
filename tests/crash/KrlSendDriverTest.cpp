/*
 * Exercises SendReport's choice and fallback between routes: SMTP, the mail client hand-off, HTTP
 * upload, the tracker, the silent local agent, mailto and HTTP through a proxy. Each test stands
 * up TFakeServer handlers on loopback ports, with the number of connections each should take, and
 * writes small shell scripts into a per-process temp directory that record their arguments and
 * input. The fixture's SetUp fills one shared TSendRequest and points the global program paths at
 * that directory; TearDown restores the default program names and clears the window host.
 * TRecordingWindows logs every progress call as text so whole sequences can be compared with an
 * expected list.
 */
#include "crash/KrlSendDriver.h"

#include "TestFiles.h"
#include "KrlFakeServer.h"
#include "crash/KrlCrypt.h"
#include "crash/KrlHttp.h"
#include "crash/KrlLocalMail.h"
#include "crash/KrlMailClient.h"
#include "crash/KrlSmtp.h"
#include "crash/KrlWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace krl;
using namespace krltest;
namespace fs = std::filesystem;

namespace {

// An SMTP server that accepts everything but closes after the end of data.
void CloseAfterData(TFakeConn& c)
{
    c.write("220 ready\r\n");
    std::string line;
    while (c.readLine(line)) {
        if (line == "DATA") {
            c.write("354 go\r\n");
            // Reads the body up to the lone-dot terminator and returns without any reply, so the
            // client never gets the 250 that would confirm the mail.
            c.readUntil("\r\n.\r\n", line);
            return;
        }
        // rfind at position 0 is a prefix test, so "EHLO name" gets the EHLO answer and every
        // other command a plain 250.
        c.write(line.rfind("EHLO", 0) == 0 ? "250 fake\r\n" : "250 ok\r\n");
    }
}

// An SMTP server that takes the mail; counts the mails.
void TakeMail(TFakeConn& c, int& mails)
{
    c.write("220 ready\r\n");
    std::string line;
    while (c.readLine(line)) {
        if (line == "DATA") {
            c.write("354 go\r\n");
            c.readUntil("\r\n.\r\n", line);
            // Counted only once the whole body is read and before the 250, so a mail counts as
            // taken exactly when the server acknowledges it.
            ++mails;
            c.write("250 queued\r\n");
        } else if (line == "QUIT") {
            c.write("221 bye\r\n");
            return;
        } else {
            c.write("250 ok\r\n");
        }
    }
}

// A window host that notes the progress calls and the message boxes.
class TRecordingWindows : public TKrlWindows {
public:
    void PresentException(const IKXException&) override {}
    void ShowDetails(const IKXException&) override {}
    void CloseBox(const IKXException&) override {}
    TNVModalResult RunAssistant(const WideString&, const IKXException&) override { return nvmCancel; }
    int CreateProgress(const WideString& title, bool activate) override
    {
        note("create " + WideStrToUtf8(title) + (activate ? "" : " inactive"));
        // The alert handle 7 is what every expected call list below carries as its first number.
        return 7;
    }
    void AddProgressArea(int alert, const WideString& text, std::int64_t weight) override
    {
        note("area " + std::to_string(alert) + " " + WideStrToUtf8(text) + " " + std::to_string(weight));
    }
    void SetProgress(int alert, int area, int position) override
    {
        note("set " + std::to_string(alert) + " " + std::to_string(area) + " " + std::to_string(position));
    }
    void ShowProgress(int alert) override { note("show " + std::to_string(alert)); }
    void ClearProgressAreas(int alert) override { note("clear " + std::to_string(alert)); }
    void CloseProgress(int alert) override { note("close " + std::to_string(alert)); }
    void MessageBox(const WideString&, const WideString& text) override { note("box " + WideStrToUtf8(text)); }
    WideString ChooseSaveFile(const WideString&, const WideString&) override { return {}; }
    bool PrintReport(const WideString&, const WideString&) override { return false; }
    void CopyToClipboard(const WideString&) override {}
    bool OpenUrl(const WideString&) override { return false; }
    TScreenShot CaptureScreen(bool) override { return nullptr; }

    std::vector<std::string> calls;

private:
    // Appends go through the mutex, so notes made from more than one thread land in calls one at a
    // time.
    void note(const std::string& call)
    {
        std::lock_guard guard(fLock);
        calls.push_back(call);
    }
    std::mutex fLock;
};

class KrlSendDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TearDown resets only the windows and the four program paths; these two globals stay as
        // set here.
        SocketLoopbackOnly = true;
        SmtpTimeoutSecs = 5;
        // The process id in the name keeps parallel test processes from sharing or deleting each
        // other's directory.
        dir = fs::temp_directory_path() / ("krl-driver-" + std::to_string(getpid()));
        fs::create_directories(dir);
        // Nothing creates a file of this name, so the handler query runs a program that does not
        // exist.
        MailtoHandlerQuery = (dir / "no-xdg-mime").string();
        request.mail = {u"a@example.org", u"b@example.org", {}, u"Bug", u"Body", {{u"bugreport.txt", "text"}}};
        request.failureText = u"Sorry";
        // These texts come back in the recorded progress calls, e.g. "area 7 Preparing 100".
        request.progressTitle = u"Sending";
        request.prepareText = u"Preparing";
        request.mxLookupText = u"Looking";
        request.connectText = u"Connecting";
        request.sendMailText = u"Mailing";
        request.sendAttText = u"Attaching";
        request.finalText = u"Finishing";
    }
    void TearDown() override
    {
        // Restores the defaults so a later test in the same process does not run the scripts of a
        // directory already removed.
        SetWindows(nullptr);
        MailtoHandlerQuery = "xdg-mime";
        MailClientProgram = "xdg-email";
        UrlOpenerProgram = "xdg-open";
        LocalMailAgent = "/usr/sbin/sendmail";
        fs::remove_all(dir);
    }
    // A fake program that writes its arguments, one per line, into a file of
    // that name (.args); with `readsInput`, as a mail agent does, it first takes
    // its whole input (.input).
    std::string fakeProgram(const std::string& name, int exitCode = 0, bool readsInput = false)
    {
        const fs::path program = dir / name;
        // Arguments go to .tmp first and are then renamed to .args, so the .args file argumentsOf
        // waits for only appears once it is complete.
        std::ofstream(program) << "#!/bin/sh\n"
                               << (readsInput ? "cat > " + program.string() + ".input\n" : std::string())
                               << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << program.string()
                               << ".tmp\nmv " << program.string() << ".tmp " << program.string() << ".args\nexit "
                               << exitCode << "\n";
        // owner_all includes the execute bit the script needs to be run directly.
        fs::permissions(program, fs::perms::owner_all);
        return program.string();
    }
    std::string argumentsOf(const std::string& program)
    {
        // Polls up to 200 times at 25 ms, about five seconds, because a handed-off program may
        // still be running when SendReport returns.
        for (int i = 0; i < 200 && !fs::exists(program + ".args"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return ReadFileBytes(program + ".args");
    }

    fs::path dir;
    TSendRequest request;
};

} // namespace

TEST_F(KrlSendDriverTest, FailedRoutesShowTheFailureAndMailProgramIsOnlyAHandOff)
{
    // The server drops every mail after its data and no other route is on, so SendReport must fail
    // and pass the failure text to the callback.
    TFakeServer server(CloseAfterData, 2); // the connectivity probe, then the mail
    request.viaSmtpClient = true;
    request.smtpServer = "localhost";
    request.smtpPort = server.port();
    WideString shown;
    TSendWindows windows{[&](const WideString& text) { shown = text; }};
    EXPECT_EQ(SendReport(request, windows), TSendResult::Failed);
    EXPECT_EQ(shown, u"Sorry");

    shown.clear();
    // With only the mail client on, the run ends at the hand-off: no failure text, and the
    // script's arguments include an --attach line.
    request.viaSmtpClient = false;
    request.viaMailClient = true;
    MailClientProgram = fakeProgram("xdg-email");
    EXPECT_EQ(SendReport(request, windows), TSendResult::HandedOff);
    EXPECT_TRUE(shown.empty());
    EXPECT_NE(argumentsOf(MailClientProgram).find("--attach\n"), std::string::npos);
}

// A mail the server took (250 after the data) is delivered, whatever the
// server answers to QUIT: it is not handed to the mail program as well.
TEST_F(KrlSendDriverTest, MailTakenByTheServerIsDeliveredOnceWhateverQuitGets)
{
    // An empty reply closes the connection without answering QUIT; "554 no" rejects it. Both cases
    // follow a 250 for the data.
    for (const char* quitReply : {"", "554 no\r\n"}) {
        SCOPED_TRACE(quitReply);
        int mails = 0;
        TFakeServer server(
            [&](TFakeConn& c) {
                c.write("220 ready\r\n");
                std::string line;
                while (c.readLine(line)) {
                    if (line == "QUIT") {
                        c.write(quitReply);
                        return;
                    }
                    if (line == "DATA") {
                        c.write("354 go\r\n");
                        c.readUntil("\r\n.\r\n", line);
                        ++mails;
                        c.write("250 queued\r\n");
                    } else {
                        c.write("250 ok\r\n");
                    }
                }
            },
            2); // the connectivity probe, then the mail
        request.viaSmtpClient = true;
        request.smtpServer = "127.0.0.1";
        request.smtpPort = server.port();
        request.viaMailClient = true;
        MailClientProgram = fakeProgram("xdg-email");
        EXPECT_EQ(SendReport(request, {}), TSendResult::Delivered);
        EXPECT_EQ(mails, 1);
        // No .args file means the mail client script never ran.
        EXPECT_FALSE(fs::exists(MailClientProgram + ".args"));
    }
}

TEST_F(KrlSendDriverTest, UploadComesFirstAndMailOnlyWhenItFails)
{
    struct Case {
        const char* name;
        int httpStatus;
        int mails;
    };
    // With 200 the upload ends the send and no mail goes out; with 500 the SMTP route takes over
    // and the server counts one mail.
    for (const Case& c : {Case{"upload works", 200, 0}, Case{"upload fails", 500, 1}}) {
        SCOPED_TRACE(c.name);
        auto windows = std::make_shared<TRecordingWindows>();
        SetWindows(windows);
        int uploads = 0, mails = 0;
        std::string body;
        TFakeServer http(
            [&](TFakeConn& conn) {
                ServeHttp(conn, [&](const THttpRequest& r) {
                    body = r.body;
                    ++uploads;
                    return THttpResponse{c.httpStatus, "done", {}};
                });
            },
            2);
        TFakeServer smtp([&](TFakeConn& conn) { TakeMail(conn, mails); }, 2);
        request.viaHttp = true;
        // MailFrom carries a display name around the address; Note has angle brackets that must
        // survive untouched.
        request.uploadFields = {{u"MailFrom", u"Krellix <crash@example.org>"}, {u"Note", u"a <b>"}};
        request.httpUrl = "http://127.0.0.1/upload.php";
        request.httpPort = http.port();
        request.viaSmtpClient = true;
        request.smtpServer = "127.0.0.1";
        request.smtpPort = smtp.port();
        EXPECT_EQ(SendReport(request, {}), TSendResult::Delivered);
        EXPECT_EQ(uploads, 1);
        EXPECT_EQ(mails, c.mails);
        // The script gets the bare sender address; other fields stay as they are.
        EXPECT_NE(body.find("\r\n\r\n" + Base64EncodeStr("crash@example.org") + "\r\n"), std::string::npos);
        EXPECT_NE(body.find("\r\n\r\n" + Base64EncodeStr("a <b>") + "\r\n"), std::string::npos);
        // Shown once it holds the steps to come; each route rebuilds them with their
        // weights: an upload's connection 5000, a mail's 500 and its text 100,
        // each file its size / 16 ("text": 0), the final step 1000. The mail
        // passes through each: connection, text, file, final step, done.
        std::vector<std::string> expected{
            "create Sending",         "area 7 Preparing 100",  "area 7 Connecting 100", "area 7 Mailing 100",
            "area 7 Attaching 100",   "area 7 Finishing 100",  "show 7",               "clear 7",
            "area 7 Preparing 500",
            "area 7 Connecting 5000", "area 7 Attaching 0",    "area 7 Finishing 1000", "set 7 1 0",
            "set 7 2 1000"};
        // A failed upload never reaches "set 7 4 1000"; the mail route clears and rebuilds the
        // areas and finishes with "set 7 5 1000".
        if (c.mails)
            expected.insert(expected.end(), {"clear 7", "area 7 Preparing 500", "area 7 Connecting 500",
                                             "area 7 Mailing 100", "area 7 Attaching 0", "area 7 Finishing 1000",
                                             "set 7 1 0", "set 7 2 0", "set 7 3 1000", "set 7 4 0",
                                             "set 7 5 1000"});
        else
            expected.push_back("set 7 4 1000");
        expected.push_back("close 7");
        EXPECT_EQ(windows->calls, expected);
    }
}

// A tracker's steps move the bar of its connection area, and its attachment
// fills the attachment's area.
TEST_F(KrlSendDriverTest, TrackerStepsShowOnTheProgressWindow)
{
    auto windows = std::make_shared<TRecordingWindows>();
    SetWindows(windows);
    TFakeServer server(
        [&](TFakeConn& conn) {
            ServeHttp(conn, [&](const THttpRequest& r) {
                const auto is = [&](const char* method) { return r.body.find(method) != std::string::npos; };
                // The fake tracker picks its answer by which SOAP method name the body contains: a
                // version, a project list holding id 1 named P, 12 for the new issue, and an empty
                // item for anything else.
                const std::string value = is("mc_version")                        ? "2.25.0"
                                          : is("mc_projects_get_user_accessible") ? "<item><id>1</id><name>P</name></item>"
                                          : is("mc_issue_add")                    ? "12"
                                                                                  : "<item/>";
                return THttpResponse{200, "<Envelope><Body><r><return>" + value + "</return></r></Body></Envelope>", {}};
            });
        },
        20);
    request.tracker = TTracker::Mantis;
    request.httpUrl = "http://127.0.0.1/mantis/";
    request.httpPort = server.port();
    request.trackerAccount = u"anna";
    request.trackerPassword = u"pw";
    EXPECT_EQ(SendReport(request, {}), TSendResult::Delivered);
    std::vector<std::string> sets;
    for (const std::string& call : windows->calls)
        if (call.rfind("set ", 0) == 0)
            sets.push_back(call);
    // Area 0 the preparation (done), 1 the connection, 2 the attachment, 3 the
    // final step; 4 is the whole bar.
    EXPECT_EQ(sets, (std::vector<std::string>{"set 7 1 0", "set 7 1 50", "set 7 1 100", "set 7 1 150", "set 7 1 383",
                                              "set 7 1 616", "set 7 1 849", "set 7 1 900", "set 7 1 950",
                                              "set 7 1 1000", "set 7 2 1000", "set 7 4 1000"}));
}

TEST_F(KrlSendDriverTest, SilentSendsUseTheLocalAgentAndShowNothing)
{
    auto windows = std::make_shared<TRecordingWindows>();
    SetWindows(windows);
    // The mail client and mailto are both on, yet a silent send must use only the local agent.
    request.silent = true;
    request.viaMailClient = true;
    request.viaMailto = true;
    UrlOpenerProgram = fakeProgram("xdg-open");
    MailClientProgram = fakeProgram("xdg-email");
    // The agent reads the mail before it ends, as a real one does: one that
    // ended without reading it would not have taken it.
    LocalMailAgent = fakeProgram("sendmail", 0, true);
    EXPECT_EQ(SendReport(request, {}), TSendResult::Delivered);
    // The agent is called as -oi, then --, then the recipient.
    EXPECT_EQ(argumentsOf(LocalMailAgent), "-oi\n--\nb@example.org\n");
    const std::string mail = ReadFileBytes(LocalMailAgent + ".input");
    EXPECT_NE(mail.find("\n" + Base64EncodeStr("text") + "\n"), std::string::npos) << mail; // the attachment
    // The closing boundary line "--" at the end shows the agent got the whole mail on its input.
    EXPECT_TRUE(mail.ends_with("--\n")) << mail; // the whole mail

    // With the agent path absent the silent send fails, and it must neither show the box nor fall
    // back to the other programs.
    LocalMailAgent = (dir / "absent").string();
    bool boxShown = false;
    EXPECT_EQ(SendReport(request, {[&](const WideString&) { boxShown = true; }}), TSendResult::Failed);
    EXPECT_FALSE(boxShown);
    // The pause gives any program started in the background time to write its .args before the
    // checks.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(dir / "xdg-open.args"));
    EXPECT_FALSE(fs::exists(dir / "xdg-email.args"));
    // progressWhenSilent is not set in this test, so a silent send opens no progress window.
    EXPECT_TRUE(windows->calls.empty());
}

TEST_F(KrlSendDriverTest, OnlyASendInTheBackgroundLeavesTheFocusAlone)
{
    struct Case {
        bool silent, background;
        const char* created;
    };
    // Only a send that is neither silent nor in the background creates its window active.
    for (const Case c : {Case{false, false, "create Sending"}, Case{true, false, "create Sending inactive"},
                         Case{false, true, "create Sending inactive"}, Case{true, true, "create Sending inactive"}}) {
        SCOPED_TRACE(c.silent);
        SCOPED_TRACE(c.background);
        auto windows = std::make_shared<TRecordingWindows>();
        SetWindows(windows);
        request.silent = c.silent;
        request.background = c.background;
        // Without this a silent case would open no window, and front() below would have nothing to
        // read.
        request.progressWhenSilent = true;
        request.viaHttp = true;
        request.httpUrl = "http://127.0.0.1/upload.php";
        // Nothing listens on port 1; the result is ignored and only the first recorded call is
        // checked.
        request.httpPort = 1; // nobody there
        SendReport(request, {});
        ASSERT_FALSE(windows->calls.empty());
        EXPECT_EQ(windows->calls.front(), c.created);
    }
}

TEST_F(KrlSendDriverTest, LongMailtoIsCutWithinTheLimitAndDecodes)
{
    // python3 is used only to decode the URL independently of the code under test.
    if (std::system("command -v python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is missing";
    WideString report;
    // Grows the report past 40000 UTF-16 units. Each line has a non-ASCII letter and &, %, < and
    // >, which the mailto query must encode.
    for (int i = 0; report.size() < 40000; ++i)
        report += u"line " + Utf8ToWideStr(std::to_string(i)) + u": caf\u00e9 & 100% <ok>\r\n";
    request.reportText = report;
    request.savedReportFile = u"/home/anna/bugreport.txt";
    request.viaMailto = true;
    UrlOpenerProgram = fakeProgram("xdg-open");
    ASSERT_EQ(SendReport(request, {}), TSendResult::HandedOff);
    std::string url = argumentsOf(UrlOpenerProgram);
    // Exactly one newline means the opener got the whole URL as a single argument; pop_back drops
    // that newline.
    ASSERT_EQ(std::count(url.begin(), url.end(), '\n'), 1); // one argument
    url.pop_back();
    EXPECT_LE(url.size(), MailtoUrlLimit);
    // The URL must stay within the limit and also within 200 characters of it, so the cut leaves
    // little room unused.
    EXPECT_GT(url.size(), MailtoUrlLimit - 200);
    std::ofstream(dir / "url") << url;
    // parse_qs decodes the query; newline='' writes the subject and body out with their \r\n
    // unchanged.
    const std::string command = "python3 -c \"import urllib.parse as u,sys\n"
                                "q=u.parse_qs(u.urlsplit(open(sys.argv[1]).read()).query)\n"
                                "open(sys.argv[2],'w',newline='').write(q['subject'][0]+'|'+q['body'][0])\" " +
                                (dir / "url").string() + " " + (dir / "decoded").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string decoded = ReadFileBytes(dir / "decoded");
    const std::string note = "\r\n[report truncated \xE2\x80\x94 full report saved in /home/anna/bugreport.txt]";
    ASSERT_GT(decoded.size(), note.size());
    EXPECT_EQ(decoded.substr(decoded.size() - note.size()), note);
    // Skips the four bytes of "Bug|" and drops the appended note, leaving only the part of the
    // report that was kept.
    const std::string kept = decoded.substr(4, decoded.size() - note.size() - 4);
    EXPECT_EQ(decoded.substr(0, 4), "Bug|");
    // The kept text must be an exact UTF-8 prefix of the report, so the cut never splits a
    // character or changes a byte.
    EXPECT_EQ(WideStrToUtf8(report).rfind(kept, 0), 0u);
    EXPECT_GT(kept.size(), 9000u);
}

namespace {

// A proxy on 127.0.0.1 that carries one request to the server on serverPort,
// whatever host its absolute target names, and its answer back. A connection
// that brings no request (the connectivity test) is let go.
void CarryToServer(TFakeConn& client, int serverPort, std::string& requestLine)
{
    std::string head, body;
    // A connection that sends no full header, as the connectivity test does, ends here with
    // nothing forwarded.
    if (!client.readUntil("\r\n\r\n", head))
        return;
    requestLine = head.substr(0, head.find("\r\n"));
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    // The search runs on a lowercased copy to match the header in any case; 17 is the length of
    // "\r\ncontent-length:", so stoul parses the number after it.
    if (const size_t at = lower.find("\r\ncontent-length:"); at != std::string::npos)
        client.readBytes(std::stoul(head.substr(at + 17)), body);
    // "POST http://host:port/path HTTP/1.1" becomes "POST /path HTTP/1.1".
    const size_t target = head.find(' ') + 1;
    // path is the first '/' after the scheme's "://"; erasing from target up to it leaves only the
    // path as the request target.
    const size_t path = head.find('/', head.find("://", target) + 3);
    head.erase(target, path - target);
    // The forwarded request always goes to loopback at serverPort, whatever host the absolute
    // target named.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(std::uint16_t(serverPort));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
        return;
    TFakeConn server(fd);
    std::string replyHead, replyBody;
    if (!server.write(head + body) || !server.readUntil("\r\n\r\n", replyHead))
        return;
    // The reply's length is found case-sensitively; 15 is the length of "Content-Length:".
    if (const size_t at = replyHead.find("Content-Length:"); at != std::string::npos)
        server.readBytes(std::stoul(replyHead.substr(at + 15)), replyBody);
    client.write(replyHead + replyBody);
}

} // namespace

TEST_F(KrlSendDriverTest, UploadReachesAServerThatOnlyTheProxyCanReach)
{
    std::map<std::string, std::string> saved;
    // Proxy variables from the host would change which route a case takes, so they are saved and
    // unset; only those that were set are restored at the end.
    for (const char* name : {"http_proxy", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
        if (const char* v = std::getenv(name))
            saved[name] = v;
        unsetenv(name);
    }
    const std::string oldDesktop = DesktopProxySettingsProgram;
    // Points the desktop settings program at a path that does not exist, so proxies come only from
    // HttpProxyServer and the environment.
    DesktopProxySettingsProgram = (dir / "no-gsettings").string();
    struct Case {
        const char* name;
        bool givenProxy, environmentProxy;
        TSendResult result;
        bool bypassed = false; // the server is reached directly, the proxy is not asked
    };
    const Case cases[] = {
        {"the proxy the program is given", true, false, TSendResult::Delivered},
        {"the desktop's proxy", false, true, TSendResult::Delivered},
        {"no proxy anywhere", false, false, TSendResult::Failed},
        {"a server the proxy is not for", true, false, TSendResult::Delivered, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string uploaded, requestLine;
        TFakeServer server([&](TFakeConn& conn) {
            ServeHttp(conn, [&](const THttpRequest& r) {
                uploaded = r.body;
                return THttpResponse{200, "thanks", {}};
            });
        }, c.bypassed ? 2 : 1); // reached directly: the connectivity test comes here too
        // The connectivity test, then the upload.
        TFakeServer proxy([&](TFakeConn& conn) { CarryToServer(conn, server.port(), requestLine); }, 2);
        const std::string proxyAddress = "127.0.0.1:" + std::to_string(proxy.port());
        HttpProxyServer = c.givenProxy ? proxyAddress : "";
        HttpProxyBypass = c.bypassed ? "example.org, 127.0.0.1" : "";
        if (c.environmentProxy)
            setenv("http_proxy", ("http://" + proxyAddress).c_str(), 1);
        else
            unsetenv("http_proxy");
        // 127.0.0.2 cannot be reached from a test: only the proxy can carry it.
        request.viaHttp = true;
        request.httpUrl = c.bypassed ? "http://127.0.0.1/upload.php" : "http://127.0.0.2/upload.php";
        // Port 8080 only appears in the proxied request line; the proxy forwards to the server's
        // real port whatever port the target names.
        request.httpPort = c.bypassed ? server.port() : 8080;
        request.mail.attachments = {{u"bugreport.txt", "the report itself"}};
        request.attachmentFields = {u"BugReport"};
        EXPECT_EQ(SendReport(request, {}), c.result);
        if (c.result == TSendResult::Delivered) {
            // Through a proxy the request carries the absolute URL, host and port included.
            EXPECT_EQ(requestLine, c.bypassed ? "" : "POST http://127.0.0.2:8080/upload.php HTTP/1.1");
            EXPECT_NE(uploaded.find("the report itself"), std::string::npos);
        } else {
            EXPECT_TRUE(uploaded.empty());
        }
    }
    // These resets run after EXPECT failures as well, since EXPECT does not end the test early.
    HttpProxyServer.clear();
    HttpProxyBypass.clear();
    DesktopProxySettingsProgram = oldDesktop;
    unsetenv("http_proxy");
    for (const auto& [name, value] : saved)
        setenv(name.c_str(), value.c_str(), 1);
}
