/*
 * Drives the folder chooser over a temporary folder that stands for drive C:. Choose installs a
 * function that works the modal window, opens the chooser and turns the resulting item list into a
 * path, which the tests compare in its Windows form.
 */
#include "shell/FolderChooser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/PathMapper.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WindowDriver.h"
#include "ui/CommonControls.h"
#include "ui/Controls.h"

namespace {

class FolderChooserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(root.path + "/Games/Sky");
        std::filesystem::create_directories(root.path + "/Tools");
        std::FILE* f = std::fopen((root.path + "/readme.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        core::SetGameFolder(root.path);
    }
    // The game folder is global, so it is reset for the tests that follow.
    void TearDown() override { core::SetGameFolder(""); }
    // Runs the chooser with `answer` working its window; the chosen path, or
    // "(none)".
    std::string Choose(std::function<void(HWND)> answer, char* display = nullptr)
    {
        // Installed before the chooser opens, because SHBrowseForFolderA returns only after its
        // window has closed.
        driver.OnModal(std::move(answer));
        BROWSEINFOA info;
        info.lpszTitle = "Where is the game?";
        info.ulFlags = BIF_RETURNONLYFSDIRS;
        info.pszDisplayName = display;
        LPITEMIDLIST list = SHBrowseForFolderA(&info);
        if (!list) return "(none)";
        char path[260];
        EXPECT_TRUE(SHGetPathFromIDListA(list, path));
        // The list belongs to the caller and is freed once its path has been read.
        ILFree(list);
        return path;
    }
    testsupport::TempFolder root{"chooser"};
    testsupport::WindowDriver driver;
};

TEST_F(FolderChooserTest, ListsFoldersOnlyAndGivesTheChosenOneInWindowsForm)
{
    char display[260] = {};
    const std::string chosen = Choose(
        [&](HWND window) {
            HWND tree = driver.Find(window, kFolderChooserTreeId);
            ASSERT_NE(tree, nullptr);
            char title[64] = {};
            GetWindowTextA(driver.Find(window, kFolderChooserTitleId), title, sizeof title);
            EXPECT_STREQ(title, "Where is the game?");
            // The root is open with its two folders; the file is not listed.
            EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 3);
            // Rows are 17 pixels high, so y = 25 is the middle of the second row; x = 37 lies past
            // one indent of 16 and the box of 16.
            driver.ClickAt(tree, 16 + 16 + 5, 17 + 8); // the text of "Games"
            driver.ClickAt(tree, 16 + 7, 17 + 8);     // its box: lists "Sky"
            // The root, "Games", "Sky" and "Tools".
            EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 4);
            // "Sky" is the third row, y = 42, and one level deeper, so its text starts 16 pixels
            // further right.
            driver.ClickAt(tree, 32 + 16 + 5, 2 * 17 + 8);
            driver.Click(driver.Find(window, IDOK));
        },
        display);
    EXPECT_EQ(chosen, "C:\\Games\\Sky");
    EXPECT_STREQ(display, "Sky");
}

TEST_F(FolderChooserTest, TheRootKeepsItsBackslashAndCancelGivesNothing)
{
    EXPECT_EQ(Choose([&](HWND window) { driver.Click(driver.Find(window, IDOK)); }), "C:\\");
    EXPECT_EQ(Choose([&](HWND window) { driver.Click(driver.Find(window, IDCANCEL)); }), "(none)");
    EXPECT_EQ(Choose([&](HWND) { driver.Key(VK_ESCAPE); }), "(none)");
    // Starts non-empty to show that the failing call clears the buffer.
    char path[260] = "x";
    EXPECT_FALSE(SHGetPathFromIDListA(nullptr, path));
    EXPECT_STREQ(path, "");
    EXPECT_EQ(SHBrowseForFolderA(nullptr), nullptr);
}

} // namespace
