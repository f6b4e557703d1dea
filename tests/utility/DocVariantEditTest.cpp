// Document members read with defaults, by sorted names and as enumeration values;
// values added from texts and other documents, deleted by property or name
// prefix, sorted by given comparisons; arrays reduced; members of a name prefix
// written out.

#include "utility/DocVariant.h"
#include "utility/InvokeableVariant.h"
#include "utility/ItemCompare.h"
#include "utility/TextCompare.h"
#include "utility/TypedJson.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qul;

namespace {

// Parses json into a fresh document with the given options. A parse failure is reported together
// with its text, but the test still goes on with whatever the document holds. Options 0 gives the
// strict documents that some cases below use.
TDocVariantData EditDoc(std::string_view json, uint16_t options = JSON_OPTIONS_FAST)
{
    TDocVariantData d;
    EXPECT_TRUE(d.InitJSON(json, options)) << json;
    return d;
}

// Runs f and returns the text of any std::exception it throws, or "no exception" when it returns
// normally. Tables can then compare error messages, and cases that must not throw compare against
// "no exception".
std::string EditError(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no exception";
}

} // namespace

TEST(DocVariantEdit, ReadingWithDefaultsAndSortedNames)
{
    // The names differ in case on purpose: "B" is upper case and is looked up as "b", and "c"
    // holds a stored null rather than being absent.
    const TDocVariantData obj = EditDoc(R"({"a":1,"B":"x","c":null})");
    const TDocVariantData arr = EditDoc("[1,2]");
    const TVariant def = TVariant::UTF8("def");
    // orDefault is the JSON text returned by GetValueOrDefault. orNull and orEmpty are the variant
    // types returned by the other two getters.
    struct Case {
        const TDocVariantData* doc;
        const char* name;
        const char* orDefault;
        uint16_t orNull, orEmpty;
    };
    // A member that is found is returned as is by all three getters, including the stored null of
    // "c". A missing name gives the default, a null or an empty variant. On an array the name "0"
    // does not index an item, so it counts as missing.
    const Case cases[] = {
        {&obj, "a", "1", varInteger, varInteger},
        {&obj, "b", R"("x")", varString, varString}, // names fold case
        {&obj, "c", "null", varNull, varNull},
        {&obj, "zz", R"("def")", varNull, varEmpty},
        {&arr, "0", R"("def")", varNull, varEmpty}, // objects only
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VariantToJSONText(c.doc->GetValueOrDefault(c.name, def)), c.orDefault) << c.name;
        EXPECT_EQ(c.doc->GetValueOrNull(c.name).VType(), c.orNull) << c.name;
        EXPECT_EQ(c.doc->GetValueOrEmpty(c.name).VType(), c.orEmpty) << c.name;
    }

    // Names sorted by the comparison given are searched binarily.
    const TDocVariantData sorted = EditDoc(R"({"Alpha":1,"beta":2,"delta":3,"gamma":4})");
    // compare is the comparison the names are sorted by, which the lookup relies on. A nullptr in
    // found means the lookup must fail.
    struct Sorted {
        const char* name;
        TDocNameCompare compare;
        const char* found; // nullptr: missing
    };
    // "Alpha" comes first under both comparisons, since 'A' (65) is below 'b' (98), so every row's
    // binary search is valid. "BETA" misses under the case-sensitive StrCompA. With a nullptr
    // comparison it is still found, folding case as in the rows above.
    const Sorted lookups[] = {
        {"beta", StrCompA, "2"},  {"gamma", StrCompA, "4"}, {"Alpha", StrCompA, "1"},
        {"BETA", StrICompA, "2"}, {"BETA", StrCompA, nullptr}, {"epsilon", StrICompA, nullptr},
        {"BETA", nullptr, "2"},
    };
    for (const Sorted& s : lookups) {
        const TVariant* v = sorted.GetVarData(s.name, s.compare);
        EXPECT_EQ(v ? VariantToJSONText(*v) : "missing", s.found ? s.found : "missing") << s.name;
    }
    int32_t i = 0;
    EXPECT_TRUE(sorted.GetAsInteger("delta", i, StrCompA) && i == 3);
    TVariant v;
    // obj was made with the default fast options, so a missing name only returns false here.
    EXPECT_FALSE(obj.RetrieveValueOrRaise("b", v, true)); // case-sensitive: missing, null
    EXPECT_EQ(v.VType(), varNull);
    // Options 0 makes the document raise instead, with a message that quotes the name asked for.
    EXPECT_EQ(EditError([&] { EditDoc(R"({"a":1})", 0).RetrieveValueOrRaise("A", v, true); }),
              "[A] property not found");
    std::string name;
    // Names are kept as written, so index 1 gives "B" even though lookups fold case.
    obj.RetrieveNameOrRaise(1, name);
    EXPECT_EQ(name, "B");
}

