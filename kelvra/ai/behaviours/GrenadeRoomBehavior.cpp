// The room-clearing throws: walk to a doorway, wait for its door to open,
// throw a fragmentation grenade or a flashbang through it, back away and
// take up the default weapon again. The twins share one tick; their
// differences are the constants of each class and phase 5.
#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/behaviours/AIDoorWorld.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AISoldierMath.h"
#include "ai/controllers/AIWeaponSelector.h"
#include "world/HvTransitionLine.h"

using namespace aisoldier;

namespace {

// Drives both throw behaviours through one phase machine whose points, phase and timer live in the
// behaviour object. Phase 0 plans the points, 1 walks and waits for the door, 2 throws, 3 keeps
// the key pressed, 4 backs away, 5 handles a missing grenade, and 6 takes the default weapon and
// finishes. Door and transition line are checked before any phase runs, so a locked door ends the
// behaviour at any point. OnGrenadeThrown can move it to phase 4 from outside.
constexpr int32_t kDefaultWeapon = 1;
constexpr float kNearSquared = 16.0f;
constexpr int32_t kThrowVoice = 18;

// If no walk can be had, the stack is left as it was, and phase 1 goes straight on to its distance
// check.
void AppendWalk(AIBehaviorStack* stack, const HvVector3& point)
{
    OrlAIMgr* mgr = OrlAIMgr::GetInstance();
    LocationBehavior* walk = mgr ? mgr->AllocLocationBehavior() : nullptr;
    if (!walk) return;
    walk->SetTargetPosition(point);
    stack->Append(walk);
}

void Want(AISoldierController* soldier, int32_t kind)
{
    if (soldier->weaponSelector) soldier->weaponSelector->wantedKind = kind;
}

// False without a selector, so phases 1 and 2 then wait instead of throwing.
bool Ready(const AISoldierController* soldier) { return soldier->weaponSelector && soldier->weaponSelector->ready; }

// Of base + s and base - s, the one nearer to the leader (a tie takes the
// minus side); the sign of the side taken.
float NearerSide(const HvVector3& base, const HvVector3& s, const HvVector3& leader, HvVector3& out)
{
    const HvVector3 plus = base + s, minus = base - s;
    if (plus.DistanceSquared(leader) < minus.DistanceSquared(leader)) {
        out = plus;
        return 1.0f;
    }
    out = minus;
    return -1.0f;
}

template <class B>
void Tick(B& b, AISoldierController* soldier, bool& done)
{
    if (!soldier) return;
    AIDoorWorld& world = AIDoorWorld::Get();
    AIDoorView door;
    bool hasDoor = false;
    if (b.doorId != -1) {
        if (world.Look(b.doorId, door)) {
            hasDoor = true;
            if (door.locked) {
                done = true;
                return;
            }
        } else {
            // A door that can no longer be found is forgotten, and the doorway is treated as one
            // without a door from then on.
            b.doorId = -1;
        }
    }
    if (!b.transitionLine) {
        // The line is found by name once and the pointer kept; an empty or unknown name ends the
        // behaviour.
        if (b.lineName.Length() == 0 || !(b.transitionLine = AIFindTransitionLine(b.lineName))) {
            done = true;
            return;
        }
    }
    IAISoldierHuman* human = soldier->human;
    if (!human) return;
    AIFireTeamController* fireTeam = AIFireTeamOf(soldier);
    const AISoldierController* leader = soldier->team ? soldier->team->GetActingLeader() : nullptr;
    // Without an acting leader the soldier stands in, so the side of the doorway is chosen by his
    // own position.
    if (!leader) leader = soldier;
    const HvVector3 leaderAt = leader->human ? leader->human->GetWorldPosition() : human->GetWorldPosition();

    switch (b.phase) {
    case 0: {
        const HvTransitionLine& line = *b.transitionLine;
        HvVector3 centre;
        line.GetMidpoint(centre);
        b.doorwayCentre = b.target = centre;
        if (hasDoor) b.target = door.boxCentre;
        // A team under three plans no approach walk. The stand point is
        // still worked out (an unset one would send a soldier standing
        // 4 units or more from the doorway to the world's origin), so such
        // a soldier walks once to the front of the doorway before it gives up.
        const bool smallTeam = !soldier->team || soldier->team->CountActiveMembers() < 3;
        if (hasDoor) {
            const HvVector2 d(door.position.x, door.position.y);
            // The approach goes to the end of the line farther from the door's position. With ends
            // (0, 0) and (2, 0), door at (0, 0) and normal (0, 1), it lies at (2, 1.5) or (2,
            // -1.5), and the stand point at (1, 1.5) or (1, -1.5).
            const bool aFarther = (line.endA - d).LengthSquared() > (line.endB - d).LengthSquared();
            const HvVector2 p = aFarther ? line.endA : line.endB;
            const HvVector2 q = aFarther ? line.endB : line.endA;
            const HvVector3 s(1.5f * line.normal.x, 1.5f * line.normal.y, 0.0f);
            const float side = NearerSide(HvVector3(p.x, p.y, centre.z), s, leaderAt, b.approachPoint);
            // Reusing the sign keeps the stand point on the same side of the doorway as the
            // approach point.
            b.standPoint = centre + s * side;
            // An approach point outside the door's room is swapped for the other end of the line,
            // still on the same side.
            if (world.RoomAt(b.approachPoint) != door.room) b.approachPoint = HvVector3(q.x, q.y, centre.z) + s * side;
        } else {
            const HvVector3 at = human->GetWorldPosition();
            const HvVector2 a2(at.x, at.y);
            // Without a door, the end nearer to the soldier is taken.
            const HvVector2 r = (line.endA - a2).LengthSquared() < (line.endB - a2).LengthSquared() ? line.endA
                                                                                                  : line.endB;
            const HvVector3 s(1.4f * line.normal.x, 1.4f * line.normal.y, 0.0f);
            const float side = NearerSide(HvVector3(r.x, r.y, centre.z), s, leaderAt, b.approachPoint);
            b.standPoint = centre + s * side;
        }
        if (!smallTeam) {
            b.subStack->Clear();
            AppendWalk(b.subStack, b.approachPoint);
        }
        b.phase = 1;
        Want(soldier, B::kGrenadeKind);
        // Raised only after planning. Phase 1 faces this point while it waits; the throw in phase
        // 2 is aimed at the doorway centre instead.
        b.target.z += 0.3f;
        break;
    }
    case 1:
        if (!b.subStack->IsEmpty()) {
            b.subStack->UpdateSoldier(soldier);
            return;
        }
        if (human->GetWorldPosition().DistanceSquared(b.doorwayCentre) < kNearSquared) {
            Want(soldier, B::kGrenadeKind);
            if (!Ready(soldier)) return;
            // A closed door keeps the phase at 1, so the soldier stands ready and keeps facing the
            // target until it opens.
            if (!hasDoor || door.open) b.phase = 2;
            soldier->wantedFacing = soldier->ComputeThrow(b.target);
            return;
        }
        // One extra walk is allowed. If the soldier is still too far away after it, he gives up
        // with the default weapon.
        if (b.walkToStandPointPending) {
            AppendWalk(b.subStack, b.standPoint);
            b.walkToStandPointPending = false;
        } else {
            Want(soldier, kDefaultWeapon);
            done = true;
        }
        break;
    case 2: {
        Want(soldier, B::kGrenadeKind);
        if (!Ready(soldier)) return;
        if (fireTeam) fireTeam->MarkGrenadeTime(soldier);
        // A ready selector does not prove a grenade is in hand, so the hand is checked separately
        // and an empty one goes to phase 5.
        const bool holding = soldier->IsHoldingThrowable();
        soldier->wantedFacing = soldier->ComputeThrow(b.doorwayCentre);
        if (holding) {
            if (fireTeam && !fireTeam->IsAutonomous())
                fireTeam->SayVoice(kThrowVoice, human->GetObjectId(), Random(0.0f, 0.5f));
            b.phase = 3;
            b.timer = 0.25f;
            b.throwStart = soldier->eyePosition;
            b.throwEnd = soldier->eyePosition + soldier->forward * 2.0f;
            soldier->PressUseItem();
        } else {
            b.phase = 5;
            b.timer = 0.5f;
        }
        break;
    }
    case 3:
        b.timer -= Dt();
        if (b.timer < 0.0f) {
            b.phase = 4;
            b.timer = B::kBackOffSeconds;
        } else {
            // The key stays pressed for the quarter second set in phase 2.
            soldier->PressUseItem();
        }
        break;
    case 4:
        b.timer -= Dt();
        if (!soldier->paceLocked) soldier->pace = 2;
        soldier->SetWantedStance(0, -0.01f);
        // The last two seconds are for changing back to the default weapon; only the time before
        // them is spent backing away. A back-off of 5 seconds would mean 3 seconds of movement.
        if (b.timer < 0.0f)
            b.phase = 6;
        else if (b.timer < 2.0f)
            Want(soldier, kDefaultWeapon);
        else
            soldier->BackAwayFrom(b.doorwayCentre);
        break;
    case 5:
        // Decided per class at compile time: a class with another grenade kind skips the press and
        // goes straight to phase 6.
        if constexpr (B::kGrenadeKind == 3) {
            // No grenade in hand: one press of whatever the selector gave,
            // toward the room, once facing it.
            b.timer -= Dt();
            if (b.timer < 0.0f && soldier->IsFacingReached()) {
                soldier->PressUseItem();
                b.phase = 6;
            }
        } else {
            b.phase = 6;
        }
        break;
    case 6:
        Want(soldier, kDefaultWeapon);
        done = true;
        break;
    default:
        done = true;
        break;
    }
}

template <class B>
bool ReadPlan(B& b, std::istream& in)
{
    AIFieldReader r(in);
    r(b.approachPoint);
    // The order and the condition must match WritePlan, or the fields that follow in the stream
    // are read wrongly.
    if constexpr (B::kSavesStandPoint) r(b.standPoint);
    return r.Ok();
}

template <class B>
void WritePlan(const B& b, std::ostream& out)
{
    AIFieldWriter w(out);
    HvVector3 approach = b.approachPoint;
    w(approach);
    if constexpr (B::kSavesStandPoint) {
        HvVector3 stand = b.standPoint;
        w(stand);
    }
}

} // namespace

