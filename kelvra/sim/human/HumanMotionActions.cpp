// The longer actions, each with its own clock: the grenade throw, the bolt
// sniper's fire cycle, the door and objective actions with their put-away
// and take-out, the weapon pull-up and manning a fixed gun.
#include "data/InventoryItem.h"
#include "data/ShooterData.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "scene/HvSimShape.h"
#include "sim/human/HumanMotionShared.h"

using namespace humanmotion;

namespace {

// One row of the throw table. frames is the motion's length at 60 frames a second, so 80 frames
// last 1.333 s; release and hold are seconds on the throwTime clock.
struct ThrowChoice {
    int32_t motion;
    int32_t frames;
    float release; // < 0: unchanged
    float hold;
};

// The order of the tests is the priority: a lean bit beats posture, left beats right when both are
// set, and peeking without a bit takes the plain upright throw even when crouched or prone. The -1
// release goes with motion 378, whose release time depends on a long or short throw and is set in
// ThrowGrenade.
ThrowChoice ChooseThrow(const HumanMotion& m, uint16_t bits)
{
    const bool prone = m.posture == 2, crouched = m.posture == 1;
    if (bits & kPeekLeft) {
        if (prone) return {121, 120, 1.25f, 0.6666f};
        if (crouched) return {111, 90, 1.0f, 0.08333f};
        return {107, 100, 1.0f, 0.33333f};
    }
    if (bits & kPeekRight) {
        if (prone) return {124, 90, 1.25f, 0.6666f};
        if (crouched) return {112, 90, 1.0f, 0.08333f};
        return {109, 100, 0.91666f, 0.1666f};
    }
    if (m.peeking) return {378, 80, -1.0f, 0.1666f};
    if (prone) return {380, 100, 1.0f, 0.33333f};
    if (crouched) return {174, 90, 0.6666f, 0.08333f};
    if (m.altMotionSet) return {381, 120, 0.91666f, 0.1666f};
    return {378, 80, -1.0f, 0.1666f};
}

// Posts the launch to the message system: object id, slot, launch point, orientation and speed, in
// that order, which a receiver has to read back the same way. If no message can be created,
// nothing is sent and lastThrowTime keeps its old value; without a message manager the time is
// still stamped.
void Launch(HumanMotion& m, SimHuman& h)
{
    HvGameMessage* msg = HvGameMessage::Create(416);
    if (!msg) return;
    msg->SetRecipientsRelation2(1);
    HvVector3 point;
    h.GetLaunchPoint(point, SelectedSlot(h));
    msg->AddParam(HvLong::Create(h.GetObjectId()));
    msg->AddParam(HvChar::Create(int8_t(SelectedSlot(h))));
    msg->AddParam(HvFloat3::Create(point));
    msg->AddParam(HvFloat3::Create(*h.GetOrientation()));
    msg->AddParam(HvFloat::Create(m.longThrow ? HumanMotion::constants.longThrowSpeed
                                              : HumanMotion::constants.shortThrowSpeed));
    if (HvGameMessageMgr* mgr = HvGameMessageMgr::Existing()) mgr->Post(msg, false);
    msg->Release();
    h.lastThrowTime = GameTime() - FrameTime();
}

} // namespace

