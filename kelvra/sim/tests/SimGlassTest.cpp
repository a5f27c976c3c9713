// A pane in the sample map's doorway between room "0" and room "2": bullets
// pass it, a destroying hit shatters it (break size or spray by the hit),
// further bullets add holes, the pane asks to be removed once its effect
// ends, and a saved shattered pane reads back shattered.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "DynamicPropKit.h"
#include "framework/IOrlSoundMgr.h"
#include "sim/HvGameObjectMgr.h"
#include "world/HvSimPortal.h"

namespace {

using dynkit::Recorder;

// Every test gets its own pane and portal search on a fresh game, so a pane shattered in one test
// can't affect the next.
class GlassTest : public ::testing::Test, public dynkit::DynamicPropGame {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartDynamic()) << DataGameFolder::LogText();
        // 2.0 wide along y, 0.02 thick, 1.5 high, in the doorway at x = 10.
        AddModel("pane.pob",
                   dynkit::BoxModel("pane", "penetrationType=safetyGlass\ncollision2d=box\n", {-0.01f, -1, 0},
                                    {0.01f, 1, 1.5f}));
        // Picks the portal by place: both of its first two corners must lie at exactly x = 10, a
        // value a float holds without rounding. With several matches the last would win.
        for (HvSimPortal* p : scene->portals)
            if (p && p->corners[0].x == 10.0f && p->corners[1].x == 10.0f) doorway = p;
        ASSERT_NE(doorway, nullptr);
    }
    // The box model set down at (10, 105, 0.2) covers y 104 to 106 and z 0.2 to 1.7, so the hits
    // at (10, 105, 1) and (10, 104.5, 1) fall on the glass. Tests that need several panes give
    // each its own node name.
    SimGlass* Pane(const char* nodeName = "0_pane01<glass>")
    {
        return Make<SimGlass>(MapNode("pane.pob", nodeName, {10, 105, 0.2f}));
    }
    HvSimPortal* doorway = nullptr;
    dynkit::Services services;
};

TEST_F(GlassTest, ABulletShattersThePaneAndLaterBulletsAddHoles)
{
    SimGlass* g = Pane();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->IsGlass());
    EXPECT_EQ(g->movementMode, HvSimController::kShapePolygon); // whatever the keys say
    EXPECT_EQ(g->penetrationResistance, 100.0f);
    EXPECT_EQ(g->intactLoss, 0.1f);
    // The pane has entered itself in the portal's controller list, and while it is whole the
    // portal counts as closed.
    ASSERT_EQ(doorway->controllers.Count(), 1);
    EXPECT_FALSE(SimPortalIsOpen(*doorway));

    // The recorders must stand before the hit, or messages sent during it would go uncounted.
    Recorder removal(SimDynamic::kMsgRemoveDestroyed), debris(SimDynamic::kMsgDebris);
    g->ApplyHitResult(0, 0x03, HvVector3(10, 105, 1), HvVector3(), HvVector3(1, 0, 0));
    EXPECT_TRUE(g->destroyed && g->shatterActive);
    EXPECT_TRUE(SimPortalIsOpen(*doorway));
    ASSERT_EQ(services.shatters.size(), 1u);
    EXPECT_EQ(services.shatters[0].spray, 0.1f);
    EXPECT_EQ(services.shatters[0].size, 0.0f);
    EXPECT_EQ(services.panesBroken, 1);
    // Shattering swaps the resistance from 100 to 5 and the loss from 0.1 to 0.05.
    EXPECT_EQ(g->penetrationResistance, 5.0f);
    EXPECT_EQ(g->penetrationLoss, 0.05f);
    EXPECT_EQ(debris.Count(), 0u);

    g->ApplyHitResult(0, 0x02, HvVector3(10, 104.5f, 1), HvVector3(), HvVector3(1, 0, 0));
    g->ApplyHitResult(0, 0x04, HvVector3(10, 104.5f, 1), HvVector3(), HvVector3(1, 0, 0));
    ASSERT_EQ(services.holes.size(), 1u); // the blast does nothing to a shattered pane
    EXPECT_EQ(services.holes[0].size, 0.1f);
    // A second destroying hit must change nothing: one shatter effect and one broken pane stay on
    // the books.
    g->Destroy(0x05, HvVector3(), HvVector3(), HvVector3());
    EXPECT_EQ(services.shatters.size(), 1u);
    EXPECT_EQ(services.panesBroken, 1);

    clock->frameTime = 0.1f;
    Tick(*g, 3);
    EXPECT_EQ(removal.Count(), 0u); // the effect still runs
    // The pane waits for the effect to end, not for a set time. Three more ticks give one request,
    // so it isn't repeated each frame.
    services.running = false;
    Tick(*g, 3);
    EXPECT_EQ(removal.Count(), 1u);
    EXPECT_FALSE(g->shatterActive);
    EXPECT_EQ(g->collisionKind, HvSimController::kShapeNone);
    EXPECT_EQ(g->movementMode, HvSimController::kShapeNone);

    g->Reset();
    EXPECT_FALSE(g->destroyed);
    EXPECT_EQ(g->penetrationResistance, 100.0f);
    EXPECT_EQ(g->penetrationLoss, 0.1f);
}

