// The scene's effects on the first frame of a map: the rooms' own helper
// points make the effects their names give (type by type, then room by
// room), and an outdoor room's "foliagesetup(quality)(model)(weight)..."
// helper makes the dynamic foliage; a malformed one is logged and skipped.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "effects/OrlEffectsMgr.h"
#include "effects/tests/EffectMessageFakes.h"
#include "effects/world/OrlDynamicFoliage.h"

using namespace effectmsg;

namespace {

// Runs helper names through the manager's scene set-up. Helper() puts locators on the two rooms'
// geometry, SetUpSceneEffects() reads them, and the cases check the recorders' Log(), the captured
// sounds or Foliage(). Locators must be added before the set-up call.
struct SceneEffects : ::testing::Test {
    // Declared before mgr because members initialise in order: Existing() has to be asked before
    // GetInstance() can make the manager. TearDown deletes the manager only when this is true, so
    // one that was already there outlives the case.
    const bool made = OrlEffectsMgr::Existing() == nullptr;
    OrlEffectsMgr* mgr = OrlEffectsMgr::GetInstance();
    HvModelCache cache;
    World w;
    HvGeometryNode geometry[2];
    void SetUp() override
    {
        HvModelCache::Publish(&cache);
        // The foliage cases name bush.qob and count on finding it in this cache; tree.qob is their
        // missing model.
        RegisterBush(cache);
        mgr->Reset(false, true);
        mgr->ApplySettings(OrlEffectsSettings{});
        InstallRecorders();
        // The names match the indices, so Helper(1, ...) adds to the outdoor room and Helper(0,
        // ...) to the indoor one.
        geometry[0].name = HvString("0");
        geometry[1].name = HvString("1");
        w.room0->geometry = &geometry[0];
        w.room1->geometry = &geometry[1];
    }
    void TearDown() override
    {
        // The geometry is a fixture member declared after w, so it is destroyed first. Detaching
        // it here keeps the rooms from pointing at dead objects.
        w.room0->geometry = w.room1->geometry = nullptr;
        mgr->Reset(false, true);
        EffectManager::ClearRegistries();
        Log().clear();
        // The cache is a member too, so it is unpublished before it goes out of existence.
        HvModelCache::Publish(nullptr);
        if (made) delete mgr;
    }
    void Helper(int room, const char* name, const HvVector3& at = HvVector3())
    {
        HvNamedLocator l;
        l.name = HvString(name);
        l.position = at;
        l.owner = &geometry[room];
        geometry[room].locators.Append(l);
    }
};

} // namespace

TEST_F(SceneEffects, TheRoomsHelpersMakeTheirEffects)
{
    EffectSounds sounds;
    // The six helpers give four log entries: shell_casings and lamp add none. The upper-case name
    // still matches its type, and its (0)(3) reads as delay 0, size 3. The decal is added before
    // the large explosion but comes out after it, because type order outranks the order of adding.
    Helper(0, "explosion_small_type1", HvVector3(1, 2, 3));
    Helper(1, "EXPLOSION_SMALL_TYPE1(0)(3)", HvVector3(4, 5, 6));
    Helper(0, "decal_type2(2)(3)");
    Helper(1, "explosion_large_type1(0.5)(2)", HvVector3(7, 8, 9));
    Helper(0, "shell_casings");
    Helper(0, "lamp");
    mgr->SetUpSceneEffects();
    EXPECT_TRUE(mgr->IsSceneSetUp());
    // By type in table order, then by room: the small explosions (room 0's
    // first), the large one, the decal.
    const struct {
        int32_t family;
        HvVector3 position;
        float size;
        const void* room; // the recorders keep a decal's
    } expected[] = {{2, HvVector3(1, 2, 3), 1.0f, w.room0},
                    {2, HvVector3(4, 5, 6), 3.0f, w.room1},
                    {2, HvVector3(7, 8, 9), 8.0f, w.room1}, // a large explosion: scale 2 x 4
                    {0, HvVector3(), 2.0f, w.room0}};
    // An assert, not an expect: the loop indexes Log() by the expected count.
    ASSERT_EQ(Log().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Log()[i].family, expected[i].family);
        EXPECT_EQ(Log()[i].position, expected[i].position);
        EXPECT_FLOAT_EQ(Log()[i].size, expected[i].size);
        if (expected[i].family == 0) {
            EXPECT_EQ(Log()[i].room, expected[i].room) << "the decal's room";
        }
    }
    EXPECT_EQ(mgr->Foliage(), nullptr);
    // Each explosion sounds after its own delay, in no room; the decal is
    // silent.
    ASSERT_EQ(sounds.played.size(), 3u);
    EXPECT_EQ(sounds.played[0].type, OrlEffectsMgr::FindEffectType("explosion_small_type1"));
    EXPECT_EQ(sounds.played[0].delay, 0.0f);
    EXPECT_EQ(sounds.played[0].position, HvVector3(1, 2, 3));
    EXPECT_EQ(sounds.played[0].room, 0xFFFF);
    EXPECT_EQ(sounds.played[2].type, OrlEffectsMgr::FindEffectType("explosion_large_type1"));
    // The first parameter of explosion_large_type1(0.5)(2) is the delay; the second is the scale,
    // seen above as size 8.
    EXPECT_FLOAT_EQ(sounds.played[2].delay, 0.5f);
}

