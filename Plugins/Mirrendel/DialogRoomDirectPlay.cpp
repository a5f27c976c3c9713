/*
 * Takes a DirectPlay game from its connection record to its end. The master's PrepareGame builds
 * the record in m_launcher and sends its bytes; a member's TqNetGroupData stores the received
 * ones. Both leave the result in m_session, without which LaunchGame starts nothing. Run starts
 * the game and gives a lobby thread the receive event; the thread answers only with posted
 * messages, which WindowProc handles on the window thread. A joiner reaches Run through a timer,
 * so OnGameEnd and CloseGameView both kill it and clear m_joinGroup.
 */
#include "Mirrendel/DialogRoomDirectPlay.h"

#include <cstring>

#include "Brasswick/CJournal.h"
#include "Mirrendel/DialogLobby.h"
#include "Mirrendel/LobbyText.h"
#include "Ossary/Messages.h"
#include "sync/Sync.h"

using mirrendel::CGroupEntry;
using mirrendel::DirectPlayLauncher;
using mirrendel::S;

namespace {

constexpr UINT_PTR kJoinRunTimer = 9;
// The joiner starts a second after the creator, without holding the window.
constexpr UINT kJoinerDelayMs = 1000;
// StopLobbyThread sets a flag but does not signal the event, so while the lobby is quiet this is
// about the longest its caller is held in Join.
constexpr DWORD kReceiveWaitMs = 150;
// Lobby messages beyond this are not read (none of the system's is near it).
constexpr DWORD kMaxLobbyMessage = 64 * 1024 - 1;

} // namespace

CDialogRoomDirectPlay::CDialogRoomDirectPlay(CWnd* parent) : CDialogRoom(parent)
{
    // The delay before a join is made by the timer in LaunchGame, so the launcher is given a wait
    // of zero.
    m_launcher.SetJoinWaitMs(0);
}

// The thread uses m_launcher and the flags of this object, so it must be joined before they are
// destroyed.
CDialogRoomDirectPlay::~CDialogRoomDirectPlay() { StopLobbyThread(); }

// Fills all but the bytes, which the callers add once the launcher has taken the record.
// realAddress stays empty when the address cannot be had; that alone does not stop the game.
std::unique_ptr<CDialogRoomDirectPlay::SessionRecord> CDialogRoomDirectPlay::NewSessionRecord(
    const CGroupEntry& entry) const
{
    auto s = std::make_unique<SessionRecord>();
    s->application = m_currentGame.directPlayGuid;
    s->sessionName = entry.GetName();
    s->password = entry.GetPassword();
    BSTR ip = nullptr;
    if (m_appInfo && SUCCEEDED(m_appInfo->GetCurrentRealIP(&ip))) s->realAddress = mirrendel::TakeBstr(ip);
    return s;
}

bool CDialogRoomDirectPlay::PrepareGame(CGroupEntry* r)
{
    if (!r) return false;
    m_launcher.SetPlayerName(m_userName);
    m_session = NewSessionRecord(*r);
    const int32_t id = r->GetGroupId();
    int rc = m_launcher.PrepareRecord(id, &m_session->application, static_cast<DWORD>(r->GetMaxPlayers()), 0,
                                      m_session->sessionName, m_session->realAddress);
    // The record is fetched in two calls: without a buffer for its size, then into a buffer of
    // that size. Each step runs only while rc is 0, so the first failure is the one tested below.
    DWORD size = 0;
    if (rc == 0) rc = m_launcher.GetRecord(id, nullptr, &size);
    std::vector<uint8_t> bytes(size, 0);
    if (rc == 0) rc = m_launcher.GetRecord(id, bytes.data(), &size);
    if (rc != 0) {
        m_session.reset();
        Box(Text("DialogSession.Error.DPLauncherError"), MB_ICONHAND);
        return false;
    }
    m_session->bytes = bytes;
    SendGroupData(*r, bytes);
    return true;
}

