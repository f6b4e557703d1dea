/*
 * Sends HTTP GET and multipart POST requests through libcurl and records how each one ended in
 * shared globals. Post, PostRaw and Get lead to request, which calls perform and, when the failure
 * is one a proxy might help with, calls perform a second time through the desktop's proxy.
 * InternalPost builds the multipart part heads and a list of segments that points into those heads
 * and into the files' bytes. perform streams those segments through ReadBody and SeekBody, gathers
 * the reply with Collect and CollectHead, and ends stalled transfers through WatchRequest.
 * HttpProxyServer overrides every other proxy; without it, the environment's or GNOME's proxy is
 * looked up.
 */
#include "crash/KrlHttp.h"

#include "crash/KrlCrypt.h"
#include "crash/KrlMailText.h"
#include "crash/KrlNetProbe.h"
#include "crash/KrlSmtp.h"
#include "crash/KrlStoredPassword.h"
#include "crash/KrlStrings.h"

#include "crash/KrlWindows.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace krl {

// A CA bundle passed to curl when it is not empty; when it is empty, curl uses its built-in
// default.
std::string HttpCaFile;
// Set by perform to the Location of a 301 to 303 reply; it is never cleared here.
AnsiString HttpRedirectUrl;
// When false, curl returns a 301 to 303 reply as it is, and perform counts that reply as success.
bool HttpFollowRedirects = false;
bool OpenHttpRedirects = true;
// 0 when there was no error, -1 for a failure described by text only, otherwise a curl code.
std::atomic<int> HttpLastError{0};
WideString HttpLastErrorText;
AnsiString HttpLastPostReply;
// The most bytes of an attachment that one read callback sends; values below 1 count as 1.
std::atomic<int> HttpUploadChunkSize{2048};
// Both the idle limit and the reply limit in WatchRequest; values below 1 count as 1.
std::atomic<int> HttpTimeoutSecs{30};
bool HttpCleanEmailFields = true;
bool HttpFieldsWithoutBase64 = false;
// Run as "<program> get <schema> <key>" for each desktop setting.
std::string DesktopProxySettingsProgram = "gsettings";
// When set, this proxy is used for every host that HttpProxyBypass does not list, and the
// desktop-proxy fallback is turned off.
AnsiString HttpProxyServer;
AnsiString HttpProxyBypass;
WideString HttpProxyUser;
WideString HttpProxyPassword;

namespace {

std::string Utf8(const WideString& text) { return QString::fromStdU16String(text).toStdString(); }

// Checks UTF-16 units, so surrogate halves count as above 0xFF. For example, 0xE9 stays Latin-1
// but 0x20AC does not.
bool NeedsMoreThanLatin1(const WideString& text)
{
    for (char16_t ch : text)
        if (ch > 0xFF)
            return true;
    return false;
}

// Only called for text that NeedsMoreThanLatin1 has passed, so no character is lost.
std::string Latin1(const WideString& text) { return QString::fromStdU16String(text).toLatin1().toStdString(); }

} // namespace

// The encoded form is an RFC 2047 word carrying the Base64 of the UTF-8 bytes; otherwise the
// Latin-1 bytes go as they are.
AnsiString EncodeHeaderWord(const WideString& text)
{
    // A name that could leave its quotes goes encoded.
    if (AlwaysUseUtf8 || NeedsMoreThanLatin1(text) || !FitsQuotedHeader(text))
        return "=?UTF-8?B?" + Base64EncodeStr(Utf8(text)) + "?=";
    return Latin1(text);
}

