/*
 * Exercises the manager's two host lists, typed and found, told apart by the bool that most calls
 * take: true for typed, false for found. FakeNet plays the transport: a test queues found hosts,
 * Update takes them in, and the calls made are counted in a Log. Chosen hosts are read back from
 * the recording network manager in FrameworkTestEnv. Each test therefore declares env before the
 * manager, so that the router and network manager outlive it.
 */
#include "framework/HvGameInfoMgr.h"

#include <gtest/gtest.h>

#include "framework/HvGameInfo.h"
#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "GameStateTestEnv.h"
#include "LogCapture.h"

namespace {

class TestGameInfo : public HvGameInfo {
public:
    // Hands out a fresh record and copies nothing from this one; filling it is left to the caller.
    HvGameInfo* CreateNew() const override { return new TestGameInfo(); }
};

// Records what the manager asks of the transport and hands back what a test
// queued as found hosts.
class FakeNet : public IHvGameInfoNet {
public:
    // Kept outside FakeNet because the manager deletes its transport: alive can still be read
    // afterwards. The log must be declared before the manager, since the destructor writes to it.
    struct Log {
        int openBrowsing = 0, closeBrowsing = 0, searches = 0, pingPumps = 0, openHosting = 0, closeHosting = 0,
            hostingPumps = 0;
        bool lastSearchFlag = false;
        std::vector<std::string> pings;
        bool alive = true;
    };
    explicit FakeNet(Log& log, bool openOk = true) : log_(log), openOk_(openOk) {}
    ~FakeNet() override { log_.alive = false; }
    bool OpenBrowsing(bool search) override
    {
        // Counted before the result is known, so a refused open shows up as well.
        ++log_.openBrowsing;
        log_.lastSearchFlag = search;
        return openOk_;
    }
    void CloseBrowsing() override { ++log_.closeBrowsing; }
    void Search() override { ++log_.searches; }
    bool SendPing(const HvAddress& address, const HvString& hostText) override
    {
        // The port is noted with the host because it shows which of a host's addresses was pinged:
        // "alpha@2402" is the TCP one for game port 2400.
        log_.pings.push_back(std::string(hostText.CStr()) + "@" + std::to_string(address.GetPort()));
        return true;
    }
    bool TakeFoundHosts(std::vector<FoundHost>& out) override
    {
        // With nothing queued, out is left untouched.
        if (found.empty()) return false;
        // Swapping hands the whole batch over, and the clear drops whatever out held before, so
        // each queued batch is delivered once.
        out.swap(found);
        found.clear();
        return true;
    }
    void PumpPings(HvGameInfoMgr&) override { ++log_.pingPumps; }
    bool OpenHosting() override
    {
        ++log_.openHosting;
        return openOk_;
    }
    void CloseHosting() override { ++log_.closeHosting; }
    void PumpHosting() override { ++log_.hostingPumps; }

