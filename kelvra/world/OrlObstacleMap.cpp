/*
 * Adds a full-screen mode with a cursor, and squad orders, to the overhead map, driven by game
 * messages. Cursor messages move a stored position, which GetViewInfo turns into a world target
 * each time Prepare asks for the view in full-map mode; an order message then sends the followed
 * object to the floor at that target. DrawObjects replaces the base drawing with the human objects
 * on the viewer's level map and their planned routes. It relies on viewerLevel, which Prepare
 * sets.
 */
#include "world/OrlObstacleMap.h"

#include "foundation/HvArray.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/IOrlDisplayMgr.h"
#include "framework/IOrlSimulationMgr.h"
#include "world/HvFloorTriangle.h"
#include "world/HvSimController.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "world/IOrlAIMgr.h"

namespace {

constexpr uint16_t kProcessed[] = {OrlObstacleMap::kMsgCursorX, OrlObstacleMap::kMsgCursorY,
                                   OrlObstacleMap::kMsgOrder, OrlObstacleMap::kMsgCancel};

int32_t DisplayWidth()
{
    const IOrlDisplayMgr* d = IOrlDisplayMgr::Existing();
    return d ? d->GetDisplayWidth() : OrlObstacleMap::kDefaultDisplayWidth;
}

int32_t DisplayHeight()
{
    const IOrlDisplayMgr* d = IOrlDisplayMgr::Existing();
    return d ? d->GetDisplayHeight() : OrlObstacleMap::kDefaultDisplayHeight;
}

// Null on either side counts as not shared, so without a viewer level no object is drawn.
bool Shares(const HvSimLevel* a, const HvSimLevel* b) { return a && b && a->SharesLevelMap(*b); }

} // namespace

OrlObstacleMap::~OrlObstacleMap() { UnregisterHandlers(); }

int32_t OrlObstacleMap::RegisterHandlers()
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    // The flag prevents a second set of handlers. Without a router it stays false, so a later call
    // can still register; the result is 0 in every case.
    if (!router || registered_) return 0;
    using H = HvGameMessageHandler<OrlObstacleMap>;
    for (uint16_t id : kProcessed) router->RegisterProcessor(id, new H(this, &OrlObstacleMap::HandleGameMessage), 0, true);
    router->RegisterProcessor(kMsgFollow, new H(this, &OrlObstacleMap::HandleFollow), 0, true);
    registered_ = true;
    return 0;
}

void OrlObstacleMap::UnregisterHandlers()
{
    // The handlers point at this object, so the destructor runs this too. The flag is cleared even
    // if the router is already gone.
    if (!registered_) return;
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) {
        for (uint16_t id : kProcessed) router->UnregisterProcessor(id, this);
        router->UnregisterProcessor(kMsgFollow, this);
    }
    registered_ = false;
}

void OrlObstacleMap::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    // The cursor steps are signed integers sent in whatever integer width.
    const int32_t value = int32_t(message->GetParamU32(0));
    switch (message->GetId()) {
    case kMsgCursorX: MoveCursor(value, 0); break;
    case kMsgCursorY: MoveCursor(0, value); break;
    case kMsgOrder:
        if (fullMap) OrderSquad();
        break;
    case kMsgCancel:
        if (fullMap) CancelSquadOrders();
        break;
    default: break;
    }
}

void OrlObstacleMap::HandleFollow(HvGameMessage* message)
{
    if (!message || message->GetParamCount() < 1) return;
    Follow(int32_t(message->GetParamU32(0)));
}

void OrlObstacleMap::Follow(int32_t objectId)
{
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    // An unknown id or a missing simulation manager ends the following, after which Prepare and
    // the squad orders do nothing.
    followed = sim ? sim->FindSimObject(objectId) : nullptr;
}

void OrlObstacleMap::MoveCursor(int32_t dx, int32_t dy)
{
    // There is no clamping here; GetViewInfo ignores a cursor outside the map.
    cursorX += float(dx);
    cursorY += float(dy);
}

void OrlObstacleMap::EnterFullMap()
{
    const int32_t w = DisplayWidth(), h = DisplayHeight();
    // Resize rescales the cell, so the full map shows the same world width as the small one, only
    // finer.
    Resize(w, h);
    screenX = screenY = 0;
    cursorX = float(w) * 0.5f;
    cursorY = float(h) * 0.5f;
    // Moves the display's cursor to the same middle point, so that both start together.
    if (IOrlDisplayMgr* d = IOrlDisplayMgr::Existing()) d->MoveCursorToClient(int32_t(cursorX), int32_t(cursorY));
    fullMap = 1;
}

