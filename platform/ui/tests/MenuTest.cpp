/*
 * Exercises the menu functions from building and editing menus to tracking them with mouse and
 * keys, and compares drawn menus with golden images. The fixture creates an owner window whose
 * procedure, OwnerProc, records into the global g_log what a menu tells its owner. Tracking does
 * not return until the menu ends, so a test first hands driver.OnModal a callback, then calls the
 * track function. The callback drives the open menu, by picking, clicking, pressing keys or
 * calling EndMenu. The outcome is then read from the return value and from g_log.
 */
#include "ui/Menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GoldenImage.h"
#include "ui/CommonControls.h"
#include "ui/Controls.h"
#include "testsupport/WindowDriver.h"
#include "CorvaneBuildPaths.h"

namespace {

const std::string kGolden = CORVANE_UI_GOLDEN_DIR;

// Written only by OwnerProc and read by the tests. drawnStates grows by one entry per counted
// draw, so its back() is the state of the item drawn last.
struct OwnerLog {
    std::vector<UINT> commands;
    std::vector<HMENU> opened;
    int measured = 0, drawn = 0;
    std::vector<UINT> drawnStates;
};
// A global because a window procedure is a plain function with no fixture object at hand. SetUp
// replaces it with an empty log, so nothing carries over between tests.
OwnerLog g_log;

LRESULT OwnerProc(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_COMMAND: g_log.commands.push_back(LOWORD(wp)); return 0;
    // The wParam of this message is the handle of the menu about to open, so the vector keeps the
    // order in which levels open.
    case WM_INITMENUPOPUP: g_log.opened.push_back(reinterpret_cast<HMENU>(wp)); return 0;
    case WM_MEASUREITEM: {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        if (mi->CtlType != ODT_MENU) return FALSE;
        ++g_log.measured;
        // This is the item's width alone. The menu adds its border: the owner-draw test expects a
        // window 96 wide from these 90.
        mi->itemWidth = 90;
        mi->itemHeight = 24;
        return TRUE;
    }
    case WM_DRAWITEM: { // an owner that draws its items as coloured bars
        auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        if (di->CtlType != ODT_MENU) return FALSE;
        ++g_log.drawn;
        g_log.drawnStates.push_back(di->itemState);
        // itemData is the colour the test passed as the last argument of AppendMenuA. Selection
        // overrides it with red, which makes the highlighted item visible in the golden image.
        HBRUSH b = CreateSolidBrush((di->itemState & ODS_SELECTED) ? RGB(200, 40, 40)
                                                                    : static_cast<COLORREF>(di->itemData));
        FillRect(di->hDC, &di->rcItem, b);
        // A brush is created for every draw, so it has to be released here or each repaint would
        // leak one.
        DeleteObject(b);
        return TRUE;
    }
    default: return DefWindowProcA(h, m, wp, lp);
    }
}

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::RegisterControlClasses();
        WNDCLASSEXA wc;
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "MenuTestOwner";
        RegisterClassExA(&wc);
        // Emptied before the owner exists, so what the log holds later belongs to this test's
        // window.
        g_log = OwnerLog();
        owner = CreateWindowExA(0, "MenuTestOwner", "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
        SetActiveWindow(owner);
        SetFocus(owner);
    }
    void TearDown() override
    {
        // The window has to go before the class: a class that still has a window cannot be
        // unregistered, and the next SetUp registers the same name again.
        DestroyWindow(owner);
        driver.Pump();
        UnregisterClassA("MenuTestOwner", nullptr);
    }
    // File (Open 101, Save 102 grayed, separator, Recent > (One 201, Two 202), Exit 103 checked)
    HMENU Sample()
    {
        // The sub-menu is built first because its handle is needed when the "Recent" item is
        // appended.
        HMENU recent = CreatePopupMenu();
        AppendMenuA(recent, MF_STRING, 201, "One");
        AppendMenuA(recent, MF_STRING, 202, "Two\tCtrl+2");
        HMENU menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, 101, "Open");
        AppendMenuA(menu, MF_STRING | MF_GRAYED, 102, "Save");
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        // With MF_POPUP the id argument carries the sub-menu's handle, so this item has no command
        // id of its own. From here on the outer menu owns the sub-menu, which is why the tests
        // destroy only the outer one.
        AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "Recent");
        AppendMenuA(menu, MF_STRING | MF_CHECKED, 103, "Exit");
        return menu;
    }
    testsupport::WindowDriver driver;
    HWND owner = nullptr;
};

