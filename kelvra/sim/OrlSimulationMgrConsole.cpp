// The simulation's developer console commands. They act on the simulation and
// on the local player's soldier (the avatar: the subject's controller). The
// ones that change the game state post a request through the server-only post
// and take effect only on the server; on a client they print their refusal
// and still post, and the post drops the request there.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "foundation/HvConsole.h"
#include "foundation/HvLog.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvTypedValue.h"
#include "data/OrlDataMgr.h"
#include "data/SetupFile.h"
#include "data/MissionFile.h"
#include "sim/ISimSessionRules.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/SetupCoordinates.h"
#include "sim/SimMiniMap.h"
#include "sim/awareness/AwarenessMgr.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/SimHuman.h"
#include "world/HvRoomGeometryStore.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace {

constexpr uint16_t kMsgUnlimitedAmmo = 445;
constexpr uint16_t kMsgRefill = 446;
constexpr uint16_t kMsgKit = 448;
constexpr uint16_t kMsgOutOfAction = 411;
// Used twice for each post: as the message's recipient group and as the role the local player must
// hold for the post to go out. IsServer asks about the same group, so the printed replies and the
// post agree on who the server is.
constexpr uint8_t kGroup = 1;
// Spawn numbers share one range: 0 to 35 match a zone's pointNumber, and 36 to 51 match its
// baseNumber after this base is taken off. Typing 40 looks for baseNumber 4, and the last number,
// 51, for baseNumber 15. The ranges in Spawn's format text are written out by hand and must follow
// any change here.
constexpr int32_t kTeamSpawnBase = 36;
constexpr int32_t kLastSpawn = 51;
constexpr float kLift = 0.01f;
constexpr float kRoofMargin = 2.0f;
constexpr float kGodLift = 50.0f;
constexpr float kWaveVolume = 0.25f;
// Added to the body radius in both of BadTree's tests, the tree spacing and the path point reach.
constexpr float kBodyClearance = 0.05f;
// The "god" effect request's fixed values, in the request's order.
constexpr float kGodEffect[11] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1800000.0f, 1000.0f, 4000.0f, 0.0f, 0.0f, 0.0f};

const char* const kObserverRefusal = "Bah!  Observer mode!";

HvConsole* Console() { return HvConsole::GetInstance(); }
ISimSessionRules* Session() { return ISimSessionRules::Installed(); }
bool IsServer()
{
    const HvGameRulesMgr* rules = HvGameRulesMgr::Existing();
    // With no rules manager the program counts as the server. The answer only picks the reply text
    // in Refill and Kit; whether a request really goes out is decided by the router in ServerPost.
    return !rules || rules->IsLocalPlayerOfGroup(kGroup);
}

// The server-only post: group 1, relation 1, network flag 0.
void ServerPost(HvGameMessage* message)
{
    // Recipients have to be set before the message is posted. The function uses up the caller's
    // reference: the release runs whether or not a router exists, so a caller must not touch the
    // message afterwards.
    message->SetRecipientsRelation1(kGroup);
    if (HvGameMessageMgr* router = HvGameMessageMgr::Existing()) router->PostIfLocalRole(kGroup, message, false);
    message->Release();
}

// Null covers three cases: no simulation, no controller for the subject, and a controller that is
// not a SimHuman. The commands answer all three with their observer mode line, so each must test
// the result before using it.
SimHuman* Avatar()
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    return sim ? dynamic_cast<SimHuman*>(sim->GetSimControllerOf()) : nullptr;
}

// A whole-text number; false for anything else.
bool ParseInt(const char* text, long& out)
{
    // The empty text needs its own test: strtol would stop at once on the terminator, and the
    // check at the end would accept it as 0.
    if (!text || !*text) return false;
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    // Success means the number reached the end of the text, so "12" passes and "12a" fails. The
    // output is written in both cases, here with 12, so callers may use it only after a true
    // result.
    return end && *end == '\0';
}

// Follows the same whole-text rule as ParseInt, with strtof's number forms, so "1e3" reads as
// 1000.
bool ParseFloat(const char* text, float& out)
{
    if (!text || !*text) return false;
    char* end = nullptr;
    out = std::strtof(text, &end);
    return end && *end == '\0';
}

void LogAvatarPlace(SimHuman& avatar)
{
    const HvVector3& p = avatar.currentState.position;
    HvLog::Line("location is ", p.x, " ", p.y, " ", p.z, " room ", avatar.room ? avatar.room->GetName() : HvString());
}

