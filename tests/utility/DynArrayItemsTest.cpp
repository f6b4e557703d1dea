// Arrays of every element kind (Booleans, records, nested arrays, variants), the
// stack and whole-array operations, single items, streams and the JSON forms.

#include "utility/DynArray.h"
#include "utility/DynArrayHashed.h"
#include "utility/JsonSerializers.h"
#include "utility/TextStreams.h"

#include "UtilityTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qul;
using utiltest::Hex;

namespace {

struct TPoint3 {
    int32_t X = 0;
    std::string Name;
};
const TRecordType& QulRecordType(const TPoint3*)
{
    // The function-local static builds the type once, on the first call, and every later call
    // returns the same reference; the overload is picked by its pointer argument type, as the
    // nullptr cast further down shows.
    static const TRecordType& type =
        TRecordType::Make<TPoint3>("TPoint3", "X:integer Name:RawUTF8", &TPoint3::X, &TPoint3::Name);
    return type;
}

// A plain record that no layout registration knows.
struct TPlainPair {
    int32_t A = 0;
    int32_t B = 0;
};
// Its name is taken by a library type: it cannot be registered.
const TRecordType& QulRecordType(const TPlainPair*)
{
    // Make is given the name "TSystemUseData" with a text for both fields, yet the test below
    // expects the object form to be refused and the Base64 binary form to be written, as for a
    // record with no registration.
    static const TRecordType& type =
        TRecordType::Make<TPlainPair>("TSystemUseData", "A,B:integer", &TPlainPair::A, &TPlainPair::B);
    return type;
}

} // namespace

TEST(DynArrayItems, Booleans)
{
    std::vector<bool> flags;
    int count = 0;
    // The count lives in an int outside the vector, so the vector can hold more slots than Count
    // reports; Add and Insert keep that int up to date.
    TDynArray<bool> a(flags, &count);
    a.Add(true);
    a.Add(false);
    // Inserting at 0 shifts both items right, giving false,true,false before the sort.
    a.Insert(0, false);
    EXPECT_EQ(a.Count(), 3);
    EXPECT_EQ(a.SaveToJSON(), "[false,true,false]");
    EXPECT_EQ(a.IndexOf(true), 1);
    // Sorting puts false before true, and Find then reports the true item at its new index 2.
    a.Sort();
    EXPECT_EQ(a.SaveToJSON(), "[false,false,true]");
    EXPECT_EQ(a.Find(true), 2);
    // Only the first three bytes of the binary form are checked.
    EXPECT_EQ(Hex(a.SaveTo()).substr(0, 6), "010003");

    std::vector<bool> back;
    TDynArray<bool> b(back);
    // Without a count pointer, the loaded items are checked through the vector itself, whose size
    // must then be exactly three.
    ASSERT_TRUE(b.LoadFromBinary(a.SaveTo()));
    EXPECT_EQ(back, (std::vector<bool>{false, false, true}));
    // The reader takes 0 and 1 as well as the literals, 0 as false and 1 as true, and the load
    // replaces the three earlier items rather than appending.
    ASSERT_TRUE(b.LoadFromJSON("[true,0,1,false]"));
    EXPECT_EQ(back, (std::vector<bool>{true, false, true, false}));
    bool last = false;
    // Pop hands back the last item, false, and removes it; Peek then reads the new last item,
    // true, without removing it, so three items remain.
    EXPECT_TRUE(b.Pop(last));
    EXPECT_FALSE(last);
    EXPECT_TRUE(b.Peek(last));
    EXPECT_TRUE(last);
    EXPECT_EQ(b.Count(), 3);
}

