// The in-place JSON reader, skipping and counting, comment stripping, the
// re-formatter and the XML conversion, identifiers.

#include "utility/Json.h"
#include "utility/TextWriter.h"

#include "UtilityTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

using namespace qul;

namespace {

struct Parsed {
    bool ok;
    std::string value;
    bool wasString;
    char end;
    bool hasNext;
    int length;
};

Parsed Parse(std::string text)
{
    // The appended NUL is part of the string's own contents, so the text the parser reads through
    // text.data() ends inside this buffer.
    text.push_back('\0');
    char* next;
    bool ws = false;
    char end = 0;
    // The parser fills len with the byte count of the value, and the copy below takes exactly that
    // many bytes from v.
    int len = -1;
    char* v = ParseJSONValueInPlace(text.data(), next, &ws, &end, &len);
    // A null result leaves value empty and ok false. hasNext only reports whether the parser left
    // a non-null position for the next item.
    return {v != nullptr, v ? std::string(v, size_t(len)) : std::string(), ws, end, next != nullptr, len};
}

} // namespace

TEST(JsonReader, StringsDecodeInPlace)
{
    const std::pair<std::string, std::string> cases[] = {
        {R"("\u00e9")", "\xC3\xA9"},
        {R"("\u0000")", "?"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("\ude00\ud83d")", "\xF0\x9F\x98\x80"},
        {R"("\uzz12")", "?zz12"},
        {R"("\ud83d")", "?"},
        {R"("a\tb\"c\/d")", "a\tb\"c/d"},
        {R"("\u20AC")", "\xE2\x82\xAC"},
    };
    for (const auto& [json, bytes] : cases) {
        // The trailing comma gives each string a separator after it, so no value is the last thing
        // in the text.
        const Parsed p = Parse(json + ",");
        EXPECT_TRUE(p.ok && p.wasString) << json;
        // The values are compared as hex so that a mismatch shows the bytes.
        EXPECT_EQ(utiltest::Hex(p.value), utiltest::Hex(bytes)) << json;
    }
}

TEST(JsonReader, NumbersAndWords)
{
    // A leading zero is refused for "012", yet "-012" is accepted.
    EXPECT_FALSE(Parse("012,").ok);
    EXPECT_TRUE(Parse("-012,").ok);
    // A number that ends the whole text is accepted, but it reports length 0 and no position after
    // it.
    const Parsed atEnd = Parse("12");
    EXPECT_TRUE(atEnd.ok);
    EXPECT_EQ(atEnd.length, 0);
    EXPECT_FALSE(atEnd.hasNext);
    const Parsed comma = Parse("12,");
    EXPECT_EQ(comma.value, "12");
    EXPECT_EQ(comma.end, ',');
    // A null value gives a null result, so ok is false, yet the next position is still set and
    // reading can go on at "3".
    const Parsed null = Parse("null,3");
    EXPECT_FALSE(null.ok);
    EXPECT_TRUE(null.hasNext);
    // A word cut short fails and also gives no next position.
    EXPECT_FALSE(Parse("nul,").ok);
    EXPECT_FALSE(Parse("nul,").hasNext);
    EXPECT_EQ(Parse("true}").value, "true");
    EXPECT_EQ(Parse("true}").end, '}');
    // Text between a string's closing quote and the comma is passed over, and end still reports
    // the comma.
    const Parsed junk = Parse("\"s\" junk ,");
    EXPECT_EQ(junk.value, "s");
    EXPECT_EQ(junk.end, ',');
    EXPECT_FALSE(Parse("\"open").hasNext);
}

// Names in double or single quotes, bare names and bare names starting with a digit are accepted
// before ':' or '='. A leading '-' and a name with no separator after it are refused.
TEST(JsonReader, PropertyNames)
{
    const std::pair<std::string, std::string> accepted[] = {
        {"\"name\":1", "name"}, {"'name' : 1", "name"}, {"a:1", "a"}, {"a = 1", "a"}, {"1a:1", "1a"}};
    // The pair is copied, so text.data() is writable for the in-place parse and the const table
    // stays unchanged.
    for (auto [text, name] : accepted) {
        char* p = text.data();
        int len = 0;
        char* n = ParseJSONPropNameInPlace(p, &len);
        ASSERT_NE(n, nullptr) << text;
        EXPECT_EQ(std::string(n, size_t(len)), name);
    }
    for (std::string bad : {"-a:1", "\"a\" 1", "a 1"}) {
        char* p = bad.data();
        EXPECT_EQ(ParseJSONPropNameInPlace(p), nullptr) << bad;
    }
}

