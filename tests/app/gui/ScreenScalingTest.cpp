/*
 * Checks the program's screen-scaling helpers against fixed screen sizes. The fixture resets the
 * global screen state to a DPI-unaware 96 setup with 1080 lines in use. Each test then sets the
 * globals ScreenInfo, UseActualScreenHeight and ChosenScreenHeight and a screen-size override
 * before calling the helper it tests. Two kinds of scaling are exercised: by the height in use
 * over 1080 when not DPI aware, and by CurrentScaleFactor over 96 when aware.
 */
#include "app/CalidrexDecla.h"
#include "app/gui/ScreenScaling.h"

#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class ScreenScaling : public testing::Test {
protected:
    void SetUp() override
    {
        ScreenInfo.HDPI_Aware = false;
        ScreenInfo.CurrentScaleFactor = 96;
        ScreenInfo.DPIGewijzigd = false;
        UseActualScreenHeight = true;
        ChosenScreenHeight = 1080;
    }
    // An empty QSize clears the override, so a size set by one test does not leak into the next.
    void TearDown() override { SetScreenSizeOverride(QSize()); }
};

// Builds a solid icon of the given pixel size to act as a glyph strip; the DPI test checks that
// its dimensions are multiplied.
QIcon Strip(int w, int h)
{
    QPixmap p(w, h);
    p.fill(Qt::darkGreen);
    return QIcon(p);
}

} // namespace

TEST_F(ScreenScaling, FixedWindowScalesByTheHeightInUse)
{
    struct Case {
        bool aware;
        bool useActual;
        int screenHeight;
        int chosen;
        int width;
    };
    // Width is 300 times the height in use over 1080. With the actual height in use, 1440 gives
    // 400 and the chosen 1440 is ignored. With the chosen height in use, 864 gives 240 and 1080
    // gives 300. A DPI-aware case stays at 300 even at 1440.
    const Case cases[] = {
        {false, true, 1440, 1080, 400},
        {false, true, 1080, 1440, 300},
        {false, false, 1440, 864, 240},
        {false, false, 1440, 1080, 300},
        {true, true, 1440, 1440, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.aware << " " << c.useActual << " " << c.screenHeight << " " << c.chosen);
        ScreenInfo.HDPI_Aware = c.aware;
        UseActualScreenHeight = c.useActual;
        ChosenScreenHeight = c.chosen;
        SetScreenSizeOverride(QSize(2560, c.screenHeight));
        QWidget form;
        form.setFixedSize(300, 150);
        ScaleFormToScreen(&form);
        EXPECT_EQ(form.width(), c.width);
        // The 150 height scales by the same ratio, so it always stays half the width.
        EXPECT_EQ(form.height(), c.width / 2);
    }
}

TEST_F(ScreenScaling, ScalingMovesAndSizesControlsAndFonts)
{
    SetScreenSizeOverride(QSize(2560, 1440));
    QWidget form;
    form.resize(300, 240);
    QFont f = form.font();
    f.setPointSize(9);
    form.setFont(f);
    auto* panel = new QWidget(&form);
    panel->setGeometry(30, 60, 90, 30);
    auto* button = new QPushButton(panel);
    button->setGeometry(3, 6, 60, 21);
    // The factor here is 1440/1080 = 4/3. Each coordinate of the nested panel and button is
    // multiplied by it (21 becomes 28), and the 9-point form font becomes 12.
    ScaleFormToScreen(&form);
    EXPECT_EQ(form.size(), QSize(400, 320));
    EXPECT_EQ(panel->geometry(), QRect(40, 80, 120, 40));
    EXPECT_EQ(button->geometry(), QRect(4, 8, 80, 28));
    EXPECT_EQ(form.font().pointSize(), 12);
}

TEST_F(ScreenScaling, DpiScalingEnlargesGlyphsAndTabFonts)
{
    ScreenInfo.HDPI_Aware = true;
    ScreenInfo.CurrentScaleFactor = 144;
    QWidget form;
    auto* panel = new QWidget(&form); // controls inside a panel are reached too
    auto* speed = new QToolButton(panel);
    speed->setIcon(Strip(32, 16));
    speed->setProperty("NumGlyphs", 2);
    auto* bitBtn = new QPushButton(&form);
    bitBtn->setIcon(Strip(16, 16));
    auto* empty = new QToolButton(&form);
    auto* notebook = new QTabWidget(panel);
    notebook->addTab(new QWidget, QStringLiteral("Tab"));

    // At 144 DPI the factor is 1.5. The two-glyph 32x16 strip becomes 48x24 and sets the button's
    // icon size, and the 16x16 icon becomes 24x24. A button without an icon stays without one.
    ScaleControlsForDpi(&form);
    ASSERT_FALSE(speed->icon().availableSizes().isEmpty());
    EXPECT_EQ(speed->icon().availableSizes().first(), QSize(48, 24));
    EXPECT_EQ(speed->iconSize(), QSize(48, 24));
    EXPECT_EQ(bitBtn->icon().availableSizes().first(), QSize(24, 24));
    EXPECT_TRUE(empty->icon().isNull());
    EXPECT_EQ(notebook->tabBar()->font().pointSize(), 14); // round(13.5), halves to even

    // Applied again (every activation): the same sizes.
    ScaleControlsForDpi(&form);
    EXPECT_EQ(speed->icon().availableSizes().first(), QSize(48, 24));
    EXPECT_EQ(notebook->tabBar()->font().pointSize(), 14);
}