namespace {

// The most a reply may hold; a longer one ends the request.
constexpr size_t MaxReplyBytes = 64u << 20;

// libcurl write callback. Returning fewer bytes than it was given makes curl stop with
// CURLE_WRITE_ERROR, which perform reports as a reply that is too long; the limit is 64 << 20 =
// 67,108,864 bytes.
size_t Collect(char* data, size_t size, size_t count, void* target)
{
    auto& reply = *static_cast<std::string*>(target);
    if (reply.size() + size * count > MaxReplyBytes)
        return 0;
    reply.append(data, size * count);
    return size * count;
}

// libcurl open-socket callback. An address that IsAllowedAddress rejects gets CURL_SOCKET_BAD, so
// curl fails to connect. SOCK_CLOEXEC keeps the socket out of child processes.
curl_socket_t OpenLoopbackOnly(void*, curlsocktype, curl_sockaddr* address)
{
    if (!IsAllowedAddress(&address->addr))
        return CURL_SOCKET_BAD;
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

} // namespace

// Returns files.size() + 2 strings: all field parts joined in heads[0] (empty when there are no
// fields), one part head per file, and the closing delimiter last. Each string opens with CRLF, so
// the content before it ends its part.
std::vector<std::string> MultipartHeads(const AnsiString& b, const THttpFields& fields,
                                        const std::vector<THttpFile>& files, bool maybeBlockBase64)
{
    // Raw mode applies only when both the caller and the global allow it; UTF-8 text then goes
    // unencoded and without a Content-Transfer-Encoding line.
    const bool raw = maybeBlockBase64 && HttpFieldsWithoutBase64;
    std::vector<std::string> heads(1);
    for (const auto& [name, content] : fields) {
        bool utf8 = AlwaysUseUtf8 || NeedsMoreThanLatin1(content);
        heads[0] += "\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"" + EncodeHeaderWord(name) +
                    "\"\r\nContent-Type: text/plain; charset=\"" + (utf8 ? "utf-8" : "iso-8859-1") + "\"\r\n";
        if (!raw)
            heads[0] += std::string("Content-Transfer-Encoding: ") + (utf8 ? "base64" : "8bit") + "\r\n";
        heads[0] += "\r\n" + (!utf8 ? Latin1(content) : raw ? Utf8(content) : Base64EncodeStr(Utf8(content)));
    }
    for (const THttpFile& file : files)
        heads.push_back("\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"" + EncodeHeaderWord(file.field) +
                        "\"; filename=\"" + EncodeHeaderWord(file.sendAs) +
                        "\"\r\nContent-Type: application/octet-stream\r\n\r\n");
    heads.push_back("\r\n--" + b + "--\r\n");
    return heads;
}

// Builds the whole body in memory in the same order that InternalPost streams as segments:
// heads[0], then head i+1 and the bytes of file i for each file, then the closing delimiter.
std::string MultipartBody(const AnsiString& b, const std::vector<std::pair<WideString, WideString>>& fields,
                          const std::vector<THttpFile>& files, bool maybeBlockBase64)
{
    const std::vector<std::string> heads = MultipartHeads(b, fields, files, maybeBlockBase64);
    std::string body = heads[0];
    for (size_t i = 0; i < files.size(); ++i)
        body += heads[i + 1] + files[i].bytes;
    return body + heads.back();
}

// Every field whose name matches, ignoring case, is rewritten, not only the first one; empty
// values stay as they are.
void CleanEmailField(THttpFields& fields, const WideString& name)
{
    for (auto& [field, value] : fields)
        if (!value.empty() && EqualsNoCaseW(field, name)) {
            AnsiString bare = EncodeMailAddress(value, false);
            std::erase_if(bare, [](char c) { return c == '<' || c == '>'; });
            value = AnsiToWide(bare);
        }
}

AnsiString HostOfUrl(const AnsiString& url)
{
    AnsiString rest = url;
    if (const size_t scheme = rest.find("://"); scheme != AnsiString::npos)
        rest.erase(0, scheme + 3);
    rest = rest.substr(0, rest.find('/'));
    if (!rest.empty() && rest.front() == '[') {
        // "[2001:db8::1]:8080": the address between the brackets.
        const size_t close = rest.find(']');
        return close == AnsiString::npos ? AnsiString() : rest.substr(1, close - 1);
    }
    return rest.substr(0, rest.find(':'));
}

// Returns everything from the first slash after the scheme, query included, so "h:1/a/b?c" gives
// "/a/b?c"; a URL without a path gives an empty string.
AnsiString PathOfUrl(const AnsiString& url)
{
    AnsiString rest = url;
    if (const size_t scheme = rest.find("://"); scheme != AnsiString::npos)
        rest.erase(0, scheme + 3);
    const size_t slash = rest.find('/');
    return slash == AnsiString::npos ? AnsiString() : rest.substr(slash);
}

// Empty text clears the error to 0; any other text sets it to -1.
void RecordHttpFailure(const std::string& text)
{
    HttpLastError = text.empty() ? 0 : -1;
    HttpLastErrorText = Utf8ToWideStr(text);
}

namespace {

// An unset variable and an empty one both give an empty string.
std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// One value of the desktop's settings without its quotes; empty when unknown.
QString DesktopSetting(const QString& schema, const QString& key)
{
    // Standard input comes from the null device so the program cannot wait for input. It gets 2 s
    // to start and 2 s to finish, and is killed when it runs longer.
    QProcess query;
    query.setStandardInputFile(QProcess::nullDevice());
    query.start(QString::fromStdString(DesktopProxySettingsProgram), {QStringLiteral("get"), schema, key});
    if (!query.waitForStarted(2000))
        return {};
    if (!query.waitForFinished(2000)) {
        query.kill();
        query.waitForFinished(1000);
        return {};
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return {};
    QString value = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    // Removes one pair of surrounding single quotes, so a printed "'manual'" compares as "manual".
    // Numbers print without quotes and go to toInt as they are.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    return value;
}

// GNOME's manual proxy; its automatic mode (a PAC script) is not followed.
TDesktopProxy GnomeProxy(bool ssl)
{
    const QString base = QStringLiteral("org.gnome.system.proxy");
    if (DesktopSetting(base, QStringLiteral("mode")) != QLatin1String("manual"))
        return {};
    const QString schema = base + (ssl ? QStringLiteral(".https") : QStringLiteral(".http"));
    const QString host = DesktopSetting(schema, QStringLiteral("host"));
    const int port = DesktopSetting(schema, QStringLiteral("port")).toInt();
    // A host with any other character gives no proxy. toInt gives 0 for text that is not a number,
    // so such a port is rejected here as well.
    static const QRegularExpression hostChars(QStringLiteral("^[A-Za-z0-9.:\\[\\]_-]+$"));
    if (host.isEmpty() || port <= 0 || port > 65535 || !hostChars.match(host).hasMatch())
        return {};
    TDesktopProxy proxy;
    proxy.server = host.toStdString() + ":" + std::to_string(port);
    // ['localhost', '127.0.0.0/8', '::1']
    QString ignore = DesktopSetting(base, QStringLiteral("ignore-hosts"));
    ignore.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('\''));
    QStringList hosts;
    for (const QString& h : ignore.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!h.trimmed().isEmpty())
            hosts << h.trimmed();
    proxy.bypass = hosts.join(QLatin1Char(',')).toStdString();
    return proxy;
}

} // namespace

// The first non-empty variable wins, lower case before upper case. GNOME is asked only when all of
// them are empty; an environment proxy keeps its bypass even when both no_proxy variables are
// empty.
TDesktopProxy DesktopProxyFor(bool ssl)
{
    TDesktopProxy proxy;
    // As curl reads them: the upper-case HTTP_PROXY is not trusted.
    for (const char* name : ssl ? std::vector<const char*>{"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}
                                : std::vector<const char*>{"http_proxy", "all_proxy", "ALL_PROXY"})
        if (proxy.server = Environment(name); !proxy.server.empty())
            break;
    if (!proxy.server.empty()) {
        proxy.bypass = Environment("no_proxy");
        if (proxy.bypass.empty())
            proxy.bypass = Environment("NO_PROXY");
        return proxy;
    }
    return GnomeProxy(ssl);
}

namespace {

// Host and port of a proxy given as "host:port" or a URL; curl's default port
// (1080, 443 for an https proxy) when it names none. False when it names no host
// or a port that is no number within 1..65535.
bool ProxyAddress(const AnsiString& proxy, AnsiString& host, int& port)
{
    AnsiString rest = proxy;
    port = rest.rfind("https://", 0) == 0 ? 443 : 1080;
    if (const size_t scheme = rest.find("://"); scheme != AnsiString::npos)
        rest.erase(0, scheme + 3);
    rest = rest.substr(0, rest.find('/'));
    if (const size_t at = rest.rfind('@'); at != AnsiString::npos)
        rest.erase(0, at + 1);
    const size_t colon = rest.rfind(':');
    const size_t bracket = rest.rfind(']');
    // A colon counts as a port separator only after any ']'. So "[::1]:8080" gives port 8080,
    // while "[::1]" keeps the default port and gives host "::1".
    if (colon != AnsiString::npos && (bracket == AnsiString::npos || colon > bracket)) {
        // Digits only, within 1..65535; anything else names no port.
        const AnsiString digits = rest.substr(colon + 1);
        // At most five digits keep stoi within int range; 99999 and 0 then fail the range check
        // below.
        if (digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != AnsiString::npos)
            return false;
        port = std::stoi(digits);
        rest.resize(colon);
    }
    if (rest.size() > 2 && rest.front() == '[' && rest.back() == ']')
        rest = rest.substr(1, rest.size() - 2);
    host = rest;
    return !host.empty() && port > 0 && port <= 65535;
}

// True when the host is in a bypass list as curl reads it: names separated by
// ",", ";" or blanks, each matching itself and its subdomains; "*" matches all.
bool Bypassed(const AnsiString& host, const AnsiString& bypass)
{
    // For example, host "a.b.corp" with bypass "x; .corp" gives the entries "X" and "CORP", and
    // "A.B.CORP" ends in ".CORP". Empty entries, including the one an empty list gives, match
    // nothing, and CIDR entries match only their literal text.
    std::string list = bypass;
    std::replace_if(list.begin(), list.end(), [](char ch) { return ch == ';' || ch == ' ' || ch == '\t'; }, ',');
    const std::string name = ToUpperA(host);
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        std::string entry = ToUpperA(list.substr(start, end - start));
        start = end + 1;
        if (entry == "*")
            return true;
        while (!entry.empty() && entry.front() == '.')
            entry.erase(0, 1);
        if (!entry.empty() && (name == entry || (name.size() > entry.size() && name.ends_with("." + entry))))
            return true;
    }
    return false;
}

// When the proxy text cannot be parsed, the answer is false without any probe.
bool ProxyReachable(const AnsiString& proxy)
{
    AnsiString host;
    int port = 0;
    return ProxyAddress(proxy, host, port) && IsInternetReachable(host, port);
}

} // namespace

// Follows the order that request and perform use. When a given proxy covers the host, only that
// proxy is probed. When the host is bypassed and cannot be reached directly, the answer is false,
// because request never falls back to the desktop's proxy while a proxy is given.
bool IsHttpServerReachable(const AnsiString& host, int port, bool ssl)
{
    // The way a request takes: the given proxy, else straight, else the desktop's proxy.
    if (!HttpProxyServer.empty() && !Bypassed(host, HttpProxyBypass))
        return ProxyReachable(HttpProxyServer);
    if (IsInternetReachable(host, port))
        return true;
    if (!HttpProxyServer.empty())
        return false;
    const TDesktopProxy desktop = DesktopProxyFor(ssl);
    return !desktop.server.empty() && !Bypassed(host, desktop.bypass) && ProxyReachable(desktop.server);
}

namespace {

// The status line's text of the reply (the last status line: after a 100 or a
// proxy's answer to CONNECT comes the server's own).
// ended: the empty line that closes the head came (a server that closes
// within its head gave no answer).
struct TReplyHead {
    std::string statusText;
    bool ended = false;
};

// libcurl header callback, called once per line, including status lines and the blank line. Each
// status line resets both fields, so only the final response counts: "HTTP/1.1 500 Internal Server
// Error\r\n" gives "Internal Server Error", and a line without a second space gives an empty text.
size_t CollectHead(char* data, size_t size, size_t count, void* target)
{
    const std::string line(data, size * count);
    auto& head = *static_cast<TReplyHead*>(target);
    if (line == "\r\n" || line == "\n")
        head.ended = true;
    if (line.rfind("HTTP/", 0) == 0) {
        head.ended = false;
        std::string& text = head.statusText;
        text.clear();
        // "HTTP/1.1 500 Internal Server Error"
        const size_t code = line.find(' ');
        const size_t reason = code == std::string::npos ? code : line.find(' ', code + 1);
        if (reason != std::string::npos) {
            text = line.substr(reason + 1);
            while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
                text.pop_back();
        }
    }
    return size * count;
}

// A request body read in pieces; the bytes of an attachment go at most one
// chunk at a time and each chunk is reported.
struct TBodySource {
    // Points at the caller's segments and progress callback, which must outlive curl_easy_perform.
    const std::vector<THttp::TBodySegment>* segments;
    const std::function<void(int, int)>* progress;
    size_t segment = 0;
    size_t offset = 0;
};

// Reports progress in thousandths of the attachment: offset 1024 of 4096 gives 250, and an empty
// attachment gives 1000. Only file segments are reported, and only when a callback is set.
void ReportChunk(const TBodySource& s, const THttp::TBodySegment& seg)
{
    if (seg.file >= 0 && *s.progress)
        (*s.progress)(seg.file, seg.size == 0 ? 1000 : int(std::uint64_t(s.offset) * 1000 / seg.size));
}

// Each call copies from one segment only. With a chunk size of 2048 and a 5000-byte file, the
// calls send 2048, 2048 and 904 bytes and report 409, 819 and 1000. Returning 0 ends the body.
size_t ReadBody(char* buffer, size_t size, size_t count, void* source)
{
    auto& s = *static_cast<TBodySource*>(source);
    const size_t room = size * count;
    while (s.segment < s.segments->size()) {
        const THttp::TBodySegment& seg = (*s.segments)[s.segment];
        if (s.offset < seg.size) {
            size_t n = std::min(room, seg.size - s.offset);
            if (seg.file >= 0)
                n = std::min(n, size_t(std::max(1, HttpUploadChunkSize.load())));
            std::memcpy(buffer, seg.data + s.offset, n);
            s.offset += n;
            ReportChunk(s, seg);
            return n;
        }
        if (seg.size == 0)
            ReportChunk(s, seg);
        ++s.segment;
        s.offset = 0;
    }
    return 0;
}

// curl rewinds the body to send it again (an answered challenge).
int SeekBody(void* source, curl_off_t offset, int origin)
{
    auto& s = *static_cast<TBodySource*>(source);
    if (origin != SEEK_SET || offset < 0)
        return CURL_SEEKFUNC_CANTSEEK;
    s.segment = 0;
    s.offset = 0;
    auto left = std::uint64_t(offset);
    while (s.segment < s.segments->size() && left >= (*s.segments)[s.segment].size) {
        left -= (*s.segments)[s.segment].size;
        ++s.segment;
    }
    if (s.segment == s.segments->size() && left > 0)
        return CURL_SEEKFUNC_FAIL;
    s.offset = size_t(left);
    return CURL_SEEKFUNC_OK;
}

// Failures a proxy cannot help with: the server was reached, or TLS failed.
bool ProxyMayHelp(CURLcode rc)
{
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return true;
    default:
        return false;
    }
}

// The clock of one request: it ends once nothing moved for HttpTimeoutSecs,
// or once its reply takes longer than that after the request was sent.
struct TRequestClock {
    // bodySize is 0 without a body, so the first callback already marks the request as sent, and
    // the whole transfer of a GET must then finish within the limit.
    curl_off_t bodySize = 0;
    curl_off_t down = 0, up = 0;
    std::chrono::steady_clock::time_point lastMove = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> sent;
    bool expired = false;
};

// libcurl transfer-info callback; returning 1 makes curl stop with CURLE_ABORTED_BY_CALLBACK. With
// a limit of 30 s, the request expires after 31 s without a byte in or out, or 31 s after the body
// was fully sent, even while reply bytes still arrive.
int WatchRequest(void* clock, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up)
{
    auto& c = *static_cast<TRequestClock*>(clock);
    const auto now = std::chrono::steady_clock::now();
    if (down != c.down || up != c.up) {
        if (up < c.up) // the body goes again (an answered challenge)
            c.sent.reset();
        c.down = down;
        c.up = up;
        c.lastMove = now;
    }
    if (!c.sent && up >= c.bodySize)
        c.sent = now;
    const auto limit = std::chrono::seconds(std::max(1, HttpTimeoutSecs.load()));
    c.expired = now - c.lastMove > limit || (c.sent && now - *c.sent > limit);
    return c.expired ? 1 : 0;
}

// The script's reply with its entities replaced, ignoring case, one after the
// other: "&amp;lt;" thus ends as "<".
void ReplaceReplyEntities(AnsiString& reply)
{
    static const std::pair<const char*, const char*> Entities[] = {
        {"&quot;", "\""}, {"&amp;", "&"}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}};
    for (const auto& [entity, text] : Entities)
        ReplaceAllNoCaseA(reply, entity, text);
}

