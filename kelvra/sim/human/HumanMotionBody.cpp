// The body selection: a fixed priority list over the soldier's live state,
// the first rule that holds runs its handler. With it the stand and movement
// handlers and the posture, pivot, peek, climb, fall, surrender and
// requested-motion handlers it runs.
#include "data/InventoryItem.h"
#include "foundation/HvRandom.h"
#include "sim/human/HumanMotionShared.h"

using namespace humanmotion;

namespace {

// An empty hand counts as true, so a prone soldier holding nothing crawls with the same motions as
// one holding a thrown or hand-held item.
bool ItemIsGrenadeLike(SimHuman& h)
{
    const InventoryItem* item = ItemInHand(h);
    return !item || IsThrown(item) || IsHandHeld(item);
}

} // namespace

// Shuffle beats run when both bits are set. Without an owner the class is 1, as with neither bit.
void HumanMotion::UpdateSpeedClass()
{
    const uint16_t bits = owner ? MoveBits(*owner) : 0;
    speedClass = (bits & kShuffle) ? 3 : (bits & kRun) ? 2 : 1;
}

// Runs once a frame. A rule that returns shuts out all below it, so moving a rule changes which
// action wins. fullBodyBusy carries the result: 1 when the whole body is taken, 0 when the upper
// body may play its own motion. Some rules fall through on purpose, so a later one can overwrite
// the flag.
void HumanMotion::SelectBodyMotion()
{
    SimHuman* h = owner;
    if (!h) return;
    // These values describe one frame only and are cleared before any rule runs. Without this, a
    // soldier who stops would keep last frame's velocity, and one who has finished climbing would
    // keep its movement mode.
    h->climbing = 0;
    h->movementMode = 1;
    moveVelocity = HvVector3(0.0f, 0.0f, 0.0f);
    specialWalk = 0;
    reloadChosen = 0;
    UpdateSpeedClass();
    const uint16_t cur = MoveBits(*h), prev = PrevMoveBits(*h);
    const uint8_t act = ActionBits(*h), prevAct = PrevActionBits(*h);

    // 1 to 7.
    if (h->IsDisabled()) {
        PlayDeath();
        fullBodyBusy = 1;
        // A soldier disabled at a fixed gun never reaches ManFixedGun again, so the hands are
        // taken off the grips here.
        if (mountedMode) {
            mountedMode = 0;
            ReleaseHands(*this);
        }
        return;
    }
    if (h->airborne || h->landed) {
        Fall();
        fullBodyBusy = 1;
        return;
    }
    // leaveGunRequested keeps this rule alive after mannedGun has gone, so the weapon can still be
    // taken out.
    if (h->mannedGun || leaveGunRequested) {
        ManFixedGun();
        fullBodyBusy = 1;
        return;
    }
    if (h->inHitReaction || h->holdActive) {
        PlayHitReaction();
        fullBodyBusy = 1;
        return;
    }
    // Requested motions wait while the posture changes or an item is switched. The request stays
    // set, so it is served once these flags clear.
    const bool switching = postureChanging || switchActive || switchDrawing || switchHolstering;
    if (h->requestedMotion != 0 && !switching) {
        PlayRequestedMotion();
        fullBodyBusy = 1;
        return;
    }
    if (h->requestedMotionB != 0 && !switching) {
        PlayRequestedMotionB();
        fullBodyBusy = 1;
        return;
    }
    // The motion is chosen and started once, but the body stays busy for as long as the request
    // stands.
    if (h->surrenderRequested) {
        if (!surrendered) Surrender();
        fullBodyBusy = 1;
        return;
    }

    bool toUse = false; // rule 8 continues at rule 12
    // Last frame's bits count too, so Peek runs once more after the key is let go and can see the
    // release and end the lean. Left wins when both sides are set.
    const bool peekL = (cur | prev) & kPeekLeft, peekR = (cur | prev) & kPeekRight;
    if (peekL || peekR) {
        peekTime = 0.0f;
        fullBodyBusy = 0;
        Peek(peekL ? 0 : 1);
        const bool use = ((act | prevAct) & kUseItem) || throwInProgress;
        if (use && !reloadActive && !postureChanging) {
            if (IsThrown(ItemInHand(*h))) {
                ThrowGrenade();
                fullBodyBusy = 1;
                return;
            }
        } else {
            // Weapon type 3 fires or works its bolt on the upper body, so the body is left free
            // and nothing below may replace the lean.
            if (h->GetWeaponType() == 3 && (h->Firing() || !boltReady)) {
                fullBodyBusy = 0;
                return;
            }
            if (peeking) return;
        }
        // The lean did not take the frame: climbing, reloading and the timed actions are skipped,
        // but using the item, firing, posture and movement are still tried.
        toUse = true;
    }
    if (!toUse) {
        if (climbKind != 0) {
            Climb();
            fullBodyBusy = 1;
            return;
        }
        const bool moving = Moving(*h);
        // A prone reload takes the whole body even while moving. Upright or crouched it does so
        // only when standing still and when the reload hasn't already begun on the arms; otherwise
        // the legs go on by the rules below.
        if ((posture == 2 && CanReload()) || ((posture == 0 || posture == 1) && !moving && CanReload() && !reloadOnArms)) {
            Reload(h->GetWeaponType());
            fullBodyBusy = 1;
            reloadChosen = 1;
            // Legs still in a walk or run are blended to the stand motion, or they would keep
            // stepping on the spot during the reload.
            if (LegsInLocomotion()) PlayStandMotion(20.0f);
            return;
        }
        if (actionARequested || actionAActive) {
            DoorAction();
            fullBodyBusy = 1;
            return;
        }
        if (actionBRequested || actionBActive) {
            ObjectiveAction();
            fullBodyBusy = 1;
            return;
        }
        if (itemUseBRequested) {
            UseItemB();
            fullBodyBusy = 1;
            return;
        }
    }

    // 12: using the item in hand.
    const bool useCond = (((act | prevAct) & kUseItem) || throwInProgress || itemUseAActive) && !reloadActive &&
                         !postureChanging;
    if (useCond) {
        InventoryItem* item = ItemInHand(*h);
        if (item) {
            if (IsThrown(item)) {
                ThrowGrenade();
                fullBodyBusy = 1;
                // Before the release the throw uses only the arms, so the search goes on and the
                // legs may still move. Once the swing has begun, it owns the body.
                if (throwInProgress) return;
            } else if (IsHandHeld(item) && (ItemClass(item) == 1 || ItemClass(item) == 3)) {
                // When UseItemA answers false, the item takes no hold of the body and the later
                // rules still apply.
                if (UseItemA()) {
                    fullBodyBusy = 1;
                    return;
                }
            }
        }
        if (cur & (kPeekLeft | kPeekRight)) return;
    } else {
        if (throwInProgress && IsThrowMotion(leftArmMotion)) {
            const HvString* arm = BoneChannel(*this, kLBicep);
            const float t = arm ? Mgr().GetActiveFrame(*arm) : 0.0f;
            // Reached when a reload or posture change cuts into a throw. The last 20 frames may be
            // cut short: an 80-frame throw blocks the rules below until frame 60.
            if (t < float(Frames(leftArmMotion) - 20)) {
                fullBodyBusy = 0;
                return;
            }
        }
    }

    // 13: sniper fire.
    if (h->Firing() && h->GetWeaponType() == 2 && (posture == 2 || posture == 0) && !Moving(*h) &&
        !(cur & (kPeekLeft | kPeekRight)) && (!altMotionSet || posture != 0)) {
        PlayBody(*this, posture == 2 ? 255 : 237, 0, 1, 5.0f);
        fullBodyBusy = 1;
        fireHoldActive = 1;
        fireHoldTime = 0.0f;
        return;
    }

    // 14 and 15: posture key and transition end.
    bool dispatchOnly = false;
    // Acts on the press only, so a held key doesn't toggle every frame. A press during an item
    // switch or a reload is ignored, not stored.
    if ((cur & kToggleStance) && !(prev & kToggleStance) && !switchActive && !switchDrawing && !switchHolstering &&
        !reloadActive) {
        // Toggles between upright and crouched; prone and seated go to StartStand as well.
        if (posture == 0) StartCrouch();
        else StartStand();
        if (!(switchActive || switchDrawing || switchHolstering || reloadActive || h->GetWeaponType() == 5))
            fullBodyBusy = 1;
        // A raised eye flag means the posture changes on the move. The movement rules then still
        // run, so the soldier doesn't stop for it, but dispatchOnly keeps pivots and the stand
        // motion out.
        if (!eyeRising && !eyeLowering) return;
        dispatchOnly = true;
    } else if (postureChanging) {
        FinishPostureChange();
        if (postureChanging) fullBodyBusy = 1;
        if (!eyeRising && !eyeLowering) return;
        dispatchOnly = true;
    }

    // 16: movement.
    if (cur & kForward) {
        // Forward and backward are tested before the sides, so a diagonal plays the forward or
        // backward gait and TakeVelocity adds the sideways part.
        fullBodyBusy = 0;
        MoveForward();
    } else if (cur & kBackward) {
        fullBodyBusy = 0;
        MoveBackward();
    } else if (cur & kSideLeft) {
        fullBodyBusy = 0;
        MoveLeft();
    } else if (cur & kSideRight) {
        fullBodyBusy = 0;
        MoveRight();
    } else if (!dispatchOnly) {
        if (h->pivotLeft) {
            fullBodyBusy = 0;
            PivotLeft();
        } else if (h->pivotRight) {
            fullBodyBusy = 0;
            PivotRight();
        } else {
            PlayStandMotionDefault();
        }
    }
}

