// The lobby's room chat panel (template 201): the lobby view 278 (the lobby
// group the user is in), the room view 279 (the room or session he entered,
// shown in its place while he is in it) and the input line 289. It chats in
// the groups' channels through the chat component in public mode, shows the
// lines of both groups, sends the user's lines to the group shown, announces
// service staff entering and leaving, obeys the player list's blocking,
// reconnects on its own, steps out while the user plays and shows the
// game's message of the day.
//
// Lines from other users are text only: control characters are dropped and
// the lengths cut; the staff look and blocking take the sender from the chat
// line's IRC prefix, never from its text, and the staff look grants nothing.
// Only http and https links are followed, through the client's one web
// opener. Each view keeps at most kViewLimit characters, trimmed by whole
// lines from the top.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Cenrick/ICoAppInfo.h"
#include "Chattock/ICoIrc.h"
#include "Limner/VoControls.h"
#include "Limner/VoDialog.h"
#include "Mirrendel/DialogPlayerList.h"
#include "Mirrendel/GroupEntry.h"
#include "Ossary/CObserverEx.h"

class CMessage;

inline constexpr int IDC_CHAT_LOBBY_VIEW = 278;
inline constexpr int IDC_CHAT_ROOM_VIEW = 279;
inline constexpr int IDC_CHAT_INPUT = 289;
// From the chat component: a public line, the welcome, an error.
inline constexpr UINT WM_APP_CHAT_LINE = WM_APP + 0x69;
inline constexpr UINT WM_APP_CHAT_WELCOME = WM_APP + 0x6A;
inline constexpr UINT WM_APP_CHAT_ERROR = WM_APP + 0x6B;

class CDialogChat : public VoDialog {
public:
    static constexpr LONG kViewLimit = 64 * 1024;
    static constexpr size_t kInputLimit = 400;
    static constexpr size_t kMotdLimit = 64 * 1024;
    static constexpr size_t kNameLimit = 64;
    // The chat component; tests give their own. Null: no chat.
    using ComponentFactory = std::function<ICoIrc*()>;

    explicit CDialogChat(CWnd* parent = nullptr);
    ~CDialogChat() override;

    void SetComponentFactory(ComponentFactory factory) { factory_ = std::move(factory); }
    void SetGameKey(const std::string& key) { gameKey_ = key; }
    void SetOwnName(const std::string& name) { ownName_ = name; }
    void SetSleepHandling(bool on) { sleepHandling_ = on; }
    void SetConnectionFlags(int flags) { connectionFlags_ = flags; }
    // The views' limit in characters (kViewLimit unless a test sets a smaller one).
    void SetViewLimit(LONG limit);

    void ChatPanelReset();
    void ChatPanelSetFlags(int flags);
    void ChatPanelShowRoomView(bool room);
    void ChatPanelJoinChannel(long groupId);
    // Downloads the game's message of the day into the pending text.
    void DownloadMessageOfTheDay(bool showNow);

    // A network message; the panel deletes it.
    void OnObserverUpdate(int type, CMessage* message);
    // The user's Enter.
    void SendInput();

    // What the lobby and the tests read.
    std::string ViewText(bool room) const;
    std::string InputText() const;
    void SetInputText(const std::string& text);
    bool RoomViewShown() const { return roomViewShown_; }
    int InputState() const { return inputState_; }
    bool Connected() const { return connected_; }
    long LobbyGroup() const { return lobbyGroup_; }
    long RoomGroup() const { return roomGroup_; }
    const std::deque<std::string>& History() const { return history_; }
    const std::map<std::string, int, mirrendel::NoCaseLess>& Blocked() const { return blocked_; }
    bool MotdPending() const { return motdPending_; }
    static int ReconnectCounter();
    VoRichEditCtrl& View(bool room) { return room ? roomView_ : lobbyView_; }

protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnOK() override { SendInput(); }
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnTimer(UINT_PTR id) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    enum Format { kLocal, kRemote, kStaff };
    std::string Text(const char* key) const;
    void LoadFormats();
    void FillPanelWidth();
    void Append(const std::string& text, Format format, bool room);
    void AppendCurrent(const std::string& text, Format format) { Append(text, format, roomViewShown_); }
    void ClearView(bool room);
    void ClearCurrent() { ClearView(roomViewShown_); }
    void SetInputEnabled(bool enable);
    void ShowPendingMotd();
    void OnChatLine(const IrcChatMessage& line);
    void OnWelcome();
    void OnError(const IrcErrorNotice& error);
    void OnReconnectTimer();
    void OnDialTimer();
    void OnBlinkTimer();
    void StopBlink();
    void EndBlink();
    // The input line's key or press before the line takes it: true when the
    // panel took it (Up and Down browse the history).
    bool OnInputFilter(const MSGFILTER& f);
    void BrowseHistory(int step);
    void OnLink(const ENLINK& link);
    void JoinGroupChannel(long id, const mirrendel::CGroupEntry* entry);
    void OnMemberJoined(long group, const std::string& name);
    void OnMemberLeft(long group, const std::string& name);
    void WaitForFloodGuard();

    static constexpr UINT_PTR kReconnectTimer = 1, kBlinkTimer = 2, kDialTimer = 3;
    // The start-up dial is repeated this often while the component refuses
    // it, at most kDialTries times (see OnInitDialog).
    static constexpr UINT kDialInterval = 250, kDialTries = 40;

    ComponentFactory factory_;
    ICoIrc* irc_ = nullptr;
    ICoAppInfo* appInfo_ = nullptr;
    VoRichEditCtrl lobbyView_, roomView_, input_;
    int connectionFlags_ = 0;
    CHARFORMATA formats_[3] = {};
    std::string emoteTag_;
    std::string ownName_, gameKey_;
    long lobbyGroup_ = 0, roomGroup_ = 0;
    bool roomViewShown_ = false;
    std::unique_ptr<mirrendel::CGroupEntry> lobbyEntry_, roomEntry_;
    bool connected_ = false;
    UINT dialTries_ = 0;
    DWORD joinStamp_ = 0, noticeStamp_ = 0, lastSend_ = 0;
    bool sentOnce_ = false;
    bool disconnected_ = false;
    bool justJoined_ = false;
    std::deque<std::string> history_;
    size_t historyPos_ = 0;
    bool sleeping_ = false;
    int inputState_ = -1;
    std::string motd_;
    bool motdPending_ = false;
    bool sleepHandling_ = true;
    bool blinking_ = false;
    std::map<std::string, int, mirrendel::NoCaseLess> blocked_;
    // Per view (lobby, room): the length of each line shown, oldest first,
    // so that trimming finds whole lines without reading the view back.
    std::deque<LONG> lineLengths_[2];
    LONG viewLimit_ = kViewLimit;
    CObserverEx observer_;
};