// Runs once a frame through four stages: wind up on the arms, freeze at the hold frame while the
// item is held, swing with body and arms once throwRelease is set, then follow through.
// throwInProgress separates the first two from the last two. The choice is made anew each frame,
// so a change of posture or lean during the wind-up changes the motion.
void HumanMotion::ThrowGrenade()
{
    SimHuman& h = *owner;
    const uint16_t bits = MoveBits(h);
    const bool leaning = peeking || (bits & (kPeekLeft | kPeekRight));
    ThrowChoice c = ChooseThrow(*this, bits);
    if (c.release >= 0.0f) throwReleaseTime = c.release;
    throwHoldTime = c.hold;
    if (!throwInProgress) {
        ShowView(*this, 11, longThrow ? 1.0f : 0.25f);
        // A fresh press: the use bit was off last frame and no release is pending. Only here are
        // the clock and the total length set, for example 100 frames giving 1.667 s.
        if (!(PrevActionBits(h) & kUseItem) && !throwRelease) {
            upperBodyBlocked = 1;
            PlayArms(*this, c.motion, 0, 1, 20.0f);
            throwTime = 0.0f;
            throwDuration = float(c.frames) / 60.0f;
        } else if (!throwRelease) {
            // The wind-up has reached its hold point, so the arms are pinned there: a hold of
            // 0.1666 s is frame 10. upperBodyHold also stops the clock below, so a long hold
            // doesn't eat into the time before release.
            if (throwTime > throwHoldTime) {
                PlayArms(*this, c.motion, 0, 1, 0.0f, throwHoldTime * 60.0f, 0);
                upperBodyHold = 1;
                fullBodyBusy = 1;
            }
        } else {
            int32_t m = c.motion;
            // Only a plain upright or crouched throw has separate long and short motions. Leaning,
            // prone and altMotionSet throws keep the motion already chosen.
            if (!leaning && posture != 2 && !altMotionSet) {
                const bool crouched = posture == 1;
                if (longThrow == 1) {
                    m = crouched ? 174 : 378;
                    throwReleaseTime = crouched ? 0.6666f : 0.75f;
                } else {
                    m = crouched ? 175 : 379;
                    throwReleaseTime = crouched ? 0.75f : 0.8333f;
                }
                throwHoldTime = 0.08333f;
            }
            if (posture != 2) h.currentState.heading = h.currentState.yaw;
            // Body and arms start the same motion at the same frame, so the swing goes on from the
            // wind-up instead of starting over.
            PlayBody(*this, m, 0, 1, 5.0f, throwHoldTime * 60.0f, 0, 10.0f);
            PlayArms(*this, m, 0, 1, 5.0f, throwHoldTime * 60.0f, 0, 10.0f);
            throwRelease = 0;
            throwInProgress = 1;
            fullBodyBusy = 1;
            upperBodyHold = 0;
        }
    } else {
        // upperBodyBlocked also means that the grenade is still in hand. Clearing it here makes
        // the launch and the count happen once per throw.
        if (upperBodyBlocked && throwTime > throwReleaseTime) {
            HideView(*this);
            upperBodyBlocked = 0;
            // Only the owning machine posts the launch, while the shot counter and the item count
            // change wherever this runs.
            if (h.IsLocallyOwned()) Launch(*this, h);
            ++h.shooterDataB.shots;
            if (int32_t* count = ItemCount(ItemInHand(h))) *count -= constants.deviceUseCount;
            // The clock restarts at the launch, so the follow-through is timed from zero. With 80
            // frames it ends once 1.333 - 0.4 = 0.933 s have passed.
            throwTime = 0.0f;
        } else if (throwTime > throwDuration - 0.4f) {
            throwInProgress = 0;
        } else if (upperBodyBlocked) {
            ShowView(*this, 11, throwTime / throwReleaseTime);
        }
    }
    if (!upperBodyHold) throwTime += FrameTime();
}

// One bolt cycle spans many calls. The call that finds boltReady set starts the clock and the
// recoil motion, later calls keep the arms on the fire motion until 1.6 s, and the call that finds
// more than 1.67 s on the clock sets boltReady again and starts the fire hold.
void HumanMotion::FireSniper()
{
    SimHuman& h = *owner;
    const float b = Blend(*this, 5.0f);
    const uint16_t bits = MoveBits(h);
    const bool still = !(bits & (kMoveMask | kPeekLeft | kPeekRight));
    const bool leaning = peeking || (bits & (kPeekLeft | kPeekRight));
    if (boltReady) {
        boltReady = 0;
        boltCycleTime = 0.0f;
        boltCycleDuration = 1.67f;
        // A soldier who stands still or lies prone recoils with the whole body; one who moves or
        // leans uses the arms only, so the legs keep their own motion. Prone and leaning plays no
        // recoil, yet the cycle still runs.
        if (still || posture == 2) {
            const int32_t m = posture == 2 ? 255 : posture == 1 ? 264 : 237;
            if (!(posture == 2 && leaning)) {
                PlayBody(*this, m, 1, 1, b);
                fullBodyBusy = 1;
            }
        } else {
            const int32_t m = posture == 0 ? SelectUprightRifleRecoilMotion()
                              : posture == 1 ? SelectCrouchedRifleRecoilMotion() : 237;
            PlayArms(*this, m, 1, 1, b);
        }
        ShowView(*this, 5, 0.0f);
    } else if (boltCycleTime < 1.6f) {
        const int32_t m = posture == 0   ? SelectUprightRifleFireMotion()
                          : posture == 1 ? SelectCrouchedRifleFireMotion()
                          : posture == 2 ? 28 : 237;
        PlayArms(*this, m, 1, 1, 0.0f);
    }
    if (boltCycleTime > boltCycleDuration) {
        boltReady = 1;
        boltCycleTime = 0.0f;
        fireHoldActive = 1;
        fireHoldTime = 0.0f;
        HideView(*this);
        return;
    }
    // The view runs 0.15 ahead of the clock: at 0.835 s, half the cycle, it shows 0.65.
    ShowView(*this, 5, boltCycleTime / boltCycleDuration + 0.15f);
    boltCycleTime += FrameTime();
}

