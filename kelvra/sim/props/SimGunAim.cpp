// The stationary gun once it stands: aim, the remote aim's smoothing, heat,
// bursts and the hits it reports.
#include <cmath>

#include "data/GunFile.h"
#include "foundation/HvLog.h"
#include "foundation/HvRay.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/HvSimulationMgr.h"
#include "sim/human/SimHuman.h"
#include "sim/props/SimGun.h"
#include "sim/props/SimGunKit.h"
#include "world/HvRayHit.h"
#include "world/HvSimRoom.h"

namespace gun {

void Log(const std::string& text)
{
    if (HvLog* log = HvLog::Get()) {
        *log << text.c_str();
        log->Flush();
    }
}

float Now() { return HvGameObjectState::GameTime(); }

float FrameTime()
{
    HvClock* clock = HvClock::Existing();
    return clock ? clock->frameTime : 0.0f;
}

bool IsServer()
{
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return rules && rules->IsServer();
}

// Release runs whether or not there is a message manager to post to, so the message must not be
// touched after this call.
void Send(HvGameMessage* message, uint8_t relation, bool roleGated, bool flush)
{
    switch (relation) {
    case 0: message->SetRecipientsRelation0(HvSimulationMgr::kServerGroup); break;
    case 1: message->SetRecipientsRelation1(HvSimulationMgr::kServerGroup); break;
    case 2: message->SetRecipientsRelation2(HvSimulationMgr::kServerGroup); break;
    default: message->SetRecipients(uint64_t{1} << HvGameMessage::LocalPlayer()); break;
    }
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) {
        if (roleGated) router->PostIfLocalRole(HvSimulationMgr::kServerGroup, message, flush);
        else router->Post(message, flush);
    }
    message->Release();
}

} // namespace gun

namespace {

constexpr float kTwoPi = 6.28318530717959f;
const HvVector3 kUp(0.0f, 0.0f, 1.0f);
const HvVector3 kLateral(0.0f, -1.0f, 0.0f);
const HvVector3 kForward(1.0f, 0.0f, 0.0f);

// NaN fails both comparisons and comes back unchanged, so callers have to catch it themselves.
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

const GunFireMode* FireModeOf(const GunFile* file)
{
    return file && file->fireModes.Count() > 0 ? &file->fireModes[0] : nullptr;
}

} // namespace

void SimGun::CopyState(SimGunState& to, const SimGunState& from)
{
    to.headerA = from.headerA, to.headerB = from.headerB, to.fullSendMark = from.fullSendMark;
    to.timeStamp = from.timeStamp;
    to.lastUpdateTime = from.lastUpdateTime;
    to.yaw = from.yaw, to.pitch = from.pitch, to.aimDirection = from.aimDirection;
    to.yawRate = from.yawRate, to.pitchRate = from.pitchRate;
    to.burstStartTime = from.burstStartTime, to.burstRounds = from.burstRounds;
    to.lastShotTime = from.lastShotTime, to.firing = from.firing, to.lastSendTime = from.lastSendTime;
}

void SimGun::RequestStateRefresh() { HvGameObject::nextUpdateTime = gun::Now(); }

VehicleTransform SimGun::GunNodeWorld() const
{
    const VehicleTransform root{rootPosition, rootRotation, 1.0f};
    if (gunNode <= 0 || gunNode >= model.Count()) return root;
    const VehicleTransform chain = model.Relative(gunNode, 0);
    VehicleTransform out;
    out.rotation = rootRotation * chain.rotation;
    out.scale = chain.scale;
    out.position = root.Apply(chain.position);
    return out;
}

// ---------------------------------------------------------------- aim

void SimGun::ComputeMountHeading()
{
    // x is read as the cosine of the heading, which holds for a level direction of unit length.
    // acos covers only 0 to π, so the sign of y picks the half: (0, -1, 0) gives π/2, then 2π -
    // π/2 = 3π/2. The clamp keeps a rounding excess such as 1.0000001 from becoming NaN.
    float a = std::acos(Clamp(mountDirection.x, -1.0f, 1.0f));
    if (std::isnan(a)) a = 0.0f;
    if (mountDirection.y < 0.0f) a = kTwoPi - a;
    mountHeading = a;
}

