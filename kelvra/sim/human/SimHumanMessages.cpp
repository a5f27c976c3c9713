// The soldier's game messages: the ids it registers, the input keys and
// actions they carry, and the few that set items, labels and flags.
//
// Decided here:
// - Every id of the soldier's own table, and message 23, drives the soldier
//   only when AcceptsSender says so: a message made on this machine counts as
//   the owner's; one from a peer must come from the soldier's owning player,
//   or, on a client, from the server, which relays only what it accepted.
//   A refused message is dropped like any other failed guard.
// - The network manager keeps no state flag, so the short cut of a copy
//   driven elsewhere (every message to the controller) never applies.
// - A message whose parameter is missing is dropped; an input key reads its
//   value through the typed accessor, so a value of another type reads as
//   false or 0.
#include <cstring>

#include "data/InventoryItem.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/HvGameObjectMessageHandler.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/HvGameObjectState.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/IHumanSounds.h"
#include "sim/human/SimHuman.h"
#include "sim/props/SimGun.h"

bool SimHuman::cameraDetached = false;

namespace {

using Handler = void (SimHuman::*)(HvGameMessage*);
constexpr const char* kStanceRustle = "f_side_rustle.wav";
constexpr const char* kWeaponChangeWave = "qx_equipchg.wav";

constexpr uint16_t kMsgTakeControl = 23;
constexpr uint16_t kMsgFollowNextMember = 27;
constexpr uint16_t kMsgLeaveGun = 440;
constexpr uint8_t kServerGroup = 1;

enum : uint16_t { kForward = 0x1, kBackward = 0x2, kSideLeft = 0x4, kSideRight = 0x8, kRun = 0x10,
                  kShuffle = 0x20, kPeekLeft = 0x40, kPeekRight = 0x80, kToggleStance = 0x100 };
enum : uint8_t { kUseItem = 0x1, kChangeMagazine = 0x2, kNextSelective = 0x4, kPerformAction = 0x8,
                 kSelectNext = 0x10 };

// The keys a dead soldier's player presses to follow the next team member.
bool IsDeadFollowKey(uint16_t id)
{
    static const uint16_t kKeys[] = {1, 2, 3, 4, 11, 12, 13, 14, 15, 18, 20, 198, 199, 200, 201, 203, 204, 205,
                                     206, 207, 211};
    for (uint16_t k : kKeys)
        if (k == id) return true;
    return false;
}

template <class T>
void SetBits(T& word, T mask, bool on)
{
    word = on ? T(word | mask) : T(word & ~mask);
}

void PostNew(HvGameMessage* m, bool toServerRole, bool flush)
{
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (router) {
        if (toServerRole) router->PostIfLocalRole(kServerGroup, m, flush);
        else router->Post(m, flush);
    }
    m->Release();
}

} // namespace

const uint16_t SimHuman::kHandledIds[kHandledIdCount] = {327, 198, 199, 200, 201, 203, 211, 456, 11,  18,
                                                         204, 205, 1,   2,   3,   4,   7,   8,   9,   10,
                                                         20,  12,  13,  14,  15,  206, 207, 208, 215, 29,
                                                         30,  123, 124, 379, 19,  439, 440, 446, 342, 345};

namespace {

// The target of each id of kHandledIds, in the same order.
Handler TargetOf(uint16_t id)
{
    switch (id) {
    case 327: return &SimHuman::ApplyStateMessage;
    case 208:
    case 215: return &SimHuman::SetAnalogZoom;
    case 29: return &SimHuman::SetCameraViewed;
    case 30: return &SimHuman::ClearCameraViewed;
    case 123: return &SimHuman::ApplyInventoryChange;
    case 124: return &SimHuman::IgnoreMessage;
    case 379: return &SimHuman::LoadInventoryFileMessage;
    case 439: return &SimHuman::ManGun;
    case 446: return &SimHuman::ResetAllItems;
    case 342: return &SimHuman::SetLabelText;
    case 345: return &SimHuman::SetAiStateFlag;
    default: return &SimHuman::HandleGameMessage;
    }
}

} // namespace

int32_t SimHuman::RegisterHandlers()
{
    OrlSimController::RegisterHandlers();
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    if (!objects) return 0;
    for (uint16_t id : kHandledIds)
        objects->RegisterGameObjectMessageHandler(id, objectId,
                                                  new HvGameObjectMessageHandler<SimHuman>(this, TargetOf(id)), true);
    return 0;
}

