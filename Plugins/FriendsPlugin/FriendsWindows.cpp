// The friends window opens the page, file and user information windows: the
// receive-page window of a sender (one per sender, given the sender's next
// pages through Next), a receive-file window per offer, and from the friend
// menu the send-page, send-file and user information windows.
#include <cstdlib>
#include <memory>
#include <string>

#include "FriendsPlugin/DialogFriends.h"
#include "FriendsPlugin/DialogFiles.h"
#include "FriendsPlugin/DialogPages.h"
#include "FriendsPlugin/DialogSimpleChat.h"
#include "connection/clTrace.h"
#include "FriendsPlugin/DialogUserInfo.h"
#include "FriendsPlugin/PeerWindows.h"
#include "FriendsPlugin/Presence.h"
#include "Ossary/Messages.h"
#include "core/PathMapper.h"

#include <filesystem>

namespace cordeline {

// Walks the tree's multiple selection first. When that yields no friend, because nothing is
// selected or the selected rows are not friends, the single selected item is tried instead. The
// result can still be empty.
std::vector<CString> CDialogFriends::SelectedFriends() const
{
    std::vector<CString> names;
    for (HTREEITEM item = tree_.GetFirstSelectedItem(); item; item = tree_.GetNextSelectedItem(item))
        if (CFriendItem* f = FriendOf(item)) names.push_back(f->GetEntry()->GetFriend());
    if (names.empty())
        if (CFriendItem* f = FriendOf(tree_.GetSelectedItem())) names.push_back(f->GetEntry()->GetFriend());
    return names;
}

// The callers that need file transfer (OpenSendFile, OpenChat) overwrite the context's transfer
// with Transfer(), which makes the component on demand.
PeerWindowContext CDialogFriends::PeerContext()
{
    // The transfer component only as made already: pages and information need none.
    return PeerWindowContext{this, transfer_, send_, windowHook_, userName_};
}

CDialogSendPage* CDialogFriends::OpenSendPage(const std::vector<CString>& recipients)
{
    return OpenSendPageWindow(PeerContext(), recipients);
}

CDialogUserInfo* CDialogFriends::OpenUserInfo(const CString& name) { return OpenUserInfoWindow(PeerContext(), name); }

// Looks at the head of the sender's queue without taking the message. A page waiting behind a
// message of another type does not count, and an unknown sender or a missing queue gives false.
bool CDialogFriends::HasQueuedPage(const CString& sender) const
{
    HTREEITEM item = FindFriendItem(sender);
    CFriendItem* f = item ? FriendOf(item) : nullptr;
    CMessageQueue* q = f ? f->GetEntry()->GetQueue() : nullptr;
    return q && q->GetNextMessageType() == 31;
}

// Made on first use and then kept. A failed creation leaves the pointer null, so the next call
// tries again and callers may get null. No reference is added for the caller.
ITransfer* CDialogFriends::Transfer()
{
    if (!transfer_ && SUCCEEDED(CoCreateInstance(CLSID_Transfer, nullptr, CLSCTX_ALL, IID_ITransfer,
                                                 reinterpret_cast<void**>(&transfer_))) &&
        transfer_)
        transfer_->InitializeCarrisk();
    return transfer_;
}

void CDialogFriends::SetTransfer(ITransfer* transfer)
{
    // AddRef comes before Release so that passing the object already held cannot drop its last
    // reference in between. Null simply lets go of the current one.
    if (transfer) transfer->AddRef();
    if (transfer_) transfer_->Release();
    transfer_ = transfer;
}

// The returned path keeps its backslash form, while the folder is created under the mapped host
// path. A creation error is swallowed in ec, so the path comes back whether or not the folder
// exists.
CString CDialogFriends::DownloadFolder() const
{
    const std::string folder = std::string(profilePath_.GetString()) + "Core\\Profiles\\" +
                               SafeText(userName_.GetString(), kNameLimit).GetString() + "\\Download\\";
    std::error_code ec;
    std::filesystem::create_directories(core::ToHostPath(folder.c_str()), ec);
    return CString(folder.c_str());
}

CDialogSendFile* CDialogFriends::OpenSendFile(const CString& name, const CString& path)
{
    PeerWindowContext context = PeerContext();
    context.transfer = Transfer();
    return OpenSendFileWindow(context, name, path);
}

CDialogReceiveFile* CDialogFriends::OpenReceiveFile(const CMessage& message, bool automatic, const CString& target)
{
    // The type is checked before the cast below, which has no check of its own.
    if (message.GetMessageType() != 8) return nullptr;
    const auto& offer = static_cast<const CMessagePeerReqXFer&>(message);
    // An automatic receive has no parent window and saves to the caller's target. Otherwise this
    // window is the parent and the user's download folder is the target.
    auto* window = new CDialogReceiveFile(automatic ? nullptr : this);
    window->SetTransfer(Transfer());
    window->SetTransferInfo(offer.GetGUID(), offer.GetFriendFrom(), offer.GetFilename(), offer.GetFileDescription(),
                            offer.GetFileSize());
    window->SetAutoAccept(automatic);
    window->SetTargetPath(automatic ? target : DownloadFolder());
    window->SetSender(send_);
    // The hook sees the window with its data set but before Create, so it has no window handle
    // yet.
    if (windowHook_) windowHook_(*window);
    if (!window->Create(IDD_RECEIVE_FILE, automatic ? nullptr : this)) {
        delete window;
        return nullptr;
    }
    ShowWindow(window->GetSafeHwnd(), SW_SHOW);
    return window;
}

CDialogSimpleChat* CDialogFriends::OpenChat(const std::vector<CString>& invitees)
{
    PeerWindowContext context = PeerContext();
    context.transfer = Transfer(); // for the files sent from the chat
    return OpenHostChat(context, invitees);
}

CDialogSimpleChat* CDialogFriends::OpenGuestChat(const CMessage& message)
{
    // The cast relies on the caller having checked for message type 3, as OpenEventWindow does.
    const auto& request = static_cast<const CMessagePeerChatReq&>(message);
    if (!IsValidChatRequest(request.GetChannelName(), request.GetChannelPasswd())) {
        clWarnTrace("chat request from %s refused: channel \"%s\" or its password is malformed",
                    request.GetFriendFrom().GetString(), request.GetChannelName().GetString());
        return nullptr;
    }
    // The channel name, already validated, is read as a decimal number and becomes the chat's
    // unique id. The loop below compares that id, so a repeated request focuses the chat already
    // open instead of making a second one.
    const LONG id = static_cast<LONG>(std::atoll(request.GetChannelName().GetString()));
    for (int n : ChatSessionTable::Get().Numbers())
        if (auto* open = static_cast<CDialogSimpleChat*>(ChatSessionTable::Get().Find(n)); open && open->GetUniqueId() == id) {
            SetFocus(open->GetSafeHwnd());
            return open;
        }
    auto* window = new CDialogSimpleChat(this);
    window->SetUniqueId(id);
    window->SetChannelPassword(request.GetChannelPasswd());
    window->SetInviter(request.GetFriendFrom());
    window->SetTransfer(Transfer());
    window->SetSender(send_);
    window->SetWindowHook(windowHook_);
    if (windowHook_) windowHook_(*window);
    if (!window->Create(IDD_SIMPLE_CHAT, this)) {
        delete window;
        return nullptr;
    }
    return window;
}

void CDialogFriends::OpenEventWindow(CMessage* event)
{
    // Takes ownership of the event, which is therefore freed on every return path. A null event is
    // accepted and does nothing.
    std::unique_ptr<CMessage> owned(event);
    if (owned && owned->GetMessageType() == 3) {
        OpenGuestChat(*owned);
        return;
    }
    if (owned && owned->GetMessageType() == 8) {
        OpenReceiveFile(*owned, false, CString());
        return;
    }
    if (!owned || owned->GetMessageType() != 31) return;
    const auto* page = static_cast<const CMessageTqNetInPager*>(owned.get());
    const CString sender = page->GetFriend();
    auto open = receivePages_.find(sender);
    CDialogReceivePage* window = open != receivePages_.end() ? open->second : nullptr;
    if (window) {
        window->SetPage(sender, page->GetMessage(), page->GetTimeStamp());
    } else {
        window = new CDialogReceivePage(this);
        window->SetPage(sender, page->GetMessage(), page->GetTimeStamp());
        // The sender is captured by value because the callback outlives this call. Erasing the
        // entry lets the sender's next page open a new window instead of reaching a deleted one.
        window->SetOnGone([this, sender](CDialogReceivePage*) { receivePages_.erase(sender); });
        if (windowHook_) windowHook_(*window);
        if (!window->Create(IDD_RECEIVE_PAGE, this)) {
            delete window;
            return;
        }
        // Registered only after Create succeeded, so a window deleted above leaves no pointer in
        // the map.
        receivePages_[sender] = window;
    }
    window->EnableNext(HasQueuedPage(sender));
}

void CDialogFriends::OnNextPageRequest(CDialogReceivePage* window, const CString& sender)
{
    auto open = receivePages_.find(sender);
    // Only the window registered for this sender may take a page from the queue; a request from
    // another one is ignored.
    if (open == receivePages_.end() || open->second != window) return;
    HTREEITEM item = FindFriendItem(sender);
    CFriendItem* f = item ? FriendOf(item) : nullptr;
    CMessageQueue* q = f ? f->GetEntry()->GetQueue() : nullptr;
    if (q && q->GetNextMessageType() == 31) {
        std::unique_ptr<CMessage> next(q->GetNextMessage());
        const auto* page = static_cast<const CMessageTqNetInPager*>(next.get());
        // The page leaves the queue and is about to be shown, so its pending notice and the
        // blinking entry go too.
        notices_.Remove(kEventPage, sender);
        RemoveBlinkEntry(sender);
        window->SetPage(sender, page->GetMessage(), page->GetTimeStamp());
    }
    // Runs even when no page was found, so Next is switched off once the head of the queue is no
    // longer a page.
    window->EnableNext(HasQueuedPage(sender));
}

} // namespace cordeline