// Name/value pairs split in place: every pair as name=value; (null as ~), and
// the text after the object, or "fail".
TEST(JsonReader, ObjectPairsDecodeInPlace)
{
    // Each case holds the text, whether nested values are taken, the expected pairs and the
    // expected rest. Leading text before '{' is passed over, and booleans come back as 1 and 0. A
    // nested value fails the call unless takeNested is set, in which case its raw text is the
    // value. Missing commas or colons, or an array in place of an object, also fail.
    const std::tuple<const char*, bool, const char*, const char*> cases[] = {
        {R"( x {"a":1,"b":"t\u00e9",c:true,'d':null} tail)", false, "a=1;b=t\xC3\xA9;c=1;d=~;", " tail"},
        {R"({"f":false, "n":-2.5})", false, "f=0;n=-2.5;", ""},
        {R"({"n":[1,{"x":2}],"o":{"p":3}},)", true, R"(n=[1,{"x":2}];o={"p":3};)", ","},
        {R"({"n":[1,2]})", false, "", "fail"},
        {"{}", false, "", ""},
        {"{ } after", false, "", " after"},
        {R"({"a":1 "b":2})", false, "", "fail"},
        {R"({"a" 1})", false, "", "fail"},
        {"[1,2]", false, "", "fail"},
        {R"({"a":1,)", false, "a=1;", ""}, // the text ends inside: what was read
    };
    for (const auto& [json, takeNested, pairsText, rest] : cases) {
        std::string text = json;
        TNameValuePUTF8CharDynArray pairs{{}};
        const char* after = DecodeJSONObjectPairs(text.data(), pairs, takeNested);
        std::string got;
        for (const auto& pair : pairs) {
            got += std::string(pair.Name, size_t(pair.NameLen)) + "=";
            // A null value pointer marks JSON null, shown as "~".
            got += pair.Value ? std::string(pair.Value, size_t(pair.ValueLen)) : "~";
            got += ";";
        }
        // "fail" stands for a null return, so it is compared against the expected rest like any
        // other text.
        EXPECT_EQ(after ? std::string(after) : "fail", rest) << json;
        // The pairs are only compared when the call succeeded, since a failed call may have filled
        // some of them.
        if (after) {
            EXPECT_EQ(got, pairsText) << json;
        }
    }
    TNameValuePUTF8CharDynArray pairs{{}};
    // A null text counts as an empty object: the result points at a zero byte and no pair is
    // added.
    const char* none = DecodeJSONObjectPairs(nullptr, pairs);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(*none, 0);
    EXPECT_TRUE(pairs.empty());
}

