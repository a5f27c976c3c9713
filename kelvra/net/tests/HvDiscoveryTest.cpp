// Discovery and ping between endpoints on 127.0.0.1 (no broadcast).
#include "net/HvDiscovery.h"

#include <gtest/gtest.h>

#include "NetTestUtil.h"
#include "net/HvConnection.h"
#include "net/HvSocketPort.h"

namespace {
const HvAddress kAnyLoop(HvAddress::kUdp, "127.0.0.1", 0);

// Use this only on an open endpoint, because the port it goes through is null once a connection is
// closed.
HvAddress AddressOf(const HvDiscoveryEndpoint& e) { return e.GetConnection()->GetPort()->GetLocalAddress(); }

// The ping server calls this for each reply it sends. Passing the stamp back unchanged is what
// lets the client work out the round trip by itself.
HvNetMessage* BuildReply(uint32_t stamp, void*)
{
    return new HvPingReplyMessage(7, HvVersion(0x01050000), HvVersion(0x01000000), stamp);
}

// Static, because replies are handled on objects the client creates and the test never sees. The
// values carry over from test to test, so a test sets the count to 0 before it relies on it.
struct Replies {
    static inline int count = 0;
    static inline uint32_t stamp = 0;
};
// Takes the place of the usual reply class through the create function given to HvPingClient, so
// that each handled reply is recorded.
class RecordedReply : public HvPingReplyMessage {
public:
    RecordedReply(HvAddress* source, HvCommBuffer* buffer) : HvPingReplyMessage(253, source, buffer) {}
    static HvNetMessage* Create(uint8_t sender, HvAddress* source, HvCommBuffer* buffer)
    {
        // A reply must come from an address. On refusal the source is deleted here because no
        // message takes it over; deleting a null one does nothing.
        if (sender != 253 || !source) {
            delete source;
            return nullptr;
        }
        return new RecordedReply(source, buffer);
    }
    void Handle(HvNetMessageFactory*) override
    {
        ++Replies::count;
        Replies::stamp = mStamp;
    }
};

// A target for endpoints that must have one although the test does not want the traffic to reach
// any of its own sockets.
HvAddress Unreachable() { return HvAddress(HvAddress::kUdp, "127.0.0.1", 9); }
} // namespace

TEST(HvDiscovery, PingEchoesTheStamp)
{
    nettest::FakeClock clock;
    HvPingServer server(kAnyLoop, &BuildReply);
    HvPingClient client(kAnyLoop, &RecordedReply::Create);
    ASSERT_TRUE(server.IsOpen() && client.IsOpen());
    // Set before SendPing because the ping takes the current millisecond count as its stamp.
    nettest::FakeClock::millis = 123456;
    client.SendPing(AddressOf(server));
    // Resetting after the send loses nothing: a reply can be handled only inside client.Pump,
    // which has not run yet.
    Replies::count = 0;
    ASSERT_TRUE(nettest::PumpUntil(
        [&] {
            client.Pump();
            server.Pump();
        },
        [&] { return Replies::count == 1; }));
    EXPECT_EQ(Replies::stamp, 123456u);
    // The round trip is the clock now minus the echoed stamp: 123476 - 123456 = 20.
    nettest::FakeClock::millis += 20;
    EXPECT_EQ(nettest::FakeClock::millis - Replies::stamp, 20u);
}

