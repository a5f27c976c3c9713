#include "Limner/VoMenu.h"
#include "ui/Controls.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "GoldenImage.h"
#include "LimnerBmp.h"
#include "Limner/Limner.h"
#include "Limner/VoDialog.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WindowDriver.h"
#include "CorvaneBuildPaths.h"

namespace {

const std::string kGolden = LIMNER_GOLDEN_DIR;

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

using limnertest::Bmp;

constexpr WORD kTrayMenu = 299;
constexpr WORD kOwnerDialog = 310;

class VoMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Strip of 2 by 2 tiles of 12 pixels: a coloured disc-ish square on magenta.
        Write(folder_.path + "/menuicons.bmp", Bmp(24, 24, [](int x, int y) -> uint32_t {
                  const int tx = x % 12, ty = y % 12;
                  if (tx < 2 || ty < 2 || tx > 9 || ty > 9) return 0xFF00FF;
                  static const uint32_t colours[4] = {0x2060C0, 0x20A040, 0xC08020, 0x802080};
                  return colours[(y / 12) * 2 + x / 12];
              }));
        Write(folder_.path + "/layout.xml", R"(<limner>
  <menu id="0">
    <entry key="image.icons">menuicons.bmp</entry>
    <entry key="size.icon" cx="12" cy="12"/>
  </menu>
  <menu id="77"><entry key="color.background">FFFFE0</entry></menu>
</limner>)");
        Write(folder_.path + "/lang.xml", R"(<languagefile><enumlang><lang code="en">English</lang><lang code="de">Deutsch</lang></enumlang>
<stringtable><section id="TrayMenu">
<entry id="MenuTrayOpen"><en>Open</en><de>Öffnen</de></entry>
<entry id="MenuTrayLogoff"><en>Log off</en><de>Abmelden</de></entry>
<entry id="MenuTrayPlugins"><en>Plug-ins</en><de>Erweiterungen</de></entry>
<entry id="MenuTrayExit"><en>Exit</en><de>Beenden</de></entry>
</section></stringtable></languagefile>)");
        ASSERT_NE(LimnerInit((folder_.path + "/layout.xml").c_str(), folder_.path.c_str(), module_), 0);
        ASSERT_NE(LimnerStringTableInit((folder_.path + "/lang.xml").c_str(), module_), 0);
        GetTranslator(module_)->SetLanguage("English");
        ui::MenuTemplate tray;
        tray.id = kTrayMenu;
        tray.items = {{"Tray", 0, MF_POPUP,
                       {{"{0,0}MenuTrayOpen", 100, 0, {}},
                        {"", 0, MF_SEPARATOR, {}},
                        {"MenuTrayPlugins", 0, MF_POPUP, {}},
                        {"{1,0}MenuTrayLogoff", 101, 0, {}},
                        {"{1,1}MenuTrayExit", 103, 0, {}}}}};
        ui::RegisterMenuTemplate(module_, tray);
        ui::DialogTemplate owner;
        owner.id = kOwnerDialog;
        owner.style = WS_POPUP | WS_VISIBLE;
        owner.cx = 100;
        owner.cy = 60;
        ui::RegisterDialogTemplate(module_, owner);
    }
    void TearDown() override { LimnerCleanup(module_); }

    testsupport::TempHome folder_;
    HINSTANCE module_ = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7300));
    testsupport::WindowDriver driver_;
};

