#include "multiplayer/OrlNetworkMgr.h"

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
    if (HvNetworkMgr::Existing() == this) HvNetworkMgr::Publish(nullptr);
    if (s_instance == this) s_instance = nullptr;
}

int32_t OrlNetworkMgr::Initialize()
{
    return HvManager::Initialize();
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
