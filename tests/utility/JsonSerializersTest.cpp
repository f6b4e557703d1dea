// The JSON serializer registry: layouts and callbacks per type, removal, the
// Base64 form of records and arrays without a writer.

#include "utility/JsonSerializers.h"

#include "utility/Crc.h"
#include "utility/DocVariant.h"
#include "utility/DynArray.h"
#include "utility/FormatUTF8.h"
#include "utility/HexBase64.h"
#include "utility/QulException.h"
#include "utility/RecordText.h"
#include "utility/RecordType.h"
#include "utility/SystemInfo.h"
#include "utility/TypedJson.h"
#include "utility/Variant.h"

#include "HangWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <typeindex>
#include <vector>

using namespace qul;

namespace {

// Runs the callback against a fresh writer over an in-memory stream and returns the text it
// produced. Every expectation below compares this string, so each write starts from empty text.
std::string Written(const std::function<void(TTextWriter&)>& write)
{
    // The stream is declared before the writer, so it is destroyed after it and outlives every
    // write the writer makes.
    TRawByteStringStream stream;
    TTextWriter w(&stream);
    write(w);
    return w.Text();
}

// Plain two-member record whose description lists its members in the same order as the member
// pointers handed to Make.
struct TReg1 {
    int32_t a = 0;
    std::string b;
};
const TRecordType& Reg1Type()
{
    static const TRecordType& t = TRecordType::Make<TReg1>("TReg1", "a:integer b:RawUTF8", &TReg1::a, &TReg1::b);
    return t;
}

struct TReg2 {
    int32_t x = 0;
};
const TRecordType& Reg2Type()
{
    static const TRecordType& t = TRecordType::Make<TReg2>("TReg2", "x:integer", &TReg2::x);
    return t;
}
// Another C++ type under a name already taken.
struct TReg2Clash {
    int32_t x = 0;
    std::string y;
};
const TRecordType& Reg2ClashType()
{
    static const TRecordType& t =
        TRecordType::Make<TReg2Clash>("treg2", "x:integer y:RawUTF8", &TReg2Clash::x, &TReg2Clash::y);
    return t;
}

// Described records whose arrays are the first of their type written or read.
struct TFirstWritten {
    int32_t a = 0;
    std::string b;
};
// Overload picked by the pointer's static type. TDynArray<TFirstWritten> reaches this description
// without being handed it, which the first-use test depends on.
const TRecordType& QulRecordType(const TFirstWritten*)
{
    static const TRecordType& t = TRecordType::Make<TFirstWritten>("TFirstWritten", "a:integer b:RawUTF8",
                                                                   &TFirstWritten::a, &TFirstWritten::b);
    return t;
}
struct TFirstRead {
    int32_t a = 0;
    std::string b;
};
const TRecordType& QulRecordType(const TFirstRead*)
{
    static const TRecordType& t =
        TRecordType::Make<TFirstRead>("TFirstRead", "a:integer b:RawUTF8", &TFirstRead::a, &TFirstRead::b);
    return t;
}
// Has no QulRecordType overload, so its array test must pass FirstListedType() explicitly.
struct TFirstListed {
    int32_t a = 0;
};
const TRecordType& FirstListedType()
{
    static const TRecordType& t = TRecordType::Make<TFirstListed>("TFirstListed", "a:integer", &TFirstListed::a);
    return t;
}

// Shared by two tests; each one removes its own registrations before it ends, so the other starts
// from the plain layout.
struct TArrayCell {
    int32_t v = 0;
};
const TRecordType& QulRecordType(const TArrayCell*)
{
    static const TRecordType& t = TRecordType::Make<TArrayCell>("TArrayCell", "v:integer", &TArrayCell::v);
    return t;
}

// Items written as the JSON string "<tag><number>" and read back from it.
TDynArrayJSONCustomWriter TaggedWriter(char tag)
{
    return [tag](TTextWriter& w, const void* value) {
        w.Add('"', tag);
        // The value pointer is read as a single int32_t, so the writer only fits types whose first
        // four bytes hold that integer.
        w.Add(*static_cast<const int32_t*>(value)); // the record's only member
        w.Add('"');
    };
}
TDynArrayJSONCustomReader TaggedReader(char tag)
{
    // The last parameter is ignored. Returns the position just past the closing quote on success,
    // and nullptr with valid false on any mismatch.
    return [tag](char* p, void* value, bool& valid, uint16_t) -> char* {
        while (*p == ' ')
            ++p;
        // Cleared first, so each early return below reports failure.
        valid = false;
        if (p[0] != '"' || p[1] != tag)
            return nullptr;
        char* end = nullptr;
        *static_cast<int32_t*>(value) = int32_t(std::strtol(p + 2, &end, 10));
        // Valid only when strtol stopped right at the closing quote. For "I12" end lands on the
        // quote, the value is 12, and parsing resumes just after it.
        valid = *end == '"';
        return valid ? end + 1 : nullptr;
    };
}

} // namespace

