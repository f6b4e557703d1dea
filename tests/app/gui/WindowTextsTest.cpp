// The remembered texts of a window set again: settings that register more.

#include "app/gui/WindowTexts.h"

#include <QLabel>

#include <gtest/gtest.h>

// A setting that registers further texts while the texts are set again: each
// is set as it is registered, and the ones before and after it are set again.
TEST(WindowTexts, ASettingThatRegistersMore)
{
    TWindowTexts texts;
    QLabel first, added, last;
    bool applying = false, grown = false;
    int firstSet = 0, addedSet = 0, lastSet = 0;
    texts.Custom(&first, [&] {
        ++firstSet;
        if (!applying || grown)
            return;
        grown = true;
        for (int i = 0; i < 40; ++i)
            texts.Custom(&added, [&] { ++addedSet; });
    });
    texts.Custom(&last, [&] { ++lastSet; });
    applying = true;
    texts.Apply();
    EXPECT_EQ(firstSet, 2);
    EXPECT_EQ(addedSet, 40) << "set once, as registered";
    EXPECT_EQ(lastSet, 2);
    texts.Apply();
    EXPECT_EQ(addedSet, 80);
}
