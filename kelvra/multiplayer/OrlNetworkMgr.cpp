#include "multiplayer/OrlNetworkMgr.h"

#include "framework/HvGameInfoMgr.h"
#include "framework/HvGameStateMgr.h"
#include "net/HvGameInfoTransport.h"

OrlNetworkMgr* OrlNetworkMgr::GetInstance()
{
    if (!s_instance) s_instance = new OrlNetworkMgr();
    return s_instance;
}

OrlNetworkMgr::OrlNetworkMgr()
{
    HvNetworkMgr::Publish(this);
}

OrlNetworkMgr::~OrlNetworkMgr()
{
    // The game info manager is the network manager's.
    if (HvGameInfoMgr* info = HvGameInfoMgr::Existing()) info->Release();
    if (HvNetworkMgr::Existing() == this) HvNetworkMgr::Publish(nullptr);
    if (s_instance == this) s_instance = nullptr;
}

int32_t OrlNetworkMgr::Initialize()
{
    int32_t r = HvManager::Initialize();
    if (r != 0) return r;
    HvGameInfoMgr* info = HvGameInfoMgr::GetInstance();
    r = info->Initialize();
    if (r != 0) return r;
    // The host list's network side: pings are answered with the hosted game's
    // record as the state manager holds it at that moment.
    HvGameInfoTransport::Settings settings;
    settings.localInfo = [] {
        HvGameStateMgr* state = HvGameStateMgr::Existing();
        return state ? state->GetHostGameInfo() : nullptr;
    };
    info->SetNetwork(new HvGameInfoTransport(settings));
    AddChild(info->GetRunnable());
    return 0;
}

bool OrlNetworkMgr::IsPlayerKnown(int8_t) const
{
    return false;
}

const OrlNetworkMgr::PlayerInfo& OrlNetworkMgr::GetPlayerInfo(int8_t) const
{
    return none_;
}

const OrlNetworkMgr::PlayerInfo& OrlNetworkMgr::GetPlayerDisplayName(int8_t) const
{
    return none_;
}
