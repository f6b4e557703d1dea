// Documents that would hold themselves, and documents nested deeper than JSON
// allows: adding is refused, writing stops at the depth limit, long paths build
// and free without running out of stack.

#include "utility/DocVariant.h"
#include "utility/FormatUTF8.h"
#include "utility/InvokeableVariant.h"
#include "utility/Json.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <pthread.h>

using namespace qul;

namespace {

std::string SafetyError(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no exception";
}

std::string SegmentPath(int segments)
{
    std::string path = "a";
    for (int i = 1; i < segments; ++i)
        path += ".a";
    return path;
}

// Runs f on a thread with a stack of the given size (a stack overflow there is
// a crash of the test); what f throws is thrown again here.
void RunOnStack(size_t bytes, const std::function<void()>& f)
{
    struct Job {
        const std::function<void()>* Work;
        std::exception_ptr Error;
    } job{&f, nullptr};
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
    pthread_t thread;
    const int created = pthread_create(
        &thread, &attr,
        [](void* p) -> void* {
            auto* j = static_cast<Job*>(p);
            try {
                (*j->Work)();
            } catch (...) {
                j->Error = std::current_exception();
            }
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attr);
    ASSERT_EQ(created, 0);
    pthread_join(thread, nullptr);
    if (job.Error)
        std::rethrow_exception(job.Error);
}

} // namespace

TEST(DocVariantSafety, ADocumentIsNotAddedIntoItself)
{
    // Every way of storing a value: fast documents share, so each would make a cycle.
    struct Store {
        const char* name;
        std::function<void(TVariant& into, const TVariant& value)> store;
    };
    const Store stores[] = {
        {"AddValue", [](TVariant& d, const TVariant& v) { d.DocPtr()->AddValue("me", v); }},
        {"AddOrUpdateValue", [](TVariant& d, const TVariant& v) { d.DocPtr()->AddOrUpdateValue("me", v); }},
        {"AddItem", [](TVariant& d, const TVariant& v) { d.DocPtr()->AddItem(v); }},
        {"IntSet", [](TVariant& d, const TVariant& v) { DocVariantType().IntSet(d, v, "me"); }},
        {"AddNameValues", [](TVariant& d, const TVariant& v) { d.DocPtr()->AddNameValues(std::initializer_list<TVarRec>{"me", v}); }},
        {"AddItems", [](TVariant& d, const TVariant& v) { d.DocPtr()->AddItems(std::initializer_list<TVarRec>{v}); }},
        {"DoFunction Add", [](TVariant& d, const TVariant& v) {
             TVariant dest;
             const TVariant args[] = {v};
             DocVariantType().DoFunction(dest, d, "Add", args);
         }},
    };
    // A copy of a fast document shares its arrays, but a new member or item makes
    // the receiving document's arrays its own first: the copy keeps what the
    // document held before, and nothing holds itself.
    for (const Store& s : stores) {
        const bool item = std::string_view(s.name).find("Item") != std::string_view::npos ||
                          std::string_view(s.name) == "DoFunction Add";
        TVariant self = TDocVariant::NewFast();
        s.store(self, self);
        EXPECT_EQ(VariantToJSONText(self), item ? "[null]" : R"({"me":null})") << s.name;

        // Indirectly: a holds b, then b takes a.
        TVariant a = TDocVariant::NewFast(), b = TDocVariant::NewFast();
        s.store(a, b);
        s.store(b, a);
        EXPECT_EQ(VariantToJSONText(b), item ? "[[null]]" : R"({"me":{"me":null}})") << s.name;
        EXPECT_EQ(VariantToJSONText(a), item ? "[null]" : R"({"me":null})") << s.name;
    }
    // A value replaced in place goes into the arrays the copies share: a copy of
    // the document itself (or of one sharing its arrays) would hold them.
    TVariant arr = TDocVariant::NewJSON("[1]");
    EXPECT_EQ(SafetyError([&] { arr.DocPtr()->SetValues(0, arr); }), "A document cannot hold itself");
    EXPECT_EQ(VariantToJSONText(arr), "[1]");
    TVariant obj = TDocVariant::NewJSON(R"({"me":1})"), twin = obj;
    EXPECT_EQ(SafetyError([&] { obj.DocPtr()->AddOrUpdateValue("me", twin); }), "A document cannot hold itself");
    EXPECT_EQ(SafetyError([&] { DocVariantType().IntSet(obj, twin, "me"); }), "A document cannot hold itself");
    TVariant outer = TDocVariant::NewFast();
    outer.DocPtr()->AddValue("in", twin);
    EXPECT_EQ(SafetyError([&] { obj.DocPtr()->SetValues(0, outer); }), "A document cannot hold itself");
    EXPECT_EQ(VariantToJSONText(obj), R"({"me":1})");
    // A slot beyond one holder's count is still in the shared array: a copy that
    // sees fewer items hides nothing.
    TVariant a = TDocVariant::NewJSON("[1]"), x = TDocVariant::NewJSON("[0,0]");
    TVariant y = x;
    y.DocPtr()->SetCount(1);
    x.DocPtr()->SetValues(1, a);
    EXPECT_EQ(SafetyError([&] { a.DocPtr()->SetValues(0, y); }), "A document cannot hold itself");
    EXPECT_EQ(VariantToJSONText(a), "[1]");
    y.DocPtr()->SetCount(2);
    EXPECT_EQ(VariantToJSONText(y), "[0,[1]]");

    // Documents without dvoValueCopiedByReference take a copy of themselves.
    TVariant plain = TDocVariant::NewJSON(R"({"a":1})", 0);
    plain.DocPtr()->AddValue("me", plain);
    EXPECT_EQ(VariantToJSONText(plain), R"({"a":1,"me":{"a":1}})");
    // A copy held by another document shares the arrays: a value changed in place
    // shows through both holders, a new member only through its own.
    TVariant shared = TDocVariant::NewJSON(R"({"x":1})"), holder = TDocVariant::NewFast();
    holder.DocPtr()->AddValue("s", shared);
    shared.DocPtr()->SetValues(0, TVariant::Integer(7));
    shared.DocPtr()->AddValue("y", TVariant::Integer(2));
    EXPECT_EQ(VariantToJSONText(holder), R"({"s":{"x":7}})");
    EXPECT_EQ(VariantToJSONText(shared), R"({"x":7,"y":2})");
}

TEST(DocVariantSafety, LateBoundReadsIntoTheirSource)
{
    // The destination is the variant read from: the member replaces the document.
    for (const uint16_t options : {uint16_t(0), JSON_OPTIONS_FAST}) {
        const std::string json = R"({"a":{"b":[1,2]},"c":3})";
        const TVariant name = TVariant::UTF8("a"), index = TVariant::Integer(1);
        TVariant v = TDocVariant::NewJSON(json, options);
        EXPECT_TRUE(DocVariantType().GetProperty(v, v, u"a")) << options;
        EXPECT_EQ(VariantToJSONText(v), R"({"b":[1,2]})") << options;
        v = TDocVariant::NewJSON(json, options);
        EXPECT_TRUE(DocVariantType().DoFunction(v, v, "Value", {&name, 1})) << options;
        EXPECT_EQ(VariantToJSONText(v), R"({"b":[1,2]})") << options;
        v = TDocVariant::NewJSON(json, options);
        EXPECT_TRUE(DocVariantType().DoFunction(v, v, "_", {&index, 1})) << options;
        EXPECT_EQ(VariantToJSONText(v), "3") << options;
        v = TDocVariant::NewJSON(json, options);
        DocVariantType().Lookup(v, v, "a.b");
        EXPECT_EQ(VariantToJSONText(v), "[1,2]") << options;
    }
}

TEST(DocVariantSafety, WritingStopsAtTheDepthLimit)
{
    // A cycle made behind the document's back: the writer refuses instead of
    // running out of stack.
    TVariant v = TDocVariant::NewFast();
    v.DocPtr()->AddValue("me", TVariant::Null());
    v.DocPtr()->VValue[0] = v;
    EXPECT_EQ(SafetyError([&] { VariantToJSONText(v); }), "JSON nesting deeper than 512 levels");
    v.DocPtr()->VValue[0].Clear(); // break the cycle so the document is freed

    // JSON_MAX_DEPTH levels write and read back; one more is refused.
    for (const int depth : {JSON_MAX_DEPTH, JSON_MAX_DEPTH + 1}) {
        TDocVariantData d;
        d.InitObjectFromPath(SegmentPath(depth), TVariant::Integer(5));
        if (depth <= JSON_MAX_DEPTH) {
            TDocVariantData back;
            EXPECT_TRUE(back.InitJSON(d.ToJSON()));
            EXPECT_EQ(back.ToJSON(), d.ToJSON());
        } else {
            EXPECT_EQ(SafetyError([&] { d.ToJSON(); }), "JSON nesting deeper than 512 levels");
        }
    }
}

TEST(DocVariantSafety, LongPathsBuildWithoutRecursion)
{
    const std::string path = SegmentPath(200000);
    TDocVariantData d;
    d.InitObjectFromPath(path, TVariant::Integer(5), JSON_OPTIONS_FAST);
    TVariant found;
    ASSERT_TRUE(d.GetValueByPath(path, found));
    EXPECT_EQ(VariantToJSONText(found), "5");
    EXPECT_THROW(d.ToJSON(), EQulException);

    TDocVariantData none;
    none.InitObjectFromPath("", TVariant::Integer(5));
    EXPECT_EQ(none.ToJSON(), "null");
    EXPECT_EQ(none.Kind(), TDocVariantKind::dvUndefined);
}

// Every way of copying a document goes level by level: 100,000 levels copy and
// free on a stack of 8 MB (the usual main-thread limit), also under the
// sanitizers' larger frames.
TEST(DocVariantSafety, DeepDocumentsCopyWithoutRecursion)
{
    RunOnStack(size_t(8) << 20, [] {
        const std::string path = SegmentPath(100000);
        TDocVariantData built;
        built.InitObjectFromPath(path, TVariant::Integer(5)); // copied by value, not shared
        const TVariant deep = TVariant::Doc(std::move(built));

        TVariant copy = deep; // a variant copy, as AddValue and the arrays make
        *copy.DocPtr()->GetPVariantByPath(path) = TVariant::Integer(6);
        TDocVariantData unique;
        unique.InitCopy(deep, dvoNameCaseSensitive);
        *unique.GetPVariantByPath(path) = TVariant::Integer(7);

        const struct {
            const TDocVariantData* doc;
            std::string path;
            const char* value;
        } seen[] = {{deep.DocPtr(), path, "5"},
                    {copy.DocPtr(), path, "6"},
                    {&unique, path, "7"}};
        for (const auto& s : seen) {
            TVariant found;
            ASSERT_TRUE(s.doc->GetValueByPath(s.path, found)) << s.value;
            EXPECT_EQ(VariantToJSONText(found), s.value);
        }
        // InitCopy keeps its options down to the last level.
        const TDocVariantData* last = &unique;
        for (int i = 1; i < 100000; ++i)
            last = last->GetPVariantByPath("a")->DocPtr();
        EXPECT_EQ(last->VOptions, dvoIsObject | dvoNameCaseSensitive);
    });
}

// A shared document made to hold itself behind the documents' back: a deep copy
// refuses it instead of copying without end.
TEST(DocVariantSafety, ADeepCopyRefusesADocumentInsideItself)
{
    TVariant v = TDocVariant::NewFast();
    v.DocPtr()->AddValue("me", TVariant::Null());
    v.DocPtr()->VValue[0] = v;
    TDocVariantData copy;
    EXPECT_EQ(SafetyError([&] { copy.InitCopy(v, 0); }), "A document cannot hold itself");
    v.DocPtr()->VValue[0].Clear(); // break the cycle so the document is freed
}

// Reducing nested arrays and merging nested objects go down one level per
// call: documents built deeper than JSON allows are refused, not a stack overflow.
TEST(DocVariantSafety, ReducingAndMergingStopAtTheDepthLimit)
{
    RunOnStack(size_t(8) << 20, [] {
        for (const int depth : {JSON_MAX_DEPTH - 1, 100000}) {
            SCOPED_TRACE(depth);
            const bool refused = depth > JSON_MAX_DEPTH;
            // [[...[{"a":1}]...]], built from the outside in
            TVariant arrays = TDocVariant::NewFast();
            TDocVariantData* inner = arrays.DocPtr();
            for (int i = 0; i < depth; ++i) {
                inner->AddItem(TDocVariant::NewFast());
                inner = inner->VValue[0].DocPtr();
            }
            inner->AddValue("a", TVariant::Integer(1));
            TDocVariantData reduced;
            EXPECT_EQ(SafetyError([&] { arrays.DocPtr()->Reduce({"a"}, false, reduced); }),
                      refused ? "JSON nesting deeper than 512 levels" : "no exception");

            TDocVariantData mine;
            mine.InitObjectFromPath(SegmentPath(depth), TVariant::Integer(5));
            TDocVariantData theirs;
            theirs.InitObjectFromPath(SegmentPath(depth), TVariant::Integer(6));
            EXPECT_EQ(SafetyError([&] { mine.AddOrUpdateObject(TVariant::Doc(std::move(theirs)), false, true); }),
                      refused ? "JSON nesting deeper than 512 levels" : "no exception");
            if (!refused) {
                TVariant found;
                ASSERT_TRUE(mine.GetValueByPath(SegmentPath(depth), found));
                EXPECT_EQ(VariantToJSONText(found), "6");
            }
        }
    });
}

TEST(DocVariantSafety, ArgumentsTakenFromTheDocumentItself)
{
    // Each edit gets a name, text, value or result that lives in the document it
    // changes; growing, deleting or clearing must not pull it away mid-way.
    struct Case {
        const char* name;
        const char* json;
        std::function<void(TVariant& v, TDocVariantData& d)> edit;
        const char* expected;
    };
    const Case cases[] = {
        {"AddValue own name", R"({"a":1})",
         [](TVariant&, TDocVariantData& d) { d.AddValue(d.Names(0), TVariant::Integer(2)); }, R"({"a":1,"a":2})"},
        {"AddValueFromText own name", R"({"a":1})",
         [](TVariant&, TDocVariantData& d) { d.AddValueFromText(d.Names(0), "2"); }, R"({"a":1,"a":2})"},
        {"AddOrUpdateObject from a member", R"({"settings":{"settings":0,"width":5}})",
         [](TVariant&, TDocVariantData& d) {
             const TVariant* p = nullptr;
             ASSERT_TRUE(d.GetAsPVariant("settings", p));
             d.AddOrUpdateObject(*p);
         },
         R"({"settings":0,"width":5})"},
        {"AddOrUpdateFrom a member", R"({"a":{"a":1,"b":2}})",
         [](TVariant&, TDocVariantData& d) { d.AddOrUpdateFrom(d.VValue[0]); }, R"({"a":1,"b":2})"},
        {"DeleteByStartName own name", R"({"e1":1,"d":2,"e":3})",
         [](TVariant&, TDocVariantData& d) { EXPECT_EQ(d.DeleteByStartName(d.Names(1)), 1); }, R"({"e1":1,"e":3})"},
        {"DeleteByValue own value", "[5,1,5,7,5]",
         [](TVariant&, TDocVariantData& d) { EXPECT_EQ(d.DeleteByValue(d.VValue[2]), 3); }, "[1,7]"},
        {"AddNameValues own names", R"({"a":1})",
         [](TVariant&, TDocVariantData& d) {
             const std::string& a = d.Names(0);
             d.AddNameValues(std::initializer_list<TVarRec>{a.c_str(), 2, a.c_str(), 3});
         },
         R"({"a":1,"a":2,"a":3})"},
        {"AddItems own items", R"([1,"x"])",
         [](TVariant&, TDocVariantData& d) {
             const std::vector<TVarRec> items = d.ToArrayOfConst();
             d.AddItems(TVarRecs(items.data(), items.size()));
         },
         R"([1,"x",1,"x"])"},
        {"InitArray from own items", R"([1,"x"])",
         [](TVariant&, TDocVariantData& d) {
             const std::vector<TVarRec> items = d.ToArrayOfConst();
             d.InitArray(TVarRecs(items.data(), items.size()), JSON_OPTIONS_FAST);
         },
         R"([1,"x"])"},
        {"InitObject from own name and value", R"({"a member name of some length":"and a text of some length"})",
         [](TVariant&, TDocVariantData& d) { d.InitObject({d.Names(0).c_str(), d.VValue[0]}, JSON_OPTIONS_FAST); },
         R"({"a member name of some length":"and a text of some length"})"},
        {"InitCSV from own text", R"(["a=1,b=2"])",
         [](TVariant&, TDocVariantData& d) { d.InitCSV(d.VValue[0].Text(), JSON_OPTIONS_FAST); },
         R"({"a":"1","b":"2"})"},
        {"FlattenAsNestedObject part of own name", R"({"a.x":1,"a.y":2})",
         [](TVariant&, TDocVariantData& d) {
             EXPECT_TRUE(d.FlattenAsNestedObject(std::string_view(d.Names(0)).substr(0, 1)));
         },
         R"({"a":{"x":1,"y":2}})"},
        {"GetValuesByStartName into its holder", R"({"ab":1,"abc":2,"b":3})",
         [](TVariant& v, TDocVariantData& d) { d.GetValuesByStartName(d.Names(0), false, v); },
         R"({"ab":1,"abc":2})"},
        {"GetValueByPath into its holder", R"({"a":{"b":1}})",
         [](TVariant& v, TDocVariantData& d) { EXPECT_TRUE(d.GetValueByPath("a", v)); }, R"({"b":1})"},
        {"Reduce into itself", R"({"a":1,"b":2})",
         [](TVariant&, TDocVariantData& d) { d.Reduce({"a"}, false, d); }, R"({"a":1})"},
        {"ReduceAsArray into itself", R"([{"k":1},{"k":2}])",
         [](TVariant&, TDocVariantData& d) { d.ReduceAsArray("k", d); }, "[1,2]"},
    };
    for (const Case& c : cases) {
        TVariant v = TDocVariant::NewJSON(c.json);
        ASSERT_NE(v.DocPtr(), nullptr) << c.name;
        c.edit(v, *v.DocPtr());
        EXPECT_EQ(VariantToJSONText(v), c.expected) << c.name;
    }
}
