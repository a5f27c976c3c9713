// The geometry node's operations on its parts' render states: the colour
// state and the texture-variant swap.
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshDevice.h"

namespace {

// The renderer's state of a kind in a set, or null.
HvRenderState* StateOf(HvRenderStateSet* set, uint32_t kind)
{
    HvRenderStateSetBase* s = hvmesh::RendererSet(set);
    return s ? s->FindState(kind) : nullptr;
}

} // namespace

void HvGeometryNode::ApplyColourState()
{
    const auto* own = static_cast<const HvTintState*>(StateOf(stateSet, HvRenderState::kTint));
    for (HvMeshPart* p : parts) {
        const auto* tint = static_cast<const HvTintState*>(StateOf(p->stateSet, HvRenderState::kTint));
        if (!tint) tint = own;
        if (!tint) continue;
        const HvVertexColour colour{tint->color.red, tint->color.green, tint->color.blue, tint->color.alpha};
        p->ApplyColour(int32_t(tint->mode), colour, tint->scale);
    }
}

void HvGeometryNode::ApplyTextureVariant(const HvString& suffix)
{
    HvRenderDevice* device = HvRenderDevice::Get();
    HvSurfaceMgr* surfaces = device ? device->GetSurfaceMgr() : nullptr;
    if (!surfaces) return;
    bool swapped = false;
    for (HvMeshPart* p : parts) {
        const uint32_t kind = p->useKind6Texture ? HvRenderState::kBaseTexture : HvRenderState::kFirstTexture;
        auto* old = static_cast<HvTextureState*>(StateOf(p->stateSet, kind));
        if (!old || !old->surface) continue;
        HvString fileName;
        if (!VariantFileName(HvSurfaceMgr::KeyOf(old->surface->name), suffix, fileName)) continue;
        HvSurface* fresh = surfaces->AcquireSurface(fileName, old->surface->performanceType, 1);
        if (!fresh) continue;
        if (p->IsBatched()) p->Batch()->RemovePart(&p->entry);
        HvRenderState* replacement =
            kind == HvRenderState::kBaseTexture
                ? static_cast<HvRenderState*>(device->GetState9(fresh, old->words[0], old->words[1], old->words[2]))
                : static_cast<HvRenderState*>(device->GetState2(fresh, old->words[0], old->words[1], old->words[2]));
        // The state holds the surface now; the acquisition's own count goes back.
        surfaces->ReleaseSurface(fresh);
        if (!replacement) continue;
        hvmesh::RendererSet(p->stateSet)->AddState(replacement);
        swapped = true;
    }
    // The captured states may still name the textures just replaced.
    if (swapped) CaptureStates();
}
