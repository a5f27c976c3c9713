// Squad leadership and respawns on the server: elections on a seeded
// generator, players down and back, a leader leaving the game, the respawn
// rule, active members and their counts, members out of action, the local
// fire teams, the first observee and the mission entry's set-ups. The
// soldiers are real simulated humans, found by id through a stand-in object
// manager; the local player's soldier comes from a stand-in simulation.
#include "multiplayer/OrlRulesMgr.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "FakeSimulation.h"
#include "RulesTestEnv.h"
#include "foundation/HvRandom.h"
#include "multiplayer/OrlCompanyInfo.h"
#include "sim/IOrlObjectMgr.h"
#include "sim/human/SimHuman.h"
#include "sim/vehicles/SimGroundVehicle.h"

namespace {

class FakeObjects : public IOrlObjectMgr {
public:
    FakeObjects() { Publish(this); }
    ~FakeObjects()
    {
        if (Existing() == this) Publish(nullptr);
    }
    FakeObjects(const FakeObjects&) = delete;
    FakeObjects& operator=(const FakeObjects&) = delete;

    // A soldier at (company, platoon, team, member); player -1 is the AI.
    SimHuman& Add(int32_t id, int32_t company, int32_t platoon, int32_t team, int32_t member, int32_t player,
                  const char16_t* name)
    {
        auto human = std::make_unique<SimHuman>(HvString("soldier"));
        human->SetObjectId(id);
        human->companyIndex = company;
        human->platoonIndex = platoon;
        human->teamIndex = team;
        human->memberIndex = member;
        human->index = company;
        human->displayName = name;
        if (player >= 0) {
            human->SetAIControlled(0);
            human->SetOwnerPlayer(static_cast<uint8_t>(player));
        }
        SimHuman& out = *human;
        humans[id] = std::move(human);
        return out;
    }
    SimHuman* Find(int32_t id) const
    {
        auto it = humans.find(id);
        return it == humans.end() ? nullptr : it->second.get();
    }

    int32_t Initialize() override { return 0; }
    HvRunnable* GetManager() override { return nullptr; }
    HvGameObject* GetGameObject(int32_t id) const override { return Find(id); }
    uint16_t GetObjectType(int32_t id) const override { return Find(id) ? SimHuman::kClassId : 0; }
    bool IsObjectLive(int32_t id) const override { return Find(id) != nullptr; }
    int32_t AllocateObjectId() override { return -1; }
    void RegisterObjectHandler(uint16_t, int32_t, IHvGameObjectMessageHandler*, bool) override {}
    void RegisterObjectHandlerUnowned(uint16_t, int32_t, IHvGameObjectMessageHandler*) override {}
    void UnregisterObjectHandler(uint16_t, int32_t) override {}
    uint8_t GetObjectMgrFlag() const override { return 0; }
    float GetFieldOfView(int32_t) override { return 0.0f; }
    IOrlSimController* GetSimController(int32_t id) override { return static_cast<OrlSimController*>(Find(id)); }
    ISimHuman* GetSimHuman(int32_t id) override
    {
        SimHuman* h = Find(id);
        return h ? h->GetSimHuman() : nullptr;
    }
    ISimVehicle* GetSimVehicle(int32_t id) override
    {
        auto it = vehicles.find(id);
        return it == vehicles.end() ? nullptr : it->second->GetSimVehicle();
    }
    // A vehicle of the company (its index).
    void AddVehicle(int32_t id, int32_t company)
    {
        auto v = std::make_unique<SimGroundVehicle>(HvString("vehicle"));
        v->SetObjectId(id);
        v->index = company;
        vehicles[id] = std::move(v);
    }