TEST(JsonSerializers, LayoutsOptionsAndRemoval)
{
    TReg1 r{1, "x"};
    // Options can be set only on a registered type, so this returns false and the lookup below
    // finds nothing.
    EXPECT_FALSE(RegisterCustomJSONSerializerSetOptions(typeid(TReg1), soWriteHumanReadable));
    EXPECT_EQ(RegisterCustomJSONSerializerFindParser(typeid(TReg1)), nullptr);
    // Registering from text returns the record type itself, which the parser lookup then returns
    // too.
    EXPECT_EQ(RegisterCustomJSONSerializerFromText(Reg1Type()), &Reg1Type());
    EXPECT_EQ(RegisterCustomJSONSerializerFindParser(typeid(TReg1)), &Reg1Type());
    EXPECT_EQ(Written([&](TTextWriter& w) { AddRecordJSON(w, &r, Reg1Type()); }), R"({"a":1,"b":"x"})");
    // Once the type is registered, the human-readable option changes the output to CRLF line
    // breaks, tab indents and a space after each colon.
    EXPECT_TRUE(RegisterCustomJSONSerializerSetOptions(typeid(TReg1), soWriteHumanReadable));
    EXPECT_EQ(Written([&](TTextWriter& w) { AddRecordJSON(w, &r, Reg1Type()); }),
              "{\r\n\t\"a\": 1,\r\n\t\"b\": \"x\"\r\n}");
    // Searched in upper case, yet the entry registered as "TReg1" is found, because names are
    // compared without regard to case.
    const int index = GlobalJSONParsers().RecordSearch("TREG1");
    ASSERT_GE(index, 0);
    EXPECT_EQ(GlobalJSONParsers().Registration(index)->RecordTextDefinition, "a:integer b:RawUTF8");
    // The definition folds into a layout hash; the record's size comes back.
    uint32_t hash = 0;
    int size = 0;
    // Gives a nonzero hash of the layout and writes the record's byte size into size. A second
    // call yields the same hash, so the hash depends only on the registration.
    EXPECT_TRUE(GlobalJSONParsers().RecordTextDefinitionHash(typeid(TReg1), hash, size));
    EXPECT_EQ(size, Reg1Type().Size);
    EXPECT_NE(hash, 0u);
    uint32_t again = 0;
    GlobalJSONParsers().RecordTextDefinitionHash(typeid(TReg1), again, size);
    EXPECT_EQ(again, hash);

    // Removed, the next write registers the layout again from the description.
    RegisterCustomJSONSerializerFromTextRemove(Reg1Type());
    EXPECT_EQ(GlobalJSONParsers().RecordSearch("TReg1"), -1);
    EXPECT_FALSE(GlobalJSONParsers().RecordTextDefinitionHash(typeid(TReg1), hash, size));
    EXPECT_EQ(Written([&](TTextWriter& w) { AddRecordJSON(w, &r, Reg1Type()); }), R"({"a":1,"b":"x"})");
    EXPECT_GE(GlobalJSONParsers().RecordSearch("TReg1"), 0);

    // Reading goes through the registration too.
    std::string text = R"({"b":"y","a":4},)";
    TReg1 back;
    char ec = 0;
    // Returns non-null on success and stores the character that ended the record (',') in ec.
    char* next = RecordLoadJSONRegistered(text.data(), &back, Reg1Type(), &ec);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(ec, ',');
    EXPECT_EQ(back.a, 4);
    EXPECT_EQ(back.b, "y");
}

TEST(JsonSerializers, CallbacksReplaceTheLayout)
{
    TReg1 r{2, "q"};
    // Custom callbacks take the type's place. Here the reader ignores the text, sets a to 77 and
    // skips two characters, and the writer prints a times ten, so a=2 writes "20".
    RegisterCustomJSONSerializer(
        typeid(TReg1), "TReg1",
        [](char* p, void* value, bool& valid, uint16_t) {
            static_cast<TReg1*>(value)->a = 77;
            valid = true;
            return p + 2;
        },
        [](TTextWriter& w, const void* value) { w.Add(static_cast<const TReg1*>(value)->a * 10); });
    EXPECT_EQ(Written([&](TTextWriter& w) { AddRecordJSON(w, &r, Reg1Type()); }), "20");
    std::string text = "xx";
    TReg1 back;
    // The input "xx" is exactly the two characters the reader skips, so the result points at the
    // string's end and is non-null.
    EXPECT_NE(RecordLoadJSONRegistered(text.data(), &back, Reg1Type()), nullptr);
    EXPECT_EQ(back.a, 77);
    // Unregistering the callbacks makes writing fall back to the description's object form in the
    // next line.
    UnRegisterCustomJSONSerializer(typeid(TReg1));
    EXPECT_EQ(Written([&](TTextWriter& w) { AddRecordJSON(w, &r, Reg1Type()); }), R"({"a":2,"b":"q"})");
}

