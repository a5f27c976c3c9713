// HvRoomView and HvSceneView: what one visibility walk found. A scene view is
// one walk from one start room; its room views are the rooms reached, in the
// order of first arrival, each with the part of the screen through which it
// is seen and the scene nodes of it that passed the visibility test.
//
// The views persist from frame to frame and only their counts are reset, so
// a room view's node list keeps its storage: once warm, a walk allocates
// nothing. Entries are built in place (NextRoomView) instead of being copied
// in, for the same reason.
//
// A room points at its room view in the view being walked. When the room list
// grows its entries move, and AddRoomView points every listed room at its new
// entry again.
#pragma once

#include <cstdint>

#include "foundation/HvArray.h"
#include "foundation/HvPlane.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvVector3.h"
#include "render/device/HvDeviceContext.h"

class HvRoom;
class HvSceneNode;

class HvRoomView : public HvScreenRect {
public:
    HvRoomView() = default;
    // The rectangle, the room fields, the planes and the depth, and a node
    // list of the same capacity, count and grow step with the same pointers.
    HvRoomView(const HvRoomView& other);
    HvRoomView& operator=(const HvRoomView& other);
    ~HvRoomView() override = default;

    // Empty rectangle, no rooms, depth 0, no nodes (their storage kept).
    void Reset();

    HvRoom* reachedRoom = nullptr;
    HvPlane clipPlanes[4] = {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}};
    int32_t depth = 0;
    HvArray<HvSceneNode*> nodes{20};
    HvRoom* room = nullptr;
};

class HvSceneView {
public:
    // A view holds at most this many rooms; the scene's draw list is as long.
    static constexpr int32_t kMaxRoomViews = 100;

    HvSceneView() = default;

    // Appends a copy of entry for room and points the room at it.
    void AddRoomView(HvRoom* room, const HvRoomView& entry);
    // The next free entry, reset, for the caller to fill and then Commit; it
    // reuses an earlier frame's entry (and its node list) when there is one.
    // Null when the view already holds kMaxRoomViews rooms or the list cannot
    // grow.
    HvRoomView* NextRoomView();
    void CommitRoomView(HvRoom* room);
    // Grows the list (by whole grow steps) when index is past its capacity and
    // raises the count to index + 1 when needed.
    HvRoomView& GetRoomView(int32_t index);
    int32_t RoomViewCount() const { return rooms.Count(); }
    // Empties the room list, keeping its storage.
    void ClearRooms() { rooms.SetSize(0); }

    HvArray<HvRoomView> rooms{50};
    HvVector3 position;
    HvQuaternion orientation{0, 0, 0, 1};
    HvRoom* startRoom = nullptr;
    HvScreenRect rect;

private:
    // Points the rooms of the first count entries at their entries again.
    void Relink(int32_t count);
};
