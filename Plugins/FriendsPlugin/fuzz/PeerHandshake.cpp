// Any sequence of peer messages (any type, GUID, sender and value) and
// component notices into the three handshakes: the sending and receiving
// file transfers and a chat session of each kind. Nothing may crash; a
// transfer's progress never passes its size; a closed transfer stays closed;
// the own user stays a participant of the chat.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FriendsPlugin/ChatSession.h"
#include "FriendsPlugin/FileTransfer.h"
#include "Ossary/Messages.h"

namespace {

// Takes the transfer component's place without any network. The fixed counts from AddRef and
// Release delete nothing, since the object lives on the fuzzer's stack.
struct Transfer : ITransfer {
    HRESULT QueryInterface(const IID&, void** out) override { *out = nullptr; return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT InitializeCarrisk() override { return S_OK; }
    HRESULT UnInitializeCarrisk() override { return S_OK; }
    HRESULT CreateReceiver(UINT* id, UINT, BSTR, UINT, BSTR, HWND, UINT) override { return Made(id); }
    HRESULT CreateSender(UINT* id, UINT, BSTR, UINT, BSTR, HWND, UINT) override { return Made(id); }
    HRESULT SendFile(UINT) override { return S_OK; }
    HRESULT ReceiveFile(UINT) override { return S_OK; }
    HRESULT Stop(UINT) override { return S_OK; }
    HRESULT PauseTransfer(UINT) override { return S_OK; }
    HRESULT ResumeTransfer(UINT) override { return S_OK; }
    HRESULT SetFTCallBack(UINT, myCBFunction) override { return S_OK; }
    // Writes id 3 even when it reports failure, so sender and receiver are given the same id and a
    // failed create still fills it in.
    HRESULT Made(UINT* id)
    {
        *id = 3;
        return fail ? FT_E_FILE : S_OK;
    }
    bool fail = false;
};

// Serves both transfers and both chats and keeps nothing they send. TakePort gives 41500 each
// time, so two transfers can be given the same port.
struct Sides : cordeline::TransferSides, cordeline::ChatSides {
    void SendPeer(const CMessage&) override {}
    void PostLocal(const CMessage&) override {}
    void Notice(const char*) override {}
    bool AskAbort(const char*) override { return yes; }
    uint16_t TakePort() override { return 41500; }
    void ReleasePort(uint16_t) override {}
    void Close() override {}
    void Redraw() override {}
    void Log(const std::string&, bool) override {}
    void Notice(const char*, const CString&) override {}
    std::string Text(const char*, const CString&) override { return {}; }
    void Disable() override {}
    bool yes = false;
};

// Each of these tables is indexed by two bits, so it must keep four entries.
const char* const kUsers[] = {"bob", "BOB", "alice", "mallory"};
// g is the GUID of both transfers and 4711 the chats' number as text; 04711 adds a leading zero.
const char* const kGuids[] = {"g", "4711", "x", "04711"};
const char* const kAddresses[] = {"127.0.0.1", "host.example", "1.2.3.999", ""};

std::unique_ptr<CMessagePeer> Make(uint8_t type, const char* guid, const char* from, uint32_t value,
                                   const char* text)
{
    // Only the remainder counts: 0x41 is 65 and 65 % 9 is 2, which makes connection details.
    switch (type % 9) {
    case 0: return std::make_unique<CMessagePeerAnsXFer>(guid, "alice", from, value % 5);
    case 1: return std::make_unique<CMessagePeerIPAndPort>(guid, "alice", from, text, value);
    case 2: return std::make_unique<CMessagePeerConnectionDetails>(guid, "alice", from, value % 2, text);
    case 3: return std::make_unique<CMessagePeerDone>(guid, "alice", from);
    case 4: return std::make_unique<CMessagePeerAbort>(guid, "alice", from);
    case 5: return std::make_unique<CMessagePeerChatAns>(guid, "alice", from, text, value % 2);
    case 6: return std::make_unique<CMessagePeerChatFriendJoin>(guid, "alice", from, text);
    case 7: return std::make_unique<CMessagePeerChatFriendPart>(guid, "alice", from, text);
    default: return std::make_unique<CMessagePeerChatGo>(guid, "alice", from);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    Transfer transfer;
    Sides sides;
    // The size fixes these choices for the whole run: 14 bytes make creation fail, answer yes to
    // AskAbort and offer 100000 bytes; 9 bytes offer an empty file.
    transfer.fail = size % 7 == 0;
    sides.yes = size % 2 == 0;
    cordeline::SendFileMachine send(sides, &transfer, "alice", "127.0.0.2", "bob", nullptr, 0);
    send.Offer("C:\\a.bin", size % 3 == 0 ? 0 : 100000, "g");
    cordeline::ReceiveFileMachine receive(sides, &transfer, "alice", "127.0.0.2", "bob", nullptr, 0);
    receive.SetOffer("g", "a.bin", 100000);
    receive.Accept("C:\\a.bin");
    cordeline::ChatSession host(sides, nullptr, nullptr, "alice", "an", 4711, "pw", true, "");
    host.AddPendingInvitee("bob");
    cordeline::ChatSession guest(sides, nullptr, nullptr, "alice", "an", 4711, "pw", false, "bob");
    bool sendClosed = false, receiveClosed = false;
    // Four bytes make one step; one to three left over are ignored, which keeps data[i + 3] inside
    // the input.
    for (size_t i = 0; i + 4 <= size; i += 4) {
        const uint8_t op = data[i], who = data[i + 1];
        // An 18-bit number: the top two bits of op become bits 16 and 17, so 0xC0 with two 0xFF
        // bytes gives 262143, past the 100000-byte offer and past a 16-bit port.
        const uint32_t value = data[i + 2] | (uint32_t(data[i + 3]) << 8) | (uint32_t(op & 0xC0) << 10);
        if ((op & 0x30) == 0x30) {
            // A component notice, or the user's cancel.
            const DWORD code = op & 0x0F;
            // The product is at most 262143 * 37 = 9699291, so it does not wrap.
            if (code == 15) send.Cancel(), receive.Cancel();
            else send.OnComponent(code, value * 37u), receive.OnComponent(code, value * 37u);
        } else if ((op & 0x30) == 0x20) {
            // The line begins at who itself, so its first character also picks channel, nick and
            // welcome below; it may hold zero bytes.
            const std::string line(reinterpret_cast<const char*>(data + i + 1), 3);
            host.OnLine(who & 1 ? 4711 : 4712, who & 2 ? "an" : "bn", line);
            guest.Send(line);
            if (who & 4) guest.OnWelcome();
        } else {
            // who is split by bits: 0-1 GUID, 2-3 sender, 4-5 text. With bit 6 set the relay index
            // is 1 or 3, so the relay is BOB or mallory.
            auto m = Make(op, kGuids[who & 3], kUsers[(who >> 2) & 3], value, kAddresses[(who >> 4) & 3]);
            if (who & 0x40) m->SetRelaySender(kUsers[(who >> 6) & 3]);
            send.OnPeer(*m);
            receive.OnPeer(*m);
            host.OnPeer(*m);
            guest.OnPeer(*m);
        }
        for (cordeline::FileTransferMachine* t : {static_cast<cordeline::FileTransferMachine*>(&send),
                                                  static_cast<cordeline::FileTransferMachine*>(&receive)}) {
            if (t->Done() > t->Size() || t->Percent() < 0 || t->Percent() > 100) __builtin_trap();
        }
        // The flags still hold the previous step's result here; updating them first would compare
        // a state with itself.
        if ((sendClosed && send.GetState() != cordeline::FileTransferMachine::State::Closed) ||
            (receiveClosed && receive.GetState() != cordeline::FileTransferMachine::State::Closed))
            __builtin_trap();
        sendClosed = send.GetState() == cordeline::FileTransferMachine::State::Closed;
        receiveClosed = receive.GetState() == cordeline::FileTransferMachine::State::Closed;
        const auto names = guest.Participants();
        if (names.empty() || names.front() != "alice") __builtin_trap();
    }
    // The ending runs from whatever state the input left, while sides and transfer, declared
    // first, are still alive.
    host.Close();
    guest.Close();
    send.Shutdown();
    receive.Shutdown();
    return 0;
}
