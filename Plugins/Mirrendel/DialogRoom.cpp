/*
 * Drives the window in which a player browses groups, joins or creates a session and starts its
 * game. Network messages enter through WindowProc and OnObserverUpdate, which passes each to a
 * handler; the handlers change the records in m_groups first and the list rows after. m_path holds
 * the folders and lobbies walked through, while m_currentSessionId names the session the player
 * sits in, 0 for none. Joining, creating and starting send a request, and the handler of the
 * answer carries the step out. Connect must run before the window is usable, since it enables it
 * and lays the bottom entry of m_path. While m_gameLaunched is set, messages are held back and Box
 * stays silent.
 */
#include "Mirrendel/DialogRoom.h"

#include <algorithm>
#include <cstdio>

#include "Brasswick/CJournal.h"
#include "Brasswick/SafeFormat.h"
#include "Cenrick/ICoGameFinder.h"
#include "Hearthen/IHost.h"
#include "Limner/Limner.h"
#include "Limner/StatusPopup.h"
#include "Limner/VoMenu.h"
#include "Mirrendel/DialogCreateSession.h"
#include "Mirrendel/DialogPrivate.h"
#include "Mirrendel/DialogLobby.h"
#include "Mirrendel/JoinChecks.h"
#include "Mirrendel/LobbyConfig.h"
#include "Mirrendel/LobbyConnect.h"
#include "Mirrendel/LobbyText.h"
#include "Mirrendel/MirrendelModule.h"
#include "Mirrendel/RoomRules.h"
#include "Ossary/Messages.h"
#include "Ossary/MessageTypes.h"
#include "Ossary/OssaryModule.h"
#include "Pictrel/PictrelBroker.h"
#include "Revisk/IFinder.h"
#include "client/CTqNet.h"
#include "core/DebugOutput.h"
#include "shell/WebOpener.h"
#include "ui/CommonControls.h"

using mirrendel::CGroupEntry;
using mirrendel::GroupEntryInit;

