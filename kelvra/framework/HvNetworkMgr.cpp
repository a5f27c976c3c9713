#include "framework/HvNetworkMgr.h"

#include "framework/IHvUserConnection.h"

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

bool HvNetworkMgr::IsConnected(int32_t user) const { return mUserConnection && mUserConnection->IsConnected(user); }
bool HvNetworkMgr::IsConnecting(int32_t user) const { return mUserConnection && mUserConnection->IsConnecting(user); }
bool HvNetworkMgr::IsDisconnecting(int32_t user) const
{
    return mUserConnection && mUserConnection->IsDisconnecting(user);
}
float HvNetworkMgr::GetStateTime(int32_t user) const
{
    return mUserConnection ? mUserConnection->GetStateTime(user) : 0.0f;
}
int16_t HvNetworkMgr::GetState(int32_t user) const { return mUserConnection ? mUserConnection->GetState(user) : 0; }
void HvNetworkMgr::SetState(int32_t user, int16_t state, HvObject* value)
{
    if (mUserConnection) mUserConnection->SetState(user, state, value);
}
void HvNetworkMgr::Disconnect(int32_t user, int16_t reason)
{
    if (mUserConnection) mUserConnection->Disconnect(user, reason);
}
