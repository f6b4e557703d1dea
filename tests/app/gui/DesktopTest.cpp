// The program on the desktop: its icon on every window, and menu hints that stay
// clear of their menu and go with it.
#include "MainWindowSupport.h"

#include "app/FormInstances.h"
#include "app/gui/CalidrexAbout.h"
#include "app/gui/CalidrexBeschrijving.h"
#include "app/gui/DialogCommands.h"
#include "app/gui/FileCommands.h"
#include "app/gui/MainCommands.h"
#include "app/gui/MenuItemHint.h"
#include "app/gui/ProgramIcon.h"
#include "app/gui/WerkbladInstellingen.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace {

class DesktopTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        RegisterFileCommands();
        RegisterDialogCommands();
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        // After the base teardown, each command id in AllCommandIds is given a null handler in
        // place of what SetUp registered, so the next test starts without these commands.
        for (const char* id : AllCommandIds)
            RegisterMainCommand(QString::fromLatin1(id), nullptr);
    }

    // Waits until `done` holds or the time is up.
    template <class F> bool WaitFor(F done, int ms = 3000)
    {
        // Runs events in 10 ms steps until `done` holds or `ms` passes. done() is asked once more
        // at the end, so a condition met during the last step still counts as success.
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired())
            ProcessEvents(10);
        return done();
    }
};

// Both overloads convert to ARGB32_Premultiplied, so pictures from an icon, a label pixmap or
// ProgramIconImage compare pixel by pixel in one format.
QImage Pixels(const QIcon& icon, int size)
{
    return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage Pixels(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The windows of the hint kind (menu hints and tool-tips) that are on the screen.
QList<QWidget*> VisibleHintWindows()
{
    // Only visible top-level widgets of type Qt::ToolTip count, so both a menu hint and a stray
    // tool-tip make the list non-empty.
    QList<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::ToolTip)
            shown << w;
    return shown;
}

QRect GlobalRect(const QWidget* w)
{
    // A top-left corner in screen coordinates plus the size, so a child widget such as the menu
    // bar can be compared with the global geometry of a top-level hint.
    return {w->mapToGlobal(QPoint(0, 0)), w->size()};
}

void MoveMouse(QWidget* w, const QPoint& at)
{
    // A menu takes the mouse only once it has moved a few times since the menu opened.
    for (int k = 0; k < 8; ++k) {
        // The event carries the local point and the same point mapped to screen coordinates, with
        // no button held.
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers at once, so all eight moves are handled before MoveMouse returns.
        QCoreApplication::sendEvent(w, &move);
    }
}

void Press(QWidget* w, const QPoint& at)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
}

void Release(QWidget* w, const QPoint& at)
{
    // On release the button is LeftButton but the held buttons are NoButton, because no button is
    // down after it.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

} // namespace

TEST_F(DesktopTest, EveryWindowShowsTheProgramIconOfTheAboutBox)
{
    Start();
    ShowAndActivate();
    ProcessEvents(20);
    // The About box's label pixmap is the reference picture that every window icon below must
    // match at 48x48.
    ASSERT_NE(AboutBox, nullptr); // opened by the first activation
    const QImage icon = Pixels(AboutBox->ProgramIcon->pixmap());
    ASSERT_EQ(icon.size(), QSize(48, 48));
    ASSERT_NE(icon, QImage(48, 48, QImage::Format_ARGB32_Premultiplied)) << "the About box shows no picture";

    form->Beschrijvingprobleem1->trigger(); // a child window
    form->Achtergrondwerkblad1->trigger();  // a dialog of its own
    ProcessEvents(20);
    ASSERT_NE(Form3, nullptr);
    ASSERT_NE(Werkblad, nullptr);
    // The About box and Form3 sit in MDI frames; the frame is the window the user sees, so the
    // frame's icon is the one checked.
    auto* aboutFrame = qobject_cast<QMdiSubWindow*>(AboutBox->parentWidget());
    auto* form3Frame = qobject_cast<QMdiSubWindow*>(Form3->parentWidget());
    ASSERT_NE(aboutFrame, nullptr);
    ASSERT_NE(form3Frame, nullptr);

    const std::pair<const char*, QWidget*> windows[] = {{"main window", form.get()},
                                                        {"About box", aboutFrame},
                                                        {"problem description", form3Frame},
                                                        {"background dialog", Werkblad}};
    for (const auto& [name, w] : windows) {
        EXPECT_EQ(Pixels(w->windowIcon(), 48), icon) << name;
        // Windows of their own hand the icon to the desktop.
        if (w->isWindow()) {
            ASSERT_NE(w->windowHandle(), nullptr) << name;
            EXPECT_EQ(Pixels(w->windowHandle()->icon(), 48), icon) << name;
        }
    }
    // Small sizes are drawn for their size, not shrunk from a large one.
    EXPECT_EQ(Pixels(form->windowIcon(), 16), ProgramIconImage(16));
    // Qt's desktop file name links the running program to a desktop entry called "calidrex".
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("calidrex"));
}

