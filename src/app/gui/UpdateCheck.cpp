/*
 * Fetches the version file and reads a version number from it. DownloadToFile runs one GET in a
 * local event loop and checks the address before the request and at every redirect. It keeps at
 * most MaxVersionFileBytes and replaces the target file only on a 2xx answer. ReadVersionNumber
 * and ParseVersionNumber take the first word as a number, which IsNewerVersion compares with the
 * running version and VersionNumberText formats.
 */
#include "app/gui/UpdateCheck.h"

#include "app/CalidrexDecla.h"
#include "app/NumberFormat.h"
#include "app/gui/ShellCommands.h"
#include "platform/RegularFile.h"
#include "platform/SaveFile.h"

#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

bool DownloadToFile(const QString& URL, const QString& FileName, int deadlineMs)
{
    const QUrl url(URL);
    if (!IsAllowedWebAddress(url))
        return false;

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // With this policy Qt follows a redirect only when redirectAllowed is emitted, which the
    // redirected handler does only for an allowed address; any other redirect ends the request.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Calidrex"));
    // This aborts a stall of DownloadTimeoutMs; the deadline timer below bounds the whole
    // download.
    request.setTransferTimeout(DownloadTimeoutMs);

    QNetworkReply* reply = manager.get(request);
    QByteArray body;
    bool truncated = false;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
        if (IsAllowedWebAddress(target))
            emit reply->redirectAllowed();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        // Reads no more than the room left, so body never exceeds the limit; when it is full and
        // bytes still wait, the rest is aborted and marked truncated.
        body += reply->read(MaxVersionFileBytes - body.size());
        if (body.size() >= MaxVersionFileBytes && reply->bytesAvailable() > 0) {
            truncated = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A server that keeps sending a byte now and then ends at the deadline.
    bool late = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        late = true;
        reply->abort();
    });
    if (!reply->isFinished()) {
        // The timer runs only while the loop does; std::max turns a zero or negative deadline into
        // 1 ms.
        deadline.start(std::max(1, deadlineMs));
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    deadline.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A truncated reply counts despite the error its abort leaves, but its status must still be
    // 2xx; an abort by the deadline never counts.
    const bool ok = !late && (truncated || reply->error() == QNetworkReply::NoError) && status.isValid() &&
                    status.toInt() >= 200 && status.toInt() < 300;
    // Takes bytes that arrived with the finish after the last readyRead, again only up to the
    // limit.
    if (ok && !truncated)
        body += reply->read(MaxVersionFileBytes - body.size());
    reply->deleteLater();
    if (!ok)
        return false;

    // A name of the program's own: a link there goes, never written through.
    return ReplaceFileBytes(FileName, body, nullptr, TSaveName::Made);
}

bool ReadVersionNumber(const QString& FileName, double& Version)
{
    QFile file(FileName);
    if (!OpenRegularFile(file))
        return false;
    return ParseVersionNumber(file.read(MaxVersionFileBytes), Version);
}

bool ParseVersionNumber(const QByteArray& Bytes, double& Version)
{
    // Only the first word counts: "5.40 notes" gives 5.4; an empty text gives an empty word, which
    // fails to convert.
    const QString text = QString::fromLatin1(Bytes.left(MaxVersionFileBytes)).trimmed();
    const QString word = text.section(QRegularExpression(QStringLiteral("\\s")), 0, 0);
    // Digits with "." only: "5,400" is no version, not 5400.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(word, &ok);
    // Also rejects infinities and NaN, which the conversion may accept.
    if (!ok || !std::isfinite(value))
        return false;
    Version = value;
    return true;
}

bool IsNewerVersion(double Newest)
{
    return StrToReal(ProgramVersion) < Newest;
}

QString VersionNumberText(double Version)
{
    // 5.4 becomes "5.40", padded to " 5.40"; 12.5 becomes "12.50", already 5 wide.
    return QString::number(Version, 'f', 2).rightJustified(5);
}
