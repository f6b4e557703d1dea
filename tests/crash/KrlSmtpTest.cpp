/*
 * Tests SendViaSmtp and TSmtp against a fake SMTP server on a loopback port. Each test fills an
 * SmtpBehaviour, and the fixture's send starts a TFakeServer whose handler, ServeSmtp, follows
 * that behaviour and records every received line and the DATA body in the fixture's SmtpLog. The
 * test then checks the log, the error text and the return value. Process-wide settings
 * (SmtpCaFile, SmtpTimeoutSecs, the sender and reply-to overrides) are changed per test, and the
 * CA file, the overrides and lowered timeouts are reset afterwards. When python3 is present,
 * Python's mail parser also checks the received body.
 */
#include "crash/KrlSmtp.h"

#include "KrlFakeServer.h"
#include "crash/KrlCrypt.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace krl;
using namespace krltest;
namespace fs = std::filesystem;

namespace {

// Every test of this program talks only to servers on 127.0.0.1.
class LoopbackOnly : public ::testing::Environment {
public:
    // gtest runs this once before all tests, so the flag holds for fixture tests and plain tests
    // alike.
    void SetUp() override { SocketLoopbackOnly = true; }
};
// Registering during static initialisation puts the environment in place before the tests run;
// gtest owns the object, and the pointer exists only so that the call is made.
const auto* const LoopbackEnv = ::testing::AddGlobalTestEnvironment(new LoopbackOnly);

// Switches for the fake server. refused holds RCPT TO arguments with their angle brackets, and
// each one is answered with 550.
struct SmtpBehaviour {
    bool implicitTls = false;
    bool offerStartTls = false;
    bool offerAuth = false;
    bool closeAfterDot = false;
    std::set<std::string> refused;
    // A reply that refuses the step, in place of its success (empty: none).
    std::string mailFromReply, dataReply, messageReply;
};

struct SmtpLog {
    std::vector<std::string> commands; // as received; "<tls>" marks the switch to TLS
    // Bytes read after the 354 reply, up to and including the CRLF.CRLF end marker, with dot
    // doubling still in place.
    std::string data;
};

// Serves one client line by line under b, logging each line before answering it so tests can see
// refused commands too; returns on QUIT, on a failed TLS switch, with closeAfterDot, or when
// reading fails.
void ServeSmtp(TFakeConn& c, const SmtpBehaviour& b, const TTestCert& cert, SmtpLog& log)
{
    bool tls = false;
    // With implicit TLS the handshake precedes the 220 greeting, and a failed handshake ends the
    // session without one.
    if (b.implicitTls) {
        if (!c.startTls(cert))
            return;
        tls = true;
        log.commands.push_back("<tls>");
    }
    c.write("220 fake ESMTP ready\r\n");
    std::string line;
    while (c.readLine(line)) {
        log.commands.push_back(line);
        if (line.rfind("EHLO", 0) == 0) {
            std::string reply = "250-fake greets you\r\n";
            // STARTTLS is offered only while the connection is plain, so the client's EHLO after
            // the switch no longer sees it.
            if (b.offerStartTls && !tls)
                reply += "250-STARTTLS\r\n";
            if (b.offerAuth)
                reply += "250-AUTH=PLAIN LOGIN\r\n";
            c.write(reply + "250 SIZE 10000000\r\n");
        } else if (line == "STARTTLS") {
            c.write("220 go ahead\r\n");
            // The 220 reply goes out in clear text before the handshake, so the client must read
            // it before starting TLS.
            if (!c.startTls(cert))
                return;
            tls = true;
            log.commands.push_back("<tls>");
        } else if (line == "AUTH LOGIN") {
            c.write("334 VXNlcm5hbWU6\r\n");
            c.readLine(line);
            log.commands.push_back("user " + Base64DecodeStr(line));
            c.write("334 UGFzc3dvcmQ6\r\n");
            c.readLine(line);
            log.commands.push_back("password " + Base64DecodeStr(line));
            c.write("235 accepted\r\n");
        } else if (line.rfind("RCPT TO:", 0) == 0) {
            c.write(b.refused.count(line.substr(8)) ? "550 no such user\r\n" : "250 ok\r\n");
        } else if (line == "DATA") {
            // A set dataReply refuses DATA, and the loop waits for the next command without
            // reading a body.
            if (!b.dataReply.empty()) {
                c.write(b.dataReply);
                continue;
            }
            c.write("354 go on\r\n");
            c.readUntil("\r\n.\r\n", log.data);
            // Dropping the connection with no final reply checks that the client treats the
            // missing answer as failure.
            if (b.closeAfterDot)
                return;
            c.write(b.messageReply.empty() ? std::string("250 queued\r\n") : b.messageReply);
        } else if (line.rfind("MAIL FROM:", 0) == 0 && !b.mailFromReply.empty()) {
            c.write(b.mailFromReply);
        } else if (line == "QUIT") {
            c.write("221 bye\r\n");
            return;
        } else {
            // MAIL FROM and RSET succeed; any other command, such as HELO, gets 500.
            c.write(line.rfind("MAIL FROM:", 0) == 0 || line == "RSET" ? "250 ok\r\n" : "500 what\r\n");
        }
    }
}

// Subject, text part, attachment name and content of the received data as
// Python's mail parser reads them after undoing the dot doubling.
std::string ParsedByPython(const std::string& data, const fs::path& dir)
{
    // Returns a marker text instead of failing, so the test's comparison shows it when python3 or
    // its email module is missing.
    if (std::system("python3 -c 'import email' >/dev/null 2>&1") != 0)
        return "no python3";
    std::ofstream(dir / "data.eml", std::ios::binary) << data;
    // The script drops the last five bytes (the end marker), takes the first leaf part as the text
    // and the second as the attachment, turns CRLF into LF in the text, and joins subject, text,
    // file name and content with "|".
    std::string command = "python3 -c \"import email,sys\n"
                          "raw=open(sys.argv[1],'rb').read()[:-5].replace(b'\\r\\n..',b'\\r\\n.')\n"
                          "m=email.message_from_bytes(raw)\n"
                          "parts=[p for p in m.walk() if not p.is_multipart()]\n"
                          "text=parts[0].get_payload(decode=True).decode().replace('\\r\\n','\\n')\n"
                          "out=str(email.header.make_header(email.header.decode_header(m['Subject'])))+'|'+text\n"
                          "h=lambda t: str(email.header.make_header(email.header.decode_header(t)))\n"
                          "out+='|'+h(parts[1].get_filename())+'|'+parts[1].get_payload(decode=True).decode()\n"
                          "open(sys.argv[2],'w').write(out)\" " +
                          (dir / "data.eml").string() + " " + (dir / "parsed.txt").string();
    if (std::system(command.c_str()) != 0)
        return "python3 failed";
    std::ifstream in(dir / "parsed.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class KrlSmtpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps concurrent runs of the program apart; tests within one run reuse
        // the folder, because TearDown removes it each time.
        dir = fs::temp_directory_path() / ("krlsmtp-" + std::to_string(getpid()));
        fs::create_directories(dir);
        // A localhost certificate that the client trusts through SmtpCaFile, so the TLS tests pass
        // both the trust check and the host name check.
        cert = MakeSelfSignedCert(dir.string(), "localhost");
        SmtpCaFile = cert.certFile;
        SmtpTimeoutSecs = 5;
        message.sender = u"crash@example.org";
        message.recipients = u"support@example.org";
        message.subject = u"Bug report";
        message.body = u"Line one\r\n.leading dot\r\n";
        message.attachments.push_back({u"bugreport.txt", "report text\n"});
    }
    void TearDown() override
    {
        SmtpCaFile.clear();
        fs::remove_all(dir);
    }
    // Runs one session whose server object is destroyed when send returns. ssl selects implicit
    // TLS and tls selects STARTTLS, and on failure error receives SendViaSmtp's message.
    bool send(const SmtpBehaviour& b, bool ssl, bool tls, const std::u16string& user = {},
              const std::u16string& password = {})
    {
        TFakeServer server([&](TFakeConn& c) { ServeSmtp(c, b, cert, log); });
        return SendViaSmtp(message, "localhost", server.port(), ssl, tls, user, password, &error);
    }
    // Index of the first exact match, or log.commands.size() when absent, which is why tests
    // compare against size() to test presence.
    size_t indexOf(const std::string& command) const
    {
        return static_cast<size_t>(std::find(log.commands.begin(), log.commands.end(), command) -
                                   log.commands.begin());
    }

    fs::path dir;
    TTestCert cert;
    TMailMessage message;
    SmtpLog log;
    std::string error;
};

} // namespace

