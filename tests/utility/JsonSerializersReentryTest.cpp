// The JSON serializer registry changed by the callbacks it calls: a reader or
// writer that uses record types never used before adds registrations while an
// array's items (or one record) are being read or written.

#include "utility/DynArray.h"
#include "utility/DynArrayJson.h"
#include "utility/JsonSerializers.h"
#include "utility/RecordType.h"
#include "utility/TextWriter.h"
#include "utility/TypedJson.h"
#include "utility/Variant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace qul;

namespace {

// Record types each GrowRegistry call registers, and the growth GrowOnce checks for.
constexpr int GrowthPerCall = 40;

// Each N is a distinct type, so each one gets a registration of its own.
template <int N>
struct TGrowthRecord {
    int32_t a = 0;
};
template <int N>
const TRecordType& GrowthRecordType()
{
    // The static local makes Make run once per N.
    static const TRecordType& t = TRecordType::Make<TGrowthRecord<N>>("TGrowthRecord" + std::to_string(N),
                                                                      "a:integer", &TGrowthRecord<N>::a);
    return t;
}

// The first read of a fresh described type adds its registration.
template <int N>
void ReadFreshRecord()
{
    TGrowthRecord<N> record;
    std::string json = R"({"a":3})";
    // Reading the record is what adds its type to the registry.
    RecordLoadJSONRegistered(json.data(), &record, GrowthRecordType<N>());
}
template <int Bank, int... I>
void ReadFreshRecords(std::integer_sequence<int, I...>)
{
    (ReadFreshRecord<Bank * GrowthPerCall + I>(), ...);
}
template <int Bank>
void GrowRegistry()
{
    ReadFreshRecords<Bank>(std::make_integer_sequence<int, GrowthPerCall>{});
}

struct TGrowthCell {
    int32_t v = 0;
};
const TRecordType& GrowthCellType()
{
    static const TRecordType& t = TRecordType::Make<TGrowthCell>("TGrowthCell", "v:integer", &TGrowthCell::v);
    return t;
}

// Items as "<tag><number>"; the first call grows the registry, and the tag (held
// by the callback itself) is used after that.
struct TGrowingCallbacks {
    void (*grow)();
    char tag;
    bool grown = false;

    TDynArrayJSONCustomWriter Writer()
    {
        // The tag is copied into the writer, but this is captured as well. The callbacks object
        // must outlive the registration, which run removes before returning.
        return [this, tag = tag](TTextWriter& w, const void* value) {
            GrowOnce();
            w.Add('"', tag);
            w.Add(*static_cast<const int32_t*>(value));
            w.Add('"');
        };
    }
    TDynArrayJSONCustomReader Reader()
    {
        // Needs a quote, the tag and a decimal number, then a closing quote, and returns the
        // position after it. Any mismatch gives nullptr with valid false.
        return [this, tag = tag](char* p, void* value, bool& valid, uint16_t) -> char* {
            GrowOnce();
            valid = p[0] == '"' && p[1] == tag;
            if (!valid)
                return nullptr;
            char* end = nullptr;
            *static_cast<int32_t*>(value) = int32_t(std::strtol(p + 2, &end, 10));
            valid = *end == '"';
            return valid ? end + 1 : nullptr;
        };
    }
    // On the first call only, adds GrowthPerCall registrations while the load or save that called
    // it is still running, and checks that exactly that many were added.
    void GrowOnce()
    {
        if (grown)
            return;
        grown = true;
        const int before = GlobalJSONParsers().Count();
        grow();
        EXPECT_EQ(GlobalJSONParsers().Count(), before + GrowthPerCall);
    }
};

// Runs the writer on a fresh stream and returns the text it produced.
std::string WrittenBy(const std::function<void(TTextWriter&)>& write)
{
    TRawByteStringStream stream;
    TTextWriter w(&stream);
    write(w);
    return w.Text();
}

} // namespace

