/*
 * Lets device code make and drive the scene's light manager, model cache and state sets through
 * the HvDeviceSceneParts interface, without naming their implementation. Install must run before
 * that code asks for them.
 */
#include "scene/HvSceneDeviceParts.h"

#include "render/HvDeviceSceneParts.h"
#include "scene/HvLightMgr.h"
#include "scene/HvModelCache.h"
#include "scene/HvRendererStateSets.h"

namespace {

class SceneParts final : public HvDeviceSceneParts {
public:
    std::shared_ptr<HvLightMgr> MakeLightMgr() const override { return std::make_shared<HvLightMgr>(); }
    std::shared_ptr<HvModelCache> MakeModelCache() const override { return std::make_shared<HvModelCache>(); }
    void SetLightDevice(HvLightMgr& lights, IDirect3D8* d3d, IDirect3DDevice8* device) const override
    {
        lights.SetDevice(d3d, device);
    }
    void ReleaseModels(HvModelCache& models) const override { models.ReleaseAll(); }
    void BindStateSets() const override { HvRendererStateSets::Install(); }
};

} // namespace

void HvSceneDeviceParts::Install()
{
    // Static, so the pointer handed over stays valid after the return, and a repeated Install
    // passes the same object.
    static const SceneParts parts;
    HvDeviceSceneParts::Install(&parts);
}