// Derives what hangs on yaw and pitch: aim direction, node rotation, muzzle, muzzle room and
// camera. It has to run after each change of the angles, or the barrel test and the next round
// would use the old muzzle.
void SimGun::UpdateGunNode()
{
    currentState.UpdateAimDirection();
    if (gunNode > 0 && gunNode < model.Count())
        // Elevation turns about the lateral axis by +pitch: with this
        // library's right-handed rotations that raises the muzzle for a
        // positive pitch, as the aim direction (z = sin pitch) and the
        // vehicles' gun joints about the same axis have it.
        model.Node(gunNode).rotation = HvQuaternion(kUp, currentState.yaw) * HvQuaternion(kLateral, currentState.pitch);
    const VehicleTransform node = GunNodeWorld();
    muzzlePosition = node.Apply(muzzlePoint);
    HvVector3 d;
    node.rotation.RotateVector(d, kForward);
    const float l = d.LengthSquared();
    muzzleDirection = l > 0.0f ? d * (1.0f / std::sqrt(l)) : kForward;
    if (portalFlag) {
        // Negative when the muzzle lies on the side opposite to the sign of pivotSide: a distance
        // of 0.2 with pivotSide -1 gives -0.2, the room beyond. A muzzle exactly on the plane
        // keeps the gun's own room.
        const float s = portalPlane.SignedDistance(muzzlePosition) * pivotSide;
        muzzleRoom = s < 0.0f ? roomBeyond : room;
    }
    cameraPosition = node.Apply(cameraOffset);
}

// Casts from kBarrelTestLength behind the muzzle up to the muzzle itself, so it finds what the
// barrel pokes into, not what lies ahead. It relies on the muzzle that UpdateGunNode left.
bool SimGun::BarrelBlocked()
{
    if (!room) return false;
    HvRayHit hit;
    const HvVector3 start = muzzlePosition - muzzleDirection * kBarrelTestLength;
    return room->RayCast(HvRay(start, muzzleDirection), &hit, kBarrelTestLength, this, 0x838, 0, 0);
}

void SimGun::SetYaw(float worldHeading)
{
    // An infinite heading would turn into NaN in fmod, and Clamp would let that into the state.
    if (!std::isfinite(worldHeading)) return;
    // With the mount at 350° and a heading of 10° the difference is -340°, which the loops bring
    // to 20°. A tiny negative remainder plus 2π can round to exactly 2π, which the second loop
    // takes back to 0.
    float a = std::fmod(worldHeading - mountHeading, kTwoPi); // whole turns at once, never a long loop
    while (a < 0.0f) a += kTwoPi;
    while (a >= kTwoPi) a -= kTwoPi;
    // 340° becomes -20° and so stays within the 60° limit; left positive it would clamp to the
    // stop on the wrong side.
    if (a > kYawLimit * 3.0f) a -= kTwoPi; // a > π
    const float old = currentState.yaw;
    currentState.yaw = Clamp(a, -kYawLimit, kYawLimit);
    UpdateGunNode();
    // The test needs the new muzzle, so the yaw is tried first and taken back if blocked. The
    // second UpdateGunNode brings muzzle, camera and aim direction back in line with the restored
    // angle.
    if (BarrelBlocked()) {
        currentState.yaw = old;
        UpdateGunNode();
    }
    // The yaw in whole steps, cut toward zero: products of 3.2 and 3.9 are both step 3. Movement
    // within one step asks for no refresh.
    const int8_t step = static_cast<int8_t>(static_cast<int32_t>(currentState.yaw * kYawStepFactor));
    if (step != yawStep) {
        yawStep = step;
        RequestStateRefresh();
    }
}

