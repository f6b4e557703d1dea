// The main window when the three-dimensional side is built in.
#include "MainWindowSupport.h"

#include "app/CalidrexDecla.h"
#include "app/JobFile1D.h"
#include "app/ResourceLocalizer.h"
#include "app/Settings.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QToolButton>

TEST_F(MainWindowTest, StoredDimensionChoosesTheThreeDimensionalDisplay)
{
    ASSERT_TRUE(Features3DEnabled);
    WriteDimensionSetting(true);
    Start();
    EXPECT_TRUE(Mode3D);
    EXPECT_TRUE(form->SpeedButton10->isVisibleTo(form.get()));
    EXPECT_TRUE(form->Grafischeweergaverooster1->isEnabled());
    EXPECT_TRUE(form->Panel2->isVisibleTo(form.get()));
    EXPECT_EQ(form->Label5->text(), QStringLiteral("3- dimensional geometry  "));

    ShowAndActivate();
    EXPECT_TRUE(form->EenofDriedimensionaal1->isVisible());
    EXPECT_EQ(form->EenofDriedimensionaal1->text(), LoadUIText(737));
    EXPECT_EQ(form->RandvoorwaardenLinkerzijde->text(), LoadUIText(917));
    EXPECT_EQ(form->RandvoorwaardenLinkerzijde->statusTip(), LoadUIText(918));
    const QString both = QStringLiteral("Calidrex (*.Calidrex)|*.Calidrex|Calidrex3D(*.Calidrex3D)|*.Calidrex3D");
    EXPECT_EQ(OpenDialogSetup.Filter, both);
    EXPECT_EQ(SaveDialogSetup.Filter, both);

    Mode3D = false;
    form->FormActivate();
    EXPECT_EQ(form->RandvoorwaardenLinkerzijde->text(), LoadUIText(21));
    EXPECT_EQ(form->RandvoorwaardenLinkerzijde->statusTip(), LoadUIText(22));

    form->close();
    EXPECT_TRUE(SettingExists(QStringLiteral("Dimensie")));
    EXPECT_FALSE(ReadDimensionSetting());
}
