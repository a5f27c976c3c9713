#include "render/states/HvTextureCombiner.h"

#include "render/device/HvPrimitiveSubmitter.h"
#include "render/surfaces/HvSurface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the stage-level calls the base makes.
class RecordingCombiner : public HvTextureCombiner {
public:
    explicit RecordingCombiner(uint32_t textures = 2)
    {
        simultaneousTextures = textures;
        blendStages = textures;
        SetSubmitter(&submitter);
    }
    void SetPassBlending() override {}
    void SetMipmapBias(float) override {}
    void SetStageTexture(uint32_t stage, HvSurface* s) override
    {
        calls.push_back("texture " + std::to_string(stage) + " " + (s ? s->name.CStr() : "-"));
    }
    void CommitStages(uint32_t n) override { calls.push_back("commit " + std::to_string(n)); }
    void SetStageTexCoord(uint32_t stage, int32_t index) override
    {
        calls.push_back("coord " + std::to_string(stage) + " " + std::to_string(index));
    }
    void SetStageFilter(uint32_t stage, uint32_t f) override
    {
        calls.push_back("filter " + std::to_string(stage) + " " + std::to_string(f));
    }
    void SetStageAddressing(uint32_t stage, uint32_t a) override
    {
        calls.push_back("address " + std::to_string(stage) + " " + std::to_string(a));
    }
    void SetLighting(bool on) override { lighting.push_back(on); }

    std::vector<int32_t> Stages() const
    {
        std::vector<int32_t> out;
        for (uint32_t i = 0; i < Layers().Count(); ++i) out.push_back(Layers()[i].stage);
        return out;
    }
    size_t Count(const std::string& prefix) const
    {
        size_t n = 0;
        for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }

    HvPrimitiveSubmitter submitter;
    std::vector<std::string> calls;
    std::vector<bool> lighting;
};

} // namespace

TEST(HvTextureCombiner, ABatchWithoutTexturesPlansOnePass)
{
    RecordingCombiner combiner;
    combiner.PlanPasses(2); // no layer at all
    EXPECT_EQ(combiner.submitter.passCount, 1u);
    // A whole batch with nothing set draws the (here missing) default surface.
    combiner.SetupBatch(2);
    EXPECT_EQ(combiner.Layers().Count(), 1u);
    EXPECT_EQ(combiner.submitter.passCount, 2u);
    EXPECT_EQ(combiner.calls.back(), "commit 1");
}

TEST(HvTextureCombiner, TheDefaultSurfaceStandsInForAMissingBaseTexture)
{
    HvSurface fallback("fallback"), env("env");
    RecordingCombiner combiner;
    combiner.defaultSurface = &fallback;
    combiner.SetupBatch(2);
    ASSERT_EQ(combiner.Layers().Count(), 1u);
    EXPECT_EQ(combiner.Layers()[0].surface, &fallback);
    EXPECT_EQ(combiner.Layers()[0].operation, 4u);
    EXPECT_EQ(combiner.Layers()[0].addressing, 0u);
    EXPECT_EQ(combiner.Layers()[0].filter, 1u);
    EXPECT_TRUE(combiner.base.present); // kept until the next base-texture state

    // With an environment texture and no base texture, no default layer.
    RecordingCombiner withEnvironment;
    withEnvironment.defaultSurface = &fallback;
    withEnvironment.SetEnvironmentTexture(&env, 3, 5);
    withEnvironment.SetupBatch(2);
    ASSERT_EQ(withEnvironment.Layers().Count(), 1u);
    EXPECT_EQ(withEnvironment.Layers()[0].surface, &env);
    EXPECT_EQ(withEnvironment.Layers()[0].operation, 3u);
}