// Starts the put-away that the door and objective actions share. actionPhase then runs 0 putting
// away, 1 acting, 2 taking out, 3 finished. SelectHolsterMotion answers the length in frames and
// may replace the 335 passed by reference.
void HumanMotion::StartHolster()
{
    actionPhase = 0;
    int32_t m = 335;
    holsterDuration = float(SelectHolsterMotion(m)) / 60.0f;
    holsterMotion = m;
    holsterTime = 0.0f;
}

// Advances the put-away. On the frame it ends no arm motion is played and the phase becomes 1,
// which lets the caller start the action in the same call.
void HumanMotion::HolsterStep()
{
    holsterTime += FrameTime();
    if (holsterTime > holsterDuration) {
        owner->weaponStowed = 1;
        actionPhase = 1;
        return;
    }
    PlayArms(*this, holsterMotion, 0, 1, 10.0f);
}

// The first call, from any phase below 2, only picks the draw and resets its clock; playing starts
// with the next call. The weapon counts as stowed until the draw has run its full length.
void HumanMotion::DrawStep()
{
    if (actionPhase < 2) {
        actionPhase = 2;
        drawDuration = float(SelectDrawMotion(SelectedSlot(*owner))) / 60.0f;
        drawTime = 0.0f;
        return;
    }
    drawTime += FrameTime();
    PlayArms(*this, drawMotion, 0, 1, 10.0f);
    if (drawDuration < drawTime) {
        owner->weaponStowed = 0;
        actionPhase = 3;
    }
}

namespace {

// Chooses the motion and the length of the door action. Unlocking takes 3 s less the plain length,
// so crouched it lasts 3.0 - 0.7 = 2.3 s.
void StartDoorMotion(HumanMotion& m)
{
    SimHuman& h = *m.owner;
    const float blend = Blend(m, 10.0f);
    const int32_t t = h.GetWeaponType();
    int32_t plain = 197, unlock = 198;
    float length = -1.0f;
    if (m.posture == 0) {
        if (m.altMotionSet) plain = 191, unlock = 201, length = 0.58333f;
        else if (t == 2 || t == 3) plain = 197, unlock = 198, length = 1.08333f;
        else plain = 192, unlock = 199, length = 0.83333f;
    } else if (m.posture == 1) {
        plain = 196, unlock = 200, length = 0.7f;
    }
    // Prone or seated no length is chosen: the previous one serves.
    if (length < 0.0f) length = m.actionAEnd - m.actionAStart;
    else if (m.actionAUnlock) length = 3.0f - length;
    // The prone and seated length comes from the old start and end, so both must be read before
    // they are overwritten here.
    const float now = GameTime();
    m.actionAStart = now;
    // The unlock flag is passed as the loop argument too: unlocking repeats its motion until
    // actionAEnd, while the plain motion plays once.
    PlayBody(m, m.actionAUnlock ? unlock : plain, m.actionAUnlock, 1, blend);
    m.actionAMark = 0;
    m.actionAEnd = m.actionAStart + length;
    ShowView(m, m.actionAViewKind, 0.0f);
}

// Linear share of the span: start 10, end 12.5 and now 11 give 0.4. An empty or reversed span
// counts as finished, which also avoids a division by zero. The result is not clamped.
float Progress(float now, float start, float end) { return end > start ? (now - start) / (end - start) : 1.0f; }

} // namespace