namespace {

// Timer ids of this window. kPopupTimer belongs to the status popup and ends in PopupTimedOut; the
// other four arrive in OnTimer.
constexpr UINT_PTR kJoinTimer = 1, kPingTimer = 2, kPopupTimer = 3, kRetryTimer = 4, kSortTimer = 5;
// kJoinWaitMs bounds the wait for the record of a group whose join has already succeeded; kRetryMs
// is how long Connect gives the first groups to arrive before the list is rebuilt from the roots.
constexpr int kJoinWaitMs = 2500, kRetryMs = 5000, kSortMs = 5000, kPopupTimeoutMs = 10000;
// The transparent colour of the bitmaps: ImageList_AddMasked turns its pixels into the mask.
constexpr COLORREF kMagenta = RGB(0xFF, 0x00, 0xFF);

using mirrendel::As;
using mirrendel::S;
using mirrendel::BstrArg;
using mirrendel::TakeBstr;

// Global because the timer callback below is a plain function without an object; ShowStatusPopup
// fills it before each showing.
std::string g_timedOut; // the translated operation-timed-out text

// Called when a popup has waited too long for an answer. It does not close the popup but swaps its
// text for the timeout notice and offers a close button, so the user ends the wait himself. The
// timer is killed first, because a Windows timer would otherwise fire again.
void PopupTimedOut(HWND window, UINT, UINT_PTR id, DWORD)
{
    if (id != kPopupTimer) return;
    KillTimer(window, kPopupTimer);
    CStatusPopupManager* popups = GetStatusPopupManager();
    popups->SetText(g_timedOut.c_str());
    popups->ShowClose(true);
    popups->StopAnimation();
}

// What the three "info" and three "new" messages say about a group.
struct Fields {
    // Stays false when no message class fitted; the handlers test it before they use anything else
    // here.
    bool ok = false;
    // The -1 of level and lobbyServerId is what remains after a message of the session service, as
    // SessionFields sets neither.
    int32_t id = 0, parent = 0, level = -1, config = 0, players = 0, maxPlayers = 0, lobbyServerId = -1;
    uint32_t hint = 0;
    std::string name, game, info, address, alternate, serviceVersion, gameVersion;
};

// A template because the info and the new-session message are separate classes with the same
// getters, so one body reads both. The hint records that the group came from the session service.
template <class M>
Fields SessionFields(const M& m)
{
    Fields f;
    f.ok = true;
    f.id = m.GetGroupId();
    f.parent = m.GetParentGroupId();
    f.config = m.GetConfig();
    f.players = m.GetNbPlayers();
    f.maxPlayers = m.GetMaxPlayers();
    f.name = S(m.GetGroup());
    f.game = S(m.GetGame());
    f.info = S(m.GetInfo());
    f.address = S(m.GetIPAddress());
    f.alternate = S(m.GetAltIPAddress());
    f.serviceVersion = S(m.GetTqVersion());
    f.gameVersion = S(m.GetGameVersion());
    f.hint = mirrendel::kHintSessionService;
    return f;
}

// What a lobby's and a room's messages say alike.
template <class M>
Fields GroupFields(const M& m, uint32_t hint)
{
    Fields f;
    f.ok = true;
    f.id = m.GetGroupId();
    f.parent = m.GetParentGroupId();
    f.level = m.GetGroupLevel();
    f.config = m.GetConfig();
    f.name = S(m.GetGroupName());
    f.game = S(m.GetGame());
    f.info = S(m.GetInfo());
    f.lobbyServerId = m.GetLobbySrvId();
    f.hint = hint;
    return f;
}

// A lobby's addresses and versions stay empty, which fits the rest of the code: PingGroups skips
// lobbies.
template <class M>
Fields LobbyFields(const M& m)
{
    Fields f = GroupFields(m, mirrendel::kHintLobby);
    f.players = static_cast<int32_t>(m.GetNbMembers());
    f.maxPlayers = static_cast<int32_t>(m.GetMaxMembers());
    return f;
}

template <class M>
Fields RoomFields(const M& m)
{
    Fields f = GroupFields(m, mirrendel::kHintRoom);
    f.players = static_cast<int32_t>(m.GetNbPlayers());
    f.maxPlayers = static_cast<int32_t>(m.GetMaxPlayers());
    f.address = S(m.GetIPAddress());
    f.alternate = S(m.GetAltIPAddress());
    f.serviceVersion = S(m.GetTqVersion());
    f.gameVersion = S(m.GetGameVersion());
    return f;
}

// The caller fills one of the three slots and passes null in the others; the slot decides which
// pair of classes is tried, info message first, then the message for a new group. When nothing
// fits, the result has ok false.
Fields InfoFields(CMessage* session, CMessage* lobby, CMessage* room)
{
    if (auto* s = As<CMessageTqNetInSessionGroupInfo>(session)) return SessionFields(*s);
    if (auto* s = As<CMessageTqNetInSessionNewSession>(session)) return SessionFields(*s);
    if (auto* l = As<CMessageTqNetInLobbyInfo>(lobby)) return LobbyFields(*l);
    if (auto* l = As<CMessageTqNetInNewLobby>(lobby)) return LobbyFields(*l);
    if (auto* r = As<CMessageTqNetInRoomInfo>(room)) return RoomFields(*r);
    if (auto* r = As<CMessageTqNetInNewRoom>(room)) return RoomFields(*r);
    return Fields();
}

// The player count is not copied here: TqNetNewGroup sets it on the record afterwards, while
// TqNetGroupInfo leaves it alone.
std::unique_ptr<CGroupEntry> RecordOf(const Fields& f)
{
    GroupEntryInit init;
    init.groupId = f.id;
    init.name = f.name;
    init.parentId = f.parent;
    init.level = f.level;
    init.game = f.game;
    init.maxPlayers = f.maxPlayers;
    init.info = f.info;
    init.configuration = f.config;
    init.hint = f.hint;
    init.lobbyServerId = f.lobbyServerId;
    init.address = f.address;
    init.alternateAddress = f.alternate;
    init.serviceVersion = f.serviceVersion;
    init.gameVersion = f.gameVersion;
    return std::make_unique<CGroupEntry>(init);
}

// The parent of a record is fixed once it is in the table (its loop check
// was made then): a later message changes everything else.
void Replace(CGroupEntry& r, const Fields& f, bool players)
{
    // Password, joined and master flags are not set in this function, so an update from the
    // network does not overwrite what this client stored about its own membership.
    r.SetLevel(f.level);
    r.SetName(f.name);
    r.SetGame(f.game);
    // False for info messages and true for new-group messages: an info message must not disturb
    // the count that the size messages keep up to date.
    if (players) r.SetPlayers(f.players);
    r.SetMaxPlayers(f.maxPlayers);
    r.SetInfo(f.info);
    r.SetConfiguration(f.config);
    r.SetLobbyServerId(f.lobbyServerId);
    r.SetAddress(f.address);
    r.SetAlternateAddress(f.alternate);
    r.SetServiceVersion(f.serviceVersion);
    r.SetGameVersion(f.gameVersion);
}

// Empty pieces are kept: "A||B" gives "A", "" and "B", and an empty text gives one empty piece,
// not none. BuildCombo therefore skips empty keys itself.
std::vector<std::string> Split(const std::string& text, char bar)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(bar, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

std::string Upper(std::string s)
{
    // The cast to unsigned char is needed, since toupper is undefined for negative values and
    // accented letters are negative where char is signed.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Equality without regard to case, used for player names, game keys and version texts.
bool SameText(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

// Doubles as the filter of OnObserverUpdate: a type without a name here gives null and its message
// is dropped there. A new message type therefore needs a line here as well as a case in that
// switch.
const char* MessageName(int type)
{
    switch (type) {
    case MSGTYP_TqNET_IN_SESSIONGETPARENTID: return "MSGTYP_TQNET_IN_SESSIONGETPARENTID";
    case MSGTYP_TqNET_IN_GETPARENTGROUPID: return "MSGTYP_TQNET_IN_GETPARENTGROUPID";
    case MSGTYP_TqNET_IN_SESSIONBEGINGAME: return "MSGTYP_TQNET_IN_SESSIONBEGINGAME";
    case MSGTYP_TqNET_IN_BEGINMATCH: return "MSGTYP_TQNET_IN_BEGINMATCH";
    case MSGTYP_TqNET_IN_SESSIONCREATESESSION: return "MSGTYP_TQNET_IN_SESSIONCREATESESSION";
    case MSGTYP_TqNET_IN_CREATEROOM: return "MSGTYP_TQNET_IN_CREATEROOM";
    case MSGTYP_TqNET_IN_SESSIONDELETEBASICGROUP: return "MSGTYP_TQNET_IN_SESSIONDELETEBASICGROUP";
    case MSGTYP_TqNET_IN_SESSIONGROUPDATA: return "MSGTYP_TQNET_IN_SESSIONGROUPDATA";
    case MSGTYP_TqNET_IN_GAMEDATA: return "MSGTYP_TQNET_IN_GAMEDATA";
    case MSGTYP_TqNET_IN_SESSIONGROUPINFO: return "MSGTYP_TQNET_IN_SESSIONGROUPINFO";
    case MSGTYP_TqNET_IN_LOBBYINFO: return "MSGTYP_TQNET_IN_LOBBYINFO";
    case MSGTYP_TqNET_IN_ROOMINFO: return "MSGTYP_TQNET_IN_ROOMINFO";
    case MSGTYP_TqNET_IN_SESSIONGROUPNOTACCESSIBLE: return "MSGTYP_TQNET_IN_SESSIONGROUPNOTACCESSIBLE";
    case MSGTYP_TqNET_IN_SESSIONJOINSESSION: return "MSGTYP_TQNET_IN_SESSIONJOINSESSION";
    case MSGTYP_TqNET_IN_JOINROOMRESULT: return "MSGTYP_TQNET_IN_JOINROOMRESULT";
    case MSGTYP_TqNET_IN_JOINLOBBYRESULT: return "MSGTYP_TQNET_IN_JOINLOBBYRESULT";
    case MSGTYP_TqNET_IN_SESSIONMASTERCHANGED: return "MSGTYP_TQNET_IN_SESSIONMASTERCHANGED";
    case MSGTYP_TqNET_IN_MASTERCHANGED: return "MSGTYP_TQNET_IN_MASTERCHANGED";
    case MSGTYP_TqNET_IN_SESSIONPLAYERKICK: return "MSGTYP_TQNET_IN_SESSIONPLAYERKICK";
    case MSGTYP_TqNET_IN_KICKOUT: return "MSGTYP_TQNET_IN_KICKOUT";
    case MSGTYP_TqNET_IN_SESSIONNEWBASICGROUP: return "MSGTYP_TQNET_IN_SESSIONNEWBASICGROUP";
    case MSGTYP_TqNET_IN_SESSIONJOINNEW: return "MSGTYP_TQNET_IN_SESSIONJOINNEW";
    case MSGTYP_TqNET_IN_MEMBERJOINED: return "MSGTYP_TQNET_IN_MEMBERJOINED";
    case MSGTYP_TqNET_IN_SESSIONJOINLEAVE: return "MSGTYP_TQNET_IN_SESSIONJOINLEAVE";
    case MSGTYP_TqNET_IN_MEMBERLEAVE: return "MSGTYP_TQNET_IN_MEMBERLEAVE";
    case MSGTYP_TqNET_IN_SESSIONNEWSESSION: return "MSGTYP_TQNET_IN_SESSIONNEWSESSION";
    case MSGTYP_TqNET_IN_NEWLOBBY: return "MSGTYP_TQNET_IN_NEWLOBBY";
    case MSGTYP_TqNET_IN_NEWROOM: return "MSGTYP_TQNET_IN_NEWROOM";
    case MSGTYP_TqNET_IN_SESSIONUPDATESTATE: return "MSGTYP_TQNET_IN_SESSIONUPDATESTATE";
    case MSGTYP_TqNET_IN_GROUPCONFIGUPDATE: return "MSGTYP_TQNET_IN_GROUPCONFIGUPDATE";
    case MSGTYP_TqNET_IN_SESSIONREMOVESESSION: return "MSGTYP_TQNET_IN_SESSIONREMOVESESSION";
    case MSGTYP_TqNET_IN_GROUPREMOVE: return "MSGTYP_TQNET_IN_GROUPREMOVE";
    case MSGTYP_TqNET_IN_SESSIONSTARTGAME: return "MSGTYP_TQNET_IN_SESSIONSTARTGAME";
    case MSGTYP_TqNET_IN_STARTMATCH: return "MSGTYP_TQNET_IN_STARTMATCH";
    case MSGTYP_TqNET_IN_SESSIONUPDATEGROUPSIZE: return "MSGTYP_TQNET_IN_SESSIONUPDATEGROUPSIZE";
    case MSGTYP_TqIRC_IN_CHANNEL: return "MSGTYP_TQIRC_IN_CHANNEL";
    case MSGTYP_TqNET_IN_SESSIONUPDATEGROUPPING: return "MSGTYP_TQNET_IN_SESSIONUPDATEGROUPPING";
    case MSGTYP_TqNET_IN_SESSIONBEGINCLIENTHOSTGAME: return "MSGTYP_TQNET_IN_SESSIONBEGINCLIENTHOSTGAME";
    case MSGTYP_TqNET_IN_GROUPLEAVE: return "MSGTYP_TQNET_IN_GROUPLEAVE";
    case MSGTYP_TqNET_IN_MATCHSTARTED: return "MSGTYP_TQNET_IN_MATCHSTARTED";
    default: return nullptr;
    }
}

} // namespace

// --- Construction and the window ---------------------------------------------

CDialogRoom::CDialogRoom(CWnd* parent) : VoDialog(IDD_ROOM, parent, mirrendel::ResourceModule())
{
    // COM must be ready on this thread before the objects below are created; the destructor holds
    // the matching CoUninitialize.
    CoInitialize(nullptr);
    // Failures are not reported for these three objects: CoCreateInstance leaves the pointer null,
    // and the methods that use them test for that first.
    CoCreateInstance(CLSID_CoAppInfo, nullptr, CLSCTX_INPROC_SERVER, IID_ICoAppInfo, reinterpret_cast<void**>(&m_appInfo));
    CoCreateInstance(CLSID_CoSupportedGames, nullptr, CLSCTX_INPROC_SERVER, IID_ICoSupportedGames,
                     reinterpret_cast<void**>(&m_supportedGames));
    CoCreateInstance(CLSID_CoExtendedConfig, nullptr, CLSCTX_INPROC_SERVER, IID_ICoExtendedConfig,
                     reinterpret_cast<void**>(&m_extendedConfig));
    // The version finder; the room does without it when it cannot be made.
    if (FAILED(CoCreateInstance(CLSID_Finder, nullptr, CLSCTX_INPROC_SERVER, IID_IFinder,
                                reinterpret_cast<void**>(&m_finder))))
        m_finder = nullptr;
    // Compared with the names in the member and master messages to tell the player's own entry
    // from everyone else's.
    if (m_appInfo) m_userName = mirrendel::AppText(m_appInfo, &ICoAppInfo::GetCurrentUser);
    // When set, RequestJoinGroup does not refresh the local version and tells CheckJoin to ignore
    // version differences.
    m_ignoreVersion = mirrendel::ReadServiceDword("IgnoreVersion") == 1;
    m_yesText = Text("MessageBox.Yes");
    m_noText = Text("MessageBox.No");
    // The network object is asked for at each send and not stored, and the function can be
    // exchanged: Send does nothing when it is empty.
    m_send = [](const CMessage& m) { TqNetInstance()->NetSendMessage(m); };
}

CDialogRoom::~CDialogRoom()
{
    for (HIMAGELIST* l : {&m_large, &m_small, &m_state, &m_pingTiles, &m_overlayTiles, &m_toolbarImages[0],
                          &m_toolbarImages[1], &m_toolbarImages[2]})
        if (*l) ImageList_Destroy(*l);
    if (m_finder) m_finder->Release();
    if (m_extendedConfig) m_extendedConfig->Release();
    if (m_supportedGames) m_supportedGames->Release();
    if (m_appInfo) m_appInfo->Release();
    if (m_host) m_host->Release();
    // Last, because the Release calls above still need COM.
    CoUninitialize();
}

std::string CDialogRoom::Text(const char* key) const
{
    return S(GetTranslator(mirrendel::ResourceModule())->Lookup(key));
}

void CDialogRoom::Send(const CMessage& message)
{
    if (m_send) m_send(message);
}

// A sleep message is handed to the network object with AddMessage and a second one goes out
// through Send; then action 1 publishes the game of this group as the player's status. OnGameEnd
// does the same pair with the wake-up message.
void CDialogRoom::PutUserToSleep(int32_t groupId)
{
    CMessageTqNetOutLoginSleep sleep;
    TqNetInstance()->AddMessage(sleep);
    Send(CMessageTqNetOutLoginSleep());
    UpdatePlayerStatus(1, groupId);
}

// When neither cast fits, the result is null and *groupId keeps the caller's value, so the result
// must be tested before the id is used.
const CByteArray* CDialogRoom::GroupDataOf(CMessage* session, CMessage* lobby, int32_t* groupId)
{
    if (auto* s = As<CMessageTqNetInSessionGroupData>(session)) {
        *groupId = s->GetGroupId();
        return s->GetGroupData();
    }
    if (auto* l = As<CMessageTqNetInGameData>(lobby)) {
        *groupId = l->GetGroupId();
        return l->GetData();
    }
    return nullptr;
}

// The group type picks the service: root, folder and game go to the session service, lobby and
// room to the lobby server in m_lobbyServerId. A record of neither kind sends nothing.
void CDialogRoom::SendGroupData(const CGroupEntry& r, const std::vector<uint8_t>& bytes)
{
    CByteArray data;
    for (uint8_t b : bytes) data.Add(b);
    if (r.GetGroupType() & (mirrendel::kGroupRoot | mirrendel::kGroupFolder | mirrendel::kGroupGame))
        Send(CMessageTqNetOutSessionSetGroupData(r.GetGroupId(), &data));
    else if (r.GetGroupType() & (mirrendel::kGroupLobby | mirrendel::kGroupRoom))
        Send(CMessageTqNetOutSetGameData(r.GetGroupId(), &data, m_lobbyServerId));
}

// Shows the box in any state. RequestJoinGroup calls it directly, since it needs the answer, and
// tests m_gameLaunched itself.
int CDialogRoom::ShowBox(const std::string& text, UINT style)
{
    return DoMsgBox(text.c_str(), Text("General.AppName").c_str(), style, parent_);
}

// Silent while a game runs, and without a result, so a caller cannot learn whether the text was
// seen. Use ShowBox where the answer matters.
void CDialogRoom::Box(const std::string& text, UINT style)
{
    if (!m_gameLaunched) ShowBox(text, style);
}

bool CDialogRoom::AskPassword(std::string& password)
{
    // Emptied first, so that a cancelled dialog cannot leave an earlier text in the caller's
    // string.
    password.clear();
    // Owned by the room window: it stands over the lobby that asks (not at
    // the screen's corner, over another program) and the lobby under it takes
    // no clicks while it waits (a second join would open a second one).
    CDialogPrivate dialog(this);
    if (dialog.DoModal() != IDOK) return false;
    password = dialog.Password();
    return true;
}

// The request goes in with the games to offer and the key to preselect, and comes back with the
// user's choices. On cancel it keeps what it held.
bool CDialogRoom::AskCreateSession(CreateSessionRequest& request)
{
    CDialogCreateSession dialog(this);
    dialog.SetGameKey(request.gameKey);
    dialog.SetGames(request.games);
    if (dialog.DoModal() != IDOK) return false;
    request.name = dialog.Name();
    request.password = dialog.Password();
    request.players = dialog.Players();
    request.gameKey = dialog.GameKey();
    return true;
}

// Shown while a request waits for the network; the handler of the answer closes it. Nothing
// appears during a game, so the text may be passed without a test.
void CDialogRoom::ShowStatusPopup(const std::string& text)
{
    if (m_gameLaunched) return;
    // Translated now, because PopupTimedOut has no way to call Text.
    g_timedOut = Text("DialogSession.Error.OperationTimedOut");
    GetStatusPopupManager()->Show(text.c_str(), true, false, parent_, 0, kPopupTimer, kPopupTimeoutMs,
                                  PopupTimedOut, mirrendel::ResourceModule());
}

void CDialogRoom::CloseStatusPopup() { GetStatusPopupManager()->Close(); }

// Group 0 stands for the top level, where root groups are listed as they arrive. For a nonzero id,
// Connect asks for that group's parent and the join starts from there.
void CDialogRoom::SetStartGroup(int32_t groupId)
{
    m_startGroupId = groupId;
    m_showTopLevel = groupId == 0;
}

// The order carries weight. Controls are attached before the combo is filled, because WindowGame
// reads the combo. The local version, header texts and widths come before ReadProfileSettings,
// which builds the columns from them.
BOOL CDialogRoom::OnInitDialog()
{
    VoDialog::OnInitDialog();
    ShowWindow(m_hWnd, SW_HIDE);
    m_list.Attach(GetDlgItem(m_hWnd, IDC_ROOM_LIST));
    m_gameTab.Attach(GetDlgItem(m_hWnd, IDC_ROOM_GAME_TAB));
    m_folderTab.Attach(GetDlgItem(m_hWnd, IDC_ROOM_FOLDER_TAB));
    m_roomTypeCombo.Attach(GetDlgItem(m_hWnd, IDC_ROOM_COMBO));
    m_statusText.Attach(GetDlgItem(m_hWnd, IDC_ROOM_STATUS));
    ClearCombo();
    BuildCombo();
    // From here on network messages reach WindowProc, so the controls they change must already be
    // attached.
    m_observer.AttachToSubject(TqNetInstance(), m_hWnd);
    // Without the ping component (or its sink) the pings are off.
    m_ping.Create(mirrendel::CPinger::Kind::Rounds, m_hWnd);
    m_pingSingle.Create(mirrendel::CPinger::Kind::Single, m_hWnd);
    // Called for its effect, not its result: for some game types a game that is not yet known as
    // installed is searched for now.
    IsGameInstalled(S(WindowGame().keyName), WindowGame(), false);
    if (!LoadImages()) return -1;
    // The toolbars: create-session alone unless "UpOneLevel" asks for the up button.
    const DWORD style = WS_VISIBLE | TBSTYLE_TRANSPARENT | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NORESIZE;
    const RECT bar{4, 4, 200, 40};
    m_folderToolbar.Create(style, bar, this, IDC_ROOM_FOLDER_TOOLBAR);
    m_sessionToolbar.Create(style, bar, this, IDC_ROOM_SESSION_TOOLBAR);
    for (VoToolbarCtrl* t : {&m_folderToolbar, &m_sessionToolbar}) {
        if (!t->GetSafeHwnd()) continue;
        t->SetImageList(m_toolbarImages[0]);
        t->SetHotImageList(m_toolbarImages[1]);
        t->SetDisabledImageList(m_toolbarImages[2]);
    }
    auto strings = [this](const char* key) {
        std::string list;
        // Builds the list a toolbar expects, each text closed by a zero and the whole by one more:
        // "Up|Create" becomes Up, zero, Create, zero, zero. AddStrings returns the index of the
        // first text and the buttons count on from there.
        for (const std::string& s : Split(Text(key), '|')) list += s + '\0';
        return list + '\0';
    };
    if (m_folderToolbar.GetSafeHwnd()) {
        const std::string list = strings("DialogSession.Toolbar.StringsFolder");
        const int first = m_folderToolbar.AddStrings(list.data());
        // The leading number in each button is its picture: 0 and 1 here, 2 and 3 on the session
        // toolbar, the order in which LoadImages leaves them.
        TBBUTTON b[2];
        b[0] = {0, static_cast<int>(ID_ROOM_UP), TBSTATE_ENABLED, BTNS_BUTTON, 0, first};
        b[1] = {1, static_cast<int>(ID_ROOM_CREATE), TBSTATE_ENABLED, BTNS_BUTTON, 0, first + 1};
        if (mirrendel::ReadServiceDword("UpOneLevel") != 0) m_folderToolbar.AddButtons(2, b);
        else m_folderToolbar.AddButtons(1, &b[1]);
    }
    if (m_sessionToolbar.GetSafeHwnd()) {
        const std::string list = strings("DialogSession.Toolbar.StringsSession");
        const int first = m_sessionToolbar.AddStrings(list.data());
        TBBUTTON b[2];
        b[0] = {2, static_cast<int>(ID_ROOM_START), TBSTATE_ENABLED, BTNS_BUTTON, 0, first};
        b[1] = {3, static_cast<int>(ID_ROOM_LEAVE), TBSTATE_ENABLED, BTNS_BUTTON, 0, first + 1};
        m_sessionToolbar.AddButtons(2, b);
    }
    // Up and create start disabled; UpdateToolButtons turns them on when a group is entered. The
    // retry timer also reads the create button as a sign that no folder has been entered yet.
    EnableToolButton(1, false);
    EnableToolButton(2, false);
    ShowWindow(m_gameTab.GetSafeHwnd(), SW_HIDE);
    EnableWindow(m_folderTab.GetSafeHwnd(), FALSE);
    SendMessageA(m_folderTab.GetSafeHwnd(), BM_SETCHECK, BST_CHECKED, 0);
    m_folderTab.SetWindowText(Text("DialogSession.General.BasicGroup").c_str());
    for (int id : {IDC_ROOM_GAME_TAB, IDC_ROOM_FOLDER_TAB, IDC_ROOM_COMBO}) AddAnchor(static_cast<UINT>(id), POINT{100, 0});
    AddAnchor(static_cast<UINT>(IDC_ROOM_LIST), POINT{0, 0}, POINT{100, 100});
    AddAnchor(static_cast<UINT>(IDC_ROOM_STATUS), POINT{0, 0}, POINT{100, 100});
    ShowWindow(m_folderToolbar.GetSafeHwnd(), SW_SHOW);
    ShowWindow(m_sessionToolbar.GetSafeHwnd(), SW_HIDE);
    ShowWindow(m_statusText.GetSafeHwnd(), SW_HIDE);
    RefreshLocalVersion(false, WindowGame());
    const char* headers[7] = {"DialogSession.Header.Icon",   "DialogSession.Header.Room",
                              "DialogSession.Header.Players", "DialogSession.Header.Status",
                              "DialogSession.Header.Ping2",   "DialogSession.Header.GameVersion",
                              "DialogSession.Header.TqVersion"};
    for (int i = 0; i < 7; ++i) m_headerTexts[i] = Text(headers[i]);
    static const char* kWidthKeys[7] = {"LSColumnWidth0", "LSColumnWidth1", "LSColumnWidth2", "LSColumnWidth3",
                                        "LSColumnWidth4", "LSColumnWidth5", "LSColumnWidth6"};
    // 0 stands for no stored width; SetViewMode then works one out from the header text.
    for (int i = 0; i < 7; ++i) m_columnWidths[i] = ReadProfileLong(kWidthKeys[i], 0);
    m_sortAscending = ReadProfileLong("LSColumnSortOrderAscending", 1) != 0;
    // -1 means that no column was chosen; SortBy stores such a value and sorts nothing.
    m_sortColumn = ReadProfileLong("LSColumnSorted", -1);
    ReadProfileSettings();
    ShowWindow(m_hWnd, SW_SHOW);
    // Stays disabled until Connect. SaveListLayout looks at this too and writes nothing from a
    // disabled window, so a window that was not connected leaves the stored widths alone.
    EnableWindow(m_hWnd, FALSE);
    // ReadProfileSettings may have started this timer already; setting it again under the same id
    // just restarts it.
    if (m_autoSort) m_sortTimer = SetTimer(m_hWnd, kSortTimer, kSortMs, nullptr);
    return TRUE;
}

// Done while the window still exists: the widths are read from the list control, and the status,
// wake-up and leave messages go out before the observer is detached.
void CDialogRoom::OnDestroy()
{
    CloseStatusPopup();
    SaveListLayout();
    KillTimer(m_hWnd, kJoinTimer);
    if (m_sortTimer) KillTimer(m_hWnd, kSortTimer);
    if (m_gameLaunched) Send(CMessageTqNetOutLoginWakeUp());
    UpdatePlayerStatus(4, -1);
    LeaveEveryGroup();
    ClearCombo();
    m_observer.DetachFromSubject(TqNetInstance());
    StopPings();
    m_ping.Release();
    m_pingSingle.Release();
    // After both pingers are released, so that none of them can post another result behind the
    // cleared queue.
    mirrendel::DropQueuedPingResults(m_hWnd);
    VoDialog::OnDestroy();
}

// F5 pings the listed groups at once, provided the key was meant for this window or a child of it.
// The 0 asks for the whole list instead of one group.
BOOL CDialogRoom::PreTranslateMessage(MSG* msg)
{
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_F5 && m_hWnd &&
        (msg->hwnd == m_hWnd || IsChild(m_hWnd, msg->hwnd))) {
        PingGroups(0);
        return TRUE;
    }
    return VoDialog::PreTranslateMessage(msg);
}

// The base class is not called, so Enter does not close the window. In report view it does
// nothing, just as a single click does nothing there.
void CDialogRoom::OnOK()
{
    // Enter while the list has the focus acts as a click on it.
    if (GetFocus() == m_list.GetSafeHwnd() && m_viewMode == 0) JoinSelected();
}

std::string CDialogRoom::ProfileFile() const
{
    return m_appInfo ? mirrendel::AppText(m_appInfo, &ICoAppInfo::GetCurrentUserConfigFile) : std::string();
}

LONG CDialogRoom::ReadProfileLong(const char* key, LONG fallback) const
{
    // Starts as the fallback, so a read that succeeds without setting the value still gives it.
    LONG v = fallback;
    if (!m_extendedConfig || FAILED(mirrendel::ReadConfigLong(m_extendedConfig, ProfileFile(), "Profile", key, v)))
        return fallback;
    return v;
}

void CDialogRoom::WriteProfileLong(const char* key, LONG value) const
{
    if (m_extendedConfig) mirrendel::WriteConfigLong(m_extendedConfig, ProfileFile(), "Profile", key, value);
}

// --- The room-type combo -----------------------------------------------------

std::string CDialogRoom::Extended(const std::string& game, const char* key) const
{
    BSTR value = nullptr;
    // No table, a failed lookup and an empty value all come back as an empty string.
    if (!m_supportedGames || FAILED(m_supportedGames->GetExtendedGameInfo(BstrArg(game), BstrArg(key), &value))) return {};
    return TakeBstr(value);
}

// A separate product has a parent entry and also an executable of its own. Such a game takes the
// place of the parent in WindowGame and GetSelectedGameKey; a variant without an executable is
// treated as the parent game.
bool CDialogRoom::IsSeparateProduct(const GameInfo* game) const
{
    return game && game->parentId != 0 && !S(game->exeName).empty();
}

// Null has three causes: no combo, no selection, or the entry for all games, whose item data is 0.
const GameInfo* CDialogRoom::SelectedGame() const
{
    if (!m_roomTypeCombo.GetSafeHwnd()) return nullptr;
    const int sel = m_roomTypeCombo.GetCurSel();
    if (sel < 0) return nullptr;
    return reinterpret_cast<const GameInfo*>(m_roomTypeCombo.GetItemData(sel));
}

// The reference points into m_otherGames or at m_currentGame, so it must not be kept across
// ClearCombo or BuildCombo, which replace both.
const GameInfo& CDialogRoom::WindowGame() const
{
    const GameInfo* selected = SelectedGame();
    return IsSeparateProduct(selected) ? *selected : m_currentGame;
}

// Follows the same rule as WindowGame but falls back to m_roomGameKey, which BuildCombo took from
// the current game.
std::string CDialogRoom::GetSelectedGameKey() const
{
    const GameInfo* selected = SelectedGame();
    return IsSeparateProduct(selected) ? S(selected->keyName) : m_roomGameKey;
}

// The item data of the combo points into m_otherGames, so both have to be emptied together.
void CDialogRoom::ClearCombo()
{
    m_otherGames.clear();
    if (m_roomTypeCombo.GetSafeHwnd()) {
        m_roomTypeCombo.ResetContent();
        ShowWindow(m_roomTypeCombo.GetSafeHwnd(), SW_HIDE);
    }
    m_comboShown = false;
}

// Fills the combo from the keys in m_roomTypeKeys. Say the keys are a base game and two variants
// without executables: the base becomes m_currentGame, the variants go to m_otherGames, and the
// entry for all games is put in front, which makes four items and a visible combo.
void CDialogRoom::BuildCombo()
{
    if (!m_supportedGames || !m_roomTypeCombo.GetSafeHwnd()) return;
    bool root = false;
    for (const std::string& key : Split(m_roomTypeKeys, '|')) {
        if (key.empty()) continue;
        GameInfo info;
        BSTR name = com::AllocBstrFromAnsi(key.c_str());
        const HRESULT hr = m_supportedGames->GetGameInfo(name, &info);
        SysFreeString(name);
        // The first key that cannot be looked up ends the loop: keys before it stay, keys after it
        // are not offered.
        if (FAILED(hr)) break;
        if (info.parentId != 0) {
            // Held by pointer, so the address stored as item data stays valid when the vector
            // grows.
            m_otherGames.push_back(std::make_unique<GameInfo>(info));
            const int at = m_roomTypeCombo.AddString(info.prettyName);
            m_roomTypeCombo.SetItemData(at, reinterpret_cast<LPARAM>(m_otherGames.back().get()));
        } else {
            m_currentGame = info;
            root = true;
            const int at = m_roomTypeCombo.AddString(info.prettyName);
            m_roomTypeCombo.SetItemData(at, reinterpret_cast<LPARAM>(&m_currentGame));
        }
    }
    if (m_roomTypeCombo.GetCount() > 0) m_roomTypeCombo.SetCurSel(0);
    // With nothing but variants listed, the parent of the first one becomes the current game, so
    // m_currentGame is filled either way.
    if (!root && !m_otherGames.empty()) m_supportedGames->GetGameInfoID(m_otherGames.front()->parentId, &m_currentGame);
    m_roomGameKey = S(m_currentGame.keyName);
    // Looks at the first item before the entry for all games is put in front of it. A separate
    // product in that place means the entry is not added, since such products are not browsed
    // together.
    const bool firstSeparate =
        m_roomTypeCombo.GetCount() > 0 &&
        IsSeparateProduct(reinterpret_cast<const GameInfo*>(m_roomTypeCombo.GetItemData(0)));
    if (!firstSeparate && m_roomTypeCombo.GetCount() > 0) {
        m_allText = Text("DialogSession.General.ComboChoiceAll");
        if (m_allText.empty()) m_allText = "All";
        m_roomTypeCombo.InsertString(0, m_allText.c_str());
        m_roomTypeCombo.SetItemData(0, 0);
        // Selected again, because the insertion at the front moved the earlier selection to index
        // 1.
        m_roomTypeCombo.SetCurSel(0);
    }
    const int count = m_roomTypeCombo.GetCount();
    // Shown just when there is a choice. The all-games entry plus one game makes 2 and stays
    // hidden, plus two games makes 3 and shows. Where that entry was left out, two games are
    // enough.
    if (count > 2 || (firstSeparate && count > 1)) {
        ShowWindow(m_roomTypeCombo.GetSafeHwnd(), SW_SHOW);
        m_comboShown = true;
    }
}

// Returns the index in m_otherGames, or -1 for the current game as well as for an unknown key,
// with *game null in both cases. The current game is compared without regard to case, the others
// exactly. AddOrUpdateItem derives the icon from the index.
int CDialogRoom::FindGameEntry(const std::string& key, const GameInfo** game) const
{
    if (game) *game = nullptr;
    if (SameText(key, S(m_currentGame.keyName))) return -1;
    for (size_t i = 0; i < m_otherGames.size(); ++i)
        if (S(m_otherGames[i]->keyName) == key) {
            if (game) *game = m_otherGames[i].get();
            return static_cast<int>(i);
        }
    return -1;
}

// --- Images --------------------------------------------------------------------

bool CDialogRoom::LoadImages()
{
    PictrelBroker* broker = GetImgBroker();
    struct Load {
        const char* file;
        HIMAGELIST* list;
        int w, h;
    };
    // Lists of an earlier call are destroyed first, so loading again does not leak them.
    for (HIMAGELIST* l : {&m_large, &m_small, &m_state, &m_pingTiles, &m_overlayTiles, &m_toolbarImages[0],
                          &m_toolbarImages[1], &m_toolbarImages[2]})
        if (*l) {
            ImageList_Destroy(*l);
            *l = nullptr;
        }
    m_large = ImageList_Create(32, 32, ILC_COLOR24 | ILC_MASK, 25, 10);
    m_small = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 25, 10);
    m_state = ImageList_Create(10, 21, ILC_COLOR24 | ILC_MASK, 25, 12);
    m_pingTiles = ImageList_Create(21, 10, ILC_COLOR24 | ILC_MASK, 14, 1);
    m_overlayTiles = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 1);
    for (HIMAGELIST& t : m_toolbarImages) t = ImageList_Create(32, 32, ILC_COLOR24 | ILC_MASK, 25, 3);
    // The order matters for m_large: pictures are numbered as they are added, and the overlay step
    // at the end counts on the icons filling 0 to 3 before SessionOverlay.bmp is added.
    const Load loads[] = {{"SessionIcons.bmp", &m_large, 32, 32},   {"SessionOverlay.bmp", &m_large, 32, 32},
                          {"SessionIcons16.bmp", &m_small, 16, 16}, {"SessionState.bmp", &m_state, 10, 21},
                          {"pings.bmp", &m_pingTiles, 21, 10},      {"SessionOverlay16.bmp", &m_overlayTiles, 16, 16}};
    bool ok = true;
    // A failure is noted and the loop goes on, so that each bitmap and picture taken is also given
    // back.
    for (const Load& l : loads) {
        Pictrel* picture = broker ? broker->GetImage(l.file) : nullptr;
        HBITMAP bitmap = picture ? picture->CreateBitmap() : nullptr;
        if (!bitmap || ImageList_AddMasked(*l.list, bitmap, kMagenta) < 0) ok = false;
        if (bitmap) DeleteObject(bitmap);
        if (picture) broker->ReleaseImage(picture);
    }
    // The toolbars' three rows of "SessionGameButtons.bmp" (96 by 32 each: three buttons).
    const DWORD sheet = broker ? broker->SetTileImage("SessionGameButtons.bmp", CSize(96, 32)) : PictrelBroker::kNoId;
    for (int row = 0; row < 3; ++row) {
        Pictrel* strip = sheet != PictrelBroker::kNoId ? broker->GetTileImage(sheet, 0, row) : nullptr;
        HBITMAP bitmap = strip ? strip->CreateBitmap() : nullptr;
        // Images 1 to 3 are the strip's; the up button (image 0) takes the first picture too.
        if (!bitmap || ImageList_AddMasked(m_toolbarImages[row], bitmap, kMagenta) < 0) ok = false;
        else {
            // The strip is added a second time and two pictures of the first copy are removed.
            // From p0 p1 p2 p0 p1 p2 the first removal at index 1 leaves p0 p2 p0 p1 p2 and the
            // second p0 p0 p1 p2, since the rest moves down each time. Create, start and leave end
            // up at 1, 2 and 3.
            ImageList_AddMasked(m_toolbarImages[row], bitmap, kMagenta);
            ImageList_Remove(m_toolbarImages[row], 1);
            ImageList_Remove(m_toolbarImages[row], 1);
        }
        if (bitmap) DeleteObject(bitmap);
        if (strip) broker->ReleaseTileImage(strip);
    }
    if (sheet != PictrelBroker::kNoId) broker->ReleaseTileImage(sheet);
    if (!ok) {
        Box(Text("DialogSession.Error.FilesMissing"), MB_ICONHAND);
        return false;
    }
    // Images 4 to 7 of the large list are the overlays 1 to 4.
    for (int i = 0; i < 4; ++i) ImageList_SetOverlayImage(m_large, 4 + i, 1 + i);
    return true;
}