// Names copied and whole items skipped or copied, the text left as it is.
TEST(JsonReader, ItemsSkippedAndCopied)
{
    // Each case gives the text, the name expected and where p must point afterwards. Quoted names
    // keep their escapes as written. A refused name gives "" and leaves p at the start.
    const std::tuple<const char*, const char*, const char*> names[] = {
        {R"( "na\"me" : 1)", R"(na\"me)", " 1"},
        {"'x y':2", "x y", "2"},
        {"abc = 3", "abc", " 3"},
        {R"("a"=1)", "", R"("a"=1)"}, // = follows identifiers only
        {"-a:1", "", "-a:1"},
        {"'a\tb':1", "", "'a\tb':1"}, // no control character inside quotes
    };
    for (const auto& [text, name, rest] : names) {
        const char* p = text;
        EXPECT_EQ(ReadJSONPropName(p), name) << text;
        EXPECT_STREQ(p, rest) << text;
    }

    // This text holds four items and then the ']' that closes them. The comma inside "a,b" and the
    // commas inside the nested values do not count as separators.
    const char* items = R"(1, "a,b" , [1,2], {"x":[3]} ] tail)";
    char ec = 0;
    // Skipping all four items passes the closing ']', reports it in ec and returns the text after
    // it.
    const char* after = SkipJSONItems(items, 4, &ec);
    ASSERT_NE(after, nullptr);
    EXPECT_STREQ(after, " tail");
    EXPECT_EQ(ec, ']');
    // After two items the result starts right after the comma that follows "a,b".
    EXPECT_STREQ(SkipJSONItems(items, 2, &ec), " [1,2], {\"x\":[3]} ] tail");
    // Asking for more items than the text holds, or for an array that is never closed, gives null.
    EXPECT_EQ(SkipJSONItems("1,2", 3), nullptr);
    EXPECT_EQ(SkipJSONItems("[1,2", 1), nullptr);

    // The copied item keeps the whitespace before its separator but not the whitespace before the
    // item. The separator goes to endChar, and p ends up after it, including after a closing
    // bracket.
    const std::tuple<const char*, const char*, char, const char*> raw[] = {
        {R"(  "a\"b" , 2)", R"("a\"b" )", ',', "2"},
        {"[1, [2]]]", "[1, [2]]", ']', ""},
        {"12 }", "12 ", '}', ""},
    };
    for (const auto& [text, item, end, rest] : raw) {
        const char* p = text;
        std::string got;
        char endChar = 0;
        ReadJSONItemAsRawJSON(p, got, &endChar);
        EXPECT_EQ(got, item) << text;
        EXPECT_EQ(endChar, end) << text;
        ASSERT_NE(p, nullptr) << text;
        EXPECT_STREQ(p, rest) << text;
    }
    // An item with no separator after it sets the pointer to null and empties the output, so "old"
    // does not survive.
    const char* unended = "12";
    std::string got = "old";
    ReadJSONItemAsRawJSON(unended, got);
    EXPECT_EQ(unended, nullptr);
    EXPECT_EQ(got, "");

    // Reading starts inside an open array, and the nested [2] is passed over. The result is the
    // text after the ']' that matches the open array.
    EXPECT_STREQ(SkipJSONUntilClose("  1,[2]]x", ']'), "x");
    const char* array = "[1,[2]] x";
    // array + 9 is the terminating NUL of the 9-character text. A bound at array + 4 covers only
    // "[1,[", so the close lies outside it and the result is null.
    EXPECT_STREQ(SkipJSONArrayOrObjectBounded(array, array + 9), " x");
    EXPECT_EQ(SkipJSONArrayOrObjectBounded(array, array + 4), nullptr);
    // The bounded count starts after the opening '[' and finds the two top-level items.
    EXPECT_EQ(JSONArrayItemCountBounded(array + 1, array + 9), 2);
}

TEST(JsonReader, NestedBodiesAndCounts)
{
    // Items without commas are accepted, and so are call-like and slash-delimited values, even
    // with a comma inside. A ':' in an array or a mismatched close inside the value is refused.
    EXPECT_NE(SkipJSONArrayOrObject("[1 2]"), nullptr);
    EXPECT_NE(SkipJSONArrayOrObject("{id:ObjectId(\"507f\"),re:/a,b/}"), nullptr);
    EXPECT_EQ(SkipJSONArrayOrObject("[1:2]"), nullptr);
    EXPECT_EQ(SkipJSONArrayOrObject("[1,{\"a\":[}]"), nullptr);

    // Counting starts after the '['. An empty array gives 0, a missing ']' or an unclosed string
    // gives -1, and a ']' inside a string does not end the array.
    const std::pair<const char*, int> arrays[] = {
        {"1,[2,3],\"x\"]", 3}, {"]", 0}, {"1,2", -1}, {" \"a]\" , 2 ]", 2}, {"\"open", -1}};
    for (const auto& [text, count] : arrays)
        EXPECT_EQ(JSONArrayItemCount(text), count) << text;
    EXPECT_EQ(JSONObjectMemberCount("\"a\":1,b:[1,2],'c':{}}"), 3);
    EXPECT_EQ(JSONObjectMemberCount("}"), 0);
    // A member with no name makes the object count -1.
    EXPECT_EQ(JSONObjectMemberCount("1}"), -1);
}