namespace {

// Picks the resting motion from posture, weapon type and carriage mode. It plays nothing, so both
// stand players can share it.
int32_t StandMotion(HumanMotion& m)
{
    SimHuman& h = *m.owner;
    const int32_t t = h.GetWeaponType();
    switch (m.posture) {
    case 3:
        return h.inVehicle && h.driving ? 54 : 51;
    case 1:
        return h.IsCarriageMode(3) ? 157 : 156;
    case 2: {
        const InventoryItem* item = ItemInHand(h);
        // Prone 177 needs a real weapon in hand, a nonzero weapon type and no carriage mode 3;
        // anything else lies in 73.
        const bool armed = item && !IsThrown(item) && !IsHandHeld(item);
        return t != 0 && !h.IsCarriageMode(3) && armed ? 177 : 73;
    }
    default: {
        int32_t s;
        if (m.altMotionSet) s = t == 0 ? 42 : 39;
        else s = (t == 2 || t == 3) ? 19 : t == 0 ? 232 : 2;
        // A carriage mode overrides the weapon's stand. Mode 2 is tested first, then 1, then 3.
        if (h.IsCarriageMode(2)) s = 45;
        else if (h.IsCarriageMode(1)) s = t == 0 ? 75 : 397;
        else if (h.IsCarriageMode(3)) s = 49;
        return s;
    }
    }
}

} // namespace

