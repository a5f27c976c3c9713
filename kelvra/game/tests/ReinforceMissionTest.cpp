// The reinforcement mission ("mission/reinforce.mis") played headless to its
// scripted end, twice on one seed, and the game's script world acting on it:
// spawning (accepted and refused), the AI controllers by unit and object,
// orders, plan restarts through the AI's plan builder, moving soldiers, and
// the answers the script's functions read; the hostage rescue on the
// compound, won and lost; and the compound's team game, ended by the side
// left standing. Every run is a child process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "LogCapture.h"
#include "PlayerInput.h"
#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehavior.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/behaviours/AINamedWorld.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "data/SetupFileActorEntry.h"
#include "data/SetupFileCompanyEntry.h"
#include "data/SetupFilePlanAction.h"
#include "data/SetupFilePlanEntry.h"
#include "data/SetupFileTeamEntry.h"
#include "foundation/HvRandom.h"
#include "foundation/HvString.h"
#include "foundation/HvFileData.h"
#include "foundation/HvStrMgr.h"
#include "framework/HvGameDirectories.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameRulesMgr.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "foundation/HvWString.h"
#include "multiplayer/OrlGameDirectories.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlRulesMgr.h"
#include "multiplayer/OrlStateMgr.h"
#include "screens/MPPCAfterAction.h"
#include "screens/ScreenText.h"
#include "game/GameScriptWorld.h"
#include "script/IOrlScriptController.h"
#include "script/IOrlScriptWorld.h"
#include "script/OrlScriptMgr.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/ISimMissionScript.h"
#include "scene/animation/OrlMotionMgr.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/MotionNames.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/awareness/AwarenessMgr.h"
#include "sim/human/SimHuman.h"
#include "testing/SampleCompound.h"
#include "ui/game/OrlRootContainer.h"
#include "ui/OrlUIMgr.h"

