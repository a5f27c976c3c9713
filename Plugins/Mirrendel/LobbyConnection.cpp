/*
 * Decides what the lobby does about network messages and lost services. The deferral goes from
 * Idle to Deferred with the first message held back, to Replaying in BeginReplay and back to Idle
 * in EndReplay. Apart from that, a bit per service records which are connected, and only when no
 * bit is left does a loss lead to the connection-lost step, whose outcome OnConnectionLost picks.
 */
#include "Mirrendel/LobbyConnection.h"

#include <atomic>
#include <string>

#include "core/DebugOutput.h"

namespace mirrendel {

namespace {
// Shared by all LobbyConnection objects, so the count outlives each of them.
std::atomic<int> g_reconnections{0};
} // namespace

LobbyNetEvent ClassifyLobbyMessage(int type)
{
    switch (type) {
    case 85: return LobbyNetEvent::SessionLogin;
    case 130: return LobbyNetEvent::SessionLost;
    case 155: return LobbyNetEvent::LobbyLogin;
    case 156: return LobbyNetEvent::LobbyLost;
    default: return LobbyNetEvent::None;
    }
}

const char* LobbyNetEventLine(LobbyNetEvent event)
{
    switch (event) {
    case LobbyNetEvent::SessionLogin: return "CDialogLobby::OnObserverUpdate : MSGTYP_TQNET_IN_SESSIONLOGIN\n";
    case LobbyNetEvent::SessionLost: return "CDialogLobby::OnObserverUpdate : MSGTYP_TQNET_IN_SESSIONDISCONNECTED\n";
    case LobbyNetEvent::LobbyLogin: return "CDialogLobby::OnObserverUpdate : MSGTYP_TQNET_IN_LOBBYLOGINRESULT\n";
    case LobbyNetEvent::LobbyLost: return "CDialogLobby::OnObserverUpdate : MSGTYP_TQNET_IN_LOBBYDISCONNECTION\n";
    case LobbyNetEvent::None: break;
    }
    return nullptr;
}

bool LobbyConnection::HoldBack(bool userPlaying, const CMessage& message)
{
    // While replaying nothing may be held, or the messages being replayed would be queued again.
    if (!userPlaying || m_state == Deferral::Replaying) return false;
    // With 10000 held, the next message clears them and becomes the first of a new backlog. The
    // reset mark stays set until the caller clears it.
    if (m_deferred.size() >= kMaxDeferred) {
        OutputDebugStringA(("Lobby: more than " + std::to_string(kMaxDeferred) +
                            " network messages while a game runs; the backlog is dropped\n")
                               .c_str());
        m_deferred.clear();
        m_resetNeeded = true;
    }
    // CreateCopy is not const, though it changes nothing of the message.
    std::unique_ptr<CMessage> copy(const_cast<CMessage&>(message).CreateCopy());
    if (copy) m_deferred.push_back(std::move(copy));
    m_state = Deferral::Deferred;
    return true;
}

std::vector<std::unique_ptr<CMessage>> LobbyConnection::BeginReplay()
{
    if (m_state != Deferral::Deferred) return {};
    m_state = Deferral::Replaying;
    std::vector<std::unique_ptr<CMessage>> out;
    // The swap hands the copies to the caller and leaves the member empty. A second call before
    // EndReplay finds the state changed and gets nothing.
    out.swap(m_deferred);
    return out;
}

void LobbyConnection::EndReplay()
{
    // Outside a replay this does nothing, so a stray call can't throw away a waiting backlog.
    if (m_state != Deferral::Replaying) return;
    m_deferred.clear();
    m_state = Deferral::Idle;
}

int LobbyConnection::OnConnected(bool session)
{
    m_flags |= session ? kSessionServiceFlag : kLobbyServiceFlag;
    return m_flags;
}

LossAction LobbyConnection::OnDisconnected(bool session, bool userPlaying)
{
    // From flags 3, losing the session service leaves 2 and asks for nothing; losing the lobby
    // service next leaves 0 and asks for the connection-lost post.
    m_flags &= ~(session ? kSessionServiceFlag : kLobbyServiceFlag);
    LossAction a;
    a.flags = m_flags;
    if (m_flags != 0) return a;
    a.showArenaDisconnected = !userPlaying;
    a.postConnectionLost = true;
    a.userPlaying = userPlaying;
    return a;
}

LostOutcome LobbyConnection::OnConnectionLost(bool reconnect, bool userPlaying)
{
    if (userPlaying) return LostOutcome::PlayingNoReconnect;
    if (!reconnect) return LostOutcome::ToBrowser;
    // The count rises only when a reconnection is asked for outside a game. Testing the
    // incremented result lets just one caller see 1, even with several threads.
    return ++g_reconnections == 1 ? LostOutcome::ReopenAtOnce : LostOutcome::AskFirst;
}

int LobbyConnection::ReconnectionCount() { return g_reconnections.load(); }

void LobbyConnection::ResetReconnectionCountForTest() { g_reconnections.store(0); }

} // namespace mirrendel
