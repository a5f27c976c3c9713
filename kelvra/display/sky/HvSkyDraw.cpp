// Drawing the sky around the camera, its lens flare, the rebuilt fog layer
// and the sky's stream form.
#include "display/sky/HvSky.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "foundation/HvStreamIO.h"
#include "render/device/HvRenderDevice.h"
#include "scene/camera/HvCamera.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"

namespace {

struct ForcedFog {
    uint32_t mode = 0, red = 0, green = 0, blue = 0;
    float start = 0, end = 0, density = 0;
};

void Draw(HvTransformNode* node, HvCamera* camera, int32_t flags)
{
    if (node) node->Render(camera, flags);
}

// How far from the eye the sky model reaches, with a margin for rounding in
// the projection; 0 for a model without bounds.
float SkyReach(const HvNode& root, const HvVector3& eye)
{
    const HvSphere& sphere = root.GetWorldSphere();
    if (!(sphere.radius > 0.0f) || !std::isfinite(sphere.radius)) return 0.0f;
    const HvVector3 d = sphere.centre - eye;
    const float reach = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) + sphere.radius;
    return std::isfinite(reach) ? reach * 1.01f + 1.0f : 0.0f;
}

bool Fraction(float f) { return f >= 0.0f && f <= 1.0f; }

} // namespace

void HvSky::Render(HvCamera* camera, int32_t flags)
{
    if (!rootModel || !camera) return;
    HvRenderDevice* device = HvRenderDevice::Get();
    ForcedFog saved;
    const bool forced = device && device->fogLocked;
    if (forced) {
        device->GetFog(saved.mode, saved.red, saved.green, saved.blue, saved.start, saved.end, saved.density);
        device->ForceFog(0, 0, 0, 0, 0.0f, 1.0f, 1.0f);
    }
    rootModel->SetLocalPosition(camera->worldPosition);
    rootModel->UpdateWorld();

    // The far plane follows the spotting distance (message 109), which may be
    // nearer than the sky model's far corners: clipped there, the sky would
    // open a hole through which the last frames show (a sky turns the colour
    // clear off). For the sky's pieces the far plane reaches past the model;
    // the fog layer, sized from the far plane, gets the camera's own back.
    const float fov = camera->fieldOfView, aspect = camera->aspect, far = camera->farZ;
    const float reach = SkyReach(*rootModel, camera->worldPosition);
    const bool widen = fov != kPi / 2.0f || aspect != 1.0f;
    const bool deepen = reach > far;
    if (widen || deepen) {
        if (widen) {
            camera->fieldOfView = kPi / 2.0f;
            camera->aspect = 1.0f;
        }
        if (deepen) camera->farZ = reach;
        camera->Rebuild();
        camera->Apply();
    }
    Draw(skybox, camera, flags);
    if (widen) {
        camera->fieldOfView = fov;
        camera->aspect = aspect;
        camera->Rebuild();
        camera->Apply();
    }
    for (HvGeometryNode* glow : glows) Draw(glow, camera, flags);
    Draw(cloudLayer, camera, flags);
    for (HvGeometryNode* sun : suns) Draw(sun, camera, flags);
    for (HvFlashSlot& slot : flashSlots)
        if (slot.active) Draw(slot.quad, camera, flags);
    if (deepen) {
        camera->farZ = far;
        camera->Rebuild();
        camera->Apply();
    }
    Draw(fogLayer, camera, flags);
    // The sky is the background: the skybox's faces write depth as the model
    // gives them, and in the deeper projection above, so that the world drawn
    // next would be hidden behind them. The depth is started again for it.
    if (device) device->ClearDepth(0);
    if (forced)
        device->ForceFog(saved.mode, saved.red, saved.green, saved.blue, saved.start, saved.end, saved.density);
}

void HvSky::RenderLensFlare(HvCamera* camera, int32_t flags)
{
    if (lensFlare && flareIntensity != 0.0f) Draw(lensFlare, camera, flags);
}

void HvSky::SetFogLayerRadius(float radius)
{
    if (!fogLayer || !rootModel) return;
    // A far plane below 10 (or not a number) would make the radius negative.
    if (!(radius >= 0.0f)) radius = 0.0f;
    if (radius == fogLayerRadius) return;
    rootModel->RemoveChild(fogLayer);
    if (HvModelCache* cache = HvModelCache::Get()) cache->Release(fogLayer);
    else if (--fogLayer->refCount <= 0) delete fogLayer;
    fogLayerRadius = radius;
    fogLayer = MakeFogLayer();
    rootModel->AddChild(fogLayer);
}

bool HvSky::Write(std::ostream& out) const
{
    if (cloudLayer) cloudLayer->GetLocalRotation().Write(out);
    const float values[4] = {cloudVisibility, flareIntensity, flareTarget, flareSpin};
    for (float v : values) WriteLE(out, v);
    return true;
}

bool HvSky::Read(std::istream& in)
{
    const size_t need = cloudLayer ? kStreamBytesWithClouds : kStreamBytesWithoutClouds;
    if (!HvStreamHolds(in, need, 1)) return false;
    HvMatrix3 rotation;
    if (cloudLayer && !rotation.Read(in)) return false;
    float values[4];
    for (float& v : values)
        if (!ReadLE(in, v)) return false;
    if (cloudLayer)
        for (float m : rotation.m)
            if (!std::isfinite(m)) return false;
    if (!Fraction(values[0]) || !Fraction(values[1]) || !Fraction(values[2])) return false;
    if (!(values[3] >= 0.0f && values[3] < 2.0f * kPi)) return false;
    if (cloudLayer) cloudLayer->SetLocalRotation(rotation);
    cloudVisibility = values[0];
    flareIntensity = values[1];
    flareTarget = values[2];
    flareSpin = values[3];
    return true;
}
