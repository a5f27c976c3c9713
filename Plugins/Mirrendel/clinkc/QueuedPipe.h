// The queued pipe: messages over the client-link pipe. A message is a data
// tree of two items, the type (a number) and the payload (a list), carried in
// its serialised form. The owner's thread posts and pumps; the pipe's reader
// delivers, its writer takes. Locks are always taken in the order posted,
// outgoing, received.
//
// CLINKC_TqQNPipe dispatches received messages to handlers by type. Types 0,
// 1, 6, 7, 9, 10, 11, 13 and 15 are the lobby's; the link also carries the
// host information as type 2 and the join information as type 6 with the
// shared-memory link's texts, and the game's state as type 3 (a text).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "clinkc/NamedPipe.h"
#include "connection/clDataList.h"

namespace clinkc {

inline constexpr size_t kPipeTextLimit = 32;

class TqQueuedNamedPipe : public PipeOwner {
public:
    explicit TqQueuedNamedPipe(bool server);
    ~TqQueuedNamedPipe() override;

    bool Post(int32_t type, const clDataList& payload);
    bool TakeNext(std::vector<uint8_t>& bytes, int ms) override;
    void Deliver(const uint8_t* bytes, uint32_t size) override;
    void Clear();
    // Posted to outgoing, then every received message dispatched and dropped.
    // False once a connection that was made has ended (the game has gone).
    bool Pump();
    // Waits up to `ms` for a received message to pump (false when none came),
    // so a pumping thread need neither spin nor sleep a fixed time.
    bool WaitReceived(int ms);
    TqNamedPipe& Pipe() { return m_pipe; }
    size_t ReceivedCount();

protected:
    virtual void Dispatch(int32_t type, const clDataList& payload) = 0;

private:
    void MovePosted();

    TqNamedPipe m_pipe;
    std::mutex m_postedLock, m_outgoingLock, m_receivedLock;
    std::condition_variable m_outgoingReady, m_receivedReady;
    std::deque<std::unique_ptr<clDataList>> m_posted, m_outgoing, m_received;
    int m_endsSeen = 0;
};

class CLINKC_TqQNPipe : public TqQueuedNamedPipe {
public:
    using TextNumber = std::function<void(const std::string& text, int32_t number)>;
    using Plain = std::function<void()>;
    using Binary = std::function<void(const std::vector<uint8_t>& bytes, int32_t length, int16_t number)>;
    using TextTwo = std::function<void(const std::string& text, int32_t a, int32_t b)>;
    using Text = std::function<void(const std::string& text)>;

    using TqQueuedNamedPipe::TqQueuedNamedPipe;

    void SetHandler0(TextNumber h) { m_h0 = std::move(h); }
    // Types 1, 9, 10, 11 and 13 (and 6 without a text).
    void SetPlainHandler(int type, Plain h);
    void SetHandler7(Binary h) { m_h7 = std::move(h); }
    void SetHandler15(TextTwo h) { m_h15 = std::move(h); }
    // Types 2, 3 and 6 with a text.
    void SetTextHandler(int type, Text h);
    void ClearHandlers();

    // Helpers that build the payloads.
    bool PostText(int32_t type, const std::string& text);
    bool PostTextNumber(int32_t type, const std::string& text, int32_t number);

protected:
    void Dispatch(int32_t type, const clDataList& payload) override;

private:
    TextNumber m_h0;
    Binary m_h7;
    TextTwo m_h15;
    Plain m_plain[16];
    Text m_text[16];
};

// The client-link functions over the process-wide server (the lobby's).
CLINKC_TqQNPipe& ClientLinkPipe();
bool ClientLinkPipeOpen();
bool ClientLinkPipeClose();
bool ClientLinkPipeCheck();
bool ClientLinkPipeDisconnect();
bool ClientLinkPipeActive();
bool ClientLinkPipePump();

} // namespace clinkc
