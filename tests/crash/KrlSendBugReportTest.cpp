/*
 * Tests how a bug report is sent and what happens to the bug-report file afterwards, over fake
 * SMTP and HTTP servers, fake desktop helper scripts and window hosts that record calls. The
 * fixture builds one report per test with the MAPI and mailto routes off and the history file in a
 * per-process temp folder, and each test turns on the route it checks. Tests that change globals
 * such as the helper program paths, the redirect switch or the window host put the old values back
 * at their end, so later tests see the defaults again. Several tests read the SMTP DATA the fake
 * server captured and decode the first attachment to see what was actually sent.
 */
#include "crash/KrlSendBugReport.h"

#include "KrlFakeServer.h"
#include "crash/KrlBitmap.h"
#include "crash/KrlBugReportFile.h"
#include "crash/KrlCrypt.h"
#include "crash/KrlHttp.h"
#include "crash/KrlMailClient.h"
#include "crash/KrlReport.h"
#include "crash/KrlSmtp.h"
#include "crash/KrlStoredPassword.h"
#include "crash/KrlTools.h"
#include "crash/KrlWindows.h"
#include "platform/SaveFile.h"

#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace krl;
using namespace krltest;
namespace fs = std::filesystem;

namespace {

// The parsed fields matter: the settings test expects version, computer name and crc taken from
// here, and "Access violation." fills %exceptMsg%. "clicked Save" follows the blank line, so
// finding it in an attachment shows the whole text went.
const std::string Report = "date/time        : 2024-03-05, 07:08:09, 45ms\r\n"
                           "version          : 2.1\r\n"
                           "computer name    : WS-7\r\n"
                           "callstack crc    : $11111111, $22222222, $33333333\r\n"
                           "exception class  : EAccessViolation\r\n"
                           "exception message: Access violation.\r\n\r\n"
                           "error details:\r\nclicked Save";

// A mail server that takes the mail, or closes the connection after the data.
void MailServer(TFakeConn& c, bool confirm, std::string& data)
{
    // The greeting is written before any command is read, so the client's first read gets the 220.
    c.write("220 ready\r\n");
    std::string line;
    // readLine gives false once the client closes the connection, which ends this handler.
    while (c.readLine(line)) {
        if (line == "DATA") {
            c.write("354 go\r\n");
            // Everything up to the dot line that ends the message goes into data, which the tests
            // decode later.
            c.readUntil("\r\n.\r\n", data);
            // Without confirm the 250 never comes: the message was transferred but delivery was
            // never acknowledged, the case that must count as not sent.
            if (!confirm)
                return;
            c.write("250 queued\r\n");
        } else if (line == "QUIT") {
            c.write("221 bye\r\n");
            return;
        } else {
            // Any other line gets 250, so whatever the client sends before DATA is accepted
            // without checking.
            c.write("250 ok\r\n");
        }
    }
}

class KrlSendBugReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SocketLoopbackOnly = true;
        SmtpTimeoutSecs = 5;
        // The process id keeps parallel test runs out of each other's folders; TearDown removes
        // the folder.
        folder = fs::temp_directory_path() / ("krl-sendreport-" + std::to_string(getpid()));
        fs::create_directories(folder);
        history = folder / "bugreport.txt";
        report = TIKXException::NewExceptionReport(0, {});
        // Reset to an empty value for each test so nothing set by an earlier test carries over.
        ReportServices() = {};
        report->SetMailAddr(u"support@example.org");
        // With MAPI and mailto off, only the route a test switches on is tried.
        report->SetMailViaMapi(false);
        report->SetMailViaMailto(false);
        report->SetBugReportFile(Utf8ToWideStr(history.string()));
        // No zip by default; the progress-window test sets a name to see when the archive appears.
        report->SetBugReportZip(u"");
        report->SetAttachBugReport(true);
        report->SetAttachBugReportFile(true);
        // Deletion after a send is what several tests check: the file must go only after a
        // confirmed send.
        report->SetDeleteBugReportFile(true);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder, history;
    IKXException report;
};

} // namespace