TEST(DocVariantEdit, EnumerationValues)
{
    // Ordinals follow the order of the names: ecRed 0, ecGreen 1, ecBlue 2.
    const TEnumTypeInfo colours{"TEditColour", {"ecRed", "ecGreen", "ecBlue"}};
    struct Case {
        const char* json;
        bool deleteFound;
        int ordinal; // -1: not found
        const char* after;
    };
    // "Blue" still maps to ordinal 2, and with deleteFound the matched member is removed. Unknown
    // text ("purple") or a missing "c" returns false, leaves the document unchanged even with
    // deleteFound, and ordinal stays -1.
    const Case cases[] = {
        {R"({"c":"ecGreen","x":1})", false, 1, R"({"c":"ecGreen","x":1})"},
        {R"({"c":"Blue","x":1})", true, 2, R"({"x":1})"},
        {R"({"c":"purple"})", true, -1, R"({"c":"purple"})"},
        {R"({"d":"Red"})", true, -1, R"({"d":"Red"})"},
    };
    for (const Case& c : cases) {
        TDocVariantData d = EditDoc(c.json);
        int ordinal = -1;
        EXPECT_EQ(d.GetValueEnumerate("c", colours, ordinal, c.deleteFound), c.ordinal >= 0) << c.json;
        EXPECT_EQ(ordinal, c.ordinal) << c.json;
        EXPECT_EQ(d.ToJSON(), c.after);
    }
}

TEST(DocVariantEdit, SearchingItems)
{
    // "x" sits at index 1 and "X" at index 3. Two objects have id 2, at indexes 2 and 4, so "first
    // match" cases can be told apart.
    const TDocVariantData rows = EditDoc(R"([{"id":1,"n":"a"},"x",{"id":2,"n":"B"},"X",{"id":2,"n":"c"}])");
    struct Value {
        TVariant value;
        bool caseInsensitive;
        int start, index;
    };
    // Case-sensitive from 0 finds 1. From 2 nothing matches, since only "X" follows.
    // Case-insensitive from 2 finds 3. A start of -5 still finds index 1.
    const Value values[] = {
        {TVariant::UTF8("x"), false, 0, 1}, {TVariant::UTF8("x"), false, 2, -1}, {TVariant::UTF8("x"), true, 2, 3},
        {TVariant::UTF8("q"), true, 0, -1}, {TVariant::UTF8("x"), false, -5, 1},
    };
    for (const Value& c : values)
        EXPECT_EQ(rows.SearchItemByValue(c.value, c.caseInsensitive, c.start), c.index) << c.start;

    TVariant item;
    // false matches case-insensitively, so "b" finds the item holding "B".
    EXPECT_TRUE(rows.GetItemByProp("n", "b", false, item));
    EXPECT_EQ(VariantToJSONText(item), R"({"id":2,"n":"B"})");
    // A failed search leaves item empty rather than keeping the earlier match.
    EXPECT_FALSE(rows.GetItemByProp("n", "b", true, item));
    EXPECT_EQ(item.VType(), varEmpty);
    const TDocVariantData* doc = nullptr;
    // The text "2" matches the integer id 2, and the pointer refers to the first such item, index
    // 2.
    EXPECT_TRUE(rows.GetDocVariantByProp("id", "2", true, doc));
    EXPECT_EQ(doc->ToJSON(), R"({"id":2,"n":"B"})");
    const TDocVariantData obj = EditDoc(R"({"id":2})");
    // Searches by property work on arrays only, so an object document fails both calls.
    EXPECT_FALSE(obj.GetItemByProp("id", "2", true, item)); // arrays only
    EXPECT_FALSE(obj.GetDocVariantByProp("id", "2", true, doc));
    // The property name comes from the format "%" filled with its argument "n". The item with n
    // equal to "c" is at index 4.
    EXPECT_EQ(rows.SearchItemByProp("%", std::initializer_list<TVarRec>{"n"}, "c", true), 4);

    TDocVariantData deleting = rows;
    // Only the first match (index 2) is deleted: the later item with id 2 stays. A search with no
    // match returns false and changes nothing.
    EXPECT_TRUE(deleting.DeleteByProp("id", "2", true));
    EXPECT_FALSE(deleting.DeleteByProp("id", "9", true));
    EXPECT_EQ(deleting.ToJSON(), R"([{"id":1,"n":"a"},"x","X",{"id":2,"n":"c"}])");
}

