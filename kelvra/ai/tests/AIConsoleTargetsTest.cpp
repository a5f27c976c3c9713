// The console commands that act on the player's own side: "gogetem" and
// "testpath" (every enemy in turn) and "rock" (the nearest friend suppresses
// the nearest enemy), on a hand-made world of two companies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../sim/tests/SimTestEnv.h"
#include "../../sim/tests/StandingSoldier.h"
#include "AIListedObjects.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/manager/AIConsoleCommands.h"
#include "ai/tests/AIFireTeamTestSupport.h"
#include "foundation/HvConsole.h"
#include "framework/HvGameStateMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/SimHuman.h"
#include "sim/tests/FakeSessionRules.h"
#include "world/HvSimLevel.h"

namespace {

using aiconsole::ConsoleObject;

// What the commands see of the simulation, and the path searches they ask for.
struct Scene {
    bool hasPlayer = true;
    ConsoleObject player;
    std::vector<ConsoleObject> objects;
    struct Search {
        HvSimLevel* level;
        HvVector3 start, goal;
    };
    std::vector<Search> searches;
    std::vector<bool> answers; // one per search, true past the end
};
// FindPlayer, ListObjects and Search are free functions without state of their own, so they reach
// the running test's scene through this pointer. The fixture sets it first and clears it last; a
// command run outside that span would dereference null.
Scene* g_scene = nullptr;

// Fills out even when it reports no player, so a command has to go by the return value and not by
// what it finds in out.
bool FindPlayer(ConsoleObject& out)
{
    out = g_scene->player;
    return g_scene->hasPlayer;
}
void ListObjects(std::vector<ConsoleObject>& out) { out = g_scene->objects; }
bool Search(HvSimLevel* level, const HvVector3& start, const HvVector3& goal)
{
    // The index is taken before the push, so it is this search's own. With answers {true, false}
    // the second search fails; with an empty list each search succeeds.
    const size_t i = g_scene->searches.size();
    g_scene->searches.push_back({level, start, goal});
    return i >= g_scene->answers.size() || g_scene->answers[i];
}

// A listed human, active, alive and AI-driven, aimed at 1.6 above its feet.
ConsoleObject Listed(int32_t id, int32_t company, const HvVector3& at)
{
    ConsoleObject o;
    o.id = id;
    // playerControlled is left at its default; a test that lists a player sets it on the returned
    // object.
    o.active = o.human = o.livingBody = o.aiControlled = true;
    o.company = company;
    o.position = at;
    o.aimTarget = at + HvVector3(0, 0, 1.6f);
    return o;
}

// Company 0 holds the player's team (team 0: the player 100 and the AI soldier
// 101) and a second team (200, 201); company 1 the enemies 500 to 502.
class ConsoleTargets : public ::testing::Test, public aiteam::Fixture {
protected:
    // Builds the world behind the ids and then plugs the scene into the console commands. The
    // commands see the flat list in scene.objects, while orders end up at the controllers made
    // here, and the two meet only through the object id.
    ConsoleTargets()
    {
        g_scene = &scene;
        world.field = &field;
        ISimSessionRules::Install(&rules);
        aiconsole::Links l;
        l.findPlayer = FindPlayer;
        l.listObjects = ListObjects;
        l.runPathSearch = Search;
        aiconsole::SetLinks(l);
        HvConsole* console = HvConsole::GetInstance();
        console->EnableScrollback();
        console->ClearScrollback();

        // AddTeam numbers its soldiers by team, 100 and 101 here and 200 and 201 for the second.
        // The last argument false makes this a player's team, not an autonomous one.
        own = AddTeam(2, HvVector3(0, 0, 0), false);
        second = AddTeam(2, HvVector3(0, 20, 0));
        world.objects[100].aiControlled = false;
        // No test of this suite calls the team's Update, so the leader and the number of living
        // members are set by hand.
        own->actingLeader = own->GetMember(0);
        own->aliveCount = 2;
        AICompanyController* c1 = mgr->CreateCompany(1, "C1");
        AIPlatoonController* p1 = c1->CreatePlatoon(1, 0, "P0");
        enemies = p1->CreateFireTeam(0, 0, "E0");
        for (int32_t m = 0; m < 3; ++m) {
            const uint32_t id = uint32_t(500 + m);
            aiteam::Object& o = world.Add(id);
            o.company = 1;
            o.member = m;
            o.position = HvVector3(30.0f + float(m), 0, 0);
            // The same human is entered under the object id and handed to the soldier controller,
            // so both ways to it lead to one object.
            aiteam::Humans()[int32_t(id)] = new aiteam::FakeHuman(&world.objects[id]);
            AISoldierController* s = enemies->AddMember(0, m, "E", id);
            s->human = aiteam::Humans()[int32_t(id)];
            // The eyes are at (30, 0, 1.5) for 500 and (32, 0, 1.5) for 502. The goals expected of
            // gogetem and testpath are computed from these.
            s->eyePosition = o.position + HvVector3(0, 0, 1.5f);
        }
        scene.player = Listed(100, 0, HvVector3(0, 0, 0));
        // Listed makes an AI-driven human, so both flags have to be turned round for the player.
        scene.player.playerControlled = true;
        scene.player.aiControlled = false;
    }
    ~ConsoleTargets() override
    {
        // The links and the rules are taken out in the body because scene and rules are members,
        // which are destroyed as soon as it ends. The console is a singleton, so its lines would
        // otherwise carry over into the next test.
        aiconsole::SetLinks({});
        ISimSessionRules::Install(nullptr);
        HvConsole::GetInstance()->ClearScrollback();
        g_scene = nullptr;
    }

