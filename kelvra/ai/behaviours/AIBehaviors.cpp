/*
 * Holds the level lookup used while fields are read, the shared delay timing and the update of the
 * team animation. The animation waits until the acting leader has no motion request, then gives
 * the motion to the available members and pins them with a long delay. When the leader's request
 * is gone again, it clears the members' stacks and is done.
 */
#include "ai/behaviours/AIBehaviors.h"

#include "ai/OrlAIMgr.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "framework/HvClock.h"
#include "foundation/HvLog.h"
#include "sim/human/MotionNames.h"
#include "world/HvSimScene.h"

HvSimLevel* AIFindLevelForLocation(const HvVector3& point, float raise)
{
    HvSimScene* scene = HvSimScene::Get();
    HvSimLevel* level = scene ? scene->FindLevelAtPoint(HvVector3(point.x, point.y, point.z + raise)) : nullptr;
    if (!level)
        HvLog::Line("warning:  could not find level for location ", "<", point.x, ", ", point.y, ", ", point.z, ">");
    return level;
}

void DelayBehavior::Tick(float duration, float& startTime, bool& done)
{
    const HvClock* clock = HvClock::Existing();
    const float now = clock ? clock->gameTime : 0.0f;
    // Negative means not begun, so a start stamped at time 0 still counts. Begun at 5 with
    // duration 20, it is not done at 25 but is at 25.1.
    if (startTime < 0.0f) {
        startTime = now;
        return;
    }
    if (now - startTime > duration) done = true;
}

void TeamAnimationBehavior::SetMotionByName(const char* name)
{
    const int32_t index = FindMotionIndex(name);
    if (index >= 0) motion = index;
}

void TeamAnimationBehavior::UpdateTeam(AIFireTeamController* team, bool& done, AIBehavior*&)
{
    // A null team gives a null leader, so the return below also guards the later uses of team.
    AISoldierController* leader = team ? team->actingLeader : nullptr;
    if (!leader || !leader->human) {
        done = true;
        return;
    }
    const bool busy = leader->human->HasMotionRequest();
    if (!started) {
        if (busy) return;
        for (AISoldierController* m : team->members) {
            if (!m->human || !m->IsAvailable()) continue;
            m->human->RequestMotion(motion, false);
            m->lookActive = false;
            // Cleared before the hold is pushed, since Clear would end the hold too.
            m->behaviours->Clear();
            auto* hold = new DelayBehavior();
            hold->duration = 3153600000.0f;
            m->behaviours->PushFront(hold);
        }
        started = true;
    } else if (!busy) {
        done = true;
        for (AISoldierController* m : team->members)
            if (m->human) m->behaviours->Clear();
    }
}
