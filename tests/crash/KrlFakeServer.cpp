/*
 * Loopback servers used by the delivery tests: a TCP server that hands each accepted socket to a
 * handler on a worker thread, a connection type that reads through a pending buffer over plain or
 * TLS sockets, a minimal HTTP request reader, and a UDP DNS responder with helpers that build
 * reply bytes by hand. Each server owns its sockets and thread; the destructor stops the thread
 * before closing the sockets the thread uses. TFakeConn reads fill FPending in chunks, and each
 * read takes its bytes from the front, so data past a marker stays for the next read.
 */
#include "KrlFakeServer.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace krltest {

namespace {

// Adds one extension from its text form, as in OpenSSL config syntax, with the certificate as both
// issuer and subject. With no config database, the value must be complete in itself.
void AddExtension(X509* cert, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

} // namespace

TTestCert MakeSelfSignedCert(const std::string& dir, const std::string& dnsName)
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // Version value 2 is X.509 v3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from one hour in the past to one day ahead, so small clock differences between test
    // processes do not make it not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(dnsName.c_str()),
                               -1, -1, 0);
    // Issuer equals subject and the certificate is signed with its own key. With CA:TRUE it can
    // act as its own trust anchor, and the DNS subjectAltName lets host-name checks pass for
    // dnsName.
    X509_set_issuer_name(cert, name);
    AddExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert, NID_subject_alt_name, ("DNS:" + dnsName).c_str());
    X509_sign(cert, key, EVP_sha256());
    // Files go to dir/<dnsName>-cert.pem and dir/<dnsName>-key.pem; the key is written without a
    // cipher, so it has no passphrase.
    TTestCert result{dir + "/" + dnsName + "-cert.pem", dir + "/" + dnsName + "-key.pem"};
    FILE* f = fopen(result.certFile.c_str(), "w");
    PEM_write_X509(f, cert);
    fclose(f);
    f = fopen(result.keyFile.c_str(), "w");
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    fclose(f);
    X509_free(cert);
    EVP_PKEY_free(key);
    return result;
}

TFakeConn::~TFakeConn() { close(); }

// The TLS session is shut down and freed before its context, and the socket closes last, since
// SSL_shutdown sends its close notice over that socket. Safe to call again: each handle is reset
// after release.
void TFakeConn::close()
{
    if (FSsl) {
        SSL_shutdown(FSsl);
        SSL_free(FSsl);
        FSsl = nullptr;
    }
    if (FCtx) {
        SSL_CTX_free(FCtx);
        FCtx = nullptr;
    }
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
    // Drops errors left on OpenSSL's per-thread queue so they do not show up in later, unrelated
    // TLS calls.
    ERR_clear_error();
}

