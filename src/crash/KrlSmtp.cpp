/*
 * An SMTP client over a non-blocking socket, with optional TLS through OpenSSL, and two ways of
 * sending a message with it. The TSmtp constructor connects and may start implicit TLS. It then
 * greets with EHLO or HELO, requires STARTTLS when TLS is asked for or credentials are given, and
 * logs in with AUTH LOGIN. After that SendMail and then Finalize are called, and the destructor
 * closes whatever stays open. Every send, reply and handshake polls against its own deadline taken
 * from SmtpTimeoutSecs. SendViaSmtp runs one session with progress stages, while SendViaSmtpServer
 * delivers to each recipient's own mail server.
 */
#include "crash/KrlSmtp.h"

#include "crash/KrlCrypt.h"
#include "crash/KrlNetProbe.h"

#include <QString>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <algorithm>
#include <cstring>
#include <cstdint>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace krl {

// Seconds allowed for the connect, for each chunk written, for each whole reply and for the TLS
// handshake.
std::atomic<int> SmtpTimeoutSecs{7};
// Name sent with EHLO/HELO; when empty, the host name is used.
AnsiString SmtpHeloName;
// When non-empty, SendViaSmtp uses it as the sender in place of the message's own.
WideString SmtpSenderOverride;
WideString SmtpReplyToOverride;
// CA file used to verify the server certificate; when empty, OpenSSL's default paths are used.
std::string SmtpCaFile;
std::atomic<bool> SocketLoopbackOnly{false};
// Port used by SendViaSmtpServer for direct delivery.
std::atomic<int> DirectSmtpPort{25};

