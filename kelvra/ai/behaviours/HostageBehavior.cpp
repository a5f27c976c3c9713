// The hostage and captive behaviours: people who do not fight, surrender,
// and follow the soldier who comes for them. Both run their own sub-stack
// (a move-in-formation walk behind the leader, or a location walk) at the end
// of every update, and end only when their owner clears the stack.
//
// A touching soldier is kept by its human's id until the next update, where
// it is looked up again: it may be gone by then.
#include <vector>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/behaviours/AIHostageWorld.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIFireTeamWorld.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AISoldierMath.h"
#include "ai/controllers/AIWeaponSelector.h"

using namespace aisoldier;

namespace {

// Drives two state machines for people who have given up. The hostage goes from surrendered to
// guarded, free and following, and ends in a rescue zone; the captive goes from surrendered to
// waiting and following, and can fall back to waiting. The walking itself is left to the
// sub-stack, so an empty sub-stack while following means that the walk is over. A touch comes in
// through AIHandContactToHostage: the hostage notes who touched it and acts in a later update,
// while a waiting captive starts its walk inside OnContact.
AISoldierController* SoldierById(uint32_t humanId)
{
    if (humanId == HostageBehavior::kNobody) return nullptr;
    const auto find = AISoldierController::GetLinks().findSoldier;
    // The link is asked first, the manager only when the link is unset or finds nobody.
    if (AISoldierController* s = find ? find(int32_t(humanId)) : nullptr) return s;
    OrlAIMgr* mgr = OrlAIMgr::Existing();
    return mgr ? mgr->GetSoldierController(humanId) : nullptr;
}

// Leaves only a wish in the selector; a soldier without a selector is skipped. The behaviours here
// ask for kind 0 on surrender, and the hostage asks for kind 1 once it is free and has a primary
// weapon.
void WantWeapon(AISoldierController* soldier, int32_t kind)
{
    if (soldier->weaponSelector) soldier->weaponSelector->wantedKind = kind;
}

// The current behaviour of the sub-stack when it is a walk behind a leader.
MoveInFormationBehavior* FollowWalk(AIBehaviorStack* stack)
{
    AIBehavior* b = stack && !stack->IsEmpty() ? stack->GetAt(0) : nullptr;
    return b && b->typeIndex == MoveInFormationBehavior::kTypeIndex ? static_cast<MoveInFormationBehavior*>(b)
                                                                     : nullptr;
}

// A walk behind the human with the id, on its trail.
MoveInFormationBehavior* NewFollowWalk(uint32_t leaderId)
{
    MoveInFormationBehavior* walk = OrlAIMgr::GetInstance()->AllocMoveInFormationBehavior();
    if (!walk) return nullptr;
    walk->leaderId = leaderId;
    walk->followTrail = true;
    return walk;
}

// Does nothing when the leader or its human is missing, so the last wanted stance stays in force.
void CopyStance(AISoldierController* soldier, const AISoldierController* leader)
{
    if (leader && leader->human) soldier->SetWantedStance(leader->human->GetStance(), Random(0.25f, 0.75f));
}

// A player: a human not driven by this peer's AI.
bool IsPlayer(const AISoldierController* s) { return s && s->human && !s->human->IsAIControlled(); }

void RunSubStack(AIBehavior* b, AISoldierController* soldier)
{
    if (!b->subStack->IsEmpty()) b->subStack->UpdateSoldier(soldier);
}

} // namespace

// ---- hostage

bool HostageBehavior::IsGuarded(AISoldierController* soldier, bool& posedGuardNear) const
{
    // Cleared before the first return, so the caller reads false even when the soldier has no
    // human.
    posedGuardNear = false;
    bool result = false;
    if (!soldier->human) return false;
    const int32_t company = soldier->human->GetCompanyNumber();
    AIHostageWorld& world = AIHostageWorld::Get();
    // May be null, and then only the distance test below can find a guard.
    const HvRoomGroup* building = world.IndoorBuildingOf(soldier->level);
    std::vector<AIGuardView> humans;
    world.ListHumans(humans);
    for (const AIGuardView& h : humans) {
        // Company is the only test of side: an active human of another company counts as a guard,
        // whoever it is.
        if (!h.active || h.destroyed || h.company == company || h.id == soldier->humanId) continue;
        bool near = building && h.building == building;
        // The distance is taken on the ground plane and squared, so a guard on a floor above or
        // below can still be near without sharing the building.
        if (!near) near = Flat(h.position - soldier->eyePosition).LengthSquared() < kGuardRadiusSquared;
        if (!near) continue;
        result = true;
        // The loop runs on after the first guard, because a later one may be the one in a held
        // motion.
        if (h.heldMotion) posedGuardNear = true;
    }
    return result;
}

