#include "app/JobFileGuard.h"

#include "app/CalidrexDecla.h"
#include "app/JobFileCommon.h"
#include "app/ResourceLocalizer.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr int TextOpenJobFile = 3986, TextHoldsJob = 3987;

QString ShownPath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

bool IsOpenJobFile(const QString& path)
{
    if (JobFileOnDisk.isEmpty() || path.isEmpty())
        return false;
    return SameFileOnDisk(path, JobFileOnDisk) ||
           QFileInfo(path).absoluteFilePath().compare(QFileInfo(JobFileOnDisk).absoluteFilePath(),
                                                      Qt::CaseInsensitive) == 0;
}

QString JobFileWriteFault(const QString& path)
{
    if (IsOpenJobFile(path))
        return LoadUIText(TextOpenJobFile).arg(ShownPath(JobFileOnDisk));
    if (!path.isEmpty() && JobKindByContent(path) > 0)
        return LoadUIText(TextHoldsJob).arg(ShownPath(path));
    return {};
}
