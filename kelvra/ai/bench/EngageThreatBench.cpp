// 100 soldiers in 25 fire teams, each engaging its own target 30 units away:
// the time of one frame's soldier updates (30 frames a second) and the world
// queries each soldier makes per second of game time - the team world's
// object look-ups (the target by id, every tick) and the human's world tests
// (rays, sweeps, level checks). Four in five soldiers see their target (the
// aiming, shooting and bursting phases); the others have lost it (phase 5).
// An engagement that ends (its 7 s limit) is started again at once.
//
// The humans are hand-made (the tests' own) and turn as the soldiers ask;
// no map is loaded, so the out-of-sight soldiers find no cover to watch.
#include <benchmark/benchmark.h>

#include "testsupport/BenchSmoke.h"

#include <memory>
#include <vector>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehaviors.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierAwareness.h"
#include "ai/controllers/AIWeaponSelector.h"
#include "foundation/HvRandom.h"
#include "../tests/AIFireTeamTestSupport.h"
#include "../tests/AISoldierTestSupport.h"

namespace {

constexpr int kTeams = 25;
constexpr int kPerTeam = 4;
constexpr int kSoldiers = kTeams * kPerTeam;
constexpr float kTick = 1.0f / 30.0f;

uint64_t g_queries = 0;

class CountingWorld : public aiteam::World {
public:
    bool Exists(uint32_t id) override { return ++g_queries, World::Exists(id); }
    bool IsDestroyed(uint32_t id) override { return ++g_queries, World::IsDestroyed(id); }
    bool IsHuman(uint32_t id) override { return ++g_queries, World::IsHuman(id); }
    bool IsVehicle(uint32_t id) override { return ++g_queries, World::IsVehicle(id); }
    HvVector3 GetAimPoint(uint32_t id) override { return ++g_queries, World::GetAimPoint(id); }
    HvVector3 GetPosition(uint32_t id) override { return ++g_queries, World::GetPosition(id); }
};

class CountingHuman : public aisoldiertest::FakeHuman {
public:
    using FakeHuman::FakeHuman;
    bool ClampPointToLevel(HvVector3& p) override { return ++g_queries, FakeHuman::ClampPointToLevel(p); }
    bool IsStraightPathBlocked(const HvVector3& a, const HvVector3& b) override
    {
        return ++g_queries, FakeHuman::IsStraightPathBlocked(a, b);
    }
    bool Sweep(const HvVector3& a, const HvVector3& b, float r, float& hit) override
    {
        return ++g_queries, FakeHuman::Sweep(a, b, r, hit);
    }
    bool RayHits(const HvVector3& a, const HvVector3& b) override { return ++g_queries, FakeHuman::RayHits(a, b); }
};

class Seeing : public AISoldierAwareness {
public:
    Seeing(AISoldierController* s, bool sees) : AISoldierAwareness(s), seen(sees) {}
    bool IsThreatLevel5(int32_t) const override { return seen; }
    bool seen;
};

struct Scene {
    CountingWorld world;
    aisoldiertest::World links;
    std::unique_ptr<AICompanyController> unused;
    AIPlatoonController* platoon = nullptr;
    std::vector<std::unique_ptr<CountingHuman>> humans;
    std::vector<AISoldierController*> soldiers;
    uint64_t engagedUpdates = 0;
    uint64_t engagementsStarted = 0;

    Scene()
    {
        links.keep = false;
        OrlAIMgr* mgr = OrlAIMgr::GetInstance();
        mgr->ClearCompanies();
        mgr->SetAIEnabled(true);
        g_HvRandom.Seed(5);
        HvClock* clock = HvClock::GetInstance();
        clock->gameTime = 10.0f;
        clock->frameTime = kTick;
        platoon = mgr->CreateCompany(0, "C0")->CreatePlatoon(0, 0, "P0");
        AISoldierItem rifle;
        rifle.kind = AISoldierItem::kFirearm;
        rifle.ammo = 1000000;
        rifle.rounds = 30;
        rifle.magazineCapacity = 30;
        rifle.weaponType = 1;
        // One automatic mode: the hand-made human does not switch modes.
        rifle.fireModeCount = 1;
        rifle.fireModes[0].automatic = true;
        for (int t = 0; t < kTeams; ++t) {
            AIFireTeamController* team = platoon->CreateFireTeam(0, t, "T");
            for (int m = 0; m < kPerTeam; ++m) {
                const int i = t * kPerTeam + m;
                const int32_t id = 100 + i;
                aiteam::Object& o = world.Add(uint32_t(id));
                o.team = t;
                o.member = m;
                humans.push_back(std::make_unique<CountingHuman>(id));
                CountingHuman* h = humans.back().get();
                // One row along x, facing its targets along y: nobody gives
                // way to anybody or stands in another's line of fire.
                h->position = HvVector3(float(i) * 6.0f, 0.0f, 0.0f);
                h->items.push_back(rifle);
                h->state.itemIndex = 0;
                o.position = h->position;
                AISoldierController* s = team->AddMember(t, m, "S", uint32_t(id));
                links.Add(s, h);
                s->human = h;
                s->awareness = std::make_unique<Seeing>(s, i % 5 != 0);
                s->weaponSelector->ready = true;
                soldiers.push_back(s);
                // The target: a human of another company, 30 units ahead along +y.
                aiteam::Object& target = world.Add(uint32_t(5000 + i));
                target.company = 1;
                target.position = h->position + HvVector3(0.0f, 30.0f, 0.0f);
            }
        }
        for (int i = 0; i < 10; ++i) Frame();
    }
    ~Scene() { OrlAIMgr::GetInstance()->ClearCompanies(); }

    void Frame()
    {
        aisoldiertest::Step(kTick);
        for (size_t i = 0; i < soldiers.size(); ++i) {
            AISoldierController* s = soldiers[i];
            if (s->CurrentType() != EngageThreatBehavior::kTypeIndex) {
                EngageThreatBehavior* b = OrlAIMgr::GetInstance()->AllocEngageThreatBehavior();
                b->targetId = uint32_t(5000 + int(i));
                s->behaviours->PushFront(b);
                ++engagementsStarted;
            }
            engagedUpdates += s->CurrentType() == EngageThreatBehavior::kTypeIndex;
            s->Update();
        }
    }
};

void BM_EngagingSoldiers100(benchmark::State& state)
{
    Scene scene;
    uint64_t shots = 0;
    g_queries = 0;
    scene.engagedUpdates = 0;
    scene.engagementsStarted = 0;
    uint64_t frames = 0;
    for (auto _ : state) {
        scene.Frame();
        for (const auto& h : scene.humans) shots += (h->state.statusFlags & AISoldierController::kUseItem) != 0;
        ++frames;
    }
    if (scene.engagedUpdates < frames * kSoldiers) {
        state.SkipWithError("not every soldier was engaging");
        return;
    }
    if (shots == 0) {
        state.SkipWithError("nobody fired");
        return;
    }
    const double seconds = double(frames) * double(kTick);
    state.counters["queries/soldier/s"] = seconds > 0 ? double(g_queries) / seconds / kSoldiers : 0.0;
    state.counters["trigger ticks/soldier/s"] = seconds > 0 ? double(shots) / seconds / kSoldiers : 0.0;
    state.counters["engagements/soldier"] = double(scene.engagementsStarted) / kSoldiers;
    state.counters["soldiers"] = kSoldiers;
}

} // namespace

// 3,000 frames are 100 s of game time: about fourteen engagements each.
BENCHMARK(BM_EngagingSoldiers100)->Unit(benchmark::kMillisecond)->Iterations(testsupport::SmokeOr<long long>(3000, 300));
