/*
 * Composes main-window caption texts from text-table entries, the version, Mode3D and the build's
 * pointer width.
 */
#include "app/gui/MainCaption.h"

#include "app/CalidrexDecla.h"
#include "app/ResourceLocalizer.h"

#include <QDir>
#include <QFileInfo>

QString MainCaptionPrefix()
{
    return LoadUIText(59) + LoadUIText(146) + ProgramVersion + QStringLiteral("--");
}

QString WordSizeText()
{
    return QStringLiteral(" (%1 bits)").arg(sizeof(void*) * 8);
}

QString DimensionLabelText()
{
    return (Mode3D ? QStringLiteral("3- ") : QStringLiteral("1- ")) + LoadUIText(738) + QStringLiteral("  ");
}

QString JobCaption(const QString& Path)
{
    // A job named relative to the working folder shows its whole path too.
    const QString path = Path.isEmpty() ? Path : QDir::cleanPath(QFileInfo(Path).absoluteFilePath());
    // An empty path stays empty; "jobs/../a.job" with /data as working folder becomes
    // "/data/a.job".
    return MainCaptionPrefix() + DimensionLabelText() + WordSizeText() + QStringLiteral("  ") + path;
}