namespace {

constexpr int32_t kMaxFrames = 3000;

// The spawned company: the script's start blocks run before the
// organisation file is read, so the wave comes first.
int32_t WaveCompany(IOrlScriptWorld& world)
{
    HvString name;
    for (int32_t c = 0; c < world.GetCompanyCount(); ++c)
        if (world.GetCompanyName(c, name) && std::strcmp(name.CStr(), "_Spawned Company") == 0) return c;
    return -1;
}

int32_t Cm(float v) { return int32_t(std::lround(v * 100.0f)); }

struct Outcome {
    int32_t ended = 0, endFrame = -1, endKind = -9, winner = -9;
    int32_t members = -1;
    int32_t objectiveFrame = -1, doorFrame = -1;
    int32_t restarts = 0; // the hold plan's restart behaviour seen at the team's head
    int32_t at[2][3] = {};
    int32_t inGate = 0;
    int32_t wave = -1;
};

Outcome PlayOnce()
{
    Outcome o;
    TheGame();
    MessageRecorder rec;
    rec.Listen({437, 457, 212});
    g_HvRandom.Seed(11);
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\reinforce.mis");
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    HvGameStateMgr* states = HvGameStateMgr::Existing();
    if (!world || !states) return o;
    const int32_t kWave = o.wave = WaveCompany(*world);
    bool atRestart = false;
    for (int32_t f = 0; f < kMaxFrames && !o.ended; ++f) {
        PlayFrame();
        for (const RecordedMessage& m : rec.seen) {
            if (m.id == 437 && o.objectiveFrame < 0) o.objectiveFrame = f;
            if (m.id == 457 && o.doorFrame < 0) o.doorFrame = f;
            if (m.id == 212 && m.longs.size() >= 2) o.endKind = m.longs[0], o.winner = m.longs[1];
        }
        rec.Clear();
        const OrlAIMgr* ai = OrlAIMgr::Existing();
        const AIFireTeamController* team = ai ? ai->GetFireTeam(kWave, 0, 0) : nullptr;
        const AIBehavior* head = team && team->behaviours ? team->behaviours->GetAt(0) : nullptr;
        const bool restarting = head && head->typeIndex == OrlScriptBehaviour::kTeamRestartPlan;
        if (restarting && !atRestart) ++o.restarts;

        atRestart = restarting;
        if (HvGameStateMgr::Level3(states->GetCurrentState()) == 7) o.ended = 1, o.endFrame = f;
    }
    o.members = world->GetMemberCount(kWave, 0, 0);
    int32_t inGate = 0;
    for (int32_t m = 0; m < 2; ++m) {
        OrlScriptMember member;
        float p[3];
        if (!world->GetMember(kWave, 0, 0, m, member) || !world->GetObjectPosition(member.objectId, p)) continue;
        for (int k = 0; k < 3; ++k) o.at[m][k] = Cm(p[k]);

        inGate += p[0] > 21.0f && p[0] < 33.0f && p[1] > 56.0f && p[1] < 72.0f;
    }
    o.inGate = inGate;
    rec.Stop();
    return o;
}

TEST(ReinforceMission, PlaysToItsScriptedEndAlikeOnTwoRunsOfOneSeed)
{
    Outcome a, b;
    ASSERT_TRUE(RunInChild(&PlayOnce, a));
    ASSERT_TRUE(RunInChild(&PlayOnce, b));
    EXPECT_EQ(a.members, 2) << "the wave's two riflemen were spawned in the landing zone";
    ASSERT_EQ(a.ended, 1) << "the mission reached its scripted end";
    EXPECT_EQ(a.endKind, 0) << "an end by company is neither a plain win nor a loss";
    EXPECT_GE(a.wave, 0);
    EXPECT_EQ(a.winner, a.wave) << "the end names the wave's company as the winner";
    EXPECT_GE(a.objectiveFrame, 0) << "the objective was completed on arrival";
    EXPECT_GE(a.doorFrame, 0) << "the script opened the door";
    EXPECT_GE(a.restarts, 1) << "the hold plan restarted itself through the AI's plan builder";
    EXPECT_EQ(a.inGate, 2) << "both riflemen hold the gate";
    // The same seed plays the same mission.
    EXPECT_EQ(a.endFrame, b.endFrame);
    EXPECT_EQ(a.objectiveFrame, b.objectiveFrame);
    EXPECT_EQ(a.doorFrame, b.doorFrame);
    EXPECT_EQ(a.restarts, b.restarts);
    EXPECT_EQ(a.inGate, b.inGate);
    EXPECT_EQ(std::memcmp(a.at, b.at, sizeof a.at), 0) << "the riflemen end where they ended before";
}

// ---- the script world's operations on the mission -----------------------------------------

struct Operations {
    int32_t installed = 0;
    // Spawning.
    int32_t companies = -1;
    int32_t occupiedRefused = -1, occupiedLogged = 0, noFloorRefused = -1, wrongMemberRefused = -1;
    int32_t noTeamRefused = -1, newTeam = -1, newSoldier = -1, newMembers = -1;
    // Controllers.
    int32_t teamFound = 0, members = -1, memberFound = 0, noTeam = 0, noSoldier = 0, noPlatoon = 0;
    int32_t companySoldier = 0, pushedType = -2, endedType = -2, clearedType = -2, delayType = -2;
    // Restarts.
    int32_t builtHold = 0, builtMissing = 1, headAfterBuild = -2;
    int32_t restartRan = -2; // the team's head after its restart behaviour's tick
    // Positions.
    int32_t moved = 0, movedTo[3] = {}, notMovedNoFloor = 1;
    // Answers.
    int32_t planX = -1, planY = -1, plans = -1, door = 0, roomByName = -1, noRoomByName = 0;
    int32_t areaFirstY = -1, winnerNamed = 1;
    // A machine that does not run the simulation (a client).
    int32_t clientSpawns = 1, clientOrders = 1, clientMoves = 1, clientStarts = 1, serverAgain = 0;
};

Operations OperateOnce()
{
    Operations o;
    TheGame();
    g_HvRandom.Seed(3);
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\reinforce.mis");
    for (int32_t t = 0; t < 10; ++t) PlayFrame();
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    o.installed = world && dynamic_cast<GameScriptWorld*>(world) != nullptr;
    if (!world) return o;
    o.companies = world->GetCompanyCount();
    const int32_t kWave = WaveCompany(*world);
    const int32_t kOrganisation = kWave == 0 ? 1 : 0;

    // A soldier asked for where Red 1 stands, and where there is no floor.
    OrlScriptMember red;
    float redAt[3] = {0, 0, 0};
    if (world->GetMember(kOrganisation, 0, 0, 0, red)) world->GetObjectPosition(red.objectId, redAt);
    SetupFileActorEntry actor;
    actor.name = "Late rifleman";
    actor.file = HvFileName("rifleman.atr");
    actor.kit = HvFileName("rifleman.kit");
    actor.hasPosition = 1;
    for (int k = 0; k < 3; ++k) actor.position[k] = redAt[k];
    const int32_t nextMember = world->GetMemberCount(kWave, 0, 0);
    {
        LogCapture log;
        o.occupiedRefused = !world->CreateSoldier(actor, kWave, 0, 0, nextMember, false);
        o.occupiedLogged = LogCapture::Text().find("Late rifleman is not spawned") != std::string::npos;
    }
    actor.position[0] = -5000.0f, actor.position[1] = -5000.0f;
    o.noFloorRefused = !world->CreateSoldier(actor, kWave, 0, 0, nextMember, false);
    // Indices from the script are checked against the organisation.
    actor.position[0] = 40.0f, actor.position[1] = 20.0f, actor.position[2] = 0.0f;
    o.wrongMemberRefused = !world->CreateSoldier(actor, kWave, 0, 0, nextMember + 3, false);
    o.noTeamRefused = !world->CreateSoldier(actor, 7, 0, 0, 0, false);
    // A new fire team in the wave's platoon, with one soldier on open ground.
    SetupFileTeamEntry team;
    team.name = "_Spawned Team";
    const int32_t t = world->GetTeamCount(kWave, 0);
    o.newTeam = world->CreateFireTeam(team, 0, kWave, 0, 1, false) && world->GetTeamCount(kWave, 0) == t + 1;
    o.newSoldier = world->CreateSoldier(actor, kWave, 0, t, 0, false);
    o.newMembers = world->GetMemberCount(kWave, 0, t);

    // Controllers by unit and object.
    IOrlScriptController* wave = world->GetTeamController(kWave, 0, 0);
    o.teamFound = wave != nullptr;
    o.noTeam = world->GetTeamController(kWave, 0, 9) == nullptr;
    o.noPlatoon = world->GetPlatoonController(9, 0) == nullptr;
    o.noSoldier = world->GetSoldierController(999999) == nullptr;
    OrlScriptMember first;
    if (wave && world->GetMember(kWave, 0, 0, 0, first)) {
        o.members = wave->GetMemberCount();
        IOrlScriptController* soldier = world->GetSoldierController(first.objectId);
        o.memberFound = soldier != nullptr && soldier == wave->GetMember(0);
        o.companySoldier = world->FindCompanySoldierController(first.objectId) == soldier;
        // Orders reach the team's stack.
        OrlScriptBehaviour delay;
        delay.type = OrlScriptBehaviour::kDelay;
        delay.number = 30.0f;
        wave->ClearBehaviours();
        o.clearedType = wave->GetCurrentBehaviourType();
        wave->AppendBehaviour(delay);
        o.delayType = wave->GetCurrentBehaviourType();
        OrlScriptBehaviour voice;
        voice.type = OrlScriptBehaviour::kTeamVoice;
        voice.text = "tm1_start1-1.wav";
        wave->PushFrontBehaviour(voice);
        o.pushedType = wave->GetCurrentBehaviourType();
        wave->EndCurrentBehaviour();
        o.endedType = wave->GetCurrentBehaviourType();

        // Moving the soldier: onto open ground, not off the map.
        const float to[3] = {45.0f, 30.0f, 0.05f};
        float now[3] = {0, 0, 0};
        o.moved = world->SetObjectPosition(first.objectId, to) && world->GetObjectPosition(first.objectId, now);
        for (int k = 0; k < 3; ++k) o.movedTo[k] = Cm(now[k]);
        const float nowhere[3] = {-5000.0f, -5000.0f, 0.0f};
        o.notMovedNoFloor = !world->SetObjectPosition(first.objectId, nowhere);
    }
    // The AI's plan builder: a plan of the mission, and one it does not
    // have. Its caller (the restart behaviour) has emptied the stack.
    if (wave) wave->ClearBehaviours();
    if (OrlAIMgr* ai = OrlAIMgr::Existing()) {
        AIFireTeamController* aiTeam = ai->GetFireTeam(kWave, 0, 0);
        o.builtHold = AINamedWorld::Get().BuildTeamPlan(aiTeam, 402);
        const AIBehavior* head = aiTeam && aiTeam->behaviours ? aiTeam->behaviours->GetAt(0) : nullptr;
        o.headAfterBuild = head ? head->typeIndex : -1;
        o.builtMissing = AINamedWorld::Get().BuildTeamPlan(aiTeam, 999);
    }

    // A restart behaviour in the running game: its tick has the AI's plan
    // builder put the hold plan's cover behind it, and then it ends.
    if (IOrlScriptController* team = world->GetTeamController(kWave, 0, 0)) {
        team->ClearBehaviours();
        OrlScriptBehaviour restart;
        restart.type = OrlScriptBehaviour::kTeamRestartPlan;
        restart.planId = 402;
        team->AppendBehaviour(restart);
        PlayFrame();
        if (IOrlScriptController* again = world->GetTeamController(kWave, 0, 0))
            o.restartRan = again->GetCurrentBehaviourType();
    }

    // The plans in world axes: the advance's first point (27, 52) on the ground.
    if (const HvArray<SetupFilePlanEntry>* plans = world->GetPlanList()) {
        o.plans = plans->Count();
        for (SetupFilePlanAction* a : const_cast<HvList<SetupFilePlanAction*>&>((*plans)[0].actions))
            if (a && a->GetType() == 5) {
                const SetupPoint& p = *static_cast<PlanActionPath*>(a)->points.begin();
                o.planX = Cm(p.position[0]), o.planY = Cm(p.position[1]);
                break;
            }
    }
    HvString name;
    o.door = world->FindWorldObjectName(60, name) && std::strcmp(name.CStr(), "3_door01<door>") == 0;
    o.roomByName = world->FindRoomByName("3");
    o.noRoomByName = world->FindRoomByName("no such room") == -1;
    OrlScriptAreaRecord gate;
    if (world->FindAreaRecord(109, gate)) o.areaFirstY = Cm(gate.first[1]);
    // A game of one names no winner.
    o.winnerNamed = world->GetWinnerName(~uint64_t(0), name);

    // As a client sees it: the local player is no member of the server's
    // group, so the script does nothing to the world there.
    if (HvGameRulesMgr* rules = HvGameRulesMgr::Existing()) {
        const uint8_t server = rules->GetLocalPlayer();
        rules->SetLocalPlayer(uint8_t(server + 7));
        SetupFileCompanyEntry company;
        company.name = "_Spawned Company";
        o.clientSpawns = world->CreateCompany(company, 0, 0) || world->GetCompanyCount() != o.companies;
        o.clientOrders = world->GetTeamController(kWave, 0, 0) != nullptr;
        const float to[3] = {45.0f, 35.0f, 0.05f};
        o.clientMoves = first.objectId >= 0 && world->SetObjectPosition(first.objectId, to);
        OrlScriptMgr* script = OrlScriptMgr::Existing();
        if (script && ISimMissionScript::Installed()) {
            script->Reset();
            ISimMissionScript::Installed()->StartScript();
            o.clientStarts = script->IsStarted();
        }
        rules->SetLocalPlayer(server);
        o.serverAgain = world->GetTeamController(kWave, 0, 0) != nullptr;
    }
    return o;
}

TEST(ReinforceMission, TheScriptWorldSpawnsOrdersRestartsAndMovesOnTheSampleMap)
{
    Operations o;
    ASSERT_TRUE(RunInChild(&OperateOnce, o));
    ASSERT_EQ(o.installed, 1);
    EXPECT_EQ(o.companies, 2) << "the organisation's company and the spawned wave";
    EXPECT_EQ(o.occupiedRefused, 1) << "no soldier is spawned into another";
    EXPECT_EQ(o.occupiedLogged, 1) << "a refused spawn says so in the log";
    EXPECT_EQ(o.noFloorRefused, 1) << "no soldier is spawned where there is no floor";
    EXPECT_EQ(o.wrongMemberRefused, 1) << "a member index past the team's next is refused";
    EXPECT_EQ(o.noTeamRefused, 1) << "a company that does not exist gets nothing";
    EXPECT_EQ(o.newTeam, 1);
    EXPECT_EQ(o.newSoldier, 1);
    EXPECT_EQ(o.newMembers, 1);

    EXPECT_EQ(o.teamFound, 1);
    EXPECT_EQ(o.members, 2);
    EXPECT_EQ(o.memberFound, 1) << "the soldier's controller by object is the team's member";
    EXPECT_EQ(o.companySoldier, 1);
    EXPECT_EQ(o.noTeam, 1) << "a team that does not exist is not found";
    EXPECT_EQ(o.noPlatoon, 1);
    EXPECT_EQ(o.noSoldier, 1);
    EXPECT_EQ(o.clearedType, -1);
    EXPECT_EQ(o.delayType, OrlScriptBehaviour::kDelay);
    EXPECT_EQ(o.pushedType, OrlScriptBehaviour::kTeamVoice);
    EXPECT_EQ(o.endedType, OrlScriptBehaviour::kDelay);

    EXPECT_EQ(o.builtHold, 1);
    EXPECT_EQ(o.headAfterBuild, OrlScriptBehaviour::kTeamCover) << "the hold plan's first step";
    EXPECT_EQ(o.builtMissing, 0);
    EXPECT_EQ(o.restartRan, OrlScriptBehaviour::kTeamCover) << "a plan restart in the game runs the plan again";

    EXPECT_EQ(o.moved, 1);
    EXPECT_EQ(o.movedTo[0], 4500);
    EXPECT_EQ(o.movedTo[1], 3000);
    EXPECT_EQ(o.notMovedNoFloor, 1);

    EXPECT_EQ(o.plans, 2);
    EXPECT_EQ(o.planX, 2700);
    EXPECT_EQ(o.planY, 5200) << "the setup's (x, height, y) is answered as world (x, y, z)";
    EXPECT_EQ(o.door, 1) << "the door list's entry names the map's door";
    EXPECT_GE(o.roomByName, 0);
    EXPECT_EQ(o.noRoomByName, 1);
    EXPECT_EQ(o.areaFirstY, 5600);
    EXPECT_EQ(o.winnerNamed, 0);

    EXPECT_EQ(o.clientSpawns, 0) << "a client spawns nothing";
    EXPECT_EQ(o.clientOrders, 0) << "a client orders no controller";
    EXPECT_EQ(o.clientMoves, 0) << "a client moves nothing";
    EXPECT_EQ(o.clientStarts, 0) << "a client does not run the script's start blocks";
    EXPECT_EQ(o.serverAgain, 1);
}

} // namespace

