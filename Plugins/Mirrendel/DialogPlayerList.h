// The lobby's player list (template 240): one three-column list of the
// members of the current lobby (ping, player, the room each is in) or of
// the current room or session (ping, player, master mark). It follows the
// service's group traffic as an observer of the network facade, keeps its
// own tables of members and groups, pings the members with two ping objects
// (rounds and single refreshes), reports the master's ping back to the
// service, offers the member menu (join, refresh, kick, chat on or off, the
// friends commands of the button bar) and keeps its widths and sort order in
// the user's profile.
//
// Requests go through the request sink (the facade's NetSendMessage unless a
// test sets another). Rows are found by name through a name-to-row-value
// index: each member's row carries a value of its own (the list finds rows
// by value through its index), so a thousand members are not searched one
// by one. A busy row waiting for removal is kept in a set rather than marked
// in its value.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "Limner/VoControls.h"
#include "Limner/VoDialog.h"
#include "Mirrendel/PingEventSink.h"
#include "Ossary/CObserverEx.h"

class CMessage;
class CDialogRoom;
class VoMenu;

inline constexpr int IDC_PLAYER_LIST = 224;
inline constexpr UINT IDR_PLAYERS_ROOM_MENU = 3002;
inline constexpr UINT IDR_PLAYERS_LOBBY_MENU = 215;
inline constexpr UINT ID_PLAYERS_TITLE = 22801;
inline constexpr UINT ID_PLAYERS_JOIN = 22771;
inline constexpr UINT ID_PLAYERS_KICK = 22773;
inline constexpr UINT ID_PLAYERS_TITLE_FRIENDS = 22774;
inline constexpr UINT ID_PLAYERS_REFRESH_PING = 22802;
inline constexpr UINT ID_PLAYERS_DISABLE_CHAT = 22804;
inline constexpr UINT ID_PLAYERS_ENABLE_CHAT = 22805;
inline constexpr UINT ID_FRIENDS_FIRST = 28500;
inline constexpr UINT ID_FRIENDS_LAST = 29000;
// To the button bar: add the plug-in's items to a menu; a chosen item.
inline constexpr UINT WM_APP_ADD_PLUGIN_MENU = WM_APP + 0x0D;
inline constexpr UINT WM_APP_PLUGIN_MENU_COMMAND = WM_APP + 0x0E;
// To the room chat panel: block (0x9A) or allow (0x9B) a member's lines;
// wParam points to the member's name (a std::string the sender keeps).
inline constexpr UINT WM_APP_CHAT_BLOCK = WM_APP + 0x9A;
inline constexpr UINT WM_APP_CHAT_ALLOW = WM_APP + 0x9B;
// The lobby plug-in's class identifier as the button bar knows it.
inline constexpr const char* kLobbyClassIdText = "{F70F8A55-C490-11D4-9770-0050046C5995}";
// Service staff: a name that begins with this word (without case). It only
// changes the look; anybody may pick such a name.
inline constexpr const char* kStaffPrefix = "obra";

namespace mirrendel {

// Names as the service compares them: without case.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};

struct PlayerListEntry {
    int ping = 32767;
    long groupId = 0;
    bool master = false;
    long address = 0;
    long alternate = 0;
};

struct PlayerListGroup {
    std::string name;
    int stateFlags = 0;
    long address = 0;
    long alternate = 0;
};

// A name of the staff's look.
bool IsStaffName(const std::string& name);
// Text from other users, for display: control characters dropped, cut to `limit` bytes.
std::string CleanText(const std::string& text, size_t limit);
// A name that may go to the button bar, whose list is joined by "|" and
// split at "+" and "-" there: no "|", "+", quotes or control characters.
bool SafeForButtonBar(const std::string& name);

} // namespace mirrendel

class CDialogPlayerList : public VoDialog {
public:
    using RequestSink = std::function<void(const CMessage&)>;
    using Table = std::map<std::string, mirrendel::PlayerListEntry, mirrendel::NoCaseLess>;

    explicit CDialogPlayerList(CWnd* parent = nullptr);
    ~CDialogPlayerList() override;

    void SetRequestSink(RequestSink sink) { send_ = std::move(sink); }
    void SetRoomWindow(CDialogRoom* room) { room_ = room; }
    // The chat panel that hears of blocked and allowed members.
    void SetChatPanel(HWND panel) { chatPanel_ = panel; }

    void SetConnectionFlags(int flags) { connectionFlags_ = flags; }
    void ApplyConnectionFlags(int flags);
    void SetShowBusyPlayers(bool show);
    void SetDigitPing(bool digits);
    void SetAutoSort(bool on);
    void ResetList();

    // A network message; the list deletes it.
    void OnObserverUpdate(int type, CMessage* message);

    // The member menu over the first selected row (or none): false when it
    // is not shown (no button bar for another member, or no menu at all).
    bool BuildContextMenu(VoMenu& menu);
    void OnListRightClick();
    void SortByColumn(int column);
    // The room view (the room or session's members) or the lobby view; also
    // the lobby's word when the room window switches its view.
    void SetRoomMode(bool room);

