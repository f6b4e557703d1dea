#include "crash/KrlMailClient.h"

#include "crash/KrlMailText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <unistd.h>

namespace krl {

std::string MailClientProgram = "xdg-email";
std::string UrlOpenerProgram = "xdg-open";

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

} // namespace

AnsiString MailtoUrl(const WideString& recipients, const WideString& subject, const WideString& body)
{
    WideString list = recipients;
    NormalizeAddressList(list);
    auto escaped = [](const WideString& text) { return EscapeChars(Q(text).toStdString(), EscapeSetB(), '%'); };
    return "mailto:" + escaped(list) + "?subject=" + escaped(subject) + "&body=" + escaped(body);
}

bool SendViaMailClient(const WideString& recipients, const WideString& subject, const WideString& body,
                       const std::vector<WideString>& files, const std::vector<WideString>& sendAs)
{
    QStringList arguments{"--utf8", "--subject", Q(subject), "--body", Q(body)};
    if (!files.empty()) {
        QDir folder(QFileInfo(Q(files.front())).absolutePath() + "/send-" + QString::number(getpid()));
        if (!folder.mkpath("."))
            return false;
        for (size_t i = 0; i < files.size(); ++i) {
            QString name = i < sendAs.size() && !sendAs[i].empty() ? Q(sendAs[i]) : QFileInfo(Q(files[i])).fileName();
            name = QFileInfo(name).fileName(); // never a path out of the folder
            QString copy = folder.filePath(name);
            QFile::remove(copy);
            if (!QFile::copy(Q(files[i]), copy))
                return false;
            arguments << "--attach" << copy;
        }
    }
    WideString list = recipients;
    NormalizeAddressList(list);
    for (const QString& address : Q(list).split(',', Qt::SkipEmptyParts))
        arguments << address.trimmed();
    return Start(MailClientProgram, arguments);
}

bool SendViaMailto(const WideString& recipients, const WideString& subject, const WideString& body)
{
    return Start(UrlOpenerProgram, {QString::fromStdString(MailtoUrl(recipients, subject, body))});
}

} // namespace krl
