// The sample mission's force in the running game, headless: after the yard
// mission loads with the sample organisation, the AI manager holds the
// company, platoon, fire teams and a controller for every soldier, each
// soldier holds the kit of its actor entry, and every soldier has the sample
// character's skeleton. Run in a child process, as
// the fight test does, so the other tests of this program keep their state.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIAwarenessContacts.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AISoldierAwareness.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "ai/controllers/AIVehicleController.h"
#include "data/ActorFile.h"
#include "data/InventoryItem.h"
#include "data/OrlDataMgr.h"
#include "foundation/HvRandom.h"
#include "multiplayer/OrlNetworkMgr.h"
#include "multiplayer/OrlRulesMgr.h"
#include "sim/awareness/AwarenessMgr.h"
#include "framework/HvClock.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/HvGameObjectMgr.h"
#include "sim/ISimCombatServices.h"
#include "sim/OrlSimulationMgr.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/animation/OrlMotionMgr.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshDevice.h"
#include "scene/geometry/HvMeshPart.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/IHumanSounds.h"
#include "sim/human/ISimHumanTeams.h"
#include "sim/human/SimHuman.h"
#include "sound/OrlSoundMgr.h"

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
    int32_t soundsInstalled = 0; // the soldiers' sounds go to the game's sound manager
    int32_t soundObjects = 0;    // soldiers whose two emitters and firing sound the manager holds for them
    int32_t sideFaces = 0;       // soldiers whose every model wears his side's face over "head.hvb"
};

// The texture a character model's first part shows through its base-layer
// state (the one the face swap replaces), or "".
std::string ShownTexture(const HvGeometryNode* model)
{
    if (!model || model->parts.Count() < 1) return "";
    HvRenderStateSetBase* set = hvmesh::RendererSet(model->parts[0]->stateSet);
    const auto* texture = set ? static_cast<const HvTextureState*>(set->FindState(HvRenderState::kBaseTexture)) : nullptr;
    return texture ? texture->textureName.CStr() : "";
}

// The yard mission with the training organisation, on the fixed timer.
void StartYardMission()
{
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\yard.mis");
}

Forces LoadOnce()
{
    Forces out;
    TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlAIMgr* ai = OrlAIMgr::Existing();
    HvClock* clock = HvClock::Existing();
    OrlDataMgr* data = OrlDataMgr::Existing();
    if (!sim || !ai || !clock || !data) return out;
    g_HvRandom.Seed(3);
    StartYardMission();
    for (int32_t t = 0; t < 10; ++t) PlayFrame();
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
        if (h->motion && h->motion->motionMgr && !h->motion->motionMgr->nodes.empty()) {
            // Red wears the rifleman's faces, Blue the blue rifleman's (open or blinking).
            const std::string side = h->GetFireTeam() == 0 ? "rifleman_" : "blue_";
            bool all = true;
            for (const HvGeometryNode* model : h->motion->motionMgr->nodes) {
                const std::string shown = ShownTexture(model);
                all = all && (shown == side + "face.tga" || shown == side + "blink.tga");
            }
            if (all) ++out.sideFaces;
        }
        if (OrlSoundMgr* sounds = OrlSoundMgr::Existing()) {
            int32_t mine = 0;
            for (void* handle : {h->soundHandles[0], h->soundHandles[3], h->firingSound})
                if (const OrlSoundEffect* s = sounds->FindKept(handle)) mine += s->GetOwner() == h->GetObjectId() ? 1 : 0;
            if (mine == 3 && sounds->FindKept(h->soundHandles[3])->GetBook().option) ++out.soundObjects;
        }
    }
    out.soundsInstalled = OrlSoundMgr::Existing() && IHumanSounds::Installed() == OrlSoundMgr::Existing() ? 1 : 0;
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
    EXPECT_EQ(f.soundsInstalled, 1);
    EXPECT_EQ(f.soundObjects, 4) << "each soldier's sound objects are the sound manager's, attached to him";
    EXPECT_EQ(f.sideFaces, 4) << "the character's textured part takes the face of the soldier's side";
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
    int32_t dataHeldInMission = -1, dataHeldOutside = -1; // the data manager's mission use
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
    TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlAIMgr* ai = OrlAIMgr::Existing();
    HvClock* clock = HvClock::Existing();
    if (!sim || !ai || !clock) return out;
    StartYardMission();
    PlayFrame();
    out.loaded = sim->IsMapLoaded() ? 1 : 0;
    AwarenessMgr* awareness = sim->GetAwareness();
    if (!out.loaded || !awareness || ai->GetCompanyCount() < 1) return out;
    OrlDataMgr* data = OrlDataMgr::Existing();
    out.dataHeldInMission = data && data->IsInMissionUse();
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
    out.dataHeldOutside = data && data->IsInMissionUse();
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
    EXPECT_EQ(g.dataHeldInMission, 1) << "a running mission holds the data records against a synchronisation";
    EXPECT_EQ(g.dataHeldOutside, 0);
}

