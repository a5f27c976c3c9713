// The game's script world on the running yard mission with the training
// organisation (one company, one platoon, fire teams Red and Blue of two
// riflemen each): a table of the script's queries and the answers the game's
// managers give, asked in a child process after the mission has run a few
// frames. The answers that no manager keeps yet (the campaign flag, partial
// defeat) are listed with their neutral value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "data/MissionScriptBlock.h"
#include "foundation/HvRandom.h"
#include "foundation/HvString.h"
#include "framework/HvClock.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "ai/behaviours/AIBehaviors.h"
#include "game/GameScriptControllers.h"
#include "game/GameScriptWorld.h"
#include "script/IOrlScriptController.h"
#include "script/IOrlScriptWorld.h"
#include "sim/OrlObjectMgr.h"
#include "sim/OrlSimController.h"
#include "scene/nodes/HvNode.h"
#include "script/OrlScriptMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/props/SimSpotlight.h"
#include "testsupport/ScriptAssembler.h"

namespace {

// What the queries are asked about: the first member of Red, the first of
// Blue, and Red 1's position.
struct Subjects {
    // An id stays at -1 when the organisation has no such member; the queries are then asked about
    // object -1 and their rows fail.
    int32_t red1 = -1, blue1 = -1;
    float at[3] = {0, 0, 0};
};

using Query = int32_t (*)(IOrlScriptWorld& w, const Subjects& s);

// One question with its answer folded into a single integer, so that answers of different kinds
// fit one array and can be compared in one loop. The lambdas capture nothing, which lets them
// convert to plain function pointers; what they need comes in through the world and the subjects.
struct Row {
    const char* question;
    Query ask;
    int32_t expected;
};

// The rows fill the name in the same argument list that passes it here. That works because it is
// taken by reference: the filling call has finished before this body reads the text, whatever
// order the arguments are evaluated in. A failed lookup answers false without looking at the text.
bool NameIs(bool found, const HvString& name, const char* text) { return found && std::strcmp(name.CStr(), text) == 0; }

// The rows are asked from top to bottom in one go. The last one writes to the simulation, so it
// stays behind the rows that only read; a new row that changes something belongs at the end as
// well.
const Row kRows[] = {
    // The mission and its tables.
    {"the mission is ready", [](IOrlScriptWorld& w, const Subjects&) { return int32_t(w.IsMissionReady()); }, 1},
    {"the mission record holds the script",
     [](IOrlScriptWorld& w, const Subjects&) {
         const MissionScriptBlock* r = w.GetMissionRecord();
         // A missing record and a record with an empty script both answer 0, so the row holds only
         // when there is compiled script to run.
         return int32_t(r && r->scriptCompiled.Length() > 0);
     },
     1},
    {"area 102 (the Exit zone) is a box",
     [](IOrlScriptWorld& w, const Subjects&) {
         OrlScriptAreaRecord a;
         // A missing area answers -1, because 0 is the box shape that the row expects.
         return w.FindAreaRecord(102, a) ? int32_t(a.shape) : -1;
     },
     0},
    {"area 102 binds no level",
     [](IOrlScriptWorld& w, const Subjects&) {
         OrlScriptAreaRecord a;
         // Here -1 is the expected answer, so a missing area has to answer something else, -2.
         return w.FindAreaRecord(102, a) ? a.level : -2;
     },
     -1},
    {"area 102's first corner x",
     [](IOrlScriptWorld& w, const Subjects&) {
         OrlScriptAreaRecord a;
         // The coordinate is compared in tenths, rounded to the nearest: 92.5 becomes 925, and a
         // tiny floating-point error does not change the answer.
         return w.FindAreaRecord(102, a) ? int32_t(std::lround(a.first[0] * 10)) : -1;
     },
     925},
    {"no area 103",
     [](IOrlScriptWorld& w, const Subjects&) {
         OrlScriptAreaRecord a;
         return int32_t(w.FindAreaRecord(103, a));
     },
     0},
    {"no location 1",
     [](IOrlScriptWorld& w, const Subjects&) {
         float p[3];
         return int32_t(w.FindLocation(1, p));
     },
     0},
    {"no world object 1",
     [](IOrlScriptWorld& w, const Subjects&) {
         HvString n;
         return int32_t(w.FindWorldObjectName(1, n));
     },
     0},
    {"the plan list is the mission's (empty)",
     [](IOrlScriptWorld& w, const Subjects&) { return w.GetPlanList() ? w.GetPlanList()->Count() : -1; }, 0},
    // The organisation (the rules manager's records).
    {"companies", [](IOrlScriptWorld& w, const Subjects&) { return w.GetCompanyCount(); }, 1},
    {"company 0's name",
     [](IOrlScriptWorld& w, const Subjects&) {
         HvString n;
         return int32_t(NameIs(w.GetCompanyName(0, n), n, "Training Company"));
     },
     1},
    {"platoons of company 0", [](IOrlScriptWorld& w, const Subjects&) { return w.GetPlatoonCount(0); }, 1},
    {"platoon 0's name",
     [](IOrlScriptWorld& w, const Subjects&) {
         HvString n;
         return int32_t(NameIs(w.GetPlatoonName(0, 0, n), n, "_Platoon 1"));
     },
     1},
    {"fire teams of platoon 0", [](IOrlScriptWorld& w, const Subjects&) { return w.GetTeamCount(0, 0); }, 2},
    {"fire team 1's name",
     [](IOrlScriptWorld& w, const Subjects&) {
         HvString n;
         return int32_t(NameIs(w.GetTeamName(0, 0, 1, n), n, "Blue"));
     },
     1},
    {"members of Red", [](IOrlScriptWorld& w, const Subjects&) { return w.GetMemberCount(0, 0, 0); }, 2},
    {"no member 2 of Red",
     [](IOrlScriptWorld& w, const Subjects&) {
         // Red has members 0 and 1, so 2 is the first index past its end.
         OrlScriptMember m;
         return int32_t(w.GetMember(0, 0, 0, 2, m));
     },
     0},
    {"no company 1",
     [](IOrlScriptWorld& w, const Subjects&) {
         HvString n;
         return int32_t(w.GetCompanyName(1, n));
     },
     0},
    {"Red 1 is an active member",
     [](IOrlScriptWorld& w, const Subjects& s) { return int32_t(w.IsMemberActive(s.red1)); }, 1},
    {"an unknown object is no active member",
     [](IOrlScriptWorld& w, const Subjects&) { return int32_t(w.IsMemberActive(999999)); }, 0},
    {"a single-player soldier cannot respawn",
     [](IOrlScriptWorld& w, const Subjects& s) { return int32_t(w.CanRespawn(s.red1)); }, 0},
    {"the training company is the player's (its record's flag)",
     [](IOrlScriptWorld& w, const Subjects&) { return int32_t(w.IsPlayerCompany(0)); }, 1},
    {"the training company's number (460 sets none: 0)",
     [](IOrlScriptWorld& w, const Subjects&) {
         // The number starts at -1 so that a lookup that fails, or one that succeeds without
         // writing, is not taken for the expected 0.
         int32_t n = -1;
         return w.GetCompanyNumber(0, n) ? n : -1;
     },
     0},
    {"no number of no company",
     [](IOrlScriptWorld& w, const Subjects&) {
         int32_t n = 0;
         return int32_t(w.GetCompanyNumber(5, n));
     },
     0},
    {"company values of no company",
     [](IOrlScriptWorld& w, const Subjects&) {
         int32_t a = 0, b = 0;
         return int32_t(w.GetCompanyValues(5, a, b));
     },
     0},
    // Simulated objects and humans.
    {"Red 1 is a human", [](IOrlScriptWorld& w, const Subjects& s) { return w.GetObjectKind(s.red1); },
     IOrlScriptWorld::kHuman},
    {"no object -1", [](IOrlScriptWorld& w, const Subjects&) { return w.GetObjectKind(-1); },
     IOrlScriptWorld::kNoObject},
    {"Red 1 is found by its name",
     [](IOrlScriptWorld& w, const Subjects& s) {
         HvString n;
         // A round trip from id to name and back to the same id. The && makes sure the name has
         // been filled in before it is used for the search.
         return int32_t(w.GetObjectName(s.red1, n) && w.FindObjectByName(n.CStr()) == s.red1);
     },
     1},
    {"no object of an unknown name",
     [](IOrlScriptWorld& w, const Subjects&) { return w.FindObjectByName("nobody here"); }, -1},
    {"Red 1's company", [](IOrlScriptWorld& w, const Subjects& s) { return w.GetObjectCompany(s.red1); }, 0},
    {"Red 1's platoon", [](IOrlScriptWorld& w, const Subjects& s) { return w.GetObjectPlatoon(s.red1); }, 0},
    {"Blue 1's fire team", [](IOrlScriptWorld& w, const Subjects& s) { return w.GetObjectFireTeam(s.blue1); }, 1},
    {"Red 1 has killed nobody", [](IOrlScriptWorld& w, const Subjects& s) { return w.GetKillCount(s.red1); }, 0},
    {"Red 1 has no attacker", [](IOrlScriptWorld& w, const Subjects& s) { return w.GetLastAttacker(s.red1); }, -1},
    {"Red 1 is not destroyed",
     [](IOrlScriptWorld& w, const Subjects& s) { return int32_t(w.IsObjectDestroyed(s.red1)); }, 0},
    {"Red 1 is not disabled", [](IOrlScriptWorld& w, const Subjects& s) { return int32_t(w.IsObjectDisabled(s.red1)); },
     0},
    {"Red 1 is not wounded", [](IOrlScriptWorld& w, const Subjects& s) { return int32_t(w.IsWounded(s.red1)); }, 0},
    // The sample organisation gives Red 1 to the local player.
    {"Red 1 is the player's", [](IOrlScriptWorld& w, const Subjects& s) { return w.GetControlKind(s.red1); }, 0},
    {"Blue 1 is the computer's", [](IOrlScriptWorld& w, const Subjects& s) { return w.GetControlKind(s.blue1); }, 1},
    // The server's player owns every object of a single-player game.
    {"Red 1's owning player", [](IOrlScriptWorld& w, const Subjects& s) { return w.GetOwningPlayer(s.red1); }, 0},
    {"no owning player of an unknown object",
     [](IOrlScriptWorld& w, const Subjects&) { return w.GetOwningPlayer(999999); }, -1},
    {"a human is no door", [](IOrlScriptWorld& w, const Subjects& s) { return int32_t(w.IsDoorOpen(s.red1)); }, 0},
    {"Red 1's position is the simulation's",
     [](IOrlScriptWorld& w, const Subjects& s) {
         float p[3];
         // The floats can be compared exactly because no frame is played between the reading of
         // the position and the rows, so the soldier has not moved.
         return int32_t(w.GetObjectPosition(s.red1, p) && p[0] == s.at[0] && p[1] == s.at[1] && p[2] == s.at[2]);
     },
     1},
    {"no position of an unknown object",
     [](IOrlScriptWorld& w, const Subjects&) {
         float p[3];
         return int32_t(w.GetObjectPosition(999999, p));
     },
     0},
    {"Red 1 is in the object list",
     [](IOrlScriptWorld& w, const Subjects& s) {
         // The place of Red 1 in the list is not fixed, so the indices are searched until his id
         // turns up. The row below asks for the index equal to the count, the first one past the
         // end.
         for (int32_t i = 0; i < w.GetObjectCount(); ++i)
             if (w.GetObjectAt(i) == s.red1) return 1;
         return 0;
     },
     1},
    {"nothing past the list's end",
     [](IOrlScriptWorld& w, const Subjects&) { return w.GetObjectAt(w.GetObjectCount()); }, -1},
    {"Red 1 stands in a room", [](IOrlScriptWorld& w, const Subjects& s) { return int32_t(w.FindRoomAt(s.at) >= 0); },
     1},
    {"no room far outside the map",
     [](IOrlScriptWorld& w, const Subjects&) {
         const float p[3] = {-5000, -5000, 0};
         return w.FindRoomAt(p);
     },
     -1},
    {"awareness list 2 does not exist",
     [](IOrlScriptWorld& w, const Subjects& s) { return w.GetAwarenessCount(s.red1, 2); }, 0},
    {"a record past awareness list A",
     [](IOrlScriptWorld& w, const Subjects& s) {
         OrlScriptAwareness a;
         // The index equals the count of list 0, one past its last record. This holds for an empty
         // list too, where it asks for record 0.
         return int32_t(w.GetAwareness(s.red1, 0, w.GetAwarenessCount(s.red1, 0), a));
     },
     0},
    {"no held state of a missing fire team",
     [](IOrlScriptWorld& w, const Subjects&) {
         // The platoon has fire teams 0 and 1, so 7 names none.
         OrlScriptHeldState h;
         return int32_t(w.GetFireTeamHeldState(0, 0, 7, h));
     },
     0},
    // Data and settings.
    {"not arcade mode", [](IOrlScriptWorld& w, const Subjects&) { return int32_t(w.IsArcadeMode()); }, 0},
    {"the rifleman's actor file resolves",
     [](IOrlScriptWorld& w, const Subjects&) { return int32_t(w.ResolvesDataFile("rifleman.atr")); }, 1},
    {"a missing file does not",
     [](IOrlScriptWorld& w, const Subjects&) { return int32_t(w.ResolvesDataFile("no_such.atr")); }, 0},
    // The answers the script's functions read.
    {"spotlight target of a human", [](IOrlScriptWorld& w, const Subjects& s) { return w.GetSpotlightTarget(s.red1); },
     -1},
    {"Blue 1 got no state message (327) from a peer",
     [](IOrlScriptWorld& w, const Subjects& s) { return int32_t(w.HasEventTimeStamp(s.blue1)); }, 0},
    {"a human is no knocked-down target",
     [](IOrlScriptWorld& w, const Subjects& s) { return int32_t(w.IsTargetKnockedDown(s.red1)); }, 0},
    {"the lights of the room Red 1 stands in are on",
     [](IOrlScriptWorld& w, const Subjects& s) { return w.GetRoomLightFlag(w.FindRoomAt(s.at)); }, 1},
    {"no light flag of a room that does not exist",
     [](IOrlScriptWorld& w, const Subjects&) { return w.GetRoomLightFlag(999); }, -1},
    {"mission areas: the yard's four zones", [](IOrlScriptWorld& w, const Subjects&) { return w.GetMissionAreaCount(); },
     4},
    {"the first area is Start, an insertion zone",
     [](IOrlScriptWorld& w, const Subjects&) {
         OrlScriptMissionArea a;
         // The two flags become the digits of one number: insertion alone gives 1 * 10 + 0 = 10,
         // and extraction alone, in the next row, gives 0 * 10 + 1 = 1. A missing area or one with
         // another id gives -1, which no pair of flags can produce.
         return w.GetMissionArea(0, a) && a.id == 101 ? int32_t(a.flags[0]) * 10 + a.flags[1] : -1;
     },
     10},
    {"the second area is Exit, an extraction zone",
     [](IOrlScriptWorld& w, const Subjects&) {
         OrlScriptMissionArea a;
         return w.GetMissionArea(1, a) && a.id == 102 ? int32_t(a.flags[0]) * 10 + a.flags[1] : -1;
     },
     1},
    {"no area past the list",
     [](IOrlScriptWorld& w, const Subjects&) {
         // The four zones have the indices 0 to 3, so 4 is the first past the list.
         OrlScriptMissionArea a;
         return int32_t(w.GetMissionArea(4, a));
     },
     0},
    {"Red 1 carries a firearm with rounds",
     [](IOrlScriptWorld& w, const Subjects& s) {
         // The slot of the weapon is not assumed. The kind and the rounds must both fit the same
         // item, so an empty firearm next to some other item with rounds does not count.
         for (int32_t i = 0; i < w.GetInventoryCount(s.red1); ++i) {
             OrlScriptItem item;
             if (w.GetInventoryItem(s.red1, i, item) && item.kind == OrlScriptItem::kFirearm && item.rounds > 0)
                 return 1;
         }
         return 0;
     },
     1},
    {"no slot past Red 1's inventory",
     [](IOrlScriptWorld& w, const Subjects& s) {
         // As with the other lists, the index equal to the count is the first that must be
         // refused.
         OrlScriptItem item;
         return int32_t(w.GetInventoryItem(s.red1, w.GetInventoryCount(s.red1), item));
     },
     0},
    {"no inventory of an unknown object", [](IOrlScriptWorld& w, const Subjects&) { return w.GetInventoryCount(999999); },
     0},
    {"no volume record of an unlisted sound",
     [](IOrlScriptWorld& w, const Subjects&) {
         float v = 0.0f;
         return int32_t(w.FindSoundVolume("no_such_sound.wav", v));
     },
     0},
    {"room 3 found by its name", [](IOrlScriptWorld& w, const Subjects&) { return int32_t(w.FindRoomByName("3") >= 0); },
     1},
    // Kept by no manager yet: the neutral values.
    {"flagged campaign", [](IOrlScriptWorld& w, const Subjects&) { return int32_t(w.IsFlaggedCampaign()); }, 0},
    {"partial defeat", [](IOrlScriptWorld& w, const Subjects&) { return int32_t(w.IsPartialDefeatAllowed()); }, 0},
    // Commands 93 and 94: the simulation's lights-on flag, on then off (2 + 0).
    {"lights on, then off",
     [](IOrlScriptWorld& w, const Subjects&) {
         // The flag is written through the script world but read from the simulation, so the row
         // sees the effect where it lands. Each outcome has its own sum: 2 when both writes work,
         // 3 when it stays on, 0 when it never goes on and 1 when the two are reversed.
         const OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
         w.SetSimulationFlag(true);
         const int32_t on = sim->AreLightsOn() ? 2 : 0;
         w.SetSimulationFlag(false);
         return on + (sim->AreLightsOn() ? 1 : 0);
     },
     2},
};
// Taken from the table, so a new row also makes room for its answer.
constexpr int32_t kRowCount = int32_t(sizeof kRows / sizeof kRows[0]);

// What the child process hands back. It holds plain integers in a fixed layout and no pointers,
// which would mean nothing in the parent.
struct Answers {
    int32_t installed = 0; // the published world is the game's
    int32_t redOne = -1;   // Red 1's object id
    // Red 1's destructible and sensible bytes after the script's commands
    // cleared, then set, its damage and perception flags.
    int32_t damageCleared = -1, perceptionCleared = -1, damageSet = -1, perceptionSet = -1;
    // Entry i answers row i. An entry that was not asked is 0, which many rows expect, so the
    // fields above have to be checked before the values mean anything.
    int32_t values[kRowCount] = {};
};

// Runs in the child. The game is brought up first, since the managers are looked up as existing
// ones; then come the mission, the subjects, the questions and, last, the commands that change Red
// 1.
Answers AskOnce()
{
    Answers out;
    TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    out.installed = world && dynamic_cast<GameScriptWorld*>(world) != nullptr;
    if (!sim || !world) return out;
    // The seed and the fixed clock are set before the mission loads, so that its loading and its
    // first frames run the same way each time.
    g_HvRandom.Seed(5);
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\yard.mis");
    for (int32_t t = 0; t < 10; ++t) PlayFrame();
    Subjects s;
    OrlScriptMember m;
    // Fire team 0 is Red and fire team 1 is Blue, and member 0 is the first of each. The record is
    // reused, so its id is taken only after a successful lookup.
    if (world->GetMember(0, 0, 0, 0, m)) s.red1 = m.objectId;
    if (world->GetMember(0, 0, 1, 0, m)) s.blue1 = m.objectId;
    // This has to come before the rows: the room and light rows use the position as their point on
    // the map.
    world->GetObjectPosition(s.red1, s.at);
    out.redOne = s.red1;
    for (int32_t i = 0; i < kRowCount; ++i) out.values[i] = kRows[i].ask(*world, s);
    OrlObjectMgr* objects = OrlObjectMgr::Existing();
    // The commands run after the table so that its rows see Red 1 as the mission left him. If his
    // controller is not found, the four fields keep -1 and fail the comparison with 0 and 1.
    // Clearing and then setting shows both directions, whatever the bytes held at the start.
    if (OrlSimController* red = objects ? objects->FindSimController(s.red1) : nullptr) {
        world->SetDamageFlag(s.red1, false);
        world->SetPerceptionFlag(s.red1, false);
        out.damageCleared = red->destructible, out.perceptionCleared = red->sensible;
        world->SetDamageFlag(s.red1, true);
        world->SetPerceptionFlag(s.red1, true);
        out.damageSet = red->destructible, out.perceptionSet = red->sensible;
    }
    return out;
}

TEST(GameScriptWorld, AnswersTheScriptsQueriesFromTheRunningYardMission)
{
    Answers a;
    ASSERT_TRUE(RunInChild(&AskOnce, a));
    ASSERT_EQ(a.installed, 1) << "the game manager publishes its script world";
    ASSERT_GE(a.redOne, 0) << "Red 1 is a member of the rules manager's organisation";
    // The loop goes on after a wrong answer, so one run reports the failing rows together, each
    // with its question.
    for (int32_t i = 0; i < kRowCount; ++i) EXPECT_EQ(a.values[i], kRows[i].expected) << kRows[i].question;
    EXPECT_EQ(a.damageCleared, 0);
    EXPECT_EQ(a.perceptionCleared, 0);
    EXPECT_EQ(a.damageSet, 1);
    EXPECT_EQ(a.perceptionSet, 1);
}

// The named-object functions in a script the running yard mission runs: a
// name finds its object with or without the leading "?" (which marks a text
// reference and is dropped). The map's node scan makes a target and a
// spotlight; the target stands lowered, and the spotlight follows it.
struct NamedCase {
    const char* what;
    const char* name;
    int32_t function;
    int32_t expected; // -2: an object variable, not none
};
// The pairs differ only in the leading mark and must agree. The last three rows cover the misses:
// an unknown name gives 0 from function 58 and -1 from function 93, and an object that is no
// spotlight gives 0 from function 92, just as if it had not been found.
constexpr NamedCase kNamedCases[] = {
    {"a plain name of a target that is down", "1_target01<target>", 58, 1},
    {"a marked name of a target that is down", "?1_target01<target>", 58, 1},
    {"a plain name of a spotlight with a target", "1_light01<spotlight>", 92, 1},
    {"a marked name of a spotlight with a target", "?1_light01<spotlight>", 92, 1},
    {"a plain name's spotlight target", "1_light01<spotlight>", 93, -2},
    {"a marked name's spotlight target", "?1_light01<spotlight>", 93, -2},
    {"a plain name that names nothing", "nobody", 58, 0},
    {"a plain name that names no spotlight", "nobody", 93, -1},
    {"a spotlight function on the target", "1_target01<target>", 92, 0},
};
constexpr int32_t kNamedCount = int32_t(sizeof kNamedCases / sizeof kNamedCases[0]);

struct NamedAnswers {
    // Set as the last step, so a run that stopped early is not read as a list of zero answers.
    int32_t ready = 0;
    int32_t values[kNamedCount] = {};
};

// Works in two stages: it makes the two objects in the running mission, then replaces the
// mission's script with one generated from the cases and reads the script's variables back.
NamedAnswers AskByName()
{
    NamedAnswers out;
    TheGame();
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\yard.mis");
    for (int32_t t = 0; t < 10; ++t) PlayFrame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlScriptMgr* script = OrlScriptMgr::Existing();
    if (!sim || !script) return out;
    // The message below passes raw pointers, so the ownership stays here. Static storage keeps the
    // nodes alive after this function returns, on the early exits too.
    static std::vector<std::unique_ptr<HvNode>> nodes; // the map's, for the child's life
    float x = 30.0f;
    for (const char* name : {"1_target01<target>", "1_light01<spotlight>"}) {
        auto node = std::make_unique<HvNode>();
        node->name = HvString(name);
        // The step is added before x is used, so the target stands at x = 34 and the spotlight at
        // x = 38.
        node->SetLocalPosition(HvVector3(x += 4.0f, 40.0f, 0.0f));
        // The world transform is brought up to date before the node is announced, so that whoever
        // handles the message finds it in its place.
        node->UpdateWorld();
        sim->SendTaggedNodeMessage(node.get(), node.get(), node->name, true, nullptr);
        // The move comes last because it empties the local pointer that the message needs.
        nodes.push_back(std::move(node));
    }
    // The lookups follow the messages with no frame in between, so they rely on the objects being
    // made while the message is handled.
    OrlSimController* target = sim->FindControllerByName(HvString("1_target01<target>"));
    auto* light = dynamic_cast<SimSpotlight*>(sim->FindControllerByName(HvString("1_light01<spotlight>")));
    if (!target || !light) return out;
    // The target is assigned by hand; functions 92 and 93 then have a target to report for this
    // spotlight.
    light->targetId = target->GetObjectId();
    // Block 38 runs at the start: variable i = function(string i); the end
    // by elimination is off, as in the yard's own script.
    std::string listing, body;
    for (int32_t i = 0; i < kNamedCount; ++i) {
        // Strings and variables are numbered from 1. Case 0 becomes string 1 with the name
        // "1_target01<target>" and the body lines push 1, push 1, call 58, cmd 3, which leave the
        // answer in variable 1. One push is for the variable and one for the string; they are
        // equal because both use the case's number.
        listing += "string " + std::to_string(i + 1) + " \"" + kNamedCases[i].name + "\"\n";
        body += "  push " + std::to_string(i + 1) + "\n  push " + std::to_string(i + 1) + "\n  call " +
                std::to_string(kNamedCases[i].function) + "\n  cmd 3\n";
    }
    // The strings stand outside the block, which is why the listing and the body are collected
    // apart and joined here. The command that turns the end by elimination off comes before the
    // calls.
    listing += "block 38\n  cmd 81\n" + body + "end\n";
    // The order matters: the yard's own script is cleared, the new one is loaded, and only then is
    // it started. The frames that follow give the start block time to run before its variables are
    // read.
    script->Reset();
    if (!script->LoadCompiledScript(scriptasm::Assemble(listing).c_str())) return out;
    script->Start();
    for (int32_t t = 0; t < 3; ++t) PlayFrame();
    for (int32_t i = 0; i < kNamedCount; ++i) {
        // Looked up with find, because the index operator of a map would create a missing variable
        // as 0, and 0 is a valid answer in this table. A missing variable means that its store did
        // not run, and the result stays not ready.
        auto it = script->intVariables.find(i + 1);
        if (it == script->intVariables.end()) return out;
        out.values[i] = it->second;
    }
    out.ready = 1;
    return out;
}

TEST(GameScriptWorld, AScriptFindsANamedObjectWithOrWithoutTheLeadingMark)
{
    NamedAnswers a;
    ASSERT_TRUE(RunInChild(&AskByName, a));
    ASSERT_EQ(a.ready, 1) << "the objects are made and the script ran its start block";
    for (int32_t i = 0; i < kNamedCount; ++i) {
        const NamedCase& c = kNamedCases[i];
        // The id of the target is not known in advance, so these cases only ask that the variable
        // holds something other than -1, the value for none.
        if (c.expected == -2) {
            EXPECT_NE(a.values[i], -1) << c.what;
        } else if (c.function == 93) {
            // Function 93 gives an object id or -1, so the whole value is compared.
            EXPECT_EQ(a.values[i], c.expected) << c.what;
        } else {
            // Functions 58 and 92 answer yes or no, and only the low byte is compared: 0x0101
            // would count as 1 and 0x0100 as 0.
            EXPECT_EQ(a.values[i] & 0xFF, c.expected) << c.what;
        }
    }
}

TEST(GameScriptWorld, AMissionWithoutAScriptIsReadyForTheEndChecks)
{
    // The building mission carries no compiled script: it is ready all the
    // same, so the script manager's end checks run for it.
    struct Out {
        // The -1 tells a run that never got to ask from a mission that answered "not ready", which
        // is 0.
        int32_t ready = -1, running = 0;
    } out;
    ASSERT_TRUE(RunInChild(
        []() {
            Out o;
            TheGame();
            OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
            IOrlScriptWorld* world = IOrlScriptWorld::Existing();
            if (!sim || !world) return o;
            UseFixedStepClock();
            LoadMissionWithOrganisation("mission\\building.mis");
            for (int32_t t = 0; t < 10; ++t) PlayFrame();
            // Recorded next to the answer, so that readiness is not claimed for a mission that
            // failed to start or has no map.
            o.running = sim->IsMissionRunning() && sim->IsMapLoaded();
            o.ready = world->IsMissionReady();
            return o;
        },
        out));
    EXPECT_EQ(out.running, 1);
    EXPECT_EQ(out.ready, 1);
}

} // namespace

