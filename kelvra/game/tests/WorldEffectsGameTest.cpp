// The compound's map in the running game makes an effect of each kind its
// content names: the yard's effect points (smoke over the wreck, the halo of
// the small building's door lamp), grass from its foliage point on the
// "HighGrass" ground, the surfaces its floors and walls carry (what a shot's
// impact and a footstep read), the debris of its breakable crate, and its
// animated surfaces: the small building's glowing lamp (the map light, its
// flickering frames) and the moving strip in the main building. Run in a
// child process, as the other game tests are.
#include <gtest/gtest.h>

#include <cmath>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "effects/OrlEffectsMgr.h"
#include "effects/elements/HvLightHaloElement.h"
#include "effects/elements/ParticleElement.h"
#include "effects/elements/TextureAnimationElement.h"
#include "effects/world/DebrisProjectile.h"
#include "effects/world/OrlDynamicFoliage.h"
#include "effects/world/OrlEffectWorld.h"
#include "foundation/HvRay.h"
#include "scene/geometry/HvMeshPart.h"
#include "scene/lights/HvLight.h"
#include "scene/nodes/HvNode.h"
#include "sim/OrlSimulationMgr.h"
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
