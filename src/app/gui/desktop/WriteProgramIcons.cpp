// Build tool: writes the program icon into an icon theme folder,
// <folder>/<N>x<N>/apps/calidrex.png for every size the theme expects.
#include "app/gui/ProgramIcon.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <icon theme folder>\n", argv[0]);
        return 2;
    }
    const QString theme = QString::fromLocal8Bit(argv[1]);
    for (int size : ProgramIconSizes) {
        const QString folder = theme + QStringLiteral("/%1x%1/apps").arg(size);
        const QString file = folder + QStringLiteral("/calidrex.png");
        if (!QDir().mkpath(folder) || !ProgramIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