// --- Network messages ----------------------------------------------------------

LRESULT CDialogRoom::OnObserverUpdate(int type, CMessage* message)
{
    if (!message) return 0;
    // The message arrives as a bare pointer inside a window message. From here on it is deleted on
    // each way out, so the handlers may read it but must not keep it.
    std::unique_ptr<CMessage> owned(message);
    // While a game runs the message waits for the lobby's next activation;
    // beyond the cap the backlog is dropped and the view reset after the game.
    if (m_deferred.HoldBack(m_gameLaunched, *message)) return 0;
    const char* name = MessageName(type);
    if (!name) return 0;
    // A line a message: a verbose trace, built only when that level is on.
    if (core::DebugTraceOn()) OutputDebugStringA((std::string("CDialogRoom::OnObserverUpdate : ") + name + "\n").c_str());
    CMessage* m = message;
    // The filled argument tells a handler which service spoke: the first is the session service,
    // the others are the lobby server's. Mind the order: TqNetGroupInfo and TqNetNewGroup take the
    // lobby before the room, TqNetJoinGroupResult the room before the lobby.
    switch (type) {
    case MSGTYP_TqNET_IN_SESSIONGETPARENTID: TqNetGetParentGroupId(m, nullptr); break;
    case MSGTYP_TqNET_IN_GETPARENTGROUPID: TqNetGetParentGroupId(nullptr, m); break;
    case MSGTYP_TqNET_IN_SESSIONBEGINGAME: TqNetBeginGameResult(m, nullptr); break;
    case MSGTYP_TqNET_IN_BEGINMATCH: TqNetBeginGameResult(nullptr, m); break;
    case MSGTYP_TqNET_IN_SESSIONCREATESESSION: TqNetCreateGroupResult(m, nullptr); break;
    case MSGTYP_TqNET_IN_CREATEROOM: TqNetCreateGroupResult(nullptr, m); break;
    case MSGTYP_TqNET_IN_SESSIONDELETEBASICGROUP: TqNetSessionDeleteBasicGroup(m); break;
    case MSGTYP_TqNET_IN_SESSIONGROUPDATA: TqNetGroupData(m, nullptr); break;
    case MSGTYP_TqNET_IN_GAMEDATA: TqNetGroupData(nullptr, m); break;
    case MSGTYP_TqNET_IN_SESSIONGROUPINFO: TqNetGroupInfo(m, nullptr, nullptr); break;
    case MSGTYP_TqNET_IN_LOBBYINFO: TqNetGroupInfo(nullptr, m, nullptr); break;
    case MSGTYP_TqNET_IN_ROOMINFO: TqNetGroupInfo(nullptr, nullptr, m); break;
    case MSGTYP_TqNET_IN_SESSIONGROUPNOTACCESSIBLE: TqNetGroupNotAccessible(m); break;
    case MSGTYP_TqNET_IN_SESSIONJOINSESSION: TqNetJoinGroupResult(m, nullptr, nullptr); break;
    case MSGTYP_TqNET_IN_JOINROOMRESULT: TqNetJoinGroupResult(nullptr, m, nullptr); break;
    case MSGTYP_TqNET_IN_JOINLOBBYRESULT: TqNetJoinGroupResult(nullptr, nullptr, m); break;
    case MSGTYP_TqNET_IN_SESSIONMASTERCHANGED: TqNetMasterChanged(m, nullptr); break;
    case MSGTYP_TqNET_IN_MASTERCHANGED: TqNetMasterChanged(nullptr, m); break;
    case MSGTYP_TqNET_IN_SESSIONPLAYERKICK: TqNetKicked(m, nullptr); break;
    case MSGTYP_TqNET_IN_KICKOUT: TqNetKicked(nullptr, m); break;
    case MSGTYP_TqNET_IN_SESSIONNEWBASICGROUP: TqNetSessionNewBasicGroup(m); break;
    case MSGTYP_TqNET_IN_SESSIONJOINNEW: TqNetMemberJoined(m, nullptr); break;
    case MSGTYP_TqNET_IN_MEMBERJOINED: TqNetMemberJoined(nullptr, m); break;
    case MSGTYP_TqNET_IN_SESSIONJOINLEAVE: TqNetMemberLeft(m, nullptr); break;
    case MSGTYP_TqNET_IN_MEMBERLEAVE: TqNetMemberLeft(nullptr, m); break;
    case MSGTYP_TqNET_IN_SESSIONNEWSESSION: TqNetNewGroup(m, nullptr, nullptr); break;
    case MSGTYP_TqNET_IN_NEWLOBBY: TqNetNewGroup(nullptr, m, nullptr); break;
    case MSGTYP_TqNET_IN_NEWROOM: TqNetNewGroup(nullptr, nullptr, m); break;
    case MSGTYP_TqNET_IN_SESSIONUPDATESTATE: TqNetGroupStateChanged(m, nullptr); break;
    case MSGTYP_TqNET_IN_GROUPCONFIGUPDATE: TqNetGroupStateChanged(nullptr, m); break;
    case MSGTYP_TqNET_IN_SESSIONREMOVESESSION: TqNetRemoveGroup(m, nullptr); break;
    case MSGTYP_TqNET_IN_GROUPREMOVE: TqNetRemoveGroup(nullptr, m); break;
    case MSGTYP_TqNET_IN_SESSIONSTARTGAME: TqNetStartGame(m, nullptr); break;
    case MSGTYP_TqNET_IN_STARTMATCH: TqNetStartGame(nullptr, m); break;
    case MSGTYP_TqNET_IN_SESSIONUPDATEGROUPSIZE: TqNetGroupSizeChanged(m); break;
    case MSGTYP_TqIRC_IN_CHANNEL: TqIrcChannelMessage(m); break;
    case MSGTYP_TqNET_IN_SESSIONBEGINCLIENTHOSTGAME: TqNetBeginClientHostGame(m); break;
    case MSGTYP_TqNET_IN_MATCHSTARTED: TqNetMatchStarted(m); break;
    case MSGTYP_TqNET_IN_SESSIONUPDATEGROUPPING: TqNetGroupPing(m); break;
    default: break; // group leave does nothing
    }
    return 0;
}

// Runs when the lobby is activated again. The kept messages are posted back to this window instead
// of being handled here, so they take the usual way through WindowProc in the order they were
// kept.
void CDialogRoom::ReplayDeferred()
{
    if (m_deferred.State() != mirrendel::LobbyConnection::Deferral::Deferred) return;
    std::vector<std::unique_ptr<CMessage>> kept = m_deferred.BeginReplay();
    m_deferred.EndReplay();
    // A backlog dropped at the cap: what was kept after it is only a part of
    // the story, so the view starts again from the start group instead.
    if (m_deferred.ResetNeeded() && !m_gameLaunched) {
        // The flag is cleared before the view is reset, so the next activation does not reset it
        // again. The messages in kept are deleted unread on return.
        m_deferred.ClearResetNeeded();
        CloseGameView();
        return;
    }
    for (std::unique_ptr<CMessage>& m : kept) {
        // Read beforehand: the order in which call arguments are evaluated is not fixed, so
        // reading it inside the call below could come after release(). The released message is
        // owned again in OnObserverUpdate.
        const int type = m->GetMessageType();
        PostMessageA(m_hWnd, OssaryWindowMessage(), static_cast<WPARAM>(type), reinterpret_cast<LPARAM>(m.release()));
    }
}

// Takes in the details of one group. A known record is refreshed except for its player count, an
// unknown one is added, and then the row is brought up to date if the group has one.
void CDialogRoom::TqNetGroupInfo(CMessage* session, CMessage* lobby, CMessage* room)
{
    const Fields f = InfoFields(session, lobby, room);
    if (!f.ok) return;
    if (CGroupEntry* r = m_groups.Lookup(f.id)) {
        Replace(*r, f, false);
    } else {
        std::unique_ptr<CGroupEntry> record = RecordOf(f);
        if (m_groups.Add(std::move(record)) != mirrendel::CGroupTable::AddResult::Added) return;
        // The join had succeeded before this record came; TqNetJoinGroupResult set the flag and
        // started kJoinTimer. The timer is stopped here, or it would report the join as failed.
        if (m_waitingForJoinedGroup) {
            m_waitingForJoinedGroup = false;
            KillTimer(m_hWnd, kJoinTimer);
            EnterGroup(f.id);
        }
    }
    CGroupEntry* r = m_groups.Lookup(f.id);
    const int item = r ? FindItem(f.id) : -1;
    if (item < 0) return;
    // Icon view has name and count in a single label, report view has the count in column 2.
    if (m_viewMode == 0) m_list.SetItemText(item, 0, GetItemText(*r).c_str());
    else m_list.SetItemText(item, 2, client::SafeFormat("%d/%d", {r->GetPlayers(), r->GetMaxPlayers()}).c_str());
}

// Adds a group announced by the session service and, if a join was waiting for exactly this group,
// sends that join now. A group that is already known is ignored, so a repeated announcement does
// not join twice.
void CDialogRoom::TqNetSessionNewBasicGroup(CMessage* message)
{
    auto* m = As<CMessageTqNetInSessionNewBasicGroup>(message);
    if (!m) return;
    core::DebugTrace("CDialogRoom::TqNetSessionNewBasicGroup() BEGIN\n");
    const int32_t id = m->GetGroupId();
    if (!m_groups.Lookup(id)) {
        GroupEntryInit init;
        init.groupId = id;
        init.name = S(m->GetGroup());
        init.parentId = m->GetParentGroupId();
        init.game = S(m->GetGame());
        init.maxPlayers = m->GetMaxPlayers();
        init.info = S(m->GetInfo());
        init.configuration = m->GetConfig();
        init.hint = mirrendel::kHintSessionService;
        if (m_groups.Add(std::make_unique<CGroupEntry>(init)) == mirrendel::CGroupTable::AddResult::Added &&
            m_showTopLevel) {
            // The first groups are here, so the retry timer and the popup that stood for the wait
            // are no longer needed.
            KillTimer(m_hWnd, kRetryTimer);
            m_retryTimer = 0;
            AddOrUpdateItem(m_groups.Lookup(id));
            CloseStatusPopup();
        }
        // Set by TqNetGetParentGroupId when it had to join a group whose record had not come yet.
        if (m_pendingJoin && m_pendingJoinId == id) {
            m_pendingJoin = false;
            if (CGroupEntry* r = m_groups.Lookup(id)) {
                m_password = r->GetPassword();
                // The password is asked for just when the group is private and this player is not
                // its master; otherwise the one stored in the record is sent.
                if (r->IsPrivate() && !r->IsMaster()) {
                    CloseStatusPopup();
                    std::string typed;
                    if (!AskPassword(typed)) {
                        // Cancelled: no join goes out, but the status is still published, as on
                        // the normal way out.
                        UpdatePlayerStatus(3, -1);
                        core::DebugTrace("CDialogRoom::TqNetSessionNewBasicGroup() END\n");
                        return;
                    }
                    m_password = typed;
                }
                Send(CMessageTqNetOutSessionJoinSession(id, m_password.c_str(), m_localServiceVersion.c_str(), 0));
            }
        }
        UpdatePlayerStatus(3, -1);
    }
    core::DebugTrace("CDialogRoom::TqNetSessionNewBasicGroup() END\n");
}

void CDialogRoom::TqNetSessionDeleteBasicGroup(CMessage* message)
{
    auto* m = As<CMessageTqNetInSessionDeleteBasicGroup>(message);
    if (!m) return;
    const int32_t id = m->GetGroupId();
    // Asked before Remove, because the joined mark goes away with the record.
    if (m_groups.IsJoined(id)) ReportArenaDisconnected(true);
    m_groups.Remove(id);
    DeleteItemOf(id);
    m_listedIds.erase(id);
    UpdatePlayerStatus(4, -1);
}

// Adds a group to the table and the list, or refreshes a known one. It is also the place where a
// join that had to wait for the parent group is finished.
void CDialogRoom::TqNetNewGroup(CMessage* session, CMessage* lobby, CMessage* room)
{
    // EnterGroup sets m_ready and CloseGameView clears it, so groups announced before the first
    // one is entered are dropped.
    if (!m_ready) return;
    const Fields f = InfoFields(session, lobby, room);
    if (!f.ok || f.id <= 0) return;
    KillTimer(m_hWnd, kRetryTimer);
    m_retryTimer = 0;
    // The second half of a join that goes through a parent: TqNetGetParentGroupId stored the
    // wanted id, and once that group is announced and has a row, the join itself is made. The
    // flags are cleared first, so the same announcement cannot start it twice.
    auto carryOutJoinAfterParent = [&](int32_t id) {
        if (!m_joinAfterParent || m_joinAfterParentId != id) return;
        m_joinAfterParent = false;
        m_joiningParent = false;
        const int item = FindItem(id);
        if (item < 0) return;
        LVITEMA state;
        state.stateMask = LVIS_STATEIMAGEMASK;
        state.state = INDEXTOSTATEIMAGEMASK(2);
        m_list.Send(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&state));
        JoinGroup(id);
    };
    if (CGroupEntry* r = m_groups.Lookup(f.id)) {
        Replace(*r, f, true);
        const int32_t top = TopOfPath();
        // The row is touched just for a child of the folder in view, and not for the session the
        // player sits in.
        if (m_groups.Lookup(top) || top == 0) {
            if (f.id != m_currentSessionId && r->GetParentId() == top) AddOrUpdateItem(r);
            carryOutJoinAfterParent(f.id);
            // The join above may open a box, whose message loop can handle other messages in the
            // meantime, so the record is looked up again instead of being reused.
            r = m_groups.Lookup(f.id);
            const int item = r ? FindItem(f.id) : -1;
            if (item >= 0) m_list.SetItemText(item, 0, m_viewMode == 0 ? GetItemText(*r).c_str() : "");
        }
        // The master prepares the game at every update of its session (a
        // changed option, a player more): kept, the game starters rely on it.
        r = m_groups.Lookup(f.id);
        if (r && IsSessionType(r->GetGroupType()) && r->IsMaster() && !PrepareGame(r)) OnGameEnd();
        return;
    }
    std::unique_ptr<CGroupEntry> record = RecordOf(f);
    record->SetPlayers(f.players);
    // Read now, since the record is moved into the table on the next line.
    const uint32_t type = record->GetGroupType();
    if (m_groups.Add(std::move(record)) != mirrendel::CGroupTable::AddResult::Added) return;
    // A lobby or room of level 0 belongs to the top level and is listed there just when
    // m_showTopLevel is set; other groups are listed in any case. f.level still holds the value
    // after the move.
    const bool topLevelLobby = (type & (mirrendel::kGroupLobby | mirrendel::kGroupRoom)) && f.level == 0;
    if (!topLevelLobby || m_showTopLevel) {
        if (topLevelLobby) KillTimer(m_hWnd, kRetryTimer);
        m_listedIds.insert(f.id);
        AddOrUpdateItem(m_groups.Lookup(f.id));
    }
    carryOutJoinAfterParent(f.id);
    // Each new group restarts the timer, so a burst of announcements ends in one round of pings a
    // second after the last.
    if (m_ping) SchedulePings(1000);
}

