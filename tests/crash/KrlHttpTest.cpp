/*
 * Tests the HTTP upload client against fake servers listening on loopback. ServeHttp reads each
 * request on a connection, records its head and body, and writes the reply chosen by a per-test
 * callback; the test then checks what the client sent and what it kept. Behaviour is steered
 * through global settings (UTF-8 use, CA file, proxy, redirects, timeouts, chunk size), which
 * tests change and put back themselves or through ProxyScope. The fixture makes a per-process temp
 * folder with a self-signed localhost certificate and trusts it for TLS. Multipart bodies are also
 * checked directly, byte for byte, through MultipartBody.
 */
#include "crash/KrlHttp.h"

#include "KrlFakeServer.h"
#include "crash/KrlCrypt.h"
#include "crash/KrlMailText.h"
#include "crash/KrlSmtp.h"
#include "crash/KrlWindows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <thread>
#include <unistd.h>

using namespace krl;
using namespace krltest;
namespace fs = std::filesystem;

namespace {

// One request as the fake server saw it; declaredLength is the Content-Length value from the head,
// 0 when there is none.
struct HttpRequestSeen {
    std::string head;
    std::string body;
    size_t declaredLength = 0;
};

// Serves requests on one connection; answer(i, request) gives the i-th reply.
void ServeHttp(TFakeConn& c, bool tls, const TTestCert& cert, std::vector<HttpRequestSeen>& seen,
               const std::function<std::string(size_t, const HttpRequestSeen&)>& answer)
{
    // For TLS the handshake comes first; if it fails, no request is recorded.
    if (tls && !c.startTls(cert))
        return;
    HttpRequestSeen r;
    // Loops over the requests sent on one connection and ends when no complete head arrives or a
    // declared body comes up short.
    while (c.readUntil("\r\n\r\n", r.head)) {
        size_t at = r.head.find("Content-Length: ");
        // 16 is the length of "Content-Length: "; stoul reads the digits and stops at the
        // following CR.
        r.declaredLength = at == std::string::npos ? 0 : std::stoul(r.head.substr(at + 16));
        if (r.declaredLength && !c.readBytes(r.declaredLength, r.body))
            return;
        seen.push_back(r);
        // The callback gets the zero-based index of this request on the connection and the request
        // itself.
        std::string body = answer(seen.size() - 1, r);
        c.write(body);
        // Clears the record so that the next request on the connection starts empty.
        r = {};
    }
}

// Builds a whole reply with a correct Content-Length; extra must be empty or complete header
// lines, each ending in CRLF.
std::string Reply(const std::string& statusLine, const std::string& extra, const std::string& body)
{
    return "HTTP/1.1 " + statusLine + "\r\n" + extra + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

class KrlHttpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the folder name keeps test processes that run at the same time apart.
        dir = fs::temp_directory_path() / ("krlhttp-" + std::to_string(getpid()));
        fs::create_directories(dir);
        cert = MakeSelfSignedCert(dir.string(), "localhost");
        // The client trusts exactly this certificate, so TLS to the fake server succeeds unless a
        // test names another file.
        HttpCaFile = cert.certFile;
    }
    void TearDown() override
    {
        HttpCaFile.clear();
        fs::remove_all(dir);
    }
    // Serves one GET of /bugs/submit with the given user and a password holding a non-ASCII
    // letter, storing the reply body and the last status.
    bool get(bool tls, const std::u16string& user, const std::function<std::string(size_t, const HttpRequestSeen&)>& answer)
    {
        TFakeServer server([&](TFakeConn& c) { ServeHttp(c, tls, cert, seen, answer); }, 3);
        THttp http("localhost/bugs/", tls, server.port(), user, u"p\u00e4ss");
        bool ok = http.Get("/bugs/submit", reply);
        status = http.lastStatus();
        return ok;
    }
    fs::path dir;
    TTestCert cert;
    std::vector<HttpRequestSeen> seen;
    AnsiString reply;
    int status = 0;
};

} // namespace

