// The flee behaviour: once announced, the soldier keeps surrendering.
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"

// Keeps the soldier marked as surrendered, repeating the flags on each update. State 0 announces
// it once and asks for the animation; state 3 waits until the human is no longer busy, then sets
// the surrender and calls for the voice on each update. It never reports itself done, so something
// else has to remove it.
void FleeBehavior::UpdateSoldier(AISoldierController* soldier, bool&, AIBehavior*&)
{
    if (!soldier || !soldier->human) return;
    IAISoldierHuman* human = soldier->human;
    human->RequestStateFlag(true);
    soldier->morale = 2;
    soldier->surrendered = true;
    switch (state) {
    case 0:
        // The mission scripts hear of it: the human's id, to relation 1 of
        // group 1 through the role-gated post.
        if (HvGameMessage* m = HvGameMessage::Create(kMsgFled)) {
            m->AddParam(HvLong::Create(int32_t(soldier->humanId)));
            m->SetRecipientsRelation1(1);
            ++soldier->messagesSent;
            AISoldierController::GetLinks().postGated(m, 1);
        }
        // Set even when no message could be created, so the announcement is not tried again.
        state = 3;
        human->PrepareAnimation(3);
        break;
    case 3:
        if (!human->IsBusy()) {
            human->SetSurrendered();
            if (AIFireTeamController* fireTeam = AIFireTeamOf(soldier))
                fireTeam->PlayVoice(kSurrenderVoice, int32_t(soldier->humanId), 1.0f);
            else if (soldier->team)
                soldier->team->PlayVoice(kSurrenderVoice, int32_t(soldier->humanId));
        }
        break;
    default:
        // Any other state joins at 3, without message or animation.
        state = 3;
        break;
    }
    if (!subStack->IsEmpty()) subStack->UpdateSoldier(soldier);
}