TEST(DynArrayItems, StackAndWholeArrays)
{
    std::vector<int32_t> v;
    int count = 0;
    TDynArray<int32_t> a(v, &count);
    int32_t item = 7;
    // On an empty array both Pop and Peek return false and leave the output untouched, so item
    // still holds 7.
    EXPECT_FALSE(a.Pop(item));
    EXPECT_FALSE(a.Peek(item));
    EXPECT_EQ(item, 7);

    struct AddCase {
        int start, count, added;
    };
    const std::vector<int32_t> source = {1, 2, 3, 4};
    // Each case is start, count and the number added from the four-item source: a count of -1
    // takes all four; {2,10} is clamped to the two items left; {3,1} adds the last item; start 4
    // is the end; a negative start or a zero count adds nothing.
    const AddCase adds[] = {{0, -1, 4}, {2, 10, 2}, {3, 1, 1}, {4, 1, 0}, {-1, 2, 0}, {1, 0, 0}};
    for (const AddCase& c : adds) {
        // Clear resets the count before each case, so Count equals the number just added.
        a.Clear();
        EXPECT_EQ(a.AddArray(source, c.start, c.count), c.added) << c.start << "," << c.count;
        EXPECT_EQ(a.Count(), c.added);
    }
    a.Clear();
    a.AddArray(source);
    EXPECT_GT(a.Capacity(), a.Count()); // the external count keeps spare room
    // Pop takes 4 off the end of 1,2,3,4 and Peek sees 3, leaving the items 1,2,3 for the slices.
    EXPECT_TRUE(a.Pop(item));
    EXPECT_EQ(item, 4);
    EXPECT_TRUE(a.Peek(item));
    EXPECT_EQ(item, 3);

    struct SliceCase {
        int count, first;
        std::vector<int32_t> result;
    };
    // Each case is count, first and the expected destination over the items 1,2,3: {5,1} is
    // clamped to the two items from index 1; first 3 equals the count and gives nothing; a
    // negative count or first gives an empty result.
    const SliceCase slices[] = {{2, 0, {1, 2}}, {5, 1, {2, 3}}, {1, 3, {}}, {-1, 0, {}}, {2, -1, {}}};
    for (const SliceCase& c : slices) {
        // The nines show that Slice replaces the whole destination, not just its leading slots.
        std::vector<int32_t> dest = {9, 9, 9, 9, 9};
        a.Slice(dest, c.count, c.first);
        EXPECT_EQ(dest, c.result) << c.count << "," << c.first;
    }

    std::vector<int32_t> copy;
    a.CopyTo(copy);
    EXPECT_EQ(copy, (std::vector<int32_t>{1, 2, 3})); // the count, not the capacity
    int otherCount = 0;
    std::vector<int32_t> other;
    TDynArray<int32_t> b(other, &otherCount);
    // Copy brings over both the items and the capacity of a, which b then reports.
    b.Copy(a);
    EXPECT_TRUE(b.Equals(a));
    EXPECT_EQ(b.Capacity(), a.Capacity());
    // AddDynArray appends the one item at index 1 of a, so b becomes 1,2,3,2 and no longer equals
    // a.
    EXPECT_EQ(b.AddDynArray(a, 1, 1), 1);
    EXPECT_FALSE(b.Equals(a));
    // CopyFrom replaces the content of b with the first three items of source, 1,2,3, which equals
    // a again.
    b.CopyFrom(source, 3);
    EXPECT_TRUE(b.Equals(a));
    // Writing through the vector makes the second item of b -2 directly, without any call on b.
    other[1] = -2;
    EXPECT_FALSE(b.Equals(a, true));
    // The comparison decides unless ignored.
    b.fCompare = [](const void* x, const void* y) {
        return std::abs(*static_cast<const int32_t*>(x)) - std::abs(*static_cast<const int32_t*>(y));
    };
    EXPECT_TRUE(b.Equals(a));
    EXPECT_FALSE(b.Equals(a, true));
}