TEST(KrlHttp, MultipartBodyByteForByte)
{
    // Turned off so each field picks its own charset; it is put back before the check so that a
    // failure cannot leave it changed.
    bool utf8 = AlwaysUseUtf8.exchange(false);
    // Café fits Latin-1 and is sent as 8bit iso-8859-1, while the euro sign does not, so that
    // field goes as base64 UTF-8; file parts carry no charset.
    std::string body = MultipartBody("BND", {{u"Name", u"Caf\u00e9"}, {u"Text", u"\u20ac 5"}},
                                     {{u"file", u"report.zip", std::string("\x00\x01", 2)}, {u"log", u"empty.txt", ""}});
    std::string expected = "\r\n--BND\r\nContent-Disposition: form-data; name=\"Name\"\r\n"
                           "Content-Type: text/plain; charset=\"iso-8859-1\"\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                           "Caf\xE9"
                           "\r\n--BND\r\nContent-Disposition: form-data; name=\"Text\"\r\n"
                           "Content-Type: text/plain; charset=\"utf-8\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                           "4oKsIDU="
                           "\r\n--BND\r\nContent-Disposition: form-data; name=\"file\"; filename=\"report.zip\"\r\n"
                           "Content-Type: application/octet-stream\r\n\r\n" +
                           std::string("\x00\x01", 2) +
                           "\r\n--BND\r\nContent-Disposition: form-data; name=\"log\"; filename=\"empty.txt\"\r\n"
                           "Content-Type: application/octet-stream\r\n\r\n"
                           "\r\n--BND--\r\n";
    AlwaysUseUtf8 = utf8;
    EXPECT_EQ(body, expected);
    // A file part head counts boundary, names and 102 fixed characters.
    EXPECT_EQ(std::string("\r\n--BND\r\nContent-Disposition: form-data; name=\"log\"; filename=\"empty.txt\"\r\n"
                          "Content-Type: application/octet-stream\r\n\r\n")
                  .size(),
              3u + 3u + 9u + 102u);
}

// Without the UTF-8 forms, names that hold quotes or line breaks still stay
// inside their quotes on their header line.
TEST(KrlHttp, Latin1NamesStayInsideTheirQuotes)
{
    // With UTF-8 forced off, names must be written in the Latin-1 form, which is the path this
    // test covers.
    const bool utf8 = AlwaysUseUtf8.exchange(false);
    // Holds a quote and CRLFs, so a name copied as it stands would close its quotes and add a
    // header line.
    const WideString evil = u"x\"\r\nX-Injected: yes\r\n\r\n";
    const std::string body = MultipartBody("BND", {{evil, u"v"}}, {{evil, evil + u".txt", "data"}});
    AlwaysUseUtf8 = utf8;
    EXPECT_EQ(body.find("X-Injected"), std::string::npos) << body;
    // Each part head must keep its name and filename as one quoted run without quotes or line
    // breaks, and exactly two heads (the field and the file) must match.
    const std::regex head("\r\n--BND\r\nContent-Disposition: form-data; name=\"[^\"\r\n]*\""
                          "(; filename=\"[^\"\r\n]*\")?\r\nContent-Type: [^\r\n]*\r\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(body.begin(), body.end(), head), std::sregex_iterator()), 2);
}

TEST_F(KrlHttpTest, PostSendsTheDeclaredLength)
{
    TFakeServer server([&](TFakeConn& c) { ServeHttp(c, false, cert, seen, [](size_t, const HttpRequestSeen&) {
                           return Reply("200 OK", "", "thanks");
                       }); });
    // Port is given apart from the URL, which only names host and script.
    THttp http("http://localhost/upload.php", false, server.port());
    ASSERT_TRUE(http.Post({}, {{u"Subject", u"a<b & \"c\""}}, {{u"file", u"r.zip", std::string(5000, 'z')}}, reply))
        << http.lastError();
    EXPECT_EQ(reply, "thanks");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].head.rfind("POST /upload.php HTTP/1.1\r\n", 0), 0u);
    // The Content-Length the client declared must match the body actually received.
    EXPECT_EQ(seen[0].declaredLength, seen[0].body.size());
    size_t at = seen[0].head.find("boundary=");
    ASSERT_NE(at, std::string::npos);
    // 9 is the length of "boundary="; the boundary runs to the end of that header line.
    std::string boundary = seen[0].head.substr(at + 9, seen[0].head.find("\r\n", at) - at - 9);
    // With the same boundary, the sent body equals MultipartBody's output with its default
    // arguments.
    EXPECT_EQ(seen[0].body, MultipartBody(boundary, {{u"Subject", u"a<b & \"c\""}}, {{u"file", u"r.zip", std::string(5000, 'z')}}));
}

TEST_F(KrlHttpTest, ChallengeAnsweredOnceOverTls)
{
    // The credentials are user:password in UTF-8, base64-encoded as Basic requires.
    std::string expected = "Authorization: Basic " + Base64EncodeStr("anna:p\xC3\xA4ss") + "\r\n";
    ASSERT_TRUE(get(true, u"anna", [&](size_t, const HttpRequestSeen& r) {
        // Any request without the expected header is challenged with 401, so the client must retry
        // with credentials.
        return r.head.find(expected) != std::string::npos ? Reply("200 OK", "", "welcome")
                                                           : Reply("401 Unauthorized", "WWW-Authenticate: Basic realm=\"bugs\"\r\n", "");
    }));
    EXPECT_EQ(reply, "welcome");
    // At most one unauthenticated try and one retry are allowed.
    EXPECT_LE(seen.size(), 2u);
}