void SimHuman::UnregisterHandlers()
{
    OrlSimController::UnregisterHandlers();
    if (HvGameObjectMgr* objects = HvGameObjectMgr::Existing())
        for (uint16_t id : kHandledIds) objects->UnregisterGameObjectMessageHandler(id, objectId);
}

bool SimHuman::AcceptsSender(const HvGameMessage* message) const
{
    if (!message) return false;
    if (!message->IsRouted() || message->GetSender() == GetOwnerPlayer()) return true;
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    return rules && !rules->IsServer() && message->GetSender() == rules->GetGroupPlayer(kServerGroup);
}

void SimHuman::LeaveMannedGun()
{
    if (!mannedGun) return;
    HvGameMessage* m = HvGameMessage::Create(kMsgLeaveGun);
    if (!m) return;
    m->AddParam(HvLong::Create(GetObjectId()));
    m->SetRecipientsRelation2(kServerGroup);
    PostNew(m, false, false);
}

void SimHuman::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    const uint16_t id = message->GetId();
    // An id with an operation of its own goes there, however it arrives.
    const Handler target = TargetOf(id);
    if (target != &SimHuman::HandleGameMessage) {
        (this->*target)(message);
        return;
    }
    bool own = id == kMsgTakeControl;
    for (uint16_t k : kHandledIds) own = own || k == id;
    if (!own) {
        OrlSimController::HandleGameMessage(message);
        return;
    }
    if (!AcceptsSender(message)) return;
    HvObject* value = message->GetParam(1);

    if (id == kMsgTakeControl) {
        HvObject* who = message->GetParam(0);
        if (!who) return;
        if (who->AsLong() == GetObjectId()) SetAIControlled(0);
        else SetAIControlled(IsLocallyOwned() ? 1 : 2);
    } else if (id == kMsgLeaveGun && mannedGun) {
        currentState.triggerHeld = 0;
        if (SimGun* gun = dynamic_cast<SimGun*>(mannedGun)) gun->DetachOperator();
        mannedGun = nullptr;
        gunCallbacks = 0;
        if (motion) motion->leaveGunRequested = 1;
        SelectItem(currentState.itemIndex);
        const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
        if (rules && rules->IsServer()) {
            if (HvGameMessage* m = HvGameMessage::Create(kMsgLeaveGun)) {
                m->AddParam(HvLong::Create(GetObjectId()));
                m->SetRecipientsRelation1(kServerGroup);
                PostNew(m, true, false);
            }
        }
    }

    if (IsDisabled()) {
        if (IsDeadFollowKey(id) && IsPlayerControlled() && motion && motion->frozen) {
            if (HvGameMessage* m = HvGameMessage::Create(kMsgFollowNextMember)) {
                m->AddParam(HvBool::Create(false));
                m->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
                PostNew(m, false, false);
            }
        }
        return;
    }
    if (holdActive) return;

    uint16_t& keys = currentState.actionFlags;
    uint8_t& actions = currentState.statusFlags;
    const bool on = value && value->AsBool();
    const bool busy = (actions & (kUseItem | kPerformAction)) != 0;
    const bool gate = cameraDetached ? !IsPlayerControlled() : inVehicle == 0;
    bool leaveGunTail = false;
    auto key = [&](uint16_t mask) {
        if (!value) return;
        if (gate) SetBits(keys, mask, on);
        leaveGunTail = true;
    };

    switch (id) {
    case 1: key(kForward); break;
    case 2: key(kBackward); break;
    case 3: key(kSideLeft); break;
    case 4: key(kSideRight); break;
    case 14: key(kPeekLeft); break;
    case 15: key(kPeekRight); break;
    case 7:
    case 8:
        if (!value || (cameraDetached && IsPlayerControlled())) break;
        if (id == 7) TurnAim(value->AsFloat());
        else TurnPitch(value->AsFloat());
        break;
    case 9:
    case 10: {
        HvObject* speed = message->GetParam(2);
        if (!value || !speed) break;
        if (!inVehicle) {
            if (id == 9) SetForwardInput(value->AsInt(), speed->AsInt());
            else SetSideInput(value->AsInt(), speed->AsInt());
        }
        leaveGunTail = true;
        break;
    }
    case 11:
        if (!value) break;
        if (!on) actions &= uint8_t(~kUseItem);
        else if (!(actions & kPerformAction)) actions |= kUseItem;
        break;
    case 12:
        if (!value || inVehicle) break;
        if (IsPlayerControlled()) runIntent = on ? 1 : 0;
        else SetBits(keys, uint16_t(kRun), on);
        break;
    case 13:
        if (value && !inVehicle) SetBits(keys, uint16_t(kShuffle), on);
        break;
    case 18:
        if (!value) break;
        if (!on) {
            actions &= uint8_t(~kPerformAction);
        } else if (!(actions & kUseItem) && !(motion && (motion->switchHolstering || motion->switchDrawing ||
                                                         motion->reloadActive))) {
            actions |= kPerformAction;
            if (IsLocallyOwned()) ResetUpdateTime();
        }
        break;
    case 19:
        if (!IsPlayerControlled()) break;
        actions &= uint8_t(~(kUseItem | kChangeMagazine));
        keys &= uint16_t(~(kRun | kShuffle | kPeekLeft | kPeekRight));
        if (!cameraDetached) keys &= uint16_t(~(kForward | kBackward | kSideLeft | kSideRight));
        break;
    case 20:
        if (!value) break;
        // A player's upright soldier rustles as he goes down.
        if (on && IsPlayerControlled() && motion && motion->posture == 0)
            if (IHumanSounds* sounds = IHumanSounds::Installed()) sounds->PlayInterfaceSound(kStanceRustle, 0.5f);
        SetBits(keys, uint16_t(kToggleStance), on);
        leaveGunTail = true;
        break;
    case 198:
    case 199:
    case 200:
    case 201:
        if (on && !busy) RequestWeaponSlot(int8_t(id - 198));
        break;
    case 203:
        if (!value) break;
        if (!on) {
            actions &= uint8_t(~kSelectNext);
        } else if (!busy) {
            RequestNextWeaponSlot();
            if (!(actions & (kUseItem | kPerformAction))) actions |= kSelectNext;
        }
        break;
    case 204:
        if (!value) break;
        if (!on) actions &= uint8_t(~kNextSelective);
        else if (!busy) actions |= kNextSelective;
        break;
    case 205:
        if (!value) break;
        if (!on) actions &= uint8_t(~kChangeMagazine);
        else if (!busy && !Firing()) actions |= kChangeMagazine;
        break;
    case 206:
        if (on) ZoomNext();
        break;
    case 207:
        if (on) ZoomPrevious();
        break;
    case 211:
        if (on) nightVisionOn = nightVisionOn ? 0 : 1;
        break;
    case 456:
        if (value) solidToHumans = on ? 1 : 0;
        break;
    default:
        OrlSimController::HandleGameMessage(message);
        break;
    }
    if (leaveGunTail && mannedGun && IsLocallyOwned()) LeaveMannedGun();
}