// Forgets a group in the table, the list and both tile caches. ReportGroupError calls this too,
// with a message of its own making, when an error shows that the group no longer exists.
void CDialogRoom::TqNetRemoveGroup(CMessage* session, CMessage* lobby)
{
    int32_t id = 0;
    if (auto* s = As<CMessageTqNetInSessionRemoveSession>(session)) id = s->GetGroupId();
    else if (auto* l = As<CMessageTqNetInGroupRemove>(lobby)) id = l->GetGroupId();
    else return;
    m_groups.Remove(id);
    DeleteItemOf(id);
    m_listedIds.erase(id);
    m_statusTiles.erase(id);
    m_pingTileCache.erase(id);
    bool box = false;
    // The tests for 0 matter: without a session, or at the top level, these values are 0 and would
    // match an id of 0.
    if (id != 0 && id == m_currentSessionId) {
        // The view is moved first and the box comes afterwards, so the user does not read the
        // notice over a group that is gone.
        OnGameEnd();
        box = true;
    } else if (id != 0 && id == TopOfPath()) {
        UpOneLevel();
        box = true;
    }
    if (box) Box(Text("DialogSession.SessionError.SessionRemoved"), MB_ICONHAND);
    ShowNoSessionItem();
}

// Of the members that join, just the player himself is of interest here. His record is marked
// joined, and from then on JoinGroup shows the group without sending a request.
void CDialogRoom::TqNetMemberJoined(CMessage* session, CMessage* lobby)
{
    int32_t id = 0;
    std::string member;
    if (auto* s = As<CMessageTqNetInSessionJoinNew>(session)) {
        id = s->GetGroupId();
        member = S(s->GetPlayer());
    } else if (auto* l = As<CMessageTqNetInMemberJoined>(lobby)) {
        id = l->GetGroupId();
        member = S(l->GetMember());
    } else return;
    CGroupEntry* r = m_groups.Lookup(id);
    if (!r || !SameText(member, m_userName)) return;
    r->SetJoined(true);
    // WindowGame follows the combo, so inside a session of a separate product it is locked; a
    // change would swap the game under the session. TqNetMemberLeft and OnGameEnd unlock it.
    if (IsSessionType(r->GetGroupType()) && id == m_currentSessionId && m_comboShown && IsSeparateProduct(SelectedGame()))
        EnableWindow(m_roomTypeCombo.GetSafeHwnd(), FALSE);
    UpdatePlayerStatus(0, id);
}

// The counterpart of TqNetMemberJoined: clears the joined mark, so that the next visit asks the
// server again, and for a session withdraws the game status.
void CDialogRoom::TqNetMemberLeft(CMessage* session, CMessage* lobby)
{
    int32_t id = 0;
    std::string member;
    if (auto* s = As<CMessageTqNetInSessionJoinLeave>(session)) {
        id = s->GetGroupId();
        member = S(s->GetPlayer());
    } else if (auto* l = As<CMessageTqNetInMemberLeave>(lobby)) {
        id = l->GetGroupId();
        member = S(l->GetMember());
    } else return;
    CGroupEntry* r = m_groups.Lookup(id);
    if (!r || !SameText(member, m_userName)) return;
    r->SetJoined(false);
    if (IsSessionType(r->GetGroupType())) {
        if (m_comboShown && IsSeparateProduct(SelectedGame())) EnableWindow(m_roomTypeCombo.GetSafeHwnd(), TRUE);
        UpdatePlayerStatus(2, id);
    }
    SchedulePings(1000);
}

// The new flags replace the old ones as a whole. AddOrUpdateItem then applies the filters again,
// so a session that has just closed loses its row when started games are hidden.
void CDialogRoom::TqNetGroupStateChanged(CMessage* session, CMessage* lobby)
{
    int32_t id = 0, flags = 0;
    if (auto* s = As<CMessageTqNetInSessionUpdateState>(session)) {
        id = s->GetGroupId();
        flags = s->GetState();
    } else if (auto* l = As<CMessageTqNetInGroupConfigUpdate>(lobby)) {
        id = l->GetGroupId();
        flags = l->GetFlags();
    } else return;
    CGroupEntry* r = m_groups.Lookup(id);
    if (!r) return;
    r->SetConfiguration(flags);
    if (FindItem(id) >= 0) {
        SchedulePings(1000);
        AddOrUpdateItem(r);
    }
}

// An unchanged count returns early and costs no redraw.
void CDialogRoom::TqNetGroupSizeChanged(CMessage* message)
{
    auto* m = As<CMessageTqNetInSessionUpdateGroupSize>(message);
    if (!m) return;
    const int32_t id = m->GetGroupId();
    CGroupEntry* r = m_groups.Lookup(id);
    if (!r || r->GetPlayers() == m->GetSize()) return;
    m_groups.SetPlayerCount(id, m->GetSize());
    const int item = FindItem(id);
    if (item < 0) return;
    // With 4 of 4 players and full games hidden, the row goes. The id stays in m_listedIds, from
    // which Refilter can bring the row back.
    if (r->IsFull() && !m_showFullGames) {
        m_list.DeleteItem(item);
        ShowNoSessionItem();
        return;
    }
    if (m_viewMode == 0) {
        m_list.SetItemText(item, 0, GetItemText(*r).c_str());
        SetOverlay(item, *r);
    } else {
        m_list.SetItemText(item, 2, client::SafeFormat("%d/%d", {r->GetPlayers(), r->GetMaxPlayers()}).c_str());
        // The status tile is painted by CustomDraw and not stored in the row, so the row has to be
        // redrawn to show it.
        m_list.Send(LVM_REDRAWITEMS, static_cast<WPARAM>(item), item);
    }
}

// Drops the group and what was joined below it, then shows the nearest group on the path that is
// still joined. From then on top-level groups are listed as well.
void CDialogRoom::TqNetGroupNotAccessible(CMessage* message)
{
    auto* m = As<CMessageTqNetInSessionGroupNotAccessible>(message);
    if (!m) return;
    CloseStatusPopup();
    const int32_t id = m->GetGroupId();
    if (m_groups.Lookup(id)) {
        // Done before ShowJoinedAncestor, which decides by the joined marks how far to go back.
        m_groups.RemoveJoinedSubtree(id);
        ShowJoinedAncestor();
    }
    m_showTopLevel = true;
    ReportGroupError(true, id, m->GetReason());
}

// Marks the tab that is not in front when chat arrives for it. Without a visible game tab there is
// no second tab to mark.
void CDialogRoom::TqIrcChannelMessage(CMessage* message)
{
    auto* m = As<CMessageTqIRCInChannel>(message);
    if (!m || !IsWindowVisible(m_gameTab.GetSafeHwnd())) return;
    // The channel name is a group id written as text; atol gives 0 for a name that does not begin
    // with a number.
    const int32_t channel = static_cast<int32_t>(std::atol(static_cast<const char*>(m->GetChannel())));
    const bool gameSelected = SendMessageA(m_gameTab.GetSafeHwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (gameSelected && channel == TopOfPath()) MarkTab(false, true);
    else if (!gameSelected && channel == m_currentSessionId) MarkTab(true, true);
}

// The mark is italic type: true sets it, false takes it off, and the flag is kept even when the
// button has no window.
void CDialogRoom::MarkTab(bool gameTab, bool mark)
{
    VoButton& tab = gameTab ? m_gameTab : m_folderTab;
    (gameTab ? m_gameTabMarked : m_folderTabMarked) = mark;
    if (!tab.GetSafeHwnd()) return;
    LOGFONTA font{};
    // The font is looked for in three steps: the button's own, then the one WM_GETFONT names, then
    // a blank one of height -11. Taking an existing font first keeps face and size while the slant
    // changes.
    if (!tab.GetLogFont(&font)) {
        HFONT current = reinterpret_cast<HFONT>(SendMessageA(tab.GetSafeHwnd(), WM_GETFONT, 0, 0));
        if (!current || !GetObjectA(current, sizeof font, &font)) font.lfHeight = -11;
    }
    font.lfItalic = mark ? 1 : 0;
    tab.SetLogFont(font);
    InvalidateRect(tab.GetSafeHwnd(), nullptr, TRUE);
}

// --- Joining --------------------------------------------------------------------

void CDialogRoom::JoinSelected()
{
    const int item = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (item < 0) return;
    // A positive value is a group id. -1 is the placeholder row of an empty list, which answers a
    // click with a notice.
    const LPARAM data = m_list.GetItemData(item);
    if (data > 0) JoinGroup(static_cast<int32_t>(data));
    else if (data == -1) Box(Text("DialogSession.Messages.NoSessionAvail"), MB_ICONEXCLAMATION);
}

// While the player browses folders beside his session, that session is the one group he can open.
// Any other choice gets a notice, worded for master or guest, and leads back to the session tab.
void CDialogRoom::JoinGroup(int32_t id)
{
    if (id <= 0) return;
    if (m_browsingFolder && m_currentSessionId != 0) {
        if (id != m_currentSessionId) {
            CGroupEntry* session = m_groups.Lookup(m_currentSessionId);
            const std::string name = session ? session->GetName() : std::string();
            const bool master = session && session->IsMaster();
            Box(client::SafeFormat(Text(master ? "DialogSession.Messages.AlreadyMaster"
                                               : "DialogSession.Messages.AlreadyInGameSession"),
                                   {name}),
                master ? MB_ICONEXCLAMATION : MB_ICONQUESTION);
            OnGameButton();
            return;
        }
        OnGameButton();
    }
    // A joined group has its record at hand and is shown at once; any other must be asked for
    // first.
    if (m_groups.IsJoined(id)) ShowGroup(id);
    else RequestJoinGroup(id);
}

void CDialogRoom::ShowGroup(int32_t id)
{
    // 0 is the top level, which has no record; UpOneLevel lists the root groups itself.
    if (id == 0) return;
    // The list is emptied before the lookup, so it is clear even when the group is unknown and has
    // to be requested.
    m_list.DeleteAllItems();
    m_listedIds.clear();
    CGroupEntry* r = m_groups.Lookup(id);
    if (!r) {
        RequestJoinGroup(id);
        return;
    }
    ShowPanelFor(r);
    std::vector<CGroupEntry*> children;
    m_groups.GetChildren(id, children);
    // Drawing is off while the rows go in, so the list repaints once and not for each row.
    SendMessageA(m_list.GetSafeHwnd(), WM_SETREDRAW, FALSE, 0);
    for (CGroupEntry* c : children) AddOrUpdateItem(c);
    SendMessageA(m_list.GetSafeHwnd(), WM_SETREDRAW, TRUE, 0);
    // Sessions are not put on the path, which holds the groups one can step back to.
    if (r->GetGroupType() & (mirrendel::kGroupRoot | mirrendel::kGroupFolder | mirrendel::kGroupLobby)) PushPath(id);
    UpdateToolButtons(id);
    ShowNoSessionItem();
}

// A group shown twice in a row is stored once, so a single step up leaves it.
void CDialogRoom::PushPath(int32_t id)
{
    if (m_path.empty() || m_path.back() != id) m_path.push_back(id);
}

// Drops groups that are no longer joined from the end of the path but keeps the bottom entry. With
// 0, 5, 8 and just 5 still joined, 8 goes and 5 is shown.
void CDialogRoom::ShowJoinedAncestor()
{
    while (m_path.size() > 1 && !m_groups.IsJoined(m_path.back())) m_path.pop_back();
    ShowGroup(TopOfPath());
}

// Asks the games table, and if that says no, lets the finder search for this one game and asks
// again. The finder returns nothing to this code; what it found shows in the second answer.
bool CDialogRoom::IsGameInstalled(const std::string& key, const GameInfo& game, bool detect)
{
    if (!m_supportedGames) return false;
    BSTR name = com::AllocBstrFromAnsi(key.c_str());
    // Starts at 0, so a call that fails without setting it counts as not installed.
    LONG installed = 0;
    m_supportedGames->IsGameInstalled(name, &installed);
    SysFreeString(name);
    if (installed) return true;
    // DirectPlay (0) and publisher-SDK (1) games are looked for even unasked.
    if (!detect && game.gameType != 0 && game.gameType != 1) return false;
    ICoGameFinder* finder = nullptr;
    if (FAILED(CoCreateInstance(CLSID_CoGameFinder, nullptr, CLSCTX_ALL, IID_ICoGameFinder,
                                reinterpret_cast<void**>(&finder))) ||
        !finder)
        return false;
    name = com::AllocBstrFromAnsi(key.c_str());
    finder->DetectSingleGame(name);
    finder->Release();
    installed = 0;
    m_supportedGames->IsGameInstalled(name, &installed);
    SysFreeString(name);
    return installed != 0;
}

// Finds out which service and game version are installed. m_versionState tells how far this got: 0
// not looked, 1 looked without success, 2 known. Without force a known version is kept.
void CDialogRoom::RefreshLocalVersion(bool force, const GameInfo& game)
{
    if (!force && m_versionState == 2) return;
    const std::string key = S(game.keyName);
    const std::string profile = m_appInfo ? mirrendel::AppText(m_appInfo, &ICoAppInfo::GetAppUserProfilePath) : std::string();
    // A new supported-games object, as the finder's caller asks it.
    std::string exe;
    ICoSupportedGames* games = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_CoSupportedGames, nullptr, CLSCTX_ALL, IID_ICoSupportedGames,
                                   reinterpret_cast<void**>(&games))) &&
        games) {
        BSTR value = nullptr;
        if (SUCCEEDED(games->GetExtendedGameInfo(BstrArg(key), BstrArg(std::string("ExePath")), &value)))
            exe = TakeBstr(value);
        games->Release();
    }
    // m_versionState keeps its value here; as long as that is 0, SetViewMode shows five columns
    // instead of seven.
    if (!m_finder) return;
    // The profile path must end with a backslash, as the format puts none before Core. For the key
    // ABC the file is ABC.xml in the Core\Xml folder below the profile.
    const std::string versions = client::SafeFormat("%sCore\\Xml\\%s.xml", {profile, key});
    BSTR service = nullptr, product = nullptr;
    if (SUCCEEDED(m_finder->Load(BstrArg(key), BstrArg(versions), BstrArg(exe))) &&
        SUCCEEDED(m_finder->GetTessaryVersion(&service)) && SUCCEEDED(m_finder->GetProductVersion(&product))) {
        m_localServiceVersion = TakeBstr(service);
        m_localGameVersion = TakeBstr(product);
        m_versionState = 2;
        return;
    }
    // Reached after a partial success too: service may be filled although GetProductVersion
    // failed, and has to be freed here.
    if (service) SysFreeString(service);
    if (product) SysFreeString(product);
    m_versionState = 1;
}

// Collects what is known about group and installation, lets CheckJoin judge it, and sends the
// request that suits the group type. Nothing is entered here; that happens in
// TqNetJoinGroupResult.
void CDialogRoom::RequestJoinGroup(int32_t id)
{
    if (id == 0) return;
    CGroupEntry* r = m_groups.Lookup(id);
    const GameInfo& game = WindowGame();
    mirrendel::JoinContext c;
    c.groupId = id;
    c.record = r;
    c.ignoreVersion = m_ignoreVersion;
    // The search for an installed game is made just for a game of the session service; for other
    // groups gameInstalled keeps its default.
    if (r && (r->GetGroupType() & mirrendel::kGroupGame)) c.gameInstalled = IsGameInstalled(S(game.keyName), game, true);
    // Forced, so that a patch applied while this window was open is noticed before the versions
    // are compared.
    if (!m_ignoreVersion) RefreshLocalVersion(true, game);
    c.localServiceVersion = m_localServiceVersion;
    const auto unknown = [](const std::string& v) { return v.empty() ? std::string("???") : v; };
    switch (mirrendel::CheckJoin(c)) {
    case mirrendel::JoinVerdict::Nothing: return;
    case mirrendel::JoinVerdict::NotAvailable: Box(Text("DialogSession.SessionError.NotAvailable"), MB_ICONHAND); return;
    case mirrendel::JoinVerdict::Full: Box(Text("DialogSession.SessionError.NoMorePlayers"), MB_ICONHAND); return;
    case mirrendel::JoinVerdict::Closed: Box(Text("TqNet.Error.SessionJoinClosed"), MB_ICONEXCLAMATION); return;
    case mirrendel::JoinVerdict::NotInstalled:
        Box(client::SafeFormat(Text("DialogSession.Error.GameNotInstalled"), {S(game.prettyName)}), MB_ICONEXCLAMATION);
        return;
    case mirrendel::JoinVerdict::UndetectedLocal:
        Box(Text("DialogSession.SessionError.UndetectedVersionCantJoinGroup"), MB_ICONEXCLAMATION);
        return;
    case mirrendel::JoinVerdict::LocalOlder:
        // Yes opens the patch the version finder names for the session's versions.
        if (!m_gameLaunched &&
            ShowBox(client::SafeFormat(Text("DialogSession.SessionError.JoinSuperiorVersion"),
                                       {unknown(m_localGameVersion), unknown(r->GetGameVersion())}),
                    MB_YESNO | MB_ICONEXCLAMATION) == IDYES &&
            m_finder) {
            BSTR url = nullptr;
            m_finder->FindPatchURL(BstrArg(r->GetServiceVersion()), BstrArg(r->GetGameVersion()), &url);
            const std::string address = url ? TakeBstr(url) : std::string();
            // Only a web address is opened: the versions file is outside data.
            if (!address.empty()) shell::OpenWebAddress(address.c_str());
        }
        return;
    case mirrendel::JoinVerdict::LocalNewer: Box(Text("DialogSession.SessionError.JoinPreviousVersion"), MB_ICONEXCLAMATION); return;
    case mirrendel::JoinVerdict::AskPassword: {
        std::string typed;
        if (!AskPassword(typed)) return;
        // Kept in a member because the answer arrives later, and TqNetJoinGroupResult then stores
        // it in the record.
        m_password = typed;
        break;
    }
    // The record holds a password when this client created the group or joined it before.
    case mirrendel::JoinVerdict::Send: m_password = r->GetPassword(); break;
    }
    // Lobby and room requests name the lobby server the group lives on, which comes from the
    // record and not from m_lobbyServerId.
    switch (mirrendel::JoinRequestFor(r->GetGroupType())) {
    case mirrendel::JoinRequestKind::Session:
        Send(CMessageTqNetOutSessionJoinSession(id, m_password.c_str(), m_localServiceVersion.c_str(), 0));
        break;
    case mirrendel::JoinRequestKind::Lobby:
        Send(CMessageTqNetOutJoinLobby(id, m_password.c_str(), 0x180, r->GetLobbyServerId()));
        break;
    case mirrendel::JoinRequestKind::Room:
        Send(CMessageTqNetOutJoinRoom(id, m_password.c_str(), 0, m_localServiceVersion.c_str(), 0x180,
                                      r->GetLobbyServerId()));
        break;
    case mirrendel::JoinRequestKind::None: return;
    }
    // Reached after a request has gone out; the answer closes the popup again.
    ShowStatusPopup(Text("DialogSession.Status.JoiningGroup"));
    ShowNoSessionItem();
}