    std::map<int32_t, std::unique_ptr<SimHuman>> humans;
    std::map<int32_t, std::unique_ptr<SimGroundVehicle>> vehicles;
};

HvObject* U(uint32_t v) { return HvUInt::Create(v); }
HvObject* U8(int v) { return HvUChar::Create(static_cast<uint8_t>(v)); }

// The server (player 0, local) with users 1 to 3 and this organisation:
//   company 0 "A" (flag set), platoon "_Platoon1":
//     fire team 0 "_Alpha": 101 player 1, 102 player 2
//     fire team 1 "_Bravo": 103 AI, 104 player 3
//   company 1 "B", platoon "Squad", fire team 0 "_Charlie": 201 AI
struct LeadershipEnv : RulesEnv {
    LeadershipEnv()
    {
        for (int id = 1; id <= 3; ++id) records[id] = AddUser(static_cast<int8_t>(id), names[id]);
        Deliver(0, 141, {S("A"), U(0), B(true)});
        Deliver(0, 141, {S("B"), U(0), B(false)});
        Deliver(0, 142, {S("_Platoon1"), U(0), U(0)});
        Deliver(0, 142, {S("Squad"), U(1), U(0)});
        Deliver(0, 143, {S("_Alpha"), U(0), U(0), U(0)});
        Deliver(0, 143, {S("_Bravo"), U(0), U(0), U(0)});
        Deliver(0, 143, {S("_Charlie"), U(1), U(0), U(0)});
        Member(101, 0, 0, 0, 1, u"one");
        Member(102, 0, 0, 0, 2, u"two");
        Member(103, 0, 0, 1, -1, u"ai103");
        Member(104, 0, 0, 1, 3, u"three");
        Member(201, 1, 0, 0, -1, u"ai201");
        Take();
    }
    void Member(int32_t id, int32_t company, int32_t platoon, int32_t team, int32_t player, const char16_t* name)
    {
        OrlFireTeamInfo* t = rules->GetFireTeam(company, platoon, team);
        const int32_t slot = t ? t->GetMemberCount() : 0;
        Deliver(0, 144, {I(id), U(static_cast<uint32_t>(company)), U(static_cast<uint32_t>(platoon)),
                         U(static_cast<uint32_t>(team)), U(0), B(false), C(player), B(player >= 0), B(false)});
        objects.Add(id, company, platoon, team, slot, player, name);
    }
    // The platoon's leader as a peer stores it from the server's 241.
    void Lead(int32_t company, int32_t platoon, int player, int32_t id)
    {
        Deliver(0, 241, {I(company), I(platoon), C(player), I(id)});
        Take();
    }
    std::vector<Sent> Elect(int32_t company, int32_t platoon, int8_t excluded)
    {
        EXPECT_TRUE(rules->ElectPlatoonLeader(company, platoon, excluded));
        return Take();
    }

    const char* names[4] = {"", "one", "two", "three"};
    OrlPlayerInfo* records[4] = {};
    FakeObjects objects;
    FakeSimulation sim;
};

Sent Leader(int32_t company, int32_t platoon, int player, int32_t id)
{
    return {241,
            {std::to_string(company), std::to_string(platoon), std::string("c").append(std::to_string(player)),
             std::to_string(id)},
            0};
}

// The candidate the generator picks from a list of n after seeding with seed.
int32_t Pick(uint32_t seed, int32_t n)
{
    HvRandom r;
    r.Seed(seed);
    return r.RangeInt(0, n - 1);
}

struct SeedScope {
    explicit SeedScope(uint32_t seed) : saved(g_HvRandom.GetSeed()) { g_HvRandom.Seed(seed); }
    ~SeedScope() { g_HvRandom.Seed(saved); }
    uint32_t saved;
};

} // namespace

TEST(OrlRulesMgrLeadership, ElectionOnASeededGenerator)
{
    LeadershipEnv env;
    // Candidates in walk order: 101 (1), 102 (2), 104 (3); the AI member is none.
    const Sent candidates[] = {Leader(0, 0, 1, 101), Leader(0, 0, 2, 102), Leader(0, 0, 3, 104)};
    for (uint32_t seed : {1u, 77u, 4242u}) {
        SeedScope scope(seed);
        EXPECT_EQ(env.Elect(0, 0, -1), std::vector<Sent>{candidates[Pick(seed, 3)]}) << seed;
    }
    // One candidate left (1 down, 2 excluded): taken without a draw.
    env.rules->SetDownMask(uint64_t{1} << 1);
    {
        SeedScope scope(5);
        EXPECT_EQ(env.Elect(0, 0, 2), std::vector<Sent>{Leader(0, 0, 3, 104)});
        EXPECT_EQ(g_HvRandom.NextInt(), [] {
            HvRandom r;
            r.Seed(5);
            return r.NextInt();
        }());
    }
    // Nobody eligible: no message, still true on the server.
    env.rules->SetDownMask(uint64_t{1} << 1 | uint64_t{1} << 3);
    EXPECT_TRUE(env.Elect(0, 0, 2).empty());
    EXPECT_TRUE(env.Elect(1, 0, -1).empty()); // the AI's platoon
    // A client elects nobody.
    env.rules->SetDownMask(0);
    env.rules->SetGroupPlayer(7, 1);
    EXPECT_FALSE(env.rules->ElectPlatoonLeader(0, 0, -1));
    EXPECT_TRUE(env.Take().empty());
}

