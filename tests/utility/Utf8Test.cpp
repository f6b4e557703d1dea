// UTF-8 <-> UTF-16 at the edges, and against Qt's converter on random text.
#include "utility/Utf8.h"

#include <QString>

#include <gtest/gtest.h>

#include <random>

using namespace qul;

namespace {

// The buffer has one unit per input byte plus one, the most any input can fill, and is pre-set to
// 0x7777 so that a written zero shows. The call returns bytes, not units: "h\xC3\xA9" gets 4 units
// of room, returns 4, keeps 2 units, and *zeroWritten tests out[2].
std::u16string ToWide(std::string_view utf8, bool* zeroWritten = nullptr)
{
    std::u16string out(utf8.size() + 1, u'\x7777');
    const size_t bytes = UTF8BufferToWide(out.data(), utf8.data(), utf8.size());
    if (zeroWritten)
        *zeroWritten = out[bytes / 2] == 0;
    out.resize(bytes / 2);
    return out;
}

std::string ToUtf8(std::u16string_view wide, int flags = 0)
{
    // Three bytes per unit covers any single unit, and a surrogate pair's four bytes fit in its
    // six; the byte beyond the stated room is spare.
    std::string out(wide.size() * 3 + 1, '\x77');
    out.resize(WideBufferToUTF8(out.data(), wide.size() * 3, wide.data(), flags, wide.size()));
    return out;
}

} // namespace

TEST(Utf8, ToUtf16)
{
    const struct {
        std::string_view utf8;
        std::u16string_view wide;
    } cases[] = {
        {"h\xC3\xA9", u"h\u00E9"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"ab\xC0\x80z", u"ab"},            // over-long zero ends the text
        {"ab\x80z", u"ab"},                // stray continuation byte
        {"ab\xE2\x82", u"ab"},             // cut by the end
        {"ab\xE2\x41\x41", u"ab"},         // bad continuation byte
        {"\xFF", u""},
        {"0123456789abcdefghij\xC3\xA9", u"0123456789abcdefghij\u00E9"},
        // Five-byte form of U+200000: kept as a pair computed from it.
        {"\xF8\x88\x80\x80\x80", u"\xDFC0\xDC00"},
    };
    // Malformed input keeps the characters before the fault, and every case, good or bad, must
    // still write the closing zero.
    for (const auto& c : cases) {
        bool zero = false;
        EXPECT_EQ(ToWide(c.utf8, &zero), c.wide);
        EXPECT_TRUE(zero);
    }
    char16_t two[3] = {u'x', u'x', u'x'};
    // With the fourth argument true, two units (4 bytes) are written and two[2] keeps its 'x', the
    // unit a zero would have taken.
    EXPECT_EQ(UTF8BufferToWide(two, "h\xC3\xA9", 3, true), 4u);
    EXPECT_EQ(two[2], u'x'); // no trailing zero
    EXPECT_EQ(UTF8BufferToWide(two, "\xC3\xA9", 0), 2u); // 0: up to the zero byte
}

