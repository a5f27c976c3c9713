// The small requests through which the AI, the motion code and the
// simulation manager make a soldier do something or ask about it: motion
// requests, the motion reset, the automatic reload, the unlimited-ammunition
// test, the state flag of message 345, the light, the face-texture swap and
// the held device.
#include <cmath>

#include "data/ActorFile.h"
#include "data/InventoryItem.h"
#include "foundation/HvRandom.h"
#include "foundation/HvStrMgr.h"
#include "foundation/HvStringTable.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "scene/HvSimShape.h"
#include "scene/rooms/HvSceneNode.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/IHumanEffects.h"
#include "sim/human/ISimHumanTeams.h"
#include "sim/human/SimHuman.h"
#include "sim/human/SimHumanFiring.h"
#include "sim/props/SimDoor.h"
#include "sim/props/SimManipulatableObject.h"
#include "world/HvSimLevel.h"
#include "world/HvSimScene.h"

namespace {

constexpr uint16_t kMsgStateFlag = 345;
constexpr uint8_t kServerGroup = 1;
constexpr uint8_t kReloadRequest = 0x02;
// The use key's bit of statusFlags.
constexpr uint8_t kUsePressed = 0x08;
// Bit 3 of a door's flags: the motion code's second door flag.
constexpr uint8_t kDoorSecondFlag = 0x08;
// The on-screen notice of a locked door: its message, table and entry.
constexpr uint16_t kMsgScreenNotice = 103;
constexpr int32_t kLockedDoorTable = 38;
constexpr uint32_t kLockedDoorEntry = 578;
// The face textures: B stays up to 0.3 s, A up to 5 s.
constexpr float kFaceBTime = 0.3f;
constexpr float kFaceATime = 5.0f;

// With no clock installed the time reads as 0, so callers need no null check of their own.
float Now()
{
    HvClock* clock = HvClock::Existing();
    return clock ? clock->gameTime : 0.0f;
}

// Gives null both for an empty hand and for an item that is no firearm, which lets callers cover
// the two cases with one test.
const FirearmItem* FirearmOf(const InventoryItem* item)
{
    return item && item->IsFirearm() ? static_cast<const FirearmItem*>(item) : nullptr;
}

} // namespace

void SimHuman::SetRequestedMotionB(int32_t motionIndex)
{
    // An index that fails the check becomes request 0 instead of being ignored, so a bad call also
    // wipes out an earlier request.
    requestedMotionB = HumanMotion::IsValidMotionIndex(motionIndex) ? uint32_t(motionIndex) : 0;
}

// Position, heading and the item in hand stay as they are; only movement, the flag words and the
// zoom are reset. Target and current field of view are set together, so no zoom is left in
// progress.
void SimHuman::ResetMotionState()
{
    currentState.velocity = HvVector3();
    currentState.turnRates = HvVector3();
    currentState.actionFlags = 0;
    currentState.statusFlags = 0;
    runIntent = 0;
    currentState.targetFieldOfView = SimHumanState::kDefaultFieldOfView;
    currentState.fieldOfView = SimHumanState::kDefaultFieldOfView;
}

bool SimHuman::HasItemInHand()
{
    return inventory.GetSlotCount() > 0 && GetInventoryItem(currentState.itemIndex) != nullptr;
}

// This only raises the request and moves no rounds itself. It runs for a locally owned soldier
// with the option on, and looks at the current magazine alone.
void SimHuman::CheckAutoReload()
{
    if (!IsLocallyOwned() || !SoldierFiring::autoReload) return;
    const FirearmItem* gun = FirearmOf(GetInventoryItem(currentState.itemIndex));
    if (!gun || gun->GetRounds(gun->GetCurrentMagazine()) > 0) return;
    currentState.statusFlags |= kReloadRequest;
    reloadRequest = 1;
}

// Three independent grounds are tried in turn: the global switches, then the weapon and game
// settings, then the soldier's team. Failing the weapon test does not end the matter: an AI
// soldier with a weapon of kind 4 can still qualify through the last one.
bool SimHuman::HasUnlimitedAmmo()
{
    if (arcadeMode || SoldierFiring::unlimitedAmmo) return true;
    const FirearmItem* gun = FirearmOf(GetInventoryItem(currentState.itemIndex));
    if (gun) {
        const int32_t kind = gun->GetWeaponMotionType();
        if (kind != 4 && kind != 5 && SoldierFiring::difficulty == 0 &&
            (SoldierFiring::stateModeOne || SoldierFiring::gameType == 2))
            return true;
    }
    // An AI soldier outside the player's fire teams never runs dry.
    ISimHumanTeams* teams = ISimHumanTeams::Installed();
    bool notPlayerTeam = false;
    // The lookup fills notPlayerTeam, so it has to stand before the flag in this chain. A soldier
    // it does not find counts as limited.
    return teams && IsAIControlled() && teams->FindSoldier(companyIndex, platoonIndex, teamIndex, memberIndex, notPlayerTeam) &&
           notPlayerTeam;
}

