// The simulation's console commands and the mission start on the sample
// mission ("yard.mis" on "training.map"), with a soldier as the local
// player's avatar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeSessionRules.h"
#include "LogCapture.h"
#include "testsupport/TempFolder.h"
#include "MapFileTestSupport.h"
#include "SimTestEnv.h"
#include "core/PathMapper.h"
#include "data/MissionFile.h"
#include "data/OrlDataMgr.h"
#include "data/SetupFile.h"
#include "foundation/HvConsole.h"
#include "foundation/HvFileData.h"
#include "foundation/HvRandom.h"
#include "framework/HvGameStateMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/SimMiniMap.h"
#include "sim/awareness/AwarenessMgr.h"
#include "sim/human/SimHuman.h"
#include "world/HvPathPoint.h"
#include "world/HvRoomGeometryStore.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "CorvaneBuildPaths.h"

namespace {

// Folder of the sample data, fixed at build time. SetUp makes it the game folder, so
// "mission\\yard.mis" and "mission\\training.toe" are looked up under it.
const std::string kData = CORVANE_SAMPLE_DATA_DIR;

// The force's soldiers as light stand-ins; the avatar is a real soldier.
class StandIn : public OrlSimController {
public:
    static HvObject* Make() { return new StandIn; }
    uint16_t GetTypeId() const override { return 57; }
    // Takes the name from parameter 0 and the position from parameter 2; parameter 1 is passed
    // over. A null message leaves the object as constructed and outside the world.
    void InitFromMessage(HvGameMessage* m) override
    {
        if (!m) return;
        name = HvString(m->GetParam(0)->AsStr());
        const float* p = m->GetParam(2)->AsFloat3();
        worldCentre = HvVector3(p[0], p[1], p[2]);
        // The centre was just written by hand, so both dirty flags are cleared before PlaceInWorld
        // puts the object into the world at that point.
        positionDirty = transformDirty = 0;
        PlaceInWorld();
    }
};

// Listens to the given message ids for as long as it lives and keeps one entry per message in each
// of the four parallel vectors, so index i means the same message in all of them. The router holds
// this object's address, so it must stay where it was built.
struct Heard {
    explicit Heard(std::vector<uint16_t> watched) : ids(std::move(watched))
    {
        for (uint16_t id : ids)
            OrlMessageMgr::GetInstance()->RegisterProcessor(id, new HvGameMessageHandler<Heard>(this, &Heard::On), 100,
                                                           true);
    }
    ~Heard()
    {
        // Registrations are found again by id and owner, so each id is taken back with the same
        // pointer that registered it; otherwise the router would call into a dead object.
        for (uint16_t id : ids) OrlMessageMgr::GetInstance()->UnregisterProcessor(id, this);
    }
    void On(HvGameMessage* m)
    {
        seen.push_back(m->GetId());
        // Parameter 0 is kept twice, here as a number and below as a bool, and a test reads the
        // one that fits the message. A missing parameter is stored as 0, "" or false, so the
        // vectors stay equally long.
        first.push_back(m->GetParamCount() > 0 ? m->GetParamU32(0) : 0);
        text.push_back(m->GetParamCount() > 1 ? m->GetParam(1)->AsStr() : "");
        boolean.push_back(m->GetParamCount() > 0 && m->GetParam(0)->AsBool());
    }
    std::vector<uint16_t> ids, seen;
    std::vector<uint32_t> first;
    std::vector<std::string> text;
    std::vector<bool> boolean;
};

// Each test starts from a freshly loaded mission. TearDown runs before the members are destroyed,
// so the simulation is released while env, rig and session still exist.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.ownsObjects = false;
        states = new HvGameStateMgr;
        HvGameStateMgr::Publish(states);
        states->SetState(0x06000000);
        data = OrlDataMgr::GetInstance();
        // The global file data is destroyed and made again around the folder change, so that the
        // new one is created with the sample folder already set.
        HvFileData::DestroyGlobal();
        core::SetGameFolder(kData);
        HvFileData::CreateGlobal();
        sim = OrlSimulationMgr::GetInstance();
        ASSERT_EQ(sim->Initialize(), 0);
        // Has to come before message 116 below: the mission load creates the force's soldiers
        // through whatever is registered for type 57 at that moment.
        env.classes->Register(57, &StandIn::Make);
        sim->InitMission(false);
        env.clock->frameTime = 0.02f;
        env.objects->SetReplication(true);
        // A fixed seed makes the random draws the same on every run.
        g_HvRandom.Seed(7);
        sim->SetCommandLineTOE(HvString("mission\\training.toe"));
        // Message 116 with the mission's path loads mission and map. The load is over when the
        // post returns, which is why the map can be checked right after it. The post also gives up
        // the message, so m must not be used again.
        HvGameMessage* m = HvGameMessage::Create(116);
        m->AddParam(HvStr::Create(HvString("mission\\yard.mis")));
        env.router->PostAndRelease(m);
        ASSERT_TRUE(sim->IsMapLoaded()) << LogCapture::Text();
        yard = HvSimScene::Get()->FindRoomByName(HvString("1"));
        room0 = HvSimScene::Get()->FindRoomByName(HvString("0"));
        ASSERT_NE(yard, nullptr);
        ASSERT_NE(room0, nullptr);
        console = HvConsole::GetInstance();
        console->EnableScrollback();
        // The console is a single shared instance; clearing it drops lines left by an earlier
        // test, which could otherwise be taken for a command's answer.
        console->ClearScrollback();
    }
    void TearDown() override
    {
        // The three managers go in the reverse of the order SetUp got them. googletest calls
        // TearDown even when an ASSERT in SetUp failed, so this also cleans up after a failed
        // load.
        sim->Release();
        data->Release();
        states->Release();
        HvFileData::DestroyGlobal();
        core::SetGameFolder("");
    }
    // Makes object 500 a real soldier and names it as the session's subject, which is what turns
    // it into the avatar. The check is an EXPECT because an ASSERT cannot be used in a function
    // that returns a value, so a caller may get null after a failure.
    SimHuman* MakeAvatar()
    {
        env.classes->Register(57, &SimHuman::Create);
        SimTestEnv::Create(57, 500, 0);
        auto* h = dynamic_cast<SimHuman*>(env.objects->GetGameObject(500));
        EXPECT_NE(h, nullptr);
        session.subject = 500;
        return h;
    }
    // Runs the line's tokens as the console would and answers the newest
    // output line ("" for none).
    std::string Run(std::vector<std::string> tokens)
    {
        // The line count, not the text, tells whether the command printed anything: a command may
        // print the same line twice in a row.
        const int before = console->GetScrollbackCount();
        std::vector<char*> argv;
        // The pointers lead into this function's own copy of the tokens, so the command may write
        // to them but must not keep them. No null entry ends the array; the count alone limits it.
        for (std::string& t : tokens) argv.push_back(t.data());
        // A refusal or a format hint still counts as a handled command, so true is expected for
        // those as well.
        EXPECT_TRUE(sim->RunConsoleCommand(static_cast<int>(argv.size()), argv.data()));
        if (console->GetScrollbackCount() == before) return "";
        return console->GetScrollbackLine(0);
    }
    // Returns the live mission's setup by reference, so a zone number changed through it is what
    // the next "spawn" looks up.
    SetupFile& MissionSetup() { return data->GetCurrentMission()->GetSetup(); }

    // The map load writes the scene cache under the per-user cache folder.
    testsupport::TempHome home{"corvane-console"};
    LogCapture capture;
    SimTestEnv env;
    mapfiletest::LoaderRig rig;
    FakeSessionRules session;
    HvGameStateMgr* states = nullptr;
    OrlDataMgr* data = nullptr;
    OrlSimulationMgr* sim = nullptr;
    HvConsole* console = nullptr;
    // The yard is room "1" and lies outdoors, room "0" is indoors; the god and badtree tests
    // depend on that difference. The rooms are looked up in the scene and not released here.
    HvSimRoom* yard = nullptr;
    HvSimRoom* room0 = nullptr;
};

