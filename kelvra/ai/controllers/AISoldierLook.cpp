// The soldier's look-around and glances, its fidgets, the mission's ambient
// animation sequences and idle chatter. All of it sets the wanted facing or
// asks the human for a motion (one-shot or held).
#include <cmath>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehavior.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AISoldierMath.h"
#include "sim/SimHumanState.h"

using namespace aisoldier;

namespace {
// The length N is deduced from the array, so a table can gain or lose entries without a change at
// its callers. The upper bound is N - 1 because both ends of the draw are inclusive.
template <size_t N> int32_t Pick(const int32_t (&table)[N]) { return table[RandomInt(0, int32_t(N) - 1)]; }

constexpr int32_t kTableA[] = {431, 436, 435};
constexpr int32_t kTableB[] = {431, 432, 435};
constexpr int32_t kTableC[] = {440, 441, 442, 446, 447, 448};
constexpr int32_t kTableD[] = {440, 441, 442, 443, 446, 449};
constexpr int32_t kTableF[] = {440, 441, 444, 446, 447, 450};
constexpr int32_t kTableG[] = {395, 396};

bool Coin() { return Random01() < 0.5f; }

// Behaviours during which the soldier neither glances nor checks six.
bool BlocksGlances(int32_t type)
{
    // CheckSix and Glance both ask this. A behaviour type not listed falls to the default and
    // allows both, so a new behaviour that must keep the body steady has to be added here.
    switch (type) {
    case EngageThreatBehavior::kTypeIndex: case HumanDestroyTargetBehavior::kTypeIndex:
    case SuppressBehavior::kTypeIndex: case RunForCoverBehavior::kTypeIndex:
    case PlaceDemoChargeBehavior::kTypeIndex: case RideBehavior::kTypeIndex:
    case OpenSpecifiedDoorBehavior::kTypeIndex: case FragLocationBehavior::kTypeIndex:
    case FleeBehavior::kTypeIndex: case HostageBehavior::kTypeIndex: case CaptiveBehavior::kTypeIndex:
    case FlashbangRoomBehavior::kTypeIndex: case FragRoomBehavior::kTypeIndex:
        return true;
    default:
        return false;
    }
}

void DebugText(IAISoldierHuman* human, const char* text)
{
    const OrlAIMgr* mgr = OrlAIMgr::Existing();
    if (human && mgr && mgr->GetDebugDisplayMode() == 1) human->SetDebugText(text);
}

// The game constants' vehicle look limit: how far from the vehicle's body
// direction a rider may look on his own. The constants carry no value for it;
// a quarter turn is taken.
constexpr float kVehicleLookLimit = kHvPi / 2.0f;

// Varies the interval by a tenth either way: 5 seconds gives 4.5 to 5.5. An interval of zero or
// less gives a meaningless time, which UpdateLookAround ignores because it tests the interval
// first.
float LookDelay(float interval) { return Random(0.9f * interval, 1.1f * interval); }
} // namespace

// ---- look-around

void AISoldierController::StartLookAround(const HvVector3& direction, float spread, float interval)
{
    lookActive = true;
    lookInterval = interval;
    nextLookTime = Now() + LookDelay(interval);
    lookSpread = spread;
    lookDirection = direction;
    wantedFacing = direction;
}

void AISoldierController::LookToward(const HvVector3& direction, bool fixed, bool respectSpread)
{
    // While a timed look-around runs, a direction outside its spread is dropped and nothing
    // changes. With a spread of 0.5 radians, a direction 0.6 from the centre is refused and one
    // 0.4 away is taken.
    if (respectSpread && lookActive && lookInterval > 0.0f) {
        const HvVector3 a = Unit(direction, lookDirection);
        const HvVector3 b = Unit(lookDirection, a);
        float c = a.Dot(b);
        // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
        // The comparison with the spread would then be false and the direction would be accepted
        // untested.
        c = c < -1.0f ? -1.0f : c > 1.0f ? 1.0f : c;
        if (std::acos(c) > lookSpread) return;
    }
    wantedFacing = direction;
    // Reads lookActive before the next line sets it, so this order matters. A look is held as
    // fixed just when nothing was active before; during a running look-around it merely changes
    // the facing until the next timed look.
    lookFixed = lookActive ? false : fixed;
    lookActive = true;
    nextLookTime = Now() + Random(0.9f, 1.1f) * lookInterval;
}

