/*
 * Runs a session from browsing to the game's end: entering one that has an option file puts the
 * option pages under the status text, the master's edits go out as configuration text on a timer,
 * and members' pages follow that text. A launch goes through the game link at once or waits as
 * m_pending for the registration timer, and ends in Host or Join. The game's end, closing the view
 * and destroying the window each take the pages down again through DetachPages. m_pagesLock guards
 * m_pages, and m_gameLaunched, m_linkLaunched and m_pending tell how far a launch has come.
 */
#include "Mirrendel/DialogRoomSdk.h"

#include <sys/stat.h>

#include <cstdio>

#include "Brasswick/CJournal.h"
#include "Brasswick/CRegistry.h"
#include "Brasswick/SafeFormat.h"
#include "Mirrendel/DialogLobby.h"
#include "Mirrendel/JoinChecks.h"
#include "Mirrendel/LobbyText.h"
#include "Ossary/Messages.h"
#include "Ossary/MessageTypes.h"
#include "client/CTqNet.h"
#include "core/DebugOutput.h"
#include "core/PathMapper.h"
#include "ui/CommonControls.h"
#include "ui/ToolTip.h"

using mirrendel::As;
using mirrendel::CGameLink;
using mirrendel::CGroupEntry;
using mirrendel::S;

namespace {
// In order: how often the master's pages are compared and sent, how often a hosted game is asked
// for its state, and how often a pending launch is polled.
constexpr UINT kPublishMs = 4000, kWatchMs = 2500, kRegistrationPollMs = 100;
constexpr int kStatusHeight = 40;
// The same value m_roomType starts with, so a game that names no room types is started as a
// client-hosted one.
constexpr int kClientHostRoomType = 5;
constexpr int kShowMinimized = SW_MINIMIZE;
constexpr LPARAM kTipWidth = 300;

// A game key names a registry key and a file: nothing that could leave either.
bool PlainKey(const std::string& key)
{
    // An empty key passes the loop below, but would name the parent registry key itself and a file
    // called just ".gsc".
    if (key.empty()) return false;
    for (char c : key)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}
} // namespace

CDialogRoomSdk::~CDialogRoomSdk()
{
    // The link holds a callback that captures this object, so it is stopped before any member
    // goes.
    m_link.Stop();
    m_pages.reset();
}

std::string CDialogRoomSdk::LinkVersion() const
{
    // A catalogue entry without a link version counts as "2.0".
    const std::string v = S(m_currentGame.linkVersion);
    return v.empty() ? "2.0" : v;
}

bool CDialogRoomSdk::StartLink()
{
    // The callback is set before Start, so the link can look up catalogue values from its first
    // moment. Launch and CloseGameView come through here again, which picks up the link version of
    // the game that is current by then.
    m_link.SetCatalogue([this](const std::string& game, const char* key) { return Extended(game, key); });
    return m_link.Start(LinkVersion(), m_hWnd);
}

BOOL CDialogRoomSdk::OnInitDialog()
{
    // The base goes first. StartLink hands m_hWnd to the link, and ReadRoomType needs the game the
    // base has settled on.
    const BOOL result = CDialogRoom::OnInitDialog();
    StartLink();
    ReadRoomType();
    return result;
}

void CDialogRoomSdk::ReadProfileSettings()
{
    CDialogRoom::ReadProfileSettings();
    ReadRoomType();
}

// Picks the room type in two ways. A stored value counts only if the game's catalogue entry lists
// it; otherwise m_roomType stays as it was. With nothing stored, the first listed type is taken.
// For a list of 3 and 5, a stored "5" gives 5, a stored "7" changes nothing, and no value gives 3.
void CDialogRoomSdk::ReadRoomType()
{
    if (!m_supportedGames) return;
    const std::string value = Extended(m_roomGameKey, "CurrentGameRoomType");
    const GameRoomTypes& types = m_currentGame.roomTypes;
    if (!value.empty()) {
        const long wanted = std::strtol(value.c_str(), nullptr, 10);
        for (INT_PTR i = 0; i < types.GetSize(); ++i)
            if (static_cast<long>(types[i]) == wanted) m_roomType = static_cast<int>(wanted);
    } else if (types.GetSize() > 0) {
        m_roomType = static_cast<int>(types[0]);
    }
}

