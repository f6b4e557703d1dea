// The dictionary: keys, deadlines on an injected clock, JSON and binary forms.

#include "utility/Dictionary.h"

#include <gtest/gtest.h>

using namespace qul;

TEST(Dictionary, AddFindDelete)
{
    TQulDictionary<std::string, int32_t> d(true);
    EXPECT_EQ(d.Add("Int", 1), 0);
    EXPECT_EQ(d.Add("INT", 2), -1);
    EXPECT_EQ(d.Find("int"), 0);
    EXPECT_EQ(d.AddOrUpdate("int", 3), 0);
    int32_t v = 0;
    EXPECT_TRUE(d.FindAndCopy("INT", v));
    EXPECT_EQ(v, 3);
    for (int i = 0; i < 100; ++i)
        d.Add("k" + std::to_string(i), i);
    EXPECT_EQ(d.Delete("k10"), 11);
    EXPECT_FALSE(d.Exists("K10"));
    EXPECT_TRUE(d.FindAndCopy("K99", v));
    EXPECT_EQ(v, 99);
    EXPECT_TRUE(d.FindAndExtract("k50", v));
    EXPECT_EQ(v, 50);
    EXPECT_EQ(d.Count(), 99);
    EXPECT_EQ(d.Clear("k1"), 2);
    EXPECT_TRUE(d.FindAndCopy("k1", v));
    EXPECT_EQ(v, 0);
    d.DeleteAll();
    EXPECT_EQ(d.Count(), 0);
    EXPECT_FALSE(d.Exists("int"));
}

TEST(Dictionary, DeadlinesOnAnInjectedClock)
{
    uint32_t now = 1000;
    TQulDictionary<int32_t, std::string> d(false, 2, nullptr, [&] { return now; });
    d.Add(1, "one");
    d.Add(2, "two");
    now += 2;
    EXPECT_EQ(d.DeleteDeprecated(), 0); // deadline not passed yet
    std::string v;
    EXPECT_TRUE(d.FindAndCopy(2, v, true)); // refreshes 2
    now += 1;
    bool keep = true;
    d.OnCanDeleteDeprecated = [&](const int32_t&, const std::string&, int) { return !keep; };
    EXPECT_EQ(d.DeleteDeprecated(), 0);
    now += 1;
    keep = false;
    EXPECT_EQ(d.DeleteDeprecated(), 1);
    EXPECT_FALSE(d.Exists(1));
    EXPECT_TRUE(d.Exists(2));
    EXPECT_EQ(d.DeleteDeprecated(), 0); // same tick: no sweep
    now += 10;
    EXPECT_EQ(d.DeleteDeprecated(), 1);
    EXPECT_EQ(d.Count(), 0);
}

TEST(Dictionary, JSONForm)
{
    TQulDictionary<std::string, int32_t> d;
    d.Add("a", 1);
    d.Add("b\"", -2);
    EXPECT_EQ(d.SaveToJSON(), "{\"a\":1,\"b\\\"\":-2}");
    TQulDictionary<std::string, int32_t> back;
    ASSERT_TRUE(back.LoadFromJSON(d.SaveToJSON()));
    int32_t v = 0;
    EXPECT_TRUE(back.FindAndCopy("b\"", v));
    EXPECT_EQ(v, -2);
    EXPECT_FALSE(back.LoadFromJSON("{\"a\":1,\"b\":\"x\",\"c\":3}"));
    EXPECT_EQ(back.Count(), 0);
}

TEST(Dictionary, BinaryForm)
{
    TQulDictionary<std::string, std::string> d;
    EXPECT_EQ(d.SaveToBinary(), "");
    d.Add("k", "v");
    const std::string stored = d.SaveToBinary();
    // Small: kept uncompressed behind the 9-byte head.
    EXPECT_EQ(stored.size(), 9 + 2 * (3 + 4 + 2));
    EXPECT_NE(stored.find("\x01k"), std::string::npos);
    TQulDictionary<std::string, std::string> back;
    ASSERT_TRUE(back.LoadFromBinary(stored));
    std::string v;
    EXPECT_TRUE(back.FindAndCopy("k", v));
    EXPECT_EQ(v, "v");

    for (int i = 0; i < 200; ++i)
        d.Add("key" + std::to_string(i), std::string(50, 'x'));
    const std::string packed = d.SaveToBinary();
    EXPECT_LT(packed.size(), d.SaveToBinary(true).size());
    ASSERT_TRUE(back.LoadFromBinary(packed));
    EXPECT_EQ(back.Count(), 201);
    std::string broken = packed;
    broken[broken.size() / 2] ^= 0x55;
    EXPECT_FALSE(back.LoadFromBinary(broken));
    EXPECT_EQ(back.Count(), 201); // nothing read, nothing changed
}