TEST(JsonSerializers, WithoutAWriterRecordsAreBase64)
{
    TReg2 first{1};
    // The first write registers TReg2 under its name, which the clashing type below then finds
    // taken.
    EXPECT_EQ(Written([&](TTextWriter& w) { AddRecordJSON(w, &first, Reg2Type()); }), R"({"x":1})");
    // The name is taken by TReg2: the clashing type cannot be registered.
    TReg2Clash c{0x01020304, "ab"};
    // Its type cannot be registered, so the record is written as one quoted Base64 string rather
    // than as an object.
    const std::string json = Written([&](TTextWriter& w) { AddRecordJSON(w, &c, Reg2ClashType()); });
    ASSERT_GE(json.size(), 5u);
    EXPECT_EQ(json.front(), '"');
    std::string bytes;
    // Strips the two quotes and decodes the rest; the decoded bytes must be exactly the seven
    // shown.
    ASSERT_TRUE(Base64MagicToBin(std::string_view(json).substr(1, json.size() - 2), bytes)) << json;
    EXPECT_EQ(bytes, std::string("\x04\x03\x02\x01\x02" "ab", 7));
}

TEST(JsonSerializers, ArraysOfRecords)
{
    struct TItem {
        int32_t v = 0;
    };
    static const TRecordType& itemType = TRecordType::Make<TItem>("TItemOfArray", "v:integer", &TItem::v);
    std::vector<TItem> items{{1}, {2}};
    // An element type that cannot be registered (its name is taken by a library
    // type): one Base64 string.
    struct TClash {
        int32_t v = 0;
    };
    static const TRecordType& clashType = TRecordType::Make<TClash>("TFindFiles", "v:integer", &TClash::v);
    const std::vector<TClash> clashes{{1}, {2}};
    const std::string base64 = Written([&](TTextWriter& w) { AddDynArrayJSON(w, clashes, clashType); });
    ASSERT_GT(base64.size(), 4u);
    EXPECT_EQ(base64.substr(0, 5), "[\"\xEF\xBF\xB0");
    EXPECT_EQ(base64.back(), ']');
    // An empty array writes "[]" even before its element type is registered, so no Base64 form
    // appears.
    EXPECT_EQ(Written([&](TTextWriter& w) { AddDynArrayJSON(w, std::vector<TItem>{}, itemType); }), "[]");

    // Registered through the element type, each element by its layout.
    RegisterCustomJSONSerializerFromText(itemType);
    EXPECT_EQ(Written([&](TTextWriter& w) { AddDynArrayJSON(w, items, itemType); }), R"([{"v":1},{"v":2}])");
}

// An array of described records takes the records' layout from its first use:
// the same object form whether or not a single record was written before.
TEST(JsonSerializers, ArraysOfDescribedRecordsAreRegisteredOnFirstUse)
{
    std::vector<TFirstWritten> written{{1, "a"}, {2, "b"}};
    TDynArray<TFirstWritten> w(written);
    // The array writes its elements as objects even though no single record of the type was
    // written before.
    EXPECT_EQ(w.SaveToJSON(), R"([{"a":1,"b":"a"},{"a":2,"b":"b"}])");
    EXPECT_EQ(Written([&](TTextWriter& tw) { AddRecordJSON(tw, &written[0], QulRecordType(&written[0])); }),
              R"({"a":1,"b":"a"})");
    // The same array text after a single record was written in between, so the earlier write
    // changed nothing.
    EXPECT_EQ(w.SaveToJSON(), R"([{"a":1,"b":"a"},{"a":2,"b":"b"}])");

    std::vector<TFirstRead> read;
    TDynArray<TFirstRead> r(read);
    // Loading works on a type never written before, taking the layout at this first read.
    ASSERT_TRUE(r.LoadFromJSON(R"([{"a":1,"b":"a"},{"a":2,"b":"b"}])"));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].a, 2);
    EXPECT_EQ(read[1].b, "b");

    const std::vector<TFirstListed> listed{{5}, {6}};
    // The element type is passed explicitly because TFirstListed has no QulRecordType overload.
    EXPECT_EQ(Written([&](TTextWriter& tw) { AddDynArrayJSON(tw, listed, FirstListedType()); }),
              R"([{"a":5},{"a":6}])");
}