// First and second texture: whether the second joins the first's pass, by
// their operations (blend mode plus 8 with a texture transform).
TEST(HvTextureCombiner, PairingTable)
{
    struct Case {
        uint32_t firstMode;
        int32_t firstTransform;
        uint32_t secondMode;
        int32_t secondTransform;
        bool joins;
    };
    const Case cases[] = {
        {0, -1, 2, -1, true},  // 0 takes any plain operation
        {0, 1, 2, -1, true},   // 8 likewise
        {2, -1, 0, 1, false},  // 10 as the second never joins
        {2, -1, 2, -1, true},  {2, -1, 3, -1, false}, {3, -1, 6, -1, true},
        {4, -1, 7, -1, true},  {5, -1, 0, -1, false}, {0, -1, 7, 1, false}, // 7 with a transform is 15
        {7, 1, 0, -1, false},
    };
    HvSurface a("a"), b("b"), base("base");
    for (const Case& c : cases) {
        RecordingCombiner combiner;
        combiner.first.blendMode = c.firstMode;
        combiner.second.blendMode = c.secondMode;
        combiner.SetFirstTexture(&a, 0, 0, c.firstTransform);
        combiner.SetSecondTexture(&b, 0, 0, c.secondTransform);
        combiner.SetBaseTexture(&base, 0, 0);
        combiner.SetupBatch(2);
        SCOPED_TRACE(testing::Message() << c.firstMode << "/" << c.firstTransform << " + " << c.secondMode << "/"
                                        << c.secondTransform);
        ASSERT_EQ(combiner.Layers().Count(), 3u);
        EXPECT_EQ(combiner.Layers()[1].stage, c.joins ? 1 : 0);
        // The base layer after both never shares a pass here.
        EXPECT_EQ(combiner.Layers()[2].stage, 0);
        EXPECT_EQ(combiner.submitter.passCount, c.joins ? 2u : 3u);
    }
}

TEST(HvTextureCombiner, AnActiveTintLeavesNoRoomAfterAPassThatStartsLate)
{
    HvSurface base("base"), x("x"), y("y"), z("z");
    HvSurface* surfaces[] = {&x, &y, &z};
    const uint32_t modes[] = {3, 3, 3}, zeros[] = {0, 0, 0}, none[] = {uint32_t(-1), uint32_t(-1), uint32_t(-1)};
    for (bool tinted : {false, true}) {
        RecordingCombiner combiner;
        combiner.SetBaseTexture(&base, 0, 0);
        combiner.SetTextureLayers(3, surfaces, modes, zeros, zeros, none);
        combiner.SetTint(tinted ? 1 : 0, HvColor(1, 1, 1, 1), 1.0f);
        combiner.SetupBatch(0);
        EXPECT_EQ(combiner.tintActive, tinted);
        EXPECT_EQ(combiner.lighting, std::vector<bool>{false});
        if (tinted) EXPECT_EQ(combiner.Stages(), (std::vector<int32_t>{0, 1, 0, 0}));
        else EXPECT_EQ(combiner.Stages(), (std::vector<int32_t>{0, 1, 0, 1}));
    }
}

TEST(HvTextureCombiner, LightingModesAndTheTintFlag)
{
    struct Case {
        uint32_t mode;
        HvColor color;
        float scale;
        std::vector<bool> lighting;
        bool tint;
    };
    const Case cases[] = {
        {0, HvColor(1, 1, 1, 0), 1.0f, {false}, false}, // white at scale 1, alpha not looked at
        {1, HvColor(1, 1, 0.5f, 1), 1.0f, {false}, true},
        {0, HvColor(1, 1, 1, 1), 2.0f, {false}, true},
        {2, HvColor(0, 0, 0, 1), 1.0f, {}, false},
        {3, HvColor(1, 1, 1, 1), 1.0f, {true}, true},
        {7, HvColor(0, 0, 0, 1), 1.0f, {}, false},
    };
    for (const Case& c : cases) {
        RecordingCombiner combiner;
        combiner.SetTint(0, c.color, c.scale);
        combiner.PlanPasses(c.mode);
        EXPECT_EQ(combiner.lighting, c.lighting) << c.mode;
        EXPECT_EQ(combiner.tintActive, c.tint) << c.mode;
    }
}