// ---- the hostage rescue on the compound --------------------------------------------------
//
// The hostage rescue on the compound ("mission/compound_rescue.mis") played
// headless in a child process: the script makes the two hostages in the small
// building hostages, they stay held while their guards live, a soldier of the
// player's team who walks into them frees them and they follow him; once both
// stand in the evacuation point (the mission's rescue zone) the mission is
// won, and it is lost when a hostage dies.

namespace compoundrescue {

constexpr int32_t kMaxFrames = 3000;
constexpr int32_t kForward = 1; // the game bindings' walk forward
constexpr float kPi = 3.14159265f;

// The hostage's state (0 new, 1 held, 2 free, 3 following, 4 delivered), or
// -1 when its current behaviour is not the hostage's.
int32_t HostageState(int32_t objectId)
{
    const OrlAIMgr* ai = OrlAIMgr::Existing();
    const AISoldierController* s = ai && objectId >= 0 ? ai->GetSoldierController(uint32_t(objectId)) : nullptr;
    const AIBehavior* b = s ? s->CurrentBehaviour() : nullptr;
    if (!b || b->typeIndex != HostageBehavior::kTypeIndex) return -1;
    return static_cast<const HostageBehavior*>(b)->state;
}

// Kills the soldier as the script's KillActor does (message 411).
void Kill(int32_t objectId)
{
    HvGameMessage* m = HvGameMessage::Create(411);
    m->AddParam(HvLong::Create(objectId));
    m->AddParam(HvUChar::Create(uint8_t(7)));
    m->AddParam(HvUChar::Create(uint8_t(3)));
    for (const HvVector3& f : {HvVector3(0, 0, 0), HvVector3(1, 0, 0)}) {
        HvFloat3* v = HvFloat3::Create();
        v->Set(f);
        m->AddParam(v);
    }
    m->AddParam(HvInt::Create(0));
    m->SetRecipients(HvGameMessage::PlayerMask(1, 1));
    HvGameMessageMgr::Existing()->PostIfLocalRole(1, m, false);
    m->Release();
}

float Flat(const HvVector3& d) { return std::sqrt(d.x * d.x + d.y * d.y); }

bool InZone(IOrlScriptWorld& world, int32_t objectId)
{
    float p[3];
    return world.GetObjectPosition(objectId, p) && p[0] >= 60 && p[0] <= 68 && p[1] >= 27 && p[1] <= 36;
}

// The held motion the hostage's human is asked to play (0: none).
uint32_t HeldMotion(int32_t objectId)
{
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    const auto* h = objects && objectId >= 0 ? dynamic_cast<SimHuman*>(objects->GetGameObject(objectId)) : nullptr;
    return h ? h->requestedMotionB : 0;
}

// Both of the human's hands over his head, as his body stands now.
bool HandsOverHead(int32_t objectId)
{
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    auto* h = objects && objectId >= 0 ? dynamic_cast<SimHuman*>(objects->GetGameObject(objectId)) : nullptr;
    if (!h || !h->motion || !h->motion->motionMgr) return false;
    HvVector3 head, left, right;
    HvQuaternion q;
    OrlMotionMgr& mgr = *h->motion->motionMgr;
    return mgr.GetBoneWorldTransform(HvString("Head"), head, q) && mgr.GetBoneWorldTransform(HvString("LHand"), left, q) &&
           mgr.GetBoneWorldTransform(HvString("RHand"), right, q) && left.z > head.z && right.z > head.z;
}

struct Rescue {
    int32_t loaded = 0, hostages = 0;
    int32_t heldWhileGuarded = 0; // both hostages held (state 1) while their guards lived
    uint32_t heldMotion[2] = {};  // what each plays while held
    uint32_t followingMotion[2] = {9, 9}; // and once following
    int32_t handsUp = 0;          // held hostages with both hands over the head
    int32_t followFrame = -1;     // both following the player
    int32_t ended = 0, endKind = -9, endFrame = -1;
    int32_t inZone = 0;
};

// killHostage: a hostage is shot once the guards are down, instead of the rescue.
Rescue PlayOnce(bool killHostage)
{
    Rescue o;
    TheGame();
    MessageRecorder rec;
    rec.Listen({212});
    g_HvRandom.Seed(5);
    UseFixedStepClock();
    dinput::ScriptedInput::Clear();
    LoadMissionWithOrganisation("mission\\compound_rescue.mis", "mission\\volunteers.toe");
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    HvGameStateMgr* states = HvGameStateMgr::Existing();
    if (!world || !states || !OrlAIMgr::Existing()) return o;
    for (int32_t f = 0; f < 60; ++f) PlayFrame();
    const int32_t hostages[2] = {world->FindObjectByName("Hostage 1"), world->FindObjectByName("Hostage 2")};
    const int32_t guards[2] = {world->FindObjectByName("Guard 1"), world->FindObjectByName("Guard 2")};
    SimHuman* player = gametest::PlayersSoldier();
    o.loaded = hostages[0] >= 0 && hostages[1] >= 0 && guards[0] >= 0 && guards[1] >= 0 && player;
    if (!o.loaded) return o;
    o.hostages = (HostageState(hostages[0]) >= 0) + (HostageState(hostages[1]) >= 0);
    o.heldWhileGuarded = HostageState(hostages[0]) == 1 && HostageState(hostages[1]) == 1;
    for (int k = 0; k < 2; ++k) o.heldMotion[k] = HeldMotion(hostages[k]);
    for (int k = 0; k < 2; ++k) o.handsUp += HandsOverHead(hostages[k]);
    // The guards and the house team fall: the rescue is not to wait on a fight.
    for (int32_t g : guards) Kill(g);
    for (const char* name : {"House 1", "House 2", "House 3", "House 4"}) Kill(world->FindObjectByName(name));
    if (killHostage) Kill(hostages[0]);
    // The player stands at the back of the small building facing its door
    // and walks through the two hostages, out of the door and into the
    // evacuation point; they follow him on his trail.
    if (!player->TeleportTo(HvVector3(64, 16.2f, 0))) return o;
    player->SetHeading(kPi / 2.0f);
    const int32_t forward = gametest::KeyOf(kForward);
    bool walking = false;
    // He steers for the middle of the doorway, then straight on.
    const HvVector3 route[] = {HvVector3(64, 19.5f, 0), HvVector3(64, 24.5f, 0), HvVector3(64, 34, 0)};
    size_t leg = 0;
    for (int32_t f = 0; f < kMaxFrames && !o.ended; ++f) {
        const HvVector3 at = *player->GetWorldPosition();
        while (leg < 3 && Flat(route[leg] - at) < 0.3f) ++leg;
        if (leg < 3) player->SetHeading(std::atan2(route[leg].y - at.y, route[leg].x - at.x));
        const bool walk = leg < 3;
        if (walk != walking) gametest::Press(forward, walking = walk);
        PlayFrame();
        for (const RecordedMessage& m : rec.seen)
            if (m.id == 212 && !m.longs.empty()) o.endKind = m.longs[0];
        rec.Clear();
        if (o.followFrame < 0 && HostageState(hostages[0]) == 3 && HostageState(hostages[1]) == 3) {
            o.followFrame = f;
            for (int k = 0; k < 2; ++k) o.followingMotion[k] = HeldMotion(hostages[k]);
        }
        if (HvGameStateMgr::Level3(states->GetCurrentState()) == 7) o.ended = 1, o.endFrame = f;
    }
    if (walking) gametest::Press(forward, false);
    o.inZone = InZone(*world, hostages[0]) + InZone(*world, hostages[1]);
    rec.Stop();
    return o;
}

TEST(CompoundRescue, TheHostagesFollowTheirRescuerToTheEvacuationPointAndTheMissionIsWon)
{
    Rescue r;
    ASSERT_TRUE(RunInChild([] { return PlayOnce(false); }, r));
    ASSERT_EQ(r.loaded, 1) << "the hostages, their guards and the player are in the mission";
    EXPECT_EQ(r.hostages, 2) << "the script made both hostages";
    EXPECT_EQ(r.heldWhileGuarded, 1) << "held while their guards stand in their building";
    for (int k = 0; k < 2; ++k) {
        // Held, each kneels with his hands up (the surrendering ambient
        // animation's held motion); following, he plays it no more.
        EXPECT_STREQ(MotionName(int32_t(r.heldMotion[k])), "2413_tca_sur_idle") << k;
        EXPECT_EQ(r.followingMotion[k], 0u) << k;
    }
    EXPECT_EQ(r.handsUp, 2) << "both held hostages hold their hands over their heads";
    EXPECT_GE(r.followFrame, 0) << "the player walked into them and both follow him";
    ASSERT_EQ(r.ended, 1) << "the mission ended";
    EXPECT_EQ(r.endKind, 1) << "won";
    EXPECT_EQ(r.inZone, 2) << "both hostages stand in the evacuation point";
}

TEST(CompoundRescue, AHostageKilledLosesTheMission)
{
    Rescue r;
    ASSERT_TRUE(RunInChild([] { return PlayOnce(true); }, r));
    ASSERT_EQ(r.loaded, 1);
    ASSERT_EQ(r.ended, 1);
    EXPECT_EQ(r.endKind, 2) << "lost";
}

} // namespace compoundrescue

