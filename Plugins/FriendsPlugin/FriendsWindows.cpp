// The friends window opens the page and user information windows: the
// receive-page window of a sender (one per sender, given the sender's next
// pages through Next), the send-page window from the friend menu and the
// user information window.
#include <memory>

#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/DialogPages.h"
#include "FriendsPlugin/DialogUserInfo.h"
#include "FriendsPlugin/Presence.h"
#include "Ossary/Messages.h"

namespace cordeline {

std::vector<CString> CDialogFriends::SelectedFriends() const
{
    std::vector<CString> names;
    for (HTREEITEM item = tree_.GetFirstSelectedItem(); item; item = tree_.GetNextSelectedItem(item))
        if (CFriendItem* f = FriendOf(item)) names.push_back(f->GetEntry()->GetFriend());
    if (names.empty())
        if (CFriendItem* f = FriendOf(tree_.GetSelectedItem())) names.push_back(f->GetEntry()->GetFriend());
    return names;
}

CDialogSendPage* CDialogFriends::OpenSendPage(const std::vector<CString>& recipients)
{
    if (recipients.empty()) return nullptr;
    auto* window = new CDialogSendPage(nullptr);
    window->AddRecipients(recipients);
    window->SetSender(send_);
    if (windowHook_) windowHook_(*window);
    if (!window->Create(IDD_SEND_PAGE, this)) {
        delete window;
        return nullptr;
    }
    return window;
}

CDialogUserInfo* CDialogFriends::OpenUserInfo(const CString& name)
{
    if (name.IsEmpty()) return nullptr;
    auto* window = new CDialogUserInfo(this);
    window->SetUserName(name);
    window->SetSender(send_);
    if (windowHook_) windowHook_(*window);
    if (!window->Create(IDD_USER_INFO, this)) {
        delete window;
        return nullptr;
    }
    ShowWindow(window->GetSafeHwnd(), SW_SHOW);
    return window;
}

bool CDialogFriends::HasQueuedPage(const CString& sender) const
{
    HTREEITEM item = FindFriendItem(sender);
    CFriendItem* f = item ? FriendOf(item) : nullptr;
    CMessageQueue* q = f ? f->GetEntry()->GetQueue() : nullptr;
    return q && q->GetNextMessageType() == 31;
}

void CDialogFriends::OpenEventWindow(CMessage* event)
{
    std::unique_ptr<CMessage> owned(event);
    if (!owned || owned->GetMessageType() != 31) return; // the file and chat windows are not here yet
    const auto* page = static_cast<const CMessageTqNetInPager*>(owned.get());
    const CString sender = page->GetFriend();
    auto open = receivePages_.find(sender);
    CDialogReceivePage* window = open != receivePages_.end() ? open->second : nullptr;
    if (window) {
        window->SetPage(sender, page->GetMessage(), page->GetTimeStamp());
    } else {
        window = new CDialogReceivePage(this);
        window->SetPage(sender, page->GetMessage(), page->GetTimeStamp());
        window->SetOnGone([this, sender](CDialogReceivePage*) { receivePages_.erase(sender); });
        if (windowHook_) windowHook_(*window);
        if (!window->Create(IDD_RECEIVE_PAGE, this)) {
            delete window;
            return;
        }
        receivePages_[sender] = window;
    }
    window->EnableNext(HasQueuedPage(sender));
}

void CDialogFriends::OnNextPageRequest(CDialogReceivePage* window, const CString& sender)
{
    auto open = receivePages_.find(sender);
    if (open == receivePages_.end() || open->second != window) return;
    HTREEITEM item = FindFriendItem(sender);
    CFriendItem* f = item ? FriendOf(item) : nullptr;
    CMessageQueue* q = f ? f->GetEntry()->GetQueue() : nullptr;
    if (q && q->GetNextMessageType() == 31) {
        std::unique_ptr<CMessage> next(q->GetNextMessage());
        const auto* page = static_cast<const CMessageTqNetInPager*>(next.get());
        notices_.Remove(kEventPage, sender);
        RemoveBlinkEntry(sender);
        window->SetPage(sender, page->GetMessage(), page->GetTimeStamp());
    }
    window->EnableNext(HasQueuedPage(sender));
}

} // namespace cordeline
