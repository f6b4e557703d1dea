// Writer additions: arguments and templates, name/value objects, lists, code-page
// text, GUIDs, log times, class and instance names.

#include "utility/CodePages.h"
#include "utility/HexBase64.h"
#include "utility/QulException.h"
#include "utility/Persistent.h"
#include "utility/RecordType.h"
#include "utility/TextWriter.h"
#include "utility/TypedJson.h"
#include "utility/Variant.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <regex>

using namespace qul;

namespace {

// Runs one writing step on a fresh writer over a string stream and returns all the text that
// writer holds; bufSize lets a test choose the buffer size.
std::string Written(const std::function<void(TTextWriter&)>& write, int bufSize = 8192)
{
    TRawByteStringStream stream;
    TTextWriter w(&stream, bufSize);
    write(w);
    return w.Text();
}

// The smallest persistent class that reports a class name; it serves as an object-pointer argument
// and as the subject of the class and instance names.
class TThing : public TQulPersistent {
public:
    std::string_view ClassName() const override { return "TThing"; }
};

// Formats an address in lowercase hexadecimal with no prefix and no padding, as the instance names
// in the expected texts print it; for example, 0x7ffd12 becomes "7ffd12".
std::string Hex(const void* p)
{
    char tmp[32];
    std::snprintf(tmp, sizeof tmp, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return tmp;
}

} // namespace

TEST(TextWriterArgs, ArgumentTextAndJSONByKind)
{
    const TThing thing;
    const std::string s = "q\"";
    const TVariant number = TVariant::Double(1.5);
    const TVariant text = TVariant::UTF8("a\"");
    struct Case {
        TVarRec arg;
        std::string text;
        std::string json;
    };
    // Each kind of argument is written twice, plainly and JSON-escaped: true is "1" plainly but
    // "true" in JSON; Currency 12300 is divided by 10000 and trailing zeros are dropped, giving
    // "1.23"; null is "00" plainly but null in JSON; UTF-16 text and characters become UTF-8; and
    // any object pointer, null or not, becomes null in both.
    const Case cases[] = {
        {-1, "-1", "-1"},
        {int64_t(-9000000000LL), "-9000000000", "-9000000000"},
        {UINT64_MAX, "18446744073709551615", "18446744073709551615"},
        {true, "1", "true"},
        {'"', "\"", R"("\"")"},
        {1.5, "1.5", "1.5"},
        {Currency{12300}, "1.23", "1.23"},
        {nullptr, "00", "null"},
        {"a\tb", "a\tb", R"("a\tb")"},
        {s, "q\"", R"("q\"")"},
        {u"\u00e9", "\xC3\xA9", "\"\xC3\xA9\""},
        {u'\u20AC', "\xE2\x82\xAC", "\"\xE2\x82\xAC\""},
        {static_cast<const TQulPersistent*>(nullptr), "null", "null"},
        {&thing, "null", "null"},
        {number, "1.5", "1.5"},
        {text, "a\"", R"("a\"")"},
    };
    for (const Case& c : cases) {
        // The plain text is streamed as the failure message, so a failing row can be told apart.
        EXPECT_EQ(Written([&](TTextWriter& w) { w.Add(c.arg); }), c.text) << c.text;
        EXPECT_EQ(Written([&](TTextWriter& w) { w.AddJSONEscape(c.arg); }), c.json) << c.text;
    }
    // The kind applies to text arguments.
    EXPECT_EQ(Written([](TTextWriter& w) { w.Add(TVarRec("a\r\nb"), TTextWriterKind::twOnSameLine); }), "a  b");
    // The kind also applies to text arguments: on the same line, CR and LF each become a space, so
    // "a\r\nb" gives "a  b"; JSON escaping of a UTF-16 text escapes its quote but adds no
    // surrounding quotes.
    EXPECT_EQ(Written([](TTextWriter& w) { w.Add(TVarRec(u"\"x"), TTextWriterKind::twJSONEscape); }), "\\\"x");
}

TEST(TextWriterArgs, Templates)
{
    struct Case {
        const char* format;
        std::vector<TVarRec> args;
        const char* text;
    };
    // Each '%' takes the next argument, and there is no escape for a literal percent sign, so "%%"
    // writes two arguments; a mark with no argument left writes nothing ("a%b%c" with only 1 gives
    // "a1bc"), and arguments left over are dropped.
    const Case cases[] = {
        {"a%b%c", {1, "x"}, "a1bxc"},
        {"a%b%c", {1}, "a1bc"},
        {"", {1}, ""},
        {"100%", {}, "100"},
        {"%%", {UINT64_MAX, 'z'}, "18446744073709551615z"},
        {"no marks", {1, 2}, "no marks"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written([&](TTextWriter& w) { w.Add(c.format, TVarRecs(c.args)); }), c.text) << c.format;
    // A lone "%" writes its argument fully expanded: a list becomes an object.
    TQulObjectList list;
    auto* item = new TThing;
    list.Add(item);
    // The expected text is an object keyed by the list's instance name whose value is an array
    // holding the item's instance name, with both addresses printed by Hex.
    const std::string expanded = Written([&](TTextWriter& w) { w.Add("%", {&list}); });
    EXPECT_EQ(expanded, "{\"TQulObjectList(" + Hex(&list) + ")\":[\"TThing(" + Hex(item) + ")\"]}");
    // Inside a longer template the same list is written only as null, so the expansion happens
    // only when the template is exactly "%".
    EXPECT_EQ(Written([&](TTextWriter& w) { w.Add("<%>", {&list}); }), "<null>");
}

TEST(TextWriterArgs, NameValueObjects)
{
    struct Case {
        std::vector<TVarRec> args;
        const char* json;
    };
    // Arguments alternate between name and value; '[' and ']' open and close an array and '{' and
    // '}' a nested object, while any other character such as 'c' is a string value; a trailing
    // name with no value gets null, and an array still open at the end is closed.
    const Case cases[] = {
        {{}, "{}"},
        {{"a", 1, "b", "x\"y"}, R"({"a":1,"b":"x\"y"})"},
        {{"n", nullptr, "t", true}, R"({"n":null,"t":true})"},
        {{"arr", '[', 1, 2, "s", ']', "z", 0}, R"({"arr":[1,2,"s"],"z":0})"},
        {{"o", '{', "k", 1.5, "e", '[', ']', '}', "last", 'c'}, R"({"o":{"k":1.5,"e":[]},"last":"c"})"},
        {{"nested", '[', '{', "a", 1, '}', '[', 2, ']', ']'}, R"({"nested":[{"a":1},[2]]})"},
        {{"dangling"}, R"({"dangling":null})"},
        {{"open", '[', 1}, R"({"open":[1]})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written([&](TTextWriter& w) { w.AddJSONEscape(TVarRecs(c.args)); }), c.json) << c.json;
}

TEST(TextWriterArgs, Lists)
{
    const int32_t ints[] = {1, -2, 300};
    const double doubles[] = {0.5, 0, 1e100};
    const std::string texts[] = {"a", "b\"c"};
    const TVarRec consts[] = {1, "x", true};
    EXPECT_EQ(Written([&](TTextWriter& w) { w.AddCSVInteger(ints); }), "1,-2,300");
    // Zero is written as "0" and 1e100 as "1E100".
    EXPECT_EQ(Written([&](TTextWriter& w) { w.AddCSVDouble(doubles); }), "0.5,0,1E100");
    EXPECT_EQ(Written([&](TTextWriter& w) { w.AddCSVUTF8(texts); }), R"("a","b\"c")");
    EXPECT_EQ(Written([&](TTextWriter& w) { w.AddCSVConst(consts); }), R"(1,"x",true)");
    // The same constants written through Add, rather than as CSV, get no separators between them.
    EXPECT_EQ(Written([&](TTextWriter& w) { w.Add(TVarRecs(consts)); }), R"(1"x"true)");
    // Empty lists write nothing, and leave what came before.
    EXPECT_EQ(Written([&](TTextWriter& w) {
                  w.Add(',');
                  w.AddCSVInteger({});
                  w.AddCSVConst({});
              }),
              ",");
}

TEST(TextWriterArgs, CodePageText)
{
    using K = TTextWriterKind;
    const char16_t utf16[] = u"\"\u00e9";
    // The two UTF-16 code units as 4 raw bytes in the host's byte order; code page 1200 reads them
    // back as UTF-16.
    std::string utf16Bytes(reinterpret_cast<const char*>(utf16), 4);
    struct Case {
        std::string bytes;
        uint32_t codePage;
        K kind;
        std::string text;
    };
    // Single-byte code pages are converted to UTF-8 before the kind applies, and twOnSameLine
    // turns control byte 0x01 into a space; for 65001, JSON escaping stops at the NUL but plain
    // writing keeps it; 65534 writes the Base64 magic followed by the bytes in Base64 ("\x01\x02"
    // gives "AQI="), and 65535 copies the bytes unchanged.
    const Case cases[] = {
        {"caf\xE9 \"1\"", 1252, K::twJSONEscape, "caf\xC3\xA9 \\\"1\\\""},
        {"\x80\x9F", 1252, K::twNone, "\xE2\x82\xAC\xC5\xB8"},
        {"ab\x01\xE9", 1252, K::twOnSameLine, "ab \xC3\xA9"},
        {"\xE9t\xE9", 28591, K::twNone, "\xC3\xA9t\xC3\xA9"},
        {"\xC3\xA9\"", 65001, K::twJSONEscape, "\xC3\xA9\\\""},
        {std::string("a\0b", 3), 65001, K::twJSONEscape, "a"},
        {std::string("a\0b", 3), 65001, K::twNone, std::string("a\0b", 3)},
        {"\x01\x02", 65534, K::twNone, "\xEF\xBF\xB0" "AQI="},
        {"\xFF\x01", 65535, K::twNone, "\xFF\x01"},
        {utf16Bytes, 1200, K::twJSONEscape, "\\\"\xC3\xA9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written([&](TTextWriter& w) {
                      w.AddAnyAnsiBuffer(c.bytes.data(), int64_t(c.bytes.size()), c.codePage, c.kind);
                  }),
                  c.text)
            << c.codePage << " " << c.text;
    // A code page iconv does not know is refused, not written as if it were ASCII.
    EXPECT_THROW(Written([](TTextWriter& w) { w.AddAnyAnsiBuffer("caf\xE9", 4, 99999, K::twNone); }),
                 EQulException);
    // A blob with the Base64 magic passes unchanged; empty texts write nothing.
    EXPECT_EQ(Written([](TTextWriter& w) { w.AddAnyAnsiString("\xEF\xBF\xB0\xE9", K::twJSONEscape, 1252); }),
              "\xEF\xBF\xB0\xE9");
    // An empty text writes nothing, not even quotes.
    EXPECT_EQ(Written([](TTextWriter& w) { w.AddAnyAnsiString("", K::twJSONEscape, 1252); }), "");
    // AddAnsiString with no code page given still turns the single byte 0xE9 into two UTF-8 bytes.
    EXPECT_EQ(Written([](TTextWriter& w) { w.AddAnsiString("\xE9", K::twNone); }), "\xC3\xA9");
    // The engines append to a writer themselves.
    EXPECT_EQ(Written([](TTextWriter& w) {
                  // Each engine appends to the writer it is given, and the results follow one
                  // another: WinAnsi escapes the quote, UTF-8 escapes the tab as \t, and the
                  // engine looked up by number 1251 converts 0xC0 to a two-byte sequence.
                  WinAnsiConverter()->AnsiBufferToWriter("\"\xE9", 2, K::twJSONEscape, w);
                  UTF8Converter()->AnsiBufferToWriter("\t", 1, K::twJSONEscape, w);
                  TQulAnsiConvert::Engine(1251)->AnsiBufferToWriter("\xC0", 1, K::twNone, w);
              }),
              "\\\"\xC3\xA9\\t\xD0\x90");
}

TEST(TextWriterArgs, ScalarsAndNames)
{
    TGUID guid{0x01234567, 0x89AB, 0xCDEF, {0, 1, 2, 3, 4, 5, 6, 0xFF}};
    // Digits are uppercase in 8-4-4-4-12 groups: the first three fields are written as numbers and
    // the last eight bytes in their stored order.
    EXPECT_EQ(Written([&](TTextWriter& w) { w.Add(guid); }), "01234567-89AB-CDEF-0001-0203040506FF");
    struct Int18 {
        uint32_t v;
        const char* text;
    };
    // The 18 bits are split into three 6-bit groups, highest first, and 32 is added to each: 0
    // gives three spaces, 0x3FFFF gives 63+32 = 95 ('_') three times, and (1<<12)|2 gives 33, 32,
    // 34, that is '!', ' ', '"'.
    for (const Int18& c : {Int18{0, "   "}, Int18{0x3FFFF, "___"}, Int18{(1u << 12) | 2, "! \""}})
        EXPECT_EQ(Written([&](TTextWriter& w) { w.AddInt18ToChars3(c.v); }), c.text);
    // Leading spaces are skipped and the number text is copied until the first character that
    // cannot belong to it, here 'x'.
    EXPECT_EQ(Written([](TTextWriter& w) { w.AddFloatStr(" -1.50e-3x"); }), "-1.50e-3");
    EXPECT_EQ(Written([](TTextWriter& w) { w.AddFloatStr(".5"); }), "0.5");
    EXPECT_EQ(Written([](TTextWriter& w) { w.AddFloatStr(nullptr); }), "0");
    // A text of 127 digits writes nothing.
    EXPECT_EQ(Written([](TTextWriter& w) { w.AddFloatStr(std::string(128, '1').c_str()); }), "");

    const TThing thing;
    EXPECT_EQ(Written([&](TTextWriter& w) { w.AddClassName(&thing); }), "TThing");
    EXPECT_EQ(Written([](TTextWriter& w) { w.AddClassName(nullptr); }), "");
    // A null instance is written as "void(00)", quoted and followed by the separator; the
    // separator '\0' adds nothing.
    EXPECT_EQ(Written([](TTextWriter& w) { w.AddInstanceName(nullptr, ','); }), "\"void(00)\",");
    EXPECT_EQ(Written([&](TTextWriter& w) { w.AddInstanceName(&thing, '\0'); }), "\"TThing(" + Hex(&thing) + ")\"");
    EXPECT_EQ(Written([&](TTextWriter& w) { w.AddInstancePointer(&thing, ';', true, true); }),
              "TThing(" + Hex(&thing) + ");");
    // With both flags false only the class name is written; with both true, the name and address
    // come unquoted, followed by the separator.
    EXPECT_EQ(Written([&](TTextWriter& w) { w.AddInstancePointer(&thing, '\0', false, false); }), "TThing");
}

TEST(TextWriterArgs, LogTimes)
{
    const std::string log = Written([](TTextWriter& w) { w.AddCurrentLogTime(false); });
    // The time comes from the clock, so only the shape is checked: an 8-digit date starting with
    // 20, a space, then 8 more digits.
    EXPECT_TRUE(std::regex_match(log, std::regex(R"(20\d{6} \d{6}[0-6]\d)"))) << log;
    const std::string ncsa = Written([](TTextWriter& w) { w.AddCurrentNCSALogTime(true); });
    EXPECT_TRUE(std::regex_match(
        ncsa, std::regex(R"(\d\d/(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)/20\d\d:\d\d:\d\d:\d\d )")))
        << ncsa;
}

TEST(TextWriterArgs, RecordsAsBase64)
{
    struct TPair {
        int32_t A = 0;
        std::string B;
    };
    // Field names and types from the layout text are bound in order to the member pointers that
    // follow.
    const TRecordType& type = TRecordType::Make<TPair>("TPair", "A:integer B:RawUTF8", &TPair::A, &TPair::B);
    const TPair pair{1, "ab"};
    // 4 bytes of A, then the text as its varint length and bytes.
    EXPECT_EQ(Written([&](TTextWriter& w) { w.WrRecord(&pair, type); }), "\"\xEF\xBF\xB0" "AQAAAAJhYg==\"");
}
