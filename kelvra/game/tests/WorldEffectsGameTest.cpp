// The compound's map in the running game makes an effect of each kind its
// content names: the yard's effect points (smoke over the wreck, the halo of
// the small building's door lamp), grass from its foliage point on the
// "HighGrass" ground, the surfaces its floors and walls carry (what a shot's
// impact and a footstep read), the debris of its breakable crate, and its
// animated surfaces: the small building's glowing lamp (the map light, its
// flickering frames) and the moving strip in the main building. Run in a
// child process, as the other game tests are.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "effects/OrlBulletHoles.h"
#include "effects/OrlEffectsMgr.h"
#include "effects/elements/HvLightHaloElement.h"
#include "effects/elements/ParticleElement.h"
#include "effects/elements/TextureAnimationElement.h"
#include "effects/world/DebrisProjectile.h"
#include "effects/world/OrlDynamicFoliage.h"
#include "effects/world/OrlEffectWorld.h"
#include "foundation/HvRay.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/lights/HvLight.h"
#include "scene/nodes/HvNode.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/SimHuman.h"
#include "sim/props/SimDynamic.h"
#include "world/HvPolygonModel.h"
#include "world/HvRayHit.h"
#include "world/HvSimRoom.h"
#include "world/HvSimScene.h"

namespace compoundeffects {

// A breakable crate broken: whether it is a dynamic prop, and the debris
// flying before and after.
struct Broken {
    int32_t crate = 0, debrisBefore = -1, debrisAfter = -1;
};

struct Seen {
    int32_t loaded = 0, sceneSetUp = 0;
    int32_t smokeByTheWreck = 0, halos = 0, haloByTheDoor = 0;
    int32_t grassTypes = 0;
    int32_t yardFloor = -1, indoorFloor = -1, indoorWall = -1, yardWall = -1;
    Broken broken;
    int32_t mapLight = 0;
    float mapLightColour[3] = {-1, -1, -1};
    float grassTint[3] = {-1, -1, -1};
    int32_t animations = 0, glowingLamps = 0, lampFrames = 0, framesSeen = 0;
    float stripOffsets[2] = {-1, -1};
};

// The frames the lamp shows (a bit each) and the strip's u offset before and
// after 1.6 s of play (more than the lamp's 1.5 s cycle).
void WatchAnimations(Seen& out)
{
    HvTextureAnimElement* lamp = nullptr;
    HvTextureAnimElement* strip = nullptr;
    for (HvEffectElement* e = HvTextureAnimElement::Live().Head(); e; e = HvEffectElementList::Next(e)) {
        auto* a = static_cast<HvTextureAnimElement*>(e);
        ++out.animations;
        if (a->flipBook) lamp = a;
        if (a->scroll) strip = a;
        if (a->Mesh() && a->Mesh()->glowFactor == 1.25f) ++out.glowingLamps;
    }
    if (lamp) out.lampFrames = lamp->frameCount;
    if (strip) out.stripOffsets[0] = strip->uOffset;
    uint32_t seen = 0;
    for (int32_t t = 0; t < 48; ++t) {
        PlayFrame();
        if (lamp && lamp->ShownFrame() >= 0 && lamp->ShownFrame() < 32) seen |= 1u << lamp->ShownFrame();
    }
    for (; seen; seen &= seen - 1) ++out.framesSeen;
    if (strip) out.stripOffsets[1] = strip->uOffset;
}

// The surface index of the polygon a ray from inside the named room meets;
// -1 for no hit, 0 for a polygon without a material.
int32_t SurfaceAlong(const char* roomName, const HvVector3& from, const HvVector3& direction)
{
    HvSimScene* scene = HvSimScene::Get();
    HvSimRoom* room = scene ? scene->FindRoomByName(HvString(roomName)) : nullptr;
    if (!room) return -2;
    HvRayHit hit;
    if (!room->RayCast(HvRay{from, direction}, &hit, 100.0f, nullptr, 0, 0, 0xFFFFFFFF) || !hit.polygon) return -1;
    const uint8_t* material = hit.polygon->GetMaterial();
    return material ? material[0] : 0;
}

int32_t ActiveDebris(const OrlEffectsMgr& effects)
{
    int32_t n = 0;
    for (int32_t i = 0; i < effects.DebrisCount(); ++i) n += effects.Debris(i)->IsActive() ? 1 : 0;
    return n;
}

// Breaks the named crate where it stands.
Broken BreakCrate(OrlSimulationMgr& sim, const OrlEffectsMgr& effects, const char* name)
{
    Broken out;
    auto* crate = dynamic_cast<SimDynamic*>(sim.FindControllerByName(HvString(name)));
    if (!crate || !crate->Model()) return out;
    out.crate = 1;
    out.debrisBefore = ActiveDebris(effects);
    const HvVector3 at = crate->Model()->worldSphere.centre;
    crate->Destroy(0, at, at, at);
    FlushMessages();
    PlayFrame();
    out.debrisAfter = ActiveDebris(effects);
    return out;
}

// The mission loaded and played ten frames on the fixed clock: whether its
// map loaded and the effects set up its scene; false without the game's
// managers.
bool PlayMission(const char* mission, int32_t& loaded, int32_t& sceneSetUp)
{
    TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    if (!sim || !effects) return false;
    UseFixedStepClock();
    LoadMissionWithOrganisation(mission);
    for (int32_t t = 0; t < 10; ++t) PlayFrame();
    loaded = sim->IsMapLoaded() ? 1 : 0;
    sceneSetUp = effects->IsSceneSetUp() ? 1 : 0;
    return true;
}

Seen PlayOnce()
{
    Seen out;
    if (!PlayMission("mission\\compound_assault.mis", out.loaded, out.sceneSetUp)) return out;
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();

    for (HvEffectElement* e = HvParticleElement::Live().Head(); e; e = HvEffectElementList::Next(e)) {
        const HvNode* node = static_cast<HvParticleElement*>(e)->Node();
        if (node && std::fabs(node->worldPosition.x - 40.5f) < 0.5f && std::fabs(node->worldPosition.y - 22) < 0.5f)
            ++out.smokeByTheWreck;
    }
    for (HvEffectElement* e = HvHaloElement::Class::Live().Head(); e; e = HvEffectElementList::Next(e)) {
        ++out.halos;
        const HvVector3& p = static_cast<HvHaloElement*>(e)->worldPosition;
        out.haloByTheDoor += std::fabs(p.x - 64) < 0.1f && std::fabs(p.y - 23.25f) < 0.1f ? 1 : 0;
    }
    if (const OrlDynamicFoliage* grass = effects->Foliage()) {
        out.grassTypes = grass->TypeCount();
        out.grassTint[0] = grass->Tint().red, out.grassTint[1] = grass->Tint().green;
        out.grassTint[2] = grass->Tint().blue;
    }
    if (const HvLight* light = effects->MapLight()) {
        out.mapLight = 1;
        out.mapLightColour[0] = light->ambientColor.red, out.mapLightColour[1] = light->ambientColor.green;
        out.mapLightColour[2] = light->ambientColor.blue;
    }
    WatchAnimations(out);

    HvVector3 ground(20, 20, 2);
    uint32_t surface = 0;
    HvVector3 normal;
    if (OrlEffectWorld::Get().FindFloor(ground, surface, normal)) out.yardFloor = int32_t(surface);
    out.indoorFloor = SurfaceAlong("2", HvVector3(35, 44, 4.5f), HvVector3(0, 0, -1));
    out.indoorWall = SurfaceAlong("3", HvVector3(64, 19, 1.5f), HvVector3(1, 0, 0));
    out.yardWall = SurfaceAlong("1", HvVector3(5, 40, 1.0f), HvVector3(-1, 0, 0));

    out.broken = BreakCrate(*sim, *effects, "1_crate08<dyn>");
    return out;
}

} // namespace compoundeffects