bool AISoldierController::GetLookPoint(HvVector3& out) const
{
    // On success out receives the wanted facing, which is a direction and not a position in the
    // world. On failure out is left untouched.
    if (!lookActive || !lookFixed) return false;
    out = wantedFacing;
    return true;
}

bool AISoldierController::IsLookAroundAllowed() const
{
    const AIBehavior* b = CurrentBehaviour();
    // The type index is compared first because the cast below is valid for a CoverAreaBehavior
    // alone. Having no current behaviour counts as allowed.
    if (!b || b->typeIndex != CoverAreaBehavior::kTypeIndex) return true;
    return !static_cast<const CoverAreaBehavior*>(b)->fixedView;
}

void AISoldierController::UpdateLookAround()
{
    // A pending motion turns the body itself, so the facing is left alone until the request is
    // gone. A tick in which no time passes changes nothing either.
    if (!human || human->HasMotionRequest() || !lookActive || Dt() == 0.0f) return;
    const float now = Now();
    if (lookInterval > 0.0f && now > nextLookTime) {
        bool looked = false;
        if (IsLookAroundAllowed() && glanceKind != 0 && glancePoint.DistanceSquared(eyePosition) > 1.0f) {
            // The chance of looking back at the last glance point fades over 20 seconds. Five
            // seconds after a glance it is 0.75, or 0.85 if alarmed. The floor is applied before
            // the alarm bonus, so an old alarmed glance still keeps 0.15, and a fresh one is
            // capped at 0.95.
            float chance = (20.0f - (now - lastGlanceTime)) / 20.0f;
            if (chance < 0.05f) chance = 0.05f;
            if (glanceKind == 2) chance += 0.1f;
            if (chance > 0.95f) chance = 0.95f;
            if (Random01() < chance) {
                wantedFacing = Unit(glancePoint - eyePosition, wantedFacing);
                looked = true;
            }
        }
        if (!looked) {
            // One time in five the timed look becomes a look behind. CheckSix may refuse, for
            // instance when prone; the facing then stays as it was until the next interval.
            if (IsLookAroundAllowed() && Random01() < 0.2f) {
                CheckSix();
            } else {
                // The angles are drawn around lookDirection and not around the current facing, so
                // repeated looks do not drift out of the sector. The pitch varies by up to 10
                // degrees either way.
                const float yaw = YawOf(lookDirection) + Random(-lookSpread, lookSpread);
                const float pitch = PitchOf(lookDirection) + Random(-kHvPi / 18.0f, kHvPi / 18.0f);
                wantedFacing = FromAngles(yaw, pitch);
            }
        }
        nextLookTime = now + LookDelay(lookInterval);
        glanceMotionPlaying = false;
    } else if (glanceMotionPlaying) {
        // A glance motion is still being given its time, so a fixed look is not ended yet. Glance
        // sets this flag together with a new nextLookTime, and the timed branch above clears it.
        return;
    }
    // A fixed look lasts until the body has turned to it. The turn rate is then put back to half a
    // turn per second, since an alarmed glance may have doubled it.
    if (lookFixed && IsFacingReached()) {
        lookFixed = false;
        lookActive = false;
        turnRate = kHvPi;
    }
}

void AISoldierController::CheckSix()
{
    if (!human || !human->IsAIControlled() || human->IsInVehicle() || animationPending || human->HasMotionRequest() ||
        human->GetStance() == 3 || BlocksGlances(CurrentType()))
        return;
    DebugText(human, "checking 6:00");
    int32_t motion;
    // These are the numbers Glance requests for a calm look behind, with the coin taking the place
    // of the left or right side. Number 149 serves both sides, so it needs no coin.
    if (human->GetStance() == 1)
        motion = Coin() ? 142 : 141;
    else if (team && team->IsAutonomous())
        motion = 149;
    else
        motion = Coin() ? 136 : 144;
    human->RequestMotion(motion, false);
}

void AISoldierController::SendVehicleLookMessage()
{
    if (human && human->IsInVehicle()) PostGated(kMsgVehicleLook, nullptr, true);
}

