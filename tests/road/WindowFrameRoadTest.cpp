// Separate windows stand on the screen frame and all, under a window manager
// (openbox) that frames a window only once it is shown: their title bars and
// close boxes can be reached and dragged.
#include "RoadSupport.h"
#include "XWindows.h"

#include "app/CalidrexDecla.h"
#include "app/FormInstances.h"
#include "app/ResourceLocalizer.h"
#include "app/gui/PJWdwState.h"
#include "app/gui/ScreenScaling.h"
#include "app/gui/CalidrexVerwijderenBestandenVanLijst.h"
#include "app/gui/DialogSupport.h"
#include "app/gui/WerkbladInstellingen.h"
#include "app/gui/WindowFrame.h"
#include "platform/RegistryIni.h"
#include "report_editor/CalidrexEditor.h"
#include "report_editor/RichPreview.h"

#include <QGuiApplication>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWidget>

#include <cmath>
#include <iostream>
#include <memory>
#include <string>

namespace {

// One window manager for the window-frame roads, there before their windows and
// kept from one of their suites to the next that runs (one started while the last
// still leaves the screen may find the main window mapped under neither).
std::unique_ptr<WindowManager>& FrameRoadsWindowManager()
{
    static std::unique_ptr<WindowManager> wm;
    return wm;
}

bool NextSuiteIsAFrameRoad()
{
    const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
    const testing::TestSuite* current = tests.current_test_suite();
    bool after = false;
    for (int i = 0; i < tests.total_test_suite_count(); ++i) {
        const testing::TestSuite* suite = tests.GetTestSuite(i);
        if (suite == current) {
            after = true;
        } else if (after && suite->should_run()) {
            const std::string name = suite->name();
            return name == "WindowFrameRoad" || name == "WindowPlaceRoad";
        }
    }
    return false;
}

class WindowFrameRoad : public RoadTest {
protected:
    static void SetUpTestSuite()
    {
        std::unique_ptr<WindowManager>& wm = FrameRoadsWindowManager();
        if (RoadDisplay::MissingReason().isEmpty() && (!wm || !wm->Running()))
            wm = std::make_unique<WindowManager>();
    }
    static void TearDownTestSuite()
    {
        if (!NextSuiteIsAFrameRoad())
            FrameRoadsWindowManager().reset();
    }

    void SetUp() override
    {
        RoadTest::SetUp();
        if (IsSkipped())
            return;
        if (!FrameRoadsWindowManager() || !FrameRoadsWindowManager()->Running())
            GTEST_SKIP() << "openbox is missing or did not start";
        job = dir.filePath(QStringLiteral("Example.Calidrex"));
        ASSERT_TRUE(CopyExampleJob(job));
    }

    // Logical pixels to the screen's.
    static double Scale() { return QGuiApplication::primaryScreen()->devicePixelRatio(); }

    // Waits until the window manager has framed the window and its title bar
    // stands on the screen; what lies off the screen otherwise.
    static QString TitleBarOffScreen(const QWidget* window)
    {
        const QSize screen = XScreenSize();
        const auto onScreen = [screen](const QRect& frame) {
            return !frame.isNull() && frame.top() >= 0 && frame.left() >= 0 && frame.right() < screen.width();
        };
        WaitFor([&] { return onScreen(FrameOnScreen(window->winId())); }, 10000);
        const QRect frame = FrameOnScreen(window->winId());
        if (onScreen(frame))
            return {};
        return QStringLiteral("%1: frame at (%2, %3) %4 x %5 on a screen of %6 x %7")
            .arg(window->objectName())
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .arg(screen.width())
            .arg(screen.height());
    }

    QTemporaryDir dir;
    QString job;
};

} // namespace

