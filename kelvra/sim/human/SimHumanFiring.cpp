// The soldier's firearm: a round spent, the firing sound and the muzzle
// flash, the fire mode, the reload's end, the trigger that turns into shots
// (one message 405 each, resolved by the simulation manager), and the weapon
// and body queries the manager, the AI and the firing code ask.
//
// Decided here:
// - Only the owning peer acts on the trigger, the fire mode and the reload;
//   the other peers follow messages 412 and 413 (a copy owned here ignores
//   them: its own change already holds).
// - A mode's rate of fire of 0 never divides: its interval is the default
//   interval, and rounds fall due only by the press (one at once).
// - A player's view aims the shots: for the human the simulation camera
//   follows, the aim frame turns onto the camera's aim point, the point
//   kCameraAimDistance along its look direction.
#include <cmath>
#include <limits>

#include "data/GunFile.h"
#include "data/InventoryItem.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvTypedValue.h"
#include "scene/nodes/HvNode.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/camera/SimCamera.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/IHumanEffects.h"
#include "sim/human/IHumanSounds.h"
#include "sim/human/SimHuman.h"
#include "sim/human/SimHumanFiring.h"

namespace {

constexpr uint16_t kMsgShot = 405;
constexpr uint16_t kMsgMagazine = 412;
constexpr uint16_t kMsgFireMode = 413;
constexpr uint16_t kMsgTriggerPressed = 414;
constexpr uint16_t kMsgTriggerReleased = 415;
constexpr uint8_t kGroup = 1;
constexpr uint8_t kReloading = 0x02;
constexpr int32_t kRightHandBone = 10;
constexpr int32_t kReferenceBone = 3;
// Far enough out that the small distance between camera and muzzle hardly changes the direction of
// a shot.
constexpr float kCameraAimDistance = 1000.0f;
constexpr float kReloadWaveHeight = 0.75f;
constexpr int32_t kAnyRoom = 0xFFFF;
// The spent case falls beside the soldier's feet.
const HvVector3 kCaseOffset(0.0f, -0.1f, 0.25f);

// The reload wave of each weapon type; none for 4 and 5.
const char* const kReloadWave[8] = {"w_m1911_rl.wav", "w_m16_rl.wav", "w_m24_rl.wav", "w_m24_rl.wav",
                                    nullptr,          nullptr,        "w_shtgn_rl.wav", "w_m16_rl.wav"};
const char* const kBoltWave = "w_m24_rl.wav";
const char* const kTriggerClick = "c_trigger.wav";

float Now()
{
    HvClock* clock = HvClock::Existing();
    return clock ? clock->gameTime : 0.0f;
}

float Step()
{
    HvClock* clock = HvClock::Existing();
    return clock ? clock->frameTime : 0.0f;
}

// Gives null for an empty slot as well as for another kind of item, so callers need a single check
// before using firearm members.
FirearmItem* AsFirearm(InventoryItem* item)
{
    return item && item->IsFirearm() ? static_cast<FirearmItem*>(item) : nullptr;
}

const GunFireMode* CurrentMode(const FirearmItem* gun) { return gun ? gun->GetFireMode(gun->GetCurrentFireMode()) : nullptr; }

bool HasRound(const FirearmItem* gun) { return gun->GetRounds(gun->GetCurrentMagazine()) > 0; }

const char* Wave(const HvFileName& name) { return name.CStr(); }

void Post(HvGameMessage* m)
{
    // Release gives up the creator's reference whether or not a router took the message, so
    // callers must not touch it after posting.
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, false);
    m->Release();
}

void PostToPeers(HvGameMessage* m)
{
    m->SetRecipientsRelation2(kGroup);
    Post(m);
}

} // namespace

float SimHuman::ShotInterval(const GunFireMode* mode)
{
    // FireDueRounds uses the same product of rate and scale, so this interval is the time in which
    // one more round falls due.
    if (!mode || mode->rateOfFire == 0) return SoldierFiring::kDefaultInterval;
    return SoldierFiring::kBaseInterval / (float(mode->rateOfFire) * SoldierFiring::kRateScale);
}