// The AI's links that the game installs, on the loaded yard mission: the
// soldier look-up by human, the awareness contacts read from (and marked back
// onto) the awareness manager's records, and the throw notice reaching a
// soldier's room-clearing throw.
struct Links {
    int32_t loaded = 0;
    int32_t sourceInstalled = 0;
    int32_t soldiersFound = 0;   // findSoldier gives each soldier's own controller
    int32_t soldiers = 0;
    int32_t seenBefore = -1;     // level-5 threat before the sighting
    int32_t seenAfter = -1;      // after it
    int32_t listed = 0;          // contacts of the first list naming the other soldier
    int32_t markedBack = 0;      // the record carries the AI's noticed bit after the write-back
    int32_t hostileBits = 0;     // ... and bits 3 and 4 at 0 and 1
    int32_t lostAfter = -1;      // level 5 once the sighting is lost
    int32_t objectCompany = -2;  // the other soldier's company as the source sees it
    int32_t objectHuman = 0;
    int32_t throwPhase = -1;     // the room throw's phase after the throw notice
    int32_t alertOfAutonomous = -1; // the awareness hook for a soldier of an AI team
    int32_t alertOfPlayers = -1;    // ... and of a player's commandable team
    // The soldier's alert level is his human's alert state: it starts at 1,
    // and what the AI sets is what the awareness manager's hearing and the
    // alert motions read.
    int32_t alertAtStart = -1, alertStateAfterSet = -1, alertReadBack = -1;
};

Links LinksOnce()
{
    Links out;
    TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlAIMgr* ai = OrlAIMgr::Existing();
    HvClock* clock = HvClock::Existing();
    if (!sim || !ai || !clock) return out;
    g_HvRandom.Seed(3);
    StartYardMission();
    for (int32_t t = 0; t < 10; ++t) PlayFrame();
    out.loaded = sim->IsMapLoaded() ? 1 : 0;
    IAIAwarenessContacts* source = IAIAwarenessContacts::Get();
    out.sourceInstalled = source != nullptr;
    std::vector<AISoldierController*> soldiers;
    for (int32_t p = 0; ai->GetCompany(0) && p < ai->GetCompany(0)->GetPlatoonCount(); ++p)
        for (int32_t t = 0; t < ai->GetCompany(0)->GetPlatoon(p)->GetFireTeamCount(); ++t)
            for (AISoldierController* s : ai->GetCompany(0)->GetPlatoon(p)->GetFireTeam(t)->members) soldiers.push_back(s);
    out.soldiers = int32_t(soldiers.size());
    const auto find = AISoldierController::GetLinks().findSoldier;
    for (AISoldierController* s : soldiers)
        if (find && find(int32_t(s->humanId)) == s) ++out.soldiersFound;
    if (!source || soldiers.size() < 2) return out;

    AISoldierController* a = soldiers[0];
    AISoldierController* b = soldiers[1];
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    auto* ha = dynamic_cast<SimHuman*>(objects->GetGameObject(int32_t(a->humanId)));
    auto* hb = dynamic_cast<SimHuman*>(objects->GetGameObject(int32_t(b->humanId)));
    AwarenessMgr* awareness = sim->GetAwareness();
    // The AI waits for replication, which a single-player start does not
    // reach by itself: the soldier takes his human here.
    a->AttachHuman();
    if (!ha || !hb || !awareness || !a->human) return out;
    out.alertAtStart = a->human->GetAlertLevel();
    a->SetAlertLevel(3);
    out.alertStateAfterSet = ha->streamValueA;
    ha->streamValueA = 2; // the console's "setAlert" writes every object's state
    out.alertReadBack = a->human->GetAlertLevel();
    awareness->EnsureBuilt();
    awareness->LoseContact(ha, hb);
    out.seenBefore = a->awareness->IsThreatLevel5(int32_t(b->humanId));
    awareness->RecordSighting(ha, hb, *hb->GetWorldPosition(), true, false, 1, AwarenessContact::kInSight);
    out.seenAfter = a->awareness->IsThreatLevel5(int32_t(b->humanId));
    std::vector<AIAwarenessContact> list;
    source->GetContacts(int32_t(a->humanId), IAIAwarenessContacts::kFirst, list);
    for (AIAwarenessContact& c : list)
        if (c.objectId == int32_t(b->humanId)) {
            ++out.listed;
            c.MarkNoticed();
            c.MarkHostile();
            source->WriteBack(int32_t(a->humanId), c);
        }
    if (const AwarenessContact* r = awareness->FindContact(ha, int32_t(b->humanId))) {
        out.markedBack = (r->flags & AwarenessContact::kHandled) != 0;
        out.hostileBits = (r->flags & AwarenessContact::kLevelMask) == 0x10u;
    }
    awareness->LoseContact(ha, hb);
    out.lostAfter = a->awareness->IsThreatLevel5(int32_t(b->humanId));
    AIAwarenessObject o;
    if (source->FindObject(int32_t(b->humanId), o)) {
        out.objectCompany = o.company;
        out.objectHuman = o.human;
    }

    auto* frag = new FragRoomBehavior();
    a->behaviours->PushFront(frag);
    if (ISimCombatServices* services = ISimCombatServices::Installed()) services->OnThrowDone(ha);
    out.throwPhase = frag->phase;

    auto* team = dynamic_cast<AIFireTeamController*>(a->team);
    const auto alert = AwarenessMgr::GetHooks().alertObserver;
    if (team && alert) {
        team->autonomous = true;
        out.alertOfAutonomous = alert(ha);
        team->autonomous = false;
        out.alertOfPlayers = alert(ha);
    }
    return out;
}

