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

#include "foundation/HvRandom.h"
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
#include "sim/OrlSimulationMgr.h"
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
            // A soldier read from a save takes back only his reference to the
            // gun: the gun's operator and the soldier's trigger handlers on it
            // (SimGun::AttachOperator, ManGunById) are not made again here.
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
                UpdateBonePoints();
                UpdateCameraPoints();
            }
        } else if (PassesInterleave()) {
            RunMotion();
            UpdateSeatFrame();
            UpdateSeatedMovement();
            UpdateHeadDirection();
            UpdateBonePoints();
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
            UpdateBonePoints();
            UpdateCameraPoints();
        } else {
            collisionKind = kShapeNone;
            UpdateBonePoints();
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

    UpdateBodySounds();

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

// ---- body sounds --------------------------------------------------------------
//
// Choices made here, in one place:
// - A foot's height is its bone's height over the soldier's position (the
//   body frame stands upright).
// - The breath, the steps and the water's messages go only to this
//   machine's handlers (393 carries a pointer).
// - The voice source is kept until the next line replaces it (PlayVoice):
//   a line waiting for its start must not be given back as finished.
// - A soldier in a vehicle takes no steps.

namespace {

// Footstep waves by surface: left, right, third variant; null: silent.
constexpr const char* kSteps[SimHuman::kSurfaceCount][3] = {
    {"f_lgrass.wav", "f_rgrass.wav", "f_mgrass.wav"},
    {"f_lcarpet.wav", "f_rcarpet.wav", "f_mcarpet.wav"},
    {"f_lconcrete.wav", "f_rconcrete.wav", "f_mconcrete.wav"},
    {"f_lhwood.wav", "f_rhwood.wav", "f_mhwood.wav"},
    {"f_lhmetal.wav", "f_rhmetal.wav", "f_mhmetal.wav"},
    {"f_lasphalt.wav", "f_rasphalt.wav", "f_masphalt.wav"},
    {"f_lwading.wav", "f_rwading.wav", "f_rwading.wav"},
    {"f_ldirt.wav", "f_rdirt.wav", "f_mdirt.wav"},
    {"f_lgrass.wav", "f_rgrass.wav", "f_mgrass.wav"},
    {"f_lpuddle.wav", "f_rpuddle.wav", "f_mpuddle.wav"},
    {"f_lwading.wav", "f_rwading.wav", "f_rwading.wav"},
    {nullptr, nullptr, nullptr},
    {"f_llmetal.wav", "f_rlmetal.wav", "f_mlmetal.wav"},
    {"f_lhmetal.wav", "f_rhmetal.wav", "f_mhmetal.wav"},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {"f_lhsnow.wav", "f_rhsnow.wav", "f_mhsnow.wav"},
    {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},
    {"f_llsnow.wav", "f_rlsnow.wav", "f_mlsnow.wav"},
    {"f_lpuddle.wav", "f_rpuddle.wav", "f_mpuddle.wav"},
    {nullptr, nullptr, nullptr},
    {"f_lhbrush.wav", "f_rhbrush.wav", "f_mhbrush.wav"},
    {"f_lgravel.wav", "f_rgravel.wav", "f_mgravel.wav"},
    {"f_lglass.wav", "f_rglass.wav", "f_rglass.wav"},
    {"f_lhwood.wav", "f_rhwood.wav", "f_mhwood.wav"},
};

constexpr uint16_t kMoveBits = 0x0F, kSideBits = 0x0C, kRunBit = 0x10, kShuffleBit = 0x20, kForwardBit = 0x01;

bool NoWater(const SimHuman&, const HvVector3&, SimHuman::WaterQuery&) { return false; }

SimHuman::WaterQueryFn& WaterQueryHook()
{
    static SimHuman::WaterQueryFn query = &NoWater;
    return query;
}

void PostLocal(HvGameMessage* m)
{
    if (!m) return;
    m->SetRecipientsRelation0(1);
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->DeliverLocal(m);
    m->Release();
}

} // namespace

void SimHuman::SetWaterQuery(WaterQueryFn query) { WaterQueryHook() = query ? query : &NoWater; }

float SimHuman::FootThreshold(bool right, uint16_t flags, bool crouching, uint8_t bodyType)
{
    if (flags & kSideBits) return right ? (crouching ? 0.14f : 0.13f) : (crouching ? 0.138f : 0.128f);
    if (bodyType >= 6) return right ? 0.13f : 0.12f;
    if (flags & kRunBit) return 0.162f;
    return right ? 0.141f : 0.15f;
}

const char* SimHuman::ChooseFootstepSound(int32_t foot, int32_t surface)
{
    if (surface < 0 || surface >= kSurfaceCount) return nullptr;
    if (inWater && !wasInWater) {
        wasInWater = 1;
        return "f_inwater.wav";
    }
    if (!inWater && wasInWater) {
        wasInWater = 0;
        return "f_outwater.wav";
    }
    const int32_t r = g_HvRandom.RangeInt(4, 16);
    const int32_t column = r % 5 == 0 ? 2 : (foot == 1 ? 1 : 0);
    return kSteps[inWater ? kWaterSurface : surface][column];
}

int32_t SimHuman::GetSurfaceNumber() const
{
    const auto* record = static_cast<const uint8_t*>(floorMaterial);
    return record ? int32_t(record[0]) : -1;
}

void SimHuman::UpdateAudible()
{
    audible = IsLocallyOwned() ? 1 : 0;
    if (audible) return;
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    IOrlSimController* player = sim ? sim->GetSubjectInterface() : nullptr;
    const HvVector3* aim = player ? player->GetAimPoint() : nullptr;
    if (aim) audible = aim->DistanceSquared(currentState.position) < kAudibleRangeSquared ? 1 : 0;
}

void SimHuman::UpdateWater()
{
    // The soldier keeps no reference-point offset: its position is tested.
    const HvVector3 p = currentState.position;
    WaterQuery water;
    if (!WaterQueryHook()(*this, p, water) || !(p.z < water.surface)) {
        inWater = 0;
        return;
    }
    inWater = 1;
    const float now = Clock() ? Clock()->gameTime : 0.0f;
    if (rippleTime == -1.0f) {
        rippleTime = now;
        return;
    }
    if (now - rippleTime <= kRippleInterval) return;
    rippleTime = now;
    if (HvGameMessage* m = HvGameMessage::Create(393)) {
        m->AddParam(HvFloat3::Create(HvVector3(water.plane[0], water.plane[1], water.plane[2])));
        m->AddParam(HvFloat::Create(water.plane[3]));
        m->AddParam(HvVoidPtr::Create(modelObject));
        PostLocal(m);
    }
    if (HvGameMessage* m = HvGameMessage::Create(397)) {
        m->AddParam(HvFloat3::Create(p));
        m->AddParam(HvInt::Create(GetObjectId()));
        PostLocal(m);
    }
}

void SimHuman::UpdateFootsteps()
{
    if (IsDisabled() || inVehicle) return;
    IHumanSounds* sounds = IHumanSounds::Installed();
    if (!sounds) return;
    for (void** source : {&soundHandles[1], &soundHandles[2]})
        if (!*source) *source = sounds->CreateEmitter(this, true);
    if (!soundHandles[1] || !soundHandles[2]) return;
    const uint16_t flags = currentState.actionFlags;
    if (!(flags & kMoveBits) && footDownA && footDownB) return;
    const bool crouching = GetStance() == 1;
    struct Foot {
        bool right;
        int32_t bone;
        uint8_t& down;
        void* source;
    } feet[] = {{true, kRightFootBone, footDownA, soundHandles[2]}, {false, kLeftFootBone, footDownB, soundHandles[1]}};
    for (Foot& f : feet) {
        HvVector3 at;
        GetBoneWorldPosition(at, f.bone);
        const bool down = at.z - currentState.position.z <= FootThreshold(f.right, flags, crouching, actorKind);
        if (down == (f.down != 0)) continue;
        f.down = down ? 1 : 0;
        if (!down || !audible) continue;
        at.z += kFootRaise;
        const int32_t surface = GetSurfaceNumber();
        if (surface >= 0)
            if (const char* wave = ChooseFootstepSound(f.right ? 1 : 0, surface)) {
                float volume = g_HvRandom.RangeFloat(0.7f, 1.0f);
                if (flags & kShuffleBit) volume *= 0.4f;
                sounds->SetLooping(f.source, false);
                sounds->Play(f.source, wave, 0, volume, at);
            }
        WaterQuery water;
        if (inWater && WaterQueryHook()(*this, at, water) && water.surface - water.floor < kShallowWater)
            if (HvGameMessage* m = HvGameMessage::Create(396)) {
                m->AddParam(HvFloat3::Create(at));
                m->AddParam(HvInt::Create(GetObjectId()));
                PostLocal(m);
            }
    }
}

void SimHuman::UpdateSurfaceTimer()
{
    if (IsDisabled()) return;
    const int32_t surface = GetSurfaceNumber();
    if (surface < 0 || surface >= kSurfaceCount) return;
    const float now = Clock() ? Clock()->gameTime : 0.0f;
    if (floorTimer == -1.0f || now - floorTimer > 1.0f) floorTimer = now;
}

void SimHuman::UpdateBreath()
{
    IHumanSounds* sounds = IHumanSounds::Installed();
    if (!sounds) return;
    void*& breath = soundHandles[4];
    if (IsDisabled() || !IsLocallyOwned()) {
        if (breath) sounds->ReleaseEmitter(breath);
        breath = nullptr;
        return;
    }
    const uint16_t flags = currentState.actionFlags;
    if (!((flags & kRunBit) && (flags & kForwardBit))) {
        if (breath) sounds->Stop(breath);
        return;
    }
    const char* wave = actorKind != 0 ? "breath_run_m.wav" : "breath_run_f.wav";
    if (!breath) {
        breath = sounds->CreateEmitter(this, false);
        if (!breath) return;
        sounds->SetWave(breath, wave);
    }
    if (!sounds->IsPlaying(breath)) {
        sounds->SetLooping(breath, true);
        sounds->Play(breath, wave, 0, kBreathVolume, currentState.position);
    }
}

void SimHuman::UpdateBodySounds()
{
    UpdateAudible();
    UpdateWater();
    UpdateFootsteps();
    UpdateSurfaceTimer();
    UpdateBreath();
}