// Handles the two session information messages here and leaves the rest, with their ownership, to
// the base.
LRESULT CDialogRoomSdk::OnObserverUpdate(int type, CMessage* message)
{
    if (type != MSGTYP_TqNET_IN_SESSIONSETINFO && type != MSGTYP_TqNET_IN_SESSIONUPDATEINFO)
        return CDialogRoom::OnObserverUpdate(type, message);
    if (!message) return 0;
    // From here the message is deleted on return, unless it is held back.
    std::unique_ptr<CMessage> owned(message);
    if (m_deferred.HoldBack(m_gameLaunched, *message)) {
        // A message that was held back has to outlive this call, so ownership is given up instead
        // of deleting it.
        owned.release();
        return 0;
    }
    if (type == MSGTYP_TqNET_IN_SESSIONSETINFO) {
        core::DebugTrace("MSGTYP_TQNET_IN_SESSIONSETINFO received.\n");
        SessionSetInfoResult(message);
    } else {
        core::DebugTrace("MSGTYP_TQNET_IN_SESSIONUPDATEINFO received.\n");
        SessionUpdateInfo(message);
    }
    return 0;
}

void CDialogRoomSdk::SessionUpdateInfo(CMessage* message)
{
    auto* m = As<CMessageTqNetInSessionUpdateInfo>(message);
    if (!m) return;
    CGroupEntry* r = m_groups.Lookup(m->GetGroupId());
    if (!r) return;
    // The text is stored for the master too: Publish compares the pages with it and stays quiet
    // once they match.
    r->SetInfo(S(m->GetInfo()));
    if (core::DebugTraceOn()) OutputDebugStringA((r->GetInfo() + "\n").c_str());
    // The master's pages are the source of this text. Applying it to them could undo an edit made
    // since it was sent.
    if (r->IsMaster() || !r->IsJoined()) return;
    std::lock_guard<std::recursive_mutex> lock(m_pagesLock);
    if (m_pages) m_pages->ApplyConfig(r->GetGame(), r->GetInfo());
}

void CDialogRoomSdk::SessionSetInfoResult(CMessage* message)
{
    auto* m = As<CMessageTqNetInSessionSetInfo>(message);
    // Only a refusal is reported; a success needs no action here, since the new text is taken over
    // in SessionUpdateInfo.
    if (!m || m->GetResult() != mirrendel::kJoinFailed) return;
    ReportGroupError(m_lobbyServerId == -1, m->GetGroupId(), m->GetReason());
}

void CDialogRoomSdk::TqNetGroupInfo(CMessage* session, CMessage* lobby, CMessage* room)
{
    CDialogRoom::TqNetGroupInfo(session, lobby, room);
    auto* s = As<CMessageTqNetInSessionGroupInfo>(session);
    if (!s) return;
    // The entry is looked up after the base has handled the message, so the pages get the text the
    // entry holds by then.
    CGroupEntry* r = m_groups.Lookup(s->GetGroupId());
    std::lock_guard<std::recursive_mutex> lock(m_pagesLock);
    if (r && m_pages && r->GetGroupId() == m_currentSessionId) m_pages->ApplyConfig(r->GetGame(), r->GetInfo());
}

void CDialogRoomSdk::TqNetCreateGroupResult(CMessage* session, CMessage* lobby)
{
    CDialogRoom::TqNetCreateGroupResult(session, lobby);
    CGroupEntry* r = m_currentSessionId ? m_groups.Lookup(m_currentSessionId) : nullptr;
    // The timer keeps running after each Publish. RequestGameStart, CloseGameView and OnDestroy
    // stop it.
    if (r && r->IsJoined()) SetTimer(m_hWnd, kPublishTimer, kPublishMs, nullptr);
}

