// Writes pictures of the windows for a visual check. Run with
//   test_app_gui --gtest_also_run_disabled_tests --gtest_filter='Grab.*'
// Pictures go to $CALIDREX_GRAB_DIR, else /tmp/calidrex-grabs.
#include "app/CalculationProgress.h"
#include "app/CalidrexDecla.h"
#include "app/gui/CalidrexVoortgang.h"
#include "app/FormInstances.h"
#include "app/gui/GuiMessageDlg.h"
#include "app/ResourceLocalizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Reads CALIDREX_GRAB_DIR and falls back to /tmp/calidrex-grabs when it is unset. It creates the
// folder on every call, so saves don't fail on a missing folder. The path has no trailing slash,
// so callers append "/name".
QString GrabDir()
{
    const char* d = std::getenv("CALIDREX_GRAB_DIR");
    const QString dir = d ? QString::fromLocal8Bit(d) : QStringLiteral("/tmp/calidrex-grabs");
    QDir().mkpath(dir);
    return dir;
}

} // namespace

TEST(Grab, DISABLED_MessageDialogs)
{
    // Each case pairs a dialog type and its button set with the name fragment used in the
    // picture's file name.
    struct Case {
        TMsgDlgType type;
        TMsgDlgButtons buttons;
        const char* name;
    };
    const Case cases[] = {{mtWarning, mbYes | mbNo, "warning"},
                          {mtError, mbOK, "error"},
                          {mtInformation, mbOK, "information"},
                          {mtConfirmation, mbYes | mbNo, "confirmation"},
                          {mtCustom, mbOK | mbCancel, "custom"}};
    // Offset 20000 is saved with the suffix "en" and 10000 with "nl", so English pictures are
    // written first.
    for (const int offset : {20000, 10000}) {
        LanguageOffset = offset;
        for (const Case& c : cases) {
            auto box = CreateLocalizedMessageDlg(
                QStringLiteral("The calculation is halted in between by the user !!!"), c.type, c.buttons);
            box->show();
            // Handles the pending show events so the dialog is laid out and painted before grab()
            // copies it.
            QCoreApplication::processEvents();
            const QString file = GrabDir() + QStringLiteral("/message-%1-%2.png")
                                                 .arg(QLatin1String(c.name), offset == 10000 ? QStringLiteral("nl")
                                                                                             : QStringLiteral("en"));
            EXPECT_TRUE(box->grab().save(file));
        }
    }
    // The plain dialog is grabbed once, outside the language loop, so its file name has no
    // language suffix.
    auto plain = CreatePlainMessageDlg(QStringLiteral("Can not find the desktop wall paper!"), mtWarning, mbOK);
    plain->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(plain->grab().save(GrabDir() + QStringLiteral("/message-plain.png")));
}

TEST(Grab, DISABLED_ProgressWindow)
{
    // A fake clock captured by reference; the test moves `now` forward by hand to decide the times
    // the progress window sees.
    qint64 now = 0;
    SetProgressClock([&] { return now; });
    InstallGuiCalculationProgress();
    for (const int offset : {20000, 10000}) {
        LanguageOffset = offset;
        CalculationProgress().Open();
        CalculationProgress().SetGauge(37);
        now += 12'000;
        CalculationProgress().BepalenRestDuur(0.025, 120.0);
        // `now` is never reset, so the Dutch pass starts from 3,712,000 and ends at 7,424,000.
        now += 3'700'000;
        Voortgang->Timer1Timer();
        QCoreApplication::processEvents();
        EXPECT_TRUE(Voortgang->grab().save(GrabDir() + QStringLiteral("/progress-%1.png")
                                                            .arg(offset == 10000 ? QStringLiteral("nl") : QStringLiteral("en"))));
        CalculationProgress().SetGauge(75);
        CalculationProgress().NogEvenGeduld();
        QCoreApplication::processEvents();
        EXPECT_TRUE(Voortgang->grab().save(GrabDir() + QStringLiteral("/progress-patience-%1.png")
                                                            .arg(offset == 10000 ? QStringLiteral("nl") : QStringLiteral("en"))));
        CalculationProgress().Close();
        // Delivers pending deferred deletions, so anything Close scheduled for deleteLater is gone
        // before the next language opens the window again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Restores the global progress and clock hooks so later tests don't run against this GUI
    // window and fake time.
    SetCalculationProgress(nullptr);
    SetProgressClock(nullptr);
}
