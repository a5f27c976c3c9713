/*
 * Starts a game and exchanges information with it over one of two transports, chosen in Start and
 * kept until Stop. In shared-memory mode the calls go straight to the client-link functions; in
 * pipe mode a listener thread does the pumping, and outgoing texts wait in a queue for it.
 * LaunchGame returns Pending after starting a process, and the owner then calls PollLaunch until
 * the game has registered or the wait has run out. Each transport has its own lock, and the queue
 * has another. Where the pipe lock and the queue lock are held together, the pipe lock is taken
 * first.
 */
#include "Mirrendel/GameLink.h"

#include <chrono>
#include <thread>

#include "Brasswick/CJournal.h"
#include "Mirrendel/HybridLaunch.h"
#include "clinkc/QueuedPipe.h"
#include "clinkc/SharedMemory.h"
#include "core/PathMapper.h"

namespace mirrendel {

namespace {
// The client-link functions of each transport, one caller at a time.
std::mutex& SharedMemoryLock()
{
    // Static and not a member, because the link functions it guards are not tied to one CGameLink
    // either.
    static std::mutex m;
    return m;
}
std::mutex& PipeLock()
{
    static std::mutex m;
    return m;
}
} // namespace

CGameLink::CGameLink() = default;

// The listener and the pipe's handler use this object, so the link is closed before its members
// go.
CGameLink::~CGameLink() { Stop(); }

bool CGameLink::Start(const std::string& version, HWND lobby)
{
    // An open link keeps its transport, even when another version is asked for; changing it takes
    // a Stop first.
    if (m_open) return true;
    // A handle that is no window is ignored, and no end-of-game message is posted without one.
    if (lobby && IsWindow(lobby)) m_lobby = lobby;
    if (version == "1.0") {
        m_version = version;
        m_sharedMemory = true;
        std::lock_guard<std::mutex> lock(SharedMemoryLock());
        m_open = clinkc::ClientLinkRegister(clinkc::OwnToken());
        // Back to the state before the call, so that a later Start can pick either transport.
        if (!m_open) {
            m_sharedMemory = false;
            m_version = "2.0";
            CJournal::GlobalLog("CGameLink: another lobby holds the link; it stays closed");
        }
        return m_open;
    }
    std::lock_guard<std::mutex> lock(PipeLock());
    if (!clinkc::ClientLinkPipeOpen()) return false;
    m_open = true;
    clinkc::ClientLinkPipe().SetPlainHandler(1, [] {});
    // Keeps the number the game sends, which Registered takes as the sign that it is there. The
    // listener pumps the pipe on its own thread while the owner polls, hence the atomic.
    clinkc::ClientLinkPipe().SetHandler0([this](const std::string&, int32_t number) {
        m_gameWindow = static_cast<uint32_t>(number);
    });
    return true;
}

// Must be called without the pipe lock: the listener takes that lock on each turn, and joining it
// while holding the lock could wait forever. The flag is reset after the join, or the next
// listener would end at once.
void CGameLink::StopListener()
{
    m_stop = true;
    m_listener.Join();
    m_stop = false;
}

bool CGameLink::Stop()
{
    if (!m_open) return true;
    if (m_sharedMemory) {
        std::lock_guard<std::mutex> lock(SharedMemoryLock());
        clinkc::ClientLinkUnregister();
    } else {
        // The listener has to be gone before the pipe is closed, since its loop checks and pumps
        // it.
        StopListener();
        std::lock_guard<std::mutex> lock(PipeLock());
        if (clinkc::ClientLinkPipeActive()) clinkc::ClientLinkPipeDisconnect();
        clinkc::ClientLinkPipeClose();
        std::lock_guard<std::mutex> pending(m_pendingLock);
        m_pending.clear();
    }
    m_open = false;
    m_sharedMemory = false;
    m_version = "2.0";
    m_lobby = nullptr;
    m_gameWindow = 0;
    m_wait.Cancel();
    // False at this point, as m_open was cleared above.
    return m_open;
}

std::string CGameLink::Command(const std::string& catalogueName, const std::string& extra) const
{
    // An empty command means "cannot be started"; LaunchGame still looks for a running game before
    // it gives up on one.
    if (!m_catalogue) return {};
    // "ExePath" and a bare "Exec" joined with one separator: an "Exec" that
    // names another folder is refused.
    const auto program = ProgramPath(m_catalogue(catalogueName, "ExePath"), m_catalogue(catalogueName, "Exec"));
    if (!program) return {};
    const std::string host = core::ToHostPath(*program);
    // The bar separates the program from the extra text, as in "/games/a|-x", so a path that
    // contains one could not be told apart from its arguments.
    if (host.find('|') != std::string::npos) return {};
    return extra.empty() ? host : host + "|" + extra;
}

bool CGameLink::Spawn(const std::string& command)
{
    // Copied for the callback, which runs when the game ends and so does not depend on this object
    // still being there.
    HWND lobby = m_lobby;
    const pid_t pid = clinkc::SpawnGame(command, [lobby](int code) {
        CJournal::GlobalLog("CGameLink: the game ended with %d", code);
        if (lobby && IsWindow(lobby)) PostMessageA(lobby, WM_GAME_LINK_ENDED, 0, 0);
    });
    if (pid > 0) ++m_launches;
    return pid > 0;
}

CGameLink::Launch CGameLink::LaunchGame(const std::string& catalogueName, const std::string& linkName,
                                        const std::string& extra)
{
    if (!m_open || catalogueName.empty()) return Launch::Failed;
    const std::string command = Command(catalogueName, extra);
    // Kept even when the launch fails or the game is already running, so LastCommand shows what
    // was last worked out.
    m_lastCommand = command;
    if (m_sharedMemory) {
        std::lock_guard<std::mutex> lock(SharedMemoryLock());
        uint32_t window = 0;
        // Two ways to find a running game: the last one by its window, then the named one by
        // activating it, which also covers a game this object did not start.
        if (m_lastGame == linkName && clinkc::ClientLinkFindGameWindow(m_lastGame, window)) return Launch::Running;
        if (clinkc::ClientLinkActivateGame(linkName)) {
            m_lastGame = linkName;
            return Launch::Running;
        }
        if (command.empty() || !Spawn(command)) return Launch::Failed;
    } else {
        if (m_lastGame == linkName && clinkc::ClientLinkPipeActive()) return Launch::Running;
        // Before the pipe lock is taken, as StopListener requires.
        StopListener();
        {
            std::lock_guard<std::mutex> lock(PipeLock());
            if (clinkc::ClientLinkPipeActive()) clinkc::ClientLinkPipeDisconnect();
        }
        {
            std::lock_guard<std::mutex> pending(m_pendingLock);
            // Texts still queued were meant for the previous game and would otherwise go to the
            // new one.
            m_pending.clear();
        }
        // Without this the old game's number would make Registered report the new one as present
        // at once.
        m_gameWindow = 0;
        if (command.empty()) return Launch::Failed;
        // The listener runs before the game is started, so the pipe is already being pumped when
        // the game connects; if the start fails it is stopped again.
        m_listener.Start([this] { Listen(); });
        if (!Spawn(command)) {
            StopListener();
            return Launch::Failed;
        }
    }
    // Set only after a successful start. m_waitingFor is the name Registered looks up in
    // shared-memory mode.
    m_lastGame = linkName;
    m_waitingFor = linkName;
    m_wait.Begin();
    return Launch::Pending;
}

bool CGameLink::Registered()
{
    // In pipe mode the listener has already stored the number, so no lock is needed.
    if (!m_sharedMemory) return m_gameWindow.load() != 0;
    std::lock_guard<std::mutex> lock(SharedMemoryLock());
    uint32_t window = 0;
    if (!clinkc::ClientLinkFindGameWindow(m_waitingFor, window)) return false;
    m_gameWindow = window;
    return true;
}

CGameLink::Launch CGameLink::PollLaunch()
{
    // Registered is asked only while a wait is on, so other polls do not touch the link.
    switch (m_wait.Tick(m_wait.Current() == clinkc::RegistrationWait::State::Waiting && Registered())) {
    case clinkc::RegistrationWait::State::Registered: return Launch::Running;
    case clinkc::RegistrationWait::State::Waiting: return Launch::Pending;
    default:
        // Forgotten so that the next LaunchGame for the same name does not take the shortcut for a
        // game that is already running.
        m_lastGame.clear();
        return Launch::Failed;
    }
}

bool CGameLink::SendJoinInfo(int32_t groupId, const std::string& address, int port, const std::string& game,
                             const std::string& session)
{
    if (!m_open || game.empty()) return false;
    if (m_sharedMemory) {
        std::lock_guard<std::mutex> lock(SharedMemoryLock());
        return clinkc::ClientLinkSendJoinInfo(groupId, address, port, game, session);
    }
    std::string text;
    if (!clinkc::JoinInfoText(groupId, address, port, game, session, text)) return false;
    std::lock_guard<std::mutex> pending(m_pendingLock);
    // In pipe mode true means queued, not delivered; Listen sends the text once the game is
    // connected.
    m_pending.emplace_back(6, text);
    return true;
}

bool CGameLink::SendHostInfo(const std::string& user, const std::string& game, const std::string& config,
                             const std::string& address, int port, const std::string& alternate)
{
    if (!m_open || game.empty()) return false;
    if (m_sharedMemory) {
        std::lock_guard<std::mutex> lock(SharedMemoryLock());
        return clinkc::ClientLinkSendHostInfo(user, game, config, address, port, alternate);
    }
    std::string text;
    // The game's name is not part of the pipe text; in this mode it is only checked for being
    // empty.
    if (!clinkc::HostInfoText(user, config, address, port, alternate, text)) return false;
    std::lock_guard<std::mutex> pending(m_pendingLock);
    m_pending.emplace_back(2, text);
    return true;
}

bool CGameLink::QueryGameState(std::string& text)
{
    // Answered in shared-memory mode only; over the pipe the result is always false.
    if (!m_open || !m_sharedMemory) return false;
    std::lock_guard<std::mutex> lock(SharedMemoryLock());
    return clinkc::ClientLinkQueryGameState(text);
}

int CGameLink::ShowGameWindow(int command)
{
    if (!m_open) return 0;
    // The game's window lives in its own process: the request goes to the
    // window its installation names, through the title that process offers.
    if (clinkc::ShowGameByTitle(m_lastGame, command)) return 1;
    CJournal::GlobalLog("CGameLink: show command %d for %s reached no window", command, m_lastGame.c_str());
    return 0;
}

size_t CGameLink::PendingCount()
{
    // The listener removes entries on its own thread, so even the count is read under the lock.
    std::lock_guard<std::mutex> pending(m_pendingLock);
    return m_pending.size();
}

// The listener thread's loop. Each turn holds the pipe lock for one check, one pump and at most
// one queued text, then waits without it so that the owner's calls can get in.
void CGameLink::Listen()
{
    while (!m_stop) {
        bool alive = true;
        {
            std::lock_guard<std::mutex> lock(PipeLock());
            clinkc::ClientLinkPipeCheck();
            alive = clinkc::ClientLinkPipePump();
            if (alive && clinkc::ClientLinkPipe().Pipe().Connected()) {
                // The host and join information, one a pump, once the game is there.
                std::lock_guard<std::mutex> pending(m_pendingLock);
                // Texts leave in the order they were queued; until the game is connected they stay
                // where they are.
                if (!m_pending.empty()) {
                    clinkc::ClientLinkPipe().PostText(m_pending.front().first, m_pending.front().second);
                    m_pending.pop_front();
                }
            }
        }
        // The pipe has ended: the lobby window is told, after the lock is released, and the thread
        // finishes by itself. m_open stays set, and a later StopListener still does the join.
        if (!alive) {
            if (m_lobby && IsWindow(m_lobby)) PostMessageA(m_lobby, WM_GAME_LINK_ENDED, 0, 0);
            break;
        }
        // Woken at once by a message from the game; the host and join
        // information queued by the window thread go out within 1 ms.
        clinkc::ClientLinkPipe().WaitReceived(1);
    }
    CJournal::GlobalLog("CGameListener ending...");
}

} // namespace mirrendel
