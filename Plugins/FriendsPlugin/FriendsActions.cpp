// The friends window's actions on friends: the send confirmation, paging,
// sending files (from the menu and by dropping them on a friend), new chats
// and invitations into open ones, joining a friend's game, the user
// information, history, add-friend and add-to-group windows; the requests of
// the client's command line and the lobby's web-game notices; removing
// friends and groups and renaming groups.
#include <algorithm>
#include <memory>
#include <string>
#include <strings.h>

#include "Brasswick/SafeFormat.h"
#include "FriendsPlugin/ChatSession.h"
#include "FriendsPlugin/DialogAddFriendToGroup.h"
#include "FriendsPlugin/DialogAddFriends.h"
#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/DialogHistory.h"
#include "FriendsPlugin/DialogSimpleChat.h"
#include "FriendsPlugin/FriendsCommandLine.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/Presence.h"
#include "FriendsPlugin/ProfileAccess.h"
#include "FriendsPlugin/StatusKeys.h"
#include "Limner/Limner.h"
#include "Limner/StatusPopup.h"
#include "Ossary/Messages.h"
#include "client/CTqNet.h"
#include "shell/DropFiles.h"

namespace cordeline {

namespace {

// The window whose join waits for the friend's session (one friends window a process).
CDialogFriends* joinWaiter = nullptr;

void JoinTimerProc(HWND popup, UINT, UINT_PTR id, DWORD)
{
    if (id != kTimerJoinGame) return;
    KillTimer(popup, id);
    if (joinWaiter) joinWaiter->OnJoinGameTimeout();
}

std::string Joined(const std::vector<CString>& names)
{
    std::string out;
    for (const CString& n : names) out += (out.empty() ? "" : ", ") + std::string(n.GetString());
    return out;
}

} // namespace

UINT AddChatUsersMessage()
{
    static const UINT m = RegisterWindowMessageA("{BC2AA565-3565-4d9d-B367-3CE73381AB43}");
    return m;
}

int CDialogFriends::Ask(const CString& text, UINT style)
{
    return DoMsgBox(text.GetString(), Text("General.AppName").GetString(), style, this);
}

void CDialogFriends::DeleteProfileKey(const char* section, const CString& key) const
{
    if (!extConfig_) return;
    ProfileBstr f(userConfigFile_.GetString()), s(section), k(key.GetString());
    extConfig_->DeleteConfigKeyEx(f.b, s.b, k.b);
}

CString CDialogFriends::StatusTextOf(uint32_t status) const
{
    if (status > static_cast<uint32_t>(kStatusCoreOnline)) return GetGameStatusText(status);
    return Text((std::string("DialogFriends.UserMenu.") + StatusMenuKey(status).GetString()).c_str());
}

// ---- the send confirmation ----

bool CDialogFriends::ConfirmSendToSelection(const char* key)
{
    if (ReadProfile("Profile", "Not-Confirm-Events", 0) != 0) return true;
    const bool single = tree_.GetSelectedCount() <= 1;
    for (HTREEITEM item = tree_.GetFirstSelectedItem(); item; item = tree_.GetNextSelectedItem(item)) {
        CFriendItem* f = FriendOf(item);
        if (!f) return true;
        const FriendEntry* e = f->GetEntry();
        if (e->GetGroup() == nonFriends_) continue;
        const uint32_t status = e->GetStatus();
        if (status == static_cast<uint32_t>(kStatusOnline) || (status >= 5000000 && status <= 5999999)) continue;
        const std::string statusText = StatusTextOf(status).GetString();
        const std::string question =
            single ? client::SafeFormat(Text(key).GetString(), {e->GetFriend().GetString(), statusText})
                   : client::SafeFormat(Text((std::string(key) + "Multiple").c_str()).GetString(), {statusText});
        if (Ask(CString(question.c_str()), MB_YESNO | MB_ICONQUESTION) != IDNO) return true;
        tree_.ClearSelection(1);
        // The walk goes on from this item, which is no longer selected.
        break;
    }
    return tree_.GetFirstSelectedItem() != nullptr;
}

// ---- pages, files, chats ----

void CDialogFriends::OnSendPage()
{
    if (!ConfirmSendToSelection("DialogFriends.General.PageConfirm")) return;
    std::vector<CString> names;
    for (HTREEITEM item = tree_.GetFirstSelectedItem(); item; item = tree_.GetNextSelectedItem(item))
        if (CFriendItem* f = FriendOf(item)) names.push_back(f->GetEntry()->GetFriend());
    OpenSendPage(names);
}

void CDialogFriends::OnSendPageToGroup()
{
    HTREEITEM group = tree_.GetSelectedItem();
    if (!GroupOf(group)) return;
    std::vector<CString> names;
    for (HTREEITEM c = tree_.GetChildItem(group); c; c = tree_.GetNextSiblingItem(c))
        if (CFriendItem* f = FriendOf(c)) names.push_back(f->GetEntry()->GetFriend());
    OpenSendPage(names);
}

void CDialogFriends::OnSendFile()
{
    if (!ConfirmSendToSelection("DialogSendFile.FileConfirm")) return;
    if (CFriendItem* f = FriendOf(tree_.GetSelectedItem())) OpenSendFile(f->GetEntry()->GetFriend());
}

void CDialogFriends::OnDropFiles(HDROP drop)
{
    POINT at{};
    DragQueryPoint(drop, &at);
    ClientToScreen(m_hWnd, &at);
    ScreenToClient(tree_.GetSafeHwnd(), &at);
    HTREEITEM item = tree_.HitTest(at);
    char path[1024] = {};
    const bool named = DragQueryFileA(drop, 0, path, sizeof path) > 0 && DragQueryFileA(drop, 0, nullptr, 0) < sizeof path;
    DragFinish(drop);
    if (!item || tree_.ItemHasChildren(item) || !named) return;
    CFriendItem* f = FriendOf(item);
    if (!f) return;
    tree_.SelectItem(item);
    if (!ConfirmSendToSelection("DialogSendFile.FileConfirm")) return;
    OpenSendFile(f->GetEntry()->GetFriend(), CString(path));
}

void CDialogFriends::OnNewChatRequest()
{
    if (!ConfirmSendToSelection("DialogFriends.General.ChatConfirm")) return;
    OpenChat(SelectedFriends());
}

void CDialogFriends::SendChatInvitation(CDialogSimpleChat& chat, const CString& nick)
{
    const CString id(std::to_string(chat.GetUniqueId()).c_str());
    Send(CMessagePeerChatReq(id, nick, userName_, id, chat.Session()->Password()));
    chat.AddPendingInvitee(nick);
}

void CDialogFriends::InviteToChatSession(int number)
{
    if (number < 0 || number > kMaxInviteSession) return;
    if (!ConfirmSendToSelection("DialogFriends.General.ChatConfirm")) return;
    auto* chat = static_cast<CDialogSimpleChat*>(ChatSessionTable::Get().Find(number));
    if (!chat || !chat->Session()) return;
    for (HTREEITEM item = tree_.GetFirstSelectedItem(); item; item = tree_.GetNextSelectedItem(item))
        if (CFriendItem* f = FriendOf(item)) SendChatInvitation(*chat, f->GetEntry()->GetFriend());
}

// ---- joining a friend's game ----

void CDialogFriends::OnJoinGame()
{
    CFriendItem* f = FriendOf(tree_.GetFirstSelectedItem());
    if (!f) return;
    const CString nick = f->GetEntry()->GetFriend();
    const uint32_t status = f->GetEntry()->GetStatus();
    GameInfo info;
    const bool known = IsGameStatus(status) && games_ && SUCCEEDED(games_->GetGameInfoID(GameIdFromStatus(status), &info));
    if (known && info.gameType == 4) {
        webGameId_ = GameIdFromStatus(status);
        webGamePlayer_ = nick;
    } else if (HWND bar = FindWindowA("DmButtonbar v4", nullptr)) {
        HMENU menu = LoadMenuA(ResourceModule(), MAKEINTRESOURCEA(IDR_JOIN_MENU));
        HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
        if (popup) {
            RemoveMenu(popup, 0, MF_BYPOSITION);
            SendMessageA(bar, WM_APP_BUTTONBAR_FILL, reinterpret_cast<WPARAM>("{3FB50047-738F-11D4-A39E-0001023B4289}"),
                         reinterpret_cast<LPARAM>(popup));
            joinKey_ = GetMenuItemCount(popup) > 0 ? static_cast<int>(GetMenuItemID(popup, 0)) : -1;
            joinPending_ = 1;
        }
        if (menu) DestroyMenu(menu);
    }
    joinWaiter = this;
    CStatusPopupManager* popup = GetStatusPopupManager();
    popup->Show(Text("DialogFriends.General.GettingFriendGameInfo").GetString(), false, false, this, kJoinPopupId,
                kTimerJoinGame, kJoinTimeoutMs, &JoinTimerProc, ResourceModule());
    popup->SetWaitCursor(true);
    Send(CMessageTqNetOutFriendsGetSession(nick));
}

void CDialogFriends::OnJoinGameTimeout()
{
    CStatusPopupManager* popup = GetStatusPopupManager();
    popup->SetText(Text("DialogFriends.General.GettingFriendGameInfoFail").GetString());
    popup->SetWaitCursor(false);
    popup->ShowCancel(false);
    popup->ShowClose(true);
    popup->StopAnimation();
    if (HWND w = popup->GetPopupWindow()) KillTimer(w, kTimerJoinGame);
    webGameId_ = -1;
    webGamePlayer_ = CString();
    joinPending_ = 0;
    joinKey_ = -1;
}

LRESULT CDialogFriends::OnStatusPopupCancel(UINT id)
{
    // Only the web game is forgotten: a join through the button bar stays pending.
    if (id == kJoinPopupId) webGameId_ = -1;
    return 0;
}

// ---- information, history, adding friends ----

void CDialogFriends::OnFriendUserInfo()
{
    if (CFriendItem* f = FriendOf(tree_.GetSelectedItem())) OpenUserInfo(f->GetEntry()->GetFriend());
}

void CDialogFriends::OnMyUserInfo() { OpenUserInfo(userName_); }

void CDialogFriends::OnUserHistory()
{
    std::vector<CString> names;
    {
        std::lock_guard lk(itemsLock_);
        for (HTREEITEM g = tree_.GetRootItem(); g; g = tree_.GetNextSiblingItem(g))
            for (HTREEITEM c = tree_.GetChildItem(g); c; c = tree_.GetNextSiblingItem(c))
                if (CFriendItem* f = FriendOf(c)) names.push_back(f->GetEntry()->GetFriend());
    }
    names.push_back(userName_);
    OpenHistory(names);
}

// The friend menu's History: the events of the selected friends.
void CDialogFriends::OnFriendHistory()
{
    std::vector<CString> names;
    {
        std::lock_guard lk(itemsLock_);
        for (HTREEITEM i = tree_.GetFirstSelectedItem(); i; i = tree_.GetNextSelectedItem(i))
            if (CFriendItem* f = FriendOf(i)) names.push_back(f->GetEntry()->GetFriend());
    }
    if (!names.empty()) OpenHistory(names);
}

void CDialogFriends::OpenHistory(const std::vector<CString>& names)
{
    if (history_ && history_->GetSafeHwnd()) history_->DestroyWindow();
    history_ = std::make_unique<::CDialogHistory>(nullptr, true);
    history_->SetFriends(names);
    if (windowHook_) windowHook_(*history_);
    if (!history_->Create(IDD_HISTORY, this)) {
        history_.reset();
        return;
    }
    ShowWindow(history_->GetSafeHwnd(), SW_SHOW);
}

void CDialogFriends::OnAddNewFriend()
{
    std::lock_guard lk(itemsLock_);
    if (HWND open = FindWindowA(nullptr, Text("DialogAddFriends.General.Title").GetString())) {
        SetFocus(open);
        return;
    }
    std::vector<CString> groups;
    CollectGroupNames(groups, true);
    auto* search = new CDialogAddFriends(nullptr);
    search->SetGroupNames(groups);
    search->SetFriendsWindow(this);
    search->SetOwnName(userName_);
    search->SetSender(send_);
    search->SetWindowHook(windowHook_);
    if (windowHook_) windowHook_(*search);
    if (!search->Create(IDD_ADD_FRIENDS, this)) {
        delete search;
        return;
    }
    ShowWindow(search->GetSafeHwnd(), SW_SHOW);
}

void CDialogFriends::OnAddToFriends() { OpenAddToGroup({}); }

void CDialogFriends::OpenAddToGroup(std::vector<std::pair<CString, LONG>> friends)
{
    std::vector<CString> groups;
    {
        std::lock_guard lk(itemsLock_);
        CollectGroupNames(groups, false);
        if (friends.empty()) {
            HTREEITEM item = tree_.GetSelectedItem();
            CFriendItem* f = FriendOf(item);
            if (!f) return;
            friends.emplace_back(f->GetEntry()->GetFriend(), static_cast<LONG>(f->GetEntry()->GetOptions()));
            DeleteFriendItem(item);
        }
    }
    // Modal: the window owns nothing that outlives it.
    CDialogAddFriendToGroup add(this);
    std::vector<CDialogAddFriendToGroup::Friend> list;
    for (const auto& [name, options] : friends) list.push_back({name, options});
    add.SetFriends(list);
    add.SetGroupNames(groups);
    add.SetSender(send_);
    if (windowHook_) windowHook_(add);
    add.DoModal();
}

void CDialogFriends::OnAddToNewGroup()
{
    std::vector<CString> groups;
    std::vector<CDialogAddFriendToGroup::Friend> list;
    {
        std::lock_guard lk(itemsLock_);
        CollectGroupNames(groups, false);
        for (HTREEITEM item = tree_.GetFirstSelectedItem(); item; item = tree_.GetNextSelectedItem(item))
            if (CFriendItem* f = FriendOf(item))
                list.push_back({f->GetEntry()->GetFriend(), static_cast<LONG>(f->GetEntry()->GetOptions())});
    }
    if (list.empty()) return;
    CDialogAddFriendToGroup add(this);
    add.SetFriends(list);
    add.SetGroupNames(groups);
    add.SetChangeMode(true);
    add.SetSender(send_);
    if (windowHook_) windowHook_(add);
    add.DoModal();
}

void CDialogFriends::OnAddChatUsersAsFriends(const std::vector<CString>* names)
{
    if (!names) return;
    std::vector<std::pair<CString, LONG>> friends;
    for (const CString& n : *names)
        if (IsServiceName(n)) friends.emplace_back(n, 3);
    if (!friends.empty()) OpenAddToGroup(std::move(friends));
}

void CDialogFriends::OnTreeDefaultAction()
{
    HTREEITEM item = tree_.GetFirstSelectedItem();
    if (CFriendItem* f = FriendOf(item)) {
        CMessageQueue* q = f->GetEntry()->GetQueue();
        if (q && q->GetNextMessageType() != 0) OpenNextFriendEvent(false);
        else OnSendPage();
    } else if (GroupOf(item)) {
        SetTimer(m_hWnd, kTimerGroupRedraw, 50, nullptr);
    }
}

// ---- the command line and web games ----

void CDialogFriends::OnCommandLineSwitch(const CString& name, const CString& value)
{
    if (switches_) switches_(name, value);
    HandleCommandLineSwitch(name, value);
}

void CDialogFriends::HandleCommandLineSwitch(const CString& name, const CString& argument)
{
    if (name == "af") {
        AddFriendsFromText(argument);
        return;
    }
    if (name != "sp" && name != "cr" && name != "sf" && name != "ui") return;
    const std::vector<CString> names = SwitchNames(argument);
    // Another program asked: without a name it may have, nothing opens.
    if (names.empty()) return;
    if (name == "sp") {
        OpenSendPage(names);
    } else if (name == "cr") {
        // Invitations go out in the user's name: he is asked first.
        const std::string question = client::SafeFormat(
            Text("DialogFriends.General.CommandLineChatConfirm").GetString(), {Joined(names)});
        if (Ask(CString(question.c_str()), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        if (CDialogSimpleChat* chat = OpenChat(names)) ShowWindow(chat->GetSafeHwnd(), SW_SHOW);
    } else if (name == "sf") {
        OpenSendFile(names.front());
    } else {
        OpenUserInfo(names.front());
    }
}

bool CDialogFriends::IsFriendInGroup(const CString& nick, const CString& group) const
{
    HTREEITEM item = FindFriendItem(nick);
    return item && FriendOf(item) && tree_.GetItemText(tree_.GetParentItem(item)) == group;
}

void CDialogFriends::AddFriendsFromText(const CString& argument)
{
    const std::vector<CString> names = SwitchNames(argument);
    CString group;
    if (names.empty() || !SwitchGroup(argument, group)) return;
    // Friendship requests go out in the user's name: he is asked first.
    const std::string question = client::SafeFormat(
        Text("DialogFriends.General.CommandLineAddConfirm").GetString(), {Joined(names), group.GetString()});
    if (Ask(CString(question.c_str()), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    const LONG options = TqNetInstance()->GetMaskValue(0) | TqNetInstance()->GetMaskValue(1);
    for (const CString& n : names) {
        if (IsFriendInGroup(n, group)) {
            const std::string text = client::SafeFormat(
                Text("DialogAddFriendToGroup.General.AddFriendToSameGroup").GetString(), {n.GetString()});
            Ask(CString(text.c_str()), MB_ICONHAND);
            continue;
        }
        if (n == userName_) continue;
        if (FindFriendItem(n)) Send(CMessageTqNetOutFriendsChangePlayer(n, group, options));
        else Send(CMessageTqNetOutFriendsAddFriend(n, group, options));
    }
}

void CDialogFriends::OnWebGameNotice(const CString& text, bool started)
{
    if (!started) {
        SetOwnStatus(CurrentStatus(), false);
        webGameId_ = -1;
        return;
    }
    const int32_t id = WebGameIdOf(text);
    GameInfo info;
    if (id == 0 || !games_ || FAILED(games_->GetGameInfoID(id, &info)) || info.gameType != 4) return;
    if (webGameId_ != -1 && webGameId_ == id) return;
    webGameId_ = id;
    SetOwnStatus(id + 1000000, true);
}

// ---- removing friends and groups, renaming groups ----

void CDialogFriends::RemoveFriendFromTree(HTREEITEM item)
{
    HTREEITEM parent = tree_.GetParentItem(item);
    CGroupItem* g = GroupOf(parent);
    const CString group = g ? g->GetGroupName() : CString();
    DeleteFriendItem(item);
    // The group went with its last friend.
    if (g && !FindGroupItem(group)) DeleteProfileKey("Groups", GroupKey(group));
}

// The service forgets the friend, his notices go, and he leaves the tree.
void CDialogFriends::RemoveFriend(HTREEITEM item)
{
    CFriendItem* f = FriendOf(item);
    if (!f) return;
    const CString nick = f->GetEntry()->GetFriend();
    Send(CMessageTqNetOutFriendsDelFriend(nick));
    SendMessageA(m_hWnd, FriendsMessages::Get().removeUserNotices, reinterpret_cast<WPARAM>(&nick), 0);
    RemoveFriendFromTree(item);
}

void CDialogFriends::OnRemoveUser()
{
    HTREEITEM first = tree_.GetFirstSelectedItem();
    CFriendItem* f = FriendOf(first);
    if (!f) return;
    if (tree_.GetSelectedCount() <= 1) {
        const CString nick = f->GetEntry()->GetFriend();
        const std::string q =
            client::SafeFormat(Text("DialogFriends.General.RemoveUserConfirm").GetString(), {nick.GetString()});
        if (Ask(CString(q.c_str()), MB_YESNO | MB_ICONQUESTION) == IDNO) return;
        RemoveFriend(first);
        return;
    }
    // This question's caption is the key "AppName".
    if (DoMsgBox(Text("DialogFriends.General.RemoveMultipleUserConfirm").GetString(), Text("AppName").GetString(),
                 MB_YESNO | MB_ICONQUESTION, this) == IDNO)
        return;
    for (HTREEITEM item = first; item;) {
        HTREEITEM next = tree_.GetNextSelectedItem(item);
        RemoveFriend(item);
        item = next;
    }
}

void CDialogFriends::OnRemoveGroup()
{
    HTREEITEM group = tree_.GetFirstSelectedItem();
    CGroupItem* g = GroupOf(group);
    if (!g) return;
    const CString name = g->GetGroupName();
    const std::string q = client::SafeFormat(Text("DialogFriends.General.RemoveGroupConfirm").GetString(), {name.GetString()});
    if (Ask(CString(q.c_str()), MB_YESNO | MB_ICONQUESTION) == IDNO) return;
    if (!tree_.ItemHasChildren(group)) return;
    for (HTREEITEM c = tree_.GetChildItem(group); c && FindGroupItem(name);) {
        HTREEITEM next = tree_.GetNextSiblingItem(c);
        RemoveFriend(c);
        c = next;
    }
    if (HTREEITEM left = FindGroupItem(name)) {
        delete reinterpret_cast<CFriendTreeItem*>(tree_.GetItemData(left));
        tree_.SetItemData(left, 0);
        tree_.DeleteItem(left);
        DeleteProfileKey("Groups", GroupKey(name));
    }
}

LRESULT CDialogFriends::GroupEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CDialogFriends*>(GetWindowLongPtrA(edit, GWLP_USERDATA));
    if (!self) return DefWindowProcA(edit, message, wParam, lParam);
    WNDPROC original = self->groupEditProc_;
    if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        char text[64] = {};
        ::GetWindowTextA(edit, text, sizeof text);
        const CString name(text);
        self->OnGroupLabelEditEnd(wParam == VK_RETURN ? &name : nullptr);
        return 0;
    }
    if (message == WM_KILLFOCUS && self->groupEdit_ == edit) {
        char text[64] = {};
        ::GetWindowTextA(edit, text, sizeof text);
        const CString name(text);
        const LRESULT r = (original ? original(edit, message, wParam, lParam) : DefWindowProcA(edit, message, wParam, lParam));
        self->OnGroupLabelEditEnd(&name);
        return r;
    }
    return (original ? original(edit, message, wParam, lParam) : DefWindowProcA(edit, message, wParam, lParam));
}

void CDialogFriends::OnRenameGroup()
{
    HTREEITEM item = tree_.GetFirstSelectedItem();
    CGroupItem* g = GroupOf(item);
    if (!g || groupEdit_ || tree_.GetItemText(item) == nonFriends_) return;
    RECT row{};
    if (!tree_.GetItemRect(item, row)) return;
    RECT client{};
    GetClientRect(tree_.GetSafeHwnd(), &client);
    // The tree has no label editor of its own: an edit over the group's row
    // takes the new name.
    groupEdit_ = CreateWindowExA(0, "EDIT", g->GetGroupName().GetString(),
                                 WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_WANTRETURN,
                                 row.left, row.top, client.right - client.left,
                                 row.bottom - row.top + 2, tree_.GetSafeHwnd(), nullptr, nullptr, nullptr);
    if (!groupEdit_) return;
    DeleteProfileKey("Groups", GroupKey(g->GetGroupName()));
    tree_.SetItemText(item, "");
    renamed_ = item;
    oldGroupName_ = g->GetGroupName();
    SendMessageA(groupEdit_, EM_LIMITTEXT, kGroupLimit, 0);
    SetWindowLongPtrA(groupEdit_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    groupEditProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(groupEdit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CDialogFriends::GroupEditProc)));
    SetFocus(groupEdit_);
    SendMessageA(groupEdit_, EM_SETSEL, 0, -1);
}

void CDialogFriends::OnGroupLabelEditEnd(const CString* text)
{
    HWND edit = groupEdit_;
    HTREEITEM item = renamed_;
    const CString old = oldGroupName_;
    groupEdit_ = nullptr;
    renamed_ = nullptr;
    oldGroupName_ = CString();
    if (edit) {
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(groupEditProc_));
        SetWindowLongPtrA(edit, GWLP_USERDATA, 0);
        ::DestroyWindow(edit);
    }
    CGroupItem* g = GroupOf(item);
    if (!g) return;
    auto restore = [&] { tree_.SetItemText(item, g->GetGroupName().GetString()); };
    if (!text) {
        restore();
        return;
    }
    const CString name = *text;
    for (HTREEITEM root = tree_.GetRootItem(); root; root = tree_.GetNextSiblingItem(root))
        if (root != item && tree_.GetItemText(root) == name) {
            DoMsgBox(Text("DialogFriends.Error.EditGroupNameDuplicate").GetString(),
                     Text("General.AppName").GetString(), MB_ICONEXCLAMATION, this);
            restore();
            return;
        }
    // The non-friends group's name is kept for the strangers.
    if (name.IsEmpty() || name.GetLength() > kGroupLimit || name == old || name == nonFriends_ ||
        !IsServiceGroupName(name)) {
        restore();
        return;
    }
    // A new group object: the record's name is fixed at its making.
    auto* renamed = new CGroupItem(0, name);
    delete g;
    tree_.SetItemData(item, reinterpret_cast<LPARAM>(renamed));
    tree_.SetItemText(item, name.GetString());
    for (HTREEITEM c = tree_.GetChildItem(item); c; c = tree_.GetNextSiblingItem(c))
        if (CFriendItem* f = FriendOf(c)) {
            f->GetEntry()->SetGroup(name);
            Send(CMessageTqNetOutFriendsChangePlayer(f->GetEntry()->GetFriend(), name,
                                                     static_cast<LONG>(f->GetEntry()->GetOptions())));
        }
    const LONG sort = ReadProfile("Profile", CString("SortUsersType") + GroupKey(old), 256);
    SaveUsersSortType(sort, name);
    DeleteProfileKey("Profile", CString("SortUsersType") + GroupKey(old));
    usersSort_.erase(old);
}

} // namespace cordeline