TEST_F(SceneEffects, AParticleHelperSoundsAfterItsStartDelayForItsDuration)
{
    EffectSounds sounds;
    // For this type the first parameter is the duration, 6, and the fourth the start delay, 1.5.
    // Smoke is added first and in the earlier room, yet the fire is expected at index 0, since
    // types are walked before rooms.
    Helper(0, "smoke_small_type1(6)(0)(0)(1.5)", HvVector3(1, 2, 3));
    Helper(1, "fire_large_type2", HvVector3(4, 5, 6));
    mgr->SetUpSceneEffects();
    ASSERT_EQ(sounds.played.size(), 2u);
    EXPECT_EQ(sounds.played[0].type, OrlEffectsMgr::FindEffectType("fire_large_type2"));
    EXPECT_EQ(sounds.played[0].delay, 0.0f);
    EXPECT_EQ(sounds.played[0].duration, 1000.0f) << "the helper's default duration";
    EXPECT_EQ(sounds.played[0].position, HvVector3(4, 5, 6));
    EXPECT_EQ(sounds.played[1].type, OrlEffectsMgr::FindEffectType("smoke_small_type1"));
    EXPECT_FLOAT_EQ(sounds.played[1].delay, 1.5f);
    EXPECT_FLOAT_EQ(sounds.played[1].duration, 6.0f);
    EXPECT_EQ(sounds.played[1].room, 0xFFFF);
}

