// Documents: construction from arguments, arrays, files and copies; paths and
// typed reads; search, merge, rename, nesting and text output; the document type's
// late-bound calls and New forms; interned names and values.

#include "utility/DocVariant.h"
#include "utility/InvokeableVariant.h"
#include "utility/Json.h"
#include "utility/JsonSerializers.h"
#include "utility/RecordJson.h"
#include "utility/TypedJson.h"

#include "UtilityTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qul;

namespace {

// Parses json into a fresh document with the given options, fast ones by default. A failed parse
// is only a non-fatal expectation that prints the text, and the document is still returned, so the
// calling test goes on.
TDocVariantData Doc(std::string_view json, uint16_t options = JSON_OPTIONS_FAST)
{
    TDocVariantData d;
    EXPECT_TRUE(d.InitJSON(json, options)) << json;
    return d;
}

// Runs f and returns the message of the std::exception it throws, or "no exception" if it returns
// normally, so error texts can be compared with EXPECT_EQ. Anything thrown that is not a
// std::exception is not caught here.
std::string DocError(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no exception";
}

// The values are listed in declaration order, so in numeric output dlLow is 0 and dlHigh is 1;
// DocLevelsType is a set over these two names.
enum class TDocLevel : uint8_t { dlLow, dlHigh };
const TEnumTypeInfo DocLevelType{"TDocLevel", {"dlLow", "dlHigh"}};
const TSetTypeInfo DocLevelsType{"TDocLevels", &DocLevelType};

// Record that InitFromTypeInfo reads field by field through DocProbeType.
struct TDocProbe {
    int32_t Id = 0;
    TDocLevel Level = TDocLevel::dlLow;
    uint8_t Levels = 0; // a set of TDocLevel
};

// Builds the record type once, on first call, through a function-local static; later calls return
// the same object and do not register the serializers again.
const TRecordType& DocProbeType()
{
    static const TRecordType& t = []() -> const TRecordType& {
        // The enum and set types are registered before the record that names them in its field
        // list, whose field order matches the member pointers passed to Make.
        RegisterCustomJSONSerializerFromTextSimpleType(DocLevelType);
        RegisterCustomJSONSerializerFromTextSimpleType(DocLevelsType);
        return TRecordType::Make<TDocProbe>("TDocProbe", "Id:integer Level:TDocLevel Levels:TDocLevels",
                                            &TDocProbe::Id, &TDocProbe::Level, &TDocProbe::Levels);
    }();
    return t;
}

} // namespace

// Each case fills a fresh document and compares its JSON text. Edge cases: an odd argument count
// gives "{}", no texts give "null" while an empty InitArray gives "[]", and names and values of
// unequal counts give "null". Currency{5} prints as 0.0005, four decimal places.
TEST(DocVariantBuild, FromArgumentsAndArrays)
{
    // Built outside the table so a case can capture it by reference; as a value it is embedded as
    // the nested array [1,2].
    const TVariant inner = TDocVariant::NewArray({1, 2});
    struct Case {
        std::function<void(TDocVariantData&)> build;
        const char* json;
    };
    const Case cases[] = {
        {[](TDocVariantData& d) { d.InitObject({"a", 1, "b", "x", "c", nullptr}); }, R"({"a":1,"b":"x","c":null})"},
        {[](TDocVariantData& d) { d.InitObject({"a", 1, "b"}); }, "{}"}, // odd count
        {[&](TDocVariantData& d) { d.InitObject({"arr", inner}); }, R"({"arr":[1,2]})"},
        {[](TDocVariantData& d) { d.InitArray({1, "two", 2.5, true, Currency{5}}); }, R"([1,"two",2.5,true,0.0005])"},
        {[](TDocVariantData& d) { d.InitArray({}); }, "[]"},
        {[](TDocVariantData& d) { d.InitArrayFromTexts({"a", "b"}); }, R"(["a","b"])"},
        {[](TDocVariantData& d) { d.InitArrayFromTexts({}); }, "null"},
        {[](TDocVariantData& d) { d.InitArrayFromIntegers({1, -2}); }, "[1,-2]"},
        {[](TDocVariantData& d) { d.InitArrayFromInt64s({int64_t(1) << 40}); }, "[1099511627776]"},
        {[](TDocVariantData& d) { d.InitArrayFromVariants({TVariant::Null(), TVariant::UTF8("v")}); }, R"([null,"v"])"},
        {[](TDocVariantData& d) { d.InitObjectFromVariants({"a", "b"}, {TVariant::Integer(1), TVariant::UTF8("x")}); },
         R"({"a":1,"b":"x"})"},
        {[](TDocVariantData& d) { d.InitObjectFromVariants({"a", "b"}, {TVariant::Integer(1)}); }, "null"},
        // Unsigned 64-bit numbers stay numbers.
        {[](TDocVariantData& d) { d.InitObject({"n", uint64_t(5)}); }, R"({"n":5})"},
        {[](TDocVariantData& d) { d.InitArray({UINT64_MAX}); }, "[18446744073709551615]"},
    };
    // A new document for each case, so nothing carries over from the case before.
    for (const Case& c : cases) {
        TDocVariantData d;
        c.build(d);
        EXPECT_EQ(d.ToJSON(), c.json);
    }
    TDocVariantData ints;
    ints.InitArrayFromInt64s({1});
    // Even a small value keeps the 64-bit type it was given, not a narrower integer.
    EXPECT_EQ(ints.Values(0).VType(), varInt64);
    TDocVariantData obj;
    obj.InitObject({"a", 1});
    // Appends after the existing member instead of replacing the object.
    obj.AddNameValues(std::initializer_list<TVarRec>{"b", 2});
    EXPECT_EQ(obj.ToJSON(), R"({"a":1,"b":2})");
}

