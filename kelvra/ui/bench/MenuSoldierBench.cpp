// The menu soldier's frame, run by hand (kelvra_ui_bench): UIHuman::Update of
// the sample character in the lobby's stance (stance motion, faces, hand and
// gear placement, the body's transforms) against a motion manager of the
// same character alone advancing, posing and skinning the same motion
// (goal: within 1.3x). Each checks that the motion advanced.
#include <benchmark/benchmark.h>

#include "data/ActorFile.h"
#include "display/OrlDisplayMgr.h"
#include "foundation/HvFileName.h"
#include "framework/HvClock.h"
#include "scene/animation/OrlMotionMgr.h"
#include "sim/human/HumanMotion.h"
#include "sim/tests/SoldierGameFolder.h"
#include "ui/game/UIHuman.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
const HvString kChannel;

// The sample character and the lobby's stance motion in a game folder.
struct MenuSoldierFolder {
    MenuSoldierFolder()
    {
        const std::string motions = std::string(CORVANE_SAMPLE_DATA_DIR) + "/motion/";
        for (const char* m : {"1034_tsm_id_bs", "301_tcm_cyc_a", "2512_tks_dmo", "305_tcm_idle3", "305_tcm_idle4",
                              "305_tcm_idle5", "305_tcm_idle8", "089_tsm_idle1", "089_tsm_idle2"})
            folder.game.Write(std::string("data/motion/") + m + ".DAM",
                              SoldierGameFolder::Read(motions + m + ".DAM"));
        folder.Start();
        OrlDisplayMgr::SetMotionTable(&folder.motions);
        actor.actorName = HvString("bench");
        actor.models.Append(HvString("soldier.crp"));
        HvClock::GetInstance()->frameTime = kFrame;
    }
    ~MenuSoldierFolder() { OrlDisplayMgr::SetMotionTable(nullptr); }
    SoldierGameFolder folder;
    ActorFile actor;
};

void MenuSoldierUpdate(benchmark::State& state)
{
    MenuSoldierFolder game;
    UIHuman soldier;
    if (!soldier.SetCharacter(&game.actor)) {
        state.SkipWithError("no soldier");
        return;
    }
    HvClock* clock = HvClock::GetInstance();
    soldier.Update();
    const float start = soldier.motionPosition;
    for (auto _ : state) {
        clock->gameTime += kFrame;
        soldier.Update();
        benchmark::DoNotOptimize(soldier.motionPosition);
    }
    if (soldier.motionPosition == start) state.SkipWithError("the motion did not advance");
}
BENCHMARK(MenuSoldierUpdate);

void MotionManagerAlone(benchmark::State& state)
{
    MenuSoldierFolder game;
    std::unique_ptr<OrlMotionMgr> mgr(OrlDisplayMgr::CreateMotionManager());
    HvFileName path;
    path.SetFileNameAndResolve(HvString("soldier.crp"));
    mgr->SetCharacterCount(1);
    if (!path.IsFound() || !mgr->LoadCharacter(path.GetDrive() + path.GetDirectory(), path.GetBaseName(), 0, 1)) {
        state.SkipWithError("no character");
        return;
    }
    mgr->SetCurrentCharacter(0);
    mgr->SetMotionFolder(HumanMotion::MotionFolder());
    mgr->LoadMotion(HvString("2512_tks_dmo"), 0, 1, HvString(), 0, 1, 0, 0x401, 0);
    mgr->PlayMotion(HvString("2512_tks_dmo"), 1, 20.0f, kChannel, 0.0f, 0.0f);
    mgr->Advance(kFrame);
    const float start = mgr->GetActiveFrame(kChannel);
    for (auto _ : state) {
        mgr->Advance(kFrame);
        mgr->ComputePose();
        mgr->SkinCurrent();
        benchmark::DoNotOptimize(mgr->GetActiveFrame(kChannel));
    }
    if (mgr->GetActiveFrame(kChannel) == start) state.SkipWithError("the motion did not advance");
}
BENCHMARK(MotionManagerAlone);

} // namespace