namespace {

// Largest piece SendText writes in one step; each piece gets its own deadline.
constexpr size_t ChunkSize = 1024;
// Attachment lines sent between two progress reports: 36 lines of 76 characters and CR LF.
constexpr size_t AttachmentBlock = 36 * 78;

// Converts UTF-16 to UTF-8 through QString; credentials are encoded this way before Base64.
std::string Utf8(const WideString& text) { return QString::fromStdU16String(text).toStdString(); }

// The first line of a possibly multi-line reply, trimmed, used in error messages.
AnsiString FirstLine(const AnsiString& reply)
{
    return TrimmedA(reply.substr(0, reply.find("\r\n")));
}

bool ContainsNoCase(const AnsiString& text, const AnsiString& sub)
{
    return FindTextA(sub, text, 1, static_cast<int>(text.size())) > 0;
}

using Clock = std::chrono::steady_clock;

Clock::time_point DeadlineFromNow() { return Clock::now() + std::chrono::seconds(SmtpTimeoutSecs.load()); }

// Waits until the socket is ready for events; false once the deadline passed.
bool WaitForSocket(int fd, short events, Clock::time_point deadline)
{
    while (true) {
        // Remaining time is recomputed on every pass. A poll that returns 0 or is interrupted by
        // EINTR simply loops until the deadline ends it, and a single poll never waits longer than
        // 60 s.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int rc = poll(&p, 1, int(std::min<long long>(left, 60000)));
        if (rc > 0)
            return true;
        if (rc < 0 && errno != EINTR)
            return false;
    }
}

// After an OpenSSL call on the non-blocking socket: waits for what it asks
// for; false for any other outcome or once the deadline passed.
bool WaitForTls(SSL* ssl, int fd, int rc, Clock::time_point deadline)
{
    switch (SSL_get_error(ssl, rc)) {
    case SSL_ERROR_WANT_READ:
        return WaitForSocket(fd, POLLIN, deadline);
    case SSL_ERROR_WANT_WRITE:
        return WaitForSocket(fd, POLLOUT, deadline);
    default:
        // Clears OpenSSL's thread error queue so that stale entries don't affect SSL_get_error on
        // later calls.
        ERR_clear_error();
        return false;
    }
}

// SIGPIPE blocked for this thread while OpenSSL writes to a socket the peer
// may have closed; a pending one is consumed afterwards.
class TNoSigPipe {
public:
    TNoSigPipe()
    {
        sigemptyset(&FSet);
        sigaddset(&FSet, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &FSet, &FOld);
    }
    ~TNoSigPipe()
    {
        timespec zero{0, 0};
        // A zero timeout takes each SIGPIPE that became pending while blocked without waiting, so
        // restoring the old mask can't deliver it.
        while (sigtimedwait(&FSet, nullptr, &zero) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
    }
    TNoSigPipe(const TNoSigPipe&) = delete;
    TNoSigPipe& operator=(const TNoSigPipe&) = delete;

private:
    sigset_t FSet{};
    sigset_t FOld{};
};

} // namespace

// Owns the OpenSSL context and connection; the connection is freed before the context it was made
// from.
struct TSmtp::Tls {
    SSL_CTX* ctx = nullptr;
    SSL* ssl = nullptr;
    ~Tls()
    {
        if (ssl)
            SSL_free(ssl);
        if (ctx)
            SSL_CTX_free(ctx);
    }
};

// A reply is complete when it ends in CR LF and its last line has a space after the three-digit
// code; "250-" lines keep it open. "250-HELLO\r\n250 OK\r\n" has its last line at 11, and
// reply[14] is ' ', so it is complete.
bool ReplyComplete(const AnsiString& reply)
{
    if (reply.size() <= 2 || reply.compare(reply.size() - 2, 2, "\r\n") != 0)
        return false;
    // The search starts before the final CR LF, so it finds the break in front of the last line.
    size_t start = reply.rfind("\r\n", reply.size() - 3);
    start = start == AnsiString::npos ? 0 : start + 2;
    return reply.size() - start > 3 && reply[start + 3] == ' ';
}

TSmtp::TSmtp(const AnsiString& server, int port, bool ssl, bool tls, const WideString& userName,
             const WideString& password)
    : FServer(server)
{
    // Default ports: 465 for implicit TLS, 587 for STARTTLS with credentials, otherwise 25;
    // STARTTLS without credentials therefore uses 25.
    if (port == 0)
        port = ssl ? 465 : (tls && (!userName.empty() || !password.empty()) ? 587 : 25);
    if (!connectTo(server, port))
        return;
    // Implicit TLS starts before the server's greeting is read.
    if (ssl && !NegotiateTls()) {
        FLastErrorStr = "SSL failed";
        return;
    }
    AnsiString name = SmtpHeloName;
    if (name.empty()) {
        char host[256] = {};
        // The buffer is zeroed and one byte is kept back, so the name stays terminated even if it
        // is truncated.
        gethostname(host, sizeof host - 1);
        name = host;
    }
    AnsiString reply;
    if (!greet(name, reply))
        return;
    // From here on the session is open and ends with QUIT in Finalize or the destructor.
    FServerOk = true;
    // STARTTLS must stand as a whole EHLO line, which is why the search includes the CR LF after
    // it.
    bool tlsOffered = !ssl && (ContainsNoCase(reply, "250-STARTTLS\r\n") || ContainsNoCase(reply, "250 STARTTLS\r\n"));
    bool hasCredentials = !userName.empty() || !password.empty();
    // TLS is required, not opportunistic, when asked for or when a password is to be sent.
    if (!ssl && (tls || hasCredentials)) {
        if (!tlsOffered) {
            FLastErrorStr = "TLS failed";
            return;
        }
        if (!Transact("STARTTLS", "220", reply) || !NegotiateTls()) {
            FLastErrorStr = "TLS failed";
            return;
        }
        // The server drops the earlier EHLO state after STARTTLS, so capabilities are read again;
        // authenticate parses this new reply.
        if (!Transact("EHLO " + name, "250", reply) && !Transact("HELO " + name, "250", reply)) {
            FLastErrorStr = "2nd HELO failed (" + FirstLine(reply) + ")";
            return;
        }
    }
    // Only authenticate can clear this, so a server that offers no AUTH LOGIN leaves the session
    // ready without a login.
    FAuthOk = true;
    authenticate(userName, password, reply);
}

bool TSmtp::connectTo(const AnsiString& server, int port)
{
    FSocket = ConnectTcp(server, port, SmtpTimeoutSecs.load() * 1000, &FLastErrorStr);
    if (FSocket < 0)
        return false;
    // Every wait below (handshake, write, reply) polls against its own deadline.
    fcntl(FSocket, F_SETFL, fcntl(FSocket, F_GETFL) | O_NONBLOCK);
    return true;
}

// Reads the 220 greeting, then tries EHLO and falls back to HELO; reply keeps the last answer for
// the caller and for error text.
bool TSmtp::greet(const AnsiString& name, AnsiString& reply)
{
    if (!ReadReply("220", reply) ||
        (!Transact("EHLO " + name, "250", reply) && !Transact("HELO " + name, "250", reply))) {
        FLastErrorStr = "HELO failed (" + FirstLine(reply) + ")";
        return false;
    }
    return true;
}

void TSmtp::authenticate(const WideString& userName, const WideString& password, AnsiString reply)
{
    // reply is a copy. Turning '-' and '=' into spaces lets "250-AUTH=LOGIN PLAIN" match the same
    // pattern as "250 AUTH LOGIN".
    for (char& ch : reply)
        if (ch == '-' || ch == '=')
            ch = ' ';
    int at = FindTextA("\r\n250 AUTH", reply, 1, static_cast<int>(reply.size()));
    if (at <= 0)
        return;
    // at is a 1-based position of the CR, so index at+1 skips the CR LF. The trailing space added
    // below lets the last listed mechanism match " LOGIN ".
    AnsiString line = reply.substr(static_cast<size_t>(at) + 1);
    line = line.substr(0, line.find("\r\n")) + " ";
    if (!ContainsNoCase(line, " LOGIN ") || (userName.empty() && password.empty()))
        return;
    // Credentials are never sent over a connection without TLS.
    if (!FSslOk) {
        FAuthOk = false;
        FLastErrorStr = "Authentication failed (no TLS)";
        return;
    }
    // The server prompts with 334 for the user name and the password, each sent as Base64 of
    // UTF-8; 235 means the login was accepted.
    FAuthOk = Transact("AUTH LOGIN", "334", reply) && Transact(Base64EncodeStr(Utf8(userName)), "334", reply) &&
              Transact(Base64EncodeStr(Utf8(password)), "235", reply);
    if (!FAuthOk)
        FLastErrorStr = "Authentication failed (" + FirstLine(reply) + ")";
}

// Requires TLS 1.2 or newer and a certificate that chains to the configured CAs and matches the
// server name. Brackets around an address literal are stripped first. SNI is set only for names
// that are not IP literals. FSslOk becomes true only after the handshake completes.
bool TSmtp::NegotiateTls()
{
    FTls = std::make_unique<Tls>();
    FTls->ctx = SSL_CTX_new(TLS_client_method());
    if (!FTls->ctx)
        return false;
    SSL_CTX_set_min_proto_version(FTls->ctx, TLS1_2_VERSION);
    SSL_CTX_set_verify(FTls->ctx, SSL_VERIFY_PEER, nullptr);
    bool trusted = SmtpCaFile.empty() ? SSL_CTX_set_default_verify_paths(FTls->ctx) == 1
                                      : SSL_CTX_load_verify_locations(FTls->ctx, SmtpCaFile.c_str(), nullptr) == 1;
    if (!trusted)
        return false;
    FTls->ssl = SSL_new(FTls->ctx);
    AnsiString name = FServer;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    if (!FTls->ssl || SSL_set_fd(FTls->ssl, FSocket) != 1 || SSL_set1_host(FTls->ssl, name.c_str()) != 1)
        return false;
    in_addr numeric{};
    in6_addr numeric6{};
    if (inet_pton(AF_INET, name.c_str(), &numeric) != 1 && inet_pton(AF_INET6, name.c_str(), &numeric6) != 1)
        SSL_set_tlsext_host_name(FTls->ssl, name.c_str());
    // The whole handshake gets the time of one reply.
    const auto deadline = DeadlineFromNow();
    TNoSigPipe guard;
    int rc;
    // On the non-blocking socket SSL_connect asks to read or write again; each such request waits
    // against the one deadline.
    while ((rc = SSL_connect(FTls->ssl)) != 1)
        if (!WaitForTls(FTls->ssl, FSocket, rc, deadline))
            return false;
    FSslOk = true;
    return true;
}

// Each chunk must be taken by the server within SmtpTimeoutSecs.
bool TSmtp::SendText(const AnsiString& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const size_t n = std::min(ChunkSize, text.size() - done);
        const auto deadline = DeadlineFromNow();
        long sent;
        if (FSslOk) {
            TNoSigPipe guard;
            int rc;
            while ((rc = SSL_write(FTls->ssl, text.data() + done, static_cast<int>(n))) <= 0)
                if (!WaitForTls(FTls->ssl, FSocket, rc, deadline))
                    return false;
            sent = rc;
        } else {
            // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; EAGAIN waits for the socket
            // to become writable and EINTR retries.
            while ((sent = ::send(FSocket, text.data() + done, n, MSG_NOSIGNAL)) < 0)
                if (errno != EINTR && (errno != EAGAIN || !WaitForSocket(FSocket, POLLOUT, deadline)))
                    return false;
        }
        // A write that reports nothing sent counts as a failure rather than looping forever.
        if (sent <= 0)
            return false;
        done += static_cast<size_t>(sent);
    }
    return true;
}

