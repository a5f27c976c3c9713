// Particle effects in the running game: the installed effects manager loads
// the 59 particle-effect files of the game's data, and in a mission (the
// sample building) an effect request of
// the session rules (what the scripts' and the console's effect commands
// reach) makes a particle element that emits from its sample file at the
// requested place, frame by frame, and ends after its duration. Run in a
// child process, as the other game tests are.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "effects/EffectManager.h"
#include "effects/OrlEffectsMgr.h"
#include "effects/elements/ParticleEffectDefinitions.h"
#include "foundation/HvRandom.h"
#include "game/GameSessionRules.h"
#include "scene/nodes/HvNode.h"
#include "scene/particles/HvParticleSystemNode.h"

namespace {

struct ParticleRun {
    int32_t effects = 0;          // the effects manager exists
    int32_t types = 0;            // family 1's registered types
    int32_t loaded = 0;           // definitions whose file made an element
    int32_t liveAfterRequest = -1;
    int32_t emitting = 0;         // live particles after ten frames
    float x = 0, y = 0, z = 0;    // the element's node
    int32_t liveAfterItsEnd = -1; // after 120 more frames
    int32_t refused = -1;         // a request of index 59 or −1 made nothing
};

int32_t ParticleLiveCount()
{
    int32_t n = 0;
    for (HvEffectElement* e = HvParticleElement::Live().Head(); e; e = HvEffectElementList::Next(e)) ++n;
    return n;
}

ParticleRun RequestOnce()
{
    ParticleRun out;
    TheGame();
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    if (!effects) return out;
    out.effects = 1;
    out.types = EffectManager::FamilySize(1);
    g_HvRandom.Seed(9);
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\building.mis");
    for (int32_t t = 0; t < 3; ++t) PlayFrame();
    // Every definition's file: one element each, released again.
    for (int32_t i = 0; i < HvParticleEffects::kCount; ++i) {
        HvParticleEffectRequest r;
        if (HvParticleElement* e = HvParticleEffects::Create(i, r)) {
            ++out.loaded;
            HvParticleElement::Release(e);
        }
    }
    // Definition 19 (a smoke column), 1.5 s of sustain, at (4, 5, 1).
    const float values[11] = {18, 0, 0, 1, 0, 1500, 0, 0, 0, 0, 0};
    GameSessionRules::Instance().RequestEffect(HvVector3(4, 5, 1), HvVector3(0, 0, 1), values);
    out.liveAfterRequest = ParticleLiveCount();
    for (int32_t t = 0; t < 10; ++t) PlayFrame();
    if (auto* e = static_cast<HvParticleElement*>(HvParticleElement::Live().Head())) {
        if (HvParticleSystemNode* s = e->System()) out.emitting = int32_t(s->liveCount);
        if (e->Node()) {
            out.x = e->Node()->worldPosition.x;
            out.y = e->Node()->worldPosition.y;
            out.z = e->Node()->worldPosition.z;
        }
    }
    for (int32_t t = 0; t < 120; ++t) PlayFrame();
    out.liveAfterItsEnd = ParticleLiveCount();
    const float past[11] = {59, 0, 0, 1, 0, 100, 0, 0, 0, 0, 0};
    const float before[11] = {-1, 0, 0, 1, 0, 100, 0, 0, 0, 0, 0};
    GameSessionRules::Instance().RequestEffect(HvVector3(), HvVector3(0, 0, 1), past);
    GameSessionRules::Instance().RequestEffect(HvVector3(), HvVector3(0, 0, 1), before);
    out.refused = ParticleLiveCount();
    return out;
}

TEST(ParticleEffectGame, ARequestedEffectEmitsFromTheGamesFileAndEnds)
{
    TheGame();
    ParticleRun o;
    ASSERT_TRUE(RunInChild([] { return RequestOnce(); }, o));
    std::printf("types %d, loaded %d, emitting %d at (%.2f, %.2f, %.2f)\n", o.types, o.loaded, o.emitting, o.x,
                o.y, o.z);
    ASSERT_EQ(o.effects, 1);
    EXPECT_GE(o.types, HvParticleEffects::kCount);
    EXPECT_EQ(o.loaded, HvParticleEffects::kCount) << "every sample file loads from the game's data";
    EXPECT_EQ(o.liveAfterRequest, 1);
    EXPECT_GT(o.emitting, 0) << "the smoke emits";
    EXPECT_NEAR(o.x, 4.0f, 1e-4f);
    EXPECT_NEAR(o.y, 5.0f, 1e-4f);
    EXPECT_NEAR(o.z, 1.0f, 1e-4f);
    EXPECT_EQ(o.liveAfterItsEnd, 0) << "1.5 s of sustain: gone after 130 frames of 33 ms";
    EXPECT_EQ(o.refused, 0);
}

} // namespace
