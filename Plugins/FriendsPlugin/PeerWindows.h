// The windows that reach one friend or a few, opened alike from the friends
// window, a chat window and the friend card: send page, send file, user
// information and a new chat as host. Each window is made on the heap and
// deletes itself when destroyed; null when it could not be created.
#pragma once

#include <functional>
#include <vector>

#include "mfc/CString.h"
#include "mfc/CWnd.h"

class CMessage;
struct ITransfer;

namespace cordeline {

class CDialogSendPage;
class CDialogSendFile;
class CDialogUserInfo;
class CDialogSimpleChat;

struct PeerWindowContext {
    CWnd* parent = nullptr;
    ITransfer* transfer = nullptr;              // handed to file and chat windows, not owned
    std::function<void(const CMessage&)> send;  // empty: the network facade
    std::function<void(CWnd&)> hook;            // each window before its creation (tests)
    CString own;                                // the own user name (the chat request's sender)
};

CDialogSendPage* OpenSendPageWindow(const PeerWindowContext& context, const std::vector<CString>& recipients);
CDialogSendFile* OpenSendFileWindow(const PeerWindowContext& context, const CString& name,
                                    const CString& path = CString());
CDialogUserInfo* OpenUserInfoWindow(const PeerWindowContext& context, const CString& name);
// A new session with a fresh id and password, shown, its requests sent in
// order; the invitees become pending unless `addPending` is false (the
// friend card's single request).
CDialogSimpleChat* OpenHostChat(const PeerWindowContext& context, const std::vector<CString>& invitees,
                                bool addPending = true);

} // namespace cordeline
