// Manning a stationary gun (message 439): the soldier takes the gun's seat,
// direction, room and level, the gun's four trigger callbacks replace the
// firearm's, and the gun learns its operator. The gun (SimGun) fires; the
// soldier's trigger state follows the gun's firing flag.
#include <cmath>

#include "sim/HvGameObjectMgr.h"
#include "sim/human/SimHuman.h"
#include "sim/props/SimGun.h"
#include "scene/HvSimShape.h"

namespace {

SimGun* GunOf(OrlSimController* gun) { return dynamic_cast<SimGun*>(gun); }

} // namespace

// The hand weapon's firing ends first, even when the id then names no gun; in that case nothing
// else of the soldier changes.
void SimHuman::ManGunById(int32_t gunId)
{
    if (currentState.triggerHeld) {
        currentState.triggerHeld = 0;
        StopFiringEffects();
    }
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    SimGun* gun = GunOf(dynamic_cast<OrlSimController*>(objects ? objects->GetGameObject(gunId) : nullptr));
    if (!gun) return;
    SimHumanState& s = currentState;
    s.position = gun->GetManningPosition();
    InvalidateWorldBounds();
    if (bounds) bounds->SetWorldPosition(s.position);
    else worldCentre = s.position;
    // A zero mounting direction cannot be normalized, so +x stands in and yaw and pitch both come
    // out 0.
    HvVector3 d = gun->GetMountDirection();
    if (d.LengthSquared() > 0.0f) d.Normalize();
    else d = HvVector3(1.0f, 0.0f, 0.0f);
    s.bodyDirection = s.facing = d;
    s.heading = s.yaw = std::atan2(d.y, d.x);
    // atan2 answers from -pi to pi, while the state keeps yaw from 0 up to a full turn: direction
    // (0, -1, 0) gives -1.5708, stored as 4.7124.
    if (s.yaw < 0.0f) s.yaw = s.heading = s.yaw + 6.283185f;
    // Rounding in Normalize can leave z just past 1, where asin would give NaN.
    s.pitch = std::asin(d.z > 1.0f ? 1.0f : d.z < -1.0f ? -1.0f : d.z);
    if (HvSimLevel* gunLevel = gun->GetGunLevel()) level = centreLevel = gunLevel;
    if (HvSimRoom* gunRoom = gun->GetGunRoom()) SetRoom(gunRoom);
    // ProcessActionInput calls one of these four through the table.
    itemHandlers[kItemPress] = &SimHuman::GunTriggerPressed;
    itemHandlers[kItemHold] = &SimHuman::GunTriggerHeld;
    itemHandlers[kItemRelease] = &SimHuman::GunTriggerReleased;
    itemHandlers[kItemIdle] = &SimHuman::GunTriggerIdle;
    gunCallbacks = 1;
    // From here TurnAim limits the aim around the heading set above, and UpdateBodyTurn leaves
    // that heading alone.
    mannedGun = gun;
    gun->AttachOperator(*this);
}

void SimHuman::GunTriggerPressed()
{
    SimGun* gun = GunOf(mannedGun);
    if (!gun || !IsLocallyOwned()) return;
    if (!currentState.triggerHeld) gun->StartBurst();
    currentState.triggerHeld = gun->IsFiring() ? 1 : 0;
}

// Once the gun stops firing by itself the flag drops to 0, and further holds do nothing until a
// new press.
void SimHuman::GunTriggerHeld()
{
    SimGun* gun = GunOf(mannedGun);
    if (!gun || !IsLocallyOwned()) return;
    if (currentState.triggerHeld) gun->FireRounds();
    currentState.triggerHeld = gun->IsFiring() ? 1 : 0;
}

void SimHuman::GunTriggerReleased()
{
    SimGun* gun = GunOf(mannedGun);
    if (!gun || !IsLocallyOwned()) return;
    if (currentState.triggerHeld) gun->StopBurst();
    currentState.triggerHeld = gun->IsFiring() ? 1 : 0;
}

// A burst still running after the release is carried on from here.
void SimHuman::GunTriggerIdle()
{
    if (currentState.triggerHeld) GunTriggerHeld();
}