void SimHuman::RequestWeaponSlot(int8_t slot)
{
    if (slot < 0 || slot > 3) return;
    // A soldier at a gun lets go of it first; the gun is left by its owner
    // only (the leave message goes from the owning peer to the server).
    if (slot > 0 && HasPendingAction() && IsLocallyOwned()) LeaveMannedGun();
    for (int8_t other = 0; other < 4; ++other)
        if (other != slot && switchRequest[other]) return;
    if (currentState.itemIndex == slot) return;
    if (slot > 0 && (slot >= inventory.GetSlotCount() || !inventory.GetItem(slot))) return;
    if (!switchRequest[slot])
        if (IHumanSounds* sounds = IHumanSounds::Installed())
            sounds->PlayAtVolume(kWeaponChangeWave, currentState.position + HvVector3(0.0f, 0.0f, 0.75f), GetRoomId(),
                                 0.6f);
    switchRequest[slot] = 1;
}

void SimHuman::RequestNextWeaponSlot()
{
    const int32_t count = inventory.GetSlotCount();
    const int32_t selected = uint8_t(currentState.itemIndex);
    for (int32_t step = 1; step <= 4; ++step) {
        const int32_t slot = (selected + step) % 4;
        if (slot == selected) return;
        if (slot < count && inventory.GetItem(int8_t(slot))) {
            RequestWeaponSlot(int8_t(slot));
            return;
        }
    }
}

