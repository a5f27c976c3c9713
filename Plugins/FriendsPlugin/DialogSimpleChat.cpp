/*
 * Gives a ChatSession its window: the session follows the chat, and this code shows it, feeds it
 * and asks the user. Typed lines go through SendTyped to the session; the chat component's events
 * arrive as WM_CHAT messages and peer messages as the Ossary window message, and WindowProc passes
 * both on and frees what they carry. The session exists only from OnInitDialog on, so handlers
 * test session_ and earlier invitees wait in pending_. Open windows find each other by number in
 * ChatSessionTable, which lets the participants menu invite people into another session.
 */
#include "FriendsPlugin/DialogSimpleChat.h"

#include <algorithm>
#include <ostream>
#include <string>

#include "Brasswick/SafeFormat.h"
#include "FriendsPlugin/DialogHistory.h"
#include "FriendsPlugin/DialogPages.h"
#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/ProfileAccess.h"
#include "Limner/Limner.h"
#include "Ossary/Messages.h"
#include "Ossary/OssaryModule.h"
#include "client/CTqNet.h"
#include "ui/CommonControls.h"
#include "ui/RichEdit.h"
#include "win/WindowTree.h"
#include "connection/clTrace.h"
#include "core/PathMapper.h"
#include "ui/Dialog.h"

