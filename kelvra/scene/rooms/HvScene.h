// HvScene: the renderer's picture of the loaded map: its rooms, the portals
// between them, the map's lights, the scene nodes placed in the rooms and the
// sky, all owned here; the views the visibility walk fills each frame; and the
// material batches into which the static room geometry is merged for drawing.
//
// Per frame a camera runs UpdateVisibility (from the room it stands in, the
// walk through the portals it can see, narrowing the screen rectangle at each
// portal) and then Draw (the sky, then each view's rooms, the batches and the
// scene nodes collected).
//
// Bounds: a view holds at most HvSceneView::kMaxRoomViews rooms (the length
// of the draw list) and the camera at most HvCamera::kMaxOccluders occluders;
// a room or occluder past that is left out and the first refusal of a view is
// logged. Once warm (the views, their node lists and the batches built), the
// walk and the draw allocate nothing.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "foundation/HvString.h"
#include "scene/rooms/HvSceneView.h"

class HvCamera;
class HvMeshBatch;
class HvNode;
class HvPortal;
class HvRenderStateSetBase;
class HvRoom;
class HvSceneCamera;
class HvSceneLight;
class HvSceneNode;
struct HvVertexColour;

class HvScene {
public:
    // Flag values.
    static constexpr uint8_t kDrawFirstRoomView = 2;
    static constexpr uint8_t kDrawAllRooms = 4;
    static constexpr uint8_t kNoPortalWalk = 8;
    static constexpr int32_t kViewCount = 10;

    HvScene();
    HvScene(const HvScene&) = delete;
    HvScene& operator=(const HvScene&) = delete;
    // Lights, the sky, the scene nodes (they leave their rooms), the rooms,
    // the portals, then the batches.
    virtual ~HvScene();

    // The one render scene of the loaded map, or null. A scene destroyed while
    // current takes itself back.
    static HvScene* Current();
    static void SetCurrent(HvScene* scene);

    // Each made with its default constructor and appended to its list; a
    // room also learns its index and its scene. Null when the list cannot
    // grow.
    virtual HvRoom* CreateRoom();
    virtual HvPortal* CreatePortal();
    virtual HvSceneNode* CreateSceneNode();
    virtual HvSceneLight* CreateLight();

    // Each room's geometry its bounds and transform, each portal its bounds.
    void FinishLoading();

    // ---- visibility (from the camera's room)
    void UpdateVisibility(HvSceneCamera& camera);
    void ProcessView(HvCamera& camera, HvSceneView& view);
    void VisitRoom(HvCamera& camera, HvSceneView& view, HvRoom* room, const HvScreenRect& rect, int32_t depth);
    void WalkPortals(HvSceneView& view, HvRoom* room, HvCamera& camera, HvScreenRect rect, int32_t depth);

    // ---- drawing
    void Draw(HvCamera& camera);

    // ---- lighting
    // A light (not of kind 0, 2 or 6) reaches the rooms behind the portals
    // of its own room that its range touches; one step only.
    void SpreadLightsThroughPortals();
    void RelightAll(const HvVertexColour& ambient, int32_t mode);
    void UpdateDynamicLighting();
    // Logs each room with more than one sun.
    void CheckSunLights();

    // ---- material batches
    void BuildBatches();
    HvMeshBatch* FindBatch(HvRenderStateSetBase* state, uint32_t vertexKind);
    HvMeshBatch* CreateBatch(HvRenderStateSetBase* state, uint32_t vertexKind);
    void ResetBatches();
    void DrawBatches(uint32_t pass);
    void ReleaseBatches();
    void RestoreBatches(bool allParts);

    // The sky (an HvNode that draws itself for a camera), owned; the old one
    // is deleted.
    void SetSky(HvNode* value);

    HvString name;
    HvArray<HvRoom*> rooms{1};
    HvArray<HvPortal*> portals{1};
    HvArray<HvSceneLight*> lights{1};
    HvArray<HvSceneNode*> sceneNodes{1};
    HvNode* sky = nullptr;
    int32_t visitStamp = 0;
    int32_t frameStamp = 0;
    int32_t viewsInUse = 0;
    HvArray<HvSceneView> views{kViewCount};
    HvArray<HvRoomView*> drawList{HvSceneView::kMaxRoomViews};
    uint8_t flags = kDrawFirstRoomView;
    bool restorePending = true;
    bool batchingEnabled = true;
    HvArray<HvMeshBatch*> batches{1};

private:
    bool roomsFullLogged_ = false;
    // BuildBatches ran since the last ReleaseBatches: a map whose geometry
    // gives no batch is not built again (and booked again) every frame.
    bool batchesBuilt_ = false;
};
