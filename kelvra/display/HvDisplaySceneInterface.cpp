#include "display/HvDisplaySceneInterface.h"

#include "display/HvMapScene.h"
#include "display/sky/HvSky.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvPortal.h"
#include "world/HvSimPortal.h"
#include "world/HvSimScene.h"
#include "world/MAPLoader.h"

HvDisplaySceneInterface::~HvDisplaySceneInterface() { ReleaseMapLoader(); }

MAPLoader* HvDisplaySceneInterface::CreateMapLoader()
{
    // A loader made earlier would otherwise be lost with everything it holds.
    ReleaseMapLoader();
    mapLoader_ = new MAPLoader;
    return mapLoader_;
}

void HvDisplaySceneInterface::ReleaseMapLoader()
{
    delete mapLoader_;
    mapLoader_ = nullptr;
}

bool HvDisplaySceneInterface::LoadMap(const char* name, HvMappedFile& mappedFile, uint32_t& stamp, uint32_t flags)
{
    if (!mapLoader_ || !mapLoader_->Load(name, mappedFile, stamp, flags)) return false;
    HvMapRoot* root = HvMapRoot::Get();
    if (!root) return false;
    if (HvScene::Current()) return true; // filled by an earlier load
    auto* scene = new HvScene;
    HvScene::SetCurrent(scene);
    const bool built = HvMapScene::Build(*root, *scene);
    scene->FinishLoading();
    LinkTransitionLines(*scene);
    return built;
}

void HvDisplaySceneInterface::LinkTransitionLines(const HvScene& scene)
{
    HvSimScene* sim = HvSimScene::Get();
    if (!sim) return;
    for (const HvPortal* portal : scene.portals)
        if (HvSimPortal* line = portal ? sim->FindPortalByName(portal->name) : nullptr) line->renderPortal = portal;
}

bool HvDisplaySceneInterface::CreateSky(const HvString& name, bool fogLayer, uint32_t red, uint32_t green,
                                        uint32_t blue, float radius, float halfHeight)
{
    HvScene* scene = HvScene::Current();
    if (!scene) return false;
    auto* sky = new HvSky;
    if (!sky->Load(name, fogLayer, red, green, blue, radius, halfHeight)) {
        delete sky;
        return false;
    }
    sky->automaticLightning = 0;
    scene->SetSky(sky);
    return true;
}

void HvDisplaySceneInterface::SetSkyFarDistance(float distance)
{
    HvScene* scene = HvScene::Current();
    if (auto* sky = scene ? dynamic_cast<HvSky*>(scene->sky) : nullptr) sky->SetFogLayerRadius(distance);
}

void HvDisplaySceneInterface::SetVisibilityDistance(float distance)
{
    HvSceneInterface::SetVisibilityDistance(distance);
    SetSkyFarDistance(distance);
}