TEST(OrlRulesMgrLeadership, ElectionListGrowsPastNine)
{
    LeadershipEnv env;
    for (int i = 0; i < 9; ++i) {
        env.AddUser(static_cast<int8_t>(10 + i), "extra");
        env.Member(300 + i, 0, 0, 1, 10 + i, u"extra");
    }
    env.Take();
    // 12 candidates: 101, 102, 104, then 300-308. A seed that picks one of the
    // last three shows they are kept.
    uint32_t seed = 1;
    while (Pick(seed, 12) < 9) ++seed;
    SeedScope scope(seed);
    const int32_t k = Pick(seed, 12);
    EXPECT_EQ(env.Elect(0, 0, -1), std::vector<Sent>{Leader(0, 0, 10 + (k - 3), 300 + (k - 3))});
}

TEST(OrlRulesMgrLeadership, PlayerDownAndBack)
{
    LeadershipEnv env;
    env.Lead(0, 0, 1, 101);
    EXPECT_FALSE(env.rules->IsLocalPlayerPlatoonLeader(0, 0));
    {
        SeedScope scope(9);
        env.Deliver(0, 451, {I(101), I(201)});
    }
    EXPECT_TRUE(env.rules->IsPlayerInMaskA(1));
    std::vector<Sent> sent = env.Take();
    ASSERT_EQ(sent.size(), 2u);
    // A new leader among 2 and 3, then the chat line to the local player.
    const Sent choices[] = {Leader(0, 0, 2, 102), Leader(0, 0, 3, 104)};
    EXPECT_EQ(sent[0], choices[Pick(9, 2)]);
    EXPECT_EQ(sent[1], (Sent{89, {"c0", "c0", "\"one" + TextOf(0x2600158) + "ai201\"", "c0"}, 0}));
    EXPECT_EQ(sent[1].to, uint64_t{1});
    // A member who does not lead: only the chat line; a responsible object
    // that is no soldier leaves the line without its name.
    env.Deliver(0, 451, {I(102), I(999)});
    const std::vector<Sent> line = {{89, {"c0", "c0", "\"two" + TextOf(0x2600158) + "\"", "c0"}, 0}};
    EXPECT_EQ(env.Take(), line);
    // An AI soldier sets no player bit; an unknown id does nothing.
    const uint64_t down = env.rules->GetDownMask();
    env.Deliver(0, 451, {I(103), I(101)});
    env.Deliver(0, 451, {I(555), I(101)});
    EXPECT_EQ(env.rules->GetDownMask(), down);
    env.Take();
    // The leader comes back with a new soldier: the leadership is announced again.
    env.Deliver(0, 22, {C(1), I(111)});
    EXPECT_FALSE(env.rules->IsPlayerInMaskA(1));
    EXPECT_EQ(env.Take(), std::vector<Sent>{Leader(0, 0, 1, 111)});
    env.Deliver(0, 22, {C(2), I(112)}); // no platoon led: nothing sent
    EXPECT_FALSE(env.rules->IsPlayerInMaskA(2));
    EXPECT_TRUE(env.Take().empty());
    // On a client a player down changes nothing.
    env.rules->SetGroupPlayer(7, 1);
    env.Deliver(7, 451, {I(104), I(101)});
    EXPECT_FALSE(env.rules->IsPlayerInMaskA(3));
}

TEST(OrlRulesMgrLeadership, LeaderLeavingTheGameReleasesAccessThenElects)
{
    LeadershipEnv env;
    env.Lead(0, 0, 2, 102);
    env.Info()->serverSemaphore = 2;
    {
        SeedScope scope(3);
        env.Deliver(0, 138, {C(2), U8(1), U8(3)});
    }
    const std::vector<Sent> sent = env.Take();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].id, 90);
    EXPECT_EQ(sent[1].id, 304);
    EXPECT_EQ(sent[2].id, 302);
    const Sent choices[] = {Leader(0, 0, 1, 101), Leader(0, 0, 3, 104)};
    EXPECT_EQ(sent[3], choices[Pick(3, 2)]);
    // Leaving another group elects nobody.
    env.Lead(0, 0, 3, 104);
    env.Deliver(0, 138, {C(3), U8(2), U8(3)});
    EXPECT_TRUE(env.Take().empty());
}