// Hands the motion straight to the manager with the caller's blend, unlike PlayStandMotionDefault,
// which goes through PlayBody with a blend of 20. A motion the set lacks is noted first.
void HumanMotion::PlayStandMotion(float blendFrames)
{
    if (!owner) return;
    NoteIfMissing(*this, StandMotion(*this));
    Mgr().PlayMotion(MotionString(StandMotion(*this)), 1, blendFrames, EmptyChannel(), 0.0f, 0.0f);
}

void HumanMotion::PlayStandMotionDefault()
{
    if (!owner) return;
    PlayBody(*this, StandMotion(*this), 1, posture == 3 ? 1 : 0, Blend(*this, 20.0f));
}

namespace {

// A movement member's play: loop on, 20-frame blend; a full-body motion also
// marks the body busy.
void Gait(HumanMotion& m, int32_t motion, bool full)
{
    PlayBody(m, motion, 1, full ? 1 : 0, Blend(m, 20.0f));
    if (full) m.fullBodyBusy = 1;
}

} // namespace

// Gait follows posture first, then speed class, then carriage mode. The carriage tests come after
// the default and replace it. Modes 4 and 5 change only the upright run and set specialWalk, which
// SelectBodyMotion clears each frame. Seated, no gait is played.
void HumanMotion::MoveForward()
{
    SimHuman& h = *owner;
    const int32_t c = speedClass;
    if (posture == 0) {
        int32_t m = 0;
        bool full = false;
        if (c == 1) {
            m = altMotionSet ? 37 : 4;
            if (h.IsCarriageMode(1)) m = 79;
            else if (h.IsCarriageMode(2)) m = 43, full = true;
            else if (h.IsCarriageMode(3)) m = 47, full = true;
        } else if (c == 2) {
            m = altMotionSet ? 38 : 5;
            if (h.IsCarriageMode(2)) m = 57, full = true;
            else if (h.IsCarriageMode(4)) m = 52, full = true, specialWalk = 1;
            else if (h.IsCarriageMode(5)) m = 53, full = true, specialWalk = 1;
            else if (h.IsCarriageMode(1)) m = 80;
            else if (h.IsCarriageMode(3)) m = 48, full = true;
        } else {
            m = altMotionSet ? 36 : 3;
        }
        Gait(*this, m, full);
    } else if (posture == 1) {
        if (h.IsCarriageMode(3) && c != 3) Gait(*this, c == 1 ? 171 : 172, true);
        else Gait(*this, c == 3 ? 158 : c == 1 ? 159 : 160, false);
    } else if (posture == 2) {
        Gait(*this, ItemIsGrenadeLike(h) || h.IsCarriageMode(3) ? 182 : 178, false);
    }
    // Comes after the gait has been asked for, because the velocity is read back from the manager.
    TakeForwardVelocity();
}

