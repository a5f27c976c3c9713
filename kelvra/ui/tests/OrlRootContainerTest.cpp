// The root container's part of a mission start: loading asks for loaded, and
// loaded (coming from loading) builds the multiplayer forces and loads the
// current mission on the server, which then sends its state to the others.
#include <gtest/gtest.h>

#include "../../multiplayer/tests/RulesTestEnv.h"
#include "data/OrlDataMgr.h"
#include "framework/HvGameMessageHandler.h"
#include "ui/game/OrlRootContainer.h"

namespace {

// What reaches this peer through the deferred queue (the mission load).
struct LocalMissions {
    LocalMissions()
    {
        HvGameMessageMgr::Existing()->RegisterProcessor(
            116, new HvGameMessageHandler<LocalMissions>(this, &LocalMissions::On), 0, true);
    }
    ~LocalMissions() { HvGameMessageMgr::Existing()->UnregisterProcessor(116, this); }
    void On(HvGameMessage* m) { names.push_back(m->GetParam(0) ? m->GetParam(0)->AsStr() : "?"); }
    std::vector<std::string> names;
};

class OrlRootContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = OrlDataMgr::GetInstance();
        data->GetCurrentMission()->name = HvFileName("mission\\patrol.mis");
        root->RegisterHandlers();
    }
    void TearDown() override
    {
        root->UnregisterHandlers();
        data->Release();
    }
    // Message 39 with the new and the previous state, delivered at once.
    void StateChanged(uint32_t now, uint32_t before)
    {
        env.state->SetState(now);
        env.Take();
        env.Deliver(0, 39, {HvUInt::Create(now), HvUInt::Create(before)});
        env.router->Update();
    }
    static std::vector<uint16_t> Ids(const std::vector<Sent>& sent)
    {
        std::vector<uint16_t> ids;
        for (const Sent& s : sent) ids.push_back(s.id);
        return ids;
    }

    RulesEnv env;
    LocalMissions missions;
    OrlDataMgr* data = nullptr;
    OrlRootContainer rootObject;
    OrlRootContainer* root = &rootObject;
};

TEST_F(OrlRootContainerTest, LoadingAsksForLoaded)
{
    StateChanged(0x04021A00, 0x03021000);
    std::vector<Sent> sent = env.Take();
    // Less the navigation (close all, open "LOADING"), which this router keeps.
    std::erase_if(sent, [](const Sent& s) { return s.id >= 181 && s.id <= 183; });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 37);
    EXPECT_EQ(sent[0].to, 1u); // the local player
    EXPECT_EQ(sent[0].params, std::vector<std::string>{std::string("ul").append(std::to_string(0x05021A00))});
    EXPECT_TRUE(missions.names.empty());
}

TEST_F(OrlRootContainerTest, LoadedOnTheServerBuildsForcesAndLoadsTheMission)
{
    env.AddUser(1, "Joe");
    StateChanged(0x05021A00, 0x04021A00);
    const std::vector<Sent> sent = env.Take();
    EXPECT_EQ(Ids(sent), (std::vector<uint16_t>{232, 36}));
    EXPECT_EQ(sent[1].params, (std::vector<std::string>{std::string("u").append(std::to_string(0x05021A00)), "true",
                                                        "false", "true", "false"}));
    ASSERT_EQ(missions.names.size(), 1u);
    EXPECT_EQ(missions.names[0], HvFileName("mission\\patrol.mis").CStr());
}

TEST_F(OrlRootContainerTest, LoadedElsewhereDoesNothing)
{
    struct Case {
        const char* what;
        uint32_t now, before;
        bool client;
        std::vector<uint16_t> sent;
        size_t loads;
    };
    const Case cases[] = {
        {"not from loading", 0x05021A00, 0x06021A00, false, {}, 0},
        {"single player: no forces", 0x05011A00, 0x04011A00, false, {36}, 1},
        {"a client", 0x05031A00, 0x04031A00, true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.client) env.rules->SetGroupPlayer(5, 1); // another player leads the game
        missions.names.clear();
        StateChanged(c.now, c.before);
        EXPECT_EQ(Ids(env.Take()), c.sent);
        EXPECT_EQ(missions.names.size(), c.loads);
    }
}

} // namespace