TEST(CompoundEffectsGame, TheCompoundsPointsGrassSurfacesAndCrateMakeTheirEffects)
{
    TheGame();
    compoundeffects::Seen o;
    ASSERT_TRUE(RunInChild([] { return compoundeffects::PlayOnce(); }, o));
    ASSERT_EQ(o.loaded, 1);
    ASSERT_EQ(o.sceneSetUp, 1);
    EXPECT_EQ(o.smokeByTheWreck, 1) << "the yard's smoke point over the wreck";
    EXPECT_EQ(o.halos, 1);
    EXPECT_EQ(o.haloByTheDoor, 1) << "the lamp halo over the small building's door";
    EXPECT_EQ(o.grassTypes, 1) << "the foliage point's grass tuft";
    EXPECT_EQ(o.yardFloor, 8) << "the yard's ground: HighGrass";
    EXPECT_EQ(o.indoorFloor, 2) << "the upper floor: Concrete";
    EXPECT_EQ(o.indoorWall, 2) << "the small building's east wall: Concrete";
    EXPECT_EQ(o.yardWall, 2) << "the yard's west wall: Concrete";
    ASSERT_EQ(o.broken.crate, 1) << "the breakable crate is a dynamic prop";
    EXPECT_EQ(o.broken.debrisBefore, 0);
    EXPECT_GT(o.broken.debrisAfter, 0) << "broken, it throws its planks and blocks";
    // The yard's first plain material is white: white grass.
    EXPECT_EQ(o.grassTint[0], 1.0f);
    EXPECT_EQ(o.grassTint[1], 1.0f);
    EXPECT_EQ(o.grassTint[2], 1.0f);
    ASSERT_EQ(o.mapLight, 1) << "the small building's lamp is a glowing material";
    EXPECT_FLOAT_EQ(o.mapLightColour[0], 0.25f) << "a quarter of the lamp's colour (1, 0.9, 0.7)";
    EXPECT_FLOAT_EQ(o.mapLightColour[1], 0.225f);
    EXPECT_FLOAT_EQ(o.mapLightColour[2], 0.175f);
    EXPECT_EQ(o.animations, 2) << "the lamp's frames and the strip's scroll";
    EXPECT_EQ(o.glowingLamps, 1) << "the lamp's part glows";
    EXPECT_EQ(o.lampFrames, 5);
    EXPECT_EQ(o.framesSeen, 5) << "a 1.5 s cycle shows each of its five frames in 1.6 s";
    EXPECT_GE(o.stripOffsets[0], 0.0f);
    EXPECT_NE(o.stripOffsets[1], o.stripOffsets[0]) << "the strip moves";
    EXPECT_LT(o.stripOffsets[1], 1.0f);
}

