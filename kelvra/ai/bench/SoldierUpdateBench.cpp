// The AI update of 240 soldiers in 60 teams of four, idle and walking: the
// time of one frame's soldier updates and the input messages each soldier
// posts a tick. The humans are hand-made (the tests' own): they take the
// soldiers' messages as the simulation would and walk at 2 units a second
// along their facing while forward is down, so the controller's own work is
// what is measured.
//
// The teams are the AI manager's fire teams (15 platoons of four teams of
// one company); each frame runs every fire team's own tick, which runs its
// members, as the company's update does.
#include <benchmark/benchmark.h>

#include "testsupport/BenchSmoke.h"

#include <cmath>
#include <memory>
#include <vector>

#include "ai/OrlAIMgr.h"
#include "ai/behaviours/AIBehavior.h"
#include "ai/controllers/AIControllers.h"
#include "ai/controllers/AIFireTeamController.h"
#include "ai/controllers/AISoldierController.h"
#include "foundation/HvRandom.h"
#include "../tests/AISoldierTestSupport.h"

using namespace aisoldiertest;

namespace {

constexpr int kTeams = 60;
constexpr int kPerTeam = 4;
constexpr float kTick = 1.0f / 30.0f;

// Walks its soldier round a square of side 20 about its start.
class WalkBehavior : public AIBehavior {
public:
    // A behaviour of its own type: a generic group would stand aside.
    WalkBehavior() { typeIndex = 1; }
    void UpdateSoldier(AISoldierController* s, bool&, AIBehavior*&) override
    {
        if (s->eyePosition.DistanceSquared(corners[next]) < 1.0f) next = (next + 1) % 4;
        s->goalPoint = corners[next];
        s->MoveTo(corners[next], false);
    }
    HvVector3 corners[4];
    int next = 0;
};

constexpr int kTeamsPerPlatoon = 4;

struct Scene {
    World world;
    std::vector<std::unique_ptr<FakeHuman>> humans;
    std::vector<AIFireTeamController*> teams;
    std::vector<AISoldierController*> soldiers;

    explicit Scene(bool walking)
    {
        world.keep = false;
        OrlAIMgr* mgr = OrlAIMgr::GetInstance();
        mgr->ClearCompanies();
        mgr->SetAIEnabled(true);
        AICompanyController* company = mgr->CreateCompany(0, "C0");
        g_HvRandom.Seed(3);
        HvClock* clock = HvClock::GetInstance();
        clock->gameTime = 10.0f;
        clock->frameTime = kTick;
        int32_t id = 1;
        AIPlatoonController* platoon = nullptr;
        for (int t = 0; t < kTeams; ++t) {
            const int k = t % kTeamsPerPlatoon;
            if (k == 0) platoon = company->CreatePlatoon(0, t / kTeamsPerPlatoon, "P");
            AIFireTeamController* team = platoon->CreateFireTeam(t / kTeamsPerPlatoon, k, "T");
            teams.push_back(team);
            for (int m = 0; m < kPerTeam; ++m, ++id) {
                humans.push_back(std::make_unique<FakeHuman>(id));
                FakeHuman* h = humans.back().get();
                // Spread out: nobody touches anybody.
                h->position = HvVector3(float(t % 10) * 40.0f + float(m) * 6.0f, float(t / 10) * 40.0f, 0.0f);
                AISoldierController* s = team->AddMember(k, m, "S", uint32_t(id));
                soldiers.push_back(s);
                world.Add(s, h);
                if (walking) {
                    auto* walk = new WalkBehavior();
                    const HvVector3 c = h->position + HvVector3(0, 0, 1.6f);
                    walk->corners[0] = c + HvVector3(20, 0, 0);
                    walk->corners[1] = c + HvVector3(20, 20, 0);
                    walk->corners[2] = c + HvVector3(0, 20, 0);
                    walk->corners[3] = c;
                    s->behaviours->Append(walk);
                }
            }
        }
        // Settle the first ticks' bearing and stance messages.
        for (int i = 0; i < 10; ++i) Frame();
    }

    void Frame()
    {
        Step(kTick);
        for (AIFireTeamController* t : teams) t->Update();
        for (auto& h : humans)
            if (h->state.actionFlags & AISoldierController::kForward) {
                const HvVector3 f(h->state.facing.x, h->state.facing.y, 0.0f);
                h->position += f * (2.0f * kTick);
                h->state.velocity = f * 2.0f;
            }
    }

    ~Scene() { OrlAIMgr::GetInstance()->ClearCompanies(); }

    uint64_t Messages() const
    {
        uint64_t n = 0;
        for (const AISoldierController* s : soldiers) n += s->messagesSent;
        return n;
    }
};

void Run(benchmark::State& state, bool walking)
{
    Scene scene(walking);
    const uint64_t before = scene.Messages();
    const HvVector3 start = scene.humans[0]->position;
    uint64_t frames = 0;
    for (auto _ : state) {
        scene.Frame();
        ++frames;
    }
    const uint64_t sent = scene.Messages() - before;
    if (walking && scene.humans[0]->position.DistanceSquared(start) < 1e-6f) {
        state.SkipWithError("the soldiers did not walk");
        return;
    }
    if (!walking && sent != 0) {
        state.SkipWithError("idle soldiers sent messages");
        return;
    }
    const double perSoldierTick = frames ? double(sent) / double(frames) / double(kTeams * kPerTeam) : 0.0;
    state.counters["msgs/soldier/tick"] = perSoldierTick;
    state.counters["soldiers"] = double(kTeams * kPerTeam);
    if (walking && perSoldierTick <= 0.0) state.SkipWithError("walking soldiers sent no messages");
}

void BM_Soldiers240Idle(benchmark::State& state) { Run(state, false); }
void BM_Soldiers240Walking(benchmark::State& state) { Run(state, true); }

} // namespace

// 3,000 frames are 100 s of game time: every walker turns about ten corners.
BENCHMARK(BM_Soldiers240Idle)->Unit(benchmark::kMillisecond)->Iterations(testsupport::SmokeIterations(3000));
BENCHMARK(BM_Soldiers240Walking)->Unit(benchmark::kMillisecond)->Iterations(testsupport::SmokeOr<long long>(3000, 300));