TEST_F(KrlHttpTest, RepeatedChallengeGivesUp)
{
    // The server challenges every time, so the client has to give up rather than loop.
    EXPECT_FALSE(get(true, u"anna", [](size_t, const HttpRequestSeen&) {
        return Reply("401 Unauthorized", "WWW-Authenticate: Basic realm=\"bugs\"\r\n", "");
    }));
    EXPECT_EQ(status, 401);
    EXPECT_LE(seen.size(), 2u);
}

TEST_F(KrlHttpTest, BasicIsNotSentOverPlainHttp)
{
    EXPECT_FALSE(get(false, u"anna", [](size_t, const HttpRequestSeen&) {
        return Reply("401 Unauthorized", "WWW-Authenticate: Basic realm=\"bugs\"\r\n", "");
    }));
    // Over plain HTTP the challenge is left unanswered: no request may carry credentials.
    for (const HttpRequestSeen& r : seen)
        EXPECT_EQ(r.head.find("Authorization:"), std::string::npos);
}

TEST_F(KrlHttpTest, RedirectIsRecordedNotFollowed)
{
    // Cleared first, so the later check proves this request set it.
    HttpRedirectUrl.clear();
    // The 302 counts as success and is recorded, without a second request.
    EXPECT_TRUE(get(false, {}, [](size_t, const HttpRequestSeen&) {
        return Reply("302 Found", "Location: http://localhost/elsewhere\r\n", "");
    }));
    EXPECT_EQ(HttpRedirectUrl, "http://localhost/elsewhere");
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(KrlHttpTest, UntrustedCertificateIsRefused)
{
    HttpCaFile = (dir / "none.pem").string();
    // A CA for another host is trusted instead, so the handshake with the localhost certificate
    // fails before any request is read.
    TTestCert other = MakeSelfSignedCert(dir.string(), "other");
    HttpCaFile = other.certFile;
    EXPECT_FALSE(get(true, {}, [](size_t, const HttpRequestSeen&) { return Reply("200 OK", "", "x"); }));
    EXPECT_TRUE(seen.empty());
}

TEST(KrlHttp, FieldsWithoutBase64OnlyWhereAllowed)
{
    const bool utf8 = AlwaysUseUtf8.exchange(false);
    const std::string head = "\r\n--B\r\nContent-Disposition: form-data; name=\"T\"\r\n"
                             "Content-Type: text/plain; charset=\"utf-8\"\r\n";
    const std::string latin = "\r\n--B\r\nContent-Disposition: form-data; name=\"L\"\r\n"
                              "Content-Type: text/plain; charset=\"iso-8859-1\"\r\n";
    struct Case {
        bool setting;
        bool maybeBlock;
        std::string expected;
    };
    // Only setting and block both true drop the transfer encoding and send the raw UTF-8 and
    // Latin-1 bytes; either one false gives base64 for UTF-8 and 8bit for Latin-1.
    const Case cases[] = {
        {true, true, head + "\r\n\xE2\x82\xAC 5" + latin + "\r\nCaf\xE9"},
        {true, false, head + "Content-Transfer-Encoding: base64\r\n\r\n4oKsIDU=" + latin + "Content-Transfer-Encoding: 8bit\r\n\r\nCaf\xE9"},
        {false, true, head + "Content-Transfer-Encoding: base64\r\n\r\n4oKsIDU=" + latin + "Content-Transfer-Encoding: 8bit\r\n\r\nCaf\xE9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        SCOPED_TRACE(c.maybeBlock);
        HttpFieldsWithoutBase64 = c.setting;
        EXPECT_EQ(MultipartBody("B", {{u"T", u"\u20ac 5"}, {u"L", u"Caf\u00e9"}}, {}, c.maybeBlock), c.expected + "\r\n--B--\r\n");
    }
    // Both globals are put back to the values that the other tests in this file rely on.
    HttpFieldsWithoutBase64 = false;
    AlwaysUseUtf8 = utf8;
}

namespace {

// Proxy settings for one test.
struct ProxyScope {
    // Sets the proxy globals for one test, with a fixed password; the destructor clears all four,
    // even when an assertion ends the test early.
    ProxyScope(const AnsiString& server, const AnsiString& bypass, const WideString& user)
    {
        HttpProxyServer = server;
        HttpProxyBypass = bypass;
        HttpProxyUser = user;
        HttpProxyPassword = u"secret";
    }
    ~ProxyScope()
    {
        HttpProxyServer.clear();
        HttpProxyBypass.clear();
        HttpProxyUser.clear();
        HttpProxyPassword.clear();
    }
};

} // namespace

TEST_F(KrlHttpTest, ProxyCarriesTheRequestAndAnswersItsChallenge)
{
    // The proxy challenges with Digest until a request names the user in a Digest
    // Proxy-Authorization header, and then answers.
    TFakeServer proxy([&](TFakeConn& c) { ServeHttp(c, false, cert, seen, [](size_t, const HttpRequestSeen& r) {
                          return r.head.find("Proxy-Authorization: Digest username=\"anna\"") != std::string::npos
                                     ? Reply("200 OK", "", "via proxy")
                                     : Reply("407 Proxy Authentication Required",
                                             "Proxy-Authenticate: Digest realm=\"proxy\", nonce=\"n1\", qop=\"auth\"\r\n", "");
                      }); }, 3);
    // The bypass names another host, so the request to bugs.example must go through the proxy.
    ProxyScope scope("127.0.0.1:" + std::to_string(proxy.port()), "elsewhere.example", u"anna");
    THttp http("http://bugs.example/upload.php", false, 8080);
    ASSERT_TRUE(http.Post({}, {{u"Subject", u"s"}}, {}, reply)) << http.lastError();
    EXPECT_EQ(reply, "via proxy");
    ASSERT_FALSE(seen.empty());
    EXPECT_LE(seen.size(), 2u);
    for (const HttpRequestSeen& r : seen)
        EXPECT_EQ(r.head.rfind("POST http://bugs.example:8080/upload.php HTTP/1.1\r\n", 0), 0u) << r.head;
}

// A proxy port outside 1..65535 names no proxy, even one that wraps onto a
// port where something listens.
TEST_F(KrlHttpTest, ProxyPortOutsideItsRangeIsRefused)
{
    // The fake accepts connections and closes them without a reply; being able to connect is all
    // that reachability needs here.
    TFakeServer proxy([](TFakeConn&) {}, 2);
    ASSERT_NE(proxy.port(), 0);
    const std::string port = std::to_string(proxy.port());
    // Adds 2^32, so the number equals the real port modulo 2^32; for port 40000 it reads
    // 4295007296.
    const std::string wrapped = std::to_string((int64_t(1) << 32) + proxy.port());
    struct Case {
        std::string server;
        bool reachable;
    };
    const Case cases[] = {
        {"127.0.0.1:" + port, true},
        {"http://127.0.0.1:" + port + "/", true},
        {"127.0.0.1:" + wrapped, false},
        {"http://127.0.0.1:" + wrapped + "/", false},
        {"127.0.0.1:0", false},
        {"127.0.0.1:65536", false},
        {"127.0.0.1:-" + port, false},
        {"127.0.0.1:" + port + "x", false},
    };
    for (const Case& c : cases) {
        ProxyScope scope(c.server, "", u"");
        // Reachability goes through the proxy named in each case and holds only when that proxy's
        // port is valid.
        EXPECT_EQ(IsHttpServerReachable("bugs.example", 80, false), c.reachable) << c.server;
    }
}

TEST_F(KrlHttpTest, ProxyGetsNoBasicPasswordOverPlainHttp)
{
    // The proxy asks only for Basic, which may not be sent over plain HTTP, so every request has
    // to stay without credentials.
    TFakeServer proxy([&](TFakeConn& c) { ServeHttp(c, false, cert, seen, [](size_t, const HttpRequestSeen&) {
                          return Reply("407 Proxy Authentication Required", "Proxy-Authenticate: Basic realm=\"proxy\"\r\n", "");
                      }); }, 3);
    ProxyScope scope("127.0.0.1:" + std::to_string(proxy.port()), "", u"anna");
    THttp http("http://bugs.example/upload.php", false, 8080);
    EXPECT_FALSE(http.Get("/upload.php", reply));
    EXPECT_EQ(http.lastStatus(), 407);
    for (const HttpRequestSeen& r : seen)
        EXPECT_EQ(r.head.find("Proxy-Authorization:"), std::string::npos);
}

TEST_F(KrlHttpTest, BypassedHostIsReachedDirectly)
{
    std::vector<HttpRequestSeen> proxied;
    TFakeServer proxy([&](TFakeConn& c) { ServeHttp(c, false, cert, proxied, [](size_t, const HttpRequestSeen&) {
                          return Reply("502 Bad Gateway", "", "");
                      }); });
    // The bypass list is separated by semicolons and holds localhost, the host that get() targets.
    ProxyScope scope("127.0.0.1:" + std::to_string(proxy.port()), "example.org; localhost", {});
    // The proxy would answer 502, so success and the "direct" reply show that it was not used.
    ASSERT_TRUE(get(false, {}, [](size_t, const HttpRequestSeen&) { return Reply("200 OK", "", "direct"); }));
    EXPECT_EQ(reply, "direct");
    EXPECT_TRUE(proxied.empty());
}

TEST_F(KrlHttpTest, UploadLeavesTheScriptsAnswerOrItsReason)
{
    struct Case {
        std::string statusLine;
        std::string body;
        bool ok;
        WideString errorText;
        int error;
        AnsiString postReply;
    };
    // Each case gives a status line, a body, the expected result, the error text and code on
    // failure, and the reply kept.
    const Case cases[] = {
        {"200 OK", "case 4711 filed", true, u"", 0, "case 4711 filed"},
        // Entities of the reply are replaced in turn, ignoring case.
        {"200 OK", "&QUOT;filed&quot; &amp;lt; &lt;b&Gt; &apos;", true, u"", 0, "\"filed\" < <b> '"},
        // A failing status keeps the script's own words (entities replaced as for any reply).
        {"500 Script Ran Out Of Disk", "disk &amp; quota full", false, u"Script Ran Out Of Disk", -1,
         "disk & quota full"},
        {"503 Service Unavailable", "", false, u"Service Unavailable", -1, ""},
        // A redirect whose target cannot be read is no answer of the script.
        {"302 Found", "", false, u"HTTP status 302 without Location", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statusLine);
        seen.clear();
        // Both globals are set to a stale value first, so each check proves the post overwrote
        // them.
        HttpLastErrorText = u"stale";
        HttpLastPostReply = "stale";
        TFakeServer server([&](TFakeConn& conn) {
            ServeHttp(conn, false, cert, seen, [&](size_t, const HttpRequestSeen&) { return Reply(c.statusLine, "", c.body); });
        });
        THttp http("http://127.0.0.1/bugs/upload.php", false, server.port());
        // The sender is given both as the Post argument and as the MailFrom field.
        EXPECT_EQ(http.Post(u"Anna Bell <anna@example.org>", {{u"MailFrom", u"Anna Bell <anna@example.org>"}, {u"Note", u"x"}},
                            {{u"BugReport", u"report.txt", "report"}}),
                  c.ok);
        EXPECT_EQ(HttpLastPostReply, c.postReply);
        if (!c.ok) {
            EXPECT_EQ(HttpLastErrorText, c.errorText);
            EXPECT_EQ(HttpLastError, c.error);
        }
        ASSERT_EQ(seen.size(), 1u);
        // The sender goes in a header of its own, and as a bare address in the field.
        EXPECT_NE(seen[0].head.find("\r\nFrom: <anna@example.org>\r\n"), std::string::npos) << seen[0].head;
        // The field value is reduced to the bare address and sent as base64.
        EXPECT_NE(seen[0].body.find("\r\n\r\n" + Base64EncodeStr("anna@example.org") + "\r\n"), std::string::npos);
        EXPECT_EQ(seen[0].head.rfind("POST /bugs/upload.php HTTP/1.1\r\n", 0), 0u);
    }
    HttpLastErrorText.clear();
    HttpLastPostReply.clear();
}

// A reply whose head the server never ended is no answer of the script; a
// body that runs until the server closes is.
TEST_F(KrlHttpTest, ReplyCutShortInItsHeadIsAFailure)
{
    struct Case {
        const char* reply;
        bool ok;
    };
    // The first two replies end before the blank line that ends the head; the HTTP/1.0 reply has
    // no Content-Length, so its body runs until the connection closes.
    for (const Case& c : {Case{"HTTP/1.1 200 OK\r\n", false}, Case{"HTTP/1.1 200 OK\r\nServer: fake\r\n", false},
                          Case{"HTTP/1.0 200 OK\r\n\r\ncase filed", true}}) {
        SCOPED_TRACE(c.reply);
        TFakeServer server([&](TFakeConn& conn) {
            std::string head, body;
            // The fake reads the whole request, body included, before it writes its reply.
            if (!conn.readUntil("\r\n\r\n", head))
                return;
            const size_t at = head.find("Content-Length: ");
            if (at != std::string::npos && !conn.readBytes(std::stoul(head.substr(at + 16)), body))
                return;
            conn.write(c.reply);
        });
        THttp http("http://127.0.0.1/bugs/upload.php", false, server.port());
        EXPECT_EQ(http.Post(u"", {{u"Note", u"x"}}, {{u"BugReport", u"report.txt", "report"}}), c.ok);
        EXPECT_EQ(HttpLastPostReply, c.ok ? "case filed" : "");
        // An error text is left exactly when the post fails.
        EXPECT_EQ(http.lastError().empty(), c.ok) << http.lastError();
    }
    HttpLastPostReply.clear();
}

TEST_F(KrlHttpTest, MailFieldsStayAsGivenWhenCleaningIsOff)
{
    // With cleaning off, no From header is derived, and the address field is sent whole, display
    // name included.
    HttpCleanEmailFields = false;
    TFakeServer server([&](TFakeConn& conn) {
        ServeHttp(conn, false, cert, seen, [](size_t, const HttpRequestSeen&) { return Reply("200 OK", "", "ok"); });
    });
    THttp http("http://127.0.0.1/upload.php", false, server.port());
    EXPECT_TRUE(http.Post(WideString(), {{u"MailAddr", u"Bugs <bugs@example.org>"}}, {}));
    // Set back before the ASSERT, so a failed assertion cannot leave cleaning off for later tests.
    HttpCleanEmailFields = true;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].head.find("From:"), std::string::npos);
    EXPECT_NE(seen[0].body.find("\r\n\r\n" + Base64EncodeStr("Bugs <bugs@example.org>") + "\r\n"), std::string::npos)
        << seen[0].body;
}

