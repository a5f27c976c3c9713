/*
 * Keeps a view's list of room entries and the rooms' pointers to those entries in step. A caller
 * fills the slot from NextRoomView, then CommitRoomView ties it to its room. Growing the list
 * moves its entries, so NextRoomView and GetRoomView compare the capacity before and after and
 * call Relink when it changed.
 */
#include "scene/rooms/HvSceneView.h"

#include "scene/rooms/HvRoom.h"

namespace {

void CopyNodes(HvArray<HvSceneNode*>& to, const HvArray<HvSceneNode*>& from)
{
    // Same capacity and pointers; the grow step stays the list's own (20),
    // which every node list shares.
    if (!to.SetCapacity(from.Capacity())) return;
    to.SetSize(from.Count());
    for (int32_t i = 0; i < from.Count(); ++i) to[i] = from[i];
}

} // namespace

HvRoomView::HvRoomView(const HvRoomView& other)
    : HvScreenRect(other), reachedRoom(other.reachedRoom), depth(other.depth), nodes(other.nodes.GrowStep()),
      room(other.room)
{
    for (int k = 0; k < 4; ++k) clipPlanes[k] = other.clipPlanes[k];
    CopyNodes(nodes, other.nodes);
}

HvRoomView& HvRoomView::operator=(const HvRoomView& other)
{
    if (this == &other) return *this;
    HvScreenRect::operator=(other);
    reachedRoom = other.reachedRoom;
    for (int k = 0; k < 4; ++k) clipPlanes[k] = other.clipPlanes[k];
    depth = other.depth;
    CopyNodes(nodes, other.nodes);
    room = other.room;
    return *this;
}

void HvRoomView::Reset()
{
    // Assigns only the rectangle part, so the node list's storage survives for reuse.
    HvScreenRect::operator=(HvScreenRect());
    reachedRoom = nullptr;
    room = nullptr;
    depth = 0;
    nodes.SetSize(0);
}

void HvSceneView::AddRoomView(HvRoom* room, const HvRoomView& entry)
{
    HvRoomView* slot = NextRoomView();
    if (!slot) return;
    *slot = entry;
    CommitRoomView(room);
}

HvRoomView* HvSceneView::NextRoomView()
{
    const int32_t index = rooms.Count();
    if (index >= kMaxRoomViews) return nullptr;
    const int32_t capacity = rooms.Capacity();
    if (!rooms.SetSize(index + 1)) return nullptr;
    HvRoomView& entry = rooms[index];
    entry.Reset();
    // Passing index leaves out the new entry, which was just reset and has no room yet.
    if (rooms.Capacity() != capacity) Relink(index);
    return &entry;
}

void HvSceneView::CommitRoomView(HvRoom* room)
{
    // Needs a successful NextRoomView before it: on an empty list the index would be -1.
    HvRoomView& entry = rooms[rooms.Count() - 1];
    entry.room = room;
    if (room) room->view = &entry;
}

HvRoomView& HvSceneView::GetRoomView(int32_t index)
{
    const int32_t capacity = rooms.Capacity();
    HvRoomView& entry = rooms.At(index);
    // Entries without a room are passed over by Relink, so the full count can be given.
    if (rooms.Capacity() != capacity) Relink(rooms.Count());
    return entry;
}

void HvSceneView::Relink(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (HvRoom* room = rooms[i].room) room->view = &rooms[i];
}
