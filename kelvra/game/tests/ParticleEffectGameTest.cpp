// Particle effects in the running game: the installed effects manager loads
// the 59 particle-effect files of the game's data, and in a mission (the
// sample building) an effect request of
// the session rules (what the scripts' and the console's effect commands
// reach) makes a particle element that emits from its sample file at the
// requested place, frame by frame, and ends after its duration. Run in a
// child process, as the other game tests are.
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "display/OrlDisplayMgr.h"
#include "display/tests/ScreenShotImage.h"
#include "core/UserFolders.h"
#include "GoldenImage.h"
#include "foundation/HvMatrix3.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvRay.h"
#include "sim/camera/SimCamera.h"
#include "world/HvPolygonModel.h"
#include "world/HvRayHit.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"
#include "effects/EffectManager.h"
#include "effects/OrlEffectsMgr.h"
#include "effects/elements/ParticleEffectDefinitions.h"
#include "effects/elements/ParticleElement.h"
#include "effects/world/HvWeatherEffect.h"
#include "foundation/HvRandom.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "game/GamePropServices.h"
#include "game/GameSessionRules.h"
#include "scene/animation/IOrlMotionMgr.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNode.h"
#include "scene/particles/HvParticleSystemNode.h"
#include "scene/rooms/HvSceneNode.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/IHumanEffects.h"
#include "sim/human/SimHuman.h"
#include "sim/human/SimHumanFiring.h"
#include "sim/props/SimDynamic.h"
#include "sim/vehicles/IVehicleEffects.h"
#include "sound/OrlSoundMgr.h"

namespace {

struct ParticleRun {
    int32_t effects = 0;          // the effects manager exists
    int32_t types = 0;            // family 1's registered types
    int32_t loaded = 0;           // definitions whose file made an element
    int32_t liveAfterRequest = -1;
    int32_t emitting = 0;         // live particles after ten frames
    float x = 0, y = 0, z = 0;    // the element's node
    int32_t liveAfterItsEnd = -1; // after 120 more frames
    int32_t refused = -1;         // a request of index 59 or −1 made nothing
};

int32_t ParticleLiveCount()
{
    int32_t n = 0;
    for (HvEffectElement* e = HvParticleElement::Live().Head(); e; e = HvEffectElementList::Next(e)) ++n;
    return n;
}

ParticleRun RequestOnce()
{
    ParticleRun out;
    TheGame();
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    if (!effects) return out;
    out.effects = 1;
    out.types = EffectManager::FamilySize(1);
    g_HvRandom.Seed(9);
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\building.mis");
    for (int32_t t = 0; t < 3; ++t) PlayFrame();
    // Every definition's file: one element each, released again.
    for (int32_t i = 0; i < HvParticleEffects::kCount; ++i) {
        HvParticleEffectRequest r;
        if (HvParticleElement* e = HvParticleEffects::Create(i, r)) {
            ++out.loaded;
            HvParticleElement::Release(e);
        }
    }
    // Definition 19 (a smoke column), 1.5 s of sustain, at (4, 5, 1).
    const float values[11] = {18, 0, 0, 1, 0, 1500, 0, 0, 0, 0, 0};
    // The map's own smoke (in the yard's east) burns throughout: counted
    // before and left out.
    const int32_t mapOwn = ParticleLiveCount();
    GameSessionRules::Instance().RequestEffect(HvVector3(4, 5, 1), HvVector3(0, 0, 1), values);
    out.liveAfterRequest = ParticleLiveCount() - mapOwn;
    for (int32_t t = 0; t < 10; ++t) PlayFrame();
    for (HvEffectElement* h = HvParticleElement::Live().Head(); h; h = HvEffectElementList::Next(h)) {
        auto* e = static_cast<HvParticleElement*>(h);
        if (!e->Node() || e->Node()->worldPosition.x > 50.0f) continue;
        if (HvParticleSystemNode* s = e->System()) out.emitting = int32_t(s->liveCount);
        out.x = e->Node()->worldPosition.x;
        out.y = e->Node()->worldPosition.y;
        out.z = e->Node()->worldPosition.z;
    }
    for (int32_t t = 0; t < 120; ++t) PlayFrame();
    out.liveAfterItsEnd = ParticleLiveCount() - mapOwn;
    const float past[11] = {59, 0, 0, 1, 0, 100, 0, 0, 0, 0, 0};
    const float before[11] = {-1, 0, 0, 1, 0, 100, 0, 0, 0, 0, 0};
    GameSessionRules::Instance().RequestEffect(HvVector3(), HvVector3(0, 0, 1), past);
    GameSessionRules::Instance().RequestEffect(HvVector3(), HvVector3(0, 0, 1), before);
    out.refused = ParticleLiveCount() - mapOwn;
    return out;
}

TEST(ParticleEffectGame, ARequestedEffectEmitsFromTheGamesFileAndEnds)
{
    TheGame();
    ParticleRun o;
    ASSERT_TRUE(RunInChild([] { return RequestOnce(); }, o));
    std::printf("types %d, loaded %d, emitting %d at (%.2f, %.2f, %.2f)\n", o.types, o.loaded, o.emitting, o.x,
                o.y, o.z);
    ASSERT_EQ(o.effects, 1);
    EXPECT_GE(o.types, HvParticleEffects::kCount);
    EXPECT_EQ(o.loaded, HvParticleEffects::kCount) << "every sample file loads from the game's data";
    EXPECT_EQ(o.liveAfterRequest, 1);
    EXPECT_GT(o.emitting, 0) << "the smoke emits";
    EXPECT_NEAR(o.x, 4.0f, 1e-4f);
    EXPECT_NEAR(o.y, 5.0f, 1e-4f);
    EXPECT_NEAR(o.z, 1.0f, 1e-4f);
    EXPECT_EQ(o.liveAfterItsEnd, 0) << "1.5 s of sustain: gone after 130 frames of 33 ms";
    EXPECT_EQ(o.refused, 0);
}

} // namespace