TEST(DocVariantEdit, AddingFromTextsAndDocuments)
{
    struct Text {
        const char* text;
        bool allowDouble;
        const char* json;
    };
    // Integers and plain decimals become numbers. An exponent stays text unless allowDouble is
    // set, in which case "1e3" becomes 1000. A leading zero ("012") and the empty text stay
    // strings.
    const Text texts[] = {
        {"12", false, "12"},          {"1.5", false, "1.5"},      {"1e3", false, R"("1e3")"},
        {"1e3", true, "1000"},        {"abc", false, R"("abc")"}, {"012", false, R"("012")"},
        {"", false, R"("")"},
    };
    for (const Text& t : texts) {
        TDocVariantData obj, arr;
        obj.InitFast();
        arr.InitFast();
        // Each call adds to a fresh document, so both return index 0.
        EXPECT_EQ(obj.AddValueFromText("v", t.text, false, t.allowDouble), 0);
        EXPECT_EQ(arr.AddItemFromText(t.text, t.allowDouble), 0);
        EXPECT_EQ(VariantToJSONText(obj.Values(0)), t.json) << t.text;
        EXPECT_EQ(VariantToJSONText(arr.Values(0)), t.json) << t.text;
    }
    TDocVariantData d = EditDoc(R"({"a":1})", dvoCheckForDuplicatedNames);
    // An empty name is refused with -1.
    EXPECT_EQ(d.AddValueFromText("", "1"), -1);
    // The update flag finds "a" from "A", replaces its value and returns its index, 0, keeping the
    // stored name "a".
    EXPECT_EQ(d.AddValueFromText("A", "2", true), 0); // updates
    // Without updating, a duplicated name raises with the calling method's name. Neither failed
    // call changes the stored 2.
    EXPECT_EQ(EditError([&] { d.AddValueFromText("a", "3"); }), "AddValueFromText: Duplicated [a] name");
    EXPECT_EQ(EditError([&] { d.AddValue("a", TVariant::Integer(3)); }), "AddValue: Duplicated [a] name");
    EXPECT_EQ(d.ToJSON(), R"({"a":2})");
    TDocVariantData items;
    // AddItemText works on a document never initialized and stores the text as a string without
    // parsing it.
    items.AddItemText("12");
    EXPECT_EQ(items.ToJSON(), R"(["12"])");

    bool added = false;
    // A new member gets index 1 and sets added.
    EXPECT_EQ(d.AddOrUpdateValue("b", TVariant::Integer(1), &added), 1);
    EXPECT_TRUE(added);
    // The same name returns the same index with added false. With the fourth argument true the old
    // value 1 is kept.
    EXPECT_EQ(d.AddOrUpdateValue("b", TVariant::Integer(2), &added, true), 1);
    EXPECT_FALSE(added);
    EXPECT_EQ(d.ToJSON(), R"({"a":2,"b":1})");
    // UTF-16 texts are stored as UTF-8 texts unless owned.
    d.AddValue("w", TVariant::Wide(u"w"));
    d.AddValue("o", TVariant::Wide(u"o"), true);
    EXPECT_EQ(d.Value("w").VType(), varString);
    EXPECT_EQ(d.Value("o").VType(), varUString);

    struct From {
        const char* into;
        const char* from;
        const char* json;
    };
    // Array into array appends, and object into object adds members. Mismatched kinds leave the
    // target unchanged. A null target takes the source object. An empty from adds the document to
    // itself, doubling [1,2] to [1,2,1,2].
    const From froms[] = {
        {"[1]", "[2,3]", "[1,2,3]"},          {R"({"a":1})", R"({"b":2})", R"({"a":1,"b":2})"},
        {"[1]", R"({"b":2})", "[1]"},         {R"({"a":1})", "[2]", R"({"a":1})"},
        {"null", R"({"b":2})", R"({"b":2})"}, {"[1,2]", "", "[1,2,1,2]"}, // "": the document itself
    };
    for (const From& f : froms) {
        TVariant into = TDocVariant::NewJSON(f.into);
        into.DocPtr()->AddFrom(*f.from ? TDocVariant::NewJSON(f.from) : into);
        EXPECT_EQ(VariantToJSONText(into), f.json) << f.into << " " << f.from;
    }
    TDocVariantData merged = EditDoc(R"({"a":1,"b":2})");
    // Existing "b" is overwritten and "c" added. With true, existing "a" stays 1 while the new "d"
    // is still added.
    merged.AddOrUpdateFrom(TDocVariant::NewJSON(R"({"b":3,"c":4})"));
    EXPECT_EQ(merged.ToJSON(), R"({"a":1,"b":3,"c":4})");
    merged.AddOrUpdateFrom(TDocVariant::NewJSON(R"({"a":5,"d":6})"), true);
    EXPECT_EQ(merged.ToJSON(), R"({"a":1,"b":3,"c":4,"d":6})");
    // An array source raises with this message.
    EXPECT_EQ(EditError([&] { merged.AddOrUpdateFrom(TDocVariant::NewJSON("[1]")); }), "_Safe(dvObject)?");

    TDocVariantData picked;
    picked.InitFast();
    // Paths are looked up with dots and stored under the full path text. "x" and "a.b.z", which
    // goes through the number 1, are skipped. The empty object at "a.e" is written as null.
    picked.AddByPath(EditDoc(R"({"a":{"b":1,"e":{}},"c":[2]})"), {"a.b", "c", "a.e", "x", "a.b.z"});
    EXPECT_EQ(picked.ToJSON(), R"({"a.b":1,"c":[2],"a.e":null})");
    // A strict source (missing members raise when read) gives the same: a path
    // it lacks is skipped and the later paths are still added.
    TDocVariantData strictPicked;
    strictPicked.InitFast();
    // "c.5" is past the end of the array, and "n.x" goes through a number. "c.0" indexes the
    // array, giving 2. "a._count" gives 2, the member count of a. "A.B" finds a.b despite case and
    // keeps the key as asked.
    strictPicked.AddByPath(EditDoc(R"({"a":{"b":1,"e":{}},"c":[2],"n":5})", 0),
                           {"a.b", "a.zz", "zz.b", "c.5", "c.0", "a.e", "n.x", "a._count", "A.B"});
    EXPECT_EQ(strictPicked.ToJSON(), R"({"a.b":1,"c.0":2,"a.e":null,"a._count":2,"A.B":1})");
}

