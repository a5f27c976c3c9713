// The HUD's progress ring in the sample yard mission: the player fires a few
// rounds and presses the reload key, and while the reload runs the ring
// shows the reload's icon (kind 1) filling; once the magazine is in, it goes.
// The next-item key's switch shows the switch's icon (kind 8) the same way.
// Each run in a child process.
#include <gtest/gtest.h>

#include "ForkedRun.h"
#include "GameTestEnvironment.h"
#include "PlayerInput.h"
#include "dinput/DInput.h"
#include "foundation/HvRandom.h"
#include "multiplayer/OrlStateMgr.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/SimHuman.h"
#include "ui/hud/HudElements.h"
#include "ui/hud/HudItem.h"

namespace yardring {

using gametest::KeyOf;
using gametest::Press;

constexpr int32_t kUseItem = 11, kChangeMagazine = 205, kSelectNext = 203;

struct Ring {
    int32_t ok = 0;
    // While the action ran: the ring shown with the action's icon, the
    // largest progress seen; after it: the ring gone.
    int32_t reloadShown = 0, reloadIcon = -1, reloadAfter = -1;
    float reloadProgress = 0.0f;
    int32_t switchShown = 0, switchIcon = -1, switchAfter = -1;
};

struct Watch {
    int32_t shown = 0, icon = -1, after = -1;
    float progress = 0.0f;
};

// Presses the action's key for three frames and watches the ring while the
// motion flag runs and a few frames past its end.
template <class Running>
Watch PressAndWatch(SimHuman& h, int32_t action, Running running)
{
    Watch w;
    HudItem* item = HudElements::Game() ? HudElements::Game()->GetItem() : nullptr;
    bool started = false;
    for (int32_t t = 0; t < 240 && item; ++t) {
        if (t == 0) Press(KeyOf(action), true);
        if (t == 3) Press(KeyOf(action), false);
        PlayFrame();
        if (running(h)) {
            started = true;
            if (item->IsEnabled()) {
                w.shown = 1;
                w.icon = item->GetIconKind();
                if (item->GetProgress() > w.progress) w.progress = item->GetProgress();
            }
        } else if (started) {
            for (int32_t k = 0; k < 3; ++k) PlayFrame();
            w.after = item->IsEnabled() ? 1 : 0;
            break;
        }
    }
    return w;
}

Ring PlayRingOnce()
{
    Ring out;
    OrlGameMgr& game = TheGame();
    OrlStateMgr* states = OrlStateMgr::Existing();
    if (!states) return out;
    UseFixedStepClock();
    g_HvRandom.Seed(3);
    dinput::ScriptedInput::Clear();
    states->StoreCommandLine("-mission mission\\yard.mis -toe mission\\training.toe");
    states->ParseCommandLine();
    game.SelectInitialState();
    for (int32_t t = 0; t < 90; ++t) PlayFrame();
    SimHuman* h = gametest::PlayersSoldier();
    if (!h || !h->motion || !HudElements::Game()) return out;
    out.ok = 1;
    for (int32_t t = 0; t < 25; ++t) {
        if (t == 0) Press(KeyOf(kUseItem), true);
        if (t == 20) Press(KeyOf(kUseItem), false);
        PlayFrame();
    }
    const Watch reload = PressAndWatch(*h, kChangeMagazine, [](SimHuman& s) { return s.motion->reloadActive != 0; });
    out.reloadShown = reload.shown;
    out.reloadIcon = reload.icon;
    out.reloadProgress = reload.progress;
    out.reloadAfter = reload.after;
    const Watch next = PressAndWatch(*h, kSelectNext, [](SimHuman& s) { return s.motion->switchActive != 0; });
    out.switchShown = next.shown;
    out.switchIcon = next.icon;
    out.switchAfter = next.after;
    return out;
}

TEST(YardProgressRing, TheReloadAndTheItemSwitchShowTheirProgressOnTheHud)
{
    TheGame();
    Ring r;
    ASSERT_TRUE(RunInChild([] { return PlayRingOnce(); }, r));
    std::printf("progress ring: reload shown %d icon %d progress %.2f after %d; switch shown %d icon %d after %d\n",
                r.reloadShown, r.reloadIcon, double(r.reloadProgress), r.reloadAfter, r.switchShown, r.switchIcon,
                r.switchAfter);
    ASSERT_EQ(r.ok, 1);
    EXPECT_EQ(r.reloadShown, 1) << "the ring shows while the reload runs";
    EXPECT_EQ(r.reloadIcon, 1);
    EXPECT_GT(r.reloadProgress, 0.5f) << "it fills as the reload goes on";
    EXPECT_EQ(r.reloadAfter, 0) << "and goes with the reload";
    EXPECT_EQ(r.switchShown, 1) << "the ring shows while the item switch runs";
    EXPECT_EQ(r.switchIcon, 8);
    EXPECT_EQ(r.switchAfter, 0);
}

} // namespace yardring
