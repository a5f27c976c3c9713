// The direct calls of the soldiers, vehicles and props: a one-off effect of
// a type at a point (billboards by size, nothing for the families that would
// never end or need a surface, nothing for values that are not finite), and
// a prop's model registered (hosts, its helpers' effects, none twice, none
// while hidden) and released, on the recording types. The particle effects
// of the one-off calls are seen in the running game (EffectJoinsGame).
#include <gtest/gtest.h>

#include <limits>

#include "effects/OrlEffectsMgr.h"
#include "effects/tests/RecordingManager.h"
#include "framework/HvEffectTypes.h"

using namespace effectmsg;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

int32_t TypeOf(const char* name) { return OrlEffectsMgr::FindEffectType(name); }

struct TypedEffects : RecordingManager {};

TEST_F(TypedEffects, AOneOffEffectIsAParticleEffectOrABillboardAtThePoint)
{
    struct Case {
        const char* type;
        HvVector3 at;
        float scale;
        std::vector<std::pair<int32_t, int32_t>> made;
        float size; // a billboard's
    };
    const HvVector3 p(1, 2, 3);
    const Case cases[] = {
        {"explosion_small_type1", p, 1.0f, {{2, 0}}, 1.0f},
        {"explosion_medium_type1", p, 1.5f, {{2, 0}}, 3.0f},
        {"explosion_large_dirt", p, 1.0f, {{2, 4}}, 4.0f},
        {"spotlight_type1", p, 1.0f, {}, 0.0f},
        {"lighthalo_type1", p, 1.0f, {}, 0.0f},
        {"decal_type1", p, 1.0f, {}, 0.0f},
        {"debris_type1", p, 1.0f, {}, 0.0f},
        {"explosion_small_type1", HvVector3(kNaN, 0, 0), 1.0f, {}, 0.0f},
        {"explosion_small_type1", p, kNaN, {}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Log().clear();
        mgr->StartTypedEffect(TypeOf(c.type), c.at, HvVector3(1, 0, 0), nullptr, c.scale);
        ASSERT_EQ(Kinds(), c.made);
        if (c.made.empty()) continue;
        EXPECT_EQ(Log()[0].position, c.at);
        EXPECT_FLOAT_EQ(Log()[0].size, c.size);
    }
    Log().clear();
    mgr->StartTypedEffect(-1, p, HvVector3(0, 0, 1), nullptr, 1.0f);
    mgr->StartTypedEffect(100, p, HvVector3(0, 0, 1), nullptr, 1.0f);
    EXPECT_TRUE(Log().empty()) << "types outside the table make nothing";
}

// A prop: a group holding a geometry with a flash, a blast for its wreck
// ("[d]"), and a plain part.
struct Prop {
    HvNode model;
    HvGeometryNode* body = new HvGeometryNode;
    Prop()
    {
        auto add = [&](const char* name, const HvVector3& at) {
            HvNamedLocator l;
            l.name = HvString(name);
            l.position = at;
            l.owner = body;
            body->locators.Append(l);
        };
        add("explosion_small_type1(0)(2)", HvVector3(0, 0, 1));
        add("[d]explosion_small_dirt", HvVector3(0, 0, 2));
        add("handle", HvVector3(1, 0, 0));
        body->refCount = 1;
        model.AddChild(body);
    }
};

TEST_F(TypedEffects, ARegisteredModelStartsItsHelpersOnceAndNotWhileHidden)
{
    Prop prop;
    mgr->RegisterModel(&prop.model, nullptr);
    EXPECT_EQ(Kinds(), (std::vector<std::pair<int32_t, int32_t>>{{2, 0}})) << "the flash; the wreck's blast waits";
    EXPECT_FLOAT_EQ(Log()[0].size, 2.0f);
    EXPECT_EQ(Log()[0].position, HvVector3(0, 0, 1));
    const int32_t host = prop.model.hostId;
    EXPECT_NE(host, -1) << "the model is an effect host";
    EXPECT_EQ(EffectManager::FindHost(host), &prop.model);
    prop.model.hidden = 1;
    Log().clear();
    mgr->RegisterModel(&prop.model, nullptr);
    EXPECT_TRUE(Log().empty()) << "a hidden (destroyed) model starts nothing";
    mgr->StartNodeEffects(&prop.model, "[d]", nullptr);
    EXPECT_EQ(Kinds(), (std::vector<std::pair<int32_t, int32_t>>{{2, 4}})) << "the wreck's look";
    mgr->ReleaseModel(&prop.model);
    EXPECT_EQ(EffectManager::FindHost(host), nullptr);
    mgr->ReleaseModel(nullptr);
    EXPECT_EQ(mgr->RegisterModel(nullptr, nullptr), 0);
}

} // namespace
