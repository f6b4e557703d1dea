// Node numbers typed as a list.

#include "app/CalidrexDecla.h"
#include "app/ResourceLocalizer.h"
#include "model3d/NodeListParser.h"
#include "MessageRecorder.h"

#include <gtest/gtest.h>

namespace {

// A grid of 10 x 10 x 10 = 1000 nodes.
void ThousandNodes()
{
    // Ten nodes in each direction make the upper bound 10 x 10 x 10 = 1000, which the "1001" cases
    // and the " <= 1000" text depend on. The three categories set the smallest table length
    // checked in AcceptedLists.
    Model3D.NX = Model3D.NY = Model3D.NZ = 10;
    Model3D.NCategorien = 3;
}

// Fout starts true, so Entries returns nothing unless the parser cleared the flag. Count is the
// index of the last entry, not the number of entries.
struct TParse {
    bool Fout = true;
    TNGelijk Nodes;
    std::uint32_t Count = 0;
    std::vector<RecordedMessage> Messages;
    std::vector<std::uint32_t> Entries() const
    {
        // Only the first Count + 1 slots are read because the table may be longer than the list.
        // For example, "1,3-6" gives Count 4 and the entries Nodes[0..4] = 1, 3, 4, 5, 6.
        return Fout ? std::vector<std::uint32_t>{}
                    : std::vector<std::uint32_t>(Nodes.begin(), Nodes.begin() + Count + 1);
    }
};

TParse Parse(const QString& text)
{
    // The recorder is made before the parser runs so it captures every message shown during the
    // call. Its messages are copied out before it goes out of scope.
    MessageRecorder recorder;
    TParse r;
    CopyPasteKnoopOntleden(text, r.Fout, r.Nodes, r.Count);
    r.Messages = recorder.messages;
    return r;
}

} // namespace

