#include "framework/HvNetworkMgr.h"

HvNetworkMgr::HvNetworkMgr() = default;

HvNetworkMgr::~HvNetworkMgr()
{
    if (s_instance == this) s_instance = nullptr;
}

void HvNetworkMgr::SendGameMessage(HvGameMessage*, bool)
{
    // Nothing to send through: neither a recording nor a user connection exists.
}

int32_t HvNetworkMgr::RegisterHandlers()
{
    return RegisterManagerHooks();
}
