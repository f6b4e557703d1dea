// The main window when the three-dimensional side is built in.
#include "MainWindowSupport.h"

#include "app/CalidrexDecla.h"
#include "app/JobFile1D.h"
#include "app/JobFile3D.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QToolButton>

#include <functional>

TEST_F(MainWindowTest, StoredDimensionChoosesTheThreeDimensionalDisplay)
{
    // ASSERT rather than skip: every test here expects a build with the three-dimensional side.
    ASSERT_TRUE(Features3DEnabled);
    // The stored dimension is written before Start, so the window reads it at start-up.
    WriteDimensionSetting(true);
    Start();
    EXPECT_TRUE(Mode3D);
    EXPECT_TRUE(form->SpeedButton10->isVisibleTo(form.get()));
    EXPECT_TRUE(form->Grafischeweergaverooster1->isEnabled());
    EXPECT_TRUE(form->Panel2->isVisibleTo(form.get()));
    // The two trailing spaces are part of the label text.
    EXPECT_EQ(form->Label5->text(), QStringLiteral("3- dimensional geometry  "));

    ShowAndActivate();
    EXPECT_TRUE(form->EenofDriedimensionaal1->isVisible());
    EXPECT_EQ(form->EenofDriedimensionaal1->text(), LoadUIText(737));
    EXPECT_EQ(form->RandvoorwaardenLinkerzijde->text(), LoadUIText(917));
    EXPECT_EQ(form->RandvoorwaardenLinkerzijde->statusTip(), LoadUIText(918));
    const QString both = QStringLiteral("Calidrex (*.Calidrex)|*.Calidrex|Calidrex3D(*.Calidrex3D)|*.Calidrex3D");
    EXPECT_EQ(OpenDialogSetup.Filter, both);
    EXPECT_EQ(SaveDialogSetup.Filter, both);

    // Mode3D is cleared and FormActivate called directly, so activation must renew the boundary
    // item's text and status tip from the current dimension.
    Mode3D = false;
    form->FormActivate();
    EXPECT_EQ(form->RandvoorwaardenLinkerzijde->text(), LoadUIText(21));
    EXPECT_EQ(form->RandvoorwaardenLinkerzijde->statusTip(), LoadUIText(22));

    // Closing the window writes the "Dimensie" setting from the current job, now 1D, not the
    // stored 3D.
    form->close();
    EXPECT_TRUE(SettingExists(QStringLiteral("Dimensie")));
    EXPECT_FALSE(ReadDimensionSetting());
}

// The Input menu's layer and boundary items, and their buttons, name what the
// job's dimension asks for from the moment a job is read or the language is
// switched, not only when the window is activated again.
TEST_F(MainWindowTest, InputItemsFollowTheDimensionOfTheJobInMemory)
{
    ASSERT_TRUE(Features3DEnabled);
    Start();
    ASSERT_FALSE(Mode3D);
    // Builds a path under the test data folder from a relative name.
    const auto job = [](const char* name) { return TestDataFolder() + QLatin1Char('/') + QLatin1String(name); };
    // Steps run in order, each from the state the previous one left; the language item toggles, so
    // the second trigger switches back.
    const struct {
        const char* road;
        std::function<bool()> step;
        bool threeDimensional;
    } roads[] = {
        {"3D job read", [&] { return Read3DJobFile(job("report/column.Calidrex3D")); }, true},
        {"language switched", [this] { form->UitvoerNEDERLANDS1->trigger(); return true; }, true},
        {"1D job read", [&] { return Read1DJobFile(job("jobs/default.Calidrex")); }, false},
        {"3D job read again", [&] { return Read3DJobFile(job("report/column.Calidrex3D")); }, true},
        {"language switched back", [this] { form->UitvoerNEDERLANDS1->trigger(); return true; }, true},
    };
    for (const auto& road : roads) {
        // Names the step in every failure below it.
        SCOPED_TRACE(road.road);
        ASSERT_TRUE(road.step());
        const bool three = road.threeDimensional;
        EXPECT_EQ(Mode3D, three);
        // Compared as std::string so gtest prints both texts on a mismatch.
        EXPECT_EQ(form->GroothedenLagen->text().toStdString(), LoadUIText(three ? 740 : 19).toStdString());
        EXPECT_EQ(form->RandvoorwaardenLinkerzijde->text().toStdString(), LoadUIText(three ? 917 : 21).toStdString());
        EXPECT_EQ(form->RandvoorwaardenLinkerzijde->statusTip().toStdString(),
                  LoadUIText(three ? 918 : 22).toStdString());
        // The button's tooltip uses the same text as the boundary item's status tip.
        EXPECT_EQ(form->SpeedButton3->toolTip().toStdString(), LoadUIText(three ? 918 : 22).toStdString());
    }
}