void AISoldierController::Glance(const HvVector3& point, bool alarmed, bool lookOnly)
{
    // A soldier who has given up does not glance, whatever his behaviour (as
    // the flee, hostage and captive behaviours block it below): a glance's
    // one-shot turn would take his body out of its held surrender motion.
    if (!human || !human->IsAIControlled() || surrendered || animationPending || human->HasMotionRequest() ||
        human->GetStance() == 3 || !IsLookAroundAllowed())
        return;
    const int32_t type = CurrentType();
    if (BlocksGlances(type)) return;
    // A team advancing at all costs ignores glances while the soldier is travelling, but one in
    // another behaviour may still glance.
    if (team && team->GetMovementRule() == IAISoldierTeam::kAdvanceAtAllCosts &&
        (type == LocationBehavior::kTypeIndex || type == MoveInFormationBehavior::kTypeIndex))
        return;
    const float now = Now();
    // At least 3 seconds lie between glances. A refused one leaves the earlier point and kind in
    // place for UpdateLookAround.
    if (now - lastGlanceTime < 3.0f) return;

    // Stored before a motion is chosen, so even a glance that ends up as a mere change of facing
    // can be looked at again by UpdateLookAround.
    lastGlanceTime = now;
    glancePoint = point;
    glanceKind = alarmed ? 2 : 1;
    DebugText(human, "glancing");
    const SimHumanState* own = human->GetState();
    // Both directions are flattened so that height does not count in the angle. The fallback
    // vector covers a point straight above or below, which has no flat direction.
    const HvVector3 d = Unit(Flat(point - human->GetAimPoint()), HvVector3(1, 0, 0));
    const HvVector3 f = Unit(Flat(own ? own->facing : forward), HvVector3(1, 0, 0));
    float c = d.Dot(f);
    c = c < -1.0f ? -1.0f : c > 1.0f ? 1.0f : c;
    const float angle = std::acos(c);
    // The sign of the flat cross product tells the side. Facing (1, 0) with the point towards (0,
    // 1) gives 1, which is left; towards (0, -1) gives -1, which is right.
    const bool left = f.x * d.y - f.y * d.x > 0.0f;
    const bool crouched = human->GetStance() == 1;
    const bool autonomous = team && team->IsAutonomous();

    const auto lookOnlyTurn = [&] {
        // A rider looking further round than the vehicle lets him asks the
        // vehicle to turn his view.
        HvVector3 at, body;
        // On foot the id is -1 and the vehicle test is skipped. A body direction with no flat part
        // falls back to d, which makes the angle zero and sends no message.
        const int32_t vehicle = human->IsInVehicle() ? human->GetVehicleId() : -1;
        if (vehicle >= 0 && GetLinks().findVehicle && GetLinks().findVehicle(vehicle, at, body) &&
            std::acos(std::fmax(-1.0f, std::fmin(1.0f, Unit(Flat(body), d).Dot(d)))) > kVehicleLookLimit)
            SendVehicleLookMessage();
        // A fixed look still being turned to is not replaced by a newer glance.
        if (!lookFixed) {
            LookToward(d, true, false);
            if (alarmed) turnRate = kHvTwoPi;
        }
    };
    if (lookOnly) {
        lookOnlyTurn();
        return;
    }

    int32_t motion = 0;
    // The coin comes last, so it is tossed just when all other conditions hold. On heads, motion
    // 153 is used whatever the angle. The team needs no null test here because autonomous already
    // implies one.
    if (alarmed && autonomous && !crouched && !human->IsInVehicle() && human->GetAlertLevel() <= 1 && Coin()) {
        motion = 153;
        team->PlayVoice(20, int32_t(humanId));
    } else if (angle > 0.75f * kHvPi) {
        if (left) {
            if (crouched) motion = alarmed ? 135 : 142;
            else motion = alarmed ? (autonomous ? 150 : 138) : (autonomous ? 149 : 136);
        } else {
            if (crouched) motion = alarmed ? 143 : 141;
            else motion = alarmed ? (autonomous ? 147 : 137) : (autonomous ? 149 : 144);
        }
    } else if (angle > 0.25f * kHvPi) {
        if (left) motion = crouched ? 145 : (autonomous ? 151 : 139);
        else motion = crouched ? 146 : (autonomous ? 152 : 140);
    }

    // A rider's motion is discarded even when one was chosen; he just changes his facing.
    if (motion == 0 || human->IsInVehicle()) {
        lookOnlyTurn();
        return;
    }
    human->RequestMotion(motion, false);
    if (lookActive && lookInterval > 0.0f) {
        // Keeps the timed look-around from turning the body during the glance motion; the next
        // timed look comes 5 to 10 seconds later.
        glanceMotionPlaying = true;
        nextLookTime = now + Random(5.0f, 10.0f);
    }
}

// ---- idle motions and ambient animations