// Works as SetYaw does, but p is already relative to the mount, so it is clamped without wrapping.
void SimGun::SetPitch(float p)
{
    if (!std::isfinite(p)) return;
    const float old = currentState.pitch;
    currentState.pitch = Clamp(p, -kPitchLimit, kPitchLimit);
    UpdateGunNode();
    if (BarrelBlocked()) {
        currentState.pitch = old;
        UpdateGunNode();
    }
    const int8_t step = static_cast<int8_t>(static_cast<int32_t>(currentState.pitch * kPitchStepFactor));
    if (step != pitchStep) {
        pitchStep = step;
        RequestStateRefresh();
    }
}

// On a peer that does not own the gun, receivedState is the target that Run and ComputeAimRates
// steer by, so only the owner may overwrite it with its own aim.
void SimGun::StoreStates()
{
    CopyState(secondState, currentState);
    if (IsLocallyOwned()) CopyState(receivedState, currentState);
}

// ---------------------------------------------------------------- frame and remote aim

void SimGun::Run()
{
    if (!modelsReady || detached) return;
    UpdateHeat();
    if (!IsLocallyOwned()) {
        const float now = gun::Now();
        // Once the next state is overdue, the rates would carry the aim past its target, so it
        // jumps to the last received angles and stops. staleFlag makes this happen once, until
        // NoteStateArrival clears it.
        if (now > nextExpectedUpdate && !staleFlag) {
            staleFlag = 1;
            currentState.ClearAimRates();
            currentState.yaw = receivedState.yaw;
            currentState.pitch = receivedState.pitch;
        }
        currentState.Advance(now);
        UpdateGunNode();
    }
}

void SimGun::NoteStateArrival(float now)
{
    // After a second or more of silence the history is refilled with arrivals 0.05 s apart, so the
    // long gap does not stretch the interval.
    if (now - arrivalTimes[0] >= 1.0f)
        for (int32_t i = 0; i < kArrivalCount; ++i) arrivalTimes[i] = now - 0.05f * static_cast<float>(i);
    for (int32_t i = kArrivalCount - 1; i > 0; --i) arrivalTimes[i] = arrivalTimes[i - 1];
    arrivalTimes[0] = now;
    // The span back to the oldest kept arrival, over 15: 0.75 s gives an interval of 0.05 s. A
    // clock that jumped back can make the span negative, and 0.05 s is taken instead.
    updateInterval = (now - arrivalTimes[kArrivalCount - 1]) / 15.0f;
    if (updateInterval < 0.0f) updateInterval = 0.05f;
    nextExpectedUpdate = now + updateInterval;
    staleFlag = 0;
}

void SimGun::ComputeAimRates()
{
    if (!(updateInterval > 0.0f)) {
        currentState.ClearAimRates();
        return;
    }
    // Closes the gap in one expected interval: 0.1 rad over 0.05 s is 2 rad/s. NoteStateArrival
    // supplies that interval, so it has to come first.
    currentState.yawRate = (receivedState.yaw - currentState.yaw) / updateInterval;
    currentState.pitchRate = (receivedState.pitch - currentState.pitch) / updateInterval;
}

// ---------------------------------------------------------------- heat

void SimGun::UpdateHeat()
{
    if (!gun::IsServer()) return;
    const int32_t m = heatMode;
    int32_t mode = m;
    // An overheated gun does not cool by degrees: it waits out the pause, then goes to normal with
    // its heat set to kHeatAfterPause.
    if (m == kOverheated) {
        if (gun::Now() - overheatStart >= kOverheatPause) {
            mode = kNormal;
            heat = kHeatAfterPause;
        }
    } else {
        heat -= gun::FrameTime() * kCoolingPerSecond;
        if (heat < 0.0f) heat = 0.0f;
        mode = heat >= kOverheatHeat ? kOverheated : (heat >= kHotHeat ? kHot : kNormal);
    }
    // The new mode is only announced here; heatMode itself changes in SetHeatMode.
    if (mode != m) {
        HvGameMessage* msg = HvGameMessage::Create(kMsgHeatMode);
        msg->AddParam(HvLong::Create(objectId));
        msg->AddParam(HvUChar::Create(static_cast<uint8_t>(mode)));
        gun::Send(msg, 1, true);
    }
}

