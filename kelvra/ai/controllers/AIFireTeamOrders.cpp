// The fire team's orders and rules of engagement: ordered rules applied a
// second later in a player's team, immediate rules, move, cancel, cover and
// room-clearing orders, and the clear-waypoints message.
#include <cmath>

#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AIFireTeamWorld.h"
#include "ai/controllers/AISoldierController.h"
#include "foundation/HvLog.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"

namespace {

// These numbers are compared with a behaviour's typeIndex, in places just before a static_cast, so
// they must agree with the values the behaviour classes carry.
constexpr int32_t kTypeTeamLocation = 30;
constexpr int32_t kTypeTeamPath = 45;
constexpr int32_t kTypeTeamCover = 34;
constexpr int32_t kTypeTeamWingman = 37;
constexpr int32_t kTypeTeamHold = 38;
constexpr int32_t kTypeTeamEngagement = 31;
constexpr int32_t kTypeTeamInvestigation = 32;
constexpr int32_t kTypeCoverArea = 19;

// A remainder with the rule's range, never negative: values index the
// announcement and name tables.
int32_t Wrap(int32_t value, int32_t n)
{
    // The remainder takes the sign of the value in C++: -1 % 3 is -1, which the next line lifts to
    // 2.
    const int32_t r = value % n;
    return r < 0 ? r + n : r;
}

float FrameStep()
{
    // Without a clock the step is zero, so the rule timer stands still and ordered rules remain
    // pending.
    HvClock* c = HvClock::Existing();
    return c ? c->frameTime : 0.0f;
}

} // namespace

// Stores the order without applying it; ApplyOrderedMovementRule does that once the timer has run.
// A further order within the second restarts the wait.
void AIFireTeamController::SetMovementROE(int32_t value)
{
    orderedMovementROE = Wrap(value, 3);
    ruleChangeTimer = 0.0f;
}

void AIFireTeamController::SetCombatROE(int32_t value)
{
    orderedCombatROE = Wrap(value, 3);
    // The timer is shared, so a new combat order also delays a movement or formation rule that is
    // still pending.
    ruleChangeTimer = 0.0f;
}

void AIFireTeamController::SetFormationROE(int32_t value)
{
    orderedFormationROE = Wrap(value, 2);
    ruleChangeTimer = 0.0f;
}

// One timer serves the three rules: each pending rule adds the frame step,
// and the rule that takes it past a second applies and restarts it.
bool AIFireTeamController::TickRuleTimer()
{
    ruleChangeTimer += FrameStep();
    // The limit must be exceeded. With a step of 0.25, four calls reach exactly 1.0 and return
    // false, and the fifth succeeds. Two pending rules that each call once a frame get there in
    // the third frame.
    if (ruleChangeTimer <= 1.0f) return false;
    ruleChangeTimer = 0.0f;
    return true;
}

// Lets an AI-controlled leader make a gesture. It is dropped when there is no other active member
// to see it or when a motion request is already waiting.
void AIFireTeamController::HandSignal(int32_t signal)
{
    if (!actingLeader || !actingLeader->human) return;
    IAISoldierHuman* h = actingLeader->human;
    if (CountActiveMembers() <= 1 || h->HasMotionRequest() || !h->IsAIControlled()) return;
    int32_t standing = 0, crouched = 0;
    switch (signal) {
    case 1: standing = 462; crouched = 468; break;
    case 2: standing = 463; crouched = 469; break;
    case 3: standing = 464; crouched = 470; break;
    case 7: standing = 467; crouched = 472; break;
    default: return;
    }
    // Stance 1 uses the crouched motion; other stances use the standing one.
    h->RequestMotion(h->GetStance() == 1 ? crouched : standing, false);
}

