// The map's materials and textures at the scene set-up: the rooms' first
// glowing material (kind 6) lights the map with a quarter of its colour and
// its part glows; the foliage takes the first plain material's tint; a moving
// object takes the map light with the sun and never without it; a reset
// takes it away; a room part's animated texture flips its frames.
#include <gtest/gtest.h>

#include "effects/OrlEffectsMgr.h"
#include "effects/elements/TextureAnimationElement.h"
#include "effects/tests/EffectMessageFakes.h"
#include "effects/world/OrlDynamicFoliage.h"
#include "effects/world/OrlEffectWorld.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderState.h"
#include "render/states/HvRenderStateSet.h"
#include "render/surfaces/HvSurface.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/lights/HvLight.h"
#include "scene/lights/HvSceneLight.h"

using namespace effectmsg;

namespace {

// An open sky: the sun always reaches.
struct OpenSky : OrlEffectWorld {
    bool RayBlocked(HvRoom*, const HvVector3&, const HvVector3&, uint32_t) override { return false; }
};

// The renderer's state sets for every node the fixture makes, given back
// after them.
struct StateSets {
    rendertest::CountingDevice device;
    HvStateSetBinding* before = HvGraphNode::StateSetBinding();
    StateSets() { HvRendererStateSets::Install(); }
    ~StateSets() { HvGraphNode::InstallStateSetBinding(before); }
};

struct MapLight : ::testing::Test {
    StateSets sets;
    const bool made = OrlEffectsMgr::Existing() == nullptr;
    OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
    HvModelCache cache;
    World w;
    OpenSky sky;
    HvGeometryNode geometry[2];
    HvSceneLight sun;
    void SetUp() override
    {
        HvModelCache::Publish(&cache);
        RegisterBush(cache);
        OrlEffectWorld::Install(&sky);
        mgr->Reset(false, true);
        geometry[0].name = HvString("0");
        geometry[1].name = HvString("1");
        w.room0->geometry = &geometry[0];
        w.room1->geometry = &geometry[1];
        sun.type = HvSceneLight::kSun;
        sun.direction = HvVector3(0, 0, -1);
        sun.colour = HvColor{1, 1, 1, 1};
        sun.CreateRenderNode();
    }
    void TearDown() override
    {
        w.room0->geometry = w.room1->geometry = nullptr;
        w.room0->lights.SetSize(0);
        mgr->Reset(false, true);
        EffectManager::ClearRegistries();
        OrlEffectWorld::Install(nullptr);
        HvModelCache::Publish(nullptr);
        if (made) delete mgr;
    }
    // A part of the room's geometry with a material of that kind and colour.
    HvMeshPart* Part(int room, uint32_t kind, const HvColor& colour)
    {
        auto* part = new HvMeshPart;
        HvMaterial m;
        m.diffuse = colour;
        m.kind = kind;
        part->stateSet->AddState(HvRenderDevice::Get()->GetState7(m));
        geometry[room].AddPart(part);
        return part;
    }
};

} // namespace

TEST_F(MapLight, TheFirstGlowingMaterialLightsTheMapAndGlows)
{
    const HvMeshPart* plain = Part(0, 0, HvColor{0.5f, 0.5f, 0.5f, 1});
    HvMeshPart* first = Part(1, 6, HvColor{0.8f, 0.4f, 0.2f, 1});
    HvMeshPart* second = Part(1, 6, HvColor{1, 1, 1, 1});
    mgr->SetUpSceneEffects();
    const HvLight* light = mgr->MapLight();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->lightType, 0u);
    EXPECT_FLOAT_EQ(light->range, 1000.0f);
    EXPECT_FLOAT_EQ(light->ambientColor.red, 0.2f);
    EXPECT_FLOAT_EQ(light->ambientColor.green, 0.1f);
    EXPECT_FLOAT_EQ(light->ambientColor.blue, 0.05f);
    EXPECT_FLOAT_EQ(light->ambientColor.alpha, 1.0f);
    EXPECT_EQ(light->diffuseColor.red, 0.0f) << "the second colour is black";
    EXPECT_EQ(light->enabled, 1);
    EXPECT_GE(light->updateCount, 1u) << "applied";
    EXPECT_EQ(first->glowFactor, 1.25f);
    EXPECT_EQ(second->glowFactor, 1.0f) << "a room's first glowing material only";
    // The glow: the part shines by itself with a quarter of its colour.
    const auto emissive = [](const HvMeshPart* p) {
        return static_cast<const HvMaterialState*>(p->stateSet->FindState(HvRenderState::kMaterial))->material.emissive;
    };
    EXPECT_FLOAT_EQ(emissive(first).red, 0.2f);
    EXPECT_FLOAT_EQ(emissive(first).green, 0.1f);
    EXPECT_FLOAT_EQ(emissive(first).blue, 0.05f);
    EXPECT_EQ(emissive(second).red, 0.0f);
    EXPECT_EQ(emissive(plain).red, 0.0f);
    // Set up again (a reset keeping nothing): the old light goes, a new one
    // comes, and the glow stays as it was.
    mgr->Reset(false, false);
    EXPECT_EQ(mgr->MapLight(), nullptr);
    mgr->SetUpSceneEffects();
    EXPECT_NE(mgr->MapLight(), nullptr);
    EXPECT_FLOAT_EQ(emissive(first).red, 0.2f);
}

