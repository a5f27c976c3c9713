// The sound manager's handles: slots with generations, so a handle given
// back never reaches the sound that takes its slot.
#include "sound/OrlSoundHandles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Stand-ins: the table only keeps the pointers.
OrlSoundEffect* Sound(uintptr_t n) { return reinterpret_cast<OrlSoundEffect*>(n * 64u); }

} // namespace

// Follows one slot through two owners. Handles a and c share the slot and differ only in
// generation, so each use of a after its removal has to fail on the generation.
TEST(OrlSoundHandles, AHandleGivenBackStaysRefusedAfterItsSlotIsUsedAgain)
{
    OrlSoundHandles table;
    void* a = table.Add(Sound(1));
    void* b = table.Add(Sound(2));
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(table.Find(a), Sound(1));
    EXPECT_EQ(table.Find(b), Sound(2));
    table.Remove(a);
    EXPECT_EQ(table.Find(a), nullptr);
    void* c = table.Add(Sound(3));
    EXPECT_EQ(OrlSoundHandles::SlotOf(c), OrlSoundHandles::SlotOf(a)) << "the slot given back is used first";
    EXPECT_NE(c, a);
    EXPECT_EQ(table.Find(a), nullptr) << "the stale handle does not reach the newer sound";
    EXPECT_EQ(table.Find(c), Sound(3));
    table.Remove(a); // stale: ignored
    EXPECT_EQ(table.Find(c), Sound(3));
    // Stale as well: if this took effect, c would find Sound(4) on the next line.
    table.Replace(a, Sound(4));
    EXPECT_EQ(table.Find(c), Sound(3));
    table.Replace(c, Sound(5));
    EXPECT_EQ(table.Find(c), Sound(5)) << "a live handle stands for the sound made in its place";
    EXPECT_EQ(table.Find(b), Sound(2));
}

TEST(OrlSoundHandles, WhatTheTableDidNotGiveOutFindsNothing)
{
    OrlSoundHandles table;
    EXPECT_EQ(table.Find(nullptr), nullptr);
    void* a = table.Add(Sound(1));
    const uintptr_t v = reinterpret_cast<uintptr_t>(a);
    int local = 0;
    // The low 32 bits of a handle hold the slot and the bits above them the generation, so these
    // sums need a 64-bit uintptr_t. A slot field of 0 belongs to no handle, just as null does not.
    const std::vector<uintptr_t> others = {
        v + 1,                              // a slot not made
        v + (uintptr_t(1) << 32),           // a generation not reached
        v & 0xFFFFFFFF00000000u,            // slot field 0
        reinterpret_cast<uintptr_t>(&local), // an address
        ~uintptr_t(0),
    };
    for (uintptr_t o : others) EXPECT_EQ(table.Find(reinterpret_cast<void*>(o)), nullptr) << o;
    // Removing such values must change nothing, which the live handle shows afterwards.
    for (uintptr_t o : others) table.Remove(reinterpret_cast<void*>(o));
    EXPECT_EQ(table.Find(a), Sound(1));
}

TEST(OrlSoundHandles, EverySlotCountsItsOwnGenerations)
{
    OrlSoundHandles table;
    std::vector<void*> live, stale;
    for (uintptr_t i = 1; i <= 100; ++i) live.push_back(table.Add(Sound(i)));
    // Only the even positions are recycled, 50 in each of three rounds, leaving 150 stale handles.
    // Those from the first round must still be refused after their slots have been given out again
    // several times.
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < live.size(); i += 2) {
            stale.push_back(live[i]);
            table.Remove(live[i]);
            live[i] = table.Add(Sound(1000 + i));
        }
    for (void* s : stale) EXPECT_EQ(table.Find(s), nullptr);
    // Odd positions were never removed and keep Sound(i + 1); even ones hold the sound of the last
    // round.
    for (size_t i = 0; i < live.size(); ++i)
        EXPECT_EQ(table.Find(live[i]), i % 2 ? Sound(i + 1) : Sound(1000 + i)) << i;
}
