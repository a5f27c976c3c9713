/*
 * Load takes a model from the model cache, whitens it, adds its render states and hangs it under
 * this node. Render then moves the node to the camera and hands the draw to a single geometry
 * node. The destructor undoes Load, and a null model tells it that Load never succeeded.
 */
#include "scene/rooms/HvSimpleSky.h"

#include "render/device/HvColor.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/camera/HvCamera.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/geometry/HvModelCache.h"

HvSimpleSky::~HvSimpleSky()
{
    if (!model) return;
    // Detached first, so the node no longer lists a child it has handed back to the cache.
    RemoveChild(model);
    if (HvModelCache* cache = HvModelCache::Get()) cache->Release(model);
    model = nullptr;
}

bool HvSimpleSky::Load(const HvString& fileName)
{
    HvModelCache* cache = HvModelCache::Get();
    HvGeometryNode* loaded = cache ? cache->Load(fileName, 0) : nullptr;
    if (!loaded) return false;
    // The model's own vertex colours never show: white throughout.
    for (HvMeshPart* part : loaded->parts) part->SetColourAll(HvVertexColour{1, 1, 1, 1});
    loaded->deviceDirty = 1;
    if (HvRenderDevice* device = HvRenderDevice::Get(); device && loaded->stateSet) {
        if (HvRenderState* depth = device->GetState11(0, 3, 0, 0, 0)) loaded->stateSet->AddState(depth);
        if (HvRenderState* tint = device->GetState10(0, HvColor::White, 1.0f)) loaded->stateSet->AddState(tint);
    }
    loaded->UpdateBounds();
    loaded->UpdateTransform();
    AddChild(loaded);
    model = loaded;
    if (HvRenderDevice* device = HvRenderDevice::Get()) device->clearColorBuffer = false;
    return true;
}

void HvSimpleSky::Render(HvCamera* camera, int32_t flags)
{
    if (!camera) return;
    localPosition = camera->worldPosition;
    // Carries the new position down to the model, so it must run before the draw below.
    UpdateTransform();
    if (HvTransformNode* first = FindFirstGeometry(true)) first->Render(camera, flags);
}
