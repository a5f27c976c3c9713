#include "connection/clMsgQueue.h"

#include "connection/clDataSerialize.h"
#include "connection/clScramble.h"
#include "connection/clTrace.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <typeinfo>

#if defined(__SANITIZE_ADDRESS__)
#define CLSEND_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CLSEND_POISON 1
#endif
#endif
#if defined(CLSEND_POISON)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Whether a new element with (priority, overwrite, id) goes before a queued one.
template <class E>
bool Outranks(const E& fresh, const E& queued, bool orEqualId)
{
    const int pf = fresh.m_flags & clFlagPriorityMask, pq = queued.m_flags & clFlagPriorityMask;
    if (pf != pq) return pf > pq;
    const bool of = fresh.m_flags & clFlagOverwrite, oq = queued.m_flags & clFlagOverwrite;
    if (of != oq) return of;
    return orEqualId ? fresh.m_identifier >= queued.m_identifier : fresh.m_identifier > queued.m_identifier;
}

template <class Q, class E>
void PlaceInOrder(Q& queue, E* fresh, bool orEqualId);

// The common case inline: nothing to replace and a queue whose elements all
// share one rank key (a stream of plain messages), where the end is the place.
template <class Q, class E>
inline void Place(Q& queue, E* fresh, bool orEqualId)
{
    clQueueShape& shape = queue.m_shape;
    const uint8_t rankBits = clFlagPriorityMask | clFlagOverwrite;
    if (!(fresh->m_flags & clFlagOverwrite) && (queue.empty() || (shape.uniform && shape.overwriting == 0))) {
        const uint8_t key = fresh->m_flags & rankBits;
        if (queue.empty()) {
            shape = clQueueShape();
            shape.flags = key;
            shape.identifier = fresh->m_identifier;
        } else {
            shape.uniform = key == shape.flags && fresh->m_identifier == shape.identifier;
        }
        queue.push_back(fresh);
        ++queue.m_count;
        return;
    }
    PlaceInOrder(queue, fresh, orEqualId);
}

template <class Q, class E>
__attribute__((noinline)) void PlaceInOrder(Q& queue, E* fresh, bool orEqualId)
{
    clQueueShape& shape = queue.m_shape;
    if (queue.empty()) shape = clQueueShape();
    const uint8_t rankBits = clFlagPriorityMask | clFlagOverwrite;
    // Overwrite pass: at most one older element replaced by the new one.
    if (shape.overwriting > 0) {
        for (auto it = queue.begin(); it != queue.end(); ++it) {
            const E& e = **it;
            if ((e.m_flags & clFlagOverwrite) && e.m_kind == fresh->m_kind &&
                (e.m_flags & clFlagPriorityMask) == (fresh->m_flags & clFlagPriorityMask) &&
                e.m_identifier == fresh->m_identifier) {
                queue.DeleteAt(it);
                --queue.m_count;
                --shape.overwriting;
                break;
            }
        }
    }
    if (fresh->m_flags & clFlagOverwrite) ++shape.overwriting;
    const bool sameKey = (fresh->m_flags & rankBits) == shape.flags && fresh->m_identifier == shape.identifier;
    if (queue.empty()) {
        shape.uniform = true;
        shape.flags = fresh->m_flags & rankBits;
        shape.identifier = fresh->m_identifier;
    } else if (shape.uniform) {
        // Against equal keys the new element outranks all or none: either way the end.
        shape.uniform = sameKey;
        queue.push_back(fresh);
        ++queue.m_count;
        return;
    }
    // Ordered insertion: once the new element outranks one, it goes before the
    // next that it does not outrank; otherwise at the end.
    bool outranked = false;
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        const bool wins = Outranks(*fresh, **it, orEqualId);
        if (outranked && !wins) {
            queue.insert(it, fresh);
            ++queue.m_count;
            return;
        }
        outranked = outranked || wins;
    }
    queue.push_back(fresh);
    ++queue.m_count;
}

// Keeps the overwrite count when an element leaves the queue.
template <class Q, class E>
void Leaving(Q& queue, const E& e)
{
    if ((e.m_flags & clFlagOverwrite) && queue.m_shape.overwriting > 0) --queue.m_shape.overwriting;
}