TEST(JsonSerializers, LibraryTypesAndVariantKinds)
{
    auto& parsers = GlobalJSONParsers();
    // Library types are present before the test registers anything and are found
    // case-insensitively, while the other name is absent.
    EXPECT_GE(parsers.RecordSearch("tfindfiles"), 0);
    EXPECT_EQ(parsers.RecordSearch("TQulSignerParams"), -1);
    TFindFiles f{"a.txt", 32, 10, 0};
    EXPECT_EQ(Written([&](TTextWriter& w) {
                  // Writes through the library's own registered layout. A zero timestamp comes out
                  // as an empty string.
                  AddRecordJSON(w, &f, *RegisterCustomJSONSerializerFindParser(typeid(TFindFiles)));
              }),
              R"({"Name":"a.txt","Attr":32,"Size":10,"Timestamp":""})");

    const uint16_t kind = 300;
    TVariant v = TVariant::UTF8("a\"b");
    // With no registration for kind 300, the variant is written as its escaped text.
    EXPECT_EQ(Written([&](TTextWriter& w) { parsers.VariantWrite(kind, w, TTextWriterKind::twJSONEscape, v); }),
              R"("a\"b")");
    // A writer alone (null reader) takes over writing for kind 300 and emits "custom" without
    // escaping.
    RegisterCustomJSONSerializerForVariantByType(kind, nullptr, [](TTextWriter& w, const TVariant&, TTextWriterKind) {
        w.AddNoJSONEscape("custom");
    });
    EXPECT_EQ(Written([&](TTextWriter& w) { parsers.VariantWrite(kind, w, TTextWriterKind::twJSONEscape, v); }),
              "custom");
}

// A kind registered with a reader alone has no writer: writing such a value
// raises once, wherever it is reached from, instead of converting it to text
// through the writer again and again.
TEST(JsonSerializers, VariantKindWithAReaderAndNoWriter)
{
    const uint16_t kind = 301;
    RegisterCustomJSONSerializerForVariantByType(
        kind, [](char* p, TVariant&, bool& valid) { valid = false; return p; }, nullptr);
    const TVariant v = TVariant::Ordinal(kind, 5);
    const std::string message = "TJSONCustomParsers.VariantWrite: variant type 301 has no writer and no text form";
    // Four different routes that all reach the kind-301 value. Each must raise the same message
    // exactly once.
    const std::function<void()> writes[] = {
        [&] { VariantToJSONText(v); },
        [&] { VariantToUTF8(v); },
        [&] { Written([&](TTextWriter& w) { GlobalJSONParsers().VariantWrite(kind, w, TTextWriterKind::twNone, v); }); },
        [&] {
            TDocVariantData doc;
            doc.AddItem(v);
            doc.ToJSON();
        },
    };
    for (const auto& write : writes) {
        // Stays empty if nothing is thrown, so a route that returns normally fails the comparison.
        std::string what;
        try {
            write();
        } catch (const EQulException& e) {
            what = e.what();
        }
        EXPECT_EQ(what, message);
    }
    // Values of the run-time's kinds still fall back to their text.
    EXPECT_EQ(Written([&](TTextWriter& w) {
                  // A double value under kind 301 is still written as its text, quoted by the JSON
                  // escape mode.
                  GlobalJSONParsers().VariantWrite(kind, w, TTextWriterKind::twJSONEscape, TVariant::Double(1.5));
              }),
              "\"1.5\"");
    // Both callbacks are handed over as null at the end of the test.
    RegisterCustomJSONSerializerForVariantByType(kind, nullptr, nullptr);
}