bool SimHuman::HasLowVoiceType() const { return actorRecord && actorRecord->voiceType <= 2; }

// The flag is not written here: the change goes out as a message, and stateFlag keeps its old
// value when this returns. Asking for the value already held sends nothing.
void SimHuman::RequestStateFlag(bool value)
{
    if ((currentState.stateFlag != 0) == value) return;
    HvGameMessage* m = HvGameMessage::Create(kMsgStateFlag);
    if (!m) return;
    m->AddParam(HvLong::Create(GetObjectId()));
    m->AddParam(HvBool::Create(value));
    m->SetRecipientsRelation1(kServerGroup);
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(kServerGroup, m, false);
    m->Release();
}

void SimHuman::SetLight(bool on)
{
    // A disabled soldier whose light burns has it put out by any call, even one that asks for it
    // on.
    if (IsDisabled() && lightOn) on = false;
    if ((lightOn != 0) == on) return;
    IHumanEffects* effects = IHumanEffects::Installed();
    if (on) {
        lightOn = 1;
        static const float kValues[8] = {0.1f, 0.0f, 0.0f, 50.0f, 20.0f, 0.1f, 0.1f, 1.0f};
        // lightOn is set even when no effect can be made, so lightEffect may be null while the
        // light counts as on. Test the handle before using it.
        lightEffect = effects ? effects->CreateLight(displayNode, "general_type04", HvVector3(0.0f, 0.0f, 1.0f), kValues)
                              : nullptr;
        if (effects && lightEffect) effects->SwitchLight(lightEffect, true);
    } else {
        lightOn = 0;
        if (effects && lightEffect) {
            effects->SwitchLight(lightEffect, false);
            effects->ReleaseLight(lightEffect);
        }
        lightEffect = nullptr;
    }
}

void SimHuman::UpdateFaceTexture()
{
    const float now = Now();
    if (now <= nextBlinkTime) return;
    eyesClosed = eyesClosed ? 0 : 1;
    ShowFace(eyesClosed ? blinkFaceTexture : faceTexture);
    // eyesClosed has already been flipped, so the delay belongs to the face now showing. Closing
    // at 10.0 with a draw of 0.2 reopens the eyes after 10.2, and the next closing then follows
    // within 5 seconds.
    nextBlinkTime = now + g_HvRandom.RangeFloat(0.0f, eyesClosed ? kFaceBTime : kFaceATime);
}

void SimHuman::ReleaseHeldDevice()
{
    devicePlaced = 0;
    if (motion) {
        motion->CloseItemView();
        motion->itemUseBActive = 0;
        motion->itemUseBPlaced = 0;
    }
    placedDeviceId = -1;
}

// ---- vehicle seats and levels

void SimHuman::SetLevel(HvSimLevel* newLevel)
{
    // A null level leaves the old level and rooms in force.
    if (!newLevel) return;
    level = centreLevel = headLevel = newLevel;
    if (newLevel->room && newLevel->room != room) SetRoom(newLevel->room);
    // Copied after SetRoom so that both follow the new room; UpdateCameraPoints later finds each
    // one from its own point.
    viewRoom = cameraRoom = room;
}

// Places the soldier in the seat and turns the body with it. With keepLook false the look also
// turns by as much as the seat has turned since the last call; with true the look stays and only
// the seat's angles are recorded.
void SimHuman::SetSeatTransform(const HvQuaternion& rotation, const HvVector3& position, bool keepLook)
{
    SimHumanState& s = currentState;
    seatRotation = rotation;
    rotation.RotateVector(seatFacing, HvVector3(1.0f, 0.0f, 0.0f));
    s.position = position;
    InvalidateWorldBounds();
    if (bounds) bounds->SetWorldPosition(position);
    else worldCentre = position;
    HvVector3 flat(seatFacing.x, seatFacing.y, 0.0f);
    // A seat facing straight up or down has no flat direction; the body then keeps its last one,
    // and a zero vector is never normalized.
    if (flat.LengthSquared() > 0.0f) {
        flat.Normalize();
        s.bodyDirection = flat;
        s.ComputeHeadingFromDirection();
    }
    const float heading = std::atan2(seatFacing.y, seatFacing.x);
    // Rounding can push a unit vector's z slightly past 1, for which asin would return NaN and
    // spoil the pitch.
    const float z = seatFacing.z > 1.0f ? 1.0f : seatFacing.z < -1.0f ? -1.0f : seatFacing.z;
    const float pitch = -std::asin(z); // the state's pitch is positive downwards
    if (!keepLook) {
        // Wrapping also absorbs the jump of atan2 at half a turn. If the heading goes from 3.1 to
        // -3.1, the difference is -6.2; a yaw of 1.0 becomes -5.2 and then 1.083, the true small
        // turn. fmod keeps the sign, hence the correction below.
        float yaw = std::fmod(s.yaw + (heading - seatHeading), 6.283185f);
        if (yaw < 0.0f) yaw += 6.283185f;
        s.yaw = yaw;
        float p = s.pitch + (pitch - seatPitch);
        s.pitch = p > SimHumanState::kPitchLimit ? SimHumanState::kPitchLimit
                  : p < -SimHumanState::kPitchLimit ? -SimHumanState::kPitchLimit
                                                     : p;
        s.ComputeFacingFromAngles();
    }
    // Stored in both modes, as the next call measures its turn from here. Without this on
    // boarding, the first seat movement would swing the look by the difference from an older seat.
    seatHeading = heading;
    seatPitch = pitch;
    if (displayNode) {
        displayNode->SetPosition(position);
        displayNode->SetRotation(rotation);
    }
}