// The prefix check is case-sensitive; only these URLs are opened in a browser.
bool IsWebUrl(const AnsiString& url)
{
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

} // namespace

// The user and password are stored as UTF-8 for curl.
THttp::THttp(const AnsiString& url, bool ssl, int port, const WideString& user, const WideString& password,
             bool ignoreRedirect)
    : FServer(HostOfUrl(url)), FPath(PathOfUrl(url)), FSsl(ssl), FPort(port), FIgnoreRedirect(ignoreRedirect),
      FUser(Utf8(user)), FPassword(Utf8(password))
{
    // A port in the URL is not used: the port argument decides.
}

THttp::~THttp() { WipeText(FPassword); }

// A code of 0 clears the text. The values are also copied into the globals, so they always
// describe the latest failure of any client.
void THttp::SetLastErrorNo(int code, const std::string& text)
{
    FLastErrorNo = code;
    FLastErrorStr = code == 0 ? std::string() : text;
    HttpLastError = FLastErrorNo;
    HttpLastErrorText = Utf8ToWideStr(FLastErrorStr);
}

void THttp::SetLastErrorStr(const std::string& text)
{
    FLastErrorNo = text.empty() ? 0 : -1;
    FLastErrorStr = text;
    HttpLastError = FLastErrorNo;
    HttpLastErrorText = Utf8ToWideStr(FLastErrorStr);
}