TEST_F(ConsoleTest, TheSampleMissionStartsWithItsForceCounted)
{
    EXPECT_EQ(sim->GetForceMemberCount(), 4); // from message 376
    Heard heard({37, 90, 385});
    HvGameMessage* m = HvGameMessage::Create(97);
    m->AddParam(HvInt::Create(0));
    m->AddParam(HvULong::Create(OrlSimulationMgr::kStateMissionStart));
    env.router->PostAndRelease(m);
    // Comparing the whole list checks three things at once: 37 and 385 were sent, in this order,
    // and 90 was not sent at all.
    EXPECT_EQ(heard.seen, (std::vector<uint16_t>{37, 385}));
    EXPECT_EQ(heard.first[0], OrlSimulationMgr::kStateMissionStart);
    EXPECT_EQ(states->GetStateStackCount(), 1);
}

TEST_F(ConsoleTest, CommandsNeedingAnAvatarRefuseWithoutOne)
{
    EXPECT_EQ(Run({"loc"}), "Try that again not in observer mode.");
    for (const char* command : {"spawn", "teleport", "god", "refill"})
        EXPECT_EQ(Run({command, "1"}), "Bah!  Observer mode!") << command;
    // Without an argument array there is no command name to read, so the call answers false
    // instead of touching the pointer.
    EXPECT_FALSE(sim->RunConsoleCommand(1, nullptr));
}