void CDialogRoomDirectPlay::TqNetGroupData(CMessage* session, CMessage* lobby)
{
    int32_t id = 0;
    const CByteArray* data = GroupDataOf(session, lobby, &id);
    if (!data) return;
    CGroupEntry* r = m_groups.Lookup(id);
    if (!r) return;
    // The master's own record comes back from the service: it stays.
    if (m_session && r->IsMaster()) return;
    m_launcher.SetPlayerName(m_userName);
    auto record = NewSessionRecord(*r);
    GUID application{};
    int rc = m_launcher.StoreRecord(id, record->sessionName, data->GetData(), static_cast<DWORD>(data->GetSize()),
                                    &application);
    // A peer's record may only start the game of this window.
    if (rc == 0 && !(application == m_currentGame.directPlayGuid)) {
        // StoreRecord has already put the record under this id, so it is taken out again before
        // the common error path.
        m_launcher.RemoveRecord(id);
        rc = DirectPlayLauncher::kBadRecord;
    }
    if (rc != 0) {
        m_session.reset();
        Box(Text("DialogSession.Error.DPLauncherError"), MB_ICONHAND);
        OnGameEnd();
        return;
    }
    // A copy of the bytes, so that m_session does not depend on how long the message lives.
    record->bytes.assign(data->GetData(), data->GetData() + data->GetSize());
    m_session = std::move(record);
}

void CDialogRoomDirectPlay::LaunchGame(CGroupEntry* r, const std::string&, int, const std::string&)
{
    CloseStatusPopup();
    if (!r) return;
    const int32_t id = r->GetGroupId();
    if (!m_session) {
        CloseStatusPopup();
        Box(Text("DialogSession.Error.DPCouldNotStartGame"), MB_ICONHAND);
        OnGameEnd();
        return;
    }
    if (!r->IsMaster()) {
        OnGameButton();
        SendMessageA(m_gameTab.GetSafeHwnd(), BM_SETCHECK, BST_CHECKED, 0);
        ShowStatus(Text("DialogSession.Messages.GameStartingSoon"));
    }
    if (m_launcher.Joins(id)) {
        // The creator's session must be up first.
        m_joinGroup = id;
        // AfterRun is left to OnTimer, which finds the group in m_joinGroup.
        SetTimer(m_hWnd, kJoinRunTimer, kJoinerDelayMs, nullptr);
        return;
    }
    AfterRun(Run(id), id);
}

void CDialogRoomDirectPlay::OnTimer(UINT_PTR id)
{
    if (id != kJoinRunTimer) return CDialogRoom::OnTimer(id);
    // A window timer repeats until it is killed; the join must run once.
    KillTimer(m_hWnd, kJoinRunTimer);
    const int32_t group = m_joinGroup;
    m_joinGroup = 0;
    // The wait leaves time for the game to end or the room to change: a cleared or different group
    // id means this start is no longer wanted.
    if (group == 0 || !m_session || group != m_currentSessionId) return;
    AfterRun(Run(group), group);
}

void CDialogRoomDirectPlay::AfterRun(bool ok, int32_t groupId)
{
    if (!ok) {
        OnGameEnd();
        return;
    }
    PutUserToSleep(groupId);
}

bool CDialogRoomDirectPlay::Run(int32_t groupId)
{
    // Auto-reset, so one wait uses up one signal. This method owns the handle and closes it on
    // each early return; once the thread has started, the thread closes it.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!m_groups.Lookup(groupId)) {
        CloseHandle(event);
        return false;
    }
    DWORD appId = 0;
    const int rc = m_launcher.Run(groupId, event, &appId);
    if (rc != 0) {
        CloseStatusPopup();
        CJournal::GlobalLog("CDialogRoomDirectPlay: the lobby did not run the game (%d)", rc);
        Box(Text("DialogSession.Error.RunApplication"), MB_ICONHAND);
        CloseHandle(event);
        return false;
    }
    // The thread of an earlier game shares m_stop and m_threadDone. It must be joined before they
    // are reset, or it could miss the stop and keep running.
    StopLobbyThread();
    m_lobbyAppId = static_cast<int>(appId);
    m_gameLaunched = true;
    if (HWND main = FindWindowA(kMainWindowClass, nullptr)) SendMessageA(main, WM_APP_GAME_ENDED, 1, 0);
    UpdateToolButtons(m_currentSessionId);
    m_stop = false;
    m_threadDone = false;
    m_receiveEvent = event;
    HWND window = m_hWnd;
    m_lobbyThread.Start([this, window, event, appId, groupId] { LobbyThread(window, event, appId, groupId); });
    CloseStatusPopup();
    return true;
}

