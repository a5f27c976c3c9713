/*
 * Keeps the current state of each kind and the state last sent to the device, so that drawing
 * sends only differences. Push and Pop exchange pointers between a set's list and the record
 * without touching reference counts, and therefore must nest, the last list pushed being the first
 * popped. A locked current state stays in place against later pushes, and a counter per kind lets
 * the matching pops pass over it.
 */
#include "render/states/HvRenderStateSlots.h"

#include "render/device/HvRenderDevice.h"

HvRenderStateSlots::HvRenderStateSlots()
{
    for (uint32_t k = 0; k < HvRenderState::kSlotCount; ++k) {
        current[k] = HvRenderState::DefaultOf(k);
        // Null equals no real state, so the first ApplyChanged sends each kind that has one.
        lastApplied[k] = nullptr;
        skipCount[k] = 0;
    }
}

HvRenderStateSlots& HvRenderStateSlots::Current()
{
    // Created on first use and never deleted, so it remains usable while static objects are being
    // destroyed.
    static HvRenderStateSlots* record = new HvRenderStateSlots;
    return *record;
}

void HvRenderStateSlots::Reset()
{
    // Setting lastApplied too makes the defaults count as already sent; ApplyChanged will then
    // skip them.
    for (uint32_t k = 0; k < HvRenderState::kKindCount; ++k) current[k] = lastApplied[k] = HvRenderState::DefaultOf(k);
}

void HvRenderStateSlots::ResetAndApplyAll()
{
    Reset();
    // Sent without comparison, because Reset has just made both records equal. Depth bias goes out
    // as 0.
    for (uint32_t k = 0; k < HvRenderState::kKindCount; ++k) Apply(current[k], false);
}

void HvRenderStateSlots::Push(HvPtrList<HvRenderState>& list)
{
    for (auto* n = list.Begin(); n; n = n->next) {
        HvRenderState* state = n->value;
        if (!state || state->kind >= HvRenderState::kSlotCount) continue;
        const uint32_t k = state->kind;
        HvRenderState* held = current[k];
        // Example: with locked A current, pushing B raises the count to 1 and leaves B in its
        // node. B's Pop lowers it to 0 without a swap, and A's own Pop then swaps A out.
        if (held && held->locked) {
            ++skipCount[k];
            continue;
        }
        // The node stores the replaced state until Pop, which saves a separate stack.
        n->value = held;
        current[k] = state;
    }
}

void HvRenderStateSlots::Pop(HvPtrList<HvRenderState>& list)
{
    for (auto* n = list.Begin(); n; n = n->next) {
        HvRenderState* state = n->value;
        if (!state || state->kind >= HvRenderState::kSlotCount) continue;
        const uint32_t k = state->kind;
        HvRenderState* held = current[k];
        if (held && held->locked && skipCount[k] != 0) {
            --skipCount[k];
            continue;
        }
        n->value = held;
        current[k] = state;
    }
}

void HvRenderStateSlots::ApplyChanged(HvRenderState* const (&record)[HvRenderState::kSlotCount])
{
    static constexpr uint32_t kOrder[HvRenderState::kKindCount] = {6, 0, 11, 1, 10, 2, 9, 3, 4, 5, 7, 8, 12};
    for (uint32_t k : kOrder) {
        // A null entry leaves the device as it is. Only pointers are compared, so changing a
        // state's values in place would not get it sent again.
        if (record[k] == lastApplied[k] || !record[k]) continue;
        lastApplied[k] = record[k];
        Apply(record[k], true);
    }
}

void HvRenderStateSlots::Forget(const HvRenderState* state)
{
    if (!state) return;
    for (uint32_t k = 0; k < HvRenderState::kSlotCount; ++k) {
        if (current[k] == state) current[k] = HvRenderState::DefaultOf(k);
        // Null rather than the default: a new state created at the same address would otherwise
        // pass for the one already sent and be skipped.
        if (lastApplied[k] == state) lastApplied[k] = nullptr;
    }
}

void HvRenderStateSlots::Apply(HvRenderState* state, bool withBias)
{
    HvRenderDevice* device = HvRenderDevice::Get();
    if (!device || !state) return;
    switch (state->kind) {
    case HvRenderState::kBlend: {
        auto* s = static_cast<HvBlendState*>(state);
        device->SetBlendState(s->mode, s->source, s->destination);
        break;
    }
    case HvRenderState::kAlphaTest: {
        auto* s = static_cast<HvAlphaTestState*>(state);
        device->SetAlphaTestState(s->mode, s->function, s->reference);
        break;
    }
    case HvRenderState::kFirstTexture: {
        auto* s = static_cast<HvTextureState*>(state);
        device->SetFirstTextureState(s->surface, s->words[0], s->words[1], s->words[2]);
        break;
    }
    case HvRenderState::kSecondTexture: {
        auto* s = static_cast<HvTextureState*>(state);
        device->SetSecondTextureState(s->surface, s->words[0], s->words[1], s->words[2]);
        break;
    }
    case HvRenderState::kFillMode: device->SetFillMode(static_cast<HvFillModeState*>(state)->fillMode); break;
    case HvRenderState::kCull: device->SetCullState(static_cast<HvCullState*>(state)->cullMode); break;
    case HvRenderState::kFog: {
        auto* s = static_cast<HvFogState*>(state);
        device->SetFog(s->mode, s->red, s->green, s->blue, s->start, s->end, s->density);
        break;
    }
    case HvRenderState::kMaterial: device->SetMaterialState(static_cast<HvMaterialState*>(state)->material); break;
    case HvRenderState::kTextureLayers: {
        auto* s = static_cast<HvTextureLayersState*>(state);
        // A state with no layers is passed as null.
        device->SetTextureLayersState(s->LayerCount() ? s : nullptr);
        break;
    }
    case HvRenderState::kBaseTexture: {
        auto* s = static_cast<HvTextureState*>(state);
        // Unlike the first and second texture kinds, words[0] is not passed on here, though it is
        // one of the cache keys.
        device->SetBaseTextureState(s->surface, s->words[1], s->words[2]);
        break;
    }
    case HvRenderState::kTint: {
        auto* s = static_cast<HvTintState*>(state);
        device->SetTintState(s->mode, s->color, s->scale);
        break;
    }
    case HvRenderState::kDepth: {
        auto* s = static_cast<HvDepthState*>(state);
        // ResetAndApplyAll passes false and gets 0 for both bias values; ApplyChanged sends the
        // state's own.
        device->SetDepthState(s->depthTest, s->function, s->depthWrite, withBias ? s->biasMode : 0,
                              withBias ? s->bias : 0);
        break;
    }
    case HvRenderState::kEnvironmentTexture: {
        auto* s = static_cast<HvTextureState*>(state);
        device->SetEnvironmentTextureState(s->surface, s->words[1], s->words[2]);
        break;
    }
    default: break;
    }
}