// Upright, the shuffle is tested before the carriage modes, so a slow step back looks the same in
// every mode. Apart from that, walking and running share one motion.
void HumanMotion::MoveBackward()
{
    SimHuman& h = *owner;
    const int32_t c = speedClass;
    if (posture == 0) {
        if (c == 3) Gait(*this, altMotionSet ? 35 : 6, false);
        else if (h.IsCarriageMode(1)) Gait(*this, 81, false);
        else if (h.IsCarriageMode(3)) Gait(*this, 46, true);
        else if (h.IsCarriageMode(2)) Gait(*this, 56, true);
        else Gait(*this, altMotionSet ? 34 : 7, false);
    } else if (posture == 1) {
        if (h.IsCarriageMode(3) && c != 3) Gait(*this, 173, true);
        else Gait(*this, c == 3 ? 161 : 166, false);
    } else if (posture == 2) {
        Gait(*this, ItemIsGrenadeLike(h) || h.IsCarriageMode(3) ? 183 : 179, false);
    }
    TakeBackwardVelocity();
}

// Takes only the sideways part of the motion's velocity. x keeps the zero that SelectBodyMotion
// gave it, so a pure side step doesn't drift forward. MoveRight works the same way.
void HumanMotion::MoveLeft()
{
    const int32_t c = speedClass;
    if (posture == 0) Gait(*this, c == 3 ? (altMotionSet ? 31 : 10) : (altMotionSet ? 30 : 8), false);
    else if (posture == 1) Gait(*this, c == 3 ? 162 : 164, false);
    else if (posture == 2) Gait(*this, ItemIsGrenadeLike(*owner) ? 184 : 180, false);
    HvVector3 v;
    Mgr().GetMotionVelocity(v, EmptyChannel());
    moveVelocity.y = v.y;
}

void HumanMotion::MoveRight()
{
    const int32_t c = speedClass;
    if (posture == 0) Gait(*this, c == 3 ? (altMotionSet ? 32 : 11) : (altMotionSet ? 33 : 9), false);
    else if (posture == 1) Gait(*this, c == 3 ? 163 : 165, false);
    else if (posture == 2) Gait(*this, ItemIsGrenadeLike(*owner) ? 185 : 181, false);
    HvVector3 v;
    Mgr().GetMotionVelocity(v, EmptyChannel());
    moveVelocity.y = v.y;
}

namespace {

// Movement speed comes from the motion itself, so the feet match the ground covered.
void TakeVelocity(HumanMotion& m, float sign)
{
    HvVector3 v;
    m.Mgr().GetMotionVelocity(v, EmptyChannel());
    m.moveVelocity.x = v.x;
    const uint16_t bits = m.owner ? MoveBits(*m.owner) : 0;
    // A diagonal turns the speed by 30 degrees without changing it: 4 forward with left becomes x
    // 3.464 and y 2, whose length is again 4. The sign keeps left on positive y when walking back:
    // x -2 with sign -1 gives y 1. Prone soldiers get no diagonal.
    if (m.posture != 2 && (bits & (kSideLeft | kSideRight))) {
        m.moveVelocity.y = (bits & kSideLeft) ? 0.5f * v.x * sign : -0.5f * v.x * sign;
        m.moveVelocity.x = 0.866f * v.x;
    }
}

} // namespace

