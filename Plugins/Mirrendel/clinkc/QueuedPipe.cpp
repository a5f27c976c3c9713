/*
 * Moves data trees between the owner's thread and the pipe's two threads through three queues.
 * Post fills the first; Pump moves its content to the second, where the writer takes it, and hands
 * what the reader put in the third to Dispatch. Handlers therefore run on the pumping thread, and
 * nothing posted leaves without a pump. The functions at the end wrap one process-wide server,
 * whose handlers are to be set after it is opened.
 */
#include "clinkc/QueuedPipe.h"

#include <chrono>

#include "connection/clDataSerialize.h"

namespace clinkc {

TqQueuedNamedPipe::TqQueuedNamedPipe(bool server) : m_pipe(server) { m_pipe.SetOwner(this); }

// The queues are declared after m_pipe and so are destroyed before it; without this Close its
// threads would still use them. The derived part is already gone, which works because Deliver only
// queues and never dispatches.
TqQueuedNamedPipe::~TqQueuedNamedPipe()
{
    // The threads go first: they reach the queues.
    m_pipe.Close();
    m_pipe.SetOwner(nullptr);
}

// Builds the pair of type and payload and queues it, connected or not; true says queued, not sent.
bool TqQueuedNamedPipe::Post(int32_t type, const clDataList& payload)
{
    auto message = std::make_unique<clDataList>();
    message->AddNumber(type);
    message->AddList(payload);
    std::lock_guard<std::mutex> lock(m_postedLock);
    m_posted.push_back(std::move(message));
    return true;
}

bool TqQueuedNamedPipe::TakeNext(std::vector<uint8_t>& bytes, int ms)
{
    std::unique_ptr<clDataList> message;
    {
        std::unique_lock<std::mutex> lock(m_outgoingLock);
        if (m_outgoing.empty())
            m_outgoingReady.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !m_outgoing.empty(); });
        if (m_outgoing.empty()) return false;
        message = std::move(m_outgoing.front());
        m_outgoing.pop_front();
    }
    uint64_t size = 0;
    // The message has left the queue by now, so one that fails here is dropped, and the writer
    // takes the false for a quiet interval. Over 64 KB it would make the other side end the
    // connection.
    if (!clDataSerialize::SerializedSize(*message, size) || size == 0 || size > kMaxPipeMessage) return false;
    bytes.resize(size);
    clDataSerialize::SerializeTo(*message, bytes.data());
    return true;
}

void TqQueuedNamedPipe::Deliver(const uint8_t* bytes, uint32_t size)
{
    auto message = std::make_unique<clDataList>();
    if (!clDataSerialize::Read(bytes, size, *message)) return; // not a data tree: dropped
    {
        std::lock_guard<std::mutex> lock(m_receivedLock);
        m_received.push_back(std::move(message));
    }
    m_receivedReady.notify_all();
}

bool TqQueuedNamedPipe::WaitReceived(int ms)
{
    std::unique_lock<std::mutex> lock(m_receivedLock);
    return m_receivedReady.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !m_received.empty(); });
}

size_t TqQueuedNamedPipe::ReceivedCount()
{
    std::lock_guard<std::mutex> lock(m_receivedLock);
    return m_received.size();
}

void TqQueuedNamedPipe::Clear()
{
    std::lock_guard<std::mutex> posted(m_postedLock);
    std::lock_guard<std::mutex> outgoing(m_outgoingLock);
    std::lock_guard<std::mutex> received(m_receivedLock);
    m_posted.clear();
    m_outgoing.clear();
    m_received.clear();
    // Ends so far count as seen, so Pump returns true again until the next one.
    m_endsSeen = m_pipe.Ends();
}

void TqQueuedNamedPipe::MovePosted()
{
    {
        std::lock_guard<std::mutex> posted(m_postedLock);
        std::lock_guard<std::mutex> outgoing(m_outgoingLock);
        if (m_posted.empty()) return;
        while (!m_posted.empty()) {
            m_outgoing.push_back(std::move(m_posted.front()));
            m_posted.pop_front();
        }
    }
    m_outgoingReady.notify_all();
}

bool TqQueuedNamedPipe::Pump()
{
    MovePosted();
    std::deque<std::unique_ptr<clDataList>> received;
    {
        std::lock_guard<std::mutex> lock(m_receivedLock);
        // The swap leaves the reader an empty queue; what arrives while handlers run waits for the
        // next pump.
        received.swap(m_received);
    }
    // Handlers run without the lock: one may post or pump again.
    for (const auto& message : received) {
        int32_t type = 0;
        clDataList* payload = nullptr;
        if (message->size() != 2 || !message->GetNumber(type, 0) || !message->GetListItemAt(payload, 1) || !payload)
            continue;
        Dispatch(type, *payload);
    }
    // What the handlers posted goes out now, not at the next pump.
    if (!received.empty()) MovePosted();
    // Compared after the dispatch, so messages that came in before the end still reach their
    // handlers. With m_endsSeen 0 and one end counted, each pump returns false until Clear.
    return m_pipe.Ends() == m_endsSeen;
}

