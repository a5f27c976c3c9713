#include "foundation/HvHashtable.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/HvLog.h"

namespace {

std::string g_logged;
void Capture(const char* text) { g_logged += text; }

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