// Adds CR LF to the command. If sending fails, reply is left empty and the result is false.
bool TSmtp::Transact(const AnsiString& command, const char* expectedCode, AnsiString& reply)
{
    reply.clear();
    if (!SendText(command + "\r\n"))
        return false;
    return ReadReply(expectedCode, reply);
}

// Returns the bytes read. It gives 0 when the peer closes, either by a TLS close notify or by recv
// returning 0, and -1 on an error or timeout.
long TSmtp::receive(char* buffer, size_t size, std::chrono::steady_clock::time_point deadline)
{
    if (FSslOk) {
        TNoSigPipe guard;
        int n;
        while ((n = SSL_read(FTls->ssl, buffer, static_cast<int>(size))) <= 0) {
            if (SSL_get_error(FTls->ssl, n) == SSL_ERROR_ZERO_RETURN) {
                ERR_clear_error();
                return 0;
            }
            if (!WaitForTls(FTls->ssl, FSocket, n, deadline))
                return -1;
        }
        return n;
    }
    long n;
    while ((n = ::recv(FSocket, buffer, size, 0)) < 0)
        if (errno != EINTR && (errno != EAGAIN || !WaitForSocket(FSocket, POLLIN, deadline)))
            return -1;
    return n;
}

// A close, or no complete reply within SmtpTimeoutSecs (also when it comes
// a byte at a time, and also when a TLS record does), is a failure.
bool TSmtp::ReadReply(const char* expectedCode, AnsiString& reply)
{
    reply.clear();
    if (FSocket < 0)
        return false;
    // One deadline covers the whole reply, so a reply that trickles in still fails once the time
    // is used up.
    const auto deadline = DeadlineFromNow();
    char buffer[4096];
    while (!ReplyComplete(reply)) {
        const long n = receive(buffer, sizeof buffer, deadline);
        if (n <= 0)
            return false;
        reply.append(buffer, static_cast<size_t>(n));
        // A reply over 1 MiB is treated as a failure.
        if (reply.size() > (1u << 20))
            return false;
    }
    // Only the code of the first line is compared with the expected one.
    return reply.compare(0, 3, expectedCode) == 0;
}

