// The sample mission's force in the running game, headless: after the yard
// mission loads with the sample organisation, the AI manager holds the
// company, platoon, fire teams and a controller for every soldier, each
// soldier holds the kit of its actor entry, and every soldier has the sample
// character's skeleton. Run in a child process, as
// the fight test does, so the other tests of this program keep their state.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "ai/OrlAIMgr.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AIVehicleController.h"
#include "data/ActorFile.h"
#include "data/InventoryItem.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvRandom.h"
#include "multiplayer/OrlNetworkMgr.h"
#include "sim/awareness/AwarenessMgr.h"
#include "framework/HvClock.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "scene/animation/OrlMotionMgr.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/ISimHumanTeams.h"
#include "sim/human/SimHuman.h"

namespace {

struct Forces {
    int32_t loaded = 0;
    int32_t companies = 0, platoons = 0, teams = 0;
    int32_t controllers = 0;      // soldier controllers
    int32_t controllersBound = 0; // whose object id names a soldier with that controller's name
    int32_t samePlace = 0;        // whose soldier holds the controller's company, platoon, team and member
    int32_t humans = 0;
    int32_t armed = 0;        // slot 0 holds the kit's rifle, slot 2 its grenades
    int32_t holdingSlot0 = 0; // the selected item is slot 0
    int32_t skeletons = 0;    // the actor's character loaded: its bones are there
};

uint32_t g_nowMs = 1000;
uint32_t FixedTimer() { return g_nowMs; }

// The yard mission with the training organisation, on the fixed timer.
void StartYardMission(OrlSimulationMgr& sim, HvClock& clock)
{
    clock.SetTimer(&FixedTimer);
    EnterState(0x06011A00);
    sim.SetCommandLineTOE(HvString("mission\\training.toe"));
    HvGameMessage* load = HvGameMessage::Create(116);
    load->AddParam(HvStr::Create(HvString("mission\\yard.mis")));
    HvGameMessageMgr::Existing()->PostAndRelease(load);
    FlushMessages();
}

Forces LoadOnce()
{
    Forces out;
    OrlGameMgr& game = TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlAIMgr* ai = OrlAIMgr::Existing();
    HvClock* clock = HvClock::Existing();
    OrlDataMgr* data = OrlDataMgr::Existing();
    if (!sim || !ai || !clock || !data) return out;
    g_HvRandom.Seed(3);
    StartYardMission(*sim, *clock);
    for (int32_t t = 0; t < 10; ++t) {
        g_nowMs += 33;
        game.Update();
    }
    out.loaded = sim->IsMapLoaded() ? 1 : 0;
    out.companies = ai->GetCompanyCount();
    const uint16_t rifle = data->FindGunIndex(HvString("m16.gun"));
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    for (int32_t c = 0; c < ai->GetCompanyCount(); ++c) {
        AICompanyController* company = ai->GetCompany(c);
        for (int32_t p = 0; company && p < company->GetPlatoonCount(); ++p) {
            ++out.platoons;
            AIPlatoonController* platoon = company->GetPlatoon(p);
            for (int32_t t = 0; t < platoon->GetFireTeamCount(); ++t) {
                ++out.teams;
                AIFireTeamController* team = platoon->GetFireTeam(t);
                for (int32_t m = 0; m < int32_t(team->members.size()); ++m) {
                    AISoldierController* s = team->members[size_t(m)];
                    ++out.controllers;
                    auto* h = objects ? dynamic_cast<SimHuman*>(objects->GetGameObject(int32_t(s->humanId))) : nullptr;
                    if (h && h->name == s->name) ++out.controllersBound;
                    if (h && h->GetCompanyIndex() == c && h->GetPlatoon() == p && h->GetFireTeam() == t &&
                        h->GetTeamMember() == m && ai->GetSoldierControllerOfHuman(h) == s)
                        ++out.samePlace;
                }
            }
        }
    }
    IOrlSimController* tail = sim->GetListTail();
    for (IOrlSimController* c = sim->GetListHead()->GetNextObject(); c && c != tail; c = c->GetNextObject()) {
        auto* h = dynamic_cast<SimHuman*>(c);
        if (!h) continue;
        ++out.humans;
        const auto* gun = dynamic_cast<const FirearmItem*>(h->GetInventoryItem(0));
        const auto* grenades = dynamic_cast<const ThrownItem*>(h->GetInventoryItem(2));
        if (gun && gun->GetCatalogueId() == rifle && gun->GetMagazineCount() == 6 && grenades) ++out.armed;
        if (h->currentState.itemIndex == 0) ++out.holdingSlot0;
        if (h->motion && h->motion->motionMgr && h->motion->motionMgr->GetBoneCount() > 0) ++out.skeletons;
    }
    return out;
}

bool LoadInChild(Forces& out)
{
    return RunInChild([&] { return LoadOnce(); }, out);
}

TEST(MissionForces, TheSampleForceHasItsAIControllersAndItsKit)
{
    TheGame();
    Forces f;
    ASSERT_TRUE(LoadInChild(f));
    ASSERT_EQ(f.loaded, 1);
    EXPECT_EQ(f.companies, 1);
    EXPECT_EQ(f.platoons, 1);
    EXPECT_EQ(f.teams, 2);
    EXPECT_EQ(f.controllers, 4);
    EXPECT_EQ(f.controllersBound, 4) << "every controller drives the soldier it was made for";
    EXPECT_EQ(f.samePlace, 4) << "each soldier knows his place in the force, and the AI finds him by it";
    EXPECT_EQ(f.humans, 4);
    EXPECT_EQ(f.armed, 4) << "each soldier holds rifleman.kit: the rifle with six magazines, the grenades";
    EXPECT_EQ(f.holdingSlot0, 4);
    EXPECT_EQ(f.skeletons, 4) << "the actor file names the sample character";
}

// The AI's update gates as the game installs them, answered by the real
// managers: a controller that counts its ticks rides in company 0.
int32_t g_aiTicks = 0;
class CountingController : public AIVehicleController {
public:
    CountingController() : AIVehicleController(kGround) {}
    void PreUpdate() override {}
    void Update() override { ++g_aiTicks; }
};

struct Gating {
    int32_t loaded = 0;
    int32_t closedTicks = -1, closedBuilt = -1;     // in a mission state, objects not replicating
    int32_t openTicks = -1, openBuilt = -1;         // replicating
    int32_t playing = -1, playbackTicks = -1;       // a journal playing back
    int32_t afterPlaybackTicks = -1;                // the playback stopped
    int32_t outsideTicks = -1, outsideState = -1;   // another state group
};

void SetReplication(bool on)
{
    HvGameMessage* m = HvGameMessage::Create(HvGameObjectMgr::kMsgReplication);
    m->AddParam(HvBool::Create(on));
    HvGameMessageMgr::Existing()->PostAndRelease(m);
    FlushMessages();
}

void PostAndFlush(uint16_t id)
{
    HvGameMessageMgr::Existing()->PostAndRelease(HvGameMessage::Create(id));
    FlushMessages();
}

Gating GateOnce()
{
    Gating out;
    OrlGameMgr& game = TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlAIMgr* ai = OrlAIMgr::Existing();
    HvClock* clock = HvClock::Existing();
    if (!sim || !ai || !clock) return out;
    StartYardMission(*sim, *clock);
    g_nowMs += 33;
    game.Update();
    out.loaded = sim->IsMapLoaded() ? 1 : 0;
    AwarenessMgr* awareness = sim->GetAwareness();
    if (!out.loaded || !awareness || ai->GetCompanyCount() < 1) return out;
    ai->GetCompany(0)->vehicles.push_back(new CountingController);
    auto tick = [&] {
        g_aiTicks = 0;
        ai->Update();
        return g_aiTicks;
    };
    SetReplication(false);
    awareness->Clear();
    out.closedTicks = tick();
    out.closedBuilt = awareness->IsBuilt();
    SetReplication(true);
    out.openTicks = tick();
    out.openBuilt = awareness->IsBuilt();
    PostAndFlush(55);
    const OrlNetworkMgr* net = OrlNetworkMgr::Existing();
    out.playing = net && net->IsPlaying();
    out.playbackTicks = tick();
    PostAndFlush(57);
    // The journal's end leaves the mission's state group; back in it, with
    // the objects replicating, the AI runs again.
    EnterState(0x06011A00);
    SetReplication(true);
    out.afterPlaybackTicks = tick();
    EnterState(0x07011A00);
    out.outsideState = int32_t(HvGameStateMgr::Existing()->GetCurrentLevel3());
    out.outsideTicks = tick();
    return out;
}

TEST(MissionForces, TheAIRunsOnlyWhileTheInstalledGatesAreOpen)
{
    TheGame();
    Gating g;
    ASSERT_TRUE(RunInChild([] { return GateOnce(); }, g));
    ASSERT_EQ(g.loaded, 1);
    EXPECT_EQ(g.closedTicks, 0) << "objects not active: the controllers wait";
    EXPECT_EQ(g.closedBuilt, 0) << "a closed gate comes before the awareness tables";
    EXPECT_EQ(g.openTicks, 1);
    EXPECT_EQ(g.openBuilt, 1) << "the awareness manager built its tables for the AI";
    EXPECT_EQ(g.playing, 1);
    EXPECT_EQ(g.playbackTicks, 0) << "a journal plays back what the AI once did";
    EXPECT_EQ(g.afterPlaybackTicks, 1);
    EXPECT_EQ(g.outsideState, 7);
    EXPECT_EQ(g.outsideTicks, 0) << "outside state group 6";
}


// A soldier's hit in the running yard mission reaches his AI controller
// through the answer the AI manager installed: a hit he survives goes into
// his hit tally (suppression); a fatal hit by an enemy makes the killer his
// team's contact.
struct HitNotice {
    int32_t loaded = 0;
    int32_t installed = 0; // the AI manager's answer is the simulation's
    int32_t found = 0;     // it finds the hit soldier by his numbers
    int32_t survived = -1;
    float suppressionBefore = -1.0f, suppressionAfter = -1.0f;
    int32_t contactAfterHit = -1;
    int32_t killed = -1;
    int32_t killerContact = -1; // the shooter became the team's contact
    int32_t removed = -1;       // the answer went with the AI manager
};

HitNotice HitOnce()
{
    HitNotice out;
    OrlGameMgr& game = TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlAIMgr* ai = OrlAIMgr::Existing();
    HvClock* clock = HvClock::Existing();
    OrlDataMgr* data = OrlDataMgr::Existing();
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    if (!sim || !ai || !clock || !data || !objects) return out;
    g_HvRandom.Seed(3);
    StartYardMission(*sim, *clock);
    for (int32_t t = 0; t < 10; ++t) {
        g_nowMs += 33;
        game.Update();
    }
    out.loaded = sim->IsMapLoaded() ? 1 : 0;
    ISimHumanTeams* teams = ISimHumanTeams::Installed();
    out.installed = teams != nullptr ? 1 : 0;
    AIFireTeamController* team = ai->GetFireTeam(0, 0, 0);
    AIFireTeamController* other = ai->GetFireTeam(0, 0, 1);
    if (!out.loaded || !teams || !team || !other || team->members.size() < 2 || other->members.empty()) return out;
    auto human = [&](AISoldierController* s) {
        return dynamic_cast<SimHuman*>(objects->GetGameObject(int32_t(s->humanId)));
    };
    AISoldierController* veteran = team->members[0];
    AISoldierController* recruit = team->members[1];
    SimHuman* tough = human(veteran);
    SimHuman* weak = human(recruit);
    SimHuman* shooter = human(other->members[0]);
    if (!tough || !weak || !shooter || !tough->actorRecord) return out;
    bool notPlayerTeam = false;
    out.found = teams->FindSoldier(tough->GetCompanyIndex(), tough->GetPlatoon(), tough->GetFireTeam(),
                                   tough->GetTeamMember(), notPlayerTeam);
    shooter->companyIndex = 1; // the shooter stands for an enemy
    const uint16_t rifle = data->FindGunIndex(HvString("m16.gun"));
    auto shoot = [&](SimHuman* at, float power) {
        at->BulletHit(shooter, rifle, 16 /* right foot */, 10.0f, HvVector3(), HvVector3(), HvVector3(),
                      HvVector3(1, 0, 0), power);
    };
    // A soldier of the best weapon skill survives a wound that cannot kill.
    ActorFile best;
    best.weapon = 8;
    best.armorLevel = tough->actorRecord->armorLevel;
    tough->actorRecord = &best;
    veteran->suppression = 0.0f;
    out.suppressionBefore = veteran->suppression;
    shoot(tough, 0.0001f); // a spent round: below the leg's factor, no chance of a kill
    out.survived = tough->killerId < 0 ? 1 : 0;
    out.suppressionAfter = veteran->suppression;
    out.contactAfterHit = team->FindContact(uint32_t(shooter->GetObjectId())) ? 1 : 0;
    // One of skill 0 dies of any hit that hurts.
    shoot(weak, 1.0f);
    out.killed = weak->killerId == shooter->GetObjectId() ? 1 : 0;
    out.killerContact = team->FindContact(uint32_t(shooter->GetObjectId())) ? 1 : 0;
    tough->actorRecord = nullptr;
    ai->ClearCompanies();
    delete ai;
    out.removed = ISimHumanTeams::Installed() == nullptr ? 1 : 0;
    return out;
}

TEST(MissionForces, ASoldiersHitReachesHisController)
{
    TheGame();
    HitNotice n;
    ASSERT_TRUE(RunInChild([] { return HitOnce(); }, n));
    ASSERT_EQ(n.loaded, 1);
    EXPECT_EQ(n.installed, 1) << "the AI manager answers the soldiers once initialised";
    EXPECT_EQ(n.found, 1);
    EXPECT_EQ(n.survived, 1);
    EXPECT_EQ(n.suppressionBefore, 0.0f);
    EXPECT_EQ(n.suppressionAfter, 1.0f) << "a hit adds 1.0 to his controller's hit tally";
    EXPECT_EQ(n.contactAfterHit, 0) << "a hit he survives names no killer";
    EXPECT_EQ(n.killed, 1);
    EXPECT_EQ(n.killerContact, 1) << "the enemy who killed his mate is the team's contact";
    EXPECT_EQ(n.removed, 1) << "the answer goes with the AI manager";
}

} // namespace
