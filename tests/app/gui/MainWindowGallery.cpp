// Pictures of the main window for a visual check, written to <build>/gallery/mainwindow.
#include "MainWindowSupport.h"

#include "app/CalidrexDecla.h"
#include "app/Settings.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include "app/gui/MenuItemHint.h"
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolButton>

TEST_F(MainWindowTest, GalleryOfTheMainWindow)
{
    // Pictures go under the configured gallery folder, which is created first; one set is made per
    // language.
    const QString dir = QStringLiteral(CALIDREX_GALLERY_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const bool dutch : {false, true}) {
        const QString lang = dutch ? QStringLiteral("nl") : QStringLiteral("en");
        WriteLanguageSetting(dutch);
        // Ten recent-file slots with two of them filled, so the File menu shows real entries.
        QStringList recent(10);
        recent[0] = QStringLiteral("/home/user/jobs/Tunnel wall.Calidrex");
        recent[1] = QStringLiteral("/home/user/jobs/Slab 200.Calidrex");
        WriteRecentFiles(recent);
        Start();
        ShowAndActivate();
        form->resize(1100, 700);
        // Shows the on-screen keyboard so it is part of the main picture.
        form->SpeedButton11->click();
        QWidget* viewport = form->WerkBladAchtergrond;
        // A move at the viewport's right edge brings up the feedback tab; one pixel in from the
        // width keeps the point inside the viewport.
        const QPointF at(viewport->width() - 1, 40);
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        // Puts the Open item's hint in the status bar for the picture.
        form->ShowHint(form->OpenItem->statusTip());
        ProcessEvents(50);
        EXPECT_TRUE(form->grab().save(dir + QStringLiteral("/main-%1.png").arg(lang)));
        // Tool bar and status bar enlarged, for the glyphs.
        for (QWidget* part : {static_cast<QWidget*>(form->SpeedPanel), static_cast<QWidget*>(form->Statusbar)}) {
            const QPixmap shot = part->grab();
            // Doubled in size so the small glyphs can be checked.
            EXPECT_TRUE(shot.scaled(shot.size() * 2).save(
                dir + QStringLiteral("/%1-%2.png").arg(part->objectName(), lang)));
        }

        // Each top menu is opened near the window's top-left corner, grabbed on its own, then
        // closed.
        for (QMenu* menu : {form->FileMenu, form->InvoerControle1, form->Uitvoer1, form->Opties, form->Help1}) {
            menu->popup(form->mapToGlobal(QPoint(20, 30)));
            ProcessEvents(20);
            EXPECT_TRUE(menu->grab().save(dir + QStringLiteral("/menu-%1-%2.png").arg(menu->objectName(), lang)));
            menu->hide();
        }
        // A menu with the hint of one of its items, as the screen shows them.
        form->Opties->popup(form->mapToGlobal(QPoint(230, 20)));
        ProcessEvents(20);
        form->Opties->setActiveAction(form->Calculator1);
        QCursor::setPos(form->Opties->mapToGlobal(form->Opties->actionGeometry(form->Calculator1).center()));
        ProcessEvents(20);
        // The hover signal is emitted by hand, and the hint is shown at once rather than after its
        // timer.
        emit form->Opties->hovered(form->Calculator1);
        form->miHint->ShowMenuHint();
        ProcessEvents(100);
        EXPECT_TRUE(form->miHint->isVisible());
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            // The whole primary screen is grabbed so the open menu and its hint appear together,
            // as the user sees them.
            EXPECT_TRUE(screen->grabWindow(0).save(dir + QStringLiteral("/menu-hint-%1.png").arg(lang)));
        }
        form->Opties->hide();
        form.reset();
    }
}