// The print preview and its facing window stand at the top of the screen by
// their frames: both title bars on the screen, the preview's at 0.5 % of the
// screen height, the facing window's frame beside the preview's, in both
// languages (and, in the scaled run, at 150 %).
TEST_F(WindowFrameRoad, PrintPreviewTitleBarsStandOnTheScreen)
{
    StartProgram({job});
    Trigger(QStringLiteral("Berekening1"));
    ASSERT_TRUE(WaitFor([] { return EditForm != nullptr && ResultsUpToDate; }, 180000));
    for (const bool dutch : {false, true}) {
        SCOPED_TRACE(dutch ? "Dutch" : "English");
        if (DutchTexts != dutch)
            Trigger(QStringLiteral("UitvoerNEDERLANDS1"));
        ASSERT_TRUE(EditForm);
        EditForm->Printpreview1->trigger();
        ASSERT_TRUE(WaitFor([] { return RichPreviewForm && RichPreviewForm->windowTitle() == LoadUIText(1640); },
                            120000));
        QPointer<TRichPreviewForm> preview = RichPreviewForm;
        ASSERT_TRUE(preview->Preview2) << "the report has two pages or more";
        EXPECT_EQ(TitleBarOffScreen(preview).toStdString(), "");
        EXPECT_EQ(TitleBarOffScreen(preview->Preview2).toStdString(), "");
        SaveShot(Screen(), QStringLiteral("frame-print-preview") + (dutch ? QStringLiteral("-nl") : QString()));

        // The frames as the window manager drew them, in the screen's pixels (a
        // scaled screen may round a pixel either way).
        const QRect main = FrameOnScreen(preview->winId()), facing = FrameOnScreen(preview->Preview2->winId());
        EXPECT_NEAR(main.top(), std::nearbyint(ScreenSize().height() * 0.005) * Scale(), 2);
        EXPECT_NEAR(facing.top(), main.top(), 1);
        EXPECT_GT(facing.left(), main.right()) << "the facing window covers the preview";
        EXPECT_LE(facing.left(), main.right() + 2) << "the facing window stands beside the preview";
        preview->BitBtn1->click();
        ASSERT_TRUE(WaitFor([] { return !RichPreviewForm; }));
    }
}

// A dialog whose stored place is at the top of the screen comes back there by
// its frame, each time it is opened: its title bar on the screen, never moving
// up by the height of the title bar.
TEST_F(WindowFrameRoad, RestoredDialogKeepsItsTitleBarWhereItWas)
{
    StartProgram();
    const QPoint stored(200, 0);
    for (int time = 1; time <= 3; ++time) {
        SCOPED_TRACE(time);
        Trigger(QStringLiteral("Achtergrondwerkblad1"));
        ASSERT_TRUE(WaitFor([] { return Werkblad != nullptr && Werkblad->isVisible(); }));
        QPointer<TWerkblad> dialog = Werkblad;
        ASSERT_TRUE(dialog->isWindow());
        ASSERT_TRUE(dialog->PJRegWdwState1);
        const QString key = dialog->PJRegWdwState1->SubKey();
        if (time > 1) {
            EXPECT_EQ(TitleBarOffScreen(dialog).toStdString(), "");
            // A scaled screen's pixel may not fall on a whole logical one.
            const QPoint expected = stored * Scale();
            const int slack = Scale() > 1 ? 2 : 0;
            EXPECT_TRUE(WaitFor([&] {
                return dialog && (FrameOnScreen(dialog->winId()).topLeft() - expected).manhattanLength() <= slack;
            }))
                << "frame at " << FrameOnScreen(dialog->winId()).x() << ", " << FrameOnScreen(dialog->winId()).y();
            if (time == 2)
                SaveShot(Screen(), QStringLiteral("frame-restored-dialog"));
        }
        dialog->CloseChecked();
        ASSERT_TRUE(WaitFor([] { return Werkblad == nullptr; }));
        if (time == 1) {
            // The user had left it at the top of the screen.
            TRegistryIni reg(key);
            reg.WriteInteger(QString(), QStringLiteral("Left"), stored.x());
            reg.WriteInteger(QString(), QStringLiteral("Top"), stored.y());
        }
    }
}

// A separate window comes back where it was closed, however often it is opened
// and closed, and whether it was closed maximised or not: the place stored
// when it closes is the place it was restored to. (Where a restored window's
// frame stands on the screen, RestoredDialogKeepsItsTitleBarWhereItWas shows.)
// The saver's own road, at the scale of the screen the program starts on.
class WindowPlaceRoad : public WindowFrameRoad {};

