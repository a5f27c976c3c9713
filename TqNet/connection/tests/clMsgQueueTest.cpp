#include "connection/clMsgQueue.h"
#include "connection/clDataSerialize.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

std::vector<uint8_t> Wire(uint8_t type, uint8_t byte3, uint32_t payloadSize = 0)
{
    // A service message whose byte 3 carries priority and overwrite as a peer sets them.
    clDataList list;
    if (payloadSize) {
        std::vector<char> body(payloadSize - 5);
        list.AddBinary(body.data(), uint32_t(body.size()));
    }
    uint32_t n = 0;
    uint8_t* p = clTqMessage(type, 0, 1, 4, &list).Encode(n);
    std::vector<uint8_t> b(p, p + n);
    ExtAllocFree(p);
    b[3] = byte3;
    return b;
}

std::vector<int> Types(const clRcvMsgQueue& q)
{
    std::vector<int> t;
    for (const clRcvElement* e : q) t.push_back(e->m_message->m_type);
    return t;
}

bool PushRcv(clRcvMsgQueue& q, uint8_t type, uint8_t byte3, int16_t id = 0)
{
    auto b = Wire(type, byte3);
    return q.Push(id, b.data(), uint32_t(b.size()));
}

} // namespace

TEST(clRcvMsgQueue, EqualKeysKeepArrivalOrder)
{
    clRcvMsgQueue q;
    for (uint8_t t = 1; t <= 3; ++t) ASSERT_TRUE(PushRcv(q, t, 0));
    EXPECT_EQ(q.m_count, 3);
    for (int t = 1; t <= 3; ++t) {
        std::unique_ptr<clMessage> m(q.Pop());
        ASSERT_TRUE(m);
        EXPECT_EQ(m->m_type, t);
    }
    EXPECT_EQ(q.Pop(), nullptr);
    EXPECT_EQ(q.m_count, 0);
}

// A service message's element lies in the message's block: every way an
// element leaves (popped, replaced, deleted, left at the queue's end) frees
// each block once, also when the popped messages go on another thread (the
// address checker finds a double or missing free).
TEST(clRcvMsgQueue, ElementsGoWithTheirMessagesWhicheverWayTheyLeave)
{
    std::vector<clMessage*> popped;
    {
        clRcvMsgQueue q;
        for (uint8_t t = 1; t <= 6; ++t) ASSERT_TRUE(PushRcv(q, t, 0));
        clGameMessage game(7, 9, 0, "ab", 2);
        uint32_t n = 0;
        uint8_t* g = game.Encode(n);
        ASSERT_TRUE(q.Push(0, g, n)); // a game message: an element of its own
        ExtAllocFree(g);
        ASSERT_TRUE(PushRcv(q, 20, 0x20)); // overwrite flag
        ASSERT_TRUE(PushRcv(q, 21, 0x20)); // replaces type 20
        // Outranking all queued ones, the overwriting message goes to the end.
        EXPECT_EQ(Types(q), (std::vector<int>{1, 2, 3, 4, 5, 6, 9, 21}));
        popped.push_back(q.Pop());
        popped.push_back(q.Pop());
        q.DeleteFirst();           // type 3
        q.DeleteLast();            // type 21
        q.DeleteAt(q.begin() + 1); // type 5
        EXPECT_EQ(Types(q), (std::vector<int>{4, 6, 9})); // the game message stays to the end
        q.m_count = int16_t(q.size());
    } // the rest go with the queue
    ASSERT_EQ(popped.size(), 2u);
    EXPECT_EQ(popped[0]->m_type, 1);
    EXPECT_EQ(popped[1]->m_type, 2);
    std::thread([&] {
        for (clMessage* m : popped) delete m;
    }).join();
}

TEST(clRcvMsgQueue, PriorityInsertionAsTheWalkDescribes)
{
    clRcvMsgQueue q;
    PushRcv(q, 1, 1);
    PushRcv(q, 2, 2);
    PushRcv(q, 5, 5);
    PushRcv(q, 3, 3); // outranks 1 and 2, stops before 5
    EXPECT_EQ(Types(q), (std::vector<int>{1, 2, 3, 5}));
    PushRcv(q, 0, 0); // outranks nothing: the end
    EXPECT_EQ(Types(q), (std::vector<int>{1, 2, 3, 5, 0}));
    PushRcv(q, 9, 9); // outranks all: still appended
    EXPECT_EQ(Types(q).back(), 9);
}

