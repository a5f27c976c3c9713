// HvRenderStateSlots: the record through which shared render states reach the
// device. One slot per kind holds the state in effect, one the state last
// applied to the device, and one counter per kind counts pushes refused by a
// locked state. Equal states are one object, so "changed" is a pointer test
// and only changed kinds are sent.
//
// Current() is the one global record (the device's current state), made on
// first use and never torn down; it holds no references on its states.
// Push swaps a list's states into the current slots and Pop swaps them back
// out; they must be paired on the same list with no change to it between.
// A list holds at most one state of each kind.
#pragma once

#include "render/states/HvRenderState.h"

#include "foundation/HvPtrList.h"

#include <cstdint>

class HvRenderStateSlots {
public:
    using Slots = HvRenderState* [HvRenderState::kSlotCount];

    HvRenderStateSlots();
    static HvRenderStateSlots& Current();

    // Current and last-applied slots back to the defaults; no device call.
    void Reset();
    // Reset, then every default sent to the device.
    void ResetAndApplyAll();
    void Push(HvPtrList<HvRenderState>& list);
    void Pop(HvPtrList<HvRenderState>& list);
    // Applies each kind whose state in the record differs from the one last
    // applied (a record is 15 slots, usually a snapshot of the current ones).
    void ApplyChanged(HvRenderState* const (&record)[HvRenderState::kSlotCount]);
    // A state being destroyed leaves the slots: a current one falls back to
    // its kind's default and a last-applied one is cleared, so that another
    // state made later at its address is still sent.
    void Forget(const HvRenderState* state);

    HvRenderState* current[HvRenderState::kSlotCount];
    HvRenderState* lastApplied[HvRenderState::kSlotCount];
    uint32_t skipCount[HvRenderState::kSlotCount];

private:
    // Sends one state through the published device; the depth bias is passed
    // only when asked.
    static void Apply(HvRenderState* state, bool withBias);
};
