// The held item's actions: the thrown item's press, hold and release (the
// long throw after 0.25 s of charge) and the hand-held item's press and
// release (the binoculars' five-fold zoom, a placed device and its trigger).
#include <cmath>

#include "data/InventoryItem.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/SimHuman.h"

namespace {

constexpr uint16_t kMsgTriggerDevice = 441;
constexpr int32_t kClassOptics = 0;
constexpr int32_t kClassDevice = 4;

// Magnification divides the tangent of the half angle, not the angle itself: a 90 degree view at
// five-fold gives about 22.6 degrees, not 18. A magnification of 1 gives back the default view.
float FieldOfViewFor(float magnification)
{
    return 2.0f * std::atan(std::tan(SimHumanState::kDefaultFieldOfView * 0.5f) / magnification);
}

} // namespace

void SimHuman::ThrowPress()
{
    const InventoryItem* item = GetInventoryItem(currentState.itemIndex);
    const CountedItem* counted = dynamic_cast<const CountedItem*>(item);
    const bool switching = motion && (motion->switchHolstering || motion->switchDrawing);
    if (!counted || counted->count <= 0 || switching) {
        // Clearing the key bit keeps the refused press from being taken for a held throw on the
        // following frame.
        currentState.statusFlags &= uint8_t(~0x1); // the press is refused
        return;
    }
    throwChargeTime = 0.0f;
    if (motion) {
        motion->throwRelease = 0;
        motion->longThrow = 0;
    }
}

// The press frame adds no charge. With frames of 0.1 s the sum runs 0.1, 0.2, 0.3, so the third
// hold makes it a long throw.
void SimHuman::ThrowHold()
{
    HvClock* clock = HvClock::Existing();
    throwChargeTime += clock ? clock->frameTime : 0.0f;
    if (motion) motion->longThrow = throwChargeTime >= kLongThrowTime ? 1 : 0;
}

// Only raises the flag for the motion; longThrow keeps what the last hold set, or the 0 from the
// press if there was no hold.
void SimHuman::ThrowRelease()
{
    if (motion) motion->throwRelease = 1;
}

// A device takes two presses: the first asks the motion to place it, and a later one triggers it
// if the release in between found it placed.
void SimHuman::HandHeldPress()
{
    const HandHeldItem* item = dynamic_cast<const HandHeldItem*>(GetInventoryItem(currentState.itemIndex));
    if (!item) return;
    const int32_t itemClass = item->GetItemType();
    if (itemClass == kClassOptics) {
        currentState.targetFieldOfView = FieldOfViewFor(5.0f);
    } else if (itemClass == kClassDevice) {
        if (!devicePlaced) {
            if (motion) motion->itemUseBRequested = 1;
            return;
        }
        devicePlaced = 0;
        if (motion) {
            motion->CloseItemView();
            motion->itemUseBPlaced = 0;
        }
        HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
        // Each peer clears its placed state above, but only the owner sends the trigger, and only
        // while the device still exists.
        if (IsLocallyOwned() && placedDeviceId != -1 && objects && objects->GetGameObject(placedDeviceId)) {
            if (HvGameMessage* m = HvGameMessage::Create(kMsgTriggerDevice)) {
                m->AddParam(HvInt::Create(placedDeviceId));
                m->AddParam(HvInt::Create(GetObjectId()));
                m->SetRecipientsRelation2(1);
                if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->Post(m, false);
                // Gives up this function's own reference, whether or not there was a router to
                // post to.
                m->Release();
            }
            // Forgetting the id keeps a later press from triggering the same device again.
            placedDeviceId = -1;
        }
    }
}

void SimHuman::HandHeldRelease()
{
    const HandHeldItem* item = dynamic_cast<const HandHeldItem*>(GetInventoryItem(currentState.itemIndex));
    if (!item) return;
    const int32_t itemClass = item->GetItemType();
    if (itemClass == kClassOptics) {
        currentState.targetFieldOfView = FieldOfViewFor(1.0f);
    } else if (itemClass == kClassDevice) {
        if (motion) motion->CloseItemView();
        // A release before the motion has placed the device leaves this 0, so the next press asks
        // for placing again.
        devicePlaced = motion ? motion->itemUseBPlaced : 0;
    }
}