TEST(JsonSerializersReentry, RegistrationsAddedByTheCallbacksDuringALoop)
{
    struct TCase {
        const char* name;
        void (*grow)();
        std::function<void(TGrowingCallbacks&)> run;
    };
    // Each case registers the growing callbacks, runs one load or save that calls them, checks its
    // result and unregisters, so the next case starts clean.
    const TCase cases[] = {
        {"array read item by item", GrowRegistry<0>,
         [](TGrowingCallbacks& c) {
             RegisterCustomJSONSerializer(typeid(std::vector<int32_t>), "TGrowthIntegers", c.Reader(),
                                          c.Writer());
             std::vector<int32_t> back;
             EXPECT_TRUE(TDynArray<int32_t>(back).LoadFromJSON(R"(["R7","R8","R9"])"));
             EXPECT_EQ(back, (std::vector<int32_t>{7, 8, 9}));
             UnRegisterCustomJSONSerializer(typeid(std::vector<int32_t>));
         }},
        {"array written item by item", GrowRegistry<1>,
         [](TGrowingCallbacks& c) {
             RegisterCustomJSONSerializer(typeid(std::vector<int32_t>), "TGrowthIntegers", c.Reader(),
                                          c.Writer());
             std::vector<int32_t> items{1, 2, 3};
             EXPECT_EQ(TDynArray<int32_t>(items).SaveToJSON(), R"(["W1","W2","W3"])");
             UnRegisterCustomJSONSerializer(typeid(std::vector<int32_t>));
         }},
        {"array of records written", GrowRegistry<2>,
         [](TGrowingCallbacks& c) {
             const TRecordType& cellType = GrowthCellType();
             RegisterCustomJSONSerializer(typeid(TGrowthCell), "TGrowthCell", c.Reader(), c.Writer());
             const std::vector<TGrowthCell> cells{{4}, {5}, {6}};
             EXPECT_EQ(WrittenBy([&](TTextWriter& w) { AddDynArrayJSON(w, cells, cellType); }),
                       R"(["A4","A5","A6"])");
             UnRegisterCustomJSONSerializer(typeid(TGrowthCell));
         }},
        {"one record read", GrowRegistry<3>,
         [](TGrowingCallbacks& c) {
             const TRecordType& cellType = GrowthCellType();
             RegisterCustomJSONSerializer(typeid(TGrowthCell), "TGrowthCell", c.Reader(), c.Writer());
             std::string json = R"("O12")";
             TGrowthCell cell;
             EXPECT_NE(RecordLoadJSONRegistered(json.data(), &cell, cellType), nullptr);
             EXPECT_EQ(cell.v, 12);
             UnRegisterCustomJSONSerializer(typeid(TGrowthCell));
         }},
    };
    // One tag per case, in the same order.
    const char tags[] = {'R', 'W', 'A', 'O'};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        TGrowingCallbacks callbacks{cases[i].grow, tags[i]};
        cases[i].run(callbacks);
        // Fails a case in which no callback ran.
        EXPECT_TRUE(callbacks.grown);
    }
}

// A custom variant kind's writer that registers further kinds while it writes.
TEST(JsonSerializersReentry, VariantKindsRegisteredByAVariantWriter)
{
    const uint16_t kind = 340;
    // The writer for kind 340 registers kinds 341 to 380 while it is being called, then writes its
    // text.
    RegisterCustomJSONSerializerForVariantByType(
        kind, nullptr, [tag = "grown"](TTextWriter& w, const TVariant&, TTextWriterKind) {
            for (uint16_t k = 341; k < 341 + GrowthPerCall; ++k)
                RegisterCustomJSONSerializerForVariantByType(k, nullptr, nullptr);
            w.AddNoJSONEscape(tag);
        });
    EXPECT_EQ(WrittenBy([&](TTextWriter& w) {
                  GlobalJSONParsers().VariantWrite(kind, w, TTextWriterKind::twJSONEscape,
                                                   TVariant::Ordinal(kind, 1));
              }),
              "grown");
}

// An item reader that empties or grows the array being read: the reading stops
// there and fails, and nothing is written past the array's end.
TEST(JsonSerializersReentry, AnItemReaderThatChangesTheArrayEndsTheLoad)
{
    struct TCase {
        const char* name;
        void (*change)(std::vector<int32_t>&);
    };
    const TCase cases[] = {
        {"emptied", [](std::vector<int32_t>& v) {
             v.clear();
             v.shrink_to_fit();
         }},
        {"grown", [](std::vector<int32_t>& v) { v.resize(v.size() + 100); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> items;
        int calls = 0;
        // The reader parses one integer per item and changes the array being read on its first
        // call only.
        RegisterCustomJSONSerializer(
            typeid(std::vector<int32_t>), "TChangingIntegers",
            [&](char* p, void* value, bool& valid, uint16_t) -> char* {
                char* end = nullptr;
                *static_cast<int32_t*>(value) = int32_t(std::strtol(p, &end, 10));
                valid = end != p;
                if (calls++ == 0)
                    c.change(items);
                return end;
            },
            nullptr);
        // The load must fail after that first item, with the reader called exactly once.
        EXPECT_FALSE(TDynArray<int32_t>(items).LoadFromJSON("[7,8,9,10,11,12,13,14,15,16,17,18,19,20]"));
        EXPECT_EQ(calls, 1);
        UnRegisterCustomJSONSerializer(typeid(std::vector<int32_t>));
    }
}