TEST_F(KrlHttpTest, AttachmentsGoInChunksThatAreReported)
{
    // Chunks of 1000 bytes; the old size is put back after the post.
    const int chunk = HttpUploadChunkSize.exchange(1000);
    TFakeServer server([&](TFakeConn& conn) {
        ServeHttp(conn, false, cert, seen, [](size_t, const HttpRequestSeen&) { return Reply("200 OK", "", "ok"); });
    });
    THttp http("http://127.0.0.1/upload.php", false, server.port());
    std::vector<std::pair<int, int>> reports;
    http.SetUploadProgress([&](int file, int perMille) { reports.emplace_back(file, perMille); });
    const std::vector<THttpFile> files{{u"a", u"a.bin", std::string(2500, 'a')}, {u"b", u"empty.txt", ""},
                                       {u"c", u"c.bin", std::string(1000, 'c')}};
    EXPECT_TRUE(http.Post(WideString(), {}, files));
    HttpUploadChunkSize = chunk;
    // File 0 has 2500 bytes: 1000, 2000 and 2500 sent give 400, 800 and 1000 per mille; the empty
    // file and the one-chunk file each report 1000 once.
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{0, 400}, {0, 800}, {0, 1000}, {1, 1000}, {2, 1000}}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].declaredLength, seen[0].body.size());
    EXPECT_NE(seen[0].body.find(std::string(2500, 'a')), std::string::npos);
}