TEST_F(VoMenuTest, LoadedItemsAreTranslatedWithTheirTiles)
{
    VoMenu menu(module_);
    EXPECT_FALSE(menu.LoadODMenu(298, "TrayMenu", "English")) << "no such resource";
    ASSERT_TRUE(menu.LoadODMenu(kTrayMenu, "TrayMenu", "Deutsch"));
    HMENU popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(menu.FindMenuPos("Abmelden", popup), 3);
    EXPECT_EQ(menu.FindMenuPos("Log off", popup), -1) << "in the language asked for";
    ASSERT_TRUE(menu.LoadODMenu(kTrayMenu, "TrayMenu", "English"));
    popup = menu.GetSubMenu(0);
    EXPECT_EQ(menu.FindMenuPos("Open", popup), 0);
    EXPECT_EQ(menu.FindMenuPos("Plug-ins", popup), 2) << "a sub-menu's item too";
    EXPECT_EQ(menu.FindMenuPos("", popup), -1) << "the separator stays a separator";
    EXPECT_EQ(GetMenuState(popup, 1, MF_BYPOSITION) & (MF_SEPARATOR | MF_OWNERDRAW), MF_SEPARATOR);
    EXPECT_EQ(GetMenuState(popup, 0, MF_BYPOSITION) & MF_OWNERDRAW, MF_OWNERDRAW);
    EXPECT_EQ(menu.GetMenuItemTileId(popup, 0).x, 0);
    EXPECT_EQ(menu.GetMenuItemTileId(popup, 4).y, 1);
    EXPECT_EQ(menu.GetMenuItemTileId(popup, 2).x, -1) << "no braces, no tile";

    // The tray's changes: the log-off text with the user, an item per plug-in.
    const int logoff = menu.FindMenuPos("Log off", popup);
    EXPECT_TRUE(menu.SetMenuItemData(popup, logoff, "Log off alice"));
    EXPECT_EQ(menu.GetMenuItemData(popup, logoff), CString("Log off alice"));
    HMENU plugins = GetSubMenu(popup, 2);
    ASSERT_NE(plugins, nullptr);
    EXPECT_TRUE(menu.AppendODMenu(plugins, 0, 20000, "Lobby", "Lobby", TRUE));
    EXPECT_TRUE(menu.AppendODMenu(plugins, MF_GRAYED, 20001, "{0,1}Friends", "Friends", TRUE));
    EXPECT_TRUE(menu.AppendODMenu(plugins, 0, 20002, "{1,1}MenuTrayExit", "MenuTrayExit", FALSE));
    EXPECT_EQ(menu.GetMenuItemData(plugins, 2), CString("Exit")) << "translated unless literal";
    EXPECT_EQ(menu.GetMenuItemTileId(plugins, 1).y, 1);
    EXPECT_EQ(GetMenuState(plugins, 1, MF_BYPOSITION) & MF_GRAYED, MF_GRAYED);
    // An icon resource shows on an item without a tile (a token would show nothing).
    std::vector<uint32_t> green(16 * 16, 0xFF20A040);
    green[0] = 0;
    win::RegisterIconResource(reinterpret_cast<HINSTANCE>(uintptr_t(0x1c0)), 1, 16, 16, green);
    HICON icon = LoadIconA(reinterpret_cast<HINSTANCE>(uintptr_t(0x1c0)), MAKEINTRESOURCEA(1));
    EXPECT_TRUE(menu.SetItemIcon(20000, icon));
    EXPECT_EQ(menu.GetItemIcon(20000), icon);
    EXPECT_FALSE(menu.SetItemIcon(4242, icon));
    EXPECT_TRUE(menu.SetMenuItemText(103, "Quit"));
    EXPECT_EQ(menu.FindMenuPos("Quit", popup), 4);
    EXPECT_TRUE(menu.RemoveMenu(20001, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(plugins), 2);
    // Malformed braces give no tile.
    EXPECT_TRUE(menu.AppendODMenu(plugins, 0, 20003, "{x,1}Odd", "Odd", TRUE));
    EXPECT_EQ(menu.GetMenuItemTileId(plugins, 2).x, -1);

    EXPECT_TRUE(menu.DestroyMenu());
    EXPECT_FALSE(IsMenu(popup));
    EXPECT_EQ(menu.GetSafeHmenu(), nullptr);
    EXPECT_EQ(menu.FindMenuPos("Open"), -1);
}

TEST_F(VoMenuTest, TrayMenuDrawsThroughItsDialogAndPicksAPlugIn)
{
    VoDialog owner(kOwnerDialog, nullptr, module_);
    ASSERT_TRUE(owner.Create());
    VoMenu menu(module_);
    ASSERT_TRUE(menu.LoadODMenu(kTrayMenu, "TrayMenu", "English"));
    HMENU popup = menu.GetSubMenu(0);
    menu.SetMenuItemData(popup, menu.FindMenuPos("Log off", popup), "Log off alice");
    HMENU plugins = GetSubMenu(popup, 2);
    menu.AppendODMenu(plugins, 0, 20000, "{0,1}Lobby", "Lobby", TRUE);
    menu.AppendODMenu(plugins, MF_GRAYED, 20001, "Friends", "Friends", TRUE);
    // Without a tile, an icon resource shows in the icon column.
    std::vector<uint32_t> dot(16 * 16, 0);
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) dot[static_cast<size_t>(y * 16 + x)] = 0xFF20A040;
    win::RegisterIconResource(module_, 3042, 16, 16, dot);
    menu.SetItemIcon(20001, LoadIconA(module_, MAKEINTRESOURCEA(3042)));
    bool shot = false;
    driver_.OnModal([&](HWND window) {
        RECT r, w;
        GetWindowRect(window, &w);
        ASSERT_TRUE(GetMenuItemRect(window, popup, 2, &r));
        driver_.MoveTo(window, (r.left + r.right) / 2 - w.left, (r.top + r.bottom) / 2 - w.top);
        EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(window), kGolden + "/vomenu_tray.png", 0));
        HWND sub = ui::MenuWindow(plugins);
        ASSERT_NE(sub, nullptr);
        EXPECT_TRUE(testsupport::MatchesGolden(driver_.Snapshot(sub), kGolden + "/vomenu_tray_plugins.png", 0));
        shot = true;
        EXPECT_TRUE(driver_.PickMenuCommand(window, 20000));
    });
    EXPECT_EQ(menu.TrackPopupMenu(nullptr, TPM_RETURNCMD | TPM_RIGHTBUTTON, 30, 40, &owner), 20000);
    EXPECT_TRUE(shot);

    // A grayed plug-in is not picked.
    driver_.OnModal([&](HWND window) {
        EXPECT_FALSE(driver_.PickMenuCommand(window, 20001) && !ui::MenuWindow(popup)) << "still open";
        EndMenu();
    });
    EXPECT_EQ(menu.TrackPopupMenu(popup, TPM_RETURNCMD, 30, 40, &owner), 0);
    owner.DestroyWindow();
}

