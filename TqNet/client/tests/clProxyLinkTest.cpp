#include "client/clProxyLink.h"

#include "ProxyTestPeer.h"

#include <gtest/gtest.h>

using namespace proxytest;

namespace {
struct Handler : clProxyHandler {
    void OnRouterLogin(uint16_t id, uint8_t r, const clDataList& l) override { Note("login", id, r, l); }
    void OnJoinWaitModule(uint16_t id, uint8_t r, const clDataList& l) override { Note("join", id, r, l); }
    void OnLoginWaitModule(uint16_t id, uint8_t r, const clDataList& l) override { Note("wait", id, r, l); }
    void OnRelay(uint16_t id, uint16_t subtype, uint32_t sequence, const clDataList& l) override
    {
        seen.push_back("relay " + std::to_string(id) + " " + std::to_string(subtype) + " " +
                       std::to_string(sequence) + " " + Items(l));
    }
    void Note(const char* what, uint16_t id, uint8_t r, const clDataList& l)
    {
        seen.push_back(std::string(what) + " " + std::to_string(id) + " " + std::to_string(r) + " " + Items(l));
    }
    std::vector<std::string> seen;
};

// A proxy's router and wait module on loopback, answering the element's steps.
struct Proxy {
    Proxy() : router(clConnectFlagTCP, 0, 11, 8, 180), wait(clConnectFlagTCP, 0, 11, 8, 180)
    {
        routerPort = uint16_t(router.ReservePorts(FreePort(), 1));
        waitPort = uint16_t(wait.ReservePorts(FreePort(), 1));
    }
    // Pumps both servers and the element; the messages each server got.
    void Pump(clProxyElem& elem)
    {
        elem.Engine(100);
        for (auto* list : {&router, &wait}) {
            list->Accept();
            list->EngineAll();
            int from = 0;
            while (clMessage* m = list->GetTCPMessage(from)) {
                auto* tq = static_cast<clTqMessage*>(m);
                if (tq->m_type != 58) {
                    got.push_back(std::string(list == &router ? "R " : "W ") + std::to_string(tq->m_type) + " " +
                                  Items(*tq->m_payload));
                    lastFrom = from;
                }
                delete m;
            }
        }
    }
    void Answer(clConnectList& list, uint8_t type, uint8_t request, const clDataList& items)
    {
        clDataList l;
        l.AddBinary(&request, 1);
        l.AddList(items);
        list.SendMessage(lastFrom, type, 11, 8, l);
        list.EngineAll();
    }
    bool Until(clProxyElem& elem, size_t count)
    {
        return PumpUntil([&] {
            Pump(elem);
            return got.size() >= count;
        });
    }
    LocalOnly local;
    clConnectList router, wait;
    uint16_t routerPort, waitPort;
    int lastFrom = 0;
    std::vector<std::string> got;
};

std::string NextReply(clProxyLink& link)
{
    std::unique_ptr<CCurMessage> m(link.GetMessage());
    return m ? std::to_string(m->m_type) + " " + Items(*m->m_data) : "none";
}
} // namespace

