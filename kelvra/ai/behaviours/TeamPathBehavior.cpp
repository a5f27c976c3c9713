// The team path (waypoints walked once, back and forth or in a loop, with
// halts) and the team cover (hold a position and watch a direction).
#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AITeamBehaviors.h"
#include "ai/behaviours/TeamBehaviorOrders.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIFireTeamWorld.h"
#include "ai/controllers/AISoldierController.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"
#include "sim/SimHumanState.h"

namespace {

float Now()
{
    // With no clock the time reads 0, so callers need no null test of their own.
    const HvClock* c = HvClock::Existing();
    return c ? c->gameTime : 0.0f;
}

} // namespace

// ---- team path

void TeamPathBehavior::Halt(AIFireTeamController* team)
{
    const float d = g_HvRandom.RangeFloat(3.0f, 10.0f);
    AISoldierController* leader = team->actingLeader;
    if (!leader) return;
    // The cover goes in front of the walk already in subStack, which stays beneath it and can
    // resume once the cover ends. The position is fixed to where the leader stands now.
    auto* cover = new TeamCoverBehavior();
    cover->position = leader->eyePosition;
    cover->positionGiven = true;
    cover->direction = team->heading;
    cover->spread = 3.14159265f / 4.0f;
    cover->duration = d;
    subStack->PushFront(cover);
    if (!team->members.empty()) {
        const int32_t n = int32_t(team->members.size());
        // RangeFloat may yield its upper bound, which would index one past the last member; the
        // clamp turns n into n - 1.
        const int32_t i = std::clamp(int32_t(g_HvRandom.RangeFloat(0.0f, float(n))), 0, n - 1);
        if (AISoldierController* m = team->members[size_t(i)]) m->idlePatience = -1.0f;
    }
    // The halt's own length d is added so the random gap counts from its expected end. At time 100
    // with d = 5 and a draw of 12, the next halt is due from 117, about 12 after this one ends.
    nextHaltTime = Now() + g_HvRandom.RangeFloat(10.0f, 20.0f) + d;
}

void TeamPathBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& /*pushed*/)
{
    done = false;
    team->investigationAllowed = true;
    AISoldierController* leader = team->actingLeader;
    const bool leaderBearing3 = leader && leader->human && leader->human->GetState() &&
                                leader->human->GetState()->modeC == 3;
    // A halt interrupts a walk in progress, so subStack must hold something, and its front must
    // not be a cover already, or halts would pile up on each other.
    if (team->threatLevel == 0 && team->movementROE != kMovementROEAdvanceAtAllCosts && !leaderBearing3 &&
        !subStack->IsEmpty() && subStack->GetAt(0) && subStack->GetAt(0)->typeIndex != TeamCoverBehavior::kTypeIndex &&
        !(Now() < nextHaltTime))
        Halt(team);
    if (!team->keptFlag) team->SetFormation(team->GetMemberCount() == 2 ? 1 : 4);
    // The path moves on only when subStack is empty, so index keeps naming the current waypoint
    // during a walk or a halt.
    if (!subStack->IsEmpty()) {
        subStack->UpdateTeam(team);
        return;
    }
    const int32_t count = int32_t(waypoints.size());
    if (count == 0) {
        done = true;
        return;
    }
    if (loop) {
        // A saved index outside the path restarts it at the first waypoint.
        index = index < 0 || index >= count ? 0 : (index + 1) % count;
    } else {
        // At the far end of four waypoints index goes from 3 to 4; back and forth then flips step
        // and continues at 2, so the end point is not walked to twice. With one waypoint count - 2
        // is -1, and max keeps it at 0.
        index += step;
        if (index >= count) {
            if (!backAndForth) {
                done = true;
                return;
            }
            step = -step;
            index = std::max(count - 2, 0);
        } else if (index < 0) {
            // The near end mirrors this: stepping back from 0 gives -1, and the walk turns towards
            // 1, or stays at 0 if that is the sole waypoint.
            step = -step;
            index = count == 1 ? 0 : 1;
        }
    }
    if (index < 0 || index >= count) { // a damaged save: start over
        index = 0;
        step = 1;
    }
    auto* move = new TeamLocationBehavior();
    move->target = waypoints[size_t(index)].point;
    subStack->PushFront(move);
}

