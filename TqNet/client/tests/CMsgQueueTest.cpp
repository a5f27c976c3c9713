/*
 * Checks the client's message queue: how it derives a key from the head message, how it takes
 * messages out by key, and what it refuses to store. For an answer the key is the number of the
 * request it answers, read from the payload, so a caller can fetch one answer while others stay
 * queued. Push hands the message to the queue and Take hands it back to the caller, who deletes
 * it.
 */
#include "client/CMsgQueue.h"

#include "connection/clTrace.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The request number goes in as a one-byte block, or as text when asText is set; PeekType reads
// only the first form.
CCurMessage* Reply(uint8_t type, uint8_t request, bool asText = false)
{
    clDataList l;
    if (asText) {
        const int32_t r = request;
        l.AddNumber(r);
    } else {
        l.AddBinary(&request, 1);
    }
    return new CCurMessage(type, &l, 0);
}

// A negative nested leaves out the inner list.
CCurMessage* Relay(uint8_t type, int32_t subtype, int32_t nested = -1)
{
    clDataList l;
    l.AddNumber(subtype);
    if (nested >= 0) {
        clDataList inner;
        inner.AddNumber(nested);
        l.AddList(inner);
    }
    return new CCurMessage(type, &l, 3);
}

} // namespace

TEST(CMsgQueue, PeekTypeReadsTheHeadKey)
{
    CMsgQueue q;
    EXPECT_EQ(q.PeekType(), 0);
    q.Push(Reply(38, 102));
    EXPECT_EQ(q.PeekType(), 102);
    delete q.Take(102);
    q.Push(Relay(209, 21));
    EXPECT_EQ(q.PeekType(), 21);
    delete q.Take(21);
    // Here 38 marks a wrapped answer, so the key is the 21 inside it and not 38.
    q.Push(Relay(209, 38, 21));
    EXPECT_EQ(q.PeekType(), 21);
    delete q.Take(21);
    q.Push(Reply(39, 102, true)); // the head key reads a one-byte block only
    EXPECT_EQ(q.PeekType(), 0);
    std::unique_ptr<CCurMessage> m(q.Take(102)); // Take also reads the text
    ASSERT_TRUE(m);
    EXPECT_EQ(m->m_type, 39);
}

TEST(CMsgQueue, TakeFindsAMatchAnywhereAndKeepsTheRestInOrder)
{
    CMsgQueue q;
    q.Push(new CCurMessage(20, nullptr, 1));
    q.Push(Reply(38, 77));
    q.Push(new CCurMessage(21, nullptr, 2));
    EXPECT_EQ(q.Take(99), nullptr);
    EXPECT_EQ(q.m_messages.size(), 3u);
    std::unique_ptr<CCurMessage> m(q.Take(77));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->m_type, 38);
    ASSERT_EQ(q.m_messages.size(), 2u);
    EXPECT_EQ(q.m_messages.front()->m_type, 20);
    EXPECT_EQ(q.m_messages.back()->m_type, 21);
    // With no number in the payload, the message matches by its own type.
    std::unique_ptr<CCurMessage> byType(q.Take(21));
    EXPECT_EQ(byType->m_source, 2u);
    q.Clear();
    EXPECT_TRUE(q.m_messages.empty());
}

TEST(CMsgQueue, RecordsCopyDeeplyAndWithoutPayloadAreDropped)
{
    clDataList l;
    l.AddString("x");
    CCurMessage a(24, &l, 5);
    a.m_reserved[1] = 9;
    CCurMessage b(a);
    EXPECT_NE(b.m_data, a.m_data);
    EXPECT_EQ(b.m_reserved[1], 9u);
    EXPECT_EQ(b.m_source, 5u);

    CMsgQueue q;
    auto* bare = new CCurMessage(24, nullptr, 0);
    // Passing nullptr to the constructor still leaves a payload, as such messages stay queued in
    // the other tests, so it is removed by hand.
    delete bare->m_data;
    bare->m_data = nullptr;
    q.Push(bare);
    EXPECT_TRUE(q.m_messages.empty());
}

TEST(CMsgQueue, PushesFromSeveralThreads)
{
    CMsgQueue q;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&q, t] {
            for (int i = 0; i < 500; ++i) q.Push(new CCurMessage(uint8_t(t + 1), nullptr, 0));
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(q.m_messages.size(), 2000u);
    int taken = 0;
    while (std::unique_ptr<CCurMessage> m{q.Take(3)}) ++taken;
    // Types run from 1 to 4, so key 3 matches just the 500 messages of the thread with t equal to
    // 2.
    EXPECT_EQ(taken, 500);
}

TEST(CMsgQueue, MessageOfTypeZeroIsDroppedWithALogLine)
{
    std::vector<std::string> lines;
    const clTraceSink previous = clSetTraceSink(
        [](const char* text, void* self) { static_cast<std::vector<std::string>*>(self)->push_back(text); },
        &lines);
    CMsgQueue q;
    clDataList l;
    l.AddNumber(int32_t(21));
    q.Push(new CCurMessage(0, &l, 7));
    q.Push(new CCurMessage(0, nullptr, 7));
    // Restored before the checks, because the sink writes into the local vector lines.
    clSetTraceSink(previous, nullptr);
    EXPECT_EQ(q.Count(), 0u);
    EXPECT_EQ(q.PeekType(), 0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("type 0 from connection 7 dropped"), std::string::npos);
}
