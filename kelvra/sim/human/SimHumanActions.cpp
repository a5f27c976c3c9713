// The small requests through which the AI, the motion code and the
// simulation manager make a soldier do something or ask about it: motion
// requests, the motion reset, the automatic reload, the unlimited-ammunition
// test, the state flag of message 345, the light, the face-texture swap and
// the held device.
#include "data/ActorFile.h"
#include "data/InventoryItem.h"
#include "foundation/HvRandom.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/IHumanEffects.h"
#include "sim/human/ISimHumanTeams.h"
#include "sim/human/SimHuman.h"
#include "sim/human/SimHumanFiring.h"

namespace {

constexpr uint16_t kMsgStateFlag = 345;
constexpr uint8_t kServerGroup = 1;
constexpr uint8_t kReloadRequest = 0x02;
// The face textures: B stays up to 0.3 s, A up to 5 s.
constexpr float kFaceBTime = 0.3f;
constexpr float kFaceATime = 5.0f;

float Now()
{
    HvClock* clock = HvClock::Existing();
    return clock ? clock->gameTime : 0.0f;
}

const FirearmItem* FirearmOf(const InventoryItem* item)
{
    return item && item->IsFirearm() ? static_cast<const FirearmItem*>(item) : nullptr;
}

} // namespace

void SimHuman::SetRequestedMotionB(int32_t motionIndex)
{
    requestedMotionB = HumanMotion::IsValidMotionIndex(motionIndex) ? uint32_t(motionIndex) : 0;
}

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

void SimHuman::CheckAutoReload()
{
    if (!IsLocallyOwned() || !SoldierFiring::autoReload) return;
    const FirearmItem* gun = FirearmOf(GetInventoryItem(currentState.itemIndex));
    if (!gun || gun->GetRounds(gun->GetCurrentMagazine()) > 0) return;
    currentState.statusFlags |= kReloadRequest;
    reloadRequest = 1;
}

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
    return teams && IsAIControlled() && teams->FindSoldier(companyIndex, platoonIndex, teamIndex, index, notPlayerTeam) &&
           notPlayerTeam;
}

bool SimHuman::HasLowVoiceType() const { return actorRecord && actorRecord->voiceType <= 2; }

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
    if (IsDisabled() && lightOn) on = false;
    if ((lightOn != 0) == on) return;
    IHumanEffects* effects = IHumanEffects::Installed();
    if (on) {
        lightOn = 1;
        static const float kValues[8] = {0.1f, 0.0f, 0.0f, 50.0f, 20.0f, 0.1f, 0.1f, 1.0f};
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
    if (now <= faceTime) return;
    // B shown: back to A for up to 5 s; A shown: B for up to 0.3 s.
    faceTime = now + g_HvRandom.RangeFloat(0.0f, faceSwapped ? kFaceATime : kFaceBTime);
    faceSwapped = faceSwapped ? 0 : 1;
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