// The effect messages in the running game: on the sample building mission
// the scene's effects are set up on the map's first frames, a "damage..."
// name sent as message 400 is recorded by the simulation as a damage request
// (lower-cased), a rustle (399) sounds the leaves and a blast (391) its
// effect sound through the game's sound manager.
namespace effectmessagesgame {

struct Seen {
    int32_t loaded = 0, sceneSetUp = 0;
    int32_t requests = -1, lowered = 0, roomKept = 0;
    int32_t leaves = 0, blast = 0, leavesBefore = 0, blastBefore = 0;
};

// Whether the game's sound manager holds a sound whose wave matches.
template <class Match>
bool AnySound(Match match)
{
    bool found = false;
    OrlSoundMgr::Existing()->ForEachSound([&](const OrlSoundEffect& s) {
        found = found || match(std::string(s.GetWaveName().CStr() ? s.GetWaveName().CStr() : ""));
    });
    return found;
}

bool SoundOf(const char* a, const char* b = nullptr)
{
    return AnySound([&](const std::string& wave) { return wave == a || (b && wave == b); });
}

void Post(HvGameMessage* m)
{
    HvGameMessageMgr::Existing()->PostAndRelease(m);
    FlushMessages();
}

Seen PlayOnce()
{
    Seen out;
    TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    if (!sim || !effects || !OrlSoundMgr::Existing()) return out;
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\building.mis");
    for (int32_t t = 0; t < 10; ++t) PlayFrame();
    out.loaded = sim->IsMapLoaded() ? 1 : 0;
    out.sceneSetUp = effects->IsSceneSetUp() ? 1 : 0;

    HvGameMessage* damage = HvGameMessage::Create(400);
    damage->AddParam(HvStr::Create(HvString("Damage_Wall(2)")));
    damage->AddParam(HvFloat3::Create(HvVector3(5, 105, 1)));
    damage->AddParam(HvFloat3::Create(HvVector3(0, 0, 1)));
    damage->AddParam(HvUShort::Create(uint16_t(0)));
    const size_t before = sim->DamageRequests().size();
    Post(damage);
    out.requests = int32_t(sim->DamageRequests().size() - before);
    if (out.requests == 1) {
        out.lowered = std::string(sim->DamageRequests().back().name.CStr()) == "damage_wall(2)" ? 1 : 0;
        out.roomKept = sim->DamageRequests().back().room != nullptr ? 1 : 0;
    }

    out.leavesBefore = SoundOf("e_leaves.wav") ? 1 : 0;
    HvGameMessage* rustle = HvGameMessage::Create(399);
    rustle->AddParam(HvFloat3::Create(HvVector3(50, 50, 0)));
    Post(rustle);
    out.leaves = SoundOf("e_leaves.wav") ? 1 : 0;

    out.blastBefore = SoundOf("a_exm1.wav", "a_exm2.wav") ? 1 : 0;
    HvGameMessage* blast = HvGameMessage::Create(391);
    blast->AddParam(HvFloat3::Create(HvVector3(50, 50, 0)));
    blast->AddParam(HvFloat3::Create(HvVector3(0, 0, 1)));
    blast->AddParam(HvUChar::Create(uint8_t(2)));
    blast->AddParam(HvUChar::Create(uint8_t(0)));
    blast->AddParam(HvBool::Create(false));
    blast->AddParam(HvBool::Create(false));
    blast->AddParam(HvFloat::Create(0.0f));
    Post(blast);
    out.blast = SoundOf("a_exm1.wav", "a_exm2.wav") ? 1 : 0;
    return out;
}

} // namespace effectmessagesgame

TEST(EffectMessagesGame, DamageRequestsAndTheBlastAndLeafSoundsReachTheGamesManagers)
{
    TheGame();
    effectmessagesgame::Seen o;
    ASSERT_TRUE(RunInChild([] { return effectmessagesgame::PlayOnce(); }, o));
    ASSERT_EQ(o.loaded, 1);
    EXPECT_EQ(o.sceneSetUp, 1) << "the display sets the scene's effects up on the map's first frames";
    ASSERT_EQ(o.requests, 1);
    EXPECT_EQ(o.lowered, 1) << "the request's name is lower-cased";
    EXPECT_EQ(o.roomKept, 1) << "the request names the room's simulation room";
    EXPECT_EQ(o.leavesBefore, 0);
    EXPECT_EQ(o.leaves, 1) << "the rustle sounds the leaves";
    EXPECT_EQ(o.blastBefore, 0);
    EXPECT_EQ(o.blast, 1) << "a medium blast sounds";
}