TEST_F(GlassTest, BreakSizeAndSprayFollowTheHit)
{
    // A distance equal to the limit still counts as near: with 0x25 the size is 1 at 10 but 0.5 at
    // 10.5, with 0x05 it is 1 at 5 and 0.5 at 6.
    const struct {
        uint8_t flags;
        float distance, size, spray;
    } kCases[] = {{0x45, 15.0f, 2.0f, 0.0f}, {0x45, 25.0f, 1.0f, 0.0f}, {0x25, 10.0f, 1.0f, 0.0f},
                  {0x25, 10.5f, 0.5f, 0.0f}, {0x05, 5.0f, 1.0f, 0.0f},  {0x05, 6.0f, 0.5f, 0.0f},
                  {0x03, 1.0f, 0.0f, 0.1f},  {0x19, 1.0f, 0.0f, 0.2f}};
    int n = 0;
    for (const auto& c : kCases) {
        // A shattered pane ignores further hits, so each case needs a new one.
        SimGlass* g = Pane(("0_pane" + std::to_string(++n) + "<glass>").c_str());
        ASSERT_NE(g, nullptr);
        const HvVector3 at = g->WorldCentre() + HvVector3(-c.distance, 0, 0);
        g->Destroy(c.flags, at, HvVector3(), HvVector3());
        // The cast prints the flags as a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(g->breakSize, c.size) << int(c.flags) << " at " << c.distance;
        EXPECT_EQ(g->spray, c.spray) << int(c.flags) << " at " << c.distance;
    }
}

TEST_F(GlassTest, ASavedShatteredPaneReadsBackShattered)
{
    SimGlass* g = Pane();
    g->Destroy(0x03, HvVector3(10, 105, 1), HvVector3(), HvVector3());
    std::ostringstream out(std::ios::binary);
    g->Write(out);
    SimGlass* h = Pane("0_pane02<glass>");
    std::istringstream in(out.str(), std::ios::binary);
    h->Read(in);
    ASSERT_FALSE(in.fail()) << DataGameFolder::LogText();
    EXPECT_TRUE(h->destroyed && h->shatterActive);
    EXPECT_EQ(h->penetrationResistance, 5.0f);
    EXPECT_EQ(h->penetrationLoss, 0.05f);
    // One byte short must fail the stream and leave the pane whole, not half restored.
    std::istringstream cut(out.str().substr(0, out.str().size() - 1), std::ios::binary);
    SimGlass* k = Pane("0_pane03<glass>");
    k->Read(cut);
    EXPECT_TRUE(cut.fail());
    EXPECT_FALSE(k->destroyed);
}

TEST_F(GlassTest, APaneThatIsGoneLeavesNoPointerInThePortal)
{
    SimGlass* g = Pane();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(doorway->controllers.Count(), 1);
    g->Destroy(0x03, HvVector3(10, 105, 1), HvVector3(), HvVector3());
    // Taken before the delete, since g must not be touched after the message is posted.
    const int32_t id = g->GetObjectId();
    HvGameMessage* m = HvGameMessage::Create(HvGameObjectMgr::kMsgDeleteNow);
    m->AddParam(HvLong::Create(id));
    Post(m);
    ASSERT_EQ(objects->GetGameObject(id), nullptr);
    EXPECT_EQ(doorway->controllers.Count(), 0);
    EXPECT_TRUE(SimPortalIsOpen(*doorway));
}

} // namespace

namespace {

// The sound manager as the pane sees it: each breaking glass noted.
struct GlassSounds : OrlSilentSoundMgr {
    // From here until the destructor this object is the published manager, so it must outlive any
    // use of it by a pane.
    GlassSounds() { Publish(this); }
    ~GlassSounds() override { Publish(nullptr); }
    void PlayGlassBreak(const HvVector3& p, int32_t room, float size) override { breaks.push_back({p, room, size}); }
    struct Break {
        HvVector3 position;
        int32_t room;
        float size;
    };
    std::vector<Break> breaks;
};

} // namespace

TEST_F(GlassTest, ABreakingPaneIsHeardAtItsCentreByItsBreakSize)
{
    // A local dies before the fixture does, so the fixture's teardown runs with no manager
    // published.
    GlassSounds sounds;
    SimGlass* g = Pane();
    ASSERT_NE(g, nullptr);
    g->Destroy(0x45, g->WorldCentre() + HvVector3(-15.0f, 0, 0), HvVector3(), HvVector3());
    g->Destroy(0x45, g->WorldCentre(), HvVector3(), HvVector3()); // broken already: no sound
    ASSERT_EQ(sounds.breaks.size(), 1u);
    EXPECT_EQ(sounds.breaks[0].position, g->WorldCentre());
    // A pane in no room reports 0xFFFF.
    EXPECT_EQ(sounds.breaks[0].room, g->room ? int32_t(g->room->id) : 0xFFFF);
    EXPECT_EQ(sounds.breaks[0].size, 2.0f);
}
