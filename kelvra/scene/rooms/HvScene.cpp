/*
 * Owns the map's objects and runs the lighting steps that span several rooms. The Create methods
 * append to the lists that the other methods walk. SpreadLightsThroughPortals adds lights to
 * neighbouring rooms' lists and UpdateDynamicLighting sets the flag that picks objects for
 * relighting, so both matter before RelightAll. Teardown follows a fixed order because nodes and
 * batches still refer to rooms.
 */
#include "scene/rooms/HvScene.h"

#include "foundation/HvLog.h"
#include "render/device/HvMeshBatch.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/lights/HvSceneLight.h"
#include "scene/rooms/HvPortal.h"
#include "scene/rooms/HvRoom.h"
#include "scene/rooms/HvSceneNode.h"

namespace {

// A failed append deletes the new object, so a null answer leaves neither a leak nor an entry.
template <class T>
T* AppendNew(HvArray<T*>& list)
{
    T* made = new T();
    if (list.Append(made) < 0) {
        delete made;
        return nullptr;
    }
    return made;
}

HvScene* g_current = nullptr;

} // namespace

HvScene* HvScene::Current() { return g_current; }

void HvScene::SetCurrent(HvScene* scene) { g_current = scene; }

HvScene::HvScene()
{
    views.SetSize(kViewCount);
    drawList.SetSize(HvSceneView::kMaxRoomViews);
}

HvScene::~HvScene()
{
    if (g_current == this) g_current = nullptr;
    for (HvSceneLight* l : lights) delete l;
    lights.SetSize(0);
    delete sky;
    sky = nullptr;
    for (HvSceneNode* n : sceneNodes) delete n;
    sceneNodes.SetSize(0);
    // Must come before the rooms are deleted, since releasing the batches also walks each room's
    // geometry.
    ReleaseBatches();
    for (HvRoom* r : rooms) delete r;
    for (HvPortal* p : portals) delete p;
}

HvRoom* HvScene::CreateRoom()
{
    HvRoom* room = AppendNew(rooms);
    if (room) {
        room->index = rooms.Count() - 1;
        room->scene = this;
    }
    return room;
}

HvPortal* HvScene::CreatePortal() { return AppendNew(portals); }

HvSceneNode* HvScene::CreateSceneNode() { return AppendNew(sceneNodes); }

HvSceneLight* HvScene::CreateLight() { return AppendNew(lights); }

void HvScene::SetSky(HvNode* value)
{
    // Setting the same sky again must return early, or the node about to be kept would be deleted.
    if (value == sky) return;
    delete sky;
    sky = value;
}

void HvScene::FinishLoading()
{
    for (HvRoom* r : rooms) {
        if (!r->geometry) continue;
        r->geometry->UpdateBounds();
        r->geometry->UpdateTransform();
    }
    for (HvPortal* p : portals) p->ComputeBounds();
}

// ------------------------------------------------------------------ lighting

void HvScene::SpreadLightsThroughPortals()
{
    // The walk goes over the scene's lights and reads only the owner room's portals, so a light
    // added to a neighbour is not carried on from there. A light of range 5 whose sphere touches
    // the opening 3 away joins the other room's list with its owner unchanged.
    for (HvSceneLight* light : lights) {
        if (!light || !light->ownerRoom) continue;
        if (light->type == HvSceneLight::kAmbient || light->type == HvSceneLight::kPlane ||
            light->type == HvSceneLight::kSun)
            continue;
        HvRoom* owner = light->ownerRoom;
        for (HvPortal* portal : owner->portals) {
            HvVector3 nearest;
            float distance = 0.0f;
            if (!portal->SphereTest(light->position, light->range, nearest, distance)) continue;
            if (HvRoom* other = portal->GetOtherRoom(owner)) other->AddLight(light, false);
        }
    }
}

void HvScene::RelightAll(const HvVertexColour& ambient, int32_t mode)
{
    for (HvRoom* r : rooms) r->Relight(ambient, mode);
}

// One pre-lit geometry among the descendants turns dynamic lighting off for the whole scene node.
// A node with no geometry found becomes dynamically lit; a scene node without a node keeps its
// flag.
void HvScene::UpdateDynamicLighting()
{
    HvArray<HvGeometryNode*> found{16};
    for (HvSceneNode* sn : sceneNodes) {
        HvNode* node = sn->GetNode();
        if (!node) continue;
        // Only geometry carries the pre-lit flag, so the geometry among the
        // descendants decides.
        found.SetSize(0);
        node->CollectGeometry(found, true);
        bool anyPreLit = false;
        for (const HvGeometryNode* g : found) anyPreLit = anyPreLit || g->preLit != 0;
        sn->dynamicallyLit = anyPreLit ? 0 : 1;
    }
}

// Disabled suns count too, because the test looks at the type alone. A room with two suns is
// logged, and nothing is changed.
void HvScene::CheckSunLights()
{
    for (const HvRoom* r : rooms) {
        int32_t suns = 0;
        for (const HvSceneLight* l : r->lights)
            if (l && l->type == HvSceneLight::kSun) ++suns;
        if (suns <= 1) continue;
        if (HvLog* log = HvLog::Get()) {
            *log << "Room " << (r->geometry ? r->geometry->name.CStr() : "") << " has " << suns
                 << " sun lights, and there should only be one.\n";
            log->Flush();
        }
    }
}
