#pragma once
// The sending driver: tries the enabled routes in order (HTTP upload to a
// tracker or a script, SMTP, the mail program, mailto) until one delivers, and
// shows the failure text when none did. A hand-off to the mail program never
// counts as delivered.

#include "crash/KrlHttp.h"
#include "crash/KrlMailText.h"
#include "crash/KrlTrackers.h"
#include "crash/KrlWindows.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace krl {

enum class TTracker { None, FogBugz, BugZilla, Mantis };

struct TSendRequest {
    TMailMessage mail;      // sender, recipients, subject, body, attachments
    std::vector<WideString> attachmentFields; // form-field name of each attachment
    WideString reportText;  // the mailto body when the attachments cannot go along
    bool silent = false;    // no user interface may be shown
    bool background = false; // sent on a thread of its own while the program goes on
    bool progressWhenSilent = false;
    WideString progressTitle;
    // texts of the progress areas
    WideString prepareText, mxLookupText, connectText, sendMailText, sendAttText, finalText;
    bool viaMailClient = false; // the desktop's mail program, or the local agent when silent
    bool viaMailto = false;
    bool viaSmtpServer = false; // straight to the recipients' mail exchangers
    bool viaSmtpClient = false;
    AnsiString smtpServer;
    int smtpPort = 25;
    bool smtpSsl = false;
    bool smtpTls = false;
    WideString smtpAccount, smtpPassword;
    bool viaHttp = false; // the custom upload script
    TTracker tracker = TTracker::None;
    AnsiString httpUrl;
    int httpPort = 80;
    bool httpSsl = false;
    WideString httpAccount, httpPassword;
    WideString trackerAccount, trackerPassword;
    TTrackerIssue issue;
    std::vector<std::pair<WideString, WideString>> uploadFields;
    WideString failureText; // shown when every route failed
    WideString savedReportFile; // the file holding the report, named in a cut mailto body; empty: none
};

enum class TSendResult { Failed, HandedOff, Delivered };

// Windows of the driver; each may be left empty.
struct TSendWindows {
    std::function<void(const WideString& text)> showFailure;
};

// The progress window of one send, through the window host; nothing without
// one, or in a silent send unless progressWhenSilent.
class TSendProgress {
public:
    // Opened before the attachments are prepared: the preparation, then the
    // steps of the routes that carry files as placeholders.
    TSendProgress(const TSendRequest& r, bool withAttachments);
    ~TSendProgress();
    TSendProgress(const TSendProgress&) = delete;
    TSendProgress& operator=(const TSendProgress&) = delete;
    // A route begins: the preparation, the mail-server lookup, the connection
    // (and the mail text), one area per file weighted by its size and the
    // final step, rebuilt with their weights; the preparation is done.
    void OpenRoute(bool serverLookup, bool mailRoute, const std::vector<TMailAttachment>& files);
    // Progress of file `file` of the open route; the negative indexes of
    // TAttachmentProgress are its connection, mail text and final step.
    std::function<void(int, int)> Attachments() const;
    // The route delivered: the whole bar.
    void Finish();
    void Close();

private:
    std::shared_ptr<TKrlWindows> fHost;
    int fAlert = 0;
    int fConnectArea = 1, fMailTextArea = 1, fFirstFile = 2, fAreas = 0;
    WideString fPrepareText, fLookupText, fConnectText, fSendMailText, fSendAttText, fFinalText;
};

// A mailto URL is cut to this length.
constexpr size_t MailtoUrlLimit = 32766;

// Sends through the routes; the progress window opened for the send, or one of its own.
TSendResult SendReport(const TSendRequest& request, const TSendWindows& windows, TSendProgress* progress = nullptr);

// The body that keeps MailtoUrl within MailtoUrlLimit: the whole body when it
// fits, else the longest start of it that fits with the cut line.
WideString MailtoBodyThatFits(const WideString& recipients, const WideString& subject, const WideString& body,
                              const WideString& savedFile);

} // namespace krl