void SimHuman::ApplyStateMessage(HvGameMessage* message)
{
    if (!AcceptsSender(message)) return;
    // The server takes a client's state only when its move is plausible
    // from the last state it took.
    // A refused update sends the server's own record back at the next pass.
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    const bool server = rules && rules->IsServer() && message->IsRouted();
    if (server && !networkState.IsPlausibleUpdate(message, message->GetTimeStamp() - networkState.timeStamp)) {
        ResetUpdateTime();
        return;
    }
    const float before = networkState.timeStamp;
    networkState.Decode(message);
    if (networkState.timeStamp == before) return; // not newer, or refused whole
    NoteStateReceived(HvGameObjectState::GameTime());
    // On a client more than 2 units away the copy snaps to the received
    // state; the server never snaps, and passes the update on.
    const HvVector3 d = networkState.position - currentState.position;
    ApplyNetworkState(!server && d.LengthSquared() > 4.0f ? 1 : 0);
    if (server) ResetUpdateTime();
}

void SimHuman::SetAnalogZoom(HvGameMessage* message)
{
    if (!AcceptsSender(message)) return;
    if (HvObject* pressed = message->GetParam(1)) ZoomRequest(message->GetId() == 208, pressed->AsBool());
}

void SimHuman::SetCameraViewed(HvGameMessage* message)
{
    if (AcceptsSender(message)) cameraViewed = 1;
}

void SimHuman::ClearCameraViewed(HvGameMessage* message)
{
    if (AcceptsSender(message)) cameraViewed = 0;
}

void SimHuman::ApplyInventoryChange(HvGameMessage* message)
{
    if (!AcceptsSender(message) || message->GetParamCount() < 5) return;
    // The simulation sends the slot as a signed byte and the other numbers
    // in types of their own: each is read whatever integer type carries it
    // (a slot read with another type's accessor read 0, so every slot's
    // change landed in slot 0).
    const uint32_t slotValue = message->GetParamU32(1);
    if (slotValue > 127) return;
    const int8_t slot = int8_t(slotValue);
    const uint16_t kind = uint16_t(message->GetParamU32(2));
    const uint16_t id = uint16_t(message->GetParamU32(3));
    const uint32_t amount = message->GetParamU32(4);
    if (slot < 0 || slot >= inventory.GetSlotCount()) return;
    if (slot == currentState.itemIndex && currentState.triggerHeld) ReleaseTrigger();
    // The hand lets go of the held model first: replacing the slot's item
    // gives its model back to the model cache, which may destroy it.
    EmptyHandModel();
    // The kinds are the item classes' type ids: 'A' a firearm, 'B' a thrown
    // item, 'P' a hand-held item.
    if (kind == 'A') inventory.AddFirearmById(slot, id, uint16_t(amount > 0xFFFFu ? 0xFFFFu : amount));
    else if (kind == 'B') inventory.AddThrownItemById(slot, id, int32_t(amount > 0x7FFFFFFFu ? 0x7FFFFFFFu : amount));
    else if (kind == 'P') inventory.AddHandHeldItemById(slot, id, int32_t(amount > 0x7FFFFFFFu ? 0x7FFFFFFFu : amount));
    else inventory.DeleteItem(slot);
    SelectItem(currentState.itemIndex);
}

void SimHuman::LoadInventoryFileMessage(HvGameMessage* message)
{
    if (!AcceptsSender(message)) return;
    if (HvObject* name = message->GetParam(1)) LoadInventoryFile(HvString(name->AsStr()));
}

void SimHuman::ManGun(HvGameMessage* message)
{
    if (!AcceptsSender(message)) return;
    if (HvObject* gun = message->GetParam(1)) ManGunById(gun->AsLong());
}

void SimHuman::ResetAllItems(HvGameMessage* message)
{
    if (!AcceptsSender(message)) return;
    for (int32_t i = 0; i < inventory.GetSlotCount(); ++i)
        if (InventoryItem* item = inventory.GetItem(int8_t(i))) item->Refill();
}

void SimHuman::SetLabelText(HvGameMessage* message)
{
    if (!AcceptsSender(message)) return;
    HvObject* who = message->GetParam(0);
    HvObject* text = message->GetParam(1);
    if (who && text && who->AsLong() == GetObjectId()) labelText = HvString(text->AsStr());
}

void SimHuman::SetAiStateFlag(HvGameMessage* message)
{
    if (!AcceptsSender(message)) return;
    if (HvObject* value = message->GetParam(1)) currentState.stateFlag = aiStateFlag = value->AsBool() ? 1 : 0;
}
