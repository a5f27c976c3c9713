// The stuck recovery behaviour: four one-second manoeuvres, over and over,
// until the soldier has left the point where it got stuck.
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AISoldierMath.h"

using namespace aisoldier;

void StuckBehavior::UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*&)
{
    IAISoldierHuman* human = soldier ? soldier->human : nullptr;
    if (!human || !human->IsAIControlled()) {
        done = true;
        return;
    }
    const float radius = human->GetRadius();
    if (soldier->eyePosition.DistanceSquared(stuckPoint) > radius * radius) {
        soldier->stuckTime = 0.0f;
        done = true;
        return;
    }
    manoeuvreTime += Dt();
    if (manoeuvreTime >= kManoeuvreSeconds) {
        // A saved value out of range starts the cycle again rather than
        // leaving the soldier without a manoeuvre.
        manoeuvre = manoeuvre >= 0 && manoeuvre < 3 ? manoeuvre + 1 : 0;
        manoeuvreTime = 0.0f;
    }
    const HvVector3 ahead = stuckPoint + soldier->forward;
    switch (manoeuvre) {
    case 0: soldier->PressSidestepLeft(); break;
    case 1: soldier->PressSidestepRight(); break;
    case 2: soldier->BackAwayFrom(ahead); break;
    case 3: soldier->MoveTo(ahead, false, nullptr); break;
    default: break;
    }
}