TEST(DocVariantEdit, DeletingByNamePrefix)
{
    const std::string longPrefix(300, 'p');
    struct Case {
        std::string json;
        std::string prefix;
        int deleted;
        const char* after;
    };
    // The prefix folds case, so "ab" removes "abc" and "ABd" but not the shorter "a". An empty
    // prefix removes everything. On an array nothing is removed and 0 is returned. The last name
    // is 248 'p' bytes followed by 'x', which matches the 300-byte prefix cut to 248.
    const Case cases[] = {
        {R"({"abc":1,"ABd":2,"x":3,"a":4})", "ab", 2, R"({"x":3,"a":4})"},
        {R"({"abc":1})", "", 1, "{}"},
        {R"({"abc":1})", "abcd", 0, R"({"abc":1})"},
        {"[1,2]", "a", 0, "[1,2]"},
        // Only the first 248 bytes of a prefix count.
        {"{\"" + std::string(248, 'p') + "x\":1,\"q\":2}", longPrefix, 1, R"({"q":2})"},
    };
    for (const Case& c : cases) {
        TDocVariantData d = EditDoc(c.json);
        EXPECT_EQ(d.DeleteByStartName(c.prefix), c.deleted) << c.json;
        EXPECT_EQ(d.ToJSON(), c.after);
    }
}

