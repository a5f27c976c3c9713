// The soldier's awareness reactions: the reaction delay and the target list.
// The contacts themselves are the awareness manager's, which the simulation
// does not offer the AI yet: without it the list stays empty and nothing is
// noticed, as in a game without that manager.
#include "ai/controllers/AISoldierAwareness.h"

#include <istream>
#include <ostream>

#include "ai/behaviours/AIBehaviorFields.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AISoldierMath.h"

void AISoldierAwareness::DelayRange(int32_t alertState, float& low, float& high)
{
    static constexpr float kLow[5] = {1.0f, 0.75f, 0.25f, 0.1f, 1.0f};
    static constexpr float kHigh[5] = {2.5f, 1.25f, 0.75f, 0.25f, 2.5f};
    const int32_t s = alertState >= 0 && alertState <= 4 ? alertState : 0;
    low = kLow[s];
    high = kHigh[s];
}

void AISoldierAwareness::Update()
{
    targetCount = 0;
    IAISoldierHuman* human = soldier ? soldier->human : nullptr;
    if (!human) return;
    const int32_t state = human->GetAlertLevel();
    if (state != delayState || reactionDelay < 0.0f) {
        if (soldier->team && soldier->team->IsAutonomous()) {
            float low, high;
            DelayRange(state, low, high);
            reactionDelay = aisoldier::Random(low, high);
        } else {
            reactionDelay = 0.0f;
        }
        delayState = state;
    }
}

int32_t AISoldierAwareness::GetTarget(int32_t i) const
{
    return i >= 0 && i < targetCount ? targets[i] : -1;
}

bool AISoldierAwareness::IsThreatLevel5(int32_t) const { return false; }

bool AISoldierAwareness::Read(std::istream& in)
{
    AIFieldReader r(in);
    r(reactionDelay); r(delayState);
    if (!r.Ok()) {
        in.setstate(std::ios::failbit);
        return false;
    }
    targetCount = 0;
    return true;
}

void AISoldierAwareness::Write(std::ostream& out) const
{
    AIFieldWriter w(out);
    w(reactionDelay); w(delayState);
}
