// Effects made by type name: the family table of the effect types, the
// soldiers' lights (a named type on the soldier's node, switched and
// released through the installed face, handles the manager no longer holds
// ignored) and the vehicles' (a gun's flash light for its time, the
// headlights' spot light and halo named by "[hl]" helpers, a shot-out
// headlight's effects stopped); the helpers' parameter syntax.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "effects/OrlEffectsMgr.h"
#include "effects/elements/BatchedModelElement.h"
#include "effects/elements/DecalElement.h"
#include "effects/elements/HvBeamElement.h"
#include "effects/elements/HvBillboardElement.h"
#include "effects/elements/HvLightHaloElement.h"
#include "effects/elements/HvTracerElement.h"
#include "effects/elements/ModelBurstElement.h"
#include "effects/elements/ParticleElement.h"
#include "effects/elements/HvSpotlightElement.h"
#include "effects/elements/ParticleEffectDefinitions.h"
#include "render/tests/RenderTestDevice.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/geometry/HvGeometryNode.h"
#include "scene/nodes/HvNode.h"
#include "scene/particles/HvParticleSystemNode.h"
#include "scene/rooms/HvSceneNode.h"
#include "sim/human/IHumanEffects.h"
#include "sim/vehicles/IVehicleEffects.h"
#include "sim/vehicles/SimGroundVehicle.h"
#include "testing/SampleParticles.h"
#include "world/HvModelFileLoaders.h"

namespace {

// ---- the family table ------------------------------------------------------------

struct FamilyCase {
    const char* name; // the type's name ("" for an index outside the table)
    int32_t type;
    // Family -1 stands for a type that belongs to no family; its kind then means nothing, so the
    // rows put 0 there and the test leaves it uncompared.
    int32_t family, kind;
};

class EffectTypeFamilies : public ::testing::TestWithParam<FamilyCase> {};

// Each row is checked in both directions: the type's number gives its family and kind, and the
// name gives the number back.
TEST_P(EffectTypeFamilies, AsTheHelperPointsMapThem)
{
    const FamilyCase& c = GetParam();
    const OrlEffectsMgr::EffectFamilyKind f = OrlEffectsMgr::FamilyOfEffectType(c.type);
    EXPECT_EQ(f.family, c.family);
    if (c.family >= 0) {
        EXPECT_EQ(f.kind, c.kind);
    }
    // Rows with an empty name skip the way back. An empty name is looked up as -1, so the row for
    // type 100 would fail if it were compared.
    if (*c.name) {
        EXPECT_EQ(OrlEffectsMgr::FindEffectType(c.name), c.type);
    }
}

// The rows sit at the edges of the ranges. In the general types the family changes twice: type 27
// is family 1 kind 27, types 28 to 37 go to family 2 (28 - 22 = kind 6, 37 - 22 = kind 15), and
// from 38 on family 1 goes on at type - 10, so 38 gives 28 and 67 gives 57. The case names add 1
// to the type because -1 would put a minus sign into a test name, which googletest does not
// accept; it becomes Type0.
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
    // Near misses, each of which must give -1: another case, a dropped zero, a name with its
    // parameters still on it, an empty text, and a bare beginning of a real name. A caller with a
    // helper's full name has to cut the parameters off first.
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
    // A file name is compared with each sample's in turn, and the bytes of the matching sample are
    // parsed afresh, so each call gives a new tree. DeleteModel frees such a tree with plain
    // delete. A name that is no particle sample gives null.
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
    // With no billboard model the halo elements of these tests exist without a drawn node, so
    // their tests look at the element's fields and the node's attachment list instead.
    void* LoadBillboardModel(const HvString&) override { return nullptr; }
    void ReleaseBillboardModel(void*) override {}
};