TEST_F(KrlSendBugReportTest, BugReportFileIsDeletedOnlyAfterAConfirmedDelivery)
{
    struct Case {
        const char* name;
        bool confirm;
        int result;
    };
    // The first case gets its data through but no 250 after it and must give scNotSent; the second
    // is confirmed and gives scSent.
    for (const Case& c : {Case{"close after the data", false, scNotSent}, Case{"confirmed", true, scSent}}) {
        SCOPED_TRACE(c.name);
        // The earlier report ends in a blank line, as saved reports do, so the attachment should
        // start with it whole.
        std::ofstream(history, std::ios::binary) << "earlier report\r\n\r\n";
        std::string data;
        TFakeServer server([&](TFakeConn& conn) { MailServer(conn, c.confirm, data); }, 2);
        report->SetMailAsSmtpClient(true);
        report->SetSmtpServer("localhost");
        report->SetSmtpPort(std::uint32_t(server.port()));
        // Reset so each case sees only its own send's flag.
        report->SetMailWasSent(false);
        // The fourth argument false runs the send before returning; the background test passes
        // true and has to wait.
        EXPECT_EQ(SendBugReportNow(Utf8ToWideStr(Report), nullptr, report, false, true), c.result);
        EXPECT_EQ(fs::exists(history), !c.confirm);
        EXPECT_EQ(report->GetMailWasSent(), c.confirm);
        // The mail carried the old and the new report as one attachment.
        std::string attached;
        // The attachment body starts after the blank line that ends its headers and runs to the
        // next MIME boundary line; its base64 lines are joined before decoding.
        const size_t start = data.find("filename=");
        ASSERT_NE(start, std::string::npos);
        const size_t body = data.find("\r\n\r\n", start) + 4;
        std::string lines = data.substr(body, data.find("\r\n--", body) - body);
        std::erase(lines, '\r');
        std::erase(lines, '\n');
        attached = Base64DecodeStr(lines);
        // rfind at position 0 equal to 0 means the decoded text starts with the earlier report.
        EXPECT_EQ(attached.rfind("earlier report\r\n\r\n", 0), 0u);
        EXPECT_NE(attached.find("clicked Save"), std::string::npos);
        // The copies made for sending are gone from the work folder.
        const fs::path work = WideStrToUtf8(GetBugReportTempFolder());
        // The copy made for sending must not be left in the work folder, whichever case this is.
        EXPECT_FALSE(fs::exists(work / "bugreport.txt"));
    }
}

// The upload route counts as sent only when the script took the report: then
// the bug-report file goes. A refusal, a redirect without its target or a
// server that cannot be reached keep the file, and the reason is recorded.
TEST_F(KrlSendBugReportTest, UploadCountsAsSentOnlyWhenTheScriptTookTheReport)
{
    // A fake server asked to listen on IPv6 reports port 0 when it cannot, and the IPv6 case is
    // then skipped at the loop.
    const bool ipv6 = TFakeServer([](TFakeConn&) {}, 0, true).port() != 0;
    struct Case {
        const char* name;
        int status;
        std::string headers;
        bool ipv6;
        bool reachable;
        int result;
        WideString reason;
    };
    // A 302 counts as sent only with a Location header; the reason texts are compared exactly with
    // HttpLastErrorText.
    const Case cases[] = {
        {"taken", 200, "", false, true, scSent, u""},
        {"redirected to its thanks", 302, "Location: http://127.0.0.1/thanks\r\n", false, true, scSent, u""},
        {"redirected without a target", 302, "", false, true, scNotSent, u"HTTP status 302 without Location"},
        {"refused", 503, "", false, true, scNotSent, u"Status"},
        {"taken over IPv6", 200, "", true, true, scSent, u""},
        {"not reachable", 200, "", false, false, scNotSent, u"No connection to server"},
    };
    // std::exchange switches redirects off and keeps the old value, which is put back after the
    // loop.
    const bool openRedirects = std::exchange(OpenHttpRedirects, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ipv6 && !ipv6)
            continue;
        std::ofstream(history, std::ios::binary) << "earlier report\r\n\r\n";
        // Counts the HTTP requests the handler served; a reachable case must see exactly one.
        int uploads = 0;
        // The connectivity probe, then the upload.
        TFakeServer server(
            [&](TFakeConn& conn) {
                ServeHttp(conn, [&](const THttpRequest&) {
                    ++uploads;
                    return THttpResponse{c.status, "", c.headers};
                });
            },
            2, c.ipv6);
        int port = server.port();
        if (!c.reachable) {
            // A port nobody listens on.
            const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof address;
            bind(probe, reinterpret_cast<sockaddr*>(&address), len);
            getsockname(probe, reinterpret_cast<sockaddr*>(&address), &len);
            port = ntohs(address.sin_port);
            close(probe);
        }
        report->SetUploadToCustomScript(true);
        report->SetHttpServer(c.ipv6 ? "http://[::1]/upload.php" : "http://127.0.0.1/upload.php");
        report->SetHttpPort(std::uint32_t(port));
        report->SetMailWasSent(false);
        // A stale value here shows that a failing send writes its own reason instead of leaving
        // the old one.
        HttpLastErrorText = u"stale";
        EXPECT_EQ(SendBugReportNow(Utf8ToWideStr(Report), nullptr, report, false, true), c.result);
        EXPECT_EQ(uploads, c.reachable ? 1 : 0);
        // The file stays for every result but scSent.
        EXPECT_EQ(fs::exists(history), c.result != scSent);
        EXPECT_EQ(report->GetMailWasSent(), c.result == scSent);
        if (c.result != scSent) {
            EXPECT_EQ(HttpLastErrorText, c.reason);
        }
    }
    // Restored so later tests see the default redirect behaviour and no leftover error text.
    OpenHttpRedirects = openRedirects;
    HttpLastErrorText.clear();
}