// Without a body, no Content-Type is sent and curl makes a GET request.
bool THttp::Get(const AnsiString& path, AnsiString& reply) { return request(path, nullptr, {}, {}, reply); }

// An empty path means the URL's own path. No email fields are cleaned and no From header is sent.
bool THttp::Post(const AnsiString& path, const std::vector<std::pair<WideString, WideString>>& fields,
                 const std::vector<THttpFile>& files, AnsiString& reply, bool maybeBlockBase64)
{
    return InternalPost(path.empty() ? FPath : path, {}, files, fields, reply, false, maybeBlockBase64);
}

// FFailedReply holds the body of a reply whose status failed the upload. It is empty after a
// transport error, because perform clears it first.
bool THttp::Post(const WideString& mailFrom, const THttpFields& fields, const std::vector<THttpFile>& files)
{
    AnsiString reply;
    const bool ok = InternalPost(FPath, mailFrom, files, fields, reply, true, true);
    // What the script answered, also with a status that failed the upload.
    if (!ok)
        reply = FFailedReply;
    ReplaceReplyEntities(reply);
    HttpLastPostReply = reply;
    return ok;
}

// fields is a copy, so cleaning it leaves the caller's list unchanged. The segments point into
// heads and files, which stay alive until request returns; file index i is the number that
// progress reports use.
bool THttp::InternalPost(const AnsiString& url, const WideString& mailFrom, const std::vector<THttpFile>& files,
                         THttpFields fields, AnsiString& reply, bool cleanEmail, bool maybeBlockBase64)
{
    if (cleanEmail && HttpCleanEmailFields) {
        CleanEmailField(fields, u"MailFrom");
        CleanEmailField(fields, u"MailAddr");
    }
    const AnsiString boundary = MimeBoundary();
    const std::vector<std::string> heads = MultipartHeads(boundary, fields, files, maybeBlockBase64);
    std::vector<TBodySegment> body{{heads[0].data(), heads[0].size(), -1}};
    for (size_t i = 0; i < files.size(); ++i) {
        body.push_back({heads[i + 1].data(), heads[i + 1].size(), -1});
        body.push_back({files[i].bytes.data(), files[i].bytes.size(), int(i)});
    }
    body.push_back({heads.back().data(), heads.back().size(), -1});
    std::vector<AnsiString> headers;
    if (!mailFrom.empty()) {
        const AnsiString from = EncodeMailAddress(mailFrom, false);
        // A header line: nothing that could end it.
        if (!from.empty() && from.find_first_of("\r\n") == AnsiString::npos)
            headers.push_back("From: " + from);
    }
    return request(url, &body, "multipart/form-data; boundary=" + boundary, headers, reply);
}