void CDialogRoomSdk::TqNetMasterChanged(CMessage* session, CMessage* lobby)
{
    CDialogRoom::TqNetMasterChanged(session, lobby);
    CGroupEntry* r = m_currentSessionId ? m_groups.Lookup(m_currentSessionId) : nullptr;
    // Once the game is launched the pages stay in mode 2, so a new master can no longer edit them.
    if (!r || !IsSessionType(r->GetGroupType()) || !r->IsMaster() || m_gameLaunched) return;
    std::lock_guard<std::recursive_mutex> lock(m_pagesLock);
    if (!m_pages) return;
    // Mode 0 is what lets Publish send from these pages. The new master goes on from the session's
    // last known text, not from the option file's defaults.
    m_pages->SetMode(0);
    SetTimer(m_hWnd, kPublishTimer, kPublishMs, nullptr);
    m_pages->ApplyConfig(r->GetGame(), r->GetInfo());
}

std::string CDialogRoomSdk::GameDirectory(const CGroupEntry& session) const
{
    const std::string& game = session.GetGame();
    // These two games keep their option files under their own keys.
    const std::string key = (game == "Harn_COOP" || game == "Harn_DFIGHT") ? game : m_roomGameKey;
    if (!PlainKey(key)) return {};
    CRegistry registry(HKEY_LOCAL_MACHINE, ("SOFTWARE\\Oberane\\Tessary Games\\" + key).c_str(), false, KEY_READ);
    CString value;
    if (!registry.ReadString("directory", &value)) return {};
    std::string dir = S(value);
    // Callers append a file name directly, so the directory must end in a separator:
    // "C:\Games\Harn" becomes "C:\Games\Harn\", and one that ends in a slash is left alone.
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
    return dir;
}

// Joins the directory and the session's own game key, so "Harn_COOP" gives "Harn_COOP.gsc". The
// check runs on the mapped host path, but the unmapped one is returned. An empty result means the
// session gets neither pages nor a tooltip.
std::string CDialogRoomSdk::OptionFileFor(const CGroupEntry& session) const
{
    if (!PlainKey(session.GetGame())) return {};
    const std::string dir = GameDirectory(session);
    if (dir.empty()) return {};
    const std::string file = dir + session.GetGame() + ".gsc";
    // A directory of that name does not count as an option file.
    struct stat st{};
    return stat(core::ToHostPath(file).c_str(), &st) == 0 && S_ISREG(st.st_mode) ? file : std::string();
}

void CDialogRoomSdk::EnterGroup(int32_t id)
{
    CGroupEntry* r = m_groups.Lookup(id);
    if (r && IsSessionType(r->GetGroupType()) && !OptionFileFor(*r).empty()) {
        std::lock_guard<std::recursive_mutex> lock(m_pagesLock);
        if (!m_pages) {
            m_pages = std::make_unique<CDialogRoomInfo>();
            if (!m_pages->Create(IDD_ROOM_INFO, this)) m_pages.reset();
        }
        // LoadGame is also false when this game is loaded already. The layout must then be left
        // alone, because the status text has been cut down to its strip and splitting it again
        // would leave the pages no height.
        if (m_pages && m_pages->LoadGame(r->GetGame(), GameDirectory(*r))) {
            HWND status = m_statusText.GetSafeHwnd();
            RECT box{};
            GetWindowRect(status, &box);
            POINT corners[2] = {{box.left, box.top}, {box.right, box.bottom}};
            // GetWindowRect gives screen coordinates, while MoveWindow on a child wants those of
            // the parent's client area, so both corners are converted.
            ScreenToClient(m_hWnd, &corners[0]);
            ScreenToClient(m_hWnd, &corners[1]);
            m_statusRect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
            const int width = m_statusRect.right - m_statusRect.left;
            MoveWindow(status, m_statusRect.left, m_statusRect.top, width, kStatusHeight, TRUE);
            // The pages take what is left below the strip: a status area 300 high gives 40 to the
            // text and 260 to the pages. An area lower than 40 gives them a height of 0, not a
            // negative one.
            MoveWindow(m_pages->GetSafeHwnd(), m_statusRect.left, m_statusRect.top + kStatusHeight, width,
                       std::max(0, static_cast<int>(m_statusRect.bottom - m_statusRect.top) - kStatusHeight), TRUE);
            // The status text now stretches across only; the pages take the rest.
            RemoveAnchor(status);
            AddAnchor(status, POINT{0, 0}, POINT{100, 0});
            AddAnchor(m_pages->GetSafeHwnd(), POINT{0, 0}, POINT{100, 100});
            // The pages stay hidden until ShowPanelFor finds that the selected group is a session.
            m_pages->ShowPages(false);
            m_pages->SetMode(r->IsMaster() ? 0 : 1);
        } else if (m_pages && !m_pages->Loaded()) {
            m_pages->DestroyWindow();
            m_pages.reset();
        }
    }
    CDialogRoom::EnterGroup(id);
}