// ---- the firearm as seen and heard

const HvFileName* SimHuman::FireRound(int32_t itemIndex)
{
    FirearmItem* gun = AsFirearm(GetInventoryItem(itemIndex));
    if (!gun) return nullptr;
    // Spends the round and adds the recoil, so later shots are aimed with the kick. The start
    // sound returned belongs to the current mode and is null without one.
    gun->ConsumeRound();
    ++shooterDataA.shots;
    if (const GunFile* record = gun->GetGun()) movementBody.AddKick(record->recoil);
    const GunFireMode* mode = CurrentMode(gun);
    return mode ? &mode->startSound : nullptr;
}

// Plays and shows the firing without spending a round. TriggerPressed calls it on the owning peer
// before the first shots are posted.
void SimHuman::StartFiringEffects()
{
    FirearmItem* gun = AsFirearm(GetInventoryItem(currentState.itemIndex));
    if (!gun || !HasRound(gun)) return;
    // TriggerPressed ignores a copy owned elsewhere, so its held state is set here and cleared in
    // StopFiringEffects.
    if (!IsLocallyOwned()) currentState.triggerHeld = 1;
    const GunFireMode* mode = CurrentMode(gun);
    const GunFile* record = gun->GetGun();
    IHumanSounds* sounds = IHumanSounds::Installed();
    const float volume = IsPlayerControlled() ? SoldierFiring::kPlayerVolume : SoldierFiring::kOtherVolume;
    if (firingSound && sounds && mode) sounds->StartFiringSound(firingSound, Wave(mode->startSound), volume, mode->fullAuto != 0);

    IHumanEffects* effects = IHumanEffects::Installed();
    const int32_t type = gun->GetWeaponMotionType();
    // These types drop their case as firing starts. Types 2 and 3 wait for StopFiringEffects,
    // where type 3 also gets a delay for its bolt.
    if (type == 0 || type == 1 || type == 7) {
        const char* caseWave = sounds ? sounds->GetSpentCaseWave(floorMaterial) : nullptr;
        if (caseWave) sounds->PlayAt(caseWave, currentState.position + kCaseOffset, GetRoomId());
    }
    if (type == 0 || type == 1 || type == 7 || type == 2 || type == 3 || type == 6) {
        HvVector3 point;
        // Seen in first person the flash hangs on the weapon drawn before the
        // eye; the one on the hand is hidden with the body.
        void* flashOn = FlashHandle();
        if (effects && !effects->GetMuzzlePoint(flashOn, point)) point = HvVector3();
        const float interval = ShotInterval(mode);
        // A full-auto burst has no length known beforehand and asks for a fixed number of flashes;
        // other modes ask for the rounds of one pull.
        const uint32_t count = mode && mode->fullAuto ? SoldierFiring::kFullAutoFlashes : (mode ? mode->roundsPerPull : 0u);
        if (effects) effects->StartMuzzleFlash(flashOn, record ? record->muzzleFlashScale : 1.0f, count, interval, point);
    } else if (type == 5 && effects) {
        // Type 5 has no muzzle flash here but a blast to the rear: one effect at the rear point
        // and one further out along its direction.
        HvVector3 point, direction;
        effects->GetRearPoint(muzzleEffect, point, direction);
        effects->StartEffect(SoldierFiring::kRearBlastNear, point);
        effects->StartEffect(SoldierFiring::kRearBlastFar, point + direction * SoldierFiring::kRearBlastDistance);
    }
    ResetUpdateTime();
}