void RequestEffect(const HvVector3& at)
{
    // Without installed session rules the request is silently dropped; the same holds for
    // PlayWave. The effect is always aimed straight up, with the fixed values of kGodEffect.
    if (ISimSessionRules* session = Session()) session->RequestEffect(at, HvVector3(0.0f, 0.0f, 1.0f), kGodEffect);
}

void PlayWave(const char* name)
{
    if (ISimSessionRules* session = Session()) session->PlayWave(name, kWaveVolume);
}

void Ammo(OrlSimulationMgr&, int, char**)
{
    HvGameMessage* m = HvGameMessage::Create(kMsgUnlimitedAmmo);
    // The request carries the wanted state, not a toggle, so the present state is read first. With
    // no session it reads as limited and the request asks for unlimited.
    const bool unlimited = Session() && Session()->IsUnlimitedAmmo();
    m->AddParam(HvBool::Create(!unlimited));
    ServerPost(m);
    const bool now = Session() && Session()->IsUnlimitedAmmo();
    Console()->Printf("Unlimited ammo %s", !now ? "On" : "Off");
}

void Refill(OrlSimulationMgr&, int, char**)
{
    SimHuman* avatar = Avatar();
    if (!avatar) return Console()->Printf("%s", kObserverRefusal);
    HvGameMessage* m = HvGameMessage::Create(kMsgRefill);
    m->AddParam(HvLong::Create(avatar->GetObjectId()));
    ServerPost(m);
    Console()->Printf("%s", IsServer() ? "Inventory replenished" : "Refill command only available to master.");
}

void Kit(OrlSimulationMgr&, int argc, char** argv)
{
    // A missing kit name ends the command without any reply. A given name is passed on as typed,
    // with no check here that such a kit exists.
    if (argc < 2) return;
    SimHuman* avatar = Avatar();
    if (!avatar) return Console()->Printf("%s", kObserverRefusal);
    HvGameMessage* m = HvGameMessage::Create(kMsgKit);
    m->AddParam(HvLong::Create(avatar->GetObjectId()));
    m->AddParam(HvStr::Create(argv[1]));
    ServerPost(m);
    Console()->Printf("%s", IsServer() ? "Changing kit" : "Kit command only available to master.");
}

void Loc(OrlSimulationMgr&, int, char**)
{
    SimHuman* avatar = Avatar();
    if (!avatar) return Console()->Printf("Try that again not in observer mode.");
    LogAvatarPlace(*avatar);
    const HvVector3& p = avatar->currentState.position;
    Console()->Printf("location is %.1f %.1f %.1f ", p.x, p.y, p.z);
}

// Moves the avatar to the point; the success or the level failure lines.
void MoveAvatar(SimHuman& avatar, const HvVector3& p, bool errorPrefix)
{
    // The flag changes only the console wording: Spawn asks for the "Error:" prefix and Teleport
    // does not. The log lines are the same for both.
    if (!avatar.TeleportTo(p)) {
        Console()->Printf(errorPrefix ? "Error: Level not found for: %.1f %.1f %.1f" : "Level not found for: %.1f %.1f %.1f",
                          p.x, p.y, p.z);
        HvLog::Line("*** Level not found for ", p.x, " ", p.y, " ", p.z);
        return;
    }
    Console()->Printf("Teleported avatar to: %.1f %.1f %.1f", p.x, p.y, p.z);
    HvLog::Line("Teleported avatar to ", p.x, " ", p.y, " ", p.z);
}

