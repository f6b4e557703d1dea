// Comparison, search, case, trimming, splitting and joining.
#include "utility/TextCompare.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qul;

namespace {
// Sign collapses any comparison result to -1, 0 or 1, so the rows below check only the order each
// comparer gives and not its magnitude; Sign(-7) is (0) - (1) = -1.
int Sign(int v) { return (v > 0) - (v < 0); }
} // namespace

TEST(TextCompare, Orderings)
{
    // Each row gives the expected sign from three comparers at once, so one pair of inputs shows
    // where they disagree: "abc" against "ABC" is above for the bytewise comparer and equal for
    // both case-insensitive ones, and null sorts below "" and equals null for all three.
    const struct {
        const char* a;
        const char* b;
        int comp;  // StrCompA
        int icomp; // StrICompA
        int utf8;  // UTF8ICompare
    } cases[] = {
        {"a", "B", 1, -1, -1},
        {"abc", "ABC", 1, 0, 0},
        {"ab", "abc", -1, -1, -1},
        {nullptr, "", -1, -1, -1},
        {nullptr, nullptr, 0, 0, 0},
        {"\xC3\x89LAN", "ELAN", 1, 1, 0},    // accented capital E folds to E
        {"\xC3\xA9lan", "ELAN", 1, 1, 0},
        {"\xE2\x82\xAC", "\xC3\xA9", 1, 1, 1}, // the euro sign stays above 255
        {"a[", "A{", 1, -1, -1},
    };
    // Null inputs are printed as "nil" because streaming a null const char* into an output stream
    // is undefined.
    for (const auto& c : cases) {
        EXPECT_EQ(Sign(StrCompA(c.a, c.b)), c.comp) << (c.a ? c.a : "nil") << " " << (c.b ? c.b : "nil");
        EXPECT_EQ(Sign(StrICompA(c.a, c.b)), c.icomp) << (c.a ? c.a : "nil");
        EXPECT_EQ(Sign(UTF8ICompare(c.a, c.b)), c.utf8) << (c.a ? c.a : "nil");
    }
    // Beyond its sign, StrICompA returns the difference of the first differing characters after
    // folding, here -1.
    EXPECT_EQ(StrICompA("a", "B"), 'a' - 'b');
    EXPECT_EQ(WideStrICompare(u"abc\u00E9", u"ABC\u00E9"), 0);
    // WideStrICompare still orders code units past the ASCII range, so the lower unit sorts first.
    EXPECT_LT(WideStrICompare(u"\u00E9", u"\u0100"), 0);
}

TEST(TextCompare, Identifiers)
{
    EXPECT_TRUE(SameIdentifier("Left", "LEFT"));
    // Only bit 5 (0x20) is ignored, so '@' (0x40) and '`' (0x60) match although neither is a
    // letter; StrICompA instead keeps '[' and '{' apart in the table above.
    EXPECT_TRUE(SameIdentifier("@", "`")); // bit 5 only
    // A text that is only a prefix of the other does not match.
    EXPECT_FALSE(SameIdentifier("Left", "Lefts"));
    EXPECT_TRUE(SameIdentifier("", ""));
    EXPECT_FALSE(SameIdentifier("", "a"));
    // Only the first 4 bytes are compared, so the differing fifth byte is ignored.
    EXPECT_TRUE(SameIdentifierLen("abcdX", "ABCDy", 4));
    // A null pointer counts as an empty text.
    EXPECT_EQ(StrLenA(nullptr), 0u);
    EXPECT_EQ(StrLenA("abc"), 3u);
    EXPECT_EQ(WideStrLength(u"ab"), 2u);
}

TEST(TextCompare, Searching)
{
    // The text's leading characters are uppercased before being compared with a prefix that is
    // already in capitals, so "content-length" matches "CONTENT-" too.
    EXPECT_TRUE(StartsWithUpperCase("Content-Type", "CONTENT-"));
    EXPECT_TRUE(StartsWithUpperCase("content-length", "CONTENT-"));
    EXPECT_FALSE(StartsWithUpperCase("Cont", "CONTENT-"));
    // A null text never matches, while a null prefix matches any text.
    EXPECT_FALSE(StartsWithUpperCase(nullptr, "A"));
    EXPECT_TRUE(StartsWithUpperCase("x", nullptr));
    const char* const patterns[] = {"HOST:", "CONTENT-", "CON"};
    // Patterns are tried in array order and the first match wins: "HOST:" fails and "CONTENT-"
    // matches at index 1, so "CON" at index 2 is never reached.
    EXPECT_EQ(IndexOfUpperCasePrefix("content-length: 5", patterns), 1);
    EXPECT_EQ(IndexOfUpperCasePrefix("accept", patterns), -1);
    // Positions are 1-based: "ab" starts at the third byte of "xxabyab", and a search from
    // position 4 skips it and finds the second "ab" at 6.
    EXPECT_EQ(PosExUTF8("ab", "xxabyab"), 3u);
    EXPECT_EQ(PosExUTF8("ab", "xxabyab", 4), 6u);
    // An empty needle gives 0, the same value as not found.
    EXPECT_EQ(PosExUTF8("", "ab"), 0u);
    // Positions count UTF-16 code units, so the fourth unit is found at 4.
    EXPECT_EQ(PosExUnicode(u"\u00E9", u"caf\u00E9"), 4u);
}