void SimHuman::StopFiringEffects()
{
    InventoryItem* item = GetInventoryItem(currentState.itemIndex);
    if (!IsLocallyOwned()) currentState.triggerHeld = 0;
    IHumanSounds* sounds = IHumanSounds::Installed();
    IHumanEffects* effects = IHumanEffects::Installed();
    FirearmItem* gun = AsFirearm(item);
    // The item in hand may no longer be a firearm when firing ends, so the sound and both muzzle
    // effects are stopped without asking for a type.
    if (!gun) {
        if (firingSound && sounds) sounds->StopFiringSound(firingSound);
        if (effects) {
            effects->StopMuzzleEffect(muzzleEffect, 0);
            if (viewModel) effects->StopMuzzleEffect(viewModel, 0);
        }
        return;
    }
    const GunFireMode* mode = CurrentMode(gun);
    const bool fullAuto = mode && mode->fullAuto;
    if (fullAuto && firingSound && sounds) {
        // The end sound belongs to a burst that is still being heard, so this is asked before the
        // firing sound is stopped.
        if (sounds->IsPlaying(firingSound))
            sounds->PlayAtFiringSound(firingSound, Wave(mode->endSound),
                                      IsPlayerControlled() ? SoldierFiring::kPlayerVolume : SoldierFiring::kOtherVolume);
        sounds->StopFiringSound(firingSound);
    }
    const int32_t type = gun->GetWeaponMotionType();
    float delay = 0.0f;
    bool delayed = false;
    if (type == 3) {
        if (firingSound && sounds) sounds->PlayAtFiringSound(firingSound, kBoltWave, SoldierFiring::kBoltVolume);
        delay = SoldierFiring::kBoltCaseDelay;
        delayed = true;
    }
    // Type 3 gets its case in every mode because of the bolt; the other types get one here after
    // full-auto fire alone.
    if ((type == 1 || type == 2 || type == 3 || type == 7) && (fullAuto || delayed)) {
        const char* caseWave = sounds ? sounds->GetSpentCaseWave(floorMaterial) : nullptr;
        if (caseWave) sounds->PlayAtAfter(caseWave, currentState.position + kCaseOffset, GetRoomId(), delay);
    }
    if (type != 4 && type != 5 && effects) {
        effects->StopMuzzleEffect(muzzleEffect, 1);
        if (viewModel) effects->StopMuzzleEffect(viewModel, 1);
    }
}

void SimHuman::UpdateItemSoundPosition()
{
    IHumanSounds* sounds = IHumanSounds::Installed();
    if (!firingSound || !sounds) return;
    HvVector3 point;
    GetItemPointA(&point, currentState.itemIndex);
    sounds->PlaceFiringSound(firingSound, point);
}

// mode is fetched before the switch, so a burst under way closes with the end sound of its own
// mode. The trigger stays held.
void SimHuman::CycleFireMode()
{
    if (!IsLocallyOwned()) return;
    FirearmItem* gun = AsFirearm(GetInventoryItem(currentState.itemIndex));
    if (!gun) return;
    const GunFireMode* mode = CurrentMode(gun);
    IHumanSounds* sounds = IHumanSounds::Installed();
    if (currentState.triggerHeld && mode && mode->fullAuto && firingSound && sounds && sounds->IsPlaying(firingSound)) {
        sounds->PlayAtFiringSound(firingSound, Wave(mode->endSound),
                                  IsPlayerControlled() ? SoldierFiring::kPlayerVolume : SoldierFiring::kOtherVolume);
        sounds->StopFiringSound(firingSound);
    }
    gun->NextFireMode();
    if (HvGameMessage* m = HvGameMessage::Create(kMsgFireMode)) {
        m->AddParam(HvLong::Create(GetObjectId()));
        m->AddParam(HvUChar::Create(gun->GetCurrentFireMode()));
        PostToPeers(m);
    }
}

