// The game info manager's network side on 127.0.0.1: a hosting manager and a
// browsing one find each other, ping and read the host's game information;
// the version check of message 1008 and the game form of 1012.
#include "net/HvGameInfoTransport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "NetTestUtil.h"
#include "framework/HvClassUtils.h"
#include "framework/HvGameInfo.h"
#include "framework/HvGameInfoMgr.h"
#include "net/HvConnection.h"
#include "net/HvIPInterface.h"
#include "net/HvSocketPort.h"

namespace {

// A record that can be created from its type id, which is how a received reply builds the object
// it reads into.
class TestGameInfo : public HvGameInfo {
public:
    static constexpr uint16_t kTypeId = 201;
    static HvObject* Create() { return new TestGameInfo(); }
    uint16_t GetTypeId() const override { return kTypeId; }
    HvGameInfo* CreateNew() const override { return new TestGameInfo(); }
};

// The class-utilities manager with the test record registered.
struct Classes {
    Classes()
    {
        // Has to be checked before GetInstance, which creates the manager if there is none.
        created = HvClassUtils::Existing() == nullptr;
        HvClassUtils::GetInstance()->Register(TestGameInfo::kTypeId, &TestGameInfo::Create);
    }
    ~Classes()
    {
        // Deletes the manager only if this object brought it into being; one that was there before
        // belongs to somebody else.
        if (created) delete HvClassUtils::Existing();
    }
    bool created;
};

// The major number is kept as an unsigned byte, so 200 stays 200, while the letter is a signed
// one.
HvVersion V(int major, int minor, char letter)
{
    HvVersion v;
    v.major = static_cast<uint8_t>(major);
    v.minor = static_cast<uint8_t>(minor);
    v.letter = static_cast<int8_t>(letter);
    return v;
}

// The bytes of a message as its sender writes them.
HvCommBuffer Written(const HvNetMessage& m)
{
    HvCommBuffer b;
    EXPECT_TRUE(m.Write(b));
    // Writing leaves the position at the end. Without the rewind, Create would find nothing to
    // read.
    b.Rewind();
    return b;
}

TEST(HvVersionMessage, VerdictsAndTheInstalledStep)
{
    // The own version is held against the peer's required one first, then the peer's version
    // against the own required one. In the fourth row both fail, since 1.05 is below 2.00 and 0.01
    // is below 1.00, and the own side is the one reported. In the last row 200 has to count as
    // more than 100, which it would not as a signed byte.
    struct {
        HvVersion ownVersion, ownRequired, peerVersion, peerRequired;
        HvVersionMessage::Verdict verdict;
    } cases[] = {
        {V(1, 5, 'A'), V(1, 0, 'A'), V(1, 5, 'A'), V(1, 0, 'A'), HvVersionMessage::kPassed},
        {V(1, 5, 'A'), V(1, 5, 'A'), V(1, 5, 'A'), V(1, 5, 'A'), HvVersionMessage::kPassed}, // equal passes
        {V(1, 5, 'A'), V(1, 0, 'A'), V(9, 9, 'Z'), V(1, 5, 'B'), HvVersionMessage::kOwnTooOld},
        {V(1, 5, 'A'), V(1, 0, 'A'), V(0, 1, 'A'), V(2, 0, 'A'), HvVersionMessage::kOwnTooOld}, // whatever its first
        {V(1, 5, 'A'), V(1, 2, 'A'), V(1, 1, 'Z'), V(1, 0, 'A'), HvVersionMessage::kPeerTooOld},
        {V(1, 5, 'B'), V(1, 2, 'B'), V(1, 2, 'A'), V(1, 0, 'A'), HvVersionMessage::kPeerTooOld}, // letter decides
        {V(200, 5, 'A'), V(1, 0, 'A'), V(1, 5, 'A'), V(100, 0, 'A'), HvVersionMessage::kPassed}, // unsigned major
    };
    for (const auto& c : cases)
        EXPECT_EQ(HvVersionMessage::Compare(c.ownVersion, c.ownRequired, c.peerVersion, c.peerRequired), c.verdict)
            << c.peerVersion.GetText();

    struct Seen {
        int calls = 0;
        uint8_t sender = 0;
        HvVersionMessage::Verdict verdict = HvVersionMessage::kPassed;
    } seen;
    HvVersionMessage::Check check;
    check.version = V(1, 5, 'A');
    check.required = V(1, 2, 'A');
    check.context = &seen;
    // The function captures nothing and reaches the test's counters through the context pointer,
    // which is handed back to it unchanged.
    check.act = [](uint8_t sender, HvVersionMessage::Verdict verdict, void* context) {
        auto* s = static_cast<Seen*>(context);
        ++s->calls;
        s->sender = sender;
        s->verdict = verdict;
    };
    // The check applies to the whole message class, not to one message, so it is taken out again
    // before this test ends.
    HvVersionMessage::SetCheck(&check);

    // Version 1.01A is below the required 1.02A, so the peer is too old. Its own requirement of
    // 1.00A is met, so that cannot decide the verdict.
    HvCommBuffer b = Written(HvVersionMessage(V(1, 1, 'A'), V(1, 0, 'A')));
    HvNetMessage* m = HvVersionMessage::Create(255, nullptr, &b);
    ASSERT_NE(m, nullptr);
    m->Handle(nullptr);
    delete m;
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.sender, 255);
    EXPECT_EQ(seen.verdict, HvVersionMessage::kPeerTooOld);

