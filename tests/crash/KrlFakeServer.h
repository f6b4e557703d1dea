#pragma once
// Small servers on 127.0.0.1 for the delivery tests: a listening socket, one
// connection at a time served on a thread, optionally wrapped in TLS with a
// self-signed certificate made here.

#include <openssl/ssl.h>

#include <functional>
#include <string>
#include <thread>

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

private:
    bool fill();
    int FFd;
    SSL_CTX* FCtx = nullptr;
    SSL* FSsl = nullptr;
    std::string FPending;
};

class TFakeServer {
public:
    // Serves connections one after another with handler until destroyed.
    explicit TFakeServer(std::function<void(TFakeConn&)> handler, int connections = 1);
    ~TFakeServer();
    TFakeServer(const TFakeServer&) = delete;
    TFakeServer& operator=(const TFakeServer&) = delete;
    int port() const { return FPort; }

private:
    int FListen = -1;
    int FPort = 0;
    std::thread FThread;
};

} // namespace krltest
