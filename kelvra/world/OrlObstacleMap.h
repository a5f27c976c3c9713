// OrlObstacleMap: the game's tactical map. An obstacle map that follows the
// local player's object: a small map that turns with him, or on request a
// full-screen map that does not turn, with a cursor on which he sends the
// squad he commands to a point or cancels its orders. It draws the squad's
// humans and their planned routes over the scene layers.
//
// Messages (registered at priority 0): 160 and 161 move the cursor by their
// integer; 163 orders the squad to the point under the cursor and 165
// cancels its orders (both only while the full map is shown); 24 follows the
// game object it names.
//
// The layers above the world are reached through their interfaces: the
// simulation manager's (the object of an id, whether it is a human), the
// display's (its size, the cursor, the drawing registration) and the AI's
// (orders and plans). Without one, that part does nothing.
#pragma once

#include <cstdint>

#include "framework/HvGameMessageProcessor.h"
#include "world/ObstacleMap.h"

class HvGameMessage;

class OrlObstacleMap : public ObstacleMap, public HvGameMessageProcessor {
public:
    static constexpr uint16_t kMsgCursorX = 160, kMsgCursorY = 161, kMsgOrder = 163, kMsgCancel = 165,
                              kMsgFollow = 24;
    static constexpr int32_t kSmallSize = 150;
    // The display size used when no display is published.
    static constexpr int32_t kDefaultDisplayWidth = 640, kDefaultDisplayHeight = 480;

    OrlObstacleMap() = default;
    ~OrlObstacleMap() override;

    bool GetViewInfo(HvVector3& position, HvVector3& facing, HvSimLevel*& level, HvSimRoom*& room) override;
    void DrawObjects(uint16_t* pixels, int32_t pitch) override;

    void HandleGameMessage(HvGameMessage* message) override;
    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;

    // Full-screen map on the display's size, cursor in its middle.
    void EnterFullMap();
    // Back to the small map, at (10, 10).
    void LeaveFullMap();

    // ---- what the messages do
    void MoveCursor(int32_t dx, int32_t dy);
    // The squad to (target x, target y) on the level and floor found there;
    // false when no order was given.
    bool OrderSquad();
    bool CancelSquadOrders();
    // Follows the simulated object that owns the game object of that id, or
    // none when the id is unknown.
    void Follow(int32_t objectId);

    float cursorX = 0.0f, cursorY = 0.0f;
    float targetX = 0.0f, targetY = 0.0f;
    uint8_t fullMap = 0;
    // No value is assigned by the system; yellow stands out on the map.
    uint16_t routeColour = 0xFFE0;

private:
    void HandleFollow(HvGameMessage* message);
    bool registered_ = false;
};
