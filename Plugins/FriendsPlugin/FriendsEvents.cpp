// The friends window's incoming events: friend updates, pages, chat
// requests, file offers and their withdrawal, system pages, the answers to
// its own requests; the notices, the blink tick and the opening of events.
#include <cctype>
#include <algorithm>
#include <strings.h>

#include <filesystem>
#include <string>

#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/FriendsModule.h"
#include "FriendsPlugin/Presence.h"
#include "FriendsPlugin/ProfileAccess.h"
#include "Limner/Limner.h"
#include "Limner/StatusPopup.h"
#include "Ossary/Messages.h"
#include "client/CTqNet.h"
#include "core/PathMapper.h"

namespace cordeline {

namespace {
constexpr LONG kJoinSuccess = 38;

// A file name a stranger offers: one plain name, no folders, no dots in front.
bool IsOfferedFileName(const CString& name)
{
    const std::string n = name.GetString();
    // AcceptNextAutoOffer appends the name to the download folder as it stands, so a separator in
    // it would lead to another folder. An offer that fails here is still announced to the user.
    if (n.empty() || n.size() > 255 || n[0] == '.') return false;
    for (unsigned char c : n)
        if (c < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
            c == '>' || c == '|')
            return false;
    return true;
}

// A join text part: the game's key only of [A-Za-z0-9_-].
bool IsPlainGame(const CString& game)
{
    const std::string g = game.GetString();
    // OnGetSession puts "|" and the group number behind this key. As the key can hold no "|", the
    // first one in the joined text always ends the key.
    if (g.empty() || g.size() > kGameTextLimit) return false;
    for (unsigned char c : g)
        if (!std::isalnum(c) && c != '_' && c != '-') return false;
    return true;
}

// "https://host[:port]/..." with a host of the list (comma separated, any case).
bool IsTrustedWebGame(const CString& url, const CString& hosts)
{
    const std::string u = url.GetString();
    if (strncasecmp(u.c_str(), "https://", 8) != 0) return false;
    const size_t end = u.find_first_of(":/?#", 8);
    const std::string host = u.substr(8, end == std::string::npos ? std::string::npos : end - 8);
    if (host.empty() || host.find('@') != std::string::npos) return false;
    std::string list = hosts.GetString();
    size_t at = 0;
    // An empty list still makes one pass, with an empty item that is skipped, so no host matches
    // when the setting is empty. Items are compared whole: a listed name does not cover names that
    // merely end in it.
    while (at <= list.size()) {
        size_t comma = list.find(',', at);
        std::string item = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        while (!item.empty() && item.front() == ' ') item.erase(item.begin());
        while (!item.empty() && item.back() == ' ') item.pop_back();
        if (!item.empty() && strcasecmp(item.c_str(), host.c_str()) == 0) return true;
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return false;
}
} // namespace

// Announce adds one entry for each event, so a name stands in the list once for every event
// announced and not yet removed.
size_t CDialogFriends::BlinkEntries(const CString& name) const
{
    return static_cast<size_t>(std::count(blinkItems_.begin(), blinkItems_.end(), name));
}

void CDialogFriends::RemoveBlinkEntry(const CString& name)
{
    // Only the first match goes. A friend with three waiting events keeps two entries after one is
    // opened and goes on blinking.
    auto at = std::find(blinkItems_.begin(), blinkItems_.end(), name);
    if (at != blinkItems_.end()) blinkItems_.erase(at);
}

void CDialogFriends::StartBlinking()
{
    friendBlinking_ = true;
    // Setting a timer with the same id replaces the running one, so repeated calls do not pile up
    // timers. Without a window only the flag is set.
    if (m_hWnd) SetTimer(m_hWnd, kTimerBlink, GetCaretBlinkTime(), nullptr);
}

// Puts a copy of the event into the queue of the sender's tree item; the caller keeps the message
// itself. A sender who is not in the tree first gets an item in the group for non-friends. Returns
// null when a bound is reached, and the caller must then not count the event as pending.
HTREEITEM CDialogFriends::AddPendingEvent(const CString& sender, CMessage* message)
{
    HTREEITEM item = FindFriendItem(sender);
    if (!item) {
        HTREEITEM group = FindGroupItem(nonFriends_);
        int strangers = 0;
        for (HTREEITEM c = group ? tree_.GetChildItem(group) : nullptr; c; c = tree_.GetNextSiblingItem(c)) ++strangers;
        // The bound stops only new strangers. One who already has an item was found above and can
        // still send until his queue is full.
        if (strangers >= static_cast<int>(kMaxStrangers)) return nullptr;
        group = MakeGroup(nonFriends_);
        // These are the options that OnPager and OnPeerRequestXfer test, so further pages and
        // files from the stranger are taken too. The value of mask 2, which lets files in without
        // asking, is not put in.
        const LONG options = TqNetInstance()->GetMaskValue(0) | TqNetInstance()->GetMaskValue(1);
        item = MakeFriend(group, sender, nonFriends_, kStatusUnknown, 0, options);
        tree_.Expand(group, TVE_EXPAND);
        tree_.AddExclusion(group);
    }
    CFriendItem* f = FriendOf(item);
    CMessageQueue* queue = f ? f->GetEntry()->GetQueue() : nullptr;
    if (!queue || queue->GetCount() >= static_cast<int>(kMaxQueued)) return nullptr;
    queue->AddMessage(message->CreateCopy());
    if (tree_.GetSafeHwnd()) InvalidateRect(tree_.GetSafeHwnd(), nullptr, FALSE);
    return item;
}

void CDialogFriends::SetNoticeTip(const PendingEvent& head)
{
    switch (head.kind) {
    case kEventPage: SetTrayToolTip(TextWith("DialogFriends.ToolTips.TrayPage", head.name)); break;
    case kEventChat: SetTrayToolTip(TextWith("DialogFriends.ToolTips.ChatRequest", head.name)); break;
    case kEventFile: SetTrayToolTip(TextWith("DialogFriends.ToolTips.FileTransfer", head.name)); break;
    case kEventSystemPage: SetTrayToolTip(Text("DialogFriends.ToolTips.SystemPage")); break;
    case kEventOffline: SetTrayToolTip(Text("DialogFriends.ToolTips.Offline")); break;
    default: SetTrayToolTip(CString()); break;
    }
}

// Enters an event in three places that must stay in step: the friend's queue, the blink list and
// the notice list. The queue comes first because only it can refuse; a refused event then leaves
// no blink entry or notice that would point to nothing.
void CDialogFriends::Announce(int32_t kind, const CString& sender, CMessage* message, bool lock)
{
    {
        std::unique_lock lk(itemsLock_, std::defer_lock);
        if (lock) lk.lock();
        if (!AddPendingEvent(sender, message)) return; // a bound refused it
        blinkItems_.push_back(sender);
    }
    // A lock taken above is released by now. The notice list has its own lock, and the two are not
    // held together here.
    notices_.Add(kind, sender);
    // The tray's tip names the oldest event at once, not only from the first
    // blink tick (a caret blink later).
    PendingEvent head;
    if (notices_.PeekHead(head)) SetNoticeTip(head);
    StartBlinking();
}

void CDialogFriends::OnUpdateFriend(CMessage* message)
{
    // The handler owns the message from here on, so the early returns free it. Announce may be
    // given this pointer because AddPendingEvent queues a copy.
    std::unique_ptr<CMessage> owned(message);
    auto* m = static_cast<CMessageTqNetInUpdateFriend*>(message);
    const CString name = SafeText(m->GetFriend().GetString(), kNameLimit);
    CString group = SafeText(m->GetGroup().GetString(), kGroupLimit);
    if (name.IsEmpty()) return;
    if (group.IsEmpty()) group = "0";
    const int32_t status = m->GetStatus();
    // A mood that CheckedMood would change is not corrected but set to 0.
    const int32_t mood = CheckedMood(m->GetMood(), name) == m->GetMood() ? m->GetMood() : 0;
    HTREEITEM f = FindFriendItem(name);
    HTREEITEM parent = f ? tree_.GetParentItem(f) : nullptr;
    CGroupItem* parentGroup = GroupOf(parent);
    // Three cases follow: a friend still in his group is updated in place, one whose group changed
    // is rebuilt, and one not in the tree is added along with his stored events.
    if (f && parentGroup && parentGroup->GetGroupName() == group) {
        FriendEntry* entry = FriendOf(f)->GetEntry();
        CMessageQueue* q = entry->GetQueue();
        // The old status has to be compared before SetStatus overwrites it. Sound and blinking
        // come only on the step from offline to online, so a repeated online update is silent.
        // With events waiting in the queue they are left out, as the friend already blinks for
        // those.
        if (entry->GetStatus() == kStatusOffline && (status == kStatusOnline || status == kStatusCoreOnline) &&
            (!q || q->IsEmpty())) {
            Play("TqFriends_UserOnline");
            // Zero starts BlinkTick's count for this friend afresh, even if an earlier online
            // blink is still running.
            onlineBlink_[name] = 0;
            onlineBlinking_ = true;
            StartBlinking();
        }
        entry->SetStatus(static_cast<uint32_t>(status));
        entry->SetMood(static_cast<uint32_t>(mood));
    } else if (f) {
        // Moved: the record goes (its queue saves itself) and comes back
        // under the new group, loading the saved events.
        HTREEITEM to = MakeGroup(group);
        tree_.AddExclusion(to);
        DeleteFriendItem(f);
        HTREEITEM made = MakeFriend(to, name, group, status, mood, m->GetOptions());
        (void)made;
        tree_.Expand(to, TVE_EXPAND);
    } else {
        HTREEITEM to = MakeGroup(group);
        tree_.AddExclusion(to);
        HTREEITEM made = MakeFriend(to, name, group, status, mood, m->GetOptions());
        // With nothing stored for the group the default 1 applies, so a new group opens expanded.
        if (ReadProfile("Groups", GroupKey(group), 1) != 0) tree_.Expand(to, TVE_EXPAND);
        // Stored events are announced again, in their order, without sound.
        if (CFriendItem* fr = FriendOf(made); fr && fr->GetEntry()->GetQueue()) {
            CMessageQueue* q = fr->GetEntry()->GetQueue();
            // The count must be taken before the loop: Announce appends a copy to this same queue,
            // so a loop until empty would never end. Each pass takes the front message and puts
            // its copy at the back; a queue of page, chat, file has the same order again after
            // three passes. Taking first also leaves room for the copy under the queue's bound.
            const int n = q->GetCount();
            for (int i = 0; i < n; ++i) {
                std::unique_ptr<CMessage> head(q->GetNextMessage());
                if (!head) break;
                // The message types map to the same kinds as in OpenNextFriendEvent: 3 is a chat
                // request, 8 a file offer, 31 a page. A message of another type leaves the queue
                // here and is not put back.
                switch (head->GetMessageType()) {
                case 3: Announce(kEventChat, name, head.get(), false); break;
                case 8: Announce(kEventFile, name, head.get(), false); break;
                case 31: Announce(kEventPage, name, head.get(), false); break;
                default: break;
                }
            }
        }
    }
    SortGroups();
    ApplyUsersSort(group);
    if (tree_.GetSafeHwnd()) InvalidateRect(tree_.GetSafeHwnd(), nullptr, FALSE);
}

void CDialogFriends::OnPager(CMessage* message)
{
    std::unique_ptr<CMessage> owned(message);
    auto* m = static_cast<CMessageTqNetInPager*>(message);
    const CString sender = SafeText(m->GetFriend().GetString(), kNameLimit);
    if (sender.IsEmpty()) return;
    HTREEITEM item = FindFriendItem(sender);
    // For a sender without an item, -1 has every bit set, so the mask test passes and Announce can
    // create the stranger's item.
    const LONG options = item ? static_cast<LONG>(FriendOf(item)->GetEntry()->GetOptions()) : -1;
    if (!(options & TqNetInstance()->GetMaskValue(0))) return; // pages not accepted
    // Rebuilt from the shortened texts, so the queue never holds the message as it arrived. A
    // local object is enough, since only its copy is queued.
    CMessageTqNetInPager kept(sender, SafeText(m->GetMessage().GetString(), kPageLimit),
                              SafeText(m->GetTimeStamp().GetString(), 32));
    Announce(kEventPage, sender, &kept, true);
    Play("TqFriends_IncomingPage");
}

void CDialogFriends::OnChatRequest(CMessage* message)
{
    std::unique_ptr<CMessage> owned(message);
    auto* m = static_cast<CMessagePeerChatReq*>(message);
    const CString sender = SafeText(m->GetFriendFrom().GetString(), kNameLimit);
    if (sender.IsEmpty()) return;
    // Unlike pages and files, a chat request is not tested against the friend's options; the user
    // decides when he opens it.
    Announce(kEventChat, sender, message, true);
    Play("TqFriends_IncomingChat");
}

void CDialogFriends::OnChatCancel(CMessage* message)
{
    std::unique_ptr<CMessage> owned(message);
    auto* m = static_cast<CMessagePeer*>(message);
    // The request itself stays queued and goes on blinking. OpenNextFriendEvent looks up this pair
    // of GUID and sender when the user wants to answer, and then tells him that the other side has
    // left. Only the latest kMaxWithdrawn withdrawals are remembered.
    withdrawnChats_.emplace_back(m->GetGUID(), SafeText(m->GetFriendFrom().GetString(), kNameLimit));
    while (withdrawnChats_.size() > kMaxWithdrawn) withdrawnChats_.pop_front();
}

void CDialogFriends::OnPeerRequestXfer(CMessage* message)
{
    std::unique_ptr<CMessage> owned(message);
    auto* m = static_cast<CMessagePeerReqXFer*>(message);
    const CString sender = SafeText(m->GetFriendFrom().GetString(), kNameLimit);
    if (sender.IsEmpty()) return;
    HTREEITEM item = FindFriendItem(sender);
    const LONG options = item ? static_cast<LONG>(FriendOf(item)->GetEntry()->GetOptions()) : -1;
    if (!(options & TqNetInstance()->GetMaskValue(1))) {
        // A refused page is dropped without a word, but a refused offer is answered with 0, so the
        // sender learns of it.
        Send(CMessagePeerAnsXFer(m->GetGUID(), m->GetFriendFrom(), m->GetFriendTo(), 0));
        return;
    }
    bool automatic = false;
    {
        std::lock_guard lk(itemsLock_);
        // The test for item is essential: the options of an unknown sender are -1, which contains
        // this bit too, and his file would otherwise be accepted without asking.
        automatic = item && (options & TqNetInstance()->GetMaskValue(2));
    }
    if (automatic && IsOfferedFileName(m->GetFilename())) {
        // Offers wait in order for command 110; none is lost to a later one.
        autoOffers_.emplace_back(message->CreateCopy());
        // Each offer posts a command of its own, matching AcceptNextAutoOffer, which takes one
        // offer for each call.
        if (m_hWnd) PostMessageA(m_hWnd, WM_COMMAND, 0x10000 | kCmdAcceptFile, 0);
    } else {
        Announce(kEventFile, sender, message, true);
    }
    Play("TqFriends_IncomingFile");
}

// Handles the oldest waiting offer. False means only that none was waiting; an offer passed on to
// the user counts as handled and gives true.
bool CDialogFriends::AcceptNextAutoOffer()
{
    if (autoOffers_.empty()) return false;
    std::unique_ptr<CMessage> offer = std::move(autoOffers_.front());
    autoOffers_.pop_front();
    auto* m = static_cast<CMessagePeerReqXFer*>(offer.get());
    // The two parts are joined without a separator, so DownloadFolder has to end in one.
    // OnPeerRequestXfer checked the file name before it queued the offer.
    const CString target = CString((std::string(DownloadFolder().GetString()) + m->GetFilename().GetString()).c_str());
    std::error_code ec;
    // A file already there is never replaced: the user is asked instead.
    if (std::filesystem::exists(core::ToHostPath(target.GetString()), ec)) {
        Announce(kEventFile, SafeText(m->GetFriendFrom().GetString(), kNameLimit), offer.get(), true);
        return true;
    }
    // The callback takes over the offer. Without a callback release is not called, and the offer
    // is freed on return.
    if (autoFile_) autoFile_(offer.release(), target);
    return true;
}

void CDialogFriends::OnPeerAbort(CMessage* message)
{
    std::unique_ptr<CMessage> owned(message);
    auto* m = static_cast<CMessagePeer*>(message);
    const CString sender = m->GetFriendFrom();
    // The user's own abort needs no change here.
    if (sender == userName_) return;
    HTREEITEM item = FindFriendItem(sender);
    CFriendItem* f = FriendOf(item);
    CMessageQueue* q = f ? f->GetEntry()->GetQueue() : nullptr;
    if (!q) return;
    // The queue is walked through a copy: the matching offer is left out of
    // the rebuilt queue, every other message keeps its place.
    std::vector<std::unique_ptr<CMessage>> kept;
    bool found = false;
    while (CMessage* head = q->GetNextMessage()) {
        auto* peer = head->GetMessageType() == 8 ? static_cast<CMessagePeer*>(head) : nullptr;
        // GUID and sender must both match, and only a file offer (type 8) is compared; chat
        // requests and pages are kept whatever their contents. After the first match the rest is
        // kept unseen.
        if (!found && peer && peer->GetFriendFrom() == sender && peer->GetGUID() == m->GetGUID()) {
            found = true;
            delete head;
            continue;
        }
        kept.emplace_back(head);
    }
    // The loop above ran until the queue was empty, so adding in the kept order restores it: page,
    // offer, chat becomes page, chat.
    for (auto& k : kept) q->AddMessage(k.release());
    // An offer already opened is no longer in the queue. Its entry and notice went when it was
    // opened, and removing again would take those of another offer from the same friend.
    if (!found) return;
    RemoveBlinkEntry(sender);
    notices_.Remove(kEventFile, sender);
}

void CDialogFriends::OnSystemPage(CMessage* message)
{
    std::unique_ptr<CMessage> owned(message);
    auto* m = static_cast<CMessageTqNetInSystemPage*>(message);
    // Beyond the bound a page is dropped before it gets a notice, so there is no notice without
    // its page.
    if (systemQueue_.GetCount() >= kMaxSystemPages) return;
    const CString text = SafeText(m->GetMessage().GetString(), kPageLimit);
    systemQueue_.AddMessage(new CMessageTqNetInSystemPage(m->GetSubtype(), text));
    // The notice carries the shortened text, not a sender. ShowSystemPage removes it by the same
    // text, so both must use the stored form.
    notices_.Add(kEventSystemPage, text);
    // System pages have their own flag beside the friends' one, though both run on the same timer.
    // BlinkTick stops the timer only when neither needs it.
    systemBlinking_ = true;
    if (m_hWnd) SetTimer(m_hWnd, kTimerBlink, GetCaretBlinkTime(), nullptr);
    Play("TqFriends_IncomingSystem");
}

void CDialogFriends::OnGetSession(CMessage* message)
{
    std::unique_ptr<CMessage> owned(message);
    auto* m = static_cast<CMessageTqNetInGetSession*>(message);
    GetStatusPopupManager()->Close();
    HWND bar = FindWindowA("DmButtonbar v4", nullptr);
    if (!bar) return;
    // All three must hold, so an answer that nobody waits for starts nothing.
    if (m->GetResult() == kJoinSuccess && joinKey_ != -1 && joinPending_) {
        // For "FOLDER" the info text holds the game key.
        const CString game = strcasecmp(m->GetGame().GetString(), "FOLDER") == 0 ? m->GetInfo() : m->GetGame();
        // Only a plain game key and a decimal group reach the button bar.
        if (IsPlainGame(game)) {
            const std::string text = std::string(game.GetString()) + "|" + std::to_string(m->GetGroupId());
            // SendMessageA returns only after the receiver has handled the message, so the pointer
            // into text stays valid. A posted message would arrive after text is gone. Game
            // "chess" in group 12 is sent as "chess|12".
            SendMessageA(bar, WM_APP_BUTTONBAR_RUN, static_cast<WPARAM>(joinKey_), reinterpret_cast<LPARAM>(text.c_str()));
        }
        // The wait ends even if the key was refused above: one answer uses up one request.
        joinKey_ = -1;
        joinPending_ = 0;
    } else if (m->GetResult() != kJoinSuccess) {
        // The wait has ended for the user: a later answer must not start a
        // game he no longer waits for.
        joinKey_ = -1;
        joinPending_ = 0;
    }
}

void CDialogFriends::OnFriendsGetWebGame(CMessage* message)
{
    std::unique_ptr<CMessage> owned(message);
    auto* m = static_cast<CMessageTqNetInFriendsGetWebGame*>(message);
    GetStatusPopupManager()->Close();
    // An answer for a player other than the last one asked for is dropped. The empty test matters
    // too: with no request made, an answer with an empty name would otherwise match.
    if (m->GetPlayer() != webGamePlayer_ || webGamePlayer_.IsEmpty()) return;
    const CString hosts = ReadConfigString(extConfig_, profilePath_ + "Core\\Tq.ini", "Games", "WebGameHosts");
    std::string address = m->GetURL().GetString();
    // The user's name goes only to the service's own web games.
    if (IsTrustedWebGame(m->GetURL(), hosts))
        address += std::string(address.find('?') == std::string::npos ? "?" : "&") + accountQuery_.GetString();
    if (mainWindow_ && IsWindow(mainWindow_))
        SendMessageA(mainWindow_, WM_APP_OPEN_URL, reinterpret_cast<WPARAM>(address.c_str()), 0);
}

void CDialogFriends::OpenNextPendingEvent()
{
    std::lock_guard lk(notices_.Lock());
    PendingEvent head;
    // TakeHead removes the notice, so what is opened from here is passed on as taken. Removing it
    // once more by kind and name would cost the next event of that friend its notice.
    if (!notices_.TakeHead(head)) return;
    OpenIncomingEvent(head.kind, head.name);
}

void CDialogFriends::OpenIncomingEvent(int32_t kind, const CString& name)
{
    if (kind == kEventSystemPage) {
        // The notice says only that a page waits; the page comes from the front of the system
        // queue, which may be empty by now.
        std::unique_ptr<CMessage> page(systemQueue_.GetNextMessage());
        if (page && page->GetMessageType() == 35) {
            auto* p = static_cast<CMessageTqNetInSystemPage*>(page.get());
            ShowSystemPage(p->GetSubtype(), p->GetMessage(), true);
        }
        return;
    }
    // There is no queued message behind this kind, so taking the notice was all there was to do.
    if (kind == kEventOffline) return;
    HTREEITEM item = FindFriendItem(name);
    if (!item) return;
    // OpenNextFriendEvent works on the selected item, so the selection has to be made first.
    tree_.SelectItem(item);
    OpenNextFriendEvent(true);
}

// Opens the oldest event of the selected friend. Pass taken as true when its notice has already
// been removed from the list, and false when the user opens it from the tree, so that the notice
// goes here.
void CDialogFriends::OpenNextFriendEvent(bool taken)
{
    CFriendItem* f = FriendOf(tree_.GetSelectedItem());
    CMessageQueue* q = f ? f->GetEntry()->GetQueue() : nullptr;
    if (!q) return;
    const CString name = f->GetEntry()->GetFriend();
    // The type is looked at before the message is taken, so one of another type stays in the
    // queue.
    const int type = q->GetNextMessageType();
    if (type != 3 && type != 8 && type != 31) return;
    std::unique_ptr<CMessage> event(q->GetNextMessage());
    const int32_t kind = type == 3 ? kEventChat : type == 8 ? kEventFile : kEventPage;
    if (!taken) notices_.Remove(kind, name);
    RemoveBlinkEntry(name);
    if (type == 3) {
        auto* chat = static_cast<CMessagePeerChatReq*>(event.get());
        const CString caption = Text("General.AppName");
        if (DoMsgBox(TextWith("DialogSimpleChat.General.IncomingChatFrom", name).GetString(), caption.GetString(),
                     MB_YESNO | MB_ICONQUESTION, nullptr) == IDNO) {
            // Only this refusal is answered, with 0. A user who gives up after hearing that the
            // request was withdrawn sends nothing, as the other side no longer waits. An accepted
            // chat goes on to opener_ unanswered.
            Send(CMessagePeerChatAns(chat->GetGUID(), chat->GetFriendFrom(), userName_, ircNick_, 0));
            return;
        }
        // Looked up after the first question, so a withdrawal recorded while the box was open
        // counts as well.
        const bool withdrawn = std::any_of(withdrawnChats_.begin(), withdrawnChats_.end(), [&](const auto& w) {
            return w.first == chat->GetGUID() && w.second == chat->GetFriendFrom();
        });
        if (withdrawn && DoMsgBox(TextWith("DialogSimpleChat.General.FriendCanceled", name).GetString(),
                                  caption.GetString(), MB_YESNO | MB_ICONQUESTION, nullptr) == IDNO)
            return;
    }
    // Ownership passes to opener_. If none is set, the event is freed at the end of the function.
    if (opener_) opener_(event.release());
    if (tree_.GetSafeHwnd()) InvalidateRect(tree_.GetSafeHwnd(), nullptr, FALSE);
}

void CDialogFriends::ShowSystemPage(int32_t subtype, const CString& text, bool taken)
{
    if (!taken) notices_.Remove(kEventSystemPage, text);
    const CString caption = Text("General.AppName");
    // With subtype 0 the text is the name of a user who added this one, and he is offered for
    // adding unless he is already in the tree. With another subtype it is the administrator's
    // message.
    if (subtype != 0) {
        DoMsgBox(TextWith("DialogFriends.General.AdminPage", text).GetString(), caption.GetString(), 0x30, this);
    } else if (FindFriendItem(text)) {
        DoMsgBox(TextWith("DialogFriends.General.FriendAddedYou", text).GetString(), caption.GetString(), 0x30, this);
    } else if (DoMsgBox(TextWith("DialogFriends.General.FriendAddedYouAddHim", text).GetString(), caption.GetString(),
                        0x24, this) == IDYES) {
        std::vector<CString> groups;
        CollectGroupNames(groups, true);
        if (addUser_) addUser_(text, groups);
    }
    // BlinkTick may have left the system page image in place, so the image of the current status
    // is put back.
    UpdateStatusImage(CurrentStatus());
}

// One step of the blinking, shared by waiting events, system pages and friends just come online.
// Each part clears its own flag when it has nothing left, and the timer is killed when no other
// part needs it. The order matters: the online part runs last and replaces the icon and tip set
// before it.
void CDialogFriends::BlinkTick()
{
    const int32_t s = CurrentStatus();
    blinkPhase_ = !blinkPhase_;
    if (tree_.GetSafeHwnd()) InvalidateRect(tree_.GetSafeHwnd(), nullptr, FALSE);
    // Entries of friends no longer in the tree are dropped.
    blinkItems_.erase(std::remove_if(blinkItems_.begin(), blinkItems_.end(),
                                     [&](const CString& n) { return !FindFriendItem(n); }),
                      blinkItems_.end());
    PendingEvent head;
    // PeekHead comes last in the test, so head is filled whenever the other branch runs. In the
    // off phase the plain status icon shows, which makes the icon alternate with that of the
    // oldest event.
    if (!blinkPhase_ || (notices_.IsEmpty() && systemQueue_.IsEmpty()) || !notices_.PeekHead(head)) {
        UpdateStatusIcon(s);
    } else {
        UpdateStatusIcon(head.kind);
        SetNoticeTip(head);
    }
    // Puts back icon, tip and image in both cases, but kills the timer only if nothing else
    // blinks.
    auto stopUnless = [&](bool other) {
        if (!other) KillTimer(m_hWnd, kTimerBlink);
        UpdateStatusIcon(s);
        SetTrayToolTip(trayIdleText_);
        UpdateStatusImage(s);
    };
    if (blinkItems_.empty() && onlineBlink_.empty()) {
        // Cleared before the system part below, which reads it to decide about the timer.
        friendBlinking_ = false;
        if (!systemBlinking_) stopUnless(false);
    }
    if (systemBlinking_) {
        if (systemQueue_.IsEmpty()) {
            systemBlinking_ = false;
            if (!friendBlinking_) stopUnless(false);
        } else {
            UpdateStatusImage(blinkPhase_ ? kEventSystemPage : s);
        }
    }
    if (onlineBlinking_) {
        CString last;
        for (auto it = onlineBlink_.begin(); it != onlineBlink_.end();) {
            CFriendItem* f = FriendOf(FindFriendItem(it->first));
            if (!f) {
                it = onlineBlink_.erase(it); // gone from the tree
                continue;
            }
            last = it->first;
            const uint32_t st = f->GetEntry()->GetStatus();
            CMessageQueue* q = f->GetEntry()->GetQueue();
            // A friend stays for kBlinkOnlineTicks ticks and is dropped on the next. He goes
            // earlier if he is no longer online or an event arrives in his queue, which then
            // blinks in its own right.
            if (it->second < kBlinkOnlineTicks && (st == kStatusOnline || st == kStatusCoreOnline) && (!q || q->IsEmpty())) {
                ++it->second;
                ++it;
            } else {
                it = onlineBlink_.erase(it);
            }
        }
        if (blinkPhase_) {
            // With several friends come online, the tip names the last one the loop found in the
            // tree.
            UpdateStatusIcon(-1);
            SetTrayToolTip(TextWith("DialogFriends.ToolTips.FriendOnline", last));
        } else {
            UpdateStatusIcon(s);
        }
        // The same test near the top ran before this loop removed entries, so the end of the
        // online blink has to be handled here.
        if (onlineBlink_.empty()) {
            onlineBlinking_ = false;
            // The timer stops here when nothing else blinks: the friend
            // blinking that the online blink set ends with it.
            if (blinkItems_.empty()) friendBlinking_ = false;
            stopUnless(!blinkItems_.empty() || systemBlinking_);
        }
    }
}

} // namespace cordeline
