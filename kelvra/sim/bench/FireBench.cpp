// Full-auto fire among 64 soldiers standing in the sample map's yard: each
// pass, every soldier fires one shot (405) at the soldier across the grid;
// the shot is resolved, its hit (408) applied, and a bullet that keeps power
// goes on through the soldier it hit. Reports shots per second, rays per shot
// and hits per shot. The soldiers are stand-ins with the soldier's hit
// cylinder that keep 30 % of a bullet's power.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "../tests/FireObjects.h"
#include "../tests/VehicleGame.h"
#include "LogCapture.h"
#include "framework/HvGameStateMgr.h"
#include "framework/HvTypedValue.h"
#include "sim/OrlSimulationMgr.h"
#include "world/HvSimScene.h"

namespace {

// A soldier that fires and is hit: one firearm, the soldier's cylinder.
class Trooper : public firekit::Gunner {
public:
    static constexpr uint16_t kClassId = 233;
    static HvObject* Make() { return new Trooper; }
    uint16_t GetTypeId() const override { return kClassId; }
    void ApplyRayHit(OrlSimController*, uint16_t, uint32_t, float, const HvVector3&, const HvVector3&,
                     const HvVector3&, const HvVector3&, float& power) override
    {
        ++hits;
        power *= 0.3f;
        if (power > 0.0f) ++continued; // each goes on in one more cast
    }
    static inline uint64_t hits = 0, continued = 0;
};

class Game : public vehiclekit::VehicleGame {
public:
    ~Game()
    {
        if (sim) sim->Release();
        if (states) states->Release();
    }
    bool Make()
    {
        game.Write("data/equip/auto.gun", firekit::GunXml(1, 0.01f, 300.0f, 1));
        if (!Start()) return false;
        HvClassUtils::GetInstance()->Register(Trooper::kClassId, &Trooper::Make);
        states = new HvGameStateMgr;
        HvGameStateMgr::Publish(states);
        sim = OrlSimulationMgr::GetInstance();
        ownsObjects = false;
        if (sim->Initialize() != 0) return false;
        objects->SetReplication(true);
        const uint16_t gun = OrlDataMgr::Existing()->FindGunIndex(HvString("auto.gun"));
        // An 8 x 8 grid, 3 m apart, around the crates at (20, 50).
        for (int i = 0; i < 64; ++i) {
            auto* t = dynamic_cast<Trooper*>(objects->CreateGameObject(Trooper::kClassId, nextId++, 0));
            if (!t) return false;
            const HvVector3 base(8.0f + 3.0f * float(i % 8), 40.0f + 3.0f * float(i / 8), 0.0f);
            t->gun.SetById(gun);
            t->hitRadius = 0.35f;
            t->hitHeight = 1.7f;
            t->worldCentre = base;
            t->positionDirty = t->transformDirty = 0;
            t->muzzle = base + HvVector3(0.0f, 0.0f, 1.4f);
            t->UpdateRoom(scene->FindRoomAtPoint(base + HvVector3(0, 0, 1)));
            t->RelinkToVoxels();
            sim->RegisterController(t);
            troopers.push_back(t);
        }
        return true;
    }
    HvGameStateMgr* states = nullptr;
    OrlSimulationMgr* sim = nullptr;
    std::vector<Trooper*> troopers;
};

void BM_FullAutoShots64(benchmark::State& state)
{
    LogCapture capture;
    Game g;
    if (!g.Make() || g.troopers.size() != 64) {
        state.SkipWithError("the sample game did not start");
        return;
    }
    Trooper::hits = Trooper::continued = 0;
    uint64_t shots = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < g.troopers.size(); ++i) {
            Trooper* a = g.troopers[i];
            Trooper* b = g.troopers[63 - i];
            if (a == b) continue;
            HvVector3 aim = (b->worldCentre + HvVector3(0, 0, 1.2f)) - a->muzzle;
            aim = aim * (1.0f / aim.Length());
            HvGameMessage* m = HvGameMessage::Create(OrlSimulationMgr::kMsgResolveShot);
            m->AddParam(HvLong::Create(a->GetObjectId()));
            m->AddParam(HvChar::Create(0));
            m->AddParam(HvFloat3::Create(a->muzzle));
            m->AddParam(HvFloat3::Create(aim));
            OrlMessageMgr::GetInstance()->PostAndRelease(m);
            ++shots;
        }
    }
    if (shots == 0 || Trooper::hits == 0) {
        state.SkipWithError("no shot hit anybody");
        return;
    }
    // One cast per pellet, one more for each bullet that went on.
    state.counters["shots_per_s"] = benchmark::Counter(double(shots), benchmark::Counter::kIsRate);
    state.counters["rays_per_shot"] = double(shots + Trooper::continued) / double(shots);
    state.counters["hits_per_shot"] = double(Trooper::hits) / double(shots);
}
BENCHMARK(BM_FullAutoShots64)->Unit(benchmark::kMillisecond);

} // namespace
