// Variants read from JSON text: in-place values, strings holding JSON, the
// registered custom kinds, lengths of the written text.

#include "utility/DocVariant.h"
#include "utility/InvokeableVariant.h"
#include "utility/Json.h"

#include <gtest/gtest.h>

using namespace qul;

TEST(VariantFromJSON, ObjectsWithinStrings)
{
    const char* json = R"({"a":"{\"b\":1}","c":" [1,\"x\"]","d":"x","e":"[1,","f":"12"})";
    struct Case {
        uint16_t options;
        const char* written;
    };
    const Case cases[] = {
        {JSON_OPTIONS_FAST, R"({"a":"{\"b\":1}","c":" [1,\"x\"]","d":"x","e":"[1,","f":"12"})"},
        {JSON_OPTIONS_FAST | dvoJSONObjectParseWithinString, R"({"a":{"b":1},"c":[1,"x"],"d":"x","e":"[1,","f":"12"})"},
    };
    for (const Case& c : cases) {
        TVariant v;
        ASSERT_TRUE(ParseJSONToVariant(json, v, c.options)) << c.options;
        EXPECT_EQ(VariantToJSONText(v), c.written) << c.options;
    }
}