TEST(DocVariantBuild, CopiesAreDeep)
{
    TVariant source;
    ASSERT_TRUE(ParseJSONToVariant(R"({"a":{"b":[1,"x"]}})", source, JSON_OPTIONS_FAST));
    TDocVariantData copy;
    // Options 0 here, so the copy and its nested documents are not fast; the edit below goes
    // through the copy's own nested object.
    copy.InitCopy(source, 0);
    copy.GetPVariantByPath("a")->DocPtr()->AddValue("c", TVariant::Integer(2));
    EXPECT_EQ(copy.ToJSON(), R"({"a":{"b":[1,"x"],"c":2}})");
    EXPECT_EQ(source.DocPtr()->ToJSON(), R"({"a":{"b":[1,"x"]}})"); // untouched
    // The nested object gets the options passed to InitCopy (0) plus its kind flag, so only
    // dvoIsObject.
    EXPECT_EQ(copy.GetPVariantByPath("a")->DocPtr()->VOptions, dvoIsObject); // nested take the options
    // Onto itself: the kind stays, the options change.
    TVariant self = TDocVariant::NewArray({1, "t"}, JSON_OPTIONS_FAST);
    // Copying onto itself replaces the options with the new ones and keeps the array kind and its
    // items.
    self.DocPtr()->InitCopy(self, dvoNameCaseSensitive);
    EXPECT_EQ(self.DocPtr()->VOptions, dvoIsArray | dvoNameCaseSensitive);
    EXPECT_EQ(self.DocPtr()->ToJSON(), R"([1,"t"])");
    // A source that holds no document raises instead of leaving the target empty.
    EXPECT_EQ(DocError([] { TDocVariantData().InitCopy(TVariant::Integer(1), 0); }), "No TDocVariant for InitCopy(3)");
}

TEST(DocVariantBuild, StorageResetAndCount)
{
    struct Case {
        int capacity;
        TDocVariantKind kind;
        size_t names;
    };
    for (const Case& c : {Case{3, TDocVariantKind::dvObject, 3}, Case{2, TDocVariantKind::dvArray, 0},
                          Case{0, TDocVariantKind::dvObject, 0}}) {
        TDocVariantData d;
        // Capacity and count are separate: {3, dvObject} reserves 3 value slots and 3 name slots
        // yet Count stays 0, and an array reserves no names.
        d.InitFast(c.capacity, c.kind);
        EXPECT_EQ(d.VValue.size(), size_t(c.capacity));
        EXPECT_EQ(d.VName.size(), c.names);
        EXPECT_EQ(d.Kind(), c.kind);
        EXPECT_EQ(d.VOptions & JSON_OPTIONS_FAST, JSON_OPTIONS_FAST);
        EXPECT_EQ(d.Count(), 0);
    }
    TDocVariantData fast;
    // With no arguments the options are exactly the fast set, with no kind flag.
    fast.InitFast();
    EXPECT_EQ(fast.VOptions, JSON_OPTIONS_FAST);

    // Reset and FillZero keep the options and forget the kind.
    for (const bool fill : {false, true}) {
        TDocVariantData d = Doc(R"({"a":"secret","b":1})", dvoNameCaseSensitive);
        // Either call empties the document and forgets its kind but keeps the options, so the next
        // AddItem can make it an array.
        fill ? d.FillZero() : d.Reset();
        EXPECT_EQ(d.Count(), 0);
        EXPECT_EQ(d.Kind(), TDocVariantKind::dvUndefined);
        EXPECT_EQ(d.VOptions, dvoNameCaseSensitive);
        d.AddItem(TVariant::Integer(1)); // free to become an array
        EXPECT_EQ(d.ToJSON(), "[1]");
    }
    // FillZero leaves a text shared with another document alone.
    TDocVariantData one = Doc(R"(["a shared interned text"])", dvoInternValues);
    const TDocVariantData two = Doc(R"(["a shared interned text"])", dvoInternValues);
    ASSERT_EQ(one.VValue[0].SharedText(), two.VValue[0].SharedText());
    one.FillZero();
    EXPECT_EQ(two.ToJSON(), R"(["a shared interned text"])");

    // Clearing one holder of a shared document leaves the other holding it.
    TVariant a = TDocVariant::NewJSON("[1,2]"), b = a;
    // The free function empties only the variant it is given; b still holds the document.
    ClearDocOrVariant(a);
    EXPECT_EQ(a.VType(), varEmpty);
    EXPECT_EQ(VariantToJSONText(b), "[1,2]");
    // The member form also resets the options to 0, and the empty document then writes as null.
    b.DocPtr()->ClearDocOrVariant();
    EXPECT_EQ(b.DocPtr()->VOptions, 0);
    EXPECT_EQ(VariantToJSONText(b), "null");

    TDocVariantData counted = Doc("[1,2,3]");
    // Shrinking only lowers the count: the items past it stay stored, so [1,2,3] → SetCount(1) →
    // "[1]" → SetCount(5) → "[1,2,3,null,null]".
    counted.SetCount(1);
    EXPECT_EQ(counted.ToJSON(), "[1]");
    counted.SetCount(5); // room is made; the slots are empty
    EXPECT_EQ(counted.ToJSON(), "[1,2,3,null,null]");

    TVariant x = TVariant::Integer(1), y;
    // Each variant pointed to becomes an empty fast document, even one that held an integer
    // before.
    TDocVariant::NewFast({&x, &y});
    EXPECT_EQ(x.DocPtr()->VOptions, JSON_OPTIONS_FAST);
    EXPECT_EQ(y.DocPtr()->VOptions, JSON_OPTIONS_FAST);
}