    // Cut short: invalid and not handled.
    HvCommBuffer full = Written(HvVersionMessage(V(1, 5, 'A'), V(1, 0, 'A')));
    HvCommBuffer shortened;
    // Just the id and one byte of the first version. Create still returns an object for this, so a
    // caller must ask IsValid and not rely on null.
    shortened.WriteU16(HvVersionMessage::kId);
    shortened.WriteU8(1);
    shortened.Rewind();
    m = HvVersionMessage::Create(255, nullptr, &shortened);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->IsValid());
    m->Handle(nullptr);
    delete m;
    EXPECT_EQ(seen.calls, 1);

    // From an address (no peer): no message.
    EXPECT_EQ(HvVersionMessage::Create(253, new HvAddress(HvAddress::kUdp, "127.0.0.1", 1), &full), nullptr);

    HvVersionMessage::SetCheck(nullptr);
    // The buffer was already handed to Create above, so the position is set back before it is read
    // again.
    full.Rewind();
    m = HvVersionMessage::Create(255, nullptr, &full);
    m->Handle(nullptr);
    delete m;
    EXPECT_EQ(seen.calls, 1) << "without a check a 1008 changes nothing";
}

TEST(HvGameInfoReply, CarriesTheRecordOnlyForTheOwnProtocolAndOnlyFromAnAddress)
{
    // The record's type has to be registered before a reply is read, or the record could not be
    // created.
    Classes classes;
    auto* info = new TestGameInfo();
    info->mGameName = "Night Raid";
    info->AddPlayerName("ann");
    HvGameInfoReply reply(7, V(1, 5, 'A'), V(1, 0, 'A'), 4242, info);
    // The reply holds its own reference. The record is released here, yet the reply goes on
    // writing it in each call of receive below.
    info->Release();

    // Writes the reply afresh for each call and passes a new address along. Create takes the
    // address over even when it returns null, so the test never deletes it.
    auto receive = [&](uint8_t sender) {
        HvCommBuffer b = Written(reply);
        return HvGameInfoReply::Create(sender, new HvAddress(HvAddress::kUdp, "127.0.0.1", 5), &b);
    };
    // Shared by all replies and consulted while one is being read, so it has to be set before
    // Create runs.
    HvGameInfoReply::SetLocalProtocol(7);
    HvNetMessage* m = receive(253);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->IsValid());
    auto* r = static_cast<HvGameInfoReply*>(m);
    ASSERT_NE(r->GetInfo(), nullptr);
    EXPECT_EQ(r->GetInfo()->GetTypeId(), TestGameInfo::kTypeId);
    EXPECT_EQ(r->GetInfo()->mGameName, "Night Raid");
    EXPECT_EQ(r->GetInfo()->mNumPlayers, 1u);
    EXPECT_EQ(r->mStamp, 4242u);
    EXPECT_EQ(r->mVersion.minor, 5);
    delete m;

    // The reply carries protocol 7, so with 8 set here its record is skipped. The reply stays
    // valid, and its stamp and versions can still be used.
    HvGameInfoReply::SetLocalProtocol(8);
    m = receive(253);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->IsValid());
    EXPECT_EQ(static_cast<HvGameInfoReply*>(m)->GetInfo(), nullptr) << "another protocol's record is not read";
    delete m;
    HvGameInfoReply::SetLocalProtocol(7);

    EXPECT_EQ(receive(3), nullptr) << "a reply comes from an address, never from a peer";

    // A host without a record: a valid answer without one.
    HvGameInfoReply bare(7, V(1, 5, 'A'), V(1, 0, 'A'), 9, nullptr);
    // A missing record is not an error, unlike the broken one further down, so GetInfo has to be
    // checked even on a valid reply.
    HvCommBuffer bareBytes = Written(bare);
    m = HvGameInfoReply::Create(253, new HvAddress(HvAddress::kUdp, "127.0.0.1", 5), &bareBytes);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->IsValid());
    EXPECT_EQ(static_cast<HvGameInfoReply*>(m)->GetInfo(), nullptr);
    delete m;

    // A block that is not a game information record makes the reply invalid.
    HvCommBuffer b;
    // A plain ping reply begins with the same fields, so a bad block can be appended behind a good
    // start. Its protocol matches the local one, so the block is read and not skipped.
    HvPingReplyMessage plain(7, V(1, 5, 'A'), V(1, 0, 'A'), 1);
    ASSERT_TRUE(plain.Write(b));
    const uint8_t junk[] = {0x30, 0x00, 1, 2, 3};
    ASSERT_TRUE(b.WriteBytes(junk, sizeof junk));
    b.Rewind();
    m = HvGameInfoReply::Create(253, new HvAddress(HvAddress::kUdp, "127.0.0.1", 5), &b);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->IsValid());
    delete m;
}