// One registration, made through the array type or through its element type, is
// honoured by every writer and reader of such arrays; removed, the arrays take
// their own form again.
TEST(JsonSerializers, ArrayRegistrationsReachEveryArrayWriter)
{
    // The scenario runs twice, once registered through the vector type and once through the
    // element type, and the expected results must be identical.
    const std::type_index registeredThrough[] = {typeid(std::vector<int32_t>), typeid(int32_t)};
    for (const std::type_index type : registeredThrough) {
        std::vector<int32_t> numbers{1, -2};
        // The registration is given a name, a reader and a writer, all using tag 'I'.
        RegisterCustomJSONSerializer(type, "TTaggedIntegers", TaggedReader('I'), TaggedWriter('I'));
        EXPECT_EQ(Written([&](TTextWriter& w) { AddDynArrayJSON(w, numbers); }), R"(["I1","I-2"])");
        EXPECT_EQ(TDynArray<int32_t>(numbers).SaveToJSON(), R"(["I1","I-2"])");
        TDynArrayJSONCustomReader reader;
        TDynArrayJSONCustomWriter writer;
        // The lookup hands out the registered callbacks for the array. Calling the writer on a
        // single element gives that element's tagged form.
        ASSERT_TRUE(GetCustomJSONParser(TDynArray<int32_t>(numbers), reader, writer));
        EXPECT_EQ(Written([&](TTextWriter& w) { writer(w, &numbers[1]); }), R"("I-2")");
        std::vector<int32_t> back;
        EXPECT_TRUE(TDynArray<int32_t>(back).LoadFromJSON(R"(["I7", "I8"])"));
        EXPECT_EQ(back, (std::vector<int32_t>{7, 8}));
        // While the registration holds, plain numbers are rejected, because the reader requires
        // the quoted tag.
        EXPECT_FALSE(TDynArray<int32_t>(back).LoadFromJSON("[7,8]"));
        UnRegisterCustomJSONSerializer(type);
        // After unregistering, the lookup finds nothing, and both writers return the plain form
        // "[1,-2]".
        EXPECT_FALSE(GetCustomJSONParser(TDynArray<int32_t>(numbers), reader, writer));
        EXPECT_EQ(TDynArray<int32_t>(numbers).SaveToJSON(), "[1,-2]");
        EXPECT_EQ(Written([&](TTextWriter& w) { AddDynArrayJSON(w, numbers); }), "[1,-2]");
    }

    // Records: the array's registration is taken before the record's own.
    std::vector<TArrayCell> cells{{3}, {4}};
    // A typed null pointer only picks the overload; it is never dereferenced.
    const TRecordType& cellType = QulRecordType(static_cast<const TArrayCell*>(nullptr));
    RegisterCustomJSONSerializerFromText(cellType);
    EXPECT_EQ(TDynArray<TArrayCell>(cells).SaveToJSON(), R"([{"v":3},{"v":4}])");
    // A registration on the array type is added on top of the element type's layout registration.
    RegisterCustomJSONSerializer(typeid(std::vector<TArrayCell>), "TArrayCellDynArray", TaggedReader('C'),
                                 TaggedWriter('C'));
    const std::string tagged = R"(["C3","C4"])";
    EXPECT_EQ(Written([&](TTextWriter& w) { AddDynArrayJSON(w, cells); }), tagged);
    // Even with cellType passed explicitly, the array's registration wins over the record layout.
    EXPECT_EQ(Written([&](TTextWriter& w) { AddDynArrayJSON(w, cells, cellType); }), tagged);
    EXPECT_EQ(TDynArray<TArrayCell>(cells).SaveToJSON(), tagged);
    std::vector<TArrayCell> backCells;
    EXPECT_TRUE(TDynArray<TArrayCell>(backCells).LoadFromJSON(R"(["C5","C6"])"));
    ASSERT_EQ(backCells.size(), 2u);
    EXPECT_EQ(backCells[1].v, 6);
    // Dropping the array registration brings back the layout's object form, and the layout is then
    // removed too.
    UnRegisterCustomJSONSerializer(typeid(std::vector<TArrayCell>));
    EXPECT_EQ(TDynArray<TArrayCell>(cells).SaveToJSON(), R"([{"v":3},{"v":4}])");
    RegisterCustomJSONSerializerFromTextRemove(cellType);
}

namespace {

// Its defaults are nonzero, so a zero-filled record can be told apart from a default-constructed
// one.
struct TDefaultedPoint {
    int32_t X = 4;
    double Y = 0.5;
};

// Every member, including both vectors, starts non-empty or nonzero, so the void-record test shows
// each one reset.
struct TDefaulted {
    int32_t Count = 7;
    bool On = true;
    double Rate = 2.5;
    std::string Name = "x";
    std::u16string Wide = u"w";
    TVariant Any = TVariant::Integer(3);
    std::vector<int32_t> List{1, 2};
    TDefaultedPoint At;
    std::vector<TDefaultedPoint> Path{TDefaultedPoint{}};
};

const TRecordType& DefaultedPointType()
{
    static const TRecordType& t = TRecordType::Make<TDefaultedPoint>("TDefaultedPoint", "X:integer Y:double",
                                                                     &TDefaultedPoint::X, &TDefaultedPoint::Y);
    return t;
}

const TRecordType& DefaultedType()
{
    // The description names List "L", so the JSON key is "L". At is an object and Path an array of
    // records, both through Nested with the point type.
    static const TRecordType& t = TRecordType::Make<TDefaulted>(
        "TDefaulted",
        "Count:integer On:boolean Rate:double Name:RawUTF8 Wide:UnicodeString Any:variant L:array of integer "
        "At:{X:integer Y:double} Path:[X:integer Y:double]",
        &TDefaulted::Count, &TDefaulted::On, &TDefaulted::Rate, &TDefaulted::Name, &TDefaulted::Wide,
        &TDefaulted::Any, &TDefaulted::List, Nested(&TDefaulted::At, DefaultedPointType()),
        Nested(&TDefaulted::Path, DefaultedPointType()));
    return t;
}

} // namespace