// With the language's alphabet a typed letter counts as the letter its value
// gives: here "x" is typed as "e" (and "E" as itself); the items' first
// letters count the same way. Destroying the menu forgets it.
TEST_F(VoMenuTest, TheAlphabetGivesTheLetterATypedOneCountsAs)
{
    VoMenu menu(module_);
    ASSERT_TRUE(menu.LoadODMenu(kTrayMenu, "TrayMenu", "English"));
    HMENU popup = menu.GetSubMenu(0);
    EXPECT_EQ(VoMenu::FindKeyboardShortcut('x', MF_POPUP, popup), 0);
    menu.SetAlphabetOrder(popup, "abcdex");
    EXPECT_EQ(VoMenu::FindKeyboardShortcut('x', MF_POPUP, popup), 0) << "no values yet: plain";
    menu.SetAlphabetValues(popup, "abcdee");
    EXPECT_EQ(VoMenu::FindKeyboardShortcut('x', MF_POPUP, popup), MAKELPARAM(4, MNC_EXECUTE)) << "Exit";
    EXPECT_EQ(VoMenu::FindKeyboardShortcut('E', MF_POPUP, popup), MAKELPARAM(4, MNC_EXECUTE));
    EXPECT_EQ(VoMenu::FindKeyboardShortcut('l', MF_POPUP, popup), MAKELPARAM(3, MNC_EXECUTE)) << "outside the order";
    menu.DestroyMenu();
    VoMenu again(module_);
    ASSERT_TRUE(again.LoadODMenu(kTrayMenu, "TrayMenu", "English"));
    EXPECT_EQ(VoMenu::FindKeyboardShortcut('x', MF_POPUP, again.GetSubMenu(0)), 0) << "a new menu has no alphabet";
}

