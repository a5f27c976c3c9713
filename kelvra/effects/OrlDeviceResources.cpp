/*
 * Passes resource requests on to the render device, its surface manager and the model cache,
 * looked up anew on each call and not kept. What is handed out goes back through the matching
 * release method. Flash models loaded here are also noted in ownModels_, which tells ReleaseModel
 * whether to count one down itself or hand it to the cache.
 */
#include "effects/OrlDeviceResources.h"

#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderState.h"
#include "render/surfaces/HvSurface.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/nodes/HvNode.h"
#include "world/HvModelFileLoaders.h"

namespace {
HvSurfaceMgr* Surfaces()
{
    HvRenderDevice* device = HvRenderDevice::Get();
    return device ? device->GetSurfaceMgr() : nullptr;
}
} // namespace

HvSurface* OrlDeviceResources::AcquireSurface(const HvString& fileName)
{
    HvSurfaceMgr* surfaces = Surfaces();
    return surfaces ? surfaces->AcquireSurface(fileName, 2, 1) : nullptr;
}

void OrlDeviceResources::ReleaseSurface(HvSurface* surface)
{
    if (HvSurfaceMgr* surfaces = Surfaces()) surfaces->ReleaseSurface(surface);
}

void* OrlDeviceResources::MakeTextureState(HvSurface* surface)
{
    HvRenderDevice* device = HvRenderDevice::Get();
    HvRenderState* state = device && surface ? device->GetState9(surface, 4, 3, 1) : nullptr;
    // This reference is the caller's, given back through ReleaseTextureState, which casts the same
    // untyped pointer back.
    if (state) state->AddRef();
    return state;
}

void OrlDeviceResources::ReleaseTextureState(void* state)
{
    if (state) static_cast<HvRenderState*>(state)->Release();
}

HvNode* OrlDeviceResources::CloneModel(const HvNode* model)
{
    return model ? HvNode::Clone(*model) : nullptr;
}

void OrlDeviceResources::DeleteModel(HvNode* model)
{
    delete model;
}

void* OrlDeviceResources::LoadBillboardModel(const HvString& fileName)
{
    HvModelCache* cache = HvModelCache::Get();
    return cache ? cache->LoadPrivate(fileName, 2) : nullptr;
}

void OrlDeviceResources::ReleaseBillboardModel(void* model)
{
    if (HvModelCache* cache = HvModelCache::Get()) cache->Release(static_cast<HvGeometryNode*>(model));
}

HvTransformNode* OrlDeviceResources::MakeModel()
{
    static const HvString kFlashModel("muzzle_flash.qob");
    // Read here, not through the model cache: the cache's first user gets its
    // shared node, which takes no parent, while each flash is a node of its
    // own under its gun that fades alone.
    if (!HvModelCache::Get()) return nullptr;
    auto* own = new HvGeometryNode;
    HvQOBLoader loader;
    if (!loader.Load(kFlashModel, *own, 2, true)) {
        delete own;
        return nullptr;
    }
    // The caller's reference; ReleaseModel takes it off and deletes the model once no other is
    // left.
    own->refCount = 1;
    ownModels_.insert(own);
    return own;
}

void OrlDeviceResources::ReleaseModel(HvTransformNode* model)
{
    // erase both tests and forgets the model, so a later model at the same address is not mistaken
    // for one loaded here.
    if (ownModels_.erase(model)) {
        if (--model->refCount <= 0) delete model;
        return;
    }
    HvModelCache* cache = HvModelCache::Get();
    // A null model or one that is not geometry gives null here, and nothing is released.
    auto* g = dynamic_cast<HvGeometryNode*>(model);
    if (cache && g) cache->Release(g);
}