TEST_F(KrlSmtpTest, PlainDialogueDeliversTheMessage)
{
    // {} is the default behaviour: no TLS, no AUTH, every recipient accepted.
    ASSERT_TRUE(send({}, false, false)) << error;
    ASSERT_GE(log.commands.size(), 5u);
    EXPECT_EQ(log.commands[0].rfind("EHLO ", 0), 0u);
    EXPECT_EQ(log.commands[1], "MAIL FROM:<crash@example.org>");
    EXPECT_EQ(log.commands[2], "RCPT TO:<support@example.org>");
    EXPECT_EQ(log.commands[3], "DATA");
    EXPECT_EQ(log.commands.back(), "QUIT");
    EXPECT_EQ(log.data.substr(log.data.size() - 5), "\r\n.\r\n");
    // The body has ".leading dot" at a line start, so this checks that the client's dot doubling
    // reads back correctly through a real parser.
    EXPECT_EQ(ParsedByPython(log.data, dir), "Bug report|Line one\n.leading dot\n|bugreport.txt|report text\n");
}

TEST_F(KrlSmtpTest, StartTlsAndImplicitTlsCarryTheLogin)
{
    struct Case {
        const char* name;
        bool ssl;
        bool tls;
    };
    for (const Case& c : {Case{"starttls", false, true}, Case{"implicit", true, false}}) {
        SCOPED_TRACE(c.name);
        log = {};
        SmtpBehaviour b;
        b.implicitTls = c.ssl;
        b.offerStartTls = !c.ssl;
        b.offerAuth = true;
        // The password has an accented letter, so the check below shows it is sent as UTF-8 bytes.
        ASSERT_TRUE(send(b, c.ssl, c.tls, u"anna", u"s\u00e9cret")) << error;
        size_t tlsAt = indexOf("<tls>");
        size_t authAt = indexOf("AUTH LOGIN");
        ASSERT_LT(tlsAt, log.commands.size());
        ASSERT_LT(authAt, log.commands.size());
        // The login must come after the switch to TLS.
        EXPECT_LT(tlsAt, authAt);
        EXPECT_EQ(log.commands[authAt + 1], "user anna");
        EXPECT_EQ(log.commands[authAt + 2], "password s\xC3\xA9" "cret");
        EXPECT_EQ(ParsedByPython(log.data, dir), "Bug report|Line one\n.leading dot\n|bugreport.txt|report text\n");
    }
}

