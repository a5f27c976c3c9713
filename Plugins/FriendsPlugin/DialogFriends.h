// The friends window (dialog 201): the user's name, status and mood at the
// top, the tree of his groups and friends, and the command buttons. It is
// the plug-in's observer of the network facade: the service's messages come
// as copies it owns, and it sends its requests through the facade.
//
// Incoming events (pages, chat requests, file offers) wait in the sender's
// queue and as notices; the sender's item, its group and the tray blink
// until they are opened. System pages wait in the system queue. Opening an
// event hands it to the event opener (by default OpenEventWindow: a page's
// receive window, a chat request's guest chat, a file offer's receive
// window); the menus' commands act through OnCommand.
//
// Outside services are slots, so that tests put recorders in: what the
// window sends, the sound events, the screen-saver source of automatic
// away (none: never away) and the lobby window's lookup.
//
// Bounds on what strangers make us keep: kMaxQueued events per sender,
// kMaxStrangers users in the non-friends group, kMaxSystemPages stored
// system pages, kMaxWithdrawn withdrawn chat requests; past them the
// newest is dropped. Automatic file offers wait in a queue, in order.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "Carrisk/ITransfer.h"
#include "Hearthen/IHost.h"
#include "Cenrick/ICoSupportedGames.h"
#include "FriendsPlugin/FriendCard.h"
#include "FriendsPlugin/FriendRecords.h"
#include "FriendsPlugin/PendingEvents.h"
#include "FriendsPlugin/PeerWindows.h"
#include "FriendsPlugin/TrayIcon.h"
#include "Limner/VoControls.h"
#include "Limner/VoMenu.h"
#include "shell/DropFiles.h"
#include "Limner/VoSnappableDialog.h"
#include "Limner/VoTooltips.h"
#include "sync/OwnThread.h"
#include "Limner/VoTreeCtrl.h"
#include "Ossary/CMessage.h"
#include "Ossary/CMessageQueue.h"
#include "Ossary/CObserverEx.h"

class CDialogHistory;