// A busy window manager frames a window in steps and may move the frame after the
// program placed it: run several at once on few cores, this road saw the frame
// left a title bar higher than placed.
TEST_F(WindowPlaceRoad, SeparateWindowsKeepTheirStoredPlaceRoundAfterRound)
{
    StartProgram();
    form->RecentFiles[0] = job; // the list to clear up
    form->MRUGDisplay();
    const struct {
        const char* name;
        const char* command;
        QWidget** instance;
    } windows[] = {
        {"VerwijderenBestandenLijst", "Wissenlijst1", reinterpret_cast<QWidget**>(&VerwijderenBestandenLijst)},
        {"Werkblad", "Achtergrondwerkblad1", reinterpret_cast<QWidget**>(&Werkblad)},
    };
    const QPoint stored(299, 180);
    for (const auto& window : windows) {
        for (const bool maximised : {false, true}) {
            SCOPED_TRACE(std::string(window.name) + (maximised ? ", closed maximised" : ", closed normal"));
            QString key;
            for (int round = 1; round <= 10; ++round) {
                SCOPED_TRACE(round);
                Trigger(QString::fromLatin1(window.command));
                ASSERT_TRUE(WaitFor([&] { return *window.instance && (*window.instance)->isVisible(); }));
                QPointer<QWidget> shown = *window.instance;
                ASSERT_TRUE(shown->isWindow());
                auto* saver = shown->findChild<TPJRegWdwState*>(QStringLiteral("PJRegWdwState1"));
                ASSERT_TRUE(saver);
                key = saver->SubKey();
                // The user handles a window the window manager has framed and placed.
                ASSERT_TRUE(WaitFor([&] { return shown && WindowFramed(shown) && !PendingFramePlace(shown); }));
                // The X server shows the frame where the program put it (the
                // window manager takes a moment to move it).
                const auto agreed = [&] {
                    return shown && (FrameOnScreen(shown->winId()).topLeft() - WindowFrameRect(shown).topLeft() * Scale())
                                            .manhattanLength() <= (Scale() > 1 ? 2 : 0);
                };
                if (!WaitFor(agreed, 10000))
                    std::cout << window.name << " round " << round << ": the frame stands at "
                              << FrameOnScreen(shown->winId()).x() << ", " << FrameOnScreen(shown->winId()).y()
                              << ", the program has it at " << WindowFrameRect(shown).x() << ", "
                              << WindowFrameRect(shown).y() << std::endl;
                Settle();
                const QRect normal = FrameOnScreen(shown->winId());
                if (maximised && round > 1) {
                    shown->showMaximized();
                    ASSERT_TRUE(WaitFor([&] { return shown && FrameOnScreen(shown->winId()) != normal; }))
                        << "the window manager did not maximise the window";
                    ASSERT_TRUE(WaitFor([&] { return shown && shown->isMaximized(); }));
                    Settle();
                    if (round == 2)
                        SaveShot(Screen(), QStringLiteral("frame-maximised-") + QString::fromLatin1(window.name));
                }
                qobject_cast<TCalidrexForm*>(shown.data())->CloseChecked();
                ASSERT_TRUE(WaitFor([&] { return *window.instance == nullptr; }));
                TRegistryIni reg(key);
                const QPoint kept(reg.ReadInteger(QString(), QStringLiteral("Left"), -1),
                                  reg.ReadInteger(QString(), QStringLiteral("Top"), -1));
                // Stored where its frame stood in the normal state (a scaled
                // screen's pixel may not fall on a whole logical one).
                const QPoint at = normal.topLeft() / Scale();
                EXPECT_LE((kept - at).manhattanLength(), Scale() > 1 ? 2 : 0)
                    << "stored " << kept.x() << ", " << kept.y() << "; the frame stood at " << at.x() << ", " << at.y();
                if (round == 1) {
                    // The user had left it here.
                    reg.WriteInteger(QString(), QStringLiteral("Left"), stored.x());
                    reg.WriteInteger(QString(), QStringLiteral("Top"), stored.y());
                } else {
                    // Restored where it was stored, and stored there again.
                    EXPECT_LE((at - stored).manhattanLength(), Scale() > 1 ? 2 : 0)
                        << "reopened at " << at.x() << ", " << at.y();
                    EXPECT_EQ(kept, stored) << "stored " << kept.x() << ", " << kept.y();
                    if (kept != stored) {
                        reg.WriteInteger(QString(), QStringLiteral("Left"), stored.x());
                        reg.WriteInteger(QString(), QStringLiteral("Top"), stored.y());
                    }
                }
            }
        }
    }
}

