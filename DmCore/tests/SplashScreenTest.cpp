/*
 * Tests the splash screen in two settings: on the test's own thread, where a WindowDriver pumps
 * messages and advances time, and on a CSplashScreenThread, where the test moves a manual clock
 * and polls for the outcome. The fixture loads the sample dialog description and switches the
 * splash on before a test, then undoes both afterwards, because the enable switch and the current
 * splash are static state shared by the tests. The cases cover position and picture, the
 * four-second life, the messages that hide it, and the conditions under which no window appears.
 */
#include "SplashScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "GoldenImage.h"
#include "Limner/Limner.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WindowDriver.h"
#include "CorvaneBuildPaths.h"

namespace {

const std::string kSample = VANTOR_SAMPLE_DIR;
const std::string kGolden = VANTOR_GOLDEN_DIR;

// Polls instead of blocking, since the splash thread gives the test nothing to wait on. 500 rounds
// of 10 ms bound the wait at about 5 s of real time, whatever the manual clock says.
bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 500; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look, so that a condition met during the final sleep still counts.
    return done();
}

class SplashScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, though TearDown still runs.
        ASSERT_NE(LimnerInit((kSample + "/dmtoolbar.xml").c_str(), (kSample + "/images/").c_str(), nullptr), 0);
        CSplashScreen::EnableSplashScreen(true);
    }
    void TearDown() override
    {
        // Hidden first, while the Limner data is still loaded; this also clears a splash left
        // standing by a test that stopped early.
        CSplashScreen::HideSplashScreen();
        CSplashScreen::EnableSplashScreen(false);
        LimnerCleanup(nullptr);
    }
};