namespace {

struct TLayoutA {
    int32_t N = 0;
    std::string S;
    std::vector<int32_t> L;
};
// Same member kinds and order as TLayoutA; only the names differ.
struct TLayoutB { // A's layout under other names
    int32_t M = 0;
    std::string T;
    std::vector<int32_t> K;
};
struct TLayoutC { // a variant where A has a text
    int32_t N = 0;
    TVariant S;
    std::vector<int32_t> L;
};

const TRecordType& QulRecordType(const TLayoutA*)
{
    static const TRecordType& t = TRecordType::Make<TLayoutA>("TLayoutA", "N:integer S:RawUTF8 L:array of integer",
                                                              &TLayoutA::N, &TLayoutA::S, &TLayoutA::L);
    return t;
}

const TRecordType& LayoutBType()
{
    static const TRecordType& t = TRecordType::Make<TLayoutB>("TLayoutB", "M:integer T:RawUTF8 K:array of integer",
                                                              &TLayoutB::M, &TLayoutB::T, &TLayoutB::K);
    return t;
}

const TRecordType& LayoutCType()
{
    static const TRecordType& t = TRecordType::Make<TLayoutC>("TLayoutC", "N:integer S:variant L:array of integer",
                                                              &TLayoutC::N, &TLayoutC::S, &TLayoutC::L);
    return t;
}

// A CRC32C of the bytes, starting from the running value 7 that every hash in the next test starts
// from.
uint32_t FoldedFrom7(std::string_view bytes)
{
    return Crc32cProc(7, bytes.data(), bytes.size());
}

} // namespace

// Layout hashes fold kind codes and sizes: equal layouts hash alike whatever
// their member names, and a record registered from text folds that text.
TEST(JsonSerializers, TypeLayoutHashes)
{
    // Each pair holds a kind code and the size TypeLayoutHash must return for it. The hash must
    // fold exactly that one byte.
    const std::pair<uint8_t, int> kinds[] = {{10, 4}, {11, 4}, {18, 4}, {15, 4}, {12, 16}, {16, 0}, {1, 0}};
    for (const auto& [kind, size] : kinds) {
        uint32_t hash = 7;
        EXPECT_EQ(TypeLayoutHash(kind, hash), size) << int(kind);
        EXPECT_EQ(hash, FoldedFrom7(std::string(1, char(kind)))) << int(kind);
    }

    const TRecordType& a = QulRecordType(static_cast<const TLayoutA*>(nullptr));
    // Record 14, text 10, array 17 with integer elements of 4 bytes, then
    // 12 bytes less 4 for the text and 4 for the array.
    const std::string aBytes("\x0E\x0A\x11\x04\0\0\0\x04\0\0\0", 11);
    uint32_t hash = 7;
    // Returns 12, and the folded bytes must match aBytes exactly.
    EXPECT_EQ(TypeLayoutHash(a, hash), 12);
    EXPECT_EQ(hash, FoldedFrom7(aBytes));
    uint32_t hashB = 7;
    EXPECT_EQ(TypeLayoutHash(LayoutBType(), hashB), 12);
    // B folds the same bytes as A despite different member names, so the hashes are equal.
    EXPECT_EQ(hashB, hash);
    uint32_t hashC = 7;
    // C returns 24 and folds A's bytes except the one for its second member.
    EXPECT_EQ(TypeLayoutHash(LayoutCType(), hashC), 24);
    EXPECT_EQ(hashC, FoldedFrom7(std::string("\x0E\x0C\x11\x04\0\0\0\x04\0\0\0", 11)));

    RegisterCustomJSONSerializerFromText(a);
    uint32_t registered = 7;
    EXPECT_EQ(TypeLayoutHash(a, registered), 12);
    // Once A is registered from text, its hash folds A's first byte and then the definition text
    // instead of the members.
    EXPECT_EQ(registered, Crc32cProc(FoldedFrom7("\x0E"), a.Definition.data(), a.Definition.size()));
    RegisterCustomJSONSerializerFromTextRemove(a);

    // Arrays: plain elements fold their size, managed ones chain their type.
    std::vector<int32_t> ints;
    // Plain int32 elements fold their size as four bytes; text elements fold one kind byte.
    EXPECT_EQ(TDynArray<int32_t>(ints).ElementLayoutHash(7), FoldedFrom7(std::string("\x04\0\0\0", 4)));
    std::vector<std::string> texts;
    EXPECT_EQ(TDynArray<std::string>(texts).ElementLayoutHash(7), FoldedFrom7("\x0A"));
    std::vector<TLayoutA> records;
    EXPECT_EQ(TDynArray<TLayoutA>(records).ElementLayoutHash(7), hash);
    std::vector<std::vector<std::string>> nested;
    // A nested array folds the array byte, then its element's byte.
    EXPECT_EQ(TDynArray<std::vector<std::string>>(nested).ElementLayoutHash(7), FoldedFrom7("\x11\x0A"));
}

