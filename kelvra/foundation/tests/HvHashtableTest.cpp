#include "foundation/HvHashtable.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include <utility>

#include <string>

#include "foundation/HvLog.h"

namespace {

std::string g_logged;
void Capture(const char* text) { g_logged += text; }
std::string S(const HvString& s) { return s.CStr(); }

// Routes the global debug log into g_logged for the test's duration.
class HvHashtableTest : public testing::Test {
protected:
    void SetUp() override
    {
        ownsLog_ = HvLog::Get() == nullptr;
        HvLog* log = ownsLog_ ? HvLog::CreateGlobal() : HvLog::Get();
        log->SetEcho(false);
        log->SetCallback(Capture);
        g_logged.clear();
    }
    void TearDown() override
    {
        HvLog::Get()->SetCallback(nullptr);
        HvLog::Get()->SetEcho(true);
        if (ownsLog_) HvLog::DestroyGlobal();
    }
    bool ownsLog_ = false;
};

TEST_F(HvHashtableTest, NullKeyIsReportedAndGivesTheDefault)
{
    HvHashtable<int> t(16, HvString(), -1);
    t.Add(HvString(), 5);
    EXPECT_EQ(g_logged, "HvHashtable::Add() called with null key");
    EXPECT_EQ(t.Count(), 0u);

    g_logged.clear();
    EXPECT_EQ(t.Get(HvString()), -1);
    EXPECT_EQ(g_logged, "HvHashtable::Get() called with null key");

    g_logged.clear();
    EXPECT_EQ(t.FindNode(HvString()), nullptr);
    EXPECT_EQ(g_logged, "HvHashtable::FindNode() called with null key");

    // The empty text is a real key, distinct from the null-state key.
    g_logged.clear();
    t.Add("", 3);
    EXPECT_EQ(t.Get(""), 3);
    EXPECT_EQ(g_logged, "");
}

TEST_F(HvHashtableTest, ANamedNullKeyBlocksOnlyThatName)
{
    HvHashtable<int> t(8, "none", 0);
    t.Add("none", 1);
    EXPECT_EQ(g_logged, "HvHashtable::Add() called with null key");
    t.Add("some", 2);
    EXPECT_EQ(t.Get("some"), 2);
    EXPECT_EQ(t.Get(HvString()), 0); // not the null key here: an ordinary miss
}

TEST_F(HvHashtableTest, MissingKeysGiveTheDefaultAndAddOverwrites)
{
    HvHashtable<const char*> t(16, HvString(), "default");
    EXPECT_STREQ(t.Get("absent"), "default");
    EXPECT_EQ(t.FindNode("absent"), nullptr);

    t.Add("Rifle", "first");
    t.Add("Rifle", "second");
    EXPECT_EQ(t.Count(), 1u);
    EXPECT_STREQ(t.Get("Rifle"), "second");
    EXPECT_STREQ(t.Get("rifle"), "default"); // keys are case-sensitive
    EXPECT_EQ(g_logged, "");
}

// Adding by move: a new key's text goes into the table; a key already there
// only takes the value and leaves the string given alone; the null key is
// refused as by the copying form.
TEST_F(HvHashtableTest, AddingByMoveKeepsTheLookUpRules)
{
    HvHashtable<int> t(4, "none", -1);
    HvString rifle("rifle.gun");
    const char* text = rifle.GetBuffer();
    t.Add(std::move(rifle), 1);
    EXPECT_TRUE(rifle.IsNull());
    EXPECT_EQ(t.Get("rifle.gun"), 1);
    EXPECT_EQ(t.FindNode("rifle.gun")->key.GetBuffer(), text); // the same buffer, not a copy
    HvString again("rifle.gun");
    t.Add(std::move(again), 2);
    EXPECT_EQ(S(again), "rifle.gun");
    EXPECT_EQ(t.Get("rifle.gun"), 2);
    EXPECT_EQ(t.Count(), 1u);
    HvString none("none");
    t.Add(std::move(none), 3);
    EXPECT_EQ(g_logged, "HvHashtable::Add() called with null key");
    EXPECT_EQ(S(none), "none");
    EXPECT_EQ(t.Count(), 1u);
}

TEST_F(HvHashtableTest, KeysOfOneBucketShareAChainNewestFirst)
{
    HvHashtable<int> t(16, HvString(), 0);
    ASSERT_EQ(HvString("ab").Hash(16), 6u);
    ASSERT_EQ(HvString("ba").Hash(16), 6u);
    t.Add("ab", 1);
    t.Add("ba", 2);
    auto* head = t.Bucket(6);
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(head->key == "ba");
    ASSERT_NE(head->next, nullptr);
    EXPECT_TRUE(head->next->key == "ab");
    EXPECT_EQ(head->next->next, nullptr);
    EXPECT_EQ(t.Get("ab"), 1);
    EXPECT_EQ(t.Get("ba"), 2);
    EXPECT_EQ(t.FindNode("ab"), head->next);
}

TEST_F(HvHashtableTest, HighBytesAndAZeroBucketCountStayInRange)
{
    HvHashtable<int> t(0, HvString(), 0); // taken as one bucket
    EXPECT_EQ(t.BucketCount(), 1u);
    t.Add("\xE9t\xE9", 4);
    t.Add("x", 5);
    EXPECT_EQ(t.Get("\xE9t\xE9"), 4);
    EXPECT_EQ(t.Get("x"), 5);

    HvHashtable<int> wide(7, HvString(), 0);
    wide.Add("\xFF\xFF", 9); // negative sum: a large unsigned product
    EXPECT_EQ(wide.Get("\xFF\xFF"), 9);
}

} // namespace