TEST(clRcvMsgQueue, OverwriteReplacesOnlyAnOlderOverwritingElement)
{
    clRcvMsgQueue q;
    PushRcv(q, 10, 0x22); // priority 2, overwrite
    PushRcv(q, 11, 0x02);
    EXPECT_EQ(Types(q), (std::vector<int>{11}));
    EXPECT_EQ(q.m_count, 1);

    clRcvMsgQueue plain;
    PushRcv(plain, 10, 0x02);
    PushRcv(plain, 11, 0x02);
    EXPECT_EQ(plain.m_count, 2);

    clRcvMsgQueue other;
    PushRcv(other, 10, 0x22, 1);
    PushRcv(other, 11, 0x02, 2); // another identifier
    EXPECT_EQ(other.m_count, 2);
}

TEST(clRcvMsgQueue, UndecodableInputQueuesNothing)
{
    clRcvMsgQueue q;
    auto b = Wire(1, 0x80); // kind 2
    EXPECT_FALSE(q.Push(0, b.data(), uint32_t(b.size())));
    std::vector<uint8_t> shortFrame = {0, 0, 9, 0, 1, 0};
    EXPECT_FALSE(q.Push(0, shortFrame.data(), 6));
    EXPECT_FALSE(q.Push(0, shortFrame.data(), 3));
    EXPECT_EQ(q.m_count, 0);
    EXPECT_TRUE(q.empty());
}

TEST(clRcvMsgQueue, CountIsCappedAtSixteenBits)
{
    clRcvMsgQueue q;
    auto b = Wire(1, 0);
    for (int i = 0; i < clMaxQueueElements; ++i) {
        auto copy = b;
        ASSERT_TRUE(q.Push(0, copy.data(), uint32_t(copy.size())));
    }
    EXPECT_EQ(q.m_count, clMaxQueueElements);
    EXPECT_FALSE(q.Push(0, b.data(), uint32_t(b.size())));
    EXPECT_EQ(q.m_count, clMaxQueueElements);
    EXPECT_EQ(q.size(), size_t(clMaxQueueElements));
}

TEST(clSendMsgQueue, GathersWholeMessagesUpToTheMaximum)
{
    clSendMsgQueue q;
    clDataList a, b;
    std::vector<char> body(600 - 11), body2(400 - 11);
    a.AddBinary(body.data(), uint32_t(body.size()));
    b.AddBinary(body2.data(), uint32_t(body2.size()));
    ASSERT_TRUE(q.Push(0, clTqMessage(1, 0, 4, 1, &a)));
    ASSERT_TRUE(q.Push(0, clTqMessage(2, 0, 4, 1, &b)));
    uint32_t n = 0;
    uint8_t* p = q.PeekBytes(1000, n);
    ASSERT_TRUE(p);
    EXPECT_EQ(n, 600u); // 600 + 400 does not stay below 1000
    EXPECT_EQ(GetMessageType(p), 1);
    ExtAllocFree(p);
    q.DropBytes(n);
    EXPECT_EQ(q.m_count, 1);
    p = q.PeekBytes(1000, n);
    EXPECT_EQ(n, 400u);
    ExtAllocFree(p);
    q.DropBytes(399); // the element reaches beyond: it stays whole
    EXPECT_EQ(q.m_count, 1);
    q.DropBytes(400);
    EXPECT_EQ(q.m_count, 0);
    EXPECT_EQ(q.PeekBytes(1000, n), nullptr);
    EXPECT_EQ(n, 0u);
}

TEST(clSendMsgQueue, LargeFirstMessageGoesAlone)
{
    clSendMsgQueue q;
    clDataList big, small;
    std::vector<char> body(1500 - 11);
    big.AddBinary(body.data(), uint32_t(body.size()));
    q.Push(0, clTqMessage(1, 0, 4, 1, &big));
    q.Push(0, clTqMessage(2, 0, 4, 1, &small));
    q.Push(0, clTqMessage(3, 0, 4, 1, &small));
    uint32_t n = 0;
    uint8_t* p = q.PeekBytes(1000, n);
    EXPECT_EQ(n, 1500u);
    ExtAllocFree(p);
    q.DropBytes(n);
    p = q.PeekBytes(1000, n);
    EXPECT_EQ(n, 12u); // both small ones
    ExtAllocFree(p);
    q.DropBytes(n);
    EXPECT_TRUE(q.empty());
}