void SimHuman::EnterVehicleSeat(const HvVector3& seatPosition, const HvQuaternion& seatTurn, HvSimLevel* seatLevel,
                                int32_t id, int32_t seat)
{
    inVehicle = 1;
    vehicleId = id;
    seatIndex = seat;
    SetLevel(seatLevel);
    // The look is kept on boarding, since the stored seat angles do not yet belong to this seat.
    SetSeatTransform(seatTurn, seatPosition, true);
    if (motion) motion->SetPosture(3);
    currentState.actionFlags &= uint16_t(~0x30); // running and shuffling
    currentState.statusFlags &= uint8_t(~0x01);
    if (!cameraDetached) currentState.actionFlags &= uint16_t(~0x0F);
}

void SimHuman::LeaveVehicleSeat(const HvVector3& position, const HvVector3& forward, HvSimLevel* newLevel)
{
    SimHumanState& s = currentState;
    inVehicle = 0;
    vehicleId = -1;
    seatIndex = -1;
    // Left standing, the soldier drives nothing: a driver who boards another
    // vehicle as a passenger must not keep the driver's pose.
    driving = 0;
    seatRotation = HvQuaternion();
    SetLevel(newLevel);
    s.position = position;
    InvalidateWorldBounds();
    if (bounds) bounds->SetWorldPosition(position);
    else worldCentre = position;
    // A forward vector with no horizontal part leaves the body direction unchanged.
    HvVector3 flat(forward.x, forward.y, 0.0f);
    if (flat.LengthSquared() > 0.0f) {
        flat.Normalize();
        s.bodyDirection = flat;
        s.ComputeHeadingFromDirection();
    }
    if (motion) motion->SetPosture(0);
    UpdateUprightFrame();
    if (displayNode) {
        displayNode->SetPosition(position);
        // Out of the seat the node takes the soldier's own rotation again, where SetSeatTransform
        // gave it the seat's.
        displayNode->SetRotation(bodyRotation);
    }
    UpdateRoom(room);
}

// ---- the use key and climbs

int32_t SimHuman::FindClimb()
{
    // Looks for a ledge ahead and returns its climb kind, or 0 for none. motion->climbHeight is
    // written only on success, so StartClimb should follow directly.
    HvSimScene* scene = HvSimScene::Get();
    if (!scene || !level) return 0;
    const HvVector3& p = currentState.position;
    float ground = 0.0f;
    const HvFloorTriangle* triangle = nullptr;
    if (!level->GetFloorHeightAt(p, ground, triangle)) return 0;
    const HvVector3 reference = p + centreOffset;
    // The nearer distance is tried first and wins if both would do.
    for (float distance : {0.8f, 1.0f}) {
        HvVector3 probe = reference + currentState.bodyDirection * distance;
        // The probe is raised to the greatest height that can be climbed, measured from the feet.
        probe.z = p.z + 1.2f;
        HvSimLevel* probeLevel = scene->FindLevelAtPoint(probe);
        float floor = 0.0f;
        if (!probeLevel || !probeLevel->GetFloorHeightAt(probe, floor, triangle)) continue;
        // Measured from the floor under the soldier, not from its position.
        const float h = floor - ground;
        int32_t kind = 0;
        float climbHeight = 0.0f;
        // climbHeight is what remains above the kind's base height. Ground at 2.0 and a ledge at
        // 3.15 give h 1.15, kind 1 and 0.15; h 0.9 gives kind 2 and 0.1. At the lower limit of
        // 0.79 the remainder is -0.01.
        if (h >= 1.0f && h <= 1.2f) {
            kind = 1;
            climbHeight = h - 1.0f;
        } else if (h >= 0.79f && h < 1.0f) {
            kind = 2;
            climbHeight = h - 0.8f;
        }
        if (kind == 0) continue;
        const HvVector3 flatProbe(probe.x, probe.y, p.z);
        const HvVector3 half = p + (flatProbe - p) * 0.5f;
        // Both segments run level at foot height. A wall across either rejects this distance only,
        // and the loop goes on.
        if (HvSimLevel::SegmentCrossesWalls(p, half, room, level) || HvSimLevel::SegmentCrossesWalls(p, flatProbe, room, level))
            continue;
        if (motion) motion->climbHeight = climbHeight;
        return kind;
    }
    return 0;
}

