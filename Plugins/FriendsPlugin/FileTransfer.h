// The file-transfer handshake between two friends, without a window: the
// sending side (offer, the friend's answer, both addresses, the transfer,
// the friend's done) and the receiving side (the user's answer, both
// addresses, the transfer, done). The send-file and receive-file windows run
// one each and do what it asks through TransferSides.
//
// A machine takes a peer message of its transfer (same GUID, exactly) only
// from its friend: the relaying sender the facade stamped (or, for a message
// made in this process, FriendFrom) must be the friend, ignoring case;
// anything else is ignored and logged. The friend's address comes once per
// transfer, after the acceptance, as an IPv4 literal; a second one is
// ignored. The receiver sends its own address only once its receiver is
// open, so that the sender, which starts on it, never sends to a closed
// port. Sizes are unsigned 32-bit: the sender refuses files of 4 GiB or
// more. Progress is held at the size, and a file of size 0 is 100 % done.
#pragma once

#include <cstdint>
#include <string>

#include "Carrisk/ITransfer.h"
#include "Ossary/CMessage.h"
#include "mfc/CString.h"

class CMessagePeer;

namespace cordeline {

// What a transfer window does on a machine's word.
class TransferSides {
public:
    virtual ~TransferSides() = default;
    // A peer message to the friend (through the facade).
    virtual void SendPeer(const CMessage& message) = 0;
    // The local abort notice every observer in this process sees.
    virtual void PostLocal(const CMessage& message) = 0;
    // A message box with the translation of a text key.
    virtual void Notice(const char* key) = 0;
    // The abort question; true for Yes.
    virtual bool AskAbort(const char* key) = 0;
    // A local transfer port, held on this machine from the moment it is
    // taken, so that two clients on one machine never take the same one;
    // 0 when none is free.
    virtual uint16_t TakePort() = 0;
    // The transfer is about to open the taken port itself: the hold ends.
    virtual void OpenPort(uint16_t) {}
    virtual void ReleasePort(uint16_t port) = 0;
    // The window closes.
    virtual void Close() = 0;
    // The progress changed (labels, title, picture).
    virtual void Redraw() = 0;
};

// WM_APP + 0x96 and + 0x97: the component's notices to the two windows.
constexpr UINT WM_APP_SEND_PROGRESS = 0x8000 + 0x96;
constexpr UINT WM_APP_RECEIVE_PROGRESS = 0x8000 + 0x97;
constexpr uint64_t kMaxTransferSize = 0xFFFFFFFFull; // the size field is 32-bit

// A transfer's identity: 128 random bits in hex.
CString NewTransferGuid();
// True for a dotted IPv4 literal ("a.b.c.d", each 0 to 255); never a name.
bool IsIPv4Literal(const CString& text);
// The name an offer may be saved under: its last path component ("/" or
// "\\"), control characters removed; empty for nothing left, "." or "..".
CString SafeOfferedName(const CString& offered);
// The first of "name (1).ext", "name (2).ext" ... (or the path itself) that
// is not taken, as `taken` says.
CString UnusedPath(const CString& path, bool (*taken)(const CString&));

class FileTransferMachine {
public:
    enum class State { Choosing, Offered, Accepted, Transferring, Sent, Closed };

    FileTransferMachine(TransferSides& sides, ITransfer* transfer, const CString& own, const CString& ownAddress,
                        const CString& friendName, HWND window, UINT notice);
    virtual ~FileTransferMachine();

    // A peer message of any kind; false when it was not for this transfer
    // or not from the friend.
    bool OnPeer(const CMessagePeer& message);
    // The component's notice (code, byte count).
    void OnComponent(DWORD code, DWORD bytes);
    // Cancel, the close button, Escape.
    void Cancel();
    // The window goes: the port back, the transfer stopped.
    void Shutdown();

    State GetState() const { return state_; }
    const CString& Guid() const { return guid_; }
    const CString& FriendName() const { return friend_; }
    uint32_t Size() const { return size_; }
    uint32_t Done() const { return done_; }
    // 0 to 100, truncated; 100 for a file of size 0.
    int Percent() const;
    UINT TransferId() const { return id_; }
    uint16_t LocalPort() const { return port_; }

protected:
    virtual bool IsSender() const = 0;
    virtual void OnAnswer(ULONG accept) = 0;
    virtual void OnAddress(const CString& ip, ULONG port) = 0;
    virtual void OnDone() {}
    virtual void OnAbortFromFriend() = 0;
    virtual const char* AbortQuestion() const = 0;
    virtual const char* Key(const char* what) const = 0;
    void Finish(const char* key);
    void SendAnswer(ULONG accept);
    void SendOwnAddress();
    void Pause(ULONG accept);
    void WarnOpenFailed(HRESULT hr, const CString& ip, ULONG port) const;

    TransferSides& sides_;
    ITransfer* transfer_;
    CString own_, ownAddress_, friend_, guid_, path_;
    HWND window_;
    UINT notice_;
    State state_ = State::Choosing;
    uint32_t size_ = 0, done_ = 0;
    UINT id_ = 0;
    uint16_t port_ = 0;
    bool addressTaken_ = false, finished_ = false;
};

class SendFileMachine : public FileTransferMachine {
public:
    using FileTransferMachine::FileTransferMachine;
    // The offer of the file at path, of the given size; false (and a notice)
    // for a file of 4 GiB or more.
    bool Offer(const CString& path, uint64_t size, const CString& guid);

protected:
    bool IsSender() const override { return true; }
    void OnAnswer(ULONG accept) override;
    void OnAddress(const CString& ip, ULONG port) override;
    void OnDone() override;
    void OnAbortFromFriend() override;
    const char* AbortQuestion() const override { return "DialogSendFile.FileAbortConfirmation"; }
    const char* Key(const char* what) const override;
};

class ReceiveFileMachine : public FileTransferMachine {
public:
    using FileTransferMachine::FileTransferMachine;
    // The friend's offer: GUID, size and the name as offered.
    void SetOffer(const CString& guid, const CString& name, uint32_t size);
    const CString& OfferedName() const { return offered_; }
    // The user's answer: the path the file goes to, or a refusal.
    void Accept(const CString& path);
    void Refuse();

protected:
    bool IsSender() const override { return false; }
    void OnAnswer(ULONG accept) override;
    void OnAddress(const CString& ip, ULONG port) override;
    void OnAbortFromFriend() override;
    const char* AbortQuestion() const override { return "DialogReceiveFile.FileAbortConfirmation"; }
    const char* Key(const char* what) const override;

private:
    CString offered_;
};

} // namespace cordeline
