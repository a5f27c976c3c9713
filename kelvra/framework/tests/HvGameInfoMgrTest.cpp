#include "framework/HvGameInfoMgr.h"

#include <gtest/gtest.h>

#include "framework/HvGameMessage.h"
#include "framework/HvTypedValue.h"
#include "GameStateTestEnv.h"
#include "LogCapture.h"

namespace {

TEST(HvGameInfoMgr, HostTextGivesTheThreeAddresses)
{
    FrameworkTestEnv env;
    HvGameInfoMgr info;
    const struct {
        const char* text;
        int32_t index;
        uint16_t gamePort;
    } cases[] = {
        {"alpha", 0, 2346},       // no port: the game port
        {"bravo:2400", 1, 2400},  // typed port
        {"charlie:65535", 2, 2346},
        {"delta:1", 3, 1},
        {"alpha:9999", 0, 2346},  // already present: its index, unchanged
        {"echo:0", -1, 0},        // ports outside 1 to 65535 are refused
        {"echo:65536", -1, 0},
        {"echo:-5", -1, 0},
        {"echo:24x", -1, 0},
        {"echo:", -1, 0},
        {":2400", -1, 0},
        {"", -1, 0},
    };
    LogCapture log;
    for (const auto& c : cases) {
        EXPECT_EQ(info.AddTypedHost(c.text, "name"), c.index) << c.text;
        if (c.index < 0) continue;
        const HvGameInfoMgr::HostEntry* e = info.GetHost(c.index, true);
        ASSERT_NE(e, nullptr) << c.text;
        EXPECT_EQ(e->host.gameAddress.GetPort(), c.gamePort) << c.text;
        EXPECT_EQ(e->host.gameAddress.GetKind(), HvAddress::kUdp);
        EXPECT_EQ(e->host.tcpAddress.GetKind(), HvAddress::kTcpIp);
        EXPECT_EQ(e->host.tcpAddress.GetPort(), 2348);
        EXPECT_EQ(e->host.infoAddress.GetPort(), 2349);
    }
    EXPECT_EQ(info.GetCount(true), 4);
    HvString text;
    ASSERT_TRUE(info.GetHostText(1, text, true));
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
    EXPECT_EQ(info.RemoveTypedHost("a:2400"), 0);
    EXPECT_EQ(info.RemoveTypedHost("zz"), -1);
    ASSERT_EQ(info.GetCount(true), 2);
    int32_t index = -1;
    EXPECT_TRUE(info.FindHost("b", index, true));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(info.FindHost("c:77", index, true));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(info.AddTypedHost("d", ""), 2) << "the emptied entry is reused at the end";

    for (int i = 0; i < 20; ++i) info.AddTypedHost(HvString(("h" + std::to_string(i)).c_str()), "");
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
    info.StartBrowsing();
    const HvAddress udp(HvAddress::kUdp, "x", 2346);
    for (int i = 0; i < HvGameInfoMgr::kMaxFoundHosts; ++i) {
        const HvString host(("10.0.0." + std::to_string(i)).c_str());
        ASSERT_EQ(info.AddFoundHost("game", HvAddress(HvAddress::kTcpIp, host, 2348), udp, udp), i);
    }
    EXPECT_EQ(info.AddFoundHost("game", udp, udp, udp), -1);
    EXPECT_NE(LogCapture::Text().find("Found host list is full"), std::string::npos);
    EXPECT_EQ(info.GetCount(false), HvGameInfoMgr::kMaxFoundHosts);

    info.UpdateHostInfo("10.0.0.17", "Night Raid");
    EXPECT_TRUE(info.HasResponded(17, false));
    EXPECT_EQ(info.GetHost(17, false)->host.name, "Night Raid");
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
    EXPECT_FALSE(info.SelectLastHost());
    EXPECT_NE(LogCapture::Text().find("HvGameInfoMgr::SelectLastHost - Not valid operation"), std::string::npos);

    info.AddTypedHost("bravo:2400", "Bravo's game");
    ASSERT_TRUE(info.SelectHostByText("bravo"));
    EXPECT_EQ(env.net->selectedHostName, "Bravo's game") << "the typed entry's set is used";
    EXPECT_EQ(env.net->selectedGameAddress.GetPort(), 2400);

    ASSERT_TRUE(info.SelectHostByText("kilo:3000"));
    EXPECT_EQ(env.net->selectedHostName, "");
    EXPECT_EQ(env.net->selectedGameAddress, HvAddress(HvAddress::kUdp, "kilo", 3000));
    EXPECT_EQ(env.net->selectedTcpAddress, HvAddress(HvAddress::kTcpIp, "kilo", 2348));
    EXPECT_FALSE(info.SelectHostByText("kilo:99999"));

    env.net->selectedHostName = "changed";
    EXPECT_TRUE(info.SelectLastHost());
    EXPECT_EQ(env.net->selectedGameAddress.GetHost(), "kilo");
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

    auto change = [&](uint32_t to, uint32_t from) {
        HvGameMessage* m = HvGameMessage::Create(38);
        m->AddParam(HvUInt::Create(to));
        m->AddParam(HvUInt::Create(from));
        env.router->PostAndRelease(m);
    };
    change(0x03020000, 0x03030000); // level 2 to 2: nothing
    EXPECT_TRUE(info.IsBrowsing());
    change(0x03010000, 0x03020000);
    EXPECT_FALSE(info.IsBrowsing());
    EXPECT_FALSE(info.IsHosting());
    info.UnregisterHandlers();
}

} // namespace
