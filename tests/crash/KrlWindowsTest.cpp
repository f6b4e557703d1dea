/*
 * Unit tests for the KrlWindows helpers: an email-address check, a weighted progress tracker, a
 * long-message line breaker, and two colour functions. Each test feeds fixed inputs and compares
 * them with exact expected values. Those values pin down the helpers' rounding and edge rules, so
 * a change to any expected number changes documented behaviour.
 */
#include "crash/KrlWindows.h"

#include <gtest/gtest.h>

using namespace krl;

TEST(KrlWindows, EmailAddressCheck)
{
    // Each case pairs an address with the expected verdict. The cases cover leading, trailing and
    // missing dots, spaces, a second at sign, a non-ASCII letter, a domain without a dot and the
    // empty string.
    struct Case {
        const char16_t* address;
        bool valid;
    } cases[] = {
        {u"a@b.c", true},           {u"@b.c", false},          {u"a@.b.c", false},
        {u".a@b.c", false},         {u"a@b.c.", false},        {u"a.b@c", false},
        {u"a..b@c..d", true},       {u"a b@c.d", false},       {u"a@b@c.d", false},
        {u" a@b.c", false},         {u"a@b.c ", false},        {u"j\u00f6rg@b.c", false},
        {u"'+-_x@b.c", true},       {u"a@b", false},           {u"", false},
        {u"a#b@c.d", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidEmailAddress(c.address), c.valid) << std::string(c.address, c.address + std::char_traits<char16_t>::length(c.address));
}

TEST(KrlWindows, ProgressAreas)
{
    TProgressAreas p;
    // With no areas the total weight is zero, and Overall must still return 0.
    EXPECT_EQ(p.Overall(), 0);
    p.AddArea(u"first", 1000);
    p.AddArea(u"", 3000);
    p.SetPosition(500);
    // Weights 1000 and 3000 give a total of 4000, so the first area is 250 per mille of the whole;
    // half of it is 125.
    EXPECT_EQ(p.Overall(), 125);
    p.AreaDone();
    EXPECT_EQ(p.CurrentText(), u"first"); // an empty text repeats the one before
    // Finishing the first area counts its full 250 and starts the next area from position 0.
    EXPECT_EQ(p.Overall(), 250);
    p.SetPosition(1000);
    // Position 1000 in the second area adds its 750 to the finished 250.
    EXPECT_EQ(p.Overall(), 1000);

    TProgressAreas small;
    small.AddArea(u"a", 1);
    small.AddArea(u"b", 3);
    small.SetPosition(500);
    // Weights 1 and 3: half of weight 1 is 0.5 unit, truncated to 0 before scaling.
    EXPECT_EQ(small.Overall(), 0); // the area's share is truncated to whole weight units
    small.SetCurrentArea(2);
    // Index 2 equals the number of areas; the test expects full progress, with the text still that
    // of the last area.
    EXPECT_EQ(small.Overall(), 1000);
    EXPECT_EQ(small.CurrentText(), u"b");
    small.SetCurrentArea(7); // beyond the end: ignored
    EXPECT_EQ(small.CurrentArea(), 1);
}

TEST(KrlWindows, BreakLongMessage)
{
    // 29 characters: never broken.
    EXPECT_EQ(BreakLongMessage(u"Disk full. Try again later ok"), u"Disk full. Try again later ok");
    // Only dots between position 20 and length - 10 break.
    const WideString msg = u"First sentence. The second one is here. Last bit.";
    // The message is 49 characters, so only dots at positions 20 to 39 qualify. The dot at 14 is
    // skipped; the dot at 38 breaks, and the space after it is replaced by the line break.
    EXPECT_EQ(BreakLongMessage(msg), u"First sentence. The second one is here.\r\nLast bit.");
}

TEST(KrlWindows, Shade)
{
    EXPECT_EQ(ShadeColour(0xF0F0F0, 0x101010), 0xFFFFFFu); // sums of 256 do not count as passing
    // 0xF8 + 0x10 passes 0x100, so each channel is darkened instead: 0xF8 − 0x10 = 0xE8.
    EXPECT_EQ(ShadeColour(0xF8F8F8, 0x101010), 0xE8E8E8u);
    // The sums stay below 0x100, so each channel is simply added: 0x10 + 0x08 = 0x18.
    EXPECT_EQ(ShadeColour(0x102030, 0x080808), 0x182838u);
}

TEST(KrlWindows, FadeFrames)
{
    // The expected frames fit, per channel, (n × from + (8 − n) × to) / 8 truncated. For example,
    // n = 4 gives (4 × 0x10 + 4 × 0x70) / 8 = 0x40.
    struct Case {
        std::uint32_t from, to;
        int n;
        std::uint32_t frame;
    } cases[] = {
        {0xFFFFFF, 0x000000, 7, 0xDFDFDF}, // 7 x 255 / 8 = 223.1
        {0xFFFFFF, 0x000000, 0, 0x000000}, // the last frame is the target
        {0x102030, 0x706050, 4, 0x404040},
        {0x102030, 0x706050, 3, 0x4C4844}, // (3 x 16 + 5 x 112) / 8 = 76, ...
        {0x000000, 0x404040, 1, 0x383838},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FadeColour(c.from, c.to, c.n), c.frame) << std::hex << c.from << " " << c.to << " " << c.n;
}