namespace cordeline {

class CDialogReceivePage;
class CDialogSendPage;
class CDialogUserInfo;
class CDialogSendFile;
class CDialogReceiveFile;
class CDialogSimpleChat;

constexpr UINT IDD_FRIENDS = 201;
constexpr int IDC_FRIENDS_TREE = 202;
constexpr int IDC_FRIENDS_USERNAME = 204;
constexpr int IDC_FRIENDS_STATUS = 422;
constexpr int IDC_FRIENDS_MOOD = 423;
constexpr int IDC_FRIENDS_CLOSE = 254;
constexpr int IDC_FRIENDS_MINIMIZE = 357;
constexpr int IDC_FRIENDS_HELP = 330;
// The small buttons of the normal layout and the large ones of the simple.
constexpr int IDC_FRIENDS_STATUS_S = 416, IDC_FRIENDS_STATUS_L = 412;
constexpr int IDC_FRIENDS_ADD_S = 417, IDC_FRIENDS_ADD_L = 413;
constexpr int IDC_FRIENDS_INFO_S = 419, IDC_FRIENDS_INFO_L = 414;
constexpr int IDC_FRIENDS_CONFIG_S = 421, IDC_FRIENDS_CONFIG_L = 415;
constexpr int IDC_FRIENDS_WHOSON_S = 425, IDC_FRIENDS_WHOSON_L = 426;
constexpr UINT IDR_USER_MENU = 205;
constexpr UINT kTimerAutoAway = 2449;
constexpr UINT kTimerBlink = 51966;
constexpr UINT kCmdAcceptFile = 110;
constexpr UINT kCmdStatusOnline = 2818, kCmdStatusAway = 2819, kCmdStatusBrb = 2820, kCmdStatusInvisible = 2821;
constexpr UINT kCmdOpenIncoming = 20050;
constexpr UINT kCmdSortByName = 2987, kCmdSortByStatus = 2988;
constexpr UINT kCmdFriendSendPage = 20001, kCmdFriendNewChat = 20002, kCmdFriendSendFile = 20003, kCmdFriendUserInfo = 20006;
// The friend menu (211), the group menu (215), the change-status (3028) and
// my-information (3035) menus, the join pop-up the button bar fills (3048).
constexpr UINT IDR_FRIEND_MENU = 211, IDR_GROUP_MENU = 215, IDR_STATUS_MENU = 3028, IDR_MYINFO_MENU = 3035,
               IDR_JOIN_MENU = 3048;
constexpr UINT kCmdFriendIncoming = 20000, kCmdFriendSendEmail = 20004, kCmdFriendHistory = 20007,
               kCmdFriendMultiGrey = 20008, kCmdAcceptPages = 20009, kCmdAcceptFiles = 20010, kCmdAutoFiles = 20011,
               kCmdAppearInvisible = 20012, kCmdAppearAway = 20013, kCmdAddToFriends = 20014,
               kCmdAddToNewGroup = 20015, kCmdRemoveUser = 20016, kCmdGroupSendPage = 20021,
               kCmdRenameGroup = 20022, kCmdRemoveGroup = 20023, kCmdFriendTitle = 20053, kCmdJoinGame = 20056,
               kCmdMyInfo = 2899, kCmdModifyProfile = 2829, kCmdMyHistory = 2998, kCmdAddNewFriend = 2811, kCmdMood46 = 10046;
// Invitations into open chat 1 to 999: 51000 + its number.
constexpr UINT kCmdChatSessionBase = 51000;
constexpr int kMaxInviteSession = 999;
constexpr UINT kTimerGroupRedraw = 51967, kTimerJoinGame = 51914;
constexpr UINT kJoinPopupId = 804;
constexpr UINT kJoinTimeoutMs = 20000;
constexpr UINT IDD_ADD_FRIENDS = 3005, IDD_SEND_PAGE_TEMPLATE = 209;
constexpr UINT WM_APP_BUTTONBAR_FILL = 0x8000 + 13;
// Messages between the client's windows.
constexpr UINT WM_APP_TRAY = 0x8000 + 1;
constexpr UINT WM_APP_OPEN_URL = 0x8000 + 12;
constexpr UINT WM_APP_BUTTONBAR_RUN = 0x8000 + 14;
constexpr UINT WM_APP_SNAP = 0x8000 + 0x11;
constexpr UINT WM_APP_SNAP_NOTICE = 0x8000 + 17;
constexpr UINT WM_APP_PLUGIN_ACTIVATED = 0x8000 + 18;
// The lobby plug-in's class.
inline constexpr CLSID CLSID_LobbyPlugin = {0xF70F8A55, 0xC490, 0x11D4, {0x97, 0x70, 0x00, 0x50, 0x04, 0x6C, 0x59, 0x95}};

// "{BC2AA565-3565-4d9d-B367-3CE73381AB43}": a chat window asks to add its
// users as friends (wParam a std::vector<CString>*).
UINT AddChatUsersMessage();

// The lobby's main window as the lobby writes it for event 8 sent through
// host (the client's, which the plug-in's link connected it to); with no host
// a new one is made, which reaches no plug-in. Null when there is none.
HWND HostLobbyWindow(IHost* host);

// The registered messages of the window, by their names.
struct FriendsMessages {
    UINT addNotice, removeNotice, removeUserNotices, clearNotices, hide, show, iconReady, pluginClosed;
    static const FriendsMessages& Get();
};

class CDialogFriends : public VoSnappableDialogEx, public VoITooltipsFiller {
public:
    static constexpr size_t kMaxQueued = 50;
    static constexpr size_t kMaxStrangers = 100;
    static constexpr int kMaxSystemPages = 100;
    static constexpr size_t kMaxWithdrawn = 200;
    static constexpr int kBlinkOnlineTicks = 25;

    using SendFn = std::function<void(const CMessage&)>;
    using SoundFn = std::function<void(const char* event)>;
    // Whether the screen saver runs or the machine sleeps.
    using IdleFn = std::function<bool()>;
    using LobbyFn = std::function<HWND()>;
    // Takes over an opened event (a page, chat request or file offer, or a
    // system page); owns the message.
    using OpenerFn = std::function<void(CMessage* event)>;
    // Takes over an automatic file offer with the file it is to be written to.
    using AutoFileFn = std::function<void(CMessage* offer, const CString& target)>;
    // Asks whether to add a user who added us (the add-to-group dialog).
    using AddUserFn = std::function<void(const CString& name, const std::vector<CString>& groups)>;