TEST(DocVariantBuild, TextPathsAndTypedValues)
{
    struct CSV {
        const char* text;
        char nameValueSep, itemSep;
        bool trim;
        const char* json;
    };
    // Values always stay text. An item without a name/value separator has an empty value ("b":""),
    // but when a separator follows later the name runs up to it across item separators ("b,c"). A
    // "\r" before "\n" is dropped even without trimming, while trimming also strips the spaces. An
    // empty name ends parsing, so "=1,b=2" gives "{}".
    const CSV csvs[] = {
        {"a=1;b=2", '=', ';', false, R"({"a":"1","b":"2"})"},
        {"a=1,b", '=', ',', false, R"({"a":"1","b":""})"},
        {"a=1,b,c=2", '=', ',', false, R"({"a":"1","b,c":"2"})"},
        {"a= 1 \r\nb=2\r\n", '=', '\n', true, R"({"a":"1","b":"2"})"},
        {"a= 1 \r\nb=2", '=', '\n', false, R"({"a":" 1 ","b":"2"})"},
        {"=1,b=2", '=', ',', false, "{}"},
        {"", '=', ',', false, "{}"},
    };
    for (const CSV& c : csvs) {
        TDocVariantData d;
        // Options 0 for every case.
        d.InitCSV(c.text, 0, c.nameValueSep, c.itemSep, c.trim);
        EXPECT_EQ(d.ToJSON(), c.json) << c.text;
    }
    // Dots split the path into names: a trailing dot adds no level, two dots in a row make a level
    // named "", and an empty path leaves the document null.
    const std::pair<const char*, const char*> paths[] = {
        {"a.b.c", R"({"a":{"b":{"c":5}}})"}, {"a", R"({"a":5})"}, {"a.", R"({"a":5})"},
        {"a..b", R"({"a":{"":{"b":5}}})"},   {"", "null"},
    };
    for (const auto& [path, json] : paths) {
        TDocVariantData d;
        d.InitObjectFromPath(path, TVariant::Integer(5), dvoNameCaseSensitive);
        EXPECT_EQ(d.ToJSON(), json) << path;
    }
    TDocVariantData nested;
    nested.InitObjectFromPath("a.b", TVariant::Wide(u"w"), dvoNameCaseSensitive);
    // Objects created for the path take the given options plus dvoIsObject.
    EXPECT_EQ(nested.GetAsDocVariantSafe("a").VOptions, dvoNameCaseSensitive | dvoIsObject);
    // The wide text given is stored as a varString, not as a wide string.
    EXPECT_EQ(nested.GetPVariantByPath("a.b")->VType(), varString); // a copy by value

    // Levels 3 sets both bits, dlLow (bit 0) and dlHigh (bit 1), which written as text is
    // ["dlLow","dlHigh"]; Level dlHigh is written as 1 in numeric form.
    const TDocProbe probe{7, TDocLevel::dlHigh, 3};
    struct Typed {
        bool enumSetsAsText;
        const char* json;
    };
    for (const Typed& t : {Typed{false, R"({"Id":7,"Level":1,"Levels":3})"},
                           Typed{true, R"({"Id":7,"Level":"dlHigh","Levels":["dlLow","dlHigh"]})"}}) {
        TDocVariantData d;
        // With enumSetsAsText false the enum is written as its ordinal and the set as its bit
        // mask; either way the result is an object with the given options plus dvoIsObject.
        ASSERT_TRUE(d.InitFromTypeInfo(&probe, DocProbeType(), t.enumSetsAsText, dvoNameCaseSensitive));
        EXPECT_EQ(d.ToJSON(), t.json);
        EXPECT_EQ(d.VOptions, dvoNameCaseSensitive | dvoIsObject);
    }
}

TEST(DocVariantBuild, ArraysShareOrCopyTheirValues)
{
    // By reference the array holds copies of the fast document that share its
    // arrays: an item replaced in place shows, an item added does not; by value
    // the copy is a document of its own.
    TVariant fast = TDocVariant::NewJSON("[1]");
    // Trace: when byReference is false, d copies [1], so the 9 and the added 3 never show. When
    // true, fast is [9,3] at that point; d's copy keeps its own count of 2 but sees index 0
    // replaced by 8, giving [[8,3],2].
    for (const bool byReference : {false, true}) {
        TDocVariantData d;
        d.InitArrayFromVariants({fast, TVariant::Integer(2)}, 0, byReference);
        fast.DocPtr()->SetValues(0, TVariant::Integer(byReference ? 8 : 9));
        fast.DocPtr()->AddItem(TVariant::Integer(3));
        EXPECT_EQ(d.ToJSON(), byReference ? "[[8,3],2]" : "[[1],2]");
    }
    // fast now holds [8,3] plus the 3 added in this last pass.
    EXPECT_EQ(VariantToJSONText(fast), "[8,3,3]");
    // NewArray from a vector shares the same way: the value replaced at index 2 shows, the
    // appended 5 does not, because the held copy keeps a count of 3.
    TVariant shared = TDocVariant::NewArray(std::vector<TVariant>{fast});
    fast.DocPtr()->SetValues(2, TVariant::Integer(4));
    fast.DocPtr()->AddItem(TVariant::Integer(5));
    EXPECT_EQ(VariantToJSONText(shared), "[[8,3,4]]");
    EXPECT_EQ(VariantToJSONText(fast), "[8,3,4,5]");

    TDocVariantData names;
    names.InitObject({"a", 0});
    // Updates "a" in place, appends "b", and gives a trailing name with no value a null value;
    // InitObject instead produced "{}" for an odd count.
    names.AddOrUpdateNameValues(std::initializer_list<TVarRec>{"a", 1, "b", 2, "c"});
    EXPECT_EQ(names.ToJSON(), R"({"a":1,"b":2,"c":null})");
    TDocVariantData array = Doc("[1]");
    // On an array the name/value pairs are ignored and the items stay as they were.
    array.AddOrUpdateNameValues(std::initializer_list<TVarRec>{"a", 1});
    EXPECT_EQ(array.ToJSON(), "[1]");
}

TEST(DocVariantBuild, FromFile)
{
    utiltest::TempFolder folder;
    // The text holds block and line comments and non-ASCII text that must come through unchanged.
    const std::string name =
        folder.File("doc.json", "\xEF\xBB\xBF{ /* note */ \"a\": [1, 2], // end\n \"b\": \"\xC3\xA9\" }");
    TDocVariantData d;
    // The third argument decides whether comments in the file are accepted; without it the load
    // fails, with it they are dropped.
    EXPECT_FALSE(d.InitJSONFromFile(name, JSON_OPTIONS_FAST, false));
    ASSERT_TRUE(d.InitJSONFromFile(name, JSON_OPTIONS_FAST, true));
    EXPECT_EQ(d.ToJSON(), "{\"a\":[1,2],\"b\":\"\xC3\xA9\"}");
    // A file that is not there gives false instead of raising.
    EXPECT_FALSE(d.InitJSONFromFile(folder.Path() + "/missing.json"));
}

TEST(DocVariantBuild, SafeViews)
{
    const TVariant number = TVariant::Integer(1);
    // For a value that is not a document, the view is the shared DocVariantDataFake, an empty
    // document whose Value for any name is null.
    const TDocVariantData& fake = DocVariantSafe(number);
    EXPECT_EQ(&fake, &DocVariantDataFake);
    EXPECT_EQ(fake.Count(), 0);
    EXPECT_EQ(fake.Value("x").VType(), varNull);
    TVariant obj = TDocVariant::NewObject({"a", 1});
    EXPECT_EQ(&DocVariantSafe(obj, TDocVariantKind::dvObject), obj.DocPtr());
    // With an explicit kind, a mismatch raises a message naming the kind asked for, even
    // dvUndefined against an object.
    EXPECT_EQ(DocError([&] { DocVariantSafe(obj, TDocVariantKind::dvArray); }), "_Safe(dvArray)?");
    EXPECT_EQ(DocError([&] { DocVariantSafe(obj, TDocVariantKind::dvUndefined); }), "_Safe(dvUndefined)?");
    TVariant n = TVariant::Integer(1);
    EXPECT_EQ(DocError([&] { DocVariantSafe(n, TDocVariantKind::dvObject); }), "_Safe(dvObject)?");
}