// A ping's reply is many times its size: a flood of pings from one address
// (or spoofed from many) draws a bounded number of replies a second.
TEST(HvDiscovery, PingRepliesAreRateLimitedPerAddressAndInAll)
{
    nettest::FakeClock clock;
    // The clock stands still while pumping, so all 50 pings fall into the same second however long
    // the loop really takes.
    nettest::FakeClock::millis = 5000;
    HvPingServer server(kAnyLoop, &BuildReply);
    HvPingClient client(kAnyLoop, &RecordedReply::Create);
    ASSERT_TRUE(server.IsOpen() && client.IsOpen());
    Replies::count = 0;
    for (int i = 0; i < 50; ++i) client.SendPing(AddressOf(server));
    // A datagram connection sends one datagram per update, so 50 pings need at least 50 rounds.
    // The rest leave time for surplus replies to show up.
    nettest::PumpFor(
        [&] {
            client.Pump();
            server.Pump();
        },
        400);
    EXPECT_EQ(Replies::count, HvPingServer::kRepliesPerAddress);
    // The next second answers again.
    nettest::FakeClock::millis = 6000;
    // The clock has moved from 5000 to 6000, so the same address has a fresh allowance and gets
    // exactly one more reply.
    client.SendPing(AddressOf(server));
    ASSERT_TRUE(nettest::PumpUntil(
        [&] {
            client.Pump();
            server.Pump();
        },
        [&] { return Replies::count == HvPingServer::kRepliesPerAddress + 1; }));
    // Many addresses together draw at most the total a second.
    int granted = 0;
    // Each address asks only once, so the limit per address cannot be what refuses it. Only the
    // shared total for that second can stop the count.
    for (uint32_t ip = 1; ip <= 1000; ++ip) granted += server.MayReply(ip, 9000) ? 1 : 0;
    EXPECT_EQ(granted, HvPingServer::kRepliesTotal);
    // One second later the total is open again, even for an address that already asked.
    EXPECT_TRUE(server.MayReply(7, 10000));
}

TEST(HvDiscovery, BrowserAndAdvertiserOnLoopback)
{
    nettest::FakeClock clock;
    // This browser sends its queries where no host listens, so it can learn of the advertiser only
    // through the announcements sent to its own address.
    HvHostBrowser browser(0, Unreachable(), kAnyLoop, false);
    ASSERT_TRUE(browser.IsOpen());
    // Read before the advertiser is built, because the advertiser needs the browser's real port as
    // its announce target.
    const HvAddress browserAddress = AddressOf(browser);
    const HvAddress game(HvAddress::kTcpIp, "127.0.0.1", 2346);
    HvHostAdvertiser advertiser(3, "alpha", game, game, HvAddress(), browserAddress, kAnyLoop);
    ASSERT_TRUE(advertiser.IsOpen());
    auto step = [&] {
        advertiser.Pump();
        browser.Pump();
    };
    ASSERT_TRUE(nettest::PumpUntil(step, [&] { return browser.GetHosts().size() == 1; }));
    // A reference into the browser's own table, good only while the record is there. It must not
    // be used after the advertiser closes below.
    const HvHostRecord& r = browser.GetHosts().begin()->second;
    EXPECT_EQ(r.gameId, 3);
    EXPECT_EQ(r.hostName, "alpha");
    EXPECT_EQ(r.address[0], game);
    // The advertiser was given an empty third address, and it has to arrive as empty.
    EXPECT_EQ(r.address[2].GetKind(), HvAddress::kUninitialised);
    EXPECT_TRUE(browser.HasChanged());

    // A query with its own game id and with 0 are answered, another is not.
    HvHostBrowser seven(7, AddressOf(advertiser), kAnyLoop, true);
    HvHostBrowser any(0, AddressOf(advertiser), kAnyLoop, true);
    HvHostBrowser three(3, AddressOf(advertiser), kAnyLoop, true);
    auto step3 = [&] {
        advertiser.Pump();
        seven.Pump();
        any.Pump();
        three.Pump();
    };
    ASSERT_TRUE(nettest::PumpUntil(step3, [&] { return any.GetHosts().size() == 1 && three.GetHosts().size() == 1; }));
    // The two other browsers already have their answer. The extra rounds give a wrong answer to
    // seven time to arrive before its list is checked.
    nettest::PumpFor(step3, 20);
    EXPECT_TRUE(seven.GetHosts().empty());
    EXPECT_FALSE(seven.HasChanged());

    // A withdrawal from an unknown address changes nothing.
    HvHostAdvertiser other(3, "beta", game, game, game, Unreachable(), kAnyLoop);
    // The announcement above has set the flag. Clearing it makes the later check speak for the
    // withdrawal alone.
    browser.ClearChanged();
    {
        // This connection has a port of its own, from which nothing was ever announced. It has to
        // be pumped until its queue is empty, since leaving the block closes it.
        HvConnection raw(kAnyLoop, 253);
        HvHostWithdrawMessage w;
        raw.Send(browserAddress, &w);
        nettest::PumpUntil([&] { raw.Update(); }, [&] { return !raw.HasOutgoing(); });
    }
    nettest::PumpFor(step, 20);
    EXPECT_EQ(browser.GetHosts().size(), 1u);
    EXPECT_FALSE(browser.HasChanged());

    // Closing withdraws: the record goes.
    advertiser.Close();
    // Only the browser is pumped here, so the withdrawal must already have been sent inside Close.
    ASSERT_TRUE(nettest::PumpUntil([&] { browser.Pump(); }, [&] { return browser.GetHosts().empty(); }));
    EXPECT_TRUE(browser.HasChanged());
}

