// The demolition charge behaviour: walk to the point, take the charge, use
// it once; a fire team with a player calls it out and reports it.
#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AISoldierMath.h"
#include "ai/controllers/AIWeaponSelector.h"
#include "foundation/HvLog.h"

using namespace aisoldier;

void PlaceDemoChargeBehavior::UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*&)
{
    if (!soldier) return;
    AIWeaponSelector* selector = soldier->weaponSelector.get();
    switch (phase) {
    case 0: {
        subStack->Clear();
        OrlAIMgr* mgr = OrlAIMgr::GetInstance();
        if (LocationBehavior* walk = mgr ? mgr->AllocLocationBehavior() : nullptr) {
            walk->SetTargetPosition(location);
            subStack->Append(walk);
        }
        phase = 1;
        break;
    }
    case 1:
        if (!subStack->IsEmpty()) {
            subStack->UpdateSoldier(soldier);
            return;
        }
        // Wherever the walk ended, the charge goes here.
        if (selector) selector->wantedKind = kChargeKind;
        phase = 2;
        break;
    case 2:
        if (selector && selector->ready) {
            soldier->PressUseItem();
            phase = 3;
        }
        break;
    case 3: {
        AIFireTeamController* fireTeam = AIFireTeamOf(soldier);
        if (!fireTeam) {
            // Kept as it is (waiting for ever), said once.
            if (!loggedNoFireTeam_) HvLog::Line("PlaceDemoCharge: the soldier has no fire team to report to");
            loggedNoFireTeam_ = true;
            return;
        }
        if (fireTeam->IsAutonomous()) {
            phase = 4;
        } else if (fireTeam->SayVoice(kChargeVoice, -1, Random(0.25f, 0.5f))) {
            phase = 4;
            fireTeam->PostTeamReport(kChargeReport);
        }
        break;
    }
    default:
        done = true;
        break;
    }
}
