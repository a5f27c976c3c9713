// The tray icon, read from the recording tray's call log.
#include <gtest/gtest.h>

#include "FriendsPlugin/TrayIcon.h"
#include "win/WindowClass.h"

namespace {

class TrayIconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell::ClearTray();
        shell::SetWindowsVersion(5, 0);
        window_.CreateHeadless();
        other_.CreateHeadless();
    }
    void TearDown() override
    {
        window_.DestroyWindow();
        other_.DestroyWindow();
        shell::ClearTray();
    }
    // "A" add, "M<flags>" modify, "D<flags>" delete.
    static std::vector<std::string> Log()
    {
        std::vector<std::string> out;
        for (const auto& c : shell::TrayCalls()) {
            const char* kinds[] = {"A", "M", "D"};
            out.push_back(std::string(kinds[c.message]) + (c.message ? std::to_string(c.data.uFlags) : ""));
        }
        return out;
    }
    CWnd window_, other_;
};

TEST_F(TrayIconTest, CreateFillsTheRecordAndASecondCreateAddsNothing)
{
    CTrayIcon tray;
    EXPECT_EQ(tray.Data().cbSize, 488u);
    ASSERT_TRUE(tray.Create(&window_, 32769, "Friends", nullptr, 205));
    ASSERT_EQ(shell::TrayCalls().size(), 1u);
    const NOTIFYICONDATAA d = shell::TrayCalls()[0].data;
    EXPECT_EQ(d.cbSize, 488u);
    EXPECT_EQ(d.hWnd, window_.GetSafeHwnd());
    EXPECT_EQ(d.uID, 205u);
    EXPECT_EQ(d.uFlags, 7u);
    EXPECT_EQ(d.uCallbackMessage, 32769u);
    EXPECT_STREQ(d.szTip, "Friends");
    EXPECT_TRUE(tray.Create(&window_, 32769, "Again", nullptr, 205));
    EXPECT_EQ(Log(), std::vector<std::string>{"A"});
    tray.Remove();
    EXPECT_EQ(Log(), (std::vector<std::string>{"A", "D0"}));
    EXPECT_TRUE(shell::TrayIcons().empty());
}

TEST_F(TrayIconTest, HideAndShowCallTheShellOnlyOnAChange)
{
    CTrayIcon tray;
    ASSERT_TRUE(tray.Create(&window_, 32769, "Friends", nullptr, 205));
    tray.Show(); // not hidden: nothing
    tray.Hide();
    tray.Hide();
    EXPECT_TRUE(tray.IsHidden());
    tray.Show();
    EXPECT_FALSE(tray.IsHidden());
    EXPECT_EQ(Log(), (std::vector<std::string>{"A", "D2", "A"}));
    ASSERT_EQ(shell::TrayCalls().back().data.uFlags, 7u);
}

TEST_F(TrayIconTest, TheTipIsCutAt127AndChangesModify)
{
    CTrayIcon tray;
    const std::string longTip(200, 't');
    ASSERT_TRUE(tray.Create(&window_, 32769, longTip.c_str(), nullptr, 205));
    EXPECT_EQ(std::string(tray.GetTooltipText().GetString()), longTip.substr(0, 127));
    EXPECT_TRUE(tray.SetTooltipText("Friends: 3 online"));
    EXPECT_STREQ(tray.GetTooltipText().GetString(), "Friends: 3 online");
    EXPECT_EQ(shell::TrayIcons().at(0).tip, "Friends: 3 online");
    EXPECT_TRUE(tray.SetNotificationWindow(&other_));
    EXPECT_EQ(tray.GetNotificationWindow(), &other_);
    HICON icon = reinterpret_cast<HICON>(0x1234);
    tray.SetIcon(icon);
    // The icon moved to the other window: the later change reaches it there.
    EXPECT_EQ(Log(), (std::vector<std::string>{"A", "M4", "D0", "A", "M2"}));
    ASSERT_EQ(shell::TrayIcons().size(), 1u);
    EXPECT_EQ(shell::TrayIcons()[0].window, other_.GetSafeHwnd());
    EXPECT_EQ(shell::TrayIcons()[0].tip, "Friends: 3 online");
    EXPECT_EQ(shell::TrayCalls().back().data.hIcon, icon);
    EXPECT_EQ(shell::TrayCalls().back().data.hWnd, other_.GetSafeHwnd());
}

TEST_F(TrayIconTest, AFailedCreateLeavesItDisabledAndSilent)
{
    const struct {
        const char* name;
        DWORD major;
        bool window;
        bool refuse;
    } cases[] = {{"OldShell", 3, true, false}, {"NoWindow", 5, false, false}, {"ShellRefuses", 5, true, true}};
    for (const auto& c : cases) {
        shell::ClearTray();
        shell::SetWindowsVersion(c.major, 0);
        shell::SetTrayRefusesAdd(c.refuse);
        CTrayIcon tray;
        EXPECT_FALSE(tray.Create(c.window ? &window_ : nullptr, 32769, "Friends", nullptr, 205)) << c.name;
        const size_t calls = shell::TrayCalls().size();
        tray.Hide();
        tray.Show();
        EXPECT_FALSE(tray.SetTooltipText("x"));
        EXPECT_FALSE(tray.SetIcon(static_cast<HICON>(nullptr)));
        EXPECT_FALSE(tray.SetNotificationWindow(&other_));
        EXPECT_TRUE(tray.GetTooltipText().IsEmpty());
        tray.Remove();
        EXPECT_EQ(shell::TrayCalls().size(), calls) << c.name;
        shell::SetTrayRefusesAdd(false);
    }
    shell::SetWindowsVersion(5, 0);
}

} // namespace
