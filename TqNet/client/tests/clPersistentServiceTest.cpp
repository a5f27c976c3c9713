#include "client/CProxyClient.h"

#include "ProxyTestPeer.h"

#include <gtest/gtest.h>

#include "connection/clTrace.h"

using namespace proxytest;

namespace {
struct Recorder : clPersistentCallbacks {
    void OnFirst(int32_t a, int32_t b) override { calls.push_back("first " + std::to_string(a) + " " + std::to_string(b)); }
    void OnSecond() override { calls.push_back("second"); }
    void OnThird(int32_t a, int32_t b, int32_t c, const void* data, int32_t length) override
    {
        const char* d = static_cast<const char*>(data);
        calls.push_back("third " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                        std::string(d, size_t(length)) + (d[length] == 0 ? "|0" : "|?"));
    }
    void OnFourth(int32_t a, int32_t b, int32_t c) override
    {
        calls.push_back("fourth " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    }
    std::string Last() const { return calls.empty() ? "" : calls.back(); }
    std::vector<std::string> calls;
};

// A relayed reply as the handler makes it: [result, [subtype, answer, sequence]].
CCurMessage* Relayed(int32_t result, int32_t subtype, const clDataList& answer, uint32_t sequence = 3)
{
    clDataList inner, relay;
    inner.AddNumber(subtype);
    inner.AddList(answer);
    inner.AddNumber(sequence);
    relay.AddNumber(result);
    relay.AddList(inner);
    return new CCurMessage(204, &relay, 0);
}

CCurMessage* LinkNotice(const char* kind, const char* name = "persistantdata")
{
    clDataList which, relay;
    which.AddString(name);
    which.AddNumber(0);
    which.AddNumber(0);
    relay.AddString(kind);
    relay.AddList(which);
    return new CCurMessage(204, &relay, 0);
}

struct Rig {
    Rig() : handler(&queue)
    {
        service.SetCallbacks(&seen);
        service.Bind(&peer.connection, &queue, &handler, "ann", "1.0");
    }
    Peer peer;
    CMsgQueue queue;
    CProxyHandler handler;
    Recorder seen;
    clPersistentService service;
};

clDataList Texts(std::initializer_list<const char*> texts)
{
    clDataList l;
    for (const char* t : texts) l.AddString(t);
    return l;
}
} // namespace

TEST(CProxyHandler, AnswersAndRelaysBecomeQueuedMessages)
{
    CMsgQueue queue;
    CProxyHandler h(&queue);
    h.OnLoginWaitModule(7, 38, clDataList());
    h.OnRouterLogin(7, 39, Texts({"13"}));
    h.OnJoinWaitModule(7, 40, clDataList()); // neither result: nothing
    h.OnRelay(7, 1025, 3, [] {
        clDataList p, a;
        p.AddString("38");
        a.AddString("x");
        p.AddList(a);
        return p;
    }());
    h.OnRelay(7, 1025, 4, Texts({"12"})); // not a relayed answer
    ASSERT_EQ(queue.Count(), 3u);
    std::vector<std::string> got;
    for (uint16_t key : {77, 102, 1025}) {
        std::unique_ptr<CCurMessage> m(queue.Take(key));
        ASSERT_TRUE(m) << key;
        got.push_back(std::to_string(m->m_type) + " " + Items(*m->m_data));
    }
    EXPECT_EQ(got[0], "204 s:38 l(s:77 l(s:7))");
    EXPECT_EQ(got[1], "204 s:39 l(s:102 l(s:13 s:7))");
    EXPECT_EQ(got[2], "204 s:38 l(s:1025 l(s:x) s:3)");
}

// A relayed answer of subtype 0 would be queued under key 0, which reads as an
// empty queue: it is dropped with a line instead of being left for ever.
TEST(CProxyHandler, ARelayedAnswerOfSubtypeZeroIsDroppedWithALine)
{
    std::vector<std::string> lines;
    const clTraceSink previous = clSetTraceSink(
        [](const char* text, void* self) { static_cast<std::vector<std::string>*>(self)->push_back(text); },
        &lines);
    CMsgQueue queue;
    CProxyHandler h(&queue);
    clDataList p, a;
    p.AddString("38");
    a.AddString("x");
    p.AddList(a);
    h.OnRelay(5, 0, 1, p);
    h.OnRelay(5, 9, 2, p);
    clSetTraceSink(previous, nullptr);
    ASSERT_EQ(queue.Count(), 1u);
    EXPECT_EQ(queue.PeekType(), 9);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("subtype 0 from proxy 5 dropped"), std::string::npos) << lines[0];
}