TEST(OrlRulesMgrLeadership, RespawnRule)
{
    LeadershipEnv env;
    SimHuman& one = *env.objects.Find(101);
    env.Info()->respawnCount = 2;
    struct Case {
        uint32_t type;
        int32_t own;
        uint32_t company;
        bool expected;
    };
    const Case cases[] = {
        {0, 0, 0, false}, {3, 9, 9, true},  {1, 1, 0, true}, {1, 2, 0, false},
        {2, 9, 1, true},  {2, 0, 2, false}, {4, 0, 0, false},
    };
    for (const Case& c : cases) {
        env.Info()->respawnType = c.type;
        one.respawnCount = c.own;
        env.rules->GetCompany(0)->value2 = c.company;
        EXPECT_EQ(env.rules->CanRespawn(&one), c.expected) << c.type << " " << c.own << " " << c.company;
    }
    env.Info()->respawnType = 3;
    EXPECT_TRUE(env.rules->CanRespawn(&one));
    one.noRespawn = 1;
    EXPECT_FALSE(env.rules->CanRespawn(&one));
    one.noRespawn = 0;
    // An AI soldier's owner (nobody) is no member of the game; a platoon not
    // named "_Platoon..." never respawns.
    EXPECT_FALSE(env.rules->CanRespawn(env.objects.Find(103)));
    env.objects.Find(201)->SetAIControlled(0);
    env.objects.Find(201)->SetOwnerPlayer(1);
    EXPECT_FALSE(env.rules->CanRespawn(env.objects.Find(201)));
    EXPECT_FALSE(env.rules->CanRespawn(nullptr));
    env.rules->RemoveFromMask(1, 1, HvGameRulesMgr::kRelationMembers);
    EXPECT_FALSE(env.rules->CanRespawn(&one));
    env.rules->AddToMask(1, 1, HvGameRulesMgr::kRelationMembers);
    env.state->SetState(0x03010000); // single player
    EXPECT_FALSE(env.rules->CanRespawn(&one));
}

TEST(OrlRulesMgrLeadership, ActiveMembersAndCounts)
{
    LeadershipEnv env;
    env.Info()->respawnType = 0;
    EXPECT_EQ(env.rules->CountActiveMembers(), 5);
    EXPECT_EQ(env.rules->CountActiveCompanyMembers(0), 4);
    EXPECT_EQ(env.rules->CountActiveCompanies(), 2);
    // 411 clears the member's flag only when its flag's lowest bit is set.
    env.Deliver(0, 411, {I(101), I(0), B(false)});
    EXPECT_TRUE(env.rules->IsMemberActive(0, 0, 0, 0));
    // The human's own hit report: its flags byte (a bullet that did not
    // kill, then one that did and felled him).
    env.Deliver(0, 411, {I(101), HvUChar::Create(uint8_t(4)), HvUChar::Create(uint8_t(0x02))});
    EXPECT_TRUE(env.rules->IsMemberActive(0, 0, 0, 0));
    env.Deliver(0, 411, {I(101), HvUChar::Create(uint8_t(4)), HvUChar::Create(uint8_t(0x03))});
    EXPECT_FALSE(env.rules->IsMemberActive(0, 0, 0, 0));
    env.Deliver(0, 411, {I(101), I(0), B(true)});
    EXPECT_FALSE(env.rules->IsMemberActive(0, 0, 0, 0));
    EXPECT_EQ(env.rules->CountActiveMembers(), 4);
    // The only member of company 1 out of action: one company left, counted once.
    env.Deliver(0, 411, {I(201), I(0), B(true)});
    EXPECT_EQ(env.rules->CountActiveCompanies(), 1);
    EXPECT_EQ(env.rules->CountActiveMembers(), 3);
    // With respawns always allowed a member of a "_Platoon" counts again; the
    // "Squad" member does not.
    env.Info()->respawnType = 3;
    EXPECT_TRUE(env.rules->IsMemberActive(0, 0, 0, 0));
    EXPECT_FALSE(env.rules->IsMemberActive(1, 0, 0, 0));
    EXPECT_EQ(env.rules->CountActiveMembers(), 4);
    // A missing fire team counts as active; a member index past the end does not.
    EXPECT_TRUE(env.rules->IsMemberActive(0, 0, 5, 0));
    EXPECT_TRUE(env.rules->IsMemberActive(4, 0, 0, 0));
    EXPECT_FALSE(env.rules->IsMemberActive(0, 0, 0, 7));
    // The organisation queries.
    EXPECT_EQ(env.rules->GetPlatoonCount(0), 1);
    EXPECT_EQ(env.rules->GetPlatoonCount(3), 0);
    EXPECT_EQ(env.rules->GetPlatoonMemberCount(0, 0), 4);
    EXPECT_EQ(env.rules->GetTeamMemberCount(0, 0, 1), 2);
    EXPECT_EQ(env.rules->GetTeamMemberId(0, 0, 1, 1), 104);
    EXPECT_EQ(env.rules->GetTeamMemberId(0, 0, 1, 2), -1);
    EXPECT_EQ(env.rules->GetTeamMemberFlag(0, 0, 0, 0), 0); // out of action above
    EXPECT_EQ(env.rules->GetTeamMemberFlag(0, 0, 0, 1), 1);
    EXPECT_FALSE(env.rules->GetTeamMemberStatus(1, 0, 0, 0));
    // 430 sets the second flag of the soldier's entry; an unknown id nothing.
    env.Deliver(0, 430, {I(104)});
    env.Deliver(0, 430, {I(999)});
    EXPECT_EQ(env.rules->GetFireTeam(0, 0, 1)->GetMember(1)->flagB, 1);
    EXPECT_EQ(env.rules->GetFireTeam(0, 0, 1)->GetMember(0)->flagB, 0);
    // The company number of a soldier is its platoon's.
    int32_t number = -1;
    EXPECT_FALSE(env.rules->GetCompanyNumberOfHuman(104, number));
    EXPECT_EQ(number, 0);
    env.Deliver(0, 296, {U(0), U(0), I(4), I(2)});
    EXPECT_TRUE(env.rules->GetCompanyNumberOfHuman(104, number));
    EXPECT_EQ(number, 2);
    EXPECT_FALSE(env.rules->GetCompanyNumberOfHuman(999, number));
    int32_t c = 0, p = 0, t = -1;
    EXPECT_TRUE(env.rules->FindCompanyNumberBravoTeam(2, c, p, t));
    EXPECT_EQ(t, 1);
    EXPECT_FALSE(env.rules->FindCompanyNumberCharlieTeam(2, c, p, t));
    EXPECT_FALSE(env.rules->FindCompanyNumberAlphaTeam(3, c, p, t));
    EXPECT_EQ(c, -1);
}