TEST(JsonReader, StripComments)
{
    // Comments become spaces of the same length, so offsets in the text stay the same, and
    // newlines inside them are kept. In the first case the comma before the comment is blanked
    // too: the comma and the five comment characters become six spaces. "//" inside a string and a
    // lone '/' are left alone.
    const std::pair<std::string, std::string> cases[] = {
        {"[1,2,/*c*/]", "[1,2      ]"},
        {"[\"a//b\" // note\n,1]", "[\"a//b\"        \n,1]"},
        {"{/*x\ny*/\"a\":1}", "{   \n   \"a\":1}"},
        {"[1, 2/3]", "[1, 2/3]"},
    };
    // Taken by value so that in.data() is writable for the in-place strip.
    for (auto [in, out] : cases) {
        StripJSONComments(in.data());
        EXPECT_EQ(in, out);
    }
}

namespace {

// Writes json through AddJSONReformat into a fresh writer and returns the writer's text. The
// reported end character is dropped.
std::string Reformat(std::string json, TTextWriterJSONFormat format)
{
    TRawByteStringStream stream;
    TTextWriter w(&stream);
    char end = 0;
    w.AddJSONReformat(json.data(), format, &end);
    return w.Text();
}

// Like Reformat, but converts to XML with default options.
std::string ToXML(std::string json)
{
    TRawByteStringStream stream;
    TTextWriter w(&stream);
    char end = 0;
    w.AddJSONToXML(json.data(), {}, &end);
    return w.Text();
}

} // namespace

TEST(JsonReformat, Layouts)
{
    using F = TTextWriterJSONFormat;
    EXPECT_EQ(Reformat("{\"a\":1}", F::jsonCompact), "{\"a\":1}");
    // Quotes are dropped from names only where the name stays readable bare, so "a-b" keeps them.
    EXPECT_EQ(Reformat("{ \"a\" : 1 }", F::jsonUnquotedPropNameCompact), "{a:1}");
    EXPECT_EQ(Reformat("{\"a-b\":1}", F::jsonUnquotedPropNameCompact), "{\"a-b\":1}");
    for (F f : {F::jsonCompact, F::jsonHumanReadable, F::jsonUnquotedPropName, F::jsonUnquotedPropNameCompact})
        EXPECT_EQ(Reformat("[ ]", f), "[]");
    // The human layout uses CRLF and tabs. An array value starts on a new line after "name": ,
    // while an empty object opens on the same line and closes on its own indented line.
    EXPECT_EQ(Reformat("{\"a\":[1,\"x\"],\"b\":{}}", F::jsonHumanReadable),
              "{\r\n\t\"a\": \r\n\t[\r\n\t\t1,\r\n\t\t\"x\"\r\n\t],\r\n\t\"b\": {\r\n\t\t}\r\n}");
    // A writer gives its text back re-formatted.
    TRawByteStringStream stream;
    TTextWriter w(&stream);
    // The text is added unchanged, and SetText then hands the writer's contents back in the layout
    // asked for.
    w.AddNoJSONEscape("{\"a\":null,\"b\":true}");
    std::string text;
    w.SetText(text, F::jsonUnquotedPropNameCompact);
    EXPECT_EQ(text, "{a:null,b:true}");
}

TEST(JsonReformat, ToXML)
{
    // Each array item repeats its property's element name. Items of a top-level array are named by
    // their index, '<' is escaped, and null is written as the word.
    EXPECT_EQ(ToXML("{\"a\":[1,2],\"b\":\"x<y\"}"), "<a>1</a><a>2</a><b>x&lt;y</b>");
    EXPECT_EQ(ToXML("[\"p\",{\"q\":null}]"), "<0>p</0><1><q>null</q></1>");
    // The string that starts with those three bytes is written without them.
    EXPECT_EQ(ToXML("{\"blob\":\"\xEF\xBF\xB0QUJD\"}"), "<blob>QUJD</blob>");
    EXPECT_EQ(ToXML("[]"), "");
}