bool TFakeConn::startTls(const TTestCert& cert)
{
    // If loading the certificate or key fails, FCtx stays set with no session; close() frees it
    // later.
    FCtx = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate_file(FCtx, cert.certFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(FCtx, cert.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        return false;
    FSsl = SSL_new(FCtx);
    SSL_set_fd(FSsl, FFd);
    // Blocks until the client's handshake completes or fails on the already accepted socket. On
    // failure FSsl is reset, so ssl() reports null.
    bool ok = SSL_accept(FSsl) == 1;
    if (!ok) {
        ERR_clear_error();
        SSL_free(FSsl);
        FSsl = nullptr;
    }
    return ok;
}

// True only when the whole text went out in one call.
bool TFakeConn::write(const std::string& text)
{
    if (FFd < 0)
        return false;
    if (FSsl)
        return SSL_write(FSsl, text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
    // MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE in the
    // test process.
    return ::send(FFd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

bool TFakeConn::fill()
{
    if (FFd < 0)
        return false;
    pollfd p{FFd, POLLIN, 0};
    // Bytes OpenSSL has already decrypted are invisible to poll on the socket, so the wait is
    // skipped when SSL_pending reports some.
    if (!FSsl || SSL_pending(FSsl) == 0)
        if (poll(&p, 1, 10000) <= 0)
            return false;
    char buffer[4096];
    // Reads at most 4096 bytes per call; the callers loop until they have enough.
    long n = FSsl ? SSL_read(FSsl, buffer, sizeof buffer) : ::recv(FFd, buffer, sizeof buffer, 0);
    if (n <= 0) {
        ERR_clear_error();
        return false;
    }
    FPending.append(buffer, static_cast<size_t>(n));
    return true;
}

bool TFakeConn::readUntil(const std::string& marker, std::string& text)
{
    size_t at;
    // The marker is searched in the whole buffer after each fill, so a marker split across two
    // reads is still found.
    while ((at = FPending.find(marker)) == std::string::npos)
        if (!fill())
            return false;
    // Returns the text with the marker included; bytes after it stay in FPending.
    text = FPending.substr(0, at + marker.size());
    FPending.erase(0, at + marker.size());
    return true;
}

bool TFakeConn::readBytes(size_t count, std::string& text)
{
    while (FPending.size() < count)
        if (!fill())
            return false;
    text = FPending.substr(0, count);
    FPending.erase(0, count);
    return true;
}

bool TFakeConn::readLine(std::string& line)
{
    if (!readUntil("\r\n", line))
        return false;
    // readUntil's result ends with the two marker bytes, so dropping two characters leaves the
    // bare line.
    line.resize(line.size() - 2);
    return true;
}

TFakeServer::TFakeServer(std::function<void(TFakeConn&)> handler, int connections, bool ipv6)
{
    // SOCK_CLOEXEC keeps the socket out of any child process the tests start.
    FListen = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage address{};
    socklen_t len = 0;
    if (ipv6) {
        auto& a6 = reinterpret_cast<sockaddr_in6&>(address);
        a6.sin6_family = AF_INET6;
        a6.sin6_addr = in6addr_loopback;
        len = sizeof a6;
    } else {
        auto& a4 = reinterpret_cast<sockaddr_in&>(address);
        a4.sin_family = AF_INET;
        a4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        len = sizeof a4;
    }
    // Port 0 in the address lets the kernel pick a free port. On failure an empty thread is
    // started so the destructor always has a joinable thread to join, and FPort stays 0.
    if (bind(FListen, reinterpret_cast<sockaddr*>(&address), len) != 0 || listen(FListen, 4) != 0) {
        FThread = std::thread([] {});
        return;
    }
    // Reads back the port the kernel chose.
    getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &len);
    FPort = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                       : reinterpret_cast<sockaddr_in&>(address).sin_port);
    // Serves up to `connections` clients in order, one at a time. The loop ends early if no client
    // comes within 15 seconds or accept fails. Each TFakeConn closes its socket when the handler
    // returns.
    FThread = std::thread([this, handler, connections] {
        for (int i = 0; i < connections; ++i) {
            pollfd p{FListen, POLLIN, 0};
            if (poll(&p, 1, 15000) <= 0)
                return;
            int fd = accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            TFakeConn conn(fd);
            handler(conn);
        }
    });
}

TFakeServer::~TFakeServer()
{
    // Shutting down the listening socket is meant to end a poll still waiting in the thread, so
    // join does not wait out the timeout.
    shutdown(FListen, SHUT_RDWR);
    FThread.join();
    ::close(FListen);
}

// Only the head up to the blank line is parsed. The body is read only when a Content-Length header
// is present, and its length is the header value.
void ServeHttp(TFakeConn& c, const std::function<THttpResponse(const THttpRequest&)>& handler)
{
    std::string head;
    if (!c.readUntil("\r\n\r\n", head))
        return;
    THttpRequest request;
    size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    // For "GET /a?b HTTP/1.1", sp1 = 3 and sp2 = 8, so target = substr(4, 4) = "/a?b".
    const size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
    request.method = first.substr(0, sp1);
    request.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t at = lineEnd + 2;
    // The head ends with an empty line, which has no colon and is skipped. A repeated header name
    // keeps its last value.
    while (at < head.size()) {
        const size_t end = head.find("\r\n", at);
        const std::string line = head.substr(at, end - at);
        at = end + 2;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        for (char& ch : name)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        // The value starts at the first non-space after the colon.
        request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
    }
    if (request.headers.count("content-length"))
        c.readBytes(std::stoul(request.headers["content-length"]), request.body);
    const THttpResponse response = handler(request);
    // Content-Length is always set from the body, and Connection: close tells the client no second
    // request follows. extraHeaders must already end with CR LF, since the blank line follows
    // right after it.
    c.write("HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\nContent-Length: " +
            std::to_string(response.body.size()) + "\r\nConnection: close\r\n" + response.extraHeaders + "\r\n" +
            response.body);
}

TFakeDns::TFakeDns(std::function<std::vector<TDnsOut>(const std::string& query)> handler)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // FOther is bound to a second ephemeral port on loopback; replies marked spoofed go out from
    // it with a different source port.
    FSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    FOther = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    bind(FOther, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t len = sizeof address;
    getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &len);
    FPort = ntohs(address.sin_port);
    FThread = std::thread([this, handler] {
        // The 50 ms poll timeout bounds how long the destructor's FStop waits before join returns.
        while (!FStop) {
            pollfd p{FSocket, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            char buffer[1024];
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            const ssize_t n = recvfrom(FSocket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n <= 0)
                continue;
            // Counts every non-empty datagram, even those for which the handler returns no reply.
            ++FQueries;
            for (const TDnsOut& out : handler(std::string(buffer, size_t(n))))
                sendto(out.spoofed ? FOther : FSocket, out.bytes.data(), out.bytes.size(), 0,
                       reinterpret_cast<sockaddr*>(&from), fromLen);
        }
    });
}

TFakeDns::~TFakeDns()
{
    FStop = true;
    FThread.join();
    ::close(FSocket);
    ::close(FOther);
}

// Each label gets a one-byte length prefix and the name ends with a zero byte: "mx.example.org"
// becomes \x02mx\x07example\x03org\x00. A trailing dot adds no empty label, and an empty name
// gives just the zero byte.
std::string DnsName(const std::string& name)
{
    std::string out;
    size_t start = 0;
    while (start < name.size()) {
        size_t dot = name.find('.', start);
        if (dot == std::string::npos)
            dot = name.size();
        out += char(dot - start);
        out += name.substr(start, dot - start);
        start = dot + 1;
    }
    return out + '\0';
}

std::string DnsRecord(const std::string& owner, int type, const std::string& data)
{
    std::string r = owner;
    // Type and data length are written as two bytes each, high byte first, as DNS requires.
    r += char(type >> 8);
    r += char(type & 0xFF);
    r += std::string("\x00\x01\x00\x00\x0e\x10", 6); // class IN, TTL 3600
    r += char(data.size() >> 8);
    r += char(data.size() & 0xFF);
    return r + data;
}

std::string DnsReplyBytes(const std::string& query, int rcode, const std::vector<std::string>& answers,
                          int idDelta, const std::vector<std::string>& authority,
                          const std::vector<std::string>& additional)
{
    // The reply id is the query's 16-bit id plus idDelta. A non-zero delta yields a reply whose id
    // does not match the query.
    const int id = ((static_cast<unsigned char>(query[0]) << 8) | static_cast<unsigned char>(query[1])) + idDelta;
    std::string r;
    r += char((id >> 8) & 0xFF);
    r += char(id & 0xFF);
    r += char(0x81); // response, recursion desired
    // 0x80 sets recursion available, and rcode fills the low four bits of the second flag byte.
    r += char(0x80 | rcode);
    // Question count is always 1, while each section's count is a zero byte and then the low byte
    // of its size, so one section holds at most 255 records.
    r += std::string("\x00\x01", 2);
    for (const auto* section : {&answers, &authority, &additional}) {
        r += char(0);
        r += char(section->size());
    }
    // Copies everything after the query's 12-byte header, which is the question as the client sent
    // it.
    r += query.substr(12);
    for (const auto* section : {&answers, &authority, &additional})
        for (const std::string& record : *section)
            r += record;
    return r;
}

} // namespace krltest