TEST_F(ConsoleTest, SwitchesAndTheSpeedFactor)
{
    // The command is a toggle: the first call sets the factor to 2, the second, here in capitals,
    // sets it back to 1.
    EXPECT_EQ(Run({"run"}), "Ondalay!  Ondalay!  Arriba!");
    EXPECT_EQ(sim->GetSpeedFactor(), 2.0f);
    EXPECT_EQ(Run({"RUN"}), "Slow and steady wins the race."); // names are case-blind
    EXPECT_EQ(sim->GetSpeedFactor(), 1.0f);

    EXPECT_NE(Run({"chickenrun"}), "");
    EXPECT_TRUE(sim->GetChickenRun());
    EXPECT_EQ(Run({"chickenrun"}), "No chicken? Ok. Sandwiches for everyone!");
    EXPECT_FALSE(sim->GetChickenRun());
    EXPECT_EQ(Run({"squirrelkite"}), "Lets make a kite out of squirrels and fly it to the moon!");
    EXPECT_EQ(sim->GetKiteSwitch(), 1);
    EXPECT_EQ(Run({"squirrelkite"}), "THUD!");
    EXPECT_EQ(sim->GetKiteSwitch(), 0);
}

TEST_F(ConsoleTest, RequestsGoThroughTheServerOnlyPost)
{
    SimHuman* avatar = MakeAvatar();
    Heard heard({445, 446, 448});
    EXPECT_EQ(Run({"kit"}), ""); // no name: nothing at all
    EXPECT_TRUE(heard.seen.empty());
    EXPECT_EQ(Run({"kit", "sniper.kit"}), "Changing kit");
    EXPECT_EQ(Run({"refill"}), "Inventory replenished");
    EXPECT_EQ(Run({"ammo"}), "Unlimited ammo On");
    // The list is in sending order: kit gives 448, refill 446 and ammo 445. Index 0 below is
    // therefore the kit request and index 2 the ammo switch, whose first parameter is a bool.
    ASSERT_EQ(heard.seen, (std::vector<uint16_t>{448, 446, 445}));
    EXPECT_EQ(heard.first[0], uint32_t(avatar->GetObjectId()));
    EXPECT_EQ(heard.text[0], "sniper.kit");
    EXPECT_EQ(heard.first[1], 500u);
    EXPECT_TRUE(heard.boolean[2]);

    // On a client the refusals print and the post drops the requests.
    env.rules->SetLocalPlayer(2);
    env.rules->SetGroupPlayer(0, 1);
    EXPECT_EQ(Run({"kit", "sniper.kit"}), "Kit command only available to master.");
    EXPECT_EQ(Run({"refill"}), "Refill command only available to master.");
    // Still the three messages from before: neither refused command reached a listener.
    EXPECT_EQ(heard.seen.size(), 3u);
}

// Numbers 0 to 35 are matched against a zone's pointNumber; from 36 on, the number less 36 is
// matched against baseNumber, so 36 means base 0 and 51 means base 15.
TEST_F(ConsoleTest, SpawnPicksSoloAndTeamZones)
{
    SimHuman* avatar = MakeAvatar();
    MissionSetup().zones[0].pointNumber = 3;
    MissionSetup().zones[0].baseNumber = 0;
    MissionSetup().zones[1].baseNumber = 15;
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"spawn"}, {"spawn", "52"}, {"spawn", "-1"}, {"spawn", "x"}, {"spawn", "1", "2"}})
        EXPECT_EQ(Run(bad), "Format: spawn x (0-35 for solo spawns, 36-51 for team spawns)");
    // 4 is within the allowed range, but no zone carries that point number, so the answer differs
    // from the format hint.
    EXPECT_EQ(Run({"spawn", "4"}), "No location found");

    // Solo spawn 3 and team zone 0 (36) are the start zone: its box's centre.
    for (const char* number : {"3", "36"}) {
        EXPECT_EQ(Run({"spawn", number}), "Teleported avatar to: 7.5 5.0 0.0") << number;
        EXPECT_EQ(avatar->room, yard);
        // The soldier is set down 0.01 above the floor; with one decimal the report still shows
        // 0.0.
        EXPECT_NEAR(avatar->currentState.position.z, 0.01f, 1e-4f);
        EXPECT_NEAR(avatar->currentState.heading, 1.5f, 1e-5f);
    }
    // 51 is team zone 15: the exit zone.
    EXPECT_EQ(Run({"spawn", "51"}), "Teleported avatar to: 95.0 95.0 0.0");
    EXPECT_EQ(Run({"loc"}), "location is 95.0 95.0 0.0 ");
}