void HumanMotion::TakeForwardVelocity() { TakeVelocity(*this, 1.0f); }
void HumanMotion::TakeBackwardVelocity() { TakeVelocity(*this, -1.0f); }

// ---------------------------------------------------------------- postures

void HumanMotion::StartCrouch()
{
    owner->GetWeaponType();
    // Standing still, the change has a motion of its own. On the move the gait carries on and the
    // eye is lowered separately from 1.5; a change already under way doesn't restart it.
    if (!Moving(*owner)) {
        PlayBody(*this, 205, 0, 0, Blend(*this, 20.0f));
    } else if (!postureChanging) {
        eyeLowering = 1;
        eyeHeight = 1.5f;
    }
    // posture changes at once, so the next gait is already a crouched one. postureChanging stays
    // set until FinishPostureChange sees a crouched motion playing.
    postureChanging = 1;
    posture = 1;
    TakeForwardVelocity();
}

// Without headroom nothing changes and the soldier stays down, but the velocity is still taken.
// Seated soldiers skip that check. As in StartCrouch, only a soldier on the move uses the eye
// flag, here rising from 1.0.
void HumanMotion::StartStand()
{
    owner->GetWeaponType();
    if (!owner->HasHeadroom() && posture != 3) {
        TakeForwardVelocity();
        return;
    }
    const float blend = Blend(*this, 20.0f);
    if (posture == 3) PlayBody(*this, altMotionSet ? 215 : 214, 0, 0, blend);
    else if (!Moving(*owner)) PlayBody(*this, 202, 0, 0, blend);
    else if (!postureChanging) {
        eyeRising = 1;
        eyeHeight = 1.0f;
    }
    postureChanging = 1;
    posture = 0;
    TakeForwardVelocity();
}

// Called each frame while the change runs. It ends when the current motion carries the flag of the
// new posture, not after a fixed time, and only upright and crouched can end this way. The stand
// motion is asked for in either case.
void HumanMotion::FinishPostureChange()
{
    if (postureChanging != 1) return;
    const bool done = (posture == 0 && IsUprightMotion(currentMotion)) || (posture == 1 && IsCrouchedMotion(currentMotion));
    if (done) {
        postureChanging = 0;
        // Starts the wait that CommitRequestedPosture observes, so an older request can't undo the
        // change at once. The owning machine also records the new posture as its request.
        postureSettleTime = 0.0f;
        if (owner->IsLocallyOwned()) RequestedPosture(*owner) = uint32_t(posture);
    }
    PlayStandMotion(20.0f);
}

namespace {

// Turning on the spot plays a motion once, chosen by side, posture and weapon type. Prone soldiers
// and carriage mode 3 have no pivot and keep their stand motion; seated, nothing is played.
void Pivot(HumanMotion& m, bool right)
{
    SimHuman& h = *m.owner;
    const float blend = Blend(m, 10.0f);
    const int32_t t = h.GetWeaponType();
    const bool mode3 = h.IsCarriageMode(3);
    if (m.posture == 0 && !mode3) {
        if (!m.altMotionSet) {
            const int32_t mo = t == 0 ? (right ? 63 : 64) : t == 2 ? (right ? 70 : 69) : (right ? 59 : 58);
            PlayBody(m, mo, 0, 0, blend);
        } else {
            int32_t mo = right ? 61 : 60;
            if (t == 0) mo = right ? 66 : 65;
            else if (h.IsCarriageMode(1)) mo = right ? 72 : 71;
            PlayBody(m, mo, 0, 1, blend);
        }
    } else if (m.posture == 1 && !mode3) {
        PlayBody(m, right ? 68 : 67, 0, (t == 1 || t == 6 || t == 7) ? 1 : 0, blend);
    } else if (m.posture == 2 || ((m.posture == 0 || m.posture == 1) && mode3)) {
        m.PlayStandMotionDefault();
    }
}

} // namespace

void HumanMotion::PivotLeft() { Pivot(*this, false); }
void HumanMotion::PivotRight() { Pivot(*this, true); }

