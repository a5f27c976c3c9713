// Light selection for moving objects: the kept lights and their order as a
// table (more lights than wanted, ties, a score that is not finite, more
// than seven wanted), and the manager's selection over a room's lights: a
// sun that is blocked, a room with only an ambient light (and the overlay
// light in its place), a room without lights.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "effects/OrlEffectsMgr.h"
#include "effects/world/OrlEffectWorld.h"
#include "effects/world/OrlLightSelection.h"
#include "scene/lights/HvLight.h"
#include "scene/lights/HvProjectedLight.h"
#include "scene/lights/HvSceneLight.h"
#include "scene/nodes/HvNode.h"
#include "scene/rooms/HvRoom.h"

namespace {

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
    std::vector<HvLight> lights(c.scores.size());
    OrlLightSelection pick(c.wanted);
    for (size_t k = 0; k < c.scores.size(); ++k) pick.Offer(&lights[k], c.scores[k], 1.0f, false);
    HvArray<HvLight*> out{1};
    EXPECT_FLOAT_EQ(pick.Attach(out), c.brightness);
    ASSERT_EQ(size_t(out.Count()), c.attached.size());
    for (size_t i = 0; i < c.attached.size(); ++i) EXPECT_EQ(out[int32_t(i)], &lights[size_t(c.attached[i])]) << i;
}

const float kInf = std::numeric_limits<float>::infinity();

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
    int rays = 0;
    bool RayBlocked(HvRoom*, const HvVector3&, const HvVector3&, uint32_t mask) override
    {
        ++rays;
        lastMask = mask;
        return blocked;
    }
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
    const bool made = OrlEffectsMgr::Existing() == nullptr;
    OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
    HvRoom room;
    Sky sky;
    std::vector<HvSceneLight*> owned;
    void SetUp() override { OrlEffectWorld::Install(&sky); }
    void TearDown() override
    {
        room.lights.SetSize(0);
        for (HvSceneLight* l : owned) delete l;
        OrlEffectWorld::Install(nullptr);
        if (made) delete mgr;
    }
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
    EXPECT_NEAR(b, 0.299f * 0.2f + 0.587f * 0.4f + 0.114f * 0.5f, 1e-6f);
    ASSERT_EQ(node.lights.Count(), 1);
    EXPECT_EQ(node.lights[0], static_cast<HvLight*>(ambient->renderLight));
    const float nv = mgr->SelectLights(&node, &room, HvVector3(), 2, blocked, 16, false, true);
    EXPECT_FLOAT_EQ(nv, b) << "the room's ambient is counted";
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
    EXPECT_EQ(sky.sights, 2);
    EXPECT_EQ(node.lights[0], static_cast<HvLight*>(lamp->renderLight));
}

} // namespace
