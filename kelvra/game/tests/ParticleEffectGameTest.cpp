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
#include <string>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "effects/EffectManager.h"
#include "effects/OrlEffectsMgr.h"
#include "effects/elements/ParticleEffectDefinitions.h"
#include "foundation/HvRandom.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "game/GameSessionRules.h"
#include "scene/nodes/HvNode.h"
#include "scene/particles/HvParticleSystemNode.h"
#include "sim/OrlSimulationMgr.h"
#include "sound/OrlSoundMgr.h"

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

// The effect messages in the running game: on the sample building mission
// the scene's effects are set up on the map's first frames, a "damage..."
// name sent as message 400 is recorded by the simulation as a damage request
// (lower-cased), a rustle (399) sounds the leaves and a blast (391) its
// effect sound through the game's sound manager.
namespace effectmessagesgame {

struct Seen {
    int32_t loaded = 0, sceneSetUp = 0;
    int32_t requests = -1, lowered = 0, roomKept = 0;
    int32_t leaves = 0, blast = 0, leavesBefore = 0, blastBefore = 0;
};

bool SoundOf(const char* a, const char* b = nullptr)
{
    bool found = false;
    OrlSoundMgr::Existing()->ForEachSound([&](const OrlSoundEffect& s) {
        const std::string wave = s.GetWaveName().CStr() ? s.GetWaveName().CStr() : "";
        found = found || wave == a || (b && wave == b);
    });
    return found;
}

void Post(HvGameMessage* m)
{
    HvGameMessageMgr::Existing()->PostAndRelease(m);
    FlushMessages();
}

Seen PlayOnce()
{
    Seen out;
    TheGame();
    OrlSimulationMgr* sim = OrlSimulationMgr::Existing();
    OrlEffectsMgr* effects = OrlEffectsMgr::Existing();
    if (!sim || !effects || !OrlSoundMgr::Existing()) return out;
    UseFixedStepClock();
    LoadMissionWithOrganisation("mission\\building.mis");
    for (int32_t t = 0; t < 10; ++t) PlayFrame();
    out.loaded = sim->IsMapLoaded() ? 1 : 0;
    out.sceneSetUp = effects->IsSceneSetUp() ? 1 : 0;

    HvGameMessage* damage = HvGameMessage::Create(400);
    damage->AddParam(HvStr::Create(HvString("Damage_Wall(2)")));
    damage->AddParam(HvFloat3::Create(HvVector3(5, 105, 1)));
    damage->AddParam(HvFloat3::Create(HvVector3(0, 0, 1)));
    damage->AddParam(HvUShort::Create(uint16_t(0)));
    const size_t before = sim->DamageRequests().size();
    Post(damage);
    out.requests = int32_t(sim->DamageRequests().size() - before);
    if (out.requests == 1) {
        out.lowered = std::string(sim->DamageRequests().back().name.CStr()) == "damage_wall(2)" ? 1 : 0;
        out.roomKept = sim->DamageRequests().back().room != nullptr ? 1 : 0;
    }

    out.leavesBefore = SoundOf("e_leaves.wav") ? 1 : 0;
    HvGameMessage* rustle = HvGameMessage::Create(399);
    rustle->AddParam(HvFloat3::Create(HvVector3(50, 50, 0)));
    Post(rustle);
    out.leaves = SoundOf("e_leaves.wav") ? 1 : 0;

    out.blastBefore = SoundOf("a_exm1.wav", "a_exm2.wav") ? 1 : 0;
    HvGameMessage* blast = HvGameMessage::Create(391);
    blast->AddParam(HvFloat3::Create(HvVector3(50, 50, 0)));
    blast->AddParam(HvFloat3::Create(HvVector3(0, 0, 1)));
    blast->AddParam(HvUChar::Create(uint8_t(2)));
    blast->AddParam(HvUChar::Create(uint8_t(0)));
    blast->AddParam(HvBool::Create(false));
    blast->AddParam(HvBool::Create(false));
    blast->AddParam(HvFloat::Create(0.0f));
    Post(blast);
    out.blast = SoundOf("a_exm1.wav", "a_exm2.wav") ? 1 : 0;
    return out;
}

} // namespace effectmessagesgame

TEST(EffectMessagesGame, DamageRequestsAndTheBlastAndLeafSoundsReachTheGamesManagers)
{
    TheGame();
    effectmessagesgame::Seen o;
    ASSERT_TRUE(RunInChild([] { return effectmessagesgame::PlayOnce(); }, o));
    ASSERT_EQ(o.loaded, 1);
    EXPECT_EQ(o.sceneSetUp, 1) << "the display sets the scene's effects up on the map's first frames";
    ASSERT_EQ(o.requests, 1);
    EXPECT_EQ(o.lowered, 1) << "the request's name is lower-cased";
    EXPECT_EQ(o.roomKept, 1) << "the request names the room's simulation room";
    EXPECT_EQ(o.leavesBefore, 0);
    EXPECT_EQ(o.leaves, 1) << "the rustle sounds the leaves";
    EXPECT_EQ(o.blastBefore, 0);
    EXPECT_EQ(o.blast, 1) << "a medium blast sounds";
}
