#include "crash/KrlHttp.h"

#include "KrlFakeServer.h"
#include "crash/KrlCrypt.h"
#include "crash/KrlMailText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace krl;
using namespace krltest;
namespace fs = std::filesystem;

namespace {

struct HttpRequestSeen {
    std::string head;
    std::string body;
    size_t declaredLength = 0;
};

// Serves requests on one connection; answer(i, request) gives the i-th reply.
void ServeHttp(TFakeConn& c, bool tls, const TTestCert& cert, std::vector<HttpRequestSeen>& seen,
               const std::function<std::string(size_t, const HttpRequestSeen&)>& answer)
{
    if (tls && !c.startTls(cert))
        return;
    HttpRequestSeen r;
    while (c.readUntil("\r\n\r\n", r.head)) {
        size_t at = r.head.find("Content-Length: ");
        r.declaredLength = at == std::string::npos ? 0 : std::stoul(r.head.substr(at + 16));
        if (r.declaredLength && !c.readBytes(r.declaredLength, r.body))
            return;
        seen.push_back(r);
        std::string body = answer(seen.size() - 1, r);
        c.write(body);
        r = {};
    }
}

std::string Reply(const std::string& statusLine, const std::string& extra, const std::string& body)
{
    return "HTTP/1.1 " + statusLine + "\r\n" + extra + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

class KrlHttpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("krlhttp-" + std::to_string(getpid()));
        fs::create_directories(dir);
        cert = MakeSelfSignedCert(dir.string(), "localhost");
        HttpCaFile = cert.certFile;
    }
    void TearDown() override
    {
        HttpCaFile.clear();
        fs::remove_all(dir);
    }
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
    bool utf8 = AlwaysUseUtf8.exchange(false);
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

TEST_F(KrlHttpTest, PostSendsTheDeclaredLength)
{
    TFakeServer server([&](TFakeConn& c) { ServeHttp(c, false, cert, seen, [](size_t, const HttpRequestSeen&) {
                           return Reply("200 OK", "", "thanks");
                       }); });
    THttp http("http://localhost/upload.php", false, server.port());
    ASSERT_TRUE(http.Post({}, {{u"Subject", u"a<b & \"c\""}}, {{u"file", u"r.zip", std::string(5000, 'z')}}, reply))
        << http.lastError();
    EXPECT_EQ(reply, "thanks");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].head.rfind("POST /upload.php HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(seen[0].declaredLength, seen[0].body.size());
    size_t at = seen[0].head.find("boundary=");
    ASSERT_NE(at, std::string::npos);
    std::string boundary = seen[0].head.substr(at + 9, seen[0].head.find("\r\n", at) - at - 9);
    EXPECT_EQ(seen[0].body, MultipartBody(boundary, {{u"Subject", u"a<b & \"c\""}}, {{u"file", u"r.zip", std::string(5000, 'z')}}));
}

TEST_F(KrlHttpTest, ChallengeAnsweredOnceOverTls)
{
    std::string expected = "Authorization: Basic " + Base64EncodeStr("anna:p\xC3\xA4ss") + "\r\n";
    ASSERT_TRUE(get(true, u"anna", [&](size_t, const HttpRequestSeen& r) {
        return r.head.find(expected) != std::string::npos ? Reply("200 OK", "", "welcome")
                                                           : Reply("401 Unauthorized", "WWW-Authenticate: Basic realm=\"bugs\"\r\n", "");
    }));
    EXPECT_EQ(reply, "welcome");
    EXPECT_LE(seen.size(), 2u);
}

TEST_F(KrlHttpTest, RepeatedChallengeGivesUp)
{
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
    for (const HttpRequestSeen& r : seen)
        EXPECT_EQ(r.head.find("Authorization:"), std::string::npos);
}

TEST_F(KrlHttpTest, RedirectIsRecordedNotFollowed)
{
    HttpRedirectUrl.clear();
    EXPECT_TRUE(get(false, {}, [](size_t, const HttpRequestSeen&) {
        return Reply("302 Found", "Location: http://localhost/elsewhere\r\n", "");
    }));
    EXPECT_EQ(HttpRedirectUrl, "http://localhost/elsewhere");
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(KrlHttpTest, UntrustedCertificateIsRefused)
{
    HttpCaFile = (dir / "none.pem").string();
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
    HttpFieldsWithoutBase64 = false;
    AlwaysUseUtf8 = utf8;
}

namespace {

// Proxy settings for one test.
struct ProxyScope {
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
    TFakeServer proxy([&](TFakeConn& c) { ServeHttp(c, false, cert, seen, [](size_t, const HttpRequestSeen& r) {
                          return r.head.find("Proxy-Authorization: Digest username=\"anna\"") != std::string::npos
                                     ? Reply("200 OK", "", "via proxy")
                                     : Reply("407 Proxy Authentication Required",
                                             "Proxy-Authenticate: Digest realm=\"proxy\", nonce=\"n1\", qop=\"auth\"\r\n", "");
                      }); }, 3);
    ProxyScope scope("127.0.0.1:" + std::to_string(proxy.port()), "elsewhere.example", u"anna");
    THttp http("http://bugs.example/upload.php", false, 8080);
    ASSERT_TRUE(http.Post({}, {{u"Subject", u"s"}}, {}, reply)) << http.lastError();
    EXPECT_EQ(reply, "via proxy");
    ASSERT_FALSE(seen.empty());
    EXPECT_LE(seen.size(), 2u);
    for (const HttpRequestSeen& r : seen)
        EXPECT_EQ(r.head.rfind("POST http://bugs.example:8080/upload.php HTTP/1.1\r\n", 0), 0u) << r.head;
}

TEST_F(KrlHttpTest, ProxyGetsNoBasicPasswordOverPlainHttp)
{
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
    ProxyScope scope("127.0.0.1:" + std::to_string(proxy.port()), "example.org; localhost", {});
    ASSERT_TRUE(get(false, {}, [](size_t, const HttpRequestSeen&) { return Reply("200 OK", "", "direct"); }));
    EXPECT_EQ(reply, "direct");
    EXPECT_TRUE(proxied.empty());
}