namespace cordeline {

namespace {
constexpr UINT_PTR kTimerLine = 751;
} // namespace

CDialogSimpleChat::CDialogSimpleChat(CWnd* parent)
    : VoSnappableDialogEx(IDD_SIMPLE_CHAT, parent, ResourceModule()), menu_(ResourceModule())
{
    send_ = [](const CMessage& m) { TqNetInstance()->NetSendMessage(m); };
}

CDialogSimpleChat::~CDialogSimpleChat()
{
    // A component that was already set when the window opened is left alone; only one that
    // OnInitDialog created is released.
    if (ownIrc_ && irc_) irc_->Release();
}

CString CDialogSimpleChat::Translate(const char* key) const { return GetTranslator(ResourceModule())->Lookup(key); }

void CDialogSimpleChat::AddPendingInvitee(const CString& name)
{
    if (session_) session_->AddPendingInvitee(name);
    else pending_.push_back(name);
}

int CDialogSimpleChat::OnCreate(CREATESTRUCTA* create)
{
    if (VoSnappableDialogEx::OnCreate(create) == -1) return -1;
    UserSettings settings;
    if (!ReadUserSettings(settings)) return -1;
    own_ = settings.user;
    // A user without a nick goes by the user name in the chat.
    ownNick_ = settings.nick.IsEmpty() ? settings.user : settings.nick;
    configFile_ = settings.configFile;
    return 0;
}

BOOL CDialogSimpleChat::OnInitDialog()
{
    VoSnappableDialogEx::OnInitDialog();
    // The number stands for this session in the title and in the invite menus of chat windows
    // until OnDestroy gives it back.
    number_ = ChatSessionTable::Get().Take(this);
    const std::string title =
        client::SafeFormat(Translate("DialogSimpleChat.General.Title").GetString(), {number_});
    ::SetWindowTextA(m_hWnd, title.c_str());
    ::SetWindowTextA(GetDlgItem(m_hWnd, IDC_CHAT_TITLE), title.c_str());
    for (int id : {IDC_CHAT_MINIMIZE, IDC_CHAT_HELP, IDC_CHAT_CLOSE}) ::SetWindowTextA(GetDlgItem(m_hWnd, id), "");
    SendMessageA(m_hWnd, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadIconA(ResourceModule(), MAKEINTRESOURCEA(kChatIcon))));
    log_.Attach(GetDlgItem(m_hWnd, IDC_CHAT_LOG));
    people_.Attach(GetDlgItem(m_hWnd, IDC_CHAT_PEOPLE));
    RECT listRect{};
    GetClientRect(people_.GetSafeHwnd(), &listRect);
    people_.InsertColumn(0, Translate("DialogSimpleChat.General.FriendsListColumnHeader").GetString(),
                         listRect.right - listRect.left);
    people_.SetExtendedStyle(LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    input_.Attach(GetDlgItem(m_hWnd, IDC_CHAT_INPUT));
    input_.Send(EM_EXLIMITTEXT, 0, static_cast<LPARAM>(kChatInputLimit));
    log_.AutoURLDetect(TRUE);
    if (observe_) observer_.AttachToSubject(TqNetInstance(), m_hWnd);
    // A component is made only if none was set. A failure does not stop the window: irc_ stays
    // null, the session is built without it, and the log and the read-only input line say so
    // below.
    if (!irc_ && SUCCEEDED(CoCreateInstance(CLSID_CoIrc, nullptr, CLSCTX_ALL, IID_ICoIrc,
                                            reinterpret_cast<void**>(&irc_))) && irc_) {
        ownIrc_ = true;
        irc_->Initialize();
    }
    if (irc_) {
        // The events are directed to this window before Start, so none that Start brings about is
        // missed.
        irc_->Fix_OnError(m_hWnd, WM_CHAT_ERROR);
        irc_->Fix_Welcome(m_hWnd, WM_CHAT_WELCOME);
        irc_->Fix_PublicMessage(m_hWnd, WM_CHAT_PUBLIC);
        irc_->Fix_PlayerJoinChannel(m_hWnd, WM_CHAT_ENTERED);
        irc_->Fix_PlayerLeaveChannel(m_hWnd, WM_CHAT_LEFT);
    }
    session_ = std::make_unique<ChatSession>(*this, irc_, m_hWnd, own_, ownNick_, uniqueId_, password_, host_,
                                             inviter_);
    // Names held back so far go over before the session starts; from now on AddPendingInvitee
    // reaches the session directly.
    for (const CString& p : pending_) session_->AddPendingInvitee(p);
    pending_.clear();
    if (!irc_) {
        Log(Translate("DialogSimpleChat.Error.ComFailed").GetString(), false);
        ::SetWindowTextA(input_.GetSafeHwnd(), Translate("DialogSimpleChat.General.CommandDisabled").GetString());
        input_.Send(EM_SETREADONLY, TRUE);
    }
    session_->Start();
    ShowParticipants();
    SetFocus(input_.GetSafeHwnd());
    ShowWindow(m_hWnd, SW_SHOW);
    return FALSE;
}

void CDialogSimpleChat::OnDestroy()
{
    KillTimer(m_hWnd, kTimerLine);
    // The number is given back before the save question, so that no other chat window can offer or
    // find this session while the box is open. The question itself needs the log control and the
    // session, so it precedes Close and the base's teardown.
    ChatSessionTable::Get().Release(number_);
    OfferToSaveLog();
    if (observe_) observer_.DetachFromSubject(TqNetInstance());
    if (session_) session_->Close();
    // What the chat component posted before it let go of this window owns its
    // payload; a window going away drops its queue, so free it here.
    MSG queued;
    // Each drain uses the payload type that WindowProc takes for the same message. It must follow
    // Close, as a payload posted after the drain would not be freed here.
    while (PeekMessageA(&queued, m_hWnd, WM_CHAT_PUBLIC, WM_CHAT_PUBLIC, PM_REMOVE))
        delete reinterpret_cast<IrcChatMessage*>(queued.wParam);
    while (PeekMessageA(&queued, m_hWnd, WM_CHAT_ERROR, WM_CHAT_ERROR, PM_REMOVE))
        delete reinterpret_cast<IrcErrorNotice*>(queued.wParam);
    // One range covers both messages, whose payload is a char array and needs delete[].
    // WM_CHAT_WELCOME carries nothing to free.
    while (PeekMessageA(&queued, m_hWnd, WM_CHAT_ENTERED, WM_CHAT_LEFT, PM_REMOVE))
        delete[] reinterpret_cast<char*>(queued.wParam);
    VoSnappableDialogEx::OnDestroy();
}

// The question follows the settings sheet's chat option, "SaveChat": nothing
// writes the "HistoryChat" the window would otherwise read.
void CDialogSimpleChat::OfferToSaveLog()
{
    // Nothing is asked about a chat that nobody joined. The default of 0 below means that a
    // profile without the setting is not asked either.
    if (!session_ || session_->EverJoined().empty() || configFile_.IsEmpty()) return;
    ICoExtendedConfig* config = nullptr;
    if (!MakeComponent(CLSID_CoExtendedConfig, IID_ICoExtendedConfig, &config)) return;
    const LONG save = ReadConfigLong(config, configFile_, "Profile", "SaveChat", 0);
    config->Release();
    if (save == 0) return;
    if (DoMsgBox(Translate("DialogSimpleChat.General.SaveHistory").GetString(),
                 Translate("General.AppName").GetString(), MB_YESNO | MB_ICONQUESTION, this) != IDYES)
        return;
    char buffer[1024] = "DadudEdav.txt";
    OPENFILENAMEA ofn;
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = "Text Files (*.txt)\0*.txt\0All Files (*.*)\0*.*\0\0";
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = sizeof buffer;
    ofn.lpstrDefExt = "txt";
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    if (!GetSaveFileNameA(&ofn)) return;
    const std::string log = LogText();
    // Whole or not at all: a failed save leaves the chosen file as it was.
    if (core::WriteFileReplacing(buffer, [&log](std::ostream& out) { return bool(out << log); }) !=
        core::ReplaceResult::Written) {
        clWarnTrace("the chat could not be saved to %s", buffer);
        DoMsgBox(client::SafeFormat(Translate("DialogSimpleChat.General.SaveFailed").GetString(), {buffer}).c_str(),
                 Translate("General.AppName").GetString(), MB_ICONEXCLAMATION, this);
    }
}

void CDialogSimpleChat::ShowParticipants()
{
    // The selection survives a refill: rows are matched by name.
    const std::vector<CString> selected = SelectedParticipants();
    // session_ must exist from here on: it is used without a test.
    people_.DeleteAllItems();
    int row = 0;
    for (const CString& name : session_->Participants()) {
        people_.InsertItem(row, name.GetString());
        if (std::find(selected.begin(), selected.end(), name) != selected.end()) {
            LVITEMA state;
            state.stateMask = state.state = LVIS_SELECTED;
            SendMessageA(people_.GetSafeHwnd(), LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                         reinterpret_cast<LPARAM>(&state));
        }
        ++row;
    }
}

std::string CDialogSimpleChat::LogText() const { return WindowTextOf(log_.GetSafeHwnd()).GetString(); }

void CDialogSimpleChat::SendPeer(const CMessage& message)
{
    if (send_) send_(message);
}

void CDialogSimpleChat::Log(const std::string& text, bool own)
{
    std::string all = LogText();
    if (!all.empty()) all += "\n";
    all += text;
    // A long log keeps its end: whole lines go from the top.
    while (all.size() > kChatLogLimit) {
        // A log 50 characters over the limit whose first lines have 30 and 40 characters loses 31
        // and then 41, line feeds included, and fits. A single line longer than the limit has no
        // feed to cut at, so its last kChatLogLimit characters are kept; without that case the
        // loop would not end.
        const size_t feed = all.find('\n');
        all = feed == std::string::npos ? all.substr(all.size() - kChatLogLimit) : all.substr(feed + 1);
    }
    ::SetWindowTextA(log_.GetSafeHwnd(), all.c_str());
    (void)own; // both kinds of line share the log's one format on this platform
    log_.SetSel(static_cast<LONG>(all.size()), static_cast<LONG>(all.size()));
}

void CDialogSimpleChat::Notice(const char* key, const CString& name)
{
    DoMsgBox(client::SafeFormat(Translate(key).GetString(), {name.GetString()}).c_str(),
             Translate("General.AppName").GetString(), 0x40 /* information */, nullptr);
}

std::string CDialogSimpleChat::Text(const char* key, const CString& name)
{
    return client::SafeFormat(Translate(key).GetString(), {name.GetString()});
}

void CDialogSimpleChat::Disable() { EnableWindow(m_hWnd, FALSE); }

void CDialogSimpleChat::SendTyped()
{
    // While one line waits for the timer a further call does nothing and leaves the text in the
    // box, so at most one line is held.
    if (!session_ || !session_->IsConnected() || !waiting_.empty()) return;
    const std::string line = WindowTextOf(input_.GetSafeHwnd()).GetString();
    if (line.empty()) return;
    ::SetWindowTextA(input_.GetSafeHwnd(), "");
    const DWORD now = win::ClockNow();
    // If the last line went out 200 ms ago, the timer is set for kChatLineSpacingMs less 200. The
    // unsigned difference survives a wrap of the clock, and sentOnce_ lets the first line go at
    // once.
    if (sentOnce_ && now - lastSend_ < kChatLineSpacingMs) {
        waiting_ = line;
        SetTimer(m_hWnd, kTimerLine, kChatLineSpacingMs - (now - lastSend_), nullptr);
        return;
    }
    if (session_->Send(line)) {
        lastSend_ = now;
        sentOnce_ = true;
    }
}

void CDialogSimpleChat::OnTimer(UINT_PTR id)
{
    if (id != kTimerLine) return VoSnappableDialogEx::OnTimer(id);
    KillTimer(m_hWnd, kTimerLine);
    // waiting_ is emptied before Send, so the next line can be typed whatever Send returns. The
    // clear is needed because a moved-from string may still hold something.
    const std::string line = std::move(waiting_);
    waiting_.clear();
    if (session_ && session_->Send(line)) {
        lastSend_ = win::ClockNow();
        sentOnce_ = true;
    }
}

void CDialogSimpleChat::OnObserverUpdate(int, CMessage* message)
{
    // The receiver owns the message, so it is freed here whatever its type and even without a
    // session. The list is refilled only when OnPeer returns true.
    std::unique_ptr<CMessage> owned(message);
    const auto* peer = dynamic_cast<const CMessagePeer*>(owned.get());
    if (peer && session_ && session_->OnPeer(*peer)) ShowParticipants();
}

std::vector<CString> CDialogSimpleChat::Rows() const
{
    std::vector<CString> out;
    for (int i = 0; i < people_.GetItemCount(); ++i) out.push_back(people_.GetItemText(i, 0));
    return out;
}

std::vector<CString> CDialogSimpleChat::SelectedParticipants() const
{
    std::vector<CString> out;
    if (!people_.GetSafeHwnd()) return out;
    for (int i = people_.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = people_.GetNextItem(i, LVNI_SELECTED))
        out.push_back(people_.GetItemText(i, 0));
    return out;
}

// Builds one menu entry per open session. It is greyed when the selection includes the user, when
// the session is this one, or when a selected name is already in its list; with two names
// selected, one of them being there is enough.
std::vector<ChatInviteItem> CDialogSimpleChat::InviteItems(const std::vector<CString>& selected) const
{
    std::vector<ChatInviteItem> out;
    const bool ownSelected = std::find(selected.begin(), selected.end(), own_) != selected.end();
    for (int n : ChatSessionTable::Get().Numbers()) {
        // The cast holds because chat windows enter themselves in the table; nothing of another
        // type may take a number there.
        const auto* other = static_cast<const CDialogSimpleChat*>(ChatSessionTable::Get().Find(n));
        if (!other) continue;
        const std::vector<CString> rows = other->Rows();
        const bool inIt = std::any_of(selected.begin(), selected.end(), [&](const CString& name) {
            return std::find(rows.begin(), rows.end(), name) != rows.end();
        });
        // Session 3 gets the command kCmdChatInvite + 3, and OnCommand subtracts the base to get 3
        // back. A number that leads past kCmdChatInviteLast would not be recognised there.
        out.push_back({kCmdChatInvite + static_cast<UINT>(n), n, ownSelected || inIt || other == this});
    }
    return out;
}

void CDialogSimpleChat::InviteInto(int number, const std::vector<CString>& names)
{
    // The session is looked up anew, since it may have closed while the menu was open.
    auto* target = static_cast<CDialogSimpleChat*>(ChatSessionTable::Get().Find(number));
    if (!target || !target->session_) return;
    const CString id(std::to_string(target->GetUniqueId()).c_str());
    for (const CString& name : names) {
        if (name == own_) continue;
        // The request carries the other session's id and password and goes out through that
        // window. The name is then noted as pending there, not in this session.
        target->SendPeer(CMessagePeerChatReq(id, name, own_, id, target->session_->Password()));
        target->AddPendingInvitee(name);
    }
}

void CDialogSimpleChat::ShowParticipantMenu(POINT screen)
{
    const std::vector<CString> selected = SelectedParticipants();
    if (selected.empty()) return;
    menu_.DestroyMenu();
    if (!menu_.LoadODMenu(IDR_CHAT_MENU, "DialogSimpleChat.ChatMenu",
                          GetTranslator(ResourceModule())->GetLanguage()))
        return;
    HMENU popup = menu_.GetSubMenu(0);
    // The sub-menu whose first item is the new chat request takes the open sessions.
    const CString request = Translate("DialogSimpleChat.ChatMenu.MenuChatNewChatRequest");
    HMENU requests = nullptr;
    // The search compares the stored text of each sub-menu's first item and stops at the first
    // match. With no match the menu still shows, without session entries.
    for (int i = 0; i < menu_.GetMenuItemCount(popup) && !requests; ++i)
        if (HMENU sub = ::GetSubMenu(popup, i); sub && menu_.GetMenuItemData(sub, 0) == request) requests = sub;
    const std::vector<ChatInviteItem> items = InviteItems(selected);
    if (requests && !items.empty()) {
        menu_.AppendODMenu(requests, 0, 0, "", "", TRUE); // an owner-drawn separator
        const CString format = Translate("DialogSimpleChat.ChatMenu.MenuChatSessionItem");
        for (const ChatInviteItem& item : items)
            menu_.AppendODMenu(requests, MF_STRING | (item.greyed ? MF_GRAYED : 0), item.command, "",
                               client::SafeFormat(format.GetString(), {item.number}).c_str(), TRUE);
    }
    const bool ownSelected = std::find(selected.begin(), selected.end(), own_) != selected.end();
    // These two windows take one name, and OnParticipantCommand passes only the first, so any
    // other count greys them.
    if (selected.size() != 1)
        for (UINT c : {kCmdChatSendFile, kCmdChatUserInfo}) EnableMenuItem(popup, c, MF_BYCOMMAND | MF_GRAYED);
    // The user's own name greys page, chat, file and add-friend, which leaves user info for a
    // selection of just oneself.
    if (ownSelected)
        for (UINT c : {kCmdChatSendPage, kCmdChatNewChat, kCmdChatSendFile, kCmdChatAddToFriends})
            EnableMenuItem(popup, c, MF_BYCOMMAND | MF_GRAYED);
    // The choice arrives as WM_COMMAND, and OnCommand reads the selection again.
    menu_.TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
    menu_.DestroyMenu();
}

PeerWindowContext CDialogSimpleChat::PeerContext(CWnd* parent)
{
    return PeerWindowContext{parent, transfer_, send_, hook_, own_};
}

void CDialogSimpleChat::OnParticipantCommand(UINT command)
{
    std::vector<CString> selected = SelectedParticipants();
    if (selected.empty()) return;
    switch (command) {
    case kCmdChatSendPage: OpenSendPageWindow(PeerContext(this), selected); break;
    // A new session's window stands beside this one: under this window's own parent.
    case kCmdChatNewChat: OpenHostChat(PeerContext(parent_), selected); break;
    case kCmdChatSendFile: OpenSendFileWindow(PeerContext(this), selected.front()); break;
    case kCmdChatUserInfo: OpenUserInfoWindow(PeerContext(this), selected.front()); break;
    case kCmdChatAddToFriends: {
        HWND parent = parent_ ? parent_->GetSafeHwnd() : ::GetParent(m_hWnd);
        // Sent and not posted: the pointer is to a local list that ends with this call, so the
        // receiver must copy the names it keeps.
        if (parent) SendMessageA(parent, AddChatUsersMessage(), reinterpret_cast<WPARAM>(&selected), 0);
        break;
    }
    default: break; // the e-mail entry has no action here
    }
}

void CDialogSimpleChat::OnParticipantDoubleClick()
{
    const std::vector<CString> selected = SelectedParticipants();
    // A double click opens a page for exactly one other person and does nothing for oneself or a
    // multiple selection.
    if (selected.size() == 1 && selected.front() != own_) OpenSendPageWindow(PeerContext(this), selected);
}

BOOL CDialogSimpleChat::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT command = LOWORD(static_cast<uintptr_t>(wParam));
    if (command >= kCmdChatInvite && command <= kCmdChatInviteLast) {
        InviteInto(static_cast<int>(command - kCmdChatInvite), SelectedParticipants());
        return TRUE;
    }
    switch (command) {
    case kCmdChatSendPage:
    case kCmdChatNewChat:
    case kCmdChatSendFile:
    case kCmdChatSendEmail:
    case kCmdChatUserInfo:
    case kCmdChatAddToFriends: OnParticipantCommand(command); return TRUE;
    case IDC_CHAT_CLOSE: OnCancel(); return TRUE;
    case IDC_CHAT_MINIMIZE: return TRUE;
    case IDC_CHAT_HELP:
        ShowHelpPage("textchat/index_text.htm");
        return TRUE;
    default: return VoSnappableDialogEx::OnCommand(wParam, lParam);
    }
}