// Registrations by argument lists: pairs of a type and its definition, triples of
// binary type names and sizes, options for several types at once.
TEST(JsonSerializers, RegistrationsByArgumentLists)
{
    const TRecordType& a = QulRecordType(static_cast<const TLayoutA*>(nullptr));
    const TRecordType& b = LayoutBType();
    const void* pa = &a;
    const void* pb = &b;
    auto& parsers = GlobalJSONParsers();
    RegisterCustomJSONSerializerFromText({TVarRec(pa), TVarRec(a.Definition), TVarRec(pb)});
    EXPECT_EQ(parsers.RecordSearch("TLayoutA"), -1); // an odd count does nothing
    // An even list is taken as type/definition pairs, so both types register.
    RegisterCustomJSONSerializerFromText({TVarRec(pa), TVarRec(a.Definition), TVarRec(pb), TVarRec(b.Definition)});
    ASSERT_GE(parsers.RecordSearch("TLayoutA"), 0);
    ASSERT_GE(parsers.RecordSearch("TLayoutB"), 0);

    const std::type_index both[] = {typeid(TLayoutA), typeid(TLayoutB)};
    // Returns true when every listed type is registered, and each one gets the options.
    EXPECT_TRUE(RegisterCustomJSONSerializerSetOptions(both, soWriteIgnoreDefault));
    EXPECT_EQ(parsers.Registration(parsers.RecordSearch("TLayoutB"))->Options, soWriteIgnoreDefault);
    const std::type_index some[] = {typeid(TLayoutC), typeid(TLayoutA)};
    // Returns false because TLayoutC is not registered, but TLayoutA still gets the new options.
    EXPECT_FALSE(RegisterCustomJSONSerializerSetOptions(some, 0));
    EXPECT_EQ(parsers.Registration(parsers.RecordSearch("TLayoutA"))->Options, 0); // set all the same

    const std::vector<std::vector<TVarRec>> wrong = {
        {TVarRec(1), TVarRec(a.Definition)}, {TVarRec(pa), TVarRec(2)}, {TVarRec(pa), TVarRec("x:integer")}};
    for (const auto& list : wrong) {
        std::string what;
        try {
            RegisterCustomJSONSerializerFromText(TVarRecs(list));
        } catch (const EQulException& e) {
            what = e.what();
        }
        EXPECT_EQ(what, "RegisterCustomJSONSerializerFromText[?]");
    }
    // An empty definition removes each type's registration.
    RegisterCustomJSONSerializerFromText({TVarRec(pa), TVarRec(""), TVarRec(pb), TVarRec("")});
    EXPECT_EQ(parsers.RecordSearch("TLayoutA"), -1);
    EXPECT_EQ(parsers.RecordSearch("TLayoutB"), -1);

    // Read as triples. Here the second number gives each binary type's size.
    RegisterCustomJSONSerializerFromTextBinaryType({TVarRec("TListBin16"), TVarRec(16), TVarRec(0),
                                                    TVarRec("TListBin8"), TVarRec(8), TVarRec(4)});
    RegisterCustomJSONSerializerFromTextBinaryType({TVarRec("TListBinNone"), TVarRec(4)});
    // The nested members take the registered sizes, 16 and 8, adding up to the 24 given.
    const TJSONRecordTextDefinition def("", 24, "h:TListBin16 g:TListBin8");
    EXPECT_EQ((*def.Root().NestedProperty)[0].DataSize, 16);
    EXPECT_EQ((*def.Root().NestedProperty)[1].DataSize, 8);
    EXPECT_THROW(TJSONRecordTextDefinition("", 0, "n:TListBinNone"), EQulException);
    // The message index is the position of the faulty triple: a size given as text fails triple 0,
    // and a numeric name fails triple 1.
    const std::vector<std::pair<std::vector<TVarRec>, std::string>> bad = {
        {{TVarRec("TListBinA"), TVarRec("16"), TVarRec(0)}, "RegisterCustomJSONSerializerFromTextBinaryType[0]"},
        {{TVarRec("TListBinB"), TVarRec(4), TVarRec(0), TVarRec(7), TVarRec(4), TVarRec(0)},
         "RegisterCustomJSONSerializerFromTextBinaryType[1]"},
    };
    for (const auto& [list, message] : bad) {
        std::string what;
        try {
            RegisterCustomJSONSerializerFromTextBinaryType(TVarRecs(list));
        } catch (const EQulException& e) {
            what = e.what();
        }
        EXPECT_EQ(what, message);
    }
    // The triple before the faulty one was registered.
    EXPECT_EQ((*TJSONRecordTextDefinition("", 4, "x:TListBinB").Root().NestedProperty)[0].DataSize, 4);
}