void SimGun::SetHeatMode(uint8_t mode)
{
    // A mode outside 0 to 2 from a peer counts as overheated, as the glow does.
    heatMode = mode <= kOverheated ? static_cast<int32_t>(mode) : static_cast<int32_t>(kOverheated);
    if (heatMode == kNormal) {
        heatEffect = 0;
    } else if (heatMode == kHot) {
        heatEffect = 1;
    } else {
        // UpdateHeat measures the pause from this time.
        overheatStart = gun::Now();
        heatEffect = 1;
    }
}

// ---------------------------------------------------------------- firing

bool SimGun::CanFireFirearm(int32_t) const { return heatMode != kOverheated; }

HvVector3 SimGun::GetMuzzlePosition(int32_t) const { return muzzlePosition; }

HvVector3 SimGun::PartPointToWorld(uint32_t, const HvVector3&) const { return rootPosition; }

HvVector3 SimGun::GetBrassEjectionPosition() const
{
    if (brassNode < 0) return rootPosition + kFallbackBrassLift;
    const VehicleTransform node = GunNodeWorld();
    return node.Apply(model.Relative(brassNode, gunNode).position);
}

HvVector3 SimGun::GetBrassEjectionDirection() const
{
    // Sideways from the aim: (1, 0, 0) crossed with up gives (0, -1, 0). The length is the cosine
    // of the pitch, so it drops below 1 when the gun is raised or lowered.
    if (brassNode < 0) return currentState.aimDirection.Cross(kUp);
    HvVector3 d;
    model.Relative(brassNode, gunNode).rotation.RotateVector(d, kForward);
    return d;
}

void SimGun::FireRound(int32_t, uint32_t)
{
    // The shot's trace is the simulation manager's (message 405's receiver).
    heat += kHeatPerRound;
}

// Asking for the name also counts a shot for the operator, so call it once per round. The count
// goes from 65,535 back to 0.
const HvString& SimGun::GetFireSoundName(int32_t)
{
    static const HvString none;
    if (gunOperator) {
        ShooterData* stats = gunOperator->GetBulletStats();
        if (stats) stats->shots = static_cast<uint16_t>(stats->shots + 1);
    }
    const GunFireMode* mode = FireModeOf(gunFile);
    return mode ? static_cast<const HvString&>(mode->startSound) : none;
}

void SimGun::StartBurst()
{
    if (!CanFireFirearm(0)) return;
    const GunFireMode* mode = FireModeOf(gunFile);
    if (!mode || mode->rateOfFire == 0) return; // a rate of 0 never fires
    const float now = gun::Now();
    const float interval = 60.0f / static_cast<float>(mode->rateOfFire);
    // Quick presses cannot beat the rate of fire: at 600 rounds a minute the interval is 0.1 s,
    // and a burst asked for 0.06 s after the last shot is refused.
    if (now - currentState.lastShotTime < interval) return;
    currentState.firing = 1;
    // Dated one frame back so that FireRounds below sees that frame as elapsed; a start of now
    // would leave nothing due.
    currentState.burstStartTime = now - gun::FrameTime();
    currentState.burstRounds = 0;
    FireRounds();
    StartFiringEffects();
    RequestStateRefresh();
    HvGameMessage* m = HvGameMessage::Create(kMsgBurstStart);
    m->AddParam(HvLong::Create(objectId));
    gun::Send(m, 2);
}

