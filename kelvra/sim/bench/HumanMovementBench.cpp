// One frame of 64 soldiers' movement step on the sample map: sixteen pace the
// yard's ground in crossing lanes, sixteen run up and down the ramp to the
// platform, sixteen go between rooms "0" and "3" through the corridor and
// sixteen walk along room "0"'s walls and out into the yard; each turns back
// at the end of its way or after it has been held a while. At 60 frames a
// second (3 m/s), at 10, and at 10 with 35 m/s: every frame the longest cut
// a move gets (ten sub-steps and the rest). Reports the time per frame of
// all 64, the level and object sweeps, floor queries and collision steps per
// frame, the heap allocations per frame and the room changes they come
// from (a room's object list takes a node for each soldier entering it); an
// error when the soldiers did not move or left the map.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../tests/SoldierGameFolder.h"
#include "AllocationCounter.h"
#include "CorvaneBuildPaths.h"
#include "MapFileTestSupport.h"
#include "framework/HvClock.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/SimHuman.h"
#include "world/HvSceneSettings.h"
#include "world/HvSimLevel.h"
#include "world/HvSimMAPLoader.h"
#include "world/HvSimScene.h"

namespace {

constexpr int kSoldiers = 64;

struct Walker {
    std::unique_ptr<SimHuman> human;
    HvVector3 ends[2];
    int target = 1;
    int held = 0;
};

void Route(Walker& w, int i)
{
    const float k = float(i % 16);
    switch (i / 16) {
    case 0: // the yard's ground, lanes that cross
        w.ends[0] = HvVector3(10.0f + 2.0f * k, 30.0f + 3.0f * k, 0.0f);
        w.ends[1] = HvVector3(90.0f - 2.0f * k, 90.0f - 3.0f * k, 0.0f);
        break;
    case 1: // up the ramp onto the platform and back
        w.ends[0] = HvVector3(30.0f, 2.0f + k, 0.0f);
        w.ends[1] = HvVector3(75.0f, 2.0f + k, 3.0f);
        break;
    case 2: // room "0" to room "3" through the corridor
        w.ends[0] = HvVector3(2.0f + 0.3f * k, 104.6f + 0.05f * k, 0.0f);
        w.ends[1] = HvVector3(28.0f - 0.3f * k, 105.4f - 0.05f * k, 0.0f);
        break;
    default: // along room "0"'s walls and out through its south door
        w.ends[0] = HvVector3(1.0f + 0.5f * k, 109.0f, 0.0f);
        w.ends[1] = HvVector3(5.0f, 95.0f - k, 0.0f);
        break;
    }
}

void RunFrames(benchmark::State& state, float fps, float speed)
{
    SoldierGameFolder folder;
    folder.WriteWholeMotionSet();
    folder.Start();
    HvSceneSettings::Create();
    mapfiletest::LoaderRig rig;
    folder.game.Write("maps/training.map",
                      SoldierGameFolder::Read(std::string(CORVANE_SAMPLE_DATA_DIR) + "/maps/training.map"));
    OrlMAPLoader loader;
    HvClock* clock = HvClock::GetInstance();
    auto finish = [&] {
        clock->Release();
        HvSceneSettings::Destroy();
    };
    if (!loader.Load("maps\\training.map") || !loader.LoadRoomData() || !HvSimScene::Get()) {
        state.SkipWithError("the sample map did not load");
        finish();
        return;
    }
    HvSimScene* scene = HvSimScene::Get();
    scene->PostLoadChecks();
    clock->frameTime = 1.0f / fps;
    clock->gameTime = 1.0f;

    std::vector<Walker> walkers(kSoldiers);
    for (int i = 0; i < kSoldiers; ++i) {
        Walker& w = walkers[i];
        Route(w, i);
        w.human = std::make_unique<SimHuman>(HvString("soldier"));
        SimHuman& h = *w.human;
        if (!h.Load(HvFileName("canon.atr"), false)) {
            state.SkipWithError("the sample soldier did not load");
            walkers.clear();
            finish();
            return;
        }
        h.SetObjectId(i + 1);
        h.SetOwnerPlayer(0);
        h.SetAIControlled(1);
        h.index = i % 4;
        h.firstFrame = 0;
        h.collisionRadius = 0.35f;
        h.collisionHeight = 1.8f;
        h.hitRadius = 0.5f;
        h.hitHeight = 2.0f;
        const HvVector3 p = w.ends[0];
        h.currentState.position = h.previousState.position = p;
        h.currentState.advanceTime = clock->gameTime;
        h.level = h.centreLevel = scene->FindLevelAtPoint(HvVector3(p.x, p.y, p.z + 1.0f));
        if (!h.level) {
            state.SkipWithError("a soldier's start lies outside every level");
            walkers.clear();
            finish();
            return;
        }
        h.worldCentre = p;
        h.SetRoom(h.level->room);
        h.RelinkToVoxels();
    }

    uint64_t roomChanges = 0;
    auto frame = [&] {
        clock->gameTime += clock->frameTime;
        for (Walker& w : walkers) {
            SimHuman& h = *w.human;
            const HvVector3 at = h.currentState.position;
            HvSimRoom* const was = h.room;
            const HvVector3& goal = w.ends[w.target];
            const float dx = goal.x - at.x, dy = goal.y - at.y;
            if (dx * dx + dy * dy < 1.0f || w.held > 30) {
                w.target ^= 1;
                w.held = 0;
            }
            const HvVector3& to = w.ends[w.target];
            h.currentState.heading = std::atan2(to.y - at.y, to.x - at.x);
            h.currentState.bodyDirection = HvVector3(std::cos(h.currentState.heading),
                                                     std::sin(h.currentState.heading), 0.0f);
            h.motion->moveVelocity = HvVector3(speed, 0.0f, 0.0f);
            h.contactCount = 0;
            h.UpdateMovement();
            const HvVector3& now = h.currentState.position;
            const float moved2 = (now.x - at.x) * (now.x - at.x) + (now.y - at.y) * (now.y - at.y);
            const float step = speed * clock->frameTime;
            if (moved2 < 0.01f * step * step) ++w.held;
            h.previousState.position = now;
            roomChanges += h.room != was;
        }
    };
    for (int i = 0; i < 120; ++i) frame();
    const uint32_t sweeps0 = SimHuman::sweepQueries, floors0 = SimHuman::floorQueries;
    float travelled = 0.0f;
    HvVector3 startAt[kSoldiers];
    for (int i = 0; i < kSoldiers; ++i) startAt[i] = walkers[i].human->currentState.position;
    roomChanges = 0;
    const uint64_t before = BenchAllocationCount();
    for (auto _ : state) frame();
    const uint64_t allocations = BenchAllocationCount() - before;
    const double frames = double(state.iterations());
    const double sweeps = double(SimHuman::sweepQueries - sweeps0) / frames;
    const double floors = double(SimHuman::floorQueries - floors0) / frames;
    int placed = 0;
    for (int i = 0; i < kSoldiers; ++i) {
        const SimHuman& h = *walkers[i].human;
        const HvVector3 d = h.currentState.position - startAt[i];
        travelled += std::sqrt(d.x * d.x + d.y * d.y);
        placed += h.level != nullptr && std::isfinite(h.currentState.position.z);
    }
    walkers.clear();
    finish();
    if (placed != kSoldiers) {
        state.SkipWithError("a soldier left the map");
        return;
    }
    if (!(travelled > 0.0f) || floors < double(kSoldiers)) {
        state.SkipWithError("the soldiers did not move");
        return;
    }
    state.counters["soldiers"] = kSoldiers;
    state.counters["sweeps/frame"] = sweeps;
    state.counters["floor queries/frame"] = floors;
    state.counters["allocations/frame"] = double(allocations) / frames;
    // Each change of room puts the soldier into the new room's object list,
    // whose node is the one allocation of a frame.
    state.counters["room changes/frame"] = double(roomChanges) / frames;
}

void BM_Movement64Soldiers60Fps(benchmark::State& state) { RunFrames(state, 60.0f, 3.0f); }
void BM_Movement64Soldiers10Fps(benchmark::State& state) { RunFrames(state, 10.0f, 3.0f); }
void BM_Movement64Soldiers10FpsElevenSubSteps(benchmark::State& state) { RunFrames(state, 10.0f, 35.0f); }
BENCHMARK(BM_Movement64Soldiers60Fps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Movement64Soldiers10Fps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Movement64Soldiers10FpsElevenSubSteps)->Unit(benchmark::kMicrosecond);

} // namespace