TEST_F(KrlSmtpTest, PasswordIsNeverSentWithoutTls)
{
    SmtpBehaviour b;
    b.offerAuth = true; // no STARTTLS on offer
    // Credentials are given but no STARTTLS is offered, so the client must stop with "TLS failed"
    // before AUTH and before MAIL FROM.
    EXPECT_FALSE(send(b, false, false, u"anna", u"secret"));
    EXPECT_EQ(error, "TLS failed");
    for (const std::string& command : log.commands) {
        EXPECT_NE(command, "AUTH LOGIN");
        EXPECT_EQ(command.find("MAIL FROM"), std::string::npos);
    }
}

TEST_F(KrlSmtpTest, RefusedRecipients)
{
    message.recipients = u"a@example.org, b@example.org, c@example.org";
    SmtpBehaviour b;
    // One accepted recipient is enough to reach DATA, and the client keeps going through the
    // recipients after a refusal.
    b.refused = {"<b@example.org>"};
    EXPECT_TRUE(send(b, false, false)) << error;
    EXPECT_LT(indexOf("RCPT TO:<c@example.org>"), log.commands.size());
    EXPECT_LT(indexOf("DATA"), log.commands.size());

    log = {};
    // With every recipient refused, DATA must not be sent.
    b.refused = {"<a@example.org>", "<b@example.org>", "<c@example.org>"};
    EXPECT_FALSE(send(b, false, false));
    EXPECT_EQ(indexOf("DATA"), log.commands.size());
}

