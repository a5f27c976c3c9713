// The room window (template 203): the service's groups of one game inside the
// lobby window, in one list view (icons or a report), with the session and
// folder tabs, the room-type combo and the master's or waiting text shown in
// place of the list while a session is open. It walks into groups, joins,
// creates and leaves sessions, and starts the game when the service says so.
// It is abstract: a subclass per game type launches the game.
//
// Every request goes through the request sink (the facade's NetSendMessage
// unless a test sets another); every box through ShowBox, every password and
// create-session question through AskPassword and AskCreateSession, so that
// a test can stand in for the user.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Cenrick/GameInfo.h"
#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "Cenrick/ICoSupportedGames.h"
#include "Hearthen/IHost.h"
#include "Limner/VoControls.h"
#include "Limner/VoDialog.h"
#include "Mirrendel/GroupTable.h"
#include "Mirrendel/LobbyConnection.h"
#include "Mirrendel/PingEventSink.h"
#include "Ossary/CObserverEx.h"

class CMessage;

class VoMenu;

inline constexpr UINT IDD_ROOM = 203;
inline constexpr int IDC_ROOM_LIST = 304;
inline constexpr int IDC_ROOM_FOLDER_TAB = 320;
inline constexpr int IDC_ROOM_GAME_TAB = 321;
inline constexpr int IDC_ROOM_COMBO = 326;
inline constexpr int IDC_ROOM_STATUS = 327;
inline constexpr int IDC_ROOM_HIDDEN = 210;
inline constexpr int IDC_ROOM_FOLDER_TOOLBAR = 238;
inline constexpr int IDC_ROOM_SESSION_TOOLBAR = 239;
inline constexpr UINT ID_ROOM_UP = 32849;
inline constexpr UINT ID_ROOM_CREATE = 32850;
inline constexpr UINT ID_ROOM_START = 32851;
inline constexpr UINT ID_ROOM_LEAVE = 32852;
inline constexpr UINT IDR_ROOM_CONTEXT_MENU = 3004;
inline constexpr UINT ID_ROOM_JOIN = 21000;
inline constexpr UINT ID_ROOM_MODE_REPORT = 21001;
inline constexpr UINT ID_ROOM_MODE_ICON = 21002;
inline constexpr UINT ID_ROOM_REFRESH_PING = 21004;
inline constexpr UINT ID_ROOM_MENU_TITLE = 21005;
// To the lobby window: wParam 1 while the session tab shows.
inline constexpr UINT WM_APP_ROOM_TAB = WM_APP + 0x66;
inline constexpr UINT WM_APP_PLUGIN_STARTED = WM_APP + 0x37;
inline constexpr UINT WM_APP_GAME_ENDED = WM_APP + 0x13;
// The host's broadcast destination {5667FCB6-DF82-4CB6-8B9A-0396C1961DD6}.
inline constexpr CLSID CLSID_HostBroadcast = {0x5667FCB6, 0xDF82, 0x4CB6, {0x8B, 0x9A, 0x03, 0x96, 0xC1, 0x96, 0x1D, 0xD6}};

// What the create-session dialog is given and gives back.
struct CreateSessionRequest {
    std::vector<const GameInfo*> games; // offered, in combo order
    std::string gameKey;                // preselected; the chosen one after OK
    std::string name, password;
    int players = 0;
};

class CDialogRoom : public VoDialog {
public:
    using RequestSink = std::function<void(const CMessage&)>;

    explicit CDialogRoom(CWnd* parent = nullptr);
    ~CDialogRoom() override;

    // The lobby's settings, before Connect.
    void SetStartGroup(int32_t groupId);
    void SetRoomTypeKeys(const std::string& keys) { m_roomTypeKeys = keys; }
    const std::string& RoomTypeKeys() const { return m_roomTypeKeys; }
    int32_t StartGroup() const { return m_startGroupId; }
    void SetConnectionBits(int bits) { m_connectionBits = bits; }
    void SetRequestSink(RequestSink sink) { m_send = std::move(sink); }
    // The client's host the lobby was connected to (a reference is held):
    // the room's presence events reach the other plug-ins through it.
    void SetHost(IHost* host);
    void Connect(int bits);
    std::string GetSelectedGameKey() const;

