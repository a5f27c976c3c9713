/*
 * Checks that an array's capacity moves in whole multiples of a grow step fixed at construction,
 * and what becomes of its count and elements on the way. The table-driven test runs a list of
 * operations on one array, so each step starts from the state the previous one left. The other
 * tests cover the choice of step, elements kept or dropped, deep copies, rejected indices, sizes
 * past the 32-bit range and storage deferred until the first growth.
 */
#include "foundation/HvArray.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/HvString.h"

namespace {

enum class Op { SetCapacity, SetSize, SetSizeNoCopy, Append, At };

// The argument is a size, a value to append or an index, depending on the operation; capacity and
// count are what the array must report afterwards.
struct Step {
    Op op;
    int32_t arg;
    int32_t capacity;
    int32_t count;
};

// The size goes to the constructor and so sets the grow step as well as the first capacity.
struct ResizeCase {
    const char* name;
    int32_t size;
    std::vector<Step> steps;
};

class HvArrayResize : public testing::TestWithParam<ResizeCase> {};

TEST_P(HvArrayResize, CapacityAndCountFollowWholeSteps)
{
    const ResizeCase& c = GetParam();
    HvArray<int> a(c.size);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        switch (s.op) {
        case Op::SetCapacity: ASSERT_TRUE(a.SetCapacity(s.arg)); break;
        case Op::SetSize: ASSERT_TRUE(a.SetSize(s.arg)); break;
        case Op::SetSizeNoCopy: ASSERT_TRUE(a.SetSizeNoCopy(s.arg)); break;
        case Op::Append: {
            int32_t before = a.Count();
            // Append answers the index of the new element, which is the old count. A mismatch ends
            // the test before that index is used.
            ASSERT_EQ(a.Append(s.arg), before);
            EXPECT_EQ(a[before], s.arg);
            break;
        }
        // Writing through At past the count extends the array: index 9 at step 4 gives count 10
        // and capacity 12.
        case Op::At: a.At(s.arg) = 1; break;
        }
        EXPECT_EQ(a.Capacity(), s.capacity) << c.name << " step " << i;
        EXPECT_EQ(a.Count(), s.count) << c.name << " step " << i;
        // Holds for a size of 0 too, because the step is then 1 and the division is defined.
        EXPECT_EQ(a.Capacity() % a.GrowStep(), 0) << c.name << " step " << i;
    }
}

// SetCapacity sets the count as well and can shrink: at step 4, 5 gives capacity 8 and count 5,
// then 3 gives 4 and 3. SetSize keeps the larger storage, so 5 then 3 stays at capacity 8.
// SetCapacity with 0 or less still leaves one step.
INSTANTIATE_TEST_SUITE_P(Cases, HvArrayResize, testing::Values(
    ResizeCase{"set capacity rounds and shrinks", 4,
        {{Op::SetCapacity, 0, 4, 0}, {Op::SetCapacity, 5, 8, 5}, {Op::SetCapacity, 3, 4, 3}}},
    ResizeCase{"set size only grows", 4,
        {{Op::SetSize, 5, 8, 5}, {Op::SetSize, 3, 8, 3}, {Op::SetSize, 0, 8, 0}}},
    ResizeCase{"negative counts as zero", 4,
        {{Op::SetSize, 9, 12, 9}, {Op::SetSize, -5, 12, 0}, {Op::SetCapacity, -1, 4, 0}}},
    ResizeCase{"append grows one step", 4,
        {{Op::Append, 0, 4, 1}, {Op::Append, 1, 4, 2}, {Op::Append, 2, 4, 3}, {Op::Append, 3, 4, 4},
         {Op::Append, 4, 8, 5}}},
    ResizeCase{"at extends by whole steps", 4, {{Op::At, 9, 12, 10}, {Op::At, 2, 12, 10}, {Op::At, 11, 12, 12}}},
    ResizeCase{"size zero starts without storage", 0,
        {{Op::Append, 7, 1, 1}, {Op::Append, 8, 2, 2}, {Op::SetSizeNoCopy, 5, 5, 5}}},
    ResizeCase{"string table step eight", 8,
        {{Op::SetSize, 0, 8, 0}, {Op::SetSize, 9, 16, 9}, {Op::SetSize, 3, 16, 3}}}),
    [](const testing::TestParamInfo<ResizeCase>& info) {
        // Test names may hold only letters, digits and underscores, so the spaces are replaced;
        // case names must stay distinct after that.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(HvArrayTest, ConstructionFixesTheGrowStep)
{
    HvArray<int> a(4);
    EXPECT_EQ(a.GrowStep(), 4);
    EXPECT_EQ(a.Capacity(), 4);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_NE(a.Data(), nullptr);

    // A size of 0 allocates nothing, yet the step is raised to 1 so that later growth can advance.
    HvArray<int> none(0);
    EXPECT_EQ(none.GrowStep(), 1);
    EXPECT_EQ(none.Capacity(), 0);
    EXPECT_EQ(none.Data(), nullptr);

    HvArray<int> byDefault;
    EXPECT_EQ(byDefault.GrowStep(), 1);
    EXPECT_EQ(byDefault.Capacity(), 1);
}

TEST(HvArrayTest, ResizesKeepTheElementsTheyPromise)
{
    HvArray<int> a(4);
    // Six appends at step 4 leave capacity 8, so the next call really has to shrink.
    for (int i = 0; i < 6; ++i) a.Append(i * 10);
    ASSERT_TRUE(a.SetCapacity(3)); // shrinks to 4, keeps three
    EXPECT_EQ(a.Capacity(), 4);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[2], 20);

    ASSERT_TRUE(a.SetSize(9)); // grows, copies all three
    EXPECT_EQ(a[1], 10);
    EXPECT_EQ(a[2], 20);
    EXPECT_EQ(a[5], 0); // fresh storage holds zeros

    HvArray<int> b(2);
    b.Append(1);
    b.Append(2);
    ASSERT_TRUE(b.SetSizeNoCopy(5)); // needs new storage: old elements dropped
    for (int i = 0; i < 5; ++i) EXPECT_EQ(b[i], 0);
}

TEST(HvArrayTest, ClassElementsCopyDeeply)
{
    HvArray<HvString> a(2);
    a.Append("alpha");
    a.Append("beta");
    a.Append("gamma"); // reallocation carries the strings across
    EXPECT_TRUE(a[0] == "alpha");
    EXPECT_TRUE(a[2] == "gamma");

    // A copy takes over capacity, count and step but has its own string buffers, so changing one
    // array leaves the other alone.
    HvArray<HvString> copy(a);
    EXPECT_EQ(copy.Capacity(), a.Capacity());
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.GrowStep(), 2);
    copy[0] = "changed";
    EXPECT_TRUE(a[0] == "alpha");
    EXPECT_NE(copy[1].GetBuffer(), a[1].GetBuffer());

    // Assignment replaces the target's own step of 7 with the source's 2.
    HvArray<HvString> assigned(7);
    assigned = a;
    EXPECT_EQ(assigned.GrowStep(), 2);
    EXPECT_TRUE(assigned[1] == "beta");
}

