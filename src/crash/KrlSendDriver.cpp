/*
 * Builds and drives the progress window of a send and tries the enabled routes in a fixed order:
 * the HTTP upload (custom script or tracker), then SMTP, then the mail program or local agent,
 * then mailto. TSendProgress first shows placeholder areas, OpenRoute rebuilds them for the route
 * being tried, and the callback from Attachments maps file indexes onto those areas, so it must be
 * taken after OpenRoute. The progress window is closed before any desktop hand-off, and only the
 * first two routes or the silent local agent can report Delivered.
 */
#include "crash/KrlSendDriver.h"

#include "crash/KrlHttp.h"
#include "crash/KrlLocalMail.h"
#include "crash/KrlMailClient.h"
#include "crash/KrlNetProbe.h"
#include "crash/KrlSmtp.h"
#include "crash/KrlTrackers.h"
#include "crash/KrlWindows.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

namespace krl {

namespace {

} // namespace

TSendProgress::TSendProgress(const TSendRequest& r, bool withAttachments)
    : fPrepareText(r.prepareText), fLookupText(r.mxLookupText), fConnectText(r.connectText),
      fSendMailText(r.sendMailText), fSendAttText(r.sendAttText), fFinalText(r.finalText)
{
    // A silent send shows nothing unless progressWhenSilent; with no window host fHost stays empty
    // and every later method returns at once.
    if (r.silent && !r.progressWhenSilent)
        return;
    fHost = Windows();
    if (!fHost)
        return;
    // A send in the background, or one the user did not ask for, opens its
    // window without taking the focus.
    fAlert = fHost->CreateProgress(r.progressTitle, !r.silent && !r.background);
    // The steps to come, as placeholders until a route knows its files.
    const bool smtp = r.viaSmtpServer || r.viaSmtpClient;
    fHost->AddProgressArea(fAlert, fPrepareText, 100);
    // With no networked route enabled, only the preparation area is shown; the server lookup area
    // appears only for direct sending to the mail exchangers.
    if (smtp || r.viaHttp || r.tracker != TTracker::None) {
        if (r.viaSmtpServer)
            fHost->AddProgressArea(fAlert, fLookupText, 100);
        fHost->AddProgressArea(fAlert, fConnectText, 100);
        if (smtp)
            fHost->AddProgressArea(fAlert, fSendMailText, 100);
        if (withAttachments)
            fHost->AddProgressArea(fAlert, fSendAttText, 100);
        fHost->AddProgressArea(fAlert, fFinalText, 100);
    }
    fHost->ShowProgress(fAlert);
}

TSendProgress::~TSendProgress() { Close(); }

void TSendProgress::OpenRoute(bool serverLookup, bool mailRoute, const std::vector<TMailAttachment>& files)
{
    if (!fHost)
        return;
    // Areas are indexed from 0 in the order added. Example with a lookup, a mail route and two
    // files: preparation 0, lookup 1, connect 2, mail text 3, files 4 and 5, final 6, so fAreas is
    // 7.
    fHost->ClearProgressAreas(fAlert);
    fHost->AddProgressArea(fAlert, fPrepareText, 500);
    int next = 1;
    if (serverLookup) {
        fHost->AddProgressArea(fAlert, fLookupText, 500);
        ++next;
    }
    fConnectArea = next++;
    // Without a mail text step, mail-text progress is shown on the connection area, which then
    // carries the heavier weight of 5000.
    fMailTextArea = mailRoute ? next : fConnectArea;
    if (mailRoute) {
        fHost->AddProgressArea(fAlert, fConnectText, 500);
        fHost->AddProgressArea(fAlert, fSendMailText, 100);
        ++next;
    } else
        fHost->AddProgressArea(fAlert, fConnectText, 5000);
    fFirstFile = next;
    for (const TMailAttachment& a : files)
        fHost->AddProgressArea(fAlert, fSendAttText, std::int64_t(a.bytes.size() / 16));
    fHost->AddProgressArea(fAlert, fFinalText, 1000);
    fAreas = fFirstFile + int(files.size()) + 1;
    fHost->SetProgress(fAlert, 1, 0); // the preparation is done
}

std::function<void(int, int)> TSendProgress::Attachments() const
{
    if (!fHost)
        return {};
    // The area numbers are copied into the callback when it is made, so a callback taken before a
    // later OpenRoute keeps pointing at the old layout.
    return [host = fHost, alert = fAlert, connect = fConnectArea, mailText = fMailTextArea, first = fFirstFile,
            final = fAreas - 1](int file, int perMille) {
        // Non-negative values are file indexes; ProgressMailText and ProgressFinal pick their
        // areas, and any other negative value means the connection area.
        const int area = file >= 0                    ? first + file
                         : file == ProgressMailText ? mailText
                         : file == ProgressFinal    ? final
                                                    : connect;
        host->SetProgress(alert, area, perMille);
    };
}

void TSendProgress::Finish()
{
    if (fHost)
        fHost->SetProgress(fAlert, fAreas, 1000);
}

void TSendProgress::Close()
{
    if (fHost)
        fHost->CloseProgress(fAlert);
    // Dropping the host makes every later call, including the destructor's Close, do nothing, so
    // the window is closed at most once.
    fHost.reset();
}

namespace {

bool UploadByHttp(const TSendRequest& r, const std::function<void(int, int)>& progress)
{
    // A port of 0 means the default of the scheme: 443 with SSL, else 80.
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
    // Trailing slashes are cut from the URL for tracker uploads and when viaHttp is off; a plain
    // script upload keeps the URL as given.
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
    // Without a tracker the files and uploadFields are posted to the script, with the mail's
    // sender passed along.
    return http.Post(r.mail.sender, r.uploadFields, files);
}

bool SendBySmtp(const TSendRequest& r, const std::function<void(int, int)>& progress)
{
    if (r.mail.recipients.empty())
        return false;
    // Direct sending to the mail exchangers takes precedence; the configured SMTP server is used
    // only when that is off.
    if (r.viaSmtpServer)
        return SendViaSmtpServer(r.mail, nullptr, progress);
    if (!r.viaSmtpClient || r.smtpServer.empty())
        return false;
    const bool login = !r.smtpAccount.empty() || !r.smtpPassword.empty();
    // A port of 0 picks 465 for SSL, 587 for TLS with an account or password, else 25; for example
    // TLS without any login still uses 25.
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
    // Cut 0 is checked to fit and the whole body is known not to fit, so the search keeps low
    // fitting and high failing, assuming longer cuts never get shorter URLs. Example with 10
    // characters: mid 5 fits so low is 5, mid 7 fails so high is 7, then mid 6 decides; the loop
    // ends when high is low plus 1.
    size_t low = 0, high = body.size(); // the longest cut that fits lies in [low, high)
    // When even the empty cut with its cut line is too long, an empty body is returned.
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

TSendResult SendReport(const TSendRequest& r, const TSendWindows& windows, TSendProgress* opened)
{
    std::optional<TSendProgress> own;
    // With no window passed in, one is opened here and closed by its destructor when the function
    // returns.
    TSendProgress& progress = opened ? *opened : own.emplace(r, !r.mail.attachments.empty());
    if (r.viaHttp || r.tracker != TTracker::None) {
        progress.OpenRoute(false, false, r.mail.attachments);
        if (UploadByHttp(r, progress.Attachments())) {
            progress.Finish();
            return TSendResult::Delivered;
        }
    }
    if (r.viaSmtpServer || r.viaSmtpClient) {
        progress.OpenRoute(r.viaSmtpServer, true, r.mail.attachments);
        if (SendBySmtp(r, progress.Attachments())) {
            progress.Finish();
            return TSendResult::Delivered;
        }
    }
    // The progress window is closed before the mail program or mailto handler is invoked, also
    // when they fail.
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
        // With attachments, mailto gets reportText instead of the mail body, since a mailto URL
        // carries no files.
        const WideString body = r.mail.attachments.empty() ? r.mail.body : r.reportText;
        const WideString fitting = MailtoBodyThatFits(r.mail.recipients, r.mail.subject, body, r.savedReportFile);
        if (SendViaMailto(r.mail.recipients, r.mail.subject, fitting))
            return TSendResult::HandedOff;
    }
    // The failure text is shown only for a non-silent send and only when the caller gave a
    // showFailure window.
    if (!r.silent && windows.showFailure)
        windows.showFailure(r.failureText);
    return TSendResult::Failed;
}

} // namespace krl