bool TSmtp::SendMail(const TMailMessage& message, const TAttachmentProgress& progress)
{
    if (!FAuthOk)
        return false;
    AnsiString reply;
    // A refusal keeps the server's own reason.
    if (!Transact("MAIL FROM:" + EncodeMailAddress(message.sender, false), "250", reply)) {
        FLastErrorStr = "MAIL FROM failed (" + FirstLine(reply) + ")";
        return false;
    }
    WideString list = message.recipients;
    NormalizeAddressList(list);
    int accepted = 0;
    AnsiString refusal;
    size_t start = 0;
    // Splits the normalized list at commas, skipping empty parts and parts that don't encode; the
    // loop ends once start passes the last comma.
    while (start <= list.size()) {
        size_t end = list.find(u',', start);
        if (end == WideString::npos)
            end = list.size();
        WideString address = TrimmedW(list.substr(start, end - start));
        AnsiString encoded = EncodeMailAddress(address, false);
        if (!address.empty() && !encoded.empty()) {
            if (Transact("RCPT TO:" + encoded, "250", reply))
                ++accepted;
            else if (refusal.empty())
                refusal = "RCPT TO failed (" + FirstLine(reply) + ")";
        }
        start = end + 1;
    }
    // Fails when every recipient was refused or none could be encoded, reporting the first refusal
    // if there was one.
    if (accepted == 0) {
        FLastErrorStr = refusal.empty() ? AnsiString("No recipient") : refusal;
        return false;
    }
    std::vector<std::pair<size_t, size_t>> attachments;
    // Each pair is the [start, end) range of one attachment's encoded body in text, in the same
    // order as message.attachments.
    AnsiString text = ComposeMailMessage(message, &attachments);
    if (text.empty())
        return false;
    if (!Transact("DATA", "354", reply)) {
        FLastErrorStr = "DATA failed (" + FirstLine(reply) + ")";
        return false;
    }
    // From here the data must be ended with a lone dot, either by Finalize or by the destructor.
    FFinalNeeded = true;
    // Each piece starts a line. Base64 lines never start with a dot.
    size_t done = 0;
    for (size_t i = 0; i < attachments.size(); ++i) {
        const auto [start, end] = attachments[i];
        if (!SendText(DotStuffed(text.substr(done, start - done))))
            return false;
        const size_t size = message.attachments[i].bytes.size();
        size_t sent = start;
        // A do-while, so even an empty attachment body reports its progress once.
        do {
            const size_t n = std::min(AttachmentBlock, end - sent);
            if (n > 0 && !SendText(text.substr(sent, n)))
                return false;
            sent += n;
            if (progress) {
                // Every line of 76 characters carries 57 bytes of the file.
                const std::uint64_t bytes = std::min<std::uint64_t>(size, (sent - start) / 78 * 57);
                progress(int(i), sent == end || size == 0 ? 1000 : int(bytes * 1000 / size));
            }
        } while (sent < end);
        done = end;
    }
    // The closing dot is not part of this; Finalize sends it.
    return SendText(DotStuffed(text.substr(done)));
}

