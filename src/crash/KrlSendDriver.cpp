#include "crash/KrlSendDriver.h"

#include "crash/KrlHttp.h"
#include "crash/KrlLocalMail.h"
#include "crash/KrlMailClient.h"
#include "crash/KrlNetProbe.h"
#include "crash/KrlSmtp.h"
#include "crash/KrlTrackers.h"
#include "crash/KrlWindows.h"

#include <algorithm>
#include <functional>

namespace krl {

namespace {

// The progress window of one send, through the window host; nothing without
// one. Each route has an area for its connection and one per attachment,
// weighted by the attachment's size, and the send ends with a final area.
class TSendProgress {
public:
    explicit TSendProgress(const TSendRequest& r)
    {
        if (r.silent && !r.progressWhenSilent)
            return;
        fHost = Windows();
        if (!fHost)
            return;
        // A send in the background, or one the user did not ask for, opens its
        // window without taking the focus.
        fAlert = fHost->CreateProgress(r.progressTitle, !r.silent && !r.background);
        const bool http = r.viaHttp || r.tracker != TTracker::None;
        const bool smtp = r.viaSmtpServer || r.viaSmtpClient;
        fFiles = int(r.mail.attachments.size());
        int next = 0;
        const auto route = [&](const WideString& text) {
            const int first = next;
            fHost->AddProgressArea(fAlert, text, 1000);
            ++next;
            for (const TMailAttachment& a : r.mail.attachments) {
                fHost->AddProgressArea(fAlert, r.sendAttText, std::max<std::int64_t>(1, std::int64_t(a.bytes.size() / 16)));
                ++next;
            }
            return first;
        };
        if (http)
            fHttpArea = route(r.connectText);
        if (smtp)
            fSmtpArea = route(r.sendMailText);
        fHost->AddProgressArea(fAlert, r.finalText, 100);
    }
    ~TSendProgress() { Close(); }
    TSendProgress(const TSendProgress&) = delete;
    TSendProgress& operator=(const TSendProgress&) = delete;