// Brings the hostage to stance 0, then turns a noted touch into a follow walk. Setting closing to
// false tells UpdateSoldier to return without running the sub-stack.
void HostageBehavior::WhileFree(AISoldierController* soldier, bool& closing)
{
    IAISoldierHuman* human = soldier->human;
    human->RequestStateFlag(false);
    // The noted rescuer is kept during the stance change, so the touch is answered in a later
    // update, once stance 0 is reached.
    if (human->GetStance() != 0) {
        soldier->SetWantedStance(0, -0.01f);
        return;
    }
    if (rescuerSoldierId != kNobody) {
        AISoldierController* rescuer = SoldierById(rescuerSoldierId);
        // A rescuer whose controller exists but has no human yet is waited for, with its id kept.
        // This also guards the use of rescuer->human further down.
        if (rescuer && !rescuer->human) {
            closing = false;
            return;
        }
    }
    // A rescuer that is gone since it touched the hostage is forgotten: the
    // hostage waits for the next one.
    if (AISoldierController* rescuer = SoldierById(rescuerSoldierId); !rescuer) {
        // Also the ordinary path when nobody has touched the hostage, since kNobody finds no
        // soldier.
        rescuerSoldierId = kNobody;
    } else {
        rescuer->NotifyHostageFreed(int32_t(soldier->humanId));
        // Set even if no walk could be allocated. The sub-stack then stays empty, and
        // WhileFollowing returns to state 2 unless it finds a rescue zone first.
        state = 3;
        if (MoveInFormationBehavior* walk = NewFollowWalk(uint32_t(rescuer->human->GetObjectId())))
            subStack->PushFront(walk);
        // Two ids are in play: the walk finds its leader by the human's object id, while rescuerId
        // holds the controller's humanId.
        rescuerId = rescuer->humanId;
        rescuerSoldierId = kNobody;
        // The walk uses this slot as the index of the point on the leader's trail, so it decides
        // how far behind the hostage keeps.
        soldier->formationSlot = kFollowerSlot;
        AIHostageWorld::Get().OnFollowStarted(soldier->humanId);
    }
    // Reached with or without a rescuer once stance 0 is held. A hostage with no primary weapon
    // stays marked as surrendered.
    if (soldier->surrendered && soldier->HasPrimaryWeapon()) {
        WantWeapon(soldier, 1);
        soldier->surrendered = false;
    }
}

// Tests run in order of weight: the rescue zone first, then the end of the walk, then a change of
// leader.
void HostageBehavior::WhileFollowing(AISoldierController* soldier)
{
    IAISoldierHuman* human = soldier->human;
    human->RequestStateFlag(false);
    if (soldier->HasPrimaryWeapon()) WantWeapon(soldier, 1);
    HvVector3 spot;
    if (AIHostageWorld::Get().FindRescueZonePoint(soldier->eyePosition, spot)) {
        state = 4;
        // The follow walk must go before the location walk is pushed, or it would still lie
        // beneath and take over when that walk ended.
        subStack->Clear();
        if (LocationBehavior* walk = OrlAIMgr::GetInstance()->AllocLocationBehavior()) {
            AITeamWorld::Get().SetLocationTarget(walk, spot);
            subStack->PushFront(walk);
        }
        AIHostageWorld::Get().OnRescueZoneReached(soldier->humanId);
        return;
    }
    // The walk has ended, for instance because its leader is gone or destroyed. State 2 lets a new
    // touch start another one.
    if (subStack->IsEmpty()) {
        state = 2;
        AIHostageWorld::Get().OnFollowEnded(soldier->humanId);
        return;
    }
    MoveInFormationBehavior* walk = FollowWalk(subStack);
    AISoldierController* leader = walk ? SoldierById(walk->leaderId) : nullptr;
    // Returning here keeps a noted touch, so WhileFree can still use it after this walk has ended.
    if (!leader) return;
    if (AISoldierController* rescuer = SoldierById(rescuerSoldierId); rescuer && rescuer != leader) {
        // The running walk is pointed at the new leader instead of being replaced, so the
        // sub-stack never becomes empty and the follow does not count as ended.
        walk->SetLeader(rescuer);
        if (human->GetStance() == 0 && rescuer->human) soldier->AimAt(rescuer->human->GetAimPoint(), true);
        rescuerId = rescuer->humanId;
        leader = rescuer;
    }
    // A touch by the present leader, or by someone who is gone, is dropped here as well.
    rescuerSoldierId = kNobody;
    CopyStance(soldier, leader);
}

