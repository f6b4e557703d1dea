#pragma once
// Small servers on 127.0.0.1 for the delivery tests: a listening socket, one
// connection at a time served on a thread, optionally wrapped in TLS with a
// self-signed certificate made here.

#include <openssl/ssl.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace krltest {

// A self-signed certificate (its own CA) for the given DNS name, with its key;
// PEM files written into dir.
struct TTestCert {
    std::string certFile;
    std::string keyFile;
};
TTestCert MakeSelfSignedCert(const std::string& dir, const std::string& dnsName);

// One accepted connection: plain or TLS, line reads and writes.
class TFakeConn {
public:
    explicit TFakeConn(int fd) : FFd(fd) {}
    ~TFakeConn();
    TFakeConn(const TFakeConn&) = delete;
    TFakeConn& operator=(const TFakeConn&) = delete;
    bool startTls(const TTestCert& cert);
    bool write(const std::string& text);
    // A line without its CR LF; false when the peer closed.
    bool readLine(std::string& line);
    // Everything up to and including the marker.
    bool readUntil(const std::string& marker, std::string& text);
    bool readBytes(size_t count, std::string& text);
    void close();
    int fd() const { return FFd; }
    // The TLS session once startTls succeeded, else null.
    SSL* ssl() const { return FSsl; }

private:
    bool fill();
    int FFd;
    SSL_CTX* FCtx = nullptr;
    SSL* FSsl = nullptr;
    std::string FPending;
};

class TFakeServer {
public:
    // Serves connections one after another with handler until destroyed; on
    // ::1 instead of 127.0.0.1 with ipv6 (port() is 0 when that cannot be had).
    explicit TFakeServer(std::function<void(TFakeConn&)> handler, int connections = 1, bool ipv6 = false);
    ~TFakeServer();
    TFakeServer(const TFakeServer&) = delete;
    TFakeServer& operator=(const TFakeServer&) = delete;
    int port() const { return FPort; }

private:
    int FListen = -1;
    int FPort = 0;
    std::thread FThread;
};

// One HTTP request as the fake server read it.
struct THttpRequest {
    std::string method;
    std::string target; // path and query
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};
struct THttpResponse {
    int status = 200;
    std::string body;
    std::string extraHeaders; // whole lines with CR LF
    std::string reason = "Status"; // the status line's text
};
// Reads one request from the connection and writes the handler's response.
void ServeHttp(TFakeConn& c, const std::function<THttpResponse(const THttpRequest&)>& handler);

// A DNS server on 127.0.0.1 (UDP): each query gets the handler's replies; a
// reply marked spoofed goes out from another socket (another source port).
struct TDnsOut {
    std::string bytes;
    bool spoofed = false;
};
class TFakeDns {
public:
    explicit TFakeDns(std::function<std::vector<TDnsOut>(const std::string& query)> handler);
    ~TFakeDns();
    TFakeDns(const TFakeDns&) = delete;
    TFakeDns& operator=(const TFakeDns&) = delete;
    int port() const { return FPort; }
    int queries() const { return FQueries.load(); }

private:
    int FSocket = -1;
    int FOther = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FQueries{0};
    std::thread FThread;
};

// Reply bytes written by hand: header with the query's id, the question copied,
// then the records of each section as given (each a complete resource record).
std::string DnsReplyBytes(const std::string& query, int rcode, const std::vector<std::string>& answers,
                          int idDelta = 0, const std::vector<std::string>& authority = {},
                          const std::vector<std::string>& additional = {});
// A resource record: owner name bytes, type, class IN, TTL, data.
std::string DnsRecord(const std::string& owner, int type, const std::string& data);
// A name in label form ("mx.example.org" -> 2mx7example3org0).
std::string DnsName(const std::string& name);

} // namespace krltest