    std::vector<FoundHost> found;

private:
    Log& log_;
    bool openOk_;
};

// Builds a host on the default ports, in the order name, TCP address, game address, info address.
IHvGameInfoNet::FoundHost Found(const char* name, const char* host)
{
    return {name, HvAddress(HvAddress::kTcpIp, host, 2348), HvAddress(HvAddress::kUdp, host, 2346),
            HvAddress(HvAddress::kUdp, host, 2349)};
}

TEST(HvGameInfoMgr, HostTextGivesTheThreeAddresses)
{
    FrameworkTestEnv env;
    HvGameInfoMgr info;
    const struct {
        const char* text;
        int32_t index;
        uint16_t gamePort;
        // For port 65535 the sum would be 65537, which does not fit 16 bits; the host is still
        // accepted, but with the default pair 2346 and 2348.
        uint16_t tcpPort; // two above the game port
    } cases[] = {
        {"alpha", 0, 2346, 2348},       // no port: the game port
        {"bravo:2400", 1, 2400, 2402},  // typed port
        {"charlie:65535", 2, 2346, 2348},
        {"delta:1", 3, 1, 3},
        {"alpha:9999", 0, 2346, 2348},  // already present: its index, unchanged
        {"echo:0", -1, 0, 0},           // ports outside 1 to 65535 are refused
        {"echo:65536", -1, 0, 0},
        {"echo:-5", -1, 0, 0},
        {"echo:24x", -1, 0, 0},
        {"echo:", -1, 0, 0},
        {":2400", -1, 0, 0},
        {"", -1, 0, 0},
    };
    LogCapture log;
    for (const auto& c : cases) {
        EXPECT_EQ(info.AddTypedHost(c.text, "name"), c.index) << c.text;
        // A refused text has no entry to look at.
        if (c.index < 0) continue;
        const HvGameInfoMgr::HostEntry* e = info.GetHost(c.index, true);
        ASSERT_NE(e, nullptr) << c.text;
        EXPECT_EQ(e->host.gameAddress.GetPort(), c.gamePort) << c.text;
        EXPECT_EQ(e->host.gameAddress.GetKind(), HvAddress::kUdp);
        EXPECT_EQ(e->host.tcpAddress.GetKind(), HvAddress::kTcpIp);
        EXPECT_EQ(e->host.tcpAddress.GetPort(), c.tcpPort) << c.text;
        EXPECT_EQ(e->host.infoAddress.GetPort(), 2349);
    }
    // Five rows are accepted but make four entries, since "alpha:9999" finds the first one again.
    EXPECT_EQ(info.GetCount(true), 4);
    HvString text;
    ASSERT_TRUE(info.GetHostText(1, text, true));
    // The text is kept without the port that was typed.
    EXPECT_EQ(text, "bravo");
    EXPECT_FALSE(info.GetHostText(4, text, true));
    EXPECT_FALSE(info.GetHostText(-1, text, true));
    EXPECT_EQ(info.GetHost(99, false), nullptr);
}

TEST(HvGameInfoMgr, TypedListHoldsTwelveAndRemovalKeepsTheOrder)
{
    FrameworkTestEnv env;
    HvGameInfoMgr info;
    for (const char* h : {"a", "b", "c"}) info.AddTypedHost(h, "");
    // Entries are matched by host alone, so the port given here does not matter. The result is the
    // index that was freed, and b and c move down to 0 and 1.
    EXPECT_EQ(info.RemoveTypedHost("a:2400"), 0);
    EXPECT_EQ(info.RemoveTypedHost("zz"), -1);
    ASSERT_EQ(info.GetCount(true), 2);
    int32_t index = -1;
    EXPECT_TRUE(info.FindHost("b", index, true));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(info.FindHost("c:77", index, true));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(info.AddTypedHost("d", ""), 2) << "the emptied entry is reused at the end";

    // On top of the three entries present, twenty names overrun the limit; those past it are
    // refused and the count stops there.
    for (int i = 0; i < 20; ++i) info.AddTypedHost(HvString(std::string("h").append(std::to_string(i)).c_str()), "");
    EXPECT_EQ(info.GetCount(true), HvGameInfoMgr::kMaxTypedHosts);
    EXPECT_EQ(info.AddTypedHost("one-more", ""), -1);
    info.ClearTypedHosts();
    EXPECT_EQ(info.GetCount(true), 0);
}

TEST(HvGameInfoMgr, FoundListGrowsPastSixteenUpToItsCap)
{
    LogCapture log;
    FrameworkTestEnv env;
    HvGameInfoMgr info;
    // No transport is set, yet browsing starts: the list can be filled by hand.
    info.StartBrowsing();
    const HvAddress udp(HvAddress::kUdp, "x", 2346);
    for (int i = 0; i < HvGameInfoMgr::kMaxFoundHosts; ++i) {
        const HvString host(("10.0.0." + std::to_string(i)).c_str());
        ASSERT_EQ(info.AddFoundHost("game", HvAddress(HvAddress::kTcpIp, host, 2348), udp, udp), i);
    }
    EXPECT_EQ(info.AddFoundHost("game", udp, udp, udp), -1);
    EXPECT_NE(LogCapture::Text().find("Found host list is full"), std::string::npos);
    EXPECT_EQ(info.GetCount(false), HvGameInfoMgr::kMaxFoundHosts);

    TestGameInfo answer;
    answer.mGameName = "Night Raid";
    info.UpdateHostInfo("10.0.0.17", &answer);
    EXPECT_TRUE(info.HasResponded(17, false));
    EXPECT_EQ(info.GetHost(17, false)->host.name, "Night Raid");
    // A refresh takes back the responded mark until the host answers again.
    info.RefreshFound();
    EXPECT_FALSE(info.HasResponded(17, false));

    info.StopBrowsing();
    EXPECT_EQ(info.GetCount(false), 0);
}

TEST(HvGameInfoMgr, SelectionReachesTheNetworkManager)
{
    LogCapture log;
    FrameworkTestEnv env;
    HvGameInfoMgr info;
    // Nothing has been selected yet, so there is no last host to go back to.
    EXPECT_FALSE(info.SelectLastHost());
    EXPECT_NE(LogCapture::Text().find("HvGameInfoMgr::SelectLastHost - Not valid operation"), std::string::npos);

    info.AddTypedHost("bravo:2400", "Bravo's game");
    // Text without a port takes the entry as it is listed, with its typed port 2400.
    ASSERT_TRUE(info.SelectHostByText("bravo"));
    EXPECT_EQ(env.net->selectedHostName, "Bravo's game") << "the typed entry's set is used";
    EXPECT_EQ(env.net->selectedGameAddress.GetPort(), 2400);

    // Not in the list: the addresses are built from the text alone, TCP port 3000 + 2, and the
    // name stays empty.
    ASSERT_TRUE(info.SelectHostByText("kilo:3000"));
    EXPECT_EQ(env.net->selectedHostName, "");
    EXPECT_EQ(env.net->selectedGameAddress, HvAddress(HvAddress::kUdp, "kilo", 3000));
    EXPECT_EQ(env.net->selectedTcpAddress, HvAddress(HvAddress::kTcpIp, "kilo", 3002));
    EXPECT_FALSE(info.SelectHostByText("kilo:99999"));
    ASSERT_TRUE(info.SelectHostByText("kilo"));
    EXPECT_EQ(env.net->selectedTcpAddress, HvAddress(HvAddress::kTcpIp, "kilo", 2348)) << "no port: the default";
    EXPECT_EQ(env.net->selectedGameAddress.GetPort(), 2346);

    // A listed host named with a port of its own is reached on that port.
    ASSERT_TRUE(info.SelectHostByText("bravo:2446"));
    EXPECT_EQ(env.net->selectedHostName, "Bravo's game");
    EXPECT_EQ(env.net->selectedGameAddress, HvAddress(HvAddress::kUdp, "bravo", 2446));
    EXPECT_EQ(env.net->selectedTcpAddress, HvAddress(HvAddress::kTcpIp, "bravo", 2448));
    // Makes kilo the last selection again, which the SelectLastHost check below relies on.
    ASSERT_TRUE(info.SelectHostByText("kilo:3000"));

    env.net->selectedHostName = "changed";
    EXPECT_TRUE(info.SelectLastHost());
    EXPECT_EQ(env.net->selectedGameAddress.GetHost(), "kilo");
    // Only one host was typed, so index 5 is out of range and is refused.
    EXPECT_FALSE(info.SelectHost(5, true));
}

TEST(HvGameInfoMgr, MessagesStartBrowsingAndALevel2ChangeTo1StopsIt)
{
    FrameworkTestEnv env;
    HvGameInfoMgr info;
    ASSERT_EQ(info.Initialize(), 0);
    HvGameMessage* start = HvGameMessage::Create(88);
    env.router->PostAndRelease(start);
    EXPECT_TRUE(info.IsBrowsing());
    info.StartHosting();

    // Posts message 38 with the new value first and the old one second; swapping them would turn a
    // change to 1 into a change from 1.
    auto change = [&](uint32_t to, uint32_t from) {
        HvGameMessage* m = HvGameMessage::Create(38);
        m->AddParam(HvUInt::Create(to));
        m->AddParam(HvUInt::Create(from));
        env.router->PostAndRelease(m);
    };
    change(0x03020000, 0x03030000); // level 2 to 2: nothing
    EXPECT_TRUE(info.IsBrowsing());
    // The byte below the top one goes from 02 to 01, and this ends hosting along with browsing.
    change(0x03010000, 0x03020000);
    EXPECT_FALSE(info.IsBrowsing());
    EXPECT_FALSE(info.IsHosting());
    // Must come before env goes, while the router is still there to unregister from.
    info.UnregisterHandlers();
}

TEST(HvGameInfoMgr, BrowsingListsFoundHostsOncePingsThemAndPumps)
{
    FrameworkTestEnv env;
    FakeNet::Log log;
    HvGameInfoMgr info;
    // The manager owns the transport once it is set; this pointer only serves to queue hosts and
    // is dead after SetNetwork(nullptr).
    auto* net = new FakeNet(log);
    info.SetNetwork(net);
    info.AddTypedHost("alpha:2400", "typed"); // not browsing: no ping
    EXPECT_TRUE(log.pings.empty());

    info.StartBrowsing();
    info.StartBrowsing(); // already browsing: nothing more
    EXPECT_EQ(log.openBrowsing, 1);
    EXPECT_TRUE(log.lastSearchFlag);
    EXPECT_TRUE(info.Ping(0, true));
    EXPECT_EQ(log.pings, std::vector<std::string>{"alpha@2402"}) << "pings go to the TCP address, two above the game port";
    EXPECT_FALSE(info.Ping(3, true));

    log.pings.clear();
    net->found = {Found("one", "10.0.0.1"), Found("two", "10.0.0.2")};
    info.Update();
    // The same address under a new name: the entry and its first name stay, but the host is pinged
    // once more, which gives the third ping below.
    net->found = {Found("one again", "10.0.0.1")};
    info.Update();
    ASSERT_EQ(info.GetCount(false), 2) << "a host already listed is not added twice";
    EXPECT_EQ(info.GetHost(0, false)->host.name, "one");
    EXPECT_EQ(info.GetHost(1, false)->host.infoAddress.GetPort(), 2349);
    EXPECT_EQ(log.pings, (std::vector<std::string>{"10.0.0.1@2348", "10.0.0.2@2348", "10.0.0.1@2348"}));
    EXPECT_EQ(log.pingPumps, 2);
    EXPECT_EQ(log.hostingPumps, 0);

    info.RefreshFound();
    // Starting to browse did not count here, since the first search is asked for through
    // OpenBrowsing's flag.
    EXPECT_EQ(log.searches, 1);

    // An answer: a copy of the record, its game name, responded.
    TestGameInfo answer;
    answer.mGameName = "Night Raid";
    answer.mPingTime = 42;
    info.UpdateHostInfo("10.0.0.2", &answer);
    const HvGameInfo* copy = info.GetHostInfo(1, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &answer);
    EXPECT_EQ(copy->mPingTime, 42u);
    EXPECT_EQ(info.GetHost(1, false)->host.name, "Night Raid");
    EXPECT_EQ(info.GetHostInfo(0, false), nullptr);
    answer.mPingTime = 7;
    info.UpdateHostInfo("10.0.0.2", &answer);
    EXPECT_EQ(info.GetHostInfo(1, false), copy) << "the second answer fills the same record";
    EXPECT_EQ(copy->mPingTime, 7u);
    // An empty host with no record matches nothing and must simply return; there is no result to
    // check.
    info.UpdateHostInfo("", nullptr);

    info.StopBrowsing();
    EXPECT_EQ(log.closeBrowsing, 1);
    EXPECT_EQ(info.GetCount(false), 0);
    EXPECT_FALSE(info.Ping(0, true)) << "no ping client after browsing stopped";
    // Replacing the transport deletes the old one, which its destructor reports through the log.
    info.SetNetwork(nullptr);
    EXPECT_FALSE(log.alive);
}

TEST(HvGameInfoMgr, DirectOnlyBrowsingNeitherSearchesNorListsAndHostingPumpsOnlyWhenNotBrowsing)
{
    FrameworkTestEnv env;
    FakeNet::Log log;
    HvGameInfoMgr info;
    auto* net = new FakeNet(log);
    info.SetNetwork(net);
    // Set before browsing starts, because the choice reaches the transport as OpenBrowsing's
    // search flag.
    info.SetDirectOnly(true);
    info.StartBrowsing();
    EXPECT_FALSE(log.lastSearchFlag);
    net->found = {Found("one", "10.0.0.1")};
    info.Update();
    // The queued host is not listed in this mode, although the ping client is still pumped.
    EXPECT_EQ(info.GetCount(false), 0);
    EXPECT_EQ(log.pingPumps, 1);

    info.StartHosting();
    // Hosting is already on, so the second call must not open the transport again.
    info.StartHosting();
    EXPECT_EQ(log.openHosting, 1);
    info.Update();
    EXPECT_EQ(log.hostingPumps, 0) << "while browsing the ping client works";
    info.StopBrowsing();
    info.Update();
    EXPECT_EQ(log.hostingPumps, 1);
    // Ends hosting that is still running, so no StopHosting is needed first.
    info.Shutdown();
    EXPECT_EQ(log.closeHosting, 1);
    EXPECT_FALSE(info.IsHosting());
}

TEST(HvGameInfoMgr, ATransportThatCannotOpenLeavesTheSwitchesOff)
{
    LogCapture capture;
    FrameworkTestEnv env;
    FakeNet::Log log;
    HvGameInfoMgr info;
    // The false makes both OpenBrowsing and OpenHosting refuse.
    info.SetNetwork(new FakeNet(log, false));
    info.StartBrowsing();
    info.StartHosting();
    EXPECT_FALSE(info.IsBrowsing());
    EXPECT_FALSE(info.IsHosting());
    EXPECT_NE(LogCapture::Text().find("Could not open the host finder"), std::string::npos);
    // A transport must therefore accept CloseBrowsing even after its OpenBrowsing has failed.
    EXPECT_EQ(log.closeBrowsing, 1) << "a half-made finder is taken down";
}

} // namespace