// The done flag is left alone in every state. Cases that return early skip the sub-stack for that
// update; those that break go on to run it.
void HostageBehavior::UpdateSoldier(AISoldierController* soldier, bool&, AIBehavior*&)
{
    if (!soldier) return;
    IAISoldierHuman* human = soldier->human;
    switch (state) {
    case 0: {
        WantWeapon(soldier, 0);
        soldier->surrendered = true;
        if (!human) return;
        human->RequestStateFlag(true);
        AIFireTeamController* fireTeam = AIFireTeamOf(soldier);
        // State 0 is repeated at each update until both a human and a fire team exist; repeating
        // the settings above changes nothing.
        if (!fireTeam) return;
        // These switches belong to the fire team, so its other members are held back too.
        fireTeam->engagementAllowed = false;
        fireTeam->investigationAllowed = false;
        state = 1;
        break;
    }
    case 1: {
        if (!human) return;
        human->RequestStateFlag(true);
        bool posed = false;
        const bool guarded = IsGuarded(soldier, posed);
        // With no posed guard near, the hostage leaves the shared animation and takes up the held
        // motion alone.
        if (!posed && soldier->animationPending && human->GetAmbientAnimationCode() == kHeldAnimationCode) {
            soldier->CancelAmbientAnimation();
            human->SetHeldMotion(kHeldMotion);
        }
        if (guarded) break;
        state = 2;
        human->SetHeldMotion(0);
        // The step to freedom happens in the same update that finds no guard, so a touch already
        // noted is not delayed.
        bool closing = true;
        WhileFree(soldier, closing);
        if (!closing) return;
        break;
    }
    case 2: {
        if (!human) return;
        bool closing = true;
        WhileFree(soldier, closing);
        if (!closing) return;
        break;
    }
    case 3:
        if (!human) return;
        WhileFollowing(soldier);
        break;
    // No case leads out of state 4, and OnContact ignores it; the location walk just runs on.
    case 4:
        if (human) human->RequestStateFlag(false);
        break;
    default:
        break;
    }
    RunSubStack(this, soldier);
}

// A touch in state 0 or 4 has no effect. In state 1 it frees the hostage even while guards are
// near.
void HostageBehavior::OnContact(AISoldierController* soldier, AISoldierController* other)
{
    if (!soldier || !other) return;
    IAISoldierHuman* human = soldier->human;
    if (state == 1 || state == 2) {
        // MoveInFormationBehavior stands still while an animation is pending, so a leftover one
        // would hold up the walk.
        if (soldier->animationPending) soldier->CancelAmbientAnimation();
        if (human) {
            human->SetHeldMotion(0);
            human->RequestStateFlag(false);
        }
        state = 2;
        // A second touch before the next update replaces the first.
        rescuerSoldierId = other->humanId;
    } else if (state == 3) {
        const MoveInFormationBehavior* walk = FollowWalk(subStack);
        // While following, only a player can take over, so AI soldiers who brush past do not pull
        // the hostage away.
        if (IsPlayer(other) && walk && walk->leaderId != uint32_t(other->human->GetObjectId()))
            rescuerSoldierId = other->humanId;
    }
}

// ---- captive

int32_t CaptiveBehavior::MutterLine(int32_t r)
{
    // The bands are tested from the lowest up, each relying on the ones before: a roll of 12 fails
    // the first two and gives 17, and a roll of 30 gives 24.
    if (r < 5) return 16;
    if (r < 10) return 25;
    if (r < 15) return 17;
    if (r < 30) return 22;
    return 24;
}

