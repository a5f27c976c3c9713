// The soldier's per-frame run: alive on foot, alive in a seat, or dead; the
// optional two-frame interleave of the heavy steps; the body's removal; the
// previous-frame record.
//
// Decided here:
// - The interleave's frame number is frameNumber, which the display layer
//   (holder of the frame counter, above this library) advances; it stays 0
//   until then.
// - The always-run option lives with the player settings above this library:
//   alwaysRunOption, set by the layer that holds them (off until then).
// - Message 71 (remove the body) is posted once, on the first frame past the
//   removal time; removalRequested keeps it from going again on every frame
//   until the body is gone.
// - The player settings' dead-body option byte lives above this library as
//   well: deadBodyOption, set by the layer that holds them (clear until
//   then, so a still body's model object takes the flag value 1).
// - The wound handling's "laid down" flag is not kept by the motion yet, so
//   it counts as clear.
#include <cmath>

#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvTypedValue.h"
#include "scene/animation/IOrlMotionMgr.h"
#include "sim/HvGameObjectMgr.h"
#include "scene/nodes/HvNode.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/IHumanSounds.h"
#include "sim/human/SimHuman.h"

uint32_t SimHuman::frameNumber = 0;
bool SimHuman::alwaysRunOption = false;
bool SimHuman::deadBodyOption = false;

namespace {

constexpr uint16_t kMsgHoldExpired = 463;
constexpr uint16_t kMsgRemoveBody = 71;
constexpr int32_t kSeated = 3;
constexpr float kDeadAlignTime = 5.0f;
constexpr float kHitFlashTime = 0.5f;

HvClock* Clock() { return HvClock::Existing(); }

bool IsServer()
{
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return rules && rules->IsServer();
}

} // namespace

bool SimHuman::PassesInterleave() const
{
    return alwaysUpdate || !interleaveEnabled || frameNumber % interleaveDivisor == updatePhase;
}

void SimHuman::CheckHoldExpiry()
{
    HvClock* clock = Clock();
    if (!holdActive || !clock || !IsServer() || clock->gameTime - holdStartTime < holdDuration) return;
    if (HvGameMessage* m = HvGameMessage::Create(kMsgHoldExpired)) {
        m->AddParam(HvLong::Create(GetObjectId()));
        if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, false);
        m->Release();
    }
}

void SimHuman::UpdateRunIntent()
{
    // Only a player's soldier: the AI sets the run bit itself (message 12).
    if (!IsPlayerControlled()) return;
    uint16_t& keys = currentState.actionFlags;
    if ((keys & 0xF) && (runIntent != 0) != alwaysRunOption) keys |= 0x10;
    else keys &= uint16_t(~0x10);
}

void SimHuman::UpdateBodyRotation()
{
    const HvQuaternion from = bodyRotation;
    UpdateUprightFrame();
    HvQuaternion::Slerp(bodyRotation, from, bodyRotation, 0.1f);
    MarkBoundsDirty();
}

void SimHuman::AlignBodyToFloor()
{
    const HvQuaternion from = bodyRotation;
    UpdateGroundFrame();
    HvQuaternion::Slerp(bodyRotation, from, bodyRotation, 0.1f);
    MarkBoundsDirty();
}

void SimHuman::RunMotion()
{
    if (!motion || !motion->motionMgr) return;
    motion->Update();
    motion->FinishPose();
}

void SimHuman::Update()
{
    HvClock* clock = Clock();
    const float dt = clock ? clock->frameTime : 0.0f;
    const float now = clock ? clock->gameTime : 0.0f;
    contactCount = 0;
    timeSinceLoad += dt;

    if (!IsDisabled()) {
        if (pendingMannedGunId != -1) {
            // The gun's side of the binding (its operator, the soldier's
            // trigger handlers on it) belongs to the gun object, not built
            // yet: only the soldier's reference is taken.
            HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
            auto* gun = dynamic_cast<OrlSimController*>(objects ? objects->GetGameObject(pendingMannedGunId) : nullptr);
            if (gun && gun->IsGun()) mannedGun = gun;
            pendingMannedGunId = -1;
        }
        CheckHoldExpiry();
        UpdateFaceTexture();
        DecayAlertLevel();
        UpdateViewAndLimits();
        if (!inVehicle) {
            ProcessActionInput();
            UpdateRunIntent();
            UpdateBodyTurn();
            UpdateHeadDirection();
            if (PassesInterleave()) {
                RunMotion();
                UpdateBodyRotation();
                UpdateCollisionSize();
                UpdateMovement();
                UpdateBodyPoints();
                UpdateCameraPoints();
            }
        } else if (PassesInterleave()) {
            RunMotion();
            UpdateSeatFrame();
            UpdateSeatedMovement();
            UpdateHeadDirection();
            UpdateBodyPoints();
            UpdateCameraPoints();
        }
        UpdateAimSteadiness();
    } else {
        const bool frozen = motion && motion->frozen;
        const int32_t posture = motion ? motion->posture : 0;
        if (!inVehicle) {
            if (mannedGun && GetOwnerPlayer() == mannedGun->GetOwnerPlayer()) LeaveMannedGun();
            if (!frozen) {
                UpdateBodyTurn();
                RunMotion();
            } else if (poseResetPending) {
                RunMotion();
                if (motion && motion->motionMgr) motion->Mgr().SkinCurrent();
                poseResetPending = 0;
            }
            if (posture != kSeated && (!frozen || timeSinceLoad < kDeadAlignTime)) AlignBodyToFloor();
        } else {
            RunMotion();
            UpdateSeatFrame();
        }
        if (!frozen && posture != kSeated) {
            UpdateCollisionSize();
            UpdateMovement();
            UpdateBodyPoints();
            UpdateCameraPoints();
        } else {
            collisionKind = kShapeNone;
            UpdateBodyPoints();
            if (!deadBodyOption && modelObject) modelObject->SetUserFlag(1);
            // The body falls silent. Taken literally the handles are only
            // stopped and cleared, which would leave the sound objects with
            // the manager for good: they are given back as well.
            if (soundHandles[0]) {
                IHumanSounds* sounds = IHumanSounds::Installed();
                for (void*& handle : soundHandles) {
                    if (handle && sounds) {
                        sounds->Stop(handle);
                        sounds->ReleaseEmitter(handle);
                    }
                    handle = nullptr;
                }
            }
        }
        currentState.targetFieldOfView = currentState.fieldOfView = SimHumanState::kDefaultFieldOfView;
        if (bodyRemovalTime > 0.1f && now > bodyRemovalTime && !removalRequested) {
            if (HvGameMessage* m = HvGameMessage::Create(kMsgRemoveBody)) {
                m->AddParam(HvLong::Create(GetObjectId()));
                m->SetRecipientsRelation1(1);
                if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(1, m, true);
                m->Release();
                removalRequested = 1;
            }
        }
    }

    scale0 = std::cos(currentState.fieldOfView * 0.5f);
    previousState.CopyFieldsFrom(currentState);
    if (hitFlash) {
        hitFlashTimer += dt;
        if (hitFlashTimer > kHitFlashTime) {
            hitFlashTimer = 0.0f;
            hitFlash = 0;
        }
    }
    climbingPrevious = climbing;
    firstFrame = 0;
}
