// The person-to-person chat window (dialog 3002): the participants on the
// right, the conversation above, the line being typed below. It runs one
// ChatSession, is its own observer of the network facade and takes the chat
// component's events (0x8069 to 0x806D). Lines leave at most one per 750 ms:
// a line typed sooner waits for a one-shot timer on the window clock. The
// log keeps its end: past kChatLogLimit characters the oldest lines go.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "FriendsPlugin/ChatSession.h"
#include "FriendsPlugin/PeerWindows.h"
#include "Limner/VoControls.h"
#include "Limner/VoMenu.h"
#include "Limner/VoSnappableDialog.h"
#include "Ossary/CObserverEx.h"

namespace cordeline {

constexpr UINT IDD_SIMPLE_CHAT = 3002;
constexpr int IDC_CHAT_TITLE = 432, IDC_CHAT_PEOPLE = 285, IDC_CHAT_LOG = 278, IDC_CHAT_INPUT = 289,
              IDC_CHAT_MINIMIZE = 283, IDC_CHAT_HELP = 282, IDC_CHAT_CLOSE = 281;
constexpr UINT WM_CHAT_PUBLIC = 0x8069, WM_CHAT_WELCOME = 0x806A, WM_CHAT_ERROR = 0x806B, WM_CHAT_ENTERED = 0x806C,
               WM_CHAT_LEFT = 0x806D;
constexpr size_t kChatLogLimit = 32000;
constexpr WORD kChatIcon = 3012; // the window's big icon
// The participant menu (menu 3004, texts under "DialogSimpleChat.ChatMenu")
// and its commands; 51000 + n invites the selected participants into the
// open session number n.
constexpr UINT IDR_CHAT_MENU = 3004;
constexpr UINT kCmdChatSendPage = 20038, kCmdChatNewChat = 20039, kCmdChatSendFile = 20040, kCmdChatSendEmail = 20041,
               kCmdChatUserInfo = 20042, kCmdChatAddToFriends = 20044, kCmdChatInvite = 51000,
               kCmdChatInviteLast = 51999;
struct ChatInviteItem {
    UINT command;
    int number;
    bool greyed;
};

class CDialogSimpleChat : public VoSnappableDialogEx, public ChatSides {
public:
    using SendFn = std::function<void(const CMessage&)>;
    explicit CDialogSimpleChat(CWnd* parent = nullptr);
    ~CDialogSimpleChat() override;

    void SetUniqueId(LONG id) { uniqueId_ = id; }
    LONG GetUniqueId() const { return uniqueId_; }
    void SetChannelPassword(const CString& password) { password_ = password; }
    void SetInviter(const CString& name) { inviter_ = name; }
    void SetHost(bool host) { host_ = host; }
    void AddPendingInvitee(const CString& name);
    // The chat component (made here, Chattock's, unless one is set).
    void SetChat(ICoIrc* irc) { irc_ = irc; }
    void SetSender(SendFn fn) { send_ = std::move(fn); }
    // Handed to the send-file windows and new chats opened from here (not owned).
    void SetTransfer(ITransfer* transfer) { transfer_ = transfer; }
    ITransfer* GetTransfer() const { return transfer_; }
    // Each window opened from here, before its creation (tests).
    void SetWindowHook(std::function<void(CWnd&)> fn) { hook_ = std::move(fn); }
    void SetObserveNetwork(bool on) { observe_ = on; }
    void OnObserverUpdate(int type, CMessage* message);
    ChatSession* Session() const { return session_.get(); }
    int SessionNumber() const { return number_; }
    std::string LogText() const;
    // Enter: the typed line goes now or when 750 ms have passed since the last.
    void SendTyped();
    // The participant rows selected, in order.
    std::vector<CString> SelectedParticipants() const;
    // The menu's entries for the open sessions, in number order: greyed when
    // the own user is selected or a selected name takes part in that session
    // (always so for this window's own).
    std::vector<ChatInviteItem> InviteItems(const std::vector<CString>& selected) const;
    // Invites the names into open session number (nothing when none is).
    void InviteInto(int number, const std::vector<CString>& names);
    // The participant menu at a screen point (right click in the list).
    void ShowParticipantMenu(POINT screen);
    // The menu's commands on the selected participants (none selected: nothing).
    void OnParticipantCommand(UINT command);
    // A double click on one participant who is not the own user pages him.
    void OnParticipantDoubleClick();

    // ChatSides.
    void SendPeer(const CMessage& message) override;
    void Log(const std::string& text, bool own) override;
    void Notice(const char* key, const CString& name) override;
    std::string Text(const char* key, const CString& name) override;
    void Disable() override;

protected:
    int OnCreate(CREATESTRUCTA* create) override;
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnOK() override { SendTyped(); }
    void OnCancel() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override { delete this; }

private:
    void ShowParticipants();
    // Closing: with "SaveChat" on and somebody ever joined, asks and saves the log.
    void OfferToSaveLog();
    CString Translate(const char* key) const;
    // The participant list's rows.
    std::vector<CString> Rows() const;
    PeerWindowContext PeerContext(CWnd* parent);

    std::unique_ptr<ChatSession> session_;
    ICoIrc* irc_ = nullptr;
    bool ownIrc_ = false, observe_ = true, host_ = false;
    LONG uniqueId_ = 0;
    CString password_, inviter_, own_, ownNick_, configFile_;
    std::vector<CString> pending_;
    int number_ = 0;
    DWORD lastSend_ = 0;
    bool sentOnce_ = false;
    std::string waiting_; // a line held for the 750 ms
    SendFn send_;
    ITransfer* transfer_ = nullptr;
    std::function<void(CWnd&)> hook_;
    CObserverEx observer_;
    VoRichEditCtrl log_, input_;
    VoListCtrl people_; // one column, a row per participant
    VoMenu menu_;
};

} // namespace cordeline