// The soldiers', vehicles' and props' effects in the running game, through
// the interfaces the game installs: on the sample building mission a
// launcher's rear blast (IHumanEffects::StartEffect) and a vehicle's effect
// (IVehicleEffects::StartEffect) make particle effects at their points; a
// soldier hit (message 387 on his node) carries the hole and his mesh's
// scorches go through its saved form; a
// door's model registered with a helper starts its effect once however
// often it is registered, its holes and scorches go through the prop's saved
// effect state, and the door broken shows the helpers tagged "[d]". Run in a
// child process, as the other game tests are.
namespace effectjoinsgame {

struct Joins {
    int32_t loaded = 0, installed = 0;
    int32_t rearBlast = -1, vehicleEffect = -1;                  // particle effects made
    int32_t soldierHole = 0, meshTree = 0, soldierScorches = 0, scorchesBack = 0, meshFormBytes = 0;
    int32_t door = 0, helperRuns = -1, afterRelease = -1;
    int32_t doorHoles = 0, doorHolesBack = 0, doorScorchesBack = 0, stateRead = 0;
    int32_t wreckLook = -1;
};

int32_t Live(HvEffectElementList& list)
{
    int32_t n = 0;
    for (HvEffectElement* e = list.Head(); e; e = HvEffectElementList::Next(e)) ++n;
    return n;
}

int32_t Particles() { return Live(HvParticleElement::Live()); }

int32_t DynamicParts(const HvGeometryNode* g)
{
    int32_t n = 0;
    for (const HvMeshPart* p : g ? g->parts : HvArray<HvMeshPart*>{1}) n += p->flag34 ? 1 : 0;
    return n;
}

// The first geometry of the tree, depth first (the door's leaf hangs under
// its hinge).
HvGeometryNode* FirstGeometry(HvNode* n)
{
    for (HvTransformNode* c : n ? n->children : HvArray<HvTransformNode*>{1}) {
        if (c->IsGeometry() && !(c->name == HvString("bullethole"))) return dynamic_cast<HvGeometryNode*>(c);
        if (HvGeometryNode* g = FirstGeometry(HvNode::AsGroup(c))) return g;
    }
    return nullptr;
}

int32_t Holes(const HvNode* n)
{
    int32_t k = 0;
    for (const HvTransformNode* c : n->children) k += c->name == HvString("bullethole") ? 1 : 0;
    return k;
}

void Impact(HvNode* node, const HvVector3& point, const HvVector3& normal)
{
    HvGameMessage* m = HvGameMessage::Create(387);
    m->AddParam(HvFloat3::Create(point));
    m->AddParam(HvFloat3::Create(normal));
    m->AddParam(HvUShort::Create(uint16_t(1 << 8)));
    m->AddParam(HvVoidPtr::Create(node->AsInterface()));
    HvGameMessageMgr::Existing()->PostAndRelease(m);
    FlushMessages();
}

Joins PlayOnce()
{
    Joins out;
    TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    IHumanEffects* human = IHumanEffects::Installed();
    IVehicleEffects* vehicle = IVehicleEffects::Installed();
    ISimPropServices* props = ISimPropServices::Installed();
    if (!sim || !effects || !human || !vehicle || props != &GamePropServices::Instance()) return out;
    out.installed = 1;
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\building.mis");
    for (int32_t t = 0; t < 3; ++t) PlayFrame();
    out.loaded = sim->IsMapLoaded() ? 1 : 0;

    int32_t before = Particles();
    human->StartEffect(SoldierFiring::kRearBlastNear, HvVector3(4, 5, 1));
    out.rearBlast = Particles() - before;
    before = Particles();
    vehicle->StartEffect(52, HvVector3(4, 6, 1), HvVector3(1, 0, 0), -1, 1.0f); // "general_type35"
    out.vehicleEffect = Particles() - before;

    SimHuman* soldier = nullptr;
    IOrlSimController* tail = sim->GetListTail();
    for (IOrlSimController* c = sim->GetListHead()->GetNextObject(); c && c != tail && !soldier; c = c->GetNextObject())
        soldier = dynamic_cast<SimHuman*>(c);
    // The sample building's prop: the door of room 3.
    auto* door = dynamic_cast<SimDynamic*>(sim->FindControllerByName(HvString("3_door01<door>")));
    if (door && !FirstGeometry(door->Model())) door = nullptr;
    if (soldier && soldier->displayNode && soldier->displayNode->GetNode()) {
        HvNode* node = soldier->displayNode->GetNode();
        node->UpdateTransform();
        Impact(node, HvVector3(0, 0, 1), HvVector3(1, 0, 0));
        out.soldierHole = Holes(node);
        HvGeometryNode* mesh =
            soldier->motion && soldier->motion->motionMgr ? soldier->motion->Mgr().GetCurrentNode() : nullptr;
        if (mesh) {
            // The mesh hangs in the character's own tree, not under the
            // soldier's scene node.
            out.meshTree = HvNode::AsGroup(mesh->parent) ? 1 : 0;
            out.soldierScorches = DynamicParts(mesh);
            std::ostringstream saved(std::ios::binary);
            human->WriteMeshEffects(mesh, saved);
            effects->ClearModelHoles(node);
            std::istringstream in(saved.str(), std::ios::binary);
            human->ReadMeshEffects(mesh, in);
            out.scorchesBack = in ? DynamicParts(mesh) : -1;
            out.meshFormBytes = int32_t(saved.str().size());
        }
    }
    if (door) {
        out.door = 1;
        HvNode* model = door->Model();
        HvGeometryNode* body = FirstGeometry(model);
        HvNamedLocator smoke;
        smoke.name = HvString("smoke_small_type1(1000)");
        smoke.owner = body;
        body->locators.Append(smoke);
        HvNamedLocator wreck;
        wreck.name = HvString("[d]fire_small_type1(1000)");
        wreck.owner = body;
        body->locators.Append(wreck);
        before = Particles();
        props->RegisterModel(model, door->GetRoomId());
        props->RegisterModel(model, door->GetRoomId());
        PlayFrame();
        out.helperRuns = Particles() - before;
        props->ReleaseModel(model);
        PlayFrame();
        out.afterRelease = Particles() - before;

        // A hole and a scorch on the door, through its saved effect state.
        model->UpdateTransform();
        Impact(model, HvVector3(0, 0.5f, 0.5f), HvVector3(0, 1, 0));
        out.doorHoles = Holes(model);
        effects->ScorchModel(model, body->worldSphere.centre + HvVector3(body->worldSphere.radius + 0.5f, 0, 0), 2);
        std::ostringstream saved(std::ios::binary);
        props->WriteEffectState(model, saved);
        effects->ClearModelHoles(model);
        std::istringstream in(saved.str(), std::ios::binary);
        out.stateRead = props->ReadEffectState(model, in) ? 1 : 0;
        out.doorHolesBack = Holes(model);
        out.doorScorchesBack = DynamicParts(body);

        before = Particles();
        door->Destroy(0, HvVector3(), HvVector3(), HvVector3());
        PlayFrame();
        out.wreckLook = Particles() - before;
    }
    return out;
}

TEST(EffectJoinsGame, SoldiersVehiclesAndPropsMakeTheirEffectsThroughTheInstalledFaces)
{
    Joins j;
    ASSERT_TRUE(RunInChild([] { return PlayOnce(); }, j));
    ASSERT_EQ(j.installed, 1) << "the effects manager's faces and the game's prop services";
    ASSERT_EQ(j.loaded, 1);
    EXPECT_EQ(j.rearBlast, 1) << "the launcher's rear blast";
    EXPECT_EQ(j.vehicleEffect, 1) << "the vehicle's effect";
    EXPECT_EQ(j.soldierHole, 1) << "the soldier carries the hole";
    EXPECT_EQ(j.meshTree, 1);
    EXPECT_EQ(j.meshFormBytes, 4) << "his unscorched mesh's saved form: a count of 0";
    EXPECT_EQ(j.scorchesBack, 0) << "read back, it adds nothing";
    ASSERT_EQ(j.door, 1) << "the building has its door";
    EXPECT_EQ(j.helperRuns, 1) << "registered twice, the door's smoke runs once";
    EXPECT_EQ(j.afterRelease, 0) << "released, it stops";
    EXPECT_EQ(j.doorHoles, 1);
    EXPECT_EQ(j.stateRead, 1);
    EXPECT_EQ(j.doorHolesBack, 1) << "the door's hole comes back from its saved state";
    EXPECT_GE(j.doorScorchesBack, 1) << "and its scorch";
    EXPECT_EQ(j.wreckLook, 1) << "broken, it shows its \"[d]\" fire";
}


// The door of the sample building, shot three times and scorched by a blast
// beside it, seen from 2.5 m in front once the sparks have gone: its golden
// shows the three holes (the stone cell of "bulletholes.hvb") and the scorch,
// a part laid on the leaf's face (counted), whose faint sample image only
// darkens the wood of the leaf's right half a little.
struct Marked {
    int32_t skipped = 0, door = 0, holes = 0, scorches = 0, shot = 0, matched = 0;
};

constexpr const char* kMarkedShot = "building_door_bullet_holes";

// The ghost camera held at eye looking at target for the frames, the last
// one shot and matched against the golden.
// Plays the frames with the camera held at eye looking at target and takes
// a screen shot at the last.
void TakeFixedView(SimCamera& camera, const HvVector3& eye, const HvVector3& target, int32_t frames)
{
    RemoveScreenShots();
    camera.SetTargetId(-1);
    camera.extraViews = 1;
    camera.SetMode(SimCamera::kGhost);
    HvVector3 look = target - eye;
    look = look * (1.0f / look.Length());
    const HvQuaternion facing = HvQuaternionFromTwoVectors(HvVector3(1, 0, 0), look);
    for (int32_t f = 0; f < frames; ++f) {
        camera.position = eye;
        camera.rotation = facing;
        camera.displacement = HvVector3();
        // A camera put down in another room is told its room.
        if (HvSimScene* scene = HvSimScene::Get()) camera.room = scene->FindRoomAtPoint(eye);
        if (f == frames - 1)
            HvGameMessageMgr::Existing()->PostAndRelease(HvGameMessage::Create(OrlDisplayMgr::kMsgScreenShot));
        PlayFrame();
    }
}

ShotMatch ShootFixedView(SimCamera& camera, const HvVector3& eye, const HvVector3& target, int32_t frames,
                         const char* golden)
{
    TakeFixedView(camera, eye, target, frames);
    return MatchScreenShot(golden, 3);
}

Marked ShootTheDoor()
{
    Marked out;
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    if (!sim || !effects) return out;
    g_HvRandom.Seed(3);
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\building.mis");
    for (int32_t t = 0; t < 3; ++t) PlayFrame();
    auto* door = dynamic_cast<SimDynamic*>(sim->FindControllerByName(HvString("3_door01<door>")));
    HvGeometryNode* leaf = door ? FirstGeometry(door->Model()) : nullptr;
    SimCamera* camera = sim->GetCamera();
    if (!leaf || !camera) return out;
    out.door = 1;
    HvNode* model = door->Model();
    model->UpdateTransform();
    // The leaf's face toward +x in its own frame, at three heights.
    const HvSphere s = leaf->worldSphere;
    const float hits[3][2] = {{0.5f, 1.0f}, {1.2f, 1.4f}, {0.8f, 1.8f}};
    HvNode* holder = HvNode::AsGroup(leaf->parent) ? HvNode::AsGroup(leaf->parent) : model;
    for (const auto& h : hits) Impact(holder, HvVector3(0.05f, h[0], h[1]), HvVector3(1, 0, 0));
    out.holes = Holes(holder);
    effects->ScorchModel(model, s.centre + HvVector3(s.radius + 0.5f, 0, 0), 1);
    out.scorches = DynamicParts(leaf);

    // The shot when the impacts' sparks have gone.
    const ShotMatch shot = ShootFixedView(*camera, s.centre + HvVector3(2.5f, 0, 0.2f), s.centre, 40, kMarkedShot);
    out.shot = shot.shot;
    out.matched = shot.matched;
    return out;
}

TEST(EffectJoinsGolden, TheBuildingsDoorShowsItsBulletHoles)
{
    Marked m;
    ASSERT_TRUE(RunInChild(
        [] {
            Marked skip;
            if ((skip.skipped = BuildGameOnOpenGL()) != 0) return skip;
            return ShootTheDoor();
        },
        m));
    SKIP_UNLESS_BUILT_ON_OPENGL(m.skipped);
    ASSERT_EQ(m.door, 1);
    EXPECT_EQ(m.holes, 3);
    EXPECT_GE(m.scorches, 1);
    ASSERT_EQ(m.shot, 1);
    EXPECT_EQ(m.matched, 1) << "see " << kMarkedShot << ".actual.png in the game test's folder";
}

} // namespace effectjoinsgame

