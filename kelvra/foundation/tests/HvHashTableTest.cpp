#include "foundation/HvHashTable.h"

#include <gtest/gtest.h>

#include "foundation/HvString.h"

namespace {

using NameTable = HvHashTable<HvString, const char*>;

const char* const kA = "a-object";
const char* const kB = "b-object";

TEST(HvHashTableTest, NewTableAnswersTheDefaultForEveryName)
{
    NameTable t(HvString(), nullptr, 256);
    EXPECT_EQ(t.Get("anything"), nullptr);
    EXPECT_EQ(t.Get(""), nullptr); // the empty text is not the buffer-less empty key
    EXPECT_EQ(t.Get(HvString()), nullptr);
    EXPECT_EQ(t.SlotCount(), 256);
}

TEST(HvHashTableTest, RemovingOneKeyLeavesTheOthersFindable)
{
    NameTable t(HvString(), nullptr, 256);
    ASSERT_TRUE(t.Add("a", kA));
    ASSERT_TRUE(t.Add("b", kB));
    t.Remove("a");
    EXPECT_EQ(t.Get("a"), nullptr);
    EXPECT_EQ(t.Get("b"), kB);
    t.Remove("never added"); // nothing happens
    EXPECT_EQ(t.Get("b"), kB);
}

TEST(HvHashTableTest, KeysWithOneStartSlotProbeOnAndWrapAround)
{
    NameTable t(HvString(), nullptr, 8);
    // "ab" and "ba" start at the same slot; "h" (104 mod 8 = 0) and a key at the
    // last slot force the probe to wrap from the end to slot 0.
    ASSERT_EQ(t.StartSlot("ab"), t.StartSlot("ba"));
    ASSERT_TRUE(t.Add("ab", kA));
    ASSERT_TRUE(t.Add("ba", kB));
    EXPECT_EQ(t.Get("ab"), kA);
    EXPECT_EQ(t.Get("ba"), kB);
    EXPECT_EQ(t.ProbeIndex(t.StartSlot("ba"), "ba"), (t.StartSlot("ab") + 1) % 8);
    t.Remove("ab");
    EXPECT_EQ(t.Get("ba"), kB);

    NameTable w(HvString(), nullptr, 4);
    HvString last = "c"; // 99 mod 4 = 3, the last slot
    ASSERT_EQ(w.StartSlot(last), 3);
    ASSERT_TRUE(w.Add(last, kA));
    ASSERT_TRUE(w.Add(last, kB)); // slot 3 taken: wraps to slot 0
    EXPECT_EQ(w.ProbeIndex(3, HvString()), 1);
    EXPECT_EQ(w.KeyAt(0), last);
}

TEST(HvHashTableTest, ANameAddedTwiceIsStoredTwice)
{
    NameTable t(HvString(), nullptr, 16);
    ASSERT_TRUE(t.Add("dup", kA));
    ASSERT_TRUE(t.Add("dup", kB));
    EXPECT_EQ(t.Get("dup"), kA); // first in probe order
    t.Remove("dup");
    EXPECT_EQ(t.Get("dup"), kB);
    t.Remove("dup");
    EXPECT_EQ(t.Get("dup"), nullptr);
}

TEST(HvHashTableTest, CaseAndHighBytesMakeDistinctFindableKeys)
{
    NameTable t(HvString(), nullptr, 300);
    ASSERT_TRUE(t.Add("Door", kA));
    EXPECT_EQ(t.Get("door"), nullptr);
    EXPECT_EQ(t.Get("Door"), kA);

    HvString high = "\xE9\xE9\xE9"; // 3 x (-69) = -207: slot 300 - 207
    EXPECT_EQ(t.StartSlot(high), 93);
    ASSERT_TRUE(t.Add(high, kB));
    EXPECT_EQ(t.Get(high), kB);
}

TEST(HvHashTableTest, AFullTableAndTheEmptyKeyRefuseToAdd)
{
    NameTable t(HvString(), nullptr, 2);
    EXPECT_FALSE(t.Add(HvString(), kA)); // would corrupt a free slot
    EXPECT_EQ(t.Get(HvString()), nullptr);
    ASSERT_TRUE(t.Add("x", kA));
    ASSERT_TRUE(t.Add("y", kB));
    EXPECT_FALSE(t.Add("z", kA));
    EXPECT_EQ(t.Get("z"), nullptr);
    EXPECT_EQ(t.Get("x"), kA);
    EXPECT_EQ(t.Get("y"), kB);
    EXPECT_EQ(t.ProbeIndex(2, "x"), -1); // a start outside the table finds nothing
    EXPECT_EQ(t.KeyAt(5), HvString());

    NameTable one(HvString(), nullptr, 0); // taken as one slot
    EXPECT_EQ(one.SlotCount(), 1);
    EXPECT_TRUE(one.Add("only", kA));
    EXPECT_EQ(one.Get("only"), kA);
}

} // namespace