TEST_F(DesktopTest, GalleryOfTheProgramIcon)
{
    // Writes pictures for a visual check; the test only asserts that each save succeeds.
    const QString dir = QStringLiteral(CALIDREX_GALLERY_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    Start();
    ShowAndActivate();
    form->resize(900, 560);
    ProcessEvents(50);
    ASSERT_NE(AboutBox, nullptr);
    EXPECT_TRUE(form->grab().save(dir + QStringLiteral("/program-icon-main.png")));

    // The sizes of the desktop's icon theme side by side, on light and dark.
    int width = 8;
    for (int size : ProgramIconSizes)
        width += size + 8;
    // Two bands of 512 + 16 px each, light above and dark below, so an icon up to 512 px fits with
    // 8 px above and below it.
    QImage sheet(width, 2 * (512 + 16), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.fillRect(QRect(0, 512 + 16, width, 512 + 16), QColor(40, 40, 48));
    int x = 8;
    for (int size : ProgramIconSizes) {
        const QImage image = Pixels(form->windowIcon(), size);
        p.drawImage(x, 8, image);
        // The dark band starts at 512 + 16 = 528, so 512 + 24 puts the icon 8 px into it, level
        // with the copy in the light band.
        p.drawImage(x, 512 + 24, image);
        x += size + 8;
    }
    // Painting must end before the sheet is saved.
    p.end();
    EXPECT_TRUE(sheet.save(dir + QStringLiteral("/program-icon-sizes.png")));
}

TEST(MenuHints, PlaceMenuHintStaysClearOfMenusAndInsideTheScreen)
{
    // An 800x600 screen and a 100x20 hint. In the first case the menu spans x 50..249, so the hint
    // goes 2 px past its right edge, at 252. Near the right edge 600 - 100 - 2 = 498. With the
    // right side taken and x = 50 - 102 off screen, the hint goes below: menu bottom 321 + 1 + 2 =
    // 324. At the bottom item y 590 would end past 600, so it moves up to 600 - 20 = 580.
    const QRect screen(0, 0, 800, 600);
    const QSize hint(100, 20);
    struct Case {
        const char* what;
        QRect menu;
        QPoint anchor;
        QList<QRect> avoid;
        QRect place;
    };
    const QRect bar(0, 0, 800, 22);
    const Case cases[] = {
        {"right of the menu, at the item",
         {50, 22, 200, 300},
         {50, 100},
         {bar, {50, 22, 200, 300}},
         {252, 100, 100, 20}},
        {"left when the right edge is near",
         {600, 22, 150, 300},
         {600, 100},
         {bar, {600, 22, 150, 300}},
         {498, 100, 100, 20}},
        {"left when a submenu is open on the right",
         {300, 22, 200, 300},
         {300, 100},
         {bar, {300, 22, 200, 300}, {500, 90, 200, 100}},
         {198, 100, 100, 20}},
        {"below when a submenu takes the right and the screen ends on the left",
         {50, 22, 200, 300},
         {50, 100},
         {bar, {50, 22, 200, 300}, {250, 90, 200, 100}},
         {50, 324, 100, 20}},
        {"below a menu as wide as the screen",
         {0, 22, 800, 300},
         {40, 100},
         {bar, {0, 22, 800, 300}},
         {40, 324, 100, 20}},
        {"below a title of the menu bar", {60, 0, 50, 22}, {60, 0}, {bar}, {60, 24, 100, 20}},
        {"moved up into the screen at the bottom item",
         {50, 300, 200, 300},
         {50, 590},
         {bar, {50, 300, 200, 300}},
         {252, 580, 100, 20}},
        {"nowhere when every side is taken", {0, 0, 800, 600}, {0, 0}, {{0, 0, 800, 600}}, {}},
    };
    for (const Case& c : cases) {
        const QRect got = PlaceMenuHint(hint, c.menu, c.anchor, c.avoid, screen);
        EXPECT_EQ(got, c.place) << c.what;
        // Each placement must also miss every avoided rectangle. The empty QRect of the last case
        // intersects nothing, so that case passes this check.
        for (const QRect& r : c.avoid)
            EXPECT_FALSE(got.intersects(r)) << c.what;
    }
}

// Opens "Input/Checking" from the menu bar, rests the mouse on an item until its
// hint shows, closes the menu in one of the ways a user does, and looks for hints.
TEST_F(DesktopTest, MenuHintStaysClearOfItsMenuAndGoesWhenTheMenuCloses)
{
    enum class TClose { Escape, ChooseItem, ClickOutside, EscapeBeforeTheHintShows };
    const std::pair<TClose, const char*> ways[] = {
        {TClose::Escape, "Escape"},
        {TClose::ChooseItem, "choosing an item"},
        {TClose::ClickOutside, "a click outside"},
        {TClose::EscapeBeforeTheHintShows, "Escape before the hint"}};
    for (const auto& [way, what] : ways) {
        SCOPED_TRACE(what);
        Start();
        ShowAndActivate();
        // Deletes the About box that activation opens, so the workspace is empty before the menu
        // opens.
        delete AboutBox;
        ProcessEvents(20);
        QMenu* menu = form->InvoerControle1;
        TMenuItemHint* hint = form->miHint;
        // Making the menu title active opens InvoerControle1 as a click on the bar would. The menu
        // shows later, hence WaitFor.
        form->MainMenuMDI->setActiveAction(menu->menuAction());
        ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));

        QAction* item = form->Echoinvoergegevens1;
        // The eight moves let the menu take the mouse and make Echoinvoergegevens1 the active
        // item; the hint tracks that item at once, before it shows.
        MoveMouse(menu, menu->actionGeometry(item).center());
        ASSERT_EQ(menu->activeAction(), item);
        ASSERT_EQ(hint->activeMenuItem(), item);
        // In the EscapeBeforeTheHintShows way the menu closes while the hint is still pending, to
        // check that a pending hint never shows afterwards.
        if (way != TClose::EscapeBeforeTheHintShows) {
            ASSERT_TRUE(WaitFor([&] { return hint->isVisible(); }));
            EXPECT_EQ(hint->text(),
                      QStringLiteral("Reproduction of the input data; without calculation results"));
            EXPECT_FALSE(hint->geometry().intersects(menu->geometry()));
            EXPECT_FALSE(hint->geometry().intersects(GlobalRect(form->MainMenuMDI)));
            // Beside the item it describes.
            const QRect row(menu->mapToGlobal(menu->actionGeometry(item).topLeft()),
                            menu->actionGeometry(item).size());
            EXPECT_EQ(hint->geometry().top(), row.top());
        }

        switch (way) {
        case TClose::Escape:
        case TClose::EscapeBeforeTheHintShows: {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &escape);
            break;
        }
        case TClose::ChooseItem: {
            QAction* chosen = form->Beschrijvingprobleem1;
            MoveMouse(menu, menu->actionGeometry(chosen).center());
            Press(menu, menu->actionGeometry(chosen).center());
            Release(menu, menu->actionGeometry(chosen).center());
            break;
        }
        case TClose::ClickOutside:
            // A press 200 px beyond the menu's right edge lies outside the menu; it is sent to the
            // menu, which receives the mouse while it is open.
            Press(menu, QPoint(menu->width() + 200, menu->height() / 2));
            break;
        }
        ProcessEvents(20);
        EXPECT_FALSE(menu->isVisible());
        if (way == TClose::ChooseItem) {
            EXPECT_NE(Form3, nullptr);
        }
        // Longer than the pause before a hint shows.
        QDeadlineTimer settle(MenuHintPause + 300);
        while (!settle.hasExpired())
            ProcessEvents(10);
        // After the pause, no tool-tip window may be visible and the hint must no longer track the
        // item.
        EXPECT_TRUE(VisibleHintWindows().isEmpty());
        EXPECT_NE(hint->activeMenuItem(), item);
        // The window is closed and destroyed so that each way starts again from a fresh Start.
        form->close();
        form.reset();
        ProcessEvents();
    }
}