// The sample storm mission: its "Rain" flag makes rain at the weather's
// level, and its start-up effect (smoke in the yard) is made on loading.
namespace stormgame {

struct Seen {
    int32_t loaded = 0, weather = -2, level = -1, smoke = 0, alive = 0;
    float x = 0, y = 0, size = 0;
};

Seen PlayOnce()
{
    Seen out;
    TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    if (!sim || !effects) return out;
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\storm.mis");
    for (int32_t t = 0; t < 20; ++t) PlayFrame();
    out.loaded = sim->IsMapLoaded() ? 1 : 0;
    out.weather = effects->WeatherKind();
    if (effects->Weather()) out.level = effects->Weather()->Level();
    for (HvEffectElement* e = HvParticleElement::Live().Head(); e; e = HvEffectElementList::Next(e)) {
        auto* p = static_cast<HvParticleElement*>(e);
        if (!p->Node()) continue;
        ++out.smoke;
        // The map's own smoke rises in the yard's east; the mission's is the other.
        if (p->Node()->worldPosition.x > 50.0f) continue;
        out.x = p->Node()->worldPosition.x;
        out.y = p->Node()->worldPosition.y;
        out.alive = int32_t(p->System() ? p->System()->liveCount : 0);
        out.size = p->System() ? p->System()->size : 0.0f;
    }
    return out;
}

} // namespace stormgame