TEST_F(KrlSendBugReportTest, SettingsGiveTheRoutesTheTextsAndTheRevealedPasswords)
{
    // Two recipients, one with a display name; the upload field must carry this text unchanged.
    report->SetMailAddr(u"Support <support@example.org>; second@example.org");
    // With no sender set, the request's sender is expected to be the first address under the name
    // Krellix.
    report->SetMailFrom(u"");
    // The placeholder is filled from the report's exception message line, giving "Bug: Access
    // violation.".
    report->SetMailSubject(u"Bug: %exceptMsg%");
    report->SetMailAsSmtpClient(true);
    report->SetSmtpServer("smtp.example.org");
    report->SetSmtpAccount(u"anna");
    // The password is stored in scrambled form tied to account and server; the request must reveal
    // it again.
    report->SetSmtpPassword(ScrambleStoredPassword(u"s\u00e9cret", u"anna", "smtp.example.org"));
    report->SetUploadToBugZilla(true);
    report->SetHttpServer("https://bugs.example.org/");
    report->SetBugTrackerAccount(u"bert");
    report->SetBugTrackerPassword(ScrambleStoredPassword(u"tracker-pw", u"bert", "https://bugs.example.org/"));
    // Passing true as the third argument is what makes r.silent true.
    const TSendRequest r = SendRequestOfSettings(*report, Utf8ToWideStr(Report), true);
    EXPECT_EQ(r.mail.sender, u"Krellix <support@example.org>");
    EXPECT_EQ(r.mail.subject, u"Bug: Access violation.");
    EXPECT_TRUE(r.silent);
    EXPECT_TRUE(r.viaSmtpClient);
    EXPECT_EQ(r.smtpPassword, u"s\u00e9cret");
    EXPECT_EQ(r.tracker, TTracker::BugZilla);
    EXPECT_EQ(r.trackerPassword, u"tracker-pw");
    // Version, computer and crc come from parsing the report text, not from the settings.
    EXPECT_EQ(r.issue.version, u"2.1");
    EXPECT_EQ(r.issue.computer, u"WS-7");
    EXPECT_EQ(r.issue.crc, u"$11111111, $22222222, $33333333");
    // The settings keep the stored form only.
    EXPECT_NE(report->GetSmtpPassword(), u"s\u00e9cret");
    const auto field = [&](const char16_t* name) {
        for (const auto& [n, v] : r.uploadFields)
            if (n == name)
                return v;
        return WideString(u"<none>");
    };
    EXPECT_EQ(field(u"MailAddr"), u"Support <support@example.org>; second@example.org");
    EXPECT_EQ(field(u"MailSubject"), u"Bug: Access violation.");
}

// A cut mailto body names the file that really holds the report: the
// configured one, or the fallback file when the program's folder could not
// take it; none when the report (as it is sent) was not saved.
TEST_F(KrlSendBugReportTest, CutMailBodyNamesTheFileThatHoldsTheReport)
{
    const WideString text = Utf8ToWideStr(Report);
    // Nothing has been saved yet, so no file can be named.
    EXPECT_EQ(SendRequestOfSettings(*report, text, false).savedReportFile, u"") << "not saved";
    // An empty first argument saves to the configured file, as the next check shows.
    ASSERT_TRUE(SaveBugReportFile(u"", text, *report, true));
    EXPECT_EQ(SendRequestOfSettings(*report, text, false).savedReportFile, Utf8ToWideStr(history.string()));
    // A text that differs from what was saved names no file, since the saved file does not hold
    // this report.
    EXPECT_EQ(SendRequestOfSettings(*report, text + u" changed since", false).savedReportFile, u"");

    const std::string name = "krl-sendfallback-" + std::to_string(getpid()) + ".txt";
    // The file's place is beside the running test program, found through /proc/self/exe.
    const fs::path place = fs::read_symlink("/proc/self/exe").parent_path() / name;
    const WideString fallback = FallbackBugReportFile(Utf8ToWideStr(name));
    // A directory with the file's name blocks the save there, so it must go to the fallback and
    // still succeed.
    fs::create_directories(place); // a folder where the file would go
    report->SetBugReportFile(Utf8ToWideStr(name));
    EXPECT_TRUE(SaveBugReportFile(u"", text, *report, true));
    EXPECT_EQ(SendRequestOfSettings(*report, text, false).savedReportFile, fallback);
    fs::remove_all(place);
    fs::remove(WideStrToUtf8(fallback));
}