void SimHuman::FinishReload()
{
    if (!IsLocallyOwned()) return;
    FirearmItem* gun = AsFirearm(GetInventoryItem(currentState.itemIndex));
    if (!gun) return;
    // The order matters: the magazine is chosen, its number read, and then it is set here with the
    // same values the peers receive.
    gun->SelectMagazine();
    // The magazine chosen travels, so that every peer makes the same move
    // (a shotgun's single round goes from it into magazine 0).
    const uint16_t magazine = gun->GetCurrentMagazine();
    const int32_t type = gun->GetWeaponMotionType();
    // A type outside the table plays no wave instead of reading past its end.
    const char* wave = type >= 0 && type < 8 ? kReloadWave[type] : nullptr;
    if (wave)
        if (IHumanSounds* sounds = IHumanSounds::Installed())
            sounds->PlayAt(wave, currentState.position + HvVector3(0.0f, 0.0f, kReloadWaveHeight), kAnyRoom);
    currentState.statusFlags &= uint8_t(~kReloading);
    const bool refill = HasUnlimitedAmmo();
    gun->SetCurrentMagazine(magazine, refill);
    if (HvGameMessage* m = HvGameMessage::Create(kMsgMagazine)) {
        m->AddParam(HvLong::Create(GetObjectId()));
        m->AddParam(HvUShort::Create(magazine));
        m->AddParam(HvBool::Create(refill));
        PostToPeers(m);
    }
}

void SimHuman::SetMagazineFromPeer(uint16_t magazine, bool refill)
{
    if (IsLocallyOwned()) return;
    if (FirearmItem* gun = AsFirearm(GetInventoryItem(currentState.itemIndex))) gun->SetCurrentMagazine(magazine, refill);
}

void SimHuman::SetFireModeFromPeer(uint8_t mode)
{
    if (IsLocallyOwned()) return;
    if (FirearmItem* gun = AsFirearm(GetInventoryItem(currentState.itemIndex))) gun->SetFireMode(mode);
}

void SimHuman::ReleaseTrigger()
{
    // There is no ownership check here; TriggerHeld, TriggerReleased and TriggerPressed make it
    // before control can get this far.
    currentState.triggerHeld = 0;
    StopFiringEffects();
    if (HvGameMessage* m = HvGameMessage::Create(kMsgTriggerReleased)) {
        m->AddParam(HvLong::Create(GetObjectId()));
        PostToPeers(m);
    }
}

// ---- the trigger

void SimHuman::TriggerPressed()
{
    // A second press while the trigger is held is ignored, which keeps the round count of the pull
    // in progress.
    if (!IsLocallyOwned() || currentState.triggerHeld) return;
    const int32_t index = currentState.itemIndex;
    FirearmItem* gun = AsFirearm(GetInventoryItem(index));
    const bool boltOpen = gun && gun->GetWeaponMotionType() == 3 && motion && !motion->boltReady;
    // An empty or busy weapon, or an open bolt, clicks for the player. A press that comes too soon
    // after the last shot, below, is dropped without a sound.
    if (!CanFireFirearm(index) || boltOpen) {
        if (IsPlayerControlled())
            if (IHumanSounds* sounds = IHumanSounds::Installed())
                sounds->PlayInterfaceSound(kTriggerClick, SoldierFiring::kTriggerClickVolume);
        return;
    }
    const float now = Now();
    if (now - currentState.lastShotTime < ShotInterval(CurrentMode(gun))) return;
    currentState.triggerHeld = 1;
    // The press is dated one frame back, so the time since the last frame counts towards the
    // rounds due.
    currentState.triggerTime = now - Step();
    currentState.shotCounter = SoldierFiring::kMinimumCount;
    // The effects and the press message go first, because FireDueRounds may release the trigger at
    // once; the peers then get press and release in the right order.
    StartFiringEffects();
    if (HvGameMessage* m = HvGameMessage::Create(kMsgTriggerPressed)) {
        m->AddParam(HvLong::Create(GetObjectId()));
        PostToPeers(m);
    }
    FireDueRounds(gun, index);
}

void SimHuman::TriggerHeld()
{
    if (!IsLocallyOwned() || !currentState.triggerHeld) return;
    FireDueRounds(AsFirearm(GetInventoryItem(currentState.itemIndex)), currentState.itemIndex);
}