void Spawn(OrlSimulationMgr& sim, int argc, char** argv)
{
    SimHuman* avatar = Avatar();
    if (!avatar) return Console()->Printf("%s", kObserverRefusal);
    long x = -1;
    // The argument count is tested first, so argv[1] is read only when it exists. The range test
    // also turns away huge numbers, which strtol clamps to the ends of long.
    if (argc != 2 || !ParseInt(argv[1], x) || x < 0 || x > kLastSpawn)
        return Console()->Printf("Format: spawn x (0-35 for solo spawns, 36-51 for team spawns)");
    OrlDataMgr* data = OrlDataMgr::Existing();
    MissionFile* mission = data ? data->GetCurrentMission() : nullptr;
    const SetupFileZoneEntry* zone = nullptr;
    if (mission && mission->loaded) {
        for (const SetupFileZoneEntry& z : mission->GetSetup().zones) {
            // The first zone that matches wins, so the order of the setup's zones decides between
            // duplicates.
            if (x < kTeamSpawnBase ? z.pointNumber == x : z.baseNumber == x - kTeamSpawnBase) {
                zone = &z;
                break;
            }
        }
    }
    if (!zone) return Console()->Printf("No location found");
    const HvVector3 a = SetupToWorld(zone->corner0);
    const HvVector3 b = SetupToWorld(zone->corner1);
    // A type 0 zone spawns at the middle of its two corners, any other type at its first corner.
    // World corners (0, 0, 0) and (10, 4, 0) give (5, 2, 0) for type 0 and (0, 0, 0) otherwise.
    HvVector3 p = zone->type == 0 ? (a + b) * 0.5f : a;
    const HvSimScene* scene = HvSimScene::Get();
    // Chooses between the two failure texts only; the zone's level is handed to PlaceOnFloor
    // either way.
    const bool levelMaps = scene && scene->levelMapValues.Count() > 0;
    if (!sim.PlaceOnFloor(p, zone->level)) {
        Console()->Printf(levelMaps ? "Error: Failed to set height at point with planning level"
                                    : "Error: Failed to set height at point without planning level");
        HvLog::Line("*** Could not set height at ", p.x, " ", p.y, " ", p.z);
        return;
    }
    // The small lift comes after the floor height is found, so the avatar starts just above the
    // floor and not exactly on it.
    p.z += kLift;
    // The turn comes before the move and does not depend on it: the heading changes even when
    // MoveAvatar reports that no level was found.
    avatar->SetHeading(zone->facing);
    MoveAvatar(*avatar, p, true);
}

void Teleport(OrlSimulationMgr& sim, int argc, char** argv)
{
    SimHuman* avatar = Avatar();
    if (!avatar) return Console()->Printf("%s", kObserverRefusal);
    // Logged before the arguments are looked at, so the log holds the place the avatar left, and a
    // malformed command logs it too.
    LogAvatarPlace(*avatar);
    HvVector3 p;
    // argc counts the command name, so 4 means x y z, 3 means x y, and 1 or 2 means a marked
    // place.
    if (argc == 4) {
        if (!ParseFloat(argv[1], p.x) || !ParseFloat(argv[2], p.y) || !ParseFloat(argv[3], p.z))
            return Console()->Printf("format: teleport x y z -OR- teleport x y -OR- teleport (if you have used mark)");
    } else if (argc == 3) {
        if (!ParseFloat(argv[1], p.x) || !ParseFloat(argv[2], p.y))
            return Console()->Printf("format: teleport x y z -OR- teleport x y -OR- teleport (if you have used mark)");
        // With no height typed, the search for the highest floor starts from z = 1000. A failure
        // returns before MoveAvatar, so the avatar stays where it was.
        p.z = 1000.0f;
        if (!sim.DropToHighestFloor(p)) {
            Console()->Printf("Level not found for: %.1f %.1f %.1f", p.x, p.y, p.z);
            HvLog::Line("*** Level not found for ", p.x, " ", p.y, " ", p.z);
            return;
        }
    } else if (argc == 2 || argc == 1) {
        // A single argument selects the second mark whatever its text is: "teleport 2" and
        // "teleport abc" do the same.
        const int32_t which = argc == 2 ? 2 : 1;
        if (!Session() || !Session()->GetMark(which, p))
            return Console()->Printf(which == 2 ? "try marking a place using the 'mark2' command first"
                                                : "try marking a place using the 'mark' command first");
    } else {
        return Console()->Printf("format: teleport x y z -OR- teleport x y -OR- teleport (if you have used mark)");
    }
    MoveAvatar(*avatar, p, false);
}

void ChickenRun(OrlSimulationMgr& sim, int, char**)
{
    // The reply reads the switch back after setting it, so it reports the new state.
    sim.SetChickenRun(!sim.GetChickenRun());
    Console()->Printf("%s", sim.GetChickenRun() ? "Somebody here really loves chicken!"
                                                : "No chicken? Ok. Sandwiches for everyone!");
}

void SquirrelKite(OrlSimulationMgr& sim, int, char**)
{
    // The switch is held as a number: 0 turns on, and any other value turns off.
    sim.SetSquirrelKite(sim.GetKiteSwitch() == 0);
    Console()->Printf("%s", sim.GetKiteSwitch() ? "Lets make a kite out of squirrels and fly it to the moon!" : "THUD!");
}