TEST(clSendMsgQueue, FifoWithEqualKeysAndPriorityForGameMessages)
{
    clSendMsgQueue q;
    for (uint8_t t = 1; t <= 3; ++t) q.Push(0, clTqMessage(t, 0, 4, 1));
    std::vector<int> types;
    for (const clSendElement* e : q) types.push_back(GetMessageType(e->m_buffer));
    EXPECT_EQ(types, (std::vector<int>{1, 2, 3}));

    // Identifiers rank only among equal priorities; an older overwriting game
    // message of the same sender is replaced.
    clSendMsgQueue g;
    g.Push(7, clGameMessage(7, 1, 0x20, "a", 1));
    g.Push(7, clGameMessage(7, 2, 0x00, "b", 1));
    EXPECT_EQ(g.m_count, 1);
    EXPECT_EQ(GetMessageType(g.front()->m_buffer), 2);
}

TEST(clSendMsgQueue, QueuedBytesAreTheEncodedWireForm)
{
    // Every way onto the queue (a message, its fields, a wire form made
    // elsewhere) queues exactly what Encode gives, and the elements free
    // what they hold, inline or not (the sanitizer build checks the latter).
    clDataList list;
    list.AddString("text");
    list.AddNumber(int32_t(-7));
    const std::vector<char> block(3000, 'x');
    list.AddBinary(block.data(), uint32_t(block.size()));
    const uint8_t flags = 3; // a priority: kept by the element, not sent
    const clTqMessage m(24, flags, 4, 2, &list);
    uint32_t n = 0;
    uint8_t* expected = m.Encode(n);
    ASSERT_NE(expected, nullptr);
    const std::vector<uint8_t> want(expected, expected + n);
    ExtAllocFree(expected);

    clSendMsgQueue q;
    ASSERT_TRUE(q.Push(0, m));
    ASSERT_TRUE(q.PushFields(0, 24, flags, 4, 2, &list));
    uint32_t n2 = 0;
    uint8_t* elsewhere = m.Encode(n2);
    ASSERT_TRUE(q.PushEncoded(0, clMessageKindService, flags, elsewhere, n2));
    ASSERT_EQ(q.m_count, 3);
    for (const clSendElement* e : q) {
        EXPECT_EQ(e->m_flags, flags);
        ASSERT_EQ(e->m_length, want.size());
        EXPECT_EQ(std::vector<uint8_t>(e->m_buffer, e->m_buffer + e->m_length), want);
    }
    clDataList deep;
    for (int i = 0; i < clDataSerialize::MaxDepth + 2; ++i) {
        clDataList outer;
        outer.AddList(deep);
        deep = outer;
    }
    EXPECT_FALSE(q.PushFields(0, 24, 0, 4, 2, &deep)); // too deep to serialise: nothing queued
    EXPECT_EQ(q.m_count, 3);
}

namespace {
// A service message whose list is one block of n bytes filled with fill.
clDataList Block(uint32_t n, char fill)
{
    clDataList list;
    const std::vector<char> body(n, fill);
    list.AddBinary(body.data(), n);
    return list;
}

std::vector<uint8_t> Bytes(const clSendElement& e) { return {e.m_buffer, e.m_buffer + e.m_length}; }

std::vector<uint8_t> Encoded(const clDataList& list)
{
    uint32_t n = 0;
    uint8_t* p = clTqMessage(24, 0, 4, 2, &list).Encode(n);
    std::vector<uint8_t> b(p, p + n);
    ExtAllocFree(p);
    return b;
}
} // namespace