void CDialogRoomDirectPlay::LobbyThread(HWND window, HANDLE receiveEvent, DWORD appId, int32_t groupId)
{
    std::vector<uint8_t> buffer(sizeof(DPLMSG_SYSTEMMESSAGE));
    bool ended = false;
    while (!m_stop && !ended) {
        WaitForSingleObject(receiveEvent, kReceiveWaitMs);
        // Several messages may stand behind one signal, so the queue is read until a call gives no
        // message. A wait that times out reads it too.
        for (;;) {
            DWORD size = static_cast<DWORD>(buffer.size()), flags = 0;
            const int rc = m_launcher.ReceiveLobbyMessage(appId, &flags, buffer.data(), &size);
            // The call reports the size it needs and the message is read again into the larger
            // buffer. Asking for size > buffer.size() means every retry has grown the buffer, so
            // the loop cannot spin on one size.
            if (rc == DirectPlayLauncher::kBufferTooSmall && size > buffer.size() && size <= kMaxLobbyMessage) {
                buffer.resize(size);
                continue;
            }
            if (rc != 0) break;
            // The type is the leading DWORD, so a shorter message has none. It is copied out
            // because the byte buffer is not a DWORD object.
            if (flags != DPLMSG_SYSTEM || size < 4) continue;
            DWORD type;
            std::memcpy(&type, buffer.data(), 4);
            if (type == DPLSYS_DPLAYCONNECTFAILED || type == DPLSYS_APPTERMINATED) {
                // Posted: the window thread may be waiting for this thread.
                PostMessageA(window, WM_APP_DPLAY_GAME_ENDED, 0, 0);
                // The break leaves only the reading loop; this flag ends the outer one.
                ended = true;
                break;
            }
            if (type == DPLSYS_DPLAYCONNECTSUCCEEDED)
                PostMessageA(window, WM_APP_DPLAY_CONNECTED, static_cast<WPARAM>(groupId), 0);
        }
    }
    CloseHandle(receiveEvent);
    m_threadDone = true;
}

// Must not be called from the lobby thread, which would wait for itself. The destructor and the
// first Run come here with no thread started, so Join has to accept that. The handle is only
// forgotten here, since the thread closes it.
void CDialogRoomDirectPlay::StopLobbyThread()
{
    m_stop = true;
    m_lobbyThread.Join();
    m_receiveEvent = nullptr;
}

void CDialogRoomDirectPlay::OnGameEnd()
{
    if (m_hWnd) KillTimer(m_hWnd, kJoinRunTimer);
    m_joinGroup = 0;
    CDialogRoom::OnGameEnd();
    m_session.reset();
}

void CDialogRoomDirectPlay::CloseGameView()
{
    if (m_hWnd) KillTimer(m_hWnd, kJoinRunTimer);
    m_joinGroup = 0;
    m_session.reset();
    CDialogRoom::CloseGameView();
}

LRESULT CDialogRoomDirectPlay::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP_DPLAY_GAME_ENDED) {
        OnGameEnd();
        return 0;
    }
    if (message == WM_APP_DPLAY_CONNECTED) {
        const int32_t id = static_cast<int32_t>(wParam);
        CGroupEntry* r = m_groups.Lookup(id);
        // Each member's own game reports its connection, but only the master announces it, so the
        // session is announced from one place.
        if (r && r->IsMaster()) Send(CMessageTqNetOutSessionDirectPlayStarting(id));
        return 0;
    }
    return CDialogRoom::WindowProc(message, wParam, lParam);
}