TEST(DocVariantEdit, SortingWithComparisons)
{
    struct Case {
        const char* json;
        std::function<void(TDocVariantData&)> sort;
        const char* sorted;
    };
    // By default names compare case-insensitively: b and B tie and stay in their first order.
    // StrCompA puts B (66) before a and b. Default value sorting is case-sensitive, and
    // CompareVariantItemsI ties b with B. Sorting an object by value moves names with their
    // values. SortArrayByField("n") alone gives b, a, B. With the case-insensitive comparison and
    // true it gives a, b, B.
    const Case cases[] = {
        {R"({"b":1,"B":2,"a":3})", [](TDocVariantData& d) { d.SortByName(); }, R"({"a":3,"b":1,"B":2})"},
        {R"({"b":1,"B":2,"a":3})", [](TDocVariantData& d) { d.SortByName(StrCompA); }, R"({"B":2,"a":3,"b":1})"},
        {R"(["b","B","a"])", [](TDocVariantData& d) { d.SortByValue(); }, R"(["B","a","b"])"},
        {R"(["b","B","a"])", [](TDocVariantData& d) { d.SortByValue(CompareVariantItemsI); }, R"(["a","b","B"])"},
        {R"({"x":"b","y":"a"})", [](TDocVariantData& d) { d.SortByValue(); }, R"({"y":"a","x":"b"})"},
        {R"([{"n":"b"},{"n":"B"},{"n":"a"}])",
         [](TDocVariantData& d) { d.SortArrayByField("n", CompareVariantItemsI, true); },
         R"([{"n":"a"},{"n":"b"},{"n":"B"}])"},
        {R"([{"n":"b"},{"n":"B"},{"n":"a"}])", [](TDocVariantData& d) { d.SortArrayByField("n"); },
         R"([{"n":"b"},{"n":"a"},{"n":"B"}])"},
        // The member found through the names sorted by nameCompare; a missing one counts as null.
        {R"([{"a":0,"n":2},{"a":0,"n":1},{"a":0}])",
         [](TDocVariantData& d) { d.SortArrayByField("n", nullptr, true, StrCompA); },
         R"([{"a":0},{"a":0,"n":1},{"a":0,"n":2}])"},
    };
    for (const Case& c : cases) {
        TDocVariantData d = EditDoc(c.json);
        c.sort(d);
        EXPECT_EQ(d.ToJSON(), c.sorted) << c.json;
    }
}

TEST(DocVariantEdit, ReducingToAnArray)
{
    // The rows mix items without "id", a bare number and an "id" holding an object.
    const TDocVariantData rows = EditDoc(R"([{"id":1},{"x":2},{"id":3},5,{"id":{"deep":4}}])");
    TDocVariantData result;
    // Only objects with "id" contribute, in order. A nested object value is taken whole.
    rows.ReduceAsArray("id", result);
    EXPECT_EQ(result.ToJSON(), R"([1,3,{"deep":4}])");
    // Each call replaces result rather than appending. This filter drops the item whose "id" is an
    // object.
    rows.ReduceAsArray("id", result, [](const TDocVariantData& item) {
        return item.Count() == 1 && !item.GetAsDocVariantSafe("id").Count();
    });
    EXPECT_EQ(result.ToJSON(), "[1,3]");
    rows.ReduceAsArray("id", result,
                       [](const TVariant& value) { return value.VType() == varInteger && value.AsInt64Bits() > 1; });
    EXPECT_EQ(result.ToJSON(), "[3]");
    // An object source leaves result null, replacing the earlier [3].
    EditDoc(R"({"id":1})").ReduceAsArray("id", result);
    EXPECT_EQ(result.ToJSON(), "null");

    // A handler that empties the document: what it accepted is what it was given.
    for (const bool byItem : {true, false}) {
        // The text is long enough to be held on the heap. Reset must then not take away the value
        // already handed to result.
        TDocVariantData changing = EditDoc(R"([{"id":"first long enough to live on the heap"},{"id":2}])");
        const auto empty = [&] {
            changing.Reset();
            return true;
        };
        if (byItem)
            changing.ReduceAsArray("id", result, [&](const TDocVariantData&) { return empty(); });
        else
            changing.ReduceAsArray("id", result, [&](const TVariant&) { return empty(); });
        // The handler accepts the first value and empties the document, so result holds that one
        // text unharmed and nothing from the second item.
        EXPECT_EQ(result.ToJSON(), R"(["first long enough to live on the heap"])") << byItem;
    }
}