void CLINKC_TqQNPipe::SetPlainHandler(int type, Plain h)
{
    if (type >= 0 && type < 16) m_plain[type] = std::move(h);
}

void CLINKC_TqQNPipe::SetTextHandler(int type, Text h)
{
    if (type >= 0 && type < 16) m_text[type] = std::move(h);
}

void CLINKC_TqQNPipe::ClearHandlers()
{
    m_h0 = {};
    m_h7 = {};
    m_h15 = {};
    for (auto& h : m_plain) h = {};
    for (auto& h : m_text) h = {};
}

bool CLINKC_TqQNPipe::PostText(int32_t type, const std::string& text)
{
    clDataList payload;
    payload.AddString(text.c_str());
    return Post(type, payload);
}

bool CLINKC_TqQNPipe::PostTextNumber(int32_t type, const std::string& text, int32_t number)
{
    clDataList payload;
    payload.AddString(text.c_str());
    payload.AddNumber(number);
    return Post(type, payload);
}

namespace {
// A text item cut at the limit; false when the item is not a text.
bool CutText(const clDataList& list, uint32_t index, std::string& out, size_t limit)
{
    // The limit counts bytes: with 32, a 40-byte text keeps its first 32.
    clDataStr* s = nullptr;
    if (!list.GetStringItem(s, index) || !s) return false;
    out.assign(s->c_str(), std::min(limit, s->size()));
    return true;
}
} // namespace

// A payload that does not fit its type, or a type with no handler set, is dropped without a sign
// to the sender.
void CLINKC_TqQNPipe::Dispatch(int32_t type, const clDataList& payload)
{
    switch (type) {
    case 0: {
        std::string text;
        int32_t number = 0;
        if (CutText(payload, 0, text, kPipeTextLimit) && payload.GetNumber(number, 1) && m_h0) m_h0(text, number);
        return;
    }
    case 2:
    case 3:
    case 6: {
        std::string text;
        // Type 6 has two forms: with a text and a text handler it goes there, otherwise to the
        // plain handler. Types 2 and 3 without a text are dropped.
        if (m_text[type] && CutText(payload, 0, text, 1023)) return m_text[type](text);
        if (type == 6 && m_plain[6]) m_plain[6]();
        return;
    }
    case 1:
    case 9:
    case 10:
    case 11:
    case 13:
        if (m_plain[type]) m_plain[type]();
        return;
    case 7: {
        int32_t length = 0;
        int16_t number = 0;
        clDataBin* bin = nullptr;
        // The length must be the binary's own: a larger one would be read past its end.
        if (!payload.GetNumber(length, 0) || !payload.GetBinaryItemAt(bin, 1) || !bin ||
            length != static_cast<int32_t>(bin->size()) || !payload.GetNumber(number, 2) || !m_h7)
            return;
        m_h7(std::vector<uint8_t>(bin->begin(), bin->end()), length, number);
        return;
    }
    case 15: {
        std::string text;
        int32_t a = 0, b = 0;
        if (CutText(payload, 0, text, kPipeTextLimit) && payload.GetNumber(a, 1) && payload.GetNumber(b, 2) && m_h15)
            m_h15(text, a, b);
        return;
    }
    default: return; // unknown: dropped
    }
}

CLINKC_TqQNPipe& ClientLinkPipe()
{
    static CLINKC_TqQNPipe pipe(true);
    return pipe;
}

bool ClientLinkPipeOpen()
{
    ClientLinkPipe().Clear();
    const bool ok = ClientLinkPipe().Pipe().Open();
    ClientLinkPipe().ClearHandlers();
    // Opening a closed server starts the count of ends at 0 again, so m_endsSeen is taken anew; a
    // 2 kept from an earlier session would make the pumps report an end.
    ClientLinkPipe().Clear();
    return ok;
}

bool ClientLinkPipeClose()
{
    ClientLinkPipe().Clear();
    ClientLinkPipe().Pipe().Close();
    ClientLinkPipe().ClearHandlers();
    return true;
}

bool ClientLinkPipeCheck() { return ClientLinkPipe().Pipe().ConnectOrConnected(); }

bool ClientLinkPipeDisconnect()
{
    ClientLinkPipe().Clear();
    const bool ok = ClientLinkPipe().Pipe().Disconnect();
    // Disconnect waits, within its limit, for the end to be counted. This second Clear then takes
    // it as seen, or the next pump would report it, and drops messages that came in meanwhile.
    ClientLinkPipe().Clear();
    return ok;
}

bool ClientLinkPipeActive() { return ClientLinkPipe().Pipe().Active(); }
bool ClientLinkPipePump() { return ClientLinkPipe().Pump(); }

} // namespace clinkc