TEST(HvDiscovery, RecordsExpireAndTheTableIsCapped)
{
    nettest::FakeClock clock;
    HvHostBrowser browser(0, Unreachable(), kAnyLoop, false);
    const HvAddress game(HvAddress::kTcpIp, "127.0.0.1", 2346);
    HvHostAnnounceMessage m(3, "h", game, game, game);
    // OnAnnounce is called directly, without any network. Ports 1000 to 1299 make 300 different
    // sources, and records are kept by source address including the port.
    for (int i = 0; i < 300; ++i) {
        const HvAddress source(HvAddress::kUdp, "127.0.0.1", uint16_t(1000 + i));
        browser.OnAnnounce(m, &source);
    }
    // Once the table is full, new sources are turned away and old records stay. The lookup of port
    // 1000 below relies on that.
    EXPECT_EQ(browser.GetHosts().size(), HvHostBrowser::kMaxHosts);
    // Announcing again updates in place.
    const HvAddress first(HvAddress::kUdp, "127.0.0.1", 1000);
    HvHostAnnounceMessage renamed(3, "renamed", game, game, game);
    browser.OnAnnounce(renamed, &first);
    EXPECT_EQ(browser.GetHosts().size(), HvHostBrowser::kMaxHosts);
    EXPECT_EQ(browser.GetHosts().at(first).hostName, "renamed");
    // The first host is refreshed one second before its lifetime ends. Two seconds later the
    // others are one second past theirs while it is only two seconds old, so it alone survives.
    nettest::FakeClock::seconds += HvHostBrowser::kHostLifetimeSeconds - 1;
    browser.OnAnnounce(renamed, &first);
    nettest::FakeClock::seconds += 2;
    browser.ClearChanged();
    // Expired records are removed here, in Pump; moving the clock does not touch the table.
    browser.Pump();
    EXPECT_EQ(browser.GetHosts().size(), 1u);
    EXPECT_TRUE(browser.HasChanged());
    browser.ClearHosts();
    EXPECT_TRUE(browser.GetHosts().empty());
}

TEST(HvDiscovery, InvalidEndpointsAndTheBoundedClose)
{
    // Game id 0 matches any game in a query, but a host may not advertise under it. The endpoint
    // stays closed and does not even register for queries.
    HvHostAdvertiser zero(0, "x", HvAddress(), HvAddress(), HvAddress(), Unreachable(), kAnyLoop);
    EXPECT_FALSE(zero.IsOpen());
    EXPECT_FALSE(zero.IsRegistered(HvHostQueryMessage::kId));
    HvPingServer tcp(HvAddress(HvAddress::kTcpIp, "127.0.0.1", 0), &BuildReply);
    EXPECT_FALSE(tcp.IsOpen());
    // An advertiser whose announce address cannot be sent to still closes.
    HvHostAdvertiser a(3, "x", HvAddress(), HvAddress(), HvAddress(), HvAddress(HvAddress::kUdp, "127.0.0.1", 0),
                       kAnyLoop);
    ASSERT_TRUE(a.IsOpen());
    // Closing tries to send a withdrawal, which can never leave for port 0. Close must give up on
    // it instead of waiting for the queue to empty.
    a.Close();
    EXPECT_FALSE(a.IsOpen());
    // A query from outside the local networks gets no answer.
    HvHostAdvertiser b(3, "x", HvAddress(), HvAddress(), HvAddress(), Unreachable(), kAnyLoop);
    // Lets the first announcements leave, so that anything queued at the end could only be an
    // answer to the query.
    nettest::PumpFor([&] { b.Pump(); }, 3);
    const HvAddress far(HvAddress::kUdp, "203.0.113.5", 2347);
    // Id 0 asks for any game, so only the source address can be the reason for the silence.
    b.OnQuery(0, &far);
    EXPECT_FALSE(b.GetConnection()->HasOutgoing());
}