void AIFireTeamController::ApplyOrderedFormationRule()
{
    // The order of the two tests matters: the timer advances just while this rule is pending, and
    // an unchanged rule must not use up the shared time.
    if (orderedFormationROE == formationROE || !TickRuleTimer()) return;
    formationROE = orderedFormationROE;
    // The rule is already recorded here, so a team without a leader takes it over without voice or
    // formation change.
    if (!actingLeader) return;
    if (formationROE == kFormationROEClosed) {
        SayVoice(12, -1, g_HvRandom.RangeFloat(0.0f, 1.0f));
        SetFormation(4);
    } else if (formationROE == kFormationROESpread) {
        SayVoice(11, -1, g_HvRandom.RangeFloat(0.0f, 1.0f));
        SetFormation(2);
    }
}

void AIFireTeamController::ApplyOrderedMovementRule(AISoldierController* playerMember)
{
    if (orderedMovementROE == movementROE || !TickRuleTimer()) return;
    bool resumed = false;
    // A team leaving hold may have a move waiting behind the hold. It is then resumed with its own
    // voice line, and the general advance line below is left out.
    if (movementROE == kMovementROEHold && !behaviours->IsEmpty()) {
        AIBehavior* behind = behaviours->GetAt(1);
        // The type is checked before the cast, since the second behaviour may be of another kind.
        if (behind && behind->typeIndex == kTypeTeamLocation) {
            SayVoice(7, -1, g_HvRandom.RangeFloat(1.0f, 2.0f));
            resumed = true;
            static_cast<TeamLocationBehavior*>(behind)->planned = false;
        }
    }
    // Has to follow the test above, which needs to see the old rule.
    movementROE = orderedMovementROE;
    if (movementROE == kMovementROEHold) {
        auto* hold = new TeamHoldBehavior();
        if (playerMember) {
            hold->takeCover = false;
            // The player's member gets its own position as goal, so holding does not send it
            // anywhere.
            playerMember->goalPoint = playerMember->eyePosition;
            playerMember->closestGoalApproach = 998001.0f;
        } else {
            hold->takeCover = true;
        }
        // A wingman behaviour is removed along with the rest of the list, while other queued
        // orders stay.
        if (CurrentIs(kTypeTeamWingman)) behaviours->Clear();
        // Placed in front, the hold keeps queued orders behind it. That is where the resume test
        // above finds a waiting move.
        behaviours->PushFront(hold);
    }
    if (!actingLeader) return;
    actingLeader->lookActive = false;
    switch (movementROE) {
    case kMovementROEAdvanceAtAllCosts:
        // A resumed move skips both the voice line and the report here, whereas the plain advance
        // rule still posts its report.
        if (!resumed) {
            SayVoice(8, -1, g_HvRandom.RangeFloat(0.0f, 1.0f));
            PostTeamReport(2);
        }
        HandSignal(1);
        break;
    case kMovementROEAdvance:
        PostTeamReport(1);
        if (!resumed) SayVoice(8, -1, g_HvRandom.RangeFloat(0.0f, 1.0f));
        HandSignal(1);
        break;
    case kMovementROEHold:
        HandSignal(7);
        if (!autonomous) {
            SayVoice(6, -1, g_HvRandom.RangeFloat(0.0f, 1.0f));
            PostTeamReport(0);
        }
        break;
    default: break;
    }
}

void AIFireTeamController::ApplyOrderedCombatRule()
{
    if (orderedCombatROE == combatROE || !TickRuleTimer()) return;
    combatROE = orderedCombatROE;
    if (!actingLeader) return;
    actingLeader->lookActive = false;
    switch (combatROE) {
    case kCombatROERecon:
        SayVoice(9, -1, g_HvRandom.RangeFloat(0.0f, 1.0f));
        PostTeamReport(3);
        ApplyFormationRule();
        // Members change stance on their own under this rule just when the leader is
        // AI-controlled.
        if (actingLeader->human && actingLeader->human->IsAIControlled()) {
            for (AISoldierController* m : members) {
                // An idle member or one covering an area is affected; a member busy with something
                // else keeps its stance.
                AIBehavior* cur = m->behaviours->IsEmpty() ? nullptr : m->behaviours->GetAt(0);
                if (!cur || cur->typeIndex == kTypeCoverArea) {
                    // Raises the wanted stance by one with 1 as the ceiling: 0 becomes 1, and 1
                    // stays 1.
                    const int32_t s = m->wantedStance + 1 > 1 ? 1 : m->wantedStance + 1;
                    m->SetWantedStance(s, g_HvRandom.RangeFloat(0.25f, 0.75f));
                }
            }
        }
        break;
    case kCombatROEAssault:
        SayVoice(10, -1, g_HvRandom.RangeFloat(0.0f, 1.0f));
        PostTeamReport(4);
        ApplyFormationRule();
        HandSignal(2);
        break;
    case kCombatROESuppress:
        SayVoice(10, -1, g_HvRandom.RangeFloat(0.0f, 1.0f));
        PostTeamReport(5);
        // Suppressing uses the line whatever the formation rule says. The other two combat rules
        // go back to that rule through ApplyFormationRule.
        SetFormation(1);
        HandSignal(3);
        break;
    default: break;
    }
}