// A void record holds zeros, not the defaults its type gives its members.
TEST(JsonSerializers, VoidRecordsAreZeros)
{
    const TDefaulted defaults;
    // A default-constructed record is written with all its member defaults, nested ones included.
    EXPECT_EQ(Written([&](TTextWriter& w) { AddRecordJSON(w, &defaults, DefaultedType()); }),
              R"({"Count":7,"On":true,"Rate":2.5,"Name":"x","Wide":"w","Any":3,"L":[1,2],)"
              R"("At":{"X":4,"Y":0.5},"Path":[{"X":4,"Y":0.5}]})");
    // A void record is zero: 0, false, empty strings, null variant, empty arrays and a zeroed
    // nested point.
    EXPECT_EQ(Written([&](TTextWriter& w) { AddVoidRecordJSON(w, DefaultedType()); }),
              R"({"Count":0,"On":false,"Rate":0,"Name":"","Wide":"","Any":null,"L":[],"At":{"X":0,"Y":0},"Path":[]})");
}

// A void record is a zero-filled record written as any other: by the
// registered writer of its type.
TEST(JsonSerializers, VoidRecordsTakeTheRegisteredWriter)
{
    const TRecordType& cellType = QulRecordType(static_cast<const TArrayCell*>(nullptr));
    // A registered writer also writes a void record, printing its zero value as "V0".
    RegisterCustomJSONSerializer(typeid(TArrayCell), "TArrayCell", TaggedReader('V'), TaggedWriter('V'));
    EXPECT_EQ(Written([&](TTextWriter& w) { AddVoidRecordJSON(w, cellType); }), R"("V0")");
    UnRegisterCustomJSONSerializer(typeid(TArrayCell));
    // Without the callback, the void record takes the layout's object form.
    EXPECT_EQ(Written([&](TTextWriter& w) { AddVoidRecordJSON(w, cellType); }), R"({"v":0})");
    RegisterCustomJSONSerializerFromTextRemove(cellType);
}

// Run in a fresh process (the test program started again for this test alone),
// where the definition is the first one and the registry is not set up yet: its
// set-up builds layouts of its own while the definition is being built.
TEST(JsonSerializersDeathTest, FirstDefinitionsOfAProcess)
{
    // The threadsafe style starts the test program again for each EXPECT_EXIT, so every statement
    // below runs in a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct TTypoed {
        int32_t a = 0;
    };
    EXPECT_EXIT(
        {
            const HangWatch watch("the first definition naming an unknown type", std::chrono::seconds(20));
            try {
                // "TTypo" names no type, so Make must throw. The child prints the message and
                // exits with 0, or exits with 1 if nothing is thrown.
                TRecordType::Make<TTypoed>("TTypoed", "a:TTypo", &TTypoed::a);
            } catch (const EQulException& e) {
                std::fprintf(stderr, "%s\n", e.what());
                // std::_Exit ends the child at once, without static destructors or atexit
                // handlers.
                std::_Exit(0);
            }
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(0), "Unregistered ptCustom for TJSONRecordTextDefinition\\.AddItem\\(a: TTypo\\)");
    // The first definition in a fresh process names a library type. It must build with both
    // members, which the printed count checks.
    EXPECT_EXIT(
        {
            const HangWatch watch("the first definition naming a library type", std::chrono::seconds(20));
            const auto& def = TJSONRecordTextDefinition::FromCache("TUsesFiles", 0, "n:integer f:TFindFiles");
            std::fprintf(stderr, "members %zu\n", def.Root().NestedProperty->size());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "members 2");
}