// Lookups by command search the sub-menus as well, while lookups by position stay in the menu they
// are given. The steps build on one another: each edit changes the positions that later lines rely
// on.
TEST_F(MenuTest, ItemsAreFoundByCommandThroughSubMenusAndByPosition)
{
    HMENU menu = Sample();
    // Separators count as positions: Open is 0, Save 1, the separator 2, Recent 3 and Exit 4.
    HMENU recent = GetSubMenu(menu, 3);
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 5);
    EXPECT_EQ(GetMenuItemID(menu, 0), 101u);
    EXPECT_EQ(GetMenuItemID(menu, 2), 0u) << "a separator";
    EXPECT_EQ(GetMenuItemID(menu, 3), 0xFFFFFFFFu) << "a sub-menu";
    EXPECT_EQ(GetMenuItemID(menu, 9), 0xFFFFFFFFu);
    char text[8];
    // The full text "Two\tCtrl+2" has 10 characters. A buffer of 8 leaves room for 7 and the
    // terminator, so the copy ends after "Ctr" and the answer is the number copied.
    EXPECT_EQ(GetMenuStringA(menu, 202, text, sizeof text, MF_BYCOMMAND), 7) << "cut to the buffer";
    EXPECT_STREQ(text, "Two\tCtr");
    EXPECT_EQ(GetMenuState(menu, 102, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(GetMenuState(menu, 999, MF_BYCOMMAND), kMenuNoItem);
    // The answer is the state before the call, so enabling the grayed item reports MF_GRAYED.
    // CheckMenuItem below answers the old state in the same way.
    EXPECT_EQ(EnableMenuItem(menu, 102, MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(CheckMenuItem(menu, 201, MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(GetMenuState(recent, 0, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);

    // Insert before a command (in the sub-menu that holds it), modify, remove.
    EXPECT_TRUE(InsertMenuA(menu, 202, MF_BYCOMMAND, 203, "Half"));
    // Command 202 stood at position 1 of the sub-menu. The new item takes that position and pushes
    // 202 to 2.
    EXPECT_EQ(GetMenuItemID(recent, 1), 203u);
    EXPECT_FALSE(InsertMenuA(menu, 999, MF_BYCOMMAND, 205, "Nowhere")) << "before a command that is not there";
    EXPECT_TRUE(ModifyMenuA(menu, 203, MF_BYCOMMAND, 204, "Other"));
    // Modifying replaces the item where it stands, id included, so position 1 now answers 204 and
    // a search for 203 would find nothing.
    EXPECT_EQ(GetMenuItemID(recent, 1), 204u);
    EXPECT_TRUE(RemoveMenu(menu, 204, MF_BYCOMMAND));
    EXPECT_FALSE(RemoveMenu(menu, 204, MF_BYCOMMAND));

    // Item data and type through the item information.
    MENUITEMINFOA info;
    info.fMask = MIIM_FTYPE | MIIM_DATA;
    info.fType = MFT_OWNERDRAW;
    info.dwItemData = 77;
    // TRUE addresses the item by position. The read below passes FALSE and addresses the same item
    // by its command, 101, so both routes must reach one item.
    EXPECT_TRUE(SetMenuItemInfoA(menu, 0, TRUE, &info));
    MENUITEMINFOA back;
    back.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_ID;
    EXPECT_TRUE(GetMenuItemInfoA(menu, 101, FALSE, &back));
    EXPECT_EQ(back.fType, MFT_OWNERDRAW);
    EXPECT_EQ(back.dwItemData, 77u);
    EXPECT_EQ(back.wID, 101u);

    // A sub-menu removed stays the caller's; deleted, it goes with the item.
    EXPECT_TRUE(RemoveMenu(menu, 3, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(recent));
    EXPECT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "Recent"));
    // Refused because a menu that contains itself would make every search through sub-menus, and
    // its destruction, endless.
    EXPECT_FALSE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), "Self")) << "a menu inside itself";
    // Recent was removed from 3 and appended again, so the order is Open, Save, separator, Exit,
    // Recent and its position is now 4.
    EXPECT_TRUE(DeleteMenu(menu, 4, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(recent));
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(menu));
    // A destroyed handle answers -1, which keeps it apart from an empty menu, whose count is 0.
    EXPECT_EQ(GetMenuItemCount(menu), -1);
    EXPECT_FALSE(DestroyMenu(menu));
}

TEST_F(MenuTest, TemplatesLoadPerModuleWithTheSharedOnesAfter)
{
    HINSTANCE module = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x5150));
    ui::MenuTemplate shared;
    shared.id = 40;
    shared.items = {{"Shared", 1, 0, {}}};
    // A null module puts the template in the shared set, where the lookup of 40 through the module
    // below has to find it.
    ui::RegisterMenuTemplate(nullptr, shared);
    ui::MenuTemplate own;
    own.id = 41;
    own.items = {{"Pop", 0, MF_POPUP, {{"A", 11, 0, {}}, {"", 0, MF_SEPARATOR, {}}, {"B", 12, MF_GRAYED, {}}}}};
    ui::RegisterMenuTemplate(module, own);
    HMENU a = LoadMenuA(module, MAKEINTRESOURCEA(41));
    ASSERT_NE(a, nullptr);
    HMENU pop = GetSubMenu(a, 0);
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(GetMenuItemCount(pop), 3);
    EXPECT_EQ(GetMenuState(pop, 1, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
    // Item 12 sits inside "Pop", so this also shows that the nested template items became a real
    // sub-menu that command searches enter.
    EXPECT_EQ(GetMenuState(a, 12, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    HMENU b = LoadMenuA(module, MAKEINTRESOURCEA(40));
    ASSERT_NE(b, nullptr) << "the shared template";
    EXPECT_EQ(GetMenuItemID(b, 0), 1u);
    // 42 is registered neither for the module nor as shared, so the load fails with null.
    EXPECT_EQ(LoadMenuA(module, MAKEINTRESOURCEA(42)), nullptr);
    EXPECT_EQ(LoadMenuA(module, "Named"), nullptr);
    // Each load gives the caller a menu of its own to destroy, since neither is attached to a
    // window.
    DestroyMenu(a);
    DestroyMenu(b);
}

TEST_F(MenuTest, TrackedMenuPicksWithTheMouseThroughASubMenu)
{
    HMENU menu = Sample();
    HMENU recent = GetSubMenu(menu, 3);
    std::vector<HMENU> shownLevels;
    driver.OnModal([&](HWND window) {
        char cls[16] = {};
        GetClassNameA(window, cls, sizeof cls);
        EXPECT_STREQ(cls, "#32768");
        // 202 lives in the sub-menu, so the pick has to open Recent on the way. That is why the
        // log below holds two handles, outer level first.
        EXPECT_TRUE(driver.PickMenuCommand(window, 202));
    });
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 40, 30, owner, nullptr), 202);
    EXPECT_EQ(g_log.opened, (std::vector<HMENU>{menu, recent})) << "each level announced before it opens";
    EXPECT_EQ(ui::MenuWindow(menu), nullptr) << "the windows go with the call";
    EXPECT_EQ(FindWindowA("#32768", nullptr), nullptr);
    driver.Pump();
    EXPECT_TRUE(g_log.commands.empty()) << "TPM_RETURNCMD posts nothing";

    // Without TPM_RETURNCMD the owner gets WM_COMMAND.
    driver.OnModal([&](HWND window) { EXPECT_TRUE(driver.PickMenuCommand(window, 101)); });
    // Without TPM_RETURNCMD the answer only tells success. The command travels as a message, so
    // the queue is pumped before the log is checked.
    EXPECT_TRUE(TrackPopupMenu(menu, 0, 40, 30, 0, owner, nullptr));
    driver.Pump();
    EXPECT_EQ(g_log.commands, std::vector<UINT>{101});

    // A grayed item, a separator and a sub-menu item are never picked; a
    // press outside every level dismisses.
    driver.OnModal([&](HWND window) {
        RECT r;
        ASSERT_TRUE(GetMenuItemRect(window, menu, 1, &r)); // Save, grayed
        RECT w;
        GetWindowRect(window, &w);
        // Item rectangles come in screen coordinates. Taking the window's left and top from the
        // item's centre gives a point relative to the menu window.
        driver.ClickAt(window, (r.left + r.right) / 2 - w.left, (r.top + r.bottom) / 2 - w.top);
        ASSERT_TRUE(GetMenuItemRect(window, menu, 2, &r)); // the separator
        driver.ClickAt(window, (r.left + r.right) / 2 - w.left, (r.top + r.bottom) / 2 - w.top);
        ASSERT_TRUE(GetMenuItemRect(window, menu, 3, &r)); // Recent
        driver.ClickAt(window, (r.left + r.right) / 2 - w.left, (r.top + r.bottom) / 2 - w.top);
        EXPECT_NE(ui::MenuWindow(recent), nullptr) << "a click opens the sub-menu";
        EXPECT_NE(ui::MenuWindow(menu), nullptr) << "still tracking";
        // The point lies near the far corner of the 300 by 200 owner, away from the menu opened at
        // 40, 30. This click ends the tracking, so the call answers 0.
        driver.ClickAt(owner, 290, 190);
    });
    // Runs before the callback above, which is only called once the next line starts tracking.
    EnableMenuItem(menu, 102, MF_GRAYED);
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 40, 30, owner, nullptr), 0);
    DestroyMenu(menu);
}