void OrlObstacleMap::LeaveFullMap()
{
    Resize(kSmallSize, kSmallSize);
    fullMap = 0;
    screenX = screenY = 10;
}

bool OrlObstacleMap::GetViewInfo(HvVector3& position, HvVector3& facing, HvSimLevel*& level, HvSimRoom*& room)
{
    if (!ObstacleMap::GetViewInfo(position, facing, level, room)) return false;
    if (!fullMap) return true;
    // The full map does not turn: the simulation's fixed forward axis.
    facing = HvVector3(1.0f, 0.0f, 0.0f);
    // Undoes the fixed-facing turn and PixelOf: up the screen is larger x, left is larger y. With
    // height 480 and cursorY 240 the x is viewMin.x + 240 cells, the view's centre. A cursor off
    // the map keeps the last target.
    if (cursorX >= 0.0f && cursorX < float(width) && cursorY >= 0.0f && cursorY < float(height)) {
        targetX = (float(height) - cursorY) * cell + viewMin.x;
        targetY = (float(width) - cursorX) * cell + viewMin.y;
    }
    return true;
}

bool OrlObstacleMap::OrderSquad()
{
    IOrlAIMgr* ai = IOrlAIMgr::Installed();
    const HvSimScene* scene = HvSimScene::Get();
    if (!followed || !ai || !scene) return false;
    HvVector3 point(targetX, targetY, 1000000.0f);
    HvSimLevel* level = scene->FindLevelAtPoint(point);
    // The scene's look-up wants the point inside a room's box, which a point
    // a million units up never is: then the highest floor under the target,
    // each room probed from the top of its box.
    if (!level) {
        float best = 0.0f;
        for (HvSimRoom* room : scene->rooms) {
            if (!room->box.ContainsXY(point)) continue;
            const HvFloorTriangle* t = nullptr;
            float h = 0.0f;
            HvSimLevel* found = room->FindFloorBelow(HvVector3(targetX, targetY, room->box.max.z), t, h);
            // The first floor found is taken whatever its height; compared with the starting 0
            // alone, a floor at -3 would never be chosen. After that only a higher one replaces
            // it.
            if (found && (!level || h > best)) level = found, best = h;
        }
    }
    if (!level) return false;
    float height = 0.0f;
    const HvFloorTriangle* triangle = nullptr;
    // The probe height of a million is only for searching; the order needs the real floor height
    // at the target.
    if (!level->GetFloorHeightAt(point, height, triangle)) return false;
    point.z = height;
    return ai->OrderMove(followed, point, level);
}

bool OrlObstacleMap::CancelSquadOrders()
{
    IOrlAIMgr* ai = IOrlAIMgr::Installed();
    return followed && ai && ai->ClearOrders(followed);
}

void OrlObstacleMap::DrawObjects(uint16_t* pixels, int32_t pitch)
{
    const HvSimScene* scene = HvSimScene::Get();
    IOrlSimulationMgr* sim = IOrlSimulationMgr::Existing();
    if (!pixels || !scene || !sim) return;
    IOrlAIMgr* ai = IOrlAIMgr::Installed();
    HvArray<IOrlAIMgr::PlanWaypoint> plan{8};
    for (HvSimRoom* room : scene->rooms)
        for (HvSimController* object : room->controllers) {
            // The base version is not called, so the followed object must pass these tests too in
            // order to appear.
            if (!object || !sim->IsHumanObject(object) || !Shares(object->level, viewerLevel)) continue;
            DrawObject(pixels, pitch, *object, colours.followed);
            if (!ai) continue;
            // The array is shared by all objects in the loop and must be emptied, or one object's
            // route could run on into the next.
            plan.SetSize(0);
            ai->CollectPlan(object, plan);
            const HvVector3& start = object->WorldCentre();
            HvVector2 previous = Turn(HvVector2(start.x, start.y));
            for (const IOrlAIMgr::PlanWaypoint& w : plan) {
                // A skipped waypoint leaves previous as it was, so the next line runs straight
                // from the last drawn point, or from the object itself if there is none yet.
                if (w.kind != 1 || !Shares(w.level, viewerLevel)) continue;
                const HvVector2 at = Turn(HvVector2(w.position.x, w.position.y));
                DrawDot(pixels, pitch, at, routeColour);
                DrawLine(pixels, pitch, previous, at, routeColour);
                previous = at;
            }
        }
}