// Applies a movement rule at once, without the timer, voice lines, reports or hand signals of an
// ordered rule.
void AIFireTeamController::SetMovementRule(int32_t value)
{
    movementROE = value;
    // Holding and advancing at all costs both break off an engagement or investigation, and the
    // members' own behaviours go with it. A plain advance lets them finish.
    if ((value == kMovementROEHold || value == kMovementROEAdvanceAtAllCosts) &&
        (CurrentIs(kTypeTeamEngagement) || CurrentIs(kTypeTeamInvestigation))) {
        behaviours->EndCurrent();
        for (AISoldierController* m : members) m->behaviours->Clear();
    }
    if (movementROE == kMovementROEHold) {
        behaviours->PushFront(new TeamHoldBehavior());
    } else if (CurrentIs(kTypeTeamHold)) {
        behaviours->EndCurrent();
    }
}

void AIFireTeamController::MoveTo(const HvVector3& point, bool report)
{
    if (CurrentIs(kTypeTeamWingman)) {
        behaviours->Clear();
        // Clearing the wingman behaviour emptied the list, so under the hold rule a hold is put
        // back before the move is added behind it.
        if (movementROE == kMovementROEHold) {
            behaviours->PushFront(new TeamHoldBehavior());
            if (actingLeader) {
                actingLeader->closestGoalApproach = 998001.0f;
                actingLeader->goalPoint = actingLeader->eyePosition;
            }
        }
    }
    // Comes after the wingman is cleared, so that behaviour ends even if the team cannot take the
    // move.
    if (!actingLeader || !actingLeader->IsAvailable()) return;
    if (TeamCoverBehavior* cover = FindLastTeamCover()) cover->duration = 10.0f;
    // The list must be tested before the append, as it would not be empty afterwards. Orders
    // queued behind others are not announced.
    if (!autonomous && behaviours->IsEmpty()) SayVoice(7, -1, g_HvRandom.RangeFloat(1.0f, 2.0f));
    auto* move = new TeamLocationBehavior();
    // Raises the target by one unit: a point (5, 3, 0) becomes (5, 3, 1).
    move->target = point + HvVector3(0.0f, 0.0f, 1.0f);
    move->reportWhenDone = report;
    behaviours->Append(move);
    behaviours->UpdateTeam(this);
}

// Removes the last queued move together with a cover order directly behind it. For the list cover,
// move, cover the walk finds position 1, a cover before and a cover after, and ends positions 2
// and 1.
void AIFireTeamController::CancelLastMove()
{
    int32_t lastMove = -1, moves = 0, position = 0;
    AIBehavior* before = nullptr;
    AIBehavior* previous = nullptr;
    bool coverAfter = false;
    for (AIBehavior* b = behaviours->Head(); b; b = b->next, ++position) {
        if (b->typeIndex == kTypeTeamLocation || b->typeIndex == kTypeTeamPath) {
            lastMove = position;
            before = previous;
            ++moves;
            // Overwritten at every move, so after the loop it describes the last one, as lastMove
            // and before do.
            coverAfter = b->next && b->next->typeIndex == kTypeTeamCover;
        }
        previous = b;
    }
    if (lastMove < 0) return;
    // Undoes the duration of 10 that MoveTo gives the last cover when a move is queued.
    if (before && before->typeIndex == kTypeTeamCover) static_cast<TeamCoverBehavior*>(before)->duration = 0.0f;
    // The later position is ended first so that lastMove still points at the move.
    if (coverAfter) behaviours->EndAt(lastMove + 1);
    behaviours->EndAt(lastMove);
    // The cancelled move was the only one, so the members' remaining steps towards it are dropped.
    // With an earlier move still queued they carry on.
    if (moves == 1)
        for (AISoldierController* m : members) m->behaviours->Clear();
}

