// The lobby's link to a running publisher-SDK game. Link version "1.0" is
// the shared-memory link, any other the client-link pipe, pumped by the
// listener thread every millisecond until it is stopped.
//
// A launch that starts the game does not wait for it: the game counts as
// running once it has registered (its record in the block, or its type-0
// message on the pipe), which PollLaunch looks for on the owner's timer for
// 30 s on the monotonic clock. The end of the game reaches the lobby window
// as 0x464: the child's exit, the pipe's end, or the room's state watch.
#pragma once

#include "win/WindowTree.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "clinkc/Spawn.h"
#include "sync/OwnThread.h"

namespace mirrendel {

// Posted to the lobby window when the game has ended.
inline constexpr UINT WM_GAME_LINK_ENDED = WM_USER + 100;

class CGameLink {
public:
    enum class Launch { Failed, Running, Pending };
    // The catalogue's extended value of a game ("ExePath", "Exec").
    using Catalogue = std::function<std::string(const std::string& game, const char* key)>;

    CGameLink();
    ~CGameLink();
    CGameLink(const CGameLink&) = delete;
    CGameLink& operator=(const CGameLink&) = delete;

    void SetCatalogue(Catalogue catalogue) { m_catalogue = std::move(catalogue); }
    // Tests run the registration wait on a clock of their own.
    void SetClock(clinkc::RegistrationWait::Clock clock) { m_wait = clinkc::RegistrationWait(std::move(clock)); }

    bool Start(const std::string& version, HWND lobby);
    // The open flag afterwards: false after a stop, true when it was not open.
    bool Stop();
    Launch LaunchGame(const std::string& catalogueName, const std::string& linkName, const std::string& extra);
    // A Pending launch: Running once the game has registered, Failed after 30 s.
    Launch PollLaunch();
    bool SendJoinInfo(int32_t groupId, const std::string& address, int port, const std::string& game,
                      const std::string& session);
    bool SendHostInfo(const std::string& user, const std::string& game, const std::string& config,
                      const std::string& address, int port, const std::string& alternate);
    bool QueryGameState(std::string& text);
    int ShowGameWindow(int command);

    bool IsOpen() const { return m_open; }
    bool SharedMemoryMode() const { return m_sharedMemory; }
    const std::string& Version() const { return m_version; }
    const std::string& LastGame() const { return m_lastGame; }
    const std::string& LastCommand() const { return m_lastCommand; }
    uint32_t GameWindow() const { return m_gameWindow.load(); }
    int Launches() const { return m_launches; }
    // What the pipe's listener has not yet handed on (tests).
    size_t PendingCount();

private:
    std::string Command(const std::string& catalogueName, const std::string& extra) const;
    bool Registered();
    void StopListener();
    void Listen();
    bool Spawn(const std::string& command);

    Catalogue m_catalogue;
    std::string m_version = "2.0";
    bool m_sharedMemory = false;
    bool m_open = false;
    std::string m_lastGame, m_lastCommand, m_waitingFor;
    int m_launches = 0;
    HWND m_lobby = nullptr;
    std::atomic<uint32_t> m_gameWindow{0};
    clinkc::RegistrationWait m_wait;
    std::atomic<bool> m_stop{false};
    OwnThread m_listener;
    std::mutex m_pendingLock;
    std::deque<std::pair<int, std::string>> m_pending;
};

} // namespace mirrendel
