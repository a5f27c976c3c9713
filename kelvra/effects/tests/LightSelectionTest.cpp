// Light selection for moving objects: the kept lights and their order as a
// table (more lights than wanted, ties, a score that is not finite, more
// than seven wanted), and the manager's selection over a room's lights: a
// sun that is blocked, a room with only an ambient light (and the overlay
// light in its place), a room without lights; the lights a soldier or a
// vehicle carries (a muzzle flash's, a lamp on the weapon) by the two flags.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "effects/OrlEffectsMgr.h"
#include "effects/OrlMuzzleFlashes.h"
#include "effects/world/OrlEffectWorld.h"
#include "effects/world/OrlLightSelection.h"
#include "scene/lights/HvLight.h"
#include "scene/lights/HvProjectedLight.h"
#include "scene/lights/HvSceneLight.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvRoom.h"

namespace {

// One row of the table: the lights are offered in index order, and `attached` names the ones that
// must come out, strongest first. Since the luminance is 1, the brightness is the sum of the kept
// scores: keeping 5 and 4 gives 9.
struct PickCase {
    const char* name;
    int32_t wanted;
    std::vector<float> scores;   // light k has score scores[k]
    std::vector<int> attached;   // the lights' indices in the list's order
    float brightness;            // with luminance 1 for every light
};

class LightPicks : public ::testing::TestWithParam<PickCase> {};

TEST_P(LightPicks, KeepTheStrongestAndAttachThemStrongestFirst)
{
    const PickCase& c = GetParam();
    // Sized once before any light is offered, because the pick holds addresses into this vector
    // and the results are compared by address.
    std::vector<HvLight> lights(c.scores.size());
    OrlLightSelection pick(c.wanted);
    for (size_t k = 0; k < c.scores.size(); ++k) pick.Offer(&lights[k], c.scores[k], 1.0f, false);
    HvArray<HvLight*> out{1};
    EXPECT_FLOAT_EQ(pick.Attach(out), c.brightness);
    // A wrong count has to stop the test here, since the loop below indexes `out` by the expected
    // length.
    ASSERT_EQ(size_t(out.Count()), c.attached.size());
    for (size_t i = 0; i < c.attached.size(); ++i) EXPECT_EQ(out[int32_t(i)], &lights[size_t(c.attached[i])]) << i;
}

const float kInf = std::numeric_limits<float>::infinity();

// In the equal-weakest row, lights 0 and 1 fill both places with score 1; light 2 with score 3
// then takes the place of light 0, so 2 and 1 remain. In the not-finite row, infinity is held as
// 0: light 0 still fills the second place but adds nothing, and the NaN offered last does not
// displace it. With 20 wanted, seven are kept, and 9 down to 3 add up to 42.
INSTANTIATE_TEST_SUITE_P(
    Table, LightPicks,
    ::testing::Values(PickCase{"TwoOfThree", 2, {5, 3, 4}, {0, 2}, 9},
                      PickCase{"TiesAttachTogetherInTheirOrder", 3, {2, 7, 2, 1}, {1, 0, 2}, 11},
                      PickCase{"EqualWeakestTheFirstIsReplaced", 2, {1, 1, 3}, {2, 1}, 4},
                      PickCase{"NotFiniteCountsAsNothing", 2, {kInf, 2, std::nanf("")}, {1, 0}, 2},
                      PickCase{"SevenAtMost", 20, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {8, 7, 6, 5, 4, 3, 2}, 42},
                      PickCase{"NoneWanted", 0, {1, 2}, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A blocked or open sky.
struct Sky : OrlEffectWorld {
    bool blocked = false;
    // Counted apart from `sights`, so a test can tell a sun ray from a sight test of a lamp, or
    // show that neither was made.
    int rays = 0;
    bool RayBlocked(HvRoom*, const HvVector3&, const HvVector3&, uint32_t mask) override
    {
        ++rays;
        lastMask = mask;
        return blocked;
    }
    // Written by both queries, so it holds the mask of whichever ran last.
    uint32_t lastMask = 0;
    bool reaches = true;
    int sights = 0;
    bool LightReaches(HvRoom*, const HvVector3&, const HvVector3&, uint32_t mask) override
    {
        ++sights;
        lastMask = mask;
        return reaches;
    }
};

struct LightSelection : ::testing::Test {
    // Must stay declared before `mgr`: members are initialised in order, and GetInstance() would
    // make Existing() non-null. TearDown deletes the manager only if it did not exist before this
    // fixture.
    const bool made = OrlEffectsMgr::Existing() == nullptr;
    OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
    HvRoom room;
    Sky sky;
    std::vector<HvSceneLight*> owned;
    void SetUp() override { OrlEffectWorld::Install(&sky); }
    // The room is a member and outlives this call, so its list is emptied before the lights it
    // points to are deleted. The sky is uninstalled while it still exists.
    void TearDown() override
    {
        room.lights.SetSize(0);
        for (HvSceneLight* l : owned) delete l;
        OrlEffectWorld::Install(nullptr);
        if (made) delete mgr;
    }
    // Makes a light, lists it in the room and keeps it for deletion in TearDown.
    // CreateRenderNode() provides the `renderLight` that the tests look for in a node's list.
    // Range and owner room are left to the caller.
    HvSceneLight* Add(uint32_t type, const HvColor& colour, const HvVector3& at = HvVector3())
    {
        auto* l = new HvSceneLight;
        l->type = type;
        l->colour = colour;
        l->position = at;
        l->direction = HvVector3(0, 0, -1);
        l->CreateRenderNode();
        owned.push_back(l);
        room.lights.Append(l);
        return l;
    }
};

TEST_F(LightSelection, ABlockedSunIsNoCandidate)
{
    HvSceneLight* sun = Add(HvSceneLight::kSun, HvColor{1, 1, 1, 1});
    HvNode node;
    uint8_t blocked = 0;
    sky.blocked = true;
    // The flag after the mask asks for a new sun ray, whose answer is stored in `blocked`; the
    // last flag asks for the overlay light. `blocked` is carried from call to call, which the
    // steps below depend on.
    const float dark = mgr->SelectLights(&node, &room, HvVector3(0, 0, 1), 2, blocked, 16, true, false);
    EXPECT_EQ(blocked, 1);
    EXPECT_EQ(sky.lastMask, 16u);
    ASSERT_EQ(node.lights.Count(), 1);
    EXPECT_EQ(node.lights[0], mgr->SceneLight()) << "nothing reached: the scene light";
    EXPECT_FLOAT_EQ(dark, 1.0f);
    // Not tested this time: the flag as it was keeps the sun out.
    sky.blocked = false;
    mgr->SelectLights(&node, &room, HvVector3(0, 0, 1), 2, blocked, 16, false, false);
    EXPECT_EQ(node.lights[0], mgr->SceneLight());
    // Tested and open: the sun is the light.
    mgr->SelectLights(&node, &room, HvVector3(0, 0, 1), 2, blocked, 16, true, false);
    EXPECT_EQ(blocked, 0);
    ASSERT_GE(node.lights.Count(), 1);
    EXPECT_EQ(node.lights[0], static_cast<HvLight*>(sun->renderLight));
}

TEST_F(LightSelection, OnlyAnAmbientLight)
{
    HvSceneLight* ambient = Add(HvSceneLight::kAmbient, HvColor{0.2f, 0.4f, 0.5f, 1});
    HvNode node;
    uint8_t blocked = 0;
    const float b = mgr->SelectLights(&node, &room, HvVector3(), 2, blocked, 16, false, false);
    // The brightness is the colour's luminance: 0.0598 + 0.2348 + 0.057 = 0.3516.
    EXPECT_NEAR(b, 0.299f * 0.2f + 0.587f * 0.4f + 0.114f * 0.5f, 1e-6f);
    ASSERT_EQ(node.lights.Count(), 1);
    EXPECT_EQ(node.lights[0], static_cast<HvLight*>(ambient->renderLight));
    const float nv = mgr->SelectLights(&node, &room, HvVector3(), 2, blocked, 16, false, true);
    EXPECT_FLOAT_EQ(nv, b) << "the room's ambient is counted";
    // Still one entry: a new selection replaces the node's list and does not add to it.
    ASSERT_EQ(node.lights.Count(), 1);
    EXPECT_EQ(node.lights[0], mgr->OverlayLight()) << "the overlay light stands in for it";
    EXPECT_EQ(sky.rays, 0);
}

TEST_F(LightSelection, NoLightAtAllGivesTheSceneLight)
{
    HvNode node;
    uint8_t blocked = 0;
    EXPECT_FLOAT_EQ(mgr->SelectLights(&node, &room, HvVector3(), 2, blocked, 2072, true, false), 1.0f);
    ASSERT_EQ(node.lights.Count(), 1);
    EXPECT_EQ(node.lights[0], mgr->SceneLight());
    // A null node and a null room are accepted, and the brightness is still that of the scene
    // light.
    EXPECT_FLOAT_EQ(mgr->SelectLights(nullptr, nullptr, HvVector3(), 2, blocked, 2072, true, false), 1.0f);
}

TEST_F(LightSelection, APointLightMustReachAndSeeThePoint)
{
    HvSceneLight* far = Add(HvSceneLight::kPoint, HvColor{1, 1, 1, 1}, HvVector3(100, 0, 0));
    far->SetRange(5.0f);
    HvNode node;
    uint8_t blocked = 0;
    mgr->SelectLights(&node, &room, HvVector3(), 2, blocked, 16, false, false);
    EXPECT_EQ(node.lights[0], mgr->SceneLight()) << "out of its range";
    EXPECT_EQ(sky.sights, 0) << "ranges are tested first";

    // A light the room lists from another room must see the point.
    HvRoom next;
    HvSceneLight* lamp = Add(HvSceneLight::kPoint, HvColor{1, 1, 1, 1}, HvVector3(2, 0, 0));
    lamp->SetRange(10.0f);
    lamp->ownerRoom = &next;
    sky.reaches = false;
    mgr->SelectLights(&node, &room, HvVector3(), 2, blocked, 0x818, false, false);
    // One sight test, not two: the first lamp is still in the room's list, but its range of 5
    // drops it at distance 100 before any sight test.
    EXPECT_EQ(sky.sights, 1);
    EXPECT_EQ(sky.lastMask, 0x818u) << "the caller's ray mask";
    ASSERT_EQ(node.lights.Count(), 1);
    EXPECT_EQ(node.lights[0], mgr->SceneLight()) << "hidden behind the wall: no light reached";
    sky.reaches = true;
    mgr->SelectLights(&node, &room, HvVector3(), 2, blocked, 0x818, false, false);
    ASSERT_GE(node.lights.Count(), 1);
    EXPECT_EQ(node.lights[0], static_cast<HvLight*>(lamp->renderLight));
    // The room's own lamp needs no sight test.
    lamp->ownerRoom = &room;
    sky.reaches = false;
    mgr->SelectLights(&node, &room, HvVector3(), 2, blocked, 0x818, false, false);
    // Still the two tests from the hidden and the visible case. `reaches` is false here, so a
    // sight test would also have dropped the lamp.
    EXPECT_EQ(sky.sights, 2);
    EXPECT_EQ(node.lights[0], static_cast<HvLight*>(lamp->renderLight));
}

// The flash's real light, without a flame model (no model cache here).
struct LightOnlyFlash : OrlFlashParts {
    HvTransformNode* MakeModel() override { return nullptr; }
    void ReleaseModel(HvTransformNode*) override {}
};

// `attach` puts the carried lights into the node's list and `count` adds their luminance to the
// brightness; the rows show that neither implies the other.
struct CarriedCase {
    const char* name;
    bool vehicle;
    bool attach, count;
    bool flashListed;  // the flash's light is in the node's list
    float brightness;
};

class CarriedLights : public LightSelection, public ::testing::WithParamInterface<CarriedCase> {};

// The luminance weights add up to 1, so a grey of 0.1 has luminance 0.1.
const float kDim = 0.1f;                                    // the room's ambient luminance
// 0.2392 + 0.3522 + 0.0228 = 0.6142; with the ambient's 0.1 the sum is 0.7142, below the clamp at
// 1, so the rows see the plain sum.
const float kFlashLuminance = 0.299f * 0.8f + 0.587f * 0.6f + 0.114f * 0.2f;

TEST_P(CarriedLights, AFlashCountsWhileItLives)
{
    const CarriedCase& c = GetParam();
    LightOnlyFlash parts;
    // Kept to be put back at the end, as the manager may outlive this test while `parts` is a
    // local.
    OrlFlashParts* before = mgr->MuzzleFlashes().Parts();
    mgr->MuzzleFlashes().SetParts(&parts);
    HvSceneLight* ambient = Add(HvSceneLight::kAmbient, HvColor{kDim, kDim, kDim, 1});
    HvNode hand;
    // `hand` is both the lit node and the carrier. The two calls take their arguments in different
    // orders: the carrier comes before the flags for a soldier and after them for a vehicle.
    auto select = [&] {
        uint8_t blocked = 0;
        return c.vehicle ? mgr->SelectVehicleLights(&hand, c.attach, c.count, &hand, &room, HvVector3(), 2, false,
                                                    blocked)
                         : mgr->SelectHumanLights(&hand, &hand, c.attach, c.count, &room, HvVector3(), 2, false,
                                                  blocked);
    };
    mgr->CreateMuzzleFlash(&hand, 1.0f, 0.05f, 1, HvVector3(0.5f, 0, 0), HvQuaternion());
    mgr->UpdateEffectsAt(0.0f, 0.025f, nullptr); // the top of the fade
    // With no model made, the flash's light is the only child, which makes the cast below valid.
    ASSERT_EQ(hand.children.Count(), 1);
    HvLight* flash = static_cast<HvLight*>(hand.children[0]);
    EXPECT_NEAR(select(), c.brightness, 1e-5f);
    ASSERT_GE(hand.lights.Count(), 1);
    EXPECT_EQ(hand.lights[0], static_cast<HvLight*>(ambient->renderLight)) << "the room's lights come first";
    EXPECT_EQ(hand.lights.Count(), c.flashListed ? 2 : 1);
    if (c.flashListed) {
        EXPECT_EQ(hand.lights[1], flash);
    }

    // The flash's one cycle ends: its light is gone and counts no more.
    mgr->UpdateEffectsAt(0.0f, 0.05f, nullptr);
    EXPECT_EQ(hand.children.Count(), 0);
    EXPECT_NEAR(select(), kDim, 1e-5f);
    EXPECT_EQ(hand.lights.Count(), 1);
    // Cleared while the parts that served the flash are still set, and only then are the earlier
    // ones restored.
    mgr->MuzzleFlashes().Clear(true);
    mgr->MuzzleFlashes().SetParts(before);
}

// In the unseen rows the flash still brightens the carrier although its light is not listed; in
// the not-counting rows it is listed but adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, CarriedLights,
    ::testing::Values(CarriedCase{"SoldierSeenFiring", false, true, true, true, kDim + kFlashLuminance},
                      CarriedCase{"SoldierUnseenFiring", false, false, true, false, kDim + kFlashLuminance},
                      CarriedCase{"SoldierSeenNotCounting", false, true, false, false, kDim},
                      CarriedCase{"SoldierNeither", false, false, false, false, kDim},
                      CarriedCase{"VehicleSeenFiring", true, true, true, true, kDim + kFlashLuminance},
                      CarriedCase{"VehicleUnseenFiring", true, false, true, false, kDim + kFlashLuminance},
                      CarriedCase{"VehicleSeenNotCounting", true, true, false, false, kDim}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LightSelection, CarriedLightsAreClampedOneByOneAndOnlyTheCarriersOwn)
{
    Add(HvSceneLight::kAmbient, HvColor{0.5f, 0.5f, 0.5f, 1});
    HvNode body, weapon, carrier;
    auto* lamp = new HvLight; // a lamp on the weapon, owned by it
    lamp->diffuseColor = HvColor{1, 1, 1, 1};
    lamp->intensity = 0.75f;
    carrier.AddChild(lamp);
    auto* deeper = new HvNode; // a light below a child is not the carrier's own
    auto* hidden = new HvLight;
    // Strong enough to show if it were counted: in the last check below, adding 5 after the lamp
    // would lift the clamped 0 to 1.
    hidden->intensity = 5.0f;
    deeper->AddChild(hidden);
    carrier.AddChild(deeper);
    uint8_t blocked = 0;
    EXPECT_FLOAT_EQ(mgr->SelectHumanLights(&body, &carrier, true, true, &room, HvVector3(), 2, false, blocked), 1.0f)
        << "0.5 + 0.75, clamped";
    // The ambient and the lamp. The brightness is already clamped at 1 here, so it is this count
    // that shows the deeper light was left out.
    ASSERT_EQ(body.lights.Count(), 2);
    EXPECT_EQ(body.lights[1], lamp);
    EXPECT_FLOAT_EQ(mgr->SelectHumanLights(&body, nullptr, true, true, &room, HvVector3(), 2, false, blocked), 0.5f)
        << "no carrier, nothing carried";
    // 0.5 - 0.8 = -0.3, which is clamped to 0.
    lamp->intensity = -0.8f; // clamped after each light: the total never goes below 0
    EXPECT_FLOAT_EQ(mgr->SelectVehicleLights(&body, true, true, &carrier, &room, HvVector3(), 2, false, blocked),
                    0.0f);
}

TEST_F(LightSelection, UnattachedCarriedLightsLeaveOneRoomLightAndTheMasksAreTheirOwn)
{
    Add(HvSceneLight::kSun, HvColor{1, 1, 1, 1});
    HvSceneLight* a = Add(HvSceneLight::kPoint, HvColor{0.1f, 0.1f, 0.1f, 1}, HvVector3(1, 0, 0));
    // Same colour and range as the first lamp, so only the distance, 3 against 1, can decide
    // between them.
    HvSceneLight* b = Add(HvSceneLight::kPoint, HvColor{0.1f, 0.1f, 0.1f, 1}, HvVector3(3, 0, 0));
    a->SetRange(10.0f);
    b->SetRange(10.0f);
    // Keeps the sun out of the list, leaving the two lamps as candidates, while its ray still
    // records the mask.
    sky.blocked = true;
    HvNode node;
    uint8_t blocked = 0;
    mgr->SelectHumanLights(&node, nullptr, true, false, &room, HvVector3(), 2, true, blocked);
    EXPECT_EQ(sky.lastMask, 16u);
    EXPECT_EQ(node.lights.Count(), 2) << "seen: the two wanted";
    // Without `attach` the two wanted room lights are cut to one, even though there is no carrier.
    mgr->SelectHumanLights(&node, nullptr, false, false, &room, HvVector3(), 2, true, blocked);
    ASSERT_EQ(node.lights.Count(), 1) << "unseen: one";
    EXPECT_EQ(node.lights[0], static_cast<HvLight*>(a->renderLight)) << "the nearer, stronger one";
    mgr->SelectVehicleLights(&node, false, false, nullptr, &room, HvVector3(), 2, true, blocked);
    // The vehicle's ray mask differs from the 16 used for a soldier, although both calls ask for
    // the same sun test.
    EXPECT_EQ(sky.lastMask, 0x818u);
    EXPECT_EQ(node.lights.Count(), 1);
}

} // namespace