void SimHuman::TriggerReleased()
{
    if (!IsLocallyOwned() || !currentState.triggerHeld) return;
    FirearmItem* gun = AsFirearm(GetInventoryItem(currentState.itemIndex));
    // Rounds that fell due before the release are still fired.
    FireDueRounds(gun, currentState.itemIndex);
    const GunFireMode* mode = CurrentMode(gun);
    // Only full-auto fire stops with the finger. Another mode keeps the trigger held until its
    // roundsPerPull are out, and TriggerIdle carries that on in later frames. The state is read
    // again because firing may already have released it.
    if (currentState.triggerHeld && mode && mode->fullAuto) ReleaseTrigger();
}

void SimHuman::TriggerIdle()
{
    // Called with the trigger up, so triggerHeld set here means a pull that still has rounds to
    // fire; an automatic reload waits until it is over.
    if (currentState.triggerHeld) TriggerHeld();
    else CheckAutoReload();
}

// Gives the rotation that takes the x axis onto the line of fire; FireDueRounds turns the body's
// aim direction by it.
HvQuaternion SimHuman::AimFrame()
{
    const HvVector3 forward(1.0f, 0.0f, 0.0f);
    HvVector3 aim = currentState.facing;
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    SimCamera* camera = sim ? sim->GetCamera() : nullptr;
    if (camera && camera->Target() == this) {
        HvVector3 start;
        GetMuzzlePosition(&start, currentState.itemIndex);
        // The line runs from the muzzle to the camera's aim point, so shots meet what the view is
        // centred on although the two start apart.
        const HvVector3 toAim = camera->position + camera->lookDirection * kCameraAimDistance - start;
        if (toAim.LengthSquared() > 0.0f) aim = toAim;
    }
    HvQuaternion frame;
    if (aim.LengthSquared() > 0.0f) {
        aim.Normalize();
        frame.FromTwoVectors(forward, aim);
    }
    return frame;
}

// Works out how many rounds should have left since the press and posts those not yet counted in
// shotCounter. This keeps the rate of fire independent of the frame rate: a long frame fires
// several rounds at once.
void SimHuman::FireDueRounds(FirearmItem* item, int32_t itemIndex)
{
    const GunFireMode* mode = CurrentMode(item);
    if (!mode) return;
    // Rounds due since the press; a clock that ran back gives the first.
    const double elapsed = double(Now()) - double(currentState.triggerTime);
    const double rounds = elapsed > 0.0 ? std::floor(elapsed * mode->rateOfFire * SoldierFiring::kRateScale) : 0.0;
    // The limit is applied before the conversion, since a double too large for the integer has no
    // defined result. At 10 rounds a second, 0.25 seconds give 2, plus the round of the press
    // makes 3; with 1 already counted, 2 are fresh.
    int64_t due = (rounds < double(std::numeric_limits<int32_t>::max()) ? int64_t(rounds) : int64_t(INT32_MAX)) + 1;
    bool release = false;
    // A burst of 3 stops at 3 however long the frame was, and the pull then ends by itself.
    if (!mode->fullAuto && due >= mode->roundsPerPull) {
        due = mode->roundsPerPull;
        release = true;
    }
    int64_t fresh = due - int64_t(currentState.shotCounter);
    if (fresh < 0) fresh = 0;
    const uint16_t loaded = item->GetRounds(item->GetCurrentMagazine());
    // An empty magazine ends the pull in any mode.
    if (loaded == 0) release = true;
    if (fresh > loaded) fresh = loaded;
    if (fresh > SoldierFiring::kMinimumCount) {
        // One frame serves all the rounds of this call, while the aim direction and the muzzle are
        // asked for again for each round.
        const HvQuaternion frame = AimFrame();
        for (int64_t k = 0; k < fresh; ++k) {
            HvVector3 local;
            movementBody.GetAimDirection(local);
            HvVector3 direction;
            frame.RotateVector(direction, local);
            HvVector3 start;
            GetMuzzlePosition(&start, itemIndex);
            HvGameMessage* m = HvGameMessage::Create(kMsgShot);
            if (!m) break;
            m->AddParam(HvLong::Create(GetObjectId()));
            m->AddParam(HvChar::Create(int8_t(itemIndex)));
            m->AddParam(HvFloat3::Create(start));
            m->AddParam(HvFloat3::Create(direction));
            const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
            // A shot goes to the local player alone; peers learn of the firing through the press
            // and release messages.
            m->SetRecipient(int8_t(rules ? rules->GetLocalPlayer() : HvGameMessage::LocalPlayer()));
            Post(m);
            currentState.lastShotTime = Now();
        }
    }
    currentState.shotCounter = uint16_t(currentState.shotCounter + fresh);
    // Released last, so the release message follows the shots it ends.
    if (release) ReleaseTrigger();
}