TEST(StormGame, TheStormMissionRainsAndItsStartUpSmokeRises)
{
    TheGame();
    stormgame::Seen o;
    ASSERT_TRUE(RunInChild([] { return stormgame::PlayOnce(); }, o));
    ASSERT_EQ(o.loaded, 1);
    EXPECT_EQ(o.weather, 0) << "rain";
    EXPECT_GE(o.level, 1) << "a weather value of 80 rains above the lightest level";
    ASSERT_EQ(o.smoke, 2) << "the start-up smoke, the mission's one effect, and the map's smoke";
    EXPECT_NEAR(o.x, 12.0f, 0.5f);
    EXPECT_NEAR(o.y, 55.0f, 0.5f);
    // The sample's smoke column: puffs more than half a metre across.
    EXPECT_GT(o.alive, 10);
    EXPECT_GE(o.size, 0.5f);
}

// The storm mission on the screen: the rain's streaks and splashes over the
// training yard. The rain draws from the effects' own generator and places
// its drops about the viewer, so it is made anew from a seeded generator
// once the view is set, as the compound's views seed theirs: the picture is
// the same every run.
namespace stormgolden {

constexpr const char* kShot = "storm_rain";

struct Shot {
    int32_t skipped = 0, loaded = 0, rain = 0, shot = 0, matched = 0;
};

Shot ShootTheStorm()
{
    Shot out;
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    if (!sim || !effects) return out;
    g_HvRandom.Seed(5);
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\storm.mis");
    for (int32_t t = 0; t < 20; ++t) PlayFrame();
    SimCamera* camera = sim->GetCamera();
    out.loaded = sim->IsMapLoaded() && camera ? 1 : 0;
    if (!out.loaded) return out;
    out.rain = effects->WeatherKind() == 0 && effects->Weather() ? 1 : 0;
    if (!out.rain) return out;
    // The rain made anew from the seeded generator: its drops are placed at
    // its first frame about this view, whatever the frames before drew.
    effects->Library().Random().Seed(1);
    const int32_t level = effects->Weather()->Level();
    effects->SetWeather(1);
    effects->SetWeatherLevel(level);
    const ShotMatch shot =
        effectjoinsgame::ShootFixedView(*camera, HvVector3(18, 44, 2.0f), HvVector3(12, 55, 2.5f), 30, kShot);
    out.shot = shot.shot;
    out.matched = shot.matched;
    return out;
}

} // namespace stormgolden

TEST(StormGolden, TheStormMissionShowsItsRainOverTheYard)
{
    stormgolden::Shot s;
    ASSERT_TRUE(RunInChild(
        [] {
            stormgolden::Shot skip;
            if ((skip.skipped = BuildGameOnOpenGL()) != 0) return skip;
            return stormgolden::ShootTheStorm();
        },
        s));
    SKIP_UNLESS_BUILT_ON_OPENGL(s.skipped);
    ASSERT_EQ(s.loaded, 1);
    EXPECT_EQ(s.rain, 1);
    ASSERT_EQ(s.shot, 1);
    EXPECT_EQ(s.matched, 1) << "see " << stormgolden::kShot << ".actual.png in the game test's folder";
}

// The mission's fog on the screen: a yard mission whose own fog (magenta,
// from 2 to 40 metres) overrides the environment's draws the far end of the
// yard in the fog's colour and the ground at the viewer's feet nearly
// without it; the same view without the mission's fog has no magenta.
namespace foggame {

struct Seen {
    int32_t skipped = 0, loaded = 0, shot = 0;
    int32_t far[3] = {}, nearby[3] = {};
};

void Average(const testsupport::Image& image, uint32_t y0, uint32_t y1, int32_t* rgb)
{
    int64_t n = 0, sum[3] = {};
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = 200; x < 440; ++x) {
            const uint32_t p = image.Rgba(x, y);
            sum[0] += p >> 24, sum[1] += (p >> 16) & 0xFF, sum[2] += (p >> 8) & 0xFF, ++n;
        }
    for (int c = 0; c < 3; ++c) rgb[c] = int32_t(sum[c] / n);
}

Seen ShootTheYard(bool fog)
{
    Seen out;
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (!sim) return out;
    g_HvRandom.Seed(5);
    UseFixedStepClock();
    WriteYardMission("fogged.mis", "",
                     fog ? "\t\t<FogOverride Near=\"2\" Far=\"40\" Red=\"255\" Green=\"0\" Blue=\"255\" Spot=\"100\"/>\n"
                         : "");
    LoadMissionWithOrganisation("mission\\fogged.mis");
    for (int32_t t = 0; t < 5; ++t) PlayFrame();
    SimCamera* camera = sim->GetCamera();
    out.loaded = sim->IsMapLoaded() && camera ? 1 : 0;
    if (!out.loaded) return out;
    // From the yard's south-west corner along its diagonal, a little downward:
    // the ground from a few metres away to the far corner, 120 m off.
    effectjoinsgame::TakeFixedView(*camera, HvVector3(5, 5, 1.7f), HvVector3(95, 95, -2.0f), 8);
    const std::string path = core::UserDataFolder() + "/ScreenShot0.bmp";
    out.shot = std::filesystem::exists(path) ? 1 : 0;
    if (!out.shot) return out;
    const testsupport::Image image = displaytest::ReadScreenShot(path);
    Average(image, 250, 262, out.far);
    Average(image, 450, 475, out.nearby);
    return out;
}

} // namespace foggame

TEST(FogGame, AMissionsOwnFogTintsTheFarYardInItsColour)
{
    foggame::Seen fogged, clear;
    ASSERT_TRUE(RunInChild(
        [] {
            foggame::Seen skip;
            if ((skip.skipped = BuildGameOnOpenGL()) != 0) return skip;
            return foggame::ShootTheYard(true);
        },
        fogged));
    SKIP_UNLESS_BUILT_ON_OPENGL(fogged.skipped);
    ASSERT_TRUE(RunInChild(
        [] {
            foggame::Seen skip;
            if ((skip.skipped = BuildGameOnOpenGL()) != 0) return skip;
            return foggame::ShootTheYard(false);
        },
        clear));
    ASSERT_EQ(fogged.loaded, 1);
    ASSERT_EQ(fogged.shot, 1);
    ASSERT_EQ(clear.shot, 1);
    auto magenta = [](const int32_t* c) { return c[0] - c[1] > 120 && c[2] - c[1] > 120; };
    EXPECT_TRUE(magenta(fogged.far)) << fogged.far[0] << ", " << fogged.far[1] << ", " << fogged.far[2];
    EXPECT_FALSE(magenta(fogged.nearby)) << fogged.nearby[0] << ", " << fogged.nearby[1] << ", " << fogged.nearby[2];
    EXPECT_FALSE(magenta(clear.far)) << clear.far[0] << ", " << clear.far[1] << ", " << clear.far[2];
}

