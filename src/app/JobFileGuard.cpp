#include "app/JobFileGuard.h"

#include "app/CalidrexDecla.h"
#include "app/JobFileCommon.h"
#include "app/JobFileName.h"
#include "app/ResourceLocalizer.h"
#include "platform/RegistryIni.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

constexpr int TextOpenJobFile = 3986, TextHoldsJob = 3987, TextOpenJobReport = 3989, TextSettingsFile = 3990;

QString ShownPath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The open job's report: that of the file the job was read from or saved to
// (a job that never was on disk has none).
QStringList OpenJobReports()
{
    if (JobFileOnDisk.isEmpty())
        return {};
    return {ReportFileOf(JobFileOnDisk)};
}

} // namespace

bool IsSameFile(const QString& path, const QString& file)
{
    if (path.isEmpty() || file.isEmpty())
        return false;
    return SameFileOnDisk(path, file) ||
           QFileInfo(path).absoluteFilePath().compare(QFileInfo(file).absoluteFilePath(), Qt::CaseInsensitive) == 0;
}

bool IsOpenJobFile(const QString& path)
{
    return IsSameFile(path, JobFileOnDisk);
}

bool IsOpenJobReport(const QString& path)
{
    for (const QString& report : OpenJobReports())
        if (IsSameFile(path, report))
            return true;
    return false;
}

QString JobFileWriteFault(const QString& path)
{
    if (path.isEmpty())
        return {};
    if (!SavingOwnFile(TOwnFile::Job)) {
        if (IsOpenJobFile(path))
            return LoadUIText(TextOpenJobFile).arg(ShownPath(JobFileOnDisk));
        if (JobKindByContent(path) > 0)
            return LoadUIText(TextHoldsJob).arg(ShownPath(path));
    }
    if (!SavingOwnFile(TOwnFile::Report))
        for (const QString& report : OpenJobReports())
            if (IsSameFile(path, report))
                return LoadUIText(TextOpenJobReport).arg(ShownPath(report));
    if (!SavingOwnFile(TOwnFile::Settings))
        for (const QString& own : TRegistryIni::OwnFiles())
            if (IsSameFile(path, own))
                return LoadUIText(TextSettingsFile).arg(ShownPath(own));
    return {};
}