// Whichever way a list takes to the wire (the inline walk of a short flat
// list, the run writer of another short one, the whole form of a long one),
// the queued bytes are the header and the scrambled byte form, written here
// by hand.
TEST(clSendMsgQueue, EveryWayOfEncodingQueuesTheSameWireBytes)
{
    const std::vector<char> block(2000, 'z');
    const struct {
        const char* what;
        std::function<void(clDataList&)> build;
    } rows[] = {
        {"empty", [](clDataList&) {}},
        {"flat and short",
         [](clDataList& l) {
             l.AddString("text");
             l.AddBinaryNumber(77u);
             l.AddLong(5u);
             l.AddStringRef("borrowed");
         }},
        {"short with a nested list",
         [](clDataList& l) {
             l.AddString("a");
             clDataList inner;
             inner.AddNumber(int32_t(3));
             l.AddList(inner);
         }},
        {"short with more items than the flat walk takes",
         [](clDataList& l) {
             for (uint32_t i = 0; i < 3 * clDataSerialize::FlatItems; ++i) l.AddBinaryNumber(i);
         }},
        {"flat and long", [&](clDataList& l) { l.AddBinary(block.data(), uint32_t(block.size())); }},
    };
    for (const auto& r : rows) {
        clDataList list;
        r.build(list);
        clDataBin form;
        ASSERT_TRUE(clDataSerialize().Serialize(list, form)) << r.what;
        const uint32_t body = uint32_t(form.size());
        std::vector<uint8_t> want{uint8_t((6 + body) >> 16), uint8_t((6 + body) >> 8), uint8_t(6 + body), 0x20, 24,
                                  0x42};
        want.resize(6 + body);
        ScramblePayloadTo(reinterpret_cast<const uint8_t*>(form.data()), want.data() + 6, body);
        clSendMsgQueue q;
        ASSERT_TRUE(q.PushFields(0, 24, clFlagOverwrite | 7, 4, 2, &list)) << r.what;
        ASSERT_EQ(q.m_count, 1) << r.what;
        EXPECT_EQ(Bytes(*q.front()), want) << r.what;
    }
}

TEST(clSendMsgQueue, PackedElementsStayWholeWhereverAndWheneverTheyAreDeleted)
{
    // Elements packed into runs keep their bytes while the queue fills more
    // runs, drains, packs again, is destroyed, and while elements taken out
    // of it are deleted later on another thread; the leak checker of the
    // sanitizer build sees a run that is never given back.
    const clDataList small = Block(90, 's');
    const clDataList large = Block(clSendMsgQueue::LargestPacked + 10, 'L');
    const auto smallWire = Encoded(small), largeWire = Encoded(large);
    std::vector<clSendElement*> taken;
    {
        clSendMsgQueue q;
        for (int round = 0; round < 3; ++round) {
            // More than a run's worth, with a block of its own in between.
            for (int i = 0; i < 400; ++i) ASSERT_TRUE(q.PushFields(0, 24, 0, 4, 2, i == 200 ? &large : &small));
            ASSERT_EQ(q.m_count, 400);
            int i = 0;
            for (const clSendElement* e : q) EXPECT_EQ(Bytes(*e), i++ == 200 ? largeWire : smallWire);
            uint32_t n = 0;
            while (uint8_t* p = q.PeekBytes(1000, n)) {
                ExtAllocFree(p);
                q.DropBytes(n);
            }
            ASSERT_TRUE(q.empty());
        }
        for (int i = 0; i < 300; ++i) ASSERT_TRUE(q.PushFields(0, 24, 0, 4, 2, &small));
        // Plain erase hands elements over undeleted: every tenth leaves the queue.
        for (auto it = q.begin(); it != q.end();) {
            if (taken.size() < 30) {
                taken.push_back(*it);
                it = q.erase(it);
                --q.m_count;
                std::advance(it, std::min<ptrdiff_t>(9, std::distance(it, q.end())));
            } else {
                break;
            }
        }
        ASSERT_EQ(taken.size(), 30u);
    } // the queue and its own elements go; the taken ones keep their runs
    std::thread([&] {
        for (clSendElement* e : taken) {
            EXPECT_EQ(Bytes(*e), smallWire);
            delete e;
        }
    }).join();
}

#if defined(__SANITIZE_ADDRESS__)
TEST(clSendMsgQueueDeathTest, ADeletedPackedElementIsPoisonedForTheSanitizer)
{
    // Packing must not hide a use after free from the checker.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            clSendMsgQueue q;
            const clDataList list = Block(50, 'x');
            q.PushFields(0, 24, 0, 4, 2, &list);
            q.PushFields(0, 24, 0, 4, 2, &list); // keeps the run in use
            volatile uint8_t* p = q.front()->m_buffer;
            q.DeleteFirst();
            p[10] = 1;
        },
        "use-after-poison");
}
#endif

