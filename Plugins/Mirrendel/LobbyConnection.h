// The lobby window's connection state: the two services' flags, the network
// messages held back while the user plays and their replay, and what a loss
// of the services leads to. The window performs the actions; this decides.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Ossary/CMessage.h"

namespace mirrendel {

// Connection flags.
inline constexpr int kSessionServiceFlag = 1;
inline constexpr int kLobbyServiceFlag = 2;

// What a network message means to the lobby window.
enum class LobbyNetEvent { None, SessionLogin, SessionLost, LobbyLogin, LobbyLost };
LobbyNetEvent ClassifyLobbyMessage(int type);
// The debugger line written before the event is handled; null for None.
const char* LobbyNetEventLine(LobbyNetEvent event);

// After a disconnection: what the window shows and posts.
struct LossAction {
    int flags = 0;
    bool showArenaDisconnected = false; // "DialogSession.SessionError.ArenaDisconnected"
    bool postConnectionLost = false;    // WM_APP+0x65, wParam 1
    bool userPlaying = false;           // its lParam
};

// The connection-lost message's outcome.
enum class LostOutcome {
    PlayingNoReconnect, // "DialogLobby.General.Disconnected", back to the browser, no reconnection
    ToBrowser,          // wParam 0: "DialogLobby.General.Disconnected" and the browser view
    ReopenAtOnce,       // the first reconnection of the process: the lobby view, the game opened again
    AskFirst,           // later ones: "DialogLobby.General.ReconnectArena", Yes reopens, No the browser
};

class LobbyConnection {
public:
    enum class Deferral { Deferred = 0, Replaying = 1, Idle = 2 };
    // While a game runs the held messages are capped; beyond it the backlog
    // is dropped (a log line) and the window resets its views after the game
    // rather than replay a part of the story.
    static constexpr size_t kMaxDeferred = 10000;

    int Flags() const { return m_flags; }
    Deferral State() const { return m_state; }
    size_t DeferredCount() const { return m_deferred.size(); }
    // Set when a backlog was dropped; the caller clears it once it reset.
    bool ResetNeeded() const { return m_resetNeeded; }
    void ClearResetNeeded() { m_resetNeeded = false; }

    // True when the message is held back (the user plays and no replay runs):
    // its copy is kept and the caller only frees the original.
    bool HoldBack(bool userPlaying, const CMessage& message);
    // The held messages, oldest first, for a replay; empty unless deferred.
    // The state stays "replaying" until EndReplay.
    std::vector<std::unique_ptr<CMessage>> BeginReplay();
    void EndReplay();

    // A login answer sets its bit whatever its result; the new flags.
    int OnConnected(bool session);
    LossAction OnDisconnected(bool session, bool userPlaying);

    // The connection-lost message (wParam reconnect, lParam playing). The
    // reconnection count is the process's and never reset.
    static LostOutcome OnConnectionLost(bool reconnect, bool userPlaying);
    static int ReconnectionCount();
    // Tests only: the count back to 0.
    static void ResetReconnectionCountForTest();

private:
    int m_flags = 0;
    Deferral m_state = Deferral::Idle;
    std::vector<std::unique_ptr<CMessage>> m_deferred;
    bool m_resetNeeded = false;
};

} // namespace mirrendel