// ---- the start of the compound's missions ----------------------------------------------
//
// The assault and the rescue, left alone from their start for 20 s of game
// time, headless in a child process: the player inserts with the attackers in
// the south-west corner, and no defender stands where he sees them (nor they
// him): none of either side has the other in sight, no shot is fired, and the
// player stands unhurt, free to move and fire when he chooses.

namespace compoundstart {

constexpr int32_t kFrames = 20000 / int32_t(kFixedStepMs);

struct Start {
    int32_t loaded = 0, attackers = 0, defenders = 0;
    int32_t sightings = 0;    // frames x pairs of an attacker and a defender, one in the other's sight
    int32_t firstSighting = -1; // the frame of the first
    int32_t shots = 0;        // 414
    int32_t playerDown = 0, playerWounds = -1;
};

Start PlayOnce(const char* mission, const char* organisation)
{
    Start o;
    TheGame();
    MessageRecorder rec;
    rec.Listen({414});
    UseFixedStepClock();
    dinput::ScriptedInput::Clear();
    LoadMissionWithOrganisation(mission, organisation);
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    SimHuman* player = gametest::PlayersSoldier();
    AwarenessMgr* awareness = sim ? sim->GetAwareness() : nullptr;
    if (!sim || !world || !player || !awareness) return o;
    // The hostages are on the attackers' side but fight no one: they are left out.
    const int32_t hostages[2] = {world->FindObjectByName("Hostage 1"), world->FindObjectByName("Hostage 2")};
    const int32_t side = player->index;
    std::vector<SimHuman*> attackers, defenders;
    IOrlSimController* tail = sim->GetListTail();
    for (IOrlSimController* c = sim->GetListHead()->GetNextObject(); c && c != tail; c = c->GetNextObject()) {
        auto* h = dynamic_cast<SimHuman*>(c);
        if (!h || h->GetObjectId() == hostages[0] || h->GetObjectId() == hostages[1]) continue;
        (h->index == side ? attackers : defenders).push_back(h);
    }
    o.loaded = sim->IsMapLoaded() ? 1 : 0;
    o.attackers = int32_t(attackers.size()), o.defenders = int32_t(defenders.size());
    const auto inSight = [awareness](SimHuman* a, SimHuman* b) {
        const AwarenessContact* c = awareness->FindContact(a, b->GetObjectId());
        return c && c->State() == AwarenessContact::kInSight;
    };
    for (int32_t f = 0; f < kFrames; ++f) {
        PlayFrame();
        for (SimHuman* a : attackers)
            for (SimHuman* d : defenders)
                if (inSight(a, d) || inSight(d, a)) {
                    ++o.sightings;
                    if (o.firstSighting < 0) o.firstSighting = f;
                }
    }
    for (const RecordedMessage& m : rec.seen) o.shots += m.id == 414 ? 1 : 0;
    rec.Stop();
    o.playerDown = player->currentState.IsDead() ? 1 : 0;
    o.playerWounds = player->woundCount;
    return o;
}

struct Case {
    const char* name;
    const char* mission;
    const char* organisation;
    int32_t defenders;
};

class CompoundStart : public ::testing::TestWithParam<Case> {};

TEST_P(CompoundStart, NoDefenderSeesTheInsertionAndThePlayerStandsUnhurtAfter20Seconds)
{
    const Case c = GetParam();
    Start s;
    ASSERT_TRUE(RunInChild([c] { return PlayOnce(c.mission, c.organisation); }, s));
    ASSERT_EQ(s.loaded, 1);
    EXPECT_GE(s.attackers, 2) << "the player and his side";
    EXPECT_EQ(s.defenders, c.defenders);
    EXPECT_EQ(s.sightings, 0) << "an attacker and a defender saw each other from frame " << s.firstSighting;
    EXPECT_EQ(s.shots, 0);
    EXPECT_EQ(s.playerDown, 0);
    EXPECT_EQ(s.playerWounds, 0);
}

INSTANTIATE_TEST_SUITE_P(Missions, CompoundStart,
                         ::testing::Values(Case{"Assault", "mission\\compound_assault.mis", "mission\\training.toe", 8},
                                           Case{"Rescue", "mission\\compound_rescue.mis", "mission\\volunteers.toe", 6}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace compoundstart

// ---- the team game on the compound ------------------------------------------------------
//
// The compound's team game ("mission/compound_team.mis") played headless to
// its end in a child process, with two sides written as a team game writes
// its companies' organisation files ("_Red Team" with the player, then
// "_Blue Team" loaded company only, as 118 loads each team's file): its
// script ends the game once one side is left, that side's company winning
// (213 won to its players, lost to the others, then 212 naming it), and the
// multiplayer after-action page reads that company as the winner.

namespace compoundteam {

constexpr int32_t kMaxFrames = 600;

struct TeamGame {
    int32_t loaded = 0;
    int32_t endedWithOneDown = 0; // the game ended while both sides still stood
    int32_t ended = 0;
    int32_t result213 = -9;       // what 213 told the local player
    int32_t endKind = -9, winner = -9; // message 212
    char winnerName[32] = {};     // the winning company's name
    int32_t rulesCode = -9, rulesDetail = -9;
    int32_t pageWinner = -9, pageGameType = -9, pageLocalInWinner = -1, pageTeams = -1;
    char outcome[96] = {};        // the page's outcome line
};

void Copy(char* to, size_t size, const std::string& from)
{
    std::strncpy(to, from.c_str(), size - 1);
    to[size - 1] = 0;
}

// A side's organisation file in the folder the team game writes them to.
HvString WriteSide(int side)
{
    const auto* folders = dynamic_cast<const OrlGameDirectories*>(OrlStateMgr::Existing()->GetDirectories());
    HvString path = folders ? folders->GetTempFolder() : HvString();
    path += side == 0 ? "\\Red_Avatar.toe" : "\\Blue_Avatar.toe";
    CreateDirectoryPath(path);
    HvFileData* finder = HvFileData::Get();
    if (std::ostream* out = finder->OpenWriteText(path)) *out << sample::CompoundSideOrganisation(side);
    finder->CloseStreams(path);
    return path;
}

// Loads the team game with both sides, the player's first (118 loads the
// second side's file, company only).
void LoadBothSides()
{
    const HvString red = WriteSide(0), blue = WriteSide(1);
    g_HvRandom.Seed(3);
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\compound_team.mis", red.CStr());
    HvGameMessage* second = HvGameMessage::Create(118);
    second->AddParam(HvStr::Create(blue));
    second->AddParam(HvBool::Create(true));
    HvGameMessageMgr::Existing()->PostAndRelease(second);
    FlushMessages();
}

// The multiplayer after-action page, shown: the winner and the outcome it reads.
void ReadAfterActionPage(TeamGame& o)
{
    OrlUIMgr* ui = OrlUIMgr::Existing();
    OrlRootContainer* root = ui ? ui->GetRootContainer() : nullptr;
    auto* page = root ? dynamic_cast<MPPCAfterAction*>(root->FindComponent("MPAFTER_ACTION")) : nullptr;
    if (!page) return;
    OpenScreen(*root, u"MPAFTER_ACTION");
    o.pageWinner = page->facts.winner;
    o.pageGameType = page->facts.gameType;
    o.pageLocalInWinner = page->facts.localInWinner;
    o.pageTeams = int32_t(page->facts.teams.size());
    HvComponent* box = page->FindComponent("STATUS_BOX");
    HvComponent* status = box && box->AsContainer() ? box->AsContainer()->FindComponent("WINSTATUS") : nullptr;
    const HvWString text = status ? ScreenText::Get(status) : HvWString(u"");
    std::string line;
    for (uint32_t i = 0; i < text.Length(); ++i) line += char(text[i]);
    Copy(o.outcome, sizeof o.outcome, line);
}

// fallen: the side whose two soldiers go down ("Blue": the player's side wins).
TeamGame PlayOnce(const char* fallen)
{
    TeamGame o;
    TheGame();
    MessageRecorder rec;
    rec.Listen({212, 213});
    LoadBothSides();
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    HvGameStateMgr* states = HvGameStateMgr::Existing();
    auto* rules = dynamic_cast<OrlRulesMgr*>(HvGameRulesMgr::Existing());
    if (!world || !states || !rules) return o;
    for (int32_t f = 0; f < 30; ++f) PlayFrame();
    const std::string side(fallen);
    const int32_t down[2] = {world->FindObjectByName((side + " 1").c_str()),
                             world->FindObjectByName((side + " 2").c_str())};
    o.loaded = down[0] >= 0 && down[1] >= 0 && world->GetCompanyCount() == 2;
    if (!o.loaded) return o;
    // One of the side falls: the game goes on.
    compoundrescue::Kill(down[0]);
    for (int32_t f = 0; f < 240; ++f) PlayFrame();
    o.endedWithOneDown = HvGameStateMgr::Level3(states->GetCurrentState()) == 7;
    compoundrescue::Kill(down[1]);
    for (int32_t f = 0; f < kMaxFrames && !o.ended; ++f) {
        PlayFrame();
        if (HvGameStateMgr::Level3(states->GetCurrentState()) == 7) o.ended = 1;
    }
    for (const RecordedMessage& m : rec.seen) {
        if (m.id == 213 && !m.longs.empty()) o.result213 = m.longs[0];
        if (m.id == 212 && m.longs.size() >= 2) o.endKind = m.longs[0], o.winner = m.longs[1];
    }
    rec.Stop();
    HvString name;
    if (o.winner >= 0 && world->GetCompanyName(o.winner, name)) Copy(o.winnerName, sizeof o.winnerName, name.CStr());
    o.rulesCode = rules->GetResultCode();
    o.rulesDetail = rules->GetResultDetail();
    ReadAfterActionPage(o);
    return o;
}

TEST(CompoundTeamGame, TheSideLeftStandingWinsAndThePageNamesIt)
{
    struct Case {
        const char* fallen;
        const char* winner;
        int32_t localResult; // the player is on red
        const char* outcome;
    } cases[] = {{"Blue", "_Red Team", 1, "Victory"}, {"Red", "_Blue Team", 2, "Defeat: eliminated"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fallen);
        TeamGame g;
        ASSERT_TRUE(RunInChild([&] { return PlayOnce(c.fallen); }, g));
        ASSERT_EQ(g.loaded, 1) << "both sides stand on the compound";
        EXPECT_EQ(g.endedWithOneDown, 0) << "a side with a soldier left has not lost";
        ASSERT_EQ(g.ended, 1) << "the game ended when the side was down";
        EXPECT_EQ(g.result213, c.localResult) << "213 to the player's side";
        EXPECT_STREQ(g.winnerName, c.winner) << "212 names the side left as the winning company";
        EXPECT_EQ(g.endKind, 0) << "the end kind stays as it was (the winner decides)";
        EXPECT_EQ(g.rulesDetail, g.winner) << "the rules hold the winning company";
        EXPECT_EQ(g.rulesCode, c.localResult) << "213's code is locked";
        EXPECT_EQ(g.pageGameType, 4) << "a team game";
        EXPECT_EQ(g.pageTeams, 2);
        EXPECT_EQ(g.pageWinner, g.winner) << "the page takes the winner from the rules";
        EXPECT_EQ(g.pageLocalInWinner, c.localResult == 1);
        EXPECT_NE(std::string(g.outcome).find(c.outcome), std::string::npos) << g.outcome;
    }
}

// The same game played to the game time limit with both sides standing: the
// rules end it with no winner (505 "time is up" to everyone, then 212 with
// end kind 0 and no winning company, no 213), and the after-action page
// shows no result, the text of a game nobody won.
struct TimeLimitGame {
    int32_t multiplayer = 0, ended = 0, endFrame = -1;
    uint32_t announced = 0; // 505's text id
    char announcedText[48] = {}; // and its text
    int32_t count505 = 0, count212 = 0, count213 = 0;
    int32_t endKind = -9, winner = -9;
    TeamGame page;
};

constexpr float kTimeLimit = 4.0f;

TimeLimitGame PlayToTheTimeLimit()
{
    TimeLimitGame o;
    TheGame();
    MessageRecorder rec;
    rec.Listen({212, 213, 505});
    LoadBothSides();
    for (int32_t f = 0; f < 30; ++f) PlayFrame();
    // Played as a multiplayer game from here, with a short game time limit
    // (in force in a multiplayer game only).
    EnterState(0x06021A00);
    if (OrlStateMgr* state = OrlStateMgr::Existing())
        if (OrlGameInfo* info = state->GetGameInfo()) info->gameTimeLimit = kTimeLimit;
    HvGameStateMgr* states = HvGameStateMgr::Existing();
    auto* rules = dynamic_cast<OrlRulesMgr*>(HvGameRulesMgr::Existing());
    if (!states || !rules) return o;
    o.multiplayer = states->IsLevel2_2or3() && HvGameStateMgr::Level3(states->GetCurrentState()) == 6;
    for (int32_t f = 0; f < kMaxFrames && !o.ended; ++f) {
        PlayFrame();
        if (HvGameStateMgr::Level3(states->GetCurrentState()) == 7) o.ended = 1, o.endFrame = f;
    }
    for (const RecordedMessage& m : rec.seen) {
        if (m.id == 505 && !m.longs.empty()) ++o.count505, o.announced = uint32_t(m.longs[0]);
        if (m.id == 213) ++o.count213;
        if (m.id == 212 && m.longs.size() >= 2) ++o.count212, o.endKind = m.longs[0], o.winner = m.longs[1];
    }
    rec.Stop();
    if (HvStrMgr* strings = HvStrMgr::Get()) {
        const HvWString text = strings->GetText(o.announced);
        std::string line;
        for (uint32_t i = 0; i < text.Length(); ++i) line += char(text[i]);
        Copy(o.announcedText, sizeof o.announcedText, line);
    }
    o.page.rulesCode = rules->GetResultCode();
    o.page.rulesDetail = rules->GetResultDetail();
    ReadAfterActionPage(o.page);
    return o;
}

TEST(CompoundTeamGame, TheTimeLimitEndsItWithNoWinner)
{
    TimeLimitGame g;
    ASSERT_TRUE(RunInChild([] { return PlayToTheTimeLimit(); }, g));
    ASSERT_EQ(g.multiplayer, 1) << "a multiplayer game in play";
    ASSERT_EQ(g.ended, 1) << "the game ended at its time limit";
    // The limit passes after 4 s; the end comes 3 s later.
    const int32_t expected = int32_t((kTimeLimit + 3.0f) * 1000.0f / float(kFixedStepMs));
    EXPECT_NEAR(g.endFrame, expected, 40);
    EXPECT_EQ(g.count505, 1);
    EXPECT_EQ(g.announced, 0x2600183u) << "the time limit's announcement";
    EXPECT_STREQ(g.announcedText, "Time is up");
    EXPECT_EQ(g.count213, 0) << "nobody's result is locked";
    ASSERT_EQ(g.count212, 1);
    EXPECT_EQ(g.endKind, 0) << "neither won nor lost";
    EXPECT_EQ(g.winner, -1) << "no winning company";
    EXPECT_EQ(g.page.rulesCode, 0);
    EXPECT_EQ(g.page.rulesDetail, -1);
    EXPECT_EQ(g.page.pageGameType, 4) << "a team game";
    EXPECT_EQ(g.page.pageTeams, 2);
    EXPECT_EQ(g.page.pageWinner, -1);
    EXPECT_EQ(g.page.pageLocalInWinner, 0);
    EXPECT_NE(std::string(g.page.outcome).find("No result"), std::string::npos) << g.page.outcome;
}

} // namespace compoundteam

// ---- a soldier giving up on his own -------------------------------------------------------

namespace givingup {

// A soldier of an AI team (a guard of the compound's hostage rescue) left
// with no weapon gives up on his own: the AI sets his flag, asks for the
// human's state flag and tells his body, whose motion layer then plays a
// surrender motion (hands over the head); his armed team-mate fights on.
struct GivingUp {
    int32_t loaded = 0;
    int32_t aiSurrendered[2] = {-1, -1}, bodyAsked[2] = {-1, -1}, bodySurrendered[2] = {-1, -1};
    int32_t handsUp[2] = {-1, -1}, stateFlag[2] = {-1, -1};
};

GivingUp PlayUnarmed()
{
    GivingUp o;
    TheGame();
    g_HvRandom.Seed(3);
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\compound_rescue.mis", "mission\\volunteers.toe");
    for (int32_t f = 0; f < 30; ++f) PlayFrame();
    IOrlScriptWorld* world = IOrlScriptWorld::Existing();
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    const OrlAIMgr* ai = OrlAIMgr::Existing();
    if (!world || !objects || !ai) return o;
    const int32_t ids[2] = {world->FindObjectByName("Guard 1"), world->FindObjectByName("Guard 2")};
    SimHuman* humans[2] = {};
    for (int k = 0; k < 2; ++k)
        humans[k] = ids[k] >= 0 ? dynamic_cast<SimHuman*>(objects->GetGameObject(ids[k])) : nullptr;
    o.loaded = humans[0] && humans[1] && ai->GetSoldierController(uint32_t(ids[0])) &&
               ai->GetSoldierController(uint32_t(ids[1]));
    if (!o.loaded) return o;
    humans[0]->GetInventory()->Clear(); // the first has nothing left to fight with
    // Long enough for the surrender motion to have ended and the team to
    // have looked about.
    for (int32_t f = 0; f < 150; ++f) PlayFrame();
    for (int k = 0; k < 2; ++k) {
        const AISoldierController* s = ai->GetSoldierController(uint32_t(ids[k]));
        o.aiSurrendered[k] = s && s->surrendered;
        o.bodyAsked[k] = humans[k]->surrenderRequested;
        o.bodySurrendered[k] = humans[k]->motion ? humans[k]->motion->surrendered : -1;
        o.handsUp[k] = compoundrescue::HandsOverHead(ids[k]);
        o.stateFlag[k] = humans[k]->currentState.stateFlag;
    }
    return o;
}

TEST(CompoundGuards, AGuardWithNoWeaponGivesUpAndHisBodySurrenders)
{
    GivingUp g;
    ASSERT_TRUE(RunInChild([] { return PlayUnarmed(); }, g));
    ASSERT_EQ(g.loaded, 1);
    const char* who[2] = {"unarmed", "armed"};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(who[k]);
        const int32_t gaveUp = k == 0;
        EXPECT_EQ(g.aiSurrendered[k], gaveUp) << "the AI's own flag";
        EXPECT_EQ(g.bodyAsked[k], gaveUp) << "the body is told";
        EXPECT_EQ(g.bodySurrendered[k], gaveUp) << "the motion layer plays a surrender motion";
        EXPECT_EQ(g.handsUp[k], gaveUp) << "both hands over the head";
        EXPECT_EQ(g.stateFlag[k], gaveUp) << "the human's state flag";
    }
}

} // namespace givingup