TEST(TextCompare, TrimAndCase)
{
    EXPECT_EQ(TrimUTF8(" \t\r\n"), "");
    // The explicit length of 6 is needed because the text starts with NUL; control bytes such as
    // NUL and 0x01 are trimmed along with spaces, while the inner space stays.
    EXPECT_EQ(TrimUTF8(std::string_view("\0 a b\x01", 6)), "a b");
    EXPECT_EQ(TrimUTF8("ab"), "ab");
    // Only ASCII letters change, and the two bytes of the multibyte sequence pass through as they
    // are.
    EXPECT_EQ(UpperCaseCopy("ab\xC3\xA9z"), "AB\xC3\xA9Z");
    std::string s = "MiXed";
    // The return value is the length of the text that was lowercased.
    EXPECT_EQ(LowerCaseInPlace(s), 5u);
    EXPECT_EQ(s, "mixed");

    // Exactly the counted bytes are written, at most 248.
    std::vector<char> dest(260, '#');
    const std::string source(300, 'q');
    // The returned pointer lies just past the last byte written, so subtracting the start gives
    // the count; 'a' and 'b' are uppercased, byte 0xE9 is copied as it is, and the '#' after it
    // shows that nothing more was written.
    EXPECT_EQ(UpperCaseCopyFast(dest.data(), "ab\xE9", 3) - dest.data(), 3);
    EXPECT_EQ(std::string(dest.data(), 4), "AB\xE9#");
    // A 300-byte source is capped at 248 bytes, and the sentinel at index 248 stays untouched.
    EXPECT_EQ(UpperCaseCopyFast(dest.data(), source.data(), source.size()) - dest.data(), 248);
    EXPECT_EQ(dest[248], '#');

    char wide[8] = {};
    // One byte is written per UTF-16 unit: 'a' becomes 'A', the euro sign and U+00FF each become
    // '?', and U+00FE is kept as the single byte 0xFE.
    EXPECT_EQ(UpperCaseWideToBuffer(wide, u"a\u20AC\u00FF\u00FE", 4) - wide, 4);
    EXPECT_EQ(std::string(wide, 4), "A??\xFE");
}

TEST(TextCompare, SplittingAndLines)
{
    std::string left, right;
    // The text is split at the first separator only, so the right part keeps "value=x".
    SplitText("key=value=x", "=", left, right);
    EXPECT_EQ(left, "key");
    EXPECT_EQ(right, "value=x");
    // With no separator the whole text goes to the left part and the right part is emptied; the
    // true flag uppercases the left part.
    SplitText("novalue", "=", left, right, true);
    EXPECT_EQ(left, "NOVALUE");
    EXPECT_EQ(right, "");

    const char* cursor = "ab\r\n";
    EXPECT_EQ(GetNextLine(cursor), "ab");
    // The cursor becomes null once nothing follows the last line ending, which is what ends
    // reading loops like the ones below.
    EXPECT_EQ(cursor, nullptr);
    cursor = "one\ntwo\r\nthree";
    std::vector<std::string> lines;
    while (cursor)
        lines.push_back(GetNextLine(cursor));
    // Both LF and CR LF end a line, and a last line with no ending is still returned.
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));

    cursor = "a,,b";
    std::vector<std::string> items;
    while (cursor)
        items.push_back(GetNextItem(cursor));
    // An empty item between two commas is kept.
    EXPECT_EQ(items, (std::vector<std::string>{"a", "", "b"}));
    cursor = "  x y \t; z";
    // Spaces and tabs around the item are trimmed, and the given separator replaces the comma.
    EXPECT_EQ(GetNextItemShort(cursor, ';'), "x y");
    EXPECT_EQ(GetNextItemShort(cursor, ';'), "z");
    EXPECT_EQ(cursor, nullptr);
    // A null cursor yields an empty item.
    EXPECT_EQ(GetNextItem(cursor), "");

    const std::string texts[] = {"a", "", "c"};
    // Empty texts still get their separators, and an empty list joins to an empty string.
    EXPECT_EQ(JoinTexts(texts, ", "), "a, , c");
    EXPECT_EQ(JoinTexts({}, ","), "");
}

TEST(TextCompare, FoldTables)
{
    // The upper table folds some bytes above 127 to plain ASCII capitals, maps others to other
    // high bytes (0x9C to 0x8C) and leaves some unchanged (0xD7).
    EXPECT_EQ(WinAnsiUpperFoldTable[0xE9], 'E');
    EXPECT_EQ(WinAnsiUpperFoldTable[0x9C], 0x8C);
    EXPECT_EQ(WinAnsiUpperFoldTable[0xD7], 0xD7); // the multiplication sign stays
    EXPECT_EQ(WinAnsiLowerFoldTable[0xC0], 'a');
    EXPECT_EQ(WinAnsiLowerFoldTable[0xFE], 0xDE);
    EXPECT_EQ(AsciiUpperTable['z'], 'Z');
}
