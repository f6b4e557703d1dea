/*
 * Redirects jobs opened from the shipped example folders to copies under the user's application
 * data folder. An existing copy with identical bytes is reused; otherwise a new copy is written
 * under the first free numbered name. Each failure returns the original path, so the caller still
 * has a file to open.
 */
#include "app/gui/ShippedExamples.h"

#include "app/CalidrexDecla.h"
#include "platform/RegularFile.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Job files are small; anything larger is not copied.
constexpr qint64 MostCopiedBytes = 64 * 1024 * 1024;

bool ReadWhole(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!OpenRegularFile(file) || file.size() > MostCopiedBytes)
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

bool SameFolder(const QString& a, const QString& b)
{
    const QString first = QFileInfo(a).canonicalFilePath();
    // Canonical paths resolve links and dot segments; a first folder that does not exist gives an
    // empty path and never counts as the same.
    return !first.isEmpty() && first == QFileInfo(b).canonicalFilePath();
}

} // namespace

bool IsShippedExamplesFolder(const QString& folder)
{
    if (SameFolder(folder, ExampleFolder))
        return true;
#ifdef CALIDREX_EXAMPLES_SOURCE_DIR
    return SameFolder(folder, QStringLiteral(CALIDREX_EXAMPLES_SOURCE_DIR));
#else
    return false;
#endif
}

QString UserCopyOfShippedJob(const QString& path)
{
    const QFileInfo job(path);
    if (!job.isFile() || !IsShippedExamplesFolder(job.absolutePath()))
        return path;
    QByteArray shipped;
    if (!ReadWhole(path, shipped))
        return path;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (data.isEmpty())
        return path;
    const QDir folder(data + QStringLiteral("/examples"));
    if (!folder.mkpath(QStringLiteral(".")))
        return path;
    const QString stem = job.completeBaseName();
    // A file without a suffix gets none, so job becomes job (2).
    const QString suffix = job.suffix().isEmpty() ? QString() : QLatin1Char('.') + job.suffix();
    QString target = folder.filePath(job.fileName());
    // Names run file.job, file (2).job, file (3).job and so on, and a regular file holding the
    // shipped bytes is reused; once file (999).job is also taken, the original path is returned.
    for (int n = 2; QFileInfo(target).exists() || QFileInfo(target).isSymLink(); ++n) {
        // A link is never the user's copy: a Save would go to the file behind it.
        QByteArray earlier;
        if (!QFileInfo(target).isSymLink() && QFileInfo(target).isFile() && ReadWhole(target, earlier) &&
            earlier == shipped)
            return target;
        if (n > 999)
            return path;
        target = folder.filePath(stem + QStringLiteral(" (%1)").arg(n) + suffix);
    }
    if (!ReplaceFileBytes(target, shipped, nullptr, TSaveName::Made))
        return path;
    return target;
}
