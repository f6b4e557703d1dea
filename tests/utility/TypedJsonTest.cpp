// Typed JSON of enumerations and sets, and the objects the writer knows.

#include "utility/DynArrayHashed.h"
#include "utility/Persistent.h"
#include "utility/QulException.h"
#include "utility/TextWriter.h"
#include "utility/TypedJson.h"

#include <gtest/gtest.h>

using namespace qul;

namespace {

// Written runs write against a fresh writer over an in-memory stream and returns what it wrote.
// The options are OR-ed into the writer's custom options. Each call starts empty, so one case's
// output never leaks into the next.
std::string Written(uint32_t options, const std::function<void(TTextWriter&)>& write)
{
    TRawByteStringStream stream;
    TTextWriter w(&stream);
    w.CustomOptions() |= options;
    write(w);
    return w.Text();
}

const TEnumTypeInfo Greek{"TGreek", {"alpha", "beta", "gamma"}};
// The Kinds names carry the lower-case prefix "pt", so the trimming option has something to
// remove.
const TEnumTypeInfo Kinds{"TKinds", {"ptArray", "ptByte"}};

} // namespace

TEST(TypedJson, Enumerations)
{
    // With no options, the ordinal is written as a number. The text option quotes the name, and
    // the boolean option writes a "name":true pair. Trimming takes effect only with the text
    // option, so twoTrimLeftEnumSets alone still writes 1. An ordinal past the last name falls
    // back to its number.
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
    // Bits 5 select alpha (bit 0) and gamma (bit 2). A full set, 7, is written as "*" only when
    // twoFullSetsAsStar is also given; otherwise every name is listed. The boolean option writes
    // every name with its membership.
    const std::tuple<uint64_t, uint32_t, const char*> cases[] = {
        {5, 0, "5"},
        {5, twoEnumSetsAsTextInRecord, R"(["alpha","gamma"])"},
        {7, twoEnumSetsAsTextInRecord | twoFullSetsAsStar, R"(["*"])"},
        {7, twoEnumSetsAsTextInRecord, R"(["alpha","beta","gamma"])"},
        {0, twoEnumSetsAsTextInRecord, "[]"},
        {5, twoEnumSetsAsBooleanInRecord, R"({"alpha":true,"beta":false,"gamma":true})"},
    };
    for (const auto& [setBits, options, json] : cases) {
        const auto bits = setBits;
        EXPECT_EQ(Written(options, [&](TTextWriter& w) { AddTypedJSONSet(w, Greek, bits); }), json) << json;
    }
    TEnumTypeInfo wide{"TWide", {}};
    for (int i = 0; i < 40; ++i)
        wide.Names.push_back("v" + std::to_string(i));
    // With 40 names, all 64 bits set and no options, the set is written as the signed 64-bit
    // number -1.
    EXPECT_EQ(Written(0, [&](TTextWriter& w) { AddTypedJSONSet(w, wide, ~uint64_t(0)); }), "-1");
}

TEST(TypedJson, Objects)
{
    EXPECT_EQ(Written(0, [](TTextWriter& w) { WriteObject(w, nullptr); }), "null");
    const EQulException e("say \"hi\"");
    // Quotes inside the exception message are escaped within the JSON value.
    EXPECT_EQ(Written(0, [&](TTextWriter& w) { WriteObject(w, "EFoo", e); }), R"({"EFoo":"say \"hi\""})");
    // WriteObjectAsString wraps the whole object's JSON in one string, so every quote and
    // backslash is escaped a second time.
    EXPECT_EQ(Written(0, [&](TTextWriter& w) { WriteObjectAsString(w, "EFoo", e); }),
              R"("{\"EFoo\":\"say \\\"hi\\\"\"}")");
    TRawUTF8List list;
    list.Add("a\"");
    list.Add("b");
    EXPECT_EQ(Written(0, [&](TTextWriter& w) { WriteObject(w, list); }), R"(["a\"","b"])");
}

// A writer of its own writes objects its own way, wherever they are reached from.
TEST(TypedJson, DescendantsWriteObjectsTheirWay)
{
    // This override writes {"tag":1} when woFullExpand is set and {"tag":0} otherwise. It hands
    // null to the base writer, so null still writes as null.
    class TTaggingWriter : public TTextWriter {
    public:
        using TTextWriter::TTextWriter;
        void WriteObject(const TQulPersistent* instance, uint32_t options) override
        {
            if (!instance) {
                TTextWriter::WriteObject(instance, options);
                return;
            }
            AddNoJSONEscape("{\"tag\":");
            Add(int64_t(options & woFullExpand ? 1 : 0));
            Add('}');
        }
    };
    TQulList list;
    TRawByteStringStream stream;
    TTaggingWriter w(&stream);
    // The four calls below all reach the override. The free WriteObject passes woFullExpand as
    // given, and AddObjArrayJSON passes its 0 to each item. A "%" argument shows a tag of 1 and
    // AddJSONEscape a tag of 0.
    WriteObject(w, &list, woFullExpand);
    AddObjArrayJSON(w, {&list, nullptr}, 0);
    w.Add("%", {TVarRec(static_cast<const TQulPersistent*>(&list))});
    w.AddJSONEscape(TVarRec(static_cast<const TQulPersistent*>(&list)));
    EXPECT_EQ(w.Text(), R"({"tag":1}[{"tag":0},null]{"tag":1}{"tag":0})");
    EXPECT_FALSE(w.OnWriteObject); // a slot for descendants, never set by the writer
}