TEST_F(ConsoleTest, TeleportByPointFloorAndMarks)
{
    SimHuman* avatar = MakeAvatar();
    EXPECT_EQ(Run({"teleport", "20", "20", "0.5"}), "Teleported avatar to: 20.0 20.0 0.5");
    // Only the start of the line is compared, because with two numbers the command finds the
    // height itself; the next check takes that height with a tolerance.
    EXPECT_EQ(Run({"teleport", "30", "40"}).rfind("Teleported avatar to: 30.0 40.0 ", 0), 0u);
    EXPECT_NEAR(avatar->currentState.position.z, 0.0f, 1e-4f);
    const HvVector3 floor = avatar->currentState.position;
    // Without a height the report names 1000.0, the height used when none is typed; with one, as
    // in the next line, it names the typed height.
    EXPECT_EQ(Run({"teleport", "-500", "-500"}), "Level not found for: -500.0 -500.0 1000.0");
    EXPECT_EQ(Run({"teleport", "-500", "-500", "3"}), "Level not found for: -500.0 -500.0 3.0");
    EXPECT_EQ(avatar->currentState.position, floor); // the failures left it there
    EXPECT_EQ(Run({"teleport"}), "try marking a place using the 'mark' command first");
    EXPECT_EQ(Run({"teleport", "m"}), "try marking a place using the 'mark2' command first");
    // Plain "teleport" reads mark 1 and "teleport m" reads mark 2. Both were refused above while
    // the marks were unset.
    session.marks[1] = HvVector3(12, 13, 0);
    session.marks[2] = HvVector3(14, 15, 0);
    EXPECT_EQ(Run({"teleport"}), "Teleported avatar to: 12.0 13.0 0.0");
    EXPECT_EQ(Run({"teleport", "m"}), "Teleported avatar to: 14.0 15.0 0.0");
    EXPECT_EQ(Run({"teleport", "1", "2", "3", "4"}),
              "format: teleport x y z -OR- teleport x y -OR- teleport (if you have used mark)");
}

TEST_F(ConsoleTest, GodLiftsOutdoorsAndBarksIndoors)
{
    SimHuman* avatar = MakeAvatar();
    Heard heard({411});
    ASSERT_EQ(Run({"teleport", "5", "105", "0"}), "Teleported avatar to: 5.0 105.0 0.0");
    ASSERT_EQ(avatar->room, room0);
    ASSERT_FALSE(room0->IsOutdoor());
    EXPECT_EQ(Run({"god"}), "Go outside, live a little.");
    EXPECT_EQ(session.waves, (std::vector<std::string>{"qx_bark.wav"}));
    EXPECT_TRUE(session.effects.empty());

    ASSERT_EQ(Run({"teleport", "7", "5", "0.01"}), "Teleported avatar to: 7.0 5.0 0.0");
    ASSERT_EQ(avatar->room, yard);
    yard->box.max.z = 30.0f; // the sample yard's box is open upward
    // The highest place a lift may reach is 2 below the room's top, here 30 - 2 = 28. From near
    // the floor, 50 up would be about 50, so the soldier ends at 28.
    const float top = yard->box.max.z - 2.0f;
    Run({"god"});
    EXPECT_EQ(console->GetScrollbackLine(0), std::string("31 is NOT a power of 2."));
    ASSERT_EQ(session.effects.size(), 1u);
    EXPECT_EQ(session.lastEffect5, 1800000.0f);
    EXPECT_NEAR(avatar->currentState.position.z, top, 1e-3f); // +50, but not above the top
    EXPECT_TRUE(heard.seen.empty());
    EXPECT_EQ(session.waves.back(), "qx_scream.wav");
    // Higher than 2 below the top: the death report instead of a lift.
    avatar->SetPosition(HvVector3(7, 5, top + 1.0f));
    EXPECT_EQ(Run({"god"}), "31 is NOT a power of 2.");
    // The printed line is the same as for a lift, so message 411 is what shows that the other
    // branch ran. The soldier stood at 29, above the limit of 28.
    EXPECT_EQ(heard.seen, (std::vector<uint16_t>{411}));
    ASSERT_EQ(heard.first.size(), 1u);
    EXPECT_EQ(heard.first[0], 500u);
    EXPECT_EQ(session.lastVolume, 0.25f);
}

