#include "crash/KrlSendDriver.h"

#include "crash/KrlMailClient.h"
#include "crash/KrlSmtp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <unistd.h>

namespace krl {

namespace {

// The attachments written as files (named by their send-as names) for the mail program.
bool HandToMailClient(const TSendRequest& r)
{
    std::vector<WideString> files;
    std::vector<WideString> sendAs;
    if (!r.mail.attachments.empty()) {
        QDir folder(QDir::tempPath() + "/krl-send-" + QString::number(getpid()));
        if (!folder.mkpath("."))
            return false;
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const TMailAttachment& a : r.mail.attachments) {
            QString path = folder.filePath("part-" + QString::number(files.size()) + "-" +
                                           QFileInfo(QString::fromStdU16String(a.sendAs)).fileName());
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(a.bytes.data(), qint64(a.bytes.size())) != qint64(a.bytes.size()))
                return false;
            files.push_back(path.toStdU16String());
            sendAs.push_back(a.sendAs);
        }
    }
    return SendViaMailClient(r.mail.recipients, r.mail.subject, r.mail.body, files, sendAs);
}

} // namespace

TSendResult SendReport(const TSendRequest& r, const TSendWindows& windows)
{
    if (r.viaSmtpClient && SendViaSmtp(r.mail, r.smtpServer, r.smtpPort, r.smtpSsl, r.smtpTls, r.smtpAccount,
                                       r.smtpPassword))
        return TSendResult::Delivered;
    if (r.viaHttp) {
        std::vector<THttpFile> files;
        for (const TMailAttachment& a : r.mail.attachments)
            files.push_back({u"Attach" + QString::number(files.size() + 1).toStdU16String(), a.sendAs, a.bytes});
        THttp http(r.httpUrl, r.httpSsl, r.httpPort, r.httpAccount, r.httpPassword);
        AnsiString reply;
        if (http.Post({}, {{u"MailFrom", r.mail.sender}, {u"MailAddr", r.mail.recipients},
                           {u"MailSubject", r.mail.subject}, {u"MailBody", r.mail.body}},
                      files, reply))
            return TSendResult::Delivered;
    }
    // The mail program's routes cannot confirm delivery: handed off, never sent.
    if (r.viaMailClient && HandToMailClient(r))
        return TSendResult::HandedOff;
    if (r.viaMailto && !r.silent &&
        SendViaMailto(r.mail.recipients, r.mail.subject,
                      TruncatedMailBody(r.mail.body, MailtoBodyLimit, r.savedReportFile)))
        return TSendResult::HandedOff;
    if (!r.silent && windows.showFailure)
        windows.showFailure(r.failureText);
    return TSendResult::Failed;
}

} // namespace krl
