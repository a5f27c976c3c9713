// What the player list and the chat panel hear, as bytes: the service's
// member and group messages, ping results and chat lines (names and texts
// with any bytes), into headless panes. The panes never crash, every row
// names a member of the table shown, and the chat view stays within its limit.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Chattock/ICoIrc.h"
#include "Mirrendel/DialogChat.h"
#include "Mirrendel/DialogLobby.h"
#include "Mirrendel/DialogPlayerList.h"
#include "Mirrendel/MirrendelModule.h"
#include "Ossary/Messages.h"
#include "com/Com.h"

namespace {

// Hands out the input front to back. Past the end Byte() gives 0 instead of failing, so a message
// cut short by the end of the input is still built, with zeros for its remaining fields.
struct Reader {
    const uint8_t* data;
    size_t size, at = 0;
    bool Done() const { return at >= size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // Ids meet often: a small range with 0 in it.
    long Id() { return static_cast<long>(Byte() % 6); }
    // The first byte picks the kind of name: below 200 it indexes the fixed list (199 % 6 = 1
    // gives "bram"), so names repeat across messages. From 200 up, the next byte modulo 20 sets a
    // length of 0 to 19 raw bytes, which may include NUL or control characters.
    std::string Name()
    {
        static const char* const kNames[] = {"nadia", "bram", "obraJo", "a|b", "x+y", ""};
        const uint8_t b = Byte();
        if (b < 200) return kNames[b % 6];
        std::string s;
        for (size_t i = 0, n = Byte() % 20; i < n && !Done(); ++i) s += static_cast<char>(Byte());
        return s;
    }
};

const char* kAddresses[] = {"10.0.0.7", "", "0.0.0.0", "999.1.1.1", "192.168.0.1"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs once per process, as the inputs share one started library. The 0 passed to setenv keeps
    // a video driver already set in the environment.
    static const bool started = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        CoInitialize(nullptr);
        mirrendel::StartLibrary();
        return true;
    }();
    (void)started;
    Reader in{data, size};
    CDialogPlayerList list;
    list.SetRequestSink([](const CMessage&) {});
    if (!list.Create(IDD_LOBBY_PLAYERS, nullptr)) return 0;
    CDialogChat chat;
    chat.SetComponentFactory([] { return static_cast<ICoIrc*>(nullptr); });
    chat.SetOwnName("nadia");
    // Must match the 512 in the check at the end.
    chat.SetViewLimit(512);
    if (!chat.Create(IDD_LOBBY_CHAT, nullptr)) return 0;
    list.SetConnectionFlags(1 + in.Byte() % 3);
    while (!in.Done()) {
        // Values 0 to 12 have a case of their own; 13 falls to the default and sorts a column.
        const uint8_t op = in.Byte() % 14;
        // Both ids, the name and the address are drawn for every op, even one that ignores them,
        // so further bytes a case reads come after them.
        const long id = in.Id(), other = in.Id();
        const std::string name = in.Name();
        const char* address = kAddresses[in.Byte() % 5];
        CMessage* m = nullptr;
        switch (op) {
        case 0: m = new CMessageTqNetInJoinLobbyResult(in.Byte() % 2 ? 38 : 39, 0, "", id, 3); break;
        case 1: m = new CMessageTqNetInJoinRoomResult(in.Byte() % 2 ? 38 : 39, 0, "", id, 3); break;
        case 2: m = new CMessageTqNetInMemberJoined(name.c_str(), 0, id, 3, address, address, 0); break;
        case 3: m = new CMessageTqNetInMemberLeave(name.c_str(), id, 3); break;
        case 4: m = new CMessageTqNetInNewRoom(16, name.c_str(), id, 3, other, in.Byte(), 1, name.c_str(), "", "K", "", "", "", 8, 1, 0, 0, address, "", 0); break;
        case 5: m = new CMessageTqNetInGroupConfigUpdate(id, 3, in.Byte()); break;
        // Reaches 255 * 7 = 1785, which fits a WORD.
        case 6: m = new CMessageTqNetInUpdatePlayerPing(id, 3, name.c_str(), static_cast<WORD>(in.Byte() * 7)); break;
        case 7:
            m = new CMessageTqNetInSessionGroupInfo(name.c_str(), id, other, 8, 0, in.Byte() % 4, 0, name.c_str(), 0, "",
                                                    in.Byte() % 2 ? "FOLDER" : "K", "", "", address, "");
            break;
        case 8: m = new CMessageTqNetInSessionJoinSession(38, 0, id); break;
        case 9: m = new CMessageTqNetInMasterChanged(id, name.c_str(), 3, address, ""); break;
        case 10: m = new CMessageTqNetInGroupRemove(id, 3); break;
        case 11: {
            BSTR info = com::AllocBstrFromAnsi(name.c_str());
            SendMessageA(list.GetSafeHwnd(), mirrendel::WM_APP_PING_RESULT, static_cast<WPARAM>(in.Byte() * 5),
                         reinterpret_cast<LPARAM>(info));
            break;
        }
        case 12: {
            auto* line = new IrcChatMessage;
            line->group = static_cast<int32_t>(id);
            line->senderNick = name;
            line->text = in.Name() + in.Name();
            SendMessageA(chat.GetSafeHwnd(), WM_APP_CHAT_LINE, reinterpret_cast<WPARAM>(line), 0);
            break;
        }
        default: list.SortByColumn(in.Byte() % 3); break;
        }
        // Ops 11 to 13 leave m null, having acted on a window or the list directly. Otherwise each
        // pane gets an object of its own, and the copy is made first because m is not touched
        // again once the list has it. Neither is deleted here.
        if (m) {
            CMessage* copy = m->CreateCopy();
            list.OnObserverUpdate(m->GetMessageType(), m);
            chat.OnObserverUpdate(copy->GetMessageType(), copy);
        }
    }
    if (list.Available() == 1) {
        const CDialogPlayerList::Table& shown = list.RoomView() ? list.RoomTable() : list.LobbyTable();
        for (int i = 0; i < list.List().GetItemCount(); ++i) {
            bool found = false;
            // Members are compared in their cleaned form, cut by the same limit of 64, since raw
            // names may hold any bytes. Two members that clean to the same text both match, so
            // this proves that a row has a member, not which one.
            for (const auto& [member, e] : shown)
                if (mirrendel::CleanText(member, 64) == list.RowText(i, 1)) found = true;
            if (!found) __builtin_trap();
        }
    }
    // The limit itself is already too long: 511 characters pass, 512 trap.
    if (chat.ViewText(false).size() >= 512 || chat.ViewText(true).size() >= 512) __builtin_trap();
    // The process goes on to the next input, so both windows are destroyed while their dialog
    // objects still exist.
    chat.DestroyWindow();
    list.DestroyWindow();
    return 0;
}