// The sample building's pane cracked in the running game: the crack sounds
// "a_glasshit.wav" at once and the pane breaks with a glass-break wave a
// second later, both through the game's sound manager.
namespace glasssounds {

struct Heard {
    int32_t pane = 0, cracked = 0, hit = 0, hitBefore = 0, breakBefore = 0, broke = 0;
};

bool GlassBreakPlaying()
{
    return effectmessagesgame::AnySound(
        [](const std::string& wave) { return wave.find("glass") != std::string::npos && wave != "a_glasshit.wav"; });
}

Heard CrackOnce()
{
    Heard out;
    TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    if (!sim || !effects || !OrlSoundMgr::Existing()) return out;
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\building.mis");
    for (int32_t t = 0; t < 5; ++t) PlayFrame();
    auto* pane = dynamic_cast<SimDynamic*>(sim->FindControllerByName(HvString("3_pane01<glass>")));
    if (!pane || !pane->Model()) return out;
    out.pane = 1;
    out.hitBefore = effectmessagesgame::SoundOf("a_glasshit.wav") ? 1 : 0;
    out.breakBefore = GlassBreakPlaying() ? 1 : 0;
    const HvVector3 at = pane->Model()->worldSphere.centre;
    GamePropServices::Instance().CreateShatterEffect(pane->Model(), pane->GetObjectId(), int32_t(pane->room->id),
                                                     0.0f, at, 0.0f, HvVector3(1, 0, 0));
    out.cracked = effects->HasCrackedGlass(pane->GetObjectId()) ? 1 : 0;
    out.hit = effectmessagesgame::SoundOf("a_glasshit.wav") ? 1 : 0;
    for (int32_t t = 0; t < 40 && !out.broke; ++t) {
        PlayFrame();
        out.broke = GlassBreakPlaying() ? 1 : 0;
    }
    return out;
}

} // namespace glasssounds

TEST(GlassSoundsGame, ACrackedPaneSoundsItsHitAndBreaksASecondLater)
{
    TheGame();
    glasssounds::Heard o;
    ASSERT_TRUE(RunInChild([] { return glasssounds::CrackOnce(); }, o));
    ASSERT_EQ(o.pane, 1);
    ASSERT_EQ(o.cracked, 1);
    EXPECT_EQ(o.hitBefore, 0);
    EXPECT_EQ(o.hit, 1) << "the crack's hit";
    EXPECT_EQ(o.breakBefore, 0);
    EXPECT_EQ(o.broke, 1) << "the pane breaks a second after the crack";
}

// What the soldiers do does not depend on the effects: the compound's assault
// played for three seconds from one seed of the game's generator leaves every
// soldier where he was, and the generator where it was, whether or not a
// smoke column and a large fire burn in the yard from the start and whatever
// the effects' own generator was seeded with. The effects' draws, for their
// part, repeat from their seed.
namespace effectdraws {

constexpr int kSoldiers = 16;

struct Played {
    int32_t loaded = 0, soldiers = 0, alive = 0, made = 0, elements = 0;
    float at[kSoldiers][3] = {};
    uint32_t nextShared = 0;
    float firstParticle[3] = {};
    uint32_t sharedDrawsInEffects = 0;
};

Played PlayCompound(bool extraEffects, uint32_t effectsSeed)
{
    Played out;
    TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    if (!sim || !effects) return out;
    UseFixedStepClock();
    EffectManager::Random().Seed(effectsSeed);
    g_HvRandom.Seed(5);
    LoadMissionWithOrganisation("mission\\compound_assault.mis");
    out.loaded = sim->IsMapLoaded() ? 1 : 0;
    if (!out.loaded) return out;
    HvRoom* yard = nullptr; // in no room: nothing to bounce off
    if (extraEffects) {
        // Burning for 1000 s, as a map point named so would.
        for (const char* name : {"general_type01(1000)", "general_type31(1000)"}) {
            HvNamedLocator point;
            point.name = HvString(name);
            point.position = HvVector3(30, 30, 0.2f);
            const std::string type(name, std::strchr(name, '(') - name);
            out.made += effects->CreateModelHelperEffect(OrlEffectsMgr::FindEffectType(type.c_str()), point, yard,
                                                         false, false)
                            ? 1
                            : 0;
        }
    }
    for (int32_t t = 0; t < 90; ++t) PlayFrame();
    IOrlSimController* tail = sim->GetListTail();
    for (IOrlSimController* c = sim->GetListHead()->GetNextObject(); c && c != tail; c = c->GetNextObject())
        if (auto* h = dynamic_cast<SimHuman*>(c); h && out.soldiers < kSoldiers) {
            const HvVector3& p = *h->GetPosition();
            out.at[out.soldiers][0] = p.x, out.at[out.soldiers][1] = p.y, out.at[out.soldiers][2] = p.z;
            ++out.soldiers;
        }
    for (HvEffectElement* e = HvParticleElement::Live().Head(); e; e = HvEffectElementList::Next(e)) {
        auto* p = static_cast<HvParticleElement*>(e);
        ++out.elements;
        if (HvParticleSystemNode* s = p->System(); s && s->liveCount > 0) {
            if (out.alive == 0)
                out.firstParticle[0] = s->positions[0].x, out.firstParticle[1] = s->positions[0].y,
                out.firstParticle[2] = s->positions[0].z;
            out.alive += int32_t(s->liveCount);
        }
    }
    // The effects' frames alone, with everything burning: not one draw of the
    // shared generator.
    const HvRandom before = g_HvRandom;
    for (int32_t t = 1; t <= 30; ++t) effects->UpdateEffectsAt(3.0f + float(t) / 30.0f, 1.0f / 30.0f, nullptr);
    HvRandom replay = before;
    out.sharedDrawsInEffects = g_HvRandom.NextInt() == replay.NextInt() ? 0 : 1;
    g_HvRandom = before;
    out.nextShared = g_HvRandom.NextInt();
    return out;
}

} // namespace effectdraws

