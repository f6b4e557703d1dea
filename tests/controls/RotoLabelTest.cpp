/*
 * Tests TPDJRotoLabel: how a degree value snaps to one of its TUgao angles, how a turned caption
 * and a disabled caption are painted, the transparent mode, and the enter and leave notifications.
 * The painting tests grab the host and find the caption through InkBox, the bounding box of pixels
 * that a colour test accepts.
 */
#include "ControlTestSupport.h"
#include "controls/PDJRotoLabel.h"

#include <QApplication>
#include <QEnterEvent>

#include <gtest/gtest.h>

TEST(RotoLabel, IntToAngleTakesOnlyMultiplesOf45)
{
    struct Case {
        int degrees;
        TUgao expected;
    } const cases[] = {{30, ag45}, {270, ag270}, {0, ag0}, {360, ag45}, {-45, ag45}, {315, ag315}};
    for (const Case& c : cases) {
        TPDJRotoLabel l;
        l.IntToAngle(c.degrees);
        EXPECT_EQ(l.Angle(), c.expected) << c.degrees;
        // The turn is 450 for each step of the enum value, so it moves in steps of 450.
        EXPECT_EQ(l.Zaokretanje(), 450 * c.expected);
    }
}

TEST(RotoLabel, TurnedCaptionIsCentredAndRunsUpward)
{
    THost host;
    TPDJRotoLabel l(&host);
    l.setGeometry(0, 0, 22, 78);
    l.SetColor(Qt::white);
    l.SetCaption(QStringLiteral("M....."));
    l.IntToAngle(90);
    l.show();
    const QImage img = Grab(&host);
    // Caption pixels are picked out as strongly red ones, which the white background never
    // matches.
    const auto red = [](QColor c) { return c.red() > 150 && c.green() < 120; };
    const QRect ink = InkBox(img, red, QRect(0, 0, 22, 78));
    ASSERT_FALSE(ink.isNull());
    // Turned by 90, the caption's ink is taller than it is wide, and it is centred within 3 px of
    // (11, 39), the middle of the 22×78 label.
    EXPECT_GT(ink.height(), ink.width());
    EXPECT_NEAR(ink.center().x(), 11, 3);
    EXPECT_NEAR(ink.center().y(), 39, 3);
    // The wide first letter sits at the bottom: the text runs upward.
    const QRect bottom = InkBox(img, red, QRect(0, ink.bottom() - 4, 22, 5));
    const QRect top = InkBox(img, red, QRect(0, ink.top(), 22, 5));
    // The bottom five rows hold the wide M and the top five hold only dots, so the bottom must be
    // more than 3 px wider.
    EXPECT_GT(bottom.width(), top.width() + 3);
}

TEST(RotoLabel, DisabledCaptionIsGreyWithAHighlightCopy)
{
    THost host;
    TPDJRotoLabel l(&host);
    l.setGeometry(0, 0, 90, 40);
    l.SetColor(QColor(0x20, 0x20, 0x20));
    l.SetCaption(QStringLiteral("HHH"));
    l.SetAngle(ag0);
    l.SetText3D(false);
    l.setEnabled(false);
    l.show();
    const QImage img = Grab(&host);
    const QRect area(0, 0, 90, 40);
    const QRect shadow = InkBox(img, [&](QColor c) { return Near(c, l.palette().color(QPalette::Active, QPalette::Dark)); }, area);
    const QRect light = InkBox(img, [&](QColor c) { return Near(c, l.palette().color(QPalette::Active, QPalette::Light)); }, area);
    ASSERT_FALSE(shadow.isNull());
    ASSERT_FALSE(light.isNull());
    // The Light copy ends one pixel right of and below the Dark text, so it shows as a highlight.
    EXPECT_EQ(light.bottomRight(), shadow.bottomRight() + QPoint(1, 1));
    // No reddish pixel within a tolerance of 40: the enabled ink colour is not used while
    // disabled.
    EXPECT_EQ(CountColor(img, Qt::red, area, 40), 0);
}

TEST(RotoLabel, TransparentLeavesTheBackground)
{
    THost host;
    TPDJRotoLabel l(&host);
    l.setGeometry(0, 0, 90, 90);
    l.SetColor(Qt::magenta);
    l.show();
    EXPECT_EQ(PixelAt(Grab(&host), 1, 1), QColor(Qt::magenta));
    l.SetTransparent(true);
    // Once transparent, the label no longer fills with its colour, and the host colour shows
    // through.
    EXPECT_EQ(PixelAt(Grab(&host), 1, 1), HostColor);
}

TEST(RotoLabel, ReportsTheMouseEnteringAndLeaving)
{
    TPDJRotoLabel l;
    QStringList seen;
    // The sender must be the label itself; anything else would be logged as "?".
    l.OnMouseEnter = [&](QObject* s) { seen << (s == &l ? "enter" : "?"); };
    l.OnMouseExit = [&](QObject*) { seen << "exit"; };
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&l, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&l, &leave);
    EXPECT_EQ(seen, QStringList({"enter", "exit"}));
}