TEST_F(SceneEffects, FoliageFromTheFirstWellFormedHelperOfAnOutdoorRoom)
{
    // Quality is clamped to 0 to 2, so 5 gives 2 and -3 gives 0, while " 1.9" is cut to 1. Models
    // count in pairs with a weight: the same bush given twice makes two types, and a last model
    // without a weight is dropped. A missing model or an empty model list gives no foliage but
    // logs nothing; the message is for a name without parentheses.
    const struct {
        const char* name;
        std::vector<const char*> helpers; // in room "1"
        bool foliage;
        int32_t quality, types;
        bool logged;
    } cases[] = {
        {"NoParentheses", {"foliagesetup"}, false, 0, 0, true},
        {"QualityClampedOneModel", {"foliagesetup(5)(bush.qob)(1)"}, true, 2, 1, false},
        {"NegativeQualityClamped", {"foliagesetup(-3)(bush.qob)(1)"}, true, 0, 1, false},
        {"QualityReadAsAnInteger", {"foliagesetup( 1.9)(bush.qob)(1)"}, true, 1, 1, false},
        {"TwoModelsAndAnUnpairedText", {"FoliageSetup(1)(bush.qob)(2)(bush.qob)(0.5)(bush.qob)"}, true, 1, 2, false},
        {"AMissingModelLeavesNoFoliage", {"foliagesetup(1)(tree.qob)(1)"}, false, 0, 0, false},
        {"NoModelsLeavesNoFoliage", {"foliagesetup(2)"}, false, 0, 0, false},
        {"AMalformedOneSkipped", {"foliagesetup", "foliagesetup(0)(bush.qob)(1)"}, true, 0, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Clearing the locators and resetting the manager keeps one case's helpers and foliage out
        // of the next.
        geometry[1].locators.SetSize(0);
        for (const char* h : c.helpers) Helper(1, h);
        mgr->Reset(false, true);
        mgr->SetUpSceneEffects();
        OrlDynamicFoliage* f = mgr->Foliage();
        ASSERT_EQ(f != nullptr, c.foliage);
        // Null is the right answer in some cases, so the details are read only when there is
        // foliage.
        if (f) {
            EXPECT_EQ(f->Quality(), c.quality);
            EXPECT_EQ(f->TypeCount(), c.types);
        }
        // Comparing the search result with c.logged also fails a case that logs the message when
        // it should not.
        EXPECT_EQ(LogCapture::Text().find("OrlEffectsMgr: Dynamic Foliage helper point is in an invalid "
                                          "format.(foliagesetup)") != std::string::npos,
                  c.logged)
            << LogCapture::Text();
    }
}

// Only a room whose geometry's name begins with "1" (outdoors) has foliage;
// a name in the log is its text, never a format.
TEST_F(SceneEffects, IndoorRoomsHaveNoFoliageAndNamesAreLoggedAsText)
{
    LogCapture log;
    // Well formed, so only the indoor room can be why it makes no foliage. The helper in room 1 is
    // outdoors but malformed, which covers the log.
    Helper(0, "foliagesetup(2)(bush.qob)(1)");
    Helper(1, "foliagesetup%s%n%d");
    mgr->SetUpSceneEffects();
    EXPECT_EQ(mgr->Foliage(), nullptr);
    // Used as a printf format, the name would lose its %s, %n and %d and this text would not be
    // found.
    EXPECT_NE(LogCapture::Text().find("format.(foliagesetup%s%n%d)"), std::string::npos) << LogCapture::Text();
}

TEST(FoliageTint, FromTheRoomsFirstPlainMaterial)
{
    // Colours are scaled down only when the largest channel is over 1: {2, 1, 0.5} is divided by
    // 2, while a largest of 0.6 is left alone. Black turns white only with alpha 0 as well.
    const struct {
        const char* name;
        bool material;
        HvColor colour, tint;
    } cases[] = {
        {"NoMaterialIsWhite", false, {}, {1, 1, 1, 1}},
        {"BlackIsWhite", true, {0, 0, 0, 0}, {1, 1, 1, 1}},
        {"BlackButOpaqueKeepsItsColour", true, {0, 0, 0, 1}, {0, 0, 0, 1}},
        {"OverOneDividedByTheLargest", true, {2, 1, 0.5f, 1}, {1, 0.5f, 0.25f, 1}},
        {"NegativeChannelsAreZero", true, {-1, 0.5f, 0.2f, 1}, {0, 0.5f, 0.2f, 1}},
        {"WithinRangeAsItIs", true, {0.3f, 0.6f, 0.1f, 0.5f}, {0.3f, 0.6f, 0.1f, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A null colour stands for a room with no material. The function is static, so no manager
        // or fixture is needed.
        const HvColor t = OrlEffectsMgr::FoliageTint(c.material ? &c.colour : nullptr);
        EXPECT_FLOAT_EQ(t.red, c.tint.red);
        EXPECT_FLOAT_EQ(t.green, c.tint.green);
        EXPECT_FLOAT_EQ(t.blue, c.tint.blue);
        // The tint's alpha is 1 in every row, even for a material alpha of 0.5.
        EXPECT_FLOAT_EQ(t.alpha, c.tint.alpha);
    }
}
