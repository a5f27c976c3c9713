// Path-search requests: one search per candidate goal, stepped until the
// first finishes. The searches come from the factory the AI installs
// (ISimPathSearch); without one no search starts and every request answers
// the goal alone.
//
// One requester owns the pending searches at a time. A request from another
// owner drops what is pending first: its searches would otherwise join the
// earlier owner's, and whichever finished first would hand one owner the
// other's route. The step budget of ProcessPathRequests is the total of the
// call, shared between the pending searches, not a budget per search.
#include <algorithm>

#include "sim/ISimPathSearch.h"
#include "sim/OrlSimulationMgr.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {
void AppendPoint(OrlPath& out, const HvVector3& p)
{
    OrlPathPoint point;
    point.position[0] = p.x;
    point.position[1] = p.y;
    point.position[2] = p.z;
    out.PushBack(point);
}
} // namespace

bool OrlSimulationMgr::RequestPath(uint8_t toFloors, const HvVector3& start, const HvVector3& goal, OrlPath& out,
                                   int32_t ownerId)
{
    if (!pathSearches_.IsEmpty() && ownerId != pathOwnerId_) DeletePathSearches();
    HvSimScene* scene = HvSimScene::Get();
    // Candidate goals: every floor under the goal, in room and level order,
    // or the goal itself.
    HvArray<HvVector3> candidates(4);
    if (toFloors) {
        if (scene) {
            for (int32_t r = 0; r < scene->rooms.Count(); ++r) {
                HvSimRoom* room = scene->rooms[r];
                if (!room || !room->box.ContainsXY(goal)) continue;
                for (int32_t l = 0; l < room->levels.Count(); ++l) {
                    HvSimLevel* level = room->levels[l];
                    float height = 0.0f;
                    const HvFloorTriangle* triangle = nullptr;
                    if (level && level->ContainsPoint2D(goal) && level->GetFloorHeightAt(goal, height, triangle))
                        candidates.Append(HvVector3(goal.x, goal.y, height));
                }
            }
        }
    } else {
        candidates.Append(goal);
    }
    bool started = false;
    const ISimPathSearch::Factory factory = ISimPathSearch::Installed();
    HvSimLevel* startLevel = scene ? scene->FindLevelAtPoint(start) : nullptr;
    for (int32_t i = 0; factory && i < candidates.Count(); ++i) {
        ISimPathSearch* search = factory();
        if (!search) continue;
        pathSearches_.PushBack(search);
        if (search->Start(start, candidates[i], startLevel)) started = true;
    }
    if (started) {
        pathOwnerId_ = ownerId;
        return false;
    }
    DeletePathSearches();
    AppendPoint(out, goal);
    pathOwnerId_ = -1;
    return true;
}

uint32_t OrlSimulationMgr::ProcessPathRequests(OrlPath& out, int32_t budget)
{
    if (pathSearches_.IsEmpty()) return 0;
    // The call's budget in equal shares, at least one unit a step. The visit
    // may step an earlier search again after a failure; it ends once the
    // budget is spent, still pending.
    const int32_t share = std::max<int32_t>(1, budget / pathSearches_.Count());
    int32_t left = std::max<int32_t>(budget, share);
    auto node = pathSearches_.First();
    while (node) {
        if (left < share) return 0;
        left -= share;
        bool done = false;
        ISimPathSearch* search = node->value;
        if (!search->Step(share, done)) {
            pathSearches_.Remove(node);
            delete search;
            if (pathSearches_.IsEmpty()) return 2;
            node = pathSearches_.First();
            continue;
        }
        if (done) {
            search->AppendPath(out);
            pathOwnerId_ = -1;
            DeletePathSearches();
            return 1;
        }
        node = node->next == pathSearches_.Head() ? nullptr : static_cast<decltype(node)>(node->next);
    }
    return 0;
}

void OrlSimulationMgr::CancelPathRequests()
{
    pathOwnerId_ = -1;
    DeletePathSearches();
}

void OrlSimulationMgr::DeletePathSearches()
{
    for (ISimPathSearch* search : pathSearches_) delete search;
    pathSearches_.Clear();
}
