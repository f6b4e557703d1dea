// Records described by a text definition bound to member pointers: binary form,
// equality, JSON layouts and the serializer registry.

#include "utility/DynArray.h"
#include "utility/RecordType.h"

#include "UtilityTestSupport.h"

#include <gtest/gtest.h>

using namespace qul;
using utiltest::Bytes;
using utiltest::Hex;

namespace {

struct TPoint {
    int32_t X = 0;
    double Y = 0;
};

struct TSample {
    int32_t A = 0;
    std::string B;
    uint16_t C = 0;
    std::u16string W;
    TPoint P;
    std::vector<int32_t> L;
    std::vector<TPoint> Pts;
    TVariant V;
};

const TRecordType& PointType()
{
    static const TRecordType& t = TRecordType::Make<TPoint>("TPoint", "X:integer Y:double", &TPoint::X, &TPoint::Y);
    return t;
}

const TRecordType& SampleType()
{
    static const TRecordType& t = TRecordType::Make<TSample>(
        "TSample", "A:integer B:RawUTF8 C:word W:UnicodeString P:{X:integer Y:double} L:array of integer "
                   "Pts:[X:integer Y:double] V:variant",
        &TSample::A, &TSample::B, &TSample::C, &TSample::W, Nested(&TSample::P, PointType()), &TSample::L,
        Nested(&TSample::Pts, PointType()), &TSample::V);
    return t;
}

struct TPlain {
    int32_t A = 0;
    std::string B;
    int16_t C = 0;
};

const TRecordType& PlainType()
{
    static const TRecordType& t =
        TRecordType::Make<TPlain>("TPlain", "A:integer B:RawUTF8 C:word", &TPlain::A, &TPlain::B, &TPlain::C);
    return t;
}

} // namespace

TEST(RecordBinary, TextFieldBetweenPlainBytes)
{
    TPlain r{0x01020304, "abc", 0x0506};
    const std::string saved = RecordSave(&r, PlainType());
    // The 4 bytes before the text, the var-string, the 2 bytes after it.
    EXPECT_EQ(Hex(saved), "04030201" "03616263" "0605");
    EXPECT_EQ(RecordSaveLength(&r, PlainType()), saved.size());
    EXPECT_EQ(PlainType().Size, 10);

    TPlain empty{7, "", 0};
    EXPECT_EQ(Hex(RecordSave(&empty, PlainType())), "07000000" "00" "0000");

    TPlain back{1, "old", 2};
    EXPECT_TRUE(RecordLoad(&back, RecordSave(&empty, PlainType()), PlainType()));
    EXPECT_EQ(back.A, 7);
    EXPECT_EQ(back.B, "");
    EXPECT_TRUE(RecordEquals(&back, &empty, PlainType()));

    // An end that cuts the text's bytes fails.
    const auto* p = reinterpret_cast<const uint8_t*>(saved.data());
    EXPECT_EQ(RecordLoad(&back, p, p + 6, PlainType()), nullptr);
    EXPECT_EQ(RecordLoad(&back, p, p + saved.size(), PlainType()), p + saved.size());
    EXPECT_EQ(back.B, "abc");
}

TEST(RecordBinary, ManagedMembersRoundTripAndCompare)
{
    TSample s;
    s.A = -2;
    s.B = "x";
    s.C = 0x1234;
    s.W = u"\u00e9z";
    s.P = {5, 0.5};
    s.L = {1, 2, 3};
    s.Pts = {{1, 1.5}, {2, 2.5}};
    s.V = TVariant::UTF8("abc");
    const std::string saved = RecordSave(&s, SampleType());
    EXPECT_EQ(RecordSaveLength(&s, SampleType()), saved.size());

    // Wide text: byte count, then UTF-16 little-endian units.
    EXPECT_NE(saved.find(Bytes("04 e900 7a00")), std::string::npos);
    // The integer array has the wrapper's own form.
    std::vector<int32_t> l = s.L;
    const std::string arrayForm = TDynArray<int32_t>(l).SaveTo();
    EXPECT_NE(saved.find(arrayForm), std::string::npos);
    // The variant is the last member: type code 256, var-string.
    EXPECT_EQ(Hex(saved.substr(saved.size() - 6)), "000103616263");

    TSample back;
    ASSERT_TRUE(RecordLoad(&back, saved, SampleType()));
    EXPECT_TRUE(RecordEquals(&s, &back, SampleType()));
    EXPECT_EQ(back.Pts.size(), 2u);
    EXPECT_EQ(back.Pts[1].Y, 2.5);
    EXPECT_EQ(back.W, s.W);
    EXPECT_TRUE(RecordEquals(&s, &s, SampleType()));

    // Members that differ, one at a time.
    const std::function<void(TSample&)> edits[] = {
        [](TSample& r) { r.B = "y"; },         [](TSample& r) { r.W = u"\u00e9Z"; },
        [](TSample& r) { r.P.Y = 0.25; },      [](TSample& r) { r.L.push_back(4); },
        [](TSample& r) { r.Pts[0].X = 9; },    [](TSample& r) { r.V = TVariant::UTF8("ABC"); },
        [](TSample& r) { r.C = 0; }};
    for (const auto& edit : edits) {
        TSample other = back;
        edit(other);
        EXPECT_FALSE(RecordEquals(&s, &other, SampleType()));
    }

    // Every truncation fails cleanly, and a flipped array byte fails the checksum.
    for (size_t n = 0; n < saved.size(); ++n) {
        TSample t;
        const auto* p = reinterpret_cast<const uint8_t*>(saved.data());
        EXPECT_EQ(RecordLoad(&t, p, p + n, SampleType()), nullptr) << n;
    }
    std::string flipped = saved;
    flipped[saved.find(arrayForm) + arrayForm.size() - 1] ^= 1;
    EXPECT_FALSE(RecordLoad(&back, flipped, SampleType()));
}

TEST(RecordBinary, HugeArrayCountIsRefusedBeforeAllocating)
{
    // Element size 4, plain kind, a count of 2^32-1, checksum, then 4 bytes.
    TSample s;
    std::string saved = RecordSave(&s, SampleType());
    const std::string emptyL = Bytes("040000");
    const size_t at = saved.find(emptyL);
    ASSERT_NE(at, std::string::npos);
    saved.replace(at, emptyL.size(), Bytes("0400ffffffff0f 00000000 01000000"));
    TSample back;
    EXPECT_FALSE(RecordLoad(&back, saved, SampleType()));
}

TEST(RecordType, BindingIsChecked)
{
    struct TBad {
        int64_t A;
        std::string B;
    };
    struct TFew {
        int32_t A;
    };
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[] { TRecordType::Make<TBad>("TBad", "A:integer B:RawUTF8", &TBad::A, &TBad::B); }, "member A (4 bytes)"},
        {[] { TRecordType::Make<TBad>("TBad", "A:Int64 B:UnicodeString", &TBad::A, &TBad::B); }, "member B"},
        {[] { TRecordType::Make<TFew>("TFew", "A:integer B:integer", &TFew::A); }, "defines 2 members but 1"},
    };
    for (const auto& [make, text] : cases) {
        try {
            make();
            ADD_FAILURE() << text;
        } catch (const EQulException& e) {
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
        }
    }
}
