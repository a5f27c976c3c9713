// The client-join screen on the sample "orl.res": the time played and left
// by status (the restart when play ends), the server's row and its player
// lists, BACK's requests, and the access messages' sender test.
#include <gtest/gtest.h>

#include "SampleRoot.h"
#include "multiplayer/OrlGameInfo.h"
#include "screens/MPPCClientJoin.h"
#include "screens/MultiText.h"
#include "ui/components/HvComponentFactory.h"

using namespace screentest;

namespace {

TEST(ClientJoinTimes, PlayedAndLeftByStatus)
{
    int32_t previous = 0, base = 0;
    EXPECT_EQ(MPPCClientJoin::ShownPlayed(4, 3725, previous, base), 3725);
    EXPECT_EQ(MultiText::LobbyTime(3725), "1:02:05");
    EXPECT_EQ(MultiText::LobbyTime(59), "00:59");
    EXPECT_EQ(MPPCClientJoin::TimeLeft(4, 1800, 600), "20:00");
    EXPECT_EQ(MPPCClientJoin::TimeLeft(3, 1800, 600), "--:--:--");
    EXPECT_EQ(MPPCClientJoin::TimeLeft(4, 600, 600), "--:--:--");
    // Play ends at 1000 s: the time restarts from 0 and counts on from there.
    previous = base = 0;
    EXPECT_EQ(MPPCClientJoin::ShownPlayed(4, 1000, previous, base), 1000);
    EXPECT_EQ(MPPCClientJoin::ShownPlayed(3, 1000, previous, base), 0);
    EXPECT_EQ(MPPCClientJoin::ShownPlayed(3, 1042, previous, base), 42);
    // A hostile time is clamped before it is counted.
    EXPECT_EQ(MPPCClientJoin::ShownPlayed(9, -1e30, previous, base), 0);
}

class TestJoin : public MPPCClientJoin {
public:
    const OrlGameInfo* Settings() const override { return &settings; }
    void GatherPlayers(std::vector<Player>& out) const override { out = players; }
    OrlGameInfo settings;
    std::vector<Player> players;
};

HvComponent* MakeJoin() { return new TestJoin(); }

class ClientJoin : public SampleRoot {
protected:
    void SetUp() override
    {
        SampleRoot::SetUp();
        HvComponentFactory::Register(59, &MakeJoin);
        Load();
        join = Find<TestJoin>("CLIENT_JOIN");
        ASSERT_NE(join, nullptr);
        join->settings.mGameName = HvString("Yard night");
        join->settings.mNumPlayers = 3;
        join->settings.mMaxPlayers = 8;
        join->settings.playPhase = 4;
        join->settings.hostTime = 600;
        join->settings.gameTimeLimit = 1800;
        join->settings.activeMod = HvString("\\mods\\Alpha;\\mods\\Beta;");
        join->players = {{0, "Ann", true}, {1, "Bob", false}, {2, "Cid", true}};
    }
    std::string In(const char* name)
    {
        auto* info = dynamic_cast<HvContainer*>(join->FindComponent("SERVERINFO"));
        return Narrow(ScreenText::Get(info ? info->FindComponent(name) : nullptr));
    }
    std::string Row(const char* box, const char* list, int r)
    {
        auto* info = dynamic_cast<HvContainer*>(join->FindComponent("SERVERINFO"));
        auto* b = info ? dynamic_cast<HvContainer*>(info->FindComponent(box)) : nullptr;
        auto* l = b ? dynamic_cast<HvContainer*>(b->FindComponent(list)) : nullptr;
        const std::string row = std::string(list).substr(0, 2) + "P" + std::to_string(r);
        return Narrow(ScreenText::Get(l ? l->FindComponent(row.c_str()) : nullptr));
    }
    TestJoin* join = nullptr;
};

TEST_F(ClientJoin, ShowsTheServerAndItsPlayers)
{
    Open("CLIENT_JOIN");
    EXPECT_EQ(In("SERVERS0"), "Yard night");
    EXPECT_EQ(In("PLAYERS0"), "3/8");
    EXPECT_EQ(In("MOD0"), "Alpha, Beta");
    EXPECT_EQ(In("PINGS0"), "---");
    EXPECT_EQ(In("MAPNAME3"), Narrow(MultiText::Text(0x02600134u)) + "20:00");
    EXPECT_EQ(Row("ASBOX", "ASLIST", 0), "Ann");
    EXPECT_EQ(Row("ASBOX", "ASLIST", 1), "Cid");
    EXPECT_EQ(Row("UNBOX", "UNLIST", 0), "Bob");
}

// EDITSERVER on the host while another player holds the access asks whether
// to take it (naming the holder); YES asks for it (299, after the rules take it
// back). In play it opens the set-up's summary.
TEST_F(ClientJoin, EditServerTakesTheAccessOverOrShowsTheSummaryInPlay)
{
    services.state = 0x03020000u;
    join->settings.serverSemaphore = 3;
    Open("CLIENT_JOIN");
    spy.posted.clear();
    join->SendClick(join->FindComponent("EDITSERVER"));
    auto* dialog = Find<HvContainer>("DIALOG_YESNO");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsVisible());
    EXPECT_EQ(Narrow(ScreenText::Get(dialog->FindComponent("TEXT1"))), Narrow(MultiText::Text(0x026001E7u)));
    EXPECT_TRUE(spy.Game().empty()) << "nothing asked before YES";
    join->SendClick(dialog->FindComponent("YES"));
    EXPECT_EQ(spy.Game(), (std::vector<std::string>{"299()"}));

    services.state = 0x06020000u;
    Close("DIALOG_YESNO");
    join->SendClick(join->FindComponent("EDITSERVER"));
    auto* setup = Find<HvComponent>("MULTI_SERVER_SETUP");
    ASSERT_NE(setup, nullptr);
    EXPECT_TRUE(setup->IsVisible());
    EXPECT_FALSE(join->IsVisible());
}

TEST_F(ClientJoin, BackLeavesForTheMultiplayerMenu)
{
    Open("CLIENT_JOIN");
    spy.posted.clear();
    join->SendClick(join->FindComponent("BACK"));
    const std::vector<std::string> sent = spy.Game();
    // Then the multiplayer menu's own show (171).
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], "37(u" + std::to_string((services.state & 0xFF0000FFu) | 0x00010F00u) + ")");
    EXPECT_EQ(sent[1], "125()");
    EXPECT_EQ(sent[2], "88()");
    EXPECT_EQ(sent[3], "171(false)");
    EXPECT_TRUE(Find<HvComponent>("MULTI_SETUP")->IsVisible());
}

} // namespace