TEST(DynArrayItems, RecordsNestedArraysAndVariants)
{
    std::vector<TPoint3> points = {{1, "a"}, {-2, "b\""}};
    TDynArray<TPoint3> p(points);
    EXPECT_EQ(Hex(p.SaveTo()).substr(0, 6), "080e02"); // 32-bit layout size 8, record kind
    std::vector<TPoint3> back;
    TDynArray<TPoint3> q(back);
    // Loading the binary form into q gives equal records, the escaped quote in the second name
    // included.
    ASSERT_TRUE(q.LoadFromBinary(p.SaveTo()));
    EXPECT_TRUE(q.Equals(p));
    EXPECT_EQ(q.IndexOf(TPoint3{-2, "b\""}), 1);
    // IndexOf compares whole records: the same X with Name b instead of b" finds nothing.
    EXPECT_EQ(q.IndexOf(TPoint3{-2, "b"}), -1);
    // A registered record type reads and writes objects.
    RegisterCustomJSONSerializerFromText(QulRecordType(static_cast<const TPoint3*>(nullptr)));
    EXPECT_EQ(p.SaveToJSON(), R"([{"X":1,"Name":"a"},{"X":-2,"Name":"b\""}])");
    // The load replaces both earlier items with the one object, so back holds a single record.
    ASSERT_TRUE(q.LoadFromJSON(R"([{"X":5,"Name":"z"}])"));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].X, 5);
    EXPECT_EQ(back[0].Name, "z");

    // Without a registration (none can be made): one Base64 string of the binary
    // form, both ways.
    std::vector<TPlainPair> pairs = {{1, 2}, {3, 4}};
    TDynArray<TPlainPair> r(pairs);
    // The unregistered record array is written as one JSON string starting with the magic prefix;
    // only its first five bytes are checked.
    const std::string json = r.SaveToJSON();
    EXPECT_EQ(json.substr(0, 5), "[\"\xEF\xBF\xB0");
    std::vector<TPlainPair> pairsBack;
    TDynArray<TPlainPair> s(pairsBack);
    // The string form reads back to the same pairs, while the object form is refused.
    ASSERT_TRUE(s.LoadFromJSON(json));
    EXPECT_TRUE(s.Equals(r));
    EXPECT_FALSE(s.LoadFromJSON(R"([{"A":1,"B":2}])"));

    std::vector<std::vector<int32_t>> nested;
    TDynArray<std::vector<int32_t>> n(nested);
    // Each inner JSON array becomes one inner vector, the empty one included.
    ASSERT_TRUE(n.LoadFromJSON("[[1,2],[3],[]]"));
    EXPECT_EQ(nested, (std::vector<std::vector<int32_t>>{{1, 2}, {3}, {}}));
    EXPECT_EQ(n.SaveToJSON(), "[[1,2],[3],[]]");
    EXPECT_EQ(Hex(n.SaveTo()).substr(0, 6), "041103");
    std::vector<std::vector<int32_t>> nestedBack;
    TDynArray<std::vector<int32_t>> m(nestedBack);
    // The binary form of the nested array reads back into a fresh vector unchanged.
    ASSERT_TRUE(m.LoadFromBinary(n.SaveTo()));
    EXPECT_EQ(nestedBack, nested);
    EXPECT_FALSE(m.LoadFromJSON("[[1,2] ,[3]]")); // the separator must follow the bracket
    // A string inside an inner array is refused where the inner vector holds int32_t.
    EXPECT_FALSE(m.LoadFromJSON("[[1,\"2\"]]"));

    std::vector<TVariant> variants;
    TDynArray<TVariant> v(variants);
    // The variant reader takes numbers, strings, objects holding arrays and null, and the writer
    // gives back the same text.
    ASSERT_TRUE(v.LoadFromJSON(R"([1,"x",{"a":[2]},null])"));
    EXPECT_EQ(v.SaveToJSON(), R"([1,"x",{"a":[2]},null])");
    // IndexOf matches the first item against an Int64 variant of 1.
    EXPECT_EQ(v.IndexOf(TVariant::Int64(1)), 0);
}