// A typed letter picks the owner-drawn item whose shown text begins with it
// (through the dialog's WM_MENUCHAR); a letter no item has does nothing.
TEST_F(VoMenuTest, ATypedLetterPicksTheItemItBeginsWith)
{
    VoDialog owner(kOwnerDialog, nullptr, module_);
    ASSERT_TRUE(owner.Create());
    VoMenu menu(module_);
    ASSERT_TRUE(menu.LoadODMenu(kTrayMenu, "TrayMenu", "English"));
    HMENU popup = menu.GetSubMenu(0);
    EXPECT_EQ(VoMenu::FindKeyboardShortcut('e', MF_POPUP, popup), MAKELPARAM(4, MNC_EXECUTE)) << "Exit";
    EXPECT_EQ(VoMenu::FindKeyboardShortcut('x', MF_POPUP, popup), 0) << "only the first letter";
    EXPECT_EQ(VoMenu::FindKeyboardShortcut('L', MF_POPUP, popup), MAKELPARAM(3, MNC_EXECUTE))
        << "Log off, without regard to case";
    EXPECT_EQ(VoMenu::FindKeyboardShortcut('q', MF_POPUP, popup), 0);
    EnableMenuItem(popup, 103, MF_BYCOMMAND | MF_GRAYED);
    EXPECT_EQ(VoMenu::FindKeyboardShortcut('e', MF_POPUP, popup), 0) << "a grayed item is not picked";
    EnableMenuItem(popup, 103, MF_BYCOMMAND | MF_ENABLED);
    driver_.OnModal([&](HWND) { driver_.Type("l"); });
    EXPECT_EQ(menu.TrackPopupMenu(popup, TPM_RETURNCMD, 30, 40, &owner), 101);
    driver_.OnModal([&](HWND) {
        driver_.Type("q");
        EXPECT_NE(ui::MenuWindow(popup), nullptr) << "still open";
        EndMenu();
    });
    EXPECT_EQ(menu.TrackPopupMenu(popup, TPM_RETURNCMD, 30, 40, &owner), 0);
    owner.DestroyWindow();
}

TEST_F(VoMenuTest, OwnerMessagesOfOtherItemsAreLeftAlone)
{
    MEASUREITEMSTRUCT mi;
    mi.CtlType = ODT_MENU;
    mi.itemData = 12345;
    LRESULT r = 0;
    EXPECT_FALSE(VoMenu::HandleOwnerMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mi), &r));
    EXPECT_FALSE(VoMenu::HandleOwnerMessage(WM_MEASUREITEM, 0, 0, &r));
    VoMenu menu(module_);
    ASSERT_TRUE(menu.LoadODMenu(kTrayMenu, "TrayMenu", "English"));
    MENUITEMINFOA info;
    info.fMask = MIIM_DATA;
    ASSERT_TRUE(GetMenuItemInfoA(menu.GetSubMenu(0), 0, TRUE, &info));
    mi.itemData = info.dwItemData;
    EXPECT_TRUE(VoMenu::HandleOwnerMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mi), &r));
    EXPECT_GE(mi.itemHeight, static_cast<UINT>(VoMenu::kMinItemHeight));
    mi.CtlType = ODT_BUTTON;
    EXPECT_FALSE(VoMenu::HandleOwnerMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mi), &r));
    menu.DestroyMenu();
    mi.CtlType = ODT_MENU;
    EXPECT_FALSE(VoMenu::HandleOwnerMessage(WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mi), &r))
        << "a released menu's items are gone";
}

} // namespace