// ---- weapon and body queries

namespace {

bool WithinGrace(const SimHumanState& s)
{
    // A soldier just killed may still fire or throw until kGraceTime has passed, so an action
    // begun before the death is not lost.
    return !s.IsDead() || Now() - s.deathTime <= SoldierFiring::kGraceTime;
}

} // namespace

bool SimHuman::CanFireCountedWeapon(int32_t i)
{
    const InventoryItem* item = GetInventoryItem(i);
    // The kind check comes first because the cast below is valid for counted items alone.
    if (!item || !item->IsThrownItem()) return false;
    return static_cast<const CountedItem*>(item)->count > SoldierFiring::kMinimumCount && WithinGrace(currentState);
}

bool SimHuman::CanUseHandHeld(int32_t i)
{
    const InventoryItem* item = GetInventoryItem(i);
    if (!item || !item->IsHandHeldItem()) return false;
    return static_cast<const CountedItem*>(item)->count > SoldierFiring::kMinimumCount && WithinGrace(currentState);
}

bool SimHuman::CanFireFirearm(int32_t i)
{
    const FirearmItem* gun = AsFirearm(GetInventoryItem(i));
    if (!gun || !HasRound(gun)) return false;
    const GunFireMode* mode = CurrentMode(gun);
    // A rate of 0 counts as unable to fire, so TriggerPressed ends in the click and does not reach
    // FireDueRounds.
    if (!mode || mode->rateOfFire == 0) return false;
    if (!WithinGrace(currentState)) return false;
    if (holdActive) return false; // stunned
    // For a copy owned elsewhere the answer ends here; the motion and steadiness checks below are
    // for the owning peer.
    if (!IsLocallyOwned()) return true;
    // The motion's three busy states: a reload, an item switch, a
    // whole-body action.
    if (motion && (motion->reloadActive || motion->switchActive || motion->fullBodyBusy)) return false;
    if (QueryStateB()) return movementBody.IsSteady();
    return true;
}

HvVector3* SimHuman::GetMuzzlePosition(HvVector3* out, int32_t i)
{
    *out = IsAIControlled() ? aimPoint : headPoint;
    const FirearmItem* gun = AsFirearm(GetInventoryItem(i));
    // Facing +x, the cross product gives (0, -1, 0), so the start moves by -0.3 in y and 0.1 down.
    if (gun && gun->GetWeaponMotionType() == 5) {
        // A shoulder tube fires from beside the head: 0.3 to the right.
        const HvVector3 right = currentState.bodyDirection.Cross(HvVector3(0.0f, 0.0f, 1.0f));
        *out = *out + right * 0.3f - HvVector3(0.0f, 0.0f, 0.1f);
    }
    return out;
}

