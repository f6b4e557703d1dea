/*
 * Turns any name the job carries into the job file's name. WithoutExtension cuts at the last dot
 * after the last slash, and JobFileOf adds the current dimension's extension, which Mode3D
 * chooses. When only the extension's letter case differs, JobFileOf keeps the spelling of
 * JobFileOnDisk.
 */
#include "app/JobFileName.h"

#include "app/CalidrexDecla.h"

QString JobExtension()
{
    return Mode3D ? QStringLiteral(".Calidrex3D") : QStringLiteral(".Calidrex");
}

QString WithoutExtension(const QString& FileName)
{
    const qsizetype slash = FileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder, not to the file: "a.b/wall" stays whole.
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

QString JobFileOf(const QString& FileName)
{
    const QString base = WithoutExtension(FileName);
    if (IsUntitledJobName(base))
        return base;
    const QString extension = JobExtension();
    if (HasExtension(FileName, extension))
        return FileName;
    // The file on disk keeps the letter case of its extension.
    if (WithoutExtension(JobFileOnDisk) == base && HasExtension(JobFileOnDisk, extension))
        return JobFileOnDisk;
    return base + extension;
}