TEST(NodeListParser, AcceptedLists)
{
    ThousandNodes();
    struct Case {
        const char* text;
        std::vector<std::uint32_t> nodes;
    };
    // The accepted forms are single numbers, ranges in either direction, one-number ranges such as
    // "5-5", and repeated numbers, all mixed in one comma list. Each range expands to every number
    // between its ends in the order written.
    const Case cases[] = {
        {"1,3-6", {1, 3, 4, 5, 6}},
        {"3-6,8-9", {3, 4, 5, 6, 8, 9}},
        {"5-5", {5}},
        {"7-4", {7, 6, 5, 4}},
        {"6-3", {6, 5, 4, 3}},
        {"2,1-3-5", {2, 5, 4, 3}}, // the third number restarts the start
        {"4,4,4", {4, 4, 4}},
        {"1000", {1000}},
        {"998-1000,1", {998, 999, 1000, 1}},
        {"0000000000007", {7}},      // read in full, not cut at 8 characters
        {"990-00000995", {990, 991, 992, 993, 994, 995}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TParse r = Parse(QString::fromLatin1(c.text));
        EXPECT_FALSE(r.Fout);
        EXPECT_TRUE(r.Messages.empty());
        // Count + 1 must equal the number of expanded entries, which also confirms that Count is
        // not the entry count itself.
        EXPECT_EQ(r.Count + 1, c.nodes.size());
        EXPECT_EQ(r.Entries(), c.nodes);
        // Even a one-entry list such as "1000" must leave a table with at least NCategorien + 1
        // slots.
        EXPECT_GE(r.Nodes.size(), size_t(Model3D.NCategorien) + 1);
    }
}

TEST(NodeListParser, RefusedLists)
{
    ThousandNodes();
    struct Case {
        const char* text;
        int message;
    };
    // The codes name the message expected. 791 means a character other than a digit, comma or dash
    // (space, semicolon, dot, letter). 792 means a zero or empty number, including empty text, a
    // trailing comma and a dash with a side missing. 793 means a number above the node count.
    // "0-1001" against "1001-0" shows that the fault met first in reading order decides.
    const Case cases[] = {
        {"3-6-9", 790},
        {"1-2-3-4", 790},
        {"1, 3", 791},
        {"1;3", 791},
        {"1.5", 791},
        {"a", 791},
        {"0", 792},
        {"1,,2", 792},
        {"4-", 792},   // 4, 3, 2, 1, 0
        {"-5", 792},   // 0 up to 5
        {"", 792},
        {"5,", 792},   // the last item is empty
        {"1001", 793},
        {"999-1001", 793},
        {"1001-1", 793},
        {"0-1001", 792},   // 0 comes first
        {"1001-0", 793},   // 1001 comes first
        {"5-0,1001", 792},
        {"1-99999999", 793},
        {"1-18446744073709551616999", 793}, // beyond 64 bits
        {"4294967297", 793}, // would wrap to 1 in 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TParse r = Parse(QString::fromLatin1(c.text));
        EXPECT_TRUE(r.Fout);
        // A list with two faults, such as "5-0,1001", still shows exactly one message.
        ASSERT_EQ(r.Messages.size(), 1u);
        // The prefix is compared because a 793 message carries a bound after the text, as the next
        // test shows.
        EXPECT_TRUE(r.Messages[0].text.startsWith(LoadUIText(c.message)));
        EXPECT_EQ(r.Messages[0].type, mtError);
        EXPECT_EQ(r.Messages[0].buttons, TMsgDlgButtons(mbOK));
    }
}

TEST(NodeListParser, TooLargeNamesTheNodeCount)
{
    ThousandNodes();
    const TParse r = Parse(QStringLiteral("1001"));
    ASSERT_EQ(r.Messages.size(), 1u);
    // The text after the message is the node count NX * NY * NZ, here 1000.
    EXPECT_EQ(r.Messages[0].text, LoadUIText(793) + QStringLiteral(" <= 1000"));
}

TEST(NodeListParser, HugeRangeIsRefusedWithoutExpanding)
{
    ThousandNodes();
    // Expanding would take 400 MB; the refusal leaves the list untouched.
    MessageRecorder recorder;
    // fout starts false and count starts at 77, so the test can show that a refusal sets the flag
    // but leaves count and the table as they were.
    bool fout = false;
    TNGelijk nodes;
    std::uint32_t count = 77;
    CopyPasteKnoopOntleden(QStringLiteral("1-99999999"), fout, nodes, count);
    EXPECT_TRUE(fout);
    EXPECT_TRUE(nodes.empty());
    EXPECT_EQ(count, 77u);
    EXPECT_TRUE(recorder.Has(793));
}

TEST(NodeListParser, CountIsNotCutAt16Bits)
{
    // 100 x 100 x 10 = 100000 nodes lets 70000 pass the bound. Count 69999 is above 65535, so a
    // 16-bit count could not hold it.
    Model3D.NX = 100;
    Model3D.NY = 100;
    Model3D.NZ = 10; // 100000 nodes
    const TParse r = Parse(QStringLiteral("1-70000"));
    ASSERT_FALSE(r.Fout);
    EXPECT_EQ(r.Count, 69999u);
    EXPECT_EQ(r.Nodes[69999], 70000u);
}

namespace {

struct TListCase {
    const char* text;
    std::vector<std::uint32_t> numbers; // empty: refused
    QString message;                    // the refusal shown, exactly
};

// A refused case must report exactly its message and leave last at -7 and the table holding only
// 42. An accepted case makes last the index of the last number.
void CheckListCases(void (*parse)(const QString&, bool&, int&, TNGelijk&), const std::vector<TListCase>& cases)
{
    for (const TListCase& c : cases) {
        SCOPED_TRACE(c.text);
        MessageRecorder recorder;
        bool failed = false;
        int last = -7;
        TNGelijk numbers{42};
        parse(QString::fromLatin1(c.text), failed, last, numbers);
        if (c.numbers.empty()) {
            EXPECT_TRUE(failed);
            ASSERT_EQ(recorder.messages.size(), 1u);
            EXPECT_EQ(recorder.messages[0].text, c.message);
            EXPECT_EQ(recorder.messages[0].type, mtError);
            EXPECT_EQ(last, -7);
            EXPECT_EQ(numbers, TNGelijk{42});
        } else {
            EXPECT_FALSE(failed);
            EXPECT_TRUE(recorder.messages.empty());
            ASSERT_EQ(last + 1, int(c.numbers.size()));
            EXPECT_EQ(TNGelijk(numbers.begin(), numbers.begin() + last + 1), c.numbers);
        }
    }
}

} // namespace

TEST(VisibleLists, NodeLists)
{
    ThousandNodes();
    // Refusals here are compared in full: the bound " <= 1000" follows 793 both for a range end
    // and for a single number further on in the list.
    CheckListCases(ParseNodeList, {
        {"3,4,7-10,2", {3, 4, 7, 8, 9, 10, 2}, {}},
        {"10-7", {10, 9, 8, 7}, {}},
        {"5,1-2-3", {5, 3, 2}, {}}, // low 1, high 2, low again 3
        {"1, 2", {}, LoadUIText(791)},
        {"1-3-5", {}, LoadUIText(790)},
        {"1,2,", {}, LoadUIText(792)},
        {"1-99999999", {}, LoadUIText(793) + QStringLiteral(" <= 1000")},
        {"7,1001", {}, LoadUIText(793) + QStringLiteral(" <= 1000")},
    });
}

// A number may be named more than once, also when the list then names more
// numbers than the grid has.
TEST(VisibleLists, RepeatsAreListedAgain)
{
    // 2 x 2 x 2 gives eight nodes, so lists of nine or sixteen numbers exceed the grid size.
    Model3D.NX = Model3D.NY = Model3D.NZ = 2; // eight nodes
    Model3D.NCategorien = 3;
    TNGelijk all;
    for (std::uint32_t n = 1; n <= 8; ++n)
        all.push_back(n);
    TNGelijk twice = all;
    // twice is 1..8 followed by 8..1, the expansion of "1-8,8-1": sixteen numbers from an
    // eight-node grid.
    twice.insert(twice.end(), all.rbegin(), all.rend());
    CheckListCases(ParseNodeList, {
        {"1-8,1", [&] { TNGelijk v = all; v.push_back(1); return v; }(), {}},
        {"1-8,8-1", twice, {}},
        {"5,5,5,5,5,5,5,5,5", TNGelijk(9, 5), {}},
    });
    // The category parser takes the same list syntax with bound NCategorien = 3. Repeats are
    // accepted there too.
    CheckListCases(ParseCategoryList, {
        {"1-3,2", {1, 2, 3, 2}, {}},
        {"3,3,3,3", {3, 3, 3, 3}, {}},
    });
    // The same rule holds for the copy-paste parser: "1-8,2-4" gives eleven entries from eight
    // nodes.
    TParse r = Parse(QStringLiteral("1-8,2-4"));
    EXPECT_FALSE(r.Fout);
    EXPECT_EQ(r.Entries(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 2, 3, 4}));
}