TEST(HvArrayTest, AppendingAnOwnElementSurvivesTheGrowth)
{
    // With step 1 the second append must reallocate, so the element has to be read before the old
    // storage is released.
    HvArray<HvString> a(1);
    a.Append("first");
    a.Append(a[0]); // the argument lives in the storage that is replaced
    EXPECT_TRUE(a[1] == "first");
}

TEST(HvArrayTest, BadIndicesThrowInsteadOfTouchingMemory)
{
    HvArray<int> a(4);
    a.Append(1);
    EXPECT_THROW(a[-1], std::out_of_range);
    EXPECT_THROW(a[1], std::out_of_range); // inside the capacity but past the count
    // At extends only upwards; a negative index is refused like any other bad one.
    EXPECT_THROW(a.At(-3), std::out_of_range);
    const HvArray<int>& c = a;
    EXPECT_THROW(c[4], std::out_of_range);
    EXPECT_EQ(a.Count(), 1);
}

TEST(HvArrayTest, CapacityPastThe32BitRangeFails)
{
    HvArray<char> a(1 << 20);
    a.Append('x');
    // Both round up to 2048 steps = 2^31 elements, past the 32-bit count.
    EXPECT_FALSE(a.SetSize(0x7FFFFFFF));
    EXPECT_FALSE(a.SetCapacity(0x7FFFFFFF));
    // This index needs 0x7FFFFFF1 elements, which round up to the same 2^31. At returns a
    // reference and cannot answer false, so it throws.
    EXPECT_THROW(a.At(0x7FFFFFF0), std::out_of_range);
    // The failed calls must leave count, capacity and contents as they were.
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(a.Capacity(), 1 << 20);
    EXPECT_EQ(a[0], 'x');
}

} // namespace

// An array that defers its storage has its grow step and nothing else until it
// first grows, which then takes whole steps as a constructed one would.
TEST(HvArrayTest, DeferredStorageComesWithTheFirstGrowth)
{
    // Each row runs on a fresh array of step 4. SetSize(0) needs no room and leaves the storage
    // deferred, while SetCapacity(0) allocates the minimum of one step.
    struct Grow {
        const char* what;
        void (*op)(HvArray<HvString>&);
        int32_t capacity, count;
    } cases[] = {
        {"Append", [](HvArray<HvString>& a) { a.Append(HvString("x")); }, 4, 1},
        {"At(9)", [](HvArray<HvString>& a) { a.At(9) = "x"; }, 12, 10},
        {"SetSize(5)", [](HvArray<HvString>& a) { a.SetSize(5); }, 8, 5},
        {"SetSize(0)", [](HvArray<HvString>& a) { a.SetSize(0); }, 0, 0},
        {"SetCapacity(0)", [](HvArray<HvString>& a) { a.SetCapacity(0); }, 4, 0},
    };
    for (const Grow& g : cases) {
        HvArray<HvString> a(4, kHvArrayDeferStorage);
        EXPECT_EQ(a.GrowStep(), 4);
        EXPECT_EQ(a.Capacity(), 0);
        EXPECT_EQ(a.Data(), nullptr);
        EXPECT_EQ(a.begin(), a.end());
        EXPECT_THROW(a[0], std::out_of_range);
        g.op(a);
        EXPECT_EQ(a.Capacity(), g.capacity) << g.what;
        EXPECT_EQ(a.Count(), g.count) << g.what;
        // In the SetSize(0) row this copies an array that still has no storage, and the copy must
        // have none either.
        const HvArray<HvString> copy(a);
        EXPECT_EQ(copy.Capacity(), a.Capacity()) << g.what;
        EXPECT_EQ(copy.GrowStep(), 4) << g.what;
    }
    // A deferred array also raises a size of 0 to step 1, so the first append makes room for one
    // element.
    HvArray<int> nonPositive(0, kHvArrayDeferStorage);
    EXPECT_EQ(nonPositive.GrowStep(), 1);
    EXPECT_EQ(nonPositive.Append(7), 0);
    EXPECT_EQ(nonPositive.Capacity(), 1);
}