// A plain door action keeps the weapon in hand and runs phase 1 then 3; unlocking puts the weapon
// away first and takes it out after, through 0, 1, 2 and 3. Phase 3 does nothing here.
void HumanMotion::DoorAction()
{
    if (actionARequested) {
        actionARequested = 0;
        actionAActive = 1;
        if (!actionAUnlock) {
            actionPhase = 1;
            actionAViewKind = 0;
            StartDoorMotion(*this);
        } else {
            StartHolster();
            actionAViewKind = 9;
        }
        ShowView(*this, actionAViewKind, 0.0f);
        return;
    }
    const float now = GameTime();
    switch (actionPhase) {
    case 0:
        HolsterStep();
        // HolsterStep may have moved to phase 1 just now; starting the door motion at once leaves
        // no frame without a motion.
        if (actionPhase == 1) StartDoorMotion(*this);
        break;
    case 1:
        ShowView(*this, actionAViewKind, Progress(now, actionAStart, actionAEnd));
        if (now >= actionAEnd) {
            owner->CompleteObjectAction();
            HideView(*this);
            if (!actionAUnlock) actionPhase = 3;
            else DrawStep();
        }
        break;
    case 2:
        DrawStep();
        break;
    default:
        break;
    }
}

// Stops at once, with no draw motion: the weapon is simply no longer stowed. When only a request
// is pending, the view and the weapon are left alone.
void HumanMotion::CancelDoorAction()
{
    if (actionAActive) {
        owner->weaponStowed = 0;
        HideView(*this);
    }
    actionARequested = 0;
    actionAActive = 0;
}

// Only records the request; ObjectiveAction picks it up. While an action runs the request is
// dropped and the answer is 1, otherwise the answer is the motion. A second request made before
// the start replaces the first.
int32_t HumanMotion::RequestObjectiveAction(int32_t motion, float seconds)
{
    if (actionBActive) return actionBActive;
    actionBRequested = 1;
    actionBMotion = motion;
    actionBDuration = seconds;
    return motion;
}

void HumanMotion::ObjectiveAction()
{
    if (actionBRequested) {
        actionBRequested = 0;
        actionBActive = 1;
        StartHolster();
        ShowView(*this, 10, 0.0f);
        return;
    }
    const float now = GameTime();
    switch (actionPhase) {
    case 0:
        HolsterStep();
        if (actionPhase == 1) {
            const float blend = Blend(*this, 10.0f);
            // The span starts after the put-away, so the full actionBDuration is spent on the
            // action: with now at 20 and a duration of 5 it ends at 25.
            actionBStart = now;
            actionBEnd = now + actionBDuration;
            PlayBody(*this, actionBMotion, 1, 1, blend);
            actionBStarted = 0;
            ShowView(*this, 10, 0.0f);
        }
        break;
    case 1:
        ShowView(*this, 10, Progress(now, actionBStart, actionBEnd));
        if (actionBEnd <= now) {
            owner->CompleteObjectAction();
            HideView(*this);
            // This first DrawStep only chooses the draw and moves to phase 2; the motion starts on
            // the next frame.
            DrawStep();
        }
        break;
    case 2:
        DrawStep();
        break;
    default:
        break;
    }
}

void HumanMotion::CancelObjectiveAction()
{
    if (actionBActive) {
        owner->weaponStowed = 0;
        HideView(*this);
    }
    actionBRequested = 0;
    actionBActive = 0;
}

// Plays the pull-up once and then holds it: past frame 28 the arms are pinned at frame 30. The
// name test keeps the frame of some other motion on the left arm from triggering the hold, and
// without the arm bone the frame reads 0, so no hold starts.
void HumanMotion::PullUp(int32_t weaponType)
{
    const int32_t m = altMotionSet ? 78 : (weaponType == 2 || weaponType == 3) ? 77 : 76;
    const HvString* arm = BoneChannel(*this, kLBicep);
    const float t = arm ? Mgr().GetActiveFrame(*arm) : 0.0f;
    const bool plays = leftArmMotion && leftArmMotion->GetName() == MotionString(m);
    if (!pullUpPlaying) {
        pullUpPlaying = 1;
        PlayArms(*this, m, 0, 1, 15.0f);
    } else if (plays && t > 28.0f) {
        PlayArms(*this, m, 0, 1, 0.0f, 30.0f, 0);
    }
}

