// Bullets through a block of 16 or 64 sample soldiers in full-automatic fire:
// each round's ray is tested against every soldier in its path order (the
// segment test on the body's bones), every body it meets takes the bullet
// through the combat model (the sample M16 and combat model) and passes the
// power left on, and each body the bullet leaves gets the exit-mark test, a
// second segment test from beyond it back along the ray. The hit reports are
// applied to the soldiers as the simulation manager applies them, and the
// soldiers are healed after each round so that every round meets the whole
// block alive. Counters: bodies hit per second, rays per round, bodies per
// round and per round that struck anyone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <vector>

#include "../tests/SimTestEnv.h"
#include "../tests/SoldierGameFolder.h"
#include "data/ActorFile.h"
#include "foundation/HvRandom.h"
#include "foundation/HvRay.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameStateMgr.h"
#include "sim/OrlSimulationMgr.h"
#include "sim/human/SimHuman.h"
#include "sim/human/SimHumanCombat.h"

namespace {

// Applies each hit report to its soldier, as the simulation manager does.
struct ReportApplier {
    std::vector<SimHuman*>* soldiers = nullptr;
    int64_t applied = 0;
    void On(HvGameMessage* m)
    {
        const int32_t id = static_cast<int32_t>(m->GetParamU32(0));
        auto* bone = dynamic_cast<HvUChar*>(m->GetParam(1));
        auto* flags = dynamic_cast<HvUChar*>(m->GetParam(2));
        auto* a = dynamic_cast<HvFloat3*>(m->GetParam(3));
        auto* b = dynamic_cast<HvFloat3*>(m->GetParam(4));
        if (!bone || !flags || !a || !b) return;
        for (SimHuman* h : *soldiers)
            if (h->GetObjectId() == id) {
                h->ApplyHitReport(bone->value, flags->value, a->GetVector(), b->GetVector(),
                                  static_cast<int32_t>(m->GetParamU32(5)));
                ++applied;
                return;
            }
    }
};

void BM_BulletsThroughSoldiers(benchmark::State& state)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    SoldierGameFolder folder;
    const std::string sample = std::string(CORVANE_SAMPLE_DATA_DIR) + "/equip/";
    folder.game.Write("data/equip/m16.gun", SoldierGameFolder::Read(sample + "m16.gun"));
    folder.game.Write("data/equip/CmbtModl.xml", SoldierGameFolder::Read(sample + "CmbtModl.xml"));
    OrlDataMgr& data = folder.Start();
    data.CreatePools();
    data.LoadGuns();
    data.LoadCombatModel(HvString("CmbtModl.xml"));
    HvClassUtils::GetInstance()->Register(SimHuman::kClassId, &SimHuman::Create);
    auto* rules = new SimTestRulesMgr;
    rules->ResetPlayers();
    HvGameRulesMgr::Publish(rules);
    OrlObjectMgr::GetInstance()->Initialize();
    auto* states = new HvGameStateMgr;
    HvGameStateMgr::Publish(states);
    OrlSimulationMgr* sim = OrlSimulationMgr::GetInstance();
    if (sim->Initialize() != 0) {
        state.SkipWithError("the simulation manager did not start");
        return;
    }
    HvClock* clock = HvClock::GetInstance();
    clock->gameTime = 10.0f;
    clock->frameTime = 1.0f / 60.0f;
    const uint16_t gun = data.FindGunIndex(HvString("m16.gun"));

    // A block four abreast, 0.8 apart across and 1.5 apart in depth, facing
    // the shooter; veteran soldiers (skill 5) of company 1.
    ActorFile actor;
    actor.weapon = 5;
    std::vector<std::unique_ptr<SimHuman>> owned;
    std::vector<SimHuman*> soldiers;
    for (int32_t i = 0; i < count; ++i) {
        owned.push_back(std::make_unique<SimHuman>(HvString("soldier")));
        SimHuman* h = owned.back().get();
        if (!h->Load(HvFileName("canon.atr"), false)) {
            state.SkipWithError("a sample soldier did not load");
            return;
        }
        h->SetObjectId(100 + i);
        h->actorRecord = &actor;
        h->companyIndex = 1;
        h->currentState.position = HvVector3(5.0f + 1.5f * float(i / 4), -1.2f + 0.8f * float(i % 4), 0.0f);
        h->worldCentre = h->currentState.position;
        h->UpdateUprightFrame();
        h->RunMotion();
        soldiers.push_back(h);
    }
    SimHuman shooter(HvString("shooter"));
    shooter.SetObjectId(1);
    shooter.companyIndex = 2;
    ReportApplier applier;
    applier.soldiers = &soldiers;
    OrlMessageMgr::GetInstance()->RegisterProcessor(
        SimHumanCombat::kMsgHitReport, new HvGameMessageHandler<ReportApplier>(&applier, &ReportApplier::On), 5,
        true);

    g_HvRandom.Seed(2024);
    int64_t rays = 0, hits = 0, rounds = 0, struck = 0;
    for (auto _ : state) {
        // One round at a random lane across the block, at chest to head height.
        const HvVector3 origin(0.0f, g_HvRandom.RangeFloat(-1.3f, 1.3f), g_HvRandom.RangeFloat(1.0f, 1.6f));
        const HvVector3 direction(1.0f, 0.0f, 0.0f);
        const HvRay ray(origin, direction);
        float power = 1.0f;
        for (SimHuman* h : soldiers) {
            HvVector3 p, pc, n, nc;
            float distance = 0.0f;
            uint8_t hitByte = 0;
            uint32_t bone = 0, offset = 0;
            ++rays;
            if (!h->IntersectSegment(ray, origin, p, pc, distance, n, nc, 0.0f, hitByte, bone, 0, offset)) continue;
            ++hits;
            h->BulletHit(&shooter, gun, (bone & 0xFFu) | offset, distance, p, n, origin, direction, power);
            if (power <= 0.0f) break;
            // The exit mark: the body seen from beyond it, back along the ray.
            const HvVector3 beyond = p + direction * 1.0f;
            const HvRay back(beyond, HvVector3(-1.0f, 0.0f, 0.0f));
            uint32_t exitBone = 0, exitOffset = 0;
            ++rays;
            h->IntersectSegment(back, beyond, p, pc, distance, n, nc, 0.0f, hitByte, exitBone, 0, exitOffset);
        }
        ++rounds;
        if (power < 1.0f) ++struck;
        // Healed for the next round.
        for (SimHuman* h : soldiers) {
            h->currentState.deathTime = FLT_MAX;
            h->currentState.woundBits = 0;
            h->woundCount = 0;
            h->woundSoundPlayed = 0;
        }
    }
    OrlMessageMgr::GetInstance()->UnregisterProcessor(SimHumanCombat::kMsgHitReport, &applier);
    if (hits == 0 || applier.applied != hits) {
        state.SkipWithError("the rounds hit no soldier, or a hit was not reported and applied");
    } else {
        state.counters["hits/s"] = benchmark::Counter(double(hits), benchmark::Counter::kIsRate);
        state.counters["rays/round"] = double(rays) / double(rounds);
        state.counters["bodies/round"] = double(hits) / double(rounds);
        state.counters["bodies/struck round"] = double(hits) / double(std::max<int64_t>(struck, 1));
    }
    owned.clear();
    sim->Release();
    states->Release();
    rules->Release();
    clock->Release();
}
BENCHMARK(BM_BulletsThroughSoldiers)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

} // namespace