TEST(VisibleLists, CategoryListsCheckAgainstTheCategoryCount)
{
    ThousandNodes(); // three categories
    // Category lists are checked against NCategorien, so the bound text becomes " <= 3".
    CheckListCases(ParseCategoryList, {
        {"1-3", {1, 2, 3}, {}},
        {"3,1", {3, 1}, {}},
        {"4", {}, LoadUIText(793) + QStringLiteral(" <= 3")},
        {"1 2", {}, LoadUIText(791)}, // the grid-number text, for categories too
        {"0-2", {}, LoadUIText(792)},
    });
}

TEST(VisibleLists, ManyItemsAreRead)
{
    ThousandNodes();
    QStringList items;
    TNGelijk expected;
    // Sixty items 11, 22, ..., 660 all stay within 1000. Adding "5-3" gives 63 numbers, so last
    // must be 62.
    for (std::uint32_t n = 1; n <= 60; ++n) {
        items << QString::number(n * 11);
        expected.push_back(n * 11);
    }
    items << QStringLiteral("5-3");
    expected.insert(expected.end(), {5, 4, 3});
    MessageRecorder recorder;
    bool failed = true;
    int last = -1;
    TNGelijk numbers;
    ParseNodeList(items.join(QLatin1Char(',')), failed, last, numbers);
    ASSERT_FALSE(failed);
    EXPECT_EQ(last, 62);
    EXPECT_EQ(TNGelijk(numbers.begin(), numbers.begin() + last + 1), expected);
}

// A short list can name far more numbers than any table should hold: it is
// refused before the table is made.
TEST(VisibleLists, ListBeyondTheLongestTableIsRefused)
{
    // 100 x 100 x 100 gives a million nodes, so each "1-1000000" item is valid on its own.
    Model3D.NX = Model3D.NY = Model3D.NZ = 100; // a million nodes
    QStringList items;
    for (int i = 0; i < 50; ++i)
        items << QStringLiteral("1-1000000");
    MessageRecorder recorder;
    bool failed = false;
    int last = -7;
    TNGelijk numbers;
    ParseNodeList(items.join(QLatin1Char(',')), failed, last, numbers);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(numbers.empty());
    EXPECT_EQ(last, -7);
    ASSERT_EQ(recorder.messages.size(), 1u);
    // Fifty items of a million numbers each make 50000000, above 1 << 24 = 16777216. Message 2853
    // receives both numbers.
    EXPECT_EQ(recorder.messages[0].text, LoadUIText(2853).arg(50000000).arg(1 << 24));
}
