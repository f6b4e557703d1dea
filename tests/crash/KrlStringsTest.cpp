/*
 * Checks the string helpers against cases worked out by hand: searches whose positions are clamped
 * at the ends of int, padding and hex text, byte sizes, digit conversion, delimited lists,
 * replace-all with and without rescan, case mapping and comparison, path parts and UTF-8 and ANSI
 * conversion. Each test builds its input inline and compares the result with a fixed value. The
 * narrow and wide variants of each replace case share one table, and one test checks that two
 * million hits are replaced in a single call.
 */
#include "crash/KrlStrings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

using namespace krl;

TEST(KrlStrings, SearchesForwardsAndBackwards)
{
    struct Case {
        std::u16string sub, text;
        int from, to, expected;
    };
    // Positions are 1-based and 0 means no hit; when from is greater than to the search runs
    // backwards and returns the last hit, e.g. "na" from 6 to 1 in "banana" gives 5, while from 4
    // to 6 gives 5 as well.
    const Case cases[] = {
        {u"a", u"banana", 6, 1, 6}, {u"a", u"banana", 0, 10, 0}, {u"a", u"banana", 1, 6, 2},
        {u"na", u"banana", 6, 1, 5}, {u"na", u"banana", 4, 6, 5}, {u"x", u"banana", 1, 6, 0},
        {u"banana!", u"banana", 1, 6, 0}, {u"an", u"banana", 3, 3, 0},
        // Positions at the ends of int.
        {u"a", u"banana", INT_MIN, INT_MAX, 2}, {u"a", u"banana", INT_MAX, INT_MIN, 6},
        {u"a", u"banana", INT_MIN, INT_MIN, 0}, {u"a", u"banana", INT_MAX, INT_MAX, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindStrW(c.sub, c.text, c.from, c.to), c.expected)
            << std::string(c.sub.begin(), c.sub.end()) << " " << c.from << ".." << c.to;
    // FindTextA ignores case and finds "NA" at 3; FindStrA does not and returns 0.
    EXPECT_EQ(FindTextA("NA", "banana", 1, 6), 3);
    EXPECT_EQ(FindStrA("NA", "banana", 1, 6), 0);
    EXPECT_EQ(FindStrA("a", "banana", INT_MIN, INT_MAX), 2);
    EXPECT_EQ(FindTextA("A", "banana", INT_MAX, INT_MIN), 6);
    // An empty prefix matches any text; the no-case check treats Ä and ä as equal while the exact
    // one does not.
    EXPECT_TRUE(StartsWithA("", "anything"));
    EXPECT_TRUE(StartsWithNoCaseW(u"\u00C4B", u"\u00E4bc"));
    EXPECT_FALSE(StartsWithW(u"\u00C4B", u"\u00E4bc"));
}

TEST(KrlStrings, PadsAndFormatsHex)
{
    // A '0' fill goes after the minus sign and any other fill before it; a negative width pads on
    // the right, and a width below the length leaves the text as it is.
    EXPECT_EQ(PadToWidthA("-5", 4, '0'), "-005");
    EXPECT_EQ(PadToWidthA("-5", 4, '*'), "**-5");
    EXPECT_EQ(PadToWidthA("abc", -5, '.'), "abc..");
    EXPECT_EQ(PadToWidthA("abcdef", 3, '.'), "abcdef");
    // The lowest width too: 2^31 characters, "x" first.
    {
        // A width of INT_MIN gives 2^31 characters, left-aligned, so the text comes first and the
        // fill last.
        const AnsiString wide = PadToWidthA("x", INT_MIN, '.');
        EXPECT_EQ(wide.size(), std::size_t(1) << 31);
        EXPECT_EQ(wide.front(), 'x');
        EXPECT_EQ(wide.back(), '.');
    }
    struct Case {
        std::int64_t value;
        int width;
        char fill;
        const char* expected;
    };
    // Hex text starts with '$'; with '0' fill the digits are padded to the width ($000000ff has 8
    // digits), with ' ' fill the whole text is; -1 shows as 32-bit ffffffff.
    const Case hex[] = {{255, 8, '0', "$000000ff"}, {255, 1, '0', "$ff"}, {255, 6, ' ', "   $ff"},
                        {255, -4, ' ', "$ff  "},      {0, 1, '0', "$0"},    {-1, 8, '0', "$ffffffff"}};
    for (const Case& c : hex)
        EXPECT_EQ(IntToHexPad(std::int32_t(c.value), c.width, c.fill), c.expected) << c.value;
    // These give lower-case hex without prefix or padding.
    EXPECT_EQ(Int64ToHexA(std::int64_t(1) << 32), "100000000");
    EXPECT_EQ(Int64ToHexA(0x12345), "12345");
    EXPECT_EQ(UIntToHexW(0xBEEF), u"beef");
}

TEST(KrlStrings, FormatsByteSizesTruncated)
{
    // The decimal separator comes from the locale, so the expectations hold in any locale.
    const std::string sep(1, LocaleDecimalSep());
    EXPECT_EQ(FormatByteSize(1023), "1023 Bytes");
    EXPECT_EQ(FormatByteSize(1536), "1" + sep + "50 KB");
    EXPECT_EQ(FormatByteSize(1048576), "1" + sep + "00 MB");
    // 1048575 / 1024 is 1023.999..., shown as 1023.99 because the value is truncated, not rounded
    // up to 1024.
    EXPECT_EQ(FormatByteSize(1048575), "1023" + sep + "99 KB");
    // A negative size is shown by its absolute value.
    EXPECT_EQ(FormatByteSize(-2048), "2" + sep + "00 KB");
    EXPECT_EQ(FormatByteSize(std::int64_t(3) << 30), "3" + sep + "00 GB");
}

TEST(KrlStrings, ConvertsDigitsWithoutValidating)
{
    EXPECT_EQ(DigitsToIntA(false, "-123", 4), -123);
    EXPECT_EQ(DigitsToIntA(true, "ff", 2), 255);
    // A non-digit counts as zero, so "1x3" gives 103; a null pointer gives 0.
    EXPECT_EQ(DigitsToIntA(false, "1x3", 3), 103);
    EXPECT_EQ(DigitsToIntW(true, u"7FFFFFFF", 8), 0x7FFFFFFF);
    EXPECT_EQ(DigitsToIntA(false, nullptr, 3), 0);
}

TEST(KrlStrings, DelimitedLists)
{
    // Spaces around items and empty items are dropped, trailing delimiters too, while spaces
    // inside an item stay.
    std::u16string tidy = u" a ; ;b ;";
    TidyDelimitedList(tidy, ';');
    EXPECT_EQ(tidy, u"a;b");
    std::u16string inner = u";a b;; c ";
    TidyDelimitedList(inner, ';');
    EXPECT_EQ(inner, u"a b;c");
    // Parts are 1-based; asking past the last part gives an empty text.
    EXPECT_EQ(NthPartA("x,y", 3, ','), "");
    EXPECT_EQ(NthPartA("x,y", 2, ','), "y");
    EXPECT_EQ(NthPartW(u"x,,z", 2, ','), u"");
    // An empty text has no parts, while an empty part between two delimiters counts, so "a,,b" has
    // 3.
    EXPECT_EQ(CountPartsW(u"", ','), 0);
    EXPECT_EQ(CountPartsW(u"x", ','), 1);
    EXPECT_EQ(CountPartsA("a,,b", ','), 3);
    // An item must equal a whole part; "b" inside "ab" or "bc" is no match, and an empty item
    // never matches.
    EXPECT_TRUE(IsListItemW(u"ab,b,c", u"b", ','));
    EXPECT_FALSE(IsListItemW(u"ab,bc", u"b", ','));
    EXPECT_FALSE(IsListItemW(u"a,b", u"", ','));
    EXPECT_TRUE(IsListItemNoCaseW(u"Modules|Processes", u"processes", '|'));
}

TEST(KrlStrings, ReplacesWithAndWithoutRescan)
{
    // With rescan the five spaces collapse to one; without it each pass replaces the pairs once,
    // so five spaces become three.
    std::string spaces = "a     b";
    EXPECT_TRUE(ReplaceAllA(spaces, "  ", " ", true));
    EXPECT_EQ(spaces, "a b");
    std::string once = "a     b";
    ReplaceAllA(once, "  ", " ");
    EXPECT_EQ(once, "a   b");
    // Rescan collapses the repeated "\.\" parts, which overlap, down to one separator.
    std::u16string path = u"c:\\x\\.\\.\\y";
    ReplaceAllW(path, u"\\.\\", u"\\", true);
    EXPECT_EQ(path, u"c:\\x\\y");
    std::u16string grow = u"aXa";
    // The replacement contains the search text; the call still ends and reports a replacement.
    EXPECT_TRUE(ReplaceAllNoCaseW(grow, u"x", u"xyz"));
    EXPECT_EQ(grow, u"axyza");
    std::string none = "abc";
    EXPECT_FALSE(ReplaceAllA(none, "z", "y"));
}

// Replacements worked out by hand: growing, shrinking and equal lengths, with
// and without rescan, patterns that overlap, letter case and empty parts.
TEST(KrlStrings, ReplaceAllTable)
{
    // One replace case, run through both narrow and wide functions with the same expected result
    // and flag.
    struct Case {
        const char* text;
        const char* oldText;
        const char* newText;
        bool noCase, rescan;
        const char* result;
        bool replaced;
    } cases[] = {
        {"a.b.c", ".", "::", false, false, "a::b::c", true},
        {"abb", "ab", "xya", false, false, "xyab", true},
        {"abb", "ab", "xya", false, true, "xyxya", true}, // from one past the hit: "ab" again
        {"aa", "a", "aa", false, true, "aaaa", true},     // new holds old: no rescan
        {"abbb", "ab", "a", false, false, "abb", true},
        {"abbb", "ab", "a", false, true, "a", true}, // each hit joins the next
        {"a     b", "  ", " ", false, true, "a b", true},
        {"abb", "ab", "ca", false, false, "cab", true},
        {"abb", "ab", "ca", false, true, "cca", true},
        {"abab", "ab", "ba", false, false, "baba", true},
        {"aaaa", "aa", "b", false, false, "bb", true},
        {"aaa", "aa", "b", false, false, "ba", true},
        {"aaaa", "aa", "a", false, true, "a", true},
        {"AbaB", "ab", "x", true, false, "xx", true},
        {"AbaB", "ab", "x", false, false, "AbaB", false},
        {"a-b-c-", "-", "", false, false, "abc", true},
        {"---", "-", "", false, true, "", true},
        {"abc", "z", "y", false, false, "abc", false},
        {"ab", "abc", "", false, false, "ab", false},
        {"", "a", "b", false, false, "", false},
        {"abc", "", "x", false, false, "abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.oldText + " / " + c.newText +
                     (c.rescan ? " rescan" : ""));
        std::string a = c.text;
        const bool replacedA = c.noCase ? ReplaceAllNoCaseA(a, c.oldText, c.newText, c.rescan)
                                        : ReplaceAllA(a, c.oldText, c.newText, c.rescan);
        EXPECT_EQ(a, c.result);
        EXPECT_EQ(replacedA, c.replaced);
        // Widens each byte into one UTF-16 unit; the table holds only ASCII, so this keeps the
        // texts equal.
        const auto wide = [](const char* t) {
            return std::u16string(t, t + std::char_traits<char>::length(t));
        };
        std::u16string w = wide(c.text);
        const bool replacedW = c.noCase ? ReplaceAllNoCaseW(w, wide(c.oldText), wide(c.newText), c.rescan)
                                        : ReplaceAllW(w, wide(c.oldText), wide(c.newText), c.rescan);
        EXPECT_EQ(w, wide(c.result));
        EXPECT_EQ(replacedW, c.replaced);
    }
}

// Two million hits in one text end in one pass: shrinking, growing, and a run
// that a rescan collapses to one character.
TEST(KrlStrings, ReplaceAllOfMillionsOfHits)
{
    // Two million hits per text: "xy." to "z." shrinks 3n to 2n characters, "." to "<>" grows n to
    // 2n.
    constexpr std::size_t hits = 2'000'000;
    std::string shrink;
    for (std::size_t i = 0; i < hits; ++i)
        shrink += "xy.";
    EXPECT_TRUE(ReplaceAllA(shrink, "xy", "z"));
    ASSERT_EQ(shrink.size(), 2 * hits);
    EXPECT_EQ(shrink.substr(0, 6), "z.z.z.");
    EXPECT_EQ(shrink.find_first_not_of("z."), std::string::npos);

    std::u16string grow(hits, u'.');
    EXPECT_TRUE(ReplaceAllW(grow, u".", u"<>"));
    ASSERT_EQ(grow.size(), 2 * hits);
    EXPECT_EQ(grow.substr(grow.size() - 4), u"<><>");

    // A run of two million spaces collapses to one only because rescan is on.
    std::string run = "a" + std::string(hits, ' ') + "b";
    EXPECT_TRUE(ReplaceAllA(run, "  ", " ", true));
    EXPECT_EQ(run, "a b");
}

TEST(KrlStrings, CaseAndComparison)
{
    // The expected texts pin which letters beyond ASCII each function maps: ä, ö, ü and Ä change
    // while é and É stay, yet EqualsNoCaseW matches É with é and keeps Greek Α and α apart.
    EXPECT_EQ(ToUpperA("ab\xE4\xF6\xFC\xE9"), "AB\xC4\xD6\xDC\xE9");
    EXPECT_EQ(ToLowerW(u"AB\u00C4\u00C9"), u"ab\u00E4\u00C9");
    EXPECT_TRUE(EqualsNoCaseW(u"\u00C9t\u00C9", u"\u00E9T\u00E9"));
    EXPECT_FALSE(EqualsNoCaseW(u"\u0391", u"\u03B1"));
    EXPECT_TRUE(EqualsNoCaseA("\x8A", "\x9A"));
    EXPECT_LT(CompareNoCaseW(u"abc", u"ABD"), 0);
    // When one text is a prefix of the other, the result is the length difference: 2 - 4 = -2.
    EXPECT_EQ(CompareNoCaseW(u"ab", u"ABCD"), -2);
}

TEST(KrlStrings, PathParts)
{
    // A UNC root keeps server and share, a drive root its backslash, and a text with no root comes
    // back whole.
    EXPECT_EQ(RootOfPath(u"\\\\srv\\data\\dir"), u"\\\\srv\\data\\");
    EXPECT_EQ(RootOfPath(u"c:\\dir\\file"), u"c:\\");
    EXPECT_EQ(RootOfPath(u"x"), u"x");
    // The extension starts at the last dot anywhere in the path, even in a folder name.
    EXPECT_EQ(ExtOfPath(u"c:\\dir.old\\readme"), u".old\\readme");
    EXPECT_EQ(FileNameOfPath(u"/tmp/a.txt"), u"a.txt");
    // The folder keeps its trailing slash and is empty when the path has none.
    EXPECT_EQ(FolderOfPath(u"/tmp/a.txt"), u"/tmp/");
    EXPECT_EQ(FolderOfPath(u"a.txt"), u"");
    // The second argument allows dots; a leading digit is never accepted.
    EXPECT_TRUE(IsIdentifierText(u"_a.b1", true));
    EXPECT_FALSE(IsIdentifierText(u"_a.b1", false));
    EXPECT_FALSE(IsIdentifierText(u"1a", false));
}

TEST(KrlStrings, Utf8BothWays)
{
    // One-, two-, three- and four-byte UTF-8 sequences; the last one becomes a surrogate pair in
    // UTF-16.
    const std::string utf8 = "a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80";
    const std::u16string wide = u"a\u00FC\u20AC\U0001F600";
    EXPECT_EQ(Utf8ToWideStr(utf8), wide);
    EXPECT_EQ(WideStrToUtf8(wide), utf8);
    char16_t out[8] = {};
    // Decodes a six-byte prefix into out; the three units written are then checked against a, ü
    // and €.
    EXPECT_EQ(Utf8DecodeFallback(out, 8, "a\xC3\xBC\xE2\x82\xAC", 6), 4);
    EXPECT_EQ(std::u16string(out, 3), u"a\u00FC\u20AC");
    EXPECT_EQ(AnsiToWide("\x80\xFC"), u"\u20AC\u00FC");
    // A character with no single-byte form, such as Greek Α, becomes '?'.
    EXPECT_EQ(WideToAnsi(u"\u20AC\u00FC\u0391"), "\x80\xFC?");
}
