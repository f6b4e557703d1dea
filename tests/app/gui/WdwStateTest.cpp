/*
 * Tests TPJRegWdwState, which saves a form's position, size and state under a TRegistryIni key
 * when the form closes or is destroyed, and restores them when it shows. Helpers build a form
 * named Stuurgrootheden with a saver attached and write stored values under that form's key.
 * Placements are compared with where a plain form shows, since the window manager may move a shown
 * window. The tests cover the options that skip size or state or fit the window to the work area,
 * the read and after-restore handlers, manual Restore, MDI sub-windows, and the warnings Create
 * gives.
 */
#include "app/gui/PJWdwState.h"
#include "platform/RegistryIni.h"
#include "app/gui/ScreenScaling.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStringList>
#include <QtGlobal>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Placement given to every test form before its saver acts.
const QRect Design(50, 60, 200, 150);

// The object name sets the default key (see SubKey below), so Store and these forms share it. When
// saver is given, it receives the attached component so a test can set handlers before the form
// shows.
std::unique_ptr<QWidget> MakeForm(TPJWdwStateOptions options, TPJRegWdwState** saver = nullptr)
{
    auto form = std::make_unique<QWidget>();
    form->setObjectName(QStringLiteral("Stuurgrootheden"));
    form->move(Design.topLeft());
    form->resize(Design.size());
    TPJRegWdwState* s = TPJRegWdwState::Create(form.get());
    s->AutoSaveRestore = true;
    s->Options = options;
    if (saver)
        *saver = s;
    return form;
}

// Restoring and the window manager's reply may come as posted events, so events are processed
// twice, letting those posted during the first pass run too.
void ShowAndSettle(QWidget& form)
{
    form.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// State codes as the saver stores them: 0 normal, 1 minimised, 2 maximised (see StateIsStored).
void Store(int left, int top, int width, int height, int state)
{
    TRegistryIni reg(QStringLiteral("\\Software\\test_app_gui\\Window\\Stuurgrootheden"));
    reg.WriteInteger(QString(), QStringLiteral("Left"), left);
    reg.WriteInteger(QString(), QStringLiteral("Top"), top);
    reg.WriteInteger(QString(), QStringLiteral("Width"), width);
    reg.WriteInteger(QString(), QStringLiteral("Height"), height);
    reg.WriteInteger(QString(), QStringLiteral("State"), state);
}

QRect Placement(const QWidget& form)
{
    return QRect(form.pos(), form.size());
}

// Where a form without saver shows at its design placement.
QRect DesignPlacement()
{
    QWidget plain;
    plain.move(Design.topLeft());
    plain.resize(Design.size());
    ShowAndSettle(plain);
    return Placement(plain);
}

} // namespace

// Closing saves the moved and resized rectangle, and a new form with the same name comes back at
// it; the stored state is 0, the normal state.
TEST(WdwState, PositionAndSizeComeBackAfterCloseAndReopen)
{
    {
        auto form = MakeForm(0);
        ShowAndSettle(*form);
        EXPECT_EQ(Placement(*form), DesignPlacement());
        form->move(300, 200);
        form->resize(320, 240);
        form->close();
    }
    auto again = MakeForm(0);
    ShowAndSettle(*again);
    EXPECT_EQ(Placement(*again), QRect(300, 200, 320, 240));

    TRegistryIni reg(QStringLiteral("\\Software\\test_app_gui\\Window\\Stuurgrootheden"));
    EXPECT_EQ(reg.ReadInteger(QString(), QStringLiteral("Width"), 0), 320);
    EXPECT_EQ(reg.ReadInteger(QString(), QStringLiteral("State"), -1), 0);
}

// Destroying a form that was never closed still saves its position.
TEST(WdwState, SavedWhenTheWindowIsDestroyedOpen)
{
    {
        auto form = MakeForm(0);
        ShowAndSettle(*form);
        form->move(310, 210);
    }
    auto again = MakeForm(0);
    ShowAndSettle(*again);
    EXPECT_EQ(again->pos(), QPoint(310, 210));
}

