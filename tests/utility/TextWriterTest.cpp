// The buffered text writer: growth, retrieval, plain and escaped additions,
// numbers and dates, the echo writer and byte-count texts.

#include "utility/TextWriter.h"

#include "utility/QulException.h"

#include "UtilityTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace qul;

namespace {

// A writer over its own string stream; Text() flushes and takes the result.
struct Writer {
    TRawByteStringStream stream;
    // The stream is declared first so it is constructed before the writer that holds its address;
    // members are built in declaration order. The 8192-byte echo writer still fits every lambda
    // taking a plain TTextWriter&, because it is passed as that base type.
    TTextWriterWithEcho w{&stream, 8192};
    std::string Text() { return w.Text(); }
};

// Runs one writing step on a fresh writer and stream and returns everything written, so no case
// sees another case's output or buffer state.
template <typename F>
std::string Write(F&& f)
{
    Writer x;
    f(x.w);
    return x.Text();
}

} // namespace

// The stream starts empty, so the flushed total is simply 1000 bytes per round. Growth waits until
// more than 4 × 8192 = 32768 bytes have reached the stream.
TEST(TextWriter, BufferDoublesOnlyAfterFourTimesItsSizeReachedTheStream)
{
    TRawByteStringStream stream;
    TTextWriter w(&stream, 8192);
    std::vector<int> sizesSeen;
    const std::string block(1000, 'x');
    int64_t written = 0;
    // The loop tests before adding, so it runs for written = 0, 1000, …, 40000: that is 41 rounds,
    // leaving 41 sizes and written at 41000.
    while (written <= 40000) {
        w.AddNoJSONEscape(block);
        written += 1000;
        // Flushing every round makes the stream count rise in exact 1000-byte steps, so the
        // doubling point can be pinned to one round.
        w.FlushToStream();
        sizesSeen.push_back(w.BufferSize());
    }
    // After 32 flushes of 1000 bytes, 32000 bytes are out: still 8192.
    EXPECT_EQ(sizesSeen[31], 8192);
    // The flush that takes the stream past 32768 bytes doubles the buffer.
    EXPECT_EQ(sizesSeen[32], 16384);
    // Text returns the flushed bytes as well as the pending ones, so all 41000 bytes come back in
    // order.
    EXPECT_EQ(w.Text(), std::string(size_t(written), 'x'));

    // This writer shares the stream, which already holds 41000 bytes. Then 300 × 1000 = 300000
    // more bytes pass through it, beyond 4 × 65536 = 262144, yet the expected size stays 65536:
    // the doubling does not go past this size.
    TTextWriter big(&stream, 65536);
    for (int i = 0; i < 300; ++i) {
        big.AddNoJSONEscape(block);
        big.FlushToStream();
    }
    EXPECT_EQ(big.BufferSize(), 65536);
}

TEST(TextWriter, LongTextsCrossTheBufferUnchanged)
{
    // About 23890 characters (20 + 270 + 3600 + 20000 for the four digit widths, commas included).
    // That is nearly three times the 8192 buffer, and it holds nothing JSON must escape, so both
    // calls return the text unchanged.
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += std::to_string(i) + ",";
    EXPECT_EQ(Write([&](TTextWriter& w) { w.AddNoJSONEscape(text); }), text);
    EXPECT_EQ(Write([&](TTextWriter& w) { w.AddJSONEscape(text); }), text);
}

TEST(TextWriter, TextTakesOnlyWhatThisWriterWrote)
{
    // The stream already holds ten bytes and is positioned at its end before the writer is made.
    // The writer's length and text must count only from that starting position.
    TRawByteStringStream stream("0123456789");
    stream.Seek(10, TSeekOrigin::Beginning);
    TTextWriter w(&stream);
    EXPECT_EQ(w.TextLength(), 0);
    w.AddNoJSONEscape("abc");
    EXPECT_EQ(w.TextLength(), 3);
    EXPECT_EQ(w.Text(), "abc");
    // A writer that never wrote returns an empty text rather than failing.
    Writer empty;
    EXPECT_EQ(empty.Text(), "");
}

TEST(TextWriter, CancelOperations)
{
    // CancelLastComma removes only a trailing comma; with "[1" there is none, so nothing is cut.
    EXPECT_EQ(Write([](TTextWriter& w) { w.AddNoJSONEscape("[1,"); w.CancelLastComma(); }), "[1");
    EXPECT_EQ(Write([](TTextWriter& w) { w.AddNoJSONEscape("[1"); w.CancelLastComma(); }), "[1");
    // On an empty writer both cancels do nothing and do not fail.
    EXPECT_EQ(Write([](TTextWriter& w) { w.CancelLastComma(); w.CancelLastChar(); }), "");
    // "gone" has already reached the stream when CancelAll runs. It still disappears from the
    // text, so CancelAll also rewinds flushed output, not just the buffer.
    EXPECT_EQ(Write([](TTextWriter& w) {
                  w.AddNoJSONEscape("gone");
                  w.FlushToStream();
                  w.CancelAll();
                  w.AddNoJSONEscape("kept");
              }),
              "kept");
}

TEST(TextWriter, CRAndIndentIsWrittenOncePerLine)
{
    // At level 2 the first call writes a CRLF and two tabs. The second call adds nothing, because
    // the writer already ends with that break and indent.
    EXPECT_EQ(Write([](TTextWriter& w) {
                  w.HumanReadableLevel() = 2;
                  w.AddCRAndIndent();
                  w.AddCRAndIndent();
              }),
              "\r\n\t\t");
}