TEST(clTqMessage, PayloadReplacedByTheOwnerIsDeletedWithTheMessage)
{
    auto* m = new clTqMessage(24, 0, 4, 2);
    auto* list = new clDataList;
    list->AddString("replaced");
    m->m_payload = list;
    const clTqMessage copy(*m);
    delete m; // frees the new list; the leak check of the sanitizer build sees it
    char text[16] = {};
    ASSERT_TRUE(copy.m_payload->GetString(text, 0));
    EXPECT_STREQ(text, "replaced");
}

// The wire forms of a burst packed into runs lie back to back and go out as
// a few long buffers; elements that are blocks of their own are one buffer
// each, and a gather of more pieces than one send takes stops there, the rest
// staying queued in order.
TEST(clSendMsgQueue, SendFrontJoinsPackedBytesAndStopsAtItsBufferCount)
{
    struct Case {
        const char* what;
        uint32_t body;     // payload bytes of each message
        uint32_t messages;
        uint32_t most;     // buffers the first send may get
        uint32_t elements; // elements it takes
    };
    const Case cases[] = {
        {"a burst of small ones", 40, 300, 2, 300},
        {"blocks of their own", 3000, clSendMsgQueue::SendBuffers + 10, clSendMsgQueue::SendBuffers,
         clSendMsgQueue::SendBuffers},
    };
    for (const Case& c : cases) {
        clSendMsgQueue q;
        std::vector<uint8_t> want;
        for (uint32_t i = 0; i < c.messages; ++i) {
            clDataList payload;
            std::vector<char> body(c.body, char(i));
            payload.AddBinary(body.data(), uint32_t(body.size()));
            const clTqMessage m(uint8_t(i), 0, 4, 1, &payload);
            uint32_t n = 0;
            uint8_t* wire = m.Encode(n);
            ASSERT_TRUE(wire);
            want.insert(want.end(), wire, wire + n);
            ExtAllocFree(wire);
            ASSERT_TRUE(q.Push(0, m)) << c.what;
        }
        std::vector<uint8_t> sent;
        uint32_t firstCount = 0;
        int sends = 0;
        while (!q.empty()) {
            const int16_t before = q.m_count;
            ASSERT_TRUE(q.SendFront(1u << 20, [&](WSABUF* buffers, uint32_t count, uint32_t) {
                for (uint32_t i = 0; i < count; ++i)
                    sent.insert(sent.end(), buffers[i].buf, buffers[i].buf + buffers[i].len);
                if (sends == 0) firstCount = count;
                return true;
            })) << c.what;
            if (sends++ == 0) {
                EXPECT_EQ(uint32_t(before - q.m_count), c.elements) << c.what;
            }
        }
        EXPECT_LE(firstCount, c.most) << c.what;
        EXPECT_EQ(sent, want) << c.what;
    }
}