// body must stay alive for the call. Its single segment has file -1, so no progress is reported.
bool THttp::PostRaw(const AnsiString& path, const std::string& body, const AnsiString& contentType, AnsiString& reply)
{
    const std::vector<TBodySegment> segments{{body.data(), body.size(), -1}};
    return request(path, &segments, contentType, {}, reply);
}

// FProxyInfo is what perform uses whenever HttpProxyServer is empty.
bool THttp::AutoConfigProxy()
{
    FProxyInfo = DesktopProxyFor(FSsl);
    return !FProxyInfo.server.empty();
}

bool THttp::request(const AnsiString& path, const std::vector<TBodySegment>* body, const AnsiString& contentType,
                    const std::vector<AnsiString>& extraHeaders, AnsiString& reply)
{
    // For example, a first attempt that ends with CURLE_COULDNT_CONNECT and no given proxy leads
    // to one more attempt through the desktop's proxy. FProxyDone blocks that retry on every later
    // request of this client.
    int rc = CURLE_OK;
    if (perform(path, body, contentType, extraHeaders, reply, rc))
        return true;
    // Once per client: a server that could not be reached is tried through
    // the desktop's proxy, unless a proxy was given.
    if (rc == CURLE_OK || !ProxyMayHelp(CURLcode(rc)) || FProxyDone || !HttpProxyServer.empty())
        return false;
    FProxyDone = true;
    return AutoConfigProxy() && perform(path, body, contentType, extraHeaders, reply, rc);
}