void CDialogRoomSdk::ShowPanelFor(CGroupEntry* r)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_pagesLock);
        if (m_pages && r) m_pages->ShowPages(IsSessionType(r->GetGroupType()));
    }
    CDialogRoom::ShowPanelFor(r);
}

// The joined session is described from its live pages, which for the master include edits not yet
// sent. Other sessions are described from their option file and last known text, through the
// separate m_tipPages, so the visible pages are not disturbed.
std::string CDialogRoomSdk::TipFor(const CGroupEntry& session)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_pagesLock);
        if (m_pages && session.IsJoined() && session.GetGroupId() == m_currentSessionId) return m_pages->Description(true);
    }
    const std::string file = OptionFileFor(session);
    if (file.empty()) return {};
    m_tipPages.LoadGame(session.GetGame(), GameDirectory(session));
    m_tipPages.ApplyConfig(session.GetGame(), session.GetInfo());
    const std::string tip = m_tipPages.Description(true);
    // Emptied after each tip, so the next session's description starts from its own file and text.
    m_tipPages.Reset();
    return tip;
}

BOOL CDialogRoomSdk::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && hdr->idFrom == static_cast<UINT_PTR>(IDC_ROOM_LIST) && hdr->code == LVN_GETINFOTIPA) {
        auto* tip = reinterpret_cast<NMLVGETINFOTIPA*>(lParam);
        // The item's value is taken as the group id; zero or less stands for no group.
        CGroupEntry* r = tip->lParam > 0 ? m_groups.Lookup(static_cast<int32_t>(tip->lParam)) : nullptr;
        if (r && IsSessionType(r->GetGroupType())) {
            const std::string text = TipFor(*r);
            if (!text.empty()) {
                // One line a setting: the list's tip breaks at the line feeds.
                if (HWND tips = reinterpret_cast<HWND>(SendMessageA(m_list.GetSafeHwnd(), LVM_GETTOOLTIPS, 0, 0)))
                    SendMessageA(tips, TTM_SETMAXTIPWIDTH, 0, kTipWidth);
                // The text is cut to the list's buffer, terminator included. The lower bound of 1
                // keeps a negative size from turning into a huge one in the cast.
                std::snprintf(tip->pszText, static_cast<size_t>(std::max(tip->cchTextMax, 1)), "%s", text.c_str());
                return TRUE;
            }
        }
    }
    return CDialogRoom::OnNotify(wParam, lParam, result);
}

void CDialogRoomSdk::Publish()
{
    CGroupEntry* r = m_currentSessionId ? m_groups.Lookup(m_currentSessionId) : nullptr;
    if (!r) return;
    std::lock_guard<std::recursive_mutex> lock(m_pagesLock);
    // Only mode 0, the master's, publishes; members and a running game do not.
    if (!m_pages || m_pages->GetMode() != 0) return;
    const std::string text = m_pages->BuildConfig(false);
    // An unchanged text is not sent, so an idle master causes no traffic. Until the server's
    // update has reached the entry, the next tick may send the same text again.
    if (!text.empty() && text != r->GetInfo()) Send(CMessageTqNetOutSessionSetInfo(text.c_str(), r->GetGroupId()));
}