// Undoes the packing of a hit code: the offset is turned by the bone's rotation, added to the
// bone's place, turned by the body's rotation and moved to the soldier's position. Swapping the
// two turns would put the point elsewhere.
HvVector3* SimHuman::GetHitPosition(HvVector3* out, uint32_t hitCode)
{
    HvVector3 offset, bonePosition, turned, body;
    HvQuaternion boneRotation;
    DecodeHitOffset(offset, hitCode);
    BonePose(int32_t(GetHitBone(hitCode)), bonePosition, boneRotation);
    if (BoundsDirty()) UpdateWorldBounds();
    boneRotation.RotateVector(turned, offset);
    bodyRotation.RotateVector(body, bonePosition + turned);
    *out = currentState.position + body;
    return out;
}

HvVector3* SimHuman::GetReferencePoint(HvVector3* out)
{
    GetBoneWorldPosition(*out, kReferenceBone);
    return out;
}

bool SimHuman::WeaponModelPoint(const char* pointName, HvVector3& out)
{
    HvVector3 point;
    HvQuaternion unused;
    // On failure out is left alone, and the two callers below put aimPoint there instead.
    if (!handModel || !GetInventoryItem(currentState.itemIndex) || !GetNamedPoint(handModel, HvString(pointName), point, unused))
        return false;
    // The hand model sits on the right hand, in body space.
    HvVector3 handPosition, turned, body;
    HvQuaternion handRotation;
    BonePose(kRightHandBone, handPosition, handRotation);
    if (BoundsDirty()) UpdateWorldBounds();
    handRotation.RotateVector(turned, point);
    bodyRotation.RotateVector(body, handPosition + turned);
    out = currentState.position + body;
    return true;
}

HvVector3* SimHuman::GetWeaponEffectPosition(HvVector3* out, int32_t)
{
    // The index is not used: the point comes from the hand model of the current item.
    if (!WeaponModelPoint("MuzzleFlashPoint", *out)) *out = aimPoint;
    return out;
}

HvVector3* SimHuman::GetBrassEjectionPoint(HvVector3* out)
{
    if (!WeaponModelPoint("BrassEjectionPoint", *out)) *out = aimPoint;
    return out;
}

bool SimHuman::IsTracerRound(int32_t i)
{
    if (debugMode8086) return true;
    const FirearmItem* gun = AsFirearm(GetInventoryItem(i));
    const GunFile* record = gun ? gun->GetGun() : nullptr;
    if (!record || record->tracerFrequency <= 0) return false;
    // With a capacity of 30 and a frequency of 5, 30 and 25 rounds left give 0 and 5 spent, both
    // tracers; 26 left gives 4 and none. The check above keeps a frequency of 0 out of the
    // division.
    const uint16_t spent = uint16_t(gun->GetMagazineCapacity() - gun->GetRounds(gun->GetCurrentMagazine()));
    return spent % record->tracerFrequency == 0;
}

// Unlike the other FireRound, this one spends nothing; it draws the trace of a round that
// IsTracerRound picks.
void SimHuman::FireRound(int32_t i, const HvVector3& direction)
{
    if (!IsTracerRound(i)) return;
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (!sim) return;
    HvVector3 start;
    GetWeaponEffectPosition(&start, i);
    sim->TraceShot(room, start, direction, this);
}

void SimHuman::EmitHeadEffect()
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    SimCamera* camera = sim ? sim->GetCamera() : nullptr;
    // In first person the camera sits at this soldier's own head, where the effect would fill the
    // view.
    if (camera && camera->mode == SimCamera::kFirstPerson && camera->Target() == this) return;
    IHumanEffects* effects = IHumanEffects::Installed();
    if (!effects) return;
    // Just in front of the head bone (7): the head-effect offset, a
    // twentieth of a unit forward along the bone's own axis.
    constexpr int32_t kHeadBone = 7;
    HvVector3 head, turned;
    GetBoneWorldPosition(head, kHeadBone);
    BoneFrameToWorld(turned, SoldierFiring::kHeadEffectOffset * 0.05f, kHeadBone);
    effects->EmitHeadEffect(head + turned, currentState.facing);
}