// The training map (the building mission's) makes the effects its content
// names: the halo of the lamp over the door into room "0", the planks and
// blocks of its breakable crate, and its pane cracked by a bullet.
namespace trainingeffects {

struct Seen {
    int32_t loaded = 0, sceneSetUp = 0, haloByTheDoor = 0;
    compoundeffects::Broken broken;
    int32_t pane = 0, cracked = 0;
};

Seen PlayOnce()
{
    Seen out;
    if (!compoundeffects::PlayMission("mission\\building.mis", out.loaded, out.sceneSetUp)) return out;
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    for (HvEffectElement* e = HvHaloElement::Class::Live().Head(); e; e = HvEffectElementList::Next(e)) {
        const HvVector3& p = static_cast<HvHaloElement*>(e)->worldPosition;
        out.haloByTheDoor += std::fabs(p.x - 5) < 0.1f && std::fabs(p.y - 99.75f) < 0.1f ? 1 : 0;
    }

    out.broken = compoundeffects::BreakCrate(*sim, *effects, "1_crate02<dyn>");
    auto* pane = dynamic_cast<SimDynamic*>(sim->FindControllerByName(HvString("3_pane01<glass>")));
    if (pane && pane->Model()) {
        out.pane = 1;
        const HvVector3 at = pane->Model()->worldSphere.centre;
        pane->Destroy(SimDynamic::kHitBullet, at, at, HvVector3(0, 1, 0));
        out.cracked = effects->HasCrackedGlass(pane->GetObjectId()) ? 1 : 0;
    }
    return out;
}

} // namespace trainingeffects

