// The grenade-at-location behaviour: stand up, take the explosive weapon
// (a loaded launcher first), aim at the point and fire or throw once when
// the way is clear and no friend stands near the point.
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AISoldierMath.h"
#include "ai/controllers/AIWeaponSelector.h"
#include "world/HvSimLevel.h"
#include "world/HvSimScene.h"

using namespace aisoldier;

namespace {

constexpr int32_t kExplosive = 3;
constexpr float kFriendRadiusSquared = 15.0f * 15.0f;

} // namespace

// A soldier of a fire team asks his team, which looks through the room's
// objects; a soldier of another kind of team spares his own team mates.
bool AIMayThrowGrenadeAt(AISoldierController* soldier, const HvVector3& point, const HvSimLevel* level)
{
    if (AIFireTeamController* fireTeam = AIFireTeamOf(soldier)) return fireTeam->MayThrowGrenadeAt(point, level, soldier);
    IAISoldierTeam* team = soldier->team;
    if (!team || !level || !team->GetActingLeader()) return false;
    for (int32_t i = 0; i < team->GetMemberCount(); ++i) {
        const AISoldierController* m = team->GetMember(i);
        if (!m || !m->human || m->human->IsDestroyed()) continue;
        if (m->human->GetWorldPosition().DistanceSquared(point) < kFriendRadiusSquared) return false;
    }
    return true;
}

void FragLocationBehavior::UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*&)
{
    if (!soldier) return;
    if (!level) {
        HvSimScene* scene = HvSimScene::Get();
        level = scene ? scene->FindLevelAtPoint(target) : nullptr;
        if (!level) {
            done = true;
            return;
        }
    }
    const int32_t stanceBefore = soldier->wantedStance;
    soldier->SetWantedStance(0, -0.01f);
    IAISoldierHuman* human = soldier->human;
    AIWeaponSelector* selector = soldier->weaponSelector.get();
    switch (phase) {
    case 0:
        if (stanceBefore != 0 || !human || human->IsBusy() || human->GetStance() != 0) return;
        if (selector) selector->wantedKind = kExplosive;
        phase = 1;
        launcher = soldier->HasWeaponType4();
        if (launcher) {
            // A launcher grenade is aimed at the floor under the point.
            HvVector3 floor;
            if (level->FloorPointAt(target + HvVector3(0.0f, 0.0f, 1.0f), floor)) target = floor;
            timer = Random(2.0f, 3.0f);
        } else {
            timer = Random(0.5f, 1.0f);
        }
        break;
    case 1: {
        if (selector && selector->ready) {
            const HvVector3 direction = soldier->ComputeThrow(target);
            if (human) {
                const HvVector3 from = human->GetMuzzlePosition();
                if (human->RayHits(from, from + direction * kClearRange)) {
                    done = true;
                    return;
                }
            }
            soldier->wantedFacing = direction;
            timer -= Dt();
        }
        if (!(timer < 0.0f) || !soldier->IsFacingReached()) return;
        if (!AIMayThrowGrenadeAt(soldier, target, level)) {
            done = true;
            return;
        }
        soldier->PressUseItem();
        if (AIFireTeamController* fireTeam = AIFireTeamOf(soldier)) fireTeam->MarkGrenadeTime(soldier);
        phase = launcher ? 4 : 3;
        timer = launcher ? 0.1f : 1.0f;
        break;
    }
    case 3:
        timer -= Dt();
        if (timer < 0.0f) {
            phase = 4;
            timer = 5.0f;
        } else {
            soldier->PressUseItem();
        }
        break;
    case 4:
        timer -= Dt();
        if (timer < 0.0f) done = true;
        break;
    default:
        done = true;
        break;
    }
}