namespace {

// Saves are refused this file, as the program refuses its own settings files.
fs::path RefusedHistory;
// A non-empty text marks a path as refused; only the path naming the same file on disk as
// RefusedHistory gets it.
QString RefusedHistoryFault(const QString& path)
{
    return SameFileOnDisk(path, QString::fromStdString(RefusedHistory.string()))
               ? QStringLiteral("This is one of the program's settings files.")
               : QString();
}

} // namespace

// A bug-report file that saves are refused (a settings file the setting names)
// is no history of reports: a send neither attaches it nor empties it.
TEST_F(KrlSendBugReportTest, AFileSavesAreRefusedIsNeitherSentNorEmptied)
{
    const std::string kept = "[General]\nkept=1\n";
    std::ofstream(history, std::ios::binary) << kept;
    RefusedHistory = history;
    // Installed only around the send and removed right after, so no other test sees the guard.
    SetJobFileGuard(RefusedHistoryFault);
    std::string data;
    TFakeServer server([&](TFakeConn& conn) { MailServer(conn, true, data); }, 2);
    report->SetMailAsSmtpClient(true);
    report->SetSmtpServer("localhost");
    report->SetSmtpPort(std::uint32_t(server.port()));
    EXPECT_EQ(SendBugReportNow(Utf8ToWideStr(Report), nullptr, report, false, true), scSent);
    SetJobFileGuard(nullptr);
    std::ifstream in(history, std::ios::binary);
    // The refused file keeps its text byte for byte: it was neither emptied nor deleted.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), kept);
    const size_t start = data.find("filename=");
    ASSERT_NE(start, std::string::npos);
    const size_t body = data.find("\r\n\r\n", start) + 4;
    std::string lines = data.substr(body, data.find("\r\n--", body) - body);
    std::erase(lines, '\r');
    std::erase(lines, '\n');
    // Only the new report and its closing blank line were attached, none of the settings text.
    EXPECT_EQ(Base64DecodeStr(lines), Report + "\r\n\r\n");
}

// The bug-report file beside the program of another user holds none of this
// user's reports: a send attaches the user's own fallback file and empties
// that, and leaves the other user's file as it is.
TEST_F(KrlSendBugReportTest, AnotherUsersFileBesideTheProgramIsNeitherSentNorEmptied)
{
    const std::string name = "krl-sendowner-" + std::to_string(getpid()) + ".txt";
    const fs::path place = fs::read_symlink("/proc/self/exe").parent_path() / name;
    const fs::path fallback = WideStrToUtf8(FallbackBugReportFile(Utf8ToWideStr(name)));
    const std::string theirs = "their report\r\n\r\n", mine = "date/time : my earlier report\r\n\r\n";
    std::ofstream(place, std::ios::binary) << theirs;
    // Mode 0666 lets the test still write and compare the file after giving it away.
    fs::permissions(place, fs::perms(0666));
    // Handing the file to another user id needs privileges; without them the test removes its file
    // and is skipped.
    if (chown(place.c_str(), 65534, 65534) != 0) {
        fs::remove(place);
        GTEST_SKIP() << "a file cannot be given to another user here";
    }
    fs::create_directories(fallback.parent_path());
    // This user's fallback file holds an earlier report, which the send should attach and then
    // remove.
    std::ofstream(fallback, std::ios::binary) << mine;
    report->SetBugReportFile(Utf8ToWideStr(name));
    std::string data;
    TFakeServer server([&](TFakeConn& conn) { MailServer(conn, true, data); }, 2);
    report->SetMailAsSmtpClient(true);
    report->SetSmtpServer("localhost");
    report->SetSmtpPort(std::uint32_t(server.port()));
    EXPECT_EQ(SendBugReportNow(Utf8ToWideStr(Report), nullptr, report, false, true), scSent);
    std::ifstream in(place, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), theirs);
    EXPECT_FALSE(fs::exists(fallback)) << "the sent reports stayed";
    const size_t start = data.find("filename=");
    ASSERT_NE(start, std::string::npos);
    const size_t body = data.find("\r\n\r\n", start) + 4;
    std::string lines = data.substr(body, data.find("\r\n--", body) - body);
    std::erase(lines, '\r');
    std::erase(lines, '\n');
    // The attachment is the fallback's content followed by the new report, nothing of the other
    // user's file.
    EXPECT_EQ(Base64DecodeStr(lines), mine + Report + "\r\n\r\n");
    fs::remove(place);
    fs::remove(fallback);
}

