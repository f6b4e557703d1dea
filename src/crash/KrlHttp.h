#pragma once
// HTTP client of the bug-report delivery through libcurl: GET and a
// multipart/form-data POST with a declared length. Certificates are always
// verified, Basic authentication only over HTTPS, redirects are recorded and
// never opened.

#include "crash/KrlStrings.h"

#include <string>
#include <utility>
#include <vector>

namespace krl {

// A file of trusted CA certificates used instead of the system store (tests).
extern std::string HttpCaFile;
// The Location of the last redirect reply.
extern AnsiString HttpRedirectUrl;
// Field values of the plain upload go as raw UTF-8, without a transfer encoding.
extern bool HttpFieldsWithoutBase64;
// The proxy of every request ("host:port" or a URL; empty: the environment's),
// the hosts reached directly (separated by ",", ";" or spaces) and the proxy's
// credentials (never sent as Basic over a plain connection).
extern AnsiString HttpProxyServer;
extern AnsiString HttpProxyBypass;
extern WideString HttpProxyUser;
extern WideString HttpProxyPassword;

struct THttpFile {
    WideString field;
    WideString sendAs;
    std::string bytes;
};

// The body of a form post: every field part, every file part and the closing
// boundary, each part started by CR LF. With maybeBlockBase64 and
// HttpFieldsWithoutBase64 the field values are not Base64-encoded.
std::string MultipartBody(const AnsiString& boundary, const std::vector<std::pair<WideString, WideString>>& fields,
                          const std::vector<THttpFile>& files, bool maybeBlockBase64 = false);

class THttp {
public:
    THttp(const AnsiString& url, bool ssl, int port, const WideString& user = {}, const WideString& password = {});
    ~THttp();
    THttp(const THttp&) = delete;
    THttp& operator=(const THttp&) = delete;

    // The reply body of a 200 (or a redirect); false otherwise.
    bool Get(const AnsiString& path, AnsiString& reply);
    bool Post(const AnsiString& path, const std::vector<std::pair<WideString, WideString>>& fields,
              const std::vector<THttpFile>& files, AnsiString& reply, bool maybeBlockBase64 = false);
    // A request with a body of its own (XML calls, form posts).
    bool PostRaw(const AnsiString& path, const std::string& body, const AnsiString& contentType, AnsiString& reply);
    int lastStatus() const { return FStatus; }
    const std::string& lastError() const { return FLastErrorStr; }
    void setLastError(const std::string& text) { FLastErrorStr = text; }
    // The path part of the URL (from its first "/"; empty when none).
    const AnsiString& basePath() const { return FPath; }

private:
    bool request(const AnsiString& path, const std::string* body, const AnsiString& contentType, AnsiString& reply);

    AnsiString FServer;
    AnsiString FPath;
    bool FSsl;
    int FPort;
    std::string FUser;
    std::string FPassword;
    int FStatus = 0;
    std::string FLastErrorStr;
};

} // namespace krl
