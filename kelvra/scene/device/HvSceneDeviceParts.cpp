#include "scene/device/HvSceneDeviceParts.h"

#include "render/device/HvDeviceSceneParts.h"
#include "scene/lights/HvLightMgr.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/device/HvRendererStateSets.h"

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
    static const SceneParts parts;
    HvDeviceSceneParts::Install(&parts);
}