void DumpFlags(uint8_t flags, int16_t identifier)
{
    std::printf("Priorite: %d", flags & clFlagPriorityMask);
    std::printf((flags & clFlagOverwrite) ? "    Ecrasement:  OUI\n" : "   Ecrasement:  NON\n");
    std::printf("Identificateur: %d\n", identifier);
}

} // namespace

struct clSendMsgQueue::Run {
    // Live elements, plus the packing queue's hold: while a queue packs into
    // the run it holds one plus a count for every element the run could
    // still take (kMaxPacked less those packed), so that packing an element
    // is no atomic operation; leaving the run gives back what was not used.
    std::atomic<uint32_t> refs;
    uint32_t used;   // wire bytes handed out from the front, this header included
    uint32_t packed; // elements handed out
    uint32_t tail;   // where the elements handed out from the back begin
};

namespace {

// In front of every element block: the run it lies in (none: a block of the
// SDK's hooks of its own) and the size asked for. Keeps 16-byte alignment.
struct BlockHeader {
    clSendMsgQueue::Run* run;
    uint32_t size;
    uint32_t unused;
};
constexpr uint32_t kBlockHeader = sizeof(BlockHeader);
static_assert(kBlockHeader == 16 && sizeof(clSendMsgQueue::Run) == 16);
// More elements than a run can take: each needs its header and more.
constexpr uint32_t kMaxPacked = clSendMsgQueue::RunBytes / kBlockHeader;

void Poison(void* p, size_t n, bool on)
{
#if defined(CLSEND_POISON)
    if (on) ASAN_POISON_MEMORY_REGION(p, n);
    else ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
    (void)p;
    (void)n;
    (void)on;
#endif
}

// A thread's spare runs; trivially destructible so that runs given back late
// in the thread's end still find it (the closer empties it and marks it closed).
struct SpareRuns {
    clSendMsgQueue::Run* runs[clSendMsgQueue::SpareRuns];
    int count;
    bool closed;
};
thread_local SpareRuns t_spares{};

struct SpareRunsCloser {
    ~SpareRunsCloser()
    {
        while (t_spares.count > 0) ExtAllocFree(t_spares.runs[--t_spares.count]);
        t_spares.closed = true;
    }
};

clSendMsgQueue::Run* TakeRun()
{
    clSendMsgQueue::Run* r;
    if (t_spares.count > 0) {
        r = t_spares.runs[--t_spares.count];
    } else {
        r = static_cast<clSendMsgQueue::Run*>(ExtAllocMalloc(clSendMsgQueue::RunBytes));
        if (!r) return nullptr;
        new (r) clSendMsgQueue::Run;
        Poison(r + 1, clSendMsgQueue::RunBytes - sizeof *r, true);
    }
    r->refs.store(1 + kMaxPacked, std::memory_order_relaxed);
    r->used = sizeof *r;
    r->packed = 0;
    r->tail = clSendMsgQueue::RunBytes;
    return r;
}

void GiveBack(clSendMsgQueue::Run* r)
{
    if (t_spares.closed || t_spares.count >= clSendMsgQueue::SpareRuns) {
        ExtAllocFree(r);
        return;
    }
    static thread_local SpareRunsCloser closer; // registered with the thread's first spare run
    (void)closer;
    t_spares.runs[t_spares.count++] = r;
}

void Unref(clSendMsgQueue::Run* r, uint32_t n = 1)
{
    if (r->refs.fetch_sub(n, std::memory_order_acq_rel) == n) GiveBack(r);
}

} // namespace

namespace {
// Room for an element of size bytes (need with its header) from the run's
// back, and its length wire bytes from the run's front, right behind those
// packed before; the caller has checked that both fit.
inline void* Carve(clSendMsgQueue::Run* r, uint32_t size, uint32_t need, uint32_t length, uint8_t*& bytes)
{
    r->tail -= need;
    auto* h = reinterpret_cast<BlockHeader*>(reinterpret_cast<char*>(r) + r->tail);
    bytes = reinterpret_cast<uint8_t*>(r) + r->used;
    r->used += length;
    ++r->packed; // counted in the queue's hold already
    Poison(h, kBlockHeader + size, false);
    Poison(bytes, length, false);
    h->run = r;
    h->size = size;
    return h + 1;
}
} // namespace