    // Join an item of the list or a group the player list names.
    void JoinGroup(int32_t groupId);
    void JoinSelected();

    // A network message; the window deletes it.
    virtual LRESULT OnObserverUpdate(int type, CMessage* message);
    // The lobby was activated: the messages kept while a game ran are handled.
    void ReplayDeferred();

    // The reset the lobby asks for after creating the window and when shown again.
    virtual void CloseGameView();
    virtual void OnGameEnd();
    virtual bool CreateGroup();
    void UpOneLevel();
    virtual void RequestGameStart();
    void UpdatePlayerStatus(int action, int32_t groupId);
    void SetViewMode(int mode);
    // The list's context menu (menu 3004): Join and Refresh ping only over
    // a selected item, Refresh ping only when sessions are listed, the
    // current view mode checked.
    bool BuildContextMenu(VoMenu& menu);
    void ShowContextMenu(POINT screen);
    void SortBy(int column);
    void OnGameButton();
    void OnFolderButton();

    // What tests and the lobby read.
    mirrendel::CGroupTable& Groups() { return m_groups; }
    const std::vector<int32_t>& Path() const { return m_path; }
    int32_t CurrentSessionId() const { return m_currentSessionId; }
    bool BrowsingFolder() const { return m_browsingFolder; }
    bool GameLaunched() const { return m_gameLaunched; }
    int ViewMode() const { return m_viewMode; }
    const std::set<int32_t>& ListedIds() const { return m_listedIds; }
    size_t DeferredCount() const { return m_deferred.DeferredCount(); }
    VoListCtrl& List() { return m_list; }
    const std::string& StatusText() const { return m_statusShown; }
    bool Ready() const { return m_ready; }
    const std::string& Password() const { return m_password; }
    // The list's item of a group, -1 when it has none.
    int FindItem(int32_t groupId) const;
    // The text of the item's column.
    std::string ItemText(int item, int column) const;
    bool ToolButtonEnabled(int button) const;
    const GameInfo& CurrentGame() const { return m_currentGame; }
    const std::vector<std::unique_ptr<GameInfo>>& OtherGames() const { return m_otherGames; }
    bool ComboShown() const { return m_comboShown; }
    int PingInterval() const { return m_pingInterval; }

    // Group pings: the list's rounds on timer 2 and single refreshes.
    void SchedulePings(UINT ms);
    void StopPings();
    // Every listed session (0) or one listed group.
    void PingGroups(int32_t groupId);
    VoComboBox& Combo() { return m_roomTypeCombo; }

protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnOK() override;
    void OnCancel() override {}
    // F5 anywhere in the window pings the listed groups again.
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnTimer(UINT_PTR id) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The game-type hooks.
    virtual void TqNetGroupData(CMessage* session, CMessage* lobby) = 0;
    virtual void LaunchGame(mirrendel::CGroupEntry* record, const std::string& address, int port,
                            const std::string& alternate) = 0;
    virtual bool PrepareGame(mirrendel::CGroupEntry* record) = 0;
    virtual int GetRoomType() = 0;
    virtual bool IsGameInstalled(const std::string& key, const GameInfo& game, bool detect);

    // The user's side: boxes, the password and the create-session dialogs.
    virtual int ShowBox(const std::string& text, UINT style);
    virtual bool AskPassword(std::string& password);
    virtual bool AskCreateSession(CreateSessionRequest& request);