TEST(WdwState, OptionsChooseWhatIsRestored)
{
    struct Case {
        TPJWdwStateOptions options;
        int storedState;
        QRect placement; // checked for normal windows
        bool maximised;
    };
    // woIgnoreSize keeps the design size of 200x150 but takes the stored position. A stored state
    // 2 maximises the form unless woIgnoreState is set, in which case the stored normal rectangle
    // is used.
    const Case cases[] = {
        {0, 0, QRect(300, 200, 320, 240), false},
        {woIgnoreSize, 0, QRect(300, 200, 200, 150), false},
        {woIgnoreState | woIgnoreSize, 0, QRect(300, 200, 200, 150), false},
        {0, 2, {}, true},
        {woIgnoreSize, 2, {}, true},
        {woIgnoreState, 2, QRect(300, 200, 320, 240), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "options " << c.options << ", state " << c.storedState);
        // Rewritten for each case, so what the previous case's form saved on destruction cannot
        // leak in.
        Store(300, 200, 320, 240, c.storedState);
        auto form = MakeForm(c.options);
        ShowAndSettle(*form);
        EXPECT_EQ(form->isMaximized(), c.maximised);
        if (!c.maximised) {
            EXPECT_EQ(Placement(*form), c.placement);
        }
        form->hide();
    }
}

TEST(WdwState, NothingStoredKeepsTheDesignPlacement)
{
    auto form = MakeForm(woIgnoreState | woIgnoreSize);
    ShowAndSettle(*form);
    EXPECT_EQ(Placement(*form), DesignPlacement());
    EXPECT_FALSE(form->isMaximized());
}

// A form minimised or maximised before closing stores its state code and the design width of 200,
// that is, its normal rectangle rather than the maximised one.
TEST(WdwState, StateIsStored)
{
    struct Case {
        Qt::WindowState state;
        int stored;
    };
    for (const Case& c : {Case{Qt::WindowNoState, 0}, Case{Qt::WindowMinimized, 1}, Case{Qt::WindowMaximized, 2}}) {
        auto form = MakeForm(0);
        ShowAndSettle(*form);
        form->setWindowState(c.state);
        QCoreApplication::processEvents();
        form->close();
        TRegistryIni reg(QStringLiteral("\\Software\\test_app_gui\\Window\\Stuurgrootheden"));
        EXPECT_EQ(reg.ReadInteger(QString(), QStringLiteral("State"), -1), c.stored);
        EXPECT_EQ(reg.ReadInteger(QString(), QStringLiteral("Width"), 0), Design.width()) << c.stored;
    }
}

TEST(WdwState, ReadHandlerCanKeepTheDesignValues)
{
    Store(300, 200, 320, 240, 0);
    TPJRegWdwState* saver = nullptr;
    auto form = MakeForm(0, &saver);
    // The handler gets the read values by reference: WdwStateKeep for top keeps the form's own
    // top, 99 replaces the stored height of 240, and left and width keep the stored 300 and 320.
    saver->OnReadWdwState = [](QObject*, int&, int& top, int&, int& height, int&) {
        top = WdwStateKeep;
        height = 99;
    };
    ShowAndSettle(*form);
    EXPECT_EQ(Placement(*form), QRect(300, DesignPlacement().top(), 320, 99));
}

TEST(WdwState, FitWorkAreaPullsTheWindowBackOnlyWhenAsked)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Stored 50 px from the right edge and 40 px from the bottom, a 320x240 window sticks out of
    // the area. woFitWorkArea moves it so its right and bottom edges meet the area's; an area
    // whose right is 1919 gives x = 1920 - 320 = 1600. Without the option the window stays where
    // it was stored.
    const QPoint outside(area.right() - 50, area.bottom() - 40);
    for (const bool fit : {false, true}) {
        Store(outside.x(), outside.y(), 320, 240, 0);
        auto form = MakeForm(fit ? TPJWdwStateOptions(woFitWorkArea) : 0);
        ShowAndSettle(*form);
        if (fit) {
            EXPECT_EQ(Placement(*form), QRect(area.right() + 1 - 320, area.bottom() + 1 - 240, 320, 240));
        } else {
            EXPECT_EQ(form->pos(), outside);
        }
        form->hide();
    }
}

// The handler runs once after restoring; here it calls KeepFormOnScreen under a 1920x1080 screen
// override, which brings the stored top of 2000 back to the expected 270 while left stays 100.
TEST(WdwState, AfterRestoreTheProgramKeepsTheWindowOnScreen)
{
    SetScreenSizeOverride(QSize(1920, 1080));
    Store(100, 2000, 320, 240, 0);
    TPJRegWdwState* saver = nullptr;
    auto form = MakeForm(woIgnoreState | woIgnoreSize, &saver);
    int restored = 0;
    saver->OnAfterWindowRestored = [&](QObject*) {
        ++restored;
        KeepFormOnScreen(form.get());
    };
    ShowAndSettle(*form);
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(form->pos(), QPoint(100, 270));
    // Clears the override so later tests use the real screen.
    SetScreenSizeOverride(QSize());
}

