#pragma once
// Blocking SMTP client for bug-report mail: POSIX TCP socket, implicit TLS or
// STARTTLS through OpenSSL (chain and host name always verified, TLS 1.2 at
// least), AUTH LOGIN only over TLS.

#include "crash/KrlMailText.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace krl {

// Seconds to wait for the connection and for each reply.
extern std::atomic<int> SmtpTimeoutSecs;
// Name sent with EHLO/HELO; the host name when empty.
extern AnsiString SmtpHeloName;
// When set, the sender and the reply-to address of every mail sent by SMTP.
extern WideString SmtpSenderOverride;
extern WideString SmtpReplyToOverride;
// Told attachment index and per mille while an attachment's lines are sent;
// the stages before and after the attachments by the negative indexes below,
// as the route reaches them.
using TAttachmentProgress = std::function<void(int file, int perMille)>;
constexpr int ProgressConnecting = -1; // the server is known: connecting to it
constexpr int ProgressMailText = -2;   // connected: the envelope and the mail's text
constexpr int ProgressFinal = -3;      // the mail is written: ending the data

// A file of trusted CA certificates used instead of the system store (tests).
extern std::string SmtpCaFile;
// When set, connections go only to 127.0.0.1 and ::1 (the test build sets it).
extern std::atomic<bool> SocketLoopbackOnly;
// The port of the recipients' own mail servers in SMTP-server mode.
extern std::atomic<int> DirectSmtpPort;

class TSmtp {
public:
    TSmtp(const AnsiString& server, int port, bool ssl, bool tls, const WideString& userName,
          const WideString& password);
    ~TSmtp();
    TSmtp(const TSmtp&) = delete;
    TSmtp& operator=(const TSmtp&) = delete;

    bool ready() const { return FAuthOk; }
    const std::string& lastError() const { return FLastErrorStr; }
    bool tlsActive() const { return FSslOk; }

    // Envelope and the whole message; true when DATA was accepted and written.
    bool SendMail(const TMailMessage& message, const TAttachmentProgress& progress = {});
    // Ends the data and quits; true when the server took the data (250),
    // whatever it answers to QUIT.
    bool Finalize();

private:
    struct Tls;
    bool connectTo(const AnsiString& server, int port);
    bool greet(const AnsiString& name, AnsiString& reply);
    void authenticate(const WideString& userName, const WideString& password, AnsiString reply);
    bool NegotiateTls();
    bool SendText(const AnsiString& text);
    bool Transact(const AnsiString& command, const char* expectedCode, AnsiString& reply);
    bool ReadReply(const char* expectedCode, AnsiString& reply);
    long receive(char* buffer, size_t size, std::chrono::steady_clock::time_point deadline);

    AnsiString FServer;
    int FSocket = -1;
    std::unique_ptr<Tls> FTls;
    bool FServerOk = false;
    bool FSslOk = false;
    bool FAuthOk = false;
    bool FFinalNeeded = false;
    bool FFinalDone = false;
    bool FQuitDone = false;
    std::string FLastErrorStr;
};

// True for a complete reply: ends with CR LF and its last line has a space as
// fourth character.
bool ReplyComplete(const AnsiString& reply);

// One connection for all recipients; false when the mail was not confirmed.
// SmtpSenderOverride and SmtpReplyToOverride apply; a mail without a sender
// goes out in the name of its first recipient.
bool SendViaSmtp(const TMailMessage& message, const AnsiString& server, int port, bool ssl, bool tls,
                 const WideString& account, const WideString& password, std::string* error = nullptr,
                 const TAttachmentProgress& progress = {});
// SMTP-server mode: every recipient is mailed on its own, straight to the mail
// exchanger of its domain (plain, no login); true when at least one recipient
// was mailed.
bool SendViaSmtpServer(const TMailMessage& message, std::string* error = nullptr,
                       const TAttachmentProgress& progress = {});

} // namespace krl
