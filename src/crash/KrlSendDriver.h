#pragma once
// The sending driver: tries the enabled routes in order (mail program,
// mailto, SMTP, HTTP upload) until one delivers, shows the failure text when
// none did. A hand-off to the mail program never counts as delivered.

#include "crash/KrlHttp.h"
#include "crash/KrlMailText.h"

#include <functional>
#include <string>
#include <vector>

namespace krl {

struct TSendRequest {
    TMailMessage mail;      // sender, recipients, subject, body, attachments
    bool silent = false;    // no user interface may be shown
    bool viaMailClient = false;
    bool viaMailto = false;
    bool viaSmtpClient = false;
    AnsiString smtpServer;
    int smtpPort = 25;
    bool smtpSsl = false;
    bool smtpTls = false;
    WideString smtpAccount, smtpPassword;
    bool viaHttp = false;
    AnsiString httpUrl;
    int httpPort = 80;
    bool httpSsl = false;
    WideString httpAccount, httpPassword;
    WideString failureText; // shown when every route failed
    WideString savedReportFile; // named in a cut mailto body
};

enum class TSendResult { Failed, HandedOff, Delivered };

// Windows of the driver; each may be left empty.
struct TSendWindows {
    std::function<void(const WideString& text)> showFailure;
};

// Limit of a mailto body in characters.
constexpr size_t MailtoBodyLimit = 1500;

TSendResult SendReport(const TSendRequest& request, const TSendWindows& windows);

} // namespace krl