bool TSmtp::Finalize()
{
    bool result = true;
    AnsiString reply;
    if (FFinalNeeded && !FFinalDone) {
        FFinalDone = true;
        // "\r\n." plus the CR LF that Transact appends forms the line with a single dot that ends
        // the data.
        result = Transact("\r\n.", "250", reply);
        if (!result)
            FLastErrorStr = "The message was not accepted (" + FirstLine(reply) + ")";
    }
    // The mail is the server's once it took the data: what QUIT gets does not
    // undo that (a sender who thought otherwise would deliver it twice).
    if (FServerOk && !FQuitDone) {
        FQuitDone = true;
        Transact("QUIT", "221", reply);
    }
    return result;
}

// Completes any data phase that is still open, sends RSET and QUIT if no QUIT went out yet, and
// shuts TLS down before the socket is closed.
TSmtp::~TSmtp()
{
    AnsiString reply;
    if (FFinalNeeded && !FFinalDone)
        Transact("\r\n.", "250", reply);
    if (FServerOk && !FQuitDone) {
        Transact("RSET", "250", reply);
        Transact("QUIT", "221", reply);
    }
    if (FTls && FTls->ssl && FSslOk) {
        TNoSigPipe guard;
        SSL_shutdown(FTls->ssl);
        ERR_clear_error();
    }
    FTls.reset();
    if (FSocket >= 0)
        close(FSocket);
}

// The sender comes from the override, or else the message, or else the first normalized recipient.
bool SendViaSmtp(const TMailMessage& message, const AnsiString& server, int port, bool ssl, bool tls,
                 const WideString& account, const WideString& password, std::string* error,
                 const TAttachmentProgress& progress)
{
    TMailMessage mail = message;
    if (!SmtpSenderOverride.empty())
        mail.sender = SmtpSenderOverride;
    else if (mail.sender.empty()) {
        WideString recipients = mail.recipients;
        NormalizeAddressList(recipients);
        mail.sender = NthPartW(recipients, 1, ',');
    }
    if (!SmtpReplyToOverride.empty())
        mail.replyTo = SmtpReplyToOverride;
    TSmtp smtp(server, port, ssl, tls, account, password);
    const auto stage = [&](int which) {
        if (progress)
            progress(which, 0);
    };
    bool sent = smtp.ready();
    if (sent)
        stage(ProgressMailText);
    // Each step runs only after the one before it succeeded; the error text is taken from the
    // session whatever the outcome.
    sent = sent && smtp.SendMail(mail, progress);
    if (sent)
        stage(ProgressFinal);
    sent = sent && smtp.Finalize();
    if (error)
        *error = smtp.lastError();
    return sent;
}

// One session per recipient with that recipient's mail server, without TLS or login. It returns
// true if any delivery succeeded. The error keeps the message of the last failure.
bool SendViaSmtpServer(const TMailMessage& message, std::string* error, const TAttachmentProgress& progress)
{
    WideString list = message.recipients;
    NormalizeAddressList(list);
    bool anySent = false;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(u',', start);
        if (end == WideString::npos)
            end = list.size();
        const WideString address = TrimmedW(list.substr(start, end - start));
        start = end + 1;
        AnsiString bare = EncodeMailAddress(address, false);
        // Fewer than 3 characters leaves nothing between the first and last characters, which are
        // stripped for the server lookup.
        if (bare.size() < 3)
            continue;
        const AnsiString server = FindMailServer(bare.substr(1, bare.size() - 2));
        if (server.empty()) {
            if (error)
                *error = "Server not found (no mail server for " + bare + ")";
            continue;
        }
        if (progress)
            progress(ProgressConnecting, 0);
        TMailMessage one = message;
        one.recipients = address;
        if (one.sender.empty())
            one.sender = address;
        // The call comes before || anySent, so every recipient is tried even after an earlier
        // success.
        anySent = SendViaSmtp(one, server, DirectSmtpPort, false, false, {}, {}, error, progress) || anySent;
    }
    return anySent;
}

} // namespace krl