    void Enter(int area)
    {
        if (fHost && area >= 0)
            fHost->SetProgress(fAlert, area, 0);
    }
    // A route given up: its last area full.
    void Done(int route)
    {
        if (fHost && route >= 0)
            fHost->SetProgress(fAlert, route + fFiles, 1000);
    }
    // Progress of attachment `file` of the route whose first area is `route`;
    // file -1 is the route's own area (its connection).
    std::function<void(int, int)> Attachments(int route)
    {
        if (!fHost || route < 0)
            return {};
        return [host = fHost, alert = fAlert, route](int file, int perMille) {
            host->SetProgress(alert, route + 1 + file, perMille);
        };
    }
    void Close()
    {
        if (fHost)
            fHost->CloseProgress(fAlert);
        fHost.reset();
    }
    int httpArea() const { return fHttpArea; }
    int smtpArea() const { return fSmtpArea; }

private:
    std::shared_ptr<TKrlWindows> fHost;
    int fAlert = 0;
    int fFiles = 0;
    int fHttpArea = -1;
    int fSmtpArea = -1;
};

bool UploadByHttp(const TSendRequest& r, const std::function<void(int, int)>& progress)
{
    const int port = r.httpPort != 0 ? r.httpPort : (r.httpSsl ? 443 : 80);
    if (r.httpUrl.empty() || HostOfUrl(r.httpUrl).empty()) {
        RecordHttpFailure("Server not found (no server given)");
        return false;
    }
    if (!IsHttpServerReachable(HostOfUrl(r.httpUrl), port, r.httpSsl)) {
        RecordHttpFailure("No connection to server");
        return false;
    }
    AnsiString url = r.httpUrl;
    if (!r.viaHttp || r.tracker != TTracker::None)
        while (!url.empty() && url.back() == '/')
            url.pop_back();
    THttp http(url, r.httpSsl, port, r.httpAccount, r.httpPassword);
    http.SetUploadProgress(progress);
    std::vector<THttpFile> files;
    for (size_t i = 0; i < r.mail.attachments.size(); ++i)
        files.push_back({i < r.attachmentFields.size() ? r.attachmentFields[i] : WideString(),
                         r.mail.attachments[i].sendAs, r.mail.attachments[i].bytes});
    TTrackerClient tracker(http, r.trackerAccount, r.trackerPassword);
    tracker.SetProgress(progress);
    switch (r.tracker) {
    case TTracker::FogBugz:
        return tracker.UploadBugToFogBugz(r.issue, r.uploadFields, files);
    case TTracker::BugZilla:
        return tracker.UploadBugToBugZilla(r.issue, files);
    case TTracker::Mantis:
        return tracker.UploadBugToMantis(r.issue, files);
    case TTracker::None:
        break;
    }
    return http.Post(r.mail.sender, r.uploadFields, files);
}

bool SendBySmtp(const TSendRequest& r, const std::function<void(int, int)>& progress)
{
    if (r.mail.recipients.empty())
        return false;
    if (r.viaSmtpServer)
        return SendViaSmtpServer(r.mail, nullptr, progress);
    if (!r.viaSmtpClient || r.smtpServer.empty())
        return false;
    const bool login = !r.smtpAccount.empty() || !r.smtpPassword.empty();
    const int port = r.smtpPort != 0 ? r.smtpPort : (r.smtpSsl ? 465 : (r.smtpTls && login ? 587 : 25));
    return IsInternetReachable(r.smtpServer, port) &&
           SendViaSmtp(r.mail, r.smtpServer, port, r.smtpSsl, r.smtpTls, r.smtpAccount, r.smtpPassword, nullptr,
                       progress);
}

} // namespace

WideString MailtoBodyThatFits(const WideString& recipients, const WideString& subject, const WideString& body,
                              const WideString& savedFile)
{
    const bool semicolons = MailtoHandlerIsOutlook();
    const auto fits = [&](const WideString& text) {
        return MailtoUrl(recipients, subject, text, semicolons).size() <= MailtoUrlLimit;
    };
    if (fits(body))
        return body;
    size_t low = 0, high = body.size(); // the longest cut that fits lies in [low, high)
    if (!fits(TruncatedMailBody(body, 0, savedFile)))
        return {};
    while (high - low > 1) {
        const size_t mid = low + (high - low) / 2;
        if (fits(TruncatedMailBody(body, mid, savedFile)))
            low = mid;
        else
            high = mid;
    }
    return TruncatedMailBody(body, low, savedFile);
}

TSendResult SendReport(const TSendRequest& r, const TSendWindows& windows)
{
    TSendProgress progress(r);
    if (r.viaHttp || r.tracker != TTracker::None) {
        progress.Enter(progress.httpArea());
        if (UploadByHttp(r, progress.Attachments(progress.httpArea())))
            return TSendResult::Delivered;
        progress.Done(progress.httpArea());
    }
    if (r.viaSmtpServer || r.viaSmtpClient) {
        progress.Enter(progress.smtpArea());
        if (SendBySmtp(r, progress.Attachments(progress.smtpArea())))
            return TSendResult::Delivered;
        progress.Done(progress.smtpArea());
    }
    progress.Close();
    if (r.viaMailClient) {
        // Without windows the local mail agent takes the mail; the desktop's
        // mail program only gets it to look at: handed off, never sent.
        if (r.silent && SendViaLocalAgent(r.mail))
            return TSendResult::Delivered;
        if (!r.silent && SendViaMailClient(r.mail.recipients, r.mail.subject, r.mail.body, r.mail.attachments))
            return TSendResult::HandedOff;
    }
    if (r.viaMailto && !r.silent) {
        const WideString body = r.mail.attachments.empty() ? r.mail.body : r.reportText;
        const WideString fitting = MailtoBodyThatFits(r.mail.recipients, r.mail.subject, body, r.savedReportFile);
        if (SendViaMailto(r.mail.recipients, r.mail.subject, fitting))
            return TSendResult::HandedOff;
    }
    if (!r.silent && windows.showFailure)
        windows.showFailure(r.failureText);
    return TSendResult::Failed;
}

} // namespace krl