void SimGun::FireRounds()
{
    const GunFireMode* mode = FireModeOf(gunFile);
    if (!mode) return;
    // Counted from the start of the burst, not from the last call, so fractions are not lost
    // between frames: at 600 a minute 0.25 s makes 2.5, so 2 are due, and with 1 already fired
    // this call fires 1.
    const float elapsed = gun::Now() - currentState.burstStartTime;
    // All counts are 16-bit: a clock that runs backwards (a load, a quick
    // restart) gives no rounds, and a due count below the rounds already
    // fired is no rounds either, never 65,535 of them.
    const float dueF = elapsed > 0.0f ? elapsed * static_cast<float>(mode->rateOfFire) * (1.0f / 60.0f) : 0.0f;
    const uint16_t due = dueF >= 65535.0f ? uint16_t{65535} : static_cast<uint16_t>(dueF);
    const uint16_t n = due > currentState.burstRounds ? static_cast<uint16_t>(due - currentState.burstRounds) : 0;
    // Overheating ends the burst, and the rounds due in this call are dropped.
    if (!CanFireFirearm(0)) {
        StopBurst();
        return;
    }
    for (uint16_t k = 0; k < n; ++k) {
        HvGameMessage* m = HvGameMessage::Create(kMsgRound);
        m->AddParam(HvLong::Create(objectId));
        m->AddParam(HvChar::Create(0));
        m->AddParam(HvFloat3::Create(muzzlePosition));
        m->AddParam(HvFloat3::Create(muzzleDirection));
        gun::Send(m, 255);
        currentState.lastShotTime = gun::Now();
    }
    // The sum is either due or the old count, so it cannot pass 65,535.
    currentState.burstRounds = static_cast<uint16_t>(currentState.burstRounds + n);
}

void SimGun::StopBurst()
{
    currentState.firing = 0;
    StopFiringEffects();
    HvGameMessage* m = HvGameMessage::Create(kMsgBurstStop);
    m->AddParam(HvLong::Create(objectId));
    gun::Send(m, 2);
}

// The sound emitter, the floor sound, the muzzle flash and the glow have no
// interface in this layer yet: the loop's state and the non-owning peers'
// firing flag are kept here.
void SimGun::StartFiringEffects()
{
    if (!IsLocallyOwned()) currentState.firing = 1;
    emitterPlaying = 1;
}

void SimGun::StopFiringEffects()
{
    if (!IsLocallyOwned()) currentState.firing = 0;
    emitterPlaying = 0;
}

// ---------------------------------------------------------------- hits

void SimGun::SendHit(uint32_t hitWord, uint8_t flags, const HvVector3& a, const HvVector3& b, const HvVector3& c)
{
    HvGameMessage* m = HvGameMessage::Create(kMsgHit);
    m->AddParam(HvLong::Create(objectId));
    m->AddParam(HvULong::Create(hitWord));
    m->AddParam(HvUChar::Create(flags));
    m->AddParam(HvFloat3::Create(a));
    m->AddParam(HvFloat3::Create(b));
    m->AddParam(HvFloat3::Create(c));
    // Gated to the server role, so a hit that several peers work out is posted by one of them.
    gun::Send(m, 1, true);
}

void SimGun::BulletHit(OrlSimController*, uint32_t hitWord, const HvVector3& hitPoint, const HvVector3& surface,
                       const HvVector3& shotDirection, float& power)
{
    power = 0.0f; // the gun stops every bullet
    // The flags byte tells what struck: 0x02 a bullet, 0x04 a blast, 0x08 a projectile.
    SendHit(hitWord, 0x02, hitPoint, surface, shotDirection);
}

void SimGun::BlastHit(OrlSimController*, bool stunOnly, uint32_t hitWord, const HvVector3& centre,
                      const HvVector3& towardsCentre)
{
    if (stunOnly) return;
    SendHit(hitWord, 0x04, centre, towardsCentre, towardsCentre);
}

void SimGun::ProjectileImpact(float, const HvVector3& point, const HvVector3& vector)
{
    SendHit(0, 0x08, point, vector, vector);
}

void SimGun::ApplyHit(OrlSimController* instigator, const OrlBlastProfile*, uint32_t zoneBits, bool, bool, bool,
                      bool, const OrlBlastVolume*, float, const HvVector3& origin, const HvVector3& direction, bool)
{
    // Passed on as a blast that is not stun only, so it is reported in each case, with the zone
    // bits as the hit word.
    BlastHit(instigator, false, zoneBits, origin, direction);
}