TEST_F(MenuTest, KeysMoveOverEnabledItemsOpenSubMenusAndDismiss)
{
    HMENU menu = Sample();
    // The first Down lands on Open. The second skips the grayed Save and the separator and lands
    // on Recent. Right opens the sub-menu with One highlighted, so one more Down reaches Two, 202.
    // Left closes it and returns to Recent, from where Down reaches Exit, 103.
    struct Case {
        std::vector<UINT> keys;
        int picked;
    } cases[] = {
        {{VK_DOWN, VK_RETURN}, 101},
        {{VK_DOWN, VK_DOWN, VK_RETURN}, 0},          // Recent: Enter opens it, nothing picked
        {{VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}, 202},
        {{VK_DOWN, VK_DOWN, VK_RIGHT, VK_LEFT, VK_DOWN, VK_RETURN}, 103},
        {{VK_UP, VK_RETURN}, 103},                   // wraps to the last
        {{VK_DOWN, VK_ESCAPE}, 0},
    };
    for (const Case& c : cases) {
        driver.OnModal([&](HWND) {
            for (UINT k : c.keys) driver.Key(k);
            // Enter on Recent picks nothing and leaves the menu open. Without this call that case
            // would never return from tracking. After a pick or Escape the window is already gone
            // and the call is skipped.
            if (ui::MenuWindow(menu)) EndMenu(); // what the keys left open
        });
        EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 10, 10, owner, nullptr), c.picked) << c.keys.size();
    }
    DestroyMenu(menu);
}

