/*
 * Checks which numbered picture TPushBtn shows for each colour, size, state and enabled flag.
 * Clicks toggle the button and report through OnPushBtnChanged, while changes made in code stay
 * silent. Bounce mode and its 500 ms timer are driven with FireTimer, and the colours MakePicture
 * draws are checked as well.
 */
#include "ControlTestSupport.h"
#include "controls/PushBtn.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

TEST(PushBtn, NewButtonIsRedNormalAndReleased)
{
    TPushBtn b;
    EXPECT_EQ(b.ShownPicture(), 3);
    EXPECT_EQ(TPushBtn::PictureName(b.ShownPicture()), QStringLiteral("RNOFF"));
    EXPECT_EQ(b.size(), QSize(22, 22));
    EXPECT_FALSE(b.State());
}

TEST(PushBtn, PictureFollowsColourSizeAndState)
{
    TPushBtn b;
    b.SetColor(pbYellow);
    EXPECT_EQ(b.ShownPicture(), 15);
    EXPECT_EQ(TPushBtn::PictureName(15), QStringLiteral("YNOFF"));
    b.SetState(true);
    EXPECT_EQ(b.ShownPicture(), 16);
    EXPECT_EQ(TPushBtn::PictureName(16), QStringLiteral("YNON"));
    b.SetState(true);
    // Setting the state it already has leaves the picture unchanged.
    EXPECT_EQ(b.ShownPicture(), 16);
    b.SetState(false);
    EXPECT_EQ(b.ShownPicture(), 15);

    // Integer form: 1 pressed, 0 released.
    b.SetState(1);
    EXPECT_TRUE(b.State());
    EXPECT_EQ(b.ShownPicture(), 16);
    b.SetState(0);
    EXPECT_FALSE(b.State());
    EXPECT_EQ(b.ShownPicture(), 15);

    struct Case {
        TPBtnColor color;
        TPBtnSize size;
        int released;
        int pixels;
    } const cases[] = {
        {pbRed, pbSmall, 1, 16},   {pbLime, pbNormal, 9, 22}, {pbYellow, pbBig, 17, 30},
        {pbBlue, pbSmall, 19, 16}, {pbBlue, pbBig, 23, 30},
    };
    for (const Case& c : cases) {
        TPushBtn p;
        p.SetState(true);
        p.SetColor(c.color);
        p.SetState(true);
        p.SetSize(c.size); // changing the size releases the button
        EXPECT_FALSE(p.State());
        EXPECT_EQ(p.ShownPicture(), c.released);
        EXPECT_EQ(p.size(), QSize(c.pixels, c.pixels));
        p.SetState(true);
        // Throughout the cases the pressed picture is the released one plus one.
        EXPECT_EQ(p.ShownPicture(), c.released + 1);
        p.SetColor(c.color); // so does setting the colour
        EXPECT_FALSE(p.State());
        EXPECT_EQ(p.ShownPicture(), c.released);
    }
}

TEST(PushBtn, ClicksToggleAndReport)
{
    THost host;
    TPushBtn b(&host);
    std::vector<bool> events;
    b.OnPushBtnChanged = [&](QObject* s, bool state) {
        EXPECT_EQ(s, &b);
        events.push_back(state);
    };
    // Each press and release at (5,5) toggles the state and reports the new state with the button
    // as sender.
    MouseClick(&b, {5, 5});
    EXPECT_TRUE(b.State());
    MouseClick(&b, {5, 5});
    EXPECT_FALSE(b.State());
    EXPECT_EQ(events, (std::vector<bool>{true, false}));

    // Setting the state in code reports nothing.
    b.SetState(true);
    EXPECT_EQ(events.size(), 2u);
}

TEST(PushBtn, BounceModeShowsPressedForHalfASecond)
{
    THost host;
    TPushBtn b(&host);
    b.SetColor(pbYellow);
    b.SetBounceUp(true);
    std::vector<bool> events;
    b.OnPushBtnChanged = [&](QObject*, bool state) { events.push_back(state); };
    MouseClick(&b, {5, 5});
    // In bounce mode a click reports false, not true, yet shows the pressed picture until the
    // timer expires.
    EXPECT_EQ(events, std::vector<bool>{false});
    EXPECT_EQ(b.ShownPicture(), 16);
    auto* timer = b.findChild<QTimer*>(QStringLiteral("BounceTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 500);
    // FireTimer delivers the expiry at once instead of waiting 500 ms. Afterwards the button shows
    // the released picture and reports nothing more.
    FireTimer(timer);
    EXPECT_FALSE(b.State());
    EXPECT_EQ(b.ShownPicture(), 15);
    EXPECT_EQ(events.size(), 1u);
}

TEST(PushBtn, DisabledButtonShowsTheDisabledPicture)
{
    TPushBtn b;
    b.SetColor(pbLime);
    b.setEnabled(false);
    // While disabled the picture name no longer names the colour. Re-enabling returns to the lime
    // picture for the current, pressed state.
    EXPECT_EQ(TPushBtn::PictureName(b.ShownPicture()), QStringLiteral("NOFFD"));
    b.SetState(true);
    EXPECT_EQ(TPushBtn::PictureName(b.ShownPicture()), QStringLiteral("NOND"));
    b.setEnabled(true);
    EXPECT_EQ(TPushBtn::PictureName(b.ShownPicture()), QStringLiteral("LNON"));
}

TEST(PushBtn, PicturesAreDrawnInTheirColour)
{
    // A lit lamp shows its colour; the released one is darker.
    struct Case {
        int released;
        QRgb colour;
    } const cases[] = {{3, 0xFF0000}, {9, 0x00FF00}, {15, 0xFFFF00}, {21, 0x0060FF}};
    for (const Case& c : cases) {
        const QImage off = TPushBtn::MakePicture(c.released);
        const QImage on = TPushBtn::MakePicture(c.released + 1);
        ASSERT_EQ(on.size(), QSize(22, 22));
        // Counting with a tolerance of 40 per channel, the lit picture must contain more than 10
        // pixels of its colour and the released one none.
        EXPECT_GT(CountColor(on.convertToFormat(QImage::Format_RGB32), QColor(c.colour), {}, 40), 10)
            << c.released;
        EXPECT_EQ(CountColor(off.convertToFormat(QImage::Format_RGB32), QColor(c.colour), {}, 40), 0)
            << c.released;
    }
    // An index past the pictures gives a null image.
    EXPECT_TRUE(TPushBtn::MakePicture(31).isNull());
}