TEST_F(KrlSendBugReportTest, BackgroundSendReturnsAtOnceAndEnds)
{
    std::ofstream(history, std::ios::binary) << "earlier report\r\n\r\n";
    report->SetMailAsSmtpClient(true);
    // The test guard refuses this address, so the background send is sure to fail.
    report->SetSmtpServer("192.0.2.1"); // refused by the test guard
    // In the background the call returns scSent at once, before the send has ended, even though it
    // will fail.
    EXPECT_EQ(SendBugReportNow(Utf8ToWideStr(Report), nullptr, report, true, true), scSent);
    // Waits up to 10000 ms for the background send to end; it must end, not hang.
    EXPECT_TRUE(WaitForBackgroundSends(10000));
    EXPECT_FALSE(report->GetMailWasSent());
    EXPECT_TRUE(fs::exists(history));
    // An empty report text is not sent at all, even in the background.
    EXPECT_EQ(SendBugReportNow(u"", nullptr, report, true, true), scNotSent);
}

// Only what was sent leaves the bug-report file: a report saved into it while
// the upload ran stays, and a file rewritten meanwhile is kept whole.
TEST_F(KrlSendBugReportTest, ReportsSavedDuringTheSendStayInTheFile)
{
    // The first crc value differs from the sent report's, so this is another report and not a copy
    // of the one on its way.
    const std::string other = "date/time        : 2024-03-06, 08:00:00, 1ms\r\n"
                              "callstack crc    : $99999999, $22222222, $33333333\r\n\r\n"
                              "main thread ($1):\r\nnot sent yet";
    struct Case {
        const char* name;
        bool saveMeanwhile;
        bool appendMeanwhile;
        std::string left; // the file afterwards; "-" when it is gone
    };
    // After a plain send the file goes; a report appended meanwhile stays alone once the sent part
    // is removed; a file rewritten meanwhile is kept as rewritten.
    const Case cases[] = {
        {"nothing saved meanwhile", false, false, "-"},
        {"a report appended meanwhile", true, true, other + "\r\n\r\n"},
        {"the file rewritten meanwhile", true, false, other + "\r\n\r\n"},
    };
    const bool openRedirects = std::exchange(OpenHttpRedirects, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(history, std::ios::binary) << "earlier report\r\n\r\n";
        int uploads = 0;
        TFakeServer server(
            [&](TFakeConn& conn) {
                ServeHttp(conn, [&](const THttpRequest&) {
                    ++uploads;
                    // The save runs inside the upload's request handler, so it lands while the
                    // send is still waiting for the answer.
                    if (c.saveMeanwhile) { // the program saves its next report while the upload is on its way
                        IKXException next = TIKXException::NewExceptionReport(0, {});
                        next->SetAppendBugReports(c.appendMeanwhile);
                        EXPECT_TRUE(SaveBugReportFile(Utf8ToWideStr(history.string()), Utf8ToWideStr(other), *next,
                                                      true));
                    }
                    return THttpResponse{200, "", ""};
                });
            },
            2);
        report->SetUploadToCustomScript(true);
        report->SetHttpServer("http://127.0.0.1/upload.php");
        report->SetHttpPort(std::uint32_t(server.port()));
        report->SetMailWasSent(false);
        EXPECT_EQ(SendBugReportNow(Utf8ToWideStr(Report), nullptr, report, true, true), scSent);
        // The upload runs in the background, so the file is checked only after the send has ended.
        ASSERT_TRUE(WaitForBackgroundSends(60000));
        EXPECT_EQ(uploads, 1);
        EXPECT_TRUE(report->GetMailWasSent());
        if (c.left == "-") {
            EXPECT_FALSE(fs::exists(history));
        } else {
            std::ifstream in(history, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.left);
        }
        // Removed so the next case starts from its own earlier report.
        fs::remove(history);
    }
    OpenHttpRedirects = openRedirects;
}

namespace {

// Turns each %XY into the byte with that hex value, so "a%2Cb" gives "a,b"; '+' is kept as it is
// and any other character is copied.
std::string PercentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '%' && i + 2 < text.size()) {
            out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    return out;
}

} // namespace