// Create refuses a null form and a second component on the same form. The first component is named
// PJRegWdwState1, and its default key is built from the application and the form name; an empty
// SetSubKey brings that default back.
TEST(WdwState, OneComponentPerFormAndTheDefaultKey)
{
    EXPECT_EQ(TPJRegWdwState::Create(nullptr), nullptr);
    QWidget form;
    form.setObjectName(QStringLiteral("Stuurgrootheden"));
    TPJRegWdwState* first = TPJRegWdwState::Create(&form);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->objectName(), QStringLiteral("PJRegWdwState1"));
    EXPECT_EQ(TPJRegWdwState::Create(&form), nullptr);
    EXPECT_EQ(first->SubKey(), QStringLiteral("\\Software\\test_app_gui\\Window\\Stuurgrootheden"));
    first->SetSubKey(QStringLiteral("\\Other\\Key"));
    EXPECT_EQ(first->SubKey(), QStringLiteral("\\Other\\Key"));
    first->SetSubKey(QString());
    EXPECT_EQ(first->SubKey(), QStringLiteral("\\Software\\test_app_gui\\Window\\Stuurgrootheden"));
}

// With AutoSaveRestore off, the form shows at its design placement until Restore is called.
// Closing then saves nothing, so Left stays 300 after the move to 0,0.
TEST(WdwState, WithoutAutoSaveRestoreNothingHappensUntilAsked)
{
    Store(300, 200, 320, 240, 0);
    TPJRegWdwState* saver = nullptr;
    auto form = MakeForm(0, &saver);
    saver->AutoSaveRestore = false;
    ShowAndSettle(*form);
    EXPECT_EQ(Placement(*form), DesignPlacement());
    saver->Restore();
    QCoreApplication::processEvents();
    EXPECT_EQ(Placement(*form), QRect(300, 200, 320, 240));
    form->move(0, 0);
    form->close();
    TRegistryIni reg(QStringLiteral("\\Software\\test_app_gui\\Window\\Stuurgrootheden"));
    EXPECT_EQ(reg.ReadInteger(QString(), QStringLiteral("Left"), -1), 300);
}

// Inside a QMdiArea the stored rectangle applies to the sub-window frame, and it is the frame's
// new position that is saved on close.
TEST(WdwState, WorkspaceChildKeepsItsSubWindowPlacement)
{
    QMdiArea workspace;
    workspace.resize(800, 600);
    workspace.show();
    Store(40, 30, 300, 200, 0);
    {
        auto form = MakeForm(woIgnoreState);
        // addSubWindow takes the form, so deleting sub also deletes the form.
        QMdiSubWindow* sub = workspace.addSubWindow(form.release());
        sub->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(QRect(sub->pos(), sub->size()), QRect(40, 30, 300, 200));
        sub->move(70, 50);
        sub->close();
        delete sub;
    }
    TRegistryIni reg(QStringLiteral("\\Software\\test_app_gui\\Window\\Stuurgrootheden"));
    EXPECT_EQ(reg.ReadInteger(QString(), QStringLiteral("Left"), -1), 70);
    EXPECT_EQ(reg.ReadInteger(QString(), QStringLiteral("Top"), -1), 50);
}