    // The handlers of the service's messages; one pointer per family.
    virtual void TqNetGroupNotAccessible(CMessage* message);
    virtual void TqNetGetParentGroupId(CMessage* session, CMessage* lobby);
    virtual void TqNetGroupInfo(CMessage* session, CMessage* lobby, CMessage* room);
    virtual void TqNetSessionNewBasicGroup(CMessage* message);
    virtual void TqNetSessionDeleteBasicGroup(CMessage* message);
    virtual void TqNetNewGroup(CMessage* session, CMessage* lobby, CMessage* room);
    virtual void TqNetRemoveGroup(CMessage* session, CMessage* lobby);
    virtual void TqNetMemberJoined(CMessage* session, CMessage* lobby);
    virtual void TqNetMemberLeft(CMessage* session, CMessage* lobby);
    virtual void TqNetCreateGroupResult(CMessage* session, CMessage* lobby);
    virtual void TqNetJoinGroupResult(CMessage* session, CMessage* room, CMessage* lobby);
    virtual void TqNetMasterChanged(CMessage* session, CMessage* lobby);
    virtual void TqNetKicked(CMessage* session, CMessage* lobby);
    virtual void TqNetBeginGameResult(CMessage* session, CMessage* lobby);
    virtual void TqNetStartGame(CMessage* session, CMessage* lobby);
    virtual void TqNetMatchStarted(CMessage* message);
    virtual void TqNetGroupStateChanged(CMessage* session, CMessage* lobby);
    virtual void TqNetGroupSizeChanged(CMessage* message);
    virtual void TqIrcChannelMessage(CMessage* message);
    virtual void TqNetBeginClientHostGame(CMessage* message);
    // The service's own measure of a group's ping (0 to 255 ms).
    virtual void TqNetGroupPing(CMessage* message);

    virtual void ShowGroup(int32_t groupId);
    virtual void RequestJoinGroup(int32_t groupId);
    virtual void ShowJoinedAncestor();
    virtual void AddOrUpdateItem(mirrendel::CGroupEntry* record);
    virtual void EnterGroup(int32_t groupId);
    virtual void ShowPanelFor(mirrendel::CGroupEntry* record);
    void ShowNoSessionItem();
    void HandleNoGroupAvailable();
    std::string GetItemText(const mirrendel::CGroupEntry& record) const;
    void UpdateToolButtons(int32_t groupId);
    // The toolbars' tips: off (and any shown one gone) while the game runs,
    // since the game's window covers the lobby and no pointer move reaches
    // the toolbar to hide them.
    void SetToolTipsActive(bool active);
    void EnableToolButton(int button, bool enable);
    int GetCreateButtonState(const mirrendel::CGroupEntry& record) const;
    void ReportGroupError(bool sessionService, int32_t groupId, int32_t reason);
    void ReportArenaDisconnected(bool showBox);
    void RefreshLocalVersion(bool force, const GameInfo& game);
    int FindGameEntry(const std::string& key, const GameInfo** game) const;
    void Refilter();
    virtual void ReadProfileSettings();
    void SaveListLayout();
    // The catalogue's extended value of a game ("ExePath", "Exec" ...); empty when none.
    std::string Extended(const std::string& game, const char* key) const;

    void Send(const CMessage& message);
    // The session's group data (a session) or game data (a room or lobby).
    void SendGroupData(const mirrendel::CGroupEntry& record, const std::vector<uint8_t>& bytes);
    // A started game: the user's service login sleeps and the presence says playing.
    void PutUserToSleep(int32_t groupId);
    // The bytes and group of TqNetGroupData's message; null for another message.
    static const CByteArray* GroupDataOf(CMessage* session, CMessage* lobby, int32_t* groupId);
    std::string Text(const char* key) const;
    void Box(const std::string& text, UINT style);
    void ShowStatusPopup(const std::string& text);
    void CloseStatusPopup();
    bool IsSessionType(uint32_t type) const { return (type & (mirrendel::kGroupGame | mirrendel::kGroupRoom)) != 0; }
    bool IsSeparateProduct(const GameInfo* game) const;
    // The combo's selected game, null for "all".
    const GameInfo* SelectedGame() const;
    // The window's game for joins and creates.
    const GameInfo& WindowGame() const;
    int32_t TopOfPath() const { return m_path.empty() ? 0 : m_path.back(); }
    void PushPath(int32_t id);
    void LeaveEveryGroup();
    void LeaveGroup(int32_t id);
    void ClearCombo();
    void BuildCombo();
    bool LoadImages();
    void MarkTab(bool gameTab, bool mark);
    void ShowStatus(const std::string& text);
    void DeleteItemOf(int32_t groupId);
    void SetOverlay(int item, const mirrendel::CGroupEntry& record);
    void SetPingDisplay(int item, const mirrendel::CGroupEntry& record);
    void PingGroup(mirrendel::CPinger& pinger, mirrendel::CGroupEntry* record);
    void OnPingResultStr(LONG time, LPARAM info);
    void OnPingQueueEmpty();
    LRESULT CustomDraw(NMLVCUSTOMDRAW* cd);
    void OnContextCommand(UINT command);