    // What the lobby and the tests read.
    VoListCtrl& List() { return list_; }
    const Table& LobbyTable() const { return lobby_; }
    const Table& RoomTable() const { return room_table_; }
    const std::map<long, mirrendel::PlayerListGroup>& Groups() const { return groups_; }
    const std::map<std::string, bool, mirrendel::NoCaseLess>& ChatTable() const { return chat_; }
    int RowOf(const std::string& name) const;
    std::string RowText(int row, int column) const;
    int RowImage(int row) const;
    int Available() const { return available_; }
    bool RoomView() const { return roomView_; }
    long CurrentLobby() const { return lobbyId_; }
    long CurrentRoom() const { return roomId_; }
    long LobbyServerId() const { return lobbyServerId_; }
    const std::string& MasterName() const { return masterName_; }
    int PingInterval() const { return pingInterval_; }
    bool Filling() const { return filling_; }
    bool DigitPing() const { return digitPing_; }
    int SavedWidth(int column) const { return column >= 0 && column < 3 ? widths_[column] : 0; }
    const mirrendel::CPinger& PeriodicPinger() const { return periodic_; }

protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnTimer(UINT_PTR id) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Journal(const std::string& line) const;
    void Send(const CMessage& message);
    std::string Text(const char* key) const;
    bool IsUser(const std::string& name) const;

    void OnNewGroup(long kind, long id, long parent, const std::string& game, const std::string& name,
                    const std::string& master, int config, const std::string& address, const std::string& alternate);
    void OnGroupRemoved(long id);
    enum class Join { Session, Room, Lobby };
    void OnJoinResult(Join kind, int result, long id, long lobbyServer);
    void OnGroupInfo(bool sessionService, long id, long parent, const std::string& game, const std::string& master,
                     int players, int config, const std::string& address, const std::string& alternate);
    void OnMemberJoined(const std::string& name, long group, const std::string& address, const std::string& alternate);
    void AddPlayer(const std::string& name, long group, long address, long alternate);
    void OnMemberLeave(long group, const std::string& name);
    void RemovePlayer(const std::string& name, long group);
    void OnGroupCreated(bool session, int result, long id, const std::string& name);
    void OnMasterChanged(long group, const std::string& master, const std::string& address, const std::string& alternate);
    void SetMaster(long group, const std::string& name, long address, long alternate);
    void OnGroupStateChanged(long group, int flags);
    void OnPlayerPing(long group, const std::string& name, unsigned ping);
    void UpdatePing(long group, const std::string& name, unsigned ping);
    void OnPingResult(LONG time, const std::string& name);
    void PingPlayer(mirrendel::CPinger& pinger, long address, long alternate, const std::string& name);
    void StartPingTimer(UINT ms);
    void StopPinging();
    void PingRound();
    int ComputePingInterval() const;
    void SetAvailable(bool on);
    void FillRows();
    int AppendRow(const std::string& name, int ping);
    void DeleteRow(const std::string& name);
    void DeleteAllRows();
    void SetPingCell(int row, int ping, const std::string& name);
    void AttachImages();
    void LoadSkin();
    void ReadProfile();
    void SaveProfile();
    void SetHeader(int column, const std::string& text);
    const mirrendel::PlayerListEntry* ShownEntry(const std::string& name) const;
    std::string SelectedName() const;
    void OnFriendsCommand(UINT command);
    LRESULT CustomDraw(NMLVCUSTOMDRAW* cd);
    void RemoveHiddenRows();
    static int Compare(LPARAM a, LPARAM b, LPARAM self);

    static constexpr UINT_PTR kHiddenTimer = 1, kPingTimer = 2, kHeaderTimer = 3, kSortTimer = 4;

    VoListCtrl list_;
    int connectionFlags_ = 0;
    std::string userName_;
    long lobbyId_ = 0, roomId_ = 0, lobbyServerId_ = -1;
    bool roomView_ = false;
    bool showBusy_ = true;
    bool digitPing_ = false;
    bool autoSort_ = false;
    UINT_PTR autoSortTimer_ = 0;
    int available_ = -1;
    int widths_[3] = {};
    ICoAppInfo* appInfo_ = nullptr;
    ICoExtendedConfig* config_ = nullptr;
    mirrendel::CPinger periodic_, refresh_;
    COLORREF busyColour_ = RGB(128, 128, 128);
    COLORREF serviceColour_ = 0xFF00FF;
    HIMAGELIST pingImages_ = nullptr, spacerImages_ = nullptr;
    Table lobby_, room_table_;
    std::map<long, mirrendel::PlayerListGroup> groups_;
    std::map<std::string, bool, mirrendel::NoCaseLess> chat_;
    int sortColumn_ = -1;
    bool ascending_ = true;
    long menuGroupId_ = 0;
    std::string masterName_;
    std::string headers_[4];
    std::string masterText_;
    CDialogRoom* room_ = nullptr;
    HWND chatPanel_ = nullptr;
    int expected_ = 0, received_ = 0;
    bool filling_ = false;
    int pingInterval_ = 1000;
    // Rows by name (without case): the value each row carries, and back.
    std::unordered_map<std::string, LPARAM> rowValues_;
    std::unordered_map<LPARAM, std::string> rowNames_;
    LPARAM nextRowValue_ = 1;
    std::set<LPARAM> hiddenRows_;
    CObserverEx observer_;
    RequestSink send_;
};
