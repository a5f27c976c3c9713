/*
 * Keeps a game object's owner name in step with who controls it, and handles its saved id and
 * update times. SetAIControlled(0) posts kMsgControlChanged with the object's id and true; the
 * handler that RegisterHandlers ties to that id passes it to OnControlChanged, which takes the
 * player's user name, or "AI_" plus the id when the flag is false or absent. Managers are fetched
 * through Existing() and tested for null before use.
 */
#include "sim/HvGameObject.h"

#include <string>

#include "foundation/HvStreamIO.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvNetworkMgr.h"
#include "framework/HvPlayerInfo.h"
#include "framework/HvTypedValue.h"
#include "sim/HvGameObjectMessageHandler.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/HvGameObjectState.h"

HvGameObject::HvGameObject() = default;

HvGameObject::~HvGameObject() = default;

void HvGameObject::Read(std::istream& in)
{
    int32_t id = 0;
    // A failed read leaves objectId at its old value.
    if (ReadLE(in, id)) objectId = id;
}

void HvGameObject::Write(std::ostream& out) const { WriteLE(out, objectId); }

void HvGameObject::HandleGameMessage(HvGameMessage* message)
{
    if (message && message->GetId() == kMsgControlChanged) OnControlChanged(message);
}

int32_t HvGameObject::RegisterHandlers()
{
    if (HvGameObjectMgr* objects = HvGameObjectMgr::Existing()) {
        // The handler is filed under objectId, so the id has to be final before this call and
        // unchanged until UnregisterHandlers.
        objects->RegisterGameObjectMessageHandler(
            kMsgControlChanged, objectId,
            new HvGameObjectMessageHandler<HvGameObject>(this, &HvGameObject::HandleGameMessage), true);
    }
    return 0;
}

void HvGameObject::UnregisterHandlers()
{
    if (HvGameObjectMgr* objects = HvGameObjectMgr::Existing())
        objects->UnregisterGameObjectMessageHandler(kMsgControlChanged, objectId);
}

void HvGameObject::SetOwnerPlayer(uint8_t player)
{
    ownerPlayer = player;
    if (IsAIControlled()) SetOwnerNameFromId();
}

bool HvGameObject::IsLocallyOwned() const
{
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    // Without a rules manager the local player is taken to be 0.
    const uint8_t local = rules ? rules->GetLocalPlayer() : 0;
    return ownerPlayer == local;
}

void HvGameObject::ScheduleNextUpdate() { nextUpdateTime = HvGameObjectState::GameTime() + updateInterval; }

void HvGameObject::ResetUpdateTime() { nextUpdateTime = HvGameObjectState::GameTime(); }

void HvGameObject::SetUpdateFlag(uint8_t v)
{
    if (v == updateFlag) return;
    updateFlag = v;
    // Switching on makes the object due at once instead of one updateInterval later.
    if (v) ResetUpdateTime();
}

void HvGameObject::SetAIControlled(int32_t v)
{
    aiControlled = v;
    // Giving control to the AI posts nothing, and the owner name stays as it was until
    // SetOwnerPlayer or a message changes it.
    if (v != 0) return;
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    HvGameMessage* message = router ? HvGameMessage::Create(kMsgControlChanged) : nullptr;
    if (!message) return;
    message->AddParam(HvLong::Create(objectId));
    message->AddParam(HvBool::Create(true));
    router->PostAndRelease(message);
}

void HvGameObject::OnControlChanged(HvGameMessage* message)
{
    HvObject* flag = message ? message->GetParam(1) : nullptr;
    if (!flag || !flag->AsBool()) {
        SetOwnerNameFromId();
        return;
    }
    if (IsLocallyOwned()) {
        HvGameStateMgr* states = HvGameStateMgr::Existing();
        HvPlayerInfo* local = states ? states->GetLocalPlayerInfo() : nullptr;
        if (local) ownerName = local->username;
        return;
    }
    HvNetworkMgr* net = HvNetworkMgr::Existing();
    HvPlayerInfo* info = net ? net->GetUserInfo(ownerPlayer) : nullptr;
    if (info) ownerName = info->username;
}

void HvGameObject::SetOwnerNameFromId()
{
    const std::string text = "AI_" + std::to_string(objectId);
    ownerName = HvString(text.c_str());
}