// Starts, holds and ends a lean. RequestedLean carries the result as 0 for none, 1 for left and 2
// for right, the same values CommitRequestedPosture turns back into bits.
void HumanMotion::Peek(int32_t side)
{
    SimHuman& h = *owner;
    const float blend = Blend(*this, 10.0f);
    const uint16_t cur = MoveBits(h), prev = PrevMoveBits(h);
    // On the first frame of a lean the head position and eye offset are stored, before the lean
    // motion moves them.
    if (((cur & kPeekLeft) && !(prev & kPeekLeft)) || ((cur & kPeekRight) && !(prev & kPeekRight))) {
        if (const HvString* head = BoneChannel(*this, kHead)) {
            HvQuaternion r;
            Mgr().GetBoneWorldTransform(*head, peekHeadStart, r);
        }
        peekEyeStart = eyeOffset;
    }
    // Letting go of either side ends the lean, and so does holding both at once.
    if (((prev & kPeekLeft) && !(cur & kPeekLeft)) || ((prev & kPeekRight) && !(cur & kPeekRight)) ||
        ((cur & kPeekLeft) && (cur & kPeekRight))) {
        RequestedLean(h) = 0;
        peeking = 0;
        return;
    }
    int32_t m = 0;
    float hold = 0.0f;
    fullBodyBusy = SelectPeekMotion(side, m, hold) ? 1 : 0;
    // No lean motion fits the present state, so the lean is withdrawn instead of being left half
    // set.
    if (m == 0) {
        RequestedLean(h) = 0;
        peeking = 0;
        return;
    }
    RequestedLean(h) = side == 0 ? 1 : 2;
    // Frame and motion kind are read before PlayBody, which may change both. Read afterwards, they
    // could describe the motion just started.
    const float t = Mgr().GetActiveFrame(EmptyChannel());
    const bool wasPeek = CurrentIsPeek();
    // A throw keeps its motion: leaning must not replace a grenade swing under way.
    if (!IsThrowMotion(currentMotion)) {
        PlayBody(*this, m, 0, 1, blend);
        peeking = 1;
    }
    // Once the lean has reached its hold frame it is pinned there, so it stays out for as long as
    // the key is held.
    if (wasPeek && t >= hold) PlayBody(*this, m, 0, 1, 0.0f, hold, 0);
}

// Kind 0 means no climb, so an invalid kind simply starts none. SelectBodyMotion calls Climb while
// the kind is nonzero.
void HumanMotion::StartClimb(int32_t kind)
{
    climbTime = 0.0f;
    climbKind = IsValidClimbKind(kind) ? kind : 0;
}

// Plays the climb for its kind and for an empty or filled hand (slot 255 is empty), until
// climbTime passes the length. On the last call the kind returns to 0 and the velocity stays at
// zero.
void HumanMotion::Climb()
{
    SimHuman& h = *owner;
    h.climbing = 1;
    h.movementMode = 4;
    const bool empty = SelectedSlot(h) == 255;
    int32_t m;
    if (climbKind == 1) {
        m = empty ? 227 : 223;
        climbDuration = 1.6667f;
    } else {
        m = empty ? 226 : 225;
        climbDuration = 1.5f;
    }
    PlayBody(*this, m, 0, 1, 2.0f);
    if (climbTime > climbDuration) {
        climbKind = 0;
        h.climbing = 0;
        h.movementMode = 1;
    } else {
        // Stretches the upward speed to the height of the obstacle. For kind 1 a climbHeight of
        // 0.5 gives s 0.5, so z grows by half; the other kind reaches the same at 0.4. The forward
        // speed is not scaled.
        const float s = climbKind == 1 ? climbHeight / 1.0f : climbHeight / 0.8f;
        HvVector3 v;
        Mgr().GetMotionVelocity(v, EmptyChannel());
        moveVelocity.x = v.x;
        moveVelocity.z = v.z + v.z * s;
    }
    climbTime += FrameTime();
}

// The first call starts the fall motion and returns, even if the soldier has already landed.
// Further calls in the air change nothing, and the landing motion begins once landed is set.
void HumanMotion::Fall()
{
    SimHuman& h = *owner;
    const float blend = Blend(*this, 15.0f);
    if (!falling && !landing) {
        falling = 1;
        PlayBody(*this, 518, 0, 1, blend);
        fallTime = 0.0f;
        return;
    }
    if (h.landed) {
        falling = 0;
        landing = 1;
        PlayBody(*this, 519, 0, 0, blend);
        // fallTime advances only after landing, so it measures time on the ground: the landing
        // ends after about 0.717 s, or at once for a disabled soldier. Clearing landed lets
        // SelectBodyMotion leave this rule.
        if (fallTime > fallLandDelay || h.IsDisabled()) {
            h.landed = 0;
            landing = 0;
        }
        fallTime += FrameTime();
    }
}