TEST_F(KrlHttpTest, RedirectsFollowedOrOpenedAsAsked)
{
    // A windows stub where every action does nothing except OpenUrl, which records the URL so the
    // test can count browser openings.
    class TOpener : public TKrlWindows {
    public:
        void PresentException(const IKXException&) override {}
        void ShowDetails(const IKXException&) override {}
        void CloseBox(const IKXException&) override {}
        TNVModalResult RunAssistant(const WideString&, const IKXException&) override { return nvmCancel; }
        int CreateProgress(const WideString&, bool) override { return 0; }
        void AddProgressArea(int, const WideString&, std::int64_t) override {}
        void SetProgress(int, int, int) override {}
        void CloseProgress(int) override {}
        void MessageBox(const WideString&, const WideString&) override {}
        WideString ChooseSaveFile(const WideString&, const WideString&) override { return {}; }
        bool PrintReport(const WideString&, const WideString&) override { return false; }
        void CopyToClipboard(const WideString&) override {}
        bool OpenUrl(const WideString& url) override
        {
            opened.push_back(url);
            return true;
        }
        TScreenShot CaptureScreen(bool) override { return nullptr; }
        std::vector<WideString> opened;
    };
    struct Case {
        bool follow;
        bool open;
        bool ignore;
        AnsiString reply;
        size_t requests;
        size_t opened;
    };
    // Following makes a second request that arrives at /final; otherwise one request is made and
    // the target is opened only when opening is on and THttp's last argument does not suppress it.
    const Case cases[] = {
        {true, true, false, "arrived", 2, 0},
        {false, true, false, "", 1, 1},
        {false, true, true, "", 1, 0},
        {false, false, false, "", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.follow << c.open << c.ignore);
        auto opener = std::make_shared<TOpener>();
        SetWindows(opener);
        HttpFollowRedirects = c.follow;
        OpenHttpRedirects = c.open;
        seen.clear();
        TFakeServer server([&](TFakeConn& conn) {
            ServeHttp(conn, false, cert, seen, [&](size_t, const HttpRequestSeen& r) {
                // Every request except GET /final is redirected to /final on the same fake server.
                return r.head.rfind("GET /final ", 0) == 0
                           ? Reply("200 OK", "", "arrived")
                           : Reply("302 Found", "Location: http://127.0.0.1:" + std::to_string(server.port()) + "/final\r\n", "");
            });
        }, 2);
        THttp http("http://127.0.0.1/start", false, server.port(), {}, {}, c.ignore);
        EXPECT_TRUE(http.Get("/start", reply));
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(seen.size(), c.requests);
        EXPECT_EQ(opener->opened.size(), c.opened);
        // The stub is removed before the next case, so no case sees an earlier case's openings.
        SetWindows(nullptr);
    }
    // Puts back the redirect settings the other tests rely on.
    HttpFollowRedirects = false;
    OpenHttpRedirects = true;
}