void SimHuman::StartClimb(int32_t kind)
{
    climbing = 1;
    if (motion) motion->StartClimb(kind);
}

void SimHuman::Use()
{
    // Not while the motion code is busy or a use motion runs.
    if (motion && (motion->fullBodyBusy || motion->actionAActive || motion->actionBActive)) return;
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlSimController* target = sim ? sim->FindUsableObject(*this, SoldierFiring::kUseDistance) : nullptr;
    const int32_t stance = motion ? motion->posture : 0;
    // Without a target, or in a posture other than 0 or 1, the key looks for a climb instead.
    if (!target || (stance != 0 && stance != 1)) {
        if (!climbing) {
            const int32_t kind = FindClimb();
            if (kind != 0) StartClimb(kind);
        }
        return;
    }
    if (target->IsDoor()) {
        UseDoor(*target);
        return;
    }
    if (auto* device = target->IsManipulatable() ? dynamic_cast<SimManipulatableObject*>(target) : nullptr) {
        UseManipulatable(*device, stance);
        return;
    }
    // Whatever is neither door nor manipulatable object has no motion to wait for, so its use
    // message goes out now.
    HvGameMessage* m = HvGameMessage::Create(422);
    if (!m) return;
    m->AddParam(HvLong::Create(GetObjectId()));
    m->AddParam(HvLong::Create(target->GetObjectId()));
    m->SetRecipientsRelation2(kServerGroup);
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, false);
    m->Release();
}

void SimHuman::UseDoor(OrlSimController& target)
{
    auto* door = dynamic_cast<SimDoor*>(&target);
    // A door not placed yet has no state record: it reads as shut and open to use.
    const uint8_t flags = door && door->HasState() ? door->State().flags : 0;
    if (!(flags & SimDoorState::kLocked)) {
        // The door motion's end sends the use target (422).
        workedObjectId = static_cast<uint32_t>(target.GetObjectId());
        // A door motion already requested or running is not started again.
        if (motion && !motion->actionARequested && !motion->actionAActive) {
            motion->actionARequested = 1;
            motion->actionAUnlock = (flags & kDoorSecondFlag) != 0 ? 1 : 0;
        }
        return;
    }
    // A locked door: the local player's soldier, pressing on, is told so.
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    // AI soldiers and other players' soldiers stop here, so a locked door shows them no notice.
    if (!sim || sim->GetSubjectId() != GetObjectId() || !(currentState.statusFlags & kUsePressed)) return;
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    // Created only if there is a router, so the one null test below covers both.
    HvGameMessage* m = router ? HvGameMessage::Create(kMsgScreenNotice) : nullptr;
    if (!m) return;
    const uint8_t local = HvGameMessage::LocalPlayer();
    HvWString text;
    // If the table is not found the notice still goes out, with empty text.
    if (const HvStrMgr* strings = HvStrMgr::Get())
        if (const HvStringTable* table = strings->GetTable(kLockedDoorTable)) text = table->GetText(kLockedDoorEntry);
    m->AddParam(HvChar::Create(static_cast<int8_t>(local)));
    m->AddParam(HvChar::Create(0));
    m->AddParam(HvUIStr::Create(text));
    m->AddParam(HvChar::Create(0));
    m->SetRecipient(static_cast<int8_t>(local));
    router->Post(m, false);
    m->Release();
}

void SimHuman::UseManipulatable(SimManipulatableObject& device, int32_t stance)
{
    // Set before either branch, so the object is on record whether the use ends with a motion or
    // at once.
    workedObjectId = static_cast<uint32_t>(device.GetObjectId());
    const int32_t use = device.OperatingMotionFor(stance);
    // The index must fit the motion table; a negative one, or a soldier without motion code, falls
    // through to immediate use.
    if (motion && use >= 0 && use < SimManipulatableObject::kMotionTableSize) {
        // The motion's end sends the use target (422).
        motion->RequestObjectiveAction(use, device.operatingTime);
        return;
    }
    // An object without a use motion is used at once.
    CompleteObjectAction();
}