void Run(OrlSimulationMgr& sim, int, char**)
{
    // The game constants carry no speed-factor default yet: it is 1.0.
    const float normal = 1.0f;
    // Anything at or below normal speed goes to 2.0 and anything above it returns to normal, so a
    // factor of 1.5 set elsewhere becomes 1.0, not 2.0.
    if (normal >= sim.GetSpeedFactor()) {
        sim.SetSpeedFactor(2.0f);
        Console()->Printf("Ondalay!  Ondalay!  Arriba!");
    } else {
        sim.SetSpeedFactor(normal);
        Console()->Printf("Slow and steady wins the race.");
    }
}

void God(OrlSimulationMgr&, int, char**)
{
    SimHuman* avatar = Avatar();
    if (!avatar) return Console()->Printf("%s", kObserverRefusal);
    if (avatar->GetStance() == 2) return Console()->Printf("Why don't you stand up and say that?");
    HvSimRoom* room = avatar->room;
    // An avatar in no room is treated like one indoors. This test also guards the later read of
    // the room's box.
    if (!room || !room->IsOutdoor()) {
        Console()->Printf("Go outside, live a little.");
        PlayWave("qx_bark.wav");
        return;
    }
    Console()->Printf("31 is NOT a power of 2.");
    const HvVector3 at = avatar->currentState.position;
    // The effect is requested at the height the avatar had before being lifted, and it appears in
    // both branches below.
    RequestEffect(at);
    // The ceiling lies 2 below the top of the room's box. With a top of 100 it is 98: an avatar at
    // z 10 rises to 60, one at 60 is held at 98, and one at 99 is already above it and is put out
    // of action instead.
    const float ceiling = room->box.max.z - kRoofMargin;
    if (at.z > ceiling) {
        HvGameMessage* m = HvGameMessage::Create(kMsgOutOfAction);
        m->AddParam(HvLong::Create(avatar->GetObjectId()));
        m->AddParam(HvUChar::Create(7));
        m->AddParam(HvUChar::Create(5));
        m->AddParam(HvFloat3::Create(HvVector3(0.0f, 0.0f, 0.0f)));
        m->AddParam(HvFloat3::Create(HvVector3(0.0f, 0.0f, 1.0f)));
        // The random death motion is drawn here and travels in the message, so whoever receives it
        // gets this one choice and need not draw its own.
        m->AddParam(HvInt::Create(HumanMotion::PickRandomHeadDeathMotion()));
        ServerPost(m);
    } else {
        HvVector3 up = at;
        up.z = at.z + kGodLift < ceiling ? at.z + kGodLift : ceiling;
        // The lift sets the position directly on the local avatar, with no server post, unlike the
        // branch above.
        avatar->SetPosition(up);
    }
    PlayWave("qx_scream.wav");
}

void BadTree(OrlSimulationMgr& sim, int argc, char** argv)
{
    const HvSceneSettings* settings = HvSceneSettings::Get();
    const float body = settings ? settings->bodyRadius : 0.35f;
    // The default gap is two body radii with clearance on each side: with the fallback radius of
    // 0.35 it is 2 * (0.35 + 0.05) = 0.8. An argument that parses replaces it; one that does not
    // is ignored and the default stands.
    float d = 2.0f * (body + kBodyClearance);
    if (argc == 2) {
        float given = 0.0f;
        if (ParseFloat(argv[1], given)) d = given;
    }
    HvLog::Line("*** looking for trees in ", sim.GetCurrentMapName(), " that are within ", d,
                " of other trees and obstacles");
    HvSimScene* scene = HvSimScene::Get();
    int32_t bad = 0, total = 0, places = 0;
    if (scene) {
        for (HvSimRoom* room : scene->rooms) {
            if (!room || !room->IsOutdoor()) continue;
            HvLog::Line("processing room ", room->GetName());
            for (HvSimLevel* level : room->levels) {
                if (!level || !level->geometry) continue;
                for (const HvStaticCylinder& tree : level->geometry->cylinders) {
                    ++total;
                    bool isBad = false;
                    // Spacing is tested first and path points only for trees that pass, so a tree
                    // is counted bad once at most.
                    if (level->CircleOverlaps(tree, d)) {
                        HvLog::Line("+++ bad tree at ", tree.position.x, " ", tree.position.y, " ", tree.position.z);
                        isBad = true;
                    } else {
                        // How near a path point may come to the trunk's centre. A tree of radius
                        // 0.3 with the fallback body gives 0.7, compared squared as 0.49. The
                        // command's argument has no effect on this distance.
                        const float reach = tree.radius + body + kBodyClearance;
                        for (int32_t i = 0; i < level->pathPoints.Count(); ++i) {
                            if ((level->pathPoints[i].position - tree.position).LengthSquared() < reach * reach) {
                                HvLog::Line("+++ bad tree/pathpoint at ", tree.position.x, " ", tree.position.y, " ",
                                            tree.position.z);
                                ++places;
                                isBad = true;
                                // One close path point is enough, so places counts trees and not
                                // path points, and is never larger than bad.
                                break;
                            }
                        }
                    }
                    if (isBad) {
                        ++bad;
                        // Marks the tree in the world with the same effect the god command uses,
                        // so the log entries can be found by eye.
                        RequestEffect(tree.position);
                    }
                }
            }
        }
    }
    // These totals are logged even when there is no scene, and then they are all zero.
    HvLog::Line("=== found ", bad, " bad trees out of ", total);
    HvLog::Line("**** found ", places, " places where trees are too close to pathpoints");
}

