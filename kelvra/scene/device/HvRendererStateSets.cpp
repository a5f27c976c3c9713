/*
 * Forwards the scene nodes' state-set calls to the renderer's own set class, so that nodes can
 * hold a set by pointer alone. A null set is accepted throughout: actions do nothing, Read and
 * Write return false, and the queries answer null, false or -1. The binding adds no fields, so one
 * object serves all nodes.
 */
#include "scene/device/HvRendererStateSets.h"

#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"

HvRendererStateSets& HvRendererStateSets::Instance()
{
    static HvRendererStateSets binding;
    return binding;
}

void HvRendererStateSets::Install() { HvGraphNode::InstallStateSetBinding(&Instance()); }

HvRenderStateSet* HvRendererStateSets::Create() { return new HvRenderStateSet; }

void HvRendererStateSets::AddRef(HvRenderStateSet* set)
{
    if (set) ++set->refCount;
}

// The count falls before the test: a release at count 2 leaves the set alive, one at count 1
// deletes it and leaves the caller's pointer dangling.
void HvRendererStateSets::Release(HvRenderStateSet* set)
{
    if (set && --set->refCount <= 0) delete set;
}

void HvRendererStateSets::Copy(HvRenderStateSet* to, const HvRenderStateSet* from)
{
    if (to && from) to->CopyFrom(*from);
}

bool HvRendererStateSets::Read(HvRenderStateSet* set, std::istream& in) { return set && set->Read(in); }

bool HvRendererStateSets::Write(const HvRenderStateSet* set, std::ostream& out) { return set && set->Write(out); }

void HvRendererStateSets::SetVersion(HvRenderStateSet* set, int32_t version)
{
    if (set) set->SetVersion(version);
}

void HvRendererStateSets::LoadTextures(HvRenderStateSet* set, uint32_t flags)
{
    if (set) set->LoadTextures(flags);
}

void HvRendererStateSets::ReleaseTextures(HvRenderStateSet* set)
{
    if (set) set->ReleaseTextures();
}

void HvRendererStateSets::ResetStates(HvRenderStateSet* set)
{
    if (set) set->ResetCurrentState();
}

const void* HvRendererStateSets::FindState(const HvRenderStateSet* set, uint32_t kind)
{
    return set ? set->FindState(kind) : nullptr;
}

bool HvRendererStateSets::LitByTexture(const HvRenderStateSet* set)
{
    const HvRenderState* state = set ? set->FindState(HvRenderState::kEnvironmentTexture) : nullptr;
    // The cast relies on this kind being held as an HvTextureState; a missing state stays null and
    // gives false below.
    const auto* texture = static_cast<const HvTextureState*>(state);
    return texture && texture->loaded && texture->surface && texture->surface->cube;
}

void HvRendererStateSets::Push(HvRenderStateSet* set)
{
    if (set) set->Push();
}

void HvRendererStateSets::Resolve(HvRenderStateSet* set)
{
    if (set) set->Resolve();
}

void HvRendererStateSets::Pop(HvRenderStateSet* set)
{
    if (set) set->Pop();
}

int32_t HvRendererStateSets::ProjectionTexture(const HvRenderStateSet* set)
{
    // The model loader gives every part, map rooms too, its image as a
    // first-texture state; a base-texture state, where a part has one, wins.
    const HvRenderState* state = set ? set->FindState(HvRenderState::kBaseTexture) : nullptr;
    // A base-texture state without a surface counts as absent too, so that it cannot hide the
    // image in the first-texture state.
    if (set && (!state || !static_cast<const HvTextureState*>(state)->surface))
        state = set->FindState(HvRenderState::kFirstTexture);
    const auto* texture = static_cast<const HvTextureState*>(state);
    // -1 means no surface at all, while 0 is a surface with neither alpha flag; both flags
    // together give 1 | 2 = 3.
    if (!texture || !texture->surface) return -1;
    return (texture->surface->oneBitAlpha ? 1 : 0) | (texture->surface->fullAlpha ? 2 : 0);
}