TEST(OrlRulesMgrLeadership, AVehicleOutOfActionLeavesItsCompanysActiveVehicles)
{
    LeadershipEnv env;
    env.objects.AddVehicle(301, 1);
    env.objects.AddVehicle(302, 1);
    env.Deliver(0, 145, {U(301), U(1)});
    env.Deliver(0, 145, {U(302), U(1)});
    OrlCompanyInfo* company = env.rules->GetCompany(1);
    ASSERT_NE(company, nullptr);
    ASSERT_EQ(company->GetEntryCount(), 2);
    EXPECT_EQ(company->flaggedCount, 2);
    auto flags = [](uint16_t v) { return HvUShort::Create(v); };
    // A hit result that leaves the vehicle in action (bit 0 clear): nothing.
    env.Deliver(0, 443, {I(302), U(0x40), flags(0x0042)});
    EXPECT_EQ(company->GetEntry(1)->flag, 1);
    // Destroyed: the entry's flag clears and the count falls, once.
    env.Deliver(0, 443, {I(302), U(0), flags(0x0003)});
    EXPECT_EQ(company->GetEntry(1)->flag, 0);
    EXPECT_EQ(company->flaggedCount, 1);
    env.Deliver(0, 443, {I(302), U(0), flags(0x0003)});
    EXPECT_EQ(company->flaggedCount, 1);
    EXPECT_EQ(company->GetEntry(0)->flag, 1);
    // An id that is no vehicle, or a short message: nothing.
    env.Deliver(0, 443, {I(101), U(0), flags(1)});
    env.Deliver(0, 443, {I(301), U(0)});
    EXPECT_EQ(company->flaggedCount, 1);
}