TEST(DocVariantOutput, MembersOfANamePrefix)
{
    const TDocVariantData d = EditDoc(R"({"ab":1,"Abc":"x","c":2,"ab d":3})");
    // The prefix folds case, so "Abc" is included. "ab d" matches too, while "c" does not. No
    // match gives "{}".
    EXPECT_EQ(d.GetJsonByStartName("ab"), R"({"ab":1,"Abc":"x","ab d":3})");
    EXPECT_EQ(d.GetJsonByStartName("zz"), "{}");
    // Extended JSON leaves a plain name unquoted but quotes "ab d", which contains a space.
    EXPECT_EQ(EditDoc(R"({"ab":1,"ab d":3})", dvoSerializeAsExtendedJson).GetJsonByStartName("A"),
              R"({ab:1,"ab d":3})");
    EXPECT_EQ(EditDoc("[1]").GetJsonByStartName("a"), "null");

    struct Case {
        const char* prefix;
        bool trim;
        const char* json;
    };
    // With trim the prefix is cut from each name: "ab" becomes an empty name and "Abc" becomes
    // "c". An empty prefix takes every member.
    const Case cases[] = {
        {"ab", false, R"({"ab":1,"Abc":"x","ab d":3})"},
        {"ab", true, R"({"":1,"c":"x"," d":3})"},
        {"", true, R"({"ab":1,"Abc":"x","c":2,"ab d":3})"},
        {"q", false, "{}"},
    };
    for (const Case& c : cases) {
        // v starts as an integer, so every case shows the call replacing it, even when nothing
        // matches.
        TVariant v = TVariant::Integer(1);
        d.GetValuesByStartName(c.prefix, c.trim, v);
        EXPECT_EQ(VariantToJSONText(v), c.json) << c.prefix;
    }
    TVariant none;
    EditDoc("[1]").GetValuesByStartName("a", false, none);
    EXPECT_EQ(none.VType(), varNull);

    // The two texts are written before and after the JSON.
    EXPECT_EQ(d.ToJSON("data=", ";"), R"(data={"ab":1,"Abc":"x","c":2,"ab d":3};)");
    EXPECT_EQ(EditDoc("[1]").ToJSON("[", "]", TTextWriterJSONFormat::jsonCompact), "[[1]]");
    // A document of no kind is null in every layout.
    for (auto f : {TTextWriterJSONFormat::jsonCompact, TTextWriterJSONFormat::jsonHumanReadable,
                   TTextWriterJSONFormat::jsonUnquotedPropName})
        EXPECT_EQ(TDocVariantData().ToJSON(f), "null");
}

TEST(DocVariantOutput, ArgumentLists)
{
    const TDocVariantData arr = EditDoc(R"([1,"x",{"a":2}])");
    // One record is made per item.
    const std::vector<TVarRec> args = arr.ToArrayOfConst();
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[2].VariantValue(), &arr.VValue[2]); // refers to the stored value
    // Each % takes the next item in order, and the object is written as JSON.
    EXPECT_EQ(FormatUTF8("%-%-%", args), R"(1-x-{"a":2})");
    // Only arrays can be turned into argument lists. An object raises, while an undefined document
    // gives an empty list.
    EXPECT_EQ(EditError([] { EditDoc(R"({"a":1})").ToArrayOfConst(); }), "ToArrayOfConst expects a dvArray");
    TDocVariantData undefined;
    EXPECT_TRUE(undefined.ToArrayOfConst().empty());
}