TEST(MissionForces, TheGameInstallsTheSoldiersLinks)
{
    TheGame();
    Links l;
    ASSERT_TRUE(RunInChild([] { return LinksOnce(); }, l));
    ASSERT_EQ(l.loaded, 1);
    EXPECT_EQ(l.sourceInstalled, 1);
    EXPECT_EQ(l.soldiers, 4);
    EXPECT_EQ(l.soldiersFound, 4) << "soldiers find each other's controllers to give way";
    EXPECT_EQ(l.seenBefore, 0);
    EXPECT_EQ(l.seenAfter, 1) << "a contact in sight is a level-5 threat";
    EXPECT_EQ(l.listed, 1);
    EXPECT_EQ(l.markedBack, 1) << "the AI's noticed bit reaches the awareness record";
    EXPECT_EQ(l.hostileBits, 1);
    EXPECT_EQ(l.lostAfter, 0);
    EXPECT_EQ(l.objectCompany, 0);
    EXPECT_EQ(l.objectHuman, 1);
    EXPECT_EQ(l.throwPhase, 4) << "the throw notice moves the room throw on";
    EXPECT_EQ(l.alertOfAutonomous, 0);
    EXPECT_EQ(l.alertOfPlayers, 1) << "a player's team keeps its eyes open";
    EXPECT_EQ(l.alertAtStart, 1) << "a soldier starts awake enough to react to what he sees";
    EXPECT_EQ(l.alertStateAfterSet, 3);
    EXPECT_EQ(l.alertReadBack, 2);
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
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlAIMgr* ai = OrlAIMgr::Existing();
    HvClock* clock = HvClock::Existing();
    OrlDataMgr* data = OrlDataMgr::Existing();
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    if (!sim || !ai || !clock || !data || !objects) return out;
    g_HvRandom.Seed(3);
    StartYardMission();
    for (int32_t t = 0; t < 10; ++t) PlayFrame();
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
    // One with as many wounds as his skill allows dies of any hit that hurts.
    weak->woundCount = 8;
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

// The platoon value the simulation asks of a shooter (its choice between the
// two joke projectiles in a network game) is the company number the server
// gave the shooter's platoon, through the game's installed combat services.
struct PlatoonValue {
    int32_t loaded = 0;
    int32_t knownBefore = -1, valueAfter = -1, unknownShooter = -1;
};

PlatoonValue PlatoonValueOnce()
{
    PlatoonValue out;
    OrlAIMgr* ai = OrlAIMgr::Existing();
    OrlRulesMgr* rules = OrlRulesMgr::Existing();
    ISimCombatServices* services = ISimCombatServices::Installed();
    HvGameObjectMgr* objects = HvGameObjectMgr::Existing();
    if (!ai || !rules || !services || !objects) return out;
    StartYardMission();
    for (int32_t t = 0; t < 10; ++t) PlayFrame();
    AIFireTeamController* team = ai->GetFireTeam(0, 0, 1);
    if (!team || team->members.empty()) return out;
    auto* shooter = dynamic_cast<SimHuman*>(objects->GetGameObject(int32_t(team->members[0]->humanId)));
    if (!shooter) return out;
    out.loaded = 1;
    int32_t value = -1;
    out.knownBefore = services->GetShooterPlatoonValue(shooter->GetObjectId(), value) ? 1 : 0;
    HvGameMessage* numbers = HvGameMessage::Create(296);
    numbers->AddParam(HvUInt::Create(uint32_t(shooter->GetCompanyIndex())));
    numbers->AddParam(HvUInt::Create(uint32_t(shooter->GetPlatoon())));
    numbers->AddParam(HvInt::Create(4));
    numbers->AddParam(HvInt::Create(3));
    numbers->SetSender(rules->GetGroupPlayer(1));
    rules->HandleCompanyNumbers(numbers);
    numbers->Release();
    value = -1;
    if (services->GetShooterPlatoonValue(shooter->GetObjectId(), value)) out.valueAfter = value;
    out.unknownShooter = services->GetShooterPlatoonValue(999999, value) ? 1 : 0;
    return out;
}

TEST(MissionForces, AShootersPlatoonValueIsHisPlatoonsCompanyNumber)
{
    TheGame();
    PlatoonValue v;
    ASSERT_TRUE(RunInChild([] { return PlatoonValueOnce(); }, v));
    ASSERT_EQ(v.loaded, 1);
    EXPECT_EQ(v.knownBefore, 0) << "no company number yet: no value";
    EXPECT_EQ(v.valueAfter, 3) << "the number the server gave his platoon";
    EXPECT_EQ(v.unknownShooter, 0);
}

} // namespace
