#include "crash/KrlMailClient.h"

#include "crash/KrlTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace krl {

std::string MailClientProgram = "xdg-email";
std::string UrlOpenerProgram = "xdg-open";
std::string MailtoHandlerQuery = "xdg-mime";

namespace {

QString Q(const WideString& text) { return QString::fromStdU16String(text); }

bool Start(const std::string& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        qWarning("Could not start %s", program.c_str());
        return false;
    }
    return true;
}

// A new folder (mode 0700) in the work folder; empty when none could be made.
QString NewSendFolder()
{
    const WideString work = GetBugReportTempFolder();
    if (work.empty())
        return {};
    QByteArray pattern = (Q(work) + "send-XXXXXX").toLocal8Bit();
    if (!mkdtemp(pattern.data()))
        return {};
    return QString::fromLocal8Bit(pattern);
}

} // namespace

AnsiString MailtoUrl(const WideString& recipients, const WideString& subject, const WideString& body,
                     bool semicolons)
{
    WideString list = recipients;
    NormalizeAddressList(list);
    if (semicolons)
        std::replace(list.begin(), list.end(), u',', u';');
    auto escaped = [](const WideString& text) { return EscapeChars(Q(text).toStdString(), EscapeSetB(), '%'); };
    return "mailto:" + escaped(list) + "?subject=" + escaped(subject) + "&body=" + escaped(body);
}

bool MailtoHandlerIsOutlook()
{
    QProcess query;
    query.start(QString::fromStdString(MailtoHandlerQuery), {"query", "default", "x-scheme-handler/mailto"});
    if (!query.waitForStarted(3000))
        return false;
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    return QString::fromLocal8Bit(query.readAllStandardOutput()).contains("outlook", Qt::CaseInsensitive);
}

bool SendViaMailClient(const WideString& recipients, const WideString& subject, const WideString& body,
                       const std::vector<TMailAttachment>& attachments)
{
    QStringList arguments{"--utf8", "--subject", Q(subject), "--body", Q(body)};
    if (!attachments.empty()) {
        const QString folder = NewSendFolder();
        if (folder.isEmpty())
            return false;
        QSet<QString> used;
        for (size_t i = 0; i < attachments.size(); ++i) {
            QString name = QFileInfo(Q(attachments[i].sendAs)).fileName(); // never a path out of the folder
            if (name.isEmpty() || name == "." || name == "..")
                name = "attachment";
            // Two attachments of one name each keep it, in folders of their own.
            QDir target(folder);
            if (used.contains(name.toLower())) {
                target.mkdir(QString::number(i));
                target.cd(QString::number(i));
            }
            used.insert(name.toLower());
            QFile file(target.filePath(name));
            const qint64 size = qint64(attachments[i].bytes.size());
            if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
                file.write(attachments[i].bytes.data(), size) != size)
                return false;
            arguments << "--attach" << file.fileName();
        }
    }
    WideString list = recipients;
    NormalizeAddressList(list);
    for (const QString& address : Q(list).split(',', Qt::SkipEmptyParts)) {
        const QString a = address.trimmed();
        if (a.startsWith('-') || !IsSafeMailAddress(a.toStdU16String())) // never an option of the program
            return false;
        arguments << a;
    }
    return Start(MailClientProgram, arguments);
}

bool SendViaMailto(const WideString& recipients, const WideString& subject, const WideString& body)
{
    return Start(UrlOpenerProgram, {QString::fromStdString(MailtoUrl(recipients, subject, body, MailtoHandlerIsOutlook()))});
}

} // namespace krl
