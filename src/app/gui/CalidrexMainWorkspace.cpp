// The main window's workspace: its background picture, the child windows it
// holds, the feedback tab at its edge, and the on-screen keyboard over it.

#include "app/gui/CalidrexMain.h"

#include "app/CaughtException.h"
#include "app/gui/MainCommands.h"
#include "app/MessageDlg.h"
#include "app/gui/ScreenScaling.h"
#include "app/Settings.h"
#include "app/gui/TouchKeyboard.h"
#include "app/gui/Wallpaper.h"

#include "controls/RealSpin.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPalette>
#include <QPixmap>

#include <cmath>
#include <exception>

namespace {

// Scales a keyboard side by the zoom factor and rounds to whole pixels, clamped to 1..100000; an
// infinite or NaN product gives the unscaled side back. For base 400 and zoom 1.1 the result is
// 440.
int KeyboardExtent(int base, double zoom)
{
    const double v = base * zoom;
    if (!std::isfinite(v))
        return base;
    return int(std::lround(qBound(1.0, v, 100000.0)));
}

} // namespace

QString DefaultWorkspacePicturePath()
{
    // The current folder's picture first, when it reads as one, else the one
    // shipped with the program.
    const QString name = QStringLiteral("CalidrexBackGround.JPG");
    // Both checks count: a file that exists but that QImageReader cannot decode falls through to
    // the shipped picture.
    if (const QString here = QDir::current().absoluteFilePath(name); QFileInfo(here).isFile() && QImageReader(here).canRead())
        return here;
    // Built from the start folder, with cleanPath folding the '..' away; it is not checked here,
    // so callers must test that the file exists.
    return QDir::cleanPath(ProgramStartDirectory() + QStringLiteral("/../share/calidrex/") + name);
}

// ---------------------------------------------------------------------------
// Workspace background

void TMDIAppForm::LoadWorkspaceBackground()
{
    try {
        // Starting choice handed to ReadWorkspaceSettings with the path; the switch below acts on
        // whatever value comes back.
        KeuzePlaatjeAchtergrond = 3;
        QString path = WerkbladPicturePath;
        ReadWorkspaceSettings(path, KeuzePlaatjeAchtergrond, DirectoryWerkblad);
        // An empty path skips the choice and ends with a plain background. Choice 0 clears the
        // path, 1 takes the shipped picture only if it is a file, 3 lets the wallpaper lookup fill
        // the path, any other keeps the path as read.
        if (!path.isEmpty()) {
            switch (KeuzePlaatjeAchtergrond) {
            case 0:
                path.clear();
                break;
            case 1:
                path = DefaultWorkspacePicturePath();
                if (!QFileInfo(path).isFile())
                    path.clear();
                break;
            case 3:
                WindowsWallpaperPicture(path, false);
                break;
            default:
                break;
            }
        }
        if (const QSize screen = ScreenSize(); screen.isValid())
            resize(screen);
        // The path stored is the one after the choice, so choice 0 leaves it empty.
        WerkbladPicturePath = path;
        QImage picture;
        if (!path.isEmpty() && QFileInfo(path).isFile())
            picture.load(path); // a picture that does not load leaves the workspace plain
        SetWorkspacePicture(picture);
    } catch (const std::exception& e) {
        ShowCaughtError(ExceptionClassName(e), QString::fromLocal8Bit(e.what()));
    }
}

void TMDIAppForm::SetWorkspacePicture(const QImage& picture)
{
    fWorkspacePicture = picture;
    StretchWorkspacePicture();
}