void CDialogRoomSdk::RequestGameStart()
{
    CGroupEntry* r = m_currentSessionId ? m_groups.Lookup(m_currentSessionId) : nullptr;
    if (!r) return;
    if (!r->IsMaster()) {
        UpdateToolButtons(m_currentSessionId);
        return;
    }
    if (!m_gameLaunched)
        ShowStatusPopup(client::SafeFormat(Text("DialogSession.Status.StartingGame"), {S(m_currentGame.prettyName)}));
    // The timer is stopped and the pages are sent one last time, without comparing, so an edit
    // made within the last 4 seconds still counts. This has to go out before the begin message
    // below.
    KillTimer(m_hWnd, kPublishTimer);
    {
        std::lock_guard<std::recursive_mutex> lock(m_pagesLock);
        if (m_pages) {
            const std::string text = m_pages->BuildConfig(false);
            if (!text.empty()) Send(CMessageTqNetOutSessionSetInfo(text.c_str(), r->GetGroupId()));
        }
    }
    // A lobby or room group begins a match whatever the room type is; m_roomType decides only for
    // the other sessions.
    const uint32_t type = r->GetGroupType();
    if (type & (mirrendel::kGroupLobby | mirrendel::kGroupRoom))
        Send(CMessageTqNetOutBeginMatch(r->GetGroupId(), r->GetLobbyServerId()));
    else if (m_roomType == kClientHostRoomType)
        Send(CMessageTqNetOutSessionBeginClientHostGame(r->GetGroupId()));
    else
        Send(CMessageTqNetOutSessionBeginGame(r->GetGroupId()));
}

// A session may run another game than the window's current one, so its own catalogue entry comes
// first and the current game's command line is the fallback.
std::string CDialogRoomSdk::ExtraArguments(const std::string& sessionGame) const
{
    const GameInfo* game = nullptr;
    if (FindGameEntry(sessionGame, &game) >= 0 && game) return S(game->commandLine);
    return S(m_currentGame.commandLine);
}

CGameLink::Launch CDialogRoomSdk::Launch(const std::string& sessionGame)
{
    // Each launch gets a freshly started link, so nothing of an earlier game is left on it.
    m_link.Stop();
    StartLink();
    return m_link.LaunchGame(m_roomGameKey, sessionGame, ExtraArguments(sessionGame));
}

void CDialogRoomSdk::LaunchGame(CGroupEntry* r, const std::string& address, int port, const std::string& alternate)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_pagesLock);
        // Mode 2 freezes the pages with their values, which Host then reads for the full
        // configuration text.
        if (m_pages) m_pages->SetMode(2);
    }
    CloseStatusPopup();
    // A failed launch is wound up like a finished game, so the pages and timers do not stay
    // behind. A launch that is still pending counts as success here.
    if (!r || !LaunchAndHost(r->GetGroupId(), address, port, alternate)) OnGameEnd();
}

bool CDialogRoomSdk::LaunchAndHost(int32_t groupId, const std::string& address, int port, const std::string& alternate)
{
    CGroupEntry* r = m_groups.Lookup(groupId);
    if (!r || LaunchPending()) return false;
    if (!r->IsMaster()) {
        OnGameButton();
        SendMessageA(m_gameTab.GetSafeHwnd(), BM_SETCHECK, BST_CHECKED, 0);
        ShowStatus(Text("DialogSession.Messages.GameStartingSoon"));
    }
    // Holds copies and the group id, not the entry's pointer: the entry may be gone by the time
    // the timer fires, so Host looks it up again.
    PendingLaunch p{PendingKind::Host, groupId, address, alternate, r->GetGame(), r->GetName(), port};
    // Join has already brought a game up on this link. Launching again would stop that link, so
    // the host information goes to the running game.
    if (m_linkLaunched) return Host(p);
    switch (Launch(r->GetGame())) {
    case CGameLink::Launch::Running: return Host(p);
    case CGameLink::Launch::Pending:
        m_pending = p;
        SetTimer(m_hWnd, kRegistrationTimer, kRegistrationPollMs, nullptr);
        return true;
    default: LaunchFailed(false); return false;
    }
}

