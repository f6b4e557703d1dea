#include "app/JobFileName.h"

#include "app/CalidrexDecla.h"

namespace {

const QString ReportExtension = QStringLiteral(".TMU");

// The job extension of the other dimension.
QString OtherJobExtension()
{
    return Mode3D ? QStringLiteral(".Calidrex") : QStringLiteral(".Calidrex3D");
}

} // namespace

QString JobExtension()
{
    return Mode3D ? QStringLiteral(".Calidrex3D") : QStringLiteral(".Calidrex");
}

QString WithoutExtension(const QString& FileName)
{
    const qsizetype slash = FileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? FileName.left(dot) : FileName;
}

QString ChangeFileExt(const QString& FileName, const QString& Extension)
{
    return WithoutExtension(FileName) + Extension;
}

bool HasExtension(const QString& FileName, const QString& Extension)
{
    return WithoutExtension(FileName).size() + Extension.size() == FileName.size() &&
           FileName.endsWith(Extension, Qt::CaseInsensitive);
}

QString SaveNameOfJob(const QString& FileName)
{
    if (HasExtension(FileName, JobExtension()))
        return FileName;
    // "name." : the extension goes after that dot.
    if (FileName.endsWith(QLatin1Char('.')))
        return FileName + JobExtension().mid(1);
    return FileName + JobExtension();
}

QString ReportFileOf(const QString& FileName)
{
    if (FileName.endsWith(ReportExtension) && FileName != JobFileOnDisk)
        return FileName;
    if (HasExtension(FileName, JobExtension()))
        return ChangeFileExt(FileName, ReportExtension);
    return FileName + ReportExtension;
}

QString JobFileOf(const QString& FileName)
{
    if (IsUntitledJobName(WithoutExtension(FileName)))
        return WithoutExtension(FileName);
    const QString extension = JobExtension();
    if (HasExtension(FileName, extension))
        return FileName;
    // The file on disk keeps its name: the letter case of its extension, or a
    // name without the job extension.
    if (!JobFileOnDisk.isEmpty() && JobFileOnDisk3D == Mode3D &&
        (FileName == JobFileOnDisk || FileName == ReportFileOf(JobFileOnDisk)))
        return JobFileOnDisk;
    if (FileName.endsWith(ReportExtension) || HasExtension(FileName, OtherJobExtension()))
        return ChangeFileExt(FileName, extension);
    return FileName + extension;
}

QString JobFileStem(const QString& FileName)
{
    const QString file = JobFileOf(FileName);
    return HasExtension(file, JobExtension()) ? WithoutExtension(file) : file;
}