    explicit CDialogFriends(CWnd* parent = nullptr);
    ~CDialogFriends() override;

    void SetSender(SendFn fn) { send_ = std::move(fn); }
    void SetSoundPlayer(SoundFn fn) { sound_ = std::move(fn); }
    void SetIdleSource(IdleFn fn) { idle_ = std::move(fn); }
    void SetLobbyFinder(LobbyFn fn) { findLobby_ = std::move(fn); }
    void SetEventOpener(OpenerFn fn) { opener_ = std::move(fn); }
    void SetAutoFileReceiver(AutoFileFn fn) { autoFile_ = std::move(fn); }
    void SetAddUser(AddUserFn fn) { addUser_ = std::move(fn); }
    // The command-line switches' commands come with the friend actions;
    // until then they go here.
    void SetSwitchHandler(std::function<void(const CString&, const CString&)> fn) { switches_ = std::move(fn); }
    // Each window it opens (page, user information), before its creation.
    void SetWindowHook(std::function<void(CWnd&)> fn) { windowHook_ = std::move(fn); }
    // Whether the window attaches to the network facade (off in tests that
    // hand it messages themselves).
    void SetObserveNetwork(bool on) { observe_ = on; }

    // The network message handler: owns the message.
    void OnObserverUpdate(int type, CMessage* message);

    // Presence.
    void SetOwnStatus(int32_t status, bool game);
    void OnStatusChangedByHost(int32_t status);
    void SetOwnMood(int32_t mood);
    void OnMoodCommand(UINT id);
    // Host event 14: each switch of the client's command line (a test may
    // watch them through the switch handler).
    void OnCommandLineSwitch(const CString& name, const CString& value);
    void HandleCommandLineSwitch(const CString& name, const CString& argument);
    void AddFriendsFromText(const CString& argument);
    bool IsFriendInGroup(const CString& nick, const CString& group) const;
    // Host event 15: a web game started or ended.
    void OnWebGameNotice(const CString& text, bool started);
    int32_t WebGameId() const { return webGameId_; }
    void OnPluginState(const CLSID& plugin, LONG state);
    int32_t CurrentStatus() const;
    int32_t CurrentMood() const;

    // The tree.
    HTREEITEM FindFriendItem(const CString& name) const;
    HTREEITEM FindGroupItem(const CString& name) const;
    void CollectGroupNames(std::vector<CString>& names, bool withNonFriends) const;
    void SortGroups();
    void ApplyUsersSort(const CString& group);
    void SortUsersByName(const CString& group);
    void SortUsersByStatus(const CString& group);
    void OnSortCommand(UINT id);
    CFriendItem* FriendOf(HTREEITEM item) const;
    CGroupItem* GroupOf(HTREEITEM item) const;
    const CString& NonFriendsGroup() const { return nonFriends_; }
    VoTreeCtrl& Tree() { return tree_; }

    // The tree's images.
    unsigned GetLeftImageIndex(HTREEITEM item, unsigned key) const;
    unsigned GetRightImageIndex(HTREEITEM item, unsigned key) const;
    COLORREF GetFriendTextColor(HTREEITEM item, COLORREF colour) const;
    CString GetGameStatusText(int64_t code) const;
    // The game's icon for a presence code, with its open or closed mark: a
    // new picture the caller owns, or null. A missing or day-old copy starts
    // one download (the generic in-game tile meanwhile); a failed one is
    // tried again after ten minutes (IconNeedsDownload).
    Pictrel* GetGameIcon(int64_t code);
    bool IconDownloading() const { return iconDownloading_; }

    // Tips: the card of the friend at a screen point (null over a group or
    // nothing), and the rich tips switched off and on.
    VoTooltipData* GetTooltipData(int x, int y) override;
    void OnMouseRested(HWND window) override;
    void DisableToolTips();
    void EnableToolTips();
    HWND ButtonTips() const { return buttonTips_; }

