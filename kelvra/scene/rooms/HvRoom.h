// HvRoom: the renderer's half of a room of the map: its static geometry and
// the scene objects standing in it, the portals through which it sees other
// rooms, its occluders, the lights that reach it, and its light switch.
//
// Lighting: Relight lights the room geometry (mode 1) and the dynamically lit
// objects with every enabled light of the room, and, when the room has no sun
// of its own, with the first enabled sun of a neighbour reached through its
// portals in order (that sun lights only the objects that take sunlight from
// neighbours). ToggleLights flips the room's switch: the lights of switch
// groups 1 and 2 owned by this room change state, the geometry's light maps
// swap to "b01" (on) or "b02" (off), and the room is marked for relighting.
// Once warm (its neighbour list grown, the geometry's buffers sized), a
// switch and a relight allocate nothing.
//
// The scene owns rooms, portals and lights; a room owns its occluders and
// gives its geometry back to the render device's model cache when it dies.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/HvArray.h"
#include "foundation/HvList.h"
#include "foundation/HvString.h"
#include "render/device/HvColor.h"
#include "scene/nodes/HvNode.h"

class HvCamera;
class HvGeometryNode;
class HvLight;
class HvMeshPart;
class HvOccluder;
class HvPortal;
class HvRoomView;
class HvScene;
class HvSceneLight;
class HvSceneNode;
struct HvVertexColour;

// One material of a room: its kind word (HvMaterial::kind), its colour (the
// material's diffuse colour) and the part of the room geometry drawn with it.
struct HvRoomMaterial {
    uint32_t kind = 0;
    HvColor colour{1, 1, 1, 1};
    HvMeshPart* part = nullptr;
};

class HvRoom {
public:
    HvRoom() = default;
    HvRoom(const HvRoom&) = delete;
    HvRoom& operator=(const HvRoom&) = delete;
    virtual ~HvRoom();

    virtual void AddObject(HvSceneNode* node);
    // The first entry equal to node; nothing when absent.
    virtual void RemoveObject(HvSceneNode* node);
    virtual void AddPortal(HvPortal* portal);
    virtual void AddOccluder(HvOccluder* occluder); // owned from now
    virtual void AddLightNode(HvLight* light);
    virtual void RemoveLightNode(HvLight* light);
    virtual void AddSpecialLightNode(HvLight* light);
    virtual void RemoveSpecialLightNode(HvLight* light);
    // The geometry (queued into the scene's batches when it was merged into
    // them) and the occluders, for the camera.
    virtual void Draw(HvCamera& camera);
    // The content node (the bullet holes laid on the room's surfaces), drawn
    // once the batches are: the holes neither write depth nor would show
    // under a wall drawn after them.
    void DrawContent(HvCamera& camera) { contentNode.Render(&camera, 0); }

    void AddLight(HvSceneLight* light, bool setOwner);
    HvOccluder* FindOccluderById(uint16_t id) const;
    bool WasVisited() const;

    void ToggleSwitchGroup(uint32_t group);
    void ToggleLights();
    // Mode 1 lights the room geometry and the scene objects; any other mode
    // only the objects.
    void Relight(const HvVertexColour& ambient, int32_t mode);
    // One object with this room's enabled lights (no neighbours' suns, no
    // render lights).
    void LightObject(HvSceneNode& node, const HvVertexColour& ambient);

    // ---- visibility: the scene nodes of this room that the camera sees and
    // that were not reached yet in the view, stamped and (when they want to
    // be drawn) listed in the room view; then those of the rooms behind each
    // portal the camera stands in, seen through portals and touching the
    // portal, listed in this room's view.
    void CollectVisibleNodes(HvCamera& camera, HvRoomView& roomView);
    void CollectNodesNearPortals(HvCamera& camera, HvRoomView& roomView);

    // The materials of the room geometry's parts, in part order, each once
    // (its first part); parts without a material state are left out. Only
    // the renderer's state sets hold materials: under any other binding the
    // list is empty.
    void CollectMaterials(std::vector<HvRoomMaterial>& out) const;
    // The first material of that kind; false when the room has none.
    bool FirstMaterialOfKind(uint32_t kind, HvRoomMaterial& out) const;

    void ReleaseGeometry(bool release);
    void DetachContent();

    HvList<HvSceneNode*> objects;
    HvArray<HvPortal*> portals{1};
    HvArray<HvOccluder*> occluders{1}; // owned
    HvGeometryNode* geometry = nullptr;
    HvNode contentNode;
    HvScene* scene = nullptr;
    HvRoomView* view = nullptr;
    bool lightsOn = true;
    bool relightPending = false;
    HvArray<HvSceneLight*> lights{1};
    HvArray<HvLight*> lightNodes{1};
    HvArray<HvLight*> specialLightNodes{1};
    int32_t visitStamp = -1;
    int32_t index = -1;
    void* simRoom = nullptr;

private:
    void ApplySceneLight(HvSceneLight& light, bool neighbourSun, int32_t mode);
    // Neighbours examined by the search for a sun; kept between relights.
    HvArray<HvRoom*> examined_{4};
};