TEST_F(MapLight, NoGlowingMaterialNoMapLight)
{
    Part(0, 0, HvColor{1, 1, 1, 1});
    Part(1, 2, HvColor{1, 1, 1, 1});
    mgr->SetUpSceneEffects();
    EXPECT_EQ(mgr->MapLight(), nullptr);
}

TEST_F(MapLight, TheOutdoorRoomsPlainMaterialTintsTheFoliage)
{
    Part(1, 6, HvColor{1, 1, 1, 1});
    Part(1, 0, HvColor{2, 1, 0.5f, 1});
    HvNamedLocator l;
    l.name = HvString("foliagesetup(1)(bush.qob)(1)");
    l.owner = &geometry[1];
    geometry[1].locators.Append(l);
    mgr->SetUpSceneEffects();
    ASSERT_NE(mgr->Foliage(), nullptr);
    EXPECT_FLOAT_EQ(mgr->Foliage()->Tint().red, 1.0f);
    EXPECT_FLOAT_EQ(mgr->Foliage()->Tint().green, 0.5f);
    EXPECT_FLOAT_EQ(mgr->Foliage()->Tint().blue, 0.25f);
}

TEST_F(MapLight, AMovingObjectTakesItWithTheSunOnly)
{
    Part(1, 6, HvColor{1, 1, 1, 1});
    mgr->SetUpSceneEffects();
    ASSERT_NE(mgr->MapLight(), nullptr);
    auto holds = [&](const HvNode& n) {
        int32_t k = 0;
        for (int32_t i = 0; i < n.lights.Count(); ++i) k += n.lights[i] == mgr->MapLight() ? 1 : 0;
        return k;
    };
    HvNode node;
    uint8_t blocked = 0;
    mgr->SelectLights(&node, w.room0, HvVector3(0, 0, 1), 2, blocked, 16, true, false);
    EXPECT_EQ(holds(node), 0) << "no sun";
    w.room0->lights.Append(&sun);
    mgr->SelectLights(&node, w.room0, HvVector3(0, 0, 1), 2, blocked, 16, true, false);
    EXPECT_EQ(holds(node), 1);
    EXPECT_EQ(node.lights[node.lights.Count() - 1], mgr->MapLight()) << "after the chosen lights";
}

// A room part's animated image behind its first texture (the loaders give a
// part its image so): a flip-book element that shows its frames in turn as
// first-texture states; a part whose image does not move gets none.
TEST_F(MapLight, ARoomPartsAnimatedFirstTextureFlipsItsFrames)
{
    HvRenderDevice& device = *HvRenderDevice::Get();
    HvSurface* lamp = device.GetSurfaceMgr()->AcquireSurface(HvFileName("lamp.hvb"), 2, 1);
    HvSurface* still = device.GetSurfaceMgr()->AcquireSurface(HvFileName("still.hvb"), 2, 1);
    ASSERT_TRUE(lamp && still);
    lamp->images.resize(1);
    for (const char* f : {"lamp.hvb", "lamp_dim.hvb", "lamp.hvb"}) lamp->images[0].properties.strings.Append(HvString(f));
    lamp->images[0].properties.flags[3] = 1;
    lamp->images[0].properties.pairG[0] = 0.3f; // 100 ms a frame
    still->images.resize(1);
    HvMeshPart* lit = Part(1, 0, HvColor{1, 1, 1, 1});
    HvMeshPart* plain = Part(1, 0, HvColor{1, 1, 1, 1});
    lit->stateSet->AddState(device.GetState2(lamp, 0, 1, uint32_t(-1)));
    plain->stateSet->AddState(device.GetState2(still, 0, 1, uint32_t(-1)));
    mgr->SetUpSceneEffects();
    ASSERT_EQ(HvTextureAnimElement::Live().Count(), 1);
    auto* e = static_cast<HvTextureAnimElement*>(HvTextureAnimElement::Live().Head());
    EXPECT_EQ(e->Mesh(), lit);
    EXPECT_EQ(e->persistent, 1) << "kept on partial resets";
    ASSERT_EQ(e->frameCount, 3);
    EXPECT_FLOAT_EQ(e->cycle, 300.0f);
    const struct {
        float ms;
        int32_t frame;
        const char* surface;
    } steps[] = {{0, 0, "lamp.hvb"}, {150, 1, "lamp_dim.hvb"}, {250, 2, "lamp.hvb"}, {310, 0, "lamp.hvb"}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.ms);
        HvTextureAnimElement::SetTime(s.ms);
        EXPECT_EQ(e->ShownFrame(), s.frame);
        const auto* shown = dynamic_cast<const HvFirstTextureState*>(lit->stateSet->FindState(HvRenderState::kFirstTexture));
        ASSERT_NE(shown, nullptr) << "a frame of the kind it stands in for";
        EXPECT_STREQ(shown->surface->name.CStr(), s.surface);
    }
    device.GetSurfaceMgr()->ReleaseSurface(lamp);
    device.GetSurfaceMgr()->ReleaseSurface(still);
}
