// The soldier's awareness reactions: the reaction delay and the target list.
// The contacts are the simulation's awareness manager's, read through the
// human's object: a contact in direct sight is a level-5 threat. The passes
// that turn contacts into reactions and targets are not built yet, so the
// target list stays empty.
#include "ai/controllers/AISoldierAwareness.h"

#include <istream>
#include <ostream>

#include "ai/behaviours/AIBehaviorFields.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AISoldierMath.h"
#include "sim/IOrlObjectMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/awareness/AwarenessMgr.h"

namespace {

// The human's contact for the object, or null (no manager, no such human, no
// list for it, no contact).
const AwarenessContact* HumanContact(IAISoldierHuman* human, int32_t objectId)
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    AwarenessMgr* awareness = sim ? sim->GetAwareness() : nullptr;
    IOrlObjectMgr* objects = IOrlObjectMgr::Existing();
    if (!awareness || !objects || !human) return nullptr;
    IOrlSimController* c = objects->GetSimController(human->GetObjectId());
    OrlSimController* observer = c ? c->GetOrlSimController() : nullptr;
    return observer ? awareness->FindContact(observer, objectId) : nullptr;
}

} // namespace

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

bool AISoldierAwareness::IsThreatLevel5(int32_t objectId) const
{
    const AwarenessContact* c = HumanContact(soldier ? soldier->human : nullptr, objectId);
    return c && c->State() == AwarenessContact::kInSight;
}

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