TEST_F(KrlHttpTest, UnreachableServerIsTriedOnceThroughTheDesktopsProxy)
{
    // A fake gsettings that answers for a manual proxy on the fake proxy's port.
    std::vector<HttpRequestSeen> proxied;
    TFakeServer proxy([&](TFakeConn& c) { ServeHttp(c, false, cert, proxied, [](size_t, const HttpRequestSeen&) {
                          return Reply("200 OK", "", "via proxy");
                      }); }, 2);
    const fs::path gsettings = dir / "gsettings";
    // The script answers by schema and key ($2 $3), reporting a manual proxy at the fake proxy's
    // port; any other query fails.
    std::ofstream(gsettings) << "#!/bin/sh\ncase \"$2 $3\" in\n"
                             << "'org.gnome.system.proxy mode') echo \"'manual'\" ;;\n"
                             << "'org.gnome.system.proxy.http host') echo \"'127.0.0.1'\" ;;\n"
                             << "'org.gnome.system.proxy.http port') echo " << proxy.port() << " ;;\n"
                             << "'org.gnome.system.proxy ignore-hosts') echo \"['localhost', '::1']\" ;;\n"
                             << "*) exit 1 ;;\nesac\n";
    fs::permissions(gsettings, fs::perms::owner_all);
    const std::string oldProgram = DesktopProxySettingsProgram;
    // Loopback-only sockets keep the test from leaving the machine.
    const bool loopbackOnly = SocketLoopbackOnly.exchange(true);
    std::map<std::string, std::string> saved;
    // Proxy variables from the environment are saved and removed so that only each case's setting
    // applies; they are restored at the end.
    for (const char* name : {"http_proxy", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
        if (const char* v = std::getenv(name))
            saved[name] = v;
        unsetenv(name);
    }
    struct Case {
        const char* source;
        std::string environment; // http_proxy, empty: none
    };
    const Case cases[] = {
        {"environment", "http://127.0.0.1:" + std::to_string(proxy.port())},
        {"desktop", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        proxied.clear();
        // Each case has exactly one proxy source: the desktop script, or http_proxy with the
        // desktop program pointing at a file that does not exist.
        if (c.environment.empty()) {
            unsetenv("http_proxy");
            DesktopProxySettingsProgram = gsettings.string();
        } else {
            setenv("http_proxy", c.environment.c_str(), 1);
            DesktopProxySettingsProgram = (dir / "absent").string();
        }
        // 127.0.0.2 cannot be reached from a test: only the proxy can carry it.
        THttp http("http://127.0.0.2/upload.php", false, 8080);
        EXPECT_TRUE(http.Post({}, {{u"Subject", u"s"}}, {}, reply)) << http.lastError();
        EXPECT_EQ(reply, "via proxy");
        // The client tries the proxy once, and the proxy sees the absolute URL of the unreachable
        // host.
        ASSERT_EQ(proxied.size(), 1u);
        EXPECT_EQ(proxied[0].head.rfind("POST http://127.0.0.2:8080/upload.php HTTP/1.1\r\n", 0), 0u) << proxied[0].head;
    }
    // Without a proxy anywhere the failure stands, with curl's reason.
    unsetenv("http_proxy");
    DesktopProxySettingsProgram = (dir / "absent").string();
    THttp direct("http://127.0.0.2/upload.php", false, 8080);
    EXPECT_FALSE(direct.Get("/upload.php", reply));
    // A positive error code and a non-empty text are expected when the direct attempt fails.
    EXPECT_GT(HttpLastError, 0);
    EXPECT_FALSE(HttpLastErrorText.empty());
    DesktopProxySettingsProgram = oldProgram;
    SocketLoopbackOnly = loopbackOnly;
    for (const auto& [name, value] : saved)
        setenv(name.c_str(), value.c_str(), 1);
}

// A server that stops answering does not hold the request: it ends once
// nothing moved for HttpTimeoutSecs, or once the reply takes longer than that.
TEST_F(KrlHttpTest, ServerThatStopsAnsweringEndsTheRequest)
{
    struct Case {
        const char* name;
        std::function<void(TFakeConn&, const std::atomic<bool>&)> serve;
        size_t upload; // bytes of the file posted
    };
    // Each fake holds its connection until the client is done, 8 s at most.
    const auto hold = [](const std::atomic<bool>& done) {
        // 160 waits of 50 ms make the 8 s limit.
        for (int i = 0; i < 160 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    const Case cases[] = {
        {"silent after the request",
         [&](TFakeConn& c, const std::atomic<bool>& done) {
             std::string head;
             c.readUntil("\r\n\r\n", head);
             hold(done);
         },
         10},
        {"reads no upload",
         [&](TFakeConn& c, const std::atomic<bool>& done) {
             std::string head;
             c.readUntil("\r\n\r\n", head);
             hold(done);
         },
         16u << 20},
        {"trickles its reply",
         [](TFakeConn& c, const std::atomic<bool>& done) {
             std::string head;
             c.readUntil("\r\n\r\n", head);
             // Announces 100000 bytes but sends one byte every 100 ms, so data keeps moving and
             // only a limit on total time can end the request.
             c.write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
             for (int i = 0; i < 80 && !done && c.write("x"); ++i)
                 std::this_thread::sleep_for(std::chrono::milliseconds(100));
         },
         10},
    };
    // A one-second limit; each case must end well under 5 s.
    const int timeout = HttpTimeoutSecs.exchange(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> done{false};
        TFakeServer server([&](TFakeConn& conn) { c.serve(conn, done); });
        THttp http("http://127.0.0.1/upload.php", false, server.port());
        HttpLastErrorText.clear();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = http.Post({}, {}, {{u"file", u"r.bin", std::string(c.upload, 'z')}}, reply);
        const auto waited = std::chrono::steady_clock::now() - start;
        // Releases the fake so it stops holding the connection once the client has given up.
        done = true;
        EXPECT_FALSE(ok);
        EXPECT_LT(waited, std::chrono::seconds(5));
        EXPECT_FALSE(HttpLastErrorText.empty());
    }
    HttpTimeoutSecs = timeout;
}

// A host given as an IPv6 literal in brackets, with or without a port (the
// port argument decides), is reached as that address.
TEST_F(KrlHttpTest, Ipv6LiteralHostIsReached)
{
    // A fake server bound to IPv6 that gets port 0 shows there is no IPv6 loopback.
    if (TFakeServer([](TFakeConn&) {}, 0, true).port() == 0)
        GTEST_SKIP() << "no IPv6 loopback";
    const bool loopbackOnly = SocketLoopbackOnly.exchange(true); // ::1 is loopback too
    // The second form has no scheme and names port 81, but the port argument wins, so the Host
    // header must show the server's port.
    for (const char* url : {"http://[::1]/bugs/upload.php", "[::1]:81/bugs/upload.php"}) {
        SCOPED_TRACE(url);
        seen.clear();
        TFakeServer server([&](TFakeConn& c) { ServeHttp(c, false, cert, seen, [](size_t, const HttpRequestSeen&) {
                               return Reply("200 OK", "", "thanks");
                           }); }, 1, true);
        THttp http(url, false, server.port());
        EXPECT_TRUE(http.Post({}, {{u"Subject", u"s"}}, {}, reply)) << http.lastError();
        EXPECT_EQ(reply, "thanks");
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].head.rfind("POST /bugs/upload.php HTTP/1.1\r\n", 0), 0u) << seen[0].head;
        EXPECT_NE(seen[0].head.find("\r\nHost: [::1]:" + std::to_string(server.port()) + "\r\n"), std::string::npos)
            << seen[0].head;
    }
    // The loopback setting is put back to its value from before the test.
    SocketLoopbackOnly = loopbackOnly;
}