struct EffectLights : ::testing::Test {
    // Declared first, so it is built before the other members and destroyed after them.
    rendertest::CountingDevice device;
    HvStateSetBinding* before = nullptr;
    SampleParticleModels models;
    EffectManager library;
    // One manager serves the whole test program, so what a test leaves in it would reach the next
    // one; SetUp and TearDown both reset it for that reason.
    OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
    // The scene node is a plain member, but the HvNode set in it is allocated in SetUp and deleted
    // in TearDown.
    HvSceneNode soldier;
    void SetUp() override
    {
        // Has to be read before Install puts another binding in its place, since TearDown hands
        // this one back.
        before = HvGraphNode::StateSetBinding();
        HvRendererStateSets::Install();
        EffectManager::SetResources(&models);
        HvParticleEffects::Install();
        library.Initialize();
        EffectManager::LoadSharedResources();
        mgr->Reset(false, true);
        mgr->PrepareMission();
        soldier.SetNode(new HvNode);
        // Off the origin on purpose: a point in the node's frame and the same point in the world
        // then differ, so a mix-up of the two shows. The halo test counts on these numbers.
        soldier.GetNode()->localPosition = HvVector3(3, 4, 1);
        soldier.GetNode()->UpdateTransform();
    }
    void TearDown() override
    {
        // Effects are let go first, while the library, the models and the soldier's node they use
        // still exist; the node is deleted only after that, and the old state binding comes back
        // last.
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
    // The 50 and the 20 are the two fades in milliseconds that make up the 70 ms expected of the
    // light.
    static constexpr float kSoldierValues[8] = {0.1f, 0.0f, 0.0f, 50.0f, 20.0f, 0.1f, 0.1f, 1.0f};
};

TEST_F(EffectLights, ASoldiersLightIsTheNamedParticleEffectOnHisNode)
{
    IHumanEffects* face = IHumanEffects::Installed();
    ASSERT_NE(face, nullptr);
    void* handle = face->CreateLight(&soldier, "general_type04", HvVector3(0, 0, 1), kSoldierValues);
    // The face gives its handle as void*, so it is first cast back to HvEffectElement*, the type
    // the handles stand for; only from there can dynamic_cast find out which element it is.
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
    // Switching hides or shows the drawn node and leaves the element alive, so the same handle
    // works for both calls.
    face->SwitchLight(handle, false);
    EXPECT_TRUE(light->Node()->hidden);
    face->SwitchLight(handle, true);
    EXPECT_FALSE(light->Node()->hidden);
    face->ReleaseLight(handle);
    // From here on the pointer serves only as a handle to pass in; the test reads no field through
    // it, because the element has gone back.
    EXPECT_FALSE(mgr->HoldsLight(light));
    EXPECT_EQ(HvParticleElement::Live().Count(), 0);
    EXPECT_EQ(soldier.GetNode()->attachments.Count(), 0);
    face->ReleaseLight(handle); // twice: ignored
    // Nothing is expected after these two calls except that they return.
    face->SwitchLight(handle, true);
}

struct NamedCase {
    const char* type;
    uint32_t kind; // element kind made, 15 for none
};

// EffectLights is a plain fixture without parameters, so the parameter interface is added beside
// it; the set-up and tear-down are the same as for the other light tests.
class NamedLights : public EffectLights, public ::testing::WithParamInterface<NamedCase> {};

// A row either makes an element of the expected kind, which is then switched off and released, or
// makes nothing and ends at the early return.
TEST_P(NamedLights, OnlyTheLightFamiliesMakeOne)
{
    const NamedCase& c = GetParam();
    const float values[8] = {1.0f, 4.0f, 0.1f, 20.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    HvEffectElement* e = mgr->CreateNamedLight(soldier.GetNode(), c.type, HvVector3(1, 0, 0), values);
    EXPECT_EQ(e ? e->elementKind : 15u, c.kind) << c.type;
    // Covers both outcomes: a light just made is held, and a null pointer must not count as held.
    EXPECT_EQ(mgr->HoldsLight(e), e != nullptr);
    if (!e) return;
    mgr->SwitchLight(e, false);
    // Each kind keeps its switched-off state in a field of its own: visible for a spot light, on
    // for a halo. A particle light's hidden node is checked in the soldier's test.
    if (auto* s = dynamic_cast<HvSpotlightElement*>(e)) {
        EXPECT_EQ(s->visible, 0);
    }
    if (auto* h = dynamic_cast<HvHaloElement*>(e)) {
        EXPECT_EQ(h->on, 0);
    }
    mgr->ReleaseLight(e);
    // A spot light hangs on the node twice, once for each end, so a release that took off only one
    // attachment would fail here.
    EXPECT_EQ(soldier.GetNode()->attachments.Count(), 0);
}

// The last four rows make nothing for different reasons: the explosion and the decal are known
// types of families 2 and 0, which are not lights, while the other two names are not made into any
// light at all.
INSTANTIATE_TEST_SUITE_P(Table, NamedLights,
                         ::testing::Values(NamedCase{"general_type04", 8}, NamedCase{"spotlight_type1", 7},
                                           NamedCase{"lighthalo_type2", 14}, NamedCase{"explosion_small_type1", 15},
                                           NamedCase{"decal_type1", 15}, NamedCase{"shell_casings", 15},
                                           NamedCase{"no_such_type", 15}),
                         [](const ::testing::TestParamInfo<NamedCase>& i) {
                             std::string n = i.param.type;
                             // googletest advises against underscores in test names, so each
                             // becomes an X: decal_type1 runs as decalXtype1.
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
    // Were the old handle still honoured, the first call would hide the new effect's node and the
    // second would take it off the live list; the checks below look for just these two results.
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
    // Binary mode keeps the bytes as written; the same stream is read back from its start, as its
    // read and write positions are separate.
    std::stringstream saved(std::ios::in | std::ios::out | std::ios::binary);
    mgr->Write(saved);
    mgr->Read(saved);
    // A stream that had run out of data would have set its fail bit, so this shows that Read asked
    // for no more than Write had put in.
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
    // The flash sets its own duration, and the test turns the light off by hand below, so the
    // element goes back to the pool with values that differ from a new one's.
    const float values[4] = {20.0f, 20.0f, 0.1f, 25.0f};
    auto* flash = dynamic_cast<HvSpotlightElement*>(mgr->CreateFlashLight(HvVector3(1, 2, 3), nullptr, values, 1.3f));
    ASSERT_NE(flash, nullptr);
    flash->visible = 0;
    HvSpotlightElement::UpdateAll(0.0f);
    HvSpotlightElement::Release(flash);
    HvProjectedLightElement::Args a;
    HvSpotlightElement* next = HvSpotlightElement::Create(a);
    // This has to hold before the rest means anything: with a different element, the checks below
    // would pass without showing that the old values were cleared.
    ASSERT_EQ(next, flash);
    EXPECT_EQ(next->visible, 1);
    // The flash had set 1300 here; 600 ms is the value an element starts with when its arguments
    // name no other.
    EXPECT_FLOAT_EQ(next->duration, 600.0f);
    EXPECT_EQ(next->direction, HvVector3(1, 0, 0));
    HvSpotlightElement::Release(next);
}

TEST_F(EffectLights, AVehicleGunsFlashLightLastsItsTime)
{
    const float values[4] = {20.0f, 20.0f, 0.1f, 25.0f};
    // The last argument is in seconds, while the element counts in milliseconds, hence the 1300
    // expected below.
    auto* light = dynamic_cast<HvSpotlightElement*>(mgr->CreateFlashLight(HvVector3(1, 2, 3), nullptr, values, 1.3f));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->effectIndex, 0);
    EXPECT_FLOAT_EQ(light->width, 20.0f);
    EXPECT_FLOAT_EQ(light->farDistance, 25.0f);
    // The duration counts only for a light that is not endless.
    EXPECT_FALSE(light->endless);
    EXPECT_FLOAT_EQ(light->duration, 1300.0f);
    // UpdateAll takes the running clock in milliseconds, not the time since the last call. The
    // light starts at 100, at 1000 it is 900 ms old and still there to be read, and at 1500 it is
    // 1400 ms old, past its 1300.
    HvSpotlightElement::UpdateAll(100.0f);
    HvSpotlightElement::UpdateAll(1000.0f);
    EXPECT_NEAR(light->worldF.z, -1.0f, 1e-4f) << "thrown straight down";
    HvSpotlightElement::UpdateAll(1500.0f);
    EXPECT_EQ(HvSpotlightElement::Class::Live().Count(), 0) << "gone after 1.3 s";
}

// ---- helper points ------------------------------------------------------------------

TEST(HelperParameters, PairsOfParenthesesUntilOneIsMissing)
{
    // A parameter counts only when both its parentheses are there: "decal_type3(2" gives none, and
    // "a(1)(2" keeps the 1 and drops the open 2. At most eight are kept, so the ninth pair of the
    // last row is left out.
    struct {
        const char* name;
        std::vector<std::string> texts;
    } rows[] = {
        {"fire_small_type1(30)(2)(5)", {"30", "2", "5"}},
        {"fire_small_type1", {}},
        {"decal_type3(2", {}},
        {"spotlight_type1(1)(1)(0.1)(100)(yes)", {"1", "1", "0.1", "100", "yes"}},
        {"a(1)(2", {"1"}},
        {"a)(1)", {""}}, // a ")" before its "(" gives an empty text; no second "("
        {"a(1)(2)(3)(4)(5)(6)(7)(8)(9)", {"1", "2", "3", "4", "5", "6", "7", "8"}},
    };
    for (const auto& row : rows) {
        const OrlEffectsMgr::HelperParameters p = OrlEffectsMgr::ParseHelperParameters(row.name);
        // An assertion that ends the test, so the loop below does not index texts the parser did
        // not fill.
        ASSERT_EQ(p.count, int32_t(row.texts.size())) << row.name;
        for (size_t i = 0; i < row.texts.size(); ++i) EXPECT_EQ(p.text[i], row.texts[i]) << row.name << " " << i;
    }
    EXPECT_EQ(OrlEffectsMgr::ParseHelperParameters(nullptr).count, 0);
}

TEST(HelperParameters, ValuesReadAsFiniteDecimalsOrZero)
{
    // A leading blank or plus sign is accepted and reading stops at the first character that does
    // not fit, so "3abc" gives 3 and "0,5" gives 0. Whatever is not a finite float becomes 0,
    // including 1e40, which is past the largest float of about 3.4e38.
    struct {
        const char* text;
        float value;
    } rows[] = {{"0.5", 0.5f}, {" 2", 2.0f}, {"+4", 4.0f}, {"-2.25", -2.25f}, {"3abc", 3.0f}, {"1e3", 1000.0f},
                {"abc", 0.0f}, {"", 0.0f},   {"inf", 0.0f},  {"nan", 0.0f},     {"1e40", 0.0f}, {"0,5", 0.0f}};
    for (const auto& row : rows) EXPECT_FLOAT_EQ(OrlEffectsMgr::ParameterValue(row.text), row.value) << row.text;
}

// A headlight's drawn node: a group holding a geometry node whose helpers
// name the lamp's effects.
struct Headlight {
    HvNode* root = new HvNode;
    // Child of root from the constructor on; the destructor deletes root alone and does not delete
    // the lamp separately.
    HvGeometryNode* lamp = new HvGeometryNode;
    explicit Headlight(std::initializer_list<const char*> names)
    {
        root->localPosition = HvVector3(2, 0.6f, 1);
        root->AddChild(lamp);
        for (const char* n : names) {
            HvNamedLocator l;
            l.name = HvString(n);
            // With root at (2, 0.6, 1) and the lamp at root's origin, a helper lies at (2.5, 0.6,
            // 1) in the world; the test of the deleted lamp expects that point.
            l.position = HvVector3(0.5f, 0, 0);
            l.owner = lamp;
            lamp->locators.Append(l);
        }
        // Comes after the lamp is added, so that the world transforms of both nodes are worked out
        // from root's position.
        root->UpdateTransform();
    }
    ~Headlight() { delete root; }
};

// Gives null both when no element of the kind is live and when there are two or more, so an
// ASSERT_NE on the result also proves that there is exactly one. The downcast holds because the
// list is the kind's own.
template <class T>
T* OnlyLive()
{
    HvEffectElement* e = T::Class::Live().Head();
    return e && !HvEffectElementList::Next(e) ? static_cast<T*>(e) : nullptr;
}

TEST_F(EffectLights, HeadlightHelpersStartTheSpotlightAndTheHaloOnTheLamp)
{
    // Only the first two helpers start something. The third has no tag and the last has another
    // tag. shell_casings is tagged but makes no effect, and general_type15 is type 32, which falls
    // into the 28 to 37 range of family 2 and so is not started either. The second helper also
    // shows that upper and lower case do not matter here, unlike in FindEffectType.
    Headlight h({"[hl]spotlight_type1(2)(3)(0.5)(40)(1)(0.25)", "[HL]LightHalo_Type2(1.5)(8)(255)(0)(0)(255)(1)",
                 "spotlight_type1(9)", "[hl]shell_casings", "[hl]general_type15", "[eb]lighthalo_type1"});
    EXPECT_EQ(mgr->StartNodeEffects(h.root, "[hl]", nullptr), 2);

    auto* spot = OnlyLive<HvSpotlightElement>();
    ASSERT_NE(spot, nullptr) << "one spot light: the untagged helper is not the headlight's";
    EXPECT_FLOAT_EQ(spot->width, 2.0f);
    EXPECT_FLOAT_EQ(spot->height, 3.0f);
    EXPECT_FLOAT_EQ(spot->nearDistance, 0.5f);
    EXPECT_FLOAT_EQ(spot->farDistance, 40.0f);
    EXPECT_EQ(spot->portals, 1);
    // The sixth parameter is given in seconds: 0.25 becomes 250 ms.
    EXPECT_FLOAT_EQ(spot->delay, 250.0f);
    EXPECT_EQ(spot->ownerLink.node, h.root) << "it follows the node above the lamp's geometry";
    EXPECT_EQ(spot->targetLink.node, h.root);
    // Aimed 10 units along the helper's z axis, from the helper.
    EXPECT_EQ(spot->localStart, HvVector3(0.5f, 0, 0));
    EXPECT_EQ(spot->localEnd, HvVector3(0.5f, 0, 10));
    EXPECT_EQ(spot->persistent, 0);
    EXPECT_EQ(spot->saved, 0) << "the vehicle starts its lights again after a load";

    auto* halo = OnlyLive<HvHaloElement>();
    ASSERT_NE(halo, nullptr) << "the [eb] helper is not started by [hl]";
    EXPECT_EQ(halo->effectIndex, 1);
    EXPECT_FLOAT_EQ(halo->size, 1.5f);
    EXPECT_FLOAT_EQ(halo->maxSize, 8.0f);
    // Colour parameters run from 0 to 255 and are stored divided by 255, so 255 becomes 1.
    EXPECT_FLOAT_EQ(halo->colour.red, 1.0f);
    EXPECT_FLOAT_EQ(halo->colour.green, 0.0f);
    EXPECT_FLOAT_EQ(halo->colour.alpha, 1.0f);
    EXPECT_EQ(halo->directional, 1);
    EXPECT_EQ(halo->direction, HvVector3(0, 0, 1));
    EXPECT_EQ(halo->saved, 0);
    EXPECT_EQ(halo->endless, 1) << "a lamp's halo does not go out after its animation's period";

    // A shot-out headlight: both end with the lamp's node.
    mgr->StopNodeEffects(h.root);
    EXPECT_EQ(HvSpotlightElement::Class::Live().Count(), 0);
    EXPECT_EQ(HvHaloElement::Class::Live().Count(), 0);
    EXPECT_EQ(h.root->attachments.Count(), 0);
}

TEST_F(EffectLights, HelperDefaultsAndTheHelpersOwnNode)
{
    // No parameters: the spot light's 1, 1, 0.1, 100, no portals, no delay;
    // the halo's size 1, largest 10, white, not directional; a particle
    // effect lasts 1000 s on the lamp's geometry itself.
    Headlight h({"[hl]spotlight_type1", "[hl]lighthalo_type1(2)(4)(10)(20)(30)(40)(yes)", "[hl]general_type04"});
    // All three count here, the particle effect too, as general_type04 is type 21 of family 1.
    EXPECT_EQ(mgr->StartNodeEffects(h.root, "[hl]", nullptr), 3);
    auto* spot = OnlyLive<HvSpotlightElement>();
    ASSERT_NE(spot, nullptr);
    EXPECT_FLOAT_EQ(spot->width, 1.0f);
    EXPECT_FLOAT_EQ(spot->nearDistance, 0.1f);
    EXPECT_FLOAT_EQ(spot->farDistance, 100.0f);
    EXPECT_EQ(spot->portals, 0);
    EXPECT_FLOAT_EQ(spot->delay, 0.0f);
    auto* halo = OnlyLive<HvHaloElement>();
    ASSERT_NE(halo, nullptr);
    EXPECT_EQ(halo->directional, 0) << "only the text 1 sets the flag";
    // The fifth parameter is the blue: size, largest size, red, green, blue, alpha, flag.
    EXPECT_FLOAT_EQ(halo->colour.blue, 30.0f / 255.0f);
    auto* particle = OnlyLive<HvParticleElement>();
    ASSERT_NE(particle, nullptr);
    EXPECT_EQ(particle->effectIndex, 21);
    EXPECT_EQ(h.lamp->attachments.Count(), 1) << "a particle effect rides on the helper's own node";
    mgr->StopNodeEffects(h.root);
    // The particle effect rides on the lamp and not on root, so it is released by its kind, before
    // h deletes both nodes at the end of the test.
    HvParticleElement::Class::ReleaseAll(false);
}

TEST_F(EffectLights, ASharedLampFollowsTheHeadlightItIsFoundUnder)
{
    // The model cache's first copy of a lamp geometry is shared: its parent
    // link names the last tree it was put in (here none, as after that tree
    // let it go), so the node above is the one the helpers were found under.
    Headlight h({"[hl]spotlight_type1", "[hl]lighthalo_type1"});
    // Cut only for the search: an owner taken from the lamp's parent link would now be null, while
    // one remembered on the way down from root is still right.
    h.lamp->parent = nullptr;
    ASSERT_EQ(mgr->StartNodeEffects(h.root, "[hl]", nullptr), 2);
    // Put back before the effects are stopped and the tree is deleted, so both find the lamp
    // linked as usual.
    h.lamp->parent = h.root;
    auto* spot = OnlyLive<HvSpotlightElement>();
    auto* halo = OnlyLive<HvHaloElement>();
    ASSERT_NE(spot, nullptr);
    ASSERT_NE(halo, nullptr);
    EXPECT_EQ(spot->ownerLink.node, h.root);
    EXPECT_EQ(halo->Owner(), h.root);
    mgr->StopNodeEffects(h.root);
}

TEST_F(EffectLights, ADeletedLampLetsItsHeadlightGo)
{
    // The vehicle's model goes while its lights are on: the spot light ends a
    // second later; the halo lets go of the node and stays where the node put
    // it (this fixture has no halo model, so it is not updated here); neither
    // reads the node again.
    auto* h = new Headlight({"[hl]spotlight_type1", "[hl]lighthalo_type1"});
    ASSERT_EQ(mgr->StartNodeEffects(h->root, "[hl]", nullptr), 2);
    auto* halo = OnlyLive<HvHaloElement>();
    ASSERT_NE(halo, nullptr);
    // Starts the spot light at clock 1000, before the node goes. At 1500 it is still within its
    // last second; 2600 is more than a second past both earlier updates, so it must be gone by
    // then.
    HvSpotlightElement::UpdateAll(1000.0f);
    delete h;
    EXPECT_EQ(halo->Owner(), nullptr);
    EXPECT_EQ(halo->localPosition, HvVector3(2.5f, 0.6f, 1)) << "the lamp's last world place";
    HvSpotlightElement::UpdateAll(1500.0f);
    EXPECT_EQ(HvSpotlightElement::Class::Live().Count(), 1) << "about one second more";
    HvSpotlightElement::UpdateAll(2600.0f);
    EXPECT_EQ(HvSpotlightElement::Class::Live().Count(), 0);
    EXPECT_EQ(HvHaloElement::Class::Live().Count(), 1);
    // A lamp's halo is endless and does not go out with time, so the test has to release it
    // itself.
    HvHaloElement::Class::ReleaseAll(false);
}

TEST_F(EffectLights, AVehicleStartsItsHeadlightThroughItsFace)
{
    Headlight h({"[hl]spotlight_type1(2)", "[hl]lighthalo_type3"});
    SimGroundVehicle jeep(HvString("jeep"));
    const int32_t body = jeep.model.Add("<body>", 0, HvVector3());
    const int32_t lamp = jeep.model.Add("headlight0", body, HvVector3(2, 0.6f, 1));
    // Ties the vehicle's own model node to the drawn tree; the helpers are looked for under the
    // drawn node.
    jeep.model.Node(lamp).drawn = h.root;
    IVehicleEffects* face = IVehicleEffects::Installed();
    ASSERT_NE(face, nullptr);
    face->StartNodeEffects(&jeep, lamp, "[hl]", -1);
    EXPECT_EQ(HvSpotlightElement::Class::Live().Count(), 1);
    EXPECT_EQ(HvHaloElement::Class::Live().Count(), 1);
    face->StartNodeEffects(&jeep, 99, "[hl]", -1); // no such node: nothing
    face->StartNodeEffects(nullptr, lamp, "[hl]", -1);
    // Still one after the two calls with a bad node and no vehicle: neither of them started a
    // second light.
    EXPECT_EQ(HvSpotlightElement::Class::Live().Count(), 1);
    face->StopLightEffect(&jeep, lamp);
    EXPECT_EQ(HvSpotlightElement::Class::Live().Count(), 0);
    EXPECT_EQ(HvHaloElement::Class::Live().Count(), 0);
    // The drawn tree belongs to h, which deletes it, so the model drops its pointer first.
    jeep.model.Node(lamp).drawn = nullptr;
}

// ---- effect-instance services ------------------------------------------------------

TEST_F(EffectLights, AVehiclesDustLevelsAreItsParticleSystemsPair)
{
    HvNode* wheel = new HvNode;
    wheel->localPosition = HvVector3(2, 0.6f, 1);
    wheel->UpdateTransform();
    SimGroundVehicle jeep(HvString("jeep"));
    const int32_t body = jeep.model.Add("<body>", 0, HvVector3());
    const int32_t node = jeep.model.Add("wheel1", body, HvVector3(2, 0.6f, 1));
    jeep.model.Node(node).drawn = wheel;
    IVehicleEffects* face = IVehicleEffects::Installed();
    // Passed in to be overwritten: 5 and 6 are only there to show that CreateDust fills in the
    // system's own opacity and size.
    float levels[2] = {5.0f, 6.0f};
    void* dust = face->CreateDust(&jeep, node, HvVector3(), 0.0f, levels);
    auto* e = dynamic_cast<HvParticleElement*>(static_cast<HvEffectElement*>(dust));
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->System(), nullptr);
    // The levels the effect writes are its definition's opacity and size.
    HvParticleSystemNode* s = e->System();
    const HvColor defined = s->color;
    const float definedSize = s->size;
    // A size of 0 would make the later check of the lower limit pass without showing anything.
    EXPECT_GT(definedSize, 0.0f);
    EXPECT_EQ(levels[0], defined.alpha) << "the vehicle's levels start from the system's";
    EXPECT_EQ(levels[1], definedSize);
    face->SwitchDust(dust, true, levels[0], levels[1]);
    EXPECT_EQ(s->size, definedSize) << "handed back, the dust is as defined";
    face->SwitchDust(dust, true, 0.3f, 0.7f);
    // Start values that no call here stores, so a getter that wrote nothing would be noticed.
    float a = -1.0f, b = -1.0f;
    OrlEffectsMgr::GetParticleSystemPair(e->Node(), a, b);
    EXPECT_EQ(a, 0.3f);
    EXPECT_EQ(b, 0.7f);
    // Thinner and larger: the middle colour at the first level's alpha,
    // puffs of the second level's size.
    for (const HvColor& c : {s->color, s->colorStart, s->colorEnd}) {
        EXPECT_EQ(c.red, defined.red);
        EXPECT_EQ(c.green, defined.green);
        EXPECT_EQ(c.alpha, 0.3f);
    }
    EXPECT_EQ(s->size, 0.7f);
    // Both levels are out of range: 7 is cut to an opacity of 1, and -1 is raised to a size of 0.
    face->SwitchDust(dust, true, 7.0f, -1.0f);
    EXPECT_EQ(s->color.alpha, 1.0f) << "an opacity is at most 1";
    EXPECT_EQ(s->size, 0.0f) << "and a size at least 0";
    // Brings back usable levels, so that the 0 read after switching off comes from the switch and
    // not from the clamping before it.
    face->SwitchDust(dust, true, 0.3f, 0.7f);
    EXPECT_FALSE(e->Node()->hidden);
    face->SwitchDust(dust, false, 0.3f, 0.7f);
    OrlEffectsMgr::GetParticleSystemPair(e->Node(), a, b);
    EXPECT_EQ(a, 0.0f) << "off stores nothing of the levels";
    EXPECT_TRUE(e->Node()->hidden);

    // Not yet placed: the point (taken into the wheel's frame) is its start.
    face->MoveDust(dust, HvVector3(3, 0.6f, 0.5f));
    EXPECT_EQ(e->started, 0);
    EXPECT_EQ(e->localPosition, HvVector3(1, 0, -0.5f));
    // The first update places the effect; after it MoveDust has to move the element's world
    // position and its node at once, without waiting for another update.
    HvParticleElement::UpdateAll(0.0f);
    ASSERT_EQ(e->started, 1);
    face->MoveDust(dust, HvVector3(2.5f, 0.6f, 1));
    EXPECT_EQ(e->localPosition, HvVector3(0.5f, 0, 0));
    EXPECT_EQ(e->worldPosition, HvVector3(2.5f, 0.6f, 1));
    EXPECT_EQ(e->Node()->worldPosition, HvVector3(2.5f, 0.6f, 1));

    face->ReleaseDust(dust);
    face->MoveDust(dust, HvVector3(9, 9, 9)); // a handle no longer held: ignored
    face->SwitchDust(dust, true, 1.0f, 1.0f);
    // The model lets go of the wheel before it is deleted, so no pointer to a freed node stays in
    // the jeep.
    jeep.model.Node(node).drawn = nullptr;
    delete wheel;
}

TEST_F(EffectLights, ParticleServicesReachTheFirstSystemUnderTheNode)
{
    HvParticleElement* e = HvParticleEffects::Create(21, HvParticleEffectRequest{});
    ASSERT_NE(e, nullptr);
    HvParticleSystemNode* s = e->System();
    ASSERT_NE(s, nullptr);
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    OrlEffectsMgr::SetParticleColour(e->Node(), colour);
    for (const HvColor& c : {s->color, s->colorStart, s->colorEnd}) {
        EXPECT_EQ(c.red, 0.25f);
        EXPECT_EQ(c.blue, 0.75f);
        EXPECT_EQ(c.alpha, 1.0f);
    }
    // One NaN among the four is enough for the whole colour to be refused, even though the red
    // before it is a good value.
    const float bad[4] = {0.0f, std::nanf(""), 0.0f, 0.0f};
    OrlEffectsMgr::SetParticleColour(e->Node(), bad);
    EXPECT_EQ(s->colorEnd.red, 0.25f) << "a colour that is not finite changes nothing";
    // The pair is refused as a whole as well: the finite first value is not stored, and effectPair
    // keeps its 0.
    OrlEffectsMgr::SetParticleSystemPair(e->Node(), 1.0f, std::nanf(""));
    EXPECT_EQ(s->effectPair[0], 0.0f);

    // A node without a system, and none: the outputs are kept.
    HvNode empty;
    // Marker values: they must come back unchanged from both calls that find no system.
    float a = 7.0f, b = 8.0f;
    OrlEffectsMgr::GetParticleSystemPair(&empty, a, b);
    OrlEffectsMgr::GetParticleSystemPair(nullptr, a, b);
    OrlEffectsMgr::SetParticleSystemPair(&empty, 1.0f, 2.0f);
    OrlEffectsMgr::SetParticleColour(nullptr, colour);
    EXPECT_EQ(a, 7.0f);
    EXPECT_EQ(b, 8.0f);

    // Placed without an owner: the world point, the node with it.
    HvParticleElement::UpdateAll(0.0f);
    ASSERT_EQ(e->started, 1);
    OrlEffectsMgr::SetEffectPosition(e, HvVector3(4, 5, 6));
    EXPECT_EQ(e->fixedPosition, HvVector3(4, 5, 6));
    EXPECT_EQ(e->Node()->worldPosition, HvVector3(4, 5, 6));
    // The y and z are finite, yet the point is dropped whole and the effect stays at (4, 5, 6).
    OrlEffectsMgr::SetEffectPosition(e, HvVector3(std::nanf(""), 0, 0));
    EXPECT_EQ(e->worldPosition, HvVector3(4, 5, 6));
    OrlEffectsMgr::SetEffectPosition(nullptr, HvVector3());
    OrlEffectsMgr::SetEffectFlag(e, 3);
    EXPECT_EQ(e->flag, 3);
    OrlEffectsMgr::SetEffectFlag(nullptr, 1);
}

TEST_F(EffectLights, AHalosPlaceIsInItsOwnersFrame)
{
    const float values[8] = {1.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    auto* h = dynamic_cast<HvHaloElement*>(
        mgr->CreateNamedLight(soldier.GetNode(), "lighthalo_type2", HvVector3(1, 0, 0), values));
    ASSERT_NE(h, nullptr);
    OrlEffectsMgr::SetEffectPosition(h, HvVector3(0, 0, 2));
    EXPECT_EQ(h->nodeBuilt, 0);
    EXPECT_EQ(h->localPosition, HvVector3(0, 0, 2));
    EXPECT_EQ(h->worldPosition, HvVector3(0, 0, 2)) << "not placed: start and current point";
    // Placed (the fixture has no billboard model to build its node from).
    h->nodeBuilt = 1;
    OrlEffectsMgr::SetEffectPosition(h, HvVector3(1, 0, 0));
    EXPECT_EQ(h->localPosition, HvVector3(1, 0, 0));
    EXPECT_EQ(h->worldPosition, HvVector3(4, 4, 1));
    mgr->ReleaseLight(h);
}

TEST_F(EffectLights, LightValuesNeedASpotlightFirstAndASecondController)
{
    const float values[8] = {1.5f, 4.0f, 0.1f, 20.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    HvEffectElement* spot = mgr->CreateNamedLight(soldier.GetNode(), "spotlight_type1", HvVector3(1, 0, 0), values);
    ASSERT_NE(spot, nullptr);
    ASSERT_EQ(soldier.GetNode()->attachments.Count(), 2) << "it follows the node at both ends";
    float a = -1.0f, b = -1.0f;
    // The values come from the spot light's fields: half of its 1.5 width, and its far distance of
    // 20.
    EXPECT_TRUE(OrlEffectsMgr::GetLightValues(soldier.GetNode(), a, b));
    EXPECT_EQ(a, 0.75f) << "half the width";
    EXPECT_EQ(b, 20.0f);
    mgr->ReleaseLight(spot);

    // The light as the node's only controller, a halo first, no node.
    HvProjectedLightElement::Args only;
    // Only the owner is set and no target, so the light hangs on the node once instead of twice.
    only.owner = soldier.GetNode();
    HvSpotlightElement* lone = HvSpotlightElement::Create(only);
    ASSERT_NE(lone, nullptr);
    ASSERT_EQ(soldier.GetNode()->attachments.Count(), 1);
    // Reset after the successful call above, so that a write by the refused call would show.
    a = b = -1.0f;
    EXPECT_FALSE(OrlEffectsMgr::GetLightValues(soldier.GetNode(), a, b));
    EXPECT_EQ(a, -1.0f) << "outputs untouched";
    HvSpotlightElement::Release(lone);
    // The order matters: the halo is attached first, so the node has enough controllers but the
    // first of them is not a spot light.
    HvEffectElement* halo = mgr->CreateNamedLight(soldier.GetNode(), "lighthalo_type2", HvVector3(1, 0, 0), values);
    HvEffectElement* second = mgr->CreateNamedLight(soldier.GetNode(), "spotlight_type1", HvVector3(1, 0, 0), values);
    ASSERT_NE(halo, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(OrlEffectsMgr::GetLightValues(soldier.GetNode(), a, b));
    EXPECT_FALSE(OrlEffectsMgr::GetLightValues(nullptr, a, b));
    mgr->ReleaseLight(halo);
    mgr->ReleaseLight(second);
}

// Each kind's timing field, in milliseconds; kinds without one keep all.
TEST(EffectDuration, GoesIntoTheFieldOfTheKind)
{
    // Made directly as locals and not through the pool; the test needs only their kinds and
    // fields.
    HvBeamElement beam;
    HvBillboardElement billboard;
    HvDecalElement decal;
    HvSpotlightElement spot;
    HvProjectedLightElement projector;
    HvParticleElement particle;
    HvTracerElement tracer;
    HvBatchedModelElement model;
    HvModelBurstElement burst;
    HvHaloElement halo;
    // Pairs each element with the field its kind keeps its time in; the names differ, from
    // travelTime and cycle to savedA and life.
    struct Row {
        HvEffectElement* e;
        float* field;
    } rows[] = {{&beam, &beam.travelTime},       {&billboard, &billboard.duration}, {&decal, &decal.cycle},
                {&spot, &spot.duration},          {&projector, &projector.duration}, {&particle, &particle.duration},
                {&tracer, &tracer.travelTime},    {&model, &model.savedA},           {&burst, &burst.duration},
                {&halo, &halo.life}};
    for (const Row& r : rows) {
        OrlEffectsMgr::SetEffectDuration(r.e, 2.5f);
        EXPECT_EQ(*r.field, 2500.0f) << "kind " << r.e->elementKind;
        // A NaN must leave the 2500 from the call before.
        OrlEffectsMgr::SetEffectDuration(r.e, std::nanf(""));
        EXPECT_EQ(*r.field, 2500.0f) << "kind " << r.e->elementKind;
    }
    // A colour fade (5), the unused kind, a kind past the table: nothing
    // is cast or written.
    for (uint32_t kind : {5u, 9u, 2u, 15u, 99u}) {
        // A bare base element with a kind set by hand. Treating it as a derived element would
        // write past the end of this object, so these kinds have to be turned away before any
        // cast.
        HvEffectElement plain;
        plain.elementKind = kind;
        OrlEffectsMgr::SetEffectDuration(&plain, 2.5f);
        EXPECT_EQ(plain.effectIndex, 0);
    }
    OrlEffectsMgr::SetEffectDuration(nullptr, 1.0f);
}

// Told in order; one taken off by an earlier one is not told.
TEST(NotifyControllers, TellsEveryControllerStillOnTheNode)
{
    // Writes one number per call to a shared log, so the log shows who was told and in which
    // order.
    struct Listener : HvNodeAttachment {
        std::vector<int32_t>* log = nullptr;
        int32_t id = 0;
        HvTransformNode* node = nullptr;
        Listener* takesOff = nullptr;
        void DetachFrom(HvTransformNode* n) override { n->RemoveAttachment(this); }
        void Notify(int32_t what, int32_t value) override
        {
            // Listener 2 told 7 with a value of 0 logs 2007; a value other than 0 would change the
            // sum, so the expected numbers check it too.
            log->push_back(id * 1000 + what + value);
            // Changes the node's attachment list while NotifyControllers is still going through
            // it, which is the case under test.
            if (takesOff) node->RemoveAttachment(takesOff);
        }
    };
    std::vector<int32_t> log;
    HvTransformNode node;
    Listener a, b, c;
    int32_t id = 0;
    for (Listener* l : {&a, &b, &c}) {
        l->log = &log;
        l->id = ++id;
        l->node = &node;
        node.AddAttachment(l);
    }
    OrlEffectsMgr::NotifyControllers(&node, 7);
    EXPECT_EQ(log, (std::vector<int32_t>{1007, 2007, 3007}));
    log.clear();
    // The first listener now removes the second during its own turn: 2009 must not appear, and the
    // third must still be reached.
    a.takesOff = &b;
    OrlEffectsMgr::NotifyControllers(&node, 9);
    EXPECT_EQ(log, (std::vector<int32_t>{1009, 3009}));
    OrlEffectsMgr::NotifyControllers(nullptr, 1);
    // The listeners are declared after the node and so are destroyed before it; they are taken off
    // here so that the node holds no pointer to them. The second is already off.
    node.RemoveAttachment(&a);
    node.RemoveAttachment(&c);
}

} // namespace