void* clSendMsgQueue::Pack(uint32_t size, uint32_t length, uint8_t*& bytes)
{
    if (size + uint64_t(length) > LargestPacked) return nullptr;
    const uint32_t need = kBlockHeader + ((size + 15) & ~15u);
    if (m_run && m_run->used + length + need > m_run->tail) LeaveRun();
    if (!m_run && !(m_run = TakeRun())) return nullptr;
    return Carve(m_run, size, need, length, bytes);
}

inline void* clSendMsgQueue::PackHere(uint32_t size, uint32_t length, uint8_t*& bytes)
{
    Run* r = m_run;
    const uint32_t need = kBlockHeader + ((size + 15) & ~15u);
    if (!r || size + uint64_t(length) > LargestPacked || r->used + length + need > r->tail)
        return Pack(size, length, bytes);
    return Carve(r, size, need, length, bytes);
}

void clSendMsgQueue::LeaveRun()
{
    if (Run* r = m_run) {
        m_run = nullptr;
        Unref(r, 1 + kMaxPacked - r->packed);
    }
}

clSendMsgQueue::~clSendMsgQueue()
{
    // The elements, deleted by the base, give the run back with the last of them.
    LeaveRun();
}

void* clSendElement::operator new(std::size_t size) { return operator new(size, 0); }

void* clSendElement::operator new(std::size_t size, uint32_t extra)
{
    if (size + uint64_t(extra) > UINT32_MAX - kBlockHeader) throw std::bad_alloc();
    const uint32_t n = uint32_t(size + extra);
    auto* h = static_cast<BlockHeader*>(ExtAllocMalloc(kBlockHeader + n));
    if (!h) throw std::bad_alloc();
    h->run = nullptr;
    h->size = n;
    return h + 1;
}

void clSendElement::operator delete(void* block) noexcept
{
    if (!block) return;
    BlockHeader* h = static_cast<BlockHeader*>(block) - 1;
    clSendMsgQueue::Run* r = h->run;
    if (!r) {
        ExtAllocFree(h);
        return;
    }
    Poison(h, kBlockHeader + h->size, true);
    Unref(r);
}

void clSendElement::operator delete(void* block, uint32_t) noexcept { operator delete(block); }

clSendElement::~clSendElement()
{
    if (!m_inline) ExtAllocFree(m_buffer);
    // Bytes packed apart in a run: the element's delete covers only the element.
    else if (m_buffer != reinterpret_cast<uint8_t*>(this + 1)) Poison(m_buffer, m_length, true);
}

clSendElement* clSendElement::WithBuffer(uint8_t kind, uint8_t flags, int16_t identifier, uint32_t length)
{
    auto* e = new (length) clSendElement(kind, flags, identifier, nullptr, length);
    e->m_buffer = reinterpret_cast<uint8_t*>(e) + sizeof(clSendElement);
    e->m_inline = true;
    return e;
}

void clSendElement::Dump() const
{
    std::printf("------------ Message ---------\n");
    if (m_kind == clMessageKindService) {
        std::printf("Type:  TESSARY\n");
        if (m_length > TqHEADERSIZE) {
            // The stored payload is scrambled: unscramble a copy to show it.
            const uint32_t n = m_length - TqHEADERSIZE;
            clDataBin plain;
            plain.resize(n);
            UnscramblePayloadTo(m_buffer + TqHEADERSIZE, reinterpret_cast<uint8_t*>(plain.data()), n);
            clDataList list;
            clDataSerialize().Deserialize(plain, list);
            list.Print();
        } else {
            clDataList().Print();
        }
    } else {
        std::printf("Type:  GAME\n");
    }
    DumpFlags(m_flags, m_identifier);
    std::printf("Taille du message: %d\n", int(m_length));
}