TEST(TypedJson, ObjectListsAndTemplates)
{
    class TThing : public TQulPersistent {
    public:
        std::string_view ClassName() const override { return "TThing"; }
    };
    // hex formats an address as lower-case hexadecimal with no prefix, matching how
    // class-and-address keys appear in the expected JSON.
    auto hex = [](const void* p) {
        char tmp[32];
        std::snprintf(tmp, sizeof tmp, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
        return std::string(tmp);
    };
    TQulObjectList owned;
    auto* a = new TThing;
    owned.Add(a);
    owned.Add(nullptr);
    TQulList plain;
    plain.Add(a);
    TThing single;
    struct Case {
        const TQulPersistent* object;
        uint32_t options;
        std::string json;
    };
    // Without woFullExpand, both lists write null. A single TThing writes null even with
    // woFullExpand. An expanded list writes an object keyed by its class name and address, with
    // one string per item. Owned items show their class name, a null item shows "void(00)", and
    // items of a plain list show only "(" plus their address.
    const Case cases[] = {
        {nullptr, woFullExpand, "null"},
        {&single, woFullExpand, "null"},
        {&owned, 0, "null"},
        {&plain, 0, "null"},
        {&owned, woFullExpand,
         "{\"TQulObjectList(" + hex(&owned) + ")\":[\"TThing(" + hex(a) + ")\",\"void(00)\"]}"},
        {&plain, woFullExpand, "{\"TQulList(" + hex(&plain) + ")\":[\"(" + hex(a) + ")\"]}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written(0, [&](TTextWriter& w) { WriteObject(w, c.object, c.options); }), c.json) << c.json;
    // The array passes woFullExpand to each item. So owned expands exactly as in cases[4], while
    // the single thing and the null entry write null.
    EXPECT_EQ(Written(0, [&](TTextWriter& w) { AddObjArrayJSON(w, {&single, nullptr, &owned}, woFullExpand); }),
              "[null,null," + cases[4].json + "]");
    EXPECT_EQ(Written(0, [&](TTextWriter& w) { AddObjArrayJSON(w, {}); }), "[]");
    const std::vector<std::u16string> strings = {u"a\"", u"\u00e9"};
    // UTF-16 strings are written as escaped UTF-8, so é becomes the two bytes C3 A9.
    EXPECT_EQ(Written(0, [&](TTextWriter& w) { WriteObject(w, strings); }), "[\"a\\\"\",\"\xC3\xA9\"]");
    EXPECT_EQ(Written(0, [&](TTextWriter& w) { WriteObject(w, std::vector<std::u16string>{}); }), "[]");

    // Templates: "%" inlined as it stands, "?" as a JSON value.
    EXPECT_EQ(Written(0, [](TTextWriter& w) { w.AddJSON("{a:%,b:?,c:[?,?]}", {1}, {"x\"", 2.5, -3}); }),
              R"({"a":1,"b":"x\"","c":[2.5,-3]})");
    // A "%" argument that is not valid JSON turns the whole output into null.
    EXPECT_EQ(Written(0, [](TTextWriter& w) { w.AddJSON("[%]", {"not json"}, {}); }), "null");
}

namespace {

// TMark is described to QulRecordType by a text of its two fields, with no serializer registered,
// so it writes as a compact JSON object.
struct TMark {
    int32_t X = 0;
    std::string Name;
};

const TRecordType& QulRecordType(const TMark*)
{
    // The static reference makes the type once, on the first call.
    static const TRecordType& t =
        TRecordType::Make<TMark>("TTypedJsonMark", "X:integer Name:RawUTF8", &TMark::X, &TMark::Name);
    return t;
}

// Registered with human-readable output.
struct TLine {
    int32_t X = 0;
    std::string Name;
};

const TRecordType& QulRecordType(const TLine*)
{
    // The lambda runs once, inside the static's initialization. It registers the text serializer
    // and the human-readable option together before the type is returned.
    static const TRecordType& t = [] () -> const TRecordType& {
        const TRecordType& type =
            TRecordType::Make<TLine>("TTypedJsonLine", "X:integer Name:RawUTF8", &TLine::X, &TLine::Name);
        RegisterCustomJSONSerializerFromText(type);
        RegisterCustomJSONSerializerSetOptions(typeid(TLine), soWriteHumanReadable);
        return type;
    }();
    return t;
}

// A record type nobody registers: arrays of it are one Base64 string.
struct TRaw {
    uint8_t B = 0;
};

const TRecordType& QulRecordType(const TRaw*)
{
    // Under a library type's name: it cannot be registered.
    static const TRecordType& t = TRecordType::Make<TRaw>("TDiskPartition", "B:byte", &TRaw::B);
    return t;
}

} // namespace

TEST(TypedJson, ValuesOfEveryKind)
{
    // greeks takes its names from Greek. noNames has no enumeration, so its values write null.
    const TSetTypeInfo greeks{"TGreeks", &Greek};
    const TSetTypeInfo noNames{"TNoNames", nullptr};
    TQulObjectList list;
    const TVariant text = TVariant::UTF8("a\"");
    const TMark mark{3, "m"};
    std::vector<int32_t> ints = {1};
    int count = 0;
    struct Case {
        std::string json;
        std::string expected;
    };
    // Sets through TypedValueToJSON follow the same options as AddTypedJSONSet. The list key is
    // built from the writer's own AddPointer output, so the address format matches.
    const Case cases[] = {
        {TypedValueToJSON(greeks, 5, twoEnumSetsAsTextInRecord), R"(["alpha","gamma"])"},
        {TypedValueToJSON(greeks, 7, twoEnumSetsAsTextInRecord | twoFullSetsAsStar), R"(["*"])"},
        {TypedValueToJSON(noNames, 5, 0), "null"},
        {TypedValueToJSON(text, 0), R"("a\"")"},
        {TypedValueToJSON(&list, 0), "{\"TQulObjectList(" + std::string(Written(0, [&](TTextWriter& w) {
                                         w.AddPointer(reinterpret_cast<uintptr_t>(&list));
                                     })) + ")\":[]}"},
        {TypedValueToJSON(static_cast<const TQulPersistent*>(nullptr), 0), "null"},
        {TypedValueToJSON(&mark, QulRecordType(&mark), 0), R"({"X":3,"Name":"m"})"},
        {TypedValueToJSON(mark, 0), R"({"X":3,"Name":"m"})"},
        {TypedValueToJSON(std::vector<int32_t>{1, 2, 3}, 0), "[1,2,3]"},
        {TypedValueToJSON(std::vector<std::string>{}, 0), "[]"},
        {TypedValueToJSON(TDynArray<int32_t>(ints, &count), 0), "[]"},
        // Kinds without a typed JSON form.
        {TypedValueToJSON(42, 0), "null"},
        {TypedValueToJSON(std::string("x"), 0), "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.json, c.expected) << c.expected;
}

TEST(TypedJson, DynamicArrays)
{
    auto json = [](const std::function<void(TTextWriter&)>& write) { return Written(0, write); };
    std::vector<int32_t> room = {1, 2, 3, 4, 5};
    int count = 0;
    // counted uses room as storage and count as its length. SetCount(2) limits the output to the
    // first two elements.
    TDynArray<int32_t> counted(room, &count);
    counted.SetCount(2);
    EXPECT_EQ(json([&](TTextWriter& w) { AddDynArrayJSON(w, counted); }), "[1,2]");
    std::vector<std::string> names = {"a", "b\""};
    // The hashed array takes a hasher and a comparer, yet its JSON matches a plain array of the
    // same strings.
    TDynArrayHashed<std::string> hashed(
        names, nullptr, [](const std::string& t) { return DefaultHasher(0, t.data(), t.size()); },
        [](const std::string& a, const std::string& b) { return a.compare(b); });
    EXPECT_EQ(json([&](TTextWriter& w) { AddDynArrayJSON(w, hashed); }), R"(["a","b\""])");
    // The AsString form writes the array's JSON as one string, so the inner quotes and the
    // backslash are escaped again.
    EXPECT_EQ(json([&](TTextWriter& w) { AddDynArrayJSONAsString(w, names); }), R"("[\"a\",\"b\\\"\"]")");
    EXPECT_EQ(json([&](TTextWriter& w) { AddDynArrayJSONAsString(w, std::vector<int>{}); }), R"("[]")");

    // Elements of a registered type go through its writer, one level deeper
    // when it writes human-readable text.
    const std::vector<TLine> lines = {{1, "a"}, {2, ""}};
    // This call runs TLine's registration before writing. Without it, no serializer would be
    // registered yet when AddDynArrayJSON looks one up.
    QulRecordType(&lines[0]);
    EXPECT_EQ(json([&](TTextWriter& w) { AddDynArrayJSON(w, lines); }),
              "[{\r\n\t\t\"X\": 1,\r\n\t\t\"Name\": \"a\"\r\n\t},{\r\n\t\t\"X\": 2,\r\n\t\t\"Name\": \"\"\r\n\t}\r\n]");
    // Without a writer (none can be registered): the whole binary form as one string.
    const std::string raw = json([](TTextWriter& w) { AddDynArrayJSON(w, std::vector<TRaw>{{7}}); });
    // Only the opening bytes and the closing of the single string are checked.
    EXPECT_TRUE(raw.starts_with("[\"\xEF\xBF\xB0") && raw.ends_with("\"]")) << raw;
    std::vector<TRaw> back;
    // Loading that string back restores one TRaw with B equal to 7, so the binary form survives
    // the round trip.
    EXPECT_TRUE(TDynArray<TRaw>(back).LoadFromJSON(raw));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].B, 7);
}