TEST(DynArrayItems, JSONEdgesAndVariantsDocuments)
{
    struct Case {
        const char* json;
        bool ok;
        std::vector<int32_t> items;
    };
    // Each case is a text, whether the load succeeds and the items after it: null gives an empty
    // array and spaces around brackets and commas are skipped; a quoted number, an unclosed array,
    // text straight after null and an object are refused; text after the closing bracket of [1]x
    // is accepted.
    const Case cases[] = {
        {"null", true, {}},      {" [ ] ", true, {}},       {"[1, 2 ,3]", true, {1, 2, 3}},
        {"[\"1\"]", false, {}},  {"[1,2", false, {}},       {"nullx", false, {}},
        {"{}", false, {}},       {"[1]x", true, {1}},
    };
    std::vector<int32_t> ints;
    TDynArray<int32_t> a(ints);
    for (const Case& c : cases) {
        EXPECT_EQ(a.LoadFromJSON(c.json), c.ok) << c.json;
        // Items are compared only after a successful load.
        if (c.ok) {
            EXPECT_EQ(ints, c.items) << c.json;
        }
    }
    std::string text = "[4,5] tail";
    // Given a writable buffer, LoadFromJSON returns a pointer just past the closing bracket, here
    // to the space before tail.
    char* after = a.LoadFromJSON(text.data());
    ASSERT_NE(after, nullptr);
    EXPECT_STREQ(after, " tail");

    std::vector<std::string> bytes;
    TDynArray<std::string> b(bytes);
    EXPECT_FALSE(b.LoadFromJSON("[null]")); // a string kind wants strings

    TVariant doc;
    // The JSON is first parsed into a variant document, which LoadFromVariant then copies into the
    // int array.
    ASSERT_TRUE(ParseJSONToVariant("[7,8]", doc));
    EXPECT_TRUE(a.LoadFromVariant(doc));
    EXPECT_EQ(ints, (std::vector<int32_t>{7, 8}));
    ASSERT_TRUE(ParseJSONToVariant(R"({"a":1})", doc));
    // An object document and a plain integer variant are both refused; only the array document
    // loads.
    EXPECT_FALSE(a.LoadFromVariant(doc));
    EXPECT_FALSE(a.LoadFromVariant(TVariant::Int64(1)));
}

TEST(DynArrayItems, Hashes)
{
    // One TGUID whose first byte is 0xAB, whose last byte is 0x01 and whose other bytes are zero.
    std::vector<TGUID> hashes(1);
    std::memset(&hashes[0], 0, 16);
    reinterpret_cast<uint8_t*>(&hashes[0])[0] = 0xAB;
    reinterpret_cast<uint8_t*>(&hashes[0])[15] = 0x01;
    TDynArray<TGUID> h(hashes);
    // The text starts with the last byte, 01, and ends with the first, ab, with 28 zero digits for
    // the 14 bytes between: the hash is written from its last byte to its first.
    EXPECT_EQ(h.SaveToJSON(), "[\"01" + std::string(28, '0') + "ab\"]");
    EXPECT_EQ(Hex(h.SaveTo()).substr(0, 6), "100001");
    std::vector<TGUID> back;
    TDynArray<TGUID> b(back);
    // Reading the text back gives an equal hash, so the byte order is reversed again on reading.
    ASSERT_TRUE(b.LoadFromJSON(h.SaveToJSON()));
    EXPECT_TRUE(b.Equals(h));
    // 31 digits: a zero hash; a number is refused.
    ASSERT_TRUE(b.LoadFromJSON("[\"" + std::string(31, 'f') + "\"]"));
    EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(&back[0]), 16)), std::string(32, '0'));
    EXPECT_FALSE(b.LoadFromJSON("[1]"));
    // After the zero hash load and the refused number, back holds no item equal to the original
    // hash.
    EXPECT_EQ(b.Find(hashes[0]), -1);
    // The binary form restores the original bytes, so Find now reports index 0.
    ASSERT_TRUE(b.LoadFromBinary(h.SaveTo()));
    EXPECT_EQ(b.Find(hashes[0]), 0);
}