// A success enters the group or waits for its record. A failure is sorted by ClassifyJoinFailure
// into a retry without password, a return to the group's view, or a report after the list has been
// rebuilt.
void CDialogRoom::TqNetJoinGroupResult(CMessage* session, CMessage* room, CMessage* lobby)
{
    int result = 0, reason = 0;
    // lobbyServerId stays -1 when the session service answers; below, that value tells
    // ReportGroupError which service the reason code belongs to.
    int32_t id = 0, lobbyServerId = -1;
    if (auto* s = As<CMessageTqNetInSessionJoinSession>(session)) {
        result = s->GetResult();
        reason = s->GetReason();
        id = s->GetGroupId();
    } else if (auto* r = As<CMessageTqNetInJoinRoomResult>(room)) {
        result = r->GetResult();
        reason = r->GetReason();
        id = r->GetGroupId();
        lobbyServerId = r->GetLobbySrvId();
    } else if (auto* l = As<CMessageTqNetInJoinLobbyResult>(lobby)) {
        result = l->GetResult();
        reason = l->GetReason();
        id = l->GetGroupId();
        lobbyServerId = l->GetLobbySrvId();
    } else return;
    CloseStatusPopup();
    if (result != mirrendel::kJoinFailed) {
        m_lobbyServerId = lobbyServerId;
        m_list.DeleteAllItems();
        m_listedIds.clear();
        if (CGroupEntry* r = m_groups.Lookup(id)) {
            // The password has just been accepted, so it is stored for a later join of the same
            // group.
            r->SetPassword(m_password);
            EnterGroup(id);
        } else {
            // The answer overtook the record. TqNetGroupInfo finishes the join when the record
            // comes; if it does not come in time, OnTimer reports the failure.
            m_waitingForJoinedGroup = true;
            SetTimer(m_hWnd, kJoinTimer, kJoinWaitMs, nullptr);
        }
        return;
    }
    // Bit 0 of the connection bits stands for the session service; Connect uses it the same way to
    // choose its first request.
    const bool sessionBit = (m_connectionBits & 1) != 0;
    switch (mirrendel::ClassifyJoinFailure(sessionBit, reason, m_joiningParent)) {
    case mirrendel::JoinFailure::RetryWithoutPassword:
        // Cleared before the retry, so that a second refusal is not judged as part of the parent
        // join again.
        m_joiningParent = false;
        Send(CMessageTqNetOutSessionJoinSession(id, "", m_localServiceVersion.c_str(), 0));
        return;
    case mirrendel::JoinFailure::PasswordAgain:
        // The refused password is forgotten before the group is shown again.
        m_password.clear();
        ShowGroup(id);
        return;
    case mirrendel::JoinFailure::Report: break;
    }
    m_list.DeleteAllItems();
    // A copy is walked, because AddOrUpdateItem inserts into m_listedIds itself.
    const std::set<int32_t> listed = m_listedIds;
    for (int32_t listedId : listed)
        if (CGroupEntry* r = m_groups.Lookup(listedId)) AddOrUpdateItem(r);
    UpdateToolButtons(TopOfPath());
    ShowNoSessionItem();
    ReportGroupError(lobbyServerId == -1, id, reason);
}

// Makes a joined group the current view. A session brings up its tab and toolbar and becomes
// m_currentSessionId; a folder or lobby goes on the path and gives its name to the folder tab.
void CDialogRoom::EnterGroup(int32_t id)
{
    CGroupEntry* r = m_groups.Lookup(id);
    if (!r) return;
    const uint32_t type = r->GetGroupType();
    // Going from one folder to another leaves the first. With the path 0, 5 and folder 8 entered,
    // 5 is left and dropped, and the path becomes 0, 8. Entering a lobby skips this, so the path
    // grows to 0, 5, 8.
    if ((type & (mirrendel::kGroupRoot | mirrendel::kGroupFolder)) && m_path.size() > 1 && m_path.back() != id) {
        LeaveGroup(m_path.back());
        m_path.pop_back();
    }
    ShowPanelFor(r);
    if (IsSessionType(type)) {
        m_joiningParent = false;
        ShowWindow(m_folderToolbar.GetSafeHwnd(), SW_HIDE);
        ShowWindow(m_sessionToolbar.GetSafeHwnd(), SW_SHOW);
        m_currentSessionId = id;
        ShowWindow(m_gameTab.GetSafeHwnd(), SW_SHOW);
        SendMessageA(m_gameTab.GetSafeHwnd(), BM_SETCHECK, BST_CHECKED, 0);
        m_gameTab.SetWindowText(r->GetName().c_str());
        EnableWindow(m_folderTab.GetSafeHwnd(), TRUE);
        SendMessageA(m_folderTab.GetSafeHwnd(), BM_SETCHECK, BST_UNCHECKED, 0);
        // The session itself is not on the path, but its parent must be, since leaving the session
        // leads back there.
        if (r->GetParentId() > 0) PushPath(r->GetParentId());
        // The value tells the parent window which tab is in front: 1 for the session, 0 for the
        // folder.
        if (HWND parent = ::GetParent(m_hWnd)) SendMessageA(parent, WM_APP_ROOM_TAB, 1, 0);
    } else {
        PushPath(id);
        m_folderTab.SetWindowText(r->GetName().c_str());
    }
    UpdateToolButtons(id);
    ShowNoSessionItem();
    m_ready = true;
}

// The answer to the question Connect asks about the start group. If start group 70 has parent 12,
// the join for 12 is sent or noted now and 70 waits in m_joinAfterParentId until TqNetNewGroup
// sees it. Without a parent the start group is joined directly.
void CDialogRoom::TqNetGetParentGroupId(CMessage* session, CMessage* lobby)
{
    int32_t id = 0, parent = 0;
    if (auto* s = As<CMessageTqNetInSessionGetParentId>(session)) {
        id = s->GetGroupId();
        parent = s->GetParentGroupId();
    } else if (auto* l = As<CMessageTqNetInGetParentGroupID>(lobby)) {
        id = l->GetGroupId();
        parent = l->GetParentGroupId();
    } else return;
    const bool viaParent = parent > 0;
    const int32_t target = viaParent ? parent : id;
    if (target <= 0) return;
    m_password.clear();
    CGroupEntry* r = m_groups.Lookup(target);
    if (r) {
        m_password = r->GetPassword();
        if (r->IsPrivate() && !r->IsMaster()) {
            CloseStatusPopup();
            std::string typed;
            if (!AskPassword(typed)) return;
            m_password = typed;
        }
        Send(CMessageTqNetOutSessionJoinSession(target, m_password.c_str(), m_localServiceVersion.c_str(), 0));
    } else {
        // The record of the target is not here yet; TqNetSessionNewBasicGroup sends the join when
        // that group is announced.
        m_pendingJoin = true;
        m_pendingJoinId = target;
    }
    if (viaParent) {
        // Tells ClassifyJoinFailure that a refusal concerns the parent and not the group the user
        // asked for.
        m_joiningParent = true;
        m_joinAfterParent = true;
        m_joinAfterParentId = id;
    }
    SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
}

// --- Creating, leaving and starting ----------------------------------------------

bool CDialogRoom::CreateGroup()
{
    // A player who already sits in a session cannot open a second one from the folder tab: he gets
    // a notice and is taken back to his session.
    if (m_browsingFolder && m_currentSessionId != 0) {
        CGroupEntry* session = m_groups.Lookup(m_currentSessionId);
        const bool master = session && session->IsMaster();
        Box(client::SafeFormat(Text(master ? "DialogSession.Messages.AlreadyMaster"
                                           : "DialogSession.Messages.AlreadyInGameSession"),
                               {session ? session->GetName() : std::string()}),
            master ? MB_ICONEXCLAMATION : MB_ICONQUESTION);
        OnGameButton();
        return false;
    }
    CGroupEntry* parent = m_groups.Lookup(TopOfPath());
    if (!parent || !m_roomTypeCombo.GetSafeHwnd() || m_roomTypeCombo.GetCurSel() < 0) return false;
    CreateSessionRequest request;
    const GameInfo* selected = SelectedGame();
    // Chooses the games the dialog offers. A selected separate product is offered alone; in every
    // other case the list has the games that are not separate products. The null entry stands for
    // all games and is skipped.
    for (int i = 0; i < m_roomTypeCombo.GetCount(); ++i) {
        auto* g = reinterpret_cast<const GameInfo*>(m_roomTypeCombo.GetItemData(i));
        if (!g) continue;
        if (IsSeparateProduct(g) && g != selected) continue;
        if (IsSeparateProduct(selected) && g != selected) continue;
        request.games.push_back(g);
    }
    // With the all-games entry selected, the first real game, at index 1, is preselected.
    if (selected) request.gameKey = S(selected->keyName);
    else if (m_roomTypeCombo.GetCount() > 1)
        request.gameKey = S(reinterpret_cast<const GameInfo*>(m_roomTypeCombo.GetItemData(1))->keyName);
    else request.gameKey = S(m_currentGame.keyName);
    const GameInfo& game = WindowGame();
    if (!IsGameInstalled(S(game.keyName), game, true)) {
        Box(client::SafeFormat(Text("DialogSession.Error.GameNotInstalled"), {S(m_currentGame.prettyName)}),
            MB_ICONEXCLAMATION);
        return false;
    }
    if (!AskCreateSession(request)) return false;
    ShowStatusPopup(Text("DialogSession.Status.CreatingGroup"));
    // Refreshed before the record is built, because the new session announces these versions to
    // the players who want to join.
    RefreshLocalVersion(true, game);
    // What lies above decides the service: below a lobby or room a room is created on the lobby
    // server, elsewhere a session of the session service. The choice goes into the hint of the
    // record.
    const bool underLobby = (parent->GetGroupType() & (mirrendel::kGroupLobby | mirrendel::kGroupRoom)) != 0;
    GroupEntryInit init;
    init.name = request.name;
    init.parentId = parent->GetGroupId();
    init.level = parent->GetLevel() + 1;
    init.game = request.gameKey;
    init.maxPlayers = request.players;
    init.password = request.password;
    init.hint = underLobby ? mirrendel::kHintRoom : mirrendel::kHintSessionService;
    init.lobbyServerId = parent->GetLobbyServerId();
    init.serviceVersion = m_localServiceVersion;
    init.gameVersion = m_localGameVersion;
    // The pending record's id is 0 until the answer names it.
    m_pendingCreate = std::make_unique<CGroupEntry>(init);
    // The record derives its group type, and this type picks the message; a type that is neither
    // room nor game sends nothing.
    const uint32_t type = m_pendingCreate->GetGroupType();
    if (type & mirrendel::kGroupRoom)
        Send(CMessageTqNetOutCreateRoom(init.parentId, init.name.c_str(), init.game.c_str(), GetRoomType(),
                                        init.maxPlayers, 0, "", init.password.c_str(), m_localGameVersion.c_str(),
                                        init.lobbyServerId));
    else if (type & mirrendel::kGroupGame)
        Send(CMessageTqNetOutSessionCreateSession(init.name.c_str(), init.game.c_str(), m_localServiceVersion.c_str(),
                                                  m_localGameVersion.c_str(), 0, init.maxPlayers, 0, "",
                                                  init.password.c_str(), init.parentId));
    return true;
}

// Turns the pending record into a real one under the id the server gave, marks the player as its
// master and joins it. Both services end in the same steps.
void CDialogRoom::TqNetCreateGroupResult(CMessage* session, CMessage* lobby)
{
    int result = 0, reason = 0;
    int32_t id = 0, lobbyServerId = -1;
    if (auto* s = As<CMessageTqNetInSessionCreateSession>(session)) {
        result = s->GetResult();
        reason = s->GetReason();
        id = s->GetGroupId();
    } else if (auto* l = As<CMessageTqNetInCreateRoom>(lobby)) {
        result = l->GetResult();
        reason = l->GetReason();
        id = l->GetGroupId();
        lobbyServerId = l->GetLobbySrvId();
    } else return;
    CloseStatusPopup();
    // An answer without a pending record or without a usable id is treated like a refusal.
    if (result == mirrendel::kJoinFailed || !m_pendingCreate || id <= 0) {
        m_pendingCreate.reset();
        ReportGroupError(lobbyServerId == -1, id, reason);
        return;
    }
    GroupEntryInit init;
    // p refers to the pending record, so the copying must be finished before the reset below.
    const CGroupEntry& p = *m_pendingCreate;
    init.groupId = id;
    init.name = p.GetName();
    init.parentId = p.GetParentId();
    init.level = p.GetLevel();
    init.game = p.GetGame();
    init.maxPlayers = p.GetMaxPlayers();
    init.password = p.GetPassword();
    init.hint = (p.GetGroupType() & mirrendel::kGroupRoom) ? mirrendel::kHintRoom : mirrendel::kHintSessionService;
    init.lobbyServerId = p.GetLobbyServerId();
    init.serviceVersion = p.GetServiceVersion();
    init.gameVersion = p.GetGameVersion();
    m_pendingCreate.reset();
    // The announcement of the group may have come before this answer; the existing record is then
    // kept and just marked.
    if (!m_groups.Lookup(id)) m_groups.Add(std::make_unique<CGroupEntry>(init));
    if (CGroupEntry* r = m_groups.Lookup(id)) {
        r->SetJoined(true);
        r->SetMaster(true);
        r->SetPassword(init.password);
    }
    // The creator joins his own group by the same way as others; the password stored just above is
    // at hand for it.
    RequestJoinGroup(id);
    m_listedIds.clear();
}

// Sends the message and nothing more: path, records and m_currentSessionId are for the caller to
// change. An id without a record is treated as belonging to the session service.
void CDialogRoom::LeaveGroup(int32_t id)
{
    CGroupEntry* r = m_groups.Lookup(id);
    const uint32_t type = r ? r->GetGroupType() : mirrendel::kGroupGame;
    if (type & (mirrendel::kGroupLobby | mirrendel::kGroupRoom)) Send(CMessageTqNetOutLeaveGroup(id, m_lobbyServerId));
    else Send(CMessageTqNetOutSessionLeaveSession(id));
}

// Leaves the session first and then the path from its deep end. The bottom entry stays, as it is
// the 0 laid by Connect and not a group. m_currentSessionId is not reset here; CloseGameView does
// that itself.
void CDialogRoom::LeaveEveryGroup()
{
    if (m_currentSessionId != 0) LeaveGroup(m_currentSessionId);
    while (m_path.size() > 1) {
        LeaveGroup(m_path.back());
        m_path.pop_back();
    }
}

// A step up means one of two things. Inside a session the session is left and its folder shown,
// with the path unchanged; otherwise the last path entry is dropped. With the path 0, 5, 8 the
// player lands in 8 in the first case and in 5 in the second.
void CDialogRoom::UpOneLevel()
{
    if (m_currentSessionId == 0 && m_path.size() > 1) m_path.pop_back();
    if (m_currentSessionId != 0) {
        LeaveGroup(m_currentSessionId);
        m_currentSessionId = 0;
        if (HWND parent = ::GetParent(m_hWnd)) SendMessageA(parent, WM_APP_ROOM_TAB, 0, 0);
    }
    m_browsingFolder = false;
    ShowWindow(m_gameTab.GetSafeHwnd(), SW_HIDE);
    EnableWindow(m_folderTab.GetSafeHwnd(), FALSE);
    SendMessageA(m_folderTab.GetSafeHwnd(), BM_SETCHECK, BST_CHECKED, 0);
    MarkTab(false, false);
    ShowWindow(m_folderToolbar.GetSafeHwnd(), SW_SHOW);
    ShowWindow(m_sessionToolbar.GetSafeHwnd(), SW_HIDE);
    const int32_t top = TopOfPath();
    if (top != 0) {
        // A folder whose joined mark is gone must be requested again before it can be shown.
        if (m_groups.IsJoined(top)) ShowGroup(top);
        else RequestJoinGroup(top);
        return;
    }
    // At the top level there is no group to show, so the list is built straight from the root
    // records.
    m_list.DeleteAllItems();
    std::vector<CGroupEntry*> roots;
    m_groups.GetRoots(roots);
    if (!roots.empty()) ShowPanelFor(roots.front());
    for (CGroupEntry* r : roots) AddOrUpdateItem(r);
    UpdateToolButtons(0);
}

// Asks the server to start the game of the current session; the launch itself follows when the
// start message comes back.
void CDialogRoom::RequestGameStart()
{
    CGroupEntry* r = m_groups.Lookup(m_currentSessionId);
    if (!r) return;
    // A player who is not the master sends nothing and just gets his buttons set right.
    if (!r->IsMaster()) {
        UpdateToolButtons(m_currentSessionId);
        return;
    }
    // The name in the popup is that of the selected separate product, else of the variant the
    // session names, else of the current game.
    const GameInfo* other = nullptr;
    std::string name = S(m_currentGame.prettyName);
    if (IsSeparateProduct(SelectedGame())) name = S(SelectedGame()->prettyName);
    else if (FindGameEntry(r->GetGame(), &other) >= 0 && other) name = S(other->prettyName);
    ShowStatusPopup(client::SafeFormat(Text("DialogSession.Status.StartingGame"), {name}));
    if (r->GetGroupType() & mirrendel::kGroupRoom) Send(CMessageTqNetOutBeginMatch(r->GetGroupId(), r->GetLobbyServerId()));
    else Send(CMessageTqNetOutSessionBeginGame(r->GetGroupId()));
}

// A refusal is reported, with one exception below. After a success the pings stop, and for the
// lobby server a second request has to follow.
void CDialogRoom::TqNetBeginGameResult(CMessage* session, CMessage* lobby)
{
    int result = 0, reason = 0;
    int32_t id = 0;
    bool sessionService = true;
    if (auto* s = As<CMessageTqNetInSessionBeginGame>(session)) {
        result = s->GetResult();
        reason = s->GetReason();
        id = s->GetGroupId();
    } else if (auto* l = As<CMessageTqNetInBeginMatch>(lobby)) {
        result = l->GetResult();
        reason = l->GetReason();
        id = l->GetGroupId();
        sessionService = false;
    } else return;
    const bool failed = result == mirrendel::kJoinFailed;
    // From the session service this reason does not end the start: it is answered with the request
    // for a game hosted by a client. If that is refused too, TqNetBeginClientHostGame reports it.
    if (failed && reason == 47 && sessionService) {
        StopPings();
        Send(CMessageTqNetOutSessionBeginClientHostGame(id));
        return;
    }
    if (failed) {
        CloseStatusPopup();
        ReportGroupError(sessionService, id, reason);
        return;
    }
    StopPings();
    // On the lobby server the start takes two requests; the answer to this one is handled by
    // TqNetStartGame.
    if (!sessionService) Send(CMessageTqNetOutStartMatch(id, m_lobbyServerId));
}