TEST(OrlRulesMgrLeadership, LocalFireTeamsAndFirstObservee)
{
    LeadershipEnv env;
    int32_t c = -1, p = -1, t = -1;
    // No soldier of the local player.
    EXPECT_FALSE(env.rules->EstablishLocalFireTeamIndices());
    EXPECT_TRUE(Logged("OrlRulesMgr::EstablishLocalFireTeamIndices - controller not a SimHuman"));
    env.sim.subject = static_cast<OrlSimController*>(env.objects.Find(104));
    EXPECT_TRUE(env.rules->EstablishLocalFireTeamIndices());
    EXPECT_TRUE(env.rules->GetAlphaIndices(c, p, t));
    EXPECT_EQ(t, 0);
    EXPECT_TRUE(env.rules->GetBravoIndices(c, p, t));
    EXPECT_EQ(t, 1);
    EXPECT_FALSE(env.rules->GetCharlieIndices(c, p, t));
    // A platoon with "_Charlie" alone fills that entry and clears the others.
    env.sim.subject = static_cast<OrlSimController*>(env.objects.Find(201));
    env.Deliver(0, 29, {});
    EXPECT_FALSE(env.rules->GetAlphaIndices(c, p, t));
    EXPECT_TRUE(env.rules->GetCharlieIndices(c, p, t));
    EXPECT_EQ(c, 1);
    // Message 29 without a running mission leaves the entries.
    env.sim.running = false;
    env.sim.subject = static_cast<OrlSimController*>(env.objects.Find(104));
    env.Deliver(0, 29, {});
    EXPECT_TRUE(env.rules->GetCharlieIndices(c, p, t));
    // A soldier whose platoon has no named fire team.
    env.objects.Find(104)->platoonIndex = 5;
    EXPECT_FALSE(env.rules->EstablishLocalFireTeamIndices());
    EXPECT_TRUE(Logged("OrlRulesMgr::EstablishLocalFireTeamIndices - no fireteam found"));
    // A dedicated server has no soldier: true, every entry invalid.
    env.state->SetFlags(0x20, true);
    EXPECT_TRUE(env.rules->EstablishLocalFireTeamIndices());
    EXPECT_FALSE(env.rules->GetCharlieIndices(c, p, t));

    EXPECT_EQ(env.rules->DetermineInitialObservee(), 101);
    env.objects.Find(101)->SetAIControlled(1);
    EXPECT_EQ(env.rules->DetermineInitialObservee(), 102);
    env.Deliver(0, 122, {}); // no organisation left
    EXPECT_EQ(env.rules->DetermineInitialObservee(), -1);
    EXPECT_TRUE(Logged("OrlRulesManager::DetermineInitialObservee: Could not figure out who to observe"));
}

TEST(OrlRulesMgrLeadership, MissionEntry)
{
    LeadershipEnv env;
    env.sim.subject = static_cast<OrlSimController*>(env.objects.Find(101));
    env.state->GetLocalPlayerInfo()->observer = 1;
    env.records[1]->teams[0] = 2;
    env.records[3]->observer = 1;
    {
        SeedScope scope(11);
        env.Deliver(0, 376, {I(0), I(42)});
    }
    const std::vector<Sent> sent = env.Take();
    const Sent choices[] = {Leader(0, 0, 1, 101), Leader(0, 0, 2, 102), Leader(0, 0, 3, 104)};
    // The observer's entry (64, then 24 with the value), the election for the
    // leaderless platoon (company 1 has no players), then company 0's numbers:
    // its first player (1) stands in company number 2, configuration 4.
    const std::vector<Sent> expected = {
        {64, {}, 0}, {24, {"42"}, 0}, choices[Pick(11, 3)], {296, {"u0", "u0", "4", "2"}, 0}};
    EXPECT_EQ(sent, expected);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[3].to, env.rules->GetOthersMask(1));
    EXPECT_TRUE(env.state->IsMissionEntered());
    EXPECT_EQ(env.rules->GetCompany(0)->value3, 4u);
    EXPECT_EQ(env.rules->GetPlatoon(0, 0)->value2, 2u);
    EXPECT_EQ(env.rules->GetObserverMask(), uint64_t{1} << 3);
    int32_t c, p, t;
    EXPECT_TRUE(env.rules->GetAlphaIndices(c, p, t));

    // A leader already set whose user is there is announced with his soldier;
    // lobby configuration 3 sends no company numbers.
    env.state->GetLocalPlayerInfo()->observer = 0;
    env.Lead(0, 0, 3, -1);
    env.Info()->lobbyConfig = 3;
    env.Deliver(0, 376, {I(0), I(42)});
    EXPECT_EQ(env.Take(), std::vector<Sent>{Leader(0, 0, 3, 104)});
    // A leader whose user has gone is left alone.
    env.Lead(0, 0, 9, 900);
    env.Deliver(0, 376, {I(0), I(42)});
    EXPECT_TRUE(env.Take().empty());
}
