/*
 * Paints the program icon into square images of any size and installs it, together with the
 * desktop entry name, on the running application.
 */
#include "app/gui/ProgramIcon.h"

#include "app/gui/FlameAnimation.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

QImage ProgramIconImage(int size)
{
    // A wall of three layers with flames on its left face, drawn on a 48 × 48 grid.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawing uses 48-unit coordinates that the painter scales: at size 16, s is 1/3, so each
    // 8-unit layer is about 2.7 pixels wide.
    const double s = size / 48.0;
    p.scale(s, s);
    const QColor layers[] = {QColor(150, 150, 150), QColor(190, 185, 170), QColor(120, 120, 130)};
    for (int k = 0; k < 3; ++k) {
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(layers[k]);
        p.drawRect(QRectF(20 + 8 * k, 4, 8, 40));
    }
    DrawFlames(p, QRectF(1, 10, 20, 34), 7);
    return image;
}

QIcon ProgramWindowIcon()
{
    QIcon icon;
    for (int size : ProgramIconSizes)
        icon.addPixmap(QPixmap::fromImage(ProgramIconImage(size)));
    return icon;
}

void InstallProgramIcon()
{
    // Drawn once per application object.
    const char* const done = "CalidrexProgramIcon";
    // The flag is a dynamic property of the application object, so a new application object draws
    // the icon again; the desktop file name is set on every call.
    if (!qApp->property(done).toBool()) {
        QGuiApplication::setWindowIcon(ProgramWindowIcon());
        qApp->setProperty(done, true);
    }
    QGuiApplication::setDesktopFileName(QLatin1String(ProgramDesktopId));
}