void CaptiveBehavior::UpdateSoldier(AISoldierController* soldier, bool&, AIBehavior*&)
{
    if (!soldier) return;
    // Asked for at every update and in every state, so unlike the hostage a captive does not take
    // up a weapon while following.
    WantWeapon(soldier, 0);
    IAISoldierHuman* human = soldier->human;
    AIFireTeamController* fireTeam = AIFireTeamOf(soldier);
    switch (state) {
    case 0:
        if (human) human->RequestStateFlag(true);
        soldier->surrendered = true;
        captorId = kNobody;
        // State 0 is tried again at the next update until a fire team is found.
        if (!fireTeam) return;
        fireTeam->engagementAllowed = false;
        fireTeam->investigationAllowed = false;
        if (fireTeam->behaviours) fireTeam->behaviours->Clear();
        state = 1;
        if (fireTeam->chatterFlag) {
            fireTeam->PlayVoice(kSurrenderVoice, int32_t(soldier->humanId), 0.0f);
            voiceTime = Random(20.0f, 40.0f);
        } else {
            // Any value not above zero turns the muttering off, because the timer below runs only
            // while voiceTime is positive.
            voiceTime = -1000.0f;
        }
        soldier->CancelAmbientAnimation();
        break;
    case 2:
        if (subStack->IsEmpty()) {
            // Back to waiting, where the next touch can start a new walk.
            state = 1;
            captorId = kNobody;
            if (fireTeam) fireTeam->PlayVoice(kLeftAloneVoice, int32_t(soldier->humanId), 0.0f);
            AIHostageWorld::Get().OnFollowEnded(soldier->humanId);
        } else if (MoveInFormationBehavior* walk = FollowWalk(subStack)) {
            AISoldierController* leader = SoldierById(walk->leaderId);
            AISoldierController* fresh = SoldierById(newLeaderId);
            // Holds when the old leader is gone too, so a noted player can take over a walk that
            // has lost its leader.
            if (fresh && fresh != leader) {
                walk->SetLeader(fresh);
                if (fresh->human) soldier->AimAt(fresh->human->GetAimPoint(), true);
                // The same choice of id as in SetLeader, which keeps captorId equal to the walk's
                // leaderId.
                captorId = fresh->human ? uint32_t(fresh->human->GetObjectId()) : fresh->humanId;
                leader = fresh;
            }
            if (leader) {
                newLeaderId = kNobody;
                CopyStance(soldier, leader);
            }
        }
        break;
    default:
        break;
    }
    RunSubStack(this, soldier);
    if (voiceTime > 0.0f) {
        if (!fireTeam) {
            // Muttering stops for good here: outside this block only state 0 sets voiceTime above
            // zero.
            voiceTime = -1000.0f;
            return;
        }
        voiceTime -= Dt();
        // With 0.01 left and a step of 0.03 the timer falls to -0.02, so a line is played and a
        // new wait of 30 to 60 is drawn.
        if (voiceTime <= 0.0f) {
            fireTeam->PlayVoice(MutterLine(RandomInt(1, 100)), int32_t(soldier->humanId), 0.0f);
            voiceTime = Random(30.0f, 60.0f);
        }
    }
}

void CaptiveBehavior::OnContact(AISoldierController* soldier, AISoldierController* other)
{
    // The human is required up front because both branches read its object id.
    if (!soldier || !other || !other->human) return;
    if (state == 1) {
        other->NotifyCaptiveFreed(int32_t(soldier->humanId));
        state = 2;
        captorId = uint32_t(other->human->GetObjectId());
        // If no walk is available the sub-stack stays empty, and the next update returns the
        // captive to state 1.
        if (MoveInFormationBehavior* walk = NewFollowWalk(captorId)) subStack->PushFront(walk);
        newLeaderId = kNobody;
        soldier->formationSlot = kFollowerSlot;
        AIHostageWorld::Get().OnFollowStarted(soldier->humanId);
    } else if (state == 2) {
        const MoveInFormationBehavior* walk = FollowWalk(subStack);
        if (IsPlayer(other) && walk && walk->leaderId != uint32_t(other->human->GetObjectId()))
            newLeaderId = other->humanId;
    }
}

// True means that the touched soldier is a hostage or captive, not that the touch changed
// anything. The typeIndex test is what makes each static_cast valid.
bool AIHandContactToHostage(AISoldierController* touched, AISoldierController* toucher)
{
    if (!touched || !toucher) return false;
    AIBehavior* current = touched->CurrentBehaviour();
    if (!current) return false;
    if (current->typeIndex == HostageBehavior::kTypeIndex) {
        static_cast<HostageBehavior*>(current)->OnContact(touched, toucher);
        return true;
    }
    if (current->typeIndex == CaptiveBehavior::kTypeIndex) {
        static_cast<CaptiveBehavior*>(current)->OnContact(touched, toucher);
        return true;
    }
    return false;
}