// A typed character picks the enabled item that names it after '&'; one that
// no item names goes to the owner as WM_MENUCHAR, whose answer is followed.
TEST_F(MenuTest, ATypedCharacterPicksItsMnemonicOrAsksTheOwner)
{
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 101, "&Open");
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 102, "&Save");
    AppendMenuA(menu, MF_STRING, 103, "E&xit");
    // The capital "X" must match the lower-case mnemonic in "E&xit", so case does not matter.
    const struct {
        const char* typed;
        int picked;
    } cases[] = {{"o", 101}, {"X", 103}, {"s", 0} /* grayed: the owner is asked, and ignores it */};
    for (const auto& c : cases) {
        driver.OnModal([&](HWND) {
            driver.Type(c.typed);
            // After "s" the menu is still open, because OwnerProc leaves WM_MENUCHAR to the
            // default procedure. Ending it here gives the expected 0.
            if (ui::MenuWindow(menu)) EndMenu();
        });
        EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 10, 10, owner, nullptr), c.picked) << c.typed;
    }
    DestroyMenu(menu);
}

TEST_F(MenuTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner)
{
    HMENU menu = CreatePopupMenu();
    // For an owner-drawn item the last argument is not text but a value handed back in itemData,
    // here the bar's colour.
    AppendMenuA(menu, MF_OWNERDRAW, 1, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(RGB(0, 120, 0))));
    AppendMenuA(menu, MF_OWNERDRAW | MF_GRAYED, 2, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(RGB(0, 0, 160))));
    driver.OnModal([&](HWND window) {
        EXPECT_EQ(g_log.measured, 2);
        RECT r, w;
        GetWindowRect(window, &w);
        EXPECT_EQ(w.right - w.left, 96) << "90 measured and the border";
        ASSERT_TRUE(GetMenuItemRect(window, menu, 0, &r));
        EXPECT_EQ(r.bottom - r.top, 24);
        // Moving onto the first item selects it, so the snapshot shows it in the owner's red
        // instead of its own green.
        driver.MoveTo(window, (r.left + r.right) / 2 - w.left, (r.top + r.bottom) / 2 - w.top);
        EXPECT_NE(g_log.drawnStates.back() & ODS_GRAYED, 0u) << "drawn in order, the grayed one last";
        const testsupport::Image image = driver.Snapshot(window);
        EXPECT_TRUE(testsupport::MatchesGolden(image, kGolden + "/menu_ownerdraw.png", 0));
        EndMenu();
    });
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 10, 10, owner, nullptr), 0);
    // Two items drawn when the menu opens and again after the move make at least four draws. More
    // are allowed, since further repaints may happen.
    EXPECT_GE(g_log.drawn, 4);
    DestroyMenu(menu);
}