// ---- team cover

bool TeamCoverBehavior::IsValidFor(AIController* controller)
{
    return AIPlayerFollowsOrder(controller);
}

void TeamCoverBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*& /*pushed*/)
{
    done = false;
    if (!subStack->IsEmpty()) {
        subStack->UpdateTeam(team);
        return;
    }
    // Without a given position the team holds where its leader last was. With one, a leader more
    // than 6 away (36 is the square) is first sent there, and no orders go out until that move has
    // left subStack.
    if (!positionGiven) {
        position = team->lastLeaderPosition;
    } else if (team->lastLeaderPosition.DistanceSquared(position) > 36.0f) {
        auto* move = new TeamLocationBehavior();
        move->target = position;
        subStack->PushFront(move);
        return;
    }
    position = team->lastLeaderPosition;
    // Idle members mean the earlier orders have run out, so the block below issues them afresh.
    if (team->AreMembersIdle()) ordersGiven = false;
    const float now = Now();
    if (!ordersGiven) {
        // A gun just in front of the position, for an AI leader on foot.
        int32_t gunId = -1;
        HvVector3 gunDirection;
        AITeamWorld& world = AITeamWorld::Get();
        AISoldierController* leader = team->actingLeader;
        HvVector3 mountAt, mountFacing;
        if (leader && leader->human && leader->human->IsAIControlled() && !leader->human->IsInVehicle() &&
            !world.GetMount(leader->humanId, mountAt, mountFacing)) {
            std::vector<AITeamWorld::GunPost> guns;
            world.GetFreeGuns(guns);
            for (const AITeamWorld::GunPost& g : guns) {
                // Within 3.0 horizontally, and the position behind the gun.
                const HvVector3 d(g.position.x - position.x, g.position.y - position.y, 0.0f);
                // With the position at the origin, a gun at (2, 0) facing (1, 0) gives a product
                // of 2 and is taken; facing (-1, 0) it gives -2 and is skipped. The first match
                // wins, not the nearest.
                if (!(d.LengthSquared() < kGunReach2) || !(d.x * g.direction.x + d.y * g.direction.y > 0.0f)) continue;
                gunId = g.id;
                gunDirection = g.direction;
                break;
            }
        }
        ordersGiven = true;
        HvVector3 look = position + direction * 20.0f;
        // For unit vectors a product above 0.5 means the gun points within 60 degrees of the
        // watched direction. Otherwise the gun is dropped and the members watch the ordered
        // direction.
        if (gunId >= 0 && gunDirection.Dot(direction) > 0.5f) {
            look = position + gunDirection * 20.0f;
            team->engagementAllowed = false;
        } else {
            gunId = -1;
        }
        startTime = now;
        for (AISoldierController* m : team->members) {
            if (!m || !m->IsAvailable()) continue;
            m->behaviours->Clear();
            CoverAreaBehavior* cover = AINewCoverArea(look, HvVector3(1.0f, 0.0f, 0.0f), spread);
            if (!cover) continue;
            cover->fixedView = fixedView;
            // A duration of practically zero means no time limit: no end time is set here, and the
            // check at the bottom never ends the cover.
            if (std::fabs(duration) > 1e-6f) cover->endTime = startTime + duration;
            cover->automaticStance = false;
            // The first member given orders mans the gun.
            cover->gunToMan = gunId;
            gunId = -1;
            m->behaviours->PushFront(cover);
        }
    }
    if (std::fabs(duration) > 1e-6f && now - startTime > duration) {
        done = true;
        for (AISoldierController* m : team->members)
            if (m) m->behaviours->Clear();
    }
}
