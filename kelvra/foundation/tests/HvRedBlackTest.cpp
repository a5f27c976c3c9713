/*
 * Tests the HvMap and HvSet trees in two ways: by what their calls return, and by walking the
 * nodes to prove the tree is still balanced. IsValidRedBlack checks the Nil node and the root,
 * then CheckSubtree recurses through the links; Keys lists a map in iteration order. The random
 * test runs the same steps on a std::set and expects the same results.
 */
#include "foundation/HvMap.h"
#include "foundation/HvSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "foundation/HvString.h"

namespace {

// Checks every red-black rule and link of the tree; returns the black height.
template <class Tree>
int CheckSubtree(const Tree& t, typename Tree::Node* n, typename Tree::Node* parent, bool& ok)
{
    // Nil counts as one black level, so both sides of a leaf report 1.
    if (n == t.Nil()) return 1;
    if (n->parent != parent) ok = false;
    // Colour 1 is red and 0 is black. Reading a child's colour needs no null test because a
    // missing child is the Nil node.
    if (n->color == 1 && (n->left->color == 1 || n->right->color == 1)) ok = false;
    int l = CheckSubtree(t, n->left, n, ok);
    int r = CheckSubtree(t, n->right, n, ok);
    if (l != r) ok = false;
    return l + (n->color == 0 ? 1 : 0);
}

template <class Tree>
bool IsValidRedBlack(const Tree& t)
{
    bool ok = true;
    // Runs first because CheckSubtree relies on Nil being black. A parent link left behind on Nil
    // also fails here.
    if (t.Nil()->parent != nullptr || t.Nil()->color != 0) return false;
    if (t.Root() != t.Nil() && t.Root()->color != 0) return false;
    CheckSubtree(t, t.Root(), static_cast<typename Tree::Node*>(nullptr), ok);
    return ok;
}

template <class K, class V>
std::vector<K> Keys(const HvMap<K, V>& m)
{
    std::vector<K> out;
    // Next returns null after the largest key, and Begin does so for an empty map, which then
    // yields no keys.
    for (auto* n = m.Begin(); n; n = m.Next(n)) out.push_back(n->pair.key);
    return out;
}

TEST(HvMapTest, EmptyMapHasNoBeginAndFindsNothing)
{
    HvMap<int, int> m;
    EXPECT_EQ(m.Begin(), nullptr);
    EXPECT_EQ(m.Find(3), nullptr);
    EXPECT_EQ(m.Get(3), nullptr);
    EXPECT_EQ(m.Count(), 0);
    EXPECT_FALSE(m.Erase(3));
}

TEST(HvMapTest, InsertingAnExistingKeyReturnsNullAndChangesNothing)
{
    HvMap<int, int> m;
    ASSERT_NE(m.Insert(5, 50), nullptr);
    ASSERT_NE(m.Insert(2, 20), nullptr);
    EXPECT_EQ(m.Insert(5, 99), nullptr);
    EXPECT_EQ(m.Count(), 2);
    EXPECT_EQ(*m.Get(5), 50);
    EXPECT_EQ(Keys(m), (std::vector<int>{2, 5}));
}

TEST(HvMapTest, RandomInsertsAndErasesKeepOrderAndBalance)
{
    std::mt19937 rng(1234);
    HvMap<int, int> m;
    std::set<int> reference;
    for (int i = 0; i < 2000; ++i) {
        // 500 possible keys over 2000 steps bring up many duplicate inserts and erases of absent
        // keys.
        int k = static_cast<int>(rng() % 500);
        if (rng() % 3 == 0) {
            EXPECT_EQ(m.Erase(k), reference.erase(k) == 1);
        } else {
            auto* n = m.Insert(k, k * 2);
            EXPECT_EQ(n != nullptr, reference.insert(k).second);
        }
        if (i % 97 == 0) {
            ASSERT_TRUE(IsValidRedBlack(m)) << "after step " << i;
        }
    }
    ASSERT_TRUE(IsValidRedBlack(m));
    EXPECT_EQ(m.Count(), static_cast<int32_t>(reference.size()));
    EXPECT_EQ(Keys(m), std::vector<int>(reference.begin(), reference.end()));
    for (int k : reference) ASSERT_EQ(*m.Get(k), k * 2);

    // Ascending inserts are the worst case for an unbalanced tree.
    HvMap<int, int> sorted;
    for (int i = 0; i < 1024; ++i) sorted.Insert(i, i);
    EXPECT_TRUE(IsValidRedBlack(sorted));
    // Erasing the even keys of 0..1023 leaves 512 odd ones, the smallest being 1.
    for (int i = 0; i < 1024; i += 2) ASSERT_TRUE(sorted.Erase(i));
    EXPECT_TRUE(IsValidRedBlack(sorted));
    EXPECT_EQ(sorted.Count(), 512);
    EXPECT_EQ(sorted.Begin()->pair.key, 1);
}

TEST(HvMapTest, StringKeysUseTheStringOrder)
{
    HvMap<HvString, int> m;
    m.Insert("b", 2);
    m.Insert("\xE9", 3); // a high byte sorts after the letters
    m.Insert("a", 1);
    m.Insert(HvString(), 0); // the null state sorts first
    m.Insert("", 4);
    // The null string and "" are two separate keys, which makes five. The byte 0xE9 is -23 as a
    // signed char, so the expected order holds only if bytes compare as unsigned.
    std::vector<HvString> keys = Keys(m);
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_TRUE(keys[0].IsNull());
    EXPECT_TRUE(keys[1] == "");
    EXPECT_TRUE(keys[2] == "a");
    EXPECT_TRUE(keys[3] == "b");
    EXPECT_TRUE(keys[4] == "\xE9");
    EXPECT_EQ(*m.Get(HvString()), 0);
    EXPECT_EQ(*m.Get(""), 4);
}

TEST(HvMapTest, CopiesAreDeepAndAssignmentReplaces)
{
    HvMap<HvString, int> m;
    m.Insert("x", 1);
    m.Insert("y", 2);
    HvMap<HvString, int> copy(m);
    *copy.Get("x") = 10;
    EXPECT_EQ(*m.Get("x"), 1);

    HvMap<HvString, int> target;
    target.Insert("old", 7);
    target = m;
    EXPECT_EQ(target.Count(), 2);
    EXPECT_EQ(target.Get("old"), nullptr);
    EXPECT_TRUE(IsValidRedBlack(target));
    target.Clear();
    EXPECT_EQ(target.Count(), 0);
    EXPECT_EQ(target.Begin(), nullptr);
    EXPECT_EQ(m.Count(), 2);
}

TEST(HvSetTest, HoldsEachKeyOnceInAscendingOrder)
{
    HvSet<float> s;
    for (float f : {3.5f, -1.0f, 2.0f, 3.5f, 0.0f}) s.Insert(f);
    EXPECT_EQ(s.Count(), 4);
    std::vector<float> out;
    // In a set the node's pair is the key itself, without key and value parts.
    for (auto* n = s.Begin(); n; n = s.Next(n)) out.push_back(n->pair);
    EXPECT_EQ(out, (std::vector<float>{-1.0f, 0.0f, 2.0f, 3.5f}));
    EXPECT_TRUE(s.Contains(2.0f));
    EXPECT_FALSE(s.Contains(2.5f));
    EXPECT_EQ(s.Insert(-1.0f), nullptr);
    EXPECT_TRUE(IsValidRedBlack(s));
}

} // namespace