TEST_F(MenuTest, PlainMenuLooksRight)
{
    HMENU menu = Sample();
    HMENU recent = GetSubMenu(menu, 3);
    driver.OnModal([&](HWND window) {
        RECT r, w;
        GetWindowRect(window, &w);
        ASSERT_TRUE(GetMenuItemRect(window, menu, 3, &r));
        // Hovering alone, with no click, has to open the sub-menu, whose window is looked up
        // straight afterwards.
        driver.MoveTo(window, (r.left + r.right) / 2 - w.left, (r.top + r.bottom) / 2 - w.top);
        HWND sub = ui::MenuWindow(recent);
        ASSERT_NE(sub, nullptr);
        RECT s;
        GetWindowRect(sub, &s);
        EXPECT_EQ(s.left, r.right) << "beside its item";
        EXPECT_TRUE(testsupport::MatchesGolden(driver.Snapshot(window), kGolden + "/menu_plain.png", 0));
        EXPECT_TRUE(testsupport::MatchesGolden(driver.Snapshot(sub), kGolden + "/menu_plain_sub.png", 0));
        EndMenu();
    });
    TrackPopupMenuEx(menu, TPM_RETURNCMD, 20, 20, owner, nullptr);
    // Near the screen's corner the menu moves to stay on it.
    driver.OnModal([&](HWND window) {
        RECT w;
        GetWindowRect(window, &w);
        EXPECT_LE(w.right, GetSystemMetrics(SM_CXSCREEN));
        EXPECT_LE(w.bottom, GetSystemMetrics(SM_CYSCREEN));
        // The menu is asked for 2 pixels from the right edge, where it cannot fit to the right.
        // Its right edge then sits on the point itself: on a screen 1024 wide, at 1022.
        EXPECT_EQ(w.right, GetSystemMetrics(SM_CXSCREEN) - 2) << "flipped to the point's left";
        EndMenu();
    });
    TrackPopupMenuEx(menu, TPM_RETURNCMD, GetSystemMetrics(SM_CXSCREEN) - 2, GetSystemMetrics(SM_CYSCREEN) - 2,
                     owner, nullptr);
    DestroyMenu(menu);
}

} // namespace