// Upright and crouched soldiers draw one of three motions, the others take 220. The table lookup
// relies on RangeInt staying within 1 to 3.
void HumanMotion::Surrender()
{
    const float blend = Blend(*this, 15.0f);
    int32_t m = 220;
    if (posture == 0) {
        static const int32_t kUp[3] = {216, 217, 218};
        m = kUp[g_HvRandom.RangeInt(1, 3) - 1];
    } else if (posture == 1) {
        static const int32_t kCrouch[3] = {219, 220, 221};
        m = kCrouch[g_HvRandom.RangeInt(1, 3) - 1];
    }
    PlayBody(*this, m, 0, 1, blend);
    PlayArms(*this, m, 0, 1, blend); // the hands go up with the body
    surrendered = 1;
}

// Plays the request once and clears it when its time is up. A 90-frame motion gives 1.5 s, counted
// from the frame it starts.
void HumanMotion::PlayRequestedMotion()
{
    SimHuman& h = *owner;
    const int32_t motion = int32_t(h.requestedMotion);
    if (!requestedMotionPlaying) {
        requestedMotionPlaying = 1;
        PlayBody(*this, motion, 0, 1, Blend(*this, 20.0f));
        // Timed by the requested motion's own record: a motion the set lacks
        // plays nothing and ends on the next frame, never timing whatever
        // else the channel holds (or a null record).
        const HvMotion* newest = Mgr().GetLastMotion(EmptyChannel());
        const HvMotion* own = FindMotion(motion);
        requestedMotionDuration = own && newest == own ? float(Frames(own)) / 60.0f : 0.0f;
        requestedMotionTime = 0.0f;
        // A turn also starts a pulse as long as the motion and marks the turn as not yet reported.
        if (IsTurnMotion(motion)) {
            pulseActive = 1;
            turnPending = 1;
            turnReported = 0;
            pulseTime = 0.0f;
            pulseDuration = requestedMotionDuration;
            turnMotion = motion;
        }
    } else if (requestedMotionDuration < requestedMotionTime) {
        requestedMotionPlaying = 0;
        // Without this the request would stay set and SelectBodyMotion would start the motion
        // again next frame.
        h.SetRequestedMotion(0);
    }
    requestedMotionTime += FrameTime();
}

void HumanMotion::PlayRequestedMotionB()
{
    // A held whole-body motion (an ambient pose: a captive on his knees with
    // his hands up) takes the arms too, or their channels go on playing the
    // upper-body motion over it.
    const int32_t motion = int32_t(owner->requestedMotionB);
    // Looped and without a clock: it goes on until requestedMotionB is cleared elsewhere.
    const float blend = Blend(*this, 20.0f);
    PlayBody(*this, motion, 1, 1, blend);
    PlayArms(*this, motion, 1, 1, blend);
}

// Brings the requested posture and lean into the live state. A posture above 3 is ignored, and so
// is a lean above 2.
void HumanMotion::CommitRequestedPosture()
{
    if (!owner) return;
    SimHuman& h = *owner;
    const uint32_t p = RequestedPosture(h), q = RequestedLean(h);
    if (p <= 2) {
        // Upright, crouched and prone wait until postureSettleTime is above 1, while seated needs
        // only that no change is running.
        if (!postureChanging && postureSettleTime > 1.0f) posture = int32_t(p);
    } else if (p == 3) {
        if (!postureChanging) posture = 3;
    }
    uint16_t& bits = h.currentState.actionFlags;
    // While peeking is still set, a zero request leaves the bits alone, so a lean under way isn't
    // cut off. One call clears one bit, left first.
    if (q == 0 && !peeking) {
        if (bits & kPeekLeft) bits &= uint16_t(~kPeekLeft);
        else if (bits & kPeekRight) bits &= uint16_t(~kPeekRight);
    } else if (q == 1) {
        bits |= kPeekLeft;
    } else if (q == 2) {
        bits |= kPeekRight;
    }
}