// A table that grows with its contents: same look-up rules, chains stay short
// for names that differ only in their digits, and a chain keeps newest first
// across growth.
TEST_F(HvHashtableTest, AGrowingTableKeepsTheLookUpRules)
{
    using Table = HvHashtable<int>;
    Table t(100, HvString(), -1, Table::Growth::WithContents);
    for (int i = 0; i < 20000; ++i)
        t.Add(HvString(std::string("g").append(std::to_string(i)).append(".gun").c_str()), i);
    EXPECT_EQ(t.Count(), 20000u);
    EXPECT_GE(t.BucketCount(), 20000u / 2);
    uint32_t longest = 0;
    for (uint32_t b = 0; b < t.BucketCount(); ++b) {
        uint32_t n = 0;
        for (auto* node = t.Bucket(b); node; node = node->next) ++n;
        longest = std::max(longest, n);
    }
    EXPECT_LE(longest, 16u) << "the keys spread over the buckets";
    for (int i = 0; i < 20000; i += 997)
        EXPECT_EQ(t.Get(HvString(std::string("g").append(std::to_string(i)).append(".gun").c_str())), i);
    EXPECT_EQ(t.Get("G5.gun"), -1) << "case-sensitive";
    t.Add("g5.gun", 55);
    EXPECT_EQ(t.Get("g5.gun"), 55) << "an existing key takes the new value";
    EXPECT_EQ(t.Count(), 20000u);
    EXPECT_EQ(t.Get(HvString()), -1);
    EXPECT_EQ(g_logged, "HvHashtable::Get() called with null key");
    t.Add("", 7); // the empty text is a real key
    EXPECT_EQ(t.Get(""), 7);

    // Two keys sharing a bucket stay newest first after the table doubles.
    Table small(1, HvString(), 0, Table::Growth::WithContents);
    small.Add("a", 1);
    small.Add("b", 2);
    for (int i = 0; i < 64; ++i) small.Add(HvString(std::string("k").append(std::to_string(i)).c_str()), i);
    for (uint32_t b = 0; b < small.BucketCount(); ++b) {
        std::vector<int> order;
        for (auto* node = small.Bucket(b); node; node = node->next)
            if (node->key.CStr()[0] == 'k') order.push_back(node->value);
        EXPECT_TRUE(std::is_sorted(order.rbegin(), order.rend())) << "bucket " << b;
    }
    EXPECT_EQ(small.Get("a"), 1);
    EXPECT_EQ(small.Get("b"), 2);
}