bool AISoldierController::AmbientAnimationToMotion(int32_t code, int32_t& motion)
{
    // Gives the first motion of a sequence; AmbientAnimationNextMotion gives those after it. The
    // return value tells whether the motion is to be held, true for codes 15, 16 and 18. An
    // unknown code leaves 0, for which the caller requests nothing.
    motion = 0;
    switch (code) {
    case 1: motion = 419; break;
    case 2: motion = 437; break;
    case 3: motion = 422; break;
    case 4: case 10: motion = Pick(kTableA); break;
    case 5: motion = Pick(kTableC); break;
    case 6: motion = 434; break;
    case 7: motion = Coin() ? 449 : 440; break;
    case 8: motion = Pick(kTableD); break;
    case 9: case 11: motion = Pick(kTableB); break;
    case 12: motion = 424; break;
    case 13: motion = 430; break;
    case 14: motion = 428; break;
    case 15: motion = 474; return true;
    case 16: motion = 473; return true;
    case 17: motion = Random01() >= 0.5f ? Pick(kTableG) : 397; break;
    case 18: motion = 398; return true;
    default: break;
    }
    return false;
}

bool AISoldierController::AmbientAnimationNextMotion(int32_t code, int32_t& motion, int32_t p)
{
    // One draw serves every threshold in the chosen case, so the limits are cumulative. In case 1
    // after 421, below 0.4 gives 433, up to 0.65 gives 425 and the rest 426: shares of 40, 25 and
    // 35 percent.
    const float r = Random01();
    switch (code) {
    case 1:
        if (p == 419) motion = 420;
        else if (p == 420 || p == 429) motion = r < 0.1f ? 421 : (p == 429 ? 420 : 429);
        else if (p == 421) motion = r < 0.4f ? 433 : r < 0.65f ? 425 : 426;
        else if (p == 425 || p == 426) motion = r < 0.25f ? 419 : 433;
        else if (p == 433) motion = r < 0.25f ? 419 : r < 0.5f ? 433 : r < 0.75f ? 425 : 426;
        else motion = p; // keeps the previous request
        return false;
    case 2:
        // 437 leads to 438, which alternates with 441 until a one in ten draw gives 439. From
        // there 446 follows, then 437 to start over or 440, which returns to 446.
        if (p == 437) motion = 438;
        else if (p == 438 || p == 441) motion = r < 0.1f ? 439 : (p == 438 ? 441 : 438);
        else if (p == 446) motion = r < 0.5f ? 437 : 440;
        else motion = 446;
        return false;
    // 433 stands between the other motions, so each of them is followed by it. Cases 6, 12 and 13
    // work the same way.
    case 3: motion = p == 433 ? (Coin() ? 423 : 422) : 433; return false;
    case 4: case 10: motion = Pick(kTableA); return false;
    case 5: motion = Pick(kTableF); return false;
    case 6: motion = p == 433 ? (Coin() ? 434 : 430) : 433; return false;
    case 7: motion = p == 446 ? (Coin() ? 449 : 440) : 446; return false;
    case 8: motion = Pick(kTableC); return false;
    case 9: motion = Pick(kTableB); return false;
    case 11: motion = Pick(kTableD); return false;
    case 12: motion = p == 433 ? 424 : 433; return false;
    case 13: motion = p == 433 ? (r < 0.4f ? 430 : r < 0.7f ? 425 : 424) : 433; return false;
    case 14:
        if (p == 433) motion = RandomInt(424, 428);
        else if (p >= 424 && p <= 428) motion = 433;
        else motion = p;
        return false;
    case 15: motion = 474; return true;
    case 16: motion = 473; return true;
    // After 397, one draw in four gives 395 or 396; after either of those 397 follows.
    case 17: motion = p == 397 && r >= 0.75f ? Pick(kTableG) : 397; return false;
    case 18: motion = 398; return true;
    default: motion = 0; return false;
    }
}

void AISoldierController::CancelAmbientAnimation()
{
    if (!animationPending) return;
    // Cleared before the human is tested, so the sequence ends even when no human is attached.
    animationPending = false;
    if (!human) return;
    if (human->HasMotionRequest()) human->ClearMotionRequests();
    human->SetAmbientAnimationCode(0);
}

