// Any series of the friends service's messages (friend updates, pages,
// system pages, game sessions, web games), each read from its byte form, and
// of relayed peer blocks (page offers, chats, aborts) into a headless friends
// window: nothing may crash or read past a message, and what strangers make
// the window keep stays within its bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "FriendsPlugin/DialogFriends.h"
#include "Ossary/Messages.h"
#include "client/CTqNetFriends.h"
#include "FriendsPlugin/tests/ConfigReady.h"
#include "CorvaneBuildPaths.h"

namespace {

bool Ready() { return friendsharness::ConfigReady(CORDELINE_CENRICK, "friends-messages-fuzz", true); }

// The message read from its type and the given field bytes, as the facade
// reads what the service sends; null when its fields do not read.
// The message comes made with empty values (its reading constructor is the
// facade's own) and takes its fields from the bytes.
std::unique_ptr<CMessage> FromBytes(std::unique_ptr<CMessage> message, uint32_t type, const uint8_t* data,
                                    size_t size)
{
    CByteArray bytes;
    bytes.SetSize(static_cast<INT_PTR>(4 + size));
    for (int i = 0; i < 4; ++i) bytes.GetData()[i] = static_cast<BYTE>(type >> (8 * i));
    if (size) std::memcpy(bytes.GetData() + 4, data, size);
    try {
        message->SerializeFromByteArray(bytes);
    } catch (const CException&) {
        return nullptr;
    }
    return message;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!Ready() || size > 200000) return 0;
    cordeline::CDialogFriends window;
    window.SetObserveNetwork(false);
    window.SetSender([](const CMessage&) {});
    window.SetSoundPlayer([](const char*) {});
    window.SetLobbyFinder([] { return HWND(nullptr); });
    window.SetEventOpener([](CMessage* m) { delete m; });
    window.SetAutoFileReceiver([](CMessage* m, const CString&) { delete m; });
    window.SetIdleSource([] { return false; });
    if (!window.Create(cordeline::IDD_FRIENDS)) return 0;
    static const char* const senders[] = {"alice", "bob", "carol", "stranger"};
    size_t at = 0;
    for (int messages = 0; at + 2 <= size && messages < 5000; ++messages) {
        const uint8_t op = data[at];
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        const uint8_t* body = data + at + 2;
        at += 2 + length;
        std::unique_ptr<CMessage> message;
        switch (op & 7) {
        case 0: message = FromBytes(std::make_unique<CMessageTqNetInUpdateFriend>("", 0, "", 0, 0), 36, body, length); break;
        case 1: message = FromBytes(std::make_unique<CMessageTqNetInPager>("", "", ""), 31, body, length); break;
        case 2: message = FromBytes(std::make_unique<CMessageTqNetInSystemPage>(0, ""), 35, body, length); break;
        case 3:
            message = FromBytes(std::make_unique<CMessageTqNetInGetSession>(0, 0, "", "", 0, 0, 0, 0, 0, 0, 0, "", ""),
                                30, body, length);
            break;
        case 4: message = FromBytes(std::make_unique<CMessageTqNetInFriendsGetWebGame>("", ""), 133, body, length); break;
        default: message = RebuildPeerBlock(senders[(op >> 3) & 3], body, static_cast<uint32_t>(length)); break;
        }
        if (!message) continue;
        const int type = message->GetMessageType();
        window.OnObserverUpdate(type, message.release());
        const auto& notices = window.Notices();
        if (notices.Count() > cordeline::PendingEvents::kMaxNotices) __builtin_trap();
        for (const auto& n : notices.Snapshot())
            if (notices.CountOf(n.name) > cordeline::PendingEvents::kPerSender) __builtin_trap();
    }
    window.DestroyWindow();
    return 0;
}
