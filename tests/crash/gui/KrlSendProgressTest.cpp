// The progress window of a send as the sending driver fills it through the
// window host: shown once it holds the driver's areas.
#include "crash/gui/KrlGuiWindows.h"
#include "crash/gui/KrlProgressAlert.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QWidget>

#include <memory>

using namespace krl;

TEST(KrlSendProgress, AreasOfTheSendDriveTheBar)
{
    const std::shared_ptr<TKrlWindows> host = MakeGuiWindows();
    const auto shownAlert = [] {
        TProgressAlert* shown = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QLatin1String("TIProgressAlert"))
                shown = qobject_cast<TProgressAlert*>(w);
        return shown;
    };
    // The host returns a number naming the alert, and every later call passes it back.
    const int alert = host->CreateProgress(u"Sending bug report...", true);
    host->AddProgressArea(alert, u"Connecting to server...", 1000);
    // Lets any pending show take effect before the check.
    QApplication::processEvents();
    // Not shown until its areas are added: it never says "Please wait...".
    EXPECT_EQ(shownAlert(), nullptr);
    host->AddProgressArea(alert, u"Sending mail...", 1000);
    host->AddProgressArea(alert, u"Finalizing...", 100);
    host->ShowProgress(alert);
    QApplication::processEvents();
    TProgressAlert* shown = shownAlert();
    ASSERT_NE(shown, nullptr);
    const auto* label = shown->findChild<QLabel*>(QStringLiteral("FLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Connecting to server..."));
    // Sets area 1 to 500 of its 1000. With 2100 in all, 1500000 / 2100 truncates to 714, and the
    // label moves to area 1's text.
    host->SetProgress(alert, 1, 500);
    // Area 1 half done: (1000 * 500 / 1000 + 1000) * 1000 / 2100.
    EXPECT_EQ(shown->BarValue(), 714);
    EXPECT_EQ(label->text(), QStringLiteral("Sending mail..."));
    const QString dir = QStringLiteral(CALIDREX_GALLERY_DIR);
    QDir().mkpath(dir);
    // The grabbed image is saved to the gallery folder given at build time.
    EXPECT_TRUE(shown->grab().save(dir + QStringLiteral("/send-progress.png")));
    // A route rebuilds the areas: the first of them is shown.
    host->ClearProgressAreas(alert);
    host->AddProgressArea(alert, u"Preparing attachments...", 500);
    host->AddProgressArea(alert, u"Connecting to server...", 5000);
    // The label follows the new first area at once, without another ShowProgress or SetProgress.
    EXPECT_EQ(label->text(), QStringLiteral("Preparing attachments..."));

    host->CloseProgress(alert);
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->objectName() == QLatin1String("TIProgressAlert"));
}

TEST(KrlSendProgress, TheParentIsEnabledAgainHoweverTheAlertEnds)
{
    struct Case {
        const char* how;
        bool hideFirst, closeFirst;
    };
    // Three ways the alert can end; in each, the parent must be enabled again, whether by Close or
    // by the destructor at the end of the block.
    for (const Case c : {Case{"closed", false, true}, Case{"destroyed while shown", false, false},
                         Case{"hidden, then closed", true, true}}) {
        SCOPED_TRACE(c.how);
        QWidget parent;
        parent.show();
        QApplication::processEvents();
        {
            TProgressAlert alert(QStringLiteral("Sending bug report..."));
            // Showing the alert on a parent disables that parent while it is up.
            ASSERT_TRUE(alert.Show(&parent, false));
            EXPECT_FALSE(parent.isEnabled());
            if (c.hideFirst)
                alert.hide();
            if (c.closeFirst) {
                alert.Close();
                EXPECT_TRUE(parent.isEnabled());
            }
        }
        EXPECT_TRUE(parent.isEnabled());
    }
    // A parent gone before its alert is left alone.
    auto alert = std::make_unique<TProgressAlert>(QStringLiteral("Sending bug report..."));
    {
        QWidget parent;
        // The parent is destroyed at the end of the block while the alert still shows it;
        // resetting the alert afterwards must not touch it.
        alert->Show(&parent, false);
    }
    alert.reset();
}