TEST(clPersistentService, StartAsksTheRouterAndRequestsNeedAnOpenServer)
{
    Rig r;
    EXPECT_EQ(r.service.ReadPrivate("k", 1, 2), 0u); // no open server
    ASSERT_TRUE(r.service.Start());
    auto ask = r.peer.Next();
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->m_type, 204);
    EXPECT_EQ(ask->m_destination, 1);
    EXPECT_EQ(Items(*ask->m_payload), "s:1 l(s:persistantdata s:0 s:0)");
    // The link's notice that no proxy offers the server comes with it.
    r.queue.Push(r.service.GetMessage());
    bool stopped = false;
    EXPECT_TRUE(r.service.Handle(200, stopped));
    EXPECT_EQ(r.seen.Last(), "first 39 55");

    // The router names the proxy: it is added with its services, joined and connected.
    clDataList where, services, one;
    where.AddString("127.0.0.1");
    where.AddNumber(6);
    where.AddNumber(uint32_t(FreePort()));
    one.AddString("persistantdata");
    one.AddNumber(0);
    one.AddNumber(0);
    services.AddList(one);
    where.AddList(services);
    clDataList relay;
    relay.AddString("1");
    relay.AddList(where);
    r.queue.Push(new CCurMessage(204, &relay, 0));
    EXPECT_TRUE(r.service.HandleRouterRelay(1));
    ASSERT_TRUE(r.service.m_link->HasProxy(6));
    EXPECT_EQ(r.service.m_link->m_proxies[6].m_state, 1);
    EXPECT_EQ(Items(*r.peer.Next()->m_payload), "s:2 l(s:6)");

    const uint8_t data[] = {'h', 'i'};
    EXPECT_EQ(r.service.ReadPrivate("k", 1, 2), 1u);
    EXPECT_EQ(r.service.WritePublic("k", 1, 2, data, 2), 2u);
    EXPECT_EQ(r.service.ReadPublic("k", 1, "bob", 2), 3u);
    auto& out = r.service.m_link->m_proxies[6].m_elem->m_out;
    ASSERT_EQ(out.size(), 3u);
    std::vector<std::string> items;
    for (auto* m : out) items.push_back(Items(*m->m_data));
    EXPECT_EQ(items[0], "s:1025 s:1 l(s:k s:1 s:ann s:2 s:PRIVATE)");
    EXPECT_EQ(items[1], "s:1026 s:2 l(s:k s:1 s:ann s:2 s:PUBLIC b:6869 s:2)");
    EXPECT_EQ(items[2], "s:1025 s:3 l(s:k s:1 s:bob s:2 s:PUBLIC)");

    // The router refuses the join: the proxy goes back to idle.
    clDataList no, refusal;
    no.AddNumber(6);
    no.AddNumber(39);
    no.AddNumber(17);
    refusal.AddString("2");
    refusal.AddList(no);
    r.queue.Push(new CCurMessage(204, &refusal, 0));
    EXPECT_TRUE(r.service.HandleRouterRelay(2));
    EXPECT_EQ(r.service.m_link->m_proxies[6].m_state, 0);
}