TEST(HvTextureCombiner, OneSimultaneousTextureGivesOnePassALayer)
{
    HvSurface a("a"), b("b"), c("c");
    RecordingCombiner combiner(1);
    combiner.SetFirstTexture(&a, 0, 0, -1);
    combiner.SetSecondTexture(&b, 0, 0, -1);
    combiner.SetBaseTexture(&c, 0, 0);
    combiner.SetupBatch(2);
    EXPECT_EQ(combiner.Stages(), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(combiner.submitter.passCount, 3u);
    // Only the first pass is bound.
    EXPECT_EQ(combiner.Count("texture"), 1u);
    EXPECT_EQ(combiner.calls.back(), "commit 1");
    // After each pass is drawn the next binds its own layer, from where the
    // last ended, and the walk ends after the last pass.
    for (const char* name : {"b", "c"}) {
        combiner.calls.clear();
        ASSERT_TRUE(combiner.NextPass()) << name;
        EXPECT_EQ(combiner.calls.front(), std::string("texture 0 ") + name);
        EXPECT_EQ(combiner.calls.back(), "commit 1");
    }
    EXPECT_EQ(combiner.passStart, 2u);
    combiner.calls.clear();
    EXPECT_FALSE(combiner.NextPass());
    EXPECT_TRUE(combiner.calls.empty());
}

TEST(HvTextureCombiner, StageValuesAreSentOnlyWhenTheyChangeButReflectionEveryBatch)
{
    HvSurface a("a"), b("b");
    RecordingCombiner combiner;
    combiner.SetFirstTexture(&a, 3, 5, -1);
    combiner.SetSecondTexture(&b, 1, 2, -1);
    combiner.SetupBatch(2);
    // The coordinate caches start at the stage numbers, which these layers use.
    EXPECT_EQ(combiner.calls, (std::vector<std::string>{"texture 0 a", "texture 1 b", "address 0 3", "address 1 1",
                                                        "filter 0 5", "filter 1 2", "commit 2"}));
    combiner.calls.clear();
    combiner.SetupBatch(2);
    EXPECT_EQ(combiner.calls, (std::vector<std::string>{"texture 0 a", "texture 1 b", "commit 2"}));

    // A cube environment texture reads the reflection vector: sent every time.
    HvSurface cube("cube");
    cube.cube = true;
    RecordingCombiner reflecting;
    reflecting.SetEnvironmentTexture(&cube, 0, 0);
    for (int i = 0; i < 2; ++i) {
        reflecting.calls.clear();
        reflecting.SetupBatch(2);
        EXPECT_EQ(reflecting.Count("coord 0 -1"), 1u);
    }
}

TEST(HvTextureCombiner, ReusedRecordsKeepTheirOperationForABlendModeAboveSeven)
{
    HvTextureLayerArray layers;
    EXPECT_EQ(layers.AddLayer(nullptr, 9, 0, 0, -1, false, true, 0).operation, 16u);
    layers.Clear();
    layers.AddLayer(nullptr, 5, 0, 0, 2, false, true, 0);
    layers.Clear();
    EXPECT_EQ(layers.AddLayer(nullptr, 9, 0, 0, -1, false, true, 0).operation, 13u);
    for (int i = 0; i < 9; ++i) layers.AddLayer(nullptr, 0, 0, 0, -1, false, true, 0);
    EXPECT_EQ(layers.Count(), 10u);
    EXPECT_GE(layers.Capacity(), 16u);
}

TEST(HvTextureCombiner, SurfaceServicesWithoutTextureMemory)
{
    RecordingCombiner combiner;
    EXPECT_TRUE(combiner.PrepareSurface(nullptr));
    HvSurface resident("r");
    resident.resident = true;
    EXPECT_TRUE(combiner.PrepareSurface(&resident));
    HvSurface absent("x");
    EXPECT_FALSE(combiner.PrepareSurface(&absent)); // nothing can make it resident
    EXPECT_TRUE(combiner.ReleaseSurface(nullptr));
    EXPECT_TRUE(combiner.EvictAllSurfaces());
}

// A surface given up while it is still the texture of an input (the last
// state of its kind applied, which batches without a state of that kind keep
// using) leaves that input: no later batch binds the freed surface.
TEST(HvTextureCombiner, AReleasedSurfaceLeavesTheInputsThatNameIt)
{
    HvSurface face("face"), kit("kit"), sky("sky"), fallback("fallback");
    RecordingCombiner combiner;
    combiner.defaultSurface = &fallback;
    combiner.SetBaseTexture(&face, 3, 0);
    combiner.SetFirstTexture(&kit, 3, 0, -1);
    combiner.SetEnvironmentTexture(&sky, 3, 0);
    EXPECT_TRUE(combiner.ReleaseSurface(&face));
    EXPECT_FALSE(combiner.base.present);
    EXPECT_EQ(combiner.base.surface, nullptr);
    EXPECT_EQ(combiner.first.surface, &kit) << "other inputs keep theirs";
    EXPECT_EQ(combiner.environment.surface, &sky);
    combiner.ReleaseSurface(&sky);
    combiner.SetupBatch(2);
    for (uint32_t i = 0; i < combiner.Layers().Count(); ++i) {
        EXPECT_NE(combiner.Layers()[i].surface, &face);
        EXPECT_NE(combiner.Layers()[i].surface, &sky);
    }
    EXPECT_EQ(combiner.Layers()[combiner.Layers().Count() - 1].surface, &fallback) << "the default stands in";
    combiner.ReleaseSurface(&fallback);
    EXPECT_EQ(combiner.defaultSurface, nullptr);
}

// A later pass of two stages' batch: a first texture and a base one in a
// pass, a layer of mode 5 after them in a pass of its own, on the third
// coordinate set.
TEST(HvTextureCombiner, NextPassBindsALaterPassFromWhereTheLastEnded)
{
    HvSurface a("a"), b("b"), c("c");
    RecordingCombiner two;
    HvSurface* layer[1] = {&c};
    const uint32_t modes[1] = {5}, addressing[1] = {0}, filters[1] = {1}, transforms[1] = {uint32_t(-1)};
    two.SetFirstTexture(&a, 0, 0, -1);
    two.SetBaseTexture(&b, 0, 0);
    two.SetTextureLayers(1, layer, modes, addressing, filters, transforms);
    two.SetupBatch(2);
    EXPECT_EQ(two.Stages(), (std::vector<int32_t>{0, 1, 0}));
    EXPECT_EQ(two.calls.back(), "commit 2");
    two.calls.clear();
    ASSERT_TRUE(two.NextPass());
    EXPECT_EQ(two.calls, (std::vector<std::string>{"texture 0 c", "coord 0 2", "filter 0 1",
                                                  "commit 1"}));
    EXPECT_FALSE(two.NextPass());
    // Without simultaneous textures nothing was bound: no further pass.
    RecordingCombiner none(0);
    none.SetFirstTexture(&a, 0, 0, -1);
    none.SetSecondTexture(&b, 0, 0, -1);
    none.SetupBatch(2);
    EXPECT_FALSE(none.NextPass());
}

// The default surface does not stand in before texture layers, even while
// it stands in from an earlier batch: a first texture's layer joins it in
// one pass on the second coordinate set. A base-texture state of its own
// still comes before the layers.
TEST(HvTextureCombiner, TheDefaultSurfaceStandsInBeforeNoTextureLayers)
{
    HvSurface fallback("fallback"), a("a"), b("b"), c("c");
    HvSurface* layer[1] = {&c};
    const uint32_t modes[1] = {5}, addressing[1] = {0}, filters[1] = {1}, transforms[1] = {uint32_t(-1)};
    RecordingCombiner combiner;
    combiner.defaultSurface = &fallback;
    combiner.SetupBatch(2); // stands in
    ASSERT_EQ(combiner.Layers().Count(), 1u);
    combiner.SetFirstTexture(&a, 0, 0, -1);
    combiner.SetTextureLayers(1, layer, modes, addressing, filters, transforms);
    combiner.calls.clear();
    combiner.SetupBatch(2);
    ASSERT_EQ(combiner.Layers().Count(), 2u);
    EXPECT_EQ(combiner.Layers()[1].surface, &c);
    EXPECT_EQ(combiner.Layers()[1].texCoordIndex, 1);
    EXPECT_EQ(combiner.Stages(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(combiner.submitter.passCount, 2u);
    EXPECT_FALSE(combiner.NextPass());
    // Without layers it stands in again.
    combiner.SetTextureLayers(0, nullptr, nullptr, nullptr, nullptr, nullptr);
    combiner.SetupBatch(2);
    ASSERT_EQ(combiner.Layers().Count(), 2u);
    EXPECT_EQ(combiner.Layers()[1].surface, &fallback);
    // A base state's texture is drawn before the layers.
    combiner.SetBaseTexture(&b, 0, 0);
    combiner.SetTextureLayers(1, layer, modes, addressing, filters, transforms);
    combiner.SetupBatch(2);
    ASSERT_EQ(combiner.Layers().Count(), 3u);
    EXPECT_EQ(combiner.Layers()[1].surface, &b);
}