TEST(Utf8, FromUtf16)
{
    const struct {
        std::u16string_view wide;
        int flags;
        std::string_view utf8;
    } cases[] = {
        {u"\xD83D\xDE00", 0, "\xF0\x9F\x98\x80"},
        {u"\xDE00\xD83D", 0, "\xF0\x9F\x98\x80"}, // low before high
        {u"a\xD800", 0, "a"},
        {u"a\xD800", ReplaceUnpaired, "a\xEF\xBF\xBD"},
        {u"\xDC00x", ReplaceUnpaired, "\xEF\xBF\xBDx"},
        {u"\u20AC1", 0, "\xE2\x82\xAC" "1"},
    };
    // A surrogate pair is accepted in either order; with flags 0 a lone surrogate is dropped, and
    // with ReplaceUnpaired it becomes a three-byte replacement.
    for (const auto& c : cases)
        EXPECT_EQ(ToUtf8(c.wide, c.flags), c.utf8);

    // A character that does not fit ends the text.
    char small[4] = {};
    // Room is 3 bytes: "a" takes 1 and the next character needs 3 more, 4 > 3, so only 1 byte is
    // written.
    EXPECT_EQ(WideBufferToUTF8(small, 3, u"a\u20AC", NoTrailingZero, 2), 1u);
    // Long texts stop at the room given, on a character boundary.
    const std::u16string accents(40, u'\u00E9');
    std::string room(64, '#');
    // 40 two-byte characters make 80 bytes; 51 bytes hold 25 whole characters (50 bytes), and the
    // 26th would be split, so 50 is returned.
    EXPECT_EQ(WideBufferToUTF8(room.data(), 51, accents.data(), NoTrailingZero, accents.size()), 50u);
    // Bytes 48 and 49 are the last character, and byte 50 keeps its '#', so nothing follows the
    // text under NoTrailingZero.
    EXPECT_EQ(room.substr(48, 3), "\xC3\xA9#");
    EXPECT_EQ(UnicodeToUTF8(u"\xD800"), "");
    EXPECT_EQ(UnicodeToUTF8(u"\xD800", ReplaceUnpaired), "\xEF\xBF\xBD");
}

TEST(Utf8, SingleCharacters)
{
    const struct {
        std::u16string_view units;
        std::string_view utf8;
        size_t consumed;
    } cases[] = {
        {u"A", "A", 1},
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80", 2},
        {u"\xDE00\xD83D", "\xF0\x9F\x98\x80", 2},
        {u"\xD83D", "\xEF\xBF\xBD", 1}, // never reads past the end
        {u"\xD83Dz", "\xEF\xBF\xBD", 1},
    };
    for (const auto& c : cases) {
        char buf[8];
        const char16_t* p = c.units.data();
        // Each call writes one character's bytes to buf, returns their count and advances p by the
        // units it took; the end pointer stops a lone high surrogate from reading further.
        const int n = WideCharToUTF8Bytes(buf, p, c.units.data() + c.units.size());
        EXPECT_EQ(std::string_view(buf, size_t(n)), c.utf8);
        // A high surrogate followed by a non-surrogate consumes only itself, which leaves 'z' for
        // the next call.
        EXPECT_EQ(size_t(p - c.units.data()), c.consumed);
    }
    char buf[8];
    EXPECT_EQ(std::string_view(buf, size_t(CodePointToUTF8Bytes(0x7FFFFFFF, buf))),
              "\xFD\xBF\xBF\xBF\xBF\xBF");
}

TEST(Utf8, AgreesWithQtOnRandomText)
{
    std::mt19937 random(1234);
    std::uniform_int_distribution<uint32_t> pick(0, 0x10FFFF);
    std::uniform_int_distribution<int> kind(0, 7);
    for (int round = 0; round < 400; ++round) {
        // Runs of ASCII, of two-byte characters and of anything, in varying shares.
        std::u32string text;
        // share sets how many of the eight kinds give two-byte characters: in round 3, k 0 to 2 is
        // two-byte, 3 to 6 is ASCII, and 7 is any code point.
        const int share = round % 8;
        for (int i = 0; i < 64 + round % 37; ++i) {
            const int k = kind(random);
            // 0x80 + x % 0x780 spans 0x80 to 0x7FF, the two-byte range, and 0x20 + x % 0x5F spans
            // printable ASCII, 0x20 to 0x7E.
            uint32_t c = k < share ? 0x80 + pick(random) % 0x780 : 0x20 + pick(random) % 0x5F;
            if (k == 7)
                c = pick(random);
            // Surrogate code points have no UTF-8 form of their own, so they are moved to 0xE000.
            if (c >= 0xD800 && c <= 0xDFFF)
                c = 0xE000;
            text += char32_t(c);
        }
        const QString q = QString::fromUcs4(text.data(), qsizetype(text.size()));
        const QByteArray utf8 = q.toUtf8();
        // Qt's UTF-8 is decoded by the code under test and compared with Qt's UTF-16, then encoded
        // back and compared with Qt's bytes; ASSERT stops at the first round that differs.
        const std::u16string wide = UTF8ToUnicodeString(std::string_view(utf8.constData(), size_t(utf8.size())));
        ASSERT_EQ(wide, std::u16string_view(reinterpret_cast<const char16_t*>(q.utf16()), size_t(q.size())));
        ASSERT_EQ(UnicodeToUTF8(wide), std::string(utf8.constData(), size_t(utf8.size())));
    }
}