TEST(clPersistentService, RepliesReachTheirCallbackOrAreRefused)
{
    Rig r;
    r.service.m_link->AddProxy(6, "127.0.0.1", 1);
    auto read = [](const char* length, const char* bytes, size_t n) {
        clDataList l;
        l.AddString(length);
        l.AddBinary(bytes, uint32_t(n));
        l.AddString("8");
        return l;
    };
    clDataList wait;
    wait.AddNumber(6);
    clDataList waitFail;
    waitFail.AddString("21");
    waitFail.AddNumber(6);
    struct Row {
        std::function<CCurMessage*()> make;
        uint16_t key;
        const char* slot; // "" when refused
    };
    const Row rows[] = {
        {[&] { return Relayed(38, 77, wait); }, 77, "first 38 0"},
        {[&] { return Relayed(39, 77, waitFail); }, 77, "first 39 21"},
        {[&] { return Relayed(38, 77, clDataList()); }, 77, ""}, // no proxy id
        {[&] { return LinkNotice("200"); }, 200, "first 39 55"},
        {[&] { return LinkNotice("201"); }, 201, "second"},
        {[&] { return Relayed(38, 1025, read("3", "abc", 3)); }, 1025, "third 38 3 8 abc|0"},
        {[&] { return Relayed(38, 1025, read("0", "", 0)); }, 1025, "third 38 3 8 |0"},
        // A declared length that is not the block's: refused before allocating.
        {[&] { return Relayed(38, 1025, read("4000000000", "abc", 3)); }, 1025, ""},
        {[&] { return Relayed(38, 1025, read("2", "abc", 3)); }, 1025, ""},
        {[&] { return Relayed(39, 1025, Texts({"9"})); }, 1025, "third 39 3 9 |0"},
        {[&] { return Relayed(38, 1026, Texts({"5"}), 11); }, 1026, "fourth 38 11 5"},
        {[&] { return Relayed(39, 1026, Texts({"9", "5"})); }, 1026, "fourth 39 3 5"},
        {[&] { return Relayed(40, 1026, Texts({"5"})); }, 1026, ""},
    };
    for (const Row& row : rows) {
        r.seen.calls.clear();
        r.queue.Push(row.make());
        bool stopped = false;
        r.service.Handle(row.key, stopped);
        if (*row.slot) {
            EXPECT_EQ(r.seen.Last(), row.slot) << row.key;
        } else {
            EXPECT_TRUE(r.seen.calls.empty()) << row.key << " " << r.seen.Last();
        }
        EXPECT_EQ(stopped, row.key == 201);
        r.queue.Clear();
    }
    // A reply filed under one subtype but naming another is refused.
    auto* wrong = Relayed(38, 1026, Texts({"5"}));
    r.queue.Push(wrong);
    EXPECT_FALSE(r.service.HandleRead());
    // The wait-module answer told the link and the router.
    EXPECT_EQ(r.service.m_link->m_proxies[6].m_state, 0); // the failure came last
    int tells = 0;
    while (auto m = r.peer.Next()) {
        EXPECT_EQ(m->m_type, 204);
        ++tells;
        EXPECT_EQ(Items(*m->m_payload), tells == 1 ? "s:3 l(s:6)" : "s:4 l(s:6)");
    }
    EXPECT_EQ(tells, 2);
}

TEST(clPersistentService, TheProxyClientRoutesStartsAndStopsIt)
{
    const struct {
        std::function<clDataList()> make;
        uint16_t subtype;
    } rows[] = {
        {[] { return Texts({"1"}); }, 1},
        {[] { return Texts({"1025", "x"}); }, 1025},
        {[] {
             clDataList l = Texts({"38"});
             l.AddList(Texts({"77"}));
             return l;
         }, 77},
        {[] { return Texts({"39"}); }, 0},
        {[] { return clDataList(); }, 0},
    };
    for (const auto& row : rows) {
        const clDataList l = row.make();
        EXPECT_EQ(CProxyClient::SubtypeOf(CCurMessage(204, &l, 0)), row.subtype);
    }

    CProxyClient client;
    EXPECT_FALSE(client.StartPersistent()); // no proxy
    EXPECT_FALSE(client.PersistentEngine(500, 800));
    EXPECT_TRUE(client.SetPersistentFirst(nullptr));
    EXPECT_TRUE(client.SetPersistentFourth(nullptr));
    // Not running: a relay from the router is deleted, not queued.
    const clDataList relay = Texts({"1"});
    client.RouteProxyMessage(new CCurMessage(204, &relay, 0));
    EXPECT_EQ(client.m_persistentQueue.Count(), 0u);
    // Running: queued, and the link's notices are read by the engine.
    client.m_persistentActive = true;
    client.m_persistent->Bind(nullptr, &client.m_persistentQueue, client.m_handler, "ann", "1.0");
    Recorder seen;
    client.SetPersistentCallbacks(&seen);
    // A relay whose subtype does not read could never leave the queue: deleted.
    const clDataList keyless = Texts({"J"});
    client.RouteProxyMessage(new CCurMessage(204, &keyless, 0));
    EXPECT_EQ(client.m_persistentQueue.Count(), 0u);
    client.m_persistent->m_link->OpenService("persistantdata", 0, 0); // makes a 200 notice
    client.ReceivePending(16, 500);
    EXPECT_TRUE(client.ProcessPersistent(800));
    EXPECT_EQ(seen.Last(), "first 39 55");
    client.m_persistentQueue.Push(LinkNotice("201"));
    EXPECT_FALSE(client.ProcessPersistent(800));
    EXPECT_FALSE(client.m_persistentActive);
    EXPECT_TRUE(client.StopPersistent());
    EXPECT_FALSE(client.m_persistentActive);
}