    // Calls a command the way the console does, with the command's name as argument 0. The strings
    // are taken by value because argv needs writable characters, and they live until the command
    // returns. Only argc bounds the array; no null pointer follows the last entry.
    static void Run(void (*command)(void*, int, char**), std::vector<std::string> args)
    {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        command(nullptr, int(argv.size()), argv.data());
    }
    // The goals of the player's team's queued moves, front to back. The type index is tested
    // before the cast, so other behaviours such as the delay in front are passed over, and the
    // loop ends at the null that GetAt gives past the last entry.
    std::vector<HvVector3> MoveTargets() const
    {
        std::vector<HvVector3> r;
        for (int32_t i = 0; AIBehavior* b = own->behaviours->GetAt(i); ++i)
            if (b->typeIndex == TeamLocationBehavior::kTypeIndex)
                r.push_back(static_cast<TeamLocationBehavior*>(b)->target);
        return r;
    }
    std::string LastLine() const
    {
        const char* line = HvConsole::GetInstance()->GetScrollbackLine(0);
        return line ? line : "";
    }

    Scene scene;
    HvSimLevel field;
    FakeSessionRules rules;
    // The three team pointers are borrowed from the world built in the constructor; nothing here
    // deletes them.
    AIFireTeamController* own = nullptr;
    AIFireTeamController* second = nullptr;
    AIFireTeamController* enemies = nullptr;
};

// Everything the enemy test passes over, beside two real enemies (500, 502).
void ListMixedObjects(Scene& scene)
{
    // All objects are listed at (30, 0, 0), although 502 stands at x = 32 in the world. A goal at
    // x = 32 therefore shows that the place comes from the soldier controller and not from this
    // list.
    auto add = [&](int32_t id, int32_t company, void (*change)(ConsoleObject&)) {
        ConsoleObject o = Listed(id, company, HvVector3(30, 0, 0));
        if (change) change(o);
        scene.objects.push_back(o);
    };
    add(100, 0, [](ConsoleObject& o) { o.playerControlled = true; });
    add(101, 0, nullptr);                                       // a friend
    add(500, 1, nullptr);                                       // an enemy
    // 501 does have a soldier controller and is listed three times, each time with a single
    // property that rules it out. If a command missed one of these tests, a third target would
    // appear.
    add(501, 1, [](ConsoleObject& o) { o.livingBody = false; }); // dead
    add(501, 1, [](ConsoleObject& o) { o.active = false; });     // left the world
    add(501, 1, [](ConsoleObject& o) { o.playerControlled = true; });
    add(900, 1, [](ConsoleObject& o) { o.human = false; });      // a truck
    add(777, 1, nullptr);                                       // no soldier controller
    add(502, 1, nullptr);                                       // an enemy
}

TEST_F(ConsoleTargets, GoGetEmOrdersThePlayersTeamToEveryEnemyInTurn)
{
    // Nine entries go in and two moves must come out, 500 before 502 as in the list.
    ListMixedObjects(scene);
    // A delay in front keeps the moves queued, in the order given.
    own->behaviours->PushFront(new DelayBehavior());
    Run(aiconsole::GoGetEm, {"gogetem"});
    const std::vector<HvVector3> targets = MoveTargets();
    ASSERT_EQ(targets.size(), 2u);
    // The enemy's eye raised by 1.0, which the move order raises once more.
    EXPECT_EQ(targets[0], HvVector3(30, 0, 3.5f));
    // The height is 1.5 for the eye, 1.0 from the command and 1.0 from the move order, together
    // 3.5.
    EXPECT_EQ(targets[1], HvVector3(32, 0, 3.5f));
    // The second team belongs to the same company, yet the order is for the player's own team
    // alone. The command also asks for no path search and plays no sound.
    EXPECT_TRUE(second->behaviours->IsEmpty());
    EXPECT_TRUE(scene.searches.empty());
    EXPECT_TRUE(rules.waves.empty());
}

TEST_F(ConsoleTargets, TestPathSearchesFromThePlayersEyeAndBarksOnlyWhenAllSucceed)
{
    struct Case {
        const char* what;
        bool enemies;
        std::vector<bool> answers;
        const char* wave;
    };
    // Without enemies there is no search that could fail, so that case counts as success and
    // barks.
    const Case cases[] = {
        {"no enemies", false, {}, "qx_bark.wav"},
        {"all found", true, {true, true}, "qx_bark.wav"},
        {"one failed", true, {true, false}, "a_foghorn.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The three cases share one scene, so what the previous one recorded has to go first; the
        // index into answers is the number of recorded searches.
        scene.objects.clear();
        scene.searches.clear();
        rules.waves.clear();
        if (c.enemies) ListMixedObjects(scene);
        scene.answers = c.answers;
        Run(aiconsole::TestPath, {"testpath"});
        ASSERT_EQ(scene.searches.size(), c.enemies ? 2u : 0u);
        for (const Scene::Search& s : scene.searches) EXPECT_EQ(s.start, own->GetMember(0)->eyePosition);
        if (c.enemies) {
            // The goal is the eye raised once, 1.5 + 1.0 = 2.5. It is 1.0 lower than in the
            // gogetem test because no move order adds its own raise.
            EXPECT_EQ(scene.searches[1].goal, HvVector3(32, 0, 2.5f));
        }
        // One sound for the whole command, not one for each search.
        ASSERT_EQ(rules.waves.size(), 1u);
        EXPECT_EQ(rules.waves[0], c.wave);
        EXPECT_EQ(rules.lastVolume, 0.25f);
        EXPECT_TRUE(MoveTargets().empty());
    }
}

TEST_F(ConsoleTargets, WithoutAPlayerOrItsTeamNeitherCommandDoesAnything)
{
    // Enemies are listed, so the missing player or team is the only reason for nothing to happen.
    // The results of all four runs add up in the scene and are checked once at the end.
    ListMixedObjects(scene);
    scene.hasPlayer = false;
    Run(aiconsole::TestPath, {"testpath"});
    Run(aiconsole::GoGetEm, {"gogetem"});
    scene.hasPlayer = true;
    scene.player.id = 1234; // a player no fire team knows
    Run(aiconsole::TestPath, {"testpath"});
    Run(aiconsole::GoGetEm, {"gogetem"});
    EXPECT_TRUE(scene.searches.empty());
    // Not even the bark is played, unlike the case of a known player without enemies.
    EXPECT_TRUE(rules.waves.empty());
    EXPECT_TRUE(MoveTargets().empty());
}

TEST_F(ConsoleTargets, RockHasTheNearestAIFriendSuppressTheNearestEnemy)
{
    auto add = [&](int32_t id, int32_t company, float x) {
        scene.objects.push_back(Listed(id, company, HvVector3(x, 0, 0)));
        return &scene.objects.back();
    };
    // add returns a pointer into the vector. Room for all eight entries keeps them in place while
    // the list is filled.
    scene.objects.reserve(8);
    // Distances count from the player at the origin, so x is the distance. Each entry that is
    // nearer than the right choice fails exactly one condition, and the right choice is not the
    // first of its side in the list.
    add(100, 0, 0.0f)->aiControlled = false;   // the player itself
    add(200, 0, 1.0f)->aiControlled = false;   // nearer, but a player drives it
    add(201, 0, 1.5f)->livingBody = false;     // nearer, but dead
    add(101, 0, 2.0f);                         // the friend
    add(200, 0, 9.0f);                         // farther
    add(502, 1, 12.0f);                        // the nearest enemy
    add(500, 1, 40.0f);
    add(501, 1, 5.0f)->active = false;         // nearest, but out of the world
    // Both queues hold something beforehand, so finding the delays gone shows that the command
    // clears the team's queue as well as the soldier's.
    own->behaviours->Append(new DelayBehavior());
    own->GetMember(1)->behaviours->Append(new DelayBehavior());
    HvClock::GetInstance()->gameTime = 100.0f;

    Run(aiconsole::Rock, {"rock", "5"});
    EXPECT_TRUE(own->behaviours->IsEmpty());
    AISoldierController* s = own->GetMember(1);
    ASSERT_EQ(s->CurrentType(), SuppressBehavior::kTypeIndex);
    EXPECT_EQ(s->behaviours->GetAt(1), nullptr);
    auto* b = static_cast<SuppressBehavior*>(s->CurrentBehaviour());
    // This is the aim point from the list, (12, 0, 0) raised by 1.6. In the world 502 stands at x
    // = 32, so here the list decides and not the controller.
    EXPECT_EQ(b->targetPoint, HvVector3(12, 0, 1.6f));
    EXPECT_EQ(b->mode, 1);
    // Game time 100 plus the 5 seconds given as argument.
    EXPECT_FLOAT_EQ(b->endTime, 105.0f);
    EXPECT_EQ(LastLine(), "LET'S ROCK!");
    ASSERT_EQ(rules.waves.size(), 1u);
    EXPECT_EQ(rules.waves[0], "tf1_objective_all2.wav");
    EXPECT_EQ(rules.lastVolume, 0.25f);
    // Member 0 is soldier 200, the AI friend at distance 9, who gets no order because 101 at
    // distance 2 is nearer.
    EXPECT_TRUE(second->GetMember(0)->behaviours->IsEmpty());

    Run(aiconsole::Rock, {"rock"}); // 30 s by default
    // The second order replaces the first: the clock still reads 100, so the end moves from 105 to
    // 130.
    EXPECT_FLOAT_EQ(static_cast<SuppressBehavior*>(s->CurrentBehaviour())->endTime, 130.0f);
}

TEST_F(ConsoleTargets, RockWithoutAFriendAnEnemyOrTheFriendsTeamDoesNothing)
{
    struct Case {
        const char* what;
        std::vector<ConsoleObject> objects;
    };
    // 200 has a soldier controller and is alive; only the missing AI control keeps it from being
    // the friend.
    ConsoleObject human = Listed(200, 0, HvVector3(2, 0, 0));
    human.aiControlled = false;
    ConsoleObject stranger = Listed(777, 0, HvVector3(2, 0, 0)); // no soldier controller
    const ConsoleObject friendly = Listed(101, 0, HvVector3(2, 0, 0));
    const ConsoleObject enemy = Listed(500, 1, HvVector3(9, 0, 0));
    const Case cases[] = {
        {"an enemy but no AI friend", {human, enemy}},
        {"a friend but no enemy", {friendly}},
        {"a friend without a soldier controller", {stranger, enemy}},
    };
    // The delay serves as a marker for all cases: it stays current only if the command leaves the
    // soldier's queue alone. The checks on console lines and sounds show that the command gives up
    // before announcing anything.
    own->GetMember(1)->behaviours->Append(new DelayBehavior());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene.objects = c.objects;
        Run(aiconsole::Rock, {"rock", "5"});
        EXPECT_EQ(own->GetMember(1)->CurrentType(), DelayBehavior::kTypeIndex);
        EXPECT_EQ(HvConsole::GetInstance()->GetScrollbackCount(), 0);
        EXPECT_TRUE(rules.waves.empty());
    }
    // Friend and enemy are both valid now, so the missing player alone stops the command.
    scene.objects = {friendly, enemy};
    scene.hasPlayer = false;
    Run(aiconsole::Rock, {"rock"});
    EXPECT_EQ(own->GetMember(1)->CurrentType(), DelayBehavior::kTypeIndex);
}

// A behaviour that counts the report's visits.
class Counted : public DelayBehavior {
public:
    explicit Counted(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    // The report reaches a behaviour through this call, so logging the name here records the order
    // of the visits.
    void ForEachSub() override { log_.push_back(name_); }

private:
    // A reference to the test's local vector. The behaviours stay in the teams' queues when that
    // vector is gone, which works because their destruction does not touch the log.
    std::vector<std::string>& log_;
    std::string name_;
};

TEST_F(ConsoleTargets, ReportVisitsEveryTeamThenItsMembersBehaviourByBehaviour)
{
    std::vector<std::string> log;
    own->behaviours->Append(new Counted(log, "own"));
    own->behaviours->Append(new Counted(log, "own2"));
    own->GetMember(1)->behaviours->Append(new Counted(log, "own.1"));
    second->GetMember(0)->behaviours->Append(new Counted(log, "second.0"));
    enemies->GetMember(2)->behaviours->Append(new Counted(log, "enemy.2"));
    // Appended after its member's behaviour but expected before it, so the order comes from the
    // structure of the teams and not from the time of appending.
    enemies->behaviours->Append(new Counted(log, "enemies"));
    Run(aiconsole::Report, {"report"});
    const std::vector<std::string> expected = {"own", "own2", "own.1", "second.0", "enemies", "enemy.2"};
    EXPECT_EQ(log, expected);
}

TEST(AIConsoleSimulation, ListsTheSimulationsObjectsInOrderAsTheCommandsReadThem)
{
    // Starts with one entry to show that the list is emptied even when there is no simulation to
    // read.
    std::vector<ConsoleObject> out(1);
    aiconsole::ListSimulationObjects(out); // no simulation at all
    EXPECT_TRUE(out.empty());
    aitest::StartedSimulation started;
    OrlSimulationMgr* sim = started.sim;
    {
        OrlSimController depot(HvString("Depot"));
        SimHuman red(HvString("Red 1")), dead(HvString("Red 2"));
        depot.SetObjectId(5);
        red.SetObjectId(6);
        dead.SetObjectId(7);
        // Each object carries one deviation to be read back: detached makes the depot inactive,
        // switching AI control off makes red player-controlled, and a death time makes the third
        // one no living body.
        depot.detached = 1;
        red.companyIndex = 1;
        red.SetAIControlled(0);
        dead.currentState.deathTime = 3.0f;
        // Registered as 6, 5, 7, so the expected order is that of registration and not that of the
        // ids. The casts give the list's elements one common type.
        for (OrlSimController* o : {static_cast<OrlSimController*>(&red), &depot, static_cast<OrlSimController*>(&dead)})
            sim->RegisterController(o);
        StandSoldier(red, HvVector3(8, 9, 0), HvVector3(0, 1, 0));
        aiconsole::ListSimulationObjects(out);
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[0].id, 6);
        EXPECT_TRUE(out[0].active && out[0].human && out[0].livingBody && out[0].playerControlled);
        EXPECT_FALSE(out[0].aiControlled);
        EXPECT_EQ(out[0].company, 1);
        EXPECT_TRUE(NearPoint(out[0].aimTarget, HvVector3(8, 9, 1.5f))) << "aimed at the eyes of the standing soldier";
        EXPECT_EQ(out[1].id, 5);
        EXPECT_FALSE(out[1].active || out[1].human || out[1].livingBody);
        // An object that is no human belongs to no company and gets -1.
        EXPECT_EQ(out[1].company, -1);
        EXPECT_EQ(out[2].id, 7);
        EXPECT_TRUE(out[2].human && out[2].aiControlled);
        EXPECT_FALSE(out[2].livingBody);
        ConsoleObject player;
        // Red is player-controlled, but that alone does not make it the player.
        EXPECT_FALSE(aiconsole::FindSimulationPlayer(player)); // nobody is the subject
        // The three objects are locals of this block, so they leave the simulation before they are
        // destroyed; otherwise it would keep pointers to dead objects.
        for (OrlSimController* o : {static_cast<OrlSimController*>(&red), &depot, static_cast<OrlSimController*>(&dead)})
            sim->UnregisterController(o);
    }
}

} // namespace