// The AI behaviours the game builds from the script's descriptions: every
// type the script hands out gives the AI's class of that type index with the
// description's fields, and a type the script never builds gives none.
namespace scriptbehaviours {

using B = OrlScriptBehaviour;

// A description with every field set, so that each class finds its own.
B Described(int32_t type)
{
    // The numbers differ from each other, so a class that takes its value from the wrong field
    // shows up: 3, 6, 2.5 and 402 cannot be mistaken for one another.
    B d;
    d.type = type;
    d.setting = 3;
    d.value = 6;
    d.flag = 1;
    // The capital letter matters to the voice case, which compares the text as a file name written
    // in small letters and so expects case to be ignored there.
    d.text = "Target 1";
    d.number = 2.5f;
    d.planId = 402;
    // The first flag alone is set; the path case expects it as going back and forth, with the loop
    // still off.
    d.pathFlags[0] = true;
    // Three numbers make one point, so these six are (1, 2, 0) and (4, 5, 0).
    d.points = {1, 2, 0, 4, 5, 0};
    B::Shape box;
    // The first corner has the larger x, 10 against 5, while its y is the smaller. A class that
    // copied the corners without sorting each axis would end up with a minimum x of 10.
    box.first[0] = 10, box.first[1] = 20, box.second[0] = 5, box.second[1] = 25, box.second[2] = 3;
    B::Shape sphere;
    sphere.sphere = true;
    sphere.first[0] = 7, sphere.radius = 15.0f;
    d.shapes = {box, sphere};
    d.hasPosition = true;
    d.position[0] = 27, d.position[1] = 66;
    d.facing[1] = 1;
    d.arc = 0.5f;
    return d;
}

// Each type with what its class must carry of the description.
struct Case {
    int32_t type;
    bool (*carries)(const AIBehavior& b);
};

// The reference form of the cast throws std::bad_cast when the object is of another class, so a
// wrong class fails the test before a field is read.
template <class T>
const T& As(const AIBehavior& b)
{
    return dynamic_cast<const T&>(b);
}

// The same field of the description lands under different names: the number is a spacing for the
// escort and a duration for the delay, and the plan id is the plan number of the restarts. The
// hostage and the captive start with nobody, whatever the description holds. The animation case
// checks the class alone, so it uses the pointer form of the cast.
const Case kCases[] = {
    {B::kEscortVehicle,
     [](const AIBehavior& b) {
         const auto& e = As<EscortVehicleBehavior>(b);
         return e.vehicleName == "Target 1" && e.spacing == 2.5f;
     }},
    {B::kDestroyTarget, [](const AIBehavior& b) { return As<DestroyTargetBehavior>(b).targetName == "Target 1"; }},
    {B::kVehicleDestroyTarget,
     [](const AIBehavior& b) { return As<VehicleDestroyTargetBehavior>(b).targetName == "Target 1"; }},
    {B::kVehicleStateChange,
     [](const AIBehavior& b) {
         const auto& s = As<VehicleStateChangeBehavior>(b);
         // The whole number 6 is kept as a float here, while the team's state change further down
         // compares it as an integer.
         return s.kind == 3 && s.value == 6.0f;
     }},
    {B::kVehicleRestartPlan, [](const AIBehavior& b) { return As<VehicleRestartPlanBehavior>(b).planNumber == 402; }},
    {B::kDelay, [](const AIBehavior& b) { return As<DelayBehavior>(b).duration == 2.5f; }},
    {B::kFlee, [](const AIBehavior& b) { return As<FleeBehavior>(b).spare1 == 6; }},
    {B::kHostage, [](const AIBehavior& b) { return As<HostageBehavior>(b).rescuerId == HostageBehavior::kNobody; }},
    {B::kCaptive, [](const AIBehavior& b) { return As<CaptiveBehavior>(b).captorId == CaptiveBehavior::kNobody; }},
    {B::kTeamPatrolZone,
     [](const AIBehavior& b) {
         const auto& z = As<TeamPatrolZoneBehavior>(b);
         // The box's corners ordered, the smaller first.
         return z.boxes.size() == 1 && z.boxes[0].minimum.x == 5 && z.boxes[0].maximum.x == 10 &&
                z.boxes[0].maximum.z == 3 && z.circles.size() == 1 && z.circles[0].radius == 15.0f;
     }},
    {B::kTeamDefendZone,
     [](const AIBehavior& b) {
         const auto& z = As<TeamDefendZoneBehavior>(b);
         return z.boxes.size() == 1 && z.circles.size() == 1 && z.circles[0].centre.x == 7;
     }},
    {B::kTeamCover,
     [](const AIBehavior& b) {
         const auto& c = As<TeamCoverBehavior>(b);
         // The position counts only together with its given mark; the facing arrives as the
         // direction and the arc as the spread.
         return c.positionGiven && c.position.x == 27 && c.position.y == 66 && c.direction.y == 1 && c.spread == 0.5f &&
                c.duration == 2.5f;
     }},
    {B::kTeamPath,
     [](const AIBehavior& b) {
         const auto& p = As<TeamPathBehavior>(b);
         // The second waypoint begins at the fourth number of the list, which gives x = 4 and y =
         // 5.
         return p.waypoints.size() == 2 && p.waypoints[1].point.x == 4 && p.waypoints[1].point.y == 5 &&
                p.backAndForth && !p.loop;
     }},
    {B::kTeamAnimation, [](const AIBehavior& b) { return dynamic_cast<const TeamAnimationBehavior*>(&b) != nullptr; }},
    {B::kTeamVoice, [](const AIBehavior& b) { return As<TeamVoiceBehavior>(b).soundFile == HvFileName("target 1"); }},
    {B::kTeamStateChange,
     [](const AIBehavior& b) {
         const auto& s = As<TeamStateChangeBehavior>(b);
         // The lock comes from the description's flag, which is 1.
         return s.kind == 3 && s.value == 6 && s.lock && s.text == "Target 1";
     }},
    {B::kTeamRestartPlan, [](const AIBehavior& b) { return As<TeamRestartPlanBehavior>(b).planNumber == 402; }},
};

TEST(GameScriptControllers, EveryDescribedTypeBuildsItsAIBehaviourWithItsFields)
{
    TheGame(); // the behaviours take their sub-stacks from the AI manager's pool
    for (const Case& c : kCases) {
        // The caller owns the built behaviour and gives it back with Release once the checks are
        // done. The null check has to stop the test, because the lines after it read through the
        // pointer.
        AIBehavior* b = GameScriptControllers::Build(Described(c.type));
        ASSERT_NE(b, nullptr) << "type " << c.type;
        EXPECT_EQ(b->typeIndex, c.type);
        EXPECT_TRUE(c.carries(*b)) << "type " << c.type;
        b->Release();
    }
}

TEST(GameScriptControllers, ATypeTheScriptNeverBuildsGivesNone)
{
    TheGame();
    // The description is complete apart from its type, so a null result comes from the type and
    // not from an empty field. The values cover a negative number, small ones, 30 and one far out
    // of range.
    for (int32_t type : {-1, 0, 1, 30, 999}) EXPECT_EQ(GameScriptControllers::Build(Described(type)), nullptr) << type;
}

} // namespace scriptbehaviours