TEST(TextWriter, PlainAdditions)
{
    struct Case {
        std::function<void(TTextWriter&)> add;
        std::string expected;
    };
    // The results imply these rules. AddTrimLeftLowerCase drops leading lowercase letters, but an
    // all-lowercase text stays whole. AddTrimSpaces removes spaces and tabs anywhere. Empty raw
    // JSON becomes null. AddStringCopy counts its start from 1: start 5 gives "ef", start 0 acts
    // like 1, a count past the end is clipped, and a start past the end gives nothing. AddOnce
    // skips a character the text already ends with. A repeat count of zero or less, or an empty
    // text, writes nothing.
    const Case cases[] = {
        {[](TTextWriter& w) { w.AddTrimLeftLowerCase("twoTrimLeftEnumSets"); }, "TrimLeftEnumSets"},
        {[](TTextWriter& w) { w.AddTrimLeftLowerCase("abc"); }, "abc"},
        {[](TTextWriter& w) { w.AddTrimSpaces(" a b\tc "); }, "abc"},
        {[](TTextWriter& w) { w.AddRawJSON(""); }, "null"},
        {[](TTextWriter& w) { w.AddStringCopy("abcdef", 0, 2); }, "ab"},
        {[](TTextWriter& w) { w.AddStringCopy("abcdef", 5, 10); }, "ef"},
        {[](TTextWriter& w) { w.AddStringCopy("abcdef", 7, 10); }, ""},
        {[](TTextWriter& w) { w.AddOnce('x'); w.AddOnce('x'); }, "x"},
        {[](TTextWriter& w) { w.AddReplace("a.b.c", '.', '/'); }, "a/b/c"},
        {[](TTextWriter& w) { w.AddStrings({"a", "", "bc"}); }, "abc"},
        {[](TTextWriter& w) { w.AddStrings(std::vector<std::string>{"x", "y"}); }, "xy"},
        {[](TTextWriter& w) { w.AddStrings("ab", 3); }, "ababab"},
        {[](TTextWriter& w) { w.AddStrings("ab", 0); }, ""},
        {[](TTextWriter& w) { w.AddStrings("ab", -2); }, ""},
        {[](TTextWriter& w) { w.AddStrings("", 4); }, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Write(c.add), c.expected);
}

// Copies of a text, around the size of the buffer: the room made at once must
// hold them all, the rest goes copy by copy.
TEST(TextWriter, RepeatedStringsAroundTheBufferSize)
{
    // With a 256-byte buffer, 64 copies of four bytes fill exactly 256 bytes. So 63, 64 and 65 sit
    // just under, at and over the buffer, and 1000 copies (4000 bytes) need many flushes.
    for (const int count : {63, 64, 65, 1000}) {
        TRawByteStringStream stream;
        TTextWriter w(&stream, 256);
        // The leading '<' is written first so the copies start at offset 1 rather than on a buffer
        // boundary.
        w.Add('<');
        w.AddStrings("abcd", count);
        w.Add('>');
        std::string expected = "<";
        for (int i = 0; i < count; ++i)
            expected += "abcd";
        EXPECT_EQ(w.Text(), expected + ">") << count;
    }
}

// The smallest buffer still writes every text whole; smaller ones are refused.
TEST(TextWriter, SmallBuffers)
{
    TRawByteStringStream stream;
    // A requested size of 1 is raised to 256 instead of being refused. Only SetBuffer below the
    // minimum throws, with a message naming the rejected size.
    TTextWriter w(&stream, 1);
    EXPECT_EQ(w.BufferSize(), 256);
    std::string message;
    try {
        w.SetBuffer(16);
    } catch (const EQulException& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "TTextWriter.SetBuffer(size=16)");
    // At the minimum size the text, the single character and the 40 bytes of repeats must all come
    // back whole and in order.
    w.SetBuffer(TTextWriter::MinBufferSize);
    const std::string text = "a text longer than the buffer, written in pieces";
    w.AddNoJSONEscape(text);
    w.Add('!');
    w.AddStrings("xy", 20);
    std::string expected = text + "!";
    for (int i = 0; i < 20; ++i)
        expected += "xy";
    EXPECT_EQ(w.Text(), expected);
    // 1536 / 1024 = 1.5, written with a space before the unit.
    EXPECT_EQ(SizeToTextSpaced(1536), "1.5 KB");
}

// A caller's buffer serves until the text outgrows it; the writer then takes a
// buffer of its own and leaves the caller's alone.
TEST(TextWriter, CallersBuffers)
{
    TTextWriterStackBuffer stackBuffer;
    // The stack buffer is used in place: the first three bytes written land in it directly, and
    // the option bit records that the buffer is external.
    auto onStack = TTextWriter::CreateOwnedStream(stackBuffer);
    EXPECT_TRUE(onStack->CustomOptions() & twoBufferIsExternal);
    onStack->AddNoJSONEscape("abc");
    EXPECT_EQ(std::string(stackBuffer.data(), 3), "abc");
    EXPECT_EQ(onStack->Text(), "abc");
    // 8193 bytes is more than the stack buffer serves, so the writer allocates its own buffer of
    // exactly that size and clears the external bit.
    auto larger = TTextWriter::CreateOwnedStream(stackBuffer, 8193);
    EXPECT_EQ(larger->BufferSize(), 8193);
    EXPECT_FALSE(larger->CustomOptions() & twoBufferIsExternal);

    char lent[64];
    TRawByteStringStream stream;
    // A caller's 64-byte array becomes the buffer without copying or resizing.
    TTextWriter w(&stream, lent, int(sizeof lent));
    EXPECT_EQ(w.BufferSize(), 64);
    std::string expected;
    // Pieces "piece 0;" to "piece 39;" total 10 × 8 + 30 × 9 = 350 bytes, past 4 × 64 = 256. This
    // forces at least one doubling, and the doubled buffer is the writer's own.
    for (int i = 0; i < 40; ++i) {
        const std::string piece = "piece " + std::to_string(i) + ";";
        w.AddNoJSONEscape(piece);
        expected += piece;
        w.FlushToStream();
    }
    // More than four times the buffer reached the stream: it doubled into its own.
    EXPECT_GT(w.BufferSize(), 64);
    EXPECT_FALSE(w.CustomOptions() & twoBufferIsExternal);
    EXPECT_EQ(w.Text(), expected);
}

// A Boolean writes true or false; texts, characters, numbers and pointers keep
// their own overloads.
TEST(TextWriter, BooleansAndTheOverloadsBesideThem)
{
    // The target is static so its address stays valid after the block. That address is written
    // once through AddPointer to get the exact hex text that Add(pointer) must match; the pointer
    // must not fall into the bool overload.
    static int target = 0;
    const int* pointer = &target;
    const char* text = "text";
    std::string pointerHex;
    {
        TRawByteStringStream stream;
        TTextWriter w(&stream);
        w.AddPointer(uintptr_t(pointer));
        pointerHex = w.Text();
    }
    struct Case {
        std::function<void(TTextWriter&)> add;
        std::string expected;
    };
    const Case cases[] = {
        {[](TTextWriter& w) { w.Add(true); }, "true"},
        {[](TTextWriter& w) { w.Add(false); }, "false"},
        {[](TTextWriter& w) { w.Add(2 > 1); }, "true"},
        {[](TTextWriter& w) { w.Add('1'); }, "1"},
        {[](TTextWriter& w) { w.Add(int32_t(1)); }, "1"},
        {[](TTextWriter& w) { w.Add(int64_t(0)); }, "0"},
        {[](TTextWriter& w) { w.Add("text"); }, "text"},
        {[&](TTextWriter& w) { w.Add(text); }, "text"},
        {[&](TTextWriter& w) { w.Add(std::string("str")); }, "str"},
        {[&](TTextWriter& w) { w.Add(pointer); }, pointerHex},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Write(c.add), c.expected);
}

TEST(TextWriter, EscapeTables)
{
    struct Case {
        std::string_view input;
        std::string json, html, xml;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"a\"b\\c", "a\\\"b\\\\c", "a&quot;b\\c", "a&quot;b\\c"},
        {"\b\t\n\f\r", "\\b\\t\\n\\f\\r", "\b\t\n\f\r", "&#x09;&#x0A;&#x0D;"},
        {"\x01/\x1f", "\\u0001/\\u001F", "\x01/\x1f", "/"},
        {"<a href='x'>&", "<a href='x'>&", "&lt;a href='x'&gt;&amp;", "&lt;a href=&apos;x&apos;&gt;&amp;"},
        {"caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
        {std::string_view("ab\0cd", 5), "ab", "ab", "ab"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Write([&](TTextWriter& w) { w.AddJSONEscape(c.input); }), c.json) << c.input;
        EXPECT_EQ(Write([&](TTextWriter& w) { w.AddHtmlEscape(c.input); }), c.html) << c.input;
        EXPECT_EQ(Write([&](TTextWriter& w) { w.AddXmlEscape(c.input); }), c.xml) << c.input;
    }
    // hfWithinAttributes escapes the quote and & but leaves < and > alone; hfOutsideAttributes
    // escapes <, > and & but leaves the quote.
    EXPECT_EQ(Write([](TTextWriter& w) { w.AddHtmlEscape("\"<&>", TTextWriterHTMLFormat::hfWithinAttributes); }),
              "&quot;<&amp;>");
    EXPECT_EQ(Write([](TTextWriter& w) { w.AddHtmlEscape("\"<&>", TTextWriterHTMLFormat::hfOutsideAttributes); }),
              "\"&lt;&amp;&gt;");
    // The UTF-16 input is turned into UTF-8 while escaping, and the surrogate pair becomes one
    // four-byte sequence, not two.
    EXPECT_EQ(Write([](TTextWriter& w) { w.AddJSONEscapeW(u"\u00e9\"\n\U0001F600"); }),
              "\xC3\xA9\\\"\\n\xF0\x9F\x98\x80");
}

TEST(TextWriter, EscapeNeedsAndOtherSources)
{
    using namespace std::string_literals;
    // Only the quote, the backslash and bytes below 0x20 (an embedded NUL included) need escaping.
    // The slash and bytes of 0x80 and above do not.
    const std::pair<std::string, bool> needs[] = {
        {"", false}, {"abc/", false}, {"caf\xC3\xA9", false}, {"a\"", true}, {"a\\", true},
        {"\x1f", true}, {"a\0b"s, true},
    };
    for (const auto& [text, escape] : needs)
        EXPECT_EQ(NeedsJSONEscape(text.data(), text.size()), escape) << text;

    struct Case {
        std::function<void(TTextWriter&)> add;
        std::string expected;
    };
    // AddNoJSONEscapeString stops at the embedded NUL. The ANSI variant converts through the
    // system code page before escaping. With hfNone, HTML escaping writes the text unchanged. The
    // lower-case display form writes the bytes last-first.
    const Case cases[] = {
        {[](TTextWriter& w) { w.AddJSONEscapeString(u"a\"\u00e9\t"); }, "a\\\"\xC3\xA9\\t"},
        {[](TTextWriter& w) { w.AddNoJSONEscapeString(u"a\"b\0c"s); }, "a\"b"},
        // Code page 0 is the system one (Windows-1252 here).
        {[](TTextWriter& w) { w.AddJSONEscapeAnsiString("caf\xE9\"\x80"); }, "caf\xC3\xA9\\\"\xE2\x82\xAC"},
        {[](TTextWriter& w) { w.AddHtmlEscapeString(u"<\u00e9>&\"", TTextWriterHTMLFormat::hfOutsideAttributes); },
         "&lt;\xC3\xA9&gt;&amp;\""},
        {[](TTextWriter& w) { w.AddHtmlEscapeUTF8("a&b\"<", TTextWriterHTMLFormat::hfWithinAttributes); },
         "a&amp;b&quot;<"},
        {[](TTextWriter& w) { w.AddHtmlEscapeUTF8("a&b", TTextWriterHTMLFormat::hfNone); }, "a&b"},
        {[](TTextWriter& w) { const uint8_t b[] = {0x01, 0xAB}; w.AddBinToHexDisplayLower(b, 2); }, "ab01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Write(c.add), c.expected) << c.expected;

    // Another writer's text: its pending bytes, or all it wrote once it pushed some.
    Writer pending;
    // Nothing from this writer has reached its stream, so only its buffered bytes are escaped into
    // the other writer.
    pending.w.AddNoJSONEscape("x\"y\n");
    EXPECT_EQ(Write([&](TTextWriter& w) { w.AddJSONEscape(pending.w); }), "x\\\"y\\n");
    TRawByteStringStream stream;
    // 500 bytes into a 256-byte buffer pushes part of the text to the stream. Escaping this writer
    // must then take everything it wrote, turning each of the 100 quotes into \".
    TTextWriter pushed(&stream, 256);
    std::string long_text;
    for (int i = 0; i < 100; ++i)
        long_text += "ab\"cd";
    pushed.AddNoJSONEscape(long_text);
    std::string escaped;
    for (int i = 0; i < 100; ++i)
        escaped += "ab\\\"cd";
    EXPECT_EQ(Write([&](TTextWriter& w) { w.AddJSONEscape(pushed); }), escaped);
}

TEST(TextWriter, QuotedTexts)
{
    struct Case {
        std::string_view text;
        int maximum;
        std::string expected;
    };
    // For maximum 10 the limit is 10 − 5 = 5, so four characters are kept before the dots. A
    // maximum of 0 means no cut, and the quote character inside the text is doubled.
    const Case cases[] = {
        {"it's", 0, "'it''s'"},
        {"abcdefghij", 0, "'abcdefghij'"},
        // The limit is maximum - 5; limit - 1 characters, then "...".
        {"abcdefghij", 10, "'abcd...'"},
        {"abcdefghij", 4, "'abc...'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Write([&](TTextWriter& w) { w.AddQuotedStr(c.text, '\'', c.maximum); }), c.expected);
    // A single-quoted text with doubled quotes becomes a JSON string with its inner quotes
    // escaped. Text without the surrounding quote passes through unchanged.
    EXPECT_EQ(Write([](TTextWriter& w) { w.AddQuotedStringAsJSON("'it''s \"x\"'"); }), "\"it's \\\"x\\\"\"");
    EXPECT_EQ(Write([](TTextWriter& w) { w.AddQuotedStringAsJSON("plain"); }), "plain");
}

TEST(TextWriter, HexAndBase64)
{
    const uint8_t bytes[] = {0x01, 0xAB, 0x00, 0x00};
    // Plain hex keeps memory order in uppercase. The display form reverses the bytes. The
    // min-chars form reverses them too, writes lowercase and drops the leading zero bytes: 01 AB
    // 00 00 becomes 0000ab01, then ab01.
    EXPECT_EQ(Write([&](TTextWriter& w) { w.AddBinToHex(bytes, 2); }), "01AB");
    EXPECT_EQ(Write([&](TTextWriter& w) { w.AddBinToHexDisplay(bytes, 2); }), "AB01");
    EXPECT_EQ(Write([&](TTextWriter& w) { w.AddBinToHexDisplayMinChars(bytes, 4); }), "ab01");
    // A zero pointer still writes one byte, and AddQHex writes a quoted, zero-padded 16-digit
    // value.
    EXPECT_EQ(Write([](TTextWriter& w) { w.AddPointer(0); }), "00");
    EXPECT_EQ(Write([](TTextWriter& w) { w.AddQHex(1); }), "\"0000000000000001\"");
    // RFC 4648 test vectors.
    const std::pair<std::string_view, std::string> base64[] = {
        {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& vector : base64) {
        const std::string_view in = vector.first;
        // With the flag false the output is bare Base64; each input length from 1 to 6 checks the
        // padding for every remainder.
        EXPECT_EQ(Write([&](TTextWriter& w) { w.WrBase64(in.data(), in.size(), false); }), vector.second);
    }
    // With the flag true the Base64 is quoted and led by a fixed three-byte marker, and empty
    // input writes null instead.
    EXPECT_EQ(Write([](TTextWriter& w) { w.WrBase64("foo", 3, true); }), "\"\xEF\xBF\xB0Zm9v\"");
    EXPECT_EQ(Write([](TTextWriter& w) { w.WrBase64("", 0, true); }), "null");
}

TEST(TextWriter, Numbers)
{
    struct Case {
        std::function<void(TTextWriter&)> add;
        std::string expected;
    };
    // AddCurr64 treats the integer as ten-thousandths and drops trailing zeros: 12300 is 1.2300,
    // written "1.23", and 5 is "0.0005". Add2, Add3 and Add4 write fixed-width digits followed by
    // a comma, and a value too wide for the width gives all zeros, as 100 and 12345 show.
    // AddMicroSec splits microseconds into seconds, milliseconds and microseconds joined by dots.
    // NaN and infinity are written as quoted names so the output stays valid JSON.
    const Case cases[] = {
        {[](TTextWriter& w) { w.Add(int32_t(-1)); }, "-1"},
        {[](TTextWriter& w) { w.Add(int32_t(1000)); }, "1000"},
        {[](TTextWriter& w) { w.Add(INT64_MIN); }, "-9223372036854775808"},
        {[](TTextWriter& w) { w.AddU(4294967295u); }, "4294967295"},
        {[](TTextWriter& w) { w.AddCurr64(12300); }, "1.23"},
        {[](TTextWriter& w) { w.AddCurr64(10000); }, "1"},
        {[](TTextWriter& w) { w.AddCurr64(5); }, "0.0005"},
        {[](TTextWriter& w) { w.AddCurr64(0); }, "0"},
        {[](TTextWriter& w) { w.AddCurr64(-50000); }, "-5"},
        {[](TTextWriter& w) { w.Add2(7); }, "07,"},
        {[](TTextWriter& w) { w.Add2(100); }, "00,"},
        {[](TTextWriter& w) { w.Add3(42); }, "042,"},
        {[](TTextWriter& w) { w.Add4(12345); }, "0000,"},
        {[](TTextWriter& w) { w.AddMicroSec(1234567); }, "01.234.567"},
        {[](TTextWriter& w) { w.AddMicroSec(5); }, "00.000.005"},
        {[](TTextWriter& w) { w.AddDouble(0); }, "0"},
        {[](TTextWriter& w) { w.AddDouble(std::nan("")); }, "\"NaN\""},
        {[](TTextWriter& w) { w.AddDouble(1.5); }, "1.5"},
        {[](TTextWriter& w) { w.AddCurr64(Currency{-12345}); }, "-1.2345"},
        {[](TTextWriter& w) { w.Add(1.25L, 18); }, "1.25"},
        {[](TTextWriter& w) { w.Add(0.1L, 3); }, "0.1"},
        {[](TTextWriter& w) { w.Add(1e20L, 18, true); }, "100000000000000000000"},
        {[](TTextWriter& w) { w.Add(-std::numeric_limits<long double>::infinity(), 18); }, "\"-Infinity\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Write(c.add), c.expected);
}

TEST(TextWriter, IsoDates)
{
    // 2001-02-03 is day 36925 since 1899-12-30.
    const double day = 36925;
    // The values are day counts with the time as the fractional part: noon adds half a day.
    // precise adds (14400 + 300 + 6 + 0.007) / 86400 ≈ 0.1702, which is 04:05:06.007.
    const double noon = day + 0.5;
    const double precise = day + (4 * 3600 + 5 * 60 + 6 + 0.007) / 86400.0;
    struct Case {
        std::function<void(TTextWriter&)> add;
        std::string expected;
    };
    // A value with no whole days writes only the time after 'T', and one with no fraction writes
    // only the date. Zero writes nothing but the quotes, or just "Z" when twoDateTimeWithZ is set.
    // The trailing true adds milliseconds. AddDateTimeMS's expanded flag chooses separated or
    // compact fields. A Unix millisecond value that is not a whole day gains a time part, with the
    // milliseconds dropped unless asked for.
    const Case cases[] = {
        {[&](TTextWriter& w) { w.AddDateTime(noon, 'T', '"'); }, "\"2001-02-03T12:00:00\""},
        {[&](TTextWriter& w) { w.AddDateTime(0.5, 'T', '"'); }, "\"T12:00:00\""},
        {[&](TTextWriter& w) { w.AddDateTime(day, 'T', '"'); }, "\"2001-02-03\""},
        {[&](TTextWriter& w) { w.AddDateTime(0, 'T', 0); }, ""},
        {[&](TTextWriter& w) { w.AddDateTime(0, 'T', '"'); }, "\"\""},
        {[&](TTextWriter& w) { w.CustomOptions() |= twoDateTimeWithZ; w.AddDateTime(0, 'T', '"'); }, "\"Z\""},
        {[&](TTextWriter& w) { w.CustomOptions() |= twoDateTimeWithZ; w.AddDateTime(noon, 'T', '"', true); },
         "\"2001-02-03T12:00:00.000Z\""},
        {[&](TTextWriter& w) { w.AddDateTimeMS(precise, true, 'T', "Z"); }, "2001-02-03T04:05:06.007Z"},
        {[&](TTextWriter& w) { w.AddDateTimeMS(precise, false, 'T', "Z"); }, "20010203T040506007Z"},
        {[&](TTextWriter& w) { w.AddUnixTime(0); }, "1970-01-01"},
        {[&](TTextWriter& w) { w.AddUnixMSTime(0); }, "1970-01-01"},
        {[&](TTextWriter& w) { w.AddUnixMSTime(86400000LL + 1500, true); }, "1970-01-02T00:00:01.500"},
        {[&](TTextWriter& w) { w.AddUnixMSTime(1500); }, "1970-01-01T00:00:01"},
        // 2001-02-03T04:05:06.007 as milliseconds since 1970.
        {[&](TTextWriter& w) { w.AddUnixMSTime(981173106007LL, true); }, "2001-02-03T04:05:06.007"},
        {[&](TTextWriter& w) { w.AddDateTime(precise, true); }, "2001-02-03T04:05:06.007"},
        // Before 1899-12-30 the time still follows the date.
        {[&](TTextWriter& w) { w.AddUnixMSTime(-2209226400000LL); }, "1899-12-29T06:00:00"},
        {[&](TTextWriter& w) { w.AddUnixTime(-2209226400LL); }, "1899-12-29T06:00:00"},
        {[&](TTextWriter& w) { w.AddDateTime(0.0, true); }, ""},
        {[&](TTextWriter& w) { w.CustomOptions() |= twoDateTimeWithZ; w.AddDateTime(day, false); }, "2001-02-03Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Write(c.add), c.expected);
}

TEST(TextWriter, PropertyNames)
{
    // AddProp quotes the name and adds a colon. An empty name makes AddPropName write nothing at
    // all, not an empty pair of quotes.
    EXPECT_EQ(Write([](TTextWriter& w) { w.AddProp("id"); }), "\"id\":");
    EXPECT_EQ(Write([](TTextWriter& w) { w.AddPropName("id"); w.AddPropName(""); }), "\"id\":");
    // A short-string name keeps its first 255 bytes.
    EXPECT_EQ(Write([](TTextWriter& w) { w.AddPropName(std::string(300, 'n')); }), "\"" + std::string(255, 'n') + "\":");
    // With twoForceJSONExtended set, the name is written unquoted.
    EXPECT_EQ(Write([](TTextWriter& w) { w.CustomOptions() |= twoForceJSONExtended; w.AddProp("id"); }), "id:");
    // Each typed property pair ends with a comma, ready for the next one.
    EXPECT_EQ(Write([](TTextWriter& w) { w.AddPropJSONString("a", "x\"y"); w.AddPropJSONInt64("b", -2); }),
              "\"a\":\"x\\\"y\",\"b\":-2,");
}

TEST(TextWriter, SizeToText)
{
    // Division is by 1024 with one decimal, and a trailing .0 is dropped. 922 / 1024 ≈ 0.90 gives
    // "0.9 KB", 1023 gives 0.999, which rounds to "1 KB", and 943718 / 1024 ≈ 921.6. Negative
    // sizes stay in bytes.
    const std::pair<int64_t, std::string> cases[] = {
        {921, "921 B"},      {922, "0.9 KB"},  {1023, "1 KB"},         {1536, "1.5 KB"},
        {1048576, "1 MB"},   {-5, "-5 B"},     {1073741824, "1 GB"},   {943718, "921.6 KB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(SizeToText(bytes), text) << bytes;
    // The second argument drops the space before the unit.
    EXPECT_EQ(SizeToText(1536, true), "1.5KB");
}

TEST(TextWriter, OwnedFileStreamReplacesTheFileOnlyWhenComplete)
{
    const auto path = std::filesystem::temp_directory_path() / "calidrex_textwriter_test.txt";
    {
        // The file is created with known content first, so the test can tell whether it was
        // replaced.
        std::ofstream(path) << "old content";
    }
    {
        auto w = TTextWriter::CreateOwnedFileStream(path.string());
        w->AddNoJSONEscape("new");
        // FlushFinal alone must not touch the target. The file is swapped only when the writer is
        // destroyed at the end of this block.
        w->FlushFinal();
        // Until the writer is gone the old file stands.
        std::ifstream in(path);
        std::string before((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(before, "old content");
    }
    std::ifstream in(path);
    std::string after((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(after, "new");
    // The file is removed so repeated runs start from the same state.
    std::filesystem::remove(path);
}

namespace {

// Each echoed line is recorded. For the first throwsLeft calls, Echo records the line and then
// throws, to show how the writer treats a failing callback.
struct EchoLog {
    std::vector<std::string> lines;
    int throwsLeft = 0;
    static bool Echo(void* self, TTextWriter&, TQulLogInfo, const std::string& line)
    {
        auto* log = static_cast<EchoLog*>(self);
        log->lines.push_back(line);
        if (log->throwsLeft > 0) {
            --log->throwsLeft;
            throw std::runtime_error("echo failed");
        }
        return true;
    }
    // The callback pairs the static function with this object; EchoAdd and EchoRemove treat that
    // pair as the callback's identity.
    TTextWriterWithEcho::TOnTextWriterEcho Callback() { return {&EchoLog::Echo, this}; }
};

} // namespace

TEST(TextWriterWithEcho, EchoesCompletedLines)
{
    TRawByteStringStream stream;
    TTextWriterWithEcho w(&stream, 256);
    EchoLog log, failing;
    failing.throwsLeft = 1;
    w.AddNoJSONEscape("before");
    // "before" was buffered before any callback existed, so it is not part of the first echoed
    // line "abc".
    w.EchoAdd(log.Callback());
    // Adding the same pair twice still gives one call per line, as the single "abc" in the log
    // shows.
    w.EchoAdd(log.Callback()); // the same method once
    // This callback throws on its first call. The exception does not leave the writer, and the
    // callback is never called again, even though it would no longer throw.
    w.EchoAdd(failing.Callback());
    w.AddNoJSONEscape("abc");
    w.AddEndOfLine();
    const std::string longLine(1000, 'L'); // crosses several flushes
    // A thousand single characters through a 256-byte buffer cross several flushes, yet the echo
    // must still deliver them as one line.
    for (char c : longLine)
        w.Add(c);
    w.AddEndOfLine();
    // After the switch a line ends with CRLF in the stream, but the echoed line never includes the
    // break.
    w.SetEndOfLineCRLF(true);
    w.AddNoJSONEscape("x");
    w.AddEndOfLine();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"abc", longLine, "x"}));
    EXPECT_EQ(failing.lines, (std::vector<std::string>{"abc"}));
    EXPECT_EQ(w.Text(), "beforeabc\n" + longLine + "\nx\r\n");
}

// However a routine reaches the stream (through the flush, or a full buffer
// pushed on the way), the echoed line is the line the stream received.
TEST(TextWriterWithEcho, EchoesLinesLongerThanTheBufferWhole)
{
    // Each routine writes a line longer than 8192 bytes in its own way, so the line must leave the
    // buffer partway. The echo of the second line has to match the stream's bytes exactly,
    // whichever path pushed them.
    const std::string big(20000, 'M');
    std::string escaped;
    for (int i = 0; i < 200; ++i)
        escaped += std::string(99, 'e') + '"';
    const std::vector<uint8_t> bin(9000, 0xAB);
    const struct {
        const char* name;
        std::function<void(TTextWriterWithEcho&)> write;
    } routines[] = {
        {"AddString", [&](TTextWriterWithEcho& w) { w.AddString(big); }},
        {"AddNoJSONEscape", [&](TTextWriterWithEcho& w) { w.AddNoJSONEscape(std::string_view(big)); }},
        {"AddRawJSON", [&](TTextWriterWithEcho& w) { w.AddRawJSON(big); }},
        {"AddShort after a long text",
         [&](TTextWriterWithEcho& w) {
             w.AddString(std::string(8100, 'p'));
             for (int i = 0; i < 40; ++i)
                 w.AddShort(std::string(255, char('a' + i % 26)));
         }},
        {"AddStrings", [&](TTextWriterWithEcho& w) { w.AddStrings("abc", 9000); }},
        {"AddJSONEscape", [&](TTextWriterWithEcho& w) { w.AddJSONEscape(escaped); }},
        {"AddJSONString", [&](TTextWriterWithEcho& w) { w.AddJSONString(big); }},
        {"AddBinToHex", [&](TTextWriterWithEcho& w) { w.AddBinToHex(bin.data(), bin.size()); }},
        {"WrBase64", [&](TTextWriterWithEcho& w) { w.WrBase64(bin.data(), bin.size(), true); }},
        {"AddChars", [&](TTextWriterWithEcho& w) { w.AddChars('c', 20000); }},
        {"single bytes", [&](TTextWriterWithEcho& w) { for (char c : big) w.Add(c); }},
    };
    for (const auto& r : routines) {
        TRawByteStringStream stream;
        TTextWriterWithEcho w(&stream);
        EchoLog log;
        w.EchoAdd(log.Callback());
        w.AddString("first line");
        w.AddEndOfLine();
        r.write(w);
        w.AddEndOfLine();
        const std::string text = w.Text();
        // The first line plus its break take 11 bytes; the line under test is what lies between
        // them and the final break.
        ASSERT_EQ(text.substr(0, 11), "first line\n") << r.name;
        ASSERT_EQ(text.back(), '\n') << r.name;
        const std::string line = text.substr(11, text.size() - 12);
        ASSERT_GT(line.size(), 8192u) << r.name;
        ASSERT_EQ(log.lines.size(), 2u) << r.name;
        EXPECT_EQ(log.lines[0], "first line") << r.name;
        EXPECT_EQ(log.lines[1].size(), line.size()) << r.name;
        EXPECT_TRUE(log.lines[1] == line) << r.name;
    }
}

// Line breaks written inside a line stay in its echo wherever the buffer is
// flushed; only the breaks that end the line are left out.
TEST(TextWriterWithEcho, KeepsBreaksInsideALineAcrossAFlush)
{
    // Splitting at every position from 0 to 8 includes a flush between the \r and the \n. Only the
    // breaks at the end are dropped from the echo, while the inner \n stays.
    const std::string text = "ab\ncd\r\n\n";
    for (size_t split = 0; split <= text.size(); ++split) {
        TRawByteStringStream stream;
        TTextWriterWithEcho w(&stream, 256);
        EchoLog log;
        w.EchoAdd(log.Callback());
        w.AddString(text.substr(0, split));
        w.FlushToStream();
        w.AddString(text.substr(split));
        w.AddEndOfLine();
        EXPECT_EQ(log.lines, (std::vector<std::string>{"ab\ncd"})) << "flushed after " << split;
        // Splitting and flushing never change the bytes the stream receives.
        EXPECT_EQ(w.Text(), text + "\n");
    }
}

TEST(TextWriterWithEcho, EchoesTheLineWrittenAfterACancel)
{
    TRawByteStringStream stream;
    TTextWriterWithEcho w(&stream, 256);
    EchoLog log;
    w.EchoAdd(log.Callback());
    w.AddNoJSONEscape("abcdef");
    w.AddEndOfLine();
    // CancelAll after a line has ended does not take back the echo already delivered for it.
    w.CancelAll();
    w.AddNoJSONEscape("xy");
    w.AddEndOfLine();
    // 1000 bytes exceed the 256 buffer, so part of them reach the stream before the cancel. None
    // of them may appear in the next echo, which must be just "z".
    w.AddChars('L', 1000); // partly flushed, then cancelled
    w.CancelAll();
    w.AddNoJSONEscape("z");
    w.AddEndOfLine();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"abcdef", "xy", "z"}));
    EXPECT_EQ(w.Text(), "z\n");
}

// A callback may write its line back into the writer, past the buffer's room.
TEST(TextWriterWithEcho, ACallbackWritingItsLineBack)
{
    // The callback writes its echoed line back into the writer while the echo is still running.
    // The written line is 600 bytes, more than the 256 buffer, and it is not echoed again since no
    // line end follows it.
    struct Back {
        std::vector<std::string> lines;
        static bool Echo(void* self, TTextWriter& w, TQulLogInfo, const std::string& line)
        {
            static_cast<Back*>(self)->lines.push_back(line);
            w.AddNoJSONEscape(std::string_view(line));
            return true;
        }
    } back;
    TRawByteStringStream stream;
    TTextWriterWithEcho w(&stream, 256);
    w.EchoAdd({&Back::Echo, &back});
    const std::string line(600, 'q');
    w.AddNoJSONEscape(std::string_view(line));
    w.AddEndOfLine();
    EXPECT_EQ(back.lines, (std::vector<std::string>{line}));
    EXPECT_EQ(w.Text(), line + "\n" + line);
}

// Text collected for a line before a registration (flushed while no callback,
// or another one, was registered) is not part of the line echoed after it.
TEST(TextWriterWithEcho, TextBeforeARegistrationIsNeverEchoed)
{
    // "stale" is flushed while log is registered. After the removal its line end echoes nothing.
    // "x" is written before the new registration, so the echoed line is "fresh", not "xfresh".
    TRawByteStringStream stream;
    TTextWriterWithEcho w(&stream, 256);
    EchoLog log;
    w.EchoAdd(log.Callback());
    w.AddString("stale");
    w.FlushToStream();
    w.EchoRemove(log.Callback());
    w.AddEndOfLine();
    w.AddString("x");
    w.EchoAdd(log.Callback());
    w.AddString("fresh");
    w.AddEndOfLine();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"fresh"}));

    // "y" reaches the stream before this callback is added, so its first line is only "z".
    EchoLog later;
    w.AddString("y");
    w.FlushToStream();
    w.EchoAdd(later.Callback());
    w.AddString("z");
    w.AddEndOfLine();
    EXPECT_EQ(later.lines, (std::vector<std::string>{"z"}));
    EXPECT_EQ(w.Text(), "stale\nxfresh\nyz\n");
}

namespace {

// A callback that logs "<name>:<line>" and, on its first call, changes the
// registrations of the writer that calls it.
struct ChangingEcho {
    char name;
    std::vector<std::string>* log;
    std::function<void(TTextWriterWithEcho&)> change;
    static bool Echo(void* self, TTextWriter& writer, TQulLogInfo, const std::string& line)
    {
        auto* echo = static_cast<ChangingEcho*>(self);
        echo->log->push_back(std::string(1, echo->name) + ":" + line);
        // std::exchange empties change before it runs. A registration change that reaches this
        // callback again therefore cannot repeat the change.
        if (auto change = std::exchange(echo->change, nullptr))
            change(static_cast<TTextWriterWithEcho&>(writer));
        return true;
    }
    TTextWriterWithEcho::TOnTextWriterEcho Callback() { return {&ChangingEcho::Echo, this}; }
};

} // namespace

// Callbacks that register or remove callbacks while a line is echoed: each
// registered callback gets each line once, a removed one no more, one added
// during the echo from the next line on.
TEST(TextWriterWithEcho, CallbacksChangingTheRegistrations)
{
    std::vector<std::string> log;
    // The four echo objects are reused in every case; only the changer's change is set for each
    // case.
    ChangingEcho a{'A', &log, {}}, b{'B', &log, {}}, c{'C', &log, {}}, d{'D', &log, {}};
    const struct {
        const char* name;
        ChangingEcho* changer;
        std::function<void(TTextWriterWithEcho&)> change;
        std::vector<std::string> expected;
    } cases[] = {
        {"C removes A", &c, [&](TTextWriterWithEcho& w) { w.EchoRemove(a.Callback()); },
         {"C:one", "B:one", "C:two", "B:two"}},
        {"B removes A and C", &b,
         [&](TTextWriterWithEcho& w) {
             w.EchoRemove(a.Callback());
             w.EchoRemove(c.Callback());
         },
         {"C:one", "B:one", "B:two"}},
        {"C removes itself", &c, [&](TTextWriterWithEcho& w) { w.EchoRemove(c.Callback()); },
         {"C:one", "B:one", "A:one", "B:two", "A:two"}},
        {"C adds D", &c, [&](TTextWriterWithEcho& w) { w.EchoAdd(d.Callback()); },
         {"C:one", "B:one", "A:one", "D:two", "C:two", "B:two", "A:two"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        log.clear();
        TRawByteStringStream stream;
        TTextWriterWithEcho w(&stream, 256);
        // Registered in the order A, B, C, the callbacks are called in the reverse order, C, B, A,
        // as every expected log shows. A callback removed before its turn is skipped for the
        // current line, and one added during an echo starts with the next line, ahead of the
        // others.
        for (ChangingEcho* e : {&a, &b, &c})
            w.EchoAdd(e->Callback());
        // The change runs on the changer's first call, during the line "one".
        k.changer->change = k.change;
        for (const char* line : {"one", "two"}) {
            w.AddString(line);
            w.AddEndOfLine();
        }
        EXPECT_EQ(log, k.expected);
        EXPECT_EQ(w.Text(), "one\ntwo\n");
    }
}
