/*
 * Sends a bug report through the configured channels: mail client, mailto, SMTP, HTTP upload and
 * bug trackers. SendRequestOfSettings turns the settings into a TSendRequest. SendNow writes the
 * attachments into the work folder, reads them into the request, calls SendReport, wipes the
 * passwords and deletes its work files. The attachments are a copy of the bug-report file holding
 * this report, a PNG screenshot and any additional files. SendBugReportNow runs SendNow either on
 * the calling thread or on a detached thread counted in gSendsRunning, so WaitForBackgroundSends
 * can wait for all of them. InstallSendService plugs this in as the report's sendBugReport
 * service.
 */
#include "crash/KrlSendBugReport.h"

#include "crash/KrlBitmap.h"
#include "crash/KrlBugReportFile.h"
#include "crash/KrlExceptInfo.h"
#include "crash/KrlFields.h"
#include "crash/KrlReport.h"
#include "crash/KrlStoredPassword.h"
#include "crash/KrlTools.h"
#include "crash/KrlWindows.h"
#include "platform/SaveFile.h"
#include "platform/ScopeGuards.h"

#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <utility>

namespace krl {

namespace {

// gSendsRunning counts background sends that have not finished. It changes only under gSendsLock,
// and gSendsDone is notified each time a send ends.
std::mutex gSendsLock;
std::condition_variable gSendsDone;
int gSendsRunning = 0;

// Writes a new file in the work folder (an old one of that name goes first).
bool WriteNewFile(const WideString& path, const std::string& bytes)
{
    const std::string name = WideStrToUtf8(path);
    unlink(name.c_str());
    // With O_EXCL after the unlink, open fails if something appears at the path in between, rather
    // than writing through it. Mode 0600 limits the file to its owner.
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    // write may be partial, so the loop goes on until all bytes are out. EINTR retries, while 0 or
    // any other error stops. The result is true only when every byte was written and close
    // succeeded.
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return close(fd) == 0 && done == bytes.size();
}


// The class, message and error details used for the expansion are read back from the report text
// itself.
WideString Expanded(TIKXSettings& settings, WideString text, const WideString& report)
{
    ExpandReportVariables(settings.Module(), text, ReportHeaderValue(report, u"exception class"),
                          ReportHeaderValue(report, u"exception message"), report,
                          ReportSectionText(report, u"error details"));
    return text;
}

WideString FirstAddress(WideString list)
{
    NormalizeAddressList(list);
    // Takes the text before the first comma once the list is normalized; a list without a comma is
    // returned whole.
    return list.substr(0, list.find(u','));
}

// The report file as it goes along: a copy of the bug-report file with this
// report added (or the report alone) in the work folder.
struct TReportCopy {
    WideString copy;        // empty when none could be made
    WideString historyFile; // the bug-report file, its sent reports removed after a delivery when set
    TBugReportFileState sent; // the bug-report file as it was copied
};

TReportCopy MakeReportCopy(TIKXSettings& settings, const WideString& report)
{
    TReportCopy out;
    const WideString setting = settings.GetBugReportFile();
    // The file the reports are saved to: never one that saves are refused
    // (a job's, a settings file), which is neither read nor emptied here.
    const bool fallback = setting.find_first_of(u"/\\") == WideString::npos;
    WideString path = ExpandRelativePath(setting);
    const auto refused = [](const WideString& file) {
        return !JobFileSaveFault(QString::fromStdU16String(file)).isEmpty();
    };
    if ((!BugReportFileUsable(path) || refused(path) || !OwnBugReportPlace(path)) && fallback)
        path = FallbackBugReportFile(setting);
    const bool readable = !refused(path);
    // The copy in the work folder keeps the file name of the bug-report file. An empty result
    // means no work folder, so nothing goes along.
    WideString copy = BugReportTempFile(FileNameOfPath(path));
    if (copy.empty())
        return out;
    bool written = false;
    // out.sent keeps the file as it was read, so RemoveSentBugReports can later take out exactly
    // the reports that were delivered.
    if (settings.GetAttachBugReportFile() && readable && ReadBugReportFileForSending(path, out.sent) &&
        WriteNewFile(copy, out.sent.content)) {
        if (settings.GetDeleteBugReportFile())
            out.historyFile = path;
        // The file holds this report when it was saved there as it is now.
        auto* exception = dynamic_cast<TIKXException*>(&settings);
        // When the saved report already equals this one, the copied file already holds it.
        // Otherwise SaveBugReportFile writes it into the copy.
        written = (exception && exception->GetMailWasSaved() && exception->GetSavedReport() == report) ||
                  SaveBugReportFile(copy, report, settings, true);
    } else {
        // Without attaching the bug-report file, the copy starts afresh and holds only this
        // report.
        unlink(WideStrToUtf8(copy).c_str());
        written = SaveBugReportFile(copy, report, settings, true);
    }
    // If writing failed, a second name is tried with the steady-clock milliseconds in front. For
    // example, 52031 ms gives "52031" followed by the file name. A failed second try is deleted.
    if (!written) {
        const auto ticks = std::chrono::steady_clock::now().time_since_epoch() / std::chrono::milliseconds(1);
        copy = BugReportTempFile(AnsiToWide(std::to_string(ticks)) + FileNameOfPath(path));
        written = !copy.empty() && SaveBugReportFile(copy, report, settings, true);
        if (!written && !copy.empty())
            unlink(WideStrToUtf8(copy).c_str());
    }
    out.copy = written ? copy : WideString();
    // Without a copy that goes along, the bug-report file is not cleaned up.
    if (!written)
        out.historyFile.clear();
    return out;
}

// Only files under the work folder are deleted, so the user's additional attachments stay, and an
// empty work folder deletes nothing.
void RemoveWorkFiles(const std::vector<WideString>& files)
{
    const WideString work = GetBugReportTempFolder();
    for (const WideString& file : files)
        if (!work.empty() && file.rfind(work, 0) == 0)
            unlink(WideStrToUtf8(file).c_str());
}

// Returns scSent only on delivery, scHandedOff when SendReport handed the report off, and
// scNotSent otherwise. Only a delivery marks the exception as sent and prunes the bug-report file.
int SendNow(const WideString& report, const TScreenShot& screenShot, TIKXSettings& settings, bool hidden,
            bool background)
{
    TSendRequest r = SendRequestOfSettings(settings, report, hidden);
    r.background = background;
    // Only these channels carry attachments; with mailto alone none are made.
    const bool carriesFiles = r.viaSmtpServer || r.viaSmtpClient || r.viaHttp || r.tracker != TTracker::None ||
                              r.viaMailClient;
    TReportCopy reportCopy;
    TSendFiles files;
    // Open while the attachments are made and zipped.
    TSendProgress progress(r, carriesFiles && (settings.GetAttachBugReport() || screenShot ||
                                              (settings.GetAdditionalAttachments() &&
                                               settings.GetAdditionalAttachments()->GetItemCount() > 0)));
    if (carriesFiles) {
        IKXAttachments list = CreateAttachmentList();
        if (settings.GetAttachBugReport()) {
            reportCopy = MakeReportCopy(settings, report);
            if (!reportCopy.copy.empty())
                list->Add(reportCopy.copy, settings.GetBugReportSendAs(), settings.GetBugReportZip(), u"BugReport");
        }
        if (screenShot) {
            // Encoded from a copy: the grey forms turn their picture grey.
            const WideString file = BugReportTempFile(u"screenShot.png");
            TINVBitmap picture = *screenShot;
            if (!file.empty()) {
                unlink(WideStrToUtf8(file).c_str());
                if (picture.SavePng(WideStrToUtf8(file), PngFormatOfDepth(int(settings.GetScreenShotDepth()))))
                    list->Add(file, settings.GetScreenShotSendAs(), settings.GetScreenShotZip(), u"ScreenShot");
            }
        }
        if (const IKXAttachments more = settings.GetAdditionalAttachments()) {
            // The additional list stays locked while it is read. GetItem returns false past the
            // last item, which ends the loop.
            TLockedWhile locked(*more);
            WideString file, sendAs, zip, field;
            for (int i = 0; more->GetItem(i, file, sendAs, zip, field); ++i)
                list->Add(file, sendAs, zip, field);
        }
        files = CollectAttachments(*list);
        // files, sendAs and fields share indexes. A file that cannot be read is skipped in both
        // pushes, so attachments and attachmentFields stay paired.
        for (size_t i = 0; i < files.files.size(); ++i) {
            // A file that cannot be read goes not at all rather than empty in its name.
            std::string bytes;
            if (!ReadRegularFile(WideStrToUtf8(files.files[i]), bytes)) {
                qWarning("Bug report: attachment %s left out (no regular file, or it cannot be read)",
                         WideStrToUtf8(files.files[i]).c_str());
                continue;
            }
            r.mail.attachments.push_back({files.sendAs[i], std::move(bytes)});
            r.attachmentFields.push_back(files.fields[i]);
        }
    }
    TSendWindows windows;
    windows.showFailure = [](const WideString& text) {
        if (auto host = Windows())
            host->ErrorBox({}, text);
    };
    const TSendResult result = SendReport(r, windows, &progress);
    // The passwords are wiped after the send, whatever its result.
    for (WideString* secret : {&r.smtpPassword, &r.httpPassword, &r.trackerPassword})
        WipeText(*secret);
    // The report copy, possibly empty, is removed together with the attachments; RemoveWorkFiles
    // passes over an empty path.
    std::vector<WideString> made = files.files;
    made.push_back(reportCopy.copy);
    RemoveWorkFiles(made);
    if (result != TSendResult::Delivered)
        return result == TSendResult::HandedOff ? scHandedOff : scNotSent;
    if (auto* exception = dynamic_cast<TIKXException*>(&settings))
        exception->SetMailWasSent(true);
    // When the file changed after it was read, its reports are kept and only a warning is logged.
    if (!reportCopy.historyFile.empty() && !RemoveSentBugReports(reportCopy.historyFile, reportCopy.sent))
        qWarning("Bug report: the bug-report file is kept whole (changed since it was sent)");
    return scSent;
}

} // namespace

TSendRequest SendRequestOfSettings(TIKXSettings& s, const WideString& report, bool hidden)
{
    TSendRequest r;
    r.silent = hidden;
    r.progressWhenSilent = s.GetAutoSendPrgrBox();
    r.progressTitle = s.GetSendBoxTitle();
    r.prepareText = s.GetPrepareAttachMsg();
    r.mxLookupText = s.GetMxLookupMsg();
    r.connectText = s.GetConnectMsg();
    r.sendMailText = s.GetSendMailMsg();
    r.sendAttText = s.GetSendAttachMsg();
    r.finalText = s.GetSendFinalizeMsg();
    const WideString mailAddr = s.GetMailAddr();
    r.mail.sender = s.GetMailFrom();
    if (r.mail.sender.empty() && !mailAddr.empty())
        r.mail.sender = u"Krellix " + AnsiToWide(EncodeMailAddress(FirstAddress(mailAddr), false));
    r.mail.recipients = mailAddr;
    r.mail.subject = Expanded(s, s.GetMailSubject(), report);
    r.mail.body = Expanded(s, s.GetMailBody(), report);
    r.reportText = report;
    r.viaMailClient = s.GetMailViaMapi();
    r.viaMailto = s.GetMailViaMailto();
    r.viaSmtpServer = s.GetMailAsSmtpServer();
    // The SMTP server route takes precedence, so the client route is set only when the server
    // route is off.
    r.viaSmtpClient = !r.viaSmtpServer && s.GetMailAsSmtpClient();
    r.smtpServer = s.GetSmtpServer();
    r.smtpPort = int(s.GetSmtpPort());
    r.smtpSsl = s.GetSmtpSsl();
    r.smtpTls = s.GetSmtpTls();
    r.smtpAccount = s.GetSmtpAccount();
    r.smtpPassword = RevealStoredPassword(s.GetSmtpPassword(), r.smtpAccount, r.smtpServer);
    r.viaHttp = s.GetUploadToCustomScript();
    // Only one tracker is chosen, in the order FogBugz, BugZilla, Mantis.
    r.tracker = s.GetUploadToFogBugz()    ? TTracker::FogBugz
                : s.GetUploadToBugZilla() ? TTracker::BugZilla
                : s.GetUploadToMantis()   ? TTracker::Mantis
                                          : TTracker::None;
    r.httpUrl = s.GetHttpServer();
    r.httpPort = int(s.GetHttpPort());
    r.httpSsl = s.GetHttpSsl();
    r.httpAccount = s.GetHttpAccount();
    r.httpPassword = RevealStoredPassword(s.GetHttpPassword(), r.httpAccount, r.httpUrl);
    r.trackerAccount = s.GetBugTrackerAccount();
    // The tracker password is revealed against the HTTP URL, the same address the tracker upload
    // uses here.
    r.trackerPassword = RevealStoredPassword(s.GetBugTrackerPassword(), r.trackerAccount, r.httpUrl);
    r.issue.title = Expanded(s, s.GetBugTrackerTitle(), report);
    r.issue.description = Expanded(s, s.GetBugTrackerDescription(), report);
    r.issue.project = s.GetBugTrackerProject();
    r.issue.area = s.GetBugTrackerArea();
    r.issue.assignTo = s.GetBugTrackerAssignTo();
    r.issue.version = ReportHeaderValue(report, u"version");
    r.issue.computer = ReportHeaderValue(report, u"computer name");
    r.issue.os = ReportHeaderValue(report, u"operating system");
    r.issue.crc = ReportHeaderValue(report, u"callstack crc");
    r.issue.email = r.mail.sender;
    // A copy of the additional fields, taken whole.
    if (const IKXFields more = s.GetAdditionalFields()) {
        // Read from a clone, so changes to the settings' list do not affect this loop.
        const IKXFields fields = more->Clone();
        for (int i = 0; i < fields->GetItemCount(); ++i) {
            const WideString name = fields->GetItem(i);
            r.uploadFields.emplace_back(name, fields->GetContent(name));
        }
    }
    const std::pair<const char16_t*, WideString> mailFields[] = {{u"MailFrom", r.mail.sender},
                                                                 {u"MailSubject", r.mail.subject},
                                                                 {u"MailBody", r.mail.body},
                                                                 {u"MailAddr", mailAddr}};
    // Each non-empty mail value replaces an upload field of the same name, compared without case,
    // or is added as a new field. Empty values leave the fields as they are.
    for (const auto& field : mailFields) {
        const char16_t* name = field.first;
        const WideString& value = field.second;
        if (value.empty())
            continue;
        auto same = std::find_if(r.uploadFields.begin(), r.uploadFields.end(),
                                 [name](const auto& f) { return EqualsNoCaseW(f.first, name); });
        if (same != r.uploadFields.end())
            same->second = value;
        else
            r.uploadFields.emplace_back(name, value);
    }
    r.failureText = s.GetSendFailureMsg();
    // The file that holds this report, named in a cut mailto body; none when it was not saved.
    if (auto* exception = dynamic_cast<TIKXException*>(&s))
        if (exception->GetMailWasSaved() && exception->GetSavedReport() == report)
            r.savedReportFile = exception->GetSavedReportFile();
    return r;
}

int SendBugReportNow(const WideString& report, TScreenShot screenShot, std::shared_ptr<TIKXSettings> settings,
                     bool sendInBackground, bool hidden)
{
    // An empty report or missing settings gives scNotSent without sending.
    if (report.empty() || !settings)
        return scNotSent;
    if (sendInBackground) {
        {
            std::lock_guard lock(gSendsLock);
            // The count rises before the thread starts, so a waiter cannot miss it. The thread
            // holds copies of the report, the screenshot and the shared settings, so these outlive
            // the caller. scSent here means only that the thread started.
            ++gSendsRunning;
        }
        try {
            std::thread([report, screenShot, settings, hidden] {
                SendNow(report, screenShot, *settings, hidden, true);
                std::lock_guard lock(gSendsLock);
                --gSendsRunning;
                gSendsDone.notify_all();
            }).detach();
            return scSent;
        } catch (const std::system_error& e) {
            // If no thread can be created, the count is lowered again and the report is sent on
            // this thread instead.
            qWarning("Bug report: no background send thread (%s); sending here", e.what());
            std::lock_guard lock(gSendsLock);
            --gSendsRunning;
        }
    }
    return SendNow(report, screenShot, *settings, hidden, false);
}

bool WaitForBackgroundSends(std::uint32_t timeoutMs)
{
    std::unique_lock lock(gSendsLock);
    // True when the count reached zero within timeoutMs, false on timeout. The predicate guards
    // against spurious wakeups.
    return gSendsDone.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return gSendsRunning == 0; });
}

void InstallSendService()
{
    ReportServices().sendBugReport = [](const WideString& report, const IKXException& exception) {
        // Without an exception object, nothing is sent.
        if (!exception)
            return false;
        // The bug-report file goes along: it is to hold the report as it is sent.
        if (const auto& update = ReportServices().updateSavedReport)
            update(exception);
        // The screenshot goes along only when the exception asks for it.
        const TScreenShot shot = exception->GetAppendScreenShot() ? exception->GetScreenShot() : nullptr;
        // True only for scSent, which for a background send means just that the send was started.
        return SendBugReportNow(report, shot, exception, exception->GetSendInBackground(), false) == scSent;
    };
}

} // namespace krl