// Launches the game for a joined session. The lobby server's message has no address, so LaunchGame
// then gets empty addresses and port 0.
void CDialogRoom::TqNetStartGame(CMessage* session, CMessage* lobby)
{
    int32_t id = 0;
    std::string address, alternate;
    int port = 0;
    if (auto* s = As<CMessageTqNetInSessionStartGame>(session)) {
        id = s->GetGroupId();
        address = S(s->GetIP());
        alternate = S(s->GetAltIP());
        port = s->GetPort();
    } else if (auto* l = As<CMessageTqNetInStartMatch>(lobby)) {
        id = l->GetGroupId();
    } else return;
    CloseStatusPopup();
    // Brings the session tab to the front, in case the player was browsing folders when the start
    // came.
    OnGameButton();
    m_browsingFolder = false;
    CGroupEntry* r = m_groups.Lookup(id);
    // The test of m_gameLaunched keeps a repeated start message from launching a second game.
    if (r && r->IsJoined() && IsSessionType(r->GetGroupType()) && !m_gameLaunched) {
        StopPings();
        LaunchGame(r, address, port, alternate);
    }
}

// Gives the players who are not the master the address and port of the match; the master is passed
// over.
void CDialogRoom::TqNetMatchStarted(CMessage* message)
{
    auto* m = As<CMessageTqNetInMatchStarted>(message);
    if (!m) return;
    CGroupEntry* r = m_groups.Lookup(m->GetGroupId());
    if (r && !r->IsMaster()) LaunchGame(r, S(m->GetIPAddress()), m->GetPortNo(), S(m->GetAltIPAddress()));
}

// A failure is reported here and nothing else is done; a success returns at once.
void CDialogRoom::TqNetBeginClientHostGame(CMessage* message)
{
    auto* m = As<CMessageTqNetInSessionBeginClientHostGame>(message);
    if (!m || m->GetResult() != mirrendel::kJoinFailed) return;
    CloseStatusPopup();
    ReportGroupError(m_lobbyServerId == -1, m->GetGroupId(), m->GetReason());
}

// Records who is master of a session now, along with the new host's addresses. If this client is
// already master, the message is ignored.
void CDialogRoom::TqNetMasterChanged(CMessage* session, CMessage* lobby)
{
    int32_t id = 0;
    std::string master, address, alternate;
    if (auto* s = As<CMessageTqNetInSessionMasterChanged>(session)) {
        id = s->GetGroupId();
        master = S(s->GetMaster());
        address = S(s->GetIPAddress());
        alternate = S(s->GetAltIPAddress());
    } else if (auto* l = As<CMessageTqNetInMasterChanged>(lobby)) {
        id = l->GetGroupId();
        master = S(l->GetAlias());
        address = S(l->GetIPAddress());
        alternate = S(l->GetAltIPAddress());
    } else return;
    CGroupEntry* r = m_groups.Lookup(id);
    if (!r || !IsSessionType(r->GetGroupType()) || r->IsMaster()) return;
    const bool me = SameText(master, m_userName);
    r->SetMaster(me);
    r->SetAddress(address);
    r->SetAlternateAddress(alternate);
    if (m_currentSessionId != 0 && !m_browsingFolder) UpdateToolButtons(m_currentSessionId);
    // Taking over the session the player sits in means preparing the game, as TqNetNewGroup does
    // for a master; when that fails, the session is left. Nothing is prepared while a game runs.
    if (me && id == m_currentSessionId && !m_gameLaunched) {
        if (!PrepareGame(r)) OnGameEnd();
        Box(Text("DialogSession.Messages.NewMaster"), MB_ICONASTERISK);
        ShowStatus(Text("DialogSession.Messages.GameMaster"));
    }
}

// Tells the player why he was removed and takes him out of the group. ClassifyKick decides both
// the wording and whether the whole arena is lost or just this group.
void CDialogRoom::TqNetKicked(CMessage* session, CMessage* lobby)
{
    int32_t id = 0;
    std::string reason, groupName;
    const bool sessionMessage = session != nullptr;
    if (auto* s = As<CMessageTqNetInSessionPlayerKick>(session)) {
        id = s->GetGroupId();
        reason = S(s->GetReason());
        groupName = S(s->GetGroupName());
    } else if (auto* l = As<CMessageTqNetInKickOut>(lobby)) {
        id = l->GetGroupId();
        reason = S(l->GetReason());
    } else return;
    const mirrendel::Kick kick = mirrendel::ClassifyKick(sessionMessage, id, reason);
    std::string text = reason;
    // Without a key the server's own words are shown as they came. Otherwise the translated text
    // is filled with the group name, the reason, or both in that order.
    if (!kick.key.empty()) {
        const std::string format = Text(kick.key.c_str());
        if (kick.withGroupName && kick.withReason) text = client::SafeFormat(format, {groupName, reason});
        else if (kick.withGroupName) text = client::SafeFormat(format, {groupName});
        else text = client::SafeFormat(format, {reason});
    }
    Box(text, MB_ICONEXCLAMATION);
    // The kicked player is out of the group: no leave notice of his own comes,
    // and a record still marked joined would only be shown again at his next
    // join, never asked for.
    if (CGroupEntry* r = id ? m_groups.Lookup(id) : nullptr) {
        r->SetJoined(false);
        r->SetMaster(false);
    }
    // The arena case asks for no second box, because the reason has been shown just above.
    if (kick.kind == mirrendel::KickKind::Arena) ReportArenaDisconnected(false);
    else UpOneLevel();
}

// The common end of failed requests. The service must be passed along, since ClassifyGroupError
// takes it together with the reason code.
void CDialogRoom::ReportGroupError(bool sessionService, int32_t groupId, int32_t reason)
{
    CloseStatusPopup();
    HWND parent = ::GetParent(m_hWnd);
    // During a game nothing is shown here; the parent window is told instead, with 1 as the sign
    // that a game is running.
    if (m_gameLaunched) {
        if (parent) PostMessageA(parent, WM_APP_CONNECTION_LOST, 0, 1);
        return;
    }
    const mirrendel::GroupError e = mirrendel::ClassifyGroupError(sessionService, reason);
    switch (e.action) {
    case mirrendel::GroupErrorAction::RemoveGroup: {
        // The group no longer exists, so it is removed as if the server had announced it: a
        // message of the right service is built on the stack and handed to the normal handler.
        // That handler only reads it.
        CGroupEntry* r = m_groups.Lookup(groupId);
        if (r && (r->GetGroupType() & (mirrendel::kGroupLobby | mirrendel::kGroupRoom))) {
            CMessageTqNetInGroupRemove remove(groupId, m_lobbyServerId);
            TqNetRemoveGroup(nullptr, &remove);
        } else {
            CMessageTqNetInSessionRemoveSession remove(groupId);
            TqNetRemoveGroup(&remove, nullptr);
        }
        Box(Text(e.key.c_str()), MB_ICONEXCLAMATION);
        return;
    }
    case mirrendel::GroupErrorAction::RetryTopLevel:
        KillTimer(m_hWnd, kRetryTimer);
        if (!e.key.empty()) Box(Text(e.key.c_str()), MB_ICONEXCLAMATION);
        // A delay of 0 lets the timer fire almost at once, so the root list is rebuilt from
        // OnTimer after the current message is done.
        m_retryTimer = SetTimer(m_hWnd, kRetryTimer, 0, nullptr);
        return;
    case mirrendel::GroupErrorAction::ArenaDisconnected: ReportArenaDisconnected(true); return;
    case mirrendel::GroupErrorAction::ShowText: break;
    }
    EnableWindow(m_list.GetSafeHwnd(), FALSE);
    EnableWindow(m_list.GetSafeHwnd(), TRUE);
    // For an untranslated error the key is itself the text to show.
    const std::string format = e.untranslated ? e.key : Text(e.key.c_str());
    std::string text = format;
    if (e.withGameVersion) text = client::SafeFormat(format, {m_localGameVersion.empty() ? "???" : m_localGameVersion});
    else if (e.withReason) text = client::SafeFormat(format, {reason});
    Box(text, MB_ICONEXCLAMATION);
}

// Does nothing before Connect has set the connection bits. The parent learns through the last
// argument whether a game is running.
void CDialogRoom::ReportArenaDisconnected(bool showBox)
{
    if (m_connectionBits == 0) return;
    if (showBox) Box(Text("DialogSession.SessionError.ArenaDisconnected"), MB_ICONEXCLAMATION);
    if (HWND parent = ::GetParent(m_hWnd)) PostMessageA(parent, WM_APP_CONNECTION_LOST, 1, m_gameLaunched ? 1 : 0);
}

// --- Presence and the end of a game --------------------------------------------

void CDialogRoom::SetHost(IHost* host)
{
    // The new host is referenced before the old one is released, so setting the same host again
    // cannot destroy it.
    if (host) host->AddRef();
    if (m_host) m_host->Release();
    m_host = host;
}

namespace {
// The room's host, AddRef'ed: the lobby's, else a new one (which reaches no plug-in).
IHost* PluginHost(IHost* held)
{
    if (held) {
        // Referenced here so that the caller can release the result in the same way in both cases.
        held->AddRef();
        return held;
    }
    IHost* host = nullptr;
    if (FAILED(CoCreateInstance(CLSID_Host, nullptr, CLSCTX_INPROC_SERVER, IID_IHost, reinterpret_cast<void**>(&host))))
        return nullptr;
    return host;
}
} // namespace

// Publishes what the player is doing. Action 1 is a running game, 2 the end of one, 3 presence in
// the room, 4 presence gone, and 0 does nothing. The status goes to his friends over the network
// and to the plug-ins as a host event.
void CDialogRoom::UpdatePlayerStatus(int action, int32_t groupId)
{
    if (action == 0 || !m_appInfo) return;
    IHost* host = PluginHost(m_host);
    // The current game is the default. Just a record that names another known game changes it, so
    // callers without a group pass -1.
    LONG game = m_currentGame.id, arena = m_currentGame.arenaMode;
    if (CGroupEntry* r = m_groups.Lookup(groupId)) {
        const GameInfo* other = nullptr;
        if (FindGameEntry(r->GetGame(), &other) >= 0 && other) {
            game = other->id;
            arena = other->arenaMode;
        }
    }
    LONG status = 0;
    switch (action) {
    case 1:
        // The status is the game id plus an offset: game 123 gives 1000123 in arena mode and
        // 2000123 otherwise, while action 3 gives 5000123.
        status = game + (arena != 0 ? 1000000 : 2000000);
        m_appInfo->SetGameStatus(status);
        if (host) host->Fire_Event(&CLSID_HostBroadcast, 19, reinterpret_cast<LONG_PTR*>(6), nullptr);
        break;
    case 2:
        // Both offsets are removed, since it is not remembered here under which of them the game
        // was set.
        m_appInfo->RemoveGameStatus(game + 1000000);
        m_appInfo->RemoveGameStatus(game + 2000000);
        m_appInfo->GetCurrentStatus(&status, 0);
        break;
    case 3:
        status = game + 5000000;
        m_appInfo->ClearGameStatus();
        m_appInfo->SetGameStatus(status);
        break;
    case 4:
        m_appInfo->ClearGameStatus();
        m_appInfo->GetCurrentStatus(&status, 0);
        break;
    default:
        // The reference taken above has to be given back on this way out too.
        if (host) host->Release();
        return;
    }
    LONG mood = 0;
    m_appInfo->GetCurrentMood(&mood);
    Send(CMessageTqNetOutFriendsStatusChange(status, mood));
    if (host) {
        host->Fire_Event(&CLSID_HostBroadcast, 4, reinterpret_cast<LONG_PTR*>(static_cast<intptr_t>(status)), nullptr);
        host->Release();
    }
}

// Ends the stay in the current session, whether or not a game was launched. The leave button, a
// removed session and a failed preparation all come here, and without a session it does nothing.
void CDialogRoom::OnGameEnd()
{
    if (m_currentSessionId == 0) return;
    // A removal may have taken the record already.
    if (CGroupEntry* r = m_groups.Lookup(m_currentSessionId)) r->SetMaster(false);
    // This part undoes a launch: the main window is told, the tooltips come back, the player is
    // woken on the network and the lobby is shown again.
    if (m_gameLaunched) {
        if (HWND main = FindWindowA(kMainWindowClass, nullptr)) SendMessageA(main, WM_APP_GAME_ENDED, 0, 0);
        m_gameLaunched = false;
        SetToolTipsActive(true);
        m_lobbyAppId = 0;
        CMessageTqNetOutLoginWakeUp wake;
        TqNetInstance()->AddMessage(wake);
        Send(CMessageTqNetOutLoginWakeUp());
        if (HWND parent = ::GetParent(m_hWnd)) SendMessageA(parent, mirrendel::ShowMessage(), 0, 0);
        std::vector<CGroupEntry*> children;
        m_groups.GetChildren(TopOfPath(), children);
        // The ids are gathered first, because Remove may delete the very records that children
        // points to.
        std::vector<int32_t> ids;
        for (CGroupEntry* c : children)
            if (c->GetGroupId() != m_currentSessionId) ids.push_back(c->GetGroupId());
        for (int32_t id : ids) m_groups.Remove(id);
        m_listedIds.clear();
    }
    if (m_comboShown && IsSeparateProduct(SelectedGame())) EnableWindow(m_roomTypeCombo.GetSafeHwnd(), TRUE);
    // Must come before UpOneLevel, which sets m_currentSessionId to 0.
    UpdatePlayerStatus(2, m_currentSessionId);
    UpOneLevel();
    SortBy(m_sortColumn);
    UpdateToolButtons(TopOfPath());
}

// Starts the work with the server. A start group is asked for its parent, and the answer leads to
// the join; without one the window waits for the root groups to be announced.
void CDialogRoom::Connect(int bits)
{
    m_connectionBits = bits;
    if (m_startGroupId != 0) {
        if (bits & 1) Send(CMessageTqNetOutSessionGetParentId(m_startGroupId));
        else Send(CMessageTqNetOutGetParentGroupID(m_startGroupId, m_lobbyServerId));
        ShowStatusPopup(Text("DialogSession.Status.JoiningGroup"));
    }
    // The bottom of the path: UpOneLevel and LeaveEveryGroup stop at a size of 1, so this entry
    // stays and stands for the top level.
    m_path.push_back(0);
    EnableWindow(m_hWnd, TRUE);
    UpdatePlayerStatus(3, -1);
    // A timer that already runs is left alone, so its wait is not prolonged.
    if (!m_retryTimer) m_retryTimer = SetTimer(m_hWnd, kRetryTimer, kRetryMs, nullptr);
    SchedulePings(1000);
}

// Puts the window back to its first view without closing it or the connection: groups are left,
// the table, path and caches emptied, the combo rebuilt and the start group asked for again.
void CDialogRoom::CloseGameView()
{
    UpdatePlayerStatus(4, -1);
    if (m_gameLaunched) {
        m_gameLaunched = false;
        Send(CMessageTqNetOutLoginWakeUp());
    }
    SetToolTipsActive(true);
    // Needs the path, the current session and the group types in the table to send the right leave
    // messages, so it comes before these are cleared.
    LeaveEveryGroup();
    m_pendingCreate.reset();
    m_ready = false;
    ShowWindow(m_gameTab.GetSafeHwnd(), SW_HIDE);
    EnableWindow(m_folderTab.GetSafeHwnd(), FALSE);
    SendMessageA(m_folderTab.GetSafeHwnd(), BM_SETCHECK, BST_CHECKED, 0);
    MarkTab(false, false);
    m_folderTab.SetWindowText(Text("DialogSession.General.BasicGroup").c_str());
    ShowWindow(m_folderToolbar.GetSafeHwnd(), SW_SHOW);
    ShowWindow(m_sessionToolbar.GetSafeHwnd(), SW_HIDE);
    m_browsingFolder = false;
    m_currentSessionId = 0;
    m_waitingForJoinedGroup = false;
    m_joiningParent = false;
    // The widths have to be read before the columns are rebuilt at the end of this function.
    SaveListLayout();
    m_list.DeleteAllItems();
    m_listedIds.clear();
    m_groups.RemoveAll();
    m_path.clear();
    ShowWindow(m_statusText.GetSafeHwnd(), SW_HIDE);
    ShowWindow(m_list.GetSafeHwnd(), SW_SHOW);
    ClearCombo();
    BuildCombo();
    if (m_startGroupId != 0) {
        if (m_connectionBits & 1) Send(CMessageTqNetOutSessionGetParentId(m_startGroupId));
        else if (m_connectionBits & 2) Send(CMessageTqNetOutGetParentGroupID(m_startGroupId, m_lobbyServerId));
    }
    if (!m_retryTimer) m_retryTimer = SetTimer(m_hWnd, kRetryTimer, kRetryMs, nullptr);
    IsGameInstalled(S(WindowGame().keyName), WindowGame(), false);
    m_statusTiles.clear();
    m_pingTileCache.clear();
    EnableToolButton(2, false);
    // Back to not looked, so an outdated result cannot count if the refresh below finds nothing.
    m_versionState = 0;
    m_localServiceVersion.clear();
    m_localGameVersion.clear();
    RefreshLocalVersion(true, WindowGame());
    // SetViewMode returns at once when the mode is unchanged, so the detour through the other mode
    // is what rebuilds the columns, whose number depends on the version state. Mode 1 goes to 0
    // and back, and the stored style ends on the real value.
    const int mode = m_viewMode < 0 ? 1 : m_viewMode;
    SetViewMode(1 - mode);
    SetViewMode(mode);
}

// --- The list --------------------------------------------------------------------

std::string CDialogRoom::GetItemText(const CGroupEntry& r) const
{
    // A group "Castle" with 2 of 8 players reads "Castle [2/8]".
    return r.GetName() + client::SafeFormat(" [%d/%d]", {r.GetPlayers(), r.GetMaxPlayers()});
}