// The total of the last "=== found n bad trees out of total" line, -1 for none.
int32_t TreeTotal()
{
    const std::string& log = LogCapture::Text();
    const size_t at = log.rfind(" bad trees out of ");
    // 18 is the length of the searched text, so the number begins right behind it: "=== found 2
    // bad trees out of 57" gives 57. Searching from the end picks the latest run.
    return at == std::string::npos ? -1 : std::stoi(log.substr(at + 18));
}

TEST_F(ConsoleTest, BadTreeFindsTreesNearObstaclesAndPathPoints)
{
    Run({"badtree"});
    EXPECT_NE(LogCapture::Text().find("*** looking for trees in "), std::string::npos);
    EXPECT_NE(LogCapture::Text().find(" that are within 0.8 of other trees and obstacles"), std::string::npos);
    EXPECT_NE(LogCapture::Text().find("processing room 1"), std::string::npos);
    EXPECT_EQ(LogCapture::Text().find("processing room 0"), std::string::npos); // indoors
    // The sample map's own trees are counted first, so that the second run can be judged by the
    // difference alone.
    const int32_t firstTotal = TreeTotal();
    ASSERT_GE(firstTotal, 0);
    // A tree beside a path point of a yard level, in the open.
    HvSimLevel* level = nullptr;
    for (HvSimLevel* l : yard->levels)
        if (l->geometry) level = l;
    ASSERT_NE(level, nullptr);
    HvPathPoint point;
    point.position = HvVector3(50, 50, 0);
    level->pathPoints.Append(point);
    const int32_t before = level->geometry->cylinders.Count();
    HvStaticCylinder onPath;
    onPath.Set(HvVector3(50.5f, 50, 0), 0.3f, 0.0f, 5.0f); // 0.5 < 0.3 + 0.35 + 0.05
    level->geometry->cylinders.Append(onPath);
    // Forgets the first run's lines and effects, so that the checks below can only be met by the
    // second run.
    LogCapture::Text().clear();
    session.effects.clear();
    Run({"badtree"});
    EXPECT_NE(LogCapture::Text().find("+++ bad tree/pathpoint at "), std::string::npos) << LogCapture::Text();
    EXPECT_NE(LogCapture::Text().find("**** found 1 places where trees are too close to pathpoints"),
              std::string::npos)
        << LogCapture::Text();
    // Every level of the yard that shares the store counts the new tree.
    int32_t sharing = 0;
    // The comparison adds 1 for each level that uses the same store. The chosen level counts
    // itself, so the sum is at least 1.
    for (HvSimLevel* l : yard->levels) sharing += l->geometry == level->geometry;
    EXPECT_EQ(TreeTotal(), firstTotal + sharing);
    (void)before;
    EXPECT_GE(session.effects.size(), 1u);
}

} // namespace

// "setAlert" and "DumpPlan" are console records of their own that reach the
// awareness manager and the mini-map through the console's line.
TEST_F(ConsoleTest, SetAlertAndDumpPlanRunFromTheConsoleLine)
{
    SimHuman* avatar = MakeAvatar();
    ASSERT_NE(avatar, nullptr);
    ASSERT_NE(sim->GetAwareness(), nullptr);
    ASSERT_NE(sim->GetMiniMap(), nullptr);
    // Starts from a value other than 2, so that the 2 read below must come from the command.
    avatar->streamValueA = 0;
    console->Merge(console); // the program's records, as the game manager's start-up takes them
    EXPECT_TRUE(console->ExecuteLine(false, "setAlert 2"));
    EXPECT_EQ(avatar->streamValueA, 2);
    console->ExecuteLine(false, "setAlert 9"); // out of range: nothing changes
    EXPECT_EQ(avatar->streamValueA, 2);
    sim->GetMiniMap()->dumpPlanRequested = 0;
    EXPECT_TRUE(console->ExecuteLine(false, "DumpPlan"));
    // The command leaves only a request flag on the mini-map, and the flag is all that is checked
    // here.
    EXPECT_EQ(sim->GetMiniMap()->dumpPlanRequested, 1);
}