// Sending from the front takes, in one pass, what PeekBytes and DropBytes
// take in two: the same bytes and the same elements, across runs and with
// elements too large to lie in one, also where elements of a run left the
// queue or came into it out of turn (the rest of a run whose elements are
// queued in order goes in one step); a refused send leaves the queue whole.
TEST(clSendMsgQueue, SendFrontTakesWhatPeekAndDropTake)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> bodies; // payload bytes of each message
        uint8_t flags;
        uint32_t maximum = 1000;
        // Applied to both queues after the pushes.
        std::function<void(clSendMsgQueue&)> then = [](clSendMsgQueue&) {};
    };
    const auto push = [](clSendMsgQueue& q, uint8_t type, uint8_t flags, uint32_t body) {
        clDataList payload;
        const std::vector<char> bytes(body, char(type));
        payload.AddBinary(bytes.data(), body);
        q.PushFields(0, type, flags, 4, 1, &payload);
    };
    const auto eraseAt = [](clSendMsgQueue& q, size_t at) {
        q.DeleteAt(q.begin() + at);
        --q.m_count;
    };
    const uint32_t wide = 64 * 1024;
    const Case cases[] = {
        {"two that do not fit together", {589, 389}, 4},
        {"a large first one goes alone", {1489, 1, 1}, 4},
        {"a burst of small ones over many runs", std::vector<uint32_t>(3000, 40), 4},
        {"blocks too large for a run among small ones", {40, 20000, 40, 40, 70000, 40}, 4},
        {"overwriting ones", {30, 30, 30}, 4 | clFlagOverwrite},
        {"a burst over many runs, wide sends", std::vector<uint32_t>(3000, 40), 0, wide},
        {"runs that do not fit whole", std::vector<uint32_t>(3000, 90), 0, 15000},
        {"short ones, many runs to a send", std::vector<uint32_t>(6000, 1), 0, wide},
        {"one erased from the middle of a run", std::vector<uint32_t>(300, 40), 0, wide,
         [&](clSendMsgQueue& q) { eraseAt(q, 150); }},
        {"the first and the last erased", std::vector<uint32_t>(300, 40), 0, wide,
         [&](clSendMsgQueue& q) {
             eraseAt(q, q.size() - 1);
             eraseAt(q, 0);
         }},
        {"one moved within its run", std::vector<uint32_t>(300, 40), 0, wide,
         [&](clSendMsgQueue& q) {
             clSendElement* e = q.begin()[100];
             q.erase(q.begin() + 100);
             q.insert(q.begin() + 200, e);
         }},
        {"one of its own between packed ones", std::vector<uint32_t>(300, 40), 0, wide,
         [&](clSendMsgQueue& q) {
             push(q, 1, 0, 5000); // a block of its own at the end
             for (int i = 0; i < 50; ++i) push(q, 2, 0, 40);
         }},
        {"higher priorities inserted out of turn", std::vector<uint32_t>(200, 40), 1, wide,
         [&](clSendMsgQueue& q) {
             push(q, 1, 3, 40);
             for (int i = 0; i < 30; ++i) push(q, 2, 2, 40); // before the priority 3 one
             for (int i = 0; i < 30; ++i) push(q, 3, 1, 40);
         }},
        {"overwriting ones, wide sends", std::vector<uint32_t>(500, 30), clFlagOverwrite, wide},
    };
    for (const Case& c : cases) {
        clSendMsgQueue viaSend, viaPeek;
        for (size_t i = 0; i < c.bodies.size(); ++i) {
            clDataList payload;
            std::vector<char> body(c.bodies[i], char(i));
            payload.AddBinary(body.data(), uint32_t(body.size()));
            const clTqMessage m(uint8_t(i), c.flags, 4, 1, &payload);
            ASSERT_TRUE(viaSend.Push(int16_t(c.flags & clFlagOverwrite ? i : 0), m)) << c.what;
            ASSERT_TRUE(viaPeek.Push(int16_t(c.flags & clFlagOverwrite ? i : 0), m)) << c.what;
        }
        c.then(viaSend);
        c.then(viaPeek);
        ASSERT_EQ(viaSend.m_count, viaPeek.m_count) << c.what;
        const auto refuse = [](WSABUF*, uint32_t, uint32_t) { return false; };
        ASSERT_FALSE(viaSend.SendFront(c.maximum, refuse)) << c.what;
        ASSERT_EQ(viaSend.m_count, viaPeek.m_count) << c.what << ": a refused send keeps every element";
        while (!viaPeek.empty()) {
            uint32_t n = 0;
            uint8_t* peeked = viaPeek.PeekBytes(c.maximum, n);
            ASSERT_TRUE(peeked) << c.what;
            std::vector<uint8_t> sent;
            uint32_t told = 0;
            ASSERT_TRUE(viaSend.SendFront(c.maximum, [&](WSABUF* buffers, uint32_t count, uint32_t length) {
                for (uint32_t i = 0; i < count; ++i)
                    sent.insert(sent.end(), buffers[i].buf, buffers[i].buf + buffers[i].len);
                told = length;
                return true;
            })) << c.what;
            EXPECT_EQ(told, sent.size()) << c.what;
            EXPECT_EQ(sent, std::vector<uint8_t>(peeked, peeked + n)) << c.what;
            ExtAllocFree(peeked);
            viaPeek.DropBytes(n);
            ASSERT_EQ(viaSend.m_count, viaPeek.m_count) << c.what;
            ASSERT_EQ(viaSend.size(), viaPeek.size()) << c.what;
        }
        EXPECT_TRUE(viaSend.empty()) << c.what;
        EXPECT_FALSE(viaSend.SendFront(1000, [](WSABUF*, uint32_t, uint32_t) { return true; })) << c.what;
    }
}