    // Incoming events.
    void OpenIncomingEvent(int32_t kind, const CString& name);
    void OpenNextFriendEvent(bool taken);
    // Command 20050 and a double click on the tray icon.
    void OpenNextPendingEvent();
    const PendingEvents& Notices() const { return notices_; }
    CMessageQueue& SystemQueue() { return systemQueue_; }
    // The blink entries of a friend (one per unopened event).
    size_t BlinkEntries(const CString& name) const;
    bool IsBlinking() const { return friendBlinking_ || systemBlinking_ || onlineBlinking_; }
    bool BlinkPhase() const { return blinkPhase_; }
    const std::map<CString, int>& OnlineBlink() const { return onlineBlink_; }
    size_t QueuedAutoOffers() const { return autoOffers_.size(); }
    // The windows it opens. The opener's default: a page opens (or updates)
    // the sender's receive-page window.
    void OpenEventWindow(CMessage* event);
    CDialogSendPage* OpenSendPage(const std::vector<CString>& recipients);
    CDialogUserInfo* OpenUserInfo(const CString& name);
    CDialogSendFile* OpenSendFile(const CString& name, const CString& path = CString());
    CDialogReceiveFile* OpenReceiveFile(const CMessage& offer, bool automatic, const CString& target);
    // A new session as host inviting the friends, or a guest's window for an
    // accepted request (the open one of its session, when there is one).
    CDialogSimpleChat* OpenChat(const std::vector<CString>& invitees);
    CDialogSimpleChat* OpenGuestChat(const CMessage& request);
    // What the page, file, information and chat windows it opens are given.
    PeerWindowContext PeerContext();
    // The file-transfer component the file windows share (Carrisk's, made on
    // first use, unless one was set); the window keeps a reference.
    ITransfer* Transfer();
    void SetTransfer(ITransfer* transfer);
    // Where received files go: "Core\Profiles\<user>\Download\".
    CString DownloadFolder() const;
    std::vector<CString> SelectedFriends() const;
    CDialogReceivePage* ReceivePageOf(const CString& sender) const
    {
        auto it = receivePages_.find(sender);
        return it == receivePages_.end() ? nullptr : it->second;
    }
    // Command 110: the next automatic offer, to the opener; false without one.
    bool AcceptNextAutoOffer();
    const CString& TrayTip() const { return trayTip_; }
    // The icon resource the window and the tray show now (0 none yet).
    UINT CurrentIconId() const { return iconId_; }

    // The menus of the tree and of the buttons; the friend options.
    void ShowTreeItemMenu(HTREEITEM item, POINT screen);
    void OnChangeStatusButton();
    void OnMyInformationButton();
    void ToggleFriendOption(int index);
    void OnAcceptFiles();
    void OnAutoFiles();
    void OnAppearInvisible();
    void OnAppearAway();

    // Friend actions. True means go ahead.
    bool ConfirmSendToSelection(const char* key);
    void OnSendPage();
    void OnSendPageToGroup();
    void OnSendFile();
    // Files dropped on the tree (at a point in tree coordinates).
    void OnDropFiles(HDROP drop);
    void OnNewChatRequest();
    void InviteToChatSession(int number);
    void OnJoinGame();
    void OnJoinGameTimeout();
    LRESULT OnStatusPopupCancel(UINT id);
    void OnFriendUserInfo();
    void OnMyUserInfo();
    void OnModifyProfile();
    void OnUserHistory();
    void OnFriendHistory();
    void OpenHistory(const std::vector<CString>& names);
    void OnAddNewFriend();
    void OnAddToFriends();
    void OnAddToNewGroup();
    // The add-to-group window for friends (name, options); with none, the
    // focused friend leaves the tree and is the one.
    void OpenAddToGroup(std::vector<std::pair<CString, LONG>> friends);
    void OnAddChatUsersAsFriends(const std::vector<CString>* names);
    // A double click or Enter on the tree.
    void OnTreeDefaultAction();
    bool MenuJoinPending() const { return joinPending_ != 0; }
    int MenuJoinCommand() const { return joinKey_; }
    const CString& WebGameFriend() const { return webGamePlayer_; }

    // Removing friends and groups, renaming groups.
    void OnRemoveUser();
    void OnRemoveGroup();
    void OnRenameGroup();
    // The end of a rename: the new name, or null when it was cancelled.
    void OnGroupLabelEditEnd(const CString* text);
    HWND GroupNameEdit() const { return groupEdit_; }

