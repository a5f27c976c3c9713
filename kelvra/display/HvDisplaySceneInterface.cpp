#include "display/HvDisplaySceneInterface.h"

#include <vector>

#include "display/HvMapScene.h"
#include "display/OrlDisplayMgr.h"
#include "display/sky/HvSky.h"
#include "foundation/HvLog.h"
#include "scene/rooms/HvPortal.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneCamera.h"
#include "world/HvSimPortal.h"
#include "world/HvSimScene.h"
#include "world/MAPLoader.h"

namespace {

// What the loader told while it read, in its order: a room geometry (the
// room node's index), a portal made or linked (the portal record's index), a
// placed object.
struct LoadNotice {
    enum Kind { kRoom, kPortalCreated, kPortalLinked, kObject } kind;
    int32_t index = -1;
    HvMapObject* object = nullptr;
};

// The load in progress (one at a time: loads run on the simulation's thread).
std::vector<LoadNotice>* g_notices = nullptr;

void* NoteRoom(HvPolygonModel*, HvRoomNode* room)
{
    if (g_notices && room) g_notices->push_back({LoadNotice::kRoom, room->index, nullptr});
    return nullptr; // the simulation's room comes from the hook, after the fill
}

// The portal being read is always the root's last one.
int32_t LastPortal()
{
    const HvMapRoot* root = HvMapRoot::Get();
    return root ? int32_t(root->portals.size()) - 1 : -1;
}

void NotePortalCreated(const HvString&, HvMapPortal*)
{
    if (g_notices) g_notices->push_back({LoadNotice::kPortalCreated, LastPortal(), nullptr});
}

void NotePortalLinked(const HvString&, int32_t, int32_t, const HvVector3*, const HvVector3&)
{
    if (g_notices) g_notices->push_back({LoadNotice::kPortalLinked, LastPortal(), nullptr});
}

void NoteObject(HvMapObject* object)
{
    if (g_notices && object) g_notices->push_back({LoadNotice::kObject, -1, object});
}

int32_t IndexIn(const HvScene& scene, const HvRoom* room)
{
    for (int32_t i = 0; i < scene.rooms.Count(); ++i)
        if (scene.rooms[i] == room) return i;
    return -1;
}

} // namespace

HvDisplaySceneInterface::~HvDisplaySceneInterface() { ReleaseMapLoader(); }

void HvDisplaySceneInterface::DestroyScene()
{
    if (HvScene::Current() == madeScene_) madeScene_ = nullptr;
    HvSceneInterface::DestroyScene();
}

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
    ClearLoaderHooks();
}

bool HvDisplaySceneInterface::LoadMap(const char* name, HvMappedFile& mappedFile, uint32_t& stamp, uint32_t flags)
{
    if (!mapLoader_) return false;
    std::vector<LoadNotice> notices;
    g_notices = &notices;
    struct Restore {
        MAPLoader& loader;
        MAPLoader::ObjectCallback object;
        MAPLoader::PortalCreatedCallback created;
        MAPLoader::RoomGeometryCallback room;
        MAPLoader::PortalLinkedCallback linked;
        ~Restore()
        {
            loader.objectCallback = object, loader.portalCreated = created, loader.roomGeometry = room,
            loader.portalLinked = linked;
            g_notices = nullptr;
        }
    } restore{*mapLoader_, mapLoader_->objectCallback, mapLoader_->portalCreated, mapLoader_->roomGeometry,
              mapLoader_->portalLinked};
    mapLoader_->objectCallback = &NoteObject;
    mapLoader_->portalCreated = &NotePortalCreated;
    mapLoader_->roomGeometry = &NoteRoom;
    mapLoader_->portalLinked = &NotePortalLinked;
    const bool loaded = mapLoader_->Load(name, mappedFile, stamp, flags);
    HvMapRoot* root = HvMapRoot::Get();
    HvScene* scene = HvScene::Current();
    // The scene made here for a map whose root is gone (another map was
    // loaded, this load failed, or the simulation dropped the map) holds
    // nothing of the map now held: it goes, before a new one is filled.
    if (scene && scene == madeScene_ && (!root || root->renderScene != scene)) {
        DropMadeScene();
        scene = nullptr;
    }
    if (!loaded || !root) return false;
    if (!scene) {
        scene = new HvScene;
        HvScene::SetCurrent(scene);
        madeScene_ = scene;
    }
    // A root that filled this scene before (the same map read again) adds
    // only what is new, and no lights or occluders twice.
    const bool first = root->renderScene != scene;
    if (first) HvMapScene::Forget(*root); // links into a scene that is gone
    const bool built = HvMapScene::Build(*root, *scene, first);
    scene->FinishLoading();

    const Hooks& hooks = GetHooks();
    for (const LoadNotice& n : notices) {
        switch (n.kind) {
        case LoadNotice::kRoom: {
            HvRoomNode* node = n.index >= 0 && size_t(n.index) < root->rooms.size() ? root->rooms[size_t(n.index)].get()
                                                                                    : nullptr;
            HvRoom* room = node ? node->renderRoom : nullptr;
            if (room && hooks.roomGeometry) {
                room->simRoom = hooks.roomGeometry(GetRoomCollisionModel(room), room);
                node->simRoom = room->simRoom;
            }
            break;
        }
        case LoadNotice::kPortalCreated:
        case LoadNotice::kPortalLinked: {
            const HvMapPortal* record =
                n.index >= 0 && size_t(n.index) < root->portals.size() ? root->portals[size_t(n.index)].get() : nullptr;
            HvPortal* portal = record ? record->renderPortal : nullptr;
            if (!portal) break;
            if (n.kind == LoadNotice::kPortalCreated) {
                if (hooks.portalCreated) hooks.portalCreated(portal->name, portal);
            } else if (hooks.portalLink) {
                hooks.portalLink(portal->name, IndexIn(*scene, portal->roomA), IndexIn(*scene, portal->roomB),
                                 portal->corners, portal->bounds);
            }
            break;
        }
        case LoadNotice::kObject:
            if (n.object->sceneNode && hooks.objectPlaced) hooks.objectPlaced(n.object->sceneNode);
            break;
        }
    }
    LinkTransitionLines(*scene);
    return built;
}

void HvDisplaySceneInterface::DropMadeScene()
{
    HvScene* scene = madeScene_;
    madeScene_ = nullptr;
    if (!scene) return;
    // Nothing keeps a pointer into the scene once it is gone: the
    // simulation's portals and the display's world camera let go of it.
    if (HvSimScene* sim = HvSimScene::Get())
        for (HvSimPortal* line : sim->portals)
            if (line && line->renderPortal) {
                for (const HvPortal* p : scene->portals) {
                    if (p != line->renderPortal) continue;
                    line->renderPortal = nullptr;
                    break;
                }
            }
    if (OrlDisplayMgr* display = OrlDisplayMgr::Existing())
        if (HvSceneCamera* camera = display->GetWorldCamera(); camera && camera->scene == scene)
            camera->scene = nullptr, camera->room = nullptr;
    delete scene; // takes itself back as the current scene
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
