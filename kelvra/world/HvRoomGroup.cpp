/*
 * Answers lookups on a group's rooms and exits, and sorts them by floor. The lookups give null, -1
 * or 0 for what isn't there. Classify needs the members filled in first, and it appends to its
 * lists without emptying them, so a second call would add everything again.
 */
#include "world/HvRoomGroup.h"

#include "world/HvSimLevel.h"
#include "world/HvSimPortal.h"
#include "world/HvSimRoom.h"

HvSimRoom* HvRoomGroup::FindRoomById(uint16_t roomId) const
{
    const int32_t i = IndexOfRoom(roomId);
    return i < 0 ? nullptr : members[i];
}

int32_t HvRoomGroup::IndexOfRoom(uint16_t roomId) const
{
    for (int32_t i = 0; i < members.Count(); ++i)
        if (members[i] && members[i]->id == roomId) return i;
    return -1;
}

HvSimPortal* HvRoomGroup::GetExit(int32_t kind, int32_t i) const
{
    if (kind < 0 || kind > 2 || i < 0 || i >= exits[kind].Count()) return nullptr;
    return exits[kind][i];
}

int32_t HvRoomGroup::GetExitCount(int32_t kind) const { return kind < 0 || kind > 2 ? 0 : exits[kind].Count(); }

void HvRoomGroup::Classify()
{
    bottomFloor = 1000;
    topFloor = 0;
    for (const HvSimRoom* m : members)
        for (int32_t j = 0; j < m->entries.Count(); ++j) {
            const int32_t f = m->FloorIndexOfEntry(j);
            if (f == -1) continue;
            if (f > topFloor) topFloor = f;
            if (f < bottomFloor) bottomFloor = f;
        }
    // From here topFloor is one past the highest index: entries on floors 0 and 2 give bottomFloor
    // 0 and topFloor 3.
    topFloor += 1;
    // One append per entry, so a room with entries on two floors can stand in both lists, or more
    // than once in one.
    for (HvSimRoom* m : members)
        for (int32_t j = 0; j < m->entries.Count(); ++j)
            (m->FloorIndexOfEntry(j) > bottomFloor ? upperRooms : lowerRooms).Append(m);
    for (HvSimRoom* m : members)
        for (HvSimPortal* p : m->portals) {
            if (!p) continue;
            HvSimRoom* other = p->roomA == m ? p->roomB : p->roomA;
            if (!other || !other->IsOutdoor()) continue;
            const int32_t f = m->FloorIndexBelow(p->referencePoint.z);
            if (f > bottomFloor) exits[2].Append(p);
            else exits[m->FindFloorLevel(p->referencePoint) ? 0 : 1].Append(p);
        }
}
