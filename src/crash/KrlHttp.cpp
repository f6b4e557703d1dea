#include "crash/KrlHttp.h"

#include "crash/KrlCrypt.h"
#include "crash/KrlMailText.h"
#include "crash/KrlSmtp.h"
#include "crash/KrlStoredPassword.h"

#include <QString>

#include <algorithm>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace krl {

std::string HttpCaFile;
AnsiString HttpRedirectUrl;
bool HttpFieldsWithoutBase64 = false;
AnsiString HttpProxyServer;
AnsiString HttpProxyBypass;
WideString HttpProxyUser;
WideString HttpProxyPassword;

namespace {

std::string Utf8(const WideString& text) { return QString::fromStdU16String(text).toStdString(); }

bool NeedsMoreThanLatin1(const WideString& text)
{
    for (char16_t ch : text)
        if (ch > 0xFF)
            return true;
    return false;
}

std::string Latin1(const WideString& text) { return QString::fromStdU16String(text).toLatin1().toStdString(); }

AnsiString HeaderWord(const WideString& text)
{
    if (AlwaysUseUtf8 || NeedsMoreThanLatin1(text))
        return "=?UTF-8?B?" + Base64EncodeStr(Utf8(text)) + "?=";
    return Latin1(text);
}

size_t Collect(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

curl_socket_t OpenLoopbackOnly(void*, curlsocktype, curl_sockaddr* address)
{
    if (SocketLoopbackOnly) {
        if (address->family != AF_INET ||
            reinterpret_cast<sockaddr_in*>(&address->addr)->sin_addr.s_addr != htonl(INADDR_LOOPBACK))
            return CURL_SOCKET_BAD;
    }
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

} // namespace

std::string MultipartBody(const AnsiString& b, const std::vector<std::pair<WideString, WideString>>& fields,
                          const std::vector<THttpFile>& files, bool maybeBlockBase64)
{
    const bool raw = maybeBlockBase64 && HttpFieldsWithoutBase64;
    std::string body;
    for (const auto& [name, content] : fields) {
        bool utf8 = AlwaysUseUtf8 || NeedsMoreThanLatin1(content);
        body += "\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"" + HeaderWord(name) +
                "\"\r\nContent-Type: text/plain; charset=\"" + (utf8 ? "utf-8" : "iso-8859-1") + "\"\r\n";
        if (!raw)
            body += std::string("Content-Transfer-Encoding: ") + (utf8 ? "base64" : "8bit") + "\r\n";
        body += "\r\n" + (!utf8 ? Latin1(content) : raw ? Utf8(content) : Base64EncodeStr(Utf8(content)));
    }
    for (const THttpFile& file : files)
        body += "\r\n--" + b + "\r\nContent-Disposition: form-data; name=\"" + HeaderWord(file.field) +
                "\"; filename=\"" + HeaderWord(file.sendAs) + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
                file.bytes;
    return body + "\r\n--" + b + "--\r\n";
}

THttp::THttp(const AnsiString& url, bool ssl, int port, const WideString& user, const WideString& password)
    : FSsl(ssl), FPort(port), FUser(Utf8(user)), FPassword(Utf8(password))
{
    FServer = url;
    size_t scheme = FServer.find("://");
    if (scheme != AnsiString::npos)
        FServer.erase(0, scheme + 3);
    size_t slash = FServer.find('/');
    if (slash != AnsiString::npos) {
        FPath = FServer.substr(slash);
        FServer.resize(slash);
    }
    if (size_t colon = FServer.find(':'); colon != AnsiString::npos)
        FServer.resize(colon); // the port comes from the port argument
}

THttp::~THttp() { WipeText(FPassword); }

bool THttp::Get(const AnsiString& path, AnsiString& reply) { return request(path, nullptr, {}, reply); }

bool THttp::Post(const AnsiString& path, const std::vector<std::pair<WideString, WideString>>& fields,
                 const std::vector<THttpFile>& files, AnsiString& reply, bool maybeBlockBase64)
{
    AnsiString boundary = MimeBoundary();
    std::string body = MultipartBody(boundary, fields, files, maybeBlockBase64);
    return request(path.empty() ? FPath : path, &body, "multipart/form-data; boundary=" + boundary, reply);
}

bool THttp::PostRaw(const AnsiString& path, const std::string& body, const AnsiString& contentType, AnsiString& reply)
{
    return request(path, &body, contentType, reply);
}

bool THttp::request(const AnsiString& path, const std::string* body, const AnsiString& contentType, AnsiString& reply)
{
    reply.clear();
    FStatus = 0;
    CURL* curl = curl_easy_init();
    if (!curl) {
        FLastErrorStr = "HTTP unavailable";
        return false;
    }
    std::string url = (FSsl ? "https://" : "http://") + FServer + ":" + std::to_string(FPort) + path;
    curl_slist* headers = nullptr;
    if (body)
        headers = curl_slist_append(headers, ("Content-Type: " + contentType).c_str());
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (!HttpCaFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, HttpCaFile.c_str());
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, OpenLoopbackOnly);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(SmtpTimeoutSecs.load()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    if (!FUser.empty() || !FPassword.empty()) {
        // curl answers one challenge; a second 401 ends the request. Basic only over TLS.
        curl_easy_setopt(curl, CURLOPT_USERNAME, FUser.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, FPassword.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, FSsl ? CURLAUTH_ANY : CURLAUTH_ANYSAFE);
    }
    std::string proxyUser, proxyPassword;
    if (!HttpProxyServer.empty()) {
        std::string bypass = HttpProxyBypass;
        std::replace_if(bypass.begin(), bypass.end(), [](char ch) { return ch == ';' || ch == ' '; }, ',');
        curl_easy_setopt(curl, CURLOPT_PROXY, HttpProxyServer.c_str());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, bypass.c_str());
        proxyUser = Utf8(HttpProxyUser);
        proxyPassword = Utf8(HttpProxyPassword);
        if (!proxyUser.empty() || !proxyPassword.empty()) {
            const bool tlsProxy = HttpProxyServer.rfind("https://", 0) == 0;
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYAUTH, tlsProxy ? CURLAUTH_ANY : CURLAUTH_ANYSAFE);
        }
    }
    if (body) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    FStatus = static_cast<int>(status);
    char* location = nullptr;
    if (status >= 301 && status <= 303 && curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
        location)
        HttpRedirectUrl = location;
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    WipeText(proxyPassword);
    if (rc != CURLE_OK) {
        FLastErrorStr = curl_easy_strerror(rc);
        return false;
    }
    if (status == 200 || (status >= 301 && status <= 303))
        return true;
    FLastErrorStr = "HTTP status " + std::to_string(status);
    reply.clear();
    return false;
}

} // namespace krl