// A text that is one scalar (nothing after it) is written whole, in every layout
// and as XML; nothing at all stands for null.
TEST(JsonReformat, ScalarsThatEndTheText)
{
    using F = TTextWriterJSONFormat;
    // One input with the output expected in every layout and the output expected as XML.
    struct Case {
        const char* json;
        const char* reformatted;
        const char* xml;
    };
    // Surrounding whitespace is dropped, and an empty or blank text gives null. In XML a string
    // loses its quotes and its '<' is escaped, so the empty string gives nothing.
    const Case cases[] = {
        {"42", "42", "42"},
        {"  -1.5e3  ", "-1.5e3", "-1.5e3"},
        {"true", "true", "true"},
        {"false\n", "false", "false"},
        {"null", "null", "null"},
        {"", "null", "null"},
        {" \t ", "null", "null"},
        {"\"a<b \"", "\"a<b \"", "a&lt;b "},
        {"\"\"", "\"\"", ""},
    };
    for (const Case& c : cases) {
        const std::string json = c.json;
        for (F f : {F::jsonCompact, F::jsonHumanReadable, F::jsonUnquotedPropName, F::jsonUnquotedPropNameCompact})
            EXPECT_EQ(Reformat(json, f), c.reformatted) << c.json;
        EXPECT_EQ(ToXML(json), c.xml) << c.json;

        // A writer holding the scalar gives it back in a layout.
        TRawByteStringStream stream;
        TTextWriter w(&stream);
        w.AddNoJSONEscape(json);
        std::string text;
        w.SetText(text, F::jsonHumanReadable);
        // Through SetText an empty text stays empty instead of becoming "null".
        EXPECT_EQ(text, json.empty() ? "" : c.reformatted) << c.json;
    }
    // The end of a scalar item inside an array is still reported.
    std::string json = "[1, true , null]";
    TRawByteStringStream stream;
    TTextWriter w(&stream);
    // end starts as 'x' so that the check can see the call overwrite it. After the closing ']' of
    // a complete text it is 0.
    char end = 'x';
    EXPECT_NE(w.AddJSONReformat(json.data(), F::jsonCompact, &end), nullptr);
    EXPECT_EQ(w.Text(), "[1,true,null]");
    EXPECT_EQ(end, 0);
}

// A text that ends before its arrays and objects are closed is refused, in every
// layout and as XML, and leaves the indentation level as it found it; a writer
// asked for its text in a layout gives such a text back as it stands.
TEST(JsonReformat, TruncatedTextsFail)
{
    using F = TTextWriterJSONFormat;
    // Each text ends before its brackets close: some after a comma, some inside a string, one
    // right after '{'.
    const char* truncated[] = {
        "[\"a\"", "{\"a\":[1,\"x\"", "[1,2", "[[1]", "[{}", "{\"a\":{\"b\":1}", "{\"a\":\"x\"",
        "{\"a\":[]", "[\"a\",", "{\"a\":1,", "[\"abc", "{",
    };
    for (const char* json : truncated) {
        for (F f : {F::jsonCompact, F::jsonHumanReadable, F::jsonUnquotedPropName, F::jsonUnquotedPropNameCompact}) {
            std::string text = json;
            TRawByteStringStream stream;
            TTextWriter w(&stream);
            // The level is set to 2 before the call, so the check shows that a failed call puts it
            // back after any nesting it entered.
            w.HumanReadableLevel() = 2;
            char end = 0;
            EXPECT_EQ(w.AddJSONReformat(text.data(), f, &end), nullptr) << json << " layout " << int(f);
            EXPECT_EQ(w.HumanReadableLevel(), 2) << json << " layout " << int(f);
        }
        std::string text = json;
        TRawByteStringStream stream;
        TTextWriter w(&stream);
        char end = 0;
        // The XML conversion refuses the same texts with a null result.
        EXPECT_EQ(w.AddJSONToXML(text.data(), {}, &end), nullptr) << json << " as XML";

        TRawByteStringStream kept;
        TTextWriter k(&kept);
        k.AddNoJSONEscape(json);
        std::string back;
        k.SetText(back, F::jsonHumanReadable);
        // A text that cannot be re-formatted is handed back exactly as stored, and the level stays
        // 0.
        EXPECT_EQ(back, json);
        EXPECT_EQ(k.HumanReadableLevel(), 0) << json;
    }
    // Closed texts still pass, with the end of the last item reported.
    for (std::string json : {"[\"a\"]", "{\"a\":[1,\"x\"]}", "[[1]]", "{\"a\":{\"b\":1}}"}) {
        TRawByteStringStream stream;
        TTextWriter w(&stream);
        char end = 'x';
        EXPECT_NE(w.AddJSONReformat(json.data(), F::jsonHumanReadable, &end), nullptr) << json;
        EXPECT_EQ(end, 0) << json;
        EXPECT_EQ(w.HumanReadableLevel(), 0) << json;
    }
}