void AISoldierController::UpdateIdleAnimation()
{
    if (!human || !team || team->GetThreatLevel() != 0 || !human->IsAIControlled()) return;
    if (team->IsAutonomous() && human->GetAlertLevel() == 3) return;
    // Runs before the posture tests below, so a prone or riding soldier can still chatter.
    UpdateChatter();
    const SimHumanState* own = human->GetState();
    // These are the keys in the human's own record, not the ones wanted this tick.
    const uint16_t keys = own ? own->actionFlags : 0;
    if (surrendered || human->GetStance() == 3 || human->IsInVehicle() || (keys & (kPeekLeft | kPeekRight))) return;

    if (animationPending) {
        // The next step waits until the human has let go of the last request.
        if (human->HasMotionRequest()) return;
        int32_t motion = 0;
        const int32_t code = human->GetAmbientAnimationCode();
        // A stored motion of 0 means the sequence has not begun. Otherwise the stored motion
        // decides what may follow it.
        const bool held = animationMotion == 0 ? AmbientAnimationToMotion(code, motion)
                                               : AmbientAnimationNextMotion(code, motion, animationMotion);
        if (motion > 0 && motion <= 618) human->RequestMotion(motion, held);
        animationMotion = motion;
        return;
    }

    if (idleTimer > idlePatience && !human->HasMotionRequest()) {
        // A new patience is drawn for each fidget, so the pauses differ in length.
        idlePatience = Random(10.0f, 20.0f);
        const int32_t stance = human->GetStance();
        int32_t motion = 0;
        if (stance == 1) {
            motion = RandomInt(389, 392);
        } else if (!team->IsAutonomous()) {
            if (IsHoldingWeaponType0()) {
                static constexpr int32_t kPistol[] = {404, 405, 406};
                motion = stance == 0 ? Pick(kPistol) : RandomInt(407, 408);
            } else if (IsHoldingThrowable()) {
                static constexpr int32_t kGrenade[] = {413, 414, 415};
                motion = stance == 0 ? Pick(kGrenade) : RandomInt(416, 418);
            } else {
                motion = RandomInt(383, 387);
            }
        } else if (stance != 0 || (own && own->modeC == 1)) {
            // In an autonomous team a standing soldier reaches this just with bearing mode 1.
            // Otherwise no motion is chosen, yet the timer still restarts.
            if (IsHoldingWeaponType0()) motion = RandomInt(409, 410);
            else if (IsHoldingThrowable()) motion = RandomInt(411, 412);
            else motion = RandomInt(395, 397);
        }
        if (motion > 0) human->RequestMotion(motion, false);
        idleTimer = 0.0f;
    }
    // Idle time grows on ticks without a movement key, and any such key sets it back to zero.
    if (!(keys & kMoveKeys))
        idleTimer += Dt();
    else
        idleTimer = 0.0f;
}

void AISoldierController::UpdateChatter()
{
    if (!team || !team->GetChatterFlag() || !human) return;
    chatterTimer -= Dt();
    // The timer starts far below zero, so the first suitable motion brings a line at once.
    if (chatterTimer > 0.0f) return;
    const int32_t r = RandomInt(1, 100);
    // The motion the human plays as a one-shot is not offered to the AI; the
    // ambient animation's motion stands for it.
    const int32_t motion = animationMotion;
    // The timer stays run down here, so the test is repeated each tick until a motion is stored.
    if (motion == 0) return;
    int32_t code;
    if (motion >= 473 && motion <= 474) {
        code = r < 10 ? 16 : 17;
        chatterTimer = Random(6.0f, 10.0f);
    } else if (motion >= 395 && motion <= 412) {
        // The limits are cumulative over 1 to 100: 1 gives 25, 2 to 9 give 16, 10 gives 28, 11 to
        // 14 give 22 and 15 to 19 give 24. From 20 on the remainder picks a code from 0 to 15, so
        // 37 gives 5. The branches below shift the limits but keep the order.
        code = r < 2 ? 25 : r < 10 ? 16 : r < 11 ? 28 : r < 15 ? 22 : r < 20 ? 24 : r % 16;
        chatterTimer = Random(14.0f, 20.0f);
    } else if (motion >= 79 && motion <= 83) {
        code = r < 5 ? 25 : r < 10 ? 16 : r < 20 ? 28 : r < 40 ? 22 : r < 45 ? 24 : r % 16;
        chatterTimer = Random(12.0f, 22.0f);
    } else if (motion >= 419 && motion <= 461) {
        code = r < 5 ? 25 : r < 10 ? 16 : r < 30 ? 28 : r < 50 ? 22 : r < 55 ? 24 : r % 16;
        chatterTimer = Random(10.0f, 18.0f);
    } else {
        // This motion has no lines. The timer is left run down so that a later motion with lines
        // need not wait.
        chatterTimer = -1000.0f;
        return;
    }
    team->PlayVoice(code, int32_t(humanId));
}
