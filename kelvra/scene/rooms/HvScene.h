// HvScene: the renderer's picture of the loaded map: its rooms, the portals
// between them, the map's lights and the scene objects placed in the rooms,
// all owned here, with the stamps the visibility passes count with.
//
// Only what the rooms, portals, objects and lights need so far is here: the
// lists, the creation operations and the stamps. The visibility update, the
// drawing, the sky, the views and the material batches come with the
// scene's own work.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "foundation/HvString.h"

class HvPortal;
class HvRoom;
class HvSceneLight;
class HvSceneNode;

class HvScene {
public:
    HvScene() = default;
    HvScene(const HvScene&) = delete;
    HvScene& operator=(const HvScene&) = delete;
    // The scene objects first (they leave their rooms), then the rooms,
    // portals and lights.
    virtual ~HvScene();

    // Each made with its default constructor and appended to its list; a
    // room also learns its index and its scene. Null when the list cannot
    // grow.
    virtual HvRoom* CreateRoom();
    virtual HvPortal* CreatePortal();
    virtual HvSceneNode* CreateSceneNode();
    virtual HvSceneLight* CreateLight();

    HvString name;
    HvArray<HvRoom*> rooms{1};
    HvArray<HvPortal*> portals{1};
    HvArray<HvSceneLight*> lights{1};
    HvArray<HvSceneNode*> sceneNodes{1};
    int32_t visitStamp = 0;
    int32_t frameStamp = 0;
};