void clRcvElement::operator delete(clRcvElement* e, std::destroying_delete_t) noexcept
{
    if (e->m_inMessage) {
        clMessage* m = e->m_message;
        e->~clRcvElement();
        delete m; // the element's room goes with the message's block
        return;
    }
    e->~clRcvElement();
    ExtAllocFree(e);
}

void clRcvElement::Dump() const
{
    std::printf("------------ Message ---------\n");
    if (m_kind == clMessageKindService) {
        std::printf("Type:  TESSARY\n");
        if (auto* m = static_cast<clTqMessage*>(m_message); m && m->m_payload) m->m_payload->Print();
    } else {
        std::printf("Type:  GAME\n");
    }
    DumpFlags(m_flags, m_identifier);
}

bool clSendMsgQueue::Push(int16_t identifier, const clMessage& message)
{
    if (m_count >= clMaxQueueElements) {
        clWarnTrace("Send queue full (%d messages): message type %d refused\n", int(m_count), message.m_type);
        return false;
    }
    // A service message goes the one-block way; a class of its own (with its
    // own Encode) goes through Encode.
    if (typeid(message) == typeid(clTqMessage)) {
        const auto& tq = static_cast<const clTqMessage&>(message);
        return PushFields(identifier, tq.m_type, tq.m_flags, tq.m_source, tq.m_destination, tq.m_payload);
    }
    uint32_t length = 0;
    uint8_t* buffer = message.Encode(length);
    if (!buffer) {
        clWarnTrace("Message type %d does not encode: not sent\n", message.m_type);
        return false;
    }
    return PushEncoded(identifier, message.m_kind, message.m_flags, buffer, length);
}

bool clSendMsgQueue::PushEncoded(int16_t identifier, uint8_t kind, uint8_t flags, uint8_t* buffer, uint32_t length)
{
    if (m_count >= clMaxQueueElements) {
        clWarnTrace("Send queue full (%d messages): message type %d refused\n", int(m_count),
                    length > 4 ? buffer[4] : 0);
        ExtAllocFree(buffer);
        return false;
    }
    Place(*this, new clSendElement(kind, flags, identifier, buffer, length), true);
    return true;
}

bool clSendMsgQueue::PushFields(int16_t identifier, uint8_t type, uint8_t flags, uint8_t source,
                                uint8_t destination, const clDataList* payload)
{
    if (m_count >= clMaxQueueElements) {
        clWarnTrace("Send queue full (%d messages): message type %d refused\n", int(m_count), type);
        return false;
    }
    clSendElement* e = nullptr;
    uint32_t length = 0;
    clTqMessage::EncodeFieldsWith(type, flags, source, destination, payload, length, [&](uint32_t n) {
        uint8_t* bytes = nullptr;
        if (void* room = PackHere(uint32_t(sizeof(clSendElement)), n, bytes))
            e = clSendElement::Packed(room, clMessageKindService, flags, identifier, bytes, n);
        else
            e = clSendElement::WithBuffer(clMessageKindService, flags, identifier, n);
        return e->m_buffer;
    });
    if (!e) {
        clWarnTrace("Message type %d does not encode: not sent\n", type);
        return false;
    }
    Place(*this, e, true);
    return true;
}

namespace {
// The leading elements a gather of at most maximum bytes takes, and their length.
template <class It>
It GatherEnd(It first, It last, uint32_t maximum, uint64_t& total)
{
    total = 0;
    It stop = first;
    for (; stop != last; ++stop) {
        if (stop != first && total + (*stop)->m_length >= maximum) break;
        total += (*stop)->m_length;
        if (total >= maximum) return ++stop;
    }
    return stop;
}
} // namespace

uint8_t* clSendMsgQueue::PeekBytes(uint32_t maximum, uint32_t& length) const
{
    length = 0;
    if (empty()) return nullptr;
    uint64_t total = 0;
    const auto stop = GatherEnd(begin(), end(), maximum, total);
    auto* out = static_cast<uint8_t*>(ExtAllocMalloc(uint32_t(total)));
    if (!out) return nullptr;
    uint8_t* p = out;
    for (auto it = begin(); it != stop; ++it) {
        std::memcpy(p, (*it)->m_buffer, (*it)->m_length);
        p += (*it)->m_length;
    }
    length = uint32_t(total);
    return out;
}