// Rows carry their group id as item data, so the search goes by that value and does not depend on
// sorting or text. An id of -1 finds the placeholder; the result is -1 when there is no such row.
int CDialogRoom::FindItem(int32_t groupId) const
{
    if (!m_list.GetSafeHwnd()) return -1;
    LVFINDINFOA find;
    find.flags = LVFI_PARAM;
    find.lParam = groupId;
    return static_cast<int>(m_list.Send(LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

std::string CDialogRoom::ItemText(int item, int column) const
{
    return S(m_list.GetItemText(item, column));
}

void CDialogRoom::DeleteItemOf(int32_t groupId)
{
    const int item = FindItem(groupId);
    if (item >= 0) m_list.DeleteItem(item);
}

// The one place where group rows are made or refreshed. A missing row is inserted, a session that
// the filters exclude is taken out again, and the rest gets its overlay or version texts and its
// ping.
void CDialogRoom::AddOrUpdateItem(CGroupEntry* r)
{
    if (!r || !m_list.GetSafeHwnd()) return;
    DeleteItemOf(-1); // the placeholder
    const int32_t id = r->GetGroupId();
    const bool session = IsSessionType(r->GetGroupType());
    int item = FindItem(id);
    if (item < 0) {
        int image = 0;
        if (session) {
            // Game icons follow the fixed pictures: from 8 on in the large list, after four icons
            // and four overlays, from 4 on in the small one. The first belongs to the current
            // game, so m_otherGames index 2 gives 8 + 3 = 11 in icon view. Without game icons
            // picture 1 is used.
            const int base = m_viewMode == 0 ? 8 : 4;
            HIMAGELIST list = m_viewMode == 0 ? m_large : m_small;
            const GameInfo* other = nullptr;
            const int index = FindGameEntry(r->GetGame(), &other);
            image = ImageList_GetImageCount(list) > base ? base + (index >= 0 ? index + 1 : 0) : 1;
            const GameInfo* selected = SelectedGame();
            const bool shown = !m_comboShown || !selected || IsSeparateProduct(selected) ||
                               SameText(S(selected->keyName), r->GetGame());
            if (!shown) {
                // The id is remembered although the combo hides the row, so another choice in the
                // combo can bring it up.
                m_listedIds.insert(id);
                return;
            }
        }
        LVITEMA li;
        li.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
        li.iItem = m_list.GetItemCount();
        const std::string text = m_viewMode == 0 ? GetItemText(*r) : std::string();
        // The cast is needed because the structure has a writable pointer; text must live until
        // the insert call below has returned.
        li.pszText = const_cast<char*>(text.c_str());
        li.iImage = image;
        li.lParam = id;
        item = static_cast<int>(m_list.Send(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&li)));
        if (item < 0) return;
        if (m_viewMode == 1) {
            m_list.SetItemText(item, 1, r->GetName().c_str());
            m_list.SetItemText(item, 2, client::SafeFormat("%d/%d", {r->GetPlayers(), r->GetMaxPlayers()}).c_str());
        }
        m_listedIds.insert(id);
    }
    if (!session) return;
    // Applies to a row inserted just above as well as to an old one. The id stays in m_listedIds,
    // so the session can return when the filters change.
    if ((r->IsClosed() && !m_showStartedGames) || (r->IsFull() && !m_showFullGames)) {
        m_list.DeleteItem(item);
        ShowNoSessionItem();
        return;
    }
    if (m_viewMode == 0) SetOverlay(item, *r);
    else if (m_versionState != 0) {
        std::string version = r->GetGameVersion();
        if (version.empty()) version = "???";
        else if (SameText(version, "undetected")) version = Text("DialogSession.General.Undetected");
        else if (SameText(version, "invalid version")) version = Text("DialogSession.General.InvalidVersion");
        m_list.SetItemText(item, 5, version.c_str());
        // A session whose service version is undetected counts as matching, so column 6 says yes
        // for it.
        const bool same = mirrendel::IsUndetectedVersion(r->GetServiceVersion()) ||
                          SameText(r->GetServiceVersion(), m_localServiceVersion);
        m_list.SetItemText(item, 6, (same ? m_yesText : m_noText).c_str());
    }
    SetPingDisplay(item, *r);
}

void CDialogRoom::SetOverlay(int item, const CGroupEntry& r)
{
    // The message reads just state and stateMask, so the other members need no value.
    LVITEMA state;
    state.stateMask = LVIS_OVERLAYMASK;
    state.state = INDEXTOOVERLAYMASK(static_cast<UINT>(mirrendel::OverlayOf(mirrendel::StatusOf(r))));
    m_list.Send(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&state));
}

// In report view without digits nothing is done here: CustomDraw paints the ping tile when the row
// is drawn.
void CDialogRoom::SetPingDisplay(int item, const CGroupEntry& r)
{
    if (m_viewMode == 0) {
        const int tile = mirrendel::PingTile(r);
        LVITEMA state;
        state.stateMask = LVIS_STATEIMAGEMASK;
        // State images are counted from 1 in the mask and 0 means none, so tile 0 becomes 1.
        state.state = INDEXTOSTATEIMAGEMASK(static_cast<UINT>(tile + 1));
        m_list.Send(LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&state));
    } else if (m_digitPing) {
        std::string text;
        // The column shows a star for the player's own session, blanks before a measurement, N/A
        // without an address, and otherwise at least 1, so a ping of 0 ms reads 1.
        if (r.IsMaster()) text = "*";
        else if (r.GetPing() == mirrendel::kPingNotMeasured) text = "   ";
        else if (r.GetPing() == mirrendel::kPingNoAddress) text = "N/A";
        else text = std::to_string(std::max(1, r.GetPing()));
        m_list.SetItemText(item, 4, text.c_str());
    }
}

// Puts a placeholder into an empty list, but just inside a group; the top level is served by
// HandleNoGroupAvailable. The item data -1 lets AddOrUpdateItem remove the row and JoinSelected
// recognise it.
void CDialogRoom::ShowNoSessionItem()
{
    if (!m_list.GetSafeHwnd() || m_list.GetItemCount() != 0 || TopOfPath() == 0) return;
    LVITEMA li;
    li.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
    const std::string text = Text("DialogSession.General.IconNoSessionAvail");
    li.pszText = const_cast<char*>(m_viewMode == 0 ? text.c_str() : "");
    li.iImage = 2;
    li.lParam = -1;
    const int item = static_cast<int>(m_list.Send(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&li)));
    if (item >= 0 && m_viewMode == 1) m_list.SetItemText(item, 1, text.c_str());
}

void CDialogRoom::HandleNoGroupAvailable()
{
    core::DebugTrace("CDialogRoom::HandleNoGroupAvailable() BEGIN\n");
    // The opposite condition to ShowNoSessionItem on the path, so Refilter can call both and at
    // most one of them adds a row.
    if (m_list.GetSafeHwnd() && m_list.GetItemCount() == 0 && TopOfPath() == 0) {
        LVITEMA li;
        li.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
        const std::string text = Text("DialogLobby.General.IconNoGroupAvail");
        li.pszText = const_cast<char*>(m_viewMode == 0 ? text.c_str() : "");
        li.iImage = 2;
        li.lParam = -1;
        const int item = static_cast<int>(m_list.Send(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&li)));
        if (item >= 0 && m_viewMode == 1) m_list.SetItemText(item, 1, text.c_str());
    }
    core::DebugTrace("CDialogRoom::HandleNoGroupAvailable() END\n");
}

// Builds the rows anew from m_listedIds, which also holds the ids hidden by a filter, and keeps
// those that belong to the folder in view.
void CDialogRoom::Refilter()
{
    m_list.DeleteAllItems();
    const std::set<int32_t> listed = m_listedIds;
    for (int32_t id : listed)
        if (CGroupEntry* r = m_groups.Lookup(id); r && r->GetParentId() == TopOfPath()) AddOrUpdateItem(r);
    ShowNoSessionItem();
    HandleNoGroupAvailable();
}

// Mode 0 is the icon view, any other the report view. The rows are dropped before the change and
// put back by Refilter, since text, picture number and columns differ between the two.
void CDialogRoom::SetViewMode(int mode)
{
    if (mode == m_viewMode || !m_list.GetSafeHwnd()) return;
    m_viewMode = mode;
    m_list.DeleteAllItems();
    if (mode == 0) {
        m_list.SetImageList(m_large, LVSIL_NORMAL);
        m_list.SetImageList(nullptr, LVSIL_SMALL);
        m_list.SetImageList(m_state, LVSIL_STATE);
        m_list.SetListCtrlStyle(LVS_ICON, LVS_TYPEMASK);
        m_list.SetExtendedStyle(LVS_EX_UNDERLINEHOT | LVS_EX_INFOTIP | LVS_EX_ONECLICKACTIVATE);
        m_statusTiles.clear();
    } else {
        m_list.SetImageList(nullptr, LVSIL_NORMAL);
        m_list.SetImageList(m_small, LVSIL_SMALL);
        m_list.SetImageList(nullptr, LVSIL_STATE);
        m_list.SetListCtrlStyle(LVS_REPORT, LVS_TYPEMASK);
        m_list.SetExtendedStyle(LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT | LVS_EX_SUBITEMIMAGES);
        m_list.RemoveAllColumns();
        // The two version columns are left out as long as the local version has not been looked
        // for.
        const int columns = m_versionState != 0 ? 7 : 5;
        for (int i = 0; i < columns; ++i) {
            int width = m_columnWidths[i];
            // Without a stored width column 0 gets 20 and column 1 gets 220; the others get 8 plus
            // 7 for each character of the header, so "Ping" takes 36.
            if (width <= 0) width = i == 0 ? 20 : i == 1 ? 220 : 8 + 7 * static_cast<int>(m_headerTexts[i].size());
            m_list.InsertColumn(i, m_headerTexts[i].c_str(), width);
        }
    }
    WriteProfileLong("LSStyle", mode);
    Refilter();
}

void CDialogRoom::ReadProfileSettings()
{
    // Any stored style but 0 is the report view.
    SetViewMode(ReadProfileLong("LSStyle", 1) == 0 ? 0 : 1);
    // The stored keys say hide and the members say show, hence the reversal: a missing key means
    // that such games are shown.
    m_showStartedGames = ReadProfileLong("HideStartedGames", 0) == 0;
    m_showFullGames = ReadProfileLong("HideFullGames", 0) == 0;
    m_digitPing = ReadProfileLong("DigitPing", 0) == 1;
    m_autoSort = ReadProfileLong("AutoSortRoomList", 0) == 1;
    // Brings the timer in line with the setting: it is started or stopped just when the two
    // differ, so reading the profile again does not restart a running one.
    if (m_hWnd) {
        if (m_autoSort && !m_sortTimer) m_sortTimer = SetTimer(m_hWnd, kSortTimer, kSortMs, nullptr);
        else if (!m_autoSort && m_sortTimer) {
            KillTimer(m_hWnd, kSortTimer);
            m_sortTimer = 0;
        }
    }
    m_headerTexts[4] = Text(m_digitPing ? "DialogSession.Header.Ping2" : "DialogSession.Header.Ping3");
    if (m_digitPing) m_pingTileCache.clear();
    // SetViewMode above may have filled the list under the old filter settings; this applies the
    // new ones.
    Refilter();
}

// Writes something just from an enabled window in report view, because the icon view has no column
// widths to save.
void CDialogRoom::SaveListLayout()
{
    if (!m_hWnd || !IsWindowEnabled(m_hWnd) || m_viewMode != 1) return;
    static const char* kWidthKeys[7] = {"LSColumnWidth0", "LSColumnWidth1", "LSColumnWidth2", "LSColumnWidth3",
                                        "LSColumnWidth4", "LSColumnWidth5", "LSColumnWidth6"};
    const int columns = m_list.GetColumnCount();
    // With five columns the stored widths of the last two stay as they were.
    for (int i = 0; i < columns && i < 7; ++i) {
        m_columnWidths[i] = static_cast<int>(m_list.Send(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i)));
        WriteProfileLong(kWidthKeys[i], m_columnWidths[i]);
    }
    WriteProfileLong("LSColumnSorted", m_sortColumn);
    WriteProfileLong("LSColumnSortOrderAscending", m_sortAscending ? 1 : 0);
}

namespace {
// What CompareRows needs beyond the two item data that LVM_SORTITEMS gives it. The texts are
// gathered by group id beforehand, because the callback is told ids and not row numbers; the two
// maps are the tiles CustomDraw last painted.
struct SortContext {
    CDialogRoom* room;
    int column;
    bool descending;
    bool digits;
    const std::map<int32_t, int>* status;
    const std::map<int32_t, int>* pings;
    std::map<LPARAM, std::string> players, pingTexts;
};
// -1 stands for a row whose tile is not in the cache, such as one that has not been painted yet.
int Cached(const std::map<int32_t, int>& m, LPARAM id)
{
    auto it = m.find(static_cast<int32_t>(id));
    return it == m.end() ? -1 : it->second;
}
int CompareRows(LPARAM a, LPARAM b, LPARAM data)
{
    auto* c = reinterpret_cast<SortContext*>(data);
    // Swapping the two sides reverses the whole comparison, the tie breakers included.
    if (c->descending) std::swap(a, b);
    int pa = 0, ma = 0, pb = 0, mb = 0;
    mirrendel::ParsePlayers(c->players[a], pa, ma);
    mirrendel::ParsePlayers(c->players[b], pb, mb);
    const int sa = Cached(*c->status, a), sb = Cached(*c->status, b);
    switch (c->column) {
    case 2: return mirrendel::ComparePlayers(c->players[a], c->players[b], sa, sb);
    case 3: return mirrendel::CompareStatus(sa, sb, pa, pb);
    case 4:
        return c->digits ? mirrendel::ComparePingDigits(c->pingTexts[a], c->pingTexts[b], sa, sb, pa, pb)
                         : mirrendel::ComparePingTiles(Cached(*c->pings, a), Cached(*c->pings, b), sa, sb, pa, pb);
    // Columns without a rule of their own order the rows by item data, that is by group id.
    default: return a < b ? -1 : a > b ? 1 : 0;
    }
}
} // namespace

// Column 0 is ignored and leaves the last choice in force. Another number outside 1 to 6 is
// remembered but sorts nothing. The retry of a sort costs little, so the timer and the view
// changes just call this with m_sortColumn.
void CDialogRoom::SortBy(int column)
{
    if (column == 0) return;
    m_sortColumn = column;
    if (column < 1 || column > 6 || !m_list.GetSafeHwnd()) return;
    SortContext c{this, column, !m_sortAscending, m_digitPing, &m_statusTiles, &m_pingTileCache, {}, {}};
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        // The shown texts are read instead of the records, so the order agrees with what the user
        // sees.
        const LPARAM id = m_list.GetItemData(i);
        c.players[id] = ItemText(i, 2);
        c.pingTexts[id] = ItemText(i, 4);
    }
    // The sort is finished when this call returns, so the context may live on the stack.
    m_list.Send(LVM_SORTITEMS, reinterpret_cast<WPARAM>(&c), reinterpret_cast<LPARAM>(&CompareRows));
}

// Painting runs in stages, and each return value asks for the next. Before a row, full or closed
// groups get their text colour; after it, in report view, the ping and status tiles are drawn over
// the finished cells. The tiles are also cached here for SortBy.
LRESULT CDialogRoom::CustomDraw(NMLVCUSTOMDRAW* cd)
{
    const DWORD stage = cd->nmcd.dwDrawStage;
    if (stage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    const int32_t id = static_cast<int32_t>(cd->nmcd.lItemlParam);
    CGroupEntry* r = id > 0 ? m_groups.Lookup(id) : nullptr;
    if (stage == CDDS_ITEMPREPAINT) {
        if (!r) return CDRF_DODEFAULT;
        if (r->IsFull() || r->IsClosed()) cd->clrText = m_colorStarted;
        return m_viewMode == 1 ? CDRF_NOTIFYPOSTPAINT : CDRF_DODEFAULT;
    }
    if (stage != CDDS_ITEMPOSTPAINT || !r) return CDRF_DODEFAULT;
    const int item = static_cast<int>(cd->nmcd.dwItemSpec);
    // LVM_GETSUBITEMRECT takes the column in top and the wanted area in left, then overwrites the
    // rectangle with the answer.
    auto cell = [&](int column) {
        RECT rc{};
        rc.top = column;
        rc.left = LVIR_BOUNDS;
        m_list.Send(LVM_GETSUBITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&rc));
        return rc;
    };
    if (IsSessionType(r->GetGroupType()) && !m_digitPing) {
        const int tile = mirrendel::PingTile(*r);
        m_pingTileCache[id] = tile;
        const RECT rc = cell(4);
        if (tile >= 0 && tile <= 13) ImageList_Draw(m_pingTiles, tile, cd->nmcd.hdc, rc.left + 2, rc.top + 3, ILD_TRANSPARENT);
    }
    const int status = mirrendel::StatusTileOf(mirrendel::StatusOf(*r));
    // Stored one higher than the tile, which keeps a painted row without a tile apart from the -1
    // of a row not in the cache.
    m_statusTiles[id] = status + 1;
    if (status >= 0 && status <= 3) {
        const RECT rc = cell(3);
        ImageList_Draw(m_overlayTiles, status, cd->nmcd.hdc, rc.left + 2, rc.top, ILD_TRANSPARENT);
    }
    return CDRF_DODEFAULT;
}

// --- Panel, tabs and buttons ----------------------------------------------------

void CDialogRoom::ShowStatus(const std::string& text)
{
    m_statusShown = text;
    m_statusText.SetWindowText(text.c_str());
}

// List and status text take turns: a session shows the text, worded for master or guest, and other
// groups show the list. The combo goes with the list, as it filters its rows.
void CDialogRoom::ShowPanelFor(CGroupEntry* r)
{
    if (!r) return;
    if (IsSessionType(r->GetGroupType())) {
        ShowWindow(m_list.GetSafeHwnd(), SW_HIDE);
        ShowStatus(Text(r->IsMaster() ? "DialogSession.Messages.GameMaster" : "DialogSession.Messages.WaitForMaster"));
        ShowWindow(m_statusText.GetSafeHwnd(), SW_SHOW);
        if (m_comboShown) ShowWindow(m_roomTypeCombo.GetSafeHwnd(), SW_HIDE);
    } else {
        ShowWindow(m_statusText.GetSafeHwnd(), SW_HIDE);
        m_statusShown.clear();
        ShowWindow(m_list.GetSafeHwnd(), SW_SHOW);
        if (m_comboShown) ShowWindow(m_roomTypeCombo.GetSafeHwnd(), SW_SHOW);
    }
}

// Buttons are numbered 1 up, 2 create, 3 start and 4 leave; the first two sit on the folder
// toolbar, the others on the session toolbar. Other numbers are ignored.
void CDialogRoom::EnableToolButton(int button, bool enable)
{
    static const UINT kCommands[5] = {0, ID_ROOM_UP, ID_ROOM_CREATE, ID_ROOM_START, ID_ROOM_LEAVE};
    if (button < 1 || button > 4) return;
    VoToolbarCtrl& bar = button <= 2 ? m_folderToolbar : m_sessionToolbar;
    if (bar.GetSafeHwnd()) bar.EnableButton(static_cast<int>(kCommands[button]), enable ? TRUE : FALSE);
}

bool CDialogRoom::ToolButtonEnabled(int button) const
{
    static const UINT kCommands[5] = {0, ID_ROOM_UP, ID_ROOM_CREATE, ID_ROOM_START, ID_ROOM_LEAVE};
    if (button < 1 || button > 4) return false;
    const VoToolbarCtrl& bar = button <= 2 ? m_folderToolbar : m_sessionToolbar;
    // The up button may not be on the toolbar at all, depending on the UpOneLevel setting, so its
    // presence is checked first and an absent button counts as disabled.
    return bar.GetSafeHwnd() && bar.CommandToIndex(static_cast<int>(kCommands[button])) >= 0 &&
           bar.IsButtonEnabled(static_cast<int>(kCommands[button]));
}