// A host and a joiner in one process, sharing the same settings and a faked clock. Neither starts
// by itself: each test calls StartHosting and StartBrowsing when it needs them, then drives both
// with Step.
struct Pair {
    Pair()
    {
        settings.gameId = 7;
        settings.version = V(1, 5, 'A');
        settings.requiredVersion = V(1, 0, 'A');
        settings.useLocalAddress = false;
        settings.hostAddress = "127.0.0.1";
        settings.queryHost = "127.0.0.1";
        settings.hostName = "alpha";
        settings.gamePort = 2346;
        // Free ports are looked up for each test, so they do not depend on a fixed port being
        // unused.
        settings.tcpPort = nettest::FreePort();
        settings.infoPort = nettest::FreePort();
        // Must equal the gameId above; otherwise the joiner would accept replies but skip the
        // records in them.
        HvGameInfoReply::SetLocalProtocol(7);
        info.mGameName = "Night Raid";
        info.mMaxPlayers = 12;
        // Holds a pointer to this Pair, so the object must stay where it was built and must not be
        // copied.
        settings.localInfo = [this] { return &info; };
        // Comes after all the settings are filled in. A test that changes one afterwards installs
        // a new transport.
        host.SetNetwork(new HvGameInfoTransport(settings));
        joiner.SetNetwork(new HvGameInfoTransport(settings));
    }
    // The cast holds because the constructor installs no other kind of network.
    HvGameInfoTransport& JoinerNet() { return *static_cast<HvGameInfoTransport*>(joiner.GetNetwork()); }
    void Step()
    {
        host.Update();
        joiner.Update();
    }

    // Members are destroyed in reverse order. Both managers must go first, while the record, the
    // registered classes and the clock they may use are still there.
    nettest::FakeClock clock;
    Classes classes;
    HvGameInfoTransport::Settings settings;
    TestGameInfo info;
    HvGameInfoMgr host;
    HvGameInfoMgr joiner;
};

