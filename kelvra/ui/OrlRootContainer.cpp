#include "ui/OrlRootContainer.h"

#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"

namespace {

constexpr uint8_t kServerGroup = 1;

uint8_t Kind(uint32_t state) { return HvGameStateMgr::Level3(state); }

bool IsMultiplayer(uint32_t state)
{
    const uint8_t mode = HvGameStateMgr::Level2(state);
    return mode == 2 || mode == 3;
}

void PostToLocalPlayer(HvGameMessage* m)
{
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (rules && router) {
        m->SetRecipient(static_cast<int8_t>(rules->GetLocalPlayer()));
        router->Post(m, false);
    }
    m->Release();
}

// Addressed to the local player of group 1 and posted only on the server.
HvGameMessage* ToServerSelf(uint16_t id)
{
    HvGameMessage* m = HvGameMessage::Create(id);
    if (m) m->SetRecipientsRelation0(kServerGroup);
    return m;
}

} // namespace

OrlRootContainer::~OrlRootContainer() { UnregisterHandlers(); }

bool OrlRootContainer::InAMission()
{
    HvGameStateMgr* states = HvGameStateMgr::Existing();
    const uint8_t kind = states ? Kind(states->GetCurrentState()) : 0;
    return kind >= kKindLoading && kind <= kKindMissionEnd;
}

// Until the screens follow the game's states, the front end's menu is never
// drawn over a mission, however the mission was started.
void OrlRootContainer::CloseMainMenuInAMission()
{
    if (!InAMission() || !IsScreenOpen(HvWString("MAIN"))) return;
    if (HvGameMessage* close = HvGameMessage::Create(182)) {
        close->AddParam(HvUIStr::Create(u"MAIN"));
        HandleGameMessage(close);
        close->Release();
    }
}

void OrlRootContainer::OpenMainMenuIfNone()
{
    if (GetTopVisibleChild() || !FindComponent("MAIN") || InAMission()) return;
    if (HvGameMessage* open = HvGameMessage::Create(181)) {
        open->AddParam(HvUIStr::Create(u""));
        open->AddParam(HvUIStr::Create(u"MAIN"));
        open->AddParam(HvBool::Create(false));
        HandleGameMessage(open);
        open->Release();
    }
}

int32_t OrlRootContainer::RegisterHandlers()
{
    const int32_t r = HvRootContainer::RegisterHandlers();
    HvGameMessageMgr* router = HvGameMessageMgr::Existing();
    if (r != 0 || !router || stateRegistered_) return r;
    router->RegisterProcessor(
        kMsgStateChanged, new HvGameMessageHandler<OrlRootContainer>(this, &OrlRootContainer::OnGameStateChanged), 0,
        true);
    stateRegistered_ = true;
    return 0;
}

void OrlRootContainer::UnregisterHandlers()
{
    HvRootContainer::UnregisterHandlers();
    if (!stateRegistered_) return;
    stateRegistered_ = false;
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing())
        router->UnregisterProcessor(kMsgStateChanged, static_cast<const void*>(this));
}

void OrlRootContainer::OnGameStateChanged(HvGameMessage* message)
{
    HvGameStateMgr* states = HvGameStateMgr::Existing();
    if (!message || !states) return;
    const uint32_t now = message->GetParamU32(0);
    const uint32_t before = message->GetParamU32(1);
    // Back in the front end (any state before loading or after the mission's
    // end) "MAIN" opens when no screen is open.
    const uint8_t kind = Kind(now);
    if (kind < kKindLoading || kind > kKindMissionEnd) OpenMainMenuIfNone();
    switch (kind) {
    case kKindLoading: {
        const uint32_t current = states->GetCurrentState();
        if (HvGameMessage* m = HvGameMessage::Create(kMsgStateRequest)) {
            m->AddParam(HvULong::Create((current & 0x00FFFFFFu) | (uint32_t{kKindLoaded} << 24)));
            PostToLocalPlayer(m);
        }
        break;
    }
    case kKindLoaded: {
        // Only a normal game (play mode 0) that comes from loading.
        if (Kind(before) != kKindLoading) break;
        HvGameMessageMgr* router = HvGameMessageMgr::Existing();
        if (!router) break;
        if (IsMultiplayer(now)) {
            if (HvGameMessage* m = ToServerSelf(kMsgCreateMPToe)) {
                router->PostIfLocalRole(kServerGroup, m, false);
                m->Release();
            }
        }
        if (HvGameMessage* m = ToServerSelf(kMsgLoadMission)) {
            OrlDataMgr* data = OrlDataMgr::Existing();
            m->AddParam(HvStr::Create(data ? HvString(data->GetCurrentMission()->name.CStr()) : HvString()));
            router->PostToNetworkIfLocalRole(kServerGroup, m, false);
            m->Release();
        }
        states->BroadcastState(kServerGroup, true, false, true, false);
        break;
    }
    default: break;
    }
}