TEST(JsonReader, ObjectToArrays)
{
    std::string names, values;
    // Names and values are split into two JSON arrays, and values keep their raw JSON, nested
    // arrays included.
    ASSERT_TRUE(JSONObjectToArrays("{\"a\":1,\"b\":[2,3],\"c\":\"x\"}", names, values));
    EXPECT_EQ(names, "[\"a\",\"b\",\"c\"]");
    EXPECT_EQ(values, "[1,[2,3],\"x\"]");
    // An array, or an object with a missing colon, is refused.
    EXPECT_FALSE(JSONObjectToArrays("[1]", names, values));
    EXPECT_FALSE(JSONObjectToArrays("{\"a\" 1}", names, values));

    TRawByteStringStream stream;
    TTextWriter w(&stream);
    // Names are paired with values by position, so with two names the third value is dropped.
    w.AddJSONArraysAsJSONObject("[\"a\",\"b\"]", "[1,2,3]");
    EXPECT_EQ(w.Text(), "{\"a\":1,\"b\":2}");
}

TEST(Identifiers, IsValidPropName)
{
    // Dots, brackets, '$', a leading digit and '_' are accepted. '-', a space, the empty text and
    // nullptr are refused.
    const std::pair<const char*, bool> cases[] = {{"a.b[1]", true}, {"$x", true}, {"1abc", true}, {"_", true},
                                                  {"a-b", false},   {"", false},   {"a b", false}, {nullptr, false}};
    for (const auto& [name, valid] : cases)
        EXPECT_EQ(IsValidPropName(name), valid) << (name ? name : "nil");
}

TEST(Identifiers, NextIdentifier)
{
    struct Case {
        const char* text;
        const char* name;
        bool result;
        char after;
    };
    // Whitespace, ';' and block comments are skipped before the name, and those after it are
    // skipped too, so p stops at ':'. An unclosed comment after the name runs p to the end. On
    // "=x" nothing is read and p stays at '='.
    const Case cases[] = {
        {"  /* c */ Name : string", "Name", true, ':'},
        {";;x", "x", true, '\0'},
        {"=x", "", false, '='},
        {"a_1 /* tail", "a_1", true, '\0'},
    };
    for (const auto& c : cases) {
        const char* p = c.text;
        std::string name;
        EXPECT_EQ(NextIdentifier(p, name), c.result) << c.text;
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(*p, c.after) << c.text;
    }
}

TEST(JsonReader, UrlEncodedObjectsTakeTheReadersValues)
{
    // Booleans as the object reader gives them (1 and 0); names to skip compared
    // by ASCII letter case only, so skipping a@ drops A@ but keeps a` (which
    // differs from @ in bit 5 alone).
    const struct {
        const char* json;
        const char* url;
    } cases[] = {
        {R"({"a":true,"b":false,"c":"true"})", "/r?a=1&b=0&c=true"},
        {R"({"a@":1,"A@":2,"a`":3,"x":4})", "/r?a`=3&x=4"},
        {R"({"n":[1,2],"o":{"p":true}})", "/r?n=%5B1%2C2%5D&o=%7B%22p%22%3Atrue%7D"},
        {R"({"a":1,"b")", "/r"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlEncodeJSONObject("/r", c.json, {"a@"}, true), c.url) << c.json;
}
