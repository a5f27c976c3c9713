#include "FriendsPlugin/PeerWindows.h"

#include <string>

#include "FriendsPlugin/DialogFiles.h"
#include "FriendsPlugin/DialogPages.h"
#include "FriendsPlugin/DialogSimpleChat.h"
#include "FriendsPlugin/DialogUserInfo.h"
#include "Ossary/Messages.h"
#include "client/CTqNet.h"

namespace cordeline {

namespace {

// Hook, create from the template with the context's parent, show; the
// caller's object is freed when creation fails.
template <class Window>
Window* Finish(const PeerWindowContext& context, Window* window, UINT templateId)
{
    if (context.hook) context.hook(*window);
    if (!window->Create(templateId, context.parent)) {
        delete window;
        return nullptr;
    }
    ShowWindow(window->GetSafeHwnd(), SW_SHOW);
    return window;
}

} // namespace

CDialogSendPage* OpenSendPageWindow(const PeerWindowContext& context, const std::vector<CString>& recipients)
{
    if (recipients.empty()) return nullptr;
    auto* window = new CDialogSendPage(nullptr);
    window->AddRecipients(recipients);
    if (context.send) window->SetSender(context.send);
    return Finish(context, window, IDD_SEND_PAGE);
}

CDialogSendFile* OpenSendFileWindow(const PeerWindowContext& context, const CString& name, const CString& path)
{
    if (name.IsEmpty()) return nullptr;
    auto* window = new CDialogSendFile(context.parent);
    window->SetFriend(name);
    window->SetFilePath(path);
    window->SetTransfer(context.transfer);
    if (context.send) window->SetSender(context.send);
    return Finish(context, window, IDD_SEND_FILE);
}

CDialogUserInfo* OpenUserInfoWindow(const PeerWindowContext& context, const CString& name)
{
    if (name.IsEmpty()) return nullptr;
    auto* window = new CDialogUserInfo(context.parent);
    window->SetUserName(name);
    if (context.send) window->SetSender(context.send);
    return Finish(context, window, IDD_USER_INFO);
}

CDialogSimpleChat* OpenHostChat(const PeerWindowContext& context, const std::vector<CString>& invitees,
                                bool addPending)
{
    if (invitees.empty()) return nullptr;
    auto* window = new CDialogSimpleChat(context.parent);
    window->SetTransfer(context.transfer);
    window->SetUniqueId(NewChatUniqueId());
    window->SetChannelPassword(NewChatPassword());
    window->SetHost(true);
    if (context.send) window->SetSender(context.send);
    window->SetWindowHook(context.hook);
    if (!Finish(context, window, IDD_SIMPLE_CHAT)) return nullptr;
    const CString id(std::to_string(window->GetUniqueId()).c_str());
    for (const CString& name : invitees) {
        if (name == context.own) continue; // never oneself
        const CMessagePeerChatReq request(id, name, context.own, id, window->Session()->Password());
        if (context.send) context.send(request);
        else TqNetInstance()->NetSendMessage(request);
        if (addPending) window->AddPendingInvitee(name);
    }
    return window;
}

} // namespace cordeline
