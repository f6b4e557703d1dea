// Where the graph window stands: the size file beside the settings, the window-position
// saver, the figure-mode placement below the screen and the repair of a
// placement off the screen.

#include "charts/Calidrexgrafisch.h"

#include "charts/GraphCurves.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/gui/PJWdwState.h"
#include "app/gui/ScreenScaling.h"
#include "platform/RegistryIni.h"
#include "platform/RegularFile.h"
#include "platform/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QMdiSubWindow>
#include <QScreen>

#include <cmath>

#include <sys/stat.h>

namespace {

// The window frame that carries the geometry: the workspace frame when there is one.
QWidget* Frame(QWidget* w)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        return sub;
    return w;
}

QRect ScreenRect()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

// What is at a size file's name now (links followed): a changed file is
// another.
QString SizeFileState(const QString& name)
{
    struct stat st;
    if (::stat(QFile::encodeName(name).constData(), &st) != 0)
        return QStringLiteral("none");
    return QStringLiteral("%1:%2:%3:%4.%5")
        .arg(st.st_dev)
        .arg(st.st_ino)
        .arg(st.st_size)
        .arg(st.st_mtim.tv_sec)
        .arg(st.st_mtim.tv_nsec);
}

// The places of the graph windows (input, results) whose size file is not
// written: kept for the run, while the file stays as it was.
struct TKeptSize {
    QByteArray bytes;
    QString fileState;
};
QHash<bool, TKeptSize>& KeptSizes()
{
    static QHash<bool, TKeptSize> kept;
    return kept;
}

// Why the size file may not be written: no regular file there, or one that
// holds more than a graph window's place (a job or material properties behind
// a link, any file larger than a place takes). A small damaged one is the
// program's own and is written anew.
QString SizeFileFault(const QString& name)
{
    if (const QString why = NotRegularFileText(FileKindAt(name)); !why.isEmpty())
        return why;
    QFile file(name);
    if (!OpenRegularFile(file))
        return {}; // gone, or not readable: the write says
    constexpr qint64 MaxSizeFileBytes = 256;
    const QByteArray bytes = file.read(MaxSizeFileBytes + 1);
    int v[4];
    if (ParseGraphSizeFile(bytes, v))
        return TRegistryIni::KeptFileReason(name);
    const TOwnFileSave settingsStore(TOwnFile::Settings);
    if (bytes.size() > MaxSizeFileBytes || bytes.contains('\0') || !JobFileSaveFault(name).isEmpty())
        return TRegistryIni::NotSettingsReason(name);
    return TRegistryIni::KeptFileReason(name);
}

} // namespace

QString TForm2::SizeFileName()
{
    // Beside the user's settings: never in a job's folder or the working folder.
    return TRegistryIni::GraphSizeFileName(GraphShowsInput);
}

void TForm2::ReadSizeFile()
{
    const QString name = SizeFileName();
    if (name.isEmpty())
        return;
    // Four integers: top, left, width, height. Anything else leaves the defaults.
    int v[4];
    if (const auto kept = KeptSizes().constFind(GraphShowsInput);
        kept != KeptSizes().constEnd() && kept->fileState == SizeFileState(name)) {
        if (!ParseGraphSizeFile(kept->bytes, v))
            return;
    } else {
        QFile file(name);
        if (!OpenRegularFile(file))
            return;
        if (file.size() > 256 || !ParseGraphSizeFile(file.readAll(), v)) {
            qWarning("Graph window: size file %s is not four integers; ignored", qPrintable(name));
            return;
        }
    }
    // Top and left are of the frame, as they are written.
    Frame(this)->move(v[1], v[0]);
    Frame(this)->resize(v[2], v[3]);
}

void TForm2::KeepUsable()
{
    QWidget* f = Frame(this);
    const QRect s = ScreenRect();
    int top = f->y(), left = f->x(), w = f->width(), h = f->height();
    // A title bar that cannot be reached counts as off the screen.
    constexpr int Reachable = 32;
    if (top > s.height() - Reachable || top < 0)
        top = int(std::lround(0.35 * s.height()));
    if (left > s.width() - Reachable || left < 0)
        left = int(std::lround(0.5 * s.width()));
    if (w < std::lround(0.25 * s.width()))
        w = int(std::lround(0.4 * s.width()));
    if (h < std::lround(0.25 * s.height()))
        h = int(std::lround(0.4 * s.height()));
    f->move(left, top);
    f->resize(w, h);
}

void TForm2::SetFigureMode()
{
    QWidget* f = Frame(this);
    fOnScreenTop = f->y();
    FigureMode = EditForm && EditorInsertingFigures;
    if (PJRegWdwState1)
        PJRegWdwState1->AutoSaveRestore = !FigureMode;
    if (FigureMode)
        f->move(f->x(), ScreenRect().height() - 1);
}

void TForm2::PJRegWdwState1AfterWindowRestored()
{
    KeepFormOnScreen(this);
    KeepUsable();
}

bool TForm2::FormCloseQuery()
{
    const QString name = SizeFileName();
    if (name.isEmpty())
        return true;
    // A minimised or maximised window keeps the rectangle it has in the normal state.
    const QWidget* f = Frame(this);
    const QRect r = PJRegWdwState1 ? PJRegWdwState1->NormalRect() : QRect(f->pos(), f->size());
    // A figure-mode window keeps the top it had on the screen.
    const int top = FigureMode ? fOnScreenTop : r.y();
    QDir().mkpath(QFileInfo(name).absolutePath());
    const TOwnFileSave settingsStore(TOwnFile::Settings);
    const QByteArray bytes =
        QStringLiteral("%1\r\n%2\r\n%3\r\n%4\r\n").arg(top).arg(r.x()).arg(r.width()).arg(r.height()).toLatin1();
    // A size file that holds something else is left as it is: the place is
    // kept for the run, and the user told once.
    if (const QString fault = SizeFileFault(name); !fault.isEmpty()) {
        KeptSizes().insert(GraphShowsInput, {bytes, SizeFileState(name)});
        TRegistryIni::TellFileProblem(name, fault);
        return true;
    }
    // The program's own name: a link there goes, never written through.
    if (QString reason; !ReplaceFileBytes(name, bytes, &reason, TSaveName::Made)) {
        KeptSizes().insert(GraphShowsInput, {bytes, SizeFileState(name)});
        TRegistryIni::TellFileProblem(name, reason);
        return true;
    }
    KeptSizes().remove(GraphShowsInput);
    return true;
}