namespace {

// The hands on the manned gun's grips: each named point of the gun's model
// object, carried into world space by the gun's place and turn, then into the
// soldier's own space. A point the model lacks (or a gun without a model)
// leaves that hand where the motion puts it.
void HoldGunGrips(HumanMotion& m)
{
    SimHuman& h = *m.owner;
    OrlSimController* gun = h.mannedGun;
    HvNodeInterface* model = gun ? gun->GetModelObject() : nullptr;
    if (!model) return;
    static const HvString kPoints[2] = {HvString("RightHandPoint"), HvString("LeftHandPoint")};
    static const int32_t kBones[2] = {kRHand, kLHand};
    const HvQuaternion& gunTurn = gun->WorldRotation();
    const HvVector3 gunPlace = *gun->GetWorldPosition();
    const HvQuaternion& body = h.bodyRotation;
    // The conjugate is the inverse only for a unit quaternion, so bodyRotation has to be
    // normalised.
    const HvQuaternion inverse(-body.x, -body.y, -body.z, body.w);
    const HvVector3 origin = *h.GetWorldPosition();
    for (int32_t i = 0; i < 2; ++i) {
        HvVector3 point;
        HvQuaternion unused;
        const HvString* bone = BoneChannel(m, kBones[i]);
        if (!bone || !SimHuman::GetNamedPoint(model, kPoints[i], point, unused)) continue;
        // Without any turn, a gun at (10, 0, 0), a soldier at (9, 0, 0) and a grip point at (0.2,
        // 0, 1) give the world point (10.2, 0, 1) and the anchor (1.2, 0, 1).
        HvVector3 world;
        gunTurn.RotateVector(world, point);
        world = world + gunPlace;
        HvVector3 local;
        inverse.RotateVector(local, world - origin);
        m.Mgr().SetLimbAnchor(*bone, local, 0.0f);
    }
}

} // namespace

// Three stages over many frames: put the weapon away, follow the gun, and take the weapon out
// after leaveGunRequested. mountedMode is set from the first call, so mountHolstering is what
// keeps the first stage running.
void HumanMotion::ManFixedGun()
{
    SimHuman& h = *owner;
    const float dt = FrameTime();
    if (!mountedMode || mountHolstering) {
        HideView(*this);
        mountedMode = 1;
        if (!mountHolstering) {
            mountHolstering = 1;
            int32_t m = 335;
            holsterDuration = float(SelectHolsterMotion(m)) / 60.0f;
            holsterMotion = m;
            holsterTime = 0.0f;
        } else if (holsterDuration < holsterTime) {
            mountHolstering = 0;
            h.weaponStowed = 1;
            return;
        }
        holsterTime += dt;
        PlayArms(*this, holsterMotion, 0, 1, Blend(*this, 10.0f));
        return;
    }
    if (!leaveGunRequested) {
        // Yaw above pi is brought into the negative half, so 6.0 becomes about -0.283; without
        // this a small turn to that side would count as far to the other.
        if (aimYaw > 3.1415927f) aimYaw -= 6.2831855f;
        // Yaw picks the frame of motion 85 instead of time: the quarter turn around straight ahead
        // is spread over 100 frames, so yaw 0 gives frame 50 and yaw 0.5 about frame 82. Beyond it
        // the frame is fixed at 0 or 98.
        float f;
        if (aimYaw < -0.7853975f) f = 0.0f;
        else if (aimYaw > 0.7853975f) f = 98.0f;
        else f = (aimYaw + 0.7853975f) * 0.6366203f * 100.0f;
        PlayBody(*this, 85, 0, 1, 0.0f, f, 0);
        HoldGunGrips(*this);
        return;
    }
    // The hands have to leave the grips before the arms can play the draw.
    ReleaseHands(*this);
    if (!leaveGunDrawing) {
        leaveGunDrawing = 1;
        drawDuration = float(SelectDrawMotion(SelectedSlot(h))) / 60.0f;
        drawTime = 0.0f;
    } else if (drawDuration < drawTime) {
        // Clearing mountedMode along with the other flags makes the next manned gun start with the
        // put-away again.
        h.weaponStowed = 0;
        leaveGunRequested = 0;
        leaveGunDrawing = 0;
        mountedMode = 0;
        return;
    }
    drawTime += dt;
    PlayArms(*this, drawMotion, 0, 1, Blend(*this, 10.0f));
}