bool THttp::perform(const AnsiString& path, const std::vector<TBodySegment>* body, const AnsiString& contentType,
                    const std::vector<AnsiString>& extraHeaders, AnsiString& reply, int& curlCode)
{
    // Every attempt starts from a clean reply, status and failed reply, so a retry leaves nothing
    // from the first try.
    reply.clear();
    FStatus = 0;
    FFailedReply.clear();
    curlCode = CURLE_OK;
    CURL* curl = curl_easy_init();
    if (!curl) {
        SetLastErrorStr("HTTP unavailable");
        return false;
    }
    // HostOfUrl removes the brackets of an IPv6 host, so any host with a colon gets them back
    // here. The port always comes from FPort.
    const bool ipv6 = FServer.find(':') != AnsiString::npos;
    std::string url = (FSsl ? "https://" : "http://") + (ipv6 ? "[" + FServer + "]" : FServer) + ":" +
                      std::to_string(FPort) + path;
    curl_slist* headers = nullptr;
    if (body)
        headers = curl_slist_append(headers, ("Content-Type: " + contentType).c_str());
    for (const AnsiString& header : extraHeaders)
        headers = curl_slist_append(headers, header.c_str());
    // An empty Expect header stops curl from sending "Expect: 100-continue" and waiting for a
    // reply before the body.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Krellix/5.1");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, HttpFollowRedirects ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Asks for TLS 1.2 or newer.
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (!HttpCaFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, HttpCaFile.c_str());
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, OpenLoopbackOnly);
    // Stops libcurl from using signals, which a multithreaded program needs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The connect timeout is taken from SmtpTimeoutSecs.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(SmtpTimeoutSecs.load()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    TReplyHead head;
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, CollectHead);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &head);
    if (!FUser.empty() || !FPassword.empty()) {
        // curl answers one challenge; a second 401 ends the request. Basic only over TLS.
        curl_easy_setopt(curl, CURLOPT_USERNAME, FUser.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, FPassword.c_str());
        // With CURLAUTH_ANYSAFE, Basic authentication is not offered over plain HTTP.
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, FSsl ? CURLAUTH_ANY : CURLAUTH_ANYSAFE);
    }
    // The given proxy, else the desktop's once a direct request failed; never
    // the environment's behind the caller's back.
    const AnsiString proxy = !HttpProxyServer.empty() ? HttpProxyServer : FProxyInfo.server;
    std::string bypass = !HttpProxyServer.empty() ? HttpProxyBypass : FProxyInfo.bypass;
    std::string proxyUser, proxyPassword;
    // Always set: for libcurl, an empty proxy string turns off proxy use, including proxies from
    // environment variables.
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
    if (!proxy.empty()) {
        std::replace_if(bypass.begin(), bypass.end(), [](char ch) { return ch == ';' || ch == ' '; }, ',');
        curl_easy_setopt(curl, CURLOPT_NOPROXY, bypass.c_str());
        proxyUser = Utf8(HttpProxyUser);
        proxyPassword = Utf8(HttpProxyPassword);
        if (!proxyUser.empty() || !proxyPassword.empty()) {
            const bool tlsProxy = proxy.rfind("https://", 0) == 0;
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYAUTH, tlsProxy ? CURLAUTH_ANY : CURLAUTH_ANYSAFE);
        }
    }
    TBodySource source{body, &FProgress};
    TRequestClock clock;
    // Giving curl the full length up front makes it send Content-Length instead of a chunked body.
    // The sum is also the mark at which WatchRequest treats the body as sent.
    if (body) {
        curl_off_t total = 0;
        for (const TBodySegment& segment : *body)
            total += curl_off_t(segment.size);
        clock.bodySize = total;
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadBody);
        curl_easy_setopt(curl, CURLOPT_READDATA, &source);
        curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, SeekBody);
        curl_easy_setopt(curl, CURLOPT_SEEKDATA, &source);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, total);
    }
    // Without this setting, curl never calls WatchRequest.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, WatchRequest);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &clock);
    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    // The status stays 0 when no reply came.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    FStatus = static_cast<int>(status);
    char* location = nullptr;
    AnsiString redirect;
    // The Location is read only for 301 to 303; a request whose redirect curl followed usually
    // ends with the final server's status.
    if (status >= 301 && status <= 303 && curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
        location)
        redirect = location;
    // curl and the headers are freed before the outcome is judged. The proxy password copy is
    // wiped here; FPassword is wiped in the destructor.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    WipeText(proxyPassword);
    if (rc != CURLE_OK) {
        curlCode = rc;
        // clock.expired tells the own timeout apart from any other abort by the callback.
        if (rc == CURLE_ABORTED_BY_CALLBACK && clock.expired)
            SetLastErrorNo(int(CURLE_OPERATION_TIMEDOUT),
                           "No answer from the server within " + std::to_string(std::max(1, HttpTimeoutSecs.load())) +
                               " s");
        else if (rc == CURLE_WRITE_ERROR)
            SetLastErrorNo(int(rc), "The server's reply is too long");
        else
            SetLastErrorNo(int(rc), curl_easy_strerror(rc));
        reply.clear();
        return false;
    }
    // Also catches a transfer that curl counted as complete although no blank line ever ended the
    // head.
    if (!head.ended) {
        SetLastErrorStr("The server's reply ended within its head");
        reply.clear();
        return false;
    }
    const bool redirected = status >= 301 && status <= 303;
    if (redirected && redirect.empty()) {
        // No target to read: not an answer the request can count on.
        SetLastErrorStr("HTTP status " + std::to_string(status) + " without Location");
        reply.clear();
        return false;
    }
    // The redirect is opened in a browser only when this client and the global allow it, and only
    // when a window host exists.
    if (!redirect.empty()) {
        HttpRedirectUrl = redirect;
        if (OpenHttpRedirects && !FIgnoreRedirect && IsWebUrl(redirect))
            if (auto host = Windows())
                host->OpenUrl(AnsiToWide(redirect));
    }
    // Only 200 and a redirect with a target count as success; 201, 204, 307 and 308 fail.
    if (status == 200 || redirected)
        return true;
    // A 5xx tells why in its status text (HTTP/2 has none).
    SetLastErrorStr(status >= 500 && status <= 599 && !head.statusText.empty() ? head.statusText
                                                                              : "HTTP status " + std::to_string(status));
    // The server's own words may follow: the caller reads them there.
    FFailedReply = std::move(reply);
    reply.clear();
    return false;
}

} // namespace krl