TEST(EffectDrawsGame, TheSoldiersDoTheSameWithOrWithoutEffectsAndTheEffectsRepeatFromTheirSeed)
{
    using effectdraws::Played;
    Played plain, burning, again;
    ASSERT_TRUE(RunInChild([] { return effectdraws::PlayCompound(false, 7); }, plain));
    ASSERT_TRUE(RunInChild([] { return effectdraws::PlayCompound(true, 1234); }, burning));
    ASSERT_TRUE(RunInChild([] { return effectdraws::PlayCompound(true, 1234); }, again));
    ASSERT_EQ(plain.loaded, 1);
    ASSERT_EQ(burning.loaded, 1);
    ASSERT_GT(plain.soldiers, 2);
    ASSERT_EQ(burning.soldiers, plain.soldiers);
    EXPECT_EQ(burning.made, 2);
    EXPECT_GT(burning.elements, plain.elements);
    EXPECT_GT(burning.alive, plain.alive) << "the extra smoke and fire emit";
    for (int i = 0; i < plain.soldiers; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(burning.at[i][k], plain.at[i][k]) << "soldier " << i << " axis " << k;
    EXPECT_EQ(burning.nextShared, plain.nextShared) << "the shared generator drew as often";
    EXPECT_EQ(burning.sharedDrawsInEffects, 0u);
    EXPECT_EQ(plain.sharedDrawsInEffects, 0u);
    EXPECT_EQ(again.alive, burning.alive);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(again.firstParticle[k], burning.firstParticle[k]) << "the effects repeat";
}

// A medium blast (message 391, kind 2) in the training yard a third of a
// second on: its fire and smoke over the scorch it lays on the ground. Every
// draw of the fire and smoke is the effects' own, seeded with the fixed-step
// clock, so the picture repeats run to run.
namespace explosiongolden {

constexpr const char* kShot = "explosion_with_scorch";

struct Shot {
    int32_t skipped = 0, loaded = 0, fire = 0, shot = 0, matched = 0; // fire: the live particle effects
    int32_t red = 0, green = 0, blue = 0; // the mean colour about the blast's centre on the screen
    int32_t scorched = 0, bare = 0;       // the ground's mean brightness beside the blast and far before it
};

Shot ShootTheBlast()
{
    Shot out;
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    if (!sim) return out;
    g_HvRandom.Seed(3);
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\building.mis");
    for (int32_t t = 0; t < 3; ++t) PlayFrame();
    SimCamera* camera = sim->GetCamera();
    out.loaded = sim->IsMapLoaded() && camera ? 1 : 0;
    if (!out.loaded) return out;
    const HvVector3 at(60, 40, 0);
    HvGameMessage* blast = HvGameMessage::Create(391);
    blast->AddParam(HvFloat3::Create(at));
    blast->AddParam(HvFloat3::Create(HvVector3(0, 0, 1)));
    blast->AddParam(HvUChar::Create(uint8_t(2)));
    blast->AddParam(HvUChar::Create(uint8_t(1))); // the yard
    blast->AddParam(HvBool::Create(false));
    blast->AddParam(HvBool::Create(false));
    blast->AddParam(HvFloat::Create(0.0f));
    HvGameMessageMgr::Existing()->PostAndRelease(blast);
    FlushMessages();
    for (HvEffectElement* e = HvParticleElement::Live().Head(); e; e = HvEffectElementList::Next(e)) ++out.fire;
    const ShotMatch shot =
        effectjoinsgame::ShootFixedView(*camera, HvVector3(57.5f, 37, 2.2f), HvVector3(60, 40, 0.5f), 8, kShot);
    out.shot = shot.shot;
    out.matched = shot.matched;
    // The fire's core stands at the middle of the view, a little below it.
    const std::string path = core::UserDataFolder() + "/ScreenShot0.bmp";
    if (out.shot && std::filesystem::exists(path)) {
        const testsupport::Image image = displaytest::ReadScreenShot(path);
        int64_t n = 0, r = 0, g = 0, b = 0;
        for (uint32_t y = 220; y < 260; ++y)
            for (uint32_t x = 305; x < 335; ++x) {
                const uint32_t p = image.Rgba(x, y);
                r += p >> 24, g += (p >> 16) & 0xFF, b += (p >> 8) & 0xFF, ++n;
            }
        out.red = int32_t(r / n), out.green = int32_t(g / n), out.blue = int32_t(b / n);
        auto brightness = [&image](uint32_t x0, uint32_t y0) {
            int64_t sum = 0;
            for (uint32_t y = y0; y < y0 + 20; ++y)
                for (uint32_t x = x0; x < x0 + 40; ++x) {
                    const uint32_t p = image.Rgba(x, y);
                    sum += (p >> 24) + ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF);
                }
            return int32_t(sum / (20 * 40 * 3));
        };
        out.scorched = brightness(340, 275);
        out.bare = brightness(300, 420);
    }
    return out;
}

} // namespace explosiongolden

TEST(ExplosionGolden, AMediumBlastBurnsOverItsScorch)
{
    explosiongolden::Shot s;
    ASSERT_TRUE(RunInChild(
        [] {
            explosiongolden::Shot skip;
            if ((skip.skipped = BuildGameOnOpenGL()) != 0) return skip;
            return explosiongolden::ShootTheBlast();
        },
        s));
    SKIP_UNLESS_BUILT_ON_OPENGL(s.skipped);
    ASSERT_EQ(s.loaded, 1);
    EXPECT_GE(s.fire, 2) << "the blast's fire and smoke burn";
    ASSERT_EQ(s.shot, 1);
    // The particles take their colours: an orange fire over dark smoke, not
    // the white of their puff texture.
    EXPECT_GT(s.red, s.blue + 0x30) << s.red << ", " << s.green << ", " << s.blue;
    // The scorch darkens the ground round the blast.
    EXPECT_LT(s.scorched + 25, s.bare) << "scorched " << s.scorched << ", bare " << s.bare;
    EXPECT_EQ(s.matched, 1) << "see " << explosiongolden::kShot << ".actual.png in the game test's folder";
}