void TMDIAppForm::StretchWorkspacePicture()
{
    const QSize size = WerkBladAchtergrond->size();
    // With no picture, or an area of zero width or height, the palette's Dark brush fills the
    // workspace.
    if (fWorkspacePicture.isNull() || size.isEmpty()) {
        Workspace->setBackground(palette().brush(QPalette::Dark));
        return;
    }
    // Scaled to the exact area without keeping proportions, so a 1600x1200 picture in a 1920x1000
    // area is stretched wide and squashed flat.
    Workspace->setBackground(QPixmap::fromImage(
        fWorkspacePicture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

QMdiSubWindow* TMDIAppForm::AddChildWindow(QWidget* form)
{
    QMdiSubWindow* frame = Workspace->addSubWindow(form);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    // A window that frees itself takes its frame along.
    connect(form, &QObject::destroyed, frame, &QObject::deleteLater);
    return frame;
}

void TMDIAppForm::WerkBladAchtergrondMouseDown(Qt::MouseButton button)
{
    // The background command opens only on a right click while no child window is open.
    if (button == Qt::RightButton && Workspace->subWindowList().isEmpty())
        RunWindowCommand(CommandId::WorkspaceBackground);
}

void TMDIAppForm::WerkBladAchtergrondMouseMove(int X)
{
    Label5->setVisible(!Label5->text().trimmed().isEmpty());
    const int w = WerkBladAchtergrond->width();
    // The tab appears in the last 0.6% of the width: for a 1000-pixel area, from X 994 on.
    if (X >= int(std::lround(0.994 * w))) {
        // Panel18 belongs to the form, so the area's top is mapped into form coordinates; the tab
        // sits against the right edge at the area's vertical middle, raised over child windows.
        const int top = WerkBladAchtergrond->mapTo(this, QPoint(0, 0)).y();
        Panel18->move(ClientWidth() - Panel18->width(),
                      top + int(std::lround(WerkBladAchtergrond->height() / 2.0)));
        Panel18->show();
        Panel18->raise();
    } else {
        Panel18->hide();
    }
}

// ---------------------------------------------------------------------------
// On-screen keyboard

void TMDIAppForm::SizeKeyboard()
{
    TouchKeyboard1->resize(KeyboardExtent(WidthKeyBoard, ZoomFactorKeyBoard),
                           KeyboardExtent(HeightKeyBoard, ZoomFactorKeyBoard));
}

void TMDIAppForm::PlaceKeyboard()
{
    // Bottom-right corner with a 10-pixel margin, above the status bar.
    TouchKeyboard1->move(ClientWidth() - TouchKeyboard1->width() - 10,
                         height() - TouchKeyboard1->height() - Statusbar->height() - 10);
    TouchKeyboard1->raise();
}

int TMDIAppForm::ClientWidth() const
{
    return width();
}

int TMDIAppForm::ClientHeight() const
{
    // The menu bar's height counts only while it is shown.
    return height() - (MainMenuMDI->isVisible() ? MainMenuMDI->height() : 0);
}

void TMDIAppForm::SpeedButton11Click()
{
    try {
        TouchKeyBoardVisible = !TouchKeyBoardVisible;
        if (!TouchKeyBoardVisible) {
            TouchKeyboard1->hide();
            SpinButton1->hide();
        } else {
            TouchKeyboard1->show();
            SpinButton1->show();
            // Size before place: PlaceKeyboard reads the keyboard's current width and height.
            SizeKeyboard();
            PlaceKeyboard();
        }
    } catch (...) {
        LogCaughtException("TMDIAppForm::SpeedButton11Click");
    }
}

void TMDIAppForm::SpinButton1UpClick()
{
    try {
        ZoomFactorKeyBoard += 0.1;
        const int w = KeyboardExtent(WidthKeyBoard, ZoomFactorKeyBoard);
        const int h = KeyboardExtent(HeightKeyBoard, ZoomFactorKeyBoard);
        // A new size is applied only when both sides fit strictly inside the client area;
        // otherwise the keyboard keeps its present size.
        if (w < ClientWidth() && h < ClientHeight()) {
            TouchKeyboard1->resize(w, h);
            PlaceKeyboard();
        }
    } catch (...) {
        LogCaughtException("TMDIAppForm::SpinButton1UpClick");
    }
}

void TMDIAppForm::SpinButton1DownClick()
{
    try {
        ZoomFactorKeyBoard -= 0.1;
        // Below 1.0 the factor is clamped back to 1.0 and the keyboard to its base size: 1.05
        // minus 0.1 gives 0.95, which becomes 1.0.
        if (ZoomFactorKeyBoard >= 1.0) {
            const int w = KeyboardExtent(WidthKeyBoard, ZoomFactorKeyBoard);
            const int h = KeyboardExtent(HeightKeyBoard, ZoomFactorKeyBoard);
            if (w < ClientWidth() && h < ClientHeight())
                TouchKeyboard1->resize(w, h);
        } else {
            ZoomFactorKeyBoard = 1.0;
            TouchKeyboard1->resize(WidthKeyBoard, HeightKeyBoard);
        }
        PlaceKeyboard();
    } catch (...) {
        LogCaughtException("TMDIAppForm::SpinButton1DownClick");
    }
}