TEST_F(KrlSendBugReportTest, MailtoCarriesTheMailBodyOrTheWholeReport)
{
    const fs::path opener = folder / "xdg-open";
    // The script writes its first argument to url.tmp and then renames it to url, so the polling
    // loop never reads a half-written URL.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > " << (folder / "url.tmp").string() << "\nmv "
                          << (folder / "url.tmp").string() << " " << (folder / "url").string() << "\n";
    fs::permissions(opener, fs::perms::owner_all);
    UrlOpenerProgram = opener.string();
    // Paths that do not exist: the handler query gives nothing and the mail program cannot start.
    MailtoHandlerQuery = (folder / "no-xdg-mime").string();
    MailClientProgram = (folder / "no-xdg-email").string(); // the mail program cannot start
    struct Case {
        const char* name;
        bool viaMailClient;
        std::string body;
    };
    // With mailto alone the body is the configured text; after the mail program failed the whole
    // report goes in the body.
    for (const Case& c : {Case{"mailto alone", false, "please find the bug report attached"},
                          Case{"mail program failed first", true, Report}}) {
        SCOPED_TRACE(c.name);
        std::ofstream(history, std::ios::binary) << "earlier report\r\n\r\n";
        fs::remove(folder / "url");
        report->SetMailViaMapi(c.viaMailClient);
        report->SetMailViaMailto(true);
        report->SetMailBody(u"please find the bug report attached");
        // scHandedOff: the URL went to the opener, but nothing confirms a delivery.
        EXPECT_EQ(SendBugReportNow(Utf8ToWideStr(Report), nullptr, report, false, false), scHandedOff);
        // Polls up to 200 times 25 ms, about five seconds, for the opener script to run.
        for (int i = 0; i < 200 && !fs::exists(folder / "url"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::ifstream in(folder / "url", std::ios::binary);
        const std::string url((std::istreambuf_iterator<char>(in)), {});
        const size_t body = url.find("&body=");
        ASSERT_NE(body, std::string::npos) << url;
        // The six characters of "&body=" are skipped and the rest is decoded before comparing.
        EXPECT_EQ(PercentDecoded(url.substr(body + 6)), c.body);
        EXPECT_TRUE(fs::exists(history)); // a hand-off is no delivery
        EXPECT_FALSE(report->GetMailWasSent());
    }
    // Restores the default helper names for later tests.
    UrlOpenerProgram = "xdg-open";
    MailtoHandlerQuery = "xdg-mime";
    MailClientProgram = "xdg-email";
}

namespace {

// A window host that notes the message boxes (error boxes marked) and shows nothing.
class TMessageNotingWindows : public TKrlWindows {
public:
    // Every window call is a no-op: the assistant is cancelled and the progress window gets id 1,
    // so a send runs without showing anything.
    void PresentException(const IKXException&) override {}
    void ShowDetails(const IKXException&) override {}
    void CloseBox(const IKXException&) override {}
    TNVModalResult RunAssistant(const WideString&, const IKXException&) override { return nvmCancel; }
    int CreateProgress(const WideString&, bool) override { return 1; }
    void AddProgressArea(int, const WideString&, std::int64_t) override {}
    void SetProgress(int, int, int) override {}
    void CloseProgress(int) override {}
    void MessageBox(const WideString&, const WideString& text) override { messages.push_back(text); }
    // The "error: " prefix lets a test tell an error box from a plain message.
    void ErrorBox(const WideString&, const WideString& text) override { messages.push_back(u"error: " + text); }
    WideString ChooseSaveFile(const WideString&, const WideString&) override { return {}; }
    bool PrintReport(const WideString&, const WideString&) override { return false; }
    void CopyToClipboard(const WideString&) override {}
    bool OpenUrl(const WideString&) override { return false; }
    TScreenShot CaptureScreen(bool) override { return nullptr; }
    std::vector<WideString> messages;
};

} // namespace

TEST_F(KrlSendBugReportTest, AMailHelperThatFailsPassesTheReportOnAndTheUserHearsOfIt)
{
    // Fake helpers: note that they ran, then end as xdg-email and xdg-open do
    // on a desktop without a mail program (3: no method available).
    const auto helper = [&](const char* name, const std::string& body) {
        const fs::path program = folder / name;
        std::ofstream(program) << "#!/bin/sh\ntouch " << (folder / name).string() << ".ran\n" << body << "\n";
        fs::permissions(program, fs::perms::owner_all);
        return program.string();
    };
    MailtoHandlerQuery = (folder / "no-xdg-mime").string();
    // The atomic exchange keeps the old wait for the end of the test; 1500 ms is shorter than the
    // four-second sleep of the last case.
    const int waitMs = MailHelperWaitMs.exchange(1500);
    struct Case {
        const char* name;
        std::string mailProgram, urlOpener;
        int result;
        bool mailtoTried, failureShown;
    };
    // Exit 3 from the mail program sends the report on to mailto; exit 4 from the opener as well
    // leaves no route, so scNotSent and one error box. A mail program still running after the wait
    // counts as handed off and mailto is not tried.
    const Case cases[] = {
        {"mail program takes it", "exit 0", "exit 0", scHandedOff, false, false},
        {"mail program missing, mailto works", "exit 3", "exit 0", scHandedOff, true, false},
        {"no mail program at all", "exit 3", "exit 4", scNotSent, true, true},
        {"mail program stays open", "sleep 4; exit 3", "exit 3", scHandedOff, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto windows = std::make_shared<TMessageNotingWindows>();
        // A fresh window host per case so its messages start empty.
        SetWindows(windows);
        fs::remove(folder / "xdg-email.ran");
        fs::remove(folder / "xdg-open.ran");
        MailClientProgram = helper("xdg-email", c.mailProgram);
        UrlOpenerProgram = helper("xdg-open", c.urlOpener);
        // The shipped routes: the mail program, then mailto.
        report->SetMailViaMapi(true);
        report->SetMailViaMailto(true);
        report->SetMailWasSent(false);
        EXPECT_EQ(SendBugReportNow(Utf8ToWideStr(Report), nullptr, report, false, false), c.result);
        EXPECT_TRUE(fs::exists(folder / "xdg-email.ran"));
        EXPECT_EQ(fs::exists(folder / "xdg-open.ran"), c.mailtoTried);
        EXPECT_EQ(windows->messages, c.failureShown ? std::vector<WideString>{u"error: Sorry, sending the bug report didn't work."}
                                                    : std::vector<WideString>{});
        // No route here confirms delivery, so the flag stays false in every case.
        EXPECT_FALSE(report->GetMailWasSent());
    }
    SetWindows(nullptr);
    MailHelperWaitMs = waitMs;
    UrlOpenerProgram = "xdg-open";
    MailtoHandlerQuery = "xdg-mime";
    MailClientProgram = "xdg-email";
}

namespace {

// Runs a command and gives its standard output.
std::string CommandOutput(const std::string& command)
{
    std::string out;
    // Reads the whole output in 256-byte chunks until fread gives 0; if the command cannot be
    // started the result is empty.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The decoded first attachment of that content type in a MIME mail; empty when there is none.
std::string MailAttachment(const std::string& mail, const std::string& contentType)
{
    // The semicolon after the type requires parameters to follow, so only a part declared as
    // "type; ..." matches; the decoding then matches the other tests'.
    const size_t start = mail.find("Content-Type: " + contentType + ";");
    if (start == std::string::npos)
        return {};
    const size_t body = mail.find("\r\n\r\n", start) + 4;
    std::string lines = mail.substr(body, mail.find("\r\n--", body) - body);
    std::erase(lines, '\r');
    std::erase(lines, '\n');
    return Base64DecodeStr(lines);
}

} // namespace

TEST_F(KrlSendBugReportTest, ScreenshotDepthPicksThePicturesFormat)
{
    // Without identify the sent PNG cannot be inspected, so the test is skipped.
    if (CommandOutput("command -v identify").empty())
        GTEST_SKIP() << "ImageMagick's identify reads the sent pictures";
    // A picture of two flat colours, and one of noise whose 256-colour form
    // (about 120 KB) is twice its sixteen-grey form.
    INVBitmap flat = TINVBitmap::Create(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            flat->SetPixel(x, y, x < 32 ? 0xFF0000 : 0x0000FF);
    INVBitmap noise = TINVBitmap::Create(400, 300);
    // A fixed linear congruential sequence with 32-bit wrap-around gives the same noise on every
    // run; bits 8 to 31 make the 24-bit colour.
    std::uint32_t seed = 12345;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            seed = seed * 1103515245u + 12345u;
            noise->SetPixel(x, y, (seed >> 8) & 0xFFFFFF);
        }
    struct Case {
        int depth;
        bool noisy;
        const char* bitDepth;  // of the PNG's palette indexes
        const char* leftPixel; // of the flat picture: red, or its grey (77 x 255 >> 8 = 76, nearest level 73)
    } cases[] = {{8, false, "8", "#FF0000"},   {0, false, "8", "#FF0000"},     {4, false, "4", "#494949"},
                 {51200, true, "4", nullptr}, {102400, true, "4", nullptr}, {204800, true, "8", nullptr},
                 {307200, true, "8", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        std::string data;
        TFakeServer server([&](TFakeConn& conn) { MailServer(conn, true, data); }, 2);
        report->SetMailAsSmtpClient(true);
        report->SetSmtpServer("localhost");
        report->SetSmtpPort(std::uint32_t(server.port()));
        report->SetAttachBugReport(false);
        report->SetScreenShotDepth(std::uint32_t(c.depth));
        const TScreenShot shot = c.noisy ? noise : flat;
        const std::uint32_t before = shot->Pixel(0, 0);
        ASSERT_EQ(SendBugReportNow(Utf8ToWideStr(Report), shot, report, false, true), scSent);
        // The picture passed in must keep its colours; any reduction works on a copy.
        EXPECT_EQ(shot->Pixel(0, 0), before); // the report's own picture keeps its colours
        const std::string png = MailAttachment(data, "image/png");
        ASSERT_FALSE(png.empty());
        const fs::path file = folder / "sent.png";
        std::ofstream(file, std::ios::binary) << png;
        const std::string format =
            CommandOutput("identify -format '%w %h %[png:IHDR.bit-depth-orig] %[png:IHDR.color-type-orig]' " +
                          file.string() + " 2>&1");
        // Colour type 3 is the PNG palette type, so every case is sent as an indexed picture.
        EXPECT_EQ(format, (c.noisy ? "400 300 " : "64 32 ") + std::string(c.bitDepth) + " 3");
        if (c.leftPixel) {
            const std::string pixels =
                CommandOutput("identify -format '%[hex:p{0,0}] %[hex:p{63,31}]' " + file.string() + " 2>&1");
            const std::string right = c.depth == 4 ? "#1C1C1C" : "#0000FF"; // blue's grey: 28 x 255 >> 8 = 27, level 28
            // substr(1) drops the "#", since identify's hex output here has none.
            EXPECT_EQ(pixels, std::string(c.leftPixel).substr(1) + " " + right.substr(1));
        }
    }
}

// An attachment that exists but cannot be read is left out, not sent as an
// empty file in its name; the readable ones still go.
TEST_F(KrlSendBugReportTest, UnreadableAttachmentIsLeftOut)
{
    // A directory exists under this name but cannot be read as a file, so it must be left out
    // instead of sent empty.
    fs::create_directories(folder / "unreadable.txt"); // no file: it cannot be read as one
    std::ofstream(folder / "extra.txt") << "extra";
    report->GetAdditionalAttachments()->Add(Utf8ToWideStr((folder / "unreadable.txt").string()), u"unreadable.txt",
                                            u"", u"Unreadable");
    report->GetAdditionalAttachments()->Add(Utf8ToWideStr((folder / "extra.txt").string()), u"extra.txt", u"",
                                            u"Extra");
    // With the report itself not attached, the only attachment left is the readable extra file.
    report->SetAttachBugReport(false);
    std::string data;
    TFakeServer server([&](TFakeConn& conn) { MailServer(conn, true, data); }, 2);
    report->SetMailAsSmtpClient(true);
    report->SetSmtpServer("localhost");
    report->SetSmtpPort(std::uint32_t(server.port()));
    ASSERT_EQ(SendBugReportNow(Utf8ToWideStr(Report), nullptr, report, false, true), scSent);
    std::vector<std::string> attached;
    // Walks each attachment part in turn and decodes its base64 body.
    for (size_t at = data.find("Content-Disposition: attachment"); at != std::string::npos;
         at = data.find("Content-Disposition: attachment", at + 1)) {
        const size_t body = data.find("\r\n\r\n", at) + 4;
        std::string lines = data.substr(body, data.find("\r\n--", body) - body);
        std::erase(lines, '\r');
        std::erase(lines, '\n');
        attached.push_back(Base64DecodeStr(lines));
    }
    EXPECT_EQ(attached, std::vector<std::string>{"extra"});
}

namespace {

// A window host that notes the progress window's areas, and whether the zip
// archive of the send existed when the window opened and when it closed.
class TProgressNotingWindows : public TMessageNotingWindows {
public:
    // The archive path is fixed at construction; the notes record whether it existed when the
    // progress window opened and when it closed.
    explicit TProgressNotingWindows(fs::path zip) : fZip(std::move(zip)) {}
    int CreateProgress(const WideString&, bool) override
    {
        notes.push_back(fs::exists(fZip) ? "create, zipped" : "create, not zipped");
        return 1;
    }
    void AddProgressArea(int, const WideString& text, std::int64_t weight) override
    {
        notes.push_back(WideStrToUtf8(text) + " " + std::to_string(weight));
    }
    void CloseProgress(int) override { notes.push_back(fs::exists(fZip) ? "close, zipped" : "close, not zipped"); }
    std::vector<std::string> notes;

private:
    fs::path fZip;
};

} // namespace

// The send's progress window opens before the attachments are zipped, with
// the preparation as its first step and the routes' steps after it.
TEST_F(KrlSendBugReportTest, ProgressWindowOpensBeforeTheAttachmentsAreZipped)
{
    // report.zip in the send's temp folder, the name set on the report below.
    const fs::path zip = fs::path(WideStrToUtf8(GetBugReportTempFolder())) / "report.zip";
    // Removed first so an archive from an earlier run cannot make "create, zipped" appear.
    fs::remove(zip);
    auto windows = std::make_shared<TProgressNotingWindows>(zip);
    SetWindows(windows);
    const fs::path program = folder / "xdg-email";
    std::ofstream(program) << "#!/bin/sh\nexit 0\n";
    fs::permissions(program, fs::perms::owner_all);
    MailClientProgram = program.string();
    MailtoHandlerQuery = (folder / "no-xdg-mime").string();
    report->SetMailViaMapi(true);
    report->SetBugReportZip(u"report.zip");
    EXPECT_EQ(SendBugReportNow(Utf8ToWideStr(Report), nullptr, report, false, false), scHandedOff);
    // The mail program takes the files: no route of its own on the window.
    EXPECT_EQ(windows->notes, (std::vector<std::string>{"create, not zipped", "Preparing attachments... 100",
                                                        "close, zipped"}));
    SetWindows(nullptr);
    MailClientProgram = "xdg-email";
    MailtoHandlerQuery = "xdg-mime";
}