TEST_F(SplashScreenTest, ShowsThePictureCentredForFourSeconds)
{
    testsupport::WindowDriver driver;
    CSplashScreen::ShowSplashScreen(nullptr, false);
    HWND splash = CSplashScreen::Current();
    ASSERT_NE(splash, nullptr);
    RECT r;
    GetWindowRect(splash, &r);
    // On a 1024 by 768 screen the 240 by 120 picture has its corner at 392, 324.
    EXPECT_EQ(r.left, (1024 - 240) / 2);
    EXPECT_EQ(r.top, (768 - 120) / 2);
    EXPECT_EQ(r.right - r.left, 240);
    EXPECT_EQ(r.bottom - r.top, 120);
    EXPECT_TRUE(IsWindowVisible(splash));
    EXPECT_TRUE(GetWindowLongA(splash, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(testsupport::MatchesGolden(driver.Snapshot(splash), kGolden + "/splash.png", 0));

    CSplashScreen::ShowSplashScreen(nullptr, false); // a second one while it stands does nothing
    EXPECT_EQ(CSplashScreen::Current(), splash);
    // The search goes on from the first splash, so a second window of the same class behind it
    // would be found.
    EXPECT_EQ(FindWindowExA(nullptr, splash, VoDialog::kWindowClass, nullptr), nullptr);

    // 3999 ms and then 1 ms more pin the end to exactly 4000 ms.
    driver.Advance(3999);
    EXPECT_TRUE(IsWindow(splash));
    driver.Advance(1);
    EXPECT_FALSE(IsWindow(splash));
    EXPECT_EQ(CSplashScreen::Current(), nullptr);
    EXPECT_FALSE(driver.QuitSeen()); // not asked to end its thread
}

TEST_F(SplashScreenTest, KeysAndButtonsHideItAndAreConsumed)
{
    testsupport::WindowDriver driver;
    MSG msg;
    msg.message = WM_LBUTTONDOWN;
    EXPECT_FALSE(CSplashScreen::PreTranslateAppMessage(&msg)); // no splash
    struct Case {
        UINT message;
        bool hides;
    };
    const Case cases[] = {{WM_KEYDOWN, true},       {WM_SYSKEYDOWN, true},   {WM_LBUTTONDOWN, true},
                          {WM_RBUTTONDOWN, true},   {WM_MBUTTONDOWN, true},  {WM_NCLBUTTONDOWN, true},
                          {0x00A4, true},           {0x00A7, true},          {WM_KEYUP, false},
                          {WM_LBUTTONUP, false},    {WM_MOUSEMOVE, false},   {WM_CHAR, false}};
    for (const Case& c : cases) {
        CSplashScreen::ShowSplashScreen(nullptr, true);
        HWND splash = CSplashScreen::Current();
        ASSERT_NE(splash, nullptr);
        msg.message = c.message;
        msg.hwnd = splash;
        EXPECT_EQ(CSplashScreen::PreTranslateAppMessage(&msg), c.hides) << std::hex << c.message;
        // Checked before any pumping: the window must be gone by the time the call returns.
        EXPECT_EQ(IsWindow(splash) == FALSE, c.hides) << std::hex << c.message;
        // Closes the splash that a message with hides == false left open, so every round ends with
        // a closed window and expects the quit.
        CSplashScreen::HideSplashScreen();
        driver.Pump();
        EXPECT_TRUE(driver.QuitSeen()); // quit on close ends the owning thread's loop
    }
}

TEST_F(SplashScreenTest, DisabledOrWithoutItsPictureNothingIsShown)
{
    CSplashScreen::EnableSplashScreen(false);
    CSplashScreen::ShowSplashScreen(nullptr, false);
    EXPECT_EQ(CSplashScreen::Current(), nullptr);

    testsupport::TempFolder folder;
    // The description is valid but names a picture that is not in the folder.
    std::ofstream(folder.path + "/dmtoolbar.xml")
        << R"(<limner><dialog id="140"><entry key="image.background">gone.bmp</entry></dialog></limner>)";
    ASSERT_NE(LimnerInit((folder.path + "/dmtoolbar.xml").c_str(), folder.path.c_str(), nullptr), 0);
    // Switched on again, so that only the absent picture can keep the window away.
    CSplashScreen::EnableSplashScreen(true);
    CSplashScreen::ShowSplashScreen(nullptr, true);
    EXPECT_EQ(CSplashScreen::Current(), nullptr);
    // Current() could be null with a window still left behind, so the window list is searched as
    // well.
    EXPECT_EQ(FindWindowA(VoDialog::kWindowClass, nullptr), nullptr);
}

// The thread's queue goes when the thread ends, so posting to it fails then.
bool ThreadEnded(DWORD id) { return PostThreadMessageA(id, WM_NULL, 0, 0) == FALSE; }

TEST_F(SplashScreenTest, OnItsThreadAClickAfterOneSecondEndsSplashAndThread)
{
    // Set before the thread starts, so that its timer counts from 0 on the manual clock.
    win::UseManualClock(0);
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CSplashScreenThread));
    ASSERT_NE(thread, nullptr);
    const DWORD id = thread->m_nThreadID; // the object deletes itself when its thread ends
    HWND splash = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        splash = FindWindowA(VoDialog::kWindowClass, nullptr);
        return splash && IsWindowVisible(splash);
    }));
    EXPECT_EQ(GetWindowThreadProcessId(splash, nullptr), id);
    SendMessageA(splash, WM_NULL, 0, 0); // the thread is in its loop, the timer set
    // At 1000 ms the four-second timer is not yet due, so only the click can end the splash.
    win::AdvanceClock(1000);
    win::InjectMouse(splash, WM_LBUTTONDOWN, 20, 20, MK_LBUTTON);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(splash) && ThreadEnded(id); }));
    win::UseSystemClock();
}

TEST_F(SplashScreenTest, OnItsThreadItEndsAfterFourSecondsWithoutInput)
{
    win::UseManualClock(0);
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CSplashScreenThread));
    ASSERT_NE(thread, nullptr);
    const DWORD id = thread->m_nThreadID;
    HWND splash = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (splash = FindWindowA(VoDialog::kWindowClass, nullptr)) != nullptr; }));
    // The window exists before its creation sets the timer: a message the
    // splash thread answers means it has reached its loop, timer set.
    SendMessageA(splash, WM_NULL, 0, 0);
    win::AdvanceClock(3999);
    // Real time for the splash thread to act on a timer that fired early; without it the next
    // check could pass merely because that thread had not run yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(IsWindow(splash));
    win::AdvanceClock(1);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(splash) && ThreadEnded(id); }));
    win::UseSystemClock();
}

} // namespace