TEST(HvGameInfoTransport, AJoinerFindsPingsAndReadsAHostOnLoopback)
{
    Pair p;
    ASSERT_NE(p.settings.tcpPort, 0);
    p.host.StartHosting();
    ASSERT_TRUE(p.host.IsHosting());
    EXPECT_EQ(static_cast<HvGameInfoTransport*>(p.host.GetNetwork())->InterfaceHost(), "127.0.0.1");

    // Set before browsing starts, so that ping stamps begin at 10000 and not near zero. The range
    // check on the ping time below depends on it.
    nettest::FakeClock::millis = 10000;
    p.joiner.StartBrowsing(); // the search leaves at once
    ASSERT_TRUE(p.joiner.IsBrowsing());
    ASSERT_TRUE(nettest::PumpUntil([&] {
        p.Step();
        // Each round counts as one millisecond. With a clock standing still, the ping time would
        // be 0 and the check for more than 0 would fail.
        nettest::FakeClock::millis += 1;
    }, [&] { return p.joiner.HasResponded(0, false); }));
    ASSERT_EQ(p.joiner.GetCount(false), 1);
    const HvGameInfoMgr::HostEntry* e = p.joiner.GetHost(0, false);
    EXPECT_EQ(e->hostText, "127.0.0.1");
    // The joiner learned this port from the announcement; it was never told it directly.
    EXPECT_EQ(e->host.tcpAddress, HvAddress(HvAddress::kTcpIp, "127.0.0.1", p.settings.tcpPort));
    EXPECT_EQ(e->host.gameAddress.GetPort(), 2346);
    EXPECT_EQ(e->host.infoAddress.GetPort(), p.settings.infoPort);
    EXPECT_EQ(e->host.name, "Night Raid") << "the answer's game name replaces the announced one";
    const HvGameInfo* info = p.joiner.GetHostInfo(0, false);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->mMaxPlayers, 12u);
    // The test never sets a version on the record, and the stream form does not carry one. The
    // text comes from the versions in the reply: 1, 5 and 'A' become "001.05A".
    EXPECT_EQ(info->mVersion, "001.05A");
    EXPECT_EQ(info->mRequiredVersion, "001.00A");
    // Had the stamp been lost and read as 0, the difference would be at least 10000. The upper
    // limit catches that.
    EXPECT_GT(info->mPingTime, 0u);
    EXPECT_LT(info->mPingTime, 10000u) << "now minus the echoed stamp";

    // A new search finds the same host again without listing it twice.
    p.joiner.RefreshFound();
    // The refresh clears the answered state at once, so the wait below can end only with a new
    // answer.
    EXPECT_FALSE(p.joiner.HasResponded(0, false));
    ASSERT_TRUE(nettest::PumpUntil([&] { p.Step(); }, [&] { return p.joiner.HasResponded(0, false); }));
    EXPECT_EQ(p.joiner.GetCount(false), 1);

    // The host withdraws when it stops hosting; the joiner keeps its list
    // until it stops browsing.
    p.host.StopHosting();
    // The advertiser exists only while hosting, so GetAdvertiser has to be checked for null.
    EXPECT_EQ(static_cast<HvGameInfoTransport*>(p.host.GetNetwork())->GetAdvertiser(), nullptr);
    p.joiner.StopBrowsing();
    EXPECT_EQ(p.joiner.GetCount(false), 0);
    // The same holds for the browser, which goes away when browsing stops.
    EXPECT_EQ(p.JoinerNet().GetBrowser(), nullptr);
}

TEST(HvGameInfoTransport, ATypedHostNameIsResolvedOffTheFrameAndPingedOnce)
{
    Pair p;
    p.host.StartHosting();
    p.joiner.SetDirectOnly(true);
    p.joiner.StartBrowsing();
    ASSERT_TRUE(p.joiner.IsBrowsing());
    // The result is the entry's index, so a negative number would mean it was refused.
    ASSERT_GE(p.joiner.AddTypedHost("localhost", ""), 0);
    // Typed hosts use the game's fixed TCP port; this host listens elsewhere.
    ASSERT_TRUE(p.JoinerNet().SendPing(HvAddress(HvAddress::kTcpIp, "localhost", p.settings.tcpPort), "localhost"));
    // Asking again for the same name still succeeds but adds no second look-up. The count below
    // may be 0 or 1, because the first look-up may already have finished.
    EXPECT_TRUE(p.JoinerNet().SendPing(HvAddress(HvAddress::kTcpIp, "localhost", p.settings.tcpPort), "localhost"));
    EXPECT_LE(p.JoinerNet().GetPendingLookups(), 1u) << "one look-up per name";
    // The name is looked up on a thread of its own, which a loaded machine may
    // start late: bounded by time alone, not by rounds of the frame.
    ASSERT_TRUE(nettest::PumpUntil([&] { p.Step(); }, [&] { return p.joiner.HasResponded(0, true); }, 1 << 24, 10.0));
    // The answer can arrive only after the name was resolved, so no look-up may be left over.
    EXPECT_EQ(p.JoinerNet().GetPendingLookups(), 0u);
    ASSERT_NE(p.joiner.GetHostInfo(0, true), nullptr);
    EXPECT_EQ(p.joiner.GetHostInfo(0, true)->mGameName, "Night Raid");
    EXPECT_EQ(p.joiner.GetCount(false), 0) << "direct only: no search results are listed";
}

