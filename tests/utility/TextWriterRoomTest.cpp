// Every kind of addition makes room for all it writes, whatever is pending: a
// run of copies filling the buffer up to and past its margin, then one addition,
// in the smallest buffer the writer takes and in a normal one.

#include "utility/TextWriter.h"

#include "utility/QulException.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace qul;

namespace {

// One kind of addition: a name for failure messages, the call to make, and the exact text it must
// add.
struct RoomCase {
    const char* name;
    std::function<void(TTextWriter&)> add;
    std::string expected;
};

// Concatenates count copies of text; a count of 0 gives an empty string.
std::string Repeated(const std::string& text, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

std::vector<RoomCase> RoomCases()
{
    // Captured by value in the cases below, so each lambda keeps its own copy once RoomCases
    // returns.
    const std::string long300(300, 'L');
    const std::string long5000(5000, 'N');
    std::string zeros300(300, '\0');
    std::string base64Zeros;
    for (int i = 0; i < 100; ++i)
        base64Zeros += "AAAA";
    return {
        {"char", [](TTextWriter& w) { w.Add('z'); }, "z"},
        {"two chars", [](TTextWriter& w) { w.Add('a', 'b'); }, "ab"},
        {"once", [](TTextWriter& w) { w.AddOnce('q'); }, "q"},
        {"chars", [](TTextWriter& w) { w.AddChars('-', 40); }, std::string(40, '-')},
        {"CR", [](TTextWriter& w) { w.AddCR(); }, "\r\n"},
        {"CR and indent",
         [](TTextWriter& w) {
             // HumanReadableLevel returns a reference, so the level is set directly and put back
             // to 0 so that the final '!' gets no indent.
             w.HumanReadableLevel() = 3;
             w.AddCRAndIndent();
             w.HumanReadableLevel() = 0;
         },
         "\r\n\t\t\t"},
        {"CR and an indent too deep for the buffer",
         [](TTextWriter& w) {
             // 9000 tabs cannot fit even in an emptied buffer, so nothing is written, not even the
             // line break.
             w.HumanReadableLevel() = 9000;
             w.AddCRAndIndent();
             w.HumanReadableLevel() = 0;
         },
         ""},
        {"short", [long300](TTextWriter& w) { w.AddShort(long300); }, std::string(255, 'L')},
        {"line", [](TTextWriter& w) { w.AddLine("line"); }, "line\r\n"},
        {"string", [long300](TTextWriter& w) { w.AddString(long300); }, long300},
        {"strings", [](TTextWriter& w) { w.AddStrings({"ab", "cd"}); }, "abcd"},
        {"copies", [](TTextWriter& w) { w.AddStrings("xyz", 7); }, "xyzxyzxyzxyzxyzxyzxyz"},
        {"string copy", [](TTextWriter& w) { w.AddStringCopy("abcdef", 5, 10); }, "ef"},
        {"long text", [long5000](TTextWriter& w) { w.AddNoJSONEscape(long5000); }, long5000},
        {"raw JSON", [](TTextWriter& w) { w.AddRawJSON(""); }, "null"},
        {"trim spaces", [](TTextWriter& w) { w.AddTrimSpaces(" a b\tc "); }, "abc"},
        {"trim lower case", [](TTextWriter& w) { w.AddTrimLeftLowerCase("twoTrimLeftEnumSets"); }, "TrimLeftEnumSets"},
        {"replace", [](TTextWriter& w) { w.AddReplace("a.b.c", '.', '/'); }, "a/b/c"},
        {"JSON escape", [](TTextWriter& w) { w.AddJSONEscape("a\"b\\c\n\x01"); }, "a\\\"b\\\\c\\n\\u0001"},
        {"JSON escape UTF-16", [](TTextWriter& w) { w.AddJSONEscapeW(u"\u00e9\"\u20ac"); },
         "\xC3\xA9\\\"\xE2\x82\xAC"},
        {"UTF-16", [](TTextWriter& w) { w.AddNoJSONEscapeW(u"\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac"); },
         "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
        {"same line", [](TTextWriter& w) { w.AddOnSameLine("a\nb"); }, "a b"},
        {"HTML", [](TTextWriter& w) { w.AddHtmlEscape("<a&b>"); }, "&lt;a&amp;b&gt;"},
        {"XML", [](TTextWriter& w) { w.AddXmlEscape("'\"\t"); }, "&apos;&quot;&#x09;"},
        {"quoted", [](TTextWriter& w) { w.AddQuotedStr("it's", '\''); }, "'it''s'"},
        {"byte hex", [](TTextWriter& w) { w.AddByteToHex(0xAB); }, "AB"},
        {"hex",
         [](TTextWriter& w) {
             const uint8_t b[] = {1, 2, 0xFF};
             w.AddBinToHex(b, 3);
         },
         "0102FF"},
        {"hex display quoted",
         [](TTextWriter& w) {
             // The display form writes the bytes last first, so 78 56 34 12 reads "12345678".
             const uint8_t b[] = {0x78, 0x56, 0x34, 0x12};
             w.AddBinToHexDisplayQuoted(b, 4);
         },
         "\"12345678\""},
        {"hex display longer than the buffer",
         [](TTextWriter& w) {
             // 4500 bytes make 9000 hex characters, more than even the 8192-byte buffer holds, so
             // the writer must flush partway through; the display form is uppercase and its quoted
             // form lowercase.
             const std::vector<uint8_t> b(4500, 0xA5);
             w.AddBinToHexDisplay(b.data(), b.size());
             w.AddBinToHexDisplayQuoted(b.data(), b.size());
         },
         Repeated("A5", 4500) + "\"" + Repeated("a5", 4500) + "\""},
        {"Base64", [](TTextWriter& w) { w.WrBase64("Many hands make light work.", 27, false); },
         "TWFueSBoYW5kcyBtYWtlIGxpZ2h0IHdvcmsu"},
        {"Base64 with magic", [](TTextWriter& w) { w.WrBase64("Ma", 2, true); }, "\"\xEF\xBF\xB0TWE=\""},
        {"Base64 long", [zeros300](TTextWriter& w) { w.WrBase64(zeros300.data(), zeros300.size(), false); },
         base64Zeros},
        {"18 bits", [](TTextWriter& w) { w.AddInt18ToChars3((1u << 12) | (2u << 6) | 3u); }, "!\"#"},
        {"integer", [](TTextWriter& w) { w.Add(int64_t(-1234567890123)); }, "-1234567890123"},
        {"unsigned", [](TTextWriter& w) { w.AddQ(UINT64_MAX); }, "18446744073709551615"},
        {"currency", [](TTextWriter& w) { w.AddCurr64(12345); }, "1.2345"},
        {"two digits", [](TTextWriter& w) { w.Add2(7); }, "07,"},
        {"micro seconds", [](TTextWriter& w) { w.AddMicroSec(1234567); }, "01.234.567"},
        {"double", [](TTextWriter& w) { w.AddDouble(1.5); }, "1.5"},
        {"single", [](TTextWriter& w) { w.AddSingle(0.25f); }, "0.25"},
        {"boolean", [](TTextWriter& w) { w.Add(true); }, "true"},
        {"date time", [](TTextWriter& w) { w.AddDateTime(45000.5); }, "2023-03-15T12:00:00"},
        {"property", [](TTextWriter& w) { w.AddPropJSONString("a", "x\"y"); }, "\"a\":\"x\\\"y\","},
        {"CSV", [](TTextWriter& w) { w.AddCSVInteger(std::vector<int32_t>{1, -2, 3}); }, "1,-2,3"},
        {"format", [](TTextWriter& w) { w.Add("%-%", {TVarRec(1), TVarRec("x")}); }, "1-x"},
        {"reformat",
         [](TTextWriter& w) {
             char json[] = "{ \"a\" : [1, 2] }";
             w.AddJSONReformat(json, TTextWriterJSONFormat::jsonCompact, nullptr);
         },
         "{\"a\":[1,2]}"},
        {"XML of JSON",
         [](TTextWriter& w) {
             char json[] = "{\"a\":[1,2],\"b\":\"x<y\"}";
             w.AddJSONToXML(json, {}, nullptr);
         },
         "<a>1</a><a>2</a><b>x&lt;y</b>"},
    };
}

} // namespace

TEST(TextWriterRoom, EveryAdditionAfterCopiesNearTheMargin)
{
    const auto cases = RoomCases();
    // The smallest buffer the writer accepts and a normal one; every case must hold at both sizes.
    for (const int size : {TTextWriter::MinBufferSize, 8192}) {
        // limit is the point past which pending text is inside the margin that the writer keeps
        // free.
        const int limit = size - TTextWriter::Slack;
        // One-byte and three-byte copies step the pending length by 1 and by 3, so the addition
        // starts at every offset around the margin and at offsets the three-byte fill skips over.
        for (const std::string fill : {"x", "abc"}) {
            const int len = int(fill.size());
            // The pending length runs from 24 below the margin to 8 past the whole buffer, so
            // additions start with the buffer roomy, just at the margin, and already past it.
            for (int total = std::max(0, limit - 24); total <= size + 8; total += len) {
                for (const RoomCase& c : cases) {
                    // The caller's buffer, exactly as large as given.
                    std::vector<char> buffer(static_cast<size_t>(size));
                    TRawByteStringStream stream;
                    // The writer works inside the lent buffer and never enlarges it, so each
                    // addition must flush or split to fit.
                    TTextWriter w(&stream, buffer.data(), size);
                    w.AddStrings(fill, total / len);
                    c.add(w);
                    // The final '!' shows that the writer still accepts bytes after the addition
                    // and lost nothing pending.
                    w.Add('!');
                    std::string expected;
                    for (int i = 0; i < total / len; ++i)
                        expected += fill;
                    // ASSERT stops at the first failure instead of repeating it over thousands of
                    // combinations.
                    ASSERT_EQ(w.Text(), expected + c.expected + "!")
                        << c.name << ", buffer " << size << ", " << total / len << " copies of " << fill;
                }
            }
        }
    }
}

// A buffer that cannot hold the largest piece of an addition is refused at once.
TEST(TextWriterRoom, BuffersTooSmallAreRefused)
{
    TRawByteStringStream stream;
    // The check after the loop shows that this 1-byte request left the writer with a 256-byte
    // buffer.
    TTextWriter w(&stream, 1);
    for (const int size : {-1, 0, 16, 17, 20, 23, TTextWriter::MinBufferSize - 1}) {
        std::string message;
        try {
            // Every size below MinBufferSize is refused, including negative and zero sizes, with a
            // message that names the size.
            w.SetBuffer(size);
        } catch (const EQulException& e) {
            message = e.what();
        }
        EXPECT_EQ(message, "TTextWriter.SetBuffer(size=" + std::to_string(size) + ")");
        // The vector holds at least one byte so that data() points somewhere even for sizes of
        // zero or less.
        std::vector<char> lent(size_t(std::max(size, 1)));
        EXPECT_THROW(TTextWriter(&stream, lent.data(), size), EQulException) << size;
    }
    // The writer refused keeps its buffer and goes on writing.
    EXPECT_EQ(w.BufferSize(), 256);
    // After the refusals the writer still works, and its smallest accepted size holds the quoted
    // Base64 of "Man" with the magic in front.
    w.SetBuffer(TTextWriter::MinBufferSize);
    w.WrBase64("Man", 3, true);
    EXPECT_EQ(w.Text(), "\"\xEF\xBF\xB0TWFu\"");
}

// A line break and its indentation are written only when both fit in an emptied
// buffer; a negative level counts as a huge one.
TEST(TextWriterRoom, IndentsOnlyWhatAnEmptiedBufferHolds)
{
    // A line break plus level tabs needs 2 + level bytes in an emptied 256-byte buffer: level 254
    // needs 256 and is written, level 255 needs 257 and writes nothing; negative levels write
    // nothing as well.
    const struct {
        int level;
        size_t written;
    } cases[] = {{0, 2}, {2, 4}, {253, 255}, {254, 256}, {255, 0}, {256, 0}, {-1, 0}, {INT_MIN, 0}, {INT_MAX, 0}};
    for (const auto& c : cases)
        for (const size_t pending : {size_t(0), size_t(250)}) {
            auto w = TTextWriter::CreateOwnedStream(256);
            // The limits in the rows hold only for a buffer of exactly 256 bytes.
            ASSERT_EQ(w->BufferSize(), 256);
            w->AddChars('x', int64_t(pending));
            w->HumanReadableLevel() = c.level;
            w->AddCRAndIndent();
            w->HumanReadableLevel() = 0;
            const std::string text = w->Text();
            const std::string expected =
                c.written ? "\r\n" + std::string(c.written - 2, '\t') : std::string();
            EXPECT_TRUE(text == std::string(pending, 'x') + expected) << c.level << ", " << pending << " pending";
        }
}
