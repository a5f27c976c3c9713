/*
 * Runs a path search for the simulation and turns the finished behaviour stacks into plain path
 * points.
 */
#include "ai/path/AIPathRequest.h"

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"

bool AIPathRequest::Start(const HvVector3& start, const HvVector3& goal, HvSimLevel* startLevel)
{
    // Left null so that the search looks up the level at the goal itself; Start fails if there is
    // none.
    HvSimLevel* goalLevel = nullptr;
    return search_.Start(start, goal, startLevel, goalLevel);
}

void AIPathRequest::AppendPath(OrlPath& out)
{
    static_assert(LocationBehavior::kTypeIndex == 1, "path entries of kind 1 are location behaviours");
    // Taking the stacks empties the search's slots, so a second call appends nothing. Slot order
    // is travel order: start level, levels between, goal level.
    AIBehaviorStack* stacks[3] = {search_.TakeStack0(), search_.TakeStack1(), search_.TakeStack2()};
    OrlAIMgr* mgr = OrlAIMgr::Existing();
    for (AIBehaviorStack* stack : stacks) {
        if (!stack) continue;
        for (AIBehavior* b = stack->Head(); b; b = b->next) {
            if (b->typeIndex != LocationBehavior::kTypeIndex) continue;
            const HvVector3& p = static_cast<LocationBehavior*>(b)->target;
            OrlPathPoint point;
            point.position[0] = p.x;
            point.position[1] = p.y;
            point.position[2] = p.z;
            out.PushBack(point);
        }
        stack->Clear();
        if (mgr) mgr->FreeStack(stack);
    }
}
