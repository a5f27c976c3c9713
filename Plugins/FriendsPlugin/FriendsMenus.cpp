// The friends window's menus: the friend menu (211) and the group menu (215)
// of the tree, the change-status (3028) and my-information (3035) menus of
// their buttons, and the per-friend option toggles of the friend menu.
#include <memory>
#include <string>

#include "Brasswick/SafeFormat.h"
#include "FriendsPlugin/ChatSession.h"
#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/Presence.h"
#include "Ossary/Messages.h"
#include "Limner/Limner.h"
#include "Polyvar/VoTranslator.h"
#include "client/CTqNet.h"

namespace cordeline {

namespace {

// Turns an option number from 0 to 4 into its bit. The numbers follow the order of the command
// list in BuildFriendMenu: pages, files, automatic files, invisible, away.
uint32_t Mask(int index) { return static_cast<uint32_t>(TqNetInstance()->GetMaskValue(index)); }

// A friend in a session of a ranges 3 and 4 game, or only in the client.
bool IsInOtherProgram(uint32_t status) { return status == kStatusCoreOnline || IsRange3Status(status) || IsRange4Status(status); }

// MF_BYCOMMAND also searches submenus, so callers can pass the top menu for an item that sits
// deeper.
void Enable(HMENU menu, UINT command, bool on) { EnableMenuItem(menu, command, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); }
void Check(HMENU menu, UINT command, bool on) { CheckMenuItem(menu, command, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); }
bool IsChecked(HMENU menu, UINT command) { return (GetMenuState(menu, command, MF_BYCOMMAND) & MF_CHECKED) != 0; }

CString MenuLanguage() { return GetTranslator(ResourceModule())->GetLanguage(); }

} // namespace

// The window has to be in the foreground first, or a click outside the menu would not close it.
// With TPM_RIGHTBUTTON either mouse button can choose an item.
void CDialogFriends::TrackMenu(HMENU popup, POINT screen, bool leftButton)
{
    SetForegroundWindow(m_hWnd);
    const UINT flags = TPM_LEFTALIGN | (leftButton ? TPM_LEFTBUTTON : TPM_RIGHTBUTTON);
    if (itemMenu_) itemMenu_->TrackPopupMenu(popup, flags, screen.x, screen.y, this);
}

// The menu object belongs to this call and itemMenu_ only borrows it, so the pointer is cleared
// again before the menu is destroyed. The build methods set it to null when their menu cannot be
// loaded, and then nothing is shown.
void CDialogFriends::ShowTreeItemMenu(HTREEITEM item, POINT screen)
{
    if (!item) return;
    std::unique_ptr<VoMenu> menu = std::make_unique<VoMenu>(ResourceModule());
    itemMenu_ = menu.get();
    if (FriendOf(item)) BuildFriendMenu(item);
    else if (GroupOf(item)) BuildGroupMenu(item);
    else itemMenu_ = nullptr;
    if (itemMenu_ && itemMenu_->GetSafeHmenu())
        TrackMenu(itemMenu_->GetSubMenu(0), screen, tree_.IsLeftClickContextMenu());
    itemMenu_ = nullptr;
}

// Needs itemMenu_ set and `item` to be a friend row. Ticks and greying follow this one friend,
// even when several are selected and the option commands will act on all of them.
void CDialogFriends::BuildFriendMenu(HTREEITEM item)
{
    // A selection of two or more rows is kept, so that a command can reach all of them. Otherwise
    // the clicked row becomes the selection.
    if (tree_.GetSelectedCount() < 2) {
        tree_.ClearSelection();
        tree_.SelectItem(item);
    }
    if (!itemMenu_->LoadODMenu(IDR_FRIEND_MENU, "DialogFriends.FriendsMenu", MenuLanguage())) {
        itemMenu_ = nullptr;
        return;
    }
    const FriendEntry* entry = FriendOf(item)->GetEntry();
    const uint32_t status = entry->GetStatus();
    HMENU top = itemMenu_->GetSubMenu(0);
    // The friend menu never offers e-mail.
    itemMenu_->RemoveMenu(kCmdFriendSendEmail, MF_BYCOMMAND);

    // The title row is found by its translated text, and that text is then replaced by the
    // friend's name. The status picture is left out when the status has no tile.
    const int title = itemMenu_->FindMenuPos(Text("DialogFriends.FriendsMenu.MenuFriendsTitle").GetString(), top);
    if (title >= 0) {
        itemMenu_->SetMenuItemData(top, title, entry->GetFriend().GetString());
        if (auto tile = statusImages_.find(status); tile != statusImages_.end())
            itemMenu_->SetMenuItemTileId(top, title, tile->second);
    }

    // The open chats, to invite the friend into.
    const CString newChat = Text("DialogFriends.FriendsMenu.MenuFriendsNewChatRequest");
    HMENU chats = nullptr;
    // The chat submenu is known by the text of its first entry, not by a fixed position, and the
    // search ends at the first match.
    for (int i = 0; i < GetMenuItemCount(top) && !chats; ++i)
        if (HMENU sub = GetSubMenu(top, i); sub && GetMenuItemCount(sub) > 0 && itemMenu_->GetMenuItemData(sub, 0) == newChat)
            chats = sub;
    if (chats) {
        const std::vector<int> numbers = ChatSessionTable::Get().Numbers();
        // An entry without command or text sets the open chats apart, and is added only when there
        // is a chat to list.
        if (!numbers.empty()) itemMenu_->AppendODMenu(chats, MF_OWNERDRAW, 0, "", "", TRUE);
        const bool grey = status == kStatusOffline || status == kStatusCoreOnline || IsGameStatus(status);
        const std::string format = Text("DialogFriends.FriendsMenu.MenuFriendsChatSessionItem").GetString();
        for (int n : numbers) {
            // Numbers past the reserved commands are not offered.
            if (n <= 0 || n > kMaxInviteSession) continue;
            // The session number is carried in the command id: session 3 becomes
            // kCmdChatSessionBase + 3. The range check above keeps the ids between base + 1 and
            // base + kMaxInviteSession.
            const UINT command = kCmdChatSessionBase + static_cast<UINT>(n);
            itemMenu_->AppendODMenu(chats, MF_OWNERDRAW, command, "", client::SafeFormat(format, {n}).c_str(), TRUE);
            Enable(chats, command, !grey);
        }
    }

    Enable(top, kCmdJoinGame, IsOpenGameStatus(status) || IsPlayingGameStatus(status));
    CMessageQueue* queue = entry->GetQueue();
    // The queue may be null, and a next message type of 0 means that nothing is waiting.
    Enable(top, kCmdFriendIncoming, queue && queue->GetNextMessageType() != 0 && !IsInOtherProgram(status));
    Enable(top, kCmdFriendSendPage, true);
    const bool reachable = status != kStatusOffline && !IsInOtherProgram(status);
    Enable(top, kCmdFriendNewChat, reachable);
    Enable(top, kCmdFriendSendFile, reachable);
    // Has to follow the lines above, because it greys the send-file command again that a reachable
    // friend has just been given.
    if (tree_.GetSelectedCount() > 1)
        for (UINT command : {kCmdFriendSendFile, kCmdFriendUserInfo, kCmdFriendMultiGrey}) Enable(top, command, false);

    // Friends in a real group get ticks from their option bits. People in the nonFriends_ group
    // have no options to change and are offered to be added instead.
    if (entry->GetGroup() != nonFriends_) {
        const UINT commands[] = {kCmdAcceptPages, kCmdAcceptFiles, kCmdAutoFiles, kCmdAppearInvisible, kCmdAppearAway};
        for (int i = 0; i < 5; ++i) {
            Check(top, commands[i], (entry->GetOptions() & Mask(i)) != 0);
            Enable(top, commands[i], true);
        }
        // Automatic files depends on accepting files: without that tick it is shown unticked and
        // greyed, even if its own bit is set.
        if (!IsChecked(top, kCmdAcceptFiles)) {
            Check(top, kCmdAutoFiles, false);
            Enable(top, kCmdAutoFiles, false);
        }
        Check(top, kCmdAddToFriends, false);
        Enable(top, kCmdAddToFriends, false);
    } else {
        for (UINT command : {kCmdAcceptPages, kCmdAcceptFiles, kCmdAutoFiles, kCmdAppearInvisible, kCmdAppearAway}) {
            Check(top, command, false);
            Enable(top, command, false);
        }
        Check(top, kCmdAddToFriends, false);
        Enable(top, kCmdAddToFriends, true);
        Check(top, kCmdAddToNewGroup, false);
        Enable(top, kCmdAddToNewGroup, false);
    }
    // Comes last because it overrides both branches above: for these friends adding to the list is
    // greyed and adding to a new group is offered, whatever group they are in.
    if (IsInOtherProgram(status)) {
        Check(top, kCmdAddToFriends, false);
        Enable(top, kCmdAddToFriends, false);
        Check(top, kCmdAddToNewGroup, false);
        Enable(top, kCmdAddToNewGroup, true);
    }
}

// Selects the group first, since the rename check below and the sort command read the selection
// and not `item`.
void CDialogFriends::BuildGroupMenu(HTREEITEM item)
{
    tree_.SelectItem(item);
    if (!itemMenu_->LoadODMenu(IDR_GROUP_MENU, "DialogFriends.FriendGroupMenu", MenuLanguage())) {
        itemMenu_ = nullptr;
        return;
    }
    HMENU top = itemMenu_->GetSubMenu(0);
    Enable(top, kCmdGroupSendPage, true);
    Enable(top, kCmdRemoveGroup, true);
    HTREEITEM first = tree_.GetFirstSelectedItem();
    // The nonFriends_ group cannot be renamed. With nothing selected the command stays enabled.
    Enable(top, kCmdRenameGroup, !first || tree_.GetItemText(first) != nonFriends_);
    // Without a stored value the sort counts as 256, by name. 512 is by status, and another number
    // would tick neither entry.
    const LONG sort = ReadProfile("Profile", CString("SortUsersType") + GroupKey(GroupOf(item)->GetGroupName()), 256);
    Check(top, kCmdSortByName, sort == 256);
    Check(top, kCmdSortByStatus, sort == 512);
}

void CDialogFriends::OnChangeStatusButton()
{
    POINT at{};
    GetCursorPos(&at);
    VoMenu menu(ResourceModule());
    if (!menu.LoadODMenu(IDR_STATUS_MENU, "DialogFriends.UserMenu", MenuLanguage())) return;
    if (!MayUseObraMood(userName_)) menu.RemoveMenu(kCmdMood46, MF_BYCOMMAND);
    HMENU top = menu.GetSubMenu(0);
    const int32_t status = CurrentStatus();
    // Codes above kStatusCoreOnline cannot be changed by hand, so the four choices are greyed and
    // none is ticked.
    if (status > kStatusCoreOnline) {
        for (UINT command : {kCmdStatusOnline, kCmdStatusAway, kCmdStatusBrb, kCmdStatusInvisible}) Enable(top, command, false);
    } else {
        // A status outside these four gives 0, which leaves the menu without a tick.
        const UINT checked = status == kStatusOnline ? kCmdStatusOnline
                             : status == kStatusBrb  ? kCmdStatusBrb
                             : status == kStatusAway ? kCmdStatusAway
                             : status == kStatusInvisible ? kCmdStatusInvisible : 0;
        if (checked) Check(top, checked, true);
    }
    const int32_t mood = CurrentMood();
    // The range check protects the index into moodCommandIds_.
    if (mood >= 0 && mood < kMoodCount) Check(top, moodCommandIds_[mood], true);
    // The moods are many: a typed letter finds one by the language's alphabet.
    for (int i = 0; i < GetMenuItemCount(top); ++i)
        if (HMENU sub = ::GetSubMenu(top, i); sub && GetMenuItemID(sub, 0) == moodCommandIds_[0]) {
            // The mood submenu is recognised by its first item being the first mood command.
            menu.SetAlphabetOrder(sub, Text("General.AlphabetOrder").GetString());
            menu.SetAlphabetValues(sub, Text("General.AlphabetValues").GetString());
        }
    tree_.ClearSelection();
    SetForegroundWindow(m_hWnd);
    menu.TrackPopupMenu(top, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
    // The empty message makes the window's queue run once after the menu closes; without it the
    // next menu may vanish as soon as it opens.
    PostMessageA(m_hWnd, WM_NULL, 0, 0);
}

// Uses the same "DialogFriends.UserMenu" texts as the status menu, with its own template.
void CDialogFriends::OnMyInformationButton()
{
    POINT at{};
    GetCursorPos(&at);
    VoMenu menu(ResourceModule());
    if (!menu.LoadODMenu(IDR_MYINFO_MENU, "DialogFriends.UserMenu", MenuLanguage())) return;
    menu.TrackPopupMenu(menu.GetSubMenu(0), TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
    PostMessageA(m_hWnd, WM_NULL, 0, 0);
}

// Flips one option for each selected friend; group rows are skipped. clearFirst and addFirst count
// only as zero or not zero. As each friend's own bit is flipped, a mixed selection stays mixed.
void CDialogFriends::ToggleOptionWalk(int index, uint32_t clearFirst, uint32_t addFirst)
{
    const uint32_t files = Mask(1), automatic = Mask(2);
    for (HTREEITEM item = tree_.GetFirstSelectedItem(); item; item = tree_.GetNextSelectedItem(item)) {
        CFriendItem* f = FriendOf(item);
        if (!f) continue;
        FriendEntry* e = f->GetEntry();
        uint32_t options = e->GetOptions();
        // For accept files: with files and automatic both on, automatic is cleared here and the
        // flip below clears files, so both end up off.
        if (clearFirst && (options & automatic) && (options & files)) options &= ~automatic;
        // For automatic files: with both off, files is set here and the flip below sets automatic,
        // so both end up on.
        if (addFirst && !(options & automatic) && !(options & files)) options |= files;
        options ^= Mask(index);
        e->SetOptions(options);
        // The message carries the friend's whole option word, not just the changed bit. The local
        // record is already updated and waits for no answer.
        Send(CMessageTqNetOutFriendsChangePlayer(e->GetFriend(), e->GetGroup(), static_cast<LONG>(options)));
    }
}

void CDialogFriends::ToggleFriendOption(int index) { ToggleOptionWalk(index, 0, 0); }
void CDialogFriends::OnAcceptFiles() { ToggleOptionWalk(1, 1, 0); }
void CDialogFriends::OnAutoFiles() { ToggleOptionWalk(2, 0, 1); }

// Invisible and away exclude each other. If the selected friend has away set, it is toggled off
// first, so two change messages go out for that friend instead of one.
void CDialogFriends::OnAppearInvisible()
{
    CFriendItem* f = FriendOf(tree_.GetSelectedItem());
    if (!f) return;
    if (f->GetEntry()->GetOptions() & Mask(4)) ToggleFriendOption(4);
    ToggleFriendOption(3);
}

// The mirror of OnAppearInvisible: bit 3 is taken off before bit 4 is flipped.
void CDialogFriends::OnAppearAway()
{
    CFriendItem* f = FriendOf(tree_.GetSelectedItem());
    if (!f) return;
    if (f->GetEntry()->GetOptions() & Mask(3)) ToggleFriendOption(3);
    ToggleFriendOption(4);
}

} // namespace cordeline