TEST(TrainingEffectsGame, TheTrainingMapsHaloCrateAndPaneMakeTheirEffects)
{
    TheGame();
    trainingeffects::Seen o;
    ASSERT_TRUE(RunInChild([] { return trainingeffects::PlayOnce(); }, o));
    ASSERT_EQ(o.loaded, 1);
    ASSERT_EQ(o.sceneSetUp, 1);
    EXPECT_EQ(o.haloByTheDoor, 1) << "the lamp halo over the door into room 0";
    ASSERT_EQ(o.broken.crate, 1) << "the breakable crate is a dynamic prop";
    EXPECT_EQ(o.broken.debrisBefore, 0);
    EXPECT_GT(o.broken.debrisAfter, 0) << "broken, it throws its planks and blocks";
    ASSERT_EQ(o.pane, 1);
    EXPECT_EQ(o.cracked, 1) << "a bullet cracks the pane";
}

// The compound's scenery: a round a soldier fires at a crate, a low wall or
// the wreck strikes the prop (not the ground beyond), leaves a hole of the
// prop's own surface on it where the round met it, and stops in the concrete
// and the thick metal; a soldier stepping into a crate is held outside it.
namespace compoundprops {

constexpr int kProps = 3;

// Each prop shot from 2.5 to 3 m off along one axis, below its top.
const struct {
    const char* name;
    HvVector3 from, direction;
} kShots[kProps] = {{"1_crate04<dyn>", {55, 36, 0.5f}, {-1, 0, 0}},
                    {"1_wall_low01<dyn>", {30, 31, 0.6f}, {0, -1, 0}},
                    {"1_wreck01<dyn>", {39, 26, 1.0f}, {0, -1, 0}}};

struct Seen {
    int32_t loaded = 0, shooter = 0;
    int32_t prop[kProps] = {}, struck[kProps] = {};
    int32_t holesOnProp[kProps] = {}, holesElsewhere[kProps] = {};
    int32_t surface[kProps] = {}; // the surface of the prop's first hole, -1 for none
    float offPoint[kProps] = {};  // how far that hole stands from the lifted hit point
    int32_t heldOut = 0;
    float outside = 0;
};

bool Under(const HvTransformNode* node, const HvNode* model)
{
    for (const HvTransformNode* n = node; n; n = n->parent)
        if (n == model) return true;
    return false;
}

Seen ShootTheProps()
{
    Seen out;
    TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    if (!sim || !effects) return out;
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\compound_assault.mis");
    for (int32_t t = 0; t < 3; ++t) PlayFrame();
    HvSimScene* scene = HvSimScene::Get();
    HvSimRoom* yard = scene ? scene->FindRoomByName(HvString("1")) : nullptr;
    out.loaded = sim->IsMapLoaded() && yard ? 1 : 0;
    if (!out.loaded) return out;
    // A defender of the yard fires the rounds (the ray leaves from his room).
    auto* shooter = dynamic_cast<SimHuman*>(sim->FindControllerByName(HvString("Yard 3")));
    if (!shooter || shooter->room != yard) return out;
    const int8_t item = int8_t(shooter->currentState.itemIndex);
    out.shooter = shooter->CanFireItem(item) ? 1 : 0;
    if (!out.shooter) return out;
    const OrlBulletHoles& ring = effects->BulletHoles();
    auto holes = [&ring] {
        int32_t n = 0;
        for (int32_t k = 0; k < ring.Count(); ++k) n += ring.Slot(k).node && ring.Slot(k).node->parent ? 1 : 0;
        return n;
    };
    for (int i = 0; i < kProps; ++i) {
        auto* prop = dynamic_cast<SimDynamic*>(sim->FindControllerByName(HvString(kShots[i].name)));
        if (!prop || !prop->Model()) continue;
        out.prop[i] = 1;
        HvRayHit hit;
        if (yard->RayCast(HvRay(kShots[i].from, kShots[i].direction), &hit, FLT_MAX, shooter, 0x2002, 1, 1))
            out.struck[i] = hit.object == prop ? 1 : 0;
        const HvVector3 lifted = hit.secondPoint + hit.secondNormal * OrlBulletHoles::kLift;
        const int32_t before = holes();
        HvGameMessage* m = HvGameMessage::Create(OrlSimulationMgr::kMsgResolveShot);
        m->AddParam(HvLong::Create(shooter->GetObjectId()));
        m->AddParam(HvChar::Create(item));
        m->AddParam(HvFloat3::Create(kShots[i].from));
        m->AddParam(HvFloat3::Create(kShots[i].direction));
        HvGameMessageMgr::Existing()->PostAndRelease(m);
        FlushMessages();
        for (int32_t t = 0; t < 10; ++t) PlayFrame();
        out.surface[i] = -1;
        for (int32_t k = 0; k < ring.Count(); ++k) {
            const BulletHoleSlot& slot = ring.Slot(k);
            if (!slot.node || !slot.node->parent || !Under(slot.node, prop->Model())) continue;
            if (out.holesOnProp[i]++ > 0) continue;
            out.surface[i] = slot.surface;
            out.offPoint[i] = (slot.node->worldPosition - lifted).Length();
        }
        out.holesElsewhere[i] = holes() - before - out.holesOnProp[i];
    }
    // A step from 0.5 m east of the crate's face to 0.3 m ends a body's
    // radius outside it.
    if (sim->FindControllerByName(HvString(kShots[0].name))) {
        const HvVector3 from(53.0f, 36, 0);
        HvVector3 to(52.8f, 36, 0);
        out.heldOut = shooter->SweepObjects(yard, from, to, true) ? 1 : 0;
        out.outside = to.x;
    }
    return out;
}

} // namespace compoundprops

