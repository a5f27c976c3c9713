/*
 * Ties each connection state to the port class that serves it, and each port class to the messages
 * it can create. The network sets add rows holding a factory function. When a row's factory runs,
 * the new port registers its message creators in its constructor. On the server, a port then posts
 * two game messages for each user who enters, after the base class has done its own work.
 */
#include "multiplayer/OrlConnections.h"

#include "framework/HvGameMessage.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "multiplayer/OrlNetMessages.h"

namespace {

// Gives every port class the same function signature, so that a row can store it. The static_cast
// is unchecked: Set must be the type of the network set that adds the row.
template <class Port, class Set>
HvNetPeer* Make(HvUserConnection& owner, const HvIPInterface& ip)
{
    return new Port(static_cast<Set*>(&owner), &ip);
}

// Answers false when no state manager exists yet, the same as when the flag is not set.
bool StartupFlag32()
{
    HvGameStateMgr* state = HvGameStateMgr::Existing();
    return state && state->HasFlags(OrlServerNetworkSet::kStartupFlagSetupState);
}

// Posts the group message (137) before the value message (98). The user number is narrowed to
// int8_t, so it must stay within 127 to arrive unchanged.
void Announce(int32_t user, uint8_t group, bool local, int32_t value)
{
    const uint64_t all = HvGameMessage::PlayerMask(0, 1);
    HvUserConnection::Post(137, all, HvChar::Create(static_cast<int8_t>(user)), HvUChar::Create(group),
                           HvUChar::Create(local ? 2 : 3));
    HvUserConnection::Post(98, all, HvChar::Create(static_cast<int8_t>(user)), HvInt::Create(value));
}

// The state and event messages of the family, 3012 to 3022, in id order.
void RegisterGameMessages(HvNetMessageFactory& port)
{
    // Both game ports call this function, so a message added here is accepted by client and server
    // alike. The order follows the kId values, not the numbers in the class names.
    port.Register(OrlNetMessage327::kId, &OrlNetMessage327::Create);
    port.Register(OrlNetMessage332::kId, &OrlNetMessage332::Create);
    port.Register(OrlNetMessage386::kId, &OrlNetMessage386::Create);
    port.Register(OrlNetMessage414::kId, &OrlNetMessage414::Create);
    port.Register(OrlNetMessage415::kId, &OrlNetMessage415::Create);
    port.Register(OrlNetMessage416::kId, &OrlNetMessage416::Create);
    port.Register(OrlNetMessage408::kId, &OrlNetMessage408::Create);
    port.Register(OrlNetMessage407::kId, &OrlNetMessage407::Create);
    port.Register(OrlNetMessage409::kId, &OrlNetMessage409::Create);
    port.Register(OrlNetMessage411::kId, &OrlNetMessage411::Create);
    port.Register(OrlNetMessage410::kId, &OrlNetMessage410::Create);
}

} // namespace

OrlClientSetupConnection::OrlClientSetupConnection(HvClientUserConnection* owner, const HvNetInterface* ip)
    : HvGameClient(owner, ip)
{
    // This port registers nothing else, so the state and event messages can't be created while it
    // is in use.
    Register(OrlNetMessage362::kId, &OrlNetMessage362::Create);
}

OrlClientGameConnection::OrlClientGameConnection(HvClientUserConnection* owner, const HvNetInterface* ip)
    : HvGameClient(owner, ip)
{
    RegisterGameMessages(*this);
}

OrlServerGameConnection::OrlServerGameConnection(HvServerUserConnection* owner, const HvNetInterface* ip)
    : HvGameServer(owner, ip)
{
    RegisterGameMessages(*this);
}

void OrlServerSetupConnection::OnUserEntered(int32_t user, HvPlayerInfo* info, bool local)
{
    HvGameServer::OnUserEntered(user, info, local);
    HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    const bool serverPlayer = rules && rules->GetGroupPlayer(1) == user;
    // The && binds before the ?:, so 5 needs both the start-up flag and the server's own player.
    // Without a rules manager serverPlayer is false and the value is 1.
    Announce(user, 1, local, StartupFlag32() && serverPlayer ? 5 : 1);
}

void OrlServerGameConnection::OnUserEntered(int32_t user, HvPlayerInfo* info, bool local)
{
    HvGameServer::OnUserEntered(user, info, local);
    Announce(user, 5, local, 2);
}

void OrlClientNetworkSet::RegisterTransports()
{
    // The first two numbers are the kind and state bytes of the state word: 3 and 16 stand for
    // 0x031000, and 3 and 26 in the next row for 0x031A00.
    AddTransport({3, 16, &Make<OrlClientSetupConnection, HvClientUserConnection>, 348, 349});
    AddTransport({3, 26, &Make<OrlClientGameConnection, HvClientUserConnection>, 350, 351});
}

void OrlServerNetworkSet::RegisterTransports()
{
    // The flag is read once, when the rows are added, so it must be set before this call. This row
    // uses the same port class and message numbers as state 16 and differs only in its state.
    if (StartupFlag32()) AddTransport({2, 22, &Make<OrlServerSetupConnection, HvServerUserConnection>, 354, 355});
    AddTransport({2, 16, &Make<OrlServerSetupConnection, HvServerUserConnection>, 354, 355});
    AddTransport({2, 26, &Make<OrlServerGameConnection, HvServerUserConnection>, 356, 357});
}