TEST(clProxyElem, LogsInByItselfAndHoldsRelaysUntilTheWaitModuleAccepts)
{
    Proxy p;
    Handler h;
    clProxyElem elem(7, "127.0.0.1", p.routerPort, &h);
    EXPECT_FALSE(elem.Engine(100)); // not connected yet
    EXPECT_EQ(elem.Queue(70000, clDataList()), 1u);
    ASSERT_TRUE(elem.ConnectAndLogin("ann", "1.0"));
    EXPECT_EQ(elem.m_state, clProxyElem::LoggingIn);
    ASSERT_TRUE(p.Until(elem, 1));
    EXPECT_EQ(p.got[0], "R 102 s:ann s:1.0"); // the relay stays queued

    p.Answer(p.router, 38, 102, clDataList());
    ASSERT_TRUE(p.Until(elem, 2));
    EXPECT_EQ(p.got[1], "R 93 ");
    clDataList where;
    where.AddString("ann-wm");
    where.AddString("127.0.0.1");
    where.AddNumber(uint32_t(p.waitPort));
    p.Answer(p.router, 38, 93, where);
    ASSERT_TRUE(p.Until(elem, 3));
    EXPECT_EQ(p.got[2], "W 77 s:ann-wm");
    EXPECT_EQ(elem.m_out.size(), 1u);

    p.Answer(p.wait, 38, 77, clDataList());
    ASSERT_TRUE(p.Until(elem, 4));
    EXPECT_EQ(p.got[3], "W 204 s:4464 s:1 l()"); // the subtype is taken modulo 65536
    EXPECT_EQ(elem.m_state, clProxyElem::LoggedIn);
    ASSERT_EQ(h.seen.size(), 3u);
    EXPECT_EQ(h.seen[0], "login 7 38 ");
    EXPECT_EQ(h.seen[1], "join 7 38 s:ann-wm s:127.0.0.1 s:" + std::to_string(p.waitPort));
    EXPECT_EQ(h.seen[2], "wait 7 38 ");

    // A relay from the proxy reaches the handler; malformed ones are dropped.
    clDataList relay, payload;
    relay.AddString("1025");
    relay.AddString("9");
    payload.AddString("38");
    relay.AddList(payload);
    p.wait.SendMessage(p.lastFrom, 204, 11, 8, relay);
    clDataList bad;
    bad.AddString("1025");
    p.wait.SendMessage(p.lastFrom, 204, 11, 8, bad);
    p.wait.EngineAll();
    ASSERT_TRUE(PumpUntil([&] {
        p.Pump(elem);
        return h.seen.size() == 4;
    }));
    EXPECT_EQ(h.seen[3], "relay 7 1025 9 s:38");
}

TEST(clProxyElem, RefusedStepsAndFailedConnectsDisconnect)
{
    Handler h;
    {
        // Nothing listens: the connect fails in the pump.
        clProxyElem elem(3, "127.0.0.1", FreePort(), &h);
        ASSERT_TRUE(elem.ConnectAndLogin("ann", "1.0"));
        ASSERT_TRUE(PumpUntil([&] { return !elem.Engine(100) && elem.m_state == clProxyElem::Disconnected; }));
        clProxyElem unknown(4, "no such host.invalid", 1, &h);
        EXPECT_FALSE(unknown.ConnectAndLogin("ann", "1.0"));
    }
    Proxy p;
    clProxyElem elem(7, "127.0.0.1", p.routerPort, &h);
    ASSERT_TRUE(elem.ConnectAndLogin("ann", "1.0"));
    ASSERT_TRUE(p.Until(elem, 1));
    clDataList why;
    why.AddString("13");
    p.Answer(p.router, 39, 102, why);
    ASSERT_TRUE(PumpUntil([&] {
        p.Pump(elem);
        return !h.seen.empty();
    }));
    EXPECT_EQ(h.seen.back(), "login 7 39 s:13");
    EXPECT_EQ(elem.m_state, clProxyElem::Disconnected);
}

TEST(clProxyLink, TablesOfProxiesAndServices)
{
    Handler h;
    clProxyLink link(nullptr, &h, "an-alias-longer-than-15", std::string(40, 'v').c_str());
    EXPECT_STREQ(link.m_alias, "an-alias-longer");
    EXPECT_EQ(std::string(link.m_version), std::string(32, 'v'));
    EXPECT_TRUE(link.AddProxy(5, "10.0.0.5", 7000));
    EXPECT_FALSE(link.AddProxy(5, "10.0.0.6", 7001));
    EXPECT_EQ(link.m_proxies[5].m_port, 7000);
    EXPECT_TRUE(link.AddProxy(3, "10.0.0.3", 7000));
    EXPECT_FALSE(link.AddService(9, "data", 0, 0));
    EXPECT_TRUE(link.AddService(5, "data", 0, 0));
    EXPECT_FALSE(link.AddService(5, "data", 0, 0));
    EXPECT_TRUE(link.AddService(3, "data", 0, 0));
    EXPECT_TRUE(link.AddService(3, "other", 1, 2));
    EXPECT_EQ(link.FindProxyOfService("data", 0, 0), 3); // ascending id
    EXPECT_EQ(link.FindOpenProxyOfService("data", 0, 0), 0);
    EXPECT_EQ(link.FindServiceId(5, "data", 0, 0), 1);
    EXPECT_EQ(link.FindServiceId(3, "other", 1, 2), 3);
    EXPECT_EQ(link.FindServiceId(3, "other", 1, 3), 0);
    char name[33];
    EXPECT_TRUE(link.GetServiceName(3, 3, name));
    EXPECT_STREQ(name, "other");
    EXPECT_FALSE(link.GetServiceName(3, 9, name));
    EXPECT_FALSE(link.IsServiceOpen("data", 0, 0));
    EXPECT_TRUE(link.MarkServiceOpen(3, 2));
    EXPECT_TRUE(link.IsServiceOpen("data", 0, 0));
    EXPECT_EQ(link.Send("data", 0, 0, 1025, clDataList()), 0u); // no open proxy
    EXPECT_EQ(link.SendToProxy(3, 1, clDataList()), 0u);
    EXPECT_TRUE(link.RemoveService(3, "other", 1, 2));
    EXPECT_FALSE(link.RemoveService(3, "other", 1, 2));
    EXPECT_TRUE(link.RemoveAllServices(3));
    EXPECT_EQ(link.FindProxyOfService("data", 0, 0), 5);
    EXPECT_TRUE(link.RemoveProxy(5));
    EXPECT_FALSE(link.RemoveProxy(5));
    EXPECT_FALSE(link.ConnectProxy(5));
    EXPECT_FALSE(link.HasProxy(5));
    EXPECT_TRUE(link.HasProxy(3));
}