TEST(CompoundPropsGame, RoundsStopInTheCompoundsCratesWallsAndWreckAndMarkThem)
{
    using compoundprops::kProps;
    compoundprops::Seen s;
    ASSERT_TRUE(RunInChild([] { return compoundprops::ShootTheProps(); }, s));
    ASSERT_EQ(s.loaded, 1);
    ASSERT_EQ(s.shooter, 1) << "the yard's defender holds a gun he can fire";
    // The map's surface materials (the surface code plus one): the crate's
    // wood, the low wall's concrete, the wreck's thick metal.
    constexpr int32_t kSurface[kProps] = {3, 2, 13};
    for (int i = 0; i < kProps; ++i) {
        SCOPED_TRACE(compoundprops::kShots[i].name);
        ASSERT_EQ(s.prop[i], 1) << "the placed scenery is a prop";
        EXPECT_EQ(s.struck[i], 1) << "the shot's ray meets the prop";
        EXPECT_GE(s.holesOnProp[i], 1) << "the round marks the prop";
        EXPECT_EQ(s.surface[i], kSurface[i]);
        EXPECT_LT(s.offPoint[i], 1e-3f) << "the hole lies where the round met the prop";
    }
    // Concrete and thick metal stop what enters them: one hole, nothing beyond.
    for (int i : {1, 2}) {
        SCOPED_TRACE(compoundprops::kShots[i].name);
        EXPECT_EQ(s.holesOnProp[i], 1);
        EXPECT_EQ(s.holesElsewhere[i], 0);
    }
    EXPECT_EQ(s.heldOut, 1) << "a soldier's step into the crate meets it";
    EXPECT_GT(s.outside, 52.5f + 0.35f) << "and ends a body's radius outside its east face";
}