TEST(DocVariantAccess, PathsGoThroughLateBinding)
{
    // A path reads what the late-bound member read gives at each step: the
    // pseudo-members count, kind and JSON text, and an index into an array.
    const TDocVariantData d = Doc(R"({"a":{"x":1,"y":2},"_count":9,"arr":[{"b":4}]})");
    const std::pair<const char*, const char*> paths[] = {
        {"a._Count", "2"}, {"a._kind", "1"}, {"arr._KIND", "2"}, {"_count", "3"},
        {"a._json", R"("{\"x\":1,\"y\":2}")"}, {"arr.0.b", "4"}, {"arr.1.b", nullptr}, {"a.x.y", nullptr}};
    for (const auto& [path, json] : paths) {
        TVariant v;
        // True only when the whole path resolves; otherwise v is left empty.
        EXPECT_EQ(d.GetValueByPath(path, v), json != nullptr) << path;
        EXPECT_EQ(v.VType() == varEmpty ? std::string() : VariantToJSONText(v), json ? json : "") << path;
    }
    // A strict document raises for a missing member, as its late-bound read does.
    const TDocVariantData strict = Doc(R"({"a":{"x":1}})", 0);
    TVariant v = TVariant::Integer(123);
    EXPECT_EQ(DocError([&] { strict.GetValueByPath("a.z", v); }), "[z] property not found");
    EXPECT_EQ(v.VType(), varEmpty); // cleared before the read
    // The value found is a copy: changing it leaves the document.
    ASSERT_TRUE(strict.GetValueByPath("a", v));
    // Editing the copy that was read does not touch the stored member.
    v.DocPtr()->AddValue("w", TVariant::Integer(2));
    EXPECT_EQ(strict.ToJSON(), R"({"a":{"x":1}})");
}

TEST(DocVariantAccess, PathsAndTypedReads)
{
    // "a.e" is an empty object, which writes as null; "A.B" finds "a.b" because names are matched
    // case-insensitively under these options. A path through a text ("n.x") and an empty path both
    // fail.
    const TDocVariantData d = Doc(R"({"a":{"b":{"c":5},"e":{}},"n":"12","t":true,"d":1.25,"s":"text","z":null})");
    const std::pair<const char*, const char*> paths[] = {
        {"a.b.c", "5"}, {"a.e", "null"}, {"A.B", R"({"c":5})"}, {"a.b.x", nullptr}, {"n.x", nullptr}, {"", nullptr}};
    for (const auto& [path, json] : paths) {
        // Seeded with 9 so a failed lookup can be seen to reset v to empty.
        TVariant v = TVariant::Integer(9);
        EXPECT_EQ(d.GetValueByPath(path, v), json != nullptr) << path;
        EXPECT_EQ(json ? VariantToJSONText(v) : std::string(), json ? json : "") << path;
        if (!json) {
            EXPECT_EQ(v.VType(), varEmpty) << path;
        }
    }
    TVariant v;
    // The same lookup with the path already split into names.
    EXPECT_TRUE(d.GetValueByPath(std::vector<std::string>{"a", "b", "c"}, v));
    EXPECT_EQ(VariantToJSONText(v), "5");
    EXPECT_FALSE(d.GetValueByPath(std::vector<std::string>{"n", "x"}, v));
    const TDocVariantData* inner;
    // Succeeds only when the value at the end of the path is itself a document; "a.b.c" ends at
    // the number 5.
    EXPECT_TRUE(d.GetDocVariantByPath("a.b", inner));
    EXPECT_EQ(inner->ToJSON(), R"({"c":5})");
    EXPECT_FALSE(d.GetDocVariantByPath("a.b.c", inner));
    TDocVariantData w = Doc(R"({"a":{"b":1}})");
    *w.GetPVariantByPath("a.b") = TVariant::UTF8("set");
    EXPECT_EQ(w.ToJSON(), R"({"a":{"b":"set"}})");
    EXPECT_EQ(w.GetPVariantByPath("a.q"), nullptr);

    bool b = false;
    int32_t i = 0;
    int64_t i64 = 0;
    double f = 0;
    std::string s = "old";
    // Typed reads convert where they can: true reads as integer 1, null as int64 0 and as empty
    // text, and 1.25 as the text "1.25", but the text "12" is not taken as an integer. A missing
    // name returns false and, for text, clears the output.
    EXPECT_TRUE(d.GetAsBoolean("t", b) && b);
    EXPECT_FALSE(d.GetAsInteger("n", i)); // a text is no integer
    EXPECT_TRUE(d.GetAsInteger("t", i) && i == 1);
    EXPECT_TRUE(d.GetAsInt64("z", i64) && i64 == 0);
    EXPECT_FALSE(d.GetAsInt64("missing", i64));
    EXPECT_TRUE(d.GetAsDouble("d", f) && f == 1.25);
    EXPECT_TRUE(d.GetAsRawUTF8("d", s) && s == "1.25");
    EXPECT_TRUE(d.GetAsRawUTF8("z", s) && s.empty());
    s = "old";
    EXPECT_FALSE(d.GetAsRawUTF8("missing", s));
    EXPECT_EQ(s, "");
    EXPECT_TRUE(d.GetAsDocVariant("a", inner));
    EXPECT_FALSE(d.GetAsDocVariant("s", inner));
    // A member that is not a document gives the shared fake instead of raising.
    EXPECT_EQ(&d.GetAsDocVariantSafe("s"), &DocVariantDataFake);
    const TVariant* p;
    EXPECT_TRUE(d.GetAsPVariant("s", p) && p->Text() == "text");
}

TEST(DocVariantAccess, SearchItemByProp)
{
    const TDocVariantData rows = Doc(R"([1,{"id":1,"name":"x"},{"id":2,"name":"Y"}])");
    const TDocVariantData obj = Doc(R"({"a":1,"s":"Text"})");
    struct Case {
        const TDocVariantData* doc;
        const char* name;
        const char* value;
        bool caseSensitive;
        int index;
    };
    // In an array, the index of the first object item whose named property matches as text; the
    // plain 1 at index 0 is skipped and the number 1 matches "1". In an object, the index of the
    // named member if its value matches. A case-insensitive search finds "y" in "Y" at 2.
    const Case cases[] = {
        {&rows, "name", "y", false, 2}, {&rows, "name", "y", true, -1}, {&rows, "id", "1", true, 1},
        {&rows, "zz", "1", true, -1},   {&obj, "s", "TEXT", false, 1},  {&obj, "s", "x", false, -1},
        {&obj, "a", "1", true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.doc->SearchItemByProp(c.name, c.value, c.caseSensitive), c.index) << c.name << "=" << c.value;
}

TEST(DocVariantAccess, AddOrUpdateObject)
{
    struct Case {
        bool onlyAddMissing, recursive;
        const char* json;
    };
    // Merging {"a":{"y":3,"z":4},"c":5} into {"a":{"x":1,"y":2},"b":1}: non-recursive replaces "a"
    // whole; recursive merges it key by key; onlyAddMissing keeps the existing "a" and only adds
    // "c"; both together keep x and y and add z.
    const Case cases[] = {
        {false, false, R"({"a":{"y":3,"z":4},"b":1,"c":5})"},
        {false, true, R"({"a":{"x":1,"y":3,"z":4},"b":1,"c":5})"},
        {true, false, R"({"a":{"x":1,"y":2},"b":1,"c":5})"},
        {true, true, R"({"a":{"x":1,"y":2,"z":4},"b":1,"c":5})"},
    };
    for (const Case& c : cases) {
        TDocVariantData d = Doc(R"({"a":{"x":1,"y":2},"b":1})", 0);
        d.AddOrUpdateObject(TDocVariant::NewJSON(R"({"a":{"y":3,"z":4},"c":5})"), c.onlyAddMissing, c.recursive);
        EXPECT_EQ(d.ToJSON(), c.json);
    }
    TDocVariantData arr = Doc("[1]");
    // An array document ignores the merge.
    arr.AddOrUpdateObject(TDocVariant::NewJSON(R"({"c":5})"));
    EXPECT_EQ(arr.ToJSON(), "[1]");
}

TEST(DocVariantAccess, RenameAndFlatten)
{
    TDocVariantData d = Doc(R"({"a":1,"b":2})");
    // Returns how many names were renamed: "A" matches "a" case-insensitively, "zz" is absent, so
    // 1.
    EXPECT_EQ(d.Rename({"A", "zz"}, {"a1", "q"}), 1);
    EXPECT_EQ(d.ToJSON(), R"({"a1":1,"b":2})");
    // Lists of unequal length rename nothing and return 0.
    EXPECT_EQ(d.Rename({"b"}, {}), 0);

    // Flattening needs every member name to start with "p." (matched case-insensitively, so "P.b"
    // counts); a member without the prefix, or an array document, makes it return false with the
    // document unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"p.a":1,"P.b":{"c":2}})", R"({"p":{"a":1,"b":{"c":2}}})"},
        {R"({"p.a":1,"q":2})", nullptr},
        {R"({"pa":1})", nullptr},
        {"[1]", nullptr},
    };
    for (const auto& [json, flat] : cases) {
        TDocVariantData f = Doc(json);
        EXPECT_EQ(f.FlattenAsNestedObject("p"), flat != nullptr) << json;
        EXPECT_EQ(f.ToJSON(), flat ? flat : json);
    }
    TDocVariantData f = Doc(R"({"p.a":1})");
    ASSERT_TRUE(f.FlattenAsNestedObject("p"));
    // After flattening the options are exactly dvoIsObject: the fast options the document was
    // parsed with are not kept.
    EXPECT_EQ(f.VOptions, dvoIsObject);
}

TEST(DocVariantAccess, TextPairsAndUrlEncoding)
{
    const TDocVariantData d = Doc(R"({"a":1,"b":"x y&z"})");
    // The defaults are "=" between name and value and "," between pairs, with text values written
    // as JSON strings; twNone writes the raw text.
    EXPECT_EQ(d.ToTextPairs(), R"(a=1,b="x y&z")");
    EXPECT_EQ(d.ToTextPairs(": ", "\n", TTextWriterKind::twNone), "a: 1\nb: x y&z");
    EXPECT_EQ(Doc("{}").ToTextPairs(), "");
    // An empty object gives an empty string, but an array raises.
    EXPECT_EQ(DocError([] { Doc("[1]").ToTextPairs(); }), "ToTextPairs expects a dvObject");
    // A "?" follows the root, a space becomes "+" and "&" becomes "%26".
    EXPECT_EQ(d.ToUrlEncode("/root"), "/root?a=1&b=x+y%26z");

    struct Case {
        const char* json;
        bool query;
        const char* url;
    };
    // Names in the skip list are matched case-insensitively ("Skip", "skip" against "SKIP");
    // without query the "?" is left out; a null value becomes an empty value; empty text, an array
    // or an empty object give only the root.
    const Case cases[] = {
        {R"({"a":1,"Skip":"s","b":"x&y"})", true, "/r?a=1&b=x%26y"},
        {R"({"a":1,"b":"x&y"})", false, "/ra=1&b=x%26y"},
        {R"({"skip":1,"a":null})", true, "/r?a="},
        {"", true, "/r"},
        {"[1]", true, "/r"},
        {"{}", true, "/r"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlEncodeJSONObject("/r", c.json, {"SKIP"}, c.query), c.url) << c.json;
}

TEST(DocVariantType, LateBoundCalls)
{
    struct Case {
        const char* doc;
        const char* name;
        std::vector<TVariant> args;
        bool handled;
        const char* result;  // JSON of dest
        const char* after;   // JSON of the document afterwards
    };
    const TVariant one = TVariant::Integer(1), a = TVariant::UTF8("a"), b = TVariant::UTF8("b");
    // Function names match in any case ("exists"). "_" reads a value by name, "Name" a name by
    // index; "Add" takes one argument on an array and two on an object; "Clear" leaves the
    // document writing as null. An unknown name or unfitting arguments (a text for "Name", three
    // for "Add") return false and leave dest null and the document unchanged.
    const Case cases[] = {
        {R"({"a":1,"b":"x"})", "Exists", {a}, true, "true", nullptr},
        {R"({"a":1,"b":"x"})", "exists", {TVariant::UTF8("zz")}, true, "false", nullptr},
        {R"({"a":1,"b":"x"})", "NameIndex", {b}, true, "1", nullptr},
        {R"({"a":1,"b":"x"})", "NameIndex", {TVariant::UTF8("q")}, true, "-1", nullptr},
        {"[10,20,30]", "Value", {one}, true, "20", nullptr},
        {R"({"a":1,"b":"x"})", "_", {b}, true, R"("x")", nullptr},
        {R"({"a":1,"b":"x"})", "Name", {one}, true, R"("b")", nullptr},
        {"[10,20,30]", "Add", {TVariant::Integer(40)}, true, "null", "[10,20,30,40]"},
        {R"({"a":1,"b":"x"})", "Delete", {a}, true, "null", R"({"b":"x"})"},
        {R"({"a":1})", "Add", {TVariant::UTF8("c"), TVariant::Integer(3)}, true, "null", R"({"a":1,"c":3})"},
        {R"({"a":1})", "Clear", {}, true, "null", "null"},
        {R"({"a":1})", "Unknown", {}, false, "null", R"({"a":1})"},
        {R"({"a":1})", "Name", {a}, false, "null", R"({"a":1})"},
        {R"({"a":1})", "Add", {one, one, one}, false, "null", R"({"a":1})"},
    };
    for (const Case& c : cases) {
        // Options 0 make these documents strict.
        TVariant doc = TDocVariant::NewJSON(c.doc, 0);
        TVariant dest;
        EXPECT_EQ(DocVariantType().DoFunction(dest, doc, c.name, c.args), c.handled) << c.name;
        EXPECT_EQ(VariantToJSONText(dest), c.result) << c.name;
        EXPECT_EQ(VariantToJSONText(doc), c.after ? c.after : c.doc) << c.name;
    }
    TVariant doc = TDocVariant::NewJSON(R"({"a":1})", 0), dest;
    const TVariant nine[] = {TVariant::Integer(9)};
    // A strict document raises for an index past the end and reports the count.
    EXPECT_EQ(DocError([&] { DocVariantType().DoFunction(dest, doc, "Name", nine); }),
              "Out of range Names[9] (count=1)");
    TVariant lenient = TDocVariant::NewJSON(R"({"a":1})");
    // A fast document handles the same call and gives an empty text.
    EXPECT_TRUE(DocVariantType().DoFunction(dest, lenient, "Name", nine));
    EXPECT_EQ(VariantToJSONText(dest), R"("")");
}

TEST(DocVariantType, LateBoundReadOfAMissingMember)
{
    // The destination never keeps what it held before.
    const TVariant strict = TDocVariant::NewJSON(R"({"a":1})", 0), lenient = TDocVariant::NewJSON(R"({"a":1})");
    const TVariant strictArray = TDocVariant::NewJSON("[1]", 0);
    TVariant dest = TVariant::Integer(7);
    // Each read that fails on a strict document raises, for a missing name or an array index past
    // the end, and dest is cleared to empty first.
    EXPECT_EQ(DocError([&] { DocVariantType().GetProperty(dest, strict, u"b"); }), "[b] property not found");
    EXPECT_EQ(dest.VType(), varEmpty);
    dest = TVariant::Integer(7);
    EXPECT_EQ(DocError([&] { DocVariantType().GetProperty(dest, strictArray, u"1"); }), "[1] property not found");
    EXPECT_EQ(dest.VType(), varEmpty);
    dest = TVariant::Integer(7);
    EXPECT_EQ(DocError([&] { DocVariantType().Lookup(dest, strict, "zz"); }), "[zz] property not found");
    EXPECT_EQ(dest.VType(), varEmpty);
    dest = TVariant::Integer(7);
    // The fast document returns null for a missing member instead of raising.
    EXPECT_TRUE(DocVariantType().GetProperty(dest, lenient, u"b"));
    EXPECT_EQ(dest.VType(), varNull);
    // Even without fast options, "A" finds "a": name lookup is case-insensitive unless
    // dvoNameCaseSensitive is set.
    EXPECT_TRUE(DocVariantType().GetProperty(dest, strict, u"A"));
    EXPECT_EQ(VariantToJSONText(dest), "1");
}

TEST(DocVariantType, LateBoundReadGivesTheStoredMember)
{
    // A member read late-bound is the stored one, not a copy (a variant copy of
    // it is a copy as usual), in strict and fast documents alike.
    for (const uint16_t options : {uint16_t(0), JSON_OPTIONS_FAST}) {
        TVariant outer = TDocVariant::NewJSON(R"({"in":[1]})", options), member;
        // member then holds the stored nested document, so the item added through it shows in
        // outer.
        ASSERT_TRUE(DocVariantType().IntGet(member, outer, "in"));
        member.DocPtr()->AddItem(TVariant::Integer(2));
        EXPECT_EQ(VariantToJSONText(outer), R"({"in":[1,2]})") << options;
        // A plain variant copy of that member is a document of its own; its added item does not
        // reach outer.
        TVariant copy = member;
        copy.DocPtr()->AddItem(TVariant::Integer(3));
        EXPECT_EQ(VariantToJSONText(outer), R"({"in":[1,2]})") << options;
    }
}

TEST(DocVariantType, CastsCopiesAndComparison)
{
    const TVariant doc = TDocVariant::NewJSON(R"({"a":[1,"\u00e9"]})");
    struct Cast {
        TVariant source;
        uint16_t target;
        uint16_t vtype; // varEmpty: refused
        const char* json;
    };
    // A document casts to either string type as its JSON text, but not to an integer. Text casts
    // to a document when it parses; text that does not parse gives an empty variant, which writes
    // as null. An integer cannot be cast to a document, nor cast to text by this type.
    const Cast casts[] = {
        {doc, varString, varString, "\"{\\\"a\\\":[1,\\\"\xC3\xA9\\\"]}\""},
        {doc, varUString, varUString, "\"{\\\"a\\\":[1,\\\"\xC3\xA9\\\"]}\""},
        {doc, varInteger, varEmpty, nullptr},
        {TVariant::Integer(1), varString, varEmpty, nullptr},
        {TVariant::UTF8("[1, 2]"), DocVariantVType, DocVariantVType, "[1,2]"},
        {TVariant::Wide(u"{\"b\":1}"), DocVariantVType, DocVariantVType, R"({"b":1})"},
        {TVariant::UTF8("no json"), DocVariantVType, varEmpty, "null"},
        {TVariant::Integer(1), DocVariantVType, varEmpty, nullptr},
    };
    for (const Cast& c : casts) {
        TVariant dest = TVariant::Integer(9);
        if (!c.json) {
            EXPECT_THROW(TDocVariant::CastTo(dest, c.source, c.target), EQulException) << c.target;
            continue;
        }
        TDocVariant::CastTo(dest, c.source, c.target);
        EXPECT_EQ(dest.VType(), c.vtype) << c.json;
        EXPECT_EQ(VariantToJSONText(dest), c.json);
    }
    TVariant cast;
    // Cast from text yields a fast document carrying its kind flag.
    TDocVariant::Cast(cast, TVariant::UTF8("[3]"));
    ASSERT_NE(cast.DocPtr(), nullptr);
    EXPECT_EQ(cast.DocPtr()->VOptions, JSON_OPTIONS_FAST | dvoIsArray);

    // A copy by value of a shared document is a document of its own.
    TVariant copy;
    DocVariantType().CopyByValue(copy, doc);
    copy.DocPtr()->AddValue("b", TVariant::Integer(1));
    EXPECT_EQ(VariantToJSONText(doc), "{\"a\":[1,\"\xC3\xA9\"]}");

    // Compared as JSON text: member order counts.
    const TVariant ab = TDocVariant::NewJSON(R"({"a":1,"b":2})"), ba = TDocVariant::NewJSON(R"({"b":2,"a":1})");
    // Comparison uses the JSON text, so spacing in the source does not count but member order
    // does: {"a":...} sorts before {"b":...}.
    EXPECT_EQ(TDocVariant::Compare(ab, TDocVariant::NewJSON(R"({ "a" : 1, "b":2 })")), 0);
    EXPECT_LT(TDocVariant::Compare(ab, ba), 0);
    EXPECT_GT(TDocVariant::Compare(ba, ab), 0);

    TVariant dest;
    // Writing a variant that holds no document raises.
    EXPECT_EQ(DocError([&] { DocVariantType().ToJSON(*TTextWriter::CreateOwnedStream(), TVariant::Integer(3),
                                                     TTextWriterKind::twJSONEscape); }),
              "Unexpected variant type 3");
    TVariant strict = TDocVariant::NewJSON(R"({"a":1})", 0);
    const TVariant missing[] = {TVariant::UTF8("b")};
    // "Value" with a missing name on a strict document raises rather than returning false.
    EXPECT_EQ(DocError([&] { DocVariantType().DoFunction(dest, strict, "Value", missing); }),
              "[b] property not found");
}

TEST(DocVariantType, CopiesKeepTheirOwnCountAndItems)
{
    // Each edit through the copy b: what a and b hold afterwards. Fast documents
    // share the arrays (a value replaced in place shows through both); others are
    // copied value by value.
    struct Case {
        const char* json;
        uint16_t options;
        std::function<void(TDocVariantData& b)> edit;
        const char* a;
        const char* b;
    };
    // Fast copies share the arrays but keep their own count, so Delete, Init, AddItem, Rename,
    // sorting and Reverse on b leave a as it was, while SetValues replacing an item in place shows
    // in both. With options 0 even SetValues stays in b.
    const Case cases[] = {
        {"[1,2,3]", JSON_OPTIONS_FAST, [](TDocVariantData& b) { b.Delete(0); }, "[1,2,3]", "[2,3]"},
        {R"({"x":1,"y":2})", JSON_OPTIONS_FAST, [](TDocVariantData& b) { b.Init(b.VOptions); }, R"({"x":1,"y":2})",
         "null"},
        {"[1]", JSON_OPTIONS_FAST, [](TDocVariantData& b) { b.AddItem(TVariant::Integer(2)); }, "[1]", "[1,2]"},
        {"[1,2]", JSON_OPTIONS_FAST, [](TDocVariantData& b) { b.SetValues(1, TVariant::Integer(5)); }, "[1,5]", "[1,5]"},
        {R"({"x":1})", JSON_OPTIONS_FAST, [](TDocVariantData& b) { b.Rename({"x"}, {"z"}); }, R"({"x":1})",
         R"({"z":1})"},
        {"[2,1]", JSON_OPTIONS_FAST, [](TDocVariantData& b) { b.SortByValue(); }, "[2,1]", "[1,2]"},
        {R"(["b","a"])", JSON_OPTIONS_FAST, [](TDocVariantData& b) { b.SortByValue(); }, R"(["b","a"])",
         R"(["a","b"])"},
        {R"({"b":"x","a":[1]})", JSON_OPTIONS_FAST, [](TDocVariantData& b) { b.SortByName(); },
         R"({"b":"x","a":[1]})", R"({"a":[1],"b":"x"})"},
        {R"(["x",[1]])", JSON_OPTIONS_FAST, [](TDocVariantData& b) { b.Reverse(); }, R"(["x",[1]])",
         R"([[1],"x"])"},
        {"[1,2]", 0, [](TDocVariantData& b) { b.SetValues(1, TVariant::Integer(5)); }, "[1,2]", "[1,5]"},
        {R"({"x":1})", 0, [](TDocVariantData& b) { b.AddValue("y", TVariant::Integer(2)); }, R"({"x":1})",
         R"({"x":1,"y":2})"},
    };
    for (const Case& c : cases) {
        TVariant a;
        ASSERT_TRUE(ParseJSONToVariant(c.json, a, c.options));
        TVariant b = a;
        // A variant copy always gets its own document object, whatever it shares underneath.
        ASSERT_NE(b.DocPtr(), a.DocPtr());
        c.edit(*b.DocPtr());
        EXPECT_EQ(VariantToJSONText(a), c.a) << c.json;
        EXPECT_EQ(VariantToJSONText(b), c.b) << c.json;
    }

    // The late-bound forms on a copy: Clear, Add and Delete leave the original.
    TVariant a = TDocVariant::NewJSON(R"({"x":1,"y":2})"), b = a, dest;
    const TVariant name[] = {TVariant::UTF8("x")}, pair[] = {TVariant::UTF8("z"), TVariant::Integer(3)};
    DocVariantType().DoFunction(dest, b, "Delete", name);
    DocVariantType().DoFunction(dest, b, "Add", pair);
    EXPECT_EQ(VariantToJSONText(b), R"({"y":2,"z":3})");
    DocVariantType().DoFunction(dest, b, "Clear", {});
    EXPECT_EQ(VariantToJSONText(b), "null");
    EXPECT_EQ(VariantToJSONText(a), R"({"x":1,"y":2})");
    // A copy by value of a fast document has a value array of its own.
    TVariant byValue;
    // CopyByValue gives a value array of its own, so the in-place SetValues does not reach a.
    DocVariantType().CopyByValue(byValue, a);
    byValue.DocPtr()->SetValues(0, TVariant::Integer(5));
    EXPECT_EQ(VariantToJSONText(byValue), R"({"x":5,"y":2})");
    EXPECT_EQ(VariantToJSONText(a), R"({"x":1,"y":2})");
    // A nested fast document changed through the shared value array shows in both.
    TVariant outer = TDocVariant::NewJSON(R"({"in":[1]})"), twin = outer;
    twin.DocPtr()->VValue[0].DocPtr()->AddItem(TVariant::Integer(2));
    EXPECT_EQ(VariantToJSONText(outer), R"({"in":[1,2]})");
}

TEST(DocVariantType, NewForms)
{
    struct Case {
        TVariant value;
        const char* json;
        uint16_t options;
    };
    // New leaves the options at 0 and NewFast gives the fast ones; NewObject and NewArray add only
    // their kind flag, NewJSON the fast options plus the kind.
    const Case cases[] = {
        {TDocVariant::New(), "null", 0},
        {TDocVariant::NewFast(), "null", JSON_OPTIONS_FAST},
        {TDocVariant::NewObject({"a", 1}, dvoNameCaseSensitive), R"({"a":1})", dvoIsObject | dvoNameCaseSensitive},
        {TDocVariant::NewArray({1, "x"}), R"([1,"x"])", dvoIsArray},
        {TDocVariant::NewArray(std::vector<TVariant>{TVariant::Integer(1)}), "[1]", dvoIsArray},
        {TDocVariant::NewArray(std::vector<TVariant>{}), "[]", dvoIsArray},
        {TDocVariant::NewJSON("[1,2]"), "[1,2]", dvoIsArray | JSON_OPTIONS_FAST},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.value.DocPtr(), nullptr) << c.json;
        EXPECT_EQ(c.value.DocPtr()->ToJSON(), c.json);
        EXPECT_EQ(c.value.DocPtr()->VOptions, c.options) << c.json;
    }
    // Text that does not parse gives an empty variant rather than a document.
    EXPECT_EQ(TDocVariant::NewJSON("[1").VType(), varEmpty);

    const TVariant fast = TDocVariant::NewJSON(R"({"a":{"b":1}})");
    // NewUnique copies deeply, so a change to a nested object of the result does not reach the
    // fast source.
    TVariant unique = TDocVariant::NewUnique(fast);
    unique.DocPtr()->GetPVariantByPath("a")->DocPtr()->AddValue("c", TVariant::Integer(2));
    EXPECT_EQ(VariantToJSONText(fast), R"({"a":{"b":1}})");

    TVariant v = TVariant::Integer(3);
    // A variant that holds no document is replaced by an empty fast one; one that already holds a
    // document keeps the same object.
    TDocVariant::IsOfTypeOrNewFast(v);
    ASSERT_NE(v.DocPtr(), nullptr);
    EXPECT_EQ(v.DocPtr()->VOptions, JSON_OPTIONS_FAST);
    TVariant keep = TDocVariant::NewArray({1});
    const TDocVariantData* before = keep.DocPtr();
    TDocVariant::IsOfTypeOrNewFast(keep);
    EXPECT_EQ(keep.DocPtr(), before);
}

TEST(DocVariantType, GetSingleOrDefault)
{
    const TVariant def = TVariant::UTF8("default");
    // Only an array with exactly one item gives that item; two items, no items, an object or a
    // non-document give the default.
    const std::pair<TVariant, const char*> cases[] = {
        {TDocVariant::NewJSON("[7]"), "7"},
        {TDocVariant::NewJSON("[7,8]"), R"("default")"},
        {TDocVariant::NewJSON("[]"), R"("default")"},
        {TDocVariant::NewJSON(R"({"a":7})"), R"("default")"},
        {TVariant::Integer(3), R"("default")"},
    };
    for (const auto& [value, json] : cases)
        EXPECT_EQ(VariantToJSONText(TDocVariant::GetSingleOrDefault(value, def)), json);
}

TEST(DocVariantType, InternedNamesAndValues)
{
    const char* json = R"({"interned member name":"an interned string value","n":1})";
    struct Case {
        uint16_t options;
        bool namesShared, valuesShared;
    };
    // Each flag decides on its own whether two documents parsed from the same text share the
    // member name object or the text value object; the output is the same either way.
    const Case cases[] = {{0, false, false},
                          {dvoInternNames, true, false},
                          {dvoInternValues, false, true},
                          {dvoInternNames | dvoInternValues, true, true}};
    for (const Case& c : cases) {
        const TDocVariantData one = Doc(json, c.options), two = Doc(json, c.options);
        const auto& n1 = one.VName[0].Shared();
        const auto& v1 = one.VValue[0].SharedText();
        EXPECT_EQ(n1 != nullptr && n1 == two.VName[0].Shared(), c.namesShared) << c.options;
        EXPECT_EQ(v1 != nullptr && v1 == two.VValue[0].SharedText(), c.valuesShared) << c.options;
        EXPECT_EQ(two.ToJSON(), json);
    }
    // Values added later, by copy and late binding, share too; numbers stay numbers.
    TVariant doc = TDocVariant::New(dvoInternValues);
    doc.DocPtr()->AddValue("a", TVariant::UTF8("an interned string value"));
    DocVariantType().IntSet(doc, TVariant::UTF8("an interned string value"), "b");
    doc.DocPtr()->AddValue("n", TVariant::Integer(1));
    const TDocVariantData& d = *doc.DocPtr();
    ASSERT_NE(d.VValue[0].SharedText(), nullptr);
    EXPECT_EQ(d.VValue[0].SharedText(), d.VValue[1].SharedText());
    EXPECT_EQ(d.VValue[2].VType(), varInteger);
    TDocVariantData copy;
    // InitCopy with dvoInternValues shares the text with the pool even though the source document
    // was not interned.
    copy.InitCopy(TDocVariant::NewJSON(R"(["an interned string value"])"), dvoInternValues);
    EXPECT_EQ(copy.VValue[0].SharedText(), d.VValue[0].SharedText());

    // Once no document holds a text, cleaning the pool drops it.
    std::weak_ptr<const std::string> watched;
    {
        const TDocVariantData held = Doc(R"({"a":"a text only this document holds"})", dvoInternValues);
        watched = held.VValue[0].SharedText();
        DocVariantType().InternValues().Clean(1);
        EXPECT_FALSE(watched.expired());
    }
    EXPECT_GE(DocVariantType().InternValues().Clean(1), 1);
    EXPECT_TRUE(watched.expired());
}