TEST(clProxyLink, OpeningDroppingAndFailingMakeTheirNotices)
{
    Peer router;
    Handler h;
    clProxyLink link(&router.connection, &h, "ann", "1.0");
    // No proxy lists it: exactly one 200 notice, nothing sent.
    EXPECT_FALSE(link.OpenService("persistantdata", 0, 0));
    EXPECT_EQ(NextReply(link), "204 s:200 l(s:persistantdata s:0 s:0)");
    EXPECT_EQ(NextReply(link), "none");

    ASSERT_TRUE(link.AddProxy(4, "127.0.0.1", 1));
    ASSERT_TRUE(link.AddService(4, "persistantdata", 0, 0));
    ASSERT_TRUE(link.OpenService("persistantdata", 0, 0));
    auto join = router.Next();
    ASSERT_TRUE(join);
    EXPECT_EQ(join->m_type, 204);
    EXPECT_EQ(join->m_destination, 1);
    EXPECT_EQ(Items(*join->m_payload), "s:2 l(s:4)");
    EXPECT_EQ(link.m_proxies[4].m_state, 1);
    EXPECT_TRUE(link.IsServiceOpen("persistantdata", 0, 0));
    EXPECT_EQ(link.Send("persistantdata", 0, 0, 1025, clDataList()), 1u);
    EXPECT_EQ(link.Send("persistantdata", 0, 0, 1025, clDataList()), 2u);

    // Dropping a proxy that is not logged in changes nothing.
    EXPECT_FALSE(link.DropProxy(4));
    EXPECT_EQ(link.m_proxies[4].m_state, 1);
    EXPECT_EQ(NextReply(link), "none");

    // Logged in, then dropped: one 201 per open service.
    EXPECT_TRUE(link.SetProxyLoggedIn(4));
    EXPECT_TRUE(link.AnyProxyLoggedIn());
    EXPECT_TRUE(link.DropProxy(4));
    EXPECT_EQ(link.m_proxies[4].m_state, 0);
    EXPECT_EQ(NextReply(link), "204 s:201 l(s:persistantdata s:0 s:0)");

    // A failed proxy answers its held requests with the reason.
    link.m_held.push_back(new clProxyLinkRecord(4, 204, clDataList()));
    link.m_held.back()->m_subtype = 1026;
    link.m_held.push_back(new clProxyLinkRecord(9, 204, clDataList()));
    link.OnAnswer(4, 38, 5); // success: nothing
    EXPECT_EQ(link.m_held.size(), 2u);
    link.OnAnswer(4, 39, 5);
    EXPECT_EQ(NextReply(link), "204 s:39 l(s:1026 l(s:5))");
    EXPECT_EQ(link.m_held.size(), 1u);
    EXPECT_FALSE(link.ProxyFailed(77, 1));

    // The engine drops a logged-in proxy whose element fell back to 0.
    link.SetProxyLoggedIn(4);
    EXPECT_FALSE(link.Engine("persistantdata", 0, 0, 10));
    EXPECT_FALSE(link.HasProxy(4));
    EXPECT_FALSE(link.Engine("persistantdata", 0, 0, 10));
}
