/*
 * Checks the record that keeps, for each kind of render state, the one in effect and the one last
 * sent to the device. Push and Pop swap a list's states with those in effect, and ApplyChanged
 * compares a snapshot with the last sent states, so that only differences reach the device. A
 * locked state stays in effect while pushes over it are merely counted. Most tests use a record of
 * their own; the last one uses the shared record from Current(), because that is the one a dying
 * state is removed from.
 */
#include "render/states/HvRenderStateSlots.h"

#include "RenderTestDevice.h"

#include <gtest/gtest.h>

#include <algorithm>

using rendertest::NewSurface;
using rendertest::TestDevice;

namespace {

// Copies the pointers in effect without taking references. The parameter is a reference to an
// array, so an array of another size does not compile.
void Snapshot(const HvRenderStateSlots& slots, HvRenderState* (&out)[HvRenderState::kSlotCount])
{
    for (uint32_t k = 0; k < HvRenderState::kSlotCount; ++k) out[k] = slots.current[k];
}

TEST(HvRenderStateSlots, StartsAtTheDefaultsWithNothingApplied)
{
    HvRenderStateSlots slots;
    for (uint32_t k = 0; k < HvRenderState::kKindCount; ++k) {
        EXPECT_EQ(slots.current[k], HvRenderState::DefaultOf(k));
        EXPECT_EQ(slots.lastApplied[k], nullptr);
        EXPECT_EQ(slots.skipCount[k], 0u);
    }
}

// Push exchanges pointers between list and record, so the list itself keeps the displaced states
// until Pop exchanges them back. Lists therefore have to be popped in the reverse order of their
// pushes, each exactly once.
TEST(HvRenderStateSlots, PushAndPopSwapAListsStatesInAndOut)
{
    TestDevice device;
    HvRenderStateSlots slots;
    HvPtrList<HvRenderState> list;
    HvBlendState* blend = device.GetState0(0, 2, 3);
    HvCullState* cull = device.GetState6(0);
    list.Append(blend);
    list.Append(cull);
    slots.Push(list);
    EXPECT_EQ(slots.current[0], blend);
    EXPECT_EQ(slots.current[9], cull);
    EXPECT_EQ(list.Begin()->value, HvRenderState::DefaultOf(0)); // the displaced state
    EXPECT_EQ(slots.current[8], HvRenderState::DefaultOf(8));
    slots.Pop(list);
    EXPECT_EQ(slots.current[0], HvRenderState::DefaultOf(0));
    EXPECT_EQ(slots.current[9], HvRenderState::DefaultOf(9));
    EXPECT_EQ(list.Begin()->value, blend);
    EXPECT_EQ(list.Begin()->next->value, cull);

    HvPtrList<HvRenderState> empty;
    slots.Push(empty);
    slots.Pop(empty);
    EXPECT_EQ(slots.current[0], HvRenderState::DefaultOf(0));
}

TEST(HvRenderStateSlots, ALockedStateIsNeitherDisplacedNorRestoredOver)
{
    TestDevice device;
    HvRenderStateSlots slots;
    HvDepthState* locked = device.GetState11(1, 7, 0, 0, 0);
    // The flag is set on the state object itself, not in the record, and is cleared again at the
    // end of the test.
    locked->locked = 1;
    HvPtrList<HvRenderState> outer, inner;
    outer.Append(locked);
    slots.Push(outer);
    ASSERT_EQ(slots.current[8], locked);

    HvDepthState* a = device.GetState11(0, 1, 0, 0, 0);
    HvDepthState* b = device.GetState11(0, 2, 0, 0, 0);
    HvPtrList<HvRenderState> first, second;
    first.Append(a);
    second.Append(b);
    // Read after the locked state went in, so that the checks count only the pushes made on top of
    // it.
    const uint32_t start = slots.skipCount[8];
    slots.Push(first);
    slots.Push(second);
    EXPECT_EQ(slots.current[8], locked);
    EXPECT_EQ(slots.skipCount[8], start + 2);
    // Each Pop takes back one counted push instead of swapping: start + 2, start + 1, start. Only
    // then does popping outer exchange the locked state for the default.
    slots.Pop(second);
    slots.Pop(first);
    EXPECT_EQ(slots.skipCount[8], start);
    EXPECT_EQ(slots.current[8], locked);
    // Nothing was swapped for these two lists, so they still hold their own states and not a
    // displaced one.
    EXPECT_EQ(first.Begin()->value, a);
    EXPECT_EQ(second.Begin()->value, b);
    slots.Pop(outer);
    EXPECT_EQ(slots.current[8], HvRenderState::DefaultOf(8));
    locked->locked = 0;
}

TEST(HvRenderStateSlots, OnlyChangedKindsReachTheDevice)
{
    HvSurface& surface = NewSurface("grass");
    TestDevice device;
    HvRenderStateSlots slots;
    // A new record has null as last applied. Reset makes the defaults count as applied, and the
    // log is cleared afterwards so that it shows only what ApplyChanged sends.
    slots.Reset();
    HvRenderState* record[HvRenderState::kSlotCount];
    Snapshot(slots, record);
    device.Log().Clear();
    slots.ApplyChanged(record); // only defaults, all last applied
    EXPECT_EQ(device.Log().Size(), 0u);
    EXPECT_TRUE(device.stageCalls.empty());

    record[9] = device.GetState6(1); // cull clockwise
    slots.ApplyChanged(record);
    ASSERT_EQ(device.Log().Size(), 1u);
    EXPECT_EQ(device.Log().Calls()[0], (D3D8Call{"SetRenderState", {D3DRS_CULLMODE, D3DCULL_CW}}));
    slots.ApplyChanged(record);
    EXPECT_EQ(device.Log().Size(), 1u);
    EXPECT_EQ(slots.lastApplied[9], record[9]);

    // Depth: every value of the state, bias included.
    record[8] = device.GetState11(1, 3, 1, 1, 5);
    record[6] = device.GetState9(&surface, 9, 2, 1);
    slots.ApplyChanged(record);
    // The texture state is logged in stageCalls, so the bias 5 is still the last render state call
    // here.
    EXPECT_EQ(device.Log().Of("SetRenderState").back(), (D3D8Call{"SetRenderState", {D3DRS_ZBIAS, 5}}));
    // The 2 and the 1 given to GetState9 reach the stage call; the 9 does not appear in it.
    EXPECT_EQ(device.stageCalls, (std::vector<std::string>{"base grass 2 1 0"}));
}

TEST(HvRenderStateSlots, ResetAndApplyAllSendsEveryDefaultWithoutBias)
{
    TestDevice device;
    HvRenderStateSlots slots;
    slots.ResetAndApplyAll();
    for (uint32_t k = 0; k < HvRenderState::kKindCount; ++k) EXPECT_EQ(slots.lastApplied[k], slots.current[k]);
    const D3D8CallLog& log = device.Log();
    // Blend off with source alpha / inverse source alpha, alpha test off, solid, counter-clockwise.
    EXPECT_EQ(log.Calls()[0], (D3D8Call{"SetRenderState", {D3DRS_ALPHABLENDENABLE, 0}}));
    EXPECT_EQ(log.Calls()[1], (D3D8Call{"SetRenderState", {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}}));
    EXPECT_EQ(log.Calls()[2], (D3D8Call{"SetRenderState", {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}}));
    EXPECT_EQ(log.Count("SetMaterial"), 1u);
    const auto sent = log.Of("SetRenderState");
    // The bias is searched for in the whole log, so its place among the calls may change without
    // failing the test.
    EXPECT_NE(std::find(sent.begin(), sent.end(), D3D8Call{"SetRenderState", {D3DRS_ZBIAS, 0}}), sent.end());
    EXPECT_EQ(sent.back(), (D3D8Call{"SetRenderState", {D3DRS_ALPHATESTENABLE, 0}}));
    EXPECT_EQ(device.stageCalls.size(), 6u); // four textures, layers and tint
    // The dash stands where a surface name would be, and -1 is the default third word of the first
    // texture.
    EXPECT_EQ(device.stageCalls[0], "first - 0 0 -1");
}

// A state destroyed (its last holder let go) leaves the device's record: in
// effect it falls back to its kind's default, last applied it is forgotten,
// so a state made later at the same address is still sent.
TEST(HvRenderStateSlots, ADestroyedStateLeavesTheRecord)
{
    TestDevice device;
    HvRenderStateSlots& record = HvRenderStateSlots::Current();
    HvRenderState* const keptCurrent = record.current[6];
    HvRenderState* const keptApplied = record.lastApplied[6];
    HvRenderState* face = device.GetState9(&NewSurface("face"), 4, 3, 0);
    HvRenderState* cull = device.GetState6(1);
    face->AddRef();
    cull->AddRef();
    // The record takes no reference: face has a count of 1 from the AddRef above, so the Release
    // below destroys it while both entries still point to it.
    record.current[6] = record.lastApplied[6] = face;
    record.lastApplied[9] = cull;
    face->Release();
    EXPECT_EQ(record.current[6], HvRenderState::DefaultOf(6));
    EXPECT_EQ(record.lastApplied[6], nullptr);
    EXPECT_EQ(record.lastApplied[9], cull) << "other states stay";
    // Here cull is still alive, so Forget is seen to work on its own, without a state being
    // destroyed.
    record.Forget(cull);
    EXPECT_EQ(record.lastApplied[9], nullptr);
    record.Forget(nullptr); // accepted
    cull->Release();
    record.current[6] = keptCurrent;
    record.lastApplied[6] = keptApplied;
}

} // namespace
