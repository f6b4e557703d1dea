// Deeply nested JSON: every reader answers failure beyond JSON_MAX_DEPTH levels
// instead of running out of stack, and still reads what stays within it.

#include "utility/Dictionary.h"
#include "utility/DocVariant.h"
#include "utility/Json.h"
#include "utility/TextWriter.h"

#include <gtest/gtest.h>

using namespace qul;

namespace {

std::string Nested(int depth, char open = '[', char close = ']')
{
    return std::string(size_t(depth), open) + std::string(size_t(depth), close);
}

bool Reformats(std::string text)
{
    TRawByteStringStream stream;
    TTextWriter w(&stream);
    char end;
    return w.AddJSONReformat(text.data(), TTextWriterJSONFormat::jsonCompact, &end) != nullptr;
}

bool ConvertsToXML(std::string text)
{
    TRawByteStringStream stream;
    TTextWriter w(&stream);
    char end;
    return w.AddJSONToXML(text.data(), {}, &end) != nullptr;
}

bool DictionaryLoads(const std::string& value)
{
    TQulDictionary<std::string, TVariant> d;
    return d.LoadFromJSON("{\"a\":" + value + "}");
}

bool DocumentParses(const std::string& json)
{
    TVariant v;
    return ParseJSONToVariant(json, v);
}

} // namespace

TEST(JsonDepth, EveryReaderRefusesTooDeepNesting)
{
    struct Reader {
        const char* name;
        std::function<bool(const std::string&)> reads;
    };
    const Reader readers[] = {
        {"ParseJSONToVariant", DocumentParses},
        {"dictionary", DictionaryLoads},
        {"AddJSONReformat", Reformats},
        {"AddJSONToXML", ConvertsToXML},
        {"SkipJSONArrayOrObject", [](const std::string& t) { return SkipJSONArrayOrObject(t.c_str()) != nullptr; }},
        // Counting starts inside an array: the text is its one item.
        {"JSONArrayItemCount", [](const std::string& t) { return JSONArrayItemCount((t + "]").c_str()) == 1; }},
    };
    const std::pair<std::string, bool> texts[] = {
        {Nested(JSON_MAX_DEPTH), true},
        {Nested(JSON_MAX_DEPTH + 1), false},
        {Nested(20000), false},
        {Nested(100000), false},
        {std::string(100000, '['), false},
        {"[" + Nested(50000, '{', '}') + "]", false},
    };
    for (const Reader& r : readers)
        for (const auto& [text, ok] : texts) {
            if (r.name == std::string_view("dictionary") && ok)
                continue; // a nested array is no value of the dictionary
            EXPECT_EQ(r.reads(text), ok) << r.name << " depth " << text.size() / 2;
        }
}

TEST(JsonDepth, NestedObjectsInDocumentsAndValues)
{
    // Objects count as levels as arrays do, also inside a document's values.
    std::string deep;
    for (int i = 0; i < 30000; ++i)
        deep += "{\"a\":";
    deep += "1" + std::string(30000, '}');
    TVariant v;
    EXPECT_FALSE(ParseJSONToVariant(deep, v));
    EXPECT_TRUE(v.IsEmptyOrNull());
    TDocVariantData doc;
    EXPECT_FALSE(doc.InitJSON(deep));
    // A text within the limit still reads and writes back.
    ASSERT_TRUE(ParseJSONToVariant(Nested(100), v));
    EXPECT_EQ(v.DocPtr()->ToJSON(), Nested(100));
}