TEST(DynArrayItems, SingleItemsAndStreams)
{
    std::vector<std::string> texts = {"abc", "", "z"};
    TDynArray<std::string> t(texts);
    EXPECT_EQ(Hex(t.SaveItem("abc")), "03616263");
    std::string item;
    // SaveItem gives the binary form of one item, which LoadItem turns back into xy; for the bytes
    // on the next line LoadItem returns false.
    EXPECT_TRUE(t.LoadItem(t.SaveItem("xy"), item));
    EXPECT_EQ(item, "xy");
    EXPECT_FALSE(t.LoadItem(utiltest::Bytes("0561"), item));
    // FindSerialized takes the binary form of an item and returns the index of the matching item,
    // 2 for z, or -1 when none matches.
    EXPECT_EQ(t.FindSerialized(t.SaveItem("z")), 2);
    EXPECT_EQ(t.FindSerialized(t.SaveItem("q")), -1);
    // SaveToLength gives the exact byte count of SaveTo, which lets a caller size a buffer before
    // writing into it.
    EXPECT_EQ(t.SaveToLength(), t.SaveTo().size());

    TMemoryStream stream;
    // Four leading bytes come first, then two copies of the same array form, so reading starts at
    // offset 4.
    stream.Write("head", 4);
    t.SaveToStream(stream);
    t.SaveToStream(stream);
    stream.Seek(4, TSeekOrigin::Beginning);
    std::vector<std::string> back;
    TDynArray<std::string> u(back);
    // Each LoadFromStream reads one whole array form and stops at its end: after the first load
    // the position is 4 plus SaveToLength, after the second it is the end of the stream.
    ASSERT_TRUE(u.LoadFromStream(stream));
    EXPECT_EQ(back, texts);
    EXPECT_EQ(stream.Seek(0, TSeekOrigin::Current), int64_t(4 + t.SaveToLength()));
    ASSERT_TRUE(u.LoadFromStream(stream));
    EXPECT_EQ(stream.Seek(0, TSeekOrigin::Current), int64_t(stream.Memory().size()));
    EXPECT_FALSE(u.LoadFromStream(stream)); // nothing left

    // A stream that takes fewer bytes than given: the save raises.
    class TFullStream : public TStream {
    public:
        int64_t Read(void*, int64_t) override { return 0; }
        // Read and Seek do nothing, and Write accepts at most three bytes per call, so any write
        // of more bytes comes back short.
        int64_t Write(const void*, int64_t count) override { return count > 3 ? 3 : count; }
        int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
    } full;
    // The catch checks both the exception type and its exact message; if nothing is thrown,
    // ADD_FAILURE records that.
    try {
        t.SaveToStream(full);
        ADD_FAILURE() << "no exception";
    } catch (const EStreamError& e) {
        EXPECT_STREQ(e.what(), "TDynArray.SaveToStream: Write error");
    }
}

