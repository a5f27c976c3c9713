/*
 * Drives one file transfer between two users as a state machine, with a sending and a receiving
 * variant over a shared base. The sender offers, the receiver accepts, the sender gives its
 * address, and the receiver opens its port before answering with its own; then the transfer
 * component moves the bytes. Peer messages enter through OnPeer and component events through
 * OnComponent, and both are ignored once the state is Closed. The machine reaches the window, the
 * ports and the friend through sides_. Most endings pass through Finish, while Shutdown gives back
 * the port and the component's transfer.
 */
#include "FriendsPlugin/FileTransfer.h"

#include <strings.h>

#include <string>

#include "Brasswick/Utilities.h"
#include "Ossary/Messages.h"
#include "com/Com.h"
#include "connection/clTrace.h"

namespace cordeline {

namespace {
// Values of the accept field in the answer message. The first two settle an offer; the last two
// travel in either direction during a running transfer.
constexpr ULONG kRefused = 0, kAccepted = 1, kPaused = 2, kResumed = 3;

// Holds a BSTR for the length of a component call and frees it at the end of the scope. Copying is
// deleted because two owners would free the same string twice.
struct WideText {
    explicit WideText(const CString& s) : b(com::AllocBstrFromAnsi(s.GetString())) {}
    ~WideText() { SysFreeString(b); }
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;
    BSTR b;
};
} // namespace

CString NewTransferGuid() { return SecureRandomHex(16); }

bool IsIPv4Literal(const CString& text)
{
    const std::string s = text.GetString();
    int parts = 0;
    size_t at = 0;
    // The <= matters: after a trailing dot, as in "1.2.3.4.", at equals the size, and the empty
    // part found there rejects the text.
    while (at <= s.size()) {
        const size_t dot = s.find('.', at);
        const std::string part = s.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        // The length test comes before stoi, which therefore sees at most three digits and cannot
        // throw.
        if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(part) > 255)
            return false;
        ++parts;
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    return parts == 4;
}

// Reduces a name chosen by the friend to a bare file name. Both kinds of slash count as
// separators, so "..\..\a.txt" becomes "a.txt". An empty result means that nothing usable was
// left.
CString SafeOfferedName(const CString& offered)
{
    std::string s = offered.GetString();
    const size_t slash = s.find_last_of("/\\");
    if (slash != std::string::npos) s = s.substr(slash + 1);
    std::string out;
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    // Tested after the control characters are gone, because dropping them can itself leave "." or
    // "..".
    if (out.empty() || out == "." || out == "..") return CString();
    return CString(out.c_str());
}

// Puts a number before the extension until taken says no: "/d/a.tar.gz" becomes "/d/a.tar (1).gz",
// then "/d/a.tar (2).gz". The loop has no other end, so taken must answer false at some point.
CString UnusedPath(const CString& path, bool (*taken)(const CString&))
{
    if (!taken(path)) return path;
    const std::string s = path.GetString();
    const size_t slash = s.find_last_of("/\\");
    const size_t dot = s.find_last_of('.');
    // A dot inside a folder name is no extension, nor is one that starts the file name after a
    // slash: "/d/.profile" becomes "/d/.profile (1)".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const std::string stem = hasExtension ? s.substr(0, dot) : s;
    const std::string extension = hasExtension ? s.substr(dot) : std::string();
    for (int n = 1;; ++n) {
        const CString candidate((stem + " (" + std::to_string(n) + ")" + extension).c_str());
        if (!taken(candidate)) return candidate;
    }
}

// ---- what both sides share ----

FileTransferMachine::FileTransferMachine(TransferSides& sides, ITransfer* transfer, const CString& own,
                                         const CString& ownAddress, const CString& friendName, HWND window,
                                         UINT notice)
    : sides_(sides), transfer_(transfer), own_(own), ownAddress_(ownAddress), friend_(friendName), window_(window),
      notice_(notice)
{
}

FileTransferMachine::~FileTransferMachine() = default;

int FileTransferMachine::Percent() const
{
    // An empty file counts as complete, which also avoids dividing by zero.
    if (size_ == 0) return 100;
    // Widened first: above 42,949,672 bytes, done_ * 100 no longer fits 32 bits. 50,000,000 of
    // 200,000,000 gives 25.
    return static_cast<int>(static_cast<uint64_t>(done_) * 100 / size_);
}

// Ends the transfer once, and the first reason given wins. A null key closes without a notice.
void FileTransferMachine::Finish(const char* key)
{
    if (state_ == State::Closed) return;
    // Set before the callbacks, so that an event arriving while the notice is shown finds the
    // machine closed.
    state_ = State::Closed;
    if (key) sides_.Notice(key);
    sides_.Close();
}

void FileTransferMachine::SendAnswer(ULONG accept)
{
    sides_.SendPeer(CMessagePeerAnsXFer(guid_, friend_, own_, accept));
}

// Used by the sending side. The port is only reserved and announced here; OnAddress opens it when
// the friend's address comes.
void FileTransferMachine::SendOwnAddress()
{
    port_ = sides_.TakePort();
    sides_.SendPeer(CMessagePeerIPAndPort(guid_, friend_, own_, ownAddress_, port_));
}

// The window's text says only that the connection failed; the log says why.
void FileTransferMachine::WarnOpenFailed(HRESULT hr, const CString& ip, ULONG port) const
{
    const char* why = hr == FT_E_FILE     ? "the file cannot be opened"
                      : hr == FT_E_SOCKET ? "the local port cannot be opened"
                      : hr == FT_E_CONNECT ? "the friend's address cannot be used"
                                           : "the transfer component failed";
    clWarnTrace("transfer %s: port %u to %s:%u: %s", guid_.GetString(), unsigned(port_), ip.GetString(), unsigned(port), why);
}

// Applies the friend's pause or resume to the local component and sends nothing back, so the two
// sides do not echo each other. Before the component has given an id there is nothing to pause.
void FileTransferMachine::Pause(ULONG accept)
{
    if (!id_ || !transfer_) return;
    if (accept == kPaused) transfer_->PauseTransfer(id_);
    else transfer_->ResumeTransfer(id_);
}

// Returns true when the message belonged to this transfer and was dispatched, even if the handler
// then had no use for it in its state. The empty guid_ test keeps a machine that has no offer yet
// from matching a message with an empty GUID.
bool FileTransferMachine::OnPeer(const CMessagePeer& m)
{
    if (state_ == State::Closed || guid_.IsEmpty() || m.GetGUID() != guid_) return false;
    // The sender reported by the relay outranks the one written in the message, which counts only
    // when the relay names none.
    const CString& from = m.GetRelaySender().IsEmpty() ? m.GetFriendFrom() : m.GetRelaySender();
    if (strcasecmp(from.GetString(), friend_.GetString()) != 0) {
        // Our own local abort notice comes back through the subject: not a stranger.
        if (strcasecmp(from.GetString(), own_.GetString()) != 0)
            clWarnTrace("transfer %s: message %d from \"%s\", not from \"%s\", ignored", guid_.GetString(),
                        m.GetMessageType(), from.GetString(), friend_.GetString());
        return false;
    }
    switch (m.GetMessageType()) {
    case 9: OnAnswer(static_cast<const CMessagePeerAnsXFer&>(m).GetAccept()); break;
    case 10: {
        const auto& a = static_cast<const CMessagePeerIPAndPort&>(m);
        // One address per transfer, and only after acceptance: a second would create another
        // component transfer over the first.
        if (state_ != State::Accepted || addressTaken_) {
            clWarnTrace("transfer %s: an address out of turn, ignored", guid_.GetString());
            return false;
        }
        if (!IsIPv4Literal(a.GetIPAddress()) || a.GetPortNumber() == 0 || a.GetPortNumber() > 65535) {
            clWarnTrace("transfer %s: address \"%s\" is no IPv4 literal and port, ignored", guid_.GetString(),
                        a.GetIPAddress().GetString());
            return false;
        }
        // Set after the checks, so a malformed address does not use up the one turn.
        addressTaken_ = true;
        OnAddress(a.GetIPAddress(), a.GetPortNumber());
        break;
    }
    case 11:
        // Result 0 reports a failed connection; other results change nothing.
        if (static_cast<const CMessagePeerConnectionDetails&>(m).GetResult() == 0) Finish(Key("ConnectionFailed"));
        break;
    case 13: OnDone(); break;
    case 14: OnAbortFromFriend(); break;
    default: return false;
    }
    return true;
}

void FileTransferMachine::OnComponent(DWORD code, DWORD bytes)
{
    if (state_ == State::Closed) return;
    switch (code) {
    case kFtStarted: done_ = 0; break;
    // Clamped to the agreed size, which keeps Percent at 100 or below.
    case kFtProgress: done_ = bytes < size_ ? bytes : size_; break;
    case kFtTimedOut:
        clWarnTrace("transfer %s: nothing came from the friend in time", guid_.GetString());
        finished_ = true;
        Finish(Key("ConnectionFailed"));
        return;
    case kFtReadError:
        // Reading concerns the sending side and writing the receiving side; an error event of the
        // other kind is dropped.
        if (!IsSender()) return;
        Finish(Key("ReadError"));
        return;
    case kFtWriteError:
        if (IsSender()) return;
        finished_ = true;
        Finish(Key("WriteError"));
        return;
    case kFtDone:
        done_ = size_;
        if (IsSender()) {
            // Having sent everything is not the end: the sender waits in Sent until the friend's
            // done message confirms that the file was received.
            state_ = State::Sent;
            break;
        }
        // Sent before Finish closes this side, since the sender's own ending depends on it.
        sides_.SendPeer(CMessagePeerDone(guid_, friend_, own_));
        finished_ = true;
        sides_.Redraw();
        Finish(Key("Done"));
        return;
    default: return;
    }
    sides_.Redraw();
}

void FileTransferMachine::Cancel()
{
    if (state_ == State::Closed) return;
    if (id_ && transfer_) {
        // Both sides stand still while the user is asked. A "no" resumes them, and the transfer
        // goes on from where it was.
        transfer_->PauseTransfer(id_);
        SendAnswer(kPaused);
        if (!sides_.AskAbort(AbortQuestion())) {
            transfer_->ResumeTransfer(id_);
            SendAnswer(kResumed);
            return;
        }
    }
    if (!guid_.IsEmpty()) {
        sides_.SendPeer(CMessagePeerAbort(guid_, friend_, own_));
        // This copy names the own user at both ends, so OnPeer, which looks for the friend's name,
        // does not take it for an abort by the friend.
        sides_.PostLocal(CMessagePeerAbort(guid_, own_, own_));
    }
    Finish(nullptr);
}

// Gives back what the transfer holds, without a notice or a message to the friend. The defaulted
// destructor does none of this, so it has to be called before the machine goes away. The zeroed
// port and id make a second call harmless.
void FileTransferMachine::Shutdown()
{
    if (port_) sides_.ReleasePort(port_);
    port_ = 0;
    if (id_ && transfer_) transfer_->Stop(id_);
    id_ = 0;
    state_ = State::Closed;
}

// ---- the sending side ----

bool SendFileMachine::Offer(const CString& path, uint64_t size, const CString& guid)
{
    if (state_ != State::Choosing) return false;
    if (size > kMaxTransferSize) {
        sides_.Notice("DialogSendFile.FileTooLarge");
        return false;
    }
    path_ = path;
    size_ = static_cast<uint32_t>(size);
    guid_ = guid;
    // The friend gets the file name without its folders; the full path stays in path_ for
    // CreateSender.
    const std::string p = path.GetString();
    const size_t slash = p.find_last_of("/\\");
    const CString name((slash == std::string::npos ? p : p.substr(slash + 1)).c_str());
    sides_.SendPeer(CMessagePeerReqXFer(guid_, friend_, own_, name, CString(), size_));
    state_ = State::Offered;
    return true;
}

// Turns the base class's short words into this side's text keys. An unknown word falls through to
// the refusal text, so a new word needs its own line here.
const char* SendFileMachine::Key(const char* what) const
{
    const std::string w = what;
    if (w == "ConnectionFailed") return "DialogSendFile.FileConnectionFailed";
    if (w == "ReadError") return "DialogSendFile.FileReadError";
    if (w == "Done") return "DialogSendFile.FileDone";
    if (w == "Aborted") return "DialogSendFile.FileAborted";
    return "DialogSendFile.FileRefused";
}

// Acceptance and refusal count only while the offer is open, so a repeated acceptance cannot take
// a second port or send the address again.
void SendFileMachine::OnAnswer(ULONG accept)
{
    if (accept == kRefused && state_ == State::Offered) return Finish("DialogSendFile.FileRefused");
    if (accept == kAccepted && state_ == State::Offered) {
        state_ = State::Accepted;
        SendOwnAddress();
        return;
    }
    if (accept == kPaused || accept == kResumed) Pause(accept);
}

void SendFileMachine::OnAddress(const CString& ip, ULONG port)
{
    if (!transfer_) return Finish("DialogSendFile.FileConnectionFailed");
    WideText address(ip), file(path_);
    sides_.OpenPort(port_);
    const HRESULT hr = transfer_->CreateSender(&id_, port_, address.b, port, file.b, window_, notice_);
    if (FAILED(hr)) {
        // Cleared so that Shutdown does not stop a transfer that was never created.
        id_ = 0;
        WarnOpenFailed(hr, ip, port);
        return Finish(hr == FT_E_FILE ? "DialogSendFile.FileReadError" : "DialogSendFile.FileConnectionFailed");
    }
    state_ = State::Transferring;
    transfer_->SendFile(id_);
}

void SendFileMachine::OnDone()
{
    // Transferring is accepted too, because the friend's message can overtake the local
    // component's own done event. That event then finds the machine closed.
    if (state_ == State::Transferring || state_ == State::Sent) {
        done_ = size_;
        Finish("DialogSendFile.FileDone");
    }
}

void SendFileMachine::OnAbortFromFriend() { Finish("DialogSendFile.FileAborted"); }

// ---- the receiving side ----

void ReceiveFileMachine::SetOffer(const CString& guid, const CString& name, uint32_t size)
{
    guid_ = guid;
    offered_ = SafeOfferedName(name);
    size_ = size;
    state_ = State::Offered;
}

// The port is reserved now, but its number is not sent with the answer: the sender learns it from
// OnAddress, once the port is open.
void ReceiveFileMachine::Accept(const CString& path)
{
    if (state_ != State::Offered) return;
    path_ = path;
    state_ = State::Accepted;
    port_ = sides_.TakePort();
    SendAnswer(kAccepted);
}

void ReceiveFileMachine::Refuse()
{
    if (state_ != State::Offered) return;
    SendAnswer(kRefused);
    Finish(nullptr);
}

const char* ReceiveFileMachine::Key(const char* what) const
{
    const std::string w = what;
    if (w == "WriteError") return "DialogReceiveFile.FileWriteError";
    if (w == "Done") return "DialogReceiveFile.FileDone";
    if (w == "Aborted") return "DialogReceiveFile.FileAborted";
    return "DialogReceiveFile.FileConnectionFailed";
}

// Acceptance and refusal are this side's own answers, so only pause and resume mean anything when
// they come from the friend.
void ReceiveFileMachine::OnAnswer(ULONG accept)
{
    if (accept == kPaused || accept == kResumed) Pause(accept);
}

void ReceiveFileMachine::OnAddress(const CString& ip, ULONG port)
{
    // A receiver that cannot start (the file cannot be written: a name too
    // long for the folder) tells the sender at once, who would otherwise wait
    // for a connection that never comes until its time-out.
    const auto fail = [&](const char* key) {
        sides_.SendPeer(CMessagePeerAbort(guid_, friend_, own_));
        Finish(key);
    };
    if (!transfer_) return fail("DialogReceiveFile.FileConnectionFailed");
    WideText address(ip), file(path_);
    sides_.OpenPort(port_);
    const HRESULT hr = transfer_->CreateReceiver(&id_, port_, address.b, port, file.b, window_, notice_);
    if (FAILED(hr)) {
        id_ = 0;
        WarnOpenFailed(hr, ip, port);
        return fail(hr == FT_E_FILE ? "DialogReceiveFile.FileWriteError" : "DialogReceiveFile.FileConnectionFailed");
    }
    // The offered size: the receiver keeps nothing that falls short of it or runs past it.
    ITransferOffer* offer = nullptr;
    // A component without this interface still receives, just without the size limit. The size has
    // to be set before ReceiveFile starts.
    if (SUCCEEDED(transfer_->QueryInterface(IID_ITransferOffer, reinterpret_cast<void**>(&offer))) && offer) {
        offer->SetOfferedSize(id_, size_);
        offer->Release();
    }
    state_ = State::Transferring;
    transfer_->ReceiveFile(id_);
    // Our address only now that our port is open: the sender starts on it,
    // and its first frames must not find the port closed (a refused frame
    // ends the sender).
    sides_.SendPeer(CMessagePeerIPAndPort(guid_, friend_, own_, ownAddress_, port_));
}

void ReceiveFileMachine::OnAbortFromFriend()
{
    if (finished_) return; // the whole file is written: nothing to abort
    Finish("DialogReceiveFile.FileAborted");
}

} // namespace cordeline