bool CDialogRoomSdk::Host(const PendingLaunch& p)
{
    CGroupEntry* r = m_groups.Lookup(p.groupId);
    if (!r) return false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_pagesLock);
        // The full form of the text goes to the game, unlike the short one that Publish sends to
        // the session.
        if (m_pages) m_configText = m_pages->BuildConfig(true);
    }
    // m_gameLaunched is set only once the host information has been sent. A false return leaves it
    // to the callers to run OnGameEnd.
    m_gameLaunched = m_link.SendHostInfo(m_userName, p.game, m_configText, p.address, p.port, p.alternate);
    if (!m_gameLaunched) {
        LaunchFailed(false);
        return false;
    }
    if (HWND main = FindWindowA(kMainWindowClass, nullptr)) SendMessageA(main, WM_APP_GAME_ENDED, 1, 0);
    SetTimer(m_hWnd, kWatchTimer, kWatchMs, nullptr);
    UpdateToolButtons(m_currentSessionId);
    PutUserToSleep(p.groupId);
    return true;
}

void CDialogRoomSdk::TqNetBeginClientHostGame(CMessage* message)
{
    auto* m = As<CMessageTqNetInSessionBeginClientHostGame>(message);
    if (!m) return;
    // A refusal is left to the base; no launch is begun for it.
    if (m->GetResult() == mirrendel::kJoinFailed) return CDialogRoom::TqNetBeginClientHostGame(message);
    if (LaunchPending()) return;
    PendingLaunch p{PendingKind::Join, m->GetGroupId(), S(m->GetGameServerIPAddress()), {},
                    S(m->GetGameUglyName()), S(m->GetSessionName()), static_cast<int>(m->GetGameServerPortNo())};
    switch (Launch(p.game)) {
    case CGameLink::Launch::Running: Join(p); break;
    case CGameLink::Launch::Pending:
        m_pending = p;
        SetTimer(m_hWnd, kRegistrationTimer, kRegistrationPollMs, nullptr);
        break;
    default: LaunchFailed(true); break;
    }
}

// Sets m_linkLaunched but not m_gameLaunched, so a later LaunchAndHost goes straight to Host on
// the same link.
bool CDialogRoomSdk::Join(const PendingLaunch& p)
{
    m_linkLaunched = m_link.SendJoinInfo(p.groupId, p.address, p.port, p.game, p.session);
    if (!m_linkLaunched) LaunchFailed(true);
    return m_linkLaunched;
}

void CDialogRoomSdk::LaunchFailed(bool closePopup)
{
    if (closePopup) CloseStatusPopup();
    Box(Text("DialogSession.Error.RunApplication"), MB_ICONHAND);
}

void CDialogRoomSdk::OnTimer(UINT_PTR id)
{
    switch (id) {
    case kPublishTimer: Publish(); return;
    case kWatchTimer: {
        std::string state;
        if (m_gameLaunched && m_link.QueryGameState(state)) {
            // A game's state may be longer than anything the lobby shows.
            if (state.size() > kMaxGameState) state.resize(kMaxGameState);
            m_configText = state;
            // Stopped before the post, so one final state leads to one end message. Posting lets
            // this handler return before WindowProc runs OnGameEnd.
            KillTimer(m_hWnd, kWatchTimer);
            PostMessageA(m_hWnd, mirrendel::WM_GAME_LINK_ENDED, 0, 0);
        }
        return;
    }
    case kRegistrationTimer: {
        const CGameLink::Launch state = m_link.PollLaunch();
        if (state == CGameLink::Launch::Pending) return;
        KillTimer(m_hWnd, kRegistrationTimer);
        // Copied and cleared before anything is done with it: LaunchPending is false again from
        // here on, and OnGameEnd, which also clears m_pending, cannot touch the copy.
        const PendingLaunch p = m_pending;
        m_pending = PendingLaunch{};
        if (state == CGameLink::Launch::Failed) {
            CJournal::GlobalLog("CDialogRoomSdk: %s did not register in time", p.game.c_str());
            LaunchFailed(p.kind == PendingKind::Join);
            // Only a host launch came through LaunchGame, which froze the pages, so only that kind
            // is wound up here.
            if (p.kind == PendingKind::Host) OnGameEnd();
            return;
        }
        if (p.kind == PendingKind::Join) Join(p);
        else if (!Host(p)) OnGameEnd();
        return;
    }
    default: CDialogRoom::OnTimer(id);
    }
}