namespace {
// What Pack takes from a run's back for an element.
constexpr uint32_t kPackedElement = kBlockHeader + ((uint32_t(sizeof(clSendElement)) + 15) & ~15u);

// How many of the slots from it on hold the rest of e's run: e and the
// elements packed after it, all of them, in the order they were packed (the
// slots are checked, not the elements, which a burst leaves cold); their wire
// forms lie back to back from e's and are bytes long. 0 when e lies in no run
// or the slots are not that (an element of the run left or came in out of
// turn, or another lies between).
uint32_t RestOfRun(const clSendElement* const* it, const clSendElement* const* end, const clSendElement* e,
                   uint32_t& bytes)
{
    const auto* h = reinterpret_cast<const BlockHeader*>(e) - 1;
    const clSendMsgQueue::Run* r = h->run;
    if (!r || !e->IsInline()) return 0;
    // Elements are packed from the run's back towards its front.
    const char* last = reinterpret_cast<const char*>(r) + r->tail + kBlockHeader;
    const char* want = reinterpret_cast<const char*>(e);
    if (want < last || size_t(want - last) % kPackedElement != 0) return 0;
    const size_t k = size_t(want - last) / kPackedElement + 1;
    if (size_t(end - it) < k) return 0;
    for (size_t i = 0; i < k; ++i, want -= kPackedElement)
        if (reinterpret_cast<const char*>(it[i]) != want) return 0;
    bytes = uint32_t(reinterpret_cast<const uint8_t*>(r) + r->used - e->m_buffer);
    return uint32_t(k);
}
} // namespace

bool clSendMsgQueue::Gather(uint32_t maximum, WSABUF* buffers, uint32_t& count, Gathered& taken) const
{
    count = 0;
    if (empty()) return false;
    // The rest of a run whose elements are queued in packing order goes in
    // one step, from the queue's slots alone; other elements one by one,
    // each measured and noted while it is in the cache. Bytes that follow
    // the last buffer's end extend it.
    bool byRuns = m_shape.overwriting == 0; // else each element's flag counts
    uint64_t at = 0;
    for (auto it = begin(); it != end();) {
        const clSendElement* e = *it;
        uint32_t n = e->m_length, k = 1;
        if (byRuns) {
            uint32_t runBytes = 0;
            const uint32_t rest = RestOfRun(it, end(), e, runBytes);
            // A run that does not fit whole is near the maximum: the rest
            // goes one by one.
            if (rest == 0 || at + runBytes >= maximum) {
                byRuns = false;
            } else {
                n = runBytes;
                k = rest;
            }
        }
        if (k == 1 && it != begin() && at + n >= maximum) break;
        char* bytes = reinterpret_cast<char*>(e->m_buffer);
        if (count > 0 && buffers[count - 1].buf + buffers[count - 1].len == bytes) {
            buffers[count - 1].len += n;
        } else {
            if (count == SendBuffers) break;
            buffers[count++] = WSABUF{n, bytes};
        }
        at += n;
        taken.elements += k;
        if (k == 1 && (e->m_flags & clFlagOverwrite)) ++taken.overwriting;
#if defined(CLSEND_POISON)
        taken.runs = -1; // each element's block is poisoned as it goes
#else
        const BlockHeader* h = reinterpret_cast<const BlockHeader*>(e) - 1;
        if (taken.runs >= 0) {
            if (!h->run || !e->IsInline()) taken.runs = -1;
            else if (taken.runs > 0 && taken.run[taken.runs - 1] == h->run) taken.inRun[taken.runs - 1] += k;
            else if (taken.runs == Gathered::MaxRuns) taken.runs = -1;
            else {
                taken.run[taken.runs] = h->run;
                taken.inRun[taken.runs++] = k;
            }
        }
#endif
        it += k;
        if (at >= maximum) break;
    }
    taken.bytes = uint32_t(at);
    return true;
}