TEST(DynArrayItems, ItemAccessAndSettings)
{
    std::vector<std::string> v = {"a", "b", "c"};
    // The fourth argument makes text comparison ignore case, as the ItemsEqual case below shows.
    TDynArray<std::string> a(v, djRawUTF8, nullptr, true);
    std::string item = "unchanged";
    struct Case {
        const char* what;
        bool done;
        bool expected;
    };
    // A braced list runs its initializers in order, so item first receives b and each failing call
    // leaves it as it is: index 3 is past the three items, -1 is negative and 5 is out of range.
    const Case cases[] = {
        {"copy at 1", a.CopyItemAt(1, item), true},
        {"copy at 3", a.CopyItemAt(3, item), false},
        {"copy into 3", a.CopyItemFrom("z", 3), false},
        {"copy into -1", a.CopyItemFrom("z", -1), false},
        {"move from 5", a.MoveItemTo(5, item), false},
        {"equal ignoring case", a.ItemsEqual("B", "b"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.done, c.expected) << c.what;
    EXPECT_EQ(item, "b");
    // MoveItemTo hands over the text at index 0 and leaves that slot as an empty string, which
    // CopyItemFrom then overwrites with y.
    EXPECT_TRUE(a.MoveItemTo(0, item));
    EXPECT_EQ(item, "a");
    EXPECT_EQ(v[0], ""); // the slot is left empty
    EXPECT_TRUE(a.CopyItemFrom("y", 0));
    EXPECT_EQ(v, (std::vector<std::string>{"y", "b", "c"}));

    // A wrapper like another over a new vector: the same kind and comparison.
    std::vector<std::string> w = {"Q"};
    // InitLike takes the kind and the case-insensitive comparison from a, so Find matches q
    // against Q in w.
    TDynArray<std::string> b = TDynArray<std::string>::InitLike(a, w);
    EXPECT_EQ(b.KnownType(), djRawUTF8);
    EXPECT_EQ(b.Find("q"), 0);
    EXPECT_TRUE(b.ClearSafe());
    EXPECT_EQ(b.Count(), 0);

    // A pointer list with its count apart, and a wrapper over it that takes the
    // count later.
    std::vector<int32_t*> list;
    int count = 0;
    int32_t x = 1, y = 2, z = 3;
    // Each call returns the index of the appended pointer and raises count, while the vector
    // itself is grown by more than one slot.
    EXPECT_EQ(PtrArrayAppendCounted(list, &x, count), 0);
    EXPECT_EQ(PtrArrayAppendCounted(list, &y, count), 1);
    EXPECT_EQ(PtrArrayAppendCounted(list, &z, count), 2);
    EXPECT_EQ(list.size(), 4u); // NextGrow(0)
    // Deleting index 0 shifts y and z down and lowers count to 2; index 5 is past the count, so
    // that call changes neither the list nor count.
    PtrArrayDeleteAt(list, 0, &count);
    PtrArrayDeleteAt(list, 5, &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(list[0], &y);
    EXPECT_EQ(list[1], &z);
    // An object array frees its objects; empty slots are passed over.
    int alive = 0;
    struct TCounted {
        // Each TCounted raises the shared counter when built and lowers it when deleted, so alive
        // tells how many are still allocated.
        explicit TCounted(int& a) : fAlive(a) { ++fAlive; }
        ~TCounted() { --fAlive; }
        int& fAlive;
    };
    std::vector<TCounted*> objects;
    EXPECT_EQ(ObjArrayAppend(objects, new TCounted(alive)), 0);
    // A null pointer is appended like any other and takes index 1.
    EXPECT_EQ(ObjArrayAppend<TCounted>(objects, nullptr), 1);
    EXPECT_EQ(ObjArrayAppend(objects, new TCounted(alive)), 2);
    EXPECT_EQ(objects.size(), 3u);
    EXPECT_EQ(alive, 2);
    // Freeing the first two slots deletes the object at 0 and passes over the null at 1; freed
    // slots become nullptr, which is why the later call over all three slots deletes only the
    // object at 2 and alive ends at 0, not -1.
    ObjArrayFreeItems(objects, 2);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(objects[0], nullptr);
    ObjArrayFreeItems(objects, int(objects.size()));
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(objects[2], nullptr);

    std::vector<int32_t> numbers = {5, 6, 7, 8};
    TDynArray<int32_t> n = DynArrayOf(numbers);
    int external = 2;
    // The wrapper now reads its count from external, so only the first two of the four items are
    // counted and written, while the vector keeps all four.
    n.SetCountPointer(&external);
    EXPECT_EQ(n.Count(), 2);
    EXPECT_EQ(n.SaveToJSON(), "[5,6]");
}

TEST(DynArrayItems, BinaryHeadAndLoadCallback)
{
    std::vector<std::string> texts = {"ab", "c"};
    TDynArray<std::string> t(texts);
    const std::string form = t.SaveTo();
    // The buffer is sized by SaveToLength; SaveTo into it returns the pointer just past the last
    // byte written, which equals the end of form, and the bytes match the string form.
    std::string buffer(t.SaveToLength(), '\0');
    auto* dest = reinterpret_cast<uint8_t*>(buffer.data());
    EXPECT_EQ(t.SaveTo(dest), dest + form.size());
    EXPECT_EQ(buffer, form);

    struct Case {
        std::string bytes;
        int count;
    };
    // Each case pairs bytes with what ReadHeader returns, the item count or -1 when the header is
    // refused; the first is the full form of the two-item array.
    const Case heads[] = {
        {form, 2},
        {utiltest::Bytes("040a00"), 0},
        {utiltest::Bytes("040b00"), -1},   // another kind
        {utiltest::Bytes("040a02"), -1},   // no room for a checksum and items
        {utiltest::Bytes("04"), -1},
        {utiltest::Bytes("040aff"), -1},   // the count is cut
    };
    for (const Case& c : heads) {
        const auto* p = reinterpret_cast<const uint8_t*>(c.bytes.data());
        EXPECT_EQ(t.ReadHeader(p, p + c.bytes.size()), c.count) << Hex(c.bytes);
    }

    std::vector<std::string> back;
    TDynArray<std::string> b(back);
    std::string seen;
    const auto* p = reinterpret_cast<const uint8_t*>(form.data());
    // The callback runs once per item in order, seeing ab then c, and LoadFrom returns the end
    // pointer once every byte is consumed.
    EXPECT_EQ(b.LoadFrom(p, p + form.size(), false, [&](std::string& s) { seen += s + ";"; }), p + form.size());
    EXPECT_EQ(seen, "ab;c;");
    // A handler that empties the array ends the reading there.
    EXPECT_EQ(b.LoadFrom(p, p + form.size(), false, [&](std::string&) { b.SetCount(0); }), nullptr);
    EXPECT_EQ(b.Count(), 0);
}

TEST(DynArrayItems, ItemsOfTheSameArrayAreCopiedFirst)
{
    // Texts past the short-string buffer, so that a dangling item shows.
    const std::string A = "alpha-long-text-beyond-sso-buffer", B = "beta-long-text-beyond-the-sso-buffer";
    using Items = std::vector<std::string>;
    using Op = std::function<void(TDynArray<std::string>&, Items&)>;
    // This comparison always returns nonzero, so FindOrAdd never finds a match and always adds.
    const auto never = [](const void*, const void*) { return 1; };
    struct Case {
        const char* what;
        bool externalCount;
        Op op;
        Items expected;
    };
    // Each op passes a reference to an item of v back into the same array; if the storage grew or
    // shifted before that item was copied, the reference would point at moved or freed text. With
    // externalCount the vector keeps spare room, so nothing grows, but an insert still shifts the
    // referenced item; AddArray(v, 0, 3) also reads the spare slot past the count, adding an empty
    // text.
    const Case cases[] = {
        {"add, growing", false, [](auto& a, auto& v) { a.Add(v[0]); }, {A, B, A}},
        {"insert before it, growing", false, [](auto& a, auto& v) { a.Insert(0, v[1]); }, {B, A, B}},
        {"insert after it, growing", false, [](auto& a, auto& v) { a.Insert(1, v[0]); }, {A, A, B}},
        {"insert at it, spare room", true, [](auto& a, auto& v) { a.Insert(0, v[0]); }, {A, A, B}},
        {"insert before it, spare room", true, [](auto& a, auto& v) { a.Insert(0, v[1]); }, {B, A, B}},
        {"insert sorted", false, [](auto& a, auto& v) { a.InsertSorted(0, v[0]); }, {A, A, B}},
        {"find or add", false, [&](auto& a, auto& v) { a.FindOrAdd(v[1], nullptr, never); }, {A, B, B}},
        {"add its own array", false, [](auto& a, auto& v) { a.AddArray(v); }, {A, B, A, B}},
        {"own slots, spare room", true, [](auto& a, auto& v) { a.AddArray(v, 0, 3); }, {A, B, A, B, ""}},
        {"copy from its own array", false, [](auto& a, auto& v) { a.CopyFrom(v, 1); }, {A}},
    };
    // Each case starts from A,B in a fresh vector, and only the counted slots are compared, since
    // with an external count the vector is larger than Count.
    for (const Case& c : cases) {
        Items v;
        int count = 0;
        TDynArray<std::string> a(v, c.externalCount ? &count : nullptr);
        a.Add(A);
        a.Add(B);
        c.op(a, v);
        EXPECT_EQ(Items(v.begin(), v.begin() + a.Count()), c.expected) << c.what;
    }

    // An external count at a full block of 64: the next add moves the storage.
    Items v;
    int count = 0;
    TDynArray<std::string> a(v, &count);
    // Sixty-four adds alternating A and B fill the block exactly, so capacity equals count.
    for (int i = 0; i < 64; ++i)
        a.Add(i % 2 ? B : A);
    ASSERT_EQ(a.Capacity(), 64);
    // v[1] is B; this add must move the storage to a larger block, and v[64] still reads B only if
    // the item was copied before the move.
    a.Add(v[1]);
    EXPECT_EQ(v[64], B);

    // The same through a hashed array whose comparison finds no item equal.
    Items w;
    int hashedCount = 0;
    // Hashing by length with a comparison that always returns 1 makes every FindHashedUpdate add a
    // new item, as with the plain array above.
    TDynArrayHashed<std::string> h(
        w, &hashedCount, [](const std::string& s) { return uint32_t(s.size()); },
        [](const std::string&, const std::string&) { return 1; });
    for (int i = 0; i < 64; ++i)
        h.FindHashedUpdate(i % 2 ? B : A, true);
    // ReHash rebuilds the hash over the 64 items before the add that moves the storage.
    h.ReHash(true);
    ASSERT_EQ(h.Array().Capacity(), 64);
    // The return value is the index of the newly added item, 64, and that slot holds B.
    EXPECT_EQ(h.FindHashedUpdate(w[1], true), 64);
    EXPECT_EQ(w[64], B);
}
