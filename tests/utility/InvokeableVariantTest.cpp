// Custom variant kinds: registration, late-bound members, paths, JSON.

#include "utility/DocVariant.h"
#include "utility/InvokeableVariant.h"

#include <gtest/gtest.h>

using namespace qul;

namespace {

// A test kind whose JSON is {"count":N} from the variant's integer bits. TPlainType overrides
// nothing, so the default members are tested through it.
class TCounterType : public TQulInvokeableVariantType {
public:
    // Each construction takes a new code from NextCustomVariantCode.
    TCounterType() : TQulInvokeableVariantType("TCounterType", NextCustomVariantCode()) {}
    void ToJSON(TTextWriter& w, const TVariant& value, TTextWriterKind) const override
    {
        w.AddNoJSONEscape("{\"count\":");
        w.Add(value.AsInt64Bits());
        w.Add('}');
    }
};

class TPlainType : public TQulInvokeableVariantType {
public:
    TPlainType() : TQulInvokeableVariantType("TPlainType", NextCustomVariantCode()) {}
};

// A parse failure fails the test, but v is returned anyway.
TVariant Doc(const char* json)
{
    TVariant v;
    EXPECT_TRUE(ParseJSONToVariant(json, v));
    return v;
}

} // namespace

TEST(InvokeableVariant, RegistrationIsOncePerClass)
{
    // Registering a class twice returns the same instance. Each class gets a code of its own above
    // DocVariantVType, and any registered type can find another by that code.
    auto& a = TQulInvokeableVariantType::RegisterVariantType<TCounterType>();
    auto& b = TQulInvokeableVariantType::RegisterVariantType<TCounterType>();
    auto& c = TQulInvokeableVariantType::RegisterVariantType<TPlainType>();
    EXPECT_EQ(&a, &b);
    EXPECT_GT(a.VarType(), DocVariantVType);
    EXPECT_NE(a.VarType(), c.VarType());
    const TQulInvokeableVariantType* found = nullptr;
    EXPECT_TRUE(c.FindQulVariantType(a.VarType(), found));
    EXPECT_EQ(found, &a);
    // A built-in code such as varInteger is not found.
    EXPECT_FALSE(c.FindQulVariantType(varInteger, found));
    EXPECT_TRUE(a.IsOfType(TVariant::Ordinal(a.VarType(), 3)));
    EXPECT_FALSE(a.IsOfType(TVariant::Integer(3)));

    // A registered kind writes itself; an unknown code is refused.
    EXPECT_EQ(VariantToJSONText(TVariant::Ordinal(a.VarType(), 3)), R"({"count":3})");
    // A code with no registered kind makes JSON writing throw.
    EXPECT_THROW(VariantToJSONText(TVariant::Ordinal(999, 3)), EQulException);
}

TEST(InvokeableVariant, DefaultsRefuseMembers)
{
    auto& plain = TQulInvokeableVariantType::RegisterVariantType<TPlainType>();
    TVariant v = TVariant::Ordinal(plain.VarType(), 1), dest;
    try {
        // By default, reading a member throws and so does writing one. JSON writing also throws,
        // and IterateCount returns -1.
        plain.GetProperty(dest, v, u"size");
        ADD_FAILURE();
    } catch (const EQulException& e) {
        EXPECT_STREQ(e.what(), "Unexpected TPlainType.IntGet(size): this kind of custom variant does not support "
                               "sub-fields");
    }
    try {
        plain.SetProperty(v, u"size", TVariant::Integer(1));
        ADD_FAILURE();
    } catch (const EQulException& e) {
        EXPECT_STREQ(e.what(), "Unexpected TPlainType.IntSet(size): this kind of custom variant is read-only");
    }
    EXPECT_THROW(VariantToJSONText(v), EQulException);
    EXPECT_EQ(plain.IterateCount(v), -1);
}

TEST(InvokeableVariant, DocumentsAndPaths)
{
    const auto& doc = TQulInvokeableVariantType::RegisterVariantType<TDocVariant>();
    EXPECT_EQ(doc.VarType(), DocVariantVType);
    TVariant v = Doc(R"({"a":{"b":5,"e":{}},"arr":[1,2,3]})"), dest;
    // A path through a number, a missing member, an empty path and an empty segment all leave dest
    // empty. An empty object gives null, and _Count gives an array's length.
    const std::pair<const char*, const char*> paths[] = {
        {"a.b", "5"}, {"a.b.c", ""}, {"a.e", "null"}, {"a.x", ""}, {"arr._Count", "3"}, {"", ""}, {"a..b", ""}};
    for (const auto& [path, json] : paths) {
        doc.Lookup(dest, v, path);
        // An empty dest is compared as "" rather than as its JSON.
        EXPECT_EQ(dest.VType() == varEmpty ? std::string() : VariantToJSONText(dest), json) << path;
    }
    EXPECT_TRUE(doc.GetProperty(dest, v, u"arr"));
    EXPECT_EQ(doc.IterateCount(dest), 3);
    TVariant item;
    // Iterate takes a zero-based index, so 2 is the third item.
    doc.Iterate(item, dest, 2);
    EXPECT_EQ(VariantToJSONText(item), "3");

    // A UTF-16 text is stored as a UTF-8 text.
    ASSERT_TRUE(doc.SetProperty(v, u"w", TVariant::Wide(u"\u00e9")));
    EXPECT_EQ(v.DocPtr()->Value("w").VType(), varString);
    EXPECT_EQ(v.DocPtr()->Value("w").Text(), "\xC3\xA9");
}
