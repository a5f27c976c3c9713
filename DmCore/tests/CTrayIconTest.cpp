/*
 * Tests CTrayIcon against a simulated shell that logs the calls made to it and keeps a list of the
 * icons now in the tray. TrayCalls shows what was asked, with flags and answer, and TrayIcons
 * shows what stands as a result. That state belongs to the process, so the fixture clears it
 * before and after a test, and a test that changes the shell's version or makes it refuse puts
 * that back itself.
 */
#include "DmCore/CTrayIcon.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "win/WindowTree.h"

namespace {

// Handles here are bare numbers that the tests compare for equality; no picture stands behind
// them.
HICON Icon(uintptr_t n) { return reinterpret_cast<HICON>(n); }

class CTrayIconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell::ClearTray();
        owner = CreateHeadlessWindow(nullptr, "main");
    }
    void TearDown() override
    {
        // Icons made as locals of a test body are already destroyed here, so they were removed
        // while their window still existed.
        DestroyWindow(owner);
        shell::ClearTray();
    }
    HWND owner = nullptr;
};

TEST_F(CTrayIconTest, CreateAddsTheIconOnceAndIsRefusedWithoutAWindowOrAnOldShell)
{
    {
        CTrayIcon none;
        EXPECT_FALSE(none.Create(nullptr, 0x8001, "tip", Icon(1), 7));
        EXPECT_FALSE(none.SetIcon(Icon(2))) << "never created: refused";
        EXPECT_TRUE(shell::TrayCalls().empty()) << "and no shell call";
        shell::SetWindowsVersion(3, 51);
        EXPECT_FALSE(none.Create(owner, 0x8001, "tip", Icon(1), 7));
        shell::SetWindowsVersion(5, 0);
    }
    {
        shell::SetTrayRefusesAdd(true);
        CTrayIcon refused(owner, 0x8001, "tip", Icon(1), 7);
        EXPECT_FALSE(refused.IsEnabled());
        EXPECT_FALSE(refused.SetTooltipText("x"));
        shell::SetTrayRefusesAdd(false);
    }
    // Empties the log of what the refused icon left in it, so that the count of one below belongs
    // to the next icon alone.
    shell::ClearTray();
    CTrayIcon tray(owner, 0x8001, std::string(200, 'v').c_str(), Icon(1), 7);
    ASSERT_TRUE(tray.IsEnabled());
    EXPECT_TRUE(tray.Create(owner, 0, "again", Icon(9), 8)) << "created already";
    // The second Create answered TRUE without a shell call. It did not take over the new id
    // either: notifications for 7 are still accepted and those for 8 are not.
    const auto calls = shell::TrayCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].message, NIM_ADD);
    EXPECT_EQ(calls[0].data.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    EXPECT_EQ(calls[0].data.cbSize, 488u);
    // 127 characters and the terminating zero fill 128 bytes.
    EXPECT_EQ(tray.GetTooltipText().size(), 127u) << "the tip is cut to its buffer";
    EXPECT_TRUE(tray.OnTrayNotification(7, 0x0201));
    EXPECT_FALSE(tray.OnTrayNotification(8, 0x0201));
}

TEST_F(CTrayIconTest, AHiddenIconKeepsItsNewTipForWhenItIsShown)
{
    CTrayIcon tray(owner, 0x8001, "Vantor", Icon(1), 7);
    tray.HideIcon();
    EXPECT_TRUE(shell::TrayIcons().empty());
    // FALSE reports the shell's refusal, but the new text is stored before that, and ShowIcon then
    // adds the icon with it.
    EXPECT_FALSE(tray.SetTooltipText("Connected")) << "the shell has no such icon to change";
    EXPECT_EQ(shell::TrayCalls().back().message, NIM_MODIFY);
    tray.ShowIcon();
    ASSERT_EQ(shell::TrayIcons().size(), 1u);
    EXPECT_EQ(shell::TrayIcons()[0].tip, "Connected");
    EXPECT_TRUE(tray.SetIcon(Icon(5)));
    EXPECT_EQ(tray.GetIcon(), Icon(5));
    tray.RemoveIcon();
    EXPECT_TRUE(shell::TrayIcons().empty());
    EXPECT_EQ(tray.GetIcon(), nullptr);
    EXPECT_EQ(tray.GetTooltipText(), "");
}

TEST_F(CTrayIconTest, AnimationShowsTheFramesInTurnFromTheSecondAndStopsOnce)
{
    CTrayIcon tray(owner, 0x8001, "Vantor", Icon(1), 7);
    for (uintptr_t i : {0x10u, 0x11u, 0x12u}) EXPECT_TRUE(tray.AddAnimationIcon(Icon(i)));
    EXPECT_FALSE(tray.AddAnimationIcon(Icon(0x11))) << "already listed";
    // Three frames are listed, so the valid indexes are 0 to 2.
    EXPECT_FALSE(tray.ShowAnimationFrame(3));
    EXPECT_FALSE(tray.SetAnimationInterval(-1));
    EXPECT_TRUE(tray.SetAnimationInterval(15));
    // Remembers where the log stood, so the call that added the icon is not taken for a frame.
    const size_t before = shell::TrayCalls().size();
    tray.StartAnimation();
    tray.StartAnimation(); // one thread only
    std::vector<HICON> shown;
    // Frames come from another thread, so this polls for up to 400 times 5 ms and rebuilds the
    // list from the log in each round.
    for (int spins = 0; spins < 400 && shown.size() < 4; ++spins) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        shown.clear();
        const auto calls = shell::TrayCalls();
        for (size_t i = before; i < calls.size(); ++i) shown.push_back(calls[i].data.hIcon);
    }
    EXPECT_TRUE(tray.StopAnimation());
    EXPECT_FALSE(tray.StopAnimation());
    ASSERT_GE(shown.size(), 4u);
    // The index starts at 0 and moves on before a frame is shown: 1, 2, 0, 1.
    EXPECT_EQ(std::vector<HICON>(shown.begin(), shown.begin() + 4),
              (std::vector<HICON>{Icon(0x11), Icon(0x12), Icon(0x10), Icon(0x11)}));
    const auto calls = shell::TrayCalls();
    for (size_t i = before; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].data.uFlags, NIF_ICON);
        EXPECT_TRUE(calls[i].answer);
    }
    EXPECT_EQ(tray.GetIcon(), Icon(1)) << "frames leave the stored icon alone";
    // The number of frames shown varies from run to run, so stopping must put the index back to 0.
    // One step back from there wraps to 2.
    EXPECT_EQ(tray.CurrentFrame(), 0);
    EXPECT_TRUE(tray.PrevAnimationFrame());
    EXPECT_EQ(tray.CurrentFrame(), 2);
}

TEST_F(CTrayIconTest, DestroyingAnAnimatingIconStopsItsThreadFirst)
{
    auto* tray = new CTrayIcon(owner, 0x8001, "Vantor", Icon(1), 7);
    tray->AddAnimationIcon(Icon(0x10));
    tray->AddAnimationIcon(Icon(0x11));
    tray->SetAnimationInterval(1);
    tray->StartAnimation();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    delete tray; // the thread must not touch the freed object
    const size_t after = shell::TrayCalls().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(shell::TrayCalls().size(), after);
    // The removal is the last call in the log, so no frame followed it.
    EXPECT_EQ(shell::TrayCalls().back().message, NIM_DELETE);
}

} // namespace