TEST_F(ScreenScaling, DpiScalingOnlyWhenAwareAndScaled)
{
    struct Case {
        bool aware;
        int dpi;
        bool changed;
        int tabFont;
    };
    // When aware, and when the DPI differs from 96 or the DPI-changed flag is set, the tab font
    // becomes 9 times DPI over 96, whatever the starting 5 was. For example, 120 gives 11.25,
    // which becomes 11. Unaware, or at 96 with the flag unset, the font stays 5.
    const Case cases[] = {{false, 144, true, 5},  {true, 96, false, 5},   {true, 96, true, 9},
                          {true, 120, false, 11}, {true, 112, false, 10}}; // 10.5: halves to even
    for (const Case& c : cases) {
        ScreenInfo.HDPI_Aware = c.aware;
        ScreenInfo.CurrentScaleFactor = c.dpi;
        ScreenInfo.DPIGewijzigd = c.changed;
        QWidget form;
        auto* notebook = new QTabWidget(&form);
        QFont f = notebook->tabBar()->font();
        f.setPointSize(5);
        notebook->tabBar()->setFont(f);
        ScaleControlsForDpi(&form);
        EXPECT_EQ(notebook->tabBar()->font().pointSize(), c.tabFont) << c.aware << " " << c.dpi << " " << c.changed;
    }
}

TEST_F(ScreenScaling, ScaleFactorForFonts)
{
    ScreenInfo.HDPI_Aware = true;
    ScreenInfo.CurrentScaleFactor = 144;
    // When aware the factor is DPI over 96: 144/96 = 1.5. When unaware, the chosen height 1620
    // over 1080 also gives 1.5.
    EXPECT_DOUBLE_EQ(GetScreenScaleFactor(), 1.5);
    ScreenInfo.HDPI_Aware = false;
    UseActualScreenHeight = false;
    ChosenScreenHeight = 1620;
    EXPECT_DOUBLE_EQ(GetScreenScaleFactor(), 1.5);
    UseActualScreenHeight = true;
    SetScreenSizeOverride(QSize(1920, 1440));
    EXPECT_DOUBLE_EQ(GetScreenScaleFactor(), 1440.0 / 1080.0);
}

TEST_F(ScreenScaling, KeepFormOnScreen)
{
    SetScreenSizeOverride(QSize(1920, 1080));
    struct Case {
        int top, left, wantTop, wantLeft;
    };
    // On a 1920x1080 screen, a top of 1080 or more is moved to 270, while 1079 is kept. A negative
    // top becomes 0, and a negative left is kept. A left of 1920 is kept, but 2500 is moved to
    // 672.
    const Case cases[] = {
        {2000, 100, 270, 100}, {1080, 100, 270, 100}, {1079, 100, 1079, 100},
        {-5, 10, 0, 10},       {100, -40, 100, -40},  {100, 2500, 100, 672},
        {100, 1920, 100, 1920},
    };
    for (const Case& c : cases) {
        int top = c.top, left = c.left;
        KeepFormOnScreen(top, left);
        EXPECT_EQ(top, c.wantTop) << c.top << "," << c.left;
        EXPECT_EQ(left, c.wantLeft) << c.top << "," << c.left;
    }
}

TEST_F(ScreenScaling, MenuFontByHeightInUse)
{
    struct Case {
        bool aware;
        int chosen;
        const char* family;
        int size;
    };
    // Sizes are 9 times the height in use over 1080: 864 gives 7.2, which becomes 7. Heights 1260
    // and 1620 switch the family to Times New Roman, and 864 and 1080 use Segoe UI. When aware,
    // the starting Sans 5 is left alone.
    const Case cases[] = {{false, 864, "Segoe UI", 7}, {false, 1620, "Times New Roman", 14},
                          {false, 1260, "Times New Roman", 10}, // 10.5: halves to even
                          {false, 1080, "Segoe UI", 9}, {true, 1620, "Sans", 5}};
    for (const Case& c : cases) {
        ScreenInfo.HDPI_Aware = c.aware;
        UseActualScreenHeight = false;
        ChosenScreenHeight = c.chosen;
        QMenuBar bar;
        QFont start(QStringLiteral("Sans"));
        start.setPointSize(5);
        bar.setFont(start);
        QMenu* fileMenu = bar.addMenu(QStringLiteral("Files"));
        fileMenu->setFont(start);
        // Both the menu bar and the menu inside it must come out with the same family and size.
        AanpassenFontMenu(&bar);
        EXPECT_EQ(bar.font().family(), QLatin1String(c.family)) << c.chosen;
        EXPECT_EQ(bar.font().pointSize(), c.size) << c.chosen;
        EXPECT_EQ(fileMenu->font().family(), QLatin1String(c.family)) << c.chosen;
        EXPECT_EQ(fileMenu->font().pointSize(), c.size) << c.chosen;
    }
}