// A window the user drags away as soon as it stands at its place stays where the
// user dropped it, and is stored there: the program keeps a new window's place
// only against the window manager.
TEST_F(WindowPlaceRoad, AWindowDraggedAsSoonAsItStandsStaysWhereDropped)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is missing";
    StartProgram();
    const QPoint stored(299, 180), drag(200, 150);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        Trigger(QStringLiteral("Achtergrondwerkblad1"));
        ASSERT_TRUE(WaitFor([] { return Werkblad != nullptr && Werkblad->isVisible(); }));
        QPointer<TWerkblad> dialog = Werkblad;
        const QString key = dialog->PJRegWdwState1->SubKey();
        if (round == 1) {
            ASSERT_TRUE(WaitFor([&] { return dialog && WindowFramed(dialog) && !PendingFramePlace(dialog); }));
            dialog->CloseChecked();
            ASSERT_TRUE(WaitFor([] { return Werkblad == nullptr; }));
            TRegistryIni reg(key);
            reg.WriteInteger(QString(), QStringLiteral("Left"), stored.x());
            reg.WriteInteger(QString(), QStringLiteral("Top"), stored.y());
            continue;
        }
        // Framed and standing at its place, while the program still keeps it there.
        ASSERT_TRUE(WaitFor([&] {
            return dialog && WindowFramed(dialog) && FrameOnScreen(dialog->winId()).topLeft() == stored;
        })) << "frame at " << FrameOnScreen(dialog->winId()).x() << ", " << FrameOnScreen(dialog->winId()).y();
        const QRect frame = FrameOnScreen(dialog->winId());
        const QPoint grip(frame.center().x(), frame.top() + 8); // on the title bar
        const QPoint drop = grip + drag;
        const QPoint half = grip + drag / 2;
        // Pressed on the title bar, dragged in a few steps, dropped.
        ASSERT_TRUE(Xdotool(QStringLiteral("mousemove %1 %2 mousedown 1 mousemove %3 %4 sleep 0.02 mousemove %5 %6 "
                                           "sleep 0.02 mousemove %7 %8 sleep 0.02 mouseup 1")
                                .arg(grip.x())
                                .arg(grip.y())
                                .arg(grip.x() + 10)
                                .arg(grip.y() + 10)
                                .arg(half.x())
                                .arg(half.y())
                                .arg(drop.x())
                                .arg(drop.y())
                                .split(QLatin1Char(' '))));
        const QPoint dropped = stored + drag;
        EXPECT_TRUE(WaitFor([&] { return dialog && FrameOnScreen(dialog->winId()).topLeft() == dropped; }))
            << "the drag did not move the window";
        // Past the moment the program keeps a new window's place.
        ASSERT_TRUE(WaitFor([&] { return dialog && !PendingFramePlace(dialog); }));
        Settle();
        EXPECT_EQ(FrameOnScreen(dialog->winId()).topLeft(), dropped)
            << "frame at " << FrameOnScreen(dialog->winId()).x() << ", " << FrameOnScreen(dialog->winId()).y();
        if (round == 2)
            SaveShot(Screen(), QStringLiteral("frame-dragged-at-once"));
        dialog->CloseChecked();
        ASSERT_TRUE(WaitFor([] { return Werkblad == nullptr; }));
        TRegistryIni reg(key);
        EXPECT_EQ(QPoint(reg.ReadInteger(QString(), QStringLiteral("Left"), -1),
                         reg.ReadInteger(QString(), QStringLiteral("Top"), -1)),
                  dropped);
        reg.WriteInteger(QString(), QStringLiteral("Left"), stored.x());
        reg.WriteInteger(QString(), QStringLiteral("Top"), stored.y());
    }
}

// The same roads on a screen scaled to 150 % (a suite of its own: it runs the program again).
class ScaledWindowFrameRoad : public RoadTest {};

TEST_F(ScaledWindowFrameRoad, WindowFramesHoldOnAScreenScaledToOneAndAHalf)
{
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        GTEST_SKIP() << "this run is the scaled one";
    ExpectScaledRunPasses(QStringLiteral("WindowFrameRoad.*"));
}
