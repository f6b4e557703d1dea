#include "platform/SaveFile.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString (*RefusalTexts)(TSaveRefusal) = nullptr;
QString ProtectedPath;

bool StatPath(const QString& path, struct stat& st)
{
    const QByteArray name = QFile::encodeName(path);
    return !name.isEmpty() && ::stat(name.constData(), &st) == 0;
}

bool SameFile(const QString& a, const QString& b)
{
    struct stat sa, sb;
    if (StatPath(a, sa) && StatPath(b, sb))
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace

TSaveRefusal SaveTargetRefusal(const QString& path)
{
    if (!ProtectedPath.isEmpty() && SameFile(path, ProtectedPath))
        return TSaveRefusal::ProtectedFile;
    struct stat st;
    if (!StatPath(path, st))
        return TSaveRefusal::None; // a new file (or one the save itself will fail on)
    if (!S_ISREG(st.st_mode))
        return TSaveRefusal::NotRegular;
    // The mode bits count also for the superuser, whom access() lets write anything.
    const QByteArray name = QFile::encodeName(path);
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(name.constData(), W_OK) != 0)
        return TSaveRefusal::ReadOnly;
    return TSaveRefusal::None;
}

QString SaveRefusalText(TSaveRefusal refusal)
{
    if (refusal == TSaveRefusal::None)
        return {};
    if (RefusalTexts)
        return RefusalTexts(refusal);
    switch (refusal) {
    case TSaveRefusal::NotRegular:
        return QStringLiteral("This is not a regular file but a folder, a device or a pipe.");
    case TSaveRefusal::ReadOnly:
        return QStringLiteral("The file is read-only.");
    case TSaveRefusal::ProtectedFile:
        return QStringLiteral("This is the job file being calculated.");
    case TSaveRefusal::None:
        break;
    }
    return {};
}

void SetSaveRefusalTexts(QString (*text)(TSaveRefusal))
{
    RefusalTexts = text;
}

QString SaveTargetFault(const QString& path)
{
    return SaveRefusalText(SaveTargetRefusal(path));
}

TProtectedFromSaves::TProtectedFromSaves(const QString& path) : previous_(ProtectedPath)
{
    ProtectedPath = path;
}

TProtectedFromSaves::~TProtectedFromSaves()
{
    ProtectedPath = previous_;
}

bool OpenSaveFile(QSaveFile& file, QString* reason)
{
    if (const QString fault = SaveTargetFault(file.fileName()); !fault.isEmpty()) {
        if (reason)
            *reason = fault;
        return false;
    }
    errno = 0;
    if (file.open(QIODevice::WriteOnly))
        return true;
    if (reason)
        *reason = SaveFailureReason(file, errno);
    return false;
}