// Undoes the layout made in EnterGroup. Without pages it returns at once, so the several paths
// that end a session may call it one after another.
void CDialogRoomSdk::DetachPages()
{
    std::lock_guard<std::recursive_mutex> lock(m_pagesLock);
    if (!m_pages) return;
    m_pages->Reset();
    m_configText.clear();
    HWND status = m_statusText.GetSafeHwnd();
    if (status && m_pages->GetSafeHwnd()) {
        // The status text gets the pages' place back and stretches both ways again.
        RECT box{};
        // Has to be read while the pages' window still exists. The status text keeps its own top
        // left corner and takes the pages' bottom right: a strip 40 high above pages that end at
        // 300 becomes 300 high again.
        GetWindowRect(m_pages->GetSafeHwnd(), &box);
        POINT bottom{box.right, box.bottom};
        ScreenToClient(m_hWnd, &bottom);
        RECT own{};
        GetWindowRect(status, &own);
        POINT topLeft{own.left, own.top};
        ScreenToClient(m_hWnd, &topLeft);
        RemoveAnchor(m_pages->GetSafeHwnd());
        RemoveAnchor(status);
        MoveWindow(status, topLeft.x, topLeft.y, bottom.x - topLeft.x, bottom.y - topLeft.y, TRUE);
        AddAnchor(status, POINT{0, 0}, POINT{100, 100});
    }
    if (m_pages->GetSafeHwnd()) m_pages->DestroyWindow();
    m_pages.reset();
}

void CDialogRoomSdk::OnGameEnd()
{
    if (m_gameLaunched) m_link.ShowGameWindow(kShowMinimized);
    // The end can also be reached without a window, when there are no timers to stop.
    if (m_hWnd) {
        KillTimer(m_hWnd, kWatchTimer);
        KillTimer(m_hWnd, kRegistrationTimer);
    }
    m_pending = PendingLaunch{};
    DetachPages();
    // Cleared together with the pending launch, so the next game is launched anew and not sent to
    // a link whose game has ended.
    m_linkLaunched = false;
    CDialogRoom::OnGameEnd();
}

void CDialogRoomSdk::CloseGameView()
{
    CDialogRoom::CloseGameView();
    m_link.Stop();
    if (m_hWnd) {
        KillTimer(m_hWnd, kPublishTimer);
        KillTimer(m_hWnd, kRegistrationTimer);
    }
    m_pending = PendingLaunch{};
    DetachPages();
    // The view goes back to browsing with a fresh link, and the room type is read again for the
    // game that is current now.
    StartLink();
    ReadRoomType();
}

void CDialogRoomSdk::OnDestroy()
{
    KillTimer(m_hWnd, kWatchTimer);
    KillTimer(m_hWnd, kRegistrationTimer);
    m_link.Stop();
    KillTimer(m_hWnd, kPublishTimer);
    // Done before the base's own clean-up, while this window can still convert coordinates and
    // hold the status text.
    DetachPages();
    CDialogRoom::OnDestroy();
}

LRESULT CDialogRoomSdk::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == mirrendel::WM_GAME_LINK_ENDED) {
        // The child's exit, the pipe's end and the state watch may all tell.
        if (m_gameLaunched || m_linkLaunched) OnGameEnd();
        return 0;
    }
    return CDialogRoom::WindowProc(message, wParam, lParam);
}
