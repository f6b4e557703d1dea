// Typed JSON of enumerations and sets, and the objects the writer knows.

#include "utility/QulException.h"
#include "utility/TypedJson.h"

#include <gtest/gtest.h>

using namespace qul;

namespace {

std::string Written(uint32_t options, const std::function<void(TTextWriter&)>& write)
{
    TRawByteStringStream stream;
    TTextWriter w(&stream);
    w.CustomOptions() |= options;
    write(w);
    return w.Text();
}

const TEnumTypeInfo Greek{"TGreek", {"alpha", "beta", "gamma"}};
const TEnumTypeInfo Kinds{"TKinds", {"ptArray", "ptByte"}};

} // namespace

TEST(TypedJson, Enumerations)
{
    const std::tuple<const TEnumTypeInfo*, uint32_t, uint32_t, const char*> cases[] = {
        {&Greek, 1, 0, "1"},
        {&Greek, 1, twoEnumSetsAsTextInRecord, "\"beta\""},
        {&Greek, 1, twoEnumSetsAsBooleanInRecord, "\"beta\":true"},
        {&Kinds, 1, twoEnumSetsAsTextInRecord | twoTrimLeftEnumSets, "\"Byte\""},
        {&Kinds, 1, twoTrimLeftEnumSets, "1"},
        {&Greek, 7, twoEnumSetsAsTextInRecord, "7"}, // beyond the names
    };
    for (const auto& [type, value, options, json] : cases)
        EXPECT_EQ(TypedValueToJSON(*type, value, options), json) << json;
}

TEST(TypedJson, Sets)
{
    const std::tuple<uint64_t, uint32_t, const char*> cases[] = {
        {5, 0, "5"},
        {5, twoEnumSetsAsTextInRecord, R"(["alpha","gamma"])"},
        {7, twoEnumSetsAsTextInRecord | twoFullSetsAsStar, R"(["*"])"},
        {7, twoEnumSetsAsTextInRecord, R"(["alpha","beta","gamma"])"},
        {0, twoEnumSetsAsTextInRecord, "[]"},
        {5, twoEnumSetsAsBooleanInRecord, R"({"alpha":true,"beta":false,"gamma":true})"},
    };
    for (const auto& [bits, options, json] : cases) {
        const auto set = bits; // clang before 16 captures no structured binding
        EXPECT_EQ(Written(options, [&](TTextWriter& w) { AddTypedJSONSet(w, Greek, set); }), json) << json;
    }
    TEnumTypeInfo wide{"TWide", {}};
    for (int i = 0; i < 40; ++i)
        wide.Names.push_back("v" + std::to_string(i));
    EXPECT_EQ(Written(0, [&](TTextWriter& w) { AddTypedJSONSet(w, wide, ~uint64_t(0)); }), "-1");
}

TEST(TypedJson, Objects)
{
    EXPECT_EQ(Written(0, [](TTextWriter& w) { WriteObject(w, nullptr); }), "null");
    const EQulException e("say \"hi\"");
    EXPECT_EQ(Written(0, [&](TTextWriter& w) { WriteObject(w, "EFoo", e); }), R"({"EFoo":"say \"hi\""})");
    EXPECT_EQ(Written(0, [&](TTextWriter& w) { WriteObjectAsString(w, "EFoo", e); }),
              R"("{\"EFoo\":\"say \\\"hi\\\"\"}")");
    TRawUTF8List list;
    list.Add("a\"");
    list.Add("b");
    EXPECT_EQ(Written(0, [&](TTextWriter& w) { WriteObject(w, list); }), R"(["a\"","b"])");
}
