#include "DialogStatusWait.h"

#include <gtest/gtest.h>

#include <string>

#include "GoldenImage.h"
#include "VantorResources.h"
#include "testsupport/WindowDriver.h"
#include "ui/Animate.h"
#include "CorvaneBuildPaths.h"

namespace {

const std::string kGolden = VANTOR_GOLDEN_DIR;

TEST(DialogStatusWaitTest, ClipPlaysEndlesslyBesideTheTexts)
{
    testsupport::WindowDriver driver;
    RegisterVantorResources();
    CDialogStatusWait dialog;
    ASSERT_TRUE(dialog.Create(IDD_STATUS_WAIT, nullptr));
    const HWND d = dialog.GetSafeHwnd();
    SetWindowTextA(GetDlgItem(d, IDC_STATUS_UPPER), "Downloading the new patcher...");
    SetWindowTextA(GetDlgItem(d, IDC_STATUS_BOTTOM), "TqPatcher.zip");
    ShowWindow(d, SW_SHOW);
    const HWND clip = GetDlgItem(d, IDC_STATUS_ANIMATION);
    ASSERT_NE(clip, nullptr);
    char cls[32] = {};
    GetClassNameA(clip, cls, sizeof cls);
    EXPECT_STREQ(cls, "SysAnimate32");
    EXPECT_TRUE(SendMessageA(clip, ACM_ISPLAYING, 0, 0)) << "resource 367, played as the window opens";
    EXPECT_TRUE(testsupport::MatchesGolden(driver.Snapshot(d), kGolden + "/status_wait.png", 0));
    // 8 frames at 125 ms, round and round.
    std::vector<int> frames;
    for (int i = 0; i < 9; ++i) {
        driver.Advance(125);
        frames.push_back(ui::AnimateFrame(clip));
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 0, 1}));
    EXPECT_TRUE(testsupport::MatchesGolden(driver.Snapshot(clip), kGolden + "/status_wait_clip_frame1.png", 0));
    dialog.DestroyWindow();
}

} // namespace