    std::string ProfileFile() const;
    LONG ReadProfileLong(const char* key, LONG fallback) const;
    void WriteProfileLong(const char* key, LONG value) const;

    // Members the behaviour rests on.
    int m_lobbyServerId = -1;
    bool m_showTopLevel = true;
    bool m_showStartedGames = true;
    bool m_showFullGames = true;
    COLORREF m_colorStarted = RGB(128, 128, 128);
    bool m_waitingForJoinedGroup = false;
    GameInfo m_currentGame;
    std::vector<std::unique_ptr<GameInfo>> m_otherGames;
    std::string m_userName;
    std::string m_roomTypeKeys;
    std::string m_roomGameKey;
    std::string m_allText;
    std::string m_headerTexts[7];
    std::string m_localServiceVersion;
    std::string m_localGameVersion;
    int m_versionState = 0;
    std::set<int32_t> m_listedIds;
    HIMAGELIST m_large = nullptr, m_small = nullptr, m_state = nullptr;
    HIMAGELIST m_toolbarImages[3] = {};
    // "pings.bmp" and "SessionOverlay16.bmp", drawn by the report's custom draw.
    HIMAGELIST m_pingTiles = nullptr, m_overlayTiles = nullptr;
    bool m_browsingFolder = false;
    bool m_gameLaunched = false;
    int32_t m_currentSessionId = 0;
    int32_t m_startGroupId = 0;
    std::unique_ptr<mirrendel::CGroupEntry> m_pendingCreate;
    ICoAppInfo* m_appInfo = nullptr;
    IHost* m_host = nullptr;
    ICoSupportedGames* m_supportedGames = nullptr;
    ICoExtendedConfig* m_extendedConfig = nullptr;
    struct IFinder* m_finder = nullptr;
    bool m_digitPing = false;
    bool m_autoSort = false;
    UINT_PTR m_sortTimer = 0;
    std::vector<int32_t> m_path;
    mirrendel::CGroupTable m_groups;
    int m_lobbyAppId = 0;
    int m_viewMode = -1;
    int m_columnWidths[7] = {};
    int m_sortColumn = -1;
    bool m_sortAscending = true;
    int m_connectionBits = 0;
    bool m_joiningParent = false;
    bool m_joinAfterParent = false;
    int32_t m_joinAfterParentId = 0;
    bool m_pendingJoin = false;
    int32_t m_pendingJoinId = 0;
    // Messages kept while a game runs, at most LobbyConnection::kMaxDeferred.
    mirrendel::LobbyConnection m_deferred;
    std::string m_password;
    bool m_ready = false;
    bool m_comboShown = false;
    bool m_ignoreVersion = false;
    std::string m_yesText, m_noText;
    UINT_PTR m_retryTimer = 0;
    // The status tile + 1 and the ping tile last drawn per group (report view).
    std::map<int32_t, int> m_statusTiles, m_pingTileCache;

    VoListCtrl m_list;
    VoButton m_gameTab, m_folderTab;
    VoComboBox m_roomTypeCombo;
    VoControl m_statusText;
    VoToolbarCtrl m_folderToolbar, m_sessionToolbar;
    CObserverEx m_observer;
    mirrendel::CPinger m_ping, m_pingSingle;
    int m_pingInterval = 1000;
    RequestSink m_send;
    std::string m_statusShown;
    bool m_gameTabMarked = false, m_folderTabMarked = false;
};
