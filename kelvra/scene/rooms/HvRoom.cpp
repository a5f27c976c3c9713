/*
 * Keeps a room's lists of contents and computes its lighting. Relight starts the geometry and the
 * dynamically lit objects from a base colour, adds the lights one after another, then finishes and
 * commits; ApplySceneLight decides what a given scene light reaches. ToggleLights flips light
 * states, swaps texture variants and sets relightPending; the computed lighting changes at a later
 * Relight, which clears that flag. Teardown hands the geometry to the model cache and unhooks the
 * nodes still attached to the room.
 */
#include "scene/rooms/HvRoom.h"

#include "scene/camera/HvOccluder.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvModelCache.h"
#include "scene/lights/HvLight.h"
#include "scene/lights/HvSceneLight.h"
#include "scene/rooms/HvGeometryLitModel.h"
#include "scene/rooms/HvPortal.h"
#include "scene/rooms/HvScene.h"
#include "scene/rooms/HvSceneNode.h"

namespace {

const HvVertexColour kWhite{1, 1, 1, 1};

// Later entries move down one place, so the order is kept, and a second entry with the same value
// stays: removing 5 from {3, 5, 7, 5} leaves {3, 7, 5}.
template <class T>
void RemoveFirst(HvArray<T*>& array, T* value)
{
    for (int32_t i = 0; i < array.Count(); ++i) {
        if (array[i] != value) continue;
        for (int32_t j = i + 1; j < array.Count(); ++j) array[j - 1] = array[j];
        array.SetSize(array.Count() - 1);
        return;
    }
}

template <class T>
bool Holds(const HvArray<T*>& array, const T* value)
{
    for (const T* v : array)
        if (v == value) return true;
    return false;
}

// One model serves every room; it is made on the first call and kept until the program ends.
HvGeometryLitModel& RoomLitModel()
{
    static HvGeometryLitModel model;
    return model;
}

// The caller's pointer is not cleared here, so callers set it to null themselves to avoid a second
// release. Without a cache nothing is released.
void GiveBack(HvGeometryNode* geometry)
{
    if (!geometry) return;
    if (HvModelCache* cache = HvModelCache::Get()) cache->Release(geometry);
}

} // namespace

HvRoom::~HvRoom()
{
    DetachContent();
    GiveBack(geometry);
    geometry = nullptr;
    while (!objects.IsEmpty()) {
        HvSceneNode* node = *objects.Begin();
        node->SetRoom(nullptr);
        // A node that SetRoom left at the head is dropped here; otherwise the loop would meet it
        // again and never end.
        if (!objects.IsEmpty() && *objects.Begin() == node) objects.Remove(objects.Begin().Node()); // not its room
    }
    for (HvOccluder* o : occluders) delete o;
}

void HvRoom::AddObject(HvSceneNode* node) { objects.PushBack(node); }

void HvRoom::RemoveObject(HvSceneNode* node)
{
    for (auto it = objects.Begin(); !it.AtEnd(); ++it)
        if (*it == node) {
            objects.Remove(it.Node());
            return;
        }
}

void HvRoom::AddPortal(HvPortal* portal) { portals.Append(portal); }

void HvRoom::AddOccluder(HvOccluder* occluder) { occluders.Append(occluder); }

void HvRoom::AddLightNode(HvLight* light) { lightNodes.Append(light); }

void HvRoom::RemoveLightNode(HvLight* light) { RemoveFirst(lightNodes, light); }

void HvRoom::AddSpecialLightNode(HvLight* light) { specialLightNodes.Append(light); }

void HvRoom::RemoveSpecialLightNode(HvLight* light) { RemoveFirst(specialLightNodes, light); }

void HvRoom::Draw(HvCamera& camera)
{
    if (geometry) geometry->Render(&camera, 0);
    for (HvOccluder* o : occluders)
        if (o && o->displayed && o->displayNode) o->displayNode->Render(&camera, 0);
}

// With setOwner false the light keeps the owner it had: it lights this room, but this room's
// ToggleSwitchGroup passes over it.
void HvRoom::AddLight(HvSceneLight* light, bool setOwner)
{
    if (!light) return;
    lights.Append(light);
    if (setOwner) light->ownerRoom = this;
}

HvOccluder* HvRoom::FindOccluderById(uint16_t id) const
{
    for (HvOccluder* o : occluders)
        if (o && o->id == id) return o;
    return nullptr;
}

// A room's stamp starts at -1 and the scene's at 0, so a new room counts as unvisited.
bool HvRoom::WasVisited() const { return scene && visitStamp == scene->visitStamp; }