TEST(HvGameInfoTransport, AHostWithoutARecordStillAnswers)
{
    Pair p;
    p.settings.localInfo = nullptr;
    // Replaces the transport made by Pair, which was built with a record source. This has to
    // happen before hosting starts.
    p.host.SetNetwork(new HvGameInfoTransport(p.settings));
    p.host.StartHosting();
    p.joiner.StartBrowsing();
    ASSERT_TRUE(nettest::PumpUntil([&] { p.Step(); }, [&] { return p.joiner.HasResponded(0, false); }));
    // The host counts as having responded although there is no record. Code that sees HasResponded
    // must still check GetHostInfo for null.
    EXPECT_EQ(p.joiner.GetHostInfo(0, false), nullptr);
    EXPECT_EQ(p.joiner.GetHost(0, false)->host.name, "alpha") << "the announced name stays";
}

TEST(HvGameInfoTransport, BadNamesAndStrayRepliesCreditNobody)
{
    // Declared first, so that it is in place before anything in the test can write to the log.
    LogCapture log;
    Pair p;
    p.joiner.StartBrowsing();
    HvGameInfoTransport& net = p.JoinerNet();
    EXPECT_FALSE(net.SendPing(HvAddress(HvAddress::kTcpIp, "127.0.0.1", 0), "x")) << "no port";
    EXPECT_FALSE(net.SendPing(HvAddress(), "x"));
    // True means only that the look-up has begun. The failure shows later, through the log and the
    // pending count. Names ending in .invalid are reserved and never resolve.
    ASSERT_TRUE(net.SendPing(HvAddress(HvAddress::kTcpIp, "no-such-host.invalid", 2348), "bad"));
    // Only the joiner is updated, since nothing is hosting yet. The limit is 15 seconds because a
    // resolver can take long to give up.
    ASSERT_TRUE(nettest::PumpUntil([&] { p.joiner.Update(); }, [&] { return net.GetPendingLookups() == 0; },
                                   100000, 15.0));
    EXPECT_NE(LogCapture::Text().find("Could not resolve host no-such-host.invalid"), std::string::npos);
    EXPECT_FALSE(net.SendPing(HvAddress(HvAddress::kTcpIp, "no-such-host.invalid", 2348), "bad"))
        << "a failed name is not looked up again";

    // A reply nobody asked for: the ping server answers a ping sent from
    // another client, and the joiner's ping client never sees it; a reply sent
    // straight to the joiner's port from an unpinged address is dropped.
    p.joiner.AddTypedHost("127.0.0.2", "");
    p.host.StartHosting();
    // Fetched after StartHosting, because the host was not running before that.
    HvPingServer* server = static_cast<HvGameInfoTransport*>(p.host.GetNetwork())->GetPingServer();
    ASSERT_NE(server, nullptr);
    const HvAddress client = net.GetPingClient()->GetConnection()->GetPort()->GetLocalAddress();
    // Makes the server act as if a ping with stamp 1 had come from the joiner's port, so a
    // well-formed reply arrives there that no ping asked for.
    server->OnPing(1, &client); // unsolicited: 127.0.0.1 was never pinged by the joiner
    nettest::PumpFor([&] { p.Step(); }, 50);
    EXPECT_FALSE(p.joiner.HasResponded(0, true));
}

TEST(HvGameInfoTransport, InterfaceFallsBackToTheLocalAddress)
{
    HvGameInfoTransport::Settings s;
    s.useLocalAddress = false;
    s.hostAddress = "10.255.255.254"; // not this machine's
    // Nothing is started here: the interface can be asked for as soon as the transport has been
    // built.
    HvGameInfoTransport net(s);
    EXPECT_EQ(net.InterfaceHost(), GetLocalIPAddress());
    s.useLocalAddress = true;
    s.hostAddress = "127.0.0.1";
    HvGameInfoTransport local(s);
    EXPECT_EQ(local.InterfaceHost(), GetLocalIPAddress());
}

} // namespace