void clSendMsgQueue::DropGathered(const Gathered& taken)
{
    if (taken.runs < 0) {
        DropBytes(taken.bytes);
        return;
    }
    // The elements' destructors free nothing (their bytes lie in them):
    // what goes is their slots and their runs' counts.
    erase(begin(), begin() + taken.elements);
    m_count = int16_t(m_count - int32_t(taken.elements));
    m_shape.overwriting -= std::min<int32_t>(int32_t(taken.overwriting), m_shape.overwriting);
    for (int r = 0; r < taken.runs; ++r) Unref(taken.run[r], taken.inRun[r]);
    if (empty()) LeaveRun();
}

void clSendMsgQueue::DropBytes(uint32_t written)
{
    uint64_t end = 0;
    // A burst's elements lie one behind the other in a run: the elements of
    // one run give it back their counts in one step.
    Run* run = nullptr;
    uint32_t dropped = 0;
    while (!empty()) {
        end += front()->m_length;
        if (end > written) break;
        clSendElement* e = front();
        Leaving(*this, *e);
        pop_front();
        --m_count;
        BlockHeader* h = reinterpret_cast<BlockHeader*>(e) - 1;
        if (!h->run) {
            delete e;
            continue;
        }
        if (h->run != run) {
            if (run) Unref(run, dropped);
            run = h->run;
            dropped = 0;
        }
        e->~clSendElement(); // what the element's delete does, but the count
        Poison(h, kBlockHeader + h->size, true);
        ++dropped;
    }
    if (run) Unref(run, dropped);
    if (empty()) LeaveRun();
}

void clSendMsgQueue::Dump() const
{
    std::printf("************ Contenu de SendMsgQueue ***********\n");
    for (const clSendElement* e : *this) e->Dump();
}

bool clRcvMsgQueue::Push(int16_t identifier, uint8_t* bytes, uint32_t length)
{
    if (m_count >= clMaxQueueElements) {
        clWarnTrace("Receive queue full (%d messages): message dropped\n", int(m_count));
        return false;
    }
    clRcvElement* e = nullptr;
    if (length >= TqHEADERSIZE) {
        const uint8_t kind = GetMessageKind(bytes);
        if (kind == clMessageKindService) {
            // The element lies behind the message, in its block.
            if (clTqMessage* m = clTqMessage::DecodeCopy(bytes, length, sizeof(clRcvElement)))
                e = clRcvElement::InMessage(reinterpret_cast<char*>(m) + sizeof(clTqMessage), m->m_kind, m->m_flags,
                                            identifier, m);
        } else if (kind == clMessageKindGame) {
            if (clMessage* m = clGameMessage::Decode(bytes, length))
                e = new clRcvElement(m->m_kind, m->m_flags, identifier, m);
        }
    }
    if (!e) {
        clDebugTrace("Erreur decodage message");
        return false;
    }
    Place(*this, e, false);
    return true;
}

clMessage* clRcvMsgQueue::Pop()
{
    if (empty()) return nullptr;
    clRcvElement* e = front();
    clMessage* m = e->m_message;
    // An owner takes a pump's messages one after the other, long after they
    // were decoded: the lines of the next one's block (its message, element,
    // a short payload and the first block item, as DecodeCopy lays them out)
    // are fetched while this one is read. The address is worked out from the
    // element's pointer alone, without reading it; for an element of
    // another kind it is only a fetch of nearby memory.
    if (size() > 1) {
        const char* next = reinterpret_cast<const char*>(begin()[1]) - sizeof(clTqMessage);
        for (int line = 0; line < clTqMessage::LeadingLines; ++line) __builtin_prefetch(next + 64 * line);
    }
    Leaving(*this, *e);
    // The emptied element is deleted, then unlinked, without the delete
    // operations' walk (it holds no message any more); one in the message's
    // block has nothing to free (its room goes with the message).
    if (!e->IsInMessage()) {
        e->m_message = nullptr;
        delete e;
    }
    pop_front();
    --m_count;
    return m;
}

void clRcvMsgQueue::Dump() const
{
    std::printf("************ Contenu de RcvMsgQueue ***********\n");
    for (const clRcvElement* e : *this) e->Dump();
    std::printf("Nombre d'elements: %d\n", int(m_count));
}
