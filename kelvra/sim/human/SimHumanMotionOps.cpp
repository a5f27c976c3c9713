// The soldier's answers to its motion code: weapon type, hold, reload,
// object action, launch point.
#include "data/InventoryItem.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/SimHuman.h"

// Reads its answers from the soldier's current state with few side effects: asking for the weapon
// type also refreshes itemUseFlag, and finishing work on an object posts message 422 instead of
// changing that object here.
int32_t SimHuman::GetWeaponType()
{
    const InventoryItem* item = GetInventoryItem(currentState.itemIndex);
    const int32_t type = item && item->IsFirearm() ? static_cast<const FirearmItem*>(item)->GetWeaponMotionType() : -1;
    itemUseFlag = type == 5 ? 1 : 0;
    return type;
}

// The share of the hold still to run, falling from 1 to 0: a duration of 4 begun at 10 gives 1 -
// 1/4 = 0.75 at 11. A duration of zero or less returns before the division.
float SimHuman::GetHoldRemaining() const
{
    if (!holdActive || holdDuration <= 0.0f) return 0.0f;
    HvClock* clock = HvClock::Existing();
    const float now = clock ? clock->gameTime : 0.0f;
    const float left = 1.0f - (now - holdStartTime) / holdDuration;
    return left > 0.0f ? left : 0.0f;
}

void SimHuman::CompleteReload() { FinishReload(); }

void SimHuman::CompleteObjectAction()
{
    if (workedObjectId == 0xFFFFFFFFu) return;
    HvGameMessage* m = HvGameMessage::Create(422);
    if (!m) return;
    m->AddParam(HvLong::Create(GetObjectId()));
    m->AddParam(HvLong::Create(int32_t(workedObjectId)));
    m->SetRecipientsRelation2(1);
    if (HvGameMessageMgr* mgr = HvGameMessageMgr::Existing()) mgr->Post(m, false);
    // Released here even when there was no manager to post to.
    m->Release();
}

void SimHuman::GetLaunchPoint(HvVector3& out, uint8_t)
{
    // The view position: the eye point over the soldier's place.
    out = currentState.position + (motion ? motion->eyeOffset : HvVector3(0.0f, 0.0f, 0.0f));
}