    // Display and docking.
    void ApplyProfileSettings();
    void SetSimpleMode(int on, int force);
    int IsSimpleMode() const { return simpleMode_; }
    int DisplayFlags() const { return displayFlags_; }
    int DisplayWhere() const { return displayWhere_; }
    int TransparencyLevel() const { return transparencyLevel_; }
    bool IsDocked() const { return snapped_ != 0; }
    HWND LobbyWindow() const { return lobbyWindow_; }
    const CTrayIcon& Tray() const { return tray_; }
    LRESULT DockedHitTest(POINT screen) const;
    void OnSizingDocked(UINT side, RECT& rect);

    const CString& UserName() const { return userName_; }
    const CString& AccountQuery() const { return accountQuery_; }

protected:
    int OnCreate(CREATESTRUCTA* create) override;
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;
    LRESULT OnNcHitTest(POINT screenPoint) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL VoInit() override;
    void OnOK() override {}
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Messages.
    void OnUpdateFriend(CMessage* message);
    void OnPager(CMessage* message);
    void OnChatRequest(CMessage* message);
    void OnChatCancel(CMessage* message);
    void OnPeerRequestXfer(CMessage* message);
    void OnPeerAbort(CMessage* message);
    void OnSystemPage(CMessage* message);
    void OnGetSession(CMessage* message);
    void OnFriendsGetWebGame(CMessage* message);
    void Announce(int32_t kind, const CString& sender, CMessage* message, bool lock);
    HTREEITEM AddPendingEvent(const CString& sender, CMessage* message);
    void StartBlinking();
    void BlinkTick();
    // The tray tip of a pending event.
    void SetNoticeTip(const PendingEvent& head);
    void RemoveBlinkEntry(const CString& name);
    void ShowSystemPage(int32_t subtype, const CString& text, bool taken);
    void OnNextPageRequest(CDialogReceivePage* window, const CString& sender);
    bool HasQueuedPage(const CString& sender) const;
    void Send(const CMessage& message) { if (send_) send_(message); }
    void Play(const char* event) { if (sound_) sound_(event); }

    // Tree helpers.
    HTREEITEM MakeGroup(const CString& group);
    HTREEITEM MakeFriend(HTREEITEM group, const CString& name, const CString& groupName, int32_t status,
                         int32_t mood, int32_t options);
    void DeleteFriendItem(HTREEITEM item);
    LONG ReadProfile(const char* section, const CString& key, LONG fallback) const;
    void WriteProfile(const char* section, const CString& key, LONG value) const;
    void SaveUsersSortType(LONG type, const CString& group);
    void SaveGroupExpansion();
    void DeleteTreeItemData();
    bool CanDropOnGroup(HTREEITEM target, HTREEITEM dragged) const;
    void OnTransferFriend(HTREEITEM target, HTREEITEM dragged, HTREEITEM made);
    void OnDragOverTree(HTREEITEM under, HTREEITEM& target);
    // A group whose last friend was dragged away goes.
    void DropEmptyGroups();
    bool HasNews(HTREEITEM group) const;
    bool EventBlinksOn(const CFriendItem* item) const;

    // Presence helpers.
    void UpdateStatusImage(int32_t status);
    void UpdateStatusIcon(int32_t status);
    void SetTrayToolTip(const CString& text);
    void LoadImages();
    void CreateTips();
    void DestroyTips();
    void GetFriendGameImage(HTREEITEM item, Pictrel*& image);
    void StartIconDownload(const CString& address, const CString& target);
    void OnIconDownloaded(WPARAM outcome);
    void AutoAwayTick();
    void OnPowerBroadcast(WPARAM event);
    CString Text(const char* key) const;
    CString TextWith(const char* key, const CString& value) const;

    // Menus and actions.
    void BuildFriendMenu(HTREEITEM item);
    void BuildGroupMenu(HTREEITEM item);
    void TrackMenu(HMENU popup, POINT screen, bool leftButton);
    void ToggleOptionWalk(int index, uint32_t clearFirst, uint32_t addFirst);
    void RemoveFriendFromTree(HTREEITEM item);
    void RemoveFriend(HTREEITEM item);
    void SendChatInvitation(CDialogSimpleChat& chat, const CString& nick);
    CString StatusTextOf(uint32_t status) const;
    int Ask(const CString& text, UINT style);
    void DeleteProfileKey(const char* section, const CString& key) const;
    static LRESULT GroupEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);

