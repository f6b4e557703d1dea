#pragma once
// HTTP client of the bug-report delivery through libcurl: GET and a streamed
// multipart/form-data POST with a declared length. Certificates are always
// verified, Basic authentication only over HTTPS. A request that cannot reach
// its server is sent once more through the desktop's proxy, when one is set.

#include "crash/KrlStrings.h"

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace krl {

// A file of trusted CA certificates used instead of the system store (tests).
extern std::string HttpCaFile;
// The Location of the last redirect reply.
extern AnsiString HttpRedirectUrl;
// Redirects are followed (http and https only); else 301 to 303 end the request.
extern bool HttpFollowRedirects;
// The target of a redirect that ends a request is opened in the browser.
extern bool OpenHttpRedirects;
// The reason of the last failure: a curl error code with its text, -1 with a
// text of its own (the server's status text of a 5xx reply, a tracker's
// message), 0 with an empty text.
extern std::atomic<int> HttpLastError;
extern WideString HttpLastErrorText;
// What the upload script answered to the last plain upload.
extern AnsiString HttpLastPostReply;
// Bytes of an attachment handed on at a time (and reported as progress).
extern std::atomic<int> HttpUploadChunkSize;
// Seconds a request may go without a byte moving, and the longest its reply
// may take once the request was sent.
extern std::atomic<int> HttpTimeoutSecs;
// The plain upload sends the MailFrom and MailAddr fields as bare addresses.
extern bool HttpCleanEmailFields;
// Field values of the plain upload go as raw UTF-8, without a transfer encoding.
extern bool HttpFieldsWithoutBase64;
// The proxy of every request ("host:port" or a URL; empty: the environment's),
// the hosts reached directly (separated by ",", ";" or spaces) and the proxy's
// credentials (never sent as Basic over a plain connection).
extern AnsiString HttpProxyServer;
extern AnsiString HttpProxyBypass;
extern WideString HttpProxyUser;
extern WideString HttpProxyPassword;

// Where the desktop's proxy settings are read when a request cannot reach its
// server: the environment (https_proxy, http_proxy, all_proxy, no_proxy), then
// this program (GNOME's gsettings; a test points it elsewhere).
extern std::string DesktopProxySettingsProgram;

struct THttpFile {
    WideString field;
    WideString sendAs;
    std::string bytes;
};

using THttpFields = std::vector<std::pair<WideString, WideString>>;

// The proxy the desktop names for a URL ("host:port" or a URL) and the hosts
// it reaches directly ("," separated); empty when it names none.
struct TDesktopProxy {
    AnsiString server;
    AnsiString bypass;
};
TDesktopProxy DesktopProxyFor(bool ssl);

// The host of a URL ("scheme://host:port/path", scheme, port and path
// optional); an IPv6 address without its brackets ("[::1]:8080" gives ::1).
AnsiString HostOfUrl(const AnsiString& url);
// The path of a URL, from the first "/" after its host; empty when none.
AnsiString PathOfUrl(const AnsiString& url);
// Records the reason of a failure outside a request (HttpLastError -1 and the
// text; 0 for an empty text).
void RecordHttpFailure(const std::string& text);

// The connectivity test of an HTTP route: the way its requests take is open.
// With HttpProxyServer set (and the host not bypassed) that is a connection to
// the proxy; otherwise one to the server, or else to the desktop's proxy.
bool IsHttpServerReachable(const AnsiString& host, int port, bool ssl);

// A name in a form-data header: "=?UTF-8?B?...?=" when AlwaysUseUtf8 is set,
// it needs more than Latin-1 or it holds a character that could end its quotes
// or its line; else its Latin-1 bytes.
AnsiString EncodeHeaderWord(const WideString& text);

// A mail field (name ignoring case) as the bare address: display name and
// angle brackets dropped. Nothing for an empty field.
void CleanEmailField(THttpFields& fields, const WideString& name);

// The body of a form post: every field part, every file part and the closing
// boundary, each part started by CR LF. With maybeBlockBase64 and
// HttpFieldsWithoutBase64 the field values are not Base64-encoded.
std::string MultipartBody(const AnsiString& boundary, const std::vector<std::pair<WideString, WideString>>& fields,
                          const std::vector<THttpFile>& files, bool maybeBlockBase64 = false);
// The same body in pieces: the field block, the head of every file part and
// the ending; the file bytes go between the heads.
std::vector<std::string> MultipartHeads(const AnsiString& boundary, const THttpFields& fields,
                                        const std::vector<THttpFile>& files, bool maybeBlockBase64);

class THttp {
public:
    THttp(const AnsiString& url, bool ssl, int port, const WideString& user = {}, const WideString& password = {},
          bool ignoreRedirect = false);
    ~THttp();
    THttp(const THttp&) = delete;
    THttp& operator=(const THttp&) = delete;

    // The reply body of a 200 (or a redirect); false otherwise.
    bool Get(const AnsiString& path, AnsiString& reply);
    bool Post(const AnsiString& path, const std::vector<std::pair<WideString, WideString>>& fields,
              const std::vector<THttpFile>& files, AnsiString& reply, bool maybeBlockBase64 = false);
    // The plain upload to the script of the URL: the mail fields cleaned (with
    // HttpCleanEmailFields), field values raw with HttpFieldsWithoutBase64, the
    // sender in a "From:" header; the reply is kept in HttpLastPostReply.
    bool Post(const WideString& mailFrom, const THttpFields& fields, const std::vector<THttpFile>& files);
    // A form post; mailFrom, when given, goes in a "From:" header.
    bool InternalPost(const AnsiString& url, const WideString& mailFrom, const std::vector<THttpFile>& files,
                      THttpFields fields, AnsiString& reply, bool cleanEmail, bool maybeBlockBase64);
    // A request with a body of its own (XML calls, form posts).
    bool PostRaw(const AnsiString& path, const std::string& body, const AnsiString& contentType, AnsiString& reply);
    int lastStatus() const { return FStatus; }
    // The body of the last reply whose status made its request fail (a server
    // may tell its own reason there: a SOAP or XML-RPC fault, a tracker's
    // error, a script's text); empty after any other request.
    const AnsiString& failedReply() const { return FFailedReply; }
    const std::string& lastError() const { return FLastErrorStr; }
    // Record a reason; both also set HttpLastError and HttpLastErrorText.
    void SetLastErrorNo(int code, const std::string& text);
    void SetLastErrorStr(const std::string& text);
    // Told file index and per mille after every chunk of a file sent by a form post.
    void SetUploadProgress(std::function<void(int file, int perMille)> progress) { FProgress = std::move(progress); }
    // The path part of the URL (from its first "/"; empty when none).
    const AnsiString& basePath() const { return FPath; }

    struct TBodySegment {
        const char* data;
        size_t size;
        int file; // the attachment these bytes are of, -1 for the form's own text
    };

private:
    bool request(const AnsiString& path, const std::vector<TBodySegment>* body, const AnsiString& contentType,
                 const std::vector<AnsiString>& extraHeaders, AnsiString& reply);
    bool perform(const AnsiString& path, const std::vector<TBodySegment>* body, const AnsiString& contentType,
                 const std::vector<AnsiString>& extraHeaders, AnsiString& reply, int& curlCode);
    bool AutoConfigProxy();

    AnsiString FServer;
    AnsiString FPath;
    bool FSsl;
    int FPort;
    bool FIgnoreRedirect;
    std::string FUser;
    std::string FPassword;
    int FStatus = 0;
    AnsiString FFailedReply;
    int FLastErrorNo = 0;
    std::string FLastErrorStr;
    bool FProxyDone = false;
    TDesktopProxy FProxyInfo; // the desktop's proxy once found
    std::function<void(int, int)> FProgress;
};

} // namespace krl