// Each light flips from its own state and is not matched to lightsOn, so a light of the group that
// is off comes on.
void HvRoom::ToggleSwitchGroup(uint32_t group)
{
    for (HvSceneLight* l : lights) {
        if (!l || l->switchGroup != group || l->ownerRoom != this) continue;
        if (l->enabled)
            l->Disable();
        else
            l->Enable();
    }
}

void HvRoom::ToggleLights()
{
    static const HvString kOn("b01"), kOff("b02");
    lightsOn = !lightsOn;
    ToggleSwitchGroup(1);
    ToggleSwitchGroup(2);
    if (geometry) geometry->ApplyTextureVariant(lightsOn ? kOn : kOff);
    if (lightsOn)
        for (HvSceneNode* node : objects) node->SetTextureVariant(kOn);
    relightPending = true;
}

void HvRoom::ApplySceneLight(HvSceneLight& light, bool neighbourSun, int32_t mode)
{
    if (!light.enabled) return;
    if (!neighbourSun && mode == 1 && geometry) light.LightGeometry(*geometry, true);
    for (HvSceneNode* node : objects)
        if (node->dynamicallyLit && (!neighbourSun || node->takesNeighbourSunlight)) node->ApplyLight(light, true);
}

// Objects are picked by dynamicallyLit in every phase, so that flag must not change during the
// call, or an object could be finished without having been begun.
void HvRoom::Relight(const HvVertexColour& ambient, int32_t mode)
{
    relightPending = false;
    const bool lit = mode == 1 && geometry;

    // 1. Ambient: white for a room that no light reaches.
    const bool anyLight = lights.Count() > 0 || lightNodes.Count() > 0 || specialLightNodes.Count() > 0;
    // anyLight counts list entries, not enabled lights: a room whose only lamp is switched off
    // starts from ambient, not from white.
    const HvVertexColour& start = anyLight ? ambient : kWhite;
    if (lit) geometry->BeginLighting(start);
    for (HvSceneNode* node : objects)
        if (node->dynamicallyLit) node->BeginLighting(start);

    // 2. The room's own lights, a neighbour's sun when it has none, the
    // render lights.
    bool ownSun = false;
    for (HvSceneLight* l : lights) {
        if (!l) continue;
        // Noted whether or not the sun is enabled, so a room whose own sun is switched off still
        // takes none from a neighbour.
        if (l->type == HvSceneLight::kSun) ownSun = true;
        ApplySceneLight(*l, false, mode);
    }
    if (!ownSun) {
        examined_.SetSize(0);
        bool found = false;
        for (HvPortal* portal : portals) {
            HvRoom* other = portal ? portal->GetOtherRoom(this) : nullptr;
            // Two portals may lead to the same room; a sunless neighbour behind two doors is
            // searched once.
            if (!other || Holds(examined_, other)) continue;
            for (HvSceneLight* l : other->lights)
                if (l && l->enabled && l->type == HvSceneLight::kSun) {
                    ApplySceneLight(*l, true, mode);
                    found = true;
                    break;
                }
            if (found) break;
            examined_.Append(other);
        }
    }
    for (HvLight* l : lightNodes) {
        if (!l || !l->enabled) continue;
        if (lit) RoomLitModel().Light(*l, *geometry, true);
        for (HvSceneNode* node : objects)
            if (node->dynamicallyLit) node->ApplyRenderLight(*l, true);
    }

    // 3. Finish, 4. commit.
    if (lit) geometry->FinishLighting();
    for (HvSceneNode* node : objects)
        if (node->dynamicallyLit) node->FinishLighting();
    if (lit) geometry->CommitLighting();
    for (HvSceneNode* node : objects)
        if (node->dynamicallyLit) node->CommitLighting();
}

// Runs the whole sequence from begin to commit for one node, without asking dynamicallyLit. The
// base colour depends on the scene's light list, not the room's: with no scene, or no lights in
// it, the node starts white.
void HvRoom::LightObject(HvSceneNode& node, const HvVertexColour& ambient)
{
    node.BeginLighting(scene && scene->lights.Count() > 0 ? ambient : kWhite);
    for (HvSceneLight* l : lights)
        if (l && l->enabled) node.ApplyLight(*l, true);
    node.FinishLighting();
    node.CommitLighting();
}

// With release false the geometry stays and only the content node is emptied.
void HvRoom::ReleaseGeometry(bool release)
{
    if (release) {
        GiveBack(geometry);
        geometry = nullptr;
    }
    DetachContent();
}

void HvRoom::DetachContent()
{
    HvArray<HvTransformNode*>& children = contentNode.children;
    // Taking children from the end needs no shifting. They are not deleted: an ordinary child
    // loses its parent pointer, a shared instance keeps the one it has.
    while (children.Count() > 0) {
        HvTransformNode* child = children[children.Count() - 1];
        children.SetSize(children.Count() - 1);
        if (child && !child->sharedInstance) child->parent = nullptr;
    }
}