    // Display and docking.
    void FindLobbyWindow();
    void OnSnapNotice(WPARAM docked, const LONG* limits);
    void OnHideRequest();
    void OnShowRequest();
    void OnTrayNotify(LPARAM mouse);
    void PlaceTree();

    VoTreeCtrl tree_;
    VoStatic userName_label_, status_, mood_;
    VoButton buttons_[15];
    SendFn send_;
    SoundFn sound_;
    IdleFn idle_;
    LobbyFn findLobby_;
    OpenerFn opener_;
    AutoFileFn autoFile_;
    AddUserFn addUser_;
    std::function<void(const CString&, const CString&)> switches_;
    bool observe_ = true;
    CObserverEx observer_;
    std::function<void(CWnd&)> windowHook_;
    ITransfer* transfer_ = nullptr;
    std::map<CString, CDialogReceivePage*> receivePages_;

    int displayFlags_ = 0;
    HWND buttonTips_ = nullptr;
    OwnThread iconThread_;
    bool iconDownloading_ = false;
    int64_t iconFailedAt_ = 0; // the last failed download's time, 0 none
    int displayWhere_ = 0;
    int simpleMode_ = 1;
    int transparencyLevel_ = 0;
    POINT bottomTile_{-1, -1}, simpleTile_{-1, -1};
    int simpleButtonsTopOffset_ = 0, simpleButtonsSpacing_ = 0;
    UINT moodCommandIds_[47] = {};
    int autoAway_ = 0;
    mutable std::recursive_mutex itemsLock_;
    HWND mainWindow_ = nullptr;
    CTrayIcon tray_;
    CString trayIdleText_, trayTip_;
    std::map<int, UINT> statusIcons_;
    UINT iconId_ = 0;
    PendingEvents notices_;
    int treeDeltaY_ = 0;
    VoTreeCtrl::TileMap statusImages_, moodImages_;
    POINT gameClosedTile_{-1, -1}, gameOpenTile_{-1, -1};
    DWORD imageSheet_ = 0xFFFFFFFFu;
    DWORD treeSheet_ = 0xFFFFFFFFu;
    std::deque<std::unique_ptr<CMessage>> autoOffers_;
    CMessageQueue systemQueue_;
    std::vector<CString> blinkItems_; // by friend name
    std::map<CString, int> onlineBlink_;
    bool onlineBlinking_ = false;
    std::deque<std::pair<CString, CString>> withdrawnChats_; // GUID, user
    CString webGamePlayer_;
    int32_t webGameId_ = -1;
    VoMenu* itemMenu_ = nullptr;
    std::unique_ptr<CDialogHistory> history_;
    HWND groupEdit_ = nullptr;
    WNDPROC groupEditProc_ = nullptr;
    CString oldGroupName_;
    HTREEITEM renamed_ = nullptr;
    CString accountQuery_;
    int joinPending_ = 0, joinKey_ = -1;
    bool friendBlinking_ = false, systemBlinking_ = false, blinkPhase_ = false;
    ICoExtendedConfig* extConfig_ = nullptr;
    ICoAppInfo* appInfo_ = nullptr;
    ICoSupportedGames* games_ = nullptr;
    CString userConfigFile_, userName_, ircNick_, profilePath_;
    COLORREF backgroundColor_ = 0xFFFFFF, offlineColor_ = 0x808080, textColor_ = 0;
    int snapped_ = 0;
    LONG partnerLimits_[4] = {0, 0, 0, 0};
    CRect initialRect_;
    HWND lobbyWindow_ = nullptr;
    CString nonFriends_;
    HTREEITEM dropGroup_ = nullptr;
    // Friend name -> its item: every event and update looks a friend up.
    std::map<CString, HTREEITEM> friendIndex_;
    // The sort of each group as read once from the profile, and as this
    // window writes it (nothing else does).
    mutable std::map<CString, LONG> usersSort_;
    int32_t shownStatus_ = 0;
};

} // namespace cordeline