// 1 when a session can be created below this group: not inside a session, and not where the
// group's configuration forbids it.
int CDialogRoom::GetCreateButtonState(const CGroupEntry& r) const
{
    if (IsSessionType(r.GetGroupType())) return 0;
    return (r.GetConfiguration() & mirrendel::kGroupFlagNoCreate) ? 0 : 1;
}

void CDialogRoom::SetToolTipsActive(bool active)
{
    for (VoToolbarCtrl* t : {&m_folderToolbar, &m_sessionToolbar}) {
        HWND bar = t->GetSafeHwnd();
        // The toolbars create their tooltip windows themselves because of the style given in
        // OnInitDialog, so the window has to be asked for.
        HWND tip = bar ? reinterpret_cast<HWND>(SendMessageA(bar, TB_GETTOOLTIPS, 0, 0)) : nullptr;
        if (tip) SendMessageA(tip, TTM_ACTIVATE, active ? TRUE : FALSE, 0);
    }
}

// Sets the buttons for the group now in view. For the top level both folder buttons are off; for a
// session start depends on being master with no game running, while leave is on.
void CDialogRoom::UpdateToolButtons(int32_t id)
{
    SetToolTipsActive(!m_gameLaunched);
    if (id == 0) {
        EnableToolButton(1, false);
        EnableToolButton(2, false);
        return;
    }
    CGroupEntry* r = m_groups.Lookup(id);
    if (!r) return;
    const uint32_t type = r->GetGroupType();
    if (IsSessionType(type)) {
        EnableToolButton(3, r->IsMaster() && !m_gameLaunched);
        EnableToolButton(4, true);
        return;
    }
    // Going up is barred while the player sits in a session. A lobby also needs level 1 or more,
    // because one of level 0 has nothing above it to show.
    if (type & (mirrendel::kGroupRoot | mirrendel::kGroupFolder)) EnableToolButton(1, m_currentSessionId == 0);
    else if (type & mirrendel::kGroupLobby) EnableToolButton(1, m_currentSessionId == 0 && r->GetLevel() >= 1);
    EnableToolButton(2, GetCreateButtonState(*r) != 0);
}

// Brings the session to the front, on a click as well as from JoinGroup, CreateGroup and
// TqNetStartGame. The mark for unread chat is taken off the tab.
void CDialogRoom::OnGameButton()
{
    ShowWindow(m_folderToolbar.GetSafeHwnd(), SW_HIDE);
    ShowWindow(m_sessionToolbar.GetSafeHwnd(), SW_SHOW);
    if (m_comboShown) ShowWindow(m_roomTypeCombo.GetSafeHwnd(), SW_HIDE);
    SendMessageA(m_gameTab.GetSafeHwnd(), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(m_folderTab.GetSafeHwnd(), BM_SETCHECK, BST_UNCHECKED, 0);
    MarkTab(true, false);
    m_browsingFolder = false;
    // With no session the id is 0 and ShowGroup returns without touching the list.
    ShowGroup(m_currentSessionId);
    if (HWND parent = ::GetParent(m_hWnd)) SendMessageA(parent, WM_APP_ROOM_TAB, 1, 0);
}

// Shows the folder while the session stays joined. m_browsingFolder tells JoinGroup and
// CreateGroup that a session waits behind the other tab.
void CDialogRoom::OnFolderButton()
{
    ShowWindow(m_folderToolbar.GetSafeHwnd(), SW_SHOW);
    ShowWindow(m_sessionToolbar.GetSafeHwnd(), SW_HIDE);
    if (m_comboShown) ShowWindow(m_roomTypeCombo.GetSafeHwnd(), SW_SHOW);
    SendMessageA(m_folderTab.GetSafeHwnd(), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(m_gameTab.GetSafeHwnd(), BM_SETCHECK, BST_UNCHECKED, 0);
    MarkTab(false, false);
    m_browsingFolder = true;
    ShowGroup(TopOfPath());
    // Comes after ShowGroup, which may have enabled the create button; a master must not create a
    // second session beside his own.
    if (CGroupEntry* s = m_groups.Lookup(m_currentSessionId); s && s->IsMaster()) EnableToolButton(2, false);
    SortBy(m_sortColumn);
    if (HWND parent = ::GetParent(m_hWnd)) SendMessageA(parent, WM_APP_ROOM_TAB, 0, 0);
}

// --- Window messages -------------------------------------------------------------

void CDialogRoom::OnTimer(UINT_PTR id)
{
    switch (id) {
    case kJoinTimer:
        // Windows timers repeat, so a timer meant to fire once is killed when it arrives.
        KillTimer(m_hWnd, kJoinTimer);
        m_joiningParent = false;
        // The flag is cleared as soon as the record comes, so if it is still set, the group was
        // joined but its record did not arrive in time.
        if (m_waitingForJoinedGroup) {
            m_waitingForJoinedGroup = false;
            Box(Text("DialogSession.SessionError.Join"), MB_ICONEXCLAMATION);
            if (HWND parent = ::GetParent(m_hWnd)) PostMessageA(parent, WM_APP_CONNECTION_LOST, 1, m_gameLaunched ? 1 : 0);
        }
        break;
    case kRetryTimer:
        KillTimer(m_hWnd, kRetryTimer);
        m_retryTimer = 0;
        // The folder toolbar in view with create disabled is taken to mean that no folder has been
        // entered yet; the list is then rebuilt from the root groups, or shows the placeholder.
        if (IsWindowVisible(m_folderToolbar.GetSafeHwnd()) && !ToolButtonEnabled(2)) {
            m_list.DeleteAllItems();
            std::vector<CGroupEntry*> roots;
            m_groups.GetRoots(roots);
            for (CGroupEntry* r : roots) AddOrUpdateItem(r);
            HandleNoGroupAvailable();
            CloseStatusPopup();
        }
        break;
    case kSortTimer: SortBy(m_sortColumn); break;
    case kPingTimer: PingGroups(0); break;
    default: break;
    }
    VoDialog::OnTimer(id);
}

// Loads the menu and takes out what does not apply: the ping entry needs a selected row and a
// session in the list, the join entry a selected row. False means that the menu could not be
// loaded.
bool CDialogRoom::BuildContextMenu(VoMenu& menu)
{
    VoTranslator* t = GetTranslator(mirrendel::ResourceModule());
    if (!menu.LoadODMenu(IDR_ROOM_CONTEXT_MENU, "DialogSession.ContextMenu", t->GetLanguage())) return false;
    bool sessions = false;
    for (int32_t id : m_listedIds)
        if (IsSessionType(m_groups.GetGroupType(id))) sessions = true;
    const bool selected = m_list.GetSafeHwnd() && m_list.GetNextItem(-1, LVNI_SELECTED) >= 0;
    if (!sessions || !selected) menu.RemoveMenu(ID_ROOM_REFRESH_PING, MF_BYCOMMAND);
    if (!selected) {
        menu.RemoveMenu(ID_ROOM_JOIN, MF_BYCOMMAND);
        // The separator follows the title once both items are gone.
        HMENU popup = menu.GetSubMenu(0);
        // Stops after one removal, since the positions behind it have moved.
        for (int i = 0; i < GetMenuItemCount(popup); ++i)
            if (GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) {
                ::RemoveMenu(popup, static_cast<UINT>(i), MF_BYPOSITION);
                break;
            }
    }
    const HMENU m = menu.GetSafeHmenu();
    CheckMenuItem(m, ID_ROOM_MODE_ICON, MF_BYCOMMAND | (m_viewMode == 0 ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(m, ID_ROOM_MODE_REPORT, MF_BYCOMMAND | (m_viewMode == 1 ? MF_CHECKED : MF_UNCHECKED));
    return true;
}

void CDialogRoom::ShowContextMenu(POINT screen)
{
    VoMenu menu(mirrendel::ResourceModule());
    if (!BuildContextMenu(menu)) return;
    // The chosen item comes back as WM_COMMAND to OnCommand.
    ::TrackPopupMenu(menu.GetSubMenu(0), TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
}

void CDialogRoom::OnContextCommand(UINT command)
{
    switch (command) {
    case ID_ROOM_JOIN: JoinSelected(); break;
    case ID_ROOM_MODE_REPORT: SetViewMode(1); break;
    case ID_ROOM_MODE_ICON: SetViewMode(0); break;
    case ID_ROOM_REFRESH_PING: {
        const int item = m_list.GetSafeHwnd() ? m_list.GetNextItem(-1, LVNI_SELECTED) : -1;
        // One group is pinged through its own pinger, which leaves the rounds of m_ping
        // undisturbed. The placeholder's id has no record, and PingGroup ignores null.
        if (item >= 0) PingGroup(m_pingSingle, m_groups.Lookup(static_cast<int32_t>(m_list.GetItemData(item))));
        break;
    }
    default: break;
    }
}

BOOL CDialogRoom::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    switch (id) {
    case IDC_ROOM_GAME_TAB: OnGameButton(); return TRUE;
    case IDC_ROOM_FOLDER_TAB: OnFolderButton(); return TRUE;
    case IDC_ROOM_HIDDEN: return TRUE;
    case ID_ROOM_UP: UpOneLevel(); return TRUE;
    case ID_ROOM_CREATE: CreateGroup(); return TRUE;
    case ID_ROOM_START: RequestGameStart(); return TRUE;
    case ID_ROOM_LEAVE: OnGameEnd(); return TRUE;
    case ID_ROOM_JOIN:
    case ID_ROOM_MODE_REPORT:
    case ID_ROOM_MODE_ICON:
    case ID_ROOM_REFRESH_PING: OnContextCommand(id); return TRUE;
    case IDC_ROOM_COMBO:
        // Choosing a variant or all games filters the present rows again. For a separate product
        // this is skipped.
        if (HIWORD(wParam) == CBN_SELCHANGE && !IsSeparateProduct(SelectedGame())) {
            if (!m_listedIds.empty()) {
                m_list.DeleteAllItems();
                // A copy, because AddOrUpdateItem inserts into the set while the loop runs.
                const std::set<int32_t> listed = m_listedIds;
                for (int32_t listedId : listed)
                    if (CGroupEntry* r = m_groups.Lookup(listedId)) AddOrUpdateItem(r);
            }
            ShowNoSessionItem();
        }
        return TRUE;
    default: break;
    }
    if (id >= 32848 && id <= 32857) return TRUE;
    return VoDialog::OnCommand(wParam, lParam);
}

BOOL CDialogRoom::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && hdr->idFrom == static_cast<UINT_PTR>(IDC_ROOM_LIST)) {
        switch (hdr->code) {
        // A single click joins in icon view and a double click in report view, where the single
        // click is needed to select a row.
        case NM_CLICK:
            if (m_viewMode == 0) JoinSelected();
            return TRUE;
        case NM_DBLCLK:
            if (m_viewMode == 1) JoinSelected();
            return TRUE;
        case NM_RCLICK: {
            POINT at{};
            GetCursorPos(&at);
            ShowContextMenu(at);
            return TRUE;
        }
        case NM_CUSTOMDRAW:
            *result = CustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
            return TRUE;
        case LVN_GETINFOTIPA: {
            auto* tip = reinterpret_cast<NMLVGETINFOTIPA*>(lParam);
            if (CGroupEntry* r = tip->lParam > 0 ? m_groups.Lookup(static_cast<int32_t>(tip->lParam)) : nullptr) {
                const std::string text = Text(mirrendel::TipKeyOf(mirrendel::StatusOf(*r)));
                std::snprintf(tip->pszText, static_cast<size_t>(std::max(tip->cchTextMax, 1)), "%s", text.c_str());
            }
            return TRUE;
        }
        case LVN_COLUMNCLICK: {
            const int column = reinterpret_cast<NMLISTVIEW*>(lParam)->iSubItem;
            if (column == 0) return TRUE;
            // Compared before SortBy stores the new column: a second click on the same header
            // reverses the order, another header starts ascending.
            m_sortAscending = column == m_sortColumn ? !m_sortAscending : true;
            SortBy(column);
            return TRUE;
        }
        default: break;
        }
    }
    if (hdr && hdr->code == TTN_NEEDTEXTA) {
        auto* tip = reinterpret_cast<NMTTDISPINFOA*>(lParam);
        const char* key = nullptr;
        // For a toolbar button idFrom is its command id. An unknown id leaves the key null and
        // goes on to the base class.
        switch (hdr->idFrom) {
        case ID_ROOM_UP: key = "DialogSession.Tooltips.UpOneLevel"; break;
        case ID_ROOM_CREATE: key = "DialogSession.Tooltips.CreateSession"; break;
        case ID_ROOM_START: key = "DialogSession.Tooltips.StartGame"; break;
        case ID_ROOM_LEAVE: key = "DialogSession.Tooltips.LeaveGame"; break;
        default: break;
        }
        if (key) {
            std::snprintf(tip->szText, sizeof tip->szText, "%s", Text(key).c_str());
            return TRUE;
        }
    }
    return VoDialog::OnNotify(wParam, lParam, result);
}

LRESULT CDialogRoom::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // wParam holds the message type and lParam the message itself, whose ownership passes to
    // OnObserverUpdate.
    if (message == OssaryWindowMessage()) return OnObserverUpdate(static_cast<int>(wParam), reinterpret_cast<CMessage*>(lParam));
    if (message == WM_APP_LOBBY_ACTIVATED) {
        ReplayDeferred();
        return 0;
    }
    if (message == mirrendel::WM_APP_PING_RESULT) {
        OnPingResultStr(static_cast<LONG>(wParam), lParam);
        return 0;
    }
    if (message == mirrendel::WM_APP_PING_EMPTY) {
        OnPingQueueEmpty();
        return 0;
    }
    if (message == WM_APP_PLUGIN_STARTED) {
        // A plug-in that has just started did not hear the last status event, so the current
        // status is sent out once more.
        if (wParam == 1 && m_appInfo) {
            LONG status = 0;
            m_appInfo->GetCurrentStatus(&status, 0);
            if (IHost* host = PluginHost(m_host)) {
                host->Fire_Event(&CLSID_HostBroadcast, 4, reinterpret_cast<LONG_PTR*>(static_cast<intptr_t>(status)), nullptr);
                host->Release();
            }
        }
        return 0;
    }
    return VoDialog::WindowProc(message, wParam, lParam);
}

// --- Group pings ---------------------------------------------------------------

void CDialogRoom::SchedulePings(UINT ms)
{
    if (!m_hWnd) return;
    // There is one ping timer, and the latest call decides when it fires.
    KillTimer(m_hWnd, kPingTimer);
    SetTimer(m_hWnd, kPingTimer, ms, nullptr);
}

// Cancels the planned round and what the pinger still has in hand, so that no pings compete with a
// game that is about to start.
void CDialogRoom::StopPings()
{
    if (m_hWnd) KillTimer(m_hWnd, kPingTimer);
    if (m_ping) m_ping.get()->StopAll();
}

// Pings one listed group, or the whole list for 0. The planned round is cancelled because this one
// takes its place; when the queue is empty, OnPingQueueEmpty plans the next.
void CDialogRoom::PingGroups(int32_t id)
{
    if (!m_ping) return;
    KillTimer(m_hWnd, kPingTimer);
    // Folders and lobbies have no host of their own to measure.
    constexpr uint32_t kNotPinged = mirrendel::kGroupRoot | mirrendel::kGroupFolder | mirrendel::kGroupLobby;
    if (id == 0) {
        for (int32_t listed : m_listedIds)
            if (!(m_groups.GetGroupType(listed) & kNotPinged))
                if (CGroupEntry* r = m_groups.Lookup(listed)) PingGroup(m_ping, r);
    } else if (m_listedIds.count(id)) {
        PingGroup(m_ping, m_groups.Lookup(id));
    }
    m_ping.get()->Resume();
}

// The main address is preferred and the alternate one is used when the main one is empty or
// 0.0.0.0. The group id travels along as text, by which OnPingResultStr finds the record again.
void CDialogRoom::PingGroup(mirrendel::CPinger& pinger, CGroupEntry* r)
{
    if (!pinger || !r) return;
    auto set = [](const std::string& a) { return !a.empty() && a != "0.0.0.0"; };
    const std::string info = std::to_string(r->GetGroupId());
    if (set(r->GetAddress())) pinger.AddHost(r->GetAddress(), info);
    else if (set(r->GetAlternateAddress())) pinger.AddHost(r->GetAlternateAddress(), info);
    else {
        // Nowhere to ping: shown as having no address, never queued.
        r->SetPing(mirrendel::kPingNoAddress);
        const int item = FindItem(r->GetGroupId());
        if (item >= 0) SetPingDisplay(item, *r);
    }
}

void CDialogRoom::OnPingResultStr(LONG time, LPARAM lParam)
{
    // Taken off the message before any return, so its ownership is settled whatever follows.
    const std::string info = mirrendel::TakePingInfo(lParam);
    char* end = nullptr;
    const long id = std::strtol(info.c_str(), &end, 10);
    // The whole text must be a number: "12" passes, "12a" and an empty text do not.
    if (info.empty() || *end) return;
    CGroupEntry* r = m_groups.Lookup(static_cast<int32_t>(id));
    if (!r) return; // removed meanwhile
    // A time outside 0 to kPingTimeout counts as no measurement, so the row shows blanks and not a
    // misleading number.
    if (time < 0 || time > mirrendel::kPingTimeout) time = mirrendel::kPingNotMeasured;
    r->SetPing(time);
    const int item = FindItem(r->GetGroupId());
    if (item < 0) return;
    CJournal::GlobalLog("CDialogRoom::OnPingResultStr(). Group: %s, Ping: %d IP: %s", r->GetName().c_str(),
                        static_cast<int>(time), r->GetAddress().c_str());
    SetPingDisplay(item, *r);
}

// With 10 groups listed the next round comes after 50 seconds; from 59 groups on it stays at the
// lower bound of one second.
void CDialogRoom::OnPingQueueEmpty()
{
    // The more groups are listed, the sooner they are pinged again.
    m_pingInterval = std::max(1000, 60000 - 1000 * static_cast<int>(m_listedIds.size()));
    SchedulePings(static_cast<UINT>(m_pingInterval));
}

void CDialogRoom::TqNetGroupPing(CMessage* message)
{
    auto* m = As<CMessageTqNetInSessionUpdateGroupPing>(message);
    if (!m) return;
    CGroupEntry* r = m_groups.Lookup(m->GetGroupId());
    if (!r) return;
    // A ping told by the server goes into the same field as a measured one, and the later of the
    // two is shown.
    r->SetPing(m->GetPing());
    const int item = FindItem(r->GetGroupId());
    if (item >= 0) SetPingDisplay(item, *r);
}

// --- The window of the game types without a starter yet ---------------------------

