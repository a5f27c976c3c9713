// The display's texture operations on a model's parts: a texture state made
// for the part that shows a given texture, one part's texture replaced, and
// states given back. The soldiers wear their faces and blink through them.
//
// A part's texture state is its base-layer state (kind 6). Every state handed
// out here carries one reference of the caller's, which ReleaseTextureState
// gives back; a part that shows a state holds a reference of its own, so a
// face given back while a part still wears it stays valid for that part.
#include "display/OrlDisplayMgr.h"

#include "foundation/HvString.h"
#include "render/device/HvMeshBatch.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshDevice.h"
#include "scene/geometry/HvMeshPart.h"

namespace {

const HvString kHeadTextureName("head.hvb");
const HvString kEvilTwinTexture("eviltwin.hvb");
// The surfaces these operations load: performance class 1 (characters),
// loaded at once.
constexpr uint32_t kCharacterClass = 1;
constexpr uint32_t kLoadNow = 1;

HvBaseTextureState* TextureStateOf(const HvMeshPart& part)
{
    HvRenderStateSetBase* set = hvmesh::RendererSet(part.stateSet);
    return set ? static_cast<HvBaseTextureState*>(set->FindState(HvRenderState::kBaseTexture)) : nullptr;
}

// The base-layer state of the surface of fileName with the three texture
// words of like; null when the file cannot be loaded.
HvBaseTextureState* StateForFile(const HvString& fileName, const HvTextureState& like)
{
    HvRenderDevice* device = HvRenderDevice::Get();
    HvSurfaceMgr* surfaces = device ? device->GetSurfaceMgr() : nullptr;
    if (!surfaces) return nullptr;
    HvSurface* surface = surfaces->AcquireSurface(fileName, kCharacterClass, kLoadNow);
    if (!surface) return nullptr;
    HvBaseTextureState* state = device->GetState9(surface, like.words[0], like.words[1], like.words[2]);
    // The state holds the surface now; the acquisition's own count goes back.
    surfaces->ReleaseSurface(surface);
    return state;
}

} // namespace

HvRenderState* OrlDisplayMgr::MakeTextureState(HvGeometryNode* geometry, const HvString& textureFile,
                                               const HvString& textureName)
{
    if (!geometry) return nullptr;
    for (HvMeshPart* part : geometry->parts) {
        const HvBaseTextureState* found = part ? TextureStateOf(*part) : nullptr;
        if (!found || found->textureName != textureName) continue;
        HvBaseTextureState* state = StateForFile(textureFile, *found);
        if (state) state->AddRef();
        return state;
    }
    return nullptr;
}

HvRenderState* OrlDisplayMgr::MakeHeadTextureState(HvGeometryNode* geometry, const HvString& textureFile)
{
    return MakeTextureState(geometry, textureFile, kHeadTextureName);
}

void OrlDisplayMgr::ReplaceTextureByRecord(HvGeometryNode* geometry, HvRenderState* state, HvRenderState* record)
{
    if (!state || !record || record->kind != HvRenderState::kBaseTexture) return;
    // Copied: the replacement may drop the record's last reference. Into a
    // kept string, whose storage a face change every few frames reuses.
    recordName_ = static_cast<const HvTextureState*>(record)->textureName;
    ReplaceTexture(geometry, state, recordName_);
}

void OrlDisplayMgr::ReplaceTexture(HvGeometryNode* geometry, HvRenderState* state, const HvString& textureName)
{
    if (!geometry || !state || state->kind != HvRenderState::kBaseTexture) return;
    HvRenderState* shown = state;
    if (Switches().evilTwin) {
        shown = StateForFile(kEvilTwinTexture, *static_cast<const HvTextureState*>(state));
        if (!shown) return;
    }
    for (HvMeshPart* part : geometry->parts) {
        const HvBaseTextureState* found = part ? TextureStateOf(*part) : nullptr;
        if (!found || found->textureName != textureName) continue;
        // A batched part leaves its batch: the batch was grouped by the
        // states the part showed.
        if (part->IsBatched()) part->Batch()->RemovePart(&part->entry);
        hvmesh::RendererSet(part->stateSet)->AddState(shown);
        geometry->CaptureStates();
        return;
    }
}

void OrlDisplayMgr::ReleaseTextureState(HvRenderState* state)
{
    if (state) state->Release();
}