// A workspace window minimised or maximised stores the rectangle it has in the
// normal state, so that it comes back at that size, not at its icon's.
TEST(WdwState, WorkspaceChildStoresItsNormalRectangleWhenMinimisedOrMaximised)
{
    struct Case {
        const char* how;
        Qt::WindowState state;
        int stored;
    };
    // Minimising hides the form; it is then closed from its icon.
    const Case cases[] = {{"minimised", Qt::WindowMinimized, 1}, {"maximised", Qt::WindowMaximized, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QMdiArea workspace;
        workspace.resize(800, 600);
        workspace.show();
        Store(40, 30, 300, 200, 0);
        {
            auto form = MakeForm(woIgnoreState);
            QMdiSubWindow* sub = workspace.addSubWindow(form.release());
            sub->show();
            QCoreApplication::processEvents();
            sub->setGeometry(70, 50, 320, 210);
            QCoreApplication::processEvents();
            sub->setWindowState(c.state);
            QCoreApplication::processEvents();
            // Guards the test: the state change must really change the frame's rectangle, or
            // storing the normal one would prove nothing.
            ASSERT_NE(QRect(sub->pos(), sub->size()), QRect(70, 50, 320, 210));
            sub->close();
            QCoreApplication::processEvents();
            delete sub;
        }
        TRegistryIni reg(QStringLiteral("\\Software\\test_app_gui\\Window\\Stuurgrootheden"));
        EXPECT_EQ(reg.ReadInteger(QString(), QStringLiteral("Left"), -1), 70);
        EXPECT_EQ(reg.ReadInteger(QString(), QStringLiteral("Top"), -1), 50);
        EXPECT_EQ(reg.ReadInteger(QString(), QStringLiteral("Width"), -1), 320);
        EXPECT_EQ(reg.ReadInteger(QString(), QStringLiteral("Height"), -1), 210);
        EXPECT_EQ(reg.ReadInteger(QString(), QStringLiteral("State"), -1), c.stored);

        // Opened again, it has that rectangle.
        auto form = MakeForm(woIgnoreState);
        QMdiSubWindow* sub = workspace.addSubWindow(form.release());
        sub->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(QRect(sub->pos(), sub->size()), QRect(70, 50, 320, 210));
        // woIgnoreState opens the form in the normal state even though state 1 or 2 was stored.
        EXPECT_EQ(sub->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), Qt::WindowStates());
        delete sub;
    }
}

// Beside another window, a workspace window closed while maximised comes back
// at its normal rectangle: the workspace shows the next window it adds
// maximised, and the saver brings it back to normal at the stored rectangle.
TEST(WdwState, WorkspaceChildClosedMaximisedBesideAnotherComesBackAtItsRectangle)
{
    QMdiArea workspace;
    workspace.resize(800, 600);
    workspace.show();
    // This second sub-window stays open throughout, so the workspace already has a child when the
    // form is added again.
    auto* other = new QWidget;
    other->resize(300, 300);
    QMdiSubWindow* otherFrame = workspace.addSubWindow(other);
    otherFrame->show();
    Store(40, 30, 300, 200, 0);
    {
        auto form = MakeForm(woIgnoreState);
        QMdiSubWindow* sub = workspace.addSubWindow(form.release());
        sub->show();
        QCoreApplication::processEvents();
        sub->setGeometry(370, 250, 420, 330);
        QCoreApplication::processEvents();
        sub->showMaximized();
        QCoreApplication::processEvents();
        sub->close();
        QCoreApplication::processEvents();
        delete sub;
    }
    auto form = MakeForm(woIgnoreState);
    form->resize(20, 10); // the frame remembers this size when it shows maximised at once
    QMdiSubWindow* sub = workspace.addSubWindow(form.release());
    sub->show();
    // Several passes, so that events posted by each pass are handled before the checks.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(sub->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), Qt::WindowStates());
    EXPECT_EQ(QRect(sub->pos(), sub->size()), QRect(370, 250, 420, 330));
    delete sub;
}

namespace {

// Global because qInstallMessageHandler takes a plain function pointer, which cannot capture a
// local list.
QStringList g_wdwStateWarnings;

void CollectWdwStateWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Keeps only warnings; other message types are not recorded.
    if (type == QtWarningMsg)
        g_wdwStateWarnings += text;
}

} // namespace

TEST(WdwState, MisplacedComponentIsToldInTheComponentsOwnWords)
{
    QWidget form;
    form.setObjectName(QStringLiteral("Stuurgrootheden"));
    // A first component on this form, so the second case runs into the one-per-form rule.
    ASSERT_TRUE(TPJRegWdwState::Create(&form));
    const struct {
        QWidget* form;
        QString warning;
    } cases[] = {
        {nullptr, QStringLiteral("TPJCustomWdwState.CreateStandAlone():\r\nA non-nil parent form is required.")},
        {&form, QStringLiteral("TPJCustomWdwState.Create():\r\nOnly one window state component is permitted on a  "
                               "form: PJRegWdwState1 is already present on Stuurgrootheden.")},
    };
    for (const auto& c : cases) {
        g_wdwStateWarnings.clear();
        // The handler is installed only around Create and the previous one is restored at once, so
        // only Create's own warnings are collected; each case must give exactly one.
        const QtMessageHandler previous = qInstallMessageHandler(CollectWdwStateWarning);
        TPJRegWdwState* made = TPJRegWdwState::Create(c.form);
        qInstallMessageHandler(previous);
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(g_wdwStateWarnings, QStringList{c.warning});
    }
}