BOOL CDialogSimpleChat::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == static_cast<UINT_PTR>(IDC_CHAT_PEOPLE) &&
        (header->code == NM_DBLCLK || header->code == NM_RCLICK)) {
        const auto* at = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        if (header->code == NM_DBLCLK) {
            OnParticipantDoubleClick();
        } else {
            // The action point is in the list's client coordinates, and the popup menu wants
            // screen ones.
            POINT screen = at->ptAction;
            ClientToScreen(people_.GetSafeHwnd(), &screen);
            ShowParticipantMenu(screen);
        }
        *result = 0;
        return TRUE;
    }
    return VoSnappableDialogEx::OnNotify(wParam, lParam, result);
}

LRESULT CDialogSimpleChat::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == OssaryWindowMessage()) {
        OnObserverUpdate(static_cast<int>(wParam), reinterpret_cast<CMessage*>(lParam));
        return 0;
    }
    switch (message) {
    case WM_CHAT_PUBLIC: {
        // The payload gets its owner before session_ is tested, here and in the cases below, so
        // one that comes without a session is freed all the same.
        std::unique_ptr<IrcChatMessage> m(reinterpret_cast<IrcChatMessage*>(wParam));
        if (m && session_) session_->OnLine(m->group, m->senderNick, m->text);
        return 0;
    }
    case WM_CHAT_WELCOME:
        if (session_) session_->OnWelcome();
        return 0;
    case WM_CHAT_ERROR: {
        std::unique_ptr<IrcErrorNotice> e(reinterpret_cast<IrcErrorNotice*>(wParam));
        // A missing notice still counts as an error and reaches the session with an empty text.
        if (session_) session_->OnError(e ? e->text : std::string());
        return 0;
    }
    case WM_CHAT_ENTERED:
    case WM_CHAT_LEFT: {
        // The nick is an array, so it needs the char[] form, which frees with delete[]. Both
        // messages share this path, and the last argument tells entering from leaving.
        std::unique_ptr<char[]> nick(reinterpret_cast<char*>(wParam));
        if (nick && session_) session_->OnEntered(static_cast<LONG>(lParam), nick.get(), message == WM_CHAT_ENTERED);
        return 0;
    }
    default: return VoSnappableDialogEx::WindowProc(message, wParam, lParam);
    }
}

} // namespace cordeline
