// Effects made by type name: the family table of the effect types, the
// soldiers' lights (a named type on the soldier's node, switched and
// released through the installed face, handles the manager no longer holds
// ignored) and the vehicles' (a gun's flash light for its time, a shot-out
// headlight's effects stopped).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "effects/OrlEffectsMgr.h"
#include "effects/elements/HvLightHaloElement.h"
#include "effects/elements/HvSpotlightElement.h"
#include "effects/elements/ParticleEffectDefinitions.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvSceneNode.h"
#include "sim/human/IHumanEffects.h"
#include "testing/SampleParticles.h"
#include "world/HvModelFileLoaders.h"

namespace {

// ---- the family table ------------------------------------------------------------

struct FamilyCase {
    const char* name; // the type's name ("" for an index outside the table)
    int32_t type;
    int32_t family, kind;
};

class EffectTypeFamilies : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(EffectTypeFamilies, AsTheHelperPointsMapThem)
{
    const FamilyCase& c = GetParam();
    const OrlEffectsMgr::EffectFamilyKind f = OrlEffectsMgr::FamilyOfEffectType(c.type);
    EXPECT_EQ(f.family, c.family);
    if (c.family >= 0) {
        EXPECT_EQ(f.kind, c.kind);
    }
    if (*c.name) {
        EXPECT_EQ(OrlEffectsMgr::FindEffectType(c.name), c.type);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EffectTypeFamilies,
    ::testing::Values(FamilyCase{"fire_small_type1", 0, 1, 0}, FamilyCase{"general_type04", 21, 1, 21},
                      FamilyCase{"general_type10", 27, 1, 27}, FamilyCase{"general_type11", 28, 2, 6},
                      FamilyCase{"general_type20", 37, 2, 15}, FamilyCase{"general_type21", 38, 1, 28},
                      FamilyCase{"general_type50", 67, 1, 57}, FamilyCase{"explosion_small_type1", 68, 2, 0},
                      FamilyCase{"explosion_large_type2", 73, 2, 1}, FamilyCase{"explosion_large_water", 85, 2, 5},
                      FamilyCase{"debris_type1", 86, -1, 0}, FamilyCase{"shock_wave_type3", 92, -1, 0},
                      FamilyCase{"spotlight_type1", 93, 7, 3}, FamilyCase{"decal_type3", 96, 0, 2},
                      FamilyCase{"lighthalo_type1", 97, 10, 0}, FamilyCase{"lighthalo_type3", 99, 10, 2},
                      FamilyCase{"", 100, -1, 0}, FamilyCase{"", -1, -1, 0}),
    [](const ::testing::TestParamInfo<FamilyCase>& i) { return "Type" + std::to_string(i.param.type + 1); });

TEST(EffectTypeNames, AreFoundWholeAndByTheirCase)
{
    EXPECT_EQ(OrlEffectsMgr::FindEffectType("general_type04"), 21);
    for (const char* name : {"General_type04", "general_type4", "general_type04(1)", "", "lighthalo"})
        EXPECT_EQ(OrlEffectsMgr::FindEffectType(name), -1) << name;
    EXPECT_EQ(OrlEffectsMgr::FindEffectType(nullptr), -1);
}

// ---- lights ------------------------------------------------------------------------

// The sample particle effects by file name.
class SampleParticleModels : public HvEffectResources {
public:
    HvSurface* AcquireSurface(const HvString&) override { return nullptr; }
    void ReleaseSurface(HvSurface*) override {}
    void* MakeTextureState(HvSurface*) override { return nullptr; }
    void ReleaseTextureState(void*) override {}
    HvNode* LoadModel(const HvString& name) override
    {
        for (int32_t i = 0; i < HvParticleEffects::kCount; ++i)
            if (std::string(name.CStr()) == HvParticleEffects::FileName(i)) {
                std::istringstream in(sample::ParticleEffectFile(i), std::ios::binary);
                return POBLoader().ReadFile(in, name.CStr(), 1 | 2);
            }
        return nullptr;
    }
    HvNode* CloneModel(const HvNode* m) override { return m ? HvNode::Clone(*m) : nullptr; }
    void DeleteModel(HvNode* m) override { delete m; }
    void* LoadBillboardModel(const HvString&) override { return nullptr; }
    void ReleaseBillboardModel(void*) override {}
};

struct EffectLights : ::testing::Test {
    rendertest::CountingDevice device;
    HvStateSetBinding* before = nullptr;
    SampleParticleModels models;
    EffectManager library;
    OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
    HvSceneNode soldier;
    void SetUp() override
    {
        before = HvGraphNode::StateSetBinding();
        HvRendererStateSets::Install();
        EffectManager::SetResources(&models);
        HvParticleEffects::Install();
        library.Initialize();
        EffectManager::LoadSharedResources();
        mgr->Reset(false, true);
        mgr->PrepareMission();
        soldier.SetNode(new HvNode);
        soldier.GetNode()->localPosition = HvVector3(3, 4, 1);
        soldier.GetNode()->UpdateTransform();
    }
    void TearDown() override
    {
        mgr->Reset(false, true);
        library.Shutdown();
        // The particle definitions go as they came (the library's tests
        // expect its own table of the family).
        EffectManager::SetFamilyTypes(1, nullptr, 0);
        HvEffectKinds::Install(static_cast<uint32_t>(HvEffectElementKind::Particle), nullptr);
        EffectManager::ClearRegistries();
        EffectManager::SetResources(nullptr);
        delete soldier.GetNode();
        soldier.SetNode(nullptr);
        HvGraphNode::InstallStateSetBinding(before);
    }
    static constexpr float kSoldierValues[8] = {0.1f, 0.0f, 0.0f, 50.0f, 20.0f, 0.1f, 0.1f, 1.0f};
};

TEST_F(EffectLights, ASoldiersLightIsTheNamedParticleEffectOnHisNode)
{
    IHumanEffects* face = IHumanEffects::Installed();
    ASSERT_NE(face, nullptr);
    void* handle = face->CreateLight(&soldier, "general_type04", HvVector3(0, 0, 1), kSoldierValues);
    auto* light = dynamic_cast<HvParticleElement*>(static_cast<HvEffectElement*>(handle));
    ASSERT_NE(light, nullptr) << "general_type04 is particle effect 21";
    EXPECT_EQ(light->effectIndex, 21);
    // Sustain 0 with fades of 50 and 20 ms: one cycle of 70 ms.
    EXPECT_FLOAT_EQ(light->duration, 70.0f);
    EXPECT_FLOAT_EQ(light->scale, 0.1f);
    EXPECT_FLOAT_EQ(light->valueA, 0.1f);
    EXPECT_EQ(light->byteC, 1);
    EXPECT_EQ(soldier.GetNode()->attachments.Count(), 1) << "it rides on the soldier's node";
    ASSERT_NE(light->Node(), nullptr);
    face->SwitchLight(handle, false);
    EXPECT_TRUE(light->Node()->hidden);
    face->SwitchLight(handle, true);
    EXPECT_FALSE(light->Node()->hidden);
    face->ReleaseLight(handle);
    EXPECT_FALSE(mgr->HoldsLight(light));
    EXPECT_EQ(HvParticleElement::Live().Count(), 0);
    EXPECT_EQ(soldier.GetNode()->attachments.Count(), 0);
    face->ReleaseLight(handle); // twice: ignored
    face->SwitchLight(handle, true);
}

struct NamedCase {
    const char* type;
    uint32_t kind; // element kind made, 15 for none
};

class NamedLights : public EffectLights, public ::testing::WithParamInterface<NamedCase> {};

TEST_P(NamedLights, OnlyTheLightFamiliesMakeOne)
{
    const NamedCase& c = GetParam();
    const float values[8] = {1.0f, 4.0f, 0.1f, 20.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    HvEffectElement* e = mgr->CreateNamedLight(soldier.GetNode(), c.type, HvVector3(1, 0, 0), values);
    EXPECT_EQ(e ? e->elementKind : 15u, c.kind) << c.type;
    EXPECT_EQ(mgr->HoldsLight(e), e != nullptr);
    if (!e) return;
    mgr->SwitchLight(e, false);
    if (auto* s = dynamic_cast<HvSpotlightElement*>(e)) {
        EXPECT_EQ(s->visible, 0);
    }
    if (auto* h = dynamic_cast<HvHaloElement*>(e)) {
        EXPECT_EQ(h->on, 0);
    }
    mgr->ReleaseLight(e);
    EXPECT_EQ(soldier.GetNode()->attachments.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, NamedLights,
                         ::testing::Values(NamedCase{"general_type04", 8}, NamedCase{"spotlight_type1", 7},
                                           NamedCase{"lighthalo_type2", 14}, NamedCase{"explosion_small_type1", 15},
                                           NamedCase{"decal_type1", 15}, NamedCase{"shell_casings", 15},
                                           NamedCase{"no_such_type", 15}),
                         [](const ::testing::TestParamInfo<NamedCase>& i) {
                             std::string n = i.param.type;
                             for (char& ch : n)
                                 if (ch == '_') ch = 'X';
                             return n;
                         });

TEST_F(EffectLights, AHandleAResetReleasedIsIgnoredThoughItsElementServesAgain)
{
    HvEffectElement* old = mgr->CreateNamedLight(soldier.GetNode(), "general_type04", HvVector3(0, 0, 1), kSoldierValues);
    ASSERT_NE(old, nullptr);
    mgr->Reset(false, false);
    EXPECT_FALSE(mgr->HoldsLight(old));
    // The pool hands the same element to the next effect: the old handle
    // must not switch or release it.
    HvParticleEffectRequest r;
    HvParticleElement* other = HvParticleEffects::Create(21, r);
    ASSERT_NE(other, nullptr);
    mgr->SwitchLight(old, false);
    mgr->ReleaseLight(old);
    EXPECT_TRUE(HvParticleElement::Live().Contains(other));
    ASSERT_NE(other->Node(), nullptr);
    EXPECT_FALSE(other->Node()->hidden);
}

TEST_F(EffectLights, ALoadedGameDropsTheHandlesOfTheLightsBeforeIt)
{
    HvEffectElement* old = mgr->CreateNamedLight(soldier.GetNode(), "general_type04", HvVector3(0, 0, 1), kSoldierValues);
    ASSERT_NE(old, nullptr);
    std::stringstream saved(std::ios::in | std::ios::out | std::ios::binary);
    mgr->Write(saved);
    mgr->Read(saved);
    ASSERT_FALSE(saved.fail());
    EXPECT_FALSE(mgr->HoldsLight(old)) << "the load released it";
    HvParticleElement* other = HvParticleEffects::Create(21, HvParticleEffectRequest{});
    ASSERT_NE(other, nullptr);
    mgr->ReleaseLight(old);
    EXPECT_TRUE(HvParticleElement::Live().Contains(other));
}

// A light switched off, or a flash's time, does not carry over to the next
// light the pool gives the same element.
TEST_F(EffectLights, APooledSpotlightStartsFromItsConstruction)
{
    const float values[4] = {20.0f, 20.0f, 0.1f, 25.0f};
    auto* flash = dynamic_cast<HvSpotlightElement*>(mgr->CreateFlashLight(HvVector3(1, 2, 3), nullptr, values, 1.3f));
    ASSERT_NE(flash, nullptr);
    flash->visible = 0;
    HvSpotlightElement::UpdateAll(0.0f);
    HvSpotlightElement::Release(flash);
    HvProjectedLightElement::Args a;
    HvSpotlightElement* next = HvSpotlightElement::Create(a);
    ASSERT_EQ(next, flash);
    EXPECT_EQ(next->visible, 1);
    EXPECT_FLOAT_EQ(next->duration, 600.0f);
    EXPECT_EQ(next->direction, HvVector3(1, 0, 0));
    HvSpotlightElement::Release(next);
}

TEST_F(EffectLights, AVehicleGunsFlashLightLastsItsTime)
{
    const float values[4] = {20.0f, 20.0f, 0.1f, 25.0f};
    auto* light = dynamic_cast<HvSpotlightElement*>(mgr->CreateFlashLight(HvVector3(1, 2, 3), nullptr, values, 1.3f));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->effectIndex, 0);
    EXPECT_FLOAT_EQ(light->width, 20.0f);
    EXPECT_FLOAT_EQ(light->farDistance, 25.0f);
    EXPECT_FALSE(light->endless);
    EXPECT_FLOAT_EQ(light->duration, 1300.0f);
    HvSpotlightElement::UpdateAll(100.0f);
    HvSpotlightElement::UpdateAll(1000.0f);
    EXPECT_NEAR(light->worldF.z, -1.0f, 1e-4f) << "thrown straight down";
    HvSpotlightElement::UpdateAll(1500.0f);
    EXPECT_EQ(HvSpotlightElement::Class::Live().Count(), 0) << "gone after 1.3 s";
}

} // namespace
