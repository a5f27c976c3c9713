// The friends window's tree: groups as root items, friends as their
// children, each with its record as item data; finding, sorting, dragging,
// the groups' open state and the images of the rows.
#include <algorithm>
#include <strings.h>

#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/Presence.h"
#include "Limner/Limner.h"
#include "Ossary/Messages.h"
#include "client/CTqNet.h"

namespace cordeline {

namespace {
// These two numbers are what the profile stores, and BuildGroupMenu compares with the same values
// as plain literals, so they must change together.
constexpr LONG kSortByName = 256;
constexpr LONG kSortByStatus = 512;
// Options of a new friend: pages and files accepted.
constexpr LONG kDefaultOptions = 3;

// The tree passes the item data of two rows. A row without a record or one that is not a friend
// compares as equal. Case is ignored, so "anna" comes before "Bob".
int CompareByName(LPARAM a, LPARAM b, LPARAM)
{
    auto* x = reinterpret_cast<CFriendTreeItem*>(a);
    auto* y = reinterpret_cast<CFriendTreeItem*>(b);
    if (!x || !y || x->GetKind() != CFriendTreeItem::Friend || y->GetKind() != CFriendTreeItem::Friend) return 0;
    return strcasecmp(static_cast<CFriendItem*>(x)->GetEntry()->GetFriend().GetString(),
                      static_cast<CFriendItem*>(y)->GetEntry()->GetFriend().GetString());
}

int CompareByStatus(LPARAM a, LPARAM b, LPARAM)
{
    auto* x = reinterpret_cast<CFriendTreeItem*>(a);
    auto* y = reinterpret_cast<CFriendTreeItem*>(b);
    if (!x || !y || x->GetKind() != CFriendTreeItem::Friend || y->GetKind() != CFriendTreeItem::Friend) return 0;
    // The order itself comes from CompareFriendsByStatus, which takes the codes as signed numbers.
    return CompareFriendsByStatus(static_cast<int32_t>(static_cast<CFriendItem*>(x)->GetEntry()->GetStatus()),
                                  static_cast<int32_t>(static_cast<CFriendItem*>(y)->GetEntry()->GetStatus()));
}
} // namespace

// The item data is an untyped pointer, so the record's kind decides whether the cast is allowed.
// Null comes back for a null item, a group or a row whose record was taken away. Records are
// stored as derived pointers and read back as CFriendTreeItem, so that base has to stay at the
// start of the object.
CFriendItem* CDialogFriends::FriendOf(HTREEITEM item) const
{
    if (!item) return nullptr;
    auto* data = reinterpret_cast<CFriendTreeItem*>(tree_.GetItemData(item));
    return data && data->GetKind() == CFriendTreeItem::Friend ? static_cast<CFriendItem*>(data) : nullptr;
}

// The counterpart of FriendOf, with the same rules for group rows.
CGroupItem* CDialogFriends::GroupOf(HTREEITEM item) const
{
    if (!item) return nullptr;
    auto* data = reinterpret_cast<CFriendTreeItem*>(tree_.GetItemData(item));
    return data && data->GetKind() == CFriendTreeItem::Group ? static_cast<CGroupItem*>(data) : nullptr;
}

HTREEITEM CDialogFriends::FindFriendItem(const CString& name) const
{
    // Exactly: every name arrives in the service's own spelling.
    auto at = friendIndex_.find(name);
    // An index entry counts only if its row still holds this friend. Otherwise the whole tree is
    // searched below, so an outdated entry costs time but does not give the wrong friend.
    if (at != friendIndex_.end()) {
        CFriendItem* f = FriendOf(at->second);
        if (f && f->GetEntry()->GetFriend() == name) return at->second;
    }
    for (HTREEITEM root = tree_.GetRootItem(); root; root = tree_.GetNextSiblingItem(root))
        for (HTREEITEM child = tree_.GetChildItem(root); child; child = tree_.GetNextSiblingItem(child))
            if (CFriendItem* f = FriendOf(child); f && f->GetEntry()->GetFriend() == name) return child;
    return nullptr;
}

HTREEITEM CDialogFriends::FindGroupItem(const CString& name) const
{
    for (HTREEITEM root = tree_.GetRootItem(); root; root = tree_.GetNextSiblingItem(root))
        if (CGroupItem* g = GroupOf(root); g && g->GetGroupName() == name) return root;
    return nullptr;
}

// Adds to the vector without emptying it, and skips names it already holds.
void CDialogFriends::CollectGroupNames(std::vector<CString>& names, bool withNonFriends) const
{
    std::lock_guard lk(itemsLock_);
    for (HTREEITEM root = tree_.GetRootItem(); root; root = tree_.GetNextSiblingItem(root)) {
        CGroupItem* g = GroupOf(root);
        if (!g || (!withNonFriends && g->GetGroupName() == nonFriends_)) continue;
        if (std::find(names.begin(), names.end(), g->GetGroupName()) == names.end()) names.push_back(g->GetGroupName());
    }
}

void CDialogFriends::SortGroups()
{
    // Every value of "SortGroupsType" sorts the groups by name, so it is not read.
    tree_.SortChildren(TVI_ROOT);
    if (m_hWnd) InvalidateRect(tree_.GetSafeHwnd(), nullptr, FALSE);
}

// The stored sort is read from the profile once per group and then kept in usersSort_. A group
// without a stored value sorts by name, and a value other than 256 or 512 leaves the rows as they
// are.
void CDialogFriends::ApplyUsersSort(const CString& group)
{
    auto cached = usersSort_.find(group);
    if (cached == usersSort_.end())
        cached = usersSort_.emplace(group, ReadProfile("Profile", CString("SortUsersType") + GroupKey(group), kSortByName))
                     .first;
    const LONG type = cached->second;
    if (type == kSortByName) SortUsersByName(group);
    else if (type == kSortByStatus) SortUsersByStatus(group);
}

// An empty name means all groups. Only the friends inside a group are sorted, not the groups
// themselves.
void CDialogFriends::SortUsersByName(const CString& group)
{
    for (HTREEITEM root = tree_.GetRootItem(); root; root = tree_.GetNextSiblingItem(root))
        if (CGroupItem* g = GroupOf(root); g && (group.IsEmpty() || g->GetGroupName() == group))
            tree_.SortChildrenCB(root, &CompareByName, 0);
}

void CDialogFriends::SortUsersByStatus(const CString& group)
{
    for (HTREEITEM root = tree_.GetRootItem(); root; root = tree_.GetNextSiblingItem(root))
        if (CGroupItem* g = GroupOf(root); g && (group.IsEmpty() || g->GetGroupName() == group))
            tree_.SortChildrenCB(root, &CompareByStatus, 0);
}

// Writes both the profile and the cache. If only the profile were written, ApplyUsersSort would go
// on using the old value. An empty name stores the type for each group now in the tree.
void CDialogFriends::SaveUsersSortType(LONG type, const CString& group)
{
    if (!group.IsEmpty()) {
        WriteProfile("Profile", CString("SortUsersType") + GroupKey(group), type);
        usersSort_[group] = type;
        return;
    }
    for (HTREEITEM root = tree_.GetRootItem(); root; root = tree_.GetNextSiblingItem(root))
        if (CGroupItem* g = GroupOf(root)) {
            WriteProfile("Profile", CString("SortUsersType") + GroupKey(g->GetGroupName()), type);
            usersSort_[g->GetGroupName()] = type;
        }
}

void CDialogFriends::OnSortCommand(UINT id)
{
    const LONG type = id == kCmdSortByName ? kSortByName : kSortByStatus;
    HTREEITEM selected = tree_.GetSelectedItem();
    CGroupItem* g = GroupOf(selected);
    // With a friend or nothing selected the name stays empty, so the sort is applied to all groups
    // and saved for all of them.
    const CString group = g ? g->GetGroupName() : CString();
    if (type == kSortByName) SortUsersByName(group);
    else SortUsersByStatus(group);
    SaveUsersSortType(type, group);
}

// Stores 1 for an open group and 0 for a closed one. The nonFriends_ group is left out.
void CDialogFriends::SaveGroupExpansion()
{
    std::vector<CString> names;
    CollectGroupNames(names, false);
    for (const CString& name : names) {
        HTREEITEM item = FindGroupItem(name);
        if (!item) continue;
        WriteProfile("Groups", GroupKey(name), (tree_.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) ? 1 : 0);
    }
}

// Frees the records but leaves the rows in place. Setting the item data to 0 makes FriendOf and
// GroupOf answer null for those rows, where a stale pointer would be read after its deletion.
// Records are deleted through their base type, which therefore needs a virtual destructor.
void CDialogFriends::DeleteTreeItemData()
{
    for (HTREEITEM root = tree_.GetRootItem(); root; root = tree_.GetNextSiblingItem(root)) {
        for (HTREEITEM child = tree_.GetChildItem(root); child; child = tree_.GetNextSiblingItem(child)) {
            delete reinterpret_cast<CFriendTreeItem*>(tree_.GetItemData(child));
            tree_.SetItemData(child, 0);
        }
        delete reinterpret_cast<CFriendTreeItem*>(tree_.GetItemData(root));
        tree_.SetItemData(root, 0);
    }
    // Both refer to friends whose records are gone, so they are emptied along with them.
    blinkItems_.clear();
    friendIndex_.clear();
}

// Returns the existing group of that name or adds one at the end, so calling it twice does not
// make a duplicate. The row owns the new record.
HTREEITEM CDialogFriends::MakeGroup(const CString& group)
{
    if (HTREEITEM found = FindGroupItem(group)) return found;
    HTREEITEM item = tree_.InsertItem(group.GetString(), 0, TVI_ROOT, TVI_LAST);
    if (item) tree_.SetItemData(item, reinterpret_cast<LPARAM>(new CGroupItem(0, group)));
    return item;
}

// Does not look for an existing row of that name; a caller that must avoid duplicates has to ask
// FindFriendItem first. The index then points to the newest row.
HTREEITEM CDialogFriends::MakeFriend(HTREEITEM group, const CString& name, const CString& groupName, int32_t status,
                                     int32_t mood, int32_t options)
{
    HTREEITEM item = tree_.InsertItem(name.GetString(), 0, group, TVI_LAST);
    if (!item) return nullptr;
    auto* data = new CFriendItem(0, userName_, name, groupName, static_cast<uint32_t>(status),
                                 static_cast<uint32_t>(mood), static_cast<uint32_t>(options));
    tree_.SetItemData(item, reinterpret_cast<LPARAM>(data));
    friendIndex_[name] = item;
    return item;
}

void CDialogFriends::DeleteFriendItem(HTREEITEM item)
{
    // Has to come before the delete, because the name used as the key is stored in the record.
    if (CFriendItem* f = FriendOf(item)) friendIndex_.erase(f->GetEntry()->GetFriend());
    delete reinterpret_cast<CFriendTreeItem*>(tree_.GetItemData(item));
    tree_.SetItemData(item, 0);
    // Asked for while the row still exists. If this was the group's last friend, the group and its
    // record are removed too.
    HTREEITEM parent = tree_.GetParentItem(item);
    tree_.DeleteItem(item);
    if (parent && !tree_.ItemHasChildren(parent)) {
        delete reinterpret_cast<CFriendTreeItem*>(tree_.GetItemData(parent));
        tree_.SetItemData(parent, 0);
        tree_.DeleteItem(parent);
    }
}

// A drop needs a friend as the source and a real group as the target; nobody can be dragged into
// the nonFriends_ group.
bool CDialogFriends::CanDropOnGroup(HTREEITEM target, HTREEITEM dragged) const
{
    CGroupItem* g = GroupOf(target);
    return g && FriendOf(dragged) && g->GetGroupName() != nonFriends_;
}

// Finishes a drag for which the tree has already made the new row. The record moves from `dragged`
// to `made` instead of being copied.
void CDialogFriends::OnTransferFriend(HTREEITEM target, HTREEITEM dragged, HTREEITEM made)
{
    CGroupItem* g = GroupOf(target);
    CFriendItem* f = FriendOf(dragged);
    if (!g || !f) return;
    FriendEntry* entry = f->GetEntry();
    // Read before SetGroup overwrites it, as it decides below which message is sent.
    const CString before = entry->GetGroup();
    entry->SetGroup(g->GetGroupName());
    tree_.SetItemData(made, reinterpret_cast<LPARAM>(f));
    // Only one row may own the record. Left in both, it would be freed twice when the rows are
    // cleaned up.
    tree_.SetItemData(dragged, 0);
    friendIndex_[entry->GetFriend()] = made;
    if (before == nonFriends_) {
        // Someone from the nonFriends_ group is new to the list and is added with pages and files
        // accepted. A friend who only changes groups keeps the present options.
        const LONG options = TqNetInstance()->GetMaskValue(0) | TqNetInstance()->GetMaskValue(1);
        Send(CMessageTqNetOutFriendsAddFriend(entry->GetFriend(), g->GetGroupName(), options));
    } else {
        Send(CMessageTqNetOutFriendsChangePlayer(entry->GetFriend(), g->GetGroupName(),
                                                 static_cast<LONG>(entry->GetOptions())));
    }
}

void CDialogFriends::DropEmptyGroups()
{
    for (HTREEITEM root = tree_.GetRootItem(); root;) {
        // Taken before the row may be deleted, since a deleted row can no longer name its
        // neighbour.
        HTREEITEM next = tree_.GetNextSiblingItem(root);
        if (GroupOf(root) && !tree_.ItemHasChildren(root)) {
            delete reinterpret_cast<CFriendTreeItem*>(tree_.GetItemData(root));
            tree_.DeleteItem(root);
        }
        root = next;
    }
}

// Turns the row under the pointer into a drop group: a group stands for itself and a friend for
// the group it is in. dropGroup_ remembers the last one, so moving about within a group does not
// select it again and again.
void CDialogFriends::OnDragOverTree(HTREEITEM under, HTREEITEM& target)
{
    if (!under) return;
    RECT r{};
    const bool visible = tree_.GetItemRect(under, r);
    if (GroupOf(under)) {
        // Still over the same group: the selection and `target` stay as they are.
        if (under == dropGroup_) return;
        if (!visible) {
            tree_.ClearSelection();
            return;
        }
        tree_.SelectItem(under);
        dropGroup_ = under;
        target = under;
    } else if (FriendOf(under)) {
        if (!visible) {
            tree_.ClearSelection();
            return;
        }
        HTREEITEM parent = tree_.GetParentItem(under);
        if (parent != dropGroup_) tree_.SelectItem(parent);
        dropGroup_ = parent;
        target = parent;
    }
}

// True only in the lit half of the blink, and only for the message at the head of the queue. Types
// 3, 8 and 31 are the ones that GetLeftImageIndex draws as chat, file and page.
bool CDialogFriends::EventBlinksOn(const CFriendItem* item) const
{
    if (!item || !friendBlinking_ || !blinkPhase_) return false;
    CMessageQueue* q = item->GetEntry()->GetQueue();
    if (!q) return false;
    const int head = q->GetNextMessageType();
    return head == 3 || head == 8 || head == 31;
}

// Lets a closed group show that one of its friends has just come online or has something waiting.
bool CDialogFriends::HasNews(HTREEITEM group) const
{
    for (HTREEITEM child = tree_.GetChildItem(group); child; child = tree_.GetNextSiblingItem(child)) {
        CFriendItem* f = FriendOf(child);
        if (!f) continue;
        const CString& name = f->GetEntry()->GetFriend();
        if (onlineBlink_.count(name) || std::find(blinkItems_.begin(), blinkItems_.end(), name) != blinkItems_.end())
            return true;
    }
    return false;
}

// Chooses the left picture of a row. For a friend a waiting event comes first, then the blink for
// coming online, and then the plain status.
unsigned CDialogFriends::GetLeftImageIndex(HTREEITEM item, unsigned key) const
{
    if (tree_.ItemHasChildren(item)) {
        const bool expanded = (tree_.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
        const bool news = friendBlinking_ && blinkPhase_ && HasNews(item);
        // The method is const, but it also sets the bold state of group rows, which needs the tree
        // writable.
        auto& tree = const_cast<VoTreeCtrl&>(tree_);
        // An open group is not bold and shows no news picture, as its friends' own rows are
        // visible then. Closed, it alternates between 15 and 16 while there is news.
        if (expanded) {
            tree.SetItemState(item, 0, TVIS_BOLD);
            return 14;
        }
        tree.SetItemState(item, news ? TVIS_BOLD : 0, TVIS_BOLD);
        return news ? 16 : 15;
    }
    CFriendItem* f = FriendOf(item);
    if (!f) return key;
    FriendEntry* entry = f->GetEntry();
    if (EventBlinksOn(f)) {
        const int head = entry->GetQueue()->GetNextMessageType();
        return head == 3 ? kEventChat : head == 8 ? kEventFile : kEventPage;
    }
    const bool online = onlineBlink_.count(entry->GetFriend()) != 0;
    if (onlineBlinking_ && blinkPhase_ && online) return kStatusOnline;
    const uint32_t s = entry->GetStatus();
    // Status 5 gives picture 5 and 1000005 gives the in-game picture, while codes from 14 to
    // 999999 keep the key passed in. A friend in onlineBlink_ also keeps that key in the dark
    // half, so the picture changes visibly.
    if (s < 14 && !online) key = s;
    else if (s >= 1000000) key = kStatusInGameImage;
    return key == VoTreeCtrl::kNoKey ? 0 : key;
}

// The right picture is the friend's mood. Groups and rows without a record keep the key they came
// with.
unsigned CDialogFriends::GetRightImageIndex(HTREEITEM item, unsigned key) const
{
    if (tree_.ItemHasChildren(item)) return key;
    CFriendItem* f = FriendOf(item);
    return f ? f->GetEntry()->GetMood() : key;
}

COLORREF CDialogFriends::GetFriendTextColor(HTREEITEM item, COLORREF colour) const
{
    CFriendItem* f = FriendOf(item);
    return f && f->GetEntry()->GetStatus() == kStatusOffline ? offlineColor_ : colour;
}

// Empty text means that there is no game to name, and the tip then falls back to the wording of
// the status menu. This covers a missing game list, a code that is not a game status and a failed
// lookup.
CString CDialogFriends::GetGameStatusText(int64_t code) const
{
    const int32_t id = GameIdFromStatus(code);
    // Game id 0 is never looked up.
    if (!games_ || id == 0 || !IsGameStatus(code)) return CString();
    GameInfo info;
    if (FAILED(games_->GetGameInfoID(id, &info))) return CString();
    // A name that is empty after SafeText is shown as the translated text for an unknown game.
    CString name = SafeText(info.prettyName.GetString(), kGameTextLimit);
    if (name.IsEmpty()) name = Text("DialogFriends.ToolTips.UnknownGame");
    return TextWith(IsPlayingGameStatus(code) ? "DialogFriends.ToolTips.GameLobby" : "DialogFriends.ToolTips.PlayingGame",
                    name);
}

} // namespace cordeline