// Rounds into the compound's small building, as a shot at the map posts its
// impact (410: the hit point and normal, the polygon's material with its
// room): four into its east wall and three into its floor, the map's
// concrete (the stone cell of "bulletholes.hvb"), and one out through its
// door into the yard's long grass, which takes no hole. Seen from 2.4 m
// before the wall once the dust has gone: the holes hang under the room's
// content node and show over the batched walls and floor. Checked by number
// too: seven in the ring, each quad's corners lifted off its surface's plane
// by the ring's lift.
namespace surfaceholesgolden {

constexpr const char* kShot = "map_surface_bullet_holes";
constexpr int kRounds = 8;

struct Shot {
    int32_t skipped = 0, loaded = 0, struck = 0, holes = 0, shot = 0, matched = 0;
    int32_t material[kRounds] = {};
    int32_t surface[kRounds] = {}; // the slot's surface, -1 for no hole there
    float cell[kRounds][2] = {};
    float offPlane[kRounds] = {}; // the corners' largest distance from lift above the plane
};

Shot ShootTheSurfaces()
{
    Shot out;
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    if (!sim || !effects) return out;
    g_HvRandom.Seed(3);
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\compound_assault.mis");
    for (int32_t t = 0; t < 3; ++t) PlayFrame();
    SimCamera* camera = sim->GetCamera();
    const HvVector3 eye(65.6f, 18.8f, 1.5f);
    HvSimScene* scene = HvSimScene::Get();
    HvSimRoom* yard = scene ? scene->FindRoomAtPoint(eye) : nullptr;
    out.loaded = sim->IsMapLoaded() && camera && yard ? 1 : 0;
    if (!out.loaded) return out;
    // The building stands from (60, 15) to (68, 23), its door at y 23 from x
    // 63 to 65; the last round leaves through it.
    const HvVector3 aims[kRounds] = {{68, 18.2f, 1.0f},   {68, 18.9f, 1.2f},   {68, 19.3f, 0.7f}, {68, 18.5f, 0.5f},
                                     {67.3f, 18.1f, 0}, {67.4f, 19.1f, 0}, {67.7f, 18.7f, 0}, {63.5f, 25, 0}};
    HvVector3 points[kRounds], normals[kRounds];
    for (int i = 0; i < kRounds; ++i) {
        HvVector3 d = aims[i] - eye;
        d = d * (1.0f / d.Length());
        HvRayHit hit;
        if (!yard->RayCast(HvRay(eye, d), &hit, FLT_MAX, nullptr, 0x2002, 1, 1) || hit.object || !hit.polygon)
            continue;
        ++out.struck;
        const uint8_t* record = hit.polygon->GetMaterial();
        out.material[i] = record ? record[0] : 0;
        points[i] = hit.point, normals[i] = hit.normal;
        HvGameMessage* impact = HvGameMessage::Create(OrlSimulationMgr::kMsgImpactEffect);
        impact->AddParam(HvFloat3::Create(hit.point));
        impact->AddParam(HvFloat3::Create(hit.normal));
        impact->AddParam(HvUShort::Create(uint16_t((out.material[i] << 8) | (hit.room ? hit.room->id & 0xFF : 0))));
        HvGameMessageMgr::Existing()->PostAndRelease(impact);
        FlushMessages();
    }
    // Each round's hole: the slot whose quad stands at its point.
    const OrlBulletHoles& ring = effects->BulletHoles();
    for (int i = 0; i < kRounds; ++i) {
        out.surface[i] = -1;
        for (int32_t k = 0; k < ring.Count(); ++k) {
            const BulletHoleSlot& slot = ring.Slot(k);
            if (!slot.node || !slot.node->parent) continue;
            if (i == 0) ++out.holes;
            const HvVector3 lifted = points[i] + normals[i] * OrlBulletHoles::kLift;
            if ((slot.node->worldPosition - lifted).Length() > 1e-3f) continue;
            out.surface[i] = slot.surface;
            out.cell[i][0] = slot.u, out.cell[i][1] = slot.v;
            for (const HvVector3& corner : slot.node->positions) {
                HvVector3 turned;
                HvMatrix3::Transform(turned, slot.node->worldRotation, corner);
                const HvVector3 world = slot.node->worldPosition + turned * slot.node->worldScale;
                const float off = std::fabs((world - points[i]).Dot(normals[i]) - OrlBulletHoles::kLift);
                out.offPlane[i] = std::max(out.offPlane[i], off);
            }
        }
    }
    const ShotMatch shot = effectjoinsgame::ShootFixedView(*camera, eye, HvVector3(68, 18.6f, 0.3f), 90, kShot);
    out.shot = shot.shot;
    out.matched = shot.matched;
    return out;
}

} // namespace surfaceholesgolden

TEST(SurfaceHolesGolden, RoundsIntoTheSmallBuildingsWallsAndFloorLeaveTheirHolesOnThem)
{
    using surfaceholesgolden::kRounds;
    surfaceholesgolden::Shot s;
    ASSERT_TRUE(RunInChild(
        [] {
            surfaceholesgolden::Shot skip;
            if ((skip.skipped = BuildGameOnOpenGL()) != 0) return skip;
            return surfaceholesgolden::ShootTheSurfaces();
        },
        s));
    SKIP_UNLESS_BUILT_ON_OPENGL(s.skipped);
    ASSERT_EQ(s.loaded, 1);
    ASSERT_EQ(s.struck, kRounds) << "every round strikes the map's own surfaces";
    EXPECT_EQ(s.holes, kRounds - 1) << "the grass takes none";
    // The map's materials: its concrete, and the yard's long grass.
    constexpr int32_t kConcrete = 2, kGrass = 8;
    for (int i = 0; i < kRounds; ++i) {
        const bool grass = i == kRounds - 1;
        EXPECT_EQ(s.material[i], grass ? kGrass : kConcrete) << "round " << i;
        EXPECT_EQ(s.surface[i], grass ? -1 : kConcrete) << "round " << i;
        EXPECT_EQ(s.cell[i][0], 0.0f) << "round " << i << ": the stone cell";
        EXPECT_EQ(s.cell[i][1], 0.0f) << "round " << i;
        EXPECT_LT(s.offPlane[i], 1e-3f) << "round " << i << ": the hole lies on its surface";
    }
    ASSERT_EQ(s.shot, 1);
    EXPECT_EQ(s.matched, 1) << "see " << surfaceholesgolden::kShot << ".actual.png in the game test's folder";
}