using Command = void (*)(OrlSimulationMgr&, int, char**);
struct CommandEntry {
    const char* name;
    Command run;
};
// A command needs two entries: one here, which RunConsoleCommand searches, and a console record
// below that leads to ConsoleHandler. With only the record, the typed command reaches the search
// and finds nothing.
const CommandEntry kCommands[] = {
    {"ammo", Ammo},           {"refill", Refill},         {"kit", Kit}, {"loc", Loc},
    {"spawn", Spawn},         {"teleport", Teleport},     {"chickenrun", ChickenRun},
    {"squirrelkite", SquirrelKite}, {"run", Run},          {"god", God}, {"badtree", BadTree},
};

void ConsoleHandler(void*, int argc, char** argv)
{
    // Does nothing when no simulation exists, and drops the result, so an unmatched name gives no
    // message here.
    if (OrlSimulationMgr* sim = OrlSimulationMgr::Existing()) sim->RunConsoleCommand(argc, argv);
}

// The console's records, one per command, for the whole program.
HvConsoleCmd g_ammo("ammo", ConsoleHandler);
HvConsoleCmd g_refill("refill", ConsoleHandler);
HvConsoleCmd g_kit("kit", ConsoleHandler);
HvConsoleCmd g_loc("loc", ConsoleHandler);
HvConsoleCmd g_spawn("spawn", ConsoleHandler);
HvConsoleCmd g_teleport("teleport", ConsoleHandler);
HvConsoleCmd g_chickenRun("chickenrun", ConsoleHandler);
HvConsoleCmd g_squirrelKite("squirrelkite", ConsoleHandler);
HvConsoleCmd g_run("run", ConsoleHandler);
HvConsoleCmd g_god("god", ConsoleHandler);
HvConsoleCmd g_badTree("badtree", ConsoleHandler);

// Commands the manager's parts answer themselves: the awareness manager's
// alert override and the mini-map's plan dump.
void SetAlertHandler(void*, int argc, char** argv)
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    AwarenessMgr* awareness = sim ? sim->GetAwareness() : nullptr;
    if (!awareness || argc < 1 || !argv) return;
    std::vector<std::string> args;
    // The command name is skipped and a null argument becomes an empty string, which keeps the
    // later arguments in their places.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    awareness->RunConsoleCommand("setAlert", args);
}

void DumpPlanHandler(void*, int, char**)
{
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (SimMiniMap* map = sim ? sim->GetMiniMap() : nullptr) map->RequestPlanDump();
}

// This record and the next have handlers of their own and no entry in kCommands, so
// RunConsoleCommand returns false for their names and ConsoleCommandCount leaves them out.
HvConsoleCmd g_setAlert("setAlert", SetAlertHandler);
HvConsoleCmd g_dumpPlan("DumpPlan", DumpPlanHandler);

} // namespace

// True means that the name was found and its function ran, not that the command succeeded: a spawn
// refused for its format still returns true. False means an empty call or an unknown name.
bool OrlSimulationMgr::RunConsoleCommand(int argc, char** argv)
{
    if (argc < 1 || !argv || !argv[0]) return false;
    for (const CommandEntry& c : kCommands) {
        if (strcasecmp(c.name, argv[0]) == 0) { // the console's names are case-blind
            c.run(*this, argc, argv);
            return true;
        }
    }
    return false;
}

// The count is worked out from the table itself, so it follows when entries are added or removed.
int32_t OrlSimulationMgr::ConsoleCommandCount() { return static_cast<int32_t>(sizeof kCommands / sizeof kCommands[0]); }