// A server that refuses a step of the mail tells why: its reply's first line
// is the last error, not a bare failure.
TEST_F(KrlSmtpTest, RefusalKeepsTheServersReason)
{
    struct Case {
        const char* name;
        SmtpBehaviour b;
        const char* error;
    };
    // The expected error is the step's name, followed by the first reply line in parentheses
    // without its CRLF.
    Case cases[] = {
        {"sender", {}, "MAIL FROM failed (553 5.7.1 Sender address rejected: not owned by you)"},
        {"recipients", {}, "RCPT TO failed (550 no such user)"},
        {"data", {}, "DATA failed (554 5.5.1 No valid recipients)"},
        {"message", {}, "The message was not accepted (552 5.3.4 Message size exceeds fixed limit)"},
    };
    // Set here because the brace lists above leave every behaviour at its defaults.
    cases[0].b.mailFromReply = "553 5.7.1 Sender address rejected: not owned by you\r\n";
    cases[1].b.refused = {"<support@example.org>"};
    cases[2].b.dataReply = "554 5.5.1 No valid recipients\r\n";
    cases[3].b.messageReply = "552 5.3.4 Message size exceeds fixed limit\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log = {};
        error.clear();
        EXPECT_FALSE(send(c.b, false, false));
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(KrlSmtpTest, CloseAfterEndOfDataIsAFailure)
{
    SmtpBehaviour b;
    // The body arrives whole but no 250 follows, and send must still report failure.
    b.closeAfterDot = true;
    EXPECT_FALSE(send(b, false, false));
    EXPECT_FALSE(log.data.empty());
}

TEST_F(KrlSmtpTest, UntrustedOrMisnamedCertificatesAreRefused)
{
    struct Case {
        const char* name;
        bool giveCa;
        std::string certName;
        bool ssl;
        const char* error;
    };
    // Without the CA the self-signed certificate is untrusted, and with a certificate named for
    // another host the name check fails; in either case no MAIL FROM may be sent.
    for (const Case& c : {Case{"no CA, implicit", false, "localhost", true, "SSL failed"},
                          Case{"no CA, STARTTLS", false, "localhost", false, "TLS failed"},
                          Case{"other host name", true, "mail.example.org", true, "SSL failed"}}) {
        SCOPED_TRACE(c.name);
        log = {};
        cert = MakeSelfSignedCert(dir.string(), c.certName);
        // An empty CA file gives the client nothing to trust; the file is written before the
        // session starts.
        SmtpCaFile = c.giveCa ? cert.certFile : (dir / "empty-ca.pem").string();
        std::ofstream(dir / "empty-ca.pem") << "";
        SmtpBehaviour b;
        b.implicitTls = c.ssl;
        b.offerStartTls = !c.ssl;
        EXPECT_FALSE(send(b, c.ssl, !c.ssl));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(indexOf("MAIL FROM:<crash@example.org>"), log.commands.size());
    }
}

// A server that trickles a reply without ever ending it does not hold the
// client: a reply must be complete within SmtpTimeoutSecs.
TEST_F(KrlSmtpTest, ReplyThatNeverEndsIsGivenUp)
{
    // exchange keeps the previous value so it can be restored at the end.
    const int timeout = SmtpTimeoutSecs.exchange(1);
    std::atomic<bool> done{false};
    TFakeServer server([&](TFakeConn& c) {
        // Sends "2" every 100 ms, for up to eight seconds, without ever ending the line; it stops
        // early if the client closes or done is set.
        for (int i = 0; i < 80 && !done && c.write("2"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    const auto start = std::chrono::steady_clock::now();
    {
        // The test expects construction alone to wait for the greeting; the block destroys the
        // object before the elapsed time is taken.
        TSmtp smtp("127.0.0.1", server.port(), false, false, {}, {});
        EXPECT_FALSE(smtp.ready());
    }
    // The one-second timeout plus a margin; a timeout restarted by each trickled byte would
    // instead wait out the server's eight seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    done = true;
    SmtpTimeoutSecs = timeout;
}

TEST(KrlSmtpGuard, OtherDestinationsAreRefused)
{
    TMailMessage m{u"a@example.org", u"b@example.org", {}, u"s", u"b", {}};
    std::string error;
    // Not a loopback address, so with SocketLoopbackOnly set the test expects the connection to
    // fail.
    EXPECT_FALSE(SendViaSmtp(m, "192.0.2.1", 25, false, false, {}, {}, &error));
    EXPECT_EQ(error, "No connection to server");
}

TEST_F(KrlSmtpTest, ProcessWideSenderAndReplyToOverrideTheMail)
{
    struct Case {
        WideString sender, senderOverride, replyToOverride;
        std::string mailFrom, fromHeader, replyToHeader;
    };
    // Cases: no overrides; both overrides, where the address inside the sender override's angle
    // brackets becomes MAIL FROM and From; and an empty sender, where the recipient stands in.
    const Case cases[] = {
        {u"crash@example.org", u"", u"", "MAIL FROM:<crash@example.org>", "crash@example.org", "crash@example.org"},
        {u"crash@example.org", u"Watch <watch@example.org>", u"help@example.org", "MAIL FROM:<watch@example.org>",
         "watch@example.org", "help@example.org"},
        {u"", u"", u"help@example.org", "MAIL FROM:<support@example.org>", "support@example.org", "help@example.org"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideStrToUtf8(c.senderOverride + u"|" + c.sender));
        log = {};
        message.sender = c.sender;
        SmtpSenderOverride = c.senderOverride;
        SmtpReplyToOverride = c.replyToOverride;
        EXPECT_TRUE(send({}, false, false)) << error;
        SmtpSenderOverride.clear();
        SmtpReplyToOverride.clear();
        // MAIL FROM is expected directly after EHLO.
        EXPECT_EQ(indexOf(c.mailFrom), 1u);
        const auto header = [&](const std::string& name) {
            // Returns the header line from its preceding CRLF up to the next CRLF, or an empty
            // string so the checks below fail.
            const size_t at = log.data.find("\r\n" + name + ": ");
            return at == std::string::npos ? std::string() : log.data.substr(at, log.data.find("\r\n", at + 2) - at);
        };
        EXPECT_NE(header("From").find(c.fromHeader), std::string::npos) << header("From");
        EXPECT_NE(header("Reply-To").find(c.replyToHeader), std::string::npos) << header("Reply-To");
    }
}

TEST_F(KrlSmtpTest, AttachmentsReportTheirProgressAndArriveWhole)
{
    std::string big;
    // About 10 KB of numbered lines, enough for several progress reports on the first file.
    for (int i = 0; big.size() < 10000; ++i)
        big += "line " + std::to_string(i) + "\n";
    // The empty second file checks that progress still reaches 1000 for zero bytes.
    message.attachments = {{u"bugreport.txt", big}, {u"empty.txt", ""}};
    std::vector<std::pair<int, int>> reports;
    TFakeServer server([&](TFakeConn& c) { ServeSmtp(c, {}, cert, log); });
    // The callback receives a file index, or a marker such as ProgressMailText or ProgressFinal,
    // plus progress in thousandths.
    ASSERT_TRUE(SendViaSmtp(message, "localhost", server.port(), false, false, {}, {}, &error,
                            [&](int file, int perMille) { reports.emplace_back(file, perMille); }))
        << error;
    // Several steps through the first file, never back, each file ending full.
    std::vector<int> first;
    for (const auto& [file, perMille] : reports)
        if (file == 0)
            first.push_back(perMille);
    EXPECT_GT(first.size(), 2u);
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
    EXPECT_EQ(first.back(), 1000);
    // Connected, the text, both files, then the final step.
    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports.front(), (std::pair<int, int>{ProgressMailText, 0}));
    EXPECT_EQ(reports[reports.size() - 2], (std::pair<int, int>{1, 1000}));
    EXPECT_EQ(reports.back(), (std::pair<int, int>{ProgressFinal, 0}));
    EXPECT_EQ(ParsedByPython(log.data, dir), "Bug report|Line one\n.leading dot\n|bugreport.txt|" + big);
}

namespace {

// Writes bytes to the socket one at a time, every half second, until all are
// out, stop is set, the peer is gone or ten seconds have passed.
void Trickle(int fd, const std::string& bytes, const std::atomic<bool>& stop)
{
    for (size_t i = 0; i < bytes.size() && i < 20 && !stop; ++i) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE,
        // which ends the loop.
        if (::send(fd, bytes.data() + i, 1, MSG_NOSIGNAL) != 1)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
}

} // namespace

// A server that passes its bytes slowly holds the client no longer than the
// time a reply may take, during the TLS handshake and inside a TLS record.
TEST_F(KrlSmtpTest, SlowTlsServerIsGivenUpInTime)
{
    struct Case {
        const char* name;
        bool handshakeDone;
    };
    for (const Case& c : {Case{"handshake", false}, Case{"record", true}}) {
        SCOPED_TRACE(c.name);
        // Two seconds, against the 3.5 seconds allowed for the whole send below.
        const int timeout = SmtpTimeoutSecs.exchange(2);
        std::atomic<bool> stop{false};
        TFakeServer server([&](TFakeConn& conn) {
            if (!c.handshakeDone) {
                std::string hello;
                conn.readBytes(5, hello);
                // The head of a 16 KB handshake record, then its body a byte at a time.
                Trickle(conn.fd(), std::string("\x16\x03\x03\x40\x00", 5) + std::string(0x4000, '\0'), stop);
                return;
            }
            if (!conn.startTls(cert))
                return;
            // The greeting as one record, its bytes passed on slowly.
            BIO* record = BIO_new(BIO_s_mem());
            // OpenSSL's output goes into a memory buffer, so the encrypted greeting can be taken
            // whole and then trickled by hand.
            SSL_set0_wbio(conn.ssl(), record);
            SSL_write(conn.ssl(), "220 fake ESMTP ready\r\n", 22);
            char* bytes = nullptr;
            const long n = BIO_get_mem_data(record, &bytes);
            Trickle(conn.fd(), std::string(bytes, size_t(n)), stop);
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(SendViaSmtp(message, "localhost", server.port(), true, false, {}, {}, &error));
        const auto took = std::chrono::steady_clock::now() - start;
        stop = true;
        SmtpTimeoutSecs = timeout;
        EXPECT_LT(took, std::chrono::milliseconds(3500));
        // A stalled greeting after a finished handshake shows as an empty HELO failure, while a
        // stalled handshake shows as an SSL failure.
        EXPECT_EQ(error, c.handshakeDone ? "HELO failed ()" : "SSL failed");
    }
}