TEST(Utf8, Validation)
{
    EXPECT_TRUE(IsValidUTF8("\xC3\xA9"));
    EXPECT_FALSE(IsValidUTF8("\xC3\x41"));
    EXPECT_FALSE(IsValidUTF8("\xC3"));
    EXPECT_TRUE(IsValidUTF8Buffer("a\xE2\x82\xAC"));
    // With an explicit length, the embedded zero byte is seen and rejected.
    EXPECT_FALSE(IsValidUTF8Buffer(std::string_view("a\0b", 3)));
    EXPECT_FALSE(IsValidUTF8Buffer("a\xE2\x82"));
}

TEST(Utf8, WholeTextForms)
{
    EXPECT_EQ(UTF8BufferToRawUnicode("caf\xC3\xA9", 0), u"caf\u00E9"); // length measured
    EXPECT_EQ(Latin1ToUnicodeString("\xE9\x80"), u"\u00E9\u0080");
}

TEST(TempBuffer, InlineUpTo4080Bytes)
{
    TQulTempBuffer b;
    b.Prepare(4080);
    EXPECT_FALSE(b.OnHeap());
    b.Prepare(4081);
    EXPECT_TRUE(b.OnHeap());
    EXPECT_EQ(b.len, 4081);
    b.Prepare(0);
    EXPECT_EQ(b.buf, nullptr);

    b.PrepareFromString("abc");
    EXPECT_STREQ(static_cast<const char*>(b.buf), "abc");
    // ReleaseInto takes an end pointer, so the text is the two bytes before it.
    EXPECT_EQ(b.ReleaseInto(static_cast<char*>(b.buf) + 2), "ab");

    const auto* v = static_cast<const int32_t*>(b.PrepareIncreasing(5, 2));
    EXPECT_EQ(b.len, 12);
    EXPECT_EQ(v[0] + v[1] + v[2], 2 + 3 + 4);

    EXPECT_STREQ(static_cast<const char*>(b.PrepareFromText("xyz")), "xyz");
    EXPECT_EQ(b.len, 3);
    EXPECT_EQ(b.PrepareFromText(nullptr), nullptr);
    EXPECT_FALSE(b.OnHeap());
    b.PrepareOnStack();
    // This is the whole inline room, 16 bytes more than the largest Prepare that stays inline.
    EXPECT_EQ(b.len, 4096);
    EXPECT_FALSE(b.OnHeap());
}

TEST(TempBuffer, RandomFillStaysInsideItsRoom)
{
    // n / 4 + 1 words: up to four bytes beyond n, within the spare bytes (ASan checks
    // the heap block).
    for (int n : {1, 7, 4080, 4081, 5003}) {
        TQulTempBuffer b;
        // Filled as n / 4 + 1 words: n = 7 gives 2 words (8 bytes), and n = 4081 gives 1021 words
        // (4084 bytes) on the heap.
        const auto* words = static_cast<const uint32_t*>(b.PrepareRandom(n));
        ASSERT_NE(words, nullptr);
        EXPECT_EQ(b.len, n);
        uint32_t any = 0;
        for (int i = 0; i <= n / 4; ++i)
            any |= words[i];
        EXPECT_NE(any, 0u) << n;
    }
    TQulTempBuffer none;
    EXPECT_EQ(none.PrepareRandom(0), nullptr);
}