// The base fields come first, as in WriteFields; if they fail, the plan is not read.
bool FragRoomBehavior::ReadFields(std::istream& in) { return AIBehaviorOf::ReadFields(in) && ReadPlan(*this, in); }
void FragRoomBehavior::WriteFields(std::ostream& out) const
{
    AIBehaviorOf::WriteFields(out);
    WritePlan(*this, out);
}
void FragRoomBehavior::Reset()
{
    AIBehaviorOf::Reset();
    // Assigns a fresh plan over the whole base part, so a field added to AIRoomThrowPlan is reset
    // too.
    static_cast<AIRoomThrowPlan&>(*this) = AIRoomThrowPlan{};
}
void FragRoomBehavior::SetTransitionLine(HvTransitionLine* line)
{
    transitionLine = line;
    // The name goes with the pointer, so the line can be looked up again. A null line clears both,
    // and the next update then ends the behaviour.
    lineName = line ? line->name : HvString();
}
// Starts the back-off at once, cutting short whatever phase was running.
void FragRoomBehavior::OnGrenadeThrown()
{
    phase = 4;
    timer = kBackOffSeconds;
}
void FragRoomBehavior::UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*&)
{
    Tick(*this, soldier, done);
}

bool FlashbangRoomBehavior::ReadFields(std::istream& in)
{
    return AIBehaviorOf::ReadFields(in) && ReadPlan(*this, in);
}
void FlashbangRoomBehavior::WriteFields(std::ostream& out) const
{
    AIBehaviorOf::WriteFields(out);
    // Written after the base fields, matching the order in ReadFields.
    WritePlan(*this, out);
}
void FlashbangRoomBehavior::Reset()
{
    AIBehaviorOf::Reset();
    static_cast<AIRoomThrowPlan&>(*this) = AIRoomThrowPlan{};
}
void FlashbangRoomBehavior::SetTransitionLine(HvTransitionLine* line)
{
    transitionLine = line;
    // Must change together with the pointer: Tick searches by this name whenever the pointer is
    // null.
    lineName = line ? line->name : HvString();
}
void FlashbangRoomBehavior::OnGrenadeThrown()
{
    phase = 4;
    // The back-off time is this class's own constant, the same one Tick uses when phase 3 runs
    // out.
    timer = kBackOffSeconds;
}
void FlashbangRoomBehavior::UpdateSoldier(AISoldierController* soldier, bool& done, AIBehavior*&)
{
    Tick(*this, soldier, done);
}