void AIFireTeamController::CoverDirection(const HvVector3& direction, float spread)
{
    if (CurrentIs(kTypeTeamWingman)) behaviours->Clear();
    if (!actingLeader || !actingLeader->IsAvailable()) return;
    auto* cover = new TeamCoverBehavior();
    cover->direction = direction;
    cover->spread = spread;
    cover->fixedView = true;
    // Appended, so the team turns to cover after the orders already queued. CancelLastMove looks
    // for a cover in this place.
    behaviours->Append(cover);
}

void AIFireTeamController::OrderClearRoom(bool, int32_t doorId, int32_t kind)
{
    // Kinds 0, 1, 3 and 4 order something; kind 1 needs a door.
    if (kind != 0 && kind != 1 && kind != 3 && kind != 4) return;
    if (kind == 1 && doorId < 0) return;
    if (!actingLeader || !actingLeader->human) return;
    IAISoldierHuman* h = actingLeader->human;
    // The order follows the aim of a player, so a leader under AI control or one destroyed is
    // refused.
    if (h->IsAIControlled() || h->IsDestroyed()) return;
    // The doorway: the first door line along the player's aim within 10.
    HvString doorway("");
    // Without a doorway along the aim nothing is queued.
    if (!AITeamWorld::Get().FindDoorwayAlongAim(actingLeader->humanId, 10.0f, doorway)) return;
    auto give = [&](auto* b) {
        b->lineName = doorway;
        b->doorId = doorId;
        // Each behaviour goes to the front, so the one given last comes first. For kind 0 the door
        // is handled before the room is cleared.
        behaviours->PushFront(b);
        return b;
    };
    switch (kind) {
    case 0:
        give(new ClearRoomBehavior());
        give(new TeamHandleOpeningDoorBehavior())->orderKind = 0;
        break;
    case 1: give(new TeamHandleOpeningDoorBehavior())->orderKind = 1; break;
    case 4:
        give(new ClearRoomBehavior());
        [[fallthrough]];
    // Kinds 3 and 4 share this step and pass their own number on; kind 4 already has a room
    // clearing waiting behind it.
    case 3: give(new TeamDirectOrderToFragBehavior())->orderKind = kind; break;
    default: break;
    }
}

// Builds a message addressed by the company, platoon and team numbers of member 0. Without that
// member, its human or a message manager, nothing is sent.
void AIFireTeamController::PostRule(uint16_t id, int32_t value)
{
    AISoldierController* first = GetMember(0);
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (!first || !first->human || !router) return;
    const int32_t company = first->human->GetCompanyNumber();
    HvGameMessage* m = HvGameMessage::Create(id);
    if (!m) return;
    // Company, platoon and team go first, in the order in which OrderedTeam reads parameters 0 to
    // 2; a rule's value follows as parameter 3.
    m->AddParam(HvULong::Create(uint32_t(company)));
    m->AddParam(HvULong::Create(uint32_t(first->human->GetPlatoonNumber())));
    m->AddParam(HvULong::Create(uint32_t(first->human->GetFireTeamNumber())));
    if (id != kMsgClearWaypoints) m->AddParam(HvInt::Create(value));
    m->SetRecipients(AITeamWorld::Get().GetCompanyPlayerMask(company));
    router->PostIfLocalRole(1, m, false);
    // Gives up the reference obtained from Create once the message has been posted.
    m->Release();
}

void AIFireTeamController::SendClearWaypoints()
{
    HvLog::Line(name.CStr(), ": sending clear waypoints message");
    // The 0 is a filler, since PostRule adds no value for this message id.
    PostRule(kMsgClearWaypoints, 0);
}
